#pragma once

#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/gold/gold_write_fwd.h"
#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;
class SyncTask;
struct AuditEvent;

// The gold data access objects: thin views of the store that hold nothing
// but it, cheap to build and built anew by PosRepository on every call
// (goldPartyDao() and its siblings). Each read forwards to the store's read
// of the same meaning with the same arguments and returns its result
// unchanged; see SqliteLocalStore for the order, the scope rules and how a
// bad row fails a read. Every read takes the scope of the asking terminal:
//
//   repository.goldTransactionDao().listBuyingTransactions(
//       {.tenantId = tenant, .storeId = store, .branchId = branch, .deviceId = device});
//
// The writes of the local write service (gold/velmorant_local_write_service.h)
// and the look-ups the controller makes beside them forward likewise to the
// store's gold writes (gold/gold_dao_writes.cpp); every DAO also hands out
// the store's next sync sequence number.

// Customers and suppliers.
class GoldPartyDao {
 public:
  explicit GoldPartyDao(SqliteLocalStore& store) : m_store(&store) {}
  // In list order; with a limit, only the first `limit` parties.
  std::vector<GoldCustomerLocalRecord> listCustomers(
      const StoreScopeFilter& scope = {}, std::optional<std::size_t> limit = std::nullopt) const;
  std::vector<GoldSupplierLocalRecord> listSuppliers(
      const StoreScopeFilter& scope = {}, std::optional<std::size_t> limit = std::nullopt) const;

  // The store the DAO reads, for the narrow passes of the history, the party
  // accounts and the summaries (gold/gold_ledger_scan.h).
  SqliteLocalStore& store() const { return *m_store; }
  // Writes and look-ups
  void commitCustomerMasterWriteWithPendingSync(const GoldCustomerLocalRecord& record,
                                                const SyncTask& task,
                                                const AuditEvent& auditEvent) const;
  void commitSupplierMasterWriteWithPendingSync(const GoldSupplierLocalRecord& record,
                                                const SyncTask& task,
                                                const AuditEvent& auditEvent) const;
  std::vector<GoldCustomerLocalRecord> searchCustomers(const QString& query,
                                                       const StoreScopeFilter& scope = {}) const;
  std::vector<GoldSupplierLocalRecord> searchSuppliers(const QString& query,
                                                       const StoreScopeFilter& scope = {}) const;
  std::optional<GoldCustomerLocalRecord> getCustomerByLegacyCode(
      const QString& legacyCustomerCode, const StoreScopeFilter& scope) const;
  std::optional<GoldSupplierLocalRecord> getSupplierByLegacyCode(
      const QString& legacySupplierCode, const StoreScopeFilter& scope) const;
  std::int64_t nextSyncSequenceNumber() const;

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
  // Whether a buy of the scope holds the receipt reference (see
  // SqliteLocalStore::hasGoldBuyingReceiptReference).
  bool hasBuyingReceiptReference(const QString& legacyReceiptRefNo,
                                 const StoreScopeFilter& scope) const;

  // The store the DAO reads (see GoldPartyDao::store).
  SqliteLocalStore& store() const { return *m_store; }
  // Writes
  void commitBuyingWriteWithSideEffects(const GoldBuyingWriteSideEffectEnvelope& envelope,
                                        const SyncTask& contractTask) const;
  void commitSellingWriteWithSideEffects(const GoldSellingWriteSideEffectEnvelope& envelope,
                                         const SyncTask& contractTask) const;
  std::int64_t nextSyncSequenceNumber() const;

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
  // Writes
  void commitPaymentDebitWriteWithSideEffects(
      const GoldPaymentDebitWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) const;
  std::int64_t nextSyncSequenceNumber() const;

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
  // Writes
  void commitExpenseWriteWithSideEffects(const GoldExpenseWriteSideEffectEnvelope& envelope,
                                         const SyncTask& contractTask) const;
  void commitCapitalMovementWriteWithSideEffects(const GoldCapitalWriteSideEffectEnvelope& envelope,
                                                 const SyncTask& contractTask) const;
  void commitExpenseCategoryMasterWriteWithPendingSync(const GoldExpenseCategoryLocalRecord& record,
                                                       const SyncTask& task,
                                                       const AuditEvent& auditEvent) const;
  std::int64_t nextSyncSequenceNumber() const;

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

  // Receipt reprints: the audit event of the request, as stored.
  AuditEvent recordReceiptReprintAuditEvent(const GoldReceiptReprintRequest& request) const;
  std::int64_t nextSyncSequenceNumber() const;

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
