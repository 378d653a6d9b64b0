// libFuzzer target: a folder of records -> the summary. The input is one or
// several plain record texts split at zero bytes (a zero ends a record's text
// for every reader, so none holds one); each is enciphered with the record
// key and written as a .cry file, some in a subfolder. The summary must find
// every file, read the records the record reader reads one by one, refuse
// the others with the reader's message, and give each person the figures
// their records make.

#include "FuzzChecks.h"
#include "summary/Summary.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace korvel;

namespace {

constexpr int MaxFiles = 8;
constexpr int FormCount = 5;
constexpr int MinimumRaters = 2; // small, so that a few files already hide a group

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

// What one person's records make, summed here without the summary's code.
struct Expected
{
    std::array<int, FormCount> records {};
    int noForm = 0;
    std::array<Tallies, FormCount> tallies {};
};

void checkFigures(const summary::CompetencyFigures &f, const Tally &t)
{
    fuzz::check(f.count == t.count);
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

void checkPerson(const summary::PersonSummary &p, const Expected &e, const summary::SummaryOptions &options)
{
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
            for (const summary::CompetencyFigures &f : g.competencies)
                fuzz::check(f.count == 0);
            continue;
        }
        if (form != session::SelfAssessment)
            otherRecords += n;
        for (std::size_t c = 0; c < others.size(); ++c) {
            const Tally &t = e.tallies[std::size_t(form)][c];
            // A competency too few of a shown group rated is hidden on its own.
            if (mayHide && t.count > 0 && t.count < options.minimumRaters) {
                fuzz::check(g.competencies[c].hidden && g.competencies[c].count == 0);
                fuzz::check(g.competencies[c].ratings == decltype(t.atPosition) {});
                continue;
            }
            fuzz::check(!g.competencies[c].hidden);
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
    for (const std::vector<int> *list : { &p.top, &p.bottom }) {
        fuzz::check(list->size() <= 3);
        for (int c : *list)
            fuzz::check(c >= 0 && c < model::CompetencyCount && others[std::size_t(c)].count > 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QByteArray key = records::defaultProgramSettings().recordKey;
    static const QTemporaryDir dir;
    fuzz::check(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("records"));
    fuzz::check(QDir(root).removeRecursively() && QDir().mkpath(root + QStringLiteral("/sub")));

    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> texts = input.split('\0').mid(0, MaxFiles);
    std::vector<QString> names;
    std::vector<records::RecordOpenResult> direct;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString name
            = i % 3 == 2 ? QStringLiteral("sub/%1.CRY").arg(i) : QStringLiteral("%1.cry").arg(i);
        const QString path = root + u'/' + name;
        QFile file(path);
        const QByteArray letters = records::encipherToLetters(key, texts[i]);
        fuzz::check(file.open(QIODevice::WriteOnly) && file.write(letters) == letters.size() && file.flush());
        file.close();
        names.push_back(name);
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

    QHash<QString, Expected> expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const std::optional<records::LoadedRecord> &r = direct[i].record) {
            const auto row = std::find_if(rows.begin(), rows.end(),
                [&](const summary::RecordRow &row) { return row.relativePath == names[i]; });
            fuzz::check(row != rows.end() && fuzz::sameRecord(row->record, *r));

            Expected &e = expected[summary::PersonSpelling::of(*r).key];
            if (!session::isFormKind(r->formKind)) {
                ++e.noForm;
                continue;
            }
            ++e.records[std::size_t(r->formKind)];
            for (std::size_t c = 0; c < r->scores.size(); ++c) {
                if (r->scores[c] != 0)
                    e.tallies[std::size_t(r->formKind)][c].add(r->scores[c]);
            }
        } else {
            const QString path = QDir::toNativeSeparators(root + u'/' + names[i]);
            const auto refused = std::find_if(s.unreadable.begin(), s.unreadable.end(),
                [&](const summary::UnreadableFile &f) { return f.path == path; });
            fuzz::check(refused != s.unreadable.end());
            fuzz::check(fuzz::hasLinesOf(refused->message, direct[i].error));
        }
    }

    fuzz::check(qsizetype(s.people.size()) == expected.size());
    for (const summary::PersonSummary &p : s.people) {
        const auto e = expected.constFind(summary::personKey(p.subjectName, p.subjectJob));
        fuzz::check(e != expected.cend());
        checkPerson(p, *e, options);
    }
    return 0;
}
