/*
 * Picks the folders for records and chart pictures, tests whether they can be written and creates
 * them when missing. The choice is made for each folder separately, so one may lie beside the
 * executable while the other goes to the user's data folder. The beside flags carry that choice on
 * to the step at start, which creates only the folders elsewhere; ensureFolder can create either
 * kind later and reports a failure. A folder setting must pass folderSettingProblem before
 * folderSettingPath, which only normalises and checks nothing.
 */
#include "ProgramFolders.h"

#include "records/RecordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace korvel::records {

namespace {

const QString RecordFolderName = QStringLiteral("Данные");
const QString PictureFolderName = QStringLiteral("Результаты");

// "name/" names no file: a file of that name would pass for missing.
QString withoutSlash(const QString &folder)
{
    return QDir::cleanPath(folder);
}

QString withSlash(QString folder)
{
    // The test keeps the root "/", which cleanPath leaves with its slash, from becoming "//".
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return folder;
}

// Beside the executable a folder may be used when it can be written, or
// when it is missing and can be made.
bool usableBeside(const QString &programFolder, const QString &folder)
{
    const QFileInfo info(withoutSlash(folder));
    // A plain file in the folder's place gives false here, so chooseOne turns to the user's
    // folder.
    if (info.exists())
        return info.isDir() && canWriteIn(folder);
    return canWriteIn(programFolder);
}

// The nearest folder that exists on the way up to path.
QString nearestExisting(const QString &path)
{
    QString current = QDir::cleanPath(path);
    // With only /home/a present, /home/a/b/c steps up through /home/a/b to /home/a. The result may
    // be a file, which canWriteIn then rejects.
    while (!QFileInfo::exists(current)) {
        const QString parent = QFileInfo(current).path();
        // A root is its own parent; without this stop a missing drive would loop forever.
        if (parent == current)
            break;
        current = parent;
    }
    return current;
}

struct Choice
{
    QString folder;
    bool beside = false;
};

Choice chooseOne(
    const QString &programFolder, const QString &userFolder, const QString &name, const QString &configured)
{
    // A configured folder is not probed here. Its false flag lets createFoldersAtStart make it.
    if (!configured.isEmpty())
        return { withSlash(configured), false };
    const QString beside = programFolder + name + u'/';
    // An empty userFolder is tested first, as the fallback below would otherwise become a bare
    // relative path.
    if (userFolder.isEmpty() || usableBeside(programFolder, beside))
        return { beside, true };
    return { userFolder + name + u'/', false };
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Both beside flags keep their default true, so createFoldersAtStart makes nothing for this
// result.
ProgramFolders foldersBesideProgram(const QString &programFolder)
{
    ProgramFolders folders;
    folders.records = programFolder + RecordFolderName + u'/';
    folders.pictures = programFolder + PictureFolderName + u'/';
    return folders;
}

QString userDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Empty must stay empty: withSlash would turn it into "/", the file system root.
    return folder.isEmpty() ? QString() : withSlash(folder);
}

bool canWriteIn(const QString &folder)
{
    if (!QFileInfo(withoutSlash(folder)).isDir())
        return false;
    // The XXXXXX is replaced by a unique part, so the probe cannot overwrite an existing file.
    QTemporaryFile probe(withSlash(folder) + QStringLiteral(".korvel360-XXXXXX"));
    return probe.open(); // removed again when probe goes
}

QString folderSettingProblem(const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("укажите полный путь к папке");
    if (hasControlCharacter(value))
        return QStringLiteral("путь к папке должен быть одной строкой без управляющих знаков");
    const QString path = withoutSlash(QDir::fromNativeSeparators(value));
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("путь к папке должен быть полным");
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("на этом месте есть файл, а не папка");
    // For a missing folder the probe goes into its nearest existing ancestor, where mkpath would
    // have to start; the folder itself is not created by this check.
    if (!canWriteIn(info.exists() ? path : nearestExisting(path)))
        return QStringLiteral("в эту папку нельзя записывать");
    return {};
}

QString folderSettingPath(const QString &value)
{
    // For example "/srv/data//x/../rec" becomes "/srv/data/rec/".
    return withSlash(QDir::cleanPath(QDir::fromNativeSeparators(value)));
}

ProgramFolders chooseProgramFolders(
    const QString &programFolder, const QString &userFolder, const ProgramSettings &settings)
{
    const Choice records = chooseOne(programFolder, userFolder, RecordFolderName, settings.recordFolder);
    const Choice pictures = chooseOne(programFolder, userFolder, PictureFolderName, settings.pictureFolder);
    ProgramFolders folders;
    folders.records = records.folder;
    folders.pictures = pictures.folder;
    folders.recordsBeside = records.beside;
    folders.picturesBeside = pictures.beside;
    return folders;
}

void createFoldersAtStart(const ProgramFolders &folders)
{
    if (!folders.recordsBeside)
        QDir().mkpath(folders.records);
    if (!folders.picturesBeside)
        QDir().mkpath(folders.pictures);
}

bool ensureFolder(const QString &folder, FolderUse use, QString *error)
{
    const QString what = use == FolderUse::Records ? QStringLiteral("папку для записей")
                                                   : QStringLiteral("папку для графиков");
    // Named without its trailing separator, which would run into the full
    // stop; looked at without it, so that a file in the folder's place is seen.
    const QString shown = nativePath(withoutSlash(folder));
    const QFileInfo info(withoutSlash(folder));
    if (info.isDir())
        return true;
    if (info.exists()) {
        if (error)
            *error = QStringLiteral("Не удалось создать %1 %2: на её месте есть файл.").arg(what, shown);
        return false;
    }
    // A fresh QFileInfo is needed after mkpath, because info may still hold the state cached
    // before it.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        if (error)
            *error = QStringLiteral("Не удалось создать %1 %2.").arg(what, shown);
        return false;
    }
    return true;
}

// The folder part is cut off by length, so suggestedRecordFilePath must begin with exactly what
// recordFolder returns for the same empty argument.
QString recordFilePathIn(const QString &folder, const session::AssessmentSession &session)
{
    // The name part of the suggestion, whatever folder it goes to.
    const QString name = suggestedRecordFilePath(QString(), session).mid(recordFolder(QString()).size());
    return withSlash(folder) + name;
}

} // namespace korvel::records
