/*
 * Adds up PCM from sources whose blocks arrive at different times. append fills one buffer per
 * source, mixOnce takes equal lengths from the buffers' fronts and sums them, and mixAvailable and
 * flush repeat that round. m_format decides chunk size, buffer limit and arithmetic, so it should
 * be set before blocks are appended. There is no lock; calls must not overlap across threads.
 */
#include "audio/AudioMixer.h"

#include <algorithm>
#include <cstring>
#include <limits>

AudioMixer::AudioMixer(const AudioFormat &format)
    : m_format(format)
{
}

void AudioMixer::setFormat(const AudioFormat &format)
{
    m_format = format;
}

void AudioMixer::reset(int count)
{
    // Bytes not yet mixed are lost, while the format stays as it was.
    m_buffers = QList<Source>(qMax(0, count));
    m_droppedBytes = 0;
}

int AudioMixer::addSource()
{
    m_buffers.append(Source());
    return int(m_buffers.size() - 1);
}

void AudioMixer::append(int source, const QByteArray &bytes)
{
    if (source < 0 || source >= m_buffers.size())
        return;
    Source &s = m_buffers[source];
    s.pending.append(bytes);
    s.active = true;
    const qsizetype frameBytes = qMax(1, m_format.bytesPerFrame());
    // With the default format 48000 * 2000 / 1000 * 4 = 384000 bytes.
    const qsizetype limit = qsizetype(m_format.sampleRate) * kMaxBufferMs / 1000 * frameBytes;
    if (s.pending.size() > limit) {
        // Rounded up to whole frames, or the channels would swap places: 10 bytes too many with
        // 4-byte frames drop 12.
        const qsizetype excess = (s.pending.size() - limit + frameBytes - 1) / frameBytes * frameBytes;
        s.pending.remove(0, excess);
        m_droppedBytes += excess;
    }
}

qsizetype AudioMixer::chunkBytes() const
{
    // The default format gives 960 * 2 * 2 = 3840 bytes. Dividing before multiplying by the frame
    // size keeps the chunk at whole frames.
    return qsizetype(m_format.sampleRate) * kChunkMs / 1000 * (m_format.bitsPerSample / 8) * m_format.channels;
}

bool AudioMixer::hasFullChunk() const
{
    const qsizetype chunk = chunkBytes();
    // A chunk size of 0 must not count as full, since even an empty buffer would reach it.
    return chunk > 0 && std::any_of(m_buffers.cbegin(), m_buffers.cend(),
                                    [chunk](const Source &s) { return s.pending.size() >= chunk; });
}

namespace {
template<typename T, typename Clamp>
void addSamples(QByteArray &out, const QByteArray &in, qsizetype n, Clamp clamp)
{
    const qsizetype count = n / qsizetype(sizeof(T));
    for (qsizetype i = 0; i < count; ++i) {
        T a, b;
        std::memcpy(&a, out.constData() + i * sizeof(T), sizeof(T));
        std::memcpy(&b, in.constData() + i * sizeof(T), sizeof(T));
        const T sum = clamp(a, b);
        std::memcpy(out.data() + i * sizeof(T), &sum, sizeof(T));
    }
}
} // namespace

QByteArray AudioMixer::mixOnce()
{
    qsizetype smallest = std::numeric_limits<qsizetype>::max();
    for (const Source &s : std::as_const(m_buffers)) {
        if (s.active && !s.pending.isEmpty())
            smallest = std::min(smallest, s.pending.size());
    }
    // An untouched start value means that no active source holds bytes.
    if (smallest == std::numeric_limits<qsizetype>::max())
        return {};
    // Buffers of 5000, 1000 and 0 bytes give n = 1000: the first two are summed, the empty one is
    // passed over.
    const qsizetype n = std::min(smallest, chunkBytes());
    if (n <= 0)
        return {};

    QByteArray out(n, '\0');
    const bool int16 = m_format.bitsPerSample == 16 && !m_format.isFloat;
    const bool float32 = m_format.bitsPerSample == 32 && m_format.isFloat;
    for (Source &s : m_buffers) {
        if (!s.active || s.pending.size() < n)
            continue;
        if (int16) {
            addSamples<qint16>(out, s.pending, n, [](qint16 a, qint16 b) {
                // Added as int, because 30000 + 10000 exceeds 16 bits; the clamp turns it into
                // 32767.
                return qint16(std::clamp(int(a) + int(b), -32768, 32767));
            });
        } else if (float32) {
            addSamples<float>(out, s.pending, n, [](float a, float b) { return std::clamp(a + b, -1.0f, 1.0f); });
        } else {
            // No arithmetic for this layout: pass the first source through unchanged.
            out = s.pending.left(n);
            s.pending.remove(0, n);
            break;
        }
        s.pending.remove(0, n);
    }
    return out;
}

QList<QByteArray> AudioMixer::mixAvailable()
{
    QList<QByteArray> chunks;
    // A round may be shorter than a chunk: buffers of 3840 and 1000 bytes yield 1000 bytes and
    // leave 2840 waiting.
    while (hasFullChunk()) {
        QByteArray chunk = mixOnce();
        if (chunk.isEmpty())
            break;
        chunks.append(chunk);
    }
    return chunks;
}

QList<QByteArray> AudioMixer::flush()
{
    QList<QByteArray> chunks;
    // Ends because each non-empty round removes bytes from at least one source.
    for (;;) {
        QByteArray chunk = mixOnce();
        if (chunk.isEmpty())
            break;
        chunks.append(chunk);
    }
    return chunks;
}

bool AudioMixer::isActive(int source) const
{
    return source >= 0 && source < m_buffers.size() && m_buffers[source].active;
}

qsizetype AudioMixer::bufferedBytes(int source) const
{
    return source >= 0 && source < m_buffers.size() ? m_buffers[source].pending.size() : 0;
}

qsizetype AudioMixer::backlogBytes() const
{
    qsizetype most = 0;
    for (const Source &s : m_buffers)
        most = std::max(most, s.pending.size());
    return most;
}
