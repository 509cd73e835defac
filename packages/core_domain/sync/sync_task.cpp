/*
 * Builds, copies and serialises queued sync tasks. Tasks enter through the public constructor,
 * either directly or from fromMap, and it fills absent local ids and creation details from the
 * scope fields. copyWith goes round that step through the private constructor, so a copy can hold
 * a scope id whose local counterpart is still absent. toMap covers this by applying similar
 * fallbacks to what it writes, without changing the task.
 */
#include "core_domain/sync/sync_task.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/optional_change.h"

namespace velmorant {

namespace {

// Returns a reference to one of its arguments, so no text is copied, but both must outlive the use
// of the result. The calls in toMap pass members of the task, which do.
template <typename T>
const std::optional<T>& firstPresent(const std::optional<T>& value,
                                     const std::optional<T>& fallback) {
  return value ? value : fallback;
}

}  // namespace

// Only absent values are filled; a local id given as empty text stays. A fallback that is itself
// absent leaves the local id absent, whereas localRecordId and createdAtLocal fall back to fields
// that always hold a value. Their accessors rely on this and dereference without a check.
SyncTask::SyncTask(Fields fields) : m_fields(std::move(fields)) {
  Fields& f = m_fields;
  if (!f.localRecordId) f.localRecordId = f.entityId;
  if (!f.localTenantId) f.localTenantId = f.tenantId;
  if (!f.localStoreId) f.localStoreId = f.storeId;
  if (!f.localBranchId) f.localBranchId = f.branchId;
  if (!f.localDeviceId) f.localDeviceId = f.deviceId;
  if (!f.createdByDeviceId) f.createdByDeviceId = f.deviceId;
  if (!f.createdAtLocal) f.createdAtLocal = f.createdAt;
}

// Each change needs its own line here; a member added to SyncTaskChanges has no effect without
// one. The local ids are not among the changes: giving a task of tenant "t1" the tenant "t2"
// leaves localTenantId at "t1".
SyncTask SyncTask::copyWith(const SyncTaskChanges& changes) const {
  Fields f = m_fields;
  applyChange(f.payloadJson, changes.payloadJson);
  applyChange(f.tenantId, changes.tenantId);
  applyChange(f.storeId, changes.storeId);
  applyChange(f.branchId, changes.branchId);
  applyChange(f.deviceId, changes.deviceId);
  applyChange(f.cloudTenantId, changes.cloudTenantId);
  applyChange(f.cloudStoreId, changes.cloudStoreId);
  applyChange(f.cloudBranchId, changes.cloudBranchId);
  applyChange(f.cloudDeviceId, changes.cloudDeviceId);
  applyChange(f.conflictStatus, changes.conflictStatus);
  applyChange(f.idempotencyKey, changes.idempotencyKey);
  applyChange(f.retryCount, changes.retryCount);
  applyChange(f.state, changes.state);
  applyChange(f.lastError, changes.lastError);
  applyChange(f.nextAttemptAt, changes.nextAttemptAt);
  applyChange(f.requiresManagerReview, changes.requiresManagerReview);
  // Built without the construction defaults: a copy never fills a local id
  // that the task did not have.
  return SyncTask(std::move(f), KeepFields{});
}

JsonMap SyncTask::toMap() const {
  const Fields& f = m_fields;
  JsonMap map = JsonMap::object();
  map["id"] = json::text(f.id);
  map["entityType"] = json::text(f.entityType);
  map["entityId"] = json::text(f.entityId);
  map["recordType"] = json::text(f.entityType);
  map["localRecordId"] = json::text(f.localRecordId ? *f.localRecordId : f.entityId);
  map["cloudRecordId"] = json::text(f.cloudRecordId);
  map["operation"] = json::text(syncOperationName(f.operation));
  map["payloadJson"] = json::text(f.payloadJson);
  map["tenantId"] = json::text(f.tenantId);
  map["storeId"] = json::text(f.storeId);
  map["branchId"] = json::text(f.branchId);
  map["deviceId"] = json::text(f.deviceId);
  // The fallback counts for copies: a task built without a tenant and then given "t1" through
  // copyWith has no localTenantId, and "t1" is written for it.
  map["localTenantId"] = json::text(firstPresent(f.localTenantId, f.tenantId));
  map["cloudTenantId"] = json::text(f.cloudTenantId);
  map["localStoreId"] = json::text(firstPresent(f.localStoreId, f.storeId));
  map["cloudStoreId"] = json::text(f.cloudStoreId);
  map["localBranchId"] = json::text(firstPresent(f.localBranchId, f.branchId));
  map["cloudBranchId"] = json::text(f.cloudBranchId);
  map["localDeviceId"] = json::text(firstPresent(f.localDeviceId, f.deviceId));
  map["cloudDeviceId"] = json::text(f.cloudDeviceId);
  // Tries the local device before the scope's device, while the constructor falls back to deviceId
  // alone. A task built with localDeviceId "d1" and no deviceId has no createdByDeviceId, yet "d1"
  // is written here.
  map["createdByDeviceId"] =
      json::text(firstPresent(f.createdByDeviceId, firstPresent(f.localDeviceId, f.deviceId)));
  map["createdAtLocal"] = json::time(f.createdAtLocal ? *f.createdAtLocal : f.createdAt);
  // Same value as "state" below; fromMap turns to this key only when "state" is absent.
  map["syncStatus"] = json::text(syncStateName(f.state));
  map["conflictStatus"] = json::text(syncConflictStatusName(f.conflictStatus));
  map["idempotencyKey"] = json::text(f.idempotencyKey);
  map["sequenceNumber"] = json::integer(f.sequenceNumber);
  map["retryCount"] = f.retryCount;
  map["state"] = json::text(syncStateName(f.state));
  map["createdAt"] = json::time(f.createdAt);
  map["lastError"] = json::text(f.lastError);
  map["nextAttemptAt"] = json::time(f.nextAttemptAt);
  map["requiresManagerReview"] = f.requiresManagerReview;
  map["reviewAdoptedAt"] = json::time(f.reviewAdoptedAt);
  map["reviewAdoptedByUserId"] = json::text(f.reviewAdoptedByUserId);
  map["reviewAdoptedByRole"] = json::text(f.reviewAdoptedByRole);
  return map;
}

// The operation is read and checked before anything else, so an unknown one is reported ahead of
// other missing or malformed entries.
SyncTask SyncTask::fromMap(const JsonMap& map) {
  const QString operationName = json::requireText(map, "operation");
  const auto operation = syncOperationFromExactName(operationName);
  if (!operation)
    throw FormatError(QStringLiteral("Unknown sync operation \"%1\".").arg(operationName));
  // The second key is tried only when the first is absent. An unknown text in "state" does not
  // lead to "syncStatus"; syncStateFromName makes it pending.
  auto state = json::optionalText(map, "state");
  if (!state) state = json::optionalText(map, "syncStatus");
  // Uses the public constructor, so a map with "deviceId" but no "localDeviceId" or
  // "createdByDeviceId" yields a task with all three set alike.
  return SyncTask(Fields{
      .id = json::requireText(map, "id"),
      .entityType = json::requireText(map, "entityType"),
      .entityId = json::requireText(map, "entityId"),
      .operation = *operation,
      .payloadJson = json::requireText(map, "payloadJson"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .localRecordId = json::optionalText(map, "localRecordId"),
      .cloudRecordId = json::optionalText(map, "cloudRecordId"),
      .localTenantId = json::optionalText(map, "localTenantId"),
      .cloudTenantId = json::optionalText(map, "cloudTenantId"),
      .localStoreId = json::optionalText(map, "localStoreId"),
      .cloudStoreId = json::optionalText(map, "cloudStoreId"),
      .localBranchId = json::optionalText(map, "localBranchId"),
      .cloudBranchId = json::optionalText(map, "cloudBranchId"),
      .localDeviceId = json::optionalText(map, "localDeviceId"),
      .cloudDeviceId = json::optionalText(map, "cloudDeviceId"),
      .createdByDeviceId = json::optionalText(map, "createdByDeviceId"),
      .createdAtLocal = json::optionalTime(map, "createdAtLocal"),
      .conflictStatus = syncConflictStatusFromName(json::optionalText(map, "conflictStatus")),
      .idempotencyKey = json::optionalText(map, "idempotencyKey"),
      .sequenceNumber = json::optionalInteger(map, "sequenceNumber"),
      .retryCount = json::optionalInteger(map, "retryCount").value_or(0),
      .state = syncStateFromName(state),
      .createdAt = json::requireTime(map, "createdAt"),
      .lastError = json::optionalText(map, "lastError"),
      .nextAttemptAt = json::optionalTime(map, "nextAttemptAt"),
      .requiresManagerReview = json::optionalBool(map, "requiresManagerReview").value_or(false),
      .reviewAdoptedAt = json::optionalTime(map, "reviewAdoptedAt"),
      .reviewAdoptedByUserId = json::optionalText(map, "reviewAdoptedByUserId"),
      .reviewAdoptedByRole = json::optionalText(map, "reviewAdoptedByRole"),
  });
}

}  // namespace velmorant
