#pragma once

// A small gold ledger of one shop for the report tests: two trading days,
// 2024-05-01 and 2024-05-02, written row by row with the gold fixture (as
// the gold writes would store them, each with the business date its write
// derived), and the receipt and report outputs written by plain SQL, as the
// catalogue import leaves them.
//
// 2024-05-02: buy R-1001 of 23.25 g (3000.00), sales of 1000.00 (bought for
// 900.00) and 800.00 (bought amount unknown), a reversed sale; a capital
// initialisation (5000), an addition (payment 100, selling 50, profit 5)
// and a deduction (payment 20, buying 30, expenses 10); an expense of 15
// and a reversed one; a customer payment of 40 and a supplier debit of 25.
// 2024-05-01: buy R-0999 of 7.75 g (1000.00) and an expense of 20.
// 2024-05-03: a reversed buy only.

#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"

#include "gold_summary_test_support.h"

#include <QDateTime>

namespace velmorant::testing {

// Rows compared by their texts, for readable failures.
inline std::vector<std::pair<QString, QString>> rowTexts(const GoldReportRows& rows) {
  std::vector<std::pair<QString, QString>> texts;
  for (const GoldReportRow& row : rows) texts.emplace_back(row.label, row.value);
  return texts;
}

inline QString todayUtc() { return QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate); }

// Every output contract a gold report looks for, and one report-role output
// of another contract that sorts before them all.
inline const QStringList& reportContracts() {
  static const QStringList contracts = {"gold_customer_buying_receipt_output_contract",
                                        "gold_supplier_selling_output_contract",
                                        "gold_ordinary_supplier_selling_output_contract",
                                        "gold_profit_output_contract",
                                        "gold_capital_output_contract",
                                        "gold_expense_output_contract",
                                        "gold_customer_ledger_output_contract",
                                        "gold_customer_master_output_contract",
                                        "gold_supplier_ledger_output_contract",
                                        "gold_supplier_master_output_contract"};
  return contracts;
}

class GoldReportLedgerTest : public GoldStoreTest {
 protected:
  GoldStockCapitalReportSummaryService service() const {
    return GoldStockCapitalReportSummaryService(
        repository.goldTransactionDao(), repository.goldAccountMovementDao(),
        repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
  }
  GoldLedgerScope scope() const {
    return {terminal.tenantId, terminal.storeId, terminal.branchId, terminal.deviceId};
  }
  VelmorantCustomerSupplierBalancesReport balances(const GoldLedgerScope& of) const {
    const GoldPartyAccountSummaryService summaries(repository.goldPartyDao(),
                                                   repository.goldTransactionDao(),
                                                   repository.goldAccountMovementDao());
    return VelmorantCustomerSupplierBalancesReport::fromSummaries(
        of, summaries.listCustomerAccountSummaries(of), summaries.listSupplierAccountSummaries(of),
        repository.goldReceiptReportDao().listOutputDescriptors(of.filter()));
  }

  // Stored as a gold write stores it: with the business date its write
  // derived from the date text (the text's own date), and reversed or not.
  template <typename Record>
  Record written(Record record, const QString& businessDate, bool reversed = false) {
    record.businessDate = businessDate;
    record.isReversed = reversed;
    ledger.insert(record);
    return record;
  }

  void buy(const QString& id, const QString& receipt, double gross, double water, const QString& at,
           double transfer, bool reversed = false, const QString& code = QStringLiteral("C-001")) {
    GoldBuyingInput::Fields fields =
        buyFields(GoldBuyingTransactionType::customerGold, gross, water, 3680, 0, transfer, 0);
    fields.legacyPartyCode = code;
    fields.legacyReceiptRefNo = receipt;
    fields.transactionAtText = at;
    fields.goldGramsSnapshot = 120.5;
    fields.goldVolumeSnapshot = 6.25;
    written(goldBuyingRecord(id, terminal, fields, this->at(0)), at.left(10), reversed);
  }
  // 7.75 g at the purity of water 0.65: the rate is the amount.
  void sale(const QString& id, double rate, std::optional<double> bought, const QString& at,
            double transfer, bool reversed = false, const QString& code = QStringLiteral("S-010")) {
    GoldSellingInput::Fields fields =
        sellFields(GoldSellingTransactionType::supplierGold, 7.75, 0.65, rate, transfer, 0);
    fields.legacySupplierCode = code;
    fields.transactionAtText = at;
    fields.amountBoughtForProfit = bought;
    written(goldSellingRecord(id, terminal, fields, this->at(0)), at.left(10), reversed);
  }
  void capital(const QString& id, GoldCapitalMovementInput::Fields fields) {
    written(goldCapitalRecord(id, terminal, fields, at(0)), fields.movementDateText.left(10));
  }
  void expense(const QString& id, double amount, const QString& at, bool reversed = false) {
    written(datedExpense(id, terminal, amount, at, this->at(0)), at.left(10), reversed);
  }
  void movement(const QString& id, GoldAccountMovementType type, const QString& code, double amount,
                double transfer, const QString& at,
                std::optional<double> gramsSnapshot = std::nullopt) {
    GoldAccountMovementInput::Fields fields = movementFields(type, code, amount);
    fields.movementAtText = at;
    fields.transferAmount = transfer;
    fields.goldGramsSnapshot = gramsSnapshot;
    written(goldAccountMovementRecord(id, terminal, fields, this->at(0)), at.left(10));
  }

  void writeLedger() {
    ledger.insert(goldCustomerRecord("cust-1", terminal,
                                     customerFields(QStringLiteral("Ama Mensah"), "C-001"), at(0)));
    ledger.insert(goldSupplierRecord(
        "sup-1", terminal, supplierFields(QStringLiteral("Kofi Boateng"), "S-010"), at(0)));

    buy("buy-old", "R-0999", 7.75, 0.65, "2024-05-01T15:00:00.000Z", 0);
    buy("buy-1", "R-1001", 23.25, 1.95, "2024-05-02T09:00:00.000Z", 500);
    // The reversed rows belong to parties without a master.
    buy("buy-reversed", "R-1002", 7.75, 0.65, "2024-05-03T09:00:00.000Z", 0, true, "C-009");
    sale("sale-2", 2944, std::nullopt, "2024-05-02T11:00:00.000Z", 0);
    sale("sale-1", 3680, 900, "2024-05-02T10:00:00.000Z", 400);
    sale("sale-reversed", 3680, 100, "2024-05-02T12:00:00.000Z", 0, true, "S-099");

    GoldCapitalMovementInput::Fields init =
        capitalFields(GoldCapitalMovementType::initialization, "2024-05-02T08:00:00.000Z");
    init.openingCurrentCapital = 0;
    capital("cap-init", init);
    GoldCapitalMovementInput::Fields addition =
        capitalFields(GoldCapitalMovementType::addition, "2024-05-02T12:00:00.000Z");
    addition.openingCurrentCapital = 5000;
    addition.paymentAmount = 100;
    addition.sellingAmount = 50;
    addition.profitAmount = 5;
    capital("cap-add", addition);
    GoldCapitalMovementInput::Fields deduction =
        capitalFields(GoldCapitalMovementType::deduction, "2024-05-02T16:00:00.000Z");
    deduction.openingCurrentCapital = 5155;
    deduction.paymentAmount = 20;
    deduction.buyingAmount = 30;
    deduction.expenseAmount = 10;
    capital("cap-ded", deduction);

    expense("exp-old", 20, "2024-05-01 09:00:00");
    expense("exp-1", 15, "2024-05-02 13:00:00");
    expense("exp-reversed", 99, "2024-05-02 13:30:00", true);
    movement("mv-pay", GoldAccountMovementType::customerPayment, "C-001", 40, 10,
             "2024-05-02T14:00:00.000Z");
    movement("mv-debit", GoldAccountMovementType::supplierDebit, "S-010", 25, 0,
             "2024-05-02T15:00:00.000Z", 3.5);
  }

  // One output per contract (receipt role unless a report role is asked).
  void writeOutputs(const QStringList& contracts, const QStringList& reportRoles = {}) {
    store.connection().exec("DELETE FROM gold_receipt_report_outputs");
    int n = 0;
    for (const QString& contract : contracts) {
      GoldReceiptReportOutputDescriptor::Fields fields = outputDescriptorFields(contract);
      if (reportRoles.contains(contract)) fields.outputRole = GoldReceiptReportOutputRole::report;
      ledger.insert(goldOutputRecord(QStringLiteral("out-%1").arg(++n), terminal, fields, at(0)));
    }
  }
};

}  // namespace velmorant::testing
