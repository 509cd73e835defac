/*
 * Tests how gold buys and sales are turned into stock records: a lot for a buy, a depletion
 * request for a sale, and a balance movement for either. Small helpers run the buying and selling
 * services first, so the rules receive real drafts and the expected weights can be traced back to
 * the gross weight, water weight and rate that were passed in. The balance movements rest on
 * fixed-scale decimal arithmetic, which is tested on its own at the end. Weights are compared as
 * fixed-digit text, so the number of decimals is part of the expectation.
 */
#include "gold_domain/inventory/gold_inventory_balance_rules.h"
#include "gold_domain/inventory/gold_inventory_lot_rules.h"

#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/selling/gold_selling_domain_service.h"
#include "gold_domain/tests/gold_trade_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmorant {
namespace {

using testing::buyFields;
using testing::expectEntries;
using testing::forEachCase;
using testing::sellFields;
using testing::shownError;
using Lots = GoldInventoryLotRules;
using Balances = GoldInventoryBalanceRules;
using BuyType = GoldBuyingTransactionType;
using SellType = GoldSellingTransactionType;

// The rate is fixed at 1000, which leaves the weights and particles as the only figures that a
// case varies.
GoldBuyingTransactionDraft buy(BuyType type, double gross, double water, double particles) {
  return GoldBuyingDomainService::prepare(
      GoldBuyingInput(buyFields(type, gross, water, 1000, particles, 0, 0)));
}

GoldSellingTransactionDraft sell(SellType type, double gross, double water, double rate) {
  return GoldSellingDomainService::prepare(
      GoldSellingInput(sellFields(type, gross, water, rate, 0, 0)));
}

// Parses from text so that a value such as 0.00005 is exact. Passing through a double would shift
// the ties that the rounding cases depend on.
GoldSafeDecimal lotDecimal(const char* text, int scale) {
  return GoldSafeDecimal::parse(QString::fromLatin1(text), scale);
}

TEST(GoldInventoryEnums, NamesAndTextForms) {
  // The name form is the bare value, as stored in the contract maps. The text form puts the type's
  // name and a dot in front of it.
  EXPECT_EQ(goldInventoryLotOriginName(GoldInventoryLotOrigin::ordinaryCustomerGold),
            "ordinaryCustomerGold");
  EXPECT_EQ(goldInventoryDepletionOriginText(GoldInventoryDepletionOrigin::supplierGold),
            "GoldInventoryDepletionOrigin.supplierGold");
  EXPECT_EQ(goldInventoryBalanceMovementKindText(GoldInventoryBalanceMovementKind::sellDecrease),
            "GoldInventoryBalanceMovementKind.sellDecrease");
}

// The lot holds the gross weight: particles raise the buy's price (13.16
// pounds instead of 12.90) but are not gold in stock.
TEST(GoldInventoryLotRules, BuyLotFromABuyWithParticles) {
  const GoldBuyingTransactionDraft draft = buy(BuyType::customerGold, 100, 5.5, 2);
  // Stops the test unless the particles reached the price: 13.16 * 969.13 = 12753.75, rounded to
  // 12754. Without this, an unchanged gross weight in the lot would prove nothing about leaving
  // particles out.
  ASSERT_EQ(draft.calculation().amount(), 12754);
  const GoldInventoryBuyLot lot = Lots::createBuyLotFromBuyingDraft(draft, " rec-1:buy-lot ");
  EXPECT_EQ(lot.lotId, " rec-1:buy-lot ");  // kept as given
  EXPECT_EQ(lot.grossWeightGrams, lotDecimal("100", 4));
  // A new lot is wholly available, so both weights read 100.0000. They are written as text with
  // four decimals, whereas purity, gold value and amount are plain numbers. The gold value follows
  // from the rate and purity: 1000 * 22.29 / 23 = 969.13.
  expectEntries(lot.toContractMap(), {
                                         {"contract_id", "V3D-01_BUY_LOT_SELL_DEPLETION_CONTRACT"},
                                         {"lot_id", " rec-1:buy-lot "},
                                         {"origin", "customerGold"},
                                         {"legacy_transaction_table", "CustomerGold"},
                                         {"source_form", "frmCustomersGold.frm"},
                                         {"legacy_party_code", "C-001"},
                                         {"party_display_name", "Ama Mensah"},
                                         {"acquired_at", "2024-03-05T10:15:00.000Z"},
                                         {"gross_weight_grams", "100.0000"},
                                         {"available_gross_weight_grams", "100.0000"},
                                         {"pure_carat_value", 22.29},
                                         {"effective_gold_value", 969.13},
                                         {"amount", 12754.0},
                                         {"legacy_receipt_ref_no", "R-1001"},
                                     });

  // A weight with more than four decimals is rounded when the lot is made: 12.34567 becomes
  // 12.3457.
  const GoldInventoryBuyLot ordinary =
      Lots::createBuyLotFromBuyingDraft(buy(BuyType::ordinaryCustomerGold, 12.34567, 5.5, 0), "L2");
  EXPECT_EQ(ordinary.origin, GoldInventoryLotOrigin::ordinaryCustomerGold);
  EXPECT_EQ(ordinary.legacyTransactionTable, "OrdinaryCustomerGold");
  EXPECT_EQ(ordinary.sourceForm, "frmOrdinaryCust.frm");
  EXPECT_EQ(ordinary.grossWeightGrams.toFixedString(), "12.3457");
}

TEST(GoldInventoryLotRules, SellDepletionRequestFromASale) {
  const GoldInventorySellDepletionRequest request =
      Lots::createSellDepletionRequestFromSellingDraft(
          sell(SellType::supplierGold, 55.2, 3.05, 1250), "sale-7");
  // The request names the weight wanted and the sale it comes from, but no lot. The sale time has
  // a different text form from the buy's acquired_at, so the two cannot be compared as strings.
  expectEntries(request.toContractMap(),
                {
                    {"contract_id", "V3D-01_BUY_LOT_SELL_DEPLETION_CONTRACT"},
                    {"sell_transaction_id", "sale-7"},
                    {"origin", "supplierGold"},
                    {"legacy_transaction_table", "SupplierGold"},
                    {"source_form", "frmSuppliersGold.frm"},
                    {"legacy_supplier_code", "S-010"},
                    {"party_display_name", "Kofi Boateng"},
                    {"sold_at", "2024-03-06 09:00:00"},
                    {"requested_gross_weight_grams", "55.2000"},
                    {"selling_amount", 8563.0},
                });
  const GoldInventorySellDepletionRequest ordinary =
      Lots::createSellDepletionRequestFromSellingDraft(
          sell(SellType::ordinarySupplierGold, 7.75, 0.75, 800), "sale-8");
  EXPECT_EQ(ordinary.origin, GoldInventoryDepletionOrigin::ordinarySupplierGold);
  EXPECT_EQ(ordinary.legacyTransactionTable, "OrdinarySupplierGold");
  EXPECT_EQ(ordinary.requestedGrossWeightGrams.toFixedString(), "7.7500");
  // A negative amount is carried over with its sign. It follows from this sale's purity of -0.92:
  // 800 * -0.92 / 23 = -32. The replacement of low purities by 23, which the balance movements
  // apply, does not reach this figure.
  EXPECT_EQ(ordinary.sellingAmount, -32);
}

TEST(GoldInventoryBalanceRules, BuyMovementContractMap) {
  const GoldInventoryBalanceMovement movement = Balances::createBuyMovementFromBuyingDraft(
      buy(BuyType::customerGold, 100, 5.5, 2), "rec-1:inventory-buy-increase");
  EXPECT_EQ(movement.kind, GoldInventoryBalanceMovementKind::buyIncrease);
  // Two factors with four decimals each give a product with eight, so the karat-weighted figure is
  // kept without rounding.
  EXPECT_EQ(movement.karatWeightedGramUnits.scale(), 8);
  // The figures are all text here, unlike the lot map, where purity is a number. The weight stays
  // 100.0000 despite the 2 of particles, and 100 * 18.18 gives the 1818.00000000.
  expectEntries(movement.toContractMap(),
                {
                    {"contract_id", "V3D-02_GRAMS_KARAT_PURE_WEIGHT_BALANCE_CONTRACT"},
                    {"movement_id", "rec-1:inventory-buy-increase"},
                    {"kind", "buyIncrease"},
                    {"legacy_transaction_table", "CustomerGold"},
                    {"source_form", "frmCustomersGold.frm"},
                    {"legacy_party_code", "C-001"},
                    {"party_display_name", "Ama Mensah"},
                    {"transaction_at", "2024-03-05T10:15:00.000Z"},
                    {"gross_weight_grams", "100.0000"},
                    {"karat", "18.1800"},
                    {"pure_carat_value", "22.2900"},
                    {"karat_weighted_gram_units", "1818.00000000"},
                    // 2229 / 23 = 96.91304...
                    {"pure_weight_grams", "96.9130"},
                });
}

// Karat and purity below 10.51 count as 23 carat; 10.51 itself stays. Gross
// weights are fixed to 4 decimals before they are multiplied.
TEST(GoldInventoryBalanceRules, MovementFiguresAndCaratNormalisation) {
  // Each row holds a function instead of a finished movement, so the movement is built inside the
  // check, where a failure can be traced to the row's name.
  struct Case {
    const char* name;
    std::function<GoldInventoryBalanceMovement()> make;
    const char* kind;
    const char* partyCode;
    const char* gross;
    const char* karat;
    const char* purity;
    const char* karatWeighted;
    const char* pureWeight;
  };
  // Karat is gross over water, cut to two decimals and not rounded: 55.2 / 3.05 = 18.098... gives
  // 18.0900. Its weighted figure is 55.2 * 18.09 = 998.568, and the pure weight is 55.2 * 22.13 /
  // 23 = 53.1120. Karat and purity are replaced independently, as the 10.51 row shows by keeping
  // its karat while its purity becomes 23. Where purity is replaced, the pure weight equals the
  // gross weight, since 23 / 23 is 1.
  forEachCase<Case>(
      {
          {"sale of 55.2 grams",
           [] {
             return Balances::createSellMovementFromSellingDraft(
                 sell(SellType::supplierGold, 55.2, 3.05, 1250), "m1");
           },
           "sellDecrease", "S-010", "55.2000", "18.0900", "22.1300", "998.56800000", "53.1120"},
          {"karat 10.33 and purity -0.92 both normalised",
           [] {
             return Balances::createSellMovementFromSellingDraft(
                 sell(SellType::ordinarySupplierGold, 7.75, 0.75, 800), "m2");
           },
           "sellDecrease", "S-010", "7.7500", "23.0000", "23.0000", "178.25000000", "7.7500"},
          {"karat exactly 10.51 stays, purity 0 normalised",
           [] {
             return Balances::createSellMovementFromSellingDraft(
                 sell(SellType::supplierGold, 105.1, 10, 1000), "m3");
           },
           "sellDecrease", "S-010", "105.1000", "10.5100", "23.0000", "1104.60100000", "105.1000"},
          {"gross 12.34567 taken as 12.3457",
           [] {
             return Balances::createBuyMovementFromBuyingDraft(
                 buy(BuyType::ordinaryCustomerGold, 12.34567, 5.5, 0), "m4");
           },
           "buyIncrease", "C-001", "12.3457", "23.0000", "23.0000", "283.95110000", "12.3457"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        const JsonMap map = c.make().toContractMap();
        EXPECT_EQ(map["kind"], c.kind);
        EXPECT_EQ(map["legacy_party_code"], c.partyCode);
        EXPECT_EQ(map["gross_weight_grams"], c.gross);
        EXPECT_EQ(map["karat"], c.karat);
        EXPECT_EQ(map["pure_carat_value"], c.purity);
        EXPECT_EQ(map["karat_weighted_gram_units"], c.karatWeighted);
        EXPECT_EQ(map["pure_weight_grams"], c.pureWeight);
      });
}

// An identifier of spaces, tabs or line breaks counts as blank. Trimming serves this check alone,
// since a usable identifier is stored with its spaces, as the buy lot test shows.
TEST(GoldInventoryRules, BlankIdentifiersAreRefused) {
  // Both drafts are valid, which leaves the identifier as the only possible cause of an error.
  // They are captured by reference, so they must stay in scope while the table runs.
  const GoldBuyingTransactionDraft bought = buy(BuyType::customerGold, 100, 5.5, 0);
  const GoldSellingTransactionDraft sold = sell(SellType::supplierGold, 55.2, 3.05, 1250);
  struct Case {
    std::function<void()> action;
    const char* shown;
  };
  // The error is a StateError, not the ArgumentError that a zero divisor raises further down, and
  // its text names both the identifier and the contract concerned.
  forEachCase<Case>(
      {
          {[&] { Lots::createBuyLotFromBuyingDraft(bought, "  "); },
           "Bad state: lotId must not be empty for V3D-01 lot/depletion contract."},
          {[&] { Lots::createSellDepletionRequestFromSellingDraft(sold, ""); },
           "Bad state: sellTransactionId must not be empty for V3D-01 lot/depletion contract."},
          {[&] { Balances::createBuyMovementFromBuyingDraft(bought, "\t"); },
           "Bad state: movementId must not be empty for V3D-02 inventory balance contract."},
          {[&] { Balances::createSellMovementFromSellingDraft(sold, " \n"); },
           "Bad state: movementId must not be empty for V3D-02 inventory balance contract."},
      },
      [](const Case& c) { EXPECT_EQ(shownError<StateError>(c.action), c.shown); });
}

TEST(GoldInventoryBalanceRules, DivideHalfAwayFromZero) {
  struct Case {
    std::int64_t n, d, expected;
  };
  // C++ integer division cuts toward zero, so 7 / 2 would give 3 and -1 / 2 would give 0. The rule
  // expects 4 and -1, with the sign taken from both operands together. Below a half the result is
  // simply cut, as 4 / 3 = 1 shows. 2229000000 is beyond a signed 32-bit integer, hence the 64-bit
  // members above.
  forEachCase<Case>({{7, 2, 4},
                     {-7, 2, -4},
                     {7, -2, -4},
                     {-7, -2, 4},
                     {5, 3, 2},
                     {4, 3, 1},
                     {-4, 3, -1},
                     {1, 3, 0},
                     {-1, 2, -1},
                     {0, -5, 0},
                     {2229000000, 23, 96913043}},
                    [](const Case& c) {
                      EXPECT_EQ(Balances::divideHalfAwayFromZero(c.n, c.d), GoldBigInt(c.expected));
                    });
  // Division by zero is reported as an error that callers can catch; on plain integers it would be
  // undefined behaviour.
  EXPECT_THROW(Balances::divideHalfAwayFromZero(1, 0), ArgumentError);
}

TEST(GoldInventoryBalanceRules, MultiplyAndMultiplyThenDivide) {
  // The scales are the numbers of decimals the operands carry. They are varied because the
  // product's scale is their sum, which has to be brought to 8 or 4 decimals afterwards.
  struct Case {
    const char* a;
    int aScale;
    const char* b;
    int bScale;
    const char* product;        // multiply, scale 8
    const char* productOver23;  // multiplyThenDivideByInt, scale 4
  };
  // Ties move away from zero on both sides: 0.00115 / 23 is exactly 0.00005 and becomes 0.0001,
  // and its negative becomes -0.0001. With 0.00114 the quotient is about 0.0000496 and falls to 0.
  // A negative value that rounds to nothing must print as 0.0000 with no sign.
  forEachCase<Case>(
      {
          {"100", 4, "22.29", 4, "2229.00000000", "96.9130"},
          {"1.5", 1, "2.25", 2, "3.37500000", "0.1467"},          // 3.375 / 23 = 0.146739...
          {"0.0001", 4, "0.00005", 5, "0.00000001", "0.0000"},    // 5e-9 rounds up
          {"-0.0001", 4, "0.00005", 5, "-0.00000001", "0.0000"},  // no negative zero
          {"0.0001", 4, "0.00004", 5, "0.00000000", "0.0000"},
          {"0.00115", 5, "1", 0, "0.00115000", "0.0001"},  // 0.00005 rounds up
          {"-0.00115", 5, "1", 0, "-0.00115000", "-0.0001"},
          {"0.00114", 5, "1", 0, "0.00114000", "0.0000"},
          {"1", 0, "23", 0, "23.00000000", "1.0000"},
          {"7.75", 6, "23", 6, "178.25000000", "7.7500"},
      },
      [](const Case& c) {
        const GoldSafeDecimal a = lotDecimal(c.a, c.aScale);
        const GoldSafeDecimal b = lotDecimal(c.b, c.bScale);
        EXPECT_EQ(Balances::multiply(a, b).toFixedString(), QString::fromLatin1(c.product));
        // Called without a divisor or a result scale, so this also pins the defaults: 23 and four
        // decimals.
        EXPECT_EQ(Balances::multiplyThenDivideByInt(a, b).toFixedString(),
                  QString::fromLatin1(c.productOver23));
      });
  // The product's scale is checked before it is rescaled.
  EXPECT_EQ(
      shownError<RangeError>([] { Balances::multiply(lotDecimal("1", 6), lotDecimal("1", 7)); }),
      "Invalid value (scale): Not in inclusive range 0..12: 13");
  // The scales add up to 20 here, beyond the limit of 12 that stops multiply above, yet the call
  // succeeds. The limit does not apply to the product inside this method, only the quotient has to
  // fit, so replacing it with multiply followed by a division would make such operands fail.
  EXPECT_EQ(
      Balances::multiplyThenDivideByInt(lotDecimal("1", 10), lotDecimal("23", 10)).toFixedString(),
      "1.0000");
}

}  // namespace
}  // namespace velmorant
