#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <optional>

namespace velmorant {

// The values a SessionRecord::copyWith replaces; a member left empty keeps
// the old value (none of them can be cleared).
struct SessionRecordChanges {
  std::optional<UtcDateTime> closedAt{};
  std::optional<double> openingFloat{};
  std::optional<double> closingCash{};
  std::optional<double> expectedCash{};
  std::optional<QString> notes{};
};

// A cash session (shift) of one cashier; open while `closedAt` is absent.
struct SessionRecord {
  QString id{};
  QString operatorId{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  UtcDateTime openedAt{};
  std::optional<UtcDateTime> closedAt{};
  double openingFloat = 0;  // cash in the drawer at opening
  double closingCash = 0;   // cash counted at closing
  double expectedCash = 0;  // cash the drawer should hold at closing
  std::optional<QString> notes{};

  // Opening a shift again changes the float and notes; closing it sets
  // closedAt, closingCash, expectedCash and notes. The id, operator, scope
  // ids and opening time never change.
  SessionRecord copyWith(const SessionRecordChanges& changes) const;

  // The sync payload: 12 keys in field order, "closedAt" null while open.
  JsonMap toMap() const;
  // Reads a map written by toMap(); fails with a FormatError on a missing or
  // mistyped required key.
  static SessionRecord fromMap(const JsonMap& map);

  friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

}  // namespace velmorant
