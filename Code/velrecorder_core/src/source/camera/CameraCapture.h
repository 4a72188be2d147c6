#pragma once

#include "CameraDevice.h"
#include "CameraReaderCallback.h"
#include "frames/FrameData.h"
#include "values/CameraInfo.h"
#include "velrecorder_core_global.h"

#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class CameraSource;
class FrameBufferPool;

// Captures one camera and hands its pictures to the GUI thread as CpuFrameData: NV12 when the
// camera gives NV12, BGRA otherwise. Reads one picture at a time from the platform's camera
// source, counts failures in a row and gives up after too many; an occupied camera stops it
// at once. The layer manager confirms a camera by its first frame.
class VELRECORDER_CORE_EXPORT CameraCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString layerId READ layerId WRITE setLayerId NOTIFY layerIdChanged FINAL)
    Q_PROPERTY(int cameraIndex READ cameraIndex WRITE setCameraIndex NOTIFY cameraIndexChanged FINAL)
    Q_PROPERTY(QString cameraDeviceId READ cameraDeviceId WRITE setCameraDeviceId NOTIFY cameraDeviceIdChanged FINAL)
    Q_PROPERTY(QSize captureSize READ captureSize WRITE setCaptureSize NOTIFY captureSizeChanged FINAL)
    Q_PROPERTY(int frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged FINAL)

public:
    // Failures in a row (failed reads and refused requests together) that stop the capture.
    static constexpr int kMaxConsecutiveFailures = 30;
    static constexpr int kReadRetryMs = 100;

    explicit CameraCapture(QObject *parent = nullptr);
    ~CameraCapture() override;

    // The platform's physical cameras, in list order; the caller owns the objects (no parent).
    Q_INVOKABLE static QList<CameraInfo *> availableCameras();
    static CameraDeviceList availableCameraDevices();

    Q_INVOKABLE bool start(const QString &cameraDeviceId, const QString &layerId);
    Q_INVOKABLE bool start(const QString &cameraDeviceId);
    Q_INVOKABLE void stop();
    Q_INVOKABLE bool isCapturing() const { return m_capturing; }

    // Frames are CPU buffers: there is no device to share with an encoder.
    void *nativeDevice() const { return nullptr; }

    QString layerId() const { return m_layerId; }
    void setLayerId(const QString &layerId);
    int cameraIndex() const { return m_cameraIndex; }
    void setCameraIndex(int cameraIndex);
    QString cameraDeviceId() const { return m_cameraDeviceId; }
    void setCameraDeviceId(const QString &cameraDeviceId);
    QSize captureSize() const { return m_captureSize; }
    void setCaptureSize(const QSize &captureSize);
    int frameRate() const { return m_frameRate; }
    void setFrameRate(int frameRate);

    static QString reasonForStatus(CameraReadStatus status);

signals:
    void frameCaptured(FrameData *frameData);
    void captureFailed(const QString &reason);
    void captureStopped();
    void layerIdChanged();
    void cameraIndexChanged();
    void cameraDeviceIdChanged();
    void captureSizeChanged();
    void frameRateChanged();

private:
    friend class CameraReaderCallback;

    bool openDevice();
    bool configureMediaType();
    void releaseResources();
    void requestNextSample();
    void processSample(const CameraReadOutcome &outcome);
    void emitFrame(const std::shared_ptr<const FrameBuffer> &buffer);
    void stopAfterFailure(const QString &reason);

    QString m_layerId;
    int m_cameraIndex = 0;
    QString m_cameraDeviceId;
    QSize m_captureSize {1280, 720};
    int m_frameRate = 30;

    std::unique_ptr<CameraSource> m_source;
    std::shared_ptr<CameraReaderCallback> m_callback;
    std::shared_ptr<FrameBufferPool> m_pool;
    FrameData::TextureFormat m_outputFormat = FrameData::TextureFormat_BGRA8;
    int m_failureCount = 0;
    int m_emptyCount = 0;
    bool m_capturing = false;
    // Tells the outcomes and retries of one run from those of an earlier run still in flight.
    quint64 m_session = 0;
    QMutex m_mutex;
};
