#pragma once

#include "audio/AudioFormat.h"

#include <QByteArray>
#include <QMetaType>

// One block of captured PCM. `timestamp` is wall-clock milliseconds since the epoch at which the
// block's sound ends: when its last sample was captured, as near as the source tells.
struct VELRECORDER_CORE_EXPORT AudioData
{
    QByteArray data;
    qint64 timestamp = 0;
    int frameCount = 0;
    AudioFormat format;

    // A block of `frameCount` frames of digital silence.
    static AudioData silence(const AudioFormat &format, int frameCount, qint64 timestamp);
};

Q_DECLARE_METATYPE(AudioData)
