/*
 * Converts ProductUnitType values to their stored names and back. Both readers compare against
 * productUnitTypeName, so its switch is the single source of the spellings.
 */
#include "core_domain/catalog/product_unit_type.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString productUnitTypeName(ProductUnitType value) {
  switch (value) {
    case ProductUnitType::unit:
      return QStringLiteral("unit");
    case ProductUnitType::kg:
      return QStringLiteral("kg");
    case ProductUnitType::liter:
      return QStringLiteral("liter");
    case ProductUnitType::meter:
      return QStringLiteral("meter");
    case ProductUnitType::service:
      return QStringLiteral("service");
  }
  return QStringLiteral("unit");
}

ProductUnitType productUnitTypeFromName(const std::optional<QString>& name) {
  if (!name) return ProductUnitType::unit;
  // Names must stay all lower case to be found here: " KG " becomes "kg" and matches, while
  // productUnitTypeFromExactName("KG") gives nullopt.
  return productUnitTypeFromExactName(trimText(*name).toLower()).value_or(ProductUnitType::unit);
}

std::optional<ProductUnitType> productUnitTypeFromExactName(const QString& name) {
  for (ProductUnitType value : kProductUnitTypes) {
    if (productUnitTypeName(value) == name) return value;
  }
  return std::nullopt;
}

}  // namespace velmorant
