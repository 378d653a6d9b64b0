#include "Windows1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace korvel::model {

namespace {
constexpr const char *CodePage = "windows-1251";
}

std::optional<QByteArray> encodeWindows1251(QStringView text)
{
    QStringEncoder encoder(CodePage, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

bool isWindows1251Encodable(QStringView text)
{
    return encodeWindows1251(text).has_value();
}

QString decodeWindows1251(QByteArrayView bytes)
{
    QStringDecoder decoder(CodePage, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace korvel::model
