#pragma once

#include "gold_domain/audit/gold_audit_intent.h"
#include "gold_domain/audit/gold_audit_intent_source.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_protected_operation.h"

#include <QString>

namespace velmorant {

// Makes the audit intent that a gold write or a receipt reprint must carry,
// from an allowed permission decision for the right operation. The intent id
// is built from its contents, so the same request always gets the same id.
// Every refusal is a StateError.
class GoldAuditIntentRules {
 public:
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
