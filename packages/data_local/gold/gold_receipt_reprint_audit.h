#pragma once

#include "gold_domain/permissions/gold_permission_decision.h"

#include <QString>

#include <optional>

namespace velmorant {

// A request to print the receipt of a saved gold transaction again, as the
// store records it (SqliteLocalStore::recordVelmorantReceiptReprintAuditEvent).
// A reprint changes no saved row and queues no sync task: what it leaves is
// one audit event naming the operator, the transaction and the decision that
// allowed it.
struct GoldReceiptReprintRequest {
  // The running terminal's scope; each present, not blank, without
  // surrounding blanks.
  QString tenantId;
  QString storeId;
  QString branchId;
  QString deviceId;
  // The saved transaction whose receipt is printed again; checked as the scope.
  QString targetRecordId;
  // Made for reprintReceipt, in this tenant and branch.
  GoldPermissionDecision permissionDecision;
  // ISO-8601; a text that does not read as a time is replaced by the
  // current time.
  QString requestedAtText;
  // The caller's fingerprint of the request.
  QString payloadHashText;
  // The caller's key; without a non-blank one the key is "gold-reprint:"
  // followed by tenant, store, target record id and payload hash joined by ":".
  std::optional<QString> idempotencyKey;
  // The output contract of the receipt chosen for the reprint.
  QString outputContract;
};

}  // namespace velmorant
