/*
 * Turns a competency's Score into the text of the detail panel. The Score is mapped to one or two
 * statement levels, each level becomes a numbered line, and the competency's name goes above them
 * in brackets.
 */
#include "DetailText.h"

#include "model/Scale.h"
#include "model/UnitResorce.h"

namespace korvel::chart {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

QString numberedStatement(int c, int level)
{
    return QString::number(level) + QStringLiteral(". ") + model::statement(c, level).toString();
}

} // namespace

QString statementTextForScore(int c, int s)
{
    const auto levels = model::levelsForScore(s);
    if (!model::isCompetencyIndex(c) || !levels)
        return {};
    QString text = numberedStatement(c, levels->lower);
    // An odd Score such as 7 has one level and stops at "4. ..."; 8 lies between two, so level 5
    // follows.
    if (levels->isBetween())
        text += LineBreak + numberedStatement(c, levels->upper);
    return text;
}

QString competencyDetailText(const session::AssessmentSession &session, int c)
{
    // Checked before the casts below, which would turn a negative index into a huge one.
    if (!model::isCompetencyIndex(c))
        return {};
    const int score = session.scores[static_cast<std::size_t>(c)];
    QString statements = statementTextForScore(c, score);
    if (statements.isEmpty())
        statements = NotRatedText.toString();
    return QStringLiteral("[") + model::competencyNames[static_cast<std::size_t>(c)].toString()
        + QStringLiteral("]") + LineBreak + statements;
}

} // namespace korvel::chart
