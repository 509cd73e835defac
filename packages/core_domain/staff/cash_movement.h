#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// Kind of a drawer movement; stored by value name.
enum class CashMovementType { payIn, payOut, expense, drawerCorrection };

inline constexpr std::array<CashMovementType, 4> kAllCashMovementTypes = {
    CashMovementType::payIn, CashMovementType::payOut, CashMovementType::expense,
    CashMovementType::drawerCorrection};

QString cashMovementTypeName(CashMovementType type);
// Never fails: the value whose name equals the trimmed text exactly (letter
// case counts); anything else, an absent text included, is drawerCorrection.
CashMovementType cashMovementTypeFromName(const std::optional<QString>& text);

// Money put into or taken out of the drawer during a shift.
struct CashMovement {
  QString id{};
  QString sessionId{};
  QString operatorId{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  CashMovementType type = CashMovementType::drawerCorrection;
  double amount = 0;
  UtcDateTime occurredAt{};
  std::optional<QString> reason{};
  std::optional<QString> notes{};

  // The sync payload: 12 keys in field order, the type by value name.
  JsonMap toMap() const;
  // Reads a map written by toMap() (the type leniently); fails with a
  // FormatError on a missing or mistyped required key.
  static CashMovement fromMap(const JsonMap& map);

  friend bool operator==(const CashMovement&, const CashMovement&) = default;
};

}  // namespace velmorant
