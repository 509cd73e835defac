/*
 * Reduces stored rows to one entry per account and answers, without being given a PIN, who can
 * sign in. The constructor drops repeated rows; barTo, splitAccounts and accountsThatSignIn then
 * read the list it built. Two kinds of sameness are used: rowsOfOneAccount compares what decides a
 * sign-in and ignores the device, while sameAccount compares place and device and ignores the
 * digest.
 */
#include "auth/pin_sign_in_rule.h"

#include "core_domain/security/pin_digest.h"
#include "core_domain/text_utils.h"

#include <QHash>

#include <algorithm>

namespace velmorant {

namespace {

// The same stored account: its rows of one tenant, store, branch and device.
bool sameAccount(const UserAccount& a, const UserAccount& b) {
  // Digest, role and active flag are left out, so that an edited copy of an account given to barTo
  // still counts as itself and not as another holder of its digest.
  return PinSignInRule::sameUserId(a.id, b.id) && a.tenantId == b.tenantId &&
         a.storeId == b.storeId && a.branchId == b.branchId && a.deviceId == b.deviceId;
}

// The same effective permissions, in whatever order a row lists them.
bool holdTheSamePermissions(const UserAccount& a, const UserAccount& b) {
  const StaffPermissionSet mine = a.effectivePermissions();
  const StaffPermissionSet theirs = b.effectivePermissions();
  // Both tests are needed: size alone would pass {A, B} against {A, C}, containment alone {A}
  // against {A, B}.
  return mine.size() == theirs.size() &&
         std::all_of(mine.begin(), mine.end(),
                     [&](StaffPermission permission) { return theirs.contains(permission); });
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
    // This does not carry over from one pair to the next: stores A and B each match an unknown
    // store, but not one another.
    return isUnknown(mine) || isUnknown(theirs) || *mine == *theirs;
  };
  return same(tenantId, user.tenantId) && same(storeId, user.storeId) &&
         same(branchId, user.branchId);
}

PinSignInRule::PinSignInRule(std::vector<UserAccount> rows, PinSignInScope scope)
    : m_scope(std::move(scope)) {
  m_accounts.reserve(rows.size());
  // The accounts kept so far of each user id, by their place in the list.
  QHash<QString, std::vector<std::size_t>> kept;
  for (UserAccount& row : rows) {
    // The trimmed id is the key, so ids that sameUserId calls equal share one list, and a row is
    // compared only with kept rows of its own id.
    std::vector<std::size_t>& ofId = kept[trimText(row.id)];
    if (std::any_of(ofId.begin(), ofId.end(),
                    [&](std::size_t at) { return rowsOfOneAccount(m_accounts[at], row); })) {
      continue;
    }
    // Taken before the push, the size is the place the row is about to get.
    ofId.push_back(m_accounts.size());
    m_accounts.push_back(std::move(row));
  }
}

bool PinSignInRule::sameUserId(const QString& a, const QString& b) {
  return a == b || trimText(a) == trimText(b);
}

bool PinSignInRule::rowsOfOneAccount(const UserAccount& a, const UserAccount& b) {
  return sameUserId(a.id, b.id) && a.tenantId == b.tenantId && a.storeId == b.storeId &&
         a.branchId == b.branchId && a.pinHash == b.pinHash && a.role == b.role &&
         a.isActive == b.isActive && holdTheSamePermissions(a, b);
}

bool PinSignInRule::holdsCheckablePin(const UserAccount& user) {
  return user.isActive && !isBlank(user.pinHash) && PinDigest::isCheckable(*user.pinHash);
}

std::optional<PinSignInBar> PinSignInRule::barTo(const UserAccount& user) const {
  // The first bar that applies is the one reported: a switched-off account outside the scope gives
  // switchedOff.
  if (!user.isActive) return PinSignInBar::switchedOff;
  if (!holdsCheckablePin(user)) return PinSignInBar::noCheckablePin;
  if (!m_scope.holds(user)) return PinSignInBar::outOfScope;
  for (const UserAccount& other : m_accounts) {
    if (sameAccount(other, user) || !other.isActive || !m_scope.holds(other)) continue;
    // The digest of user is known to be present here, so two accounts without a PIN are not taken
    // for sharing one.
    if (other.pinHash == user.pinHash) return PinSignInBar::sharedPin;
  }
  return std::nullopt;
}

std::vector<std::vector<UserAccount>> PinSignInRule::splitAccounts() const {
  std::vector<std::vector<UserAccount>> byId;
  QHash<QString, std::size_t> placeOf;
  for (const UserAccount& user : m_accounts) {
    if (!user.isActive || !m_scope.holds(user)) continue;
    const QString id = trimText(user.id);
    auto place = placeOf.constFind(id);
    if (place == placeOf.constEnd()) {
      // The size before the new group is added is that group's place: 0 for the first id, 1 for
      // the second.
      place = placeOf.insert(id, byId.size());
      byId.emplace_back();
    }
    byId[*place].push_back(user);
  }
  // Rows of one id that the constructor kept apart differ in something it compares, so two in a
  // group mean a split. Single rows are erased only at the end, as earlier removal would shift the
  // places in placeOf.
  std::erase_if(byId, [](const std::vector<UserAccount>& rows) { return rows.size() < 2; });
  return byId;
}

std::vector<UserAccount> PinSignInRule::accountsThatSignIn() const {
  std::vector<UserAccount> found;
  for (const UserAccount& user : m_accounts) {
    if (signsIn(user)) found.push_back(user);
  }
  return found;
}

}  // namespace velmorant
