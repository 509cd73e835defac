#include "auth/pin_sign_in_rule.h"

#include "core_domain/security/pin_digest.h"
#include "core_domain/text_utils.h"

namespace velmorant {

namespace {

// The same stored account: one row of the staff table.
bool sameAccount(const UserAccount& a, const UserAccount& b) {
  return a.id == b.id && a.tenantId == b.tenantId && a.storeId == b.storeId &&
         a.branchId == b.branchId && a.deviceId == b.deviceId;
}

}  // namespace

bool PinSignInScope::isUnknown(const std::optional<QString>& value) {
  if (isBlank(value)) return true;
  const QString upper = value->toUpper();
  return upper.contains(QLatin1String("REPLACE_ME")) || upper == u"TENANT_DEMO" ||
         upper == u"STORE_DEMO" || upper == u"BRANCH_DEMO" || upper == u"DEVICE_DEMO";
}

bool PinSignInScope::holds(const UserAccount& user) const {
  const auto same = [](const std::optional<QString>& mine, const std::optional<QString>& theirs) {
    return isUnknown(mine) || isUnknown(theirs) || *mine == *theirs;
  };
  return same(tenantId, user.tenantId) && same(storeId, user.storeId) &&
         same(branchId, user.branchId);
}

PinSignInRule::PinSignInRule(std::vector<UserAccount> accounts, PinSignInScope scope)
    : m_accounts(std::move(accounts)), m_scope(std::move(scope)) {}

bool PinSignInRule::holdsCheckablePin(const UserAccount& user) {
  return user.isActive && !isBlank(user.pinHash) && PinDigest::isCheckable(*user.pinHash);
}

std::optional<PinSignInBar> PinSignInRule::barTo(const UserAccount& user) const {
  if (!user.isActive) return PinSignInBar::switchedOff;
  if (!holdsCheckablePin(user)) return PinSignInBar::noCheckablePin;
  if (!m_scope.holds(user)) return PinSignInBar::outOfScope;
  for (const UserAccount& other : m_accounts) {
    if (sameAccount(other, user) || !other.isActive || !m_scope.holds(other)) continue;
    if (other.pinHash == user.pinHash) return PinSignInBar::sharedPin;
  }
  return std::nullopt;
}

std::vector<UserAccount> PinSignInRule::accountsThatSignIn() const {
  std::vector<UserAccount> found;
  for (const UserAccount& user : m_accounts) {
    if (signsIn(user)) found.push_back(user);
  }
  return found;
}

}  // namespace velmorant
