#pragma once

// The plain text of an assessment record, AssessmentRecord:
// 20 lines for a self-assessment (and, decided for this project, for a
// session without a form: line 3 is then empty), 22 lines for the forms 1..4.
// Every line, the last too, is followed by CR LF.

#include "session/AssessmentSession.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace korvel::records {

inline constexpr int SelfRecordLineCount = 20;
inline constexpr int AssessorRecordLineCount = 22;
inline constexpr int MaxScore = 13;

// The record text as the session holds it: date, subject name, subject job,
// form text (empty for no form), [assessor name, assessor job for forms 1..4],
// then the 16 scores in decimal ("0" for unrated), each line ended by "\r\n".
// Builds the text whatever the fields hold; checkRecordable() says whether it
// may go into a file.
QString recordText(const session::AssessmentSession &session);

// Whether the session can be written as a record that reads back as it is:
// formKind -1..4, every text without CR, LF or a zero character and
// Windows-1251 encodable, every score 0..13. Empty when fine, otherwise a
// Russian message naming the field (never its content).
QString recordTextProblem(const session::AssessmentSession &session);

// subjectName; for formKind > 0: subjectName + " - " + assessorName.
QString recordNameBase(const session::AssessmentSession &session);

struct LoadedRecord
{
    QString dateText, subjectName, subjectJob;
    int formKind = session::NoForm; // the matched kind, or the session's kind when line 3 matched nothing
    bool assessorRead = false; // formKind is 1..4: assessor taken from lines 4 and 5
    QString assessorName, assessorJob;
    std::array<session::Score, 16> scores {};
};

struct RecordParse
{
    std::optional<LoadedRecord> record;
    QString error; // empty when record holds a value
    // A score line was no integer: what a wrong key, a foreign or a cut-short
    // file gives.
    bool notAnInteger = false;
};

// The toolkit's message for a score line that is no integer; control
// characters of the line are shown as escapes (model::visibleControls).
QString notAnIntegerMessage(QStringView lineText);

// Parses a deciphered, decoded record text. Lines are split at CR LF; a line
// beyond the end reads as empty. Line 3 is matched exactly against the five
// form texts; without a match the layout of sessionFormKind is used. A score
// line is an optional '+' or '-' followed by decimal digits, nothing else
// (no blanks); otherwise error = "'<line>' is not a valid integer value".
// A score outside 0..13 refuses the record as well. Lines after the last
// score line are ignored.
RecordParse parseRecordText(QStringView plain, int sessionFormKind);

// Replaces date, subject, form, assessor (only when assessorRead) and
// scores. Leaves viewerMode, isSaved and currentCompetency alone:
// session::showLoadedRecord does the screen step.
void applyLoadedRecord(session::AssessmentSession &session, const LoadedRecord &record);

} // namespace korvel::records
