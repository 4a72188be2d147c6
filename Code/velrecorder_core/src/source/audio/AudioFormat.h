/*
 * Describes a PCM layout as plain values; two formats are equal only when rate, channels, sample
 * width, float flag and interleaving all agree.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QMetaType>

// Format of a block of PCM. Everything the captures deliver is interleaved.
struct VELRECORDER_CORE_EXPORT AudioFormat
{
    int sampleRate = 48000;
    int channels = 2;
    int bitsPerSample = 16;
    bool isFloat = false;
    bool isNonInterleaved = false;

    // Covers all channels together: 2 * 16 / 8 = 4 bytes with the defaults.
    int bytesPerFrame() const { return channels * bitsPerSample / 8; }

    bool operator==(const AudioFormat &other) const
    {
        return sampleRate == other.sampleRate && channels == other.channels
               && bitsPerSample == other.bitsPerSample && isFloat == other.isFloat
               && isNonInterleaved == other.isNonInterleaved;
    }
    bool operator!=(const AudioFormat &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(AudioFormat)
