// The preview item: where a picture goes for each fill mode, which source it follows as its
// type, engine or editor change, and what it draws in a real Qt Quick window (xcb, llvmpipe):
// composed pictures without any upload, camera NV12 in the range the camera reports, in a circle.
#include "ImageDifference.h"
#include "PlaybackView.h"
#include "PreviewTestSupport.h"
#include "ProjectFixture.h"

#include "camera/FakeCameraBackend.h"
#include "editing/OrvaneEditor.h"
#include "layers/LayerManager.h"
#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"
#include "frames/GLFrameData.h"
#include "preview/GLRenderNode.h"
#include "preview/Preview.h"
#include "preview/PreviewOutput.h"

#include <QDir>
#include <QPointer>
#include <QJSValue>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace VelRecTest;

// Stands in for the recorder's engine: the one signal the item follows.
class FakeEngine : public QObject
{
    Q_OBJECT
signals:
    // The item is handed this class in one test and a LayerManager in another through the same
    // setter, and the two share no more than QObject here, so the signal has to be found by its
    // name and signature. Renaming it or changing its argument would break the connection at run
    // time, not at compile time.
    void cameraFrameReady(FrameData *frame);
};

namespace {

// Builds the test picture as three vertical bands: blue in columns 0 to left - 1, red in the
// middle, green from right to the edge. With 1920x1080, 420 and 1500 the red band is 1080 wide,
// exactly the centred square that a square item keeps when cropping. Nothing checks the bounds, so
// left and right must lie within the width.
QImage columns(const QSize &size, int left, int right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < size.height(); ++y) {
        // The cast holds because Format_RGB32 stores one 32-bit QRgb per pixel.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < left; ++x)
            row[x] = qRgb(0, 0, 255);
        for (int x = right; x < size.width(); ++x)
            row[x] = qRgb(0, 255, 0);
    }
    return image;
}

// Compares channel by channel with an inclusive tolerance and ignores alpha: against red with
// tolerance 8, (247, 0, 0) still matches and (246, 0, 0) does not.
bool looksLike(QRgb p, const QColor &c, int tolerance)
{
    return std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance
        && std::abs(qBlue(p) - c.blue()) <= tolerance;
}

QString describe(QRgb p)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

// Keeps a screenshot for a person to look at, and does nothing unless the environment variable
// names a directory. The result of saving is not checked, so a failed write does not fail a test.
void saveShot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir + QStringLiteral("/preview"));
    image.save(dir + QStringLiteral("/preview/") + name + QStringLiteral(".png"));
}

} // namespace

class TestPreviewOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void cornerRadiusIsClamped();
    void followsExactlyTheSourceOfItsType();
    void drawsFitAndCropWithoutUpload_data();
    void drawsFitAndCropWithoutUpload();
    void drawsTheFakeCameraAsACircle_data();
    void drawsTheFakeCameraAsACircle();
    void keepsItsPictureWhenTheWindowsGraphicsAreRecreated();
    void twoPlaybackItemsShowTheEditorsFrames();
    void playbackItemsTellTheEditorTheirSize();
    void playedWholeFramePictureLooksAsComposed();

private:
    std::unique_ptr<QQuickView> makeView(const QSize &size, const QString &properties);
    QImage grabAfterFrame(QQuickView &view);
    // The caller has to hold the returned pointer while the frame is in use, because the item and
    // the signals are given the bare pointer from get().
    std::shared_ptr<GLFrameData> frameOf(const QImage &picture, bool opaque = false);

    TextureReader m_textures;
};

void TestPreviewOutput::initTestCase()
{
    // Runs before the other tests, and a failure here stops them from running. The frames made by
    // frameOf carry OpenGL textures, so another scene graph back-end could not draw them.
    QCOMPARE(QQuickWindow::graphicsApi(), QSGRendererInterface::OpenGL);
}

void TestPreviewOutput::placement_data()
{
    // The enums travel as int and are cast back in placement(). Target is in item coordinates,
    // source in texture pixels.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("texture");
    QTest::addColumn<QSizeF>("item");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("source");
    const int playback = PreviewOutput::OutputType_Playback;
    // The scale is the smaller of 400/1920 and 400/1080, about 0.2083. That makes the picture 400
    // x 225 and leaves (400 - 225) / 2 = 87.5 above and below; the half pixel is kept, not
    // rounded.
    QTest::newRow("fit, wide in square") << int(PreviewOutput::PreserveAspectFit) << playback << QSize(1920, 1080)
                                         << QSizeF(400, 400) << QRectF(0, 87.5, 400, 225)
                                         << QRectF(0, 0, 1920, 1080);
    // Here the height limits: 400/1920 turns the width of 1080 into 225, and (800 - 225) / 2 =
    // 287.5 remains on each side.
    QTest::newRow("fit, tall in wide") << int(PreviewOutput::PreserveAspectFit) << playback << QSize(1080, 1920)
                                       << QSizeF(800, 400) << QRectF(287.5, 0, 225, 400)
                                       << QRectF(0, 0, 1080, 1920);
    // Cropping fills the whole item and trims the source instead: the full height of 1080 gives a
    // 1080 wide square, starting at (1920 - 1080) / 2 = 420.
    QTest::newRow("crop, wide in square") << int(PreviewOutput::PreserveAspectCrop) << playback << QSize(1920, 1080)
                                          << QSizeF(400, 400) << QRectF(0, 0, 400, 400)
                                          << QRectF(420, 0, 1080, 1080);
    // Both rectangles stay whole, so the picture's proportions are given up.
    QTest::newRow("stretch") << int(PreviewOutput::Stretch) << playback << QSize(640, 360) << QSizeF(100, 300)
                             << QRectF(0, 0, 100, 300) << QRectF(0, 0, 640, 360);
    // Stretch would fill the 400 x 300 item. The camera instead gets a centred square of side
    // min(400, 300) = 300 at x = (400 - 300) / 2 = 50, filled from the centred 720 square of the
    // picture at x = (1280 - 720) / 2 = 280.
    QTest::newRow("camera ignores the fill mode")
        << int(PreviewOutput::Stretch) << int(PreviewOutput::OutputType_Camera) << QSize(1280, 720)
        << QSizeF(400, 300) << QRectF(50, 0, 300, 300) << QRectF(280, 0, 720, 720);
    // A default QSize is -1 x -1, so this row covers the state before a first frame: both
    // rectangles come back empty, with no division by a missing size.
    QTest::newRow("no picture") << int(PreviewOutput::PreserveAspectFit) << playback << QSize() << QSizeF(400, 400)
                                << QRectF() << QRectF();
}

void TestPreviewOutput::placement()
{
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(QSize, texture);
    QFETCH(QSizeF, item);
    QFETCH(QRectF, target);
    QFETCH(QRectF, source);
    const PreviewOutput::Placement p = PreviewOutput::placement(PreviewOutput::FillMode(mode),
                                                                PreviewOutput::OutputType(type), texture, item);
    QCOMPARE(p.target, target);
    QCOMPARE(p.source, source);
}

void TestPreviewOutput::cornerRadiusIsClamped()
{
    PreviewOutput item;
    // A new item starts at the upper limit of 1, so the steps below depend on this value.
    QCOMPARE(item.cornerRadius(), 1.0);
    QSignalSpy changed(&item, &PreviewOutput::cornerRadiusChanged);
    // 2.0 is clamped to 1.0, which the item already has. The signal compares the clamped value, so
    // nothing is emitted.
    item.setCornerRadius(2.0);
    QCOMPARE(item.cornerRadius(), 1.0);
    QCOMPARE(changed.count(), 0);
    item.setCornerRadius(-1.0);
    QCOMPARE(item.cornerRadius(), 0.0);
    QCOMPARE(changed.count(), 1);
    item.setCornerRadius(0.5);
    // The step from 0 to 0.5 is the second change; a difference of 1e-14 is treated as no change,
    // so the count stays at 2.
    item.setCornerRadius(0.5 + 1e-14);
    QCOMPARE(changed.count(), 2);
}

// Each change of type, engine or editor connects exactly the matching source, once.
void TestPreviewOutput::followsExactlyTheSourceOfItsType()
{
    // The image is left unfilled because this test counts deliveries and does not look at pixels.
    const std::shared_ptr<GLFrameData> frame = frameOf(QImage(QSize(64, 36), QImage::Format_RGB32));
    QVERIFY(frame);
    OrvaneEditor first;
    OrvaneEditor second;
    FakeEngine engine;
    auto buffer = FrameBufferPool::create(2)->acquire(FrameData::TextureFormat_BGRA8, QSize(16, 16));
    QVERIFY(buffer);
    CpuFrameData camera(buffer);

    // Declared after the frames, editors and engine, so it is destroyed first, while the objects
    // it follows still exist.
    PreviewOutput item;
    item.setOrvaneEditor(&first);
    item.setOrvaneEngine(&engine);
    // Returns how many frames the item counted while the emitter ran. The count is read straight
    // after the emit, so a delivery queued for later would show as 0, and a source connected twice
    // would show as 2.
    const auto deliveries = [&](auto emitter) {
        const int64_t before = item.receivedFrames();
        emitter();
        return item.receivedFrames() - before;
    };
    const auto playback = [&](OrvaneEditor &e) { return deliveries([&] { emit e.updateFrame(frame.get()); }); };
    const auto crop = [&](OrvaneEditor &e) { return deliveries([&] { emit e.updateCropFrame(frame.get()); }); };
    const auto cameraFrame = [&] { return deliveries([&] { emit engine.cameraFrameReady(&camera); }); };

    // The counts cannot be negative, so a sum of 0 proves that each source delivered nothing.
    QCOMPARE(playback(first) + crop(first) + cameraFrame(), 0); // OutputType_All follows nothing
    // The second round shows that going back to OutputType_All really disconnected: a connection
    // left over from the first round would make a count of 2 here.
    for (int round = 0; round < 2; ++round) {
        item.setOutputType(PreviewOutput::OutputType_Playback);
        QCOMPARE(playback(first), 1);
        QCOMPARE(crop(first) + cameraFrame(), 0);
        item.setOutputType(PreviewOutput::OutputType_Crop);
        QCOMPARE(crop(first), 1);
        QCOMPARE(playback(first) + cameraFrame(), 0);
        item.setOutputType(PreviewOutput::OutputType_Camera);
        QCOMPARE(cameraFrame(), 1);
        QCOMPARE(playback(first) + crop(first), 0);
        item.setOutputType(PreviewOutput::OutputType_All);
    }
    item.setOutputType(PreviewOutput::OutputType_Playback);
    // The type stays on playback while the editor changes, so the old editor has to be dropped and
    // the new one connected by this call alone.
    item.setOrvaneEditor(&second);
    QCOMPARE(playback(first) + crop(first), 0);
    QCOMPARE(playback(second), 1);
    // A null editor is a valid value and means following none.
    item.setOrvaneEditor(nullptr);
    QCOMPARE(playback(second), 0);
}

// Wraps the picture in a texture and the texture in a frame, as the editor's frames arrive. A
// texture that could not be made gives a null frame. The opaque flag sits on the texture and is
// set before the frame is built around it.
std::shared_ptr<GLFrameData> TestPreviewOutput::frameOf(const QImage &picture, bool opaque)
{
    std::shared_ptr<GLPresentedTexture> texture = m_textures.make(picture);
    if (!texture)
        return nullptr;
    texture->opaque = opaque;
    return std::make_shared<GLFrameData>(texture);
}

// Opens a window whose root is a plain Item containing the given QML text, and returns it once it
// is exposed. A QML error, which is logged, or a window that does not appear in time gives null,
// so callers check the result before using rootObject().
std::unique_ptr<QQuickView> TestPreviewOutput::makeView(const QSize &size, const QString &properties)
{
    auto view = std::make_unique<QQuickView>();
    // Has to come before the component is loaded, since the QML text imports velrecorder_core.
    view->engine()->addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
    // White is the background the tests look for wherever the item draws nothing.
    view->setColor(Qt::white);
    // No frame and no window manager: the window keeps the exact size asked for, which the fixed
    // pixel positions in the tests rely on.
    view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    // The root Item has no size of its own. It takes the window's, and anchors.fill in the tests'
    // QML passes that on to the preview item.
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setGeometry(QRect(QPoint(40, 40), size));
    QQmlComponent component(view->engine());
    component.setData(QStringLiteral("import QtQuick\nimport velrecorder_core\nItem {\n%1\n}").arg(properties).toUtf8(),
                      QUrl());
    QObject *root = component.create();
    if (!root) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    view->setContent(QUrl(), &component, root);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

// Waits for one newly rendered frame and then grabs the window. After 5 seconds without a frame it
// returns a null image. The shot is in device pixels while the tests use item coordinates, so
// their positions assume a device pixel ratio of 1.
QImage TestPreviewOutput::grabAfterFrame(QQuickView &view)
{
    // Counted on this thread: the render thread emits frameSwapped, and a spy on it would be
    // written by both threads.
    int swaps = 0;
    // As the context object it makes the queued lambda run on this thread. It is declared after
    // swaps and so destroyed before it, which ends the connection before the variable the lambda
    // writes to is gone.
    QObject counter;
    connect(&view, &QQuickWindow::frameSwapped, &counter, [&] { ++swaps; }, Qt::QueuedConnection);
    // An unchanged window renders nothing, so without this request the wait could run into its
    // time limit.
    view.update();
    if (!runEventLoopUntil(&view, &QQuickWindow::frameSwapped, [&] { return swaps > 0; }, 5000))
        return {};
    return view.grabWindow();
}

void TestPreviewOutput::drawsFitAndCropWithoutUpload_data()
{
    QTest::addColumn<QString>("fillMode");
    QTest::addColumn<QList<QPoint>>("red");
    QTest::addColumn<QList<QPoint>>("white");
    // The whole picture: its blue and green bands reach the item's sides.
    QTest::newRow("fit") << "PreviewOutput.PreserveAspectFit"
                         << QList<QPoint> { { 200, 92 }, { 200, 307 }, { 100, 200 }, { 300, 200 } }
                         << QList<QPoint> { { 200, 83 }, { 200, 317 } };
    // Blue and green bands lie outside the cropped source square (420..1500).
    QTest::newRow("crop") << "PreviewOutput.PreserveAspectCrop"
                          << QList<QPoint> { { 2, 200 }, { 397, 200 }, { 200, 2 }, { 200, 397 } }
                          << QList<QPoint> {};
}

void TestPreviewOutput::drawsFitAndCropWithoutUpload()
{
    QFETCH(QString, fillMode);
    QFETCH(QList<QPoint>, red);
    QFETCH(QList<QPoint>, white);
    // The counter is static and shared by the whole process, so tests compare it with a value
    // taken beforehand, not with zero.
    const int64_t uploads = GLRenderNode::uploads();
    auto view = makeView(QSize(400, 400), QStringLiteral("PreviewOutput { objectName: 'out'; anchors.fill: parent; "
                                                         "outputType: PreviewOutput.OutputType_Playback; "
                                                         "fillMode: %1 }")
                                              .arg(fillMode));
    QVERIFY(view);
    auto *item = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("out"));
    QVERIFY(item);
    const std::shared_ptr<GLFrameData> frame = frameOf(columns(QSize(1920, 1080), 420, 1500));
    // Hands the frame over directly, so no editor is needed.
    item->receiveEditorFrameData(frame.get());
    const QImage shot = grabAfterFrame(*view);
    QVERIFY(!shot.isNull());
    saveShot(shot, QStringLiteral("output_%1").arg(QTest::currentDataTag()));
    for (const QPoint &p : red)
        QVERIFY2(looksLike(shot.pixel(p), Qt::red, 8), qPrintable(QStringLiteral("%1,%2 %3").arg(p.x()).arg(p.y()).arg(describe(shot.pixel(p)))));
    for (const QPoint &p : white)
        QVERIFY2(looksLike(shot.pixel(p), Qt::white, 8), qPrintable(QStringLiteral("%1,%2 %3").arg(p.x()).arg(p.y()).arg(describe(shot.pixel(p)))));
    // Wrapping one side in QByteArray compares the text; two bare char pointers would compare
    // addresses.
    const bool fit = QTest::currentDataTag() == QByteArray("fit");
    // Three pixels from the side, fit shows the outer bands (x below 87.5 is blue) and crop has
    // already cut them off.
    QVERIFY(looksLike(shot.pixel(3, 200), fit ? Qt::blue : Qt::red, 8));
    QVERIFY(looksLike(shot.pixel(396, 200), fit ? Qt::green : Qt::red, 8));
    // A picture said to be opaque is drawn without blending, to the same pixels.
    const std::shared_ptr<GLFrameData> opaque = frameOf(columns(QSize(1920, 1080), 420, 1500), true);
    item->receiveEditorFrameData(opaque.get());
    const QImage opaqueShot = grabAfterFrame(*view);
    // Comes before the loop, which reads both images by the first one's coordinates. A grab that
    // timed out has size 0 x 0 and fails here.
    QCOMPARE(opaqueShot.size(), shot.size());
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            QVERIFY2(looksLike(opaqueShot.pixel(x, y), QColor(shot.pixel(x, y)), 1),
                     qPrintable(QStringLiteral("%1,%2 %3 %4").arg(x).arg(y).arg(describe(opaqueShot.pixel(x, y)), describe(shot.pixel(x, y)))));
    // Covers both frames, the blended and the opaque one.
    QCOMPARE(GLRenderNode::uploads(), uploads);
    // Destroys the window and its item while both frames are still held here; by declaration order
    // the frames would go first.
    view.reset();
}

void TestPreviewOutput::drawsTheFakeCameraAsACircle_data()
{
    QTest::addColumn<bool>("fullRange");
    QTest::addColumn<int>("luma");
    QTest::addColumn<int>("grey");
    // In video range grey is (Y - 16) * 255 / 219, so 16 gives 0 and 235 gives 255; in full range
    // grey equals Y. Luma 16 appears in both ranges, so ignoring the reported range fails one of
    // the two rows.
    QTest::newRow("video range, Y 16 is black") << false << 16 << 0;
    QTest::newRow("video range, Y 235 is white") << false << 235 << 255;
    QTest::newRow("full range, Y 16 is dark grey") << true << 16 << 16;
    QTest::newRow("full range, Y 255 is white") << true << 255 << 255;
}

// A 1280x720 NV12 camera of the fake back-end, captured by the layer manager (the recorder's
// source of camera frames), in a 400x300 item: the centred square of the picture as a centred
// 300x300 circle, converted with the range the camera reports.
void TestPreviewOutput::drawsTheFakeCameraAsACircle()
{
    QFETCH(bool, fullRange);
    QFETCH(int, luma);
    QFETCH(int, grey);
    const QSize size(1280, 720);
    // NV12 is a full luma plane followed by interleaved chroma at half its size: 921600 + 460800 =
    // 1382400 bytes. Filling with 128 makes the chroma neutral, so the result is a pure grey; the
    // next line then overwrites the luma plane alone.
    QByteArray picture(size.width() * size.height() * 3 / 2, char(128));
    std::memset(picture.data(), luma, size_t(size.width()) * size_t(size.height()));
    auto backend = std::make_shared<FakeCameraBackend>();
    CameraDevice device;
    device.deviceId = QStringLiteral("/dev/v4l/by-id/usb-Test_Cam-video-index0");
    device.displayName = QStringLiteral("Test Cam");
    CameraFormat format;
    format.pixelFormat = CameraPixelFormat::Nv12;
    format.size = size;
    format.fpsNumerator = 30;
    std::shared_ptr<FakeCameraState> camera = backend->addCamera(device, { format });
    camera->hasSteadyPicture = true;
    camera->steadyPicture = FakeCameraRead::picture(picture, size.width(),
                                                    fullRange ? CameraColorRange::Full : CameraColorRange::Limited);
    CameraBackend::setCurrent(backend);
    // The back-end is set for the whole process, so it is reset even when a failed check returns
    // early. Declared before the view and the engine, the guard runs after both are destroyed.
    const auto restore = qScopeGuard([] { CameraBackend::setCurrent(nullptr); });

    // Blue differs clearly from each expected grey; on the white of makeView the two white rows
    // could not be told from an empty window.
    const QColor window(0, 0, 255);
    auto view = makeView(QSize(400, 300), QStringLiteral("PreviewOutput { objectName: 'out'; anchors.fill: parent; "
                                                         "outputType: PreviewOutput.OutputType_Camera }"));
    QVERIFY(view);
    view->setColor(window);
    auto *item = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("out"));
    QVERIFY(item);
    LayerManager engine;
    // Connected before the layer is added, so the first camera frame already has a receiver.
    item->setOrvaneEngine(&engine);
    const int64_t uploads = GLRenderNode::uploads();
    QVERIFY(engine.addCameraLayer(device.deviceId, QString(), QJSValue(), QJSValue()));
    QTRY_VERIFY_WITH_TIMEOUT(item->receivedFrames() > 0, 10000);
    const QImage shot = grabAfterFrame(*view);
    QVERIFY(!shot.isNull());
    saveShot(shot, QStringLiteral("output_camera_%1_%2").arg(fullRange ? "full" : "video").arg(luma));
    // Unlike the composed pictures, camera frames lie in processor memory and have to be uploaded,
    // so the counter must rise.
    QVERIFY(GLRenderNode::uploads() > uploads);
    const QColor expected(grey, grey, grey);
    // The circle has its centre at (200, 150) and radius 150. These points are at most 142 from
    // the centre, inside but close to the edge on four sides.
    for (const QPoint &p : { QPoint(200, 150), QPoint(200, 8), QPoint(60, 150), QPoint(340, 150), QPoint(200, 292) })
        QVERIFY2(looksLike(shot.pixel(p), expected, 2), qPrintable(QStringLiteral("%1,%2 %3").arg(p.x()).arg(p.y()).arg(describe(shot.pixel(p)))));
    // Outside the circle (square corners) and outside the square the window shows through.
    for (const QPoint &p : { QPoint(58, 6), QPoint(342, 294), QPoint(20, 150), QPoint(380, 150) })
        QVERIFY2(looksLike(shot.pixel(p), window, 8), qPrintable(QStringLiteral("%1,%2 %3").arg(p.x()).arg(p.y()).arg(describe(shot.pixel(p)))));
    // The circle's extent along the middle row and column: 300 pixels, centred.
    const auto covered = [&](int x, int y) { return !looksLike(shot.pixel(x, y), window, 40); };
    int left = 0, right = 399, top = 0, bottom = 299;
    // Each scan runs inwards from an edge and tests the bound before reading the pixel. If nothing
    // was drawn, left ends at 400 and right at -1, and the checks below report that extent.
    while (left < 400 && !covered(left, 150))
        ++left;
    while (right >= 0 && !covered(right, 150))
        --right;
    while (top < 300 && !covered(200, top))
        ++top;
    while (bottom >= 0 && !covered(200, bottom))
        --bottom;
    const QString extent = QStringLiteral("x %1..%2, y %3..%4").arg(left).arg(right).arg(top).arg(bottom);
    // 300 pixels starting at 50 end at 349; one pixel of slack allows for the smoothed edge.
    QVERIFY2(std::abs(left - 50) <= 1 && std::abs(right - 349) <= 1, qPrintable(extent));
    QVERIFY2(top <= 1 && bottom >= 298, qPrintable(extent));
    // Ends the capture while the item and the fake back-end still exist.
    engine.removeAllCameraLayer();
}

// The window may drop its scene graph and OpenGL context (hidden without persistence, a lost
// context): shown again, the item draws the picture it had, without a new frame from its source.
void TestPreviewOutput::keepsItsPictureWhenTheWindowsGraphicsAreRecreated()
{
    auto view = makeView(QSize(400, 400), QStringLiteral("PreviewOutput { objectName: 'out'; anchors.fill: parent; "
                                                         "outputType: PreviewOutput.OutputType_Playback }"));
    QVERIFY(view);
    auto *item = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("out"));
    QVERIFY(item);
    std::shared_ptr<GLFrameData> frame = frameOf(columns(QSize(1920, 1080), 420, 1500));
    QVERIFY(frame);
    item->receiveEditorFrameData(frame.get());
    frame.reset(); // the item's reference is the only one left, as after the editor closed
    // Shows that the picture was on screen before the reset, so the later check speaks of keeping
    // it.
    QImage shot = grabAfterFrame(*view);
    QVERIFY(looksLike(shot.pixel(200, 200), Qt::red, 8));

    // Set up before hiding, so the signal cannot come too early to be counted.
    QSignalSpy invalidated(view.get(), &QQuickWindow::sceneGraphInvalidated);
    // With these two hints left on, the window may keep its scene graph and context while hidden,
    // and nothing would be recreated.
    view->setPersistentSceneGraph(false);
    view->setPersistentGraphics(false);
    view->hide();
    view->releaseResources();
    // Without this wait the test could pass with the old graphics still in place.
    QTRY_VERIFY_WITH_TIMEOUT(invalidated.count() > 0, 5000);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    shot = grabAfterFrame(*view);
    saveShot(shot, QStringLiteral("output_after_graphics_reset"));
    QVERIFY2(looksLike(shot.pixel(200, 200), Qt::red, 8), qPrintable(describe(shot.pixel(200, 200))));
    QVERIFY(looksLike(shot.pixel(3, 200), Qt::blue, 8));
    // The blue side band and the white strip show that the placement came back with the picture.
    // The QML sets no fill mode, so this also relies on fit being the default.
    QVERIFY(looksLike(shot.pixel(200, 83), Qt::white, 8));
}

void TestPreviewOutput::twoPlaybackItemsShowTheEditorsFrames()
{
    QTemporaryDir dir;
    ProjectFixtureOptions options;
    options.durationMs = 2000;
    options.noZooms = true;
    options.camera = false;
    const GeneratedProject project = generateProject(dir.path(), options);
    QVERIFY2(project.ok, qPrintable(project.error));
    OrvaneEditor editor;
    auto view = makeView(QSize(800, 300),
                         QStringLiteral("Row { anchors.fill: parent\n"
                                        "PreviewOutput { objectName: 'a'; width: 400; height: 300; outputType: PreviewOutput.OutputType_Playback }\n"
                                        "PreviewOutput { objectName: 'b'; width: 400; height: 300; outputType: PreviewOutput.OutputType_Playback } }"));
    QVERIFY(view);
    auto *a = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("a"));
    auto *b = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("b"));
    // Both items follow the editor before the project opens, so they receive its first picture,
    // which arrives while paused.
    a->setOrvaneEditor(&editor);
    b->setOrvaneEditor(&editor);
    const int64_t uploads = GLRenderNode::uploads();
    QVERIFY(editor.openProject(project.projectFile));
    QTRY_VERIFY_WITH_TIMEOUT(a->receivedFrames() > 0 && b->receivedFrames() > 0, 5000);
    QImage shot = grabAfterFrame(*view);
    saveShot(shot, QStringLiteral("output_two_items"));
    // Each item shows the whole canvas, letterboxed: its grey margin on the left, its cyan band on
    // the right.
    for (int x : { 0, 400 }) {
        // The row puts the second item at x 400, so the same offsets apply to both halves.
        QVERIFY2(qGray(shot.pixel(x + 4, 150)) < 80, qPrintable(describe(shot.pixel(x + 4, 150))));
        QVERIFY2(looksLike(shot.pixel(x + 370, 230), QColor(0, 255, 255), 40), qPrintable(describe(shot.pixel(x + 370, 230))));
        QVERIFY(looksLike(shot.pixel(x + 200, 20), Qt::white, 8));
    }
    // Both halves show the same picture.
    for (const QPoint &p : { QPoint(200, 150), QPoint(100, 120), QPoint(300, 200) }) {
        // Checked first, because two blank items would also match each other.
        QVERIFY2(!looksLike(shot.pixel(p), Qt::white, 8), qPrintable(describe(shot.pixel(p))));
        QVERIFY2(looksLike(shot.pixel(p), QColor(shot.pixel(p + QPoint(400, 0))), 4),
                 qPrintable(describe(shot.pixel(p)) + describe(shot.pixel(p + QPoint(400, 0)))));
    }
    // Then closing while playing.
    // Playing shows composed frames without reading them back or uploading them again, composed
    // with the pixels the items show: the same places in the window.
    const int64_t readBacks = GPUCompositorGL::readBacks();
    editor.togglePause();
    const int64_t before = a->receivedFrames();
    // More than ten further frames prove that pictures keep coming, before the counters are
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(a->receivedFrames() > before + 10, 5000);
    QCOMPARE(GLRenderNode::uploads(), uploads);
    QCOMPARE(GPUCompositorGL::readBacks(), readBacks);
    shot = grabAfterFrame(*view);
    saveShot(shot, QStringLiteral("output_two_items_playing"));
    for (int x : { 0, 400 }) {
        QVERIFY2(qGray(shot.pixel(x + 4, 150)) < 80, qPrintable(describe(shot.pixel(x + 4, 150))));
        QVERIFY2(looksLike(shot.pixel(x + 370, 230), QColor(0, 255, 255), 40), qPrintable(describe(shot.pixel(x + 370, 230))));
        QVERIFY(looksLike(shot.pixel(x + 200, 20), Qt::white, 8));
    }
    // Playback is still running at this point, and the window has to go on rendering afterwards.
    editor.closeProject();
    shot = grabAfterFrame(*view);
    QVERIFY(!shot.isNull());
    view.reset();
}

// What the editor composes playback for: the largest playback item, in the window's pixels.
void TestPreviewOutput::playbackItemsTellTheEditorTheirSize()
{
    OrvaneEditor editor;
    auto view = makeView(QSize(800, 300),
                         QStringLiteral("Row { anchors.fill: parent\n"
                                        "PreviewOutput { objectName: 'a'; width: 400; height: 200; outputType: PreviewOutput.OutputType_Playback }\n"
                                        "PreviewOutput { objectName: 'b'; width: 300; height: 300; outputType: PreviewOutput.OutputType_Playback } }"));
    QVERIFY(view);
    // This item is deleted below, and the QPointer then turns null instead of dangling.
    QPointer<PreviewOutput> a = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("a"));
    auto *b = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("b"));
    QVERIFY(a && b);
    QCOMPARE(editor.playbackViewSize(), QSize());
    a->setOrvaneEditor(&editor);
    QCOMPARE(editor.playbackViewSize(), QSize(400, 200));
    b->setOrvaneEditor(&editor);
    // Width and height are maximised separately: 400 x 200 and 300 x 300 give 400 x 300, a size
    // neither item has.
    QCOMPARE(editor.playbackViewSize(), QSize(400, 300));
    a->setSize(QSizeF(500, 250.5));
    QCOMPARE(editor.playbackViewSize(), QSize(500, 300));
    // A crop item shows no playback.
    b->setOutputType(PreviewOutput::OutputType_Crop);
    // With the second item out of the count, the fractional height shows: 250.5 is reported as
    // 251, so the last partly covered row is not lost.
    QCOMPARE(editor.playbackViewSize(), QSize(500, 251));
    b->setOutputType(PreviewOutput::OutputType_Playback);
    // The type is playback again, but an item without an editor no longer counts.
    b->setOrvaneEditor(nullptr);
    QCOMPARE(editor.playbackViewSize(), QSize(500, 251));
    // Destroying an item withdraws its size, and with no playback item left the editor reports the
    // invalid default again.
    delete a.data();
    QCOMPARE(editor.playbackViewSize(), QSize());
    view.reset();
}

// A project that is one screen picture over the whole canvas plays as the decoded picture itself,
// converted by the item as it draws: the window shows what the composed still shows.
void TestPreviewOutput::playedWholeFramePictureLooksAsComposed()
{
    QTemporaryDir dir;
    ProjectFixtureOptions options;
    options.durationMs = 3000;
    options.noZooms = true;
    options.camera = false;
    options.mouseTrack = false;
    options.microphone = false;
    options.canvasPadding = 0;
    const GeneratedProject project = generateProject(dir.path(), options);
    QVERIFY2(project.ok, qPrintable(project.error));
    OrvaneEditor editor;
    auto view = makeView(QSize(640, 360),
                         QStringLiteral("PreviewOutput { objectName: 'out'; anchors.fill: parent; "
                                        "outputType: PreviewOutput.OutputType_Playback }"));
    QVERIFY(view);
    auto *item = view->rootObject()->findChild<PreviewOutput *>(QStringLiteral("out"));
    QVERIFY(item);
    item->setOrvaneEditor(&editor);
    int yuvFrames = 0;
    int composedFrames = 0;
    // NV12 marks the decoded picture passed on as it is; other formats are counted as composed.
    connect(&editor, &OrvaneEditor::updateFrame, this, [&](FrameData *f) {
        (f->textureFormat() == FrameData::TextureFormat_NV12 ? yuvFrames : composedFrames) += 1;
    });
    QVERIFY(editor.openProject(project.projectFile));
    QTRY_VERIFY_WITH_TIMEOUT(item->receivedFrames() > 0, 5000);
    // The paused first picture is composed.
    QVERIFY(composedFrames > 0);
    QCOMPARE(yuvFrames, 0);
    // Taken after the paused picture, so the comparison below covers playback alone.
    const int64_t uploads = GLRenderNode::uploads();
    const int64_t readBacks = GPUCompositorGL::readBacks();
    editor.togglePause();
    QVERIFY(runEventLoopUntil(&editor, &OrvaneEditor::updateFrame, [&] { return yuvFrames > 5; }, 10000));
    editor.togglePause();
    // Lets deliveries already queued reach the item before the shot, so that window and still
    // refer to the same picture.
    QCoreApplication::processEvents();
    const QImage shot = grabAfterFrame(*view);
    saveShot(shot, QStringLiteral("output_played_whole_picture"));
    // Compared before the still is requested, so that nothing the still costs is counted as
    // playback.
    QCOMPARE(GLRenderNode::uploads(), uploads);
    QCOMPARE(GPUCompositorGL::readBacks(), readBacks);
    // The still recomposes the last played picture on the canvas.
    const QImage still = imageOfDataUrl(editor.getCurrentPreviewFrameImageUrl());
    QVERIFY(!still.isNull());
    // Both images are brought to the same size and format first, since the still comes at a size
    // of its own.
    const ImageDifference d = imageDifference(shot.convertToFormat(QImage::Format_RGB32),
                                              still.scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                                  .convertToFormat(QImage::Format_RGB32),
                                              64);
    // The two pictures are scaled and converted along different paths, so they are compared by
    // average difference and by the share of far-off pixels, not pixel for pixel.
    QVERIFY2(d.mean < 3.0 && d.farShare < 0.01,
             qPrintable(QStringLiteral("mean %1, %2 % far off").arg(d.mean).arg(d.farShare * 100)));
    editor.closeProject();
}

int main(int argc, char **argv)
{
    // Has to be set before the application object is created. Sharing lets the window's context
    // draw textures that were made in another one.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The choice has to be made before the first window exists; initTestCase checks that it took
    // effect.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    // Created after the application and destroyed before it, together with the texture helper it
    // holds.
    TestPreviewOutput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preview_output.moc"
