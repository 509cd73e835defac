/*
 * Checks the scope of a gold write and works out the idempotency key and time that stamp it.
 * validate() produces the scope, assertPermissionDecisionScope() compares it with a permission
 * decision, and stampFor() uses it to form a default key when the record has none. A scope should
 * come from validate(), because the later steps use its texts without checking them again.
 */
#include "data_local/gold/velmorant_write_scope.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"
#include "gold_domain/permissions/gold_permission_decision.h"

#include <QStringList>

namespace velmorant {

namespace {

// The value itself when it passes, else the part's ArgumentError.
QString checkedPart(const char* name, const std::optional<QString>& value,
                    const QString& recordType) {
  // Comes first because the trim check below dereferences the optional. The error takes the
  // optional itself, since there may be no text to show.
  if (isBlank(value)) {
    throw ArgumentError(
        QString::fromLatin1(name),
        "V4C-03 requires non-empty tenant/store/branch/device scope for Velmorant " + recordType +
            " writes.",
        ErrorValue(value));
  }
  if (trimText(*value) != *value) {
    throw ArgumentError(
        QString::fromLatin1(name),
        QStringLiteral(
            "V4C-03 rejects unnormalized scope values with leading or trailing whitespace."),
        ErrorValue(*value));
  }
  return *value;
}

}  // namespace

VelmorantWriteScope VelmorantWriteScope::validate(const QString& recordType,
                                                  const QString& recordId, const QString& tenantId,
                                                  const QString& storeId,
                                                  const std::optional<QString>& branchId,
                                                  const std::optional<QString>& deviceId) {
  // The record type and id are checked but not kept in the scope. Callers pass them again to
  // stampFor().
  checkedPart("recordType", recordType, recordType);
  checkedPart("recordId", recordId, recordType);
  VelmorantWriteScope scope;
  scope.tenantId = checkedPart("tenantId", tenantId, recordType);
  scope.storeId = checkedPart("storeId", storeId, recordType);
  scope.branchId = checkedPart("branchId", branchId, recordType);
  scope.deviceId = checkedPart("deviceId", deviceId, recordType);
  return scope;
}

void VelmorantWriteScope::assertPermissionDecisionScope(
    const GoldPermissionDecision& decision) const {
  const GoldPermissionContext& context = decision.context();
  // Only the context's ids are trimmed; this scope's own are already free of outer blanks if
  // validate() made them. A context tenant " t1 " therefore matches "t1".
  if (trimText(context.tenantId) != tenantId || trimText(context.branchId) != branchId) {
    throw ArgumentError(QStringLiteral("permissionDecision.context"),
                        QStringLiteral("V4C-03 rejects Velmorant writes whose permission decision "
                                       "tenant/branch scope does not match the record scope."),
                        ErrorValue(json::encode(context.toContractMap())));
  }
}

VelmorantWriteStamp VelmorantWriteStamp::stampFor(const QString& recordType,
                                                  const VelmorantWriteScope& scope,
                                                  const QString& recordId,
                                                  const std::optional<QString>& idempotencyKey,
                                                  std::optional<UtcDateTime> now) {
  // Unlike the scope parts, a key with outer blanks is trimmed, not refused, and a blank one
  // counts as absent.
  const std::optional<QString> given = trimmedOrAbsent(idempotencyKey);
  // The clock is read only when the caller gives no time.
  return VelmorantWriteStamp{
      .idempotencyKey = given ? *given : defaultIdempotencyKey(recordType, scope, recordId),
      .time = now ? *now : Clock::now()};
}

QString VelmorantWriteStamp::defaultIdempotencyKey(const QString& recordType,
                                                   const VelmorantWriteScope& scope,
                                                   const QString& recordId) {
  // Type "gold_customer" with scope t1, s1, b1, d1 and record "c9" gives
  // "gold_customer:t1:s1:b1:d1:c9". No time is included, so the same record in the same scope gets
  // the same default key again.
  return QStringList{recordType,     scope.tenantId, scope.storeId,
                     scope.branchId, scope.deviceId, recordId}
      .join(u':');
}

}  // namespace velmorant
