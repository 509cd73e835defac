/*
 * Counts failed sign-ins in a row and turns the fifth into a lock whose length grows with the
 * locks already set. Callers pass the time in, and restored brings stored values into range first,
 * so the failure count stays between 0 and 4 from one call to the next.
 */
#include "auth/terminal_pin_lock.h"

#include <algorithm>

namespace velmorant {

TerminalPinLock TerminalPinLock::restored(std::int64_t consecutiveFailures,
                                          std::int64_t locksWithoutSuccess,
                                          std::optional<UtcDateTime> lockedUntil,
                                          const UtcDateTime& now) {
  TerminalPinLock lock;
  // Clamped as 64-bit values before the cast, so a huge stored number cannot wrap.
  lock.m_failures = static_cast<int>(
      std::clamp<std::int64_t>(consecutiveFailures, 0, kMaxConsecutiveFailures - 1));
  // Beyond the fourth lock every lock is the longest: no larger level counts.
  lock.m_locks = static_cast<int>(std::clamp<std::int64_t>(locksWithoutSuccess, 0, 16));
  const UtcDateTime latestEnd = now.addSeconds(kLongestLockSeconds);
  if (lockedUntil) lock.m_lockedUntil = std::min(*lockedUntil, latestEnd);
  return lock;
}

PinAuthAttemptStatus TerminalPinLock::status(const UtcDateTime& now) const {
  if (m_lockedUntil && *m_lockedUntil > now) {
    return PinAuthAttemptStatus::locked(*m_lockedUntil, PinAuthLockScope::terminal);
  }
  return PinAuthAttemptStatus::open();
}

bool TerminalPinLock::recordFailure(const UtcDateTime& now) {
  if (!status(now).allowed) return false;
  if (++m_failures < kMaxConsecutiveFailures) return false;
  // 120 s, 240 s, 480 s, then the longest lock from the fourth on.
  std::int64_t seconds = kFirstLockSeconds;
  // With 3 earlier locks, 120 doubles to 240, 480 and 960, which the next line cuts to 900.
  for (int lock = 0; lock < m_locks && seconds < kLongestLockSeconds; ++lock) seconds *= 2;
  m_lockedUntil = now.addSeconds(std::min(seconds, kLongestLockSeconds));
  // Only the failures restart; m_locks stays, so five more failures bring a longer lock, up to the
  // limit.
  m_failures = 0;
  ++m_locks;
  return true;
}

void TerminalPinLock::recordSuccess() {
  m_failures = 0;
  m_locks = 0;
  m_lockedUntil.reset();
}

}  // namespace velmorant
