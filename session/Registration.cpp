/*
 * Decides whether the registration entries suffice to start a session, checking them in a fixed
 * order and stopping at the first gap, so the user gets one message at a time.
 */
#include "Registration.h"

#include "AssessmentSession.h"

namespace korvel::session {

namespace {
RegistrationCheck refuse(QStringView message) { return {false, message.toString()}; }
RegistrationCheck accept() { return {true, {}}; }
} // namespace

RegistrationCheck validateRegistration(const RegistrationInput &in)
{
    // Viewer mode may start without a form; once a form is chosen, its entries are required there
    // too.
    if (in.formKind == NoForm && in.viewerMode)
        return accept();
    if (!isFormKind(in.formKind))
        return refuse(MsgNoForm);
    if (in.formKind == SelfAssessment) {
        if (in.subjectName.isEmpty())
            return refuse(MsgOwnName);
        if (in.subjectJob.isEmpty())
            return refuse(MsgOwnJob);
        return accept();
    }
    if (in.subjectName.isEmpty())
        return refuse(MsgSubjectName);
    if (in.subjectJob.isEmpty())
        return refuse(MsgSubjectJob);
    if (in.assessorName.isEmpty())
        return refuse(MsgOwnName);
    if (in.assessorJob.isEmpty())
        return refuse(MsgOwnJob);
    return accept();
}

} // namespace korvel::session
