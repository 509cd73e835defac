#pragma once

#include "auth/pin_auth_attempt_status.h"
#include "core_domain/utc_date_time.h"

#include <cstdint>
#include <optional>

namespace velmorant {

// Consecutive failed sign-ins on one terminal, whatever PIN was typed. Five
// in a row lock every sign-in for 120 s; each further lock without a success
// in between lasts twice as long as the one before, at most 15 minutes. A
// success clears the count and the doubling. It belongs to the terminal, not
// to the PIN service, so a rebuild of that service (any staff save) leaves
// it standing; the controller stores it after every change, so a restart
// of the program leaves it standing too.
class TerminalPinLock {
 public:
  static constexpr int kMaxConsecutiveFailures = 5;
  static constexpr std::int64_t kFirstLockSeconds = 120;
  static constexpr std::int64_t kLongestLockSeconds = 15 * 60;

  TerminalPinLock() = default;
  // The lock as it was stored, read at `now`: counts below zero count as
  // zero, a count of failures at or past the limit as one short of it, and
  // a lock that would end later than the longest lock from now (a clock set
  // back, a damaged row) ends then instead.
  static TerminalPinLock restored(std::int64_t consecutiveFailures,
                                  std::int64_t locksWithoutSuccess,
                                  std::optional<UtcDateTime> lockedUntil, const UtcDateTime& now);

  // Locked (scope terminal) until the lock's end, else open.
  PinAuthAttemptStatus status(const UtcDateTime& now) const;
  // Counts one failed attempt made at `now`; true when this failure locked
  // the terminal. An attempt made while the terminal is locked was never
  // tried and is not counted.
  bool recordFailure(const UtcDateTime& now);
  void recordSuccess();

  int consecutiveFailures() const { return m_failures; }
  // The locks set since the last success.
  int locksWithoutSuccess() const { return m_locks; }
  // The end of the latest lock since the last success, which may have run out.
  const std::optional<UtcDateTime>& lockedUntil() const { return m_lockedUntil; }

 private:
  int m_failures = 0;
  int m_locks = 0;
  std::optional<UtcDateTime> m_lockedUntil;
};

}  // namespace velmorant
