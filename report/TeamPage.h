#pragma once

// The team's pages at the head of a report of many people.

#include "summary/Summary.h"

#include <span>
#include <vector>

class QPainter;
class QPdfWriter;

namespace korvel::report {

// "Сводка по коллективу": the heat map of people × competencies, the
// team's profile and what it covers, from the painter's current page on and
// over as many pages as the people need, the map's header on each. Returns
// the pages drawn; the next page is the caller's to start.
int drawTeamPages(QPdfWriter &writer, QPainter &painter, std::span<const summary::PersonSummary> people);

} // namespace korvel::report
