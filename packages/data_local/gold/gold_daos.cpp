/*
 * Covers the reading side of the gold DAOs and the repository getters that create them. A getter
 * wraps the repository's store in a new DAO, and a read on that DAO goes straight to the matching
 * store method with the caller's scope. The DAO keeps only a pointer, so the store must outlive
 * it. Results come back by value and remain usable after the DAO is gone.
 */
#include "data_local/gold/gold_daos.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

namespace velmorant {

// The limit is handed to the store and not applied to a finished list here. No limit and a limit
// of 0 are different requests: nullopt goes on as "not set", 0 as a number.
std::vector<GoldCustomerLocalRecord> GoldPartyDao::listCustomers(
    const StoreScopeFilter& scope, std::optional<std::size_t> limit) const {
  return m_store->getGoldCustomers(scope, limit);
}

std::vector<GoldSupplierLocalRecord> GoldPartyDao::listSuppliers(
    const StoreScopeFilter& scope, std::optional<std::size_t> limit) const {
  return m_store->getGoldSuppliers(scope, limit);
}

// Buys and sales are separate reads with separate record types. Nothing here merges them, so a
// caller that wants one timeline must combine and order the two lists itself.
std::vector<GoldBuyingTransactionLocalRecord> GoldTransactionDao::listBuyingTransactions(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldBuyingTransactions(scope);
}

std::vector<GoldSellingTransactionLocalRecord> GoldTransactionDao::listSellingTransactions(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldSellingTransactions(scope);
}

// Buys are narrowed by a party code, sales by a supplier code. The code is passed on unaltered, so
// a stray space would reach the store too.
std::vector<GoldBuyingTransactionLocalRecord> GoldTransactionDao::listBuyingTransactionsForParty(
    const QString& partyCode, const StoreScopeFilter& scope) const {
  return m_store->getGoldBuyingTransactionsForParty(partyCode, scope);
}

std::vector<GoldSellingTransactionLocalRecord>
GoldTransactionDao::listSellingTransactionsForSupplier(const QString& supplierCode,
                                                       const StoreScopeFilter& scope) const {
  return m_store->getGoldSellingTransactionsForSupplier(supplierCode, scope);
}

std::vector<GoldAccountMovementLocalRecord> GoldAccountMovementDao::listAccountMovements(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldAccountMovements(scope);
}

std::vector<GoldAccountMovementLocalRecord> GoldAccountMovementDao::listAccountMovementsForParty(
    const QString& partyCode, const StoreScopeFilter& scope) const {
  return m_store->getGoldAccountMovementsForParty(partyCode, scope);
}

std::vector<GoldExpenseLocalRecord> GoldExpenseCapitalDao::listExpenses(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldExpenses(scope);
}

std::vector<GoldExpenseCategoryLocalRecord> GoldExpenseCapitalDao::listExpenseCategories(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldExpenseCategories(scope);
}

std::vector<GoldCapitalMovementLocalRecord> GoldExpenseCapitalDao::listCapitalMovements(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldCapitalMovements(scope);
}

// States and movements share one record type, so the compiler will not notice if one list is used
// where the other is meant.
std::vector<GoldCapitalMovementLocalRecord> GoldExpenseCapitalDao::listCapitalStates(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldCapitalStates(scope);
}

// An empty result means that the store returned no state, which is not the same as a capital of
// zero; callers must test it before reading.
std::optional<GoldCapitalMovementLocalRecord> GoldExpenseCapitalDao::getLatestCapitalState(
    const StoreScopeFilter& scope) const {
  return m_store->getLatestGoldCapitalState(scope);
}

std::vector<GoldReceiptReportOutputLocalRecord> GoldReceiptReportDao::listOutputDescriptors(
    const StoreScopeFilter& scope) const {
  return m_store->getGoldReceiptReportOutputs(scope);
}

// The flag is passed to the store, which does the narrowing. It defaults to false, as blockedOnly
// does below, so a plain call asks for the list without that filter.
std::vector<GoldReceiptReportActionLocalRecord> GoldReceiptReportDao::listActionDescriptors(
    const StoreScopeFilter& scope, bool executableOnly) const {
  return m_store->getGoldReceiptReportActions(scope, executableOnly);
}

std::vector<GoldReceiptReportDataCommandLocalRecord>
GoldReceiptReportDao::listDataCommandDescriptors(const StoreScopeFilter& scope) const {
  return m_store->getGoldReceiptReportDataCommands(scope);
}

std::vector<GoldReceiptReportExceptionLocalRecord> GoldReceiptReportDao::listExceptionDispositions(
    const StoreScopeFilter& scope, bool blockedOnly) const {
  return m_store->getGoldReceiptReportExceptions(scope, blockedOnly);
}

std::optional<GoldReceiptReportCatalogSummaryLocalRecord>
GoldReceiptReportDao::getLatestCatalogSummary(const StoreScopeFilter& scope) const {
  return m_store->getLatestGoldReceiptReportCatalogSummary(scope);
}

// The repository's getters.

GoldPartyDao PosRepository::goldPartyDao() const { return GoldPartyDao(*m_store); }

// The getter is const, yet the DAO it returns can write, because it receives the store itself and
// not a read-only view. Dereferencing m_store requires the repository to hold a store at this
// point.
GoldTransactionDao PosRepository::goldTransactionDao() const {
  return GoldTransactionDao(*m_store);
}

GoldAccountMovementDao PosRepository::goldAccountMovementDao() const {
  return GoldAccountMovementDao(*m_store);
}

GoldExpenseCapitalDao PosRepository::goldExpenseCapitalDao() const {
  return GoldExpenseCapitalDao(*m_store);
}

// Repeated calls give independent DAO objects over the same store, so holding on to one brings no
// cached data and dropping it loses nothing.
GoldReceiptReportDao PosRepository::goldReceiptReportDao() const {
  return GoldReceiptReportDao(*m_store);
}

}  // namespace velmorant
