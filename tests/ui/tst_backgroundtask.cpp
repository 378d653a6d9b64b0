// One piece of work off the interface thread: its progress through the
// dialogs seam, Cancel, and what the caller learns at the end.

#include "Gate.h"
#include "ScriptedDialogs.h"
#include "ui/BackgroundTask.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <future>
#include <map>
#include <new>

using korvel::ui::BackgroundTask;

namespace {

BackgroundTask::Texts texts()
{
    return { QStringLiteral("Сводка"), QStringLiteral("Запись…"), QStringLiteral("Записано: %1 из %2"),
        QStringLiteral("Найдено: %1"), QStringLiteral("Прерывается…") };
}

} // namespace

class BackgroundTaskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void progressIsGoneBeforeTheCallerHearsOfTheEnd_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("work done") << false;
        QTest::newRow("work ran out of memory") << true;
    }

    void progressIsGoneBeforeTheCallerHearsOfTheEnd()
    {
        QFETCH(bool, throws);
        ScriptedDialogs dialogs;
        QWidget window;
        BackgroundTask task(dialogs, &window);
        QStringList seenAtEnd;
        bool failed = false;
        QVERIFY(task.start(
            texts(),
            [throws] {
                if (throws)
                    throw std::bad_alloc();
            },
            [&] {
                seenAtEnd = dialogs.events;
                failed = task.failed();
            }));
        QVERIFY(task.isRunning());
        // One at a time: a second piece of work is refused while the first runs.
        bool secondRan = false;
        QVERIFY(!task.start(texts(), [&secondRan] { secondRan = true; }));
        QSignalSpy finished(&task, &BackgroundTask::finished);
        QVERIFY(finished.wait(10000));

        QCOMPARE(
            seenAtEnd, (QStringList { QStringLiteral("progress shown"), QStringLiteral("progress closed") }));
        QCOMPARE(failed, throws);
        QVERIFY(!task.isRunning());
        QVERIFY(!task.wasCancelled());
        QVERIFY(!secondRan);
        QCOMPARE(dialogs.progresses.size(), std::size_t(1));
        QCOMPARE(dialogs.progresses.front().request.title, QStringLiteral("Сводка"));
        QCOMPARE(dialogs.progresses.front().request.text, QStringLiteral("Запись…"));
        QCOMPARE(dialogs.progresses.front().request.cancellingText, QStringLiteral("Прерывается…"));
    }

    // The counts a work reports reach the progress in its words; Cancel
    // reaches the work's flag.
    void countsReachTheProgressAndCancelTheWork()
    {
        ScriptedDialogs dialogs;
        QWidget window;
        BackgroundTask task(dialogs, &window);
        using State = ScriptedDialogs::ProgressState;
        // Each count is held until it is on screen, so that none is passed over.
        std::map<qsizetype, Gate> shown;
        for (const qsizetype done : { 4, 12, 9 })
            shown[done];
        dialogs.onProgress = [&shown](const State &state) {
            if (const auto gate = shown.find(state.done); gate != shown.end())
                gate->second.open();
        };
        dialogs.cancelProgressAt = QStringLiteral("Записано: 9 из 12");
        std::atomic<bool> sawCancel = false;
        std::atomic<int> seen = 0;
        QVERIFY(task.start(texts(), [&] {
            task.report(4, 7, false);
            seen += shown.at(4).waitOpen() ? 1 : 0;
            // More than the total never shows as more.
            task.report(13, 12);
            seen += shown.at(12).waitOpen() ? 1 : 0;
            task.report(9, 12);
            seen += shown.at(9).waitOpen() ? 1 : 0;
            sawCancel = task.cancelFlag()->load();
        }));
        QSignalSpy finished(&task, &BackgroundTask::finished);
        QVERIFY(finished.wait(10000));

        const std::vector<State> expected { { QStringLiteral("Запись…"), 0, -1 },
            { QStringLiteral("Найдено: 4"), 4, -1 }, { QStringLiteral("Записано: 12 из 12"), 12, 12 },
            { QStringLiteral("Записано: 9 из 12"), 9, 12 } };
        QVERIFY(dialogs.progresses.front().states == expected);
        QCOMPARE(seen.load(), 3);
        QVERIFY(sawCancel);
        QVERIFY(task.wasCancelled());
    }

    // Qt runs work of its own in its global pool, painting among it, and
    // waits for it: long work must leave that pool free, one thread or many.
    void workLeavesQtsOwnPoolFree()
    {
        QThreadPool *global = QThreadPool::globalInstance();
        const int threads = global->maxThreadCount();
        global->setMaxThreadCount(1);
        ScriptedDialogs dialogs;
        QWidget window;
        BackgroundTask task(dialogs, &window);
        std::promise<void> qtsWork;
        std::future<void> qtsWorkDone = qtsWork.get_future();
        bool heardInTime = false;
        QVERIFY(task.start(texts(), [&] {
            global->start([&qtsWork] { qtsWork.set_value(); });
            heardInTime = qtsWorkDone.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        }));
        QSignalSpy finished(&task, &BackgroundTask::finished);
        const bool ended = finished.wait(20000);
        global->waitForDone();
        global->setMaxThreadCount(threads);
        QVERIFY(ended);
        QVERIFY(heardInTime);
    }
};

QTEST_MAIN(BackgroundTaskTest)
#include "tst_backgroundtask.moc"
