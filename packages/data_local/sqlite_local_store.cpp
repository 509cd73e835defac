#include "data_local/sqlite_local_store.h"

#include "data_local/backup/backup_export_leftovers.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/store/database_access_error.h"
#include "data_local/store/immediate_transaction.h"
#include "data_local/store/legacy_database_adoption.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/migration_safety_snapshot.h"
#include "data_local/store/sqlite_support.h"
#include "data_local/store/startup_migration.h"
#include "data_local/store/statement_cache.h"

#include "core_domain/errors.h"
#include "core_domain/security/owner_only_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

namespace velmorant {

namespace {

const std::string kBeginImmediate = "BEGIN IMMEDIATE;";
const std::string kCommit = "COMMIT;";

// The disk refused to read, write or sync (not memory running short).
bool isDiskFailure(int resultCode) {
  return (resultCode & 0xFF) == SQLITE_IOERR && resultCode != SQLITE_IOERR_NOMEM;
}

// `atCommit`: the disk failed a commit, which may stand all the same (its
// log pages may reach the disk and the next opening recover them).
QString diskFailureText(int resultCode, bool atCommit) {
  return QStringLiteral("Velmorant could not save to the disk: ") +
         QString::fromUtf8(sqlite3_errstr(resultCode)) +
         (atCommit ? QStringLiteral(". The last change may have been saved") : QString()) +
         QStringLiteral(
             ". Nothing more is saved until Velmorant is restarted: restart it, have "
             "the disk checked and look over the last change.");
}

}  // namespace

SqliteLocalStore::SqliteLocalStore(const QString& databasePath)
    : SqliteLocalStore(PreparedPath{prepareDatabasePath(databasePath)}) {}

SqliteLocalStore::SqliteLocalStore(PreparedPath preparedPath)
    : m_databasePath(std::move(preparedPath.path)) {
  // Another user could read every record the shop writes into their file,
  // the staff PIN digests among them, and change it at will.
  if (belongsToAnotherUser(m_databasePath)) {
    throw StateError(
        QStringLiteral("The database ") + QDir::toNativeSeparators(m_databasePath) +
        QStringLiteral(" belongs to another user of this computer and was left unopened. "
                       "Choose a data folder of your own."));
  }
  removeInterruptedExportLeftovers(m_databasePath);
  removeInterruptedRestoreLeftovers(m_databasePath);
  const bool exists = QFileInfo::exists(m_databasePath);
  const DatabaseAccessStep opening = exists ? DatabaseAccessStep::open : DatabaseAccessStep::create;
  keepDatabaseFilesOwnerOnly(exists);
  // The connection belongs to this store and is used on the one thread the
  // application runs on, so SQLite's own per-connection locking is left out
  // (multi-thread mode): every call into SQLite would otherwise take and
  // release a mutex no other thread ever contends for.
  runDatabaseStep(m_databasePath, opening, [&] {
    m_connection = std::make_unique<SQLite::Database>(
        sqlitePath(m_databasePath),
        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
  });
  // Extended result codes, so failures carry SQLite's precise reason.
  sqlite3_extended_result_codes(m_connection->getHandle(), 1);
  // In place of SQLite's automatic checkpoint, which drops its failure.
  sqlite3_wal_hook(m_connection->getHandle(), &SqliteLocalStore::afterCommit, this);
  // A statement's own commit that fails is seen through the pair of hooks.
  sqlite3_commit_hook(m_connection->getHandle(), &SqliteLocalStore::beforeCommit, this);
  m_statementCache = std::make_unique<StatementCache>(*m_connection);
  initialize();
}

SqliteLocalStore::~SqliteLocalStore() = default;

void SqliteLocalStore::keepDatabaseFilesOwnerOnly(bool databaseExists) {
  // A new database starts as an empty owner-only file, which SQLite takes
  // as a new database; it gives its write-ahead log and shared memory the
  // permissions of the database file.
  if (!databaseExists) {
    QFile file(m_databasePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFilePermissions)) {
      file.close();
    }
  }
  // Files an earlier version left readable by others.
  for (const QString& suffix :
       {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
    restrictToOwner(m_databasePath + suffix);
  }
  const QString copies = migrationBackupsFolder(m_databasePath);
  if (QFileInfo(copies).isDir()) {
    restrictToOwner(copies);
    restrictFilesInFolderToOwner(copies);
  }
}

void SqliteLocalStore::initialize() {
  SQLite::Database& db = *m_connection;
  // A file written by a newer release is left exactly as it is: checked
  // before the first pragma, which would already rewrite its header.
  std::int64_t foundVersion = 0;
  runDatabaseStep(m_databasePath, DatabaseAccessStep::check,
                  [&] { foundVersion = readUserVersion(db); });
  if (foundVersion > kLocalSchemaVersion) {
    throw StateError(
        QStringLiteral("The database ") + m_databasePath + QStringLiteral(" has schema version ") +
        QString::number(foundVersion) +
        QStringLiteral(", written by a newer release; this release supports schema version ") +
        QString::number(kLocalSchemaVersion) + QStringLiteral(" and has left the file unchanged."));
  }
  runDatabaseStep(m_databasePath, DatabaseAccessStep::write, [&] {
    StartupMigration::applyConnectionPragmas(db);
    registerSequenceNumberRunsFunction(db.getHandle());
  });
  // The safety copy tells its own failures; the shop's file read for it
  // tells a refused read as every read of it is told.
  std::optional<MigrationSafetySnapshot> prepared;
  runDatabaseRead(m_databasePath,
                  [&] { prepared = prepareMigrationSafetySnapshot(db, m_databasePath); });
  const MigrationSafetySnapshot& snapshot = *prepared;
  StartupMigration migration(db, m_databasePath);
  runDatabaseStep(
      m_databasePath, DatabaseAccessStep::write, [&] { migration.run(snapshot); },
      /*accessFailuresOnly=*/true);
  // The remembered schema check is no part of the file's records: a write
  // of it the disk refused (its commit unconfirmed, which would otherwise
  // stop the store) loses nothing. The store opens without it, and the next
  // opening reads the schema again; a disk that goes on failing stops the
  // store at the next write.
  if (migration.schemaCheckWriteFailure()) m_commitUnconfirmed = false;
}

SQLite::Database& SqliteLocalStore::connection() {
  if (m_disposed || !m_connection) {
    throw StateError(QStringLiteral("The local database ") + m_databasePath +
                     QStringLiteral(" has been closed; its store can no longer be used."));
  }
  noteUnconfirmedCommit();
  if (m_diskFailure && !m_diskFailureApplied) applyDiskFailure();
  return *m_connection;
}

const std::optional<QString>& SqliteLocalStore::diskFailure() {
  noteUnconfirmedCommit();
  if (m_diskFailure && !m_diskFailureApplied && m_connection) applyDiskFailure();
  return m_diskFailure;
}

void SqliteLocalStore::noteUnconfirmedCommit() {
  if (!m_commitUnconfirmed || !m_connection) return;
  m_commitUnconfirmed = false;
  // A read the disk refused is no failed commit: a commit writes its log
  // pages last, after every read, and the one that ended without writing
  // leaves the last error to whatever ran after it.
  const int resultCode = sqlite3_extended_errcode(m_connection->getHandle());
  if (isDiskFailure(resultCode) && !databaseReadFailureReason(resultCode)) {
    noteDiskFailure(resultCode, /*atCommit=*/true);
  }
}

int SqliteLocalStore::beforeCommit(void* store) {
  static_cast<SqliteLocalStore*>(store)->m_commitUnconfirmed = true;
  return 0;  // the commit goes on
}

bool SqliteLocalStore::checkpoint() {
  SQLite::Database& db = connection();
  if (m_diskFailure) throw StateError(*m_diskFailure);
  // A kept statement left part-way would hold a read open and keep the log.
  m_statementCache->resetAll();
  try {
    // Its row: whether it was kept from completing, then the log's frames.
    SQLite::Statement truncate(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    return truncate.executeStep() && truncate.getColumn(0).getInt() == 0;
  } catch (const SQLite::Exception& error) {
    // The log it could not read keeps every commit: a read, not a save, failed.
    throwIfReadFailure(m_databasePath, error);
    if (!isDiskFailure(error.getExtendedErrorCode())) throw;
    noteDiskFailure(error.getExtendedErrorCode());
    applyDiskFailure();
    throw StateError(*m_diskFailure);
  }
}

std::optional<QString> SqliteLocalStore::stopSentenceFor(const SQLite::Exception& error) {
  if (m_disposed || !m_connection) return std::nullopt;
  const int resultCode = sqliteResultCode(error);
  // SQLite's own refusal of a write on the connection left read-only, or
  // the failed write or sync itself; a record's write refused in the stop
  // sentence already.
  const bool refusedOrFailed = (resultCode & 0xFF) == SQLITE_READONLY ||
                               (resultCode & 0xFF) == SQLITE_AUTH ||
                               (resultCode & 0xFF) == SQLITE_CONSTRAINT ||
                               (isDiskFailure(resultCode) && !databaseReadFailureReason(resultCode));
  if (!refusedOrFailed) return std::nullopt;
  const std::optional<QString>& stopped = diskFailure();
  if ((resultCode & 0xFF) == SQLITE_CONSTRAINT &&
      (!stopped || QString::fromUtf8(error.what()) != *stopped)) {
    return std::nullopt;
  }
  return stopped;
}

QString SqliteLocalStore::failureText(const std::exception& error) {
  if (const auto* refused = dynamic_cast<const SQLite::Exception*>(&error)) {
    if (const std::optional<QString> stopped = stopSentenceFor(*refused)) return *stopped;
  }
  return databaseFailureText(m_databasePath, error);
}

void SqliteLocalStore::rethrowTold() {
  try {
    throw;
  } catch (const SQLite::Exception& error) {
    if (const std::optional<QString> stopped = stopSentenceFor(error)) throw StateError(*stopped);
    throwIfReadFailure(m_databasePath, error);
    throw;
  }
}

void SqliteLocalStore::setDiskFailureHandler(std::function<void(const QString&)> handler) {
  m_diskFailureHandler = std::move(handler);
}

void SqliteLocalStore::noteDiskFailure(int resultCode, bool atCommit) {
  if (m_diskFailure) return;
  m_diskFailure = diskFailureText(resultCode, atCommit);
  // The close would otherwise copy the log into a file whose last writes
  // the disk may have lost; the log stays for the next opening instead.
  sqlite3_db_config(m_connection->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void SqliteLocalStore::applyDiskFailure() {
  m_diskFailureApplied = true;
  // Writes outside the store's transactions are refused by SQLite itself,
  // in the store's own words where it can set them up; SQLite's read-only
  // mode, which refuses every write in its own, where it cannot.
  if (!refuseWritesInStopSentence()) m_connection->tryExec("PRAGMA query_only = ON;");
  if (m_diskFailureHandler) m_diskFailureHandler(*m_diskFailure);
}

int SqliteLocalStore::refuseSchemaChanges(void*, int action, const char*, const char*, const char*,
                                          const char*) {
  switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

bool SqliteLocalStore::refuseWritesInStopSentence() {
  sqlite3* handle = m_connection->getHandle();
  // Made outside any transaction, which would take them back with it.
  if (sqlite3_get_autocommit(handle) == 0) return false;
  std::vector<std::string> tables;
  try {
    SQLite::Statement list(*m_connection,
                           "SELECT name FROM main.sqlite_master WHERE type = 'table' AND "
                           "name NOT LIKE 'sqlite!_%' ESCAPE '!' AND sql NOT LIKE 'CREATE VIRTUAL%'");
    while (list.executeStep()) tables.push_back(list.getColumn(0).getString());
  } catch (const SQLite::Exception&) {
    return false;
  }
  const std::string raise =
      " BEGIN SELECT RAISE(ABORT, " + sqlQuoted(m_diskFailure->toStdString(), '\'') + "); END";
  for (std::size_t table = 0; table < tables.size(); ++table) {
    for (const char* change : {"INSERT", "UPDATE", "DELETE"}) {
      const int made = m_connection->tryExec(
          "CREATE TEMP TRIGGER IF NOT EXISTS velmorant_stopped_" + std::to_string(table) + "_" +
          change + " BEFORE " + change + " ON main." + sqlQuoted(tables[table], '"') + raise);
      if (made != SQLITE_OK) return false;
    }
  }
  // A change of the schema, which no trigger sees, is refused as not
  // authorised (and told in the stop sentence, see stopSentenceFor).
  return sqlite3_set_authorizer(handle, &SqliteLocalStore::refuseSchemaChanges, nullptr) ==
         SQLITE_OK;
}

int SqliteLocalStore::afterCommit(void* store, sqlite3* db, const char* schema, int pages) {
  auto& self = *static_cast<SqliteLocalStore*>(store);
  self.m_commitUnconfirmed = false;
  if (self.m_diskFailure || pages < self.m_autoCheckpointPages) return SQLITE_OK;
  const int result =
      sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // The commit itself is in the synced log and stands; a read the disk
  // refused leaves the log to the next checkpoint, and nothing unsaved.
  if (isDiskFailure(result) && !databaseReadFailureReason(result)) self.noteDiskFailure(result);
  return SQLITE_OK;
}

void SqliteLocalStore::beginImmediate() {
  connection();  // refuses after dispose, tells a failure met since
  if (m_diskFailure) throw StateError(*m_diskFailure);
  try {
    cachedStatement(kBeginImmediate).exec();
  } catch (const SQLite::Exception& error) {
    throwIfReadFailure(m_databasePath, error);
    throw;
  }
}

void SqliteLocalStore::commitImmediate() {
  try {
    cachedStatement(kCommit).exec();
    // Ended: a commit that wrote nothing has no log pages to confirm.
    m_commitUnconfirmed = false;
  } catch (const SQLite::Exception& error) {
    if (!isDiskFailure(error.getExtendedErrorCode())) throw;
    m_commitUnconfirmed = false;
    // A read the disk refused at the commit (the search index flushing
    // what it holds) comes before any of the transaction's log pages is
    // written: nothing of it is in the file, and the caller rolls it back.
    if (databaseReadFailureReason(error)) throw;
    noteDiskFailure(error.getExtendedErrorCode(), /*atCommit=*/true);
    applyDiskFailure();
    // The log may hold the whole transaction, unsynced: the caller cannot
    // tell whether it stands.
    throw CommitOutcomeUnknownError(*m_diskFailure);
  }
  connection();  // tells a failure of the commit's checkpoint
}

std::optional<SqliteLocalStore::ChangeStamp> SqliteLocalStore::changeStamp() {
  sqlite3* handle = connection().getHandle();
  if (sqlite3_get_autocommit(handle) == 0) return std::nullopt;
  SQLite::Statement& version = cachedStatement("PRAGMA data_version");
  version.reset();
  if (!version.executeStep()) return std::nullopt;
  const std::int64_t dataVersion = version.getColumn(0).getInt64();
  version.reset();
  return ChangeStamp{sqlite3_total_changes64(handle), dataVersion};
}

void SqliteLocalStore::dispose() {
  if (m_disposed) return;
  noteUnconfirmedCommit();
  m_keptProducts.reset();
  m_statementCache.reset();
  // The closing checkpoint, made here so that its failure is told.
  if (m_connection && !m_diskFailure) {
    const int result = sqlite3_wal_checkpoint_v2(m_connection->getHandle(), nullptr,
                                                 SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (isDiskFailure(result) && !databaseReadFailureReason(result)) noteDiskFailure(result);
  }
  if (m_connection && m_diskFailure && !m_diskFailureApplied) applyDiskFailure();
  m_connection.reset();
  m_disposed = true;
}

SQLite::Statement& SqliteLocalStore::cachedStatement(const std::string& sql) {
  connection();  // refuses after dispose
  return m_statementCache->statement(sql);
}

StatementCache& SqliteLocalStore::statementCache() {
  connection();  // refuses after dispose
  return *m_statementCache;
}

void SqliteLocalStore::rollbackAndRethrowTold(std::exception_ptr error) {
  try {
    rollbackAndRethrow(m_disposed ? nullptr : m_connection.get(), std::move(error));
  } catch (const SQLite::Exception& failure) {
    throwIfReadFailure(m_databasePath, failure);
    throw;
  }
}

void SqliteLocalStore::runInImmediateTransaction(const std::function<void()>& action) {
  beginImmediate();
  ++m_transactionDepth;
  try {
    action();
    commitImmediate();
  } catch (...) {
    --m_transactionDepth;
    rollbackAndRethrowTold(std::current_exception());
  }
  --m_transactionDepth;
}

void SqliteLocalStore::runInOwnImmediateTransaction(const std::function<void()>& action) {
  beginImmediate();
  try {
    action();
    commitImmediate();
  } catch (...) {
    rollbackAndRethrowTold(std::current_exception());
  }
}

void SqliteLocalStore::runInImmediateTransactionOrJoin(const std::function<void()>& action) {
  connection();  // refuses after dispose
  if (m_transactionDepth >= 1) {
    action();
  } else {
    runInOwnImmediateTransaction(action);
  }
}

void SqliteLocalStore::runReadsTogether(const std::function<void()>& action) {
  runReadsTogetherOn(connection(), action);
}

void SqliteLocalStore::runWithGuardedDelete(const std::function<void()>& action) {
  connection();  // refuses after dispose
  ++m_guardedDeleteDepth;
  try {
    action();
  } catch (...) {
    --m_guardedDeleteDepth;
    throw;
  }
  --m_guardedDeleteDepth;
}

}  // namespace velmorant
