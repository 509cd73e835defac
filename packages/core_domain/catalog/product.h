#pragma once

#include "core_domain/catalog/product_unit_type.h"
#include "core_domain/json_map_fwd.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

// The changes a Product::copyWith may make; a field left absent keeps the
// product's value (none of them can clear a value).
struct ProductChanges {
  std::optional<QString> sku{};
  std::optional<QString> name{};
  std::optional<QString> categoryId{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<double> unitPrice{};
  std::optional<std::int64_t> stockOnHand{};
  std::optional<QString> barcode{};
  std::optional<double> costPrice{};
  std::optional<std::int64_t> reorderLevel{};
  std::optional<UtcDateTime> expiryDate{};
  std::optional<UtcDateTime> updatedAt{};
};

// A product of the retail catalogue with its stock and unit.
struct Product {
  QString id{};
  QString sku{};
  QString name{};
  QString categoryId{};
  std::optional<QString> tenantId{};
  std::optional<QString> storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  double unitPrice = 0;
  std::int64_t stockOnHand = 0;
  std::optional<QString> barcode{};
  std::optional<QString> imageUrl{};
  double costPrice = 0;
  std::int64_t reorderLevel = 0;
  bool isAvailable = true;
  ProductUnitType unitType = ProductUnitType::unit;
  // The shop's own name of the unit (a unit type id), kept beside the enum.
  std::optional<QString> customUnitTypeName{};
  bool isFavorite = false;
  std::optional<QString> posColor{};  // the tile colour on the counter
  bool isStockTracked = true;
  std::optional<UtcDateTime> expiryDate{};
  std::optional<UtcDateTime> updatedAt{};

  // The own unit name when present, else the name of `unitType`.
  QString unitTypeName() const;
  // The unit as shown to people: 'pack_of-6' shows 'Pack Of 6', `kg` 'Kg';
  // an own name of blanks only shows the lower-case name of `unitType`.
  QString unitLabel() const;
  // Stock-tracked and not a service.
  bool affectsInventory() const;
  bool isOutOfStock() const;
  bool isLowStock() const;
  // Whether the expiry day lies before the day of `now` (calendar days as
  // each time holds them); false for products that do not affect inventory
  // or have no expiry date.
  bool isExpired(const UtcDateTime& now) const;
  // Whether the expiry day is not before the day of `now` and at most `days`
  // whole days after it.
  bool isExpiringWithin(const UtcDateTime& now, std::int64_t days) const;
  // `updatedAt`, or the Unix epoch when there is none.
  UtcDateTime createdAt() const;

  // A copy with the given changes. The copy's own unit name is this
  // product's unitTypeName(), so a copy always carries a unit name.
  Product copyWith(const ProductChanges& changes) const;

  // Keys "id", "sku", "name", "categoryId", "tenantId", "storeId",
  // "branchId", "deviceId", "unitPrice", "stockOnHand", "barcode",
  // "imageUrl", "costPrice", "reorderLevel", "isAvailable", "unitType" (the
  // unitTypeName()), "isFavorite", "posColor", "isStockTracked",
  // "expiryDate", "updatedAt".
  JsonMap toMap() const;
  // Reads that map as the store reads its row: "unitType" gives `unitType`
  // through productUnitTypeFromName, and the text itself as the own unit name.
  // "id", "sku", "name", "categoryId", "unitPrice", "stockOnHand" and
  // "reorderLevel" are required; missing flags read as their defaults. A
  // missing required entry or one of the wrong kind fails with a FormatError.
  static Product fromMap(const JsonMap& map);

  friend bool operator==(const Product&, const Product&) = default;
};

}  // namespace velmorant
