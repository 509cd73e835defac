#pragma once

// Gold reads of one scope of a shop's file, through the repository given
// rather than the controller's running scope: the controller's own reads
// (velmorant_controller_gold_reads.cpp) and the counts of what a shop holds
// (providers/shop_holdings.h) share them.

#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/store/store_scope_filter.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"

#include <vector>

namespace velmorant {

class PosRepository;

// The accounts of those parties, one per party in the list's order, as
// VelmorantController::goldCustomerAccounts and goldSupplierAccounts give
// them.
std::vector<GoldPartyAccountSummary> goldCustomerAccountsIn(
    const PosRepository& repository, const GoldLedgerScope& scope,
    const std::vector<GoldCustomerLocalRecord>& customers);
std::vector<GoldPartyAccountSummary> goldSupplierAccountsIn(
    const PosRepository& repository, const GoldLedgerScope& scope,
    const std::vector<GoldSupplierLocalRecord>& suppliers);

// The cash and capital summary of the scope, as
// VelmorantController::goldCashCapitalSummarySnapshot gives it.
VelmorantCashCapitalSummarySnapshot goldCashCapitalSummaryIn(const PosRepository& repository,
                                                             const StoreScopeFilter& filter,
                                                             const GoldLedgerScope& scope);

}  // namespace velmorant
