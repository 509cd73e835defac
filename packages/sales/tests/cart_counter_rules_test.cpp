/*
 * Checks the rules between the counter and the cart by two results: the cue handed back to the
 * cashier and what the cart holds afterwards. Scans look a product up in a real SQLite store
 * through the inventory service, while direct adds and line edits judge the product copy they are
 * given or the cart already holds. The rules take the current time from the clock the fixture
 * fixes, so expiry cases move that clock rather than pass a time to the add. Table tests that
 * change a cart per row use a fresh one, because the fixture's cart would carry lines from row to
 * row.
 */
#include "sales/cart_counter_rules.h"

#include "core_domain/errors.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/sync/sync_context.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "inventory/inventory_service.h"
#include "support/fixed_clock.h"
#include "support/local_zone.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <ctime>
#include <functional>
#include <limits>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;

// A local wall-clock time of the current zone as a point in time.
UtcDateTime localTime(int year, int month, int day, int hour, int minute = 0) {
  // Qt::LocalTime is resolved against the process zone in force at the call, so a LocalZone must
  // be set up before this is used. The same arguments give a different instant under another zone.
  return UtcDateTime::fromQDateTime(
      QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime));
}

// Derives the fields from the id so that a test can predict them: "tea" gives SKU "SKU-TEA", name
// "Tea" and barcode "6003TEA", the 3 being the length of the id. The id must not be empty, since
// its first character is read. Expiry is left unset, so a case about expiry has to add it.
Product tracked(const QString& id, std::int64_t stock) {
  return Product{.id = id,
                 .sku = QStringLiteral("SKU-") + id.toUpper(),
                 .name = id.at(0).toUpper() + id.mid(1),
                 .categoryId = "general",
                 .tenantId = QString("T1"),
                 .storeId = QString("S1"),
                 .branchId = QString("B1"),
                 .deviceId = QString("D1"),
                 .unitPrice = 3.5,
                 .stockOnHand = stock,
                 .barcode = QStringLiteral("600") + QString::number(id.size()) + id.toUpper(),
                 .customUnitTypeName = QString("unit")};
}

Product service(const QString& id) {
  // Stock is 0 on purpose: a rule that looked at the stock of a service would refuse it at once.
  Product product = tracked(id, 0);
  product.unitType = ProductUnitType::service;
  product.customUnitTypeName = QString("service");
  return product;
}

Product untracked(const QString& id) {
  // Differs from an out-of-stock product by the flag alone, so a passing add shows that the flag
  // decides and not the count.
  Product product = tracked(id, 0);
  product.isStockTracked = false;
  return product;
}

// Members are built in declaration order, and that order matters: the store needs the directory's
// path, the repository needs the store, and the inventory needs the repository. The clock comes
// first, so the fixed time already holds while the rest is built.
class CartCounterRulesTest : public ::testing::Test {
 protected:
  CartCounterRulesTest() {
    // The tenant, store, branch and device ids equal those tracked() writes, so the products a
    // test stores belong to the shop this profile describes.
    repository.saveStoreProfile(StoreProfile{.id = "S1",
                                             .tenantId = QString("T1"),
                                             .branchId = QString("B1"),
                                             .deviceId = QString("D1"),
                                             .name = "Corner Shop",
                                             .currencyCode = "GHS",
                                             .countryCode = "GH",
                                             .timeZone = "Africa/Accra"});
  }

  // The expiry dates in the tests are chosen around this instant: 29 June 2026 is past and 1 July
  // is today.
  testing::FixedClock clock{"2026-07-01T09:00:00.000Z"};
  testing::TempDataDir dir;
  SqliteLocalStore store{dir.filePath(QStringLiteral("velmorant.db"))};
  PosRepository repository{store};
  InventoryService inventory{repository};
  Cart cart;
};

TEST_F(CartCounterRulesTest, ScansAddByBarcodeOrSkuUntilTheStockIsInTheCart) {
  const Product tea = tracked("tea", 3);
  // handleBarcode receives just a code, so the product has to be in the store before the first
  // scan.
  store.upsertProduct(tea);

  // The whole cue is compared once here, so the scans that follow need to check no more than the
  // type. The SKU was scanned, yet the cue carries the product's barcode.
  EXPECT_EQ(CartCounterRules::handleBarcode(cart, "SKU-TEA", inventory),
            (CashierSellFlowCue{.type = CashierSellFlowCueType::itemAdded,
                                .message = "Added Tea",
                                .productId = QString("tea"),
                                .barcode = tea.barcode,
                                .quantity = 1}));
  // Surrounding white space, including a trailing line end, is dropped before the lookup. Without
  // the trim, " 6003TEA\n" would match no product.
  EXPECT_EQ(CartCounterRules::handleBarcode(cart, " " + tea.barcode.value() + "\n", inventory).type,
            CashierSellFlowCueType::itemAdded);
  EXPECT_EQ(CartCounterRules::handleBarcode(cart, "SKU-TEA", inventory).type,
            CashierSellFlowCueType::itemAdded);

  // Three units are already in the cart, so a fourth would make 4 against a stock of 3. The
  // refusal cue names the product but sets no quantity.
  const CashierSellFlowCue fourth = CartCounterRules::handleBarcode(cart, "SKU-TEA", inventory);
  EXPECT_EQ(fourth, (CashierSellFlowCue{.type = CashierSellFlowCueType::scanIgnored,
                                        .message = "Only 3 in stock",
                                        .productId = QString("tea"),
                                        .barcode = tea.barcode}));
  EXPECT_TRUE(fourth.needsOperatorAttention());
  EXPECT_EQ(cart.quantityOf("tea"), 3);
  // SKU scans and barcode scans of one product add up on the same line.
  EXPECT_EQ(cart.lines().size(), 1u);
}

TEST_F(CartCounterRulesTest, EmptyAndUnknownScansAddNothing) {
  store.upsertProduct(tracked("tea", 3));
  // A code that is blank after trimming is ignored without a barcode in the cue, which keeps it
  // apart from a real code that matches nothing.
  EXPECT_EQ(CartCounterRules::handleBarcode(cart, "   ", inventory),
            (CashierSellFlowCue{.type = CashierSellFlowCueType::scanIgnored,
                                .message = "Empty barcode scan ignored"}));
  // The message and the barcode field both carry the trimmed code, not the raw scan.
  EXPECT_EQ(CartCounterRules::handleBarcode(cart, " 4006381 ", inventory),
            (CashierSellFlowCue{.type = CashierSellFlowCueType::scanNotFound,
                                .message = "Barcode not found: 4006381",
                                .barcode = QString("4006381")}));
  EXPECT_EQ(CartCounterRules::handleBarcode(cart, "sku-tea", inventory).type,
            CashierSellFlowCueType::scanNotFound);  // codes match exactly
  EXPECT_TRUE(cart.isEmpty());
}

TEST_F(CartCounterRulesTest, RefusedProductsSayWhy) {
  struct Case {
    Product product;
    QString message;
  };
  // Takes the product by value, so the change is made to a copy and a variant can be written
  // inline in the table.
  const auto with = [](Product p, const std::function<void(Product&)>& change) {
    change(p);
    return p;
  };
  // The fourth row fixes the order of the checks: with stock 0 and the product switched off, the
  // cashier reads "unavailable", not "out of stock". Negative stock reads the same as none. The
  // expiry of 29 June lies far enough before the clock's 1 July that neighbouring time zones do
  // not change the result.
  forEachCase<Case>(
      {
          {tracked("milk", 0), "Milk is out of stock"},
          {tracked("milk", -2), "Milk is out of stock"},
          {with(tracked("milk", 40), [](Product& p) { p.isAvailable = false; }),
           "Milk is unavailable for sale"},
          {with(tracked("milk", 0), [](Product& p) { p.isAvailable = false; }),
           "Milk is unavailable for sale"},
          {with(service("delivery"), [](Product& p) { p.isAvailable = false; }),
           "Delivery is unavailable for sale"},
          {with(tracked("milk", 5),
                [](Product& p) { p.expiryDate = UtcDateTime::fromUtcFields(2026, 6, 29); }),
           "Milk is expired and cannot be sold"},
      },
      [&](const Case& c) {
        Cart fresh;
        const CashierSellFlowCue cue = CartCounterRules::addToCart(fresh, c.product);
        EXPECT_EQ(cue.type, CashierSellFlowCueType::scanIgnored);
        EXPECT_EQ(cue.message, c.message);
        EXPECT_EQ(cue.productId, c.product.id);
        EXPECT_TRUE(fresh.isEmpty());
      });
}

TEST_F(CartCounterRulesTest, ServicesAndUntrackedProductsHaveNoStockLimit) {
  for (const Product& product : {service("delivery"), untracked("bag")}) {
    SCOPED_TRACE(product.id.toStdString());
    Cart fresh;
    for (int i = 0; i < 25; ++i) {
      // 25 adds against a stock of 0 would fail on the first one if stock were consulted. ASSERT
      // ends the test there instead of repeating the failure.
      ASSERT_EQ(CartCounterRules::addToCart(fresh, product).type,
                CashierSellFlowCueType::itemAdded);
    }
    EXPECT_EQ(fresh.quantityOf(product.id), 25);
    // An expiry date means nothing for them.
    Product dated = product;
    // Years before the fixed clock, so the same date on a tracked product would count as expired.
    dated.expiryDate = UtcDateTime::fromUtcFields(2020, 1, 1);
    EXPECT_FALSE(CartCounterRules::isExpired(dated, clock.now()));
  }
}

TEST_F(CartCounterRulesTest, ExpiryIsJudgedByDaysOfTheLocalZone) {
  // Far east and far west of UTC, where the UTC day and the local day differ
  // for half of every day.
  for (const char* zone : {"NZX-13", "SST+11"}) {
    SCOPED_TRACE(zone);
    // POSIX zone strings count the offset westwards, so "NZX-13" is 13 hours ahead of UTC and
    // "SST+11" is 11 hours behind. The zone has to be in force before the localTime calls below
    // and stay so for the whole pass of the loop.
    const LocalZone local(zone);
    Product milk = tracked("milk", 5);
    // In the first zone this midnight is 2026-07-09T11:00Z. Comparing UTC days would refuse the
    // milk at 23:59 local time on the 10th, which is 10:59Z on the 10th, although its last day is
    // not over.
    milk.expiryDate = localTime(2026, 7, 10, 0);  // entered as the day 2026-07-10

    struct Case {
      UtcDateTime now;
      bool sellable;
    };
    forEachCase<Case>(
        {
            {localTime(2026, 7, 9, 23, 59), true},
            {localTime(2026, 7, 10, 0, 1), true},  // expires today: still sold
            {localTime(2026, 7, 10, 12, 0), true},
            {localTime(2026, 7, 10, 23, 59), true},
            {localTime(2026, 7, 11, 0, 1), false},  // expired yesterday
            {localTime(2026, 7, 11, 18, 0), false},
        },
        [&](const Case& c) {
          // addToCart takes no time argument, so the clock has to be moved for it. isExpired and
          // availableQuantity are given the same instant directly, which lets the row check that
          // the three agree.
          clock.set(c.now);
          Cart fresh;
          const CashierSellFlowCue cue = CartCounterRules::addToCart(fresh, milk);
          EXPECT_EQ(cue.type, c.sellable ? CashierSellFlowCueType::itemAdded
                                         : CashierSellFlowCueType::scanIgnored);
          EXPECT_EQ(CartCounterRules::isExpired(milk, c.now), !c.sellable);
          if (!c.sellable) {
            EXPECT_EQ(cue.message, "Milk is expired and cannot be sold");
          }
          // Expired stock counts as nothing available, even though the product still says 5 on
          // hand.
          EXPECT_EQ(CartCounterRules::availableQuantity(milk, c.now), c.sellable ? 5 : 0);
        });
  }
}

TEST_F(CartCounterRulesTest, QuantityEditsAreHeldToWhatIsAvailable) {
  // An empty cueMessage means the edit has to go through silently, so a row fails on an unexpected
  // cue as well as on a wrong one.
  struct Case {
    const char* name;
    Product product;
    std::int64_t requested;
    std::int64_t kept;  // 0: the line is gone
    std::optional<QString> cueMessage;
  };
  // Items without stock still have a ceiling of 999'999: asking for exactly that raises no cue,
  // while 1'000'000 is one too many and is cut back with one. Removing a line by zero or a
  // negative quantity is a normal edit and says nothing.
  forEachCase<Case>(
      {
          {"service clamped", service("delivery"), 5'000'000, 999'999,
           "Delivery is available as a non-stock item"},
          {"service at the limit", service("delivery"), 999'999, 999'999, std::nullopt},
          {"untracked clamped", untracked("bag"), 1'000'000, 999'999,
           "Bag is available as a non-stock item"},
          {"tracked clamped to stock", tracked("tea", 5), 8, 5, "Only 5 in stock"},
          {"tracked within stock", tracked("tea", 5), 4, 4, std::nullopt},
          {"zero removes", tracked("tea", 5), 0, 0, std::nullopt},
          {"negative removes", tracked("tea", 5), -3, 0, std::nullopt},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        Cart fresh;
        // Added to the cart directly, past the counter rules, so each row starts from a line of
        // quantity 1.
        fresh.addProduct(c.product);
        const CartLineEdit edit =
            CartCounterRules::updateLineQuantity(fresh, c.product.id, c.requested);
        // Tells whether the line was there when the edit began, so it is true even where the edit
        // removed it.
        EXPECT_TRUE(edit.lineFound);
        EXPECT_EQ(fresh.quantityOf(c.product.id), c.kept);
        EXPECT_EQ(fresh.lineFor(c.product.id).has_value(), c.kept > 0);
        EXPECT_EQ(edit.cue ? std::optional(edit.cue->message) : std::nullopt, c.cueMessage);
      });

  // With no such line there is no cue either, so lineFound is what tells a missing line from a
  // silent success.
  const CartLineEdit missing = CartCounterRules::updateLineQuantity(cart, "nothing", 3);
  EXPECT_FALSE(missing.lineFound);
  EXPECT_FALSE(missing.cue.has_value());
}

TEST_F(CartCounterRulesTest, LineEditsJudgeTheCopyTheCartHolds) {
  Product bread = tracked("bread", 2);
  bread.expiryDate = UtcDateTime::fromUtcFields(2026, 7, 1);  // today (the test runs in UTC)
  ASSERT_EQ(CartCounterRules::addToCart(cart, bread).type, CashierSellFlowCueType::itemAdded);

  // The store now holds more, but the line keeps its copy of 2 in stock.
  store.upsertProduct(tracked("bread", 50));
  // The line goes from 1 to 2, which the held copy still allows. The next increment is refused at
  // 2, although the store would allow 50.
  EXPECT_FALSE(CartCounterRules::incrementLine(cart, "bread").cue.has_value());
  const CartLineEdit third = CartCounterRules::incrementLine(cart, "bread");
  EXPECT_EQ(third.cue.value().message, "Only 2 in stock");
  EXPECT_EQ(cart.quantityOf("bread"), 2);

  // The next day the held copy is expired: nothing more of it, and asking
  // for any quantity takes the line out.
  clock.advanceSeconds(24 * 3600);
  // It is now 2 July, 09:00 UTC. The line already holds 2 of 2, so the stock limit would refuse
  // too, but expiry is the reason reported.
  EXPECT_EQ(CartCounterRules::incrementLine(cart, "bread").cue.value().message,
            "Bread is expired and cannot be sold");
  // The request for 1 lies below the 2 on the line, yet nothing of an expired product is
  // available. The edit comes down to 0 and removes the line, this time with a cue.
  const CartLineEdit edit = CartCounterRules::updateLineQuantity(cart, "bread", 1);
  EXPECT_EQ(edit.cue.value().message, "Bread is expired and cannot be sold");
  EXPECT_TRUE(cart.isEmpty());

  const CartLineEdit missing = CartCounterRules::incrementLine(cart, "bread");
  EXPECT_FALSE(missing.lineFound);
  EXPECT_FALSE(missing.cue.has_value());
}

TEST_F(CartCounterRulesTest, QuickSaleItemsAreServicesOfTheRunningScopeOnLinesOfTheirOwn) {
  const SyncContext scope{.tenantId = "T1", .storeId = "S1", .branchId = "B1", .deviceId = "D1"};
  const QuickSaleAddition first =
      CartCounterRules::addQuickSaleItem(cart, "  Tea ", QString(" large "), 0, 2.5, scope);
  const QuickSaleAddition second =
      CartCounterRules::addQuickSaleItem(cart, "Tea", QString("  "), 3, 2.5, scope);

  const Product& p = first.product;
  // The scope ids and the name appear in lower case and 2.5 as "2_50". The rest of the id is left
  // open, so the test checks the beginning alone.
  EXPECT_TRUE(p.id.startsWith("quick_t1_s1_d1_tea_2_50_"));
  EXPECT_EQ(p.sku, "QUICK-" + QString::number(clock.now().microsecondsSinceEpoch()));
  // The name and the note are each trimmed, then joined by a dash. The cue below names the item
  // without its note.
  EXPECT_EQ(p.name, QString::fromUtf8("Tea \xE2\x80\x94 large"));
  EXPECT_EQ(p.categoryId, "quick_sale");
  EXPECT_EQ(p.tenantId, QString("T1"));
  EXPECT_EQ(p.branchId, QString("B1"));
  EXPECT_EQ(p.deviceId, QString("D1"));
  EXPECT_EQ(p.unitPrice, 2.5);
  // Being an untracked service is what lets the item be sold with a stock of 0.
  EXPECT_EQ(p.unitType, ProductUnitType::service);
  EXPECT_FALSE(p.isStockTracked);
  EXPECT_TRUE(p.isAvailable);
  EXPECT_EQ(p.stockOnHand, 0);
  EXPECT_EQ(p.barcode, std::nullopt);
  EXPECT_EQ(p.expiryDate, std::nullopt);
  EXPECT_EQ(p.customUnitTypeName, std::nullopt);
  EXPECT_EQ(p.updatedAt, clock.now());
  EXPECT_EQ(first.cue, (CashierSellFlowCue{.type = CashierSellFlowCueType::itemAdded,
                                           .message = "Quick sale added: Tea",
                                           .productId = p.id,
                                           .quantity = 1}));

  // A note of blanks counts as no note, so no dash is added.
  EXPECT_EQ(second.product.name, "Tea");
  // The clock stands still between the two adds and scope, name and price are the same, so the
  // time alone could not keep the ids apart. Equal ids would merge both items into one line.
  EXPECT_NE(second.product.id, p.id);
  EXPECT_EQ(cart.lines().size(), 2u);   // the same name twice: two lines
  EXPECT_EQ(cart.quantityOf(p.id), 1);  // quantity 0 gives one
  EXPECT_EQ(cart.quantityOf(second.product.id), 3);
  EXPECT_TRUE(repository.listProducts().empty());  // never stored in the catalogue
}

TEST_F(CartCounterRulesTest, QuickSaleItemsNeedANameAndAPrice) {
  struct Case {
    QString name;
    double price;
    QString error;
  };
  const SyncContext scope{.tenantId = "T1", .storeId = "S1", .branchId = "B1", .deviceId = "D1"};
  // NaN compares false with everything, so a check written as price <= 0 would let it through. The
  // rule has to ask for a price above zero instead.
  forEachCase<Case>(
      {
          {"  ", 2.5, "Bad state: Quick sale item name is required"},
          {"Tea", 0, "Bad state: Quick sale price must be greater than zero"},
          {"Tea", -1, "Bad state: Quick sale price must be greater than zero"},
          {"Tea", std::numeric_limits<double>::quiet_NaN(),
           "Bad state: Quick sale price must be greater than zero"},
      },
      [&](const Case& c) {
        // A StateError is the one accepted refusal. Any other exception leaves this block and
        // fails the test. displayText() carries the "Bad state: " prefix that the expected texts
        // include.
        try {
          CartCounterRules::addQuickSaleItem(cart, c.name, std::nullopt, 1, c.price, scope);
          ADD_FAILURE() << "accepted";
        } catch (const StateError& error) {
          EXPECT_EQ(error.displayText(), c.error);
        }
      });
  // The rows share the fixture's cart, so one check at the end covers them together.
  EXPECT_TRUE(cart.isEmpty());
}

}  // namespace
}  // namespace velmorant
