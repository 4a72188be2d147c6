// The screen-capture front: the order in which it tries back-ends, how it replaces one that
// fails (faults injected into real back-ends), what it signals, and the Wayland refusal.
#include "CaptureTestSupport.h"

#include "screen/X11CompositeCapture.h"
#include "screen/X11ImageCapture.h"
#include "screen/X11ScreenCapture.h"
#include "screen/X11ShmCapture.h"

#include <QSignalSpy>

namespace {
enum Fault { NoFault, FailStart, FailRunning };

// A real back-end with a fault put in: its start fails with a reason (signalled from inside
// the start, as real back-ends do), or it fails after a few frames while running (reported
// after the tick, as real back-ends do).
class FaultyCapture : public ScreenCapture
{
public:
    // Frames, stops and failures of the inner back-end pass through this object, so the front
    // under test sees only the wrapper. An injected fault changes what the wrapper reports and
    // leaves the inner back-end alone.
    FaultyCapture(ScreenCapture *inner, Fault fault, const QString &reason, QObject *parent)
        : ScreenCapture(parent)
        , m_inner(inner)
        , m_fault(fault)
        , m_reason(reason)
    {
        // Parenting ties the inner back-end's life to the wrapper's: when the front drops the
        // wrapper, the real back-end goes with it.
        m_inner->setParent(this);
        connect(this, &ScreenCapture::captureFpsChanged, this, [this] { m_inner->setCaptureFps(captureFps()); });
        connect(m_inner, &ScreenCapture::captureFailed, this, &ScreenCapture::captureFailed);
        connect(m_inner, &ScreenCapture::captureStopped, this, &ScreenCapture::captureStopped);
        // The first two frames pass on, and from the third on they are deleted here, because
        // nobody else receives the pointer. The counter moves only under FailRunning, since the
        // first half of the condition stops the evaluation otherwise.
        connect(m_inner, &ScreenCapture::frameCaptured, this, [this](FrameData *frame) {
            if (m_fault == FailRunning && ++m_frames >= 3) {
                delete frame;
                // The inner back-end keeps ticking until it is stopped, so more frames may arrive
                // before the queued report is handled. The flag keeps that to a single failure.
                if (!m_reported) {
                    m_reported = true;
                    // Queuing lets the inner back-end's frame signal return before the front
                    // reacts by replacing or deleting this object. With `this` as context, the
                    // call is dropped if the wrapper is destroyed first.
                    QMetaObject::invokeMethod(this, [this] { emit captureFailed(m_reason); }, Qt::QueuedConnection);
                }
                return;
            }
            emit frameCaptured(frame);
        });
    }
    bool startScreen(int screenIndex, QRect region, QString layerId) override
    {
        setLayerId(layerId);
        // The signal goes out before false is returned, so the front hears of the same failed
        // start twice, once by signal and once by return value. It must not report both.
        if (m_fault == FailStart) {
            emit captureFailed(m_reason);
            return false;
        }
        m_inner->setCaptureFps(captureFps());
        return m_inner->startScreen(screenIndex, region, layerId);
    }
    bool startWindow(WId window, QString layerId) override
    {
        if (m_fault == FailStart) {
            emit captureFailed(m_reason);
            return false;
        }
        return m_inner->startWindow(window, layerId);
    }
    void stop() override { m_inner->stop(); }
    // An injected running fault does not stop the inner back-end, so this can stay true after
    // captureFailed until stop() is called.
    bool isCapturing() const override { return m_inner->isCapturing(); }

private:
    ScreenCapture *m_inner;
    Fault m_fault;
    QString m_reason;
    int m_frames = 0;
    bool m_reported = false;
};

using Backend = X11ScreenCapture::CaptureBackend;

// One fault for each back-end, plus a log of the back-ends the front asked for, in order. The
// factory keeps a reference to this object, so it must outlive every start made on the front.
struct Faults
{
    Fault shm = NoFault;
    Fault image = NoFault;
    Fault composite = NoFault;
    QList<Backend> created;
};

void injectFaults(X11ScreenCapture &front, Faults &faults, bool shmProbe = true)
{
    // With shmProbe false only Backend_Shm is reported as unavailable; every other back-end still
    // passes the probe.
    front.setBackendProbe([shmProbe](Backend b) { return b != X11ScreenCapture::Backend_Shm || shmProbe; });
    // The faults are read when a back-end is created, so a test can change them between two starts
    // of the same front. A wrapper that already exists keeps the fault it was built with.
    front.setBackendFactory([&faults](Backend b, QObject *parent) -> ScreenCapture * {
        faults.created.append(b);
        switch (b) {
        case X11ScreenCapture::Backend_Shm:
            return new FaultyCapture(new X11ShmCapture, faults.shm, QStringLiteral("shm reason"), parent);
        case X11ScreenCapture::Backend_Image:
            return new FaultyCapture(new X11ImageCapture, faults.image, QStringLiteral("image reason"), parent);
        case X11ScreenCapture::Backend_Composite:
            return new FaultyCapture(new X11CompositeCapture, faults.composite, QStringLiteral("composite reason"), parent);
        default:
            return nullptr;
        }
    });
}
} // namespace

// The macro has to stand at global scope, after the unnamed namespace is closed. It lets Fault
// travel in the QVariants behind the test table's columns.
Q_DECLARE_METATYPE(Fault)

class TestScreenFront : public QObject
{
    Q_OBJECT

private slots:
    void downgrade_data();
    void downgrade();
    void windowCaptureHasNoScreenFallback();
    void realBackendsAndLifecycle();
    void invalidWindows();
    void waylandRefused();
};

// `started` is what startScreen() returns, and `failure` is the one reason the caller should hear,
// empty when capture goes on. `finalBackend` is compared only in rows with an empty failure; the
// other rows must end at Backend_None.
void TestScreenFront::downgrade_data()
{
    QTest::addColumn<bool>("shmProbe");
    QTest::addColumn<Fault>("shm");
    QTest::addColumn<Fault>("image");
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("finalBackend");
    QTest::addColumn<QString>("failure");

    const int image = X11ScreenCapture::Backend_Image;
    const int shm = X11ScreenCapture::Backend_Shm;
    const int none = X11ScreenCapture::Backend_None;
    QTest::newRow("all work") << true << NoFault << NoFault << true << shm << QString();
    QTest::newRow("no MIT-SHM") << false << NoFault << NoFault << true << image << QString();
    QTest::newRow("shm start fails") << true << FailStart << NoFault << true << image << QString();
    QTest::newRow("shm fails running") << true << FailRunning << NoFault << true << image << QString();
    // The start succeeds and the failure comes later. The reason expected is that of the back-end
    // that was running, not the one from the replacement that could not start.
    QTest::newRow("shm fails running, image cannot start")
        << true << FailRunning << FailStart << true << none << QStringLiteral("shm reason");
    QTest::newRow("image fails running") << false << NoFault << FailRunning << true << none << QStringLiteral("image reason");
    // When no back-end starts at all, the caller gets a general message from the front instead of
    // "shm reason" or "image reason".
    QTest::newRow("both starts fail") << true << FailStart << FailStart << false << none
                                      << QStringLiteral("没有可用的屏幕捕获方式");
}

// A row ends in one of three ways: the start is refused, capture goes on with the expected
// back-end, or it starts and then fails for good.
void TestScreenFront::downgrade()
{
    QFETCH(bool, shmProbe);
    QFETCH(Fault, shm);
    QFETCH(Fault, image);
    QFETCH(bool, started);
    QFETCH(int, finalBackend);
    QFETCH(QString, failure);

    Faults faults;
    faults.shm = shm;
    faults.image = image;
    X11ScreenCapture front;
    injectFaults(front, faults, shmProbe);
    front.setCaptureFps(60);
    QSignalSpy failed(&front, &ScreenCapture::captureFailed);
    QSignalSpy stopped(&front, &ScreenCapture::captureStopped);
    // The frames of a still screen come from the image back-end only; keep one changing.
    PatternWindow window(QRect(0, 0, 120, 90));
    window.animate(10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FrameCollector frames(&front);

    QCOMPARE(front.startScreen(0, QRect(), QStringLiteral("layer-d")), started);
    if (!started) {
        // Both back-ends signal a failure inside this start, yet the front may pass on only one.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), failure);
        QCOMPARE(front.currentBackend(), X11ScreenCapture::Backend_None);
        QVERIFY(!front.isCapturing());
        return;
    }

    if (failure.isEmpty()) {
        // Enough frames that a run-time fault (after the third) has been met and replaced.
        QVERIFY(frames.waitFor(8));
        QCOMPARE(int(front.currentBackend()), finalBackend);
        QVERIFY(front.isCapturing());
        QCOMPARE(failed.count(), 0);
        // A change of back-end must stay invisible to the caller: no failure, no stop, and the
        // frames still carry the layer id given to the first start.
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(frames.latest()->layerId(), QStringLiteral("layer-d"));
        front.stop();
        QCOMPARE(stopped.count(), 1);
    } else {
        // The injected failure is posted to the event loop, so it can only arrive while wait() is
        // running that loop.
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), failure);
        // A capture that fails for good ends with captureFailed alone; captureStopped is kept for
        // a capture that was stopped.
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!front.isCapturing());
        QCOMPARE(front.currentBackend(), X11ScreenCapture::Backend_None);
        QVERIFY(!front.currentBackendObject());
    }
}

// A window capture must not turn into a capture of the whole screen when its back-end fails,
// either while running or at the start.
void TestScreenFront::windowCaptureHasNoScreenFallback()
{
    PatternWindow window(QRect(50, 50, 200, 100));
    window.animate(10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Faults faults;
    faults.composite = FailRunning;
    X11ScreenCapture front;
    injectFaults(front, faults);
    QSignalSpy failed(&front, &ScreenCapture::captureFailed);
    FrameCollector frames(&front);
    QVERIFY(front.startWindow(window.winId(), QStringLiteral("w")));
    QCOMPARE(front.currentBackend(), X11ScreenCapture::Backend_Composite);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("composite reason"));
    // The log shows that after the failure the factory was not asked for any other back-end.
    QCOMPARE(faults.created, QList<Backend>{X11ScreenCapture::Backend_Composite});
    QVERIFY(!front.isCapturing());

    // The same front picks up the new fault, because its factory reads `faults` by reference. This
    // time the front's own message is expected, not "composite reason", which was passed on for
    // the running failure.
    faults.composite = FailStart;
    failed.clear();
    QVERIFY(!front.startWindow(window.winId(), QStringLiteral("w")));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("窗口捕获需要 X11 Composite 支持"));
}

// No probe or factory is injected here, so the X server must really offer MIT-SHM and Composite.
// The front is on the heap because the test deletes it in the middle of a capture.
void TestScreenFront::realBackendsAndLifecycle()
{
    auto *front = new X11ScreenCapture;
    QSignalSpy stopped(front, &ScreenCapture::captureStopped);
    QSignalSpy failed(front, &ScreenCapture::captureFailed);
    QVERIFY(!front->nativeDevice());
    FrameCollector frames(front);
    QVERIFY(front->startScreen(0, QRect(), QStringLiteral("real")));
    QCOMPARE(front->currentBackend(), X11ScreenCapture::Backend_Shm);
    QVERIFY(frames.waitFor(1));
    QCOMPARE(frames.latest()->layerId(), QStringLiteral("real"));
    QCOMPARE(frames.latest()->platform(), QStringLiteral("cpu"));

    ScreenCapture *running = front->currentBackendObject();
    // A second start during a capture is refused and must leave the running back-end and its layer
    // id untouched.
    QVERIFY(!front->startScreen(0, QRect(), QStringLiteral("other")));
    QCOMPARE(front->currentBackendObject(), running);
    QCOMPARE(front->layerId(), QStringLiteral("real"));

    front->stop();
    QCOMPARE(stopped.count(), 1);
    // Stopping an idle front is allowed and emits nothing, so the count stays at 1.
    front->stop();
    QCOMPARE(stopped.count(), 1);

    PatternWindow window(QRect(40, 40, 160, 100), QColor(200, 100, 0));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(front->startWindow(window.winId(), QStringLiteral("window")));
    QCOMPARE(front->currentBackend(), X11ScreenCapture::Backend_Composite);
    QVERIFY(frames.waitFor(1));
    // The expected size is looked up for the native window instead of being taken as 160x100,
    // since Qt's sizes are device-independent and may be scaled.
    QCOMPARE(frames.latest()->size(), windowRootRect(window.winId()).size());

    // A frame the receiver keeps outlives the front and its back-end.
    CpuFrameData *kept = frames.latest();
    // Taking the pointer out of the collector's list leaves the test as its holder, which deletes
    // it at the end.
    frames.frames.removeLast();
    delete front;
    // Deleting the front while it captures counts as a stop, which takes the count from 1 to 2.
    // The spies are separate objects and can still be read.
    QCOMPARE(stopped.count(), 2);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(pixelAt(kept, 10, 10), QColor(200, 100, 0));
    delete kept;
}

void TestScreenFront::invalidWindows()
{
    X11ScreenCapture front;
    QSignalSpy failed(&front, &ScreenCapture::captureFailed);
    QVERIFY(!front.startWindow(0, QString()));
    // An id in no client's range: no such window.
    QVERIFY(!front.startWindow(WId(0x7ffff0), QString()));
    // A bad window id is refused through the return value alone, without captureFailed.
    QCOMPARE(failed.count(), 0);
    QVERIFY(!front.isCapturing());
}

// The refusal is checked on the front and on a back-end used directly, and both must give the same
// reason.
void TestScreenFront::waylandRefused()
{
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    X11ScreenCapture front;
    QSignalSpy failed(&front, &ScreenCapture::captureFailed);
    const bool screenStarted = front.startScreen(0, QRect(), QStringLiteral("l"));
    X11ImageCapture image;
    QSignalSpy imageFailed(&image, &ScreenCapture::captureFailed);
    const bool imageStarted = image.startScreen(0, QRect(), QStringLiteral("l"));
    // The variable is removed before the first check, because a failing QVERIFY returns from the
    // function at once and would leave it set for whatever runs next in this process.
    qunsetenv("WAYLAND_DISPLAY");

    QVERIFY(!screenStarted);
    QVERIFY(!imageStarted);
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(QLatin1String("Wayland")), qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(imageFailed.count(), 1);
    QCOMPARE(imageFailed.at(0).at(0).toString(), failed.at(0).at(0).toString());
}

QTEST_MAIN(TestScreenFront)
#include "tst_screen_front.moc"
