#pragma once

// Text from a record or a user, made safe to show in a message or on a
// terminal: control characters become visible escapes.

#include <QString>
#include <QStringView>

namespace korvel::model {

// "\r", "\n", "\t", "\e" for the usual ones, "\xHH" for every other C0
// or C1 control character and DEL; a backslash stays as it is. Other text is
// unchanged.
QString visibleControls(QStringView text);

} // namespace korvel::model
