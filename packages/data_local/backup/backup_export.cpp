// Backup copies of the shop database: the sanitised export, the copy taken
// before an update, and the verification of a copy against its manifest.
//
// Every copy is taken through SQLite from an open connection (so changes
// still in the write-ahead log are in it) and made standalone (rollback
// journal, no -wal or -shm beside it). The export is written compact by
// "VACUUM INTO" (no page of the live file's free space comes along),
// sanitised (every queued task's payload rewritten by one statement) with
// deleted content overwritten, and synced to disk once; each copy is hashed
// once, on a thread of its own while it is counted and checked. All of that
// happens to a working file in the database's own folder (readable by the
// user only), so an export killed part-way never leaves this terminal's
// identity in the backups folder. Only the verified copy moves there, under a hidden
// staging name (renamed when the folders share a disk, else copied, synced
// and checked against the manifest's digest); then the manifest is renamed
// into place and the copy last, so whoever sees a backup sees its manifest,
// and the folder is synced: a backup is reported made once its names are on
// the disk.
// A failed attempt removes what it wrote, and an attempt that never ended
// is cleaned up by the next one (see backup_export_leftovers.h).
#include "data_local/sqlite_local_store.h"

#include "data_local/backup/backup_export_leftovers.h"
#include "data_local/backup/backup_manifest.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_local/backup/task_payload_sanitizer.h"
#include "data_local/backup/terminal_identity_strip.h"
#include "data_local/store/copy_integrity.h"
#include "data_local/store/database_access_error.h"
#include "data_local/store/database_file_copy.h"
#include "data_local/store/file_digest.h"
#include "data_local/store/immediate_transaction.h"
#include "data_local/store/live_file_mark.h"
#include "data_local/store/sqlite_support.h"
#include "data_local/store/statement_cache.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/file_sync.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>


#include <algorithm>
#include <exception>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <system_error>

namespace velmorant {

namespace {

const QString kDatabaseFileNotFound = QStringLiteral("Database file not found at ");
const QString kBackupFileNotFound = QStringLiteral("Backup file not found at ");
const QString kIntegrityCheckFailed = QStringLiteral("Backup database integrity check failed: ");

// The current UTC time as it appears in backup file names (":" as "-").
QString fileNameTime() {
  return Clock::now().toIsoString().replace(QLatin1Char(':'), QLatin1Char('-'));
}

// The reason of a pre-update backup as it appears in the file name.
QString preUpdateLabel(const QString& reason) {
  static const QRegularExpression disallowedRun(QStringLiteral("[^a-z0-9_-]+"));
  QString label = trimText(reason).toLower();
  label.replace(disallowedRun, QStringLiteral("_"));
  return label.isEmpty() ? QStringLiteral("manual") : label;
}

void ensureFolder(const QString& folderPath) {
  if (!QDir().mkpath(folderPath)) {
    throw StateError(QStringLiteral("Could not create the folder ") + folderPath);
  }
}

// The path of a new backup named `stem` in `folderPath`: `stem` and ".db",
// or, when a backup or a manifest of that name is there already (two
// backups within one tick of the clock), `stem` and "_2.db", "_3.db"...,
// which sort after it. Neither the backup nor its manifest ever replaces an
// earlier one.
QString freeBackupPath(const QString& folderPath, const QString& stem) {
  const QDir folder(folderPath);
  for (int copy = 1;; ++copy) {
    const QString suffix = copy == 1 ? QString() : QLatin1Char('_') + QString::number(copy);
    const QString path = folder.filePath(stem + suffix + QStringLiteral(".db"));
    if (!QFileInfo::exists(path) && !QFileInfo::exists(backupManifestPathFor(path))) return path;
  }
}

std::optional<QString> optionalColumnText(const SQLite::Column& column) {
  if (column.isNull()) return std::nullopt;
  return QString::fromStdString(column.getString());
}

// --- Reads on a database ---------------------------------------------------

// Row count of a table, 0 when there is no table of that name. Only letters,
// digits and "_" of the name are kept, and the count runs only on a table
// that exists, so the name is always a plain identifier.
std::int64_t selectCountOnDatabase(SQLite::Database& db, const QString& tableName) {
  std::string name;
  for (const QChar c : tableName) {
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
        u == u'_') {
      name.push_back(static_cast<char>(u));
    }
  }
  if (name.empty() || !tableExists(db, name)) return 0;
  SQLite::Statement query(db, "SELECT COUNT(*) AS count FROM \"" + name + "\"");
  if (!query.executeStep()) return 0;
  const SQLite::Column count = query.getColumn("count");
  return count.isNull() ? 0 : count.getInt64();
}

// Each name (first occurrence) with its row count, in list order.
BackupTableRowCounts selectCountsOnDatabase(SQLite::Database& db, const QStringList& tableNames) {
  BackupTableRowCounts counts;
  QSet<QString> seen;
  for (const QString& table : tableNames) {
    if (seen.contains(table)) continue;
    seen.insert(table);
    counts.emplace_back(table, selectCountOnDatabase(db, table));
  }
  return counts;
}

QSet<QString> tableNamesOnDatabase(SQLite::Database& db) {
  QSet<QString> names;
  SQLite::Statement query(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (query.executeStep()) names.insert(QString::fromStdString(query.getColumn(0).getString()));
  return names;
}

struct StoreIdentity {
  std::optional<QString> id;
  std::optional<QString> tenantId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;
};

std::optional<StoreIdentity> readStoreIdentity(SQLite::Database& db, const char* sql) {
  SQLite::Statement query(db, sql);
  if (!query.executeStep()) return std::nullopt;
  return StoreIdentity{
      optionalColumnText(query.getColumn(0)), optionalColumnText(query.getColumn(1)),
      optionalColumnText(query.getColumn(2)), optionalColumnText(query.getColumn(3))};
}

// The store profile the application works with: a cloud-linked row first
// (a file from before cloud links has only its rows by id).
std::optional<StoreIdentity> liveStoreProfile(SQLite::Database& db) {
  if (!columnExists(db, "stores", "cloud_tenant_id")) {
    return readStoreIdentity(
        db, "SELECT id, tenant_id, branch_id, device_id FROM stores ORDER BY id ASC LIMIT 1");
  }
  return readStoreIdentity(db,
                           "SELECT id, tenant_id, branch_id, device_id FROM stores ORDER BY CASE "
                           "WHEN cloud_tenant_id IS NOT NULL AND cloud_tenant_id <> '' THEN 0 "
                           "ELSE 1 END, id ASC LIMIT 1");
}

// The device id of the terminal profile: the linked one first, then one with
// a backend terminal id, then the earliest provisioned.
std::optional<QString> liveTerminalDeviceId(SQLite::Database& db) {
  SQLite::Statement query(
      db,
      "SELECT device_id FROM terminal_profile ORDER BY CASE WHEN cloud_provisioning_status = "
      "'linked' THEN 0 WHEN backend_terminal_id IS NOT NULL AND backend_terminal_id <> '' THEN 1 "
      "ELSE 2 END, provisioned_at ASC LIMIT 1");
  if (!query.executeStep()) return std::nullopt;
  return optionalColumnText(query.getColumn(0));
}

// --- Making a copy standalone ----------------------------------------------

// Switches the copy to a rollback journal, so that it lives in its one file.
void useRollbackJournal(SQLite::Database& copy, const QString& copyPath) {
  SQLite::Statement mode(copy, "PRAGMA journal_mode = DELETE;");
  if (!mode.executeStep() || mode.getColumn(0).getString() != "delete") {
    throw StateError(QStringLiteral("The backup copy ") + copyPath +
                     QStringLiteral(" could not be switched to a rollback journal."));
  }
}

// After the copy's last connection has closed, nothing may lie beside it.
void requireStandalone(const QString& copyPath) {
  for (const QString& suffix :
       {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
    if (QFileInfo::exists(copyPath + suffix)) {
      throw StateError(QStringLiteral("The backup copy left ") + copyPath + suffix +
                       QStringLiteral(" beside it."));
    }
  }
}

// --- Sanitising an exported copy -------------------------------------------

void ensureManagerReviewColumn(SQLite::Database& db) {
  if (!columnExists(db, "sync_tasks", "requires_manager_review")) {
    db.exec(
        "ALTER TABLE sync_tasks ADD COLUMN requires_manager_review INTEGER NOT NULL DEFAULT 0;");
  }
}

// The SQL function that the task rewrite calls once per task: the sanitised
// payload of (payload_json, device_id), or NULL when there is none, counting
// the tasks that had none.
constexpr const char* kSanitizedTaskPayloadFunction = "velmorant_sanitized_task_payload";

struct TaskPayloadRewrite {
  TaskPayloadSanitizer sanitizer;
  std::string rewritten;
  std::int64_t unsanitized = 0;
};

std::string_view sqlText(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

void sanitizedTaskPayloadFunction(sqlite3_context* context, int, sqlite3_value** values) {
  auto* rewrite = static_cast<TaskPayloadRewrite*>(sqlite3_user_data(context));
  try {
    using Outcome = TaskPayloadSanitizer::Outcome;
    Outcome outcome = Outcome::unreadable;
    if (sqlite3_value_type(values[0]) != SQLITE_NULL) {
      std::optional<std::string_view> rowDeviceId;
      if (sqlite3_value_type(values[1]) != SQLITE_NULL) rowDeviceId = sqlText(values[1]);
      outcome = rewrite->sanitizer.sanitize(sqlText(values[0]), rowDeviceId, rewrite->rewritten);
    }
    switch (outcome) {
      case Outcome::unreadable:
        ++rewrite->unsanitized;
        sqlite3_result_null(context);
        return;
      case Outcome::unchanged:
        sqlite3_result_value(context, values[0]);
        return;
      case Outcome::rewritten:
        sqlite3_result_text64(context, rewrite->rewritten.data(), rewrite->rewritten.size(),
                              SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (const std::exception& error) {
    sqlite3_result_error(context, error.what(), -1);
  }
}

// The queue's count index holds both columns the rewrite changes in every
// row; moving each row's entry in it would cost more than the rewrite
// itself. It is dropped before the rewrite and made again after it from its
// own text, in one pass over the table. Only ever on the working copy.
constexpr const char* kTaskStateCountsIndex = "idx_sync_tasks_state_counts";

std::optional<std::string> dropTaskStateCountsIndex(SQLite::Database& copy) {
  SQLite::Statement definition(
      copy, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?1 AND sql IS NOT NULL");
  definition.bind(1, kTaskStateCountsIndex);
  if (!definition.executeStep()) return std::nullopt;
  std::string sql = definition.getColumn(0).getString();
  definition.reset();
  copy.exec(std::string("DROP INDEX \"") + kTaskStateCountsIndex + "\"");
  return sql;
}

// Holds every queued task of the copy for a manager's review (none adopted
// yet), without a device id. Returns the number of tasks whose payload could not be
// sanitised; they keep their payload and device id as they were.
std::int64_t sanitizeSyncTasks(SQLite::Database& copy) {
  ensureManagerReviewColumn(copy);
  {
    SQLite::Statement removeTerminalTasks(copy, "DELETE FROM sync_tasks WHERE entity_type = ?");
    removeTerminalTasks.bind(1, "terminalProfile");
    removeTerminalTasks.exec();
  }
  // One statement for every task, each payload sanitised once: a sanitised
  // payload replaces the stored one and drops the device id; without one
  // (NULL) both stay as they were.
  TaskPayloadRewrite rewrite;
  sqlite3* handle = copy.getHandle();
  const int created = sqlite3_create_function_v2(handle, kSanitizedTaskPayloadFunction, 2,
                                                 SQLITE_UTF8, &rewrite,
                                                 &sanitizedTaskPayloadFunction, nullptr, nullptr,
                                                 nullptr);
  if (created != SQLITE_OK) throw SQLite::Exception(handle, created);
  // The function goes with the statement: `rewrite` lives only in this call.
  struct Unregister {
    sqlite3* handle;
    ~Unregister() {
      sqlite3_create_function_v2(handle, kSanitizedTaskPayloadFunction, 2, SQLITE_UTF8, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
    }
  } unregisterAfterRewrite{handle};
  const std::optional<std::string> countsIndex = dropTaskStateCountsIndex(copy);
  // Every task held, the integer 1 whatever the flag was, and none adopted:
  // an adoption was a manager's on the computer the copy came from.
  copy.exec(
      std::string("UPDATE sync_tasks SET (payload_json, device_id) = ("
                  "SELECT coalesce(sanitized, payload_json), CASE WHEN sanitized IS NULL THEN "
                  "device_id END FROM (SELECT velmorant_sanitized_task_payload(payload_json, "
                  "device_id) AS sanitized)), ") +
      kSyncTaskHeldAssignments);
  if (countsIndex) copy.exec(*countsIndex);
  return rewrite.unsanitized;
}

// Flushes a finished copy to disk: the one sync of an export.
void syncFileToDisk(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) || !flushToDisk(file)) {
    throw StateError(QStringLiteral("Could not write the file ") + path + QStringLiteral(": ") +
                     file.errorString());
  }
}

// Strips the copy of this terminal's identity, with every deleted or
// rewritten value overwritten in the file, and makes it standalone.
// Returns the number of sync tasks that could not be sanitised.
std::int64_t sanitizeExportedCopy(const QString& copyPath) {
  std::int64_t unsanitized = 0;
  {
    SQLite::Database copy(sqlitePath(copyPath), SQLite::OPEN_READWRITE);
    useRollbackJournal(copy, copyPath);
    // A working file needs no journal on disk and no sync per step: an
    // export stopped part-way leaves only a working file, which is removed.
    copy.exec("PRAGMA journal_mode = MEMORY;");
    copy.exec("PRAGMA synchronous = OFF;");
    copy.exec("PRAGMA secure_delete = ON;");
    runInImmediateTransactionOn(copy, [&] { unsanitized = stripTerminalIdentity(copy); });
  }
  requireStandalone(copyPath);
  syncFileToDisk(copyPath);
  return unsanitized;
}

// Writes a compact copy of the live database (what its write-ahead log
// holds included) to `workingPath`, created readable by the user only since
// the copy is unsanitised until the steps that follow.
void writeCompactCopy(SQLite::Database& live, StatementCache& statements,
                      const QString& workingPath) {
  {
    QFile file(workingPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      throw StateError(QStringLiteral("Could not create ") + workingPath + QStringLiteral(": ") +
                       file.errorString());
    }
  }
  // No kept statement may hold a read open while the copy is written.
  statements.resetAll();
  SQLite::Statement vacuumInto(live, "VACUUM INTO ?1");
  vacuumInto.bind(1, sqlitePath(workingPath));
  vacuumInto.exec();
}

void makeStandalone(const QString& copyPath) {
  {
    SQLite::Database copy(sqlitePath(copyPath), SQLite::OPEN_READWRITE);
    useRollbackJournal(copy, copyPath);
  }
  requireStandalone(copyPath);
}

// --- Manifest ----------------------------------------------------------------

// What a copy holds: its coverage tables and the counts of sessions, sales
// and queued sync tasks.
struct CopyContents {
  BackupTableRowCounts coverage;
  std::int64_t sessions = 0;
  std::int64_t sales = 0;
  std::int64_t syncTasks = 0;
};

CopyContents countCopy(SQLite::Database& copy) {
  return CopyContents{selectCountsOnDatabase(copy, backupCoverageTables()),
                      selectCountOnDatabase(copy, QStringLiteral("sessions")),
                      selectCountOnDatabase(copy, QStringLiteral("sales")),
                      selectCountOnDatabase(copy, QStringLiteral("sync_tasks"))};
}

// The SHA-256 of a finished file, read on a thread of its own while the
// caller checks the database inside it: the two only read the file, and
// with a second core the check no longer waits for the digest. Whoever
// leaves without asking for it still waits for the reading to end.
class BackupFileDigest {
 public:
  explicit BackupFileDigest(const QString& path) {
    const auto digestOf = [path] { return sha256HexOfFile(path); };
    try {
      m_digest = std::async(std::launch::async, digestOf);
    } catch (const std::system_error&) {
      // No thread to be had: the digest is read when it is asked for.
      m_digest = std::async(std::launch::deferred, digestOf);
    }
  }
  // The digest as 64 lower-case hex digits; a failed reading fails here.
  QString take() { return m_digest.get(); }

 private:
  std::future<QString> m_digest;
};

// The manifest of a finished copy (closed: its size is final) that will be
// published under `backupPath`; its `sha256` is the caller's to fill in.
BackupManifest buildManifest(const QString& copyPath, const QString& backupPath,
                             const CopyContents& contents,
                             const std::optional<StoreIdentity>& identity) {
  BackupManifest manifest;
  manifest.backupFileName = QFileInfo(backupPath).fileName();
  manifest.exportedAt = Clock::now();
  manifest.fileSizeBytes = QFileInfo(copyPath).size();
  if (identity) {
    manifest.storeId = identity->id;
    manifest.tenantId = identity->tenantId;
    manifest.branchId = identity->branchId;
    manifest.deviceId = identity->deviceId;
  }
  manifest.sessionCount = contents.sessions;
  manifest.saleCount = contents.sales;
  manifest.syncTaskCount = contents.syncTasks;
  manifest.velmorantBackupCoverageVersion = QString::fromLatin1(kBackupCoverageVersion);
  manifest.velmorantTableCount = static_cast<std::int64_t>(contents.coverage.size());
  manifest.velmorantRequiredTables = backupCoverageTables();
  manifest.velmorantTableRowCounts = contents.coverage;
  return manifest;
}

StateError couldNotWrite(const QString& path, const QString& reason) {
  return StateError(QStringLiteral("Could not write the file ") + path + QStringLiteral(": ") +
                    reason);
}

// Writes the manifest, readable by the user only and synced, to `path` (a
// staging path: it is renamed into place once written whole).
void writeManifestFile(const QString& path, const BackupManifest& manifest) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    throw couldNotWrite(path, file.errorString());
  }
  const QByteArray bytes = json::encodeIndented(manifest.toMap()).toUtf8();
  if (file.write(bytes) != bytes.size() || !flushToDisk(file)) {
    throw couldNotWrite(path, file.errorString());
  }
}

// --- Verification ----------------------------------------------------------

void verifyCoverage(SQLite::Database& db, const std::optional<BackupManifest>& manifest) {
  const QStringList& required = manifest && !manifest->velmorantRequiredTables.isEmpty()
                                    ? manifest->velmorantRequiredTables
                                    : backupCoverageTables();
  const QSet<QString> present = tableNamesOnDatabase(db);
  QStringList missing;
  for (const QString& table : required) {
    if (!present.contains(table)) missing.append(table);
  }
  if (!missing.isEmpty()) {
    throw StateError(QStringLiteral("Velmorant backup coverage missing tables: ") +
                     missing.join(QStringLiteral(", ")));
  }
  const BackupTableRowCounts counts = selectCountsOnDatabase(db, required);
  if (!manifest) return;
  if (manifest->velmorantBackupCoverageVersion &&
      *manifest->velmorantBackupCoverageVersion != QLatin1String(kBackupCoverageVersion)) {
    throw StateError(
        QStringLiteral("Velmorant backup coverage version does not match runtime verifier."));
  }
  if (manifest->velmorantTableCount && *manifest->velmorantTableCount != required.size()) {
    throw StateError(QStringLiteral("Velmorant backup table count does not match its manifest."));
  }
  for (const auto& [table, expected] : manifest->velmorantTableRowCounts) {
    const auto found = std::find_if(counts.begin(), counts.end(),
                                    [&](const auto& entry) { return entry.first == table; });
    if (found == counts.end() || found->second != expected) {
      throw StateError(QStringLiteral("Velmorant backup row count mismatch for ") + table +
                       QStringLiteral("."));
    }
  }
}

// Checks the database inside a backup file: its integrity, its coverage
// and, with a manifest, the store it describes. `shownName` names the
// backup in a message.
void verifyBackupDatabase(const QString& path, const QString& shownName,
                          const std::optional<BackupManifest>& manifest) {
  // A file that is not a database, or a damaged one, fails the check with
  // SQLite's reason, whichever read meets the damage first; one the disk
  // does not give back is reported as unread, not as damaged.
  const QString backup = QStringLiteral("The backup ") + shownName;
  try {
    SQLite::Database db(sqlitePath(path), SQLite::OPEN_READONLY);
    requireIntactCopy(db, backup, kIntegrityCheckFailed);
    verifyCoverage(db, manifest);
    if (!manifest) return;
    // The same store the export described: a cloud-linked row first.
    if (const auto store = liveStoreProfile(db)) {
      if (manifest->storeId && manifest->storeId != store->id) {
        throw StateError(QStringLiteral("Backup store identity does not match its manifest."));
      }
      if (manifest->tenantId && manifest->tenantId != store->tenantId) {
        throw StateError(QStringLiteral("Backup tenant identity does not match its manifest."));
      }
    }
  } catch (const SQLite::Exception& error) {
    if (const auto reason = readFailureReason(error)) {
      throw StateError(backup + QStringLiteral(" could not be read: ") + *reason);
    }
    throw StateError(kIntegrityCheckFailed + QString::fromUtf8(error.what()));
  }
}

// Checks a backup file against a manifest and the database inside it.
// `publishedName` is the base name the file has, or will have once it is
// renamed into place.
enum class Digest { compute, alreadyTaken };

void verifyBackupFile(const QString& path, const QString& publishedName,
                      const std::optional<BackupManifest>& manifest,
                      Digest digest = Digest::compute) {
  if (!QFileInfo::exists(path)) throw StateError(kBackupFileNotFound + path);
  std::optional<BackupFileDigest> fileDigest;
  if (manifest) {
    if (publishedName != manifest->backupFileName) {
      throw StateError(QStringLiteral("Backup manifest file name does not match the backup file."));
    }
    if (QFileInfo(path).size() != manifest->fileSizeBytes) {
      throw StateError(QStringLiteral("Backup file size does not match its manifest."));
    }
    if (digest == Digest::compute) fileDigest.emplace(path);
  }
  // The database is checked while the digest is read; a digest that does
  // not match is still the failure reported first.
  std::exception_ptr databaseFailure;
  try {
    verifyBackupDatabase(path, publishedName, manifest);
  } catch (...) {
    databaseFailure = std::current_exception();
  }
  if (fileDigest && fileDigest->take() != manifest->sha256) {
    throw StateError(QStringLiteral("Backup checksum does not match its manifest."));
  }
  if (databaseFailure) std::rethrow_exception(databaseFailure);
}

// Renames a file within one disk; an error code when it cannot be (another
// disk among them).
std::error_code renameFile(const QString& from, const QString& to) {
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                          std::filesystem::path(to.toStdU16String()), error);
  return error;
}

void renameOrFail(const QString& from, const QString& to) {
  if (const std::error_code error = renameFile(from, to)) {
    throw StateError(QStringLiteral("Could not rename ") + from + QStringLiteral(" to ") + to +
                     QStringLiteral(": ") + QString::fromStdString(error.message()));
  }
}

// Copies a verified copy to another disk: written readable by the user
// only, synced, and read back against the digest the manifest holds.
void copyAcrossDisks(const QString& from, const QString& to, const QString& sha256) {
  {
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly)) {
      throw StateError(QStringLiteral("Could not read the file ") + from + QStringLiteral(": ") +
                       source.errorString());
    }
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      throw couldNotWrite(to, target.errorString());
    }
    constexpr qint64 kBlockBytes = 1 << 20;
    while (!source.atEnd()) {
      const QByteArray block = source.read(kBlockBytes);
      if (block.isEmpty() && source.error() != QFileDevice::NoError) {
        throw StateError(QStringLiteral("Could not read the file ") + from + QStringLiteral(": ") +
                         source.errorString());
      }
      if (target.write(block) != block.size()) throw couldNotWrite(to, target.errorString());
    }
    if (!flushToDisk(target)) {
      throw couldNotWrite(to, target.errorString());
    }
  }
  if (sha256HexOfFile(to) != sha256) {
    throw StateError(QStringLiteral("Backup checksum does not match its manifest."));
  }
}

// Moves the verified working copy into the backups folder as `backupPath`,
// with its manifest. Both are staged there under hidden names first; then
// the manifest is renamed into place and the copy last, and the folder is
// synced. Whatever fails takes back what this call put there.
void publishBackup(const QString& workingPath, const QString& backupPath,
                   const BackupManifest& manifest) {
  const QString manifestPath = backupManifestPathFor(backupPath);
  const QString stagedCopy = backupStagingPathFor(backupPath);
  const QString stagedManifest = backupStagingPathFor(manifestPath);
  try {
    QFile::remove(stagedCopy);
    QFile::remove(stagedManifest);
    if (renameFile(workingPath, stagedCopy)) {
      copyAcrossDisks(workingPath, stagedCopy, manifest.sha256);
      QFile::remove(workingPath);
    }
    writeManifestFile(stagedManifest, manifest);
    renameOrFail(stagedManifest, manifestPath);
    renameOrFail(stagedCopy, backupPath);
    // A backup may be all that is left of the shop once a restore replaces
    // its database: the run reports it made only once its names are on the
    // disk too.
    const QString folder = QFileInfo(backupPath).absolutePath();
    if (!syncFolderEntries(folder)) {
      QFile::remove(backupPath);
      throw StateError(QStringLiteral("The backup could not be saved in ") +
                       QDir::toNativeSeparators(folder) +
                       QStringLiteral(": the disk did not confirm that it was written. Have the "
                                      "disk checked, then back up again."));
    }
  } catch (...) {
    QFile::remove(stagedCopy);
    QFile::remove(stagedManifest);
    if (!QFileInfo::exists(backupPath)) QFile::remove(manifestPath);
    throw;
  }
}

// Runs `make` for a working copy in `workingFolder` named after
// `backupPath`; the working copy is removed when anything fails. What
// earlier backups left behind, stopped before they finished, goes first:
// in the working folder and in the backups folder.
template <typename Make>
auto withWorkingCopy(const QString& workingFolder, const QString& backupPath, Make make) {
  removeBackupLeftoversIn(workingFolder);
  removeBackupLeftoversIn(QFileInfo(backupPath).path());
  const QString workingPath =
      backupWorkingPathFor(QDir(workingFolder).filePath(QFileInfo(backupPath).fileName()));
  try {
    return make(workingPath);
  } catch (...) {
    removeBackupWorkingFiles(workingPath);
    throw;
  }
}

}  // namespace

std::int64_t stripTerminalIdentity(SQLite::Database& copy) {
  if (tableExists(copy, "support_bundle_intake_records")) {
    copy.exec("DELETE FROM support_bundle_intake_records;");
  }
  if (tableExists(copy, "terminal_profile")) copy.exec("DELETE FROM terminal_profile;");
  // A copy is never the file this computer runs on.
  clearLiveFileMarks(copy);
  copy.exec("UPDATE stores SET device_id = NULL WHERE device_id IS NOT NULL;");
  return sanitizeSyncTasks(copy);
}

QString SqliteLocalStore::exportBackup(const QString& folderPath) {
  return exportBackupWithReport(folderPath).backupPath;
}

BackupExportResult SqliteLocalStore::exportBackupWithReport(const QString& folderPath) {
  // No checkpoint is needed first: the online copy reads the write-ahead log
  // too, and a checkpoint would only wait on other readers.
  SQLite::Database& live = connection();
  // A stopped store writes nothing more, a backup's working copy included.
  if (m_diskFailure) throw StateError(*m_diskFailure);
  // A copy taken through this connection inside an open transaction could
  // hold changes that are later rolled back.
  if (sqlite3_get_autocommit(live.getHandle()) == 0) {
    throw StateError(
        QStringLiteral("A backup cannot be exported while a database transaction is open."));
  }
  ensureFolder(folderPath);
  if (!QFileInfo::exists(m_databasePath)) throw StateError(kDatabaseFileNotFound + m_databasePath);
  const QString backupPath =
      freeBackupPath(folderPath, QStringLiteral("velmorant_backup_") + fileNameTime());

  return withWorkingCopy(
      QFileInfo(m_databasePath).path(), backupPath, [&](const QString& workingPath) {
        const BackupExportNote note(m_databasePath, workingPath);
        // The shop's file read for the copy tells a refused read as every
        // read of it is told, naming the database.
        runDatabaseRead(m_databasePath,
                        [&] { writeCompactCopy(live, *m_statementCache, workingPath); });
        const std::int64_t unsanitized = sanitizeExportedCopy(workingPath);
        // The copy is final from here: its one reading for the digest runs
        // beside the counts and the check, which then know the bytes it
        // describes.
        BackupFileDigest digest(workingPath);
        CopyContents contents;
        {
          SQLite::Database copy(sqlitePath(workingPath), SQLite::OPEN_READONLY);
          contents = countCopy(copy);
        }
        std::optional<StoreIdentity> identity;
        runDatabaseRead(m_databasePath, [&] {
          identity = liveStoreProfile(live);
          if (const auto terminalDevice = liveTerminalDeviceId(live)) {
            if (!identity) identity = StoreIdentity{};
            identity->deviceId = terminalDevice;
          }
        });
        BackupManifest manifest = buildManifest(workingPath, backupPath, contents, identity);
        verifyBackupFile(workingPath, manifest.backupFileName, manifest, Digest::alreadyTaken);
        manifest.sha256 = digest.take();
        publishBackup(workingPath, backupPath, manifest);
        return BackupExportResult{backupPath, manifest, unsanitized};
      });
}

QString SqliteLocalStore::createPreUpdateBackup(const QString& databasePath,
                                                const QString& folderPath, const QString& reason) {
  if (!QFileInfo::exists(databasePath)) throw StateError(kDatabaseFileNotFound + databasePath);
  ensureFolder(folderPath);
  const QString backupPath =
      freeBackupPath(folderPath, QStringLiteral("pre_update_") + preUpdateLabel(reason) +
                                     QStringLiteral("_") + fileNameTime());

  return withWorkingCopy(
      QFileInfo(databasePath).path(), backupPath, [&](const QString& workingPath) {
        {
          // Through SQLite, never a copy of the main file alone: committed work
          // may still be in the write-ahead log of a running program.
          SQLite::Database source(sqlitePath(databasePath), SQLite::OPEN_READWRITE);
          source.setBusyTimeout(5000);
          copyDatabaseOnline(source, workingPath, CopyAccess::ownerOnly);
        }
        {
          // Put back by hand before the next start, a copy carrying the
          // mark would be taken for the live file and given its log.
          SQLite::Database copy(sqlitePath(workingPath), SQLite::OPEN_READWRITE);
          clearLiveFileMarks(copy);
        }
        makeStandalone(workingPath);
        BackupFileDigest digest(workingPath);
        CopyContents contents;
        std::optional<StoreIdentity> identity;
        {
          SQLite::Database copy(sqlitePath(workingPath), SQLite::OPEN_READONLY);
          requireIntactCopy(copy, QStringLiteral("The pre-update backup ") + backupPath,
                            QStringLiteral("Pre-update backup integrity check failed: "));
          identity = liveStoreProfile(copy);
          contents = countCopy(copy);
        }
        BackupManifest manifest = buildManifest(workingPath, backupPath, contents, identity);
        verifyBackupFile(workingPath, manifest.backupFileName, manifest, Digest::alreadyTaken);
        manifest.sha256 = digest.take();
        publishBackup(workingPath, backupPath, manifest);
        return backupPath;
      });
}

void SqliteLocalStore::verifyBackupIntegrity(const QString& backupPath) {
  if (!QFileInfo::exists(backupPath)) throw StateError(kBackupFileNotFound + backupPath);
  verifyBackupFile(backupPath, QFileInfo(backupPath).fileName(), readBackupManifest(backupPath));
}

void SqliteLocalStore::verifyBackupIntegrity(const QString& backupPath,
                                             const BackupManifest& expectedManifest) {
  if (!QFileInfo::exists(backupPath)) throw StateError(kBackupFileNotFound + backupPath);
  verifyBackupFile(backupPath, QFileInfo(backupPath).fileName(), expectedManifest);
}

std::optional<BackupManifest> SqliteLocalStore::readBackupManifest(const QString& backupPath) {
  const QString path = backupManifestPathFor(backupPath);
  if (!QFileInfo::exists(path)) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw StateError(QStringLiteral("Could not read the file ") + path + QStringLiteral(": ") +
                     file.errorString());
  }
  const JsonMap value = json::decode(QString::fromUtf8(file.readAll()));
  if (!value.is_object()) {
    throw StateError(QStringLiteral("Backup manifest at ") + path + QStringLiteral(" is invalid."));
  }
  return BackupManifest::fromMap(value);
}

}  // namespace velmorant
