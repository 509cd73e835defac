#pragma once

#include "core_domain/utc_date_time.h"

#include <cstdint>
#include <optional>

namespace velmorant {

// The terminal's PIN lock as stored (`terminal_pin_locks`, one row for the
// terminal the database belongs to), so that a restart does not give new
// tries: the consecutive failed sign-ins, the locks set since the last
// success, and the end of the latest lock.
struct StoredTerminalPinLock {
  std::int64_t consecutiveFailures = 0;
  std::int64_t locksWithoutSuccess = 0;
  std::optional<UtcDateTime> lockedUntil{};

  friend bool operator==(const StoredTerminalPinLock&, const StoredTerminalPinLock&) = default;
};

}  // namespace velmorant
