#pragma once

// Small helpers and names shared by several of VelmorantController's area
// files. Only the controller's own sources include this header.

#include "core_domain/json_map.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace velmorant {

// Entity types of the sync queue and of audit events.
inline const QString kSaleEntityType = QStringLiteral("sale");
inline const QString kStockMovementEntityType = QStringLiteral("stock_movement");
inline const QString kStoreEntityType = QStringLiteral("store");

inline bool isOwnerOrAdmin(const UserAccount& user) {
  return user.role == UserRole::owner || user.role == UserRole::admin;
}

// The account is active, not a sample account, and has a PIN: somebody who
// can sign in (velmorant_controller_staff.cpp, like the two below).
bool canSignInWithPin(const UserAccount& user);

// The role of the account that keeps the shop among `accounts`: an owner
// when one of them who can sign in is an owner, else an admin when one is an
// admin (a shop made by set-up, whose first account is an admin); none when
// nobody above manager can sign in.
std::optional<UserRole> shopKeeperRole(const std::vector<UserAccount>& accounts);

// Why `operatorAccount` may not change `account` on the staff page, as the
// audit names it: "account_role_above_operator" (only an owner changes an
// owner), "account_role_same_as_operator" (another account of their own
// role, unless they are an owner); none when they may.
std::optional<QString> accountChangeRefusal(const UserAccount& operatorAccount,
                                            const UserAccount& account);

// A new admin account of `scope` for `displayName` (its username made from
// the name), with the role's permissions and a digest of `pin`: the first
// account of a shop made by set-up, or the person who joins a computer to a
// shop (velmorant_controller_onboarding.cpp).
UserAccount newAdminAccount(const QString& displayName, const QString& pin,
                            const SyncContext& scope, UtcDateTime now);

// An audit event's details: a JSON object of the given entries, in order.
inline JsonMap detailsOf(std::initializer_list<std::pair<const char*, JsonMap>> entries) {
  JsonMap details = JsonMap::object();
  for (const auto& [key, value] : entries) details[key] = value;
  return details;
}

}  // namespace velmorant
