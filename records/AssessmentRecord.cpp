#include "AssessmentRecord.h"

#include "model/VisibleText.h"
#include "model/Windows1251.h"

#include <limits>

namespace korvel::records {

namespace {

using session::AssessmentSession;
using session::formKindTexts;
using session::hasAssessor;
using session::isFormKind;

constexpr QStringView LineEnd = u"\r\n";

// A score line shown in a message is cut beyond this many characters, so that
// a foreign file deciphered to one endless "line" still gives a readable box.
constexpr qsizetype MaxShownLineLength = 200;

// The form text of line 3: the kind's item for 0..4, empty otherwise.
QStringView formLine(int kind)
{
    return isFormKind(kind) ? formKindTexts[static_cast<std::size_t>(kind)] : QStringView();
}

// The lines a record is read from, split at CR LF only; the text after the
// last CR LF is one more line when it is not empty. A lone CR or LF stays
// inside its line. Lines after the last score line are never looked at, so
// they are not split off.
class RecordLines
{
public:
    explicit RecordLines(QStringView plain)
    {
        const QChar *text = plain.data();
        const qsizetype size = plain.size();
        qsizetype start = 0;
        for (qsizetype i = 0; i + 1 < size && m_count < AssessorRecordLineCount; ++i) {
            if (text[i] == u'\r' && text[i + 1] == u'\n') {
                m_lines[std::size_t(m_count++)] = plain.sliced(start, i - start);
                start = i + 2;
                ++i;
            }
        }
        if (m_count < AssessorRecordLineCount && start < size)
            m_lines[std::size_t(m_count++)] = plain.sliced(start);
    }

    // A line beyond the end reads as empty.
    QStringView at(qsizetype i) const { return i < m_count ? m_lines[std::size_t(i)] : QStringView(); }

private:
    std::array<QStringView, AssessorRecordLineCount> m_lines;
    qsizetype m_count = 0;
};

// Optional '+' or '-', then one or more ASCII digits, nothing else. The value
// must fit a 32-bit integer, as it must for the toolkit's conversion.
std::optional<qint64> strictDecimal(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

QString fieldProblem(QStringView fieldName, QStringView text)
{
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n')
            return QStringLiteral("Поле «%1» содержит перевод строки; такую запись сохранить нельзя.")
                .arg(fieldName);
        if (c.unicode() == 0)
            return QStringLiteral("Поле «%1» содержит нулевой знак; такую запись сохранить нельзя.")
                .arg(fieldName);
    }
    if (!model::isWindows1251Encodable(text))
        return QStringLiteral("Поле «%1» содержит знаки, которых нет в кодовой странице Windows-1251; "
                              "такую запись сохранить нельзя.")
            .arg(fieldName);
    return {};
}

} // namespace

QString recordText(const AssessmentSession &s)
{
    QString text;
    text.reserve(256);
    auto line = [&text](QStringView v) {
        text.append(v);
        text.append(LineEnd);
    };
    line(s.dateText);
    line(s.subjectName);
    line(s.subjectJob);
    line(formLine(s.formKind));
    if (hasAssessor(s.formKind)) {
        line(s.assessorName);
        line(s.assessorJob);
    }
    for (session::Score score : s.scores)
        line(QString::number(score));
    return text;
}

QString recordTextProblem(const AssessmentSession &s)
{
    if (s.formKind != session::NoForm && !isFormKind(s.formKind))
        return QStringLiteral("Неизвестная форма оценки %1; такую запись сохранить нельзя.").arg(s.formKind);
    struct Field
    {
        QStringView name;
        const QString &text;
    };
    // The assessor's lines are written only for the outside forms.
    const Field fields[] = {
        { u"Дата", s.dateText },
        { u"Фамилия И.О. оцениваемого", s.subjectName },
        { u"Должность оцениваемого", s.subjectJob },
        { u"Фамилия И.О. оценивающего", s.assessorName },
        { u"Должность оценивающего", s.assessorJob },
    };
    const std::size_t written = hasAssessor(s.formKind) ? std::size(fields) : 3;
    for (std::size_t i = 0; i < written; ++i) {
        QString problem = fieldProblem(fields[i].name, fields[i].text);
        if (!problem.isEmpty())
            return problem;
    }
    for (std::size_t c = 0; c < s.scores.size(); ++c) {
        if (s.scores[c] > MaxScore)
            return QStringLiteral("Неверная оценка %1 компетенции %2; такую запись сохранить нельзя.")
                .arg(int(s.scores[c]))
                .arg(c + 1);
    }
    return {};
}

QString recordNameBase(const AssessmentSession &s)
{
    if (s.formKind > 0)
        return s.subjectName + QStringLiteral(" - ") + s.assessorName;
    return s.subjectName;
}

QString notAnIntegerMessage(QStringView lineText)
{
    QString shown = lineText.size() > MaxShownLineLength
        ? lineText.left(MaxShownLineLength).toString() + QChar(0x2026)
        : lineText.toString();
    // A CR or a tab of a foreign or cut-short text would break the quote
    // over lines of the message; they are shown as escapes.
    return QStringLiteral("'%1' is not a valid integer value").arg(model::visibleControls(shown));
}

RecordParse parseRecordText(QStringView plain, int sessionFormKind)
{
    const RecordLines lines(plain);

    LoadedRecord record;
    record.dateText = lines.at(0).toString();
    record.subjectName = lines.at(1).toString();
    record.subjectJob = lines.at(2).toString();

    const int matched = session::formKindFromText(lines.at(3));
    record.formKind = matched != session::NoForm ? matched : sessionFormKind;

    qsizetype firstScoreLine = 4;
    record.assessorRead = hasAssessor(record.formKind);
    if (record.assessorRead) {
        record.assessorName = lines.at(4).toString();
        record.assessorJob = lines.at(5).toString();
        firstScoreLine = 6;
    }

    for (std::size_t c = 0; c < record.scores.size(); ++c) {
        const QStringView text = lines.at(firstScoreLine + qsizetype(c));
        const std::optional<qint64> value = strictDecimal(text);
        if (!value)
            return { std::nullopt, notAnIntegerMessage(text), true };
        if (*value < 0 || *value > MaxScore)
            return { std::nullopt,
                QStringLiteral("Неверная оценка %1 компетенции %2 в записи: оценка должна "
                               "быть от 0 до %3.")
                    .arg(*value)
                    .arg(c + 1)
                    .arg(MaxScore) };
        record.scores[c] = static_cast<session::Score>(*value);
    }
    return { std::move(record), QString() };
}

void applyLoadedRecord(AssessmentSession &s, const LoadedRecord &record)
{
    s.dateText = record.dateText;
    s.subjectName = record.subjectName;
    s.subjectJob = record.subjectJob;
    s.formKind = record.formKind;
    if (record.assessorRead) {
        s.assessorName = record.assessorName;
        s.assessorJob = record.assessorJob;
    }
    s.scores = record.scores;
}

} // namespace korvel::records
