/*
 * Checks two table models and a word-form function against person summaries built by hand in
 * memory. The helpers fill a PersonSummary, and a test passes it to setPeople() or setPerson() and
 * compares what the cells return for various roles. The people tests put a QSortFilterProxyModel
 * over the model and read names in proxy order, while the figures tests address cells directly by
 * competency row and column. The test class has no data members, so the tests share no state and
 * can run in any order.
 */
#include "ui/CompetencyFiguresModel.h"
#include "ui/PeopleModel.h"

#include <QBrush>

#include <QSortFilterProxyModel>
#include <QTest>
#include <algorithm>

using korvel::summary::GapMark;
using korvel::summary::PersonSummary;
using korvel::summary::RaterGroup;
using korvel::ui::CompetencyFiguresModel;
using korvel::ui::PeopleModel;

namespace {

// Returns a reference into p, so callers can change a group in place; the enum's numeric value is
// the index into groups.
korvel::summary::GroupFigures &group(PersonSummary &p, RaterGroup g)
{
    return p.groups[static_cast<std::size_t>(g)];
}

// The five counts go to groups 0 to 4 in index order. Tests that need a count for AllRaters set it
// themselves afterwards.
PersonSummary person(const QString &name, const QString &job, std::array<int, 5> records)
{
    PersonSummary p;
    p.subjectName = name;
    p.subjectJob = job;
    for (int g = 0; g < 5; ++g)
        p.groups[static_cast<std::size_t>(g)].recordCount = records[static_cast<std::size_t>(g)];
    return p;
}

// Figures with the ratings they come from.
korvel::summary::CompetencyFigures rated(std::initializer_list<int> ratings)
{
    // Expects at least one rating, each 1 or more: an empty list would divide by zero for the
    // mean, and a 0 would wrap when converted to an index.
    korvel::summary::CompetencyFigures f;
    int sum = 0;
    for (const int r : ratings) {
        // The first rating is taken as the minimum whatever the field held before; later ones only
        // lower it.
        if (f.count == 0 || r < f.minimum)
            f.minimum = r;
        f.maximum = std::max(f.maximum, r);
        ++f.count;
        sum += r;
        // The distribution is indexed from zero, so a rating of 5 is counted at index 4, the fifth
        // figure in the tooltip's list.
        f.ratings.add(static_cast<std::size_t>(r - 1));
    }
    f.mean = static_cast<double>(sum) / f.count;
    return f;
}

// Reads the rows in the order the given model presents them, so passing the proxy shows the effect
// of its sorting and filtering.
QStringList names(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.index(row, PeopleModel::NameColumn).data().toString());
    return texts;
}

} // namespace

// The two tables of the summary screen over hand-made figures.
class SummaryModelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void peopleSortAsNumbersAndFilterByNameOrJob()
    {
        std::vector<PersonSummary> people { person(QStringLiteral("Борисов Б.Б."), QStringLiteral("Технолог"),
                                                { 1, 1, 11, 0, 0 }),
            person(QStringLiteral("андреев А.А."), QStringLiteral("Мастер"), { 1, 0, 2, 0, 0 }),
            person(QStringLiteral("Вишнева В.В."), QStringLiteral("Старший МАСТЕР"), { 0, 1, 5, 3, 0 }) };
        // The flag is set by hand; the 3 given to setPeople below is the number the tooltip has to
        // name.
        group(people[1], RaterGroup::Subordinates).hidden = true;
        PeopleModel model;
        model.setPeople(people, 3);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The proxy's own sorting is case-sensitive by default, and the setting below affects
        // filtering only. Ignoring case in names therefore has to come from the values of
        // SortRole; by code point the lower-case "андреев" would come last.
        proxy.setSortRole(PeopleModel::SortRole);
        // The proxy filters on column 0 by default, so that column's SearchRole must carry both
        // the name and the job for the searches below to match.
        proxy.setFilterRole(PeopleModel::SearchRole);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);

        // Names regardless of letter case; counts as numbers, 11 above 5 and 2.
        proxy.sort(PeopleModel::NameColumn);
        QCOMPARE(names(proxy),
            (QStringList { QStringLiteral("андреев А.А."), QStringLiteral("Борисов Б.Б."),
                QStringLiteral("Вишнева В.В.") }));
        proxy.sort(PeopleModel::FirstGroupColumn + 2, Qt::DescendingOrder);
        QCOMPARE(names(proxy),
            (QStringList { QStringLiteral("Борисов Б.Б."), QStringLiteral("Вишнева В.В."),
                QStringLiteral("андреев А.А.") }));
        // The totals are 13, 9 and at most 3, so андреев comes first. Compared as text, "13" would
        // come before "3" and put Борисов there.
        proxy.sort(PeopleModel::TotalColumn);
        QCOMPARE(names(proxy).front(), QStringLiteral("андреев А.А."));
        // This index is in the source model, where row 0 is still Борисов however the proxy is
        // sorted: 1 + 1 + 11 = 13.
        QCOMPARE(model.index(0, PeopleModel::TotalColumn).data().toString(), QStringLiteral("13"));

        // A hidden group's records stand in parentheses, with the reason.
        const QModelIndex hidden = model.index(1, PeopleModel::FirstGroupColumn + 2);
        QCOMPARE(hidden.data().toString(), QStringLiteral("(2)"));
        QVERIFY(hidden.data(Qt::ToolTipRole).toString().contains(QStringLiteral("меньше 3 оценивающих")));
        QCOMPARE(model.index(0, PeopleModel::FirstGroupColumn + 2).data().toString(), QStringLiteral("11"));

        // Matches only jobs, "Мастер" and "Старший МАСТЕР", in different letter case.
        proxy.setFilterFixedString(QStringLiteral("мастер"));
        QCOMPARE(proxy.rowCount(), 2);
        proxy.setFilterFixedString(QStringLiteral("АНДРЕЕВ"));
        QCOMPARE(names(proxy), QStringList { QStringLiteral("андреев А.А.") });
        // Counts are not searched.
        proxy.setFilterFixedString(QStringLiteral("11"));
        QCOMPARE(proxy.rowCount(), 0);
    }

    // Ё has to sort as Е, so the next letters decide: ж, л, ф. By code point Ё precedes А, and
    // both such names would come before Дьяков.
    void peopleSortYoWithYe()
    {
        std::vector<PersonSummary> people { person(QStringLiteral("Жуков Ж.Ж."), {}, { 1, 0, 0, 0, 0 }),
            person(QStringLiteral("Ёлкин Ё.Ё."), {}, { 1, 0, 0, 0, 0 }),
            person(QStringLiteral("Ефимов Е.Е."), {}, { 1, 0, 0, 0, 0 }),
            person(QStringLiteral("Дьяков Д.Д."), {}, { 1, 0, 0, 0, 0 }),
            person(QStringLiteral("Ёжиков Е.Е."), {}, { 1, 0, 0, 0, 0 }) };
        PeopleModel model;
        model.setPeople(people, 3);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setSortRole(PeopleModel::SortRole);
        proxy.sort(PeopleModel::NameColumn);
        QCOMPARE(names(proxy),
            (QStringList { QStringLiteral("Дьяков Д.Д."), QStringLiteral("Ёжиков Е.Е."),
                QStringLiteral("Ёлкин Ё.Ё."), QStringLiteral("Ефимов Е.Е."), QStringLiteral("Жуков Ж.Ж.") }));
    }

    void figuresShowHiddenCompetencies()
    {
        // Competency 0 is hidden for colleagues and has no figures for all raters, which gives the
        // two different texts, "скрыто" and a dash. Competency 1 has figures in both groups.
        PersonSummary p = person(QStringLiteral("Иванов И.И."), {}, { 0, 0, 0, 3, 0 });
        group(p, RaterGroup::AllRaters).recordCount = 3;
        group(p, RaterGroup::Colleagues).competencies[0].hidden = true;
        group(p, RaterGroup::Colleagues).competencies[1] = rated({ 5, 6, 7 });
        group(p, RaterGroup::AllRaters).competencies[1] = rated({ 5, 6, 7 });
        CompetencyFiguresModel model;
        model.setPerson(&p, { RaterGroup::Colleagues, RaterGroup::AllRaters }, 4);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("скрыто"));
        // The reason must also reach screen readers, so the tooltip and the accessible text are
        // held to the same beginning.
        for (const int role : { int(Qt::ToolTipRole), int(Qt::AccessibleTextRole) }) {
            const QString reason = model.index(0, 1).data(role).toString();
            QVERIFY2(
                reason.startsWith(QStringLiteral("Коллеги: скрыто — меньше 4 оценок")), qPrintable(reason));
        }
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("—"));
        // s² = 1, r_wg = 13/14.
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("6,0 (3) · 0,92 высокое"));
    }

    void figuresShowMeanAndCountAndMarkGaps()
    {
        PersonSummary p = person(QStringLiteral("Иванов И.И."), {}, { 1, 1, 0, 0, 0 });
        auto &self = group(p, RaterGroup::Self).competencies;
        auto &all = group(p, RaterGroup::AllRaters).competencies;
        // The figures are independent of this count: the cell below shows (4), the number of
        // ratings, not the 1 record set here.
        group(p, RaterGroup::AllRaters).recordCount = 1;
        self[0] = rated({ 12 });
        all[0] = rated({ 5, 7, 8, 9 });
        self[1] = rated({ 3 });
        all[1] = rated({ 7, 7 });
        self[2] = rated({ 7 });
        all[2] = rated({ 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8 }); // 7.04
        // Each entry holds the competency, the self mean, the others' mean, their difference and
        // the mark: 12 − 7.25 = 4.75. Competency 3 gets no entry, so its gap cell must be a dash.
        p.gaps = { { 0, 12.0, 7.25, 4.75, GapMark::BlindSpot },
            { 1, 3.0, 7.0, -4.0, GapMark::HiddenStrength }, { 2, 7.0, 7.04, -0.04, GapMark::None } };
        CompetencyFiguresModel model;
        model.setPerson(&p, { RaterGroup::Self, RaterGroup::AllRaters }, 3);

        // The name, the two groups and the gap.
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.rowCount(), 16);
        // The report's figures: 7.25 goes to the even tenth, with a decimal comma.
        // 5, 7, 8, 9: s² = 35/12, r_wg = 1 − 35/168 = 0,79.
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("7,2 (4) · 0,79 высокое"));
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("—"));
        const QString tip = model.index(0, 2).data(Qt::ToolTipRole).toString();
        QVERIFY(tip.contains(QStringLiteral("от 5 до 9")));
        QVERIFY2(tip.contains(QStringLiteral("r_wg 0,79, высокое согласие; s = 1,71")), qPrintable(tip));
        // One figure per position: the ones stand at 5, 7, 8 and 9.
        QVERIFY2(tip.contains(QStringLiteral("оценок на позициях 1–13: 0 0 0 0 1 0 1 1 1 0 0 0 0")),
            qPrintable(tip));
        // One rating has no agreement: the cell stays as it was.
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("12,0 (1)"));
        QVERIFY(model.index(0, 1).data(Qt::ToolTipRole).toString().contains(QStringLiteral("одна оценка")));
        // The distribution of a group's cell is its own; of the name, all the raters'.
        QString title;
        QCOMPARE(model.distributionOf(model.index(0, 1), &title)->ratings, self[0].ratings);
        QCOMPARE(title, QStringLiteral("1. Широта зрения — Самооценка"));
        QCOMPARE(model.distributionOf(model.index(1, 0), &title)->ratings, all[1].ratings);
        QCOMPARE(title, QStringLiteral("2. Рассудительность — Все оценивающие"));

        struct Row
        {
            int competency;
            QString text;
            bool tinted;
        };
        // 4.75 becomes 4,8 and 7.25 above becomes 7,2, since both halves go to the even digit.
        // −0.04 rounds to zero and must lose its sign.
        for (const Row &row : { Row { 0, QStringLiteral("+4,8 Слепая зона"), true },
                 Row { 1, QStringLiteral("−4,0 Скрытая сила"), true },
                 Row { 2, QStringLiteral("0,0"), false }, Row { 3, QStringLiteral("—"), false } }) {
            const QModelIndex cell = model.index(row.competency, model.gapColumn());
            QCOMPARE(cell.data().toString(), row.text);
            // An invalid variant means the model asks for no tint, so the row keeps the view's own
            // background.
            QCOMPARE(cell.data(Qt::BackgroundRole).isValid(), row.tinted);
        }
        QVERIFY(CompetencyFiguresModel::markColour(GapMark::BlindSpot)
            != CompetencyFiguresModel::markColour(GapMark::HiddenStrength));

        // Without both a self mean and the others' there is no gap column.
        p.gaps.clear();
        // Only the name and the self column remain, and gapColumn() answers −1 instead of an
        // index.
        model.setPerson(&p, { RaterGroup::Self }, 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.gapColumn(), -1);
    }

    // Qt Test pairs this with recordWords() by the _data suffix and runs that test once per row;
    // the column names must match those in QFETCH.
    void recordWords_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("word");
        QTest::newRow("1") << 1 << QStringLiteral("запись");
        QTest::newRow("2") << 2 << QStringLiteral("записи");
        QTest::newRow("4") << 4 << QStringLiteral("записи");
        QTest::newRow("5") << 5 << QStringLiteral("записей");
        // 11, 12 and 111 end in 1 or 2 yet take the form of 5, so the last two digits matter; 21
        // and 22 go back to the last digit alone.
        QTest::newRow("11") << 11 << QStringLiteral("записей");
        QTest::newRow("12") << 12 << QStringLiteral("записей");
        QTest::newRow("21") << 21 << QStringLiteral("запись");
        QTest::newRow("22") << 22 << QStringLiteral("записи");
        QTest::newRow("111") << 111 << QStringLiteral("записей");
        QTest::newRow("0") << 0 << QStringLiteral("записей");
    }

    void recordWords()
    {
        QFETCH(int, count);
        QFETCH(QString, word);
        QCOMPARE(korvel::ui::recordsWord(count), word);
    }
};

// Supplies main(), which runs the private slots as tests. The moc output is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(SummaryModelsTest)
#include "tst_summarymodels.moc"
