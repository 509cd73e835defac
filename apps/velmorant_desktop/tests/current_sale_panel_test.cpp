// The counter's current sale panel, its cart line tiles, the payment bar
// and the four counter dialogs, in a small host wired as the counter wires
// them: a real controller on a temporary data folder, cart lines from real
// scans, settings changed through the controller, and keys and clicks by
// Qt Test, offscreen. Each screen is also rendered to PNG files.

#include "controller_test_fixture.h"

#include "design_system/app_theme.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/scale_down_box.h"
#include "design_system/tokens/app_colors.h"
#include "dialog_screenshot.h"
#include "design_system/widgets/app_text_field.h"
#include "features/common/guarded_action.h"
#include "features/sell/cart_line_quantity_dialog.h"
#include "features/sell/cart_line_tile.h"
#include "features/sell/clear_cart_confirmation_dialog.h"
#include "features/common/counter_dialog_kit.h"
#include "features/sell/current_sale_panel.h"
#include "features/sell/mobile_money_reference_dialog.h"
#include "features/sell/payment_action_bar.h"
#include "features/sell/quick_sale_dialog.h"

#include "support/network_printer_peers.h"
#include "support/screenshot_dir.h"
#include "widget_probes.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::TestGate;
using testing::waitForTask;
using testing::sizeText;
using testing::wideAndSmallScreenSizes;
using testing::settle;

// Queued results, layouts and deletions, as the event loop runs them.
// The next widget Tab moves to from `from`.
QWidget* nextTabStop(QWidget* from) {
  // The focus chain is a ring holding all the window's widgets, labels included, so those whose
  // policy lacks the Tab bit are stepped over. Enabled state is not looked at: a button that is
  // off still counts as a stop, which the tab order check in the tile test relies on.
  QWidget* next = from->nextInFocusChain();
  while (next != from && (next->focusPolicy() & Qt::TabFocus) == 0) next = next->nextInFocusChain();
  // When no other widget takes Tab, the walk comes round and gives back `from` itself, so the
  // result is not null and the loop ends.
  return next;
}

// The counter's cart side panel as the counter page builds it: the panel
// takes the controller's values on every notification, and its actions go
// to the controller or, through the dialogs, to the controller. The rest of
// the counter (summary strip above, product area at the left) is left blank
// at the sizes the counter gives them.
class CartPanelHost : public QWidget {
 public:
  // The host keeps a reference to the controller and listens to it, so the controller must outlive
  // the host. The panel is created before the layout and the first refresh because both use it.
  explicit CartPanelHost(VelmorantController& controller) : m_controller(controller) {
    setObjectName(QStringLiteral("cart-panel-test-host"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, argb(AppColors::pageBackground));
    setPalette(shade);
    panel = new CurrentSalePanel(actions(), this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* strip = new QLabel(QStringLiteral("Sale summary strip"), this);
    strip->setFixedHeight(52);
    strip->setStyleSheet(
        QStringLiteral("QLabel { color: #8a938c; border: 1px dashed #c4d4c8;"
                       " border-radius: 12px; padding-left: 14px; }"));
    column->addWidget(strip);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* products = new QLabel(QStringLiteral("Scan bar, categories and product grid"), this);
    products->setAlignment(Qt::AlignCenter);
    products->setStyleSheet(strip->styleSheet());
    // The product area takes the stretch and the panel none, so spare width goes to the left; the
    // panel's own width is pinned in resizeEvent.
    row->addWidget(products, 1);
    row->addWidget(panel);
    column->addLayout(row, 1);
    // Every notification, at once: the panel follows the controller.
    connect(&controller, &VelmorantController::changed, this, [this] { refresh(); });
    // The signal tells only of later changes, so the panel is filled once by hand with what the
    // controller holds now.
    refresh();
  }

  // A window from 1700 wide gives the panel 500, a narrower one 448, so the usual 1366 window
  // gives 448. Each resize of the host sets this again and so undoes a width that a test set
  // through giveWidth.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    panel->setFixedWidth(width() >= 1700 ? 500 : 448);
  }

  void refresh() { panel->setValues(valuesFrom(m_controller)); }

  // Static and apart from the host, so that a panel placed elsewhere can be filled by the same
  // mapping, as the scroll area test does. With nobody signed in the cashier label falls back to
  // "Front Cashier", and a missing session reads as "No open shift".
  static CurrentSalePanelValues valuesFrom(const VelmorantController& c) {
    const SystemSettings& settings = c.systemSettings();
    return {.lines = c.cart().lines(),
            .subtotal = c.cart().subtotal(),
            .discount = c.currentSaleDiscountAmount(),
            .tax = c.currentSaleTaxAmount(),
            .totalDue = c.currentSaleTotalDue(),
            .busy = c.busy(),
            .cue = c.sellFlowCue(),
            .sessionLabel = c.activeSession() ? QStringLiteral("Session active")
                                              : QStringLiteral("No open shift"),
            .cashierLabel =
                c.currentUser() ? c.currentUser()->displayName : QStringLiteral("Front Cashier"),
            .enabledPaymentMethods = PaymentMethodSet::fromRange(c.enabledPaymentMethods()),
            .otherMethodLabel = settings.labelForPaymentMethod(PaymentMethod::other),
            .hasLatestSale = c.latestSale().has_value()};
  }

  // Owned by the host as its Qt parent; tests read it but must not delete it or keep it after the
  // host is replaced.
  CurrentSalePanel* panel = nullptr;
  // Counts presses of the last receipt button, which opens nothing here. The count belongs to one
  // host, so each new host starts again from 0.
  int lastReceiptOpened = 0;

 private:
  // The action is handed on as a function object and not as a started task. A lambda coroutine's
  // captures live in the lambda object, not in the coroutine's frame, so that object has to stay
  // alive until the task has ended.
  void run(std::function<QCoro::Task<>()> action) {
    startGuardedAction(this, std::move(action), QStringLiteral("Counter test host"));
  }

  // Builds the callbacks the panel fires. They capture this host and the controller, so they are
  // good only while both live; those that wait for a dialog or a sale go through run().
  CurrentSalePanelActions actions() {
    // Capturing `&c` binds the lambdas to the controller object itself and not to this local name,
    // so they stay valid after this function has returned.
    VelmorantController& c = m_controller;
    // Makes one callback for each method that needs no further question. The method is captured by
    // value because the parameter is gone by the time the button is pressed.
    const auto pay = [this, &c](PaymentMethod method) {
      return [this, &c, method] {
        run([&c, method]() -> QCoro::Task<> { co_await c.completeCashSale(method); });
      };
    };
    return {
        .onClearCart =
            [this, &c] {
              run([this, &c]() -> QCoro::Task<> {
                // Checked before asking, so that no confirmation appears when there is nothing to
                // clear or other work is running.
                if (c.busy() || c.cart().isEmpty()) co_return;
                // The host can be destroyed while the coroutine waits for the answer. The QPointer
                // then turns null, which a plain `this` could not show.
                QPointer<QWidget> alive(this);
                const bool confirmed = co_await ClearCartConfirmationDialog::ask(this);
                // Busy and empty are tested a second time because the controller may have moved on
                // while the dialog was open. Clearing then could empty a cart that a running
                // checkout is working on.
                if (alive && confirmed && !c.busy() && !c.cart().isEmpty()) c.clearCart();
              });
            },
        .onQuickSale =
            [this, &c] {
              run([this, &c]() -> QCoro::Task<> {
                QPointer<QWidget> alive(this);
                const std::optional<QuickSaleInput> input = co_await QuickSaleDialog::ask(this);
                // No value means the dialog was left without adding, so the cart stays as it is.
                if (!alive || !input) co_return;
                c.addQuickSaleItem(input->name, input->note, input->quantity, input->price);
              });
            },
        .onEditQuantity =
            [this, &c](const CartLine& line) {
              // The line is copied into the coroutine. The reference handed in need not outlast
              // the next refresh of the panel, while the name and quantity are needed for the
              // dialog and the product id after it.
              run([this, &c, line]() -> QCoro::Task<> {
                QPointer<QWidget> alive(this);
                const std::optional<std::int64_t> quantity =
                    co_await CartLineQuantityDialog::ask(this, line.product.name, line.quantity);
                // The cart is changed by product id, not by position, so lines added or removed
                // meanwhile do not shift the change to another product.
                if (alive && quantity) c.updateCartLineQuantity(line.product.id, *quantity);
              });
            },
        .onDecrease = [&c](const CartLine& line) { c.decrementCartLine(line.product.id); },
        .onIncrease = [&c](const CartLine& line) { c.incrementCartLine(line.product.id); },
        .onRemove = [&c](const CartLine& line) { c.removeCartLine(line.product.id); },
        .payments = {.onCash = pay(PaymentMethod::cash),
                     .onMobileMoney =
                         [this, &c] {
                           // Mobile money differs from the other methods in asking for a reference
                           // first. The total shown in the dialog is the one the controller gives
                           // at the moment it opens.
                           run([this, &c]() -> QCoro::Task<> {
                             QPointer<QWidget> alive(this);
                             const std::optional<QString> reference =
                                 co_await MobileMoneyReferenceDialog::ask(this,
                                                                          c.currentSaleTotalDue());
                             // A dismissed dialog ends the action before the checkout starts: no
                             // sale is stored and the cart is kept.
                             if (!alive || !reference) co_return;
                             // Whatever its name says, completeCashSale takes the payment method
                             // as an argument; the reference travels with it and ends up on the
                             // stored payment.
                             co_await c.completeCashSale(PaymentMethod::mobileMoney, *reference);
                           });
                         },
                     .onCard = pay(PaymentMethod::card),
                     .onBankTransfer = pay(PaymentMethod::bankTransfer),
                     .onOther = pay(PaymentMethod::other),
                     .onLastReceipt = [this] { ++lastReceiptOpened; }},
    };
  }

  VelmorantController& m_controller;
};

// Gives each test a controller and a way to open a host on it. The usual order is stock, openHost,
// signInOwner where settings change, then scan; panel() and bar() reach through the host and so
// need openHost first.
class SalePanelTest : public ControllerTest {
 protected:
  static void SetUpTestSuite() {
    // The theme needs a widget application. With another kind of application the cast gives null
    // and the theme is left out.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      AppTheme::apply(*app);
    }
  }

  // Only the controller is started here. Each test opens its own host, since several need a
  // special window size or open one after another.
  void SetUp() override {
    // A backend on this computer: forced syncs after a sale send nothing.
    controller = start({{QStringLiteral("VELMORANT_BACKEND"),
                         QStringLiteral("http://127.0.0.1:%1/api").arg(backend.baseUrl().port())}});
  }

  // A product of the shop's catalogue: barcode "600-" and the id upper-cased.
  Product stock(const QString& id, const QString& name, double price, std::int64_t onHand,
                const std::function<void(Product&)>& adjust = {}) {
    // The product takes its tenant, store, branch and device from the controller's own sync
    // context, so that it belongs to the shop this controller works for.
    const SyncContext& scope = controller->syncContext();
    // The id drives the other keys: "rice" gives the SKU "SKU-RICE" and the barcode "600-RICE",
    // which is the code scan("rice") sends.
    Product product{.id = id,
                    .sku = QStringLiteral("SKU-") + id.toUpper(),
                    .name = name,
                    .categoryId = QStringLiteral("general"),
                    .tenantId = scope.tenantId,
                    .storeId = scope.storeId,
                    .branchId = scope.branchId,
                    .deviceId = scope.deviceId,
                    .unitPrice = price,
                    .stockOnHand = onHand,
                    .barcode = QStringLiteral("600-") + id.toUpper()};
    // The adjustment runs before the product is stored; a change made to the returned copy would
    // not reach the repository.
    if (adjust) adjust(product);
    // An upsert, so calling stock() again with the same id puts the stock level back, which the
    // card checkout test uses between its passes.
    Access::repository(*controller).upsertProduct(product);
    return product;
  }

  // Goes through the barcode handler, so the product must have been stocked first. Each round adds
  // one: scan("ring", 3) leaves a single line with a quantity of 3.
  void scan(const QString& id, int times = 1) {
    for (int i = 0; i < times; ++i)
      controller->handleBarcode(QStringLiteral("600-") + id.toUpper());
  }

  // The owner at the counter, who may change the settings.
  void signInOwner() {
    signIn(*controller, UserRole::owner);
    // The panel is refreshed by hand so that it shows the new user whether or not signing in sends
    // a notification. This needs an open host.
    host->refresh();
  }

  void openHost(const QSize& size = QSize(1366, 768)) {
    // The new host is built before the old one is deleted, so for a moment both listen to the
    // controller. Pointers taken from the earlier host are dead after this line.
    host = std::make_unique<CartPanelHost>(*controller);
    host->resize(size);
    host->show();
    settle(4);
  }

  CurrentSalePanel& panel() const { return *host->panel; }
  PaymentActionBar& bar() const { return *host->panel->paymentBar(); }

  // Dialogs are looked up as descendants of the host, whatever their depth. They are opened by a
  // coroutine, so the event loop runs first.
  template <typename Dialog>
  Dialog* openDialog() {
    settle(4);
    auto* dialog = host->findChild<Dialog*>();
    EXPECT_NE(dialog, nullptr);
    // A helper that returns a value cannot use ASSERT, so a missing dialog comes back as null and
    // the caller has to stop its own test.
    if (dialog != nullptr) {
      EXPECT_TRUE(dialog->isVisible());
    }
    return dialog;
  }

  // Keys go where the cashier's keyboard goes: the dialog's focus.
  static void press(QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // A dialog without a focused child takes the key itself, so that Escape and Return still reach
    // it. After a key that closes the dialog, the caller's pointer must not be used again.
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key, modifiers);
    settle(4);
  }
  static void type(QDialog* dialog, const QString& text) {
    // Unlike press(), this has no fallback and needs a focused field. Text goes in at the cursor
    // and replaces a selection, as real typing does.
    QTest::keyClicks(dialog->focusWidget(), text);
  }

  void click(QAbstractButton* button) {
    // ASSERT in a helper leaves only the helper, not the test that called it: the failure is
    // recorded and the test goes on.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle(4);
  }

  void shot(const QString& name) {
    settle(4);
    // Pending layout changes are carried out before the picture is taken, or it could show widgets
    // at their earlier places.
    host->layout()->activate();
    EXPECT_TRUE(host->grab().save(testing::screenshotPath(name))) << name.toStdString();
  }

  // The window dimmed with the dialog over its middle, as the cashier sees it.
  void shotWithDialog(QDialog* dialog, const QString& name) {
    settle(4);
    testing::saveShotWithDialog(host.get(), dialog, name);
  }

  // Resizes the panel so that `part` gets `width`.
  void giveWidth(QWidget* part, int width) {
    // The parts follow the panel's width at a fixed distance, so the panel is moved by the
    // difference. A part 400 wide that should be 299 makes the panel 101 narrower; the check below
    // proves that the distance held.
    panel().setFixedWidth(panel().width() + width - part->width());
    settle(4);
    ASSERT_EQ(part->width(), width);
  }

  // The order is that of kAllPaymentMethods with the last receipt at the end: cash, MoMo, card,
  // bank transfer, other, receipt. enabledStates() keeps the same order, so the two lists can be
  // read side by side.
  QStringList labels() const {
    QStringList texts;
    for (const PaymentMethod method : kAllPaymentMethods) texts << bar().button(method)->text();
    texts << bar().lastReceiptButton()->text();
    return texts;
  }
  QList<bool> enabledStates() const {
    QList<bool> states;
    for (const PaymentMethod method : kAllPaymentMethods) {
      states << bar().button(method)->isEnabled();
    }
    states << bar().lastReceiptButton()->isEnabled();
    return states;
  }

  // Declared before the host on purpose: members are destroyed in reverse order, so the host,
  // which refers to the controller, goes first.
  std::unique_ptr<VelmorantController> controller;
  std::unique_ptr<CartPanelHost> host;
};

// ---- The panel

TEST_F(SalePanelTest, EmptyCartShowsTheNoteAndKeepsPaymentShut) {
  // A fresh host for each size shows that the empty state comes from the first fill in the
  // constructor and needs no notification.
  for (const QSize& size : wideAndSmallScreenSizes()) {
    SCOPED_TRACE(sizeText(size).toStdString());
    openHost(size);
    EXPECT_TRUE(panel().emptyNote()->isVisible());
    EXPECT_FALSE(panel().linesArea()->isVisible());
    EXPECT_EQ(panel().emptyNote()->titleText(), "Cart is waiting for the first item");
    EXPECT_EQ(panel().emptyNote()->messageText(),
              "Next: scan a barcode or search product to add the first item.");
    EXPECT_EQ(panel().itemCountLabel(), "0 items");
    EXPECT_EQ(panel().statusChipText(), "Payment stays disabled until an item is in the cart.");
    EXPECT_EQ(panel().statusChipTone(), StatusTone::neutral);
    EXPECT_EQ(panel().operatorLineText(), "Front Cashier - No open shift");
    EXPECT_FALSE(panel().clearCartButton()->isEnabled());
    // A quick sale can put the first item into the cart, so it must stay open while payment and
    // clearing are shut.
    EXPECT_TRUE(panel().quickSaleButton()->isEnabled());
    EXPECT_EQ(enabledStates(), QList<bool>({false, false, false, false, false, false}));
    EXPECT_EQ(bar().helperText(), "Cart is empty. Scan or add an item.");
    EXPECT_EQ(panel().subtotalText(), "GHS 0.00");
    EXPECT_EQ(panel().totalDueText(), "GHS 0.00");
    shot(QStringLiteral("sale_panel_empty_%1.png").arg(sizeText(size)));
  }
}

TEST_F(SalePanelTest, HeaderCountsQuantitiesAndNamesTheCashierAndShift) {
  stock(QStringLiteral("rice"), QStringLiteral("Rice 5kg"), 4.25, 20);
  stock(QStringLiteral("milk"), QStringLiteral("Milk"), 2.5, 20);
  openHost();
  struct Case {
    std::vector<std::pair<QString, int>> scans;
    QString pill;
  };
  // The pill adds up quantities, not lines: 3 of rice give "3 items" from one line, and 1 rice
  // with 1 milk give "2 items" from two. Exactly one drops the plural.
  forEachCase<Case>({{{{"rice", 3}}, "3 items"},
                     {{{"rice", 1}, {"milk", 1}}, "2 items"},
                     {{{"milk", 1}}, "1 item"}},
                    [&](const Case& c) {
                      // The cases share one controller, so what the case before left in the cart
                      // would otherwise be counted too.
                      controller->clearCart();
                      for (const auto& [id, times] : c.scans) scan(id, times);
                      EXPECT_EQ(panel().itemCountLabel(), c.pill);
                      // There is one tile to a product, however many were scanned: the first case
                      // has 3 items and one tile.
                      EXPECT_EQ(panel().tiles().size(), c.scans.size());
                      EXPECT_EQ(panel().statusChipText(), "Ready for payment");
                      EXPECT_EQ(panel().statusChipTone(), StatusTone::success);
                    });

  EXPECT_EQ(panel().operatorLineText(), "Front Cashier - No open shift");
  signIn(*controller, UserRole::owner);
  Access::ensureSession(*controller);
  // One refresh after both steps, so the cashier's name and the session are read together.
  host->refresh();
  EXPECT_EQ(panel().operatorLineText(), "Test owner - Session active");
}

TEST_F(SalePanelTest, TotalsShowDiscountAloneOrDiscountWithTax) {
  stock(QStringLiteral("lamp"), QStringLiteral("Desk lamp"), 10, 20);
  openHost();
  signInOwner();
  scan(QStringLiteral("lamp"));
  struct Case {
    double discountRate;
    double taxRate;
    QString label;
    QString value;
    QString total;
  };
  // The tax is taken after the discount: 20% off 10.00 leaves 8.00, and 6.25% of that is 0.50, so
  // 8.50 is due. On the full 10.00 the tax would have been 0.625. Without tax the label speaks of
  // the discount alone, even when that is 0.
  forEachCase<Case>({{20, 6.25, "Disc/tax", "-2.00 +0.50", "GHS 8.50"},
                     {0, 0, "Discount", "GHS 0.00", "GHS 10.00"},
                     {20, 0, "Discount", "GHS 2.00", "GHS 8.00"}},
                    [&](const Case& c) {
                      // Nothing is scanned again: the totals of a cart already on screen must
                      // follow a change of the settings.
                      controller->updateDiscountTaxSettings(c.discountRate, c.taxRate);
                      EXPECT_EQ(panel().subtotalText(), "GHS 10.00");
                      EXPECT_EQ(panel().adjustmentLabelText(), c.label);
                      EXPECT_EQ(panel().adjustmentText(), c.value);
                      EXPECT_EQ(panel().totalDueText(), c.total);
                    });

  // The texts themselves: a tax that is not a number is not above 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every comparison with NaN is false, so the tax counts as absent and the short form is used.
  // The total is the 10.5 passed in; working it out again from the parts would have given NaN.
  const CurrentSaleTotalsTexts texts = currentSaleTotalsTexts(12, 1.5, nan, 10.5);
  EXPECT_EQ(texts.adjustmentLabel, "Discount");
  EXPECT_EQ(texts.adjustment, "GHS 1.50");
  EXPECT_EQ(texts.subtotal, "GHS 12.00");
  EXPECT_EQ(texts.totalDue, "GHS 10.50");
}

TEST_F(SalePanelTest, LinesAreTilesKeptByProductIdWithTheirStockLimits) {
  stock(QStringLiteral("ring"), QStringLiteral("Gold-plated ring"), 25, 3);
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 12.5, 40,
        [](Product& p) { p.unitType = ProductUnitType::kg; });
  openHost();
  scan(QStringLiteral("ring"), 3);
  scan(QStringLiteral("rice"), 2);
  ASSERT_EQ(panel().tiles().size(), 2u);
  CartLineTile* ring = panel().tileFor(QStringLiteral("ring"));
  CartLineTile* rice = panel().tileFor(QStringLiteral("rice"));
  ASSERT_NE(ring, nullptr);
  ASSERT_NE(rice, nullptr);
  EXPECT_EQ(ring->objectName(), "cart-line-tile-panel-ring");
  EXPECT_EQ(ring->details()->objectName(), "cart-line-tile-details-ring");
  EXPECT_EQ(ring->details()->nameText(), "Gold-plated ring");
  // The unit word comes from the product's unit type: "Unit" for the ring, which keeps the
  // default, and "Kg" for the rice adjusted above.
  EXPECT_EQ(ring->details()->quantityLineText(), "3 Unit x GHS 25.00");
  EXPECT_EQ(rice->details()->quantityLineText(), "2 Kg x GHS 12.50");
  EXPECT_EQ(rice->totalText(), "GHS 25.00");
  EXPECT_EQ(ring->quantityText(), "3");

  // The tracked line at its stock of 3: plus is off and says why.
  EXPECT_FALSE(ring->increaseButton()->isEnabled());
  EXPECT_EQ(ring->increaseButton()->toolTip(), "Only 3 in stock");
  EXPECT_TRUE(ring->decreaseButton()->isEnabled());
  EXPECT_EQ(ring->decreaseButton()->toolTip(), "Decrease quantity");
  EXPECT_EQ(ring->removeButton()->toolTip(), "Remove item");
  // The rice is tracked as well, but 2 of 40 leaves room, so its plus stays on while the ring's is
  // off.
  EXPECT_TRUE(rice->increaseButton()->isEnabled());
  EXPECT_EQ(rice->increaseButton()->toolTip(), "Increase quantity");

  // A quick-sale service: never limited.
  click(panel().quickSaleButton());
  auto* quick = openDialog<QuickSaleDialog>();
  ASSERT_NE(quick, nullptr);
  // The dialog opens with the focus on the name, so typing lands there; price and quantity are set
  // directly.
  type(quick, QStringLiteral("Delivery"));
  quick->priceField()->setText(QStringLiteral("5"));
  quick->quantityField()->setText(QStringLiteral("2"));
  click(quick->addButton());
  ASSERT_EQ(panel().tiles().size(), 3u);
  // A quick sale gets its product id from the controller, so the tile is found by its place: a new
  // line goes to the end of the cart.
  CartLineTile* service = panel().tiles().back();
  EXPECT_EQ(service->details()->quantityLineText(), "2 service / non-stock x GHS 5.00");
  EXPECT_TRUE(service->increaseButton()->isEnabled());
  EXPECT_EQ(service->increaseButton()->toolTip(), "Increase service/non-stock quantity");
  // 3 rings, 2 of rice and 2 deliveries make 7; services count towards the pill like stocked
  // goods.
  EXPECT_EQ(panel().itemCountLabel(), "7 items");
  for (const QSize& size : wideAndSmallScreenSizes()) {
    host->resize(size);
    shot(QStringLiteral("sale_panel_three_lines_one_at_limit_%1.png").arg(sizeText(size)));
  }
  // Back to the first size before geometry and keys matter again, since the screenshots left the
  // window at the last size of the list.
  host->resize(1366, 768);
  settle(4);

  // Tab runs from "Clear cart" through each line's controls in cart order
  // to the payment buttons.
  QList<QWidget*> expected{panel().clearCartButton()};
  for (CartLineTile* tile : {ring, rice, service}) {
    expected << tile->details() << tile->decreaseButton() << tile->increaseButton()
             << tile->removeButton();
  }
  expected << bar().button(PaymentMethod::cash);
  // Each neighbouring pair is checked, so a single stop out of place is reported by its index. The
  // ring's plus is among them although it is switched off at its stock limit.
  for (qsizetype index = 1; index < expected.size(); ++index) {
    EXPECT_EQ(nextTabStop(expected[index - 1]), expected[index]) << index;
  }

  // Plus on rice, by its key, changes rice's tile only; the tiles stay the
  // same widgets.
  rice->increaseButton()->setFocus();
  // Space presses the focused button, so this takes the keyboard's path and not the mouse's.
  QTest::keyClick(rice->increaseButton(), Qt::Key_Space);
  settle(4);
  EXPECT_EQ(controller->cart().quantityOf(QStringLiteral("rice")), 3);
  // The pointers are compared, not the contents. A tile rebuilt on each change would show the same
  // texts but lose the keyboard focus in the middle of the work.
  EXPECT_EQ(panel().tileFor(QStringLiteral("rice")), rice);
  EXPECT_EQ(panel().tileFor(QStringLiteral("ring")), ring);
  EXPECT_EQ(rice->quantityText(), "3");
  EXPECT_EQ(rice->totalText(), "GHS 37.50");

  // Minus on a line of 1 drops it; the remove button drops a whole line.
  controller->updateCartLineQuantity(QStringLiteral("rice"), 1);
  click(rice->decreaseButton());
  // The tile is asked for by id and the old pointer is left alone, since a dropped line's tile
  // need not exist any longer.
  EXPECT_EQ(panel().tileFor(QStringLiteral("rice")), nullptr);
  click(ring->removeButton());
  EXPECT_EQ(panel().tileFor(QStringLiteral("ring")), nullptr);
  ASSERT_EQ(panel().tiles().size(), 1u);
  // The service tile has outlived the removal of both its neighbours as the same widget, so tiles
  // are matched by product and not by position.
  EXPECT_EQ(panel().tiles().front(), service);
  EXPECT_EQ(controller->cart().lines().size(), 1u);
}

TEST_F(SalePanelTest, WhileBusyEveryLineControlQuickSaleAndClearCartAreOff) {
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 4.25, 20);
  stock(QStringLiteral("milk"), QStringLiteral("Milk"), 2.5, 20);
  openHost();
  scan(QStringLiteral("rice"));
  scan(QStringLiteral("milk"), 2);
  EXPECT_TRUE(panel().clearCartButton()->isEnabled());

  // Declared before the held task, which waits on it; the gate must stay alive until that task has
  // ended.
  TestGate gate;
  auto running = testing::holdBusy(*controller, gate, QStringLiteral("Held work"));
  settle(4);
  // Without this the checks below could fail merely because the work had not started, or had
  // already finished.
  ASSERT_TRUE(controller->busy());
  for (CartLineTile* tile : panel().tiles()) {
    SCOPED_TRACE(tile->objectName().toStdString());
    EXPECT_FALSE(tile->details()->isEnabled());
    EXPECT_FALSE(tile->decreaseButton()->isEnabled());
    EXPECT_FALSE(tile->increaseButton()->isEnabled());
    EXPECT_FALSE(tile->removeButton()->isEnabled());
  }
  EXPECT_FALSE(panel().quickSaleButton()->isEnabled());
  EXPECT_FALSE(panel().clearCartButton()->isEnabled());
  // The cart has two lines, so it is the busy state alone that shuts the checkout here.
  EXPECT_FALSE(panel().canCheckout());
  // A click that arrives anyway does nothing.
  panel().tileFor(QStringLiteral("milk"))->removeButton()->click();
  // click() on a disabled button emits nothing, so both lines are still there.
  EXPECT_EQ(controller->cart().lines().size(), 2u);

  gate.open();
  // The task is waited for after the gate opens, so that no work is left running when the gate and
  // the fixture are destroyed.
  waitForTask(std::move(running));
  settle(4);
  EXPECT_FALSE(controller->busy());
  EXPECT_TRUE(panel().tileFor(QStringLiteral("milk"))->removeButton()->isEnabled());
  EXPECT_TRUE(panel().clearCartButton()->isEnabled());
}

TEST_F(SalePanelTest, PartsSwitchArrangementAtTheirWidths) {
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 4.25, 20);
  openHost();
  scan(QStringLiteral("rice"));
  struct Case {
    const char* part;
    int width;
    QString key;
  };
  // Looks up a part by its name in the case table; anything but "actions" or "totals" means the
  // payment bar.
  const auto partNamed = [this](const char* name) -> QWidget* {
    if (qstrcmp(name, "actions") == 0) return panel().actionRow();
    if (qstrcmp(name, "totals") == 0) return panel().totalsRow();
    return panel().paymentBar();
  };
  // Each limit is tried one pixel below and at the limit itself: 299 stacks the actions and 300
  // puts them in a row; for the totals the limit is 360.
  forEachCase<Case>({{"actions", 299, "current-sale-action-stack"},
                     {"actions", 300, "current-sale-action-row"},
                     {"totals", 359, "current-sale-totals-stack"},
                     {"totals", 360, "current-sale-totals-row"}},
                    [&](const Case& c) {
                      QWidget* part = partNamed(c.part);
                      giveWidth(part, c.width);
                      // The part is the same widget before and after the switch and only its
                      // object name tells the arrangement, so the pointer taken before the resize
                      // is still good.
                      EXPECT_EQ(part->objectName(), c.key);
                    });
  giveWidth(panel().paymentBar(), 359);
  EXPECT_EQ(bar().columns(), 2);
  // Two columns: each cell 4.7 times as wide as high.
  EXPECT_EQ(bar().button(PaymentMethod::mobileMoney)->y(), 0);
  // Card is the third method, so with two columns it starts the second row. With three columns,
  // below, it moves up to the first.
  EXPECT_GT(bar().button(PaymentMethod::card)->y(), 0);
  // The division is done in double, and the tolerance allows for cells being whole pixels high.
  EXPECT_NEAR(bar().button(PaymentMethod::cash)->width() /
                  double(bar().button(PaymentMethod::cash)->height()),
              4.7, 0.15);
  giveWidth(panel().paymentBar(), 360);
  EXPECT_EQ(bar().columns(), 3);
  EXPECT_EQ(bar().button(PaymentMethod::card)->y(), 0);
  EXPECT_NEAR(bar().button(PaymentMethod::cash)->width() /
                  double(bar().button(PaymentMethod::cash)->height()),
              3.25, 0.15);
  const QRect cash = bar().button(PaymentMethod::cash)->geometry();
  // QRect::right() is the last pixel inside, x + width - 1, so one more is taken off to get the
  // gap. A cell from 0 with width 100 ends at 99; the next at 105 gives 105 - 99 - 1 = 5. bottom()
  // works alike.
  EXPECT_EQ(bar().button(PaymentMethod::mobileMoney)->x() - cash.right() - 1, 5);
  // Bank transfer is the fourth method and with three columns stands right below cash, so this
  // measures the gap between rows.
  EXPECT_EQ(bar().button(PaymentMethod::bankTransfer)->y() - cash.bottom() - 1, 4);

  // A tile: one row from 320, else the details over the actions.
  const CartLine line = controller->cart().lines().front();
  forEachCase<Case>(
      {{"tile", 319, "cart-line-tile-stack-rice"}, {"tile", 320, "cart-line-tile-row-rice"}},
      [&](const Case& c) {
        // A tile on its own, not busy and without actions, so its width can be set directly and
        // not through the panel.
        CartLineTile tile(line, false, {});
        tile.resize(c.width, 80);
        tile.show();
        settle(4);
        EXPECT_EQ(tile.arrangement()->objectName(), c.key);
        const bool stacked = c.width < CartLineTile::kOneRowWidth;
        // The separate actions part exists only in the stacked form; finding it in a wide tile
        // would mean that both arrangements are there at once.
        EXPECT_EQ(tile.findChild<QWidget*>(CartLineTile::actionsKeyFor(QStringLiteral("rice"))) !=
                      nullptr,
                  stacked);
        EXPECT_GE(tile.minimumHeight(), stacked ? 74 : 52);
        QWidget* total =
            tile.findChild<QWidget*>(CartLineTile::totalKeyFor(QStringLiteral("rice")));
        ASSERT_NE(total, nullptr);
        if (!stacked) {
          // In one row the total has a fixed width, so the amounts of tiles above one another line
          // up.
          EXPECT_EQ(total->width(), CartLineTile::kTotalWidth);
        }
      });
}

TEST_F(SalePanelTest, EmptyNoteTurnsCompactBelow70AndAnUnboundedPanelTakesItsFallbackHeight) {
  openHost(QSize(1366, 768));
  CartEmptyNote* note = panel().emptyNote();
  EXPECT_FALSE(note->isCompact());
  EXPECT_GE(note->height(), 70);
  // Shrink the window until the note has less than 70 of height.
  int height = 768;
  // The height at which the note gets below 70 depends on fonts and the parts around it, so it is
  // searched for in steps of 10. The floor of 300 ends the loop if the note does not shrink, and
  // the ASSERT below then reports it.
  while (note->height() >= 70 && height > 300) {
    height -= 10;
    host->resize(1366, height);
    settle(4);
  }
  ASSERT_LT(note->height(), 70);
  EXPECT_TRUE(note->isCompact());
  EXPECT_TRUE(note->compactForm()->isVisible());
  shot(QStringLiteral("sale_panel_empty_compact_note.png"));
  host->resize(1366, 768);
  settle(4);
  // The form follows the height both ways: a note that was compact once returns to the full form
  // when there is room.
  EXPECT_FALSE(note->isCompact());

  // In a scrolling column the height is not bounded: the body takes the
  // window's height less 208, kept between 340 and 560.
  struct Case {
    int windowHeight;
    int bodyHeight;
  };
  // 700 - 208 = 492 lies within the limits and is used as it is; 900 - 208 = 692 is cut to 560;
  // 500 - 208 = 292 is raised to 340.
  forEachCase<Case>({{700, 492}, {900, 560}, {500, 340}}, [&](const Case& c) {
    QWidget window;
    window.resize(600, c.windowHeight);
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    // Created without a parent, since setWidget() below makes the scroll area its owner.
    auto* panelInScroll = new CurrentSalePanel({});
    area->setWidget(panelInScroll);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(area);
    panelInScroll->setValues(CartPanelHost::valuesFrom(*controller));
    window.show();
    settle(4);
    EXPECT_EQ(panelInScroll->body()->objectName(), "current-sale-compact-body-fallback");
    EXPECT_EQ(panelInScroll->body()->height(), c.bodyHeight);
  });
  // The host's panel sits in a bounded layout, so its body keeps the ordinary name while the
  // panels in scroll areas used the fallback.
  EXPECT_EQ(panel().body()->objectName(), "current-sale-body");
}

// ---- The payment bar

TEST_F(SalePanelTest, PaymentLabelsFollowTheSettingsAndTheCart) {
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 4.25, 20);
  openHost();
  signInOwner();
  // Cash, MoMo and card on; bank transfer and other off.
  controller->updatePaymentMethodEnabled(PaymentMethod::bankTransfer, false);
  controller->updatePaymentMethodEnabled(PaymentMethod::other, false);
  controller->updatePaymentMethodEnabled(PaymentMethod::card, true);
  // Two reasons for a shut button are told apart: a method that is switched on but has nothing to
  // pay for is "unavailable", one switched off in the settings is "off", with or without a cart.
  EXPECT_EQ(labels(), QStringList({"Cash unavailable", "MoMo unavailable", "Card unavailable",
                                   "Bank off", "Other off", "No receipt yet"}));
  EXPECT_EQ(enabledStates(), QList<bool>({false, false, false, false, false, false}));
  EXPECT_EQ(bar().helperText(), "Cart is empty. Scan or add an item.");

  scan(QStringLiteral("rice"));
  EXPECT_EQ(labels(), QStringList({"Take cash", "Take MoMo", "Take Card", "Bank off", "Other off",
                                   "No receipt yet"}));
  EXPECT_EQ(enabledStates(), QList<bool>({true, true, true, false, false, false}));
  EXPECT_EQ(bar().helperText(), QString());
  EXPECT_FALSE(bar().helperLine()->isVisible());
  // Cash alone of these two is drawn as the main choice; being enabled does not make a button
  // primary.
  EXPECT_TRUE(bar().button(PaymentMethod::cash)->isPrimary());
  EXPECT_FALSE(bar().button(PaymentMethod::card)->isPrimary());

  // The shop turns bank transfer and its own method on.
  controller->updatePaymentMethodEnabled(PaymentMethod::bankTransfer, true);
  controller->updatePaymentMethodEnabled(PaymentMethod::other, true);
  controller->updateCustomPaymentMethodLabel(QStringLiteral(" Layaway "));
  // The shop's own label loses its outer spaces and stands without "Take"; bank transfer too has a
  // wording of its own when ready.
  EXPECT_EQ(labels(), QStringList({"Take cash", "Take MoMo", "Take Card", "Bank transfer",
                                   "Layaway", "No receipt yet"}));
  // The last state stays false: the receipt button depends on a stored sale, not on the cart or
  // the methods.
  EXPECT_EQ(enabledStates(), QList<bool>({true, true, true, true, true, false}));
}

TEST_F(SalePanelTest, PaymentLabelRulesInOrder) {
  // Builds a cue as the controller would publish it. The method is carried as a name, and that
  // name is what ties a running checkout to one button.
  const auto cue = [](CashierSellFlowCueType type, const char* method) {
    CashierSellFlowCue c;
    c.type = type;
    if (method != nullptr) c.paymentMethodName = QString::fromLatin1(method);
    return c;
  };
  const PaymentMethodSet onlyCash{PaymentMethod::cash};
  const PaymentMethodSet all = PaymentMethodSet::fromRange(kAllPaymentMethods);
  using enum CashierSellFlowCueType;
  struct Case {
    const char* name;
    PaymentMethod method;
    PaymentActionBarState state;
    QString label;
    bool enabled;
  };
  // The rules in order of rank: a running checkout of the method itself wins, even if the method
  // is off; then "off"; then "unavailable" when no checkout is possible; last the ready label. A
  // started cue counts as running only together with busy, so a stale cue does not lock the
  // button.
  forEachCase<Case>(
      {
          {"off stays off while busy",
           PaymentMethod::card,
           {.busy = true, .cue = cue(checkoutStarted, "cash"), .enabledMethods = onlyCash},
           "Card off",
           false},
          {"off stays off with a cart",
           PaymentMethod::card,
           {.canCheckout = true, .enabledMethods = onlyCash},
           "Card off",
           false},
          {"its own checkout shows even when off",
           PaymentMethod::card,
           {.busy = true, .cue = cue(checkoutStarted, "card"), .enabledMethods = onlyCash},
           "Completing Card...",
           false},
          {"a started cue without busy is not completing",
           PaymentMethod::cash,
           {.canCheckout = true, .cue = cue(checkoutStarted, "cash"), .enabledMethods = all},
           "Take cash",
           true},
          {"another method's checkout",
           PaymentMethod::mobileMoney,
           {.busy = true, .cue = cue(checkoutStarted, "card"), .enabledMethods = all},
           "MoMo unavailable",
           false},
          {"cash completing",
           PaymentMethod::cash,
           {.busy = true, .cue = cue(checkoutStarted, "cash"), .enabledMethods = all},
           "Completing cash...",
           false},
          {"other padded",
           PaymentMethod::other,
           {.canCheckout = true, .enabledMethods = all, .otherLabel = QStringLiteral(" Other ")},
           "Other",
           true},
          {"other blank",
           PaymentMethod::other,
           {.canCheckout = true, .enabledMethods = all, .otherLabel = QStringLiteral("  ")},
           "Other payment",
           true},
          {"other completing",
           PaymentMethod::other,
           {.busy = true, .cue = cue(checkoutStarted, "other"), .enabledMethods = all},
           "Completing Other...",
           false},
          {"bank completing",
           PaymentMethod::bankTransfer,
           {.busy = true, .cue = cue(checkoutStarted, "bankTransfer"), .enabledMethods = all},
           "Completing Bank...",
           false},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paymentButtonLabel(c.method, c.state), c.label);
        EXPECT_EQ(paymentButtonEnabled(c.method, c.state), c.enabled);
      });

  struct HelperCase {
    PaymentActionBarState state;
    std::optional<QString> text;
  };
  // Adds the controller's own sentence to a cue, for the cues whose message the helper line passes
  // on unchanged.
  const auto told = [&](CashierSellFlowCueType type, const char* message) {
    CashierSellFlowCue c = cue(type, "cash");
    c.message = QString::fromUtf8(message);
    return c;
  };
  // The order again matters: a failed checkout is told even while busy, a failed print even with
  // an empty cart. Only then come "busy" and the empty cart. With a cart and nothing wrong there
  // is no text at all, which differs from an empty one.
  forEachCase<HelperCase>(
      {
          {{.busy = true, .cue = cue(checkoutFailed, "cash")},
           QStringLiteral("Sale not completed. Retry or ask a manager.")},
          // A failed print or reprint in the controller's words, whole.
          {{.canCheckout = true,
            .cue = told(receiptPrintFailed, "Sale saved. Check printer, then reprint from Sales.")},
           QStringLiteral("Sale saved. Check printer, then reprint from Sales.")},
          {{.canCheckout = true,
            .cue = told(receiptPrintFailed,
                        "Sale saved. Its receipt could not be recorded: the disk is full. Free "
                        "space, then reprint from Sales.")},
           QStringLiteral("Sale saved. Its receipt could not be recorded: the disk is full. Free "
                          "space, then reprint from Sales.")},
          {{.cue = told(receiptReprintFailed, "Receipt did not print. Check printer and retry.")},
           QStringLiteral("Receipt did not print. Check printer and retry.")},
          {{.busy = true, .cue = cue(checkoutCompleted, "cash")},
           QStringLiteral("Payment is busy.")},
          {{.canCheckout = true}, std::nullopt},
          {{}, QStringLiteral("Cart is empty. Scan or add an item.")},
      },
      [](const HelperCase& c) { EXPECT_EQ(paymentHelperText(c.state), c.text); });

  // The last receipt button, and a label too long for its cell.
  PaymentActionBar standalone({});
  // 330 is below the 360 at which the bar takes three columns, so the cells are those of the
  // two-column layout.
  standalone.resize(330, 200);
  standalone.setState({.canCheckout = true, .busy = true, .enabledMethods = all});
  EXPECT_EQ(standalone.lastReceiptButton()->text(), "No receipt yet");
  EXPECT_FALSE(standalone.lastReceiptButton()->isEnabled());
  standalone.setState({.canCheckout = true, .enabledMethods = all, .hasLatestSale = true});
  EXPECT_EQ(standalone.lastReceiptButton()->text(), "Last receipt");
  EXPECT_TRUE(standalone.lastReceiptButton()->isEnabled());
  standalone.setState({.canCheckout = true,
                       .enabledMethods = all,
                       .otherLabel = QStringLiteral("Supplier credit account settlement")});
  // How much of a label fits is known only once the button has its real width, so the bar is shown
  // and laid out before the shortened text is read.
  standalone.show();
  settle(4);
  PaymentButton* other = standalone.button(PaymentMethod::other);
  // U+2026 is the ellipsis. The button shows a cut label, and the tool tip has to carry the whole
  // of it so that the cashier can still read it.
  EXPECT_TRUE(other->shownLabel().endsWith(QChar(0x2026))) << other->shownLabel().toStdString();
  EXPECT_EQ(other->toolTip(), "Supplier credit account settlement");
}

TEST_F(SalePanelTest, ACardCheckoutShowsItselfRunningAndTheLastReceiptFollows) {
  stock(QStringLiteral("ring"), QStringLiteral("Gold-plated ring"), 25, 3);
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 12.5, 40);
  stock(QStringLiteral("milk"), QStringLiteral("Milk"), 2.5, 40);
  for (const QSize& size : wideAndSmallScreenSizes()) {
    SCOPED_TRACE(sizeText(size).toStdString());
    // The controller lives through all sizes: the first pass starts without a sale, the later ones
    // with the sale of the pass before. The expected receipt label is therefore read before the
    // checkout.
    const QString receiptBefore = controller->latestSale() ? QStringLiteral("Last receipt")
                                                           : QStringLiteral("No receipt yet");
    openHost(size);
    signInOwner();
    scan(QStringLiteral("ring"), 3);
    scan(QStringLiteral("rice"), 2);
    scan(QStringLiteral("milk"));
    settle(4);
    // What the panel shows at the notification that starts the checkout.
    QStringList running;
    QList<bool> runningStates;
    QString runningHelper;
    bool tilesLocked = true;
    bool runningCardStandsOut = false;
    // Slots run in the order they were connected. The host connected in its constructor, so the
    // panel already shows the new state when this one reads it. Reading later would not do,
    // because the checkout may be over by then.
    const QMetaObject::Connection watch =
        QObject::connect(controller.get(), &VelmorantController::changed, host.get(), [&] {
          // Other notifications arrive during a sale as well; only those of the running checkout
          // are recorded.
          if (!controller->busy() ||
              controller->sellFlowCue().type != CashierSellFlowCueType::checkoutStarted) {
            return;
          }
          running = labels();
          runningStates = enabledStates();
          runningHelper = bar().helperText();
          runningCardStandsOut =
              bar().button(PaymentMethod::card)->property("completing").toBool() &&
              !bar().button(PaymentMethod::cash)->property("completing").toBool();
          // One unlocked tile turns the flag false for good, so it covers all tiles and all
          // recorded notifications.
          for (CartLineTile* tile : panel().tiles()) {
            tilesLocked = tilesLocked && !tile->removeButton()->isEnabled();
          }
          // The event loop has not run since the labels changed, so the waiting layout requests
          // are delivered by hand before the picture is taken.
          QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
          host->grab().save(testing::screenshotPath(
              QStringLiteral("sale_panel_card_checkout_running_%1.png").arg(sizeText(size))));
        });
    click(bar().button(PaymentMethod::card));
    testing::processEventsUntil([&] { return !controller->busy(); });
    // The lambda refers to locals of this pass, so it must be gone before they are; a later
    // notification would otherwise write to dead variables.
    QObject::disconnect(watch);
    EXPECT_EQ(running, QStringList({"Cash unavailable", "MoMo unavailable", "Completing Card...",
                                    "Bank off", "Other off", receiptBefore}));
    EXPECT_EQ(runningStates, QList<bool>({false, false, false, false, false, false}));
    EXPECT_EQ(runningHelper, "Payment is busy.");
    EXPECT_TRUE(runningCardStandsOut);
    // The flag starts out true, so by itself it would also pass if nothing had been recorded. The
    // label list checked above shows that the watch did run.
    EXPECT_TRUE(tilesLocked);

    // The sale is stored and the cart empty; its receipt can be opened.
    ASSERT_TRUE(controller->latestSale().has_value()) << controller->statusMessage().toStdString();
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_EQ(bar().lastReceiptButton()->text(), "Last receipt");
    EXPECT_TRUE(bar().lastReceiptButton()->isEnabled());
    click(bar().lastReceiptButton());
    // Exactly 1 because this pass has a host of its own, whose counter began at 0.
    EXPECT_EQ(host->lastReceiptOpened, 1);
    host.reset();
    // The sale took all 3 rings, so the next pass could not scan them again. Rice and milk start
    // at 40 and lose only 2 and 1 each time, so they need no refill.
    stock(QStringLiteral("ring"), QStringLiteral("Gold-plated ring"), 25, 3);
  }
}

TEST_F(SalePanelTest, AfterAFailedCheckoutTheHelperStaysWhileTheButtonsAreBack) {
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 4.25, 20);
  openHost();
  scan(QStringLiteral("rice"));
  // Nobody is signed in: the sale cannot be recorded.
  click(bar().button(PaymentMethod::cash));
  testing::processEventsUntil([&] { return !controller->busy(); });
  // The other checks mean something only if the checkout failed as intended, so the test stops
  // here if it did not.
  ASSERT_EQ(controller->sellFlowCue().type, CashierSellFlowCueType::checkoutFailed);
  EXPECT_EQ(bar().helperText(), "Sale not completed. Retry or ask a manager.");
  EXPECT_EQ(labels(), QStringList({"Take cash", "Take MoMo", "Take Card", "Bank off", "Other off",
                                   "No receipt yet"}));
  // The controller is no longer busy, so the buttons are back for a retry, while the helper
  // follows the cue, which still says failed.
  EXPECT_EQ(enabledStates(), QList<bool>({true, true, true, false, false, false}));
  // A failed sale must leave the cart alone, or the cashier would have to scan everything again.
  EXPECT_EQ(controller->cart().lines().size(), 1u);
  shot(QStringLiteral("sale_panel_checkout_failed.png"));
  // The next scan publishes another cue, and the helper goes.
  scan(QStringLiteral("rice"));
  EXPECT_EQ(bar().helperText(), QString());
}

// ---- The dialogs

TEST_F(SalePanelTest, QuantityDialogOpensOnTheLineAndTakesDigitsOnly) {
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 4.25, 20);
  openHost();
  scan(QStringLiteral("rice"), 3);
  CartLineTile* tile = panel().tileFor(QStringLiteral("rice"));
  click(tile->details());
  auto* dialog = openDialog<CartLineQuantityDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->quantityField()->objectName(), "cart-line-quantity-field");
  EXPECT_EQ(dialog->content()->objectName(), "cart-line-quantity-compact-dialog");
  EXPECT_EQ(dialog->focusWidget(), dialog->quantityField());
  EXPECT_EQ(dialog->quantityField()->text(), "3");
  // The old quantity is selected when the dialog opens, so the first digit replaces it: typing 7
  // on a line of 3 gives 7 and not 37.
  EXPECT_EQ(dialog->quantityField()->selectedText(), "3");
  // A letter is dropped and leaves the selection as it was.
  type(dialog, QStringLiteral("x"));
  // The letter is refused before it can replace the selection; otherwise the field would now be
  // empty.
  EXPECT_EQ(dialog->quantityField()->text(), "3");
  type(dialog, QStringLiteral("7"));
  EXPECT_EQ(dialog->quantityField()->text(), "7");
  press(dialog, Qt::Key_Return);
  EXPECT_EQ(controller->cart().quantityOf(QStringLiteral("rice")), 7);
  EXPECT_EQ(host->findChild<CartLineQuantityDialog*>(), nullptr);

  // Pasted text keeps its digits; refused quantities keep the dialog open.
  click(tile->details());
  dialog = openDialog<CartLineQuantityDialog>();
  ASSERT_NE(dialog, nullptr);
  QApplication::clipboard()->setText(QStringLiteral("1a 2-"));
  press(dialog, Qt::Key_V, Qt::ControlModifier);
  // The paste replaces the selected 7, and of "1a 2-" only the digits 1 and 2 are kept.
  EXPECT_EQ(dialog->quantityField()->text(), "12");
  struct Case {
    QString text;
    QString error;
  };
  // Leading zeros do not hide a zero: "000" is refused like "0". Twenty nines do not fit into 64
  // bits and are refused as well, with the same message, and do not wrap round to some other
  // number.
  forEachCase<Case>({{"", "Enter a quantity."},
                     {"0", "Quantity must be at least 1."},
                     {"000", "Quantity must be at least 1."},
                     {"99999999999999999999", "Quantity must be at least 1."}},
                    [&](const Case& c) {
                      dialog->quantityField()->selectAll();
                      // An empty text cannot be typed, so the selected content is deleted by key,
                      // which also goes the way a user would.
                      if (c.text.isEmpty()) {
                        press(dialog, Qt::Key_Delete);
                      } else {
                        type(dialog, c.text);
                      }
                      click(dialog->applyButton());
                      EXPECT_TRUE(dialog->isVisible());
                      EXPECT_EQ(dialog->errorText(), c.error);
                      EXPECT_TRUE(dialog->quantityField()->hasError());
                      EXPECT_EQ(dialog->focusWidget(), dialog->quantityField());
                    });
  for (const QSize& size : wideAndSmallScreenSizes()) {
    host->resize(size);
    shotWithDialog(dialog, QStringLiteral("quantity_dialog_error_%1.png").arg(sizeText(size)));
  }
  type(dialog, QStringLiteral("5"));
  EXPECT_EQ(dialog->errorText(), QString());
  EXPECT_FALSE(dialog->quantityField()->hasError());
  press(dialog, Qt::Key_Escape);
  EXPECT_EQ(host->findChild<CartLineQuantityDialog*>(), nullptr);
  // Escape drops the 5 typed last, so the 7 applied in the first round still stands.
  EXPECT_EQ(controller->cart().quantityOf(QStringLiteral("rice")), 7);

  struct CheckCase {
    QString text;
    std::optional<std::int64_t> quantity;
  };
  // The check function is called directly because the field would not let these texts through:
  // outer spaces are trimmed, "007" reads as 7, a minus is refused, and a lone byte-order mark
  // gives no quantity.
  forEachCase<CheckCase>(
      {{" 12 ", 12}, {"007", 7}, {"-3", std::nullopt}, {"\xEF\xBB\xBF", {}}},
      [](const CheckCase& c) { EXPECT_EQ(checkCartLineQuantity(c.text).quantity, c.quantity); });
  EXPECT_EQ(checkCartLineQuantity(QStringLiteral("\uFEFF ")).error, "Enter a quantity.");
}

TEST_F(SalePanelTest, ClearCartKeepsTheCartOnEnterAndEscapeAndClearsOnConfirm) {
  stock(QStringLiteral("rice"), QStringLiteral("Rice"), 4.25, 20);
  openHost();
  scan(QStringLiteral("rice"), 2);
  struct Case {
    const char* name;
    std::function<void(ClearCartConfirmationDialog*)> answer;
    bool cleared;
  };
  // The cases share one cart, so the three answers that keep it come first and the one that clears
  // it last.
  forEachCase<Case>(
      {{"Enter right after it opens", [](auto* d) { press(d, Qt::Key_Return); }, false},
       {"Escape", [](auto* d) { press(d, Qt::Key_Escape); }, false},
       {"Keep cart", [this](auto* d) { click(d->keepButton()); }, false},
       {"Clear cart", [this](auto* d) { click(d->clearButton()); }, true}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        click(panel().clearCartButton());
        auto* dialog = openDialog<ClearCartConfirmationDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "clear-cart-confirmation-dialog");
        // Focus and default both sit on the harmless button, so an Enter from a scanner or a hasty
        // cashier keeps the cart.
        EXPECT_EQ(dialog->focusWidget(), dialog->keepButton());
        EXPECT_TRUE(dialog->keepButton()->isDefault());
        if (c.cleared) {
          for (const QSize& size : wideAndSmallScreenSizes()) {
            host->resize(size);
            shotWithDialog(dialog, QStringLiteral("clear_cart_dialog_%1.png").arg(sizeText(size)));
          }
        }
        c.answer(dialog);
        settle(4);
        EXPECT_EQ(host->findChild<ClearCartConfirmationDialog*>(), nullptr);
        // One check serves both outcomes: an answer that keeps the cart must leave it filled, and
        // the confirming one must empty it.
        EXPECT_EQ(controller->cart().isEmpty(), c.cleared);
      });
  EXPECT_TRUE(panel().emptyNote()->isVisible());
}

TEST_F(SalePanelTest, MobileMoneyAsksForTheReferenceAndShowsThePanelsTotal) {
  stock(QStringLiteral("lamp"), QStringLiteral("Desk lamp"), 10, 20);
  openHost();
  signInOwner();
  controller->updateDiscountTaxSettings(20, 6.25);
  scan(QStringLiteral("lamp"));
  EXPECT_EQ(panel().totalDueText(), "GHS 8.50");

  click(bar().button(PaymentMethod::mobileMoney));
  auto* dialog = openDialog<MobileMoneyReferenceDialog>();
  ASSERT_NE(dialog, nullptr);
  // The same sum as in the panel: 10.00 less 20% is 8.00, plus 6.25% tax makes 8.50. Asking the
  // customer for another amount than the one displayed would be a wrong payment.
  EXPECT_EQ(dialog->totalText(), "Total: GHS 8.50");
  EXPECT_EQ(dialog->focusWidget(), dialog->referenceField());
  press(dialog, Qt::Key_Escape);
  EXPECT_FALSE(controller->latestSale().has_value());
  EXPECT_EQ(controller->cart().lines().size(), 1u);

  click(bar().button(PaymentMethod::mobileMoney));
  dialog = openDialog<MobileMoneyReferenceDialog>();
  ASSERT_NE(dialog, nullptr);
  type(dialog, QStringLiteral("   "));
  press(dialog, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->errorText(), "Enter the mobile money reference before completing payment.");
  EXPECT_EQ(dialog->focusWidget(), dialog->referenceField());
  for (const QSize& size : wideAndSmallScreenSizes()) {
    host->resize(size);
    shotWithDialog(dialog, QStringLiteral("mobile_money_dialog_error_%1.png").arg(sizeText(size)));
  }
  // The three spaces typed before are still in the field; they are cleared so that the text below
  // is the whole entry.
  dialog->referenceField()->clear();
  type(dialog, QStringLiteral("  MP240301.1234  "));
  EXPECT_EQ(dialog->errorText(), QString());
  press(dialog, Qt::Key_Return);
  // The checkout goes on after the dialog has closed, so the sale is read only when the controller
  // is idle again.
  testing::processEventsUntil([&] { return !controller->busy(); });
  const std::optional<Sale> latest = controller->latestSale();
  ASSERT_TRUE(latest.has_value()) << controller->statusMessage().toStdString();
  // The sale is read back by its id, so the payment checks look at what was stored.
  const std::optional<Sale> sale = controller->saleById(latest->id);
  ASSERT_TRUE(sale.has_value());
  ASSERT_EQ(sale->payments.size(), 1u);
  EXPECT_EQ(sale->payments.front().method, PaymentMethod::mobileMoney);
  // The spaces around the typed reference are gone in the stored one; kept, they would get in the
  // way when it is compared with the provider's record.
  EXPECT_EQ(sale->payments.front().reference, QStringLiteral("MP240301.1234"));
  EXPECT_DOUBLE_EQ(sale->totalAmount, 8.5);
}

TEST_F(SalePanelTest, QuickSaleRefusesBadEntriesAndNeverAddsOnEnter) {
  openHost();
  click(panel().quickSaleButton());
  auto* dialog = openDialog<QuickSaleDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->content()->objectName(), "quick-sale-service-compact-dialog");
  EXPECT_EQ(dialog->priceQuantityRow()->objectName(), "quick-sale-price-quantity-compact-row");
  EXPECT_EQ(dialog->focusWidget(), dialog->nameField());
  EXPECT_EQ(dialog->quantityField()->text(), "1");
  EXPECT_FALSE(dialog->addButton()->isDefault());
  // QDialog presses an auto-default button on Enter even when no default is set, and a push button
  // in a dialog is auto-default unless told otherwise. Both therefore have to be off.
  EXPECT_FALSE(dialog->addButton()->autoDefault());

  // A scanner's Enter: the name moves on to the price, nothing is added.
  type(dialog, QStringLiteral("Installation"));
  press(dialog, Qt::Key_Return);
  EXPECT_EQ(dialog->focusWidget(), dialog->priceField());
  type(dialog, QStringLiteral("40"));
  // Return and the keypad's Enter are different keys in Qt, so both are tried on the price field.
  press(dialog, Qt::Key_Return);
  press(dialog, Qt::Key_Enter);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(controller->cart().isEmpty());

  struct Case {
    QString name;
    QString price;
    QString quantity;
    QString error;
    // A plain function pointer is enough, as the three lambdas below capture nothing and convert
    // to it.
    QWidget* (*field)(QuickSaleDialog*);
  };
  const auto name = [](QuickSaleDialog* d) -> QWidget* { return d->nameField(); };
  const auto price = [](QuickSaleDialog* d) -> QWidget* { return d->priceField(); };
  const auto quantity = [](QuickSaleDialog* d) -> QWidget* { return d->quantityField(); };
  const QString priceError = QStringLiteral("Enter a valid price greater than zero.");
  const QString quantityError = QStringLiteral("Quantity must be between 1 and 999.");
  // Each row spoils one field and leaves the others good, so the message and the focus can be
  // blamed on that field. "NaN" and "inf" are there because a number parser may accept them, yet
  // neither is a price.
  forEachCase<Case>({{"  ", "40", "1", "Enter the item or service name.", name},
                     {"Installation", "0", "1", priceError, price},
                     {"Installation", "abc", "1", priceError, price},
                     {"Installation", "NaN", "1", priceError, price},
                     {"Installation", "inf", "1", priceError, price},
                     {"Installation", "-5", "1", priceError, price},
                     {"Installation", "40", "1000", quantityError, quantity},
                     {"Installation", "40", "-2", quantityError, quantity},
                     {"Installation", "40", "2.5", quantityError, quantity}},
                    [&](const Case& c) {
                      // All three fields are set anew for each case, so nothing is carried over
                      // from the one before.
                      dialog->nameField()->setText(c.name);
                      dialog->priceField()->setText(c.price);
                      dialog->quantityField()->setText(c.quantity);
                      click(dialog->addButton());
                      EXPECT_TRUE(dialog->isVisible());
                      EXPECT_EQ(dialog->errorText(), c.error);
                      EXPECT_EQ(dialog->focusWidget(), c.field(dialog));
                      EXPECT_TRUE(controller->cart().isEmpty());
                    });
  for (const QSize& size : wideAndSmallScreenSizes()) {
    host->resize(size);
    shotWithDialog(dialog, QStringLiteral("quick_sale_dialog_error_%1.png").arg(sizeText(size)));
  }
  // Typing clears the message; Escape closes with nothing.
  type(dialog, QStringLiteral("9"));
  EXPECT_EQ(dialog->errorText(), QString());
  press(dialog, Qt::Key_Escape);
  EXPECT_EQ(host->findChild<QuickSaleDialog*>(), nullptr);
  EXPECT_TRUE(controller->cart().isEmpty());

  // A blank quantity adds one; a blank note gives none.
  click(panel().quickSaleButton());
  dialog = openDialog<QuickSaleDialog>();
  ASSERT_NE(dialog, nullptr);
  type(dialog, QStringLiteral("  Delivery  "));
  dialog->priceField()->setText(QStringLiteral(" 12.5 "));
  dialog->quantityField()->clear();
  dialog->noteField()->setPlainText(QStringLiteral("   "));
  click(dialog->addButton());
  // ASSERT because front() below must not be called on an empty list of lines.
  ASSERT_EQ(controller->cart().lines().size(), 1u);
  const CartLine added = controller->cart().lines().front();
  EXPECT_EQ(added.product.name, "Delivery");
  EXPECT_EQ(added.quantity, 1);
  EXPECT_DOUBLE_EQ(added.product.unitPrice, 12.5);

  struct CheckCase {
    QString quantity;
    QString note;
    std::int64_t count;
    std::optional<QString> keptNote;
  };
  // 999 is the highest quantity allowed, and 1000 was refused above. A note of nothing but white
  // space, here a tab, counts as no note, while " after hours " is kept without its outer spaces.
  forEachCase<CheckCase>({{"", "", 1, std::nullopt},
                          {" 3 ", " after hours ", 3, QStringLiteral("after hours")},
                          {"999", "\t", 999, std::nullopt}},
                         [](const CheckCase& c) {
                           const QuickSaleCheck check =
                               checkQuickSale(QStringLiteral("Labour"), QStringLiteral("7.25"),
                                              c.quantity, c.note);
                           // Checked before the input is read, since reading an empty optional is
                           // undefined. Inside the lambda ASSERT ends only this case.
                           ASSERT_TRUE(check.input.has_value()) << check.error.toStdString();
                           EXPECT_EQ(check.input->quantity, c.count);
                           EXPECT_EQ(check.input->note, c.keptNote);
                           EXPECT_DOUBLE_EQ(check.input->price, 7.25);
                         });
}

}  // namespace
}  // namespace velmorant
