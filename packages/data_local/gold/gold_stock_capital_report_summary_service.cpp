/*
 * Answers the gold summaries and reports of one ledger scope. A summary checks the scope, turns it
 * into a store filter and then either uses the kept day figures or scans the tables; both branches
 * fill the same summary types. The scans feed each counted row's figures into exact sums and offer
 * its date to a newest-so-far holder, which is read once the scan has ended. The trade and capital
 * reports first settle on one business date and hand that day's rows to the report types, while
 * the daily business report is built from the summaries.
 */
#include "data_local/gold/gold_stock_capital_report_summary_service.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_ledger_scan.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "gold_domain/calculation/gold_calculation_kernel.h"
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"

#include <bit>
#include <cstring>
#include <unordered_map>

// The stock and capital summaries answer from the figures the gold writes
// keep (gold_ledger_figures.h): the counts and exact sums of every business
// day of the scope added up, and the newest dated rows of each kind merged
// with the rows whose date text is not in the system's form. While the
// figures cannot answer (a file whose figures are being made again), they
// take the plain pass: one narrow pass per table, the calculated amount of
// a trade from the calculation kernel once for each distinct calculation
// input of the call, the capital after the latest state from that one
// state's record. Either way a total is the exact sum of the amounts (each
// as its shortest decimal text), rounded to a double once.

namespace velmorant {

namespace {

using gold_scan::ScanRows;

// The calculated amounts of one call, by calculation input.
class Amounts {
 public:
  // Looks the input up by its exact figures and runs the kernel only on a miss. Validation and
  // calculation both come before the emplace, so an exception from either leaves no entry behind.
  // A hit needs no check, because an input with the same figures has already passed it.
  double of(const GoldCalculationInput& input) {
    // These six parts are the six fields readTrades fills in. A field that affects the amount but
    // is left out of the key would let two different trades share one result. The doubles go in by
    // bit pattern, so 0.0 and -0.0 are two keys and are simply calculated once each.
    std::array<std::uint64_t, 6> key = {
        static_cast<std::uint64_t>(input.flow),
        std::bit_cast<std::uint64_t>(input.grossWeightGrams),
        std::bit_cast<std::uint64_t>(input.waterDeduction),
        std::bit_cast<std::uint64_t>(input.rateAt23Carat),
        std::bit_cast<std::uint64_t>(input.particleCount),
        std::bit_cast<std::uint64_t>(input.transferOrPaymentAmount)};
    const auto found = m_amounts.find(key);
    if (found != m_amounts.end()) return found->second;
    // The input the record read would build checks these figures first.
    input.validate();
    const double amount = GoldCalculationKernel::calculate(input).amount();
    m_amounts.emplace(key, amount);
    return amount;
  }

 private:
  // The standard library has no hash for std::array, so the map needs its own.
  struct KeyHash {
    std::size_t operator()(const std::array<std::uint64_t, 6>& key) const {
      std::size_t hash = 0;
      // The multiplication binds tighter than the xor, so each step is (hash * 1000003) ^ part
      // hash. Multiplying between the parts makes their order count: the same two values swapped
      // between gross weight and rate normally land on different hashes. Overflow just wraps, as
      // the type is unsigned.
      for (const std::uint64_t part : key)
        hash = hash * 1000003u ^ std::hash<std::uint64_t>{}(part);
      return hash;
    }
  };
  // Lives as long as its Amounts object, which is one summary call, so it grows with the distinct
  // inputs of that call and needs no clearing.
  std::unordered_map<std::array<std::uint64_t, 6>, double, KeyHash> m_amounts;
};

// The type whose name the stored text is exactly, else the first type (as
// the record reads take it).
template <typename Type, std::size_t N>
Type typeOfStoredName(std::string_view stored, const std::array<Type, N>& types,
                      QString (*nameOf)(Type)) {
  // Built on the first call for each combination of Type and N and kept until the program ends.
  // Later calls ignore their types and nameOf arguments here, so a given Type must be used with
  // one list and one name function.
  static const std::array<std::string, N> names = [&] {
    std::array<std::string, N> list;
    for (std::size_t i = 0; i < N; ++i) list[i] = nameOf(types[i]).toStdString();
    return list;
  }();
  // The comparison is exact, so a difference in case or a stray space counts as no match. The
  // index ties the two lists together: names[i] is the name of types[i].
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == stored) return types[i];
  }
  return types.front();
}

// The totals of the buys or the sales that are not reversed, and the
// newest of their transaction texts.
struct TradeTotals {
  std::int64_t count = 0;
  GoldExactAmount grossWeightGrams;
  // Sum of the amounts worked out by Amounts::of from each row's figures; no stored amount column
  // is read for it.
  GoldExactAmount amount;
  GoldExactAmount transferOrPayment;
  // Is offered the same rows that are counted, so a reversed trade cannot supply the latest text.
  gold_scan::FirstNewest latest;
};

constexpr const char* kBuyingTable = "gold_buying_transactions";
constexpr const char* kSellingTable = "gold_selling_transactions";

// Columns: row key, type, gross weight, particles (buys only), water
// deduction, rate, transfer, transaction text, reversal, update text.
TradeTotals readTrades(SqliteLocalStore& store, const StoreScopeFilter& scope, bool buying,
                       Amounts& amounts, std::string& arena) {
  const char* table = buying ? kBuyingTable : kSellingTable;
  // The NULL holds the place of particle_count for the sales, so positions 4 to 9 mean the same in
  // both lists and the loop needs one set of indexes. A new column has to go in at the same
  // position in both.
  const std::string select =
      buying ? "rowid, transaction_type, gross_weight_grams, particle_count, water_deduction,"
               " buy_rate, transfer_or_payment_amount, transaction_at, is_reversed, updated_at"
             : "rowid, transaction_type, gross_weight_grams, NULL, water_deduction, sell_rate,"
               " transfer_or_payment_amount, transaction_at, is_reversed, updated_at";
  ScanRows rows(store, gold_reads::selectSql(select, table, scope, nullptr, "rowid"), scope);
  TradeTotals totals;
  while (rows.step()) {
    // Skipping comes before any other column is read, so a reversed trade adds to no total and its
    // figures are neither calculated nor validated.
    if (rows.flag(8, table)) continue;
    // The stored name leads to a type, and the type's fields give the flow that tells the kernel
    // how to calculate. A name that is not in the list is calculated with the flow of the first
    // type.
    const GoldCalculationFlow flow =
        buying ? goldBuyingTransactionTypeFields(typeOfStoredName(rows.utf8(1),
                                                                  kGoldBuyingTransactionTypes,
                                                                  &goldBuyingTransactionTypeName))
                     .calculationFlow
               : goldSellingTransactionTypeFields(typeOfStoredName(rows.utf8(1),
                                                                   kGoldSellingTransactionTypes,
                                                                   &goldSellingTransactionTypeName))
                     .calculationFlow;
    // A buy without a particle count is calculated with 0, and a sale takes 0 without reading the
    // column. The other figures are read as required values.
    const GoldCalculationInput input{
        .flow = flow,
        .grossWeightGrams = rows.requiredDouble(2),
        .waterDeduction = rows.requiredDouble(4),
        .rateAt23Carat = rows.requiredDouble(5),
        .particleCount = buying ? rows.optionalDouble(3).value_or(0) : 0,
        .transferOrPaymentAmount = rows.requiredDouble(6)};
    ++totals.count;
    // The sums stay in decimal until the end, so the order of the rows cannot change them. Amounts
    // of 0.1 and 0.2 add up to 0.3, where adding the doubles would give 0.30000000000000004.
    totals.grossWeightGrams += GoldExactAmount::ofDouble(input.grossWeightGrams);
    totals.amount += GoldExactAmount::ofDouble(amounts.of(input));
    totals.transferOrPayment += GoldExactAmount::ofDouble(input.transferOrPaymentAmount);
    // The date is made from the trimmed text, while the order key is made from the transaction
    // text, the update text and the row key, in that order.
    totals.latest.offer(GoldDateText(gold_scan::trimmedText(rows, 7, table)),
                        gold_scan::ReadOrderKey(rows.utf8(7), rows.utf8(9), rows.integer(0), arena),
                        arena);
  }
  return totals;
}

// A null pointer becomes an absent value, so a summary can tell that there is no such row from a
// row with some date text.
std::optional<QString> textOf(const gold_scan::FirstNewest* newest) {
  return newest != nullptr ? std::optional(newest->date().text()) : std::nullopt;
}

using gold_figures::Kind;

// Expects totals added up for this same scope, and usable() to have been true for the kinds read
// here. Counts and sums come straight from totals; the store is read only for the newest rows of
// three kinds.
GoldStockSummary stockFromFigures(SqliteLocalStore& store, const GoldLedgerScope& scope,
                                  const gold_figures::DayFigures& totals) {
  const StoreScopeFilter filter = scope.filter();
  std::string arena;
  const gold_figures::Newest buys =
      gold_figures::newestOf(gold_figures::latestCandidates(store, filter, Kind::buying), arena);
  const gold_figures::Newest sales =
      gold_figures::newestOf(gold_figures::latestCandidates(store, filter, Kind::selling), arena);
  // Only this read passes the extra true. Its result takes the place of latestMovementSnapshot in
  // the plain pass, which holds just the movements that have a grams or volume snapshot.
  const gold_figures::Newest snapshots = gold_figures::newestOf(
      gold_figures::latestCandidates(store, filter, Kind::accountMovement, true), arena);
  // The one place where these exact sums are rounded to a double.
  const auto amount = [&](gold_figures::DayAmount column) {
    return totals.amounts[static_cast<std::size_t>(column)].toDouble();
  };
  const auto count = [&](gold_figures::DayCount column) {
    return totals.counts[static_cast<std::size_t>(column)];
  };
  // The buys come first in both ofWalk calls, as they do in summarizeGoldStock. Keep the two in
  // step, so that the summary names the same text whichever way it was made.
  return GoldStockSummary{
      .tenantId = scope.tenantId,
      .storeId = scope.storeId,
      .branchId = scope.branchId,
      .deviceId = scope.deviceId,
      .buyingTransactionCount = count(gold_figures::buyingCount),
      .sellingTransactionCount = count(gold_figures::sellingCount),
      .goldSnapshotMovementCount = count(gold_figures::movementSnapshotCount),
      .buyGrossWeightGramsTotal = amount(gold_figures::buyingGrossWeightGrams),
      .sellGrossWeightGramsTotal = amount(gold_figures::sellingGrossWeightGrams),
      .buyAmountTotal = amount(gold_figures::buyingAmount),
      .sellAmountTotal = amount(gold_figures::sellingAmount),
      .buyTransferOrPaymentTotal = amount(gold_figures::buyingTransferOrPayment),
      .sellTransferOrPaymentTotal = amount(gold_figures::sellingTransferOrPayment),
      .latestGoldSnapshotAtText =
          textOf(gold_scan::FirstNewest::ofWalk(buys.first, snapshots.first)),
      .latestTransactionAtText = textOf(gold_scan::FirstNewest::ofWalk(buys.first, sales.first))};
}

// Fills the same fields as the plain pass of summarizeCapital, so a field added to one has to be
// added to the other. The caller must have found the figures usable and must pass totals of the
// same filter.
GoldCapitalSummary capitalFromFigures(SqliteLocalStore& store, const StoreScopeFilter& filter,
                                      const gold_figures::DayFigures& totals) {
  std::string arena;
  const gold_figures::Newest state = gold_figures::newestOf(
      gold_figures::latestCandidates(store, filter, Kind::capitalState), arena);
  const gold_figures::Newest expense =
      gold_figures::newestOf(gold_figures::latestCandidates(store, filter, Kind::expense), arena);
  GoldCapitalSummary summary;
  summary.capitalStateCount = totals.counts[gold_figures::capitalStateCount];
  summary.capitalMovementCount = totals.counts[gold_figures::capitalMovementCount];
  summary.expenseCount = totals.counts[gold_figures::expenseCount];
  summary.expenseTotal = totals.amounts[gold_figures::expenseAmount].toDouble();
  // Without a capital state, the current capital keeps its default and the state text stays unset.
  if (state.entry) {
    // An absent balance text is passed on as an empty text. Where fromText gives no amount, the
    // default GoldExactAmount is used, the same value the sums start from.
    summary.currentCapital =
        GoldExactAmount::fromText(state.entry->balanceText.value_or(QString()).toStdString())
            .value_or(GoldExactAmount())
            .toDouble();
    summary.latestCapitalStateAtText = state.first.date().text();
  }
  summary.latestExpenseAtText = textOf(expense.first.empty() ? nullptr : &expense.first);
  // The capital states are met before the expenses.
  summary.latestActivityAtText = textOf(gold_scan::FirstNewest::ofWalk(state.first, expense.first));
  return summary;
}

}  // namespace

// summarizeGoldStock reads through the store of the transaction DAO and summarizeCapital through
// that of the expense and capital DAO, but the combined call uses the first for both. The DAOs
// must therefore stand on the same store, or the combined summary would differ from the single
// ones.
GoldStockCapitalReportSummaryService::GoldStockCapitalReportSummaryService(
    GoldTransactionDao transactionDao, GoldAccountMovementDao accountMovementDao,
    GoldExpenseCapitalDao expenseCapitalDao, GoldReceiptReportDao receiptReportDao)
    : m_transactionDao(transactionDao),
      m_accountMovementDao(accountMovementDao),
      m_expenseCapitalDao(expenseCapitalDao),
      m_receiptReportDao(receiptReportDao) {}

GoldStockSummary GoldStockCapitalReportSummaryService::summarizeGoldStock(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_transactionDao.store();
  // All three kinds have to be usable. If one is not, the whole summary comes from the tables, so
  // figures and scanned rows are never mixed in one answer.
  if (gold_figures::usable(store, {Kind::buying, Kind::selling, Kind::accountMovement})) {
    return stockFromFigures(store, scope, gold_figures::scopeTotals(store, filter));
  }

  // One Amounts serves the buys and the sales; the flow in its key keeps their calculations apart.
  Amounts amounts;
  // Shared by the three scans and kept until the return, so it is still there when ofWalk compares
  // their newest rows.
  std::string arena;
  const TradeTotals buys = readTrades(store, filter, true, amounts, arena);
  const TradeTotals sales = readTrades(store, filter, false, amounts, arena);

  // Every buy carries a gold snapshot; a payment or debit only when it has
  // a gold grams or gold volume snapshot. The buys are met first.
  constexpr const char* movements = "gold_account_movements";
  std::int64_t snapshotMovements = 0;
  gold_scan::FirstNewest latestMovementSnapshot;
  ScanRows rows(store,
                gold_reads::selectSql("rowid, movement_at, gold_grams_snapshot,"
                                      " gold_volume_snapshot, is_reversed, updated_at",
                                      movements, filter, nullptr, "rowid"),
                filter);
  while (rows.step()) {
    if (rows.flag(4, movements)) continue;
    // This tests whether a value is present, not whether it is above zero: a movement with no
    // grams and a stored volume of 0 is counted, and one with neither is left out.
    if (!rows.optionalDouble(2) && !rows.optionalDouble(3)) continue;
    ++snapshotMovements;
    latestMovementSnapshot.offer(
        GoldDateText(gold_scan::trimmedText(rows, 1, movements)),
        gold_scan::ReadOrderKey(rows.utf8(1), rows.utf8(5), rows.integer(0), arena), arena);
  }

  // The snapshot count covers the account movements alone, while the latest snapshot text also
  // looks at the buys. A scope with three buys and no movement snapshot reports a count of 0 and
  // still has a latest snapshot text.
  return GoldStockSummary{
      .tenantId = scope.tenantId,
      .storeId = scope.storeId,
      .branchId = scope.branchId,
      .deviceId = scope.deviceId,
      .buyingTransactionCount = buys.count,
      .sellingTransactionCount = sales.count,
      .goldSnapshotMovementCount = snapshotMovements,
      .buyGrossWeightGramsTotal = buys.grossWeightGrams.toDouble(),
      .sellGrossWeightGramsTotal = sales.grossWeightGrams.toDouble(),
      .buyAmountTotal = buys.amount.toDouble(),
      .sellAmountTotal = sales.amount.toDouble(),
      .buyTransferOrPaymentTotal = buys.transferOrPayment.toDouble(),
      .sellTransferOrPaymentTotal = sales.transferOrPayment.toDouble(),
      .latestGoldSnapshotAtText =
          textOf(gold_scan::FirstNewest::ofWalk(buys.latest, latestMovementSnapshot)),
      .latestTransactionAtText = textOf(gold_scan::FirstNewest::ofWalk(buys.latest, sales.latest))};
}

// The plain pass goes through states, movements and expenses one after the other. Each part fills
// its own fields, and the latest activity is settled last because it needs both the newest state
// and the newest expense.
GoldCapitalSummary GoldStockCapitalReportSummaryService::summarizeCapital(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_expenseCapitalDao.store();
  if (gold_figures::usable(store, {Kind::capitalState, Kind::capitalDetails, Kind::expense})) {
    return capitalFromFigures(store, filter, gold_figures::scopeTotals(store, filter));
  }
  GoldCapitalSummary summary;
  std::string arena;

  // Capital states (never reversed): the latest is read whole for its
  // capital after.
  constexpr const char* states = "gold_capital_state";
  gold_scan::FirstNewest latestState;
  {
    // The enclosing block ends this scan before the same store is asked for the whole record of
    // the newest state.
    ScanRows rows(
        store,
        gold_reads::selectSql("rowid, movement_date, updated_at", states, filter, nullptr, "rowid"),
        filter);
    while (rows.step()) {
      ++summary.capitalStateCount;
      latestState.offer(GoldDateText(gold_scan::trimmedText(rows, 1, states)),
                        gold_scan::ReadOrderKey(rows.utf8(1), rows.utf8(2), rows.integer(0), arena),
                        arena);
    }
  }
  if (!latestState.empty()) {
    // The scan kept only the row key, so the record is fetched by that key, with the scope filter
    // applied again.
    const auto records = store.getGoldCapitalStatesByRowKeys({latestState.rowKey()}, filter);
    // The key was seen a moment ago, so exactly one record is expected. If the row was deleted or
    // left the scope in between, the call fails instead of reporting a capital that belongs to no
    // current state.
    if (records.size() != 1) {
      throw StateError(QStringLiteral("A gold row changed while the capital was read."));
    }
    summary.currentCapital = records.front().second.draft.currentCapitalAfter();
    summary.latestCapitalStateAtText = records.front().second.draft.input().movementDateText();
  }

  constexpr const char* movements = "gold_capital_movements";
  {
    // Movements add only to a count, so the reversal flag is the single column needed.
    ScanRows rows(store, gold_reads::selectSql("is_reversed", movements, filter, nullptr, "rowid"),
                  filter);
    while (rows.step()) {
      if (!rows.flag(0, movements)) ++summary.capitalMovementCount;
    }
  }

  // Expenses: the prepared amount (fixed to its legacy precision) once per
  // distinct amount, from the input of the row that brought it.
  constexpr const char* expenses = "gold_expenses";
  gold_scan::FirstNewest latestExpense;
  // The key is the stored amount alone, which holds only while prepareExpense derives its amount
  // from nothing but that field. If a category or date ever came to affect it, that field would
  // have to join the key.
  std::unordered_map<std::uint64_t, double> preparedAmounts;
  GoldExactAmount expenseTotal;
  ScanRows rows(store,
                gold_reads::selectSql("rowid, amount, expense_date, is_reversed, category_name,"
                                      " description, created_by_legacy_user, legacy_month_label,"
                                      " updated_at",
                                      expenses, filter, nullptr, "rowid"),
                filter);
  while (rows.step()) {
    if (rows.flag(3, expenses)) continue;
    const QString date = gold_scan::trimmedText(rows, 2, expenses);
    const double amount = rows.requiredDouble(1);
    const auto key = std::bit_cast<std::uint64_t>(amount);
    auto prepared = preparedAmounts.find(key);
    // Rows of 50, 50 and 75 run prepareExpense twice, yet all three are counted and added. The
    // texts needed for the input are read only here, on the first row with a given amount.
    if (prepared == preparedAmounts.end()) {
      GoldExpenseInput::Fields fields;
      fields.amount = amount;
      fields.categoryName = rows.requiredText(4, expenses);
      fields.description = rows.requiredText(5, expenses);
      fields.expenseDateText = date;
      fields.currentUser = rows.requiredText(6, expenses);
      fields.legacyMonthLabel = rows.requiredText(7, expenses);
      const double preparedAmount =
          GoldExpenseCapitalDomainService::prepareExpense(GoldExpenseInput(fields)).amount();
      // The iterator now points at the new entry, so the sum below reads the prepared amount the
      // same way for a new and a known amount.
      prepared = preparedAmounts.emplace(key, preparedAmount).first;
    }
    const gold_scan::ReadOrderKey order(rows.utf8(2), rows.utf8(8), rows.integer(0), arena);
    ++summary.expenseCount;
    // Adds the prepared amount, not the stored one, so the total matches what preparing each
    // expense would give.
    expenseTotal += GoldExactAmount::ofDouble(prepared->second);
    latestExpense.offer(GoldDateText(date), order, arena);
  }
  summary.expenseTotal = expenseTotal.toDouble();
  // The holder itself always exists, so emptiness has to be turned into a null pointer, the only
  // form of absence that textOf knows.
  summary.latestExpenseAtText = textOf(latestExpense.empty() ? nullptr : &latestExpense);
  // The capital states are met before the expenses.
  summary.latestActivityAtText = textOf(gold_scan::FirstNewest::ofWalk(latestState, latestExpense));
  return summary;
}

GoldStockCapitalSummaries GoldStockCapitalReportSummaryService::summarizeGoldStockAndCapital(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_transactionDao.store();
  // Asks for every kind the two single summaries ask for, since one set of totals has to serve
  // both.
  if (gold_figures::usable(store, {Kind::buying, Kind::selling, Kind::accountMovement,
                                   Kind::capitalState, Kind::capitalDetails, Kind::expense})) {
    // The day figures added up once for both.
    gold_figures::DayFigures totals = gold_figures::scopeTotals(store, filter);
    GoldStockSummary stock = stockFromFigures(store, scope, totals);
    GoldCapitalSummary capital = capitalFromFigures(store, filter, totals);
    // totals is moved only after both summaries have been made from it. The caller gets it along
    // with them and need not add the days up again.
    return {.stock = std::move(stock), .capital = std::move(capital), .totals = std::move(totals)};
  }
  // Each summary checks its own kinds again, so one may still answer from the figures while the
  // other scans. totals stays empty on this path and must not be read as a scope without activity.
  return {.stock = summarizeGoldStock(scope), .capital = summarizeCapital(scope), .totals = {}};
}

GoldReportSummary GoldStockCapitalReportSummaryService::summarizeReports(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  const auto outputs = m_receiptReportDao.listOutputDescriptors(filter);
  // The rows are not tested again below: the size of this list is the blocked count, so the count
  // rests on the true passed here.
  const auto blocked = m_receiptReportDao.listExceptionDispositions(filter, true);
  GoldReportSummary summary;
  summary.outputDescriptorCount = static_cast<std::int64_t>(outputs.size());
  // The two capabilities are counted independently. With three outputs, one capable of both, one
  // of print only and one of neither, the counts are 3 outputs, 2 print and 1 preview.
  for (const auto& output : outputs) {
    if (output.descriptor.isPrintCapable()) ++summary.printCapableOutputCount;
    if (output.descriptor.isPreviewCapable()) ++summary.previewCapableOutputCount;
  }
  summary.blockedExceptionCount = static_cast<std::int64_t>(blocked.size());
  return summary;
}

// ---- Reports ----

VelmorantGoldStockInventoryProfitReport
GoldStockCapitalReportSummaryService::buildGoldStockInventoryProfitReport(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_transactionDao.store();
  // The report covers the day the store gives as the latest trade date, which may lie well before
  // today. Only a scope without one falls back to the current UTC date.
  const QString businessDate =
      store.getLatestGoldTradeBusinessDate(filter).value_or(gold_summary::todayUtcBusinessDate());
  return VelmorantGoldStockInventoryProfitReport::fromLocalRows(
      scope, businessDate, store.getGoldBuyingTransactionsOfBusinessDate(businessDate, filter),
      store.getGoldSellingTransactionsOfBusinessDate(businessDate, filter),
      m_receiptReportDao.listOutputDescriptors(filter));
}

VelmorantCapitalCashExpenseReport
GoldStockCapitalReportSummaryService::buildCapitalCashExpenseReport(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_expenseCapitalDao.store();
  // This date comes from the capital, cash and expense side, so the report may cover another day
  // than the trade reports of the same scope.
  const QString businessDate = store.getLatestGoldCapitalCashExpenseBusinessDate(filter).value_or(
      gold_summary::todayUtcBusinessDate());
  // Four of the lists are limited to the business date. The output descriptors take only the
  // filter, so they cover the whole scope.
  return VelmorantCapitalCashExpenseReport::fromLocalRows(
      scope, businessDate, store.getGoldCapitalStatesOfBusinessDate(businessDate, filter),
      store.getGoldCapitalMovementsOfBusinessDate(businessDate, filter),
      store.getGoldExpensesOfBusinessDate(businessDate, filter),
      store.getGoldAccountMovementsOfBusinessDate(businessDate, filter),
      m_receiptReportDao.listOutputDescriptors(filter));
}

// Chooses its date just as buildGoldStockInventoryProfitReport does, but in a separate read. Use
// buildTradeDayReports when both reports must rest on the same date and rows.
VelmorantDailyBuyingSellingBusinessReport
GoldStockCapitalReportSummaryService::buildDailyBuyingSellingBusinessReport(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_transactionDao.store();
  const QString businessDate =
      store.getLatestGoldTradeBusinessDate(filter).value_or(gold_summary::todayUtcBusinessDate());
  return VelmorantDailyBuyingSellingBusinessReport::fromTransactions(
      scope, businessDate, store.getGoldBuyingTransactionsOfBusinessDate(businessDate, filter),
      store.getGoldSellingTransactionsOfBusinessDate(businessDate, filter),
      m_receiptReportDao.listOutputDescriptors(filter));
}

GoldTradeDayReports GoldStockCapitalReportSummaryService::buildTradeDayReports(
    const GoldLedgerScope& scope) const {
  gold_summary::validateSummaryScope(scope.tenantId, scope.storeId);
  const StoreScopeFilter filter = scope.filter();
  SqliteLocalStore& store = m_transactionDao.store();
  const QString businessDate =
      store.getLatestGoldTradeBusinessDate(filter).value_or(gold_summary::todayUtcBusinessDate());
  // Left non-const, like the sales, so that the second report can take the rows over instead of
  // copying them.
  std::vector<GoldBuyingTransactionLocalRecord> buys =
      store.getGoldBuyingTransactionsOfBusinessDate(businessDate, filter);
  std::vector<GoldSellingTransactionLocalRecord> sales =
      store.getGoldSellingTransactionsOfBusinessDate(businessDate, filter);
  const std::vector<GoldReceiptReportOutputLocalRecord> outputs =
      m_receiptReportDao.listOutputDescriptors(filter);
  // Has to be built before the return statement moves the rows away; after that, buys and sales
  // may no longer hold them.
  VelmorantGoldStockInventoryProfitReport stock =
      VelmorantGoldStockInventoryProfitReport::fromLocalRows(scope, businessDate, buys, sales,
                                                             outputs);
  return {.stock = std::move(stock),
          .trading = VelmorantDailyBuyingSellingBusinessReport::fromTransactions(
              scope, businessDate, std::move(buys), std::move(sales), outputs)};
}

GoldDailyBusinessReportReadModel GoldStockCapitalReportSummaryService::buildDailyBusinessReport(
    const GoldLedgerScope& scope) const {
  // Runs first because it also validates the scope, so the descriptors are not listed for a scope
  // that was refused.
  const GoldStockCapitalSummaries summaries = summarizeGoldStockAndCapital(scope);
  return GoldDailyBusinessReportReadModel::fromSummaries(
      summaries.stock, summaries.capital, m_receiptReportDao.listOutputDescriptors(scope.filter()));
}

}  // namespace velmorant
