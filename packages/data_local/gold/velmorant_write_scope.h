#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

class GoldPermissionDecision;

// The checked scope of one gold write: four texts, each present, not blank
// and free of surrounding blanks. A value with blanks around it is refused,
// never trimmed, so that no write lands in a scope spelt differently from
// the terminal's.
struct VelmorantWriteScope {
  QString tenantId;
  QString storeId;
  QString branchId;
  QString deviceId;

  // Checks, in this order, the record type, the record id, the tenant, the
  // store, the branch and the device, and refuses the first that fails with
  // an ArgumentError named after it ("recordType", "recordId", "tenantId",
  // "storeId", "branchId", "deviceId") holding the value as given.
  static VelmorantWriteScope validate(const QString& recordType, const QString& recordId,
                                      const QString& tenantId, const QString& storeId,
                                      const std::optional<QString>& branchId,
                                      const std::optional<QString>& deviceId);

  // The decision must have been made for this tenant and branch (the
  // context's ids trimmed before comparing; store and device are not part
  // of a decision). ArgumentError "permissionDecision.context" otherwise.
  void assertPermissionDecisionScope(const GoldPermissionDecision& decision) const;

  friend bool operator==(const VelmorantWriteScope&, const VelmorantWriteScope&) = default;
};

// What stamps one write: its idempotency key and its time (UTC).
struct VelmorantWriteStamp {
  QString idempotencyKey;
  UtcDateTime time;

  // The record's own key, trimmed, when it has a non-blank one; otherwise
  // the default key: record type, tenant, store, branch, device and record
  // id joined by ":". The time is `now`, or the clock's time without one.
  static VelmorantWriteStamp stampFor(const QString& recordType, const VelmorantWriteScope& scope,
                                      const QString& recordId,
                                      const std::optional<QString>& idempotencyKey,
                                      std::optional<UtcDateTime> now = std::nullopt);

  // "<record type>:<tenant>:<store>:<branch>:<device>:<record id>".
  static QString defaultIdempotencyKey(const QString& recordType, const VelmorantWriteScope& scope,
                                       const QString& recordId);
};

}  // namespace velmorant
