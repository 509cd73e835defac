/*
 * Decides whether a product may go into the cart and in what number, and answers each scan, tap or
 * edit with a cue or an edit result. A scan is looked up in the inventory and then takes the same
 * path as a tap: canAddToCart judges, then either the cart gains one or stockLimitCue explains the
 * refusal. Edits of an existing line judge the product copy held in that line. The functions keep
 * no state of their own; the cart is passed in and changed in place.
 */
#include "sales/cart_counter_rules.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/number_text.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/text_utils.h"
#include "inventory/inventory_service.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace velmorant {

namespace {

// The calendar day of a time in the local time zone. Expiry dates are
// entered as local days (local midnight), so both sides of the comparison
// are taken in the zone the shop lives in.
QDate localDay(const UtcDateTime& time) { return time.toQDateTime().toLocalTime().date(); }

bool isUntracked(const Product& product) { return !product.affectsInventory(); }

}  // namespace

bool CartCounterRules::isExpired(const Product& product, const UtcDateTime& now) {
  // Without an expiry date there is nothing to compare, and the test also guards the dereference
  // below.
  if (!product.affectsInventory() || !product.expiryDate) return false;
  return localDay(*product.expiryDate) < localDay(now);
}

bool CartCounterRules::canAddToCart(const Cart& cart, const Product& product,
                                    const UtcDateTime& now) {
  if (!product.isAvailable) return false;
  if (isExpired(product, now)) return false;
  // This has to come before the stock tests: quick sale items carry a stock of 0 and would
  // otherwise be refused.
  if (isUntracked(product)) return true;
  if (product.stockOnHand <= 0) return false;
  // Strictly less, because one more unit is about to be added: with 3 in stock, a cart holding 2
  // passes and a cart holding 3 is refused.
  return cart.quantityOf(product.id) < product.stockOnHand;
}

std::int64_t CartCounterRules::availableQuantity(const Product& product, const UtcDateTime& now) {
  // Answered before availability is looked at, so the limit for an untracked product does not
  // depend on isAvailable, whereas canAddToCart tests isAvailable first.
  if (isUntracked(product)) return kUntrackedQuantityLimit;
  if (!product.isAvailable || isExpired(product, now)) return 0;
  return product.stockOnHand;
}

// Tests availability, then expiry, then stock, the order used by canAddToCart, so a product that
// fails on several counts is reported with the first reason that refused it.
QString CartCounterRules::stockLimitMessage(const Product& product, const UtcDateTime& now) {
  if (!product.isAvailable) return product.name + QStringLiteral(" is unavailable for sale");
  if (isExpired(product, now)) {
    return product.name + QStringLiteral(" is expired and cannot be sold");
  }
  if (product.affectsInventory()) {
    if (product.stockOnHand > 0) {
      return QStringLiteral("Only %1 in stock").arg(product.stockOnHand);
    }
    return product.name + QStringLiteral(" is out of stock");
  }
  return product.name + QStringLiteral(" is available as a non-stock item");
}

CashierSellFlowCue CartCounterRules::stockLimitCue(const Product& product, const UtcDateTime& now) {
  return CashierSellFlowCue{.type = CashierSellFlowCueType::scanIgnored,
                            .message = stockLimitMessage(product, now),
                            .productId = product.id,
                            .barcode = product.barcode};
}

CashierSellFlowCue CartCounterRules::addToCart(Cart& cart, const Product& product) {
  // One reading of the clock serves both the decision and the message, so the two cannot fall on
  // different sides of midnight.
  const UtcDateTime now = Clock::now();
  // The product passed in is judged here, while incrementLine judges the copy in the line;
  // addProduct keeps the older copy if a line already exists.
  if (!canAddToCart(cart, product, now)) return stockLimitCue(product, now);
  cart.addProduct(product, 1);
  return CashierSellFlowCue{.type = CashierSellFlowCueType::itemAdded,
                            .message = QStringLiteral("Added ") + product.name,
                            .productId = product.id,
                            .barcode = product.barcode,
                            .quantity = 1};
}

CashierSellFlowCue CartCounterRules::handleBarcode(Cart& cart, const QString& code,
                                                   const InventoryService& inventory) {
  const QString trimmed = trimText(code);
  if (trimmed.isEmpty()) {
    return CashierSellFlowCue{.type = CashierSellFlowCueType::scanIgnored,
                              .message = QStringLiteral("Empty barcode scan ignored")};
  }
  if (const std::optional<Product> product = inventory.findByBarcode(trimmed)) {
    return addToCart(cart, *product);
  }
  return CashierSellFlowCue{.type = CashierSellFlowCueType::scanNotFound,
                            .message = QStringLiteral("Barcode not found: ") + trimmed,
                            .barcode = trimmed};
}

CartLineEdit CartCounterRules::incrementLine(Cart& cart, const QString& productId) {
  // lineFor returns a copy, so the product stays readable for the checks and the cue whatever
  // happens to the cart's own line.
  const std::optional<CartLine> line = cart.lineFor(productId);
  if (!line) return {};
  const UtcDateTime now = Clock::now();
  if (!canAddToCart(cart, line->product, now)) {
    return {.lineFound = true, .cue = stockLimitCue(line->product, now)};
  }
  cart.increment(productId);
  return {.lineFound = true};
}

CartLineEdit CartCounterRules::updateLineQuantity(Cart& cart, const QString& productId,
                                                  std::int64_t quantity) {
  const std::optional<CartLine> line = cart.lineFor(productId);
  if (!line) return {};
  const UtcDateTime now = Clock::now();
  const std::int64_t available = availableQuantity(line->product, now);
  cart.updateQuantity(productId, std::clamp<std::int64_t>(quantity, 0, available));
  // Compares the quantity asked for, not the one stored: with 5 available, asking for 8 stores 5
  // and returns the cue, while asking for 5 returns none.
  if (quantity > available) return {.lineFound = true, .cue = stockLimitCue(line->product, now)};
  return {.lineFound = true};
}

QuickSaleAddition CartCounterRules::addQuickSaleItem(Cart& cart, const QString& name,
                                                     const std::optional<QString>& note,
                                                     std::int64_t quantity, double price,
                                                     const SyncContext& scope) {
  const QString itemName = trimText(name);
  if (itemName.isEmpty()) throw StateError(QStringLiteral("Quick sale item name is required"));
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with zero and negative prices.
  if (!(price > 0)) throw StateError(QStringLiteral("Quick sale price must be greater than zero"));

  const UtcDateTime now = Clock::now();
  const std::optional<QString> noteText = trimmedOrAbsent(note);
  // The service type and the cleared isStockTracked flag keep this product out of the stock rules,
  // both here and when checkout builds its stock movements. The note goes into the product name,
  // so it travels with the sale line.
  Product product{
      .id =
          ScopedIdFactory::create(QStringLiteral("quick"), {itemName, doubleToFixedText(price, 2)},
                                  {.tenantId = scope.tenantId,
                                   .storeId = scope.storeId,
                                   .deviceId = scope.deviceId,
                                   .now = now}),
      .sku = QStringLiteral("QUICK-") + QString::number(now.microsecondsSinceEpoch()),
      .name = noteText ? itemName + QStringLiteral(" \u2014 ") + *noteText : itemName,
      .categoryId = QStringLiteral("quick_sale"),
      .tenantId = scope.tenantId,
      .storeId = scope.storeId,
      .branchId = scope.branchId,
      .deviceId = scope.deviceId,
      .unitPrice = price,
      .stockOnHand = 0,
      .costPrice = 0,
      .reorderLevel = 0,
      .isAvailable = true,
      .unitType = ProductUnitType::service,
      .isFavorite = false,
      .isStockTracked = false,
      .updatedAt = now,
  };
  const std::int64_t added = quantity > 0 ? quantity : 1;
  cart.addProduct(product, added);
  // The cue has to be built before the return below, which moves the product away and would leave
  // its id unspecified.
  CashierSellFlowCue cue{.type = CashierSellFlowCueType::itemAdded,
                         .message = QStringLiteral("Quick sale added: ") + itemName,
                         .productId = product.id,
                         .quantity = added};
  return {.product = std::move(product), .cue = std::move(cue)};
}

}  // namespace velmorant
