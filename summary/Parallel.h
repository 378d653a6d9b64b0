#pragma once

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace korvel::summary {

// Runs work(i) for i in 0..count-1 on the given number of threads (0: as
// many as there are cores); the calls are independent.
template <typename Work> void parallelFor(std::size_t count, const Work &work, int threadCount = 0)
{
    const auto cores
        = static_cast<std::size_t>(threadCount > 0 ? threadCount : std::max(1, QThread::idealThreadCount()));
    const std::size_t workers = std::min(cores, count);
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next { 0 };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace korvel::summary
