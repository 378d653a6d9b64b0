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

int usageError(const QString &message)
{
    say(QStringLiteral("korvel360-report: %1").arg(message));
    say(QStringLiteral("Подробнее: korvel360-report --help"));
    return UsageOrWriteError;
}

// The PDF and the picture need fonts and a painter, hence a GUI
// application; the offscreen platform gives them without a display. Not
// on Windows: there its font database is Qt's own empty font folder,
// while the Windows platform reads the system's fonts and, showing no
// window, needs no desktop either. The application is given no
// arguments: they are the tool's, none of them the toolkit's.
std::unique_ptr<QCoreApplication> makeApplication(
    const CommandLine &commandLine, char *program, QStringList *missingFonts)
{
    static int appArgc = 1;
    static char *appArgv[] = { program, nullptr };
    const Options &options = commandLine.options;
    std::unique_ptr<QCoreApplication> app;
    if (!commandLine.help && !commandLine.version
        && (!options.pdf.isEmpty() || !options.pdfFolder.isEmpty() || !options.png.isEmpty())) {
#ifndef Q_OS_WIN
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        app = std::make_unique<QGuiApplication>(appArgc, appArgv);
        // The Windows zip brings fonts of the same metrics beside the tool.
        *missingFonts = report::addMissingReportFonts(
            QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    } else {
        app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("korvel360-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
    return app;
}

// Options that do not go together, or a folder that is none; empty when
// the options can run.
QString combinationProblem(const Options &options)
{
    if (options.merge) {
        for (const auto &[given, name] : { std::pair(&options.recordsCsv, "records-csv"),
                 std::pair(&options.plan, "plan"), std::pair(&options.progressCsv, "progress-csv") }) {
            if (!given->isEmpty())
                return QStringLiteral("--%1 нельзя с --merge: в файлах данных сводки нет самих записей")
                    .arg(QLatin1StringView(name));
        }
        if (!options.previous.isEmpty())
            return QStringLiteral("--previous нельзя с --merge: в файлах данных сводки нет самих записей");
        if (options.folders.isEmpty())
            return QStringLiteral("не указан файл данных сводки");
    }
    if (options.folders.isEmpty())
        return QStringLiteral("не указана папка с записями");
    if (!options.png.isEmpty() && options.subject.isEmpty())
        return QStringLiteral("для --png нужен --subject: рисунок строится для одного оцениваемого");
    if (!options.progressCsv.isEmpty() && options.plan.isEmpty())
        return QStringLiteral("для --progress-csv нужен --plan: ход оценки сверяется с планом");
    if (!options.changesCsv.isEmpty() && options.previous.isEmpty())
        return QStringLiteral("для --changes-csv нужен --previous: изменения считаются от прошлой оценки");
    for (const QString &folder : options.folders + options.previous) {
        if (options.merge)
            break;
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("%1 не является папкой")
                .arg(model::visibleControls(QDir::toNativeSeparators(folder)));
    }
    return {};
}

// The files asked for, the folder of reports apart.
std::vector<Output> requestedOutputs(const Options &options)
{
    std::vector<Output> outputs;
    for (const ValueOption &option : valueOptions) {
        if (option.value && option.value != &Options::subject && option.value != &Options::pdfFolder
            && option.value != &Options::plan && !(options.*(option.value)).isEmpty())
            outputs.push_back({ option.name, options.*(option.value) });
    }
    return outputs;
}

// Before anything is read: an output that would take the place of what the
// run reads, or that cannot be written, is refused with the reason, and the
// exit status is given back.
std::optional<int> refusedOutputs(const Options &options, const std::vector<Output> &outputs)
{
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
    return std::nullopt;
}

// What the job is made from besides the records.
struct Inputs
{
    records::ProgramSettings settings;
    std::optional<summary::Plan> plan;
    bool planFaulty = false; // lines of the plan were not understood
    std::optional<summary::SiteFigures> sites;
};

// The settings, the plan and the sites' figures, each problem said; nothing
// when a file that must be sound is not (nothing is written then).
std::optional<Inputs> readInputs(const Options &options, const QStringList &missingFonts)
{
    Inputs inputs;
    QString settingsProblem;
    inputs.settings = records::loadProgramSettings(records::programSettingsFilePath(), &settingsProblem);
    if (!settingsProblem.isEmpty()) {
        for (const QString &line : settingsProblem.split(QLatin1Char('\n')))
            say(model::visibleControls(line));
    }
    for (const QString &family : missingFonts)
        say(QStringLiteral("Нет шрифта «%1» и шрифта, который бы его заменил: текст отчёта может "
                           "показаться пустыми квадратами.")
                .arg(family));

    if (!options.plan.isEmpty()) {
        QString planError;
        if (!summary::readPlanFile(options.plan, &inputs.plan.emplace(), &planError)) {
            say(model::visibleControls(planError));
            return std::nullopt;
        }
        for (const summary::PlanProblem &problem : inputs.plan->problems)
            say(model::visibleControls(QDir::toNativeSeparators(options.plan) + QStringLiteral(", ")
                + summary::planProblemText(problem)));
        inputs.planFaulty = !inputs.plan->problems.empty();
    }
    // Every file is read before anything is written: one that is not sound
    // leaves everything as it was.
    if (options.merge) {
        inputs.sites.emplace();
        for (const QString &file : options.folders) {
            QString error;
            if (!summary::readSiteDataFile(file, &*inputs.sites, &error)) {
                say(model::visibleControls(error) + QStringLiteral("; файлы не записаны."));
                return std::nullopt;
            }
        }
    }
    return inputs;
}

summary::SummaryJob makeJob(
    const Options &options, Inputs &inputs, const std::shared_ptr<summary::RoundComparison> &comparison)
{
    summary::SummaryJob job;
    job.folders = options.folders;
    job.key = inputs.settings.recordKey;
    job.options = summary::summaryOptions(inputs.settings);
    if (inputs.sites) {
        job.folders.clear();
        job.alreadyRead.emplace().people = summary::siteDataPeople(*inputs.sites, job.options);
    }
    job.person = options.subject;
    job.files.summaryTable = options.summaryCsv;
    job.files.recordsTable = options.recordsCsv;
    if (!options.teamCsv.isEmpty())
        job.moreOutputs.push_back(summary::teamTableOutput(options.teamCsv));
    if (!options.progressCsv.isEmpty())
        job.moreOutputs.push_back(summary::progressTableOutput(options.progressCsv, std::move(*inputs.plan)));
    if (!options.xlsx.isEmpty())
        job.moreOutputs.push_back(summary::workbookOutput(options.xlsx, options.subject, !options.merge));
    if (!options.summaryData.isEmpty())
        job.moreOutputs.push_back(summary::siteDataOutput(options.summaryData, std::move(inputs.sites)));
    if (comparison) {
        job.earlierFolders = options.previous;
        job.comparison = comparison;
    }
    if (!options.changesCsv.isEmpty())
        job.moreOutputs.push_back(summary::changesTableOutput(options.changesCsv, comparison.get()));
    return job;
}

// What the job says while it runs, said as it comes.
summary::JobCallbacks toolCallbacks(const Options &options, ProgressLine &progress)
{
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
    callbacks.compared
        = [&progress](const summary::FolderSummary &earlier, const summary::RoundComparison &changes) {
              progress.finish();
              for (const summary::UnreadableFile &file : earlier.unreadable)
                  say(QStringLiteral("прошлая оценка: %1: %2")
                          .arg(model::visibleControls(file.path), model::visibleControls(file.message)));
              if (earlier.filesFound == 0)
                  say(QStringLiteral("В папках прошлой оценки нет файлов записей .cry."));
              say(QStringLiteral(
                  "Прошлая оценка: файлов: %1, прочитано записей: %2, не прочитано: %3, оцениваемых: %4.")
                      .arg(earlier.filesFound)
                      .arg(earlier.recordsRead)
                      .arg(qsizetype(earlier.unreadable.size()))
                      .arg(qsizetype(changes.earlierPeople.size())));
              for (const summary::PersonName &person : changes.onlyCurrent)
                  say(QStringLiteral("нет в прошлой оценке: %1, %2")
                          .arg(model::visibleControls(person.name), model::visibleControls(person.job)));
              for (const summary::PersonName &person : changes.onlyEarlier)
                  say(QStringLiteral("нет в этой оценке: %1, %2")
                          .arg(model::visibleControls(person.name), model::visibleControls(person.job)));
          };
    return callbacks;
}

// No file asked for: the people found, one line each.
void listPeople(const std::vector<summary::PersonSummary> &people)
{
    for (const summary::PersonSummary &person : people) {
        QStringList counts;
        for (int g = 0; g < summary::RaterGroupCount - 1; ++g)
            counts << QString::number(person.groups[std::size_t(g)].recordCount);
        sayOut(QStringLiteral("%1\t%2\t%3")
                   .arg(model::visibleControls(person.subjectName), model::visibleControls(person.subjectJob),
                       counts.join(u'\t')));
    }
}

// What the job did, said once it is over, and the exit status it makes.
int outcome(const Options &options, const summary::SummaryJobResult &result, bool planFaulty)
{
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
    if (requestedOutputs(options).empty() && options.pdfFolder.isEmpty())
        listPeople(people);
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
    const bool earlierWhole = !result.earlier || result.earlier->unreadable.empty();
    return facts.unreadable.empty() && earlierWhole && !planFaulty ? AllRead : SomeUnreadable;
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(dropToolkitMessages);
    setUpPlatform();

    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    if (!commandLine.error.isEmpty())
        return usageError(commandLine.error);
    const Options &options = commandLine.options;
    QStringList missingFonts;
    const std::unique_ptr<QCoreApplication> app = makeApplication(commandLine, argv[0], &missingFonts);
    if (commandLine.version) {
        sayOut(QStringLiteral("%1 %2").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
        return AllRead;
    }
    if (commandLine.help) {
        writeText(stdout, helpText());
        return AllRead;
    }

    if (const QString problem = combinationProblem(options); !problem.isEmpty())
        return usageError(problem);
    if (const std::optional<int> refused = refusedOutputs(options, requestedOutputs(options)))
        return *refused;
    std::optional<Inputs> inputs = readInputs(options, missingFonts);
    if (!inputs)
        return UsageOrWriteError;

    const auto comparison
        = options.previous.isEmpty() ? nullptr : std::make_shared<summary::RoundComparison>();
    report::ReportFiles reportFiles;
    reportFiles.pdf = options.pdf;
    reportFiles.pdfFolder = options.pdfFolder;
    reportFiles.png = options.png;
    reportFiles.comparison = comparison.get();
    ProgressLine progress(stderrIsTerminal());
    const summary::SummaryJobResult result = report::runReportJob(
        makeJob(options, *inputs, comparison), reportFiles, toolCallbacks(options, progress));
    progress.finish();
    return outcome(options, result, inputs->planFaulty);
}
