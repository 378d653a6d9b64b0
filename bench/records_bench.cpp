// Benchmarks of the records layer. Run by hand, in a Release build:
//   build-records/bench/records_bench
//
// Decipher: decipherLetters refuses more than 65535 letters, so the 1 MiB is
// deciphered as a sequence of maximum-size records (65534 letters = 32767
// bytes each, each enciphered from a fresh state as a record is). The stream
// benchmarks run the byte functions alone over one 1 MiB run.
// Bytes per second count plain bytes.

#include "records/ProgramSettings.h"
#include "records/RecordFile.h"
#include "records/UnitPC1.h"
#include "tests/records/Fixtures.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace korvel;

namespace {

constexpr qsizetype OneMiB = 1 << 20;

// The settings are built on the first call only; later calls, including those inside timed loops,
// get the same array by reference.
const QByteArray &key()
{
    static const QByteArray k = records::defaultProgramSettings().recordKey;
    return k;
}

QByteArray plainMiB()
{
    QByteArray plain(OneMiB, Qt::Uninitialized);
    // Values stay in 1 to 255: i = 36 gives 1 + 252 = 253, i = 37 wraps to 1 + 4 = 5. As 7 and 255
    // share no factor, each non-zero byte comes once in every 255.
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(1 + (i * 7) % 255); // no zero byte
    return plain;
}

void BM_EncipherToLetters_1MiB(benchmark::State &state)
{
    const QByteArray plain = plainMiB();
    for (auto _ : state) {
        QByteArray letters = records::encipherToLetters(key(), plain);
        benchmark::DoNotOptimize(letters.data());
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_EncipherToLetters_1MiB)->Unit(benchmark::kMillisecond);

void BM_DecipherLetters_1MiB_InMaxChunks(benchmark::State &state)
{
    const QByteArray plain = plainMiB();
    std::vector<QByteArray> chunks;
    // With 32767 bytes to a chunk, 1048576 bytes make 32 full chunks and a last one of 32 bytes,
    // which mid cuts short by itself. Enciphering happens here, before the loop, so that only
    // deciphering is timed.
    for (qsizetype at = 0; at < plain.size(); at += records::MaxPlainTextLength)
        chunks.push_back(records::encipherToLetters(key(), plain.mid(at, records::MaxPlainTextLength)));
    for (auto _ : state) {
        for (const QByteArray &letters : chunks) {
            auto out = records::decipherLetters(key(), letters);
            benchmark::DoNotOptimize(out->data());
        }
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_DecipherLetters_1MiB_InMaxChunks)->Unit(benchmark::kMillisecond);

// The output array is allocated once and overwritten, so the loop times the byte function and the
// set-up of its state, without letters or allocation.
void BM_EncipherStream_1MiB(benchmark::State &state)
{
    const QByteArray plain = plainMiB();
    QByteArray out(plain.size(), Qt::Uninitialized);
    for (auto _ : state) {
        // A fresh state for each pass makes every iteration encipher the same bytes from the same
        // start.
        records::CipherState s = records::initialCipherState(key());
        for (qsizetype i = 0; i < plain.size(); ++i)
            out[i] = char(records::encipherByte(s, quint8(plain[i])));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_EncipherStream_1MiB)->Unit(benchmark::kMillisecond);

void BM_DecipherStream_1MiB(benchmark::State &state)
{
    const QByteArray plain = plainMiB();
    // Deciphering must start from the same initial state and key as this enciphering, and take the
    // bytes in the same order, or the text does not come back.
    records::CipherState e = records::initialCipherState(key());
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i)
        cipher[i] = char(records::encipherByte(e, quint8(plain[i])));
    QByteArray out(plain.size(), Qt::Uninitialized);
    for (auto _ : state) {
        records::CipherState s = records::initialCipherState(key());
        for (qsizetype i = 0; i < cipher.size(); ++i)
            out[i] = char(records::decipherByte(s, quint8(cipher[i])));
        benchmark::DoNotOptimize(out.data());
    }
    // Compares the output of the last pass with the plain bytes, after the loop so that the check
    // is not timed.
    if (out != plain)
        state.SkipWithError("stream does not round-trip");
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_DecipherStream_1MiB)->Unit(benchmark::kMillisecond);

// Each iteration saves to the same path, so from the second on the file is already there. The
// temporary folder goes when the function returns.
void BM_SaveRecordFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.cry"));
    session::AssessmentSession s = records::testing::colleagueSession();
    for (auto _ : state) {
        if (!records::saveRecordFile(path, s, key(), nullptr))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveRecordFile)->Unit(benchmark::kMicrosecond);

void BM_OpenRecordFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.cry"));
    session::AssessmentSession s = records::testing::colleagueSession();
    // An error reported before the loop makes it run no iterations, so a missing file is never
    // timed.
    if (!records::saveRecordFile(path, s, key(), nullptr))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        // A new session each time, so nothing read by an earlier iteration is left in it; making
        // it is part of the measured time.
        session::AssessmentSession opened;
        if (!records::openRecordFile(path, opened, key(), nullptr))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(opened.scores.data());
    }
}
BENCHMARK(BM_OpenRecordFile)->Unit(benchmark::kMicrosecond);

void BM_SaveAndOpenRecordFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.cry"));
    session::AssessmentSession s = records::testing::colleagueSession();
    for (auto _ : state) {
        session::AssessmentSession opened;
        // The open is tried only after a successful save, and either failure reports the same
        // error.
        if (!records::saveRecordFile(path, s, key(), nullptr)
            || !records::openRecordFile(path, opened, key(), nullptr))
            state.SkipWithError("save or open failed");
        benchmark::DoNotOptimize(opened.scores.data());
    }
}
BENCHMARK(BM_SaveAndOpenRecordFile)->Unit(benchmark::kMicrosecond);

} // namespace
