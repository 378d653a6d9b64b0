#include "model/Windows1251.h"
#include "model/UnitResorce.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

using namespace korvel::model;

namespace {

constexpr const char *QtCodePage = "windows-1251";

// Qt's own converter, where Qt was built with ICU (Linux): the reference the
// program's table must agree with. Qt without ICU (Windows) has none.
bool qtHasConverter()
{
    return QStringDecoder(QtCodePage).isValid();
}

std::optional<QByteArray> qtEncode(QStringView text)
{
    QStringEncoder encoder(QtCodePage, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QString qtDecode(QByteArrayView bytes)
{
    QStringDecoder decoder(QtCodePage, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString hexOf(QStringView text)
{
    QString out;
    for (QChar c : text)
        out += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return out;
}

} // namespace

TEST(Windows1251, EncodesTheRecordKeyByteForByte)
{
    // The default record key; bytes from the Windows-1251 code chart.
    const auto bytes = encodeWindows1251(u"h6p1x9rж5нюu;851");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toHex(), QByteArray("68367031783972e635edfe753b383531"));
}

TEST(Windows1251, RefusesWhatTheCodePageCannotHold)
{
    // Beyond the BMP, broken surrogate pairs, a byte-order mark anywhere, and
    // letters of blocks the code page touches only in part.
    const QStringView refused[]
        = { u"日本", u"a\u0100", u"\U0001F600", u"ǅ", u"\uFEFFабв", u"аб\uFEFF", QStringView(u"\xD800"),
              QStringView(u"a\xDC00"), u"\u0460", u"\u2015", u"\u00A1", u"\u0097", u"\u2117" };
    for (QStringView text : refused) {
        EXPECT_FALSE(encodeWindows1251(text).has_value()) << hexOf(text).toStdString();
        EXPECT_FALSE(isWindows1251Encodable(text)) << hexOf(text).toStdString();
    }
    const QStringView accepted[] = { u"", u"Ёё №€", u"«Иванов»—", u"\u0098", u"?", u"ЂђЏџҐґ™" };
    for (QStringView text : accepted) {
        EXPECT_TRUE(encodeWindows1251(text).has_value()) << hexOf(text).toStdString();
        EXPECT_TRUE(isWindows1251Encodable(text)) << hexOf(text).toStdString();
    }
}

TEST(Windows1251, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = decodeWindows1251(all);
    EXPECT_EQ(text.size(), all.size());
    EXPECT_EQ(encodeWindows1251(text), all);
    // The one byte the code page leaves unassigned.
    EXPECT_EQ(decodeWindows1251("\x98"), QString(QChar(0x98)));
}

TEST(Windows1251, EveryByteDecodesAsQtsConverter)
{
    if (!qtHasConverter())
        GTEST_SKIP() << "this Qt has no windows-1251 converter to compare with";
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        EXPECT_EQ(decodeWindows1251(QByteArrayView(&byte, 1)), qtDecode(QByteArrayView(&byte, 1)))
            << "byte " << std::hex << b;
    }
}

// Every UTF-16 code unit: the same characters are accepted, as the same
// bytes. Qt's converter at times drops a byte-order mark without a word,
// depending on what it converted before; the program's refuses it wherever it
// stands, since a character may not vanish from a record silently.
TEST(Windows1251, EveryCharacterEncodesAsQtsConverter)
{
    if (!qtHasConverter())
        GTEST_SKIP() << "this Qt has no windows-1251 converter to compare with";
    int accepted = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const char16_t c = static_cast<char16_t>(u);
        if (c == 0xFEFF)
            continue;
        // Inside a text, so that nothing at its start is treated specially.
        const char16_t text[] = { u'a', c, u'b' };
        const std::optional<QByteArray> ours = encodeWindows1251(QStringView(text, 3));
        const std::optional<QByteArray> qts = qtEncode(QStringView(text, 3));
        ASSERT_EQ(ours, qts) << "U+" << std::hex << u;
        ASSERT_EQ(isWindows1251Encodable(QStringView(&c, 1)), ours.has_value()) << "U+" << std::hex << u;
        accepted += ours.has_value();
    }
    EXPECT_EQ(accepted, 256) << "every byte has exactly one character";
    EXPECT_FALSE(encodeWindows1251(u"\uFEFF").has_value());
}

TEST(Windows1251, CatalogueTextsAgreeWithQtsConverterBothWays)
{
    const bool compare = qtHasConverter();
    auto check = [compare](QStringView text) {
        const std::optional<QByteArray> bytes = encodeWindows1251(text);
        ASSERT_TRUE(bytes.has_value()) << text.toString().toStdString();
        EXPECT_EQ(decodeWindows1251(*bytes), text);
        if (compare) {
            EXPECT_EQ(qtEncode(text), bytes) << text.toString().toStdString();
            EXPECT_EQ(qtDecode(*bytes), text);
        }
    };
    for (QStringView s : competencyNames)
        check(s);
    for (QStringView s : competencyHeadlines)
        check(s);
    for (QStringView s : behaviourStatements)
        check(s);
}
