#include "audio/SampleClockFollower.h"

#include <cmath>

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

QByteArray SampleClockFollower::adjusted(const QByteArray &pcm, int bytesPerFrame, int delta)
{
    if (delta == 0 || bytesPerFrame <= 0)
        return pcm;
    const qsizetype frames = pcm.size() / bytesPerFrame;
    const qsizetype changes = qMin<qsizetype>(std::abs(delta), delta < 0 ? frames : frames * 4);
    if (frames == 0 || changes == 0)
        return pcm;
    QByteArray out;
    out.reserve((frames + (delta < 0 ? -changes : changes)) * bytesPerFrame);
    qsizetype change = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const char *frame = pcm.constData() + i * bytesPerFrame;
        // Frames to change are spread evenly, the first half a spacing in.
        int here = 0;
        while (change < changes && (2 * change + 1) * frames < 2 * (i + 1) * changes) {
            ++change;
            ++here;
        }
        if (delta < 0) {
            if (here == 0)
                out.append(frame, bytesPerFrame);
            continue;
        }
        for (int k = 0; k <= here; ++k)
            out.append(frame, bytesPerFrame);
    }
    return out;
}
