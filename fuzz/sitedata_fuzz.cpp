// libFuzzer target: the reader of a site's figures (summary/SiteData.h). Any
// bytes are either refused with a reason, adding nothing, or read as figures
// that write out as a table of 22 fields a line and read back the same; the
// people made of them have no more figures than records; read twice, every
// figure doubles or the sum is refused whole.

#include "FuzzChecks.h"
#include "Rfc4180.h"
#include "summary/SiteData.h"

#include <cstddef>
#include <cstdint>

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    summary::SiteFigures figures;
    QString error;
    if (!summary::parseSiteData(bytes, &figures, &error)) {
        fuzz::check(!error.isEmpty() && figures.people.empty());
        return 0;
    }

    const QByteArray written = summary::siteDataBytes(figures);
    const auto table = fuzz::parseCsv(QByteArrayView(written).sliced(3));
    fuzz::check(table.has_value() && table->size() >= 2 && table->front().size() == 2);
    for (std::size_t i = 1; i < table->size(); ++i)
        fuzz::check((*table)[i].size() == 22);
    summary::SiteFigures reread;
    fuzz::check(summary::parseSiteData(written, &reread, &error));
    fuzz::check(summary::siteDataBytes(reread) == written);

    summary::SummaryOptions options;
    options.minimumRaters = size > 0 ? 1 + data[0] % 5 : 3;
    const std::vector<summary::PersonSummary> people = summary::siteDataPeople(figures, options);
    fuzz::check(people.size() == figures.people.size());
    for (const summary::PersonSummary &person : people) {
        for (int g = 0; g < summary::RaterGroupCount; ++g) {
            const summary::GroupFigures &group = person.groups[std::size_t(g)];
            for (const summary::CompetencyFigures &c : group.competencies) {
                fuzz::check(c.count >= 0 && c.count <= group.recordCount);
                fuzz::check(c.count == 0 || (c.minimum >= 1 && c.minimum <= c.maximum && c.maximum <= 13));
            }
        }
    }

    QString sumError;
    if (summary::parseSiteData(written, &reread, &sumError)) {
        for (const auto &[key, person] : figures.people) {
            const summary::PersonFigures &twice = reread.people.at(key);
            for (std::size_t form = 0; form < person.records.size(); ++form)
                fuzz::check(twice.records[form] == 2 * person.records[form]);
        }
    } else {
        fuzz::check(!sumError.isEmpty() && summary::siteDataBytes(reread) == written);
    }
    return 0;
}
