#pragma once

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <cstddef>
#include <functional>

namespace korvel::summary {

// The one pool all of the summary's parallel work runs on. It never makes a
// task wait for a thread: the readers wait for the folder listings, so a
// task queued behind them could never start.
QThreadPool &workerPool();

// Counts down to zero, and lets a thread wait for that. std::latch would
// do, but the atomic wait it rests on can miss its wake-up with MinGW's
// threads, and a summary then waits for ever under Windows.
class Countdown
{
public:
    explicit Countdown(qsizetype count)
        : m_count(count)
    { }
    void countDown()
    {
        const QMutexLocker locker(&m_lock);
        if (--m_count == 0)
            m_zero.wakeAll();
    }
    void wait()
    {
        QMutexLocker locker(&m_lock);
        while (m_count > 0)
            m_zero.wait(&m_lock);
    }

private:
    QMutex m_lock;
    QWaitCondition m_zero;
    qsizetype m_count;
};

// Runs work(i) for i in 0..count-1 on the given number of threads (0: as
// many as there are cores), the calling thread among them; the calls are
// independent.
void parallelFor(std::size_t count, const std::function<void(std::size_t)> &work, int threadCount = 0);

} // namespace korvel::summary
