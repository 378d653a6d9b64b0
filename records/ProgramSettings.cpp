#include "ProgramSettings.h"

#include "model/Windows1251.h"
#include "records/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <optional>

namespace korvel::records {

namespace {

// Windows-1251 bytes of "h6p1x9rж5нюu;851".
constexpr char DefaultRecordKey[] = "\x68\x36\x70\x31\x78\x39\x72\xe6\x35\xed\xfe\x75\x3b\x38\x35\x31";

constexpr QStringView DefaultFooter = u"KORVEL.360 - Оценка эффективности деятельности менеджеров";

// Settings files are a few lines. A larger file is not one of ours: it is
// refused whole, never read, so that no value in it goes unchecked.
constexpr qint64 MaxSettingsFileSize = 64 * 1024;

struct SettingName
{
    const char *path; // QSettings key, "section/name"
    QStringView section; // for the raw quoting check and the messages
    QStringView name;
};

constexpr SettingName KeyName { SettingRecordKey, u"records", u"key" };
constexpr SettingName CodeName { SettingViewerAccessCode, u"viewer", u"accessCode" };
constexpr SettingName FooterName { SettingChartFooter, u"chart", u"footer" };
constexpr SettingName RecordFolderName { SettingRecordFolder, u"folders", u"records" };
constexpr SettingName PictureFolderName { SettingPictureFolder, u"folders", u"pictures" };
constexpr SettingName MinimumRatersName { SettingSummaryMinimumRaters, u"summary", u"minimumRaters" };
constexpr SettingName GapThresholdName { SettingSummaryGapThreshold, u"summary", u"gapThreshold" };
constexpr SettingName ChangeThresholdName { SettingSummaryChangeThreshold, u"summary", u"changeThreshold" };

bool isLowerLatin(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'a' || c > u'z')
            return false;
    }
    return true;
}

// Decimal digits only, within minimum..maximum.
std::optional<int> integerIn(QStringView text, int minimum, int maximum)
{
    if (text.isEmpty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

QString settingLabel(const SettingName &setting)
{
    return QStringLiteral("[%1] %2").arg(setting.section, setting.name);
}

QString unusableMessage(const QString &iniPath, const SettingName &setting, const QString &rule)
{
    // Names the setting and the rule; the value itself is never repeated.
    return QStringLiteral(
        "Файл настроек %1: значение настройки %2 не подходит (%3); действует значение по умолчанию.")
        .arg(QDir::toNativeSeparators(iniPath), settingLabel(setting), rule);
}

// QSettings' INI keys are case-insensitive on Windows, case-sensitive elsewhere.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity IniCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity IniCase = Qt::CaseSensitive;
#endif

// What QSettings would silently change in a raw value, as the rule to tell
// the user; empty when the value is read as written. QSettings reads an
// unquoted ';' as the start of a comment and cuts the value there (the
// default key itself holds one); a ';' after a quoted value alone starts a
// plain comment. A backslash starts an escape (\t, \x41, \101, a line
// continuation at the end of the line, an unknown one is dropped); only a
// doubled backslash and a backslash before '"' give the character that follows.
QString rawValueProblem(QStringView value)
{
    bool quoted = false;
    bool unquotedText = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\') {
            if (i + 1 < value.size() && (value[i + 1] == u'\\' || value[i + 1] == u'"')) {
                ++i;
                if (!quoted)
                    unquotedText = true;
                continue;
            }
            return QStringLiteral("обратную косую черту пишите как \\\\, кавычку внутри кавычек как \\\"");
        }
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u';') {
            if (unquotedText)
                return QStringLiteral("значение с точкой с запятой пишите в двойных кавычках");
            break; // a comment after a quoted value
        }
        if (!c.isSpace())
            unquotedText = true;
    }
    return {};
}

// Finds the setting's lines in the raw file (every one, as a repeated key
// may be read from any) and checks their values.
QString rawSettingProblem(const QByteArray &raw, const SettingName &setting)
{
    QString text = QString::fromUtf8(raw);
    if (text.startsWith(QChar(0xFEFF))) // a byte order mark, as Windows editors write
        text.remove(0, 1);
    QString section;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            section = close > 0 ? line.mid(1, close - 1).trimmed() : QString();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        if (section.compare(setting.section, IniCase) != 0 || name.compare(setting.name, IniCase) != 0)
            continue;
        const QString problem = rawValueProblem(QStringView(line).mid(eq + 1).trimmed());
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// The text of one setting, or nullopt (with a message) when it is present but
// no single text (an unquoted ',' makes QSettings read a list) or not the
// text that was written (see rawValueProblem).
std::optional<QString> settingText(const QSettings &settings, const QByteArray &raw, const QString &iniPath,
    const SettingName &setting, QStringList &problems)
{
    const QString path = QString::fromLatin1(setting.path);
    if (!settings.contains(path))
        return std::nullopt;
    const QVariant value = settings.value(path);
    if (value.typeId() != QMetaType::QString) {
        problems << unusableMessage(iniPath, setting,
            QStringLiteral(
                "значение должно быть одним текстом: значение с запятой пишите в двойных кавычках"));
        return std::nullopt;
    }
    if (const QString rule = rawSettingProblem(raw, setting); !rule.isEmpty()) {
        problems << unusableMessage(iniPath, setting, rule);
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

bool hasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return true;
    }
    return false;
}

ProgramSettings defaultProgramSettings()
{
    ProgramSettings settings;
    settings.recordKey = QByteArray(DefaultRecordKey, sizeof DefaultRecordKey - 1);
    settings.viewerAccessCode = QStringLiteral("vexa");
    settings.chartFooterText = DefaultFooter.toString();
    return settings;
}

QString programSettingsFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/KORVEL/korvel360.ini");
}

ProgramSettings loadProgramSettings(const QString &iniPath, QString *problem)
{
    ProgramSettings result = defaultProgramSettings();
    QStringList problems;
    auto finish = [&]() {
        if (problem)
            *problem = problems.join(u'\n');
        return result;
    };
    auto unreadable = [&]() {
        problems << QStringLiteral("Файл настроек %1 не удалось прочитать; действуют настройки по умолчанию.")
                        .arg(QDir::toNativeSeparators(iniPath));
        return finish();
    };

    const QFileInfo info(iniPath);
    if (iniPath.isEmpty() || !info.exists())
        return finish(); // no file: the defaults, and nothing to report

    // A regular file only: a FIFO would block the start for good.
    QFile file(iniPath);
    if (!info.isFile() || info.size() > MaxSettingsFileSize || !file.open(QIODevice::ReadOnly)
        || file.isSequential())
        return unreadable();
    // One byte more than allowed tells a file that grew since.
    const QByteArray raw = file.read(MaxSettingsFileSize + 1);
    if (raw.size() > MaxSettingsFileSize || file.error() != QFileDevice::NoError)
        return unreadable();
    file.close();

    const QSettings settings(iniPath, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return unreadable();

    if (const auto key = settingText(settings, raw, iniPath, KeyName, problems)) {
        const auto bytes = model::encodeWindows1251(*key);
        if (key->isEmpty())
            problems << unusableMessage(iniPath, KeyName, QStringLiteral("ключ не может быть пустым"));
        else if (hasControlCharacter(*key))
            problems << unusableMessage(
                iniPath, KeyName, QStringLiteral("ключ не может содержать управляющих знаков"));
        else if (!bytes)
            problems << unusableMessage(iniPath, KeyName,
                QStringLiteral("ключ должен состоять из знаков кодовой страницы Windows-1251"));
        else
            result.recordKey = *bytes;
    }

    if (const auto code = settingText(settings, raw, iniPath, CodeName, problems)) {
        if (isLowerLatin(*code))
            result.viewerAccessCode = *code;
        else
            problems << unusableMessage(iniPath, CodeName,
                QStringLiteral("код доступа должен состоять из строчных латинских букв a..z"));
    }

    if (const auto footer = settingText(settings, raw, iniPath, FooterName, problems)) {
        if (hasControlCharacter(*footer))
            problems << unusableMessage(iniPath, FooterName,
                QStringLiteral("подпись должна быть одной строкой без управляющих знаков"));
        else if (!model::isWindows1251Encodable(*footer))
            problems << unusableMessage(iniPath, FooterName,
                QStringLiteral("подпись должна состоять из знаков кодовой страницы Windows-1251"));
        else
            result.chartFooterText = *footer;
    }

    for (const auto &[name, folder] : { std::pair { &RecordFolderName, &result.recordFolder },
             std::pair { &PictureFolderName, &result.pictureFolder } }) {
        if (const auto value = settingText(settings, raw, iniPath, *name, problems)) {
            if (const QString rule = folderSettingProblem(*value); !rule.isEmpty())
                problems << unusableMessage(iniPath, *name, rule);
            else
                *folder = folderSettingPath(*value);
        }
    }

    struct IntegerSetting
    {
        const SettingName &name;
        int minimum, maximum;
        int &value;
    };
    const IntegerSetting integers[] = {
        { MinimumRatersName, 1, 99, result.summaryMinimumRaters },
        { GapThresholdName, 1, 12, result.summaryGapThreshold },
        { ChangeThresholdName, 1, 12, result.summaryChangeThreshold },
    };
    for (const IntegerSetting &setting : integers) {
        if (const auto text = settingText(settings, raw, iniPath, setting.name, problems)) {
            if (const auto value = integerIn(*text, setting.minimum, setting.maximum))
                setting.value = *value;
            else
                problems << unusableMessage(iniPath, setting.name,
                    QStringLiteral("нужно целое число от %1 до %2")
                        .arg(setting.minimum)
                        .arg(setting.maximum));
        }
    }

    return finish();
}

ProgramSettings loadProgramSettings()
{
    return loadProgramSettings(programSettingsFilePath(), nullptr);
}

} // namespace korvel::records
