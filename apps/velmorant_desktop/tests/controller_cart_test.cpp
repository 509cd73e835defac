// The counter on a real shop database: scans, taps and line edits with their
// cues, quick-sale items, retail customers and the sale read-outs.

#include "controller_test_fixture.h"

#include "core_domain/errors.h"
#include "support/local_zone.h"

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <QTime>

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::LocalZone;

// Adds helpers that seed products and sales straight through the repository, skipping the
// controller's own write path. The tests then drive the controller and read back its cart, cue,
// status message and lists. Seeded rows take their tenant, store, branch and device from the
// controller's sync context, so a controller must have been started first, and a test that wants a
// row outside that scope changes it through the adjust callback.
class ControllerCart : public ControllerTest {
 protected:
  // A stock-tracked product of the shop ("rice": SKU "SKU-RICE", barcode
  // "600-RICE", name "Rice"), stored in the shop's catalogue.
  static Product stock(VelmorantController& controller, const QString& id, std::int64_t onHand,
                       const std::function<void(Product&)>& adjust = {}) {
    const SyncContext& scope = controller.syncContext();
    // The name and barcode are derived from the id, so "rice" gives "Rice" and "600-RICE". The id
    // must not be empty, because its first character is read.
    Product product{.id = id,
                    .sku = QStringLiteral("SKU-") + id.toUpper(),
                    .name = id.at(0).toUpper() + id.mid(1),
                    .categoryId = QStringLiteral("general"),
                    .tenantId = scope.tenantId,
                    .storeId = scope.storeId,
                    .branchId = scope.branchId,
                    .deviceId = scope.deviceId,
                    .unitPrice = 4.25,
                    .stockOnHand = onHand,
                    .barcode = QStringLiteral("600-") + id.toUpper()};
    // The callback runs before the write, so the stored row and the returned copy carry the same
    // change. A default-constructed function tests false and is skipped.
    if (adjust) adjust(product);
    Access::repository(controller).upsertProduct(product);
    return product;
  }

  // A product without a line is expected to count as 0, which lets the cases below check that a
  // refused item never entered the cart.
  static std::int64_t inCart(const VelmorantController& controller, const QString& productId) {
    return controller.cart().quantityOf(productId);
  }

  // The cue and the status line must carry the same text, so a change to only one of them fails
  // here.
  static void expectCue(const VelmorantController& controller, CashierSellFlowCueType type,
                        const QString& message) {
    EXPECT_EQ(controller.sellFlowCue().type, type);
    EXPECT_EQ(controller.sellFlowCue().message, message);
    EXPECT_EQ(controller.statusMessage(), message);
  }

  // A sale of the terminal's scope, changed by `adjust`.
  static Sale addSale(VelmorantController& controller, const QString& id, std::int64_t minutes,
                      const std::function<void(Sale&)>& adjust = {}) {
    const SyncContext& scope = controller.syncContext();
    // The creation time is the clock's present plus the given minutes, so a higher number makes a
    // newer sale. The ordering checks depend on this.
    Sale sale{.id = id,
              .tenantId = scope.tenantId,
              .storeId = scope.storeId,
              .branchId = scope.branchId,
              .deviceId = scope.deviceId,
              .operatorId = QStringLiteral("user_owner"),
              .totalAmount = 10,
              .createdAt = Clock::now().addSeconds(minutes * 60),
              .status = SaleStatus::completed};
    if (adjust) adjust(sale);
    Access::repository(controller).saveSale(sale);
    return sale;
  }

  // Keeps the order of the sales, so comparing the ids checks the sorting as well as which sales
  // are present.
  static std::vector<QString> idsOf(const std::vector<Sale>& sales) {
    std::vector<QString> ids;
    for (const Sale& sale : sales) ids.push_back(sale.id);
    return ids;
  }
};

TEST_F(ControllerCart, ScansAndTapsFillTheCartAndEachLeavesItsCue) {
  const auto controller = start();
  stock(*controller, QStringLiteral("rice"), 3);
  const Product milk = stock(*controller, QStringLiteral("milk"), 0);
  stock(*controller, QStringLiteral("soap"), 5, [](Product& p) { p.isAvailable = false; });
  QSignalSpy changed(controller.get(), &VelmorantController::changed);

  struct Case {
    QString code;
    CashierSellFlowCueType type;
    QString message;
    QString productId;
    std::int64_t inCart;
  };
  using enum CashierSellFlowCueType;
  // The rows share one cart and depend on their order: three accepted scans use up the stock of 3,
  // so the fourth is refused and the quantity stays at 3. Spaces around a code are ignored but
  // letter case is not, which is why "sku-rice" finds nothing.
  forEachCase<Case>(
      {
          {"SKU-RICE", itemAdded, "Added Rice", "rice", 1},
          {" 600-RICE ", itemAdded, "Added Rice", "rice", 2},
          {"SKU-RICE", itemAdded, "Added Rice", "rice", 3},
          {"600-RICE", scanIgnored, "Only 3 in stock", "rice", 3},
          {"SKU-MILK", scanIgnored, "Milk is out of stock", "milk", 0},
          {"SKU-SOAP", scanIgnored, "Soap is unavailable for sale", "soap", 0},
          {"  ", scanIgnored, "Empty barcode scan ignored", "", 0},
          {"sku-rice", scanNotFound, "Barcode not found: sku-rice", "", 0},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.code.toStdString());
        // Counted afresh for each scan, because a refused or unknown code must also announce
        // exactly one change so that its cue is seen.
        const qsizetype before = changed.size();
        controller->handleBarcode(c.code);
        EXPECT_EQ(changed.size(), before + 1);
        expectCue(*controller, c.type, c.message);
        // Rows without a product id are the blank and the unknown code, where there is no product
        // to compare.
        if (!c.productId.isEmpty()) {
          EXPECT_EQ(controller->sellFlowCue().productId, c.productId);
          EXPECT_EQ(inCart(*controller, c.productId), c.inCart);
        }
      });
  EXPECT_EQ(controller->sellFlowCue().barcode, QStringLiteral("sku-rice"));
  // The repeated rice scans, by SKU and by barcode, share a single line, and the refused products
  // added none.
  EXPECT_EQ(controller->cart().lines().size(), 1u);

  // A tap passes the product itself instead of a code, and has to meet the same stock check and
  // leave the same cue as a scan.
  controller->addToCart(milk);
  expectCue(*controller, CashierSellFlowCueType::scanIgnored, "Milk is out of stock");
  EXPECT_TRUE(controller->sellFlowCue().needsOperatorAttention());
}

TEST_F(ControllerCart, ExpiryIsJudgedByTheShopsLocalDay) {
  // Fourteen hours ahead of UTC: 09:15 UTC on 2 March is 23:15 local, and a
  // product expiring on the local 2 March expires at 10:00 UTC on 1 March.
  const LocalZone zone("<+14>-14");
  // Qt::LocalTime follows the process zone, so these midnights are right only while the zone
  // object above is alive.
  const auto localMidnight = [](int month, int day) {
    return UtcDateTime::fromQDateTime(
        QDateTime(QDate(2026, month, day), QTime(0, 0), Qt::LocalTime));
  };
  const auto controller = start();
  struct Case {
    const char* id;
    UtcDateTime expiry;
    QString message;
  };
  // The "today" product expires at 10:00 UTC on 1 March, almost a day before the present instant.
  // Comparing instants or UTC dates would refuse it; comparing local days accepts it through the
  // whole of its last day.
  forEachCase<Case>(
      {
          {"today", localMidnight(3, 2), "Added Today"},
          {"tomorrow", localMidnight(3, 3), "Added Tomorrow"},
          {"yesterday", localMidnight(3, 1), "Yesterday is expired and cannot be sold"},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.id);
        // Stock of 5 keeps quantity out of the picture, so expiry is the only reason left for a
        // refusal.
        stock(*controller, QString::fromLatin1(c.id), 5,
              [&](Product& p) { p.expiryDate = c.expiry; });
        controller->handleBarcode(QStringLiteral("SKU-") + QString::fromLatin1(c.id).toUpper());
        EXPECT_EQ(controller->statusMessage(), c.message);
      });
}

TEST_F(ControllerCart, LineEditsKeepWithinWhatMayBeSold) {
  const auto controller = start();
  const Product rice = stock(*controller, QStringLiteral("rice"), 2);
  // The service has no stock at all and can still be added, since its unit type takes it out of
  // stock tracking.
  const Product repair = stock(*controller, QStringLiteral("repair"), 0, [](Product& p) {
    p.unitType = ProductUnitType::service;
    p.customUnitTypeName = QStringLiteral("service");
  });
  // Both lines start at quantity 1, which is where the table's expected numbers begin.
  controller->addToCart(rice);
  controller->addToCart(repair);
  QSignalSpy changed(controller.get(), &VelmorantController::changed);

  struct Case {
    const char* name;
    std::function<void(VelmorantController&)> edit;
    // Both quantities are checked after each edit, so an edit that also disturbs the other line is
    // caught.
    std::int64_t rice;
    std::int64_t repair;
    QString status;  // the status message after the edit
    int notifications;
  };
  // Captures by value, because the returned function runs later from the table, when these
  // parameters no longer exist.
  const auto set = [](const char* id, std::int64_t quantity) {
    return [=](VelmorantController& c) {
      c.updateCartLineQuantity(QString::fromLatin1(id), quantity);
    };
  };
  // The rows build on each other. Asking for 5000000 services is cut to 999999, and asking for 7
  // rice is cut to the 2 in stock, not refused outright. An increment at the limit changes no
  // quantity yet still notifies, while an edit of a missing line neither notifies nor creates the
  // line. Zero and negative quantities both remove it. Later rows expect "Only 2 in stock" to
  // remain as the status even after an edit that succeeds.
  forEachCase<Case>(
      {
          {"a service is held at 999999", set("repair", 5000000), 1, 999999,
           "Repair is available as a non-stock item", 1},
          {"within the limit", set("repair", 999999), 1, 999999,
           "Repair is available as a non-stock item", 1},
          {"stock limits a tracked line", set("rice", 7), 2, 999999, "Only 2 in stock", 1},
          {"one more is refused at the limit",
           [](auto& c) { c.incrementCartLine(QStringLiteral("rice")); }, 2, 999999,
           "Only 2 in stock", 1},
          {"one fewer", [](auto& c) { c.decrementCartLine(QStringLiteral("rice")); }, 1, 999999,
           "Only 2 in stock", 1},
          {"one more", [](auto& c) { c.incrementCartLine(QStringLiteral("rice")); }, 2, 999999,
           "Only 2 in stock", 1},
          {"0 removes the line", set("repair", 0), 2, 0, "Only 2 in stock", 1},
          {"a line that is not there: nothing",
           [](auto& c) { c.incrementCartLine(QStringLiteral("repair")); }, 2, 0, "Only 2 in stock",
           0},
          {"a quantity for a line that is not there: nothing", set("repair", 3), 2, 0,
           "Only 2 in stock", 0},
          {"a negative quantity removes", set("rice", -4), 0, 0, "Only 2 in stock", 1},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const qsizetype before = changed.size();
        c.edit(*controller);
        EXPECT_EQ(changed.size() - before, c.notifications);
        EXPECT_EQ(inCart(*controller, QStringLiteral("rice")), c.rice);
        EXPECT_EQ(inCart(*controller, QStringLiteral("repair")), c.repair);
        EXPECT_EQ(controller->statusMessage(), c.status);
      });

  // The table has emptied the cart by now, so a line is put back to give the clearing something to
  // remove.
  controller->addToCart(rice);
  controller->clearCart();
  EXPECT_TRUE(controller->cart().isEmpty());
}

TEST_F(ControllerCart, QuickSaleItemsAreServicesOnLinesOfTheirOwn) {
  const auto controller = start();
  // A quantity of 0 is passed on purpose and must be sold as 1. Name and note are trimmed and
  // joined into the item's name, while the status message shows the name alone.
  const Product bag =
      controller->addQuickSaleItem(QStringLiteral(" Bag "), QStringLiteral(" blue "), 0, 2.5);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Quick sale added: Bag"));
  EXPECT_EQ(controller->sellFlowCue().type, CashierSellFlowCueType::itemAdded);
  EXPECT_EQ(controller->sellFlowCue().quantity, 1);
  EXPECT_EQ(bag.name, QStringLiteral("Bag \u2014 blue"));
  EXPECT_EQ(bag.unitType, ProductUnitType::service);
  EXPECT_EQ(bag.branchId, controller->syncContext().branchId);
  EXPECT_EQ(inCart(*controller, bag.id), 1);

  // Moves the clock by a single microsecond, so two quick sales that close together must still get
  // different ids and therefore separate lines.
  clock.advanceMicroseconds(1);
  const Product second = controller->addQuickSaleItem(QStringLiteral("Bag"), std::nullopt, 3, 2.5);
  EXPECT_NE(second.id, bag.id);
  EXPECT_EQ(controller->cart().lines().size(), 2u);
  EXPECT_EQ(inCart(*controller, second.id), 3);
  // Quick-sale items live in the cart only; storing them would fill the catalogue with one-off
  // products.
  EXPECT_TRUE(Access::repository(*controller).listProducts().empty());

  struct Case {
    QString name;
    double price;
    QString error;
  };
  forEachCase<Case>({{"  ", 2.5, "Quick sale item name is required"},
                     {"Bag", 0, "Quick sale price must be greater than zero"},
                     {"Bag", -1, "Quick sale price must be greater than zero"}},
                    [&](const Case& c) {
                      // A copy of the whole cart, so the comparison after the refusal covers every
                      // line and not just their number.
                      const Cart before = controller->cart();
                      try {
                        controller->addQuickSaleItem(c.name, std::nullopt, 1, c.price);
                        // Reached only when no exception was thrown. It records a failure without
                        // ending the test, so the cart comparison still runs.
                        ADD_FAILURE() << "accepted";
                      } catch (const StateError& error) {
                        EXPECT_EQ(error.message(), c.error);
                      }
                      EXPECT_EQ(controller->cart(), before);
                    });
}

TEST_F(ControllerCart, EveryCustomerSaveMakesANewQueuedCustomer) {
  const auto controller = start();
  // The role matters further down, where the audit event must name this signed-in cashier as its
  // actor.
  signIn(*controller, UserRole::cashier);
  // The phone is stored trimmed, and an email of spaces only becomes no email at all instead of a
  // blank text.
  const Customer first = controller->upsertCustomer(
      QStringLiteral(" Ama Owusu "), QStringLiteral(" 024 000 0001 "), QStringLiteral("  "));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Customer created: Ama Owusu"));
  clock.advanceSeconds(1);
  // The same name again must not update or merge with the first customer; names are not treated as
  // unique.
  const Customer second = controller->upsertCustomer(QStringLiteral("Ama Owusu"));
  EXPECT_NE(first.id, second.id);
  EXPECT_TRUE(first.id.startsWith(QStringLiteral("cust_")));
  EXPECT_EQ(first.phone, QStringLiteral("024 000 0001"));
  EXPECT_FALSE(first.email.has_value());
  EXPECT_EQ(first.branchId, controller->syncContext().branchId);
  EXPECT_EQ(first.createdAt, first.updatedAt);
  EXPECT_EQ(controller->customers().size(), 2u);

  const std::vector<SyncTask> tasks = liveTasks(*controller, "customer");
  // Asserted, not just expected, because the lines below index into the list. One task per
  // customer is required, the oldest first.
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].entityId(), first.id);
  EXPECT_EQ(tasks[0].operation(), SyncOperation::create);
  EXPECT_EQ(json::decode(tasks[0].payloadJson())["name"], "Ama Owusu");
  const std::vector<AuditEvent> created = auditEvents(*controller, "customer.created");
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].entityType, QStringLiteral("customer"));
  EXPECT_EQ(created[0].actorUserId, QStringLiteral("user_cashier"));
  EXPECT_EQ(detailsOf(created[0]), JsonMap({{"name", "Ama Owusu"}}));

  // A blank name stores nothing.
  const auto rows = rowCounts(*controller);
  // Row counts are compared around the refused call, so a leftover sync task or audit event would
  // show up as well as a stored customer.
  EXPECT_THROW(controller->upsertCustomer(QStringLiteral(" ")), StateError);
  EXPECT_EQ(rowCounts(*controller), rows);
}

TEST_F(ControllerCart, ACustomerWriteThatFailsLeavesNothingBehind) {
  const auto controller = start();
  const auto rows = rowCounts(*controller);
  // A temporary trigger exists only on the connection that created it, so it has to be installed
  // on the store's own. RAISE(ABORT) undoes just the failing insert and leaves an open transaction
  // open, so rows written earlier vanish only if the whole customer write is rolled back together.
  Access::store(*controller)
      .connection()
      .exec(
          "CREATE TEMP TRIGGER refuse_tasks BEFORE INSERT ON sync_tasks "
          "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_ANY_THROW(controller->upsertCustomer(QStringLiteral("Kwame")));
  EXPECT_EQ(rowCounts(*controller), rows);
  EXPECT_TRUE(controller->customers().empty());
  // The status still reads as it did at the start, so a failed save is not announced as a created
  // customer.
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
}

TEST_F(ControllerCart, CustomersAreFoundAndAttachedToTheSale) {
  const auto controller = start();
  // Creates "Customer A" to "Customer L", two more than a blank search returns. Index 4, "Customer
  // E", is the only one with an email.
  for (int i = 0; i < 12; ++i) {
    controller->upsertCustomer(
        QStringLiteral("Customer %1").arg(QChar(u'A' + i)), std::nullopt,
        i == 4 ? std::optional<QString>(QStringLiteral("efua@shop.example")) : std::nullopt);
  }
  EXPECT_EQ(controller->findCustomers(QStringLiteral("  ")).size(), 10u);
  EXPECT_EQ(controller->findCustomers(QStringLiteral("")).front().name,
            QStringLiteral("Customer A"));
  // The text occurs only in the email, so the match proves that emails are searched, with outer
  // spaces and letter case ignored.
  const std::vector<Customer> found = controller->findCustomers(QStringLiteral(" EFUA "));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, QStringLiteral("Customer E"));

  controller->selectCustomer(found[0]);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Customer selected: Customer E"));
  EXPECT_EQ(controller->selectedCustomer(), found[0]);
  controller->selectCustomer(std::nullopt);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Customer cleared from sale"));
  EXPECT_FALSE(controller->selectedCustomer().has_value());
}

TEST_F(ControllerCart, SaleReadOutsAndACustomersPurchaseHistory) {
  const auto controller = start();
  const Customer ama = controller->upsertCustomer(QStringLiteral("Ama"));
  // Builds an adjust callback for addSale. It holds copies of the id and name, since it outlives
  // this call.
  const auto customer = [](std::optional<QString> id, std::optional<QString> name) {
    return [=](Sale& sale) {
      sale.customerId = id;
      sale.customerName = name;
    };
  };
  // These four sales separate the matching rules. A customer id decides when there is one, so
  // "by_id" belongs to Ama despite its other name, and "other_customer" does not despite its
  // matching name. Only a missing or blank id falls back to the name, compared without outer
  // spaces or letter case.
  addSale(*controller, "by_id", 1, customer(ama.id, QStringLiteral("Someone else")));
  addSale(*controller, "by_name", 2, customer(std::nullopt, QStringLiteral(" AMA ")));
  addSale(*controller, "blank_id_by_name", 3, customer(QStringLiteral(" "), QStringLiteral("ama")));
  addSale(*controller, "other_customer", 4,
          customer(QStringLiteral("cust_x"), QStringLiteral("Ama")));
  addSale(*controller, "refunded", 5, [&](Sale& sale) {
    // Builds the customer callback and applies it at once, so the sale belongs to Ama and differs
    // only in its status.
    customer(ama.id, std::nullopt)(sale);
    sale.status = SaleStatus::refunded;
  });
  addSale(*controller, "draft", 6, [&](Sale& sale) {
    customer(ama.id, std::nullopt)(sale);
    sale.status = SaleStatus::draft;
  });
  addSale(*controller, "voided", 7, [](Sale& sale) { sale.status = SaleStatus::voided; });
  addSale(*controller, "other_branch", 8, [](Sale& sale) { sale.branchId = QStringLiteral("b2"); });
  addSale(*controller, "other_device", 9, [](Sale& sale) { sale.deviceId = QStringLiteral("d2"); });

  using Ids = std::vector<QString>;
  // Newest first and limited to this branch and device, but with every status included.
  EXPECT_EQ(idsOf(controller->sales()), (Ids{"voided", "draft", "refunded", "other_customer",
                                             "blank_id_by_name", "by_name", "by_id"}));
  // The ledger drops drafts and voided sales and keeps refunded ones.
  EXPECT_EQ(idsOf(controller->salesHistoryLedger()),
            (Ids{"refunded", "other_customer", "blank_id_by_name", "by_name", "by_id"}));
  // The voided sale at minute 7 and the draft at minute 6 are newer but do not count, which leaves
  // the refunded one at minute 5.
  EXPECT_EQ(controller->latestSale()->id, QStringLiteral("refunded"));
  // The draft carries Ama's id and is still left out, so the history filters by status as well as
  // by customer.
  EXPECT_EQ(idsOf(controller->purchaseHistoryForCustomer(ama)),
            (Ids{"refunded", "blank_id_by_name", "by_name", "by_id"}));

  // By id: any branch of this terminal, never another terminal's sale.
  EXPECT_TRUE(controller->saleById(QStringLiteral("other_branch")).has_value());
  EXPECT_FALSE(controller->saleById(QStringLiteral("other_device")).has_value());
  EXPECT_FALSE(controller->saleById(QStringLiteral("missing")).has_value());
}

TEST_F(ControllerCart, AnEmptyShopHasNoLatestSale) {
  const auto controller = start();
  EXPECT_TRUE(controller->salesHistoryLedger().empty());
  // With no sales the result is an empty optional, which callers have to test before reading a
  // sale from it.
  EXPECT_FALSE(controller->latestSale().has_value());
}

}  // namespace
}  // namespace velmorant
