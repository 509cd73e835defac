/*
 * Gives the current time from a replaceable source, or from the system clock in whole microseconds
 * when none is set.
 */
#include "core_domain/clock.h"

#include <chrono>

namespace velmorant {

namespace {
std::function<UtcDateTime()>& source() {
  // Built on first use, so setSource works even during static initialization.
  static std::function<UtcDateTime()> value;
  return value;
}
}  // namespace

UtcDateTime Clock::now() {
  if (const auto& custom = source()) return custom();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return UtcDateTime::fromMicrosecondsSinceEpoch(micros);
}

void Clock::setSource(std::function<UtcDateTime()> value) { source() = std::move(value); }

}  // namespace velmorant
