#pragma once

#include "ui/Shell.h"
#include "ui/UserDialogs.h"

#include <QApplication>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// Answers the window's questions from a script set up by the test, and keeps
// what was asked so the test can check it.
class ScriptedDialogs final : public korvel::ui::UserDialogs
{
public:
    struct Question
    {
        QString caption;
        QString text;
    };

    std::deque<bool> yesNoAnswers;
    std::deque<QString> filesToOpen; // an empty entry cancels
    std::deque<QString> filesToSave;
    std::deque<QString> foldersToChoose; // an empty entry cancels
    std::deque<int> choiceAnswers; // -1 cancels

    std::vector<Question> questions;
    QStringList errors;
    std::vector<korvel::ui::FileDialogRequest> openRequests;
    std::vector<korvel::ui::FileDialogRequest> saveRequests;
    std::vector<korvel::ui::FolderDialogRequest> folderRequests;
    std::vector<Question> choiceQuestions;
    std::vector<QStringList> choicesOffered;

    struct ProgressState
    {
        QString text;
        qsizetype done = 0;
        qsizetype total = 0; // below 0: a busy bar
        bool operator==(const ProgressState &) const = default;
    };
    struct Progress
    {
        korvel::ui::ProgressRequest request;
        std::vector<ProgressState> states; // as shown, the request's text first
        bool closed = false;
    };
    std::vector<Progress> progresses;
    // What the window did, in order: "progress shown", "progress closed", "error".
    QStringList events;
    // Progress dialogs of Qt's own that existed when each error was shown.
    std::vector<int> progressDialogsAtErrors;
    // Cancels the first progress that shows a text starting with this, as
    // its Cancel would; an empty one as soon as the progress starts.
    std::optional<QString> cancelProgressAt;
    // What the progress said when it was cancelled.
    std::optional<QString> cancelledAt;
    // Called with each state a progress shows, and once it was cancelled.
    std::function<void(const ProgressState &)> onProgress;
    std::function<void()> onProgressCancelled;
    // Qt's own progress dialog behind the script, shown that many
    // milliseconds after the start.
    std::optional<int> realProgressAfterMs;

    bool askYesNo(QWidget *, const QString &caption, const QString &text) override
    {
        questions.push_back({caption, text});
        if (yesNoAnswers.empty())
            throw std::logic_error("unexpected question");
        const bool yes = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return yes;
    }

    void showError(QWidget *, const QString &text) override
    {
        int dialogs = 0;
        for (QWidget *widget : QApplication::allWidgets())
            dialogs += qobject_cast<QProgressDialog *>(widget) ? 1 : 0;
        progressDialogsAtErrors.push_back(dialogs);
        events.append(QStringLiteral("error"));
        errors.append(text);
    }

    QString chooseFileToOpen(QWidget *, const korvel::ui::FileDialogRequest &request) override
    {
        openRequests.push_back(request);
        return take(filesToOpen);
    }

    QString chooseFileToSave(QWidget *, const korvel::ui::FileDialogRequest &request) override
    {
        saveRequests.push_back(request);
        return take(filesToSave);
    }

    QString chooseFolder(QWidget *, const korvel::ui::FolderDialogRequest &request) override
    {
        folderRequests.push_back(request);
        return take(foldersToChoose);
    }

    int askChoice(QWidget *, const QString &caption, const QString &text, const QStringList &choices) override
    {
        choiceQuestions.push_back({ caption, text });
        choicesOffered.push_back(choices);
        if (choiceAnswers.empty())
            throw std::logic_error("unexpected choice");
        const int answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }

    std::unique_ptr<korvel::ui::ProgressView> startProgress(
        QWidget *parent, const korvel::ui::ProgressRequest &request, std::function<void()> cancel) override
    {
        progresses.push_back({ request, {}, false });
        events.append(QStringLiteral("progress shown"));
        auto view = std::make_unique<ScriptedProgress>(*this, progresses.size() - 1, std::move(cancel));
        if (realProgressAfterMs) {
            korvel::ui::ProgressRequest real = request;
            real.delayMs = *realProgressAfterMs;
            view->real = korvel::ui::QtUserDialogs().startProgress(
                parent, real, [cancel = view->cancel] { cancel(); });
        }
        view->show(request.text, 0, -1);
        return view;
    }

    // From any thread: cancels the progress open then, as its Cancel would.
    void cancelProgressSoon()
    {
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                if (m_open)
                    m_open->cancelNow();
            },
            Qt::QueuedConnection);
    }

private:
    struct ScriptedProgress final : korvel::ui::ProgressView
    {
        ScriptedProgress(ScriptedDialogs &dialogs, std::size_t index, std::function<void()> cancel)
            : dialogs(dialogs)
            , index(index)
            , cancel(std::move(cancel))
        {
            dialogs.m_open = this;
        }
        ~ScriptedProgress() override
        {
            real.reset();
            dialogs.progresses[index].closed = true;
            dialogs.events.append(QStringLiteral("progress closed"));
            if (dialogs.m_open == this)
                dialogs.m_open = nullptr;
        }
        void show(const QString &text, qsizetype done, qsizetype total) override
        {
            const ProgressState state { text, done, total };
            dialogs.progresses[index].states.push_back(state);
            if (real)
                real->show(text, done, total);
            if (dialogs.cancelProgressAt && text.startsWith(*dialogs.cancelProgressAt)) {
                dialogs.cancelProgressAt.reset();
                cancelNow();
            }
            if (dialogs.onProgress)
                dialogs.onProgress(state);
        }
        void cancelNow()
        {
            if (cancelled)
                return;
            cancelled = true;
            dialogs.cancelledAt = dialogs.progresses[index].states.back().text;
            cancel();
            if (dialogs.onProgressCancelled)
                dialogs.onProgressCancelled();
        }

        ScriptedDialogs &dialogs;
        std::size_t index;
        std::function<void()> cancel;
        std::unique_ptr<korvel::ui::ProgressView> real;
        bool cancelled = false;
    };

    ScriptedProgress *m_open = nullptr;

    static QString take(std::deque<QString> &queue)
    {
        if (queue.empty())
            throw std::logic_error("unexpected file dialog");
        QString file = queue.front();
        queue.pop_front();
        return file;
    }
};

// A desktop that records what the window asked of it.
class RecordingShell final : public korvel::ui::Shell
{
public:
    QStringList calls;
    std::function<void()> showAbout;

    void activateRussianKeyboardLayout() override { calls.append(QStringLiteral("layout")); }
    void addAboutCommand(QMainWindow *, std::function<void()> onAbout) override
    {
        calls.append(QStringLiteral("about-command"));
        showAbout = std::move(onAbout);
    }
    void takeOverScreen() override { calls.append(QStringLiteral("take-over")); }
    void restoreScreen() override { calls.append(QStringLiteral("restore")); }
    void showMainWindow(QMainWindow *) override { calls.append(QStringLiteral("show")); }
    bool handleNativeEvent(const QByteArray &, void *, qintptr *) override { return false; }
};
