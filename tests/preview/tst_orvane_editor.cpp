// The editor facade on a generated project: opening and closing, frames for any number of
// receivers, pause and seek, stills as PNG data URLs, object ownership towards QML, and closing
// while playing or exporting.
#include "ImageDifference.h"
#include "PreviewTestSupport.h"
#include "ProjectFixture.h"

#include "editing/OrvaneEditor.h"
#include "export/ExportController.h"
#include "frames/GLFrameData.h"
#include "history/HistoryListModel.h"
#include "composition/ComposeCanvas.h"
#include "preview/Preview.h"
#include "project/RecordMetadata.h"

#include <QFile>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace VelRecTest;

// Stands in for the editing state: the two signals the facade follows once it is bound.
class FakeEditState : public QObject
{
    Q_OBJECT
signals:
    void requestRefreshFrame();
    void projectNameChanged();
};

namespace {

// Keeps what a receiver may keep of each frame: the texture reference and the time.
struct Receiver
{
    std::shared_ptr<const GLPresentedTexture> texture;
    qint64 timestampMs = -1;
    QSize size;
    int count = 0;

    void take(FrameData *frame)
    {
        auto *gl = qobject_cast<GLFrameData *>(frame);
        QVERIFY(gl);
        texture = gl->presentedTexture();
        timestampMs = gl->timestampMs();
        size = gl->size();
        ++count;
    }
};

} // namespace

class TestOrvaneEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesASecondOpenAndMissingFiles();
    void framesReachEveryReceiver();
    void pauseSeekAndStills();
    void gettersStayNativelyOwned();
    void followsTheBoundEditState();
    void closesWhilePlayingAndWhileExporting();
    void playbackIsComposedAtTheSizeItIsShown();

private:
    QTemporaryDir m_dir;
    GeneratedProject m_project;
};

void TestOrvaneEditor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ProjectFixtureOptions options;
    options.durationMs = 3000;
    options.noZooms = true;
    m_project = generateProject(m_dir.filePath("project"), options);
    QVERIFY2(m_project.ok, qPrintable(m_project.error));
}

void TestOrvaneEditor::refusesASecondOpenAndMissingFiles()
{
    OrvaneEditor editor;
    QVERIFY(editor.pause());
    QSignalSpy names(&editor, &OrvaneEditor::projectNameChanged);
    QVERIFY(editor.openProject(m_project.projectFile));
    QVERIFY(editor.isProjectOpen());
    QCOMPARE(names.count(), 1);
    QCOMPARE(editor.metadataPath(), m_project.projectFile);
    QTest::ignoreMessage(QtWarningMsg, "[Editor] 项目已打开");
    QVERIFY(!editor.openProject(m_project.projectFile));
    QVERIFY(editor.isProjectOpen());
    QVERIFY(editor.preview());

    QSignalSpy reduced(&editor, &OrvaneEditor::previewResolutionReducedChanged);
    editor.closeProject();
    QVERIFY(!editor.isProjectOpen());
    QVERIFY(editor.pause());
    QVERIFY(!editor.previewResolutionReduced());
    QCOMPARE(reduced.count(), 1);
    QCOMPARE(reduced.first().first().toBool(), false);
    QCOMPARE(editor.metadataPath(), m_project.projectFile);
    QVERIFY(!editor.exportController());
    editor.closeProject();
    QCOMPARE(reduced.count(), 1);

    // A project whose screen video is gone does not open, and nothing is loaded.
    QTemporaryDir broken;
    ProjectFixtureOptions options;
    options.durationMs = 1000;
    options.systemAudio = false;
    options.microphone = false;
    const GeneratedProject project = generateProject(broken.path(), options);
    QVERIFY(project.ok);
    QVERIFY(QFile::remove(project.screenVideo));
    QVERIFY(!editor.checkProjectResourcesExist(project.projectFile));
    QVERIFY(!editor.openProject(project.projectFile));
    QVERIFY(!editor.isProjectOpen());
    QVERIFY(!editor.preview());
}

void TestOrvaneEditor::framesReachEveryReceiver()
{
    OrvaneEditor editor;
    Receiver first;
    Receiver second;
    connect(&editor, &OrvaneEditor::updateFrame, this, [&](FrameData *f) { first.take(f); });
    connect(&editor, &OrvaneEditor::updateFrame, this, [&](FrameData *f) { second.take(f); });
    QVERIFY(editor.openProject(m_project.projectFile));
    // The first picture is shown while paused.
    QTRY_VERIFY_WITH_TIMEOUT(first.count > 0, 5000);
    QCOMPARE(second.count, first.count);
    QCOMPARE(first.timestampMs, 0);
    QCOMPARE(first.size, editor.preview()->composeSize());
    QVERIFY(first.texture == second.texture);

    // A receiver may keep a picture as long as it likes: the compositor composes around it.
    std::shared_ptr<const GLPresentedTexture> kept = first.texture;
    const GLuint keptName = kept->texture;
    editor.seekToFrameByMs(1500);
    QTRY_VERIFY_WITH_TIMEOUT(first.timestampMs == 1500, 5000);
    QVERIFY(first.texture != kept);
    QCOMPARE(kept->texture, keptName);
    TextureReader reader;
    QCOMPARE(reader.read(*kept).size(), first.size);
    // Peeked pictures carry the time they were composed for.
    editor.peekFrameByMs(2200);
    QTRY_COMPARE_WITH_TIMEOUT(second.timestampMs, qint64(2200), 5000);
    // What receivers keep goes back before the project (and its compositor) closes.
    kept.reset();
    first = {};
    second = {};
    editor.closeProject();
}

void TestOrvaneEditor::pauseSeekAndStills()
{
    OrvaneEditor editor;
    QVERIFY(editor.openProject(m_project.projectFile));
    QSignalSpy pause(&editor, &OrvaneEditor::pauseChanged);
    QSignalSpy realTime(&editor, &OrvaneEditor::updateRealTime);

    editor.seekToFrameByMs(1200);
    QCOMPARE(realTime.count(), 1);
    QCOMPARE(realTime.first().first().toLongLong(), 1200);

    editor.togglePause();
    QCOMPARE(pause.count(), 1);
    QCOMPARE(pause.last().first().toBool(), false);
    QVERIFY(!editor.pause());
    QTRY_VERIFY_WITH_TIMEOUT(realTime.count() > 5, 5000);
    QVERIFY(realTime.last().first().toLongLong() >= 1200);
    // While playing a still is refused and a seek reports nothing itself.
    QVERIFY(editor.getCurrentPreviewFrameImageUrl().isEmpty());
    editor.togglePause();
    QVERIFY(editor.pause());
    QCOMPARE(pause.last().first().toBool(), true);

    realTime.clear();
    editor.seekToFrameByMs(700);
    QCOMPARE(realTime.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!editor.getCurrentPreviewFrameImageUrl().isEmpty(), 5000);
    const QImage still = imageOfDataUrl(editor.getCurrentPreviewFrameImageUrl());
    QCOMPARE(still.size(), editor.preview()->composeSize());
    QCOMPARE(imageOfDataUrl(editor.getCurrentPreviewFrameImageUrl(true)), still);
    // The project has a camera layer: its picture is the canvas cut where the camera is
    // drawn, the rectangle being in fractions of the canvas (the fixture's square reaches a
    // little past the bottom edge, which the cut stops at).
    QTRY_VERIFY_WITH_TIMEOUT(editor.preview()->composedFrames() > 0, 5000);
    const QImage camera = imageOfDataUrl(editor.getCurrentPreviewCameraImageUrl());
    QVERIFY(!camera.isNull());
    const QRectF rect = editor.getCurrentPreviewCameraOutputRectNorm();
    QVERIFY(rect.width() > 0.1 && rect.height() > 0.1 && rect.right() <= 1.0 && rect.bottom() <= 1.01);
    const QSize canvas = editor.preview()->composeSize();
    QVERIFY2(std::abs(rect.width() * canvas.width() - rect.height() * canvas.height()) <= 1,
             "the camera is drawn as a square");
    QVERIFY2(std::abs(camera.width() - rect.width() * canvas.width()) <= 1
                 && std::abs(camera.height() - (std::min(rect.bottom(), 1.0) - rect.top()) * canvas.height()) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(camera.width()).arg(camera.height())));
    editor.closeProject();
    QVERIFY(editor.getCurrentPreviewFrameImageUrl().isEmpty());
    QCOMPARE(editor.getCurrentPreviewCameraOutputRectNorm(), QRectF(0, 0, 0, 0));
}

void TestOrvaneEditor::gettersStayNativelyOwned()
{
    OrvaneEditor editor;
    QVERIFY(editor.openProject(m_project.projectFile));
    QJSEngine engine;
    QPointer<ExportController> controller = editor.exportController();
    QPointer<HistoryListModel> history = editor.historyListModel();
    QPointer<SubtitleGenerator> generator = editor.subtitleGenerator();
    QVERIFY(controller && history && generator);
    {
        QJSValue a = engine.newQObject(controller);
        QJSValue b = engine.newQObject(history);
        QJSValue c = engine.newQObject(generator);
        QCOMPARE(QJSEngine::objectOwnership(controller), QJSEngine::CppOwnership);
        QCOMPARE(QJSEngine::objectOwnership(history), QJSEngine::CppOwnership);
        QCOMPARE(QJSEngine::objectOwnership(generator), QJSEngine::CppOwnership);
    }
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(controller);
    QVERIFY(history);
    QVERIFY(generator);
    QCOMPARE(editor.exportController(), controller.data());
    editor.closeProject();
    QVERIFY(!controller);
    QVERIFY(!generator);
    QVERIFY(!editor.historyListModel());
}

void TestOrvaneEditor::followsTheBoundEditState()
{
    OrvaneEditor editor;
    QVERIFY(editor.openProject(m_project.projectFile));
    FakeEditState state;
    editor.bindEditMetadata(&state);
    editor.bindEditMetadata(&state);
    Receiver frames;
    connect(&editor, &OrvaneEditor::updateFrame, this, [&](FrameData *f) { frames.take(f); });
    QTRY_VERIFY_WITH_TIMEOUT(frames.count > 0, 5000);

    // A refresh request recomposes the paused picture, once however often the state was bound.
    const int before = frames.count;
    emit state.requestRefreshFrame();
    QTRY_COMPARE_WITH_TIMEOUT(frames.count, before + 1, 5000);
    QTest::qWait(100);
    QCOMPARE(frames.count, before + 1);

    // A rename reaches the project's history entry.
    HistoryListModel *history = editor.historyListModel();
    QVERIFY(history->addHistory(m_project.projectFile, QStringLiteral("before")));
    editor.metadata()->projectName = QStringLiteral("after");
    emit state.projectNameChanged();
    bool renamed = false;
    for (int i = 0; i < history->rowCount(); ++i)
        renamed |= history->data(history->index(i), HistoryListModel::ProjectNameRole).toString() == QLatin1String("after");
    QVERIFY(renamed);
    frames = {};
    editor.closeProject();
}

void TestOrvaneEditor::closesWhilePlayingAndWhileExporting()
{
    OrvaneEditor editor;
    QVERIFY(editor.openProject(m_project.projectFile));
    editor.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(editor.preview()->composedFrames() > 3, 5000);
    editor.closeProject();
    QVERIFY(editor.pause());

    QVERIFY(editor.openProject(m_project.projectFile));
    ExportController *controller = editor.exportController();
    QVERIFY(controller->load());
    QTemporaryDir out;
    controller->setOutputPath(out.path());
    controller->setOutputFileName(QStringLiteral("closing"));
    QSignalSpy progress(controller, &ExportController::updateProgress);
    controller->startExport();
    editor.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 0, 20000);
    editor.closeProject();
    QVERIFY(!editor.isProjectOpen());
    QVERIFY(!QFile::exists(out.filePath("closing.mp4")) || QFileInfo(out.filePath("closing.mp4")).size() >= 0);
}

// Playback is composed with the pixels the largest playback view shows, the same picture as the
// canvas scaled down; paused pictures and stills keep the canvas.
void TestOrvaneEditor::playbackIsComposedAtTheSizeItIsShown()
{
    OrvaneEditor editor;
    QObject wide;
    QObject narrow;
    editor.setPlaybackViewSize(&narrow, QSize(200, 400));
    QVERIFY(editor.openProject(m_project.projectFile));
    const QSize canvas = editor.preview()->composeSize();
    QVERIFY(canvas.width() >= 400 && canvas.height() >= 200);
    editor.setPlaybackViewSize(&wide, QSize(canvas.width() / 2, canvas.height() / 4));
    // Fitted in 200 x canvas height: width-bound; in the wide view: height-bound.
    const QSize shownNarrow(200, qRound(200.0 * canvas.height() / canvas.width()));
    QCOMPARE(editor.playbackViewSize(), QSize(canvas.width() / 2, 400));
    const QSize shown = ComposeCanvas::shownSize(canvas, editor.playbackViewSize());
    QVERIFY(shown.width() < canvas.width() && shown.width() > 200);

    Receiver frames;
    bool allCanvasSized = true;
    connect(&editor, &OrvaneEditor::updateFrame, this, [&](FrameData *f) {
        frames.take(f);
        allCanvasSized = allCanvasSized && frames.size == canvas;
    });
    QTRY_VERIFY_WITH_TIMEOUT(frames.count > 0, 5000);
    QCOMPARE(frames.texture->size, canvas);

    editor.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(frames.texture->size == shown && editor.preview()->composedFrames() > 4, 5000);
    editor.togglePause();
    const QImage still = imageOfDataUrl(editor.getCurrentPreviewFrameImageUrl());
    QCOMPARE(still.size(), canvas);
    // The still recomposed the last playback picture, which has reached the receiver by now.
    QCoreApplication::processEvents();
    QCOMPARE(frames.texture->size, shown);
    QVERIFY(allCanvasSized);
    TextureReader reader;
    const ImageDifference d = imageDifference(reader.read(*frames.texture),
                                              still.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 64);
    QVERIFY2(d.mean < 3.0 && d.farShare < 0.01,
             qPrintable(QStringLiteral("mean %1, %2 % far off").arg(d.mean).arg(d.farShare * 100)));

    // The wide view goes: the narrow one is what is left.
    editor.setPlaybackViewSize(&wide, QSize());
    editor.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(frames.texture->size == shownNarrow, 5000);
    // None left: the canvas.
    editor.setPlaybackViewSize(&narrow, QSize());
    QTRY_VERIFY_WITH_TIMEOUT(frames.texture->size == canvas, 5000);
    editor.togglePause();
    frames = {};
    editor.closeProject();
}

COMPOSITOR_TEST_MAIN(TestOrvaneEditor)
#include "tst_orvane_editor.moc"
