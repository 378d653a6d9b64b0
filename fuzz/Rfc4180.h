#pragma once

// A strict reader of RFC 4180 text for the fuzz checks, written without
// looking at the writer: every record ends with CR LF (the last too), fields
// are split at commas, a quoted field doubles its quotes and may hold commas,
// CR and LF. Anything else is refused: a quote, CR or LF in an unquoted
// field, text after a closing quote, an unclosed quote, a last record
// without its CR LF.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace korvel::fuzz {

using CsvRecord = std::vector<QByteArray>;

inline std::optional<std::vector<CsvRecord>> parseCsv(QByteArrayView text)
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QByteArray field;
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i == n)
                    return std::nullopt; // unclosed
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(text[i++]);
            }
        } else {
            while (i < n && text[i] != ',' && text[i] != '\r') {
                if (text[i] == '"' || text[i] == '\n')
                    return std::nullopt;
                field.append(text[i++]);
            }
        }
        record.push_back(std::move(field));
        if (i < n && text[i] == ',') {
            ++i;
            if (i == n)
                return std::nullopt; // a field must follow, and then CR LF
            continue;
        }
        if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') {
            i += 2;
            records.push_back(std::move(record));
            record.clear();
            continue;
        }
        return std::nullopt; // text after a closing quote, a lone CR, or no CR LF at the end
    }
    if (!record.empty())
        return std::nullopt;
    return records;
}

} // namespace korvel::fuzz
