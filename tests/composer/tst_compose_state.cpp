// The composer's state: canvas rules, the low-end preview size, built-in backgrounds, cursor
// styles and the project snapshot read by composing threads. Runs the real GL compositor.
#include "composition/BuiltinBackgrounds.h"
#include "composition/DecoderManager.h"
#include "composition/GPUCompositorGL.h"
#include "composition/VideoComposer.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEvent.h"
#include "project/ZoomEventListModel.h"

#include <QCoreApplication>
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

ComposeConfig configFor(const std::shared_ptr<RecordMetadata> &m)
{
    ComposeConfig c;
    c.metadata = m;
    return c;
}

QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

class TestComposeState : public QObject
{
    Q_OBJECT

private slots:
    void loadMetadataMakesCanvasEven_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("odd") << QSize(1279, 719) << QSize(1280, 720);
        QTest::newRow("even") << QSize(1920, 1080) << QSize(1920, 1080);
    }
    void loadMetadataMakesCanvasEven()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        auto m = project(canvas);
        m->projectFolder = dir.path();
        m->frameRate = 25;
        QVERIFY(m->save());

        VideoComposer composer;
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
        QCOMPARE(composer.compositor(), before);
        QCOMPARE(composer.compositor()->canvasSize(), QSize(1280, 720));

        m->canvasSize = QSize(1001, 501);
        m->canvasPadding = 20;
        QVERIFY(composer.updateCanvasSize());
        QCOMPARE(composer.canvasSize(), QSize(1002, 502));
        QCOMPARE(composer.compositor()->canvasSize(), QSize(1002, 502));
        QCOMPARE(composer.cursorOverlay().canvasWidth, 1002);
        QCOMPARE(composer.cursorOverlay().padding, 20);
        QCOMPARE(composer.projectSnapshot()->canvasPadding, 20);

        m->canvasSize = QSize(0, 720);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("无效画布尺寸")));
        QVERIFY(!composer.updateCanvasSize());
        QCOMPARE(composer.canvasSize(), QSize(1002, 502));

        VideoComposer bare;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("updateCanvasSize: 未初始化")));
        QVERIFY(!bare.updateCanvasSize());
    }

    void lowEndPreview_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("3840x2160") << QSize(3840, 2160) << QSize(1920, 1080);
        QTest::newRow("2560x1600") << QSize(2560, 1600) << QSize(1728, 1080);
        QTest::newRow("1920x1080 stays") << QSize(1920, 1080) << QSize(1920, 1080);
    }
    void lowEndPreview()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, preview);
        VideoComposer composer;
        composer.setCompositorFactory([] { return std::make_unique<LowEndCompositor>(); });
        QVERIFY(composer.initPipeline(configFor(project(canvas))));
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

        const QString id = md5(QStringLiteral("qrc:/velrecorder_core/src/resources/background/tst_green.png"));
        QCOMPARE(VideoComposer::builtinBackgroundPath(id),
                 QStringLiteral(":/velrecorder_core/src/resources/background/tst_green.png"));
        QCOMPARE(VideoComposer::builtinBackgroundPath(QString()), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("未找到内置背景图 ID")));
        QCOMPARE(VideoComposer::builtinBackgroundPath(md5(QStringLiteral("nothing"))), QString());

        auto m = project(QSize(640, 360));
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        m->background.type = BackgroundSettings::BuiltInImage;
        m->background.builtInImageId = id;
        QVERIFY(composer.updateBackground());
        QVERIFY(composer.decoderManager()->background);
        QCOMPARE(composer.decoderManager()->background->key,
                 QStringLiteral(":/velrecorder_core/src/resources/background/tst_green.png"));

        m->background.builtInImageId = md5(QStringLiteral("no such picture"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("未找到内置背景图 ID")));
        QVERIFY(!composer.updateBackground());

        m->background.type = BackgroundSettings::Color;
        m->background.backgroundColor = QStringLiteral("#204060");
        QVERIFY(composer.updateBackground());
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
        QVERIFY(full.pointerPath.isEmpty());
        QVERIFY(full.closedHandPath.isEmpty());

        auto m = project(QSize(640, 360));
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        QVERIFY(composer.updateCursor());
        QVERIFY(composer.compositor()->isCursorLoaded());

        m->cursorStyleId = QStringLiteral("tstnoarrow");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("光标样式路径无效:.*tstnoarrow")));
        QVERIFY(!composer.updateCursor());
    }

    // An edit of the timeline publishes a new snapshot; one already taken never changes.
    void snapshotFollowsTimelineEdits()
    {
        auto m = project(QSize(640, 360));
        VideoComposer composer;
        QVERIFY(composer.initPipeline(configFor(m)));
        const std::shared_ptr<const ComposeSnapshot> before = composer.projectSnapshot();
        QVERIFY(before->activeZoomEvents.isEmpty());

        ZoomEvent active;
        active.setStartMs(100);
        active.setEndMs(900);
        active.setZooms(2.5);
        ZoomEvent inactive = active;
        inactive.setIsActive(false);
        m->zoomEventListModel()->addZoomEvent(inactive);
        m->zoomEventListModel()->addZoomEvent(active);

        const std::shared_ptr<const ComposeSnapshot> after = composer.projectSnapshot();
        QVERIFY(before->activeZoomEvents.isEmpty());
        QCOMPARE(after->activeZoomEvents.size(), 1);
        QCOMPARE(after->activeZoomEvents.first().zooms, 2.5);

        m->zoomEventListModel()->setProperty(1, QStringLiteral("zooms"), 3.0);
        QCOMPARE(composer.projectSnapshot()->activeZoomEvents.first().zooms, 3.0);
        QCOMPARE(after->activeZoomEvents.first().zooms, 2.5);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestComposeState test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_compose_state.moc"
