/*
 * Holds a finished audit intent and writes it out as one flat contract map. The constructor stores
 * its four parts unchecked, because GoldAuditIntentRules::emitFromSource has checked them before
 * it builds the object. The map draws on three places: the permission decision's context and
 * subject, the source, and the intent's own id and action. No method changes an intent once it is
 * built, so repeated calls to toContractMap describe the same request.
 */
#include "gold_domain/audit/gold_audit_intent.h"

#include <utility>

namespace velmorant {

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// newly added action here. These strings also go into the intent id, so renaming one changes the
// id that the same request gets.
QString goldAuditIntentActionName(GoldAuditIntentAction action) {
  switch (action) {
    case GoldAuditIntentAction::buyGoldPrepared:
      return QStringLiteral("buyGoldPrepared");
    case GoldAuditIntentAction::sellGoldPrepared:
      return QStringLiteral("sellGoldPrepared");
    case GoldAuditIntentAction::accountMovementPrepared:
      return QStringLiteral("accountMovementPrepared");
    case GoldAuditIntentAction::expensePrepared:
      return QStringLiteral("expensePrepared");
    case GoldAuditIntentAction::capitalMovementPrepared:
      return QStringLiteral("capitalMovementPrepared");
    case GoldAuditIntentAction::receiptReprintRequested:
      return QStringLiteral("receiptReprintRequested");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(action));
}

// Takes its arguments by value and moves them into the members, so a caller that passes a
// temporary or a moved source pays for no extra copy. Code that calls this directly skips the
// permission and source checks.
GoldAuditIntent::GoldAuditIntent(QString auditIntentId, GoldPermissionDecision permissionDecision,
                                 GoldAuditIntentAction action, GoldAuditIntentSource source)
    : m_auditIntentId(std::move(auditIntentId)),
      m_permissionDecision(std::move(permissionDecision)),
      m_action(action),
      m_source(std::move(source)) {}

bool GoldAuditIntent::allowedPermissionDecision() const {
  return m_permissionDecision.kind() == GoldPermissionDecisionKind::allowed;
}

bool GoldAuditIntent::permissionRequiresAuditIntent() const {
  return m_permissionDecision.emitsAuditIntentRequired();
}

JsonMap GoldAuditIntent::toContractMap() const {
  const GoldPermissionContext& context = m_permissionDecision.context();
  const GoldPermissionSubject& subject = m_permissionDecision.subject();
  // Widens the optional int to the 64-bit optional handed to json::integer. The condition tests
  // presence and not value, so a code of 0 stays 0 while a missing code stays empty.
  const std::optional<std::int64_t> legacySourceCode =
      m_source.legacySourceCode ? std::optional<std::int64_t>(*m_source.legacySourceCode)
                                : std::nullopt;

  JsonMap map = JsonMap::object();
  map["contract_id"] = "V3G-02_AUDIT_INTENT_RULES_CONTRACT";
  map["policy"] = "EMIT_AUDIT_INTENT_BEFORE_VELMORANT_DOMAIN_MATERIALIZATION";
  map["intent_id"] = json::text(m_auditIntentId);
  map["operation"] = json::text(goldProtectedOperationName(context.operation));
  map["action"] = json::text(goldAuditIntentActionName(m_action));
  map["target_kind"] = json::text(goldAuditIntentTargetKindName(m_source.targetKind));
  map["target_record_id"] = json::text(m_source.targetRecordId);
  // Tenant and branch come from the decision's context, while the actor and role below come from
  // its subject; the source carries none of these four.
  map["tenant_id"] = json::text(context.tenantId);
  map["branch_id"] = json::text(context.branchId);
  map["actor_user_id"] = json::text(subject.actorUserId);
  map["role_code"] = json::text(subject.roleCode);
  map["reason"] = json::text(context.reason);
  map["approved_by_user_id"] = json::text(context.approvedByUserId);
  map["business_date_text"] = json::text(m_source.businessDateText);
  map["requested_at_text"] = json::text(m_source.requestedAtText);
  map["source_form"] = json::text(m_source.sourceForm);
  map["source_procedure"] = json::text(m_source.sourceProcedure);
  map["contract_table"] = json::text(m_source.contractTable);
  map["legacy_table"] = json::text(m_source.legacyTable);
  map["legacy_source_code"] = json::integer(legacySourceCode);
  map["legacy_reference_no"] = json::text(m_source.legacyReferenceNo);
  map["payload_hash_text"] = json::text(m_source.payloadHashText);
  map["expected_side_effect_surfaces"] = json::textList(m_source.expectedSideEffectSurfaces);
  map["permission_decision_kind"] =
      json::text(goldPermissionDecisionKindName(m_permissionDecision.kind()));
  // Both permission entries are worked out again from the stored decision, so they also tell the
  // truth about an intent built without the rules.
  map["permission_requires_audit_intent"] = permissionRequiresAuditIntent();
  map["allowed_permission_decision"] = allowedPermissionDecision();
  // These flags are constants and do not depend on the action or the decision: building the intent
  // and this map writes no row, posting or schema change.
  for (const char* flag :
       {"creates_live_audit_row", "creates_live_posting", "mutates_domain_state",
        "mutates_users_or_roles", "changes_schema", "production_release_authorized"}) {
    map[flag] = false;
  }
  map["runtime_scope"] =
      "pure domain audit-intent contract only; no audit persistence, schema migration, RBAC "
      "mutation, repository write, ledger posting, stock posting, cash drawer/session mutation, "
      "sync, UI, receipt/report rendering, printer, installer, deployment or production release";
  map["next_required_contract"] = "V3G-03_PERMISSION_BOUNDARY_TESTS_REQUIRED";
  return map;
}

}  // namespace velmorant
