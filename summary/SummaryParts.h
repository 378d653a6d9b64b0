#pragma once

// What the folder reader needs of the figures beyond the public builder.

#include "Summary.h"

#include <vector>

namespace korvel::summary {

// The summaries of builders that share no person, in the order of the
// people, made on the given number of threads (0: all cores). Each person's
// tallies go as soon as it is summed; the builders are empty after. The
// records that do not count go to *repeats, when given, as the order of each
// and the order of the record that counts instead, by the first.
std::vector<PersonSummary> takePeopleOfShards(std::vector<SummaryBuilder> &shards,
    const SummaryOptions &options, int threads,
    std::vector<std::pair<qsizetype, qsizetype>> *repeats = nullptr);

} // namespace korvel::summary
