#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace korvel::chart {

// The picture as a single-image GIF of version 87a: the header "GIF87a", one
// global colour table, one image, no extension blocks (no comment, no
// transparency, no animation). A picture of at most 256 colours keeps its
// colours exactly; one with more is reduced to 256 by giflib's quantizer.
// Alpha is ignored. Returns an empty array, and a reason in *error, for a null
// picture, one larger than GIF's 65535 x 65535, or an encoder failure.
QByteArray encodeGif87a(const QImage &image, QString *error = nullptr);

// Encodes the picture and saves it to path atomically: an existing file is
// either replaced whole or left as it was. The folder must exist; it is never
// created. On failure *error names the native path and the reason.
bool writeGifFile(const QString &path, const QImage &image, QString *error);

} // namespace korvel::chart
