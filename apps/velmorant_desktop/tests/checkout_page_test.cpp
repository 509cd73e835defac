// The retail counter in the real shell: a cashier signed in on a real
// controller over a temporary data folder, the counter opened by its route,
// and everything driven by keys and clicks, offscreen. Receipts go to a
// network printer on 127.0.0.1 that keeps every byte; the preview's Windows
// printing runs on the recording process runner. Each screen is also
// rendered to PNG files.

#include "dialog_screenshot.h"
#include "shell_window_fixture.h"

#include "design_system/components/barcode_input.h"
#include "design_system/components/search_input.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/receipt_preview_dialog.h"
#include "features/sell/barcode_entry_bar.h"
#include "features/sell/category_filter_bar.h"
#include "features/sell/checkout_page.h"
#include "features/sell/clear_cart_confirmation_dialog.h"
#include "features/sell/current_sale_panel.h"
#include "features/sell/customer_editor_dialog.h"
#include "features/sell/customer_quick_selector.h"
#include "features/sell/mobile_money_reference_dialog.h"
#include "features/sell/payment_action_bar.h"
#include "features/sell/product_grid.h"
#include "features/sell/sale_summary_strip.h"
#include "hardware/receipt/esc_pos_receipt.h"
#include "features/common/counter_scan_field.h"

#include "support/faulty_vfs.h"
#include "support/network_printer_peers.h"
#include "widget_probes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::ByteKeepingPrinter;
using testing::forEachCase;
using testing::processEventsUntil;
using testing::settle;
using testing::TestGate;
using testing::waitForTask;
using testing::fileBytes;

class CheckoutPageTest : public testing::ShellWindowTest {
 protected:
  // The shop set up by its owner, the window open on it with receipts of
  // the preview archived under tmp/, a few products on the shelf, the
  // cashier signed in and the counter opened by its route.
  void openCounter() {
    setUpShop(freshTerminal());
    openWindow(freshTerminal(), true, [this](AppUpdaterOptions& options) {
      options.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
    });
    // The stock alert at sign-in would stand over the counter.
    controller().updateStockAlertSettings(false, 30);
    ring = stock(QStringLiteral("ring"), QStringLiteral("Gold ring"), QStringLiteral("RING"),
                 QStringLiteral("jewellery"), 25, 10);
    signIn(controller(), UserRole::cashier);
    Q_EMIT controller().changed();
    settle();
    page->openRoute(VelmorantShellRoute::hiddenCounterUtility);
    settle();
    counter = qobject_cast<CheckoutPage*>(page->currentScreen());
    ASSERT_NE(counter, nullptr);
    // The tests tick the focus themselves: the page's own tick every two
    // seconds would move it at moments that depend on the machine's speed.
    page->focusTimer().stop();
    page->tickFocus();
    ASSERT_EQ(focused(), scanInput());
  }

  Product stock(const QString& id, const QString& name, const QString& sku,
                const QString& category, double price, std::int64_t onHand,
                bool favourite = false) {
    const SyncContext& scope = controller().syncContext();
    const Product product{.id = id,
                          .sku = sku,
                          .name = name,
                          .categoryId = category,
                          .tenantId = scope.tenantId,
                          .storeId = scope.storeId,
                          .branchId = scope.branchId,
                          .deviceId = scope.deviceId,
                          .unitPrice = price,
                          .stockOnHand = onHand,
                          .isFavorite = favourite};
    Access::repository(controller()).upsertProduct(product);
    return product;
  }

  // Prints go to an ESC/POS network printer at 127.0.0.1:`port`.
  void useNetworkPrinter(int port) {
    SystemSettings& settings = Access::state(controller()).systemSettings;
    settings = settings.copyWith({.receiptPrinterMode = QStringLiteral("escpos_network"),
                                  .receiptPrinterHost = QStringLiteral("127.0.0.1"),
                                  .receiptPrinterPort = port,
                                  .receiptArchiveFallback = false});
  }

  static QWidget* focused() { return QApplication::focusWidget(); }
  BarcodeInput* scanInput() const { return counter->barcodeBar()->scanInput(); }
  CurrentSalePanel* salePanel() const { return counter->cartPanel()->salePanel(); }

  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), static_cast<Qt::Key>(key), modifiers);
    settle();
  }

  // A code typed into the focused scan field and ended by Enter.
  void scan(const QString& code) {
    ASSERT_EQ(focused(), scanInput())
        << (focused() ? focused()->metaObject()->className() : "none") << " "
        << (focused() ? focused()->objectName().toStdString() : "");
    QTest::keyClicks(scanInput(), code);
    QTest::keyClick(scanInput(), Qt::Key_Return);
    settle();
  }

  // Keys as a scanner types them, through the window, 20 ms apart.
  void scanThroughWindow(const QString& code) {
    QWindow* handle = window->windowHandle();
    for (const QChar c : code) {
      clock.advanceMicroseconds(20'000);
      QTest::keyClick(handle, c.toLatin1());
    }
    clock.advanceMicroseconds(20'000);
    QTest::keyClick(handle, Qt::Key_Return);
    settle();
  }

  std::int64_t cartQuantity() const {
    std::int64_t quantity = 0;
    for (const CartLine& line : controller().cart().lines()) quantity += line.quantity;
    return quantity;
  }

  template <typename Dialog>
  Dialog* openDialog() const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) {
        return dialog;
      }
    }
    return window->findChild<Dialog*>();
  }

  template <typename Dialog>
  Dialog* waitForDialog() {
    Dialog* found = nullptr;
    processEventsUntil([&] {
      found = openDialog<Dialog>();
      return found != nullptr && found->isVisible();
    });
    // The window manager makes the new dialog the active window.
    if (found != nullptr) {
      QApplication::setActiveWindow(found);
      settle();
    }
    return found;
  }

  // The window is active again once a dialog over it has closed, as the
  // window manager makes it; the focus it gets is the one the page set.
  void backToWindow() {
    settle();
    QApplication::setActiveWindow(window.get());
    settle();
  }

  bool previewOpen() const {
    auto* preview = openDialog<ReceiptPreviewDialog>();
    return preview != nullptr && preview->isVisible();
  }

  void waitUntilFree() {
    EXPECT_TRUE(processEventsUntil([&] { return !controller().busy(); }));
    settle();
  }

  QString stripMessage() const { return counter->summaryStrip()->message(); }

  CheckoutPage* counter = nullptr;
  Product ring;
};

// ---- From scan to receipt

TEST_F(CheckoutPageTest, AScanAndF4StoreOneSalePrintItAndOpenItsPreviewThenFocusReturns) {
  openCounter();
  ByteKeepingPrinter printer;
  useNetworkPrinter(printer.port());

  scan(QStringLiteral("RING"));
  ASSERT_EQ(cartQuantity(), 1);
  EXPECT_EQ(stripMessage(), QStringLiteral("Added Gold ring"));
  EXPECT_TRUE(salePanel()->paymentBar()->findChild<QPushButton*>(
                  QStringLiteral("payment-action-cash-button"))
                  ->isEnabled());

  press(Qt::Key_F4);
  ReceiptPreviewDialog* preview = waitForDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  const std::vector<Sale> sales = controller().sales();
  ASSERT_EQ(sales.size(), 1u);
  const Sale& sale = sales.front();
  EXPECT_EQ(sale.totalAmount, 25);
  EXPECT_TRUE(controller().cart().isEmpty());

  // The bytes at the printer are that sale's receipt.
  ASSERT_TRUE(printer.waitForJobs(1));
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(printer.jobs()[0], buildEscPosReceiptBytes(controller().renderSaleReceipt(sale), {}));

  // The preview is of that sale and names the printer.
  const auto* printerLine =
      preview->findChild<ElidedLabel*>(QStringLiteral("receipt-preview-printer"));
  ASSERT_NE(printerLine, nullptr);
  EXPECT_TRUE(printerLine->text().contains(controller().receiptPrinterLabel()))
      << printerLine->text().toStdString();
  EXPECT_EQ(preview->effectivePrinterLabel(), controller().receiptPrinterLabel());

  // "Print" hands that sale's receipt to PowerShell in a print file of the
  // shop's receipts folder, which goes once printed, and closes.
  const std::size_t callsBefore = runner.callsOf(QStringLiteral("powershell.exe")).size();
  runner.scriptHeld();
  QTest::mouseClick(preview->printButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return runner.isHolding(); }));
  const auto calls = runner.callsOf(QStringLiteral("powershell.exe"));
  ASSERT_EQ(calls.size(), callsBefore + 1);
  const QString printFile = QDir::fromNativeSeparators(calls.back().arguments.at(6));
  EXPECT_EQ(QFileInfo(printFile).absolutePath(),
            QFileInfo(controller().config().resolvedReceiptDirectory()).absoluteFilePath())
      << printFile.toStdString();
  EXPECT_EQ(fileBytes(printFile), controller().renderSaleReceipt(sale).toUtf8());
  runner.release();
  EXPECT_TRUE(processEventsUntil([&] { return !previewOpen(); }));
  backToWindow();
  EXPECT_FALSE(QFileInfo::exists(printFile));

  EXPECT_EQ(focused(), scanInput());
  EXPECT_EQ(controller().sales().size(), 1u);
  // The last receipt button opens the same sale again; F8 reprints it
  // through the controller's printer with no preview.
  press(Qt::Key_F8);
  EXPECT_TRUE(printer.waitForJobs(2));
  waitUntilFree();
  EXPECT_FALSE(previewOpen());
  EXPECT_EQ(printer.jobs().back(), printer.jobs().front());
  EXPECT_EQ(focused(), scanInput());
}

// The disk fails the sync of the sale's commit: the sale may be in the file
// the restart finds (its log pages stayed in the system's cache), so the
// counter says so, keeps the cart and sells nothing again before the
// restart; after it the sale is there once.
TEST_F(CheckoutPageTest, ASaleTheDiskFailedToSaveIsToldAsPossiblySavedAndIsThereOnceAfterARestart) {
  const QString unknown = QStringLiteral(
      "The disk failed while this sale was being saved. It may have been saved: restart "
      "Velmorant and look it up in Sales before selling it again.");
  testing::FaultyVfs vfs;
  openCounter();
  scan(QStringLiteral("RING"));
  ASSERT_EQ(cartQuantity(), 1);
  // The cashier's shift is open: the sale's commit is the first to sync.
  Access::ensureSession(controller());

  vfs.arm({.call = testing::FaultyVfs::Call::sync, .resultCode = SQLITE_IOERR_FSYNC});
  press(Qt::Key_F4);
  waitUntilFree();
  ASSERT_EQ(vfs.failures(), 1);
  const auto told = [&](std::int64_t inCart) {
    EXPECT_EQ(controller().sellFlowCue().type, CashierSellFlowCueType::checkoutOutcomeUnknown);
    EXPECT_EQ(stripMessage(), unknown);
    EXPECT_EQ(salePanel()->paymentBar()->helperText(), unknown);
    EXPECT_EQ(cartQuantity(), inCart);
    EXPECT_FALSE(previewOpen());
    EXPECT_FALSE(salePanel()->paymentBar()->button(PaymentMethod::cash)->isEnabled());
  };
  told(1);
  // Nothing offers to sell it again: after another scan, the next press
  // says the same again.
  scan(QStringLiteral("RING"));
  EXPECT_EQ(stripMessage(), QStringLiteral("Added Gold ring"));
  press(Qt::Key_F4);
  waitUntilFree();
  told(2);
  for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    window->resize(size);
    settle();
    shot(QStringLiteral("checkout_page_outcome_unknown_%1x%2.png")
             .arg(size.width())
             .arg(size.height()));
  }

  window.reset();
  vfs.disarm();
  const auto restarted = start(freshTerminal());
  ASSERT_EQ(restarted->sales().size(), 1u);
  EXPECT_EQ(restarted->sales().front().totalAmount, 25);
}

// The sale is saved, then a full disk refuses its receipt's record: nothing
// prints, and the counter says what the disk did, whole, where the cashier
// looks, never to check a printer that is fine.
TEST_F(CheckoutPageTest, AReceiptTheDiskRefusedToRecordIsToldAsTheDisksNotThePrinters) {
  const QString told = QStringLiteral(
      "Sale saved. Its receipt could not be recorded: the disk is full. Free space, then "
      "reprint from Sales.");
  testing::FaultyVfs vfs;
  openCounter();
  ByteKeepingPrinter printer;
  useNetworkPrinter(printer.port());
  scan(QStringLiteral("RING"));
  ASSERT_EQ(cartQuantity(), 1);

  // The write of the receipt's own audit event.
  vfs.arm({.call = testing::FaultyVfs::Call::write,
           .resultCode = SQLITE_FULL,
           .bytesHolding = "{\"status\":\"generated\",\"totalAmount\":25"});
  press(Qt::Key_F4);
  // The counter opens the new sale's preview, from which it can be printed.
  ReceiptPreviewDialog* preview = waitForDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  preview->reject();
  backToWindow();
  waitUntilFree();
  vfs.disarm();
  ASSERT_EQ(vfs.failures(), 1);
  ASSERT_EQ(controller().sales().size(), 1u);
  EXPECT_EQ(cartQuantity(), 0);
  EXPECT_TRUE(printer.jobs().empty());
  EXPECT_EQ(controller().sellFlowCue().type, CashierSellFlowCueType::receiptPrintFailed);
  EXPECT_EQ(stripMessage(), told);
  EXPECT_EQ(salePanel()->paymentBar()->helperText(), told);
  for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    window->resize(size);
    settle();
    shot(QStringLiteral("checkout_page_receipt_not_recorded_%1x%2.png")
             .arg(size.width())
             .arg(size.height()));
  }
  // The shop's file is closed while the disk shim still stands.
  window.reset();
}

TEST_F(CheckoutPageTest, AScanArrivingWhileTheCounterIsBusyStillLandsInTheCart) {
  openCounter();
  TestGate gate;
  auto busy = testing::holdBusy(controller(), gate, QStringLiteral("Checkout"));
  settle();
  ASSERT_TRUE(controller().busy());
  EXPECT_FALSE(scanInput()->isEnabled());
  EXPECT_FALSE(qobject_cast<QLineEdit*>(focused()) != nullptr)
      << "no field is left to swallow the scanner's keys";

  scanThroughWindow(QStringLiteral("RING"));
  EXPECT_EQ(cartQuantity(), 1);
  // F4, F5 and F8 do nothing while busy.
  press(Qt::Key_F4);
  EXPECT_FALSE(openDialog<MobileMoneyReferenceDialog>());
  gate.open();
  waitForTask(std::move(busy));
  settle();
  EXPECT_TRUE(scanInput()->isEnabled());
  EXPECT_TRUE(controller().sales().empty());
  EXPECT_EQ(focused(), scanInput()) << "the focus is back without waiting for the timer";
  scan(QStringLiteral("RING"));
  EXPECT_EQ(cartQuantity(), 2);
}

TEST_F(CheckoutPageTest, ARefusedCheckoutOpensNoPreviewAndTheStripSaysWhy) {
  openCounter();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int key;
    QString message;
  };
  forEachCase<Case>(
      {{"cash switched off",
        [this] {
          SystemSettings& settings = Access::state(controller()).systemSettings;
          settings = settings.copyWith(
              {.enabledPaymentMethods = PaymentMethodSet{PaymentMethod::mobileMoney}});
          scan(QStringLiteral("RING"));
        },
        Qt::Key_F4, QStringLiteral("Cash is disabled in System Settings")},
       {"a line holding more than is left on the shelf",
        [this] {
          SystemSettings& settings = Access::state(controller()).systemSettings;
          settings = settings.copyWith({.enabledPaymentMethods = PaymentMethodSet{
                                            PaymentMethod::cash, PaymentMethod::mobileMoney}});
          // The cart's copy of the ring knew of 2 only when 5 went in.
          Access::state(controller()).cart.addProduct(ring.copyWith({.stockOnHand = 2}), 5);
          Q_EMIT controller().changed();
          settle();
        },
        Qt::Key_F4, QStringLiteral("Only 2 in stock")},
       {"an empty cart", [] {}, Qt::Key_F4, {}}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        controller().clearCart();
        settle();
        c.arrange();
        const QString before = stripMessage();
        press(c.key);
        waitUntilFree();
        EXPECT_FALSE(previewOpen());
        EXPECT_TRUE(controller().sales().empty());
        EXPECT_EQ(stripMessage(), controller().sellFlowCue().message);
        EXPECT_EQ(stripMessage(), c.message.isEmpty() ? before : c.message);
        EXPECT_EQ(focused(), scanInput());
      });
}

TEST_F(CheckoutPageTest, MobileMoneyAsksForTheReferenceShowsTheTotalDueAndCancelKeepsTheCart) {
  openCounter();
  VelmorantControllerState& state = Access::state(controller());
  state.systemSettings.defaultDiscountRate = 10;
  state.systemSettings.defaultTaxRate = 20;
  scan(QStringLiteral("RING"));
  scan(QStringLiteral("RING"));
  ASSERT_EQ(salePanel()->adjustmentLabelText(), QStringLiteral("Disc/tax"));

  press(Qt::Key_F5);
  auto* dialog = waitForDialog<MobileMoneyReferenceDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->totalText(), QStringLiteral("Total: ") + salePanel()->totalDueText());
  QTest::keyClick(dialog->referenceField(), Qt::Key_Escape);
  backToWindow();
  EXPECT_EQ(cartQuantity(), 2);
  EXPECT_TRUE(controller().sales().empty());
  EXPECT_FALSE(previewOpen());
  EXPECT_EQ(focused(), scanInput());

  // The panel's button asks the same; a reference completes the sale.
  QTest::mouseClick(salePanel()->paymentBar()->findChild<QPushButton*>(
                        QStringLiteral("payment-action-mobile-money-button")),
                    Qt::LeftButton);
  dialog = waitForDialog<MobileMoneyReferenceDialog>();
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->referenceField(), QStringLiteral(" MM-4471 "));
  QTest::keyClick(dialog->referenceField(), Qt::Key_Return);
  ReceiptPreviewDialog* preview = waitForDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  const std::vector<Sale> sales = controller().sales();
  ASSERT_EQ(sales.size(), 1u);
  ASSERT_EQ(sales[0].payments.size(), 1u);
  EXPECT_EQ(sales[0].payments[0].method, PaymentMethod::mobileMoney);
  EXPECT_EQ(sales[0].payments[0].reference, QStringLiteral("MM-4471"));
  QTest::keyClick(preview, Qt::Key_Escape);
  EXPECT_TRUE(processEventsUntil([&] { return !previewOpen(); }));
  backToWindow();
  EXPECT_EQ(focused(), scanInput());

  // "Last receipt" opens the preview of that sale again.
  QTest::mouseClick(salePanel()->paymentBar()->findChild<QPushButton*>(
                        QStringLiteral("payment-action-last-receipt-button")),
                    Qt::LeftButton);
  preview = waitForDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  QTest::keyClick(preview, Qt::Key_Escape);
  EXPECT_TRUE(processEventsUntil([&] { return !previewOpen(); }));
  EXPECT_EQ(controller().sales().size(), 1u);
  backToWindow();

  // "Take Card" sells the next cart by card and previews that sale.
  clock.advanceSeconds(1);
  scan(QStringLiteral("RING"));
  QTest::mouseClick(salePanel()->paymentBar()->findChild<QPushButton*>(
                        QStringLiteral("payment-action-card-button")),
                    Qt::LeftButton);
  preview = waitForDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(controller().sales().size(), 2u);
  EXPECT_EQ(controller().latestSale()->payments.at(0).method, PaymentMethod::card);
  preview->reject();
  backToWindow();
  EXPECT_EQ(focused(), scanInput());
}

TEST_F(CheckoutPageTest, ClearCartConfirmedAfterACheckoutStartedMeanwhileKeepsTheCart) {
  openCounter();
  scan(QStringLiteral("RING"));
  QTest::mouseClick(salePanel()->clearCartButton(), Qt::LeftButton);
  auto* confirm = waitForDialog<ClearCartConfirmationDialog>();
  ASSERT_NE(confirm, nullptr);
  TestGate gate;
  auto busy = testing::holdBusy(controller(), gate, QStringLiteral("Checkout"));
  settle();
  QTest::mouseClick(confirm->clearButton(), Qt::LeftButton);
  backToWindow();
  EXPECT_EQ(cartQuantity(), 1);
  gate.open();
  waitForTask(std::move(busy));
  settle();

  // Without a checkout, a confirmed clear empties it; Enter keeps it.
  QTest::mouseClick(salePanel()->clearCartButton(), Qt::LeftButton);
  confirm = waitForDialog<ClearCartConfirmationDialog>();
  ASSERT_NE(confirm, nullptr);
  QTest::keyClick(confirm->keepButton(), Qt::Key_Return);
  backToWindow();
  EXPECT_EQ(cartQuantity(), 1);
  QTest::mouseClick(salePanel()->clearCartButton(), Qt::LeftButton);
  confirm = waitForDialog<ClearCartConfirmationDialog>();
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm->clearButton(), Qt::LeftButton);
  backToWindow();
  EXPECT_EQ(cartQuantity(), 0);
  EXPECT_EQ(focused(), scanInput());
  // F8 before any sale does nothing.
  press(Qt::Key_F8);
  EXPECT_FALSE(controller().busy());
  EXPECT_FALSE(previewOpen());
}

// ---- Products and categories

TEST(CounterProducts, CategoriesSortAsPlainTextAndEveryProductCategoryIsListed) {
  const auto product = [](const QString& id, const QString& category) {
    return Product{.id = id, .name = id, .categoryId = category};
  };
  EXPECT_EQ(counterCategoryIds({product("a", "accessories"), product("b", "AAA"),
                                product("c", "accessories"), product("d", "no_such_category")}),
            (QStringList{"AAA", "All", "accessories", "no_such_category"}));
  EXPECT_EQ(counterCategoryIds({}), QStringList{"All"});
}

TEST_F(CheckoutPageTest, SearchAndCategoryBothFilterAndFavouritesComeFirstByName) {
  openCounter();
  stock("p1", "banana chips", "BAN", "snacks", 3, 5);
  stock("p2", "Apple juice", "APJ", "drinks", 4, 5);
  stock("p3", "cola", "COL", "drinks", 5, 5, true);
  stock("p4", "Bottled water", "BTW", "drinks", 2, 5, true);
  stock("p5", "apple pie", "APP", "snacks", 6, 5);
  Q_EMIT controller().changed();
  settle();

  const auto shownNames = [&] {
    QStringList names;
    for (const Product& product : counter->shownProducts()) names << product.name;
    return names;
  };
  EXPECT_EQ(shownNames(), (QStringList{"Bottled water", "cola", "Apple juice", "apple pie",
                                       "banana chips", "Gold ring"}));
  EXPECT_EQ(counter->categoryIds(), (QStringList{"All", "drinks", "jewellery", "snacks"}));

  // Ctrl+F, then type: the query; a chip: the category. Both apply.
  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(focused(), counter->barcodeBar()->searchInput());
  QTest::keyClicks(focused(), QStringLiteral("apple"));
  settle();
  EXPECT_EQ(shownNames(), (QStringList{"Apple juice", "apple pie"}));
  QTest::mouseClick(counter->categoryBar()->chip(QStringLiteral("drinks")), Qt::LeftButton);
  settle();
  EXPECT_EQ(shownNames(), QStringList{"Apple juice"});
  EXPECT_EQ(counter->barcodeBar()->resultCount(), 1);
  // "All" drops the category only.
  QTest::mouseClick(counter->categoryBar()->chip(QStringLiteral("All")), Qt::LeftButton);
  settle();
  EXPECT_EQ(shownNames(), (QStringList{"Apple juice", "apple pie"}));
  // Escape clears the query and goes back to the scan field.
  press(Qt::Key_Escape);
  EXPECT_EQ(counter->searchQuery(), QString());
  EXPECT_EQ(shownNames().size(), 6);
  EXPECT_EQ(focused(), scanInput());

  // The 2 s refocus waits while the cashier types in the search, and takes
  // the focus back once the typing pauses.
  press(Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(window->windowHandle(), 'c');
  settle();
  ASSERT_EQ(counter->searchQuery(), QStringLiteral("c"));
  page->tickFocus();
  EXPECT_EQ(focused(), counter->barcodeBar()->searchInput());
  clock.advanceMicroseconds(2'100'000);
  page->tickFocus();
  EXPECT_EQ(focused(), scanInput());
  press(Qt::Key_Escape);

  // A notification that changes nothing shown hands the grid nothing.
  const int updates = counter->gridUpdates();
  scan(QStringLiteral("COL"));
  EXPECT_EQ(counter->gridUpdates(), updates);
  EXPECT_EQ(cartQuantity(), 1);
}

// ---- Customers

TEST_F(CheckoutPageTest, TheCustomerSelectorOffersFourPicksOneAndAddsNewOnes) {
  openCounter();
  for (int i = 1; i <= 10; ++i) {
    controller().upsertCustomer(QStringLiteral("Akosua %1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("02440000%1").arg(i, 2, 10, QLatin1Char('0')));
  }
  settle();
  CustomerQuickSelector* selector = counter->customerSelector();
  AppTextField* search = selector->searchField();
  EXPECT_EQ(search->hint(), QStringLiteral("Walk-in or search customer"));
  EXPECT_FALSE(selector->clearButton()->isVisible());

  search->setFocus();
  QTest::keyClick(search, Qt::Key_Space);
  settle();
  EXPECT_FALSE(selector->matchList()->isVisible()) << "a blank searches nothing";
  search->clear();
  QTest::keyClicks(search, QStringLiteral("akosua"));
  settle();
  ASSERT_TRUE(selector->matchList()->isVisible());
  const std::vector<Customer> found = controller().findCustomers(QStringLiteral("akosua"));
  ASSERT_EQ(found.size(), 10u);
  ASSERT_EQ(selector->matchList()->count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(selector->matchList()->itemText(i), found[static_cast<std::size_t>(i)].displayLabel());
  }

  // Down opens the list; the arrows and Enter pick.
  QTest::keyClick(search, Qt::Key_Down);
  settle();
  ASSERT_EQ(focused(), selector->matchList()->view());
  QTest::keyClick(focused(), Qt::Key_Down);
  QTest::keyClick(focused(), Qt::Key_Return);
  settle();
  ASSERT_EQ(controller().selectedCustomer(), found[1]);
  EXPECT_EQ(search->text(), QString());
  EXPECT_FALSE(selector->matchList()->isVisible());
  EXPECT_EQ(search->hint(), QStringLiteral("Selected: ") + found[1].displayLabel());
  EXPECT_TRUE(selector->clearButton()->isVisible());
  QTest::mouseClick(selector->clearButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(controller().selectedCustomer(), std::nullopt);

  // The editor: its checks, a cancel, then a new customer selected at once.
  struct EditorCase {
    const char* name;
    QString customerName;
    QString email;
    QString error;  // empty: saved
  };
  QTest::mouseClick(selector->addButton(), Qt::LeftButton);
  auto* editor = waitForDialog<CustomerEditorDialog>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(focused(), editor->nameField());
  forEachCase<EditorCase>(
      {{"a blank name", "   ", "", "Customer name is required."},
       {"an e-mail without an at sign", "Yaw Darko", "yaw.example.com",
        "Enter a valid email or leave it blank."}},
      [&](const EditorCase& c) {
        SCOPED_TRACE(c.name);
        editor->nameField()->setText(c.customerName);
        editor->emailField()->setText(c.email);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        settle();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->errorText(), c.error);
      });
  QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
  backToWindow();
  EXPECT_EQ(controller().customers().size(), 10u);
  EXPECT_EQ(controller().selectedCustomer(), std::nullopt);

  QTest::mouseClick(selector->addButton(), Qt::LeftButton);
  editor = waitForDialog<CustomerEditorDialog>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->nameField()->text(), QString()) << "every opening starts empty";
  QTest::keyClicks(editor->nameField(), QStringLiteral(" Yaw Darko "));
  QTest::keyClick(editor->nameField(), Qt::Key_Return);
  EXPECT_EQ(focused(), editor->phoneField());
  QTest::keyClicks(editor->phoneField(), QStringLiteral("0207771234"));
  editor->emailField()->setText(QStringLiteral("   "));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  EXPECT_FALSE(editor->isVisible()) << editor->errorText().toStdString();
  backToWindow();
  const std::optional<Customer> selected = controller().selectedCustomer();
  ASSERT_TRUE(selected.has_value());
  EXPECT_EQ(selected->name, QStringLiteral("Yaw Darko"));
  EXPECT_EQ(selected->email, std::nullopt);
  EXPECT_EQ(search->hint(), QStringLiteral("Selected: Yaw Darko — 0207771234"));

  // The sale records the customer.
  page->tickFocus();
  scan(QStringLiteral("RING"));
  press(Qt::Key_F4);
  ReceiptPreviewDialog* preview = waitForDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(controller().sales().front().customerId, selected->id);
  preview->reject();
  settle();
}

TEST_F(CheckoutPageTest, AFailingCustomerSaveStaysInTheEditorWithItsReasonAndSelectsNothing) {
  openCounter();
  SQLite::Database& db = Access::store(controller()).connection();
  db.exec(
      "CREATE TRIGGER refuse_customers BEFORE INSERT ON customers "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  QTest::mouseClick(counter->customerSelector()->addButton(), Qt::LeftButton);
  auto* editor = waitForDialog<CustomerEditorDialog>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor->nameField(), QStringLiteral("Yaw Darko"));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(editor->errorText().contains(QStringLiteral("disk is full")))
      << editor->errorText().toStdString();
  EXPECT_EQ(controller().selectedCustomer(), std::nullopt);
  EXPECT_TRUE(controller().customers().empty());
  editor->reject();
  settle();
}

// ---- Layout and looks

TEST_F(CheckoutPageTest, TheCartPanelIs448WideBelow1700AndThen500) {
  openCounter();
  CounterScanField otherField;
  CheckoutPage wide(controller(), otherField);
  forEachCase<std::pair<int, int>>({{1699, 448}, {1700, 500}, {1200, 448}},
                                   [&](const std::pair<int, int>& c) {
                                     wide.resize(c.first, 800);
                                     wide.show();
                                     settle();
                                     EXPECT_EQ(wide.cartPanel()->width(), c.second) << c.first;
                                   });
}

TEST_F(CheckoutPageTest, Screenshots) {
  openCounter();
  stock("water", "Bottled water 750ml", "WAT", "drinks", 2, 24, true);
  stock("sugar", "Sugar 1kg", "SUG", "groceries", 12, 0);
  stock("rice", "Imported rice 5kg bag", "RICE", "groceries", 85, 12);
  stock("milk", "Fresh milk 1L", "MILK", "groceries", 9.75, 8);
  Q_EMIT controller().changed();
  ByteKeepingPrinter printer;
  useNetworkPrinter(printer.port());
  const Customer ama = controller().upsertCustomer(QStringLiteral("Ama Owusu"),
                                                   QStringLiteral("0244123456"));
  settle();
  for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
    SCOPED_TRACE(suffix.toStdString());
    window->resize(size);
    controller().clearCart();
    controller().selectCustomer(std::nullopt);
    page->tickFocus();
    shot(QStringLiteral("checkout_page_empty") + suffix + ".png");
    page->tickFocus();

    scan(QStringLiteral("RING"));
    scan(QStringLiteral("WAT"));
    scan(QStringLiteral("WAT"));
    controller().selectCustomer(ama);
    settle();
    shot(QStringLiteral("checkout_page_cart_with_customer") + suffix + ".png");

    // A blocked card: the sugar is out of stock and cannot be added.
    const QRect sugar = counter->productGrid()->partRect(QStringLiteral("product-card-add-button-sugar"));
    if (!sugar.isEmpty()) {
      QTest::mouseClick(counter->productGrid()->view()->viewport(), Qt::LeftButton, {},
                        sugar.center());
    }
    QTest::mouseClick(counter->categoryBar()->chip(QStringLiteral("groceries")), Qt::LeftButton);
    settle();
    shot(QStringLiteral("checkout_page_blocked_card") + suffix + ".png");
    QTest::mouseClick(counter->categoryBar()->chip(QStringLiteral("All")), Qt::LeftButton);

    // A customer search under way, and the customer editor.
    AppTextField* search = counter->customerSelector()->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("ama"));
    settle();
    shot(QStringLiteral("checkout_page_customer_search") + suffix + ".png");
    search->clear();
    QTest::mouseClick(counter->customerSelector()->addButton(), Qt::LeftButton);
    auto* editor = waitForDialog<CustomerEditorDialog>();
    ASSERT_NE(editor, nullptr);
    editor->emailField()->setText(QStringLiteral("ama.example.com"));
    QTest::keyClicks(editor->nameField(), QStringLiteral("Ama Serwaa"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(editor->errorText(), QStringLiteral("Enter a valid email or leave it blank."));
    settle();
    testing::saveShotWithDialog(window.get(), editor,
                                QStringLiteral("checkout_page_customer_editor") + suffix + ".png");
    editor->reject();
    backToWindow();

    page->tickFocus();
    clock.advanceSeconds(1);  // each sale its own time, so the newest is the new one
    press(Qt::Key_F4);
    ReceiptPreviewDialog* preview = waitForDialog<ReceiptPreviewDialog>();
    ASSERT_NE(preview, nullptr) << controller().statusMessage().toStdString();
    settle();
    testing::saveShotWithDialog(window.get(), preview,
                                QStringLiteral("checkout_page_preview") + suffix + ".png");
    preview->reject();
    backToWindow();
  }
}

}  // namespace
}  // namespace velmorant
