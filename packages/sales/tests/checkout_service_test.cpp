/*
 * Runs checkouts and refunds against a real SQLite store and checks what each leaves there: the
 * sale, the product stock, the stock movements and the queued sync tasks. A checkout takes names
 * and prices from the cart but judges stock by the store, and a refund goes by the stored sale
 * rather than the caller's copy. Sync tasks are numbered in one run, so tests read the next number
 * before acting and find their tasks from there. For refusals, a snapshot before and after the
 * call shows that nothing was written and, at checkout, that the cart was kept.
 */
#include "sales/checkout_service.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "data_local/sqlite_local_store.h"
#include "data_remote/http_remote_backend.h"
#include "sales/cart.h"
#include "sales/receipt_text.h"
#include "sales/sale_amounts.h"
#include "support/fixed_clock.h"
#include "support/local_zone.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_coordinator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace velmorant {
namespace {

using testing::FixedClock;
using testing::forEachCase;
using testing::LocalZone;
using testing::TempDataDir;

// Products, sale details and the coordinator share this scope. A product of another branch is
// treated as not found, so a test product needs these ids to be sellable.
const SyncContext kScope{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                         QStringLiteral("branch-1"), QStringLiteral("device-1")};

// A sale at 23:30 UTC is already the next day on the shop's clock, 14 hours
// ahead: stored times and receipt numbers must keep the UTC day.
class CheckoutServiceTest : public ::testing::Test {
 protected:
  CheckoutServiceTest()
      : store(std::make_shared<SqliteLocalStore>(dir.filePath(QStringLiteral("velmorant.db")))),
        repository(*store),
        // Nothing is sent in these tests: the port is never used.
        coordinator(SyncCoordinator::create(
            store,
            std::make_shared<BackendSyncPort>(std::make_unique<HttpRemoteBackend>(
                QUrl(QStringLiteral("http://127.0.0.1:9")), HttpHeaderList{})),
            kScope)),
        service(repository, coordinator) {
    // The id factory keeps state for the whole process, so it is reset before a test creates ids
    // of its own.
    ScopedIdFactory::resetForTesting();
    // The four products are declared last in the class, but their initialisers have run by the
    // time this body starts.
    for (const Product& product : {ring, chain, engraving, giftBag}) store->upsertProduct(product);
  }

  // Static, because the product members below call it from their initialisers while the fixture is
  // still being built. The fixed updatedAt in January lets a test see whether a sale touched the
  // product.
  static Product product(const char* id, const char* name, double price, std::int64_t stock) {
    return Product{.id = QString::fromLatin1(id),
                   .sku = QString::fromLatin1(id).toUpper(),
                   .name = QString::fromLatin1(name),
                   .categoryId = QStringLiteral("general"),
                   .tenantId = kScope.tenantId,
                   .storeId = kScope.storeId,
                   .branchId = kScope.branchId,
                   .deviceId = kScope.deviceId,
                   .unitPrice = price,
                   .stockOnHand = stock,
                   .customUnitTypeName = QStringLiteral("unit"),
                   .updatedAt = UtcDateTime::fromUtcFields(2026, 1, 1)};
  }

  // The amounts are those of 2 rings and 1 chain: 2 x 25 + 15 = 65. A test that sells something
  // else and looks at the amounts has to replace them, as they are not worked out from the cart.
  SaleCheckoutDetails details(const QString& saleId) const {
    return SaleCheckoutDetails{.saleId = saleId,
                               .tenantId = kScope.tenantId,
                               .storeId = kScope.storeId,
                               .deviceId = kScope.deviceId,
                               .operatorId = QStringLiteral("user-1"),
                               .sessionId = QStringLiteral("session-1"),
                               .subtotalAmount = 65,
                               .totalAmount = 65,
                               .paymentMethod = PaymentMethod::card,
                               .paymentReference = QStringLiteral("POS-5521")};
  }

  // A stored sale of 2 rings and 1 chain.
  Sale sellRingsAndChain(const QString& saleId = QStringLiteral("sale-1")) {
    // Quantities here must stay in step with the 65 in details().
    Cart cart;
    cart.addProduct(ring, 2);
    cart.addProduct(chain, 1);
    return service.completeSale(cart, details(saleId));
  }

  // The store reads a sale's lines back in id order.
  static Sale withLinesInIdOrder(Sale sale) {
    // "sale-1_chain" sorts before "sale-1_ring" although the cart held the ring first, so
    // comparing a returned sale with a stored one would fail without this. The sale is taken by
    // value, which leaves the caller's order alone.
    std::sort(sale.lines.begin(), sale.lines.end(),
              [](const SaleLine& a, const SaleLine& b) { return a.id < b.id; });
    return sale;
  }
  Sale storedSale(const QString& id) const {
    // A sale that is not stored comes back with the id "missing", so the comparison fails with a
    // readable difference instead of an exception.
    return store->getSaleById(id).value_or(Sale{.id = QStringLiteral("missing")});
  }

  std::int64_t stockOf(const QString& id) const {
    // value() throws for an unknown id, so a mistyped product ends the test instead of passing as
    // stock 0.
    return store->getProductById(id).value().stockOnHand;
  }
  // The bound itself is excluded, so callers pass n - 1 to include task n. A task without a number
  // counts as 0 and is left out for a bound of 0 or more.
  std::vector<SyncTask> tasksAfter(std::int64_t sequence) const {
    std::vector<SyncTask> tasks;
    for (const SyncTask& task : store->getAllSyncTasks()) {
      if (task.sequenceNumber().value_or(0) > sequence) tasks.push_back(task);
    }
    return tasks;
  }

  // What checkout and refund write, to show that a refused one wrote nothing.
  struct Written {
    std::size_t sales;
    std::size_t movements;
    std::size_t tasks;
    // Whole products rather than a count, so a changed stock or timestamp shows up even when no
    // row was added.
    std::vector<Product> products;
    friend bool operator==(const Written&, const Written&) = default;
  };
  Written written() const {
    return Written{store->getAllSales().size(), store->getStockMovements().size(),
                   store->getAllSyncTasks().size(), store->getAllProducts()};
  }

  // Declared first so that the zone is in force before the store and the services are built. In
  // this POSIX notation "-14" means 14 hours ahead of UTC.
  const LocalZone zone{"<+14>-14"};
  TempDataDir dir;
  // 23:30 UTC on 14 March is 13:30 on 15 March in the zone above. Code that used the local day
  // would print a 15 where the tests expect a 14.
  FixedClock clock{QStringLiteral("2026-03-14T23:30:00.125Z")};
  // Shared with the coordinator, while the repository is built on the object itself. The store is
  // declared before both, so it exists when they are constructed.
  std::shared_ptr<SqliteLocalStore> store;
  PosRepository repository;
  std::shared_ptr<SyncCoordinator> coordinator;
  CheckoutService service;

  // Selling 2 of 5 rings and 1 of 3 chains leaves 3 and 2, the figures the stock checks rest on.
  const Product ring = product("ring", "Gold ring", 25, 5);
  const Product chain = product("chain", "Silver chain", 15, 3);
  // The lambda is called on the spot, so the unit type can be changed and the member still be
  // const. Stock 0 shows that a service sells without any.
  const Product engraving = [] {
    Product p = product("engraving", "Engraving", 8, 0);
    p.unitType = ProductUnitType::service;
    p.customUnitTypeName = QStringLiteral("service");
    return p;
  }();
  // Covers the second way out of stock control: ordinary goods with tracking switched off.
  const Product giftBag = [] {
    Product p = product("bag", "Gift bag", 2, 0);
    p.isStockTracked = false;
    return p;
  }();
};

TEST_F(CheckoutServiceTest, SaleIsStoredWithItsStockMovementsAndSyncTasks) {
  // An earlier change is queued: the sale's tasks follow it.
  store->commitScopedMutationBatch(
      {coordinator->preparePendingTask(QStringLiteral("cat-1"), QStringLiteral("category"),
                                       SyncOperation::create, JsonMap::object())});
  // The number the next queued task will get. Reading it does not use it up, since the sale's task
  // is expected to carry exactly n.
  const std::int64_t n = store->nextSyncSequenceNumber();

  Cart cart;
  // The cart order matters below: the chain goes in last and has to become sale.lines[3]. The
  // lines add up to 50 + 8 + 6 + 15 = 79.
  cart.addProduct(ring, 2);
  cart.addProduct(engraving, 1);
  cart.addProduct(giftBag, 3);
  cart.addProduct(chain, 1);
  // Renamed and repriced since it went into the cart: the sale keeps the
  // cart's name and price; the stock comes from the store.
  Product renamed = ring;
  renamed.name = QStringLiteral("Gold ring 18k");
  renamed.unitPrice = 30;
  store->upsertProduct(renamed);

  SaleCheckoutDetails input = details(QStringLiteral("sale-1"));
  input.customerId = QStringLiteral("cust-1");
  input.customerName = QStringLiteral("Yaw Darko");
  // 10 percent off 79 is 7.90, 20 percent tax on the remaining 71.10 is 14.22, and 71.10 + 14.22
  // gives the 85.32 due. The amounts are written out by hand and the tax split alone comes from
  // the helper.
  input.subtotalAmount = 79;
  input.discountAmount = 7.9;
  input.taxAmount = 14.22;
  input.taxLines = saleAmountsForSubtotal(79, {.discountRatePercent = 10,
                                               .taxRatePercent = 20,
                                               .countryCode = QStringLiteral("GH")})
                       .taxLines;
  input.totalAmount = 85.32;
  input.notes = QStringLiteral("Discount GHS 7.90; VAT/NHIL/GETFund GHS 14.22");
  const Sale sale = service.completeSale(cart, input);

  // The cart is emptied by a successful checkout, which the refused cases further down contrast
  // with.
  EXPECT_TRUE(cart.isEmpty());
  EXPECT_EQ(storedSale(sale.id), withLinesInIdOrder(sale));
  EXPECT_EQ(sale.createdAt.toIsoString(), QStringLiteral("2026-03-14T23:30:00.125Z"));
  // Carries 14 March, the UTC day, though the shop's clock already shows the 15th.
  EXPECT_EQ(receiptNumberFor(sale), QStringLiteral("RCP-20260314-SALE-1"));
  EXPECT_EQ(sale.status, SaleStatus::completed);
  EXPECT_EQ(sale.tenantId, kScope.tenantId);
  EXPECT_EQ(sale.storeId, kScope.storeId);
  EXPECT_EQ(sale.branchId, kScope.branchId);
  EXPECT_EQ(sale.deviceId, kScope.deviceId);
  EXPECT_EQ(sale.operatorId, QStringLiteral("user-1"));
  EXPECT_EQ(sale.sessionId, QStringLiteral("session-1"));
  EXPECT_EQ(sale.customerName, QStringLiteral("Yaw Darko"));
  EXPECT_EQ(sale.notes, input.notes);
  EXPECT_EQ(sale.taxLines, input.taxLines);
  EXPECT_DOUBLE_EQ(sale.discountAmount, 7.9);
  EXPECT_DOUBLE_EQ(sale.totalAmount, 85.32);
  ASSERT_EQ(sale.lines.size(), 4u);
  // The line id joins the sale id and the product id, which gives unique ids because a cart keeps
  // one line per product. Name and price are the cart's: 25, not the store's new 30.
  EXPECT_EQ(sale.lines[0], (SaleLine{.id = QStringLiteral("sale-1_ring"),
                                     .saleId = QStringLiteral("sale-1"),
                                     .productId = QStringLiteral("ring"),
                                     .productName = QStringLiteral("Gold ring"),
                                     .quantity = 2,
                                     .unitPrice = 25}));
  EXPECT_EQ(sale.lines[3].id, QStringLiteral("sale-1_chain"));
  // One payment for the full total after discount and tax, not for the subtotal.
  EXPECT_EQ(sale.payments, (std::vector<Payment>{Payment{.id = QStringLiteral("sale-1_payment"),
                                                         .saleId = QStringLiteral("sale-1"),
                                                         .method = PaymentMethod::card,
                                                         .amount = 85.32,
                                                         .reference = QStringLiteral("POS-5521"),
                                                         .receivedAt = clock.now()}}));

  // Only the tracked goods lose stock.
  EXPECT_EQ(stockOf(QStringLiteral("ring")), 3);
  // The new name survives the sale. Writing the cart's copy back with a lower stock would have
  // undone the rename.
  EXPECT_EQ(store->getProductById(QStringLiteral("ring"))->name, QStringLiteral("Gold ring 18k"));
  EXPECT_EQ(store->getProductById(QStringLiteral("ring"))->updatedAt, clock.now());
  EXPECT_EQ(stockOf(QStringLiteral("chain")), 2);
  // The entire product is compared, so even a fresh updatedAt on an item without stock would fail.
  EXPECT_EQ(store->getProductById(QStringLiteral("engraving")), engraving);
  EXPECT_EQ(store->getProductById(QStringLiteral("bag")), giftBag);

  const std::vector<StockMovement> movements = store->getStockMovements();
  // Four lines were sold but two are tracked, so there are two movements.
  ASSERT_EQ(movements.size(), 2u);
  // Looks the movement up by product, so the check does not rest on the order in which the store
  // returns them. It throws when there is none, which fails the test at once.
  const auto movementOf = [&](const QString& productId) {
    for (const StockMovement& m : movements) {
      if (m.productId == productId) return m;
    }
    throw std::runtime_error("no movement");
  };
  const StockMovement ringMove = movementOf(QStringLiteral("ring"));
  // The id holds the scope, the sale and the product with hyphens turned into underscores. The end
  // is left open because it is not fixed by these values.
  EXPECT_TRUE(
      ringMove.id.startsWith(QStringLiteral("move_tenant_1_store_1_device_1_sale_1_ring_sale_")));
  EXPECT_EQ(ringMove.quantityDelta, -2);
  EXPECT_EQ(ringMove.type, StockMovementType::sale);
  EXPECT_EQ(ringMove.saleId, QStringLiteral("sale-1"));
  EXPECT_EQ(ringMove.operatorId, QStringLiteral("user-1"));
  EXPECT_EQ(ringMove.occurredAt, clock.now());
  EXPECT_EQ(ringMove.branchId, kScope.branchId);
  EXPECT_FALSE(ringMove.quantityBefore.has_value());
  // A sale's movement has no reference, whereas the refund's movements carry "Refund".
  EXPECT_FALSE(ringMove.reference.has_value());
  EXPECT_EQ(movementOf(QStringLiteral("chain")).quantityDelta, -1);

  // Sale first, then the movements in cart order, numbered on from n.
  const std::vector<SyncTask> tasks = tasksAfter(n - 1);
  // One task for the sale and one for each of the two movements. The category task queued at the
  // start lies below n and drops out.
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[0].entityType(), QStringLiteral("sale"));
  EXPECT_EQ(tasks[0].entityId(), QStringLiteral("sale-1"));
  EXPECT_EQ(tasks[0].operation(), SyncOperation::create);
  EXPECT_EQ(tasks[0].sequenceNumber(), n);
  // Compared after decoding, so key order and spacing of the stored JSON do not matter. The
  // payload has to match the sale that was returned to the caller.
  EXPECT_EQ(json::decode(tasks[0].payloadJson()), sale.toMap());
  EXPECT_EQ(tasks[1].entityType(), QStringLiteral("stock_movement"));
  EXPECT_EQ(tasks[1].entityId(), ringMove.id);
  EXPECT_EQ(tasks[1].sequenceNumber(), n + 1);
  EXPECT_EQ(json::decode(tasks[1].payloadJson()), ringMove.toMap());
  // The chain is the cart's last line, after two lines that make no movement. Those leave no gap
  // in the numbers.
  EXPECT_EQ(tasks[2].entityId(), movementOf(QStringLiteral("chain")).id);
  EXPECT_EQ(tasks[2].sequenceNumber(), n + 2);
}

// Shows that a checkout is all or nothing: a refusal part way through must leave no sale, stock
// change, movement or task behind.
TEST_F(CheckoutServiceTest, RefusedCheckoutStoresNothingAndKeepsTheCart) {
  struct Case {
    const char* name;
    std::function<void(Cart&, SqliteLocalStore&)> prepare;
    QString message;
  };
  // Local copies, because a lambda cannot capture a member by its name. The table's lambdas then
  // hold their own products.
  const Product ringCopy = ring;
  const Product chainCopy = chain;
  forEachCase<Case>({{"empty cart", [](Cart&, SqliteLocalStore&) {},
                      QStringLiteral("Cannot complete an empty sale")},
                     {"another write took the stock since",
                      [ringCopy](Cart& cart, SqliteLocalStore& db) {
                        // 4 fits the cart's 5 but not the 3 the store is about to hold, so the
                        // store's count decides. The message also uses the store's newer name.
                        cart.addProduct(ringCopy, 4);  // the cart's copy still holds 5
                        Product sold = ringCopy;
                        sold.stockOnHand = 3;
                        sold.name = QStringLiteral("Gold ring 18k");
                        db.upsertProduct(sold);
                      },
                      QStringLiteral("Cannot sell more units than available for Gold ring 18k")},
                     {"a later line fails after an earlier one passed",
                      [ringCopy, chainCopy](Cart& cart, SqliteLocalStore&) {
                        // The rows share one database, and the row above left 3 rings in it, so
                        // taking 1 still passes. The failure has to come from the chain, with 4
                        // wanted and 3 in stock.
                        cart.addProduct(ringCopy, 1);
                        cart.addProduct(chainCopy, 4);
                      },
                      QStringLiteral("Cannot sell more units than available for Silver chain")},
                     {"product no longer in the catalogue",
                      [ringCopy](Cart& cart, SqliteLocalStore&) {
                        // The valid ring comes first, so its stock could already have been lowered
                        // when the ghost fails. The snapshot would show that.
                        cart.addProduct(ringCopy, 1);
                        Product ghost = ringCopy;
                        ghost.id = QStringLiteral("ghost");
                        cart.addProduct(ghost, 1);
                      },
                      QStringLiteral("Cannot decrement stock. Product not found: ghost")},
                     {"product of another branch",
                      [ringCopy](Cart& cart, SqliteLocalStore& db) {
                        // This product is in the store, but under branch-2. The lookup keeps to
                        // the service's own branch and reports it like a product that does not
                        // exist.
                        Product elsewhere = ringCopy;
                        elsewhere.id = QStringLiteral("far");
                        elsewhere.branchId = QStringLiteral("branch-2");
                        db.upsertProduct(elsewhere);
                        cart.addProduct(elsewhere, 1);
                      },
                      QStringLiteral("Cannot decrement stock. Product not found: far")}},
                    [this](const Case& c) {
                      SCOPED_TRACE(c.name);
                      Cart cart;
                      c.prepare(cart, *store);
                      // Both snapshots are taken after prepare, since prepare fills the cart and
                      // may itself write to the store.
                      const Cart before = cart;
                      const Written stored = written();
                      try {
                        service.completeSale(cart, details(QStringLiteral("sale-x")));
                        ADD_FAILURE() << "checkout went through";
                      } catch (const StateError& error) {
                        EXPECT_EQ(error.message(), c.message);
                      }
                      EXPECT_EQ(cart, before);
                      EXPECT_EQ(written(), stored);
                      // The id is asked for directly as well, though the count of sales has
                      // already been compared.
                      EXPECT_FALSE(store->getSaleById(QStringLiteral("sale-x")).has_value());
                    });
}

// Two carts filled from the same copy of the chain can together ask for more than there is. The
// first to check out gets the stock: 3 - 3 = 0, so the second fails on its single unit.
TEST_F(CheckoutServiceTest, SecondSaleAfterTheStockRanOutIsRefused) {
  Cart first;
  first.addProduct(chain, 3);
  Cart second;
  second.addProduct(chain, 1);  // the counter's copy still shows 3
  service.completeSale(first, details(QStringLiteral("sale-1")));
  EXPECT_EQ(stockOf(QStringLiteral("chain")), 0);

  EXPECT_THROW(service.completeSale(second, details(QStringLiteral("sale-2"))), StateError);
  // The refused cart keeps its line, so the cashier can correct it.
  EXPECT_FALSE(second.isEmpty());
  EXPECT_EQ(store->getAllSales().size(), 1u);
  EXPECT_EQ(stockOf(QStringLiteral("chain")), 0);
}

TEST_F(CheckoutServiceTest, RefundReversesTheSaleInTheRefundingShift) {
  const Sale original = sellRingsAndChain();
  // Moves the refund an hour past the sale, so its times cannot be mistaken for the original's.
  clock.advanceSeconds(3600);
  const std::int64_t n = store->nextSyncSequenceNumber();

  // Operator and session both differ from those of the sale, which shows whose values end up on
  // the refund.
  const Sale refund = service.refundSale(QStringLiteral("manager-1"), original,
                                         QStringLiteral("refund-1"), QStringLiteral("session-2"));

  EXPECT_EQ(storedSale(QStringLiteral("refund-1")), withLinesInIdOrder(refund));
  EXPECT_EQ(refund.status, SaleStatus::refunded);
  EXPECT_EQ(refund.originalSaleId, original.id);
  EXPECT_EQ(refund.operatorId, QStringLiteral("manager-1"));
  // The cash leaves the drawer of the shift that pays it out.
  EXPECT_EQ(refund.sessionId, QStringLiteral("session-2"));
  EXPECT_EQ(refund.notes, QStringLiteral("Refund for sale-1"));
  EXPECT_EQ(refund.createdAt, clock.now());
  EXPECT_EQ(refund.tenantId, original.tenantId);
  EXPECT_EQ(refund.branchId, original.branchId);
  EXPECT_DOUBLE_EQ(refund.subtotalAmount, -65);
  EXPECT_DOUBLE_EQ(refund.totalAmount, -65);
  EXPECT_EQ(refund.discountAmount, 0);
  // The sale had no discount, and plain negation would turn 0 into -0.0. That still equals 0, so
  // the check above cannot see it and the sign bit has to be tested.
  EXPECT_FALSE(std::signbit(refund.discountAmount));
  ASSERT_EQ(refund.lines.size(), 2u);
  // In id order the chain is at 0 and the ring at 1. The quantity turns negative and the price
  // stays positive, so the line comes to -2 x 25 = -50.
  EXPECT_EQ(withLinesInIdOrder(refund).lines[1],
            (SaleLine{.id = QStringLiteral("refund-1_ring"),
                      .saleId = QStringLiteral("refund-1"),
                      .productId = QStringLiteral("ring"),
                      .productName = QStringLiteral("Gold ring"),
                      .quantity = -2,
                      .unitPrice = 25}));
  // A card sale is paid back in cash.
  EXPECT_EQ(refund.payments, (std::vector<Payment>{Payment{.id = QStringLiteral("refund-1_payment"),
                                                           .saleId = QStringLiteral("refund-1"),
                                                           .method = PaymentMethod::cash,
                                                           .amount = -65,
                                                           .receivedAt = clock.now()}}));

  EXPECT_TRUE(renderSaleReceipt(refund, original, SaleReceiptContext{})
                  .endsWith(QStringLiteral("\nAmount: GHS -65.00\n")));

  const Sale refundedOriginal = store->getSaleById(original.id).value();
  // Status and notes of the original change, while its session and lines stay, so the sale still
  // counts for the shift that made it.
  EXPECT_EQ(refundedOriginal.status, SaleStatus::refunded);
  EXPECT_EQ(refundedOriginal.notes, QStringLiteral("Refunded by manager-1"));
  EXPECT_EQ(refundedOriginal.sessionId, QStringLiteral("session-1"));
  EXPECT_EQ(refundedOriginal.lines, withLinesInIdOrder(original).lines);

  // 3 + 2 = 5 and 2 + 1 = 3, the stock from before the sale.
  EXPECT_EQ(stockOf(QStringLiteral("ring")), 5);
  EXPECT_EQ(stockOf(QStringLiteral("chain")), 3);
  std::vector<StockMovement> refundMoves;
  // Filtered by type, because the movements of the sale itself are still in the store.
  for (const StockMovement& m : store->getStockMovements()) {
    if (m.type == StockMovementType::refund) refundMoves.push_back(m);
  }
  ASSERT_EQ(refundMoves.size(), 2u);
  for (const StockMovement& m : refundMoves) {
    // The id and the saleId field both name the original sale, not refund-1, so the outgoing and
    // returning goods can be found under one sale.
    EXPECT_TRUE(
        m.id.contains(QStringLiteral("_sale_1_") + m.productId + QStringLiteral("_refund_")));
    EXPECT_EQ(m.saleId, original.id);
    EXPECT_EQ(m.reference, QStringLiteral("Refund"));
    EXPECT_EQ(m.operatorId, QStringLiteral("manager-1"));
    // Positive here, as the goods come back: the reverse of the -2 and -1 the sale recorded.
    EXPECT_EQ(m.quantityDelta, m.productId == QStringLiteral("ring") ? 2 : 1);
  }

  // Update of the original (n), the refund (n + 1), the movements in line order.
  const std::vector<SyncTask> tasks = tasksAfter(n - 1);
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[0].entityId(), original.id);
  // An update, because the original was already queued for creation when it was sold. The refund
  // beside it is a new sale and is queued as a create.
  EXPECT_EQ(tasks[0].operation(), SyncOperation::update);
  EXPECT_EQ(tasks[0].sequenceNumber(), n);
  EXPECT_EQ(json::decode(tasks[0].payloadJson()), refundedOriginal.toMap());
  EXPECT_EQ(tasks[1].entityId(), refund.id);
  EXPECT_EQ(tasks[1].entityType(), QStringLiteral("sale"));
  EXPECT_EQ(tasks[1].operation(), SyncOperation::create);
  EXPECT_EQ(tasks[1].sequenceNumber(), n + 1);
  EXPECT_EQ(json::decode(tasks[1].payloadJson()), refund.toMap());
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(tasks[i].entityType(), QStringLiteral("stock_movement"));
    EXPECT_EQ(tasks[i].sequenceNumber(), n + i);
    // In the order of the refund's lines.
    EXPECT_TRUE(tasks[i].entityId().contains(QLatin1Char('_') + refund.lines[i - 2].productId +
                                             QStringLiteral("_refund_")));
  }
}

TEST_F(CheckoutServiceTest, RefundNegatesTaxLinesAndSkipsGoodsWithoutStock) {
  // Left out of the store on purpose. Checkout accepts it as a service, where a tracked product
  // that is not stored would be refused.
  Product quickSale = product("quick-1", "Ring sizing", 12, 0);
  quickSale.unitType = ProductUnitType::service;  // a quick-sale item, never catalogued
  Cart cart;
  cart.addProduct(ring, 1);
  cart.addProduct(quickSale, 1);
  cart.addProduct(giftBag, 1);
  SaleCheckoutDetails input = details(QStringLiteral("sale-1"));
  // The lines come to 25 + 12 + 2 = 39. Less 3.90 that is 35.10, tax adds 7.02 and 42.12 is due,
  // the figures the refund has to mirror.
  const SaleAmounts amounts = saleAmountsForSubtotal(
      39, {.discountRatePercent = 10, .taxRatePercent = 20, .countryCode = QStringLiteral("GH")});
  input.subtotalAmount = amounts.subtotal;
  input.discountAmount = amounts.discount;
  input.taxAmount = amounts.tax;
  input.taxLines = amounts.taxLines;
  input.totalAmount = amounts.totalDue;
  const Sale original = service.completeSale(cart, input);
  // The ring stops being tracked: nothing goes back on the shelf for it.
  Product untracked = store->getProductById(QStringLiteral("ring")).value();
  // The sale has already taken one ring from stock. Switching tracking off now shows that the
  // refund goes by the product as the store has it at that moment, not as it was when sold.
  untracked.isStockTracked = false;
  store->upsertProduct(untracked);
  // The sale itself recorded a movement for the ring, so the count is compared with this value and
  // not with 0.
  const std::size_t movementsBefore = store->getStockMovements().size();

  // No session is given, which a refund accepts.
  const Sale refund = service.refundSale(QStringLiteral("user-1"), original,
                                         QStringLiteral("refund-1"), std::nullopt);

  ASSERT_EQ(refund.taxLines.size(), 3u);
  // Code and rate describe the tax and stay as they were. The amount alone changes its sign.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(refund.taxLines[i].code, original.taxLines[i].code);
    EXPECT_EQ(refund.taxLines[i].ratePercent, original.taxLines[i].ratePercent);
    EXPECT_DOUBLE_EQ(refund.taxLines[i].amount, -original.taxLines[i].amount);
  }
  EXPECT_DOUBLE_EQ(refund.discountAmount, -3.9);
  EXPECT_DOUBLE_EQ(refund.taxAmount, -7.02);
  EXPECT_DOUBLE_EQ(refund.totalAmount, -42.12);
  // Every sold item keeps its line on the refund, including the three that move no stock.
  EXPECT_EQ(refund.lines.size(), 3u);
  EXPECT_EQ(store->getStockMovements().size(), movementsBefore);
  // 5 - 1 = 4 from the sale, and the refund adds nothing back.
  EXPECT_EQ(stockOf(QStringLiteral("ring")), 4);
  // Neither the sale nor the refund may turn a quick-sale item into a catalogue product.
  EXPECT_FALSE(store->getProductById(QStringLiteral("quick-1")).has_value());
}

TEST_F(CheckoutServiceTest, RefundedSalesAreNotRefundedAgain) {
  // The returned object is not updated by the refund that follows, so it keeps saying completed.
  // The first row of the table relies on that.
  const Sale original = sellRingsAndChain();
  const Sale refund = service.refundSale(QStringLiteral("user-1"), original,
                                         QStringLiteral("refund-1"), QStringLiteral("session-1"));
  Sale unknown = original;
  // A full sale whose id alone is unknown, so the refusal can come from nothing but the lookup.
  unknown.id = QStringLiteral("sale-404");
  // Needs another 2 rings and 1 chain, which the refund above has put back. This sale stays
  // completed and is the positive case for canBeRefunded.
  Sale elsewhere = sellRingsAndChain(QStringLiteral("sale-2"));
  elsewhere.id = QStringLiteral("sale-2");

  // canBeRefunded is static and judges the sale it is handed, without a store. The original is
  // therefore read afresh, as the local copy would still look refundable.
  EXPECT_FALSE(CheckoutService::canBeRefunded(store->getSaleById(original.id).value()));
  // A refund is stored with the status refunded, so it cannot be refunded in its turn.
  EXPECT_FALSE(CheckoutService::canBeRefunded(refund));
  EXPECT_TRUE(CheckoutService::canBeRefunded(elsewhere));

  struct Case {
    const char* name;
    Sale sale;
    QString message;
  };
  forEachCase<Case>(
      {// The caller's copy still says completed: the store's word counts.
       {"the same sale twice", original, QStringLiteral("Sale already refunded: sale-1")},
       {"the refund itself", refund, QStringLiteral("Sale already refunded: refund-1")},
       {"a sale that is not stored", unknown, QStringLiteral("Sale not found: sale-404")}},
      [this](const Case& c) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row and compared after the refusal, so a half-written refund shows
        // as an extra sale, movement or task, or as a changed product.
        const Written stored = written();
        try {
          service.refundSale(QStringLiteral("user-1"), c.sale, QStringLiteral("refund-x"),
                             QStringLiteral("session-1"));
          ADD_FAILURE() << "refund went through";
        } catch (const StateError& error) {
          // message() leaves out the "Bad state: " prefix that displayText() puts in front, so the
          // expected texts here begin with the reason itself.
          EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(written(), stored);
      });
}

}  // namespace
}  // namespace velmorant
