/*
 * Runs one camera as a chain of single reads. start() opens the source, settles the format, ties a
 * callback to a new session number and asks for the first picture; processSample() takes each
 * outcome, emits its frame and asks for the next. Refused requests and failed reads share one
 * counter, which a successful read clears. Anything that ends a run goes through stop(), which
 * cuts off the callback before the source is released. The mutex guards the counters and the
 * teardown, and signals are emitted outside it.
 */
#include "CameraCapture.h"

#include "CameraBackend.h"
#include "CameraFormatChoice.h"
#include "CameraSource.h"
#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

namespace {
// Receivers may hold frames for a while (an encoder queues up to ten); beyond this many the
// capture drops new pictures instead of allocating more.
constexpr int kPoolCapacity = 16;
// Compared with the count before it is raised, so counts 0 to 4 are logged and the rest of a long
// row of failures stays quiet until a good read clears the counter.
constexpr int kLoggedFailures = 5;

const QString kTooManyFailures = QStringLiteral("摄像头读取失败次数过多，已自动停止");
} // namespace

CameraCapture::CameraCapture(QObject *parent)
    : QObject(parent)
    , m_pool(FrameBufferPool::create(kPoolCapacity))
{
}

CameraCapture::~CameraCapture()
{
    // A capture that still runs emits captureStopped() from here, so receivers can be called
    // during destruction. When nothing runs, stop() returns at once.
    stop();
    releaseResources();
}

QList<CameraInfo *> CameraCapture::availableCameras()
{
    QList<CameraInfo *> cameras;
    for (const CameraDevice &device : availableCameraDevices()) {
        auto *info = new CameraInfo;
        info->setDeviceId(device.deviceId);
        info->setDisplayName(device.displayName);
        info->setIndex(device.index);
        info->setIsVirtual(device.isVirtual);
        info->setIsBuiltin(device.isBuiltin);
        cameras.append(info);
    }
    return cameras;
}

CameraDeviceList CameraCapture::availableCameraDevices()
{
    return CameraBackend::current()->availableCameras();
}

bool CameraCapture::start(const QString &cameraDeviceId)
{
    return start(cameraDeviceId, QString());
}

bool CameraCapture::start(const QString &cameraDeviceId, const QString &layerId)
{
    // A second start is refused before any field changes, so the running capture keeps its device
    // and layer. This refusal gives no captureFailed(), unlike those below.
    if (m_capturing) {
        qWarning() << "[Camera] 已在捕获中";
        return false;
    }
    m_cameraDeviceId = cameraDeviceId;
    m_layerId = layerId;
    m_failureCount = 0;
    m_emptyCount = 0;

    if (cameraDeviceIdLooksVirtual(cameraDeviceId)) {
        qWarning() << "[Camera] 暂不支持虚拟摄像头:" << cameraDeviceId;
        emit captureFailed(QStringLiteral("暂不支持虚拟摄像头"));
        return false;
    }
    QString reason;
    // The order matters: configureMediaType() uses m_source, so it runs only after openDevice()
    // has succeeded. An empty reason means that both did.
    if (!openDevice())
        reason = QStringLiteral("无法创建摄像头源");
    else if (!configureMediaType())
        reason = QStringLiteral("无法配置媒体类型");
    if (!reason.isEmpty()) {
        releaseResources();
        emit captureFailed(reason);
        return false;
    }

    // The callback is given the session number and the output format, so both must be settled
    // before it is made; configureMediaType() has already set the format.
    ++m_session;
    m_callback = std::make_shared<CameraReaderCallback>(this, m_session, m_pool, m_outputFormat);
    // The handler holds its own shared pointer, so a read that finishes while stop() lets go of
    // m_callback still finds the callback alive.
    m_source->setReadHandler([callback = m_callback](const CameraReadResult &result) {
        callback->onReadSample(result);
    });
    // Must be set before the first request, which does nothing while it is false. If the source
    // refuses that request, start() still returns true and the timer tries again.
    m_capturing = true;
    requestNextSample();
    return true;
}

bool CameraCapture::openDevice()
{
    m_source = CameraBackend::current()->openCamera(m_cameraDeviceId);
    return m_source != nullptr;
}

bool CameraCapture::configureMediaType()
{
    const CameraFormatList formats = m_source->nativeFormats();
    if (formats.isEmpty()) {
        qWarning() << "[Camera] 无可用媒体类型";
        return false;
    }
    const int best = chooseCameraFormat(formats, m_captureSize, m_frameRate);
    if (best < 0) {
        qWarning() << "[Camera] 未找到合适媒体类型";
        return false;
    }
    const CameraFormat &chosen = formats[best];
    if (!m_source->setFormat(chosen)) {
        qWarning() << "[Camera] 设置原生媒体类型失败" << cameraPixelFormatName(chosen.pixelFormat) << chosen.size;
        return false;
    }
    const CameraFormat current = m_source->currentFormat();
    // Up to here m_captureSize was the wish; from here it is the size the device reports. A wish
    // of 1280x720 answered with 640x480 becomes 640x480, and the output format is chosen for that
    // size.
    m_captureSize = current.size.isValid() ? current.size : QSize(0, 0);
    m_outputFormat = CameraFrameConverter::outputFormat(current.pixelFormat, m_captureSize);
    qDebug() << "[Camera] 媒体类型:" << cameraPixelFormatName(current.pixelFormat) << m_captureSize
             << "fps:" << current.fpsNumerator << "/" << current.fpsDenominator;

    if (m_outputFormat == FrameData::TextureFormat_NV12)
        qDebug() << "[Camera] 原生 NV12，GPU 直通";
    else if (current.pixelFormat == CameraPixelFormat::Rgb32)
        qDebug() << "[Camera] 原生 RGB32，直接使用";
    else if (current.pixelFormat == CameraPixelFormat::Other)
        qWarning() << "[Camera] 回退到原生格式(可能 CPU 转换)";
    else
        qDebug() << "[Camera] 输出格式:" << "RGB32";
    return true;
}

void CameraCapture::releaseResources()
{
    // The pointer is null afterwards, so a failed start, stop() and the destructor can all come
    // through here without stopping a source twice.
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
}

void CameraCapture::stop()
{
    if (!m_capturing)
        return;
    {
        // The flag falls first, so later outcomes and retries return early, and the callback is
        // detached before the source stops. The signal waits until the lock is released, because
        // the mutex is not recursive and a receiver may call back into the capture.
        QMutexLocker lock(&m_mutex);
        m_capturing = false;
        if (m_callback) {
            m_callback->detach();
            m_callback.reset();
        }
        releaseResources();
    }
    emit captureStopped();
}

void CameraCapture::requestNextSample()
{
    if (!m_capturing || !m_source)
        return;
    const int error = m_source->requestRead();
    if (error == 0)
        return;
    qWarning() << "[Camera] ReadSample 请求失败 errno=" << error;
    int failures;
    {
        QMutexLocker lock(&m_mutex);
        failures = ++m_failureCount;
    }
    if (failures < kMaxConsecutiveFailures) {
        // A refused request is tried again after a pause. If the capture was stopped and started
        // during that pause, the numbers differ and the old timer does nothing, so it cannot add a
        // second chain of reads. A source that refuses from the start is given up at the 30th
        // refusal, after 29 pauses or about 2.9 seconds.
        const quint64 session = m_session;
        QTimer::singleShot(kReadRetryMs, this, [this, session]() {
            if (session == m_session)
                requestNextSample();
        });
        return;
    }
    qWarning() << "[Camera] ReadSample 连续同步失败" << kMaxConsecutiveFailures << "次，停止捕获";
    stopAfterFailure(kTooManyFailures);
}

void CameraCapture::processSample(const CameraReadOutcome &outcome)
{
    // Outcomes that arrive after a stop, or that belong to an earlier run, are dropped before they
    // can touch the counters.
    if (!m_capturing || outcome.session != m_session)
        return;

    // The mutex covers the counters only: stopping and emitting happen outside it, so that a
    // receiver that stops the capture (or a refused request that ends it) cannot deadlock.
    if (outcome.status != CameraReadStatus::Ok) {
        int failures;
        {
            QMutexLocker lock(&m_mutex);
            if (m_failureCount < kLoggedFailures) {
                qWarning() << "[Camera] 读帧失败 errno=" << outcome.errorCode << "原因:"
                           << reasonForStatus(outcome.status) << "次数:" << m_failureCount + 1;
            }
            failures = ++m_failureCount;
        }
        if (outcome.status == CameraReadStatus::InUse) {
            qWarning() << "[Camera] 被其他应用占用，停止捕获";
            stopAfterFailure(QStringLiteral("摄像头被其他应用程序占用，请关闭其他使用摄像头的程序后重试"));
        } else if (failures < kMaxConsecutiveFailures) {
            // A failed read is followed by a new request at once; the pause applies to refused
            // requests only.
            requestNextSample();
        } else {
            qWarning() << "[Camera] 连续失败" << kMaxConsecutiveFailures << "次，停止捕获";
            stopAfterFailure(kTooManyFailures);
        }
        return;
    }

    int empty = -1;
    {
        QMutexLocker lock(&m_mutex);
        // Any successful read ends the row of failures, even one without a picture. The local
        // count stays -1 unless this read was empty, so the log line below is skipped for ordinary
        // frames.
        m_failureCount = 0;
        if (!outcome.endOfStream) {
            if (outcome.hadSample)
                m_emptyCount = 0;
            else
                empty = ++m_emptyCount;
        }
    }
    if (outcome.endOfStream) {
        qWarning() << "[Camera] 流结束";
        // The end of the stream is not treated as a failure: receivers get captureStopped()
        // without captureFailed().
        stop();
        return;
    }
    if (empty == 1 || (empty > 0 && empty % 100 == 0))
        qDebug() << "[Camera] 空帧累计:" << empty;
    // A sample can arrive without a buffer, for example when its conversion gave none; that
    // picture is skipped and reading goes on.
    if (outcome.buffer)
        emitFrame(outcome.buffer);
    // A receiver of the frame may have stopped the capture by now; the check at the top of
    // requestNextSample() then ends the chain.
    requestNextSample();
}

void CameraCapture::emitFrame(const std::shared_ptr<const FrameBuffer> &buffer)
{
    // No parent: a frame may still wait in a queued connection when the capture is deleted,
    // and its receiver, not the capture, frees it.
    auto *frame = new CpuFrameData(buffer);
    frame->setGeometry(QRect(QPoint(0, 0), buffer->size()));
    // This is the wall clock at the moment of hand-over, not the time at which the camera took the
    // picture.
    frame->setTimestampMs(QDateTime::currentMSecsSinceEpoch());
    frame->setSourceType(FrameData::SourceType_Camera);
    frame->setLayerId(m_layerId);
    emit frameCaptured(frame);
}

void CameraCapture::stopAfterFailure(const QString &reason)
{
    // Stopping first means that receivers see captureStopped() before captureFailed(), and that
    // isCapturing() is already false when the reason arrives.
    stop();
    emit captureFailed(reason);
}

QString CameraCapture::reasonForStatus(CameraReadStatus status)
{
    switch (status) {
    case CameraReadStatus::GeneralFailure: return QStringLiteral("一般性失败，摄像头可能已断开连接");
    case CameraReadStatus::StreamStartFailed: return QStringLiteral("硬件设备无法启动流，摄像头可能被其他应用占用");
    case CameraReadStatus::InvalidFormat: return QStringLiteral("媒体类型无效，摄像头不支持当前配置");
    case CameraReadStatus::NoDevice: return QStringLiteral("没有可用的捕获设备");
    case CameraReadStatus::InUse:
        return QStringLiteral("摄像头被其他应用程序占用，请关闭其他使用摄像头的程序（如 Skype、Zoom、Teams、浏览器等）");
    case CameraReadStatus::DeviceLost: return QStringLiteral("摄像头设备已失效，可能已拔出");
    case CameraReadStatus::SourceReset:
        return QStringLiteral("摄像头捕获源状态已重置，可能因录制结束导致，正在尝试恢复");
    // These two have no text of their own and share the fallback below. Without a default label,
    // the compiler can warn when a new status is left out.
    case CameraReadStatus::Ok:
    case CameraReadStatus::Unknown: break;
    }
    return QStringLiteral("未知错误");
}

void CameraCapture::setLayerId(const QString &layerId)
{
    if (m_layerId == layerId)
        return;
    m_layerId = layerId;
    emit layerIdChanged();
}

void CameraCapture::setCameraIndex(int cameraIndex)
{
    if (m_cameraIndex == cameraIndex)
        return;
    m_cameraIndex = cameraIndex;
    emit cameraIndexChanged();
}

void CameraCapture::setCameraDeviceId(const QString &cameraDeviceId)
{
    if (m_cameraDeviceId == cameraDeviceId)
        return;
    m_cameraDeviceId = cameraDeviceId;
    emit cameraDeviceIdChanged();
}

void CameraCapture::setCaptureSize(const QSize &captureSize)
{
    // A new size does not touch a running capture: it is read by configureMediaType(), so it
    // counts from the next start.
    if (m_captureSize == captureSize)
        return;
    m_captureSize = captureSize;
    emit captureSizeChanged();
}

void CameraCapture::setFrameRate(int frameRate)
{
    // Rates outside 1 to 120 are ignored without a signal, and the old rate stays. Like the size,
    // a new rate counts from the next start.
    if (frameRate < 1 || frameRate > 120 || m_frameRate == frameRate)
        return;
    m_frameRate = frameRate;
    emit frameRateChanged();
}
