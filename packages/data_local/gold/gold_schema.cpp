/*
 * Supplies the SQL text and name lists from which a local SQLite database gets its gold tables;
 * nothing here opens a database or runs a statement. There are two routes to the same columns. The
 * creation scripts build complete tables, while the hardening lists and the functions that build
 * statements from them bring older tables up to date. On the second route the columns have to be
 * added first, because both the business_date backfill and the indexes name them. Columns and
 * index names are written out in both routes, so a change to one needs the same change in the
 * other.
 */
#include "data_local/gold/gold_schema.h"

namespace velmorant {

// Fourteen entries, each pairing a table name with a script that creates the table and then its
// indexes. A script holds several statements, so it must be run as a whole, as sqlite3_exec does;
// sqlite3_prepare_v2 compiles only the first statement of a text. No table declares a foreign key,
// so the entries do not depend on each other and may run in any order. Every statement carries IF
// NOT EXISTS and can be repeated. The list is built on the first call and lives until the program
// ends, so the reference may be kept.
const std::vector<SchemaCreationStatement>& goldTableCreationStatements() {
  // On a table that already exists, CREATE TABLE IF NOT EXISTS does nothing, even when the columns
  // differ, yet the index statements after it still run. An index on a column the old table lacks,
  // such as idempotency_key, then fails, so missing columns must be added before the script is run
  // on an older database. For the same reason a column added to the text below reaches new tables
  // only. The indexes all start with tenant_id and store_id, so a query should fix both to profit
  // from them.
  static const std::vector<SchemaCreationStatement> statements = {
      {"gold_customers", R"sql(
CREATE TABLE IF NOT EXISTS gold_customers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  legacy_customer_code TEXT NOT NULL,
  display_name TEXT NOT NULL,
  address_line TEXT,
  town TEXT,
  telephone TEXT,
  contact_person TEXT,
  mobile_no TEXT,
  office_no TEXT,
  legacy_balance_amount NUMERIC,
  credit_limit_amount NUMERIC,
  last_transaction_at TEXT,
  legacy_balance_type INTEGER,
  is_terminated INTEGER NOT NULL DEFAULT 0,
  depot_name TEXT,
  legacy_debit_amount NUMERIC,
  legacy_credit_amount NUMERIC,
  velmorant_customer_id TEXT,
  legacy_source_table TEXT NOT NULL DEFAULT 'Customers',
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (tenant_id, store_id, legacy_customer_code)
);
CREATE INDEX IF NOT EXISTS idx_gold_customers_scope_name ON gold_customers(tenant_id, store_id, display_name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS idx_gold_customers_legacy_code ON gold_customers(tenant_id, store_id, legacy_customer_code);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_customers_idempotency ON gold_customers(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
)sql"},
      {"gold_suppliers", R"sql(
CREATE TABLE IF NOT EXISTS gold_suppliers (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  legacy_supplier_code TEXT NOT NULL,
  display_name TEXT NOT NULL,
  supplier_display_name TEXT NOT NULL,
  address_line TEXT,
  town TEXT,
  telephone TEXT,
  contact_person TEXT,
  mobile_no TEXT,
  office_no TEXT,
  legacy_balance_amount NUMERIC,
  current_balance NUMERIC,
  legacy_credit_limit NUMERIC,
  last_transaction_at TEXT,
  legacy_balance_type INTEGER,
  balance_type INTEGER,
  is_terminated INTEGER NOT NULL DEFAULT 0,
  remarks TEXT,
  legacy_debit_amount NUMERIC,
  debit_total NUMERIC,
  legacy_credit_amount NUMERIC,
  credit_total NUMERIC,
  velmorant_party_bridge_id TEXT,
  legacy_source_table TEXT NOT NULL DEFAULT 'Suppliers',
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  sync_version TEXT NOT NULL DEFAULT 'local',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (tenant_id, store_id, legacy_supplier_code)
);
CREATE INDEX IF NOT EXISTS idx_gold_suppliers_scope_name ON gold_suppliers(tenant_id, store_id, display_name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS idx_gold_suppliers_legacy_code ON gold_suppliers(tenant_id, store_id, legacy_supplier_code);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_suppliers_idempotency ON gold_suppliers(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
)sql"},
      {"gold_buying_transactions", R"sql(
CREATE TABLE IF NOT EXISTS gold_buying_transactions (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  transaction_type TEXT NOT NULL,
  legacy_source_table TEXT NOT NULL,
  legacy_party_code TEXT NOT NULL,
  party_display_name TEXT NOT NULL,
  gross_weight_grams NUMERIC NOT NULL,
  particle_count NUMERIC,
  water_deduction NUMERIC NOT NULL,
  weight_lbs NUMERIC NOT NULL,
  pure_carat_value NUMERIC NOT NULL,
  buy_rate NUMERIC NOT NULL,
  effective_gold_value NUMERIC NOT NULL,
  buying_amount NUMERIC NOT NULL,
  transfer_or_payment_amount NUMERIC NOT NULL,
  transaction_at TEXT NOT NULL,
  customer_balance_after NUMERIC NOT NULL,
  karat NUMERIC NOT NULL,
  legacy_receipt_ref_no TEXT NOT NULL,
  domain_draft_json TEXT NOT NULL,
  legacy_transaction_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  audit_intent_id TEXT,
  correction_id TEXT,
  original_record_id TEXT,
  reversal_id TEXT,
  is_reversed INTEGER NOT NULL DEFAULT 0 CHECK (is_reversed IN (0, 1)),
  business_date TEXT CHECK (business_date IS NULL OR business_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_scope_date ON gold_buying_transactions(tenant_id, store_id, transaction_at DESC);
CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_party ON gold_buying_transactions(tenant_id, store_id, legacy_party_code, transaction_at DESC);
CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_receipt ON gold_buying_transactions(tenant_id, store_id, legacy_receipt_ref_no);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_buying_transactions_idempotency ON gold_buying_transactions(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_business_date ON gold_buying_transactions(tenant_id, store_id, business_date DESC) WHERE business_date IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_audit_intent ON gold_buying_transactions(tenant_id, store_id, audit_intent_id) WHERE audit_intent_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_correction ON gold_buying_transactions(tenant_id, store_id, original_record_id, correction_id) WHERE original_record_id IS NOT NULL OR correction_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_buying_transactions_reversal ON gold_buying_transactions(tenant_id, store_id, reversal_id, is_reversed) WHERE reversal_id IS NOT NULL OR is_reversed = 1;
)sql"},
      {"gold_selling_transactions", R"sql(
CREATE TABLE IF NOT EXISTS gold_selling_transactions (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  transaction_type TEXT NOT NULL,
  legacy_source_table TEXT NOT NULL,
  legacy_supplier_code TEXT NOT NULL,
  party_display_name TEXT NOT NULL,
  gross_weight_grams NUMERIC NOT NULL,
  water_deduction NUMERIC NOT NULL,
  weight_lbs NUMERIC NOT NULL,
  pure_carat_value NUMERIC NOT NULL,
  sell_rate NUMERIC NOT NULL,
  effective_gold_value NUMERIC NOT NULL,
  selling_amount NUMERIC NOT NULL,
  transfer_or_payment_amount NUMERIC NOT NULL,
  transaction_at TEXT NOT NULL,
  supplier_balance_after NUMERIC NOT NULL,
  karat NUMERIC NOT NULL,
  legacy_transfer_balance_write_status TEXT NOT NULL,
  domain_draft_json TEXT NOT NULL,
  legacy_transaction_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  audit_intent_id TEXT,
  correction_id TEXT,
  original_record_id TEXT,
  reversal_id TEXT,
  is_reversed INTEGER NOT NULL DEFAULT 0 CHECK (is_reversed IN (0, 1)),
  business_date TEXT CHECK (business_date IS NULL OR business_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_scope_date ON gold_selling_transactions(tenant_id, store_id, transaction_at DESC);
CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_supplier ON gold_selling_transactions(tenant_id, store_id, legacy_supplier_code, transaction_at DESC);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_selling_transactions_idempotency ON gold_selling_transactions(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_business_date ON gold_selling_transactions(tenant_id, store_id, business_date DESC) WHERE business_date IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_audit_intent ON gold_selling_transactions(tenant_id, store_id, audit_intent_id) WHERE audit_intent_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_correction ON gold_selling_transactions(tenant_id, store_id, original_record_id, correction_id) WHERE original_record_id IS NOT NULL OR correction_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_selling_transactions_reversal ON gold_selling_transactions(tenant_id, store_id, reversal_id, is_reversed) WHERE reversal_id IS NOT NULL OR is_reversed = 1;
)sql"},
      {"gold_account_movements", R"sql(
CREATE TABLE IF NOT EXISTS gold_account_movements (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  movement_type TEXT NOT NULL,
  party_kind TEXT NOT NULL,
  contract_table TEXT NOT NULL,
  legacy_global_table TEXT NOT NULL,
  legacy_party_ledger_table TEXT,
  legacy_party_code TEXT NOT NULL,
  party_display_name TEXT NOT NULL,
  movement_amount NUMERIC NOT NULL,
  transfer_amount NUMERIC NOT NULL DEFAULT 0,
  opening_balance NUMERIC NOT NULL,
  balance_after NUMERIC NOT NULL,
  legacy_source_code INTEGER NOT NULL,
  movement_at TEXT NOT NULL,
  payment_mode TEXT NOT NULL,
  cheque_no TEXT,
  recipient TEXT,
  description TEXT,
  legacy_reference_no TEXT,
  gold_grams_snapshot NUMERIC,
  gold_volume_snapshot NUMERIC,
  writes_party_ledger INTEGER NOT NULL DEFAULT 0,
  domain_draft_json TEXT NOT NULL,
  legacy_global_ledger_json TEXT NOT NULL,
  legacy_party_ledger_json TEXT,
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  audit_intent_id TEXT,
  correction_id TEXT,
  original_record_id TEXT,
  reversal_id TEXT,
  is_reversed INTEGER NOT NULL DEFAULT 0 CHECK (is_reversed IN (0, 1)),
  business_date TEXT CHECK (business_date IS NULL OR business_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_account_movements_scope_date ON gold_account_movements(tenant_id, store_id, movement_at DESC);
CREATE INDEX IF NOT EXISTS idx_gold_account_movements_party ON gold_account_movements(tenant_id, store_id, legacy_party_code, movement_at DESC);
CREATE INDEX IF NOT EXISTS idx_gold_account_movements_type ON gold_account_movements(tenant_id, store_id, movement_type, movement_at DESC);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_account_movements_idempotency ON gold_account_movements(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_account_movements_business_date ON gold_account_movements(tenant_id, store_id, business_date DESC) WHERE business_date IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_account_movements_audit_intent ON gold_account_movements(tenant_id, store_id, audit_intent_id) WHERE audit_intent_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_account_movements_correction ON gold_account_movements(tenant_id, store_id, original_record_id, correction_id) WHERE original_record_id IS NOT NULL OR correction_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_account_movements_reversal ON gold_account_movements(tenant_id, store_id, reversal_id, is_reversed) WHERE reversal_id IS NOT NULL OR is_reversed = 1;
)sql"},
      {"gold_expense_categories", R"sql(
CREATE TABLE IF NOT EXISTS gold_expense_categories (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  category_name TEXT NOT NULL,
  legacy_category_code TEXT NOT NULL,
  domain_category_json TEXT NOT NULL,
  legacy_category_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (tenant_id, store_id, legacy_category_code)
);
CREATE INDEX IF NOT EXISTS idx_gold_expense_categories_scope_name ON gold_expense_categories(tenant_id, store_id, category_name COLLATE NOCASE);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_expense_categories_idempotency ON gold_expense_categories(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
)sql"},
      {"gold_expenses", R"sql(
CREATE TABLE IF NOT EXISTS gold_expenses (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  amount NUMERIC NOT NULL,
  category_name TEXT NOT NULL,
  description TEXT NOT NULL,
  expense_date TEXT NOT NULL,
  created_by_legacy_user TEXT NOT NULL,
  legacy_month_label TEXT NOT NULL,
  domain_draft_json TEXT NOT NULL,
  legacy_expenditure_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  audit_intent_id TEXT,
  correction_id TEXT,
  original_record_id TEXT,
  reversal_id TEXT,
  is_reversed INTEGER NOT NULL DEFAULT 0 CHECK (is_reversed IN (0, 1)),
  business_date TEXT CHECK (business_date IS NULL OR business_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_expenses_scope_date ON gold_expenses(tenant_id, store_id, expense_date DESC);
CREATE INDEX IF NOT EXISTS idx_gold_expenses_category ON gold_expenses(tenant_id, store_id, category_name COLLATE NOCASE, expense_date DESC);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_expenses_idempotency ON gold_expenses(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_expenses_business_date ON gold_expenses(tenant_id, store_id, business_date DESC) WHERE business_date IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_expenses_audit_intent ON gold_expenses(tenant_id, store_id, audit_intent_id) WHERE audit_intent_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_expenses_correction ON gold_expenses(tenant_id, store_id, original_record_id, correction_id) WHERE original_record_id IS NOT NULL OR correction_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_expenses_reversal ON gold_expenses(tenant_id, store_id, reversal_id, is_reversed) WHERE reversal_id IS NOT NULL OR is_reversed = 1;
)sql"},
      {"gold_capital_state", R"sql(
CREATE TABLE IF NOT EXISTS gold_capital_state (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  movement_type TEXT NOT NULL,
  initial_capital NUMERIC,
  opening_current_capital NUMERIC NOT NULL,
  current_capital NUMERIC NOT NULL,
  payment_amount NUMERIC NOT NULL DEFAULT 0,
  buying_amount NUMERIC NOT NULL DEFAULT 0,
  expense_amount NUMERIC NOT NULL DEFAULT 0,
  selling_amount NUMERIC NOT NULL DEFAULT 0,
  profit_amount NUMERIC NOT NULL DEFAULT 0,
  movement_date TEXT NOT NULL,
  legacy_month_label TEXT NOT NULL,
  legacy_year INTEGER NOT NULL,
  source_form TEXT NOT NULL,
  source_procedure TEXT NOT NULL,
  domain_draft_json TEXT NOT NULL,
  legacy_capital_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_capital_state_scope_date ON gold_capital_state(tenant_id, store_id, movement_date DESC, updated_at DESC);
CREATE INDEX IF NOT EXISTS idx_gold_capital_state_month ON gold_capital_state(tenant_id, store_id, legacy_month_label, legacy_year);
)sql"},
      {"gold_capital_movements", R"sql(
CREATE TABLE IF NOT EXISTS gold_capital_movements (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  movement_type TEXT NOT NULL,
  opening_current_capital NUMERIC NOT NULL,
  current_capital_after NUMERIC NOT NULL,
  payment_amount NUMERIC NOT NULL DEFAULT 0,
  buying_amount NUMERIC NOT NULL DEFAULT 0,
  expense_amount NUMERIC NOT NULL DEFAULT 0,
  selling_amount NUMERIC NOT NULL DEFAULT 0,
  profit_amount NUMERIC NOT NULL DEFAULT 0,
  movement_date TEXT NOT NULL,
  legacy_month_label TEXT NOT NULL,
  legacy_year INTEGER NOT NULL,
  domain_draft_json TEXT NOT NULL,
  legacy_capital_details_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  idempotency_key TEXT,
  audit_intent_id TEXT,
  correction_id TEXT,
  original_record_id TEXT,
  reversal_id TEXT,
  is_reversed INTEGER NOT NULL DEFAULT 0 CHECK (is_reversed IN (0, 1)),
  business_date TEXT CHECK (business_date IS NULL OR business_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_scope_date ON gold_capital_movements(tenant_id, store_id, movement_date DESC);
CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_month ON gold_capital_movements(tenant_id, store_id, legacy_month_label, legacy_year, movement_date DESC);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_capital_movements_idempotency ON gold_capital_movements(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_business_date ON gold_capital_movements(tenant_id, store_id, business_date DESC) WHERE business_date IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_audit_intent ON gold_capital_movements(tenant_id, store_id, audit_intent_id) WHERE audit_intent_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_correction ON gold_capital_movements(tenant_id, store_id, original_record_id, correction_id) WHERE original_record_id IS NOT NULL OR correction_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_capital_movements_reversal ON gold_capital_movements(tenant_id, store_id, reversal_id, is_reversed) WHERE reversal_id IS NOT NULL OR is_reversed = 1;
)sql"},
      {"gold_receipt_report_catalog_summaries", R"sql(
CREATE TABLE IF NOT EXISTS gold_receipt_report_catalog_summaries (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  artifact_output_rows INTEGER NOT NULL,
  action_trace_rows INTEGER NOT NULL,
  data_command_rows INTEGER NOT NULL,
  exception_disposition_rows INTEGER NOT NULL,
  summary_json TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_receipt_report_catalog_scope ON gold_receipt_report_catalog_summaries(tenant_id, store_id, updated_at DESC);
)sql"},
      {"gold_receipt_report_outputs", R"sql(
CREATE TABLE IF NOT EXISTS gold_receipt_report_outputs (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  source_artifact_file TEXT NOT NULL,
  artifact_type TEXT NOT NULL,
  report_group TEXT NOT NULL,
  report_family TEXT NOT NULL,
  output_contract TEXT NOT NULL,
  output_business_area TEXT NOT NULL,
  output_role TEXT NOT NULL,
  owner_microphase TEXT NOT NULL,
  is_datareport_artifact INTEGER NOT NULL DEFAULT 0,
  is_form_candidate INTEGER NOT NULL DEFAULT 0,
  is_receipt_candidate INTEGER NOT NULL DEFAULT 0,
  is_reprint_candidate INTEGER NOT NULL DEFAULT 0,
  is_print_capable INTEGER NOT NULL DEFAULT 0,
  is_preview_capable INTEGER NOT NULL DEFAULT 0,
  action_print_count INTEGER NOT NULL DEFAULT 0,
  action_preview_count INTEGER NOT NULL DEFAULT 0,
  action_show_count INTEGER NOT NULL DEFAULT 0,
  action_query_count INTEGER NOT NULL DEFAULT 0,
  referenced_tables_json TEXT NOT NULL,
  data_members_json TEXT NOT NULL,
  data_fields_json TEXT NOT NULL,
  report_object_names_json TEXT NOT NULL,
  companion_artifacts_json TEXT NOT NULL,
  layout_parity_status TEXT NOT NULL,
  data_binding_status TEXT NOT NULL,
  reprint_status TEXT NOT NULL,
  output_mapping_disposition TEXT NOT NULL,
  risk_level TEXT NOT NULL,
  descriptor_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_receipt_report_outputs_contract ON gold_receipt_report_outputs(tenant_id, store_id, output_contract, output_role);
CREATE INDEX IF NOT EXISTS idx_gold_receipt_report_outputs_candidates ON gold_receipt_report_outputs(tenant_id, store_id, is_receipt_candidate, is_reprint_candidate);
)sql"},
      {"gold_receipt_report_actions", R"sql(
CREATE TABLE IF NOT EXISTS gold_receipt_report_actions (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  module_file TEXT NOT NULL,
  line_no INTEGER,
  procedure_key TEXT NOT NULL,
  workflow_id TEXT NOT NULL,
  event_control TEXT,
  event_name TEXT,
  action_kind TEXT NOT NULL,
  output_mode TEXT NOT NULL,
  target_object TEXT NOT NULL,
  target_object_kind TEXT NOT NULL,
  data_environment TEXT,
  data_command TEXT,
  referenced_tables_json TEXT NOT NULL,
  caption_assignment_target TEXT,
  is_commented_line INTEGER NOT NULL DEFAULT 0,
  output_contract TEXT NOT NULL,
  output_business_area TEXT NOT NULL,
  owner_microphase TEXT NOT NULL,
  requires_report_layout_rebuild INTEGER NOT NULL DEFAULT 0,
  requires_data_command_replay INTEGER NOT NULL DEFAULT 0,
  requires_reprint_replay INTEGER NOT NULL DEFAULT 0,
  trace_disposition TEXT NOT NULL,
  descriptor_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_receipt_report_actions_contract ON gold_receipt_report_actions(tenant_id, store_id, output_contract, procedure_key);
CREATE INDEX IF NOT EXISTS idx_gold_receipt_report_actions_runtime ON gold_receipt_report_actions(tenant_id, store_id, is_commented_line, action_kind);
)sql"},
      {"gold_receipt_report_data_commands", R"sql(
CREATE TABLE IF NOT EXISTS gold_receipt_report_data_commands (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  data_environment_file TEXT NOT NULL,
  command_name TEXT NOT NULL,
  command_text_evidence TEXT NOT NULL,
  sql_operations TEXT NOT NULL,
  output_contract TEXT NOT NULL,
  output_business_area TEXT NOT NULL,
  owner_microphase TEXT NOT NULL,
  query_replay_requirement TEXT NOT NULL,
  referenced_tables_json TEXT NOT NULL,
  field_count INTEGER NOT NULL DEFAULT 0,
  fields_json TEXT NOT NULL,
  grouping_flag INTEGER NOT NULL DEFAULT 0,
  receipt_flag INTEGER NOT NULL DEFAULT 0,
  forms_opening_command_json TEXT NOT NULL,
  report_groups_using_command_json TEXT NOT NULL,
  descriptor_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_receipt_report_data_commands_contract ON gold_receipt_report_data_commands(tenant_id, store_id, output_contract, command_name);
)sql"},
      {"gold_receipt_report_exceptions", R"sql(
CREATE TABLE IF NOT EXISTS gold_receipt_report_exceptions (
  id TEXT PRIMARY KEY,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  exception_type TEXT NOT NULL,
  entity_kind TEXT NOT NULL,
  entity_name TEXT NOT NULL,
  severity TEXT NOT NULL,
  occurrence_count INTEGER NOT NULL,
  affected_contracts_json TEXT NOT NULL,
  disposition TEXT NOT NULL,
  carried_to_microphase TEXT NOT NULL,
  do_not_implement_without_followup INTEGER NOT NULL DEFAULT 0,
  audit_note TEXT NOT NULL,
  disposition_json TEXT NOT NULL,
  legacy_source_row_hash TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gold_receipt_report_exceptions_scope ON gold_receipt_report_exceptions(tenant_id, store_id, severity, do_not_implement_without_followup);
)sql"},
  };
  // Readers of these tables should not count on one storage type for an amount. A NUMERIC column
  // converts text that looks like a number when it is stored, so '1.50' is kept as the real 1.5
  // and 12.0 as the integer 12, while text that does not look like a number stays text. The
  // business_date columns are stricter: their CHECK takes NULL or exactly four digits, two digits
  // and two digits joined by hyphens, so a full timestamp is refused there.
  return statements;
}

// One entry that creates eight tables but carries the name of the first, so finding that table
// says nothing about the other seven. Unlike the gold tables, these have no tenant_id or store_id
// and no indexes beyond those of their primary keys. Links between them, such as backup_job_id in
// the rollback table, are plain text columns without a foreign key: SQLite neither checks that the
// linked row exists nor stops its removal, so the writing code has to keep them in step.
const SchemaCreationStatement& velmorantAuxiliaryTablesCreationStatement() {
  // Each table has its own IF NOT EXISTS, so after an interrupted run the script can be repeated
  // and creates just the tables still missing. A table added here reaches an existing database on
  // the next run; a new column in an existing table does not. The completed_at and executed_at
  // columns allow NULL, so a job row can be written before the job has ended, but its status or
  // state has no default and must be given. The ledger amount is REAL and reads back as 5.0 where
  // a NUMERIC column would give 5.
  static const SchemaCreationStatement statement{"velmorant_writer_release_decisions", R"sql(
CREATE TABLE IF NOT EXISTS velmorant_writer_release_decisions (
  decision_id TEXT PRIMARY KEY,
  writer_name TEXT NOT NULL,
  decision TEXT NOT NULL,
  reason TEXT NOT NULL,
  operator_id TEXT NOT NULL,
  evidence_json TEXT NOT NULL,
  decided_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS velmorant_operator_signatures (
  signature_id TEXT PRIMARY KEY,
  operator_id TEXT NOT NULL,
  operator_name TEXT NOT NULL,
  operator_role TEXT,
  context TEXT NOT NULL,
  linked_entity_type TEXT NOT NULL,
  linked_entity_id TEXT NOT NULL,
  signature_sha256 TEXT NOT NULL,
  signed_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS velmorant_evidence_attachments (
  attachment_id TEXT PRIMARY KEY,
  linked_entity_type TEXT NOT NULL,
  linked_entity_id TEXT NOT NULL,
  file_name TEXT NOT NULL,
  mime_type TEXT,
  byte_size INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  stored_path TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS velmorant_export_jobs (
  export_id TEXT PRIMARY KEY,
  export_type TEXT NOT NULL,
  format TEXT NOT NULL,
  output_path TEXT NOT NULL,
  byte_size INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  status TEXT NOT NULL,
  failure_reason TEXT,
  created_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE TABLE IF NOT EXISTS velmorant_print_jobs (
  print_job_id TEXT PRIMARY KEY,
  transport TEXT NOT NULL,
  output_path TEXT,
  payload_sha256 TEXT NOT NULL,
  status TEXT NOT NULL,
  transport_ack TEXT,
  error TEXT,
  created_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE TABLE IF NOT EXISTS velmorant_backup_jobs (
  backup_job_id TEXT PRIMARY KEY,
  source_path TEXT NOT NULL,
  backup_path TEXT NOT NULL,
  byte_size INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  status TEXT NOT NULL,
  error TEXT,
  created_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE TABLE IF NOT EXISTS velmorant_rollback_jobs (
  rollback_job_id TEXT PRIMARY KEY,
  backup_job_id TEXT NOT NULL,
  rollback_path TEXT NOT NULL,
  state TEXT NOT NULL,
  confirmation TEXT,
  operator_id TEXT,
  created_at TEXT NOT NULL,
  executed_at TEXT
);
CREATE TABLE IF NOT EXISTS velmorant_ledger_entries (
  ledger_entry_id TEXT PRIMARY KEY,
  source_type TEXT NOT NULL,
  source_id TEXT NOT NULL,
  amount REAL,
  currency_unit TEXT,
  operator_id TEXT,
  evidence_ref TEXT,
  entry_hash TEXT NOT NULL,
  posted_at TEXT NOT NULL
);
)sql"};
  return statement;
}

// Names the five tables that carry all the columns of goldTradeHardeningColumns, each with the
// column from which its business_date is derived. gold_capital_state also has a movement_date, but
// its creation script has none of those columns, so it does not belong here. Both names are put
// unquoted into SQL by goldBusinessDateBackfillStatement. They must therefore be plain
// identifiers, and the second must be an existing column of the first whose text starts with the
// date.
const std::vector<GoldTradeHardeningTable>& goldTradeHardeningTables() {
  // The date column differs between tables, so each pair has to stay together: transaction_at
  // beside gold_expenses would make the backfill fail with an unknown column. A further trade
  // table needs an entry here and also the same columns and indexes in its creation script, or
  // fresh and migrated databases would end up with different tables.
  static const std::vector<GoldTradeHardeningTable> tables = {
      {"gold_buying_transactions", "transaction_at"},
      {"gold_selling_transactions", "transaction_at"},
      {"gold_account_movements", "movement_at"},
      {"gold_expenses", "expense_date"},
      {"gold_capital_movements", "movement_date"},
  };
  return tables;
}

// Each entry is a column name and the declaration that follows it, the two parts needed for ALTER
// TABLE ... ADD COLUMN. SQLite has no IF NOT EXISTS for that statement and refuses a name the
// table already has. A caller must therefore look up the existing columns and add just the missing
// ones. This has to be finished before goldTradeHardeningIndexStatements and
// goldBusinessDateBackfillStatement are used on the same table, as their SQL names these columns.
const std::vector<GoldHardeningColumn>& goldTradeHardeningColumns() {
  // The declarations have to suit tables that already hold rows. Six of the columns allow NULL, so
  // old rows simply have no value in them. is_reversed is NOT NULL, which ADD COLUMN accepts only
  // with a default that is not NULL; old rows then read 0, a value its own CHECK allows. The
  // declarations repeat those in the creation scripts, so a new permitted value has to be entered
  // in both places, and even then a table that already has the column keeps its old CHECK.
  static const std::vector<GoldHardeningColumn> columns = {
      {"idempotency_key", "TEXT"},
      {"audit_intent_id", "TEXT"},
      {"correction_id", "TEXT"},
      {"original_record_id", "TEXT"},
      {"reversal_id", "TEXT"},
      {"is_reversed", "INTEGER NOT NULL DEFAULT 0 CHECK (is_reversed IN (0, 1))"},
      {"business_date",
       "TEXT CHECK (business_date IS NULL OR business_date GLOB "
       "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]')"},
  };
  // ADD COLUMN puts a column at the end of the table, whereas the creation scripts place these
  // before created_at and updated_at. A migrated table and a fresh one can thus hold the same
  // columns in a different order. Reads and inserts should name their columns and not rely on
  // position.
  return columns;
}

// Builds five separate statements for one table and derives the index names from its name:
// gold_expenses gives ux_gold_expenses_idempotency, idx_gold_expenses_business_date and so on. The
// creation scripts of the trade tables use the same names, so after such a script these statements
// do nothing. IF NOT EXISTS looks at the name alone. An index that exists under an older
// definition is kept as it is, and a changed definition needs a DROP INDEX or a new name. `table`
// enters the SQL unquoted and must be a plain identifier.
std::vector<std::string> goldTradeHardeningIndexStatements(std::string_view table) {
  // Copied into a std::string so that it can be joined to the literals with `+`.
  const std::string t(table);
  // The unique index refuses a second row with the same key in one tenant and store, but accepts
  // that key in another store. Creating it fails if the table already holds such duplicates. Rows
  // without a key stay outside it, so there may be many of them. An upsert that relies on this
  // index must repeat its WHERE condition in the conflict target, or SQLite will not match the
  // two. In the last two indexes either half of the OR is enough: a row with is_reversed = 1 is
  // indexed even without a reversal_id.
  return {
      "CREATE UNIQUE INDEX IF NOT EXISTS ux_" + t + "_idempotency ON " + t +
          "(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;",
      "CREATE INDEX IF NOT EXISTS idx_" + t + "_business_date ON " + t +
          "(tenant_id, store_id, business_date DESC) WHERE business_date IS NOT NULL;",
      "CREATE INDEX IF NOT EXISTS idx_" + t + "_audit_intent ON " + t +
          "(tenant_id, store_id, audit_intent_id) WHERE audit_intent_id IS NOT NULL;",
      "CREATE INDEX IF NOT EXISTS idx_" + t + "_correction ON " + t +
          "(tenant_id, store_id, original_record_id, correction_id)"
          " WHERE original_record_id IS NOT NULL OR correction_id IS NOT NULL;",
      "CREATE INDEX IF NOT EXISTS idx_" + t + "_reversal ON " + t +
          "(tenant_id, store_id, reversal_id, is_reversed) WHERE reversal_id IS NOT NULL OR "
          "is_reversed = 1;",
  };
}

// Builds an UPDATE with one parameter, the GLOB pattern a date must match. It copies the first ten
// characters of the stored text, so '2001-02-03T23:30:00Z' gives '2001-02-03'; the day is taken as
// written, without any time zone conversion. Rows whose text does not match keep a NULL
// business_date. Rows that already have a business_date are left alone, so the statement can be
// repeated without overwriting a value set by other means.
std::string goldBusinessDateBackfillStatement(const GoldTradeHardeningTable& table) {
  const std::string date(table.dateColumn);
  // The CHECK on business_date applies to this UPDATE too. With a bound pattern looser than the
  // one in the CHECK, a single text that passes here and fails there would undo the whole
  // statement, not just its own row, so the two patterns should be the same. If the parameter is
  // left unbound it is NULL, the comparison is never true and no row changes. Table and column
  // names are joined into the text because SQLite can bind values only, not identifiers.
  return "UPDATE " + std::string(table.table) + " SET business_date = substr(" + date +
         ", 1, 10) WHERE business_date IS NULL AND " + date + " IS NOT NULL AND substr(" + date +
         ", 1, 10) GLOB ?";
}

// The tables that take goldMasterHardeningIndexStatements in place of the trade functions. Of the
// trade hardening columns their creation scripts have idempotency_key alone, so the trade indexes
// and the backfill, which name business_date and others, would fail on them. A table added here
// must have tenant_id, store_id, idempotency_key and updated_at.
const std::vector<std::string_view>& goldMasterHardeningTables() {
  // Together with goldTradeHardeningTables this names the eight gold tables that have an
  // idempotency_key. gold_capital_state and the five receipt report tables have no such column and
  // stand in neither list.
  static const std::vector<std::string_view> tables = {"gold_customers", "gold_suppliers",
                                                       "gold_expense_categories"};
  return tables;
}

// Builds two statements for one master table. The first repeats an index from the table's creation
// script and does nothing once that script has run. The second, on updated_at, occurs in no
// creation script of these three tables, so a fresh database has that index only if these
// statements are run there as well. On an older table idempotency_key must be added beforehand, or
// the first statement fails.
std::vector<std::string> goldMasterHardeningIndexStatements(std::string_view table) {
  const std::string t(table);
  // The table name has to be part of each index name because index names are shared across the
  // whole database. With one fixed name, IF NOT EXISTS would find the index of the first table and
  // silently skip the others. The updated_at index needs no WHERE, as that column is NOT NULL in
  // these tables. Its descending order lets a query read the latest changes of one store first
  // without a separate sort.
  return {
      "CREATE UNIQUE INDEX IF NOT EXISTS ux_" + t + "_idempotency ON " + t +
          "(tenant_id, store_id, idempotency_key) WHERE idempotency_key IS NOT NULL;",
      "CREATE INDEX IF NOT EXISTS idx_" + t + "_updated_at ON " + t +
          "(tenant_id, store_id, updated_at DESC);",
  };
}

// Fixed descriptions of eight schema steps, each with an identifier, a short step label, a summary
// in capitals, a UTC time and a note. They are records only: handing them out creates none of the
// tables they mention and does not set the user_version named in one of the notes. The identifiers
// all differ, so they can tell the rows apart, and since nothing is computed at run time each call
// gives the same values.
const std::vector<GoldSchemaMetadataSeed>& goldSchemaMetadataSeeds() {
  // Long texts are split into adjacent literals, which the compiler joins without adding anything
  // between them: "..._BACKEND_" and "GRAFT" become one word, and the notes need the space before
  // each break. A comma missing between two fields would merge them in the same way and shift the
  // fields after them. The entries stand in the order of their times, so a new step belongs at the
  // end.
  static const std::vector<GoldSchemaMetadataSeed> seeds = {
      // ensureGoldSchemaMigrationMetadataSeed
      {"velmorant_local_schema_shell_5a", "5A",
       "ADDITIVE_METADATA_ONLY_NO_BUSINESS_TABLES_NO_VELMORANT_REWRITE", "2026-05-27T10:45:00.000Z",
       "Microphase 5A creates only the Velmorant additive schema metadata shell; business tables "
       "remain deferred to 5B and later."},
      // ensureGoldPartySchemaMetadataSeed
      {"velmorant_customer_supplier_daos_5b", "5B",
       "ADDITIVE_PARTY_MASTER_TABLES_AND_DAOS_NO_VELMORANT_REWRITE", "2026-05-27T11:15:00.000Z",
       "Microphase 5B creates additive Velmorant customer/supplier local tables and DAO methods; "
       "no generic Velmorant customer rewrite or sync/UI/backend grafting."},
      // ensureGoldTransactionSchemaMetadataSeed
      {"velmorant_buying_selling_daos_5c", "5C",
       "ADDITIVE_BUYING_SELLING_TRANSACTION_TABLES_AND_DAOS_NO_LEDGER_PROFIT_UI_SYNC_OR_BACKEND_"
       "GRAFT",
       "2026-05-27T11:38:00.000Z",
       "Microphase 5C creates additive Velmorant buying/selling transaction tables and DAO methods "
       "only; ledger entries, profit matching, receipts, sync, UI, backend, and deployment remain "
       "deferred."},
      // ensureGoldAccountMovementSchemaMetadataSeed
      {"velmorant_payment_debit_daos_5d", "5D",
       "ADDITIVE_PAYMENT_DEBIT_MOVEMENT_TABLE_AND_DAO_NO_RECEIPT_REPORT_SYNC_UI_OR_BACKEND_GRAFT",
       "2026-05-27T12:25:00.000Z",
       "Microphase 5D created the additive Velmorant payment/debit table; V4C-01 routes desktop "
       "writes through the service boundary while reports, UI materialization, backend, and "
       "deployment remain deferred."},
      // ensureGoldExpenseCapitalSchemaMetadataSeed
      {"velmorant_expense_capital_daos_5e", "5E",
       "ADDITIVE_EXPENSE_CATEGORY_CAPITAL_TABLES_AND_DAOS_NO_REPORT_SYNC_UI_OR_BACKEND_GRAFT",
       "2026-05-27T14:10:00.000Z",
       "Microphase 5E creates additive Velmorant expense/category/capital tables and DAO methods "
       "only; receipts, reports, profit matching, sync, UI, backend, admin, superadmin, installer, "
       "release, and deployment remain deferred."},
      // ensureGoldReceiptReportSchemaMetadataSeed
      {"velmorant_receipt_report_daos_5f", "5F",
       "ADDITIVE_RECEIPT_REPORT_DESCRIPTOR_TABLES_AND_DAOS_NO_RENDER_PRINT_SQL_SYNC_UI_OR_BACKEND_"
       "GRAFT",
       "2026-05-27T14:25:00.000Z",
       "Microphase 5F creates additive Velmorant receipt/report descriptor and DAO methods only; "
       "rendering, print/preview, SQL replay, sync, UI, backend, admin, superadmin, installer, "
       "release, and deployment remain deferred."},
      // ensureGoldV4A03SchemaHardeningMigrationMetadataSeed
      {"velmorant_v4a03_schema_hardening_migration_v21", "V4A-03",
       "ADDITIVE_V4A02_SCHEMA_HARDENING_MIGRATION_VERSIONING_AND_BACKFILL_NO_DAO_BEHAVIOR_CHANGE",
       "2026-05-30T07:20:00.000Z",
       "Microchunk V4A-03 bumps SQLite user_version to 21 and adds the migration/backfill/index "
       "path for the V4A-02 Velmorant schema-hardening fields on existing local databases; no DAO "
       "behavior, sync, UI, backend, or release work is included."},
      // ensureGoldV4C02WriteMetadataMigrationMetadataSeed
      {"velmorant_v4c02_write_metadata_v22", "V4C-02",
       "ADDITIVE_V4C02_IDEMPOTENCY_AND_UTC_WRITE_TIMESTAMP_HARDENING_NO_FORMULA_OR_PLATFORM_"
       "REWRITE",
       "2026-05-30T08:50:00.000Z",
       "Microchunk V4C-02 centralizes Velmorant write idempotency keys and UTC write timestamps in "
       "the service layer and adds master-table idempotency columns/indexes; no formula, sync, UI, "
       "backend, or release behavior is changed."},
  };
  // Editing an entry changes only what is handed out from then on; a row that a caller has already
  // stored keeps its old text unless the caller updates it.
  return seeds;
}

}  // namespace velmorant
