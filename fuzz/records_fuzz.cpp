// libFuzzer target: the content of a ".cry" file (letters) -> the record.
//
// Every input must either open as a record or be refused with one message;
// nothing may crash or hang. An opened record must survive being written
// and opened again unchanged.

#include "FuzzChecks.h"
#include "records/ProgramSettings.h"

#include <cstddef>
#include <cstdint>

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QByteArray key = records::defaultProgramSettings().recordKey;
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The session's form decides the layout of a record whose form line
    // matches nothing: try no form, self-assessment and an outer form.
    for (int kind : { session::NoForm, session::SelfAssessment, session::ByColleague })
        fuzz::openAndCheck(content, key, kind);

    // The cipher alone: never more than half the letters, never a zero byte.
    if (const auto plain = records::decipherLetters(key, content)) {
        fuzz::check(plain->size() <= content.size() / 2);
        fuzz::check(!plain->contains('\0'));
    } else {
        fuzz::check(content.size() > records::MaxLetterTextLength);
    }
    return 0;
}
