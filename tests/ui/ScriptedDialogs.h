#pragma once

#include "ui/Shell.h"
#include "ui/UserDialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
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

    bool askYesNo(QWidget *, const QString &caption, const QString &text) override
    {
        questions.push_back({caption, text});
        if (yesNoAnswers.empty())
            throw std::logic_error("unexpected question");
        const bool yes = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return yes;
    }

    void showError(QWidget *, const QString &text) override { errors.append(text); }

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

private:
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
