/*
 * Opens one project at a time and connects its parts: metadata, preview, subtitle generator,
 * export and history. Calls from QML go to the preview after a check that a project is open, and
 * the preview's pictures, times and pauses come back as this object's signals. Look changes arrive
 * through the bound EditMetadata, either as a refresh request or as one of the update calls. The
 * parts lean on one another, so openProject builds them in order of need and closeProject takes
 * them down with their users detached first.
 */
#include "OrvaneEditor.h"

#include "composition/VideoComposer.h"
#include "export/ExportController.h"
#include "frames/GLFrameData.h"
#include "history/HistoryListModel.h"
#include "preview/Preview.h"
#include "project/ProjectResourceCheck.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QJSEngine>
#include <QSysInfo>

OrvaneEditor::OrvaneEditor(QObject *parent)
    : QObject(parent)
{
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    // Takes the last dotted part, so "1.2.3" gives "3".
    const QString build = parts.isEmpty() ? QStringLiteral("unknown") : parts.last();
    qInfo().noquote() << "[Editor] 初始化，系统版本:" << QSysInfo::prettyProductName() << "| kernel:"
                      << QSysInfo::kernelType() << QSysInfo::kernelVersion() << "| productVersion:"
                      << QSysInfo::productVersion() << "| build:" << build;
}

// closeProject returns at once when no project is open, so the two picture slots are emptied here
// as well; after a real close these resets do nothing.
OrvaneEditor::~OrvaneEditor()
{
    closeProject();
    m_frame.reset();
    m_cropFrame.reset();
}

QString OrvaneEditor::projectName() const
{
    return m_metadata ? m_metadata->projectName : QString();
}

// Without an open project the answer is true, so a play button shows the paused state from the
// start.
bool OrvaneEditor::pause() const
{
    return !m_projectOpen || !m_preview || m_preview->isPaused();
}

bool OrvaneEditor::previewResolutionReduced() const
{
    return m_preview && m_preview->previewResolutionReduced();
}

// The view pointer serves only as a key and is not dereferenced. A view withdraws by reporting an
// empty size. The sizes outlive a project, and initPreview hands them to the next preview.
void OrvaneEditor::setPlaybackViewSize(const QObject *view, const QSize &pixels)
{
    if (pixels.isEmpty())
        m_playbackViews.remove(view);
    else
        m_playbackViews.insert(view, pixels);
    if (m_preview)
        m_preview->setPlaybackViewSize(playbackViewSize());
}

QSize OrvaneEditor::playbackViewSize() const
{
    QSize largest;
    // Width and height are maximised separately: 800x300 and 400x600 give 800x600, which covers
    // both views. With no view registered the result is the invalid default QSize, which counts as
    // empty.
    for (const QSize &size : m_playbackViews)
        largest = largest.expandedTo(size);
    return largest;
}

bool OrvaneEditor::openProject(const QString &metadataPath)
{
    if (m_projectOpen) {
        qWarning() << "[Editor] 项目已打开";
        return false;
    }
    if (!checkProjectResourcesExist(metadataPath)) {
        qCritical().noquote() << "[Editor] 项目资源不存在:" << metadataPath;
        return false;
    }
    if (!initMetadata(metadataPath))
        return false;
    m_metadataPath = metadataPath;
    if (!initPreview())
        return false;
    // Has to follow initPreview, because the generator's list is handed to the preview's composer.
    initSubtitleGenerator();
    if (const std::shared_ptr<VideoClipListModel> clips = m_metadata->videoClipListModel())
        connect(clips.get(), &VideoClipListModel::clipSpeedChanged, this, &OrvaneEditor::onVideoClipSpeedChanged);
    // The connections are made before the first picture is requested below, so that its arrival is
    // not missed.
    connect(m_preview.get(), &Preview::previewFrameReady, this, &OrvaneEditor::onGotPreviewFrame);
    connect(m_preview.get(), &Preview::cropFrameReady, this, &OrvaneEditor::onGotCropFrame);
    connect(m_preview.get(), &Preview::realTimeChanged, this, &OrvaneEditor::onRealTimeChanged);
    connect(m_preview.get(), &Preview::reachEndPause, this, &OrvaneEditor::onReachEndPause);
    m_projectOpen = true;
    m_preview->requestPeekFrame(0);
    m_exportController = std::make_shared<ExportController>(m_metadataPath);
    m_historyListModel = std::make_shared<HistoryListModel>();
    return true;
}

bool OrvaneEditor::initMetadata(const QString &path)
{
    if (path.isEmpty()) {
        qCritical() << "[Editor] 元数据路径为空";
        return false;
    }
    if (!QFileInfo::exists(path)) {
        qCritical().noquote() << "[Editor] 元数据文件不存在:" << path;
        return false;
    }
    m_metadata = std::make_shared<RecordMetadata>();
    if (!m_metadata->load(path)) {
        qCritical().noquote() << "[Editor] 元数据加载失败:" << path;
        return false;
    }
    emit projectNameChanged();
    return true;
}

bool OrvaneEditor::initPreview()
{
    m_preview = std::make_shared<Preview>();
    // Views may have reported their sizes before this preview existed, when they reached only
    // m_playbackViews. Passing the result on before init lets the preview start with it.
    m_preview->setPlaybackViewSize(playbackViewSize());
    if (!m_preview->init(m_metadata)) {
        // Dropped on failure because the other methods take a non-null m_preview as one they can
        // use.
        m_preview.reset();
        qCritical() << "[Editor] 预览初始化失败";
        return false;
    }
    const bool reduced = m_preview->previewResolutionReduced();
    if (reduced)
        qInfo() << "[Editor] 低端 GPU 检测：预览分辨率已降低";
    emit previewResolutionReducedChanged(reduced);
    return true;
}

void OrvaneEditor::initSubtitleGenerator()
{
    // The generator gets a plain pointer to the metadata, so it must be destroyed before
    // m_metadata is released; closeProject keeps that order.
    m_subtitleGenerator = std::make_shared<SubtitleGenerator>(m_metadata.get());
    SubtitleListModel *list = m_subtitleGenerator->subtitleListModel();
    if (!list)
        return;
    if (m_preview && m_preview->isInitialized() && m_preview->composer()) {
        m_preview->setSubtitleList(list);
        if (list->count() > 0)
            qDebug().noquote() << "[Compositor] 字幕数据源" << list->count() << "条";
    }
    // A change in the list needs only a redraw, since the composer already draws from that list. A
    // new position is part of the subtitle record, which has to be reloaded first, hence
    // refreshSubtitle.
    connect(list, &SubtitleListModel::subtitleDataChanged, this, &OrvaneEditor::onPropertyChanged);
    connect(m_subtitleGenerator.get(), &SubtitleGenerator::subtitlePositionChanged, this, [this] {
        if (m_projectOpen)
            refreshSubtitle();
    });
    connect(m_subtitleGenerator.get(), &SubtitleGenerator::subtitleGenerationCompleted, this,
            &OrvaneEditor::refreshSubtitle);
}

void OrvaneEditor::refreshSubtitle()
{
    if (!m_preview)
        return;
    // updateSubtitle reloads the record without drawing, so the refresh has to come after it.
    m_preview->updateSubtitle();
    m_preview->refreshLayerProperties();
}

void OrvaneEditor::closeProject()
{
    if (!m_projectOpen)
        return;
    m_historyListModel.reset();
    // The pictures go back while their compositor still exists.
    m_frame.reset();
    m_cropFrame.reset();
    // An export still running is cancelled and its worker joined before the controller goes.
    if (m_exportController)
        m_exportController->close();
    m_exportController.reset();
    if (m_preview) {
        // The disconnect comes first, or a picture emitted after the queue was cleared would be
        // queued again. Clearing drops every queued slot call to this object, not only pictures.
        disconnect(m_preview.get(), nullptr, this, nullptr);
        // Pictures still queued for us go now, while their compositor can take them back.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        m_preview->release();
    }
    if (m_metadata) {
        if (const std::shared_ptr<VideoClipListModel> clips = m_metadata->videoClipListModel())
            disconnect(clips.get(), nullptr, this, nullptr);
    }
    if (m_subtitleGenerator) {
        // The composer must not keep drawing from the list once the generator (its owner) is
        // gone; the generator's destruction also cancels a transcription still running.
        if (m_preview)
            m_preview->setSubtitleList(nullptr);
        // Detached before the reset, so that signals sent during the generator's destruction
        // cannot reach a half-closed editor.
        disconnect(m_subtitleGenerator.get(), nullptr, this, nullptr);
        if (SubtitleListModel *list = m_subtitleGenerator->subtitleListModel())
            disconnect(list, nullptr, this, nullptr);
        m_subtitleGenerator.reset();
    }
    m_preview.reset();
    m_metadata.reset();
    m_projectOpen = false;
    // m_preview is gone by now, so previewResolutionReduced also answers false to whoever reads it
    // in response.
    emit previewResolutionReducedChanged(false);
}

void OrvaneEditor::togglePause()
{
    if (!m_projectOpen || !m_preview)
        return;
    m_preview->togglePause();
    // The state is read back from the preview instead of assumed, so listeners hear what actually
    // resulted from the toggle.
    const bool paused = m_preview->isPaused();
    qInfo() << "OrvaneEditor::togglePause, isPause: " << paused;
    emit pauseChanged(paused);
}

void OrvaneEditor::startPlaybackDecoding()
{
    if (m_projectOpen && m_preview)
        m_preview->startPlaybackDecoding();
}

qint64 OrvaneEditor::convertDecodeMsToTimelineMs(qint64 decodeMs)
{
    return m_projectOpen && m_preview ? m_preview->convertDecodeMsToRealMs(decodeMs) : 0;
}

void OrvaneEditor::seekToFrameByMs(qint64 ms)
{
    if (!m_projectOpen || !m_preview)
        return;
    m_preview->seekToFrameByMs(ms);
    // While paused, playback delivers neither a picture nor a time, so both are provided here: a
    // peek for the picture and updateRealTime for the position. During playback the time comes
    // through realTimeChanged.
    if (m_preview->isPaused())
        m_preview->requestPeekFrame(ms, true);
    if (m_preview->isPaused())
        emit updateRealTime(ms);
}

void OrvaneEditor::peekFrameByMs(qint64 ms)
{
    if (m_projectOpen && m_preview)
        m_preview->requestPeekFrame(ms);
}

void OrvaneEditor::selectCropFrame(qint64 ms)
{
    if (m_projectOpen && m_preview)
        m_preview->selectCropFrame(ms);
}

// Packs the picture into the URL itself, so no temporary file is needed. Base64 turns 3 bytes into
// 4 characters, making the text a third longer than the PNG. A null image or a failed encoding
// gives an empty string.
QString OrvaneEditor::pngDataUrl(const QImage &image)
{
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QString();
    return QStringLiteral("data:image/png;base64,%1").arg(QString::fromLatin1(bytes.toBase64()));
}

QString OrvaneEditor::getCurrentPreviewFrameImageUrl(bool includeCamera)
{
    if (!m_projectOpen || !m_preview)
        return QString();
    return pngDataUrl(m_preview->currentFrameImage(includeCamera));
}

QString OrvaneEditor::getCurrentPreviewFrameImageUrl()
{
    return getCurrentPreviewFrameImageUrl(true);
}

QString OrvaneEditor::getCurrentPreviewCameraImageUrl()
{
    if (!m_projectOpen || !m_preview)
        return QString();
    return pngDataUrl(m_preview->currentCameraImage());
}

QRectF OrvaneEditor::getCurrentPreviewCameraOutputRectNorm()
{
    if (!m_preview || !m_preview->isInitialized())
        return QRectF(0, 0, 0, 0);
    return m_preview->currentCameraOutputRect();
}

SubtitleGenerator *OrvaneEditor::subtitleGenerator() const
{
    // An object without a parent that a method returns to QML would otherwise belong to the
    // JavaScript engine, whose garbage collector could delete it while the shared pointer still
    // holds it. The two getters below do the same.
    if (m_subtitleGenerator)
        QJSEngine::setObjectOwnership(m_subtitleGenerator.get(), QJSEngine::CppOwnership);
    return m_subtitleGenerator.get();
}

ExportController *OrvaneEditor::exportController() const
{
    if (m_exportController)
        QJSEngine::setObjectOwnership(m_exportController.get(), QJSEngine::CppOwnership);
    return m_exportController.get();
}

HistoryListModel *OrvaneEditor::historyListModel() const
{
    if (m_historyListModel)
        QJSEngine::setObjectOwnership(m_historyListModel.get(), QJSEngine::CppOwnership);
    return m_historyListModel.get();
}

bool OrvaneEditor::checkProjectResourcesExist(const QString &orvaneFilePath)
{
    return checkProjectResourceFiles(orvaneFilePath);
}

void OrvaneEditor::bindEditMetadata(QObject *editMetadata)
{
    // Detaches the former object first, so that one editor does not follow two sets of panels.
    // Passing null just unbinds.
    if (m_editMetadata)
        disconnect(m_editMetadata, nullptr, this, nullptr);
    m_editMetadata = editMetadata;
    if (!editMetadata)
        return;
    // Connected by text because only a QObject is known here. The names are checked at run time,
    // so they have to match EditMetadata's signals and this class's slots exactly.
    connect(editMetadata, SIGNAL(requestRefreshFrame()), this, SLOT(onPropertyChanged()), Qt::UniqueConnection);
    connect(editMetadata, SIGNAL(projectNameChanged()), this, SLOT(onEditedProjectNameChanged()),
            Qt::UniqueConnection);
}

void OrvaneEditor::onEditedProjectNameChanged()
{
    if (!m_historyListModel || m_metadataPath.isEmpty())
        return;
    // The entry is found by its metadata path, not by its name, which has already changed when
    // this runs.
    m_historyListModel->updateProjectName(m_metadataPath, m_metadata ? m_metadata->projectName : QString());
}

void OrvaneEditor::updateCanvasSize()
{
    if (m_projectOpen && m_preview && m_preview->isInitialized())
        m_preview->updateCanvasSize();
}

void OrvaneEditor::updateBackground()
{
    if (m_projectOpen && m_preview && m_preview->isInitialized())
        m_preview->updateBackground();
}

void OrvaneEditor::updateCursor()
{
    if (m_projectOpen && m_preview)
        m_preview->updateCursor();
}

void OrvaneEditor::updateSubtitle()
{
    if (m_projectOpen && m_preview)
        m_preview->updateSubtitle();
}

// Clip index and speed are ignored, since the preview reloads its playback clips as a whole.
void OrvaneEditor::onVideoClipSpeedChanged(int, double)
{
    if (m_preview)
        m_preview->reloadPlaybackClips();
}

// The slot owns the returned object, and the next picture for the same slot destroys it. Receivers
// of updateFrame and updateCropFrame must therefore not keep the pointer beyond that.
FrameData *OrvaneEditor::frameDataFor(const PreviewFrame &frame, std::unique_ptr<FrameData> &slot)
{
    auto data = std::make_unique<GLFrameData>(frame.texture, this);
    data->setSize(frame.size);
    data->setGeometry(QRect(QPoint(0, 0), frame.size));
    // A separate chroma texture marks the picture as NV12, which stores brightness and colour in
    // two planes. With a single texture it is treated as BGRA.
    data->setTextureFormat(frame.texture && frame.texture->uvTexture ? FrameData::TextureFormat_NV12
                                                                     : FrameData::TextureFormat_BGRA8);
    data->setTimestampMs(frame.timelineMs);
    slot = std::move(data);
    return slot.get();
}

void OrvaneEditor::onGotPreviewFrame(const PreviewFrame &frame)
{
    if (frame.isNull())
        return;
    // Frames composed before a canvas change arrive after it; they are dropped.
    const QSize canvas = m_preview ? m_preview->composeSize() : QSize();
    // After a change from 1920x1080 to 1080x1920, a late picture of the former size ends here. An
    // empty canvas size means there is nothing to compare with, and the picture passes.
    if (!canvas.isEmpty() && canvas != frame.size)
        return;
    emit updateFrame(frameDataFor(frame, m_frame));
}

// Crop pictures have their own slot, so a new one does not destroy the preview picture still on
// display.
void OrvaneEditor::onGotCropFrame(const PreviewFrame &frame)
{
    if (frame.isNull())
        return;
    emit updateCropFrame(frameDataFor(frame, m_cropFrame));
}

void OrvaneEditor::onRealTimeChanged(qlonglong timeMs)
{
    emit updateRealTime(timeMs);
}

// Serves both EditMetadata's refresh requests and changes in the subtitle list; the preview
// rereads the layer properties and redraws.
void OrvaneEditor::onPropertyChanged()
{
    if (m_projectOpen && m_preview)
        m_preview->refreshLayerProperties();
}

// The preview pauses by itself at the end, without togglePause, so the change has to be announced
// here or the play button would still show playback.
void OrvaneEditor::onReachEndPause()
{
    emit pauseChanged(true);
}
