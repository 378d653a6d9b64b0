#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvel::model {

// Records, the cipher key and the catalogue are single-byte Windows-1251.
// Encoding refuses a text with any character the code page cannot hold
// rather than letting it become '?'.
std::optional<QByteArray> encodeWindows1251(QStringView text);
bool isWindows1251Encodable(QStringView text);
QString decodeWindows1251(QByteArrayView bytes);

} // namespace korvel::model
