#include "support/fixed_clock.h"

namespace velmorant::testing {

FixedClock::FixedClock(UtcDateTime start) : m_now(start) {
  Clock::setSource([this] { return m_now; });
}

FixedClock::FixedClock(const QString& isoText) : FixedClock(UtcDateTime::parse(isoText)) {}

FixedClock::~FixedClock() { Clock::setSource({}); }

}  // namespace velmorant::testing
