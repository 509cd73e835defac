// The store's reads of gold payments and debits, expense categories,
// expenses, capital movements and the capital state. Movements, expenses and
// capital are read back as their inputs and prepared again by their domain
// services, so balances, capital after and amounts at their legacy precision
// come from the current rules, never from the stored result columns.

#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_row_values.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/text_utils.h"
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"
#include "gold_domain/payments/gold_payment_debit_domain_service.h"

namespace velmorant {

namespace {

using namespace gold_reads;
namespace values = gold_row_values;

// ---- Payments and debits ----

const std::vector<const char*>& movementColumns() {
  // A function-local static, so the list is joined once, on first use, and the returned reference
  // stays valid until the program exits. readMovement asks for its columns by name, so a column
  // added there has to be added here too.
  static const std::vector<const char*> columns =
      columnsOf(scopeColumns(),
                {{"movement_type", "legacy_party_code", "party_display_name", "movement_amount",
                  "transfer_amount", "opening_balance", "balance_after", "legacy_source_code",
                  "movement_at", "payment_mode", "cheque_no", "recipient", "description",
                  "legacy_reference_no", "gold_grams_snapshot", "gold_volume_snapshot"},
                 tradeMetadataColumns()});
  return columns;
}

// The one entry of the stored input that the columns do not hold.
const std::vector<const char*>& movementInputKeys() {
  // Used by both movementSelect and readMovement, so that the SQL and the reader work from the
  // same keys. Change the list here, not in one of them.
  static const std::vector<const char*> keys = {"explicitBalanceAfter"};
  return keys;
}

// The plain columns come first, then the pieces of the stored draft that readDraftParts takes. The
// scoped, party, row-key and stored-text reads all use this one text, so readMovement meets the
// same row shape in each.
const std::string& movementSelect() {
  static const std::string list =
      columnListSql(movementColumns()) + ", " +
      draftPartsSql(GoldAccountMovementLocalRecord::sideEffectEnvelopeKey(), movementInputKeys());
  return list;
}

// Rebuilds a movement in two stages: the row's values fill a GoldAccountMovementInput, then the
// domain service prepares a draft from it. The draft is joined at the end with the row's scope,
// its metadata and the stored envelope.
GoldAccountMovementLocalRecord readMovement(const RecordRowReader& row) {
  DraftParts stored = readDraftParts(row, GoldAccountMovementLocalRecord::sideEffectEnvelopeKey(),
                                     movementInputKeys());
  // Read as optional text, so a row without a type is left to accountMovementTypeFromName. The
  // type is needed early because it decides below whether balance_after may stand in for a missing
  // input.
  const GoldAccountMovementType type =
      values::accountMovementTypeFromName(row.optionalText("movement_type"));
  GoldAccountMovementInput::Fields fields;
  fields.movementType = type;
  fields.legacyPartyCode = row.requiredText("legacy_party_code");
  fields.partyDisplayName = row.requiredText("party_display_name");
  fields.movementAmount = values::requiredDouble(row.value("movement_amount"));
  fields.openingBalance = values::requiredDouble(row.value("opening_balance"));
  fields.transferAmount = values::requiredDouble(row.value("transfer_amount"));
  fields.movementAtText = row.requiredText("movement_at");
  // The stated balance after lives in the input map; a row written without
  // it falls back on its column, but only for the types that state one: the
  // other types' balance is always worked out again.
  fields.explicitBalanceAfter = values::optionalDouble(stored.input("explicitBalanceAfter"));
  // The test is on the optional, not on its number, so a stated balance of 0 counts as present.
  // With 0 stated and 250 in balance_after, 0 is kept. With nothing stated, a type that requires a
  // balance takes 250, and another type leaves the field empty.
  if (!fields.explicitBalanceAfter &&
      goldAccountMovementTypeFields(type).requiresExplicitBalanceAfter) {
    fields.explicitBalanceAfter = values::requiredDouble(row.value("balance_after"));
  }
  fields.paymentMode = row.requiredText("payment_mode");
  fields.chequeNo = values::optionalString(row.value("cheque_no"));
  fields.recipient = values::optionalString(row.value("recipient"));
  fields.description = values::optionalString(row.value("description"));
  fields.legacyReferenceNo = values::optionalString(row.value("legacy_reference_no"));
  fields.goldGramsSnapshot = values::optionalDouble(row.value("gold_grams_snapshot"));
  fields.goldVolumeSnapshot = values::optionalDouble(row.value("gold_volume_snapshot"));
  // The stored code goes in as an input, so it takes part when the movement is prepared again and
  // is not copied onto the finished record afterwards.
  fields.legacySourceCodeOverride = values::optionalInt(row.value("legacy_source_code"));
  const GoldAccountMovementInput movementInput(fields);
  RowScope scope = readScope(row);
  TradeMetadata meta = readTradeMetadata(row);
  // Scope, metadata and envelope are moved because each is used once; don't read them after this
  // call.
  return transactionRecord(std::move(scope), GoldPaymentDebitDomainService::prepare(movementInput),
                           std::move(meta), std::move(stored.envelope));
}

// Newest movement first, and for equal movement times the most recently updated first. The text
// sets no further tie-break for rows equal in both.
constexpr const char* kMovementOrder = "movement_at DESC, updated_at DESC";

// ---- Expense categories and expenses ----

const std::vector<const char*>& categoryColumns() {
  static const std::vector<const char*> columns =
      columnsOf(scopeColumns(), {{"category_name", "legacy_category_code", "legacy_source_row_hash",
                                  "idempotency_key", "created_at", "updated_at"}});
  return columns;
}

// Works from columns alone: a category has no draft parts to read and no domain service to run.
// Its rules are applied by the GoldExpenseCategory constructor, which takes the name first and the
// code second.
GoldExpenseCategoryLocalRecord readCategory(const RecordRowReader& row) {
  RowScope scope = readScope(row);
  std::optional<QString> legacySourceRowHash = row.optionalText("legacy_source_row_hash");
  std::optional<QString> idempotencyKey = row.optionalText("idempotency_key");
  const UtcDateTime createdAt = row.requiredTime("created_at");
  const UtcDateTime updatedAt = row.requiredTime("updated_at");
  GoldExpenseCategory category(row.requiredText("category_name"),
                               row.requiredText("legacy_category_code"));
  // Designated initialisers must follow the order in which the struct declares its members, so
  // reordering the struct means reordering this list. The scope is emptied member by member here
  // and must not be used afterwards.
  return GoldExpenseCategoryLocalRecord{.id = std::move(scope.id),
                                        .tenantId = std::move(scope.tenantId),
                                        .storeId = std::move(scope.storeId),
                                        .branchId = std::move(scope.branchId),
                                        .deviceId = std::move(scope.deviceId),
                                        .category = std::move(category),
                                        .legacySourceRowHash = std::move(legacySourceRowHash),
                                        .idempotencyKey = std::move(idempotencyKey),
                                        .createdAt = createdAt,
                                        .updatedAt = updatedAt};
}

const std::vector<const char*>& expenseColumns() {
  static const std::vector<const char*> columns =
      columnsOf(scopeColumns(), {{"amount", "category_name", "description", "expense_date",
                                  "created_by_legacy_user", "legacy_month_label"},
                                 tradeMetadataColumns()});
  return columns;
}

// The empty key list means that no input entries are wanted from the draft, just its envelope.
// readExpense passes the same empty list.
const std::string& expenseSelect() {
  static const std::string list =
      columnListSql(expenseColumns()) + ", " +
      draftPartsSql(GoldExpenseLocalRecord::sideEffectEnvelopeKey(), {});
  return list;
}

// Each input of an expense has a column of its own, so the draft supplies nothing but the
// envelope. The amount passes through prepareExpense again before it reaches the record.
GoldExpenseLocalRecord readExpense(const RecordRowReader& row) {
  DraftParts stored = readDraftParts(row, GoldExpenseLocalRecord::sideEffectEnvelopeKey(), {});
  GoldExpenseInput::Fields fields;
  fields.amount = values::requiredDouble(row.value("amount"));
  fields.categoryName = row.requiredText("category_name");
  fields.description = row.requiredText("description");
  fields.expenseDateText = row.requiredText("expense_date");
  // Takes the name stored with the row, so preparing the expense again does not depend on who is
  // reading it.
  fields.currentUser = row.requiredText("created_by_legacy_user");
  fields.legacyMonthLabel = row.requiredText("legacy_month_label");
  const GoldExpenseInput expenseInput(fields);
  RowScope scope = readScope(row);
  TradeMetadata meta = readTradeMetadata(row);
  return transactionRecord(std::move(scope),
                           GoldExpenseCapitalDomainService::prepareExpense(expenseInput),
                           std::move(meta), std::move(stored.envelope));
}

// ---- Capital ----

// The columns of a capital-details row and of a state row that the reads
// take: the state table names its capital after `current_capital`, keeps
// the initial capital in a column and has no write metadata.
const std::vector<const char*>& capitalAmountColumns() {
  // Shared by both capital tables, so a name added here must exist in gold_capital_movements and
  // in gold_capital_state.
  static const std::vector<const char*> columns = {"movement_type",      "opening_current_capital",
                                                   "payment_amount",     "buying_amount",
                                                   "expense_amount",     "selling_amount",
                                                   "profit_amount",      "movement_date",
                                                   "legacy_month_label", "legacy_year"};
  return columns;
}

// Goes with readCapitalMovement, which looks for current_capital_after and the trade metadata.
const std::vector<const char*>& capitalMovementColumns() {
  static const std::vector<const char*> columns = columnsOf(
      scopeColumns(), {capitalAmountColumns(), {"current_capital_after"}, tradeMetadataColumns()});
  return columns;
}

// Goes with readCapitalState. The last three names are the metadata that readCapital picks up by
// hand for a state row, since the trade metadata columns are not selected here.
const std::vector<const char*>& capitalStateColumns() {
  static const std::vector<const char*> columns =
      columnsOf(scopeColumns(), {capitalAmountColumns(),
                                 {"current_capital", "initial_capital", "legacy_source_row_hash",
                                  "created_at", "updated_at"}});
  return columns;
}

// Selected for both tables, though readCapital uses the entry for movement rows alone; a state row
// takes its initial capital from its column.
const std::vector<const char*>& capitalInputKeys() {
  static const std::vector<const char*> keys = {"initialCapitalAmount"};
  return keys;
}

// Builds a new string on each call, because two column lists share it. The list passed here must
// match the reader used on the rows: the wrong pair would make readCapital ask for columns the
// select does not name.
std::string capitalSelect(const std::vector<const char*>& columns) {
  return columnListSql(columns) + ", " +
         draftPartsSql(GoldCapitalMovementLocalRecord::sideEffectEnvelopeKey(), capitalInputKeys());
}

// One hydrator for both tables; `stateRow` tells which.
GoldCapitalMovementLocalRecord readCapital(const RecordRowReader& row, bool stateRow) {
  DraftParts stored = readDraftParts(row, GoldCapitalMovementLocalRecord::sideEffectEnvelopeKey(),
                                     capitalInputKeys());
  // Read (and required) in both tables, even where an addition or a
  // deduction does not use it.
  const double currentCapital =
      values::requiredDouble(row.value(stateRow ? "current_capital" : "current_capital_after"));
  const GoldCapitalMovementType type =
      values::capitalMovementTypeFromName(row.optionalText("movement_type"));
  // The two sources are not combined: a state row with an empty initial_capital does not turn to
  // the initialCapitalAmount in its draft.
  const std::optional<double> storedInitial =
      stateRow ? values::optionalDouble(row.value("initial_capital"))
               : values::optionalDouble(stored.input("initialCapitalAmount"));
  // An initialisation stored without its initial capital started at the
  // capital it recorded; the other types never carry one.
  const double initialCapital = storedInitial.value_or(
      type == GoldCapitalMovementType::initialization ? currentCapital : 0.0);
  GoldCapitalMovementInput::Fields fields;
  fields.movementType = type;
  // With nothing stored, an initialization that recorded a capital of 5000 gives 5000 here, and
  // another type gives 0. A stored value, 0 included, wins over both.
  fields.initialCapitalAmount = initialCapital;
  fields.openingCurrentCapital = values::requiredDouble(row.value("opening_current_capital"));
  fields.paymentAmount = values::requiredDouble(row.value("payment_amount"));
  fields.buyingAmount = values::requiredDouble(row.value("buying_amount"));
  fields.expenseAmount = values::requiredDouble(row.value("expense_amount"));
  fields.sellingAmount = values::requiredDouble(row.value("selling_amount"));
  fields.profitAmount = values::requiredDouble(row.value("profit_amount"));
  fields.movementDateText = row.requiredText("movement_date");
  fields.legacyMonthLabel = row.requiredText("legacy_month_label");
  // A row that yields no year gets 0; the year is not worked out from movement_date.
  fields.legacyYear = values::optionalInt(row.value("legacy_year")).value_or(0);
  const GoldCapitalMovementInput capitalInput(fields);
  GoldCapitalMovementDraft draft =
      GoldExpenseCapitalDomainService::prepareCapitalMovement(capitalInput);
  RowScope scope = readScope(row);
  TradeMetadata meta;
  // Just three members are filled from a state row; the others keep the defaults of TradeMetadata.
  // readTradeMetadata belongs to the other branch, where its columns are selected.
  if (stateRow) {
    // A state row has no write metadata: no keys, never reversed.
    meta.legacySourceRowHash = row.optionalText("legacy_source_row_hash");
    meta.createdAt = row.requiredTime("created_at");
    meta.updatedAt = row.requiredTime("updated_at");
  } else {
    meta = readTradeMetadata(row);
  }
  return transactionRecord(std::move(scope), std::move(draft), std::move(meta),
                           std::move(stored.envelope));
}

// The read helpers call a reader with the row alone, so this and readCapitalState exist to fix the
// stateRow flag.
GoldCapitalMovementLocalRecord readCapitalMovement(const RecordRowReader& row) {
  return readCapital(row, false);
}

GoldCapitalMovementLocalRecord readCapitalState(const RecordRowReader& row) {
  return readCapital(row, true);
}

// Serves both capital tables, and also decides which state counts as the latest: the highest
// movement_date, then the highest updated_at. Of two states with the same date, the one updated
// last comes first.
constexpr const char* kCapitalOrder = "movement_date DESC, updated_at DESC";

}  // namespace

std::vector<GoldAccountMovementLocalRecord> SqliteLocalStore::getGoldAccountMovements(
    const StoreScopeFilter& scope) {
  // The null stands where the party read puts its extra condition, so here the scope alone narrows
  // the rows.
  const std::string sql =
      selectSql(movementSelect(), "gold_account_movements", scope, nullptr, kMovementOrder);
  return readScoped(connection(), sql, "gold_account_movements", scope, readMovement);
}

std::vector<GoldAccountMovementLocalRecord> SqliteLocalStore::getGoldAccountMovementsForParty(
    const QString& partyCode, const StoreScopeFilter& scope) {
  // The party code is ?5 because the scope's ids take the placeholders before it. Lowering both
  // sides makes the match ignore case; SQLite's built-in lower folds ASCII letters only, so other
  // letters have to match as stored.
  const std::string sql = selectSql(movementSelect(), "gold_account_movements", scope,
                                    "lower(legacy_party_code) = lower(?5)", kMovementOrder);
  // Just the argument is trimmed, so " C12 " finds rows stored as "c12". An empty code is not
  // turned away: it looks for rows whose party code is empty.
  const QString code = trimText(partyCode);
  // The code is bound after the scope's ids, in step with its place as ?5. Capturing by reference
  // is enough because the local outlives the call.
  return readScoped(connection(), sql, "gold_account_movements", scope, readMovement,
                    [&](RecordRowBinder& b) { b.text(code); });
}

std::vector<GoldExpenseCategoryLocalRecord> SqliteLocalStore::getGoldExpenseCategories(
    const StoreScopeFilter& scope) {
  // Passes the column list itself, as there are no draft parts to add. NOCASE sorts names without
  // regard to ASCII case, and the code then orders categories whose names compare equal.
  const std::string sql = selectSql(categoryColumns(), "gold_expense_categories", scope, nullptr,
                                    "category_name COLLATE NOCASE ASC, legacy_category_code ASC");
  return readScoped(connection(), sql, "gold_expense_categories", scope, readCategory);
}

std::vector<GoldExpenseLocalRecord> SqliteLocalStore::getGoldExpenses(
    const StoreScopeFilter& scope) {
  // The same pattern as the movements, on the expense's own date: newest first, then last updated.
  const std::string sql = selectSql(expenseSelect(), "gold_expenses", scope, nullptr,
                                    "expense_date DESC, updated_at DESC");
  return readScoped(connection(), sql, "gold_expenses", scope, readExpense);
}

std::vector<GoldCapitalMovementLocalRecord> SqliteLocalStore::getGoldCapitalMovements(
    const StoreScopeFilter& scope) {
  const std::string sql = selectSql(capitalSelect(capitalMovementColumns()),
                                    "gold_capital_movements", scope, nullptr, kCapitalOrder);
  return readScoped(connection(), sql, "gold_capital_movements", scope, readCapitalMovement);
}

std::vector<GoldCapitalMovementLocalRecord> SqliteLocalStore::getGoldCapitalStates(
    const StoreScopeFilter& scope) {
  const std::string sql = selectSql(capitalSelect(capitalStateColumns()), "gold_capital_state",
                                    scope, nullptr, kCapitalOrder);
  return readScoped(connection(), sql, "gold_capital_state", scope, readCapitalState);
}

std::optional<GoldCapitalMovementLocalRecord> SqliteLocalStore::getLatestGoldCapitalState(
    const StoreScopeFilter& scope) {
  // The same select as getGoldCapitalStates, but the closing true asks for the first row only, so
  // the order picks the answer.
  const std::string sql = selectSql(capitalSelect(capitalStateColumns()), "gold_capital_state",
                                    scope, nullptr, kCapitalOrder, true);
  std::vector<GoldCapitalMovementLocalRecord> states =
      readScoped(connection(), sql, "gold_capital_state", scope, readCapitalState);
  // A scope without a state row is a normal result and gives an empty optional. The check must
  // come before front(), which may not be called on an empty vector.
  if (states.empty()) return std::nullopt;
  return std::move(states.front());
}

// ---- Records by row key ----

std::vector<std::pair<std::int64_t, GoldAccountMovementLocalRecord>>
SqliteLocalStore::getGoldAccountMovementsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                                   const StoreScopeFilter& scope) {
  // Each record comes back paired with its row key, so a caller can restore its own order; the
  // option reads do this with recordsInKeyOrder. The scope goes along with the keys, and the
  // store's statement cache is handed over, unlike in the scoped reads.
  return readByRowKeys(connection(), &statementCache(), movementSelect(), "gold_account_movements",
                       scope, rowKeys, readMovement);
}

std::vector<std::pair<std::int64_t, GoldExpenseLocalRecord>>
SqliteLocalStore::getGoldExpensesByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                           const StoreScopeFilter& scope) {
  return readByRowKeys(connection(), &statementCache(), expenseSelect(), "gold_expenses", scope,
                       rowKeys, readExpense);
}

std::vector<std::pair<std::int64_t, GoldCapitalMovementLocalRecord>>
SqliteLocalStore::getGoldCapitalStatesByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                                const StoreScopeFilter& scope) {
  // Uses the state columns and the state reader together, as the scoped state reads do, so a state
  // found by key is rebuilt by the same rules.
  return readByRowKeys(connection(), &statementCache(), capitalSelect(capitalStateColumns()),
                       "gold_capital_state", scope, rowKeys, readCapitalState);
}

// ---- Capital movements by row key, for the business-day reads ----

std::vector<std::pair<std::int64_t, GoldCapitalMovementLocalRecord>>
SqliteLocalStore::getGoldCapitalMovementsByRowKeys(const std::vector<std::int64_t>& rowKeys,
                                                   const StoreScopeFilter& scope) {
  return readByRowKeys(connection(), &statementCache(), capitalSelect(capitalMovementColumns()),
                       "gold_capital_movements", scope, rowKeys, readCapitalMovement);
}

// ---- Records with their stored texts, for the figures' rebuild ----

namespace {

// Reads one batch, set by `after` and `limit`, and pairs each record with its stored texts, so a
// rebuild has the prepared values and the stored ones side by side. It takes no scope, so nothing
// here narrows the rows to one store. `codeColumn` is null for tables read without a party code.
template <typename Read>
auto withStoredTexts(SQLite::Database& db, const std::string& select, const char* table,
                     const char* dateColumn, const char* codeColumn, std::int64_t after, int limit,
                     Read read) {
  using Record = std::decay_t<std::invoke_result_t<Read&, const RecordRowReader&>>;
  gold_figures::RecordsWithStoredTexts<Record> rows;
  // Both halves are taken from the same row inside the callback. The 0 is a placeholder for the
  // row key, which arrives only with the results and is filled in below.
  auto found = readAfterRowKey(db, select, table, after, limit, [&](const RecordRowReader& row) {
    return std::pair(read(row), gold_figures::storedRowOf(row, 0, dateColumn, codeColumn));
  });
  rows.reserve(found.size());
  for (auto& [rowKey, pair] : found) {
    // Replaces the placeholder 0 with the real key. This has to come before the push, which moves
    // the pair away.
    pair.second.rowKey = rowKey;
    rows.push_back(std::move(pair));
  }
  return rows;
}

}  // namespace

gold_figures::RecordsWithStoredTexts<GoldAccountMovementLocalRecord>
gold_figures::movementRowsAfter(SQLite::Database& db, std::int64_t after, int limit) {
  // The stored texts are read from the same row as the record, so the date and code columns named
  // here must be in movementSelect; both are listed in movementColumns.
  return withStoredTexts(db, movementSelect(), "gold_account_movements", "movement_at",
                         "legacy_party_code", after, limit, readMovement);
}

gold_figures::RecordsWithStoredTexts<GoldExpenseLocalRecord> gold_figures::expenseRowsAfter(
    SQLite::Database& db, std::int64_t after, int limit) {
  // Expenses are read without a party code, so null is passed in its place.
  return withStoredTexts(db, expenseSelect(), "gold_expenses", "expense_date", nullptr, after,
                         limit, readExpense);
}

gold_figures::RecordsWithStoredTexts<GoldCapitalMovementLocalRecord>
gold_figures::capitalStateRowsAfter(SQLite::Database& db, std::int64_t after, int limit) {
  return withStoredTexts(db, capitalSelect(capitalStateColumns()), "gold_capital_state",
                         "movement_date", nullptr, after, limit, readCapitalState);
}

gold_figures::RecordsWithStoredTexts<GoldCapitalMovementLocalRecord>
gold_figures::capitalDetailsRowsAfter(SQLite::Database& db, std::int64_t after, int limit) {
  // movement_date is in the column list that both capital tables share, so details and states name
  // the same date column. The movement columns must stay paired with readCapitalMovement here.
  return withStoredTexts(db, capitalSelect(capitalMovementColumns()), "gold_capital_movements",
                         "movement_date", nullptr, after, limit, readCapitalMovement);
}

}  // namespace velmorant
