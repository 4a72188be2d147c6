#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

// A one-shot timer for an absolute time on the monotonic clock, to the microsecond: a Qt
// timer counts whole milliseconds from when it is started, which on a 16.7 ms frame period
// makes most ticks up to a millisecond late. Uses a timerfd watched by the event loop of the
// owner's thread; without one it falls back to a precise QTimer.
class MonotonicTicker : public QObject
{
    Q_OBJECT
public:
    explicit MonotonicTicker(QObject *parent = nullptr);
    ~MonotonicTicker() override;

    // Nanoseconds on the clock that the due times are given in (CLOCK_MONOTONIC).
    static qint64 nowNs();

    // Fires tick() once, at dueNs or as soon after as the event loop gets to it; a new start
    // replaces the pending one.
    void startAt(qint64 dueNs);
    void stop();

signals:
    void tick();

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_fallback;
};
