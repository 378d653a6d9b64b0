// korvel360-report: the circle of raters of folders of records, as a PDF
// report, an overlay chart picture and CSV tables, without a display.

#include "model/AtomicFile.h"
#include "records/ProgramSettings.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "summary/Csv.h"
#include "summary/Plan.h"
#include "summary/Summary.h"
#include "summary/Team.h"

#include <QCommandLineParser>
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
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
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
    QString pdf, png, recordsCsv, summaryCsv, subject, teamCsv, plan, progressCsv;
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

    void update(qsizetype done, qsizetype total)
    {
        show(done == 0 ? QStringLiteral("Поиск записей: %1").arg(total)
                       : QStringLiteral("Чтение записей: %1 из %2").arg(done).arg(total),
            done == total);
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

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Сводка оценок 360 градусов: читает все записи .cry в папках и их подпапках и пишет отчёт PDF, "
        "рисунок диаграммы PNG и таблицы CSV.\n"
        "Код выхода: 0 - прочитаны все файлы, 1 - часть файлов прочитать не удалось или в плане есть "
        "непонятные строки (они перечислены, файлы отчёта всё равно записаны), 2 - ошибка в командной строке "
        "или запись не удалась."));
    parser.addOptions({
        { QStringLiteral("pdf"),
            QStringLiteral("Отчёт PDF: сводка по коллективу, если оцениваемых несколько, затем каждый "
                           "оцениваемый с новой страницы."),
            QStringLiteral("FILE") },
        { QStringLiteral("png"), QStringLiteral("Диаграмма одного оцениваемого (--subject) в PNG."),
            QStringLiteral("FILE") },
        { QStringLiteral("records-csv"),
            QStringLiteral("Таблица CSV: одна строка на запись, как она есть, с оценивающими и скрытыми "
                           "группами; только для аналитика."),
            QStringLiteral("FILE") },
        { QStringLiteral("summary-csv"),
            QStringLiteral("Таблица CSV: оценивающие группы по оцениваемым и компетенциям."),
            QStringLiteral("FILE") },
        { QStringLiteral("team-csv"),
            QStringLiteral("Таблица CSV: одна строка на оцениваемого со средними всех оценивающих по "
                           "компетенциям и строка среднего по коллективу."),
            QStringLiteral("FILE") },
        { QStringLiteral("plan"),
            QStringLiteral("План оценки в CSV (UTF-8, запятая или точка с запятой): столбцы Оцениваемый, "
                           "Должность, Форма, Оценивающий."),
            QStringLiteral("FILE") },
        { QStringLiteral("progress-csv"),
            QStringLiteral("Таблица CSV: ход оценки по плану (--plan) - по оцениваемым и группам, от кого "
                           "записи ещё не получены."),
            QStringLiteral("FILE") },
        { QStringLiteral("subject"),
            QStringLiteral("Только оцениваемый с этим именем (без учёта регистра и лишних пробелов)."),
            QStringLiteral("NAME") },
    });
    parser.addPositionalArgument(
        QStringLiteral("FOLDER"), QStringLiteral("Папки с записями."), QStringLiteral("FOLDER..."));
}

bool wantsPictures(const QStringList &arguments)
{
    QCommandLineParser parser;
    addOptions(parser);
    parser.addHelpOption();
    parser.addVersionOption();
    return parser.parse(arguments)
        && (parser.isSet(QStringLiteral("pdf")) || parser.isSet(QStringLiteral("png")));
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

} // namespace

int main(int argc, char *argv[])
{
    setUpPlatform();

    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    // The PDF and the picture need fonts and a painter, hence a GUI
    // application; the offscreen platform gives them without a display. Not
    // on Windows: there its font database is Qt's own empty font folder,
    // while the Windows platform reads the system's fonts and, showing no
    // window, needs no desktop either.
    std::unique_ptr<QCoreApplication> app;
    QStringList missingFonts;
    if (wantsPictures(rawArguments)) {
#ifndef Q_OS_WIN
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        app = std::make_unique<QGuiApplication>(argc, argv);
        // The Windows zip brings fonts of the same metrics beside the tool.
        missingFonts = report::addMissingReportFonts(
            QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("korvel360-report"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));

    QCommandLineParser parser;
    addOptions(parser);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const auto usageError = [](const QString &message) {
        say(QStringLiteral("korvel360-report: %1").arg(message));
        say(QStringLiteral("Подробнее: korvel360-report --help"));
        return UsageOrWriteError;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    // Written here rather than by the parser, which writes 8-bit text even
    // to a Windows console.
    if (parser.isSet(version)) {
        sayOut(QStringLiteral("%1 %2").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
        return AllRead;
    }
    if (parser.isSet(help)) {
        writeText(stdout, parser.helpText());
        return AllRead;
    }

    Options options;
    options.pdf = parser.value(QStringLiteral("pdf"));
    options.png = parser.value(QStringLiteral("png"));
    options.recordsCsv = parser.value(QStringLiteral("records-csv"));
    options.summaryCsv = parser.value(QStringLiteral("summary-csv"));
    options.subject = parser.value(QStringLiteral("subject")).simplified();
    options.teamCsv = parser.value(QStringLiteral("team-csv"));
    options.plan = parser.value(QStringLiteral("plan"));
    options.progressCsv = parser.value(QStringLiteral("progress-csv"));
    options.folders = parser.positionalArguments();

    for (const char *name :
        { "pdf", "png", "records-csv", "summary-csv", "subject", "team-csv", "plan", "progress-csv" }) {
        const QString option = QString::fromLatin1(name);
        if (parser.values(option).size() > 1)
            return usageError(QStringLiteral("параметр --%1 указан несколько раз").arg(option));
        if (parser.isSet(option) && parser.value(option).trimmed().isEmpty())
            return usageError(QStringLiteral("у параметра --%1 пустое значение").arg(option));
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
            return usageError(QStringLiteral("%1 не является папкой").arg(QDir::toNativeSeparators(folder)));
    }

    QString settingsProblem;
    const records::ProgramSettings settings
        = records::loadProgramSettings(records::programSettingsFilePath(), &settingsProblem);
    if (!settingsProblem.isEmpty())
        say(settingsProblem);
    const summary::SummaryOptions summaryOptions = summary::summaryOptions(settings);
    const SubjectFilter filter(options.subject);
    for (const QString &family : missingFonts)
        say(QStringLiteral("Нет шрифта «%1» и шрифта, который бы его заменил: текст отчёта может "
                           "показаться пустыми квадратами.")
                .arg(family));

    bool writeFailed = false;
    bool planFaulty = false;
    std::optional<summary::Plan> plan;
    std::optional<summary::AssessorTally> assessors;
    if (!options.plan.isEmpty()) {
        QString planError;
        if (!summary::readPlanFile(options.plan, &plan.emplace(), &planError)) {
            say(planError);
            return UsageOrWriteError;
        }
        for (const summary::PlanProblem &problem : plan->problems)
            say(QDir::toNativeSeparators(options.plan) + QStringLiteral(", ")
                + summary::planProblemText(problem));
        planFaulty = !plan->problems.empty();
        assessors.emplace();
    }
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
    callbacks.progress = [&progress](qsizetype done, qsizetype total) { progress.update(done, total); };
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
        say(QStringLiteral("%1: %2").arg(file.path, file.message));

    // In place: a person's figures are kilobytes, and there may be tens of
    // thousands of people.
    std::vector<summary::PersonSummary> people = std::move(result.people);
    if (filter.active()) {
        people.erase(
            std::remove_if(people.begin(), people.end(),
                [&filter](const summary::PersonSummary &p) { return !filter.matches(p.subjectName); }),
            people.end());
    }
    if (result.filesFound == 0)
        say(QStringLiteral("В указанных папках нет файлов записей .cry."));
    if (filter.active() && people.empty()) {
        say(QStringLiteral("Оцениваемый «%1» не найден; файлы не записаны.").arg(options.subject));
        return UsageOrWriteError;
    }
    if (!options.png.isEmpty() && people.size() > 1) {
        say(QStringLiteral("Оцениваемых с именем «%1» несколько (разные должности); рисунок не записан:")
                .arg(options.subject));
        for (const summary::PersonSummary &person : people)
            say(QStringLiteral("  %1, %2").arg(person.subjectName, person.subjectJob));
        writeFailed = true;
    }

    QString error;
    if (recordsCsv && !recordsCsv->commit()) {
        say(recordsCsv->errorString());
        writeFailed = true;
    }
    if (!options.summaryCsv.isEmpty() && !summary::writeSummaryCsv(options.summaryCsv, people, &error)) {
        say(error);
        writeFailed = true;
    }
    if (!options.teamCsv.isEmpty() && !summary::writeTeamCsv(options.teamCsv, people, &error)) {
        say(error);
        writeFailed = true;
    }
    if (!options.progressCsv.isEmpty()) {
        std::vector<summary::ProgressRow> rows
            = summary::planProgress(*plan, *assessors, summaryOptions.minimumRaters);
        std::erase_if(
            rows, [&filter](const summary::ProgressRow &row) { return !filter.matches(row.subjectName); });
        if (!summary::writeProgressCsv(options.progressCsv, rows, &error)) {
            say(error);
            writeFailed = true;
        }
    }
    if (!options.pdf.isEmpty()) {
        report::ReportProgress reporting;
        reporting.cancel = &interrupted;
        reporting.progress = [&progress](qsizetype done, qsizetype total) {
            progress.show(QStringLiteral("Запись отчёта: %1 из %2").arg(done).arg(total), done == total);
        };
        const bool written = report::writePdfReport(options.pdf, people, summaryOptions, &error, reporting);
        progress.finish();
        if (!written && interrupted) {
            say(QStringLiteral("Прервано: отчёт PDF не записан."));
            return UsageOrWriteError;
        }
        if (!written) {
            say(error);
            writeFailed = true;
        }
    }
    if (!options.png.isEmpty() && people.size() == 1
        && !report::writeOverlayPng(options.png, people.front(), &error)) {
        say(error);
        writeFailed = true;
    }

    if (options.pdf.isEmpty() && options.png.isEmpty() && options.recordsCsv.isEmpty()
        && options.summaryCsv.isEmpty() && options.teamCsv.isEmpty() && options.progressCsv.isEmpty()) {
        // No file asked for: the people found, one line each.
        for (const summary::PersonSummary &person : people) {
            QStringList counts;
            for (int g = 0; g < summary::RaterGroupCount - 1; ++g)
                counts << QString::number(person.groups[std::size_t(g)].recordCount);
            sayOut(
                QStringLiteral("%1\t%2\t%3").arg(person.subjectName, person.subjectJob, counts.join(u'\t')));
        }
    }
    say(QStringLiteral("Файлов: %1, прочитано записей: %2, не прочитано: %3, оцениваемых: %4.")
            .arg(result.filesFound)
            .arg(result.recordsRead)
            .arg(qsizetype(result.unreadable.size()))
            .arg(qsizetype(people.size())));

    if (writeFailed)
        return UsageOrWriteError;
    return result.unreadable.empty() && !planFaulty ? AllRead : SomeUnreadable;
}
