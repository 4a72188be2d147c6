/*
 * Prepares PCM blocks for the resampler using plain byte moves, with no change to the sound.
 * Planar data goes through interleavePlanar(), and 24-bit data through widen24To32().
 * sampleFormat() then names the result and refuses what has not been brought into a readable
 * layout.
 */
#include "recording/PcmLayout.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cstring>

namespace PcmLayout {

bool interleavePlanar(const QByteArray &data, const AudioFormat &format, QByteArray *out, AudioFormat *outFormat,
                      QString *reason)
{
    *outFormat = format;
    // Cleared for mono as well: one channel has the same bytes either way, but sampleFormat()
    // rejects the flag.
    outFormat->isNonInterleaved = false;
    if (!format.isNonInterleaved || format.channels <= 1) {
        *out = data;
        return true;
    }
    const int bytesPerSample = format.bitsPerSample / 8;
    if (bytesPerSample <= 0) {
        *reason = QStringLiteral("invalid bytesPerSample");
        return false;
    }
    const qsizetype frameBytes = qsizetype(format.channels) * bytesPerSample;
    if (frameBytes <= 0) {
        *reason = QStringLiteral("invalid packed frame bytes");
        return false;
    }
    if (data.size() % frameBytes != 0) {
        *reason = QStringLiteral("planar data size is not aligned with channels and sample width");
        return false;
    }
    const qsizetype samples = data.size() / frameBytes;
    if (samples * frameBytes != data.size()) {
        *reason = QStringLiteral("invalid planar layout");
        return false;
    }
    out->resize(data.size());
    const char *src = data.constData();
    char *dst = out->data();
    // Sample i of channel c moves from position c * samples + i to i * channels + c. For stereo
    // with two samples, L0 L1 R0 R1 becomes L0 R0 L1 R1: R0 goes from 2 to 1.
    for (int c = 0; c < format.channels; ++c)
        for (qsizetype i = 0; i < samples; ++i)
            memcpy(dst + (i * format.channels + c) * bytesPerSample, src + (c * samples + i) * bytesPerSample,
                   size_t(bytesPerSample));
    return true;
}

// Bytes 01 02 03 become 00 01 02 03, the little-endian value times 256, so the level relative to
// full scale stays. One or two leftover bytes at the end are dropped. Only data is changed here;
// the format must separately say 32 bits.
QByteArray widen24To32(const QByteArray &data)
{
    const qsizetype samples = data.size() / 3;
    QByteArray out(samples * 4, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const uint8_t *>(data.constData());
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    for (qsizetype i = 0; i < samples; ++i) {
        dst[i * 4] = 0;
        dst[i * 4 + 1] = src[i * 3];
        dst[i * 4 + 2] = src[i * 3 + 1];
        dst[i * 4 + 3] = src[i * 3 + 2];
    }
    return out;
}

int sampleFormat(const AudioFormat &format)
{
    if (format.isNonInterleaved || format.channels <= 0 || format.sampleRate <= 0)
        return AV_SAMPLE_FMT_NONE;
    if (format.isFloat) {
        if (format.bitsPerSample == 32)
            return AV_SAMPLE_FMT_FLT;
        if (format.bitsPerSample == 64)
            return AV_SAMPLE_FMT_DBL;
        return AV_SAMPLE_FMT_NONE;
    }
    switch (format.bitsPerSample) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    case 32: return AV_SAMPLE_FMT_S32;
    // Packed 24-bit ends up here, as FFmpeg has no such sample format.
    default: return AV_SAMPLE_FMT_NONE;
    }
}

} // namespace PcmLayout
