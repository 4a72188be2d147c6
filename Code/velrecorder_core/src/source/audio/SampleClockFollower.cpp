#include "audio/SampleClockFollower.h"

#include <cmath>
#include <cstring>

void SampleClockFollower::reset()
{
    m_started = false;
    m_offsetUs = 0;
    m_owed = 0;
}

int SampleClockFollower::correction(qint64 countedStartUs, qint64 datedStartUs, int frames, int sampleRate)
{
    if (frames <= 0 || sampleRate <= 0)
        return 0;
    const double difference = double(countedStartUs - datedStartUs);
    const double readUs = double(frames) * 1e6 / sampleRate;
    if (!m_started) {
        m_started = true;
        m_offsetUs = difference;
    } else {
        // One late reading (the thread preempted between reading and asking the latency) moves
        // the smoothed offset only a little.
        const double step = qBound(-double(kMaxStepUs), difference - m_offsetUs, double(kMaxStepUs));
        m_offsetUs += step * qMin(1.0, readUs / double(kSmoothingUs));
    }
    // The offset is pulled back over kHorizonUs; the steady drift of the device's clock is
    // learnt slowly on top, so a constant drift leaves no lasting offset.
    m_rate = qBound(-kMaxRatio, m_rate + m_offsetUs / double(kHorizonUs) * readUs / double(kLearnUs), kMaxRatio);
    const double ratio = qBound(-kMaxRatio, m_rate + m_offsetUs / double(kHorizonUs), kMaxRatio);
    // A count ahead of the dated time drops frames.
    m_owed -= ratio * frames;
    int delta = int(std::trunc(m_owed));
    delta = qBound(-(frames - 1), delta, frames);
    m_owed -= delta;
    if (delta < 0)
        m_dropped -= delta;
    else
        m_repeated += delta;
    // What is dropped or repeated now moves the count of the reads to come.
    m_offsetUs += double(delta) * 1e6 / sampleRate;
    return delta;
}

namespace {

// One interleaved sample of the capture's formats as a double, and back.
double sampleAt(const char *at, const AudioFormat &format)
{
    if (format.isFloat) {
        float value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    switch (format.bitsPerSample) {
    case 32: {
        qint32 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    case 24: {
        const auto *b = reinterpret_cast<const uchar *>(at);
        qint32 value = qint32(quint32(b[0]) << 8 | quint32(b[1]) << 16 | quint32(b[2]) << 24) >> 8;
        return value;
    }
    default: {
        qint16 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

void putSample(char *at, double value, const AudioFormat &format)
{
    if (format.isFloat) {
        const float v = float(value);
        std::memcpy(at, &v, sizeof v);
        return;
    }
    // Between two stored samples: always in range.
    const auto whole = qint64(std::llround(value));
    switch (format.bitsPerSample) {
    case 32: {
        const auto v = qint32(whole);
        std::memcpy(at, &v, sizeof v);
        return;
    }
    case 24: {
        const auto v = quint32(qint32(whole));
        at[0] = char(v & 0xff);
        at[1] = char(v >> 8 & 0xff);
        at[2] = char(v >> 16 & 0xff);
        return;
    }
    default: {
        const auto v = qint16(whole);
        std::memcpy(at, &v, sizeof v);
        return;
    }
    }
}

} // namespace

QByteArray SampleClockFollower::adjusted(const QByteArray &pcm, const AudioFormat &format, int delta)
{
    const int bytesPerFrame = format.bytesPerFrame();
    if (delta == 0 || bytesPerFrame <= 0 || format.channels <= 0)
        return pcm;
    const qsizetype frames = pcm.size() / bytesPerFrame;
    const qsizetype outFrames = frames + delta;
    if (frames == 0 || outFrames <= 0)
        return pcm;
    const int bytesPerSample = bytesPerFrame / format.channels;
    QByteArray out(outFrames * bytesPerFrame, Qt::Uninitialized);
    const double step = outFrames > 1 ? double(frames - 1) / double(outFrames - 1) : 0.0;
    for (qsizetype j = 0; j < outFrames; ++j) {
        const double position = j == outFrames - 1 ? double(frames - 1) : double(j) * step;
        const qsizetype from = qMin<qsizetype>(qsizetype(position), frames - 1);
        const qsizetype to = qMin<qsizetype>(from + 1, frames - 1);
        const double share = position - double(from);
        for (int channel = 0; channel < format.channels; ++channel) {
            const qsizetype offset = qsizetype(channel) * bytesPerSample;
            const double a = sampleAt(pcm.constData() + from * bytesPerFrame + offset, format);
            const double b = sampleAt(pcm.constData() + to * bytesPerFrame + offset, format);
            putSample(out.data() + j * bytesPerFrame + offset, a + (b - a) * share, format);
        }
    }
    return out;
}
