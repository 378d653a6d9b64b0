#include "RecordableTextValidator.h"

#include "session/RecordableText.h"

namespace korvel::ui {

QValidator::State RecordableTextValidator::validate(QString &input, int &pos) const
{
    if (session::isRecordableText(input))
        return Acceptable;
    // Fixed here rather than in fixup(), which a line edit only calls on
    // Enter: dropping the refused characters keeps the rest of a paste and
    // turns a refused keystroke into no change at all.
    pos = static_cast<int>(session::recordableTextOnly(QStringView(input).left(pos)).size());
    input = session::recordableTextOnly(input);
    return Acceptable;
}

} // namespace korvel::ui
