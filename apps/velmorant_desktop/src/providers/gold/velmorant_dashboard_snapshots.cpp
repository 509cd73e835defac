/*
 * Reduces gold ledger records and ready-made summary figures to the totals, labels and headlines
 * of the dashboard and the cash and capital panel. Factory functions skip reversed records and
 * gather counts and amounts; the snapshot's accessors then derive balances and texts from what was
 * stored. Amounts are added with exact arithmetic, so neither record order nor intermediate
 * rounding shifts a total. Trade and expense money in the whole-ledger snapshots comes from the
 * summary figures, which must therefore describe the same ledger as the records passed beside
 * them.
 */
#include "providers/gold/velmorant_dashboard_snapshots.h"

#include "providers/gold/gold_snapshot_rules.h"
#include "providers/gold/velmorant_date_text.h"

#include "core_domain/number_text.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include "core_domain/utc_date_time.h"

namespace velmorant {
namespace {

// The local day a record belongs to: its business date wins over its event
// time, so a buy booked for 1 May stays on 1 May whatever clock wrote it.
template <typename Record>
bool isOfDay(const Record& record, const QString& eventText, const QString& day) {
  // A reversed record belongs to no day, which keeps it out of the counts as well as the sums.
  if (record.isReversed) return false;
  std::optional<QString> recordDay = velmorantLocalDayOfText(record.businessDate);
  if (!recordDay) recordDay = velmorantLocalDayOfText(eventText);
  // An empty optional never equals a day, so a record with neither date readable is left out.
  return recordDay == day;
}

}  // namespace

// Reads the clock once and passes the day on as text, so all three record lists are held against
// the same day even when midnight passes during the build.
VelmorantDashboardTodayTotalsSnapshot VelmorantDashboardTodayTotalsSnapshot::fromLocalReadModels(
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
    const std::vector<GoldBuyingTransactionLocalRecord>& buyingRecords,
    const std::vector<GoldSellingTransactionLocalRecord>& sellingRecords) {
  return fromLocalReadModels(accountMovements, buyingRecords, sellingRecords,
                             velmorantLocalDateText(UtcDateTime::now()));
}

VelmorantDashboardTodayTotalsSnapshot VelmorantDashboardTodayTotalsSnapshot::fromLocalReadModels(
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
    const std::vector<GoldBuyingTransactionLocalRecord>& buyingRecords,
    const std::vector<GoldSellingTransactionLocalRecord>& sellingRecords, const QString& today) {
  Fields fields;
  // The day's totals are exact sums, rounded once.
  std::vector<double> buyingGrams;
  // The single amounts are kept until the loop ends, because a running double total would round at
  // every step.
  std::vector<double> buyingAmounts;
  for (const GoldBuyingTransactionLocalRecord& record : buyingRecords) {
    const GoldBuyingInput& input = record.draft.input();
    if (!isOfDay(record, input.transactionAtText(), today)) continue;
    ++fields.buyingCount;
    buyingGrams.push_back(input.grossWeightGrams());
    // This is the calculated value of the gold, not the money paid over, which the input holds
    // separately.
    buyingAmounts.push_back(record.draft.calculation().amount());
  }
  std::vector<double> sellingGrams;
  std::vector<double> sellingAmounts;
  for (const GoldSellingTransactionLocalRecord& record : sellingRecords) {
    const GoldSellingInput& input = record.draft.input();
    if (!isOfDay(record, input.transactionAtText(), today)) continue;
    ++fields.sellingCount;
    sellingGrams.push_back(input.grossWeightGrams());
    sellingAmounts.push_back(record.draft.calculation().amount());
  }
  fields.buyingGrossWeightGrams = goldExactTotal(buyingGrams);
  fields.buyingAmountTotal = goldExactTotal(buyingAmounts);
  fields.sellingGrossWeightGrams = goldExactTotal(sellingGrams);
  fields.sellingAmountTotal = goldExactTotal(sellingAmounts);
  // Account movements are only counted here; their money enters none of the day's totals.
  for (const GoldAccountMovementLocalRecord& record : accountMovements) {
    if (isOfDay(record, record.draft.input().movementAtText(), today)) {
      ++fields.accountMovementCount;
    }
  }
  return VelmorantDashboardTodayTotalsSnapshot(fields);
}

// Tests counts rather than amounts, so a trade of zero value still counts as activity.
bool VelmorantDashboardTodayTotalsSnapshot::hasTodayActivity() const {
  return m_fields.buyingCount + m_fields.sellingCount >= 1 || m_fields.accountMovementCount >= 1;
}

// Cash in is sales money plus payments, and cash out is buys, expenses and debits. With sales of
// 500, payments of 200, buys of 300, expenses of 50 and debits of 100, that stores 700 in and 450
// out, a balance of 250. Capital additions and deductions have no part in it, so this balance can
// differ from the net cash flow of the cash and capital summary.
VelmorantDashboardExposureSnapshot VelmorantDashboardExposureSnapshot::fromLocalReadModels(
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
    const GoldCapitalSummaryFigures& capitalSummary, const GoldStockSummaryFigures& stockSummary) {
  // Whole-ledger totals are exact sums, rounded once (as the figures the
  // gold writes keep add them).
  GoldExactAmount payments;
  GoldExactAmount debits;
  for (const GoldAccountMovementLocalRecord& record : accountMovements) {
    if (record.isReversed) continue;
    (isGoldPaymentMovement(record) ? payments : debits) +=
        GoldExactAmount::ofDouble(goldMovementValue(record));
  }
  return VelmorantDashboardExposureSnapshot(
      stockSummary, goldExactTotal({stockSummary.sellTransferOrPaymentTotal, payments.toDouble()}),
      goldExactTotal({stockSummary.buyTransferOrPaymentTotal, capitalSummary.expenseTotal,
                      debits.toDouble()}));
}

// Turns negative when more grams were sold than bought: 100 bought and 120 sold gives -20.
double VelmorantDashboardExposureSnapshot::netGoldWeightGrams() const {
  return goldExactTotal(
      {m_stockSummary.buyGrossWeightGramsTotal, -m_stockSummary.sellGrossWeightGramsTotal});
}

double VelmorantDashboardExposureSnapshot::cashBalance() const {
  return goldExactTotal({m_cashIn, -m_cashOut});
}

QString VelmorantDashboardExposureSnapshot::netGoldWeightGramsText() const {
  return figureText(netGoldWeightGrams());
}

QString VelmorantDashboardExposureSnapshot::cashBalanceText() const {
  return figureText(cashBalance());
}

QString VelmorantDashboardTodayTotalsSnapshot::buyingGrossWeightGramsText() const {
  return figureText(m_fields.buyingGrossWeightGrams);
}

QString VelmorantDashboardTodayTotalsSnapshot::buyingAmountTotalText() const {
  return figureText(m_fields.buyingAmountTotal);
}

QString VelmorantDashboardTodayTotalsSnapshot::sellingGrossWeightGramsText() const {
  return figureText(m_fields.sellingGrossWeightGrams);
}

QString VelmorantDashboardTodayTotalsSnapshot::sellingAmountTotalText() const {
  return figureText(m_fields.sellingAmountTotal);
}

// The documents backup decides the headline, and the removable drive only matters once documents
// are "OK". With documents "Failed" and the drive "OK", the headline is the failure. The statuses
// are compared as exact text, so a different spelling or letter case falls through to the last
// line.
QString VelmorantDashboardProtectionSnapshot::backupHeadline() const {
  const QString ok = QStringLiteral("OK");
  if (m_fields.documentsBackupStatus == ok && m_fields.removableDriveBackupStatus == ok) {
    return QStringLiteral("Documents and pendrive backups ready");
  }
  if (m_fields.documentsBackupStatus == ok) return QStringLiteral("Documents backup ready");
  if (m_fields.documentsBackupStatus == QStringLiteral("Failed")) {
    return QStringLiteral("Documents backup failed");
  }
  return QStringLiteral("Backup not run yet");
}

// Money for trades and expenses is copied from the summaries, while payments, debits and capital
// changes are added up here from the records. Expense records serve only for their count.
VelmorantCashCapitalSummarySnapshot VelmorantCashCapitalSummarySnapshot::fromLocalReadModels(
    const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
    const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements,
    const GoldCapitalSummaryFigures& capitalSummary,
    const std::vector<GoldExpenseLocalRecord>& expenses,
    const GoldStockSummaryFigures& stockSummary) {
  Fields fields{.stockSummary = stockSummary,
                .capitalSummary = capitalSummary,
                .sellingTransferTotal = stockSummary.sellTransferOrPaymentTotal,
                .buyingTransferTotal = stockSummary.buyTransferOrPaymentTotal,
                .expenseTotal = capitalSummary.expenseTotal};
  // Whole-ledger totals are exact sums, rounded once.
  GoldExactAmount payments;
  GoldExactAmount debits;
  GoldExactAmount additions;
  GoldExactAmount deductions;
  for (const GoldAccountMovementLocalRecord& record : accountMovements) {
    if (record.isReversed) continue;
    ++fields.accountMovementCount;
    (isGoldPaymentMovement(record) ? payments : debits) +=
        GoldExactAmount::ofDouble(goldMovementValue(record));
  }
  // Capital movements are summed by type, and each type draws on its own set of amounts.
  for (const GoldCapitalMovementLocalRecord& record : capitalMovements) {
    if (record.isReversed) continue;
    ++fields.capitalMovementCount;
    const GoldCapitalMovementInput& input = record.draft.input();
    switch (input.movementType()) {
      case GoldCapitalMovementType::addition:
        // An addition with a payment of 100, sales of 50 and a profit of 20 adds 170; its buying
        // and expense amounts are ignored.
        for (const double amount :
             {input.paymentAmount(), input.sellingAmount(), input.profitAmount()}) {
          additions += GoldExactAmount::ofDouble(amount);
        }
        break;
      case GoldCapitalMovementType::deduction:
        // A deduction leaves out the selling and profit amounts in the same way.
        for (const double amount :
             {input.paymentAmount(), input.buyingAmount(), input.expenseAmount()}) {
          deductions += GoldExactAmount::ofDouble(amount);
        }
        break;
      case GoldCapitalMovementType::initialization:
        // The opening capital is the shop's own money, not cash that moved.
        break;
    }
  }
  // The exact sums become doubles only here, after the last record, so each total is rounded once.
  fields.paymentTotal = payments.toDouble();
  fields.debitTotal = debits.toDouble();
  fields.capitalAdditionTotal = additions.toDouble();
  fields.capitalDeductionTotal = deductions.toDouble();
  // Adding the amounts here as well would count them twice, since expenseTotal already holds them.
  for (const GoldExpenseLocalRecord& record : expenses) {
    if (!record.isReversed) ++fields.expenseCount;
  }
  return VelmorantCashCapitalSummarySnapshot(fields);
}

double VelmorantCashCapitalSummarySnapshot::cashIn() const {
  return goldExactTotal(
      {m_fields.sellingTransferTotal, m_fields.paymentTotal, m_fields.capitalAdditionTotal});
}

double VelmorantCashCapitalSummarySnapshot::cashOut() const {
  return goldExactTotal({m_fields.buyingTransferTotal, m_fields.debitTotal,
                         m_fields.capitalDeductionTotal, m_fields.expenseTotal});
}

// Sums all seven terms in one go instead of subtracting cashOut() from cashIn(), since those two
// are already rounded and their difference could be off in the last digits.
double VelmorantCashCapitalSummarySnapshot::netCashFlow() const {
  return goldExactTotal({m_fields.sellingTransferTotal, m_fields.paymentTotal,
                         m_fields.capitalAdditionTotal, -m_fields.buyingTransferTotal,
                         -m_fields.debitTotal, -m_fields.capitalDeductionTotal,
                         -m_fields.expenseTotal});
}

QString VelmorantCashCapitalSummarySnapshot::cashInText() const { return figureText(cashIn()); }

QString VelmorantCashCapitalSummarySnapshot::cashOutText() const { return figureText(cashOut()); }

QString VelmorantCashCapitalSummarySnapshot::netCashFlowLabel() const {
  return QStringLiteral("Net cash ") + figureText(netCashFlow());
}

// Shows the balance from the capital summary, not one worked out from the additions and deductions
// totalled above.
QString VelmorantCashCapitalSummarySnapshot::currentCapitalLabel() const {
  return goldCurrentCapitalLabel(m_fields.capitalSummary.currentCapital);
}

// One unreversed record of any kind is enough, even when all the money nets to zero. An opening
// capital counts too, although it adds nothing to cash in or out.
bool VelmorantCashCapitalSummarySnapshot::hasActivity() const {
  return m_fields.accountMovementCount >= 1 || m_fields.capitalMovementCount >= 1 ||
         m_fields.expenseCount >= 1 || m_fields.stockSummary.buyingTransactionCount >= 1 ||
         m_fields.stockSummary.sellingTransactionCount >= 1;
}

QString VelmorantCashCapitalSummarySnapshot::statusLabel() const {
  return hasActivity() ? QStringLiteral("Cash and capital summary ready")
                       : QStringLiteral("No cash or capital activity yet");
}

// Depends on the same test as statusLabel(), so the label and the message always agree.
QString VelmorantCashCapitalSummarySnapshot::summaryMessage() const {
  if (!hasActivity()) {
    return QStringLiteral(
        "Cash and capital totals appear after purchases, sales, payments, expenses or capital "
        "movements are saved.");
  }
  return QStringLiteral(
      "This summary shows cash in, cash out, net cash flow and the latest capital balance from "
      "saved shop records. Corrections must be made through approved adjustment screens.");
}

}  // namespace velmorant
