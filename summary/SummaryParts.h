#pragma once

// What the folder reader needs of the figures beyond the public builder.

#include "Summary.h"

#include <vector>

namespace korvel::summary {

// The summaries of builders that share no person, in the order of the
// people, made on the given number of threads (0: all cores). Each person's
// tallies go as soon as it is summed; the builders are empty after.
std::vector<PersonSummary> takePeopleOfShards(
    std::vector<SummaryBuilder> &shards, const SummaryOptions &options, int threads);

} // namespace korvel::summary
