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
    if (lagUs <= 2 * periodUs)
        return 0;
    const int64_t skipUs = lagUs - periodUs;
    m_handedUs += skipUs;
    m_skippedUs += skipUs;
    return skipUs;
}
