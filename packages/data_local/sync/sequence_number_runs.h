#pragma once

#include <cstdint>
#include <vector>

struct sqlite3;

namespace velmorant {

// Numbers from `first` to `last`, both included.
struct SequenceNumberRun {
  std::int64_t first = 0;
  std::int64_t last = 0;

  friend bool operator==(const SequenceNumberRun&, const SequenceNumberRun&) = default;
};

// Runs ascending, none overlapping or touching another: the fewest runs that
// hold the same numbers as `left` and `right` together (each ascending, not
// necessarily merged).
std::vector<SequenceNumberRun> mergeSequenceNumberRuns(const std::vector<SequenceNumberRun>& left,
                                                       const std::vector<SequenceNumberRun>& right);

// The runs of ascending, distinct numbers.
std::vector<SequenceNumberRun> sequenceNumberRunsOf(const std::vector<std::int64_t>& numbers);

// Makes the aggregate SQL function that reads archived sequence numbers as
// runs known to a connection; the store does it once when it opens.
void registerSequenceNumberRunsFunction(sqlite3* connection);

}  // namespace velmorant
