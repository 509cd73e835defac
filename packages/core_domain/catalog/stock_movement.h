#pragma once

#include "core_domain/json_map_fwd.h"
#include "core_domain/sync/sync_enums.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace velmorant {

// Why a product's stock changed.
enum class StockMovementType {
  purchase,
  sale,
  damage,
  correction,
  refund,
  openingStock,
  transfer,
  restock,
  adjustment,
};

inline constexpr std::array<StockMovementType, 9> kStockMovementTypes{
    StockMovementType::purchase,   StockMovementType::sale,    StockMovementType::damage,
    StockMovementType::correction, StockMovementType::refund,  StockMovementType::openingStock,
    StockMovementType::transfer,   StockMovementType::restock, StockMovementType::adjustment};

// Value name, as stored and exchanged ("openingStock").
QString stockMovementTypeName(StockMovementType value);

// Lenient reader; never fails. The text is trimmed and lower-cased and every
// "-", "/" and blank becomes "_"; a value whose lower-cased name equals the
// result is taken, then the words "spoilage", "write_off" (damage), "adjust"
// (correction), "return", "return_refund" (refund), "opening",
// "opening_stock" (openingStock); anything else is `adjustment`.
StockMovementType stockMovementTypeFromName(const std::optional<QString>& name);

// A change of a product's stock on hand.
struct StockMovement {
  QString id{};
  QString productId{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::int64_t quantityDelta = 0;  // negative for stock that leaves
  std::optional<std::int64_t> quantityBefore{};
  std::optional<std::int64_t> quantityAfter{};
  StockMovementType type = StockMovementType::adjustment;
  UtcDateTime occurredAt{};
  std::optional<QString> saleId{};     // the sale or refund that caused it
  std::optional<QString> reference{};  // such as "Refund"
  std::optional<QString> operatorId{};
  SyncConflictStatus conflictStatus = SyncConflictStatus::none;

  // Keys "id", "productId", "tenantId", "storeId", "branchId", "deviceId",
  // "quantityDelta", "quantityBefore", "quantityAfter", "type", "occurredAt",
  // "saleId", "reference", "operatorId", "conflictStatus".
  JsonMap toMap() const;
  // Reads that map: "id", "productId", "quantityDelta" and "occurredAt" are
  // required, the enums are read leniently; a missing required entry or one
  // of the wrong kind fails with a FormatError.
  static StockMovement fromMap(const JsonMap& map);

  friend bool operator==(const StockMovement&, const StockMovement&) = default;
};

}  // namespace velmorant
