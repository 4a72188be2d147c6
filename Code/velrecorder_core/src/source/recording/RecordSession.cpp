/*
 * Runs one recording from its empty folder to its saved project: it encodes each layer to its own
 * video, holds two audio tracks and gives frames a time that leaves pauses out. The order is
 * initialize, start, pause and resume as needed, then stop or stopInBackground. Frames enter by
 * pushFrame, which can create a missing encoder, or takeCapturedFrame, which cannot; both end in
 * pushLocked. m_frameMutex guards the clock, the frame gate and changes of the encoder map. A stop
 * closes the gate, drains the encoders, saves the metadata and then releases the encoders.
 */
#include "RecordSession.h"

#include "frames/FrameData.h"
#include "platform/linux/TickThread.h"
#include "layers/LayerListModel.h"
#include "project/RecordMetadata.h"
#include "recording/AudioEncoder.h"
#include "recording/RecordProjectDescription.h"
#include "recording/SessionAudioTrack.h"
#include "recording/VideoEncoder.h"
#include "values/LayerInfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUuid>

#include <cmath>

namespace {

// Adds one to an odd side: 1079 becomes 1080, and 1080 stays. The common 4:2:0 video formats need
// even sides.
int evenUp(int value)
{
    return value + (value & 1);
}

// Encoders differ from their frames by at most this much before the size counts as changed.
constexpr int kSizeTolerance = 2;

// Qt gives a screen's size in logical pixels, while a capture has physical ones: 1536x864 at a
// ratio of 1.25 is 1920x1080. An index out of range gives an invalid size, on which
// layerEncodeSize falls back to the canvas.
QSize physicalScreenSize(int screenIndex)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screenIndex < 0 || screenIndex >= screens.size())
        return {};
    const QScreen *screen = screens.at(screenIndex);
    const qreal ratio = screen->devicePixelRatio();
    return QSize(qRound(screen->size().width() * ratio), qRound(screen->size().height() * ratio));
}

} // namespace

// The info owns its encoder, so removing an info from the map and deleting it ends the encoder
// too.
LayerEncoderInfo::~LayerEncoderInfo()
{
    delete encoder;
}

RecordSession::RecordSession(QObject *parent)
    : QObject(parent)
    , m_metadata(new RecordMetadata(this))
    , m_systemAudio(new SessionAudioTrack(SessionAudioTrack::SystemAudio, this))
    , m_microphone(new SessionAudioTrack(SessionAudioTrack::Microphone, this))
{
    for (SessionAudioTrack *track : {m_systemAudio, m_microphone}) {
        // The lambda remembers which track ended, so one handler serves both.
        connect(track, &SessionAudioTrack::finished, this, [this, track] { onAudioTrackFinished(track); });
        connect(track, &SessionAudioTrack::encodingError, this, &RecordSession::encodingError);
    }
}

RecordSession::~RecordSession()
{
    // A background stop is joined first: its thread works on this object, and destroying a
    // std::thread that is still joinable terminates the program.
    if (m_stopping)
        waitForStop();
    else if (m_recording)
        stop();
    m_microphone->release();
    m_systemAudio->release();
    QMutexLocker lock(&m_frameMutex);
    qDeleteAll(m_layerEncoders);
    m_layerEncoders.clear();
}

void RecordSession::setLayerDeviceProvider(LayerDeviceProvider provider)
{
    m_deviceProvider = std::move(provider);
}

// Each encoder gets its configuration once, in addLayerEncoder, so a new value reaches only
// encoders created afterwards.
void RecordSession::setQuality(int level, int qp)
{
    m_qualityLevel = level;
    m_qp = qp;
}

// The time tells sessions apart to the second, and eight hex digits of a UUID separate those begun
// within the same one. The id also names the folder below assets.
QString RecordSession::generateSessionId() const
{
    const QString uuid = QUuid::createUuid().toString(QUuid::Id128);
    return QStringLiteral("session_%1_%2")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")), uuid.left(8));
}

// Stands still during a pause, because the pause's start then takes the place of the present
// moment. Started at 0 s with 2 s of earlier pauses, it gives 8000 ms at 10 s.
qint64 RecordSession::currentTimestamp() const
{
    if (!m_recording)
        return 0;
    QMutexLocker lock(&m_frameMutex);
    const qint64 now = m_paused ? m_pauseStartNs : TickThread::nowNs();
    return (now - m_recordStartNs - m_pausedTotalNs) / 1000000;
}

// Takes the lock and leaves the sum to recordingTimeLocked, which pushLocked calls with the lock
// already held.
qint64 RecordSession::recordingTimeAt(qint64 monotonicNs) const
{
    QMutexLocker lock(&m_frameMutex);
    return recordingTimeLocked(monotonicNs);
}

// Maps a moment of the monotonic clock to milliseconds of the recording, or to -1 when it has no
// place in it. With a start at 0 s and a pause from 4 s to 6 s, a picture of 7 s lands at 5000,
// while one of 5 s or one of 3 s that arrives after the resume gives -1. The caller must hold
// m_frameMutex.
qint64 RecordSession::recordingTimeLocked(qint64 monotonicNs) const
{
    if (!m_recording || monotonicNs < m_recordStartNs)
        return -1;
    if (m_paused && monotonicNs >= m_pauseStartNs)
        return -1;
    // Only the latest pause's bounds are kept: a moment before it maps to no recorded time.
    if (m_lastResumeNs > 0 && monotonicNs < m_lastResumeNs)
        return -1;
    return (monotonicNs - m_recordStartNs - m_pausedTotalNs) / 1000000;
}

VideoEncoder *RecordSession::layerEncoder(const QString &layerId) const
{
    LayerEncoderInfo *info = m_layerEncoders.value(layerId);
    return info ? info->encoder : nullptr;
}

// Prepares the object for one recording; a second call after a success is refused. The metadata
// gets the root as its project folder, while the media files go to assets/<session id> below it.
bool RecordSession::initialize(const QString &rootFolder, const QSize &encodeSize, int fps)
{
    if (m_initialized) {
        qWarning().noquote() << "[Session] 已初始化";
        return false;
    }
    QDir root(rootFolder);
    if (!root.exists() && !root.mkpath(QStringLiteral("."))) {
        qWarning().noquote() << "[Session] 无法创建根目录:" << rootFolder;
        return false;
    }
    m_sessionId = generateSessionId();
    m_encodeSize = encodeSize;
    // Keeps a frame rate of zero or less from reaching the encoders and the rate limiter.
    m_fps = qMax(1, fps);

    const QString folder = QDir(root.absolutePath()).filePath(QStringLiteral("assets/%1").arg(m_sessionId));
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "[Session] 无法创建资源目录:" << folder;
        return false;
    }
    m_sessionFolder = folder;

    m_metadata->sessionId = m_sessionId;
    m_metadata->projectFolder = root.absolutePath();
    m_metadata->initialLayers.clear();
    m_metadata->events.clear();
    m_metadata->layerVideoPaths.clear();
    m_metadata->mouseTrackPaths.clear();
    m_metadata->audioPath.clear();
    m_metadata->microphonePath.clear();
    m_metadata->canvasSize = encodeSize;
    m_metadata->frameRate = m_fps;
    // Set last, so a call that failed on a directory can be made again; it then draws a new id.
    m_initialized = true;

    qDebug().noquote() << "[Session] 初始化 会话:" << m_sessionId << "工程:" << m_metadata->projectFilePath()
                       << "资源:" << m_sessionFolder;
    return true;
}

// The clock is set first and the frame gate opened last, with the encoders made and started in
// between. A false return leaves m_recording unset, so frames are still refused.
bool RecordSession::start()
{
    qDebug().noquote() << "[Session::start] >>> 进入 start(), sessionId=" << m_sessionId;
    if (!m_initialized) {
        qWarning().noquote() << "[Session::start] 未初始化";
        return false;
    }
    qDebug().noquote() << "[Session::start] [1/10] 初始化状态检查通过";
    if (m_recording) {
        qWarning().noquote() << "[Session::start] 已在进行中";
        return false;
    }
    qDebug().noquote() << "[Session::start] [2/10] 录制状态检查通过";

    m_startTime = QDateTime::currentDateTime();
    qDebug().noquote() << "[Session::start] [3/10] 开始时间已记录:" << m_startTime.toString(Qt::ISODate);
    m_metadata->startTime = m_startTime;

    {
        QMutexLocker lock(&m_frameMutex);
        m_pausedTotalNs = 0;
        m_pauseStartNs = 0;
        m_lastResumeNs = 0;
        // The zero of the whole recording, fixed before the encoders are built, so the time their
        // setup takes is part of the timeline.
        m_recordStartNs = TickThread::nowNs();
    }
    qDebug().noquote() << "[Session::start] [4/10] 高精度时间戳已记录";

    m_metadata->projectName = RecordProjectDescription::projectName(m_layerListModel, m_startTime);
    qDebug().noquote() << "[Session::start] [5/10] 工程名生成完毕:" << m_metadata->projectName;

    qDebug().noquote() << "[Session::start] [6/10] 准备调用 recordInitialLayers()";
    recordInitialLayers();
    qDebug().noquote() << "[Session::start] [6/10] recordInitialLayers() 已完成";

    qDebug().noquote() << "[Session::start] [7/10] 准备调用 initializeLayerEncoders()";
    // Fails without a layer list or without a layer that needs a video; a single encoder that
    // cannot be made does not stop the start.
    if (!initializeLayerEncoders()) {
        qWarning().noquote() << "[Session::start] [7/10] 图层编码器初始化失败";
        return false;
    }
    qDebug().noquote() << "[Session::start] [7/10] initializeLayerEncoders() 成功, 编码器数量:"
                       << m_layerEncoders.size();

    qDebug().noquote() << "[Session::start] [8/10] 准备启动视频编码器";
    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        if (it.value()->encoder) {
            qDebug().noquote() << "[Session::start]   启动视频编码器, layerId=" << it.key();
            it.value()->encoder->start();
            qDebug().noquote() << "[Session::start]   视频编码器已启动, layerId=" << it.key();
        } else {
            qWarning().noquote() << "[Session::start]   视频编码器为 null, layerId=" << it.key();
        }
    }
    qDebug().noquote() << "[Session::start] [8/10] 所有视频编码器已启动";

    AudioEncoder *systemAudio = m_systemAudio->encoder();
    AudioEncoder *microphone = m_microphone->encoder();
    qDebug().noquote() << "[Session::start] [9/10] 准备启动音频编码器, m_audioEncoder="
                       << (systemAudio ? "valid" : "null");
    // Both audio encoders get the moment the video times are counted from, so sound and picture
    // share one zero.
    if (systemAudio) {
        systemAudio->setRecordStartTime(m_recordStartNs);
        qDebug().noquote() << "[Session::start]   音频编码器 setRecordStartTime 完成, 准备 start()";
        systemAudio->start();
        qDebug().noquote() << "[Session::start]   音频编码器已启动";
    }
    qDebug().noquote() << "[Session::start] [9/10] 准备启动麦克风编码器, m_microphoneEncoder="
                       << (microphone ? "valid" : "null");
    if (microphone) {
        microphone->setRecordStartTime(m_recordStartNs);
        qDebug().noquote() << "[Session::start]   麦克风编码器 setRecordStartTime 完成, 准备 start()";
        microphone->start();
        qDebug().noquote() << "[Session::start]   麦克风编码器已启动";
    }
    qDebug().noquote() << "[Session::start] [9/10] 音频/麦克风编码器启动完毕";

    {
        // Opened only now that the encoders run: from here on a capture thread may hand them
        // frames.
        QMutexLocker lock(&m_frameMutex);
        m_recording = true;
        m_paused = false;
        m_takingFrames = true;
    }
    m_finishedCount = 0;
    m_finishedEncoders.clear();
    m_systemAudio->setFinished(false);
    m_microphone->setFinished(false);
    // Lets checkAllFinished announce the end of this recording, which it does once.
    m_sessionFinishedEmitted = false;
    qDebug().noquote() << "[Session::start] [10/10] 状态已更新, 准备 emit recordingStarted()";
    emit recordingStarted();
    qDebug().noquote() << "[Session::start] <<< start() 成功返回, sessionId=" << m_sessionId;
    return true;
}

void RecordSession::recordInitialLayers()
{
    m_metadata->initialLayers.append(RecordProjectDescription::initialLayers(m_layerListModel));
}

// Prefers the size the layer knows itself; a screen then falls back to its physical size and last
// to the canvas. A camera without a size sets waitForFirstFrame, the returned size is then not to
// be used, and pushFrame builds the encoder from the first picture.
QSize RecordSession::layerEncodeSize(const LayerInfo *layer, bool *waitForFirstFrame) const
{
    *waitForFirstFrame = false;
    const QSize videoSize = layer->videoSize();
    switch (layer->layerType()) {
    case LayerInfo::LayerType_Screen: {
        if (videoSize.width() >= 1 && videoSize.height() >= 1)
            return videoSize;
        const QSize screen = physicalScreenSize(layer->screenIndex());
        return screen.isValid() ? screen : m_encodeSize;
    }
    case LayerInfo::LayerType_Camera:
        if (videoSize.width() > 0 && videoSize.height() > 0)
            return videoSize;
        *waitForFirstFrame = true;
        return {};
    default:
        return m_encodeSize;
    }
}

// Returns true as soon as one layer needs a video, even if its encoder is still to come or could
// not be made: pushFrame tries again with the layer's next frame.
bool RecordSession::initializeLayerEncoders()
{
    if (!m_layerListModel) {
        qWarning().noquote() << "[Session] 图层列表未设置";
        return false;
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    const int count = m_layerListModel->rowCount();
    qInfo().noquote() << "[Session][DBG] initializeLayerEncoders 开始 图层数=" << count;
    bool result = false;
    for (int i = 0; i < count; ++i) {
        const LayerInfo *layer = m_layerListModel->layerInfoAt(i);
        if (!layer)
            continue;
        if (layer->layerType() == LayerInfo::LayerType_Image) {
            // An image layer gets no encoder, as it becomes the background of the project. With
            // several of them, the last one that can be applied stays.
            RecordProjectDescription::copyBackground(layer, m_sessionFolder, m_metadata->background);
            continue;
        }
        result = true;
        const QString id = layer->layerId();
        bool waitForFirstFrame = false;
        const QSize size = layerEncodeSize(layer, &waitForFirstFrame);
        if (waitForFirstFrame) {
            qInfo().noquote() << "[Session] 摄像头分辨率未就绪，等待首帧后创建编码器 layerId=" << id;
            continue;
        }
        const int width = evenUp(size.width());
        const int height = evenUp(size.height());
        void *device = m_deviceProvider ? m_deviceProvider(id) : nullptr;
        qInfo().noquote() << "[Session][DBG] addLayerEncoder 开始 layerId=" << id << "type=" << int(layer->layerType())
                          << "size=" << width << "x" << height << "d3d11Device=" << (device ? "有效" : "null")
                          << "耗时" << stopwatch.elapsed() << "ms";
        if (addLayerEncoder(id, width, height, layer->layerName(), device))
            qInfo().noquote() << "[Session][DBG] addLayerEncoder 完成 layerId=" << id << "耗时" << stopwatch.elapsed()
                              << "ms";
        else
            qWarning().noquote() << "[Session] 添加编码器失败:" << id << "耗时" << stopwatch.elapsed() << "ms";
    }
    qInfo().noquote() << "[Session][DBG] initializeLayerEncoders 完成 编码器数=" << m_layerEncoders.size() << "总耗时"
                      << stopwatch.elapsed() << "ms";
    return result;
}

// Builds, registers and opens the encoder of a layer but does not start it; start() and pushFrame
// do that. On failure the entry is taken out again, so a later frame finds the layer without an
// encoder.
bool RecordSession::addLayerEncoder(const QString &layerId, int width, int height, const QString &layerName,
                                    void *device)
{
    if (m_layerEncoders.contains(layerId)) {
        qWarning().noquote() << "[Session] 编码器已存在:" << layerId;
        return false;
    }
    // CPU frames carry no device; the encoder finds a hardware encoder by itself.
    Q_UNUSED(device)
    auto *info = new LayerEncoderInfo;
    info->layerId = layerId;
    info->rateLimiter.setFps(m_fps);
    info->outputPath = QDir(m_sessionFolder).filePath(QStringLiteral("%1.mp4").arg(layerId));
    info->encoder = new VideoEncoder(m_hardwareProbe);
    // Connected before initialize() runs, so that what the encoder reports while it opens is not
    // lost.
    connect(info->encoder, &VideoEncoder::initialized, this, &RecordSession::onEncoderInitialized);
    connect(info->encoder, &VideoEncoder::frameEncoded, this, &RecordSession::onFrameEncoded);
    connect(info->encoder, &VideoEncoder::encodingError, this, &RecordSession::onEncodingError);
    connect(info->encoder, &VideoEncoder::encodingFinished, this, &RecordSession::onEncodingFinished);

    VideoEncoderConfig config;
    config.width = width;
    config.height = height;
    config.fps = m_fps;
    config.bitRate = m_bitRate;
    config.gopSize = 30;
    config.qp = m_qp;
    config.preset = QStringLiteral("fast");
    config.outputPath = info->outputPath;
    config.useHardware = true;
    config.source = layerName;

    {
        QMutexLocker lock(&m_frameMutex);
        // Entered into the map before initialize(), because layerIdOfSender searches the map to
        // name the layer of a report.
        m_layerEncoders.insert(layerId, info);
    }
    if (!info->encoder->initialize(config) || !QFileInfo::exists(info->outputPath)) {
        qWarning().noquote() << "[Session] 编码器初始化失败:" << layerId;
        LayerEncoderInfo *failed = nullptr;
        {
            QMutexLocker lock(&m_frameMutex);
            // Taken out under the lock but deleted after it, so capture threads do not wait while
            // the encoder is torn down.
            failed = m_layerEncoders.take(layerId);
        }
        delete failed;
        return false;
    }
    // Recorded only now that the file exists: the project never names a video that was not made.
    m_metadata->layerVideoPaths.insert(layerId, info->outputPath);
    qDebug().noquote() << "[Session] 添加编码器:" << layerId << width << "x" << height;
    return true;
}

// Creates the encoder when a layer has none, which is how a camera without a known size gets its
// video. That happens before the lock is taken, since addLayerEncoder locks m_frameMutex itself.
// The frame stays the caller's.
void RecordSession::pushFrame(const QString &layerId, FrameData *frame)
{
    if (!m_recording || m_paused || m_stopping || !frame)
        return;
    LayerEncoderInfo *info = m_layerEncoders.value(layerId);
    if (!info || !info->encoder) {
        const QSize size = frame->size();
        // No encoder can be opened without a size; this frame is dropped and a later one tries
        // again.
        if (size.width() <= 0 || size.height() <= 0)
            return;
        void *device = m_deviceProvider ? m_deviceProvider(layerId) : nullptr;
        const LayerInfo *layer = m_layerListModel ? m_layerListModel->getLayer(layerId) : nullptr;
        const QString name = layer ? layer->layerName() : layerId;
        if (layer)
            emit layerVideoSizeFound(layerId, size);
        const int width = evenUp(size.width());
        const int height = evenUp(size.height());
        if (!addLayerEncoder(layerId, width, height, name, device)) {
            qWarning().noquote() << "[Session] 延迟创建编码器失败:" << layerId << width << "x" << height;
            return;
        }
        info = m_layerEncoders.value(layerId);
        // The loop in start() has already passed, so an encoder made here has to be started here.
        info->encoder->start();
        qInfo().noquote() << "[Session] 延迟创建并启动编码器:" << layerId << width << "x" << height;
    }
    QMutexLocker lock(&m_frameMutex);
    pushLocked(layerId, info, frame);
}

// Returns true when the frame is dealt with, which includes dropping it during a pause or after a
// stop. False means that frames are wanted but the layer has no encoder yet, so the frame has to
// go through pushFrame, which can create one.
bool RecordSession::takeCapturedFrame(const QString &layerId, FrameData *frame)
{
    if (!frame)
        return true;
    QMutexLocker lock(&m_frameMutex);
    LayerEncoderInfo *info = m_layerEncoders.value(layerId);
    if (m_takingFrames && (!info || !info->encoder))
        return false;
    if (info && info->encoder)
        pushLocked(layerId, info, frame);
    return true;
}

// The common end of both ways in. The caller holds m_frameMutex and passes an info that has an
// encoder. The gate is tested again here because pushFrame looked at the state before it took the
// lock.
void RecordSession::pushLocked(const QString &layerId, LayerEncoderInfo *info, FrameData *frame)
{
    if (!m_takingFrames)
        return;
    const QSize size = frame->size();
    if (size.isValid()) {
        const VideoEncoderConfig &config = info->encoder->config();
        const int width = evenUp(size.width());
        const int height = evenUp(size.height());
        // A frame 1921 wide is rounded to 1922 and is still within 2 of an encoder of 1920. The
        // outcome decides only about the warning; the frame goes on either way.
        if (qAbs(width - config.width) > kSizeTolerance || qAbs(height - config.height) > kSizeTolerance) {
            // Rebuilding the encoder would reopen (and so truncate) the layer's file; the encoder
            // scales every frame to its own size, so what was recorded stays.
            qWarning().noquote() << "[Session] 帧尺寸变更:" << config.width << "x" << config.height << "->" << width
                                 << "x" << height << "保持编码器并缩放 layerId=" << layerId;
        }
    }

    // A frame is stored at the moment it was captured, not when it got here: delivery jitters
    // and, on a busy machine, lags by tens of milliseconds.
    qint64 t = 0;
    if (frame->captureTimeNs() > 0) {
        t = recordingTimeLocked(frame->captureTimeNs());
        // Captured before the start, during a pause or before the latest resume: it has no place
        // in the recording.
        if (t < 0)
            return;
    } else {
        // A frame without a capture time gets that of its arrival.
        const qint64 now = m_paused ? m_pauseStartNs : TickThread::nowNs();
        t = (now - m_recordStartNs - m_pausedTotalNs) / 1000000;
    }
    // Counted before the limiter, so the frames taken include those thinned out; stopEncoders logs
    // both.
    ++info->framesTaken;
    if (!info->rateLimiter.accept(t)) {
        ++info->framesThinned;
        return;
    }
    // Two frames in one millisecond still get distinct, increasing times.
    if (info->lastTimestamp >= 0 && t <= info->lastTimestamp)
        t = info->lastTimestamp + 1;
    // Keeps the time after the shift, so three accepted frames at 40 ms become 40, 41 and 42.
    info->lastTimestamp = t;
    info->encoder->pushFrame(frame, t);
}

// Works only inside a slot that a signal has called, since sender() is null otherwise. The result
// is empty for an encoder that is no longer in the map.
QString RecordSession::layerIdOfSender() const
{
    const auto *encoder = qobject_cast<const VideoEncoder *>(sender());
    if (!encoder)
        return {};
    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        if (it.value()->encoder == encoder)
            return it.key();
    }
    return {};
}

void RecordSession::onEncoderInitialized(bool success, QString encoderName)
{
    if (!qobject_cast<VideoEncoder *>(sender()))
        return;
    emit encoderInitialized(layerIdOfSender(), success, encoderName);
}

void RecordSession::onFrameEncoded(qlonglong pts)
{
    if (!qobject_cast<VideoEncoder *>(sender()))
        return;
    emit frameEncoded(layerIdOfSender(), pts);
}

void RecordSession::onEncodingError(QString error)
{
    if (!qobject_cast<VideoEncoder *>(sender()))
        return;
    emit encodingError(layerIdOfSender(), error);
}

// Counts each encoder once, however often it reports. Reports from encoders outside the map, such
// as one that failed to open, do not count, as the total is compared with the size of the map.
void RecordSession::onEncodingFinished()
{
    const QObject *encoder = sender();
    if (!m_recording || layerIdOfSender().isEmpty() || m_finishedEncoders.contains(encoder))
        return;
    m_finishedEncoders.insert(encoder);
    ++m_finishedCount;
    checkAllFinished();
}

// The session is finished when the reports reach the number of video encoders and each audio track
// that has an encoder has ended. Without video encoders the first test passes at once, as 0 is not
// less than 0.
void RecordSession::checkAllFinished()
{
    if (m_sessionFinishedEmitted)
        return;
    if (m_finishedCount < m_layerEncoders.size())
        return;
    for (const SessionAudioTrack *track : {m_systemAudio, m_microphone}) {
        if (track->encoder() && !track->isFinished())
            return;
    }
    // Set before the signal, so a slot that leads back here does not announce the end twice.
    m_sessionFinishedEmitted = true;
    qDebug().noquote() << "[Session] 所有编码器已完成";
    emit sessionFinished();
}

// Can be called before the start or while recording: the track is told whether the session runs,
// when it began and whether it is paused. start() itself starts only the encoders that exist at
// that moment.
bool RecordSession::initSystemAudioEncoder(const AudioFormat &inputFormat)
{
    return m_systemAudio->initialize(m_sessionFolder, inputFormat, m_metadata->audioPath, m_recording,
                                     m_recordStartNs, m_paused);
}

bool RecordSession::initMicrophoneEncoder(const AudioFormat &inputFormat)
{
    return m_microphone->initialize(m_sessionFolder, inputFormat, m_metadata->microphonePath, m_recording,
                                    m_recordStartNs, m_paused);
}

// A track counts once, and a report that comes after the recording has ended is ignored.
void RecordSession::onAudioTrackFinished(SessionAudioTrack *track)
{
    if (!m_recording || track->isFinished())
        return;
    track->setFinished(true);
    checkAllFinished();
}

void RecordSession::setSystemAudioEnabled(bool enabled)
{
    m_systemAudio->setEnabled(enabled);
}

void RecordSession::setMicrophoneEnabled(bool enabled)
{
    m_microphone->setEnabled(enabled);
}

AudioEncoder *RecordSession::audioEncoder() const
{
    return m_systemAudio->encoder();
}

AudioEncoder *RecordSession::microphoneEncoder() const
{
    return m_microphone->encoder();
}

// The gate closes under the lock before the encoders are paused: a capture thread inside
// pushLocked finishes its frame first, and none follows it. The state and the start of the pause
// change together, so no other thread sees one without the other.
void RecordSession::pause()
{
    if (!m_recording || m_paused)
        return;
    {
        QMutexLocker lock(&m_frameMutex);
        m_paused = true;
        m_takingFrames = false;
        m_pauseStartNs = TickThread::nowNs();
    }
    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        if (it.value()->encoder) {
            it.value()->encoder->pause();
            qDebug().noquote() << "编码器暂停";
        }
    }
    for (AudioEncoder *encoder : {audioEncoder(), microphoneEncoder()}) {
        if (encoder)
            encoder->pause();
    }
    qDebug().noquote() << "[Session] 暂停";
    emit recordingPaused();
}

void RecordSession::resume()
{
    if (!m_recording || !m_paused)
        return;
    {
        QMutexLocker lock(&m_frameMutex);
        // The same reading ends the pause and marks the earliest moment still accepted. A pause
        // from 4 s to 6 s adds 2 s to the total, and a picture taken at 5 s that arrives now is
        // refused.
        m_lastResumeNs = TickThread::nowNs();
        m_pausedTotalNs += m_lastResumeNs - m_pauseStartNs;
        m_paused = false;
        m_takingFrames = true;
    }
    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        if (it.value()->encoder) {
            it.value()->encoder->resume();
            qDebug().noquote() << "编码器恢复";
        }
    }
    for (AudioEncoder *encoder : {audioEncoder(), microphoneEncoder()}) {
        if (encoder)
            encoder->resume();
    }
    qDebug().noquote() << "[Session] 恢复";
    emit recordingResumed();
}

// A snapshot for the draining thread, which therefore does not read the encoder map. The pointers
// are borrowed and stay valid because completeStop deletes the encoders only after that thread has
// been joined.
struct RecordSession::StoppingEncoders
{
    struct Layer
    {
        QString id;
        VideoEncoder *encoder;
        qint64 taken;
        qint64 thinned;
    };
    QList<Layer> layers;
    QList<AudioEncoder *> audio;
};

// The quick part of a stop, run on the caller's thread: it fixes the end time, closes the gate and
// tells the video encoders that no more input comes. m_recording stays true until completeStop, so
// the encoders' last reports still count.
RecordSession::StoppingEncoders RecordSession::beginStop()
{
    m_stopping = true;
    m_metadata->endTime = QDateTime::currentDateTime();
    // Read before the lock below, as currentTimestamp takes m_frameMutex itself. For a paused
    // session this is the time at which the pause began.
    m_metadata->duration = currentTimestamp();
    {
        // No capture thread hands an encoder anything once it is stopping.
        QMutexLocker lock(&m_frameMutex);
        m_takingFrames = false;
    }
    StoppingEncoders encoders;
    for (auto it = m_layerEncoders.cbegin(); it != m_layerEncoders.cend(); ++it) {
        const LayerEncoderInfo *info = it.value();
        if (!info->encoder)
            continue;
        // A still screen sends no frames; its last picture lasts until the stop.
        info->encoder->endInput(m_metadata->duration);
        encoders.layers.append({it.key(), info->encoder, info->framesTaken, info->framesThinned});
    }
    for (AudioEncoder *encoder : {audioEncoder(), microphoneEncoder()}) {
        if (encoder)
            encoders.audio.append(encoder);
    }
    return encoders;
}

// The slow part of a stop. It works on the snapshot and the audio tail state, so it can run on
// m_stopThread as well as in stop(). Video is drained first, which gives late sound that much more
// time to arrive.
void RecordSession::stopEncoders(const StoppingEncoders &encoders, bool audioTail)
{
    for (const StoppingEncoders::Layer &layer : encoders.layers) {
        layer.encoder->stop();
        qDebug().noquote() << "[Session] 图层" << layer.id << "帧: 收到" << layer.taken << "限速略过" << layer.thinned
                           << "编码" << layer.encoder->framesEncoded() << "编码器丢弃" << layer.encoder->framesDropped();
    }
    if (audioTail && !encoders.audio.isEmpty()) {
        std::unique_lock<std::mutex> lock(m_audioTailMutex);
        // The condition is checked before waiting and after each wake, so a mark set earlier ends
        // the wait at once and a spurious wake does not. After kAudioTailWaitMs the audio encoders
        // stop with the sound they have.
        if (!m_audioTailCondition.wait_for(lock, std::chrono::milliseconds(kAudioTailWaitMs),
                                           [this] { return m_audioComplete; }))
            qWarning().noquote() << "[Session] 音频未在" << kAudioTailWaitMs << "ms 内到达停止时刻";
    }
    for (AudioEncoder *encoder : encoders.audio)
        encoder->stop();
}

// The last part of a stop, run once the encoders have ended. m_stopping lets it through once per
// stop; a later call returns at once.
void RecordSession::completeStop()
{
    if (!m_stopping)
        return;
    // A session whose encoders never came up (a camera that sent no frame) still finishes.
    checkAllFinished();

    // Saved only after the encoders have stopped, so the project file is not there before its
    // media files are done.
    m_metadata->save();

    QMap<QString, LayerEncoderInfo *> layerEncoders;
    {
        QMutexLocker lock(&m_frameMutex);
        m_recording = false;
        m_paused = false;
        // The map is emptied under the lock and its encoders are deleted outside it: a capture
        // thread that comes now finds no entry and is not held up by the teardown.
        layerEncoders.swap(m_layerEncoders);
    }
    m_stopping = false;
    qDeleteAll(layerEncoders);
    m_systemAudio->release();
    m_microphone->release();
    // Sent last, so that a listener finds the session already released.
    emit recordingStopped();
}

// Blocks until the files are done. If a background stop is under way, that one is finished instead
// of a second one being started.
void RecordSession::stop()
{
    if (m_stopping) {
        waitForStop();
        return;
    }
    if (!m_recording)
        return;
    // No wait for late sound here: the caller must have delivered it before.
    stopEncoders(beginStop(), false);
    completeStop();
}

// Returns while the encoders still drain on m_stopThread. Until completeStop runs, m_recording and
// m_stopping are both true, which refuses a second stop and new frames.
void RecordSession::stopInBackground(bool audioTail)
{
    if (!m_recording || m_stopping)
        return;
    {
        std::lock_guard<std::mutex> lock(m_audioTailMutex);
        // Cleared before the thread starts; a mark left from before would end its wait for the
        // sound at once.
        m_audioComplete = false;
    }
    const StoppingEncoders encoders = beginStop();
    // The lambda holds its own copy of the snapshot, since the local one is gone when this method
    // returns. If waitForStop was called directly in the meantime, the queued call finds
    // m_stopping false and does nothing.
    m_stopThread = std::thread([this, encoders, audioTail] {
        stopEncoders(encoders, audioTail);
        // Behind the encoders' own reports of their end, which are queued the same way.
        QMetaObject::invokeMethod(this, [this] { waitForStop(); }, Qt::QueuedConnection);
    });
}

void RecordSession::markAudioComplete()
{
    {
        // The flag changes under the mutex; otherwise the waiting thread could test it, miss the
        // notification before it sleeps and wait out the full time.
        std::lock_guard<std::mutex> lock(m_audioTailMutex);
        m_audioComplete = true;
    }
    m_audioTailCondition.notify_all();
}

// Finishes a background stop, called by the drained thread through the event queue, or directly by
// stop() and the destructor, which cannot wait for the event loop.
void RecordSession::waitForStop()
{
    if (!m_stopping)
        return;
    // Whatever sound has not come by now is not waited for.
    markAudioComplete();
    // Joined before the posted events are sent, because only then are all the encoders' reports in
    // the queue, and before completeStop, which deletes the encoders the thread was using.
    if (m_stopThread.joinable())
        m_stopThread.join();
    // The encoders reported their end from the draining thread; those reports count first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    completeStop();
}
