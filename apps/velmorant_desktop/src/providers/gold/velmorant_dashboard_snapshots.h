#pragma once

#include "providers/gold/gold_summary_figures.h"

#include "data_local/gold/gold_local_records_fwd.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace velmorant {

// The figures of the gold dashboard and of the cash and capital panel. The
// controller builds them afresh on every rebuild from the gold records and
// summary figures it has just read; they keep no reference to the store.
//
// Shared rules: a reversed record counts nowhere; customer payments and
// supplier payments received are payments and every other account movement
// is a debit; a movement is worth its movement amount plus its transfer
// amount; money texts have exactly two decimals. Every total is the exact
// sum of its amounts rounded to a double once (goldExactTotal) and shown
// rounded half away from zero from that exact sum (figureText).

// Today's trade on this terminal's local calendar.
class VelmorantDashboardTodayTotalsSnapshot {
 public:
  struct Fields {
    std::int64_t buyingCount = 0;
    double buyingGrossWeightGrams = 0;
    double buyingAmountTotal = 0;  // calculated amounts
    std::int64_t sellingCount = 0;
    double sellingGrossWeightGrams = 0;
    double sellingAmountTotal = 0;
    std::int64_t accountMovementCount = 0;

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit VelmorantDashboardTodayTotalsSnapshot(const Fields& fields) : m_fields(fields) {}

  // Counts and sums the records of today: today is the local calendar day of
  // the process clock's current time. A record's day is that of its business
  // date, or, when the business date gives none, that of its event text (the
  // transaction time of a buy or sale, the movement time of a payment or
  // debit); see velmorantLocalDayOfText.
  static VelmorantDashboardTodayTotalsSnapshot fromLocalReadModels(
      const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
      const std::vector<GoldBuyingTransactionLocalRecord>& buyingRecords,
      const std::vector<GoldSellingTransactionLocalRecord>& sellingRecords);
  // The same for the local day `today` ("2026-03-02"); the records may be
  // any that include that day's (those of other days are left out).
  static VelmorantDashboardTodayTotalsSnapshot fromLocalReadModels(
      const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
      const std::vector<GoldBuyingTransactionLocalRecord>& buyingRecords,
      const std::vector<GoldSellingTransactionLocalRecord>& sellingRecords, const QString& today);

  std::int64_t buyingCount() const { return m_fields.buyingCount; }
  double buyingGrossWeightGrams() const { return m_fields.buyingGrossWeightGrams; }
  double buyingAmountTotal() const { return m_fields.buyingAmountTotal; }
  std::int64_t sellingCount() const { return m_fields.sellingCount; }
  double sellingGrossWeightGrams() const { return m_fields.sellingGrossWeightGrams; }
  double sellingAmountTotal() const { return m_fields.sellingAmountTotal; }
  // The totals as the dashboard shows them, two decimals (figureText).
  QString buyingGrossWeightGramsText() const;
  QString buyingAmountTotalText() const;
  QString sellingGrossWeightGramsText() const;
  QString sellingAmountTotalText() const;
  std::int64_t accountMovementCount() const { return m_fields.accountMovementCount; }

  // A buy, a sale or a payment/debit today.
  bool hasTodayActivity() const;

  friend bool operator==(const VelmorantDashboardTodayTotalsSnapshot&,
                         const VelmorantDashboardTodayTotalsSnapshot&) = default;

 private:
  Fields m_fields;
};

// Gold held and the money that has gone in and out of the shop.
class VelmorantDashboardExposureSnapshot {
 public:
  VelmorantDashboardExposureSnapshot(const GoldStockSummaryFigures& stockSummary, double cashIn,
                                     double cashOut)
      : m_stockSummary(stockSummary), m_cashIn(cashIn), m_cashOut(cashOut) {}

  // Cash in: money taken for sales plus the payments; cash out: money paid
  // for buys plus the expense total plus the debits.
  static VelmorantDashboardExposureSnapshot fromLocalReadModels(
      const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
      const GoldCapitalSummaryFigures& capitalSummary, const GoldStockSummaryFigures& stockSummary);

  const GoldStockSummaryFigures& stockSummary() const { return m_stockSummary; }
  double cashIn() const { return m_cashIn; }
  double cashOut() const { return m_cashOut; }
  // Gross grams bought minus gross grams sold.
  double netGoldWeightGrams() const;
  // Cash in minus cash out.
  double cashBalance() const;
  // Both as the dashboard shows them, two decimals (figureText).
  QString netGoldWeightGramsText() const;
  QString cashBalanceText() const;

  friend bool operator==(const VelmorantDashboardExposureSnapshot&,
                         const VelmorantDashboardExposureSnapshot&) = default;

 private:
  GoldStockSummaryFigures m_stockSummary;
  double m_cashIn;
  double m_cashOut;
};

// Whether the shop's data is safe: the sync queue and the last backup run.
// Filled by the controller.
class VelmorantDashboardProtectionSnapshot {
 public:
  struct Fields {
    std::int64_t queuedCount = 0;
    std::int64_t alertCount = 0;
    std::int64_t reviewRequiredCount = 0;  // sync tasks held for a manager's review
    QString documentsBackupStatus{};       // "OK", "Failed" or "Not run today"
    QString removableDriveBackupStatus{};  // "OK", "Failed", "No drive" or "Not checked"

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit VelmorantDashboardProtectionSnapshot(Fields fields) : m_fields(std::move(fields)) {}

  std::int64_t queuedCount() const { return m_fields.queuedCount; }
  std::int64_t alertCount() const { return m_fields.alertCount; }
  std::int64_t reviewRequiredCount() const { return m_fields.reviewRequiredCount; }
  const QString& documentsBackupStatus() const { return m_fields.documentsBackupStatus; }
  const QString& removableDriveBackupStatus() const { return m_fields.removableDriveBackupStatus; }

  // The one-line backup state: "Documents and pendrive backups ready",
  // "Documents backup ready", "Documents backup failed" or "Backup not run
  // yet".
  QString backupHeadline() const;

  friend bool operator==(const VelmorantDashboardProtectionSnapshot&,
                         const VelmorantDashboardProtectionSnapshot&) = default;

 private:
  Fields m_fields;
};

// The cash and capital panel: where the shop's cash came from and went to.
class VelmorantCashCapitalSummarySnapshot {
 public:
  struct Fields {
    GoldStockSummaryFigures stockSummary{};
    GoldCapitalSummaryFigures capitalSummary{};
    // Records that are not reversed.
    std::int64_t accountMovementCount = 0;
    std::int64_t capitalMovementCount = 0;
    std::int64_t expenseCount = 0;
    double sellingTransferTotal = 0;  // the stock summary's
    double buyingTransferTotal = 0;   // the stock summary's
    double paymentTotal = 0;
    double debitTotal = 0;
    // Additions: payment + selling + profit amounts; deductions: payment +
    // buying + expense amounts. An opening (initialisation) is in neither.
    double capitalAdditionTotal = 0;
    double capitalDeductionTotal = 0;
    double expenseTotal = 0;  // the capital summary's

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit VelmorantCashCapitalSummarySnapshot(const Fields& fields) : m_fields(fields) {}

  static VelmorantCashCapitalSummarySnapshot fromLocalReadModels(
      const std::vector<GoldAccountMovementLocalRecord>& accountMovements,
      const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements,
      const GoldCapitalSummaryFigures& capitalSummary,
      const std::vector<GoldExpenseLocalRecord>& expenses,
      const GoldStockSummaryFigures& stockSummary);

  const GoldStockSummaryFigures& stockSummary() const { return m_fields.stockSummary; }
  const GoldCapitalSummaryFigures& capitalSummary() const { return m_fields.capitalSummary; }
  std::int64_t accountMovementCount() const { return m_fields.accountMovementCount; }
  std::int64_t capitalMovementCount() const { return m_fields.capitalMovementCount; }
  std::int64_t expenseCount() const { return m_fields.expenseCount; }
  double sellingTransferTotal() const { return m_fields.sellingTransferTotal; }
  double buyingTransferTotal() const { return m_fields.buyingTransferTotal; }
  double paymentTotal() const { return m_fields.paymentTotal; }
  double debitTotal() const { return m_fields.debitTotal; }
  double capitalAdditionTotal() const { return m_fields.capitalAdditionTotal; }
  double capitalDeductionTotal() const { return m_fields.capitalDeductionTotal; }
  double expenseTotal() const { return m_fields.expenseTotal; }

  // Sales money + payments + capital added.
  double cashIn() const;
  // Purchase money + debits + capital withdrawn + expenses.
  double cashOut() const;
  double netCashFlow() const;
  // Cash in and cash out with two decimals (figureText).
  QString cashInText() const;
  QString cashOutText() const;
  // "Net cash " and the net cash flow with two decimals.
  QString netCashFlowLabel() const;
  // "Current capital " and the capital summary's current capital with two
  // decimals, or "Current capital not set".
  QString currentCapitalLabel() const;
  // Any account movement, capital movement, expense, buy or sale.
  bool hasActivity() const;
  QString statusLabel() const;
  QString summaryMessage() const;

  friend bool operator==(const VelmorantCashCapitalSummarySnapshot&,
                         const VelmorantCashCapitalSummarySnapshot&) = default;

 private:
  Fields m_fields;
};

}  // namespace velmorant
