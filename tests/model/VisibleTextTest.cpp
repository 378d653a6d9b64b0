/*
 * Checks that control characters are turned into readable escapes while all other text passes
 * through unchanged.
 */
#include "model/VisibleText.h"

#include <gtest/gtest.h>

using korvel::model::visibleControls;

TEST(VisibleText, ControlCharactersBecomeEscapes)
{
    struct Case
    {
        QString text;
        QString shown;
    };
    // Codes without a short form become \x and two upper-case digits, such as \x9B. The no-break
    // space 0xA0 just above that range stays, and so does an ordinary backslash.
    const Case cases[] = {
        { QStringLiteral("Иванов И.И."), QStringLiteral("Иванов И.И.") },
        { QString(), QString() },
        { QStringLiteral("'3\r'"), QStringLiteral("'3\\r'") },
        { QStringLiteral("a\nb\tc"), QStringLiteral("a\\nb\\tc") },
        { QStringLiteral("\x1b[2J"), QStringLiteral("\\e[2J") },
        { QStringLiteral("\x1b]0;title\x07"), QStringLiteral("\\e]0;title\\x07") },
        { QString(QChar(0x7F)) + QChar(0x9B) + QChar(0xA0), QStringLiteral("\\x7F\\x9B") + QChar(0xA0) },
        { QStringLiteral("C:\\Данные"), QStringLiteral("C:\\Данные") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(visibleControls(c.text), c.shown) << c.text.toStdString();
}
