#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/utc_date_time.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace velmorant {

// Category display names by category id, as the pages build them from the
// controller's categories.
using CategoryNamesById = QHash<QString, QString>;

// The texts a typed search is looked for in, in this order: name, SKU, the
// trimmed barcode (when not blank), the trimmed category name (only when
// the id is in `categoryNames` and the name is not blank), the category id,
// "other", the built-in unit's name (never the shop's own unit name),
// "fixed", the stock on hand, the restock level, the unit price, the cost
// price and the stock value (price times stock) with two decimals, "active"
// or "inactive", "favorite" for a favourite, the date of createdAt() and,
// when there is one, the date of the last update.
QStringList productSearchTokens(const Product& product, const CategoryNamesById& categoryNames);

// Whether the search text, trimmed and lower-cased, occurs in one of the
// product's tokens (lower-cased). An empty or blank search matches every
// product; so does a part of "other" or "fixed", such as "e".
bool productMatchesSearch(const Product& product, const QString& search,
                          const CategoryNamesById& categoryNames);

// The local calendar day of a time as year-month-day ("2026-03-05").
QString productSearchDate(const UtcDateTime& time);

// The search tokens of a product list, lower-cased once per product version
// and reused for every keystroke. update() keeps the tokens of a product
// that is unchanged (the same record and the same category name) and builds
// them again for one that changed; products no longer listed are dropped.
class ProductSearchIndex {
 public:
  void update(const std::vector<Product>& products, const CategoryNamesById& categoryNames);

  // productMatchesSearch() over the kept tokens; a product the index does
  // not hold in this version is tokenised on the spot.
  bool matches(const Product& product, const QString& search) const;

  // The products of `products` that match, in their order.
  std::vector<Product> filter(const std::vector<Product>& products, const QString& search) const;

  std::size_t size() const { return static_cast<std::size_t>(m_entries.size()); }
  // How many token lists have been built so far (for the tests of reuse).
  std::size_t tokenBuilds() const { return m_tokenBuilds; }

 private:
  // matches() for a needle already trimmed and lower-cased, not empty.
  bool matchesNeedle(const Product& product, const QString& needle) const;

  struct Entry {
    Product product;
    QString categoryName;
    bool hasCategoryName = false;
    QStringList lowerTokens;
  };

  QHash<QString, Entry> m_entries;
  CategoryNamesById m_categoryNames;
  std::size_t m_tokenBuilds = 0;
};

}  // namespace velmorant
