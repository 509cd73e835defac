// The product search of the counter and the stock workspace: what each
// product can be found by, the local dates, the category names that count
// only through the map, and the index that keeps the tokens of a product
// version across keystrokes.

#include "features/common/product_search.h"

#include "support/local_zone.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;

Product product(const QString& id, const QString& name) {
  return Product{.id = id,
                 .sku = id.toUpper(),
                 .name = name,
                 .categoryId = QStringLiteral("groceries"),
                 .unitPrice = 3,
                 .stockOnHand = 7,
                 .costPrice = 2,
                 .reorderLevel = 1,
                 .updatedAt = UtcDateTime::fromUtcFields(2026, 3, 2, 9, 15)};
}

std::vector<QString> idsMatching(const std::vector<Product>& products, const QString& search,
                                 const CategoryNamesById& names = {}) {
  std::vector<QString> ids;
  for (const Product& each : products) {
    if (productMatchesSearch(each, search, names)) ids.push_back(each.id);
  }
  return ids;
}

TEST(ProductSearch, FindsByTheBuiltInUnitNeverByTheShopsOwnUnitName) {
  Product rice = product(QStringLiteral("p1"), QStringLiteral("Rice"));
  rice.unitType = ProductUnitType::kg;
  Product sack = product(QStringLiteral("p2"), QStringLiteral("Beans"));
  sack.customUnitTypeName = QStringLiteral("kg_sack");  // built-in unit: unit
  Product flour = product(QStringLiteral("p3"), QStringLiteral("Flour"));
  flour.unitType = ProductUnitType::kg;
  flour.customUnitTypeName = QStringLiteral("bag");
  const std::vector<Product> all{rice, sack, flour};

  EXPECT_EQ(idsMatching(all, QStringLiteral(" KG ")),
            (std::vector<QString>{QStringLiteral("p1"), QStringLiteral("p3")}));
  EXPECT_TRUE(idsMatching(all, QStringLiteral("sack")).empty());
  EXPECT_TRUE(idsMatching(all, QStringLiteral("bag")).empty());
  // Blank and empty texts, and a part of the words every product carries.
  for (const QString& search : {QString(), QStringLiteral("   "), QStringLiteral("\uFEFF "),
                               QStringLiteral("e"), QStringLiteral("OTHER"),
                               QStringLiteral("fix")}) {
    EXPECT_EQ(idsMatching(all, search).size(), 3u) << search.toStdString();
  }
}

TEST(ProductSearch, FindsPricesStockValueAndTheLocalDateOfTheLastUpdate) {
  // 11:00 UTC is already the next day fourteen hours east.
  const LocalZone zone("<+14>-14");
  Product oil = product(QStringLiteral("oil"), QStringLiteral("Palm oil"));
  oil.unitPrice = 2.5;
  oil.stockOnHand = 4;
  oil.costPrice = 1.25;
  oil.updatedAt = UtcDateTime::fromUtcFields(2026, 3, 2, 11, 0);
  Product plain = product(QStringLiteral("plain"), QStringLiteral("Plain"));
  plain.updatedAt.reset();

  struct Case {
    QString search;
    bool found;
  };
  forEachCase<Case>({{QStringLiteral("2.50"), true},
                     {QStringLiteral("10.00"), true},
                     {QStringLiteral("1.25"), true},
                     {QStringLiteral("2026-03-03"), true},
                     {QStringLiteral("2026-03-02"), false},
                     {QStringLiteral("active"), true},
                     {QStringLiteral("inactive"), false},
                     {QStringLiteral("favorite"), false},
                     {QStringLiteral("OIL"), true}},
                    [&](const Case& c) {
                      EXPECT_EQ(productMatchesSearch(oil, c.search, {}), c.found)
                          << c.search.toStdString();
                    });
  EXPECT_EQ(productSearchDate(*oil.updatedAt), QStringLiteral("2026-03-03"));
  // Without an update time the product dates from the start of 1970 UTC,
  // which is still 1 January there.
  EXPECT_EQ(productSearchTokens(plain, {}).last(), QStringLiteral("1970-01-01"));
  EXPECT_EQ(productSearchTokens(oil, {}).mid(productSearchTokens(oil, {}).size() - 2),
            (QStringList{QStringLiteral("2026-03-03"), QStringLiteral("2026-03-03")}));
}

TEST(ProductSearch, ACategoryNameCountsOnlyThroughTheMapAndTheIdAlways) {
  Product tea = product(QStringLiteral("tea"), QStringLiteral("Green tea"));
  tea.categoryId = QStringLiteral("hot_drinks");
  tea.barcode = QStringLiteral("  600100  ");
  tea.isFavorite = true;
  tea.isAvailable = false;
  const CategoryNamesById names{{QStringLiteral("hot_drinks"), QStringLiteral(" Warm Cups ")}};

  EXPECT_TRUE(productMatchesSearch(tea, QStringLiteral("warm cups"), names));
  EXPECT_FALSE(productMatchesSearch(tea, QStringLiteral("warm cups"), {}));
  EXPECT_TRUE(productMatchesSearch(tea, QStringLiteral("hot_drinks"), {}));
  EXPECT_TRUE(productMatchesSearch(tea, QStringLiteral("HOT_DRINKS"), names));
  EXPECT_EQ(productSearchTokens(tea, names),
            (QStringList{QStringLiteral("Green tea"), QStringLiteral("TEA"),
                         QStringLiteral("600100"), QStringLiteral("Warm Cups"),
                         QStringLiteral("hot_drinks"), QStringLiteral("other"),
                         QStringLiteral("unit"), QStringLiteral("fixed"), QStringLiteral("7"),
                         QStringLiteral("1"), QStringLiteral("3.00"), QStringLiteral("2.00"),
                         QStringLiteral("21.00"), QStringLiteral("inactive"),
                         QStringLiteral("favorite"), QStringLiteral("2026-03-02"),
                         QStringLiteral("2026-03-02")}));
  // A blank name in the map adds nothing.
  EXPECT_EQ(productSearchTokens(tea, {{QStringLiteral("hot_drinks"), QStringLiteral("  ")}})
                .indexOf(QStringLiteral("  ")),
            -1);
}

TEST(ProductSearch, TheIndexBuildsTokensOncePerProductVersion) {
  std::vector<Product> products{product(QStringLiteral("a"), QStringLiteral("Apples")),
                                product(QStringLiteral("b"), QStringLiteral("Bread")),
                                product(QStringLiteral("c"), QStringLiteral("Cocoa"))};
  CategoryNamesById names{{QStringLiteral("groceries"), QStringLiteral("Groceries")}};
  ProductSearchIndex index;
  index.update(products, names);
  EXPECT_EQ(index.tokenBuilds(), 3u);

  // Typing reads the kept tokens.
  for (const QString& search : {QStringLiteral("b"), QStringLiteral("br"), QStringLiteral("bre")}) {
    const std::vector<Product> shown = index.filter(products, search);
    ASSERT_EQ(shown.size(), 1u) << search.toStdString();
    EXPECT_EQ(shown[0].id, QStringLiteral("b"));
  }
  index.update(products, names);
  EXPECT_EQ(index.tokenBuilds(), 3u);

  // A changed product, and a renamed category, are tokenised again; a
  // product no longer listed is dropped.
  products[1].name = QStringLiteral("Brown bread");
  index.update(products, names);
  EXPECT_EQ(index.tokenBuilds(), 4u);
  EXPECT_EQ(index.filter(products, QStringLiteral("brown")).size(), 1u);
  names[QStringLiteral("groceries")] = QStringLiteral("Pantry");
  products.pop_back();
  index.update(products, names);
  EXPECT_EQ(index.tokenBuilds(), 6u);
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.filter(products, QStringLiteral("pantry")).size(), 2u);
  EXPECT_TRUE(index.filter(products, QStringLiteral("groceries ")).size() == 2u);
  // A product the index has not seen in this version is still judged right.
  Product fresh = products[0];
  fresh.name = QStringLiteral("Zest");
  EXPECT_TRUE(index.matches(fresh, QStringLiteral("zest")));
  EXPECT_FALSE(index.matches(fresh, QStringLiteral("apples")));
}

TEST(ProductSearch, RowsOfASharedListMatchAsItsProductsDoAndTheSameListIsKept) {
  Product apples = product(QStringLiteral("a"), QStringLiteral("Apples"));
  apples.barcode = QStringLiteral(" 600123 ");
  Product bread = product(QStringLiteral("b"), QStringLiteral("Bread"));
  bread.categoryId = QStringLiteral("bakery");
  bread.isFavorite = true;
  Product cocoa = product(QStringLiteral("c"), QStringLiteral("Cocoa"));
  cocoa.isAvailable = false;
  Product dates = product(QStringLiteral("d"), QStringLiteral("Dates"));
  dates.unitType = ProductUnitType::kg;
  const CategoryNamesById names{{QStringLiteral("bakery"), QStringLiteral("Fresh Bakery")}};
  const auto list = std::make_shared<const std::vector<Product>>(
      std::vector<Product>{apples, bread, cocoa, dates});
  ProductSearchIndex index;
  index.update(list, names);
  ASSERT_TRUE(index.holds(list));
  EXPECT_EQ(index.tokenBuilds(), 4u);
  // A list of the same products read again is another list.
  const auto again = std::make_shared<const std::vector<Product>>(*list);
  EXPECT_FALSE(index.holds(again));

  // Over the list it holds (its kept text) and over another one (product by
  // product), the rows are those of the products that match, in order; a
  // search never matches from one text of a product into the next.
  for (const QString& search :
       {QStringLiteral("a"), QStringLiteral(" BREAD "), QStringLiteral("fresh bak"),
        QStringLiteral("600123"), QStringLiteral("inactive"), QStringLiteral("favorite"),
        QStringLiteral("kg"), QStringLiteral("2026-03-02"), QStringLiteral("s"),
        QStringLiteral("applesa"), QStringLiteral("apples\x1f"), QStringLiteral("zzz"),
        QStringLiteral("  ")}) {
    std::vector<std::uint32_t> expected;
    for (std::uint32_t row = 0; row < list->size(); ++row) {
      if (productMatchesSearch((*list)[row], search, names)) expected.push_back(row);
    }
    EXPECT_EQ(index.matchingRows(list, search), expected) << search.toStdString();
    EXPECT_EQ(index.matchingRows(again, search), expected) << search.toStdString();
  }
  EXPECT_EQ(index.matchingRows(list, QStringLiteral("dates")), std::vector<std::uint32_t>{3});

  // The same list, or an equal one, builds nothing again; the equal one is
  // held from then on.
  index.update(list, names);
  index.update(again, names);
  EXPECT_EQ(index.tokenBuilds(), 4u);
  EXPECT_TRUE(index.holds(again));
  // A renamed category builds only the products in it again.
  index.update(again, {{QStringLiteral("bakery"), QStringLiteral("Oven")}});
  EXPECT_EQ(index.tokenBuilds(), 5u);
  EXPECT_EQ(index.matchingRows(again, QStringLiteral("oven")), std::vector<std::uint32_t>{1});
  EXPECT_TRUE(index.matchingRows(again, QStringLiteral("fresh")).empty());
}

}  // namespace
}  // namespace velmorant
