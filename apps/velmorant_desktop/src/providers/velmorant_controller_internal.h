#pragma once

// Small helpers and names shared by several of VelmorantController's area
// files. Only the controller's own sources include this header.

#include "auth/pin_sign_in_rule.h"
#include "core_domain/json_map.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace velmorant {

// Entity types of the sync queue and of audit events.
inline const QString kSaleEntityType = QStringLiteral("sale");
inline const QString kStockMovementEntityType = QStringLiteral("stock_movement");
inline const QString kStoreEntityType = QStringLiteral("store");

// The audit event of a join that gave the computer the default settings of a
// scope that had none (the link file carries no settings): until the shop's
// tax and payment settings are saved on this computer after it, the settings
// page says they are still to be set (shopSetupGaps).
inline const QString kJoinDefaultSettingsEventType = QStringLiteral("settings.defaults.loaded");

// The owner email a first cloud link makes the shop's owner account for,
// as the restore's question and Settings show it (awaitsOwnerEmailCheck):
// the member of the restore's audit event that says its question named the
// copy's email, and the event of a keeper who saved it in Settings.
inline constexpr const char* kOwnerEmailShownKey = "cloudOwnerEmailShown";
inline const QString kOwnerEmailSeenEventType = QStringLiteral("cloud_link.owner_email_seen");

// The restore that set this computer up, as the audit log of its scope
// records it (VelmorantController::placedRestore): the row of its latest
// "backup.restore_placed" event, none when the log holds none, and what
// that event recorded, an empty object when there is nothing to read.
struct PlacedRestore {
  std::optional<std::int64_t> row{};
  JsonMap details = JsonMap::object();
};

// `email` trimmed when a first cloud link can take it and the screens can
// show it exactly as it is sent: well formed, one line without invisible
// characters, at most 254 characters. None otherwise.
std::optional<QString> shownOwnerEmail(const std::optional<QString>& email);
// Why a well-formed `email` is not shown so ("holds a line break or an
// invisible character, which no screen shows", or that it is longer than
// 254 characters); none when it is, and when it is no email address at all.
std::optional<QString> unshownOwnerEmailReason(const std::optional<QString>& email);

inline bool isOwnerOrAdmin(const UserAccount& user) {
  return user.role == UserRole::owner || user.role == UserRole::admin;
}

// An owner, admin or manager: who may adopt held changes, repair the cloud
// link and make the first sign-in after a restore.
inline bool isManagerOrAbove(const UserAccount& user) {
  return isOwnerOrAdmin(user) || user.role == UserRole::manager;
}

class PosRepository;

// Who can sign in with a PIN to the shop a file holds in `scope`: the
// accounts of its tenant, store and device, as the sign-in of a terminal of
// that scope is built over them, matched in its tenant, store and branch
// (velmorant_controller_staff.cpp, like those below).
PinSignInRule signInRuleOf(const PosRepository& repository, const SyncContext& scope);

// The account of user `id` (ids compared trimmed) as the sign-in of
// `signIn`, over the staff `repository` holds, reads it: the one that signs
// in; else, of those in the scope, the one stored under the account's own
// key (the row every save writes), else the first active one, else the
// first; else the first in another scope. One of signIn.accounts(), or
// null when it holds no account of that id.
const UserAccount* staffAccountOf(const PinSignInRule& signIn, const PosRepository& repository,
                                  const QString& id);
// Each account of `signIn` once, as staffAccountOf reads it, in list order.
std::vector<UserAccount> staffAccountsOnce(const PinSignInRule& signIn,
                                           const PosRepository& repository);

// Who keeps the shop among its accounts. Only an account that can sign in
// (the sign-in's rule) and holds both "User management" and "Settings" keeps
// it: an owner when one of those is an owner; else an admin (a shop made by
// set-up, whose first account is an admin), and there the admin the set-up
// made stands above the other admins while she keeps it.
struct ShopKeeping {
  // None: nobody above manager keeps the shop.
  std::optional<UserRole> role{};
  // In a shop kept by an admin: the account the set-up made, while it keeps
  // the shop.
  std::optional<UserAccount> setUpAdmin{};

  // Whether `user` acts as the shop's keeper: any owner; an admin when no
  // owner keeps the shop, and then only the set-up admin while there is one.
  bool isKeptBy(const UserAccount& user) const;
  // Who that is, after "Only ": "an owner of the shop", "an admin of the
  // shop "Ama Gold"" or "Ama Mensah, who set up the shop "Ama Gold","
  // (the shop's name only when given).
  QString keeperTitle(const QString& shopName = {}) const;
};

// The keeping among the accounts of `signIn`, given the id of the admin the
// shop's set-up made (none when unknown).
ShopKeeping shopKeeping(const PinSignInRule& signIn, const std::optional<QString>& setUpAdminId);

// "an owner", "an admin", "a manager", "a cashier".
QString withArticle(UserRole role);

// Why `operatorAccount` may not change `account` on the staff page, as the
// audit names it: "account_role_above_operator" (only an owner changes an
// owner), "account_role_same_as_operator" (another account of their own
// role, unless they are an owner, or the set-up admin of a shop an admin
// keeps); none when they may.
std::optional<QString> accountChangeRefusal(const UserAccount& operatorAccount,
                                            const UserAccount& account, const ShopKeeping& keeping);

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
