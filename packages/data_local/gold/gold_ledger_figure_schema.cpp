/*
 * Supplies the SQL that creates the tables of gold figures: one state row, one entry per source
 * row, a full-text index over the entries, sums per scope and business day, and accounts per scope
 * and party. The state row holds the version and the flag that tell a reader whether the other
 * tables may be used. Entries carry the sort keys and filters, so that ordered reads can follow an
 * index, while the two summary tables hold running totals that a writer replaces as a whole. The
 * statements form one list, built on the first call and shared by later ones.
 */
#include "data_local/gold/gold_ledger_figure_schema.h"

namespace velmorant {

// Amounts are exact decimal texts (GoldExactAmount), never REAL. The search
// index keeps no texts of its own: they are the entries' (its rows are
// those of the entries, by entry number). A scope is
// kept by its four ids as a gold row holds them; `scope_key` is the four
// together as one text, a row without a branch or device told apart from a
// row with an empty one.
const std::vector<SchemaCreationStatement>& goldLedgerFigureCreationStatements() {
  // Some rules live only in the SQL. The check on id lets the state table hold one row. An entry
  // has either a date_key or a date_text: with a key and no text the check compares 0 with 1 and
  // passes, with neither it compares 1 with 1 and the insert fails. The unique index on kind and
  // source_rowid refuses a second entry for the same source row. The search table reads its text
  // from gold_ledger_entries but is not filled by inserts there, so a writer must add its row too.
  // Its trigrams are case-sensitive, so a search must use the lower case in which the texts are
  // stored.
  static const std::vector<SchemaCreationStatement> statements = {
      {"gold_ledger_figure_state", R"sql(
CREATE TABLE IF NOT EXISTS gold_ledger_figure_state (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  figures_version INTEGER NOT NULL,
  is_current INTEGER NOT NULL CHECK (is_current IN (0, 1)),
  unreadable_kinds INTEGER NOT NULL DEFAULT 0,
  rebuilt_at TEXT
);
)sql"},
      {"gold_ledger_entries", R"sql(
CREATE TABLE IF NOT EXISTS gold_ledger_entries (
  entry_id INTEGER PRIMARY KEY,
  kind INTEGER NOT NULL,
  source_rowid INTEGER NOT NULL,
  record_id TEXT NOT NULL,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  type_index INTEGER NOT NULL,
  date_key INTEGER,
  date_text TEXT,
  updated_key INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  is_reversed INTEGER NOT NULL CHECK (is_reversed IN (0, 1)),
  has_snapshot INTEGER NOT NULL CHECK (has_snapshot IN (0, 1)),
  party_side INTEGER,
  party_key TEXT,
  balance_after TEXT,
  search_text TEXT NOT NULL,
  CHECK ((date_key IS NULL) <> (date_text IS NULL))
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_gold_ledger_entries_source ON gold_ledger_entries(kind, source_rowid);
CREATE INDEX IF NOT EXISTS idx_gold_ledger_entries_order ON gold_ledger_entries(tenant_id, store_id, kind, type_index, is_reversed, date_key DESC, updated_key DESC, branch_id, device_id) WHERE date_key IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_gold_ledger_entries_undated ON gold_ledger_entries(tenant_id, store_id, kind) WHERE date_key IS NULL;
CREATE INDEX IF NOT EXISTS idx_gold_ledger_entries_snapshots ON gold_ledger_entries(tenant_id, store_id, is_reversed, date_key DESC, updated_key DESC, branch_id, device_id) WHERE kind = 2 AND has_snapshot = 1 AND date_key IS NOT NULL;
)sql"},
      {"gold_ledger_entry_search", R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS gold_ledger_entry_search USING fts5(search_text, content='gold_ledger_entries', content_rowid='entry_id', detail='none', columnsize=0, tokenize='trigram case_sensitive 1');
)sql"},
      {"gold_ledger_day_figures", R"sql(
CREATE TABLE IF NOT EXISTS gold_ledger_day_figures (
  scope_key TEXT NOT NULL,
  business_day TEXT NOT NULL,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  buying_count INTEGER NOT NULL DEFAULT 0,
  buying_reversed_count INTEGER NOT NULL DEFAULT 0,
  buying_gross_weight_grams TEXT NOT NULL DEFAULT '0',
  buying_amount TEXT NOT NULL DEFAULT '0',
  buying_transfer_or_payment TEXT NOT NULL DEFAULT '0',
  selling_count INTEGER NOT NULL DEFAULT 0,
  selling_reversed_count INTEGER NOT NULL DEFAULT 0,
  selling_gross_weight_grams TEXT NOT NULL DEFAULT '0',
  selling_amount TEXT NOT NULL DEFAULT '0',
  selling_transfer_or_payment TEXT NOT NULL DEFAULT '0',
  movement_count INTEGER NOT NULL DEFAULT 0,
  movement_reversed_count INTEGER NOT NULL DEFAULT 0,
  movement_snapshot_count INTEGER NOT NULL DEFAULT 0,
  movement_payment_value TEXT NOT NULL DEFAULT '0',
  movement_debit_value TEXT NOT NULL DEFAULT '0',
  expense_count INTEGER NOT NULL DEFAULT 0,
  expense_reversed_count INTEGER NOT NULL DEFAULT 0,
  expense_amount TEXT NOT NULL DEFAULT '0',
  capital_state_count INTEGER NOT NULL DEFAULT 0,
  capital_movement_count INTEGER NOT NULL DEFAULT 0,
  capital_movement_reversed_count INTEGER NOT NULL DEFAULT 0,
  capital_addition_total TEXT NOT NULL DEFAULT '0',
  capital_deduction_total TEXT NOT NULL DEFAULT '0',
  expense_protected_count INTEGER NOT NULL DEFAULT 0,
  expense_audited_count INTEGER NOT NULL DEFAULT 0,
  capital_opening_count INTEGER NOT NULL DEFAULT 0,
  capital_addition_count INTEGER NOT NULL DEFAULT 0,
  capital_withdrawal_count INTEGER NOT NULL DEFAULT 0,
  capital_protected_count INTEGER NOT NULL DEFAULT 0,
  capital_audited_count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (scope_key, business_day)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_gold_ledger_day_figures_scope ON gold_ledger_day_figures(tenant_id, store_id, business_day);
)sql"},
      {"gold_ledger_party_figures", R"sql(
CREATE TABLE IF NOT EXISTS gold_ledger_party_figures (
  scope_key TEXT NOT NULL,
  party_side INTEGER NOT NULL,
  party_key TEXT NOT NULL,
  tenant_id TEXT NOT NULL,
  store_id TEXT NOT NULL,
  branch_id TEXT,
  device_id TEXT,
  trade_count INTEGER NOT NULL DEFAULT 0,
  payment_total TEXT NOT NULL DEFAULT '0',
  debit_total TEXT NOT NULL DEFAULT '0',
  undated_event_count INTEGER NOT NULL DEFAULT 0,
  latest_trade_date_key INTEGER,
  latest_trade_updated_at TEXT,
  latest_trade_rowid INTEGER,
  latest_trade_balance TEXT,
  latest_movement_date_key INTEGER,
  latest_movement_updated_at TEXT,
  latest_movement_rowid INTEGER,
  latest_movement_balance TEXT,
  PRIMARY KEY (scope_key, party_side, party_key)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_gold_ledger_party_figures_scope ON gold_ledger_party_figures(tenant_id, store_id, party_side, party_key);
)sql"},
  };
  // Every statement says IF NOT EXISTS, so running the list again leaves existing tables as they
  // are. That also means a column added above does not reach a table that was created before. In
  // both summary tables the primary key starts with scope_key rather than the four ids, because a
  // WITHOUT ROWID table takes no NULL in its key and branch_id and device_id may be NULL.
  return statements;
}

}  // namespace velmorant
