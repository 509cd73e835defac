// The owner reports page on the report-center route of the real shell, over
// a shop set up by its owner: products saved, sales made and refunded at the
// counter and shifts opened and closed, all through the controller; driven
// by clicks and keys, its exports written to real files.

#include "features/reports/owner_reports_page.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "core_domain/errors.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/compact_metric_strip.h"
#include "features/reports/close_shift_dialog.h"
#include "features/reports/owner_report_components.h"
#include "features/reports/report_range_picker.h"
#include "scripted_file_prompts.h"
#include "shell_window_fixture.h"

#include "support/local_zone.h"
#include "support/screenshot_dir.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/status_badge.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::waitForTask;
using Input = VelmorantController::ProductInput;
using Access = VelmorantControllerTestAccess;

// Holds the shop, the page under test and the records made by trade(). A test calls openReports()
// first, since it sets the page pointer that the other helpers use, and then trade() when it needs
// figures. The helpers let the window settle before they return, so a check can follow at once.
class OwnerReportsPageTest : public testing::ShellWindowTest {
 protected:
  // The owner's shop, the window over it and the reports page, with the
  // operator of `pin` signed in (the sign-in opens the operator's shift).
  void openReports(const QString& pin = kOwnerPin) {
    // The shop is made first and the window opened over it with the same environment. Signing in
    // comes last, because it needs the window's controller and page.
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    controller().updateStockAlertSettings(false, 30);
    signInWith(pin);
  }

  // Also used to change operators after a logout. It fetches the page pointer anew, as the earlier
  // page need not be the one now shown. A failed ASSERT leaves this helper but not the test that
  // called it.
  void signInWith(const QString& pin) {
    ASSERT_TRUE(controller().authenticateByPin(pin)) << controller().statusMessage().toStdString();
    settle();
    page->openRoute(VelmorantShellRoute::reportCenter);
    settle();
    ASSERT_EQ(page->currentScreenKey(), QStringLiteral("reports_page"));
    reports = qobject_cast<ReportsPage*>(page->currentScreen());
    ASSERT_NE(reports, nullptr);
  }

  Product saveProduct(Input input) {
    // The name is kept before the input is moved away. It is trimmed because the product is looked
    // up afterwards by the name it was saved under. The first match is returned, so names in a
    // test should differ.
    const QString name = input.name.trimmed();
    EXPECT_TRUE(waitForTask(controller().saveOrUpdateProduct(std::move(input))))
        << controller().statusMessage().toStdString();
    settle();
    for (const Product& product : controller().products()) {
      if (product.name == name) return product;
    }
    ADD_FAILURE() << "no product " << name.toStdString();
    return {};
  }

  // A sale at the counter of `quantity` of each product, paid by `method`.
  Sale sell(const std::vector<std::pair<Product, int>>& lines, PaymentMethod method) {
    // A minute passes before each sale, so no two of them carry the same time.
    clock.advanceSeconds(60);
    for (const auto& [product, quantity] : lines) {
      // One call for each unit: a quantity of 2 puts the product in the cart twice, as two taps at
      // the counter would.
      for (int i = 0; i < quantity; ++i) controller().addToCart(product);
    }
    waitForTask(controller().completeCashSale(method));
    settle();
    const std::optional<Sale> sale = controller().latestSale();
    EXPECT_TRUE(sale.has_value()) << controller().statusMessage().toStdString();
    // Without a sale the failure is already recorded, and an empty Sale lets the test go on to its
    // other checks.
    return sale.value_or(Sale{});
  }

  // Rice, oil, sugar and a tray, then three sales and one refund.
  void trade() {
    // The figures the tests expect rest on the prices and stock given here. A change to one of
    // them moves the totals, the expected cash and the stock review count.
    rice = saveProduct({.name = QStringLiteral("Rice 5kg"),
                        .category = QStringLiteral("General"),
                        .unitPrice = 85,
                        .costPrice = 60,
                        .stockOnHand = 12,
                        .restockAlertLevel = 4});
    oil = saveProduct({.name = QStringLiteral("Palm oil 1L"),
                       .category = QStringLiteral("General"),
                       .unitPrice = 30,
                       .costPrice = 20,
                       .stockOnHand = 9,
                       .restockAlertLevel = 2});
    // Saved with nothing in stock and never sold. It is the one product that is out.
    saveProduct({.name = QStringLiteral("Sugar 1kg"),
                 .category = QStringLiteral("General"),
                 .unitPrice = 12,
                 .costPrice = 8,
                 .stockOnHand = 0,
                 .restockAlertLevel = 3});
    saveProduct({.name = QStringLiteral("Serving tray"),
                 .category = QStringLiteral("General"),
                 .unitPrice = 45,
                 .costPrice = 25,
                 .stockOnHand = 6,
                 .restockAlertLevel = 1});
    // The day in numbers: 2 x 85 = 170 in cash, 30 + 85 = 115 by mobile money, 2 x 30 = 60 in
    // cash, then the first 170 paid back. That leaves 175 over four records.
    firstSale = sell({{rice, 2}}, PaymentMethod::cash);
    ama = controller().upsertCustomer(QStringLiteral("Ama Owusu"));
    // Chosen before the mobile money sale, so that sale is hers and the customer filter has
    // something to find.
    controller().selectCustomer(ama);
    sell({{oil, 1}, {rice, 1}}, PaymentMethod::mobileMoney);
    sell({{oil, 2}}, PaymentMethod::cash);
    clock.advanceSeconds(60);
    waitForTask(controller().refundSale(firstSale.id));
    settle();
  }

  // Resizes before the picture is taken and leaves the window at that size, so a test that needs
  // another size afterwards sets it again. "locked" at 800 by 600 becomes
  // owner_reports_locked_800x600.png. The name must hold no % markers of its own, or the later
  // arg() calls would fill those.
  void shotAt(const QString& name, int width, int height) {
    window->resize(width, height);
    settle();
    shot(QStringLiteral("owner_reports_%1_%2x%3.png").arg(name).arg(width).arg(height));
  }

  // The window with an open dialog drawn where it stands over it.
  void shotWithDialog(const QString& name, QWidget* dialog) {
    settle();
    // The dialog is a window of its own and is missing from the grab of the main window, so it is
    // painted on top by hand.
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    QPoint at = dialog->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    // A dialog that would stick out of the picture is drawn in the middle instead. One of 400 by
    // 300 over a window of 800 by 600 lands at (200, 150).
    if (!window->rect().contains(QRect(at, dialog->size()))) {
      at = QPoint((window->width() - dialog->width()) / 2,
                  (window->height() - dialog->height()) / 2);
    }
    // A thin dark veil over the window, painted before the dialog so that the dialog itself stays
    // bright.
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 60));
    painter.drawPixmap(at, dialog->grab());
    // The painter has to let go of the picture before it is saved.
    painter.end();
    EXPECT_TRUE(picture.save(testing::screenshotPath(name))) << name.toStdString();
  }

  // The page shown by the shell, set at each sign-in and null until then. The shell's page holds
  // it, and the tests never delete it.
  ReportsPage* reports = nullptr;
  // The figure of the key-figure tile labelled `label`.
  QString metric(const QString& label) const {
    // Compares the label exactly and returns the text as shown, currency included, such as "GHS
    // 175.00". An unknown label fails here and gives an empty text.
    for (const CompactMetricTile* tile : reports->metricTiles()) {
      if (tile->data().label == label) return tile->data().value;
    }
    ADD_FAILURE() << "no metric " << label.toStdString();
    return {};
  }

  // Finds the chip by its object name, built from the prefix and the name of the range. The result
  // is null when the page has no chip for that range.
  CompactFilterChip* chip(ReportsDateRange range) const {
    return reports->findChild<CompactFilterChip*>(QStringLiteral("reports_range_chip_") +
                                                  reportsDateRangeName(range));
  }

  void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
  }

  // Sends the key to whatever holds the focus at that moment, as a keyboard does, and to the page
  // when nothing has it. Several calls in a row therefore follow the focus as it moves.
  void keys(QKeyCombination combination) {
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                           : static_cast<QWidget*>(reports),
                    combination.key(), combination.keyboardModifiers());
    settle();
  }

  // The export menu's entry `value` ("sales", "stock" ...), the menu opened
  // with a click.
  QAction* exportEntry(const QString& value) {
    // The button is clicked when no menu is open, so a test can ask for several entries one after
    // another without closing the menu in between.
    if (!reports->exportMenu()) click(reports->exportMenuButton());
    EXPECT_NE(reports->exportMenu(), nullptr);
    if (!reports->exportMenu()) return nullptr;
    return reports->exportMenu()->findChild<QAction*>(QStringLiteral("reports_export_") + value);
  }

  // Chooses the entry with a click, which closes the menu.
  void chooseExport(const QString& value) {
    QAction* entry = exportEntry(value);
    ASSERT_NE(entry, nullptr);
    // The menu is kept in a variable for the click. An entry is no widget of its own, so the click
    // goes to the menu, at the middle of the rectangle where it draws the entry.
    QMenu* menu = reports->exportMenu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    settle();
    EXPECT_EQ(reports->exportMenu(), nullptr);
  }

  void closeExportMenu() {
    // Does no harm when the menu is already closed.
    if (reports->exportMenu()) reports->exportMenu()->close();
    settle();
  }

  static QString fileText(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty text as an empty file, so a check should
    // compare against text that is not empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Looked up at each call from the current page, so it follows a new sign-in. It needs
  // openReports() to have run.
  MessageBar* bar() const { return MessageBar::of(reports); }

  // Filled by trade() and empty before it. The products are copies from the moment they were
  // saved, so their stock does not follow later sales.
  Product rice;
  Product oil;
  Customer ama;
  Sale firstSale;
};

TEST_F(OwnerReportsPageTest, RangeChipsAndFiltersChangeTheFiguresAndClearFiltersKeepsTheRange) {
  openReports();
  trade();
  // Today, the page's first range, holds the whole day's trade.
  EXPECT_EQ(reports->range(), ReportsDateRange::today);
  EXPECT_TRUE(chip(ReportsDateRange::today)->isSelected());
  // The refund is a record of its own beside the three sales, which makes four. It also counts in
  // the average: 175 / 4 = 43.75.
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("4"));
  EXPECT_EQ(metric("Received total"), QStringLiteral("GHS 175.00"));
  EXPECT_EQ(metric("Today net"), QStringLiteral("GHS 175.00"));
  EXPECT_EQ(metric("Average sale"), QStringLiteral("GHS 43.75"));
  EXPECT_EQ(metric("Stock review"), QStringLiteral("5"));  // Sugar out; four without photos

  click(chip(ReportsDateRange::yesterday));
  EXPECT_EQ(reports->range(), ReportsDateRange::yesterday);
  EXPECT_TRUE(chip(ReportsDateRange::yesterday)->isSelected());
  EXPECT_FALSE(chip(ReportsDateRange::today)->isSelected());
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("0"));
  // With no records the average is zero, where a plain division would have nothing to divide by.
  EXPECT_EQ(metric("Average sale"), QStringLiteral("GHS 0.00"));
  // Today's net ignores the range.
  EXPECT_EQ(metric("Today net"), QStringLiteral("GHS 175.00"));

  // Ctrl+1 is "All history"; the chip keeps the keyboard focus.
  chip(ReportsDateRange::all)->setFocus();
  keys(Qt::CTRL | Qt::Key_1);
  EXPECT_EQ(reports->range(), ReportsDateRange::all);
  EXPECT_EQ(QApplication::focusWidget(), chip(ReportsDateRange::all));
  EXPECT_EQ(reports->data().rangeLabel, QStringLiteral("All history"));

  // Payment, chosen with the keyboard: Alt+P, then down to "mobileMoney".
  keys(Qt::ALT | Qt::Key_P);
  EXPECT_EQ(QApplication::focusWidget(), reports->paymentFilter());
  // Two steps from the first entry reach "mobileMoney". The focus has to stay on the box although
  // the figures change in between, or the second key would go elsewhere.
  keys(Qt::Key_Down);
  keys(Qt::Key_Down);
  EXPECT_EQ(reports->filters().paymentMethod, PaymentMethod::mobileMoney);
  EXPECT_EQ(reports->paymentFilter()->currentText(), QStringLiteral("mobileMoney"));
  EXPECT_EQ(QApplication::focusWidget(), reports->paymentFilter());
  // Of the four records only the sale of 115 was paid this way, while today's net below leaves the
  // payment filter aside just as it does the range.
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("1"));
  EXPECT_EQ(metric("Today net"), QStringLiteral("GHS 175.00"));

  // Customer: the entry of Ama.
  QComboBox* customers = reports->customerFilter();
  EXPECT_EQ(customers->itemText(0), QStringLiteral("All customers"));
  // Looked up by the customer's id and not by the name shown. The index must be above 0: 0 is "All
  // customers", and -1 would mean she is not in the list.
  const int amaEntry = customers->findData(ama.id);
  ASSERT_GT(amaEntry, 0);
  EXPECT_EQ(customers->itemText(amaEntry), QStringLiteral("Ama Owusu"));
  customers->setFocus();
  customers->setCurrentIndex(amaEntry);
  // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user. It
  // is sent by hand here so that the page takes the choice.
  Q_EMIT customers->activated(amaEntry);
  settle();
  EXPECT_EQ(reports->filters().customerId, ama.id);
  // The filters work together. The mobile money sale is also Ama's, so it remains.
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("1"));

  // The shift: the owner's one shift holds every sale.
  QComboBox* shifts = reports->shiftFilter();
  ASSERT_EQ(shifts->count(), 2);
  EXPECT_EQ(shifts->itemText(0), QStringLiteral("All shifts"));
  shifts->setCurrentIndex(1);
  Q_EMIT shifts->activated(1);
  settle();
  EXPECT_EQ(reports->filters().sessionId, controller().activeSession()->id);

  click(reports->clearFiltersChip());
  EXPECT_FALSE(reports->filters().any());
  // The range is not a filter: the figures go back to all four records while "All history" stays
  // chosen.
  EXPECT_EQ(reports->range(), ReportsDateRange::all);
  EXPECT_EQ(reports->paymentFilter()->currentIndex(), 0);
  EXPECT_EQ(reports->customerFilter()->currentIndex(), 0);
  EXPECT_EQ(reports->shiftFilter()->currentIndex(), 0);
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("4"));

  // Tab walks the controls in reading order, also after builds.
  reports->endShiftButton()->setFocus(Qt::TabFocusReason);
  // The chips come from the page's own list, so their order here follows the order it shows. The
  // other controls are named one by one.
  std::vector<QWidget*> order;
  for (ReportsDateRange range : kReportsRangeChips) order.push_back(chip(range));
  order.insert(order.end(),
               {reports->customChip(), reports->exportSummaryButton(), reports->exportMenuButton(),
                reports->paymentFilter(), reports->customerFilter(), reports->shiftFilter(),
                reports->clearFiltersChip(), reports->tabs()->tabBar()});
  for (QWidget* next : order) {
    // Starts from the end shift button and must land on exactly the next control at each Tab. A
    // new control that takes the focus in between has to be added to this list.
    keys(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("none"));
  }

  // Page Down scrolls the shown tab's body.
  window->resize(800, 600);
  settle();
  auto* body = reports->tabs()->currentWidget()->findChild<QScrollArea*>();
  ASSERT_NE(body, nullptr);
  // Makes sure there is something to scroll at this small size. Otherwise the key below could do
  // nothing and prove nothing.
  ASSERT_GT(body->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(body->verticalScrollBar()->value(), 0);
  // The focus still stands on the tab bar, where the Tab walk ended, so Page Down has to work
  // without a click into the body first.
  keys(Qt::Key_PageDown);
  EXPECT_GT(body->verticalScrollBar()->value(), 0);
  window->resize(1024, 700);
  settle();

  // A sale made meanwhile shows at the controller's next notification.
  sell({{oil, 1}}, PaymentMethod::cash);
  // The page was not touched after the sale, so the fifth record came in through the controller's
  // notice alone.
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("5"));
}

TEST_F(OwnerReportsPageTest, TheCustomRangeIsPickedOnTwoCalendarsAndCancelChangesNothing) {
  openReports();
  trade();
  // Ctrl+D opens the picker on the last seven days.
  reports->setFocus();
  keys(Qt::CTRL | Qt::Key_D);
  ReportRangePickerDialog* picker = reports->rangePicker();
  ASSERT_NE(picker, nullptr);
  // The trading day of these tests is 2 March 2026. Seven days that include it begin on 24
  // February: five days in February and two in March.
  EXPECT_EQ(picker->range(), (ReportsCustomRange{QDate(2026, 2, 24), QDate(2026, 3, 2)}));
  EXPECT_EQ(picker->startCalendar()->minimumDate(), QDate(2021, 1, 1));
  EXPECT_EQ(picker->startCalendar()->maximumDate(), QDate(2027, 1, 1));
  // Keys: the first day a week later (Down), Enter to the last day, Enter.
  picker->startCalendar()->setFocus();
  // The calendar passes the focus on to the grid inside it. The keys have to go to that grid, so
  // it is taken from the focus and not from the calendar.
  QWidget* startGrid = QApplication::focusWidget();
  ASSERT_NE(startGrid, nullptr);
  // Down moves one week, from 24 February to 3 March. That is past the last day, 2 March, so the
  // last day has to move along to 3 March.
  QTest::keyClick(startGrid, Qt::Key_Down);
  QTest::keyClick(startGrid, Qt::Key_Return);
  settle();
  EXPECT_EQ(picker->startCalendar()->selectedDate(), QDate(2026, 3, 3));
  // The last day never falls before the first.
  EXPECT_EQ(picker->endCalendar()->selectedDate(), QDate(2026, 3, 3));
  // The Enter before moved the focus to the calendar of the last day. This one, from there,
  // accepts the dialog.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_EQ(reports->rangePicker(), nullptr);
  EXPECT_EQ(reports->range(), ReportsDateRange::custom);
  EXPECT_EQ(reports->customRange(), (ReportsCustomRange{QDate(2026, 3, 3), QDate(2026, 3, 3)}));
  EXPECT_EQ(reports->customChip()->text(), QStringLiteral("03/03 - 03/03"));
  // The picked day lies after the trading day, so it holds no records.
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("0"));

  // Another range: the chip reads "Custom", the pick stays stored and the
  // picker starts from it; Cancel changes nothing.
  click(chip(ReportsDateRange::today));
  EXPECT_EQ(reports->customChip()->text(), QStringLiteral("Custom"));
  click(reports->customChip());
  picker = reports->rangePicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->range(), (ReportsCustomRange{QDate(2026, 3, 3), QDate(2026, 3, 3)}));
  // Changes the open picker before Cancel. Without a change, nothing would show whether Cancel
  // throws the pick away.
  picker->startCalendar()->setSelectedDate(QDate(2026, 3, 1));
  click(picker->cancelButton());
  EXPECT_EQ(reports->range(), ReportsDateRange::today);
  EXPECT_EQ(reports->customRange(), (ReportsCustomRange{QDate(2026, 3, 3), QDate(2026, 3, 3)}));

  // A one-day pick of the trading day covers all of it.
  click(reports->customChip());
  // The first day goes back from 3 to 2 March before the last day does, so the last day is at no
  // point earlier than the first.
  reports->rangePicker()->startCalendar()->setSelectedDate(QDate(2026, 3, 2));
  reports->rangePicker()->endCalendar()->setSelectedDate(QDate(2026, 3, 2));
  click(reports->rangePicker()->saveButton());
  EXPECT_EQ(reports->customChip()->text(), QStringLiteral("03/02 - 03/02"));
  // The last day counts in full. If the range ended where 2 March begins, the day's four records
  // would be missing.
  EXPECT_EQ(metric("Receipt records"), QStringLiteral("4"));
}

TEST_F(OwnerReportsPageTest, EndCashShiftNeedsTheRightAnIdleControllerAndAnOpenShift) {
  openReports();
  EXPECT_TRUE(reports->endShiftButton()->isEnabled());
  EXPECT_TRUE(reports->exportSummaryButton()->isEnabled());
  EXPECT_TRUE(reports->exportMenuButton()->isEnabled());

  // While the controller is busy nothing starts.
  testing::TestGate gate;
  // A controller operation that stops at the gate, which keeps the controller busy while the
  // buttons are checked. The task is kept, because it must be awaited once the gate is open.
  QCoro::Task<BusyOperationOutcome> busy = Access::runBusyOperation(
      controller(), QStringLiteral("Backup"), [&]() -> QCoro::Task<QString> {
        co_await gate.passage();
        co_return QString::fromLatin1("Backup completed");
      });
  settle();
  ASSERT_TRUE(controller().busy());
  EXPECT_FALSE(reports->endShiftButton()->isEnabled());
  EXPECT_FALSE(reports->exportSummaryButton()->isEnabled());
  EXPECT_FALSE(reports->exportMenuButton()->isEnabled());
  reports->setFocus();
  // The shortcut is tried as well as the button, since a disabled button does not by itself show
  // that the key is off.
  keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  EXPECT_EQ(reports->closeShiftDialog(), nullptr);
  gate.open();
  // Waits until the operation is really over, so that the buttons are checked against an idle
  // controller and the logout below does not meet one still running.
  waitForTask(std::move(busy));
  settle();
  EXPECT_TRUE(reports->endShiftButton()->isEnabled());

  // A cashier holds no shift management, though the cashier's shift is open
  // (nor "View reports": the page is locked below its header).
  controller().logout();
  settle();
  signInWith(kCashierPin);
  // The cashier has an open shift and the controller is idle, so the missing right is what keeps
  // the button off.
  ASSERT_TRUE(controller().activeSession().has_value());
  EXPECT_FALSE(reports->endShiftButton()->isEnabled());
  reports->setFocus();
  keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  EXPECT_EQ(reports->closeShiftDialog(), nullptr);
  EXPECT_TRUE(reports->reportsLocked());
}

TEST_F(OwnerReportsPageTest, WithoutViewReportsThePageIsLockedAndTheRefusalAuditedOnce) {
  openReports();
  trade();
  controller().logout();
  settle();
  // The cashier's account holds Sell and Run backup, not View reports.
  signInWith(kCashierPin);

  EXPECT_TRUE(reports->reportsLocked());
  EXPECT_TRUE(reports->lockedState()->isVisible());
  EXPECT_FALSE(reports->reportsView()->isVisible());
  EXPECT_TRUE(reports->endShiftButton()->isVisible()) << "the header stays";
  const auto* title =
      reports->lockedState()->findChild<ElidedLabel*>(QStringLiteral("emptyStateTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Reports locked"));
  EXPECT_TRUE(reports->metricTiles().isEmpty()) << "no figure of the refused report is kept";
  // Reads the audit events from the repository at each call, so the count includes refusals made
  // since the last look.
  const auto denials = [this] {
    std::vector<AuditEvent> found;
    for (const AuditEvent& event : Access::repository(controller()).listAuditEvents()) {
      if (event.eventType == QStringLiteral("access.denied")) found.push_back(event);
    }
    return found;
  };
  // One event for one refusal, although the page has settled more than once since the sign-in.
  ASSERT_EQ(denials().size(), 1u);
  EXPECT_EQ(denials()[0].entityId, QStringLiteral("owner_reports"));
  EXPECT_EQ(json::decode(*denials()[0].detailJson)["requiredPermission"], "reports");
  EXPECT_EQ(json::decode(*denials()[0].detailJson)["operatorRole"], "cashier");
  // The resizes belong to the test too: the count of refusals is checked again further down, so
  // laying out the locked page anew must not add one.
  for (const QSize size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    shotAt(QStringLiteral("locked"), size.width(), size.height());
  }
  window->resize(1024, 700);

  // The export keys and the controller's changes ask nothing more.
  reports->setFocus();
  // Both shortcuts, the one for the export menu and the one for a range, and the controller's
  // change below are reasons to read the report again. None of them may open a menu or write
  // another refusal.
  keys(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
  EXPECT_EQ(reports->exportMenu(), nullptr);
  keys(Qt::CTRL | Qt::Key_2);
  controller().updateStockAlertSettings(true, 30);
  settle();
  EXPECT_TRUE(reports->reportsLocked());
  EXPECT_EQ(denials().size(), 1u);

  // Given "View reports", the page shows the figures at its next change.
  Access::state(controller()).currentUser->permissions =
      StaffPermissionSet{StaffPermission::sell, StaffPermission::reports};
  // The right was put straight into the signed-in user, which notifies no one. Changing a setting
  // makes the controller announce a change, and the page then looks at the rights again.
  controller().updateStockAlertSettings(false, 30);
  settle();
  EXPECT_FALSE(reports->reportsLocked());
  EXPECT_TRUE(reports->reportsView()->isVisible());
  EXPECT_FALSE(reports->lockedState()->isVisible());
  // All six tiles are back after the locked page had none, and a report that is granted adds no
  // refusal.
  EXPECT_EQ(reports->metricTiles().size(), 6);
  EXPECT_EQ(denials().size(), 1u);
}

TEST_F(OwnerReportsPageTest, ClosingTheShiftKeepsTheDialogForTextAndShowsTheControllersRefusal) {
  openReports();
  trade();
  // Kept now, because there is no active session to ask once the shift is closed.
  const QString shiftId = controller().activeSession()->id;
  // The mobile money sale of 115 is no part of the drawer and must not be in this amount.
  const double expected = controller().expectedCashForSession(*controller().activeSession());
  EXPECT_EQ(expected, 60);  // 170 in cash, 170 paid back, 60 in cash
  reports->setFocus();
  keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
  CloseShiftDialog* dialog = reports->closeShiftDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->content()->objectName(), QStringLiteral("reports_close_shift_compact_dialog"));
  EXPECT_EQ(dialog->expectedCashLine()->text(), QStringLiteral("Expected cash: GHS 60.00"));
  // The field opens with the expected amount filled in, so a count that agrees needs no typing.
  EXPECT_EQ(dialog->countedCashField()->text(), QStringLiteral("60.00"));
  EXPECT_EQ(dialog->notesField()->text(), QString());
  EXPECT_EQ(QApplication::focusWidget(), dialog->countedCashField());

  // Text that is not a number keeps the dialog, with the reason under the
  // field. Enter moves on to the notes, the last field, and there runs
  // "Close shift".
  const QString statusBefore = controller().statusMessage();
  // The second text has a decimal comma. It must be refused like letters are, and not read as 12
  // or as 12.5.
  for (const char* typed : {"abc", "12,5"}) {
    dialog->countedCashField()->selectAll();
    QTest::keyClicks(dialog->countedCashField(), QString::fromLatin1(typed));
    QTest::keyClick(dialog->countedCashField(), Qt::Key_Return);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), dialog->notesField()) << typed;
    EXPECT_TRUE(dialog->countedCashError()->isHidden()) << "nothing checked before the last field";
    QTest::keyClick(dialog->notesField(), Qt::Key_Return);
    settle();
    // It must be the same dialog and not a new one, with the focus back on the field to be
    // corrected.
    ASSERT_EQ(reports->closeShiftDialog(), dialog) << typed;
    EXPECT_EQ(QApplication::focusWidget(), dialog->countedCashField()) << typed;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->countedCashError()->isHidden());
    EXPECT_EQ(dialog->countedCashError()->text(),
              QStringLiteral("Counted closing cash must be a number."));
    EXPECT_TRUE(dialog->countedCashField()->hasError());
    // An unchanged status and an open shift show that the controller was not asked: the dialog
    // stopped the text itself.
    EXPECT_EQ(controller().statusMessage(), statusBefore);
    EXPECT_TRUE(controller().activeSession().has_value());
  }
  // A negative amount goes to the controller, which refuses it.
  dialog->countedCashField()->selectAll();
  QTest::keyClicks(dialog->countedCashField(), QStringLiteral("-5"));
  // Typing takes away the old reason, and -5 is a number, so the dialog has nothing to object to.
  // The limit on the amount is kept by the controller.
  EXPECT_TRUE(dialog->countedCashError()->isHidden());
  click(dialog->confirmButton());
  // This refusal does not keep the dialog open as the text error did. The reason appears in the
  // page's message bar instead.
  EXPECT_EQ(reports->closeShiftDialog(), nullptr);
  EXPECT_TRUE(controller().activeSession().has_value());
  EXPECT_TRUE(
      controller().statusMessage().contains(QStringLiteral("Closing cash cannot be negative")))
      << controller().statusMessage().toStdString();
  ASSERT_TRUE(bar()->isShowing());
  EXPECT_EQ(bar()->text(), controller().statusMessage());
  EXPECT_EQ(bar()->tone(), StatusTone::danger);

  // Cancel changes nothing.
  click(reports->endShiftButton());
  ASSERT_NE(reports->closeShiftDialog(), nullptr);
  click(reports->closeShiftDialog()->cancelButton());
  EXPECT_EQ(reports->closeShiftDialog(), nullptr);
  EXPECT_TRUE(controller().activeSession().has_value());

  // The expected amount with a note closes the shift.
  click(reports->endShiftButton());
  dialog = reports->closeShiftDialog();
  ASSERT_NE(dialog, nullptr);
  // The amount is left as filled in. The spaces around the note are there to show that it is
  // stored without them.
  QTest::keyClicks(dialog->notesField(), QStringLiteral("  Counted twice  "));
  QTest::keyClick(dialog->notesField(), Qt::Key_Return);
  settle();
  EXPECT_EQ(reports->closeShiftDialog(), nullptr);
  EXPECT_FALSE(controller().activeSession().has_value());
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Shift closed"));
  EXPECT_EQ(bar()->text(), QStringLiteral("Shift closed"));
  const std::vector<SessionRecord> sessions = controller().sessions();
  ASSERT_FALSE(sessions.empty());
  // The closed shift is recognised by the id kept at the start, and it stands first in the list.
  EXPECT_EQ(sessions.front().id, shiftId);
  EXPECT_EQ(sessions.front().closingCash, 60);
  EXPECT_EQ(sessions.front().notes, QStringLiteral("Counted twice"));
  // No shift open: the action is off and the board says "Closed".
  EXPECT_FALSE(reports->endShiftButton()->isEnabled());
  reports->tabs()->setCurrentIndex(0);
  settle();
  QStringList statuses;
  // Collects the badges of all the tiles on the page, so the check does not depend on which place
  // the shift's tile has on the board.
  for (const PosOwnerAttentionTile* tile : reports->findChildren<PosOwnerAttentionTile*>()) {
    statuses << tile->badge()->label();
  }
  EXPECT_TRUE(statuses.contains(QStringLiteral("Closed"))) << statuses.join(',').toStdString();
  EXPECT_TRUE(rowCounts(controller()).count("sessions"));
}

TEST_F(OwnerReportsPageTest, TheShiftFilterShowsShortIdsWholeCutsLongOnesAndOffersForty) {
  openReports();
  // The stored shifts carry the tenant, store, branch and device of this controller, so that they
  // belong to the shop on show.
  const SyncContext& scope = controller().syncContext();
  // Together with the owner's own shift these make 45, more than the filter offers. Shift i opens
  // i + 1 hours ago and closes a minute before the next newer one opens: i = 0 runs from 60
  // minutes ago to 1 minute ago, i = 1 from 120 to 61. They never overlap and their order is
  // clear.
  for (int i = 0; i < 44; ++i) {
    // Opened before the owner's own shift, oldest last.
    QString id = i == 0   ? QStringLiteral("shift_exactly_18ch")
                 : i == 1 ? QStringLiteral("shift_nineteen_chrs")
                          : QStringLiteral("shift_%1").arg(i, 2, 10, QLatin1Char('0'));
    Access::repository(controller())
        .saveSession(SessionRecord{.id = id,
                                   .operatorId = QStringLiteral("cashier_x"),
                                   .tenantId = scope.tenantId,
                                   .storeId = scope.storeId,
                                   .branchId = scope.branchId,
                                   .deviceId = scope.deviceId,
                                   .openedAt = clock.now().addSeconds(-3600 * (i + 1)),
                                   .closedAt = clock.now().addSeconds(-3600 * i - 60)});
  }
  // The shifts went straight into the repository, past the controller, so its change signal is
  // sent by hand to make the page read them.
  Q_EMIT controller().changed();
  settle();
  QComboBox* shifts = reports->shiftFilter();
  // The extra entry is "All shifts", which does not count towards the limit.
  ASSERT_EQ(shifts->count(), 1 + ReportsPage::kFilterEntries);
  EXPECT_EQ(shifts->itemText(1), reportsShiftFilterLabel(controller().activeSession()->id));
  EXPECT_TRUE(shifts->itemText(1).endsWith(QChar(0x2026)));
  // An id of 18 characters is shown whole. The next one has 19 and keeps its first 18, followed by
  // the ellipsis.
  EXPECT_EQ(shifts->itemText(2), QStringLiteral("shift_exactly_18ch"));
  EXPECT_EQ(shifts->itemText(3), QStringLiteral("shift_nineteen_chr\u2026"));
  // The entry still carries the full id behind its shortened label, so the filter works with the
  // real shift.
  EXPECT_EQ(shifts->itemData(3).toString(), QStringLiteral("shift_nineteen_chrs"));
}

TEST_F(OwnerReportsPageTest, ExportsWriteTheChosenFileWholeAndTellWhatHappened) {
  openReports();
  testing::ScriptedFilePrompts prompts;
  // No sales today: the sales entries are off, the summary and stock are on.
  saveProduct({.name = QStringLiteral("=1+1 Promo"),
               .category = QStringLiteral("General"),
               .unitPrice = 5,
               .costPrice = 2,
               .stockOnHand = 5,
               .restockAlertLevel = 5});
  EXPECT_EQ(reports->exportMenuButton()->toolTip(), QStringLiteral("More report export options"));
  // Opens the menu, which the list of entries below reads from.
  ASSERT_NE(exportEntry(QStringLiteral("sales")), nullptr);
  QStringList entries;
  for (const QAction* action : reports->exportMenu()->actions()) entries << action->text();
  EXPECT_EQ(entries, (QStringList{"Export sales summary", "Export item performance",
                                  "Export stock attention", "Export cash movement",
                                  "Export tax summary", "Export customer balances",
                                  "Export shift cash"}));
  // These five have nothing to report without a sale. The list must name them one by one, since
  // the entries for stock and shifts stay on.
  for (const char* value : {"sales", "products", "payments", "tax", "customers"}) {
    QAction* entry = exportEntry(QString::fromLatin1(value));
    ASSERT_NE(entry, nullptr) << value;
    EXPECT_FALSE(entry->isEnabled()) << value;
  }
  EXPECT_TRUE(exportEntry(QStringLiteral("stock"))->isEnabled());
  EXPECT_TRUE(exportEntry(QStringLiteral("shifts"))->isEnabled());  // the owner's open shift
  closeExportMenu();
  EXPECT_TRUE(reports->exportSummaryButton()->isEnabled());

  // Export summary with Ctrl+E: the zero summary, written whole.
  const QString summaryPath = dir.filePath(QStringLiteral("summary.csv"));
  // The path is laid ready before the shortcut asks for it.
  prompts.answerSave(summaryPath);
  reports->setFocus();
  keys(Qt::CTRL | Qt::Key_E);
  ASSERT_EQ(prompts.saveRequests().size(), 1);
  EXPECT_EQ(prompts.saveRequests()[0].title, QStringLiteral("business report"));
  EXPECT_EQ(prompts.saveRequests()[0].extensions, QStringList{QStringLiteral("csv")});
  // The name ends with the time of the test's clock, which the test moves by hand, so it can be
  // compared in full.
  EXPECT_EQ(prompts.saveRequests()[0].suggestedName,
            QStringLiteral("velmorant-business-report-today_") + exportTimeText(clock.now()) +
                QStringLiteral(".csv"));
  // Compares the whole file with what the report service builds from the page's report, so a file
  // cut short would fail. The line after it checks one row against fixed text, without the help of
  // that service.
  EXPECT_EQ(fileText(summaryPath),
            controller().salesReportService().buildSummaryCsv(*reports->data().report));
  EXPECT_TRUE(fileText(summaryPath).contains(QStringLiteral("\"Sales\",\"netSales\",\"0.00\"")));
  EXPECT_EQ(bar()->text(), QStringLiteral("Exported business report file."));

  // The stock attention export: every product, the formula name defused.
  const QString stockPath = dir.filePath(QStringLiteral("stock.csv"));
  prompts.answerSave(stockPath);
  chooseExport(QStringLiteral("stock"));
  EXPECT_TRUE(prompts.saveRequests().back().suggestedName.startsWith(
      QStringLiteral("velmorant-stock-attention_")));
  EXPECT_EQ(fileText(stockPath), ReportCsvExport::stockRisk(controller().products()));
  // A name that begins with = would be run as a formula by a spreadsheet, so it is written with an
  // apostrophe in front. The stock of 5 equals the alert level of 5 and is already low: the level
  // itself counts.
  EXPECT_TRUE(
      fileText(stockPath).contains(QStringLiteral("\"'=1+1 Promo\",\"5\",\"5\",\"low_stock\"")));
  EXPECT_EQ(bar()->text(), QStringLiteral("Exported stock attention report file."));

  // After trading, item performance for all history; its names defused too.
  trade();
  Product promo;
  // Fetched from the controller by its first character, since the product was not kept when it was
  // saved.
  for (const Product& product : controller().products()) {
    if (product.name.startsWith(u'=')) promo = product;
  }
  sell({{promo, 1}}, PaymentMethod::cash);
  // The range is part of the suggested file name, which therefore has to say "all" below.
  click(chip(ReportsDateRange::all));
  const QString itemsPath = dir.filePath(QStringLiteral("items.csv"));
  prompts.answerSave(itemsPath);
  ASSERT_TRUE(exportEntry(QStringLiteral("products"))->isEnabled());
  chooseExport(QStringLiteral("products"));
  EXPECT_TRUE(prompts.saveRequests().back().suggestedName.startsWith(
      QStringLiteral("velmorant-item-performance-all_")));
  EXPECT_TRUE(fileText(itemsPath).contains(QStringLiteral("\"'=1+1 Promo\",\"1\",\"5.00\"")))
      << fileText(itemsPath).toStdString();
  EXPECT_EQ(bar()->text(), QStringLiteral("Exported item performance report file."));

  // A cancelled dialog writes and says nothing.
  bar()->dismiss();
  // No answer was laid ready, so the prompt acts as if it was cancelled. The bar was cleared just
  // before, so an old message cannot be mistaken for a new one.
  chooseExport(QStringLiteral("sales"));
  EXPECT_FALSE(bar()->isShowing());

  // A folder that cannot be written: the reason, and no file.
  const QString unwritable = dir.filePath(QStringLiteral("no_such_folder/sub/sales.csv"));
  // The folders in this path do not exist, so the file cannot be made there.
  prompts.answerSave(unwritable);
  chooseExport(QStringLiteral("sales"));
  ASSERT_TRUE(bar()->isShowing());
  EXPECT_TRUE(bar()->text().startsWith(QStringLiteral("Export failed: ")))
      << bar()->text().toStdString();
  EXPECT_EQ(bar()->tone(), StatusTone::danger);
  // Neither the file itself nor a part of it under another name may be left behind.
  EXPECT_FALSE(QFile::exists(unwritable));
  EXPECT_TRUE(
      QDir(dir.filePath(QStringLiteral("no_such_folder"))).entryList(QDir::Files).isEmpty());
}

TEST_F(OwnerReportsPageTest, AReportThatCannotBeReadKeepsTheLastFiguresAndSaysWhy) {
  openReports();
  trade();
  bool failing = false;
  // A second page on the same controller, with a report reader supplied by the test. The reader
  // looks at the flag at each call, so the test can make the reading fail and work again while the
  // page stays open.
  ReportsPage own(
      controller(), ReportsDateRange::all, [&](const SalesReportFilter& filter) {
        if (failing) throw PlainError(QStringLiteral("The shop file is locked."));
        // While nothing fails, the reader gives the controller's real report, so the figures are
        // those of the trade above.
        return std::make_shared<const SalesReportSummary>(controller().buildSalesReport(filter));
      });
  own.resize(1024, 700);
  own.show();
  settle();
  // The starting point: the page has read the four records once, so there are last figures to
  // keep.
  ASSERT_EQ(own.data().sales().size(), 4U);

  failing = true;
  own.selectRange(ReportsDateRange::yesterday);
  settle();
  const MessageBar* ownBar = MessageBar::of(&own);
  ASSERT_TRUE(ownBar->isShowing());
  EXPECT_EQ(ownBar->text(), QStringLiteral("Report update failed: The shop file is locked."));
  EXPECT_EQ(ownBar->tone(), StatusTone::danger);
  // The range in the data stays with the figures it belongs to. Had it moved on to yesterday, four
  // records would stand under a day without any.
  EXPECT_EQ(own.data().range, ReportsDateRange::all);
  EXPECT_EQ(own.data().sales().size(), 4U);

  // The next read that works shows the range chosen.
  failing = false;
  own.selectRange(ReportsDateRange::today);
  settle();
  EXPECT_EQ(own.data().sales().size(), 4U);
  // All the trade was done today, so the count is four either way. It is the range that shows the
  // new report was read.
  EXPECT_EQ(own.data().range, ReportsDateRange::today);
}

TEST_F(OwnerReportsPageTest, EachTabFullAndEmptyAndTheCloseDialogAtThreeWindowSizes) {
  openReports();
  struct Size {
    int width;
    int height;
  };
  const std::vector<Size> sizes = {{1366, 768}, {1024, 700}, {800, 600}};
  // Takes three pictures for each tab at each size: the page as it opens, the page scrolled to its
  // end, and the tab's whole column. A name reads like owner_reports_empty_tab1_1024x700.png.
  const auto allTabs = [&](const QString& state) {
    for (int tab = 0; tab < reports->tabs()->count(); ++tab) {
      reports->tabs()->setCurrentIndex(tab);
      for (const Size& size : sizes) {
        const QString name = state + QStringLiteral("_tab%1").arg(tab + 1);
        shotAt(name, size.width, size.height);
        // Scrolled down to the tab view, and the tab's whole column.
        auto* scroll = reports->findChild<QScrollArea*>(QStringLiteral("reportsPageScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shot(QStringLiteral("owner_reports_%1_scrolled_%2x%3.png")
                 .arg(name)
                 .arg(size.width)
                 .arg(size.height));
        // Back to the top, so the picture for the next size does not begin halfway down the page.
        scroll->verticalScrollBar()->setValue(0);
        auto* body = reports->tabs()->currentWidget()->findChild<QScrollArea*>();
        ASSERT_NE(body, nullptr);
        // Grabs the widget inside the scroll area and not the area, which brings in the part that
        // would need scrolling to be seen.
        EXPECT_TRUE(body->widget()->grab().save(testing::screenshotPath(
            QStringLiteral("owner_reports_%1_column_%2.png").arg(name).arg(size.width))));
      }
    }
  };
  // The empty state comes first, since the shop cannot go back to it once trade() has run.
  allTabs(QStringLiteral("empty"));
  trade();
  reports->selectRange(ReportsDateRange::all);
  settle();
  allTabs(QStringLiteral("full"));
  // Focus shows on every kind of control the keyboard reaches.
  window->resize(1024, 700);
  settle();
  const std::vector<std::pair<QString, QWidget*>> focusable = {
      {QStringLiteral("end_shift"), reports->endShiftButton()},
      {QStringLiteral("chip"), chip(ReportsDateRange::week)},
      {QStringLiteral("custom_chip"), reports->customChip()},
      {QStringLiteral("export_summary"), reports->exportSummaryButton()},
      {QStringLiteral("export_menu"), reports->exportMenuButton()},
      {QStringLiteral("payment_filter"), reports->paymentFilter()},
      {QStringLiteral("clear_filters"), reports->clearFiltersChip()},
      {QStringLiteral("tab_bar"), reports->tabs()->tabBar()}};
  for (const auto& [name, widget] : focusable) {
    // Gives the reason as the Tab key, so the control draws its focus as it does for someone using
    // the keyboard.
    widget->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(widget->hasFocus()) << name.toStdString();
    EXPECT_TRUE(widget->grab().save(
        testing::screenshotPath(QStringLiteral("owner_reports_focus_%1.png").arg(name))));
  }
  reports->tabs()->setCurrentIndex(0);
  for (const Size& size : sizes) {
    window->resize(size.width, size.height);
    settle();
    // Called on the button directly and not through a mouse position, so it works at the smallest
    // size as well, wherever the button stands.
    reports->endShiftButton()->click();
    settle();
    ASSERT_NE(reports->closeShiftDialog(), nullptr);
    shotWithDialog(
        QStringLiteral("owner_reports_close_dialog_%1x%2.png").arg(size.width).arg(size.height),
        reports->closeShiftDialog());
    // Rejecting leaves the shift open. Closing it would switch the button off, and the next size
    // could not open the dialog.
    reports->closeShiftDialog()->reject();
    settle();
  }
}

}  // namespace
}  // namespace velmorant
