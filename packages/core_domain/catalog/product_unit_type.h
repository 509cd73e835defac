#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// The built-in units of a product.
enum class ProductUnitType { unit, kg, liter, meter, service };

inline constexpr std::array<ProductUnitType, 5> kProductUnitTypes{
    ProductUnitType::unit, ProductUnitType::kg, ProductUnitType::liter, ProductUnitType::meter,
    ProductUnitType::service};

// Value name, as stored and exchanged ("kg").
QString productUnitTypeName(ProductUnitType value);

// Lenient reader; never fails: the value whose name equals the trimmed,
// lower-cased text, else `unit` (also for 'piece', 'pcs', 'each' and
// absent text).
ProductUnitType productUnitTypeFromName(const std::optional<QString>& name);

// The value whose name equals the text exactly: a unit type id that is one of
// these names counts as built in.
std::optional<ProductUnitType> productUnitTypeFromExactName(const QString& name);

}  // namespace velmorant
