// The intake records of inspected support bundles
// (`support_bundle_intake_records`), at most 10 per scope.
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include "core_domain/support/support_bundle_intake_record.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace velmorant {

namespace {

constexpr const char* kTable = "support_bundle_intake_records";
constexpr int kNewestRecordsKeptPerScope = 10;

// Turns one result row into a record, looking columns up by name, so a query has to select all of
// the names used here. A stored flag is true only when it equals 1.
SupportBundleIntakeRecord hydrate(const RecordRowReader& row) {
  SupportBundleIntakeRecord record;
  record.recordId = row.requiredText("record_id");
  record.bundlePath = row.requiredText("bundle_path");
  record.inspectedAt = row.requiredTime("inspected_at");
  record.tenantId = row.optionalText("tenant_id");
  record.storeId = row.optionalText("store_id");
  record.branchId = row.optionalText("branch_id");
  record.deviceId = row.optionalText("device_id");
  // Counts and flags are integers as stored: a real number fails the read.
  record.isReadyForHandoff = row.requiredStoredInteger("is_ready_for_handoff") == 1;
  record.intakeReady = row.requiredStoredInteger("intake_ready") == 1;
  record.boundaryWarningCount = row.requiredStoredInteger("boundary_warning_count");
  record.missingFileCount = row.requiredStoredInteger("missing_file_count");
  record.inspectionJson = row.requiredText("inspection_json");
  record.intakePacketJson = row.requiredText("intake_packet_json");
  return record;
}

// The record's own scope ids, in the order tenant, store, branch, device.
StoreScopeFilter scopeOf(const SupportBundleIntakeRecord& record) {
  return {.tenantId = record.tenantId,
          .storeId = record.storeId,
          .branchId = record.branchId,
          .deviceId = record.deviceId};
}

// Composed once and reused on later calls. The column order here must match the chain of binder
// calls in recordSupportBundleIntake, where the four scope ids are bound together between the time
// and the flags.
const std::string& upsertSql() {
  static const std::string sql = wholeRecordUpsertSql(
      kTable,
      {"record_id", "bundle_path", "inspected_at", "tenant_id", "store_id", "branch_id",
       "device_id", "is_ready_for_handoff", "intake_ready", "boundary_warning_count",
       "missing_file_count", "inspection_json", "intake_packet_json"},
      "record_id");
  return sql;
}

}  // namespace

// Works in three steps: drop older records of the same bundle and scope, write the new one, then
// trim the scope. Trimming comes last so that the new record is counted.
void SqliteLocalStore::recordSupportBundleIntake(const SupportBundleIntakeRecord& record) {
  SQLite::Database& db = connection();
  // The older record of the same bundle goes only together with the new one
  // taking its place.
  runInImmediateTransactionOrJoin([&] {
    // IS treats two NULLs as equal, so a record without a branch replaces an earlier one without a
    // branch; with = it would match nothing. The row with the same record id is spared, since the
    // upsert below takes care of it.
    SQLite::Statement replaced(
        db,
        "DELETE FROM support_bundle_intake_records WHERE bundle_path = ? AND tenant_id IS ? AND "
        "store_id IS ? AND branch_id IS ? AND device_id IS ? AND record_id <> ?");
    RecordRowBinder(replaced).text(record.bundlePath).scope(scopeOf(record)).text(record.recordId);
    replaced.exec();

    SQLite::Statement upsert(db, upsertSql());
    RecordRowBinder(upsert)
        .text(record.recordId)
        .text(record.bundlePath)
        .time(record.inspectedAt)
        .scope(scopeOf(record))
        .flag(record.isReadyForHandoff)
        .flag(record.intakeReady)
        .integer(record.boundaryWarningCount)
        .integer(record.missingFileCount)
        .text(record.inspectionJson)
        .text(record.intakePacketJson);
    upsert.exec();

    // LIMIT -1 means no limit in SQLite and is there because OFFSET needs a LIMIT before it. With
    // 12 records in the scope, the newest 10 are skipped and the other 2 deleted. The record id
    // settles equal times. A record just written goes too if its inspection time is older than
    // that of ten others.
    SQLite::Statement trim(
        db,
        "DELETE FROM support_bundle_intake_records WHERE record_id IN (SELECT record_id FROM "
        "support_bundle_intake_records WHERE tenant_id IS ? AND store_id IS ? AND branch_id IS ? "
        "AND device_id IS ? ORDER BY inspected_at DESC, record_id DESC LIMIT -1 OFFSET ?)");
    RecordRowBinder(trim).scope(scopeOf(record)).integer(kNewestRecordsKeptPerScope);
    trim.exec();
  });
}

// An id that matches no row deletes nothing and raises no error.
void SqliteLocalStore::removeSupportBundleIntakeRecord(const QString& recordId) {
  SQLite::Statement remove(connection(),
                           "DELETE FROM support_bundle_intake_records WHERE record_id = ?");
  RecordRowBinder(remove).text(recordId);
  remove.exec();
}

std::vector<SupportBundleIntakeRecord> SqliteLocalStore::getSupportBundleIntakeRecords(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) {
  // Each numbered parameter appears twice but is bound once, so three bindings serve six places. A
  // NULL parameter switches its condition off, while a given id leaves out rows whose column is
  // NULL. The branch is not filtered.
  SQLite::Statement query(
      connection(),
      "SELECT record_id, bundle_path, inspected_at, tenant_id, store_id, branch_id, device_id, "
      "is_ready_for_handoff, intake_ready, boundary_warning_count, missing_file_count, "
      "inspection_json, intake_packet_json FROM support_bundle_intake_records "
      "WHERE (?1 IS NULL OR tenant_id = ?1) AND (?2 IS NULL OR store_id = ?2) "
      "AND (?3 IS NULL OR device_id = ?3) ORDER BY inspected_at DESC, record_id DESC");
  RecordRowBinder(query).text(tenantId).text(storeId).text(deviceId);
  return RecordRowReader(query, kTable).readAll(hydrate);
}

void SqliteLocalStore::purgeSupportBundleIntakeRecordsOutsideScope(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) {
  // Unlike in the read above, an absent id is no wildcard: IS NOT compares NULL as a value, so a
  // row survives only if all three ids match, NULL with NULL included. With all three absent,
  // every row carrying any scope id is deleted. Rows with a branch go in every case.
  SQLite::Statement purge(
      connection(),
      "DELETE FROM support_bundle_intake_records WHERE tenant_id IS NOT ? OR store_id IS NOT ? "
      "OR device_id IS NOT ? OR branch_id IS NOT NULL");
  RecordRowBinder(purge).text(tenantId).text(storeId).text(deviceId);
  purge.exec();
}

std::vector<SupportBundleIntakeRecord> PosRepository::listSupportBundleIntakeRecords(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) const {
  // Passes the filters on in the same order; all three share one type, so swapped arguments would
  // still compile.
  return m_store->getSupportBundleIntakeRecords(tenantId, storeId, deviceId);
}

void PosRepository::purgeSupportBundleIntakeRecordsOutsideScope(
    const std::optional<QString>& tenantId, const std::optional<QString>& storeId,
    const std::optional<QString>& deviceId) const {
  m_store->purgeSupportBundleIntakeRecordsOutsideScope(tenantId, storeId, deviceId);
}

}  // namespace velmorant
