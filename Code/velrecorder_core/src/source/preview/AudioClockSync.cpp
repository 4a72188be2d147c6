#include "AudioClockSync.h"

#include <algorithm>

int64_t AudioClockSync::lagToSkipUs(int64_t nowUs, int64_t periodUs)
{
    if (m_anchorUs < 0) {
        m_anchorUs = nowUs;
        m_handedUs = 0;
        m_minDebtUs = 0;
        return 0;
    }
    // Wall time the clock moved on by, less the output time the device was handed: negative by
    // what the device holds queued, larger when the device pulled less than real time.
    const int64_t debtUs = (nowUs - m_anchorUs) - m_handedUs;
    m_minDebtUs = std::min(m_minDebtUs, debtUs);
    const int64_t lagUs = debtUs - m_minDebtUs;
    // A late period that quick ones make up again is the device's rhythm, not lost sound: only
    // a lag that lasts several periods is skipped, and only as much of it as lasted.
    if (lagUs > periodUs / 4) {
        m_lastingLagUs = m_laggingPeriods == 0 ? lagUs : std::min(m_lastingLagUs, lagUs);
        ++m_laggingPeriods;
    } else {
        m_laggingPeriods = 0;
    }
    if (m_laggingPeriods < kLastingPeriods)
        return 0;
    m_laggingPeriods = 0;
    const int64_t skipUs = m_lastingLagUs;
    m_handedUs += skipUs;
    m_skippedUs += skipUs;
    return skipUs;
}
