/*
 * Staff accounts, work sessions and cash movements are read from and written to their SQLite
 * tables here. Reads go through a statement, a row reader and a hydrate function; writes bind a
 * record's fields in the order of a column list and run an upsert. Accounts need more care than
 * the other two: their key is built from scope and id, their permissions become JSON text, and a
 * plain PIN is turned into a digest on save and also on read. One account may sit in several rows,
 * so both the save and a separate matching pass bring such rows into line. The repository methods
 * at the end forward to the store, which holds the logic.
 */
#include "data_local/staff/staff_tables.h"

#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include "core_domain/clock.h"
#include "core_domain/json_map.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/staff/cash_movement.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QStringList>

#include <algorithm>

namespace velmorant {

namespace {

// The order here is a contract with saveUser, which binds one value per column by position. Adding
// or moving a column means changing the binder chain there in the same way, or values land in the
// wrong columns.
const std::vector<const char*> kUserColumns = {
    "scoped_key", "user_id",   "username",        "display_name", "role",
    "tenant_id",  "store_id",  "branch_id",       "device_id",    "pin",
    "pin_hash",   "is_active", "permissions_json"};

// Same order as the binder chain in saveSession.
const std::vector<const char*> kSessionColumns = {
    "id",        "operator_id", "tenant_id",     "store_id",     "branch_id",     "device_id",
    "opened_at", "closed_at",   "opening_float", "closing_cash", "expected_cash", "notes"};

// Same order as the binder chain in saveCashMovement.
const std::vector<const char*> kCashMovementColumns = {
    "id",        "session_id", "operator_id", "tenant_id",   "store_id", "branch_id",
    "device_id", "type",       "amount",      "occurred_at", "reason",   "notes"};

// A user as stored, with what the read needs to replace a plain PIN.
struct StoredUser {
  UserAccount user;
  // The SQLite rowid, used to address the row in updates. It still finds the row when scoped_key
  // no longer agrees with the other fields.
  std::int64_t rowId = 0;
};

// Needs a query that selects rowid AS stored_row_id next to the star, because SELECT * alone does
// not return an implicit rowid. The plain PIN and the digest are both passed on as stored;
// replacing the PIN is left to getAllUsers.
StoredUser hydrateUser(const RecordRowReader& row) {
  UserAccount user{
      .id = row.requiredText("user_id"),
      .username = row.requiredText("username"),
      .displayName = row.requiredText("display_name"),
      .role = userRoleFromName(row.requiredText("role")),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .pin = row.optionalText("pin"),
      .pinHash = row.optionalText("pin_hash"),
      .isActive = row.flag("is_active", true),
      .permissions = permissionsFromJson(row.optionalText("permissions_json")),
  };
  return StoredUser{std::move(user), row.requiredInteger("stored_row_id")};
}

// A missing closed_at comes back as an empty closedAt, which is how an open session is told from a
// closed one.
SessionRecord hydrateSession(const RecordRowReader& row) {
  return SessionRecord{
      .id = row.requiredText("id"),
      .operatorId = row.requiredText("operator_id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .openedAt = row.requiredTime("opened_at"),
      .closedAt = row.optionalTime("closed_at"),
      .openingFloat = row.requiredNumber("opening_float"),
      .closingCash = row.requiredNumber("closing_cash"),
      .expectedCash = row.requiredNumber("expected_cash"),
      .notes = row.optionalText("notes"),
  };
}

// The type is read as optional text, so a NULL there is left to cashMovementTypeFromName to
// settle, while id, session, operator, amount and time are required.
CashMovement hydrateCashMovement(const RecordRowReader& row) {
  return CashMovement{
      .id = row.requiredText("id"),
      .sessionId = row.requiredText("session_id"),
      .operatorId = row.requiredText("operator_id"),
      .tenantId = row.optionalText("tenant_id"),
      .storeId = row.optionalText("store_id"),
      .branchId = row.optionalText("branch_id"),
      .deviceId = row.optionalText("device_id"),
      .type = cashMovementTypeFromName(row.optionalText("type")),
      .amount = row.requiredNumber("amount"),
      .occurredAt = row.requiredTime("occurred_at"),
      .reason = row.optionalText("reason"),
      .notes = row.optionalText("notes"),
  };
}

}  // namespace

// Joins tenant, store, branch, device and id, with a missing part written as empty text. Tenant
// t1, store s1, no branch, device d1 and user u7 give "t1::s1::::d1::u7". A missing part and an
// empty one therefore give the same key, and the id goes in untrimmed, so "u7" and " u7" have
// different keys.
QString userScopedKey(const UserAccount& user) {
  const QString separator = QStringLiteral("::");
  return user.tenantId.value_or(QString()) + separator + user.storeId.value_or(QString()) +
         separator + user.branchId.value_or(QString()) + separator +
         user.deviceId.value_or(QString()) + separator + user.id;
}

// No permission set and an empty set are kept apart: the first is stored as NULL, the second as an
// empty list.
std::optional<QString> permissionsJsonFor(const std::optional<StaffPermissionSet>& permissions) {
  if (!permissions) return std::nullopt;
  QStringList names;
  for (StaffPermission permission : *permissions) names.push_back(staffPermissionName(permission));
  // Sorting makes the text depend only on which permissions are held, not on the iteration order
  // of the set.
  std::sort(names.begin(), names.end());
  return json::encode(json::textList(names));
}

// Reverse of permissionsJsonFor, tolerant of bad input. Blank text, text that does not parse and
// JSON that is not an array all give no set. Within an array, elements that are not strings and
// names that are not recognised are skipped, so an array holding only such elements gives an empty
// set, not a missing one.
std::optional<StaffPermissionSet> permissionsFromJson(const std::optional<QString>& text) {
  if (isBlank(text)) return std::nullopt;
  JsonMap decoded;
  try {
    decoded = json::decode(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!decoded.is_array()) return std::nullopt;
  StaffPermissionSet permissions;
  for (const JsonMap& element : decoded) {
    if (!element.is_string()) continue;
    if (auto permission = staffPermissionFromName(trimText(json::toQString(element)))) {
      permissions.insert(*permission);
    }
  }
  return permissions;
}

// An existing digest wins over a plain PIN, which is hashed only when the digest is blank. When
// both are blank the digest is returned as it came, so NULL stays NULL.
std::optional<QString> storedPinDigest(const std::optional<QString>& plainPin,
                                       const std::optional<QString>& pinHash) {
  if (!isBlank(pinHash)) return pinHash;
  if (!isBlank(plainPin)) return PinDigest::hash(*plainPin);
  return pinHash;
}

// Keeps only digests that can be checked, and each one once per tenant and store, so that a
// duplicate does not use up one of the limited checks in storedDigest. The same digest under
// another store is kept as its own entry, because the lookup compares tenant and store.
PlainPinDigests::PlainPinDigests(const std::vector<HeldPinDigest>& held) {
  for (const HeldPinDigest& entry : held) {
    if (isBlank(entry.digest) || !PinDigest::isCheckable(entry.digest)) continue;
    if (std::any_of(m_held.begin(), m_held.end(), [&](const HeldPinDigest& kept) {
          return kept.digest == entry.digest && kept.tenantId == entry.tenantId &&
                 kept.storeId == entry.storeId;
        })) {
      continue;
    }
    m_held.push_back(entry);
  }
}

// Finds the digest to store for a plain PIN, preferring one already held in the same tenant and
// store over a new one. It tries the results of earlier calls first, then the held digests, and
// hashes only if neither gives a match. Accounts of one shop with the same plain PIN thus end up
// with the same digest text.
std::optional<QString> PlainPinDigests::storedDigest(const std::optional<QString>& plainPin,
                                                     const std::optional<QString>& pinHash,
                                                     const std::optional<QString>& tenantId,
                                                     const std::optional<QString>& storeId) {
  if (!isBlank(pinHash) || isBlank(plainPin)) return storedPinDigest(plainPin, pinHash);
  // The shop is part of the memo key, so a result found for one store is not reused for the same
  // PIN in another.
  const std::tuple<Shop, QString> made{Shop{tenantId, storeId}, *plainPin};
  if (const auto found = m_made.find(made); found != m_made.end()) return found->second;
  std::optional<QString> digest;
  // A PIN of any other form skips the comparison and goes straight to hashing.
  if (PinDigest::isFourDigitPin(*plainPin)) {
    for (const HeldPinDigest& held : m_held) {
      // These are optionals, so two missing store ids count as the same store, while a missing one
      // and an empty one differ.
      if (held.tenantId != tenantId || held.storeId != storeId) continue;
      // The count belongs to the object and runs on across calls. Once it reaches kMaxChecks,
      // later PINs not yet in the memo get a digest of their own without being compared.
      if (m_checks >= kMaxChecks) break;
      ++m_checks;
      if (PinDigest::verify(*plainPin, held.digest).matches) {
        digest = held.digest;
        break;
      }
    }
  }
  // The early return has ruled out a filled digest and a blank PIN, so this call takes the hashing
  // branch and the dereference below has a value.
  if (!digest) digest = storedPinDigest(plainPin, pinHash);
  m_made.emplace(made, *digest);
  return digest;
}

// Copies the account data of the row whose key fits its fields onto the other rows of the same
// account, and returns the number of rows written. For example, if row 3 has the fitting key and
// row 8 is the same account under an old key, row 8 takes over the name, role, digest, active flag
// and permissions of row 3, and the result is 1.
std::int64_t matchStaleAccountRowsToTheirKeyedRow(SqliteLocalStore& store) {
  struct Row {
    StoredUser stored;
    bool keyed = false;
  };
  std::int64_t written = 0;
  // Reading and updating share one immediate transaction, which takes the write lock at the start,
  // so no other connection can change the rows between the comparison and the copy.
  store.runInImmediateTransaction([&] {
    SQLite::Statement query(store.connection(),
                            "SELECT rowid AS stored_row_id, * FROM scoped_users ORDER BY rowid");
    std::vector<Row> rows =
        RecordRowReader(query, "scoped_users").readAll([](const RecordRowReader& row) {
          StoredUser stored = hydrateUser(row);
          // A row is keyed when its stored key equals the one rebuilt from its present fields; a
          // row whose scope changed without its key fails this.
          const bool keyed = row.requiredText("scoped_key") == userScopedKey(stored.user);
          return Row{std::move(stored), keyed};
        });
    // Ends the read before the same table is updated.
    query.reset();
    // The rows of each account: one tenant, store, branch and device, and
    // user ids equal once trimmed.
    using Account = std::tuple<std::optional<QString>, std::optional<QString>,
                               std::optional<QString>, std::optional<QString>, QString>;
    // Holds pointers into rows, so that vector must not grow or be reordered from here on.
    std::map<Account, std::vector<const Row*>> accounts;
    for (const Row& row : rows) {
      const UserAccount& user = row.stored.user;
      accounts[{user.tenantId, user.storeId, user.branchId, user.deviceId, trimText(user.id)}]
          .push_back(&row);
    }
    // The key and the four scope columns are not in the list: the target row keeps its own key,
    // and the scope is equal within an account already.
    SQLite::Statement match(store.connection(),
                            "UPDATE scoped_users SET (user_id, username, display_name, role, pin, "
                            "pin_hash, is_active, permissions_json) = (SELECT user_id, username, "
                            "display_name, role, pin, pin_hash, is_active, permissions_json FROM "
                            "scoped_users WHERE rowid = ?1) WHERE rowid = ?2");
    for (const auto& [account, held] : accounts) {
      // An account with a single row has nothing to match, and one whose rows are all inactive is
      // left as it is.
      if (held.size() < 2 || std::none_of(held.begin(), held.end(), [](const Row* row) {
            return row->stored.user.isActive;
          })) {
        continue;
      }
      // The copy needs one unambiguous source. With no keyed row there is none, and there can be
      // two: ids "u7" and " u7" in one scope fall into the same account after trimming, yet each
      // can fit its own key.
      if (std::count_if(held.begin(), held.end(), [](const Row* row) { return row->keyed; }) != 1) {
        continue;
      }
      const Row& keyed =
          **std::find_if(held.begin(), held.end(), [](const Row* row) { return row->keyed; });
      for (const Row* stale : held) {
        // Rows already equal to the source are neither rewritten nor counted.
        if (stale->keyed || stale->stored.user == keyed.stored.user) continue;
        // SQLite accepts new bindings only after a statement that has run is reset.
        match.reset();
        RecordRowBinder(match).integer(keyed.stored.rowId).integer(stale->stored.rowId);
        written += match.exec();
      }
    }
  });
  return written;
}

// ---- SqliteLocalStore: staff, shifts and cash ----

std::vector<UserAccount> SqliteLocalStore::getAllUsers(const UserFilter& filter) {
  // A filter field left empty is bound as NULL and switches its condition off, so an empty filter
  // lists all accounts. This is not a pure read: rows that hold a plain PIN are updated on the
  // way, so the database must be writable when there are any.
  SQLite::Statement query(connection(),
                          "SELECT rowid AS stored_row_id, * FROM scoped_users "
                          "WHERE (?1 IS NULL OR tenant_id = ?1) "
                          "AND (?2 IS NULL OR store_id = ?2) "
                          "AND (?3 IS NULL OR device_id = ?3) "
                          "AND (?4 IS NULL OR scoped_key = ?4) "
                          "ORDER BY display_name ASC");
  // The call order gives the parameter numbers ?1 to ?4; each is used twice in the SQL but bound
  // once.
  RecordRowBinder(query)
      .text(filter.tenantId)
      .text(filter.storeId)
      .text(filter.deviceId)
      .text(filter.scopedKey);
  std::vector<StoredUser> stored = RecordRowReader(query, "scoped_users").readAll(hydrateUser);
  // The select is finished before the updates below touch its table.
  query.reset();

  // Older data may still hold a plain PIN: it is replaced by its digest in
  // place before the account is handed out.
  std::vector<UserAccount> users;
  users.reserve(stored.size());
  // A plain PIN is put to the digests of the active accounts of its shop
  // read with it.
  std::vector<HeldPinDigest> held;
  // The digests are gathered only if some row has a PIN to replace; otherwise the helper starts
  // empty and is not consulted.
  if (std::any_of(stored.begin(), stored.end(),
                  [](const StoredUser& entry) { return entry.user.pin.has_value(); })) {
    for (const StoredUser& entry : stored) {
      const UserAccount& user = entry.user;
      // Only accounts that passed the filter are in the list, so a narrow filter also narrows the
      // digests a PIN can be matched with.
      if (user.isActive && user.pinHash)
        held.push_back({*user.pinHash, user.tenantId, user.storeId});
    }
  }
  // One object serves the whole list, so its memo and its check limit span all accounts of this
  // read. If two accounts of one store hold the same plain PIN, the second gets the digest found
  // or made for the first.
  PlainPinDigests digests(held);
  for (StoredUser& entry : stored) {
    UserAccount& user = entry.user;
    // Tests for presence, not content: a blank PIN is cleared as well, and the stored digest is
    // then written back unchanged.
    if (user.pin) {
      const std::optional<QString> digest =
          digests.storedDigest(user.pin, user.pinHash, user.tenantId, user.storeId);
      SQLite::Statement rewrite(connection(),
                                "UPDATE scoped_users SET pin = NULL, pin_hash = ? WHERE rowid = ?");
      RecordRowBinder(rewrite).text(digest).integer(entry.rowId);
      rewrite.exec();
      // Keeps the returned account equal to the row just written, so callers receive the digest
      // and not the PIN.
      user.pin = std::nullopt;
      user.pinHash = digest;
    }
    users.push_back(std::move(user));
  }
  return users;
}

// Writes the row under the account's own key first, then brings other rows of the same account to
// the same state. An account that has neither a PIN nor a digest also clears the digest in those
// other rows.
void SqliteLocalStore::saveUser(const UserAccount& user) {
  // Built on the first call and reused, since the table and columns are fixed.
  static const std::string sql = wholeRecordUpsertSql("scoped_users", kUserColumns, "scoped_key");
  // Worked out once, so the main row and the other rows receive the same digest text.
  const std::optional<QString> digest = storedPinDigest(user.pin, user.pinHash);
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(userScopedKey(user))
      .text(user.id)
      .text(user.username)
      .text(user.displayName)
      .text(userRoleName(user.role))
      .text(user.tenantId)
      .text(user.storeId)
      .text(user.branchId)
      .text(user.deviceId)
      .null()  // never a plain PIN
      .text(digest)
      .flag(user.isActive)
      .text(permissionsJsonFor(user.permissions));
  upsert.exec();
  // Another row of the same account (its user id, equal once trimmed, in the
  // same tenant, store, branch and device, under another key: one an earlier
  // version moved without its key) is saved with it, so the account stays
  // one account and a changed PIN or a switch-off leaves no row as it was.
  SQLite::Statement siblings(connection(),
                             "SELECT rowid, user_id FROM scoped_users WHERE tenant_id IS ?1 AND "
                             "store_id IS ?2 AND branch_id IS ?3 AND device_id IS ?4 AND "
                             "scoped_key <> ?5");
  // The SQL compares scope with IS because NULL = NULL is not true in SQL; accounts without a
  // branch or device would otherwise find no other rows.
  RecordRowBinder(siblings)
      .text(user.tenantId)
      .text(user.storeId)
      .text(user.branchId)
      .text(user.deviceId)
      .text(userScopedKey(user));
  // Row ids are collected first and updated after the reset, so the table does not change under a
  // running select.
  std::vector<std::int64_t> sameAccount;
  // The ids are compared here and not in SQL so that both sides go through the same trimText: a
  // stored " u7" matches "u7".
  const QString id = trimText(user.id);
  while (siblings.executeStep()) {
    if (trimText(QString::fromStdString(siblings.getColumn(1).getString())) == id) {
      sameAccount.push_back(siblings.getColumn(0).getInt64());
    }
  }
  siblings.reset();
  if (sameAccount.empty()) return;
  // The key and scope columns stay as they are; the user id is overwritten, which also removes a
  // difference in surrounding spaces.
  SQLite::Statement others(
      connection(),
      "UPDATE scoped_users SET user_id = ?1, username = ?2, display_name = ?3, "
      "role = ?4, pin = NULL, pin_hash = ?5, is_active = ?6, "
      "permissions_json = ?7 WHERE rowid = ?8");
  for (const std::int64_t row : sameAccount) {
    others.reset();
    RecordRowBinder(others)
        .text(user.id)
        .text(user.username)
        .text(user.displayName)
        .text(userRoleName(user.role))
        .text(digest)
        .flag(user.isActive)
        .text(permissionsJsonFor(user.permissions))
        .integer(row);
    others.exec();
  }
}

// Returns the open session with the latest opened_at, or nothing. Several sessions may be open at
// once, for instance on different devices, and a filter field left empty accepts any value, so a
// loose filter picks the newest among them.
std::optional<SessionRecord> SqliteLocalStore::getCurrentSession(const SessionFilter& filter) {
  SQLite::Statement query(connection(),
                          "SELECT * FROM sessions WHERE closed_at IS NULL "
                          "AND (?1 IS NULL OR operator_id = ?1) "
                          "AND (?2 IS NULL OR tenant_id = ?2) "
                          "AND (?3 IS NULL OR store_id = ?3) "
                          "AND (?4 IS NULL OR branch_id = ?4) "
                          "AND (?5 IS NULL OR device_id = ?5) "
                          "ORDER BY opened_at DESC LIMIT 1");
  RecordRowBinder(query)
      .text(filter.operatorId)
      .text(filter.tenantId)
      .text(filter.storeId)
      .text(filter.branchId)
      .text(filter.deviceId);
  return RecordRowReader(query, "sessions").readFirst(hydrateSession);
}

// Looks for an open session first and creates one only if none is found. An empty scope field
// means any value in the search but is stored as missing in a new session: without a device id, a
// session open on any device is returned.
SessionRecord SqliteLocalStore::getOrCreateOpenSession(const OpenSessionScope& scope) {
  if (std::optional<SessionRecord> current = getCurrentSession({
          .tenantId = scope.tenantId,
          .storeId = scope.storeId,
          .branchId = scope.branchId,
          .deviceId = scope.deviceId,
          .operatorId = scope.operatorId,
      })) {
    return *std::move(current);
  }
  // Read once, so the id and the opening time are made from the same moment.
  const UtcDateTime now = Clock::now();
  // With closedAt empty, the next getCurrentSession call for this scope can find the session. The
  // cash amounts start at zero and change only through a later save.
  const SessionRecord session{
      .id = ScopedIdFactory::create(QStringLiteral("session"), {scope.operatorId},
                                    {.tenantId = scope.tenantId,
                                     .storeId = scope.storeId,
                                     .branchId = scope.branchId,
                                     .deviceId = scope.deviceId,
                                     .now = now}),
      .operatorId = scope.operatorId,
      .tenantId = scope.tenantId,
      .storeId = scope.storeId,
      .branchId = scope.branchId,
      .deviceId = scope.deviceId,
      .openedAt = now,
      .closedAt = std::nullopt,
      .openingFloat = 0,
      .closingCash = 0,
      .expectedCash = 0,
      .notes = std::nullopt,
  };
  saveSession(session);
  return session;
}

// Inserts or replaces by id. Closing a session is a save with closedAt set, after which
// getCurrentSession no longer returns it.
void SqliteLocalStore::saveSession(const SessionRecord& s) {
  static const std::string sql = wholeRecordUpsertSql("sessions", kSessionColumns, "id");
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(s.id)
      .text(s.operatorId)
      .text(s.tenantId)
      .text(s.storeId)
      .text(s.branchId)
      .text(s.deviceId)
      .time(s.openedAt)
      .time(s.closedAt)
      .number(s.openingFloat)
      .number(s.closingCash)
      .number(s.expectedCash)
      .text(s.notes);
  upsert.exec();
}

// Lists open and closed sessions alike, newest first.
std::vector<SessionRecord> SqliteLocalStore::getAllSessions(const SessionListFilter& filter) {
  SQLite::Statement query(connection(),
                          "SELECT * FROM sessions "
                          "WHERE (?1 IS NULL OR tenant_id = ?1) "
                          "AND (?2 IS NULL OR store_id = ?2) "
                          "AND (?3 IS NULL OR device_id = ?3) "
                          "ORDER BY opened_at DESC");
  RecordRowBinder(query).text(filter.tenantId).text(filter.storeId).text(filter.deviceId);
  return RecordRowReader(query, "sessions").readAll(hydrateSession);
}

// Newest first, with empty filter fields ignored; the session id is bound first, as ?1.
std::vector<CashMovement> SqliteLocalStore::getCashMovements(const CashMovementFilter& filter) {
  SQLite::Statement query(connection(),
                          "SELECT * FROM cash_movements "
                          "WHERE (?1 IS NULL OR session_id = ?1) "
                          "AND (?2 IS NULL OR tenant_id = ?2) "
                          "AND (?3 IS NULL OR store_id = ?3) "
                          "AND (?4 IS NULL OR branch_id = ?4) "
                          "AND (?5 IS NULL OR device_id = ?5) "
                          "ORDER BY occurred_at DESC");
  RecordRowBinder(query)
      .text(filter.sessionId)
      .text(filter.tenantId)
      .text(filter.storeId)
      .text(filter.branchId)
      .text(filter.deviceId);
  return RecordRowReader(query, "cash_movements").readAll(hydrateCashMovement);
}

// The type is stored by name, which hydrateCashMovement turns back into the enum value.
void SqliteLocalStore::saveCashMovement(const CashMovement& m) {
  static const std::string sql = wholeRecordUpsertSql("cash_movements", kCashMovementColumns, "id");
  SQLite::Statement upsert(connection(), sql);
  RecordRowBinder(upsert)
      .text(m.id)
      .text(m.sessionId)
      .text(m.operatorId)
      .text(m.tenantId)
      .text(m.storeId)
      .text(m.branchId)
      .text(m.deviceId)
      .text(cashMovementTypeName(m.type))
      .number(m.amount)
      .time(m.occurredAt)
      .text(m.reason)
      .text(m.notes);
  upsert.exec();
}

// ---- PosRepository: staff and cash sessions ----

std::vector<UserAccount> PosRepository::listUsers(const UserFilter& filter) const {
  // Although this method is const, the store may rewrite rows that still hold a plain PIN.
  return m_store->getAllUsers(filter);
}

void PosRepository::saveUser(const UserAccount& user) const { m_store->saveUser(user); }

std::optional<SessionRecord> PosRepository::getCurrentSession(
    const CurrentSessionFilter& filter) const {
  // The branch is left open, so a session of any branch can match, whereas getOrCreateOpenSession
  // below passes the branch of its scope on to the search.
  return m_store->getCurrentSession({
      .tenantId = filter.tenantId,
      .storeId = filter.storeId,
      .branchId = std::nullopt,
      .deviceId = filter.deviceId,
      .operatorId = filter.operatorId,
  });
}

SessionRecord PosRepository::getOrCreateOpenSession(const OpenSessionScope& scope) const {
  return m_store->getOrCreateOpenSession(scope);
}

void PosRepository::saveSession(const SessionRecord& session) const {
  m_store->saveSession(session);
}

std::vector<SessionRecord> PosRepository::listSessions(const SessionListFilter& filter) const {
  return m_store->getAllSessions(filter);
}

std::vector<CashMovement> PosRepository::listCashMovements(const CashMovementFilter& filter) const {
  return m_store->getCashMovements(filter);
}

void PosRepository::saveCashMovement(const CashMovement& movement) const {
  m_store->saveCashMovement(movement);
}

}  // namespace velmorant
