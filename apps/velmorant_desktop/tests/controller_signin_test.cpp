// PIN sign-in on a real shop database: the PIN and terminal locks, who a PIN
// opens, the shift a sign-in opens, the replacement of old digests, and the
// staff save that is the only way accounts change.

#include "controller_test_fixture.h"

#include "auth/pin_auth_service.h"
#include "core_domain/security/pin_digest.h"
#include "data_local/staff/terminal_pin_lock_table.h"

#include <QFile>

#include <sodium.h>

#include <array>
#include <functional>
#include <set>
#include <utility>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::waitForTask;

// The demonstration accounts' PINs (owner "Store Owner", cashier).
const QString kOwnerPin = QStringLiteral("1357");
// Several tests add a second active account with this same PIN, which turns it into the shared PIN
// that opens nobody. In a shop without that account it belongs to the cashier alone.
const QString kCashierPin = QStringLiteral("4680");

// One sentence for a PIN that nobody has, one of another branch and one of an inactive account, so
// the screen does not tell them apart. Statuses are compared whole in these tests: a change of
// wording in the controller has to be made here too.
const QString kFailed =
    QStringLiteral("Login failed. Check the 4-digit operator PIN and try again.");
// Shown by the attempt that sets the lock. The attempts after it get the time left from tryAgainIn
// instead.
const QString kJustLocked = QStringLiteral("Too many PIN attempts. PIN locked temporarily.");
// Answered before the PIN is compared with any account, and not counted as a failure. A locked
// terminal gives the time left even for such input.
const QString kFormat = QStringLiteral("Enter a valid 4-digit operator PIN.");
const QString kShared = QStringLiteral(
    "PIN is assigned to more than one active operator in this tenant/store/branch. Ask an admin "
    "to reset one PIN.");
// The demonstration shop's sardines and ice cream expire within the 30 days
// of the stock alerts, so its owner is welcomed with them.
const QString kOwnerIn = QStringLiteral("Welcome Store Owner. Stock alerts: 2 expiring soon");

// `left` is the time as the controller writes it, minutes and seconds without padding and with
// zero minutes kept: 59 seconds is "0m 59s", 90 seconds is "1m 30s".
QString tryAgainIn(const char* left) {
  return QStringLiteral("Too many PIN attempts. Try again in ") + QLatin1String(left) +
         QLatin1Char('.');
}

// The helpers write and read accounts behind the sign-in, so a test can set up digests, branches
// and inactive accounts that a staff save would not produce, and then look at what the store holds
// rather than at what the controller answers.
class ControllerSignIn : public ControllerTest {
 protected:
  // An account of the terminal's scope with a digest of `pin`, stored
  // directly (as another terminal's sync would) and made known to the PIN
  // service.
  static UserAccount addStaff(VelmorantController& controller, const QString& id,
                              const QString& pin,
                              const std::function<void(UserAccount&)>& adjust = {}) {
    // The terminal's own ids, so that by default the account is one whose PIN opens this terminal.
    // A test about scope changes them through `adjust`.
    const SyncContext& scope = controller.syncContext();
    UserAccount user{.id = id,
                     .username = id,
                     .displayName = QStringLiteral("Staff ") + id,
                     .role = UserRole::cashier,
                     .tenantId = scope.tenantId,
                     .storeId = scope.storeId,
                     .branchId = scope.branchId,
                     .deviceId = scope.deviceId,
                     .pinHash = PinDigest::hash(pin),
                     .isActive = true};
    // Runs after the defaults are filled in and before the save, so a test may replace any field,
    // the digest included. The returned account carries the change as well.
    if (adjust) adjust(user);
    // Goes past the staff save and so queues no sync task. The test of old digests relies on that
    // when it expects no task for the account before its first successful sign-in.
    Access::repository(controller).saveUser(user);
    // Has to follow the save: until the refresh, the PIN service works with the accounts it had
    // before, and the new PIN would be answered as unknown.
    Access::refreshAuthService(controller);
    return user;
  }

  // Reads the account list anew at each call and returns a copy, so a value taken before a save
  // stays as it was. Inactive accounts are found too. Callers that dereference the result at once
  // depend on the id being in the store.
  static std::optional<UserAccount> storedUser(VelmorantController& controller, const QString& id) {
    for (const UserAccount& user : controller.staffUsers()) {
      if (user.id == id) return user;
    }
    return std::nullopt;
  }

  // Keeps the order in which auditEvents lists the events, because the caller compares the whole
  // sequence and not just which types occurred.
  static std::vector<QString> eventTypes(VelmorantController& controller) {
    std::vector<QString> types;
    for (const AuditEvent& event : auditEvents(controller)) types.push_back(event.eventType);
    return types;
  }
};

// Plays tables of attempts against the test clock. A lock comes at the fifth failure in a row,
// lasts 120 s the first time and 240 s the second time without a success between, and is over at
// the exact second it names.
TEST_F(ControllerSignIn, FailuresLockThePinAndTheTerminalUntilTheirTimeIsUp) {
  struct Attempt {
    // Counted from the attempt before, not from the start of the scenario: 61 and later 59
    // together make the 120 s of a first lock.
    std::int64_t afterSeconds;
    // UTF-8 bytes, decoded before they are handed over, so the four Arabic-Indic digits arrive as
    // four characters and are refused for not being 0 to 9 rather than for their length.
    const char* pin;
    // The whole status expected. It also decides whether the attempt should sign in: that is the
    // case when it equals the owner's welcome.
    QString status;
  };
  // One run of attempts on a shop of its own. The order of the attempts matters, since each one
  // builds on the count and the locks left by those before it.
  struct Scenario {
    const char* name;
    std::vector<Attempt> attempts;
  };
  const QString& in = kOwnerIn;
  // The first scenario in numbers: the fifth 9999 locks until second 120. At second 61 there are
  // 59 s left, for 9999 and for the owner's PIN alike. At second 120 the owner gets in, and the
  // next 9999 is a plain failure, as the count began again. In the last scenario four counted
  // failures come first, so a single format error or shared PIN that counted would be the fifth
  // and lock the terminal.
  const std::vector<Scenario> scenarios = {
      {"five tries with one PIN",
       {{0, "9999", kFailed},
        {0, "9999", kFailed},
        {0, "9999", kFailed},
        {0, "9999", kFailed},
        {0, "9999", kJustLocked},
        {0, "9999", tryAgainIn("2m 0s")},
        {61, "9999", tryAgainIn("0m 59s")},
        {0, "1357", tryAgainIn("0m 59s")},
        {59, "1357", in},
        {0, "9999", kFailed}}},
      {"five PINs lock the terminal, and then the right PIN too",
       {{0, "1111", kFailed},
        {0, "2222", kFailed},
        {0, "3333", kFailed},
        {0, "5555", kFailed},
        {0, "6666", kJustLocked},
        {0, "1357", tryAgainIn("2m 0s")},
        {119, "1357", tryAgainIn("0m 1s")},
        {1, "1357", in}}},
      {"a success starts the count again",
       {{0, "1111", kFailed},
        {0, "2222", kFailed},
        {0, "3333", kFailed},
        {0, "5555", kFailed},
        {0, "1357", in},
        {0, "1111", kFailed},
        {0, "2222", kFailed},
        {0, "3333", kFailed},
        {0, "5555", kFailed},
        {0, "1357", in}}},
      {"the second lock without a success lasts 240 s",
       {{0, "1111", kFailed},
        {0, "2222", kFailed},
        {0, "3333", kFailed},
        {0, "5555", kFailed},
        {0, "6666", kJustLocked},
        {120, "7777", kFailed},
        {0, "8888", kFailed},
        {0, "1212", kFailed},
        {0, "1313", kFailed},
        {0, "1414", kJustLocked},
        {0, "1357", tryAgainIn("4m 0s")},
        {239, "1357", tryAgainIn("0m 1s")},
        {1, "1357", in}}},
      {"format errors and shared PINs are not counted",
       {{0, "1111", kFailed},
        {0, "2222", kFailed},
        {0, "3333", kFailed},
        {0, "5555", kFailed},
        {0, "12a4", kFormat},
        {0, "123", kFormat},
        {0, "12345", kFormat},
        {0, "", kFormat},
        {0, "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", kFormat},  // four Arabic-Indic digits
        {0, "4680", kShared},
        {0, "4680", kShared},
        {0, "1357", in}}},
  };
  // Numbers the data folders, shop1 to shop5. With a common folder the stored count and lock of
  // one scenario would carry into the next.
  int shop = 0;
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    const auto controller = start(demoWithSampleData(), QStringLiteral("shop%1").arg(++shop));
    // Makes 4680 a PIN of two active accounts, which the last scenario needs. The other scenarios
    // do not type it.
    addStaff(*controller, QStringLiteral("second_cashier"), kCashierPin);
    int step = 0;
    for (const Attempt& attempt : scenario.attempts) {
      SCOPED_TRACE(::testing::Message() << "attempt " << ++step << " with " << attempt.pin);
      // The time passes before the attempt, so the time left in the expected status is measured at
      // the moment of the attempt itself.
      clock.advanceSeconds(attempt.afterSeconds);
      const bool signedIn = controller->authenticateByPin(QString::fromUtf8(attempt.pin));
      EXPECT_EQ(controller->statusMessage(), attempt.status);
      EXPECT_EQ(signedIn, attempt.status == in);
      // A refused attempt must leave nobody at the counter. This holds as a check because a
      // successful attempt is logged out again before the next one.
      EXPECT_EQ(controller->currentUser().has_value(), signedIn);
      if (signedIn) controller->logout();
    }
  }
}

// The lock belongs to the terminal and not to the PIN service in memory: saving an account
// rebuilds that service, and the same time left must still be answered afterwards. The lock can
// also be asked for without making an attempt.
TEST_F(ControllerSignIn, TheTerminalLockOutlivesAStaffSaveAndShowsBeforeASubmit) {
  const auto controller = start(demoWithSampleData());
  // Four failures, one short of the lock. The PINs differ, so what the fifth failure sets is the
  // terminal's lock and not that of a single PIN.
  for (const char* pin : {"1111", "2222", "3333", "5555"}) {
    controller->authenticateByPin(QString::fromLatin1(pin));
  }
  // A question, not an attempt: it uses the right PIN, yet it does not clear the four failures,
  // since the next wrong PIN still locks the terminal.
  EXPECT_TRUE(controller->authStatusForPin(kOwnerPin).allowed);
  controller->authenticateByPin(QStringLiteral("6666"));

  // Asked with the owner's PIN, which has not failed once. The refusal can therefore come only
  // from the terminal's lock.
  const PinAuthAttemptStatus status = controller->authStatusForPin(kOwnerPin);
  EXPECT_FALSE(status.allowed);
  EXPECT_EQ(status.lockScope, PinAuthLockScope::terminal);
  // The clock has not moved since the fifth failure, so the lock ends 120 s from now.
  EXPECT_EQ(status.lockedUntil, clock.now().addSeconds(120));

  // An admin at this terminal saves a colleague (the PIN service is rebuilt).
  // While the terminal is locked no PIN is set: "already assigned" would
  // answer a guess.
  clock.advanceSeconds(30);
  // The fixture puts the admin at the counter although the terminal is locked. Signing in by PIN
  // would be refused at this point.
  signIn(*controller, UserRole::admin);
  // 8642 belongs to nobody, so the refusal cannot be about the PIN being taken. It comes from the
  // lock, which has 120 - 30 = 90 s left, shown as "1m 30s".
  EXPECT_FALSE(waitForTask(controller->saveStaffMember(
      {.username = "efua", .displayName = "Efua", .pin = QStringLiteral("8642")})));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Staff save failed: ") + tryAgainIn("1m 30s"));
  // The same account without a PIN is saved, which shows that the lock holds back the setting of
  // PINs and not staff changes as such. This save is also the one that rebuilds the PIN service.
  ASSERT_TRUE(
      waitForTask(controller->saveStaffMember({.username = "efua", .displayName = "Efua"})));
  controller->logout();

  // The clock still stands where it stood at the refused save, so the time left is the same 1m
  // 30s. A lock lost with the rebuilt service would let the owner in here.
  EXPECT_FALSE(controller->authenticateByPin(kOwnerPin));
  EXPECT_EQ(controller->statusMessage(), tryAgainIn("1m 30s"));
  // No account got this PIN, as its save was refused. The terminal's lock answers for it just as
  // it does for a known one.
  EXPECT_EQ(controller->authStatusForPin(QStringLiteral("8642")).lockScope,
            PinAuthLockScope::terminal);
}

// The terminal's count and lock are stored with each attempt: closing and
// opening the program gives no new tries, and a lock that ran out without a
// success still doubles the next one. Every failure and lock is audited
// without the PIN or anything derived from it; a locked terminal answers
// with the time left before it looks at the PIN at all.
TEST_F(ControllerSignIn, TheTerminalLockSurvivesARestartAndEveryFailureIsAudited) {
  // Entries 0 to 4 lead to the first lock, 5 to 9 to the second, and 10 is the failure after the
  // success. They all differ, so no single PIN reaches a lock of its own and two lock events in
  // all are expected.
  const QStringList tried = {"1111", "2222", "3333", "5555", "6666", "7777",
                             "8888", "1212", "1313", "1414", "9999"};
  auto controller = start(demoWithSampleData());
  addStaff(*controller, QStringLiteral("second_cashier"), kCashierPin);  // a shared PIN
  // Makes one attempt that must be refused and returns its status. It refers to the variable
  // `controller`, so after a restart it works with the new controller.
  const auto attempt = [&](const QString& pin) {
    EXPECT_FALSE(controller->authenticateByPin(pin)) << pin.toStdString();
    return controller->statusMessage();
  };
  const auto restart = [&] {
    // The old controller is closed first. A plain assignment would start the new one while the old
    // one still had the data folder open, which is not what closing and opening the program does.
    controller.reset();
    controller = start(demoWithSampleData());
  };
  // Leaves a count of 4 behind. If the restart lost it, the next attempt would be failure 1 and
  // get the plain failure sentence instead of the lock.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(attempt(tried[i]), kFailed);
  restart();
  EXPECT_EQ(attempt(tried[4]), kJustLocked);
  restart();
  // The sign-in screen asks with what is typed so far: the stored lock
  // answers for nothing or a few digits too.
  for (const QString& partial : {QString(), QStringLiteral("2"), QStringLiteral("258")}) {
    const PinAuthAttemptStatus status = controller->authStatusForPin(partial);
    EXPECT_FALSE(status.allowed) << partial.toStdString();
    EXPECT_EQ(status.lockScope, PinAuthLockScope::terminal);
  }
  // Two restarts have passed but no time on the test clock, so the full two minutes are left.
  EXPECT_EQ(attempt(kOwnerPin), tryAgainIn("2m 0s"));
  // Before anything else: the PIN's form and a shared PIN get the time left.
  EXPECT_EQ(attempt(QStringLiteral("12a4")), tryAgainIn("2m 0s"));
  EXPECT_EQ(attempt(kCashierPin), tryAgainIn("2m 0s"));
  // Exactly the length of the first lock: the next attempt is looked at again and counts as
  // failure 1, while the number of locks without a success stays at 1.
  clock.advanceSeconds(120);
  for (int i = 5; i < 9; ++i) EXPECT_EQ(attempt(tried[i]), kFailed);
  restart();
  // Taken before the attempt that locks. The clock stands still during it, so this is the instant
  // from which the audited end of the lock is reckoned.
  const UtcDateTime secondLockAt = clock.now();
  EXPECT_EQ(attempt(tried[9]), kJustLocked);
  restart();
  // Four minutes and not two: that one lock had already run without a success was read back from
  // the store after the restarts.
  EXPECT_EQ(attempt(kOwnerPin), tryAgainIn("4m 0s"));
  clock.advanceSeconds(240);
  ASSERT_TRUE(controller->authenticateByPin(kOwnerPin));
  controller->logout();
  restart();
  EXPECT_EQ(attempt(tried[10]), kFailed);  // the success cleared the stored count

  // Each failure with the count it reached (events of one instant may be
  // listed in any order).
  std::multiset<std::pair<std::int64_t, bool>> counts;
  // Eleven events for fifteen refused attempts. The four that met a locked terminal (the owner's
  // PIN twice, "12a4" and the shared PIN) leave no failure behind and do not raise the count.
  for (const AuditEvent& event : auditEvents(*controller, "auth.pin_failed")) {
    const JsonMap details = detailsOf(event);
    EXPECT_EQ(details["reason"], "no_match");
    counts.emplace(details["consecutiveFailures"].get<std::int64_t>(),
                   details["terminalLocked"].get<bool>());
  }
  // Two full runs of 1 to 5, the fifth of each marked as locking, and a single 1 for the attempt
  // after the success. A count not cleared by that success would change the third 1.
  EXPECT_EQ(counts, (std::multiset<std::pair<std::int64_t, bool>>{{1, false},
                                                                  {1, false},
                                                                  {1, false},
                                                                  {2, false},
                                                                  {2, false},
                                                                  {3, false},
                                                                  {3, false},
                                                                  {4, false},
                                                                  {4, false},
                                                                  {5, true},
                                                                  {5, true}}));
  std::vector<AuditEvent> locked = auditEvents(*controller, "auth.pin_locked");
  ASSERT_EQ(locked.size(), 2u);
  // The order in which the two locks are listed is not relied on: the second lock is moved to
  // index 1 before it is examined.
  if (detailsOf(locked[0])["locksWithoutSuccess"] == 2) std::swap(locked[0], locked[1]);
  EXPECT_EQ(detailsOf(locked[1])["lockScope"], "terminal");
  EXPECT_EQ(detailsOf(locked[1])["locksWithoutSuccess"], 2);
  EXPECT_EQ(json::optionalTime(detailsOf(locked[1]), "lockedUntil"), secondLockAt.addSeconds(240));
  // Goes through the whole audit trail and not just the failures, so that the login and lock
  // events are searched for PINs as well.
  for (const AuditEvent& event : auditEvents(*controller)) {
    if (!event.eventType.startsWith(QStringLiteral("auth."))) continue;
    // A login names the user it opened. A failure or a lock belongs to the terminal, since a PIN
    // that matched nobody points to no account.
    EXPECT_EQ(event.entityType.value_or(QString()), event.eventType == u"auth.login"
                                                        ? QStringLiteral("user")
                                                        : QStringLiteral("terminal"));
    // The search is for the bare four digits anywhere in the details. A PIN added to this test
    // must not turn up by chance in a number or time stored there, such as the end of a lock.
    for (const QString& pin : tried + QStringList{kOwnerPin, kCashierPin}) {
      const QString text = event.detailJson.value_or(QString());
      EXPECT_FALSE(text.contains(pin)) << text.toStdString();
      // The first four characters of the key are dropped before the search, so the part derived
      // from the PIN is found even where it was written without them.
      EXPECT_FALSE(text.contains(PinAuthService::attemptKeyFor(pin).mid(4))) << text.toStdString();
    }
  }
}

// Five tries with one PIN lock that PIN and the terminal: both locks are audited.
TEST_F(ControllerSignIn, ALockedPinIsAuditedBesideTheTerminalsLock) {
  const auto controller = start(demoWithSampleData());
  // The fifth try reaches both limits at once, five failures of one PIN and five failures at the
  // terminal, which is why two locks come from one attempt.
  for (int i = 0; i < 5; ++i) controller->authenticateByPin(QStringLiteral("9999"));
  std::vector<std::string> scopes;
  for (const AuditEvent& event : auditEvents(*controller, "auth.pin_locked")) {
    scopes.push_back(detailsOf(event)["lockScope"].get<std::string>());
    // Both locks start at the same instant and have the same first length of 120 s. The clock does
    // not move in this test.
    EXPECT_EQ(json::optionalTime(detailsOf(event), "lockedUntil"), clock.now().addSeconds(120));
  }
  EXPECT_EQ(scopes, (std::vector<std::string>{"terminal", "pinValue"}));
}

// Stores accounts that differ in branch and in being active, and checks by PIN which of them the
// terminal opens. Both conditions must hold: a right PIN in another branch and a right PIN of an
// inactive account are answered like a wrong one.
TEST_F(ControllerSignIn, APinOpensOnlyTheActiveAccountsOfTheTerminalsScope) {
  const auto controller = start(demoWithSampleData());
  // Builds the `adjust` step for addStaff that moves an account to the given branch. Tenant and
  // store stay the terminal's, so the branch alone decides these cases.
  const auto branch = [](const char* value) {
    return [value](UserAccount& user) { user.branchId = QString::fromLatin1(value); };
  };
  // An account with this branch id is not tied to another branch: its PIN 2021 is expected to open
  // the terminal.
  addStaff(*controller, QStringLiteral("any_branch"), QStringLiteral("2021"),
           branch("REPLACE_ME_BRANCH_ID"));
  addStaff(*controller, QStringLiteral("demo_branch"), QStringLiteral("2024"),
           branch("branch_demo"));
  // Same tenant and store, right PIN, other branch: expected to be refused with the ordinary
  // failure sentence.
  addStaff(*controller, QStringLiteral("other_branch"), QStringLiteral("2022"),
           branch("branch-elsewhere"));
  addStaff(*controller, QStringLiteral("left"), QStringLiteral("2023"),
           [](UserAccount& user) { user.isActive = false; });
  // An inactive account never blocks the PIN of an active one.
  addStaff(*controller, QStringLiteral("left_with_owner_pin"), kOwnerPin,
           [](UserAccount& user) { user.isActive = false; });

  struct Case {
    QString pin;
    QString signedInId;  // empty: refused
  };
  // The two refused PINs come one after the other, below the five that would lock, and the owner's
  // sign-in then clears the count. The last two rows show that spaces, tabs and line breaks around
  // a PIN are removed before its form is checked.
  forEachCase<Case>(
      {
          {"2021", "any_branch"},
          {"2024", "demo_branch"},
          {"2022", ""},
          {"2023", ""},
          {"1357", "own_001"},
          {" 1357 ", "own_001"},
          {"\t2021\n", "any_branch"},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.pin.toStdString());
        EXPECT_EQ(controller->authenticateByPin(c.pin), !c.signedInId.isEmpty());
        // An empty id stands for nobody signed in, so one comparison covers both the refused rows
        // and the question of whose account was opened.
        EXPECT_EQ(controller->currentUser() ? controller->currentUser()->id : QString(),
                  c.signedInId);
        if (c.signedInId.isEmpty()) {
          EXPECT_EQ(controller->statusMessage(), kFailed);
        }
        controller->logout();
      });
}

// The first sign-in opens a shift for the operator, and logging out ends the sign-in but not the
// shift. When the operator comes back, the open shift is taken up again in place of a new one.
TEST_F(ControllerSignIn, SignInOpensTheOperatorsShiftOnceAndLogoutLeavesItOpen) {
  const auto controller = start(demoWithSampleData());
  ASSERT_TRUE(controller->authenticateByPin(kOwnerPin));
  EXPECT_EQ(controller->statusMessage(), kOwnerIn);
  EXPECT_EQ(controller->currentUser()->id, QStringLiteral("own_001"));
  ASSERT_TRUE(controller->activeSession().has_value());
  // A copy, because logout clears the active session. It is compared below with the shift found
  // after the restart.
  const SessionRecord shift = *controller->activeSession();
  EXPECT_EQ(shift.operatorId, QStringLiteral("own_001"));
  EXPECT_EQ(shift.openedAt, clock.now());
  EXPECT_EQ(shift.openingFloat, 0);
  EXPECT_FALSE(shift.closedAt.has_value());
  EXPECT_EQ(liveTasks(*controller, "session").size(), 1u);

  const std::vector<AuditEvent> logins = auditEvents(*controller, "auth.login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].entityType, QStringLiteral("user"));
  EXPECT_EQ(logins[0].entityId, QStringLiteral("own_001"));
  EXPECT_EQ(logins[0].actorUserId, QStringLiteral("own_001"));
  // The details are compared as a whole, so any further entry, for instance something about the
  // PIN, would make this fail.
  EXPECT_EQ(detailsOf(logins[0]), JsonMap({{"role", "owner"}, {"method", "pin_only"}}));
  // The shift is recorded before the login, and the two are the only events so far. Changing the
  // order of the steps in the sign-in shows up here.
  EXPECT_EQ(eventTypes(*controller),
            (std::vector<QString>{QStringLiteral("shift.opened"), QStringLiteral("auth.login")}));

  // Puts something in the cart, as the check after the logout that it is empty would otherwise
  // prove nothing.
  controller->addQuickSaleItem(QStringLiteral("Bag"), std::nullopt, 1, 2);
  controller->logout();
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Logged out"));
  EXPECT_FALSE(controller->currentUser().has_value());
  EXPECT_FALSE(controller->activeSession().has_value());
  EXPECT_TRUE(controller->cart().isEmpty());

  // The same operator comes back to the same shift, also after a restart.
  clock.advanceSeconds(600);
  // A second controller on the same data folder. The first one still exists, logged out, so what
  // the second one knows of the shift it has read from the store.
  const auto restarted = start(demoWithSampleData());
  ASSERT_TRUE(restarted->authenticateByPin(kOwnerPin));
  // All fields are equal, the opening time of 600 s ago included: this is the old shift, not a new
  // one for the same operator.
  EXPECT_EQ(restarted->activeSession(), shift);
  EXPECT_EQ(restarted->sessions().size(), 1u);
  // Coming back queues nothing further for the shift. The one task is the one from its opening.
  EXPECT_EQ(liveTasks(*restarted, "session").size(), 1u);
}

// A sign-in that fails while it writes the shift must undo all of it. The operator who was at the
// counter stays there with their own shift, and nothing of the new sign-in is stored.
TEST_F(ControllerSignIn, ASignInWhoseShiftCannotBeOpenedLeavesTheTerminalAsItWas) {
  const auto controller = start(demoWithSampleData());
  // Somebody has to be signed in beforehand, so that "as it was" means a certain operator and
  // shift and not just an empty counter.
  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("2468")));  // the admin
  const std::optional<UserAccount> admin = controller->currentUser();
  const std::optional<SessionRecord> adminShift = controller->activeSession();

  // Makes each insert into the sync queue fail. ABORT takes back that one statement and reports an
  // error, so undoing the shift written beside it is left to the controller's transaction. A TEMP
  // trigger belongs to this connection and is gone when it closes.
  Access::store(*controller)
      .connection()
      .exec(
          "CREATE TEMP TRIGGER refuse_tasks BEFORE INSERT ON sync_tasks "
          "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  // The owner has no open shift, so signing in has to open one and queue its task, and that insert
  // is what fails. The error reaches the caller as an exception, not as a refused sign-in.
  EXPECT_ANY_THROW(controller->authenticateByPin(kOwnerPin));
  EXPECT_EQ(controller->currentUser(), admin);
  EXPECT_EQ(controller->activeSession(), adminShift);
  // The admin's shift alone: the owner's, begun before the queue refused it, was rolled back.
  EXPECT_EQ(controller->sessions().size(), 1u);
  EXPECT_EQ(auditEvents(*controller, "auth.login").size(), 1u);
}

// An account with a SHA-256 digest can still sign in, and the sign-in replaces the digest with an
// Argon2 one. The new digest and the task that sends it are written together or not at all, so the
// stored account cannot differ from what the queue will send.
TEST_F(ControllerSignIn, AnOldDigestIsReplacedAtItsFirstSignInWithItsTaskInOneWrite) {
  const auto controller = start(demoWithSampleData());
  const QString legacy = PinDigest::legacySha256(QStringLiteral("2580"));
  addStaff(*controller, QStringLiteral("old_timer"), QStringLiteral("2580"),
           [&](UserAccount& user) {
             user.pinHash = legacy;
             user.branchId.reset();  // as accounts of older versions were stored
           });

  // The replacement cannot be queued: the sign-in fails and the old digest stays.
  SQLite::Database& db = Access::store(*controller).connection();
  db.exec(
      "CREATE TEMP TRIGGER refuse_tasks BEFORE INSERT ON sync_tasks "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_ANY_THROW(controller->authenticateByPin(QStringLiteral("2580")));
  // The PIN was right, yet the old digest is still stored. Had the new one been kept without its
  // task, nothing would be queued to tell the cloud of it.
  EXPECT_EQ(storedUser(*controller, "old_timer")->pinHash, legacy);
  EXPECT_TRUE(liveTasks(*controller, "user").empty());
  // From here on the queue accepts tasks again, and the very same sign-in has to succeed.
  db.exec("DROP TRIGGER refuse_tasks");
  controller->logout();

  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("2580")));
  const UserAccount renewed = *storedUser(*controller, "old_timer");
  ASSERT_TRUE(renewed.pinHash.has_value());
  EXPECT_TRUE(PinDigest::isArgon2Digest(*renewed.pinHash));
  EXPECT_TRUE(PinDigest::verify(QStringLiteral("2580"), *renewed.pinHash).matches);
  // Just the digest is renewed: the branch the account lacks is not filled in from the terminal on
  // this occasion.
  EXPECT_FALSE(renewed.branchId.has_value());
  // The row was replaced, not added beside the old one.
  EXPECT_EQ(controller->staffUsers().size(), 5u);  // the four demonstration accounts and this one
  const std::vector<SyncTask> tasks = liveTasks(*controller, "user");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].entityId(), QStringLiteral("old_timer"));
  // The text is compared, not whether the PIN matches. Argon2 digests carry a random salt, so a
  // task made by hashing the PIN a second time would hold a different text.
  EXPECT_EQ(json::decode(tasks[0].payloadJson())["pinHash"], renewed.pinHash->toStdString());

  // Once only: the next sign-in finds the new digest.
  controller->logout();
  clock.advanceSeconds(5);
  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("2580")));
  // Hashing the same PIN again would give another text because of the salt. The same text
  // therefore shows that the digest was not written again.
  EXPECT_EQ(storedUser(*controller, "old_timer")->pinHash, renewed.pinHash);
  EXPECT_EQ(liveTasks(*controller, "user").size(), 1u);
}

// A row whose digest names more memory or passes than a PIN check may take
// (a tampered file) is never computed: its PIN opens nothing, every other
// operator signs in as before, the account is marked as needing a new PIN,
// and the crash log names it once, not at every attempt. A new PIN mends it.
TEST_F(ControllerSignIn, ADigestBeyondTheCostBoundsIsNeverCheckedAndNeedsANewPin) {
  const auto controller = start(demoWithSampleData());
  // Needed before the direct call into libsodium below. The result is 0 on the first call and 1 if
  // the library was already set up; only a negative value is a failure.
  ASSERT_GE(sodium_init(), 0);
  std::array<char, crypto_pwhash_STRBYTES> costly{};
  // A real digest of the PIN typed below, one pass above the limit but with just 8 KiB of memory,
  // so making it here is quick. As the PIN would match, a refused sign-in shows that the digest
  // was not computed, and not that it was wrong. The 4 is the length of the PIN.
  ASSERT_EQ(crypto_pwhash_str_alg(costly.data(), "7777", 4, PinDigest::kMaxPasses + 1, 8u * 1024u,
                                  crypto_pwhash_ALG_ARGON2ID13),
            0);
  addStaff(*controller, QStringLiteral("tampered"), QStringLiteral("7777"),
           [&](UserAccount& user) { user.pinHash = QString::fromLatin1(costly.data()); });
  // A check of this one would take about two hours.
  addStaff(*controller, QStringLiteral("frozen"), QStringLiteral("8888"), [](UserAccount& user) {
    user.pinHash = QStringLiteral(
        "$argon2id$v=19$m=4096,t=4294967295,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
  });
  const QString logPath = controller->config().crashLogPath();
  // Opens the file again at each call to see what was added since. A log that cannot be opened,
  // for example because nothing was written yet, reads as empty.
  const auto logEntries = [&] {
    QFile log(logPath);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  };

  // Three tries are enough to see whether the log entry is repeated, and they stay below the five
  // that would lock out the owner, who signs in next.
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_FALSE(controller->authenticateByPin(QStringLiteral("7777")));
    EXPECT_EQ(controller->statusMessage(), kFailed);
  }
  ASSERT_TRUE(controller->authenticateByPin(kOwnerPin));
  const QString log = logEntries();
  // One entry for each of the two accounts, after three failed attempts and one successful one.
  EXPECT_EQ(log.count(QStringLiteral("--- crash ")), 2) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Staff account tampered has a stored PIN digest that is not "
                                     "checked")),
            1);
  EXPECT_EQ(log.count(QStringLiteral("Staff account frozen ")), 1);
  // The entry names the account and leaves out the digest, as the log is not a place for anything
  // made from a PIN.
  EXPECT_FALSE(log.contains(QString::fromLatin1(costly.data())));
  // For the count and the audit these attempts are ordinary failures with no match.
  EXPECT_EQ(auditEvents(*controller, "auth.pin_failed").size(), 3u);

  EXPECT_TRUE(controller->needsNewPin(*storedUser(*controller, "tampered")));
  EXPECT_TRUE(controller->needsNewPin(*storedUser(*controller, "frozen")));
  EXPECT_FALSE(controller->needsNewPin(*storedUser(*controller, "own_001")));
  // A changed copy that is not saved: the question is answered from the account passed in.
  UserAccount noPin = *storedUser(*controller, "own_001");
  noPin.pinHash.reset();
  EXPECT_FALSE(controller->needsNewPin(noPin));  // no digest: nothing to mend

  // The owner gives the account a new PIN (the same one: nothing else has it).
  ASSERT_TRUE(waitForTask(controller->saveStaffMember({.userId = QStringLiteral("tampered"),
                                                       .username = QStringLiteral("tampered"),
                                                       .displayName = QStringLiteral("Tampered"),
                                                       .pin = QStringLiteral("7777")})))
      << controller->statusMessage().toStdString();
  // Saving the PIN stored a fresh digest within the limits, so the mark goes away without any
  // further step.
  EXPECT_FALSE(controller->needsNewPin(*storedUser(*controller, "tampered")));
  controller->logout();
  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("7777")));
  EXPECT_EQ(controller->currentUser()->id, QStringLiteral("tampered"));
  // Still the two entries from before. The other account keeps its digest, yet it is not logged
  // again after the staff save rebuilt the PIN service or at the sign-ins since.
  EXPECT_EQ(logEntries().count(QStringLiteral("--- crash ")), 2);
}

// Two questions with different scope. Whether a PIN is assigned can leave out one account and the
// demonstration accounts, while whether it is ambiguous looks at all active accounts and takes no
// exception.
TEST_F(ControllerSignIn, PinQuestionsOfTheStaffPage) {
  const auto controller = start(demoWithSampleData());
  addStaff(*controller, QStringLiteral("second_cashier"), kCashierPin);
  struct Case {
    QString pin;
    // The account being edited, which is left out of the search. Without it an operator's own PIN
    // would count as taken when their account is saved again.
    std::optional<QString> exceptUserId;
    // Leaves the demonstration accounts out. 1357 is then free, while 4680 is still taken by
    // second_cashier, who is not one of them.
    bool ignoreSeedUsers;
    bool assigned;
    bool ambiguous;
  };
  // With cash_001 left out, 4680 is still assigned, through second_cashier, and still ambiguous,
  // as that question counts both holders. Three digits are no PIN, so "135" is neither, though
  // 1357 begins with it.
  forEachCase<Case>(
      {
          {"1357", std::nullopt, false, true, false},
          {" 1357 ", std::nullopt, false, true, false},
          {"1357", QStringLiteral("own_001"), false, false, false},
          {"1357", std::nullopt, true, false, false},
          {"4680", QStringLiteral("cash_001"), false, true, true},
          {"4680", QStringLiteral("cash_001"), true, true, true},
          {"9999", std::nullopt, false, false, false},
          {"135", std::nullopt, false, false, false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.pin.toStdString());
        EXPECT_EQ(controller->isPinAlreadyAssigned(c.pin, c.exceptUserId, c.ignoreSeedUsers),
                  c.assigned);
        EXPECT_EQ(controller->hasAmbiguousActivePin(c.pin), c.ambiguous);
      });
}

// The tenant mode decides whether the label names the ids at all. The ids are the same in each
// row, so a difference in the label comes from the mode alone.
TEST_F(ControllerSignIn, PinScopeLabelFollowsTheTenantMode) {
  struct Case {
    const char* mode;
    QString label;
  };
  const ControllerEnvironment ids = {{"VELMORANT_ONBOARDING_MODE", "preprovisioned_saas"},
                                     {"VELMORANT_TENANT_ID", "tenant-1"},
                                     {"VELMORANT_STORE_ID", "store-1"},
                                     {"VELMORANT_BRANCH_ID", "branch-1"},
                                     {"VELMORANT_DEVICE_ID", "device-1"}};
  // A data folder for each mode, so that no row starts on a shop already set up under another one.
  int shop = 0;
  forEachCase<Case>(
      {
          {"single_tenant", "PIN scope: this shop terminal"},
          {"multi_tenant", "PIN scope: tenant/store/branch tenant-1 / store-1 / branch-1"},
          {"saas_tenant", "PIN scope: SaaS tenant/store/branch tenant-1 / store-1 / branch-1"},
      },
      [&](const Case& c) {
        // A copy for each row: the mode is appended, and adding it to the common list would leave
        // the modes of earlier rows in it.
        ControllerEnvironment environment = ids;
        environment.emplace_back(QStringLiteral("VELMORANT_TENANT_MODE"), c.mode);
        const auto controller = start(environment, QStringLiteral("shop%1").arg(++shop));
        EXPECT_EQ(controller->tenantLoginScopeLabel(), c.label);
      });
}

// ---- Staff save

TEST_F(ControllerSignIn, AStaffSaveStoresADigestQueuesTheAccountAndAuditsIt) {
  // Follows one new account through everything the save writes: the row, the queued task, the
  // audit events and the PIN service. The inputs are padded with spaces on purpose: name, username
  // and PIN are trimmed, and the username is also put in lower case.
  const auto controller = start(demoWithSampleData());
  signIn(*controller, UserRole::owner);
  const SyncContext& scope = controller->syncContext();
  ASSERT_TRUE(waitForTask(controller->saveStaffMember({
      .username = QStringLiteral(" Ama "),
      .displayName = QStringLiteral(" Ama Mensah "),
      .role = UserRole::cashier,
      .permissions = StaffPermissionSet{StaffPermission::sell, StaffPermission::refund},
      .pin = QStringLiteral(" 2580 "),
  })));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Staff saved: Ama Mensah"));

  std::optional<UserAccount> saved;
  // Found by username because the id is made during the save. That this finds it also proves " Ama
  // " was stored as "ama".
  for (const UserAccount& user : controller->staffUsers()) {
    if (user.username == QStringLiteral("ama")) saved = user;
  }
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->id.startsWith(QStringLiteral("user_")));
  EXPECT_EQ(saved->displayName, QStringLiteral("Ama Mensah"));
  EXPECT_EQ(saved->branchId, scope.branchId);
  // The typed PIN does not come back with the account: what is kept of it is the digest.
  EXPECT_FALSE(saved->pin.has_value());
  ASSERT_TRUE(saved->pinHash.has_value());
  EXPECT_TRUE(PinDigest::isArgon2Digest(*saved->pinHash));
  EXPECT_TRUE(PinDigest::verify(QStringLiteral("2580"), *saved->pinHash).matches);

  const std::vector<SyncTask> tasks = liveTasks(*controller, "user");
  // Saving the account and setting its PIN make one task between them, a create, as the account is
  // new.
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].operation(), SyncOperation::create);
  const JsonMap payload = json::decode(tasks[0].payloadJson());
  EXPECT_EQ(payload["id"], saved->id.toStdString());
  EXPECT_EQ(payload["username"], "ama");
  EXPECT_EQ(payload["displayName"], "Ama Mensah");
  EXPECT_EQ(payload["role"], "cashier");
  EXPECT_EQ(payload["branchId"], scope.branchId.toStdString());
  // The very text stored in the row. A second hashing for the payload would give another salt, and
  // the cloud would hold a digest that differs from the terminal's.
  EXPECT_EQ(payload["pinHash"], saved->pinHash->toStdString());
  EXPECT_EQ(payload["isActive"], true);
  // Given as sell, refund and expected as refund, sell. The comparison includes the order, here
  // and in the audited details below.
  EXPECT_EQ(payload["permissions"], JsonMap({"refund", "sell"}));
  EXPECT_EQ(payload["updatedAt"], clock.now().toIsoString().toStdString());
  EXPECT_FALSE(payload.contains("pin"));

  const std::vector<AuditEvent> created = auditEvents(*controller, "staff.created");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].entityType, QStringLiteral("staff"));
  EXPECT_EQ(created[0].entityId, saved->id);
  const JsonMap details = detailsOf(created[0]);
  EXPECT_EQ(details["username"], "ama");
  EXPECT_EQ(details["permissions"], JsonMap({"refund", "sell"}));
  EXPECT_EQ(details["pinChanged"], true);
  // Setting a PIN is an event of its own beside the creation, also for an account that had none
  // before.
  EXPECT_EQ(auditEvents(*controller, "staff.pin_reset").size(), 1u);
  EXPECT_TRUE(auditEvents(*controller, "staff.deactivated").empty());

  // The PIN service knows the new account at once.
  controller->logout();
  EXPECT_TRUE(controller->authenticateByPin(QStringLiteral("2580")));
  EXPECT_EQ(controller->currentUser()->id, saved->id);
}

// Three saves of one account: renamed, saved with the PIN it already has, and deactivated. All of
// them change the one row, and an input that leaves the PIN blank keeps the digest.
TEST_F(ControllerSignIn, EditingAnAccountKeepsItsRowAndWithoutAPinItsDigest) {
  const auto controller = start(demoWithSampleData());
  signIn(*controller, UserRole::owner);
  const UserAccount before = *storedUser(*controller, "cash_001");
  ASSERT_FALSE(before.branchId.has_value());  // demonstration accounts have no branch

  // Renamed, no PIN given: the digest stays.
  ASSERT_TRUE(waitForTask(controller->saveStaffMember({.userId = QStringLiteral("cash_001"),
                                                       .username = QStringLiteral("cashier"),
                                                       .displayName = QStringLiteral("Kofi"),
                                                       .pin = QStringLiteral("  ")})));
  // Saved again with the PIN it already has: allowed (the account itself is excepted).
  ASSERT_TRUE(waitForTask(controller->saveStaffMember({.userId = QStringLiteral("cash_001"),
                                                       .username = QStringLiteral("cashier"),
                                                       .displayName = QStringLiteral("Kofi"),
                                                       .pin = kCashierPin})))
      << controller->statusMessage().toStdString();
  // Read after two saves, the first with a PIN of two spaces, which counts as none given. The
  // digest must match the old PIN after both.
  const UserAccount renamed = *storedUser(*controller, "cash_001");
  EXPECT_EQ(renamed.displayName, QStringLiteral("Kofi"));
  // An edit keeps the missing branch as it is, whereas a newly made account gets the terminal's
  // branch.
  EXPECT_FALSE(renamed.branchId.has_value());
  EXPECT_TRUE(PinDigest::verify(kCashierPin, *renamed.pinHash).matches);

  // Deactivated: one row still, and its PIN opens nothing.
  ASSERT_TRUE(waitForTask(controller->saveStaffMember({.userId = QStringLiteral("cash_001"),
                                                       .username = QStringLiteral("cashier"),
                                                       .displayName = QStringLiteral("Kofi"),
                                                       .isActive = false})));
  // The inactive account stays in the staff list, which still has four entries, and drops out of
  // the available users, who are now three.
  EXPECT_EQ(controller->staffUsers().size(), 4u);
  EXPECT_FALSE(storedUser(*controller, "cash_001")->isActive);
  EXPECT_EQ(controller->availableUsers().size(), 3u);
  const std::vector<AuditEvent> deactivated = auditEvents(*controller, "staff.deactivated");
  ASSERT_EQ(deactivated.size(), 1u);
  EXPECT_EQ(detailsOf(deactivated[0]), JsonMap({{"username", "cashier"}}));
  // One for each of the three saves: the one that deactivates is recorded as an update and, in
  // addition, as a deactivation.
  EXPECT_EQ(auditEvents(*controller, "staff.updated").size(), 3u);
  controller->logout();
  EXPECT_FALSE(controller->authenticateByPin(kCashierPin));

  // One queued change of the account: each save replaced the one before.
  const std::vector<SyncTask> tasks = liveTasks(*controller, "user");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(json::decode(tasks[0].payloadJson())["isActive"], false);
  // Three saves and one live task: the second and the third each replaced the task queued before
  // them, which makes two events.
  EXPECT_EQ(auditEvents(*controller, "sync_queue.superseded").size(), 2u);
}

// The demonstration admin (the demonstration owner keeps the shop, and
// keeps "Settings").
TEST_F(ControllerSignIn, AnOperatorWhoEditsTheirOwnAccountWorksOnWithItAsSaved) {
  const auto controller = start(demoWithSampleData());
  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("2468")));
  // Makes sure the admin holds the right to begin with. Otherwise its absence after the save would
  // prove nothing.
  ASSERT_TRUE(controller->canManageSettings());
  ASSERT_TRUE(waitForTask(controller->saveStaffMember(
      {.userId = QStringLiteral("adm_001"),
       .username = QStringLiteral("admin"),
       .displayName = QStringLiteral("Ama Admin"),
       .role = UserRole::admin,
       .permissions = StaffPermissionSet{StaffPermission::userManagement}})))
      << controller->statusMessage().toStdString();
  // No new sign-in lies between the save and these checks: the operator at the counter is
  // exchanged for the saved account, so a right given up stops counting at once.
  EXPECT_EQ(controller->currentUser()->displayName, QStringLiteral("Ama Admin"));
  EXPECT_FALSE(controller->canManageSettings());
  EXPECT_TRUE(controller->canManageUsers());
}

// A PIN is optional for a new account. Without one no digest is made up: the account exists, has
// nothing to sign in with, and the audit says that no PIN was set.
TEST_F(ControllerSignIn, ANewAccountWithoutAPinHasNoDigest) {
  const auto controller = start(demoWithSampleData());
  signIn(*controller, UserRole::owner);
  ASSERT_TRUE(waitForTask(controller->saveStaffMember(
      {.username = QStringLiteral("yaw"), .displayName = QStringLiteral("Yaw")})));
  std::optional<UserAccount> saved;
  for (const UserAccount& user : controller->staffUsers()) {
    if (user.username == QStringLiteral("yaw")) saved = user;
  }
  ASSERT_TRUE(saved.has_value());
  EXPECT_FALSE(saved->pinHash.has_value());
  EXPECT_EQ(auditEvents(*controller, "staff.pin_reset").size(), 0u);
  EXPECT_EQ(detailsOf(auditEvents(*controller, "staff.created")[0])["pinChanged"], false);
}

// Each refused save is compared by row counts before and after, with the few rows a refusal is
// meant to write taken out of the comparison.
TEST_F(ControllerSignIn, RefusedStaffSavesStoreNothing) {
  const auto controller = start(demoWithSampleData());
  struct Case {
    UserRole role;
    VelmorantController::StaffMemberInput input;
    QString failure;
  };
  // Fills in a username and display name where a row gives none, so that the row shows just what
  // is wrong with it. The rows about blank names do not go through it.
  const auto named = [](VelmorantController::StaffMemberInput input) {
    if (input.username.isEmpty()) input.username = QStringLiteral("ama");
    if (input.displayName.isEmpty()) input.displayName = QStringLiteral("Ama");
    return input;
  };
  forEachCase<Case>(
      {
          {UserRole::owner,
           {.username = "  ", .displayName = "Ama"},
           "Staff username and display name are required"},
          {UserRole::owner,
           {.username = "ama", .displayName = " "},
           "Staff username and display name are required"},
          {UserRole::owner, named({.pin = QStringLiteral("12a4")}), "PIN must be exactly 4 digits"},
          {UserRole::owner, named({.pin = QStringLiteral("12345")}),
           "PIN must be exactly 4 digits"},
          {UserRole::owner, named({.pin = QStringLiteral("1357")}),
           "PIN is already assigned to another active operator"},
          {UserRole::owner, named({.userId = QStringLiteral("adm_001"), .pin = kOwnerPin}),
           "PIN is already assigned to another active operator"},
          {UserRole::cashier, named({}), "Staff save requires User management permission"},
      },
      [&](const Case& c) {
        // Comes before the counts are taken, so that what the sign-in itself writes is not
        // mistaken for a trace of the refused save. It leaves the terminal's failure count alone:
        // the two counted refusals still add up to 2 at the end.
        signIn(*controller, c.role);
        const auto rowsBefore = rowCounts(*controller);
        const std::size_t eventsBefore = auditEvents(*controller).size();
        EXPECT_FALSE(waitForTask(controller->saveStaffMember(c.input)));
        EXPECT_EQ(controller->statusMessage(), QStringLiteral("Staff save failed: ") + c.failure);
        auto rowsAfter = rowCounts(*controller);
        // A refused permission is audited; a PIN refused as already assigned
        // counts against the terminal like a failed sign-in (stored count
        // and audit), since it tells that somebody has that PIN.
        const bool refusedPermission = c.role == UserRole::cashier;
        // Recognised by the expected sentence, so a change of that wording has to be followed here
        // or the expected rows no longer fit.
        const bool countedAsFailure = c.failure.startsWith(QStringLiteral("PIN is already"));
        const bool audited = refusedPermission || countedAsFailure;
        // Takes the one expected event out again. After that the tables must have the same number
        // of rows as before the save.
        rowsAfter["audit_events"] -= audited ? 1 : 0;
        // The first counted refusal may add the terminal's row and the second just changes it, so
        // the number of rows in this table is not compared. The count it holds is checked after
        // the loop.
        if (countedAsFailure) rowsAfter["terminal_pin_locks"] = rowsBefore.at("terminal_pin_locks");
        EXPECT_EQ(rowsAfter, rowsBefore);
        EXPECT_EQ(auditEvents(*controller).size(), eventsBefore + (audited ? 1 : 0));
      });
  EXPECT_EQ(auditEvents(*controller, "access.denied").size(), 1u);
  const std::vector<AuditEvent> failures = auditEvents(*controller, "auth.pin_failed");
  // From the two rows with the owner's PIN, one for a new account and one for the existing admin.
  // The rows refused for the form of the PIN are not counted.
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(detailsOf(failures[1])["reason"], "pin_already_assigned");
  EXPECT_EQ(Access::store(*controller).getTerminalPinLock()->consecutiveFailures, 2);
}

// Probing PINs through the staff page is a guess like any other: five
// "already assigned" refusals lock the terminal, for sign-ins and for
// further PINs alike.
TEST_F(ControllerSignIn, PinsRefusedAsAlreadyAssignedLockTheTerminal) {
  const auto controller = start(demoWithSampleData());
  // A manager changing their own account is within their rights, so the PIN is the one thing left
  // that can be refused.
  signIn(*controller, UserRole::manager);
  // Tries to set `pin` on the account the fixture signed in and returns the refusal. It expects
  // each save to fail, including the last one, whose PIN is free.
  const auto saveOwnPin = [&](const QString& pin) {
    EXPECT_FALSE(waitForTask(controller->saveStaffMember({.userId = QStringLiteral("user_manager"),
                                                          .username = "manager",
                                                          .displayName = "Test manager",
                                                          .role = UserRole::manager,
                                                          .pin = pin})));
    return controller->statusMessage();
  };
  const QString assigned = QStringLiteral(
      "Staff save failed: PIN is already assigned to another active "
      "operator");
  // The fifth refusal sets the lock but still reads "already assigned". The time left appears from
  // the next save on.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(saveOwnPin(kOwnerPin), assigned);
  // A PIN nobody has is refused like a taken one: the lock is answered before the accounts are
  // searched, so no more can be learnt from the reply.
  EXPECT_EQ(saveOwnPin(QStringLiteral("8642")),
            QStringLiteral("Staff save failed: ") + tryAgainIn("2m 0s"));
  EXPECT_EQ(auditEvents(*controller, "auth.pin_failed").size(), 5u);
  // One lock, although the same PIN was tried five times. Five sign-ins with one PIN give two, the
  // second for the PIN itself.
  EXPECT_EQ(auditEvents(*controller, "auth.pin_locked").size(), 1u);
  controller->logout();
  EXPECT_FALSE(controller->authenticateByPin(kOwnerPin));
  EXPECT_EQ(controller->statusMessage(), tryAgainIn("2m 0s"));
}

// Nobody changes an account above their own role, hands out a higher role
// or a permission they do not hold; only an owner changes an owner, or
// another account of the owner's own role. The refusal names its reason, is
// audited, and changes nothing.
TEST_F(ControllerSignIn, StaffChangesStayWithinTheOperatorsOwnRoleAndPermissions) {
  const auto controller = start(demoWithSampleData());
  struct Case {
    const char* name;
    UserRole operatorRole;
    // Replaces the permissions of the operator at the counter for this row. Without a value the
    // operator works with what the role gives.
    std::optional<StaffPermissionSet> operatorPermissions;
    VelmorantController::StaffMemberInput input;
    // Also decides the expected result: null means the save must succeed, and the row ends there.
    const char* refusal;               // none: saved
    const char* reason = nullptr;      // the refusal's audited reason, when checked
    const char* operatorId = nullptr;  // a stored account at the counter, else a new one
  };
  // The owner's account as it is stored, so a row states just the change it attempts. Role and
  // name are kept, and a refusal is then about whose account it is.
  const auto owner = [](VelmorantController::StaffMemberInput input) {
    input.userId = QStringLiteral("own_001");
    input.username = QStringLiteral("owner");
    input.displayName = QStringLiteral("Store Owner");
    input.role = UserRole::owner;
    return input;
  };
  // Uses the id for username and display name as well and sets it over any userId in `input`. The
  // rows for new_admin and new_manager therefore name an id that is not stored yet, which makes
  // them creations.
  const auto account = [](const char* id, UserRole role,
                          VelmorantController::StaffMemberInput input = {}) {
    input.userId = QString::fromLatin1(id);
    input.username = QString::fromLatin1(id);
    input.displayName = QString::fromLatin1(id);
    input.role = role;
    return input;
  };
  // May manage staff but holds neither Refund nor Settings. With it the rows show that giving a
  // permission, directly or through a role's defaults, needs holding it.
  const StaffPermissionSet managing{StaffPermission::userManagement, StaffPermission::sell};
  const char* const ownerAboveManager =
      "The account of Store Owner (owner) is above your role (manager): you cannot change it.";
  const char* const peerManager =
      "The account of Store Manager (manager) has your own role: only a higher role can change "
      "it.";
  // All rows share one shop, so a saved row changes what later ones find. The order counts:
  // mgr_001 has to be active for the row in which it is the operator, and is deactivated in a
  // later row. 8642 is refused several times before the cashier gets it, so none of those refusals
  // may have stored it.
  forEachCase<Case>(
      {
          {"a manager resets the owner's PIN", UserRole::manager, std::nullopt,
           owner({.pin = QStringLiteral("8642")}), ownerAboveManager,
           "account_role_above_operator"},
          {"a manager deactivates the owner", UserRole::manager, std::nullopt,
           owner({.isActive = false}), ownerAboveManager},
          {"a manager makes themselves owner", UserRole::manager, std::nullopt,
           account("user_manager", UserRole::owner),
           "You cannot give the role owner: it is above your own (manager).",
           "role_above_operator"},
          {"a manager creates an admin", UserRole::manager, std::nullopt,
           account("new_admin", UserRole::admin, {.userId = std::nullopt}),
           "You cannot give the role admin: it is above your own (manager)."},
          {"an admin edits the owner", UserRole::admin, std::nullopt, owner({}),
           "The account of Store Owner (owner) is above your role (admin): you cannot change it."},
          {"a manager gives a peer a new PIN", UserRole::manager, std::nullopt,
           account("mgr_001", UserRole::manager, {.pin = QStringLiteral("8642")}), peerManager,
           "account_role_same_as_operator"},
          {"a manager deactivates a peer", UserRole::manager, std::nullopt,
           account("mgr_001", UserRole::manager, {.isActive = false}), peerManager,
           "account_role_same_as_operator"},
          {"a manager demotes a peer", UserRole::manager, std::nullopt,
           account("mgr_001", UserRole::cashier), peerManager, "account_role_same_as_operator"},
          {"an admin edits another admin", UserRole::admin, std::nullopt,
           account("adm_001", UserRole::admin),
           "The account of Store Admin (admin) has your own role: only an owner can change it.",
           "account_role_same_as_operator"},
          {"a manager grants what they lack", UserRole::manager, managing,
           account("cash_001", UserRole::cashier,
                   {.permissions =
                        StaffPermissionSet{StaffPermission::sell, StaffPermission::settings}}),
           "You cannot give the Settings permission: you do not hold it yourself.",
           "permission_not_held"},
          {"a manager grants a role whose defaults they lack", UserRole::manager, managing,
           account("cash_001", UserRole::manager),
           "You cannot give the Refund permission: you do not hold it yourself."},
          {"a manager edits a cashier", UserRole::manager, std::nullopt,
           account("cash_001", UserRole::cashier, {.pin = QStringLiteral("8642")}), nullptr},
          {"a manager keeps a cashier's permission they lack", UserRole::manager, managing,
           account("cash_001", UserRole::cashier), nullptr},
          {"a manager creates a manager", UserRole::manager, std::nullopt,
           account("new_manager", UserRole::manager, {.userId = std::nullopt}), nullptr},
          {"an owner edits the owner", UserRole::owner, std::nullopt, owner({}), nullptr},
          {"an admin creates an admin", UserRole::admin, std::nullopt,
           account("new_admin", UserRole::admin, {.userId = std::nullopt}), nullptr},
          {"a manager edits their own account", UserRole::manager, std::nullopt,
           account("mgr_001", UserRole::manager), nullptr, nullptr, "mgr_001"},
          {"an admin edits a manager", UserRole::admin, std::nullopt,
           account("mgr_001", UserRole::manager, {.isActive = false}), nullptr},
          {"an owner edits an admin", UserRole::owner, std::nullopt,
           account("adm_001", UserRole::admin, {.pin = QStringLiteral("9753")}), nullptr},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // Gives an operator made for the test, with an account of its own. For a row with
        // operatorId the stored account takes its place, as editing oneself needs the operator and
        // the edited account to be the same.
        UserAccount operatorAccount = signIn(*controller, c.operatorRole);
        if (c.operatorId != nullptr) {
          for (const UserAccount& user : controller->staffUsers()) {
            if (user.id == QLatin1String(c.operatorId)) operatorAccount = user;
          }
          ASSERT_EQ(operatorAccount.id, QLatin1String(c.operatorId));
        }
        operatorAccount.permissions = c.operatorPermissions;
        // Set directly in the controller's state: the permissions of the row then apply to the
        // operator without being saved to the account.
        Access::state(*controller).currentUser = operatorAccount;
        const auto rowsBefore = rowCounts(*controller);
        // The rows share one audit trail, so the refusals before this row are counted first and
        // exactly one more is expected.
        const std::size_t deniedBefore = auditEvents(*controller, "access.denied").size();
        EXPECT_EQ(waitForTask(controller->saveStaffMember(c.input)), c.refusal == nullptr)
            << controller->statusMessage().toStdString();
        // The checks below are for refusals. A successful save writes an account, a task and
        // events, so its row counts do differ.
        if (c.refusal == nullptr) return;
        EXPECT_EQ(controller->statusMessage(),
                  QStringLiteral("Staff save failed: ") + QString::fromUtf8(c.refusal));
        auto rowsAfter = rowCounts(*controller);
        // The audited refusal is the one row that may be added. An account, a task or a raised
        // failure count written beside it would show in the comparison.
        rowsAfter["audit_events"] -= 1;
        EXPECT_EQ(rowsAfter, rowsBefore);
        const std::vector<AuditEvent> denied = auditEvents(*controller, "access.denied");
        ASSERT_EQ(denied.size(), deniedBefore + 1);
        EXPECT_EQ(detailsOf(denied.back())["operatorRole"],
                  userRoleName(c.operatorRole).toStdString());
        // The same permission in each refusal, even where the operator holds it. Which rule was
        // broken is told by the reason.
        EXPECT_EQ(detailsOf(denied.back())["requiredPermission"], "userManagement");
        if (c.reason != nullptr) {
          EXPECT_EQ(detailsOf(denied.back())["reason"], c.reason);
        }
      });
  // The owner's PIN is the one it had.
  controller->logout();
  // The old PIN still opening the terminal shows two things: no refused row stored another one for
  // the owner, and the refusals by role did not lock the terminal.
  EXPECT_TRUE(controller->authenticateByPin(kOwnerPin));
}

// Account, queue and audit trail change together in a staff save. When the new task cannot be
// stored, the task it was to replace must be live again and the account must read as after the
// last successful save.
TEST_F(ControllerSignIn, AStaffSaveThatCannotBeQueuedLeavesAccountAndQueueAsTheyWere) {
  const auto controller = start(demoWithSampleData());
  signIn(*controller, UserRole::owner);
  // Puts a task for the account in the queue, so that the next save has one to replace. Without
  // it, nothing would show whether the replacing is undone.
  ASSERT_TRUE(waitForTask(controller->saveStaffMember(
      {.userId = QStringLiteral("mgr_001"), .username = "manager", .displayName = "Abena"})));
  const std::vector<SyncTask> queued = liveTasks(*controller, "user");
  ASSERT_EQ(queued.size(), 1u);
  const auto rowsBefore = rowCounts(*controller);
  const std::size_t eventsBefore = auditEvents(*controller).size();

  // Lets the save get as far as queueing and fail there. The steps before it, such as setting the
  // older task aside, then have to be rolled back.
  Access::store(*controller)
      .connection()
      .exec(
          "CREATE TEMP TRIGGER refuse_tasks BEFORE INSERT ON sync_tasks "
          "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  // Reported as a failed save with a status, where the same database error in a PIN sign-in
  // reaches the caller as an exception.
  EXPECT_FALSE(waitForTask(controller->saveStaffMember({.userId = QStringLiteral("mgr_001"),
                                                        .username = "manager",
                                                        .displayName = "Abena Boateng",
                                                        .isActive = false})));
  // Just the beginning is compared, since what follows is not fixed by this test.
  EXPECT_TRUE(controller->statusMessage().startsWith(QStringLiteral("Staff save failed: ")));
  EXPECT_EQ(rowCounts(*controller), rowsBefore);
  // No event is left either: the trail does not speak of an update or a deactivation that was not
  // stored.
  EXPECT_EQ(auditEvents(*controller).size(), eventsBefore);
  // Equal to the copy taken before, so the first save's task is still the one that will be sent,
  // with its content unchanged.
  EXPECT_EQ(liveTasks(*controller, "user"), queued);
  EXPECT_EQ(storedUser(*controller, "mgr_001")->displayName, QStringLiteral("Abena"));
  EXPECT_TRUE(storedUser(*controller, "mgr_001")->isActive);
}

}  // namespace
}  // namespace velmorant
