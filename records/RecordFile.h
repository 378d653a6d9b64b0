#pragma once

// The ".cry" record file: the record text, encoded to
// Windows-1251, enciphered with PC1 under the record key and written as one
// unbroken run of letters a..p.

#include "records/AssessmentRecord.h"
#include "session/AssessmentSession.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <filesystem>
#include <optional>

namespace korvel::records {

inline constexpr const char *RecordFileExtension = ".cry";
// For the file dialogs (Qt form of "CRY files (*.cry)|*.cry").
inline constexpr const char *RecordFileFilter = "CRY files (*.cry)";

// programFolder + "Данные/"; programFolder always ends with a separator.
QString recordFolder(const QString &programFolder);

// recordFolder + session::safeFileName(recordNameBase(s)) + ".cry". A name
// longer than MaxFileNameBaseLength characters is cut there (file systems
// allow 255 bytes, and a Cyrillic character takes two in UTF-8); an empty
// name becomes "Без имени".
inline constexpr qsizetype MaxFileNameBaseLength = 120;
QString suggestedRecordFilePath(const QString &programFolder, const session::AssessmentSession &session);

// The letters of the record, or nullopt with *error when the session cannot
// be written as a record (see recordTextProblem) or is too long to be read
// back (more than 32767 bytes of text).
std::optional<QByteArray> recordLetters(
    const session::AssessmentSession &session, QByteArrayView key, QString *error);

// Writes the letters of the record to an open device. Does not touch isSaved.
bool writeRecord(
    QIODevice &device, const session::AssessmentSession &session, QByteArrayView key, QString *error);

// Writes the record atomically (QSaveFile): on any failure the file that was
// there stays whole and no partial record is left. isSaved becomes true only
// after the commit succeeded. The error names the native path and the reason.
bool saveRecordFile(
    const QString &path, session::AssessmentSession &session, QByteArrayView key, QString *error);

// A record saveRecordIntoFolder wrote: where, and its letters, by which a
// later save of the same session knows the file for its own.
struct SavedRecord
{
    QString path;
    QByteArray letters;
};

// path with " (number)" before its ".cry"; path itself for number 1.
QString numberedRecordFilePath(const QString &path, int number);

// Saves the record into folder under its suggested name (recordFilePathIn),
// atomically and never over a file that is there, even one made at the same
// moment: a taken name gets " (2)", " (3)", … before ".cry". The file the
// session saved before (previous, while it still holds those letters) is
// replaced instead, so one session saved twice leaves one record. On success
// isSaved becomes true and previous names what was written; on failure both
// stay as they were and the error names the file and the reason.
bool saveRecordIntoFolder(const QString &folder, session::AssessmentSession &session, QByteArrayView key,
    SavedRecord &previous, QString *error);

struct RecordOpenResult
{
    std::optional<LoadedRecord> record;
    QString error; // empty when record holds a value
};

// Reads a whole record: at most 65535 characters after its line breaks were
// made CR LF (a longer text is refused without being read whole), deciphers,
// decodes Windows-1251, parses and checks it. A score line that is no integer
// gives "'<line>' is not a valid integer value" and, on a second line, that
// the file is no record of this program or was written with another key. The device is opened for
// reading when it is not open yet.
RecordOpenResult readRecord(QIODevice &device, QByteArrayView key, int sessionFormKind);
// A file that cannot be opened gives "Cannot open file <path>:
// <reason>", the reason the system's (or that it is a folder, a FIFO, a
// device, a link to nothing). Opening never waits: anything but a regular
// file is refused, not read.
RecordOpenResult readRecordFile(const QString &path, QByteArrayView key, int sessionFormKind);
// The same for a name as the system gave it, which on POSIX need not be
// UTF-8: the file is opened by those bytes and named in messages as shownPath.
RecordOpenResult readRecordFile(
    const std::filesystem::path &path, const QString &shownPath, QByteArrayView key, int sessionFormKind);

// All or nothing: the session changes only when the record was read and
// checked in full (applyLoadedRecord). On failure *error holds the message
// and the session is untouched.
bool openRecordFile(
    const QString &path, session::AssessmentSession &session, QByteArrayView key, QString *error);

// Line breaks made CR LF before deciphering: CR LF stays, a lone CR or LF
// becomes CR LF.
QByteArray normalizeLineBreaks(QByteArrayView text);

} // namespace korvel::records
