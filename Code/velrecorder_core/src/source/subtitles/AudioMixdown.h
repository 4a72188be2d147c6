#pragma once

#include "velrecorder_core_global.h"

#include <QString>

// Mixes two recordings into one WAV file for transcription: PCM 16-bit, stereo, 48000 Hz. Both
// inputs are decoded and resampled to 48 kHz stereo float, aligned at their first samples, summed
// without gain, clipped to full scale and written as they go, a chunk at a time, so memory does
// not grow with the length of the recording. The shorter input is padded with silence.
class VELRECORDER_CORE_EXPORT AudioMixdown
{
public:
    // True when the output was written completely. On failure it logs one warning and leaves no
    // output file behind.
    static bool mix(const QString &firstPath, const QString &secondPath, const QString &outputPath);
};
