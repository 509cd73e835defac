/*
 * Turns a backup's manifest into a JSON object and back, and supplies the list of covered tables
 * and the path where a manifest sits beside its backup. toMap and fromMap use the same fixed keys,
 * so a key renamed in one must be renamed in the other, and manifests already written still carry
 * the old one. Reading goes through small helpers that treat an absent list or object as empty but
 * throw FormatError on one of the wrong kind.
 */
#include "data_local/backup/backup_manifest.h"

#include "data_local/store/record_rows.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

namespace velmorant {

// The list is built on the first call and shared afterwards, so the returned reference stays valid
// between calls.
const QStringList& backupCoverageTables() {
  static const QStringList tables = {
      QStringLiteral("gold_schema_migration_metadata"),
      QStringLiteral("gold_customers"),
      QStringLiteral("gold_suppliers"),
      QStringLiteral("gold_buying_transactions"),
      QStringLiteral("gold_selling_transactions"),
      QStringLiteral("gold_account_movements"),
      QStringLiteral("gold_expense_categories"),
      QStringLiteral("gold_expenses"),
      QStringLiteral("gold_capital_state"),
      QStringLiteral("gold_capital_movements"),
      QStringLiteral("gold_receipt_report_catalog_summaries"),
      QStringLiteral("gold_receipt_report_outputs"),
      QStringLiteral("gold_receipt_report_actions"),
      QStringLiteral("gold_receipt_report_data_commands"),
      QStringLiteral("gold_receipt_report_exceptions"),
  };
  return tables;
}

// The suffix goes after the whole name, extension included: "a.db" gives "a.db.manifest.json". The
// leftovers cleanup chops the same suffix to find a manifest's copy, so the two must stay equal.
QString backupManifestPathFor(const QString& backupPath) {
  return backupPath + QStringLiteral(".manifest.json");
}

JsonMap BackupManifest::toMap() const {
  JsonMap counts = JsonMap::object();
  // Keyed by table name, so if a table appears twice in the list the later count replaces the
  // earlier one.
  for (const auto& [table, count] : velmorantTableRowCounts) counts[table.toStdString()] = count;
  JsonMap map = JsonMap::object();
  map["backupFileName"] = json::text(backupFileName);
  map["exportedAt"] = json::time(exportedAt);
  map["fileSizeBytes"] = fileSizeBytes;
  map["sha256"] = json::text(sha256);
  map["storeId"] = json::text(storeId);
  map["tenantId"] = json::text(tenantId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["sessionCount"] = sessionCount;
  map["saleCount"] = saleCount;
  map["syncTaskCount"] = syncTaskCount;
  map["velmorantBackupCoverageVersion"] = json::text(velmorantBackupCoverageVersion);
  map["velmorantTableCount"] = json::integer(velmorantTableCount);
  map["velmorantRequiredTables"] = json::textList(velmorantRequiredTables);
  map["velmorantTableRowCounts"] = std::move(counts);
  return map;
}

namespace {

// Both arguments are filled in by one arg call, giving for example: Expected an array of texts for
// "velmorantRequiredTables".
[[noreturn]] void failKind(const char* key, const char* expected) {
  throw FormatError(
      QStringLiteral("Expected %1 for \"%2\".").arg(QLatin1String(expected), QLatin1String(key)));
}

// Gives null both for a missing key and for an explicit JSON null. The pointer refers into the
// map, so it must not outlive it.
const JsonMap* presentEntry(const JsonMap& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

QStringList readTableList(const JsonMap& map, const char* key) {
  QStringList tables;
  const JsonMap* list = presentEntry(map, key);
  if (!list) return tables;
  if (!list->is_array()) failKind(key, "an array of texts");
  for (const JsonMap& element : *list) {
    // One wrong element rejects the whole list: ["gold_expenses", 3] throws instead of returning
    // one table.
    if (!element.is_string()) failKind(key, "an array of texts");
    tables.append(json::toQString(element));
  }
  return tables;
}

BackupTableRowCounts readRowCounts(const JsonMap& map, const char* key) {
  BackupTableRowCounts counts;
  const JsonMap* object = presentEntry(map, key);
  if (!object) return counts;
  if (!object->is_object()) failKind(key, "an object of numbers");
  // Explicit iterators, because a range-based loop would give the counts without their table
  // names.
  for (auto it = object->begin(); it != object->end(); ++it) {
    counts.emplace_back(QString::fromStdString(it.key()), jsonNumberAsInteger(it.value(), key));
  }
  return counts;
}

}  // namespace

BackupManifest BackupManifest::fromMap(const JsonMap& map) {
  if (!map.is_object())
    throw FormatError(QStringLiteral("A backup manifest must be a JSON object."));
  BackupManifest manifest;
  manifest.backupFileName = json::requireText(map, "backupFileName");
  manifest.exportedAt = json::requireTime(map, "exportedAt");
  manifest.fileSizeBytes = requireJsonInteger(map, "fileSizeBytes");
  manifest.sha256 = json::requireText(map, "sha256");
  manifest.storeId = json::optionalText(map, "storeId");
  manifest.tenantId = json::optionalText(map, "tenantId");
  manifest.branchId = json::optionalText(map, "branchId");
  manifest.deviceId = json::optionalText(map, "deviceId");
  // With no value present these counts become 0, so a reader cannot tell "not recorded" from
  // "none".
  manifest.sessionCount = optionalJsonInteger(map, "sessionCount").value_or(0);
  manifest.saleCount = optionalJsonInteger(map, "saleCount").value_or(0);
  manifest.syncTaskCount = optionalJsonInteger(map, "syncTaskCount").value_or(0);
  manifest.velmorantBackupCoverageVersion =
      json::optionalText(map, "velmorantBackupCoverageVersion");
  // Stored without a default, unlike the counts above, so a missing value stays distinct from 0.
  manifest.velmorantTableCount = optionalJsonInteger(map, "velmorantTableCount");
  manifest.velmorantRequiredTables = readTableList(map, "velmorantRequiredTables");
  manifest.velmorantTableRowCounts = readRowCounts(map, "velmorantTableRowCounts");
  return manifest;
}

}  // namespace velmorant
