// The layer manager on the test X server and the scripted fake camera: the layer rules and their
// messages, generated ids, screen and region layers with their running captures, camera layers
// confirmed by their first frame, background layers, removal, and that every frame leaving the
// manager is freed by exactly one owner.
#include "LayerTestSupport.h"

#include "camera/CameraCapture.h"
#include "camera/FakeCameraBackend.h"
#include "devices/BackgroundListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "values/BackgroundInfo.h"
#include "values/LayerInfo.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using Action = std::function<bool(LayerManager &, JsCallbacks &)>;
// Lets the test tables hold actions as column values. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

namespace {
// The id under which init() registers the fake camera; a camera layer starts only with an id the
// back-end knows.
const QString kCameraId = QStringLiteral("/dev/v4l/by-id/usb-Acme_Cam_0001-video-index0");
const QString kOneScreenSource = QStringLiteral("屏幕捕获源只能添加1个，已存在屏幕捕获源（全屏录制和区域录制互斥）");
const QString kOccupied = QStringLiteral("摄像头被其他应用程序占用，请关闭其他使用摄像头的程序后重试");

// QScreen gives its geometry in device-independent pixels while capture works in physical ones, so
// both sides are scaled: 1280 wide at a ratio of 1.5 is 1920. The region limits and the frame
// sizes are checked against this.
QSize physicalScreenSize()
{
    const QScreen *screen = QGuiApplication::screens().at(0);
    return QSize(qRound(screen->geometry().width() * screen->devicePixelRatio()),
                 qRound(screen->geometry().height() * screen->devicePixelRatio()));
}

// A 4x2 grey YUY2 picture.
QByteArray grey4x2()
{
    // YUY2 takes two bytes per pixel, so 4 x 2 pixels need 16 bytes. The value 0x80 is middle grey
    // as brightness and neutral as colour.
    return QByteArray(16, char(0x80));
}

// Keeps the frames that leave the manager and frees them, recording what each carried.
struct FrameSink
{
    QList<QPair<QString, QString>> ids; // signal argument, frame property
    QList<QSize> sizes;
    // Both order lists keep addresses for comparison only. The frames behind them may be freed
    // already and must not be read through these pointers.
    QList<FrameData *> readyOrder;
    QList<FrameData *> receivedOrder;

    // The lambdas hold the sink's address, so a sink must stay where it is after this call.
    void attach(LayerManager &manager)
    {
        // This signal only shows the frame; it is not deleted here, because the same frame arrives
        // again through frameReceived.
        QObject::connect(&manager, &LayerManager::cameraFrameReady, &manager,
                         [this](FrameData *frame) { readyOrder << frame; });
        QObject::connect(&manager, &LayerManager::frameReceived, &manager, [this](QString layerId, FrameData *frame) {
            ids << qMakePair(layerId, frame->layerId());
            sizes << frame->size();
            receivedOrder << frame;
            // A receiver of frameReceived owns the frame. All that is needed has been copied out
            // above, since nothing may read the frame after this.
            delete frame;
        });
    }
};

// Changes its colour every few milliseconds, so that damage-driven capture has pictures to take.
class BlinkingWindow : public QRasterWindow
{
public:
    BlinkingWindow()
    {
        setGeometry(40, 40, 120, 90);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_on = !m_on;
            // Only asks for a repaint; the new colour reaches the screen in paintEvent().
            update();
        });
        m_timer.start(20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the event handler returns.
        QPainter(this).fillRect(QRect(QPoint(), size()), m_on ? Qt::red : Qt::blue);
    }

private:
    QTimer m_timer;
    bool m_on = false;
};

// Has the signature of Action, so it can serve directly as a setup or an action in the refusal
// table.
bool addScreen(LayerManager &manager, JsCallbacks &js)
{
    return manager.addScreenLayer(0, QString(), js.onSuccess, js.onFailure);
}

bool addCamera(LayerManager &manager, JsCallbacks &js)
{
    return manager.addCameraLayer(kCameraId, QString(), js.onSuccess, js.onFailure);
}

// Captures by value because the action runs later, in the test function, when the arguments of
// this call are long gone.
Action region(int x, int y, int width, int height)
{
    return [=](LayerManager &manager, JsCallbacks &js) {
        return manager.addScreenRegionLayer(0, x, y, width, height, QString(), QString(), js.onSuccess, js.onFailure);
    };
}
} // namespace

class TestLayerManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void idsAreGeneratedNamesAreDisplayText();
    void screenLayers_data();
    void screenLayers();
    void cameraConfirmedByFirstFrame();
    void cameraFailure_data();
    void cameraFailure();
    void everyFrameIsFreed();
    void imageLayers();
    void defaultImageLayer();
    void removals();

private:
    std::shared_ptr<FakeCameraBackend> m_backend;
    std::shared_ptr<FakeCameraState> m_camera;
};

// Runs before each test function and before each data row, so every row gets a new fake camera
// with a steady picture and counters at zero. The back-end has to be current before a manager adds
// a camera layer.
void TestLayerManager::init()
{
    m_backend = std::make_shared<FakeCameraBackend>();
    CameraDevice device;
    device.deviceId = kCameraId;
    device.displayName = QStringLiteral("Acme Cam");
    CameraFormat format;
    format.pixelFormat = CameraPixelFormat::Yuy2;
    // Has to agree with the 16 bytes that grey4x2() returns.
    format.size = QSize(4, 2);
    format.fpsNumerator = 30;
    // The returned state is shared with the back-end, which lets a test change the camera's
    // behaviour afterwards, as cameraFailure() does.
    m_camera = m_backend->addCamera(device, {format});
    m_camera->hasSteadyPicture = true;
    m_camera->steadyPicture = FakeCameraRead::picture(grey4x2());
    m_camera->steadyIntervalMs = 10;
    CameraBackend::setCurrent(m_backend);
    // The counters are static and would otherwise carry over from one test to the next.
    CountingFrame::live = 0;
    CountingFrame::made = 0;
}

// Runs after a failed test too. The global back-end is taken away first, then the test's own
// references, and the session variable is removed in case a row left it set.
void TestLayerManager::cleanup()
{
    CameraBackend::setCurrent(nullptr);
    m_camera.reset();
    m_backend.reset();
    qunsetenv("XDG_SESSION_TYPE");
}

// Each row gives a step that must succeed first, the call that must be refused, and the exact
// message expected both in the callback and in the log.
void TestLayerManager::refusals_data()
{
    QTest::addColumn<Action>("setup");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("message");

    // An empty function, which tests as false; refusals() then skips the setup.
    const Action none;
    const QSize physical = physicalScreenSize();
    const int screens = int(QGuiApplication::screens().size());

    QTest::newRow("second screen layer") << Action(addScreen) << Action(addScreen) << kOneScreenSource;
    // A full screen and a region share one slot, so this row and the next try both orders.
    QTest::newRow("region beside a screen layer") << Action(addScreen) << region(0, 0, 10, 10) << kOneScreenSource;
    QTest::newRow("screen beside a region layer") << region(0, 0, 10, 10) << Action(addScreen) << kOneScreenSource;
    QTest::newRow("negative screen index")
        << none
        << Action([](LayerManager &m, JsCallbacks &js) { return m.addScreenLayer(-1, {}, js.onSuccess, js.onFailure); })
        << QStringLiteral("无效的屏幕索引: -1");
    // Indexes start at 0, so the number of screens is itself the first index out of range. The
    // message uses %1 twice and one arg() call fills both: with one screen it reads 1 and 1.
    QTest::newRow("screen index past the last")
        << none
        << Action([screens](LayerManager &m, JsCallbacks &js) {
               return m.addScreenRegionLayer(screens, 0, 0, 1, 1, {}, {}, js.onSuccess, js.onFailure);
           })
        << QStringLiteral("屏幕索引 %1 超出范围，可用屏幕数量: %1").arg(screens);
    // Size is checked before the coordinates.
    QTest::newRow("zero width and negative x") << none << region(-5, 0, 0, 10)
                                               << QStringLiteral("无效的区域尺寸: width=0, height=10");
    // A y of -1 with a valid size, so the coordinate check is what answers.
    QTest::newRow("negative y") << none << region(0, -1, 10, 10)
                                << QStringLiteral("无效的区域坐标: x=0, y=-1，坐标不能为负数");
    // The right edge is x plus width. On a screen 1920 wide this is 1 + 1920 = 1921, one more than
    // fits.
    QTest::newRow("one pixel past the right edge")
        << none << region(1, 0, physical.width(), 10)
        << QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域右边界 %1 超出屏幕宽度 %2")
               .arg(physical.width() + 1)
               .arg(physical.width());
    // 10 + 2147483647 is 2147483657, which does not fit in 32 bits; wrapped round it would be
    // negative and look as if it fitted. The expected message needs the 64-bit sum.
    QTest::newRow("width that would wrap round")
        << none << region(10, 0, std::numeric_limits<int>::max(), 10)
        << QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域右边界 %1 超出屏幕宽度 %2")
               .arg(qint64(10) + std::numeric_limits<int>::max())
               .arg(physical.width());
    QTest::newRow("past the bottom edge")
        << none << region(0, 100, 10, physical.height())
        << QStringLiteral("选择的区域超出屏幕范围（不能跨屏幕）：区域下边界 %1 超出屏幕高度 %2")
               .arg(physical.height() + 100)
               .arg(physical.height());
    QTest::newRow("screen capture refused in a Wayland session")
        << none << Action([](LayerManager &m, JsCallbacks &js) {
               // Set only around the one call, so that it does not affect the rows that follow.
               qputenv("XDG_SESSION_TYPE", "wayland");
               const bool added = addScreen(m, js);
               qunsetenv("XDG_SESSION_TYPE");
               return added;
           })
        << QStringLiteral("Screen recording needs an X11 session; Wayland sessions are not supported yet. "
                          "Log in with an X11 (Xorg) session to record.");
    QTest::newRow("second camera") << Action(addCamera) << Action(addCamera)
                                   << QStringLiteral("摄像头只能添加1个，已存在摄像头源");
    QTest::newRow("empty camera id")
        << none
        << Action([](LayerManager &m, JsCallbacks &js) { return m.addCameraLayer({}, {}, js.onSuccess, js.onFailure); })
        << QStringLiteral("无效的摄像头设备ID: 设备ID不能为空");
    QTest::newRow("camera that does not start")
        << none << Action([](LayerManager &m, JsCallbacks &js) {
               // An id that was never registered with the fake back-end, so the refusal comes from
               // starting the camera and not from checking the arguments.
               return m.addCameraLayer(QStringLiteral("/dev/v4l/by-id/usb-Nobody-video-index0"), {}, js.onSuccess,
                                       js.onFailure);
           })
        << QStringLiteral("摄像头启动失败，可能被其他应用占用或不支持当前配置");
}

// Runs the setup, takes a snapshot, then checks that the refused call returned false, answered
// once and left the layers and running captures as they were.
void TestLayerManager::refusals()
{
    QFETCH(Action, setup);
    QFETCH(Action, action);
    QFETCH(QString, message);

    LayerManager manager;
    // Separate callbacks for the setup, so its own success is not mixed with the answer under
    // test.
    JsCallbacks setupJs;
    if (setup)
        QVERIFY(setup(manager, setupJs));
    // Copies of the pointer lists: comparing them later shows that the same objects are still
    // there in the same order.
    const QList<LayerInfo *> layersBefore = manager.layerListModel()->layers();
    const QList<ScreenCapture *> screensBefore = manager.screenCaptures();
    const QList<CameraCapture *> camerasBefore = manager.cameraCaptures();

    JsCallbacks js;
    // Has to be announced before the call. The test fails if the warning does not come, so this
    // also checks that the log and the callback carry the same text.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("[LayerManager] ") + message));
    QVERIFY(!action(manager, js));
    // Whatever a refused capture queued while starting must not answer a second time: it is
    // stopped by now, so all of it is posted here.
    QCoreApplication::sendPostedEvents();
    // A plain pass may leave objects waiting for deleteLater(), so those are sent by type; the
    // third pass takes whatever their destruction posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(js.log.calls, QStringList {QStringLiteral("failure:") + message});
    QCOMPARE(manager.layerListModel()->layers(), layersBefore);
    QCOMPARE(manager.screenCaptures(), screensBefore);
    QCOMPARE(manager.cameraCaptures(), camerasBefore);
    // A refusal must not stop a capture that the setup started.
    for (ScreenCapture *capture : screensBefore)
        QVERIFY(capture->isCapturing());
    for (CameraCapture *capture : camerasBefore)
        QVERIFY(capture->isCapturing());
}

void TestLayerManager::idsAreGeneratedNamesAreDisplayText()
{
    LayerManager manager;
    JsCallbacks js;
    // Device-supplied names: a monitor's and a camera's product name, one with path characters.
    QVERIFY(manager.addScreenLayer(0, QStringLiteral("DP-1 Dell U2720Q"), js.onSuccess, js.onFailure));
    QVERIFY(manager.addCameraLayer(kCameraId, QStringLiteral("../../Acme Cam/0001"), js.onSuccess, js.onFailure));
    // A plain colour background with no name given, which gets the default name expected below.
    QVERIFY(manager.addImageLayer(2, {}, {}, QStringLiteral("#0655D6"), {}));

    LayerListModel *model = manager.layerListModel();
    QCOMPARE(model->layerCount(), 3);
    // One counter serves all kinds of layer, so the ids follow the order of adding. The supplied
    // names, path characters included, have no part in them.
    const QStringList ids {QStringLiteral("layer_1"), QStringLiteral("layer_2"), QStringLiteral("layer_3")};
    const QStringList names {QStringLiteral("DP-1 Dell U2720Q"), QStringLiteral("../../Acme Cam/0001"),
                             QStringLiteral("背景图层")};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model->layerInfoAt(row)->layerId(), ids.at(row));
        QCOMPARE(model->layerInfoAt(row)->layerName(), names.at(row));
    }
    // The captures carry the id of their layer, which ties them and their frames to it.
    QCOMPARE(manager.screenCaptures().value(0)->layerId(), ids.at(0));
    QCOMPARE(manager.cameraCaptures().value(0)->layerId(), ids.at(1));
    QVERIFY(!manager.getLayerDevice(ids.at(0)));

    QPointer<LayerInfo> removed = model->layerInfoAt(0);
    QPointer<ScreenCapture> screen = manager.screenCaptures().value(0);
    manager.clearAllLayers();
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(manager.screenCaptures().isEmpty());
    QVERIFY(manager.cameraCaptures().isEmpty());
    // Capture stops inside clearAllLayers(), while the object is destroyed later from the event
    // loop. That is why it can still be asked here and the next check has to wait.
    QVERIFY(!screen->isCapturing());
    QTRY_VERIFY(removed.isNull() && screen.isNull());

    QVERIFY(manager.addImageLayer(3, {}, QStringLiteral("/tmp/bg.png"), {}, {}));
    // Clearing all layers starts the numbering again, so layer_1 is used a second time.
    QCOMPARE(model->layerInfoAt(0)->layerId(), QStringLiteral("layer_1"));
}

void TestLayerManager::screenLayers_data()
{
    QTest::addColumn<QRect>("region"); // null: the whole screen
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("expectedName");

    const QSize physical = physicalScreenSize();
    QTest::newRow("whole screen") << QRect() << QString() << QStringLiteral("屏幕 0");
    // Ends exactly on the right and bottom edges: accepted.
    const QRect edge(physical.width() - 300, physical.height() - 200, 300, 200);
    QTest::newRow("region on the edges") << edge << QString()
                                         << QStringLiteral("屏幕区域 0 (300x200)");
    QTest::newRow("window region") << QRect(10, 20, 640, 480) << QStringLiteral("Terminal")
                                   << QStringLiteral("屏幕区域 0 (640x480)");
}

void TestLayerManager::screenLayers()
{
    QFETCH(QRect, region);
    QFETCH(QString, windowName);
    QFETCH(QString, expectedName);

    // Gives the capture changes to report. It must be exposed before the layer is added, or there
    // may be nothing on the screen that changes.
    BlinkingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    LayerManager manager;
    manager.setRecordFps(500); // clamped to 120
    FrameSink sink;
    sink.attach(manager);
    JsCallbacks js;
    // Added first so that the screen layer is not the only one: it then gets the second id and z
    // value 1.
    QVERIFY(manager.addImageLayer(2, {}, {}, QStringLiteral("#000000"), {}));
    const bool added = region.isNull()
                           ? manager.addScreenLayer(0, {}, js.onSuccess, js.onFailure)
                           : manager.addScreenRegionLayer(0, region.x(), region.y(), region.width(), region.height(),
                                                          {}, windowName, js.onSuccess, js.onFailure);
    QVERIFY(added);
    // A screen layer answers inside the call, unlike a camera layer, which waits for its first
    // frame.
    QCOMPARE(js.log.calls, QStringList {QStringLiteral("success")});

    LayerInfo *layer = manager.layerListModel()->layerInfoAt(1);
    QVERIFY(layer);
    QCOMPARE(layer->layerType(), LayerInfo::LayerType_Screen);
    QCOMPARE(layer->layerId(), QStringLiteral("layer_2"));
    QCOMPARE(layer->layerName(), expectedName);
    QCOMPARE(layer->zIndex(), 1);
    QCOMPARE(layer->screenIndex(), 0);
    QCOMPARE(layer->geometry(), QRectF(0, 0, 1, 1));
    QCOMPARE(layer->videoSize(), physicalScreenSize());
    // The region and the window name are only kept on the layer; the frames checked below still
    // have the full screen size.
    QCOMPARE(layer->sourceRegion(), region);
    QCOMPARE(layer->windowName(), windowName);
    QCOMPARE(manager.screenCaptures().size(), 1);
    QCOMPARE(manager.screenCaptures().at(0)->captureFps(), 120);

    // The capture covers the whole screen whatever the region.
    QTRY_VERIFY_WITH_TIMEOUT(sink.ids.size() >= 2, 10000);
    for (int i = 0; i < sink.ids.size(); ++i) {
        QCOMPARE(sink.ids.at(i).first, QStringLiteral("layer_2"));
        QCOMPARE(sink.ids.at(i).second, QStringLiteral("layer_2"));
        QCOMPARE(sink.sizes.at(i), physicalScreenSize());
    }
    // The preview signal is for camera frames and stays silent for a screen layer.
    QVERIFY(sink.readyOrder.isEmpty());
}

void TestLayerManager::cameraConfirmedByFirstFrame()
{
    LayerManager manager;
    FrameSink sink;
    sink.attach(manager);
    JsCallbacks js;
    QVERIFY(manager.addCameraLayer(kCameraId, {}, js.onSuccess, js.onFailure));
    // Confirmed only by the first frame, never inside the call.
    QVERIFY(js.log.calls.isEmpty());

    LayerInfo *layer = manager.layerListModel()->layerInfoAt(0);
    QVERIFY(layer);
    QCOMPARE(layer->layerType(), LayerInfo::LayerType_Camera);
    QCOMPARE(layer->layerName(), QStringLiteral("摄像头 ") + kCameraId);
    // A camera starts at 999 and not at the next free z value, which places it above a screen or
    // background layer.
    QCOMPARE(layer->zIndex(), 999);
    QCOMPARE(layer->cameraIndex(), -1);
    QCOMPARE(layer->cornerRadius(), 1.0);
    // The position is compared with a tolerance because 0.7 has no exact binary form and may carry
    // a rounding error.
    QVERIFY(qAbs(layer->geometry().x() - 0.7) < 1e-6);
    QVERIFY(qAbs(layer->geometry().y() - 0.7) < 1e-6);
    QCOMPARE(layer->geometry().size(), QSizeF(0.3, 0.3));
    QVERIFY(manager.cameraCaptures().at(0)->frameRate() <= 60);

    QTRY_VERIFY(sink.receivedOrder.size() >= 3);
    // Three or more frames have arrived by now, yet success was called only once.
    QCOMPARE(js.log.calls, QStringList {QStringLiteral("success")});
    // The preview sees each frame before its owner does.
    QCOMPARE(sink.readyOrder.mid(0, 3), sink.receivedOrder.mid(0, 3));
    QCOMPARE(sink.ids.at(0), qMakePair(layer->layerId(), layer->layerId()));
}

void TestLayerManager::cameraFailure_data()
{
    QTest::addColumn<int>("picturesBeforeFailure");
    QTest::addColumn<QStringList>("expectedCalls");

    // With no frame delivered the add was never confirmed, so the camera's error becomes its
    // answer.
    QTest::newRow("before the first frame") << 0 << QStringList {QStringLiteral("failure:") + kOccupied};
    // Two pictures have confirmed the add already. The later error still removes the layer, but
    // the callbacks are not called again.
    QTest::newRow("after frames") << 2 << QStringList {QStringLiteral("success")};
}

void TestLayerManager::cameraFailure()
{
    QFETCH(int, picturesBeforeFailure);
    QFETCH(QStringList, expectedCalls);

    // Leaves the script as the only source of reads: the given number of pictures, then a camera
    // in use by another program.
    m_camera->hasSteadyPicture = false;
    for (int i = 0; i < picturesBeforeFailure; ++i)
        m_camera->script << FakeCameraRead::picture(grey4x2());
    m_camera->script << FakeCameraRead::failure(CameraReadStatus::InUse, EBUSY);

    LayerManager manager;
    FrameSink sink;
    sink.attach(manager);
    JsCallbacks js;
    QVERIFY(manager.addImageLayer(2, {}, {}, QStringLiteral("#000000"), {}));
    QVERIFY(manager.addCameraLayer(kCameraId, {}, js.onSuccess, js.onFailure));
    // Taken before the event loop runs, while the capture and its layer are still in place; the
    // failure is handled only after that.
    QPointer<CameraCapture> capture = manager.cameraCaptures().value(0);
    QPointer<LayerInfo> layer = manager.layerListModel()->layerInfoAt(1);

    QTRY_VERIFY(manager.cameraCaptures().isEmpty());
    // The capture is gone as soon as the list is empty, while the layer object may live a little
    // longer and is waited for below.
    QVERIFY(capture.isNull());
    QCOMPARE(manager.layerListModel()->layerCount(), 1);
    QCOMPARE(manager.layerListModel()->layerInfoAt(0)->layerType(), LayerInfo::LayerType_Image);
    QTRY_VERIFY(layer.isNull());
    // The pictures read before the error all reach the receiver, and the error itself brings no
    // frame.
    QCOMPARE(sink.receivedOrder.size(), picturesBeforeFailure);
    QCOMPARE(js.log.calls, expectedCalls);

    // The slot is free again.
    m_camera->hasSteadyPicture = true;
    // New callbacks, so that the answers of the failed camera do not count here.
    JsCallbacks again;
    QVERIFY(manager.addCameraLayer(kCameraId, {}, again.onSuccess, again.onFailure));
    QTRY_COMPARE(again.log.calls, QStringList {QStringLiteral("success")});
}

// Checks the ownership of frames in three cases: nobody listens, a receiver deletes them, and only
// the preview looks on.
void TestLayerManager::everyFrameIsFreed()
{
    {
        // Nobody takes the frames: the manager frees them.
        LayerManager manager;
        // Has to be set before the layer is added, since that call creates the capture.
        manager.setScreenCaptureFactory(makeCountingFront);
        JsCallbacks js;
        QVERIFY(manager.addScreenLayer(0, {}, js.onSuccess, js.onFailure));
        QTRY_VERIFY(CountingFrame::made >= 20);
        // Checked at once, without waiting: after 20 or more frames none is left over.
        QCOMPARE(CountingFrame::live, 0);
    }
    QCOMPARE(CountingFrame::live, 0);

    {
        // A receiver owns what it gets; frames still in flight at removal are freed too.
        LayerManager manager;
        manager.setScreenCaptureFactory(makeCountingFront);
        int received = 0;
        connect(&manager, &LayerManager::frameReceived, &manager, [&received](QString, FrameData *frame) {
            ++received;
            delete frame;
        });
        JsCallbacks js;
        QVERIFY(manager.addScreenLayer(0, {}, js.onSuccess, js.onFailure));
        // The counter runs on from the block above, so only the difference from here belongs to
        // this manager.
        const int before = CountingFrame::made;
        QTRY_VERIFY(received >= 20);
        QVERIFY(manager.removeAllScreenLayer(js.onSuccess, js.onFailure));
        QTRY_COMPARE(CountingFrame::live, 0);
        // Frames made and frames received agree, so none was dropped silently at removal; together
        // with the live count of zero, each one was freed once.
        QCOMPARE(received, CountingFrame::made - before);
    }

    {
        // Camera frames that only the preview looks at are freed by the manager.
        LayerManager manager;
        // A QPointer turns null when its object is destroyed, so the test can tell that a frame is
        // gone without touching it.
        QList<QPointer<FrameData>> seen;
        connect(&manager, &LayerManager::cameraFrameReady, &manager,
                [&seen](FrameData *frame) { seen << QPointer<FrameData>(frame); });
        JsCallbacks js;
        QVERIFY(manager.addCameraLayer(kCameraId, {}, js.onSuccess, js.onFailure));
        QTRY_VERIFY(seen.size() >= 5);
        // The frames are freed although a slot is connected: looking at cameraFrameReady does not
        // take ownership.
        for (const QPointer<FrameData> &frame : seen)
            QVERIFY(frame.isNull());
    }
}

void TestLayerManager::imageLayers()
{
    struct Case
    {
        int type;
        QString id, path, color;
        bool accepted;
    };
    // Each type needs its own fields: type 1 both an id and a path, type 2 a colour, type 3 a
    // path. The last row gives type 3 only a colour, which does not replace the path.
    const QList<Case> refused {
        {1, {}, QStringLiteral("/b/1.jpg"), {}, false},
        {1, QStringLiteral("1.jpg"), {}, {}, false},
        {2, {}, {}, {}, false},
        {3, {}, {}, QStringLiteral("#FFFFFF"), false},
    };
    LayerManager manager;
    for (const Case &c : refused)
        QVERIFY(!manager.addImageLayer(c.type, c.id, c.path, c.color, {}));
    QCOMPARE(manager.layerListModel()->layerCount(), 0);

    QVERIFY(manager.addImageLayer(1, QStringLiteral("7.jpg"), QStringLiteral("/b/7.jpg"), {}, QStringLiteral("海")));
    LayerInfo *layer = manager.layerListModel()->layerInfoAt(0);
    QCOMPARE(layer->layerType(), LayerInfo::LayerType_Image);
    QCOMPARE(layer->layerName(), QStringLiteral("海"));
    QCOMPARE(layer->backgroundType(), 1);
    QCOMPARE(layer->backgroundId(), QStringLiteral("7.jpg"));
    QCOMPARE(layer->imagePath(), QStringLiteral("/b/7.jpg"));
    QCOMPARE(layer->zIndex(), 0);

    // Only this refusal is expected to log; the warning must be announced before the call that
    // causes it.
    QTest::ignoreMessage(QtWarningMsg, "[LayerManager] 已存在图片图层，仅允许一个");
    // The limit of one covers all background types: a colour is refused beside the picture added
    // above.
    QVERIFY(!manager.addImageLayer(2, {}, {}, QStringLiteral("#FFFFFF"), {}));
    QCOMPARE(manager.layerListModel()->layerCount(), 1);
}

void TestLayerManager::defaultImageLayer()
{
    LayerManager manager;
    manager.addDefaultImageLayerIfNeeded(); // no background list: nothing
    QCOMPARE(manager.layerListModel()->layerCount(), 0);

    BackgroundListModel backgrounds;
    manager.setBackgroundListModel(&backgrounds);
    manager.addDefaultImageLayerIfNeeded(); // empty list: nothing
    QCOMPARE(manager.layerListModel()->layerCount(), 0);

    // Made with new because the background list takes ownership once it accepts them.
    auto *first = new BackgroundInfo;
    first->setId(QStringLiteral("1.jpg"));
    first->setImagePath(QStringLiteral(":/bg/1.jpg"));
    auto *second = new BackgroundInfo;
    second->setIndex(1);
    second->setId(QStringLiteral("10.jpg"));
    second->setImagePath(QStringLiteral(":/bg/10.jpg"));
    QVERIFY(backgrounds.addBackground(first));
    QVERIFY(backgrounds.addBackground(second));

    {
        LayerManager withColour;
        withColour.setBackgroundListModel(&backgrounds);
        QVERIFY(withColour.addImageLayer(2, {}, {}, QStringLiteral("#123456"), {}));
        // A background chosen by the user counts as present, whatever its type, so the default
        // does not replace it or add a second one.
        withColour.addDefaultImageLayerIfNeeded();
        QCOMPARE(withColour.layerListModel()->layerCount(), 1);
        QCOMPARE(withColour.layerListModel()->layerInfoAt(0)->backgroundType(), 2);
    }

    manager.addDefaultImageLayerIfNeeded();
    // The second call finds the layer made by the first and does nothing, so repeating it is
    // harmless.
    manager.addDefaultImageLayerIfNeeded();
    QCOMPARE(manager.layerListModel()->layerCount(), 1);
    LayerInfo *layer = manager.layerListModel()->layerInfoAt(0);
    QCOMPARE(layer->layerName(), QStringLiteral("默认背景"));
    QCOMPARE(layer->backgroundType(), 1);
    // The default is the first entry of the list, not the selected one: nothing has been selected
    // here.
    QCOMPARE(layer->backgroundId(), QStringLiteral("1.jpg"));
    QCOMPARE(layer->imagePath(), QStringLiteral(":/bg/1.jpg"));
}

void TestLayerManager::removals()
{
    LayerManager manager;
    JsCallbacks none;
    // With nothing to remove the call fails and says so through the callback.
    QVERIFY(!manager.removeAllScreenLayer(none.onSuccess, none.onFailure));
    QCOMPARE(none.log.calls, QStringList {QStringLiteral("failure:没有可移除的屏幕捕获源")});

    JsCallbacks js;
    QVERIFY(manager.addScreenRegionLayer(0, 0, 0, 100, 100, {}, {}, js.onSuccess, js.onFailure));
    QVERIFY(manager.addCameraLayer(kCameraId, {}, js.onSuccess, js.onFailure));
    QVERIFY(manager.addImageLayer(2, {}, {}, QStringLiteral("#000000"), {}));
    // Taken while the captures are still listed, so that their destruction can be seen after the
    // removal.
    QPointer<ScreenCapture> screen = manager.screenCaptures().value(0);
    QPointer<CameraCapture> camera = manager.cameraCaptures().value(0);

    JsCallbacks removal;
    QVERIFY(manager.removeAllScreenLayer(removal.onSuccess, removal.onFailure));
    QCOMPARE(removal.log.calls, QStringList {QStringLiteral("success")});
    QVERIFY(manager.screenCaptures().isEmpty());
    // Only the screen layer went; the camera and the background stay.
    QCOMPARE(manager.layerListModel()->layerCount(), 2);
    // The screen capture is destroyed later from the event loop, so this waits; the camera capture
    // below is gone when its removal returns.
    QTRY_VERIFY(screen.isNull());

    manager.removeAllCameraLayer();
    QVERIFY(camera.isNull());
    QVERIFY(manager.cameraCaptures().isEmpty());
    QCOMPARE(manager.layerListModel()->layerCount(), 1);
    QCOMPARE(manager.layerListModel()->layerInfoAt(0)->layerType(), LayerInfo::LayerType_Image);

    // The screen slot is free again.
    QVERIFY(manager.addScreenLayer(0, {}, js.onSuccess, js.onFailure));
}

// Screens and windows are used here, so a GUI application is needed and not only a core one.
QTEST_MAIN(TestLayerManager)
#include "tst_layer_manager.moc"
