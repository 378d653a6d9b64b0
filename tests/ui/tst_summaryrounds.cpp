// "Сравнить с прошлой оценкой…" on the summary screen: the earlier round read
// with progress, the change in the people table, the earlier line on the
// chart and the comparison in the report and the exported tables.

#include "Gate.h"
#include "RoadTestHelpers.h"
#include "SummaryTestData.h"

#include "report/Report.h"
#include "ui/CompetencyFiguresModel.h"
#include "ui/OverlayChartView.h"
#include "ui/PeopleModel.h"
#include "ui/PersonView.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

using korvel::ui::PeopleModel;
using korvel::ui::SummaryPanel;
using namespace summarydata;

namespace {

struct SummaryProgram : road::Program
{
    QTemporaryDir records;
    SummaryPanel &panel() { return *window->paSummary; }

    bool readSummary(const QString &folder)
    {
        dialogs.foldersToChoose.push_back(folder);
        window->mmSummary->trigger();
        return QTest::qWaitFor([&] { return !panel().isReading(); }, 20000);
    }

    bool compare(const QString &folder)
    {
        dialogs.foldersToChoose.push_back(folder);
        QTest::mouseClick(panel().btnCompare, Qt::LeftButton);
        return QTest::qWaitFor([&] { return !panel().isBusy(); }, 20000);
    }

    bool save(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        if (!panel().isBusy())
            return true;
        QSignalSpy finished(&panel(), &SummaryPanel::savingFinished);
        return finished.wait(60000);
    }
};

// The fields of a CSV line without quotes, as these tables have.
std::vector<QStringList> csvRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    std::vector<QStringList> rows;
    for (const QString &line : text.split(u"\r\n"_s, Qt::SkipEmptyParts))
        rows.push_back(line.split(u','));
    return rows;
}

qsizetype greyPixels(const QImage &image)
{
    qsizetype n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == qRgb(128, 128, 128);
    }
    return n;
}

} // namespace

class SummaryRoundsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void earlierRoundIsComparedAndSaved();
    void cancelledComparisonChangesNothing();
};

void SummaryRoundsTest::earlierRoundIsComparedAndSaved()
{
    SummaryProgram p;
    // Иванов: the same manager, 3 up; one subordinate of three replaced,
    // 3 up. Петров only now, Сидоров only before.
    const QString now = p.records.filePath(u"сейчас"_s);
    const QString before = p.records.filePath(u"прошлая"_s);
    QVERIFY(writeFolder(now,
        { { u"m.cry"_s, 1, Ivanov, IvanovJob, flat(8) }, { u"s1.cry"_s, 2, Ivanov, IvanovJob, flat(7) },
            { u"s2.cry"_s, 2, Ivanov, IvanovJob, flat(7) }, { u"s3.cry"_s, 2, Ivanov, IvanovJob, flat(7) },
            { u"p.cry"_s, 0, Petrov, PetrovJob, flat(5) } },
        p.settings.recordKey));
    QVERIFY(writeFolder(before,
        { { u"m.cry"_s, 1, Ivanov, IvanovJob, flat(5) }, { u"s1.cry"_s, 2, Ivanov, IvanovJob, flat(4) },
            { u"s2.cry"_s, 2, Ivanov, IvanovJob, flat(4) }, { u"s4.cry"_s, 2, Ivanov, IvanovJob, flat(4) },
            { u"c.cry"_s, 1, u"Сидоров С.С."_s, u"Технолог"_s, flat(6) } },
        p.settings.recordKey));
    p.aboutOk(u"vexa"_s);
    QVERIFY(p.readSummary(now));
    SummaryPanel &panel = p.panel();
    QVERIFY(panel.btnCompare->isEnabled());
    QCOMPARE(panel.btnCompare->text(), u"Сравнить с прошлой оценкой…"_s);
    const QAbstractItemModel *people = panel.tvPeople->model();
    QCOMPARE(people->columnCount(), int(PeopleModel::ColumnCount));
    panel.selectRow(0);
    QCOMPARE(panel.selectedPerson()->subjectName, Ivanov);
    const qsizetype greyBefore = greyPixels(panel.personView()->chartView->image());

    const std::size_t progressesBefore = p.dialogs.progresses.size();
    QVERIFY(p.compare(before));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.folderRequests.back().title, u"Папка с записями прошлой оценки"_s);
    QVERIFY(p.dialogs.progresses.size() > progressesBefore);
    QVERIFY(panel.comparison() != nullptr);

    // The people table: all raters 3 up for Иванов; Петров has nothing to compare with.
    QCOMPARE(people->columnCount(), int(PeopleModel::ColumnCount) + 1);
    QCOMPARE(people->headerData(PeopleModel::ChangeColumn, Qt::Horizontal).toString(), u"Изменение"_s);
    QStringList changes;
    for (int row = 0; row < people->rowCount(); ++row)
        changes << people->index(row, PeopleModel::NameColumn).data().toString() + u' '
                + people->index(row, PeopleModel::ChangeColumn).data().toString();
    QCOMPARE(changes, (QStringList { Ivanov + u" +3,0"_s, Petrov + u" —"_s }));
    QVERIFY(panel.laCompared->isVisible());
    QVERIFY(panel.laCompared->text().contains(u"нет в прошлой оценке: "_s + Petrov));
    QVERIFY(panel.laCompared->text().contains(u"нет в этой оценке: Сидоров С.С., Технолог"_s));

    // The earlier line on the chart, as the report draws it.
    panel.selectRow(0);
    const korvel::summary::PersonSummary *earlier
        = panel.comparison()->earlierOf(korvel::summary::personKey(Ivanov, IvanovJob));
    QVERIFY(earlier != nullptr);
    QVERIFY(road::sameImage(panel.personView()->chartView->image(),
        korvel::report::renderOverlayChart(
            *panel.selectedPerson(), panel.personView()->chartView->image().size(), earlier)));
    QVERIFY(greyPixels(panel.personView()->chartView->image()) > greyBefore + 100);
    const auto *earlierLegend = panel.personView()->legend->findChild<QLabel *>(u"legendTextEarlier"_s);
    QVERIFY(earlierLegend != nullptr);
    QCOMPARE(earlierLegend->text(), u"Все оценивающие (ранее) — 4 записи"_s);

    // The person's table: the change of all raters, marked past the threshold.
    const korvel::ui::CompetencyFiguresModel *figures = panel.personView()->figuresModel();
    const int changeColumn = figures->changeColumn();
    QCOMPARE(changeColumn, figures->columnCount() - 1);
    QCOMPARE(figures->headerData(changeColumn, Qt::Horizontal).toString(), u"Изменение"_s);
    QCOMPARE(figures->index(0, changeColumn).data().toString(), u"+3,0 выросло"_s);
    QVERIFY(figures->index(0, changeColumn).data(Qt::BackgroundRole).isValid());
    QVERIFY(panel.personView()->laFiguresNote->text().contains(u"от 2 позиций"_s));
    panel.selectRow(1);
    QCOMPARE(panel.selectedPerson()->subjectName, Petrov);
    QCOMPARE(panel.personView()
                 ->figuresModel()
                 ->index(0, panel.personView()->figuresModel()->changeColumn())
                 .data()
                 .toString(),
        u"—"_s);
    QVERIFY(panel.personView()->laFiguresNote->text().contains(u"нет в прошлой оценке"_s));
    panel.selectRow(0);

    // The tables: the changes after the other two.
    const QString recordsCsv = p.path(u"записи.csv"_s);
    const QString summaryCsv = p.path(u"сводка.csv"_s);
    const QString changesCsv = p.path(u"изменения.csv"_s);
    p.dialogs.filesToSave = { recordsCsv, summaryCsv, changesCsv };
    const std::size_t requests = p.dialogs.saveRequests.size();
    QVERIFY(p.save(panel.btnExportCsv));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.saveRequests.size(), requests + 3);
    QCOMPARE(p.dialogs.saveRequests.back().title, u"Экспорт CSV: изменения с прошлой оценки"_s);
    const std::vector<QStringList> rows = csvRows(changesCsv);
    // Иванов: manager, subordinates, all raters.
    QCOMPARE(rows.size(), std::size_t(1 + 3 * 16));
    QCOMPARE(rows[0].value(10), u"Оценивающие сменились"_s);
    QCOMPARE(rows[1].mid(2, 1) + rows[1].mid(5),
        (QStringList { u"Руководитель"_s, u"1"_s, u"5"_s, u"1"_s, u"8"_s, u"3"_s, u"нет"_s }));
    QCOMPARE(rows[17].mid(2, 1) + rows[17].mid(5),
        (QStringList { u"Подчиненные"_s, u"3"_s, u"4"_s, u"3"_s, u"7"_s, u"3"_s, u"да"_s }));

    // The report of everyone has the section.
    const QString pdf = p.path(u"все.pdf"_s);
    p.dialogs.choiceAnswers = { 1 };
    p.dialogs.filesToSave = { pdf };
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    QProcess text;
    text.start(pdftotext, { u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s });
    QVERIFY(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    QVERIFY2(words.contains(u"Изменения с прошлой оценки"_s), qPrintable(words.left(400)));
    QVERIFY(words.contains(u"Руководитель, было 5,0, стало 8,0, изменение +3,0"_s));
    QVERIFY(words.contains(u"нет в этой оценке Сидоров С.С., Технолог"_s));

    // Another round read: the comparison was with the one before it.
    QVERIFY(p.readSummary(before));
    QVERIFY(panel.comparison() == nullptr);
    QCOMPARE(people->columnCount(), int(PeopleModel::ColumnCount));
    QVERIFY(!panel.laCompared->isVisible());
}

void SummaryRoundsTest::cancelledComparisonChangesNothing()
{
    SummaryProgram p;
    const QString now = p.records.filePath(u"сейчас"_s);
    const QString before = p.records.filePath(u"прошлая"_s);
    QVERIFY(writeFolder(now, { { u"m.cry"_s, 1, Ivanov, IvanovJob, flat(8) } }, p.settings.recordKey));
    QVERIFY(writeFolder(before, { { u"m.cry"_s, 1, Ivanov, IvanovJob, flat(5) } }, p.settings.recordKey));
    p.aboutOk(u"vexa"_s);
    QVERIFY(p.readSummary(now));
    SummaryPanel &panel = p.panel();

    // The real reader, held at its first record until the progress's Cancel.
    const SummaryPanel::FolderReader real = panel.defaultFolderReader();
    auto cancelled = std::make_shared<Gate>();
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    p.dialogs.onProgressCancelled = [cancelled] { cancelled->open(); };
    panel.setFolderReader([real, &p, cancelled, sawCancel](
                              const QStringList &folders, const korvel::summary::ReadCallbacks &callbacks) {
        korvel::summary::ReadCallbacks held = callbacks;
        bool first = true;
        held.record = [&](const korvel::summary::RecordRow &row) {
            if (std::exchange(first, false)) {
                p.dialogs.cancelProgressSoon();
                cancelled->waitOpen();
                *sawCancel = callbacks.cancel->load();
            }
            if (callbacks.record)
                callbacks.record(row);
        };
        return real(folders, held);
    });
    QVERIFY(p.compare(before));
    QVERIFY(p.dialogs.cancelledAt);
    QVERIFY(*sawCancel);
    QCOMPARE(p.dialogs.progresses.back().request.title, u"Сравнение с прошлой оценкой"_s);
    QVERIFY(p.dialogs.errors.isEmpty());
    QVERIFY(panel.comparison() == nullptr);
    QCOMPARE(panel.tvPeople->model()->columnCount(), int(PeopleModel::ColumnCount));
    QVERIFY(!panel.laCompared->isVisible());
}

QTEST_MAIN(SummaryRoundsTest)
#include "tst_summaryrounds.moc"
