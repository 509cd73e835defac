#include "data_local/backup/restored_device_rows.h"

#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/sqlite_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmorant {

namespace {

// What a device did and sent stays its own: the audit log, the queue and
// its archives and acknowledgements, the record of its migrations and cloud
// attempts and its support intakes; the terminal and store profiles are
// written by the restore itself, and the gold figures are made again.
constexpr std::array<std::string_view, 13> kKeptTables = {
    "audit_events",
    "sync_tasks",
    "synced_sync_tasks",
    "resolved_sync_tasks",
    "sync_acknowledgements",
    "schema_migration_events",
    "terminal_provisioning_attempts",
    "support_bundle_intake_records",
    "terminal_profile",
    "stores",
    "gold_ledger_entries",
    "gold_ledger_day_figures",
    "gold_ledger_party_figures",
};

// Adds a device id, trimmed, unless it is blank, already listed or the
// list is full.
void addDevice(std::vector<QString>& devices, const QString& given) {
  const QString device = trimText(given);
  if (device.isEmpty() || devices.size() >= kRestoredFromDeviceLimit ||
      std::find(devices.begin(), devices.end(), device) != devices.end()) {
    return;
  }
  devices.push_back(device);
}

bool kept(const std::string& table) {
  for (const std::string_view name : kKeptTables) {
    if (table == name) return true;
  }
  return false;
}

// The tables of the shop's records that keep a device column: every table
// of the file but SQLite's own and those a device's history keeps.
std::vector<std::string> deviceRecordTables(SQLite::Database& db) {
  std::vector<std::string> tables;
  SQLite::Statement names(db,
                          "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                          "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
  while (names.executeStep()) {
    std::string table = names.getColumn(0).getString();
    if (!kept(table) && columnExists(db, table, "device_id")) tables.push_back(std::move(table));
  }
  return tables;
}

// The tables whose rows are keyed by their scope and id ("<tenant>::<store>
// ::<branch>::<device>::<id>", an absent id giving empty text), with the
// column of the id: a saved row finds its stored row by that key.
struct ScopedKeyTable {
  std::string_view table;
  std::string_view idColumn;
};
constexpr std::array<ScopedKeyTable, 3> kScopedKeyTables = {{
    {"scoped_users", "user_id"},
    {"scoped_categories", "category_id"},
    {"scoped_unit_types", "unit_type_id"},
}};

}  // namespace

std::int64_t moveDeviceRows(SqliteLocalStore& store, const QString& fromDeviceId,
                            const QString& toDeviceId) {
  SQLite::Database& db = store.connection();
  const std::vector<std::string> tables = deviceRecordTables(db);
  std::int64_t moved = 0;
  for (const std::string& table : tables) {
    SQLite::Statement move(
        db, "UPDATE " + sqlQuoted(table, '"') + " SET device_id = ?1 WHERE device_id = ?2");
    move.bind(1, toDeviceId.toStdString());
    move.bind(2, fromDeviceId.toStdString());
    moved += move.exec();
  }
  // A moved row keeps the key of its new device: a later save of it (an
  // account switched off, given a new PIN) then writes that row, never a
  // second one beside it that leaves the first as it was. An earlier
  // version moved rows without their key, so a file may hold two rows of
  // one account (the one moved, under the key of the device it left, and
  // the one a later save wrote beside it): only one of them can take the
  // key. A row that holds it already keeps it; else the row the saves were
  // writing (keyed for the device the rows move from) takes it; another
  // keeps the key it had, as before the move, a row of the same account.
  const auto keyFor = [](const std::string& device, const ScopedKeyTable& keyed) {
    return "ifnull(tenant_id, '') || '::' || ifnull(store_id, '') || '::' || ifnull(branch_id, "
           "'') || '::' || " +
           device + " || '::' || " + sqlQuoted(std::string(keyed.idColumn), '"');
  };
  for (const ScopedKeyTable& keyed : kScopedKeyTables) {
    const std::string table(keyed.table);
    if (!tableExists(db, table) || !columnExists(db, table, "scoped_key")) continue;
    const std::string rekey = "UPDATE OR IGNORE " + sqlQuoted(table, '"') +
                              " SET scoped_key = " + keyFor("ifnull(device_id, '')", keyed) +
                              " WHERE device_id = ?1";
    SQLite::Statement savedRows(db, rekey + " AND scoped_key = " + keyFor("?2", keyed));
    savedRows.bind(1, toDeviceId.toStdString());
    savedRows.bind(2, fromDeviceId.toStdString());
    savedRows.exec();
    SQLite::Statement otherRows(db, rekey);
    otherRows.bind(1, toDeviceId.toStdString());
    otherRows.exec();
  }
  if (tableExists(db, "gold_ledger_figure_state")) {
    db.exec("UPDATE gold_ledger_figure_state SET is_current = 0");
  }
  return moved;
}

std::optional<QString> mostRecordsDevice(SqliteLocalStore& store, const QString& tenantId,
                                         const QString& storeId) {
  SQLite::Database& db = store.connection();
  const std::vector<std::string> tables = deviceRecordTables(db);
  std::map<QString, std::int64_t> rowsByDevice;
  for (const std::string& table : tables) {
    // Rows of another shop the file may hold are not this shop's.
    std::string sql = "SELECT device_id, COUNT(*) FROM " + sqlQuoted(table, '"') +
                      " WHERE device_id IS NOT NULL AND trim(device_id) <> ''";
    const bool byStore = columnExists(db, table, "store_id");
    const bool byTenant = columnExists(db, table, "tenant_id");
    if (byStore) sql += " AND (store_id IS NULL OR store_id = ?1)";
    if (byTenant) sql += " AND (tenant_id IS NULL OR tenant_id = ?2)";
    sql += " GROUP BY device_id";
    SQLite::Statement rows(db, sql);
    if (byStore) rows.bind(1, storeId.toStdString());
    if (byTenant) rows.bind(2, tenantId.toStdString());
    while (rows.executeStep()) {
      rowsByDevice[QString::fromStdString(rows.getColumn(0).getString())] +=
          rows.getColumn(1).getInt64();
    }
  }
  std::optional<QString> most;
  std::int64_t mostRows = 0;
  for (const auto& [device, count] : rowsByDevice) {
    if (count > mostRows) {
      most = device;
      mostRows = count;
    }
  }
  return most;
}

std::int64_t holdQueuedSyncTasksForReview(SqliteLocalStore& store) {
  SQLite::Database& db = store.connection();
  if (!columnExists(db, "sync_tasks", "requires_manager_review")) return 0;
  return db.exec(std::string("UPDATE sync_tasks SET ") + kSyncTaskHeldAssignments + " WHERE " +
                 kSyncTaskNotHeldCondition);
}

std::vector<QString> devicesRestoredFrom(SqliteLocalStore& store, const QString& tenantId,
                                         const QString& storeId) {
  SQLite::Statement query(store.connection(),
                          "SELECT detail_json FROM audit_events WHERE event_type = ?1 AND "
                          "tenant_id = ?2 AND store_id = ?3 ORDER BY rowid DESC");
  query.bind(1, kRestorePlacedEventType);
  query.bind(2, tenantId.toStdString());
  query.bind(3, storeId.toStdString());
  std::vector<QString> devices;
  while (devices.size() < kRestoredFromDeviceLimit && query.executeStep()) {
    if (query.getColumn(0).isNull()) continue;
    const std::string text = query.getColumn(0).getString();
    // Details that do not read as an object name no device.
    const JsonMap details = JsonMap::parse(text, nullptr, false);
    if (!details.is_object()) continue;
    std::vector<const JsonMap*> named;
    for (const char* key : {kRestoredFromCloudDeviceKey, kRestoredFromDeviceKey}) {
      if (const auto member = details.find(key); member != details.end()) {
        named.push_back(&*member);
      }
    }
    if (const auto replaced = details.find(kReplacedShopDevicesKey);
        replaced != details.end() && replaced->is_array()) {
      for (const JsonMap& member : *replaced) named.push_back(&member);
    }
    for (const JsonMap* member : named) {
      if (!member->is_string()) continue;
      addDevice(devices, QString::fromStdString(member->get<std::string>()));
    }
  }
  return devices;
}

std::vector<QString> devicesOfShopFile(SqliteLocalStore& store, const QString& tenantId,
                                       const QString& storeId, const QString& deviceId) {
  std::vector<QString> devices;
  if (const std::optional<LocalCloudIdentityMapping> mapping =
          PosRepository(store).getLocalCloudIdentityMapping();
      mapping && mapping->mappingStatus == LocalCloudMappingStatus::cloudLinked &&
      mapping->cloudDeviceId) {
    addDevice(devices, *mapping->cloudDeviceId);
  }
  addDevice(devices, deviceId);
  for (const QString& device : devicesRestoredFrom(store, tenantId, storeId)) {
    addDevice(devices, device);
  }
  return devices;
}

std::optional<QString> auditEventDetailsAtRow(SqliteLocalStore& store, std::int64_t row) {
  SQLite::Statement query(store.connection(),
                          "SELECT detail_json FROM audit_events WHERE rowid = ?1");
  query.bind(1, static_cast<std::int64_t>(row));
  if (!query.executeStep() || query.getColumn(0).isNull()) return std::nullopt;
  return QString::fromStdString(query.getColumn(0).getString());
}

}  // namespace velmorant
