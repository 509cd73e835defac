/*
 * Prepares what accompanies a gold write: a permission decision obtained by running the domain
 * rules on a made-up owner, a payload text and an audit event. The functions don't call each
 * other, so give them the same record id, scope and time when they describe one write. Times come
 * from the `at` argument, not from the clock.
 */
#include "support/gold_write_requests.h"

#include "core_domain/json_map.h"
#include "gold_domain/permissions/gold_permission_rules.h"

#include <QStringList>

namespace velmorant::testing {

GoldPermissionDecision goldWriteDecision(
    GoldProtectedOperation operation, const QString& targetRecordId, const GoldRowScope& scope,
    UtcDateTime at,
    const std::function<void(GoldPermissionContext&, GoldPermissionSubject&)>& change) {
  const GoldPermissionRequirement requirement = GoldPermissionRules::requirementFor(operation);
  const QString branch = scope.branchId.value_or(QString());
  // Subject and context get the same tenant and branch text, so they disagree only if `change`
  // edits one side.
  GoldPermissionSubject subject{
      .actorUserId = kGoldWriteActor,
      .roleCode = QStringLiteral("owner"),
      .permissionCodes =
          QSet<QString>(requirement.permissionCodes.begin(), requirement.permissionCodes.end()),
      .tenantId = scope.tenantId,
      .branchId = branch,
      .isActive = true};
  // Reason and approver stay unset unless the operation requires them. The approver is the actor's
  // id plus a suffix, so it always differs from the actor. The business date is the first ten
  // characters of the ISO time, such as "2024-03-05".
  GoldPermissionContext context{
      .operation = operation,
      .tenantId = scope.tenantId,
      .branchId = branch,
      .reason = requirement.requiresReason ? std::optional<QString>(QStringLiteral("Counter write"))
                                           : std::nullopt,
      .approvedByUserId = requirement.requiresDifferentUserApproval
                              ? std::optional<QString>(kGoldWriteActor + ":v4c01-approval")
                              : std::nullopt,
      .targetRecordId = targetRecordId,
      .businessDateText = at.toIsoString().left(10),
      .requestedAtText = at.toIsoString()};
  // An empty `std::function` throws when called, hence the test. Edits must come before
  // `evaluate`, which works from these two values.
  if (change) change(context, subject);
  return GoldPermissionRules::evaluate(context, subject);
}

QString goldPayloadHashText(const QString& recordId, const GoldRowScope& scope, UtcDateTime at) {
  // An absent branch or device still takes its place as an empty part, so later parts don't shift:
  // without a branch the text runs "v4c01:tenant-1:store-1::device-1:" and on.
  return QStringLiteral("v4c01:") + QStringList{scope.tenantId,
                                                scope.storeId,
                                                scope.branchId.value_or(QString()),
                                                scope.deviceId.value_or(QString()),
                                                recordId,
                                                at.toIsoString()}
                                        .join(u':');
}

AuditEvent goldMasterAuditEvent(const QString& recordId, const QString& entityType,
                                const GoldRowScope& scope, UtcDateTime at) {
  JsonMap detail = JsonMap::object();
  detail["scope"] = "v14ag-service-master-write-with-atomic-audit-and-pending-sync";
  // The id joins record and microseconds, so two saves of one record need different times to get
  // different ids. The event type ends in ".updated" for a first save too.
  return AuditEvent{.id = QStringLiteral("audit_") + recordId + u'_' +
                          QString::number(at.microsecondsSinceEpoch()),
                    .eventType = QStringLiteral("velmorant.") + entityType + ".updated",
                    .occurredAt = at,
                    .tenantId = scope.tenantId,
                    .storeId = scope.storeId,
                    .branchId = scope.branchId,
                    .deviceId = scope.deviceId,
                    .actorUserId = kGoldWriteActor,
                    .actorRole = QStringLiteral("owner"),
                    .entityType = entityType,
                    .entityId = recordId,
                    .detailJson = json::encode(detail)};
}

}  // namespace velmorant::testing
