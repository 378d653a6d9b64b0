#pragma once

#include "AssessmentSession.h"
#include "model/Scale.h"

#include <QString>
#include <QStringView>

#include <array>

namespace korvel::session {

// What the rating screen shows, kept apart from the widgets so the window only
// has to mirror it. The scale reduces to one pressed position (0 for none);
// a button's glyph and mark follow from whether it is the pressed one.
struct RatingScreenState
{
    int highlightedCompetency = -1; // -1 before anything was shown
    std::array<QStringView, model::LevelCount> statementTexts{};
    QStringView headline;
    int pressedPosition = 0;
    std::array<bool, model::CompetencyCount> ratedMarks{};

    bool isPressed(int position) const { return position != 0 && position == pressedPosition; }
};

// The three screen operations shared by session start, rating and record display.
void showCompetency(AssessmentSession &session, RatingScreenState &screen, int competency);
void clearScaleButtons(RatingScreenState &screen);
void pressScaleButtonForScore(const AssessmentSession &session, RatingScreenState &screen);

// Begins rating with competency 1; dateText is today's date as the screen shows it.
void startSession(AssessmentSession &session, RatingScreenState &screen, const QString &dateText);

// A click on scale position 1..13: stores the Score, shows the rated mark and
// moves on, except from the last competency, which stays current. The
// session counts as unsaved again.
void rateCurrentCompetency(AssessmentSession &session, RatingScreenState &screen, int position);

// A click on a competency's name.
void jumpToCompetency(AssessmentSession &session, RatingScreenState &screen, int competency);

// The rating screen for a session just loaded from a record: competency 1
// current, its score pressed, a mark for every rated competency.
void showLoadedRecord(AssessmentSession &session, RatingScreenState &screen);

// What "Новый сеанс" does to the session after its save question: the subject
// goes, assessor and form stay, and leaving needs no prompt any more.
void prepareNewSubject(AssessmentSession &session);

} // namespace korvel::session
