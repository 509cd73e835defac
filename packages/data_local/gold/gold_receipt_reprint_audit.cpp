// The audit event of a receipt reprint: the one trace a reprint leaves.

#include "data_local/gold/gold_receipt_reprint_audit.h"

#include "data_local/gold/gold_write_audit_events.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "gold_domain/audit/gold_audit_intent_rules.h"

#include <QStringList>

namespace velmorant {

namespace {

constexpr const char* kReprintPolicy = "RECORD_REVERSAL_CORRECTION_REPRINT_AUDIT_TRAIL";
// The event's entityType and the envelope's sync_entity_type both take this one constant, so the
// two cannot drift apart.
constexpr const char* kReprintTable = "gold_receipt_reprint_requests";
constexpr const char* kReprintRuntimeScope =
    "audit-only receipt reprint record; no receipt rendering, no printer, no sync execution, no "
    "schema change, no UI change, no production release";

// Refuses a value instead of repairing it, with the name of the field in the error: "shop1"
// passes, " shop1" throws. The blank check has to come first, because an empty text equals its own
// trimmed form and would get through the second check.
void checkScopePart(const char* name, const QString& value) {
  if (isBlank(value)) {
    throw ArgumentError(
        QString::fromLatin1(name),
        QStringLiteral("V4E-03 requires explicit scope for protected audit records."),
        ErrorValue(value));
  }
  if (trimText(value) != value) {
    throw ArgumentError(
        QString::fromLatin1(name),
        QStringLiteral("V4E-03 rejects unnormalized scope values for protected audit records."),
        ErrorValue(value));
  }
}

}  // namespace

// Runs every check before it builds anything, so a refused request throws with no event recorded.
// The audit intent is made next, then the envelope, then the detail that embeds both, and the
// write comes last.
AuditEvent SqliteLocalStore::recordVelmorantReceiptReprintAuditEvent(
    const GoldReceiptReprintRequest& request) {
  checkScopePart("tenantId", request.tenantId);
  checkScopePart("storeId", request.storeId);
  checkScopePart("branchId", request.branchId);
  checkScopePart("deviceId", request.deviceId);
  const GoldPermissionContext& context = request.permissionDecision.context();
  // Only the context side is trimmed, since the request's own ids were proven free of surrounding
  // blanks just above. A context tenant of " t1 " therefore matches a request tenant of "t1".
  if (trimText(context.tenantId) != request.tenantId ||
      trimText(context.branchId) != request.branchId) {
    throw ArgumentError(QStringLiteral("permissionDecision.context"),
                        QStringLiteral("V4E-03 rejects receipt reprint audit records whose "
                                       "permission scope does not match tenant/branch."),
                        ErrorValue(json::encode(context.toContractMap())));
  }
  // Checked before its first uses below: it goes into the intent, the fallback key and the event's
  // entityId.
  checkScopePart("targetRecordId", request.targetRecordId);

  const GoldAuditIntent intent = GoldAuditIntentRules::emitForReceiptReprint(
      request.payloadHashText, request.permissionDecision, request.requestedAtText,
      request.targetRecordId);
  // A blank key counts as absent. With tenant t1, store s1, record r9 and hash h7 the fallback is
  // "gold-reprint:t1:s1:r9:h7". Branch, device and time are not part of it, so asking again with
  // the same four values gives the same key.
  const std::optional<QString> givenKey = trimmedOrAbsent(request.idempotencyKey);
  const QString idempotencyKey =
      givenKey ? *givenKey
               : QStringLiteral("gold-reprint:") + QStringList{request.tenantId, request.storeId,
                                                               request.targetRecordId,
                                                               request.payloadHashText}
                                                       .join(u':');
  const std::optional<UtcDateTime> requestedAt =
      UtcDateTime::tryParse(trimText(request.requestedAtText));

  // Filled in completely before the detail is begun, because the detail embeds it and
  // v4e03ProtectedChangeAuditDetail is handed it as well.
  JsonMap envelope = JsonMap::object();
  envelope["microchunk"] = "V4E-03";
  envelope["policy"] = kReprintPolicy;
  envelope["sync_entity_type"] = kReprintTable;
  envelope["target_record_id"] = json::text(request.targetRecordId);
  envelope["output_contract"] = json::text(request.outputContract);
  envelope["reprint_audit_only"] = true;
  envelope["audit_intent"] = intent.toContractMap();
  envelope["runtime_scope"] = kReprintRuntimeScope;
  envelope["production_release_authorized"] = false;

  JsonMap detail = JsonMap::object();
  detail["microchunk"] = "V4E-03";
  detail["source_microchunk"] = "V4E-03";
  detail["policy"] = kReprintPolicy;
  detail["audit_intent"] = envelope["audit_intent"];
  detail["business_date"] = json::text(intent.source().businessDateText);
  detail["idempotency_key"] = json::text(idempotencyKey);
  detail["side_effect_envelope"] = envelope;
  detail.update(v4e03ProtectedChangeAuditDetail(intent, envelope));
  // Set after the merge, so these two entries hold the values given here whatever the merged map
  // brings.
  detail["runtime_scope"] = kReprintRuntimeScope;
  detail["production_release_authorized"] = false;

  const GoldPermissionSubject& actor = request.permissionDecision.subject();
  // The id is built from the audit intent's id, not from the idempotency key; an intent id of
  // "abc" gives "V4E03:abc".
  AuditEvent event{.id = "V4E03:" + intent.auditIntentId(),
                   .eventType = QStringLiteral("velmorant.receiptReprintRequested"),
                   .occurredAt = requestedAt ? *requestedAt : Clock::now(),
                   .tenantId = request.tenantId,
                   .storeId = request.storeId,
                   .branchId = request.branchId,
                   .deviceId = request.deviceId,
                   .actorUserId = actor.actorUserId,
                   .actorRole = actor.roleCode,
                   .entityType = QString::fromLatin1(kReprintTable),
                   .entityId = request.targetRecordId,
                   .detailJson = json::encode(detail)};
  // The event is returned only once this call has come back; if the write throws, the caller gets
  // the exception and no event.
  runInImmediateTransaction([&] { recordAuditEvent(event); });
  return event;
}

}  // namespace velmorant
