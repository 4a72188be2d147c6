#pragma once

#include "audio/AudioData.h"
#include "audio/AudioFormat.h"
#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>

#include <atomic>

// One stream of recorded sound: the system audio (what an output device plays), a microphone,
// or what one application plays. Blocks leave the capture's own thread as AudioData copies
// through audioCaptured; receivers on other threads get them queued.
class VELRECORDER_CORE_EXPORT AudioCapture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabledRecord READ enabledRecord WRITE setEnabledRecord NOTIFY enabledRecordChanged FINAL)

public:
    enum CaptureType {
        SystemAudio = 0,
        Microphone = 1,
    };
    Q_ENUM(CaptureType)

    explicit AudioCapture(CaptureType type = SystemAudio, QObject *parent = nullptr);
    ~AudioCapture() override;

    CaptureType captureType() const { return m_captureType; }

    // While false the capture keeps running but delivers silence of the same length.
    bool enabledRecord() const { return m_enabledRecord.load(); }
    void setEnabledRecord(bool enabled);

public slots:
    // An empty id means the default endpoint of the capture type.
    virtual bool start(const QString &deviceId) = 0;
    // Captures what one process and its child processes play.
    virtual bool startWithProcess(uint processId);
    virtual bool isProcessCaptureSupported() const;
    virtual void stop() = 0;
    virtual bool isCapturing() const = 0;
    virtual AudioFormat audioFormat() const = 0;
    virtual bool isInputFormatEstablished() const;

signals:
    void audioCaptured(AudioData audioData);
    void captureError(QString error);
    void captureStarted();
    void captureStopped();
    void enabledRecordChanged();
    void inputFormatEstablished();
    void captureSuspectedBlocked(QString hint);

private:
    const CaptureType m_captureType;
    std::atomic<bool> m_enabledRecord{true};
};
