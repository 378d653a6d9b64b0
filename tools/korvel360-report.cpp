// korvel360-report: the circle of raters of folders of records, as a PDF
// report, an overlay chart picture and CSV tables, without a display.

#include "model/AtomicFile.h"
#include "model/VisibleText.h"
#include "records/ProgramSettings.h"
#include "report/ReportFonts.h"
#include "report/ReportJob.h"
#include "summary/Changes.h"
#include "summary/FolderWalk.h"
#include "summary/Plan.h"
#include "summary/SiteData.h"
#include "summary/Team.h"
#include "summary/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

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
#ifdef __GLIBC__
#include <malloc.h>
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
#ifdef __GLIBC__
    // The folder of PDFs builds a document on every core at once: a heap
    // given back to the system after each one faults its pages in again for
    // the next, a tenth of the time spent in the kernel. Fixed as glibc's own
    // rule would raise them, trim at twice the mmap threshold.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

struct Options
{
    QString pdf, pdfFolder, png, recordsCsv, summaryCsv, subject, teamCsv, plan, progressCsv, xlsx;
    QString summaryData, changesCsv;
    bool merge = false; // folders are then the sites' data files
    QStringList folders;
    QStringList previous; // the earlier round's folders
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
    // An option that may be given again and again, each value added here; value is null.
    QStringList Options::*values = nullptr;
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
    { QLatin1StringView("xlsx"), &Options::xlsx, u"ФАЙЛ",
        u"Книга Excel для аналитика: листы сводки, записей и коллектива; с --subject - и диаграмма "
        u"оцениваемого." },
    { QLatin1StringView("plan"), &Options::plan, u"ФАЙЛ",
        u"План оценки в CSV (UTF-8, запятая или точка с запятой): столбцы Оцениваемый, Должность, Форма, "
        u"Оценивающий." },
    { QLatin1StringView("progress-csv"), &Options::progressCsv, u"ФАЙЛ",
        u"Таблица CSV: ход оценки по плану (--plan) - по оцениваемым и группам, от кого записи ещё не "
        u"получены." },
    { QLatin1StringView("summary-data"), &Options::summaryData, u"ФАЙЛ",
        u"Данные сводки площадки: суммы и числа оценок по оцениваемым, группам и компетенциям, без "
        u"отдельных записей и имён оценивающих; файлы нескольких площадок складывает --merge." },
    { QLatin1StringView("previous"), nullptr, u"ПАПКА",
        u"Папка с записями прошлой оценки (можно указать несколько раз): отчёт и таблицы сравниваются с "
        u"ней.",
        &Options::previous },
    { QLatin1StringView("changes-csv"), &Options::changesCsv, u"ФАЙЛ",
        u"Таблица CSV: изменения с прошлой оценки (--previous) по оцениваемым, группам и компетенциям." },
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
    QString text = QStringLiteral("Использование: korvel360-report [параметры] ПАПКА...\n"
                                  "       korvel360-report --merge [параметры] ФАЙЛ...\n\n");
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
    entry(QStringLiteral("--merge"),
        QStringLiteral("Вместо папок - файлы данных сводки (--summary-data) нескольких площадок: их числа "
                       "складываются, и по сумме пишутся сводка, таблицы и отчёты, как по всем записям "
                       "вместе. Таблица записей и план с --merge недоступны, книга XLSX пишется без листа "
                       "«Записи»."));
    entry(QStringLiteral("-h, --help"), QStringLiteral("Эта справка."));
    entry(QStringLiteral("-v, --version"), QStringLiteral("Версия программы."));
    text += QStringLiteral("\nАргументы:\n");
    entry(QStringLiteral("ПАПКА"), QStringLiteral("Папки с записями; после -- любое имя считается папкой."));
    entry(QStringLiteral("ФАЙЛ"), QStringLiteral("С --merge: файлы данных сводки площадок."));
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
        } else if (a == QLatin1StringView("--merge")) {
            c.options.merge = true;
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
            if (option->values) {
                if (value.trimmed().isEmpty()) {
                    c.error = QStringLiteral("у параметра --%1 пустое значение").arg(name);
                    return c;
                }
                (c.options.*(option->values)) << value;
                continue;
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
    if (!commandLine.help && !commandLine.version
        && (!options.pdf.isEmpty() || !options.pdfFolder.isEmpty() || !options.png.isEmpty())) {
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

    if (options.merge) {
        for (const auto &[given, name] : { std::pair(&options.recordsCsv, "records-csv"),
                 std::pair(&options.plan, "plan"), std::pair(&options.progressCsv, "progress-csv") }) {
            if (!given->isEmpty())
                return usageError(
                    QStringLiteral("--%1 нельзя с --merge: в файлах данных сводки нет самих записей")
                        .arg(QLatin1StringView(name)));
        }
        if (!options.previous.isEmpty())
            return usageError(
                QStringLiteral("--previous нельзя с --merge: в файлах данных сводки нет самих записей"));
        if (options.folders.isEmpty())
            return usageError(QStringLiteral("не указан файл данных сводки"));
    }
    if (options.folders.isEmpty())
        return usageError(QStringLiteral("не указана папка с записями"));
    if (!options.png.isEmpty() && options.subject.isEmpty())
        return usageError(
            QStringLiteral("для --png нужен --subject: рисунок строится для одного оцениваемого"));
    if (!options.progressCsv.isEmpty() && options.plan.isEmpty())
        return usageError(QStringLiteral("для --progress-csv нужен --plan: ход оценки сверяется с планом"));
    if (!options.changesCsv.isEmpty() && options.previous.isEmpty())
        return usageError(
            QStringLiteral("для --changes-csv нужен --previous: изменения считаются от прошлой оценки"));
    for (const QString &folder : options.folders + options.previous) {
        if (options.merge)
            break;
        if (!QFileInfo(folder).isDir())
            return usageError(QStringLiteral("%1 не является папкой")
                                  .arg(model::visibleControls(QDir::toNativeSeparators(folder))));
    }
    std::vector<Output> outputs;
    for (const ValueOption &option : valueOptions) {
        if (option.value && option.value != &Options::subject && option.value != &Options::pdfFolder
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
    if (const QFileInfo folder(options.pdfFolder);
        !options.pdfFolder.isEmpty() && folder.exists() && (!folder.isDir() || !folder.isWritable())) {
        const QString shown = model::visibleControls(QDir::toNativeSeparators(options.pdfFolder));
        say(folder.isDir()
                ? QStringLiteral("Отчёты не записаны: в папку %1 (--pdf-folder) нельзя записать.").arg(shown)
                : QStringLiteral("Не удалось создать папку для отчётов %1: на её месте есть файл.")
                      .arg(shown));
        return UsageOrWriteError;
    }
    if (!outputsUsable(outputs, options.merge ? QStringList() : options.folders + options.previous))
        return UsageOrWriteError;
    // A site's figures are read, never written over, and count once.
    for (qsizetype i = 0; options.merge && i < options.folders.size(); ++i) {
        const QString &file = options.folders[i];
        for (qsizetype j = 0; j < i; ++j) {
            if (QFileInfo::exists(file) && sameExistingFile(file, options.folders[j]))
                return usageError(QStringLiteral("файл данных %1 указан дважды")
                                      .arg(model::visibleControls(QDir::toNativeSeparators(file))));
        }
    }
    for (const QString &file : options.merge ? options.folders : QStringList()) {
        for (const Output &output : outputs) {
            if (QFileInfo::exists(output.path) && sameExistingFile(file, output.path)) {
                say(QStringLiteral(
                    "Файлы не записаны: %1 (--%2) - это файл данных, который читает этот же запуск.")
                        .arg(model::visibleControls(QDir::toNativeSeparators(output.path)), output.option));
                return UsageOrWriteError;
            }
        }
    }

    QString settingsProblem;
    const records::ProgramSettings settings
        = records::loadProgramSettings(records::programSettingsFilePath(), &settingsProblem);
    if (!settingsProblem.isEmpty()) {
        for (const QString &line : settingsProblem.split(QLatin1Char('\n')))
            say(model::visibleControls(line));
    }
    for (const QString &family : missingFonts)
        say(QStringLiteral("Нет шрифта «%1» и шрифта, который бы его заменил: текст отчёта может "
                           "показаться пустыми квадратами.")
                .arg(family));

    bool planFaulty = false;
    std::optional<summary::Plan> plan;
    if (!options.plan.isEmpty()) {
        QString planError;
        if (!summary::readPlanFile(options.plan, &plan.emplace(), &planError)) {
            say(model::visibleControls(planError));
            return UsageOrWriteError;
        }
        for (const summary::PlanProblem &problem : plan->problems)
            say(model::visibleControls(QDir::toNativeSeparators(options.plan) + QStringLiteral(", ")
                + summary::planProblemText(problem)));
        planFaulty = !plan->problems.empty();
    }
    // Every file is read before anything is written: one that is not sound
    // leaves everything as it was.
    std::optional<summary::SiteFigures> sites;
    if (options.merge) {
        sites.emplace();
        for (const QString &file : options.folders) {
            QString error;
            if (!summary::readSiteDataFile(file, &*sites, &error)) {
                say(model::visibleControls(error) + QStringLiteral("; файлы не записаны."));
                return UsageOrWriteError;
            }
        }
    }

    summary::SummaryJob job;
    job.folders = options.folders;
    if (sites) {
        job.folders.clear();
        job.alreadyRead.emplace().people = summary::siteDataPeople(*sites, summary::summaryOptions(settings));
    }
    job.key = settings.recordKey;
    job.options = summary::summaryOptions(settings);
    job.person = options.subject;
    job.files.summaryTable = options.summaryCsv;
    job.files.recordsTable = options.recordsCsv;
    if (!options.teamCsv.isEmpty())
        job.moreOutputs.push_back(summary::teamTableOutput(options.teamCsv));
    if (!options.progressCsv.isEmpty())
        job.moreOutputs.push_back(summary::progressTableOutput(options.progressCsv, std::move(*plan)));
    if (!options.xlsx.isEmpty())
        job.moreOutputs.push_back(summary::workbookOutput(options.xlsx, options.subject, !options.merge));
    if (!options.summaryData.isEmpty())
        job.moreOutputs.push_back(summary::siteDataOutput(options.summaryData, std::move(sites)));
    // The comparison is made once the current round is read, before any
    // output is committed; it needs the assessors of both rounds.
    const summary::PersonFilter filter(options.subject);
    std::optional<summary::RoundComparison> changes;
    summary::AssessorTally currentAssessors;
    if (!options.previous.isEmpty()) {
        changes.emplace();
        job.reader = [&currentAssessors, &filter, key = job.key, readOptions = job.options](
                         const QStringList &folders, const summary::ReadCallbacks &callbacks) {
            summary::ReadCallbacks reading = callbacks;
            reading.record
                = [&currentAssessors, &filter, fed = callbacks.record](const summary::RecordRow &row) {
                      if (filter.matches(row.record.subjectName))
                          currentAssessors.add(row.record);
                      if (fed)
                          fed(row);
                  };
            return summary::summarizeFolders(folders, key, readOptions, reading);
        };
    }
    if (!options.changesCsv.isEmpty())
        job.moreOutputs.push_back(summary::changesTableOutput(options.changesCsv, &*changes));
    report::ReportFiles reportFiles;
    reportFiles.pdf = options.pdf;
    reportFiles.pdfFolder = options.pdfFolder;
    reportFiles.png = options.png;
    reportFiles.comparison = changes ? &*changes : nullptr;

    ProgressLine progress(stderrIsTerminal());
    summary::JobCallbacks callbacks;
    callbacks.cancel = &interrupted;
    callbacks.reading = [&progress](qsizetype done, qsizetype total, bool allFound) {
        progress.update(done, total, allFound);
    };
    callbacks.writing = [&progress](const QString &output, qsizetype done, qsizetype total) {
        const QString text = output == report::PdfFolderOutput ? QStringLiteral("Запись отчётов: %1 из %2")
                                                               : QStringLiteral("Запись отчёта: %1 из %2");
        progress.show(text.arg(done).arg(total), done == total);
    };
    callbacks.failed = [&progress](const summary::OutputFailure &failure) {
        progress.finish();
        say(failure.message);
    };
    callbacks.read = [&progress, &options](const summary::SummaryJobResult &read) {
        progress.finish();
        for (const summary::UnreadableFile &file : read.folder.unreadable)
            say(QStringLiteral("%1: %2").arg(
                model::visibleControls(file.path), model::visibleControls(file.message)));
        // Left out of the figures, but read: the exit status stays that of the reading.
        for (const summary::RepeatedRecord &repeat : read.folder.repeats)
            say(QStringLiteral("повтор: %1 (учтена запись %2)")
                    .arg(model::visibleControls(repeat.path), model::visibleControls(repeat.countedPath)));
        if (read.folder.filesFound == 0 && !options.merge)
            say(QStringLiteral("В указанных папках нет файлов записей .cry."));
    };
    // The earlier round: read as the current one, with the same key, rules and person.
    qsizetype previousUnreadable = 0;
    const auto readPrevious = [&](const summary::SummaryJobResult &read) {
        summary::AssessorTally previousAssessors;
        summary::ReadCallbacks previousCallbacks;
        previousCallbacks.cancel = &interrupted;
        previousCallbacks.progress = callbacks.reading;
        previousCallbacks.record = [&previousAssessors, &filter](const summary::RecordRow &row) {
            if (filter.matches(row.record.subjectName))
                previousAssessors.add(row.record);
        };
        const summary::SummaryOptions summaryOptions = summary::summaryOptions(settings);
        summary::FolderSummary previous = summary::summarizeFolders(
            options.previous, settings.recordKey, summaryOptions, previousCallbacks);
        progress.finish();
        if (previous.cancelled)
            return; // the job sees the interrupt and commits nothing
        for (const summary::UnreadableFile &file : previous.unreadable)
            say(QStringLiteral("прошлая оценка: %1: %2")
                    .arg(model::visibleControls(file.path), model::visibleControls(file.message)));
        previousUnreadable = qsizetype(previous.unreadable.size());
        if (previous.filesFound == 0)
            say(QStringLiteral("В папках прошлой оценки нет файлов записей .cry."));
        std::erase_if(previous.people,
            [&filter](const summary::PersonSummary &p) { return !filter.matches(p.subjectName); });
        say(QStringLiteral(
            "Прошлая оценка: файлов: %1, прочитано записей: %2, не прочитано: %3, оцениваемых: %4.")
                .arg(previous.filesFound)
                .arg(previous.recordsRead)
                .arg(previousUnreadable)
                .arg(qsizetype(previous.people.size())));
        *changes = summary::compareRounds(std::move(previous.people), previousAssessors, read.folder.people,
            currentAssessors, summaryOptions.changeThreshold);
        for (const summary::PersonName &person : changes->onlyCurrent)
            say(QStringLiteral("нет в прошлой оценке: %1, %2")
                    .arg(model::visibleControls(person.name), model::visibleControls(person.job)));
        for (const summary::PersonName &person : changes->onlyEarlier)
            say(QStringLiteral("нет в этой оценке: %1, %2")
                    .arg(model::visibleControls(person.name), model::visibleControls(person.job)));
    };
    if (changes) {
        callbacks.read = [said = callbacks.read, readPrevious](const summary::SummaryJobResult &read) {
            said(read);
            if (!read.personNotFound)
                readPrevious(read);
        };
    }
    const summary::SummaryJobResult result = report::runReportJob(std::move(job), reportFiles, callbacks);
    progress.finish();

    if (result.readingCancelled) {
        say(QStringLiteral("Прервано: файлы не записаны."));
        return UsageOrWriteError;
    }
    const std::vector<summary::PersonSummary> &people = result.folder.people;
    if (result.personNotFound) {
        say(QStringLiteral("Оцениваемый «%1» не найден; файлы не записаны.")
                .arg(model::visibleControls(options.subject)));
        if (!result.nearestNames.isEmpty()) {
            QStringList nearest;
            for (const QString &name : result.nearestNames)
                nearest << model::visibleControls(name);
            say(QStringLiteral("похожие: %1").arg(nearest.join(QStringLiteral(", "))));
        }
        return UsageOrWriteError;
    }
    if (options.pdf.isEmpty() && options.pdfFolder.isEmpty() && options.png.isEmpty()
        && options.recordsCsv.isEmpty() && options.summaryCsv.isEmpty() && options.teamCsv.isEmpty()
        && options.progressCsv.isEmpty() && options.xlsx.isEmpty() && options.summaryData.isEmpty()
        && options.changesCsv.isEmpty()) {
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
    // Nothing is committed once an interrupt came; what was is named.
    if (result.interrupted) {
        QStringList committed;
        for (const summary::CommittedOutput &output : result.committed)
            committed << model::visibleControls(QDir::toNativeSeparators(output.path));
        if (result.interruptedOutput == report::PdfFolderOutput) {
            // Each report is a whole file of its own: those written stay.
            say(QStringLiteral("Прервано: записаны не все отчёты в папку %1.")
                    .arg(model::visibleControls(QDir::toNativeSeparators(options.pdfFolder))));
        } else if (committed.isEmpty()) {
            say(QStringLiteral("Прервано: файлы не записаны."));
        } else {
            say(QStringLiteral("Прервано: записаны только %1.").arg(committed.join(QStringLiteral(", "))));
        }
        return UsageOrWriteError;
    }
    const summary::FolderSummary &facts = result.folder;
    if (options.merge) {
        say(QStringLiteral("Файлов данных сводки: %1, оцениваемых: %2.")
                .arg(options.folders.size())
                .arg(qsizetype(people.size())));
        return result.failures.empty() ? AllRead : UsageOrWriteError;
    }
    // The folders that could not be read apart: they are no unread files.
    const QString unreadFolders = facts.unreadableFolders > 0
        ? QStringLiteral(", папок не прочитано: %1").arg(facts.unreadableFolders)
        : QString();
    const QString repeats = facts.repeats.empty()
        ? QString()
        : QStringLiteral(", повторов: %1").arg(qsizetype(facts.repeats.size()));
    say(QStringLiteral("Файлов: %1, прочитано записей: %2, не прочитано: %3%4%5, оцениваемых: %6.")
            .arg(facts.filesFound)
            .arg(facts.recordsRead)
            .arg(qsizetype(facts.unreadable.size()) - facts.unreadableFolders)
            .arg(unreadFolders, repeats)
            .arg(qsizetype(people.size())));

    if (!result.failures.empty())
        return UsageOrWriteError;
    return facts.unreadable.empty() && previousUnreadable == 0 && !planFaulty ? AllRead : SomeUnreadable;
}
