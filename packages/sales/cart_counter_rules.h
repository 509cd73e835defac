#pragma once

#include "sales/cart.h"
#include "sales/cashier_sell_flow_cue.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmorant {

class InventoryService;
struct SyncContext;

// What an edit of an existing cart line did.
struct CartLineEdit {
  // False when the cart had no line of that product: nothing changed and
  // there is nothing to announce.
  bool lineFound = false;
  // When the edit was refused or cut back: the cue to publish, whose message
  // is also the status text.
  std::optional<CashierSellFlowCue> cue{};
};

// An unlisted item put into the cart, and its cue.
struct QuickSaleAddition {
  Product product;
  CashierSellFlowCue cue;
};

// The counter's cart rules: what may go into the cart, how much of it, and
// the cue each scan, tap or edit leaves for the cashier. The operations
// change the given cart and return the cue; the caller publishes it (the cue
// and the status text) and notifies. Times are read from the process clock;
// expiry is judged by calendar days of the shop's local time zone.
class CartCounterRules {
 public:
  // The most of a service or untracked product one line may hold.
  static constexpr std::int64_t kUntrackedQuantityLimit = 999999;

  // A stock-tracked product (not a service) whose expiry date, as a day of
  // the local time zone, lies before the local day of `now`. A product that
  // expires today can still be sold today.
  static bool isExpired(const Product& product, const UtcDateTime& now);
  // Sellable: available, not expired, and either untracked or a service, or
  // with more stock on hand than the cart already holds of it.
  static bool canAddToCart(const Cart& cart, const Product& product, const UtcDateTime& now);
  // The most one line may hold: kUntrackedQuantityLimit for an untracked
  // product or a service; else 0 when unavailable or expired; else the
  // stock on hand.
  static std::int64_t availableQuantity(const Product& product, const UtcDateTime& now);
  // Why no more of the product can go into the cart, such as "Only 3 in
  // stock" or "Milk is out of stock".
  static QString stockLimitMessage(const Product& product, const UtcDateTime& now);
  // scanIgnored with that message, the product's id and barcode.
  static CashierSellFlowCue stockLimitCue(const Product& product, const UtcDateTime& now);

  // A tap on a product: one more of it when sellable ("Added " and the name,
  // itemAdded), else the stock-limit cue.
  static CashierSellFlowCue addToCart(Cart& cart, const Product& product);
  // A scanned code (trimmed), looked up by barcode or SKU: an empty scan is
  // ignored ("Empty barcode scan ignored"); a product found is added as by a
  // tap; otherwise "Barcode not found: " and the code (scanNotFound).
  static CashierSellFlowCue handleBarcode(Cart& cart, const QString& code,
                                          const InventoryService& inventory);
  // One more on a line, when its held product is still sellable.
  static CartLineEdit incrementLine(Cart& cart, const QString& productId);
  // The line's quantity becomes `quantity` held within 0 and the available
  // quantity (0 removes the line); asking for more than is available also
  // gives the stock-limit cue.
  static CartLineEdit updateLineQuantity(Cart& cart, const QString& productId,
                                         std::int64_t quantity);
  // An item sold without a catalogue entry: a service product in the
  // running scope, put into the cart with `quantity` (1 when not above 0)
  // and never stored in the catalogue. Fails with a StateError for a blank
  // name ("Quick sale item name is required") or a price not above zero
  // ("Quick sale price must be greater than zero"); the cart is unchanged then.
  static QuickSaleAddition addQuickSaleItem(Cart& cart, const QString& name,
                                            const std::optional<QString>& note,
                                            std::int64_t quantity, double price,
                                            const SyncContext& scope);
};

}  // namespace velmorant
