/*
 * Checks the PDF reports: one document for several people, a folder with a file for each person,
 * and the cutting of a common document into each person's pages. Most tests make a report from
 * hand-built or builder-made summaries, turn it back into text with an outside tool and look for
 * the expected figures and sentences. Others look at the PDF bytes themselves, or force writes to
 * fail through a file size limit. The writers share some rules that come up again and again: old
 * files survive a failure or a cancel, no half-written file stays behind, and progress is counted
 * person by person.
 */
#include "ReportFixtures.h"
#include "model/UnitResorce.h"
#include "report/PdfFile.h"
#include "report/PdfSplit.h"
#include "report/Report.h"
#include "report/ReportText.h"
#include "session/AssessmentSession.h"
#include "tests/FailingDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using korvel::summary::RaterGroup;

namespace korvel::report {
namespace {

using test::at;
using test::uniformGroup;

// A person with a shown self rating and one hidden client record. The summary is not made by the
// builder, so the number of hidden records has to be set by hand to agree with the group.
summary::PersonSummary selfOnlyPerson()
{
    summary::PersonSummary p;
    // Record text is shown as it stands, never taken as markup.
    p.subjectName = QStringLiteral("Сидоров <b>Семен</b> & Ко");
    p.subjectJob = QStringLiteral("Мастер участка");
    at(p, RaterGroup::Self) = uniformGroup(1, 9);
    at(p, RaterGroup::Clients).recordCount = 1;
    at(p, RaterGroup::Clients).hidden = true;
    p.hiddenRecordCount = 1;
    return p;
}

// A file that cannot be opened gives an empty array, the same as an empty file; callers check
// first that the write succeeded.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pages as pdftotext reads them, blanks and line ends made one blank;
// empty when pdftotext is missing.
class PdfText : public testing::Test
{
protected:
    // A skip or a failed assertion in here keeps the test body from running, so the tests can rely
    // on the tool and the folder being there.
    void SetUp() override
    {
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (m_pdftotext.isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Writes the bytes to a file, since the tool reads one, and takes the text from its standard
    // output. Each call overwrites the same file, which is fine as the call returns only after the
    // tool has ended.
    QStringList pages(const QByteArray &pdf)
    {
        const QString path = m_dir.filePath(QStringLiteral("report.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        QProcess process;
        process.start(
            m_pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        // Each page ends with a form feed, so two pages split into three pieces and the last one
        // is blank.
        QStringList result = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
        // Removes only that one piece. A page that is really blank stays in the list and still
        // counts as a page.
        if (!result.isEmpty() && result.last().trimmed().isEmpty())
            result.removeLast();
        // Done page by page, so a line broken in the layout does not hide a sentence, while page
        // limits stay visible.
        for (QString &page : result)
            page = page.simplified();
        return result;
    }

    QString m_pdftotext;
    QTemporaryDir m_dir;
};

TEST_F(PdfText, ShowsThePersonTheGroupsAndEveryCompetency)
{
    const summary::PersonSummary person = test::samplePerson();
    const QString text = pages(pdfReport({ person }, {})).join(u' ');

    EXPECT_TRUE(text.contains(person.subjectName));
    EXPECT_TRUE(text.contains(person.subjectJob));
    // Only the groups that the sample shows; its hidden records appear further down as a count.
    for (const RaterGroup group :
        { RaterGroup::Self, RaterGroup::Manager, RaterGroup::Subordinates, RaterGroup::AllRaters })
        EXPECT_TRUE(text.contains(summary::raterGroupName(group)))
            << summary::raterGroupName(group).toStdString();
    // Names are trimmed because the page text has no blanks at its ends, while the name table may.
    for (const QStringView name : model::competencyNames)
        EXPECT_TRUE(text.contains(name.trimmed())) << name.toString().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Без учета оставлено: 2 записи"))) << text.toStdString();
    EXPECT_TRUE(text.contains(summary::gapMarkText(summary::GapMark::BlindSpot)));
}

TEST_F(PdfText, StatementsFollowTheRoundedMeanOfAllRaters)
{
    summary::PersonSummary person = test::samplePerson();
    // 6.5 rounds to 6 (between levels 3 and 4), 7.5 to 8 (levels 4 and 5).
    at(person, RaterGroup::AllRaters).competencies[0]
        = { .count = 2, .mean = 6.5, .minimum = 6, .maximum = 7 };
    at(person, RaterGroup::AllRaters).competencies[1]
        = { .count = 2, .mean = 7.5, .minimum = 7, .maximum = 8 };
    const QString text = pages(pdfReport({ person }, {})).join(u' ');
    // Each entry is a competency index with the two levels expected around its rounded mean. Level
    // n stands at position 2n - 1, so position 6 lies between 5 and 7, levels 3 and 4, and
    // position 8 between 7 and 9, levels 4 and 5.
    for (const auto &[c, levels] :
        { std::pair { 0, std::pair { 3, 4 } }, std::pair { 1, std::pair { 4, 5 } } }) {
        for (const int level : { levels.first, levels.second }) {
            // The report writes a statement as its level, a full stop and the text. It is
            // simplified like the pages before the comparison.
            const QString statement
                = QString::number(level) + QStringLiteral(". ") + model::statement(c, level).toString();
            EXPECT_TRUE(text.contains(statement.simplified())) << statement.toStdString();
        }
    }
    EXPECT_FALSE(text.contains(QStringLiteral("3. ") + model::statement(1, 3).toString()));
}

TEST_F(PdfText, EachPersonStartsOnANewPageAndNamesStayPlainText)
{
    const summary::PersonSummary first = test::samplePerson();
    const summary::PersonSummary second = selfOnlyPerson();
    const QStringList read = pages(pdfReport({ first, second }, {}));
    ASSERT_GE(read.size(), 2);
    // The team page names everybody, so it is passed over; what is looked for is the first page of
    // the second person's own part.
    const auto begins = std::find_if(read.begin(), read.end(), [&](const QString &page) {
        return page.contains(second.subjectName) && !page.contains(QStringLiteral("Сводка по коллективу"));
    });
    ASSERT_NE(begins, read.end()) << "the name with <b> and & as it stands";
    EXPECT_NE(begins, read.begin());
    EXPECT_FALSE(begins->contains(first.subjectName));
    // The page before belongs to the first person, so the second part neither starts early nor
    // shares a page.
    EXPECT_FALSE((begins - 1)->contains(second.subjectName));
    EXPECT_TRUE(begins->contains(QStringLiteral("только самооценку"))) << begins->toStdString();
}

// Two raters each: the means 9.5, 8 and 8.5 of competencies 1..3, the rest 8.
summary::PersonSummary ratedTwice(const QString &name, const summary::GroupFigures &figures)
{
    summary::PersonSummary p;
    p.subjectName = name;
    p.subjectJob = QStringLiteral("Мастер");
    // The same figures serve as the manager's and as those of all raters, so both agree without a
    // builder. No self rating is set.
    at(p, RaterGroup::Manager) = figures;
    at(p, RaterGroup::AllRaters) = figures;
    return p;
}

std::vector<summary::PersonSummary> smallTeam()
{
    // Two ratings for each competency: 9 and 10 give 9.5, 9 and 8 give 8.5, the others are 8.
    summary::GroupFigures first = test::groupOf(2,
        { { { 9, 10 }, { 8, 8 }, { 9, 8 }, { 8 }, { 8 }, { 8 }, { 8 }, { 8 }, { 8 }, { 8 }, { 8 }, { 8 },
            { 8 }, { 8 }, { 8 }, { 8 } } });
    return { ratedTwice(QStringLiteral("Алексеева Анна"), first),
        ratedTwice(QStringLiteral("Борисов Борис"), uniformGroup(3, 6)), selfOnlyPerson() };
}

// The team's page by hand: competency 1 (9.5 + 6) / 2 = 7.75, written 7,8;
// 2 (8 + 6) / 2 = 7,0; 3 (8.5 + 6) / 2 = 7.25, a half to the even tenth 7,2.
// The third person shows no mean of all raters and is not counted.
TEST_F(PdfText, TeamPageComesFirstWithTheHeatMapAndTheProfile)
{
    const std::vector<summary::PersonSummary> people = smallTeam();
    const QStringList read = pages(pdfReport(people, {}));
    // The team page and at least one page for each of the three people.
    ASSERT_GE(read.size(), 4);
    const QString &team = read[0];
    EXPECT_TRUE(team.startsWith(QStringLiteral("Сводка по коллективу"))) << team.toStdString();
    // The seven records are 2 and 3 of the first two people, plus the third person's self rating
    // and hidden client record. Hidden records count here, while the group of all raters is not
    // added a second time.
    EXPECT_TRUE(team.contains(QStringLiteral("Оцениваемых: 3, записей: 7."))) << team.toStdString();
    for (const summary::PersonSummary &p : people)
        EXPECT_TRUE(team.contains(p.subjectName)) << p.subjectName.toStdString();
    // 9,5 and 8,5 come from the first person's row, 6,0 from the second's, and 7,8 and 7,2 are
    // means over the team.
    for (const QString &figure : { QStringLiteral("9,5"), QStringLiteral("8,5"), QStringLiteral("6,0"),
             QStringLiteral("7,8"), QStringLiteral("7,2") })
        EXPECT_TRUE(team.contains(figure)) << figure.toStdString();
    // 7.25 rounded half up would read 7,3.
    EXPECT_FALSE(team.contains(QStringLiteral("7,3")));
    EXPECT_TRUE(team.contains(QStringLiteral("Все оцениваемые")));
    EXPECT_TRUE(team.contains(QStringLiteral("Число оцениваемых")));
    // The profile: competency 1 highest, 3 next, then the others at 7,0.
    const qsizetype profile = team.indexOf(QStringLiteral("Профиль коллектива"));
    ASSERT_GE(profile, 0);
    // Competency names may also stand before the profile, so places are measured only in the text
    // after its heading.
    const QString rest = team.mid(profile);
    const auto place = [&](int c) { return rest.indexOf(model::competencyNames[std::size_t(c)].trimmed()); };
    EXPECT_LT(place(0), place(2));
    EXPECT_LT(place(2), place(1));
    // Equal means keep the order of the competencies: 2 and 16 both have 7,0.
    EXPECT_LT(place(1), place(15));
    // n is 2 and not 3, because the third person has no shown mean of all raters.
    EXPECT_TRUE(rest.contains(QStringLiteral("7,8 (n = 2)"))) << rest.toStdString();

    EXPECT_TRUE(read[1].contains(people[0].subjectName));
    EXPECT_FALSE(read[1].contains(QStringLiteral("Сводка по коллективу")));

    // One person: the report is that person's alone.
    const QStringList alone = pages(pdfReport({ people[0] }, {}));
    // A summary of a team of one would only repeat the person's own figures.
    EXPECT_FALSE(alone.join(u' ').contains(QStringLiteral("Сводка по коллективу")));
}

TEST_F(PdfText, ManyPeopleContinueTheMapWithItsHeader)
{
    std::vector<summary::PersonSummary> people;
    // Numbers are padded to two digits, so no name is the beginning of another and the count below
    // is exact. The scores run 1 to 13 and start again: i = 12 gives 13, i = 13 gives 1.
    for (int i = 0; i < 80; ++i)
        people.push_back(ratedTwice(QStringLiteral("Сотрудник №%1").arg(i + 1, 2, 10, QLatin1Char('0')),
            uniformGroup(3, 1 + i % 13)));
    const QStringList read = pages(pdfReport(people, {}));
    // The team part is the run of pages at the start that carry its heading; the first page
    // without it opens the first person's report.
    const auto first = std::find_if(read.begin(), read.end(),
        [](const QString &page) { return !page.contains(QStringLiteral("Сводка по коллективу")); });
    const qsizetype teamPages = first - read.begin();
    ASSERT_GE(teamPages, 3);
    for (qsizetype i = 0; i < teamPages; ++i) {
        // The row of column numbers has to come again on each page, or the cells of a later page
        // could not be told apart.
        EXPECT_TRUE(read[i].contains(QStringLiteral("Оцениваемый 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16")))
            << i;
        EXPECT_TRUE(read[i].contains(QStringLiteral("стр. ") + QString::number(i + 1))) << i;
    }
    EXPECT_TRUE(read[1].contains(QStringLiteral("(продолжение)")));
    for (int i = 0; i < 80; ++i) {
        const QString name = people[std::size_t(i)].subjectName;
        // Exactly once: a row lost at a page break gives 0, a row repeated after it gives 2.
        EXPECT_EQ(
            std::count_if(read.begin(), first, [&](const QString &page) { return page.contains(name); }), 1)
            << i;
    }
    EXPECT_TRUE(first->contains(QStringLiteral("Сотрудник №01")));
    // Each person's part counts its pages from 1 again, after the team's own numbering.
    EXPECT_TRUE(first->contains(QStringLiteral("стр. 1")));
}

TEST_F(PdfText, TextLongerThanAPageGoesOnOverTheNextOne)
{
    summary::PersonSummary person = test::samplePerson();
    // A single paragraph of 2500 words fits on no page. The last word is a marker that shows
    // whether the end of the text got through.
    person.subjectJob = QStringLiteral("слово ").repeated(2500) + QStringLiteral("КОНЕЦ");
    const QStringList read = pages(pdfReport({ person }, {}));
    ASSERT_GE(read.size(), 3);
    // The marker must not be on the first page; otherwise the text would have been squeezed or cut
    // instead of carried on.
    EXPECT_FALSE(read[0].contains(QStringLiteral("КОНЕЦ")));
    const QString text = read.join(u' ');
    EXPECT_GE(text.count(QStringLiteral("слово")), 2500) << "the chart header adds a few, cut short";
    EXPECT_TRUE(text.contains(QStringLiteral("КОНЕЦ")));
    // What follows the long paragraph is still printed, down to the last competency.
    EXPECT_TRUE(text.contains(model::competencyNames[15].trimmed()));
}

// One record in which the first competency has its own score and the others share one. A score of
// 0 leaves a competency unrated. Name and job never change, so all these records belong to one
// person.
records::LoadedRecord loaded(int form, int score, int firstScore)
{
    records::LoadedRecord r;
    r.formKind = form;
    r.subjectName = QStringLiteral("Орлова Е.В.");
    r.subjectJob = QStringLiteral("Главный бухгалтер");
    r.dateText = QStringLiteral("22.12.2026");
    r.assessorRead = session::hasAssessor(form);
    // Each by an assessor of their own: one assessor's records of a form count once.
    static int assessors = 0;
    // The counter lives on between calls, so no two records share an assessor, not even across
    // tests. Records without an assessor leave it alone.
    if (r.assessorRead)
        r.assessorName = QStringLiteral("Оценивающий %1").arg(++assessors);
    r.scores.fill(static_cast<session::Score>(score));
    r.scores[0] = static_cast<session::Score>(firstScore);
    return r;
}

TEST_F(PdfText, FiguresOfARealSummary)
{
    summary::SummaryBuilder builder;
    builder.add(loaded(session::SelfAssessment, 12, 13));
    builder.add(loaded(session::ByManager, 7, 6));
    builder.add(loaded(session::BySubordinate, 8, 7));
    builder.add(loaded(session::BySubordinate, 8, 8));
    builder.add(loaded(session::BySubordinate, 9, 8));
    builder.add(loaded(session::ByColleague, 1, 1)); // hidden: one colleague of three needed
    const std::vector<summary::PersonSummary> people = builder.people();
    // Six records about the same name and job must come together as one person.
    ASSERT_EQ(people.size(), 1u);

    const QString text = pages(pdfReport(people, {})).join(u' ');
    EXPECT_TRUE(text.contains(QStringLiteral("Без учета оставлено: 1 запись"))) << text.toStdString();
    // All raters on the first competency: (6 + 7 + 8 + 8) / 4 = 7.25, shown
    // 7,2 and standing for position 7; the others (7 + 8 + 8 + 9) / 4 = 8,0.
    EXPECT_TRUE(text.contains(QStringLiteral("Широта зрения — среднее 7,2, позиция 7")))
        << text.toStdString();
    // The other fifteen competencies all have this mean; the second one stands for them.
    EXPECT_TRUE(text.contains(QStringLiteral("Рассудительность — среднее 8,0, позиция 8")));
    // Self 13 against 7.25: a blind spot of 5.75, shown with its sign.
    EXPECT_TRUE(text.contains(
        QStringLiteral("Слепая зона: 1. Широта зрения — самооценка 13,0, все оценивающие 7,2, разница +5,8")))
        << text.toStdString();
}

// Self 12 (13 on the first), manager 7 (6), subordinates 8 (7), 8 (8),
// 9 (8), and one colleague, hidden, whose ratings are given.
std::vector<summary::PersonSummary> circleWithHiddenColleague(int colleague)
{
    summary::SummaryBuilder builder;
    builder.add(loaded(session::SelfAssessment, 12, 13));
    builder.add(loaded(session::ByManager, 7, 6));
    builder.add(loaded(session::BySubordinate, 8, 7));
    builder.add(loaded(session::BySubordinate, 8, 8));
    builder.add(loaded(session::BySubordinate, 9, 8));
    // One colleague is fewer than the three needed, so this record is hidden whatever its rating.
    // The parameter lets a test change the rating and look for a trace of it.
    builder.add(loaded(session::ByColleague, colleague, colleague));
    return builder.people();
}

TEST_F(PdfText, AgreementStandsBesideEachMeanAndAllRatersShowTheirDistribution)
{
    const QString text = pages(pdfReport(circleWithHiddenColleague(1), {})).join(u' ');
    // Competency 1. Subordinates 7, 8, 8: s² = (3·177 − 23²) / 6 = 1/3,
    // r_wg = 1 − 1/42 = 0,976. All 6, 7, 8, 8: s² = (4·213 − 29²) / 12 =
    // 11/12, r_wg = 0,934, s = 0,957. One rating has no agreement.
    EXPECT_TRUE(text.contains(QStringLiteral("1. Широта зрения 13,0 1 — 6,0 1 — 7,7 3 0,97 7,2 4 0,93")))
        << text.toStdString();
    // Thirteen cells, one for each position: five dots for 1 to 5, then one 6, one 7 and two 8s,
    // then five dots for 9 to 13.
    EXPECT_TRUE(text.contains(QStringLiteral("1. Широта зрения · · · · · 1 1 2 · · · · · 0,96 высокое")))
        << text.toStdString();
    // Competency 2, all 7, 8, 8, 9: s² = (4·258 − 32²) / 12 = 2/3, s = 0,816.
    EXPECT_TRUE(text.contains(QStringLiteral("2. Рассудительность · · · · · · 1 2 1 · · · · 0,82 высокое")));
    // The words for agreement are explained with their limits. Each limit belongs to the higher
    // word: 0,71 already counts as high.
    EXPECT_TRUE(text.contains(QStringLiteral("от 0,71 — высокое, от 0,51 — умеренное, ниже — низкое")));
}

TEST_F(PdfText, WindowOfSelfAndOthersPlacesEachCompetency)
{
    // The self mean is (13 + 15 * 12) / 16 = 12.0625 and the mean of all raters (7.25 + 15 * 8) /
    // 16 = 7.953. Each side is measured against its own mean and not against the middle of the
    // scale.
    const QString text = pages(pdfReport(circleWithHiddenColleague(1), {})).join(u' ');
    // Self: 13 above the mean of 12,06, the 12s below it. All raters: 7,25
    // below their mean of 7,95, the 8s above it.
    EXPECT_TRUE(text.contains(QStringLiteral("Окно самооценки и оценки окружающих")));
    // Above the own mean in the self rating and below it for the others means overrated. The
    // reverse, 12 below 12.06 and 8 above 7.95, puts the other fifteen among the underrated.
    EXPECT_TRUE(text.contains(QStringLiteral("Переоценённые: 1. Широта зрения."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Недооценённые: 2. Рассудительность; 3. Воздействие;")));
    EXPECT_TRUE(text.contains(QStringLiteral("15. Управление проектами; 16. Управление изменениями.")));
    // An empty field is still named and says that it holds nothing.
    EXPECT_TRUE(text.contains(QStringLiteral("Признанные сильные стороны: нет.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Признанные зоны развития: нет.")));
    // The picture's fields with their numbers.
    EXPECT_TRUE(text.contains(QStringLiteral("2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16")));
    // The picture names the self mean it was divided at: 12.0625, written 12,1.
    EXPECT_TRUE(text.contains(QStringLiteral("по 16 компетенциям (12,1)"))) << text.toStdString();
}

TEST_F(PdfText, WithoutSelfOrOthersTheWindowSaysWhyThereIsNone)
{
    summary::PersonSummary noSelf = test::samplePerson();
    at(noSelf, RaterGroup::Self) = {};
    // The gaps compare the self rating with the others. The builder is not run again here, so they
    // have to be removed together with the self figures.
    noSelf.gaps.clear();
    const QString withoutSelf = pages(pdfReport({ noSelf }, {})).join(u' ');
    EXPECT_TRUE(
        withoutSelf.contains(QStringLiteral("Окна самооценки и оценки окружающих нет: нет самооценки.")))
        << withoutSelf.toStdString();
    // The one client record is hidden, so there is a self rating but nothing to set against it.
    const QString selfAlone = pages(pdfReport({ selfOnlyPerson() }, {})).join(u' ');
    EXPECT_TRUE(selfAlone.contains(QStringLiteral(
        "Окна самооценки и оценки окружающих нет: нет ни одной показанной оценки других оценивающих.")))
        << selfAlone.toStdString();
    // With no shown rating from others there is nothing to distribute, and the section is left out
    // with its heading.
    EXPECT_FALSE(selfAlone.contains(QStringLiteral("Распределение оценок всех оценивающих")));
}

// The hidden colleague's ratings enter no figure on any page, the agreement
// and the distribution included.
TEST_F(PdfText, RatingsOfAHiddenGroupChangeNoPage)
{
    // Read once with the hidden rating 1 and compared with 7 and 13, page by page. A hidden rating
    // that slipped into any mean, count or spread would change some figure.
    const QStringList read = pages(pdfReport(circleWithHiddenColleague(1), {}));
    for (const int colleague : { 7, 13 })
        EXPECT_EQ(pages(pdfReport(circleWithHiddenColleague(colleague), {})), read) << colleague;
}

summary::PersonSummary summarized(const std::vector<records::LoadedRecord> &records)
{
    summary::SummaryBuilder builder;
    for (const records::LoadedRecord &r : records)
        builder.add(r);
    // All records are about one person; an empty list would make at() throw.
    return builder.people().at(0);
}

TEST_F(PdfText, CompetencyTooFewRatedIsNamedAndItsRatingsChangeNothing)
{
    // Three colleagues, two of whom left competency 1 unrated.
    const auto text = [this](int lone) {
        // Three colleagues make the group large enough to be shown, but competency 1 has a single
        // rating, given by the parameter. So one cell is hidden inside a group that is otherwise
        // shown.
        return pages(pdfReport({ summarized({ loaded(session::SelfAssessment, 8, 8),
                                   loaded(session::ByColleague, 6, lone), loaded(session::ByColleague, 7, 0),
                                   loaded(session::ByColleague, 8, 0) }) },
                         {}))
            .join(u' ');
    };
    const QString read = text(10);
    EXPECT_TRUE(read.contains(QStringLiteral("Скрыто, меньше 3 оценок: Коллеги — компетенция 1.")))
        << read.toStdString();
    // The table: self 8,0 of 1, the colleagues' cell hidden, nobody else.
    EXPECT_TRUE(read.contains(QStringLiteral("1. Широта зрения 8,0 1 — скрыто — 0 —"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("1. Широта зрения Оценки скрыты: меньше 3 оценок в группе.")));
    // The lone rating of 10 would show as 10,0 if it were printed as a mean anywhere.
    EXPECT_FALSE(read.contains(QStringLiteral("10,0")));
    // The colleagues' other competencies are shown, so the report must not claim to hold the self
    // rating only.
    EXPECT_FALSE(read.contains(QStringLiteral("только самооценку")));
    // The lowest and the highest score give the same text as 10, so nothing on the page hints at
    // the hidden value.
    for (const int lone : { 1, 13 })
        EXPECT_EQ(text(lone), read) << lone;
}

TEST_F(PdfText, WithoutOthersFiguresThePersonLearnsWhatIsShown)
{
    // Each of three colleagues rated other competencies than the rest.
    std::vector<records::LoadedRecord> apart;
    for (int k = 0; k < 3; ++k) {
        // Starts with nothing rated; the loop below then fills every third competency.
        records::LoadedRecord r = loaded(session::ByColleague, 0, 0);
        // Colleague k rates competencies k, k + 3, k + 6 and so on. Each competency gets one
        // rating, so the group has enough records, yet every cell is hidden.
        for (int c = k; c < 16; c += 3)
            r.scores[static_cast<std::size_t>(c)] = 9;
        apart.push_back(r);
    }
    // A copy is extended, so the list without a self rating stays as it is for the second half.
    std::vector<records::LoadedRecord> withSelf = apart;
    withSelf.push_back(loaded(session::SelfAssessment, 5, 5));

    const QString self = pages(pdfReport({ summarized(withSelf) }, {})).join(u' ');
    EXPECT_TRUE(self.contains(
        QStringLiteral("Ни одна оценка других оценивающих не показана: отчет содержит только самооценку.")))
        << self.toStdString();
    EXPECT_TRUE(self.contains(QStringLiteral("Что стоит за самооценкой")));

    // The same records without the self rating: now no figure is left at all, and the wording has
    // to differ from the case above.
    const QString none = pages(pdfReport({ summarized(apart) }, {})).join(u' ');
    EXPECT_TRUE(none.contains(QStringLiteral(
        "Ни одна оценка не показана, самооценки нет: отчет содержит только число записей по группам.")))
        << none.toStdString();
    EXPECT_FALSE(none.contains(QStringLiteral("самооценку")));
    EXPECT_FALSE(none.contains(QStringLiteral("Что стоит за")));
    // Both reports give the reason and list the hidden competencies.
    for (const QString &text : { self, none })
        EXPECT_TRUE(text.contains(QStringLiteral("Скрыто, меньше 3 оценок: Коллеги — компетенции 1, 2, 3")));
}

TEST_F(PdfText, PersonWithOnlyHiddenRecordsLearnsWhy)
{
    summary::PersonSummary person;
    person.subjectName = QStringLiteral("Белов А.А.");
    // Here the group as a whole is hidden, unlike the tests above, where the group is shown and
    // its competencies are not.
    at(person, RaterGroup::Subordinates).recordCount = 2;
    at(person, RaterGroup::Subordinates).hidden = true;
    person.hiddenRecordCount = 2;
    const QStringList read = pages(pdfReport({ person }, {}));
    // Without figures there is no chart and no table, and the report stays at one page.
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0].contains(QStringLiteral("Белов А.А.")));
    EXPECT_TRUE(read[0].contains(QStringLiteral("Без учета оставлено: 2 записи")));
    EXPECT_TRUE(read[0].contains(QStringLiteral("Ни одна группа не показана"))) << read[0].toStdString();
    // There is no self rating either, so the sentence about a report with only that one would be
    // wrong.
    EXPECT_FALSE(read[0].contains(QStringLiteral("только самооценку")));
}

TEST_F(PdfText, NoPeopleGiveOnePageSayingSo)
{
    const QStringList read = pages(pdfReport({}, {}));
    // An empty list is not an error: it gives a valid document of one page that says so.
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0].contains(QStringLiteral("Нет ни одной прочитанной записи")));
}

// The file is written as the PDF is made, and holds the same pages as the
// report made in memory.
TEST_F(PdfText, WrittenFileIsTheReportMadeInMemory)
{
    const std::vector<summary::PersonSummary> people(3, test::samplePerson());
    const QString path = m_dir.filePath(QStringLiteral("written.pdf"));
    QString error;
    ASSERT_TRUE(writePdfReport(path, people, {}, &error)) << error.toStdString();
    const QByteArray written = readAll(path);
    const QByteArray made = pdfReport(people, {});
    // Sizes and page texts are compared but not the bytes, since each PDF notes the time it was
    // made.
    EXPECT_EQ(written.size(), made.size());
    EXPECT_EQ(pages(written), pages(made));
    // The team's page first, then the three people.
    EXPECT_EQ(pages(written).size(), pages(pdfReport({ people.front() }, {})).size() * 3 + 1);
}

TEST(PdfReportTest, FontsAreEmbedded)
{
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (pdffonts.isEmpty())
        GTEST_SKIP() << "pdffonts (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    QString error;
    ASSERT_TRUE(writePdfReport(path, { test::samplePerson() }, {}, &error)) << error.toStdString();
    QProcess process;
    process.start(pdffonts, { path });
    ASSERT_TRUE(process.waitForFinished(30000));
    const QStringList lines
        = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Two lines of heading are followed by one line for each font; without this check a PDF with
    // no fonts would pass.
    ASSERT_GT(lines.size(), 2) << "a header and at least one font";
    for (const QString &line : lines.mid(2)) {
        // name type... encoding emb sub uni object ID
        const QStringList columns
            = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 6) << line.toStdString();
        // Columns are counted from the right, because the type at the left may consist of several
        // words. The object ID takes the last two columns, before it come uni, sub and emb, so emb
        // is the fifth from the end and uni the third.
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << "embedded: " << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 3], QStringLiteral("yes"))
            << "with a Unicode map: " << line.toStdString();
    }
}

TEST(PdfReportTest, IsA4Portrait)
{
    const QByteArray pdf = pdfReport({ test::samplePerson() }, {});
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    // A4 in points, width before height, on every page.
    const QString text = QString::fromLatin1(pdf);
    const QRegularExpression anyBox(QStringLiteral("/MediaBox \\[[^\\]]*\\]"));
    const QRegularExpression a4(QStringLiteral("/MediaBox \\[0 0 595(\\.0+)? 842(\\.0+)?\\]"));
    // Every page box is counted first, then those of A4 size. Equal numbers mean that no page has
    // another size or lies on its side.
    const auto boxes = text.count(anyBox);
    EXPECT_GE(boxes, 2);
    EXPECT_EQ(text.count(a4), boxes);
}

TEST(PdfReportTest, FailedWriteLeavesTheOldFileWhole)
{
    // A write that fails half-way, also for root: a file size limit.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("отчет.pdf"));
    QString error;
    // A report of no people serves as the old file that has to survive.
    ASSERT_TRUE(writePdfReport(path, {}, {}, &error)) << error.toStdString();
    const QByteArray old = readAll(path);

    struct rlimit limit
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Going over the limit raises this signal, which by default ends the process. Ignored, it
    // leaves the write to fail with an error that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    // Only the soft limit is lowered. The hard one stays, so the old value can be put back without
    // special rights.
    small.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writePdfReport(path, { test::samplePerson() }, {}, &error);
    // The picture goes to the same path, so one old file is put at risk by both writers.
    const bool pngWritten = writeOverlayPng(path, test::samplePerson(), &error);
    // Limit and handler are put back before any check, so that neither the checks nor later tests
    // run under them.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(pngWritten);
    // Both writers put their message into the same string, so what is checked here is the one left
    // by the picture.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_EQ(readAll(path), old);
    // The old file is the only entry, hidden ones included: no temporary file is left by either
    // writer.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("отчет.pdf") });
}

// A failed write is said in Russian, naming the file, by the PDF and the
// picture alike; the PDF stops at it instead of making the pages left.
TEST(PdfReportTest, WriteFailureIsSaidInRussianAndStopsTheReport)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("отчет.pdf"));
    const QString png = dir.filePath(QStringLiteral("рисунок.png"));
    // Many people, so the limit is reached long before the last of them.
    const std::vector<summary::PersonSummary> people(300, test::samplePerson());
    qsizetype done = 0;
    ReportProgress counting;
    // Keeps only the latest count, which tells afterwards how far the report got.
    counting.progress = [&done](qsizetype d, qsizetype) { done = d; };
    QString pdfError, pngError;
    // Both start as true, so the checks below can pass only if the calls were made and returned
    // false.
    bool pdfWritten = true, pngWritten = true;
    {
        // The limit holds for this block only; the checks after it run without it.
        failing_disk::FileSizeLimit limit(16 * 1024);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit on this system";
        pdfWritten = writePdfReport(pdf, people, {}, &pdfError, counting);
        pngWritten = writeOverlayPng(png, test::samplePerson(), &pngError);
    }
    EXPECT_FALSE(pdfWritten);
    EXPECT_FALSE(pngWritten);
    for (const auto &[path, error] : { std::pair { pdf, pdfError }, std::pair { png, pngError } }) {
        // The message is a fixed beginning, the path in the system's form, a colon and then the
        // reason. The size check makes sure that a reason does follow.
        const QString named = QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path)
            + QStringLiteral(": ");
        EXPECT_TRUE(error.startsWith(named) && error.size() > named.size()) << error.toStdString();
    }
    EXPECT_LT(done, qsizetype(people.size())) << "the report was made whole past its failed write";
    // Neither file existed before, so after two failures the folder has to be empty.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Many people: each one counted as it is done, and a cancel between people
// writes nothing and says nothing.
TEST(PdfReportTest, ProgressCountsThePeopleAndCancelWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("отчет.pdf"));
    QString error;
    // An old report is put in place first, to show that a cancel does not touch it.
    ASSERT_TRUE(writePdfReport(path, {}, {}, &error)) << error.toStdString();
    const QByteArray old = readAll(path);
    const std::vector<summary::PersonSummary> people(5, test::samplePerson());

    std::vector<std::pair<qsizetype, qsizetype>> seen;
    ReportProgress counting;
    counting.progress = [&seen](qsizetype done, qsizetype total) { seen.emplace_back(done, total); };
    EXPECT_FALSE(pdfReport(people, {}, counting).isEmpty());
    // One call after each person, with the total unchanged, and none for the start at 0.
    const std::vector<std::pair<qsizetype, qsizetype>> expected { { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 },
        { 5, 5 } };
    EXPECT_EQ(seen, expected);

    std::atomic<bool> cancel { false };
    ReportProgress cancelling;
    cancelling.cancel = &cancel;
    // The flag is raised from inside the callback after the second person, so the cancel falls
    // between two people at a known place.
    cancelling.progress = [&cancel](qsizetype done, qsizetype) { cancel = done == 2; };
    error.clear();
    // A cancel returns false like a failure but leaves the message empty; that is how a caller
    // tells the two apart.
    EXPECT_FALSE(writePdfReport(path, people, {}, &error, cancelling));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("отчет.pdf") });
}

// The sample person under another name and job, for tests in which the figures do not matter.
summary::PersonSummary named(const QString &name, const QString &job = QStringLiteral("Мастер"))
{
    summary::PersonSummary p = test::samplePerson();
    p.subjectName = name;
    p.subjectJob = job;
    return p;
}

// One line of the table: the people's names and the file names they must give, entry by entry.
struct NamesCase
{
    const char *what;
    std::vector<QString> names; // of the people, in order
    QStringList files;
};

TEST(PersonReportFileNames, FollowTheSafeNameRuleAndNumberRepeats)
{
    // Longer than the 120 characters a name is cut to. The two names built from it differ only in
    // their last letter, so after the cut they are equal and the second is numbered. The number is
    // added after the cut and is not itself cut off.
    const QString longName = QStringLiteral("Ж").repeated(200);
    // Names are compared as they stand after cleaning and cutting, without regard to case. A
    // repeat takes the first number that is free: with "(2)" already used by somebody's real name,
    // the next one becomes "(3)".
    const NamesCase cases[] = {
        { "plain", { QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.") },
            { QStringLiteral("Иванов И.И..pdf"), QStringLiteral("Петров П.П..pdf") } },
        { "same name, other job, in the people's order",
            { QStringLiteral("Иванов"), QStringLiteral("Петров"), QStringLiteral("Иванов"),
                QStringLiteral("Иванов") },
            { QStringLiteral("Иванов.pdf"), QStringLiteral("Петров.pdf"), QStringLiteral("Иванов (2).pdf"),
                QStringLiteral("Иванов (3).pdf") } },
        { "unsafe characters, and names equal after the rule",
            { QStringLiteral("Отдел/Иванов"), QStringLiteral("Отдел\\Иванов") },
            { QStringLiteral("Отдел_Иванов.pdf"), QStringLiteral("Отдел_Иванов (2).pdf") } },
        { "names equal but for case are one file on Windows",
            { QStringLiteral("иванов"), QStringLiteral("ИВАНОВ") },
            { QStringLiteral("иванов.pdf"), QStringLiteral("ИВАНОВ (2).pdf") } },
        { "a number a name already has",
            { QStringLiteral("Иванов (2)"), QStringLiteral("Иванов"), QStringLiteral("Иванов") },
            { QStringLiteral("Иванов (2).pdf"), QStringLiteral("Иванов.pdf"),
                QStringLiteral("Иванов (3).pdf") } },
        { "blank and dots only", { QStringLiteral("  "), QStringLiteral("..") },
            { QStringLiteral("Без имени.pdf"), QStringLiteral("__.pdf") } },
        { "long, cut as a record's name", { longName + QStringLiteral("а"), longName + QStringLiteral("б") },
            { longName.left(120) + QStringLiteral(".pdf"),
                longName.left(120) + QStringLiteral(" (2).pdf") } },
    };
    for (const NamesCase &c : cases) {
        std::vector<summary::PersonSummary> people;
        for (const QString &name : c.names)
            people.push_back(named(name));
        // The list has to match in order too, since callers find a person's file by the person's
        // index.
        EXPECT_EQ(personReportFileNames(people), c.files) << c.what;
    }
}

// Hidden files are included, so leftovers show up, and the names come sorted, so the result does
// not depend on the order in which the disk gives them.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// One file a person, each the person's own single report, whatever thread
// made it; a second run gives the same names and replaces the files.
TEST_F(PdfText, FolderHoldsEachPersonsOwnReport)
{
    // The first and the third person share a name and differ in their job, and the last name has
    // characters that cannot stand in a file name.
    const std::vector<summary::PersonSummary> people { named(QStringLiteral("Иванов И.И.")), selfOnlyPerson(),
        named(QStringLiteral("Иванов И.И."), QStringLiteral("Технолог")),
        named(QStringLiteral("Отдел: Петров/Сидоров")) };
    const QString folder = m_dir.filePath(QStringLiteral("отчеты/по людям")); // made, with its parent
    QString error;
    ASSERT_TRUE(writePdfFolder(folder, people, {}, &error)) << error.toStdString();
    const QStringList names = personReportFileNames(people);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[2], QStringLiteral("Иванов И.И. (2).pdf"));
    // File names come in the order of the people, the folder listing by name, so a sorted copy is
    // compared.
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(filesIn(folder), sorted);
    for (std::size_t i = 0; i < people.size(); ++i) {
        // Each file is read through the name at the person's own index, so two files swapped by
        // the threads would not match.
        const QStringList own = pages(readAll(QDir(folder).filePath(names[qsizetype(i)])));
        EXPECT_EQ(own, pages(pdfReport({ people[i] }, {}))) << names[qsizetype(i)].toStdString();
        // The job is what tells the two people of the same name apart.
        EXPECT_TRUE(own.join(u' ').contains(people[i].subjectJob));
    }

    const QString replaced = QDir(folder).filePath(names[1]);
    QFile old(replaced);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Overwrites one report with other content, so the second run has to replace it and cannot
    // simply leave existing files alone.
    old.write("old report");
    old.close();
    ASSERT_TRUE(writePdfFolder(folder, people, {}, &error)) << error.toStdString();
    EXPECT_EQ(filesIn(folder), sorted);
    EXPECT_EQ(pages(readAll(replaced)), pages(pdfReport({ people[1] }, {})));
}

// The changes section of each person, marked by the options' threshold; the
// people of one round only named at the end of a report of several, and a
// person's own file saying only whether that person was there.
TEST_F(PdfText, ChangesSinceTheEarlierRound)
{
    // The first person is in both rounds and rises from 5 to 8. One more person is found only in
    // the earlier round, and another only in the present one.
    const std::vector<summary::PersonSummary> earlier { ratedTwice(QStringLiteral("Алексеева Анна"),
                                                            uniformGroup(3, 5)),
        ratedTwice(QStringLiteral("Гусев Глеб"), uniformGroup(3, 9)) };
    const std::vector<summary::PersonSummary> now { ratedTwice(
                                                        QStringLiteral("Алексеева Анна"), uniformGroup(3, 8)),
        ratedTwice(QStringLiteral("Борисов Борис"), uniformGroup(3, 6)) };
    // The last argument is the smallest change that is marked. A rise of exactly 3 reaches it, as
    // the limit itself counts.
    const summary::RoundComparison changes = summary::compareRounds(earlier, {}, now, {}, 3);
    const summary::SummaryOptions options;

    const QStringList report = pages(pdfReport(now, options, {}, &changes));
    const QString all = report.join(u' ');
    EXPECT_TRUE(all.contains(QStringLiteral("отмечено изменение от 3 позиций"))) << all.toStdString();
    EXPECT_TRUE(all.contains(
        QStringLiteral("Выросло: 1. Широта зрения — Руководитель, было 5,0, стало 8,0, изменение +3,0.")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Оцениваемого нет в прошлой оценке")));
    // The people found in one round only are listed on the last page, with their jobs.
    EXPECT_TRUE(report.last().contains(QStringLiteral("нет в прошлой оценке Борисов Борис, Мастер")))
        << report.last().toStdString();
    EXPECT_TRUE(report.last().contains(QStringLiteral("нет в этой оценке Гусев Глеб, Мастер")))
        << report.last().toStdString();

    // With a single person the closing list is left out: the report may go to that person, and
    // others' names have no place in it.
    const QString alone = pages(pdfReport({ now[0] }, options, {}, &changes)).join(u' ');
    EXPECT_TRUE(alone.contains(QStringLiteral("Изменения с прошлой оценки")));
    EXPECT_FALSE(alone.contains(QStringLiteral("Гусев"))) << alone.toStdString();

    // The same rise of 3 is below a threshold of 4, so nothing is marked and the section says so.
    const summary::RoundComparison higher = summary::compareRounds(earlier, {}, now, {}, 4);
    const QString unmarked = pages(pdfReport({ now[0] }, options, {}, &higher)).join(u' ');
    EXPECT_TRUE(unmarked.contains(QStringLiteral("Отмеченных изменений нет."))) << unmarked.toStdString();
}

TEST(PdfFolderTest, ProgressCountsTheFilesAndCancelLeavesOnlyWholeOnes)
{
    QTemporaryDir dir;
    std::vector<summary::PersonSummary> people;
    for (int i = 0; i < 40; ++i)
        people.push_back(named(QStringLiteral("Человек %1").arg(i)));
    std::mutex guard;
    std::vector<std::pair<qsizetype, qsizetype>> seen;
    ReportProgress counting;
    counting.progress = [&](qsizetype done, qsizetype total) {
        // Only tries the lock. Waiting for it would let two overlapping calls pass one after the
        // other and hide the overlap this test looks for.
        const std::unique_lock lock(guard, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock()) << "two progress calls at once";
        seen.emplace_back(done, total);
    };
    QString error;
    ASSERT_TRUE(writePdfFolder(dir.filePath(QStringLiteral("все")), people, {}, &error, counting))
        << error.toStdString();
    std::vector<std::pair<qsizetype, qsizetype>> expected;
    for (qsizetype i = 1; i <= 40; ++i)
        expected.emplace_back(i, 40);
    // Counts arrive in order, 1 to 40, whichever thread finishes first.
    EXPECT_EQ(seen, expected);

    std::atomic<bool> cancel { false };
    ReportProgress cancelling;
    cancelling.cancel = &cancel;
    qsizetype counted = 0;
    cancelling.progress = [&](qsizetype done, qsizetype) {
        counted = done;
        // Files already under way may still be finished after the third, so the number written is
        // not fixed. It is compared with the last count instead.
        cancel = done >= 3;
    };
    const QString folder = dir.filePath(QStringLiteral("прервано"));
    EXPECT_FALSE(writePdfFolder(folder, people, {}, &error, cancelling));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList files = filesIn(folder);
    // Fewer than all, so the cancel did stop the work.
    EXPECT_LT(files.size(), 40);
    EXPECT_EQ(files.size(), counted) << "every file written counted, no other left";
    for (const QString &name : files) {
        const QByteArray pdf = readAll(QDir(folder).filePath(name));
        // A PDF begins with its version mark and ends with an end mark. A file cut short would
        // lack the second; the line end after it is trimmed.
        EXPECT_TRUE(pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF")) << name.toStdString();
    }
}

// A person's report is the same bytes, bar the time it was made, whatever
// its thread made before: alone, after a report of many and a chart picture.
TEST(PdfReportTest, APersonsReportIsTheSameBytesWhateverItsThreadMadeBefore)
{
    // Takes out the creation date, the one part that differs between two runs, and leaves the rest
    // byte for byte.
    const auto timeless = [](const QByteArray &pdf) {
        static const QRegularExpression made(QStringLiteral("/CreationDate \\(D:[0-9Z+'-]*\\)"));
        return QString::fromLatin1(pdf).remove(made);
    };
    const std::vector<summary::PersonSummary> people { test::samplePerson(), selfOnlyPerson(),
        named(QStringLiteral("Иванов И.И.")) };
    QStringList alone;
    for (const summary::PersonSummary &person : people)
        alone << timeless(pdfReport({ person }, {}));
    // If the pattern missed the date, the comparisons below would depend on the clock.
    ASSERT_FALSE(alone[0].contains(QStringLiteral("/CreationDate"))) << "the time left out";

    // These two calls are here for what they may leave behind in the thread, such as fonts already
    // used; their own results are only checked for not being empty.
    EXPECT_FALSE(pdfReport(people, {}).isEmpty());
    EXPECT_FALSE(renderOverlayChart(people[0]).isNull());
    // Each report is made again and compared with the one made before the large report and the
    // picture.
    for (std::size_t i = 0; i < people.size(); ++i)
        EXPECT_EQ(timeless(pdfReport({ people[i] }, {})), alone[qsizetype(i)]) << i;
}

// People made in one document and cut apart: each part is that person's
// report page for page, and a sound PDF that cuts again.
TEST_F(PdfText, EachPersonCutFromOneDocumentIsThatPersonsReport)
{
    const std::vector<summary::PersonSummary> people { test::samplePerson(), selfOnlyPerson(),
        named(QStringLiteral("Кузнецов К.К."), QStringLiteral("Технолог")) };
    std::vector<int> pageStarts;
    const QByteArray whole = pdfOfEachAlone(people, {}, {}, &pageStarts);
    // One entry more than there are people: entry i is the first page of person i, and the last
    // entry is the number of all pages.
    ASSERT_EQ(pageStarts.size(), people.size() + 1);
    EXPECT_EQ(qsizetype(pageStarts.back()), pages(whole).size());
    const std::vector<QByteArray> parts = splitPdfByPages(whole, pageStarts);
    ASSERT_EQ(parts.size(), people.size());
    for (std::size_t i = 0; i < people.size(); ++i) {
        SCOPED_TRACE(people[i].subjectName.toStdString());
        const QStringList own = pages(parts[i]);
        EXPECT_EQ(own, pages(pdfReport({ people[i] }, {})));
        // The difference of two neighbouring starts is the length of that person's part.
        EXPECT_EQ(own.size(), pageStarts[i + 1] - pageStarts[i]);
        // Nobody else's name on the pages, and the fonts go with them.
        for (std::size_t j = 0; j < people.size(); ++j) {
            // The own name is left out of the search; each other name must be absent from all
            // pages of the part.
            if (j != i) {
                EXPECT_FALSE(own.join(u' ').contains(people[j].subjectName)) << j;
            }
        }
        // This key holds an embedded TrueType font, so the part does not depend on the document it
        // was cut from.
        EXPECT_TRUE(parts[i].contains("/FontFile2"));
        // The part is read once more by the same cutter, as a single run over all its pages. That
        // works only if its tables and lengths are right again.
        EXPECT_EQ(splitPdfByPages(parts[i], { 0, int(own.size()) }).size(), std::size_t(1));
    }
}

TEST(PdfSplitTest, APdfNotAsTheWriterMakesItIsNotCut)
{
    const std::vector<summary::PersonSummary> people { test::samplePerson(),
        named(QStringLiteral("Иванов")) };
    std::vector<int> starts;
    const QByteArray whole = pdfOfEachAlone(people, {}, {}, &starts);
    // The untouched document does get cut, so each refusal below is due to the one thing changed
    // in that case.
    ASSERT_EQ(splitPdfByPages(whole, starts).size(), std::size_t(2));
    const int pages = starts.back();
    QByteArray noXref = whole;
    // One letter changes and the length stays the same, so all offsets remain true and only the
    // keyword cannot be found.
    noXref.replace("startxref", "startXref");
    QByteArray lengthWrong = whole;
    const qsizetype length = lengthWrong.indexOf("/Length1 ");
    ASSERT_GE(length, 0);
    // "stream" and its line end are 7 bytes, so the padding goes in at the start of the font data.
    // The stream is then 7 bytes longer than its stated length, and everything behind it is
    // shifted.
    lengthWrong.insert(lengthWrong.indexOf("stream\n", length) + 7, "padding");
    // The first five cases damage the document and keep good page starts, the others keep the
    // document and give wrong starts. Valid starts begin at 0, rise strictly and end at the number
    // of pages.
    const struct
    {
        const char *name;
        QByteArray pdf;
        std::vector<int> starts;
    } cases[] = {
        { "nothing", QByteArray(), starts },
        { "not a PDF", QByteArray("%PDF-1.4\nhello\n%%EOF\n"), starts },
        { "cut short", whole.first(whole.size() / 2), starts },
        { "no cross-reference table", noXref, starts },
        { "a stream longer than it says", lengthWrong, starts },
        { "more pages counted", whole, { 0, starts[1], pages + 1 } },
        { "a run of no pages", whole, { 0, 0, pages } },
        { "not from the first page", whole, { 1, pages } },
        { "runs out of order", whole, { 0, pages, starts[1] } },
        { "one number only", whole, { pages } },
    };
    // An empty result is how the cutter refuses; it gives no partial list.
    for (const auto &c : cases)
        EXPECT_TRUE(splitPdfByPages(c.pdf, c.starts).empty()) << c.name;
}

// Enough people that several go to a document on any number of cores: each
// file still holds its own person, under its own name.
TEST_F(PdfText, AFolderOfManyHoldsEachPersonsOwnPages)
{
    std::vector<summary::PersonSummary> people;
    // Padded to two digits, so no name is contained in another.
    for (int i = 0; i < 40; ++i)
        people.push_back(named(QStringLiteral("Человек %1").arg(i, 2, 10, QLatin1Char('0'))));
    const QString folder = m_dir.filePath(QStringLiteral("многие"));
    QString error;
    ASSERT_TRUE(writePdfFolder(folder, people, {}, &error)) << error.toStdString();
    const QStringList names = personReportFileNames(people);
    for (std::size_t i = 0; i < people.size(); ++i) {
        // Compared with a report made for the person alone, so neither the common document nor the
        // cutting may show in the file.
        EXPECT_EQ(
            pages(readAll(QDir(folder).filePath(names[qsizetype(i)]))), pages(pdfReport({ people[i] }, {})))
            << names[qsizetype(i)].toStdString();
    }
}

TEST(PdfFolderTest, FailedWriteLeavesNoHalfFileAndSaysWhy)
{
    QTemporaryDir dir;
    const std::vector<summary::PersonSummary> people { named(QStringLiteral("Иванов")),
        named(QStringLiteral("Петров")), named(QStringLiteral("Сидоров")) };
    const QString folder = dir.filePath(QStringLiteral("отчеты"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ivanov = QDir(folder).filePath(QStringLiteral("Иванов.pdf"));
    QFile old(ivanov);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The first person already has a file with known content, the others have none. After the
    // failure this shows both that old files stay and that no new ones appear.
    old.write("old report");
    old.close();

    QString error;
    bool written = true;
    {
        const failing_disk::FileSizeLimit limit(1024); // far less than a report
        if (!limit.active())
            GTEST_SKIP() << "no file size limit here";
        written = writePdfFolder(folder, people, {}, &error);
    }
    EXPECT_FALSE(written);
    // The folder and then a file name with its reason are expected. Which person's file is named
    // is left open here.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(folder))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral(".pdf: ")))
        << "the file and the reason: " << error.toStdString();
    // Only the old file is listed, with its old content: no new report, whole or half, and no
    // temporary file.
    EXPECT_EQ(filesIn(folder), QStringList { QStringLiteral("Иванов.pdf") });
    EXPECT_EQ(readAll(ivanov), QByteArray("old report"));

    // A file where the folder should be: nothing is written, and the user learns why.
    const QString blocked = dir.filePath(QStringLiteral("файл"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path exists but is a plain file, so the folder cannot be made. The message names that
    // path and says that a file is in the way.
    EXPECT_FALSE(writePdfFolder(blocked, people, {}, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(blocked))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("есть файл"))) << error.toStdString();
}

} // namespace
} // namespace korvel::report
