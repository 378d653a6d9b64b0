// korvel360-report: the circle of raters of folders of records, as a PDF
// report, an overlay chart picture and CSV tables, without a display.

#include "model/AtomicFile.h"
#include "model/VisibleText.h"
#include "records/ProgramSettings.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "summary/Csv.h"
#include "summary/FolderWalk.h"
#include "summary/Plan.h"
#include "summary/Summary.h"
#include "summary/Team.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

using namespace korvel;

namespace {

enum ExitStatus : int {
    AllRead = 0,
    SomeUnreadable = 1,
    UsageOrWriteError = 2,
};

std::atomic<bool> interrupted { false };

extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

// A Windows console shows its own code page, not the system's 8-bit one
// (866 beside 1251 on a Russian system): text for a console goes to it as
// UTF-16. Redirected output keeps the system's 8-bit text.
void writeText(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        std::fflush(stream);
        const std::wstring wide = text.toStdWString();
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

void say(const QString &text)
{
    writeText(stderr, text + QLatin1Char('\n'));
}

void sayOut(const QString &text)
{
    writeText(stdout, text + QLatin1Char('\n'));
}

bool stderrIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

#ifndef Q_OS_WIN
bool syncFileData(int handle)
{
    int result = 0;
    do {
        result = fdatasync(handle);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}
#endif

// A file-size limit must end a write with an error the writer sees, not the
// process; an interrupt stops the reading between files and writes nothing.
// A table of tens of megabytes goes to the disk while it is still written.
void setUpPlatform()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
#ifndef Q_OS_WIN
    model::setFileDataSync(syncFileData);
#endif
}

struct Options
{
    QString pdf, pdfFolder, png, recordsCsv, summaryCsv, subject, teamCsv, plan, progressCsv;
    QStringList folders;
};

// Shows progress on one line of a terminal, at most ten times a second.
class ProgressLine
{
public:
    explicit ProgressLine(bool enabled)
        : m_enabled(enabled)
    {
        m_timer.start();
    }
    ~ProgressLine() { finish(); }

    void update(qsizetype done, qsizetype total, bool allFound)
    {
        show(!allFound ? QStringLiteral("Поиск записей: %1").arg(total)
                       : QStringLiteral("Чтение записей: %1 из %2").arg(done).arg(total),
            allFound && done == total);
    }
    void show(const QString &text, bool last)
    {
        if (!m_enabled || (m_shown && m_timer.elapsed() < 100 && !last))
            return;
        m_timer.restart();
        m_shown = true;
        // Blanks over what is left of a longer line: a Windows console
        // shows escape sequences as they are.
        writeText(stderr,
            QLatin1Char('\r') + text
                + QString(std::max<qsizetype>(0, m_width - text.size()), QLatin1Char(' ')));
        std::fflush(stderr);
        m_width = std::max(m_width, text.size());
    }
    void finish()
    {
        if (m_enabled && m_shown) {
            writeText(stderr, QLatin1Char('\r') + QString(m_width, QLatin1Char(' ')) + QLatin1Char('\r'));
            std::fflush(stderr);
        }
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
    qsizetype m_width = 0;
    QElapsedTimer m_timer;
};

// The options that take a value, in the order the help lists them.
struct ValueOption
{
    QLatin1StringView name;
    QString Options::*value;
    const char16_t *valueName;
    const char16_t *description;
};

const ValueOption valueOptions[] = {
    { QLatin1StringView("pdf"), &Options::pdf, u"ФАЙЛ",
        u"Отчёт PDF: сводка по коллективу, если оцениваемых несколько, затем каждый оцениваемый с новой "
        u"страницы." },
    { QLatin1StringView("pdf-folder"), &Options::pdfFolder, u"ПАПКА",
        u"Папка отчётов PDF: каждому оцениваемому отдельный файл по его имени; создаётся, если её нет." },
    { QLatin1StringView("png"), &Options::png, u"ФАЙЛ", u"Диаграмма одного оцениваемого (--subject) в PNG." },
    { QLatin1StringView("records-csv"), &Options::recordsCsv, u"ФАЙЛ",
        u"Таблица CSV: одна строка на запись, как она есть, с оценивающими и скрытыми группами; только "
        u"для аналитика." },
    { QLatin1StringView("summary-csv"), &Options::summaryCsv, u"ФАЙЛ",
        u"Таблица CSV: оценивающие группы по оцениваемым и компетенциям." },
    { QLatin1StringView("team-csv"), &Options::teamCsv, u"ФАЙЛ",
        u"Таблица CSV: одна строка на оцениваемого со средними всех оценивающих по компетенциям и строка "
        u"среднего по коллективу." },
    { QLatin1StringView("plan"), &Options::plan, u"ФАЙЛ",
        u"План оценки в CSV (UTF-8, запятая или точка с запятой): столбцы Оцениваемый, Должность, Форма, "
        u"Оценивающий." },
    { QLatin1StringView("progress-csv"), &Options::progressCsv, u"ФАЙЛ",
        u"Таблица CSV: ход оценки по плану (--plan) - по оцениваемым и группам, от кого записи ещё не "
        u"получены." },
    { QLatin1StringView("subject"), &Options::subject, u"ИМЯ",
        u"Только оцениваемый с этим именем (без учёта регистра и лишних пробелов)." },
};

// Words of text on lines of at most width characters, each after indent.
QString wrapped(const QString &text, qsizetype indent, qsizetype width)
{
    QString out;
    qsizetype column = indent;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (column > indent && column + 1 + word.size() > width) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
        } else if (column > indent) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

QString helpText()
{
    constexpr qsizetype Indent = 24;
    constexpr qsizetype Width = 79;
    QString text = QStringLiteral("Использование: korvel360-report [параметры] ПАПКА...\n\n");
    for (const QString &paragraph :
        { QStringLiteral("Сводка оценок 360 градусов: читает все записи .cry в папках и их подпапках и пишет "
                         "отчёт PDF, рисунок диаграммы PNG и таблицы CSV. Без файлов отчёта перечисляет "
                         "оцениваемых."),
            QStringLiteral("Код выхода: 0 - прочитаны все файлы, 1 - часть файлов прочитать не удалось или в "
                           "плане есть непонятные строки (они перечислены, файлы отчёта всё равно записаны), "
                           "2 - ошибка в командной строке, запись не удалась или работа прервана.") })
        text += wrapped(paragraph, 0, Width) + QStringLiteral("\n\n");
    const auto entry = [&](const QString &name, const QString &description) {
        text += QStringLiteral("  ") + name;
        if (name.size() + 2 >= Indent)
            text += QLatin1Char('\n') + QString(Indent, QLatin1Char(' '));
        else
            text += QString(Indent - 2 - name.size(), QLatin1Char(' '));
        text += wrapped(description, Indent, Width) + QLatin1Char('\n');
    };
    text += QStringLiteral("Параметры:\n");
    for (const ValueOption &option : valueOptions) {
        entry(QStringLiteral("--%1 %2").arg(option.name, QString::fromUtf16(option.valueName)),
            QString::fromUtf16(option.description));
    }
    entry(QStringLiteral("-h, --help"), QStringLiteral("Эта справка."));
    entry(QStringLiteral("-v, --version"), QStringLiteral("Версия программы."));
    text += QStringLiteral("\nАргументы:\n");
    entry(QStringLiteral("ПАПКА"), QStringLiteral("Папки с записями; после -- любое имя считается папкой."));
    return text;
}

struct CommandLine
{
    Options options;
    bool help = false;
    bool version = false;
    QString error; // the first mistake; nothing else is done then
};

// The tool's own parsing, not Qt's: its messages are Russian, and a
// single-dash word such as -platform is an unknown option here rather
// than something for the toolkit.
CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine c;
    bool onlyFolders = false;
    QStringList given;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (onlyFolders || a.size() < 2 || !a.startsWith(QLatin1Char('-'))) {
            c.options.folders << a;
            continue;
        }
        if (a == QLatin1StringView("--")) {
            onlyFolders = true;
        } else if (a == QLatin1StringView("-h") || a == QLatin1StringView("--help")) {
            c.help = true;
        } else if (a == QLatin1StringView("-v") || a == QLatin1StringView("--version")) {
            c.version = true;
        } else {
            const qsizetype equals = a.indexOf(QLatin1Char('='));
            const QString name = a.mid(2, equals < 0 ? -1 : equals - 2);
            const auto option = std::find_if(std::begin(valueOptions), std::end(valueOptions),
                [&name](const ValueOption &o) { return o.name == name; });
            if (!a.startsWith(QLatin1StringView("--")) || option == std::end(valueOptions)) {
                c.error = QStringLiteral("неизвестный параметр «%1»")
                              .arg(model::visibleControls(equals < 0 ? a : a.left(equals)));
                return c;
            }
            QString value;
            if (equals >= 0) {
                value = a.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                c.error = QStringLiteral("после --%1 нужно значение").arg(name);
                return c;
            }
            if (given.contains(name)) {
                c.error = QStringLiteral("параметр --%1 указан несколько раз").arg(name);
                return c;
            }
            if (value.trimmed().isEmpty()) {
                c.error = QStringLiteral("у параметра --%1 пустое значение").arg(name);
                return c;
            }
            given << name;
            c.options.*(option->value) = value;
        }
    }
    c.options.subject = c.options.subject.simplified();
    return c;
}

// The arguments as the user typed them: on Windows from the UTF-16 command
// line, which keeps what the 8-bit code page has no letter for.
QStringList commandLineArguments(int argc, char *argv[])
{
    QStringList arguments;
#ifdef Q_OS_WIN
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        return arguments;
    }
#endif
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The toolkit's warnings (a missing XDG_RUNTIME_DIR, the offscreen
// platform's notes) are no business of the tool's user; its own messages
// are written with say().
void dropToolkitMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        writeText(stderr, message + QLatin1Char('\n'));
}

// Only the subject's records and people when --subject is given.
class SubjectFilter
{
public:
    explicit SubjectFilter(const QString &name)
        : m_key(name.isEmpty() ? QString() : summary::personKey(name, {}))
    { }
    bool active() const { return !m_key.isEmpty(); }
    bool matches(const QString &subjectName) const
    {
        return !active() || summary::personKey(subjectName, {}) == m_key;
    }

private:
    QString m_key;
};

qsizetype editDistance(QStringView a, QStringView b)
{
    std::vector<qsizetype> row(std::size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min(
                { above + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[std::size_t(b.size())];
}

// The names nearest to one that matches nobody, a few at most: by edit
// distance over the folded names, the whole name or as many of its first
// words as the one given has ("Иванв" finds "Иванов И.И."); none that
// differ in more than a third of the letters.
QStringList nearestNames(const QString &wanted, const std::vector<summary::PersonSummary> &people)
{
    constexpr std::size_t Shown = 3;
    const QString folded = summary::foldedName(wanted);
    const qsizetype words = folded.count(QLatin1Char(' ')) + 1;
    const qsizetype allowed = std::max<qsizetype>(2, folded.size() / 3);
    std::vector<std::pair<qsizetype, QString>> candidates;
    QSet<QString> seen;
    for (const summary::PersonSummary &person : people) {
        const QString name = summary::foldedName(person.subjectName);
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const QString firstWords = name.section(QLatin1Char(' '), 0, int(words - 1));
        const qsizetype distance = std::min(editDistance(folded, name), editDistance(folded, firstWords));
        if (distance <= allowed)
            candidates.emplace_back(distance, person.subjectName);
    }
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (std::size_t i = 0; i < std::min(Shown, candidates.size()); ++i)
        names << model::visibleControls(candidates[i].second);
    return names;
}

std::filesystem::path fileSystemPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

constexpr Qt::CaseSensitivity PathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// A file's clean absolute path with its folder resolved where it exists,
// for a file that may not exist yet.
QString resolvedPath(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return QDir::cleanPath(
        (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName());
}

bool isUnder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, PathCase);
}

bool sameExistingFile(const QString &a, const QString &b)
{
    std::error_code error;
    return std::filesystem::equivalent(fileSystemPath(a), fileSystemPath(b), error) && !error;
}

struct Output
{
    QLatin1StringView option;
    QString path;
};

// Before anything is read: no output may be a record the run reads, the
// same file as another output, a folder, or in a folder that cannot take
// it. What is wrong with each is said.
bool outputsUsable(const std::vector<Output> &outputs, const QStringList &folders)
{
    QStringList bases;
    for (const QString &folder : folders)
        bases << QFileInfo(folder).canonicalFilePath();
    const auto named = [](const Output &o) {
        return QStringLiteral("%1 (--%2)")
            .arg(model::visibleControls(QDir::toNativeSeparators(o.path)), o.option);
    };
    const auto readByTheRun = [&named](const Output &o) {
        say(QStringLiteral("Файл %1 не записан: это запись .cry, которую читает этот же запуск.")
                .arg(named(o)));
    };
    bool usable = true;
    std::vector<QString> resolved;
    std::vector<bool> exists;
    std::vector<std::size_t> regular; // existing plain files, which a record may be a link of
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output &o = outputs[i];
        const QFileInfo info(o.path);
        resolved.push_back(resolvedPath(o.path));
        exists.push_back(info.exists());
        if (const QString problem = model::writeProblem(o.path); !problem.isEmpty()) {
            say(model::writeFailureMessage(o.path, problem));
            usable = false;
            continue;
        }
        if (resolved.back().endsWith(QLatin1StringView(".cry"), Qt::CaseInsensitive)
            && std::any_of(bases.cbegin(), bases.cend(),
                [&](const QString &base) { return isUnder(resolved.back(), base); })) {
            readByTheRun(o);
            usable = false;
            continue;
        }
        if (info.isFile())
            regular.push_back(i);
        for (std::size_t j = 0; j < i; ++j) {
            const bool same = exists[i] && exists[j]
                ? sameExistingFile(o.path, outputs[j].path)
                : !exists[i] && !exists[j] && QString::compare(resolved[i], resolved[j], PathCase) == 0;
            if (same) {
                say(QStringLiteral("Файлы не записаны: %1 и --%2 - один и тот же файл.")
                        .arg(named(o), outputs[j].option));
                usable = false;
            }
        }
    }
    // A record reached by another name: a hard link of an output, or a
    // link to it among the records. Without hard links only the links are
    // looked at, whose kind the listing gives: the walk then costs a small
    // part of the reading.
    bool hardLinked = false;
    for (const std::size_t i : regular) {
        std::error_code error;
        hardLinked
            = hardLinked || std::filesystem::hard_link_count(fileSystemPath(outputs[i].path), error) > 1;
    }
    std::vector<bool> refused(outputs.size(), false);
    for (const QString &folder : folders) {
        if (regular.empty())
            break;
        for (const std::filesystem::path &record :
            summary::recordFilesOtherNamesMayReach(fileSystemPath(folder), hardLinked)) {
            for (const std::size_t i : regular) {
                std::error_code sameError;
                if (!refused[i]
                    && std::filesystem::equivalent(record, fileSystemPath(outputs[i].path), sameError)) {
                    refused[i] = true;
                    readByTheRun(outputs[i]);
                    usable = false;
                }
            }
        }
    }
    return usable;
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(dropToolkitMessages);
    setUpPlatform();

    const auto usageError = [](const QString &message) {
        say(QStringLiteral("korvel360-report: %1").arg(message));
        say(QStringLiteral("Подробнее: korvel360-report --help"));
        return UsageOrWriteError;
    };
    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    if (!commandLine.error.isEmpty())
        return usageError(commandLine.error);
    const Options &options = commandLine.options;

    // The PDF and the picture need fonts and a painter, hence a GUI
    // application; the offscreen platform gives them without a display. Not
    // on Windows: there its font database is Qt's own empty font folder,
    // while the Windows platform reads the system's fonts and, showing no
    // window, needs no desktop either. The application is given no
    // arguments: they are the tool's, none of them the toolkit's.
    int appArgc = 1;
    char *appArgv[] = { argv[0], nullptr };
    std::unique_ptr<QCoreApplication> app;
    QStringList missingFonts;
    if (!commandLine.help && !commandLine.version && (!options.pdf.isEmpty() || !options.pdfFolder.isEmpty() || !options.png.isEmpty())) {
#ifndef Q_OS_WIN
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        app = std::make_unique<QGuiApplication>(appArgc, appArgv);
        // The Windows zip brings fonts of the same metrics beside the tool.
        missingFonts = report::addMissingReportFonts(
            QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    } else {
        app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("korvel360-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));

    if (commandLine.version) {
        sayOut(QStringLiteral("%1 %2").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
        return AllRead;
    }
    if (commandLine.help) {
        writeText(stdout, helpText());
        return AllRead;
    }

    if (options.folders.isEmpty())
        return usageError(QStringLiteral("не указана папка с записями"));
    if (!options.png.isEmpty() && options.subject.isEmpty())
        return usageError(
            QStringLiteral("для --png нужен --subject: рисунок строится для одного оцениваемого"));
    if (!options.progressCsv.isEmpty() && options.plan.isEmpty())
        return usageError(QStringLiteral("для --progress-csv нужен --plan: ход оценки сверяется с планом"));
    for (const QString &folder : options.folders) {
        if (!QFileInfo(folder).isDir())
            return usageError(QStringLiteral("%1 не является папкой")
                                  .arg(model::visibleControls(QDir::toNativeSeparators(folder))));
    }
    std::vector<Output> outputs;
    for (const ValueOption &option : valueOptions) {
        if (option.value != &Options::subject && option.value != &Options::pdfFolder
            && option.value != &Options::plan && !(options.*(option.value)).isEmpty())
            outputs.push_back({ option.name, options.*(option.value) });
    }
    // The plan is read, never written: no output may take its place.
    for (const Output &output : outputs) {
        if (!options.plan.isEmpty() && QFileInfo::exists(options.plan) && QFileInfo::exists(output.path)
            && sameExistingFile(options.plan, output.path)) {
            say(QStringLiteral("Файлы не записаны: %1 (--%2) - это файл плана (--plan).")
                    .arg(model::visibleControls(QDir::toNativeSeparators(output.path)), output.option));
            return UsageOrWriteError;
        }
    }
    // The folder of reports is made when missing; one that is there must take files.
    if (const QFileInfo folder(options.pdfFolder); !options.pdfFolder.isEmpty() && folder.exists()
        && (!folder.isDir() || !folder.isWritable())) {
        const QString shown = model::visibleControls(QDir::toNativeSeparators(options.pdfFolder));
        say(folder.isDir() ? QStringLiteral("Отчёты не записаны: в папку %1 (--pdf-folder) нельзя записать.").arg(shown)
                           : QStringLiteral("Не удалось создать папку для отчётов %1: на её месте есть файл.").arg(shown));
        return UsageOrWriteError;
    }
    if (!outputsUsable(outputs, options.folders))
        return UsageOrWriteError;

    QString settingsProblem;
    const records::ProgramSettings settings
        = records::loadProgramSettings(records::programSettingsFilePath(), &settingsProblem);
    if (!settingsProblem.isEmpty()) {
        for (const QString &line : settingsProblem.split(QLatin1Char('\n')))
            say(model::visibleControls(line));
    }
    const summary::SummaryOptions summaryOptions = summary::summaryOptions(settings);
    const SubjectFilter filter(options.subject);
    for (const QString &family : missingFonts)
        say(QStringLiteral("Нет шрифта «%1» и шрифта, который бы его заменил: текст отчёта может "
                           "показаться пустыми квадратами.")
                .arg(family));

    bool planFaulty = false;
    std::optional<summary::Plan> plan;
    std::optional<summary::AssessorTally> assessors;
    if (!options.plan.isEmpty()) {
        QString planError;
        if (!summary::readPlanFile(options.plan, &plan.emplace(), &planError)) {
            say(model::visibleControls(planError));
            return UsageOrWriteError;
        }
        for (const summary::PlanProblem &problem : plan->problems)
            say(model::visibleControls(
                QDir::toNativeSeparators(options.plan) + QStringLiteral(", ") + summary::planProblemText(problem)));
        planFaulty = !plan->problems.empty();
        assessors.emplace();
    }

    bool writeFailed = false;
    std::optional<summary::RecordsCsvWriter> recordsCsv;
    if (!options.recordsCsv.isEmpty()) {
        recordsCsv.emplace(options.recordsCsv);
        if (!recordsCsv->open()) {
            say(recordsCsv->errorString());
            recordsCsv.reset();
            writeFailed = true;
        }
    }

    ProgressLine progress(stderrIsTerminal());
    summary::ReadCallbacks callbacks;
    callbacks.cancel = &interrupted;
    callbacks.progress = [&progress](qsizetype done, qsizetype total, bool allFound) {
        progress.update(done, total, allFound);
    };
    if (recordsCsv || assessors) {
        callbacks.record = [&recordsCsv, &assessors, &filter](const summary::RecordRow &row) {
            if (!filter.matches(row.record.subjectName))
                return;
            if (recordsCsv)
                recordsCsv->add(row); // the first failure is kept and reported at the commit
            if (assessors)
                assessors->add(row.record);
        };
    }
    summary::FolderSummary result
        = summary::summarizeFolders(options.folders, settings.recordKey, summaryOptions, callbacks);
    progress.finish();

    if (result.cancelled) {
        say(QStringLiteral("Прервано: файлы не записаны."));
        return UsageOrWriteError;
    }

    for (const summary::UnreadableFile &file : result.unreadable)
        say(QStringLiteral("%1: %2").arg(
            model::visibleControls(file.path), model::visibleControls(file.message)));
    // Left out of the figures, but read: the exit status stays that of the reading.
    for (const summary::RepeatedRecord &repeat : result.repeats)
        say(QStringLiteral("повтор: %1 (учтена запись %2)")
                .arg(model::visibleControls(repeat.path), model::visibleControls(repeat.countedPath)));

    // In place: a person's figures are kilobytes, and there may be tens of
    // thousands of people.
    std::vector<summary::PersonSummary> people = std::move(result.people);
    QStringList nearest;
    if (filter.active()
        && std::none_of(people.cbegin(), people.cend(),
            [&filter](const summary::PersonSummary &p) { return filter.matches(p.subjectName); }))
        nearest = nearestNames(options.subject, people);
    if (filter.active()) {
        people.erase(
            std::remove_if(people.begin(), people.end(),
                [&filter](const summary::PersonSummary &p) { return !filter.matches(p.subjectName); }),
            people.end());
    }
    if (result.filesFound == 0)
        say(QStringLiteral("В указанных папках нет файлов записей .cry."));
    if (filter.active() && people.empty()) {
        say(QStringLiteral("Оцениваемый «%1» не найден; файлы не записаны.")
                .arg(model::visibleControls(options.subject)));
        if (!nearest.isEmpty())
            say(QStringLiteral("похожие: %1").arg(nearest.join(QStringLiteral(", "))));
        return UsageOrWriteError;
    }
    if (!options.png.isEmpty() && people.size() > 1) {
        say(QStringLiteral("Оцениваемых с именем «%1» несколько (разные должности); рисунок не записан:")
                .arg(model::visibleControls(options.subject)));
        for (const summary::PersonSummary &person : people) {
            say(QStringLiteral("  %1, %2")
                    .arg(model::visibleControls(person.subjectName),
                        model::visibleControls(person.subjectJob)));
        }
        writeFailed = true;
    }

    // Nothing is committed once an interrupt came; what was is named.
    QStringList committed;
    const auto stopped = [&committed, &recordsCsv] {
        recordsCsv.reset(); // leaves the old table as it was
        if (committed.isEmpty())
            say(QStringLiteral("Прервано: файлы не записаны."));
        else
            say(QStringLiteral("Прервано: записаны только %1.").arg(committed.join(QStringLiteral(", "))));
        return UsageOrWriteError;
    };
    const auto written = [&committed](const QString &path) {
        committed << model::visibleControls(QDir::toNativeSeparators(path));
    };

    QString error;
    if (!options.summaryCsv.isEmpty()) {
        if (interrupted)
            return stopped();
        if (summary::writeSummaryCsv(options.summaryCsv, people, &error, &interrupted)) {
            written(options.summaryCsv);
        } else if (interrupted) {
            return stopped();
        } else {
            say(error);
            writeFailed = true;
        }
    }
    if (recordsCsv) {
        if (interrupted)
            return stopped();
        if (recordsCsv->commit(result.repeats)) {
            written(options.recordsCsv);
        } else {
            say(recordsCsv->errorString());
            writeFailed = true;
        }
    }
    if (!options.teamCsv.isEmpty()) {
        if (interrupted)
            return stopped();
        if (summary::writeTeamCsv(options.teamCsv, people, &error)) {
            written(options.teamCsv);
        } else {
            say(error);
            writeFailed = true;
        }
    }
    if (!options.progressCsv.isEmpty()) {
        if (interrupted)
            return stopped();
        std::vector<summary::ProgressRow> rows
            = summary::planProgress(*plan, *assessors, summaryOptions.minimumRaters);
        std::erase_if(
            rows, [&filter](const summary::ProgressRow &row) { return !filter.matches(row.subjectName); });
        if (summary::writeProgressCsv(options.progressCsv, rows, &error)) {
            written(options.progressCsv);
        } else {
            say(error);
            writeFailed = true;
        }
    }
    if (!options.pdf.isEmpty()) {
        if (interrupted)
            return stopped();
        report::ReportProgress reporting;
        reporting.cancel = &interrupted;
        reporting.progress = [&progress](qsizetype done, qsizetype total) {
            progress.show(QStringLiteral("Запись отчёта: %1 из %2").arg(done).arg(total), done == total);
        };
        const bool pdfWritten
            = report::writePdfReport(options.pdf, people, summaryOptions, &error, reporting);
        progress.finish();
        if (!pdfWritten && interrupted)
            return stopped();
        if (pdfWritten) {
            written(options.pdf);
        } else {
            say(error);
            writeFailed = true;
        }
    }
    if (!options.pdfFolder.isEmpty()) {
        if (interrupted)
            return stopped();
        report::ReportProgress reporting;
        reporting.cancel = &interrupted;
        reporting.progress = [&progress](qsizetype done, qsizetype total) {
            progress.show(QStringLiteral("Запись отчётов: %1 из %2").arg(done).arg(total), done == total);
        };
        const bool folderWritten
            = report::writePdfFolder(options.pdfFolder, people, summaryOptions, &error, reporting);
        progress.finish();
        if (!folderWritten && interrupted) {
            // Each report is a whole file of its own: those written stay.
            say(QStringLiteral("Прервано: записаны не все отчёты в папку %1.")
                    .arg(model::visibleControls(QDir::toNativeSeparators(options.pdfFolder))));
            return UsageOrWriteError;
        }
        if (folderWritten) {
            written(options.pdfFolder);
        } else {
            say(error);
            writeFailed = true;
        }
    }
    if (!options.png.isEmpty() && people.size() == 1) {
        if (interrupted)
            return stopped();
        if (report::writeOverlayPng(options.png, people.front(), &error)) {
            written(options.png);
        } else {
            say(error);
            writeFailed = true;
        }
    }

    if (options.pdf.isEmpty() && options.pdfFolder.isEmpty() && options.png.isEmpty()
        && options.recordsCsv.isEmpty() && options.summaryCsv.isEmpty() && options.teamCsv.isEmpty()
        && options.progressCsv.isEmpty()) {
        // No file asked for: the people found, one line each.
        for (const summary::PersonSummary &person : people) {
            QStringList counts;
            for (int g = 0; g < summary::RaterGroupCount - 1; ++g)
                counts << QString::number(person.groups[std::size_t(g)].recordCount);
            sayOut(QStringLiteral("%1\t%2\t%3")
                       .arg(model::visibleControls(person.subjectName),
                           model::visibleControls(person.subjectJob), counts.join(u'\t')));
        }
    }
    if (interrupted)
        return stopped();
    // The folders that could not be read apart: they are no unread files.
    const QString unreadFolders = result.unreadableFolders > 0
        ? QStringLiteral(", папок не прочитано: %1").arg(result.unreadableFolders)
        : QString();
    const QString repeats = result.repeats.empty()
        ? QString()
        : QStringLiteral(", повторов: %1").arg(qsizetype(result.repeats.size()));
    say(QStringLiteral("Файлов: %1, прочитано записей: %2, не прочитано: %3%4%5, оцениваемых: %6.")
            .arg(result.filesFound)
            .arg(result.recordsRead)
            .arg(qsizetype(result.unreadable.size()) - result.unreadableFolders)
            .arg(unreadFolders, repeats)
            .arg(qsizetype(people.size())));

    if (writeFailed)
        return UsageOrWriteError;
    return result.unreadable.empty() && !planFaulty ? AllRead : SomeUnreadable;
}
