#pragma once

#include "gold_domain/audit/gold_audit_intent.h"
#include "gold_domain/audit/gold_audit_intent_source.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_protected_operation.h"

#include <QString>

namespace velmorant {

class GoldBuyingTransactionDraft;
class GoldSellingTransactionDraft;
class GoldAccountMovementDraft;
class GoldExpenseDraft;
class GoldCapitalMovementDraft;

// Makes the audit intent that a gold write or a receipt reprint must carry,
// from an allowed permission decision for the right operation. The intent id
// is built from its contents, so the same request always gets the same id.
// Every refusal is a StateError.
class GoldAuditIntentRules {
 public:
  GoldAuditIntentRules() = delete;

  // The draft emitters. Each first derives the business date from the
  // input's date/time text (which is also the requested-at text), builds the
  // source of its workflow and emits it through emitFromSource.

  // buyGoldPrepared, operation buyGold, target buyingTransaction.
  static GoldAuditIntent emitForBuyingDraft(const GoldBuyingTransactionDraft& draft,
                                            const QString& payloadHashText,
                                            const GoldPermissionDecision& permissionDecision,
                                            const QString& targetRecordId);
  // sellGoldPrepared, operation sellGold, target sellingTransaction.
  static GoldAuditIntent emitForSellingDraft(const GoldSellingTransactionDraft& draft,
                                             const QString& payloadHashText,
                                             const GoldPermissionDecision& permissionDecision,
                                             const QString& targetRecordId);
  // accountMovementPrepared, operation editFinancialRecord, target
  // accountMovement; the party ledger surface only for a type that writes one.
  static GoldAuditIntent emitForAccountMovementDraft(
      const GoldAccountMovementDraft& draft, const QString& payloadHashText,
      const GoldPermissionDecision& permissionDecision, const QString& targetRecordId);
  // expensePrepared, operation editFinancialRecord, target expense.
  static GoldAuditIntent emitForExpenseDraft(const GoldExpenseDraft& draft,
                                             const QString& payloadHashText,
                                             const GoldPermissionDecision& permissionDecision,
                                             const QString& targetRecordId);
  // capitalMovementPrepared, operation editFinancialRecord, target
  // capitalMovement; "CapitalDetails" and its two surfaces only for a type
  // that writes capital details.
  static GoldAuditIntent emitForCapitalMovementDraft(
      const GoldCapitalMovementDraft& draft, const QString& payloadHashText,
      const GoldPermissionDecision& permissionDecision, const QString& targetRecordId);

  // The audit intent of a receipt reprint (operation reprintReceipt); its
  // business date comes from the decision's context.
  static GoldAuditIntent emitForReceiptReprint(const QString& payloadHashText,
                                               const GoldPermissionDecision& permissionDecision,
                                               const QString& requestedAtText,
                                               const QString& targetRecordId);

  // The business date of a date or date-time text: the trimmed text when it
  // is exactly YYYY-MM-DD, else its first ten characters when it starts with
  // that pattern; otherwise a StateError naming the text as given.
  static QString deriveBusinessDateText(const QString& dateTimeText);

  // The shared last steps of every emitter, once its source is built (with
  // the derived business date): the decision must allow `requiredOperation`,
  // the source's texts must be non-blank (target record id, contract table,
  // legacy table, source form, source procedure, business date, requested-at
  // text, payload hash, in this order), its business date YYYY-MM-DD and its
  // surfaces not empty; then the id is built.
  static GoldAuditIntent emitFromSource(GoldAuditIntentAction action,
                                        GoldProtectedOperation requiredOperation,
                                        const GoldPermissionDecision& permissionDecision,
                                        GoldAuditIntentSource source);
};

}  // namespace velmorant
