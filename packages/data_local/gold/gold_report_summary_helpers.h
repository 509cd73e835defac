#pragma once

// The rules the gold summaries and reports share: the scope check, the
// business date of a record, the latest values of a scope, the sums and the
// two-decimal amount texts. The stock and capital summaries, the party
// account summaries, the history and the four gold reports all take them
// from here, so each rule has one form.

#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

// One line of a gold report as the screens show it: a label and its value.
struct GoldReportRow {
  QString label{};
  QString value{};

  friend bool operator==(const GoldReportRow&, const GoldReportRow&) = default;
};
using GoldReportRows = std::vector<GoldReportRow>;

// A gold snapshot of the latest-snapshot rule: the date text of the buy or
// payment that carried it and its two values (a payment may carry one only).
struct GoldSnapshot {
  QString atText{};
  std::optional<double> goldGramsSnapshot{};
  std::optional<double> goldVolumeSnapshot{};

  friend bool operator==(const GoldSnapshot&, const GoldSnapshot&) = default;
};

namespace gold_summary {

// Throws the ArgumentError "Invalid argument (tenantId): is required for
// V4D-03 summary scope: <value>" when the tenant is blank, else the same for
// "storeId" when the store is; the branch and device are not checked.
void validateSummaryScope(const QString& tenantId, const QString& storeId);

// The business day of a record: its stored business date when that is not
// blank (trimmed); else the business date every gold write derives from the
// date text (GoldAuditIntentRules::deriveBusinessDateText: the text's
// YYYY-MM-DD, whatever the zone); for a text that rule refuses, the text
// itself when it is shorter than ten characters, else its first ten.
QString recordBusinessDate(const std::optional<QString>& storedBusinessDate,
                           const QString& dateText);

// Today's date in UTC ("YYYY-MM-DD"), from the process clock.
QString todayUtcBusinessDate();

// The greatest business date (by code units, not as dates) of the records
// that are not reversed: buys then sales, or capital states, capital
// movements, expenses and payments. Today's UTC date when there is none.
QString latestBusinessDateFromTransactions(
    const std::vector<GoldBuyingTransactionLocalRecord>& buys,
    const std::vector<GoldSellingTransactionLocalRecord>& sales);
QString latestBusinessDateFromCapitalCashExpense(
    const std::vector<GoldCapitalMovementLocalRecord>& capitalStates,
    const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements,
    const std::vector<GoldExpenseLocalRecord>& expenses,
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements);

// The newest of the present, non-blank texts, as given; none when there is
// none (latestGoldDateText).
std::optional<QString> latestText(const std::vector<std::optional<QString>>& texts);

// The newest gold snapshot: one per buy (its transaction text and both
// snapshot values), then one per payment or debit that carries a gold grams
// or gold volume snapshot; the first met among equally new ones.
std::optional<GoldSnapshot> latestGoldSnapshot(
    const std::vector<GoldBuyingTransactionLocalRecord>& buys,
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements);
std::optional<GoldSnapshot> latestGoldSnapshotFromBuying(
    const std::vector<GoldBuyingTransactionLocalRecord>& buys);

// The capital record of the newest movement date; none for none.
std::optional<GoldCapitalMovementLocalRecord> latestCapitalState(
    const std::vector<GoldCapitalMovementLocalRecord>& capitalRecords);
// The initial capital of the newest initialisation; none without one.
std::optional<double> latestInitialCapital(
    const std::vector<GoldCapitalMovementLocalRecord>& capitalRecords);

// The sum of what `valueOf(record)` reads over `records` (the buying,
// selling and expense sums of the reports): exact, each amount as its
// shortest decimal text, rounded to a double once (goldExactTotal); the
// reports show it with figureText.
template <typename Record, typename ValueOf>
double sumOf(const std::vector<Record>& records, ValueOf valueOf) {
  std::vector<double> amounts;
  amounts.reserve(records.size());
  for (const Record& record : records) amounts.push_back(valueOf(record));
  return goldExactTotal(amounts);
}
// The whole-ledger totals (the stock and capital summaries, the party
// accounts): the exact sum of what `valueOf(record)` reads, each amount
// taken as its shortest decimal text (GoldExactAmount), rounded to a double
// once, so the total is the same whatever order the records come in.
template <typename Record, typename ValueOf>
double exactSumOf(const std::vector<Record>& records, ValueOf valueOf) {
  GoldExactAmount sum;
  for (const Record& record : records) sum += GoldExactAmount::ofDouble(valueOf(record));
  return sum.toDouble();
}
// The exact sum (goldExactTotal) of the components of the records of one
// capital movement type:
// an initialisation's initial capital; a deduction's payment, buying and
// expense amounts; an addition's payment, selling and profit amounts.
double sumCapitalComponents(const std::vector<GoldCapitalMovementLocalRecord>& capitalRecords,
                            GoldCapitalMovementType type);
// The exact sum of the movement amounts of the payments and debits.
double sumAccountMovements(const std::vector<GoldAccountMovementLocalRecord>& accountMovements);

// The amount as figureText writes it, or "not available" for none.
QString reportNullableAmount(const std::optional<double>& value);

// The first output, in the given order, whose output contract is exactly
// `contract`; none when no output has it.
std::optional<GoldReceiptReportOutputLocalRecord> selectReportOutputByContract(
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs, const QString& contract);
std::optional<GoldReceiptReportOutputLocalRecord> outputOf(
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs, const char* contract);

}  // namespace gold_summary

}  // namespace velmorant
