/*
 * Moves the session and the screen state together, so that the statements, the pressed scale
 * position and the rated marks follow the scores. Rating, jumping and showing a loaded record
 * share one sequence: showCompetency, clearScaleButtons, pressScaleButtonForScore. Clearing must
 * precede pressing, because a score of 0 leaves the pressed position as it was.
 */
#include "RatingScreen.h"

namespace korvel::session {

using model::CompetencyCount;
using model::LevelCount;

void showCompetency(AssessmentSession &session, RatingScreenState &screen, int competency)
{
    if (!model::isCompetencyIndex(competency))
        return;
    session.currentCompetency = static_cast<std::uint8_t>(competency);
    screen.highlightedCompetency = competency;
    // Levels count from 1 and the array from 0: level 1 fills slot 0.
    for (int level = 1; level <= LevelCount; ++level)
        screen.statementTexts[static_cast<std::size_t>(level - 1)] = model::statement(competency, level);
    screen.headline = model::competencyHeadlines[static_cast<std::size_t>(competency)];
}

void clearScaleButtons(RatingScreenState &screen)
{
    screen.pressedPosition = 0;
}

void pressScaleButtonForScore(const AssessmentSession &session, RatingScreenState &screen)
{
    // currentCompetency is a plain field; never index past the 16 scores.
    if (!model::isCompetencyIndex(session.currentCompetency))
        return;
    const int score = session.scores[session.currentCompetency];
    // The scale has no button for a value outside 1..13.
    if (model::isScalePosition(score))
        screen.pressedPosition = score;
}

void startSession(AssessmentSession &session, RatingScreenState &screen, const QString &dateText)
{
    showCompetency(session, screen, 0);
    session.dateText = dateText;
    session.isSaved = false;
    // No button is pressed afterwards, as the scores start again at 0.
    clearScaleButtons(screen);
    screen.ratedMarks.fill(false);
    session.scores.fill(0);
}

void rateCurrentCompetency(AssessmentSession &session, RatingScreenState &screen, int position)
{
    if (!model::isScalePosition(position) || !model::isCompetencyIndex(session.currentCompetency))
        return;
    const int current = session.currentCompetency;
    session.scores[static_cast<std::size_t>(current)] = static_cast<Score>(position);
    // "Сохранить данные" is offered from the first rating on: whatever is
    // rated after a save is not in the file yet.
    session.isSaved = false;
    screen.pressedPosition = position;
    screen.ratedMarks[static_cast<std::size_t>(current)] = true;
    // A 9 given at index 4 is stored there and index 5 is shown; at index 15, the last, nothing
    // moves and the 9 is pressed again below.
    if (current < CompetencyCount - 1)
        showCompetency(session, screen, current + 1);
    clearScaleButtons(screen);
    // After a move this is the next competency's score, so one rated before shows its old button.
    pressScaleButtonForScore(session, screen);
}

void jumpToCompetency(AssessmentSession &session, RatingScreenState &screen, int competency)
{
    if (!model::isCompetencyIndex(competency))
        return;
    showCompetency(session, screen, competency);
    clearScaleButtons(screen);
    pressScaleButtonForScore(session, screen);
}

void showLoadedRecord(AssessmentSession &session, RatingScreenState &screen)
{
    showCompetency(session, screen, 0);
    session.isSaved = false;
    clearScaleButtons(screen);
    screen.ratedMarks.fill(false);
    pressScaleButtonForScore(session, screen);
    // Marks are derived from the scores: a score other than 0 counts as rated.
    for (int c = 0; c < CompetencyCount; ++c)
        screen.ratedMarks[static_cast<std::size_t>(c)] = session.scores[static_cast<std::size_t>(c)] != 0;
}

void prepareNewSubject(AssessmentSession &session)
{
    session.subjectName.clear();
    session.subjectJob.clear();
    // The scores stay as they are here; startSession sets them to 0.
    session.isSaved = true;
}

} // namespace korvel::session
