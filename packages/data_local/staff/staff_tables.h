#pragma once

// The staff, shift and cash tables: `scoped_users`, `sessions` and
// `cash_movements`. Their operations are members of SqliteLocalStore (and
// PosRepository); this header holds their filters, the scoped key, the
// stored forms of permission lists and of PINs.
//
// Every filter below keeps, for a given value, only rows whose column equals
// it exactly (an empty text matches only empty text, a NULL column never
// matches); a value left absent does not filter.

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

struct UserAccount;
struct SessionRecord;
struct CashMovement;
enum class StaffPermission;
template <typename T>
class OrderedSet;

// getAllUsers / listUsers: no branch filter.
struct UserFilter {
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> deviceId{};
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

// Plain PINs of older accounts turned into digests together (in one read of
// the staff, one upgrade of a file): each PIN text becomes one digest, so
// accounts that shared a plain PIN hold the same digest text and are seen to
// share it without the PIN (a PIN two active accounts share signs neither
// in). A plain PIN that opens a digest another account of the same read
// already holds (one of `heldDigests`, each checked once for each PIN text)
// takes that very digest, for the same reason: the PIN is that account's
// too.
class PlainPinDigests {
 public:
  explicit PlainPinDigests(const std::vector<QString>& heldDigests = {});

  // As storedPinDigest, a plain PIN's digest made once for all its accounts.
  std::optional<QString> storedDigest(const std::optional<QString>& plainPin,
                                      const std::optional<QString>& pinHash);

 private:
  // The held digests the sign-in can check, each once.
  std::vector<QString> m_held;
  QHash<QString, QString> m_made;
};

}  // namespace velmorant
