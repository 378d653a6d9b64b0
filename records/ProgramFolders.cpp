#include "ProgramFolders.h"

#include "records/RecordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace korvel::records {

namespace {

const QString RecordFolderName = u"Данные"_s;
const QString PictureFolderName = u"Результаты"_s;

// "name/" names no file: a file of that name would pass for missing.
QString withoutSlash(const QString &folder)
{
    return QDir::cleanPath(folder);
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder.append(u'/');
    return folder;
}

// Beside the executable a folder may be used when it can be written, or
// when it is missing and can be made.
bool usableBeside(const QString &programFolder, const QString &folder)
{
    const QFileInfo info(withoutSlash(folder));
    if (info.exists())
        return info.isDir() && canWriteIn(folder);
    return canWriteIn(programFolder);
}

// The nearest folder that exists on the way up to path.
QString nearestExisting(const QString &path)
{
    QString current = QDir::cleanPath(path);
    while (!QFileInfo::exists(current)) {
        const QString parent = QFileInfo(current).path();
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
    if (!configured.isEmpty())
        return { withSlash(configured), false };
    const QString beside = programFolder + name + u'/';
    if (userFolder.isEmpty() || usableBeside(programFolder, beside))
        return { beside, true };
    return { userFolder + name + u'/', false };
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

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
    return folder.isEmpty() ? QString() : withSlash(folder);
}

bool canWriteIn(const QString &folder)
{
    if (!QFileInfo(withoutSlash(folder)).isDir())
        return false;
    QTemporaryFile probe(withSlash(folder) + u".korvel360-XXXXXX"_s);
    return probe.open(); // removed again when probe goes
}

QString folderSettingProblem(const QString &value)
{
    if (value.trimmed().isEmpty())
        return u"укажите полный путь к папке"_s;
    if (hasControlCharacter(value))
        return u"путь к папке должен быть одной строкой без управляющих знаков"_s;
    const QString path = withoutSlash(QDir::fromNativeSeparators(value));
    if (!QDir::isAbsolutePath(path))
        return u"путь к папке должен быть полным"_s;
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return u"на этом месте есть файл, а не папка"_s;
    if (!canWriteIn(info.exists() ? path : nearestExisting(path)))
        return u"в эту папку нельзя записывать"_s;
    return {};
}

QString folderSettingPath(const QString &value)
{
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
    const QString what = use == FolderUse::Records ? u"папку для записей"_s : u"папку для графиков"_s;
    // Named without its trailing separator, which would run into the full
    // stop; looked at without it, so that a file in the folder's place is seen.
    const QString shown = nativePath(withoutSlash(folder));
    const QFileInfo info(withoutSlash(folder));
    if (info.isDir())
        return true;
    if (info.exists()) {
        if (error)
            *error = u"Не удалось создать %1 %2: на её месте есть файл."_s.arg(what, shown);
        return false;
    }
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        if (error)
            *error = u"Не удалось создать %1 %2."_s.arg(what, shown);
        return false;
    }
    return true;
}

QString recordFilePathIn(const QString &folder, const session::AssessmentSession &session)
{
    // The name part of the suggestion, whatever folder it goes to.
    const QString name = suggestedRecordFilePath(QString(), session).mid(recordFolder(QString()).size());
    return withSlash(folder) + name;
}

} // namespace korvel::records
