#pragma once

#include "audio/AudioFormat.h"

#include <QByteArray>
#include <QString>

// Reshaping captured PCM into what the audio encoder's resampler reads: interleaved samples of
// 8-bit unsigned, 16- or 32-bit signed integer, or 32- or 64-bit float.
namespace PcmLayout {

// Planar blocks of more than one channel become interleaved; anything else passes unchanged.
// False with the reason when the block's size or layout cannot be read.
bool interleavePlanar(const QByteArray &data, const AudioFormat &format, QByteArray *out, AudioFormat *outFormat,
                      QString *reason);

// Packed 24-bit integer samples widened to 32 bits (the value in the upper three bytes).
QByteArray widen24To32(const QByteArray &data);

// The FFmpeg sample format (AVSampleFormat) of an interleaved format, or -1 (AV_SAMPLE_FMT_NONE)
// when the encoder cannot read it.
int sampleFormat(const AudioFormat &format);

} // namespace PcmLayout
