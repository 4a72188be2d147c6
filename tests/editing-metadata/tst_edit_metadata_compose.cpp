// The edits reach the composition: a generated project is edited through EditMetadata (padding,
// a preset colour, a cursor set), saved with saveToJson, and a fresh composer loads the file as
// the export does and draws the border in that colour with that cursor set.
#include "../compositor/CompositorTestSupport.h"
#include "FakeOrvaneEditor.h"
#include "ProjectFixture.h"
#include "composition/DecoderLayerFrameProvider.h"
#include "composition/VideoComposer.h"
#include "editing/EditMetadata.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestEditMetadataCompose : public QObject
{
    Q_OBJECT

private slots:
    void editedProjectComposes();
};

void TestEditMetadataCompose::editedProjectComposes()
{
    QTemporaryDir dir;
    VelRecTest::ProjectFixtureOptions options;
    options.durationMs = 1000;
    options.screenSize = QSize(640, 360);
    options.camera = false;
    options.systemAudio = false;
    options.microphone = false;
    options.canvasPadding = 0;
    const VelRecTest::GeneratedProject generated = VelRecTest::generateProject(dir.path(), options);
    QVERIFY2(generated.ok, qPrintable(generated.error));

    auto project = std::make_shared<RecordMetadata>();
    QVERIFY(project->load(generated.projectFile));
    FakeOrvaneEditor editor(project);
    EditMetadata meta;
    meta.init(&editor);
    meta.setPadding(10);
    QVERIFY(meta.backgroundColorListModel()->setSelectedById(generateColorId(QStringLiteral("#0655D6"), 2)));
    QVERIFY(meta.cursorListModel()->setSelectedById(QStringLiteral("007")));
    meta.saveToJson();

    // A composer of its own, as the export makes one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("光标样式路径无效")));
    VideoComposer composer;
    QVERIFY(composer.loadMetadata(generated.projectFile));
    QVERIFY(composer.initExportPipeline(options.screenSize, 30, true));
    QVERIFY(composer.compositor());
    QVERIFY(composer.updateCursor());
    DecoderLayerFrameProvider provider(composer.decoderManager());
    ComposeRequest request;
    request.sourceTimeMs = 500;
    request.timelineTimeMs = 500;
    const ComposeResult result = composer.composeFrame(request, provider);
    QVERIFY(result.frame);
    QImage frame;
    QVERIFY(composer.compositor()->frameToImage(result.frame, &frame));
    frame = frame.convertToFormat(QImage::Format_RGB32);
    const QRgb border = qRgb(0x06, 0x55, 0xD6);
    // Padding 10 on 640 x 360 puts the screen at (32, 18, 576, 324); the border shows around it.
    for (const QPoint &p : {QPoint(3, 3), QPoint(16, 180), QPoint(620, 350), QPoint(320, 8)})
        QVERIFY2(near(frame.pixel(p), border, 3), qPrintable(QStringLiteral("(%1, %2) is %3").arg(p.x()).arg(p.y())
                                                                    .arg(QColor(frame.pixel(p)).name())));
    QVERIFY(!near(frame.pixel(320, 180), border, 40));
    const QString outputDir = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR");
    if (!outputDir.isEmpty() && QDir().mkpath(outputDir + QStringLiteral("/editing-metadata")))
        frame.save(outputDir + QStringLiteral("/editing-metadata/edited_frame.png"));

    // The saved file, read back, is the golden project.
    RecordMetadata reloaded;
    QVERIFY(reloaded.load(generated.projectFile));
    const QJsonObject saved = reloaded.toJson();
    QFile goldenFile(QStringLiteral(EDITING_GOLDEN_DIR "/edited_project.json"));
    const QJsonObject golden = goldenFile.open(QIODevice::ReadOnly)
                                   ? QJsonDocument::fromJson(goldenFile.readAll()).object()
                                   : QJsonObject();
    if (saved != golden)
        qWarning().noquote() << QJsonDocument(saved).toJson(QJsonDocument::Indented);
    QCOMPARE(saved, golden);
}

COMPOSITOR_TEST_MAIN(TestEditMetadataCompose)
#include "tst_edit_metadata_compose.moc"
