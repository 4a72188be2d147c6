#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace VelRecTest {

// Polls `condition` every 2 ms until it holds (true) or `timeoutMs` passes (false), for state
// that a worker thread changes.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace VelRecTest
