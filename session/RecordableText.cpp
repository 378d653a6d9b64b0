#include "RecordableText.h"

#include "model/Windows1251.h"

namespace korvel::session {

namespace {
bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }
} // namespace

bool isRecordableText(QStringView text)
{
    for (QChar c : text) {
        if (isLineBreak(c))
            return false;
    }
    return model::isWindows1251Encodable(text);
}

QString recordableTextOnly(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    // Walk by code point so a surrogate pair is judged (and dropped) whole.
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringView piece = text.mid(i, len);
        if (len == 1 && !isLineBreak(piece[0]) && model::isWindows1251Encodable(piece))
            kept.append(piece);
        i += len;
    }
    return kept;
}

} // namespace korvel::session
