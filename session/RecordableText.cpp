#include "RecordableText.h"

#include "model/Windows1251.h"

namespace korvel::session {

namespace {
// A line break would split the record's lines; a zero character would end
// the deciphered record there (the cipher's plain text stops at a zero byte).
bool breaksARecord(QChar c) { return c == u'\r' || c == u'\n' || c.unicode() == 0; }
} // namespace

bool isRecordableText(QStringView text)
{
    for (QChar c : text) {
        if (breaksARecord(c))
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
        if (len == 1 && !breaksARecord(piece[0]) && model::isWindows1251Encodable(piece))
            kept.append(piece);
        i += len;
    }
    return kept;
}

} // namespace korvel::session
