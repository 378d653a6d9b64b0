// "Сравнить с прошлой оценкой…" on the summary screen: the earlier round read
// with progress, the change in the people table, the earlier line on the
// chart and the comparison in the report and the exported tables.

#include "Gate.h"
#include "RoadTestHelpers.h"
#include "SummaryProgram.h"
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
using road::SummaryProgram;

namespace {

// The fields of a CSV line without quotes, as these tables have.
std::vector<QStringList> csvRows(const QString &path)
{
    // The file is opened without text mode, so the "\r\n" endings reach the split below unchanged.
    // A file that can't be opened gives no rows, and the caller's check of the row count fails
    // before any row is indexed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left at the start would otherwise become part of the first header field.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    std::vector<QStringList> rows;
    // Empty lines are dropped, such as the one after the final line ending. Empty fields are kept,
    // so column numbers stay fixed.
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows.push_back(line.split(u','));
    return rows;
}

// Counts only pixels of exactly this opaque grey, so blended edges of a line are left out. The
// number means something only when compared with another count for the same person's chart.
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

// Each comparison test builds its own SummaryProgram and writes its own current and earlier
// folders.
class SummaryRoundsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before the tests, so the standard writable locations already point to Qt's test
    // directories when the first SummaryProgram is created.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void earlierRoundIsComparedAndSaved();
    void cancelledComparisonChangesNothing();
};

// Follows one comparison through the people table, chart, person's table, CSV and PDF, then reads
// another round to see it dropped. The steps depend on each other: later checks use the selection
// and the comparison left by earlier ones.
void SummaryRoundsTest::earlierRoundIsComparedAndSaved()
{
    SummaryProgram p;
    // Иванов: the same manager, 3 up; one subordinate of three replaced,
    // 3 up. Петров only now, Сидоров only before.
    const QString now = p.records.filePath(QStringLiteral("сейчас"));
    const QString before = p.records.filePath(QStringLiteral("прошлая"));
    QVERIFY(writeFolder(now,
        { { QStringLiteral("m.cry"), 1, Ivanov, IvanovJob, flat(8) },
            { QStringLiteral("s1.cry"), 2, Ivanov, IvanovJob, flat(7) },
            { QStringLiteral("s2.cry"), 2, Ivanov, IvanovJob, flat(7) },
            { QStringLiteral("s3.cry"), 2, Ivanov, IvanovJob, flat(7) },
            { QStringLiteral("p.cry"), 0, Petrov, PetrovJob, flat(5) } },
        p.settings.recordKey));
    QVERIFY(writeFolder(before,
        { { QStringLiteral("m.cry"), 1, Ivanov, IvanovJob, flat(5) },
            { QStringLiteral("s1.cry"), 2, Ivanov, IvanovJob, flat(4) },
            { QStringLiteral("s2.cry"), 2, Ivanov, IvanovJob, flat(4) },
            { QStringLiteral("s4.cry"), 2, Ivanov, IvanovJob, flat(4) },
            { QStringLiteral("c.cry"), 1, QStringLiteral("Сидоров С.С."), QStringLiteral("Технолог"),
                flat(6) } },
        p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(now));
    SummaryPanel &panel = p.panel();
    QVERIFY(panel.btnCompare->isEnabled());
    QCOMPARE(panel.btnCompare->text(), QStringLiteral("Сравнить с прошлой оценкой…"));
    // Taken once and used to the end of the test, so the view has to keep this model while the
    // change column comes and goes.
    const QAbstractItemModel *people = panel.tvPeople->model();
    QCOMPARE(people->columnCount(), int(PeopleModel::ColumnCount));
    panel.selectRow(0);
    QCOMPARE(panel.selectedPerson()->subjectName, Ivanov);
    // Measured with Иванов selected, as the later count is; another person's chart would make the
    // difference meaningless.
    const qsizetype greyBefore = greyPixels(panel.personView()->chartView->image());

    // Counted just before the comparison, so that progress shown while reading the current round
    // can't satisfy the check below.
    const std::size_t progressesBefore = p.dialogs.progresses.size();
    QVERIFY(p.compare(before));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.folderRequests.back().title, QStringLiteral("Папка с записями прошлой оценки"));
    QVERIFY(p.dialogs.progresses.size() > progressesBefore);
    QVERIFY(panel.comparison() != nullptr);

    // The people table: all raters 3 up for Иванов; Петров has nothing to compare with.
    QCOMPARE(people->columnCount(), int(PeopleModel::ColumnCount) + 1);
    QCOMPARE(people->headerData(PeopleModel::ChangeColumn, Qt::Horizontal).toString(),
        QStringLiteral("Изменение"));
    // Name and change are joined per row, so one comparison checks the order of people and their
    // values. Every rater of Иванов gives 3 more than before: with each record counted once, the
    // mean goes from (5 + 3·4)/4 = 4.25 to (8 + 3·7)/4 = 7.25.
    QStringList changes;
    for (int row = 0; row < people->rowCount(); ++row)
        changes << people->index(row, PeopleModel::NameColumn).data().toString() + u' '
                + people->index(row, PeopleModel::ChangeColumn).data().toString();
    QCOMPARE(changes, (QStringList { Ivanov + QStringLiteral(" +3,0"), Petrov + QStringLiteral(" —") }));
    QVERIFY(panel.laCompared->isVisible());
    QVERIFY(panel.laCompared->text().contains(QStringLiteral("нет в прошлой оценке: ") + Petrov));
    QVERIFY(panel.laCompared->text().contains(QStringLiteral("нет в этой оценке: Сидоров С.С., Технолог")));

    // The earlier line on the chart, as the report draws it.
    panel.selectRow(0);
    // People are matched between rounds by name and job together. The pointer comes from the
    // panel's comparison and is used only while that comparison stands.
    const korvel::summary::PersonSummary *earlier
        = panel.comparison()->earlierOf(korvel::summary::personKey(Ivanov, IvanovJob));
    QVERIFY(earlier != nullptr);
    // The report's renderer is given the size of the image on screen, so the two can be compared
    // directly.
    QVERIFY(road::sameImage(panel.personView()->chartView->image(),
        korvel::report::renderOverlayChart(
            *panel.selectedPerson(), panel.personView()->chartView->image().size(), earlier)));
    // The image check above would also pass if the renderer drew no earlier line at all. The extra
    // grey shows that the line is there, and the margin of 100 keeps a few stray pixels from
    // counting.
    QVERIFY(greyPixels(panel.personView()->chartView->image()) > greyBefore + 100);
    const auto *earlierLegend
        = panel.personView()->legend->findChild<QLabel *>(QStringLiteral("legendTextEarlier"));
    QVERIFY(earlierLegend != nullptr);
    // The four records are those of the earlier folder: m, s1, s2 and s4.
    QCOMPARE(earlierLegend->text(), QStringLiteral("Все оценивающие (ранее) — 4 записи"));

    // The person's table: the change of all raters, marked past the threshold.
    const korvel::ui::CompetencyFiguresModel *figures = panel.personView()->figuresModel();
    const int changeColumn = figures->changeColumn();
    // The column's place depends on the other columns shown, so it is asked of the model and must
    // be the last.
    QCOMPARE(changeColumn, figures->columnCount() - 1);
    QCOMPARE(figures->headerData(changeColumn, Qt::Horizontal).toString(), QStringLiteral("Изменение"));
    // A change of 3 reaches the threshold of 2 positions named in the note, so the cell gets both
    // a word and a tint.
    QCOMPARE(figures->index(0, changeColumn).data().toString(), QStringLiteral("+3,0 выросло"));
    QVERIFY(figures->index(0, changeColumn).data(Qt::BackgroundRole).isValid());
    QVERIFY(panel.personView()->laFiguresNote->text().contains(QStringLiteral("от 2 позиций")));
    // Петров has no earlier record, so the cell shows a dash and the note has to say why.
    panel.selectRow(1);
    QCOMPARE(panel.selectedPerson()->subjectName, Petrov);
    QCOMPARE(panel.personView()
                 ->figuresModel()
                 ->index(0, panel.personView()->figuresModel()->changeColumn())
                 .data()
                 .toString(),
        QStringLiteral("—"));
    QVERIFY(panel.personView()->laFiguresNote->text().contains(QStringLiteral("нет в прошлой оценке")));
    panel.selectRow(0);

    // The tables: the changes after the other two.
    const QString recordsCsv = p.path(QStringLiteral("записи.csv"));
    const QString summaryCsv = p.path(QStringLiteral("сводка.csv"));
    const QString changesCsv = p.path(QStringLiteral("изменения.csv"));
    // The paths are listed in the order the export asks for them, so the changes land in the third
    // file; the title of the last request confirms it.
    p.dialogs.filesToSave = { recordsCsv, summaryCsv, changesCsv };
    const std::size_t requests = p.dialogs.saveRequests.size();
    QVERIFY(p.save(panel.btnExportCsv));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.saveRequests.size(), requests + 3);
    QCOMPARE(p.dialogs.saveRequests.back().title, QStringLiteral("Экспорт CSV: изменения с прошлой оценки"));
    const std::vector<QStringList> rows = csvRows(changesCsv);
    // Иванов: manager, subordinates, all raters.
    QCOMPARE(rows.size(), std::size_t(1 + 3 * 16));
    // value() gives an empty string past the end, so a missing column shows up as a failed
    // comparison and not as an assertion in the list.
    QCOMPARE(rows[0].value(10), QStringLiteral("Оценивающие сменились"));
    // Takes the group from column 2 and everything from column 5: the earlier count and mean, the
    // present count and mean, the change, and whether the raters changed.
    QCOMPARE(rows[1].mid(2, 1) + rows[1].mid(5),
        (QStringList { QStringLiteral("Руководитель"), QStringLiteral("1"), QStringLiteral("5"),
            QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("3"), QStringLiteral("нет") }));
    // Row 17 follows the header and the manager's 16 rows. Both rounds have three subordinates, so
    // the "да" can't come from the counts; it reflects s3 giving way to s4.
    QCOMPARE(rows[17].mid(2, 1) + rows[17].mid(5),
        (QStringList { QStringLiteral("Подчиненные"), QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("да") }));

    // The report of everyone has the section.
    const QString pdf = p.path(QStringLiteral("все.pdf"));
    // Both answers are set before save(), which is the call that uses them.
    p.dialogs.choiceAnswers = { 1 };
    p.dialogs.filesToSave = { pdf };
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without the tool the test fails and isn't skipped, so the report's text can't go unchecked
    // unnoticed.
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    QProcess text;
    // The final "-" sends the text to standard output, and the encoding is fixed to match the
    // fromUtf8() below.
    text.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    QVERIFY(text.waitForFinished(60000));
    // Collapses line breaks and runs of spaces into single spaces, so a phrase that wraps in the
    // PDF is still found.
    const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    QVERIFY2(words.contains(QStringLiteral("Изменения с прошлой оценки")), qPrintable(words.left(400)));
    QVERIFY(words.contains(QStringLiteral("Руководитель, было 5,0, стало 8,0, изменение +3,0")));
    QVERIFY(words.contains(QStringLiteral("нет в этой оценке Сидоров С.С., Технолог")));

    // Another round read: the comparison was with the one before it.
    QVERIFY(p.readSummary(before));
    QVERIFY(panel.comparison() == nullptr);
    QCOMPARE(people->columnCount(), int(PeopleModel::ColumnCount));
    QVERIFY(!panel.laCompared->isVisible());
}

// Cancels while the earlier round is being read and checks that the panel looks as it did before.
// Holding the reader at a record makes the cancel arrive in mid-read on every run, whatever the
// speed of the machine.
void SummaryRoundsTest::cancelledComparisonChangesNothing()
{
    SummaryProgram p;
    const QString now = p.records.filePath(QStringLiteral("сейчас"));
    const QString before = p.records.filePath(QStringLiteral("прошлая"));
    QVERIFY(writeFolder(
        now, { { QStringLiteral("m.cry"), 1, Ivanov, IvanovJob, flat(8) } }, p.settings.recordKey));
    QVERIFY(writeFolder(
        before, { { QStringLiteral("m.cry"), 1, Ivanov, IvanovJob, flat(5) } }, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(now));
    SummaryPanel &panel = p.panel();

    // The real reader, held at its first record until the progress's Cancel.
    const SummaryPanel::FolderReader real = panel.defaultFolderReader();
    // Shared ownership is needed because the callbacks are stored in p and its panel, which are
    // destroyed after this function's later locals.
    auto cancelled = std::make_shared<Gate>();
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    p.dialogs.onProgressCancelled = [cancelled] { cancelled->open(); };
    panel.setFolderReader([real, &p, cancelled, sawCancel](
                              const QStringList &folders, const korvel::summary::ReadCallbacks &callbacks) {
        // The copy changes only the record callback; its cancel member still refers to the same
        // flag, so the reader sees the panel's cancel.
        korvel::summary::ReadCallbacks held = callbacks;
        bool first = true;
        // Captures locals of the wrapper by reference, so it relies on the reader making its
        // record calls before it returns.
        held.record = [&](const korvel::summary::RecordRow &row) {
            // exchange() returns the old value and clears it, so the first record waits and later
            // ones pass straight through.
            if (std::exchange(first, false)) {
                // The cancel must be requested before the wait: the gate opens only from
                // onProgressCancelled, and in the other order nothing would ever open it.
                p.dialogs.cancelProgressSoon();
                cancelled->waitOpen();
                *sawCancel = callbacks.cancel->load();
            }
            // The row is still forwarded, so the panel gets what it would without the wrapper.
            // Calling an empty std::function would throw.
            if (callbacks.record)
                callbacks.record(row);
        };
        return real(folders, held);
    });
    // True here doesn't mean that a comparison was made: the checks below expect a cancelled
    // progress and a null comparison().
    QVERIFY(p.compare(before));
    QVERIFY(p.dialogs.cancelledAt);
    // Shows that the flag was already set when the gate opened, so the reader could notice the
    // cancel from its first record on.
    QVERIFY(*sawCancel);
    QCOMPARE(p.dialogs.progresses.back().request.title, QStringLiteral("Сравнение с прошлой оценкой"));
    // A cancel is the user's own choice and must not be reported as an error.
    QVERIFY(p.dialogs.errors.isEmpty());
    QVERIFY(panel.comparison() == nullptr);
    QCOMPARE(panel.tvPeople->model()->columnCount(), int(PeopleModel::ColumnCount));
    QVERIFY(!panel.laCompared->isVisible());
}

QTEST_MAIN(SummaryRoundsTest)
#include "tst_summaryrounds.moc"
