#pragma once

#include "core_domain/staff/user_account.h"
#include "core_domain/sync/sync_context.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

// The tenant, store and branch a PIN sign-in opens, matched as the sign-in
// matches them: each value of an account matches the scope's when either is
// unknown (see isUnknown) or both are equal.
struct PinSignInScope {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};

  // The tenant, store and branch of a shop's sync scope.
  static PinSignInScope of(const SyncContext& scope) {
    return {.tenantId = scope.tenantId, .storeId = scope.storeId, .branchId = scope.branchId};
  }

  // Absent or blank, or, upper-cased, containing "REPLACE_ME" or equal to
  // "TENANT_DEMO", "STORE_DEMO", "BRANCH_DEMO" or "DEVICE_DEMO".
  static bool isUnknown(const std::optional<QString>& value);

  // Whether the account's tenant, store and branch match this scope's.
  bool holds(const UserAccount& user) const;
};

// Why an account of the accounts a sign-in matches PINs against cannot sign
// in with a PIN.
enum class PinSignInBar {
  switchedOff,     // the account is not active
  noCheckablePin,  // it holds no digest the sign-in checks (none, or one never computed)
  outOfScope,      // its tenant, store or branch is not the scope's
  sharedPin,       // another active account of the scope holds the same digest
};

// Who can sign in with a PIN to one shop: the PIN sign-in's own rule, over
// the accounts it matches PINs against and the scope it matches them in.
// An account signs in when it is active, holds a digest the sign-in checks
// (PinDigest::isCheckable; the store keeps a plain PIN of an older file as
// its digest), lies in the scope, and no other active account of the scope
// holds the very same digest text: a PIN that opens two accounts of the
// scope signs neither in. Demonstration accounts are accounts like any
// other here: the sign-in lets them in when they are active.
//
// Two digests of one PIN are told apart only by the PIN itself (each has its
// salt), so a PIN shared under two different digests is found only when
// somebody signs in with it; the sign-in then refuses it as shared.
//
// One account is one account, whatever rows hold it: rows of one user id
// (ids equal once trimmed, as a recovery from the cloud reads them) that
// agree on all that signs in and what it may do (tenant, store, branch,
// PIN digest, role, active flag and permissions) are that one account, the
// first of them in list order standing for it; its other rows are not
// among accounts(). Active rows of one user id in the scope that disagree
// on any of those are a split account (splitAccounts): the person would
// sign in, or be changed, by whichever row was read. A switched-off row
// beside an active one splits nothing, as the sign-in never reads it (the
// identity repair of an earlier version's file leaves the row it moved
// so, in the scope it left).
class PinSignInRule {
 public:
  PinSignInRule(std::vector<UserAccount> rows, PinSignInScope scope);

  // The accounts, each once, in list order.
  const std::vector<UserAccount>& accounts() const { return m_accounts; }
  const PinSignInScope& scope() const { return m_scope; }

  // Active, with a digest the sign-in checks: an account the sign-in puts a
  // PIN to, wherever it lies.
  static bool holdsCheckablePin(const UserAccount& user);

  // What keeps `user` (one of accounts(), or that account as it would be
  // saved) from signing in; none when it signs in.
  std::optional<PinSignInBar> barTo(const UserAccount& user) const;
  bool signsIn(const UserAccount& user) const { return !barTo(user); }
  // The accounts that sign in, in list order.
  std::vector<UserAccount> accountsThatSignIn() const;
  // Each account of the scope held in active rows that disagree, as those
  // rows in list order; in the order of their first rows.
  std::vector<std::vector<UserAccount>> splitAccounts() const;

  // Whether two user ids are the id of one account: equal once trimmed.
  static bool sameUserId(const QString& a, const QString& b);
  // Whether two rows hold the same account: of one user id, with the same
  // tenant, store, branch, PIN digest, role, active flag and permissions.
  static bool rowsOfOneAccount(const UserAccount& a, const UserAccount& b);

 private:
  std::vector<UserAccount> m_accounts;
  PinSignInScope m_scope;
};

}  // namespace velmorant
