// The composer's state: canvas rules, the low-end preview size, built-in backgrounds, cursor
// styles and the project snapshot read by composing threads. Runs the real GL compositor.
#include "../compositor/CompositorTestSupport.h"
#include "RectCompare.h"
#include "common/BuiltinBackgrounds.h"
#include "composition/DecoderManager.h"
#include "composition/GPUCompositorGL.h"
#include "composition/VideoComposer.h"
#include "gpu/GPUFrame.h"
#include "composition/LayerComposeInfo.h"
#include "project/CameraClip.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEvent.h"
#include "project/ZoomEventListModel.h"

#include <QCoreApplication>
#include <cmath>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A GPU that reports itself as low-end, which no machine here has.
class LowEndCompositor : public GPUCompositorGL
{
public:
    // Passed in through setCompositorFactory by lowEndPreview; the rest of the compositor stays
    // the real one.
    bool isLowEndGpu() const override { return true; }
};

std::shared_ptr<RecordMetadata> project(const QSize &canvas)
{
    auto m = std::make_shared<RecordMetadata>();
    m->sessionId = QStringLiteral("state_test");
    m->canvasSize = canvas;
    m->cursorStyleId = QStringLiteral("tststyle");
    return m;
}

// The config shares the metadata object instead of copying it. Tests rely on this when they edit
// the project after initPipeline and then call an update method.
ComposeConfig configFor(const std::shared_ptr<RecordMetadata> &m)
{
    ComposeConfig c;
    c.metadata = m;
    return c;
}

// Lowercase hex of the UTF-8 bytes, the form in which built-in background ids are looked up.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}



// The box covers the last 30 percent of the canvas both ways. The camera is drawn as a square
// inside it, pushed to the corner that cameraPosType names.
LayerProperties cameraLayer()
{
    LayerProperties camera;
    camera.layerType = 1;
    camera.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
    camera.cameraPosType = CameraClip::BottomRight;
    return camera;
}

// An inactive clip first, then the active one over [1000, 2000) in the top-left corner.
void addCameraClips(RecordMetadata &m)
{
    // It spans the active clip's whole time and comes first in the list, so a search that ignored
    // the active flag would pick it and return the wrong place.
    CameraClip hidden;
    hidden.setStartMs(0);
    hidden.setEndMs(5000);
    hidden.setIsActive(false);
    hidden.setGeometry(QRectF(0.4, 0.4, 0.2, 0.2));
    m.cameraClipListModel()->addClip(hidden);

    CameraClip clip;
    clip.setStartMs(1000);
    clip.setEndMs(2000);
    // Place, corner, mirror and rounding differ from cameraLayer(), so a result shows which of the
    // two it was taken from.
    clip.setGeometry(QRectF(0.1, 0.1, 0.3, 0.3));
    clip.setPosType(CameraClip::TopLeft);
    clip.setMirror(true);
    clip.setRoundCorner(25);
    m.cameraClipListModel()->addClip(clip);
}

} // namespace

// Each test makes its own project and composer and shares nothing with the others. The usual path
// is project(), configFor() and initPipeline(); then the test edits the metadata, calls the
// matching update method and reads the result back from the composer, its compositor or its
// snapshot.
class TestComposeState : public QObject
{
    Q_OBJECT

private slots:
    void loadMetadataMakesCanvasEven_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("expected");
        // Odd sides go up by one pixel, not down: 1279 becomes 1280 and 719 becomes 720.
        QTest::newRow("odd") << QSize(1279, 719) << QSize(1280, 720);
        QTest::newRow("even") << QSize(1920, 1080) << QSize(1920, 1080);
    }
    void loadMetadataMakesCanvasEven()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        auto m = project(canvas);
        // Must be set before save(), since the project file is written to and later read from this
        // folder.
        m->projectFolder = dir.path();
        m->frameRate = 25;
        QVERIFY(m->save());

        VideoComposer composer;
        // The alignment message comes only when a side changes, and an awaited message that never
        // arrives fails the test, so the even row must not wait for one.
        if (canvas != expected) {
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("画布对齐偶数 %1 x %2 -> %3 x %4")
                                                                    .arg(canvas.width()).arg(canvas.height())
                                                                    .arg(expected.width()).arg(expected.height())));
        }
        QVERIFY(composer.loadMetadata(m->projectFilePath()));
        QCOMPARE(composer.canvasSize(), expected);
        QCOMPARE(composer.config().frameRate, 25);
        QCOMPARE(composer.config().metadata->sessionId, QStringLiteral("state_test"));
    }

    void loadMetadataFailure()
    {
        VideoComposer composer;
        const QString path = QStringLiteral("/nonexistent/missing.kwtp");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("错误:.*无法加载元数据文件")));
        QVERIFY(!composer.loadMetadata(path));
        // The error text ends with the path that could not be loaded.
        QCOMPARE(composer.lastError(), QStringLiteral("无法加载元数据文件: %1").arg(path));
        QVERIFY(composer.config().metadata); // still usable
    }

    void updateCanvasSize()
    {
        auto m = project(QSize(1280, 720));
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        QCOMPARE(composer.compositor()->canvasSize(), QSize(1280, 720));

        // Unchanged: nothing to do.
        GPUCompositorGL *before = composer.compositor();
        QVERIFY(composer.updateCanvasSize());
        // Comparing the pointer shows that the compositor was kept and not built anew.
        QCOMPARE(composer.compositor(), before);
        QCOMPARE(composer.compositor()->canvasSize(), QSize(1280, 720));

        // Each side is rounded up again, 1001 to 1002 and 501 to 502. The padding changes in the
        // same step to show that one call refreshes the compositor, the cursor overlay and the
        // snapshot together.
        m->canvasSize = QSize(1001, 501);
        m->canvasPadding = 20;
        QVERIFY(composer.updateCanvasSize());
        QCOMPARE(composer.canvasSize(), QSize(1002, 502));
        QCOMPARE(composer.compositor()->canvasSize(), QSize(1002, 502));
        QCOMPARE(composer.cursorOverlay().canvasWidth, 1002);
        QCOMPARE(composer.cursorOverlay().padding, 20);
        QCOMPARE(composer.projectSnapshot()->canvasPadding, 20);

        // A zero width is refused before anything is taken over, so the composer keeps its last
        // good size of 1002x502.
        m->canvasSize = QSize(0, 720);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("无效画布尺寸")));
        QVERIFY(!composer.updateCanvasSize());
        QCOMPARE(composer.canvasSize(), QSize(1002, 502));

        // Never went through initPipeline, so the call has nothing to resize and reports failure.
        VideoComposer bare;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("updateCanvasSize: 未初始化")));
        QVERIFY(!bare.updateCanvasSize());
    }

    void lowEndPreview_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("3840x2160") << QSize(3840, 2160) << QSize(1920, 1080);
        // The height is cut to 1080 and the ratio kept: 1080 / 1600 = 0.675, and 2560 x 0.675 =
        // 1728.
        QTest::newRow("2560x1600") << QSize(2560, 1600) << QSize(1728, 1080);
        QTest::newRow("1920x1080 stays") << QSize(1920, 1080) << QSize(1920, 1080);
    }
    void lowEndPreview()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, preview);
        VideoComposer composer;
        // The factory has to be in place before initPipeline, which creates the compositor.
        composer.setCompositorFactory([] { return std::make_unique<LowEndCompositor>(); });
        QVERIFY(composer.initPipeline(configFor(project(canvas))));
        // The project's canvas stays as it was. Only the preview shrinks, and the compositor and
        // the cursor overlay must follow the preview size, or the cursor would be laid out for a
        // larger picture.
        QCOMPARE(composer.canvasSize(), canvas);
        QCOMPARE(composer.previewSize(), preview);
        QCOMPARE(composer.compositor()->canvasSize(), preview);
        QCOMPARE(composer.cursorOverlay().canvasWidth, preview.width());

        // A GPU that is not low-end composes the preview at the canvas size.
        VideoComposer normal;
        QVERIFY(normal.initPipeline(configFor(project(canvas))));
        QCOMPARE(normal.previewSize(), canvas);
    }

    void builtinBackgrounds()
    {
        const QStringList names = BuiltinBackgrounds::fileNames();
        QVERIFY(names.contains(QStringLiteral("tst_blue.jpg")));
        QVERIFY(names.contains(QStringLiteral("tst_green.png")));
        QVERIFY(std::is_sorted(names.begin(), names.end()));

        // The id is the hash of the address in its "qrc:/" form, while the path returned for it
        // has the ":/" form that Qt opens as a file.
        const QString id = md5(QStringLiteral("qrc:/velrecorder_core/src/resources/background/tst_green.png"));
        QCOMPARE(VideoComposer::builtinBackgroundPath(id),
                 QStringLiteral(":/velrecorder_core/src/resources/background/tst_green.png"));
        QCOMPARE(VideoComposer::builtinBackgroundPath(QString()), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("未找到内置背景图 ID")));
        QCOMPARE(VideoComposer::builtinBackgroundPath(md5(QStringLiteral("nothing"))), QString());

        auto m = project(QSize(640, 360));
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        // Changed after initPipeline, so the new background can only arrive through
        // updateBackground().
        m->background.type = BackgroundSettings::BuiltInImage;
        m->background.builtInImageId = id;
        QVERIFY(composer.updateBackground());
        QVERIFY(composer.decoderManager()->background);
        // The background source is keyed by its resource path, which shows that the id was
        // resolved on the way.
        QCOMPARE(composer.decoderManager()->background->key,
                 QStringLiteral(":/velrecorder_core/src/resources/background/tst_green.png"));

        m->background.builtInImageId = md5(QStringLiteral("no such picture"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("未找到内置背景图 ID")));
        QVERIFY(!composer.updateBackground());

        m->background.type = BackgroundSettings::Color;
        m->background.backgroundColor = QStringLiteral("#204060");
        QVERIFY(composer.updateBackground());
        // An empty colour, and then a type that is not handled, are both turned down through the
        // return value.
        m->background.backgroundColor.clear();
        QVERIFY(!composer.updateBackground());
        m->background.type = 7;
        QVERIFY(!composer.updateBackground());
    }

    void cursorStyles()
    {
        const CursorImagePaths full = VideoComposer::cursorImagePaths(QStringLiteral("tststyle"));
        QCOMPARE(full.styleId, QStringLiteral("tststyle"));
        QCOMPARE(full.arrowPath, QStringLiteral(":/velrecorder_core/src/resources/mouse/tststyle/Arrow.png"));
        QCOMPARE(full.textPath, QStringLiteral(":/velrecorder_core/src/resources/mouse/tststyle/Text.png"));
        // Images the style does not have are left as empty paths.
        QVERIFY(full.pointerPath.isEmpty());
        QVERIFY(full.closedHandPath.isEmpty());

        auto m = project(QSize(640, 360));
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        // Succeeds although pointer and closed hand are missing, so arrow and text are enough for
        // a style.
        QVERIFY(composer.updateCursor());
        QVERIFY(composer.compositor()->isCursorLoaded());

        m->cursorStyleId = QStringLiteral("tstnoarrow");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("光标样式路径无效:.*tstnoarrow")));
        // A style whose paths are found invalid is refused, with a warning that names it.
        QVERIFY(!composer.updateCursor());
    }

    // A 16:9 canvas of 640x360: the layer's box gives a 108 px square at the bottom right, the
    // clip's a 108 px square at its top left.
    void cameraOutputRect_data()
    {
        QTest::addColumn<qint64>("t");
        QTest::addColumn<QRectF>("expected");
        // The 108 px side is 108 / 640 = 0.16875 of the width and 108 / 360 = 0.3 of the height.
        // Pushed to the right edge, x is 1 - 0.16875 = 0.83125.
        const QRectF layerRect(0.83125, 0.7, 0.16875, 0.3);
        QTest::newRow("before the clip") << qint64(999) << layerRect;
        // The clip's box is 192x108 px, so the square has the same side as the layer's; top left
        // keeps x at 0.1.
        QTest::newRow("clip start") << qint64(1000) << QRectF(0.1, 0.1, 0.16875, 0.3);
        QTest::newRow("inside the clip") << qint64(1999) << QRectF(0.1, 0.1, 0.16875, 0.3);
        // The end time is exclusive: 1999 still belongs to the clip and 2000 already falls back to
        // the layer.
        QTest::newRow("clip end is outside") << qint64(2000) << layerRect;
        QTest::newRow("negative time skips clips") << qint64(-1) << layerRect;
    }
    void cameraOutputRect()
    {
        QFETCH(qint64, t);
        QFETCH(QRectF, expected);
        auto m = project(QSize(640, 360));
        addCameraClips(*m);
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        const QRectF r = composer.cameraOutputRect(cameraLayer(), t);
        QVERIFY2(sameRect(r, expected), rectText(r));

        // Not set up as a camera layer, so the result is an empty rectangle although its geometry
        // is usable.
        LayerProperties screen;
        screen.geometry = QRectF(0.1, 0.1, 0.5, 0.5);
        QCOMPARE(composer.cameraOutputRect(screen, t), QRectF(0, 0, 0, 0));
    }

    void drawParams()
    {
        auto m = project(QSize(640, 360));
        addCameraClips(*m);
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        ComposeRequest request;
        request.shadowEnabled = true;
        // The third value comes back as the blur and the fourth as the opacity in the checks
        // below.
        request.shadowParams = {0.0f, 0.0f, 0.05f, 0.5f};

        // A camera inside its clip takes the clip's placement, mirror and corners, and shows
        // the centre square of its 1280x720 picture.
        GPUFrame cameraFrame;
        // Only the size is filled in: placement and crop are worked out from the dimensions,
        // without a picture behind them.
        cameraFrame.width = 1280;
        cameraFrame.height = 720;
        // 1500 ms lies inside the active clip, so the clip's settings take the place of the
        // layer's.
        LayerDrawParams p = composer.computeLayerDrawParams(cameraLayer(), &cameraFrame, 0, 1500, false, request);
        QVERIFY2(sameRect(QRectF(p.x, p.y, p.width, p.height), QRectF(0.1, 0.1, 0.16875, 0.3)),
                 rectText(QRectF(p.x, p.y, p.width, p.height)));
        // The centre square is 720 px of 1280, a width of 0.5625; half of the rest, 0.21875, is
        // cut off on the left.
        QVERIFY(sameRect(QRectF(p.cropX, p.cropY, p.cropWidth, p.cropHeight), QRectF(0.21875, 0, 0.5625, 1)));
        QVERIFY(p.mirrorHorizontal);
        // Comes from the clip's round corner value of 25.
        QCOMPARE(p.cornerRadius, 0.5);
        QCOMPARE(p.cornerRectRatio, 1.0f);
        QVERIFY(p.shadowEnabled);
        QCOMPARE(p.shadowBlur, 0.05f);
        QCOMPARE(p.shadowOpacity, 0.5f);

        // A screen showing the left half of a 1920x1080 picture: fitted 0.5 wide, cropped.
        GPUFrame screenFrame;
        screenFrame.width = 1920;
        screenFrame.height = 1080;
        LayerProperties screen;
        screen.layerType = 0;
        screen.screenIndex = 0;
        screen.geometry = QRectF(0.2, 0.2, 0.1, 0.1); // not used for screens
        // The region is 960x1080. At the full canvas height of 360 it is 320 px wide, half of 640,
        // and centring puts x at 0.25. The crop width is 960 / 1920 = 0.5.
        screen.sourceRegion = QRect(0, 0, 960, 1080);
        screen.opacity = 0.75;
        p = composer.computeLayerDrawParams(screen, &screenFrame, 0, 0, false, request);
        QVERIFY2(sameRect(QRectF(p.x, p.y, p.width, p.height), QRectF(0.25, 0, 0.5, 1)),
                 rectText(QRectF(p.x, p.y, p.width, p.height)));
        QVERIFY(sameRect(QRectF(p.cropX, p.cropY, p.cropWidth, p.cropHeight), QRectF(0, 0, 0.5, 1)));
        // The ratio is that of the visible region, not of the whole 1920x1080 picture.
        QVERIFY(std::abs(p.cornerRectRatio - 960.0f / 1080.0f) < 1e-6f);
        QCOMPARE(p.opacity, 0.75f);
        QCOMPARE(p.zoomFactor, 1.0f);
        // The factor is also stored by the composer. A missing entry would read as 0, so 1 shows
        // that it was written.
        QCOMPARE(composer.lastZoomFactors().value(0), 1.0f);
        QVERIFY(p.shadowEnabled);

        // Any other layer keeps its geometry and gets no shadow.
        LayerProperties image;
        image.layerType = 2;
        image.geometry = QRectF(0.2, 0.3, 0.4, 0.5);
        p = composer.computeLayerDrawParams(image, &screenFrame, 0, 0, false, request);
        QVERIFY(sameRect(QRectF(p.x, p.y, p.width, p.height), image.geometry));
        QVERIFY(!p.shadowEnabled);
    }

    // The preview's frames: its own layer pictures, the background unless camera-only.
    void previewFrame()
    {
        auto m = project(QSize(640, 360));
        m->canvasPadding = 10;
        // Without a shadow the picture's edge borders directly on plain blue, which keeps the
        // measured bounds exact.
        m->layerShadow = 0.0f;
        m->background.type = BackgroundSettings::Color;
        m->background.backgroundColor = QStringLiteral("#0000FF");
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));

        auto screen = std::make_shared<LayerComposeInfo>();
        screen->properties.layerType = 0;
        screen->properties.screenIndex = 0;
        // The frame belongs to this composer's own compositor. At 1280x720 it has the canvas
        // ratio, so only the padding can leave a border.
        screen->frame = composer.compositor()->createFrameFromImage(solidImage(QSize(1280, 720), Qt::red));
        QVERIFY(screen->frame);
        const QList<std::shared_ptr<LayerComposeInfo>> layers{screen};

        QImage image;
        GPUFrame *frame = composer.composePreviewFrame(0, 0, layers, true, false);
        QVERIFY(frame && composer.compositor()->frameToImage(frame, &image));
        // A padding of 10 leaves 90 percent of each side: 576 of 640 and 324 of 360. The rest is
        // split evenly, 32 px left and right and 18 px above and below.
        QCOMPARE(boundsOf(image, qRgb(255, 0, 0)), QRect(32, 18, 576, 324));
        QVERIFY(near(image.pixel(5, 5), qRgb(0, 0, 255), 4));

        // Camera-only: no background, cleared to transparent.
        frame = composer.composePreviewFrame(0, 0, layers, true, true);
        QVERIFY(frame && composer.compositor()->frameToImage(frame, &image));
        // The same pixel was blue a moment ago; the middle of the screen layer, checked next, is
        // still drawn.
        QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
        QVERIFY(near(image.pixel(320, 180), qRgb(255, 0, 0), 4));
        // Releasing GL resources needs a current context, so this has to come before the reset.
        composer.compositor()->makeCurrent();
        screen->frame.reset();
    }

    // An edit of the timeline publishes a new snapshot; one already taken never changes.
    void snapshotFollowsTimelineEdits()
    {
        auto m = project(QSize(640, 360));
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        // Holding this pointer keeps the old snapshot alive, so it can be compared after the
        // edits.
        const std::shared_ptr<const ComposeSnapshot> before = composer.projectSnapshot();
        QVERIFY(before->activeZoomEvents.isEmpty());

        ZoomEvent active;
        active.setStartMs(100);
        active.setEndMs(900);
        active.setZooms(2.5);
        // A copy that differs only in its flag and is added first. It must not reach the snapshot,
        // and it puts the active event at index 1 of the model, the index edited below.
        ZoomEvent inactive = active;
        inactive.setIsActive(false);
        m->zoomEventListModel()->addZoomEvent(inactive);
        m->zoomEventListModel()->addZoomEvent(active);

        // The test calls no update method: adding to the model is enough to publish a new
        // snapshot.
        const std::shared_ptr<const ComposeSnapshot> after = composer.projectSnapshot();
        QVERIFY(before->activeZoomEvents.isEmpty());
        QCOMPARE(after->activeZoomEvents.size(), 1);
        QCOMPARE(after->activeZoomEvents.first().zooms, 2.5);

        // Changing one property publishes again. The snapshot taken before it still says 2.5, so a
        // composing thread that holds one sees the same values to the end.
        m->zoomEventListModel()->setProperty(1, QStringLiteral("zooms"), 3.0);
        QCOMPARE(composer.projectSnapshot()->activeZoomEvents.first().zooms, 3.0);
        QCOMPARE(after->activeZoomEvents.first().zooms, 2.5);
    }
};

COMPOSITOR_TEST_MAIN(TestComposeState)
#include "tst_compose_state.moc"
