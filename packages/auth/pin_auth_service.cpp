#include "auth/pin_auth_service.h"

#include "core_domain/clock.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/text_utils.h"

namespace velmorant {

std::vector<PinMatch> PinMatchPass::inScopeMatches() const {
  std::vector<PinMatch> found;
  for (const PinMatch& match : m_matches) {
    if (match.inScope) found.push_back(match);
  }
  return found;
}

bool PinMatchPass::isShared() const {
  int count = 0;
  for (const PinMatch& match : m_matches) {
    if (match.inScope && ++count > 1) return true;
  }
  return false;
}

PinAuthService::PinAuthService(std::vector<UserAccount> users, std::optional<QString> tenantId,
                               std::optional<QString> storeId, std::optional<QString> branchId)
    : m_users(std::move(users)),
      m_tenantId(std::move(tenantId)),
      m_storeId(std::move(storeId)),
      m_branchId(std::move(branchId)) {}

bool PinAuthService::isFourDigitPin(const QString& pin) {
  if (pin.size() != 4) return false;
  for (const QChar c : pin) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

QString PinAuthService::hashPin(const QString& pin) { return PinDigest::hash(pin); }

QString PinAuthService::attemptKeyFor(const QString& pin) {
  return QStringLiteral("pin:") + PinDigest::legacySha256(trimText(pin));
}

bool PinAuthService::isUnknownScope(const std::optional<QString>& value) {
  if (isBlank(value)) return true;
  const QString upper = value->toUpper();
  return upper.contains(QLatin1String("REPLACE_ME")) || upper == u"TENANT_DEMO" ||
         upper == u"STORE_DEMO" || upper == u"BRANCH_DEMO" || upper == u"DEVICE_DEMO";
}

PinAuthAttemptStatus PinAuthService::statusForPin(const QString& pin) {
  return statusFor(attemptKeyFor(pin));
}

PinAuthAttemptStatus PinAuthService::statusFor(const QString& attemptKey) {
  const auto lock = m_lockedUntil.constFind(attemptKey);
  if (lock == m_lockedUntil.constEnd()) return PinAuthAttemptStatus::open();
  if (*lock > Clock::now()) {
    return PinAuthAttemptStatus::locked(*lock, PinAuthLockScope::pinValue);
  }
  m_lockedUntil.remove(attemptKey);
  m_failedAttempts.remove(attemptKey);
  return PinAuthAttemptStatus::open();
}

PinMatchPass PinAuthService::matchPin(const QString& pin) const {
  const QString trimmed = trimText(pin);
  PinMatchPass pass;
  pass.m_attemptKey = attemptKeyFor(trimmed);
  for (const UserAccount& user : m_users) {
    if (!user.isActive || isBlank(user.pinHash)) continue;
    const PinDigest::Verification check = PinDigest::verify(trimmed, *user.pinHash);
    if (!check.matches) continue;
    pass.m_matches.push_back(
        {.user = user, .inScope = matchesCurrentScope(user), .needsRehash = check.needsRehash});
  }
  return pass;
}

std::vector<UserAccount> PinAuthService::activeMatchesForPin(const QString& pin) const {
  std::vector<UserAccount> users;
  for (const PinMatch& match : matchPin(pin).inScopeMatches()) users.push_back(match.user);
  return users;
}

PinSignInResult PinAuthService::signIn(const PinMatchPass& pass) {
  const QString& key = pass.attemptKey();
  const PinAuthAttemptStatus before = statusFor(key);
  if (!before.allowed) {
    return {.outcome = PinSignInOutcome::refusedWhileLocked, .status = before};
  }

  const std::vector<PinMatch> inScope = pass.inScopeMatches();
  if (inScope.size() == 1) {
    m_failedAttempts.remove(key);
    m_lockedUntil.remove(key);
    return {.outcome = PinSignInOutcome::signedIn,
            .user = inScope.front().user,
            .needsRehash = inScope.front().needsRehash,
            .status = PinAuthAttemptStatus::open()};
  }

  const int failures = ++m_failedAttempts[key];
  if (failures >= kMaxFailedAttempts) {
    const UtcDateTime until = Clock::now().addSeconds(kLockDurationSeconds);
    m_lockedUntil.insert(key, until);
    return {.outcome = PinSignInOutcome::failedAndLocked,
            .status = PinAuthAttemptStatus::locked(until, PinAuthLockScope::pinValue)};
  }
  return {.outcome = PinSignInOutcome::failed, .status = PinAuthAttemptStatus::open()};
}

std::optional<UserAccount> PinAuthService::authenticateByPin(const QString& pin) {
  if (!statusForPin(pin).allowed) return std::nullopt;
  return signIn(matchPin(pin)).user;
}

bool PinAuthService::matchesCurrentScope(const UserAccount& user) const {
  const auto same = [](const std::optional<QString>& mine, const std::optional<QString>& theirs) {
    return isUnknownScope(mine) || isUnknownScope(theirs) || *mine == *theirs;
  };
  return same(m_tenantId, user.tenantId) && same(m_storeId, user.storeId) &&
         same(m_branchId, user.branchId);
}

}  // namespace velmorant
