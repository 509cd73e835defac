/*
 * Answers each process clock read with the object's stored time, then moves it on by the tick;
 * destruction clears the source.
 */
#include "support/fixed_clock.h"

namespace velmorant::testing {

FixedClock::FixedClock(UtcDateTime start) : m_now(start) {
  Clock::setSource([this] {
    const UtcDateTime read = m_now;
    m_now = m_now.addMicroseconds(m_tick);
    return read;
  });
}

FixedClock::FixedClock(const QString& isoText) : FixedClock(UtcDateTime::parse(isoText)) {}

FixedClock::~FixedClock() { Clock::setSource({}); }

}  // namespace velmorant::testing
