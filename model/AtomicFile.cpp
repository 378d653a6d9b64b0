#include "AtomicFile.h"

#include "VisibleText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace korvel::model {

namespace {
constexpr qsizetype BufferSize = 1024 * 1024;
// Written bytes that wake the background sync; a small file is only synced
// by the commit.
constexpr qint64 SyncStep = 8 * 1024 * 1024;
// A file at least this large that is replaced is let go on a thread.
constexpr qint64 LargeReplacedFile = 8 * 1024 * 1024;

std::atomic<FileDataSync> fileDataSync { nullptr };
} // namespace

void setFileDataSync(FileDataSync sync)
{
    fileDataSync.store(sync);
}

// Syncs the file on a thread of its own whenever asked, one sync at a time.
class BackgroundSync
{
public:
    BackgroundSync(FileDataSync sync, int handle)
        : m_thread([this, sync, handle] { run(sync, handle); })
    { }
    ~BackgroundSync() { stop(); }

    void request()
    {
        {
            const std::lock_guard lock(m_lock);
            m_requested = true;
        }
        m_changed.notify_one();
    }
    // Waits for the sync under way; false when any failed.
    bool stop()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_changed.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }

private:
    void run(FileDataSync sync, int handle)
    {
        for (;;) {
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [this] { return m_requested || m_stopping; });
                if (m_stopping)
                    return;
                m_requested = false;
            }
            if (!sync(handle))
                m_failed = true;
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_stopping = false;
    bool m_failed = false; // only the thread writes it, before it ends
    std::thread m_thread; // last: it starts with the members above made
};

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_file(path)
{
    m_file.setDirectWriteFallback(false); // never write over the old file in place
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::fail(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_error = reason.isEmpty() ? QStringLiteral("неизвестная ошибка записи") : reason;
    }
    cancel();
    return false;
}

QFileDevice &AtomicFileWriter::device()
{
    if (m_inPlace)
        return m_inPlaceFile;
    return m_file;
}

bool AtomicFileWriter::open()
{
    if (m_failed)
        return false;
    const QString path = m_file.fileName();
    // Before QSaveFile, whose reasons are English and call a read-only file
    // system a file that is not writable.
    if (const QString problem = writeProblem(path); !problem.isEmpty())
        return fail(problem);
    if (const QFileInfo target(path); target.exists() && !target.isFile()) {
        m_inPlaceFile.setFileName(path);
        if (!m_inPlaceFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(m_inPlaceFile.errorString());
        m_inPlace = true;
    } else if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return fail(m_file.errorString());
    }
    m_open = true;
    m_buffer.reserve(BufferSize);
    return true;
}

bool AtomicFileWriter::writeAll(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = device().write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return fail(device().errorString());
        done += n;
    }
    if (m_inPlace)
        return true; // a pipe or a device has nothing to sync
    m_unsynced += done;
    if (m_unsynced >= SyncStep) {
        m_unsynced = 0;
        if (!m_sync) {
            if (const FileDataSync sync = fileDataSync.load(); sync && m_file.handle() >= 0)
                m_sync = std::make_unique<BackgroundSync>(sync, m_file.handle());
        }
        if (m_sync)
            m_sync->request();
    }
    return true;
}

bool AtomicFileWriter::stopSyncing()
{
    if (!m_sync)
        return true;
    const bool synced = m_sync->stop();
    m_sync.reset();
    return synced;
}

bool AtomicFileWriter::flushBuffer()
{
    if (!writeAll(m_buffer))
        return false;
    m_buffer.truncate(0); // keeps its capacity: clear() would free it for every chunk
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (m_failed || !m_open)
        return fail(m_error.isEmpty() ? QStringLiteral("файл не открыт для записи") : m_error);
    m_total += bytes.size();
    if (m_buffer.size() + bytes.size() > BufferSize) {
        if (!flushBuffer())
            return false;
        if (bytes.size() > BufferSize)
            return writeAll(bytes); // straight from the caller's bytes, not copied first
    }
    m_buffer.append(bytes);
    return true;
}

bool AtomicFileWriter::commit()
{
    if (m_failed || !m_open)
        return fail(m_error.isEmpty() ? QStringLiteral("файл не открыт для записи") : m_error);
    if (!flushBuffer())
        return false;
    if (m_inPlace) {
        m_open = false;
        const bool written = m_inPlaceFile.error() == QFileDevice::NoError;
        if (!written)
            return fail(m_inPlaceFile.errorString());
        m_inPlaceFile.close();
        return true;
    }
    if (!stopSyncing())
        return fail(QStringLiteral("записанное не удалось сохранить на диске"));
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    if (m_file.size() != m_total)
        return fail(QStringLiteral("на диске записано %1 байт из %2").arg(m_file.size()).arg(m_total));
    m_open = false;
#ifndef Q_OS_WIN
    // The file replaced lets go of its pages when the last handle to it
    // closes, which would be the rename, while the caller waits: for a table
    // of tens of megabytes as long as writing a good part of it. A handle
    // kept open moves that onto a thread of its own.
    std::FILE *replaced = nullptr;
    if (const QFileInfo target(m_file.fileName()); target.isFile() && target.size() >= LargeReplacedFile)
        replaced = std::fopen(QFile::encodeName(target.absoluteFilePath()).constData(), "rb");
#endif
    const bool committed = m_file.commit();
#ifndef Q_OS_WIN
    if (replaced)
        std::thread([replaced] { std::fclose(replaced); }).detach();
#endif
    if (!committed) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void AtomicFileWriter::cancel()
{
    stopSyncing(); // before the file it syncs is closed
    if (m_open) {
        m_open = false;
        if (m_inPlace)
            m_inPlaceFile.close(); // what a device took cannot be taken back
        else
            m_file.cancelWriting(); // the temporary file goes with m_file
    }
}

QString writeProblem(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("не указано имя файла");
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("это папка");
    if (target.exists() && !target.isFile())
        return target.isWritable() ? QString() : QStringLiteral("нет прав на запись в файл");
    // A link is written through, beside the file it leads to.
    const QFileInfo folder(
        target.exists() ? QFileInfo(target.canonicalFilePath()).absolutePath() : target.absolutePath());
    const QString folderName = visibleControls(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.exists())
        return QStringLiteral("нет папки %1").arg(folderName);
    if (!folder.isDir())
        return QStringLiteral("%1 не папка").arg(folderName);
    if (const QStorageInfo storage(folder.absoluteFilePath()); storage.isValid() && storage.isReadOnly())
        return QStringLiteral("файловая система только для чтения");
    if (!folder.isWritable())
        return QStringLiteral("нет прав на запись в папку %1").arg(folderName);
    if (target.exists() && !target.isWritable())
        return QStringLiteral("нет прав на запись в файл");
    return {};
}

QString writeFailureMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось записать файл %1: %2")
        .arg(visibleControls(QDir::toNativeSeparators(path)), reason);
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes, QString *reason)
{
    AtomicFileWriter writer(path);
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    if (reason)
        *reason = writer.errorString();
    return false;
}

NewFileOutcome writeNewFileAtomically(const QString &path, QByteArrayView bytes, QString *reason)
{
    auto failed = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return NewFileOutcome::Failed;
    };
    if (path.isEmpty())
        return failed(QStringLiteral("не указано имя файла"));
    // The system guarantees one creator of the name; a second writer of the
    // same name is refused here however close behind it comes.
    QFile claim(path);
    if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QFileInfo there(path);
        if (there.exists() || there.isSymLink())
            return NewFileOutcome::NameTaken;
        return failed(claim.errorString());
    }
    claim.close();
    QString why;
    if (writeFileAtomically(path, bytes, &why))
        return NewFileOutcome::Written;
    // Only the empty claim is ours to remove.
    if (QFileInfo(path).size() == 0)
        QFile::remove(path);
    return failed(why);
}

namespace {

// The file a write of path replaces: through a link, the file it leads to.
QString replacedFile(const QString &path)
{
    const QFileInfo target(path);
    if (target.isSymLink() && target.exists())
        return target.canonicalFilePath();
    return target.absoluteFilePath();
}

std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

QString claimTemporaryBeside(const QString &path, QString *reason)
{
    const auto failed = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    if (const QString problem = writeProblem(path); !problem.isEmpty())
        return failed(problem);
    // A device or a pipe is written into from a temporary file elsewhere.
    const QFileInfo target(path);
    const QString base = target.exists() && !target.isFile()
        ? QDir(QDir::tempPath()).filePath(QStringLiteral("korvel360"))
        : replacedFile(path);
    for (int attempt = 0;; ++attempt) {
        // Created as a new file, so that it gets the rights of a new file and
        // never takes another writer's name.
        const QString name = base
            + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile claim(name);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (attempt >= 16 || !QFileInfo::exists(name))
            return failed(claim.errorString());
    }
}

bool commitWrittenFile(const QString &written, const QString &path, QString *reason)
{
    const auto failed = [&](const QString &why) {
        QFile::remove(written);
        if (reason)
            *reason = why.isEmpty() ? QStringLiteral("неизвестная ошибка записи") : why;
        return false;
    };
    if (const QString problem = writeProblem(path); !problem.isEmpty())
        return failed(problem);
    if (const QFileInfo target(path); target.exists() && !target.isFile()) {
        QFile file(written);
        if (!file.open(QIODevice::ReadOnly))
            return failed(file.errorString());
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return failed(file.errorString());
        file.close();
        QString why;
        if (!writeFileAtomically(path, bytes, &why))
            return failed(why);
        QFile::remove(written);
        return true;
    }
    const QString replaced = replacedFile(path);
    {
        QFile file(written);
        if (!file.open(QIODevice::ReadWrite))
            return failed(file.errorString());
        if (const FileDataSync sync = fileDataSync.load(); sync && !sync(file.handle()))
            return failed(QStringLiteral("записанное не удалось сохранить на диске"));
        // The old file's rights stay with the name, as a rewrite keeps them.
        if (QFileInfo::exists(replaced))
            file.setPermissions(QFile::permissions(replaced));
    }
    std::error_code error;
    std::filesystem::rename(nativePath(written), nativePath(replaced), error);
    if (error)
        return failed(QString::fromLocal8Bit(error.message()));
    return true;
}

QByteArray narrowFileName(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
#ifdef Q_OS_WIN
    const QByteArray local = native.toLocal8Bit();
    if (QString::fromLocal8Bit(local) == native)
        return local;
    const std::wstring wide = native.toStdWString();
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return local;
    std::wstring shortName(size, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), size);
    if (length == 0 || length >= size)
        return local;
    shortName.resize(length);
    return QString::fromStdWString(shortName).toLocal8Bit();
#else
    return QFile::encodeName(native);
#endif
}

} // namespace korvel::model
