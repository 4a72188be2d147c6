// The X11 back-ends against a real X server: pixels land at the right physical place on every
// screen, pacing follows damage (MIT-SHM) or the timer (xcb_get_image), held frames keep their
// pixels, and a single window is captured with its own pixels even when covered.
#include "CaptureTestSupport.h"

#include "screen/CaptureExclusionRegistry.h"
#include "screen/X11CompositeCapture.h"
#include "screen/X11ImageCapture.h"
#include "screen/X11ShmCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {
std::unique_ptr<X11CaptureBase> makeScreenBackend(const QString &name)
{
    if (name == QLatin1String("shm"))
        return std::make_unique<X11ShmCapture>();
    return std::make_unique<X11ImageCapture>();
}

quint16 checksum(const CpuFrameData *frame)
{
    const FrameBuffer &b = *frame->buffer();
    return qChecksum(QByteArrayView(reinterpret_cast<const char *>(b.constData(0)), qsizetype(b.byteSize())));
}
} // namespace

class TestScreenBackends : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pixelTruth_data();
    void pixelTruth();
    void damagePacing();
    void imagePacingEveryTick();
    void heldFramesKeepTheirPixels_data();
    void heldFramesKeepTheirPixels();
    void emptyPoolDropsNewFrames();
    void reusedBuffersCatchUp_data();
    void reusedBuffersCatchUp();
    void compositeOccludedAndResized();
    void captureFpsAndLayerId_data();
    void captureFpsAndLayerId();
    void wrongTargetsRefused();
};

void TestScreenBackends::initTestCase()
{
    // A run on split monitors must see each of them as a screen of its own.
    const QStringList monitors = qEnvironmentVariable("VELREC_MONITORS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!monitors.isEmpty())
        QCOMPARE(QGuiApplication::screens().size(), monitors.size());
}

void TestScreenBackends::pixelTruth_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("screenIndex");
    QTest::addColumn<bool>("withRegion");
    const int screens = QGuiApplication::screens().size();
    for (const char *backend : {"shm", "image"}) {
        for (int i = 0; i < screens; ++i) {
            QTest::addRow("%s screen %d", backend, i) << QString::fromLatin1(backend) << i << false;
            QTest::addRow("%s screen %d region", backend, i) << QString::fromLatin1(backend) << i << true;
        }
    }
}

void TestScreenBackends::pixelTruth()
{
    QFETCH(QString, backend);
    QFETCH(int, screenIndex);
    QFETCH(bool, withRegion);

    QScreen *screen = QGuiApplication::screens().at(screenIndex);
    const QMap<QString, QRect> monitors = xrandrMonitors();
    QVERIFY2(monitors.contains(screen->name()), qPrintable(screen->name()));
    const QRect monitor = monitors.value(screen->name());

    PatternWindow window(QRect(screen->geometry().topLeft() + QPoint(120, 90), QSize(240, 160)));
    window.setScreen(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
    const QRect win = windowRootRect(window.winId());
    QVERIFY(win.isValid());
    QVERIFY2(monitor.contains(win), "the test window must lie on the screen under test");

    // A region in physical pixels of the screen that starts 10 pixels into the window.
    const QRect region = withRegion ? QRect(win.topLeft() - monitor.topLeft() + QPoint(10, 10), QSize(300, 200)) : QRect();
    const QPoint origin = withRegion ? monitor.topLeft() + region.topLeft() : monitor.topLeft();

    std::unique_ptr<X11CaptureBase> capture = makeScreenBackend(backend);
    capture->setCaptureFps(30);
    FrameCollector frames(capture.get());
    QVERIFY(capture->startScreen(screenIndex, region, QStringLiteral("layer-a")));
    QVERIFY(frames.waitFor(1));
    const CpuFrameData *frame = frames.latest();
    QVERIFY(frame);

    QCOMPARE(frame->size(), withRegion ? region.size() : monitor.size());
    QCOMPARE(frame->geometry(), withRegion ? region : screen->geometry());
    QCOMPARE(frame->layerId(), QStringLiteral("layer-a"));
    QCOMPARE(frame->sourceType(), FrameData::SourceType_Screen);
    QCOMPARE(frame->textureFormat(), FrameData::TextureFormat_BGRA8);
    QCOMPARE(frame->platform(), QStringLiteral("cpu"));
    QVERIFY(qAbs(frame->timestampMs() - QDateTime::currentMSecsSinceEpoch()) < 5000);

    const int halfW = win.width() / 2;
    const int halfH = win.height() / 2;
    for (int q = 0; q < 4; ++q) {
        const QPoint rootPoint = win.topLeft() + QPoint((q % 2) * halfW + halfW / 2, (q / 2) * halfH + halfH / 2);
        const QPoint p = rootPoint - origin;
        QCOMPARE(pixelAt(frame, p.x(), p.y()), PatternWindow::quadrantColor(q));
    }
    if (withRegion) {
        // The region's first pixel is 10 pixels inside the window's top-left quadrant.
        QCOMPARE(pixelAt(frame, 0, 0), PatternWindow::quadrantColor(0));
    } else {
        const QPoint outside = win.topLeft() - QPoint(3, 3) - origin;
        if (outside.x() >= 0 && outside.y() >= 0)
            QVERIFY(pixelAt(frame, outside.x(), outside.y()) != PatternWindow::quadrantColor(0));
    }
    capture->stop();
}

void TestScreenBackends::damagePacing()
{
    settle(300);
    X11ShmCapture capture;
    capture.setCaptureFps(30);
    FrameCollector frames(&capture);
    QVERIFY(capture.startScreen(0, QRect(), QStringLiteral("pace")));
    QVERIFY(frames.waitFor(1, 2000));
    // A still screen: nothing after the first frame (real time on purpose).
    QTest::qWait(700);
    QCOMPARE(frames.count, 1);

    PatternWindow window(QRect(200, 200, 160, 120));
    window.animate(5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int before = frames.count;
    QVERIFY2(frames.waitFor(5, 10000), qPrintable(QString::number(frames.count - before)));
    for (int i = 1; i < frames.timestamps.size(); ++i) {
        // Whole-millisecond time stamps may round a 33 ms gap down by one.
        QVERIFY2(frames.timestamps.at(i) - frames.timestamps.at(i - 1) >= 1000 / 30 - 1,
                 qPrintable(QString::number(frames.timestamps.at(i) - frames.timestamps.at(i - 1))));
    }

    window.stopAnimation();
    window.close();
    // The close still damages the screen; once that is captured, nothing more comes.
    QVERIFY(frames.waitQuiet(300));
    const int still = frames.count;
    QTest::qWait(600);
    QCOMPARE(frames.count, still);
}

void TestScreenBackends::imagePacingEveryTick()
{
    X11ImageCapture capture;
    capture.setCaptureFps(20);
    FrameCollector frames(&capture);
    // A small region keeps each tick cheap, so the count shows the pacing, not the machine.
    QVERIFY(capture.startScreen(0, QRect(0, 0, 320, 240), QStringLiteral("tick")));
    QTest::qWait(1000);  // real time on purpose: the count is the measure
    capture.stop();
    // One frame per 50 ms tick on a still screen; a loaded machine may lose some ticks.
    QVERIFY2(frames.count >= 8 && frames.count <= 21, qPrintable(QString::number(frames.count)));
    for (int i = 1; i < frames.timestamps.size(); ++i)
        QVERIFY2(frames.timestamps.at(i) - frames.timestamps.at(i - 1) >= 50 - 1,
                 qPrintable(QString::number(frames.timestamps.at(i) - frames.timestamps.at(i - 1))));
}

void TestScreenBackends::heldFramesKeepTheirPixels_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("xcb_get_image") << QStringLiteral("image");
    // Its buffers are the segments the server writes into: a held one must never be handed
    // to the server again.
    QTest::newRow("MIT-SHM") << QStringLiteral("shm");
}

void TestScreenBackends::heldFramesKeepTheirPixels()
{
    QFETCH(QString, backend);
    PatternWindow window(QRect(0, 0, 400, 300));
    window.animate(5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    std::unique_ptr<X11CaptureBase> backendObject = makeScreenBackend(backend);
    X11CaptureBase &capture = *backendObject;
    capture.setCaptureFps(60);
    QList<CpuFrameData *> held;
    QList<quint16> sums;
    int later = 0;
    bool screenChanged = false;
    connect(&capture, &ScreenCapture::frameCaptured, this, [&](FrameData *frame) {
        auto *cpu = qobject_cast<CpuFrameData *>(frame);
        if (held.size() < 3) {
            held.append(cpu);
            sums.append(checksum(cpu));
            return;
        }
        ++later;
        screenChanged = screenChanged || checksum(cpu) != sums.at(0);
        delete frame;
    });
    // The region the animated window covers: every frame differs, and each tick is cheap.
    QVERIFY(capture.startScreen(0, QRect(0, 0, 400, 300), QStringLiteral("held")));
    QVERIFY(QTest::qWaitFor([&] { return later >= 10; }, 10000));
    capture.stop();

    QCOMPARE(held.size(), 3);
    // Later frames showed other pixels, so a held buffer written again would be seen.
    QVERIFY(screenChanged);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(checksum(held.at(i)), sums.at(i));
        // The server's undefined padding byte became an opaque alpha.
        const FrameBuffer &b = *held.at(i)->buffer();
        for (int y = 0; y < b.size().height(); y += 29)
            for (int x = 0; x < b.size().width(); x += 31)
                QCOMPARE(int(b.constData(0)[std::size_t(y) * b.stride(0) + x * 4 + 3]), 0xff);
    }
    QVERIFY(held.at(0)->buffer() != held.at(1)->buffer());
    const std::shared_ptr<FrameBufferPool> pool = capture.bufferPool();
    QCOMPARE(pool->available(), pool->capacity() - 3);
    qDeleteAll(held);
    QCOMPARE(pool->available(), pool->capacity());
}

void TestScreenBackends::emptyPoolDropsNewFrames()
{
    X11ImageCapture capture;
    capture.setCaptureFps(60);
    QList<FrameData *> held;
    connect(&capture, &ScreenCapture::frameCaptured, this, [&](FrameData *frame) { held.append(frame); });
    QVERIFY(capture.startScreen(0, QRect(0, 0, 320, 240), QStringLiteral("full")));
    QVERIFY(QTest::qWaitFor([&] { return held.size() >= X11CaptureBase::kPoolCapacity; }, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(capture.droppedFrames() > 0, 10000);
    QCOMPARE(held.size(), X11CaptureBase::kPoolCapacity);

    qDeleteAll(held);
    held.clear();
    QVERIFY(QTest::qWaitFor([&] { return !held.isEmpty(); }, 3000));
    capture.stop();
    qDeleteAll(held);
}

void TestScreenBackends::reusedBuffersCatchUp_data()
{
    QTest::addColumn<QRect>("region");
    // Rows without padding are read as whole rows; others are copied rectangle by rectangle.
    QTest::newRow("whole rows") << QRect();
    QTest::newRow("rectangles") << QRect(0, 0, 1900, 700);
}

void TestScreenBackends::reusedBuffersCatchUp()
{
    QFETCH(QRect, region);
    // MIT-SHM frames copy into a buffer only what changed since that buffer was last filled.
    // A buffer handed out again after several changes must catch up with all of them, and
    // with what exclusion painted black into it.
    const QList<QColor> leftColors = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(220, 220, 30),
                                      QColor(30, 220, 220), QColor(220, 30, 220)};
    const QList<QColor> belowColors = {QColor(90, 90, 90), QColor(160, 100, 40)};
    const QColor blue(30, 30, 200);
    PatternWindow left(QRect(40, 40, 200, 150), leftColors.at(0));
    PatternWindow below(QRect(40, 250, 200, 150), belowColors.at(0));
    // In rows of its own, so that reading the left window's rows does not refresh it.
    PatternWindow right(QRect(400, 450, 200, 150), blue);
    for (PatternWindow *window : {&left, &below, &right}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    settle(300);
    const QPoint leftCenter = windowRootRect(left.winId()).center();
    const QPoint belowCenter = windowRootRect(below.winId()).center();
    const QPoint rightCenter = windowRootRect(right.winId()).center();

    X11ShmCapture capture;
    capture.setCaptureFps(30);
    bool excluding = false;
    QList<int> leftSeen;
    QList<int> belowSeen;
    int wrongRight = 0;
    CpuFrameData *latest = nullptr;
    // Once set, every frame is kept (with the left colour it showed), so no buffer goes back to
    // the pool and the order in which the pool hands them out shows.
    bool keepAll = false;
    std::vector<std::pair<std::unique_ptr<CpuFrameData>, int>> kept;
    connect(&capture, &ScreenCapture::frameCaptured, this, [&](FrameData *frame) {
        auto *cpu = qobject_cast<CpuFrameData *>(frame);
        leftSeen.append(int(leftColors.indexOf(pixelAt(cpu, leftCenter.x(), leftCenter.y()))));
        belowSeen.append(int(belowColors.indexOf(pixelAt(cpu, belowCenter.x(), belowCenter.y()))));
        if (pixelAt(cpu, rightCenter.x(), rightCenter.y()) != (excluding ? QColor(0, 0, 0) : blue))
            ++wrongRight;
        if (keepAll) {
            kept.emplace_back(cpu, leftSeen.last());
            return;
        }
        delete latest;
        latest = cpu;
    });
    auto takeLatest = [&] { return std::exchange(latest, nullptr); };
    auto paintLeft = [&](int index) {
        left.setSolid(leftColors.at(index));
        return QTest::qWaitFor([&] { return !leftSeen.isEmpty() && leftSeen.last() == index; }, 5000);
    };

    QVERIFY(capture.startScreen(0, region, QStringLiteral("reuse")));
    QVERIFY(QTest::qWaitFor([&] { return latest != nullptr; }, 5000));
    std::unique_ptr<CpuFrameData> first(takeLatest());
    const FrameBuffer *firstBuffer = first->buffer().get();
    // Changed only while the first buffer is held: it must catch up when used again.
    below.setSolid(belowColors.at(1));
    QVERIFY(QTest::qWaitFor([&] { return !belowSeen.isEmpty() && belowSeen.last() == 1; }, 5000));
    QVERIFY(paintLeft(1));

    excluding = true;
    CaptureExclusionRegistry::instance().registerWindow(&right);
    QVERIFY(paintLeft(2));
    std::unique_ptr<CpuFrameData> blackened(takeLatest());
    const FrameBuffer *blackenedBuffer = blackened->buffer().get();
    CaptureExclusionRegistry::instance().unregisterWindow(&right);
    excluding = false;

    // The pool hands out the buffer returned last first: the oldest one, then the blackened one.
    // A change may come as more than one frame, and a frame may already be on its way with a
    // buffer of its own, so the order is read from every frame kept from here on.
    keepAll = true;
    blackened.reset();
    first.reset();
    QVERIFY(paintLeft(3));
    QVERIFY(paintLeft(4));
    capture.stop();
    const auto usedAt = [&](const FrameBuffer *buffer) {
        for (size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].first->buffer().get() == buffer)
                return int(i);
        }
        return -1;
    };
    const int firstAgain = usedAt(firstBuffer);
    const int blackenedAgain = usedAt(blackenedBuffer);
    QVERIFY2(firstAgain >= 0 && blackenedAgain > firstAgain,
             qPrintable(QStringLiteral("%1 frames kept; the oldest buffer reused by frame %2, the blackened one by %3")
                            .arg(kept.size()).arg(firstAgain).arg(blackenedAgain)));

    // No frame showed an older colour than one before it, nor the right window wrongly.
    for (const QList<int> *seen : {&leftSeen, &belowSeen}) {
        QVERIFY2(std::is_sorted(seen->begin(), seen->end()) && !seen->contains(-1),
                 qPrintable(QString::number(seen->size())));
    }
    QCOMPARE(wrongRight, 0);
    // What a frame showed stays in its buffer while the frame is held.
    for (const auto &[frame, colour] : kept)
        QCOMPARE(pixelAt(frame.get(), leftCenter.x(), leftCenter.y()), leftColors.value(colour));
    delete takeLatest();
}

void TestScreenBackends::compositeOccludedAndResized()
{
    const QColor green(10, 200, 60);
    PatternWindow target(QRect(100, 100, 300, 200), green);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));
    PatternWindow cover(QRect(50, 50, 500, 400), QColor(0, 0, 255));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    settle();

    X11CompositeCapture capture;
    capture.setCaptureFps(30);
    FrameCollector frames(&capture);
    QVERIFY(capture.startWindow(target.winId(), QStringLiteral("win")));
    QVERIFY(frames.waitFor(1));
    const QRect win = windowRootRect(target.winId());
    CpuFrameData *frame = frames.latest();
    QCOMPARE(frame->size(), win.size());
    QCOMPARE(frame->geometry(), QRect(QPoint(0, 0), win.size()));
    for (int y = 5; y < win.height(); y += 37)
        for (int x = 5; x < win.width(); x += 41)
            QCOMPARE(pixelAt(frame, x, y), green);

    target.resize(420, 260);
    QVERIFY(QTest::qWaitFor([&] { return frames.latest() && frames.latest()->size() != win.size(); }, 5000));
    const QSize resized = windowRootRect(target.winId()).size();
    // Until the window repaints, its new area shows what lay beneath; then a frame with its own
    // pixels follows.
    QVERIFY(QTest::qWaitFor([&] {
        return frames.latest()->size() == resized
            && pixelAt(frames.latest(), resized.width() - 5, resized.height() - 5) == green;
    }, 3000));
    QCOMPARE(pixelAt(frames.latest(), 5, 5), green);
    capture.stop();
}

void TestScreenBackends::captureFpsAndLayerId_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("readBack");
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("too high") << 500 << 120;
    QTest::newRow("sixty") << 60 << 60;
}

void TestScreenBackends::captureFpsAndLayerId()
{
    QFETCH(int, written);
    QFETCH(int, readBack);
    X11ImageCapture capture;
    QCOMPARE(capture.captureFps(), 30);
    QSignalSpy fpsSpy(&capture, &ScreenCapture::captureFpsChanged);
    capture.setCaptureFps(written);
    capture.setCaptureFps(written);
    QCOMPARE(capture.captureFps(), readBack);
    QCOMPARE(fpsSpy.count(), 1);

    QSignalSpy layerSpy(&capture, &ScreenCapture::layerIdChanged);
    capture.setLayerId(QStringLiteral("x"));
    capture.setLayerId(QStringLiteral("x"));
    QCOMPARE(layerSpy.count(), 1);
}

void TestScreenBackends::wrongTargetsRefused()
{
    PatternWindow window(QRect(10, 10, 50, 50));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    X11ShmCapture shm;
    X11ImageCapture image;
    X11CompositeCapture composite;
    QSignalSpy shmFailed(&shm, &ScreenCapture::captureFailed);
    QSignalSpy imageFailed(&image, &ScreenCapture::captureFailed);
    QVERIFY(!shm.startWindow(window.winId(), QString()));
    QVERIFY(!image.startWindow(window.winId(), QString()));
    QVERIFY(!composite.startScreen(0, QRect(), QString()));
    QVERIFY(!composite.startWindow(0, QString()));
    QCOMPARE(shmFailed.count() + imageFailed.count(), 0);

    // A screen index equal to the number of screens names no screen.
    QVERIFY(!image.startScreen(QGuiApplication::screens().size(), QRect(), QString()));
    QCOMPARE(imageFailed.count(), 1);
    QCOMPARE(imageFailed.at(0).at(0).toString(), QStringLiteral("无法找到目标屏幕"));
    QVERIFY(!image.isCapturing());
}

QTEST_MAIN(TestScreenBackends)
#include "tst_screen_backends.moc"
