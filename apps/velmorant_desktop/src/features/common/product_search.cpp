/*
 * Turns a product into searchable texts and finds the products in which a typed text occurs.
 * productSearchTokens() is the single source of those texts for both the direct check and
 * ProductSearchIndex, so the two judge a search alike. The index joins the lower-cased tokens of
 * its list into one string, with m_starts marking where each row begins. update() decides whether
 * that string still stands or rebuild() has to run, and the search methods read it or tokenise on
 * the spot when a product differs from the held one.
 */
#include "features/common/product_search.h"

#include "core_domain/catalog/product_unit_type.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"

#include <QDate>
#include <QDateTime>

namespace velmorant {
namespace {

// Tokens and search text both go through here, so they compare alike; toLower() does not depend on
// the user's locale.
QString lowered(const QString& text) { return text.toLower(); }

QStringList loweredAll(const QStringList& tokens) {
  QStringList result;
  result.reserve(tokens.size());
  for (const QString& token : tokens) result << lowered(token);
  return result;
}

bool anyContains(const QStringList& lowerTokens, const QString& needle) {
  for (const QString& token : lowerTokens) {
    if (token.contains(needle)) return true;
  }
  return false;
}

// Whether a category shows under the same name in both maps (or in neither).
bool sameSearchCategoryName(const CategoryNamesById& before, const CategoryNamesById& after,
                            const QString& categoryId) {
  const auto was = before.constFind(categoryId);
  const auto now = after.constFind(categoryId);
  const bool hadName = was != before.constEnd();
  // A name present in only one map counts as a change. Past this line both iterators are valid or
  // both are at the end, so hadName alone guards the dereference.
  if (hadName != (now != after.constEnd())) return false;
  return !hadName || *was == *now;
}

}  // namespace

QString productSearchDate(const UtcDateTime& time) {
  // The day is taken after the change to local time: 23:30 UTC on 4 March is found under 5 March
  // at UTC+2.
  const QDate day = time.toQDateTime().toLocalTime().date();
  return QString::number(day.year()) + QLatin1Char('-') +
         QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
         QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
}

QStringList productSearchTokens(const Product& product, const CategoryNamesById& categoryNames) {
  QStringList tokens;
  // The most there can be: up to 4 from the name to the category name, 10 in the fixed group, then
  // the favourite mark and two dates.
  tokens.reserve(17);
  tokens << product.name << product.sku;
  if (product.barcode) {
    const QString barcode = trimText(*product.barcode);
    if (!barcode.isEmpty()) tokens << barcode;
  }
  if (const auto found = categoryNames.constFind(product.categoryId);
      found != categoryNames.constEnd()) {
    const QString name = trimText(*found);
    if (!name.isEmpty()) tokens << name;
  }
  tokens << product.categoryId << QStringLiteral("other") << productUnitTypeName(product.unitType)
         << QStringLiteral("fixed") << QString::number(product.stockOnHand)
         << QString::number(product.reorderLevel) << figureText(product.unitPrice)
         << figureText(product.costPrice)
         << figureText(product.unitPrice * static_cast<double>(product.stockOnHand))
         << (product.isAvailable ? QStringLiteral("active") : QStringLiteral("inactive"));
  if (product.isFavorite) tokens << QStringLiteral("favorite");
  tokens << productSearchDate(product.createdAt());
  if (product.updatedAt) tokens << productSearchDate(*product.updatedAt);
  return tokens;
}

bool productMatchesSearch(const Product& product, const QString& search,
                          const CategoryNamesById& categoryNames) {
  const QString needle = lowered(trimText(search));
  if (needle.isEmpty()) return true;
  return anyContains(loweredAll(productSearchTokens(product, categoryNames)), needle);
}

void ProductSearchIndex::update(const SharedProductList& products,
                                const CategoryNamesById& categoryNames) {
  if (!products) {
    // A null list is handled as an empty one, so the products held before are dropped.
    update(std::vector<Product>{}, categoryNames);
    return;
  }
  // The cheap pointer test comes first; the next one compares the products themselves. When those
  // are equal the new pointer is still taken over, so that holds() is true for the list the caller
  // now has.
  if (products == m_list && categoryNames == m_categoryNames) return;
  if (m_list && categoryNames == m_categoryNames && *m_list == *products) {
    // Another read of the same products: the kept text and rows stand.
    m_list = products;
    return;
  }
  rebuild(products, categoryNames);
}

void ProductSearchIndex::update(const std::vector<Product>& products,
                                const CategoryNamesById& categoryNames) {
  if (m_list && categoryNames == m_categoryNames && *m_list == products) return;
  // The index keeps its own copy, so later changes to the caller's vector cannot put the kept text
  // out of step with m_list.
  rebuild(std::make_shared<const std::vector<Product>>(products), categoryNames);
}

void ProductSearchIndex::rebuild(SharedProductList products,
                                 const CategoryNamesById& categoryNames) {
  const bool sameNames = categoryNames == m_categoryNames;
  const std::vector<Product>& next = *products;
  QString text;
  // Only a size guess to spare reallocations: the old text's length when the row count is the
  // same, otherwise 128 characters a product.
  text.reserve(m_list && m_list->size() == next.size() && !m_text.isEmpty()
                   ? m_text.size()
                   : static_cast<qsizetype>(next.size()) * 128);
  std::vector<qsizetype> starts;
  starts.reserve(next.size() + 1);
  // n rows give n + 1 starts, so the end of the last row can be read like any other.
  starts.push_back(0);
  for (std::size_t row = 0; row < next.size(); ++row) {
    const Product& product = next[row];
    if (m_list) {
      // A list read again mostly keeps its order: the same row is tried
      // before the id is looked up.
      qsizetype kept = row < m_list->size() && (*m_list)[row].id == product.id
                           ? static_cast<qsizetype>(row)
                           : heldRowOf(product.id);
      if (kept >= 0 && (*m_list)[static_cast<std::size_t>(kept)] == product &&
          (sameNames ||
           sameSearchCategoryName(m_categoryNames, categoryNames, product.categoryId))) {
        // This reads the old m_text and m_starts, which is why the new ones are built in locals.
        text += heldText(static_cast<std::size_t>(kept));
        starts.push_back(text.size());
        continue;
      }
    }
    ++m_tokenBuilds;
    QString own;
    for (const QString& token : productSearchTokens(product, categoryNames)) {
      own += token;
      own += QChar(kTokenEnd);
    }
    // The row's end is measured after lower-casing, which can change the length of a text.
    text += lowered(own);
    starts.push_back(text.size());
  }
  // The members are replaced together after the loop, as the loop still looks up rows and text of
  // the old list. The id map describes that old list too, so it is dropped and built again on
  // demand.
  m_list = std::move(products);
  m_text = std::move(text);
  m_starts = std::move(starts);
  m_categoryNames = categoryNames;
  m_rowById.clear();
  m_rowByIdBuilt = false;
}

qsizetype ProductSearchIndex::heldRowOf(const QString& productId) const {
  if (!m_list) return -1;
  if (!m_rowByIdBuilt) {
    m_rowById.clear();
    m_rowById.reserve(static_cast<qsizetype>(m_list->size()));
    for (std::size_t row = 0; row < m_list->size(); ++row) {
      // With a repeated id the last row wins. Callers compare the whole product afterwards, so
      // another record with the same id is not mistaken for it.
      m_rowById.insert((*m_list)[row].id, static_cast<qsizetype>(row));
    }
    m_rowByIdBuilt = true;
  }
  return m_rowById.value(productId, -1);
}

QStringView ProductSearchIndex::heldText(std::size_t row) const {
  // With starts 0, 10 and 25, row 1 is the 15 characters from position 10.
  return QStringView(m_text).sliced(m_starts[row], m_starts[row + 1] - m_starts[row]);
}

bool ProductSearchIndex::matches(const Product& product, const QString& search) const {
  const QString needle = lowered(trimText(search));
  if (needle.isEmpty()) return true;
  return matchesNeedle(product, needle);
}

bool ProductSearchIndex::matchesNeedle(const Product& product, const QString& needle) const {
  if (!needle.contains(QChar(kTokenEnd))) {
    const qsizetype row = heldRowOf(product.id);
    // The same id is not enough: a caller may pass a newer or older version of the product, whose
    // tokens differ from the kept ones.
    if (row >= 0 && (*m_list)[static_cast<std::size_t>(row)] == product) {
      return heldText(static_cast<std::size_t>(row)).contains(needle);
    }
  }
  return anyContains(loweredAll(productSearchTokens(product, m_categoryNames)), needle);
}

std::vector<Product> ProductSearchIndex::filter(const std::vector<Product>& products,
                                                const QString& search) const {
  // The search is trimmed and lower-cased once, not once per product.
  const QString needle = lowered(trimText(search));
  if (needle.isEmpty()) return products;
  std::vector<Product> shown;
  for (const Product& product : products) {
    if (matchesNeedle(product, needle)) shown.push_back(product);
  }
  return shown;
}

std::vector<std::uint32_t> ProductSearchIndex::matchingRows(const SharedProductList& products,
                                                            const QString& search) const {
  std::vector<std::uint32_t> rows;
  if (!products) return rows;
  const std::size_t count = products->size();
  const QString needle = lowered(trimText(search));
  if (needle.isEmpty()) {
    rows.resize(count);
    for (std::size_t row = 0; row < count; ++row) rows[row] = static_cast<std::uint32_t>(row);
    return rows;
  }
  // The kept text is in the row order of m_list, so positions found in it fit only that very list.
  // Any other list is checked product by product.
  if (!holds(products) || needle.contains(QChar(kTokenEnd))) {
    for (std::size_t row = 0; row < count; ++row) {
      if (matchesNeedle((*products)[row], needle)) rows.push_back(static_cast<std::uint32_t>(row));
    }
    return rows;
  }
  // One pass over the kept text: each find names its row, and the search
  // goes on from the next row (a find never spans two rows, as the needle
  // holds no token end).
  const QStringView text(m_text);
  // With starts 0, 10, 25 and 40, a find at 12 steps row from 0 to 1, records row 1 and goes on
  // from 25. A row is therefore listed once however often it holds the search text, and the result
  // is rising.
  std::size_t row = 0;
  qsizetype from = 0;
  while (row < count) {
    const qsizetype found = text.indexOf(needle, from);
    if (found < 0) break;
    while (m_starts[row + 1] <= found) ++row;
    rows.push_back(static_cast<std::uint32_t>(row));
    // After the last row this reads the closing entry of m_starts, and the loop then ends.
    from = m_starts[++row];
  }
  return rows;
}

}  // namespace velmorant
