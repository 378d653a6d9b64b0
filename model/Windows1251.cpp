#include "Windows1251.h"

#include <array>
#include <cstdint>

namespace korvel::model {

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are А..я in alphabetical order. 0x98 has no
// character in the code page; it stands for U+0098 both ways, as ICU's
// converter maps it, so a record holding the byte reads and writes back
// unchanged whichever way the program was built.
constexpr std::array<char16_t, 64> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

constexpr std::array<char16_t, 256> makeDecodeTable()
{
    std::array<char16_t, 256> table {};
    for (int b = 0; b < 0x80; ++b)
        table[b] = static_cast<char16_t>(b);
    for (int b = 0x80; b < 0xC0; ++b)
        table[b] = UpperHalf[b - 0x80];
    for (int b = 0xC0; b < 0x100; ++b)
        table[b] = static_cast<char16_t>(0x0410 + (b - 0xC0));
    return table;
}
constexpr std::array<char16_t, 256> DecodeTable = makeDecodeTable();

// Every character above ASCII lives in one of four 256-character blocks of
// UTF-16: Latin-1, Cyrillic, and the punctuation and letterlike blocks at
// U+20xx and U+21xx. A block's entry 0 means "not in the code page".
constexpr int blockIndex(char16_t c)
{
    switch (c >> 8) {
    case 0x00:
        return 0;
    case 0x04:
        return 1;
    case 0x20:
        return 2;
    case 0x21:
        return 3;
    default:
        return -1;
    }
}

using EncodeTable = std::array<std::array<std::uint8_t, 256>, 4>;
constexpr EncodeTable makeEncodeTable()
{
    EncodeTable table {};
    for (int b = 0x80; b < 0x100; ++b) {
        const char16_t c = DecodeTable[b];
        table[blockIndex(c)][c & 0xFF] = static_cast<std::uint8_t>(b);
    }
    return table;
}
constexpr EncodeTable EncodeBlocks = makeEncodeTable();

// 0 when the character is outside the code page (ASCII is handled before).
inline std::uint8_t encodeChar(char16_t c)
{
    const int block = blockIndex(c);
    return block < 0 ? 0 : EncodeBlocks[block][c & 0xFF];
}

} // namespace

std::optional<QByteArray> encodeWindows1251(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        // Surrogates fall outside every block, so characters beyond the
        // BMP and broken pairs are refused like any other.
        const std::uint8_t b = encodeChar(c);
        if (b == 0)
            return std::nullopt;
        *out++ = static_cast<char>(b);
    }
    return bytes;
}

bool isWindows1251Encodable(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x80 && encodeChar(c) == 0)
            return false;
    }
    return true;
}

QString decodeWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char b : bytes)
        *out++ = QChar(DecodeTable[static_cast<std::uint8_t>(b)]);
    return text;
}

} // namespace korvel::model
