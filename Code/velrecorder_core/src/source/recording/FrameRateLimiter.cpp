#include "recording/FrameRateLimiter.h"

#include <QtGlobal>

namespace {
// How early against the grid a frame may come and still count: a fifth of a period takes
// timer jitter, and still thins a capture at two or four times the rate evenly.
constexpr double kEarlyShare = 0.2;
}

FrameRateLimiter::FrameRateLimiter(int fps)
{
    setFps(fps);
}

void FrameRateLimiter::setFps(int fps)
{
    m_periodMs = 1000.0 / qBound(1, fps, 1000);
    reset();
}

void FrameRateLimiter::reset()
{
    m_started = false;
    m_nextDueMs = 0;
}

bool FrameRateLimiter::accept(qint64 frameTimeMs)
{
    const double t = double(frameTimeMs);
    // Well before the last counted frame: the clock was set back, so start the grid again.
    const bool clockWentBack = m_started && t < m_nextDueMs - 2 * m_periodMs;
    // The grid keeps the average rate; the spacing check keeps a late frame and the on-time
    // one after it from landing almost together.
    if (m_started && !clockWentBack
        && (t < m_nextDueMs - m_periodMs * kEarlyShare || t - m_lastMs < m_periodMs / 2))
        return false;
    if (!m_started || clockWentBack || t > m_nextDueMs + m_periodMs)
        m_nextDueMs = t + m_periodMs;
    else
        m_nextDueMs += m_periodMs;
    m_started = true;
    m_lastMs = t;
    return true;
}
