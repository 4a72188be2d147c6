// The cursor overlay: track sampling, time alignment, placement on a composed frame.
#include "CompositorTestSupport.h"
#include "composition/CursorOverlay.h"
#include "mousetrack/TrackFile.h"
#include "project/RecordMetadata.h"

#include <QTemporaryDir>

#include <limits>

using MouseTrack::Track;
using MouseTrack::TrackPoint;

namespace {

// Coordinates are narrowed to 16 bits, so they must lie within -32768..32767. The defaults
// describe a plain move with no button and cursor 0.
TrackPoint point(int64_t t, int x, int y, uint8_t event = MouseTrack::Move, uint8_t button = 0, uint8_t cursor = 0)
{
    TrackPoint p;
    p.t = t;
    p.x = int16_t(x);
    p.y = int16_t(y);
    p.event = event;
    p.button = button;
    p.cursor = cursor;
    return p;
}

// The header size is what positions are measured against: x 1440 in a 1920 wide track is 0.75 of
// the layer. finalize() comes last, once the size and the points are in place.
std::unique_ptr<Track> makeTrack(QList<TrackPoint> points, int w = 1920, int h = 1080)
{
    auto track = std::make_unique<Track>();
    track->header.width = uint32_t(w);
    track->header.height = uint32_t(h);
    track->points = std::move(points);
    track->finalize();
    return track;
}

CursorOverlaySource screenSource(int screen = 0)
{
    CursorOverlaySource s;
    s.properties.layerType = 0;
    s.properties.screenIndex = screen;
    s.properties.isVisible = true;
    return s;
}

} // namespace

// There is no shared state: each test builds its own tracks and overlay. The sampling tests call
// static functions on a bare track. The drawing tests give the overlay a track and a source, draw
// one frame, either through a compositor of their own or with the CPU path into a QImage, and then
// look for the pointer by colour.
class TestCursorOverlay : public QObject
{
    Q_OBJECT

private slots:
    void linearSampling_data()
    {
        QTest::addColumn<qint64>("t");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<qint64>("sampleT");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("flags");
        // A third of the way from (0, 0) to (100, -50): x 33, y -16.5, and the half is dropped
        // towards zero. Flag 1 is present in each row; flag 2 marks a press.
        QTest::newRow("between") << qint64(33) << 33 << -16 << qint64(33) << 0 << 1;
        // Before the first point and after the last one the sample stays at that point, with the
        // point's own time and not the time asked for.
        QTest::newRow("before") << qint64(-5) << 0 << 0 << qint64(0) << 0 << 1;
        // A press shows already between the point before it and the press itself.
        QTest::newRow("on a point, press ahead") << qint64(100) << 100 << -50 << qint64(100) << 2 << 3;
        QTest::newRow("press ahead") << qint64(150) << 200 << -50 << qint64(150) << 2 << 3;
        // The button of the last point remains, but flag 2 is gone: once the track has ended the
        // press no longer counts as being under way.
        QTest::newRow("after") << qint64(900) << 300 << -50 << qint64(200) << 2 << 1;
    }

    void linearSampling()
    {
        QFETCH(qint64, t);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(qint64, sampleT);
        QFETCH(int, button);
        QFETCH(int, flags);
        auto track = makeTrack({point(0, 0, 0), point(100, 100, -50), point(200, 300, -50, MouseTrack::Down, 2)});
        const TrackPoint s = CursorOverlay::sampleAt(track.get(), t);
        QCOMPARE(int(s.x), x);
        QCOMPARE(int(s.y), y);
        QCOMPARE(qint64(s.t), sampleT);
        QCOMPARE(int(s.button), button);
        QCOMPARE(int(s.flags), flags);
        QCOMPARE(int(s.wheel), 0);
    }

    void emptyTrackSample()
    {
        // No track still gives a usable sample at the origin and time 0. Flag 1 is set here too,
        // so it does not tell whether there was a track.
        const TrackPoint s = CursorOverlay::sampleAt(nullptr, 10);
        QCOMPARE(int(s.flags), 1);
        QCOMPARE(int(s.x), 0);
        QCOMPARE(qint64(s.t), qint64(0));
    }

    void easedSampling_data()
    {
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("window");
        QTest::addColumn<qint64>("t");
        QTest::addColumn<int>("x");
        // x runs linearly 0..1000 over 1000..2000 ms (1 px per ms), so x shows the keyframes.
        QTest::newRow("middle: e 0.5") << qint64(2000) << 100 << qint64(1150) << 150;
        // The easing is cubic at both ends: a share g below one half becomes 4g^3, so 0.25 gives
        // 0.0625 and x = 106.25, cut to 106. Above one half it mirrors: 0.75 gives 1 - 4 * 0.25^3
        // = 0.9375.
        QTest::newRow("quarter: e 0.0625") << qint64(2000) << 100 << qint64(1125) << 106;
        QTest::newRow("three quarters: e 0.9375") << qint64(2000) << 100 << qint64(1175) << 193;
        // keyframes 1900 and 1980: g 0.625, e 0.789
        QTest::newRow("last interval is short") << qint64(1980) << 100 << qint64(1950) << 963;
        // Without a positive window there are no keyframes to ease between and the sample falls
        // back to the straight line: 1125 - 1000 = 125.
        QTest::newRow("window 0 is linear") << qint64(2000) << 0 << qint64(1125) << 125;
        QTest::newRow("negative window is linear") << qint64(2000) << -5 << qint64(1125) << 125;
        QTest::newRow("past the end") << qint64(2000) << 100 << qint64(2500) << 1000;
    }

    void easedSampling()
    {
        QFETCH(qint64, end);
        QFETCH(int, window);
        QFETCH(qint64, t);
        QFETCH(int, x);
        auto track = makeTrack({point(1000, 0, 0), point(end, int(end - 1000), 0)});
        QCOMPARE(int(CursorOverlay::smoothSampleAt(track.get(), t, window).x), x);
    }

    // Times from a damaged or hostile file may lie anywhere in the 64-bit range: every sample
    // stays between the two points, linear and eased, without overflowing on the way.
    void extremeTimes_data()
    {
        constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        // The distance from the minimum to 1000 is 2^63 + 1000, which does not fit in a signed
        // 64-bit number, so a plain subtraction of the two times would overflow.
        QTest::newRow("first at the minimum") << qint64(kMin) << qint64(1000);
        QTest::newRow("minimum to maximum") << qint64(kMin) << qint64(kMax);
        QTest::newRow("first at the maximum, out of order") << qint64(kMax) << qint64(kMin);
        QTest::newRow("first at the maximum") << qint64(kMax) << qint64(kMax);
        // Doubles at 2^62 are 1024 apart, so both times turn into the same double. A share worked
        // out after converting each time would divide by zero.
        QTest::newRow("closer than a double tells apart") << (qint64(1) << 62) << (qint64(1) << 62) + 2;
    }

    void extremeTimes()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        // x only rises from 0 to 1000 and y only falls from 0 to -500, so one pair of bounds holds
        // for a sample at any time, whatever order the times have.
        auto track = makeTrack({point(first, 0, 0), point(second, 1000, -500, MouseTrack::Down, 1)});
        constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
        // Also through the overlay, synchronised to the track's first time as the composer does.
        CursorOverlay overlay;
        overlay.setTrack(0, std::move(track));
        LayerProperties screen;
        screen.screenIndex = 0;
        overlay.syncToVideo({}, { screen });
        // The last time is the midpoint, halved before adding because the plain sum could
        // overflow: for minimum to maximum it is -2^62 + (2^62 - 1) = -1.
        for (const int64_t t : { kMin, kMin + 1, int64_t(-1), int64_t(0), int64_t(999), kMax - 1, kMax,
                                 int64_t(first / 2 + second / 2) }) {
            const int64_t synced = overlay.trackTime(t);
            for (const int64_t at : { t, synced }) {
                for (const int window : { 0, 100 }) {
                    const TrackPoint s = CursorOverlay::smoothSampleAt(overlay.track(0), at, window);
                    QVERIFY2(s.x >= 0 && s.x <= 1000 && s.y <= 0 && s.y >= -500,
                             qPrintable(QStringLiteral("t %1 window %2: %3,%4").arg(at).arg(window).arg(s.x).arg(s.y)));
                }
            }
        }
        // Offset plus elapsed time would be the maximum plus 1, so the result has to stop at the
        // maximum. The out-of-order row expects this as well: the offset comes from the first
        // point in the list, not from the earliest time.
        if (first == kMax)
            QCOMPARE(overlay.trackTime(1), qint64(kMax));
    }

    void easedPressCoversItsInterval()
    {
        // The press at 1160 and the point that ends it at 1170 both fall between the keyframes
        // 1100 and 1200. Looking at the keyframes alone would miss the click, so the whole
        // interval has to report it, even at 1110, before the press.
        auto track = makeTrack({point(1000, 0, 0), point(1160, 10, 0, MouseTrack::Down, 1), point(1170, 10, 0),
                                point(2000, 20, 0)});
        const TrackPoint s = CursorOverlay::smoothSampleAt(track.get(), 1110, 100);
        QCOMPARE(int(s.button) & 1, 1);
        QCOMPARE(int(s.flags) & 2, 2);
        // The next interval, 1200 to 1300, holds no press and must not carry the flag over.
        QCOMPARE(int(CursorOverlay::smoothSampleAt(track.get(), 1210, 100).flags) & 2, 0);
    }

    void trackTimeAndSync()
    {
        CursorOverlay overlay;
        // A fresh overlay has both offsets at zero, so video time and track time are the same.
        QCOMPARE(overlay.trackTime(100), qint64(100));
        overlay.videoFirstFrameMs = 120;
        overlay.trackOffsetMs = 40;
        // Time before the first video frame counts as zero: 100 - 120 is negative, which leaves
        // the offset 40. The line below gives 1120 - 120 + 40 = 1040.
        QCOMPARE(overlay.trackTime(100), qint64(40));
        QCOMPARE(overlay.trackTime(1120), qint64(1040));

        overlay.setTrack(0, makeTrack({point(70, 0, 0), point(900, 0, 0)}));
        overlay.setTrack(1, makeTrack({point(30, 0, 0), point(900, 0, 0)}));
        LayerProperties camera;
        camera.layerType = 1;
        LayerProperties screen1;
        screen1.layerType = 0;
        screen1.screenIndex = 1;
        CursorOverlaySource a = screenSource(1);
        a.firstFramePtsMs = 50;
        CursorOverlaySource b = screenSource(-1);
        b.firstFramePtsMs = 10;
        CursorOverlaySource c = screenSource(0);
        c.firstFramePtsMs = 0;
        // The camera layer is passed over, and the first screen layer picks screen 1: its track
        // starts at 30 and its source at 50. The smaller start times of the other two sources, 10
        // and 0, must not be taken, since they belong to other screens.
        overlay.syncToVideo({&a, &b, &c}, {camera, screen1});
        QCOMPARE(overlay.trackOffsetMs, qint64(30));
        QCOMPARE(overlay.videoFirstFrameMs, qint64(50));
        overlay.syncToVideo({}, {camera});
        QCOMPARE(overlay.trackOffsetMs, qint64(70)); // no screen layer: screen 0's track
    }

    void loadsTracksRelativeToTheAssets()
    {
        QTemporaryDir dir;
        RecordMetadata metadata;
        metadata.sessionId = QStringLiteral("s1");
        metadata.projectFolder = dir.path();
        // The asset folder does not exist yet in a new temporary directory, and the track is saved
        // into it next.
        QDir().mkpath(metadata.assetPath());
        auto track = makeTrack({point(5, 1, 1), point(10, 2, 2, MouseTrack::Down, 1), point(20, 3, 3, MouseTrack::Down, 2)});
        QString error, saved;
        QVERIFY(MouseTrack::saveTrack(*track, QDir(metadata.assetPath()).filePath("mouse_screen0"),
                                      MouseTrack::TrackFormat::Binary, &error, &saved));
        // Just the file name is stored, so loading has to look it up in the asset folder; a lookup
        // in the working directory would not find it.
        metadata.mouseTrackPaths.insert(0, QFileInfo(saved).fileName());
        CursorOverlay overlay;
        QVERIFY(!overlay.loadTracks(nullptr));
        QVERIFY(overlay.loadTracks(&metadata));
        QCOMPARE(overlay.track(0)->points.size(), 3);
        QCOMPARE(overlay.clicks(0).size(), 1); // left presses only
        // With no paths left, loading succeeds because the earlier track is still there; after
        // release() the same call has nothing to fall back on and fails.
        metadata.mouseTrackPaths.clear();
        QVERIFY(overlay.loadTracks(&metadata)); // earlier tracks are kept
        overlay.release();
        QVERIFY(!overlay.loadTracks(&metadata));
    }

    void sizeFactor_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<float>("factor");
        // The factor is the output size against 1920x1080, turned over: 1920 / 3840 = 0.5 and 1920
        // / 1280 = 1.5. For 800x450 that would be 2.4, but it stops at 2.
        QTest::newRow("3840x2160") << 3840 << 2160 << 0.5f;
        QTest::newRow("1280x720") << 1280 << 720 << 1.5f;
        QTest::newRow("800x450") << 800 << 450 << 2.0f;
    }

    void sizeFactor()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(float, factor);
        CursorOverlay overlay;
        const QRectF r = overlay.layerRect(screenSource(), w, h);
        QCOMPARE(r, QRectF(0, 0, 1, 1));
        // An overlay with default settings multiplies by 3, so 3840x2160 gives 0.5 * 3 = 1.5.
        QCOMPARE(overlay.sizeFactor(r, w, h), factor * 3.0f);
    }

    void paddingShrinksTheLayer()
    {
        CursorOverlay overlay;
        overlay.padding = 30;
        // Padding is a percentage shared by the two sides: 30 leaves 0.15 on each and 0.7 between
        // them.
        QCOMPARE(overlay.layerRect(screenSource(), 1920, 1080), QRectF(0.15, 0.15, 0.7, 0.7));
        overlay.padding = 50;
        // By the same rule 50 would leave 0.25 on each side; the expected 0.175 is what 35 gives,
        // so larger values are capped and the layer keeps 0.65 of the canvas.
        QCOMPARE(overlay.layerRect(screenSource(), 1920, 1080), QRectF(0.175, 0.175, 0.65, 0.65));
    }

    void imageTable()
    {
        QCOMPARE(CursorOverlay::imageForCursor(2), CursorImageType::Text);
        QCOMPARE(CursorOverlay::imageForCursor(11), CursorImageType::Help);
        QCOMPARE(CursorOverlay::imageForCursor(13), CursorImageType::Arrow);
        QCOMPARE(CursorOverlay::imageForCursor(15), CursorImageType::ClosedHand);
        // The largest id a byte can hold still gets an image, the arrow, so a lookup never comes
        // back without one to draw.
        QCOMPARE(CursorOverlay::imageForCursor(255), CursorImageType::Arrow);
        QCOMPARE(CursorOverlay::smoothingWindowForStyle(2), 75);
        QCOMPARE(CursorOverlay::smoothingWindowForStyle(9), 100);
    }

    void pointerTipOnTheComposedFrame_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<QPoint>("tip");
        QTest::addColumn<QRgb>("color");
        // Point (1440, 270) of a 1920x1080 track, padding 30: layer (0.15, 0.15, 0.7, 0.7); zoom
        // centre (0.6, 0.4). At zoom 1 the centre still shifts the view.
        QTest::newRow("zoom 1") << 1.0f << QPoint(1162, 427) << qRgb(255, 0, 0);          // arrow image
        QTest::newRow("zoom 1.5") << 1.5f << QPoint(1262, 370) << qRgb(0, 255, 0);        // its own text image
    }

    void pointerTipOnTheComposedFrame()
    {
        QFETCH(float, zoom);
        QFETCH(QPoint, tip);
        QFETCH(QRgb, color);
        auto compositor = makeCompositor();
        QVERIFY(compositor);
        QTemporaryDir dir;
        CursorImagePaths paths;
        paths.styleId = QStringLiteral("001");
        paths.arrowPath = dir.filePath("arrow.png");
        paths.textPath = dir.filePath("text.png");
        solidImage(QSize(24, 36), Qt::red).save(paths.arrowPath);
        solidImage(QSize(24, 36), Qt::green).save(paths.textPath);
        QVERIFY(compositor->loadCursors(paths));

        CursorOverlay overlay;
        overlay.compositor = compositor.get();
        overlay.padding = 30;
        // Both points are equal, so sampling and smoothing at 500 ms cannot move the pointer. The
        // track asks for cursor 2, the text image, in both rows; at zoom 1 the arrow is expected
        // all the same.
        overlay.setTrack(0, makeTrack({point(0, 1440, 270, MouseTrack::Move, 0, 2), point(1000, 1440, 270, MouseTrack::Move, 0, 2)}));
        const CursorOverlaySource source = screenSource();
        compositor->beginFrame(0, 0, 0, 1);
        // Zoom and zoom centre are looked up by screen index, so the key 0 has to match the
        // source's screen.
        overlay.drawGpu(500, {&source}, {{0, zoom}}, {{0, QPointF(0.6, 0.4)}});
        const QImage out = finishAndRead(*compositor);
        const QRect box = boundsOf(out, color, 20);
        // A text image's hot spot is at half its height; the arrow's at its top-left.
        const QPoint top = zoom > 1.0f ? QPoint(box.left(), box.top() + box.height() / 2) : box.topLeft();
        QVERIFY2((top - tip).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("tip at %1,%2").arg(top.x()).arg(top.y())));
        // size factor 3 x 0.7 = 2.1 -> 2.1 x 20 x 1.5 x 1.2 = 75.6 px high
        QVERIFY(qAbs(box.height() - 76) <= 2);
    }

    void pointerOutsideTheZoomedViewButTheClickStill()
    {
        auto compositor = makeCompositor();
        QTemporaryDir dir;
        CursorImagePaths paths;
        paths.arrowPath = dir.filePath("arrow.png");
        solidImage(QSize(24, 36), Qt::red).save(paths.arrowPath);
        QVERIFY(compositor->loadCursors(paths));
        CursorOverlay overlay;
        overlay.compositor = compositor.get();
        overlay.clickEffectType = 1;
        overlay.padding = 30;
        // (384, 216) is (0.2, 0.2) of the screen. Zoomed by 2 around the middle it becomes 0.5 -
        // 0.3 * 2 = -0.1 of the layer, and 0.15 - 0.07 = 0.08 of the canvas: still on the canvas,
        // but outside the padded layer.
        overlay.setTrack(0, makeTrack({point(0, 384, 216, MouseTrack::Down, 1), point(1000, 384, 216)}));
        const CursorOverlaySource source = screenSource();
        compositor->beginFrame(0.4f, 0.4f, 0.4f, 1);
        // Zoom 2 around the centre: (384, 216) maps to -0.1 of the layer, outside the view; the
        // click 240 ms old is drawn all the same, at canvas (154, 86).
        overlay.drawGpu(240, {&source}, {{0, 2.0f}}, {});
        const QImage out = finishAndRead(*compositor);
        QVERIFY(boundsOf(out, qRgb(255, 0, 0), 20).isEmpty());
        const QRgb background = qRgb(102, 102, 102);
        // The background is 102, so a value below 90 shows that the effect darkened this spot; the
        // far pixel checked next shows that it did not tint the whole frame.
        QVERIFY(qGray(out.pixel(154, 86)) < 90);
        QVERIFY(near(out.pixel(600, 500), background, 1));
    }

    void cpuArrowAndHighlight_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("tint"); // 0 none, 1 reddish, 2 bluish
        QTest::newRow("left") << 1 << int(MouseTrack::Down) << 1;
        // The event is a plain move: a button that is held down is enough for the highlight, no
        // press event is needed at that very point.
        QTest::newRow("right") << 2 << int(MouseTrack::Move) << 2;
        QTest::newRow("none") << 0 << int(MouseTrack::Move) << 0;
    }

    void cpuArrowAndHighlight()
    {
        QFETCH(int, button);
        QFETCH(int, event);
        QFETCH(int, tint);
        CursorOverlay overlay;
        overlay.cursorScale = 1.0f;
        // No padding and an image as large as the track, so the tip falls exactly on pixel (960,
        // 540) and the probes below can be given as fixed offsets from it.
        overlay.setTrack(0, makeTrack({point(0, 960, 540, uint8_t(event), uint8_t(button)), point(100, 960, 540)}));
        const CursorOverlaySource source = screenSource();
        QImage image(1920, 1080, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        overlay.drawCpu(&image, 0, {&source});
        QCOMPARE(qGray(image.pixel(962, 550)), 255);     // white arrow body below the tip
        const QRgb beside = image.pixel(953, 540);       // left of the tip, inside the highlight
        if (tint == 1)
            QVERIFY(qRed(beside) > qBlue(beside) + 20);
        else if (tint == 2)
            QVERIFY(qBlue(beside) > qRed(beside) + 20);
        else
            QCOMPARE(beside, QColor(Qt::gray).rgb());
    }
};

COMPOSITOR_TEST_MAIN(TestCursorOverlay)
#include "tst_cursor_overlay.moc"
