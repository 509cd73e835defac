/*
 * Passes the gold writes, and the party look-ups made beside them, on to the local store. The
 * caller prepares the record or envelope together with its sync task, and the DAO hands them over
 * in a single call. Nothing is checked, changed or kept here, so validation belongs before these
 * calls and the saving itself belongs to the store.
 */
#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_receipt_reprint_audit.h"
#include "data_local/gold/gold_write_side_effect_envelopes.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/audit/audit_event.h"

namespace velmorant {

// ---- Customers and suppliers ----

void GoldPartyDao::commitCustomerMasterWriteWithPendingSync(const GoldCustomerLocalRecord& record,
                                                            const SyncTask& task,
                                                            const AuditEvent& auditEvent) const {
  // Record, sync task and audit event travel in one call, so the store receives them as one unit;
  // the DAO opens no transaction of its own. The method can be const because it changes the store
  // behind the pointer, not the DAO.
  m_store->commitGoldCustomerMasterWriteWithPendingSync(record, task, auditEvent);
}

void GoldPartyDao::commitSupplierMasterWriteWithPendingSync(const GoldSupplierLocalRecord& record,
                                                            const SyncTask& task,
                                                            const AuditEvent& auditEvent) const {
  m_store->commitGoldSupplierMasterWriteWithPendingSync(record, task, auditEvent);
}

// The query goes on exactly as typed, with no trimming or case change, so what a blank text
// matches is decided in the store.
std::vector<GoldCustomerLocalRecord> GoldPartyDao::searchCustomers(
    const QString& query, const StoreScopeFilter& scope) const {
  return m_store->searchGoldCustomers(query, scope);
}

std::vector<GoldSupplierLocalRecord> GoldPartyDao::searchSuppliers(
    const QString& query, const StoreScopeFilter& scope) const {
  return m_store->searchGoldSuppliers(query, scope);
}

// Unlike the searches, the look-ups by code have no default scope: the caller must say whose code
// it means. An empty result is passed on, so check it before use.
std::optional<GoldCustomerLocalRecord> GoldPartyDao::getCustomerByLegacyCode(
    const QString& legacyCustomerCode, const StoreScopeFilter& scope) const {
  return m_store->getGoldCustomerByLegacyCode(legacyCustomerCode, scope);
}

std::optional<GoldSupplierLocalRecord> GoldPartyDao::getSupplierByLegacyCode(
    const QString& legacySupplierCode, const StoreScopeFilter& scope) const {
  return m_store->getGoldSupplierByLegacyCode(legacySupplierCode, scope);
}

// The number comes from the store, not from the DAO. The five DAOs forward to the same method, so
// a caller can ask whichever one it already holds.
std::int64_t GoldPartyDao::nextSyncSequenceNumber() const {
  return m_store->nextSyncSequenceNumber();
}

// ---- Buys and sales ----

void GoldTransactionDao::commitBuyingWriteWithSideEffects(
    const GoldBuyingWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) const {
  // An envelope takes the place of the record here, and no separate audit event is passed as it is
  // for customers and suppliers. The contract task stays outside the envelope and must be supplied
  // with it.
  m_store->commitGoldBuyingWriteWithSideEffects(envelope, contractTask);
}

void GoldTransactionDao::commitSellingWriteWithSideEffects(
    const GoldSellingWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) const {
  m_store->commitGoldSellingWriteWithSideEffects(envelope, contractTask);
}

std::int64_t GoldTransactionDao::nextSyncSequenceNumber() const {
  return m_store->nextSyncSequenceNumber();
}

// ---- Payments and debits ----

void GoldAccountMovementDao::commitPaymentDebitWriteWithSideEffects(
    const GoldPaymentDebitWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) const {
  // Payments and debits share this one path; the DAO does not look at which of them the envelope
  // holds.
  m_store->commitGoldPaymentDebitWriteWithSideEffects(envelope, contractTask);
}

std::int64_t GoldAccountMovementDao::nextSyncSequenceNumber() const {
  return m_store->nextSyncSequenceNumber();
}

// ---- Expenses, categories and capital ----

void GoldExpenseCapitalDao::commitExpenseWriteWithSideEffects(
    const GoldExpenseWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) const {
  m_store->commitGoldExpenseWriteWithSideEffects(envelope, contractTask);
}

void GoldExpenseCapitalDao::commitCapitalMovementWriteWithSideEffects(
    const GoldCapitalWriteSideEffectEnvelope& envelope, const SyncTask& contractTask) const {
  m_store->commitGoldCapitalMovementWriteWithSideEffects(envelope, contractTask);
}

void GoldExpenseCapitalDao::commitExpenseCategoryMasterWriteWithPendingSync(
    const GoldExpenseCategoryLocalRecord& record, const SyncTask& task,
    const AuditEvent& auditEvent) const {
  // A category is saved like a customer or supplier, with record, task and audit event, and not
  // through an envelope like the expenses themselves.
  m_store->commitGoldExpenseCategoryMasterWriteWithPendingSync(record, task, auditEvent);
}

std::int64_t GoldExpenseCapitalDao::nextSyncSequenceNumber() const {
  return m_store->nextSyncSequenceNumber();
}

// ---- Receipts and reports ----

AuditEvent GoldReceiptReportDao::recordReceiptReprintAuditEvent(
    const GoldReceiptReprintRequest& request) const {
  // The caller supplies only the request and gets the audit event back, the reverse of the master
  // writes above, where it brings the event.
  return m_store->recordVelmorantReceiptReprintAuditEvent(request);
}

std::int64_t GoldReceiptReportDao::nextSyncSequenceNumber() const {
  return m_store->nextSyncSequenceNumber();
}

}  // namespace velmorant
