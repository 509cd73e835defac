// PIN sign-in and logout. Each attempt verifies the PIN once against every
// active account's digest; that one pass answers the shared-PIN question and
// the sign-in itself. Failures are counted per PIN value by the PIN service
// and, whatever the PIN, per terminal here; the terminal's count and lock
// are stored with each attempt's audit, so a restart gives no new tries.

#include "auth/pin_auth_service.h"
#include "core_domain/clock.h"
#include "core_domain/crash/crash_log.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/text_utils.h"
#include "data_local/staff/terminal_pin_lock_table.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_internal.h"
#include "providers/velmorant_controller_state.h"

#include <QStringList>

namespace velmorant {

namespace {

const QString kInvalidPinFormat = QStringLiteral("Enter a valid 4-digit operator PIN.");
const QString kSharedPin = QStringLiteral(
    "PIN is assigned to more than one active operator in this tenant/store/branch. Ask an admin "
    "to reset one PIN.");
const QString kLoginFailed =
    QStringLiteral("Login failed. Check the 4-digit operator PIN and try again.");
const QString kJustLocked = QStringLiteral("Too many PIN attempts. PIN locked temporarily.");
const QString kNoStockAlerts = QStringLiteral("No stock alerts");
const QString kManagerSignsInFirst = QStringLiteral(
    "This shop was just restored from a backup, and an owner, admin or manager signs in "
    "first. Ask one of them to sign in; then sign in with your PIN.");

// One verification pass of a 4-digit PIN over the staff of the terminal's
// scope as stored now (`signIn`), every row of it.
PinMatchPass matchStoredStaff(PinSignInRule signIn, const QString& pin) {
  return PinAuthService(std::move(signIn)).matchPin(pin);
}

}  // namespace

bool VelmorantController::authenticateByPin(const QString& pin) {
  // A locked terminal answers with the time left before anything else is
  // looked at: the PIN's form, its own lock and the shared-PIN question.
  const UtcDateTime now = Clock::now();
  const PinAuthAttemptStatus terminal = m_state->terminalPinLock.status(now);
  if (!terminal.allowed) {
    finishPlainOperation(terminal.retryMessage(now));
    return false;
  }
  const QString trimmed = trimText(pin);
  if (!PinAuthService::isFourDigitPin(trimmed)) {
    finishPlainOperation(kInvalidPinFormat);
    return false;
  }

  PinAuthService& auth = *m_state->authService;
  const PinAuthAttemptStatus pinStatus = auth.statusForPin(trimmed);
  if (!pinStatus.allowed) {
    finishPlainOperation(pinStatus.retryMessage(now));
    return false;
  }
  const PinMatchPass pass = auth.matchPin(trimmed);
  reportUncheckablePins(pass.uncheckable());
  // A shared PIN is a set-up fault, not a guess: refused, never counted.
  if (pass.isShared()) {
    finishPlainOperation(kSharedPin);
    return false;
  }

  // A restored shop's first sign-in is a manager's or above: a cashier's
  // right PIN is turned away with the reason, and is no wrong PIN.
  if (awaitsFirstSignInAfterRestore()) {
    const std::vector<PinMatch> matches = pass.inScopeMatches();
    if (matches.size() == 1 && !mayMakeFirstSignInAfterRestore(auth.rule(), matches.front().user)) {
      finishPlainOperation(kManagerSignsInFirst);
      return false;
    }
  }

  const PinSignInResult result = auth.signIn(pass);
  if (result.outcome == PinSignInOutcome::signedIn && result.user) {
    completeSignIn(*result.user, trimmed, result.needsRehash);
    return true;
  }

  const bool pinLocked = result.outcome == PinSignInOutcome::failedAndLocked;
  const bool terminalLocked = recordPinFailure(
      QStringLiteral("no_match"), pinLocked ? result.status.lockedUntil : std::nullopt);
  finishPlainOperation(terminalLocked || pinLocked ? kJustLocked : kLoginFailed);
  return false;
}

void VelmorantController::reportUncheckablePins(const std::vector<UserAccount>& accounts) {
  for (const UserAccount& user : accounts) {
    if (!m_state->reportedUncheckablePins.emplace(user.id, user.pinHash.value_or(QString()))
             .second) {
      continue;
    }
    writeSanitizedCrashEntry(
        m_state->config.crashLogPath(),
        QStringLiteral("Staff account ") + user.id +
            QStringLiteral(" has a stored PIN digest that is not checked: it names more memory "
                           "or passes than a PIN check may take, or cannot be read. No PIN "
                           "signs this account in until it is given a new one."));
  }
}

bool VelmorantController::needsNewPin(const UserAccount& user) const {
  return !isBlank(user.pinHash) && !PinDigest::isCheckable(*user.pinHash);
}

void VelmorantController::restoreTerminalPinLock() {
  const UtcDateTime now = Clock::now();
  try {
    const std::optional<StoredTerminalPinLock> stored = m_state->store->getTerminalPinLock();
    if (!stored) return;
    m_state->terminalPinLock = TerminalPinLock::restored(
        stored->consecutiveFailures, stored->locksWithoutSuccess, stored->lockedUntil, now);
  } catch (const StateError&) {
    // A lock whose end cannot be read is held as the longest lock.
    m_state->terminalPinLock =
        TerminalPinLock::restored(0, 0, now.addSeconds(TerminalPinLock::kLongestLockSeconds), now);
  }
}

void VelmorantController::storeTerminalPinLock() {
  const TerminalPinLock& lock = m_state->terminalPinLock;
  m_state->store->saveTerminalPinLock({.consecutiveFailures = lock.consecutiveFailures(),
                                       .locksWithoutSuccess = lock.locksWithoutSuccess(),
                                       .lockedUntil = lock.lockedUntil()});
}

bool VelmorantController::recordPinFailure(const QString& reason,
                                           const std::optional<UtcDateTime>& pinLockedUntil) {
  TerminalPinLock& lock = m_state->terminalPinLock;
  const int failuresInARow = lock.consecutiveFailures() + 1;
  const bool terminalLocked = lock.recordFailure(Clock::now());
  const QString deviceId = m_state->syncContext.deviceId;
  const QString entityType = QStringLiteral("terminal");
  m_state->repository->runInImmediateTransaction([&] {
    storeTerminalPinLock();
    JsonMap failed = JsonMap::object();
    failed["reason"] = reason.toStdString();
    failed["consecutiveFailures"] = failuresInARow;
    failed["terminalLocked"] = terminalLocked;
    recordAuditEvent(failed, deviceId, entityType, QStringLiteral("auth.pin_failed"));
    if (terminalLocked) {
      JsonMap locked = JsonMap::object();
      locked["lockScope"] = "terminal";
      locked["lockedUntil"] = json::time(lock.lockedUntil());
      locked["locksWithoutSuccess"] = lock.locksWithoutSuccess();
      recordAuditEvent(locked, deviceId, entityType, QStringLiteral("auth.pin_locked"));
    }
    if (pinLockedUntil) {
      JsonMap locked = JsonMap::object();
      locked["lockScope"] = "pinValue";
      locked["lockedUntil"] = json::time(*pinLockedUntil);
      recordAuditEvent(locked, deviceId, entityType, QStringLiteral("auth.pin_locked"));
    }
  });
  return terminalLocked;
}

void VelmorantController::completeSignIn(const UserAccount& user, const QString& pin,
                                         bool rehashPin) {
  UserAccount signedIn = user;
  if (rehashPin) {
    // A digest of an older form or cost is replaced while the PIN is at
    // hand; the service is rebuilt so the next sign-in sees the new one.
    signedIn.pinHash = PinAuthService::hashPin(pin);
    signedIn.pin.reset();
    const PreparedMutableSyncMutation mutation = m_state->syncCoordinator->prepareMutableMutation(
        signedIn.id, QStringLiteral("user"), SyncOperation::update, staffSyncPayload(signedIn),
        userRoleName(signedIn.role), signedIn.id);
    commitMutableRecordChange(mutation, [&] { m_state->repository->saveUser(signedIn); });
    refreshAuthService();
  }

  // A shift that cannot be opened leaves the terminal as it was before the
  // attempt; the store's error reaches the page.
  const SyncContext& context = m_state->syncContext;
  const std::optional<UserAccount> previousUser = m_state->currentUser;
  const std::optional<SessionRecord> previousSession = m_state->activeSession;
  try {
    m_state->currentUser = signedIn;
    m_state->activeSession = m_state->repository->getCurrentSession({.tenantId = context.tenantId,
                                                                     .storeId = context.storeId,
                                                                     .deviceId = context.deviceId,
                                                                     .operatorId = signedIn.id});
    ensureSession();
  } catch (...) {
    m_state->currentUser = previousUser;
    m_state->activeSession = previousSession;
    throw;
  }

  const QString summary = stockLoginAlertSummary();
  const QString status = !m_state->stockAlertsEnabled || summary == kNoStockAlerts
                             ? signedIn.displayName + QStringLiteral(" signed in.")
                             : QStringLiteral("Welcome ") + signedIn.displayName +
                                   QStringLiteral(". Stock alerts: ") + summary;
  JsonMap details = JsonMap::object();
  details["role"] = userRoleName(signedIn.role).toStdString();
  details["method"] = "pin_only";
  // The success clears the terminal's lock, stored with the sign-in's audit.
  m_state->terminalPinLock.recordSuccess();
  m_state->repository->runInImmediateTransaction([&] {
    storeTerminalPinLock();
    recordAuditEvent(details, signedIn.id, QStringLiteral("user"), QStringLiteral("auth.login"));
    // The first sign-in after a restore ends its waiting.
    recordFirstSignInAfterRestore();
  });
  m_state->restoreAwaitingFirstSignIn.reset();
  finishPlainOperation(status);
}

PinAuthAttemptStatus VelmorantController::authStatusForPin(const QString& pin) {
  return PinAuthAttemptStatus::stricter(m_state->authService->statusForPin(pin),
                                        m_state->terminalPinLock.status(Clock::now()));
}

bool VelmorantController::hasAmbiguousActivePin(const QString& pin) const {
  const QString trimmed = trimText(pin);
  return PinAuthService::isFourDigitPin(trimmed) &&
         matchStoredStaff(signInRule(), trimmed).isShared();
}

bool VelmorantController::isPinAlreadyAssigned(const QString& pin,
                                               const std::optional<QString>& exceptUserId,
                                               bool ignoreSeedUsers) const {
  const QString trimmed = trimText(pin);
  if (!PinAuthService::isFourDigitPin(trimmed)) return false;
  for (const PinMatch& match : matchStoredStaff(signInRule(), trimmed).inScopeMatches()) {
    if (exceptUserId && PinSignInRule::sameUserId(match.user.id, *exceptUserId)) continue;
    if (ignoreSeedUsers && isSampleUserId(match.user.id)) continue;
    return true;
  }
  return false;
}

std::vector<UserAccount> VelmorantController::availableUsers() const {
  std::vector<UserAccount> users = staffUsers();
  std::erase_if(users, [](const UserAccount& user) { return !user.isActive; });
  return users;
}

QString VelmorantController::tenantLoginScopeLabel() const {
  const SyncContext& context = m_state->syncContext;
  QStringList ids;
  for (const QString* id : {&context.tenantId, &context.storeId, &context.branchId}) {
    if (!isBlank(*id)) ids.append(*id);
  }
  switch (m_state->config.tenantOperatingMode()) {
    case TenantOperatingMode::singleTenant:
      return QStringLiteral("PIN scope: this shop terminal");
    case TenantOperatingMode::multiTenant:
      return QStringLiteral("PIN scope: tenant/store/branch ") + ids.join(QStringLiteral(" / "));
    case TenantOperatingMode::saasTenant:
      break;
  }
  return QStringLiteral("PIN scope: SaaS tenant/store/branch ") + ids.join(QStringLiteral(" / "));
}

void VelmorantController::logout() {
  m_state->activeSession.reset();
  m_state->currentUser.reset();
  // The selected customer belongs to the cart of the one signing out: the
  // next cashier starts with neither.
  m_state->cart.clear();
  m_state->selectedCustomerId.reset();
  finishPlainOperation(QStringLiteral("Logged out"));
}

}  // namespace velmorant
