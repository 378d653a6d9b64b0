/*
 * Checks two filters for typed text: one decides what a record line can hold and drops the rest,
 * the other turns a name into a single file name. The first removes characters, while the second
 * puts an underscore in their place.
 */
#include "session/RecordableText.h"
#include "session/SafeFileName.h"

#include <gtest/gtest.h>

using namespace korvel::session;

TEST(RecordableText, AcceptsWhatARecordLineCanHold)
{
    struct Case
    {
        QStringView text;
        bool recordable;
        QStringView kept;
    };
    // Removed characters leave no gap, so the parts around a line break join up. The emoji is two
    // UTF-16 units, and both must go.
    const Case cases[] = {
        {u"Петров П.П.", true, u"Петров П.П."},
        {u"", true, u""},
        {u"   ", true, u"   "},
        {u"Ёлкин-Д'Арк №5 €", true, u"Ёлкин-Д'Арк №5 €"},
        {u"Петров\r\nП.П.", false, u"ПетровП.П."},
        {u"Петров\n", false, u"Петров"},
        {u"Ли 李", false, u"Ли "},
        {u"a\U0001F600b", false, u"ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        EXPECT_EQ(isRecordableText(c.text), c.recordable);
        EXPECT_EQ(recordableTextOnly(c.text), c.kept);
        // Filtered text must pass the check itself, or cleaned input could still be refused.
        EXPECT_TRUE(isRecordableText(recordableTextOnly(c.text)));
    }
    // A zero character would cut the record where it stands.
    QString withNul = QStringLiteral("Петров");
    // Appended because a view made from a literal ends at its first zero character, which keeps
    // this case out of the table.
    withNul.append(QChar(0)).append(QStringLiteral("П.П."));
    EXPECT_FALSE(isRecordableText(withNul));
    EXPECT_EQ(recordableTextOnly(withNul), u"ПетровП.П.");
}

TEST(SafeFileName, NoTypedNameLeadsOutOfItsFolder)
{
    struct Case
    {
        QStringView name;
        FileNameRules rules;
        QStringView safe;
    };
    // Both slashes and control characters are replaced under either set of rules, one underscore
    // for each: "../../etc/passwd" keeps its dots but loses its separators. A name of dots alone,
    // "." or "..", has the dots replaced too. Characters such as ? and : change only under the
    // Windows rules. A device name gets an underscore in front, whatever its case, even with an
    // extension or a trailing space, but not when it merely begins a longer name.
    const Case cases[] = {
        {u"Петров П.П. - Иванов И.И.", FileNameRules::Posix, u"Петров П.П. - Иванов И.И."},
        {u"../../etc/passwd", FileNameRules::Posix, u".._.._etc_passwd"},
        {u"..\\..\\Windows", FileNameRules::Posix, u".._.._Windows"},
        {u"..", FileNameRules::Posix, u"__"},
        {u".", FileNameRules::Windows, u"_"},
        {u"a\tb\u0001c\u007f", FileNameRules::Posix, u"a_b_c_"},
        {u"Что? \"Да\": <a|b>*", FileNameRules::Windows, u"Что_ _Да__ _a_b__"},
        {u"Что? \"Да\": <a|b>*", FileNameRules::Posix, u"Что? \"Да\": <a|b>*"},
        {u"C:/x", FileNameRules::Windows, u"C__x"},
        {u"П.П.", FileNameRules::Posix, u"П.П."},
        // Windows devices, whatever follows a dot; only the Windows rules care.
        {u"NUL", FileNameRules::Windows, u"_NUL"},
        {u"con", FileNameRules::Windows, u"_con"},
        {u"Com7.x", FileNameRules::Windows, u"_Com7.x"},
        {u"LPT1 ", FileNameRules::Windows, u"_LPT1 "},
        {u"NUL", FileNameRules::Posix, u"NUL"},
        {u"NUL - Иванов", FileNameRules::Windows, u"NUL - Иванов"},
        {u"COM0", FileNameRules::Windows, u"COM0"},
        {u"CONSOLE", FileNameRules::Windows, u"CONSOLE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(safeFileName(c.name, c.rules), c.safe.toString()) << c.name.toString().toStdString();
    QString withNul = QStringLiteral("a");
    withNul.append(QChar(0)).append(u'b');
    // Called without rules, so the default applies; the zero character is replaced, not dropped as
    // in recordableTextOnly.
    EXPECT_EQ(safeFileName(withNul), u"a_b");
}
