// Checkout and refunds through the controller on a real shop database: the
// counter's totals, the stock check before a sale, refused checkouts that
// store nothing, the stored sale with its stock, tasks, receipt and push,
// and refunds into the refunding operator's shift.

#include "controller_test_fixture.h"

#include "core_domain/catalog/stock_movement.h"
#include "features/sales/sales_csv_export.h"
#include "hardware/receipt/esc_pos_receipt.h"

#include <QSignalSpy>

#include <cmath>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::waitForTask;

// Starts with a space because it is appended straight after a sale id, as in "Sale completed:
// <id>" and "Refund recorded for <id>". Both the sale and the refund test build their expected
// status with it.
const QString kArchivedNotice =
    QStringLiteral(" Receipt saved to the local archive; no printer was used.");

// Each test calls counter() to get a controller and then drives it as the shop's screen would.
// ring and chain are plain copies made when the products were stored: they keep their stock of 5
// and 3 whatever is sold afterwards, so the current stock has to be read with stockOf().
class ControllerCheckout : public ControllerTest {
 protected:
  // A product of the running scope, stored with its stock.
  static Product storedProduct(VelmorantController& controller, const QString& id,
                               const QString& name, double price, std::int64_t stock) {
    // The four scope ids are taken from the running controller rather than written out, so the
    // product belongs to whatever shop, branch and device start() and linkToCloud() have set up.
    const SyncContext& scope = controller.syncContext();
    const Product product{.id = id,
                          .sku = id.toUpper(),
                          .name = name,
                          .categoryId = QStringLiteral("general"),
                          .tenantId = scope.tenantId,
                          .storeId = scope.storeId,
                          .branchId = scope.branchId,
                          .deviceId = scope.deviceId,
                          .unitPrice = price,
                          .stockOnHand = stock,
                          .updatedAt = UtcDateTime::fromUtcFields(2026, 1, 1)};
    Access::repository(controller).upsertProduct(product);
    // Returns the local value, not a copy read back from the database.
    return product;
  }

  // The shop's rates and tax profile as they stand in the settings and the
  // store profile (the rates as stored, not clamped).
  static void setTaxProfile(VelmorantController& controller, double discountRate, double taxRate,
                            const QString& country, const std::optional<QString>& taxName) {
    // Writes straight into the controller's state and so goes round updateDiscountTaxSettings(),
    // which holds a rate above 100 at 100. That is how a discount rate of 150 can reach the totals
    // themselves.
    VelmorantControllerState& state = Access::state(controller);
    state.systemSettings.defaultDiscountRate = discountRate;
    state.systemSettings.defaultTaxRate = taxRate;
    state.storeProfile.countryCode = country;
    state.storeProfile.taxDisplayName = taxName;
  }

  // A signed-in owner whose shift is open, with a ring (5 in stock at 25.00)
  // and a chain (3 at 15.00) on the shelf, linked to the test backend.
  std::unique_ptr<VelmorantController> counter(const QString& folder = QStringLiteral("shop")) {
    // The folder names the shop's storage. A test that makes several controllers passes a new name
    // for each ("shop1", "shop2"), so that no case starts with the sales or stock of the one
    // before.
    auto controller = start({}, folder);
    linkToCloud(*controller);
    signIn(*controller, UserRole::owner);
    // Comes after signIn(), as the shift is opened for the signed-in user.
    Access::ensureSession(*controller);
    // Each call assigns ring and chain anew, so they describe the shop made last. Code that reads
    // them, such as the arrange steps of the refused checkouts, has to run after counter().
    ring = storedProduct(*controller, QStringLiteral("ring"), QStringLiteral("Gold ring"), 25, 5);
    chain =
        storedProduct(*controller, QStringLiteral("chain"), QStringLiteral("Silver chain"), 15, 3);
    return controller;
  }

  static std::int64_t stockOf(VelmorantController& controller, const QString& productId) {
    // A product that is not in the store gives -1, which cannot be mistaken for one that is sold
    // out at 0.
    return Access::repository(controller)
        .getProductById(productId, {})
        .value_or(Product{.stockOnHand = -1})
        .stockOnHand;
  }

  // Every task ever queued (live, synced or resolved) as "entity type:entity
  // id:sequence number".
  static std::vector<QString> everyTask(VelmorantController& controller) {
    // Reads the tables directly because syncTasks() is empty once a push has gone through, while
    // the tests still need to see what was queued and in which order. ORDER BY 3 sorts the joined
    // result by its third column, the sequence number, so the newest tasks stand at the end and
    // callers can take them from there.
    SQLite::Database& db = Access::store(controller).connection();
    SQLite::Statement query(db,
                            "SELECT entity_type, entity_id, sequence_number FROM sync_tasks "
                            "UNION ALL SELECT entity_type, entity_id, sequence_number "
                            "FROM synced_sync_tasks ORDER BY 3");
    std::vector<QString> tasks;
    while (query.executeStep()) {
      // The two-string arg() fills %1 and %2 in one pass, which leaves %3 for the number in the
      // call after it.
      tasks.push_back(QStringLiteral("%1:%2:%3")
                          .arg(QString::fromStdString(query.getColumn(0).getString()),
                               QString::fromStdString(query.getColumn(1).getString()))
                          .arg(query.getColumn(2).getInt64()));
    }
    return tasks;
  }

  // A running count. Linking, signing in and earlier sales may have added to it, so tests compare
  // it with a value taken just before the step they check.
  std::size_t pushes() const { return backend.requestsTo(testing::TestBackend::kPushPath).size(); }

  Product ring;
  Product chain;
};

// ---- The counter's totals

TEST_F(ControllerCheckout, TotalsFollowTheShopsRatesAndTheSaleStoresWhatTheCounterShowed) {
  // Rates are percentages, amounts are cedis. The same expected figures are checked twice, first
  // on the open cart and then on the stored sale, so the two cannot drift apart.
  struct Case {
    const char* name;
    double unitPrice;
    double discountRate;
    double taxRate;
    double discount;
    double tax;
    std::vector<SaleTaxLine> lines;
    double total;
    std::optional<QString> notes;
  };
  const auto line = [](const char* code, const char* label, double rate, double amount) {
    return SaleTaxLine{.code = QString::fromLatin1(code),
                       .label = QString::fromLatin1(label),
                       .ratePercent = rate,
                       .amount = amount};
  };
  int shop = 0;
  // Tax is charged on what the discount leaves: 10 % off 100.00 leaves 90.00, and 20 % of that is
  // 18.00, split into 13.50 + 2.25 + 2.25. On 1.00 the tax is 0.20: VAT takes 0.15, NHIL's 0.025
  // rounds up to 0.03, and the last line gets 0.20 - 0.15 - 0.03 = 0.02, so that the lines add up
  // to the tax.
  forEachCase<Case>(
      {
          {"three-way split of 20 % on 90.00",
           100,
           10,
           20,
           10,
           18,
           {line("VAT", "VAT", 15, 13.5), line("NHIL", "NHIL", 2.5, 2.25),
            line("GETFL", "GETFund", 2.5, 2.25)},
           108,
           "Discount GHS 10.00; VAT/NHIL/GETFund GHS 18.00"},
          {"split of 1.00: NHIL rounds up, GETFund takes the rest",
           1,
           0,
           20,
           0,
           0.2,
           {line("VAT", "VAT", 15, 0.15), line("NHIL", "NHIL", 2.5, 0.03),
            line("GETFL", "GETFund", 2.5, 0.02)},
           1.2,
           "VAT/NHIL/GETFund GHS 0.20"},
          {"15 % is one line under the shop's tax name",
           100,
           0,
           15,
           0,
           15,
           {line("TAX", "VAT", 15, 15)},
           115,
           "VAT GHS 15.00"},
          {"a 150 % discount takes the whole subtotal and leaves no tax",
           100,
           150,
           20,
           100,
           0,
           {},
           0,
           "Discount GHS 100.00"},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const auto controller = counter(QStringLiteral("shop%1").arg(++shop));
        // The country is GH in every case, yet only the 20 % rate is split in three; at 15 % the
        // same shop gets a single TAX line labelled with the name given here.
        setTaxProfile(*controller, c.discountRate, c.taxRate, QStringLiteral("GH"),
                      QStringLiteral("VAT"));
        controller->addQuickSaleItem(QStringLiteral("Repair"), std::nullopt, 1, c.unitPrice);

        // One item of quantity 1, so the subtotal is the unit price itself and can be compared
        // exactly. The computed amounts below use a comparison that tolerates the last bits of a
        // double.
        EXPECT_EQ(controller->currentSaleSubtotal(), c.unitPrice);
        EXPECT_DOUBLE_EQ(controller->currentSaleDiscountAmount(), c.discount);
        EXPECT_DOUBLE_EQ(controller->currentSaleTaxAmount(), c.tax);
        EXPECT_DOUBLE_EQ(controller->currentSaleTotalDue(), c.total);
        const SaleAmounts amounts = controller->currentSaleAmounts();
        EXPECT_EQ(amounts.taxLines, c.lines);
        EXPECT_EQ(amounts.notes, c.notes);

        // The counter's figures have to be read before this call, since a completed sale clears
        // the cart they are computed from.
        waitForTask(controller->completeCashSale(PaymentMethod::cash));
        const std::optional<Sale> sale = controller->latestSale();
        // An ASSERT here leaves only the lambda, not the whole test. The status message is printed
        // because it holds the controller's reason for a refused sale.
        ASSERT_TRUE(sale.has_value()) << controller->statusMessage().toStdString();
        EXPECT_EQ(sale->subtotalAmount, c.unitPrice);
        EXPECT_DOUBLE_EQ(sale->discountAmount, c.discount);
        EXPECT_DOUBLE_EQ(sale->taxAmount, c.tax);
        EXPECT_EQ(sale->taxLines, c.lines);
        EXPECT_DOUBLE_EQ(sale->totalAmount, c.total);
        // One payment covers the whole total. This also holds for the sale discounted to nothing,
        // which is still stored with a single payment of 0.
        ASSERT_EQ(sale->payments.size(), 1u);
        EXPECT_DOUBLE_EQ(sale->payments[0].amount, c.total);
        EXPECT_EQ(sale->notes, c.notes);
      });
}

TEST_F(ControllerCheckout, TotalsReadTheSettingsAsTheyStandAtEachRead) {
  const auto controller = counter();
  signIn(*controller, UserRole::owner);
  controller->addToCart(ring);
  controller->addToCart(ring);
  // Two rings at 25.00, with no discount or tax in force yet.
  EXPECT_EQ(controller->currentSaleTotalDue(), 50);
  // Stored through the settings page, a rate above 100 is held at 100.
  controller->updateDiscountTaxSettings(150, 20);
  // The stored rate is 100, so the discount is the whole 50 and nothing is left to tax at 20 %.
  EXPECT_EQ(controller->currentSaleDiscountAmount(), 50);
  EXPECT_EQ(controller->currentSaleTaxAmount(), 0);
  EXPECT_EQ(controller->currentSaleTotalDue(), 0);
  // The cart is not touched between the two updates. The total moves to 45 (50 less 10 %) only
  // because it is worked out from the settings again at each read.
  controller->updateDiscountTaxSettings(10, 0);
  EXPECT_EQ(controller->currentSaleTotalDue(), 45);
  EXPECT_EQ(controller->saleAmountRules().discountRatePercent, 10);
}

// ---- Completed sales

TEST_F(ControllerCheckout, ASaleIsStoredWithItsStockTasksReceiptAndPushAndTheCartIsCleared) {
  const auto controller = counter();
  // A copy, so that the shift's id can still be compared after the sale. counter() has opened the
  // shift, which makes the dereference valid.
  const SessionRecord shift = *controller->activeSession();
  const Customer customer = controller->upsertCustomer(QStringLiteral("Efua Mensah"));
  controller->selectCustomer(customer);
  // The cart comes to 2 x 25 + 15 + 8 = 73, the amount expected in the cue and in the sale. The
  // engraving is a quick item with no product behind it, so it must leave stock alone.
  controller->addToCart(ring);
  controller->addToCart(ring);
  controller->addToCart(chain);
  controller->addQuickSaleItem(QStringLiteral("Engraving"), std::nullopt, 1, 8);
  // The last sequence number in use before the sale. Asking for the next one does not use it up:
  // the sale's own task is expected at before + 1.
  const std::int64_t before = Access::store(*controller).nextSyncSequenceNumber() - 1;
  const std::size_t pushesBefore = pushes();

  // Attached only after the cart is filled, so it counts the signals of the checkout alone. The
  // test asks for at least two of them and leaves the exact number open.
  QSignalSpy changes(controller.get(), &VelmorantController::changed);
  waitForTask(controller->completeCashSale(PaymentMethod::mobileMoney, QStringLiteral("MM-7781")));

  const std::optional<Sale> sale = controller->latestSale();
  ASSERT_TRUE(sale.has_value()) << controller->statusMessage().toStdString();
  const QString expectedStatus = QStringLiteral("Sale completed: ") + sale->id + kArchivedNotice;
  EXPECT_EQ(controller->statusMessage(), expectedStatus);
  EXPECT_EQ(controller->sellFlowCue(),
            (CashierSellFlowCue{.type = CashierSellFlowCueType::receiptPrintSucceeded,
                                .message = expectedStatus,
                                .saleId = sale->id,
                                .amount = 73,
                                .paymentMethodName = QStringLiteral("mobileMoney")}));
  EXPECT_FALSE(controller->busy());
  EXPECT_GE(changes.count(), 2);

  // The sale, as the counter made it.
  EXPECT_TRUE(sale->id.startsWith(QStringLiteral("sale_")));
  // The operator's id is part of the sale id.
  EXPECT_TRUE(sale->id.contains(QStringLiteral("_user_owner_")));
  EXPECT_EQ(sale->status, SaleStatus::completed);
  EXPECT_EQ(sale->sessionId, shift.id);
  EXPECT_EQ(sale->operatorId, QStringLiteral("user_owner"));
  EXPECT_EQ(sale->storeId, controller->storeProfile().id);
  EXPECT_EQ(sale->branchId, controller->syncContext().branchId);
  EXPECT_EQ(sale->customerId, customer.id);
  EXPECT_EQ(sale->customerName, QStringLiteral("Efua Mensah"));
  // The time comes from the test clock, which allows an exact comparison.
  EXPECT_EQ(sale->createdAt, clock.now());
  EXPECT_EQ(sale->totalAmount, 73);
  ASSERT_EQ(sale->payments.size(), 1u);
  EXPECT_EQ(sale->payments[0].method, PaymentMethod::mobileMoney);
  EXPECT_EQ(sale->payments[0].reference, QStringLiteral("MM-7781"));
  // Three lines for four pieces: adding the ring twice raised the quantity of one line.
  ASSERT_EQ(sale->lines.size(), 3u);

  // Stock of the tracked goods; the service keeps none.
  EXPECT_EQ(stockOf(*controller, ring.id), 3);
  EXPECT_EQ(stockOf(*controller, chain.id), 2);
  // One movement for the ring's line and one for the chain's, not one per piece sold.
  EXPECT_EQ(Access::store(*controller).getStockMovements().size(), 2u);

  // Queued in order: the sale, its two movements, then the two receipt
  // events, all pushed by the forced sync that followed.
  const std::vector<QString> queued = everyTask(*controller);
  // Earlier steps, such as the new customer, may have queued tasks of their own, so only the last
  // five are examined. The size check keeps end() - 5 inside the vector.
  ASSERT_GE(queued.size(), 5u);
  const std::vector<QString> sold(queued.end() - 5, queued.end());
  EXPECT_EQ(sold[0], QStringLiteral("sale:%1:%2").arg(sale->id).arg(before + 1));
  // The movement's id is not known to the test, so only the start and the sequence number at the
  // end are compared.
  EXPECT_TRUE(sold[1].startsWith(QStringLiteral("stock_movement:move_")));
  EXPECT_TRUE(sold[1].endsWith(QStringLiteral(":%1").arg(before + 2)));
  EXPECT_TRUE(sold[2].endsWith(QStringLiteral(":%1").arg(before + 3)));
  EXPECT_TRUE(sold[3].startsWith(QStringLiteral("receipt_event:")));
  EXPECT_TRUE(sold[3].endsWith(QStringLiteral(":%1").arg(before + 4)));
  EXPECT_TRUE(sold[4].endsWith(QStringLiteral(":%1").arg(before + 5)));
  EXPECT_GT(pushes(), pushesBefore);
  // The queue is empty although everyTask() still lists the five: a pushed task leaves the live
  // queue but stays on record.
  EXPECT_TRUE(controller->syncTasks().empty());

  // The receipt went into the archive; the cart and the customer are cleared.
  // The store reads lines back by id; the receipt printed them in cart order.
  Sale printed = *sale;
  // Moves the third line to the front and keeps the other two in order behind it. Read back by id
  // the ring comes last, so this restores ring, chain, engraving. The byte comparison below
  // depends on that order.
  std::rotate(printed.lines.begin(), printed.lines.begin() + 2, printed.lines.end());
  ASSERT_EQ(printed.lines[0].productId, ring.id);
  EXPECT_EQ(receiptArchive(*controller, QStringLiteral("receipt_") + sale->id),
            buildEscPosReceiptBytes(controller->renderSaleReceipt(printed), {}));
  EXPECT_TRUE(controller->cart().isEmpty());
  EXPECT_FALSE(controller->selectedCustomer().has_value());
}

TEST_F(ControllerCheckout, ALineBeyondTheHeldStockIsCutBackFirstAndSoldOnTheSecondConfirm) {
  const auto controller = counter();
  // The cart's copy says 2 are left; the line asks for 5.
  Access::state(*controller).cart.addProduct(ring.copyWith({.stockOnHand = 2}), 5);
  // Row counts for the tables, taken before the first confirm, show that cutting the line back
  // writes nothing to the database.
  const auto written = rowCounts(*controller);

  QSignalSpy changes(controller.get(), &VelmorantController::changed);
  waitForTask(controller->completeCashSale(PaymentMethod::cash));
  // The new quantity, the message and the cue are announced with a single signal.
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(controller->cart().quantityOf(ring.id), 2);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Only 2 in stock"));
  EXPECT_EQ(controller->sellFlowCue().type, CashierSellFlowCueType::scanIgnored);
  EXPECT_EQ(controller->sellFlowCue().productId, ring.id);
  EXPECT_EQ(rowCounts(*controller), written);

  clock.advanceSeconds(5);
  // The line now fits the cart's copy, so the same call goes through as a sale.
  waitForTask(controller->completeCashSale(PaymentMethod::cash));
  ASSERT_TRUE(controller->latestSale().has_value());
  EXPECT_EQ(controller->latestSale()->lines.at(0).quantity, 2);
  // 5 - 2 = 3: the stock is taken from the stored product, not from the cart's copy that claimed
  // only 2 were left.
  EXPECT_EQ(stockOf(*controller, ring.id), 3);
  EXPECT_TRUE(controller->cart().isEmpty());
}

TEST_F(ControllerCheckout, RefusedCheckoutsStoreNothingAndKeepTheCart) {
  // arrange brings about the reason for the refusal. It runs after the shop is set up and before
  // the cart is filled and the row counts are taken, so its own writes are not mistaken for writes
  // of the checkout.
  struct Case {
    const char* name;
    std::function<void(VelmorantController&)> arrange;
    PaymentMethod method;
    QString status;
    CashierSellFlowCueType cue;
  };
  const QString notCompleted = QStringLiteral("Sale not completed. Retry or ask a manager.");
  int shop = 0;
  // There are two kinds of refusal. A payment method that is switched off is named in the message
  // and gives the scanIgnored cue. A failure of the sale itself gives one general message,
  // whatever the cause, and the checkoutFailed cue.
  forEachCase<Case>(
      {
          {"card switched off", [](VelmorantController&) {}, PaymentMethod::card,
           QStringLiteral("Card/POS is disabled in System Settings"),
           CashierSellFlowCueType::scanIgnored},
          {"custom method switched off, whatever its label",
           [](VelmorantController& c) {
             // The label is set to show that the message does not use it: the expected text still
             // says "Other/custom".
             Access::state(c).systemSettings.customPaymentMethodLabel = QStringLiteral("Voucher");
           },
           PaymentMethod::other, QStringLiteral("Other/custom is disabled in System Settings"),
           CashierSellFlowCueType::scanIgnored},
          {"stock sold elsewhere since the ring went into the cart",
           [this](VelmorantController& c) {
             // Only the stored product drops to 1. The cart's copy still says 5 for a line of 2,
             // so the line is not cut back beforehand, and the shortage has to be found against
             // the database when the sale is made.
             Access::repository(c).upsertProduct(ring.copyWith({.stockOnHand = 1}));
           },
           PaymentMethod::cash, notCompleted, CashierSellFlowCueType::checkoutFailed},
          {"the ring deleted since",
           [this](VelmorantController& c) {
             // Deletes the row by SQL, so the controller gets no notice of it and its cart still
             // holds the ring.
             Access::store(c).connection().exec("DELETE FROM products WHERE id = 'ring'");
           },
           PaymentMethod::cash, notCompleted, CashierSellFlowCueType::checkoutFailed},
          {"nobody signed in", [](VelmorantController& c) { c.logout(); }, PaymentMethod::cash,
           notCompleted, CashierSellFlowCueType::checkoutFailed},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const auto controller = counter(QStringLiteral("shop%1").arg(++shop));
        // Cash stays enabled, so the three cash cases get past the check of the payment method and
        // fail for their own reason.
        Access::state(*controller).systemSettings.enabledPaymentMethods = {PaymentMethod::cash};
        c.arrange(*controller);
        // logout() empties the cart: fill it afterwards.
        Access::state(*controller).cart.addProduct(ring, 2);
        // A copy taken before the attempt, to compare the whole cart with afterwards.
        const Cart cart = controller->cart();
        const auto written = rowCounts(*controller);
        const std::size_t pushesBefore = pushes();

        waitForTask(controller->completeCashSale(c.method));
        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_EQ(controller->sellFlowCue().type, c.cue);
        EXPECT_EQ(controller->sellFlowCue().message, c.status);
        // The cue carries the amount due, 2 x 25 = 50, even though nothing was paid.
        EXPECT_EQ(controller->sellFlowCue().amount, 50);
        EXPECT_EQ(controller->sellFlowCue().paymentMethodName, paymentMethodName(c.method));
        EXPECT_FALSE(controller->busy());
        EXPECT_EQ(controller->cart(), cart);
        EXPECT_EQ(rowCounts(*controller), written);
        EXPECT_EQ(pushes(), pushesBefore);
      });
}

TEST_F(ControllerCheckout, SigningOutTakesTheSelectedCustomerWithTheCart) {
  const auto controller = counter();
  Access::state(*controller).systemSettings.enabledPaymentMethods = {PaymentMethod::cash};
  signIn(*controller, UserRole::cashier);
  const Customer customer = controller->upsertCustomer(QStringLiteral("Efua Mensah"));
  controller->selectCustomer(customer);
  controller->addToCart(ring);
  // A refused sale keeps the cart and the customer, which leaves logout() something to clear.
  waitForTask(controller->completeCashSale(PaymentMethod::card));
  // Needed for the checks below to mean anything: had the sale gone through, it would have cleared
  // the cart and the customer itself.
  ASSERT_EQ(controller->statusMessage(), QStringLiteral("Card/POS is disabled in System Settings"));

  controller->logout();
  EXPECT_EQ(controller->selectedCustomer(), std::nullopt);
  EXPECT_TRUE(controller->cart().isEmpty());

  // The next cashier sells to a walk-in.
  UserAccount next = signIn(*controller, UserRole::cashier);
  // signIn() gives the role's standard account, so a second cashier is made by changing the id and
  // name of that account and putting it into the state as the current user.
  next.id = QStringLiteral("user_cashier_b");
  next.displayName = QStringLiteral("Cashier B");
  Access::state(*controller).currentUser = next;
  controller->addToCart(chain);
  waitForTask(controller->completeCashSale(PaymentMethod::cash));
  const std::optional<Sale> sale = controller->latestSale();
  ASSERT_TRUE(sale.has_value()) << controller->statusMessage().toStdString();
  EXPECT_EQ(sale->operatorId, QStringLiteral("user_cashier_b"));
  EXPECT_EQ(sale->customerId, std::nullopt);
  EXPECT_EQ(sale->customerName, std::nullopt);
  // The stored sale leaves the customer's name unset; the words "Walk-in" are added when the
  // receipt is rendered.
  EXPECT_TRUE(controller->renderSaleReceipt(*sale).contains(u"\nCustomer: Walk-in\n"));
}

TEST_F(ControllerCheckout, HalfAPesewaPrintsNoDiscountLineAndTheLinesAddUpToTheTotal) {
  // VAT 20 % as one line, the shop's 5 % discount.
  struct Case {
    const char* name;
    double unitPrice;
    QString block;  // from the subtotal to the total line
  };
  int shop = 0;
  // At 0.10 the discount is 0.005, the tax on 0.095 rounds to 0.02 and the total of 0.115 prints
  // as 0.12. A discount line of 0.01 would bring the printed lines to only 0.11; without it 0.10 +
  // 0.02 gives the printed total and no adjustment line is needed.
  forEachCase<Case>(
      {
          // The discount of 0.375 and the total of 8.555 both round up:
          // 7.50 - 0.38 + 1.43 leaves a pesewa to the printed 8.56.
          {"7.50", 7.5,
           QStringLiteral("Subtotal: GHS 7.50\nDiscount: GHS 0.38\nVAT (20%): GHS 1.43\n"
                          "Adjustment: GHS 0.01\nTotal: GHS 8.56\n")},
          // A discount of half a pesewa.
          {"0.10", 0.1,
           QStringLiteral("Subtotal: GHS 0.10\nVAT (20%): GHS 0.02\nTotal: GHS 0.12\n")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const auto controller = counter(QStringLiteral("shop%1").arg(++shop));
        // The country is NG here because a GH shop would split the 20 % into three lines.
        setTaxProfile(*controller, 5, 20, QStringLiteral("NG"), QStringLiteral("VAT"));
        controller->addQuickSaleItem(QStringLiteral("Repair"), std::nullopt, 1, c.unitPrice);
        waitForTask(controller->completeCashSale(PaymentMethod::cash));
        const std::optional<Sale> sale = controller->latestSale();
        ASSERT_TRUE(sale.has_value()) << controller->statusMessage().toStdString();
        const QString text = controller->renderSaleReceipt(*sale);
        const qsizetype from = text.indexOf(u"Subtotal:");
        // The search is case-sensitive, so "Total: GHS" does not match inside "Subtotal: GHS". The
        // + 1 keeps the line break that ends the total line.
        const qsizetype to = text.indexOf(u'\n', text.indexOf(u"Total: GHS")) + 1;
        EXPECT_EQ(text.mid(from, to - from), c.block);
      });
}

// Pesewas of the money texts "GHS 975.72" in a receipt line, as printed.
std::int64_t printedPesewas(const QString& line) {
  // "GHS 975.72" gives 975 x 100 + 72 = 97572. Whole pesewas let the test add up a receipt without
  // the rounding of doubles. The line must end in a figure with two decimals and no minus sign,
  // because the part after the point is always added.
  const QString figure = line.mid(line.lastIndexOf(u"GHS ") + 4);
  const qsizetype point = figure.indexOf(u'.');
  return figure.left(point).toLongLong() * 100 + figure.mid(point + 1).toLongLong();
}

TEST_F(ControllerCheckout, DiscountsAndTaxableAmountsOnHalfAPesewaReadAsTheDecimalTheyStandFor) {
  // A GH shop: 5 % off, 20 % tax split three ways. 5 % of 855.90 is 42.795
  // (the double 42.794999999999995), leaving 813.105 taxable; 5 % of
  // 136.70 is 6.835, leaving 129.865 (the double 129.86499999999998).
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::int64_t>> items;  // price, quantity
    QString notes;
    QString block;  // the receipt from the first item line to the total line
    QString taxBreakdown;
  };
  // In the first case 20 % of 813.105 is 162.62. VAT's 121.966 rounds to 121.97 and NHIL's 20.328
  // to 20.33, which leaves 20.32 for GETFund. In the second the tax is 25.97, split into 19.48 and
  // 3.25 with 3.24 left over. So the two 2.5 % lines may differ by a pesewa.
  const std::vector<Case> cases{
      {"855.90",
       {{135.23, 6}, {1.00, 3}, {13.84, 3}},
       "Discount GHS 42.80; VAT/NHIL/GETFund GHS 162.62",
       "Item 1  x6  GHS 811.38\nItem 2  x3  GHS 3.00\nItem 3  x3  GHS 41.52\n---\n"
       "Subtotal: GHS 855.90\nDiscount: GHS 42.80\nVAT (15%): GHS 121.97\n"
       "NHIL (2.5%): GHS 20.33\nGETFund (2.5%): GHS 20.32\nTotal: GHS 975.72\n",
       "VAT 15% on 813.11 = 121.97 | NHIL 2.5% on 813.11 = 20.33 | "
       "GETFund 2.5% on 813.11 = 20.32"},
      {"136.70",
       {{136.70, 1}},
       "Discount GHS 6.84; VAT/NHIL/GETFund GHS 25.97",
       "Item 1  x1  GHS 136.70\n---\nSubtotal: GHS 136.70\nDiscount: GHS 6.84\n"
       "VAT (15%): GHS 19.48\nNHIL (2.5%): GHS 3.25\nGETFund (2.5%): GHS 3.24\n"
       "Total: GHS 155.83\n",
       "VAT 15% on 129.87 = 19.48 | NHIL 2.5% on 129.87 = 3.25 | "
       "GETFund 2.5% on 129.87 = 3.24"},
  };
  // Both cases share one controller, unlike in the tests above, because the report further down
  // has to cover the two sales together.
  const auto controller = counter();
  setTaxProfile(*controller, 5, 20, QStringLiteral("GH"), std::nullopt);
  std::vector<Sale> sold;
  forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    // Gives the two sales different times.
    clock.advanceSeconds(60);
    // Numbering starts again for each sale, so each receipt has an "Item 1" line at which the
    // compared block begins.
    int item = 0;
    for (const auto& [price, quantity] : c.items) {
      controller->addQuickSaleItem(QStringLiteral("Item %1").arg(++item), std::nullopt, quantity,
                                   price);
    }
    EXPECT_EQ(controller->currentSaleAmounts().notes, c.notes);
    waitForTask(controller->completeCashSale(PaymentMethod::cash));
    const std::optional<Sale> sale = controller->latestSale();
    ASSERT_TRUE(sale.has_value()) << controller->statusMessage().toStdString();
    EXPECT_EQ(sale->notes, c.notes);
    sold.push_back(*sale);

    const QString text = controller->renderSaleReceipt(*sale);
    const qsizetype from = text.indexOf(u"Item 1  x");
    const qsizetype to = text.indexOf(u'\n', text.indexOf(u"Total: GHS")) + 1;
    const QString block = text.mid(from, to - from);
    EXPECT_EQ(block, c.block);
    // What the receipt prints adds up: the items to the subtotal, and the
    // subtotal less the discount plus the taxes to the total.
    std::int64_t items = 0;
    // charged follows the receipt from the subtotal down to the total. total starts at -1, so a
    // receipt without a total line fails the last comparison.
    std::int64_t charged = 0;
    std::int64_t total = -1;
    for (const QString& line : block.split(u'\n', Qt::SkipEmptyParts)) {
      // The separator carries no money and cannot be parsed.
      if (line == QStringLiteral("---")) continue;
      const std::int64_t pesewas = printedPesewas(line);
      if (line.startsWith(u"Item ")) {
        items += pesewas;
      } else if (line.startsWith(u"Subtotal: ")) {
        // Relies on the item lines being printed above the subtotal, so that items is complete
        // here.
        EXPECT_EQ(pesewas, items);
        charged += pesewas;
      } else if (line.startsWith(u"Discount: ")) {
        charged -= pesewas;
      } else if (line.startsWith(u"Total: ")) {
        total = pesewas;
      } else {
        // What remains are the tax lines, which are added. For the first sale that makes 85590 -
        // 4280 + 12197 + 2033 + 2032 = 97572, the printed 975.72.
        charged += pesewas;
      }
    }
    EXPECT_EQ(charged, total);
  });
  // A case that fails an ASSERT leaves its lambda early and adds no sale. Without this check the
  // loop below could pair a sale with the figures of the wrong case.
  ASSERT_EQ(sold.size(), 2u);

  // The report's detailed CSV, and the receipts page's, read the same.
  const SalesReportSummary report = controller->buildSalesReport();
  const SalesReportService& csv = controller->salesReportService();
  const QString detailed = csv.buildDetailedSalesCsv(report);
  const QString receipts = SalesCsvExport::fromSales(sold);
  for (std::size_t i = 0; i < sold.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const QString discount = i == 0 ? QStringLiteral("42.80") : QStringLiteral("6.84");
    const QString taxes = QStringLiteral("\"") + cases[i].taxBreakdown + QStringLiteral("\"");
    // Picks the row that contains the sale's id. If there is none, value(0) gives an empty string,
    // and the checks fail instead of reading past the end of the list.
    const QString row = detailed.split(u'\n').filter(sold[i].id).value(0);
    // The quotes and commas on both sides make the discount match a whole cell, not digits inside
    // a longer figure.
    EXPECT_TRUE(row.contains(QStringLiteral("\",\"") + discount + QStringLiteral("\",\"")))
        << row.toStdString();
    EXPECT_TRUE(row.contains(taxes)) << row.toStdString();
    const QString receiptRow = receipts.split(u'\n').filter(sold[i].id).value(0);
    EXPECT_TRUE(receiptRow.contains(QStringLiteral("\",\"") + discount + QStringLiteral("\",\"")))
        << receiptRow.toStdString();
    EXPECT_TRUE(receiptRow.contains(taxes)) << receiptRow.toStdString();
  }
  // Their sums: 42.795 + 6.835 of discount, 813.105 + 129.865 taxable.
  const QString summary = csv.buildSummaryCsv(report);
  // The exact discounts are added before rounding: the rounded 42.80 and 6.84 would give 49.64.
  EXPECT_TRUE(summary.contains(QStringLiteral("\"Sales\",\"discounts\",\"49.63\"")));
  // The sum of the two printed totals, 975.72 + 155.83.
  EXPECT_TRUE(summary.contains(QStringLiteral("\"Sales\",\"netSales\",\"1131.55\"")));
  // The taxable amount is also summed before rounding, since 813.11 + 129.87 would give 942.98.
  // The VAT amounts are those printed on the receipts: 121.97 + 19.48 = 141.45.
  EXPECT_TRUE(csv.buildTaxBreakdownCsv(report).contains(
      QStringLiteral("\"VAT\",\"VAT\",\"15.00\",\"942.97\",\"141.45\",\"2\"")));
}

TEST_F(ControllerCheckout, NothingHappensForAnEmptyCartOrWhileBusy) {
  const auto controller = counter();
  QSignalSpy changes(controller.get(), &VelmorantController::changed);
  waitForTask(controller->completeCashSale(PaymentMethod::cash));
  controller->addToCart(ring);
  const int afterAdd = changes.count();
  // Set by hand to stand for a task still running. The cart is not empty at this point, so only
  // the flag can stop the checkout.
  Access::state(*controller).busy = true;
  waitForTask(controller->completeCashSale(PaymentMethod::cash));
  EXPECT_EQ(changes.count(), afterAdd);
  // The message from adding the ring still stands, so the blocked call did not even report a
  // status.
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Added Gold ring"));
  EXPECT_TRUE(controller->sales().empty());
}

// ---- Refunds

TEST_F(ControllerCheckout, ARefundAfterTheSalesShiftClosedLandsInTheRefundingOperatorsShift) {
  const auto controller = counter();
  // Copied while the shift is still open; its id is compared later, after another shift has taken
  // its place.
  const SessionRecord saleShift = *controller->activeSession();
  controller->addToCart(ring);
  controller->addToCart(chain);
  // Paid by card, 25 + 15 = 40, so the drawer holds no cash from this sale and the shift closes
  // with a count of 0.
  waitForTask(controller->completeCashSale(PaymentMethod::card));
  const Sale sale = *controller->latestSale();
  ASSERT_TRUE(waitForTask(controller->closeSession(0)));

  // The next day a manager refunds it at the same terminal.
  clock.advanceSeconds(24 * 3600);
  controller->logout();
  signIn(*controller, UserRole::manager);
  // Taken after the manager has signed in, so that tasks queued by signing out and in are not
  // counted. The manager has no shift yet: refundSale() opens one, and its session task takes
  // before + 1.
  const std::int64_t before = Access::store(*controller).nextSyncSequenceNumber() - 1;
  waitForTask(controller->refundSale(sale.id));

  const std::vector<Sale> ledger = controller->salesHistoryLedger();
  // The ledger lists the newest first, so the refund stands before the sale. The size check guards
  // the two references below.
  ASSERT_EQ(ledger.size(), 2u);
  const Sale& refund = ledger[0];
  const Sale& original = ledger[1];
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Refund recorded for ") + sale.id + kArchivedNotice);
  EXPECT_EQ(refund.originalSaleId, sale.id);
  EXPECT_EQ(refund.operatorId, QStringLiteral("user_manager"));
  EXPECT_TRUE(refund.id.startsWith(QStringLiteral("refund_")));
  const SessionRecord refundShift = *controller->activeSession();
  EXPECT_NE(refundShift.id, saleShift.id);
  EXPECT_EQ(refund.sessionId, refundShift.id);
  ASSERT_EQ(refund.payments.size(), 1u);
  // Paid back in cash although the sale was paid by card, which is why it shows in the drawer of
  // the manager's shift.
  EXPECT_EQ(refund.payments[0].method, PaymentMethod::cash);
  EXPECT_EQ(refund.payments[0].amount, -40);
  EXPECT_EQ(refund.totalAmount, -40);
  EXPECT_EQ(original.status, SaleStatus::refunded);
  EXPECT_EQ(original.notes, QStringLiteral("Refunded by user_manager"));
  // The refund changes the original's status and notes but leaves it in the shift that sold it.
  EXPECT_EQ(original.sessionId, saleShift.id);
  EXPECT_EQ(stockOf(*controller, ring.id), 5);
  EXPECT_EQ(stockOf(*controller, chain.id), 3);
  // The cash left the drawer of the shift that is open now.
  EXPECT_EQ(controller->expectedCashForSession(refundShift), -40);

  // The manager's new shift, then the update, the refund and its two
  // movements on consecutive numbers, then the receipt events; all pushed.
  EXPECT_TRUE(controller->syncTasks().empty());
  const std::vector<QString> every = everyTask(*controller);
  // Seven tasks: the shift, the original sale's update, the refund, two stock movements and two
  // receipt events.
  const std::vector<QString> refundTasks(every.end() - 7, every.end());
  EXPECT_EQ(refundTasks[0], QStringLiteral("session:%1:%2").arg(refundShift.id).arg(before + 1));
  EXPECT_EQ(refundTasks[1], QStringLiteral("sale:%1:%2").arg(sale.id).arg(before + 2));
  EXPECT_EQ(refundTasks[2], QStringLiteral("sale:%1:%2").arg(refund.id).arg(before + 3));
  // Index 3 has number before + 4 and index 6 has before + 7. The movements are at 3 and 4, the
  // receipt events at 5 and 6.
  for (int i = 3; i < 7; ++i) {
    EXPECT_TRUE(refundTasks[i].startsWith(i < 5 ? QStringLiteral("stock_movement:move_")
                                                : QStringLiteral("receipt_event:")))
        << refundTasks[i].toStdString();
    EXPECT_TRUE(refundTasks[i].endsWith(QStringLiteral(":%1").arg(before + 1 + i)));
  }

  const std::vector<AuditEvent> refunded = auditEvents(*controller, "sale.refunded");
  ASSERT_EQ(refunded.size(), 1u);
  // The event is filed under the original sale; the refund's own id is found only in the details.
  EXPECT_EQ(refunded[0].entityId, sale.id);
  EXPECT_EQ(detailsOf(refunded[0]),
            JsonMap({{"refundSaleId", refund.id.toStdString()}, {"amount", -40.0}}));

  // The refund receipt in the archive.
  const QByteArray archived = receiptArchive(*controller, QStringLiteral("receipt_") + refund.id);
  EXPECT_TRUE(
      archived.contains("REFUND " + refund.id.toUtf8() + "\nOriginal: " + sale.id.toUtf8() + "\n"));
  // The amount is the last printed text, followed by blank lines. The search runs on the raw
  // archived bytes, in which the text stands unchanged.
  EXPECT_TRUE(archived.contains("Amount: GHS -40.00\n\n\n\n"));
}

TEST_F(ControllerCheckout, RefundsThatCannotBeMadeAreSkippedOrRefused) {
  const auto controller = counter();
  controller->addToCart(ring);
  waitForTask(controller->completeCashSale(PaymentMethod::cash));
  const QString saleId = controller->latestSale()->id;
  clock.advanceSeconds(60);
  waitForTask(controller->refundSale(saleId));
  // After the refund the latest sale is the refund record itself. The check below makes sure of
  // that, as otherwise the "a refund itself" case would use the original's id.
  const QString refundId = controller->latestSale()->id;
  ASSERT_NE(refundId, saleId);

  struct Case {
    const char* name;
    UserRole role;
    QString saleId;
    QString status;
  };
  // The cashier's case names the sale that is already refunded, yet expects the permission
  // message: the right to refund is checked before the state of the sale.
  forEachCase<Case>(
      {
          {"refunded already", UserRole::owner, saleId, QStringLiteral("Refund skipped")},
          {"a refund itself", UserRole::owner, refundId, QStringLiteral("Refund skipped")},
          {"no such sale", UserRole::owner, QStringLiteral("sale_unknown"),
           QStringLiteral("Refund skipped")},
          {"a cashier may not refund", UserRole::cashier, saleId,
           QStringLiteral("Refund failed: Refund requires Refund permission")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        signIn(*controller, c.role);
        // Counted after signIn(), so that anything signing in writes is not put down to the
        // refund.
        const std::size_t denials = auditEvents(*controller, "access.denied").size();
        auto written = rowCounts(*controller);
        // Left out of the comparison because a denied refund does write an audit event. Those
        // events are checked on their own at the end.
        written.erase("audit_events");
        const std::size_t pushesBefore = pushes();
        clock.advanceSeconds(60);

        waitForTask(controller->refundSale(c.saleId));
        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_FALSE(controller->busy());
        auto after = rowCounts(*controller);
        after.erase("audit_events");
        EXPECT_EQ(after, written);
        EXPECT_EQ(pushes(), pushesBefore);
        // Only the cashier's attempt adds an event, and exactly one. A skipped refund is not a
        // denial and adds none.
        EXPECT_EQ(auditEvents(*controller, "access.denied").size(),
                  denials + (c.role == UserRole::cashier ? 1u : 0u));
      });
}

}  // namespace
}  // namespace velmorant
