#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/utc_date_time.h"
#include "features/common/shared_product_view.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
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
// The index holds the list it was last given (shared, or its own copy of a
// plain list): handed that same list again, or an equal one, with the same
// category names, update() keeps everything as it is.
class ProductSearchIndex {
 public:
  void update(const SharedProductList& products, const CategoryNamesById& categoryNames);
  void update(const std::vector<Product>& products, const CategoryNamesById& categoryNames);

  // Whether `products` is the very list the index was last given (a
  // pointer comparison, whatever the list's length).
  bool holds(const SharedProductList& products) const {
    return products != nullptr && products == m_list;
  }

  // productMatchesSearch() over the kept tokens; a product the index does
  // not hold in this version is tokenised on the spot.
  bool matches(const Product& product, const QString& search) const;

  // The products of `products` that match, in their order.
  std::vector<Product> filter(const std::vector<Product>& products, const QString& search) const;

  // The positions in `products` of the products that match, rising. Over
  // the list the index holds, the kept tokens are read straight, without
  // looking a product up or copying one.
  std::vector<std::uint32_t> matchingRows(const SharedProductList& products,
                                          const QString& search) const;

  std::size_t size() const { return m_list ? m_list->size() : 0; }
  // How many token lists have been built so far (for the tests of reuse).
  std::size_t tokenBuilds() const { return m_tokenBuilds; }

 private:
  // Ends every token in the kept text. A search holding it is judged on
  // tokens made on the spot, so a match never runs from one token into the
  // next.
  static constexpr char16_t kTokenEnd = u'\x1f';

  void rebuild(SharedProductList products, const CategoryNamesById& categoryNames);
  // The row of the held list with this id, or -1.
  qsizetype heldRowOf(const QString& productId) const;
  // The lower-cased tokens of the held list's row, each ended by kTokenEnd.
  QStringView heldText(std::size_t row) const;
  // matches() for a needle already trimmed and lower-cased, not empty.
  bool matchesNeedle(const Product& product, const QString& needle) const;

  SharedProductList m_list;
  CategoryNamesById m_categoryNames;
  // The rows' texts one after another: row r is m_text[m_starts[r],
  // m_starts[r + 1]).
  QString m_text;
  std::vector<qsizetype> m_starts;
  // Product id to held row, built when first asked for.
  mutable QHash<QString, qsizetype> m_rowById;
  mutable bool m_rowByIdBuilt = false;
  std::size_t m_tokenBuilds = 0;
};

}  // namespace velmorant
