/*
 * Turns a typed name into a single file name by replacing reserved characters, then names made of
 * dots, then putting an underscore before Windows device names. The device test runs on the
 * replaced text, so it judges the name that will be used.
 */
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

// Windows opens a device, not a file, for CON, PRN, AUX, NUL, COM1..9 and
// LPT1..9, with any extension and trailing blanks: "NUL.cry" would swallow a
// record and report success.
bool isWindowsDeviceName(QStringView name)
{
    // Cuts at the first dot, not the last: "nul .tar.cry" leaves "nul" once the blank is dropped.
    QStringView stem = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    while (!stem.isEmpty() && stem.back() == u' ')
        stem.chop(1);
    for (QStringView device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (stem.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (stem.size() == 4 && (stem.left(3).compare(u"COM", Qt::CaseInsensitive) == 0
                                || stem.left(3).compare(u"LPT", Qt::CaseInsensitive) == 0)) {
        // The last three are the superscripts ¹, ² and ³, which Windows takes as digits here; COM0
        // does not match.
        const char16_t d = stem[3].unicode();
        return (d >= u'1' && d <= u'9') || d == 0x00B9 || d == 0x00B2 || d == 0x00B3;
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
    // ".." becomes "__" while "a.." is kept; an empty name stays empty.
    if (!safe.isEmpty() && safe.count(u'.') == safe.size())
        safe.fill(u'_');
    if (rules == FileNameRules::Windows && isWindowsDeviceName(safe))
        safe.prepend(u'_');
    return safe;
}

} // namespace korvel::session
