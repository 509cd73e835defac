#pragma once

#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// The record of one support bundle that was inspected and taken in.
struct SupportBundleIntakeRecord {
  QString recordId{};
  QString bundlePath{};  // the folder that was inspected
  UtcDateTime inspectedAt{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  bool isReadyForHandoff = false;
  bool intakeReady = false;
  std::int64_t boundaryWarningCount = 0;
  std::int64_t missingFileCount = 0;
  QString inspectionJson{};
  QString intakePacketJson{};

  friend bool operator==(const SupportBundleIntakeRecord&,
                         const SupportBundleIntakeRecord&) = default;
};

}  // namespace velmorant
