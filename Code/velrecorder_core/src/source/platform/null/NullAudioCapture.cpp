/*
 * Simulates a capture whose sound is handed in by the caller. Starting only records the target and
 * sets the capturing flag; while it is set, deliver() turns PCM bytes into one audioCaptured
 * signal.
 */
#include "platform/null/NullAudioCapture.h"

NullAudioCapture::NullAudioCapture(CaptureType type, QObject *parent)
    : AudioCapture(type, parent)
{
}

bool NullAudioCapture::start(const QString &deviceId)
{
    if (m_capturing)
        return true;
    m_deviceId = deviceId;
    m_processId = 0;
    m_capturing = true;
    emit captureStarted();
    emit inputFormatEstablished();
    return true;
}

bool NullAudioCapture::startWithProcess(uint processId)
{
    if (!start(QString()))
        return false;
    // Set after start(), which clears the id on a fresh start, so receivers called directly by
    // captureStarted still see 0. If already capturing, only the id changes.
    m_processId = processId;
    return true;
}

void NullAudioCapture::stop()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    emit captureStopped();
}

bool NullAudioCapture::deliver(const QByteArray &pcm, qint64 timestamp)
{
    if (!m_capturing)
        return false;
    const AudioFormat format = audioFormat();
    // Counts whole frames only: at 4 bytes per frame, 10 bytes give 2 frames and the last 2 bytes
    // are dropped.
    const int frames = int(pcm.size() / format.bytesPerFrame());
    if (!enabledRecord()) {
        emit audioCaptured(AudioData::silence(format, frames, timestamp));
        return true;
    }
    AudioData block;
    block.data = pcm.left(qsizetype(frames) * format.bytesPerFrame());
    block.timestamp = timestamp;
    block.frameCount = frames;
    block.format = format;
    emit audioCaptured(block);
    return true;
}
