// The intake records of inspected support bundles
// (`support_bundle_intake_records`), at most 10 per scope.
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "core_domain/support/support_bundle_intake_record.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>

namespace velmorant {

namespace {

// Used only in the error text of failColumn; the SQL statements below spell the table name out
// themselves, so a rename has to touch both.
constexpr const char* kTable = "support_bundle_intake_records";
// A scope here is one exact combination of tenant, store, branch and device.
constexpr int kNewestRecordsKeptPerScope = 10;

// Binding with no value stores NULL, which the scope comparisons below rely on; an empty text
// would be a different scope.
void bindOptionalText(SQLite::Statement& statement, int index,
                      const std::optional<QString>& value) {
  if (value) {
    statement.bind(index, value->toStdString());
  } else {
    statement.bind(index);
  }
}

// Never returns, so the readers below can go on to use the value right after the check.
[[noreturn]] void failColumn(const char* column, const char* expected) {
  throw FormatError(
      QStringLiteral("Expected %1 in column %2 of %3.")
          .arg(QLatin1String(expected), QLatin1String(column), QLatin1String(kTable)));
}

// The stored type is checked first because SQLite converts on reading: a NULL or a number would
// otherwise pass as text.
QString requiredText(SQLite::Statement& row, const char* column) {
  const SQLite::Column value = row.getColumn(column);
  if (value.getType() != SQLITE_TEXT) failColumn(column, "a text");
  return QString::fromStdString(value.getString());
}

std::optional<QString> optionalText(SQLite::Statement& row, const char* column) {
  const SQLite::Column value = row.getColumn(column);
  if (value.isNull()) return std::nullopt;
  if (value.getType() != SQLITE_TEXT) failColumn(column, "a text");
  return QString::fromStdString(value.getString());
}

// A real is refused too, even one with a whole value.
std::int64_t requiredInteger(SQLite::Statement& row, const char* column) {
  const SQLite::Column value = row.getColumn(column);
  if (value.getType() != SQLITE_INTEGER) failColumn(column, "an integer");
  return value.getInt64();
}

// Reads the current row by column name, so the order of the SELECT list does not matter but every
// name must be in it. One bad column throws and fails the whole listing.
SupportBundleIntakeRecord hydrate(SQLite::Statement& row) {
  SupportBundleIntakeRecord record;
  record.recordId = requiredText(row, "record_id");
  record.bundlePath = requiredText(row, "bundle_path");
  record.inspectedAt = UtcDateTime::parse(requiredText(row, "inspected_at"));
  record.tenantId = optionalText(row, "tenant_id");
  record.storeId = optionalText(row, "store_id");
  record.branchId = optionalText(row, "branch_id");
  record.deviceId = optionalText(row, "device_id");
  // Only 1 reads as true; any other integer is false.
  record.isReadyForHandoff = requiredInteger(row, "is_ready_for_handoff") == 1;
  record.intakeReady = requiredInteger(row, "intake_ready") == 1;
  record.boundaryWarningCount = requiredInteger(row, "boundary_warning_count");
  record.missingFileCount = requiredInteger(row, "missing_file_count");
  record.inspectionJson = requiredText(row, "inspection_json");
  record.intakePacketJson = requiredText(row, "intake_packet_json");
  return record;
}

// Binds the record's tenant, store, branch and device from `first` on.
void bindScope(SQLite::Statement& statement, int first, const SupportBundleIntakeRecord& record) {
  // Takes four placeholders in a row, so the SQL must name the columns in this same order: from 2
  // on, it fills 2 to 5.
  bindOptionalText(statement, first, record.tenantId);
  bindOptionalText(statement, first + 1, record.storeId);
  bindOptionalText(statement, first + 2, record.branchId);
  bindOptionalText(statement, first + 3, record.deviceId);
}

}  // namespace

// Replaces, writes and trims in one transaction, joining the caller's when one is open, so a
// failure in any step does not leave the others done on their own.
void SqliteLocalStore::recordSupportBundleIntake(const SupportBundleIntakeRecord& record) {
  SQLite::Database& db = connection();
  // The older record of the same bundle goes only together with the new one
  // taking its place.
  runInImmediateTransactionOrJoin([&] {
    // IS matches NULL with NULL, where = would never find the older row of a scope without a
    // store. A row with the same record id is spared here, since the next statement updates it in
    // place.
    SQLite::Statement replaced(
        db,
        "DELETE FROM support_bundle_intake_records WHERE bundle_path = ? AND tenant_id IS ? AND "
        "store_id IS ? AND branch_id IS ? AND device_id IS ? AND record_id <> ?");
    replaced.bind(1, record.bundlePath.toStdString());
    bindScope(replaced, 2, record);
    replaced.bind(6, record.recordId.toStdString());
    replaced.exec();

    // A known record id has all its other columns overwritten, scope included, so a record can
    // move to another scope.
    SQLite::Statement upsert(
        db,
        "INSERT INTO support_bundle_intake_records (record_id, bundle_path, inspected_at, "
        "tenant_id, store_id, branch_id, device_id, is_ready_for_handoff, intake_ready, "
        "boundary_warning_count, missing_file_count, inspection_json, intake_packet_json) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(record_id) DO UPDATE SET "
        "bundle_path = excluded.bundle_path, inspected_at = excluded.inspected_at, "
        "tenant_id = excluded.tenant_id, store_id = excluded.store_id, "
        "branch_id = excluded.branch_id, device_id = excluded.device_id, "
        "is_ready_for_handoff = excluded.is_ready_for_handoff, "
        "intake_ready = excluded.intake_ready, "
        "boundary_warning_count = excluded.boundary_warning_count, "
        "missing_file_count = excluded.missing_file_count, "
        "inspection_json = excluded.inspection_json, "
        "intake_packet_json = excluded.intake_packet_json");
    upsert.bind(1, record.recordId.toStdString());
    upsert.bind(2, record.bundlePath.toStdString());
    // Kept as text, so the newest-first orders below compare these texts.
    upsert.bind(3, record.inspectedAt.toIsoString().toStdString());
    bindScope(upsert, 4, record);
    upsert.bind(8, record.isReadyForHandoff ? 1 : 0);
    upsert.bind(9, record.intakeReady ? 1 : 0);
    upsert.bind(10, static_cast<int64_t>(record.boundaryWarningCount));
    upsert.bind(11, static_cast<int64_t>(record.missingFileCount));
    upsert.bind(12, record.inspectionJson.toStdString());
    upsert.bind(13, record.intakePacketJson.toStdString());
    upsert.exec();

    // Runs after the insert so that the new row is counted. LIMIT -1 means no upper limit and is
    // there because SQLite takes OFFSET only after a LIMIT: with 12 rows in the scope, the 10
    // newest are skipped and 2 are deleted. Equal times are decided by record id. A record
    // inspected earlier than ten others in its scope is itself removed at once.
    SQLite::Statement trim(
        db,
        "DELETE FROM support_bundle_intake_records WHERE record_id IN (SELECT record_id FROM "
        "support_bundle_intake_records WHERE tenant_id IS ? AND store_id IS ? AND branch_id IS ? "
        "AND device_id IS ? ORDER BY inspected_at DESC, record_id DESC LIMIT -1 OFFSET ?)");
    bindScope(trim, 1, record);
    trim.bind(5, kNewestRecordsKeptPerScope);
    trim.exec();
  });
}

// An id that is not in the table deletes nothing and raises no error.
void SqliteLocalStore::removeSupportBundleIntakeRecord(const QString& recordId) {
  SQLite::Statement remove(connection(),
                           "DELETE FROM support_bundle_intake_records WHERE record_id = ?");
  remove.bind(1, recordId.toStdString());
  remove.exec();
}

// A null argument means no filter on that column, while a given one leaves out rows where the
// column is NULL. Branches are not filtered, so records of every branch can come back.
std::vector<SupportBundleIntakeRecord> SqliteLocalStore::getSupportBundleIntakeRecords(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) {
  SQLite::Statement query(
      connection(),
      "SELECT record_id, bundle_path, inspected_at, tenant_id, store_id, branch_id, device_id, "
      "is_ready_for_handoff, intake_ready, boundary_warning_count, missing_file_count, "
      "inspection_json, intake_packet_json FROM support_bundle_intake_records "
      "WHERE (?1 IS NULL OR tenant_id = ?1) AND (?2 IS NULL OR store_id = ?2) "
      "AND (?3 IS NULL OR device_id = ?3) ORDER BY inspected_at DESC, record_id DESC");
  // Each numbered parameter appears twice in the SQL but is bound once.
  bindOptionalText(query, 1, tenantId);
  bindOptionalText(query, 2, storeId);
  bindOptionalText(query, 3, deviceId);
  std::vector<SupportBundleIntakeRecord> records;
  while (query.executeStep()) records.push_back(hydrate(query));
  return records;
}

// Unlike in the query above, a null argument is a value to match: with tenant T and no store or
// device, a row of T with store S is deleted. Rows with a branch always go, whatever the
// arguments, so only branchless rows that match all three remain.
void SqliteLocalStore::purgeSupportBundleIntakeRecordsOutsideScope(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) {
  SQLite::Statement purge(
      connection(),
      "DELETE FROM support_bundle_intake_records WHERE tenant_id IS NOT ? OR store_id IS NOT ? "
      "OR device_id IS NOT ? OR branch_id IS NOT NULL");
  bindOptionalText(purge, 1, tenantId);
  bindOptionalText(purge, 2, storeId);
  bindOptionalText(purge, 3, deviceId);
  purge.exec();
}

// Passes the store's list on unchanged, newest inspection first.
std::vector<SupportBundleIntakeRecord> PosRepository::listSupportBundleIntakeRecords(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) const {
  return m_store->getSupportBundleIntakeRecords(tenantId, storeId, deviceId);
}

// Passing null for the store does not mean all stores here, as it does when listing; it deletes
// the records that have one.
void PosRepository::purgeSupportBundleIntakeRecordsOutsideScope(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) const {
  m_store->purgeSupportBundleIntakeRecordsOutsideScope(tenantId, storeId, deviceId);
}

}  // namespace velmorant
