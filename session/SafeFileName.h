#pragma once

#include <QString>
#include <QStringView>

namespace korvel::session {

enum class FileNameRules {
    Posix,   // only '/' and NUL are reserved by the system; '\' too, for files that travel
    Windows, // also : * ? " < > |
#ifdef Q_OS_WIN
    Native = Windows,
#else
    Native = Posix,
#endif
};

// A typed name made fit to be one file name inside a folder: every character
// a file name cannot hold becomes '_', and a name of dots only ("." or "..")
// becomes underscores, so the name can never lead out of the folder. Under
// the Windows rules a device name (CON, NUL, COM1, ...) gets a leading '_'.
QString safeFileName(QStringView name, FileNameRules rules = FileNameRules::Native);

} // namespace korvel::session
