// The counter's cart: scans, taps, line edits and quick-sale items. The cart
// rules decide what may go in; each operation here publishes the cue they
// leave (its message is also the status message) and notifies. The cart is
// not held back by the busy flag: it can be edited while a long operation
// runs.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"
#include "sales/cart_counter_rules.h"

namespace velmorant {

void VelmorantController::publishSellFlowCue(const CashierSellFlowCue& cue) {
  m_state->statusMessage = cue.message;
  m_state->sellFlowCue = cue;
}

void VelmorantController::handleBarcode(const QString& code) {
  publishSellFlowCue(CartCounterRules::handleBarcode(m_state->cart, code, *m_state->inventory));
  notifyListeners();
}

void VelmorantController::addToCart(const Product& product) {
  publishSellFlowCue(CartCounterRules::addToCart(m_state->cart, product));
  notifyListeners();
}

void VelmorantController::removeCartLine(const QString& productId) {
  m_state->cart.removeProduct(productId);
  notifyListeners();
}

void VelmorantController::incrementCartLine(const QString& productId) {
  const CartLineEdit edit = CartCounterRules::incrementLine(m_state->cart, productId);
  if (!edit.lineFound) return;
  if (edit.cue) publishSellFlowCue(*edit.cue);
  notifyListeners();
}

void VelmorantController::decrementCartLine(const QString& productId) {
  m_state->cart.decrement(productId);
  notifyListeners();
}

void VelmorantController::updateCartLineQuantity(const QString& productId, std::int64_t quantity) {
  const CartLineEdit edit =
      CartCounterRules::updateLineQuantity(m_state->cart, productId, quantity);
  if (!edit.lineFound) return;
  if (edit.cue) publishSellFlowCue(*edit.cue);
  notifyListeners();
}

void VelmorantController::clearCart() {
  m_state->cart.clear();
  notifyListeners();
}

Product VelmorantController::addQuickSaleItem(const QString& name,
                                              const std::optional<QString>& note,
                                              std::int64_t quantity, double price) {
  QuickSaleAddition added = CartCounterRules::addQuickSaleItem(m_state->cart, name, note, quantity,
                                                               price, m_state->syncContext);
  publishSellFlowCue(added.cue);
  notifyListeners();
  return std::move(added.product);
}

}  // namespace velmorant
