#pragma once

#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_local_records_fwd.h"

#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

struct AuditEvent;
class GoldPermissionDecision;

// Which receipt preview the controller offers after a gold write.
enum class VelmorantPostSaveReceiptPreviewKind { buying, selling, paymentDebit, expense, capital };

// "VelmorantPostSaveReceiptPreviewKind." followed by the member's name.
QString velmorantPostSaveReceiptPreviewKindText(VelmorantPostSaveReceiptPreviewKind kind);

// The one way a gold write reaches the database. Stateless: it holds four
// DAOs over the repository's store and is built anew for every write
// (PosRepository::velmorantLocalWriteService()). Synchronous, on the UI thread.
//
// A transaction write (buy, sale, payment or debit, expense, capital
// movement) goes through, in order:
//   1. the scope check (VelmorantWriteScope::validate) with the family's
//      record type ("gold-buying", "gold-selling", "gold-account-movement",
//      "gold-expense", "gold-capital");
//   2. the role gate (VelmorantLocalRoleWriteGate) for the family's
//      protected operation (buyGold, sellGold, editFinancialRecord for the
//      other three), whose freshly evaluated decision is used from here on;
//   3. the decision's tenant and branch against the record's;
//   4. for buys and sales, the calculated pure carat value, effective gold
//      value and amount, each of which must be above zero (ArgumentError
//      named after the figure, "must be above zero", holding its value);
//   5. the stamp: the record's trimmed idempotency key, or the default key
//      (record type, tenant, store, branch, device and record id joined by
//      ":"), and `now` or the clock's time; set on the record with its
//      update time;
//   6. the write boundary's envelope, the next sync sequence number and the
//      contract task of the builder;
//   7. the store's commit, all in one immediate transaction.
// Steps 1 to 6 write nothing (6 only reads the sequence number), so a
// refused write leaves no row, audit event, task or used sequence number.
// Returns the record as stored.
//
// A master save (customer, supplier, expense category) checks the scope,
// stamps the record with the current time (raised, when needed, to one
// microsecond after the previous stamp this process handed out, so that
// every save's task id and key are new), builds the master's task and lets
// the store upsert the record, store the caller's audit event, supersede the
// master's earlier pending or failed task and queue the new one. It needs no
// permission decision: the caller checks its own.
class VelmorantLocalWriteService {
 public:
  VelmorantLocalWriteService(GoldPartyDao partyDao, GoldTransactionDao transactionDao,
                             GoldAccountMovementDao accountMovementDao,
                             GoldExpenseCapitalDao expenseCapitalDao)
      : m_partyDao(partyDao),
        m_transactionDao(transactionDao),
        m_accountMovementDao(accountMovementDao),
        m_expenseCapitalDao(expenseCapitalDao) {}

  GoldBuyingTransactionLocalRecord commitBuyingWriteWithSideEffects(
      const GoldBuyingTransactionLocalRecord& record,
      const GoldPermissionDecision& permissionDecision, const QString& payloadHashText,
      std::optional<UtcDateTime> now = std::nullopt) const;
  GoldSellingTransactionLocalRecord commitSellingWriteWithSideEffects(
      const GoldSellingTransactionLocalRecord& record,
      const GoldPermissionDecision& permissionDecision, const QString& payloadHashText,
      std::optional<UtcDateTime> now = std::nullopt) const;
  GoldAccountMovementLocalRecord commitPaymentDebitWriteWithSideEffects(
      const GoldAccountMovementLocalRecord& record,
      const GoldPermissionDecision& permissionDecision, const QString& payloadHashText,
      std::optional<UtcDateTime> now = std::nullopt) const;
  GoldExpenseLocalRecord commitExpenseWriteWithSideEffects(
      const GoldExpenseLocalRecord& record, const GoldPermissionDecision& permissionDecision,
      const QString& payloadHashText, std::optional<UtcDateTime> now = std::nullopt) const;
  GoldCapitalMovementLocalRecord commitCapitalMovementWriteWithSideEffects(
      const GoldCapitalMovementLocalRecord& record,
      const GoldPermissionDecision& permissionDecision, const QString& payloadHashText,
      std::optional<UtcDateTime> now = std::nullopt) const;

  GoldCustomerLocalRecord saveCustomerMaster(const GoldCustomerLocalRecord& record,
                                             const AuditEvent& auditEvent) const;
  GoldSupplierLocalRecord saveSupplierMaster(const GoldSupplierLocalRecord& record,
                                             const AuditEvent& auditEvent) const;
  GoldExpenseCategoryLocalRecord saveExpenseCategory(const GoldExpenseCategoryLocalRecord& record,
                                                     const AuditEvent& auditEvent) const;

 private:
  GoldPartyDao m_partyDao;
  GoldTransactionDao m_transactionDao;
  GoldAccountMovementDao m_accountMovementDao;
  GoldExpenseCapitalDao m_expenseCapitalDao;
};

}  // namespace velmorant
