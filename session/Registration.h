#pragma once

#include <QString>
#include <QStringView>

namespace korvel::session {

inline constexpr QStringView MsgNoForm = u"Вы не указали форму оценки";
inline constexpr QStringView MsgOwnName = u"Вы не указали вашу Фамилию И.О.";
inline constexpr QStringView MsgOwnJob = u"Вы не указали вашу должность";
inline constexpr QStringView MsgSubjectName = u"Вы не указали Фамилию И.О. оцениваемого";
inline constexpr QStringView MsgSubjectJob = u"Вы не указали должность оцениваемого";

struct RegistrationInput
{
    int formKind = -1;
    QString subjectName;
    QString subjectJob;
    QString assessorName;
    QString assessorJob;
    bool viewerMode = false;
};

// Either the go-ahead for a session or the first missing entry's message.
struct RegistrationCheck
{
    bool startsSession = false;
    QString message;
};

// Empty means length zero: blanks count as filled and nothing is trimmed.
RegistrationCheck validateRegistration(const RegistrationInput &input);

} // namespace korvel::session
