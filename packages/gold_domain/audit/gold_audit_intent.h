#pragma once

#include "core_domain/json_map.h"
#include "gold_domain/audit/gold_audit_intent_source.h"
#include "gold_domain/permissions/gold_permission_decision.h"

#include <QString>

namespace velmorant {

// What the audited request does.
enum class GoldAuditIntentAction {
  buyGoldPrepared,
  sellGoldPrepared,
  accountMovementPrepared,
  expensePrepared,
  capitalMovementPrepared,
  receiptReprintRequested,
};

// The value's name ("buyGoldPrepared", ...).
QString goldAuditIntentActionName(GoldAuditIntentAction action);

// The audit record made before a gold write or a receipt reprint is carried
// out: the allowed permission decision, the action and its source, under an
// id built from its contents. Made by GoldAuditIntentRules, which checks it.
class GoldAuditIntent {
 public:
  GoldAuditIntent(QString auditIntentId, GoldPermissionDecision permissionDecision,
                  GoldAuditIntentAction action, GoldAuditIntentSource source);

  const QString& auditIntentId() const { return m_auditIntentId; }
  const GoldPermissionDecision& permissionDecision() const { return m_permissionDecision; }
  GoldAuditIntentAction action() const { return m_action; }
  const GoldAuditIntentSource& source() const { return m_source; }

  // The decision allowed the operation (true for every intent the rules make).
  bool allowedPermissionDecision() const;
  // The decision asks for an audit intent (likewise always true).
  bool permissionRequiresAuditIntent() const;

  // The audit intent contract map: contract_id, policy, intent_id,
  // operation, action, target_kind, target_record_id, tenant_id, branch_id,
  // actor_user_id, role_code, reason, approved_by_user_id,
  // business_date_text, requested_at_text, source_form, source_procedure,
  // contract_table, legacy_table, legacy_source_code, legacy_reference_no,
  // payload_hash_text, expected_side_effect_surfaces,
  // permission_decision_kind, permission_requires_audit_intent,
  // allowed_permission_decision, the six false flags, runtime_scope and
  // next_required_contract; absent values are null.
  JsonMap toContractMap() const;

  bool operator==(const GoldAuditIntent&) const = default;

 private:
  QString m_auditIntentId;
  GoldPermissionDecision m_permissionDecision;
  GoldAuditIntentAction m_action;
  GoldAuditIntentSource m_source;
};

}  // namespace velmorant
