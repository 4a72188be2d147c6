#pragma once

#include "velrecorder_core_global.h"

#include <QtGlobal>

// Keeps one layer's frames at or below the recording rate. Frames are measured against a grid
// of exact frame periods instead of against the previous frame: a capture that ticks at the
// recording rate but arrives a few milliseconds early or late then loses no frame, while a
// faster capture is thinned to the rate; two counted frames are never closer than half a
// period. A gap longer than a period (a pause, a stalled capture) starts the grid again at the
// next frame.
class VELRECORDER_CORE_EXPORT FrameRateLimiter
{
public:
    explicit FrameRateLimiter(int fps = 60);

    void setFps(int fps);
    void reset();

    // True when a frame taken at `frameTimeMs` (any millisecond clock that only moves forward)
    // is to be recorded; the limiter then counts it.
    bool accept(qint64 frameTimeMs);

private:
    double m_periodMs = 1000.0 / 60;
    double m_nextDueMs = 0;
    double m_lastMs = 0;
    bool m_started = false;
};
