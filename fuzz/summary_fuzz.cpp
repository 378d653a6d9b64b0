// libFuzzer target: a folder of records -> the summary. The input is one or
// several plain record texts split at zero bytes (a zero ends a record's text
// for every reader, so none holds one); each is enciphered with the record
// key and written as a .cry file, some in a subfolder, with a file time the
// text's length chooses. The summary must find every file, read the records
// the record reader reads one by one, refuse the others with the reader's
// message, name the repeats, and give each person the figures the records
// that count make, with the anonymity rule applied to groups and to cells.
// The expected figures are worked out here from the rules themselves, not
// with the summary's code.

#include "FuzzChecks.h"
#include "summary/Summary.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

using namespace korvel;

namespace {

constexpr int MaxFiles = 8;
constexpr int FormCount = 5;
constexpr int MinimumRaters = 2; // small, so that a few files already hide a group or a cell

struct Tally
{
    int count = 0;
    qint64 sum = 0;
    int minimum = 0;
    int maximum = 0;
    std::array<quint32, 13> atPosition {};

    void add(int v)
    {
        Tally one { 1, v, v, v };
        ++one.atPosition[std::size_t(v - 1)];
        add(one);
    }
    void add(const Tally &t)
    {
        if (t.count == 0)
            return;
        minimum = count ? std::min(minimum, t.minimum) : t.minimum;
        maximum = count ? std::max(maximum, t.maximum) : t.maximum;
        count += t.count;
        sum += t.sum;
        for (std::size_t i = 0; i < atPosition.size(); ++i)
            atPosition[i] += t.atPosition[i];
    }
};

using Tallies = std::array<Tally, model::CompetencyCount>;

// A name or job as the person key folds it: blanks trimmed and made one,
// none after a full stop, case folded, 'ё' as 'е'.
QString folded(const QString &text)
{
    QString s = text.simplified().toCaseFolded();
    s.replace(QChar(0x0451), QChar(0x0435));
    s.replace(QStringLiteral(". "), QStringLiteral("."));
    return s;
}

// The day of a date in the forms "05.03.2026" and "5 Mar 2026" (month in
// any case), blanks around allowed; invalid otherwise.
QDate dateOf(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    static const QRegularExpression named(QStringLiteral("^([0-9]{1,2}) ([A-Za-z]{3}) ([0-9]{4})$"));
    static const QStringList months
        = QStringLiteral("jan feb mar apr may jun jul aug sep oct nov dec").split(u' ');
    const QString t = text.trimmed();
    if (const QRegularExpressionMatch m = dotted.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (const QRegularExpressionMatch m = named.match(t); m.hasMatch()) {
        const qsizetype month = months.indexOf(m.captured(2).toLower());
        if (month >= 0)
            return QDate(m.captured(3).toInt(), int(month) + 1, m.captured(1).toInt());
    }
    return {};
}

// One readable file as the choice of the record that counts sees it.
struct File
{
    qsizetype at = 0; // in names
    qsizetype order = 0; // in path order among all files
    qsizetype index = 0; // among the readable files, in path order
    int depth = 0;
    // When it was made: the record's day from its start, or else the file's time.
    std::pair<qint64, int> moment;
    records::LoadedRecord record;
    QString key; // the person's
    // Whose record among the person's of the form: the folded assessor, ""
    // for the self-assessment, the file's bytes without a form.
    QByteArray assessor;
    bool counts = true;
};

// What one person's records make, summed here without the summary's code.
struct Expected
{
    std::array<int, FormCount> records {};
    int noForm = 0;
    std::array<Tallies, FormCount> tallies {};
    // Every spelling of the records, repeats too: count, first in path order.
    std::map<QString, std::pair<int, qsizetype>> names;
    std::map<QString, std::pair<int, qsizetype>> jobs;
};

QString mostFrequent(const std::map<QString, std::pair<int, qsizetype>> &spellings)
{
    const auto best = std::max_element(spellings.begin(), spellings.end(), [](const auto &a, const auto &b) {
        return a.second.first < b.second.first
            || (a.second.first == b.second.first && a.second.second > b.second.second);
    });
    return best == spellings.end() ? QString() : best->first;
}

void checkFigures(const summary::CompetencyFigures &f, const Tally &t)
{
    fuzz::check(f.count == t.count && !f.hidden);
    fuzz::check(f.ratings == t.atPosition);
    if (t.count == 0)
        return;
    fuzz::check(f.minimum == t.minimum && f.maximum == t.maximum);
    fuzz::check(std::abs(f.mean - double(t.sum) / t.count) <= 1e-9);
    if (t.count < 2)
        return;
    // s² by the two-pass formula, far enough from the summary's sums.
    double squares = 0;
    for (std::size_t i = 0; i < t.atPosition.size(); ++i) {
        const double d = double(i + 1) - double(t.sum) / t.count;
        squares += t.atPosition[i] * d * d;
    }
    const double variance = squares / (t.count - 1);
    fuzz::check(std::abs(f.standardDeviation() - std::sqrt(variance)) <= 1e-9);
    fuzz::check(std::abs(f.agreement() - std::clamp(1 - variance / 14, 0.0, 1.0)) <= 1e-9);
}

void checkZero(const summary::CompetencyFigures &f)
{
    fuzz::check(f.count == 0 && f.mean == 0 && f.minimum == 0 && f.maximum == 0);
}

bool higherMean(const Tally &a, const Tally &b)
{
    return a.sum * b.count > b.sum * a.count;
}

void checkPerson(const summary::PersonSummary &p, const Expected &e, const summary::SummaryOptions &options)
{
    fuzz::check(p.subjectName == mostFrequent(e.names) && p.subjectJob == mostFrequent(e.jobs));
    fuzz::check(p.noFormRecordCount == e.noForm);
    Tallies others {};
    int otherRecords = 0;
    int hiddenRecords = 0;
    for (int form = 0; form < FormCount; ++form) {
        const summary::GroupFigures &g = p.groups[std::size_t(form)];
        const int n = e.records[std::size_t(form)];
        fuzz::check(g.recordCount == n);
        const bool mayHide = form >= session::BySubordinate;
        const bool hidden = mayHide && n > 0 && n < options.minimumRaters;
        fuzz::check(g.hidden == hidden);
        if (hidden) {
            hiddenRecords += n;
            for (const summary::CompetencyFigures &f : g.competencies) {
                checkZero(f);
                fuzz::check(!f.hidden); // the group is hidden, not its cells
            }
            continue;
        }
        if (form != session::SelfAssessment)
            otherRecords += n;
        for (std::size_t c = 0; c < others.size(); ++c) {
            const Tally &t = e.tallies[std::size_t(form)][c];
            // Rated by too few of a shown group: the rating would be theirs alone.
            const bool cellHidden = mayHide && t.count > 0 && t.count < options.minimumRaters;
            fuzz::check(g.competencies[c].hidden == cellHidden);
            if (cellHidden) {
                checkZero(g.competencies[c]);
                fuzz::check(g.competencies[c].ratings == decltype(t.atPosition) {});
                continue;
            }
            checkFigures(g.competencies[c], t);
            if (form != session::SelfAssessment)
                others[c].add(t);
        }
    }
    fuzz::check(p.hiddenRecordCount == hiddenRecords);
    const summary::GroupFigures &all = p.group(summary::RaterGroup::AllRaters);
    fuzz::check(all.recordCount == otherRecords && !all.hidden);
    for (std::size_t c = 0; c < others.size(); ++c)
        checkFigures(all.competencies[c], others[c]);

    // A gap for every competency with both a self and an others' mean; the
    // mark on whole numbers, so that no rounding decides it.
    const Tallies &self = e.tallies[std::size_t(session::SelfAssessment)];
    auto gap = p.gaps.begin();
    for (std::size_t c = 0; c < others.size(); ++c) {
        if (self[c].count == 0 || others[c].count == 0)
            continue;
        fuzz::check(gap != p.gaps.end() && gap->competency == int(c));
        fuzz::check(std::abs(gap->self - double(self[c].sum) / self[c].count) <= 1e-9);
        fuzz::check(std::abs(gap->others - double(others[c].sum) / others[c].count) <= 1e-9);
        const qint64 difference = self[c].sum * others[c].count - others[c].sum * self[c].count;
        const qint64 limit = qint64(options.gapThreshold) * self[c].count * others[c].count;
        const summary::GapMark mark = difference >= limit ? summary::GapMark::BlindSpot
            : -difference >= limit                        ? summary::GapMark::HiddenStrength
                                                          : summary::GapMark::None;
        fuzz::check(gap->mark == mark);
        fuzz::check(std::abs(gap->gap - (gap->self - gap->others)) <= 1e-9);
        ++gap;
    }
    fuzz::check(gap == p.gaps.end());

    // The three highest and lowest of the others' means, ties in catalogue order.
    std::vector<int> rated;
    for (int c = 0; c < model::CompetencyCount; ++c) {
        if (others[std::size_t(c)].count > 0)
            rated.push_back(c);
    }
    std::vector<int> top = rated;
    std::stable_sort(top.begin(), top.end(),
        [&](int a, int b) { return higherMean(others[std::size_t(a)], others[std::size_t(b)]); });
    top.resize(std::min<std::size_t>(3, top.size()));
    std::vector<int> bottom = rated;
    std::stable_sort(bottom.begin(), bottom.end(),
        [&](int a, int b) { return higherMean(others[std::size_t(b)], others[std::size_t(a)]); });
    bottom.resize(std::min<std::size_t>(3, bottom.size()));
    fuzz::check(p.top == top && p.bottom == bottom);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QByteArray key = records::defaultProgramSettings().recordKey;
    static const QTemporaryDir dir;
    fuzz::check(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("records"));
    fuzz::check(QDir(root).removeRecursively() && QDir().mkpath(root + QStringLiteral("/sub")));
    // Within one day, so that a record's date may come before or after it.
    const QDateTime fileTimeBase(QDate(2026, 12, 22), QTime(12, 0));

    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> texts = input.split('\0').mid(0, MaxFiles);
    std::vector<QString> names;
    std::vector<QByteArray> contents;
    std::vector<QDateTime> times;
    std::vector<records::RecordOpenResult> direct;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString name
            = i % 3 == 2 ? QStringLiteral("sub/%1.CRY").arg(i) : QStringLiteral("%1.cry").arg(i);
        const QString path = root + u'/' + name;
        QFile file(path);
        const QByteArray letters = records::encipherToLetters(key, texts[i]);
        // Equal times too, so that the place of the file decides.
        const QDateTime time = fileTimeBase.addSecs(texts[i].size() % 3);
        fuzz::check(file.open(QIODevice::WriteOnly) && file.write(letters) == letters.size() && file.flush()
            && file.setFileTime(time, QFileDevice::FileModificationTime));
        file.close();
        names.push_back(name);
        contents.push_back(letters);
        times.push_back(time);
        direct.push_back(records::readRecordFile(path, key, session::NoForm));
    }

    summary::SummaryOptions options;
    options.minimumRaters = MinimumRaters;
    options.readerThreads = 2;
    std::vector<summary::RecordRow> rows;
    summary::ReadCallbacks callbacks;
    callbacks.record = [&](const summary::RecordRow &row) { rows.push_back(row); };
    const summary::FolderSummary s = summary::summarizeFolders({ root }, key, options, callbacks);

    fuzz::check(!s.cancelled);
    fuzz::check(s.filesFound == texts.size());
    fuzz::check(s.recordsRead + qsizetype(s.unreadable.size()) == s.filesFound);
    fuzz::check(qsizetype(rows.size()) == s.recordsRead);

    // Path order: by the relative path's characters, a folder's name with its '/'.
    std::vector<qsizetype> byPath(names.size());
    for (std::size_t i = 0; i < byPath.size(); ++i)
        byPath[i] = qsizetype(i);
    std::sort(byPath.begin(), byPath.end(), [&](qsizetype a, qsizetype b) {
        return names[std::size_t(a)].toUtf8() < names[std::size_t(b)].toUtf8();
    });

    std::vector<File> files;
    for (std::size_t order = 0; order < byPath.size(); ++order) {
        const auto i = std::size_t(byPath[order]);
        if (const std::optional<records::LoadedRecord> &r = direct[i].record) {
            File f;
            f.at = qsizetype(i);
            f.order = qsizetype(order);
            f.index = qsizetype(files.size());
            f.depth = int(names[i].count(u'/'));
            if (const QDate date = dateOf(r->dateText); date.isValid())
                f.moment = { date.toJulianDay(), 0 };
            else
                f.moment = { times[i].date().toJulianDay(), times[i].time().msecsSinceStartOfDay() };
            f.record = *r;
            f.key = folded(r->subjectName) + u'\n' + folded(r->subjectJob);
            if (!session::isFormKind(r->formKind))
                f.assessor = contents[i];
            else if (session::hasAssessor(r->formKind))
                f.assessor = folded(r->assessorName).toUtf8();
            files.push_back(std::move(f));

            // In path order, as the reader reads them, and none yet a repeat.
            const summary::RecordRow &row = rows[std::size_t(files.back().index)];
            fuzz::check(row.relativePath == names[i] && row.index == files.back().index && !row.repeat);
            fuzz::check(fuzz::sameRecord(row.record, *r));
        } else {
            const QString path = QDir::toNativeSeparators(root + u'/' + names[i]);
            const auto refused = std::find_if(s.unreadable.begin(), s.unreadable.end(),
                [&](const summary::UnreadableFile &f) { return f.path == path; });
            fuzz::check(refused != s.unreadable.end() && !refused->folder);
            fuzz::check(fuzz::hasLinesOf(refused->message, direct[i].error));
        }
    }

    // Of the records of one person, form and assessor the latest counts; of
    // equally late ones the one nearest the top of the folder, then the
    // first in path order. A record without a form is one of a kind but
    // for byte-identical copies.
    std::map<std::tuple<QString, int, QByteArray>, std::vector<File *>> kinds;
    for (File &f : files)
        kinds[{ f.key, f.record.formKind, f.assessor }].push_back(&f);
    std::vector<std::pair<qsizetype, qsizetype>> repeats; // index, that of the one that counts
    for (const auto &[kind, same] : kinds) {
        const auto later = [](const File *a, const File *b) {
            return std::tuple(a->moment, -a->depth, -a->order) < std::tuple(b->moment, -b->depth, -b->order);
        };
        const File *counted = *std::max_element(same.begin(), same.end(), later);
        for (File *f : same) {
            if (f != counted) {
                f->counts = false;
                repeats.emplace_back(f->index, counted->index);
            }
        }
    }
    std::sort(repeats.begin(), repeats.end());
    fuzz::check(s.repeats.size() == repeats.size());
    for (std::size_t i = 0; i < repeats.size(); ++i) {
        const summary::RepeatedRecord &r = s.repeats[i];
        auto nativePath = [&](qsizetype index) {
            return QDir::toNativeSeparators(root + u'/' + names[std::size_t(files[std::size_t(index)].at)]);
        };
        fuzz::check(r.index == repeats[i].first);
        fuzz::check(r.path == nativePath(repeats[i].first) && r.countedPath == nativePath(repeats[i].second));
    }

    QHash<QString, Expected> expected;
    for (const File &f : files) {
        Expected &e = expected[f.key];
        const records::LoadedRecord &r = f.record;
        for (auto [spellings, text] :
            { std::pair(&e.names, &r.subjectName), std::pair(&e.jobs, &r.subjectJob) }) {
            ++spellings->try_emplace(text->simplified(), 0, f.order).first->second.first;
        }
        if (!f.counts)
            continue;
        if (!session::isFormKind(r.formKind)) {
            ++e.noForm;
            continue;
        }
        ++e.records[std::size_t(r.formKind)];
        for (std::size_t c = 0; c < r.scores.size(); ++c) {
            if (r.scores[c] != 0)
                e.tallies[std::size_t(r.formKind)][c].add(r.scores[c]);
        }
    }

    // By name, then job, as the key folds them.
    fuzz::check(qsizetype(s.people.size()) == expected.size());
    QString previous;
    for (const summary::PersonSummary &p : s.people) {
        const QString key = folded(p.subjectName) + u'\n' + folded(p.subjectJob);
        const auto e = expected.constFind(key);
        fuzz::check(e != expected.cend());
        fuzz::check(previous.isNull()
            || std::pair(previous.section(u'\n', 0, 0), previous.section(u'\n', 1))
                < std::pair(key.section(u'\n', 0, 0), key.section(u'\n', 1)));
        previous = key;
        checkPerson(p, *e, options);
    }
    return 0;
}
