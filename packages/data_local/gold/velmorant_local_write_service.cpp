/*
 * Takes a gold record through its checks and its stamp to a single DAO commit and returns the
 * record that was handed over. The five transaction commits share checkAndStamp() and then run one
 * chain: the stamped record goes into an envelope, the envelope into a sync task, and both into
 * the commit. The three master saves take a shorter way through stampedMaster(), without an
 * envelope and with the caller's audit event. The checks fail by throwing, which keeps the later
 * steps from running. The sequence number for a task comes from the same DAO that then commits it.
 */
#include "data_local/gold/velmorant_local_write_service.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/gold/gold_write_boundaries.h"
#include "data_local/gold/velmorant_local_role_write_gate.h"
#include "data_local/gold/velmorant_pending_sync_task_builders.h"
#include "data_local/gold/velmorant_write_scope.h"
#include "data_local/pos_repository.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "gold_domain/permissions/gold_permission_decision.h"

namespace velmorant {

namespace {

// A transaction write after its checks: the decision the gate evaluated
// again, the stamp and the stamped record.
template <typename Record>
struct CheckedWrite {
  GoldPermissionDecision decision;
  VelmorantWriteStamp stamp;
  // Already carries the stamp's key and time. The boundary receives both again as arguments, and
  // as they come from the same stamp the two agree.
  Record record;
};

// Reads the identity fields by name, so transaction and master records can both use it as long as
// they have these members.
template <typename Record>
VelmorantWriteScope validScope(const Record& record, const char* recordType) {
  return VelmorantWriteScope::validate(QString::fromLatin1(recordType), record.id, record.tenantId,
                                       record.storeId, record.branchId, record.deviceId);
}

// Steps 1 to 5 of a transaction write; `checkFigures(record)` refuses a
// record whose figures may not be stored.
template <typename Record, typename CheckFigures>
CheckedWrite<Record> checkAndStamp(const Record& record, const char* recordType,
                                   GoldProtectedOperation operation,
                                   const GoldPermissionDecision& decision,
                                   std::optional<UtcDateTime> now, CheckFigures checkFigures) {
  const QString type = QString::fromLatin1(recordType);
  const VelmorantWriteScope scope = validScope(record, recordType);
  // The scope comparison below must use this fresh decision, so the gate has to run first. The
  // supplied decision is not used again after this call.
  GoldPermissionDecision checked =
      VelmorantLocalRoleWriteGate::enforceBeforeWrite(operation, decision, record.id, type);
  scope.assertPermissionDecisionScope(checked);
  // Placed after the permission checks, so a record that fails both is refused for the permission
  // and not for its figures.
  checkFigures(record);
  VelmorantWriteStamp stamp =
      VelmorantWriteStamp::stampFor(type, scope, record.id, record.idempotencyKey, now);
  // The caller's record stays as it was; the key and time go onto a new record, and the envelope
  // is made from that one.
  Record stamped = record.withV4C02WriteMetadata(stamp.idempotencyKey, stamp.time);
  return CheckedWrite<Record>{std::move(checked), std::move(stamp), std::move(stamped)};
}

// Written as !(value > 0) because a NaN compares false with everything: 0, -2.5 and NaN are all
// refused here, while "value <= 0" would let NaN through. 0.01 passes.
void requireAboveZero(const char* figure, double value) {
  if (!(value > 0)) {
    throw ArgumentError(QString::fromLatin1(figure), QStringLiteral("must be above zero"),
                        ErrorValue(value));
  }
}

// A buy or a sale whose pricing came to nothing (or less) is never stored;
// the preview still shows its figures.
template <typename Record>
void requirePricedTrade(const Record& record) {
  const GoldCalculationResult& calculation = record.draft.calculation();
  // The first figure that fails names the error: with 1.2 pure carat value, 0 effective gold value
  // and 0 amount, the ArgumentError is for "effectiveGoldValue" and the amount is not looked at.
  requireAboveZero("pureCaratValue", calculation.pureCaratValue());
  requireAboveZero("effectiveGoldValue", calculation.effectiveGoldValue());
  requireAboveZero("amount", calculation.amount());
}

// For the families without a figure rule. The auto parameter lets one object serve as checkFigures
// for different record types.
const auto kNoFigureCheck = [](const auto&) {};

// A master save's scope check and stamp. Every save gets a stamp time of its
// own, later than any stamp handed out before in this process.
template <typename Record>
Record stampedMaster(const Record& record, const char* recordType) {
  const VelmorantWriteScope scope = validScope(record, recordType);
  // The raised time is handed to stampFor() explicitly. If the clock reads microsecond 1000 and
  // the last stamp was also 1000, this save gets 1001; leaving the time to the plain clock would
  // give two quick saves the same stamp.
  const UtcDateTime time =
      UtcDateTime::fromMicrosecondsSinceEpoch(ScopedIdFactory::nextStamp(Clock::now()));
  const VelmorantWriteStamp stamp = VelmorantWriteStamp::stampFor(
      QString::fromLatin1(recordType), scope, record.id, record.idempotencyKey, time);
  return record.withV4C02WriteMetadata(stamp.idempotencyKey, stamp.time);
}

}  // namespace

// The names are literals, so a renamed or added member has to be entered here by hand. The expense
// kind gives "VelmorantPostSaveReceiptPreviewKind.expense"; a value outside the enum keeps the
// initial "buying".
QString velmorantPostSaveReceiptPreviewKindText(VelmorantPostSaveReceiptPreviewKind kind) {
  const char* name = "buying";
  switch (kind) {
    case VelmorantPostSaveReceiptPreviewKind::buying:
      break;
    case VelmorantPostSaveReceiptPreviewKind::selling:
      name = "selling";
      break;
    case VelmorantPostSaveReceiptPreviewKind::paymentDebit:
      name = "paymentDebit";
      break;
    case VelmorantPostSaveReceiptPreviewKind::expense:
      name = "expense";
      break;
    case VelmorantPostSaveReceiptPreviewKind::capital:
      name = "capital";
      break;
  }
  return QStringLiteral("VelmorantPostSaveReceiptPreviewKind.") + QLatin1String(name);
}

GoldBuyingTransactionLocalRecord VelmorantLocalWriteService::commitBuyingWriteWithSideEffects(
    const GoldBuyingTransactionLocalRecord& record,
    const GoldPermissionDecision& permissionDecision, const QString& payloadHashText,
    std::optional<UtcDateTime> now) const {
  // requirePricedTrade is a function template, so its record type is spelled out here; otherwise
  // the type of checkFigures could not be deduced.
  const auto write =
      checkAndStamp(record, "gold-buying", GoldProtectedOperation::buyGold, permissionDecision, now,
                    requirePricedTrade<GoldBuyingTransactionLocalRecord>);
  const GoldBuyingWriteSideEffectEnvelope envelope = GoldBuyingWriteBoundary::prepare(
      write.record, write.stamp.time, write.stamp.idempotencyKey, payloadHashText, write.decision);
  // The task is built from the envelope, not from the record, so the envelope must be complete
  // first. Builder and commit get the same constant envelope and therefore the same record and
  // audit intent.
  const SyncTask task = VelmorantBuyingPendingSyncTaskBuilder::build(
      write.stamp.time, envelope, m_transactionDao.nextSyncSequenceNumber());
  m_transactionDao.commitBuyingWriteWithSideEffects(envelope, task);
  // Returns the envelope's record and not write.record, because the boundary has completed it, for
  // example with the audit intent id. The field is const, so this is a copy.
  return envelope.record;
}

GoldSellingTransactionLocalRecord VelmorantLocalWriteService::commitSellingWriteWithSideEffects(
    const GoldSellingTransactionLocalRecord& record,
    const GoldPermissionDecision& permissionDecision, const QString& payloadHashText,
    std::optional<UtcDateTime> now) const {
  // Differs from a buy in the operation: a decision made for buyGold is refused by the gate here,
  // even if it is allowed.
  const auto write =
      checkAndStamp(record, "gold-selling", GoldProtectedOperation::sellGold, permissionDecision,
                    now, requirePricedTrade<GoldSellingTransactionLocalRecord>);
  const GoldSellingWriteSideEffectEnvelope envelope = GoldSellingWriteBoundary::prepare(
      write.record, write.stamp.time, write.stamp.idempotencyKey, payloadHashText, write.decision);
  const SyncTask task = VelmorantSellingPendingSyncTaskBuilder::build(
      write.stamp.time, envelope, m_transactionDao.nextSyncSequenceNumber());
  m_transactionDao.commitSellingWriteWithSideEffects(envelope, task);
  return envelope.record;
}

GoldAccountMovementLocalRecord VelmorantLocalWriteService::commitPaymentDebitWriteWithSideEffects(
    const GoldAccountMovementLocalRecord& record, const GoldPermissionDecision& permissionDecision,
    const QString& payloadHashText, std::optional<UtcDateTime> now) const {
  // The record type also goes into the default idempotency key: tenant t1, store s1, branch b1,
  // device d1 and record m7 give "gold-account-movement:t1:s1:b1:d1:m7". Changing this text would
  // change the keys of records that bring none.
  const auto write =
      checkAndStamp(record, "gold-account-movement", GoldProtectedOperation::editFinancialRecord,
                    permissionDecision, now, kNoFigureCheck);
  const GoldPaymentDebitWriteSideEffectEnvelope envelope = GoldPaymentDebitWriteBoundary::prepare(
      write.record, write.stamp.time, write.stamp.idempotencyKey, payloadHashText, write.decision);
  const SyncTask task = VelmorantPaymentDebitPendingSyncTaskBuilder::build(
      write.stamp.time, envelope, m_accountMovementDao.nextSyncSequenceNumber());
  m_accountMovementDao.commitPaymentDebitWriteWithSideEffects(envelope, task);
  return envelope.record;
}

GoldExpenseLocalRecord VelmorantLocalWriteService::commitExpenseWriteWithSideEffects(
    const GoldExpenseLocalRecord& record, const GoldPermissionDecision& permissionDecision,
    const QString& payloadHashText, std::optional<UtcDateTime> now) const {
  // Expenses and capital movements need the same operation and use the same DAO; the record type
  // is what tells them apart in a refusal's text and in a default key.
  const auto write =
      checkAndStamp(record, "gold-expense", GoldProtectedOperation::editFinancialRecord,
                    permissionDecision, now, kNoFigureCheck);
  const GoldExpenseWriteSideEffectEnvelope envelope =
      GoldExpenseCapitalWriteBoundary::prepareExpense(write.record, write.stamp.time,
                                                      write.stamp.idempotencyKey, payloadHashText,
                                                      write.decision);
  const SyncTask task = VelmorantExpensePendingSyncTaskBuilder::build(
      write.stamp.time, envelope, m_expenseCapitalDao.nextSyncSequenceNumber());
  m_expenseCapitalDao.commitExpenseWriteWithSideEffects(envelope, task);
  return envelope.record;
}

GoldCapitalMovementLocalRecord
VelmorantLocalWriteService::commitCapitalMovementWriteWithSideEffects(
    const GoldCapitalMovementLocalRecord& record, const GoldPermissionDecision& permissionDecision,
    const QString& payloadHashText, std::optional<UtcDateTime> now) const {
  const auto write =
      checkAndStamp(record, "gold-capital", GoldProtectedOperation::editFinancialRecord,
                    permissionDecision, now, kNoFigureCheck);
  const GoldCapitalWriteSideEffectEnvelope envelope =
      GoldExpenseCapitalWriteBoundary::prepareCapitalMovement(write.record, write.stamp.time,
                                                              write.stamp.idempotencyKey,
                                                              payloadHashText, write.decision);
  // Uses the stamp's time, as the envelope does, so that task and record do not carry two
  // different clock readings.
  const SyncTask task = VelmorantCapitalPendingSyncTaskBuilder::build(
      write.stamp.time, envelope, m_expenseCapitalDao.nextSyncSequenceNumber());
  m_expenseCapitalDao.commitCapitalMovementWriteWithSideEffects(envelope, task);
  return envelope.record;
}

GoldCustomerLocalRecord VelmorantLocalWriteService::saveCustomerMaster(
    const GoldCustomerLocalRecord& record, const AuditEvent& auditEvent) const {
  const GoldCustomerLocalRecord stamped = stampedMaster(record, "gold-customer");
  // The task's time is the stamped record's updatedAt, which the stamp has just set. Passing the
  // caller's record here would give the task the old time and lose the new key.
  const SyncTask task = VelmorantMasterPendingSyncTaskBuilder::buildCustomer(
      stamped.updatedAt, stamped, m_partyDao.nextSyncSequenceNumber());
  // The audit event goes on exactly as the caller made it; the stamp above is not applied to it.
  m_partyDao.commitCustomerMasterWriteWithPendingSync(stamped, task, auditEvent);
  return stamped;
}

GoldSupplierLocalRecord VelmorantLocalWriteService::saveSupplierMaster(
    const GoldSupplierLocalRecord& record, const AuditEvent& auditEvent) const {
  // Customers and suppliers share a DAO, so the separate record type matters: it keeps a default
  // key apart from that of a customer with the same id and scope.
  const GoldSupplierLocalRecord stamped = stampedMaster(record, "gold-supplier");
  const SyncTask task = VelmorantMasterPendingSyncTaskBuilder::buildSupplier(
      stamped.updatedAt, stamped, m_partyDao.nextSyncSequenceNumber());
  m_partyDao.commitSupplierMasterWriteWithPendingSync(stamped, task, auditEvent);
  return stamped;
}

GoldExpenseCategoryLocalRecord VelmorantLocalWriteService::saveExpenseCategory(
    const GoldExpenseCategoryLocalRecord& record, const AuditEvent& auditEvent) const {
  const GoldExpenseCategoryLocalRecord stamped = stampedMaster(record, "gold-expense-category");
  // Categories take their sequence number from the expense and capital DAO, which also commits
  // them, not from the party DAO of the other two masters.
  const SyncTask task = VelmorantMasterPendingSyncTaskBuilder::buildExpenseCategory(
      stamped.updatedAt, stamped, m_expenseCapitalDao.nextSyncSequenceNumber());
  m_expenseCapitalDao.commitExpenseCategoryMasterWriteWithPendingSync(stamped, task, auditEvent);
  return stamped;
}

// Each call builds a new service from the repository's four DAOs, which the constructor takes by
// value in this order.
VelmorantLocalWriteService PosRepository::velmorantLocalWriteService() const {
  return VelmorantLocalWriteService(goldPartyDao(), goldTransactionDao(), goldAccountMovementDao(),
                                    goldExpenseCapitalDao());
}

}  // namespace velmorant
