#pragma once

#include "ui/UserDialogs.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace korvel::ui {

// Work off the interface thread, one piece at a time, with its progress
// through the dialogs seam: the counts the work reports reach the progress,
// the progress's Cancel reaches the flag the work watches. The progress is
// gone before finished() is emitted, so that it never covers what follows.
class BackgroundTask : public QObject
{
    Q_OBJECT

public:
    struct Texts
    {
        QString title;
        QString start; // before the first count
        QString count; // %1 done of %2
        QString growing; // %1 done while the total is still growing
        QString cancelling;
    };

    // The progress stands over widget's window.
    BackgroundTask(UserDialogs &dialogs, QWidget *widget, QObject *parent = nullptr);
    // Cancels work still running and waits for it.
    ~BackgroundTask() override;

    // Runs work on a thread of the task's own, then done on the interface
    // thread once the progress is gone; false, doing nothing, while other
    // work is running.
    bool start(const Texts &texts, std::function<void()> work, std::function<void()> done = {});
    bool isRunning() const { return m_running; }

    // For the work, from its thread.
    const std::atomic<bool> *cancelFlag() const { return &m_cancel; }
    // totalKnown false: more may be found, the progress is a busy bar.
    void report(qsizetype done, qsizetype total, bool totalKnown = true);

    // Of the work that ended: cancelled by the user, or ended by an exception
    // (out of memory, most likely).
    bool wasCancelled() const { return m_cancel; }
    bool failed() const { return m_failed; }

Q_SIGNALS:
    void finished();

private:
    void showProgress();
    void ended();

    UserDialogs &m_dialogs;
    QPointer<QWidget> m_widget;
    Texts m_texts;
    std::function<void()> m_whenDone;
    QThreadPool m_pool;
    QFutureWatcher<void> m_watcher;
    std::unique_ptr<ProgressView> m_view;
    bool m_running = false;
    std::atomic<bool> m_cancel { false };
    std::atomic<bool> m_failed { false };
    std::atomic<qsizetype> m_countDone { 0 };
    std::atomic<qsizetype> m_countTotal { 0 };
    std::atomic<bool> m_totalKnown { false };
    // A progress update is on its way to the interface thread: the work's
    // counts come far oftener than they can be shown.
    std::atomic<bool> m_updatePending { false };
};

} // namespace korvel::ui
