/*
 * Keeps the cart as a vector of product lines, searched from the front by product id, with new
 * lines appended at the end. Quantity edits go through find, whose iterator is used before the
 * vector changes again, because a push or an erase can invalidate it. decrement passes its result
 * to updateQuantity, where a quantity of 0 becomes a removal. Reads hand out copies or totals, so
 * later edits leave them as they were.
 */
#include "sales/cart.h"

#include <algorithm>
#include <limits>

namespace velmorant {

namespace {

// Quantities add without overflowing: a sum beyond the 64-bit range stays at its end.
std::int64_t addQuantities(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Overflow needs two operands of the same sign, so the sign of b alone tells which end was
  // passed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::vector<CartLine>::iterator Cart::find(const QString& productId) {
  return std::find_if(m_lines.begin(), m_lines.end(),
                      [&](const CartLine& line) { return line.product.id == productId; });
}

void Cart::addProduct(const Product& product, std::int64_t quantity) {
  const auto line = find(product.id);
  if (line != m_lines.end()) {
    line->quantity = addQuantities(line->quantity, quantity);
  } else {
    m_lines.push_back(CartLine{.product = product, .quantity = quantity});
  }
}

void Cart::updateQuantity(const QString& productId, std::int64_t quantity) {
  const auto line = find(productId);
  if (line == m_lines.end()) return;
  if (quantity > 0) {
    line->quantity = quantity;
  } else {
    m_lines.erase(line);
  }
}

void Cart::increment(const QString& productId) {
  const auto line = find(productId);
  if (line != m_lines.end()) line->quantity = addQuantities(line->quantity, 1);
}

void Cart::decrement(const QString& productId) {
  const auto line = find(productId);
  // A quantity of 3 becomes 2; a quantity of 1 passes 0 on, which makes updateQuantity erase the
  // line.
  if (line != m_lines.end())
    updateQuantity(productId, line->quantity <= 1 ? 0 : line->quantity - 1);
}

void Cart::removeProduct(const QString& productId) {
  std::erase_if(m_lines, [&](const CartLine& line) { return line.product.id == productId; });
}

void Cart::clear() { m_lines.clear(); }

std::optional<CartLine> Cart::lineFor(const QString& productId) const {
  for (const CartLine& line : m_lines) {
    if (line.product.id == productId) return line;
  }
  return std::nullopt;
}

std::int64_t Cart::quantityOf(const QString& productId) const {
  const std::optional<CartLine> line = lineFor(productId);
  return line ? line->quantity : 0;
}

double Cart::subtotal() const {
  double total = 0;
  for (const CartLine& line : m_lines) {
    total += line.product.unitPrice * static_cast<double>(line.quantity);
  }
  return total;
}

}  // namespace velmorant
