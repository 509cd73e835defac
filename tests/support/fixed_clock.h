#pragma once

#include "core_domain/clock.h"

namespace velmorant::testing {

// Sets the process clock to a fixed time for the life of the object; the time
// can be moved on with set() and advance().
class FixedClock {
 public:
  explicit FixedClock(UtcDateTime start);
  explicit FixedClock(const QString& isoText);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  void set(UtcDateTime value) { m_now = value; }
  void advanceSeconds(std::int64_t seconds) { m_now = m_now.addSeconds(seconds); }
  void advanceMicroseconds(std::int64_t micros) { m_now = m_now.addMicroseconds(micros); }
  // Each read of the process clock moves the time on by `micros` afterwards,
  // as a running clock does between two reads (0, the default: it stands).
  void setTickMicroseconds(std::int64_t micros) { m_tick = micros; }
  UtcDateTime now() const { return m_now; }

 private:
  UtcDateTime m_now;
  std::int64_t m_tick = 0;
};

}  // namespace velmorant::testing
