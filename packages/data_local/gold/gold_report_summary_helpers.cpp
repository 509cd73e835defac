/*
 * Turns lists of gold records into the single values that summaries show: a newest date, snapshot
 * or capital state, an exact total, or a display text. Business dates are settled per record and
 * compared as plain text, while snapshots and capital states are picked through
 * newestByGoldDateText. Totals first gather their amounts and then round once. The functions keep
 * no state between calls and work only on the lists they are given, so the caller's choice of
 * records decides the result.
 */
#include "data_local/gold/gold_report_summary_helpers.h"

#include "data_local/gold/gold_date_text.h"

#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "gold_domain/audit/gold_audit_intent_rules.h"

namespace velmorant::gold_summary {

namespace {

// The length of "YYYY-MM-DD".
constexpr qsizetype kBusinessDateLength = 10;

const QString& notAvailable() {
  static const QString text = QStringLiteral("not available");
  return text;
}

// Keeps the greatest of the dates by code units.
void keepGreatest(std::optional<QString>& greatest, QString date) {
  // For dates written YYYY-MM-DD text order is calendar order: "2024-09-30" sorts before
  // "2024-10-01". A text in another form is still compared character by character, so "2024-9-30"
  // would beat "2024-10-01".
  if (!greatest || QString::compare(date, *greatest, Qt::CaseSensitive) > 0) {
    greatest = std::move(date);
  }
}

// Adds one list to a running greatest, so several lists of different record types can be passed
// through in turn and share one result. `dateOf` supplies the date text used when a record has no
// stored business date.
template <typename Record, typename DateOf>
void keepGreatestBusinessDate(std::optional<QString>& greatest, const std::vector<Record>& records,
                              DateOf dateOf) {
  for (const Record& record : records) {
    if (!record.isReversed)
      keepGreatest(greatest, recordBusinessDate(record.businessDate, dateOf(record)));
  }
}

const QString& transactionAt(const GoldBuyingTransactionLocalRecord& record) {
  return record.draft.input().transactionAtText();
}
const QString& transactionAt(const GoldSellingTransactionLocalRecord& record) {
  return record.draft.input().transactionAtText();
}
const QString& movementAt(const GoldAccountMovementLocalRecord& record) {
  return record.draft.input().movementAtText();
}
const QString& capitalDate(const GoldCapitalMovementLocalRecord& record) {
  return record.draft.input().movementDateText();
}
const QString& expenseDate(const GoldExpenseLocalRecord& record) {
  return record.draft.input().expenseDateText();
}

GoldSnapshot buyingSnapshot(const GoldBuyingTransactionLocalRecord& record) {
  const GoldBuyingInput& input = record.draft.input();
  return GoldSnapshot{.atText = input.transactionAtText(),
                      .goldGramsSnapshot = input.goldGramsSnapshot(),
                      .goldVolumeSnapshot = input.goldVolumeSnapshot()};
}

// The search gives an index into `snapshots`, or nothing when it finds no newest one; the snapshot
// itself is copied out here.
std::optional<GoldSnapshot> newestSnapshot(const std::vector<GoldSnapshot>& snapshots) {
  const std::optional<std::size_t> newest = newestByGoldDateText(
      snapshots, [](const GoldSnapshot& snapshot) -> const QString& { return snapshot.atText; });
  if (!newest) return std::nullopt;
  return snapshots[*newest];
}

}  // namespace

// The tenant is checked first, so when both are blank the error names tenantId.
void validateSummaryScope(const QString& tenantId, const QString& storeId) {
  const QString message = QStringLiteral("is required for V4D-03 summary scope");
  if (isBlank(tenantId)) throw ArgumentError(QStringLiteral("tenantId"), message, tenantId);
  if (isBlank(storeId)) throw ArgumentError(QStringLiteral("storeId"), message, storeId);
}

QString recordBusinessDate(const std::optional<QString>& storedBusinessDate,
                           const QString& dateText) {
  // A stored " 2024-05-01 " is returned as "2024-05-01"; a stored text of blanks only falls
  // through to the derived date.
  if (storedBusinessDate) {
    QString stored = trimText(*storedBusinessDate);
    if (!stored.isEmpty()) return stored;
  }
  try {
    return GoldAuditIntentRules::deriveBusinessDateText(dateText);
  } catch (const StateError&) {
    // A text no write would have taken: its own first ten characters.
  }
  // QString::first needs at least that many characters, hence the length test: "2024-5-1" has
  // eight and is returned whole.
  return dateText.size() < kBusinessDateLength ? dateText : dateText.first(kBusinessDateLength);
}

QString todayUtcBusinessDate() {
  // The ISO text starts with the date, so "2024-05-01T08:30:00Z" gives "2024-05-01".
  return UtcDateTime::now().toIsoString().first(kBusinessDateLength);
}

QString latestBusinessDateFromTransactions(
    const std::vector<GoldBuyingTransactionLocalRecord>& buys,
    const std::vector<GoldSellingTransactionLocalRecord>& sales) {
  std::optional<QString> greatest;
  // transactionAt is overloaded for buys and sales, and an overloaded name cannot be deduced as a
  // template argument; the lambda lets the record type choose. The capital, expense and payment
  // readers below have one form each and are passed directly.
  keepGreatestBusinessDate(
      greatest, buys, [](const auto& record) -> const QString& { return transactionAt(record); });
  keepGreatestBusinessDate(
      greatest, sales, [](const auto& record) -> const QString& { return transactionAt(record); });
  // Reached with nothing found when both lists are empty or hold reversed records only.
  return greatest ? *greatest : todayUtcBusinessDate();
}

QString latestBusinessDateFromCapitalCashExpense(
    const std::vector<GoldCapitalMovementLocalRecord>& capitalStates,
    const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements,
    const std::vector<GoldExpenseLocalRecord>& expenses,
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements) {
  std::optional<QString> greatest;
  keepGreatestBusinessDate(greatest, capitalStates, capitalDate);
  keepGreatestBusinessDate(greatest, capitalMovements, capitalDate);
  keepGreatestBusinessDate(greatest, expenses, expenseDate);
  keepGreatestBusinessDate(greatest, accountMovements, movementAt);
  return greatest ? *greatest : todayUtcBusinessDate();
}

std::optional<QString> latestText(const std::vector<std::optional<QString>>& texts) {
  return latestGoldDateText(texts);
}

std::optional<GoldSnapshot> latestGoldSnapshot(
    const std::vector<GoldBuyingTransactionLocalRecord>& buys,
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements) {
  std::vector<GoldSnapshot> snapshots;
  snapshots.reserve(buys.size());
  // Buys go in ahead of the payments, so a buy wins over an equally new payment. Reversal is not
  // looked at here: each record passed in can supply the snapshot.
  for (const auto& buy : buys) snapshots.push_back(buyingSnapshot(buy));
  for (const auto& movement : accountMovements) {
    const GoldAccountMovementInput& input = movement.draft.input();
    // One value is enough, and the other then stays absent. A payment with neither is left out, so
    // a newer payment without a snapshot cannot hide the older figures.
    if (input.goldGramsSnapshot() || input.goldVolumeSnapshot()) {
      snapshots.push_back(GoldSnapshot{.atText = input.movementAtText(),
                                       .goldGramsSnapshot = input.goldGramsSnapshot(),
                                       .goldVolumeSnapshot = input.goldVolumeSnapshot()});
    }
  }
  return newestSnapshot(snapshots);
}

std::optional<GoldSnapshot> latestGoldSnapshotFromBuying(
    const std::vector<GoldBuyingTransactionLocalRecord>& buys) {
  return latestGoldSnapshot(buys, {});
}

std::optional<GoldCapitalMovementLocalRecord> latestCapitalState(
    const std::vector<GoldCapitalMovementLocalRecord>& capitalRecords) {
  const std::optional<std::size_t> newest = newestByGoldDateText(capitalRecords, capitalDate);
  if (!newest) return std::nullopt;
  return capitalRecords[*newest];
}

std::optional<double> latestInitialCapital(
    const std::vector<GoldCapitalMovementLocalRecord>& capitalRecords) {
  // The initialisations are picked out before the newest is sought. With an initialisation in
  // January and a deduction in March, the newest record overall is the deduction, yet the January
  // amount is the one wanted.
  std::vector<GoldCapitalMovementLocalRecord> initialisations;
  for (const auto& record : capitalRecords) {
    if (record.movementType() == GoldCapitalMovementType::initialization) {
      initialisations.push_back(record);
    }
  }
  const std::optional<GoldCapitalMovementLocalRecord> latest = latestCapitalState(initialisations);
  if (!latest) return std::nullopt;
  return latest->draft.input().initialCapitalAmount();
}

// Amounts are added as stored, with no sign turned for deductions, so a caller that nets the types
// against each other must subtract. Two deductions of payment 10, buying 20, expense 5 and payment
// 3, buying 0, expense 0 give 38.
double sumCapitalComponents(const std::vector<GoldCapitalMovementLocalRecord>& capitalRecords,
                            GoldCapitalMovementType type) {
  std::vector<double> amounts;
  for (const auto& record : capitalRecords) {
    const GoldCapitalMovementInput& input = record.draft.input();
    // Past this line the record's type equals `type`, so the switch reads only the components that
    // belong to it.
    if (input.movementType() != type) continue;
    switch (type) {
      case GoldCapitalMovementType::initialization:
        amounts.push_back(input.initialCapitalAmount());
        break;
      case GoldCapitalMovementType::deduction:
        amounts.push_back(input.paymentAmount());
        amounts.push_back(input.buyingAmount());
        amounts.push_back(input.expenseAmount());
        break;
      case GoldCapitalMovementType::addition:
        amounts.push_back(input.paymentAmount());
        amounts.push_back(input.sellingAmount());
        amounts.push_back(input.profitAmount());
        break;
    }
  }
  // Rounding once over all amounts avoids the drift of adding doubles in turn: 0.1 and 0.2 give
  // 0.3, not 0.30000000000000004.
  return goldExactTotal(amounts);
}

double sumAccountMovements(const std::vector<GoldAccountMovementLocalRecord>& accountMovements) {
  return sumOf(accountMovements, [](const GoldAccountMovementLocalRecord& record) {
    return record.draft.input().movementAmount();
  });
}

QString reportNullableAmount(const std::optional<double>& value) {
  // The test is for presence, not for value, so an amount of zero is written as a figure.
  return value ? figureText(*value) : notAvailable();
}

std::optional<GoldReceiptReportOutputLocalRecord> outputOf(
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs, const char* contract) {
  return selectReportOutputByContract(outputs, QLatin1String(contract));
}

std::optional<GoldReceiptReportOutputLocalRecord> selectReportOutputByContract(
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs, const QString& contract) {
  for (const auto& output : outputs) {
    // The comparison is exact and the search stops at the first match, so with two outputs of the
    // same contract the caller's order decides which one is returned.
    if (output.descriptor.outputContract() == contract) return output;
  }
  return std::nullopt;
}

}  // namespace velmorant::gold_summary
