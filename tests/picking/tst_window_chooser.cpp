// The window chooser over real windows of two other programs: the grid, the application
// filter, choosing a thumbnail and the frame that then stands around the chosen window.
#include "PickingScreensTest.h"

#include "../engine/TestWindows.h"

#include "engine/OrvaneEngine.h"
#include "images/OrvaneImageProvider.h"

#include <QProcess>
#include <QQmlEngine>
#include <QSignalSpy>

using namespace PickingTest;

// Checks the window chooser and the frame against three real windows that carry the process ids of
// two helper programs. initTestCase starts the programs, makes the windows and loads the QML
// fixture, whose functions are then invoked by name through m_root. The chooser tests share one
// window in m_chooser: open() creates it on first use and afterwards hides and shows it again, so
// each of them starts with the filter cleared. The frame test makes its own window and needs no
// chooser.
class TestWindowChooser : public QObject
{
    Q_OBJECT

public:
    static void initMain() { PickingTest::prepareRecorderGraphics(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gridShowsOtherProgramsWindows();
    void applicationTilesFilter();
    void thumbnailClickReportsTheWindow();
    void escCancels();
    void frameStandsAroundTheWindow();

private:
    QVariant call(const char *method, QVariant a = {}, QVariant b = {}, QVariant c = {}, QVariant d = {});
    // Looked up anew on each call; open() must have run first, since m_chooser is null until then.
    QQuickItem *grid() const { return item(m_chooser, "windowGrid"); }
    void open();

    // Two programs whose process ids the helper windows carry.
    QProcess m_sleep;
    // Started without arguments, it waits on its open standard input and so stays alive until
    // cleanupTestCase kills it.
    QProcess m_cat;
    TestWindows m_windows;
    // Both the place where the Editor window is made and the rectangle later expected from the
    // chooser and the frame.
    QRect m_editorRect {200, 150, 640, 360};
    // A child of this object, so it is deleted by the QObject base after the members, m_engine
    // included, are gone.
    OrvaneEngine *m_engineObject = nullptr;
    QQmlApplicationEngine m_engine;
    QObject *m_root = nullptr;
    // Owned by this class, not by the QML engine: see open() and cleanupTestCase().
    QQuickWindow *m_chooser = nullptr;
};

QVariant TestWindowChooser::call(const char *method, QVariant a, QVariant b, QVariant c, QVariant d)
{
    QVariant result;
    QMetaObject::invokeMethod(m_root, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b),
                              Q_ARG(QVariant, c), Q_ARG(QVariant, d));
    return result;
}

void TestWindowChooser::initTestCase()
{
    m_sleep.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    m_cat.start(QStringLiteral("cat"), QStringList());
    // processId() is 0 until a process runs, and the windows below need the real ids.
    QVERIFY(m_sleep.waitForStarted() && m_cat.waitForStarted());
    QVERIFY(m_windows.ready());
    // Undecorated, so that the rectangle asked for can be compared directly with the one the
    // chooser reports.
    auto make = [&](QRect rect, const QString &title, qint64 pid, QColor colour) {
        TestWindows::Spec spec;
        spec.rect = rect;
        spec.title = title;
        spec.pid = pid;
        spec.color = colour;
        spec.undecorated = true;
        return m_windows.create(spec);
    };
    // Two windows belong to sleep and one to cat, which gives the counts 2, 1 and 3 that the
    // filter test expects.
    make(m_editorRect, QStringLiteral("Editor"), m_sleep.processId(), QColor("#c0392b"));
    make(QRect(900, 200, 500, 400), QStringLiteral("Notes with a title long enough to need more than two lines "
                                                   "in the chooser, so that it ends in an ellipsis"),
         m_sleep.processId(), QColor("#27ae60"));
    // At x = 2070 this window lies past the right edge of the 1920 wide chooser, yet the grid has
    // to list it as well.
    QVERIFY(m_windows.waitViewable(make(QRect(1920 + 150, 300, 900, 600), QStringLiteral("Terminal"),
                                        m_cat.processId(), QColor("#2980b9"))));

    // The engine takes ownership of the provider. Provider and singleton are registered before the
    // fixture loads, because its QML may ask for them at once.
    m_engine.addImageProvider(QStringLiteral("orvane"), new OrvaneImageProvider);
    m_engineObject = new OrvaneEngine(this);
    qmlRegisterSingletonInstance("OrvaneEngine", 1, 0, "OrvaneEngine", m_engineObject);
    m_root = loadFixture(m_engine);
    QVERIFY(m_root);
}

void TestWindowChooser::cleanupTestCase()
{
    // Deleted while m_engine still exists; if open() never ran, this is a harmless delete of null.
    delete m_chooser;
    m_sleep.kill();
    m_cat.kill();
    // kill() does not wait for the end, and a QProcess destroyed while its process still runs
    // complains.
    m_sleep.waitForFinished();
    m_cat.waitForFinished();
}

void TestWindowChooser::open()
{
    if (!m_chooser) {
        QVariant created;
        QMetaObject::invokeMethod(m_root, "createChooser", Q_RETURN_ARG(QVariant, created));
        m_chooser = qobject_cast<QQuickWindow *>(created.value<QObject *>());
        QVERIFY(m_chooser);
        // Without this the QML garbage collector could delete the window, as it cannot see that
        // m_chooser still refers to it.
        QQmlEngine::setObjectOwnership(m_chooser, QQmlEngine::CppOwnership);
    }
    // Done on the first call too, so each opening takes the same path. The Esc shortcut's enabled
    // state serves as the sign that the QML side has caught up with hiding and showing.
    QMetaObject::invokeMethod(m_root, "hideChooser", Q_ARG(QVariant, QVariant::fromValue<QObject *>(m_chooser)));
    // Hidden and shown in separate passes, as the user closes and opens it again.
    QTRY_VERIFY(!m_chooser->findChild<QObject *>(QStringLiteral("chooserEscShortcut"))->property("enabled").toBool());
    QMetaObject::invokeMethod(m_root, "showChooser", Q_ARG(QVariant, QVariant::fromValue<QObject *>(m_chooser)));
    QVERIFY(m_chooser->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_chooser));
    // Shown and taken in: the chooser clears its filter and lists the windows anew a pass after
    // it sees itself shown; a click before that would land on tiles about to be replaced.
    QTRY_VERIFY(m_chooser->findChild<QObject *>(QStringLiteral("chooserEscShortcut"))->property("enabled").toBool());
}

void TestWindowChooser::gridShowsOtherProgramsWindows()
{
    open();
    // Our own windows (the chooser itself) are not listed.
    QTRY_COMPARE(grid()->property("count").toInt(), 3);
    QCOMPARE(m_chooser->geometry(), QRect(0, 0, 1920, 1080));
    // A 1920 wide window leaves 1760 for the grid: four columns, 92 either side.
    QTRY_COMPARE(grid()->property("columns").toInt(), 4);
    // Both margins fit a column step of 394: 1760 - 4 * 394 = 184, half of which is 92, and 1000 -
    // 2 * 394 = 212, half of which is 106.
    QCOMPARE(grid()->property("leftMargin").toReal(), 92.0);
    // A grid 1000 wide: two columns, 106 either side.
    m_chooser->setWidth(1160);
    // The layout follows the window's new width later, so this waits for it; columns and margin
    // are then compared without waiting.
    QTRY_COMPARE(grid()->width(), 1000.0);
    QCOMPARE(grid()->property("columns").toInt(), 2);
    QCOMPARE(grid()->property("leftMargin").toReal(), 106.0);
    // Back to full width, since the later tests use this same window.
    m_chooser->setWidth(1920);
    QTRY_COMPARE(grid()->width(), 1760.0);

    QQuickItem *cell = item(m_chooser, "windowCell_1");
    QVERIFY(cell);
    for (int theme : {1, 0}) {
        QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, theme));
        saveScreenshot(m_chooser, theme ? QStringLiteral("window-chooser-light") : QStringLiteral("window-chooser-dark"));
    }
    // The theme belongs to the shared fixture, so the light one is put back after the dark
    // screenshot.
    QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, 1));
}

void TestWindowChooser::applicationTilesFilter()
{
    open();
    QTRY_COMPARE(grid()->property("count").toInt(), 3);
    QQuickItem *sleepTile = nullptr;
    // The assignment sits inside the polled condition, so the lookup is repeated until the tile
    // exists and the pointer is then kept.
    QTRY_VERIFY((sleepTile = item(m_chooser, "processTile_sleep")));
    // Laid out in the row under the title before it is clicked.
    QTRY_VERIFY(centreOf(sleepTile).y() > 150);
    QVERIFY(item(m_chooser, "processTile_cat"));
    click(sleepTile);
    QTRY_COMPARE(grid()->property("count").toInt(), 2);
    // Border is a grouped QML property, hence the step through a QObject to its colour. The same
    // tile pointer is used after the click, so the tile has to survive the filtering.
    QTRY_COMPARE(sleepTile->property("border").value<QObject *>()->property("color").value<QColor>(), QColor("#3d5afe"));
    click(item(m_chooser, "allWindowsTile"));
    QTRY_COMPARE(grid()->property("count").toInt(), 3);

    // A filter chosen once is gone when the chooser opens again.
    click(item(m_chooser, "processTile_cat"));
    QTRY_COMPARE(grid()->property("count").toInt(), 1);
    open();
    QTRY_COMPARE(grid()->property("count").toInt(), 3);
}

void TestWindowChooser::thumbnailClickReportsTheWindow()
{
    open();
    QTRY_COMPARE(grid()->property("count").toInt(), 3);
    QSignalSpy selected(m_chooser, SIGNAL(windowSelected(QRectF,int,QVariant)));
    // Find the Editor's cell: the list is in stacking order.
    QQuickItem *editorCell = nullptr;
    // Safe to walk indexes 0 to 2 because the count has already settled at 3; the loop ends at the
    // first match.
    for (int i = 0; i < 3 && !editorCell; ++i) {
        QQuickItem *cell = item(m_chooser, QStringLiteral("windowCell_%1").arg(i).toLatin1().constData());
        if (cell && cell->property("windowName").toString() == QLatin1String("Editor"))
            editorCell = cell;
    }
    QVERIFY(editorCell);
    // Searched from the cell rather than from the window, so that the mouse area found is the one
    // of the Editor's cell.
    click(editorCell->findChild<QQuickItem *>(QStringLiteral("thumbnailMouse")));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toRectF(), QRectF(m_editorRect));
    QCOMPARE(selected.at(0).at(1).toInt(), 0);
    const QVariantMap detail = selected.at(0).at(2).toMap();
    QCOMPARE(detail.value(QStringLiteral("windowName")).toString(), QStringLiteral("Editor"));
    QVERIFY(detail.value(QStringLiteral("windowIcon")).toString().startsWith(QStringLiteral("image://orvane/icon/")));
    // The expected index is read from the cell, because stacking order decides where the Editor
    // stands.
    QCOMPARE(m_chooser->property("selectedWindowIndex").toInt(), editorCell->property("index").toInt());
}

void TestWindowChooser::escCancels()
{
    open();
    // Shortcuts react only in the active window, so the key has to wait for activation as well as
    // for the shortcut to be enabled.
    m_chooser->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_chooser));
    QSignalSpy cancelled(m_chooser, SIGNAL(cancelled()));
    QObject *shortcut = m_chooser->findChild<QObject *>(QStringLiteral("chooserEscShortcut"));
    QVERIFY(shortcut);
    QTRY_VERIFY(shortcut->property("enabled").toBool());
    QTest::keyClick(m_chooser, Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
    // Hidden, Esc is not its own any more.
    QMetaObject::invokeMethod(m_root, "hideChooser", Q_ARG(QVariant, QVariant::fromValue<QObject *>(m_chooser)));
    QTRY_COMPARE(shortcut->property("enabled").toBool(), false);
    QTest::keyClick(m_chooser, Qt::Key_Escape);
    // The spy keeps counting from the first Esc, so a total still at 1 means that the second press
    // added nothing.
    QCOMPARE(cancelled.count(), 1);
}

void TestWindowChooser::frameStandsAroundTheWindow()
{
    QVariant created;
    QMetaObject::invokeMethod(m_root, "createFrame", Q_RETURN_ARG(QVariant, created));
    // The pointer deletes the frame when the test returns, even after a failed check; C++
    // ownership, set below, keeps the QML engine from deleting it as well.
    std::unique_ptr<QQuickWindow> frame(qobject_cast<QQuickWindow *>(created.value<QObject *>()));
    QVERIFY(frame);
    QQmlEngine::setObjectOwnership(frame.get(), QQmlEngine::CppOwnership);
    QMetaObject::invokeMethod(m_root, "frameFor", Q_ARG(QVariant, QVariant::fromValue<QObject *>(frame.get())),
                              Q_ARG(QVariant, QRectF(m_editorRect)), Q_ARG(QVariant, QStringLiteral("Editor")),
                              Q_ARG(QVariant, QSizeF(1280, 720)));
    // The size in the label comes from the separate size argument, 1280 x 720, not from the 640 x
    // 360 rectangle.
    QCOMPARE(item(frame.get(), "windowLabel")->property("text").toString(), QStringLiteral("Editor\n1280 x 720"));
    // Five beyond the window on every side.
    QCOMPARE(frame->property("borderRect").toRectF(), QRectF(m_editorRect.adjusted(-5, -5, 5, 5)));
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    // 200, 150, 640 x 360 becomes 195, 145, 650 x 370. The property already has it above, while
    // the real window may take a moment to follow.
    QTRY_COMPARE(frame->geometry(), m_editorRect.adjusted(-5, -5, 5, 5));
    for (int theme : {1, 0}) {
        QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, theme));
        saveScreenshot(frame.get(), theme ? QStringLiteral("window-frame-light") : QStringLiteral("window-frame-dark"));
    }
    QMetaObject::invokeMethod(m_root, "setTheme", Q_ARG(QVariant, 1));
    QSignalSpy start(frame.get(), SIGNAL(startRecording(QVariant)));
    click(item(frame.get(), "startWindowButton"));
    QTRY_COMPARE(start.count(), 1);
    // The frame hands back the name it was given through frameFor, inside the map that the signal
    // carries.
    QCOMPARE(start.at(0).at(0).toMap().value(QStringLiteral("windowName")).toString(), QStringLiteral("Editor"));
}

QTEST_MAIN(TestWindowChooser)
#include "tst_window_chooser.moc"
