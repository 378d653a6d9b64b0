#include "model/Windows1251.h"

#include <gtest/gtest.h>

using namespace korvel::model;

TEST(Windows1251, EncodesTheRecordKeyByteForByte)
{
    // The default record key; bytes from the Windows-1251 code chart.
    const auto bytes = encodeWindows1251(u"h6p1x9rж5нюu;851");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toHex(), QByteArray("68367031783972e635edfe753b383531"));
}

TEST(Windows1251, RefusesWhatTheCodePageCannotHold)
{
    const QStringView refused[] = {u"日本", u"a\u0100", u"\U0001F600", u"ǅ"};
    for (QStringView text : refused)
        EXPECT_FALSE(encodeWindows1251(text).has_value()) << text.toString().toStdString();
    const QStringView accepted[] = {u"", u"Ёё №€", u"«Иванов»—"};
    for (QStringView text : accepted)
        EXPECT_TRUE(encodeWindows1251(text).has_value()) << text.toString().toStdString();
}

TEST(Windows1251, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = decodeWindows1251(all);
    EXPECT_EQ(text.size(), all.size());
    EXPECT_EQ(encodeWindows1251(text), all);
}
