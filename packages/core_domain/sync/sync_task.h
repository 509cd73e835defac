#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/sync/sync_enums.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace velmorant {

// The changes a SyncTask::copyWith may make. Every field left at its default
// keeps the task's value. The nested optionals can also clear a value: give
// an empty std::optional<T>() (or any optional that happens to be empty) to
// clear it; std::nullopt, the default, keeps it.
struct SyncTaskChanges {
  std::optional<QString> payloadJson{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<std::optional<QString>> cloudTenantId{};
  std::optional<std::optional<QString>> cloudStoreId{};
  std::optional<std::optional<QString>> cloudBranchId{};
  std::optional<std::optional<QString>> cloudDeviceId{};
  std::optional<SyncConflictStatus> conflictStatus{};
  std::optional<QString> idempotencyKey{};
  std::optional<std::int64_t> retryCount{};
  std::optional<SyncState> state{};
  std::optional<std::optional<QString>> lastError{};
  std::optional<std::optional<UtcDateTime>> nextAttemptAt{};
  std::optional<bool> requiresManagerReview{};
};

// One queued change of a record, bound to the scope it belongs to. An
// immutable value: build it from its Fields, change it through copyWith.
class SyncTask {
 public:
  // Every field of a task, in declaration order. The local record id, the
  // local scope ids, createdByDeviceId and createdAtLocal fall back, when
  // the task is built, to entityId, the scope ids, deviceId and createdAt.
  struct Fields {
    QString id{};
    QString entityType{};
    QString entityId{};
    SyncOperation operation = SyncOperation::create;
    QString payloadJson{};
    std::optional<QString> tenantId{};
    std::optional<QString> storeId{};
    std::optional<QString> branchId{};
    std::optional<QString> deviceId{};
    std::optional<QString> localRecordId{};  // always set on a built task
    std::optional<QString> cloudRecordId{};
    std::optional<QString> localTenantId{};
    std::optional<QString> cloudTenantId{};
    std::optional<QString> localStoreId{};
    std::optional<QString> cloudStoreId{};
    std::optional<QString> localBranchId{};
    std::optional<QString> cloudBranchId{};
    std::optional<QString> localDeviceId{};
    std::optional<QString> cloudDeviceId{};
    std::optional<QString> createdByDeviceId{};
    std::optional<UtcDateTime> createdAtLocal{};  // always set on a built task
    SyncConflictStatus conflictStatus = SyncConflictStatus::none;
    std::optional<QString> idempotencyKey{};
    std::optional<std::int64_t> sequenceNumber{};
    std::int64_t retryCount = 0;
    SyncState state = SyncState::pending;
    UtcDateTime createdAt{};
    std::optional<QString> lastError{};
    std::optional<UtcDateTime> nextAttemptAt{};
    bool requiresManagerReview = false;
    std::optional<UtcDateTime> reviewAdoptedAt{};
    std::optional<QString> reviewAdoptedByUserId{};
    std::optional<QString> reviewAdoptedByRole{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit SyncTask(Fields fields);

  const Fields& fields() const { return m_fields; }

  const QString& id() const { return m_fields.id; }
  const QString& entityType() const { return m_fields.entityType; }
  const QString& recordType() const { return m_fields.entityType; }
  const QString& entityId() const { return m_fields.entityId; }
  SyncOperation operation() const { return m_fields.operation; }
  const QString& payloadJson() const { return m_fields.payloadJson; }
  const std::optional<QString>& tenantId() const { return m_fields.tenantId; }
  const std::optional<QString>& storeId() const { return m_fields.storeId; }
  const std::optional<QString>& branchId() const { return m_fields.branchId; }
  const std::optional<QString>& deviceId() const { return m_fields.deviceId; }
  const QString& localRecordId() const { return *m_fields.localRecordId; }
  const std::optional<QString>& cloudRecordId() const { return m_fields.cloudRecordId; }
  const std::optional<QString>& localTenantId() const { return m_fields.localTenantId; }
  const std::optional<QString>& cloudTenantId() const { return m_fields.cloudTenantId; }
  const std::optional<QString>& localStoreId() const { return m_fields.localStoreId; }
  const std::optional<QString>& cloudStoreId() const { return m_fields.cloudStoreId; }
  const std::optional<QString>& localBranchId() const { return m_fields.localBranchId; }
  const std::optional<QString>& cloudBranchId() const { return m_fields.cloudBranchId; }
  const std::optional<QString>& localDeviceId() const { return m_fields.localDeviceId; }
  const std::optional<QString>& cloudDeviceId() const { return m_fields.cloudDeviceId; }
  const std::optional<QString>& createdByDeviceId() const { return m_fields.createdByDeviceId; }
  UtcDateTime createdAtLocal() const { return *m_fields.createdAtLocal; }
  SyncConflictStatus conflictStatus() const { return m_fields.conflictStatus; }
  const std::optional<QString>& idempotencyKey() const { return m_fields.idempotencyKey; }
  std::optional<std::int64_t> sequenceNumber() const { return m_fields.sequenceNumber; }
  std::int64_t retryCount() const { return m_fields.retryCount; }
  SyncState state() const { return m_fields.state; }
  UtcDateTime createdAt() const { return m_fields.createdAt; }
  const std::optional<QString>& lastError() const { return m_fields.lastError; }
  std::optional<UtcDateTime> nextAttemptAt() const { return m_fields.nextAttemptAt; }
  bool requiresManagerReview() const { return m_fields.requiresManagerReview; }
  std::optional<UtcDateTime> reviewAdoptedAt() const { return m_fields.reviewAdoptedAt; }
  const std::optional<QString>& reviewAdoptedByUserId() const {
    return m_fields.reviewAdoptedByUserId;
  }
  const std::optional<QString>& reviewAdoptedByRole() const { return m_fields.reviewAdoptedByRole; }

  // A copy with only the given changes; ids, the operation, creation times,
  // the sequence number and the review adoption always stay.
  SyncTask copyWith(const SyncTaskChanges& changes) const;

  // The task's map: 35 keys in a fixed order, absent values as nulls, times
  // as ISO-8601 texts, enums by value name, the payload as text.
  JsonMap toMap() const;

  // Reads a map written by toMap. "id", "entityType", "entityId",
  // "operation" (exact name), "payloadJson" and "createdAt" are required;
  // the enums are read leniently ("state", else "syncStatus"); other entries
  // may be missing or null. A required entry that is missing, or any entry of
  // the wrong kind, fails with a FormatError.
  static SyncTask fromMap(const JsonMap& map);

  friend bool operator==(const SyncTask&, const SyncTask&) = default;

 private:
  struct KeepFields {};
  SyncTask(Fields fields, KeepFields) : m_fields(std::move(fields)) {}

  Fields m_fields;
};

}  // namespace velmorant
