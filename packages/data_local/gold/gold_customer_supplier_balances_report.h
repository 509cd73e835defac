#pragma once

// The balances of every gold customer and supplier of a scope, over their
// whole history: counts, balance, payment, debit and legacy totals, the
// party with the largest balance, and one row per customer and supplier,
// the largest balances first. The controller lists the party account
// summaries (GoldPartyAccountSummaryService) and the scope's outputs and
// builds the report from them:
//
//   const auto report = VelmorantCustomerSupplierBalancesReport::fromSummaries(
//       scope, summaries.listCustomerAccountSummaries(scope),
//       summaries.listSupplierAccountSummaries(scope),
//       repository.goldReceiptReportDao().listOutputDescriptors(scope.filter()));
//
// A value built once per request; its figures are recomputed from its lists
// on every call. Counts as whole numbers; every amount, a party's row as
// well as a total (an exact sum, gold_exact_amount.h), reads as figureText
// writes it, so the rows shown add up to the total beside them.

#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_report_summary_helpers.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

class VelmorantCustomerSupplierBalancesReport : public GoldLedgerScopedReport {
 public:
  // Sorts copies of both lists by gold_party_summary::compareByBalanceThenName
  // and picks the ledger and master outputs of customers and suppliers.
  // Throws nothing.
  static VelmorantCustomerSupplierBalancesReport fromSummaries(
      const GoldLedgerScope& scope, const std::vector<GoldPartyAccountSummary>& customerSummaries,
      const std::vector<GoldPartyAccountSummary>& supplierSummaries,
      const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors);

  // The largest absolute balances first, equal ones by name, then code.
  const std::vector<GoldPartyAccountSummary>& customerSummaries() const {
    return m_customerSummaries;
  }
  const std::vector<GoldPartyAccountSummary>& supplierSummaries() const {
    return m_supplierSummaries;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& customerLedgerDescriptor() const {
    return m_customerLedgerDescriptor;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& customerMasterDescriptor() const {
    return m_customerMasterDescriptor;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& supplierLedgerDescriptor() const {
    return m_supplierLedgerDescriptor;
  }
  const std::optional<GoldReceiptReportOutputLocalRecord>& supplierMasterDescriptor() const {
    return m_supplierMasterDescriptor;
  }
  // "Customer/supplier balances report".
  const QString& title() const { return m_title; }
  const QString& subtitle() const { return m_subtitle; }
  const QString& statusMessage() const { return m_statusMessage; }
  // 14 rows.
  const GoldReportRows& summaryRows() const { return m_summaryRows; }
  // "<name> / <code>": "balance ... | opening ... | transactions ... |
  // payments ... | debits ... | latest <date text or none>".
  const GoldReportRows& customerRows() const { return m_customerRows; }
  const GoldReportRows& supplierRows() const { return m_supplierRows; }

  std::int64_t partyCount() const;
  // Balances other than 0 (a balance that is not a number counts).
  std::int64_t nonZeroCustomerBalanceCount() const;
  std::int64_t nonZeroSupplierBalanceCount() const;
  std::int64_t nonZeroPartyBalanceCount() const;
  double customerBalanceTotal() const;
  double supplierBalanceTotal() const;
  double netPartyBalanceTotal() const;
  double customerPaymentTotal() const;
  double supplierPaymentTotal() const;
  double customerDebitTotal() const;
  double supplierDebitTotal() const;
  double customerLegacyDebitTotal() const;
  double supplierLegacyDebitTotal() const;
  double customerLegacyCreditTotal() const;
  double supplierLegacyCreditTotal() const;
  // The party of the largest absolute balance, customers met before
  // suppliers (a later party only when strictly larger); none without one.
  std::optional<GoldPartyAccountSummary> largestBalanceParty() const;
  // The ledger and master outputs of both customers and suppliers are set up.
  bool reportReady() const;

  friend bool operator==(const VelmorantCustomerSupplierBalancesReport&,
                         const VelmorantCustomerSupplierBalancesReport&) = default;

 private:
  VelmorantCustomerSupplierBalancesReport() = default;
  void fillRows();

  std::vector<GoldPartyAccountSummary> m_customerSummaries;
  std::vector<GoldPartyAccountSummary> m_supplierSummaries;
  std::optional<GoldReceiptReportOutputLocalRecord> m_customerLedgerDescriptor;
  std::optional<GoldReceiptReportOutputLocalRecord> m_customerMasterDescriptor;
  std::optional<GoldReceiptReportOutputLocalRecord> m_supplierLedgerDescriptor;
  std::optional<GoldReceiptReportOutputLocalRecord> m_supplierMasterDescriptor;
  QString m_title;
  QString m_subtitle;
  QString m_statusMessage;
  GoldReportRows m_summaryRows;
  GoldReportRows m_customerRows;
  GoldReportRows m_supplierRows;
};

}  // namespace velmorant
