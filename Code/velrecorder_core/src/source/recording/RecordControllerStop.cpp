// Pause, resume, stop, restart and delete of a RecordController, the duration clock, the disk
// guard and the routing of frames and audio into the session.
#include "RecordController.h"

#include "audio/AudioManager.h"
#include "frames/FrameData.h"
#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "recording/SystemController.h"
#include "recording/ZoomEventTracker.h"
#include "common/AtomicFileWrite.h"
#include "project/RecordMetadata.h"
#include "recording/AudioEncoder.h"
#include "recording/RecordSession.h"
#include "recording/VideoThumbnail.h"
#include "values/LayerInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// A default-constructed QJSValue is undefined and so not callable; callers inside the program,
// such as the disk guard, pass one when nobody waits for an answer.
void callBack(QJSValue callback, const QJSValueList &arguments = {})
{
    if (callback.isCallable())
        callback.call(arguments);
}

// Shared by every controller and kept across recordings: the disk is looked at on every tenth
// duration tick.
int s_durationTicks = 0;

} // namespace

// The order matters: queued sound is delivered while the status is still Recording and the session
// is not yet paused, because the two audio slots drop blocks in any other state. Only then do the
// session, the zoom tracker and the duration clock halt.
void RecordController::pauseRecord()
{
    if (m_recordStatus != RecordStatus_Recording) {
        qWarning().noquote() << "[Record] 非录制状态，无法暂停";
        return;
    }
    if (!m_session) {
        qWarning().noquote() << "[Record] 会话不存在";
        return;
    }
    deliverPendingAudio();
    m_session->pause();
    if (m_zoomEventTracker)
        m_zoomEventTracker->pauseRecording();
    m_durationTimer->stop();
    // Wall-clock milliseconds, the clock onDurationTimerTimeout reads; resumeRecord adds the span
    // from here to m_pausedTotal.
    m_pauseStart = QDateTime::currentMSecsSinceEpoch();
    setRecordStatus(RecordStatus_Paused);
    qDebug().noquote() << "[Record] 已暂停";
}

void RecordController::resumeRecord()
{
    if (m_recordStatus != RecordStatus_Paused) {
        qWarning().noquote() << "[Record] 非暂停状态，无法恢复";
        return;
    }
    if (!m_session) {
        qWarning().noquote() << "[Record] 会话不存在";
        return;
    }
    m_session->resume();
    if (m_zoomEventTracker)
        m_zoomEventTracker->resumeRecording();
    // One clock reading serves both uses: sound captured before it is cut off by audioSince, and
    // the pause ends at it. A pause from 10000 to 14000 adds 4000 ms, so the shown duration goes
    // on from where it stood.
    m_audioAcceptFromMs = QDateTime::currentMSecsSinceEpoch();
    m_pausedTotal += m_audioAcceptFromMs - m_pauseStart;
    m_durationTimer->start();
    setRecordStatus(RecordStatus_Recording);
    qDebug().noquote() << "[Record] 已恢复";
}

void RecordController::onDurationTimerTimeout()
{
    if (m_recordStatus != RecordStatus_Recording)
        return;
    // With m_startTime 1000, 4000 ms of pauses and the clock at 20000 this gives 15000 ms.
    m_recordDuration = QDateTime::currentMSecsSinceEpoch() - m_pausedTotal - m_startTime;
    emit recordDurationChanged();
    if (++s_durationTicks >= 10) {
        // Reset before the check, because the check may stop the recording while the counter
        // outlives it.
        s_durationTicks = 0;
        checkDiskSpaceAndStopIfNeeded();
    }
}

void RecordController::checkDiskSpaceAndStopIfNeeded()
{
    if (m_recordStatus != RecordStatus_Recording)
        return;
    // The volume that matters is the one the session writes to; the output directory stands in
    // when there is no session.
    const QString path = m_session ? m_session->sessionFolder() : m_recordOutputDir;
    if (path.isEmpty())
        return;
    const qint64 bytes = m_freeSpaceSource(path);
    // A negative answer means unknown, and an unknown amount does not end a recording.
    if (bytes < 0) {
        qWarning().noquote() << "[Record] 无法获取磁盘空间:" << path;
        return;
    }
    // The division rounds down: half a megabyte short of the limit counts as 499 and stops,
    // exactly 500 goes on.
    const qint64 freeMB = bytes / (1024 * 1024);
    if (freeMB >= kMinFreeDiskMB)
        return;
    qWarning().noquote() << "[Record] 磁盘不足 剩余:" << freeMB << "MB 阈值:" << kMinFreeDiskMB << "MB";
    // The signal has to follow the stop, since stopRecord sets m_lastStoppedProjectPath for the
    // session it ends.
    stopRecord(QJSValue(), QJSValue());
    emit recordStoppedDueToDiskSpace(freeMB, m_lastStoppedProjectPath);
}

// The frame is deleted as soon as pushFrame returns, so nothing further down may keep the pointer.
void RecordController::onFrameReceived(QString layerId, FrameData *frame)
{
    if (!frame)
        return;
    if (!layerId.isEmpty() && m_session && m_recordStatus == RecordStatus_Recording)
        m_session->pushFrame(layerId, frame);
    // The controller is the final owner of every frame the layer manager signals.
    delete frame;
}

// Cuts the sound that came before fromMs off the front of a block and returns the rest, with a
// frameCount of 0 when nothing is left. A block of 480 frames at 48000 Hz stamped 1000 begins at
// 990; with fromMs 994, 4 * 48000 / 1000 = 192 frames go and 288 stay.
AudioData RecordController::audioSince(const AudioData &block, qint64 fromMs)
{
    // A block's time stamp is when it was read, so its sound lies just before it. Blocks reach
    // the GUI thread late when it is busy; what was captured before the start or during a pause
    // must not reach the recording.
    const int rate = block.format.sampleRate;
    const int frameBytes = block.format.bytesPerFrame();
    // Without a rate and a frame size no start time can be computed, so such a block goes through
    // unchanged.
    if (rate <= 0 || frameBytes <= 0 || block.frameCount <= 0)
        return block;
    const qint64 soundStartMs = block.timestamp - qint64(block.frameCount) * 1000 / rate;
    if (soundStartMs >= fromMs)
        return block;
    // Capped at the whole block: one that ended before fromMs would otherwise leave a negative
    // frameCount.
    const qint64 late = qMin<qint64>(block.frameCount, (fromMs - soundStartMs) * rate / 1000);
    AudioData kept = block;
    kept.frameCount = block.frameCount - int(late);
    // Cut in whole frames, so that the channels stay in step: 192 frames of 4 bytes are 768 bytes.
    // The time stamp stays as it is, because it marks the end of the block and only the front was
    // cut.
    kept.data = block.data.mid(qsizetype(late) * frameBytes);
    return kept;
}

// A track without an encoder drops its blocks here. Callers must have checked m_session first.
void RecordController::routeAudio(AudioEncoder *encoder, const AudioData &audioData)
{
    if (!encoder)
        return;
    const AudioData kept = audioSince(audioData, m_audioAcceptFromMs);
    if (kept.frameCount > 0)
        encoder->pushAudio(kept, m_session->currentTimestamp());
}

void RecordController::deliverPendingAudio()
{
    // Blocks captured before a pause or stop may still wait in the GUI thread's queue (the
    // captures post them from their threads); they belong to the recording.
    if (m_audioManager)
        QCoreApplication::sendPostedEvents(m_audioManager, QEvent::MetaCall);
    // The manager's queue goes first: if its calls post further ones to this object, they are
    // still caught here, before the caller goes on.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// pauseRecord and resumeRecord change the session's state and the controller's status one after
// the other, so both are asked; a block handled between the two changes is dropped.
void RecordController::onAudioCaptured(AudioData audioData)
{
    if (!m_session || m_recordStatus != RecordStatus_Recording || !m_session->isRecording() || m_session->isPaused())
        return;
    routeAudio(m_session->audioEncoder(), audioData);
}

void RecordController::onMicrophoneCaptured(AudioData audioData)
{
    if (!m_session || m_recordStatus != RecordStatus_Recording || !m_session->isRecording() || m_session->isPaused())
        return;
    routeAudio(m_session->microphoneEncoder(), audioData);
}

// Runs the whole stop in one call: captures and tracker end, the session drains and saves its
// project file, the thumbnail path is added to that file, and the session is destroyed. What is
// needed afterwards is copied out of the session before that. A thumbnail that fails does not fail
// the stop: onSuccess still gets the project path and the duration.
void RecordController::stopRecord(QJSValue onSuccess, QJSValue onFailure)
{
    if (m_recordStatus != RecordStatus_Recording && m_recordStatus != RecordStatus_Paused) {
        const QString message = QStringLiteral("当前未在录制状态");
        qWarning().noquote() << "[Record]" << message;
        callBack(onFailure, {message});
        return;
    }
    if (!m_session) {
        const QString message = QStringLiteral("录制会话不存在");
        qWarning().noquote() << "[Record]" << message;
        // Without a session there is nothing to finish; going to Idle keeps the controller from
        // staying in a state no stop could leave.
        setRecordStatus(RecordStatus_Idle);
        callBack(onFailure, {message});
        return;
    }
    m_durationTimer->stop();
    invalidatePendingWork();
    // A paused recording needs no delivery, since the audio slots ignore blocks outside Recording.
    if (m_recordStatus == RecordStatus_Recording)
        deliverPendingAudio();
    if (m_audioManager) {
        m_audioManager->stopAudioCapture();
        m_audioManager->stopMicrophoneCapture();
    }
    RecordMetadata *metadata = m_session->metadata();
    if (m_zoomEventTracker) {
        // An open zoom event is closed before the tracker stops, and the track paths are merged
        // before the session stops: its stop saves the metadata, and paths added later would be
        // missing from the file.
        m_zoomEventTracker->endActiveZoomEvent();
        m_zoomEventTracker->stopRecording();
        const QMap<int, QString> tracks = m_zoomEventTracker->savedTrackPaths();
        for (auto it = tracks.cbegin(); it != tracks.cend(); ++it)
            metadata->mouseTrackPaths.insert(it.key(), it.value());
    }

    const LayerInfo *screenLayer = firstScreenLayer();
    const QString thumbnailLayerId = screenLayer ? screenLayer->layerId() : QString();
    const QRect region = screenLayer ? screenLayer->sourceRegion() : QRect();
    const QString videoPath = thumbnailLayerId.isEmpty() ? QString() : metadata->layerVideoPaths.value(thumbnailLayerId);

    const QString sessionId = m_session->sessionId();
    // Read before the stop, because currentTimestamp returns 0 once the session no longer records.
    // For a paused session it is the time at which the pause began.
    const qint64 duration = m_session->isRecording() ? m_session->currentTimestamp() : 0;
    const QString sessionFolder = m_session->sessionFolder();
    const QString projectPath = metadata->projectFilePath();

    // Blocks until the encoders are done and the metadata is saved; the thumbnail and the JSON
    // below need both files complete.
    m_session->stop();
    qDebug().noquote() << "[Record] 停止 会话:" << sessionId << "时长:" << duration << "ms" << projectPath;

    const QString thumbnailPath = generateThumbnail(videoPath, region, sessionFolder);
    if (!thumbnailPath.isEmpty() && !projectPath.isEmpty()) {
        // The session saved this file before there was a thumbnail, so it is read back and given
        // one more key while the others stay. When reading, parsing or writing fails, the stop
        // simply goes on.
        QFile file(projectPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
            file.close();
            if (!document.isNull() && document.isObject()) {
                QJsonObject object = document.object();
                object.insert(QStringLiteral("thumbnailPath"), thumbnailPath);
                if (AtomicFileWrite::write(projectPath, QJsonDocument(object).toJson(QJsonDocument::Indented))
                    == AtomicFileWrite::Written)
                    qDebug().noquote() << "[Record] 缩略图路径已写入元数据";
            }
        }
    }

    destroySession();
    resetDuration();
    // Set after the session and the clock are cleared, so that listeners of the status find
    // nothing of the ended recording.
    setRecordStatus(RecordStatus_Idle);
    restoreDesktop();
    qDebug().noquote() << "[Record] 资源已清空 Idle";

    if (m_historyListModel && !projectPath.isEmpty()) {
        m_historyListModel->addHistory(projectPath);
        qDebug().noquote() << "[Record] 已加入历史:" << projectPath;
    }
    m_lastStoppedProjectPath = projectPath;
    // QJSValue has no constructor for 64-bit integers; a double holds a count of milliseconds
    // exactly up to 2^53.
    callBack(onSuccess, {projectPath, double(duration)});
}

QString RecordController::generateThumbnail(const QString &videoPath, const QRect &region, const QString &folder)
{
    return VideoThumbnail::generate(videoPath, region, folder);
}

void RecordController::resetDuration()
{
    m_recordDuration = 0;
    m_startTime = 0;
    m_pausedTotal = 0;
    m_pauseStart = 0;
    emit recordDurationChanged();
}

// Shows both whatever the hide options say, so an option switched off during the recording cannot
// leave the desktop hidden.
void RecordController::restoreDesktop()
{
    if (!m_systemController)
        return;
    m_systemController->showTaskbar();
    m_systemController->showDesktopIcons();
}

void RecordController::restartRecord()
{
    qDebug().noquote() << "[Record] 重新录制...";
    // Checked before the cleanup: without layers the present recording would be thrown away with
    // nothing to follow it.
    LayerListModel *model = m_layerManager ? m_layerManager->layerListModel() : nullptr;
    if (!model || model->rowCount() == 0) {
        qWarning().noquote() << "[Record] 无图层配置，无法重新录制";
        return;
    }
    cleanupCurrentRecording();
    if (startRecord(RecordQuality_Best, -1, QJSValue(), QJSValue()))
        qDebug().noquote() << "[Record] 重新录制已开始";
    else
        qWarning().noquote() << "[Record] 重新录制失败";
}

void RecordController::deleteRecord()
{
    qDebug().noquote() << "[Record] 删除录制...";
    // The session goes before the layers do, since it reads the layer list when frames arrive.
    cleanupCurrentRecording();
    if (m_layerManager)
        m_layerManager->clearAllLayers();
    if (m_zoomEventTracker)
        m_zoomEventTracker->stopTracking();
    qDebug().noquote() << "[Record] 已删除 Idle";
}

// Has to run after the session's stop, which ends the writing, and before destroySession, which
// takes the paths away. A session without an id never created a folder.
void RecordController::discardSessionFiles()
{
    if (!m_session || m_session->sessionId().isEmpty())
        return;
    const QString folder = m_session->sessionFolder();
    if (!folder.isEmpty() && QFileInfo::exists(folder)) {
        if (QDir(folder).removeRecursively())
            qDebug().noquote() << "[Record] 已删输出目录:" << folder;
        else
            qWarning().noquote() << "[Record] 删除输出目录失败:" << folder;
    }
    // The stop that ended the recording saved its project file; a discarded recording keeps none.
    const QString projectPath = m_session->metadata()->projectFilePath();
    if (QFileInfo::exists(projectPath) && !QFile::remove(projectPath))
        qWarning().noquote() << "[Record] 删除工程文件失败:" << projectPath;
}

// Ends a recording without keeping it: no queued sound is delivered and no thumbnail or history
// entry is made. In other states the first part is skipped, and the rest still clears the session
// and leads to Idle.
void RecordController::cleanupCurrentRecording()
{
    invalidatePendingWork();
    if (m_recordStatus == RecordStatus_Recording || m_recordStatus == RecordStatus_Paused) {
        m_durationTimer->stop();
        if (m_audioManager) {
            m_audioManager->stopAudioCapture();
            m_audioManager->stopMicrophoneCapture();
        }
        if (m_zoomEventTracker) {
            m_zoomEventTracker->endActiveZoomEvent();
            m_zoomEventTracker->stopRecording();
        }
        if (m_session)
            m_session->stop();
    }
    discardSessionFiles();
    destroySession();
    resetDuration();
    setRecordStatus(RecordStatus_Idle);
    restoreDesktop();
}
