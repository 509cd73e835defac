#pragma once

#include "core_domain/audit/audit_event.h"
#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/gold/gold_write_fwd.h"
#include "data_local/identity/shop_identity_tables.h"
#include "data_local/staff/staff_tables.h"
#include "data_local/store/store_scope_filter.h"
#include "data_local/sync/sequence_number_runs.h"
#include "data_local/sync/sync_queue_state_counts.h"
#include "data_local/sync/sync_scope_filter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
class Exception;
class Statement;
}  // namespace SQLite

struct sqlite3;

namespace velmorant {

class StatementCache;
// Sync queue records
class SyncTask;
class UtcDateTime;
struct HeldSyncTaskAdoption;
struct HeldSyncTaskHead;
struct LocalCloudIdentityMapping;
struct ResolvedSyncTaskRecord;
struct SyncedSyncTaskRecord;
struct BackupExportResult;
struct BackupManifest;
struct SupportBundleInspection;
struct SupportBundleIntakeRecord;
struct SupportBundleManifest;
struct SupportBundleTerminalScope;
// Retail records stored by the catalogue, customer and sales tables.
struct Category;
struct Customer;
struct Product;
class ProductRowWriter;
struct Sale;
struct StockMovement;
struct StoredTerminalPinLock;
struct UnitType;
// What a scoped mutation batch writes (data_local/scoped_mutation_batch_options.h).
struct ScopedMutationBatchOptions;
// Whether the gold ledger figures serve the reads (gold/gold_ledger_figures.h).
enum class GoldLedgerFiguresStatus : int;

// The shop's one local database: one SQLite file and one connection, used
// synchronously from the UI thread for the life of the application
// controller. Construction prepares the path (parent folder, adoption of the
// earlier product's database), opens the connection, applies the pragmas,
// takes the pre-migration safety copy and migrates the schema to the current
// version; it returns only with the schema current, otherwise it throws and
// no store exists. A database file that belongs to another user of the
// computer is refused before anything touches it.
//
// After dispose() every operation fails with a StateError.
//
// Every commit is synced to the write-ahead log before it reports success
// ("PRAGMA synchronous = FULL;"), so a sale the shop was told is saved
// survives a power cut. When the disk refuses a commit or a checkpoint (an
// input/output error, a failed sync among them), the store says so once
// (diskFailure(), the handler) and writes nothing more on its connection,
// neither a transaction nor a checkpoint, its closing one included, until
// the store is opened again: the log keeps every commit that succeeded, and
// the next opening recovers the file from it. A read the disk refuses (or
// cuts short) saves nothing and loses nothing: it stops nothing, and where
// the store tells it (its opening, its transactions, a checkpoint asked
// for) it is told in one sentence, "The database <path> could not be read:
// <reason>". The remembered schema check, a cache the opening writes last,
// is the one write whose failure stops nothing: the store opens without it.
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

  // "PRAGMA wal_checkpoint(TRUNCATE);"; errors propagate, a disk failure
  // as diskFailureMessage's StateError, a refused read as the read's. True
  // when it completed: every commit is in the main file, synced, and the
  // log is empty.
  bool checkpoint();
  // Checkpoints what the log holds (unless the disk failed earlier) and
  // closes the connection; a second call does nothing.
  void dispose();

  // The status line's text for the disk's refusal, once the store met it:
  // "Velmorant could not save to the disk: <SQLite's reason>. ..." (saying
  // the last change may have been saved when a commit met it). Every
  // transaction, checkpoint and backup after it fails with a StateError of
  // this text, and SQLite refuses a record's write outside them in it too.
  const std::optional<QString>& diskFailure();
  // What a person is told of a failure met on this store: once the store
  // has stopped, a write it refused (in SQLite's words too: the read-only
  // database, a change of the schema not authorised) and the disk's
  // failure that stopped it, in the stop sentence above; a read the disk
  // refused as "The database <path> could not be read: <reason>"; anything
  // else its plain text (errorPlainText).
  QString failureText(const std::exception& error);
  // From inside a catch handler: rethrows the failure being handled, told
  // as failureText tells it (the stop sentence or the read's as a
  // StateError); any other failure unchanged.
  [[noreturn]] void rethrowTold();
  // Called once with that text when the failure is met, outside SQLite's own
  // calls (a commit's checkpoint tells it when the store is next used).
  void setDiskFailureHandler(std::function<void(const QString& message)> handler);
  // The log's length, in pages, from which a commit checkpoints it (SQLite's
  // own 1000 unless set).
  void setAutoCheckpointPages(int pages) { m_autoCheckpointPages = pages; }

  // Runs `action` in "BEGIN IMMEDIATE;" ... "COMMIT;", counted in the
  // transaction depth. Transactions do not nest: a call from inside an action
  // fails at its BEGIN with the database's error. When the action or the
  // commit fails, everything is rolled back, the depth returns to its earlier
  // value and the action's error propagates (with the rollback's failure
  // added to its text when the rollback fails too). A COMMIT the disk failed
  // is a CommitOutcomeUnknownError: its log pages may still reach the file,
  // where the next opening finds the transaction. A read the disk refused,
  // from BEGIN to COMMIT, leaves nothing of the transaction in the file:
  // it fails with a StateError "The database <path> could not be read:
  // <reason>" and stops nothing.
  void runInImmediateTransaction(const std::function<void()>& action);

  // The transaction that a single operation (a mutation batch, a sync
  // finalisation) always opens for itself: same rules, but the depth is left
  // unchanged, so it fails at its BEGIN when any transaction is open.
  void runInOwnImmediateTransaction(const std::function<void()>& action);

  // With a depth of 1 or more, runs `action` inside the caller's transaction;
  // otherwise inside a transaction of its own (as runInOwnImmediateTransaction).
  void runInImmediateTransactionOrJoin(const std::function<void()>& action);

  // Runs `action`, which only reads, as one read of the file
  // (runReadsTogetherOn).
  void runReadsTogether(const std::function<void()>& action);

  // Runs `action` with the guarded-delete depth raised by one.
  void runWithGuardedDelete(const std::function<void()>& action);

  // Sync queue, its finalisation and archives (sync_queue_store.cpp,
  // sync_finalisation_store.cpp). None of the queue operations opens a
  // transaction: inside the caller's transaction they are part of it.

  // Inserts the task's row; an id that is already queued leaves its row as it is.
  void enqueue(const SyncTask& task);
  // Rewrites every other column of the row with the task's id; no row, no write.
  void updateTask(const SyncTask& task);
  // The queued tasks of the scope (a NULL branch or device passes a given
  // one), by sequence number (absent first), then creation time text.
  std::vector<SyncTask> getAllSyncTasks(const SyncScopeFilter& scope = {});
  // What the status bar and the dashboard count of those tasks, read
  // without the rest of each task.
  SyncQueueStateCounts countSyncTaskStates(const SyncScopeFilter& scope = {});
  // Of those, the tasks that may be pushed now: not under manager review, and
  // pending, syncing, or failed with no next attempt time or one not after now.
  std::vector<SyncTask> getRetryableTasks(const SyncScopeFilter& scope = {});
  // The queued tasks of one record, of every state; a NULL branch never
  // passes a given branch, a NULL device passes a given device.
  std::vector<SyncTask> getLiveSyncTasksForEntity(const SyncEntityFilter& filter);
  // One more than the highest sequence number of the queue and both archives.
  std::int64_t nextSyncSequenceNumber();
  // Sets the mapping's four cloud ids on every queued task of its local scope
  // that lacks them or has others; the number of tasks rewritten (0 when the
  // mapping lacks a cloud id).
  std::int64_t backfillCloudSyncMetadata(const LocalCloudIdentityMapping& mapping);
  // Deletes the queued task; refused with a StateError outside the guarded
  // delete of a finalisation.
  void removeTask(const QString& taskId);
  // The queued tasks of the scope held for a manager's review and not
  // adopted yet, in queue order (sync/held_sync_task_adoption.cpp).
  std::vector<SyncTask> getHeldSyncTasks(const SyncScopeFilter& scope = {});
  // Adopts each of those: adopted at, by and as given, no longer held, made
  // this computer's (its device and local device the given device, a cloud
  // device id of another computer cleared) and pending with no wait, its
  // idempotency key, sequence number and payload unchanged. Opens no
  // transaction. Returns the tasks as written, in queue order.
  std::vector<SyncTask> adoptHeldSyncTasks(const SyncScopeFilter& scope,
                                           const HeldSyncTaskAdoption& adoption);
  // The same adoption of every held task of the scope but those of
  // `keptHeldTaskIds`, which stay held, written by one statement: no task is
  // read whole. Returns the ids of the adopted tasks in the order they were
  // queued.
  std::vector<QString> adoptHeldSyncTasks(const SyncScopeFilter& scope,
                                          const HeldSyncTaskAdoption& adoption,
                                          const QStringList& keptHeldTaskIds);
  // The row keys of the held tasks of the scope, in the order they were
  // queued, read from the queue's state index alone.
  std::vector<std::int64_t> heldSyncTaskRowIds(const SyncScopeFilter& scope);
  // What the review reads first of the tasks at those keys (in the order
  // given; a row gone since is left out): the payload only of the entity
  // types of `payloadOf`.
  std::vector<HeldSyncTaskHead> heldSyncTaskHeads(const std::vector<std::int64_t>& rowIds,
                                                  const QStringList& payloadOf);
  // The held tasks of the scope of the entity types given, each with its
  // payload, in the order they were queued.
  std::vector<HeldSyncTaskHead> heldSyncTaskHeadsOfTypes(const SyncScopeFilter& scope,
                                                         const QStringList& entityTypes);
  // The queued task at a row key; nothing once it has left the queue.
  std::optional<SyncTask> getSyncTaskAtRow(std::int64_t rowId);
  // How many of the tasks of these ids are still queued.
  std::int64_t countLiveSyncTasks(const std::vector<QString>& taskIds);
  // How many of the tasks of these ids left the queue as refused for good,
  // and the reason recorded for the first of them. Counted by the ids
  // alone, whatever the clocks said: a task is adopted once, and leaves the
  // queue once.
  struct ResolvedSyncTaskCount {
    std::int64_t count = 0;
    std::optional<QString> firstReason;
  };
  ResolvedSyncTaskCount countResolvedSyncTasks(const std::vector<QString>& taskIds);
  // How many of the tasks of these ids were done as changes the cloud held
  // already (kAlreadyInCloudEventType), by their ids alone.
  std::int64_t countSyncTasksAlreadyInCloud(const std::vector<QString>& taskIds);

  // Stores the backend's acknowledgement of a task (one row per task and
  // receipt id; a second call updates it). StateError for a blank receipt id,
  // a task without idempotency key or a status outside 200 to 299.
  void recordSyncAcknowledgement(const SyncTask& task, const QString& remoteReceiptId,
                                 UtcDateTime remoteSyncedAt,
                                 const std::optional<QString>& responseBody, int transportStatus);
  bool hasMatchingSyncAcknowledgement(const SyncTask& task, const QString& remoteReceiptId,
                                      UtcDateTime remoteSyncedAt);
  // Moves an acknowledged task into the synced archive, stamps its sale and
  // deletes the queued row, all in one immediate transaction of its own; any
  // failed check rolls everything back and raises a StateError.
  void finalizeSuccessfulSyncTask(const SyncTask& task, const QString& syncReceiptId,
                                  UtcDateTime syncedAt, const std::optional<QString>& responseBody);
  // The same inside the transaction of runInImmediateTransaction, so that
  // an audit event of how the task was done commits with it; refused when
  // none is open.
  void finalizeSuccessfulSyncTaskInCurrentTransaction(const SyncTask& task,
                                                      const QString& syncReceiptId,
                                                      UtcDateTime syncedAt,
                                                      const std::optional<QString>& responseBody);
  // A task whose change the cloud holds already though it answered with no
  // receipt of it (it refused the task's key as used for another request):
  // archived as synced under `evidenceId` without an acknowledgement, its
  // sale stamped and its queued row deleted, inside the transaction of
  // runInImmediateTransaction; refused when none is open.
  void finalizeSyncTaskTheCloudHoldsInCurrentTransaction(const SyncTask& task,
                                                         const QString& evidenceId,
                                                         UtcDateTime syncedAt,
                                                         const QString& responseBody);
  // Moves a task into the resolved archive and deletes the queued row in one
  // immediate transaction of its own.
  void finalizeResolvedSyncTask(const ResolvedSyncTaskRecord& record);
  // The same inside the transaction of runInImmediateTransaction; refused
  // when none is open.
  void finalizeResolvedSyncTaskInCurrentTransaction(const ResolvedSyncTaskRecord& record);
  // The same inside a transaction the caller opened itself; `label` names the
  // caller in the delete check's message.
  void finalizeResolvedSyncTaskWithoutOpeningTransaction(const QString& label,
                                                         const ResolvedSyncTaskRecord& record);
  // Write an archive row (an existing row of the same key is kept) and check
  // that the stored row equals the record.
  void archiveSyncedSyncTask(const SyncedSyncTaskRecord& record);
  void archiveResolvedSyncTask(const ResolvedSyncTaskRecord& record);
  // Sets `synced_at` of the sale within each given scope value.
  void markSaleSynced(const QString& saleId, UtcDateTime syncedAt,
                      const SyncScopeFilter& scope = {});
  // The archives of the scope (a NULL branch passes a given branch, a NULL
  // device does not), newest first.
  std::vector<SyncedSyncTaskRecord> getSyncedSyncTasks(const SyncScopeFilter& scope = {});
  std::vector<ResolvedSyncTaskRecord> getResolvedSyncTasks(const SyncScopeFilter& scope = {});
  // Archived sync sequence numbers (sync/archived_sync_sequence_numbers.cpp)
  // The distinct sequence numbers from `from` to `to` (both included) that a
  // synced or resolved archive row holds, ascending, of every scope: the
  // numbers are handed out across the whole store. Read from the archives'
  // sequence-number indexes alone; empty when `from` is above `to`.
  std::vector<std::int64_t> getArchivedSyncSequenceNumbers(std::int64_t from, std::int64_t to);
  // The same numbers as runs of consecutive numbers (ascending, none touching
  // another): a long archive reads as a few runs rather than a number per row.
  std::vector<SequenceNumberRun> getArchivedSyncSequenceRuns(std::int64_t from, std::int64_t to);

  // The queued task with this id, of any state and scope; nothing once it
  // has left the queue (sync_queue_store.cpp). The flush reads each task
  // again before sending it.
  std::optional<SyncTask> getLiveSyncTask(const QString& taskId);

  // Backups (data_local/backup_manifest.h; failures are StateErrors with the
  // texts the callers show)
  // Copies the live database (through SQLite, so nothing still in the
  // write-ahead log is missed) to "velmorant_backup_<UTC time>.db" in
  // `folderPath` ("…_2.db", "…_3.db"… when a backup of that time is there
  // already, so a backup never replaces another), strips the copy of this
  // terminal's identity, holds its queued sync tasks for a manager's review,
  // writes the manifest beside it
  // and verifies the pair; returns the backup's path. The copy is made and
  // sanitised in the data folder: only the sanitised, verified copy reaches
  // `folderPath`, its manifest first and the copy last, so whoever sees the
  // backup sees its manifest. Leftovers of exports that never finished go
  // first. A read of the live database the disk refuses fails as every read
  // of it is told ("The database <path> could not be read: <reason>"); a
  // store stopped by the disk's failure refuses with its stop sentence
  // (diskFailure()).
  QString exportBackup(const QString& folderPath);
  // The same, also telling how many queued sync tasks of the copy could not
  // be sanitised (kept as they were, held for review).
  BackupExportResult exportBackupWithReport(const QString& folderPath);
  // Copies the database at `databasePath` (which may be open elsewhere) to
  // "pre_update_<reason>_<UTC time>.db" (numbered as an export is) in
  // `folderPath`, unsanitised, with
  // its manifest, and verifies the pair; returns the backup's path. Made
  // beside the database and published as an export is.
  static QString createPreUpdateBackup(const QString& databasePath, const QString& folderPath,
                                       const QString& reason);
  // Checks a backup against its manifest file (when it has one) and the
  // database inside it.
  static void verifyBackupIntegrity(const QString& backupPath);
  static void verifyBackupIntegrity(const QString& backupPath,
                                    const BackupManifest& expectedManifest);
  // The manifest beside a backup; nothing when there is no manifest file.
  static std::optional<BackupManifest> readBackupManifest(const QString& backupPath);

  // Support bundles (data_local/support_bundle_check.h)
  // Checks every file the bundle's manifest lists (inside the folder, size,
  // SHA-256); StateError at the first problem.
  static void verifySupportBundle(const QString& folderPath);
  // The bundle's "manifest.json"; nothing when the folder has none.
  static std::optional<SupportBundleManifest> readSupportBundleManifest(const QString& folderPath);
  // Verifies the bundle and reads what matters of it, with the boundary
  // warnings against the running terminal's scope.
  static SupportBundleInspection inspectSupportBundle(const QString& folderPath,
                                                      const SupportBundleTerminalScope& terminal);
  // Replaces the records of the same bundle path and scope with `record`
  // (one transaction, joining the caller's) and keeps the 10 newest of its scope.
  void recordSupportBundleIntake(const SupportBundleIntakeRecord& record);
  void removeSupportBundleIntakeRecord(const QString& recordId);
  // Newest inspection first; each given id filters (the branch never does).
  std::vector<SupportBundleIntakeRecord> getSupportBundleIntakeRecords(
      const std::optional<QString>& tenantId = std::nullopt,
      const std::optional<QString>& storeId = std::nullopt,
      const std::optional<QString>& deviceId = std::nullopt);
  // Removes every record of another tenant, store or device, and every
  // record that carries a branch.
  void purgeSupportBundleIntakeRecordsOutsideScope(const std::optional<QString>& tenantId,
                                                   const std::optional<QString>& storeId,
                                                   const std::optional<QString>& deviceId);
  // Catalogue and customers (see CatalogTables for the rules of each read
  // and write). None opens a transaction: inside an open one it joins it.
  // The whole catalogue of a scope is kept after a read outside a
  // transaction and handed out again while the file is unchanged: no write
  // on this connection (counted by SQLite, rolled-back ones included) and no
  // commit by another connection since. Inside a transaction it is always
  // read from the file.
  std::vector<Product> getAllProducts(const StoreScopeFilter& scope = {});
  std::optional<Product> getProductById(const QString& id, const StoreScopeFilter& scope = {});
  std::optional<Product> findProductByBarcode(const QString& code,
                                              const StoreScopeFilter& scope = {});
  bool hasProducts();
  void upsertProduct(const Product& product);
  std::unique_ptr<ProductRowWriter> productRowWriter();
  std::vector<Category> getAllCategories(const StoreScopeFilter& scope = {});
  void upsertCategory(const Category& category);
  void deleteCategory(const Category& category, const StoreScopeFilter& scope);
  std::vector<UnitType> getAllUnitTypes(const StoreScopeFilter& scope = {});
  void upsertUnitType(const UnitType& unitType);
  void deleteUnitType(const UnitType& unitType, const StoreScopeFilter& scope);
  std::vector<StockMovement> getStockMovements(const StoreScopeFilter& scope = {});
  void recordStockMovement(const StockMovement& movement);

  // Presence checks of a product save (retail/catalog_store_operations.cpp):
  // absent when the scope keeps no categories (unit types) at all, else
  // whether one of them has the id; the same answer as looking for the id in
  // getAllCategories (getAllUnitTypes) of the scope, without reading them.
  std::optional<bool> scopeCategoriesInclude(const QString& categoryId,
                                             const StoreScopeFilter& scope);
  std::optional<bool> scopeUnitTypesInclude(const QString& unitTypeId,
                                            const StoreScopeFilter& scope);
  std::vector<Customer> getAllCustomers(const StoreScopeFilter& scope = {});
  std::optional<Customer> getCustomerById(const QString& id, const StoreScopeFilter& scope = {});
  std::vector<Customer> findCustomersByQuery(const QString& query,
                                             const StoreScopeFilter& scope = {});
  void upsertCustomer(const Customer& customer);

  // Sales (see SalesTables). getSaleById does not filter the branch.
  std::vector<Sale> getAllSales(const StoreScopeFilter& scope = {});
  std::optional<Sale> getSaleById(const QString& id, const StoreScopeFilter& scope = {});
  // Writes the sale with its lines, payments and tax lines: inside the open
  // immediate transaction (depth 1 or more), otherwise in a transaction of
  // its own that rolls back whole on any failure.
  void saveSale(const Sale& sale);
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

  // The shop's scope as the stored profiles give it, reading only their ids
  // (identity/shop_identity_tables.cpp): the tenant, id, branch and device of
  // getStoreProfile's profile, then the branch (when it has one) and the
  // device of getTerminalProfile's; nothing of a profile that is absent.
  StoreScopeFilter getStoredProfileScope();
  // The most recently updated settings of the scope (ties: the lowest id).
  std::optional<SystemSettings> getSystemSettings(const SettingsScopeFilter& filter = {});
  // Newest first, ties broken by the higher id.
  std::vector<AuditEvent> getAuditEvents(const AuditEventFilter& filter = {});

  // Replacing this terminal's shop identity (identity/shop_identity_replacement.cpp):
  // a join of another shop or a repaired identity leaves exactly one store
  // profile and one device registration behind, so that the reads above
  // cannot hand out the old ones first. Single statements: they join an open
  // transaction, else commit by themselves.
  // Deletes every store profile whose id is not `storeId`; how many went.
  std::int64_t removeStoreProfilesOtherThan(const QString& storeId);
  // Deletes every device registration but that of `localDeviceId`; how many went.
  std::int64_t removeDeviceRegistrationsOtherThan(const QString& localDeviceId);
  // Deletes every terminal profile row but that of `deviceId` (rows are
  // keyed by device id, so a terminal whose device id changed keeps its old
  // row otherwise); how many went.
  std::int64_t removeTerminalProfilesOtherThan(const QString& deviceId);

  // Staff, shifts and cash
  // Users of the scope ordered by display name (binary collation). A row
  // still holding a plain PIN is rewritten with its digest first; no plain
  // PIN is ever handed out.
  std::vector<UserAccount> getAllUsers(const UserFilter& filter = {});
  // Upsert on the user's scoped key; the plain PIN column is always written
  // as NULL, a given plain PIN becoming the digest when none is given.
  void saveUser(const UserAccount& user);
  // The terminal's PIN lock (staff/terminal_pin_lock_table.cpp): none
  // before the first failed sign-in; saved as a whole (one statement: it
  // joins an open transaction, else commits by itself).
  std::optional<StoredTerminalPinLock> getTerminalPinLock();
  void saveTerminalPinLock(const StoredTerminalPinLock& lock);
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

  // Mutation batches (mutation_batches.cpp): a business change and its sync
  // tasks written in one "BEGIN IMMEDIATE;" transaction of the batch's own,
  // all or nothing; any failure rolls everything back and propagates. A batch
  // called while a transaction is open fails at its BEGIN and leaves that
  // transaction untouched. A task whose id is already queued stays as it is.
  // A completed sale or a refund: the products, then the stock movements,
  // then each sale with its lines, payments and tax lines, then the audit
  // events that record the change, then the tasks.
  void commitSaleMutationBatch(const std::vector<Product>& products, const std::vector<Sale>& sales,
                               const std::vector<StockMovement>& stockMovements,
                               const std::vector<SyncTask>& syncTasks,
                               const std::vector<AuditEvent>& auditEvents = {});
  // Any mix of shop records (see ScopedMutationBatchOptions, written in its
  // member order), then the resolution of the superseded tasks, then the
  // new tasks. Without options it only queues the tasks.
  void commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks);
  void commitScopedMutationBatch(const std::vector<SyncTask>& syncTasks,
                                 const ScopedMutationBatchOptions& options);
  // The same batch as one step of a larger change: inside the transaction of
  // runInImmediateTransaction when one is open, else in one of its own.
  void commitScopedMutationBatchOrJoin(const std::vector<SyncTask>& syncTasks,
                                       const ScopedMutationBatchOptions& options);

  // Kept statements (data_local/store/statement_cache.h): any operation of
  // the store may take its statements from the connection's cache instead of
  // preparing them on every call. The statement comes reset and unbound; a
  // read steps it to its end or resets it when done, and does not ask for
  // the same text again while it steps. StateError after dispose().
  SQLite::Statement& cachedStatement(const std::string& sql);
  StatementCache& statementCache();

  // Sales of the scope created from `createdFrom` (inclusive) up to
  // `createdTo` (exclusive), either bound absent for an open end; the same
  // records, in the same order, as getAllSales keeps of them. Served by the
  // sales index on scope and creation time when a tenant and a store are
  // given. Bounds compare with the stored time texts in the system's written
  // form, as every stored-time comparison of the store does.
  std::vector<Sale> getSalesCreatedBetween(const StoreScopeFilter& scope,
                                           const std::optional<UtcDateTime>& createdFrom,
                                           const std::optional<UtcDateTime>& createdTo);

  // Sales of one cash session: those of getAllSales(scope) whose session id
  // is `sessionId`, in the same order; only that session's rows are read.
  std::vector<Sale> getSalesOfSession(const StoreScopeFilter& scope, const QString& sessionId);

  // Gold ledger reads (gold/gold_party_trade_reads.cpp, gold_money_reads.cpp,
  // gold_receipt_report_reads.cpp). Each keeps the rows of the scope, where a
  // row without a branch or device passes a given one, with no limit. Every
  // record's draft is prepared again by its domain service from the stored
  // input, never taken from the stored results. A read fails whole, and
  // returns nothing, at the first row it cannot read: the StateError
  // "Required Velmorant numeric field was null." for a required number that
  // is NULL or no number, a FormatError for a required text that is NULL or
  // not text, a malformed time or JSON text, or the domain's ArgumentError
  // naming the field whose stored value it refuses. No row is skipped or
  // repaired. None opens a transaction.

  // By display name without regard to case, then legacy code; terminated
  // parties included.
  // The parties in list order (name, then code); with a limit, only the
  // first `limit` of them.
  std::vector<GoldCustomerLocalRecord> getGoldCustomers(
      const StoreScopeFilter& scope = {}, std::optional<std::size_t> limit = std::nullopt);
  std::vector<GoldSupplierLocalRecord> getGoldSuppliers(
      const StoreScopeFilter& scope = {}, std::optional<std::size_t> limit = std::nullopt);
  // Newest transaction time text first, then newest update.
  std::vector<GoldBuyingTransactionLocalRecord> getGoldBuyingTransactions(
      const StoreScopeFilter& scope = {});
  std::vector<GoldSellingTransactionLocalRecord> getGoldSellingTransactions(
      const StoreScopeFilter& scope = {});
  // The same for one party: stored and given code compared lower-cased, the
  // given code trimmed.
  std::vector<GoldBuyingTransactionLocalRecord> getGoldBuyingTransactionsForParty(
      const QString& partyCode, const StoreScopeFilter& scope = {});
  std::vector<GoldSellingTransactionLocalRecord> getGoldSellingTransactionsForSupplier(
      const QString& supplierCode, const StoreScopeFilter& scope = {});
  // Payments and debits, newest movement time text first, then newest
  // update. The per-party read returns the movements of customers and
  // suppliers that share the code.
  std::vector<GoldAccountMovementLocalRecord> getGoldAccountMovements(
      const StoreScopeFilter& scope = {});
  std::vector<GoldAccountMovementLocalRecord> getGoldAccountMovementsForParty(
      const QString& partyCode, const StoreScopeFilter& scope = {});
  // By name without regard to case, then legacy code.
  std::vector<GoldExpenseCategoryLocalRecord> getGoldExpenseCategories(
      const StoreScopeFilter& scope = {});
  // Newest expense date text first, then newest update.
  std::vector<GoldExpenseLocalRecord> getGoldExpenses(const StoreScopeFilter& scope = {});
  // The capital-details rows (additions and deductions), newest movement
  // date text first, then newest update.
  std::vector<GoldCapitalMovementLocalRecord> getGoldCapitalMovements(
      const StoreScopeFilter& scope = {});
  // The capital state after every capital write, in the same order; state
  // records carry no write metadata and are never reversed.
  std::vector<GoldCapitalMovementLocalRecord> getGoldCapitalStates(
      const StoreScopeFilter& scope = {});
  // The first of those, or none.
  std::optional<GoldCapitalMovementLocalRecord> getLatestGoldCapitalState(
      const StoreScopeFilter& scope = {});
  // The receipt and report catalogue of the earlier system.
  // By output contract, then source artefact file, then newest update.
  std::vector<GoldReceiptReportOutputLocalRecord> getGoldReceiptReportOutputs(
      const StoreScopeFilter& scope = {});
  // By procedure, then line number (none counts as 0), then newest update;
  // with `executableOnly` commented lines are left out.
  std::vector<GoldReceiptReportActionLocalRecord> getGoldReceiptReportActions(
      const StoreScopeFilter& scope = {}, bool executableOnly = false);
  // By output contract, then command name, then newest update.
  std::vector<GoldReceiptReportDataCommandLocalRecord> getGoldReceiptReportDataCommands(
      const StoreScopeFilter& scope = {});
  // By severity, entity kind and entity name, then newest update; with
  // `blockedOnly` only those marked not to be implemented without follow-up.
  std::vector<GoldReceiptReportExceptionLocalRecord> getGoldReceiptReportExceptions(
      const StoreScopeFilter& scope = {}, bool blockedOnly = false);
  // The most recently updated summary (then the most recently created), or none.
  std::optional<GoldReceiptReportCatalogSummaryLocalRecord>
  getLatestGoldReceiptReportCatalogSummary(const StoreScopeFilter& scope = {});

  // Gold records by row key (gold/gold_ledger_scan.h): the rows of the scope
  // whose SQLite row keys are given, each read as its read above reads it,
  // with its key, in no particular order. For the few rows a narrow pass
  // picked out (a history page, a party's latest event). A key is the row's
  // SQLite rowid, meant for the call that read it (a VACUUM renumbers rows).
  std::vector<std::pair<std::int64_t, GoldBuyingTransactionLocalRecord>>
  getGoldBuyingTransactionsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                     const StoreScopeFilter& scope);
  std::vector<std::pair<std::int64_t, GoldSellingTransactionLocalRecord>>
  getGoldSellingTransactionsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                      const StoreScopeFilter& scope);
  std::vector<std::pair<std::int64_t, GoldAccountMovementLocalRecord>>
  getGoldAccountMovementsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                   const StoreScopeFilter& scope);
  std::vector<std::pair<std::int64_t, GoldExpenseLocalRecord>> getGoldExpensesByRowKeys(
      const std::vector<std::int64_t>& rowKeys, const StoreScopeFilter& scope);
  std::vector<std::pair<std::int64_t, GoldCapitalMovementLocalRecord>>
  getGoldCapitalStatesByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                const StoreScopeFilter& scope);

  // Gold business days (gold/gold_business_day_reads.cpp): what the dated
  // gold reports read of a long ledger. A row's business date is
  // gold_summary::recordBusinessDate of its stored business date and its
  // entered date text (capital state rows store none); reversed rows take no
  // part. The rows with a stored date are found through the business-date
  // indexes and only the rows of the date asked for are read whole, so a
  // read costs what that day holds, whatever the ledger's length. A row the
  // records would refuse to read fails a read that meets it; the other rows
  // are not checked.

  // The greatest business date (by UTF-16 code units) of the buys and sales
  // of the scope; none when there is none.
  std::optional<QString> getLatestGoldTradeBusinessDate(const StoreScopeFilter& scope);
  // The same over the capital states, capital movements, expenses and
  // payments and debits.
  std::optional<QString> getLatestGoldCapitalCashExpenseBusinessDate(const StoreScopeFilter& scope);
  // The records of one business date that are not reversed: those the full
  // read (getGoldBuyingTransactions, ...) gives, in its order.
  std::vector<GoldBuyingTransactionLocalRecord> getGoldBuyingTransactionsOfBusinessDate(
      const QString& businessDate, const StoreScopeFilter& scope);
  std::vector<GoldSellingTransactionLocalRecord> getGoldSellingTransactionsOfBusinessDate(
      const QString& businessDate, const StoreScopeFilter& scope);
  std::vector<GoldAccountMovementLocalRecord> getGoldAccountMovementsOfBusinessDate(
      const QString& businessDate, const StoreScopeFilter& scope);
  std::vector<GoldExpenseLocalRecord> getGoldExpensesOfBusinessDate(const QString& businessDate,
                                                                    const StoreScopeFilter& scope);
  std::vector<GoldCapitalMovementLocalRecord> getGoldCapitalMovementsOfBusinessDate(
      const QString& businessDate, const StoreScopeFilter& scope);
  std::vector<GoldCapitalMovementLocalRecord> getGoldCapitalStatesOfBusinessDate(
      const QString& businessDate, const StoreScopeFilter& scope);
  // The capital-details rows of the given row keys, as getGoldCapitalStatesByRowKeys
  // reads the state rows (gold/gold_money_reads.cpp).
  std::vector<std::pair<std::int64_t, GoldCapitalMovementLocalRecord>>
  getGoldCapitalMovementsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                   const StoreScopeFilter& scope);

  // Sync work lookups (sync/sync_work_lookups.cpp): what the queue repair
  // and the sync summary ask of a store whose synced history is large, read
  // through indexes instead of listing it.
  // The sales of getAllSales without a synced_at, in its order.
  std::vector<Sale> getUnsyncedSales(const StoreScopeFilter& scope = {});
  // The latest synced_at among the sales getAllSales gives.
  std::optional<UtcDateTime> getLatestSaleSyncedAt(const StoreScopeFilter& scope = {});
  // The entity types (as stored) of the synced and the resolved archive rows
  // of the scope that carry `entityId`, as getSyncedSyncTasks and
  // getResolvedSyncTasks filter the scope.
  std::vector<QString> getArchivedSyncEntityTypes(const QString& entityId,
                                                  const SyncScopeFilter& scope = {});
  // How many rows getSyncedSyncTasks gives.
  std::int64_t countSyncedSyncTasks(const SyncScopeFilter& scope = {});

  // Gold ledger writes (gold/gold_store_writes.cpp). The local write service
  // (gold/velmorant_local_write_service.h) calls these after it has checked
  // the scope and the permission, stamped the write and let the write
  // boundary and the task builder prepare it; nothing here checks business
  // rules again. Each commit is one immediate transaction of
  // runInImmediateTransaction (so it fails at its BEGIN inside another open
  // transaction): everything it writes is stored, or, at any failure,
  // nothing.

  // A gold transaction write: the envelope's record (a plain insert, below),
  // then the audit event "V4E01:" + the audit intent id made from the
  // envelope, then the envelope's boundary sync task and the contract task,
  // in this order. A record without an idempotency key or business date is
  // refused (StateError). A task id already queued leaves that task as it is.
  void commitGoldBuyingWriteWithSideEffects(const GoldBuyingWriteSideEffectEnvelope& envelope,
                                            const SyncTask& contractTask);
  void commitGoldSellingWriteWithSideEffects(const GoldSellingWriteSideEffectEnvelope& envelope,
                                             const SyncTask& contractTask);
  void commitGoldPaymentDebitWriteWithSideEffects(
      const GoldPaymentDebitWriteSideEffectEnvelope& envelope, const SyncTask& contractTask);
  void commitGoldExpenseWriteWithSideEffects(const GoldExpenseWriteSideEffectEnvelope& envelope,
                                             const SyncTask& contractTask);
  void commitGoldCapitalMovementWriteWithSideEffects(
      const GoldCapitalWriteSideEffectEnvelope& envelope, const SyncTask& contractTask);
  // recordAuditEvent with the detail given as the UTF-8 JSON text a gold
  // write made of it; the event's own detail is not read.
  void recordAuditEvent(const AuditEvent& event, const std::string& detailJson);

  // A master save: the record's upsert, the caller's audit event, then the
  // master's sync task. A pending or failed task of the same master still
  // queued (same entity type and record, in the task's scope) is archived as
  // resolved, superseded by this save, before the new task is queued; a
  // task being sent is left to finish.
  void commitGoldCustomerMasterWriteWithPendingSync(const GoldCustomerLocalRecord& record,
                                                    const SyncTask& task,
                                                    const AuditEvent& auditEvent);
  void commitGoldSupplierMasterWriteWithPendingSync(const GoldSupplierLocalRecord& record,
                                                    const SyncTask& task,
                                                    const AuditEvent& auditEvent);
  void commitGoldExpenseCategoryMasterWriteWithPendingSync(
      const GoldExpenseCategoryLocalRecord& record, const SyncTask& task,
      const AuditEvent& auditEvent);

  // The row writes, inside the caller's transaction (none of their own).
  // Stored financial rows are never rewritten: the five transaction kinds
  // are plain inserts, and an id already stored (or an idempotency key
  // already used in the shop) fails with a StateError naming the table and
  // the id. A capital write inserts its state row and, for the types that
  // write capital details, its movement row under the same id; an
  // initialisation whose id a movement row already holds is refused too.
  void insertGoldBuyingTransaction(const GoldBuyingTransactionLocalRecord& record);
  void insertGoldSellingTransaction(const GoldSellingTransactionLocalRecord& record);
  void insertGoldAccountMovement(const GoldAccountMovementLocalRecord& record);
  void insertGoldExpense(const GoldExpenseLocalRecord& record);
  void insertGoldCapitalMovement(const GoldCapitalMovementLocalRecord& record);
  // Masters are upserted by id: every column but the id and the first
  // creation time takes the record's value.
  void upsertGoldExpenseCategory(const GoldExpenseCategoryLocalRecord& record);
  void upsertGoldCustomer(const GoldCustomerLocalRecord& record);
  void upsertGoldSupplier(const GoldSupplierLocalRecord& record);

  // Party search (gold/gold_party_trade_reads.cpp): the parties of the scope
  // (each absent id filters nothing; a row without a branch or device
  // passes a given one) any of whose texts, lower-cased, contains the
  // trimmed, lower-cased query ("%" and "_" in it act as wildcards; an empty
  // query finds every party): customers by display name, code, telephone,
  // mobile, town, contact person, office number and depot; suppliers by
  // display name, code, telephone, mobile, town, contact person, office
  // number, address and remarks. By display name without regard to case,
  // then code; at most 50.
  std::vector<GoldCustomerLocalRecord> searchGoldCustomers(const QString& query,
                                                           const StoreScopeFilter& scope = {});
  std::vector<GoldSupplierLocalRecord> searchGoldSuppliers(const QString& query,
                                                           const StoreScopeFilter& scope = {});
  // The party of the tenant and store (both required: absent ones match
  // nothing) whose code equals the trimmed code without regard to case, the
  // branch and device filtering as in the search; the most recently updated
  // one, or none.
  std::optional<GoldCustomerLocalRecord> getGoldCustomerByLegacyCode(
      const QString& legacyCustomerCode, const StoreScopeFilter& scope);
  std::optional<GoldSupplierLocalRecord> getGoldSupplierByLegacyCode(
      const QString& legacySupplierCode, const StoreScopeFilter& scope);

  // Gold ledger figures (gold/gold_ledger_figures.h): what every gold write
  // keeps beside its row for the history, the party accounts and the
  // whole-ledger summaries. Whether this file's figures serve the reads as
  // they are (a few look-ups: made by this version and following every gold
  // table); a file adopted, restored or last written by an earlier build
  // needs them made again.
  GoldLedgerFiguresStatus goldLedgerFiguresStatus();
  // Makes them again from every gold row, in one immediate transaction of
  // runInImmediateTransaction, calling `progress` with the rows done and
  // the rows in all as it goes. Until it has run, the reads take the plain
  // pass.
  void rebuildGoldLedgerFigures(
      const std::function<void(std::int64_t done, std::int64_t total)>& progress = {});

  // Receipt references of buys (gold/gold_receipt_reference_reads.cpp):
  // whether a buy of the scope (tenant and store required: absent ones match
  // nothing; a row without a branch or device passes a given one), reversed
  // ones included, holds exactly this receipt reference. The reference is
  // compared as given, case and blanks included; a buy stores its reference
  // trimmed, so the caller trims it first. Served by the receipt index.
  bool hasGoldBuyingReceiptReference(const QString& legacyReceiptRefNo,
                                     const StoreScopeFilter& scope);

  // Receipt reprints (gold/gold_receipt_reprint_audit.cpp): checks the
  // request, then stores its audit event "V4E03:" + the reprint's audit
  // intent id in an immediate transaction of its own and returns it. The id
  // depends on the actor, the target and the payload hash only, so the same
  // request again rewrites its one event.
  AuditEvent recordVelmorantReceiptReprintAuditEvent(const GoldReceiptReprintRequest& request);

  // Catalogue lookups of the product save (retail/catalog_store_operations.cpp).
  // The products of the scope (as getAllProducts filters it) whose SKU,
  // trimmed (trimText) and upper-cased (QString::toUpper), equals `skuKey`,
  // in getAllProducts order. Read through the SKU indexes, not by listing
  // the catalogue.
  std::vector<Product> getProductsWithSkuKey(const QString& skuKey,
                                             const StoreScopeFilter& scope = {});

 private:
  struct PreparedPath {
    QString path;
  };
  explicit SqliteLocalStore(PreparedPath preparedPath);
  // The database, its write-ahead log, shared memory and journal, and the
  // pre-migration copies beside it, readable by the user only (Linux,
  // macOS); a missing database is created so before SQLite opens it.
  void keepDatabaseFilesOwnerOnly(bool databaseExists);
  void initialize();
  // The synced finalisations' shared steps, inside a transaction already
  // open; `acknowledged` asks for the matching persisted acknowledgement.
  void requireOpenTransactionForSyncedFinalization(const SyncTask& task);
  void finalizeSyncedSyncTaskWithoutOpeningTransaction(const SyncTask& task,
                                                       const QString& syncReceiptId,
                                                       UtcDateTime syncedAt,
                                                       const std::optional<QString>& responseBody,
                                                       bool acknowledged);

  // BEGIN IMMEDIATE, refused once the disk failed; COMMIT, whose disk
  // failure stops the store (a read the disk refused at it does not).
  void beginImmediate();
  void commitImmediate();
  // Rolls the transaction back and rethrows `error`, a read failure as told.
  [[noreturn]] void rollbackAndRethrowTold(std::exception_ptr error);
  // Records the disk's refusal (SQLite's result code; `atCommit` when it
  // failed a commit, whose change may stand) and stops writes that SQLite
  // would make on its own; applyDiskFailure() stops the rest and tells the
  // handler, outside SQLite's calls.
  void noteDiskFailure(int resultCode, bool atCommit = false);
  void applyDiskFailure();
  // Once stopped, every write of a record on the connection is refused by
  // SQLite in the stop sentence: a trigger of this connection alone (in its
  // temporary schema; nothing is written to the file) before each insert,
  // update and delete of each table raises it, and a change of the schema,
  // which no trigger sees, is refused as not authorised. False when they
  // could not all be set up (inside a transaction, or a failed read of
  // the schema): SQLite's read-only mode then refuses every write instead.
  bool refuseWritesInStopSentence();
  static int refuseSchemaChanges(void* unused, int action, const char* first, const char* second,
                                 const char* database, const char* trigger);
  // The stop sentence when `error` is a write the stopped store refused or
  // the disk's failure that stopped it; none otherwise.
  std::optional<QString> stopSentenceFor(const SQLite::Exception& error);
  // A commit SQLite began and never confirmed (a statement's own commit, or
  // a COMMIT) failed with the connection's last error, or wrote nothing.
  void noteUnconfirmedCommit();
  static int beforeCommit(void* store);
  // The write-ahead log hook: the checkpoint a commit makes once the log is
  // long, whose failure SQLite's own hook would not report.
  static int afterCommit(void* store, sqlite3* db, const char* schema, int pages);

  QString m_databasePath;
  std::unique_ptr<SQLite::Database> m_connection;
  bool m_disposed = false;
  std::int64_t m_transactionDepth = 0;
  std::int64_t m_guardedDeleteDepth = 0;
  std::shared_ptr<const SecretProtector> m_secretProtector;
  std::optional<QString> m_diskFailure;
  bool m_diskFailureApplied = false;
  bool m_commitUnconfirmed = false;
  std::function<void(const QString&)> m_diskFailureHandler;
  int m_autoCheckpointPages = 1000;

  // Declared after the connection: finalised before it closes.
  std::unique_ptr<StatementCache> m_statementCache;

  // What tells whether the file changed since a read: the rows this
  // connection changed and the file's data version for other connections.
  // Absent while a transaction is open.
  struct ChangeStamp {
    std::int64_t ownChanges = 0;
    std::int64_t dataVersion = 0;
    friend bool operator==(const ChangeStamp&, const ChangeStamp&) = default;
  };
  std::optional<ChangeStamp> changeStamp();
  struct KeptProducts {
    StoreScopeFilter scope;
    ChangeStamp stamp;
    std::shared_ptr<const std::vector<Product>> products;
  };
  std::optional<KeptProducts> m_keptProducts;
};

}  // namespace velmorant
