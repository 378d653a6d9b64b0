// libFuzzer target: a plain record text (Windows-1251 bytes), enciphered
// into letters and opened. The cipher scrambles mutations of letters, so
// records_fuzz rarely gets past the first score line; this target drives the
// parser with structured texts and checks that opening the letters gives
// exactly what parsing the text gives.

#include "FuzzChecks.h"
#include "model/Windows1251.h"
#include "records/ProgramSettings.h"

#include <cstddef>
#include <cstdint>

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QByteArray key = records::defaultProgramSettings().recordKey;
    const QByteArray plain(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray letters = records::encipherToLetters(key, plain);

    // Deciphering gives the text back up to its first zero byte.
    const qsizetype zero = plain.indexOf('\0');
    const QByteArray upToZero = zero < 0 ? plain : plain.left(zero);
    if (const auto back = records::decipherLetters(key, letters))
        fuzz::check(*back == upToZero);
    else
        fuzz::check(letters.size() > records::MaxLetterTextLength);

    for (int kind = session::NoForm; kind <= session::ByClient; ++kind) {
        const records::RecordOpenResult opened = fuzz::openAndCheck(letters, key, kind);
        if (letters.size() > records::MaxLetterTextLength) {
            fuzz::check(!opened.record);
            continue;
        }
        const records::RecordParse parsed
            = records::parseRecordText(model::decodeWindows1251(upToZero), kind);
        fuzz::check(parsed.record.has_value() == opened.record.has_value());
        fuzz::check(parsed.error.isEmpty() == opened.error.isEmpty());
        fuzz::check(fuzz::hasLinesOf(opened.error, parsed.error));
        if (parsed.record)
            fuzz::check(fuzz::sameRecord(*parsed.record, *opened.record));
    }
    return 0;
}
