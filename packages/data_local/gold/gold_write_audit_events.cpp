/*
 * Builds the audit event that goes with a gold write. The subject supplies the scope and table,
 * the intent's permission decision the actor, and the intent the time, with the subject's fallback
 * behind it. The detail map takes in the flags that v4e03ProtectedChangeAuditDetail derives from
 * the record's correction and reversal entries. The intent and envelope maps arrive as finished
 * JSON texts and fill null places in the detail, so they are not built or written a second time.
 */
#include "data_local/gold/gold_write_audit_events.h"

#include "data_local/gold/gold_write_json.h"

#include "core_domain/text_utils.h"
#include "gold_domain/audit/gold_audit_intent.h"

namespace velmorant {

namespace {

constexpr const char* kAuditRuntimeScope =
    "local audit persistence only; no formula change, no schema expansion, no UI, no printer, no "
    "cloud sync execution, no installer, no deployment, no production release";

// The text form of a map value: a text as it is, a number or flag as JSON
// writes it, empty for null.
QString textForm(const JsonMap& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return json::toQString(value);
  return QString::fromStdString(value.dump());
}

// A missing key, a null and a blank text all end as null, so callers need a single test. A number
// passes through textForm, so 17 becomes the text "17".
JsonMap presentId(const JsonMap& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end()) return nullptr;
  const QString text = trimText(textForm(*found));
  return text.isEmpty() ? JsonMap(nullptr) : json::text(text);
}

// A boolean counts as it is, a number only when it equals 1, a text only when it reads "true" in
// any letter case. So 1 and "TRUE" mark a reversal, while 2, "1" and null do not.
bool reversedMarker(const JsonMap& record) {
  const auto found = record.find("isReversed");
  if (found == record.end()) return false;
  const JsonMap& value = *found;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() == 1;
  return textForm(value).toLower() == QLatin1String("true");
}

// The result points into `envelopeMap` and is valid only while that map lives unchanged. An entry
// that is not a map is passed over and the search goes on.
const JsonMap* recordMapOf(const JsonMap& envelopeMap) {
  if (!envelopeMap.is_object()) return nullptr;
  for (const char* key : {"transaction", "account_movement", "expense", "capital_movement"}) {
    const auto found = envelopeMap.find(key);
    if (found != envelopeMap.end() && found->is_object()) return &*found;
  }
  return nullptr;
}

}  // namespace

JsonMap v4e03ProtectedChangeAuditDetail(const GoldAuditIntent& intent, const JsonMap& envelopeMap,
                                        const JsonMap* recordMap) {
  // A given record map wins outright: even an empty one keeps the envelope from being searched.
  const JsonMap* record = recordMap != nullptr ? recordMap : recordMapOf(envelopeMap);
  static const JsonMap noRecord = JsonMap::object();
  const JsonMap& values = record != nullptr ? *record : noRecord;

  const JsonMap correctionId = presentId(values, "correctionId");
  const JsonMap originalRecordId = presentId(values, "originalRecordId");
  const JsonMap reversalId = presentId(values, "reversalId");
  const bool reversed = reversedMarker(values);

  // Either id is enough. The three kinds do not exclude each other: a record with an original
  // record id and isReversed true gives ["correction", "reversal"].
  const bool correction = !correctionId.is_null() || !originalRecordId.is_null();
  const bool reversal = !reversalId.is_null() || reversed;
  const bool reprint = intent.action() == GoldAuditIntentAction::receiptReprintRequested ||
                       intent.source().targetKind == GoldAuditIntentTargetKind::receiptReprint;
  JsonMap kinds = JsonMap::array();
  if (correction) kinds.push_back("correction");
  if (reversal) kinds.push_back("reversal");
  if (reprint) kinds.push_back("reprint");

  JsonMap detail = JsonMap::object();
  detail["v4e03_policy"] = "RECORD_REVERSAL_CORRECTION_REPRINT_AUDIT_TRAIL";
  // Read before the next statement moves `kinds` away; after the move empty() would no longer tell
  // whether any kind was found.
  detail["v4e03_recorded"] = !kinds.empty();
  detail["protected_change_kinds"] = std::move(kinds);
  detail["is_correction_record"] = correction;
  detail["is_reversal_record"] = reversal;
  detail["is_receipt_reprint_request"] = reprint;
  detail["correction_id"] = correctionId;
  detail["original_record_id"] = originalRecordId;
  detail["reversal_id"] = reversalId;
  detail["is_reversed_marker"] = reversed;
  return detail;
}

MaterializedAuditEvent materializeVelmorantAuditEvent(const GoldAuditIntent& intent,
                                                      const VelmorantAuditEventSubject& subject,
                                                      const std::string& auditIntentText,
                                                      const std::string& envelopeText) {
  const GoldPermissionDecision& decision = intent.permissionDecision();
  const std::optional<UtcDateTime> requestedAt =
      UtcDateTime::tryParse(trimText(intent.source().requestedAtText));

  JsonMap detail = JsonMap::object();
  detail["microchunk"] = "V4E-01";
  detail["source_microchunk"] = subject.sourceMicrochunk;
  detail["policy"] = "PERSIST_VELMORANT_AUDIT_INTENT_WITH_LOCAL_WRITE";
  detail["audit_intent"] = nullptr;
  detail["business_date"] = json::text(subject.businessDate);
  detail["idempotency_key"] = json::text(subject.idempotencyKey);
  detail["side_effect_envelope"] = nullptr;
  // The empty envelope map is never searched, because a record map is passed along. update would
  // overwrite entries of the same name, but the two sets of keys do not overlap.
  detail.update(v4e03ProtectedChangeAuditDetail(intent, JsonMap::object(), &subject.recordEntries));
  detail["runtime_scope"] = kAuditRuntimeScope;
  detail["production_release_authorized"] = false;
  std::string detailText = goldWriteJsonTextWithEntries(
      std::move(detail),
      {{"audit_intent", &auditIntentText}, {"side_effect_envelope", &envelopeText}});

  // The event id depends on the intent alone, so materialising the same intent again gives the
  // same id.
  AuditEvent event{
      .id = "V4E01:" + intent.auditIntentId(),
      .eventType = "velmorant." + goldAuditIntentActionName(intent.action()),
      .occurredAt = requestedAt ? *requestedAt : subject.fallbackTime,
      .tenantId = subject.tenantId,
      .storeId = subject.storeId,
      .branchId =
          subject.branchId ? subject.branchId : std::optional<QString>(decision.context().branchId),
      .deviceId = subject.deviceId,
      .actorUserId = decision.subject().actorUserId,
      .actorRole = decision.subject().roleCode,
      .entityType = QString::fromLatin1(subject.table),
      .entityId = subject.recordId,
      .detailJson = std::nullopt,
  };
  return MaterializedAuditEvent{std::move(event), std::move(detailText)};
}

}  // namespace velmorant
