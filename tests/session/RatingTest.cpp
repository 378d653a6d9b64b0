/*
 * Exercises the rating screen's operations on a real AssessmentSession and RatingScreenState, with
 * no window involved. The fixture starts a session; the tests then rate, jump, load or prepare a
 * new subject, and check both the stored scores and what the screen shows. Competencies are
 * indexed 0 to 15, and a score of 0 means unrated, while 1 to 13 are positions on the scale. The
 * two objects are passed together to the operations that redraw, so they must stay in step.
 */
#include "model/UnitResorce.h"
#include "session/RatingScreen.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::session;

namespace {

class Rating : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.formKind = ByColleague;
        session.subjectName = u"Петров П.П."_qs;
        session.subjectJob = u"Мастер"_qs;
        session.assessorName = u"Иванов И.И."_qs;
        session.assessorJob = u"Начальник цеха"_qs;
        // The names and form are set first because the start keeps them; it resets the scores, the
        // current competency and the saved flag.
        startSession(session, screen, u"22.12.2026"_qs);
    }

    // The screen must always agree with the session after an operation.
    void expectScreenMirrorsSession()
    {
        // Used as an index below, so this helper may be called only while currentCompetency is
        // within 0 to 15.
        const int c = session.currentCompetency;
        EXPECT_EQ(screen.highlightedCompetency, c);
        EXPECT_EQ(screen.headline, model::competencyHeadlines[c]);
        // The statements lie in one flat table, seven to a competency: c = 2 and k = 3 reads entry
        // 17.
        for (int k = 0; k < model::LevelCount; ++k)
            EXPECT_EQ(screen.statementTexts[k], model::behaviourStatements[c * 7 + k]);
        // The pressed position is the score itself, so 0 means that no button is down.
        EXPECT_EQ(screen.pressedPosition, session.scores[c]);
        for (int i = 0; i < model::CompetencyCount; ++i)
            EXPECT_EQ(screen.ratedMarks[i], session.scores[i] != 0) << i;
    }

    AssessmentSession session;
    RatingScreenState screen;
};

} // namespace

TEST_F(Rating, SessionStartsOnCompetencyOneWithNothingRated)
{
    // Leave traces of an earlier session that the start must wipe.
    rateCurrentCompetency(session, screen, 5);
    jumpToCompetency(session, screen, 9);
    // SetUp has already started a session, so the flag is raised here to show that a second start
    // lowers it.
    session.isSaved = true;
    startSession(session, screen, u"23.12.2026"_qs);

    EXPECT_EQ(session.currentCompetency, 0);
    EXPECT_EQ(session.dateText, u"23.12.2026");
    EXPECT_FALSE(session.isSaved);
    for (Score s : session.scores)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(screen.pressedPosition, 0);
    expectScreenMirrorsSession();
}

TEST_F(Rating, ARatingStoresAndMovesOn)
{
    rateCurrentCompetency(session, screen, 7);
    EXPECT_EQ(session.scores[0], 7);
    EXPECT_TRUE(screen.ratedMarks[0]);
    EXPECT_EQ(session.currentCompetency, 1);
    EXPECT_EQ(screen.pressedPosition, 0) << "competency 2 is not rated yet";
    EXPECT_FALSE(session.isSaved) << "rating never saves";
    expectScreenMirrorsSession();
}

TEST_F(Rating, SixteenRatingsFillTheQuestionnaireAndTheLastStaysCurrent)
{
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(session.currentCompetency, c);
        // Runs through 1 to 13 and begins again: index 12 gets 13, index 13 gets 1 and index 15
        // gets 15 % 13 + 1 = 3, the position expected after the loop.
        rateCurrentCompetency(session, screen, c % 13 + 1);
        expectScreenMirrorsSession();
    }
    EXPECT_EQ(session.currentCompetency, 15);
    EXPECT_EQ(screen.pressedPosition, 3) << "the position just chosen stays pressed";
    EXPECT_TRUE(session.allRated());

    // With no competency after the last one, a further rating replaces the score in place.
    rateCurrentCompetency(session, screen, 13);
    EXPECT_EQ(session.currentCompetency, 15) << "never wraps back to competency 1";
    EXPECT_EQ(session.scores[15], 13);
    EXPECT_EQ(screen.pressedPosition, 13);
}

TEST_F(Rating, ThePressedPositionClickedAgainStillAdvances)
{
    rateCurrentCompetency(session, screen, 4);
    jumpToCompetency(session, screen, 0);
    // Stops the test here if button 4 is not down, since the next call would then not be a second
    // click on a pressed button.
    ASSERT_EQ(screen.pressedPosition, 4);
    rateCurrentCompetency(session, screen, 4);
    EXPECT_EQ(session.scores[0], 4);
    EXPECT_EQ(session.currentCompetency, 1);
    expectScreenMirrorsSession();
}

TEST_F(Rating, ReRatingAfterAJumpBackMovesToTheNextNotTheFirstUnrated)
{
    // Rates indexes 0 to 5, which leaves 6 as the first unrated one. Re-rating index 2 must
    // therefore lead to 3, not 6.
    for (int c = 0; c < 6; ++c)
        rateCurrentCompetency(session, screen, 9);
    jumpToCompetency(session, screen, 2);
    EXPECT_EQ(screen.pressedPosition, 9);
    rateCurrentCompetency(session, screen, 2);
    EXPECT_EQ(session.scores[2], 2);
    EXPECT_EQ(session.currentCompetency, 3) << "competency 4, rated, becomes current";
    EXPECT_EQ(screen.pressedPosition, 9) << "and shows its earlier rating";
    expectScreenMirrorsSession();
}

TEST_F(Rating, JumpsShowWhatACompetencyHas)
{
    rateCurrentCompetency(session, screen, 11);
    jumpToCompetency(session, screen, 12);
    EXPECT_EQ(screen.pressedPosition, 0) << "an unrated competency presses nothing";
    expectScreenMirrorsSession();

    // A click on the current competency's name changes nothing visible.
    const RatingScreenState before = screen;
    jumpToCompetency(session, screen, 12);
    EXPECT_EQ(screen.pressedPosition, before.pressedPosition);
    EXPECT_EQ(screen.highlightedCompetency, before.highlightedCompetency);

    jumpToCompetency(session, screen, 0);
    EXPECT_EQ(screen.pressedPosition, 11);
}

TEST_F(Rating, OutOfRangeInputsChangeNothing)
{
    // 0 and 14 lie just outside the scale, as 16 and −1 lie just outside the competencies. A
    // stored 0 would also read as unrated.
    rateCurrentCompetency(session, screen, 0);
    rateCurrentCompetency(session, screen, 14);
    jumpToCompetency(session, screen, 16);
    jumpToCompetency(session, screen, -1);
    EXPECT_EQ(session.currentCompetency, 0);
    for (Score s : session.scores)
        EXPECT_EQ(s, 0);

    // A currentCompetency past 15, set from outside, is never used as an index.
    session.currentCompetency = 200;
    rateCurrentCompetency(session, screen, 5);
    // Must press nothing for an index without a score. expectScreenMirrorsSession is not called
    // here, as it would itself index with 200.
    pressScaleButtonForScore(session, screen);
    EXPECT_EQ(screen.pressedPosition, 0);
    for (Score s : session.scores)
        EXPECT_EQ(s, 0);
}

TEST_F(Rating, ARatingAfterASaveMakesTheSessionUnsavedAJumpDoesNot)
{
    rateCurrentCompetency(session, screen, 6);
    session.isSaved = true; // "Сохранить данные" wrote competency 1 alone
    jumpToCompetency(session, screen, 9);
    jumpToCompetency(session, screen, 0);
    EXPECT_TRUE(session.isSaved) << "looking at a competency changes nothing";
    rateCurrentCompetency(session, screen, 6);
    EXPECT_FALSE(session.isSaved) << "even the same rating again";

    // Raised again because the rating above cleared it; the two rejected positions must then leave
    // it alone.
    session.isSaved = true;
    rateCurrentCompetency(session, screen, 0);
    rateCurrentCompetency(session, screen, 14);
    EXPECT_TRUE(session.isSaved) << "a position off the scale rates nothing";
}

TEST_F(Rating, NewSubjectKeepsAssessorAndFormAndClearsTheSubject)
{
    rateCurrentCompetency(session, screen, 6);
    // Takes the session without the screen, so nothing is redrawn until startSession runs.
    prepareNewSubject(session);
    EXPECT_TRUE(session.subjectName.isEmpty());
    EXPECT_TRUE(session.subjectJob.isEmpty());
    EXPECT_EQ(session.assessorName, u"Иванов И.И.");
    EXPECT_EQ(session.assessorJob, u"Начальник цеха");
    EXPECT_EQ(session.formKind, ByColleague);
    // The flag is set although the rating of 6 was never saved: it answers whether to ask before
    // leaving, not whether the scores were written.
    EXPECT_TRUE(session.isSaved) << "a second new session asks nothing";
    EXPECT_EQ(session.scores[0], 6) << "scores wait for the next session start";

    startSession(session, screen, u"22.12.2026"_qs);
    EXPECT_EQ(session.scores[0], 0);
    EXPECT_EQ(session.currentCompetency, 0);
}

TEST_F(Rating, ALoadedRecordShowsCompetencyOneAndEveryRatedMark)
{
    // Mixes unrated entries at both ends and in the middle with the top score, so the marks can't
    // pass by being all alike.
    session.scores = {0, 3, 0, 13, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    // Index 7 and a raised saved flag are the opposite of what showing the record must leave
    // behind.
    session.currentCompetency = 7;
    session.isSaved = true;
    showLoadedRecord(session, screen);
    EXPECT_EQ(session.currentCompetency, 0);
    EXPECT_FALSE(session.isSaved);
    EXPECT_EQ(screen.pressedPosition, 0) << "competency 1 of this record is unrated";
    expectScreenMirrorsSession();

    // The same call on a record whose first competency is rated: the button for 12 goes down at
    // once.
    session.scores[0] = 12;
    showLoadedRecord(session, screen);
    EXPECT_EQ(screen.pressedPosition, 12);
}
