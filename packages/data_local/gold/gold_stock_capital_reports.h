#pragma once

// The gold reports of the shop's trading day, as the report dialogs show
// them: a title, a subtitle, a readiness sentence and label/value rows.
//
// Three are reports of one business date (the stock, inventory and profit
// report, the capital, cash and expense report and the daily buying and
// selling report): built from given records, they keep the records of that
// date that are not reversed, oldest first, and total them. The fourth, the
// daily business report, is made from the stock and capital summaries of
// the whole scope. Each says whether the receipt and report outputs it
// needs are set up; a report without them is still built, with the
// sentence that it is unavailable.
//
// GoldStockCapitalReportSummaryService builds them for a scope (its build
// operations); a report is a value, built once per request and never
// updated, whose figures are recomputed from its lists on every call.
// Amounts, in rows and totals alike, read as figureText writes them, counts
// as whole numbers.

#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_report_summary_helpers.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

struct GoldStockSummary;
struct GoldCapitalSummary;

// The output contracts the gold reports look for in the receipt and report
// catalogue (the first output of each, in the catalogue's order).
namespace gold_report_contracts {
inline constexpr const char* kBuyingReceipt = "gold_customer_buying_receipt_output_contract";
inline constexpr const char* kSupplierSelling = "gold_supplier_selling_output_contract";
inline constexpr const char* kOrdinarySupplierSelling =
    "gold_ordinary_supplier_selling_output_contract";
inline constexpr const char* kProfit = "gold_profit_output_contract";
inline constexpr const char* kCapital = "gold_capital_output_contract";
inline constexpr const char* kExpense = "gold_expense_output_contract";
}  // namespace gold_report_contracts

// Gold bought and sold on one business date, the latest gold snapshot of the
// day's buys, the day's buying and selling amounts, and the profit of the
// day's sales whose bought amount is known. Ready when the buying receipt,
// a selling output (supplier or ordinary supplier) and the profit output are
// set up.
class VelmorantGoldStockInventoryProfitReport : public GoldLedgerScopedReport {
 public:
  // The report of `businessDate` from the given buys and sales, which may
  // hold reversed records and records of other dates; the outputs are the
  // scope's catalogue in the order it was read. Throws nothing.
  static VelmorantGoldStockInventoryProfitReport fromLocalRows(
      const GoldLedgerScope& scope, const QString& businessDate,
      std::vector<GoldBuyingTransactionLocalRecord> buyingTransactions,
      std::vector<GoldSellingTransactionLocalRecord> sellingTransactions,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors);

  // Normally "YYYY-MM-DD".
  const QString& businessDate() const { return m_businessDate; }
  // The day's buys and sales that are not reversed, oldest first (by their
  // entered date texts; equally dated ones in the order given).
  const std::vector<GoldBuyingTransactionLocalRecord>& buyingTransactions() const {
    return m_buyingTransactions;
  }
  const std::vector<GoldSellingTransactionLocalRecord>& sellingTransactions() const {
    return m_sellingTransactions;
  }
  // The sales the profit rows cover: every sale of the day, in that order.
  const std::vector<GoldSellingTransactionLocalRecord>& profitTransactions() const {
    return m_profitTransactions;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& buyingReceiptDescriptor() const {
    return m_buyingReceiptDescriptor;
  }
  // The supplier selling output, then the ordinary supplier selling output,
  // each when set up.
  const std::vector<GoldReceiptReportOutputLocalRecord>& sellingDescriptors() const {
    return m_sellingDescriptors;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& profitDescriptor() const {
    return m_profitDescriptor;
  }
  // "Gold stock/inventory/profit report - <business date>".
  const QString& title() const { return m_title; }
  const QString& subtitle() const { return m_subtitle; }
  const QString& statusMessage() const { return m_statusMessage; }
  // 17 rows: the business date, the counts, the gram totals, the latest
  // snapshot, the amount totals and the matched profit.
  const GoldReportRows& summaryRows() const { return m_summaryRows; }
  // "BUY <receipt>" per buy, then "SELL <id>" per sale.
  const GoldReportRows& inventoryRows() const { return m_inventoryRows; }
  // One row per profit transaction, labelled by its id.
  const GoldReportRows& profitRows() const { return m_profitRows; }

  std::int64_t inventoryRowCount() const;
  // Profit transactions without a bought amount.
  std::int64_t unmatchedProfitRowCount() const;
  double buyGrossWeightGramsTotal() const;
  double sellGrossWeightGramsTotal() const;
  double netObservedInventoryWeightGrams() const;
  // The newest snapshot of the day's buys (gold_summary::latestGoldSnapshotFromBuying);
  // none without buys.
  std::optional<QString> latestGoldSnapshotAtText() const;
  std::optional<double> latestGoldGramsSnapshot() const;
  std::optional<double> latestGoldVolumeSnapshot() const;
  // The calculated amounts.
  double buyAmountTotal() const;
  double sellAmountTotal() const;
  // The calculated amounts of the sales that have a bought amount.
  double matchedProfitSoldAmountTotal() const;
  // The bought amounts, a missing one counting 0.
  double matchedProfitBoughtAmountTotal() const;
  double matchedProfitTotal() const;
  bool sellingDescriptorReady() const { return !m_sellingDescriptors.empty(); }
  // The buying receipt and a selling output are set up.
  bool stockInventoryDescriptorReady() const;
  // ... and the profit output too.
  bool reportReady() const;

  friend bool operator==(const VelmorantGoldStockInventoryProfitReport&,
                         const VelmorantGoldStockInventoryProfitReport&) = default;

 private:
  VelmorantGoldStockInventoryProfitReport() = default;
  void fillRows();

  QString m_businessDate;
  std::vector<GoldBuyingTransactionLocalRecord> m_buyingTransactions;
  std::vector<GoldSellingTransactionLocalRecord> m_sellingTransactions;
  std::vector<GoldSellingTransactionLocalRecord> m_profitTransactions;
  std::optional<GoldReceiptReportOutputLocalRecord> m_buyingReceiptDescriptor;
  std::vector<GoldReceiptReportOutputLocalRecord> m_sellingDescriptors;
  std::optional<GoldReceiptReportOutputLocalRecord> m_profitDescriptor;
  QString m_title;
  QString m_subtitle;
  QString m_statusMessage;
  GoldReportRows m_summaryRows;
  GoldReportRows m_inventoryRows;
  GoldReportRows m_profitRows;
};

// Capital, cash and expenses of one business date: the day's capital states
// and capital movements with the capital injected and withdrawn, the
// initial and current capital, the day's expenses, and the day's customer
// and supplier payments and debits as cash movements, with inflow, outflow
// and net. Ready when the capital and the expense outputs are set up.
class VelmorantCapitalCashExpenseReport : public GoldLedgerScopedReport {
 public:
  // The report of `businessDate` from the given records, which may hold
  // reversed records and records of other dates. Throws nothing.
  static VelmorantCapitalCashExpenseReport fromLocalRows(
      const GoldLedgerScope& scope, const QString& businessDate,
      std::vector<GoldCapitalMovementLocalRecord> capitalStates,
      std::vector<GoldCapitalMovementLocalRecord> capitalMovements,
      std::vector<GoldExpenseLocalRecord> expenses,
      std::vector<GoldAccountMovementLocalRecord> accountMovements,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors);

  const QString& businessDate() const { return m_businessDate; }
  // The day's records that are not reversed, oldest first.
  const std::vector<GoldCapitalMovementLocalRecord>& capitalStates() const {
    return m_capitalStates;
  }
  const std::vector<GoldCapitalMovementLocalRecord>& capitalMovements() const {
    return m_capitalMovements;
  }
  const std::vector<GoldExpenseLocalRecord>& expenses() const { return m_expenses; }
  // The day's customer and supplier payments, debits and edits.
  const std::vector<GoldAccountMovementLocalRecord>& cashMovements() const {
    return m_cashMovements;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& capitalDescriptor() const {
    return m_capitalDescriptor;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& expenseDescriptor() const {
    return m_expenseDescriptor;
  }
  // "Capital/cash/expense report - <business date>".
  const QString& title() const { return m_title; }
  const QString& subtitle() const { return m_subtitle; }
  const QString& statusMessage() const { return m_statusMessage; }
  // 20 rows.
  const GoldReportRows& summaryRows() const { return m_summaryRows; }
  // One row per capital state, then one per capital movement, by id.
  const GoldReportRows& capitalRows() const { return m_capitalRows; }
  const GoldReportRows& cashMovementRows() const { return m_cashMovementRows; }
  const GoldReportRows& expenseRows() const { return m_expenseRows; }

  // Capital states that are initialisations.
  std::int64_t initializationCount() const;
  // Capital movements that are additions, and deductions.
  std::int64_t capitalInjectionCount() const;
  std::int64_t capitalWithdrawalCount() const;
  // The initial capital of the day's latest initialisation; none without one.
  std::optional<double> initialCapital() const;
  // The capital after the day's latest state; none without a state.
  std::optional<double> currentCapital() const;
  // Additions: payment, selling and profit amounts; deductions: payment,
  // buying and expense amounts.
  double capitalInjectionTotal() const;
  double capitalWithdrawalTotal() const;
  double expenseTotal() const;
  // The movement amounts of every payment, debit and edit of the party kind.
  double customerCashMovementTotal() const;
  double supplierCashMovementTotal() const;
  double cashMovementTotal() const;
  double transferTotal() const;
  double cashInflowTotal() const;
  double cashOutflowTotal() const;
  double netCashCapitalExpenseTotal() const;
  bool reportReady() const;

  friend bool operator==(const VelmorantCapitalCashExpenseReport&,
                         const VelmorantCapitalCashExpenseReport&) = default;

 private:
  VelmorantCapitalCashExpenseReport() = default;
  void fillRows();

  QString m_businessDate;
  std::vector<GoldCapitalMovementLocalRecord> m_capitalStates;
  std::vector<GoldCapitalMovementLocalRecord> m_capitalMovements;
  std::vector<GoldExpenseLocalRecord> m_expenses;
  std::vector<GoldAccountMovementLocalRecord> m_cashMovements;
  std::optional<GoldReceiptReportOutputLocalRecord> m_capitalDescriptor;
  std::optional<GoldReceiptReportOutputLocalRecord> m_expenseDescriptor;
  QString m_title;
  QString m_subtitle;
  QString m_statusMessage;
  GoldReportRows m_summaryRows;
  GoldReportRows m_capitalRows;
  GoldReportRows m_cashMovementRows;
  GoldReportRows m_expenseRows;
};

// The buys and sales of one business date: counts, gross grams, net grams,
// amounts and transfer/payment totals, one row per buy and per sale. Ready
// when the buying receipt and a selling output are set up.
class VelmorantDailyBuyingSellingBusinessReport : public GoldLedgerScopedReport {
 public:
  // The report of `businessDate` from the given buys and sales, which may
  // hold reversed records and records of other dates. Throws nothing.
  static VelmorantDailyBuyingSellingBusinessReport fromTransactions(
      const GoldLedgerScope& scope, const QString& businessDate,
      std::vector<GoldBuyingTransactionLocalRecord> buyingTransactions,
      std::vector<GoldSellingTransactionLocalRecord> sellingTransactions,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors);

  const QString& businessDate() const { return m_businessDate; }
  // The day's buys and sales that are not reversed, oldest first.
  const std::vector<GoldBuyingTransactionLocalRecord>& buyingTransactions() const {
    return m_buyingTransactions;
  }
  const std::vector<GoldSellingTransactionLocalRecord>& sellingTransactions() const {
    return m_sellingTransactions;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& buyingReceiptDescriptor() const {
    return m_buyingReceiptDescriptor;
  }
  const std::vector<GoldReceiptReportOutputLocalRecord>& sellingDescriptors() const {
    return m_sellingDescriptors;
  }
  // "Daily buying/selling report - <business date>".
  const QString& title() const { return m_title; }
  const QString& subtitle() const { return m_subtitle; }
  const QString& statusMessage() const { return m_statusMessage; }
  // 10 rows.
  const GoldReportRows& summaryRows() const { return m_summaryRows; }
  // Labelled by the receipt reference (two buys may share one).
  const GoldReportRows& buyingRows() const { return m_buyingRows; }
  // Labelled by the sale's id.
  const GoldReportRows& sellingRows() const { return m_sellingRows; }

  double dailyBuyGrossWeightGrams() const;
  double dailySellGrossWeightGrams() const;
  double dailyNetObservedTradeGrams() const;
  double dailyBuyAmountTotal() const;
  double dailySellAmountTotal() const;
  double dailyBuyTransferOrPaymentTotal() const;
  double dailySellTransferOrPaymentTotal() const;
  bool sellingDescriptorReady() const { return !m_sellingDescriptors.empty(); }
  // The buying receipt and a selling output are set up.
  bool reportReady() const;

  friend bool operator==(const VelmorantDailyBuyingSellingBusinessReport&,
                         const VelmorantDailyBuyingSellingBusinessReport&) = default;

 private:
  VelmorantDailyBuyingSellingBusinessReport() = default;
  void fillRows();

  QString m_businessDate;
  std::vector<GoldBuyingTransactionLocalRecord> m_buyingTransactions;
  std::vector<GoldSellingTransactionLocalRecord> m_sellingTransactions;
  std::optional<GoldReceiptReportOutputLocalRecord> m_buyingReceiptDescriptor;
  std::vector<GoldReceiptReportOutputLocalRecord> m_sellingDescriptors;
  QString m_title;
  QString m_subtitle;
  QString m_statusMessage;
  GoldReportRows m_summaryRows;
  GoldReportRows m_buyingRows;
  GoldReportRows m_sellingRows;
};

// The shop day at a glance, from the stock and capital summaries of the
// whole scope (every record that is not reversed, of any date): trade
// counts, grams and amounts, expenses, capital and the latest activity.
// Ready when a report output is set up.
class GoldDailyBusinessReportReadModel {
 public:
  // Throws nothing.
  static GoldDailyBusinessReportReadModel fromSummaries(
      const GoldStockSummary& stockSummary, const GoldCapitalSummary& capitalSummary,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors);

  // Among the outputs whose role is report: the first capital output, else
  // the first of them; none without a report output.
  const std::optional<GoldReceiptReportOutputLocalRecord>& reportDescriptor() const {
    return m_reportDescriptor;
  }
  // "Daily/business report opened for <latest activity>", or
  // "Daily/business report" when there is none.
  const QString& title() const { return m_title; }
  const QString& subtitle() const { return m_subtitle; }
  const QString& statusMessage() const { return m_statusMessage; }
  // 13 rows.
  const GoldReportRows& summaryRows() const { return m_summaryRows; }
  bool reportReady() const { return m_reportDescriptor.has_value(); }

  friend bool operator==(const GoldDailyBusinessReportReadModel&,
                         const GoldDailyBusinessReportReadModel&) = default;

 private:
  GoldDailyBusinessReportReadModel() = default;

  std::optional<GoldReceiptReportOutputLocalRecord> m_reportDescriptor;
  QString m_title;
  QString m_subtitle;
  QString m_statusMessage;
  GoldReportRows m_summaryRows;
};

}  // namespace velmorant
