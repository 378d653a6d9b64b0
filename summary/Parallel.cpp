#include "Parallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>

namespace korvel::summary {

QThreadPool &workerPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Far more than are ever busy at once: the readers, the listers and
        // the caller's parallel loops each ask for the cores at most.
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()) * 4 + 8);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)> &work, int threadCount)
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
    auto drain = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    Countdown helpersDone(qsizetype(workers - 1));
    for (std::size_t w = 1; w < workers; ++w) {
        workerPool().start([&] {
            drain();
            helpersDone.countDown();
        });
    }
    drain();
    helpersDone.wait();
}

} // namespace korvel::summary
