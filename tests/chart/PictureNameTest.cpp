#include "chart/PictureName.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvel::chart {
namespace {

TEST(PictureFolderTest, ResultsFolderUnderTheProgramFolder)
{
    EXPECT_EQ(pictureFolder(u"/opt/korvel/"_s), u"/opt/korvel/Результаты/"_s);
}

struct NameCase
{
    int formKind;
    QString subject;
    QString assessor;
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
    EXPECT_EQ(
        suggestedPictureFilePath(u"/opt/korvel/"_s, s), u"/opt/korvel/Результаты/"_s + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SuggestedPictureNameTest,
    testing::Values(NameCase { 0, u"Иванов И.И."_s, u"Сидоров С.С."_s, u"Иванов И.И..gif"_s },
        NameCase { -1, u"Иванов"_s, u"Сидоров"_s, u"Иванов.gif"_s },
        NameCase { 1, u"Иванов"_s, u"Сидоров С.С."_s, u"Иванов-Сидоров С.С..gif"_s },
        NameCase { 4, u"Иванов И.И."_s, u"Сидоров"_s, u"Иванов И.И.-Сидоров.gif"_s },
        NameCase { 2, u"  Иванов  "_s, u"Петров"_s, u"  Иванов  -Петров.gif"_s },
        // A name is one file name: it cannot lead into another folder.
        NameCase { 3, u"../../etc/x"_s, u"a/b"_s, u".._.._etc_x-a_b.gif"_s },
        NameCase { 0, u".."_s, u""_s, u"__.gif"_s }));

} // namespace
} // namespace korvel::chart
