/*
 * Runs one recording at a time, from start through pause and resume to stop, restart or deletion,
 * as a status machine around a single session object. A start checks layers and capture, builds
 * the session, brings up the sound, starts the session and the mouse tracking, and sets the
 * recording status last. Pictures reach the session through a route shared with the layer manager
 * or through a frame slot, while sound is cut by time to the recorded span. A stop has two halves:
 * a snapshot is taken and the encoders drain in the background, then the thumbnail, history entry
 * and callback follow. Generation counters turn late timers and queued calls of an earlier
 * recording into no-ops.
 */
#include "RecordController.h"

#include "audio/AudioCapture.h"
#include "audio/AudioManager.h"
#include "frames/FrameData.h"
#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"
#include "project/RecordMetadata.h"
#include "recording/CapturedFrameRoute.h"
#include "recording/AudioEncoder.h"
#include "recording/RecordSession.h"
#include "recording/SystemController.h"
#include "recording/VideoThumbnail.h"
#include "recording/ZoomEventTracker.h"
#include "screen/ScreenCapture.h"
#include "values/LayerInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <cmath>
#include <sys/statvfs.h>

namespace {

// Needs an enum known to the meta-object system. A value without a key gives a null pointer from
// valueToKey, which fromLatin1 turns into an empty string, so the log just shows nothing there.
template<typename Enum>
QString enumKey(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

// A default QJSValue is undefined and not callable, so callers pass QJSValue() when nobody wants
// to be told.
void callBack(QJSValue callback, const QJSValueList &arguments = {})
{
    if (callback.isCallable())
        callback.call(arguments);
}

// Both numbers go to the session together. A lower qp means finer quantisation, hence a better
// picture and larger files.
struct QualityChoice
{
    int level;
    int qp;
};

QualityChoice qualityChoice(RecordController::RecordQuality quality)
{
    switch (quality) {
    case RecordController::RecordQuality_Best:
        return {0, 10};
    case RecordController::RecordQuality_High:
        return {1, 18};
    case RecordController::RecordQuality_Medium:
        return {2, 23};
    case RecordController::RecordQuality_Low:
        return {3, 28};
    }
    // Reached by a number outside the enum, which a cast can produce; it is treated like the High
    // choice.
    return {1, 18};
}

QString defaultOutputDir()
{
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // Qt returns an empty string when it cannot determine the location, and the folder would then
    // land at the file system's root.
    if (!movies.isEmpty())
        return movies + QStringLiteral("/Tarvoli Recorder");
    return QDir::homePath() + QStringLiteral("/Videos/Tarvoli Recorder");
}

// Shared by every controller and kept across recordings: the disk is looked at on every tenth
// duration tick.
int s_durationTicks = 0;

} // namespace

// The disk and capture checks start out as the system's own and can be replaced through their
// setters. The timer is connected here once and runs only between a start or resume and the next
// pause or stop.
RecordController::RecordController(QObject *parent)
    : QObject(parent)
    , m_recordOutputDir(defaultOutputDir())
    , m_durationTimer(new QTimer(this))
    , m_freeSpaceSource(&RecordController::systemFreeBytes)
    , m_captureCheck(&RecordController::systemCaptureCheck)
    , m_frameRoute(std::make_shared<CapturedFrameRoute>())
{
    m_durationTimer->setInterval(kDurationIntervalMs);
    connect(m_durationTimer, &QTimer::timeout, this, &RecordController::onDurationTimerTimeout);
}

RecordController::~RecordController()
{
    // The callback's script world may be gone by now; the project is still finished.
    m_pendingStop.onSuccess = QJSValue();
    // A negative figure keeps finishStop from sending the low-disk signal out of a destructor.
    m_pendingStop.lowDiskMB = -1;
    // Comes before the status check: finishStop deletes the session and sets the status to Idle,
    // so the branch below is left for a recording nobody has stopped. That one is stopped without
    // thumbnail or history entry.
    waitForStop();
    invalidatePendingWork();
    if ((m_recordStatus == RecordStatus_Recording || m_recordStatus == RecordStatus_Paused) && m_session)
        m_session->stop();
    destroySession();
}

// Stores and announces the choice. startRecord works from its own quality argument, so a change
// here does not touch a running recording.
void RecordController::setRecordQuality(RecordQuality quality)
{
    if (m_recordQuality == quality)
        return;
    m_recordQuality = quality;
    qDebug().noquote() << "[Record] 质量:" << enumKey(quality);
    emit recordQualityChanged();
}

void RecordController::setRecordFps(int fps)
{
    // Clamped before the comparison, so 240 is stored as 120 and setting 240 again sends no second
    // signal. Zero and negative values become 1.
    fps = qBound(1, fps, 120);
    if (m_recordFps == fps)
        return;
    m_recordFps = fps;
    emit recordFpsChanged();
}

// Handed to a session when it is initialized, so a running recording stays in the folder it began
// with.
void RecordController::setRecordOutputDir(const QString &dir)
{
    if (m_recordOutputDir == dir)
        return;
    m_recordOutputDir = dir;
    emit recordOutputDirChanged();
}

// Serves as encode and canvas size when the first screen layer names no existing screen; otherwise
// startRecord takes both from the screen or its region.
void RecordController::setOutputSize(const QSize &size)
{
    if (m_outputSize == size)
        return;
    m_outputSize = size;
    emit outputSizeChanged();
}

// Read once at the end of startRecord; switching it during a recording takes effect with the next
// one.
void RecordController::setHideTaskbarOnRecord(bool hide)
{
    if (m_hideTaskbarOnRecord == hide)
        return;
    m_hideTaskbarOnRecord = hide;
    qDebug().noquote() << "[Record] 隐藏任务栏:" << (hide ? "开" : "关");
    emit hideTaskbarOnRecordChanged();
}

void RecordController::setHideDesktopIconsOnRecord(bool hide)
{
    if (m_hideDesktopIconsOnRecord == hide)
        return;
    m_hideDesktopIconsOnRecord = hide;
    qDebug().noquote() << "[Record] 隐藏桌面图标:" << (hide ? "开" : "关");
    emit hideDesktopIconsOnRecordChanged();
}

// The new value is stored before the signal, so slots read the status they are told about.
// Transitions are not checked here: each caller tests the current status first.
void RecordController::setRecordStatus(RecordStatus status)
{
    if (m_recordStatus == status)
        return;
    m_recordStatus = status;
    emit recordStatusChanged();
}

void RecordController::setFreeSpaceSource(FreeSpaceSource source)
{
    // An empty function brings the system's source back, which lets the disk check call
    // m_freeSpaceSource without testing it.
    m_freeSpaceSource = source ? std::move(source) : FreeSpaceSource(&RecordController::systemFreeBytes);
}

void RecordController::setCaptureCheck(CaptureCheck check)
{
    // As with the disk source, an empty function restores the default, so startRecord can call it
    // untested.
    m_captureCheck = check ? std::move(check) : CaptureCheck(&RecordController::systemCaptureCheck);
}

// Returns the free bytes on the disk holding the path, or -1 when neither statvfs nor QStorageInfo
// can tell. f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 262144
// blocks of 4096 bytes give 1 GiB. Both factors are widened first so that the product is computed
// in 64 bits.
qint64 RecordController::systemFreeBytes(const QString &path)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) == 0)
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    qDebug().noquote() << "[Record] statvfs 失败, error=" << errno << "path=" << path;
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return -1;
    return storage.bytesAvailable();
}

// An empty string means capturing can go ahead; other text is passed to the start's failure
// callback as it stands.
QString RecordController::systemCaptureCheck()
{
    return PlatformLoader::platform()->screenCaptureProblem();
}

qint64 RecordController::currentTimestamp() const
{
    return m_session ? m_session->currentTimestamp() : 0;
}

// A single-shot timer cannot be recalled, so raising the generation is what disarms it: one armed
// with 5 finds 6 and does nothing. The signal connection is cut as well.
void RecordController::invalidatePendingWork()
{
    resetPendingSystemAudioEncoderInit();
    ++m_startGeneration;
    m_systemAudioEncoderInitialized = false;
}

void RecordController::resetPendingSystemAudioEncoderInit()
{
    if (m_pendingSystemAudioConnection) {
        disconnect(m_pendingSystemAudioConnection);
        m_pendingSystemAudioConnection = QMetaObject::Connection();
    }
    m_systemAudioEncoderPending = false;
}

// The format signal, the check right after connecting and the timeout can all lead here. The
// pending flag lets the first one act, and it is cleared on failure too, so there is one attempt
// per start and the recording goes on without system sound if it fails.
void RecordController::tryInitializeSystemAudioEncoder(bool fromTimeout)
{
    if (!m_systemAudioEncoderPending || m_systemAudioEncoderInitialized)
        return;
    if (m_session && m_audioManager) {
        if (fromTimeout && !m_audioManager->isSystemAudioInputFormatEstablished())
            qWarning().noquote()
                << "[Record] 系统音频输入格式 500ms 内未就绪，使用 currentAudioFormat() 兜底初始化编码器";
        if (m_session->initSystemAudioEncoder(m_audioManager->currentAudioFormat()))
            m_systemAudioEncoderInitialized = true;
        else
            qWarning().noquote() << "[Record] 系统音频编码器初始化失败";
    }
    resetPendingSystemAudioEncoderInit();
}

// The first screen layer in model order decides frame rate, sizes, taskbar screen and thumbnail,
// even when there are several. Null without a manager, a model or such a layer.
LayerInfo *RecordController::firstScreenLayer() const
{
    LayerListModel *model = m_layerManager ? m_layerManager->layerListModel() : nullptr;
    if (!model)
        return nullptr;
    for (int i = 0; i < model->rowCount(); ++i) {
        LayerInfo *layer = model->layerInfoAt(i);
        if (layer && layer->layerType() == LayerInfo::LayerType_Screen)
            return layer;
    }
    return nullptr;
}

// A request of -1 means the stored default and is silent; 0 or another negative number also gives
// the default but with a warning. The default is returned before the screen's refresh rate is
// looked at.
int RecordController::chooseFrameRate(int fps) const
{
    if (fps <= 0) {
        if (fps != -1)
            qWarning().noquote() << "[Record] 无效帧率:" << fps << "，使用默认" << m_recordFps;
        return m_recordFps;
    }
    int refresh = 60;
    const LayerInfo *screenLayer = firstScreenLayer();
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The stored index may name a screen that is no longer connected; 60 Hz is assumed then.
    if (screenLayer && screenLayer->screenIndex() >= 0 && screenLayer->screenIndex() < screens.size()) {
        // Rounded, as truncation would turn 59.94 Hz into 59.
        refresh = int(std::round(screens.at(screenLayer->screenIndex())->refreshRate()));
        qDebug().noquote() << "[Record] 屏幕" << screenLayer->screenIndex() << "刷新率:" << refresh << "Hz";
        if (refresh <= 0)
            refresh = 60;
    }
    // The floor of 30 wins over the refresh rate: 120 on a 60 Hz screen gives 60, 15 gives 30, and
    // 60 on a 24 Hz screen gives 30.
    const int f = qMax(30, qMin(fps, refresh));
    if (f == fps)
        qDebug().noquote() << "[Record] 帧率:" << f << "fps";
    else
        qDebug().noquote() << "[Record] 帧率限制" << fps << "->" << f << "fps(" << 30 << "-" << refresh << ")";
    return f;
}

// The order matters: pending encoder work is cancelled before the session goes, the files are
// removed while the session can still name them, and the callback runs last, when no session is
// left. Returns false so that startRecord can return the result directly.
bool RecordController::failStart(const QString &warning, const QString &message, const QJSValue &onFailure)
{
    qWarning().noquote() << warning;
    invalidatePendingWork();
    discardSessionFiles();
    destroySession();
    callBack(onFailure, {message});
    return false;
}

void RecordController::setLayerManager(LayerManager *manager)
{
    m_layerManager = manager;
    if (!manager)
        return;
    // The receiver keeps its own share of the route, not a pointer to the controller, so a capture
    // thread calling it after the controller's end still finds a live object, with its session set
    // to null.
    std::shared_ptr<CapturedFrameRoute> route = m_frameRoute;
    manager->setDirectFrameReceiver(
        [route](const QString &layerId, FrameData *frame) { return route->deliver(layerId, frame); });
}

void RecordController::destroySession()
{
    // No capture thread reaches the session from here on.
    m_frameRoute->setSession(nullptr);
    delete m_session;
    m_session = nullptr;
}

// Runs to its end on the caller's thread and reports through exactly one of the callbacks as well
// as the return value. If an earlier stop was still in progress, that stop's own callback runs
// inside this call first. Failures after the session exists go through failStart.
bool RecordController::startRecord(RecordQuality quality, int fps, QJSValue onSuccess, QJSValue onFailure)
{
    QElapsedTimer elapsed;
    elapsed.start();
    qInfo().noquote() << "[Record][DBG] startRecord() 进入 status=" << enumKey(m_recordStatus);

    // A recording still being finished is completed first: one session at a time.
    waitForStop();
    // Checked before anything else: a refused start must leave the running (or paused)
    // recording and its pending audio-encoder set-up untouched.
    if (m_recordStatus == RecordStatus_Recording || m_recordStatus == RecordStatus_Paused) {
        qWarning().noquote() << "[Record] 已在录制中";
        callBack(onFailure, {QStringLiteral("录制已在进行中")});
        return false;
    }
    invalidatePendingWork();
    if (!m_layerManager) {
        qWarning().noquote() << "[Record] LayerManager 未设置";
        callBack(onFailure, {QStringLiteral("LayerManager 未设置")});
        return false;
    }
    qDebug().noquote() << "[Record] 质量:" << enumKey(quality);

    const int frameRate = chooseFrameRate(fps);
    qInfo().noquote() << "[Record][DBG] step1: 帧率确定完成 耗时" << elapsed.elapsed() << "ms";

    // Must precede the row count below, so that a layer added here counts as something to record.
    m_layerManager->addDefaultImageLayerIfNeeded();
    qInfo().noquote() << "[Record][DBG] step2: addDefaultImageLayerIfNeeded 完成 耗时" << elapsed.elapsed() << "ms";

    LayerListModel *model = m_layerManager->layerListModel();
    if (!model || model->rowCount() == 0) {
        qWarning().noquote() << "[Record] 无可用图层";
        callBack(onFailure, {QStringLiteral("没有可录制的图层")});
        return false;
    }

    // Asked before a session exists, so a refusal has no files or captures to undo.
    const QString captureProblem = m_captureCheck();
    if (!captureProblem.isEmpty()) {
        qWarning().noquote() << "[Record]" << captureProblem;
        callBack(onFailure, {captureProblem});
        return false;
    }
    qInfo().noquote() << "[Record][DBG] step3: 图层检查通过 耗时" << elapsed.elapsed() << "ms";

    destroySession();
    m_session = new RecordSession(this);
    // Set before the session starts, so that the pictures resent right after the start find their
    // way to it.
    m_frameRoute->setSession(m_session);
    m_session->setLayerListModel(model);
    m_session->setHardwareProbe(m_hardwareProbe);
    connect(m_session, &RecordSession::layerVideoSizeFound, m_layerManager, &LayerManager::setLayerVideoSize);
    // The session keeps this provider; the guarded pointer turns null if the layer manager is
    // destroyed first, and the provider then answers null.
    QPointer<LayerManager> layerManager(m_layerManager);
    m_session->setLayerDeviceProvider([layerManager](const QString &layerId) -> void * {
        return layerManager ? layerManager->getLayerDevice(layerId) : nullptr;
    });
    if (m_audioManager)
        m_session->setSystemAudioEnabled(m_audioManager->systemAudioEnabled());
    const QualityChoice choice = qualityChoice(quality);
    m_session->setQuality(choice.level, choice.qp);
    qDebug().noquote() << "[Session] 质量" << choice.level << "-> QP:" << choice.qp;

    QSize encodeSize = m_outputSize;
    QSize canvasSize = m_outputSize;
    const LayerInfo *screenLayer = firstScreenLayer();
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screenLayer && screenLayer->screenIndex() >= 0 && screenLayer->screenIndex() < screens.size()) {
        const QScreen *screen = screens.at(screenLayer->screenIndex());
        const qreal ratio = screen->devicePixelRatio();
        const QSize logical = screen->size();
        // Logical size times pixel ratio gives physical pixels, and clearing the lowest bit makes
        // them even, as encoders with halved chroma planes need. 1707x961 at 1.5 is 2560.5x1441.5,
        // floored to 2560x1441 and stored as 2560x1440.
        encodeSize = QSize(int(std::floor(logical.width() * ratio)) & ~1, int(std::floor(logical.height() * ratio)) & ~1);
        if (screenLayer->sourceRegion().isEmpty()) {
            canvasSize = encodeSize;
            qDebug().noquote() << "[Record] 全屏 编码/画布:" << encodeSize << "逻辑:" << logical << "DPR:" << ratio
                               << "DPR:" << ratio;
        } else {
            // A region changes the canvas alone; the video is still encoded at the full screen
            // size.
            canvasSize = screenLayer->sourceRegion().size();
            qDebug().noquote() << "[Record] 区域 编码:" << encodeSize << "画布:" << canvasSize;
        }
    }

    qInfo().noquote() << "[Record][DBG] step4: 开始 session->initialize 耗时" << elapsed.elapsed() << "ms";
    if (!m_session->initialize(m_recordOutputDir, encodeSize, frameRate))
        return failStart(QStringLiteral("[Record] 会话初始化失败"), QStringLiteral("录制会话初始化失败"), onFailure);
    qInfo().noquote() << "[Record][DBG] step5: session->initialize 完成 耗时" << elapsed.elapsed() << "ms";
    m_session->metadata()->canvasSize = canvasSize;

    // Captures run before the session does. Blocks posted during this call can be delivered once
    // the status is Recording, so the status alone would let early sound in; the cut by time
    // further down keeps it out. With the session clock at 40 ms when the wall clock reads 10000,
    // sound before 9960 is dropped.
    startAudio(elapsed);
    startMicrophone(elapsed);

    qInfo().noquote() << "[Record][DBG] step10: 开始 session->start 耗时" << elapsed.elapsed() << "ms";
    if (!m_session->start()) {
        // Captures started for this attempt would otherwise run on with nothing to record.
        if (m_audioManager) {
            m_audioManager->stopAudioCapture();
            m_audioManager->stopMicrophoneCapture();
        }
        return failStart(QStringLiteral("[Record] 会话启动失败"), QStringLiteral("录制会话启动失败"), onFailure);
    }
    qInfo().noquote() << "[Record][DBG] step11: session->start 完成 耗时" << elapsed.elapsed() << "ms";
    resendCapturedPictures();
    // Sound is kept from the session clock's own start, the zero of the video's frame times.
    m_audioRoute.acceptFrom(QDateTime::currentMSecsSinceEpoch() - m_session->currentTimestamp());
    qInfo().noquote() << "[Record] 录制输出路径:" << m_session->sessionFolder();

    QString mouseProblem;
    if (!m_zoomEventTracker)
        mouseProblem = QStringLiteral("鼠标追踪器未初始化，已取消开始录制");
    else if (!m_zoomEventTracker->startRecording(m_session->sessionFolder()))
        mouseProblem = QStringLiteral("无法获取鼠标坐标，已取消开始录制");
    // Mouse positions are a condition of recording. The session is already running here, so
    // captures and session are stopped before failStart removes the files.
    if (!mouseProblem.isEmpty()) {
        if (m_audioManager) {
            m_audioManager->stopAudioCapture();
            m_audioManager->stopMicrophoneCapture();
        }
        m_session->stop();
        return failStart(QStringLiteral("[Record] ") + mouseProblem, mouseProblem, onFailure);
    }
    m_zoomEventTracker->setMetadata(m_session->metadata());
    // Reads the time through the controller, which answers 0 without a session, so the tracker
    // holds no session pointer in this callback.
    m_zoomEventTracker->setTimestampCallback([this]() { return currentTimestamp(); });
    m_zoomEventTracker->resetZoomState();

    // Start of the displayed duration, taken from the wall clock after all set-up. The duration
    // reported at the stop comes from the session's clock instead, and the two can differ
    // slightly.
    m_startTime = QDateTime::currentMSecsSinceEpoch();
    m_pausedTotal = 0;
    m_recordDuration = 0;
    emit recordDurationChanged();
    m_durationTimer->start();

    // Done after the last step that can fail, so a refused start does not leave the desktop
    // hidden.
    if (m_systemController) {
        if (m_hideTaskbarOnRecord) {
            const int screenIndex = screenLayer ? screenLayer->screenIndex() : 0;
            m_systemController->hideTaskbar(screenIndex);
            qDebug().noquote() << "[Record] 隐藏任务栏 屏幕:" << screenIndex;
        }
        if (m_hideDesktopIconsOnRecord) {
            m_systemController->hideDesktopIcons();
            qDebug().noquote() << "[Record] 隐藏桌面图标";
        }
    }

    setRecordStatus(RecordStatus_Recording);
    qDebug().noquote() << "[Record] 开始 会话:" << m_session->sessionId() << "输出:" << m_session->sessionFolder();
    qInfo().noquote() << "[Record][DBG] startRecord() 全部完成 总耗时" << elapsed.elapsed() << "ms";
    // The status is already Recording, so the script may pause or stop from within its callback.
    callBack(onSuccess);
    return true;
}

// The encoder needs the input format, which may be known only some time after the capture starts.
// So this starts the capture, marks the encoder as pending and leaves its creation to
// tryInitializeSystemAudioEncoder. Without an active capture the recording goes on with no system
// sound.
void RecordController::startAudio(const QElapsedTimer &elapsed)
{
    if (!m_audioManager || !m_audioManager->systemAudioEnabled()) {
        qInfo().noquote() << "[Record][DBG] step6: 跳过 startAudioCapture (systemAudioEnabled=false)";
        return;
    }
    qInfo().noquote() << "[Record][DBG] step6: 开始 startAudioCapture 耗时" << elapsed.elapsed() << "ms"
                      << "audioSourceMode=" << enumKey(m_audioManager->audioSourceMode());
    m_audioManager->startAudioCapture();
    qInfo().noquote() << "[Record][DBG] step7: startAudioCapture 完成 耗时" << elapsed.elapsed() << "ms"
                      << "hasActiveAudioCapture=" << m_audioManager->hasActiveAudioCapture();
    if (!m_audioManager->hasActiveAudioCapture()) {
        qWarning().noquote() << "[Record] 无音频捕获，无法初始化编码器";
        return;
    }
    m_systemAudioEncoderPending = true;
    const quint64 generation = ++m_startGeneration;
    // Connected before the check below, so a format established between the two steps is not
    // missed. If it was known already, the check does the work and the later calls find nothing
    // pending.
    m_pendingSystemAudioConnection = connect(m_audioManager, &AudioManager::systemAudioInputFormatEstablished, this,
                                             [this, generation]() {
                                                 if (generation == m_startGeneration)
                                                     tryInitializeSystemAudioEncoder(false);
                                             });
    if (m_audioManager->isSystemAudioInputFormatEstablished())
        tryInitializeSystemAudioEncoder(false);
    // Bounds the wait for a source that reports no format. The generation test keeps a timer from
    // an abandoned start away from the next recording's encoder.
    QTimer::singleShot(kSystemAudioFormatWaitMs, this, [this, generation]() {
        if (generation == m_startGeneration && m_systemAudioEncoderPending)
            tryInitializeSystemAudioEncoder(true);
    });
}

// Needs an existing session. Unlike system sound, the format is read straight after the start,
// with no waiting; a microphone that fails to start leaves the recording without its track.
void RecordController::startMicrophone(const QElapsedTimer &elapsed)
{
    if (!m_audioManager || !m_audioManager->microphoneEnabled() || !m_audioManager->microphoneCapture())
        return;
    qInfo().noquote() << "[Record][DBG] step8: 开始 startMicrophoneCapture 耗时" << elapsed.elapsed() << "ms";
    m_audioManager->startMicrophoneCapture();
    qInfo().noquote() << "[Record][DBG] step9: startMicrophoneCapture 完成 耗时" << elapsed.elapsed() << "ms";
    AudioCapture *microphone = m_audioManager->microphoneCapture();
    if (microphone && microphone->isCapturing()) {
        m_session->setMicrophoneEnabled(true);
        m_session->initMicrophoneEncoder(microphone->audioFormat());
    } else {
        qWarning().noquote() << "[Record] 麦克风未启动，无法初始化编码器";
    }
}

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
    // Must come before the pause: routeCaptured drops blocks once the session is paused or the
    // status has changed.
    deliverPendingAudio();
    m_session->pause();
    if (m_zoomEventTracker)
        m_zoomEventTracker->pauseRecording();
    m_durationTimer->stop();
    m_pauseStart = QDateTime::currentMSecsSinceEpoch();
    setRecordStatus(RecordStatus_Paused);
    qDebug().noquote() << "[Record] 已暂停";
}

void RecordController::resendCapturedPictures()
{
    // Captures hand on a picture when the screen changes, and those sent before the start or
    // during a pause are not recorded: on a still screen no other would come.
    if (!m_layerManager)
        return;
    for (ScreenCapture *capture : m_layerManager->screenCaptures())
        capture->resendCurrentPicture();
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
    resendCapturedPictures();
    if (m_zoomEventTracker)
        m_zoomEventTracker->resumeRecording();
    const qint64 resumedAt = QDateTime::currentMSecsSinceEpoch();
    // A block that spans the resume is cut, so sound from the pause stays out.
    m_audioRoute.acceptFrom(resumedAt);
    // Pauses add up: one from 10000 to 14000 adds 4000 ms, which the duration tick subtracts.
    m_pausedTotal += resumedAt - m_pauseStart;
    m_durationTimer->start();
    setRecordStatus(RecordStatus_Recording);
    qDebug().noquote() << "[Record] 已恢复";
}

void RecordController::onDurationTimerTimeout()
{
    if (m_recordStatus != RecordStatus_Recording)
        return;
    // With a start at 1000, 4000 ms of pauses and the clock at 10000, this shows 5000 ms.
    m_recordDuration = QDateTime::currentMSecsSinceEpoch() - m_pausedTotal - m_startTime;
    emit recordDurationChanged();
    if (++s_durationTicks >= 10) {
        s_durationTicks = 0;
        // May stop the recording, so it stays the last step of the tick.
        checkDiskSpaceAndStopIfNeeded();
    }
}

void RecordController::checkDiskSpaceAndStopIfNeeded()
{
    if (m_recordStatus != RecordStatus_Recording)
        return;
    const QString path = m_session ? m_session->sessionFolder() : m_recordOutputDir;
    if (path.isEmpty())
        return;
    const qint64 bytes = m_freeSpaceSource(path);
    // An unknown amount does not end the recording; the next check tries again.
    if (bytes < 0) {
        qWarning().noquote() << "[Record] 无法获取磁盘空间:" << path;
        return;
    }
    // Whole megabytes, rounded down: one byte short of 1024 MB counts as 1023.
    const qint64 freeMB = bytes / (1024 * 1024);
    if (freeMB >= kMinFreeDiskMB)
        return;
    qWarning().noquote() << "[Record] 磁盘不足 剩余:" << freeMB << "MB 阈值:" << kMinFreeDiskMB << "MB";
    // Fills m_pendingStop afresh with -1 as its disk figure, so the real one can be added only
    // afterwards. It is there in time because finishStop normally comes from the event loop, not
    // from within this call.
    stopRecord(QJSValue(), QJSValue());
    // Signalled once the project is saved and in the history.
    if (m_pendingStop.active)
        m_pendingStop.lowDiskMB = freeMB;
}

// Pictures outside the Recording status, or without a layer id, are dropped but still freed. The
// frame is deleted as soon as pushFrame returns, so the session must not hold on to the pointer.
void RecordController::onFrameReceived(QString layerId, FrameData *frame)
{
    if (!frame)
        return;
    if (!layerId.isEmpty() && m_session && m_recordStatus == RecordStatus_Recording)
        m_session->pushFrame(layerId, frame);
    // The controller is the final owner of every frame the layer manager signals.
    delete frame;
}

void RecordController::deliverPendingAudio()
{
    // Blocks captured before a pause or stop may still wait in the GUI thread's queue (the
    // captures post them from their threads); they belong to the recording.
    if (m_audioManager)
        QCoreApplication::sendPostedEvents(m_audioManager, QEvent::MetaCall);
    // Comes second, since handling the manager's queued calls can post new ones to the controller.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RecordController::onAudioCaptured(AudioData audioData)
{
    routeCaptured(RecordAudioRoute::SystemAudio, audioData);
}

void RecordController::onMicrophoneCaptured(AudioData audioData)
{
    routeCaptured(RecordAudioRoute::Microphone, audioData);
}

// The tail is tested first: after a stop the status is no longer Recording, so the other branch
// would drop the late sound.
void RecordController::routeCaptured(RecordAudioRoute::Track track, const AudioData &audioData)
{
    if (m_audioRoute.tailActive()) {
        m_audioRoute.routeTail(track, m_session, audioData);
        endAudioTailIfDone();
    } else if (m_session && m_recordStatus == RecordStatus_Recording && m_session->isRecording()
               && !m_session->isPaused()) {
        m_audioRoute.route(track, m_session, audioData);
    }
}

// First half of a stop: it returns while the encoders are still draining. onFailure is called at
// once, onSuccess later from finishStop. A second call in between finds the status Stopped and is
// refused.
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
        setRecordStatus(RecordStatus_Idle);
        callBack(onFailure, {message});
        return;
    }
    m_durationTimer->stop();
    invalidatePendingWork();
    // Has to happen while the status is still Recording, or the blocks would be dropped. When
    // paused, pauseRecord has already delivered them.
    if (m_recordStatus == RecordStatus_Recording)
        deliverPendingAudio();
    // A busy server delivers the last of the sound late: the captures run on until it has come
    // (the encoders see nothing past the stop), while the video encoders drain.
    const bool audioTail = m_recordStatus == RecordStatus_Recording && m_audioManager
        && (m_session->audioEncoder() || m_session->microphoneEncoder());
    if (audioTail)
        m_audioRoute.beginTail(QDateTime::currentMSecsSinceEpoch(), m_session);
    else
        stopAudioCaptures();
    RecordMetadata *metadata = m_session->metadata();
    if (m_zoomEventTracker) {
        m_zoomEventTracker->endActiveZoomEvent();
        m_zoomEventTracker->stopRecording();
        // The track paths go into the metadata before the session's stop, which saves the project
        // file.
        const QMap<int, QString> tracks = m_zoomEventTracker->savedTrackPaths();
        for (auto it = tracks.cbegin(); it != tracks.cend(); ++it)
            metadata->mouseTrackPaths.insert(it.key(), it.value());
    }

    // Layers can be changed while the encoders drain, so what the thumbnail needs is copied now.
    // An empty video path results when there is no screen layer or it has no video.
    const LayerInfo *screenLayer = firstScreenLayer();
    const QString thumbnailLayerId = screenLayer ? screenLayer->layerId() : QString();
    const QRect region = screenLayer ? screenLayer->sourceRegion() : QRect();
    const QString videoPath = thumbnailLayerId.isEmpty() ? QString() : metadata->layerVideoPaths.value(thumbnailLayerId);

    const QString sessionId = m_session->sessionId();
    const qint64 duration = m_session->isRecording() ? m_session->currentTimestamp() : 0;
    const QString sessionFolder = m_session->sessionFolder();
    const QString projectPath = metadata->projectFilePath();

    // The values are matched to the fields by position; the closing -1 means the stop was not
    // caused by a full disk.
    m_pendingStop = PendingStop{true, onSuccess, sessionId, duration, sessionFolder, projectPath, videoPath, region, -1};
    setRecordStatus(RecordStatus_Stopped);
    // The desktop comes back with the stop, not once the encoders are done.
    restoreDesktop();
    // The encoders drain on the session's own thread, so that the screens stay live; the rest
    // of the stop follows from the event loop once the files are complete.
    connect(m_session, &RecordSession::recordingStopped, this, [this, generation = ++m_stopGeneration] {
        // waitForStop may have finished this stop before the queued call arrives. If stop 4 is
        // active by then, the call left over from stop 3 must not finish it early.
        if (generation == m_stopGeneration)
            finishStop();
    }, Qt::QueuedConnection);
    // Comes after the connect, so a session that finishes at once is still heard. The flag tells
    // it that sound is still on its way, until markAudioComplete.
    m_session->stopInBackground(audioTail);
}

// Ends the tail first, so blocks still queued from the captures are no longer taken as part of it.
// Also used when there was no tail.
void RecordController::stopAudioCaptures()
{
    m_audioRoute.endTail();
    if (!m_audioManager)
        return;
    m_audioManager->stopAudioCapture();
    m_audioManager->stopMicrophoneCapture();
}

void RecordController::endAudioTailIfDone()
{
    if (!m_audioRoute.tailComplete())
        return;
    if (m_session)
        m_session->markAudioComplete();
    stopAudioCaptures();
}

// Blocks the GUI thread until the session is done, then finishes directly instead of waiting for
// the queued signal. Returns at once when no stop is pending.
void RecordController::waitForStop()
{
    if (!m_pendingStop.active)
        return;
    if (m_session)
        m_session->waitForStop();
    finishStop();
}

// Second half of a stop, reached from the queued signal or from waitForStop, whichever is first;
// the active flag makes the later one do nothing.
void RecordController::finishStop()
{
    if (!m_pendingStop.active)
        return;
    const PendingStop stop = m_pendingStop;
    // Cleared before anything is signalled or called back: a script that starts a new recording
    // from there would otherwise run into this same stop again.
    m_pendingStop = PendingStop();
    // Sound that did not reach the stop in time is not waited for any longer.
    if (m_audioRoute.tailActive())
        stopAudioCaptures();
    qDebug().noquote() << "[Record] 停止 会话:" << stop.sessionId << "时长:" << stop.duration << "ms" << stop.projectPath;

    // The video file is complete only now, so the thumbnail cannot be made any earlier.
    const QString thumbnailPath = generateThumbnail(stop.videoPath, stop.region, stop.sessionFolder);
    if (!thumbnailPath.isEmpty() && !stop.projectPath.isEmpty() && VideoThumbnail::noteInProject(stop.projectPath, thumbnailPath))
        qDebug().noquote() << "[Record] 缩略图路径已写入元数据";

    // Session gone and status Idle before the callback, so onSuccess may start the next recording.
    destroySession();
    resetDuration();
    setRecordStatus(RecordStatus_Idle);
    qDebug().noquote() << "[Record] 资源已清空 Idle";

    if (m_historyListModel && !stop.projectPath.isEmpty()) {
        m_historyListModel->addHistory(stop.projectPath);
        qDebug().noquote() << "[Record] 已加入历史:" << stop.projectPath;
    }
    // Set before the callback, which can therefore already read it.
    m_lastStoppedProjectPath = stop.projectPath;
    callBack(stop.onSuccess, {stop.projectPath, double(stop.duration)});
    // Zero megabytes is a real reading, hence the test against negative values.
    if (stop.lowDiskMB >= 0)
        emit recordStoppedDueToDiskSpace(stop.lowDiskMB, stop.projectPath);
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

// Shows both regardless of the hide settings, so one switched off during a recording does not
// leave its part hidden.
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
    // Checked before the clean-up, so a refusal leaves the current recording as it is.
    LayerListModel *model = m_layerManager ? m_layerManager->layerListModel() : nullptr;
    if (!model || model->rowCount() == 0) {
        qWarning().noquote() << "[Record] 无图层配置，无法重新录制";
        return;
    }
    cleanupCurrentRecording();
    // Passing -1 selects the stored frame rate; the quality is Best whatever was used before.
    if (startRecord(RecordQuality_Best, -1, QJSValue(), QJSValue()))
        qDebug().noquote() << "[Record] 重新录制已开始";
    else
        qWarning().noquote() << "[Record] 重新录制失败";
}

void RecordController::deleteRecord()
{
    qDebug().noquote() << "[Record] 删除录制...";
    cleanupCurrentRecording();
    if (m_layerManager)
        m_layerManager->clearAllLayers();
    if (m_zoomEventTracker)
        m_zoomEventTracker->stopTracking();
    qDebug().noquote() << "[Record] 已删除 Idle";
}

// Must run before destroySession, since the folder and project path come from the session. Without
// a session or session id there is nothing to remove. The project file is handled separately
// because it may lie outside the folder.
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

// Leaves the controller Idle from whatever status it was in. A running recording is thrown away
// without thumbnail, history entry or callback.
void RecordController::cleanupCurrentRecording()
{
    // A recording that was stopped keeps its files: it is finished, not discarded.
    waitForStop();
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
        // A direct stop, not the background one, so that the files are removed after the session
        // has stopped.
        if (m_session)
            m_session->stop();
    }
    discardSessionFiles();
    destroySession();
    resetDuration();
    setRecordStatus(RecordStatus_Idle);
    restoreDesktop();
}
