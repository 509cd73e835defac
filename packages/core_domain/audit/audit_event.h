#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// One entry of the audit log, written beside the business write it records.
struct AuditEvent {
  QString id{};
  QString eventType{};  // such as "sync_queue.boundary_violation"
  UtcDateTime occurredAt{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<QString> actorUserId{};
  std::optional<QString> actorRole{};  // the name of the actor's UserRole
  std::optional<QString> entityType{};
  std::optional<QString> entityId{};
  std::optional<QString> detailJson{};  // a JSON object of details, as text

  friend bool operator==(const AuditEvent&, const AuditEvent&) = default;
};

}  // namespace velmorant
