#pragma once

// The settings of the program: the record key, the viewer access code, the
// chart footer and the two rules of the summary of many records. Each has a
// built-in default; an optional INI file overrides them. Nothing writes the
// file; the program only reads it.
//
// File: QStandardPaths::GenericConfigLocation + "/KORVEL/korvel360.ini",
//   Linux:   $XDG_CONFIG_HOME/KORVEL/korvel360.ini (default ~/.config/KORVEL/korvel360.ini)
//   Windows: %LOCALAPPDATA%\KORVEL\korvel360.ini
// The file is read as UTF-8 (QSettings' INI format). Keys:
//   [records]
//   key=<record key: 1 or more characters, Windows-1251 encodable, no control
//        characters; only the first 16 count, a shorter key is padded>
//   [viewer]
//   accessCode=<lower-case Latin letters a..z only, at least one>
//   [chart]
//   footer=<one line, Windows-1251 encodable, no control characters; may be empty>
//   [folders]
//   records=<full path of the folder for records>
//   pictures=<full path of the folder for chart pictures>
//        (an existing folder that can be written, or a missing one under a
//        folder that can; see records/ProgramFolders.h)
//   [summary]
//   minimumRaters=<decimal digits, 1..99: smaller groups of subordinates,
//                  colleagues or clients stay out of every summary figure>
//   gapThreshold=<decimal digits, 1..12: the self-assessment's distance
//                 from the other raters that is marked>
//   changeThreshold=<decimal digits, 1..12: the change of a mean since the
//                    last assessment that is marked>
// Write a value that holds ',' ';' '"' or leading/trailing blanks in double
// quotes, e.g. footer="KORVEL.360, отдел кадров" (QSettings would otherwise
// read a ',' as a list separator and an unquoted ';' as a comment); the
// default key is written key="h6p1x9rж5нюu;851". Inside the value a
// backslash is written \\ and a '"' inside quotes \"; any other backslash
// escape would change the value, so such a value is refused.
//
// A missing file or a missing key means the default. A file larger than
// 64 KiB, or anything but a regular file, is not read at all: the defaults
// hold and the problem says that the file could not be read. A value that
// cannot be used falls back to the default and is reported by a problem
// message that names the setting, never its value. The key and the code are never logged
// or shown.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace korvel::records {

struct ProgramSettings
{
    QByteArray recordKey; // Windows-1251 bytes, as the cipher takes them
    QString viewerAccessCode; // lower-case Latin letters
    QString chartFooterText; // one line, Windows-1251 encodable
    // [folders]: a folder of the user's choice for records and for pictures,
    // with '/' separators and a trailing '/'; empty when not set (see
    // records/ProgramFolders.h).
    QString recordFolder;
    QString pictureFolder;
    int summaryMinimumRaters = 3; // 1..99
    int summaryGapThreshold = 4; // 1..12
    int summaryChangeThreshold = 2; // 1..12
};

// recordKey: the Windows-1251 bytes of "h6p1x9rж5нюu;851"
//   (68 36 70 31 78 39 72 e6 35 ed fe 75 3b 38 35 31);
// viewerAccessCode: "vexa";
// chartFooterText: "KORVEL.360 - Оценка эффективности деятельности менеджеров".
ProgramSettings defaultProgramSettings();

// C0 and C1 control characters and DEL: no setting may hold one.
bool hasControlCharacter(QStringView text);

// The INI names, for the README and for tests.
inline constexpr const char *SettingRecordKey = "records/key";
inline constexpr const char *SettingViewerAccessCode = "viewer/accessCode";
inline constexpr const char *SettingChartFooter = "chart/footer";
inline constexpr const char *SettingRecordFolder = "folders/records";
inline constexpr const char *SettingPictureFolder = "folders/pictures";
inline constexpr const char *SettingSummaryMinimumRaters = "summary/minimumRaters";
inline constexpr const char *SettingSummaryGapThreshold = "summary/gapThreshold";
inline constexpr const char *SettingSummaryChangeThreshold = "summary/changeThreshold";

// GenericConfigLocation + "/KORVEL/korvel360.ini" (see above); independent of
// the application and organisation names set on QCoreApplication.
QString programSettingsFilePath();

// Reads the settings from iniPath. Every setting that is missing or unusable
// keeps its default; *problem (when given) receives one message per unusable
// setting or unreadable file, joined by '\n', or is cleared when all is well.
ProgramSettings loadProgramSettings(const QString &iniPath, QString *problem = nullptr);
ProgramSettings loadProgramSettings();

} // namespace korvel::records
