#pragma once

#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;

// The gold data access objects: thin views of the store that hold nothing
// but it, cheap to build and built anew by PosRepository on every call
// (goldPartyDao() and its siblings). Each read forwards to the store's read
// of the same meaning with the same arguments and returns its result
// unchanged; see SqliteLocalStore for the order, the scope rules and how a
// bad row fails a read. Every read takes the scope of the asking terminal:
//
//   repository.goldTransactionDao().listBuyingTransactions(
//       {.tenantId = tenant, .storeId = store, .branchId = branch, .deviceId = device});

// Customers and suppliers.
class GoldPartyDao {
 public:
  explicit GoldPartyDao(SqliteLocalStore& store) : m_store(&store) {}
  std::vector<GoldCustomerLocalRecord> listCustomers(const StoreScopeFilter& scope = {}) const;
  std::vector<GoldSupplierLocalRecord> listSuppliers(const StoreScopeFilter& scope = {}) const;

  // The store the DAO reads, for the narrow passes of the history, the party
  // accounts and the summaries (gold/gold_ledger_scan.h).
  SqliteLocalStore& store() const { return *m_store; }

 private:
  SqliteLocalStore* m_store;
};

// Buys and sales.
class GoldTransactionDao {
 public:
  explicit GoldTransactionDao(SqliteLocalStore& store) : m_store(&store) {}
  std::vector<GoldBuyingTransactionLocalRecord> listBuyingTransactions(
      const StoreScopeFilter& scope = {}) const;
  std::vector<GoldSellingTransactionLocalRecord> listSellingTransactions(
      const StoreScopeFilter& scope = {}) const;
  std::vector<GoldBuyingTransactionLocalRecord> listBuyingTransactionsForParty(
      const QString& partyCode, const StoreScopeFilter& scope = {}) const;
  std::vector<GoldSellingTransactionLocalRecord> listSellingTransactionsForSupplier(
      const QString& supplierCode, const StoreScopeFilter& scope = {}) const;

  // The store the DAO reads (see GoldPartyDao::store).
  SqliteLocalStore& store() const { return *m_store; }

 private:
  SqliteLocalStore* m_store;
};

// Payments and debits of customers and suppliers.
class GoldAccountMovementDao {
 public:
  explicit GoldAccountMovementDao(SqliteLocalStore& store) : m_store(&store) {}
  std::vector<GoldAccountMovementLocalRecord> listAccountMovements(
      const StoreScopeFilter& scope = {}) const;
  std::vector<GoldAccountMovementLocalRecord> listAccountMovementsForParty(
      const QString& partyCode, const StoreScopeFilter& scope = {}) const;

  // The store the DAO reads (see GoldPartyDao::store).
  SqliteLocalStore& store() const { return *m_store; }

 private:
  SqliteLocalStore* m_store;
};

// Expenses, their categories, capital movements and the capital state.
class GoldExpenseCapitalDao {
 public:
  explicit GoldExpenseCapitalDao(SqliteLocalStore& store) : m_store(&store) {}
  std::vector<GoldExpenseLocalRecord> listExpenses(const StoreScopeFilter& scope = {}) const;
  std::vector<GoldExpenseCategoryLocalRecord> listExpenseCategories(
      const StoreScopeFilter& scope = {}) const;
  std::vector<GoldCapitalMovementLocalRecord> listCapitalMovements(
      const StoreScopeFilter& scope = {}) const;
  std::vector<GoldCapitalMovementLocalRecord> listCapitalStates(
      const StoreScopeFilter& scope = {}) const;
  std::optional<GoldCapitalMovementLocalRecord> getLatestCapitalState(
      const StoreScopeFilter& scope = {}) const;

  // The store the DAO reads (see GoldPartyDao::store).
  SqliteLocalStore& store() const { return *m_store; }

 private:
  SqliteLocalStore* m_store;
};

// The receipt and report catalogue.
class GoldReceiptReportDao {
 public:
  explicit GoldReceiptReportDao(SqliteLocalStore& store) : m_store(&store) {}
  std::vector<GoldReceiptReportOutputLocalRecord> listOutputDescriptors(
      const StoreScopeFilter& scope = {}) const;
  std::vector<GoldReceiptReportActionLocalRecord> listActionDescriptors(
      const StoreScopeFilter& scope = {}, bool executableOnly = false) const;
  std::vector<GoldReceiptReportDataCommandLocalRecord> listDataCommandDescriptors(
      const StoreScopeFilter& scope = {}) const;
  std::vector<GoldReceiptReportExceptionLocalRecord> listExceptionDispositions(
      const StoreScopeFilter& scope = {}, bool blockedOnly = false) const;
  std::optional<GoldReceiptReportCatalogSummaryLocalRecord> getLatestCatalogSummary(
      const StoreScopeFilter& scope = {}) const;

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
