#pragma once

// The naming and stock rules of the retail catalogue: how typed category and
// unit type names become ids and back, how a product's SKU is made, and
// which movement a stock adjustment's reason stands for.

#include "core_domain/catalog/stock_movement.h"
#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>

namespace velmorant {

// The id of a typed category or unit type name: trimmed and lower-cased,
// every run of characters outside a-z and 0-9 made one "_", with no "_" at
// either end ("Hot Drinks!" gives "hot_drinks"; punctuation alone gives "").
QString normalizeCategoryId(const QString& text);

// A readable name from a category id: "hot_drinks" gives "Hot Drinks".
QString prettyCategoryName(const QString& categoryId);

// The SKU a product is saved with: the typed SKU trimmed and upper-cased when
// there is one; otherwise up to four letters and digits of `base` (the
// category id) upper-cased, or "SKU" when it has none, then "-" and the
// microseconds of `time` since the epoch in upper-case base 36 (a product of
// "general" saved at 2026-01-01T00:00:00Z gets GENE-HEFG8DTS00).
QString normalizeProductSku(const QString& base, const UtcDateTime& time, const QString& typedSku);

// The movement a stock adjustment records: the first of the words purchase,
// opening, damage, return, refund, sale, transfer, correction and restock
// that the reason contains (any letter case); without one, a correction for
// stock taken away and a purchase for stock added.
StockMovementType movementTypeForAdjustmentReason(const QString& reason,
                                                  std::int64_t quantityChange);

}  // namespace velmorant
