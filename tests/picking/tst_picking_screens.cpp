// Screen and region picking with the real picking windows on two monitors (the right one at
// 1.5): the shared selection, typed sizes and ratios, moves across screen edges, start, cancel
// and Esc, and the record frame that shows the region while recording.
#include "PickingScreensTest.h"

#include "../engine/TestWindows.h"

#include "CPixmapItem.h"
#include "frames/CpuFrameData.h"
#include "screen/X11ScreenCapture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QQmlEngine>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace PickingTest;

Q_DECLARE_METATYPE(QList<QQuickWindow *>)

class TestPickingScreens : public QObject
{
    Q_OBJECT

public:
    static void initMain() { PickingTest::prepareRecorderGraphics(); }

private slots:
    void initTestCase();
    void cleanup();
    void customSizeProposesTheMiddleOfTheFirstScreen();
    void startHandsTheRegionOverWithNoWindowLeft();
    void sizePanelPlacement_data();
    void sizePanelPlacement();
    void typedSizes_data();
    void typedSizes();
    void ratioLockSetsTheWidth();
    void movesAcrossScreenEdges();
    void escAndANewPickRemoveTheWindows();
    void screenPickingShowsAndConfirmsAScreen();
    void automaticLayerFollowsTheWindowUnderThePointer();
    void automaticLayerDrawsTheScreenWithoutACompositor();
    void sizePanelOverTheDrawnBackdropTakesItsClicks_data();
    void sizePanelOverTheDrawnBackdropTakesItsClicks();
    void recordFramePlacesTheArea_data();
    void recordFramePlacesTheArea();
    void recordFrameLetsClicksThroughAndStaysOutOfCapture();

private:
    static void xdotool(const QStringList &arguments)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
    }
    // Where an item's centre is in the X server's pixels, for xdotool.
    static QPoint nativeCentre(QQuickItem *target)
    {
        QQuickWindow *w = target->window();
        const QPoint corner = w->screen()->geometry().topLeft();
        const qreal r = w->devicePixelRatio();
        const QPointF scene = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        return corner + ((w->position() - corner) * r + scene * r).toPoint();
    }
    QList<QQuickWindow *> windows() const;
    QVariant call(const char *method, QVariant a = {}, QVariant b = {});
    QRectF pixelRect(QQuickWindow *window);
    QRectF shared() const { return m_manager->property("screenRecordRect").toRectF(); }

    QQmlApplicationEngine m_engine;
    QObject *m_root = nullptr;
    QObject *m_manager = nullptr;
};

QList<QQuickWindow *> TestPickingScreens::windows() const
{
    QList<QQuickWindow *> result;
    for (const QVariant &v : m_manager->property("screenWindowList").toList())
        result << qobject_cast<QQuickWindow *>(v.value<QObject *>());
    return result;
}

QVariant TestPickingScreens::call(const char *method, QVariant a, QVariant b)
{
    QVariant result;
    if (!a.isValid())
        QMetaObject::invokeMethod(m_manager, method, Q_RETURN_ARG(QVariant, result));
    else if (!b.isValid())
        QMetaObject::invokeMethod(m_manager, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
    else
        QMetaObject::invokeMethod(m_manager, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                  Q_ARG(QVariant, b));
    return result;
}

QRectF TestPickingScreens::pixelRect(QQuickWindow *window)
{
    QVariant result;
    QMetaObject::invokeMethod(window, "getPixelRect", Q_RETURN_ARG(QVariant, result));
    return result.toRectF();
}

void TestPickingScreens::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    m_root = loadFixture(m_engine);
    QVERIFY(m_root);
    m_manager = m_root->property("manager").value<QObject *>();
    QVERIFY(m_manager);
}

void TestPickingScreens::cleanup()
{
    QMetaObject::invokeMethod(m_manager, "destructionHolder");
    m_manager->setProperty("aspectRatioLocked", false);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

void TestPickingScreens::customSizeProposesTheMiddleOfTheFirstScreen()
{
    call("customSize");
    const QList<QQuickWindow *> list = windows();
    QCOMPARE(list.size(), 2);
    const QRectF proposed(384, 216, 1152, 648);
    QCOMPARE(shared(), proposed);
    for (int i = 0; i < list.size(); ++i) {
        QVERIFY(QTest::qWaitForWindowExposed(list[i]));
        QCOMPARE(list[i]->property("currentScreenIndex").toInt(), i);
        QTRY_COMPARE(list[i]->geometry(), QGuiApplication::screens().at(i)->geometry());
        QCOMPARE(list[i]->property("isFullScreenMode").toBool(), false);
        // Every window holds the same global rectangle, however little of it it shows.
        QCOMPARE(pixelRect(list[i]), proposed);
    }
    // On the scaled screen the region lies left of the window, in its logical units.
    QCOMPARE(item(list[1], "zone")->x(), (384 - 1920) / 1.5 - 5);
    // Below the region, centred under it.
    // No room below (1080 < 869 + 252) or above (211 < 252): left of it, vertically centred.
    QTRY_COMPARE(item(list[0], "sizePanel")->position(), QPointF(379 - 358 - 20, (1080 - 252) / 2.0));
    QVERIFY(item(list[0], "sizePanel")->isVisible());
    QVERIFY(!item(list[1], "sizePanel")->isVisible());
    QCOMPARE(item(list[0], "widthField")->property("text").toString(), QStringLiteral("1152"));
    QCOMPARE(item(list[0], "heightField")->property("text").toString(), QStringLiteral("648"));
    // The region shows the desktop untouched; everything around it is dimmed to 60 % black, on
    // the scaled screen (which shows none of the region) all of it.
    const QImage first = list[0]->grabWindow();
    const QImage second = list[1]->grabWindow();
    QCOMPARE(qAlpha(first.pixel(960, 540)), 0);
    QCOMPARE(qAlpha(first.pixel(500, 400)), 0);
    for (const QPoint &outside : {QPoint(1800, 100), QPoint(960, 150), QPoint(960, 1000), QPoint(1700, 540)}) {
        QCOMPARE(first.pixelColor(outside).black(), 255);
        QVERIFY2(std::abs(qAlpha(first.pixel(outside)) - 153) <= 1, qPrintable(QString::number(outside.x())));
    }
    QVERIFY(std::abs(qAlpha(second.pixel(second.width() / 2, second.height() / 2)) - 153) <= 1);

    for (int theme : {1, 0}) {
        QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, theme));
        saveScreenshot(list[0], theme ? QStringLiteral("region-editor-light") : QStringLiteral("region-editor-dark"));
    }
    QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, 1));
}

void TestPickingScreens::sizePanelPlacement_data()
{
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QPointF>("panel");
    QTest::newRow("centred below") << QRectF(300, 200, 500, 400) << true << QPointF(371, 625);
    // Near a side edge the panel stays on the screen, its cancel button within reach.
    QTest::newRow("at the left edge") << QRectF(10, 40, 220, 190) << true << QPointF(0, 255);
    QTest::newRow("at the right edge") << QRectF(1690, 40, 220, 190) << true << QPointF(1920 - 358, 255);
    QTest::newRow("above, at the right edge") << QRectF(1690, 860, 220, 190) << true << QPointF(1920 - 358, 583);
    // The bare desktop under the pointer picks nothing: nothing to size.
    QTest::newRow("nothing picked") << QRectF(0, 0, 0, 0) << false << QPointF();
}

void TestPickingScreens::sizePanelPlacement()
{
    QFETCH(QRectF, region);
    QFETCH(bool, shown);
    QFETCH(QPointF, panel);
    call("customSize");
    QQuickWindow *left = windows().value(0);
    QVERIFY(QTest::qWaitForWindowExposed(left));
    QQuickItem *sizePanel = item(left, "sizePanel");
    QTRY_VERIFY(sizePanel->isVisible());
    QMetaObject::invokeMethod(left, "setPixelRect", Q_ARG(QVariant, region));
    QTRY_COMPARE(sizePanel->isVisible(), shown);
    if (shown)
        QTRY_COMPARE(sizePanel->position(), panel);
}

void TestPickingScreens::startHandsTheRegionOverWithNoWindowLeft()
{
    call("customSize");
    const QList<QQuickWindow *> list = windows();
    QVERIFY(QTest::qWaitForWindowExposed(list[0]));
    QTRY_COMPARE(list[0]->geometry(), QRect(0, 0, 1920, 1080));
    QTRY_VERIFY(item(list[0], "sizePanel")->isVisible());
    QQuickItem *start = item(list[0], "startRegionButton");
    QVERIFY(start);
    int windowsAtSignal = -1;
    bool anyVisible = true;
    QSignalSpy finished(m_manager, SIGNAL(pickingAreaFinished(int,QRectF)));
    // The consumer runs with the windows already hidden and out of the list.
    SignalProbe probe(m_manager, SIGNAL(pickingAreaFinished(int,QRectF)), [&] {
        windowsAtSignal = windows().size();
        anyVisible = list[0]->isVisible() || list[1]->isVisible();
    });
    click(start);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(finished.at(0).at(1).toRectF(), QRectF(384, 216, 1152, 648));
    QCOMPARE(windowsAtSignal, 0);
    QVERIFY(!anyVisible);
}

void TestPickingScreens::typedSizes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QRectF>("expected");
    const QRectF before(384, 216, 1152, 648);
    QTest::newRow("width under the minimum") << "widthField" << "50" << false << before;
    QTest::newRow("not a number") << "widthField" << "abc" << false << before;
    QTest::newRow("width past the screen edge") << "widthField" << "1700" << false << before;
    QTest::newRow("width") << "widthField" << "1000" << false << QRectF(384, 216, 1000, 648);
    QTest::newRow("height") << "heightField" << "500" << false << QRectF(384, 216, 1152, 500);
    QTest::newRow("width at 16:9") << "widthField" << "800" << true << QRectF(384, 216, 800, 450);
    QTest::newRow("height at 16:9") << "heightField" << "450" << true << QRectF(384, 216, 800, 450);
}

void TestPickingScreens::typedSizes()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, locked);
    QFETCH(QRectF, expected);
    call("customSize");
    if (locked) {
        m_manager->setProperty("aspectRatioSize", QSizeF(16, 9));
        m_manager->setProperty("aspectRatioLocked", true);
    }
    QQuickWindow *window = windows().value(0);
    QVERIFY(window);
    const QRectF sharedBefore = shared();
    QQuickItem *input = item(window, field.toLatin1().constData());
    QVERIFY(input);
    input->setProperty("text", text);
    QMetaObject::invokeMethod(input, "editingFinished");
    QCOMPARE(pixelRect(window), expected);
    // A typed size changes this window's region only; the shared selection stays.
    QCOMPARE(shared(), sharedBefore);
}

void TestPickingScreens::ratioLockSetsTheWidth()
{
    call("customSize");
    QQuickWindow *window = windows().value(0);
    m_manager->setProperty("screenRecordRect", QRectF(384, 100, 1152, 900));
    QQuickItem *ratioBox = item(window, "ratioBox");
    QVERIFY(ratioBox);
    QCOMPARE(ratioBox->property("currentText").toString(), QStringLiteral("Custom"));
    auto choose = [&](int index) {
        ratioBox->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(ratioBox, "activated", Q_ARG(int, index));
    };
    choose(1); // "16:9"
    QCOMPARE(shared(), QRectF(384, 100, 1600, 900));
    QCOMPARE(m_manager->property("aspectRatioLocked").toBool(), true);
    QCOMPARE(pixelRect(windows().value(1)), QRectF(384, 100, 1600, 900));
    // The handles keep the ratio now.
    QCOMPARE(item(window, "adjustItem")->property("aspectRatio").toReal(), 16.0 / 9.0);
    // A ratio with a zero term is ignored.
    QMetaObject::invokeMethod(m_manager, "setMaskScale", Q_ARG(QVariant, 0), Q_ARG(QVariant, 9));
    QCOMPARE(shared(), QRectF(384, 100, 1600, 900));

    // The lock survives into the next pick, which starts from the default selection.
    call("customSize");
    QCOMPARE(m_manager->property("aspectRatioLocked").toBool(), true);
    QCOMPARE(shared(), QRectF(384, 216, 1152, 648));
    QQuickItem *box = item(windows().value(0), "ratioBox");
    QCOMPARE(box->property("currentText").toString(), QStringLiteral("16:9"));
    box->setProperty("currentIndex", 0);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 0)); // "Custom"
    QCOMPARE(m_manager->property("aspectRatioLocked").toBool(), false);
    QCOMPARE(item(windows().value(0), "adjustItem")->property("aspectRatio").toReal(), -1.0);
}

void TestPickingScreens::movesAcrossScreenEdges()
{
    call("customSize");
    QList<QQuickWindow *> list = windows();
    QQuickWindow *left = list[0];
    QVERIFY(QTest::qWaitForWindowExposed(left));
    QTRY_COMPARE(left->geometry(), QRect(0, 0, 1920, 1080));
    QTRY_COMPARE(list[1]->geometry(), QRect(1920, 0, 1280, 720));
    // With the real pointer, as the user drags; the left window's pixels are global ones.
    auto drag = [&](QPoint by) {
        const QPoint from(960, 540);
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
        xdotool({"mousedown", "1"});
        QTRY_VERIFY(left->property("adjusting").toBool());
        for (int step = 1; step <= 4; ++step) {
            const QPoint to = from + by * step / 4;
            xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
            // The region follows the pointer while the drag lasts, also off this window.
            QTRY_COMPARE(pixelRect(left).topLeft(), QPointF(384, 216) + by * step / 4);
        }
        xdotool({"mouseup", "1"});
        QTRY_VERIFY(!left->property("adjusting").toBool());
    };
    // Half over the right edge: back to where the drag began.
    drag(QPoint(700, 0));
    QCOMPARE(pixelRect(left), QRectF(384, 216, 1152, 648));
    QCOMPARE(shared(), QRectF(384, 216, 1152, 648));
    QCOMPARE(pixelRect(list[1]), QRectF(384, 216, 1152, 648));

    // Wholly onto the scaled screen: it stays, that screen's window shows it with the panel.
    drag(QPoint(1600, 0));
    const QRectF moved(1984, 216, 1152, 648);
    QCOMPARE(pixelRect(left), moved);
    QCOMPARE(shared(), moved);
    QCOMPARE(pixelRect(list[1]), moved);
    QQuickItem *zone = item(list[1], "zone");
    QCOMPARE(QRectF(zone->x() + 5, zone->y() + 5, zone->width() - 10, zone->height() - 10),
             QRectF(64 / 1.5, 144, 768, 432));
    QTRY_VERIFY(item(list[1], "sizePanel")->isVisible());
    QTRY_VERIFY(!item(left, "sizePanel")->isVisible());
    // Its size fields read device pixels.
    QCOMPARE(item(list[1], "widthField")->property("text").toString(), QStringLiteral("1152"));
}

void TestPickingScreens::escAndANewPickRemoveTheWindows()
{
    call("customSize");
    QList<QPointer<QQuickWindow>> first;
    for (QQuickWindow *w : windows())
        first << w;
    QCOMPARE(first.size(), 2);
    // A second pick replaces the windows at once and starts from the default selection.
    m_manager->setProperty("screenRecordRect", QRectF(100, 100, 500, 500));
    call("customSize");
    QCOMPARE(windows().size(), 2);
    QVERIFY(!windows().contains(first[0].data()));
    QVERIFY(!first[0]->isVisible() && !first[1]->isVisible());
    QTRY_VERIFY(first[0].isNull() && first[1].isNull());
    QCOMPARE(shared(), QRectF(384, 216, 1152, 648));

    QQuickWindow *window = windows().value(0);
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QPointer<QQuickWindow> watched(window);
    QTest::keyClick(window, Qt::Key_Escape);
    QCOMPARE(windows().size(), 0);
    QVERIFY(!watched || !watched->isVisible());
    QTRY_VERIFY(watched.isNull());
}

void TestPickingScreens::screenPickingShowsAndConfirmsAScreen()
{
    call("selectScreen");
    const QList<QQuickWindow *> list = windows();
    QCOMPARE(list.size(), 2);
    for (QQuickWindow *w : list) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->property("isFullScreenMode").toBool(), true);
    }
    QQuickWindow *right = list[1];
    QTRY_COMPARE(right->geometry(), QRect(1920, 0, 1280, 720));
    // The real pointer over the middle of the scaled screen.
    xdotool({"mousemove", "2880", "540"});
    QQuickItem *panel = item(right, "fullScreenPanel");
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(item(right, "screenNameText")->property("text").toString(), QStringLiteral("RIGHT"));
    // Device pixels of the scaled screen and its refresh rate.
    QCOMPARE(item(right, "screenSizeText")->property("text").toString(), QStringLiteral("1920 * 1080 @ 60Hz"));
    QVERIFY(!item(list[0], "fullScreenPanel")->isVisible());

    xdotool({"mousemove", "960", "540"});
    QTRY_VERIFY(item(list[0], "fullScreenPanel")->isVisible());
    // The region's handles go 500 ms after the switch to the full-screen panel.
    QTRY_VERIFY(!item(list[0], "adjustItem")->property("enableAdjust").toBool());
    for (int theme : {1, 0}) {
        QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, theme));
        saveScreenshot(list[0], theme ? QStringLiteral("screen-chooser-light") : QStringLiteral("screen-chooser-dark"));
    }
    QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, 1));

    QSignalSpy finished(m_manager, SIGNAL(pickingScreenFinished(int,QRectF,QString)));
    int windowsAtSignal = -1;
    SignalProbe probe(m_manager, SIGNAL(pickingScreenFinished(int,QRectF,QString)),
                      [&] { windowsAtSignal = windows().size(); });
    xdotool({"mousemove", "2880", "540"});
    QQuickItem *start = item(right, "startFullButton");
    QTRY_VERIFY(start->isVisible());
    const QPoint at = nativeCentre(start);
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QCOMPARE(finished.at(0).at(1).toRectF(), QRectF(1920, 0, 1920, 1080));
    QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("RIGHT"));
    QCOMPARE(windowsAtSignal, 0);
}

void TestPickingScreens::automaticLayerFollowsTheWindowUnderThePointer()
{
    TestWindows others;
    QVERIFY(others.ready());
    TestWindows::Spec spec;
    spec.rect = QRect(300, 200, 500, 400);
    spec.pid = 1;
    spec.undecorated = true;
    QVERIFY(others.waitViewable(others.create(spec)));

    xdotool({"mousemove", "100", "100"});
    call("customSize");
    QQuickWindow *left = windows().value(0);
    QVERIFY(QTest::qWaitForWindowExposed(left));
    QTRY_COMPARE(left->geometry(), QRect(0, 0, 1920, 1080));
    for (QQuickWindow *w : windows()) {
        w->setProperty("autoPickingArea", true);
        QMetaObject::invokeMethod(w, "enterPicking");
    }
    QQuickItem *layer = item(left, "pickingArea");
    QVERIFY(layer->isVisible());
    QSignalSpy started(m_manager, SIGNAL(startPicking()));

    // Hovering: the region is the other program's window under the pointer, magnified there.
    // The layer follows motion, as a user's pointer moves over it.
    xdotool({"mousemove", "490", "390"});
    xdotool({"mousemove", "500", "400"});
    QTRY_COMPARE(pixelRect(left), QRectF(300, 200, 500, 400));
    QTRY_VERIFY(item(left, "magnifierBox")->isVisible());
    QTRY_COMPARE(layer->property("pointedX").toReal(), 500.0);
    // Magnifier and cross hair in a window of their own, spanning both: the cross hair centred
    // on the pointer, the box 50 to its right. No compositing manager runs here, so it is the
    // window the X server paints.
    QVERIFY(left->property("drawnBackdrop").toBool());
    auto *loupe = left->findChild<QWindow *>(QStringLiteral("drawnLoupeWindow"));
    QVERIFY(loupe);
    QTRY_VERIFY(loupe->isVisible());
    QTRY_COMPARE(loupe->geometry(), QRect(460, 360, 170, 160));
    QVERIFY(!left->findChild<QQuickWindow *>(QStringLiteral("loupeWindow"))->isVisible());
    QTRY_COMPARE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(500, 370), QColor("#9361FF"));
    // Our own picking windows are never picked: the bare desktop gives an empty region.
    xdotool({"mousemove", "1490", "890"});
    xdotool({"mousemove", "1500", "900"});
    QTRY_COMPARE(pixelRect(left).size(), QSizeF(0, 0));

    // Dragging draws the region; releasing it ends the automatic picking on every window.
    xdotool({"mousemove", "990", "290"});
    xdotool({"mousemove", "1000", "300"});
    xdotool({"mousedown", "1"});
    QTRY_COMPARE(started.count(), 1);
    xdotool({"mousemove", "1200", "500"});
    xdotool({"mousemove", "1400", "700"});
    QTRY_COMPARE(pixelRect(left), QRectF(1000, 300, 400, 400));
    xdotool({"mouseup", "1"});
    QTRY_VERIFY(!layer->isVisible());
    QVERIFY(!loupe->isVisible());
    QVERIFY(!item(windows().value(1), "pickingArea")->isVisible());
    QCOMPARE(pixelRect(left), QRectF(1000, 300, 400, 400));
}

// Without a compositing manager (none runs here) X shows a translucent window's pixels as they
// are: the layer must draw the grabbed screen itself, and a new highlight must not cost a frame
// of the whole screen. Checked on what the X server shows, as the user sees it.
void TestPickingScreens::automaticLayerDrawsTheScreenWithoutACompositor()
{
    const auto onScreen = [](QPoint at) { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(at); };
    TestWindows others;
    QVERIFY(others.ready());
    TestWindows::Spec spec;
    spec.rect = QRect(300, 200, 500, 400);
    spec.pid = 1;
    spec.undecorated = true;
    spec.color = QColor(0x20, 0x80, 0xc0);
    QVERIFY(others.waitViewable(others.create(spec)));
    spec.rect = QRect(1000, 150, 300, 200);
    spec.color = QColor(0xe0, 0xa0, 0x20);
    QVERIFY(others.waitViewable(others.create(spec)));

    xdotool({"mousemove", "100", "100"});
    call("customSize");
    QQuickWindow *left = windows().value(0);
    QVERIFY(QTest::qWaitForWindowExposed(left));
    QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, 1));
    // The layer grabs the screen as it is when it starts: here without the picking windows,
    // as the screen looks once they are out of the way.
    for (QQuickWindow *w : windows())
        w->hide();
    QTRY_COMPARE(onScreen({350, 250}),
                 QColor(0x20, 0x80, 0xc0));
    left->setProperty("autoPickingArea", true);
    QMetaObject::invokeMethod(left, "enterPicking");
    left->show();
    QVERIFY(QTest::qWaitForWindowExposed(left));
    QQuickItem *layer = item(left, "pickingArea");
    auto *picture = qobject_cast<CPixmapItem *>(layer->property("picture").value<QObject *>());
    QVERIFY(picture);
    const QImage grabbed = picture->pixmap().toImage();
    auto *highlight = left->findChild<QWindow *>(QStringLiteral("highlightWindow"));
    auto *panel = left->findChild<QQuickWindow *>(QStringLiteral("sizePanelWindow"));
    QVERIFY(highlight && panel);
    QVERIFY(!qobject_cast<QQuickWindow *>(highlight));

    xdotool({"mousemove", "490", "390"});
    xdotool({"mousemove", "500", "400"});
    QTRY_COMPARE(pixelRect(left), QRectF(300, 200, 500, 400));
    // The highlight window spans the region with its margin, the panel stands below it.
    QTRY_COMPARE(highlight->geometry(), QRect(295, 195, 510, 410));
    QTRY_VERIFY(panel->isVisible());
    QTRY_COMPARE(panel->position(), QPoint(371, 625));
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    // On screen: the grabbed picture inside the region, dimmed to 40 % outside it.
    const auto near = [](QColor seen, QColor expected, qreal dim) {
        return std::abs(seen.red() - expected.red() * dim) <= 2 && std::abs(seen.green() - expected.green() * dim) <= 2
            && std::abs(seen.blue() - expected.blue() * dim) <= 2;
    };
    const struct
    {
        QPoint at;
        qreal dim;
    } expectations[] = {{{350, 250}, 1.0}, {{780, 580}, 1.0}, {{100, 900}, 0.4}, {{1150, 250}, 0.4},
                        {{1800, 100}, 0.4}};
    for (const auto &e : expectations) {
        QTRY_VERIFY2(near(onScreen(e.at),
                          grabbed.pixelColor(e.at), e.dim),
                     qPrintable(QStringLiteral("at %1, %2").arg(e.at.x()).arg(e.at.y())));
    }
    // The panel and its round cancel button show in their window's shape, in the theme's colours.
    const QPoint cancel = item(left, "cancelRegionButton")->mapToScene(QPointF(20, 20)).toPoint() + panel->position();
    for (int theme : {1, 0}) {
        QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, theme));
        const QColor colour = item(left, "sizePanel")->property("color").value<QColor>();
        QTRY_COMPARE(onScreen(panel->position() + QPoint(5, 100)),
                     colour);
        // The panel on screen is its current scene: the region's size in its fields.
        const QRect fields(panel->position() + QPoint(10, 10), QSize(338, 60));
        const QImage scene = panel->grabWindow().copy(QRect(QPoint(10, 10), fields.size()));
        QTRY_COMPARE(QGuiApplication::primaryScreen()->grabWindow(0, fields.x(), fields.y(), fields.width(),
                                                                  fields.height()).toImage().convertToFormat(scene.format()),
                     scene);
        QVERIFY(onScreen(cancel) != onScreen(cancel + QPoint(-19, -19)));
        const QPoint outsideCorner = panel->position() + QPoint(1, 1);
        QVERIFY(near(onScreen(outsideCorner), grabbed.pixelColor(outsideCorner), 0.4));
        const QString dir = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/picking");
        QDir().mkpath(dir);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            dir + (theme ? QStringLiteral("/window-picking-light.png") : QStringLiteral("/window-picking-dark.png"))));
    }
    QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, 1));

    // The highlight's handles: dots at the corners and in the middle of the edges, dashes
    // between them, in the theme's colour; picture between the dashes.
    const QColor handle = m_root->property("handleColour").value<QColor>();
    QVERIFY(handle.isValid());
    for (const QPoint at : {QPoint(301, 201), QPoint(550, 201), QPoint(799, 599), QPoint(301, 400)})
        QTRY_COMPARE(onScreen(at), handle);
    QCOMPARE(onScreen({320, 200}), handle);
    QVERIFY(near(onScreen({316, 200}), grabbed.pixelColor(316, 200), 1.0));
    QVERIFY(near(onScreen({316, 199}), grabbed.pixelColor(316, 199), 0.4));

    // The magnifier's window shows the screen around its box and through its cross hair, not
    // black; its box the magnified pixels under the pointer and the cross hair's lines.
    auto *loupe = left->findChild<QWindow *>(QStringLiteral("drawnLoupeWindow"));
    QTRY_COMPARE(loupe->geometry(), QRect(460, 360, 170, 160));
    QTRY_COMPARE(onScreen({500, 365}), QColor("#9361FF"));
    QVERIFY(near(onScreen({600, 380}), grabbed.pixelColor(600, 380), 1.0));
    QVERIFY(near(onScreen({470, 370}), grabbed.pixelColor(470, 370), 1.0));
    QVERIFY(near(onScreen({560, 410}), grabbed.pixelColor(500, 400), 1.0));

    // The next window: the highlight window moves, the screen's window draws nothing.
    QSignalSpy fullFrames(left, &QQuickWindow::frameSwapped);
    QSignalSpy highlightShown(highlight, SIGNAL(shown()));
    xdotool({"mousemove", "1140", "240"});
    xdotool({"mousemove", "1150", "250"});
    QTRY_COMPARE(pixelRect(left), QRectF(1000, 150, 300, 200));
    QTRY_COMPARE(highlight->geometry(), QRect(995, 145, 310, 210));
    QTRY_VERIFY(highlightShown.count() > 0);
    QTRY_VERIFY(near(onScreen({1020, 170}),
                     grabbed.pixelColor(1020, 170), 1.0));
    QVERIFY(near(onScreen({350, 250}),
                 grabbed.pixelColor(350, 250), 0.4));
    QCOMPARE(onScreen({1001, 151}), handle);
    QCOMPARE(fullFrames.count(), 0);

    // Leaving the picking puts the screen's window back as it was: translucent, nothing drawn.
    QMetaObject::invokeMethod(left, "leavePicking");
    QVERIFY(!highlight->isVisible());
    QVERIFY(!panel->isVisible());
    QCOMPARE(item(left, "sizePanel")->window(), left);
    QCOMPARE(item(left, "zone")->window(), left);
    QTRY_COMPARE(qAlpha(left->grabWindow().pixel(100, 900)), 153);
}

void TestPickingScreens::sizePanelOverTheDrawnBackdropTakesItsClicks_data()
{
    // An item of the size panel to click, or none: a point between the panel and its cancel
    // button, outside the panel window's shape.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("picked");
    QTest::newRow("cancel") << QStringLiteral("cancelRegionButton") << true << false << false;
    QTest::newRow("start") << QStringLiteral("startRegionButton") << false << true << false;
    QTest::newRow("between panel and button") << QString() << false << false << true;
    // Onto the panel, then back onto the picking window in one step, and a click there.
    QTest::newRow("back from the panel") << QStringLiteral("panel") << false << false << true;
}

// The size panel rides in a window of its own over the drawn backdrop: its buttons must take
// their clicks there, the pointer on it must leave the highlight alone, and around its shape
// the picking window below must still pick.
void TestPickingScreens::sizePanelOverTheDrawnBackdropTakesItsClicks()
{
    QFETCH(QString, target);
    QFETCH(bool, cancelled);
    QFETCH(bool, confirmed);
    QFETCH(bool, picked);
    TestWindows others;
    QVERIFY(others.ready());
    TestWindows::Spec spec;
    spec.rect = QRect(300, 200, 500, 400);
    spec.pid = 1;
    spec.undecorated = true;
    QVERIFY(others.waitViewable(others.create(spec)));
    // Under the size panel: what a pointer on the panel would pick if the panel let it through.
    spec.rect = QRect(200, 700, 800, 300);
    QVERIFY(others.waitViewable(others.create(spec)));

    xdotool({"mousemove", "100", "100"});
    call("customSize");
    QQuickWindow *left = windows().value(0);
    QVERIFY(QTest::qWaitForWindowExposed(left));
    for (QQuickWindow *w : windows()) {
        w->setProperty("autoPickingArea", true);
        QMetaObject::invokeMethod(w, "enterPicking");
    }
    QVERIFY(left->property("drawnBackdrop").toBool());
    QQuickItem *layer = item(left, "pickingArea");
    auto *panel = left->findChild<QQuickWindow *>(QStringLiteral("sizePanelWindow"));
    QVERIFY(panel);
    xdotool({"mousemove", "490", "390"});
    xdotool({"mousemove", "500", "400"});
    const QRectF highlighted(300, 200, 500, 400);
    QTRY_COMPARE(pixelRect(left), highlighted);
    QTRY_VERIFY(panel->isVisible());
    QTRY_COMPARE(panel->position(), QPoint(371, 625));
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    QSignalSpy cancelSpy(left, SIGNAL(cancelButtonClicked()));
    QSignalSpy confirmSpy(m_manager, SIGNAL(pickingAreaFinished(int, QRectF)));
    QSignalSpy startSpy(m_manager, SIGNAL(startPicking()));
    QSignalSpy pickSpy(left, SIGNAL(autoPickingAreaFinished(QVariant)));
    const QPoint at = target.isEmpty()                ? panel->position() + QPoint(30, 192 + 6)
                      : target == QLatin1String("panel") ? panel->position() + QPoint(panel->width() / 2, 60)
                                                         : nativeCentre(item(left, qPrintable(target)));
    xdotool({"mousemove", QString::number(at.x() - 1), QString::number(at.y() - 1)});
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    if (!target.isEmpty()) {
        // The pointer has left the picking window for the panel: the highlight stays, neither
        // the window under the panel nor none.
        QTRY_VERIFY(!layer->property("underMouse").toBool());
        QCOMPARE(pixelRect(left), highlighted);
        QTRY_VERIFY(!left->findChild<QWindow *>(QStringLiteral("drawnLoupeWindow"))->isVisible());
    }
    if (target == QLatin1String("panel")) {
        // The pointer need not move again once it is back: the window under it is picked where
        // it came in.
        xdotool({"mousemove", "900", "950"});
        QTRY_COMPARE(pixelRect(left), QRectF(200, 700, 800, 300));
    }
    xdotool({"click", "1"});

    if (cancelled) {
        QTRY_COMPARE(cancelSpy.count(), 1);
        QTRY_VERIFY(windows().isEmpty());
    }
    if (confirmed) {
        QTRY_COMPARE(confirmSpy.count(), 1);
        QCOMPARE(confirmSpy.at(0).at(0).toInt(), 0);
        QCOMPARE(confirmSpy.at(0).at(1).toRectF(), highlighted);
        QVERIFY(windows().isEmpty());
    }
    if (picked) {
        QTRY_COMPARE(pickSpy.count(), 1);
        QCOMPARE(pixelRect(left), QRectF(200, 700, 800, 300));
    }
    QCOMPARE(startSpy.count(), picked ? 1 : 0);
    QCOMPARE(pickSpy.count(), picked ? 1 : 0);
    QCOMPARE(cancelSpy.count(), cancelled ? 1 : 0);
    QCOMPARE(confirmSpy.count(), confirmed ? 1 : 0);
}

void TestPickingScreens::recordFramePlacesTheArea_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<QRectF>("area");
    QTest::newRow("scaled screen") << 1 << QRectF(1920 + 300, 150, 600, 300) << QRectF(200, 100, 400, 200);
    QTest::newRow("whole first screen") << 0 << QRectF(0, 0, 1920, 1080) << QRectF(0, 0, 1920, 1080);
}

void TestPickingScreens::recordFramePlacesTheArea()
{
    QFETCH(int, screen);
    QFETCH(QRectF, region);
    QFETCH(QRectF, area);
    QVariant created;
    QMetaObject::invokeMethod(m_root, "createFrame", Q_RETURN_ARG(QVariant, created));
    std::unique_ptr<QQuickWindow> frame(qobject_cast<QQuickWindow *>(created.value<QObject *>()));
    QVERIFY(frame);
    QQmlEngine::setObjectOwnership(frame.get(), QQmlEngine::CppOwnership);
    QMetaObject::invokeMethod(m_root, "placeFrame", Q_ARG(QVariant, QVariant::fromValue<QObject *>(frame.get())),
                              Q_ARG(QVariant, screen), Q_ARG(QVariant, region));
    QCOMPARE(frame->geometry(), QGuiApplication::screens().at(screen)->geometry());
    QCOMPARE(QRectF(frame->property("areaX").toReal(), frame->property("areaY").toReal(),
                    frame->property("areaW").toReal(), frame->property("areaH").toReal()),
             area);
    if (area.size() == QSizeF(frame->size())) {
        // Nothing left to dim.
        for (const char *band : {"dimTop", "dimBottom", "dimLeft", "dimRight"}) {
            QQuickItem *b = item(frame.get(), band);
            QVERIFY(b->width() == 0 || b->height() == 0);
        }
    }
}

namespace {
// Whether the picture holds the frame's dash colour anywhere.
bool showsDashes(const QImage &picture)
{
    const QRgb dash = QColor("#00DEC0").rgb() & 0xFFFFFF;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == dash)
                return true;
        }
    }
    return false;
}
} // namespace

void TestPickingScreens::recordFrameLetsClicksThroughAndStaysOutOfCapture()
{
    // Another program's window under the frame, listening for clicks.
    TestWindows others;
    QVERIFY(others.ready());
    TestWindows::Spec spec;
    spec.rect = QRect(100, 100, 600, 400);
    spec.pid = 1;
    spec.undecorated = true;
    const xcb_window_t below = others.create(spec);
    QVERIFY(others.waitViewable(below));
    xcb_connection_t *c = others.connection();
    const uint32_t mask[] = {XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_change_window_attributes(c, below, XCB_CW_EVENT_MASK, mask);
    others.sync();

    QVariant created;
    QMetaObject::invokeMethod(m_root, "createFrame", Q_RETURN_ARG(QVariant, created));
    std::unique_ptr<QQuickWindow> frame(qobject_cast<QQuickWindow *>(created.value<QObject *>()));
    QVERIFY(frame);
    QQmlEngine::setObjectOwnership(frame.get(), QQmlEngine::CppOwnership);
    QMetaObject::invokeMethod(m_root, "placeFrame", Q_ARG(QVariant, QVariant::fromValue<QObject *>(frame.get())),
                              Q_ARG(QVariant, 0), Q_ARG(QVariant, QRectF(300, 250, 300, 200)));
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

    // A click on the dimmed part reaches the window below.
    bool pressed = false;
    xdotool({"mousemove", "150", "150", "click", "1"});
    QTRY_VERIFY([&] {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7F) == XCB_BUTTON_PRESS)
                pressed = true;
            std::free(event);
        }
        return pressed;
    }());

    // The area's recording: the frame's dashes show only while the frame is not excluded.
    QImage latest;
    X11ScreenCapture capture;
    connect(&capture, &ScreenCapture::frameCaptured, this, [&](FrameData *data) {
        if (auto *cpu = qobject_cast<CpuFrameData *>(data)) {
            const FrameBuffer &b = *cpu->buffer();
            latest = QImage(b.constData(0), b.size().width(), b.size().height(), b.stride(0), QImage::Format_RGB32)
                         .copy();
        }
        delete data;
    });
    QVERIFY(capture.startScreen(0, QRect(100, 100, 600, 400), QStringLiteral("frame")));
    QObject *exclusion = frame->findChild<QObject *>(QStringLiteral("frameExclusion"));
    QVERIFY(exclusion);
    exclusion->setProperty("enabled", false);
    QTRY_VERIFY_WITH_TIMEOUT(!latest.isNull() && showsDashes(latest), 10000);
    exclusion->setProperty("enabled", true);
    // The screen capture sends a picture when the screen changes: the frame moves its area.
    QMetaObject::invokeMethod(m_root, "placeFrame", Q_ARG(QVariant, QVariant::fromValue<QObject *>(frame.get())),
                              Q_ARG(QVariant, 0), Q_ARG(QVariant, QRectF(320, 270, 300, 200)));
    latest = QImage();
    QTRY_VERIFY_WITH_TIMEOUT(!latest.isNull() && !showsDashes(latest), 10000);
    capture.stop();
}

QTEST_MAIN(TestPickingScreens)
#include "tst_picking_screens.moc"
