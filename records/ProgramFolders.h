#pragma once

// Where the program puts what it writes: the records and the chart pictures.
//
// A kiosk or a portable copy keeps them beside the executable, in "Данные"
// and "Результаты". An installed program cannot write there (/usr/bin), so
// each folder whose place beside the executable cannot be written goes to
// the user's data folder instead (QStandardPaths::AppDataLocation, on Linux
// ~/.local/share/KORVEL/KORVEL.360rer.ZeZ), under the same name. The
// settings [folders] records and [folders] pictures name a folder of the
// user's choice and come before both.

#include "records/ProgramSettings.h"
#include "session/AssessmentSession.h"

#include <QString>

namespace korvel::records {

struct ProgramFolders
{
    // Each with its trailing '/'.
    QString records;
    QString pictures;
    // Beside the executable the record folder is made when the first record
    // is saved, and "Результаты" is the owner's to make for a chart picture
    // (the summary's report and tables make it). Folders elsewhere are made
    // at start when missing.
    bool recordsBeside = true;
    bool picturesBeside = true;
};

// programFolder + "Данные/" and + "Результаты/"; programFolder ends with '/'.
ProgramFolders foldersBesideProgram(const QString &programFolder);

// QStandardPaths::AppDataLocation with a trailing '/', or empty when the
// system names none. Depends on the application and organisation names.
QString userDataFolder();

// Whether a file can be created in folder: it is a folder and a probe file
// can be made there (and is removed again). The permission bits alone do not
// tell it on every system.
bool canWriteIn(const QString &folder);

// Why a folder setting's value cannot be used, as the rule to tell the user,
// or empty: the value must be a full path; when the folder exists it must be
// a folder that can be written, when it is missing a folder above it that can.
QString folderSettingProblem(const QString &value);
// The usable value as the program keeps it: '/' separators, a trailing '/'.
QString folderSettingPath(const QString &value);

// Decides the two folders, one by one: the setting when it is given (the
// settings hold only usable ones); otherwise beside the executable, when that
// folder can be written or, being missing, made; otherwise under userFolder.
// An empty userFolder keeps the folders beside the executable.
ProgramFolders chooseProgramFolders(
    const QString &programFolder, const QString &userFolder, const ProgramSettings &settings);

// Makes the folders away from the executable that are missing. A folder
// that cannot be made is reported when a file is saved there.
void createFoldersAtStart(const ProgramFolders &folders);

enum class FolderUse { Records, Pictures };

// Creates folder (with its parents) when missing. False, with a Russian
// message naming the native path, when it cannot be made or is a file.
bool ensureFolder(const QString &folder, FolderUse use, QString *error);

// The suggested record file name of the session, in folder.
QString recordFilePathIn(const QString &folder, const session::AssessmentSession &session);

} // namespace korvel::records
