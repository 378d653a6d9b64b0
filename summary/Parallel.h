#pragma once

#include <QThreadPool>

#include <cstddef>
#include <functional>

namespace korvel::summary {

// The one pool all of the summary's parallel work runs on. It never makes a
// task wait for a thread: the readers wait for the folder listings, so a
// task queued behind them could never start.
QThreadPool &workerPool();

// Runs work(i) for i in 0..count-1 on the given number of threads (0: as
// many as there are cores), the calling thread among them; the calls are
// independent.
void parallelFor(std::size_t count, const std::function<void(std::size_t)> &work, int threadCount = 0);

} // namespace korvel::summary
