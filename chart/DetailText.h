#pragma once

#include "session/AssessmentSession.h"

#include <QString>
#include <QStringView>

namespace korvel::chart {

// The line that stands in for statements when a competency has no rating
// (or, in a damaged record, a Score above 13).
inline constexpr QStringView NotRatedText = u"Компетенция не оценена";

// The statements Score s (1..13) of competency c stands for, each numbered by
// its level: "4. ..." for 7, "4. ..." CR LF "5. ..." for 8. Empty for an s
// outside 1..13 or a c outside 0..15.
QString statementTextForScore(int c, int s);

// The detail panel's text for competency c: "[" name "]", CR LF, then the
// statement text of its Score, or NotRatedText when it has none. Built afresh
// each time, so nothing of a previous competency's text carries over. Empty
// for a c outside 0..15.
QString competencyDetailText(const session::AssessmentSession &session, int c);

} // namespace korvel::chart
