#pragma once

// The audit events of the gold writes, as the store materialises them
// (used by gold_store_writes.cpp and gold_receipt_reprint_audit.cpp).

#include "core_domain/audit/audit_event.h"
#include "core_domain/json_map.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>
#include <string>

namespace velmorant {

class GoldAuditIntent;

// What of the written record an audit event names.
struct VelmorantAuditEventSubject {
  QString recordId{};
  // The record's checked tenant (never the decision's own text).
  QString tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<QString> businessDate{};
  std::optional<QString> idempotencyKey{};
  // The family's table ("gold_buying_transactions", ...), the event's entity
  // type, and its work item ("V4B-01", ...).
  const char* table = "";
  const char* sourceMicrochunk = "";
  // When the intent's request time does not read as a time.
  UtcDateTime fallbackTime{};
  // The record's correction and reversal entries (protectedChangeEntries).
  JsonMap recordEntries = JsonMap::object();
};

// The audit event of a gold transaction write: id "V4E01:" + the intent id,
// type "velmorant." + the intent's action, at the intent's request time
// (trimmed and read as UTC; the fallback time when it does not read), the
// subject's scope (its branch, else the decision's branch), the decision's
// actor and role, and the details: the work items and policy, the intent,
// business date, idempotency key, the envelope map, the protected-change
// detail below, the runtime scope and "production_release_authorized": false.
// The intent's and the envelope's maps come as their compact JSON texts,
// written in as they are; the event's detail is left out of the event and
// given as its UTF-8 text beside it, as the store binds it.
struct MaterializedAuditEvent {
  AuditEvent event;
  std::string detailJson;
};
MaterializedAuditEvent materializeVelmorantAuditEvent(const GoldAuditIntent& intent,
                                                      const VelmorantAuditEventSubject& subject,
                                                      const std::string& auditIntentText,
                                                      const std::string& envelopeText);

// The entries of a record's contract map that the protected-change detail
// reads: "correctionId", "originalRecordId", "reversalId", "isReversed".
template <typename Record>
JsonMap protectedChangeEntries(const Record& record) {
  JsonMap map = JsonMap::object();
  map["correctionId"] = json::text(record.correctionId);
  map["originalRecordId"] = json::text(record.originalRecordId);
  map["reversalId"] = json::text(record.reversalId);
  map["isReversed"] = record.isReversed;
  return map;
}

// Whether the audited write is a correction, a reversal or a reprint:
// "v4e03_policy", "v4e03_recorded", "protected_change_kinds",
// "is_correction_record", "is_reversal_record", "is_receipt_reprint_request",
// "correction_id", "original_record_id", "reversal_id" (each trimmed, null
// when blank) and "is_reversed_marker". The ids and the marker come from
// `recordMap`, or without one from the first of the envelope map's entries
// "transaction", "account_movement", "expense" and "capital_movement" that
// is a map; without any all are absent.
JsonMap v4e03ProtectedChangeAuditDetail(const GoldAuditIntent& intent, const JsonMap& envelopeMap,
                                        const JsonMap* recordMap = nullptr);

}  // namespace velmorant
