#include "auth/terminal_pin_lock.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmorant {
namespace {

using testing::forEachCase;

const UtcDateTime kStart = UtcDateTime::fromUtcFields(2026, 5, 4, 10);

// Five failures in a row at `at`; true when the fifth locked the terminal.
bool failFiveTimes(TerminalPinLock& lock, const UtcDateTime& at) {
  bool locked = false;
  for (int i = 0; i < TerminalPinLock::kMaxConsecutiveFailures; ++i) {
    const bool thisLocked = lock.recordFailure(at);
    EXPECT_EQ(thisLocked, i == TerminalPinLock::kMaxConsecutiveFailures - 1) << "failure " << i;
    locked = thisLocked;
  }
  return locked;
}

TEST(TerminalPinLock, EachLockWithoutASuccessLastsTwiceTheOneBeforeUpToFifteenMinutes) {
  TerminalPinLock lock;
  UtcDateTime now = kStart;
  for (const std::int64_t seconds : {120, 240, 480, 900, 900}) {
    SCOPED_TRACE(seconds);
    ASSERT_TRUE(failFiveTimes(lock, now));
    EXPECT_EQ(lock.status(now),
              PinAuthAttemptStatus::locked(now.addSeconds(seconds), PinAuthLockScope::terminal));
    EXPECT_FALSE(lock.status(now.addSeconds(seconds - 1)).allowed);
    now = now.addSeconds(seconds);
    EXPECT_TRUE(lock.status(now).allowed);
  }
  EXPECT_EQ(lock.locksWithoutSuccess(), 5);
}

TEST(TerminalPinLock, ASuccessClearsTheCountAndTheDoublingAttemptsDuringALockAreNotCounted) {
  struct Case {
    const char* name;
    std::function<void(TerminalPinLock&)> before;
    // The failures after `before` that lock, and how long that lock lasts.
    int failuresToLock;
    std::int64_t lockSeconds;
  };
  forEachCase<Case>(
      {
          {"four failures then a success",
           [](TerminalPinLock& lock) {
             for (int i = 0; i < 4; ++i) lock.recordFailure(kStart);
             lock.recordSuccess();
           },
           5, 120},
          {"four failures count on",
           [](TerminalPinLock& lock) {
             for (int i = 0; i < 4; ++i) lock.recordFailure(kStart);
           },
           1, 120},
          {"a lock, then a success",
           [](TerminalPinLock& lock) {
             failFiveTimes(lock, kStart.addSeconds(-1000));
             lock.recordSuccess();
           },
           5, 120},
          {"attempts while locked are not counted",
           [](TerminalPinLock& lock) {
             failFiveTimes(lock, kStart.addSeconds(-100));
             for (int i = 0; i < 9; ++i) EXPECT_FALSE(lock.recordFailure(kStart));
             lock.recordSuccess();
             for (int i = 0; i < 3; ++i) lock.recordFailure(kStart);
           },
           2, 120},
          {"a lock that has run out still doubles the next",
           [](TerminalPinLock& lock) { failFiveTimes(lock, kStart.addSeconds(-1000)); }, 5, 240},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        TerminalPinLock lock;
        c.before(lock);
        for (int i = 1; i < c.failuresToLock; ++i) {
          EXPECT_FALSE(lock.recordFailure(kStart));
          EXPECT_TRUE(lock.status(kStart).allowed);
        }
        EXPECT_TRUE(lock.recordFailure(kStart));
        EXPECT_EQ(lock.status(kStart).lockedUntil, kStart.addSeconds(c.lockSeconds));
      });
}

}  // namespace
}  // namespace velmorant
