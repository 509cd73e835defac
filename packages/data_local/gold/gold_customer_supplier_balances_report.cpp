/*
 * Builds the finished balances report from two lists of party summaries and the scope's output
 * descriptors. fromSummaries copies and sorts the lists, looks up four descriptors, picks the
 * status message from them and calls fillRows last. The figure methods read the stored lists anew
 * on each call, while the text rows are made once, from the lists as they stood then. Code that
 * changes a list after that point must fill the rows again, or the rows and the figures drift
 * apart.
 */
#include "data_local/gold/gold_customer_supplier_balances_report.h"

#include "core_domain/number_text.h"
#include "data_local/gold/gold_exact_amount.h"

#include <cmath>

namespace velmorant {

namespace {

using gold_summary::outputOf;

// The comparison is exact, with no tolerance: a balance of 0.001 counts, while -0.0 equals 0 and
// does not.
std::int64_t nonZeroBalances(const std::vector<GoldPartyAccountSummary>& summaries) {
  std::int64_t n = 0;
  for (const auto& summary : summaries) {
    // NaN is not 0 either.
    if (!(summary.currentBalance == 0)) ++n;
  }
  return n;
}

// Rows keep the order of the list passed in, so the caller must sort it first. An empty list gives
// no rows.
GoldReportRows partyRows(const std::vector<GoldPartyAccountSummary>& summaries) {
  GoldReportRows rows;
  rows.reserve(summaries.size());
  for (const auto& party : summaries) {
    // The code stands beside the name so that two parties with the same name can be told apart. A
    // party without a latest event reads "latest none".
    rows.push_back({party.displayName + QStringLiteral(" / ") + party.legacyPartyCode,
                    QStringLiteral("balance ") + figureText(party.currentBalance) +
                        QStringLiteral(" | opening ") + figureText(party.openingBalance) +
                        QStringLiteral(" | transactions ") +
                        QString::number(party.transactionCount) + QStringLiteral(" | payments ") +
                        figureText(party.paymentTotal) + QStringLiteral(" | debits ") +
                        figureText(party.debitTotal) + QStringLiteral(" | latest ") +
                        party.latestEventAt.value_or(QStringLiteral("none"))});
  }
  return rows;
}

}  // namespace

VelmorantCustomerSupplierBalancesReport VelmorantCustomerSupplierBalancesReport::fromSummaries(
    const GoldLedgerScope& scope, const std::vector<GoldPartyAccountSummary>& customerSummaries,
    const std::vector<GoldPartyAccountSummary>& supplierSummaries,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors) {
  VelmorantCustomerSupplierBalancesReport report;
  report.m_scope = scope;
  report.m_customerSummaries = customerSummaries;
  // Sorts the member copy, so the caller's list keeps its order. It has to happen before fillRows,
  // which writes the party rows in list order.
  gold_party_summary::sortByBalanceThenName(report.m_customerSummaries);
  report.m_supplierSummaries = supplierSummaries;
  gold_party_summary::sortByBalanceThenName(report.m_supplierSummaries);
  // A descriptor left empty does not stop the build. It makes reportReady() false, which selects
  // the "unavailable" message below.
  report.m_customerLedgerDescriptor =
      outputOf(outputDescriptors, "gold_customer_ledger_output_contract");
  report.m_customerMasterDescriptor =
      outputOf(outputDescriptors, "gold_customer_master_output_contract");
  report.m_supplierLedgerDescriptor =
      outputOf(outputDescriptors, "gold_supplier_ledger_output_contract");
  report.m_supplierMasterDescriptor =
      outputOf(outputDescriptors, "gold_supplier_master_output_contract");
  report.m_title = QStringLiteral("Customer/supplier balances report");
  report.m_subtitle = QStringLiteral("Review customer and supplier balances, payments and debits.");
  // reportReady() reads the four descriptors, so the message can be chosen only after they are
  // set. The choice affects this text alone: the rows are filled in either case.
  report.m_statusMessage =
      report.reportReady()
          ? QStringLiteral(
                "Customer and supplier balance report is ready for review. Opening it "
                "will not change account records.")
          : QStringLiteral(
                "Customer and supplier balance report is unavailable until report "
                "setup is complete.");
  // Must stay after both lists are stored and sorted; run earlier, it would write zero counts and
  // no party rows.
  report.fillRows();
  return report;
}

// Adds the lengths of the lists without matching codes between them: 3 customers and 2 suppliers
// give 5, even if one party is in both lists.
std::int64_t VelmorantCustomerSupplierBalancesReport::partyCount() const {
  return static_cast<std::int64_t>(m_customerSummaries.size() + m_supplierSummaries.size());
}

std::int64_t VelmorantCustomerSupplierBalancesReport::nonZeroCustomerBalanceCount() const {
  return nonZeroBalances(m_customerSummaries);
}

std::int64_t VelmorantCustomerSupplierBalancesReport::nonZeroSupplierBalanceCount() const {
  return nonZeroBalances(m_supplierSummaries);
}

std::int64_t VelmorantCustomerSupplierBalancesReport::nonZeroPartyBalanceCount() const {
  return nonZeroCustomerBalanceCount() + nonZeroSupplierBalanceCount();
}

double VelmorantCustomerSupplierBalancesReport::customerBalanceTotal() const {
  return gold_party_summary::sumCurrentBalance(m_customerSummaries);
}

double VelmorantCustomerSupplierBalancesReport::supplierBalanceTotal() const {
  return gold_party_summary::sumCurrentBalance(m_supplierSummaries);
}

// Adds the two totals with their signs; it does not subtract suppliers from customers. Totals of
// 150 and -40 give 110, not 190.
double VelmorantCustomerSupplierBalancesReport::netPartyBalanceTotal() const {
  return goldExactTotal({customerBalanceTotal(), supplierBalanceTotal()});
}

double VelmorantCustomerSupplierBalancesReport::customerPaymentTotal() const {
  return gold_party_summary::sumPayment(m_customerSummaries);
}

double VelmorantCustomerSupplierBalancesReport::supplierPaymentTotal() const {
  return gold_party_summary::sumPayment(m_supplierSummaries);
}

double VelmorantCustomerSupplierBalancesReport::customerDebitTotal() const {
  return gold_party_summary::sumDebit(m_customerSummaries);
}

double VelmorantCustomerSupplierBalancesReport::supplierDebitTotal() const {
  return gold_party_summary::sumDebit(m_supplierSummaries);
}

// The four legacy totals have no summary rows of their own: fillRows joins the customer and
// supplier figures into one debit row and one credit row.
double VelmorantCustomerSupplierBalancesReport::customerLegacyDebitTotal() const {
  return gold_party_summary::sumLegacyDebit(m_customerSummaries);
}

double VelmorantCustomerSupplierBalancesReport::supplierLegacyDebitTotal() const {
  return gold_party_summary::sumLegacyDebit(m_supplierSummaries);
}

double VelmorantCustomerSupplierBalancesReport::customerLegacyCreditTotal() const {
  return gold_party_summary::sumLegacyCredit(m_customerSummaries);
}

double VelmorantCustomerSupplierBalancesReport::supplierLegacyCreditTotal() const {
  return gold_party_summary::sumLegacyCredit(m_supplierSummaries);
}

// Compares sizes without sign but returns the party with its signed balance. With customers at -50
// and 30 and a supplier at 50, the customer at -50 is kept, because 50 > 50 is false.
std::optional<GoldPartyAccountSummary>
VelmorantCustomerSupplierBalancesReport::largestBalanceParty() const {
  const GoldPartyAccountSummary* largest = nullptr;
  // Walks pointers to the member lists, not copies of them, so that "largest" still points at a
  // living party when it is copied on return.
  for (const auto* parties : {&m_customerSummaries, &m_supplierSummaries}) {
    for (const auto& party : *parties) {
      if (largest == nullptr ||
          std::fabs(party.currentBalance) > std::fabs(largest->currentBalance)) {
        largest = &party;
      }
    }
  }
  if (largest == nullptr) return std::nullopt;
  return *largest;
}

// Looks at the descriptors alone: a scope without a single party is still ready once the four are
// present.
bool VelmorantCustomerSupplierBalancesReport::reportReady() const {
  return m_customerLedgerDescriptor.has_value() && m_customerMasterDescriptor.has_value() &&
         m_supplierLedgerDescriptor.has_value() && m_supplierMasterDescriptor.has_value();
}

// Assigns whole row lists instead of appending, so a second call replaces the rows and does not
// double them.
void VelmorantCustomerSupplierBalancesReport::fillRows() {
  const std::optional<GoldPartyAccountSummary> largest = largestBalanceParty();
  // The order here is the order of the rows, and the header states their number, so adding or
  // removing one means changing that comment too. Joined rows sum both sides: legacy debits of
  // 12.5 and 7.5 make one total of 20.
  m_summaryRows = {
      {QStringLiteral("Customer party count"),
       QString::number(static_cast<std::int64_t>(m_customerSummaries.size()))},
      {QStringLiteral("Supplier party count"),
       QString::number(static_cast<std::int64_t>(m_supplierSummaries.size()))},
      {QStringLiteral("Total party count"), QString::number(partyCount())},
      {QStringLiteral("Non-zero party balance count"), QString::number(nonZeroPartyBalanceCount())},
      {QStringLiteral("Customer balance total"), figureText(customerBalanceTotal())},
      {QStringLiteral("Supplier balance total"), figureText(supplierBalanceTotal())},
      {QStringLiteral("Net party balance total"), figureText(netPartyBalanceTotal())},
      {QStringLiteral("Customer payment total"), figureText(customerPaymentTotal())},
      {QStringLiteral("Supplier payment total"), figureText(supplierPaymentTotal())},
      {QStringLiteral("Customer debit total"), figureText(customerDebitTotal())},
      {QStringLiteral("Supplier debit total"), figureText(supplierDebitTotal())},
      {QStringLiteral("Legacy debit total"),
       figureText(goldExactTotal({customerLegacyDebitTotal(), supplierLegacyDebitTotal()}))},
      {QStringLiteral("Legacy credit total"),
       figureText(goldExactTotal({customerLegacyCreditTotal(), supplierLegacyCreditTotal()}))},
      {QStringLiteral("Largest balance party"),
       largest ? largest->displayName + QStringLiteral(" / ") + largest->legacyPartyCode +
                     QStringLiteral(" / ") + figureText(largest->currentBalance)
               : QStringLiteral("none")},
  };
  m_customerRows = partyRows(m_customerSummaries);
  m_supplierRows = partyRows(m_supplierSummaries);
}

}  // namespace velmorant
