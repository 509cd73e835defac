/*
 * Holds the local SQLite schema as data: the statements that create the tables, the columns to add
 * to tables made earlier, and the indexes that can follow once those columns are there. Nothing
 * here opens a database or runs a statement; callers walk the lists and execute them. The order
 * between the lists matters: tables first, then the columns of the Main group, then the first set
 * of indexes, then the settings columns and the second set. Each list is built once, at its first
 * use, and handed out as a constant reference, so callers share one copy that they cannot change.
 */
#include "data_local/store/local_schema.h"

#include "data_local/gold/gold_ledger_figure_schema.h"
#include "data_local/gold/gold_find_reads.h"
#include "data_local/gold/gold_option_reads.h"
#include "data_local/gold/gold_schema.h"

#include "core_domain/errors.h"

namespace velmorant {

namespace {

// Shop, retail, sync and audit tables created before the `velmorant_` tables.
const std::vector<SchemaCreationStatement>& leadingRetailStatements() {
  // CREATE TABLE IF NOT EXISTS looks at the name alone, so editing a table's text here changes new
  // databases and leaves existing ones as they were; a new column also needs a row in
  // localSchemaAddedColumns. These tables declare no foreign keys, so SQLite will not remove a
  // sale's lines and payments with the sale, nor refuse a line whose sale is gone: the writing
  // code has to keep them together. The scoped_ tables are keyed by scoped_key, so one user_id,
  // category_id or unit_type_id can stand in several rows, which the id key of the plain tables
  // does not allow.
  static const std::vector<SchemaCreationStatement> statements = {
      {"stores", R"sql(
CREATE TABLE IF NOT EXISTS stores (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  name TEXT NOT NULL,
  currency_code TEXT NOT NULL,
  country_code TEXT NOT NULL,
  time_zone TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  address TEXT,
  mobile_money_number TEXT,
  receipt_footer TEXT,
  tax_display_name TEXT,
  tax_registration_number TEXT,
  cloud_tenant_id TEXT,
  cloud_store_id TEXT,
  cloud_branch_id TEXT
);
)sql"},
      {"users", R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL,
  display_name TEXT NOT NULL,
  role TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  pin TEXT,
  pin_hash TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  permissions_json TEXT
);
)sql"},
      {"scoped_users", R"sql(
CREATE TABLE IF NOT EXISTS scoped_users (
  scoped_key TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  username TEXT NOT NULL,
  display_name TEXT NOT NULL,
  role TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  pin TEXT,
  pin_hash TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  permissions_json TEXT
);
)sql"},
      {"categories", R"sql(
CREATE TABLE IF NOT EXISTS categories (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT
);
)sql"},
      {"scoped_categories", R"sql(
CREATE TABLE IF NOT EXISTS scoped_categories (
  scoped_key TEXT PRIMARY KEY,
  category_id TEXT NOT NULL,
  name TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT
);
)sql"},
      {"unit_types", R"sql(
CREATE TABLE IF NOT EXISTS unit_types (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  is_stock_tracked_by_default INTEGER NOT NULL DEFAULT 1
);
)sql"},
      {"scoped_unit_types", R"sql(
CREATE TABLE IF NOT EXISTS scoped_unit_types (
  scoped_key TEXT PRIMARY KEY,
  unit_type_id TEXT NOT NULL,
  name TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  is_stock_tracked_by_default INTEGER NOT NULL DEFAULT 1
);
)sql"},
      {"products", R"sql(
CREATE TABLE IF NOT EXISTS products (
  id TEXT PRIMARY KEY,
  sku TEXT NOT NULL,
  name TEXT NOT NULL,
  category_id TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  barcode TEXT,
  image_url TEXT,
  unit_price REAL NOT NULL,
  cost_price REAL NOT NULL DEFAULT 0,
  stock_on_hand INTEGER NOT NULL DEFAULT 0,
  reorder_level INTEGER NOT NULL DEFAULT 0,
  is_available INTEGER NOT NULL DEFAULT 1,
  unit_type TEXT NOT NULL DEFAULT 'unit',
  is_favorite INTEGER NOT NULL DEFAULT 0,
  pos_color TEXT,
  is_stock_tracked INTEGER NOT NULL DEFAULT 1,
  expiry_date TEXT,
  updated_at TEXT
);
)sql"},
      {"customers", R"sql(
CREATE TABLE IF NOT EXISTS customers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  name TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  address TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql"},
      {"sales", R"sql(
CREATE TABLE IF NOT EXISTS sales (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  operator_id TEXT NOT NULL,
  subtotal_amount REAL NOT NULL DEFAULT 0,
  discount_amount REAL NOT NULL DEFAULT 0,
  tax_amount REAL NOT NULL DEFAULT 0,
  tax_lines_json TEXT,
  total_amount REAL NOT NULL,
  status TEXT NOT NULL,
  session_id TEXT,
  original_sale_id TEXT,
  customer_id TEXT,
  customer_name TEXT,
  notes TEXT,
  created_at TEXT NOT NULL,
  synced_at TEXT
);
)sql"},
      {"sale_lines", R"sql(
CREATE TABLE IF NOT EXISTS sale_lines (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  product_name TEXT NOT NULL,
  quantity INTEGER NOT NULL,
  unit_price REAL NOT NULL
);
)sql"},
      {"payments", R"sql(
CREATE TABLE IF NOT EXISTS payments (
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL,
  method TEXT NOT NULL,
  amount REAL NOT NULL,
  reference TEXT,
  received_at TEXT
);
)sql"},
      {"stock_movements", R"sql(
CREATE TABLE IF NOT EXISTS stock_movements (
  id TEXT PRIMARY KEY,
  product_id TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  quantity_delta INTEGER NOT NULL,
  type TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  sale_id TEXT,
  reference TEXT,
  operator_id TEXT,
  conflict_status TEXT NOT NULL DEFAULT 'none'
);
)sql"},
      {"stock_reconciliation_events", R"sql(
CREATE TABLE IF NOT EXISTS stock_reconciliation_events (
  id TEXT PRIMARY KEY,
  affected_product_id TEXT NOT NULL,
  local_tenant_id TEXT,
  cloud_tenant_id TEXT,
  local_store_id TEXT,
  cloud_store_id TEXT,
  local_branch_id TEXT,
  cloud_branch_id TEXT,
  device_ids_involved_json TEXT NOT NULL,
  stock_before INTEGER NOT NULL,
  quantity_requested INTEGER NOT NULL,
  quantity_available INTEGER NOT NULL,
  oversell_quantity INTEGER NOT NULL,
  movement_ids_json TEXT NOT NULL,
  sale_ids_json TEXT NOT NULL,
  detected_at TEXT NOT NULL,
  resolution_status TEXT NOT NULL DEFAULT 'needsReview',
  resolved_at TEXT,
  resolved_by TEXT,
  admin_note TEXT
);
)sql"},
      {"sync_tasks", R"sql(
CREATE TABLE IF NOT EXISTS sync_tasks (
  id TEXT PRIMARY KEY,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  local_record_id TEXT,
  cloud_record_id TEXT,
  local_tenant_id TEXT,
  cloud_tenant_id TEXT,
  local_store_id TEXT,
  cloud_store_id TEXT,
  local_branch_id TEXT,
  cloud_branch_id TEXT,
  local_device_id TEXT,
  cloud_device_id TEXT,
  created_by_device_id TEXT,
  created_at_local TEXT,
  conflict_status TEXT NOT NULL DEFAULT 'none',
  idempotency_key TEXT,
  sequence_number INTEGER,
  retry_count INTEGER NOT NULL DEFAULT 0,
  requires_manager_review INTEGER NOT NULL DEFAULT 0,
  review_adopted_at TEXT,
  review_adopted_by_user_id TEXT,
  review_adopted_by_role TEXT,
  state TEXT NOT NULL,
  created_at TEXT NOT NULL,
  next_attempt_at TEXT,
  last_error TEXT
);
)sql"},
      {"sessions", R"sql(
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  operator_id TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  opened_at TEXT NOT NULL,
  closed_at TEXT,
  opening_float REAL NOT NULL DEFAULT 0,
  closing_cash REAL NOT NULL DEFAULT 0,
  expected_cash REAL NOT NULL DEFAULT 0,
  notes TEXT
);
)sql"},
      {"cash_movements", R"sql(
CREATE TABLE IF NOT EXISTS cash_movements (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  operator_id TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  type TEXT NOT NULL,
  amount REAL NOT NULL,
  occurred_at TEXT NOT NULL,
  reason TEXT,
  notes TEXT
);
)sql"},
      {"system_settings", R"sql(
CREATE TABLE IF NOT EXISTS system_settings (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  enabled_payment_methods_json TEXT NOT NULL,
  default_payment_method TEXT NOT NULL,
  payment_method_order_json TEXT,
  custom_payment_method_label TEXT,
  receipt_printer_name TEXT,
  receipt_printer_connection_type TEXT NOT NULL DEFAULT 'usb',
  receipt_printer_mode TEXT NOT NULL DEFAULT 'archive',
  receipt_printer_host TEXT,
  receipt_printer_port INTEGER NOT NULL DEFAULT 9100,
  receipt_paper_width TEXT NOT NULL DEFAULT '80mm',
  receipt_code_page TEXT NOT NULL DEFAULT 'CP437',
  receipt_cash_drawer_kick INTEGER NOT NULL DEFAULT 0,
  receipt_archive_fallback INTEGER NOT NULL DEFAULT 1,
  default_discount_rate REAL NOT NULL DEFAULT 0,
  default_tax_rate REAL NOT NULL DEFAULT 0,
  discount_rules_json TEXT,
  language_code TEXT NOT NULL DEFAULT 'en',
  theme_mode TEXT NOT NULL DEFAULT 'system',
  lan_sync_enabled INTEGER NOT NULL DEFAULT 0,
  lan_host TEXT,
  lan_port INTEGER,
  auto_backup_enabled INTEGER NOT NULL DEFAULT 1,
  remote_backup_enabled INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);
)sql"},
      {"schema_migration_events", R"sql(
CREATE TABLE IF NOT EXISTS schema_migration_events (
  id TEXT PRIMARY KEY,
  from_version INTEGER NOT NULL,
  to_version INTEGER NOT NULL,
  started_at TEXT NOT NULL,
  completed_at TEXT,
  backup_path TEXT,
  backup_status TEXT NOT NULL,
  error_message TEXT
);
)sql"},
      {"terminal_profile", R"sql(
CREATE TABLE IF NOT EXISTS terminal_profile (
  device_id TEXT PRIMARY KEY,
  device_label TEXT NOT NULL,
  provisioned_at TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  registration_status TEXT NOT NULL DEFAULT 'localOnly',
  backend_terminal_id TEXT,
  registered_at TEXT,
  last_provisioning_attempt_at TEXT,
  last_provisioning_error TEXT,
  last_seen_at TEXT,
  cloud_tenant_id TEXT,
  cloud_store_id TEXT,
  cloud_branch_id TEXT,
  cloud_device_id TEXT,
  cloud_provisioning_status TEXT NOT NULL DEFAULT 'localOnly',
  cloud_provisioning_error TEXT,
  cloud_linked_at TEXT,
  device_sync_token TEXT,
  device_sync_token_issued_at TEXT,
  device_sync_token_expires_at TEXT
);
)sql"},
      {"local_cloud_identity_mappings", R"sql(
CREATE TABLE IF NOT EXISTS local_cloud_identity_mappings (
  id TEXT PRIMARY KEY,
  local_tenant_id TEXT NOT NULL,
  cloud_tenant_id TEXT,
  local_store_id TEXT NOT NULL,
  cloud_store_id TEXT,
  local_branch_id TEXT NOT NULL,
  cloud_branch_id TEXT,
  local_device_id TEXT NOT NULL,
  cloud_device_id TEXT,
  local_owner_admin_id TEXT NOT NULL,
  cloud_owner_admin_id TEXT,
  mapping_status TEXT NOT NULL DEFAULT 'localOnly',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  linked_at TEXT
);
)sql"},
      {"device_registrations", R"sql(
CREATE TABLE IF NOT EXISTS device_registrations (
  local_device_id TEXT PRIMARY KEY,
  cloud_device_id TEXT,
  device_name TEXT NOT NULL,
  device_role TEXT NOT NULL,
  setup_mode TEXT NOT NULL,
  registration_state TEXT NOT NULL,
  registered_at TEXT NOT NULL,
  linked_at TEXT,
  last_seen_at TEXT
);
)sql"},
      {"terminal_provisioning_attempts", R"sql(
CREATE TABLE IF NOT EXISTS terminal_provisioning_attempts (
  attempt_id TEXT PRIMARY KEY,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  occurred_at TEXT NOT NULL,
  event_type TEXT NOT NULL,
  registration_status TEXT NOT NULL,
  backend_terminal_id TEXT,
  error_message TEXT,
  request_json TEXT,
  response_json TEXT
);
)sql"},
      {"terminal_pin_locks", R"sql(
CREATE TABLE IF NOT EXISTS terminal_pin_locks (
  lock_id TEXT PRIMARY KEY,
  consecutive_failures INTEGER NOT NULL DEFAULT 0,
  locks_without_success INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  updated_at TEXT NOT NULL
);
)sql"},
      {"live_file_marks", R"sql(
CREATE TABLE IF NOT EXISTS live_file_marks (
  mark_id TEXT PRIMARY KEY,
  mark TEXT NOT NULL,
  renewed_at TEXT NOT NULL
);
)sql"},
      {"audit_events", R"sql(
CREATE TABLE IF NOT EXISTS audit_events (
  id TEXT PRIMARY KEY,
  event_type TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  actor_user_id TEXT,
  actor_role TEXT,
  entity_type TEXT,
  entity_id TEXT,
  detail_json TEXT
);
)sql"},
      {"resolved_sync_tasks", R"sql(
CREATE TABLE IF NOT EXISTS resolved_sync_tasks (
  resolution_id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  idempotency_key TEXT,
  sequence_number INTEGER,
  retry_count INTEGER NOT NULL,
  state TEXT NOT NULL,
  created_at TEXT NOT NULL,
  next_attempt_at TEXT,
  last_error TEXT,
  resolved_at TEXT NOT NULL,
  resolution_reason TEXT NOT NULL,
  resolved_by_user_id TEXT,
  resolved_by_role TEXT,
  review_adopted_at TEXT,
  review_adopted_by_user_id TEXT,
  review_adopted_by_role TEXT
);
)sql"},
      {"synced_sync_tasks", R"sql(
CREATE TABLE IF NOT EXISTS synced_sync_tasks (
  sync_receipt_id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  idempotency_key TEXT,
  sequence_number INTEGER,
  retry_count INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  synced_at TEXT NOT NULL,
  response_body TEXT,
  review_adopted_at TEXT,
  review_adopted_by_user_id TEXT,
  review_adopted_by_role TEXT
);
)sql"},
      {"sync_acknowledgements", R"sql(
CREATE TABLE IF NOT EXISTS sync_acknowledgements (
  acknowledgement_id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL,
  remote_receipt_id TEXT NOT NULL,
  remote_synced_at TEXT NOT NULL,
  transport_status INTEGER NOT NULL,
  payload_sha256 TEXT NOT NULL,
  response_body TEXT,
  created_at TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_sync_acknowledgements_task_receipt ON sync_acknowledgements(task_id, remote_receipt_id);
)sql"},
  };
  // The last entry, sync_acknowledgements, holds two statements in one text, the table and its
  // unique index, so it has to be run by something that executes a whole script: a single
  // sqlite3_prepare call compiles just the first statement and leaves the index out. That index
  // refuses a second row with the same task_id and remote_receipt_id, while one task may still
  // have several different receipts. In the two archives before it, task_id is an ordinary column
  // beside a key of their own, so the same task can be archived more than once.
  return statements;
}

// Support-bundle intake and gold schema metadata, created after the
// `velmorant_` tables and before the gold tables.
const std::vector<SchemaCreationStatement>& trailingRetailStatements() {
  // Both tables are keyed by an id of their own. The same bundle_path can therefore be recorded
  // once for each inspection, and the same schema_namespace and schema_version can appear in
  // several metadata rows. A reader that wants the latest has to choose by inspected_at or
  // applied_at, since no constraint keeps one row for each.
  static const std::vector<SchemaCreationStatement> statements = {
      {"support_bundle_intake_records", R"sql(
CREATE TABLE IF NOT EXISTS support_bundle_intake_records (
  record_id TEXT PRIMARY KEY,
  bundle_path TEXT NOT NULL,
  inspected_at TEXT NOT NULL,
  tenant_id TEXT,
  store_id TEXT,
  branch_id TEXT,
  device_id TEXT,
  is_ready_for_handoff INTEGER NOT NULL,
  intake_ready INTEGER NOT NULL,
  boundary_warning_count INTEGER NOT NULL,
  missing_file_count INTEGER NOT NULL,
  inspection_json TEXT NOT NULL,
  intake_packet_json TEXT NOT NULL
);
)sql"},
      {"gold_schema_migration_metadata", R"sql(
CREATE TABLE IF NOT EXISTS gold_schema_migration_metadata (
  id TEXT PRIMARY KEY,
  schema_namespace TEXT NOT NULL,
  microphase TEXT NOT NULL,
  schema_version INTEGER NOT NULL,
  phase3_schema_plan_sha256 TEXT NOT NULL,
  phase4_domain_gate_sha256 TEXT NOT NULL,
  ddl_scope TEXT NOT NULL,
  applied_at TEXT NOT NULL,
  notes TEXT
);
)sql"},
  };
  return statements;
}

}  // namespace

// Joins the partial lists into the full creation order. Each table statement carries IF NOT EXISTS
// in the lists above, so running those again on a database that has the tables does nothing.
// Running the list has one lasting side effect outside the schema: it gives the file the
// live_file_marks table, and live_file_mark.h tells an earlier version's file by the lack of that
// table. The decision about the file, and the "unmarked" note beside it, therefore have to come
// before this list is run on it.
const std::vector<SchemaCreationStatement>& localSchemaCreationStatements() {
  // The lambda runs at the first call, and the language makes other threads that arrive meanwhile
  // wait for it. Should it throw, for instance for want of memory, the static stays unset and the
  // next call builds the list afresh. Asking the gold code for its lists here, and not in a
  // namespace-level variable, also keeps the result free of the order in which source files
  // initialise their globals.
  static const std::vector<SchemaCreationStatement> statements = [] {
    // A copy, not a reference: the appends below must not reach the static list that
    // leadingRetailStatements keeps for itself.
    std::vector<SchemaCreationStatement> all = leadingRetailStatements();
    // Added as a single entry for the whole group of tables. localSchemaCreationStatement can
    // therefore find it under the one name in its table field; asking for another table created
    // inside the same text throws.
    all.push_back(velmorantAuxiliaryTablesCreationStatement());
    const auto& trailing = trailingRetailStatements();
    // Position in the list is the order of execution. An index or a trigger fails in SQLite when
    // the table it is declared on does not exist yet, so an entry that holds one must stand with
    // or after the entry that creates its table. Appending at the end keeps what each part relies
    // on from the parts before it.
    all.insert(all.end(), trailing.begin(), trailing.end());
    // The named reference makes begin and end below come from the same container, and would keep a
    // list returned by value alive until the lambda ends. Calling the function twice inside insert
    // would give neither assurance.
    const auto& gold = goldTableCreationStatements();
    all.insert(all.end(), gold.begin(), gold.end());
    // The figure statements stay behind the gold tables, so they may refer to them. Columns added
    // later to gold_ledger_day_figures are listed in localSchemaAddedColumns like those of the
    // retail tables.
    const auto& figures = goldLedgerFigureCreationStatements();
    all.insert(all.end(), figures.begin(), figures.end());
    return all;
  }();
  return statements;
}

// Finds the creation text of one table by walking the full list from its start; the first entry
// with the name wins, should a name ever stand twice. The returned view points into the static
// list, so it stays valid while the program runs and needs no copy. The text is passed on as
// written: for the tables in this file it begins with a line break before CREATE, and for
// "sync_acknowledgements" it contains the index statement too, so a caller must not assume that it
// starts with a keyword or holds one statement.
std::string_view localSchemaCreationStatement(std::string_view table) {
  for (const auto& statement : localSchemaCreationStatements()) {
    // The comparison is exact and heeds letter case, although SQLite itself treats table names
    // without regard to it: "sales" is found, while "Sales" or "main.sales" runs through the whole
    // list and ends in the throw below.
    if (statement.table == table) return statement.sql;
  }
  // An unknown name is reported as an error, not as an empty text, which SQLite would accept as a
  // statement that does nothing and so hide a misspelt table. The length is passed along with the
  // pointer because a string_view need not end in a null character.
  throw StateError(QStringLiteral("No creation statement for table ") +
                   QString::fromUtf8(table.data(), qsizetype(table.size())));
}

// Each row names a table, a column, its SQL definition and the group in which it is added. SQLite
// has no IF NOT EXISTS for ADD COLUMN and fails on a duplicate, so a caller must look up the
// existing columns first: a new database already has nearly every retail column below from its
// CREATE TABLE. The list is still needed there, because auto_sync_enabled, sync_interval_minutes
// and auto_backup_interval_minutes of system_settings are in this list and not in that table's
// creation text.
const std::vector<AddedColumn>& localSchemaAddedColumns() {
  // A NOT NULL column needs a default other than NULL to be added to a table, so each such row
  // here has one. Where the column is also in the creation text, both must give the same type and
  // default, or upgraded and new databases would behave differently. Position differs in any case:
  // users.pin_hash is the tenth column of a new table but goes to the end of an older one, so
  // statements must name their columns and not count on their order. The group is to be read from
  // each row, since the ResolvedReview rows stand between Main ones.
  static const std::vector<AddedColumn> columns = {
      {"users", "pin_hash", "TEXT", AddedColumnGroup::Main},
      {"users", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"users", "store_id", "TEXT", AddedColumnGroup::Main},
      {"users", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"users", "device_id", "TEXT", AddedColumnGroup::Main},
      {"users", "permissions_json", "TEXT", AddedColumnGroup::Main},
      {"scoped_users", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"scoped_users", "permissions_json", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "idempotency_key", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "device_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "store_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "sequence_number", "INTEGER", AddedColumnGroup::Main},
      {"sync_tasks", "requires_manager_review", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"sync_tasks", "review_adopted_at", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "review_adopted_by_user_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "review_adopted_by_role", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "local_record_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "cloud_record_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "local_tenant_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "cloud_tenant_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "local_store_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "cloud_store_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "local_branch_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "cloud_branch_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "local_device_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "cloud_device_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "created_by_device_id", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "created_at_local", "TEXT", AddedColumnGroup::Main},
      {"sync_tasks", "conflict_status", "TEXT NOT NULL DEFAULT 'none'", AddedColumnGroup::Main},
      {"categories", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"categories", "store_id", "TEXT", AddedColumnGroup::Main},
      {"categories", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"categories", "device_id", "TEXT", AddedColumnGroup::Main},
      {"scoped_categories", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"products", "image_url", "TEXT", AddedColumnGroup::Main},
      {"products", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"products", "store_id", "TEXT", AddedColumnGroup::Main},
      {"products", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"products", "device_id", "TEXT", AddedColumnGroup::Main},
      {"products", "expiry_date", "TEXT", AddedColumnGroup::Main},
      {"products", "unit_type", "TEXT NOT NULL DEFAULT 'unit'", AddedColumnGroup::Main},
      {"products", "is_favorite", "INTEGER NOT NULL DEFAULT 0", AddedColumnGroup::Main},
      {"products", "pos_color", "TEXT", AddedColumnGroup::Main},
      {"products", "is_stock_tracked", "INTEGER NOT NULL DEFAULT 1", AddedColumnGroup::Main},
      {"stores", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"stores", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"stores", "device_id", "TEXT", AddedColumnGroup::Main},
      {"stores", "email", "TEXT", AddedColumnGroup::Main},
      {"stores", "receipt_footer", "TEXT", AddedColumnGroup::Main},
      {"stores", "tax_display_name", "TEXT", AddedColumnGroup::Main},
      {"stores", "tax_registration_number", "TEXT", AddedColumnGroup::Main},
      {"stores", "cloud_tenant_id", "TEXT", AddedColumnGroup::Main},
      {"stores", "cloud_store_id", "TEXT", AddedColumnGroup::Main},
      {"stores", "cloud_branch_id", "TEXT", AddedColumnGroup::Main},
      {"sales", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"sales", "device_id", "TEXT", AddedColumnGroup::Main},
      {"sales", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"sales", "customer_id", "TEXT", AddedColumnGroup::Main},
      {"sales", "subtotal_amount", "REAL NOT NULL DEFAULT 0", AddedColumnGroup::Main},
      {"sales", "discount_amount", "REAL NOT NULL DEFAULT 0", AddedColumnGroup::Main},
      {"sales", "tax_amount", "REAL NOT NULL DEFAULT 0", AddedColumnGroup::Main},
      {"sales", "tax_lines_json", "TEXT", AddedColumnGroup::Main},
      {"sessions", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"sessions", "store_id", "TEXT", AddedColumnGroup::Main},
      {"sessions", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"sessions", "device_id", "TEXT", AddedColumnGroup::Main},
      {"stock_movements", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"stock_movements", "store_id", "TEXT", AddedColumnGroup::Main},
      {"stock_movements", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"stock_movements", "device_id", "TEXT", AddedColumnGroup::Main},
      {"stock_movements", "conflict_status", "TEXT NOT NULL DEFAULT 'none'",
       AddedColumnGroup::Main},
      {"terminal_profile", "tenant_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "store_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "registration_status", "TEXT NOT NULL DEFAULT 'localOnly'",
       AddedColumnGroup::Main},
      {"terminal_profile", "backend_terminal_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "registered_at", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "last_provisioning_attempt_at", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "last_provisioning_error", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "cloud_tenant_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "cloud_store_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "cloud_branch_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "cloud_device_id", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "cloud_provisioning_status", "TEXT NOT NULL DEFAULT 'localOnly'",
       AddedColumnGroup::Main},
      {"terminal_profile", "cloud_provisioning_error", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "cloud_linked_at", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "device_sync_token", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "device_sync_token_issued_at", "TEXT", AddedColumnGroup::Main},
      {"terminal_profile", "device_sync_token_expires_at", "TEXT", AddedColumnGroup::Main},
      {"terminal_provisioning_attempts", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"audit_events", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"resolved_sync_tasks", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"resolved_sync_tasks", "review_adopted_at", "TEXT", AddedColumnGroup::ResolvedReview},
      {"resolved_sync_tasks", "review_adopted_by_user_id", "TEXT",
       AddedColumnGroup::ResolvedReview},
      {"resolved_sync_tasks", "review_adopted_by_role", "TEXT", AddedColumnGroup::ResolvedReview},
      {"synced_sync_tasks", "branch_id", "TEXT", AddedColumnGroup::Main},
      // The expense and capital counts the gold figures keep from their
      // second version on (the figures are made again at the next start).
      {"gold_ledger_day_figures", "expense_protected_count", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"gold_ledger_day_figures", "expense_audited_count", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"gold_ledger_day_figures", "capital_opening_count", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"gold_ledger_day_figures", "capital_addition_count", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"gold_ledger_day_figures", "capital_withdrawal_count", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"gold_ledger_day_figures", "capital_protected_count", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"gold_ledger_day_figures", "capital_audited_count", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::Main},
      {"support_bundle_intake_records", "branch_id", "TEXT", AddedColumnGroup::Main},
      {"system_settings", "payment_method_order_json", "TEXT", AddedColumnGroup::SystemSettings},
      {"system_settings", "custom_payment_method_label", "TEXT", AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_printer_connection_type", "TEXT NOT NULL DEFAULT 'usb'",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "discount_rules_json", "TEXT", AddedColumnGroup::SystemSettings},
      {"system_settings", "auto_backup_enabled", "INTEGER NOT NULL DEFAULT 1",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "remote_backup_enabled", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "auto_sync_enabled", "INTEGER NOT NULL DEFAULT 1",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "sync_interval_minutes", "INTEGER NOT NULL DEFAULT 5",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "auto_backup_interval_minutes", "INTEGER NOT NULL DEFAULT 30",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_printer_mode", "TEXT NOT NULL DEFAULT 'archive'",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_printer_host", "TEXT", AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_printer_port", "INTEGER NOT NULL DEFAULT 9100",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_paper_width", "TEXT NOT NULL DEFAULT '80mm'",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_code_page", "TEXT NOT NULL DEFAULT 'CP437'",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_cash_drawer_kick", "INTEGER NOT NULL DEFAULT 0",
       AddedColumnGroup::SystemSettings},
      {"system_settings", "receipt_archive_fallback", "INTEGER NOT NULL DEFAULT 1",
       AddedColumnGroup::SystemSettings},
  };
  // Rows that were there before a column was added read its default. A shop's existing settings
  // row thus gets a sync interval of 5 and a backup interval of 30 without being written, and
  // columns added without a default read NULL. For an older sale with a total_amount of 25,
  // subtotal_amount reads 0 until something fills it in, so a zero there does not by itself prove
  // that the amount was recorded as zero. Code that reads these columns has to allow for both
  // cases.
  return columns;
}

// Indexes that can be made once the tables exist and the Main columns are added. Run earlier on an
// older database, the ones on columns such as sync_tasks.sequence_number or stores.cloud_tenant_id
// would fail for want of the column. The business_date indexes likewise need that column in the
// five gold tables, and localSchemaAddedColumns does not add it. IF NOT EXISTS compares names
// alone: a changed definition under an old name leaves existing databases with the old index, so a
// change needs a new name or a DROP INDEX first.
const std::vector<std::string_view>& localSchemaIndexesAfterMainColumns() {
  // Neighbouring string literals are joined by the compiler, so the comma after each statement
  // matters: without it two statements silently become one entry. For the SKU key, " ab-1 " is
  // stored as "AB-1"; SQLite's trim takes off spaces and its upper folds ASCII letters alone.
  // "café" has a character outside the range from space to tilde, so it also enters the partial
  // index. An index on an expression serves a query that uses the same expression, so one that
  // compares lower(sku) would not use the first.
  static const std::vector<std::string_view> statements = {
      "CREATE INDEX IF NOT EXISTS idx_sync_tasks_sequence ON sync_tasks(sequence_number, "
      "created_at);",
      "CREATE INDEX IF NOT EXISTS idx_cash_movements_session ON cash_movements(session_id, "
      "occurred_at DESC);",
      "CREATE INDEX IF NOT EXISTS idx_audit_events_occurred_at ON audit_events(occurred_at DESC);",
      "CREATE INDEX IF NOT EXISTS idx_system_settings_scope ON system_settings(store_id, "
      "branch_id, device_id);",
      // A sale is read back with its lines and payments; without these every
      // sale would scan both tables whole.
      "CREATE INDEX IF NOT EXISTS idx_sale_lines_sale ON sale_lines(sale_id, id);",
      "CREATE INDEX IF NOT EXISTS idx_payments_sale ON payments(sale_id, id);",
      // Sales of a scope within a span of time (a day's sales, a report's period).
      "CREATE INDEX IF NOT EXISTS idx_sales_scope_created_at ON sales(tenant_id, store_id, "
      "created_at);",
      // A product save checks that its SKU is free, ignoring blanks around
      // it and letter case: SQLite's own fold finds the SKUs of printable
      // ASCII, the partial index the few others (to be folded in code).
      "CREATE INDEX IF NOT EXISTS idx_products_sku_key ON products(upper(trim(sku)));",
      "CREATE INDEX IF NOT EXISTS idx_products_sku_unusual ON products(sku) "
      "WHERE sku GLOB '*[^ -~]*';",
      // An edited record's queued tasks, which its next change supersedes:
      // without this every product or category save would walk the whole
      // queue in sequence order.
      "CREATE INDEX IF NOT EXISTS idx_sync_tasks_entity ON sync_tasks(entity_id);",
      // The queue's state counts (status bar, dashboard) read this index
      // alone: a queued row holds its payload before these columns, and
      // reading past a large payload walks every overflow page of it.
      "CREATE INDEX IF NOT EXISTS idx_sync_tasks_state_counts ON sync_tasks(tenant_id, store_id, "
      "branch_id, device_id, state, requires_manager_review, review_adopted_at);",
      // The shop's profile, the terminal's and the cloud identity mapping are
      // read by every catalogue read and every queued change, each as the
      // first row in its own order: these indexes hold that order, so the
      // read takes the first entry instead of sorting the table each time.
      // Their expressions are those of the reads (shop_identity_tables.cpp).
      "CREATE INDEX IF NOT EXISTS idx_stores_profile_order ON stores((CASE WHEN cloud_tenant_id "
      "IS NOT NULL AND cloud_tenant_id <> '' THEN 0 ELSE 1 END), id);",
      "CREATE INDEX IF NOT EXISTS idx_terminal_profile_order ON terminal_profile((CASE WHEN "
      "cloud_provisioning_status = 'linked' THEN 0 WHEN backend_terminal_id IS NOT NULL AND "
      "backend_terminal_id <> '' THEN 1 ELSE 2 END), provisioned_at);",
      "CREATE INDEX IF NOT EXISTS idx_local_cloud_identity_mappings_created ON "
      "local_cloud_identity_mappings(created_at);",
      // The sales still waiting for their sync: the queue repair before each
      // push reads them here instead of every sale of the shop.
      "CREATE INDEX IF NOT EXISTS idx_sales_unsynced ON sales(tenant_id, store_id, created_at) "
      "WHERE synced_at IS NULL;",
      // The latest sale sync of a scope, for the sync summary.
      "CREATE INDEX IF NOT EXISTS idx_sales_synced_at ON sales(tenant_id, store_id, synced_at) "
      "WHERE synced_at IS NOT NULL;",
      // The trade rows still without a business date: the start-up backfill
      // finds them here instead of reading every row of the five tables.
      "CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_business_date_missing ON "
      "gold_buying_transactions(transaction_at) WHERE business_date IS NULL;",
      "CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_business_date_missing ON "
      "gold_selling_transactions(transaction_at) WHERE business_date IS NULL;",
      "CREATE INDEX IF NOT EXISTS idx_gold_account_movements_business_date_missing ON "
      "gold_account_movements(movement_at) WHERE business_date IS NULL;",
      "CREATE INDEX IF NOT EXISTS idx_gold_expenses_business_date_missing ON "
      "gold_expenses(expense_date) WHERE business_date IS NULL;",
      "CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_business_date_missing ON "
      "gold_capital_movements(movement_date) WHERE business_date IS NULL;",
      // The gold finds walk each kind newest created first and stop at the
      // records they keep (gold/gold_find_reads.h).
      kGoldFindIndexStatements[0],
      kGoldFindIndexStatements[1],
      kGoldFindIndexStatements[2],
      kGoldFindIndexStatements[3],
      kGoldFindIndexStatements[4],
      // The gold forms' choice lists seek each field's distinct values and
      // the first row of each (gold/gold_option_reads.h).
      kGoldOptionIndexStatements[0],
      kGoldOptionIndexStatements[1],
      kGoldOptionIndexStatements[2],
      kGoldOptionIndexStatements[3],
      kGoldOptionIndexStatements[4],
      kGoldOptionIndexStatements[5],
      kGoldOptionIndexStatements[6],
  };
  // In the profile orders the first matching WHEN gives the rank. A store "a" with an empty
  // cloud_tenant_id gets (1, a) and a store "b" with one gets (0, b), so "b" is read first. A
  // linked terminal ranks 0 and precedes one with just a backend id, even if that one was
  // provisioned earlier. Each sale is in exactly one of the two synced_at indexes and moves over
  // when synced_at is set. The gold entries are taken one by one: a statement added to either
  // array is not run until its element is listed here too.
  return statements;
}

// Indexes on the two task archives, the audit events and the provisioning attempts, for the step
// after the settings columns. None of them uses a system_settings column; the one on the scope of
// synced_sync_tasks needs branch_id, which the Main group adds to older databases. None is unique
// either, so the schema accepts two archived tasks with the same sequence_number, and keeping the
// numbers distinct is up to the code that assigns them.
const std::vector<std::string_view>& localSchemaIndexesAfterSettingsColumns() {
  // The times are TEXT and are ordered as text, so "newest first" is right as long as the writers
  // keep to one format whose text order is its time order. The second column in the synced_at and
  // occurred_at indexes settles ties: two rows with the same time still come in a fixed order,
  // which lets a list be read page by page without repeating or skipping a row. The entity_id
  // indexes do not hold entity_type, so a query that cares about the kind of record must still
  // test it.
  static const std::vector<std::string_view> statements = {
      "CREATE INDEX IF NOT EXISTS idx_resolved_sync_tasks_resolved_at ON "
      "resolved_sync_tasks(resolved_at DESC);",
      "CREATE INDEX IF NOT EXISTS idx_synced_sync_tasks_synced_at ON synced_sync_tasks(synced_at "
      "DESC, sync_receipt_id DESC);",
      // The next sequence number and the queue's gap check read the archives
      // by sequence number; without these both would scan them whole.
      "CREATE INDEX IF NOT EXISTS idx_synced_sync_tasks_sequence ON "
      "synced_sync_tasks(sequence_number);",
      "CREATE INDEX IF NOT EXISTS idx_resolved_sync_tasks_sequence ON "
      "resolved_sync_tasks(sequence_number);",
      // Whether a record already has archived sync work: the queue repair
      // looks single records up here.
      "CREATE INDEX IF NOT EXISTS idx_synced_sync_tasks_entity ON synced_sync_tasks(entity_id);",
      // The synced count of a scope, read from the index alone.
      "CREATE INDEX IF NOT EXISTS idx_synced_sync_tasks_scope ON synced_sync_tasks(tenant_id, "
      "store_id, branch_id, device_id);",
      "CREATE INDEX IF NOT EXISTS idx_resolved_sync_tasks_entity ON "
      "resolved_sync_tasks(entity_id);",
      // What became of the changes an adoption took over, counted by their
      // ids: the few refused ones, and the few done as already in the
      // cloud (held_sync_task_adoption.h's kAlreadyInCloudEventType).
      "CREATE INDEX IF NOT EXISTS idx_resolved_sync_tasks_task ON resolved_sync_tasks(task_id);",
      "CREATE INDEX IF NOT EXISTS idx_audit_events_already_in_cloud ON audit_events(event_type) "
      "WHERE event_type = 'sync_queue.already_in_cloud';",
      "CREATE INDEX IF NOT EXISTS idx_terminal_provisioning_attempts_occurred_at"
      " ON terminal_provisioning_attempts(occurred_at DESC, attempt_id DESC);",
  };
  // The partial index on audit_events holds the rows of one event type, which keeps it small
  // however long the audit trail grows. SQLite uses it when the query's own condition implies the
  // index's condition, so the text here must equal the event type that is written and asked for,
  // character by character. If they drift apart the counts stay right, but each one reads the
  // whole table. As the index is kept by name, changing that text also calls for a new index name.
  return statements;
}

}  // namespace velmorant
