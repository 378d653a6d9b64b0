/*
 * Pins down where a chart picture is saved: the given program folder, the results folder below it,
 * and a file name built from the session's form kind, subject and assessor.
 */
#include "chart/PictureName.h"

#include <gtest/gtest.h>

namespace korvel::chart {
namespace {

TEST(PictureFolderTest, ResultsFolderUnderTheProgramFolder)
{
    EXPECT_EQ(pictureFolder(QStringLiteral("/opt/korvel/")), QStringLiteral("/opt/korvel/Результаты/"));
}

struct NameCase
{
    // Kinds 1 to 4 add the assessor after a hyphen; 0 and -1 use the subject alone, even when an
    // assessor is set.
    int formKind;
    QString subject;
    QString assessor;
    // The file name alone, as the test puts the folder in front. A dot that ends a name stays, so
    // "Иванов И.И." with ".gif" gives two dots in a row, and spaces around a name stay too.
    QString expected;
};

class SuggestedPictureNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(SuggestedPictureNameTest, SubjectAndForTheOutsideFormsTheAssessor)
{
    session::AssessmentSession s;
    s.formKind = GetParam().formKind;
    s.subjectName = GetParam().subject;
    s.assessorName = GetParam().assessor;
    EXPECT_EQ(suggestedPictureFilePath(QStringLiteral("/opt/korvel/"), s),
        QStringLiteral("/opt/korvel/Результаты/") + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SuggestedPictureNameTest,
    testing::Values(NameCase { 0, QStringLiteral("Иванов И.И."), QStringLiteral("Сидоров С.С."),
                        QStringLiteral("Иванов И.И..gif") },
        NameCase { -1, QStringLiteral("Иванов"), QStringLiteral("Сидоров"), QStringLiteral("Иванов.gif") },
        NameCase { 1, QStringLiteral("Иванов"), QStringLiteral("Сидоров С.С."),
            QStringLiteral("Иванов-Сидоров С.С..gif") },
        NameCase { 4, QStringLiteral("Иванов И.И."), QStringLiteral("Сидоров"),
            QStringLiteral("Иванов И.И.-Сидоров.gif") },
        NameCase { 2, QStringLiteral("  Иванов  "), QStringLiteral("Петров"),
            QStringLiteral("  Иванов  -Петров.gif") },
        // A name is one file name: it cannot lead into another folder.
        NameCase {
            3, QStringLiteral("../../etc/x"), QStringLiteral("a/b"), QStringLiteral(".._.._etc_x-a_b.gif") },
        NameCase { 0, QStringLiteral(".."), QStringLiteral(""), QStringLiteral("__.gif") }));

} // namespace
} // namespace korvel::chart
