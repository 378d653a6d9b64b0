#include "Report.h"

#include "records/RecordFile.h"
#include "report/PdfFile.h"
#include "session/SafeFileName.h"
#include "summary/Parallel.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <mutex>

using namespace Qt::StringLiterals;

namespace korvel::report {

namespace {

QString safeBaseName(const QString &subjectName)
{
    QString base = session::safeFileName(subjectName.trimmed());
    if (base.size() > records::MaxFileNameBaseLength) {
        qsizetype cut = records::MaxFileNameBaseLength;
        if (base[cut - 1].isHighSurrogate())
            --cut;
        base.truncate(cut);
    }
    return base.isEmpty() ? u"Без имени"_s : base;
}

} // namespace

QStringList personReportFileNames(const std::vector<summary::PersonSummary> &people)
{
    QStringList names;
    names.reserve(qsizetype(people.size()));
    // Windows and macOS take names equal but for case for one file.
    QSet<QString> taken;
    for (const summary::PersonSummary &person : people) {
        const QString base = safeBaseName(person.subjectName);
        QString name = base + u".pdf"_s;
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = base + u" ("_s + QString::number(n) + u").pdf"_s;
        taken.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

bool writePdfFolder(const QString &folder, const std::vector<summary::PersonSummary> &people,
    const summary::SummaryOptions &options, QString *error, const ReportProgress &progress)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (!info.isDir()) {
        const bool blocked = info.exists();
        if (blocked || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            if (error) {
                *error = blocked ? u"Не удалось создать папку для отчётов %1: на её месте есть файл."_s.arg(shown)
                                 : u"Не удалось создать папку для отчётов %1."_s.arg(shown);
            }
            return false;
        }
    }

    const QStringList names = personReportFileNames(people);
    const QDir dir(folder);
    const auto total = qsizetype(people.size());
    const auto cancelled = [&progress] { return progress.cancel && progress.cancel->load(); };
    std::atomic<bool> failed { false };
    std::mutex reporting; // the first failure and the progress calls
    qsizetype written = 0;
    summary::parallelFor(people.size(), [&](std::size_t i) {
        if (failed.load() || cancelled())
            return;
        QString reason;
        // Alone in its file, the person is never cancelled half-way: a file
        // begun is finished, and a cancel takes effect before the next.
        const bool ok = writePdfFile(dir.filePath(names[qsizetype(i)]), { &people[i], 1 }, options, &reason, {});
        const std::lock_guard lock(reporting);
        if (!ok) {
            if (!failed.exchange(true) && error)
                *error = reason;
            return;
        }
        ++written;
        if (progress.progress)
            progress.progress(written, total);
    });
    if (failed.load())
        return false;
    if (cancelled()) {
        if (error)
            error->clear();
        return false;
    }
    return true;
}

} // namespace korvel::report
