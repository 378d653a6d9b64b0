// The figures of the circle of raters, case by case: what is counted, what
// the anonymity rule hides, the gaps and the top and bottom three.

#include "SummaryFixtures.h"
#include "model/Windows1251.h"
#include "summary/Summary.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace korvel;
using namespace korvel::summary;
using namespace korvel::summary::testing;

namespace {

// One subject for most planned records: name and job together make the key a person is grouped by,
// so records sharing both gather into one PersonSummary and a case can speak of a single person.
constexpr const char *Name = "Иванов И.И.";
constexpr const char *Job = "Менеджер";

// What one rater group must report. The record count stands even when the group is hidden: two
// subordinates under a minimum of three are expected as 2 records with hidden set.
struct GroupExpected
{
    RaterGroup group;
    int records;
    bool hidden;
};

// What one cell, a group crossed with a competency, must report. A count of 0 has two distinct
// meanings told apart by the hidden flag: nobody rated the competency, or too few did and the
// rating is withheld.
struct FigureExpected
{
    RaterGroup group;
    // Counted from 0, as an index into the group's competencies. Failure messages and the remarks
    // in the table count from 1, so index 4 is reported as competency 5.
    int competency;
    int count;
    double mean; // checked when count > 0
    int minimum;
    int maximum;
    bool hidden = false; // by the anonymity rule, in a shown group
};

struct FigureCase
{
    const char *name;
    int minimumRaters;
    int gapThreshold;
    // Added in this order to a single builder. They must all resolve to one person, since the test
    // stops unless exactly one summary comes out.
    std::vector<PlannedRecord> records;
    std::vector<GroupExpected> groups; // groups not listed have no records
    std::vector<FigureExpected> figures;
    // Records in groups hidden as a whole, summed over those groups: two colleagues and one
    // subordinate under a minimum of three give 3. Records of a shown group whose single cells are
    // hidden add nothing here.
    int hiddenRecords;
    // Pairs of a competency index, counted from 0, and its mark. A listed competency must also
    // have a gap at all; an unlisted one may lack a gap or have one marked None.
    std::vector<std::pair<int, GapMark>> marks; // competencies not listed are unmarked
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FigureCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const FigureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has no state of its own; it ties the parameter type to the TEST_P body, and its name must match
// the one used in the instantiation below.
class Figures : public ::testing::TestWithParam<FigureCase>
{
};

// Builds the summary of one planned case and checks it from two sides: rules that hold for
// whichever case is run, such as no count in a group that is not shown, and then the figures the
// case lists. A new case is therefore held to the general rules even if it lists no figures.
TEST_P(Figures, OfOnePerson)
{
    const FigureCase &c = GetParam();
    SummaryOptions options;
    options.minimumRaters = c.minimumRaters;
    options.gapThreshold = c.gapThreshold;
    SummaryBuilder builder(options);
    for (const PlannedRecord &plan : c.records)
        builder.add(recordOf(plan));
    const std::vector<PersonSummary> people = builder.people();
    // An assertion that stops the test, because the next line indexes the first element. It also
    // proves that differing spellings in a case were folded into one person.
    ASSERT_EQ(people.size(), 1u);
    const PersonSummary &p = people[0];

    for (int g = 0; g < RaterGroupCount; ++g) {
        // Starts from an empty, unhidden group, so a group the case leaves out is still checked. A
        // group without records must not count as hidden: nothing is being withheld.
        GroupExpected expected { RaterGroup(g), 0, false };
        for (const GroupExpected &e : c.groups) {
            if (e.group == RaterGroup(g))
                expected = e;
        }
        const GroupFigures &f = p.group(RaterGroup(g));
        EXPECT_EQ(f.recordCount, expected.records) << utf8(raterGroupName(RaterGroup(g)));
        EXPECT_EQ(f.hidden, expected.hidden) << utf8(raterGroupName(RaterGroup(g)));
        // A group may report its number of records while it is not shown, but no cell may carry a
        // count, or its ratings could be read from the summary.
        if (!f.shown()) {
            for (const CompetencyFigures &cf : f.competencies)
                EXPECT_EQ(cf.count, 0) << utf8(raterGroupName(RaterGroup(g))) << " shows nothing";
        }
        for (const CompetencyFigures &cf : f.competencies) {
            if (cf.hidden) {
                EXPECT_EQ(cf.count, 0)
                    << utf8(raterGroupName(RaterGroup(g))) << ": a hidden cell shows nothing";
            }
            // The minimum does not apply to cells of these groups. A lone manager's rating is
            // shown even with a minimum of 99, and the cells of AllRaters are built from what the
            // other groups may show, so an empty one there is unrated rather than hidden.
            if (RaterGroup(g) == RaterGroup::Self || RaterGroup(g) == RaterGroup::Manager
                || RaterGroup(g) == RaterGroup::AllRaters) {
                EXPECT_FALSE(cf.hidden) << utf8(raterGroupName(RaterGroup(g)));
            }
        }
    }
    for (const FigureExpected &e : c.figures) {
        // The index is used unchecked, so a case must name a competency that exists.
        const CompetencyFigures &f = p.group(e.group).competencies[std::size_t(e.competency)];
        const std::string where
            = utf8(raterGroupName(e.group)) + ", competency " + std::to_string(e.competency + 1);
        EXPECT_EQ(f.count, e.count) << where;
        EXPECT_EQ(f.hidden, e.hidden) << where;
        // With no ratings there is no mean, minimum or maximum to speak of; the zeros written in
        // such rows only fill the places and are not compared.
        if (e.count > 0) {
            EXPECT_DOUBLE_EQ(f.mean, e.mean) << where;
            EXPECT_EQ(f.minimum, e.minimum) << where;
            EXPECT_EQ(f.maximum, e.maximum) << where;
        }
    }
    EXPECT_EQ(p.hiddenRecordCount, c.hiddenRecords);
    const auto &others = p.group(RaterGroup::AllRaters).competencies;
    // The flag is held to the cells of AllRaters and not to its record count. The group can have
    // records and still leave nothing to compare with, when each of its cells has a count of 0.
    EXPECT_EQ(p.selfOnly(),
        std::none_of(others.begin(), others.end(), [](const CompetencyFigures &f) { return f.count > 0; }));

    // Walks the gaps that came out, so a mark the case does not list fails here as an unexpected
    // one.
    for (const CompetencyGap &gap : p.gaps) {
        GapMark expected = GapMark::None;
        for (const auto &[competency, mark] : c.marks) {
            if (competency == gap.competency)
                expected = mark;
        }
        EXPECT_EQ(gap.mark, expected) << "competency " << gap.competency + 1 << ", gap " << gap.gap;
        // The sign carries meaning: positive when the person rates himself above the others. Self
        // 9 against others 5 gives 4, a blind spot at a threshold of 4; 1 against 5 gives -4, a
        // hidden strength.
        EXPECT_DOUBLE_EQ(gap.gap, gap.self - gap.others);
    }
    // The loop above sees only gaps that exist, so a marked competency that produced no gap at all
    // would pass unnoticed without this second walk.
    for (const auto &[competency, mark] : c.marks) {
        const bool listed = std::any_of(
            p.gaps.begin(), p.gaps.end(), [&](const CompetencyGap &g) { return g.competency == competency; });
        EXPECT_TRUE(listed) << "competency " << competency + 1 << " has no gap";
    }
}

// The self record and one of each outside form, for cases that need others.
const PlannedRecord Self7 { S, Name, Job, scores(7) };

// scores(v, {{i, x}}) gives v throughout except x at index i, and a 0 is no rating: managers with
// 9 and 3 average 6 on competency 1, but where the first left a 0 the mean is 3 from one rating,
// not 1.5. In GroupAtMinimumIsShown the subordinates give (13 + 12 + 2) / 3 = 9 and all raters (6
// + 27) / 4 = 8.25, a mean over ratings and not over group means. Case names become test names, so
// they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, Figures,
    ::testing::Values(FigureCase { "UnratedCountsNowhere", 3, 4,
                          { { S, Name, Job, scores(5, { { 0, 0 } }) },
                              { M, Name, Job, scores(9, { { 1, 0 } }) }, { M, Name, Job, scores(3) } },
                          { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 2, false },
                              { RaterGroup::AllRaters, 2, false } },
                          { { RaterGroup::Self, 0, 0, 0, 0, 0 }, { RaterGroup::Self, 1, 1, 5, 5, 5 },
                              { RaterGroup::Manager, 0, 2, 6, 3, 9 }, { RaterGroup::Manager, 1, 1, 3, 3, 3 },
                              { RaterGroup::AllRaters, 1, 1, 3, 3, 3 } },
                          0, {} },
        FigureCase { "GroupOneBelowMinimumIsHidden", 3, 4,
            { Self7, { M, Name, Job, scores(6) }, { Sub, Name, Job, scores(13) },
                { Sub, Name, Job, scores(12) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 1, false },
                { RaterGroup::Subordinates, 2, true }, { RaterGroup::AllRaters, 1, false } },
            { { RaterGroup::AllRaters, 4, 1, 6, 6, 6 } }, 2, {} },
        FigureCase { "GroupAtMinimumIsShown", 3, 4,
            { Self7, { M, Name, Job, scores(6) }, { Sub, Name, Job, scores(13) },
                { Sub, Name, Job, scores(12) }, { Sub, Name, Job, scores(2) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 1, false },
                { RaterGroup::Subordinates, 3, false }, { RaterGroup::AllRaters, 4, false } },
            { { RaterGroup::Subordinates, 4, 3, 9, 2, 13 }, { RaterGroup::AllRaters, 4, 4, 8.25, 2, 13 } }, 0,
            {} },
        FigureCase { "HiddenGroupsStayOutOfAllRaters", 3, 4,
            { { Col, Name, Job, scores(13) }, { Col, Name, Job, scores(13) }, { Cli, Name, Job, scores(1) },
                { Cli, Name, Job, scores(2) }, { Cli, Name, Job, scores(3) },
                { Sub, Name, Job, scores(13) } },
            { { RaterGroup::Colleagues, 2, true }, { RaterGroup::Clients, 3, false },
                { RaterGroup::Subordinates, 1, true }, { RaterGroup::AllRaters, 3, false } },
            { { RaterGroup::AllRaters, 0, 3, 2, 1, 3 }, { RaterGroup::AllRaters, 15, 3, 2, 1, 3 } }, 3, {} },
        FigureCase { "ManagerShownWithOneRecordWhateverTheMinimum", 99, 4,
            { Self7, { M, Name, Job, scores(4) }, { Cli, Name, Job, scores(10) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 1, false },
                { RaterGroup::Clients, 1, true }, { RaterGroup::AllRaters, 1, false } },
            { { RaterGroup::Manager, 3, 1, 4, 4, 4 }, { RaterGroup::AllRaters, 3, 1, 4, 4, 4 } }, 1,
            // 7 - 4 = 3 is below the threshold of 4
            {} },
        FigureCase { "MinimumOfOneShowsASingleColleague", 1, 4, { { Col, Name, Job, scores(8) } },
            { { RaterGroup::Colleagues, 1, false }, { RaterGroup::AllRaters, 1, false } },
            { { RaterGroup::Colleagues, 7, 1, 8, 8, 8 } }, 0, {} },
        FigureCase { "SelfAloneWhenEveryOtherGroupIsHidden", 3, 4,
            { Self7, { Col, Name, Job, scores(1) }, { Col, Name, Job, scores(1) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Colleagues, 2, true } },
            { { RaterGroup::Self, 0, 1, 7, 7, 7 } }, 2, {} },
        // Against three managers: competency 1 exactly at the threshold above,
        // 2 just below it, 3 exactly at it below, 4 just below it below;
        // 5 and 6 just past it both ways as fractions (6 - 5/3, 2 - 19/3).
        FigureCase { "GapsJustBelowAndAtTheThresholdBothWays", 3, 4,
            { { S, Name, Job, scores(7, { { 0, 9 }, { 1, 9 }, { 2, 1 }, { 3, 1 }, { 4, 6 }, { 5, 2 } }) },
                { M, Name, Job, scores(7, { { 0, 5 }, { 1, 5 }, { 2, 5 }, { 3, 4 }, { 4, 1 }, { 5, 6 } }) },
                { M, Name, Job, scores(7, { { 0, 5 }, { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 2 }, { 5, 6 } }) },
                { M, Name, Job, scores(7, { { 0, 5 }, { 1, 6 }, { 2, 5 }, { 3, 5 }, { 4, 2 }, { 5, 7 } }) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 3, false },
                { RaterGroup::AllRaters, 3, false } },
            { { RaterGroup::AllRaters, 1, 3, 16.0 / 3, 5, 6 } }, 0,
            { { 0, GapMark::BlindSpot }, { 2, GapMark::HiddenStrength }, { 4, GapMark::BlindSpot },
                { 5, GapMark::HiddenStrength } } },
        FigureCase { "ThresholdOfOneMarksAWholePosition", 3, 1,
            { { S, Name, Job, scores(7, { { 0, 8 } }) }, { M, Name, Job, scores(7, { { 0, 7 } }) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 1, false },
                { RaterGroup::AllRaters, 1, false } },
            {}, 0, { { 0, GapMark::BlindSpot } } },
        // Three colleagues make the group large enough; two left competency 1
        // unrated, so the one rating left would be that colleague's own.
        FigureCase { "CompetencyRatedByFewerThanTheMinimumIsHidden", 3, 4,
            { { Col, Name, Job, scores(5, { { 0, 10 } }) }, { Col, Name, Job, scores(5, { { 0, 0 } }) },
                { Col, Name, Job, scores(5, { { 0, 0 } }) } },
            { { RaterGroup::Colleagues, 3, false }, { RaterGroup::AllRaters, 3, false } },
            { { RaterGroup::Colleagues, 0, 0, 0, 0, 0, true }, { RaterGroup::Colleagues, 1, 3, 5, 5, 5 },
                { RaterGroup::AllRaters, 0, 0, 0, 0, 0 }, { RaterGroup::AllRaters, 1, 3, 5, 5, 5 } },
            0, {} },
        // The manager's single rating stays; of the subordinates' competency 1
        // two ratings are too few, of their competency 2 three are enough.
        FigureCase { "HiddenCompetencyStaysOutOfAllRatersAndTheGaps", 3, 4,
            { { S, Name, Job, scores(7, { { 0, 9 } }) }, { M, Name, Job, scores(6, { { 0, 9 } }) },
                { Sub, Name, Job, scores(8, { { 0, 1 } }) }, { Sub, Name, Job, scores(8, { { 0, 1 } }) },
                { Sub, Name, Job, scores(8, { { 0, 0 }, { 1, 0 } }) }, { Col, Name, Job, scores(4) },
                { Col, Name, Job, scores(4) }, { Col, Name, Job, scores(4) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 1, false },
                { RaterGroup::Subordinates, 3, false }, { RaterGroup::Colleagues, 3, false },
                { RaterGroup::AllRaters, 7, false } },
            { { RaterGroup::Manager, 0, 1, 9, 9, 9 }, { RaterGroup::Subordinates, 0, 0, 0, 0, 0, true },
                { RaterGroup::Subordinates, 1, 0, 0, 0, 0, true },
                { RaterGroup::Subordinates, 2, 3, 8, 8, 8 },
                // (9 + 3 * 4) / 4; with the subordinates' two 1s it would be 25 / 6
                { RaterGroup::AllRaters, 0, 4, 5.25, 4, 9 }, { RaterGroup::AllRaters, 1, 4, 4.5, 4, 6 } },
            0,
            // 9 - 5.25 is below the threshold; with the hidden 1s, 9 - 23 / 6 would be a blind spot.
            {} },
        FigureCase { "MinimumOfTwoShowsTwoRatings", 2, 4,
            { { Cli, Name, Job, scores(3, { { 5, 0 } }) }, { Cli, Name, Job, scores(5) } },
            { { RaterGroup::Clients, 2, false }, { RaterGroup::AllRaters, 2, false } },
            { { RaterGroup::Clients, 4, 2, 4, 3, 5 }, { RaterGroup::Clients, 5, 0, 0, 0, 0, true },
                { RaterGroup::AllRaters, 5, 0, 0, 0, 0 } },
            0, {} },
        FigureCase { "OneManHoweverHisNameIsSpaced", 3, 4,
            { { S, "Иванов И.И.", "Менеджер", scores(7) }, { M, "  иванов   и.и. ", "менеджер", scores(5) },
                { M, "ИВАНОВ И.И.", " МЕНЕДЖЕР", scores(6) },
                { M, "Иванов\tИ.И.", "Менеджер  ", scores(4) } },
            { { RaterGroup::Self, 1, false }, { RaterGroup::Manager, 3, false },
                { RaterGroup::AllRaters, 3, false } },
            { { RaterGroup::Manager, 0, 3, 5, 4, 6 } }, 0, {} }),
    [](const auto &info) { return std::string(info.param.name); });

// Covers which records belong together, the order of the people and the spelling shown for them.
// Records are told apart by the folded name and job, while the text shown is picked from the
// spellings that were read.
TEST(People, AreKeptApartByNameAndJobAndShownInTheirMostFrequentSpelling)
{
    SummaryBuilder builder;
    builder.add(recordOf({ M, "петров п.п.", "Инженер", scores(3) }));
    builder.add(recordOf({ S, "Петров  П.П.", "инженер", scores(3) }));
    builder.add(recordOf({ M, "Петров П.П.", "Инженер", scores(3) }));
    builder.add(recordOf({ M, "Петров П.П.", "Технолог", scores(3) })); // same name, another job
    builder.add(recordOf({ M, "Ёлкин Е.Е.", "Инженер", scores(3) }));
    builder.add(recordOf({ M, "Абрамов А.А.", "Инженер", scores(3) }));
    const std::vector<PersonSummary> people = builder.people();
    ASSERT_EQ(people.size(), 4u);
    // By name, then job; 'Ё' sorts with 'Е'.
    EXPECT_EQ(people[0].subjectName, QStringLiteral("Абрамов А.А."));
    // By plain character codes the capital 'Ё' lies before 'А' and would come first; second place
    // shows that the sort goes by something else.
    EXPECT_EQ(people[1].subjectName, QStringLiteral("Ёлкин Е.Е."));
    // Name and job are tallied separately and with blanks collapsed. The three records hold three
    // different pairs, so counting pairs would be a tie won by the lower-case first one; counted
    // apart, 'Петров П.П.' has two votes of three and so has 'Инженер'.
    EXPECT_EQ(people[2].subjectName, QStringLiteral("Петров П.П."));
    EXPECT_EQ(people[2].subjectJob, QStringLiteral("Инженер"));
    EXPECT_EQ(people[2].group(RaterGroup::Manager).recordCount, 2);
    EXPECT_EQ(people[2].group(RaterGroup::Self).recordCount, 1);
    EXPECT_EQ(people[3].subjectJob, QStringLiteral("Технолог"));

    // A tie of spellings goes to the one read first.
    SummaryBuilder tie;
    // One vote for each spelling of the name and of the job, so only the order of reading can
    // decide, and here it favours the less usual looking forms.
    tie.add(recordOf({ S, "сидоров с.с.", "ИНЖЕНЕР", scores(3) }));
    tie.add(recordOf({ M, "Сидоров С.С.", "инженер", scores(3) }));
    // Calling people() does not use up the builder, which is why it can be asked again for each
    // check.
    ASSERT_EQ(tie.people().size(), 1u);
    EXPECT_EQ(tie.people()[0].subjectName, QStringLiteral("сидоров с.с."));
    EXPECT_EQ(tie.people()[0].subjectJob, QStringLiteral("ИНЖЕНЕР"));
}

TEST(People, KeyFoldsCaseAndBlanksButKeepsNameAndJobApart)
{
    EXPECT_EQ(personKey(u"  Иванов   И.И. ", u"Менеджер"), personKey(u"иванов и.и.", u"МЕНЕДЖЕР"));
    // Joined by a mere blank, both pairs would read 'Иванов И.И. Менеджер' and two people would
    // become one. The key therefore separates name and job by a line feed, which folding removes
    // from within either part.
    EXPECT_NE(personKey(u"Иванов", u"И.И. Менеджер"), personKey(u"Иванов И.И.", u"Менеджер"));
    // An empty job is allowed and still gives a usable key.
    EXPECT_EQ(personKey(u"Ёлкин", u""), personKey(u"Елкин", u""));
}

// Two spellings of a name and job, and whether they must lead to the same key.
struct KeyCase
{
    const char16_t *name1, *job1, *name2, *job2;
    bool same;
};

TEST(People, KeyDropsBlanksAfterAFullStopAndMakesYoE)
{
    // The job is folded by the same rules as the name, hence 'Нач. отдела' and 'Нач.отдела' agree.
    // The last two rows mark the limit: only a blank directly after a full stop is dropped, since
    // removing others would merge texts that differ in their words.
    const KeyCase cases[] = {
        { u"Иванов И.И.", u"Менеджер", u"Иванов И. И.", u"Менеджер", true },
        { u"Иванов И.И.", u"Менеджер", u"иванов  и.  и. ", u"МЕНЕДЖЕР", true },
        { u"Иванов И.И.", u"Нач. отдела", u"Иванов И.И.", u"Нач.отдела", true },
        { u"Ёлкин Ё.Ё.", u"Инженер", u"елкин е. е.", u"инженер", true },
        { u"Ёлкин", u"Жёлоб", u"Елкин", u"Желоб", true },
        // Past the common characters the rare road folds the same.
        { u"Ёлкин Σ. Σ.", u"Инженер", u"елкин σ.σ.", u"инженер", true },
        { u"Ёлкин", u"ΣΊΣΥΦΟΣ", u"Елкин", u"σίσυφοσ", true },
        // A blank before a full stop or between words stays.
        { u"Иванов И.И.", u"Менеджер", u"ИвановИ.И.", u"Менеджер", false },
        { u"Иванов И.И.", u"Менеджер", u"Иванов И .И.", u"Менеджер", false },
    };
    for (const KeyCase &c : cases) {
        const QString a = personKey(QStringView(c.name1), QStringView(c.job1));
        const QString b = personKey(QStringView(c.name2), QStringView(c.job2));
        EXPECT_EQ(a == b, c.same) << utf8(a) << " / " << utf8(b);
    }
    // foldedName applies the folding to a single text, without the separator of a key. The first
    // text keeps to the common characters, the second has a Greek letter and so takes the other
    // road; both must treat 'Ё' and the blank after the stop alike.
    EXPECT_EQ(foldedName(u"Ёлкин Е. Е."), QStringLiteral("елкин е.е."));
    EXPECT_EQ(foldedName(u"Ёлкин Σ. Σ."), QStringLiteral("елкин σ.σ."));

    // Three colleagues split by the spelling of the name would fall below the
    // minimum twice; the name shown is the most frequent spelling.
    SummaryBuilder builder;
    // Split by spelling these would be two people with 2 and 1 colleagues, both hidden. Folded
    // they are one person with 3, which is enough to be shown.
    builder.add(recordOf({ Col, "Ёлкин И. И.", Job, scores(5) }));
    builder.add(recordOf({ Col, "Елкин И.И.", Job, scores(6) }));
    builder.add(recordOf({ Col, "Ёлкин И. И.", Job, scores(7) }));
    const std::vector<PersonSummary> people = builder.people();
    ASSERT_EQ(people.size(), 1u);
    // The blank after the full stop is dropped for the key but kept in the shown text: this
    // spelling was read twice, the other once.
    EXPECT_EQ(people[0].subjectName, QStringLiteral("Ёлкин И. И."));
    EXPECT_TRUE(people[0].group(RaterGroup::Colleagues).shown());
    EXPECT_EQ(people[0].group(RaterGroup::Colleagues).competencies[0].count, 3);
}

// Compares the key with a slow reference folding, first for single characters in several positions
// and then for all of them in one text. Whoever changes the short road has to keep it equal to
// this reference.
TEST(People, KeyFoldsEveryWindows1251CharacterAsTheToolkitDoes)
{
    // Names of ASCII and Cyrillic letters are folded on a short road; every
    // character a record can hold must come out as QString::toCaseFolded has it.
    // Beyond the toolkit's folding, 'ё' is 'е' and a blank after a full stop goes.
    const auto folded = [](const QString &text) {
        // The order matters. Simplifying first leaves at most one blank after a stop, so the
        // single replacement below suffices: 'И.  И.' becomes 'И. И.' and then 'и.и.'. Case
        // folding comes before the replacement of 'ё', so that the capital is covered as well.
        QString f = text.simplified().toCaseFolded();
        f.replace(QChar(0x0451), QChar(0x0435));
        f.replace(QStringLiteral(". "), QStringLiteral("."));
        return f;
    };
    QString all;
    // Starts at 1, leaving out the null byte. The decoded characters are also collected in byte
    // order for the check after the loop.
    for (int b = 1; b < 256; ++b) {
        const QString c = model::decodeWindows1251(QByteArray(1, char(b)));
        all += c;
        const QString expected = folded(c);
        // The character serves as both name and job. For a blank, such as byte 32, both parts fold
        // to nothing and the key is the line feed alone.
        EXPECT_EQ(personKey(c, c), expected + u'\n' + expected) << "byte " << b;
        // Here the character ends the name, so a blank must be trimmed away together with the one
        // before it.
        EXPECT_EQ(personKey(QStringLiteral("Иванов ") + c, u"Менеджер"),
            folded(QStringLiteral("Иванов ") + c) + QStringLiteral("\nменеджер"))
            << "byte " << b;
        // Here it begins the name and a blank follows. For the full stop, byte 46, that blank has
        // to go: '. Иванов' folds to '.иванов'.
        EXPECT_EQ(personKey(c + QStringLiteral(" Иванов"), u"Менеджер"),
            folded(c + QStringLiteral(" Иванов")) + QStringLiteral("\nменеджер"))
            << "byte " << b;
    }
    // In one long text the characters meet as neighbours, so runs of blanks and a switch of road
    // in the middle of a text are exercised too.
    EXPECT_EQ(personKey(all, u"ЖЁЛТЫЙ"), folded(all) + QStringLiteral("\nжелтый"));
    // Beyond the code page, for keys made from other texts.
    for (const char16_t *text : { u"ΣΊΣΥΦΟΣ", u"Straße", u"ǅ", u"\U0001D400" }) {
        // The last of these texts is a single character stored as a surrogate pair, which must
        // come through whole.
        const QString t = QString::fromUtf16(text);
        // Plain case folding is enough as the expectation, since these texts hold no blank, full
        // stop or 'ё'.
        EXPECT_EQ(personKey(t, u""), t.toCaseFolded() + u'\n');
    }
}

// A record whose form is unknown cannot be assigned to a rater group. It is reported in a count of
// its own and its ratings go nowhere.
TEST(People, RecordWithoutFormIsCountedButEntersNoGroup)
{
    SummaryBuilder builder;
    records::LoadedRecord r = recordOf({ S, Name, Job, scores(13) });
    // Planned as a self assessment and then stripped of its form, so a count in Self would show
    // that something else than the form kind was used for grouping.
    r.formKind = session::NoForm;
    builder.add(r);
    builder.add(recordOf({ M, Name, Job, scores(2) }));
    const std::vector<PersonSummary> people = builder.people();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].noFormRecordCount, 1);
    EXPECT_EQ(people[0].group(RaterGroup::Self).recordCount, 0);
    // The record without a form gave 13 throughout; had it slipped in, the maximum would be 13
    // instead of the manager's 2.
    EXPECT_EQ(people[0].group(RaterGroup::AllRaters).competencies[0].maximum, 2);
}

// Records of one person added in turn, each with where it was found.
struct AddedRecord
{
    PlannedRecord plan;
    // How deep in the folder the file lay. Among equally late repeats the smaller depth wins.
    int depth = 0;
    // Matters when the record's own date cannot be read. Left null, the source keeps its default,
    // unset time.
    const char *modified = nullptr; // ISO, the file's time
    // Used to recognise copies among records without a form. A 0 never makes two records copies of
    // each other, as the last case of the table shows.
    quint64 bytesHash = 0;
    bool noForm = false;
};

// Records of one person among which some repeat others, and what must remain after the repeats are
// dropped. The counts are those after dropping, not the number of records added.
struct RepeatCase
{
    const char *name;
    int minimumRaters;
    std::vector<AddedRecord> records;
    std::vector<GroupExpected> groups; // groups not listed have no records
    // The first competency's mean: which of the records counted.
    std::vector<std::pair<RaterGroup, double>> means;
    // Records without a form that remain once copies are dropped.
    int noFormRecords;
};

void PrintTo(const RepeatCase &c, std::ostream *os)
{
    *os << c.name;
}

class Repeats : public ::testing::TestWithParam<RepeatCase>
{
};

// Adds the records together with their sources and checks which one of each set of repeats was
// counted. Repeats share the person, the form and the assessor; the latest wins, then the
// shallowest, then the first read.
TEST_P(Repeats, CountOncePerPersonFormAndAssessor)
{
    const RepeatCase &c = GetParam();
    SummaryOptions options;
    options.minimumRaters = c.minimumRaters;
    SummaryBuilder builder(options);
    qsizetype order = 0;
    for (const AddedRecord &a : c.records) {
        records::LoadedRecord r = recordOf(a.plan);
        if (a.noForm)
            r.formKind = session::NoForm;
        RecordSource source;
        // Numbers the records as they are added. This is the last tie-break, so it must rise with
        // each record for the outcome to be settled.
        source.order = order++;
        source.depth = a.depth;
        // Converted only when given, since a case without a file time means that none is known.
        if (a.modified)
            source.modified = QDateTime::fromString(QString::fromLatin1(a.modified), Qt::ISODate);
        source.bytesHash = a.bytesHash;
        builder.add(r, PersonSpelling::of(r), source);
    }
    const std::vector<PersonSummary> people = builder.people();
    ASSERT_EQ(people.size(), 1u);
    const PersonSummary &p = people[0];
    for (int g = 0; g < RaterGroupCount; ++g) {
        GroupExpected expected { RaterGroup(g), 0, false };
        for (const GroupExpected &e : c.groups) {
            if (e.group == RaterGroup(g))
                expected = e;
        }
        EXPECT_EQ(p.group(RaterGroup(g)).recordCount, expected.records)
            << utf8(raterGroupName(RaterGroup(g)));
        EXPECT_EQ(p.group(RaterGroup(g)).hidden, expected.hidden) << utf8(raterGroupName(RaterGroup(g)));
    }
    // The records of a case give different scores, so the mean tells which of them counted:
    // managers left with 6 and 8 average 7, while keeping the older 2 in place of the 6 would give
    // 5.
    for (const auto &[group, mean] : c.means)
        EXPECT_DOUBLE_EQ(p.group(group).competencies[0].mean, mean) << utf8(raterGroupName(group));
    EXPECT_EQ(p.noFormRecordCount, c.noFormRecords);
    // Asked twice, the builder gives the same.
    EXPECT_EQ(builder.people()[0].group(RaterGroup::AllRaters).recordCount,
        p.group(RaterGroup::AllRaters).recordCount);
}

// Dates are compared as dates, not as text: '5 Mar 2027' beats '4.3.2027' by one day although the
// two are written differently. Repeats are dropped before the anonymity rule is applied, so three
// copies of one client are 1 record and stay hidden under a minimum of three. Without a form the
// hashes 77, 77, 78, 0 and 0 leave 4 records, because the second 77 is a copy and the two zeros
// are not.
INSTANTIATE_TEST_SUITE_P(Table, Repeats,
    ::testing::Values(RepeatCase { "LaterSelfAssessmentCountsWhereverItComes", 3,
                          { { { S, Name, Job, scores(9), nullptr, "5 Mar 2027" } },
                              { { S, Name, Job, scores(3), nullptr, "05.03.2026" } },
                              { { S, Name, Job, scores(4), nullptr, "4.3.2027" } } },
                          { { RaterGroup::Self, 1, false } }, { { RaterGroup::Self, 9 } }, 0 },
        RepeatCase { "OneAssessorHoweverTheNameIsSpelledCountsOnce", 3,
            { { { M, Name, Job, scores(2), "Петров П.П.", "01.02.2026" } },
                { { M, Name, Job, scores(6), "  ПЕТРОВ   п.п. ", "02.02.2026" } },
                { { M, Name, Job, scores(8), "Сидоров С.С.", "01.01.2026" } } },
            { { RaterGroup::Manager, 2, false }, { RaterGroup::AllRaters, 2, false } },
            { { RaterGroup::Manager, 7 } }, 0 },
        RepeatCase { "OneAssessorInTwoFormsCountsInBoth", 1,
            { { { Col, Name, Job, scores(2), "Петров П.П." } },
                { { Cli, Name, Job, scores(4), "Петров П.П." } } },
            { { RaterGroup::Colleagues, 1, false }, { RaterGroup::Clients, 1, false },
                { RaterGroup::AllRaters, 2, false } },
            { { RaterGroup::AllRaters, 3 } }, 0 },
        RepeatCase { "ThreeCopiesOfOneClientStayBelowTheMinimum", 3,
            { { { M, Name, Job, scores(5) } }, { { Cli, Name, Job, scores(13), "ООО Заря" } },
                { { Cli, Name, Job, scores(13), "ООО Заря" }, 1 },
                { { Cli, Name, Job, scores(13), "ООО Заря" }, 2 } },
            { { RaterGroup::Manager, 1, false }, { RaterGroup::Clients, 1, true },
                { RaterGroup::AllRaters, 1, false } },
            { { RaterGroup::AllRaters, 5 } }, 0 },
        // Equally late: the one nearest the top of the folder, then the first.
        RepeatCase { "TieGoesToTheShallowestThenTheFirst", 1,
            { { { Col, Name, Job, scores(2), "Петров П.П." }, 2 },
                { { Col, Name, Job, scores(3), "Петров П.П." }, 1 },
                { { Col, Name, Job, scores(4), "Петров П.П." }, 1 } },
            { { RaterGroup::Colleagues, 1, false }, { RaterGroup::AllRaters, 1, false } },
            { { RaterGroup::Colleagues, 3 } }, 0 },
        RepeatCase { "FileTimeDecidesWhereTheDateCannotBeRead", 3,
            { { { S, Name, Job, scores(2), nullptr, "весной" }, 0, "2026-03-05T18:00:00" },
                { { S, Name, Job, scores(6), nullptr, "3/5/26" }, 0, "2026-03-05T19:00:00" },
                { { S, Name, Job, scores(4), nullptr, "" }, 0, "2026-03-05T17:00:00" } },
            { { RaterGroup::Self, 1, false } }, { { RaterGroup::Self, 6 } }, 0 },
        RepeatCase { "ADateReadBeatsAnEarlierDayOfTheFileTime", 3,
            { { { S, Name, Job, scores(2), nullptr, "весной" }, 0, "2026-03-04T23:00:00" },
                { { S, Name, Job, scores(6), nullptr, "05.03.2026" }, 0, "2026-01-01T00:00:00" } },
            { { RaterGroup::Self, 1, false } }, { { RaterGroup::Self, 6 } }, 0 },
        RepeatCase { "WithoutAFormOnlyByteIdenticalCopiesAreRepeats", 3,
            { { { S, Name, Job, scores(2) }, 0, nullptr, 77, true },
                { { S, Name, Job, scores(2) }, 1, nullptr, 77, true },
                { { S, Name, Job, scores(2) }, 0, nullptr, 78, true },
                { { S, Name, Job, scores(3) }, 0, nullptr, 0, true },
                { { S, Name, Job, scores(3) }, 0, nullptr, 0, true }, { { S, Name, Job, scores(5) } } },
            { { RaterGroup::Self, 1, false } }, { { RaterGroup::Self, 5 } }, 4 }),
    [](const auto &info) { return std::string(info.param.name); });

// Holds the reader to a narrow set of forms. A text it does not accept yields a null date, and the
// choice between repeats then falls back on the file's time, so a wrong guess at a date would be
// worse than none.
TEST(RecordDate, ReadsTheShortFormsTheProgramWrites)
{
    // Accepted are a day of one or two digits with either a numeric month between full stops or a
    // three-letter English month in any case, a year of four digits, and blanks around it. The day
    // must exist: 29.02 passes for the leap year 2028 and fails for 2026.
    const std::pair<const char *, QDate> cases[] = { { "05.03.2026", QDate(2026, 3, 5) },
        { "5.3.2026", QDate(2026, 3, 5) }, { "5 Mar 2026", QDate(2026, 3, 5) },
        { "05 mar 2026", QDate(2026, 3, 5) }, { " 31.12.1999 ", QDate(1999, 12, 31) },
        { "29.02.2028", QDate(2028, 2, 29) }, { "29.02.2026", QDate() }, { "31 Apr 2026", QDate() },
        { "05.13.2026", QDate() }, { "05.03.26", QDate() }, { "05.03.20266", QDate() },
        { "05/03/2026", QDate() }, { "2026-03-05", QDate() }, { "5 Мар 2026", QDate() },
        { "5 March 2026", QDate() }, { "05.03.2026 г.", QDate() }, { "005.03.2026", QDate() },
        { ".03.2026", QDate() }, { "", QDate() } };
    // Null dates compare equal, so one check serves both the accepted and the refused texts.
    for (const auto &[text, date] : cases)
        EXPECT_EQ(recordDate(QString::fromUtf8(text)), date) << text;
}

// Ranks competencies by the others' mean: the top list begins with the highest, the bottom list
// with the lowest, and both hold indices counted from 0.
TEST(TopAndBottom, AreTheThreeHighestAndLowestOthersMeansTiesInCatalogueOrder)
{
    SummaryBuilder builder;
    // Others' means by competency: 1..16 -> 5 5 9 9 9 2 2 2 2 7 7 7 7 7 7 0(unrated)
    builder.add(recordOf({ M, Name, Job, { 5, 5, 9, 9, 9, 2, 2, 2, 2, 7, 7, 7, 7, 7, 7, 0 } }));
    // at() throws if no person came out, so the test fails cleanly without a size check before it.
    // The summary is copied because the list is a temporary.
    const PersonSummary p = builder.people().at(0);
    EXPECT_EQ(p.top, (std::vector<int> { 2, 3, 4 }));
    // Four competencies tie at 2, and the first three in catalogue order are taken. The last
    // competency is unrated and stays out; taken as a mean of 0 it would head this list.
    EXPECT_EQ(p.bottom, (std::vector<int> { 5, 6, 7 }));

    // Fewer rated competencies than three.
    SummaryBuilder few;
    // Only two competencies are rated, so both lists hold the same two in opposite order: index 3
    // with a mean of 6 and index 9 with 4. The lists are not padded to three.
    few.add(recordOf({ M, Name, Job, scores(0, { { 9, 4 }, { 3, 6 } }) }));
    const PersonSummary q = few.people().at(0);
    EXPECT_EQ(q.top, (std::vector<int> { 3, 9 }));
    EXPECT_EQ(q.bottom, (std::vector<int> { 9, 3 }));

    // Self alone: nothing to rank.
    SummaryBuilder self;
    // Ranking and gaps both need ratings by others, so a lone self assessment leaves the lists
    // empty.
    self.add(recordOf({ S, Name, Job, scores(5) }));
    EXPECT_TRUE(self.people().at(0).top.empty());
    EXPECT_TRUE(self.people().at(0).gaps.empty());
    EXPECT_TRUE(self.people().at(0).selfOnly());
}

// Everything of a person's summary that a report or table can show.
std::string shownFigures(const PersonSummary &p)
{
    // Flattens the summary into one text, so that two summaries can be compared whole and a
    // difference anywhere makes them unequal.
    std::string text;
    // Writes each value followed by a blank, which keeps 1 and 13 distinct from 11 and 3. Flags
    // come out as 0 or 1, and means with six decimals, so smaller differences would not be
    // noticed.
    const auto add = [&text](auto... values) { ((text += std::to_string(values) + ' '), ...); };
    for (const GroupFigures &g : p.groups) {
        add(g.recordCount, g.hidden);
        for (const CompetencyFigures &f : g.competencies)
            add(f.count, f.mean, f.minimum, f.maximum, f.hidden);
        text += '\n';
    }
    for (const CompetencyGap &gap : p.gaps)
        add(gap.competency, gap.self, gap.others, gap.gap, int(gap.mark));
    // The labels keep the two lists apart; without them an index moved from the end of one to the
    // start of the other would give the same text.
    text += "\ntop ";
    for (const int c : p.top)
        add(c);
    text += "\nbottom ";
    for (const int c : p.bottom)
        add(c);
    add(p.hiddenRecordCount, p.noFormRecordCount, p.selfOnly());
    return text;
}

// Checks the anonymity rule from the reader's side: if altering withheld ratings altered any shown
// figure, the figure could be used to work them out.
TEST(HiddenCompetency, ItsRatingsChangeNoShownFigure)
{
    // Three colleagues: competency 1 rated by one of them, competency 4 by
    // two; a manager rates competency 1 too, and nobody else competency 4.
    const auto summary = [](int lone, int pair) {
        // Each call starts from a new builder, so the summaries differ only in the two withheld
        // values passed in.
        SummaryBuilder builder;
        builder.add(recordOf({ S, Name, Job, scores(8) }));
        builder.add(recordOf({ M, Name, Job, scores(7, { { 3, 0 } }) }));
        builder.add(recordOf({ Col, Name, Job, scores(7, { { 0, lone }, { 3, pair } }) }));
        builder.add(recordOf({ Col, Name, Job, scores(7, { { 0, 0 }, { 3, pair } }) }));
        builder.add(recordOf({ Col, Name, Job, scores(7, { { 0, 0 }, { 3, 0 } }) }));
        return builder.people().at(0);
    };
    const PersonSummary p = summary(13, 13);
    EXPECT_TRUE(p.group(RaterGroup::Colleagues).competencies[0].hidden);
    EXPECT_TRUE(p.group(RaterGroup::Colleagues).competencies[3].hidden);
    // Had the lone colleague's rating leaked in, the mean would move with it: (7 + 13) / 2 = 10
    // for 13, but (7 + 1) / 2 = 4 for 1.
    EXPECT_EQ(p.group(RaterGroup::AllRaters).competencies[0].count, 1) << "the manager's rating alone";
    EXPECT_EQ(p.group(RaterGroup::AllRaters).competencies[3].count, 0);
    // All of the shown means are 7: the ties go in catalogue order, and
    // competency 4 has no mean to rank.
    EXPECT_EQ(p.top, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(p.bottom, (std::vector<int> { 0, 1, 2 }));
    // Nobody's rating of this competency may be shown, so there is no others' mean to set against
    // the self rating of 8. Even an unmarked gap would reveal that mean.
    EXPECT_TRUE(
        std::none_of(p.gaps.begin(), p.gaps.end(), [](const CompetencyGap &g) { return g.competency == 3; }));
    EXPECT_FALSE(p.selfOnly());
    // Changes both withheld values, then brings them back in part, and expects the same text as
    // for 13 and 13 each time.
    for (const auto &[lone, pair] : { std::pair { 1, 1 }, std::pair { 7, 1 }, std::pair { 1, 13 } })
        EXPECT_EQ(shownFigures(summary(lone, pair)), shownFigures(p)) << lone << ", " << pair;
}

// The group is large enough to be shown, yet not one of its cells is. The summary must then behave
// as if the person had rated himself alone.
TEST(HiddenCompetency, EveryCompetencyHiddenLeavesTheSelfAssessmentAlone)
{
    // Each of three colleagues rated other competencies than the rest.
    SummaryBuilder builder;
    builder.add(recordOf({ S, Name, Job, scores(8) }));
    // Half-open ranges that cover the 16 competencies without overlap, 6 + 5 + 5, so each one has
    // a single rating and falls below the minimum.
    for (const auto &[first, end] : { std::pair { 0, 6 }, std::pair { 6, 11 }, std::pair { 11, 16 } }) {
        // Begins with everything unrated, then fills in this colleague's own range.
        Scores s = scores(0);
        for (int c = first; c < end; ++c)
            s[std::size_t(c)] = 9;
        builder.add(recordOf({ Col, Name, Job, s }));
    }
    const PersonSummary p = builder.people().at(0);
    EXPECT_TRUE(p.group(RaterGroup::Colleagues).shown());
    // The three records still count towards all raters, so the group as such is shown. That is why
    // selfOnly has to look at the cells.
    EXPECT_TRUE(p.group(RaterGroup::AllRaters).shown());
    for (const CompetencyFigures &f : p.group(RaterGroup::Colleagues).competencies)
        EXPECT_TRUE(f.hidden);
    EXPECT_TRUE(p.selfOnly());
    EXPECT_TRUE(p.gaps.empty());
    EXPECT_TRUE(p.top.empty());
    EXPECT_TRUE(p.bottom.empty());
}

} // namespace
