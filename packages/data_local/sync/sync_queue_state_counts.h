#pragma once

#include <cstdint>

namespace velmorant {

// How many queued tasks of a scope are in the states that are counted.
struct SyncQueueStateCounts {
  std::int64_t queued = 0;            // pending or syncing
  std::int64_t failed = 0;
  std::int64_t reviewRequired = 0;    // marked for manager review
  std::int64_t awaitingAdoption = 0;  // of those, not adopted yet

  friend bool operator==(const SyncQueueStateCounts&, const SyncQueueStateCounts&) = default;
};

}  // namespace velmorant
