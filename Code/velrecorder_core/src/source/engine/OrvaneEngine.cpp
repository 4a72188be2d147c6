/*
 * Ties the recorder's managers together behind one object. The constructor creates them, fills the
 * device lists, hands each manager the collaborators it needs and connects their signals; captured
 * frames and sound then flow straight from the layer and audio managers to the record controller,
 * while state changes are re-emitted as the engine's own signals. Most methods only forward to one
 * manager. Those with logic of their own guard source changes against a running recording, keep
 * zoom tracking in step with the screen layers, clean up the output folder and format the duration
 * text.
 */
#include "engine/OrvaneEngine.h"

#include "audio/AudioManager.h"
#include "devices/AudioAppSourceListModel.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "devices/BackgroundListModel.h"
#include "devices/CameraListModel.h"
#include "engine/DeviceManager.h"
#include "devices/MicrophoneListModel.h"
#include "frames/FrameData.h"
#include "devices/ScreenListModel.h"
#include "history/HistoryListModel.h"
#include "layers/LayerListModel.h"
#include "layers/LayerManager.h"
#include "project/ProjectResourceCheck.h"
#include "recording/RecordController.h"
#include "recording/SystemController.h"
#include "recording/ZoomEventTracker.h"
#include "values/WindowInfo.h"
#include "windows/WindowHoverTracker.h"
#include "windows/WindowListModel.h"

#include <QDebug>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

namespace {
// Each text goes both to the log and, as the only argument, to the caller's failure callback.
const QString kAddScreenRefused = QStringLiteral("仅空闲时可添加屏幕源，当前正在录制");
const QString kAddRegionRefused = QStringLiteral("仅空闲时可添加区域源，当前正在录制");
const QString kAddCameraRefused = QStringLiteral("仅空闲时可添加摄像头源，当前正在录制");
const QString kRemoveScreenRefused = QStringLiteral("仅空闲时可移除屏幕源，当前正在录制");

// Callers may leave a callback out: an undefined QJSValue is not callable and is skipped. The
// callback's return value is not used.
void callBack(QJSValue callback, const QJSValueList &arguments)
{
    if (callback.isCallable())
        callback.call(arguments);
}
} // namespace

// All managers are created before any of them is configured, so the forwarding methods have a
// target even when the audio setup below ends the constructor early.
OrvaneEngine::OrvaneEngine(QObject *parent)
    : QObject(parent)
{
    qDebug().noquote() << "[Engine] 初始化开始";
    const QString kernel = QSysInfo::kernelVersion();
    // Takes the part after the last dot. For "10.0.19045" there are two dots, so index 2 of the
    // split gives "19045". An empty version yields an empty part, which the log line turns into
    // "unknown".
    const QString build = kernel.split(QLatin1Char('.')).value(kernel.count(QLatin1Char('.')), QStringLiteral("unknown"));
    qInfo().noquote() << "[Engine] 系统版本:" << QSysInfo::prettyProductName() << "| kernel:" << QSysInfo::kernelType()
                      << kernel << "| productVersion:" << QSysInfo::productVersion()
                      << "| build:" << (build.isEmpty() ? QStringLiteral("unknown") : build);

    m_deviceManager = new DeviceManager(this);
    m_layerManager = new LayerManager(this);
    m_audioManager = new AudioManager(this);
    m_recordController = new RecordController(this);
    m_systemController = new SystemController(this);
    m_zoomEventTracker = new ZoomEventTracker(this);
    m_windowHoverTracker = new WindowHoverTracker(this);
    m_historyListModel = new HistoryListModel(this);

    // The lists are filled before the models are handed to the audio and layer managers further
    // down, so those start with the current devices.
    m_deviceManager->refreshAvailableScreens();
    m_deviceManager->refreshAvailableCameras();
    m_deviceManager->refreshAvailableWindows();
    m_deviceManager->refreshAvailableAudioOutputDevices();
    m_deviceManager->refreshAvailableAudioApps();
    m_deviceManager->refreshAvailableMicrophones();
    m_deviceManager->initializeBackgrounds();

    // System audio capture is required: on failure the managers stay unconnected, the models are
    // not handed over and m_isInitialized is not set.
    if (!m_audioManager->initAudioCapture()) {
        qWarning().noquote() << "[Engine] 系统音频捕获初始化失败";
        return;
    }
    // A missing microphone is tolerated, unlike the failure above: setup goes on and everything
    // else is still wired up.
    if (!m_audioManager->initMicrophoneCapture())
        qWarning().noquote() << "[Engine] 麦克风捕获初始化失败，麦克风录制不可用";

    // The models are shared, not given away: the device manager still owns them, so it has to
    // outlive the audio and layer managers that receive them here.
    m_audioManager->setAudioOutputDeviceListModel(m_deviceManager->audioOutputDeviceListModel());
    m_audioManager->setAudioAppSourceListModel(m_deviceManager->audioAppSourceListModel());
    m_audioManager->setMicrophoneListModel(m_deviceManager->microphoneListModel());
    m_layerManager->setBackgroundListModel(m_deviceManager->backgroundListModel());
    m_zoomEventTracker->initialize();
    m_recordController->setLayerManager(m_layerManager);
    m_recordController->setAudioManager(m_audioManager);
    m_recordController->setZoomEventTracker(m_zoomEventTracker);
    m_recordController->setSystemController(m_systemController);
    m_recordController->setHistoryListModel(m_historyListModel);
    connectManagers();

    // Set last, so a true value means that the collaborators are handed over and the signals
    // connected.
    m_isInitialized = true;
    emit isInitializedChanged();
    qDebug().noquote() << "[Engine] 初始化完成";
}

OrvaneEngine::~OrvaneEngine()
{
    qDebug().noquote() << "[Engine] 析构";
    // A recording still running is finished the way a stop finishes it (zoom event closed, mouse
    // tracks saved, thumbnail, history entry, desktop restored) while every collaborator the
    // controller calls still exists.
    const RecordController::RecordStatus status = m_recordController->recordStatus();
    // Empty QJSValues serve as callbacks, since no script needs to hear about a stop made during
    // destruction.
    if (status == RecordController::RecordStatus_Recording || status == RecordController::RecordStatus_Paused)
        m_recordController->stopRecord(QJSValue(), QJSValue());
    // Called whatever the status was, so it also covers a recording stopped earlier whose files
    // are still being completed.
    m_recordController->waitForStop();
    // Deleting the children by hand fixes the order, and each delete also takes the object off the
    // engine's child list, so it is not deleted twice. The device manager goes last because its
    // models were handed to the audio and layer managers. The history model is left to QObject and
    // so outlives the record controller that was given it.
    delete m_windowHoverTracker;
    delete m_zoomEventTracker;
    delete m_systemController;
    delete m_recordController;
    delete m_audioManager;
    delete m_layerManager;
    delete m_deviceManager;
}

// Call this once only: connect does not filter duplicates here, so a second call would deliver
// each frame and audio block twice.
void OrvaneEngine::connectManagers()
{
    // With the default connection type, a signal emitted on another thread is queued to the
    // receiver's thread, while one from the receiver's own thread calls the slot directly.
    connect(m_layerManager, &LayerManager::frameReceived, m_recordController, &RecordController::onFrameReceived);
    connect(m_layerManager, &LayerManager::cameraFrameReady, this, &OrvaneEngine::cameraFrameReady);
    connect(m_audioManager, &AudioManager::audioCaptured, m_recordController, &RecordController::onAudioCaptured);
    connect(m_audioManager, &AudioManager::microphoneCaptured, m_recordController,
            &RecordController::onMicrophoneCaptured);
    connect(m_audioManager, &AudioManager::systemAudioEnabledChanged, this, &OrvaneEngine::systemAudioEnabledChanged);
    connect(m_audioManager, &AudioManager::microphoneEnabledChanged, this, &OrvaneEngine::microphoneEnabledChanged);
    connect(m_audioManager, &AudioManager::audioSourceModeChanged, this, &OrvaneEngine::audioSourceModeChanged);
    connect(m_recordController, &RecordController::recordStatusChanged, this, &OrvaneEngine::recordStatusChanged);
    connect(m_recordController, &RecordController::recordQualityChanged, this, &OrvaneEngine::recordQualityChanged);
    connect(m_recordController, &RecordController::recordFpsChanged, this, &OrvaneEngine::recordFpsChanged);
    connect(m_recordController, &RecordController::recordOutputDirChanged, this, &OrvaneEngine::recordOutputDirChanged);
    // Goes through a slot instead of straight to the engine's signal, because the duration text
    // has to be recomputed as well.
    connect(m_recordController, &RecordController::recordDurationChanged, this, &OrvaneEngine::onRecordDurationChanged);
    connect(m_recordController, &RecordController::outputSizeChanged, this, &OrvaneEngine::outputSizeChanged);
    connect(m_recordController, &RecordController::recordStoppedDueToDiskSpace, this,
            &OrvaneEngine::recordStoppedDueToDiskSpace);
    connect(m_recordController, &RecordController::hideTaskbarOnRecordChanged, this,
            &OrvaneEngine::hideTaskbarOnRecordChanged);
    connect(m_recordController, &RecordController::hideDesktopIconsOnRecordChanged, this,
            &OrvaneEngine::hideDesktopIconsOnRecordChanged);
    connect(m_windowHoverTracker, &WindowHoverTracker::hoveredWindowInfoChanged, this,
            &OrvaneEngine::hoveredWindowInfoChanged);
    connect(m_windowHoverTracker, &WindowHoverTracker::isEnabledChanged, this,
            &OrvaneEngine::isWindowHoverTrackingEnabledChanged);
    connect(m_zoomEventTracker, &ZoomEventTracker::enabledChanged, this, &OrvaneEngine::recordZoomEventEnabledChanged);
}

// Formats milliseconds as HH:MM:SS, dropping the fraction. For 3725900 ms, hours is 1, seconds is
// 3725, minutes is (3725 % 3600) / 60 = 2 and the rest is 3725 % 60 = 5, giving "01:02:05". Two
// digits is a minimum width, so 100 hours shows as "100:00:00".
QString OrvaneEngine::formatDuration(qint64 ms)
{
    // A negative duration is shown as "00:00:00".
    ms = qMax<qint64>(ms, 0);
    const qint64 hours = ms / 3600000;
    const qint64 seconds = ms / 1000;
    const qint64 minutes = (seconds % 3600) / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The number is announced at each change, the text only when it differs. Going from 1200 to 1900
// ms emits recordDurationChanged, but the text stays "00:00:01" and its signal is not sent.
void OrvaneEngine::onRecordDurationChanged()
{
    emit recordDurationChanged();
    const QString text = formatDuration(m_recordController->recordDuration());
    if (text == m_recordDurationString)
        return;
    m_recordDurationString = text;
    emit recordDurationStringChanged();
}

// Turns a typed path or file URL into a local path. The result has three meanings: a null string
// is a refusal, an empty but non-null one means no folder was given, anything else is the path.
QString OrvaneEngine::normalizeOutputDir(const QString &written)
{
    const QString trimmed = written.trimmed();
    // The empty literal makes a non-null string, which keeps this case apart from the refusal
    // below; returning QString() here would make the setter ignore a cleared folder.
    if (trimmed.isEmpty())
        return QLatin1String("");
    // Plain paths are only trimmed. They are not percent-decoded, so a folder really named "a%20b"
    // keeps its name.
    if (!trimmed.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return trimmed;
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString host = url.host(QUrl::FullyDecoded);
    // Recordings go to a local folder; a URL naming another machine is not one.
    if (!url.isValid() || (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)) {
        qWarning().noquote() << "[Engine] recordOutputDir 不是本机路径，已拒绝:" << written;
        return QString();
    }
    return url.path(QUrl::FullyDecoded);
}

// Guards changes to the sources: returns true when the controller is idle, otherwise logs the
// message, passes it to onFailure and returns false. It can block the calling thread while a
// stopped recording is completed.
bool OrvaneEngine::idleOrRefuse(const QString &message, const QJSValue &onFailure)
{
    // A stopped recording whose files are still being completed is not in the way of the next.
    if (m_recordController->recordStatus() == RecordController::RecordStatus_Stopped)
        m_recordController->waitForStop();
    // The status is read afresh because the wait above may have changed it.
    if (m_recordController->recordStatus() == RecordController::RecordStatus_Idle)
        return true;
    qWarning().noquote() << "[Engine]" << message;
    callBack(onFailure, {message});
    return false;
}

// The cast carries the number over unchanged, so the engine's enumerators must keep the same
// values as the controller's. The audio source mode and the record quality depend on the same
// match, in both directions.
OrvaneEngine::RecordStatus OrvaneEngine::recordStatus() const
{
    return RecordStatus(m_recordController->recordStatus());
}

LayerListModel *OrvaneEngine::layerListModel() const
{
    return m_layerManager->layerListModel();
}

QSize OrvaneEngine::outputSize() const
{
    return m_recordController->outputSize();
}

void OrvaneEngine::setOutputSize(const QSize &size)
{
    m_recordController->setOutputSize(size);
}

bool OrvaneEngine::systemAudioEnabled() const
{
    return m_audioManager->systemAudioEnabled();
}

void OrvaneEngine::setSystemAudioEnabled(bool enabled)
{
    m_audioManager->setSystemAudioEnabled(enabled);
}

OrvaneEngine::AudioSourceMode OrvaneEngine::audioSourceMode() const
{
    return AudioSourceMode(m_audioManager->audioSourceMode());
}

void OrvaneEngine::setAudioSourceMode(AudioSourceMode mode)
{
    m_audioManager->setAudioSourceMode(AudioManager::AudioSourceMode(mode));
}

int OrvaneEngine::recordFps() const
{
    return m_recordController->recordFps();
}

void OrvaneEngine::setRecordFps(int fps)
{
    m_recordController->setRecordFps(fps);
}

WindowListModel *OrvaneEngine::windowListModel() const
{
    return m_deviceManager->windowListModel();
}

ScreenListModel *OrvaneEngine::screenListModel() const
{
    return m_deviceManager->screenListModel();
}

CameraListModel *OrvaneEngine::cameraListModel() const
{
    return m_deviceManager->cameraListModel();
}

AudioOutputDeviceListModel *OrvaneEngine::audioOutputDeviceListModel() const
{
    return m_deviceManager->audioOutputDeviceListModel();
}

AudioAppSourceListModel *OrvaneEngine::audioAppSourceListModel() const
{
    return m_deviceManager->audioAppSourceListModel();
}

MicrophoneListModel *OrvaneEngine::microphoneListModel() const
{
    return m_deviceManager->microphoneListModel();
}

BackgroundListModel *OrvaneEngine::backgroundListModel() const
{
    return m_deviceManager->backgroundListModel();
}

bool OrvaneEngine::microphoneEnabled() const
{
    return m_audioManager->microphoneEnabled();
}

void OrvaneEngine::setMicrophoneEnabled(bool enabled)
{
    m_audioManager->setMicrophoneEnabled(enabled);
}

WindowInfo *OrvaneEngine::hoveredWindowInfo() const
{
    return m_windowHoverTracker->hoveredWindowInfo();
}

bool OrvaneEngine::isWindowHoverTrackingEnabled() const
{
    return m_windowHoverTracker->isEnabled();
}

qlonglong OrvaneEngine::recordDuration() const
{
    return m_recordController->recordDuration();
}

// Lets outside code replace the text. The replacement lasts until the next duration change whose
// formatted text differs from it.
void OrvaneEngine::setRecordDurationString(const QString &text)
{
    if (text == m_recordDurationString)
        return;
    m_recordDurationString = text;
    emit recordDurationStringChanged();
}

QString OrvaneEngine::recordOutputDir() const
{
    return m_recordController->recordOutputDir();
}

void OrvaneEngine::setRecordOutputDir(const QString &dir)
{
    const QString normalized = normalizeOutputDir(dir);
    // Tests for null, not for empty: a refused URL leaves the current folder as it is, while an
    // empty string is passed on to the controller.
    if (normalized.isNull())
        return;
    if (normalized != dir)
        qDebug().noquote() << "[Engine] recordOutputDir 路径规范化:" << dir << "->" << normalized;
    m_recordController->setRecordOutputDir(normalized);
}

bool OrvaneEngine::recordZoomEventEnabled() const
{
    return m_zoomEventTracker->isEnabled();
}

void OrvaneEngine::setRecordZoomEventEnabled(bool enabled)
{
    m_zoomEventTracker->setEnabled(enabled);
}

OrvaneEngine::RecordQuality OrvaneEngine::recordQuality() const
{
    return RecordQuality(m_recordController->recordQuality());
}

void OrvaneEngine::setRecordQuality(RecordQuality quality)
{
    m_recordController->setRecordQuality(RecordController::RecordQuality(quality));
}

bool OrvaneEngine::hideTaskbarOnRecord() const
{
    return m_recordController->hideTaskbarOnRecord();
}

void OrvaneEngine::setHideTaskbarOnRecord(bool hide)
{
    m_recordController->setHideTaskbarOnRecord(hide);
}

bool OrvaneEngine::hideDesktopIconsOnRecord() const
{
    return m_recordController->hideDesktopIconsOnRecord();
}

void OrvaneEngine::setHideDesktopIconsOnRecord(bool hide)
{
    m_recordController->setHideDesktopIconsOnRecord(hide);
}

void OrvaneEngine::refreshAvailableWindows()
{
    m_deviceManager->refreshAvailableWindows();
}

void OrvaneEngine::refreshAvailableScreens()
{
    m_deviceManager->refreshAvailableScreens();
}

void OrvaneEngine::refreshAvailableCameras()
{
    m_deviceManager->refreshAvailableCameras();
}

void OrvaneEngine::refreshAvailableAudioOutputDevices()
{
    m_deviceManager->refreshAvailableAudioOutputDevices();
}

// Selected applications that are still running stay selected, since the device manager restores
// their ticks after refilling.
void OrvaneEngine::refreshAvailableAudioApps()
{
    m_deviceManager->refreshAvailableAudioApps();
}

void OrvaneEngine::refreshAvailableMicrophones()
{
    m_deviceManager->refreshAvailableMicrophones();
}

void OrvaneEngine::startWindowHoverTracking(int intervalMs)
{
    m_windowHoverTracker->startTracking(intervalMs);
}

void OrvaneEngine::stopWindowHoverTracking()
{
    m_windowHoverTracker->stopTracking();
}

// Returns false without touching the layers when a recording is in the way; in that case onFailure
// has already been called. Otherwise both callbacks are passed to the layer manager.
bool OrvaneEngine::addScreenLayer(int screenIndex, QString layerName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!idleOrRefuse(kAddScreenRefused, onFailure))
        return false;
    if (!m_layerManager->addScreenLayer(screenIndex, layerName, onSuccess, onFailure))
        return false;
    // Reached only once the layer was accepted, so a failed add does not start zoom tracking.
    m_zoomEventTracker->startTracking();
    return true;
}

// Follows the same steps as addScreenLayer. The rectangle is passed on as given, with no range
// check here.
bool OrvaneEngine::addScreenRegionLayer(int screenIndex, int x, int y, int width, int height, QString layerName,
                                        QString windowName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!idleOrRefuse(kAddRegionRefused, onFailure))
        return false;
    if (!m_layerManager->addScreenRegionLayer(screenIndex, x, y, width, height, layerName, windowName, onSuccess,
                                              onFailure))
        return false;
    m_zoomEventTracker->startTracking();
    return true;
}

// Needs an idle controller like the screen sources, but leaves zoom tracking alone, which follows
// screen and region layers only.
bool OrvaneEngine::addCameraLayer(QString cameraDeviceId, QString layerName, QJSValue onSuccess, QJSValue onFailure)
{
    if (!idleOrRefuse(kAddCameraRefused, onFailure))
        return false;
    return m_layerManager->addCameraLayer(cameraDeviceId, layerName, onSuccess, onFailure);
}

// Has no idle check, so this call is also passed on while a recording runs.
bool OrvaneEngine::addImageLayer(int type, QString id, QString imagePath, QString color, QString layerName)
{
    return m_layerManager->addImageLayer(type, id, imagePath, color, layerName);
}

bool OrvaneEngine::removeAllScreenLayer(QJSValue onSuccess, QJSValue onFailure)
{
    if (!idleOrRefuse(kRemoveScreenRefused, onFailure))
        return false;
    if (!m_layerManager->removeAllScreenLayer(onSuccess, onFailure))
        return false;
    // Tracking stops only when no screen capture is left, judged by the layer manager's own list
    // and not by the success of the call.
    if (m_layerManager->screenCaptures().isEmpty())
        m_zoomEventTracker->stopTracking();
    return true;
}

void OrvaneEngine::removeAllCameraLayer()
{
    m_layerManager->removeAllCameraLayer();
}

bool OrvaneEngine::startRecord(QJSValue onSuccess, QJSValue onFailure)
{
    // setRecordFps changes the controller only, so the rate is copied to the layer manager here,
    // before recording starts; without this the two could work at different rates.
    m_layerManager->setRecordFps(m_recordController->recordFps());
    return m_recordController->startRecord(m_recordController->recordQuality(), -1, onSuccess, onFailure);
}

void OrvaneEngine::pauseRecord()
{
    m_recordController->pauseRecord();
}

void OrvaneEngine::resumeRecord()
{
    m_recordController->resumeRecord();
}

// The files may still be being completed after this returns. Adding a source next waits for that
// in idleOrRefuse.
void OrvaneEngine::stopRecord(QJSValue onSuccess, QJSValue onFailure)
{
    m_recordController->stopRecord(onSuccess, onFailure);
}

// Unlike deleteRecord, this leaves the engine's layers and zoom tracking untouched.
void OrvaneEngine::restartRecord()
{
    m_recordController->restartRecord();
}

// Also returns to a state without sources: the recording is dropped first, then the layers, then
// zoom tracking, which has no screen left to follow. Sources must be added again before the next
// recording.
void OrvaneEngine::deleteRecord()
{
    m_recordController->deleteRecord();
    m_layerManager->clearAllLayers();
    m_zoomEventTracker->stopTracking();
}

void OrvaneEngine::bringWindowToFront(qlonglong windowHwnd)
{
    m_systemController->bringWindowToFront(windowHwnd);
}

// Depends only on the given path and not on the engine's state, so the recording status does not
// matter.
bool OrvaneEngine::checkProjectResourcesExist(QString orvaneFilePath) const
{
    return checkProjectResourceFiles(orvaneFilePath);
}
