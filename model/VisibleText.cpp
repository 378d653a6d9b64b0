/*
 * Replaces control characters with printable escapes, copying everything before the first one in
 * one piece and going character by character from there.
 */
#include "VisibleText.h"

namespace korvel::model {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString visibleControls(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && !isControl(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text.toString();

    QString out;
    // The extra 8 leave room for a few escapes; with more of them the string grows by itself.
    out.reserve(text.size() + 8);
    out.append(text.left(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isControl(c)) {
            out.append(QChar(c));
            continue;
        }
        switch (c) {
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        case 0x1B:
            out.append(u"\\e");
            break;
        default:
            out.append(u"\\x");
            // Two digits are enough because isControl accepts nothing above 0x9F: 0x07 is padded
            // to \x07, and 0x9b becomes \x9B.
            out.append(QString::number(int(c), 16).toUpper().rightJustified(2, QLatin1Char('0')));
        }
    }
    return out;
}

} // namespace korvel::model
