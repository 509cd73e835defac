#pragma once

#include "core_domain/utc_date_time.h"

#include <functional>

namespace velmorant {

// The process clock. Every "current time" of the system is read here, so a
// test can set it (see tests/support/fixed_clock.h).
class Clock {
 public:
  static UtcDateTime now();

  // Replaces the clock until reset; an empty function restores the system clock.
  static void setSource(std::function<UtcDateTime()> source);
};

}  // namespace velmorant
