#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An encoder's stop waits for its thread to work off the queue. A long queue on a busy machine
// takes its time, so the wait goes on as long as the thread makes progress (what `progress()`
// returns changes within every `stepMs`); it gives up only when the thread stood still for a
// whole step. True when `done()` came; false when the caller should abandon the queue.
template <typename Done, typename Progress>
bool waitWhileDraining(std::unique_lock<std::mutex> &lock, std::condition_variable &condition, int stepMs,
                       Done done, Progress progress)
{
    for (;;) {
        const auto before = progress();
        if (condition.wait_for(lock, std::chrono::milliseconds(stepMs), done))
            return true;
        if (progress() == before)
            return false;
    }
}
