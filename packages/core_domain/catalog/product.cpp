#include "core_domain/catalog/product.h"

#include "core_domain/json_map.h"
#include "core_domain/optional_change.h"
#include "core_domain/text_utils.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace velmorant {

namespace {

// The calendar day of a time as it holds it.
QDate calendarDay(const UtcDateTime& time) { return QDate(time.year(), time.month(), time.day()); }

constexpr qint64 kMillisecondsPerDay = 24LL * 60 * 60 * 1000;

// The calendar day of a time as it holds it, counted in days from
// 1970-01-01 (so two days compare, and subtract, as plain numbers).
std::int64_t productCalendarDayNumber(const UtcDateTime& time) {
  constexpr std::int64_t microsPerDay = kMillisecondsPerDay * 1000;
  const std::int64_t micros = time.microsecondsSinceEpoch();
  return micros / microsPerDay - (micros % microsPerDay < 0 ? 1 : 0);
}

}  // namespace

QString Product::unitTypeName() const {
  return customUnitTypeName ? *customUnitTypeName : productUnitTypeName(unitType);
}

QString Product::unitLabel() const {
  const QString trimmed = trimText(unitTypeName());
  if (trimmed.isEmpty()) return productUnitTypeName(unitType);
  return capitalizedWords(trimmed);
}

bool Product::affectsInventory() const {
  return isStockTracked && unitType != ProductUnitType::service;
}

bool Product::isOutOfStock() const { return affectsInventory() && stockOnHand <= 0; }

bool Product::isLowStock() const { return affectsInventory() && stockOnHand <= reorderLevel; }

bool Product::isExpired(const UtcDateTime& now) const {
  if (!affectsInventory() || !expiryDate) return false;
  return productCalendarDayNumber(*expiryDate) < productCalendarDayNumber(now);
}

bool Product::isExpiringWithin(const UtcDateTime& now, std::int64_t days) const {
  if (!affectsInventory() || !expiryDate) return false;
  const std::int64_t calendarDays =
      productCalendarDayNumber(*expiryDate) - productCalendarDayNumber(now);
  if (calendarDays < 0) return false;
  // The two local midnights lie that many days apart, give or take the
  // clock changes between them: the whole days between them are the
  // calendar days, or one fewer where the clocks went forward (a skipped
  // date included). Only the day just past the window needs the local
  // clock, so a list of products is judged without a time zone look-up each.
  if (calendarDays <= days) return true;
  if (calendarDays - 1 > days) return false;
  const QDate today = calendarDay(now);
  const QDate expiryDay = calendarDay(*expiryDate);
  // Whole days between the two local midnights, cut toward zero.
  const qint64 wholeDays = today.startOfDay().msecsTo(expiryDay.startOfDay()) / kMillisecondsPerDay;
  return wholeDays <= days;
}

UtcDateTime Product::createdAt() const { return updatedAt.value_or(UtcDateTime()); }

Product Product::copyWith(const ProductChanges& changes) const {
  Product copy = *this;
  applyChange(copy.sku, changes.sku);
  applyChange(copy.name, changes.name);
  applyChange(copy.categoryId, changes.categoryId);
  applyChange(copy.tenantId, changes.tenantId);
  applyChange(copy.storeId, changes.storeId);
  applyChange(copy.branchId, changes.branchId);
  applyChange(copy.deviceId, changes.deviceId);
  applyChange(copy.unitPrice, changes.unitPrice);
  applyChange(copy.stockOnHand, changes.stockOnHand);
  applyChange(copy.barcode, changes.barcode);
  applyChange(copy.costPrice, changes.costPrice);
  applyChange(copy.reorderLevel, changes.reorderLevel);
  applyChange(copy.expiryDate, changes.expiryDate);
  applyChange(copy.updatedAt, changes.updatedAt);
  copy.customUnitTypeName = unitTypeName();
  return copy;
}

JsonMap Product::toMap() const {
  JsonMap map = JsonMap::object();
  map["id"] = json::text(id);
  map["sku"] = json::text(sku);
  map["name"] = json::text(name);
  map["categoryId"] = json::text(categoryId);
  map["tenantId"] = json::text(tenantId);
  map["storeId"] = json::text(storeId);
  map["branchId"] = json::text(branchId);
  map["deviceId"] = json::text(deviceId);
  map["unitPrice"] = unitPrice;
  map["stockOnHand"] = stockOnHand;
  map["barcode"] = json::text(barcode);
  map["imageUrl"] = json::text(imageUrl);
  map["costPrice"] = costPrice;
  map["reorderLevel"] = reorderLevel;
  map["isAvailable"] = isAvailable;
  map["unitType"] = json::text(unitTypeName());
  map["isFavorite"] = isFavorite;
  map["posColor"] = json::text(posColor);
  map["isStockTracked"] = isStockTracked;
  map["expiryDate"] = json::time(expiryDate);
  map["updatedAt"] = json::time(updatedAt);
  return map;
}

Product Product::fromMap(const JsonMap& map) {
  const std::optional<QString> unitText = json::optionalText(map, "unitType");
  return Product{
      .id = json::requireText(map, "id"),
      .sku = json::requireText(map, "sku"),
      .name = json::requireText(map, "name"),
      .categoryId = json::requireText(map, "categoryId"),
      .tenantId = json::optionalText(map, "tenantId"),
      .storeId = json::optionalText(map, "storeId"),
      .branchId = json::optionalText(map, "branchId"),
      .deviceId = json::optionalText(map, "deviceId"),
      .unitPrice = json::requireNumber(map, "unitPrice"),
      .stockOnHand = json::requireInteger(map, "stockOnHand"),
      .barcode = json::optionalText(map, "barcode"),
      .imageUrl = json::optionalText(map, "imageUrl"),
      .costPrice = json::optionalNumber(map, "costPrice").value_or(0),
      .reorderLevel = json::requireInteger(map, "reorderLevel"),
      .isAvailable = json::optionalBool(map, "isAvailable").value_or(true),
      .unitType = productUnitTypeFromName(unitText),
      .customUnitTypeName = unitText,
      .isFavorite = json::optionalBool(map, "isFavorite").value_or(false),
      .posColor = json::optionalText(map, "posColor"),
      .isStockTracked = json::optionalBool(map, "isStockTracked").value_or(true),
      .expiryDate = json::optionalTime(map, "expiryDate"),
      .updatedAt = json::optionalTime(map, "updatedAt"),
  };
}

}  // namespace velmorant
