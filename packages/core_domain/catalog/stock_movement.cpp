/*
 * Turns stock movements into JSON maps and back, with the movement type held as a word. Writing
 * uses stockMovementTypeName; reading goes through stockMovementTypeFromName, which compares
 * against those same names before it tries other spellings.
 */
#include "core_domain/catalog/stock_movement.h"

#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

namespace velmorant {

QString stockMovementTypeName(StockMovementType value) {
  switch (value) {
    case StockMovementType::purchase:
      return QStringLiteral("purchase");
    case StockMovementType::sale:
      return QStringLiteral("sale");
    case StockMovementType::damage:
      return QStringLiteral("damage");
    case StockMovementType::correction:
      return QStringLiteral("correction");
    case StockMovementType::refund:
      return QStringLiteral("refund");
    case StockMovementType::openingStock:
      return QStringLiteral("openingStock");
    case StockMovementType::transfer:
      return QStringLiteral("transfer");
    case StockMovementType::restock:
      return QStringLiteral("restock");
    case StockMovementType::adjustment:
      return QStringLiteral("adjustment");
  }
  // Reached only by a value outside the enumerators.
  return QStringLiteral("adjustment");
}

StockMovementType stockMovementTypeFromName(const std::optional<QString>& name) {
  // Absent text becomes an empty word, which matches no name or synonym and ends as `adjustment`.
  QString word = trimText(name.value_or(QString())).toLower();
  for (QChar& c : word) {
    if (c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char(' '))
      c = QLatin1Char('_');
  }
  for (StockMovementType value : kStockMovementTypes) {
    // The names are lower-cased too, since "openingStock" could not otherwise equal the
    // lower-cased word. "Opening Stock" becomes "opening_stock", which fails here for its
    // underscore and needs the synonym below.
    if (stockMovementTypeName(value).toLower() == word) return value;
  }
  // Synonyms must be spelled as the loop above leaves the word, in lower case with underscores:
  // "Write-Off" arrives as "write_off", "Return/Refund" as "return_refund".
  if (word == u"spoilage" || word == u"write_off") return StockMovementType::damage;
  // "adjust" gives `correction`, whereas the full word "adjustment" has already matched its own
  // value.
  if (word == u"adjust") return StockMovementType::correction;
  if (word == u"return" || word == u"return_refund") return StockMovementType::refund;
  if (word == u"opening" || word == u"opening_stock") return StockMovementType::openingStock;
  return StockMovementType::adjustment;
}

JsonMap StockMovement::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["productId"] = json::text(productId);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["quantityDelta"] = quantityDelta;
  map["quantityBefore"] = json::integer(quantityBefore);
  map["quantityAfter"] = json::integer(quantityAfter);
  // Stored by name, so reordering the enumerators does not change what saved maps mean.
  map["type"] = json::text(stockMovementTypeName(type));
  map["occurredAt"] = json::time(occurredAt);
  map["saleId"] = json::text(saleId);
  map["reference"] = json::text(reference);
  map["operatorId"] = json::text(operatorId);
  map["conflictStatus"] = json::text(syncConflictStatusName(conflictStatus));
  return map;
}

// The keys must stay equal to those toMap writes. An unknown type word reads as `adjustment`, so a
// later toMap writes "adjustment" in place of the original word.
StockMovement StockMovement::fromMap(const JsonMap& map) {
  // Designated initializers must follow the order in which the fields are declared.
  return StockMovement{
      .id = json::requireText(map, "id"),
      .productId = json::requireText(map, "productId"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .quantityDelta = json::requireInteger(map, "quantityDelta"),
      .quantityBefore = json::optionalInteger(map, "quantityBefore"),
      .quantityAfter = json::optionalInteger(map, "quantityAfter"),
      .type = stockMovementTypeFromName(json::optionalText(map, "type")),
      .occurredAt = json::requireTime(map, "occurredAt"),
      .saleId = json::optionalText(map, "saleId"),
      .reference = json::optionalText(map, "reference"),
      .operatorId = json::optionalText(map, "operatorId"),
      .conflictStatus = syncConflictStatusFromName(json::optionalText(map, "conflictStatus")),
  };
}

}  // namespace velmorant
