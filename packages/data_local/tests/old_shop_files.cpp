/*
 * Builds small database files in the shape of earlier schema versions and puts a few sample rows
 * in each. Tables come from createOldTable, which is handed the names of the columns to leave out,
 * so the old shapes are written as differences from a newer table. The version 20 writer goes
 * through createVersion20Table, and the version 22 writer runs the version 20 writer first and
 * then alters its tables. None of the three sets the schema version itself: writeOldFile opens the
 * file, calls the chosen writer and stamps the number afterwards.
 */
#include "old_shop_files.h"

#include "data_local/gold/gold_schema.h"
#include "store_test_support.h"

#include <SQLiteCpp/Statement.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmorant::testing {

namespace {

// Left out of each table that goldTradeHardeningTables() lists. A column that writeVersion22File
// adds later has to be missing here first, since SQLite refuses ALTER TABLE ADD COLUMN for a name
// the table already has.
const std::set<std::string> kGoldTradeHardeningColumns = {
    "idempotency_key", "audit_intent_id", "correction_id", "original_record_id",
    "reversal_id",     "is_reversed",     "business_date"};
const std::set<std::string> kLateSettingsColumns = {"auto_sync_enabled", "sync_interval_minutes",
                                                    "auto_backup_interval_minutes"};

}  // namespace

// Each match assigns the omitted set instead of adding to it, so if a name matched twice the later
// match would win. A name that matches nothing, such as "users", keeps the empty set and loses no
// column.
void createVersion20Table(SQLite::Database& db, const std::string& table) {
  std::set<std::string> omitted;
  for (const GoldTradeHardeningTable& trade : goldTradeHardeningTables()) {
    if (trade.table == table) omitted = kGoldTradeHardeningColumns;
  }
  for (std::string_view master : goldMasterHardeningTables()) {
    if (master == table) omitted = {std::string(kGoldMasterIdempotencyColumn.column)};
  }
  if (table == "system_settings") omitted = kLateSettingsColumns;
  createOldTable(db, table, omitted);
}

// The first release's file: staff, categories, products, store and sync queue
// without any scope or later column.
void writeVersion0File(SQLite::Database& db) {
  createOldTable(
      db, "stores",
      {"tenant_id", "branch_id", "device_id", "email", "receipt_footer", "tax_display_name",
       "tax_registration_number", "cloud_tenant_id", "cloud_store_id", "cloud_branch_id"});
  createOldTable(
      db, "users",
      {"pin_hash", "tenant_id", "store_id", "branch_id", "device_id", "permissions_json"});
  createOldTable(db, "categories", {"tenant_id", "store_id", "branch_id", "device_id"});
  createOldTable(db, "products",
                 {"image_url", "tenant_id", "store_id", "branch_id", "device_id", "expiry_date",
                  "unit_type", "is_favorite", "pos_color", "is_stock_tracked"});
  // The rows depend on the omissions above: they may name only columns that are still there. The
  // second user is inactive and has a NULL pin, so the file holds a staff row without a PIN beside
  // one with it. Product p1 names category c1, which is inserted before it.
  db.exec(
      "INSERT INTO stores (id, name, currency_code, country_code, time_zone) VALUES ('s1', 'Gold "
      "Shop', 'GHS', 'GH', "
      "'Africa/Accra');"
      "INSERT INTO users (id, username, display_name, role, pin, is_active) VALUES "
      "('u1', 'ama', 'Ama', 'owner', '1234', 1), ('u2', 'kofi', 'Kofi', 'cashier', NULL, 0);"
      "INSERT INTO categories (id, name) VALUES ('c1', 'Rings');"
      "INSERT INTO products (id, sku, name, category_id, unit_price, updated_at) VALUES "
      "('p1', 'SKU1', 'Ring', 'c1', 12.5, '2025-01-01T00:00:00.000Z');");
}

// A file of version 20: scoped staff rows, gold tables before the trade and
// master hardening, settings before their last three columns.
void writeVersion20File(SQLite::Database& db) {
  // Only these five tables are made, so the file has no stores or products table, though its rows
  // carry the store id S1.
  for (const char* table :
       {"users", "categories", "system_settings", "gold_buying_transactions", "gold_customers"}) {
    createVersion20Table(db, table);
  }
  db.exec(
      "INSERT INTO users (id, username, display_name, role, tenant_id, store_id, branch_id, "
      "device_id, pin_hash, "
      "is_active, permissions_json) VALUES ('u1', 'ama', 'Ama', 'owner', 'T1', 'S1', NULL, 'D1', "
      "'digest', 1, '[]');"
      "INSERT INTO categories (id, name, tenant_id, store_id, branch_id, device_id) VALUES "
      "('c1', 'Rings', 'T1', 'S1', NULL, 'D1');"
      "INSERT INTO system_settings (id, store_id, enabled_payment_methods_json, "
      "default_payment_method, updated_at) "
      "VALUES ('set1', 'S1', '[\"cash\"]', 'cash', '2026-01-01T00:00:00.000Z');"
      "INSERT INTO gold_customers (id, tenant_id, store_id, legacy_customer_code, display_name, "
      "created_at, "
      "updated_at) VALUES ('gc1', 'T1', 'S1', 'C001', 'Ama', '2026-01-01', '2026-01-01');");
  // Two purchases that differ only in their id and time text. The first time is ISO text in UTC;
  // the second has slashes and no zone, and gives the same date, 12 March 2026, only when read day
  // first.
  for (const auto& [id, at] : std::vector<std::pair<std::string, std::string>>{
           {"b1", "2026-03-12T10:00:00.000Z"}, {"b2", "12/03/2026 10:00"}}) {
    SQLite::Statement insert(db,
                             "INSERT INTO gold_buying_transactions (id, tenant_id, store_id, "
                             "transaction_type, legacy_source_table, "
                             "legacy_party_code, party_display_name, gross_weight_grams, "
                             "water_deduction, weight_lbs, pure_carat_value, "
                             "buy_rate, effective_gold_value, buying_amount, "
                             "transfer_or_payment_amount, transaction_at, "
                             "customer_balance_after, karat, legacy_receipt_ref_no, "
                             "domain_draft_json, legacy_transaction_json, "
                             "created_at, updated_at) VALUES (?, 'T1', 'S1', 'buying', 'Buying', "
                             "'C001', 'Ama', 10, 0.5, 0.7, 21, 100, "
                             "90, 945, 945, ?, 0, 21, 'R1', '{}', '{}', ?, ?)");
    // Placeholders are numbered from 1 in the order of the question marks: the id, then
    // transaction_at, created_at and updated_at, which share one text.
    insert.bind(1, id);
    insert.bind(2, at);
    insert.bind(3, at);
    insert.bind(4, at);
    insert.exec();
  }
}

// A file of version 22 whose buying table still lacks its business date:
// its other trade hardening columns added as the upgrade adds them.
void writeVersion22File(SQLite::Database& db) {
  // The tables and their rows must exist before the ALTER statements below. Rows already there get
  // each new column's default, or NULL where it has none, as customer gc1 does for its idempotency
  // key.
  writeVersion20File(db);
  db.exec("ALTER TABLE gold_customers ADD COLUMN idempotency_key TEXT");
  for (const GoldHardeningColumn& column : goldTradeHardeningColumns()) {
    // Skipping this one column is what sets the buying table apart from a fully hardened one; the
    // rest are added in list order at the end of the table.
    if (column.column == "business_date") continue;
    db.exec("ALTER TABLE gold_buying_transactions ADD COLUMN " + std::string(column.column) + " " +
            std::string(column.definition));
  }
}

void writeOldFile(const QString& path, int version,
                  const std::function<void(SQLite::Database&)>& write) {
  auto db = openRaw(path);
  write(*db);
  db->exec("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace velmorant::testing
