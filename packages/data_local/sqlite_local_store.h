#pragma once

#include "data_local/shop_identity_tables.h"
#include "data_local/staff_tables.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmorant {

// The shop's one local database: one SQLite file and one connection, used
// synchronously from the UI thread for the life of the application
// controller. Construction prepares the path (parent folder, adoption of the
// earlier product's database), opens the connection, applies the pragmas,
// takes the pre-migration safety copy and migrates the schema to the current
// version; it returns only with the schema current, otherwise it throws and
// no store exists.
//
// After dispose() every operation fails with a StateError.
class SqliteLocalStore {
 public:
  explicit SqliteLocalStore(const QString& databasePath);
  ~SqliteLocalStore();
  SqliteLocalStore(const SqliteLocalStore&) = delete;
  SqliteLocalStore& operator=(const SqliteLocalStore&) = delete;

  // The path handed to the constructor, unchanged.
  const QString& databasePath() const { return m_databasePath; }
  bool isDisposed() const { return m_disposed; }

  // Immediate transactions opened through runInImmediateTransaction that have
  // not ended yet.
  std::int64_t transactionDepth() const { return m_transactionDepth; }
  // Greater than 0 while a sync finalisation may remove queued sync tasks.
  std::int64_t guardedDeleteDepth() const { return m_guardedDeleteDepth; }

  // The open connection, for the store's operations. StateError after dispose().
  SQLite::Database& connection();

  // "PRAGMA wal_checkpoint(TRUNCATE);"; errors propagate.
  void checkpoint();
  // Closes the connection; a second call does nothing.
  void dispose();

  // Runs `action` in "BEGIN IMMEDIATE;" ... "COMMIT;", counted in the
  // transaction depth. Transactions do not nest: a call from inside an action
  // fails at its BEGIN with the database's error. When the action or the
  // commit fails, everything is rolled back, the depth returns to its earlier
  // value and the action's error propagates (with the rollback's failure
  // added to its text when the rollback fails too).
  void runInImmediateTransaction(const std::function<void()>& action);

  // The transaction that a single operation (a mutation batch, a sync
  // finalisation) always opens for itself: same rules, but the depth is left
  // unchanged, so it fails at its BEGIN when any transaction is open.
  void runInOwnImmediateTransaction(const std::function<void()>& action);

  // With a depth of 1 or more, runs `action` inside the caller's transaction;
  // otherwise inside a transaction of its own (as runInOwnImmediateTransaction).
  void runInImmediateTransactionOrJoin(const std::function<void()>& action);

  // Runs `action` with the guarded-delete depth raised by one.
  void runWithGuardedDelete(const std::function<void()>& action);

  // Shop identity, settings and audit
  // Opens the store as the constructor above does; the device sync token is
  // protected at rest by `secretProtector`, or by the platform's protector
  // for the database's folder when it is null.
  SqliteLocalStore(const QString& databasePath,
                   std::shared_ptr<const SecretProtector> secretProtector);
  // The protector given at construction, else the platform's protector for
  // the database's folder (made on first use).
  const SecretProtector& secretProtector();
  // Whole-record upserts on the table's key, one statement each: they join
  // an open transaction, else commit by themselves. The terminal's device
  // sync token is written protected.
  void upsertStoreProfile(const StoreProfile& profile);
  void upsertTerminalProfile(const TerminalProfile& profile);
  void upsertDeviceRegistration(const DeviceRegistrationRecord& record);
  void upsertLocalCloudIdentityMapping(const LocalCloudIdentityMapping& mapping);
  void upsertSystemSettings(const SystemSettings& settings);
  void recordAuditEvent(const AuditEvent& event);
  // The profile with a non-empty cloud tenant id first, then the lowest id.
  std::optional<StoreProfile> getStoreProfile();
  // The linked profile first, then one with a backend terminal id, then the
  // earliest provisioned; its device sync token in clear.
  std::optional<TerminalProfile> getTerminalProfile();
  // The registration of that local device, or without an id the earliest
  // registered one.
  std::optional<DeviceRegistrationRecord> getDeviceRegistration(
      const std::optional<QString>& localDeviceId = std::nullopt);
  // The earliest created mapping.
  std::optional<LocalCloudIdentityMapping> getLocalCloudIdentityMapping();
  // The most recently updated settings of the scope (ties: the lowest id).
  std::optional<SystemSettings> getSystemSettings(const SettingsScopeFilter& filter = {});
  // Newest first, ties broken by the higher id.
  std::vector<AuditEvent> getAuditEvents(const AuditEventFilter& filter = {});

  // Staff, shifts and cash
  // Users of the scope ordered by display name (binary collation). A row
  // still holding a plain PIN is rewritten with its digest first; no plain
  // PIN is ever handed out.
  std::vector<UserAccount> getAllUsers(const UserFilter& filter = {});
  // Upsert on the user's scoped key; the plain PIN column is always written
  // as NULL, a given plain PIN becoming the digest when none is given.
  void saveUser(const UserAccount& user);
  // The newest open session (closed_at NULL) matching the filter, by opened_at.
  std::optional<SessionRecord> getCurrentSession(const SessionFilter& filter = {});
  // The current session of the operator in the scope, else a new one opened
  // now with zero amounts and saved at once.
  SessionRecord getOrCreateOpenSession(const OpenSessionScope& scope);
  void saveSession(const SessionRecord& session);
  // Newest opening first.
  std::vector<SessionRecord> getAllSessions(const SessionListFilter& filter = {});
  // Newest first.
  std::vector<CashMovement> getCashMovements(const CashMovementFilter& filter = {});
  void saveCashMovement(const CashMovement& movement);

 private:
  struct PreparedPath {
    QString path;
  };
  explicit SqliteLocalStore(PreparedPath preparedPath);
  void initialize();

  QString m_databasePath;
  std::unique_ptr<SQLite::Database> m_connection;
  bool m_disposed = false;
  std::int64_t m_transactionDepth = 0;
  std::int64_t m_guardedDeleteDepth = 0;
  std::shared_ptr<const SecretProtector> m_secretProtector;
};

}  // namespace velmorant
