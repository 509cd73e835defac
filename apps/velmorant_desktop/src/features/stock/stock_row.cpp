/*
 * Turns a product and the table's flags into the texts, tones, icons and component keys a stock
 * row shows, without painting anything. `present` fills a view in display order, taking the stock
 * and expiry verdicts from the small helpers and formatting dates and money on the way. The key
 * functions join a fixed prefix and the product id, and productIdOfKey undoes that with the same
 * prefixes.
 */
#include "features/stock/stock_row.h"

#include "common/money_formatters.h"
#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"

#include <array>

namespace velmorant {
namespace {

// Shared by the key builders and by productIdOfKey, which takes the first match, so no prefix may
// be the beginning of another.
const QString kStockRailPrefix = QStringLiteral("stock-row-rail-");
const QString kStockStackPrefix = QStringLiteral("stock-row-stack-");
const QString kStatusWrapPrefix = QStringLiteral("stock-row-status-wrap-");
const QString kActionWrapPrefix = QStringLiteral("stock-row-actions-wrap-");
const QString kViewPrefix = QStringLiteral("stock-row-view-");
const QString kRestockPrefix = QStringLiteral("stock-row-restock-");
const QString kEditPrefix = QStringLiteral("stock-row-edit-");

// A stored time shown on the terminal's calendar.
QString localFullDate(const UtcDateTime& time) {
  // The conversion has to come before the date is cut out: 23:30 UTC on 4 March is already 5 March
  // on a terminal one hour ahead.
  return fullDate(time.toQDateTime().toLocalTime());
}

// The quantity decides first, so isLowStock is asked only for a product with something on hand.
// Zero and negative quantities both read as out of stock.
StockRowStatus stockRowStatus(const Product& product) {
  if (product.stockOnHand > 0) {
    if (product.isLowStock()) {
      return {QStringLiteral("Low stock - reorder soon"), StatusTone::warning,
              QStringLiteral("warning")};
    }
    return {QStringLiteral("Healthy stock"), StatusTone::success, QStringLiteral("check")};
  }
  // Whether counted or not: nothing on hand reads as out of stock.
  return {QStringLiteral("Out of stock - restock before sale"), StatusTone::danger,
          QStringLiteral("remove_shopping_cart")};
}

// The order of the tests matters: a missing date returns before the value is dereferenced, and an
// expired product returns before the warning window is asked, so it cannot read as merely
// expiring. The empty icons make the painter draw a dot.
StockRowStatus expiryStatus(const Product& product, const UtcDateTime& today, int warningDays) {
  if (!product.expiryDate) return {QStringLiteral("No expiry"), StatusTone::neutral, {}};
  const QString date = localFullDate(*product.expiryDate);
  if (product.isExpired(today)) {
    return {QStringLiteral("Expired ") + date, StatusTone::danger, {}};
  }
  if (product.isExpiringWithin(today, warningDays)) {
    return {QStringLiteral("Expiring ") + date, StatusTone::warning, {}};
  }
  return {QStringLiteral("Expires ") + date, StatusTone::success, {}};
}

// The margin is a share of the selling price, not a markup on the cost: price 10 and cost 7.5 give
// 25, price 10 and cost 12 give -20. A price of zero or less gives 0 and avoids the division.
double marginPercent(const Product& product) {
  if (product.unitPrice > 0) {
    return (product.unitPrice - product.costPrice) / product.unitPrice * 100;
  }
  return 0;
}

}  // namespace

// Pads with zeros, so 5 March 2024 becomes 05/03/2024. An invalid date has zero for its parts and
// comes out as 00/00/0000.
QString fullDate(const QDateTime& dateTime) {
  const QDate date = dateTime.date();
  const QChar zero(QLatin1Char('0'));
  return QStringLiteral("%1/%2/%3")
      .arg(date.day(), 2, 10, zero)
      .arg(date.month(), 2, 10, zero)
      .arg(date.year(), 4, 10, zero);
}

QString StockRow::rowRailKeyFor(const QString& productId) { return kStockRailPrefix + productId; }
QString StockRow::rowStackKeyFor(const QString& productId) { return kStockStackPrefix + productId; }
QString StockRow::statusWrapKeyFor(const QString& productId) {
  return kStatusWrapPrefix + productId;
}
QString StockRow::actionWrapKeyFor(const QString& productId) {
  return kActionWrapPrefix + productId;
}
QString StockRow::viewButtonKeyFor(const QString& productId) { return kViewPrefix + productId; }
QString StockRow::restockButtonKeyFor(const QString& productId) {
  return kRestockPrefix + productId;
}
QString StockRow::editButtonKeyFor(const QString& productId) { return kEditPrefix + productId; }

// Covers the same seven kinds as the prefix table in productIdOfKey; a new kind of key belongs in
// both.
QStringList StockRow::keysFor(const QString& productId) {
  return {rowRailKeyFor(productId),     rowStackKeyFor(productId),   statusWrapKeyFor(productId),
          actionWrapKeyFor(productId),  viewButtonKeyFor(productId), restockButtonKeyFor(productId),
          editButtonKeyFor(productId)};
}

std::optional<QString> StockRow::productIdOfKey(const QString& key) {
  static const std::array<const QString*, 7> prefixes = {
      &kStockRailPrefix, &kStockStackPrefix, &kStatusWrapPrefix, &kActionWrapPrefix,
      &kViewPrefix,      &kRestockPrefix,    &kEditPrefix};
  for (const QString* prefix : prefixes) {
    // "stock-row-edit-17" gives "17". A bare prefix gives an empty id, which is not the same as
    // none.
    if (key.startsWith(*prefix)) return key.mid(prefix->size());
  }
  return std::nullopt;
}

// Reads neither the clock nor the disk: the day and the picture file arrive in the input, so the
// caller must have filled them.
StockRowView StockRow::present(const StockRowInput& input) {
  const Product& product = input.product;
  StockRowView view;
  view.productId = product.id;

  view.name = product.name;
  view.categoryAndSku = input.categoryLabel + QStringLiteral(" \u2022 ") + product.sku;
  // A missing barcode and one made of blanks end up the same, as "No scan code".
  const QString barcode = trimText(product.barcode.value_or(QString()));
  view.scanCodeText =
      barcode.isEmpty() ? QStringLiteral("No scan code") : QStringLiteral("Scan code ") + barcode;
  view.imageFile = input.imageFile;

  view.stock = stockRowStatus(product);
  // Borrows the tone of the stock line, so view.stock has to be set first.
  view.quantity = {QStringLiteral("Quantity ") + QString::number(product.stockOnHand),
                   view.stock.tone,
                   {}};
  view.alertLevelText = QStringLiteral("Alert level ") + QString::number(product.reorderLevel);

  view.sellText = QStringLiteral("Sell ") + formatMoney(product.unitPrice);
  view.costText = QStringLiteral("Cost ") + formatMoney(product.costPrice);
  // With price 10 and cost 7.5 the profit is 2.5 and the margin 25 percent; a cost above the price
  // makes both negative.
  view.profitText = QStringLiteral("Profit/unit ") +
                    formatMoney(product.unitPrice - product.costPrice) + QStringLiteral(" (") +
                    doubleToFixedText(marginPercent(product), 1) + QStringLiteral("%)");
  view.pricingTooltip = QStringLiteral("View price, cost, and margin details for ") + product.name;

  view.availability = product.isAvailable
                          ? StockRowStatus{QStringLiteral("Available"), StatusTone::success, {}}
                          : StockRowStatus{QStringLiteral("Unavailable"), StatusTone::danger, {}};
  // Goes by the presence of the file, not by its content: a file that exists but cannot be decoded
  // still reads "Image" while the painter falls back to the inventory icon.
  view.image = input.imageFile ? StockRowStatus{QStringLiteral("Image"), StatusTone::success,
                                                QStringLiteral("image")}
                               : StockRowStatus{QStringLiteral("No image"), StatusTone::warning,
                                                QStringLiteral("hide_image")};
  view.expiry = expiryStatus(product, input.today, input.expiryWarningDays);
  view.update = {product.updatedAt ? QStringLiteral("Updated ") + localFullDate(*product.updatedAt)
                                   : QStringLiteral("No update"),
                 StatusTone::neutral,
                 {}};
  view.healthTooltip =
      QStringLiteral("View availability, image, expiry, and update details for ") + product.name;
  view.openDetailsText = QStringLiteral("Open details");

  view.showsActions = input.canManage;
  if (input.canManage) {
    // Opening a product stays possible while the table is busy; the two actions that change it are
    // disabled then.
    view.view = {QStringLiteral("View"), QStringLiteral("visibility"),
                 QStringLiteral("Open ") + product.name, viewButtonKeyFor(product.id), true};
    view.restock = {QStringLiteral("Change"), QStringLiteral("inventory"),
                    QStringLiteral("Change quantity for ") + product.name,
                    restockButtonKeyFor(product.id), !input.isBusy};
    view.edit = {QStringLiteral("Edit"), QStringLiteral("edit"), QStringLiteral("Edit ") + product.name,
                 editButtonKeyFor(product.id), !input.isBusy};
  } else {
    // The three actions keep their defaults here, empty and disabled, and showsActions tells the
    // painter to draw the badge instead.
    view.managerBadgeText = QStringLiteral("Manager action");
    view.managerBadgeIcon = QStringLiteral("lock");
    view.managerBadgeTooltip = QStringLiteral("Manager permission required");
  }
  return view;
}

}  // namespace velmorant
