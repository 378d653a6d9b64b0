#pragma once

// The program on its summary screen, driven as a user drives it.

#include "RoadTestHelpers.h"

#include "ui/SummaryPanel.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace road {

struct SummaryProgram : Program
{
    QTemporaryDir records;
    korvel::ui::SummaryPanel &panel() { return *window->paSummary; }

    // "Сводка", the folder picked, and the reading to its end.
    bool readSummary(const QString &folder)
    {
        dialogs.foldersToChoose.push_back(folder);
        window->mmSummary->trigger();
        if (!panel().isReading())
            return true;
        QSignalSpy finished(&panel(), &korvel::ui::SummaryPanel::readingFinished);
        return finished.wait(20000);
    }

    // "Сравнить с прошлой оценкой…", the folder picked, and the reading to its end.
    bool compare(const QString &folder)
    {
        dialogs.foldersToChoose.push_back(folder);
        QTest::mouseClick(panel().btnCompare, Qt::LeftButton);
        return QTest::qWaitFor([&] { return !panel().isBusy(); }, 20000);
    }

    // A click on "Сохранить отчёт" or "Экспорт CSV", and the writing to its end.
    bool save(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        if (!panel().isBusy())
            return true;
        QSignalSpy finished(&panel(), &korvel::ui::SummaryPanel::savingFinished);
        return finished.wait(60000);
    }
};

} // namespace road
