/*
 * Checks signing in by PIN over small lists of staff accounts: which accounts a PIN matches, when
 * repeated failures lock a PIN value, and which stored digests can be checked. The usual path has
 * two steps: matchPin verifies a PIN against the digests and returns a pass, then signIn turns
 * that pass into an outcome and updates the failure count. Those counts live in the service
 * object, so the order of calls on one service matters. The lock test advances the fixture's clock
 * instead of waiting. The last test needs no service and checks the lock status values alone.
 */
#include "auth/pin_auth_service.h"

#include "core_domain/security/pin_digest.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <array>

namespace velmorant {
namespace {

using testing::forEachCase;

// The scope of both the accounts from staff() and the terminal in serviceOver(), so an account is
// in scope unless a test moves it.
const QString kTenant = QStringLiteral("T1");
const QString kStore = QStringLiteral("S1");
const QString kBranch = QStringLiteral("B1");

// A cashier in the terminal's own scope. A null `pinHash` gives an account without a digest, and
// only `active` and the digest vary between calls.
UserAccount staff(const QString& id, const std::optional<QString>& pinHash, bool active = true) {
  return UserAccount{.id = id,
                     .username = id,
                     .displayName = id.toUpper(),
                     .role = UserRole::cashier,
                     .tenantId = kTenant,
                     .storeId = kStore,
                     .branchId = kBranch,
                     .deviceId = QString("D1"),
                     .pinHash = pinHash,
                     .isActive = active};
}

// Replaces all three scope values, so a caller that wants to change one must pass the others
// again; a null leaves the account without that value.
UserAccount inScope(UserAccount user, std::optional<QString> tenant, std::optional<QString> store,
                    std::optional<QString> branch) {
  user.tenantId = std::move(tenant);
  user.storeId = std::move(store);
  user.branchId = std::move(branch);
  return user;
}

PinAuthService serviceOver(std::vector<UserAccount> users) {
  return PinAuthService(std::move(users), kTenant, kStore, kBranch);
}

std::vector<QString> idsOf(const std::vector<UserAccount>& users) {
  std::vector<QString> ids;
  for (const UserAccount& user : users) ids.push_back(user.id);
  return ids;
}

class PinAuthServiceTest : public ::testing::Test {
 protected:
  // The service is given no clock, yet its locks follow this one: advancing it is what makes a
  // lock run out below.
  testing::FixedClock clock{"2026-05-04T10:00:00.000Z"};
};

TEST_F(PinAuthServiceTest, FiveFailuresWithOnePinLockThatPinForTwoMinutes) {
  PinAuthService service = serviceOver({staff("ama", PinAuthService::hashPin("1234")),
                                        staff("kofi", PinAuthService::hashPin("5678"))});
  // Each failure comes a second after the last, so the fifth falls at 10:00:04 and its lock must
  // count from there, not from the first failure.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    const PinSignInResult result = service.signIn(service.matchPin("9999"));
    EXPECT_EQ(result.outcome, PinSignInOutcome::failed);
    EXPECT_TRUE(result.status.allowed);
    clock.advanceSeconds(1);
  }
  const PinSignInResult fifth = service.signIn(service.matchPin("9999"));
  // The failure that reaches the limit has an outcome of its own, so a caller can tell it from the
  // four before it and from a later refusal.
  EXPECT_EQ(fifth.outcome, PinSignInOutcome::failedAndLocked);
  EXPECT_EQ(fifth.status,
            PinAuthAttemptStatus::locked(clock.now().addSeconds(120), PinAuthLockScope::pinValue));

  // 30.5 of the 120 seconds pass and 89.5 remain. The message cuts the half second off, giving 1m
  // 29s rather than 1m 30s.
  clock.advanceMicroseconds(30'500'000);
  const PinAuthAttemptStatus sixth = service.statusForPin("9999");
  EXPECT_FALSE(sixth.allowed);
  EXPECT_EQ(sixth.retryMessage(clock.now()), "Too many PIN attempts. Try again in 1m 29s.");
  // A try during the lock is refused rather than counted as one more failure.
  EXPECT_EQ(service.signIn(service.matchPin("9999")).outcome, PinSignInOutcome::refusedWhileLocked);
  EXPECT_EQ(service.authenticateByPin("9999"), std::nullopt);

  // Another PIN value is tried as usual while 9999 is locked.
  EXPECT_EQ(service.authenticateByPin("5678").value().id, "kofi");

  // When the lock has run out, the PIN starts again from no failures.
  clock.advanceSeconds(90);
  // 30.5 + 90 = 120.5 seconds have passed since the lock began, half a second more than it lasts.
  EXPECT_TRUE(service.statusForPin("9999").allowed);
  // Had the five old failures been kept, this one would lock again at once; a plain failure shows
  // that the count restarted.
  EXPECT_EQ(service.signIn(service.matchPin("9999")).outcome, PinSignInOutcome::failed);
}

TEST_F(PinAuthServiceTest, FailuresCountPerPinValueAndASuccessClearsOnlyItsOwn) {
  PinAuthService service = serviceOver({staff("ama", PinAuthService::hashPin("1234"))});
  // Eight failures in all, but only four for each value. A count shared by all PINs would have
  // locked at the fifth.
  for (int i = 0; i < 4; ++i) service.signIn(service.matchPin("1111"));
  for (int i = 0; i < 4; ++i) service.signIn(service.matchPin("2222"));

  // The blanks around the PIN are trimmed before it is verified, so this signs ama in.
  const PinSignInResult success = service.signIn(service.matchPin(" 1234 "));
  EXPECT_EQ(success.outcome, PinSignInOutcome::signedIn);
  EXPECT_EQ(success.user.value().id, "ama");

  // The two other values kept their four failures each: one more locks each.
  EXPECT_EQ(service.signIn(service.matchPin("1111")).outcome, PinSignInOutcome::failedAndLocked);
  EXPECT_EQ(service.signIn(service.matchPin("2222")).outcome, PinSignInOutcome::failedAndLocked);
  // Two values are locked by now, and neither lock reaches a third value.
  EXPECT_TRUE(service.statusForPin("1234").allowed);

  // A new service (the staff list was saved) starts with no failures.
  PinAuthService rebuilt = serviceOver(service.users());
  // The old service has 1111 locked. The lock is not part of the account list, so handing over
  // users() does not carry it along.
  EXPECT_TRUE(rebuilt.statusForPin("1111").allowed);
}

TEST_F(PinAuthServiceTest, AttemptKeyIsTheDigestOfTheTrimmedPin) {
  // Blanks and tabs are dropped before the key is made. Otherwise each way of typing blanks around
  // one PIN would have a failure count of its own.
  EXPECT_EQ(PinAuthService::attemptKeyFor(" 1234\t"),
            "pin:03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
  EXPECT_EQ(PinAuthService::attemptKeyFor("1234"), PinAuthService::attemptKeyFor(" 1234 "));
}

// The pass keeps matches from outside the terminal's scope and marks them, while the shared
// question and the sign-in look only at those in scope. Both can therefore be answered from one
// matchPin call, without verifying the digests again.
TEST_F(PinAuthServiceTest, OneVerificationPassAnswersTheSharedPinQuestionAndTheSignIn) {
  const QString shared = PinAuthService::hashPin("4321");
  PinAuthService service = serviceOver({
      staff("ama", shared),
      staff("kofi", PinAuthService::hashPin("4321")),
      staff("esi", PinAuthService::hashPin("4321"), /*active=*/false),
      inScope(staff("yaw", PinAuthService::hashPin("4321")), kTenant, kStore, QString("B2")),
      staff("abena", PinAuthService::hashPin("8765")),
  });

  const PinMatchPass pass = service.matchPin("4321");
  ASSERT_EQ(pass.matches().size(), 3u);  // the inactive account never matches
  EXPECT_EQ(pass.matches()[0].user.id, "ama");
  EXPECT_EQ(pass.matches()[1].user.id, "kofi");
  EXPECT_EQ(pass.matches()[2].user.id, "yaw");
  EXPECT_FALSE(pass.matches()[2].inScope);  // another branch
  EXPECT_TRUE(pass.isShared());
  // yaw is in the pass but not in this list, which holds only the matches in scope.
  EXPECT_EQ(idsOf(service.activeMatchesForPin("4321")), (std::vector<QString>{"ama", "kofi"}));
  // The PIN is right for both ama and kofi, so it cannot say who is signing in; the try ends as a
  // failure and nobody is chosen.
  EXPECT_EQ(service.signIn(pass).outcome, PinSignInOutcome::failed);

  // One active operator of the scope with the PIN: not shared, signs in,
  // whatever other branches and inactive accounts hold.
  PinAuthService single = serviceOver({
      staff("ama", shared),
      staff("esi", PinAuthService::hashPin("4321"), /*active=*/false),
      inScope(staff("yaw", PinAuthService::hashPin("4321")), kTenant, kStore, QString("B2")),
  });
  const PinMatchPass singlePass = single.matchPin("4321");
  EXPECT_FALSE(singlePass.isShared());
  EXPECT_EQ(single.signIn(singlePass).user.value().id, "ama");
}

TEST_F(PinAuthServiceTest, ALargeStaffHasEveryDigestCheckedAndItsMatchesInListOrder) {
  // More accounts than the machine has cores, so the checks share threads:
  // the matches still come back complete, each with its own rehash answer,
  // and in the list's order.
  std::vector<UserAccount> users;
  std::vector<QString> expected;
  // Five accounts hold 4321: op0, op7, op14 and op21 as multiples of 7, and op23 as the last in
  // the list. The others get 5000 + n, so no two of them share a PIN.
  for (int n = 0; n < 24; ++n) {
    const QString id = QStringLiteral("op%1").arg(n);
    const bool holder = n % 7 == 0 || n == 23;
    const QString pin = holder ? QStringLiteral("4321") : QString::number(5000 + n);
    // op14 is a holder with an old form of digest. It is the only match that should ask for a
    // rehash, which shows up any mix-up of answers between threads.
    const QString digest = n == 14 ? PinDigest::legacySha256("4321") : PinAuthService::hashPin(pin);
    // op20 is switched off but is no holder, so the expected matches stay at five; its own PIN
    // 5020 is tried at the end.
    users.push_back(staff(id, digest, /*active=*/n != 20));
    if (holder) expected.push_back(id);
  }
  PinAuthService service = serviceOver(users);
  const PinMatchPass pass = service.matchPin("4321");
  std::vector<QString> ids;
  for (const PinMatch& match : pass.matches()) {
    ids.push_back(match.user.id);
    EXPECT_EQ(match.needsRehash, match.user.id == u"op14") << match.user.id.toStdString();
  }
  EXPECT_EQ(ids, expected);
  EXPECT_TRUE(pass.isShared());

  // The last account alone with its PIN is found too.
  EXPECT_EQ(service.authenticateByPin("5022").value().id, "op22");
  EXPECT_EQ(service.authenticateByPin("5020"), std::nullopt);  // inactive
}

TEST_F(PinAuthServiceTest, UnknownScopeValuesMatchAnyTerminal) {
  // `matches` tells whether the account may sign in at the T1, S1, B1 terminal. A missing, blank
  // or placeholder value counts as unknown and fits any terminal, with placeholders found in
  // either letter case and also inside a longer text. A real id must be equal.
  struct Case {
    std::optional<QString> tenant;
    std::optional<QString> store;
    std::optional<QString> branch;
    bool matches;
  };
  forEachCase<Case>(
      {
          {kTenant, kStore, kBranch, true},
          {std::nullopt, kStore, kBranch, true},
          {QString("  "), kStore, kBranch, true},
          {QString("TENANT_DEMO"), kStore, kBranch, true},
          {QString("tenant_demo"), kStore, kBranch, true},
          {QString("acme-replace_me-1"), kStore, kBranch, true},
          {kTenant, QString("STORE_DEMO"), QString("BRANCH_DEMO"), true},
          {QString("T2"), kStore, kBranch, false},
          {kTenant, QString("S2"), kBranch, false},
          {kTenant, kStore, QString("B2"), false},
          {kTenant, kStore, QString("b1"), false},  // ids compare exactly
      },
      [](const Case& c) {
        const UserAccount user =
            inScope(staff("ama", PinAuthService::hashPin("1234")), c.tenant, c.store, c.branch);
        // A new service for each case, so the failures of the cases that do not match never add up
        // to a lock on 1234.
        PinAuthService service = serviceOver({user});
        EXPECT_EQ(service.authenticateByPin("1234").has_value(), c.matches);
      });

  // A terminal that is not linked to a tenant yet matches every account's tenant.
  PinAuthService unlinked(
      {inScope(staff("ama", PinAuthService::hashPin("1234")), QString("T9"), kStore, kBranch)},
      QString("REPLACE_ME_TENANT"), kStore, kBranch);
  EXPECT_TRUE(unlinked.authenticateByPin("1234").has_value());
}

TEST_F(PinAuthServiceTest, DigestsAreVerifiedNeverComparedAndOldFormsAskForARehash) {
  // sodium_init returns 1 when the library is already set up and a negative number on failure, so
  // any result from 0 up is good.
  ASSERT_GE(sodium_init(), 0);
  std::array<char, crypto_pwhash_STRBYTES> older{};
  // A digest of "3333" (4 is its length) made with 2 passes over 16 MiB. It still verifies, but
  // its costs make the sign-in ask for a rehash.
  ASSERT_EQ(crypto_pwhash_str_alg(older.data(), "3333", 4, 2, 16u * 1024u * 1024u,
                                  crypto_pwhash_ALG_ARGON2ID13),
            0);
  UserAccount plainOnly = staff("old", std::nullopt);
  // The account has a plain PIN and no digest, so typing exactly this PIN must still fail.
  plainOnly.pin = QStringLiteral("4444");

  struct Case {
    QString pin;
    std::optional<QString> userId;
    bool needsRehash;
  };
  // One service serves all the cases. Each failing value is tried once, well below the five
  // failures that would lock it.
  PinAuthService service = serviceOver({
      staff("current", PinAuthService::hashPin("1111")),
      staff("legacy", PinDigest::legacySha256("2222")),
      staff("older", QString::fromLatin1(older.data())),
      plainOnly,
      staff("blank", QString("  ")),
  });
  forEachCase<Case>(
      {
          {"1111", "current", false},
          {"2222", "legacy", true},
          {"3333", "older", true},
          {"4444", std::nullopt, false},                           // a plain PIN is never compared
          {PinDigest::legacySha256("2222"), std::nullopt, false},  // nor is a digest text
          {"", std::nullopt, false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.pin.toStdString());
        const PinSignInResult result = service.signIn(service.matchPin(c.pin));
        EXPECT_EQ(result.user ? std::optional(result.user->id) : std::nullopt, c.userId);
        // A failed sign-in never asks for a rehash, since there is no verified PIN to make a new
        // digest from.
        EXPECT_EQ(result.needsRehash, c.needsRehash);
      });
}

TEST_F(PinAuthServiceTest, DigestsBeyondTheCostBoundsMatchNothingAndAreNamedInThePass) {
  ASSERT_GE(sodium_init(), 0);
  // A genuine digest of "7777" with one pass more than a digest may name,
  // and a text that would take hours to compute.
  std::array<char, crypto_pwhash_STRBYTES> costly{};
  // The memory is kept to 8 KiB so that making this digest stays quick although it has one pass
  // too many.
  ASSERT_EQ(crypto_pwhash_str_alg(costly.data(), "7777", 4, PinDigest::kMaxPasses + 1, 8u * 1024u,
                                  crypto_pwhash_ALG_ARGON2ID13),
            0);
  // The t field is the number of passes, here 4294967295, the largest 32-bit value. The bounds
  // must be checked before any hashing starts, or this test would not end.
  const QString hours = QStringLiteral(
      "$argon2id$v=19$m=4096,t=4294967295,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
  PinAuthService service = serviceOver({
      staff("ama", PinAuthService::hashPin("1234")),
      staff("tampered", QString::fromLatin1(costly.data())),
      staff("frozen", hours),
      staff("off", hours, /*active=*/false),
  });

  struct Case {
    QString pin;
    std::optional<QString> userId;
  };
  forEachCase<Case>({{"7777", std::nullopt}, {"1234", "ama"}}, [&](const Case& c) {
    SCOPED_TRACE(c.pin.toStdString());
    // The two digests are named whichever PIN is typed, and they do not stop ama from signing in
    // with 1234.
    const PinMatchPass pass = service.matchPin(c.pin);
    // Only active accounts are checked, so only they are named.
    EXPECT_EQ(idsOf(pass.uncheckable()), (std::vector<QString>{"tampered", "frozen"}));
    const PinSignInResult result = service.signIn(pass);
    EXPECT_EQ(result.user ? std::optional(result.user->id) : std::nullopt, c.userId);
    // 7777 is the right PIN for "tampered", but its digest is never accepted, so the try counts as
    // a plain failure.
    EXPECT_EQ(result.outcome, c.userId ? PinSignInOutcome::signedIn : PinSignInOutcome::failed);
  });
}

TEST(PinAuthAttemptStatus, RemainingTimeMessagesAndTheStricterOfTwoLocks) {
  const UtcDateTime now = UtcDateTime::fromUtcFields(2026, 5, 4, 10);
  const auto pinLock =
      PinAuthAttemptStatus::locked(now.addSeconds(120), PinAuthLockScope::pinValue);
  const auto terminalLock =
      PinAuthAttemptStatus::locked(now.addSeconds(240), PinAuthLockScope::terminal);
  const auto open = PinAuthAttemptStatus::open();

  // The remaining time is exact to the microsecond, while the message drops the part of a second:
  // 119.999999 s reads 1m 59s. Past the end of a lock it stays at zero instead of going negative.
  // An open status has no remaining time at all, yet its message still reads 0m 0s.
  struct Case {
    PinAuthAttemptStatus status;
    UtcDateTime at;
    std::optional<std::chrono::microseconds> remaining;
    QString message;
  };
  using std::chrono::microseconds;
  forEachCase<Case>(
      {
          {pinLock, now, microseconds(120'000'000), "Too many PIN attempts. Try again in 2m 0s."},
          {pinLock, now.addMicroseconds(1), microseconds(119'999'999),
           "Too many PIN attempts. Try again in 1m 59s."},
          {terminalLock, now.addSeconds(179), microseconds(61'000'000),
           "Too many PIN attempts. Try again in 1m 1s."},
          {pinLock, now.addSeconds(500), microseconds(0),
           "Too many PIN attempts. Try again in 0m 0s."},
          {open, now, std::nullopt, "Too many PIN attempts. Try again in 0m 0s."},
      },
      [](const Case& c) {
        EXPECT_EQ(c.status.remainingLockDuration(c.at), c.remaining);
        EXPECT_EQ(c.status.retryMessage(c.at), c.message);
      });

  EXPECT_EQ(PinAuthAttemptStatus::stricter(open, open), open);
  EXPECT_EQ(PinAuthAttemptStatus::stricter(open, pinLock), pinLock);
  EXPECT_EQ(PinAuthAttemptStatus::stricter(terminalLock, open), terminalLock);
  // Of two locks the one that ends later wins, 240 s over 120 s, and the last two lines show that
  // the order of the arguments does not matter.
  EXPECT_EQ(PinAuthAttemptStatus::stricter(pinLock, terminalLock), terminalLock);
  EXPECT_EQ(PinAuthAttemptStatus::stricter(terminalLock, pinLock), terminalLock);
}

}  // namespace
}  // namespace velmorant
