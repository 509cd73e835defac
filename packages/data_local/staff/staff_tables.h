#pragma once

// The staff, shift and cash tables: `scoped_users`, `sessions` and
// `cash_movements`. Their operations are members of SqliteLocalStore (and
// PosRepository); this header holds their filters, the scoped key, the
// stored forms of permission lists and of PINs.
//
// Every filter below keeps, for a given value, only rows whose column equals
// it exactly (an empty text matches only empty text, a NULL column never
// matches); a value left absent does not filter.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace velmorant {

struct UserAccount;
struct SessionRecord;
struct CashMovement;
enum class StaffPermission;
template <typename T>
class OrderedSet;
class SqliteLocalStore;

// getAllUsers / listUsers: no branch filter.
struct UserFilter {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> deviceId{};
  // The row stored under this key (userScopedKey) only.
  std::optional<QString> scopedKey{};
};

// The store's getCurrentSession.
struct SessionFilter {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<QString> operatorId{};
};

// The repository's getCurrentSession: the branch never narrows the search.
struct CurrentSessionFilter {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> deviceId{};
  std::optional<QString> operatorId{};
};

// getOrCreateOpenSession: the scope of the session and its operator.
struct OpenSessionScope {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  QString operatorId{};
};

// getAllSessions / listSessions: no branch filter.
struct SessionListFilter {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> deviceId{};
};

// getCashMovements / listCashMovements.
struct CashMovementFilter {
  std::optional<QString> sessionId{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
};

// "<tenant>::<store>::<branch>::<device>::<id>"; an absent scope id gives
// empty text and nothing is trimmed.
QString userScopedKey(const UserAccount& user);

// The stored permission list: NULL without an explicit set, else the value
// names in ascending order as a compact JSON array ('[]' for an empty set).
std::optional<QString> permissionsJsonFor(
    const std::optional<OrderedSet<StaffPermission>>& permissions);
// Reads a stored permission list; never fails. NULL, blank text, unreadable
// JSON or a value other than an array give no explicit set; otherwise the
// trimmed texts that name a permission exactly form the set (which may be
// empty); other elements are skipped.
std::optional<OrderedSet<StaffPermission>> permissionsFromJson(const std::optional<QString>& text);

// The PIN digest a stored account keeps. The store never keeps a plain PIN:
// a digest that is present and not blank is kept; otherwise a plain PIN that
// is present and not blank becomes its digest (PinDigest::hash); otherwise
// the digest value stays as it was.
std::optional<QString> storedPinDigest(const std::optional<QString>& plainPin,
                                       const std::optional<QString>& pinHash);

// A digest an active account holds, and the tenant and store it holds it in.
struct HeldPinDigest {
  QString digest;
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
};

// Plain PINs of older accounts turned into digests together (in one read of
// the staff, one upgrade of a file): each PIN text of one tenant and store
// becomes one digest, so accounts of a shop that shared a plain PIN hold the
// same digest text and are seen to share it without the PIN (a PIN two
// active accounts share signs neither in). A plain PIN of the operator's
// form (four ASCII digits) that opens a digest an active account of the
// same tenant and store already holds (one of the held digests) takes that
// very digest, for the same reason: the PIN is that account's too.
//
// Each such check is a memory-hard pass, and a changed file may hold many
// plain PINs and digests: one conversion makes at most kMaxChecks of them,
// in the order the PINs come; a PIN met after that becomes a digest of its
// own, whose sharing the PIN sign-in still finds when the PIN is typed (it
// signs neither account in).
class PlainPinDigests {
 public:
  static constexpr int kMaxChecks = 16;

  explicit PlainPinDigests(const std::vector<HeldPinDigest>& held = {});

  // As storedPinDigest, a plain PIN's digest made once for all the
  // accounts of `tenantId` and `storeId` that hold it.
  std::optional<QString> storedDigest(const std::optional<QString>& plainPin,
                                      const std::optional<QString>& pinHash,
                                      const std::optional<QString>& tenantId = std::nullopt,
                                      const std::optional<QString>& storeId = std::nullopt);

 private:
  using Shop = std::tuple<std::optional<QString>, std::optional<QString>>;
  // The held digests the sign-in can check, each once for each shop.
  std::vector<HeldPinDigest> m_held;
  std::map<std::tuple<Shop, QString>, QString> m_made;
  int m_checks = 0;
};

// In a shop file about to become a restored shop: an account held in more
// than one row of one tenant, store, branch and device (ids equal once
// trimmed), one of them active, is the row stored under the key of its own
// fields (userScopedKey; the row every save writes). Its other rows are
// stale copies an earlier version's moves left (or a changer added); each
// that differs from the keyed row is written to match it, in one
// transaction of its own. An account with no keyed row, or with more than
// one (ids apart only by blanks), is left as it is. How many rows were
// written.
std::int64_t matchStaleAccountRowsToTheirKeyedRow(SqliteLocalStore& store);

}  // namespace velmorant
