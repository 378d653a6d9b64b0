// The team and the plan of a round on the summary screen: the heat map of
// the "Коллектив" tab worked out from the scores written, its sorting,
// filter and clicks; "План…" with missing, extra and unplanned records and a
// row it does not understand.

#include "RoadTestHelpers.h"
#include "SummaryProgram.h"
#include "SummaryTestData.h"

#include "model/UnitResorce.h"
#include "report/Report.h"
#include "ui/PersonView.h"
#include "ui/PlanProgressModel.h"
#include "ui/PlanView.h"
#include "ui/TeamModel.h"
#include "ui/TeamView.h"

#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <cmath>

using korvel::ui::PlanProgressModel;
using korvel::ui::SummaryPanel;
using korvel::ui::TeamModel;
using namespace summarydata;
using road::SummaryProgram;

namespace {

// Reads through the model it is given, so for a table's model the texts come in the order and
// selection the table shows at that moment. A cell without a value gives an empty string, which is
// how an absent mean is recognised below.
QStringList column(const QAbstractItemModel *model, int column, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data(role).toString());
    return texts;
}

// Sends a real mouse click, so the header's own sorting is tried and not just the model's. The
// position is taken in the viewport, which allows for scrolling, and in the middle of the section,
// away from the edges that resize columns.
void clickHeader(QTableView *view, int section)
{
    QHeaderView *header = view->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2));
}

// The mean of all raters as the screen shows it: the shown groups of forms 1..4.
Figure allRaters(const std::vector<Record> &records, const QString &subject, int c)
{
    // Form 1 goes in whatever its number of records, while forms 2 to 4 have to pass the count
    // below. Form 0 is left out altogether, so a person's own scores don't enter the mean.
    std::vector<int> kinds { 1 };
    for (int kind = 2; kind <= 4; ++kind) {
        int count = 0;
        // The comparison adds 1 for a record of this person and form and 0 otherwise. Two clients
        // give 2, so form 4 stays out; three colleagues give 3, so their form is used.
        for (const Record &r : records)
            count += r.subjectName == subject && r.kind == kind;
        if (count >= 3)
            kinds.push_back(kind);
    }
    return shownFigure(records, subject, kinds, c);
}

} // namespace

// Each slot builds its own SummaryProgram, writes its own records and reads them back, so the
// tests share no state and either can run alone. The expected figures are worked out from the same
// vector of records that was written to the folder.
class SummaryTeamTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and turns Qt's standard paths to test locations, so the user's
    // own settings and data folders are not used.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void teamTabShowsTheHeatMap();
    void planShowsWhatIsMissing();
};

void SummaryTeamTest::teamTabShowsTheHeatMap()
{
    SummaryProgram p;
    // The circle brings 11 records for Иванов and 5 for Петров, which the counts checked below
    // rely on. Adding a record there changes those texts and the rows of the plan test too.
    std::vector<Record> records = circleOfRaters();
    // Сидоров: himself and two clients (hidden): no mean of all raters.
    records.push_back({ QStringLiteral("sidorov/self.cry"), 0, QStringLiteral("Сидоров С.С."),
        QStringLiteral("Технолог"), scores(2) });
    // Two records of form 4 are one short of the three a group needs, so these scores must show up
    // neither in this person's row nor in the team's.
    records.push_back({ QStringLiteral("sidorov/cl1.cry"), 4, QStringLiteral("Сидоров С.С."),
        QStringLiteral("Технолог"), flat(9) });
    records.push_back({ QStringLiteral("sidorov/cl2.cry"), 4, QStringLiteral("Сидоров С.С."),
        QStringLiteral("Технолог"), flat(9) });
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    // The tab is brought to the front before any click, since the clicks below aim at places in
    // the laid out table.
    panel.personView()->tabsPerson->setCurrentWidget(panel.teamView);
    QCOMPARE(panel.personView()->tabsPerson->tabText(panel.personView()->tabsPerson->currentIndex()),
        QStringLiteral("Коллектив"));
    QTableView *table = panel.teamView->tvTeam;
    // The pointer is kept for the whole test: sorting and filtering change which rows this same
    // model gives, so every later call to column() sees the current state.
    const QAbstractItemModel *team = table->model();

    QCOMPARE(column(team, TeamModel::NameColumn),
        (QStringList { Ivanov, Petrov, QStringLiteral("Сидоров С.С."), QStringLiteral("Все оцениваемые") }));
    // The count takes in hidden records as well: Сидоров has 3 with his two clients, and the
    // team's row adds up to 11 + 5 + 3 = 19.
    QCOMPARE(column(team, TeamModel::RecordsColumn),
        (QStringList {
            QStringLiteral("11"), QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("19") }));
    for (int c = 0; c < 16; ++c) {
        const int col = TeamModel::FirstCompetencyColumn + c;
        const Figure ivanov = allRaters(records, Ivanov, c);
        const Figure petrov = allRaters(records, Petrov, c);
        // Both counts are divided by below, so a person without shown scores has to stop the test
        // here.
        QVERIFY(ivanov.count > 0 && petrov.count > 0);
        QCOMPARE(team->index(0, col).data().toString(), tenthsText(ivanov.sum, ivanov.count));
        QCOMPARE(team->index(1, col).data().toString(), tenthsText(petrov.sum, petrov.count));
        // A mean that may not be shown leaves the cell empty, and only the accessible text tells
        // that it is withheld. Without that text a screen reader would have nothing to say about
        // the cell.
        QCOMPARE(team->index(2, col).data().toString(), QString());
        QVERIFY(team->index(2, col)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .endsWith(QStringLiteral("не показана")));
        // The team: the mean of the two means; Сидоров is not counted.
        const long long numerator = ivanov.sum * petrov.count + petrov.sum * ivanov.count;
        // With sums a and b over counts m and n, (a/m + b/n) / 2 is (a*n + b*m) / (2*m*n), so one
        // fraction is rounded once. For 50 over 10 and 16 over 4 that is 360 / 80 = 4.5, the mean
        // of 5 and 4; pooling the scores would give 66 / 14, about 4.7, and favour the person with
        // more raters.
        const long long denominator = 2LL * ivanov.count * petrov.count;
        QCOMPARE(team->index(3, col).data().toString(), tenthsText(numerator, denominator));
        // The row covers three people, but the number told is 2: only those with a mean of their
        // own are counted.
        QVERIFY(team->index(3, col)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("по 2 оцениваемым")));
        // The colour is expected from the unrounded mean, not from the tenths in the cell, so two
        // cells with the same text may differ in colour.
        const double mean = (ivanov.mean + petrov.mean) / 2;
        QCOMPARE(team->index(3, col).data(Qt::BackgroundRole).value<QBrush>().color(),
            korvel::report::teamHeatColor(mean));
    }
    // Headers number the competencies from 1, so index 2 reads "3". The full name is left to the
    // accessible text, without the spaces around it in the table of names.
    QCOMPARE(team->headerData(TeamModel::FirstCompetencyColumn + 2, Qt::Horizontal).toString(),
        QStringLiteral("3"));
    QCOMPARE(team->headerData(TeamModel::FirstCompetencyColumn + 2, Qt::Horizontal, Qt::AccessibleTextRole)
                 .toString(),
        korvel::model::competencyNames[2].trimmed().toString());

    // Sorted by a competency either way, the team's row stays last and the
    // people without a mean go to the end of the people.
    const int first = TeamModel::FirstCompetencyColumn;
    // Worked out from the records, so the test does not depend on who scores higher. The two means
    // of the first competency must differ, as a tie would leave the order of these two rows open.
    const bool ivanovHigher = allRaters(records, Ivanov, 0).mean > allRaters(records, Petrov, 0).mean;
    clickHeader(table, first);
    // The order that the first click gives is not assumed. Each round checks the order it finds
    // and then clicks to turn it, so two rounds cover both directions, and the table is still
    // sorted by this column afterwards.
    for (int round = 0; round < 2; ++round) {
        const QStringList names = column(team, TeamModel::NameColumn);
        QCOMPARE(names.size(), 4);
        QCOMPARE(names.last(), QStringLiteral("Все оцениваемые"));
        const bool descending = table->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
        if (descending) {
            QCOMPARE(names[0], ivanovHigher ? Ivanov : Petrov);
            QCOMPARE(names[2], QStringLiteral("Сидоров С.С."));
        } else {
            // Ascending, the person without a mean comes before the other two, as if below any
            // figure; descending, he is third. Only the team's row keeps its place in both orders.
            QCOMPARE(names[0], QStringLiteral("Сидоров С.С."));
            QCOMPARE(names[2], ivanovHigher ? Ivanov : Petrov);
        }
        clickHeader(table, first);
    }

    // The people filter holds here too; the team's row stays.
    road::Program::type(panel.edFilter, QStringLiteral("ПЕТРОВ"));
    // Typed in capitals on purpose: the filter has to find the name whatever its case. It is the
    // panel's own filter field, and the team's row passes although its name does not match.
    QCOMPARE(
        column(team, TeamModel::NameColumn), (QStringList { Petrov, QStringLiteral("Все оцениваемые") }));
    // The filter is emptied before the clicks, which need all four rows back.
    panel.edFilter->clear();
    QCOMPARE(team->rowCount(), 4);

    // A click on a person opens that person; on the team's row, nothing.
    panel.selectRow(0);
    // The row is looked up by name, since the sorting above is still in force and Петров need not
    // be second.
    const int petrovRow = static_cast<int>(column(team, TeamModel::NameColumn).indexOf(Petrov));
    // The click lands on the job, not the name, to show that another cell of the row opens the
    // person as well.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
        table->visualRect(team->index(petrovRow, TeamModel::JobColumn)).center());
    QVERIFY(panel.selectedPerson());
    QCOMPARE(panel.selectedPerson()->subjectName, Petrov);
    // Opening a person also leaves the team's tab for the first one, which is why the tab is
    // brought back before the next click.
    QCOMPARE(panel.personView()->tabsPerson->currentIndex(), 0);
    panel.personView()->tabsPerson->setCurrentWidget(panel.teamView);
    // Row 3 is the team's in either sort order. The selection and the tab must both stay as they
    // are, or the click would have been taken for one on a person.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
        table->visualRect(team->index(3, TeamModel::NameColumn)).center());
    QCOMPARE(panel.selectedPerson()->subjectName, Petrov);
    QCOMPARE(panel.personView()->tabsPerson->currentWidget(), panel.teamView);
}

void SummaryTeamTest::planShowsWhatIsMissing()
{
    SummaryProgram p;
    std::vector<Record> records = circleOfRaters();
    // Орлов has a record and no row in the plan, so he must still be listed, with his assessor as
    // an extra one.
    records.push_back({ QStringLiteral("orlov.cry"), 1, QStringLiteral("Орлов О.О."),
        QStringLiteral("Мастер"), scores(6) });
    QVERIFY(writeFolder(p.records.path(), records, p.settings.recordKey));
    p.aboutOk(QStringLiteral("vexa"));
    QVERIFY(p.readSummary(p.records.path()));
    SummaryPanel &panel = p.panel();
    QVERIFY(panel.btnPlan->isEnabled());

    // The assessors of the records are "Оценщик <file name>".
    const QString plan = p.path(QStringLiteral("план.csv"));
    // The text starts with a byte order mark and uses semicolons and CRLF. The mark's escape ends
    // only because a Cyrillic letter follows; a digit or a Latin letter from A to F there would be
    // read as part of it. "оценщик  SUB1.cry", with other case and two spaces, must still match
    // "Оценщик sub1.cry". A self-assessment names no assessor, and Петров's rows leave the job
    // empty.
    writeBytes(plan,
        QStringLiteral("\xFEFFОцениваемый;Должность;Форма;Оценивающий\r\n"
                       "Иванов И.И.;Инженер-механик;Самооценка;\r\n"
                       "Иванов И.И.;Инженер-механик;Оценка подчиненного;оценщик  SUB1.cry\r\n"
                       "Иванов И.И.;Инженер-механик;Оценка подчиненного;Оценщик sub2.cry\r\n"
                       "Иванов И.И.;Инженер-механик;Оценка подчиненного;Оценщик sub7.cry\r\n"
                       "Иванов И.И.;Инженер-механик;Оценка соседа;Кто-то\r\n"
                       "Петров П.П.;;Оценка коллеги;Оценщик petrov-col1.cry\r\n"
                       "Петров П.П.;;Оценка коллеги;Оценщик petrov-col9.cry\r\n"
                       "Новиков Н.Н.;Повар;Самооценка;\r\n")
            .toUtf8());
    // The answer is queued before the click, because the file is asked for while the click is
    // being handled.
    p.dialogs.filesToOpen.push_back(plan);
    QTest::mouseClick(panel.btnPlan, Qt::LeftButton);
    QCOMPARE(p.dialogs.openRequests.size(), std::size_t(1));
    QCOMPARE(p.dialogs.errors.size(), 1);
    QVERIFY2(p.dialogs.errors[0].contains(QStringLiteral("строка 6: форма «Оценка соседа»")),
        qPrintable(p.dialogs.errors[0]));
    QCOMPARE(panel.personView()->tabsPerson->currentWidget(), panel.planView);
    QVERIFY(panel.planView->laPlan->text().contains(QStringLiteral("Не понято строк: 1")));

    const PlanProgressModel *progress = panel.planView->model();
    // The texts of one row in the order of the model's columns, 0 to 6. Fields left as {} stand
    // for empty cells.
    struct Row
    {
        QString name, group, expected, received, missing, extra, hidden;
    };
    // Groups with records and no plan row are there too, in form order; the
    // person not in the plan comes last.
    const std::vector<Row> expected {
        { Ivanov, QStringLiteral("Самооценка"), QStringLiteral("1"), QStringLiteral("1"), {}, {}, {} },
        { Ivanov, QStringLiteral("Руководитель"), QStringLiteral("0"), QStringLiteral("1"), {},
            QStringLiteral("Оценщик manager.cry"), {} },
        { Ivanov, QStringLiteral("Подчиненные"), QStringLiteral("3"), QStringLiteral("3"),
            QStringLiteral("Оценщик sub7.cry"), QStringLiteral("Оценщик sub3.cry"), {} },
        { Ivanov, QStringLiteral("Коллеги"), QStringLiteral("0"), QStringLiteral("3"), {},
            QStringLiteral("Оценщик col1.cry; Оценщик col2.cry; Оценщик col3.cry"), {} },
        { Ivanov, QStringLiteral("Клиенты"), QStringLiteral("0"), QStringLiteral("3"), {},
            QStringLiteral("Оценщик cl1.cry; Оценщик cl2.cry; Оценщик cl3.cry"), {} },
        { Petrov, QStringLiteral("Самооценка"), QStringLiteral("0"), QStringLiteral("1"), {}, Petrov, {} },
        { Petrov, QStringLiteral("Руководитель"), QStringLiteral("0"), QStringLiteral("1"), {},
            QStringLiteral("Оценщик petrov-manager.cry"), {} },
        { Petrov, QStringLiteral("Коллеги"), QStringLiteral("2"), QStringLiteral("2"),
            QStringLiteral("Оценщик petrov-col9.cry"), QStringLiteral("Оценщик petrov-col2.cry"),
            QStringLiteral("да") },
        { Petrov, QStringLiteral("Клиенты"), QStringLiteral("0"), QStringLiteral("1"), {},
            QStringLiteral("Оценщик petrov-client.cry"), QStringLiteral("да") },
        { QStringLiteral("Новиков Н.Н."), QStringLiteral("Самооценка"), QStringLiteral("1"),
            QStringLiteral("0"), QStringLiteral("Новиков Н.Н."), {}, {} },
        { QStringLiteral("Орлов О.О."), QStringLiteral("Руководитель"), QStringLiteral("0"),
            QStringLiteral("1"), {}, QStringLiteral("Оценщик orlov.cry"), {} },
    };
    // Equal numbers do not mean a complete group. For Иванов's subordinates the plan names sub1,
    // sub2 and sub7 and the records come from sub1, sub2 and sub3: 3 expected, 3 received, yet
    // sub7 is missing and sub3 extra. A self-assessment goes under the person's own name. Петров's
    // two colleagues and one client are marked hidden, being fewer than three, while a single
    // manager is not.
    QCOMPARE(progress->rowCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        const Row &e = expected[static_cast<std::size_t>(i)];
        // These rows come from the plan's own model and not from the table's, so they are compared
        // in the plan's order.
        const QStringList got { progress->index(i, 0).data().toString(),
            progress->index(i, 1).data().toString(), progress->index(i, 2).data().toString(),
            progress->index(i, 3).data().toString(), progress->index(i, 4).data().toString(),
            progress->index(i, 5).data().toString(), progress->index(i, 6).data().toString() };
        QCOMPARE(
            got, (QStringList { e.name, e.group, e.expected, e.received, e.missing, e.extra, e.hidden }));
    }

    // On screen in the plan's order until a header is clicked.
    const QStringList shown = column(panel.planView->tvPlan->model(), PlanProgressModel::NameColumn);
    QCOMPARE(shown.first(), Ivanov);
    QCOMPARE(shown.last(), QStringLiteral("Орлов О.О."));

    // The missing names, for a screen reader, say what they are.
    QCOMPARE(progress->index(2, PlanProgressModel::MissingColumn).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Не получено от: Оценщик sub7.cry"));
    QCOMPARE(progress->index(0, PlanProgressModel::MissingColumn).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Получено от всех"));

    // Sorted by the missing, the rows with someone missing come together.
    QTableView *table = panel.planView->tvPlan;
    clickHeader(table, PlanProgressModel::MissingColumn);
    // The rows with names must come first, so the order has to be descending; a second click turns
    // it if the first one gave ascending.
    if (table->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder)
        clickHeader(table, PlanProgressModel::MissingColumn);
    const QStringList missing = column(table->model(), PlanProgressModel::MissingColumn);
    // Three rows have someone missing: sub7, petrov-col9 and Новиков himself. Their order among
    // themselves is not fixed here, so the names are looked for anywhere in the first three, and
    // the other eight rows must be empty.
    QCOMPARE(missing.mid(0, 3).filter(QStringLiteral("Оценщик sub7.cry")).size(), 1);
    QCOMPARE(missing.mid(0, 3).filter(QStringLiteral("Новиков Н.Н.")).size(), 1);
    for (const QString &m : missing.mid(3))
        QVERIFY(m.isEmpty());

    // A plan that cannot be read is named and the one shown stays.
    p.dialogs.filesToOpen.push_back(p.path(QStringLiteral("нет.csv")));
    // No file was written under this name, so reading fails. The error is the second in the list,
    // after the one for the unknown form, and the row count shows that the earlier plan was not
    // cleared.
    QTest::mouseClick(panel.btnPlan, Qt::LeftButton);
    QCOMPARE(p.dialogs.errors.size(), 2);
    QVERIFY(p.dialogs.errors[1].contains(QStringLiteral("нет.csv")));
    QCOMPARE(progress->rowCount(), static_cast<int>(expected.size()));
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(SummaryTeamTest)
#include "tst_summaryteam.moc"
