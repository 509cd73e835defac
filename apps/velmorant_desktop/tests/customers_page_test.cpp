// The retail customers page in the real shell over a real shop: customers
// and sales made through the controller (a name-only sale as a sync brings
// it), driven by keys and clicks: find a customer, review the linked
// receipts, put the customer on the sale, export what is shown.

#include "scripted_file_prompts.h"
#include "shell_window_fixture.h"

#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/empty_state.h"
#include "features/customers/customer_csv_service.h"
#include "features/customers/customer_detail_panel.h"
#include "features/customers/customer_list.h"
#include "features/customers/customers_page.h"

#include "support/local_zone.h"

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::waitForTask;

// The texts a widget shows, its own labels and those inside it.
QStringList customersTexts(const QWidget* widget) {
  QStringList texts;
  // A null widget gives an empty list, so a failed findChild lookup makes the caller's contains
  // check fail instead of crashing the test.
  if (widget == nullptr) return texts;
  // The elided labels come first and the plain ones after them, so the result does not follow the
  // order on screen. Callers ask only whether a text is present.
  for (const ElidedLabel* label : widget->findChildren<ElidedLabel*>()) texts << label->text();
  for (const QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// Each test calls openCustomers first: it fills the page pointer, the customers and the sales that
// the other helpers and checks read. The helpers then work through the live page, so what they
// report is what the page holds at that moment. Helpers that use ASSERT return void, because the
// macro leaves its function with a bare return.
class CustomersPageTest : public testing::ShellWindowTest {
 protected:
  // The owner's shop with three customers and their sales, the owner signed
  // in and the customers route open.
  void openCustomers() {
    // The order matters: the shop must exist before the window opens on the same terminal, and the
    // owner signs in before customers and sales are made in the owner's name.
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    controller().updateStockAlertSettings(false, 30);
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin));
    settle();
    // The returned records are kept because later checks need their ids, and the export test
    // compares the file with these same records.
    ama = controller().upsertCustomer(QStringLiteral("Ama Owusu"), QStringLiteral("0244 123 456"),
                                      QStringLiteral("ama@owusu.example"),
                                      QStringLiteral("12 Palm Street, Accra"));
    // Efua has no phone or address and Kofi no e-mail, so the contact lines and the search also
    // meet empty fields.
    efua = controller().upsertCustomer(QStringLiteral("Efua Addo"), std::nullopt,
                                       QStringLiteral("efua@addo.example"));
    kofi = controller().upsertCustomer(QStringLiteral("kofi Mensah"), QStringLiteral("0209988776"),
                                       std::nullopt, QStringLiteral("Adum, Kumasi"));
    // The sales are made before the route opens, so the page starts with its receipts already
    // there.
    trade();
    page->openRoute(VelmorantShellRoute::customerRecords);
    settle();
    ASSERT_EQ(page->currentScreenKey(), QStringLiteral("customers_page"));
    // The cast gives null when the current screen is of another type, and the check after it stops
    // the setup there.
    customers = qobject_cast<CustomersPage*>(page->currentScreen());
    ASSERT_NE(customers, nullptr);
  }

  // Ama buys a 50 cedi item and returns it; a synced sale names Efua
  // without an id, in other case and with blanks; another names Efua but
  // carries Kofi's id.
  void trade() {
    ASSERT_TRUE(waitForTask(controller().saveOrUpdateProduct(
        {.name = QStringLiteral("Kente scarf"), .category = QStringLiteral("General"),
         .unitPrice = 50, .costPrice = 30, .stockOnHand = 10})))
        << controller().statusMessage().toStdString();
    // Taking the front product relies on no other product standing ahead of the scarf in this
    // shop.
    const Product scarf = controller().products().front();
    // The clock moves a minute before each sale, refund and synced sale. Their times therefore
    // differ, and "newest first" has one right answer.
    clock.advanceSeconds(60);
    // The customer goes on the sale before it is completed, which is how the stored sale gets
    // Ama's id.
    controller().selectCustomer(ama);
    controller().addToCart(scarf);
    waitForTask(controller().completeCashSale(PaymentMethod::cash, std::nullopt));
    // Without a latest sale this gives an empty Sale, so the id check below fails with the
    // controller's status message rather than on an empty optional.
    amaSale = controller().latestSale().value_or(Sale{});
    ASSERT_EQ(amaSale.customerId, ama.id) << controller().statusMessage().toStdString();
    clock.advanceSeconds(60);
    waitForTask(controller().refundSale(amaSale.id));
    // A refund is a sale record of its own that points back through originalSaleId. Ama therefore
    // ends with two receipts, not one changed receipt.
    amaRefund = controller().latestSale().value_or(Sale{});
    ASSERT_EQ(amaRefund.originalSaleId, amaSale.id);
    saveSyncedSale(QStringLiteral("sale_efua_by_name"), 30, std::nullopt,
                   QStringLiteral("  efua ADDO "));
    saveSyncedSale(QStringLiteral("sale_kofi_named_efua"), 12, kofi.id,
                   QStringLiteral("Efua Addo"));
  }

  // Writes the sale straight into the repository, past the cart and checkout, since those would
  // not produce a name without an id or a name that disagrees with the id. The tenant, store,
  // branch and device come from the controller's sync context, so the sale belongs to the open
  // shop.
  void saveSyncedSale(const QString& id, double total, std::optional<QString> customerId,
                      QString customerName) {
    // Stepping the clock here makes each synced sale newer than everything saved before it.
    clock.advanceSeconds(60);
    const SyncContext& scope = controller().syncContext();
    Access::repository(controller())
        .saveSale(Sale{.id = id,
                       .tenantId = scope.tenantId,
                       .storeId = scope.storeId,
                       .branchId = scope.branchId,
                       .deviceId = scope.deviceId,
                       .operatorId = QStringLiteral("user_owner"),
                       .totalAmount = total,
                       .createdAt = clock.now(),
                       .status = SaleStatus::completed,
                       .customerId = std::move(customerId),
                       .customerName = std::move(customerName)});
  }

  // Names in the order the page shows them, after the search has been applied.
  QStringList shownNames() const {
    QStringList names;
    for (const Customer& customer : customers->shownCustomers()) names << customer.name;
    return names;
  }
  // This is the customer on display, which can differ from selectedCustomerId while a search hides
  // the chosen one. An empty string means that nobody is shown.
  QString shownId() const {
    return customers->shownCustomer() ? customers->shownCustomer()->id : QString();
  }
  QStringList receiptIds() const {
    QStringList ids;
    for (const Sale& sale : customers->linkedReceipts()) ids << sale.id;
    return ids;
  }
  // The values come in tile order: all customers, customers shown, linked receipts, and the value
  // of those receipts. With three customers and a search that matches none they read 3, 0, 0 and
  // GHS 0.00.
  QStringList tileValues() const {
    QStringList values;
    for (const CompactMetricTile* tile : customers->metricTiles()) values << tile->data().value;
    return values;
  }
  CompactFilterSearchField* searchField() const {
    return customers->searchRail()->searchField();
  }
  // Replaces the whole search text as a user would. Select all and Backspace empty the field
  // first, so an empty text types nothing more and simply clears the search.
  void search(const QString& text) {
    // Keyboard focus and shortcuts depend on an active window, so the shop window is made active
    // when no window is.
    if (QApplication::activeWindow() == nullptr) QApplication::setActiveWindow(window.get());
    searchField()->setFocus();
    searchField()->selectAll();
    QTest::keyClick(searchField(), Qt::Key_Backspace);
    QTest::keyClicks(searchField(), text);
    settle();
  }
  // Sends one key to the target and lets its effects finish before returning, so callers can check
  // the result on the next line.
  void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}) {
    if (QApplication::activeWindow() == nullptr) QApplication::setActiveWindow(window.get());
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    settle();
  }
  void clickRow(const Customer& customer) {
    CustomerList* list = customers->customerList();
    // A row is known by one key when wide and by another when stacked. The key must be built for
    // the arrangement the model has now, or the lookup finds no row.
    const QString key = list->model().wideRows() ? customerRowSplitKey(customer.id)
                                                 : customerRowStackKey(customer.id);
    // No rectangle means the customer has no row under that key, for example when a search hides
    // it. The check reports the key that was tried.
    const std::optional<QRect> rect = list->rectForKey(key);
    ASSERT_TRUE(rect.has_value()) << key.toStdString();
    // The click goes to the viewport, because an item view receives its mouse events there and not
    // on its frame.
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, rect->center());
    settle();
  }
  QString barText() const { return MessageBar::of(window.get())->text(); }
  // The window keeps the new size afterwards, so later steps in the same test run in that layout.
  // The name "no_match" at 1366 by 768 gives customers_no_match_1366x768.png.
  void shotAt(const QString& name, int width, int height) {
    window->resize(width, height);
    shot(QStringLiteral("customers_%1_%2x%3.png").arg(name).arg(width).arg(height));
  }

  // The page is taken from the window and not owned here. It is null until openCustomers has
  // reached it.
  CustomersPage* customers = nullptr;
  Customer ama;
  Customer efua;
  Customer kofi;
  Sale amaSale;
  Sale amaRefund;
};

TEST_F(CustomersPageTest, TheSearchFindsNamePhoneAndEmailAndTheSelectionFallsBackAndReturns) {
  openCustomers();
  EXPECT_EQ(shownNames(), (QStringList{"Ama Owusu", "Efua Addo", "kofi Mensah"}));
  EXPECT_EQ(shownId(), ama.id);
  struct Case {
    QString query;
    QStringList names;
  };
  // "123 4" matches inside "0244 123 456" with its blank, and "99887" inside "0209988776". Blanks
  // around a query and letter case do not count, a query of blanks alone filters nothing, and the
  // address is not searched, so "Palm Street" and "kumasi" find nobody.
  forEachCase<Case>({{QStringLiteral("123 4"), {"Ama Owusu"}},
                     {QStringLiteral("99887"), {"kofi Mensah"}},
                     {QStringLiteral("  EFUA@ADDO "), {"Efua Addo"}},
                     {QStringLiteral("KOFI"), {"kofi Mensah"}},
                     {QStringLiteral("Palm Street"), {}},
                     {QStringLiteral("kumasi"), {}},
                     {QStringLiteral("   "), {"Ama Owusu", "Efua Addo", "kofi Mensah"}}},
                    [&](const Case& c) {
                      search(c.query);
                      // The page keeps the text exactly as typed, outer blanks included. They are
                      // ignored only for the matching.
                      EXPECT_EQ(customers->searchText(), c.query);
                      EXPECT_EQ(shownNames(), c.names) << c.query.toStdString();
                    });

  // Kofi chosen with the keys: Ctrl+L, then down twice.
  search(QString());
  press(searchField(), Qt::Key_L, Qt::ControlModifier);
  QListView* view = customers->customerList()->listView();
  ASSERT_TRUE(view->hasFocus());
  // The keys start from Ama in the first row, so two steps pass Efua and land on Kofi.
  press(view, Qt::Key_Down);
  press(view, Qt::Key_Down);
  EXPECT_EQ(customers->selectedCustomerId(), kofi.id);
  // Filtered out, the first shown stands in; back in sight, Kofi returns.
  search(QStringLiteral("ama"));
  EXPECT_EQ(shownId(), ama.id);
  EXPECT_EQ(customers->selectedCustomerId(), kofi.id);
  // The header's object name carries the key part of its customer's id, which shows that the panel
  // itself was redrawn for Ama while Kofi is still the remembered choice.
  EXPECT_EQ(customers->detailPanel()->header()->box()->objectName().contains(
                customerRowKeyPart(ama.id)),
            true);
  // All three names contain an "o" when case is ignored. Kofi stands last among them, so showing
  // him proves the remembered choice came back and not the fallback to the first row.
  search(QStringLiteral("o"));
  EXPECT_EQ(shownId(), kofi.id);

  // No match: both empty states, zero tiles, export rests (Ctrl+E too).
  testing::ScriptedFilePrompts prompts;
  search(QStringLiteral("nobody here"));
  EXPECT_TRUE(customers->customerList()->showsEmptyState());
  EXPECT_TRUE(customersTexts(customers->customerList()->emptyState())
                  .contains(QStringLiteral("No customers found")));
  EXPECT_TRUE(customers->detailPanel()->showsEmptyState());
  EXPECT_TRUE(customersTexts(customers->detailPanel()->findChild<EmptyState*>())
                  .contains(QStringLiteral("Select a customer")));
  // The first tile still says 3 because it counts every customer whatever the search. The other
  // three follow what is shown.
  EXPECT_EQ(tileValues(), (QStringList{"3", "0", "0", "GHS 0.00"}));
  EXPECT_FALSE(customers->searchRail()->exportButton()->isEnabled());
  // The shortcut does not pass through the button, so it gets its own check that no save prompt is
  // asked for.
  press(searchField(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(prompts.saveRequests().isEmpty());
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{800, 600}}) {
    shotAt(QStringLiteral("no_match"), width, height);
  }
  // The clear button brings everyone back.
  QTest::mouseClick(searchField()->clearButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(shownNames().size(), 3);
  // Kofi is still the choice even after a search that left nobody to show.
  EXPECT_EQ(shownId(), kofi.id);
}

// A sale that carries a customer id is linked by that id alone, and the name is compared only when
// there is no id. So the sale of 12 goes to Kofi and Efua stays at 30. Refunds add their size to
// the linked value: 50 and 50 make 100, not 0.
TEST_F(CustomersPageTest, LinkedReceiptsFollowTheIdOrElseTheNameAndCountTheirSizes) {
  openCustomers();
  struct Case {
    const Customer* customer;
    QStringList receipts;  // newest first
    QString linkedValue;
    QStringList amounts;
  };
  forEachCase<Case>(
      {
          // The sale of 50 and its refund: two receipts worth 100.
          {&ama, {amaRefund.id, amaSale.id}, QStringLiteral("GHS 100.00"),
           {QStringLiteral("GHS 50.00"), QStringLiteral("GHS 50.00")}},
          // By name alone, whatever the case and blanks; not the sale that
          // carries Kofi's id under Efua's name.
          {&efua, {QStringLiteral("sale_efua_by_name")}, QStringLiteral("GHS 30.00"),
           {QStringLiteral("GHS 30.00")}},
          {&kofi, {QStringLiteral("sale_kofi_named_efua")}, QStringLiteral("GHS 12.00"),
           {QStringLiteral("GHS 12.00")}},
      },
      [&](const Case& c) {
        clickRow(*c.customer);
        EXPECT_EQ(shownId(), c.customer->id);
        EXPECT_EQ(receiptIds(), c.receipts);
        // No search is active, so the first two tiles both say 3 for each customer. Only the
        // receipt count and the value change with the row clicked.
        EXPECT_EQ(tileValues(), (QStringList{"3", "3", QString::number(c.receipts.size()),
                                             c.linkedValue}));
        QStringList amounts;
        for (const QString& id : c.receipts) {
          // The label is looked up by the receipt's own key, so each amount is proven to stand on
          // the right receipt and not merely somewhere in the panel.
          const auto* amount =
              customers->detailPanel()->findChild<ElidedLabel*>(customerReceiptAmountKey(id));
          ASSERT_NE(amount, nullptr) << id.toStdString();
          amounts << amount->text();
        }
        EXPECT_EQ(amounts, c.amounts);
      });

  // Ama's details: her contact lines, then the receipts with their times
  // in local time.
  const testing::LocalZone zone("<+02>-2");
  clickRow(ama);
  // The pointer is used again after other customers are clicked, so the page has to refill this
  // one panel and not replace it.
  CustomerDetailPanel* detail = customers->detailPanel();
  EXPECT_EQ(detail->contactLines(), (QStringList{"0244 123 456", "ama@owusu.example",
                                                 "12 Palm Street, Accra"}));
  ASSERT_EQ(detail->receiptRows().size(), 2);
  QStringList times;
  // The front row is the refund, the newer of Ama's two receipts. Its 11:22 on screen is 09:22 UTC
  // plus the two hours of the zone.
  for (const ElidedLabel* label : detail->receiptRows().front()->findChildren<ElidedLabel*>()) {
    times << label->text();
  }
  EXPECT_TRUE(times.contains(QStringLiteral("02/03/2026 11:22"))) << times.join('|').toStdString();
  // Efua has no phone or address: one line.
  clickRow(efua);
  EXPECT_EQ(detail->contactLines(), QStringList{"efua@addo.example"});

  // A customer without sales.
  const Customer yaw = controller().upsertCustomer(QStringLiteral("Yaw Darko"));
  settle();
  clickRow(yaw);
  EXPECT_TRUE(receiptIds().isEmpty());
  EXPECT_NE(detail->findChild<ElidedLabel*>(QStringLiteral("customerNoReceipts")), nullptr);
  EXPECT_EQ(tileValues(), (QStringList{"4", "4", "0", "GHS 0.00"}));
}

TEST_F(CustomersPageTest, UseCustomerInCurrentSaleAttachesTheShownCustomer) {
  openCustomers();
  // Ama was put on a sale during setup, so this also shows that she did not stay selected after
  // it. Otherwise the checks below would not start from an empty selection.
  ASSERT_FALSE(controller().selectedCustomer().has_value());
  clickRow(efua);
  QToolButton* use = customers->detailPanel()->header()->useButton();
  EXPECT_EQ(use->accessibleName(), QStringLiteral("Use customer in current sale"));
  QTest::mouseClick(use, Qt::LeftButton);
  settle();
  ASSERT_TRUE(controller().selectedCustomer().has_value());
  EXPECT_EQ(controller().selectedCustomer()->id, efua.id);
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Customer selected: Efua Addo"));

  // Ctrl+U from the list uses the one shown.
  press(searchField(), Qt::Key_L, Qt::ControlModifier);
  // The list goes on from the clicked row, so one step down from Efua reaches Kofi.
  press(customers->customerList()->listView(), Qt::Key_Down);
  EXPECT_EQ(shownId(), kofi.id);
  press(customers->customerList()->listView(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(controller().selectedCustomer()->id, kofi.id);
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Customer selected: kofi Mensah"));

  // Tab from the list reaches the button; Space presses it.
  press(customers->customerList()->listView(), Qt::Key_Up);
  EXPECT_EQ(shownId(), efua.id);
  press(customers->customerList()->listView(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), customers->detailPanel()->header()->useButton())
      << QApplication::focusWidget()->objectName().toStdString();
  shotAt(QStringLiteral("use_button_focus"), 1366, 768);
  press(customers->detailPanel()->header()->useButton(), Qt::Key_Space);
  EXPECT_EQ(controller().selectedCustomer()->id, efua.id);

  // While the controller works the button rests.
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> held = testing::holdBusy(controller(), gate);
  // The busy state needs a turn of the event loop to reach the button.
  settle();
  EXPECT_FALSE(customers->detailPanel()->header()->useButton()->isEnabled());
  gate.open();
  // The held work is awaited to its end before the button is checked again, so nothing is left
  // running when the test finishes.
  waitForTask(std::move(held));
  settle();
  EXPECT_TRUE(customers->detailPanel()->header()->useButton()->isEnabled());
}

TEST_F(CustomersPageTest, ExportWritesOnlyTheShownCustomersAndSaysWhenItCannot) {
  openCustomers();
  testing::ScriptedFilePrompts prompts;
  search(QStringLiteral("a@"));  // Ama's and Efua's e-mails
  ASSERT_EQ(shownNames(), (QStringList{"Ama Owusu", "Efua Addo"}));

  // Cancelled: nothing written, nothing said.
  MessageBar::of(window.get())->dismiss();
  // No answer has been set for the save prompt yet, and that is what makes this request end as
  // cancelled.
  customers->searchRail()->exportButton()->click();
  settle();
  ASSERT_EQ(prompts.saveRequests().size(), 1);
  const FilePromptRequest& asked = prompts.saveRequests().front();
  EXPECT_EQ(asked.title, QStringLiteral("Export customer list"));
  EXPECT_EQ(asked.extensions, QStringList{QStringLiteral("csv")});
  // The expected name is built from the test clock, so the page must take its time from that same
  // clock for the two to agree.
  EXPECT_EQ(asked.suggestedName, customersExportFileName(clock.now()));
  EXPECT_TRUE(asked.suggestedName.startsWith(QStringLiteral("velmorant_customer_list_2026-03-02T")))
      << asked.suggestedName.toStdString();
  EXPECT_FALSE(MessageBar::of(window.get())->isShowing());

  // Written over an older file, by Ctrl+E.
  const QString path = dir.filePath(QStringLiteral("customers.csv"));
  {
    // The old file lives in its own block, so it is flushed and closed before the export opens the
    // same path. Its extra length would leave a tail behind if the export did not cut the file
    // first.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older export that is longer than the new one will be, by a good margin....\n"
              "................................................................................\n"
              "................................................................................\n");
  }
  // The answer has to be in place before the keys are pressed, since the prompt is answered while
  // the press is being handled.
  prompts.answerSave(path);
  press(searchField(), Qt::Key_E, Qt::ControlModifier);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString csv = QString::fromUtf8(file.readAll());
  // The file must equal the service's output for the two customers in the order shown. Any
  // leftover of the old text would break the equality.
  EXPECT_EQ(csv, CustomerCsvService::exportCustomers({ama, efua}));
  EXPECT_EQ(csv.count(QLatin1Char('\n')), 3);
  EXPECT_FALSE(csv.contains(QStringLiteral("Mensah")));
  EXPECT_EQ(barText(), QStringLiteral("Exported 2 customer record(s)."));

  // A folder that is not there: the message says so and no file appears.
  const QString nowhere = dir.filePath(QStringLiteral("missing/customers.csv"));
  // Opening a file for writing does not create its folder, so this path fails at the write and not
  // at the prompt.
  prompts.answerSave(nowhere);
  customers->searchRail()->exportButton()->click();
  settle();
  EXPECT_TRUE(barText().startsWith(QStringLiteral("Export failed: "))) << barText().toStdString();
  EXPECT_TRUE(barText().contains(QStringLiteral("Could not write"))) << barText().toStdString();
  EXPECT_FALSE(QFile::exists(nowhere));

  // While the controller works the export asks for nothing.
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> held = testing::holdBusy(controller(), gate);
  settle();
  // The count is taken after the earlier exports, so the check below looks only at what Ctrl+E
  // adds while the controller is busy.
  const qsizetype before = prompts.saveRequests().size();
  EXPECT_FALSE(customers->searchRail()->exportButton()->isEnabled());
  press(searchField(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(prompts.saveRequests().size(), before);
  gate.open();
  waitForTask(std::move(held));
  settle();
  EXPECT_TRUE(customers->searchRail()->exportButton()->isEnabled());
}

// Each part picks its arrangement from its own width, not the window's, and shows the choice in
// its object name or row key. The cases stand on both sides of each limit, such as 1039 and 1040
// for the workspace, so a limit moved by one pixel fails.
TEST_F(CustomersPageTest, ArrangementsFollowTheirWidthsAndScreensAreRendered) {
  openCustomers();
  struct Width {
    int width;
    QString key;
  };
  // The workspace by its own width, and the detail panel's width.
  QWidget* workspace = customers->workspace();
  forEachCase<Width>({{1039, QStringLiteral("customers_management_compact_workspace")},
                      {1040, QStringLiteral("customers_management_split_workspace")},
                      {1160, QStringLiteral("customers_management_split_workspace")}},
                     [&](const Width& w) {
                       // The part is resized directly and read at once. Processing events in
                       // between could let the surrounding layout give it back its own width.
                       workspace->resize(w.width, 600);
                       EXPECT_EQ(workspace->objectName(), w.key);
                     });
  workspace->resize(1159, 600);
  EXPECT_EQ(customers->detailPanel()->width(), 320);
  workspace->resize(1160, 600);
  EXPECT_EQ(customers->detailPanel()->width(), 360);
  // At 900 the workspace is stacked, and the detail panel's fixed measure is now its height, which
  // depends on the workspace height: 220 at 600 and 168 at 400.
  workspace->resize(900, 600);
  EXPECT_EQ(customers->detailPanel()->height(), 220);
  workspace->resize(900, 400);
  EXPECT_EQ(customers->detailPanel()->height(), 168);

  // The search and export panel.
  BreakpointBox* rail = customers->searchRail()->box();
  forEachCase<Width>({{419, QStringLiteral("customers_search_export_compact_stack")},
                      {420, QStringLiteral("customers_search_export_split_row")}},
                     [&](const Width& w) {
                       rail->resize(w.width, 80);
                       EXPECT_EQ(rail->objectName(), w.key);
                     });

  // List rows: their keys come through the model.
  CustomerListModel& model = customers->customerList()->model();
  // The same index is read again after each width change, so setRowWidth must keep the rows in
  // place. A model reset would make this index stale.
  const QModelIndex first = model.index(model.rowOfCustomer(ama.id));
  forEachCase<Width>({{419, customerRowStackKey(ama.id)}, {420, customerRowSplitKey(ama.id)}},
                     [&](const Width& w) {
                       model.setRowWidth(w.width);
                       EXPECT_EQ(first.data(CustomerListModel::RowKeyRole).toString(), w.key);
                     });
  settle();

  // The detail header and a receipt row.
  BreakpointBox* header = customers->detailPanel()->header()->box();
  forEachCase<Width>({{319, customerDetailHeaderStackKey(ama.id)},
                      {320, customerDetailHeaderSplitKey(ama.id)}},
                     [&](const Width& w) {
                       header->resize(w.width, 60);
                       EXPECT_EQ(header->objectName(), w.key);
                     });
  // Ama is still the one shown, as the first row with no other choice made, so the front receipt
  // is her refund.
  BreakpointBox* receipt = customers->detailPanel()->receiptRows().front()->box();
  forEachCase<Width>({{319, customerReceiptStackKey(amaRefund.id)},
                      {320, customerReceiptSplitKey(amaRefund.id)}},
                     [&](const Width& w) {
                       receipt->resize(w.width, 60);
                       EXPECT_EQ(receipt->objectName(), w.key);
                     });

  // Key parts.
  struct Part {
    QString id;
    QString part;
  };
  // Letters become lower case, each run of other signs becomes one underscore, and underscores at
  // the ends are dropped. So "__Sale..7__" gives "sale_7", and "+++" leaves nothing and falls back
  // to "customer".
  forEachCase<Part>({{QStringLiteral("cust_ABC-12"), QStringLiteral("cust_abc_12")},
                     {QStringLiteral("__Sale..7__"), QStringLiteral("sale_7")},
                     {QStringLiteral("+++"), QStringLiteral("customer")}},
                    [](const Part& p) { EXPECT_EQ(customerRowKeyPart(p.id), p.part); });
  // Receipt keys have a fallback word of their own: "--" leaves nothing, so "receipt" takes its
  // place between "customer_receipt_" and "_amount".
  EXPECT_EQ(customerReceiptAmountKey(QStringLiteral("--")), QStringLiteral("customer_receipt_receipt_amount"));

  clickRow(ama);
  for (const auto& [width, height] :
       {std::pair{1366, 768}, std::pair{1024, 700}, std::pair{800, 600}}) {
    shotAt(QStringLiteral("receipts"), width, height);
  }
  // The narrower split: the detail panel 320 wide stacks its header and rows.
  shotAt(QStringLiteral("detail_320"), 1200, 768);
  // Narrow rows and search panel, as a small window would show them.
  {
    // This list stands alone, outside the page, so its width of 400 is not changed by the page's
    // layout. Being under 420, it must use the stacked row keys and offer no split ones.
    CustomerList list;
    list.refresh({.customers = customers->shownCustomers(), .selectedId = efua.id, .onSelect = {}});
    list.resize(400, 260);
    list.show();
    settle();
    EXPECT_FALSE(list.model().wideRows());
    EXPECT_TRUE(list.rectForKey(customerRowStackKey(efua.id)).has_value());
    EXPECT_FALSE(list.rectForKey(customerRowSplitKey(efua.id)).has_value());
    EXPECT_TRUE(list.grab().save(testing::screenshotPath(QStringLiteral("customers_narrow_rows_400.png"))));
    CustomerSearchExportRail narrowRail;
    // Export is switched on by hand here, as no page is there to do it, so the picture shows the
    // button in its usual state.
    narrowRail.setCanExport(true);
    narrowRail.resize(400, 120);
    narrowRail.show();
    settle();
    EXPECT_EQ(narrowRail.box()->objectName(), QStringLiteral("customers_search_export_compact_stack"));
    EXPECT_TRUE(narrowRail.grab().save(testing::screenshotPath(QStringLiteral("customers_narrow_rail_400.png"))));
  }
  // The bottom of the stacked page, where the detail sits.
  window->resize(800, 600);
  // The scroll range must be worked out for the new size first, or the maximum read below would
  // belong to the former layout.
  settle();
  customers->scrollArea()->verticalScrollBar()->setValue(
      customers->scrollArea()->verticalScrollBar()->maximum());
  shot(QStringLiteral("customers_scrolled_800x600.png"));
}

}  // namespace
}  // namespace velmorant
