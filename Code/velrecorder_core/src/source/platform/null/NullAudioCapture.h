#pragma once

#include "audio/AudioCapture.h"

// A capture without a sound server: it starts on any device id, reports 48 kHz stereo 16-bit
// and delivers exactly the blocks a test hands to deliver(), from the caller's thread.
class VELRECORDER_CORE_EXPORT NullAudioCapture : public AudioCapture
{
    Q_OBJECT

public:
    explicit NullAudioCapture(CaptureType type, QObject *parent = nullptr);

    bool start(const QString &deviceId) override;
    bool startWithProcess(uint processId) override;
    bool isProcessCaptureSupported() const override { return true; }
    void stop() override;
    bool isCapturing() const override { return m_capturing; }
    AudioFormat audioFormat() const override { return AudioFormat(); }

    // The device id (empty: default) or process of the last start.
    QString deviceId() const { return m_deviceId; }
    uint processId() const { return m_processId; }

    // Emits the PCM bytes as one block stamped `timestamp` while capturing; silence of the
    // same length while recording is disabled, as a real capture does. False when stopped.
    bool deliver(const QByteArray &pcm, qint64 timestamp);

private:
    bool m_capturing = false;
    QString m_deviceId;
    uint m_processId = 0;
};
