/*
 * Checks the cart by itself, with no store, clock or counter rules, and then the cue type that
 * reports to the cashier. The cart keys its lines by product id, holds on to the first product
 * copy it was given and hands its lines out by value. The tests compare id and quantity pairs in
 * order, so a wrong order fails just as a wrong quantity does. Stock limits play no part here.
 */
#include "sales/cart.h"
#include "sales/cashier_sell_flow_cue.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmorant {
namespace {

using testing::forEachCase;

// The stock of 10 is a mere filler. Price and id are what the tests look at.
Product item(const QString& id, double price) {
  return Product{.id = id,
                 .sku = id.toUpper(),
                 .name = id,
                 .categoryId = "general",
                 .unitPrice = price,
                 .stockOnHand = 10};
}

// Reduces the lines to id and quantity in cart order, which keeps the expected values short and
// makes order part of each comparison.
std::vector<std::pair<QString, std::int64_t>> contents(const Cart& cart) {
  std::vector<std::pair<QString, std::int64_t>> result;
  for (const CartLine& line : cart.lines()) result.emplace_back(line.product.id, line.quantity);
  return result;
}

using Contents = std::vector<std::pair<QString, std::int64_t>>;

TEST(Cart, KeepsOneLinePerProductInFirstAddedOrderWithTheFirstCopy) {
  Cart cart;
  cart.addProduct(item("tea", 2.5));
  cart.addProduct(item("milk", 1.2), 3);
  cart.addProduct(item("tea", 9.99), 2);  // a newer copy: the line keeps the first

  // Tea comes to 1 + 2 = 3 and keeps its place ahead of milk, although it was added again last.
  EXPECT_EQ(contents(cart), (Contents{{"tea", 3}, {"milk", 3}}));
  EXPECT_EQ(cart.lineFor("tea")->product.unitPrice, 2.5);
  // Both lines use the first price: 7.5 + 3.6 = 11.1. Taking the newer tea price of 9.99 would
  // give 33.57.
  EXPECT_DOUBLE_EQ(cart.subtotal(), 3 * 2.5 + 3 * 1.2);
  EXPECT_EQ(cart.quantityOf("sugar"), 0);
  EXPECT_FALSE(cart.lineFor("sugar").has_value());
}

TEST(Cart, EditsLinesByProductId) {
  struct Case {
    const char* name;
    std::function<void(Cart&)> edit;
    Contents expected;
  };
  // Rows start from tea 2 and milk 1. Edits for "salt", which has no line, must neither fail nor
  // create one.
  forEachCase<Case>(
      {
          {"quantity set", [](Cart& c) { c.updateQuantity("tea", 7); }, {{"tea", 7}, {"milk", 1}}},
          {"quantity 0 removes", [](Cart& c) { c.updateQuantity("tea", 0); }, {{"milk", 1}}},
          {"negative quantity removes",
           [](Cart& c) { c.updateQuantity("tea", -4); },
           {{"milk", 1}}},
          {"no line: nothing",
           [](Cart& c) { c.updateQuantity("salt", 5); },
           {{"tea", 2}, {"milk", 1}}},
          {"increment", [](Cart& c) { c.increment("milk"); }, {{"tea", 2}, {"milk", 2}}},
          {"increment without a line adds nothing",
           [](Cart& c) { c.increment("salt"); },
           {{"tea", 2}, {"milk", 1}}},
          {"decrement", [](Cart& c) { c.decrement("tea"); }, {{"tea", 1}, {"milk", 1}}},
          {"decrement of one removes", [](Cart& c) { c.decrement("milk"); }, {{"tea", 2}}},
          {"remove", [](Cart& c) { c.removeProduct("tea"); }, {{"milk", 1}}},
          {"clear", [](Cart& c) { c.clear(); }, {}},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        Cart cart;
        cart.addProduct(item("tea", 2.5), 2);
        cart.addProduct(item("milk", 1.2));
        c.edit(cart);
        EXPECT_EQ(contents(cart), c.expected);
        // The "clear" row is the one that expects an empty cart, so the others show isEmpty()
        // returning false.
        EXPECT_EQ(cart.isEmpty(), c.expected.empty());
      });
}

TEST(Cart, LinesAreACopyAndTheSubtotalIsNotRounded) {
  Cart cart;
  cart.addProduct(item("sweet", 0.1), 3);
  std::vector<CartLine> lines = cart.lines();
  // Changes the returned vector alone. If lines() exposed the cart's own storage, the quantity
  // below would read 99.
  lines.front().quantity = 99;
  EXPECT_EQ(cart.quantityOf("sweet"), 3);
  // Compared exactly rather than with EXPECT_DOUBLE_EQ, because a subtotal rounded to 0.3 would
  // pass the tolerant check.
  EXPECT_EQ(cart.subtotal(), 0.1 * 3);  // 0.30000000000000004
}

TEST(CashierSellFlowCue, StartsReadyAndNamesWhatNeedsTheCashier) {
  EXPECT_EQ(CashierSellFlowCue::ready().type, CashierSellFlowCueType::ready);
  EXPECT_EQ(CashierSellFlowCue::ready().message, "Ready");
  EXPECT_FALSE(CashierSellFlowCue::ready().needsOperatorAttention());

  // Listed in the order of kCashierSellFlowCueTypes, since the loop collects names in that order.
  // A new type that needs attention has to be added here at the matching place.
  const std::vector<QString> attention = {"scanIgnored",        "scanNotFound",
                                          "checkoutFailed",     "checkoutOutcomeUnknown",
                                          "receiptPrintFailed", "receiptReprintFailed"};
  std::vector<QString> flagged;
  for (CashierSellFlowCueType type : kCashierSellFlowCueTypes) {
    EXPECT_EQ(cashierSellFlowCueTypeText(type),
              "CashierSellFlowCueType." + cashierSellFlowCueTypeName(type));
    if (needsOperatorAttention(type)) flagged.push_back(cashierSellFlowCueTypeName(type));
  }
  EXPECT_EQ(flagged, attention);
  EXPECT_EQ(cashierSellFlowCueTypeText(CashierSellFlowCueType::receiptReprintSucceeded),
            "CashierSellFlowCueType.receiptReprintSucceeded");
}

}  // namespace
}  // namespace velmorant
