#pragma once

#include "core_domain/catalog/product.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmorant {

// One product in the cart. The product is the copy taken when the line was
// first added; it is never refreshed while the line lives, so the counter's
// price, stock, availability and expiry checks all use that copy.
struct CartLine {
  Product product;
  std::int64_t quantity = 0;

  friend bool operator==(const CartLine&, const CartLine&) = default;
};

// The counter's cart: at most one line per product id, in the order the
// products were first added. It checks no stock itself (see CartCounterRules).
class Cart {
 public:
  // Raises the quantity of the product's line by `quantity` (keeping the
  // line's product copy), or appends a new line.
  void addProduct(const Product& product, std::int64_t quantity = 1);
  // Sets the line's quantity; 0 or less removes the line; no line, nothing.
  void updateQuantity(const QString& productId, std::int64_t quantity);
  // One more of the line's product, when there is a line.
  void increment(const QString& productId);
  // One fewer; a line of one is removed.
  void decrement(const QString& productId);
  void removeProduct(const QString& productId);
  void clear();

  // A copy of the lines.
  std::vector<CartLine> lines() const { return m_lines; }
  std::optional<CartLine> lineFor(const QString& productId) const;
  // The quantity of the product's line, 0 without a line.
  std::int64_t quantityOf(const QString& productId) const;
  bool isEmpty() const { return m_lines.empty(); }
  // The sum of unit price times quantity over the lines, unrounded.
  double subtotal() const;

  friend bool operator==(const Cart&, const Cart&) = default;

 private:
  std::vector<CartLine>::iterator find(const QString& productId);

  std::vector<CartLine> m_lines;
};

}  // namespace velmorant
