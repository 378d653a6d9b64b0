#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

namespace korvel::model {

// How the platform puts what was written to a file on the disk and waits
// for it, given the file's handle (QFileDevice::handle()); false on an
// error. Installed at start-up, before anything is written. With it, a
// large file goes to the disk while the rest is still being written, so
// that commit() waits for little; without it, for all of it.
using FileDataSync = bool (*)(int handle);
void setFileDataSync(FileDataSync sync);

class BackgroundSync;

// The one way the program writes a file: the bytes go to a temporary file
// beside the target, every write is checked, and only a file of the full
// size replaces the target. On any failure the file that was there stays
// whole and no partial file is left.
//
// Qt's buffered QSaveFile reports a write cut short by a full disk or a file
// size limit only when its buffer is flushed inside commit(), and commit()
// then renames the short file over the old one anyway (seen with Qt 6.4).
// This writer opens the file unbuffered and keeps a buffer of its own, so
// every failing write is seen before commit().
//
// A target that exists and is no regular file (a device, a pipe, a
// terminal) is written into as it is, with every write checked: a file put
// in its place would take what everything else writes there.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &path);
    ~AtomicFileWriter(); // cancels an uncommitted write

    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool open();
    // After the first failure every further call fails too.
    bool write(QByteArrayView bytes);
    // Writes what is buffered, checks the size on disk and replaces the
    // target. False leaves the old file as it was.
    bool commit();
    void cancel();

    // The system's reason for the first failure, without the path.
    QString errorString() const { return m_error; }
    qint64 bytesWritten() const { return m_total; }
    // Into an existing device or pipe: nothing to replace, nothing to undo.
    bool writesInPlace() const { return m_inPlace; }

private:
    QFileDevice &device();
    bool writeAll(QByteArrayView bytes);
    bool flushBuffer();
    bool fail(const QString &reason);
    bool stopSyncing();

    QSaveFile m_file;
    QFile m_inPlaceFile;
    std::unique_ptr<BackgroundSync> m_sync;
    qint64 m_unsynced = 0;
    QByteArray m_buffer;
    qint64 m_total = 0;
    bool m_open = false;
    bool m_failed = false;
    bool m_inPlace = false;
    QString m_error;
};

// Why a file cannot be written at path, without the path; empty when it
// looks writable: a folder, a folder of the file that is none or missing,
// a read-only file system, no right to write. Checked by open() too.
QString writeProblem(const QString &path);

// The one message of a failed write, for every file the program writes:
// the native path and the reason.
QString writeFailureMessage(const QString &path, const QString &reason);

// Writes bytes to path through AtomicFileWriter. On failure *reason (when
// given) holds the reason without the path; the caller names the file.
bool writeFileAtomically(const QString &path, QByteArrayView bytes, QString *reason);

// For a library that writes only to a file name: claimTemporaryBeside gives
// a new empty file beside the file that a write of path replaces (a link's
// target), for the library to write; commitWrittenFile then puts it in
// place of path as AtomicFileWriter::commit does, or removes it and gives
// *reason (when given) on a failure, the old file left as it was.
QString claimTemporaryBeside(const QString &path, QString *reason);
bool commitWrittenFile(const QString &written, const QString &path, QString *reason);
// The name of an existing file or folder as a C library that opens files by
// narrow names takes it: on Windows, whose narrow names are in the ANSI code
// page, its short name when the long one does not fit that page.
QByteArray narrowFileName(const QString &path);

enum class NewFileOutcome { Written, NameTaken, Failed };

// Writes bytes to path as a new file only, never over a file that is there,
// even one another writer makes at the same moment: the name is claimed
// first by creating an empty file exclusively, then the whole file replaces
// that empty one as writeFileAtomically does. NameTaken when anything has
// the name already; on a failure the claimed name is given up again and
// *reason (when given) holds the reason without the path.
NewFileOutcome writeNewFileAtomically(const QString &path, QByteArrayView bytes, QString *reason);

} // namespace korvel::model
