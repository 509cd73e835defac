/*
 * Checks the lock on a whole terminal, which counts failures in a row without regard to the PIN or
 * account. Five failures lock it for 120 seconds, and each further lock without a success between
 * them doubles that, up to 900. The time is passed into each call, so the tests place failures
 * before or after kStart instead of waiting. The last test starts from stored counts and checks
 * that the lock carries on from them.
 */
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
  // The lock must be open with no failures counted when this starts; with some counted already, an
  // earlier failure would lock and the check inside would fail.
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
  // Doubling gives 120, 240 and 480; the next would be 960 and is held at 900, as is each one
  // after it.
  for (const std::int64_t seconds : {120, 240, 480, 900, 900}) {
    SCOPED_TRACE(seconds);
    ASSERT_TRUE(failFiveTimes(lock, now));
    EXPECT_EQ(lock.status(now),
              PinAuthAttemptStatus::locked(now.addSeconds(seconds), PinAuthLockScope::terminal));
    // The lock covers its last second but not its end: it is still on at 119 s and open at exactly
    // 120 s.
    EXPECT_FALSE(lock.status(now.addSeconds(seconds - 1)).allowed);
    now = now.addSeconds(seconds);
    EXPECT_TRUE(lock.status(now).allowed);
  }
  // The number of locks goes on rising even when their length has stopped at 900.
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
             // This lock ran from 1000 to 880 seconds before kStart, so it is long over; only the
             // success keeps the next one from lasting 240.
             failFiveTimes(lock, kStart.addSeconds(-1000));
             lock.recordSuccess();
           },
           5, 120},
          {"attempts while locked are not counted",
           [](TerminalPinLock& lock) {
             // Locked until 20 seconds after kStart, so the nine tries fall within the lock. The
             // success then ends it early, and the three failures after it leave two to go.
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
        // All but the last of the failures must leave the terminal open. With failuresToLock at 1
        // the loop does not run and the next failure locks at once.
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

namespace velmorant {
namespace {

// A lock read back from the store goes on where it stood; values no lock
// can reach (a damaged row, a clock set back) are held within its bounds.
TEST(TerminalPinLock, ARestoredLockGoesOnWhereItStood) {
  // The stored values may lie outside what a lock can reach. A lock of 86400 s is cut to 900 from
  // now, counts of 99 act as one failure short of the longest lock, and counts below zero act as
  // none.
  struct Case {
    const char* name;
    std::int64_t failures;
    std::int64_t locks;
    std::optional<UtcDateTime> lockedUntil;
    // The status now, and the lock the next failure gives (0: none).
    PinAuthAttemptStatus status;
    std::int64_t nextLockSeconds;
  };
  const PinAuthAttemptStatus open = PinAuthAttemptStatus::open();
  const auto lockedFor = [](std::int64_t seconds) {
    return PinAuthAttemptStatus::locked(kStart.addSeconds(seconds), PinAuthLockScope::terminal);
  };
  forEachCase<Case>(
      {
          {"nothing stored", 0, 0, std::nullopt, open, 0},
          {"four failures", 4, 0, std::nullopt, open, 120},
          {"locked for another minute", 0, 1, kStart.addSeconds(60), lockedFor(60), 0},
          {"a lock that ran out, the next one doubles", 4, 1, kStart.addSeconds(-1), open, 240},
          {"a lock beyond the longest", 0, 2, kStart.addSeconds(86400), lockedFor(900), 0},
          {"counts no lock can reach", 99, 99, std::nullopt, open, 900},
          {"counts below zero", -3, -1, std::nullopt, open, 0},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        TerminalPinLock lock =
            TerminalPinLock::restored(c.failures, c.locks, c.lockedUntil, kStart);
        EXPECT_EQ(lock.status(kStart), c.status);
        // A failure during a lock is not counted, so there is no next lock to check for these
        // cases.
        if (!c.status.allowed) return;
        const bool locked = lock.recordFailure(kStart);
        EXPECT_EQ(locked, c.nextLockSeconds > 0);
        if (locked) {
          // One earlier lock makes this 240 s even though that lock has already run out.
          EXPECT_EQ(lock.status(kStart), lockedFor(c.nextLockSeconds));
        }
      });
}

}  // namespace
}  // namespace velmorant
