#include "ui/AccessCode.h"

namespace korvel::ui {

namespace {

// The Cyrillic letter on each Latin letter key a..z of the standard Russian
// (ЙЦУКЕН) layout; every one of the 26 keys carries one.
constexpr char16_t RussianOnLatinKey[26] = {
    u'ф', // a
    u'и', // b
    u'с', // c
    u'в', // d
    u'у', // e
    u'а', // f
    u'п', // g
    u'р', // h
    u'ш', // i
    u'о', // j
    u'л', // k
    u'д', // l
    u'ь', // m
    u'т', // n
    u'щ', // o
    u'з', // p
    u'й', // q
    u'к', // r
    u'ы', // s
    u'е', // t
    u'г', // u
    u'м', // v
    u'ц', // w
    u'ч', // x
    u'н', // y
    u'я', // z
};

} // namespace

QString russianLayoutText(QStringView latinText)
{
    QString text;
    text.reserve(latinText.size());
    for (QChar c : latinText) {
        const char16_t u = c.unicode();
        text.append(u >= u'a' && u <= u'z' ? QChar(RussianOnLatinKey[u - u'a']) : c);
    }
    return text;
}

QStringList acceptedAccessCodes(const QString &viewerAccessCode)
{
    if (viewerAccessCode.isEmpty())
        return {};
    const QString russian = russianLayoutText(viewerAccessCode);
    return { viewerAccessCode, viewerAccessCode.toUpper(), russian, russian.toUpper() };
}

bool isAcceptedAccessCode(const QString &typed, const QString &viewerAccessCode)
{
    return acceptedAccessCodes(viewerAccessCode).contains(typed, Qt::CaseSensitive);
}

} // namespace korvel::ui
