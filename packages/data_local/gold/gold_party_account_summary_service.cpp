#include "data_local/gold/gold_party_account_summary_service.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"

namespace velmorant {

namespace {

// One dated event of a party's account and the balance after it.
struct BalanceEvent {
  GoldDateText at;
  double balanceAfter;
};

// The latest event: a later one replaces the one kept only when it is
// strictly newer, so among equally new events the first met stays.
class LatestEvent {
 public:
  void offer(const QString& at, double balanceAfter) {
    GoldDateText date(at);
    if (!m_latest || date.compare(m_latest->at) > 0) {
      m_latest = BalanceEvent{std::move(date), balanceAfter};
    }
  }
  const std::optional<BalanceEvent>& latest() const { return m_latest; }

 private:
  std::optional<BalanceEvent> m_latest;
};

template <typename Master>
GoldPartyAccountSummary summaryOf(const Master& master, const QString& code,
                                  std::int64_t transactionCount, const LatestEvent& events,
                                  const std::vector<GoldAccountMovementLocalRecord>& movements) {
  GoldPartyAccountSummary summary;
  summary.legacyPartyCode = code;
  summary.displayName = master.displayName();
  summary.openingBalance = master.legacyBalanceAmount().value_or(0);
  summary.legacyDebitAmount = master.legacyDebitAmount().value_or(0);
  summary.legacyCreditAmount = master.legacyCreditAmount().value_or(0);
  summary.transactionCount = transactionCount;
  for (const auto& movement : movements) {
    const GoldAccountMovementInput& input = movement.draft.input();
    switch (input.typeFields().balanceOperation) {
      case GoldAccountBalanceOperation::subtractAmount:
        summary.paymentTotal += input.movementAmount();
        break;
      case GoldAccountBalanceOperation::addAmount:
        summary.debitTotal += input.movementAmount();
        break;
      case GoldAccountBalanceOperation::explicitBalanceAfter:
        break;
    }
  }
  if (const auto& latest = events.latest()) {
    summary.currentBalance = latest->balanceAfter;
    summary.latestEventAt = latest->at.text();
  } else {
    summary.currentBalance = master.legacyBalanceAmount().value_or(0);
  }
  return summary;
}

std::vector<GoldAccountMovementLocalRecord> movementsOfKind(
    std::vector<GoldAccountMovementLocalRecord> movements, GoldAccountMovementPartyKind kind) {
  std::erase_if(movements, [kind](const GoldAccountMovementLocalRecord& movement) {
    return movement.draft.input().typeFields().partyKind != kind;
  });
  return movements;
}

void offerMovements(LatestEvent& events,
                    const std::vector<GoldAccountMovementLocalRecord>& movements) {
  for (const auto& movement : movements) {
    events.offer(movement.draft.input().movementAtText(), movement.draft.balanceAfter());
  }
}

}  // namespace

GoldPartyAccountSummaryService::GoldPartyAccountSummaryService(
    GoldPartyDao partyDao, GoldTransactionDao transactionDao,
    GoldAccountMovementDao accountMovementDao)
    : m_partyDao(partyDao),
      m_transactionDao(transactionDao),
      m_accountMovementDao(accountMovementDao) {}

std::vector<GoldPartyAccountSummary> GoldPartyAccountSummaryService::listCustomerAccountSummaries(
    const GoldLedgerScope& scope) const {
  const StoreScopeFilter filter = scope.filter();
  std::vector<GoldPartyAccountSummary> summaries;
  for (const GoldCustomerLocalRecord& record : m_partyDao.listCustomers(filter)) {
    const QString& code = record.customer.legacyCustomerCode();
    const auto buys = m_transactionDao.listBuyingTransactionsForParty(code, filter);
    const auto movements = movementsOfKind(
        m_accountMovementDao.listAccountMovementsForParty(code, filter),
        GoldAccountMovementPartyKind::customer);
    LatestEvent events;
    for (const auto& buy : buys) {
      events.offer(buy.draft.input().transactionAtText(), buy.draft.customerBalanceAfter());
    }
    offerMovements(events, movements);
    summaries.push_back(summaryOf(record.customer, code,
                                  static_cast<std::int64_t>(buys.size()), events, movements));
  }
  gold_party_summary::sortByName(summaries);
  return summaries;
}

std::vector<GoldPartyAccountSummary> GoldPartyAccountSummaryService::listSupplierAccountSummaries(
    const GoldLedgerScope& scope) const {
  const StoreScopeFilter filter = scope.filter();
  std::vector<GoldPartyAccountSummary> summaries;
  for (const GoldSupplierLocalRecord& record : m_partyDao.listSuppliers(filter)) {
    const QString& code = record.supplier.legacySupplierCode();
    const auto sales = m_transactionDao.listSellingTransactionsForSupplier(code, filter);
    const auto movements = movementsOfKind(
        m_accountMovementDao.listAccountMovementsForParty(code, filter),
        GoldAccountMovementPartyKind::supplier);
    LatestEvent events;
    for (const auto& sale : sales) {
      events.offer(sale.draft.input().transactionAtText(), sale.draft.supplierBalanceAfter());
    }
    offerMovements(events, movements);
    summaries.push_back(summaryOf(record.supplier, code,
                                  static_cast<std::int64_t>(sales.size()), events, movements));
  }
  gold_party_summary::sortByName(summaries);
  return summaries;
}

}  // namespace velmorant
