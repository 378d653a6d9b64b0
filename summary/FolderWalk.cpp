/*
 * Walks folders depth first and hands their record files to a callback, one at a time and in a
 * fixed order. addFolder lists the root on the calling thread and passes the listing to walk,
 * which calls itself for each subfolder; the subfolders' listings are made by pool tasks and come
 * back through futures. fileIdentity tells files apart when several folders may overlap. A false
 * from the callback unwinds the whole walk. recordFilesOtherNamesMayReach is a separate search,
 * level by level and without a callback.
 */
#include "FolderWalk.h"
#include "Parallel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace korvel::summary {

namespace {

// Compares the last four characters, folding ASCII letters alone, so the result depends on no
// locale and works for narrow and wide names. For "X.CRY" the characters 1 to 4 are compared; a
// file named just ".cry" matches too.
bool hasRecordExtension(const NativeString &name)
{
    constexpr std::string_view extension = ".cry";
    if (name.size() < extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        NativeChar c = name[name.size() - extension.size() + i];
        if (c >= NativeChar('A') && c <= NativeChar('Z'))
            c = NativeChar(c - NativeChar('A') + NativeChar('a'));
        if (c != NativeChar(extension[i]))
            return false;
    }
    return true;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const NativeString &path)
{
#ifdef Q_OS_WIN
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved.native();
#else
    struct stat st;
    // stat follows a link, so a link and its target get one identity. lstat answers for a link
    // whose target is gone; when both fail, there is nothing to identify.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
#endif
}

QString textOf(const NativeString &native)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(native);
#else
    return QString::fromLocal8Bit(QByteArrayView(native.data(), qsizetype(native.size())));
#endif
}

Listing listFolder(const std::filesystem::path &folder, const NativeString &relative, bool identify)
{
    Listing listing;
    // A failed start or step leaves its error in the listing and ends the loop; the entries
    // gathered until then are still sorted and returned.
    for (std::filesystem::directory_iterator it(folder, listing.error), end; !listing.error && it != end;
         it.increment(listing.error)) {
        // The entry's own name, the part after the folder's path: cut off
        // the string, which costs less than filename()'s new path.
        const NativeString &full = it->path().native();
#ifdef Q_OS_WIN
        const std::size_t cut = full.find_last_of(L"\\/");
#else
        const std::size_t cut = full.rfind('/');
#endif
        NativeString name = full.substr(cut == NativeString::npos ? 0 : cut + 1);
        std::error_code kindError;
        const bool link = it->is_symlink(kindError);
        if (!link && it->is_directory(kindError)) {
            // is_directory follows links, hence the test for a link before it. The '/' put on
            // before sorting gives path order: "a.cry" comes before "a/", as it does before
            // "a/x.cry", while a bare "a" would come first.
            listing.entries.push_back({ std::move(name) + NativeChar('/'), true, {} });
        } else if (hasRecordExtension(name) && !(link && it->is_directory(kindError))) {
            std::optional<FileIdentity> identity;
            if (identify)
                identity = fileIdentity(full);
            listing.entries.push_back({ std::move(name), false, std::move(identity) });
        }
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
        [](const Listing::Entry &a, const Listing::Entry &b) { return a.name < b.name; });
    // All names here share this prefix, so adding it after the sort leaves the order intact.
    // Folder names stay bare, because walk joins them to the path itself.
    for (Listing::Entry &entry : listing.entries) {
        if (!entry.folder)
            entry.name.insert(0, relative);
    }
    return listing;
}

// Goes down breadth first: the folders found on one level are the work of the next. Links to
// folders never enter the next level, so the loop ends.
std::vector<std::filesystem::path> recordFilesOtherNamesMayReach(
    const std::filesystem::path &folder, bool everyFile, int threads)
{
    struct Found
    {
        std::vector<std::filesystem::path> folders;
        std::vector<std::filesystem::path> files;
    };
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> level { folder };
    while (!level.empty()) {
        // One slot for each folder of the level: a worker writes to its own slot alone, so no lock
        // is needed, and the slots are merged once parallelFor has returned.
        std::vector<Found> found(level.size());
        parallelFor(
            level.size(),
            [&](std::size_t i) {
                std::error_code error;
                for (std::filesystem::directory_iterator
                         it(level[i], std::filesystem::directory_options::skip_permission_denied, error),
                     end;
                     !error && it != end; it.increment(error)) {
                    std::error_code kindError;
                    // is_regular_file follows links, so a link to a regular file passes and a link
                    // to nothing does not.
                    const bool link = it->is_symlink(kindError);
                    if (!link && it->is_directory(kindError))
                        found[i].folders.push_back(it->path());
                    else if ((everyFile || link) && hasRecordExtension(it->path().filename().native())
                        && it->is_regular_file(kindError))
                        found[i].files.push_back(it->path());
                }
            },
            threads);
        level.clear();
        for (Found &f : found) {
            std::move(f.folders.begin(), f.folders.end(), std::back_inserter(level));
            std::move(f.files.begin(), f.files.end(), std::back_inserter(files));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

RecordFileFinder::RecordFileFinder(const FolderBases &bases, int folderCount, int threads, Found found)
    : m_bases(bases)
    , m_found(std::move(found))
    , m_checkRepeats(folderCount > 1)
    , m_ahead(std::size_t(std::clamp(threads / 2, 1, 4)) * 2)
{
    m_listers = std::make_shared<QSemaphore>(std::clamp(threads / 2, 1, 4));
}

bool RecordFileFinder::addFolder(int i, const QString &folder)
{
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    // A folder that is missing or is no folder goes to the callback as a problem, and the
    // callback's answer is returned: only a cancel stops the folders after it.
    if (!info.exists())
        return m_found(problem(shown, QStringLiteral("Папка %1 не найдена.").arg(shown)));
    if (!info.isDir())
        return m_found(problem(shown, QStringLiteral("%1 не является папкой.").arg(shown)));
    m_folder = i;
    const std::filesystem::path root(m_bases.nativeBases[std::size_t(i)]);
    return walk(root, NativeString(), listFolder(root, NativeString(), m_checkRepeats));
}

FoundFile RecordFileFinder::problem(const QString &path, const QString &message)
{
    FoundFile f;
    f.problem = message;
    f.problemPath = path;
    return f;
}

bool RecordFileFinder::cannotList(const NativeString &relative, const std::error_code &error)
{
    const QString shown = QDir::toNativeSeparators(m_bases.path(m_folder, textOf(relative)));
    return m_found(problem(shown,
        QStringLiteral("Папку %1 не удалось прочитать: %2")
            .arg(shown, QString::fromLocal8Bit(error.message().c_str()))));
}

void RecordFileFinder::askForListing(Subfolder &subfolder)
{
    // Shared, because the task may still run after a cancelled walk has dropped its future and the
    // finder is gone. The semaphore is shared for the same reason.
    auto promise = std::make_shared<std::promise<Listing>>();
    subfolder.listing = promise->get_future();
    // On the shared pool, but only a few at once, so that the readers keep
    // the cores; the task owns all it touches, so the walk need not wait for it.
    workerPool().start([listers = m_listers, promise, path = subfolder.path, relative = subfolder.relative,
                           identify = m_checkRepeats] {
        listers->acquire();
        Listing listing = listFolder(path, relative, identify);
        listers->release();
        promise->set_value(std::move(listing));
    });
}

bool RecordFileFinder::walk(const std::filesystem::path &folder, const NativeString &relative, Listing listing)
{
    if (listing.error && !cannotList(relative, listing.error)) // what was listed before still counts
        return false;

    std::vector<Subfolder> subfolders;
    for (const Listing::Entry &entry : listing.entries) {
        if (entry.folder)
            subfolders.push_back(
                { folder / entry.name.substr(0, entry.name.size() - 1), relative + entry.name, {} });
    }
    // Fills the window of listings; the loop below moves it on by one for each subfolder reached.
    // With a window of 4 and 10 subfolders, 0 to 3 are asked for here, 4 on reaching 0, and 9 on
    // reaching 5. Each is thus asked for exactly once, before its get().
    for (std::size_t i = 0; i < std::min(m_ahead, subfolders.size()); ++i)
        askForListing(subfolders[i]);

    std::size_t next = 0; // the next subfolder
    for (Listing::Entry &entry : listing.entries) {
        if (entry.folder) {
            Subfolder &subfolder = subfolders[next];
            if (next + m_ahead < subfolders.size())
                askForListing(subfolders[next + m_ahead]);
            ++next;
            if (!walk(subfolder.path, subfolder.relative, subfolder.listing.get()))
                return false;
            continue;
        }
        // A file gone before it was identified cannot be told from another:
        // it is kept, and its reader says it is gone.
        if (m_checkRepeats && entry.identity && !m_seen.insert(*entry.identity).second)
            continue;
        FoundFile file;
        file.relativePath = std::move(entry.name);
        file.folder = m_folder;
        if (!m_found(std::move(file)))
            return false;
    }
    return true;
}

} // namespace korvel::summary
