/*
 * Turns a scope's gold records, or summaries already made of them, into report models of label and
 * text rows that a dialog can show. The three dated factories share one path: reversed records and
 * those of other business dates are dropped, the rest sorted oldest first, the receipt and report
 * outputs picked, the status text chosen from what was picked, and the rows filled last. That
 * order matters, because the status reads the picked outputs and the rows read the sorted lists.
 * Totals are not stored but worked out from the kept records on each call, so a total method and
 * its summary row agree. The fourth factory takes finished summaries and does no filtering of its
 * own.
 */
#include "data_local/gold/gold_stock_capital_reports.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"

#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"
#include "gold_domain/payments/gold_account_movement_type.h"

namespace velmorant {

namespace {

using gold_summary::outputOf;
using gold_summary::reportNullableAmount;
using gold_summary::selectReportOutputByContract;
using gold_summary::sumOf;

// The text shown when there is no snapshot date. It is a function-local static, so the returned
// reference stays valid after the call.
const QString& notAvailable() {
  static const QString text = QStringLiteral("not available");
  return text;
}

// Counts are printed as plain integers, while amounts and weights go through figureText.
QString count(std::int64_t value) { return QString::number(value); }

// Converts the container's unsigned size to the signed type that the count methods return and
// count() takes, so the cast stands in one place.
template <typename Records>
std::int64_t sizeOf(const Records& records) {
  return static_cast<std::int64_t>(records.size());
}

// The overloads from here to transferOrPayment give buys and sales one set of names. Their records
// are separate types, and the templates below work on both through these names.
const QString& transactionAt(const GoldBuyingTransactionLocalRecord& record) {
  return record.draft.input().transactionAtText();
}
const QString& transactionAt(const GoldSellingTransactionLocalRecord& record) {
  return record.draft.input().transactionAtText();
}
// Used for capital states as well as capital movements, since both are kept in the same record
// type.
const QString& capitalDate(const GoldCapitalMovementLocalRecord& record) {
  return record.draft.input().movementDateText();
}
const QString& expenseDate(const GoldExpenseLocalRecord& record) {
  return record.draft.input().expenseDateText();
}
// The date text by which payments and debits are put on a business date and sorted; it plays the
// part transactionAt has for trades.
const QString& movementAt(const GoldAccountMovementLocalRecord& record) {
  return record.draft.input().movementAtText();
}

// The records that are not reversed and belong to `businessDate` (their
// stored business date, else the one their date text gives), oldest first
// by their date texts; equally dated ones keep the given order.
template <typename Record, typename DateOf>
std::vector<Record> ofBusinessDate(std::vector<Record> records, const QString& businessDate,
                                   DateOf dateOf) {
  // Kept in place, in their order, without copies of the records.
  std::erase_if(records, [&](const Record& record) {
    // Reversal is tested first, so no date is worked out for a reversed record. The dates are
    // compared as exact texts: businessDate must be written in the form recordBusinessDate gives,
    // or every record is dropped and the report comes out empty.
    return record.isReversed ||
           gold_summary::recordBusinessDate(record.businessDate, dateOf(record)) != businessDate;
  });
  // The order set here is the order of the report's detail rows; the fillRows methods walk the
  // lists as they are and do not sort again.
  sortByGoldDateText(records, dateOf, false);
  return records;
}

// The supplier selling output, then the ordinary supplier selling output,
// each when set up.
std::vector<GoldReceiptReportOutputLocalRecord> sellingOutputs(
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs) {
  // Holds from zero to two outputs. A contract that is not set up is skipped and leaves no gap, so
  // a position in the result does not tell which contract it is.
  std::vector<GoldReceiptReportOutputLocalRecord> selling;
  for (const char* contract :
       {gold_report_contracts::kSupplierSelling, gold_report_contracts::kOrdinarySupplierSelling}) {
    // The selected output is a copy owned by the optional, so it can be moved into the list
    // without touching the caller's outputs.
    if (auto output = selectReportOutputByContract(outputs, QLatin1String(contract))) {
      selling.push_back(std::move(*output));
    }
  }
  return selling;
}

double grossWeight(const GoldBuyingTransactionLocalRecord& record) {
  return record.draft.input().grossWeightGrams();
}
double grossWeight(const GoldSellingTransactionLocalRecord& record) {
  return record.draft.input().grossWeightGrams();
}
// The amount comes from the draft's calculation, not from its input. Totals, trade lines and
// profit all read it through this name, so they use the same figure for a trade.
double calculatedAmount(const GoldBuyingTransactionLocalRecord& record) {
  return record.draft.calculation().amount();
}
double calculatedAmount(const GoldSellingTransactionLocalRecord& record) {
  return record.draft.calculation().amount();
}
// Unlike calculatedAmount, this is read from the input of the trade and is not derived from weight
// or price here.
double transferOrPayment(const GoldBuyingTransactionLocalRecord& record) {
  return record.draft.input().transferOrPaymentAmount();
}
double transferOrPayment(const GoldSellingTransactionLocalRecord& record) {
  return record.draft.input().transferOrPaymentAmount();
}

// The lambda is needed because grossWeight is overloaded: its bare name could not be passed to
// sumOf, while the call inside the lambda picks the overload by record type.
template <typename Records>
double grossWeightTotal(const Records& records) {
  return sumOf(records, [](const auto& record) { return grossWeight(record); });
}
template <typename Records>
double amountTotal(const Records& records) {
  return sumOf(records, [](const auto& record) { return calculatedAmount(record); });
}
template <typename Records>
double transferOrPaymentTotal(const Records& records) {
  return sumOf(records, [](const auto& record) { return transferOrPayment(record); });
}

// "<date> | <party> | <sign>grams <gross> | amount <amount>".
template <typename Record>
QString tradeLine(const Record& record, const char* grams) {
  // The grams argument is the whole text between party and weight, separators included, and must
  // be a Latin-1 literal. With " | +grams ", a weight of 12.5 and an amount of 300, the line ends
  // in " | +grams 12.5 | amount 300". Input is taken by auto because buys and sales have different
  // input types.
  const auto& input = record.draft.input();
  return input.transactionAtText() + QStringLiteral(" | ") + input.partyDisplayName() +
         QLatin1String(grams) + figureText(input.grossWeightGrams()) +
         QStringLiteral(" | amount ") + figureText(calculatedAmount(record));
}

// Counts within the list it is handed and nowhere else, so the caller's choice of states or
// movements is part of the result.
std::int64_t movementsOfType(const std::vector<GoldCapitalMovementLocalRecord>& records,
                             GoldCapitalMovementType type) {
  std::int64_t n = 0;
  for (const auto& record : records) {
    if (record.draft.input().movementType() == type) ++n;
  }
  return n;
}

// The movement amounts of one party kind summed in the records' order, as
// gold_summary::sumAccountMovements sums those records kept apart.
double movementTotalOfPartyKind(const std::vector<GoldAccountMovementLocalRecord>& movements,
                                GoldAccountMovementPartyKind partyKind) {
  std::vector<double> amounts;
  for (const auto& movement : movements) {
    const GoldAccountMovementInput& input = movement.draft.input();
    // The party kind is looked up from the movement type; it is not a field of the record. With
    // customer movements of 100 and 50 and a supplier movement of 30, the customer total is 150
    // and the supplier total 30.
    if (goldAccountMovementTypeFields(input.movementType()).partyKind == partyKind) {
      amounts.push_back(input.movementAmount());
    }
  }
  return goldExactTotal(amounts);
}

}  // namespace

// ---- Stock, inventory and profit ----

VelmorantGoldStockInventoryProfitReport VelmorantGoldStockInventoryProfitReport::fromLocalRows(
    const GoldLedgerScope& scope, const QString& businessDate,
    std::vector<GoldBuyingTransactionLocalRecord> buyingTransactions,
    std::vector<GoldSellingTransactionLocalRecord> sellingTransactions,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors) {
  // The trade lists arrive by value and are moved on, so the filter works in place on this
  // report's own records; a caller that still needs its lists must pass copies.
  VelmorantGoldStockInventoryProfitReport report;
  report.m_scope = scope;
  report.m_businessDate = businessDate;
  // transactionAt is overloaded, so a generic lambda stands in for its name. The written return
  // type matters: without it the lambda would return a copy of the date text on each call.
  report.m_buyingTransactions =
      ofBusinessDate(std::move(buyingTransactions), businessDate,
                     [](const auto& r) -> const QString& { return transactionAt(r); });
  report.m_sellingTransactions =
      ofBusinessDate(std::move(sellingTransactions), businessDate,
                     [](const auto& r) -> const QString& { return transactionAt(r); });
  // Must follow the filtering and sorting above: this copies the finished list, so the profit rows
  // cover the same sales as the inventory rows, in the same order.
  report.m_profitTransactions = report.m_sellingTransactions;
  report.m_buyingReceiptDescriptor =
      outputOf(outputDescriptors, gold_report_contracts::kBuyingReceipt);
  report.m_sellingDescriptors = sellingOutputs(outputDescriptors);
  report.m_profitDescriptor = outputOf(outputDescriptors, gold_report_contracts::kProfit);
  report.m_title = QStringLiteral("Gold stock/inventory/profit report - ") + businessDate;
  report.m_subtitle = QStringLiteral(
      "Review gold stock movement, inventory and profit totals for the selected business date.");
  // reportReady looks at the three outputs set just above, so choosing the message earlier would
  // always give the unavailable text.
  report.m_statusMessage =
      report.reportReady()
          ? QStringLiteral(
                "Gold stock, inventory and profit report is ready for review. Opening "
                "it will not change saved transactions or stock.")
          : QStringLiteral(
                "Gold stock, inventory and profit report is unavailable until report "
                "setup is complete.");
  // Comes last because it reads the date and the three trade lists. It runs whether or not the
  // report is ready, so an unavailable report still carries its figures.
  report.fillRows();
  return report;
}

// Counts from the trade lists rather than from m_inventoryRows, because the summary row that shows
// it is built before the inventory rows are. Three buys and two sales give 5, the number of rows
// fillRows then adds.
std::int64_t VelmorantGoldStockInventoryProfitReport::inventoryRowCount() const {
  return sizeOf(m_buyingTransactions) + sizeOf(m_sellingTransactions);
}

// A sale is unmatched when it has no bought amount at all. A bought amount of 0 is present, so
// that sale counts as matched and its whole sold amount is profit.
std::int64_t VelmorantGoldStockInventoryProfitReport::unmatchedProfitRowCount() const {
  std::int64_t unmatched = 0;
  for (const auto& sale : m_profitTransactions) {
    if (!sale.draft.input().amountBoughtForProfit()) ++unmatched;
  }
  return unmatched;
}

double VelmorantGoldStockInventoryProfitReport::buyGrossWeightGramsTotal() const {
  return grossWeightTotal(m_buyingTransactions);
}

double VelmorantGoldStockInventoryProfitReport::sellGrossWeightGramsTotal() const {
  return grossWeightTotal(m_sellingTransactions);
}

// Bought minus sold weight of this one business date, with no stock carried over from earlier
// days. It can be negative: 10 grams bought and 12 sold give -2.
double VelmorantGoldStockInventoryProfitReport::netObservedInventoryWeightGrams() const {
  return goldExactTotal({buyGrossWeightGramsTotal(), -sellGrossWeightGramsTotal()});
}

// Looks at the day's buys alone, so a snapshot on a payment or debit is not seen here, unlike in
// GoldStockSummary. None when those buys give no snapshot.
std::optional<QString> VelmorantGoldStockInventoryProfitReport::latestGoldSnapshotAtText() const {
  const auto snapshot = gold_summary::latestGoldSnapshotFromBuying(m_buyingTransactions);
  if (!snapshot) return std::nullopt;
  return snapshot->atText;
}

// Takes the grams of the same snapshot whose date latestGoldSnapshotAtText gives. The grams are
// themselves optional, so this can be none although there is a snapshot with a date.
std::optional<double> VelmorantGoldStockInventoryProfitReport::latestGoldGramsSnapshot() const {
  const auto snapshot = gold_summary::latestGoldSnapshotFromBuying(m_buyingTransactions);
  if (!snapshot) return std::nullopt;
  return snapshot->goldGramsSnapshot;
}

// As with the grams, none here can mean either no snapshot or a snapshot without a volume.
std::optional<double> VelmorantGoldStockInventoryProfitReport::latestGoldVolumeSnapshot() const {
  const auto snapshot = gold_summary::latestGoldSnapshotFromBuying(m_buyingTransactions);
  if (!snapshot) return std::nullopt;
  return snapshot->goldVolumeSnapshot;
}

double VelmorantGoldStockInventoryProfitReport::buyAmountTotal() const {
  return amountTotal(m_buyingTransactions);
}

double VelmorantGoldStockInventoryProfitReport::sellAmountTotal() const {
  return amountTotal(m_sellingTransactions);
}

// Sales without a bought amount add 0, so that the sold and bought totals cover the same sales.
// Take one sale of 500 bought for 450 and one of 300 with no bought amount: this gives 500, the
// bought total 450 and the profit 50. Counting the second sale would show a profit of 350.
double VelmorantGoldStockInventoryProfitReport::matchedProfitSoldAmountTotal() const {
  return sumOf(m_profitTransactions, [](const GoldSellingTransactionLocalRecord& sale) {
    return sale.draft.input().amountBoughtForProfit() ? calculatedAmount(sale) : 0.0;
  });
}

// A missing bought amount adds 0 here, which is only right because matchedProfitSoldAmountTotal
// leaves out the same sales. The two conditions have to change together.
double VelmorantGoldStockInventoryProfitReport::matchedProfitBoughtAmountTotal() const {
  return sumOf(m_profitTransactions, [](const GoldSellingTransactionLocalRecord& sale) {
    return sale.draft.input().amountBoughtForProfit().value_or(0.0);
  });
}

// Negative when the matched sales brought in less than their bought amounts. Unmatched sales have
// no part in it; unmatchedProfitRowCount tells how many there are.
double VelmorantGoldStockInventoryProfitReport::matchedProfitTotal() const {
  return goldExactTotal({matchedProfitSoldAmountTotal(), -matchedProfitBoughtAmountTotal()});
}

// The inventory part needs an output for both sides of the trade. The profit output is left to
// reportReady, so the inventory part can be ready while the whole report is not.
bool VelmorantGoldStockInventoryProfitReport::stockInventoryDescriptorReady() const {
  return m_buyingReceiptDescriptor.has_value() && sellingDescriptorReady();
}

bool VelmorantGoldStockInventoryProfitReport::reportReady() const {
  return stockInventoryDescriptorReady() && m_profitDescriptor.has_value();
}

void VelmorantGoldStockInventoryProfitReport::fillRows() {
  // Fetched once for the three snapshot rows below, so they show one and the same snapshot and the
  // buys are not searched again for each.
  const std::optional<GoldSnapshot> snapshot =
      gold_summary::latestGoldSnapshotFromBuying(m_buyingTransactions);
  // The assignment replaces all the summary rows at once; the detail lists further down are
  // appended to and so are cleared first.
  m_summaryRows = {
      {QStringLiteral("Business date"), m_businessDate},
      {QStringLiteral("Buying transaction count"), count(sizeOf(m_buyingTransactions))},
      {QStringLiteral("Selling transaction count"), count(sizeOf(m_sellingTransactions))},
      {QStringLiteral("Inventory row count"), count(inventoryRowCount())},
      {QStringLiteral("Profit row count"), count(sizeOf(m_profitTransactions))},
      {QStringLiteral("Unmatched profit row count"), count(unmatchedProfitRowCount())},
      {QStringLiteral("Buy gross grams total"), figureText(buyGrossWeightGramsTotal())},
      {QStringLiteral("Sell gross grams total"), figureText(sellGrossWeightGramsTotal())},
      {QStringLiteral("Net observed inventory grams"),
       figureText(netObservedInventoryWeightGrams())},
      {QStringLiteral("Latest gold grams snapshot"),
       reportNullableAmount(snapshot ? snapshot->goldGramsSnapshot : std::nullopt)},
      {QStringLiteral("Latest gold volume snapshot"),
       reportNullableAmount(snapshot ? snapshot->goldVolumeSnapshot : std::nullopt)},
      {QStringLiteral("Latest gold snapshot at"), snapshot ? snapshot->atText : notAvailable()},
      {QStringLiteral("Buying amount total"), figureText(buyAmountTotal())},
      {QStringLiteral("Selling amount total"), figureText(sellAmountTotal())},
      {QStringLiteral("Matched profit bought amount total"),
       figureText(matchedProfitBoughtAmountTotal())},
      {QStringLiteral("Matched profit sold amount total"),
       figureText(matchedProfitSoldAmountTotal())},
      {QStringLiteral("Matched profit total"), figureText(matchedProfitTotal())},
  };

  m_inventoryRows.clear();
  // All buys come first and then all sales, each group oldest first; the two are not merged by
  // time.
  for (const auto& buy : m_buyingTransactions) {
    const GoldBuyingInput& input = buy.draft.input();
    // A buy is labelled with its receipt number, while a sale below is labelled with its record
    // id.
    m_inventoryRows.push_back({QStringLiteral("BUY ") + input.legacyReceiptRefNo(),
                               tradeLine(buy, " | +grams ") + QStringLiteral(" | snapshot ") +
                                   figureText(input.goldGramsSnapshot()) + QStringLiteral("g/") +
                                   figureText(input.goldVolumeSnapshot()) + QStringLiteral("vol")});
  }
  for (const auto& sale : m_sellingTransactions) {
    // Buys and sales share this list, so the sign in the grams text shows which way the gold went.
    // The weight itself is printed as stored.
    m_inventoryRows.push_back({QStringLiteral("SELL ") + sale.id, tradeLine(sale, " | -grams ")});
  }

  m_profitRows.clear();
  for (const auto& sale : m_profitTransactions) {
    const GoldSellingInput& input = sale.draft.input();
    const double sold = calculatedAmount(sale);
    const std::optional<double> bought = input.amountBoughtForProfit();
    // Profit is worked out only when there is a bought amount: sold 500 and bought 450 give 50.
    // Without one, both bought and profit go to reportNullableAmount as none, so an unmatched sale
    // is not shown with a profit of its full sold amount.
    m_profitRows.push_back(
        {sale.id, input.transactionAtText() + QStringLiteral(" | ") + input.partyDisplayName() +
                      QStringLiteral(" | sold ") + figureText(sold) + QStringLiteral(" | bought ") +
                      reportNullableAmount(bought) + QStringLiteral(" | profit ") +
                      reportNullableAmount(bought ? std::optional(sold - *bought) : std::nullopt)});
  }
}

// ---- Capital, cash and expenses ----

VelmorantCapitalCashExpenseReport VelmorantCapitalCashExpenseReport::fromLocalRows(
    const GoldLedgerScope& scope, const QString& businessDate,
    std::vector<GoldCapitalMovementLocalRecord> capitalStates,
    std::vector<GoldCapitalMovementLocalRecord> capitalMovements,
    std::vector<GoldExpenseLocalRecord> expenses,
    std::vector<GoldAccountMovementLocalRecord> accountMovements,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors) {
  VelmorantCapitalCashExpenseReport report;
  report.m_scope = scope;
  report.m_businessDate = businessDate;
  // Each of the four lists is filtered by its own records' date text. These accessors have a
  // single overload, so they can be passed by name, without the lambdas the trade lists need.
  report.m_capitalStates = ofBusinessDate(std::move(capitalStates), businessDate, capitalDate);
  report.m_capitalMovements = ofBusinessDate(std::move(capitalMovements), businessDate, capitalDate);
  report.m_expenses = ofBusinessDate(std::move(expenses), businessDate, expenseDate);
  report.m_cashMovements = ofBusinessDate(std::move(accountMovements), businessDate, movementAt);
  report.m_capitalDescriptor = outputOf(outputDescriptors, gold_report_contracts::kCapital);
  report.m_expenseDescriptor = outputOf(outputDescriptors, gold_report_contracts::kExpense);
  report.m_title = QStringLiteral("Capital/cash/expense report - ") + businessDate;
  report.m_subtitle = QStringLiteral(
      "Review capital, cash movement and expense totals for the selected business date.");
  // Depends on the capital and expense outputs set above; both must be there for the ready text.
  report.m_statusMessage =
      report.reportReady()
          ? QStringLiteral(
                "Capital, cash and expense report is ready for review. Opening it "
                "will not change saved shop balances.")
          : QStringLiteral(
                "Capital, cash and expense report is unavailable until report setup is complete.");
  report.fillRows();
  return report;
}

// Initializations are looked for among the capital states, while injections and withdrawals are
// counted among the capital movements. One of these types in the other list would not be counted.
std::int64_t VelmorantCapitalCashExpenseReport::initializationCount() const {
  return movementsOfType(m_capitalStates, GoldCapitalMovementType::initialization);
}

std::int64_t VelmorantCapitalCashExpenseReport::capitalInjectionCount() const {
  return movementsOfType(m_capitalMovements, GoldCapitalMovementType::addition);
}

std::int64_t VelmorantCapitalCashExpenseReport::capitalWithdrawalCount() const {
  return movementsOfType(m_capitalMovements, GoldCapitalMovementType::deduction);
}

// The states were already cut down to the business date, so an initial capital set on an earlier
// day is not found here.
std::optional<double> VelmorantCapitalCashExpenseReport::initialCapital() const {
  return gold_summary::latestInitialCapital(m_capitalStates);
}

// None when the business date has no capital state, even if earlier days have one.
// GoldCapitalSummary::currentCapital is not bound to one day, so the two can differ for the same
// scope.
std::optional<double> VelmorantCapitalCashExpenseReport::currentCapital() const {
  const auto latest = gold_summary::latestCapitalState(m_capitalStates);
  if (!latest) return std::nullopt;
  return latest->draft.currentCapitalAfter();
}

double VelmorantCapitalCashExpenseReport::capitalInjectionTotal() const {
  return gold_summary::sumCapitalComponents(m_capitalMovements, GoldCapitalMovementType::addition);
}

// The totals below treat this as an amount taken out: it is added to the outflow and negated in
// the net total, so it has to come back as a positive figure for a withdrawal.
double VelmorantCapitalCashExpenseReport::capitalWithdrawalTotal() const {
  return gold_summary::sumCapitalComponents(m_capitalMovements, GoldCapitalMovementType::deduction);
}

// Uses the draft's amount, as the expense rows do, so the rows shown add up to this total.
double VelmorantCapitalCashExpenseReport::expenseTotal() const {
  return sumOf(m_expenses,
               [](const GoldExpenseLocalRecord& expense) { return expense.draft.amount(); });
}

double VelmorantCapitalCashExpenseReport::customerCashMovementTotal() const {
  return movementTotalOfPartyKind(m_cashMovements, GoldAccountMovementPartyKind::customer);
}

double VelmorantCapitalCashExpenseReport::supplierCashMovementTotal() const {
  return movementTotalOfPartyKind(m_cashMovements, GoldAccountMovementPartyKind::supplier);
}

// Built from the two party totals and not from the list, so a movement counts if its type belongs
// to a customer or a supplier.
double VelmorantCapitalCashExpenseReport::cashMovementTotal() const {
  return goldExactTotal({customerCashMovementTotal(), supplierCashMovementTotal()});
}

// Runs over all the day's payments and debits, whatever their party kind. It is shown for
// information and enters none of the inflow, outflow and net totals.
double VelmorantCapitalCashExpenseReport::transferTotal() const {
  return sumOf(m_cashMovements, [](const GoldAccountMovementLocalRecord& movement) {
    return movement.draft.input().transferAmount();
  });
}

double VelmorantCapitalCashExpenseReport::cashInflowTotal() const {
  return goldExactTotal(
      {capitalInjectionTotal(), customerCashMovementTotal(), supplierCashMovementTotal()});
}

double VelmorantCapitalCashExpenseReport::cashOutflowTotal() const {
  return goldExactTotal({capitalWithdrawalTotal(), expenseTotal()});
}

// Adds the five parts in one call rather than subtracting cashOutflowTotal from cashInflowTotal,
// so no rounded subtotal comes in between. With injections 1000, customers 200, suppliers 50,
// withdrawals 300 and expenses 150, the result is 800. A part added to the inflow or outflow has
// to be added here as well.
double VelmorantCapitalCashExpenseReport::netCashCapitalExpenseTotal() const {
  return goldExactTotal({capitalInjectionTotal(), customerCashMovementTotal(),
                         supplierCashMovementTotal(), -capitalWithdrawalTotal(), -expenseTotal()});
}

bool VelmorantCapitalCashExpenseReport::reportReady() const {
  return m_capitalDescriptor.has_value() && m_expenseDescriptor.has_value();
}

void VelmorantCapitalCashExpenseReport::fillRows() {
  m_summaryRows = {
      {QStringLiteral("Business date"), m_businessDate},
      {QStringLiteral("Capital state count"), count(sizeOf(m_capitalStates))},
      {QStringLiteral("Capital movement count"), count(sizeOf(m_capitalMovements))},
      {QStringLiteral("Capital initialization count"), count(initializationCount())},
      {QStringLiteral("Capital injection count"), count(capitalInjectionCount())},
      {QStringLiteral("Capital withdrawal count"), count(capitalWithdrawalCount())},
      {QStringLiteral("Expense count"), count(sizeOf(m_expenses))},
      {QStringLiteral("Cash movement count"), count(sizeOf(m_cashMovements))},
      {QStringLiteral("Initial capital"), reportNullableAmount(initialCapital())},
      {QStringLiteral("Current capital"), reportNullableAmount(currentCapital())},
      {QStringLiteral("Capital injection total"), figureText(capitalInjectionTotal())},
      {QStringLiteral("Capital withdrawal total"), figureText(capitalWithdrawalTotal())},
      {QStringLiteral("Expense total"), figureText(expenseTotal())},
      {QStringLiteral("Customer cash movement total"), figureText(customerCashMovementTotal())},
      {QStringLiteral("Supplier cash movement total"), figureText(supplierCashMovementTotal())},
      {QStringLiteral("Cash movement total"), figureText(cashMovementTotal())},
      {QStringLiteral("Transfer total"), figureText(transferTotal())},
      {QStringLiteral("Cash inflow total"), figureText(cashInflowTotal())},
      {QStringLiteral("Cash outflow total"), figureText(cashOutflowTotal())},
      {QStringLiteral("Net cash/capital/expense total"), figureText(netCashCapitalExpenseTotal())},
  };

  // Used where two values stand side by side; where a label follows, the separator is part of the
  // label's literal.
  const QString separator = QStringLiteral(" | ");
  m_capitalRows.clear();
  // States and movements share one list, states first. A state shows its current and initial
  // capital, while a movement below shows the amounts it was made from and the capital after it.
  for (const auto& state : m_capitalStates) {
    const GoldCapitalMovementInput& input = state.draft.input();
    m_capitalRows.push_back(
        {state.id,
         input.movementDateText() + separator + goldCapitalMovementTypeName(input.movementType()) +
             QStringLiteral(" | current ") + figureText(state.draft.currentCapitalAfter()) +
             QStringLiteral(" | initial ") + figureText(input.initialCapitalAmount())});
  }
  for (const auto& movement : m_capitalMovements) {
    const GoldCapitalMovementInput& input = movement.draft.input();
    m_capitalRows.push_back(
        {movement.id,
         input.movementDateText() + separator + goldCapitalMovementTypeName(input.movementType()) +
             QStringLiteral(" | payment ") + figureText(input.paymentAmount()) +
             QStringLiteral(" | buying ") + figureText(input.buyingAmount()) +
             QStringLiteral(" | expenses ") + figureText(input.expenseAmount()) +
             QStringLiteral(" | selling ") + figureText(input.sellingAmount()) +
             QStringLiteral(" | profit ") + figureText(input.profitAmount()) +
             QStringLiteral(" | current ") + figureText(movement.draft.currentCapitalAfter())});
  }

  m_cashMovementRows.clear();
  for (const auto& movement : m_cashMovements) {
    const GoldAccountMovementInput& input = movement.draft.input();
    // The amounts come from the input, but the balance comes from the draft, which holds the
    // balance after this movement. The rows are not recalculated from one another.
    m_cashMovementRows.push_back(
        {movement.id, input.movementAtText() + separator +
                          goldAccountMovementTypeName(input.movementType()) + separator +
                          input.partyDisplayName() + QStringLiteral(" | amount ") +
                          figureText(input.movementAmount()) + QStringLiteral(" | transfer ") +
                          figureText(input.transferAmount()) + QStringLiteral(" | balance ") +
                          figureText(movement.draft.balanceAfter())});
  }

  m_expenseRows.clear();
  for (const auto& expense : m_expenses) {
    const GoldExpenseInput& input = expense.draft.input();
    // The last value is the draft's amount rather than a field of the input, to match
    // expenseTotal.
    m_expenseRows.push_back({expense.id, input.expenseDateText() + separator +
                                             input.categoryName() + separator +
                                             input.description() + QStringLiteral(" | amount ") +
                                             figureText(expense.draft.amount())});
  }
}

// ---- Daily buying and selling ----

VelmorantDailyBuyingSellingBusinessReport
VelmorantDailyBuyingSellingBusinessReport::fromTransactions(
    const GoldLedgerScope& scope, const QString& businessDate,
    std::vector<GoldBuyingTransactionLocalRecord> buyingTransactions,
    std::vector<GoldSellingTransactionLocalRecord> sellingTransactions,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors) {
  // Follows the same steps as the stock report and picks the same buying and selling outputs, but
  // holds no profit list and no profit output.
  VelmorantDailyBuyingSellingBusinessReport report;
  report.m_scope = scope;
  report.m_businessDate = businessDate;
  report.m_buyingTransactions =
      ofBusinessDate(std::move(buyingTransactions), businessDate,
                     [](const auto& r) -> const QString& { return transactionAt(r); });
  report.m_sellingTransactions =
      ofBusinessDate(std::move(sellingTransactions), businessDate,
                     [](const auto& r) -> const QString& { return transactionAt(r); });
  report.m_buyingReceiptDescriptor =
      outputOf(outputDescriptors, gold_report_contracts::kBuyingReceipt);
  report.m_sellingDescriptors = sellingOutputs(outputDescriptors);
  report.m_title = QStringLiteral("Daily buying/selling report - ") + businessDate;
  report.m_subtitle =
      QStringLiteral("Review buying and selling totals for the selected business date.");
  // As in the other reports, this has to come after the outputs are picked, since reportReady
  // looks at them.
  report.m_statusMessage =
      report.reportReady()
          ? QStringLiteral(
                "Daily buying and selling report is ready for review. Opening it will "
                "not change saved transactions.")
          : QStringLiteral(
                "Daily buying and selling report is unavailable until report setup is complete.");
  report.fillRows();
  return report;
}

double VelmorantDailyBuyingSellingBusinessReport::dailyBuyGrossWeightGrams() const {
  return grossWeightTotal(m_buyingTransactions);
}

double VelmorantDailyBuyingSellingBusinessReport::dailySellGrossWeightGrams() const {
  return grossWeightTotal(m_sellingTransactions);
}

// The same calculation as netObservedInventoryWeightGrams, so both reports show the same net
// weight when given the same trades and date.
double VelmorantDailyBuyingSellingBusinessReport::dailyNetObservedTradeGrams() const {
  return goldExactTotal({dailyBuyGrossWeightGrams(), -dailySellGrossWeightGrams()});
}

double VelmorantDailyBuyingSellingBusinessReport::dailyBuyAmountTotal() const {
  return amountTotal(m_buyingTransactions);
}

double VelmorantDailyBuyingSellingBusinessReport::dailySellAmountTotal() const {
  return amountTotal(m_sellingTransactions);
}

// Sums the transfer or payment amounts of the inputs. They are kept apart from
// dailyBuyAmountTotal, which sums calculated amounts, so the two may differ.
double VelmorantDailyBuyingSellingBusinessReport::dailyBuyTransferOrPaymentTotal() const {
  return transferOrPaymentTotal(m_buyingTransactions);
}

double VelmorantDailyBuyingSellingBusinessReport::dailySellTransferOrPaymentTotal() const {
  return transferOrPaymentTotal(m_sellingTransactions);
}

// Needs no profit output, so this report can be ready while the stock, inventory and profit report
// for the same day is not.
bool VelmorantDailyBuyingSellingBusinessReport::reportReady() const {
  return m_buyingReceiptDescriptor.has_value() && sellingDescriptorReady();
}

void VelmorantDailyBuyingSellingBusinessReport::fillRows() {
  m_summaryRows = {
      {QStringLiteral("Business date"), m_businessDate},
      {QStringLiteral("Buying transaction count"), count(sizeOf(m_buyingTransactions))},
      {QStringLiteral("Selling transaction count"), count(sizeOf(m_sellingTransactions))},
      {QStringLiteral("Daily buy gross grams"), figureText(dailyBuyGrossWeightGrams())},
      {QStringLiteral("Daily sell gross grams"), figureText(dailySellGrossWeightGrams())},
      {QStringLiteral("Daily net observed trade grams"), figureText(dailyNetObservedTradeGrams())},
      {QStringLiteral("Daily buy amount total"), figureText(dailyBuyAmountTotal())},
      {QStringLiteral("Daily sell amount total"), figureText(dailySellAmountTotal())},
      {QStringLiteral("Daily buy transfer/payment total"),
       figureText(dailyBuyTransferOrPaymentTotal())},
      {QStringLiteral("Daily sell transfer/payment total"),
       figureText(dailySellTransferOrPaymentTotal())},
  };
  m_buyingRows.clear();
  // Buys and sales have a list each here, so the grams text carries no sign, unlike in the
  // inventory rows.
  for (const auto& buy : m_buyingTransactions) {
    m_buyingRows.push_back({buy.draft.input().legacyReceiptRefNo(), tradeLine(buy, " | grams ")});
  }
  m_sellingRows.clear();
  for (const auto& sale : m_sellingTransactions) {
    m_sellingRows.push_back({sale.id, tradeLine(sale, " | grams ")});
  }
}

// ---- Daily business ----

namespace {

// The first text that is present and not blank, trimmed.
std::optional<QString> firstNonBlank(std::initializer_list<const std::optional<QString>*> texts) {
  // Takes pointers so that the optionals are not copied into the list; they must not be null and
  // must outlive the call. The optional is tested before its text is read. A text of spaces counts
  // as missing, and " 2024-03-05 " comes back as "2024-03-05".
  for (const std::optional<QString>* text : texts) {
    if (*text && !isBlank(**text)) return trimText(**text);
  }
  return std::nullopt;
}

// The first capital output among the report outputs, else the first report
// output; none without one.
std::optional<GoldReceiptReportOutputLocalRecord> dailyBusinessReportOutput(
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs) {
  std::vector<GoldReceiptReportOutputLocalRecord> reports;
  for (const auto& output : outputs) {
    // The role is checked before the contract, so an output with the capital contract but another
    // role is never chosen.
    if (output.descriptor.outputRole() == GoldReceiptReportOutputRole::report) {
      reports.push_back(output);
    }
  }
  if (reports.empty()) return std::nullopt;
  // The capital output wins wherever it stands in the list; the order of the outputs decides only
  // when there is none.
  if (auto capital = outputOf(reports, gold_report_contracts::kCapital)) return capital;
  return reports.front();
}

}  // namespace

GoldDailyBusinessReportReadModel GoldDailyBusinessReportReadModel::fromSummaries(
    const GoldStockSummary& stockSummary, const GoldCapitalSummary& capitalSummary,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors) {
  // The figures are taken over as the summaries hold them, with no business date applied, so what
  // the rows cover is settled by whoever made the summaries.
  GoldDailyBusinessReportReadModel model;
  model.m_reportDescriptor = dailyBusinessReportOutput(outputDescriptors);
  // The texts are tried in the order listed and are not compared by date; the later ones serve
  // when those before them are missing or blank. The pointers refer to the two summaries, which
  // outlive the call.
  const std::optional<QString> latestActivity =
      firstNonBlank({&capitalSummary.latestActivityAtText, &stockSummary.latestTransactionAtText,
                     &capitalSummary.latestCapitalStateAtText, &capitalSummary.latestExpenseAtText,
                     &stockSummary.latestGoldSnapshotAtText});
  // A scope without any dated activity gets the plain title, and its last summary row reads
  // "none".
  model.m_title = latestActivity
                      ? QStringLiteral("Daily/business report opened for ") + *latestActivity
                      : QStringLiteral("Daily/business report");
  model.m_subtitle = QStringLiteral(
      "Review buying, selling, cash, capital, expense and stock totals for the shop day.");
  // Reads the output stored at the top of this method, so that assignment has to stay ahead of it.
  model.m_statusMessage =
      model.reportReady()
          ? QStringLiteral(
                "Daily business report is ready for review. Opening it will not "
                "change saved shop records.")
          : QStringLiteral("Daily business report is unavailable until report setup is complete.");
  // These rows mix finished figures with one worked out here, the net grams, which the stock
  // summary does not hold. A missing current capital goes to reportNullableAmount, so it is not
  // turned into 0.
  model.m_summaryRows = {
      {QStringLiteral("Buying transactions"), count(stockSummary.buyingTransactionCount)},
      {QStringLiteral("Selling transactions"), count(stockSummary.sellingTransactionCount)},
      {QStringLiteral("Payment/debit snapshots"), count(stockSummary.goldSnapshotMovementCount)},
      {QStringLiteral("Buy gross grams"), figureText(stockSummary.buyGrossWeightGramsTotal)},
      {QStringLiteral("Sell gross grams"), figureText(stockSummary.sellGrossWeightGramsTotal)},
      {QStringLiteral("Net observed trade grams"),
       figureText(goldExactTotal(
           {stockSummary.buyGrossWeightGramsTotal, -stockSummary.sellGrossWeightGramsTotal}))},
      {QStringLiteral("Buy amount total"), figureText(stockSummary.buyAmountTotal)},
      {QStringLiteral("Sell amount total"), figureText(stockSummary.sellAmountTotal)},
      {QStringLiteral("Expense count"), count(capitalSummary.expenseCount)},
      {QStringLiteral("Expense total"), figureText(capitalSummary.expenseTotal)},
      {QStringLiteral("Capital movement count"), count(capitalSummary.capitalMovementCount)},
      {QStringLiteral("Current capital"), reportNullableAmount(capitalSummary.currentCapital)},
      {QStringLiteral("Latest activity"), latestActivity.value_or(QStringLiteral("none"))},
  };
  return model;
}

}  // namespace velmorant
