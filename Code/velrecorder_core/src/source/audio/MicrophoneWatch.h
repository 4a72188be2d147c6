#pragma once

#include "audio/AudioFormat.h"
#include "velrecorder_core_global.h"

#include <QString>
#include <QtGlobal>

// Watches the level of a running microphone, once per second of capture-clock time. A source
// can deliver a healthy-looking stream that carries nothing but zeros (muted at the server,
// denied by a sandbox, taken by another program); after enough dead windows the watch asks the
// capture loop to reopen the device, and after the last restart it asks for one report.
// Lives entirely on the capture thread.
class VELRECORDER_CORE_EXPORT MicrophoneWatch
{
public:
    enum class Action {
        None,
        Restart,        // reopen the device: call beginRestart() and then restarted()
        ReportBlocked,  // report the microphone as suspected blocked, once
    };

    static constexpr qint64 kEvaluationIntervalMs = 1000;
    static constexpr double kZeroPeak = 1e-8;
    static constexpr double kLowPeak = 5e-5;
    static constexpr double kLowRms = 2e-5;
    static constexpr int kZeroWindowsBeforeAction = 2;
    static constexpr int kLowWindowsBeforeRestart = 3;
    static constexpr int kMaxRestarts = 3;
    static constexpr int kRestartPauseMs = 300;

    // Only a microphone watch ever acts; the others measure and stay quiet.
    explicit MicrophoneWatch(bool isMicrophone);

    // A new capture loop: everything back to its start.
    void reset();

    // One packet from the device. `silent` marks a packet that the server flagged as a hole,
    // or one replaced by silence because recording is disabled.
    void measurePacket(const char *data, int frameCount, const AudioFormat &format, bool silent);

    // Called on every pass of the loop with the capture clock, and once with `final` after it.
    Action evaluate(qint64 clockMs, bool final = false);

    // Counts the restart that evaluate() asked for and returns its number (1..kMaxRestarts).
    int beginRestart();
    // After a successful reopen: a fresh window and streaks; the restart count stays.
    void restarted(qint64 clockMs = 0);

    int restartCount() const { return m_restartCount; }
    int zeroStreak() const { return m_zeroStreak; }
    int lowStreak() const { return m_lowStreak; }

    // What the user is told when the microphone looks blocked.
    static QString blockedHint();

private:
    void clearWindow(qint64 clockMs);

    bool m_isMicrophone;
    qint64 m_windowStart = 0;
    quint64 m_packets = 0;
    quint64 m_silentPackets = 0;
    quint64 m_samples = 0;
    double m_sumSquares = 0.0;
    double m_peak = 0.0;
    int m_zeroStreak = 0;
    int m_lowStreak = 0;
    int m_restartCount = 0;
    bool m_restartRequested = false;
    bool m_blockedReported = false;
};
