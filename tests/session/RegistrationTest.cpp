/*
 * Checks when the registration entries are enough to start a session, and the texts that stand for
 * each kind of form. Each validation case feeds one RegistrationInput to validateRegistration and
 * compares the start flag and the message. Entries are checked in a fixed order, and the first one
 * missing decides the message.
 */
#include "session/AssessmentSession.h"
#include "session/Registration.h"

#include <gtest/gtest.h>

using namespace korvel::session;

namespace {

struct ValidationCase
{
    const char *name;
    RegistrationInput input;
    bool starts;
    // Empty when the session starts. A view owns no text, so it must refer to a string that
    // outlives the case.
    QStringView message;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of
// ValidationCase; failures then show the case's name.
void PrintTo(const ValidationCase &c, std::ostream *os) { *os << c.name; }

class Validation : public ::testing::TestWithParam<ValidationCase>
{
};

const QString N = QStringLiteral("Петров П.П.");
const QString J = QStringLiteral("Инженер");
// Blanks are not trimmed: three spaces pass as a filled entry.
const QString B3 = QStringLiteral("   ");

} // namespace

TEST_P(Validation, GivesTheFirstMissingEntryOrStarts)
{
    const ValidationCase &c = GetParam();
    const RegistrationCheck check = validateRegistration(c.input);
    EXPECT_EQ(check.startsSession, c.starts);
    EXPECT_EQ(check.message, c.message.toString());
}

// Inputs read: form, subject's name and job, assessor's name and job, viewer flag. The flag lets a
// session start without a form but excuses nothing once a form is chosen. MsgOwnName covers the
// subject's name in a self-assessment and the assessor's name otherwise. Case names become test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllBranches, Validation,
    ::testing::Values(
        ValidationCase{"viewer_without_form_starts_at_once", {NoForm, {}, {}, {}, {}, true}, true, {}},
        ValidationCase{"no_form", {NoForm, N, J, N, J, false}, false, MsgNoForm},
        // Text typed into the form box selects no item.
        ValidationCase{"typed_form_text", {NoForm, N, J, {}, {}, false}, false, MsgNoForm},
        ValidationCase{"self_all_empty", {SelfAssessment, {}, {}, {}, {}, false}, false, MsgOwnName},
        ValidationCase{"self_no_job", {SelfAssessment, N, {}, {}, {}, false}, false, MsgOwnJob},
        ValidationCase{"self_complete", {SelfAssessment, N, J, {}, {}, false}, true, {}},
        // A self-assessment never looks at the assessor edits.
        ValidationCase{"self_ignores_assessor", {SelfAssessment, N, J, N, {}, false}, true, {}},
        ValidationCase{"self_viewer_still_checks", {SelfAssessment, {}, J, {}, {}, true}, false, MsgOwnName},
        ValidationCase{"other_all_empty", {ByManager, {}, {}, {}, {}, false}, false, MsgSubjectName},
        ValidationCase{"other_no_subject_job", {BySubordinate, N, {}, N, J, false}, false, MsgSubjectJob},
        ValidationCase{"other_no_assessor_name", {ByColleague, N, J, {}, J, false}, false, MsgOwnName},
        ValidationCase{"other_only_assessor_job_empty", {ByClient, N, J, N, {}, false}, false, MsgOwnJob},
        ValidationCase{"other_complete", {ByColleague, N, J, N, J, false}, true, {}},
        ValidationCase{"blanks_count_as_filled", {ByManager, B3, B3, B3, B3, false}, true, {}},
        ValidationCase{"self_blanks_count_as_filled", {SelfAssessment, B3, u" "_qs, {}, {}, false}, true, {}}),
    [](const ::testing::TestParamInfo<ValidationCase> &info) { return std::string(info.param.name); });

TEST(FormKind, TextsMatchWholeAndExactly)
{
    EXPECT_EQ(formKindText(SelfAssessment), u"Самооценка");
    EXPECT_EQ(formKindText(ByClient), u"Оценка клиента");
    EXPECT_TRUE(formKindText(NoForm).isEmpty());
    EXPECT_EQ(formKindFromText(u"Оценка коллеги"), ByColleague);
    // A different case, a space at either end or no text at all gives NoForm; nothing is trimmed
    // or folded before comparing.
    for (QStringView near : {u"оценка коллеги", u"Оценка коллеги ", u" Самооценка", u""})
        EXPECT_EQ(formKindFromText(near), NoForm) << near.toString().toStdString();
}
