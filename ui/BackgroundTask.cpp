/*
 * Runs one piece of work at a time on a worker thread and keeps a progress display in step with
 * it. start() resets the shared state and launches the work. report(), called by the work, stores
 * counts in atomics and queues showProgress() on the interface thread. When the work ends, ended()
 * closes the progress, runs the done callback and emits finished().
 */
#include "ui/BackgroundTask.h"

#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace korvel::ui {

BackgroundTask::BackgroundTask(UserDialogs &dialogs, QWidget *widget, QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_widget(widget)
{
    // A pool of its own: work that takes minutes in Qt's global pool would
    // hold up what Qt itself runs there, painting among it on one core.
    m_pool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &BackgroundTask::ended);
}

BackgroundTask::~BackgroundTask()
{
    // Raised before the wait, so that work watching the flag can stop early.
    m_cancel = true;
    m_watcher.waitForFinished();
}

bool BackgroundTask::start(const Texts &texts, std::function<void()> work, std::function<void()> done)
{
    if (m_running)
        return false;
    m_running = true;
    m_texts = texts;
    m_whenDone = std::move(done);
    m_cancel = false;
    m_failed = false;
    m_countDone = 0;
    m_countTotal = 0;
    m_totalKnown = false;
    ProgressRequest request;
    request.title = texts.title;
    request.text = texts.start;
    request.cancellingText = texts.cancelling;
    m_view = m_dialogs.startProgress(
        m_widget ? m_widget->window() : nullptr, request, [this] { m_cancel = true; });
    m_watcher.setFuture(QtConcurrent::run(&m_pool, [this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            m_failed = true;
        }
    }));
    return true;
}

void BackgroundTask::report(qsizetype done, qsizetype total, bool totalKnown)
{
    m_countDone = done;
    m_countTotal = total;
    m_totalKnown = totalKnown;
    // exchange() returns the old value, so of many reports only the first queues a call.
    if (!m_updatePending.exchange(true))
        QMetaObject::invokeMethod(this, &BackgroundTask::showProgress, Qt::QueuedConnection);
}

void BackgroundTask::showProgress()
{
    // Cleared before the counts are read: a report arriving from here on queues a new update.
    m_updatePending = false;
    if (!m_view || m_cancel)
        return;
    const qsizetype total = m_countTotal;
    const qsizetype done = m_countDone;
    if (!m_totalKnown) {
        m_view->show(m_texts.growing.arg(done), done, -1);
        return;
    }
    const qsizetype shown = std::min(done, total);
    m_view->show(m_texts.count.arg(shown).arg(total), shown, total);
}

void BackgroundTask::ended()
{
    m_view.reset();
    m_running = false;
    // Moved out first, and with m_running already false, so that done() may call start() again.
    if (const std::function<void()> done = std::exchange(m_whenDone, {}))
        done();
    Q_EMIT finished();
}

} // namespace korvel::ui
