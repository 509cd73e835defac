#pragma once

#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/gold/gold_party_account_summary.h"

#include <optional>
#include <vector>

namespace velmorant {

// The account summaries of a scope's gold customers and suppliers, for the
// customer and supplier balances report. The controller builds one over new
// DAOs of its store when it builds that report:
//
//   GoldPartyAccountSummaryService summaries(repository.goldPartyDao(),
//                                            repository.goldTransactionDao(),
//                                            repository.goldAccountMovementDao());
//   const auto customers = summaries.listCustomerAccountSummaries(scope);
//
// Every party of the scope is summarised, terminated ones included, and so
// is every buy, sale, payment and debit with its code, reversed ones
// included. A party's rows are those whose code equals its code without
// regard to letter case; a payment or debit counts only for the party kind
// of its movement type, so a supplier sharing a customer's code stays out
// of the customer's account. A failing read passes its error on.
//
// The accounts come from the figures every gold write keeps per party
// (gold_ledger_figures.h), merged with the party's events whose date text
// is not in the system's form. While the figures cannot answer (a file
// whose figures are to be made again) a list reads the party side's trades
// and the payments and debits once each, narrowly, and reads whole only
// the row of each party's latest event (its balance after comes from its
// prepared draft): a row the records would refuse to read fails the list
// when it is such a row. The payment and debit totals are exact sums of
// the movement amounts (each as its shortest decimal text), rounded to a
// double once, whatever order the movements come in.
class GoldPartyAccountSummaryService {
 public:
  GoldPartyAccountSummaryService(GoldPartyDao partyDao, GoldTransactionDao transactionDao,
                                 GoldAccountMovementDao accountMovementDao);

  // One summary per customer (with its buys) or supplier (with its sales),
  // sorted by gold_party_summary::compareByName.
  std::vector<GoldPartyAccountSummary> listCustomerAccountSummaries(
      const GoldLedgerScope& scope) const;
  std::vector<GoldPartyAccountSummary> listSupplierAccountSummaries(
      const GoldLedgerScope& scope) const;

  // The summary of the one customer (supplier) GoldPartyDao::getCustomerByLegacyCode
  // (getSupplierByLegacyCode) finds for the code, the same as that party's
  // in the list above; none when it finds none. Reads that party's figures
  // alone.
  std::optional<GoldPartyAccountSummary> customerAccountSummary(
      const GoldLedgerScope& scope, const QString& legacyCustomerCode) const;
  std::optional<GoldPartyAccountSummary> supplierAccountSummary(
      const GoldLedgerScope& scope, const QString& legacySupplierCode) const;

 private:
  GoldPartyDao m_partyDao;
  GoldTransactionDao m_transactionDao;
  GoldAccountMovementDao m_accountMovementDao;
};

}  // namespace velmorant
