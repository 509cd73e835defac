/*
 * Derives category ids, SKUs and stock movement types from typed text, with functions that keep no
 * changing state. Typed text is trimmed and its letter case folded before any rule looks at it.
 */
#include "providers/catalog_rules.h"

#include "core_domain/text_utils.h"

#include <array>
#include <utility>

namespace velmorant {

namespace {

// Compares plain ASCII ranges, so an accented letter such as é counts as a separator in an id.
bool isLowerAsciiLetterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool isUpperAsciiLetterOrDigit(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

constexpr int kSkuBaseLength = 4;

}  // namespace

QString normalizeCategoryId(const QString& text) {
  const QString lowered = trimText(text).toLower();
  QString id;
  id.reserve(lowered.size());
  // Remembers a whole run of dropped characters as one flag: in "hot - drinks" three characters
  // raise it, and the "d" then writes a single "_".
  bool pendingSeparator = false;
  for (const QChar c : lowered) {
    if (!isLowerAsciiLetterOrDigit(c.unicode())) {
      pendingSeparator = true;
      continue;
    }
    // A separator between two kept characters only: none leads or trails.
    if (pendingSeparator && !id.isEmpty()) id.append(QLatin1Char('_'));
    pendingSeparator = false;
    id.append(c);
  }
  return id;
}

QString prettyCategoryName(const QString& categoryId) { return capitalizedWords(categoryId); }

QString normalizeProductSku(const QString& base, const UtcDateTime& time, const QString& typedSku) {
  const QString typed = trimText(typedSku).toUpper();
  if (!typed.isEmpty()) return typed;
  QString prefix;
  // Filters before the cut to four, so "hot_drinks" becomes HOTDRINKS and then HOTD.
  for (const QChar c : base.toUpper()) {
    if (isUpperAsciiLetterOrDigit(c.unicode())) prefix.append(c);
  }
  if (prefix.isEmpty()) prefix = QStringLiteral("SKU");
  return prefix.left(kSkuBaseLength) + QLatin1Char('-') +
         QString::number(time.microsecondsSinceEpoch(), 36).toUpper();
}

StockMovementType movementTypeForAdjustmentReason(const QString& reason,
                                                  std::int64_t quantityChange) {
  // The order decides when a reason holds several words: "sale return" gives refund, because
  // "return" is tried before "sale". Matching is by substring, so "wholesale" also gives sale.
  static const std::array<std::pair<QLatin1String, StockMovementType>, 9> kWords{{
      {QLatin1String("purchase"), StockMovementType::purchase},
      {QLatin1String("opening"), StockMovementType::openingStock},
      {QLatin1String("damage"), StockMovementType::damage},
      {QLatin1String("return"), StockMovementType::refund},
      {QLatin1String("refund"), StockMovementType::refund},
      {QLatin1String("sale"), StockMovementType::sale},
      {QLatin1String("transfer"), StockMovementType::transfer},
      {QLatin1String("correction"), StockMovementType::correction},
      {QLatin1String("restock"), StockMovementType::restock},
  }};
  const QString lowered = trimText(reason).toLower();
  for (const auto& [word, type] : kWords) {
    if (lowered.contains(word)) return type;
  }
  // A change of zero falls on the purchase side.
  return quantityChange < 0 ? StockMovementType::correction : StockMovementType::purchase;
}

}  // namespace velmorant
