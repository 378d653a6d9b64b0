#pragma once

// The walk through the folders of records: every ".cry" file under them, in
// path order, listed ahead of the readers.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace korvel::summary {

using NativeString = std::filesystem::path::string_type;
using NativeChar = NativeString::value_type;

// The system's name as text; bytes that are no UTF-8 become U+FFFD.
QString textOf(const NativeString &native);

// What makes a file the same file however it is reached: its device and file
// number; on Windows, which gives none without opening the file, its
// resolved path.
#ifdef Q_OS_WIN
using FileIdentity = NativeString;
#else
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
#endif
// nullopt when the file is gone. A link to nothing is the link itself.
std::optional<FileIdentity> fileIdentity(const NativeString &path);

struct FoundFile
{
    NativeString relativePath; // with '/'; made text by the worker that reads it
    int folder = 0; // index into the folders' bases
    // A folder that cannot be listed: it takes its place in path order
    // among the files, unread, with this message and path.
    QString problem;
    QString problemPath;
};

// The absolute, clean paths of the folders: no trailing '/' unless the root.
// Made before any file is read and never changed while the workers read.
struct FolderBases
{
    explicit FolderBases(const QStringList &folders)
    {
        for (const QString &folder : folders) {
            bases << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
#ifdef Q_OS_WIN
            nativeBases.push_back(bases.back().toStdWString());
#else
            nativeBases.push_back(QFile::encodeName(bases.back()).toStdString());
#endif
        }
    }

    QStringList bases;
    std::vector<NativeString> nativeBases; // the same, as the system is given them

    QString path(int folder, const QString &relative) const
    {
        const QString &base = bases[folder];
        return base.endsWith(QLatin1Char('/')) ? base + relative : base + QLatin1Char('/') + relative;
    }
    // By the name's own bytes, which need not be text.
    NativeString nativePath(int folder, const NativeString &relative) const
    {
        const NativeString &base = nativeBases[std::size_t(folder)];
        NativeString path;
        path.reserve(base.size() + 1 + relative.size());
        path += base;
        if (path.empty() || path.back() != NativeChar('/'))
            path += NativeChar('/');
        path += relative;
        return path;
    }
};

// One folder's entries, sorted: each folder's name with its '/' sorts as
// the paths under it would. A file's entry holds its whole relative path; a
// folder's, its name with the '/'.
struct Listing
{
    struct Entry
    {
        NativeString name;
        bool folder = false;
        std::optional<FileIdentity> identity; // of a file, when asked for
    };
    std::vector<Entry> entries;
    std::error_code error; // the listing stopped here; what came before counts
};

// Lists a folder: the kinds of the entries come from the listing itself,
// and the names stay the system's own until a worker reads the file.
// Every ".cry" entry that is no folder is a file, whatever it is (a FIFO, a
// device, a link to nothing): the reader says why it cannot be read. With
// identify, each file's identity is found too.
// Touches nothing shared, so folders are listed side by side.
Listing listFolder(const std::filesystem::path &folder, const NativeString &relative, bool identify = false);

// The ".cry" entries under the folder that may be another name of a file
// elsewhere: every link among them that leads to a regular file and, with
// everyFile, every regular file too; by path. Linked folders are not
// entered; a folder that cannot be listed is passed over. The folders are
// listed side by side on the given number of threads (0: all cores): on one
// thread the walk of a large folder takes a good part of what reading it does.
std::vector<std::filesystem::path> recordFilesOtherNamesMayReach(
    const std::filesystem::path &folder, bool everyFile, int threads = 0);

// Every ".cry" file under the folders, handed on one by one in path order:
// each folder's files by relative path, the folders in the order given; a
// file reached through two folders, by a link too, counts once. The
// extension is matched in any case: records come from Windows, where "X.CRY"
// and "x.cry" name the same kind of file. Hidden files count; linked folders
// are not followed, so that a link cannot lead round in a circle. The files
// are read while the walk goes on, so it comes out in order without sorting
// the whole list.
// Listing a folder costs more than reading its records takes on all cores,
// so the subfolders a few ahead of the walk are listed on threads of their
// own; the walk only hands on what they found.
class RecordFileFinder
{
public:
    using Found = std::function<bool(FoundFile &&)>; // false: stop (cancelled)

    RecordFileFinder(const FolderBases &bases, int folderCount, int threads, Found found);

    // Folder i of the list the bases were made of; false when cancelled.
    bool addFolder(int i, const QString &folder);

private:
    struct Subfolder
    {
        std::filesystem::path path;
        NativeString relative; // with its '/'
        std::future<Listing> listing; // once asked for
    };

    static FoundFile problem(const QString &path, const QString &message);
    bool cannotList(const NativeString &relative, const std::error_code &error);
    void askForListing(Subfolder &subfolder);
    bool walk(const std::filesystem::path &folder, const NativeString &relative, Listing listing);

    const FolderBases &m_bases;
    Found m_found;
    const bool m_checkRepeats;
    const std::size_t m_ahead; // subfolders listed ahead of the walk, on each level
    std::set<FileIdentity> m_seen; // only with more than one folder
    int m_folder = 0;
    std::shared_ptr<QSemaphore> m_listers; // the listings that may run at once
};

} // namespace korvel::summary
