#pragma once

// The figures of one site instead of its records: per person the spellings
// of the name and the job, the records that count and how many times each
// rating came, per form and competency. All of them are plain sums, so the
// figures of several sites added up are exactly those of all their records
// together: the summary, the team table and the report follow from them.
// No rating of a single record and no assessor's name is in them.

#include "summary/Summary.h"
#include "summary/SummaryJob.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace korvel::summary {

inline constexpr QLatin1StringView SiteDataFormat("KORVEL.360 summary data");
inline constexpr int SiteDataVersion = 1;
inline constexpr QLatin1StringView SiteDataOutput("summary-data");
// The largest figure a file or a sum of files may hold: far beyond any real
// count of records, and small enough that no sum of ratings overflows.
inline constexpr qint64 SiteDataLargestFigure = 1'000'000;

struct SiteFigures
{
    std::map<QString, PersonFigures> people; // by personKey

    // Adds a person's figures to those of the same key; false, with *error,
    // when a sum grows past SiteDataLargestFigure.
    bool add(const PersonFigures &person, QString *error);
    // Whether add() would take the person.
    bool fits(const PersonFigures &person) const;
    // Every person who some spelling of name names (PersonFilter).
    SiteFigures of(const PersonFilter &filter) const;
};

// The file: UTF-8 with a byte order mark, CSV as the other tables (CR LF,
// RFC 4180 quoting); a field that begins with '\'' gets another one before
// the formula guard, so that every text reads back as it was. The first line
// "KORVEL.360 summary data,1", then one table:
// kind,name_key,job_key,form,competency,spelling,n,total,squares,r1..r13
// kind "name" and "job": a spelling and how many records had it (n);
// "records": the records that count of a form 0..4 (empty: without a form);
// "ratings": of a form and competency 1..16 the number of ratings, their
// sum, the sum of their squares and how many of each rating 1..13 came.
// Figures a kind has no use for are 0. name_key and job_key are the person
// key's two halves. By the key, then kind, form, competency, spelling.
QByteArray siteDataBytes(const SiteFigures &figures);
// Adds the file's figures to *into only when the whole file is sound;
// otherwise false with the reason in *error ("строка 7: ...").
bool parseSiteData(QByteArrayView bytes, SiteFigures *into, QString *error);
// As parseSiteData; *error names the native path and the reason.
bool readSiteDataFile(const QString &path, SiteFigures *into, QString *error);
bool writeSiteDataFile(const QString &path, const SiteFigures &figures, QString *error);

// The people of the figures, summarised with the options as their records
// would be, in the order of the people.
std::vector<PersonSummary> siteDataPeople(const SiteFigures &figures, const SummaryOptions &options);

// The data file as an output of a summary job ("summary-data"): fed the
// records as they are read and summed from those that count. With figures
// given it wants no records and writes those (of the job's person filter).
std::unique_ptr<JobOutput> siteDataOutput(const QString &path, std::optional<SiteFigures> figures = {});

} // namespace korvel::summary
