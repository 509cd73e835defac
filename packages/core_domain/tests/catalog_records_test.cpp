#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "support/json_keys.h"
#include "support/local_zone.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::keysOf;

Product tracked(std::int64_t stock, std::int64_t reorderLevel) {
  return Product{.id = "p1",
                 .sku = "SKU-1",
                 .name = "Rice",
                 .categoryId = "food",
                 .unitPrice = 12.5,
                 .stockOnHand = stock,
                 .reorderLevel = reorderLevel};
}

TEST(Product, StockRulesCountOnlyTrackedGoods) {
  struct Case {
    const char* name;
    Product product;
    bool outOfStock;
    bool low;
  };
  Product service = tracked(0, 5);
  service.unitType = ProductUnitType::service;
  Product untracked = tracked(-3, 5);
  untracked.isStockTracked = false;
  forEachCase<Case>(
      {
          {"service", service, false, false},
          {"not tracked", untracked, false, false},
          {"empty at level 0", tracked(0, 0), true, true},
          {"at the level", tracked(5, 5), false, true},
          {"above the level", tracked(6, 5), false, false},
          {"negative below a negative level", tracked(-1, -2), true, false},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.product.isOutOfStock(), c.outOfStock);
        EXPECT_EQ(c.product.isLowStock(), c.low);
      });
}

TEST(Product, ExpiryComparesCalendarDays) {
  const UtcDateTime now = UtcDateTime::fromUtcFields(2026, 3, 10, 23, 59);
  struct Case {
    const char* name;
    std::optional<UtcDateTime> expiry;
    bool expired;
    std::int64_t days;
    bool expiring;
  };
  forEachCase<Case>(
      {
          {"no expiry date", std::nullopt, false, 1000, false},
          {"today, earlier hour", UtcDateTime::fromUtcFields(2026, 3, 10, 0, 0), false, 0, true},
          {"yesterday", UtcDateTime::fromUtcFields(2026, 3, 9, 23, 59), true, 0, false},
          {"yesterday, any window", UtcDateTime::fromUtcFields(2026, 3, 9), true, 100000, false},
          {"tomorrow, one minute on", UtcDateTime::fromUtcFields(2026, 3, 11, 0, 0), false, 0,
           false},
          {"tomorrow within one day", UtcDateTime::fromUtcFields(2026, 3, 11, 0, 0), false, 1,
           true},
          {"in 30 days within 29", UtcDateTime::fromUtcFields(2026, 4, 9), false, 29, false},
          {"in 30 days within 30", UtcDateTime::fromUtcFields(2026, 4, 9), false, 30, true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        Product product = tracked(10, 1);
        product.expiryDate = c.expiry;
        EXPECT_EQ(product.isExpired(now), c.expired);
        EXPECT_EQ(product.isExpiringWithin(now, c.days), c.expiring);
        product.unitType = ProductUnitType::service;
        EXPECT_FALSE(product.isExpired(now));
        EXPECT_FALSE(product.isExpiringWithin(now, c.days));
        product.unitType = ProductUnitType::kg;
        product.isStockTracked = false;
        EXPECT_FALSE(product.isExpired(now));
        EXPECT_FALSE(product.isExpiringWithin(now, c.days));
      });
}

TEST(Product, TheExpiryWindowCountsWholeDaysBetweenLocalMidnights) {
  // Central Europe: the clocks go forward on 2026-03-29 and back on
  // 2026-10-25, so a month that holds either change is an hour short or long.
  const velmorant::testing::LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* name;
    UtcDateTime now;
    UtcDateTime expiry;
    std::int64_t days;
    bool expiring;
  };
  const UtcDateTime march = UtcDateTime::fromUtcFields(2026, 3, 10, 9);
  const UtcDateTime october = UtcDateTime::fromUtcFields(2026, 10, 10, 9);
  forEachCase<Case>(
      {
          {"30 days over the spring change are 29 whole days", march,
           UtcDateTime::fromUtcFields(2026, 4, 9), 29, true},
          {"31 days over the spring change are 30 whole days", march,
           UtcDateTime::fromUtcFields(2026, 4, 10), 29, false},
          {"30 days over the spring change within 30", march,
           UtcDateTime::fromUtcFields(2026, 4, 9), 30, true},
          {"30 days over the autumn change are 30 whole days", october,
           UtcDateTime::fromUtcFields(2026, 11, 9), 29, false},
          {"29 days over the autumn change within 29", october,
           UtcDateTime::fromUtcFields(2026, 11, 8), 29, true},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        Product product = tracked(10, 1);
        product.expiryDate = c.expiry;
        EXPECT_FALSE(product.isExpired(c.now));
        EXPECT_EQ(product.isExpiringWithin(c.now, c.days), c.expiring);
      });
}

TEST(Product, UnitNamesAndLabels) {
  struct Case {
    ProductUnitType unitType;
    std::optional<QString> ownName;
    QString unitTypeName;
    QString label;
  };
  forEachCase<Case>(
      {
          {ProductUnitType::unit, std::nullopt, "unit", "Unit"},
          {ProductUnitType::kg, std::nullopt, "kg", "Kg"},
          {ProductUnitType::liter, std::nullopt, "liter", "Liter"},
          {ProductUnitType::meter, std::nullopt, "meter", "Meter"},
          {ProductUnitType::service, std::nullopt, "service", "Service"},
          {ProductUnitType::unit, "pack_of-6", "pack_of-6", "Pack Of 6"},
          {ProductUnitType::unit, "  bulk__pack  x ", "  bulk__pack  x ", "Bulk Pack X"},
          {ProductUnitType::unit, "tray-ofEGGS", "tray-ofEGGS", "Tray OfEGGS"},
          {ProductUnitType::kg, "   ", "   ", "kg"},
          {ProductUnitType::service, "", "", "service"},
      },
      [](const Case& c) {
        Product product = tracked(1, 0);
        product.unitType = c.unitType;
        product.customUnitTypeName = c.ownName;
        EXPECT_EQ(product.unitTypeName(), c.unitTypeName);
        EXPECT_EQ(product.unitLabel(), c.label);
      });
}

TEST(Product, CreatedAtFallsBackToTheEpoch) {
  Product product = tracked(1, 0);
  EXPECT_EQ(product.createdAt().toIsoString(), "1970-01-01T00:00:00.000Z");
  product.updatedAt = UtcDateTime::fromUtcFields(2026, 1, 2, 3, 4, 5);
  EXPECT_EQ(product.createdAt(), *product.updatedAt);
}

TEST(Product, CopyChangesTheGivenFieldsAndAlwaysCarriesAUnitName) {
  Product product = tracked(4, 2);
  product.unitType = ProductUnitType::kg;
  product.barcode = "600123";
  product.isFavorite = true;
  const Product copy = product.copyWith({.name = "Brown rice",
                                         .stockOnHand = 9,
                                         .updatedAt = UtcDateTime::fromUtcFields(2026, 5, 5)});
  EXPECT_EQ(copy.name, "Brown rice");
  EXPECT_EQ(copy.stockOnHand, 9);
  EXPECT_EQ(copy.updatedAt, UtcDateTime::fromUtcFields(2026, 5, 5));
  EXPECT_EQ(copy.customUnitTypeName, "kg");
  EXPECT_EQ(copy.unitType, ProductUnitType::kg);
  EXPECT_EQ(copy.barcode, "600123");
  EXPECT_TRUE(copy.isFavorite);
  EXPECT_EQ(copy.sku, product.sku);
  EXPECT_EQ(copy.reorderLevel, 2);

  product.customUnitTypeName = "box";
  EXPECT_EQ(product.copyWith({}).customUnitTypeName, "box");
}

TEST(Product, MapWritesTheUnitNameAndReadsBackAsTheStoreDoes) {
  Product product = tracked(3, 1);
  product.tenantId = "T1";
  product.unitType = ProductUnitType::kg;
  product.expiryDate = UtcDateTime::fromUtcFields(2027, 1, 31);
  const JsonMap map = product.toMap();
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{
                             "id",       "sku",        "name",      "categoryId",     "tenantId",
                             "storeId",  "branchId",   "deviceId",  "unitPrice",      "stockOnHand",
                             "barcode",  "imageUrl",   "costPrice", "reorderLevel",   "isAvailable",
                             "unitType", "isFavorite", "posColor",  "isStockTracked", "expiryDate",
                             "updatedAt"}));
  EXPECT_EQ(
      json::encode(map),
      R"({"id":"p1","sku":"SKU-1","name":"Rice","categoryId":"food","tenantId":"T1","storeId":null,)"
      R"("branchId":null,"deviceId":null,"unitPrice":12.5,"stockOnHand":3,"barcode":null,"imageUrl":null,)"
      R"("costPrice":0.0,"reorderLevel":1,"isAvailable":true,"unitType":"kg","isFavorite":false,)"
      R"("posColor":null,"isStockTracked":true,"expiryDate":"2027-01-31T00:00:00.000Z","updatedAt":null})");

  const Product kgRead = Product::fromMap(map);
  EXPECT_EQ(kgRead.unitType, ProductUnitType::kg);
  EXPECT_EQ(kgRead.customUnitTypeName, "kg");
  EXPECT_EQ(json::encode(kgRead.toMap()), json::encode(map));

  product.customUnitTypeName = "box";
  EXPECT_EQ(product.toMap()["unitType"], "box");
  const Product boxRead = Product::fromMap(product.toMap());
  EXPECT_EQ(boxRead.unitType, ProductUnitType::unit);
  EXPECT_EQ(boxRead.customUnitTypeName, "box");
  EXPECT_EQ(boxRead.expiryDate, product.expiryDate);

  JsonMap missingSku = map;
  missingSku.erase("sku");
  EXPECT_THROW(Product::fromMap(missingSku), FormatError);
}

TEST(CatalogEnums, ReadNamesLenientlyWithTheirDefaults) {
  struct UnitCase {
    std::optional<QString> text;
    ProductUnitType expected;
  };
  forEachCase<UnitCase>(
      {
          {" KG ", ProductUnitType::kg},
          {"litre", ProductUnitType::unit},
          {"Liter", ProductUnitType::liter},
          {"service", ProductUnitType::service},
          {"piece", ProductUnitType::unit},
          {"pcs", ProductUnitType::unit},
          {std::nullopt, ProductUnitType::unit},
      },
      [](const UnitCase& c) { EXPECT_EQ(productUnitTypeFromName(c.text), c.expected); });
  EXPECT_EQ(productUnitTypeFromExactName("meter"), ProductUnitType::meter);
  EXPECT_EQ(productUnitTypeFromExactName("Meter"), std::nullopt);

  struct MovementCase {
    std::optional<QString> text;
    StockMovementType expected;
  };
  forEachCase<MovementCase>(
      {
          {"Write-Off", StockMovementType::damage},
          {"spoilage", StockMovementType::damage},
          {"return/refund", StockMovementType::refund},
          {" Return ", StockMovementType::refund},
          {"Opening Stock", StockMovementType::openingStock},
          {"openingStock", StockMovementType::openingStock},
          {"opening", StockMovementType::openingStock},
          {"ADJUST", StockMovementType::correction},
          {"Restock", StockMovementType::restock},
          {std::nullopt, StockMovementType::adjustment},
          {"stocktake", StockMovementType::adjustment},
      },
      [](const MovementCase& c) { EXPECT_EQ(stockMovementTypeFromName(c.text), c.expected); });
  for (StockMovementType value : kStockMovementTypes) {
    EXPECT_EQ(stockMovementTypeFromName(stockMovementTypeName(value)), value);
  }
}

TEST(StockMovement, MapCarriesAbsentQuantitiesAsNullAndRoundTrips) {
  const StockMovement movement{.id = "move_1",
                               .productId = "p1",
                               .tenantId = "T1",
                               .quantityDelta = -2,
                               .type = StockMovementType::openingStock,
                               .occurredAt = UtcDateTime::fromUtcFields(2026, 2, 3, 4, 5, 6, 7),
                               .reference = "Refund"};
  const JsonMap map = movement.toMap();
  EXPECT_EQ(
      json::encode(map),
      R"({"id":"move_1","productId":"p1","tenantId":"T1","storeId":null,"branchId":null,"deviceId":null,)"
      R"("quantityDelta":-2,"quantityBefore":null,"quantityAfter":null,"type":"openingStock",)"
      R"("occurredAt":"2026-02-03T04:05:06.007Z","saleId":null,"reference":"Refund","operatorId":null,)"
      R"("conflictStatus":"none"})");
  EXPECT_EQ(StockMovement::fromMap(map), movement);

  StockMovement withQuantities = movement;
  withQuantities.quantityBefore = 5;
  withQuantities.quantityAfter = 3;
  withQuantities.conflictStatus = SyncConflictStatus::needsReview;
  EXPECT_EQ(StockMovement::fromMap(withQuantities.toMap()), withQuantities);
}

TEST(CategoryAndUnitType, MapsKeepTheirKeyOrderAndRoundTrip) {
  const Category category{.id = "general", .name = "General", .storeId = "S1"};
  EXPECT_EQ(
      json::encode(category.toMap()),
      R"({"id":"general","name":"General","tenantId":null,"storeId":"S1","branchId":null,"deviceId":null})");
  EXPECT_EQ(Category::fromMap(category.toMap()), category);

  const UnitType unitType{
      .id = "service", .name = "service", .deviceId = "D1", .isStockTrackedByDefault = false};
  EXPECT_EQ(
      json::encode(unitType.toMap()),
      R"({"id":"service","name":"service","tenantId":null,"storeId":null,"branchId":null,"deviceId":"D1",)"
      R"("isStockTrackedByDefault":false})");
  EXPECT_EQ(UnitType::fromMap(unitType.toMap()), unitType);
  EXPECT_TRUE(
      UnitType::fromMap(json::decode(R"({"id":"box","name":"Box"})")).isStockTrackedByDefault);
  EXPECT_THROW(Category::fromMap(json::decode(R"({"id":"x"})")), FormatError);
}

}  // namespace
}  // namespace velmorant
