#pragma once

#include "velrecorder_core_global.h"

#include <cstdint>

// Keeps the sound the device is handed on the preview's clock. The clock follows the wall
// clock, so the picture never waits for the sound; but a device that pulls less than real time
// for a while (an underrun on a busy machine, a late audio thread) plays the rest of the sound
// that much later, for good. Each period compares the wall time since the last restart with the
// output time handed to the device; the smallest difference is what the device holds queued,
// and what lies beyond it for several periods in a row is sound that fell behind, which the
// caller skips in the sources. The device's own rhythm (late periods that quick ones make up)
// never lasts that long; what did last is skipped whole, however small, so that no remainder
// is left to add up with the next stall's.
//
// Used on the audio device's thread only; restart() from under the same lock as the clock.
class VELRECORDER_CORE_EXPORT AudioClockSync
{
public:
    // A seek or a resume: the device's queue is measured afresh.
    void restart()
    {
        m_anchorUs = -1;
        m_laggingPeriods = 0;
    }

    // Before filling a period of `periodUs`: the output time (µs) to skip so that the sound
    // meets the clock again, 0 while it has not been behind (by more than a quarter period)
    // for several periods in a row.
    int64_t lagToSkipUs(int64_t nowUs, int64_t periodUs);

    // After filling: `us` of output time went to the device.
    void handed(int64_t us) { m_handedUs += us; }

    // What the device held queued ahead of the clock at its fullest (-1 before a period).
    int64_t queuedUs() const { return m_anchorUs < 0 ? -1 : -m_minDebtUs; }
    int64_t skippedUs() const { return m_skippedUs; }

private:
    int64_t m_anchorUs = -1;
    int64_t m_handedUs = 0;
    int64_t m_minDebtUs = 0;
    int64_t m_skippedUs = 0;
    int m_laggingPeriods = 0;
    int64_t m_lastingLagUs = 0; // the smallest lag of the periods counted in m_laggingPeriods
    static constexpr int kLastingPeriods = 4;
};
