/*
 * Judges from the sample levels whether a microphone delivers only zeros or hardly any sound, and
 * asks for a restart or a report. measurePacket collects levels in a window; evaluate judges the
 * window when its interval is over, updates the streaks that span windows and opens the next one.
 * After Action::Restart, beginRestart counts the attempt and clears the request, and restarted
 * begins measuring afresh. The clock values must share one time base, as evaluate subtracts them.
 */
#include "audio/MicrophoneWatch.h"

#include <cmath>
#include <cstring>

MicrophoneWatch::MicrophoneWatch(bool isMicrophone)
    : m_isMicrophone(isMicrophone)
{
}

void MicrophoneWatch::reset()
{
    clearWindow(0);
    m_zeroStreak = 0;
    m_lowStreak = 0;
    // Forgotten only here; restarted keeps the count, so kMaxRestarts holds across restarts.
    m_restartCount = 0;
    m_restartRequested = false;
    m_blockedReported = false;
}

void MicrophoneWatch::clearWindow(qint64 clockMs)
{
    m_windowStart = clockMs;
    m_packets = 0;
    m_silentPackets = 0;
    m_samples = 0;
    m_sumSquares = 0.0;
    m_peak = 0.0;
}

namespace {
template<typename Read>
void measureSamples(const char *data, qint64 count, int bytesPerSample, Read read, double &peak,
                    double &sumSquares, quint64 &samples)
{
    for (qint64 i = 0; i < count; ++i) {
        const double v = read(data + i * bytesPerSample);
        const double a = std::fabs(v);
        if (a > peak)
            peak = a;
        sumSquares += v * v;
    }
    samples += quint64(count);
}
} // namespace

void MicrophoneWatch::measurePacket(const char *data, int frameCount, const AudioFormat &format, bool silent)
{
    ++m_packets;
    // One such packet is enough to keep evaluate from counting the window as zero or low.
    if (silent || !data) {
        ++m_silentPackets;
        return;
    }
    // Integer samples are divided by their full scale, so one set of thresholds fits all formats.
    // A layout matched by no branch adds no samples, and its window cannot qualify.
    const qint64 count = qint64(frameCount) * format.channels;
    if (format.isFloat && format.bitsPerSample == 32) {
        measureSamples(data, count, 4, [](const char *p) { float f; std::memcpy(&f, p, 4); return double(f); },
                       m_peak, m_sumSquares, m_samples);
    } else if (format.isFloat && format.bitsPerSample == 64) {
        measureSamples(data, count, 8, [](const char *p) { double d; std::memcpy(&d, p, 8); return d; },
                       m_peak, m_sumSquares, m_samples);
    } else if (!format.isFloat && format.bitsPerSample == 16) {
        measureSamples(data, count, 2, [](const char *p) { qint16 s; std::memcpy(&s, p, 2); return s / 32768.0; },
                       m_peak, m_sumSquares, m_samples);
    } else if (!format.isFloat && format.bitsPerSample == 24) {
        measureSamples(data, count, 3, [](const char *p) {
            const auto *u = reinterpret_cast<const unsigned char *>(p);
            qint32 s = qint32(u[0]) | (qint32(u[1]) << 8) | (qint32(u[2]) << 16);
            // Extends the sign of 24 bits: 0xFFFFFF becomes 16777215 - 16777216 = -1.
            if (s & 0x800000)
                s -= 0x1000000;
            return s / 8388608.0;
        }, m_peak, m_sumSquares, m_samples);
    } else if (!format.isFloat && format.bitsPerSample == 32) {
        measureSamples(data, count, 4, [](const char *p) { qint32 s; std::memcpy(&s, p, 4); return s / 2147483648.0; },
                       m_peak, m_sumSquares, m_samples);
    }
}

MicrophoneWatch::Action MicrophoneWatch::evaluate(qint64 clockMs, bool final)
{
    if (!m_isMicrophone)
        return Action::None;
    if (!final && clockMs - m_windowStart < kEvaluationIntervalMs)
        return Action::None;

    const double rms = m_samples > 0 ? std::sqrt(m_sumSquares / double(m_samples)) : 0.0;
    // A final call may see less than a full interval, so it never lengthens a streak.
    const bool qualifies = !final && m_packets > 0 && m_silentPackets == 0 && m_samples > 0;
    Action action = Action::None;

    if (qualifies && m_peak <= kZeroPeak) {
        ++m_zeroStreak;
        m_lowStreak = 0;
        if (m_zeroStreak >= kZeroWindowsBeforeAction) {
            // Restarts are used up first. After that the block is reported once, until sound
            // returns or restarted or reset is called.
            if (m_restartCount < kMaxRestarts) {
                m_restartRequested = true;
            } else if (!m_blockedReported) {
                m_blockedReported = true;
                action = Action::ReportBlocked;
            }
        }
    } else if (qualifies && m_peak <= kLowPeak && rms <= kLowRms) {
        m_zeroStreak = 0;
        ++m_lowStreak;
        // A low level can lead to a restart but never to a blocked report.
        if (m_lowStreak >= kLowWindowsBeforeRestart && m_restartCount < kMaxRestarts)
            m_restartRequested = true;
    } else if (m_peak > kLowPeak || rms > kLowRms) {
        // Audible sound ends both streaks. A quiet window that does not qualify reaches no branch
        // and leaves them unchanged.
        m_zeroStreak = 0;
        m_lowStreak = 0;
        m_blockedReported = false;
    }

    clearWindow(clockMs);
    // The request outlives its window: later evaluations repeat it until beginRestart or reset
    // clears it.
    if (m_restartRequested && !final)
        return Action::Restart;
    return action;
}

int MicrophoneWatch::beginRestart()
{
    m_restartRequested = false;
    // Returns the number of this attempt, 1 for the first after a reset.
    return ++m_restartCount;
}

void MicrophoneWatch::restarted(qint64 clockMs)
{
    clearWindow(clockMs);
    m_zeroStreak = 0;
    m_lowStreak = 0;
    m_blockedReported = false;
}

QString MicrophoneWatch::blockedHint()
{
    return QStringLiteral(
        "麦克风数据连续全零（PulseAudio 未报告静音空洞），疑似被系统拦截。请检查：1) 声音设置→输入设备，"
        "确认该设备未被静音且音量不为 0；2) 当前用户是否有权访问音频设备（audio 组或会话权限）；"
        "3) 本程序是否运行在沙箱（Flatpak/Snap）中且未获麦克风权限，或其他程序是否独占了该设备。");
}
