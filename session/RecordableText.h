#pragma once

#include <QString>
#include <QStringView>

namespace korvel::session {

// A text may go into a record when Windows-1251 can hold every character and
// it has no line break, which would split the record's lines, and no zero
// character, which would cut the record when it is read.
bool isRecordableText(QStringView text);

// The text with every character removed that isRecordableText would refuse;
// used where a paste must not be taken whole or lost.
QString recordableTextOnly(QStringView text);

} // namespace korvel::session
