#pragma once

// A load generator for tests and benchmarks: threads at normal priority that spin on arithmetic
// for as long as the object lives.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

class BusyLoad
{
public:
    explicit BusyLoad(int threads)
    {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] {
                volatile double x = 1.0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = std::sqrt(x + 1.0);
            });
        }
    }
    ~BusyLoad()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;

    // Twice as many threads as the machine has cores.
    static int twicePerCore() { return 2 * int(std::max(1u, std::thread::hardware_concurrency())); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
