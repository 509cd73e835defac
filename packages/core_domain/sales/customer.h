#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// A retail customer of the shop.
struct Customer {
  QString id{};
  std::optional<QString> tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  QString name{};
  std::optional<QString> phone{};
  std::optional<QString> email{};
  std::optional<QString> address{};
  std::optional<QString> notes{};
  UtcDateTime createdAt{};
  UtcDateTime updatedAt{};

  // The name alone when neither phone nor e-mail is present and non-blank;
  // else the name, " — " and the non-blank ones of phone and e-mail (in this
  // order, as stored) joined by " • ".
  QString displayLabel() const;

  // 12 keys in field order, absent values as null.
  JsonMap toMap() const;
  // Reads a map written by toMap(); fails with a FormatError on a missing or
  // mistyped required key.
  static Customer fromMap(const JsonMap& map);

  friend bool operator==(const Customer&, const Customer&) = default;
};

}  // namespace velmorant
