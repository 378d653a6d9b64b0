#pragma once

// Real write failures for tests: a file size limit on this process, and a
// small tmpfs that can be filled to the last block.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#endif

namespace failing_disk {

#ifdef Q_OS_LINUX

// While alive, no file of this process may grow beyond `bytes`; the write
// that would fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long long bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit small = m_old;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const { return m_ok; }

private:
    rlimit m_old = {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_ok = false;
};

// A tmpfs of `kib` KiB mounted on a fresh folder. Mounting needs root with
// the right to mount; without it mounted() is false and why() tells the
// reason, for the test to skip on.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(int kib = 64)
    {
        if (!m_dir.isValid()) {
            m_why = "no temporary folder";
            return;
        }
        const QByteArray where = QFile::encodeName(m_dir.path());
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0700";
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            m_why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Fills the file system with one filler file until no block is left.
    // True when the disk is then really full.
    bool fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) { }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) > 0) { }
        return filler.error() != QFileDevice::NoError;
    }

    // Mounted again read-only: every write is refused with EROFS.
    bool makeReadOnly()
    {
        return m_mounted
            && ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
            == 0;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

#else

// Elsewhere neither can be had: tests that need them skip.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long long) { }
    bool active() const { return false; }
};

class SmallTmpfs
{
public:
    explicit SmallTmpfs(int = 64) { }
    bool mounted() const { return false; }
    std::string why() const { return "no tmpfs on this system"; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    bool fill() { return false; }
    bool makeReadOnly() { return false; }

private:
    QTemporaryDir m_dir;
};

#endif

} // namespace failing_disk
