// The picking screens' native helpers on two monitors side by side, the right one scaled 1.5:
// rectangle conversions, the other program's window under a point, screen grabs, the magnifier
// and the coalesced window mask as the X server sees it.
#include "CCursorWindowRect.h"
#include "CHolderWindow.h"
#include "CPixmapDisplayItem.h"
#include "CPixmapItem.h"

#include "../engine/TestWindows.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <xcb/shape.h>

#include <memory>

namespace {
// Stands for another program: a process id that is not ours.
constexpr qint64 kOtherProcess = 1;

// An index past the list gives a null pointer rather than a failure here, so callers that
// dereference the result rely on initTestCase() having found two screens.
QScreen *screenAt(int index)
{
    return QGuiApplication::screens().value(index);
}

// A frameless window of ours filling one screen, with an item filling the window.
struct OwnCover
{
    QQuickWindow window;
    QQuickItem *item = nullptr;

    // The geometry is in Qt's logical units, so on the right screen the window is 1280 x 720. The
    // item gets its size by hand because a QQuickItem does not follow its parent's size. The
    // window's content item owns it, so it goes with the window.
    explicit OwnCover(QScreen *screen)
    {
        window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.setScreen(screen);
        window.setGeometry(screen->geometry());
        item = new QQuickItem(window.contentItem());
        item->setSize(screen->geometry().size());
    }
};

// The X server's bounding shape of a window, in its own pixels.
QRegion shapeOf(WId window)
{
    // Qt's own connection is used, so the query queues behind the shape requests Qt has already
    // sent on it, and the call blocks until the server answers. A window without a shape reports
    // its whole rectangle, which the "clear" row of holderMask() relies on.
    xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, xcb_window_t(window), XCB_SHAPE_SK_BOUNDING), nullptr);
    QRegion region;
    // A failed query looks like an empty shape. No row expects an empty region, so it still fails
    // the comparison.
    if (!reply)
        return region;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
    // The server may cut the shape into rectangles in its own way. Uniting them in a QRegion
    // brings them to one normal form, so equal areas compare equal.
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    // The rectangles point into the reply, so it can be freed only after the loop. xcb hands
    // replies over as malloc memory, hence free and not delete.
    std::free(reply);
    return region;
}
} // namespace

class TestPickingNative : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void worldToSingleScreen_data();
    void worldToSingleScreen();
    void worldToScreen_data();
    void worldToScreen();
    void screenToWorld_data();
    void screenToWorld();
    void pickRectFindsOtherProgramsWindows();
    void captureScreenAtMonitorCorners();
    void magnifierShowsSquarePixels_data();
    void magnifierShowsSquarePixels();
    void clipBeforePictureAppliesToIt();
    void holderMask_data();
    void holderMask();

private:
    CCursorWindowRect m_cursor;
};

// The literal coordinates in the tests below hold for this layout only. A failure here makes Qt
// Test skip the remaining test functions instead of running them against the wrong screens.
void TestPickingNative::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(screenAt(0)->geometry(), QRect(0, 0, 1920, 1080));
    QCOMPARE(screenAt(1)->devicePixelRatio(), 1.5);
    // The corner of a scaled screen stays where the monitor starts.
    QCOMPARE(screenAt(1)->geometry(), QRect(1920, 0, 1280, 720));
}

// Mode -1 converts the given rectangle, other modes ignore it and name a screen. In the first row
// the offset from the monitor's corner shrinks, not the whole coordinate: (2070 - 1920) / 1.5 =
// 100, and 1920 + 100 = 2020. The size goes from 300 x 150 to 200 x 100.
void TestPickingNative::worldToSingleScreen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("scaled screen: offset divided, corner kept")
        << -1 << QRectF(2070, 300, 300, 150) << QRectF(2020, 200, 200, 100);
    QTest::newRow("unscaled screen") << -1 << QRectF(100, 100, 200, 200) << QRectF(100, 100, 200, 200);
    QTest::newRow("centre on no screen") << -1 << QRectF(5000, 5000, 10, 10) << QRectF(5000, 5000, 10, 10);
    QTest::newRow("mode 0: first screen") << 0 << QRectF() << QRectF(0, 0, 1920, 1080);
    QTest::newRow("mode 1: first screen") << 1 << QRectF() << QRectF(0, 0, 1920, 1080);
    QTest::newRow("mode 2: second screen") << 2 << QRectF() << QRectF(1920, 0, 1280, 720);
    QTest::newRow("mode past the count: last screen") << 9 << QRectF() << QRectF(1920, 0, 1280, 720);
}

void TestPickingNative::worldToSingleScreen()
{
    QFETCH(int, mode);
    QFETCH(QRectF, rect);
    QFETCH(QRectF, expected);
    QCOMPARE(m_cursor.worldToSingleScreen(mode, rect), expected);
}

void TestPickingNative::worldToScreen_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("withWindow");
    QTest::addColumn<QRectF>("expected");
    // The region's centre, (2220, 375), lies on the right monitor, so only index 1 gets a
    // rectangle. Unlike worldToSingleScreen(), the result counts from that screen's own corner: x
    // is (2070 - 1920) / 1.5 = 100, not 2020.
    const QRectF onRight(2070, 300, 300, 150);
    QTest::newRow("region on the scaled screen") << 1 << -1 << onRight << true << QRectF(100, 200, 200, 100);
    QTest::newRow("region not on the screen asked") << 0 << -1 << onRight << true << QRectF();
    QTest::newRow("negative index") << -1 << -1 << onRight << true << QRectF();
    // Modes from 1 up count screens from one while the index counts from zero, so mode 2 matches
    // index 1. The answer is then the window's own 300 x 200 area at the origin, whatever the
    // rectangle.
    QTest::newRow("screen number of the index") << 1 << 2 << QRectF() << true << QRectF(0, 0, 300, 200);
    QTest::newRow("mode 0: the window") << 0 << 0 << QRectF() << true << QRectF(0, 0, 300, 200);
    QTest::newRow("screen number of another index") << 0 << 2 << QRectF() << true << QRectF();
    QTest::newRow("no window") << 1 << -1 << onRight << false << QRectF();
}

void TestPickingNative::worldToScreen()
{
    QFETCH(int, index);
    QFETCH(int, mode);
    QFETCH(QRectF, rect);
    QFETCH(bool, withWindow);
    QFETCH(QRectF, expected);
    // The window is never shown; its size is all the expected values need. The plain QObject
    // stands in for an argument that is not a window, which must give an empty rectangle.
    QWindow window;
    window.resize(300, 200);
    QObject notAWindow;
    QCOMPARE(m_cursor.worldToScreen(index, mode, rect, withWindow ? static_cast<QObject *>(&window) : &notAWindow),
             expected);
}

void TestPickingNative::screenToWorld_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("expected");
    // Edges are rounded one by one: 10.1 * 1.5 = 15.15 -> 15 and 20.1 * 1.5 = 30.15 -> 30.
    QTest::newRow("scaled: edges rounded apart") << 1 << QRectF(10.1, 0, 10, 10) << QRectF(1935, 0, 15, 15);
    // Left 1 * 1.5 = 1.5 -> 2 and right 2 * 1.5 = 3, so the width is 1, where scaling the width
    // alone would give 2. Top 3 * 1.5 = 4.5 -> 5 also tells this rounding from rounding halves to
    // even, which would give 4.
    QTest::newRow("scaled: halves away from zero") << 1 << QRectF(1, 3, 1, 1) << QRectF(1922, 5, 1, 1);
    QTest::newRow("unscaled") << 0 << QRectF(10.5, 20, 100, 50) << QRectF(11, 20, 100, 50);
}

void TestPickingNative::screenToWorld()
{
    QFETCH(int, screen);
    QFETCH(QRectF, rect);
    QFETCH(QRectF, expected);
    QWindow window;
    window.setScreen(screenAt(screen));
    window.setPosition(screenAt(screen)->geometry().topLeft());
    // There is no screen 7: the result has to follow the window's screen and not this first
    // argument. The window sits at the screen's corner, so the corner plus the scaled rectangle is
    // the whole answer.
    QCOMPARE(m_cursor.screenToWorld(7, rect, &window), expected);
    QObject notAWindow;
    QCOMPARE(m_cursor.screenToWorld(0, rect, &notAWindow), QRectF());
}

void TestPickingNative::pickRectFindsOtherProgramsWindows()
{
    TestWindows others;
    QVERIFY(others.ready());
    QVERIFY(others.hasWindowManager());
    auto spec = [](QRect rect, QColor colour) {
        TestWindows::Spec s;
        s.rect = rect;
        s.color = colour;
        s.pid = kOtherProcess;
        s.undecorated = true; // no frame: the window's rectangle is the one asked for
        return s;
    };
    const xcb_window_t left = others.create(spec(QRect(100, 100, 400, 300), Qt::red));
    others.create(spec(QRect(600, 200, 300, 300), Qt::blue));
    // X server pixels: the window starts 300 pixels into the right monitor, which is 300 / 1.5 =
    // 200 in the logical units of an item there. Its top of 150 becomes 100 and its size 400 x
    // 200.
    others.create(spec(QRect(1920 + 300, 150, 600, 300), Qt::green));
    // A dialog owned by the left window lies over part of it; owned windows are not picked.
    TestWindows::Spec owned = spec(QRect(150, 150, 120, 80), Qt::yellow);
    owned.transientFor = left;
    const xcb_window_t ownedWindow = others.create(owned);
    QVERIFY(others.waitViewable(ownedWindow));

    // Our own windows cover both screens and are skipped.
    OwnCover coverLeft(screenAt(0));
    OwnCover coverRight(screenAt(1));
    coverLeft.window.show();
    coverRight.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coverLeft.window));
    QVERIFY(QTest::qWaitForWindowExposed(&coverRight.window));
    // Picks through the right cover are given in its item's coordinates, so the window has to be
    // at its monitor's corner before any expected value holds.
    QTRY_COMPARE(coverRight.window.position(), QPoint(1920, 0));

    // The first pick is retried to give the window stack time to settle; the following ones can
    // then be compared at once. The point (200, 180) lies inside the dialog, yet the answer is its
    // owner's rectangle.
    QTRY_COMPARE(m_cursor.pickRect(QPointF(450, 350), coverLeft.item), QRectF(100, 100, 400, 300));
    QCOMPARE(m_cursor.pickRect(QPointF(200, 180), coverLeft.item), QRectF(100, 100, 400, 300));
    // The last pixel inside the blue window: 600 + 300 - 1 and 200 + 300 - 1.
    QCOMPARE(m_cursor.pickRect(QPointF(899, 499), coverLeft.item), QRectF(600, 200, 300, 300));
    // Right and bottom edges are outside.
    QCOMPARE(m_cursor.pickRect(QPointF(900, 250), coverLeft.item).size(), QSizeF(0, 0));
    // On the scaled screen the answer is in the item's logical coordinates.
    QCOMPARE(m_cursor.pickRect(QPointF(250, 150), coverRight.item), QRectF(200, 100, 400, 200));
    // Bare desktop: nothing there.
    QCOMPARE(m_cursor.pickRect(QPointF(1800, 1000), coverLeft.item).size(), QSizeF(0, 0));
    // The second argument has to be an item; the window itself gives an empty rectangle even
    // though the point is over the red window.
    QCOMPARE(m_cursor.pickRect(QPointF(450, 350), &coverLeft.window), QRectF());

    // A desktop window spans both monitors; the pick gives the part on the monitor under it.
    TestWindows::Spec desktop = spec(QRect(0, 0, 3840, 1080), Qt::darkGray);
    desktop.types = {others.ewmh()._NET_WM_WINDOW_TYPE_DESKTOP};
    QVERIFY(others.waitViewable(others.create(desktop)));
    QTRY_COMPARE(m_cursor.pickRect(QPointF(1800, 1000), coverLeft.item), QRectF(0, 0, 1920, 1080));
    QCOMPARE(m_cursor.pickRect(QPointF(1000, 600), coverRight.item), QRectF(0, 0, 1280, 720));
    // The desktop window lies under this point too, but the ordinary window still wins.
    QCOMPARE(m_cursor.pickRect(QPointF(450, 350), coverLeft.item), QRectF(100, 100, 400, 300));
}

// captureScreen() finds the screen by its top left corner in Qt's coordinates. The grab has no
// parent, so the caller owns it, and the unique_ptr deletes it even when a check leaves the
// function early.
void TestPickingNative::captureScreenAtMonitorCorners()
{
    for (int index : {0, 1}) {
        const QPoint corner = screenAt(index)->geometry().topLeft();
        std::unique_ptr<QObject> grab(m_cursor.captureScreen(corner.x(), corner.y()));
        auto *pixmap = qobject_cast<CPixmapItem *>(grab.get());
        QVERIFY2(pixmap, qPrintable(QStringLiteral("no grab of screen %1").arg(index)));
        QCOMPARE(grab->parent(), nullptr);
        // Device pixels, also on the scaled screen.
        QCOMPARE(QSize(pixmap->width(), pixmap->height()), QSize(1920, 1080));
    }
    // A point inside a screen is not enough, it must be the exact corner. The second call uses
    // 1920 / 1.5 = 1280, the right screen's corner with its offset divided by the scale, and that
    // names no screen either.
    QCOMPARE(m_cursor.captureScreen(5, 5), nullptr);
    QCOMPARE(m_cursor.captureScreen(1280, 0), nullptr);
}

void TestPickingNative::magnifierShowsSquarePixels_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("unscaled") << 0;
    QTest::newRow("scaled 1.5") << 1;
}

void TestPickingNative::magnifierShowsSquarePixels()
{
    QFETCH(int, screen);
    QScreen *target = screenAt(screen);
    const qreal r = target->devicePixelRatio();
    // Every picture pixel its own colour.
    QImage source(60, 60, QImage::Format_RGB32);
    // With 60 pixels a side the largest channel value is 59 * 4 = 236, so no colour wraps round
    // and any shift by a pixel shows up as a different colour.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    CPixmapItem picture(QPixmap::fromImage(source));

    QQuickWindow window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setScreen(target);
    // The window is larger than the 80 x 80 item, which leaves black background beside it for the
    // check that nothing is drawn outside.
    window.setGeometry(QRect(target->geometry().topLeft() + QPoint(50, 50), QSize(200, 200)));
    window.setColor(Qt::black);
    auto *display = new CPixmapDisplayItem(window.contentItem());
    display->setSize(QSizeF(80, 80));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The clip is scaled by the window's ratio, so the ratio of the target screen must have
    // arrived before the clip is set.
    QTRY_COMPARE(window.devicePixelRatio(), r);

    display->setPixmap(&picture);
    // 10 x 10 logical = 10r x 10r picture pixels around the picture's (20r, 20r)..
    const QColor centre = display->setClipRect(QRectF(10, 10, 10, 10));
    // The middle of the clip is 10r + 5r = 15r: pixel 15 unscaled, and 22.5 cut to 22 at 1.5.
    const int c = int(15 * r);
    QCOMPARE(centre, QColor(source.pixel(c, c)));

    // Unscaled, 10 picture pixels cover 80 device pixels; at 1.5, 15 cover 120. Both give blocks
    // of 8, so the loops below need no separate case for the scale.
    const int shown = int(10 * r);     // picture pixels across the item
    const int side = int(80 * r);      // device pixels of the item
    const int block = side / shown;    // 8: each picture pixel as a square
    QCOMPARE(block, 8);
    QImage grabbed;
    // Rendering may lag behind setPixmap(), so the window is grabbed until the first block shows
    // the clip's top left pixel. The assignment keeps that last grab for the checks that follow.
    QTRY_VERIFY((grabbed = window.grabWindow()).pixel(1, 1) == source.pixel(int(10 * r), int(10 * r)));
    for (int by = 0; by < shown; ++by) {
        for (int bx = 0; bx < shown; ++bx) {
            const QRgb expected = source.pixel(int(10 * r) + bx, int(10 * r) + by);
            // The block's corners and middle: nearest filtering blends nothing.
            for (QPoint p : {QPoint(0, 0), QPoint(block - 1, 0), QPoint(block / 2, block / 2),
                             QPoint(0, block - 1), QPoint(block - 1, block - 1)}) {
                const QPoint at(bx * block + p.x(), by * block + p.y());
                QVERIFY2(grabbed.pixel(at) == expected,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(at.x()).arg(at.y())));
            }
        }
    }
    // Outside the item nothing is drawn.
    QCOMPARE(QColor(grabbed.pixel(side + 2, side + 2)), QColor(Qt::black));

    // Anything but a picture clears it.
    QObject notAPicture;
    // Clearing must drop both the stored image and the drawn one. With no picture there is no
    // centre colour to report, so setClipRect() returns an invalid colour.
    display->setPixmap(&notAPicture);
    QVERIFY(display->image().isNull());
    QVERIFY(!display->setClipRect(QRectF(10, 10, 10, 10)).isValid());
    QTRY_COMPARE(QColor(window.grabWindow().pixel(side / 2, side / 2)), QColor(Qt::black));
}

void TestPickingNative::clipBeforePictureAppliesToIt()
{
    QImage source(40, 40, QImage::Format_RGB32);
    source.fill(Qt::white);
    source.setPixel(30, 30, qRgb(255, 0, 0));
    CPixmapItem picture(QPixmap::fromImage(source));
    QQuickWindow window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setScreen(screenAt(0));
    window.setGeometry(QRect(50, 50, 100, 100));
    auto *display = new CPixmapDisplayItem(window.contentItem());
    display->setSize(QSizeF(80, 80));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // No picture is set yet, so there is no colour to return, but the clip has to be remembered:
    // setPixmap() alone then shows pixel (30, 30).
    QVERIFY(!display->setClipRect(QRectF(30, 30, 1, 1)).isValid());
    display->setPixmap(&picture);
    // The one red pixel fills the whole item.
    QTRY_COMPARE(QColor(window.grabWindow().pixel(40, 40)), QColor(Qt::red));
    QCOMPARE(QColor(window.grabWindow().pixel(1, 78)), QColor(Qt::red));
    QCOMPARE(picture.width(), 40);
}

void TestPickingNative::holderMask_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QRegion>("expected");
    // A frame 10 wide along the inside of the 400 x 300 window. In the burst row the last centre
    // rectangle is (109, 59, 40, 30), which grown by 1 on each side becomes (108, 58, 42, 32).
    const QRegion band = QRegion(0, 0, 400, 300) - QRegion(10, 10, 380, 280);
    // Ten centre rectangles in one burst: one mask, with the last one, grown by 1.
    QTest::newRow("burst of ten") << "burst" << (band + QRegion(108, 58, 42, 32));
    // With an empty border the centre and info rectangles are ignored and one pixel in the
    // window's middle remains, 400 / 2 and 300 / 2.
    QTest::newRow("empty border: centre pixel only") << "empty border" << QRegion(200, 150, 1, 1);
    // The band is expected although no border is set again after the clear: clearMask() lifts the
    // mask but keeps the border's values for the next setter.
    QTest::newRow("clear, then a setter") << "clear then set" << (band + QRegion(49, 49, 22, 22));
    QTest::newRow("clear alone: whole window") << "clear" << QRegion(0, 0, 400, 300);
    QTest::newRow("hidden and empty rectangles stay out") << "hidden" << band;
}

void TestPickingNative::holderMask()
{
    QFETCH(QString, script);
    QFETCH(QRegion, expected);
    CHolderWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.setScreen(screenAt(0));
    window.setGeometry(QRect(300, 300, 400, 300));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Created after the window is exposed, so updates from showing it are not counted, and before
    // the script's calls, so theirs are.
    QSignalSpy updated(&window, &CHolderWindow::maskUpdated);

    const QRectF frame(0, 0, 400, 300);
    if (script == QLatin1String("burst")) {
        window.setBorderMask(frame, 10);
        for (int i = 0; i < 10; ++i)
            window.setCenterMask(QRectF(100 + i, 50 + i, 40, 30), true);
    } else if (script == QLatin1String("empty border")) {
        window.setBorderMask(QRectF(), 10);
        window.setCenterMask(QRectF(50, 50, 20, 20), true);
        window.setInfoMask(QRectF(150, 150, 20, 20), true);
    } else if (script == QLatin1String("clear then set")) {
        window.setBorderMask(frame, 10);
        window.clearMask();
        window.setCenterMask(QRectF(50, 50, 20, 20), true);
    } else if (script == QLatin1String("clear")) {
        window.setBorderMask(frame, 10);
        window.clearMask();
    } else if (script == QLatin1String("hidden")) {
        window.setBorderMask(frame, 10);
        window.setConfirmMask(QRectF(50, 50, 20, 20), true);
        window.setConfirmMask(QRectF(50, 50, 20, 20), false);
        // Still without width once grown by 1 on each side.
        window.setCenterMask(QRectF(80, 80, -2, 20), true);
    }
    // wait() counts only signals that arrive while it runs the event loop, so an update sent
    // directly from a setter would fail here. A script name that matches no branch changes nothing
    // and also ends here.
    QVERIFY(updated.wait(2000));
    // Every call came before the one update, which took the values of the last.
    QCOMPARE(updated.count(), 1);
    // The window is on the unscaled screen, so its logical units equal the server's pixels and the
    // regions compare directly.
    QTRY_COMPARE(shapeOf(window.winId()), expected);
}

QTEST_MAIN(TestPickingNative)
#include "tst_picking_native.moc"
