#pragma once

#include "core_domain/json_map_fwd.h"

#include <QString>

#include <optional>

namespace velmorant {

// A category that products are filed under.
struct Category {
  QString id{};
  QString name{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};

  // Keys "id", "name", "tenantId", "storeId", "branchId", "deviceId".
  JsonMap toMap() const;
  // Reads that map; "id" and "name" are required. A missing required entry
  // or one of the wrong kind fails with a FormatError.
  static Category fromMap(const JsonMap& map);

  friend bool operator==(const Category&, const Category&) = default;
};

}  // namespace velmorant
