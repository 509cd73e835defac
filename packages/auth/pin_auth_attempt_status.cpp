/*
 * Turns a lock's end into the time left and its message, and picks the longer-lasting of two
 * statuses; the current time comes in as a parameter, so no clock is read here.
 */
#include "auth/pin_auth_attempt_status.h"

#include <algorithm>

namespace velmorant {

std::optional<std::chrono::microseconds> PinAuthAttemptStatus::remainingLockDuration(
    const UtcDateTime& now) const {
  if (!lockedUntil) return std::nullopt;
  const std::int64_t left = lockedUntil->microsecondsSinceEpoch() - now.microsecondsSinceEpoch();
  return std::chrono::microseconds(std::max<std::int64_t>(left, 0));
}

QString PinAuthAttemptStatus::retryMessage(const UtcDateTime& now) const {
  const std::chrono::microseconds left =
      remainingLockDuration(now).value_or(std::chrono::microseconds(0));
  // Fractions are cut off: 119.9 s left gives 119, shown as 1m 59s.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
  return QStringLiteral("Too many PIN attempts. Try again in %1m %2s.")
      .arg(seconds / 60)
      .arg(seconds % 60);
}

PinAuthAttemptStatus PinAuthAttemptStatus::stricter(const PinAuthAttemptStatus& first,
                                                    const PinAuthAttemptStatus& second) {
  if (first.allowed) return second;
  if (second.allowed) return first;
  // A refusal without an end outranks a lock that has one, and past these two lines both ends can
  // be dereferenced.
  if (!first.lockedUntil) return first;
  if (!second.lockedUntil) return second;
  return *second.lockedUntil > *first.lockedUntil ? second : first;
}

}  // namespace velmorant
