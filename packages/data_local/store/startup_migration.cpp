#include "data_local/store/startup_migration.h"

#include "data_local/gold/gold_ledger_figure_schema.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_schema.h"
#include "data_local/staff/staff_tables.h"
#include "data_local/store/database_access_error.h"
#include "data_local/store/immediate_transaction.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/record_rows.h"
#include "data_local/store/schema_check_record.h"
#include "data_local/store/sqlite_support.h"
#include "data_local/sync/archived_sequence_run_table.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

std::string text(std::string_view value) { return std::string(value); }

}  // namespace

StartupMigration::StartupMigration(SQLite::Database& db, QString databasePath)
    : m_db(db), m_databasePath(std::move(databasePath)) {}

void StartupMigration::applyConnectionPragmas(SQLite::Database& db) {
  db.exec("PRAGMA journal_mode = WAL;");
  db.exec("PRAGMA foreign_keys = ON;");
  db.exec("PRAGMA busy_timeout = 5000;");
  // Each commit is synced to the log: a sale reported saved survives a power
  // cut, not only a crash of the program.
  db.exec("PRAGMA synchronous = FULL;");
}

void StartupMigration::run(const MigrationSafetySnapshot& snapshot) {
  if (snapshot.fromVersion == kLocalSchemaVersion) {
    // A file at the current version, written by this program or by another
    // of the same schema. A complete one has nothing to do; one that lacks
    // tables this program keeps of its own (or a column or index of them)
    // gains them whole or not at all, each filled from what the file holds.
    std::optional<SchemaStamp> found;
    if (!schemaIsComplete(found)) {
      runInImmediateTransactionOn(m_db, [&] {
        runSchemaSteps();
        rememberCompleteSchema();
      });
      found.reset();
    }
    recordUnrecordedUpgrade();
    if (found) rememberSchemaCheck(*found);
    return;
  }
  // A new file gets its whole schema in one transaction: stopped midway, it
  // stays empty, and the next start begins again from nothing.
  const bool fresh = snapshot.fromVersion == 0 && !hasApplicationTables(m_db);
  try {
    if (fresh) {
      runInImmediateTransactionOn(m_db, [&] {
        runSchemaSteps();
        rememberCompleteSchema();
        insertSchemaMigrationEvent(snapshot, Clock::now(), std::nullopt);
      });
      return;
    }
    runSchemaSteps();
  } catch (const std::exception& error) {
    // The run's own error is what the opening reports; an event that cannot
    // be written (its table not made yet, the same fault) does not hide it.
    try {
      insertSchemaMigrationEvent(snapshot, std::nullopt, errorDisplayText(error));
    } catch (const std::exception&) {
    }
    throw;
  }
  recordCompletedUpgrade(snapshot);
  // The schema the steps leave is read once and, found complete,
  // remembered after the upgrade is recorded: the next start need not read
  // it again, and a row the disk refuses costs that start a read, never the
  // upgrade its record.
  std::optional<SchemaStamp> found;
  if (schemaIsComplete(found) && found) rememberSchemaCheck(*found);
}

void StartupMigration::runSchemaSteps() {
  // A table written by an earlier version gets its hardening columns before
  // its creation text runs, since that text's indexes name them.
  ensureGoldV4A02SchemaHardeningMigration();
  ensureGoldV4C02WriteMetadataMigration();
  runCreationStatements();
  m_db.exec(text(localSchemaCreationStatement("sync_acknowledgements")));
  ensureGoldV4A02SchemaHardeningMigration();
  ensureGoldV4C02WriteMetadataMigration();
  ensureAddedColumnsAndIndexes();
  ensureGoldSchemaMetadataSeeds();
  ensureGoldLedgerFigureState();
  migrateUsersToScopedTable();
  migrateCategoriesToScopedTable();
  ensureArchivedSequenceRuns(m_db);
  m_db.exec(schemaCheckTableStatement());
  applySchemaVersion();
}

namespace {

// The names that the creation texts create: "CREATE TABLE IF NOT EXISTS <name>"
// (kind "TABLE") or "CREATE [UNIQUE] INDEX IF NOT EXISTS <name>" (kind "INDEX").
void collectCreatedNames(std::string_view sql, std::string_view kind,
                         std::set<std::string, std::less<>>& names) {
  const std::string marker = std::string(kind) + " IF NOT EXISTS ";
  for (std::size_t at = sql.find(marker); at != std::string_view::npos;
       at = sql.find(marker, at + 1)) {
    std::size_t begin = at + marker.size();
    std::size_t end = begin;
    while (end < sql.size() &&
           (std::isalnum(static_cast<unsigned char>(sql[end])) != 0 || sql[end] == '_')) {
      ++end;
    }
    names.emplace(sql.substr(begin, end - begin));
  }
}

// Everything that the schema steps create or add, by name.
using NameSet = std::set<std::string, std::less<>>;
const NameSet kNoNames;
struct ExpectedSchema {
  NameSet tables;
  NameSet indexes;
  std::map<std::string, NameSet, std::less<>> columns;  // by table
  std::size_t columnCount = 0;
  // A digest of every name above, by which a passed check is remembered.
  std::string digest;
};

std::string digestOf(const ExpectedSchema& expected) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const auto add = [&](std::string_view kind, const NameSet& names) {
    for (const std::string& name : names) {
      hash.addData(QByteArrayView(kind.data(), qsizetype(kind.size())));
      hash.addData(QByteArrayView(name.data(), qsizetype(name.size())));
      hash.addData(QByteArrayView("\n", 1));
    }
  };
  add("table ", expected.tables);
  add("index ", expected.indexes);
  for (const auto& [table, columns] : expected.columns) add("column " + table + ".", columns);
  return hash.result().toHex().toStdString();
}

const ExpectedSchema& expectedSchema() {
  static const ExpectedSchema schema = [] {
    ExpectedSchema expected;
    for (const SchemaCreationStatement& statement : localSchemaCreationStatements()) {
      collectCreatedNames(statement.sql, "TABLE", expected.tables);
      collectCreatedNames(statement.sql, "INDEX", expected.indexes);
    }
    for (const auto* group :
         {&localSchemaIndexesAfterMainColumns(), &localSchemaIndexesAfterSettingsColumns()}) {
      for (std::string_view index : *group) collectCreatedNames(index, "INDEX", expected.indexes);
    }
    for (const AddedColumn& added : localSchemaAddedColumns()) {
      expected.columns[std::string(added.table)].emplace(added.column);
    }
    for (const GoldTradeHardeningTable& trade : goldTradeHardeningTables()) {
      for (const GoldHardeningColumn& column : goldTradeHardeningColumns()) {
        expected.columns[std::string(trade.table)].emplace(column.column);
      }
      for (const std::string& index : goldTradeHardeningIndexStatements(trade.table)) {
        collectCreatedNames(index, "INDEX", expected.indexes);
      }
    }
    for (std::string_view table : goldMasterHardeningTables()) {
      expected.columns[std::string(table)].emplace(kGoldMasterIdempotencyColumn.column);
      for (const std::string& index : goldMasterHardeningIndexStatements(table)) {
        collectCreatedNames(index, "INDEX", expected.indexes);
      }
    }
    expected.tables.emplace(kSchemaCheckTable);
    for (const auto& [table, columns] : expected.columns) expected.columnCount += columns.size();
    expected.digest = digestOf(expected);
    return expected;
  }();
  return schema;
}

std::string_view columnText(const SQLite::Statement& row, int index) {
  const SQLite::Column column = row.getColumn(index);
  const char* text = column.getText();
  return std::string_view(text, static_cast<std::size_t>(column.getBytes()));
}

}  // namespace

bool StartupMigration::schemaObjectsAreComplete() {
  // Names are unique within the schema, so counting the expected ones that
  // are found tells whether all are there.
  const ExpectedSchema& expected = expectedSchema();
  std::size_t tables = 0;
  std::size_t indexes = 0;
  {
    SQLite::Statement objects(
        m_db, "SELECT type = 'table', name FROM sqlite_master WHERE type IN ('table', 'index')");
    while (objects.executeStep()) {
      const NameSet& names =
          objects.getColumn(0).getInt() != 0 ? expected.tables : expected.indexes;
      if (names.find(columnText(objects, 1)) == names.end()) continue;
      ++(&names == &expected.tables ? tables : indexes);
    }
  }
  if (tables != expected.tables.size() || indexes != expected.indexes.size()) return false;
  std::size_t columns = 0;
  {
    SQLite::Statement found(m_db,
                            "SELECT m.name, c.name FROM sqlite_master AS m, "
                            "pragma_table_info(m.name) AS c WHERE m.type = 'table'");
    const NameSet* tableColumns = nullptr;
    std::string currentTable;
    while (found.executeStep()) {
      const std::string_view table = columnText(found, 0);
      if (tableColumns == nullptr || table != currentTable) {
        currentTable.assign(table);
        const auto entry = expected.columns.find(table);
        tableColumns = entry == expected.columns.end() ? &kNoNames : &entry->second;
      }
      if (tableColumns->find(columnText(found, 1)) != tableColumns->end()) ++columns;
    }
  }
  return columns == expected.columnCount;
}

bool StartupMigration::schemaIsComplete(std::optional<SchemaStamp>& toRemember) {
  toRemember.reset();
  const ExpectedSchema& expected = expectedSchema();
  const bool remembered = schemaCheckStillHolds(m_db, expected.digest);
  std::optional<SchemaStamp> stamp;
  if (!remembered) {
    // Read before the schema: a change made while the check reads it
    // leaves the file with a later cookie than the one remembered.
    stamp = readSchemaStamp(m_db);
    if (!schemaObjectsAreComplete()) return false;
  }

  // In one statement: the gold schema's metadata rows all there, no rows
  // left in the tables that the scoped staff and category tables replaced,
  // and no trade row still waiting for its business date (found through the
  // partial indexes of the rows without one).
  static const std::string leftWorkSql = [] {
    std::string seedIds;
    for (const GoldSchemaMetadataSeed& seed : goldSchemaMetadataSeeds()) {
      seedIds += (seedIds.empty() ? "'" : ", '") + text(seed.id) + "'";
    }
    std::string sql = "SELECT (SELECT COUNT(*) FROM gold_schema_migration_metadata WHERE id IN (" +
                      seedIds + ")) = " + std::to_string(goldSchemaMetadataSeeds().size()) +
                      " AND NOT EXISTS (SELECT 1 FROM users) AND NOT EXISTS (SELECT 1 FROM "
                      "categories)";
    for (const GoldTradeHardeningTable& trade : goldTradeHardeningTables()) {
      const std::string date(trade.dateColumn);
      sql += " AND NOT EXISTS (SELECT 1 FROM " + text(trade.table) +
             " WHERE business_date IS NULL AND " + date + " IS NOT NULL AND substr(" + date +
             ", 1, 10) GLOB ?1)";
    }
    return sql;
  }();
  SQLite::Statement leftWork(m_db, leftWorkSql);
  leftWork.bind(1, text(kGoldBusinessDatePattern));
  if (!leftWork.executeStep() || leftWork.getColumn(0).getInt() == 0) return false;
  // The archived sequence-number runs, their triggers and a trusted state
  // (the tables and triggers are part of the schema a remembered check found).
  if (!(remembered ? archivedSequenceRunStateIsCurrent(m_db) : archivedSequenceRunsAreKept(m_db))) {
    return false;
  }
  toRemember = stamp;
  return true;
}

void StartupMigration::rememberCompleteSchema() {
  std::optional<SchemaStamp> found;
  if (schemaIsComplete(found) && found) recordSchemaCheck(m_db, *found, expectedSchema().digest);
}

void StartupMigration::rememberSchemaCheck(const SchemaStamp& stamp) {
  try {
    recordSchemaCheck(m_db, stamp, expectedSchema().digest);
  } catch (const SQLite::Exception& error) {
    // The file is as current without the row; the next start reads its
    // schema again, and the store tells of the disk.
    m_schemaCheckWriteFailure = sqliteResultCode(error);
  }
}

void StartupMigration::ensureColumn(std::string_view column, const std::string& alterStatement,
                                    std::string_view table) {
  // The columns of each table are read once per run and kept up to date
  // with what the run adds.
  auto known = m_knownColumns.find(table);
  if (known == m_knownColumns.end()) {
    std::set<std::string, std::less<>> names;
    SQLite::Statement read(m_db, "SELECT name FROM pragma_table_info(?1)");
    read.bind(1, text(table));
    while (read.executeStep()) names.insert(read.getColumn(0).getString());
    known = m_knownColumns.emplace(std::string(table), std::move(names)).first;
  }
  if (known->second.find(column) != known->second.end()) return;
  m_db.exec(alterStatement);
  known->second.emplace(column);
}

void StartupMigration::ensureAddedColumn(std::string_view table, std::string_view column,
                                         std::string_view definition) {
  // Table and column names come from the schema's own constant tables.
  ensureColumn(
      column, "ALTER TABLE " + text(table) + " ADD COLUMN " + text(column) + " " + text(definition),
      table);
}

void StartupMigration::ensureGoldV4A02SchemaHardeningMigration() {
  for (const GoldTradeHardeningTable& trade : goldTradeHardeningTables()) {
    if (!tableExists(m_db, trade.table)) continue;
    for (const GoldHardeningColumn& column : goldTradeHardeningColumns()) {
      ensureAddedColumn(trade.table, column.column, column.definition);
    }
    SQLite::Statement backfill(m_db, goldBusinessDateBackfillStatement(trade));
    backfill.bind(1, text(kGoldBusinessDatePattern));
    backfill.exec();
    for (const std::string& index : goldTradeHardeningIndexStatements(trade.table))
      m_db.exec(index);
  }
}

void StartupMigration::ensureGoldV4C02WriteMetadataMigration() {
  for (std::string_view table : goldMasterHardeningTables()) {
    if (!tableExists(m_db, table)) continue;
    ensureAddedColumn(table, kGoldMasterIdempotencyColumn.column,
                      kGoldMasterIdempotencyColumn.definition);
    for (const std::string& index : goldMasterHardeningIndexStatements(table)) m_db.exec(index);
  }
}

void StartupMigration::runCreationStatements() {
  for (const SchemaCreationStatement& statement : localSchemaCreationStatements())
    m_db.exec(text(statement.sql));
  // Tables read before they existed are read again.
  m_knownColumns.clear();
}

void StartupMigration::ensureAddedColumnsAndIndexes() {
  const auto addGroup = [this](AddedColumnGroup group) {
    for (const AddedColumn& added : localSchemaAddedColumns()) {
      if (added.group == group) ensureAddedColumn(added.table, added.column, added.definition);
    }
  };
  addGroup(AddedColumnGroup::Main);
  for (std::string_view index : localSchemaIndexesAfterMainColumns()) m_db.exec(text(index));
  addGroup(AddedColumnGroup::SystemSettings);
  for (std::string_view index : localSchemaIndexesAfterSettingsColumns()) m_db.exec(text(index));
  addGroup(AddedColumnGroup::ResolvedReview);
}

void StartupMigration::ensureGoldSchemaMetadataSeeds() {
  SQLite::Statement insert(
      m_db,
      "INSERT OR IGNORE INTO gold_schema_migration_metadata (id, schema_namespace, microphase, "
      "schema_version, phase3_schema_plan_sha256, phase4_domain_gate_sha256, ddl_scope, "
      "applied_at, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const GoldSchemaMetadataSeed& seed : goldSchemaMetadataSeeds()) {
    insert.reset();
    insert.bind(1, text(seed.id));
    insert.bind(2, text(kGoldSchemaNamespace));
    insert.bind(3, text(seed.microphase));
    insert.bind(4, kGoldSchemaMetadataVersion);
    insert.bind(5, text(kGoldPhase3SchemaPlanSha256));
    insert.bind(6, text(kGoldPhase4DomainGateSha256));
    insert.bind(7, text(seed.ddlScope));
    insert.bind(8, text(seed.appliedAt));
    insert.bind(9, text(seed.notes));
    insert.exec();
  }
}

void StartupMigration::ensureGoldLedgerFigureState() {
  // The figures of a file without gold rows are complete as they are; a
  // file that already holds gold rows (adopted, or written by an earlier
  // build) has them made at its next start.
  std::string noRows;
  for (const gold_figures::KindTable& table : gold_figures::kindTables()) {
    noRows += std::string(noRows.empty() ? "" : " AND ") + "NOT EXISTS (SELECT 1 FROM " +
              table.table + ")";
  }
  SQLite::Statement insert(
      m_db,
      "INSERT OR IGNORE INTO gold_ledger_figure_state (id, figures_version, is_current, "
      "unreadable_kinds) SELECT 1, ?1, " +
          noRows + ", 0");
  insert.bind(1, kGoldLedgerFiguresVersion);
  insert.exec();
}

namespace {

std::optional<QString> legacyText(const SqlValue& value) {
  if (isSqlNull(value)) return std::nullopt;
  return QString::fromStdString(sqlValueText(value));
}

}  // namespace

LegacyUserPins convertLegacyUserPins(const SqlValue& pin, const SqlValue& pinHash,
                                     PlainPinDigests& digests, const SqlValue& tenantId,
                                     const SqlValue& storeId) {
  const std::optional<QString> storedHash = legacyText(pinHash);
  const std::optional<QString> digest =
      digests.storedDigest(legacyText(pin), storedHash, legacyText(tenantId), legacyText(storeId));
  // The plain PIN never reaches scoped_users; a digest already present is
  // kept exactly as stored.
  if (digest == storedHash) return {SqlValue(), pinHash};
  return {SqlValue(), SqlValue(digest->toStdString())};
}

std::string legacyScopedKey(const SqlValue& tenantId, const SqlValue& storeId,
                            const SqlValue& branchId, const SqlValue& deviceId,
                            const SqlValue& recordId) {
  return sqlValueText(tenantId) + "::" + sqlValueText(storeId) + "::" + sqlValueText(branchId) +
         "::" + sqlValueText(deviceId) + "::" + sqlValueText(recordId);
}

namespace {

template <std::size_t N>
std::vector<std::array<SqlValue, N>> readAllRows(SQLite::Database& db, const char* query) {
  std::vector<std::array<SqlValue, N>> rows;
  SQLite::Statement read(db, query);
  while (read.executeStep()) {
    std::array<SqlValue, N> row;
    for (std::size_t i = 0; i < N; ++i) row[i] = readSqlValue(read.getColumn(static_cast<int>(i)));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

void StartupMigration::migrateUsersToScopedTable() {
  enum {
    Id,
    Username,
    DisplayName,
    Role,
    TenantId,
    StoreId,
    BranchId,
    DeviceId,
    Pin,
    PinHash,
    IsActive,
    Permissions
  };
  const auto rows =
      readAllRows<12>(m_db,
                      "SELECT id, username, display_name, role, tenant_id, store_id, branch_id, "
                      "device_id, pin, pin_hash, is_active, permissions_json FROM users");
  if (rows.empty()) return;
  SQLite::Statement upsert(
      m_db, wholeRecordUpsertSql("scoped_users",
                                 {"scoped_key", "user_id", "username", "display_name", "role",
                                  "tenant_id", "store_id", "branch_id", "device_id", "pin",
                                  "pin_hash", "is_active", "permissions_json"},
                                 "scoped_key"));
  // A plain PIN is put to the digests of the active accounts of its shop.
  std::vector<HeldPinDigest> held;
  for (const auto& row : rows) {
    const SqlValue& active = row[IsActive];
    const bool isActive =
        isSqlNull(active) ||
        (std::holds_alternative<std::int64_t>(active) && std::get<std::int64_t>(active) == 1) ||
        (std::holds_alternative<double>(active) && std::get<double>(active) == 1);
    if (isActive && !isSqlNull(row[PinHash])) {
      held.push_back(
          {*legacyText(row[PinHash]), legacyText(row[TenantId]), legacyText(row[StoreId])});
    }
  }
  PlainPinDigests digests(held);
  runInImmediateTransactionOrJoinOn(m_db, [&] {
    for (const auto& row : rows) {
      const LegacyUserPins pins =
          convertLegacyUserPins(row[Pin], row[PinHash], digests, row[TenantId], row[StoreId]);
      upsert.reset();
      RecordRowBinder(upsert)
          .value(SqlValue(
              legacyScopedKey(row[TenantId], row[StoreId], row[BranchId], row[DeviceId], row[Id])))
          .value(row[Id])
          .value(row[Username])
          .value(row[DisplayName])
          .value(row[Role])
          .value(row[TenantId])
          .value(row[StoreId])
          .value(row[BranchId])
          .value(row[DeviceId])
          .value(pins.pin)
          .value(pins.pinHash)
          .value(isSqlNull(row[IsActive]) ? SqlValue(std::int64_t{1}) : row[IsActive])
          .value(row[Permissions]);
      upsert.exec();
    }
    m_db.exec("DELETE FROM users;");
  });
}

void StartupMigration::migrateCategoriesToScopedTable() {
  enum { Id, Name, TenantId, StoreId, BranchId, DeviceId };
  const auto rows = readAllRows<6>(
      m_db, "SELECT id, name, tenant_id, store_id, branch_id, device_id FROM categories");
  if (rows.empty()) return;
  SQLite::Statement upsert(
      m_db, wholeRecordUpsertSql("scoped_categories",
                                 {"scoped_key", "category_id", "name", "tenant_id", "store_id",
                                  "branch_id", "device_id"},
                                 "scoped_key"));
  runInImmediateTransactionOrJoinOn(m_db, [&] {
    for (const auto& row : rows) {
      upsert.reset();
      RecordRowBinder(upsert)
          .value(SqlValue(
              legacyScopedKey(row[TenantId], row[StoreId], row[BranchId], row[DeviceId], row[Id])))
          .value(row[Id])
          .value(row[Name])
          .value(row[TenantId])
          .value(row[StoreId])
          .value(row[BranchId])
          .value(row[DeviceId]);
      upsert.exec();
    }
    m_db.exec("DELETE FROM categories;");
  });
}

void StartupMigration::applySchemaVersion() {
  if (readUserVersion(m_db) < kLocalSchemaVersion) {
    static_assert(kLocalSchemaVersion == 23,
                  "the version statement below names the schema version");
    m_db.exec("PRAGMA user_version = 23;");
  }
}

void StartupMigration::insertSchemaMigrationEvent(const MigrationSafetySnapshot& snapshot,
                                                  const std::optional<UtcDateTime>& completedAt,
                                                  const std::optional<QString>& errorMessage) {
  const std::string id = "migration_" + std::to_string(snapshot.fromVersion) + "_" +
                         std::to_string(snapshot.toVersion) + "_" +
                         std::to_string(snapshot.startedAt.microsecondsSinceEpoch());
  SQLite::Statement insert(
      m_db,
      "INSERT INTO schema_migration_events (id, from_version, to_version, started_at, "
      "completed_at, backup_path, backup_status, error_message) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  RecordRowBinder(insert)
      .value(SqlValue(id))
      .integer(snapshot.fromVersion)
      .integer(snapshot.toVersion)
      .time(snapshot.startedAt)
      .time(completedAt)
      .text(snapshot.backupPath)
      .text(snapshot.backupStatus)
      .text(errorMessage);
  insert.exec();
}

void StartupMigration::recordCompletedUpgrade(const MigrationSafetySnapshot& snapshot) {
  try {
    insertSchemaMigrationEvent(snapshot, Clock::now(), std::nullopt);
  } catch (const std::exception& error) {
    // The upgrade itself stands (each of its steps is in the file); only
    // its record, the one place that keeps where its safety copy went, is
    // missing, and the next opening writes it.
    const auto* refused = dynamic_cast<const SQLite::Exception*>(&error);
    throw DatabaseAccessError(QStringLiteral("Could not record the upgrade of the database ") +
                     m_databasePath + QStringLiteral(" from schema version ") +
                     QString::number(snapshot.fromVersion) + QStringLiteral(" to ") +
                     QString::number(snapshot.toVersion) + QStringLiteral(": ") +
                     QString::fromUtf8(error.what()) +
                     QStringLiteral(". The database itself was upgraded; the next start records "
                                    "the upgrade."),
        refused != nullptr ? sqliteResultCode(*refused) : SQLITE_ERROR);
  }
}

namespace {

// The ids a table of a safety copy holds in its column `id`; none when the
// copy has no such table.
std::vector<std::string> idsInSafetyCopy(SQLite::Database& copy, std::string_view table) {
  std::vector<std::string> ids;
  if (!tableExists(copy, table)) return ids;
  SQLite::Statement read(copy, "SELECT id FROM " + text(table));
  while (read.executeStep()) ids.push_back(read.getColumn(0).getString());
  return ids;
}

}  // namespace

bool StartupMigration::isSafetyCopyOfThisFile(const MigrationCopy& copy) {
  // A file already at this version before the copy was taken: the copy,
  // of an older one, was taken of another file.
  {
    SQLite::Statement earlier(
        m_db,
        "SELECT EXISTS (SELECT 1 FROM schema_migration_events WHERE to_version = ?1 AND "
        "completed_at IS NOT NULL AND started_at < ?2)");
    RecordRowBinder(earlier).integer(kLocalSchemaVersion).time(copy.takenAt);
    if (earlier.executeStep() && earlier.getColumn(0).getInt() != 0) return false;
  }
  // The copy is read as it lies, on a connection of its own that runs
  // nothing of it and leaves no file beside it. One that cannot be read is
  // no proof of an upgrade.
  std::vector<std::string> events;
  std::vector<std::string> stores;
  try {
    const std::string asItLies =
        QUrl::fromLocalFile(copy.path).toString(QUrl::FullyEncoded).toStdString() + "?immutable=1";
    SQLite::Database opened(asItLies, SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    distrustSchema(opened);
    if (readUserVersion(opened) != copy.fromVersion) return false;
    events = idsInSafetyCopy(opened, "schema_migration_events");
    stores = idsInSafetyCopy(opened, "stores");
  } catch (const std::exception&) {
    return false;
  }
  // Every record of the file's past the copy holds, and every shop row, is
  // in this file: an upgrade keeps both.
  const auto allIn = [this](const std::vector<std::string>& ids, const char* table) {
    if (ids.empty()) return true;
    SQLite::Statement found(
        m_db, std::string("SELECT EXISTS (SELECT 1 FROM ") + table + " WHERE id = ?1)");
    for (const std::string& id : ids) {
      found.reset();
      found.bind(1, id);
      if (!found.executeStep() || found.getColumn(0).getInt() == 0) return false;
    }
    return true;
  };
  return allIn(events, "schema_migration_events") && allIn(stores, "stores");
}

void StartupMigration::recordUnrecordedUpgrade() {
  const std::optional<MigrationCopy> copy = newestMigrationCopy(m_databasePath);
  if (!copy) return;
  const QString copyName = QFileInfo(copy->path).fileName();
  // An event names the copy (the data folder may have moved since), or one
  // was written after it: nothing is missing.
  {
    SQLite::Statement recorded(
        m_db,
        "SELECT EXISTS (SELECT 1 FROM schema_migration_events WHERE backup_path = ?1 OR "
        "substr(backup_path, -length(?2) - 1) IN ('/' || ?2, '\\' || ?2) OR started_at >= ?3)");
    RecordRowBinder(recorded).text(copy->path).text(copyName).time(copy->takenAt);
    if (recorded.executeStep() && recorded.getColumn(0).getInt() != 0) return;
  }
  // A copy of another file (another shop's, left beside this one) records
  // nothing here.
  if (!isSafetyCopyOfThisFile(*copy)) return;
  // The upgrade began when its copy was taken; when it ended is not known,
  // so it counts as completed when its record is written.
  const MigrationSafetySnapshot snapshot{copy->fromVersion, kLocalSchemaVersion, copy->path,
                                         MigrationSafetySnapshot::kCreated, copy->takenAt};
  recordCompletedUpgrade(snapshot);
}

}  // namespace velmorant
