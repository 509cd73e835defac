#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <chrono>
#include <optional>

namespace velmorant {

// What holds a sign-in back: nothing, the lock of one PIN value (too many
// failures with that PIN), or the lock of the whole terminal (too many
// failures in a row, whatever the PIN).
enum class PinAuthLockScope { none, pinValue, terminal };

// Whether a PIN may be tried now, and until when it is locked otherwise.
struct PinAuthAttemptStatus {
  bool allowed = true;
  // Present only when locked: the UTC end of the lock.
  std::optional<UtcDateTime> lockedUntil{};
  PinAuthLockScope lockScope = PinAuthLockScope::none;

  static PinAuthAttemptStatus open() { return {}; }
  static PinAuthAttemptStatus locked(UtcDateTime until, PinAuthLockScope scope) {
    return {.allowed = false, .lockedUntil = until, .lockScope = scope};
  }

  // The time left until the lock ends, never below zero; none when not locked.
  std::optional<std::chrono::microseconds> remainingLockDuration(const UtcDateTime& now) const;

  // "Too many PIN attempts. Try again in 1m 59s.": the whole minutes left and
  // the whole seconds beyond them. Only meaningful while locked.
  QString retryMessage(const UtcDateTime& now) const;

  // The status that holds a sign-in back longer: a lock over an open status,
  // the later end of two locks (the first on a tie).
  static PinAuthAttemptStatus stricter(const PinAuthAttemptStatus& first,
                                       const PinAuthAttemptStatus& second);

  friend bool operator==(const PinAuthAttemptStatus&, const PinAuthAttemptStatus&) = default;
};

}  // namespace velmorant
