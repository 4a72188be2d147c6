/*
 * Holds the base behaviour shared by captures: an atomic record switch, and defaults for sources
 * without process capture.
 */
#include "audio/AudioCapture.h"

AudioCapture::AudioCapture(CaptureType type, QObject *parent)
    : QObject(parent)
    , m_captureType(type)
{
    qRegisterMetaType<AudioData>();
    qRegisterMetaType<AudioFormat>();
}

AudioCapture::~AudioCapture() = default;

void AudioCapture::setEnabledRecord(bool enabled)
{
    // The exchange stores and compares in one step, so of two racing callers setting the same
    // value only one emits.
    if (m_enabledRecord.exchange(enabled) == enabled)
        return;
    emit enabledRecordChanged();
}

bool AudioCapture::startWithProcess(uint processId)
{
    Q_UNUSED(processId)
    return false;
}

bool AudioCapture::isProcessCaptureSupported() const
{
    return false;
}

bool AudioCapture::isInputFormatEstablished() const
{
    return true;
}
