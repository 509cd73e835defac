#pragma once

#include "core_domain/json_map_fwd.h"

#include <QString>

#include <optional>

namespace velmorant {

// A unit that products are counted in; its id is what products carry as
// their own unit type name.
struct UnitType {
  QString id{};
  QString name{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  // Whether products of this unit are stock-tracked unless set otherwise.
  bool isStockTrackedByDefault = true;

  // Keys "id", "name", "tenantId", "storeId", "branchId", "deviceId",
  // "isStockTrackedByDefault".
  JsonMap toMap() const;
  // Reads that map; "id" and "name" are required, a missing flag reads as
  // true. A missing required entry or one of the wrong kind fails with a
  // FormatError.
  static UnitType fromMap(const JsonMap& map);

  friend bool operator==(const UnitType&, const UnitType&) = default;
};

}  // namespace velmorant
