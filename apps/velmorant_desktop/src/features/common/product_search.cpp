#include "features/common/product_search.h"

#include "core_domain/catalog/product_unit_type.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"

#include <QDate>
#include <QDateTime>

namespace velmorant {
namespace {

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

}  // namespace

QString productSearchDate(const UtcDateTime& time) {
  const QDate day = time.toQDateTime().toLocalTime().date();
  return QString::number(day.year()) + QLatin1Char('-') +
         QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
         QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
}

QStringList productSearchTokens(const Product& product, const CategoryNamesById& categoryNames) {
  QStringList tokens;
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
         << QString::number(product.reorderLevel) << doubleToFixedText(product.unitPrice, 2)
         << doubleToFixedText(product.costPrice, 2)
         << doubleToFixedText(product.unitPrice * static_cast<double>(product.stockOnHand), 2)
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

void ProductSearchIndex::update(const std::vector<Product>& products,
                                const CategoryNamesById& categoryNames) {
  QHash<QString, Entry> next;
  next.reserve(static_cast<qsizetype>(products.size()));
  for (const Product& product : products) {
    const auto name = categoryNames.constFind(product.categoryId);
    const bool hasName = name != categoryNames.constEnd();
    const QString categoryName = hasName ? *name : QString();
    auto kept = m_entries.find(product.id);
    if (kept != m_entries.end() && kept->product == product && kept->hasCategoryName == hasName &&
        kept->categoryName == categoryName) {
      next.insert(product.id, std::move(*kept));
      continue;
    }
    ++m_tokenBuilds;
    next.insert(product.id, Entry{.product = product,
                                  .categoryName = categoryName,
                                  .hasCategoryName = hasName,
                                  .lowerTokens = loweredAll(productSearchTokens(product, categoryNames))});
  }
  m_entries = std::move(next);
  m_categoryNames = categoryNames;
}

bool ProductSearchIndex::matches(const Product& product, const QString& search) const {
  const QString needle = lowered(trimText(search));
  if (needle.isEmpty()) return true;
  return matchesNeedle(product, needle);
}

bool ProductSearchIndex::matchesNeedle(const Product& product, const QString& needle) const {
  const auto kept = m_entries.constFind(product.id);
  if (kept != m_entries.constEnd() && kept->product == product) {
    return anyContains(kept->lowerTokens, needle);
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

}  // namespace velmorant
