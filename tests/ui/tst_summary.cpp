/*
 * Drives the viewer's summary screen through the real window, with scripted dialogs answering in
 * the user's place. The usual path is to write records into a temporary folder, confirm the about
 * box with the viewer's code, read the folder, and compare the panel's tables, lists, labels and
 * charts with figures worked out from the same scores. Answers are queued in the dialogs before a
 * button is pressed; the requests, progress and errors recorded there are checked afterwards.
 * Those counts grow over a whole test, so a step inserted in the middle shifts the numbers
 * expected below it.
 */
#include "Gate.h"
#include "RoadTestHelpers.h"
#include "SummaryProgram.h"
#include "SummaryTestData.h"

#include "chart/PictureName.h"
#include "model/UnitResorce.h"
#include "model/Windows1251.h"
#include "report/Report.h"
#include "ui/CompetencyFiguresModel.h"
#include "ui/DistributionView.h"
#include "ui/OverlayChartView.h"
#include "ui/PeopleModel.h"
#include "ui/PersonView.h"
#include "ui/SelfOthersWindowView.h"

#include <QAccessible>
#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using korvel::ui::SummaryPanel;
using korvel::ui::TForm1;
using road::Program;
using road::Screen;
using road::SummaryProgram;
using namespace summarydata;

// QTest keeps the values of a data column as meta types, and peopleWithoutOneSide passes whole
// record vectors through one.
Q_DECLARE_METATYPE(std::vector<Record>)

namespace {

// The summary item's state beside the six single-record items.
QString summaryItem(const TForm1 &w)
{
    // Visibility is asked first, so "greyed" means an item that can be seen but not used; a hidden
    // one reads "hidden" whether or not it is enabled.
    if (!w.mmSummary->isVisible())
        return QStringLiteral("hidden");
    return w.mmSummary->isEnabled() ? QStringLiteral("shown") : QStringLiteral("greyed");
}

// Takes the display texts in the model's present row order. Given the model of the people view, it
// returns what the user sees after sorting and filtering, which is what rowOf and the order checks
// need.
QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

QString competencyText(int c)
{
    // c counts from 0, while the screen numbers the competencies from 1: c = 4 is the one titled
    // "5. Развитие людей".
    return korvel::model::competencyNames[static_cast<std::size_t>(c)].trimmed().toString();
}

// The row of the people table that shows the person, -1 when none does.
int rowOf(const SummaryPanel &panel, const QString &name)
{
    // The number is a row of the view as it stands now, so it has to be asked for again after
    // sorting or filtering. Of two rows with the same name the upper one is returned.
    const QStringList names = column(panel.tvPeople->model(), korvel::ui::PeopleModel::NameColumn);
    return static_cast<int>(names.indexOf(name));
}

void clickRow(SummaryPanel &panel, int row)
{
    // visualRect gives viewport coordinates, hence the click on the viewport and not on the table
    // itself. The middle of the job cell has to be in view, or the click misses the row.
    const QModelIndex index = panel.tvPeople->model()->index(row, korvel::ui::PeopleModel::JobColumn);
    const QRect cell = panel.tvPeople->visualRect(index);
    QTest::mouseClick(panel.tvPeople->viewport(), Qt::LeftButton, {}, cell.center());
}

// The real reader, its first record held until the work is cancelled (ten
// seconds at most): the user presses the progress's Cancel meanwhile.
// *sawCancel, when given, learns whether the work saw it.
SummaryPanel::FolderReader cancelledWhileHeld(
    SummaryPanel::FolderReader real, ScriptedDialogs &dialogs, std::atomic<bool> *sawCancel = nullptr)
{
    // Shared by the dialog callback and the reader, because both are used after this function has
    // returned.
    auto cancelled = std::make_shared<Gate>();
    dialogs.onProgressCancelled = [cancelled] { cancelled->open(); };
    // dialogs is held by reference and sawCancel as a plain pointer, so both must outlive the last
    // reading made through the returned reader.
    return [real, &dialogs, sawCancel, cancelled](
               const QStringList &folders, const korvel::summary::ReadCallbacks &callbacks) {
        // A copy of the callbacks with one member replaced; the others reach the real reader as
        // the panel set them.
        korvel::summary::ReadCallbacks held = callbacks;
        bool first = true;
        held.record = [&](const korvel::summary::RecordRow &row) {
            // True for the first record of this reading and false from then on, since first is
            // local to the call. The Cancel is requested, the reader waits until the dialog has
            // reported it, and the flag is read after that; before the wait it could still be
            // false.
            if (std::exchange(first, false)) {
                dialogs.cancelProgressSoon();
                cancelled->waitOpen();
                if (sawCancel)
                    *sawCancel = callbacks.cancel->load();
            }
            // The held record is passed on even after the Cancel, so the tests also show that rows
            // already read are discarded.
            if (callbacks.record)
                callbacks.record(row);
        };
        return real(folders, held);
    };
}

} // namespace

class SummaryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set before any window is built, so that standard paths lead to test locations and the user's
    // own settings stay as they are.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void viewerReadsAFolderAndSavesTheReport();
    void personWithHiddenGroups();
    void competencyTooFewRatedShowsNothing();
    void agreementDistributionAndWindow();
    void hiddenGroupChangesNothingShown();
    void peopleWithoutOneSide_data();
    void peopleWithoutOneSide();
    void peopleTableSortsAndFilters();
    void unreadableFilesAreListed();
    void namesThatAreNoTextAndFoldersThatCannotBeListed();
    void copiesAreListedAsRepeatsAndCountOnce();
    void cancelDuringReadingChangesNothing();
    void progressCountsAgainstTheRealTotal();
    void foldersWithoutRecordsChangeNothing_data();
    void foldersWithoutRecordsChangeNothing();
    void itemOnlyOnTheViewersRoad();
    void leavingTheSummary();
    void savingErrorsAreShown();
    void reportAndTablesMakeThePictureFolder_data();
    void reportAndTablesMakeThePictureFolder();
    void exportReadsTheFolderAsItIsNow();
    void excelExportWritesTheWorkbookOfTheSelectedPerson();
    void reportOfEveryoneCountsAndCanBeCancelled();
    void reportForEachPersonGoesIntoAFolder();
};

// One long walk: read a folder, check both people, the figures, gaps, rankings, chart and legend,
// then save reports and tables. The later parts rest on the earlier ones: Петров stays selected
// for the report question, and the count of save requests goes on from 2 to 4.
void SummaryTest::viewerReadsAFolderAndSavesTheReport()
{
    SummaryProgram p;
    TForm1 &w = *p.window;
    const std::vector<Record> records = circleOfRaters();
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));

    // The code has to be confirmed before the reading: until then the summary item is hidden, as
    // itemOnlyOnTheViewersRoad shows.
    p.aboutOk(QStringLiteral("vexa"));
    QCOMPARE(summaryItem(w), QStringLiteral("shown"));
    QVERIFY(p.readSummary(p.records.path()));

    QCOMPARE(p.dialogs.folderRequests.size(), std::size_t(1));
    // Compared as QDir and not as text, so a trailing slash makes no difference.
    QCOMPARE(QDir(p.dialogs.folderRequests.front().initialFolder), QDir(p.recordFolder()));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(road::screenOf(w), Screen::Summary);
    QCOMPARE(road::menuState(w), QStringLiteral("Open"));
    SummaryPanel &panel = p.panel();
    QVERIFY(panel.isVisible());
    // The panel has to cover the central area completely, or parts of the screen behind it would
    // stay visible.
    QCOMPARE(panel.geometry(), w.centralArea->rect());
    QVERIFY(panel.btnUnreadable->isHidden());
    // 16 is 11 records about Иванов and 5 about Петров. The button for unreadable files is hidden
    // because no file failed.
    QVERIFY(panel.laSource->text().contains(QStringLiteral("записей прочитано: 16, людей: 2")));

    // Both people, sorted by name, with their records per group.
    QCOMPARE(column(panel.tvPeople->model(), korvel::ui::PeopleModel::NameColumn),
        (QStringList { Ivanov, Petrov }));
    // After name and job come the five groups in the order of the form kinds, then the total: 1
    // self, 1 manager, 3 subordinates, 3 colleagues and 3 clients make 11.
    QStringList ivanovRow;
    for (int c = 0; c < korvel::ui::PeopleModel::ColumnCount; ++c)
        ivanovRow.append(panel.tvPeople->model()->index(0, c).data().toString());
    QCOMPARE(ivanovRow,
        (QStringList { Ivanov, IvanovJob, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3"),
            QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("11") }));

    // The first person is shown at once.
    QCOMPARE(panel.personView()->laPersonName->text(), Ivanov);
    QCOMPARE(panel.personView()->laPersonJob->text(), IvanovJob);
    QVERIFY(panel.personView()->laPersonHidden->isHidden());
    // The last number leaves the self-assessment out: 11 records less 1 are 10 raters.
    QCOMPARE(panel.personView()->laPersonGroups->text(),
        QStringLiteral("Записей: Самооценка 1, Руководитель 1, Подчиненные 3, Коллеги 3, Клиенты 3, Все "
                       "оценивающие 10"));

    // The table: every group's mean and n, worked out from the scores written;
    // a competency only two subordinates rated is hidden.
    const QAbstractItemModel *figures = panel.personView()->tvFigures->model();
    // One column for the competency, six for the groups and one for the gap. Group g therefore
    // stands in column 1 + g, and the gap in column 7.
    QCOMPARE(figures->columnCount(), 1 + 6 + 1);
    // The form kinds that go into each group's column: 0 is the self-assessment, and the sixth
    // entry joins the four kinds of other raters without it.
    const std::vector<std::vector<int>> kinds { { 0 }, { 1 }, { 2 }, { 3 }, { 4 }, { 1, 2, 3, 4 } };
    for (int g = 0; g < 6; ++g) {
        // The accessible header has to begin with the group's name. As g is cast straight to
        // RaterGroup, the loop also fixes the order of the columns.
        QVERIFY(
            figures->headerData(1 + g, Qt::Horizontal, Qt::AccessibleTextRole)
                .toString()
                .startsWith(korvel::summary::raterGroupName(static_cast<korvel::summary::RaterGroup>(g))));
    }
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(figures->index(c, 0).data().toString(), competencyText(c));
        for (int g = 0; g < 6; ++g) {
            const std::vector<int> &groupKinds = kinds[static_cast<std::size_t>(g)];
            // The first five columns are single groups and may read "скрыто" for a competency with
            // too few ratings. The combined column is not tested for that; there the value comes
            // from shownFigure, and cellText gives it the form the table prints.
            const QString expected = g < 5 && hiddenCompetency(records, Ivanov, g, c)
                ? QStringLiteral("скрыто")
                : cellText(shownFigure(records, Ivanov, groupKinds, c));
            QCOMPARE(figures->index(c, 1 + g).data().toString(), expected);
        }
    }
    // Row 4 is the fifth competency and column 3 the subordinates, after competency, self and
    // manager. It is checked by itself besides the loop, so that a hidden cell is known to occur
    // in the data.
    QCOMPARE(figures->index(4, 3).data().toString(), QStringLiteral("скрыто"));
    QVERIFY(
        figures->index(4, 3).data(Qt::ToolTipRole).toString().contains(QStringLiteral("меньше 3 оценок")));
    QVERIFY(panel.personView()->laFiguresNote->text().contains(QStringLiteral("меньше 3 оценок")));

    // Gaps: the self-assessment against the others' mean, marked in words
    // and in colour where it reaches 4 positions either way.
    QStringList expectedGaps;
    // Mean and catalogue index of each competency, pushed in catalogue order. The stable sorts
    // further down need that starting order for their ties.
    std::vector<std::pair<double, int>> others;
    std::array<Figure, 16> allFigures {};
    int blind = 0, strength = 0;
    for (int c = 0; c < 16; ++c) {
        const Figure all = shownFigure(records, Ivanov, { 1, 2, 3, 4 }, c);
        others.push_back({ all.mean, c });
        allFigures[static_cast<std::size_t>(c)] = all;
        // Self minus others: a positive gap means that the person rates himself higher than the
        // others do.
        const double gap = ivanovSelf()[static_cast<std::size_t>(c)] - all.mean;
        const QModelIndex cell = figures->index(c, 7);
        const QString text = cell.data().toString();
        // The expected text is made from whole numbers, since self − sum / count equals (self ×
        // count − sum) / count. With a self of 9 and ten ratings adding up to 45 that is 45 / 10,
        // or 4,5, with no rounded mean in between.
        const long long selfScore = ivanovSelf()[static_cast<std::size_t>(c)];
        QVERIFY2(
            text.startsWith(tenthsText(selfScore * all.count - all.sum, all.count, true)), qPrintable(text));
        QString words;
        // Both limits belong to the marked side. A self of 12 against a mean of 8 gives exactly 4
        // and is a blind spot; 4 against 8 gives −4 and is a hidden strength. Anything in between
        // carries neither words nor colour.
        if (gap >= 4) {
            words = QStringLiteral("Слепая зона");
            ++blind;
        } else if (gap <= -4) {
            words = QStringLiteral("Скрытая сила");
            ++strength;
        }
        if (!words.isEmpty()) {
            QVERIFY2(text.endsWith(words), qPrintable(text));
            QVERIFY(cell.data(Qt::BackgroundRole).value<QBrush>().color().isValid());
            // The list repeats the number as the table shows it: section takes the part before the
            // first space and drops the words after it.
            expectedGaps.append(competencyText(c) + QStringLiteral(": ") + text.section(u' ', 0, 0)
                + QStringLiteral(" — ") + words);
        } else {
            QVERIFY2(!text.contains(QStringLiteral("зона")) && !text.contains(QStringLiteral("сила")),
                qPrintable(text));
            QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
        }
    }
    // A guard on the test data: with at least one gap of either kind and at least one unmarked
    // competency, each of the three outcomes above has occurred.
    QVERIFY(blind > 0 && strength > 0 && blind + strength < 16);
    const QStringList gapItems = listTexts(panel.personView()->lwGaps);
    // The sizes come first, because the loop uses one index for both lists. Items have to stand in
    // catalogue order; startsWith allows for more text after the words.
    QCOMPARE(gapItems.size(), expectedGaps.size());
    for (int i = 0; i < gapItems.size(); ++i)
        QVERIFY2(gapItems[i].startsWith(expectedGaps[i]),
            qPrintable(gapItems[i] + QStringLiteral(" / ") + expectedGaps[i]));

    // Top and bottom three by the others' mean, ties in catalogue order.
    std::stable_sort(others.begin(), others.end(), [](auto a, auto b) { return a.first > b.first; });
    // The printed mean is made from sum and count and not from the double used for sorting, so it
    // is rounded in the same way as the gap texts above.
    for (int i = 0; i < 3; ++i) {
        const int c = others[static_cast<std::size_t>(i)].second;
        const Figure &f = allFigures[static_cast<std::size_t>(c)];
        QCOMPARE(panel.personView()->lwTop->item(i)->text(),
            QStringLiteral("%1 — %2").arg(competencyText(c), tenthsText(f.sum, f.count)));
    }
    // Sorting the descending list again still leaves ties in catalogue order: the first sort was
    // stable and kept equal means as they were pushed, and this one keeps them as well. Reading
    // the first list backwards would turn the ties round.
    std::stable_sort(others.begin(), others.end(), [](auto a, auto b) { return a.first < b.first; });
    for (int i = 0; i < 3; ++i) {
        const int c = others[static_cast<std::size_t>(i)].second;
        const Figure &f = allFigures[static_cast<std::size_t>(c)];
        QCOMPARE(panel.personView()->lwBottom->item(i)->text(),
            QStringLiteral("%1 — %2").arg(competencyText(c), tenthsText(f.sum, f.count)));
    }

    // The chart is the report's overlay chart of the person; the legend
    // names each polygon beside its line sample.
    const korvel::summary::PersonSummary *ivanov = panel.selectedPerson();
    // selectedPerson is null when nobody is selected, for instance when the filter matches no one,
    // so it is checked before use.
    QVERIFY(ivanov && ivanov->subjectName == Ivanov);
    QVERIFY(
        road::sameImage(panel.personView()->chartView->image(), korvel::report::renderOverlayChart(*ivanov)));
    const std::vector<korvel::summary::RaterGroup> charted = korvel::report::chartedGroups(*ivanov);
    // No group of Иванов is hidden as a whole, so all six are charted. A single hidden competency,
    // like the subordinates' fifth, does not take the group out of the chart.
    QCOMPARE(charted.size(), std::size_t(6));
    for (const korvel::summary::RaterGroup group : charted) {
        const int g = static_cast<int>(group);
        // The labels are found by object name, which ends in the number of the RaterGroup. The
        // line sample is a picture without text, so its accessible name has to say which group it
        // belongs to.
        auto *text = panel.personView()->legend->findChild<QLabel *>(QStringLiteral("legendText%1").arg(g));
        auto *sample
            = panel.personView()->legend->findChild<QLabel *>(QStringLiteral("legendSample%1").arg(g));
        QVERIFY(text && sample);
        QVERIFY(text->text().startsWith(korvel::summary::raterGroupName(group)));
        QVERIFY(!sample->pixmap().isNull());
        QVERIFY(sample->accessibleName().startsWith(korvel::summary::raterGroupName(group)));
    }

    // On a screen smaller than the chart it is shown at its own size on request.
    panel.personView()->showFullChart();
    // The dialog is a child of the window and shows the same image as the chart view. It is closed
    // again below, before the click on the table that follows.
    auto *full = w.findChild<QDialog *>(QStringLiteral("dlgChart"));
    QVERIFY(full && full->isVisible());
    auto *picture = full->findChild<QLabel *>(QStringLiteral("laFullChart"));
    QVERIFY(picture && road::sameImage(picture->pixmap().toImage(), panel.personView()->chartView->image()));
    full->reject();

    // A click on Петров shows his figures.
    clickRow(panel, rowOf(panel, Petrov));
    QCOMPARE(panel.personView()->laPersonName->text(), Petrov);
    QCOMPARE(panel.selectedPerson()->subjectName, Petrov);
    // The expected chart is rendered from the person selected after the click, so a picture left
    // over from Иванов would fail here.
    QVERIFY(road::sameImage(
        panel.personView()->chartView->image(), korvel::report::renderOverlayChart(*panel.selectedPerson())));

    // The report of the selected person, then of everyone.
    const QString pictures = korvel::chart::pictureFolder(w.programFolder());
    // Made by hand here; reportAndTablesMakeThePictureFolder covers the case in which the save has
    // to make the folder.
    QVERIFY(QDir().mkpath(pictures));
    const QString petrovPdf = pictures + QStringLiteral("Петров П.П..pdf");
    const QString allPdf = pictures + QStringLiteral("все.pdf");
    // Answers are used up in order, one per press: choice 0 is the selected person and 1 is
    // everyone, and the two file names line up with them.
    p.dialogs.choiceAnswers = { 0, 1 };
    p.dialogs.filesToSave = { petrovPdf, allPdf };
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.choicesOffered.size(), std::size_t(2));
    // The question has to name Петров, so that the user can tell whose report choice 0 would be.
    QVERIFY(p.dialogs.choiceQuestions.front().text.contains(Petrov));
    QCOMPARE(p.dialogs.saveRequests.size(), std::size_t(2));
    QCOMPARE(p.dialogs.saveRequests[0].fileName, petrovPdf);
    QCOMPARE(QDir(p.dialogs.saveRequests[0].initialFolder), QDir(pictures));
    QVERIFY(p.dialogs.saveRequests[0].confirmOverwrite);
    QVERIFY(p.dialogs.saveRequests[1].fileName.endsWith(QStringLiteral(".pdf")));
    for (const QString &path : { petrovPdf, allPdf }) {
        QFile pdf(path);
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(path));
        // A PDF file begins with these five bytes. The size check after the loop then tells the
        // report of two people from that of one.
        QVERIFY(pdf.read(5) == "%PDF-");
    }
    QVERIFY(QFileInfo(allPdf).size() > QFileInfo(petrovPdf).size());

    // Both tables of the whole folder.
    const QString recordsCsv = pictures + QStringLiteral("записи.csv");
    const QString summaryCsv = pictures + QStringLiteral("сводка.csv");
    // One press of the table button asks for two files, the records first and then the summary, so
    // the request count goes from 2 to 4.
    p.dialogs.filesToSave = { recordsCsv, summaryCsv };
    QVERIFY(p.save(panel.btnExportCsv));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.saveRequests.size(), std::size_t(4));
    // The proposed names begin with the name of the folder that was read, so the tables of
    // differently named folders do not collide.
    const QString folderName = QFileInfo(p.records.path()).fileName();
    QCOMPARE(p.dialogs.saveRequests[2].fileName, pictures + folderName + QStringLiteral(" - записи.csv"));
    QCOMPARE(p.dialogs.saveRequests[3].fileName, pictures + folderName + QStringLiteral(" - сводка.csv"));
    QFile table(recordsCsv);
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray text = table.readAll();
    // The table opens with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the Cyrillic text.
    QVERIFY(text.startsWith("\xEF\xBB\xBF"));
    // One line end per record and one for the header: 16 + 1 = 17.
    QCOMPARE(text.count("\r\n"), qsizetype(records.size() + 1));
    QVERIFY(text.contains("ivanov/sub2.cry"));
    QFile summaryTable(summaryCsv);
    QVERIFY(summaryTable.open(QIODevice::ReadOnly));
    const QString summaryText = QString::fromUtf8(summaryTable.readAll());
    QVERIFY(summaryText.contains(Ivanov) && summaryText.contains(Petrov));
    // Петров's colleagues and client are hidden and stay out of the table.
    QVERIFY(!summaryText.contains(Petrov + QStringLiteral(",") + PetrovJob + QStringLiteral(",Коллеги")));
    QCOMPARE(road::screenOf(w), Screen::Summary);
}

// Петров has five records: self, manager, two colleagues and one client. The last two groups lie
// below the limit of 3 raters, so the test follows what is left of them: a count in brackets and a
// stated reason, but no column and no legend entry.
void SummaryTest::personWithHiddenGroups()
{
    SummaryProgram p;
    const std::vector<Record> records = circleOfRaters();
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    // Selected through the panel instead of a click; rowOf finds the row whatever the sorting.
    panel.selectRow(rowOf(panel, Petrov));

    QCOMPARE(panel.personView()->laPersonName->text(), Petrov);
    const int row = rowOf(panel, Petrov);
    const QAbstractItemModel *people = panel.tvPeople->model();
    // The offset from FirstGroupColumn is the group's number, 3 for the colleagues and 4 for the
    // clients. The brackets mark a count whose group is hidden.
    QCOMPARE(people->index(row, korvel::ui::PeopleModel::FirstGroupColumn + 3).data().toString(),
        QStringLiteral("(2)"));
    QCOMPARE(people->index(row, korvel::ui::PeopleModel::FirstGroupColumn + 4).data().toString(),
        QStringLiteral("(1)"));
    QVERIFY(panel.laPeopleNote->text().contains(QStringLiteral("меньше 3 оценивающих")));

    // The hidden groups are named with the reason, and left out of every figure.
    QVERIFY(!panel.personView()->laPersonHidden->isHidden());
    // The wording follows the number, 2 записи but 1 запись, so the two groups test both forms.
    // The 3 records left out are 2 + 1.
    const QString hidden = panel.personView()->laPersonHidden->text();
    QVERIFY2(hidden.contains(QStringLiteral("Коллеги: скрыта — 2 записи, меньше 3 оценивающих")),
        qPrintable(hidden));
    QVERIFY2(hidden.contains(QStringLiteral("Клиенты: скрыта — 1 запись, меньше 3 оценивающих")),
        qPrintable(hidden));
    QVERIFY(hidden.contains(QStringLiteral("меньше 3 оценивающих")));
    QVERIFY(hidden.contains(QStringLiteral("Всего не учтено записей: 3.")));
    QVERIFY(panel.personView()->laPersonGroups->text().contains(QStringLiteral("Коллеги 2 (скрыта)")));

    const QAbstractItemModel *figures = panel.personView()->tvFigures->model();
    QStringList headers;
    // Column 0 is the competency and is skipped. The part of the accessible header before the
    // colon is the group's name; what follows is not compared here.
    for (int c = 1; c < figures->columnCount(); ++c)
        headers.append(
            figures->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString().section(u':', 0, 0));
    QCOMPARE(headers,
        (QStringList { QStringLiteral("Самооценка"), QStringLiteral("Руководитель"),
            QStringLiteral("Все оценивающие"), QStringLiteral("Разрыв") }));
    for (int c = 0; c < 16; ++c) {
        // "Все оценивающие" is the manager alone.
        QCOMPARE(figures->index(c, 3).data().toString(), cellText(figure(records, Petrov, { 1 }, c)));
        // With the manager as the one rater left, the two columns must agree cell by cell. A
        // difference would mean that a colleague or the client had slipped into the combined mean.
        QCOMPARE(figures->index(c, 2).data().toString(), figures->index(c, 3).data().toString());
    }
    // The pattern asks for names that begin with legendText, so the line samples beside them are
    // not counted. Self, manager and all raters are left; number 3, the colleagues, is absent.
    QCOMPARE(panel.personView()
                 ->legend->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^legendText")))
                 .size(),
        3);
    QVERIFY(!panel.personView()->legend->findChild<QLabel *>(QStringLiteral("legendText3")));
}

// Three colleagues, each of whom rated other competencies than the rest:
// every one of them hidden.
std::vector<Record> colleaguesApart(const QString &name)
{
    std::vector<Record> records;
    // Colleague k rates the competencies k, k + 3, k + 6 and so on: k = 0 ends at 15, k = 1 at 13
    // and k = 2 at 14. Each competency thus gets exactly one rating, short of the 3 needed, while
    // three colleagues are enough for the group itself to be shown.
    for (int k = 0; k < 3; ++k) {
        // Starts with zeros, and a zero is a competency left unrated.
        Scores s {};
        for (int c = k; c < 16; c += 3)
            s[static_cast<std::size_t>(c)] = 9;
        records.push_back({ QStringLiteral("c%1.cry").arg(k), 3, name, QStringLiteral("Технолог"), s });
    }
    return records;
}

// Everything the screen shows of the selected person.
QStringList shownTexts(const SummaryPanel &panel)
{
    // Collects the texts in a fixed order, so that two runs can be compared as one list. Lists,
    // tooltips and accessible texts are taken along with the cells, because a hidden number could
    // come out there just as well.
    QStringList texts { panel.personView()->laPersonGroups->text(),
        panel.personView()->laPersonHidden->text(), panel.personView()->laFiguresNote->text() };
    const QAbstractItemModel *figures = panel.personView()->tvFigures->model();
    for (int row = 0; row < figures->rowCount(); ++row) {
        for (int c = 0; c < figures->columnCount(); ++c) {
            for (const int role : { int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole) })
                texts.append(figures->index(row, c).data(role).toString());
        }
    }
    texts += listTexts(panel.personView()->lwGaps) + listTexts(panel.personView()->lwTop)
        + listTexts(panel.personView()->lwBottom);
    // The distribution of each cell as the bar chart shows it, and the window.
    for (int row = 0; row < figures->rowCount(); ++row) {
        for (int c = 0; c < figures->columnCount(); ++c) {
            // The bar chart follows the view's current cell, so walking through the cells brings
            // up one distribution after another. Afterwards the last cell is current: a caller
            // must not count on the cell that was current before.
            panel.personView()->tvFigures->setCurrentIndex(figures->index(row, c));
            texts.append(panel.personView()->distributionView->description());
        }
    }
    // The object name tells which label a text came from, and the hidden mark turns a mere change
    // of visibility into a difference as well.
    for (QLabel *label : panel.personView()->windowView->findChildren<QLabel *>())
        texts.append(label->objectName() + u'=' + label->text()
            + (label->isHidden() ? QStringLiteral(" hidden") : QString()));
    return texts;
}

void SummaryTest::competencyTooFewRatedShowsNothing()
{
    // Three colleagues, two of whom left competency 1 unrated.
    const auto read = [](int lone, QStringList *texts, QImage *chart) {
        // The lambda returns nothing and hands its results out through pointers, because QVERIFY
        // and QCOMPARE leave the enclosing function with a bare return. A program of its own for
        // each call keeps the two runs apart.
        SummaryProgram p;
        Scores first = flat(6);
        // The first colleague is the single rater of competency 1, and lone is what he gave; the
        // other two leave index 0 out.
        first[0] = static_cast<korvel::session::Score>(lone);
        const std::vector<Record> records { { QStringLiteral("s.cry"), 0, Ivanov, IvanovJob, flat(8) },
            { QStringLiteral("c1.cry"), 3, Ivanov, IvanovJob, first },
            { QStringLiteral("c2.cry"), 3, Ivanov, IvanovJob, scores(6, { 0 }) },
            { QStringLiteral("c3.cry"), 3, Ivanov, IvanovJob, scores(7, { 0 }) } };
        QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
        p.aboutOk(QStringLiteral("vexa"));
        QVERIFY(p.readSummary(p.records.path()));
        SummaryPanel &panel = p.panel();
        const QAbstractItemModel *figures = panel.personView()->tvFigures->model();
        // The columns here are 1 self, 2 colleagues and 3 all raters. One rating from three
        // colleagues hides the cell, and the combined column shows a dash instead of passing the
        // lone rating on.
        QCOMPARE(figures->index(0, 2).data().toString(), QStringLiteral("скрыто"));
        QVERIFY(figures->index(0, 2)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("меньше 3 оценок")));
        QCOMPARE(figures->index(0, 3).data().toString(), QStringLiteral("—"));
        // Competency 2 was rated by all three, so its mean is shown: the hiding works on the
        // single cell and not on the whole group.
        QCOMPARE(figures->index(1, 2).data().toString(), cellText(figure(records, Ivanov, { 3 }, 1)));
        QVERIFY(
            panel.personView()->laFiguresNote->text().contains(QStringLiteral("«скрыто» — меньше 3 оценок")));
        *texts = shownTexts(panel);
        *chart = panel.personView()->chartView->image();
    };
    QStringList texts, other;
    QImage chart, otherChart;
    // 10 and 2 lie far enough apart that a lone rating used in a mean, a gap, a ranking or a
    // polygon would change a text or the picture.
    read(10, &texts, &chart);
    read(2, &other, &otherChart);
    QCOMPARE(other, texts);
    QVERIFY(road::sameImage(otherChart, chart));
}

void SummaryTest::agreementDistributionAndWindow()
{
    // Сидоров rates himself 12, 12, 4, 4 and 8 on the rest (mean 8); four
    // subordinates give 10, 5, 10, 5 and 7 or 8 on the rest (mean of means
    // 7,5). Кузнецов has a manager and no self-assessment.
    const QString sidorov = QStringLiteral("Сидоров С.С.");
    const QString kuznetsov = QStringLiteral("Кузнецов К.К.");
    // His sixteen scores have the mean (2 × 12 + 2 × 4 + 12 × 8) / 16 = 128 / 16 = 8, the border
    // between high and low on his side of the window.
    Scores self = flat(8);
    self[0] = self[1] = 12;
    self[2] = self[3] = 4;
    std::vector<Record> records { { QStringLiteral("s.cry"), 0, sidorov, IvanovJob, self },
        { QStringLiteral("k.cry"), 1, kuznetsov, IvanovJob, flat(9) } };
    // Even k gives 7 and odd k gives 8 on the rest, so those competencies average 7,5. Over all
    // sixteen the mean is (2 × 10 + 2 × 5 + 12 × 7,5) / 16 = 120 / 16 = 7,5, the border on the
    // others' side.
    for (int k = 0; k < 4; ++k) {
        Scores s = flat(k % 2 == 0 ? 7 : 8);
        s[0] = s[2] = 10;
        s[1] = s[3] = 5;
        records.push_back({ QStringLiteral("sub%1.cry").arg(k), 2, sidorov, IvanovJob, s });
    }
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    panel.selectRow(rowOf(panel, sidorov));
    QCOMPARE(panel.personView()->laPersonName->text(), sidorov);

    // Subordinates on competency 5: 7, 8, 7, 8, s² = 1/3, r_wg = 1 − 1/42.
    const QAbstractItemModel *figures = panel.personView()->tvFigures->model();
    // The four ratings lie 0,5 from their mean of 7,5, so the variance is 4 × 0,25 / 3 = 1/3. An
    // even spread over 13 positions has the variance (13² − 1) / 12 = 14, hence 1 − 1/42 = 0,976.
    // The cell shows 0,97, cut off and not rounded up. The deviation s is the root of 1/3, 0,577,
    // and does read 0,58.
    QCOMPARE(figures->index(4, 2).data().toString(), QStringLiteral("7,5 (4) · 0,97 высокое"));
    QVERIFY(figures->index(4, 2).data(Qt::ToolTipRole).toString().contains(QStringLiteral("s = 0,58")));
    QVERIFY(panel.personView()->laFiguresNote->text().contains(QStringLiteral("согласие rwg")));

    // The bar chart follows the selected cell; first all the raters of competency 1.
    QCOMPARE(
        panel.personView()->distributionView->title(), QStringLiteral("1. Широта зрения — Все оценивающие"));
    // Index i of the counts belongs to score i + 1, so the four tens stand at 9. Сидоров's own 12
    // is not among them, as this cell is about the other raters.
    std::array<quint32, 13> tens {};
    tens[9] = 4;
    QCOMPARE(panel.personView()->distributionView->counts(), tens);
    // Column 1 is his self-assessment and column 2 the subordinates, whose two sevens and two
    // eights stand at indexes 6 and 7. Moving the current cell is enough to change the chart.
    panel.personView()->tvFigures->setCurrentIndex(figures->index(4, 1));
    QCOMPARE(panel.personView()->distributionView->title(), QStringLiteral("5. Развитие людей — Самооценка"));
    panel.personView()->tvFigures->setCurrentIndex(figures->index(4, 2));
    std::array<quint32, 13> sevensAndEights {};
    sevensAndEights[6] = sevensAndEights[7] = 2;
    QCOMPARE(panel.personView()->distributionView->counts(), sevensAndEights);
    QVERIFY(panel.personView()->distributionView->description().contains(
        QStringLiteral("0 0 0 0 0 0 2 2 0 0 0 0 0")));
    QVERIFY(panel.personView()->distributionView->description().contains(
        QStringLiteral("r_wg 0,97, высокое согласие")));

    // The window: the 8s and the 7,5s tie with their means and count as at or above.
    using korvel::summary::WindowField;
    const korvel::ui::SelfOthersWindowView &window = *panel.personView()->windowView;
    QVERIFY(window.absenceLabel()->isHidden());
    // Two comparisons, with the means 8,0 and 7,5, choose the field. Number 1 (12 and 10) is high
    // on both sides, 2 (12 and 5) on his alone, 3 (4 and 10) on the others' alone and 4 (4 and 5)
    // on neither. Numbers 5 to 16 lie exactly on both means and so join the strengths.
    QCOMPARE(window.numbersLabel(WindowField::KnownStrength)->text(),
        QStringLiteral("1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16"));
    QCOMPARE(window.numbersLabel(WindowField::Overrated)->text(), QStringLiteral("2"));
    QCOMPARE(window.numbersLabel(WindowField::Underrated)->text(), QStringLiteral("3"));
    QCOMPARE(window.numbersLabel(WindowField::KnownWeakness)->text(), QStringLiteral("4"));
    QCOMPARE(window.namesLabel(WindowField::Overrated)->text(),
        QStringLiteral("Переоценённые: 2. Рассудительность."));
    QCOMPARE(window.namesLabel(WindowField::KnownWeakness)->text(),
        QStringLiteral("Признанные зоны развития: 4. Открытая коммуникация."));
    QVERIFY(window.basisLabel()->text().contains(QStringLiteral("(8,0)")));
    QVERIFY(window.basisLabel()->text().contains(QStringLiteral("(7,5)")));

    // window still refers to the same view, now filled for a person without a self-assessment: the
    // note has to appear and the numbers of Сидоров have to be gone.
    panel.selectRow(rowOf(panel, kuznetsov));
    QCOMPARE(window.absenceLabel()->text(),
        QStringLiteral("Окна самооценки и оценки окружающих нет: нет самооценки."));
    QVERIFY(!window.absenceLabel()->isHidden());
    QVERIFY(window.numbersLabel(WindowField::KnownStrength)->text().isEmpty());
    QVERIFY(window.namesLabel(WindowField::KnownStrength)->isHidden());
}

// Two colleagues are too few: whatever they gave, nothing on the screen changes.
void SummaryTest::hiddenGroupChangesNothingShown()
{
    // Shows the whole screen for one value given by both colleagues and keeps its texts and chart.
    // Three subordinates are enough for a shown group, so there are real figures that a hidden
    // rating could disturb.
    const auto read = [](int colleague, QStringList *texts, QImage *chart) {
        SummaryProgram p;
        std::vector<Record> records { { QStringLiteral("s.cry"), 0, Ivanov, IvanovJob, scores(3) },
            { QStringLiteral("m.cry"), 1, Ivanov, IvanovJob, scores(5) },
            { QStringLiteral("c1.cry"), 3, Ivanov, IvanovJob, flat(colleague) },
            { QStringLiteral("c2.cry"), 3, Ivanov, IvanovJob, flat(colleague) } };
        for (int k = 0; k < 3; ++k)
            records.push_back({ QStringLiteral("sub%1.cry").arg(k), 2, Ivanov, IvanovJob, scores(7 + k) });
        QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
        p.aboutOk(QStringLiteral("vexa"));
        QVERIFY(p.readSummary(p.records.path()));
        *texts = shownTexts(p.panel());
        *chart = p.panel().personView()->chartView->image();
    };
    QStringList texts, other;
    QImage chart, otherChart;
    read(1, &texts, &chart);
    // Makes sure that the window is filled before the runs are compared; two empty ones would be
    // equal too.
    QVERIFY(texts.join(u'\n').contains(QStringLiteral("Признанные сильные стороны")));
    // The first run gave 1, the lower end of the 13 positions; 13 is the upper end and 7 the
    // middle. A hidden rating that slipped into a mean would move it in at least one of these
    // runs.
    for (const int colleague : { 13, 7 }) {
        read(colleague, &other, &otherChart);
        QCOMPARE(other, texts);
        QVERIFY(road::sameImage(otherChart, chart));
    }
}

// A row holds the records, a text the person's note must contain, the group headers expected, the
// start of the gap list and the length of the top list. That length is 3 where ratings by others
// are shown and 1 where there are none to rank.
void SummaryTest::peopleWithoutOneSide_data()
{
    QTest::addColumn<std::vector<Record>>("records");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("gaps");
    QTest::addColumn<int>("ranked"); // the items of the top three
    const QString name = QStringLiteral("Соловьев С.С.");
    // One colleague is below the limit of 3, so the self-assessment is the single column left, and
    // without others there is neither a gap nor a ranking.
    QTest::newRow("self and a hidden colleague")
        << std::vector<Record> { { QStringLiteral("s.cry"), 0, name, QStringLiteral("Технолог"), scores(4) },
               { QStringLiteral("c.cry"), 3, name, QStringLiteral("Технолог"), scores(5) } }
        << QStringLiteral("показана только самооценка") << QStringList { QStringLiteral("Самооценка") }
        << QStringLiteral("Разрывы не считаются") << 1;
    QTest::newRow("a manager, no self-assessment")
        << std::vector<Record> { { QStringLiteral("m.cry"), 1, name, QStringLiteral("Технолог"), scores(6) } }
        << QStringLiteral("Самооценки нет")
        << QStringList { QStringLiteral("Руководитель"), QStringLiteral("Все оценивающие") }
        << QStringLiteral("Разрывы не считаются") << 3;
    // Two colleagues are below the limit and there is no self-assessment, so the table keeps no
    // group column and the number of records is what remains.
    QTest::newRow("hidden colleagues, no self-assessment")
        << std::vector<Record> { { QStringLiteral("c1.cry"), 3, name, QStringLiteral("Технолог"), scores(5) },
               { QStringLiteral("c2.cry"), 3, name, QStringLiteral("Технолог"), scores(6) } }
        << QStringLiteral("Нет ни одной показанной группы и нет самооценки: показано только число записей.")
        << QStringList {} << QStringLiteral("Разрывы не считаются") << 1;
    // Three colleagues pass the limit for the group, so its columns stay; but with one rating per
    // competency no cell may show a number. That is why this note differs from the one above.
    std::vector<Record> apart = colleaguesApart(name);
    QTest::newRow("every competency of the colleagues hidden, no self-assessment")
        << apart
        << QStringLiteral(
               "Ни одна оценка не показана, самооценки нет: показано только число записей по группам.")
        << QStringList { QStringLiteral("Коллеги"), QStringLiteral("Все оценивающие") }
        << QStringLiteral("Разрывы не считаются") << 1;
    // The row above holds its own copy of the vector, so adding the self-assessment here affects
    // the next row alone. Both sides then have columns, and still there is no gap to work out.
    apart.push_back({ QStringLiteral("s.cry"), 0, name, QStringLiteral("Технолог"), scores(4) });
    QTest::newRow("every competency of the colleagues hidden, self")
        << apart
        << QStringLiteral("Ни одна оценка других оценивающих не показана: показана только самооценка.")
        << QStringList { QStringLiteral("Самооценка"), QStringLiteral("Коллеги"),
               QStringLiteral("Все оценивающие") }
        << QStringLiteral("Разрывы не считаются") << 1;
}

void SummaryTest::peopleWithoutOneSide()
{
    QFETCH(std::vector<Record>, records);
    QFETCH(QString, note);
    QFETCH(QStringList, columns);
    QFETCH(QString, gaps);
    QFETCH(int, ranked);
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();

    QVERIFY2(panel.personView()->laPersonHidden->text().contains(note),
        qPrintable(panel.personView()->laPersonHidden->text()));
    const QAbstractItemModel *figures = panel.personView()->tvFigures->model();
    QStringList headers;
    for (int c = 1; c < figures->columnCount(); ++c)
        headers.append(
            figures->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString().section(u':', 0, 0));
    // The whole list is compared, so a gap column after the groups would fail any of the rows.
    QCOMPARE(headers, columns);
    QCOMPARE(panel.personView()->lwGaps->count(), 1);
    QVERIFY(panel.personView()->lwGaps->item(0)->text().startsWith(gaps));
    QCOMPARE(panel.personView()->lwTop->count(), ranked);
    // The legend has to name as many groups as the table has columns for, none at all included.
    QCOMPARE(panel.personView()
                 ->legend->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^legendText")))
                 .size(),
        int(columns.size()));
}

void SummaryTest::peopleTableSortsAndFilters()
{
    SummaryProgram p;
    std::vector<Record> records = circleOfRaters();
    // Three people with one record each join the two from circleOfRaters: five rows, and a
    // three-way tie at 1 in the total column.
    records.push_back({ QStringLiteral("a.cry"), 0, QStringLiteral("Абрамов А.А."),
        QStringLiteral("Технолог"), scores(3) });
    records.push_back({ QStringLiteral("z.cry"), 1, QStringLiteral("Яковлев Я.Я."),
        QStringLiteral("Старший мастер"), scores(4) });
    const QString markup = QStringLiteral("<b>Новиков</b> Н.Н.");
    records.push_back({ QStringLiteral("n.cry"), 0, markup, QStringLiteral("<i>Технолог</i>"), scores(5) });
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    const QAbstractItemModel *people = panel.tvPeople->model();
    const int name = korvel::ui::PeopleModel::NameColumn;

    // The order before any click is by name; the "<" of the markup name comes before the Cyrillic
    // letters.
    QCOMPARE(column(people, name),
        (QStringList {
            markup, QStringLiteral("Абрамов А.А."), Ivanov, Petrov, QStringLiteral("Яковлев Я.Я.") }));
    // Names that look like markup show as they were typed.
    QCOMPARE(panel.personView()->laPersonName->text(), markup);
    QCOMPARE(panel.personView()->laPersonName->textFormat(), Qt::PlainText);
    QCOMPARE(panel.personView()->laPersonJob->text(), QStringLiteral("<i>Технолог</i>"));
    // A tooltip turns into rich text by itself when its text looks like markup, so the name has to
    // be escaped there, unlike in the plain-text label.
    QVERIFY(people->index(0, name).data(Qt::ToolTipRole).toString().contains(QStringLiteral("&lt;b&gt;")));
    panel.selectRow(1);
    QCOMPARE(panel.personView()->laPersonName->text(), QStringLiteral("Абрамов А.А."));

    // A click on a header sorts by it; numbers as numbers (11 above 5).
    QHeaderView *header = panel.tvPeople->horizontalHeader();
    const int total = korvel::ui::PeopleModel::TotalColumn;
    // Header positions are viewport coordinates too. The click goes to the middle of the total
    // column's section, which has to be in view.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(
            header->sectionViewportPosition(total) + header->sectionSize(total) / 2, header->height() / 2));
    // Whether the first click sorts up or down is left open: a descending list is turned round.
    // The three totals of 1 come first in whatever order, then Петров with 5 and Иванов with 11.
    // Sorted as text, 11 would stand before 5.
    QStringList order = column(people, name);
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(order.begin(), order.end());
    QCOMPARE(order.mid(3), (QStringList { Petrov, Ivanov }));
    // The person shown stays while sorting.
    QCOMPARE(panel.personView()->laPersonName->text(), QStringLiteral("Абрамов А.А."));

    // The filter looks in names and jobs, whatever the letter case.
    Program::type(panel.edFilter, QStringLiteral("МАСТЕР"));
    // Both are found by their job, typed in capitals. Абрамов, shown until now, is filtered out,
    // so the panel has to move on to one of the two; either is accepted, since the order depends
    // on the sorting left from above.
    QCOMPARE(column(people, name).size(), 2);
    QVERIFY(column(people, name).contains(Petrov)
        && column(people, name).contains(QStringLiteral("Яковлев Я.Я.")));
    QVERIFY(panel.personView()->laPersonName->text() == Petrov
        || panel.personView()->laPersonName->text() == QStringLiteral("Яковлев Я.Я."));
    panel.edFilter->setText(QStringLiteral("иванов"));
    QCOMPARE(column(people, name), QStringList { Ivanov });
    QCOMPARE(panel.personView()->laPersonName->text(), Ivanov);
    panel.edFilter->setText(QStringLiteral("никого"));
    QCOMPARE(people->rowCount(), 0);
    // With no row left the selection is null and the tabs are switched off. Clearing the filter
    // has to bring back the rows and also a selected person, without a click.
    QVERIFY(!panel.selectedPerson());
    QVERIFY(!panel.personView()->tabsPerson->isEnabled());
    panel.edFilter->clear();
    QCOMPARE(people->rowCount(), 5);
    QVERIFY(panel.selectedPerson());
}

void SummaryTest::unreadableFilesAreListed()
{
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    // Two files that have to fail, one with foreign text and one empty, and a .txt that the reader
    // passes over: the expected count is 2 and not 3.
    const QString foreign = p.records.filePath(QStringLiteral("deep/notes.cry"));
    writeBytes(foreign, "Just some notes, not a record.\n");
    writeBytes(p.records.filePath(QStringLiteral("empty.cry")), {});
    writeBytes(p.records.filePath(QStringLiteral("ignored.txt")), "not a record file at all");
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();

    // Unreadable files raise no error box. The reading succeeds with both people, and the button
    // alone carries the count.
    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(panel.people().size(), std::size_t(2));
    QVERIFY(!panel.btnUnreadable->isHidden());
    QVERIFY2(panel.btnUnreadable->text().contains(QStringLiteral("Не удалось прочитать файлов: 2")),
        qPrintable(panel.btnUnreadable->text()));
    // A screen reader says the count too.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(panel.btnUnreadable);
    QVERIFY(heard);
    // The name read aloud ends without the "…" that the button's caption has.
    QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Не удалось прочитать файлов: 2 — список"));

    QTest::mouseClick(panel.btnUnreadable, Qt::LeftButton);
    QDialog *dialog = panel.unreadableFilesDialog();
    QVERIFY(dialog && dialog->isVisible());
    auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("twUnreadable"));
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), 2);
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        // Column 0 holds the path relative to the folder that was read, column 1 the reason.
        files.append(list->topLevelItem(i)->text(0));
        QVERIFY(!list->topLevelItem(i)->text(1).isEmpty());
    }
    QVERIFY(files.contains(QDir::toNativeSeparators(QStringLiteral("deep/notes.cry"))));
    QVERIFY(files.contains(QStringLiteral("empty.cry")));
    // Each message is the reader's own.
    for (const korvel::summary::UnreadableFile &file : panel.unreadableFiles()) {
        // Brings the stored path into the form of the list: separators to "/", relative to the
        // folder read, then back to the separators of the platform. The message is compared with
        // its line breaks turned into blanks, as the list keeps it on one line.
        const QString shown = QDir::toNativeSeparators(
            QDir(p.records.path()).relativeFilePath(QDir::fromNativeSeparators(file.path)));
        const int row = static_cast<int>(files.indexOf(shown));
        QVERIFY(row >= 0);
        QCOMPARE(list->topLevelItem(row)->text(1), QString(file.message).replace(u'\n', u' '));
    }
    dialog->reject();
}

// As a zip made on Windows unpacks here: names in Windows-1251 bytes, which
// are no UTF-8, are read by those bytes and shown with replacement
// characters. A folder that cannot be listed is counted apart from files.
void SummaryTest::namesThatAreNoTextAndFoldersThatCannotBeListed()
{
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    const QString zip = p.records.filePath(QStringLiteral("zip"));
    // QTemporaryDir cannot remove a name that is no text.
    struct RemovedAtEnd
    {
        // Declared after p, so it is destroyed before p and its temporary folders, also when a
        // check below leaves the test early. The error_code overload reports a failed removal
        // without throwing, which matters inside a destructor.
        std::filesystem::path path;
        ~RemovedAtEnd()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } const removed { QFile::encodeName(zip).toStdString() };
    QVERIFY(writeRecord(zip,
        { QStringLiteral("made.cry"), 0, QStringLiteral("Сидоров С.С."), QStringLiteral("Мастер"),
            scores(3) },
        p.settings.recordKey));
    // The helper writes names that are text. So the record is written under a plain name, its
    // bytes are kept and the file is deleted; the bytes then go out again under the Windows-1251
    // name.
    QFile made(QDir(zip).filePath(QStringLiteral("made.cry")));
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray letters = made.readAll();
    made.close();
    QVERIFY(made.remove());
    // The first file is a proper record and has to be read in spite of its name; the second is
    // garbage and has to be listed under its name.
    for (const auto &[name, bytes] : { std::pair { QStringLiteral("Сидоров С.С..cry"), letters },
             std::pair { QStringLiteral("Иванов И.И..cry"), QByteArray("garbage") } }) {
        // QFile would encode the name itself, so the path is joined from raw bytes and given to
        // open directly. O_EXCL makes the call fail if the name already exists.
        const QByteArray path = QFile::encodeName(zip) + '/' + *korvel::model::encodeWindows1251(name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(
            ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), ssize_t(bytes.size()));
        QCOMPARE(::close(fd), 0);
    }
    const bool root = ::geteuid() == 0; // root lists any folder
    const QString closed = p.records.filePath(QStringLiteral("closed"));
    QVERIFY(writeRecord(closed,
        { QStringLiteral("a.cry"), 1, QStringLiteral("Петров П.П."), PetrovJob, scores(4) },
        p.settings.recordKey));
    // Without any permission the folder cannot be listed, except by root. The record in it is
    // about Петров, who has other records as well, so three people are expected in either case.
    QVERIFY(QFile::setPermissions(closed, {}));
    p.aboutOk(QStringLiteral("vexa"));
    // The result is kept and not checked at once: a failing QVERIFY would leave the test with the
    // folder still closed, and then the temporary folder could not be removed.
    const bool read = p.readSummary(p.records.path());
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(read);
    SummaryPanel &panel = p.panel();

    QCOMPARE(panel.people().size(), std::size_t(3));
    QVERIFY(rowOf(panel, QStringLiteral("Сидоров С.С.")) >= 0);
    // Folders get a count of their own beside the files, and that part is left out when there are
    // none.
    const QString expected = root ? QStringLiteral("Не удалось прочитать файлов: 1 — список…")
                                  : QStringLiteral("Не удалось прочитать файлов: 1, папок: 1 — список…");
    QCOMPARE(panel.btnUnreadable->text(), expected);

    QTest::mouseClick(panel.btnUnreadable, Qt::LeftButton);
    QDialog *dialog = panel.unreadableFilesDialog();
    QVERIFY(dialog && dialog->isVisible());
    auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("twUnreadable"));
    QVERIFY(list);
    const QString r(QChar::ReplacementCharacter);
    // One replacement character per byte: six for Иванов, then a blank and one for each initial.
    // Сидоров would need seven, so this row is the garbage file and not the record that was read.
    const QString shown = QDir::toNativeSeparators(QStringLiteral("zip/") + r.repeated(6)
        + QStringLiteral(" ") + r + QStringLiteral(".") + r + QStringLiteral("..cry"));
    // Without root rights the closed folder has an entry of its own, and it stands before the
    // file.
    QCOMPARE(list->topLevelItemCount(), root ? 1 : 2);
    QCOMPARE(list->topLevelItem(root ? 0 : 1)->text(0), shown);
    dialog->reject();
}

void SummaryTest::cancelDuringReadingChangesNothing()
{
    SummaryProgram p;
    TForm1 &w = *p.window;
    QTemporaryDir first;
    // A folder with a single record is read first, so that the state to be kept, 1 person, can be
    // told from what the cancelled folder would give, 2 people.
    QVERIFY(writeFolder(first.path(), { circleOfRaters().front() }, p.settings.recordKey));
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(first.path()));
    SummaryPanel &panel = p.panel();
    QCOMPARE(panel.people().size(), std::size_t(1));
    const QString shownBefore = panel.laSource->text();

    // The real reader, held at its first record until the progress's Cancel.
    std::atomic<bool> sawCancel = false;
    // The panel uses this reader from now on; the default one still does the reading inside it.
    panel.setFolderReader(cancelledWhileHeld(panel.defaultFolderReader(), p.dialogs, &sawCancel));

    // True although the reading was cancelled: the result says that the action came to its end,
    // and the checks below say how it ended.
    QVERIFY(p.readSummary(p.records.path()));
    // Shown once the reading takes longer than half a second, in Russian.
    QCOMPARE(p.dialogs.progresses.size(), std::size_t(2));
    // The first folder had a progress of its own; the last entry is the one that was cancelled.
    const ScriptedDialogs::Progress &progress = p.dialogs.progresses.back();
    QCOMPARE(progress.request.title, QStringLiteral("Сводка"));
    QCOMPARE(progress.request.text, QStringLiteral("Поиск файлов записей…"));
    QCOMPARE(progress.request.cancellingText, QStringLiteral("Чтение прерывается…"));
    QCOMPARE(progress.request.delayMs, 500);
    QVERIFY(progress.closed);
    QVERIFY(p.dialogs.cancelledAt);
    QVERIFY(sawCancel);
    QVERIFY(p.dialogs.errors.isEmpty());
    QCOMPARE(road::screenOf(w), Screen::Summary);
    // Nothing of the cancelled folder may remain: still one person, the old source line, and the
    // first folder as the one read.
    QCOMPARE(panel.people().size(), std::size_t(1));
    QCOMPARE(panel.laSource->text(), shownBefore);
    QCOMPARE(QDir(panel.folderRead()), QDir(first.path()));
}

void SummaryTest::progressCountsAgainstTheRealTotal()
{
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();

    // A reader that reports 3 files read of 70 found while the folders are
    // still walked, then 70 of all 100; each held until it is on screen.
    using State = ScriptedDialogs::ProgressState;
    // A state is the text, the files done and the total, where −1 means that the total is not
    // known yet.
    const State walking { QStringLiteral("Поиск файлов записей… Прочитано файлов: 3"), 3, -1 };
    const State reading { QStringLiteral("Прочитано файлов: 70 из 100"), 70, 100 };
    auto walkingShown = std::make_shared<Gate>();
    auto readingShown = std::make_shared<Gate>();
    // A gate opens when exactly its state appears, so the reader below sends the second report
    // after the first has been seen. The callback refers to locals of this test and is taken off
    // again after the reading.
    p.dialogs.onProgress = [&](const State &state) {
        if (state == walking)
            walkingShown->open();
        if (state == reading)
            readingShown->open();
    };
    std::atomic<int> seen = 0;
    panel.setFolderReader([real = panel.defaultFolderReader(), walkingShown, readingShown, &seen](
                              const QStringList &folders, const korvel::summary::ReadCallbacks &callbacks) {
        // 3 read, 70 found so far, walk not finished: as 70 may still grow, no total is shown. The
        // next report gives 70 of 100 with the walk finished, and there the total appears.
        callbacks.progress(3, 70, false);
        seen += walkingShown->waitOpen() ? 1 : 0;
        callbacks.progress(70, 100, true);
        seen += readingShown->waitOpen() ? 1 : 0;
        // The real reading that follows runs without a progress callback, so its own counts add no
        // states to the exact list expected below.
        korvel::summary::ReadCallbacks quiet = callbacks;
        quiet.progress = {};
        return real(folders, quiet);
    });
    QVERIFY(p.readSummary(p.records.path()));
    p.dialogs.onProgress = {};

    // 2 means that both waits ended with the gate open and neither ran out of time.
    QCOMPARE(seen.load(), 2);
    // A busy bar until the total is known, never "3 из 70".
    const std::vector<State> expected { { QStringLiteral("Поиск файлов записей…"), 0, -1 }, walking,
        reading };
    const std::vector<State> &states = p.dialogs.progresses.back().states;
    // The joined texts serve the failure message; the comparison is of the states themselves.
    QStringList texts;
    for (const State &state : states)
        texts.append(QStringLiteral("%1 [%2/%3]").arg(state.text).arg(state.done).arg(state.total));
    QVERIFY2(states == expected, qPrintable(texts.join(QStringLiteral(", "))));
}

// Two rows start with the rating screen in front and two with the summary, since a reading that
// brings nothing has to leave either as it was. An empty message means that no error box is
// expected.
void SummaryTest::foldersWithoutRecordsChangeNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty folder, rating screen in front")
        << QStringLiteral("empty") << QStringLiteral("нет файлов записей");
    QTest::newRow("only other files, rating screen in front")
        << QStringLiteral("other") << QStringLiteral("нет файлов записей");
    QTest::newRow("only unreadable records, summary in front")
        << QStringLiteral("unreadable") << QStringLiteral("прочитать не удалось ни одного");
    QTest::newRow("dialog cancelled, summary in front") << QStringLiteral("cancel") << QString();
}

void SummaryTest::foldersWithoutRecordsChangeNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    SummaryProgram p;
    TForm1 &w = *p.window;
    p.aboutOk(QStringLiteral("vexa"));
    // One record is opened first, so that there is a session, a screen and a menu state that the
    // reading could spoil.
    const QString record = p.records.filePath(circleOfRaters().front().file);
    QVERIFY(writeRecord(p.records.path(), circleOfRaters().front(), p.settings.recordKey));
    p.dialogs.filesToOpen.push_back(record);
    w.mmOpen->trigger();
    QTemporaryDir before;
    // These two rows need a summary already on screen; the good folder gives them people who must
    // still be there at the end.
    if (kind == u"unreadable" || kind == u"cancel") {
        QVERIFY(writeFolder(before.path(), circleOfRaters(), p.settings.recordKey));
        QVERIFY(p.readSummary(before.path()));
        QCOMPARE(road::screenOf(w), Screen::Summary);
    }

    // Left empty for the "empty" row; two of the others put in files of another type or records
    // that cannot be read.
    QTemporaryDir folder;
    if (kind == u"other")
        writeBytes(folder.filePath(QStringLiteral("sub/notes.txt")), "notes");
    if (kind == u"unreadable") {
        writeBytes(folder.filePath(QStringLiteral("one.cry")), "garbage");
        writeBytes(folder.filePath(QStringLiteral("sub/two.cry")), {});
    }
    // Screen, menus, people and source line are taken just before the reading and are the expected
    // state after it.
    const Screen screen = road::screenOf(w);
    const QString menus = road::menuState(w);
    // Made by the first "Сводка": before it there is nothing to change.
    const std::size_t people = w.paSummary ? w.paSummary->people().size() : 0;
    const QString source = w.paSummary ? w.paSummary->laSource->text() : QString();
    // The event list covers the whole test; the entries from this index on belong to the reading
    // below.
    const qsizetype eventsBefore = p.dialogs.events.size();
    p.dialogs.realProgressAfterMs = 0;

    // The null name is the folder dialog cancelled.
    QVERIFY(p.readSummary(kind == u"cancel" ? QString() : folder.path()));

    // The progress, Qt's own dialog with it, is gone before the box comes.
    const QStringList events = p.dialogs.events.mid(eventsBefore);
    // The order is the point here: the progress closes before the error box opens. A cancelled
    // folder dialog starts no progress at all.
    if (kind == u"cancel")
        QVERIFY2(events.isEmpty(), qPrintable(events.join(QStringLiteral(", "))));
    else
        QCOMPARE(events,
            (QStringList { QStringLiteral("progress shown"), QStringLiteral("progress closed"),
                QStringLiteral("error") }));
    // One entry per error box, giving the progress dialogs open at that moment; the expected
    // vector has a zero for each.
    QCOMPARE(p.dialogs.progressDialogsAtErrors, std::vector<int>(std::size_t(p.dialogs.errors.size()), 0));
    QVERIFY(w.findChildren<QProgressDialog *>().isEmpty());

    if (message.isEmpty()) {
        QVERIFY(p.dialogs.errors.isEmpty());
    } else {
        QCOMPARE(p.dialogs.errors.size(), 1);
        QVERIFY2(p.dialogs.errors.front().contains(message), qPrintable(p.dialogs.errors.front()));
        QVERIFY(p.dialogs.errors.front().contains(QDir::toNativeSeparators(folder.path())));
    }
    // Besides the folder, the message has to name a file that failed.
    if (kind == u"unreadable")
        QVERIFY(p.dialogs.errors.front().contains(
            QDir::toNativeSeparators(folder.filePath(QStringLiteral("one.cry")))));
    QCOMPARE(road::screenOf(w), screen);
    QCOMPARE(road::menuState(w), menus);
    QCOMPARE(p.panel().people().size(), people);
    QCOMPARE(p.panel().laSource->text(), source);
    // The session is still the record opened at the start, Иванов's self-assessment with form kind
    // 0.
    QCOMPARE(w.session().subjectName, Ivanov);
    QCOMPARE(w.session().formKind, 0);
}

void SummaryTest::itemOnlyOnTheViewersRoad()
{
    // The assessor's road never shows it.
    {
        // Two programs in scopes of their own, so that nothing of the assessor's road reaches the
        // viewer's.
        Program p;
        TForm1 &w = *p.window;
        QCOMPARE(summaryItem(w), QStringLiteral("hidden"));
        p.registerAndEnter(0, { Ivanov, IvanovJob, {}, {} });
        QCOMPARE(road::screenOf(w), Screen::Rating);
        QCOMPARE(summaryItem(w), QStringLiteral("hidden"));
        p.aboutOk({});
        QCOMPARE(summaryItem(w), QStringLiteral("hidden"));
        p.dialogs.yesNoAnswers = { false };
        w.mmNew->trigger();
        QCOMPARE(summaryItem(w), QStringLiteral("hidden"));
        // The item stands directly behind the one for saving the chart. The position comes from
        // the action list, so it can be checked while the item is hidden.
        QVERIFY(
            w.MainMenu1->actions().indexOf(w.mmSummary) == w.MainMenu1->actions().indexOf(w.mmSaveChart) + 1);
        QVERIFY(!w.mmSummary->icon().isNull());
    }
    // The viewer's: with "Open", hidden by "Новый сеанс", back with the next OK.
    {
        Program p;
        TForm1 &w = *p.window;
        p.aboutOk(QStringLiteral("vexa"));
        QCOMPARE(road::menuState(w), QStringLiteral("Open"));
        QCOMPARE(summaryItem(w), QStringLiteral("shown"));
        // Entering the rating screen leaves the viewer's item shown; it is the new session that
        // hides it.
        QTest::mouseClick(w.BtnEnter, Qt::LeftButton);
        QCOMPARE(road::screenOf(w), Screen::Rating);
        QCOMPARE(summaryItem(w), QStringLiteral("shown"));
        p.dialogs.yesNoAnswers = { false };
        w.mmNew->trigger();
        QCOMPARE(road::menuState(w), QString());
        QCOMPARE(summaryItem(w), QStringLiteral("hidden"));
        p.aboutOk({});
        QCOMPARE(summaryItem(w), QStringLiteral("shown"));
    }
}

// Goes back and forth between the summary and a single record. In the menu strings the star falls
// on Data with the rating screen in front and on Chart with the chart in front. From the summary
// neither carries it, and both lead back to the record. Save is without the star on the chart
// alone.
void SummaryTest::leavingTheSummary()
{
    SummaryProgram p;
    TForm1 &w = *p.window;
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    const QString record = p.records.filePath(QStringLiteral("petrov-manager.cry"));
    p.aboutOk(QStringLiteral("vexa"));

    // Nothing opened before: no way to a single record.
    QVERIFY(p.readSummary(p.records.path()));
    QCOMPARE(road::screenOf(w), Screen::Summary);
    QCOMPARE(road::menuState(w), QStringLiteral("Open"));

    // "Open" from the summary shows the record as today.
    p.dialogs.filesToOpen = { record };
    // The record lies in the folder that the summary has read. Opening it hides the panel, and the
    // session now belongs to Петров.
    w.mmOpen->trigger();
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data*|Chart|Save*"));
    QVERIFY(p.panel().isHidden());
    QCOMPARE(w.session().subjectName, Petrov);

    // Back to the summary: "Data" and "Chart" lead to the record.
    QVERIFY(p.readSummary(p.records.path()));
    QCOMPARE(road::screenOf(w), Screen::Summary);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data|Chart|Save*"));
    w.mmChart->trigger();
    QCOMPARE(road::screenOf(w), Screen::Chart);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data|Chart*|Save"));
    QVERIFY(p.panel().isHidden());
    QVERIFY(p.readSummary(p.records.path()));
    w.mmData->trigger();
    QCOMPARE(road::screenOf(w), Screen::Rating);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data*|Chart|Save*"));

    // An "Open" cancelled or refused on the summary leaves it in front.
    QVERIFY(p.readSummary(p.records.path()));
    writeBytes(p.path(QStringLiteral("bad.cry")), "garbage");
    // The first trigger meets a cancelled dialog and stays silent, the second a file that is no
    // record, so two attempts leave one error.
    p.dialogs.filesToOpen = { QString(), p.path(QStringLiteral("bad.cry")) };
    w.mmOpen->trigger();
    w.mmOpen->trigger();
    QCOMPARE(p.dialogs.errors.size(), 1);
    QCOMPARE(road::screenOf(w), Screen::Summary);
    QCOMPARE(road::menuState(w), QStringLiteral("Open|Data|Chart|Save*"));

    // "Новый сеанс" of a rating session started in viewer mode ends on
    // registration, and hides the summary with the items.
    {
        // A second program, since this road starts from a rating under way and not from an opened
        // record.
        Program viewer;
        TForm1 &v = *viewer.window;
        QTemporaryDir folder;
        QVERIFY(writeFolder(folder.path(), circleOfRaters(), viewer.settings.recordKey));
        viewer.aboutOk(QStringLiteral("vexa"));
        QTest::mouseClick(v.BtnEnter, Qt::LeftButton);
        viewer.rate(5);
        viewer.dialogs.foldersToChoose = { folder.path() };
        v.mmSummary->trigger();
        // The spy is made after the trigger because the first trigger is what creates the panel.
        // It still catches the signal, as the reading finishes in the event loop, later than
        // trigger returns.
        QVERIFY(QSignalSpy(v.paSummary, &SummaryPanel::readingFinished).wait(20000));
        QCOMPARE(road::screenOf(v), Screen::Summary);
        // The rating under way stays one click away.
        QCOMPARE(road::menuState(v), QStringLiteral("Новый сеанс|Сохранить данные|Open|Data"));
        v.mmData->trigger();
        QCOMPARE(road::screenOf(v), Screen::Rating);
        // The rating given before the summary was opened has to survive it.
        QCOMPARE(int(v.session().scores[0]), 5);
        viewer.dialogs.foldersToChoose = { folder.path() };
        v.mmSummary->trigger();
        QVERIFY(QSignalSpy(v.paSummary, &SummaryPanel::readingFinished).wait(20000));
        // With the question answered no, the new session starts at registration. Panel and item
        // both have to be hidden, while the panel object itself stays.
        viewer.dialogs.yesNoAnswers = { false };
        v.mmNew->trigger();
        QCOMPARE(road::screenOf(v), Screen::Registration);
        QVERIFY(v.paSummary->isHidden());
        QCOMPARE(summaryItem(v), QStringLiteral("hidden"));
    }
}

void SummaryTest::savingErrorsAreShown()
{
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    // A file typed into a missing folder other than the picture folder:
    // writing there fails with the path named.
    const QString pdf = p.path(QStringLiteral("нет/Иванов И.И..pdf"));
    // 0 is the selected person; the −1, for the second press, is the question cancelled.
    p.dialogs.choiceAnswers = { 0, -1 };
    p.dialogs.filesToSave = { pdf };
    QVERIFY(p.save(panel.btnSaveReport));
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().contains(QDir::toNativeSeparators(pdf)),
        qPrintable(p.dialogs.errors.front()));
    // The missing folder of a typed file name is not made on the way; the save simply fails.
    QVERIFY(!QFileInfo::exists(p.path(QStringLiteral("нет"))));
    // The question cancelled asks for no file.
    QVERIFY(p.save(panel.btnSaveReport));
    QCOMPARE(p.dialogs.saveRequests.size(), std::size_t(1));

    // The tables: the second dialog cancelled writes neither; a failure is shown.
    const QString csv = p.path(QStringLiteral("записи.csv"));
    // Both names are asked for before anything is written, so cancelling the second leaves no
    // first table behind.
    p.dialogs.filesToSave = { csv, QString() };
    QVERIFY(p.save(panel.btnExportCsv));
    QVERIFY(!QFileInfo::exists(csv));
    p.dialogs.filesToSave = { csv, p.path(QStringLiteral("нет/сводка.csv")) };
    QVERIFY(p.save(panel.btnExportCsv));
    QCOMPARE(p.dialogs.errors.size(), 2);
    QVERIFY2(
        p.dialogs.errors.back().contains(QDir::toNativeSeparators(p.path(QStringLiteral("нет/сводка.csv")))),
        qPrintable(p.dialogs.errors.back()));
    // One name for both tables is refused with an error, the third of this test; otherwise the
    // second table would replace the first.
    p.dialogs.filesToSave = { csv, csv };
    QVERIFY(p.save(panel.btnExportCsv));
    QCOMPARE(p.dialogs.errors.size(), 3);

    // A picture folder the program makes itself and cannot: no dialog at all.
    SummaryPanel::Setup setup = panel.setup();
    // The setup is copied, one function is exchanged for a failing one and the copy is set again,
    // so the other settings stay as they were. The text put into *error has to reach the user word
    // for word.
    setup.preparePictureFolder = [](QString *error) {
        *error = QStringLiteral("Не удалось создать папку");
        return false;
    };
    panel.setSetup(setup);
    // Two more presses give two more errors, 3 + 2 = 5, and not one more request: the folder is
    // prepared before any file dialog opens.
    const std::size_t asked = p.dialogs.saveRequests.size();
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY(p.save(panel.btnExportCsv));
    QCOMPARE(p.dialogs.errors.size(), 5);
    QCOMPARE(p.dialogs.errors.back(), QStringLiteral("Не удалось создать папку"));
    QCOMPARE(p.dialogs.saveRequests.size(), asked);
    QCOMPARE(road::screenOf(*p.window), Screen::Summary);
}

// true takes the report button, false the one for the tables.
void SummaryTest::reportAndTablesMakeThePictureFolder_data()
{
    QTest::addColumn<bool>("report");
    QTest::newRow("Сохранить отчёт") << true;
    QTest::newRow("Экспорт CSV") << false;
}

void SummaryTest::reportAndTablesMakeThePictureFolder()
{
    QFETCH(bool, report);
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    // A copy run from where it was built: "Результаты" beside it, not made.
    const QString pictures = korvel::chart::pictureFolder(p.window->programFolder());
    // A folder that was there already would make the check below worthless.
    QVERIFY(!QFileInfo::exists(pictures));

    QStringList written;
    if (report) {
        written = { pictures + QStringLiteral("Иванов И.И..pdf") };
        p.dialogs.choiceAnswers = { 0 };
        p.dialogs.filesToSave = { written.front() };
        QVERIFY(p.save(panel.btnSaveReport));
    } else {
        written = { pictures + QStringLiteral("записи.csv"), pictures + QStringLiteral("сводка.csv") };
        p.dialogs.filesToSave = { written.front(), written.back() };
        QVERIFY(p.save(panel.btnExportCsv));
    }

    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    // The save itself has made the folder; the files written lie in it.
    QVERIFY(QFileInfo(pictures).isDir());
    // Proposed there, as before.
    QCOMPARE(QDir(p.dialogs.saveRequests.front().initialFolder), QDir(pictures));
    for (const QString &file : written)
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
}

void SummaryTest::exportReadsTheFolderAsItIsNow()
{
    SummaryProgram p;
    std::vector<Record> records = circleOfRaters();
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();

    // A record added after reading is in both tables, and the user is told.
    const Record late { QStringLiteral("late/petrov-sub.cry"), 2, Petrov, PetrovJob, scores(3) };
    // Written after the reading, so the panel does not know of this record when the export starts.
    QVERIFY(writeRecord(p.records.path(), late, p.settings.recordKey));
    const QString recordsCsv = p.path(QStringLiteral("записи.csv"));
    const QString summaryCsv = p.path(QStringLiteral("сводка.csv"));
    p.dialogs.filesToSave = { recordsCsv, summaryCsv };
    QVERIFY(p.save(panel.btnExportCsv));
    // The note that the folder has changed since it was read comes through the error box, although
    // both tables are written.
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().contains(QStringLiteral("изменилась")),
        qPrintable(p.dialogs.errors.front()));
    QFile table(recordsCsv);
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray text = table.readAll();
    // The header, the 16 records of the reading and the late one: 16 + 2 = 18 line ends.
    QCOMPARE(text.count("\r\n"), qsizetype(records.size() + 2));
    QVERIFY(text.contains("late/petrov-sub.cry"));
    QVERIFY(QFileInfo::exists(summaryCsv));
    QCOMPARE(panel.people().size(), std::size_t(2));

    // Cancelled while reading, neither table is written.
    std::atomic<bool> sawCancel = false;
    // The export goes through the panel's folder reader as well, so holding that reader holds the
    // export.
    panel.setFolderReader(cancelledWhileHeld(panel.defaultFolderReader(), p.dialogs, &sawCancel));
    const QString otherRecords = p.path(QStringLiteral("записи2.csv"));
    const QString otherSummary = p.path(QStringLiteral("сводка2.csv"));
    p.dialogs.filesToSave = { otherRecords, otherSummary };
    QVERIFY(p.save(panel.btnExportCsv));
    QVERIFY(sawCancel);
    QCOMPARE(p.dialogs.progresses.back().request.text, QStringLiteral("Запись таблиц…"));
    QVERIFY(p.dialogs.progresses.back().closed);
    // Still the one note from the first export: a Cancel is not reported as an error.
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY(!QFileInfo::exists(otherRecords));
    QVERIFY(!QFileInfo::exists(otherSummary));
}

void SummaryTest::reportOfEveryoneCountsAndCanBeCancelled()
{
    SummaryProgram p;
    std::vector<Record> records;
    // 400 people with one self-assessment each, so that the report is long enough to be cancelled
    // while it is being written.
    for (int i = 0; i < 400; ++i)
        records.push_back({ QStringLiteral("r%1.cry").arg(i), 0, QStringLiteral("Человек %1").arg(i),
            QStringLiteral("Мастер"), scores(i) });
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    QCOMPARE(panel.people().size(), records.size());

    // The report of everyone takes seconds: the dialog counts the people and
    // its Cancel leaves no file and no error.
    p.dialogs.cancelProgressAt = QStringLiteral("Записано оцениваемых: ");
    const QString pdf = p.path(QStringLiteral("все.pdf"));
    p.dialogs.choiceAnswers = { 1, 1 }; // everyone, if a person is selected
    p.dialogs.filesToSave = { pdf };
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY(p.dialogs.cancelledAt);
    // The text at the moment of the Cancel counts against the full 400, so the total was known and
    // the writing was under way.
    QVERIFY2(p.dialogs.cancelledAt->endsWith(QStringLiteral(" из 400")), qPrintable(*p.dialogs.cancelledAt));
    QVERIFY(p.dialogs.progresses.back().closed);
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QVERIFY(!QFileInfo::exists(pdf));
    // The star also finds names that go on after .pdf, such as a temporary file left beside the
    // target; hidden files are included.
    QCOMPARE(QDir(QFileInfo(pdf).path())
                 .entryList({ QStringLiteral("все.pdf*") }, QDir::Files | QDir::Hidden)
                 .size(),
        0);
}

void SummaryTest::reportForEachPersonGoesIntoAFolder()
{
    SummaryProgram p;
    QVERIFY(writeFolder(p.records.path(), circleOfRaters(), p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    const QString pictures = korvel::chart::pictureFolder(p.window->programFolder());
    QVERIFY(QDir().mkpath(pictures));
    // Index of the third choice, after the selected person (0) and everyone (1).
    const int Each = 2;

    // The folder is asked for, made when missing, and holds each person's own report.
    const QString folder = p.path(QStringLiteral("отчеты/по людям"));
    // Taken at this point because reading the records has already asked for a folder. Neither
    // level of the folder chosen below exists yet.
    const std::size_t asked = p.dialogs.folderRequests.size();
    p.dialogs.choiceAnswers = { Each };
    p.dialogs.foldersToChoose = { folder };
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.choicesOffered.back().value(Each), QStringLiteral("Каждому отдельный файл"));
    QCOMPARE(p.dialogs.folderRequests.size(), asked + 1);
    QCOMPARE(QDir(p.dialogs.folderRequests.back().initialFolder), QDir(pictures));
    QVERIFY(p.dialogs.saveRequests.empty());
    // Hidden files are listed too, so temporary files left behind would fail the comparison. Each
    // report is named after its person.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(files, QStringList({ Ivanov + QStringLiteral(".pdf"), Petrov + QStringLiteral(".pdf") }));
    for (const QString &name : files) {
        QFile pdf(QDir(folder).filePath(name));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(name));
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    // The folder dialog cancelled writes nothing; a folder that cannot be made is named.
    p.dialogs.choiceAnswers = { Each };
    p.dialogs.foldersToChoose = { QString() };
    QVERIFY(p.save(panel.btnSaveReport));
    QVERIFY(p.dialogs.errors.isEmpty());
    // A plain file takes this name, so no folder can be made there.
    const QString blocked = p.path(QStringLiteral("файл"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    p.dialogs.choiceAnswers = { Each };
    p.dialogs.foldersToChoose = { blocked };
    QVERIFY(p.save(panel.btnSaveReport));
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().contains(QDir::toNativeSeparators(blocked)),
        qPrintable(p.dialogs.errors.front()));
    // Three presses make three folder requests, the cancelled and the failed one included; none of
    // them opened a file dialog.
    QCOMPARE(p.dialogs.folderRequests.size(), asked + 3);
    QVERIFY(p.dialogs.saveRequests.empty());
}

void SummaryTest::copiesAreListedAsRepeatsAndCountOnce()
{
    SummaryProgram p;
    const std::vector<Record> records = circleOfRaters();
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    const QDir folder(p.records.path());
    // Exact copies under backup/. The folders are made first, since QFile::copy does not create
    // them.
    for (const Record &r : records) {
        const QString copy = folder.filePath(QStringLiteral("backup/") + r.file);
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
        QVERIFY(QFile::copy(folder.filePath(r.file), copy));
    }
    // One unreadable file besides, to see that failures and repeats are counted apart.
    writeBytes(folder.filePath(QStringLiteral("empty.cry")), {});
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();

    // The figures of the folder without its copies: Петров's two colleagues stay hidden.
    QVERIFY(p.dialogs.errors.isEmpty());
    QStringList ivanovRow;
    for (int c = 0; c < korvel::ui::PeopleModel::ColumnCount; ++c)
        ivanovRow.append(panel.tvPeople->model()->index(0, c).data().toString());
    QCOMPARE(ivanovRow,
        (QStringList { Ivanov, IvanovJob, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3"),
            QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("11") }));
    // Index 1 is Петров, as the next line makes sure. If copies counted, his two colleagues would
    // become four and the group would pass the limit of 3 without one more rater.
    const auto *petrov = &panel.people().at(1);
    QCOMPARE(petrov->subjectName, Petrov);
    QVERIFY(petrov->group(korvel::summary::RaterGroup::Colleagues).hidden);
    QCOMPARE(petrov->group(korvel::summary::RaterGroup::Colleagues).recordCount, 2);

    QCOMPARE(panel.btnUnreadable->text(),
        QStringLiteral("Не удалось прочитать файлов: 1, повторов: 16 — список…"));
    QTest::mouseClick(panel.btnUnreadable, Qt::LeftButton);
    QDialog *dialog = panel.unreadableFilesDialog();
    QVERIFY(dialog && dialog->isVisible());
    auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("twUnreadable"));
    QVERIFY(list);
    QCOMPARE(list->topLevelItemCount(), 1 + 16);
    // The unreadable file comes first and the 16 repeats after it, so the loop below starts at 1.
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("empty.cry"));
    QStringList repeats;
    for (int i = 1; i < list->topLevelItemCount(); ++i)
        repeats.append(
            list->topLevelItem(i)->text(0) + QStringLiteral(" | ") + list->topLevelItem(i)->text(1));
    // A repeat names the copy in the first column and the record counted in its place in the
    // second. The file under backup/ is the one set aside, although its path comes before
    // "ivanov/" in the alphabet.
    QVERIFY2(repeats.contains(QDir::toNativeSeparators(
                 QStringLiteral("повтор: backup/ivanov/sub2.cry | учтена запись ivanov/sub2.cry"))),
        qPrintable(repeats.join(u'\n')));
    QVERIFY2(repeats.contains(QDir::toNativeSeparators(
                 QStringLiteral("повтор: backup/petrov-self.cry | учтена запись petrov-self.cry"))),
        qPrintable(repeats.join(u'\n')));
    for (const QString &line : repeats)
        QVERIFY2(
            line.startsWith(QDir::toNativeSeparators(QStringLiteral("повтор: backup/"))), qPrintable(line));
    auto *caption = dialog->findChild<QLabel *>();
    QVERIFY(caption && caption->text().contains(QStringLiteral("повторов — 16")));
    dialog->reject();

    // The records table has every file, the copies marked.
    const QString recordsCsv = p.path(QStringLiteral("записи.csv"));
    p.dialogs.filesToSave = { recordsCsv, p.path(QStringLiteral("сводка.csv")) };
    QVERIFY(p.save(panel.btnExportCsv));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QFile table(recordsCsv);
    QVERIFY(table.open(QIODevice::ReadOnly));
    // Splitting at LF leaves the CR at the end of each line and an empty piece after the last one:
    // 1 header + 32 files + 1 = 34.
    const QList<QByteArray> lines = table.readAll().split('\n');
    QCOMPARE(lines.size(), qsizetype(1 + 2 * records.size() + 1)); // and nothing after the last CR LF
    QVERIFY(lines[0].endsWith(",Повтор\r"));
    // Skips the header and the empty last piece. The last field is "да" for a copy and empty for
    // an original, whose line therefore ends in a bare comma.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const bool copy = lines[i].startsWith("backup/");
        QVERIFY2(lines[i].endsWith(copy ? ",да\r" : ",\r"), lines[i].constData());
    }
}

// The workbook's cells as openpyxl reads them.
QJsonObject workbookCells(const QString &path)
{
    // The paths of the interpreter and the script come in as macros. An empty object is returned
    // when the script has not finished within 60 seconds or ends with an error code, and the
    // caller's comparison of the sheet names then fails.
    QProcess python;
    python.start(QStringLiteral(KORVEL_PYTHON3),
        { QStringLiteral(KORVEL_WORKBOOK_CHECK), QStringLiteral("dump"), path });
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void SummaryTest::excelExportWritesTheWorkbookOfTheSelectedPerson()
{
    SummaryProgram p;
    const std::vector<Record> records = circleOfRaters();
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    QVERIFY(panel.btnExportExcel->isEnabled());
    const QString pictures = korvel::chart::pictureFolder(p.window->programFolder());

    // The dialog cancelled writes nothing.
    p.dialogs.filesToSave = { QString() };
    QVERIFY(p.save(panel.btnExportExcel));
    // The request is recorded even though it was cancelled, so the proposed name and folder can be
    // checked from it.
    QCOMPARE(p.dialogs.saveRequests.size(), std::size_t(1));
    const QString folderName = QFileInfo(p.records.path()).fileName();
    QCOMPARE(p.dialogs.saveRequests[0].fileName,
        QDir(pictures).filePath(folderName + QStringLiteral(" - сводка.xlsx")));
    QCOMPARE(QDir(p.dialogs.saveRequests[0].initialFolder), QDir(pictures));
    QVERIFY(p.dialogs.saveRequests[0].confirmOverwrite);

    // Everyone's sheets, and the chart of the person selected.
    clickRow(panel, rowOf(panel, Ivanov));
    QCOMPARE(panel.selectedPerson()->subjectName, Ivanov);
    const QString book = p.path(QStringLiteral("книга.xlsx"));
    p.dialogs.filesToSave = { book };
    QVERIFY(p.save(panel.btnExportExcel));
    QVERIFY2(p.dialogs.errors.isEmpty(), qPrintable(p.dialogs.errors.join(u'\n')));
    QCOMPARE(p.dialogs.progresses.back().request.text, QStringLiteral("Запись книги Excel…"));
    const QJsonObject cells = workbookCells(book);
    // Arrays compare element by element, so the order of the sheets is checked along with their
    // names.
    QCOMPARE(cells.value(QStringLiteral("sheets")).toArray(),
        QJsonArray({ QStringLiteral("Сводка"), QStringLiteral("Записи"), QStringLiteral("Коллектив"),
            QStringLiteral("Диаграмма") }));
    // One header row and a row for each record: 17.
    QCOMPARE(cells.value(QStringLiteral("Записи")).toArray().size(), qsizetype(records.size() + 1));
    const QJsonArray chart = cells.value(QStringLiteral("Диаграмма")).toArray();
    QCOMPARE(chart.size(), qsizetype(1 + korvel::model::CompetencyCount));
    // Row 0, cell 1 is the header of the first group after the competency column. A cell is an
    // array itself, and its first element is the value.
    QCOMPARE(chart[0].toArray()[1].toArray()[0].toString(), QStringLiteral("Самооценка"));
    // The drawn chart has a key of its own beside the sheet's cells; the numbers alone would not
    // prove that it is there.
    QVERIFY(!cells.value(QStringLiteral("Диаграмма charts")).toArray().isEmpty());
    const QJsonArray team = cells.value(QStringLiteral("Коллектив")).toArray();
    QCOMPARE(team.size(), qsizetype(1 + 2 + 2));

    // A file that cannot be written is said, with its name.
    const QString nowhere = p.path(QStringLiteral("нет/книга.xlsx"));
    p.dialogs.filesToSave = { nowhere };
    QVERIFY(p.save(panel.btnExportExcel));
    // The cancelled dialog and the successful save left no error, so this is the first one of the
    // test.
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors.front().contains(QDir::toNativeSeparators(nowhere)),
        qPrintable(p.dialogs.errors.front()));
    QCOMPARE(road::screenOf(*p.window), Screen::Summary);
}

QTEST_MAIN(SummaryTest)
#include "tst_summary.moc"
