#include "SafeFileName.h"

namespace korvel::session {

namespace {

bool isReserved(QChar c, FileNameRules rules)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\')
        return true;
    if (rules == FileNameRules::Windows) {
        switch (u) {
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString safeFileName(QStringView name, FileNameRules rules)
{
    QString safe;
    safe.reserve(name.size());
    for (QChar c : name)
        safe.append(isReserved(c, rules) ? QChar(u'_') : c);
    if (!safe.isEmpty() && safe.count(u'.') == safe.size())
        safe.fill(u'_');
    return safe;
}

} // namespace korvel::session
