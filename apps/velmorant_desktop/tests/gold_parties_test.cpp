// The gold dashboard, the customer and supplier dialogs and the two
// directories: what the dashboard shows as a table over snapshot values, its
// layout at the widths where it switches, and then the real page in the
// program's window on the real controller (owner and cashier, parties and
// buys saved through the controller, a zone far from UTC), driven by keys
// and clicks; today's totals read through the business-date index against
// the plain pass over the whole lists.

#include "features/gold/gold_party_dialog.h"
#include "features/gold/gold_party_directory_tabs.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/velmorant_modern_command_center.h"
#include "features/gold/velmorant_navigation_page.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/search_input.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "dialog_screenshot.h"
#include "gold_dialog_probe.h"
#include "features/common/outlined_drop_down.h"
#include "providers/gold/gold_operation_forms.h"
#include "shell_window_fixture.h"
#include "support/local_zone.h"
#include "support/table_cases.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;
using testing::settle;
using Access = VelmorantControllerTestAccess;

// ---- The dashboard over snapshot values ------------------------------------------------

struct Today {
  // Each count defaults to zero, so a row of the tables below names just what happened today:
  // `{.movements = 2}` is a day with two account movements and no trade.
  std::int64_t buys = 0;
  std::int64_t sales = 0;
  std::int64_t movements = 0;
};

// Builds one full set of dashboard figures. Just today's counts, the protection fields and the two
// gram totals vary; the other numbers are fixed, so the expected texts can quote them. The default
// grams, 120 bought against 20 sold, leave a positive balance, so a row that keeps them doesn't
// meet the negative gold alert.
GoldDashboardFigures figuresOf(Today today, VelmorantDashboardProtectionSnapshot::Fields protection,
                               double boughtGrams = 120, double soldGrams = 20) {
  GoldStockSummaryFigures stock;
  stock.buyGrossWeightGramsTotal = boughtGrams;
  stock.sellGrossWeightGramsTotal = soldGrams;
  // The exposure gets 1500 and 400.5, which the metrics test below expects back as a cash balance
  // of 1099.50. The 5400 and 12.5 g bought today stay the same whatever `today.buys` is, so with
  // zero buys the amounts don't follow the count.
  return GoldDashboardFigures{
      .customerCount = 4,
      .supplierCount = 2,
      .moneyMovementCount = 3,
      .expenseCount = 1,
      .capitalMovementCount = 0,
      .transactionCount = 40,
      .exposure = VelmorantDashboardExposureSnapshot(stock, 1500, 400.5),
      .protection = VelmorantDashboardProtectionSnapshot(std::move(protection)),
      .todayTotals = VelmorantDashboardTodayTotalsSnapshot({.buyingCount = today.buys,
                                                            .buyingGrossWeightGrams = 12.5,
                                                            .buyingAmountTotal = 5400,
                                                            .sellingCount = today.sales,
                                                            .sellingGrossWeightGrams = 0,
                                                            .sellingAmountTotal = 0,
                                                            .accountMovementCount =
                                                                today.movements})};
}

// The base state with both backups "OK" and the counts left at their defaults, which the tables
// expect to read as "Queued 0" and "Review 0". The other protection states below are copies of it
// with one or a few fields changed, so a changed badge or alert can be traced to those fields.
VelmorantDashboardProtectionSnapshot::Fields quiet() {
  return {.documentsBackupStatus = QStringLiteral("OK"),
          .removableDriveBackupStatus = QStringLiteral("OK")};
}

TEST(GoldDashboard, BadgesStripAndAlertsFollowTheSnapshots) {
  // One row holds the input figures and everything the dashboard should derive from them. The
  // expected shapes carry no icon, as the icons are cleared from the results before they are
  // compared.
  struct Case {
    const char* name;
    GoldDashboardFigures figures;
    GoldDashboardBadgeShape trade;
    GoldDashboardBadgeShape protection;
    QList<GoldDashboardBadgeShape> strip;  // label and tone
    QList<GoldAlertShape> alerts;          // title, message, tone
  };
  // The last member stays empty on purpose: it matches a result whose icon has been cleared.
  const auto badge = [](const char* label, StatusTone tone) {
    return GoldDashboardBadgeShape{QString::fromUtf8(label), tone, {}};
  };
  // Leaves `opensProtectionReview` at its default; the sync alert below is the one kind that sets
  // it, so comparing the shapes also checks which alerts lead to the review.
  const auto alert = [](const char* title, const char* message, StatusTone tone) {
    return GoldAlertShape{QString::fromUtf8(title), QString::fromUtf8(message), tone, {}};
  };
  // The sync alert, which opens the protection review.
  const auto syncAlert = [&alert](const char* title, const char* message, StatusTone tone) {
    GoldAlertShape shape = alert(title, message, tone);
    shape.opensProtectionReview = true;
    return shape;
  };
  // Expected alone, in the rows where there is nothing else to report; each row with a real alert
  // leaves it out.
  const auto noUrgent =
      alert("No urgent alerts", "No urgent shop issue is visible.", StatusTone::success);
  const auto backupAlert = alert("Backup needs review",
                                 "Documents backup is not marked ready. Review backup before "
                                 "closing the shop day.",
                                 StatusTone::warning);
  // Failed and to-review items add up in the strip: 3 + 2 gives "Review 5". The alert's message
  // counts just the 3 failed ones. The 4 queued changes appear in the strip but bring no second
  // alert, because the row expects the attention alert by itself.
  auto failing = quiet();
  failing.alertCount = 3;
  failing.reviewRequiredCount = 2;
  failing.queuedCount = 4;
  // Queued work without failures still turns the protection badge to "Review protection", though
  // its alert is only informational and "Review 0" keeps the success tone.
  auto queued = quiet();
  queued.queuedCount = 6;
  // Only the documents status changes, and the removable drive stays "OK". That one status is
  // enough for the backup badge, the protection badge and an alert to change.
  auto notRun = quiet();
  notRun.documentsBackupStatus = QStringLiteral("Not run today");
  // The first two rows differ only in account movements. Two payments without a trade give "0
  // trade(s) today" in the success tone, while a day with nothing at all gives "No trade recorded
  // today" in the info tone. In the last row 10 g bought against 15.5 g sold raises the negative
  // balance alert while the protection badge stays "Protected".
  forEachCase<Case>(
      {{"payments but no trades",
        figuresOf({.movements = 2}, quiet()),
        badge("0 trade(s) today", StatusTone::success),
        badge("Protected", StatusTone::success),
        {badge("Today 0 trade(s)", StatusTone::success), badge("Backup ready", StatusTone::success),
         badge("Queued 0", StatusTone::success), badge("Review 0", StatusTone::success)},
        {noUrgent}},
       {"nothing today",
        figuresOf({}, quiet()),
        badge("No trade recorded today", StatusTone::info),
        badge("Protected", StatusTone::success),
        {badge("Today 0 trade(s)", StatusTone::info), badge("Backup ready", StatusTone::success),
         badge("Queued 0", StatusTone::success), badge("Review 0", StatusTone::success)},
        {noUrgent}},
       {"three failed and two in review",
        figuresOf({.buys = 2, .sales = 1}, failing),
        badge("3 trade(s) today", StatusTone::success),
        badge("Review protection", StatusTone::warning),
        {badge("Today 3 trade(s)", StatusTone::success), badge("Backup ready", StatusTone::success),
         badge("Queued 4", StatusTone::info), badge("Review 5", StatusTone::warning)},
        {syncAlert("Online backup needs attention",
                   "3 online item(s) need review. Local trading can continue.",
                   StatusTone::warning)}},
       {"queued only",
        figuresOf({.buys = 1}, queued),
        badge("1 trade(s) today", StatusTone::success),
        badge("Review protection", StatusTone::warning),
        {badge("Today 1 trade(s)", StatusTone::success), badge("Backup ready", StatusTone::success),
         badge("Queued 6", StatusTone::info), badge("Review 0", StatusTone::success)},
        {syncAlert("Offline work waiting", "6 change(s) are stored safely and waiting online.",
                   StatusTone::info)}},
       {"documents not run today",
        figuresOf({}, notRun),
        badge("No trade recorded today", StatusTone::info),
        badge("Review protection", StatusTone::warning),
        {badge("Today 0 trade(s)", StatusTone::info), badge("Backup review", StatusTone::warning),
         badge("Queued 0", StatusTone::success), badge("Review 0", StatusTone::success)},
        {backupAlert}},
       {"more sold than bought",
        figuresOf({.sales = 1}, quiet(), 10, 15.5),
        badge("1 trade(s) today", StatusTone::success),
        badge("Protected", StatusTone::success),
        {badge("Today 1 trade(s)", StatusTone::success), badge("Backup ready", StatusTone::success),
         badge("Queued 0", StatusTone::success), badge("Review 0", StatusTone::success)},
        {alert("Gold balance is negative",
               "Recorded selling is higher than recorded buying. Review stock and transaction "
               "history.",
               StatusTone::warning)}}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // Takes the shape by value, so clearing the icon leaves the dashboard's own result alone.
        // Label and tone are what is compared.
        const auto bare = [](GoldDashboardBadgeShape shape) {
          shape.icon.clear();
          return shape;
        };
        EXPECT_EQ(bare(goldDashboardTradeBadge(c.figures.todayTotals)), c.trade);
        EXPECT_EQ(bare(goldDashboardProtectionBadge(c.figures.protection)), c.protection);
        QList<GoldDashboardBadgeShape> strip;
        // The strip is collected in the order the function returns it and compared as a list, so a
        // badge that is missing, added or moved fails the row.
        for (const GoldDashboardBadgeShape& shape : goldDashboardStatusStrip(c.figures)) {
          strip << bare(shape);
        }
        EXPECT_EQ(strip, c.strip);
        QList<GoldAlertShape> alerts;
        // Copied in each step rather than taken by reference, since the icon is cleared before the
        // comparison.
        for (GoldAlertShape shape : goldDashboardAlerts(c.figures)) {
          shape.icon.clear();
          alerts << shape;
        }
        EXPECT_EQ(alerts, c.alerts);
      });

  // The figures and the work area details.
  const GoldDashboardFigures figures = figuresOf({.buys = 2}, quiet(), 10, 15.5);
  // Label, value and detail are joined with bars, so one list comparison covers all the tiles and
  // their order.
  QStringList metrics;
  for (const GoldMetricShape& metric : goldDashboardMetrics(figures)) {
    metrics << metric.label + u'|' + metric.value + u'|' + metric.detail;
  }
  // The balances are differences: 10 - 15.5 gives "-5.50 g" and 1500 - 400.5 gives "1099.50". The
  // sold tile shows zeros with the same two decimals rather than an empty detail.
  EXPECT_EQ(metrics, (QStringList{"Bought today|2|5400.00 \u2022 12.50 g",
                                  "Sold today|0|0.00 \u2022 0.00 g",
                                  "Gold balance|-5.50 g|Net gold from recorded trades",
                                  "Cash balance|1099.50|Cash in minus cash out"}));
  QStringList commands;
  for (const GoldCommandShape& command : goldWorkAreaCommands(figures)) {
    commands << command.title + u'|' + command.detail;
  }
  // The first six details repeat the fixed counts given in `figuresOf`: 4, 2, 3, 1, 0 and 40. Zero
  // is still written out, as in "0 capital movement(s)". The report and price entries have no
  // count, and the last detail follows the two backup statuses.
  EXPECT_EQ(commands, (QStringList{"Customer directory|4 saved customer(s)",
                                   "Supplier directory|2 saved supplier(s)",
                                   "Payment control|3 money movement(s)",
                                   "Expense register|1 expense(s)",
                                   "Capital control|0 capital movement(s)",
                                   "Transaction history|40 transaction(s)",
                                   "Report center|Open closing reports.",
                                   "Price reference|Check gold price reference.",
                                   "Backup / Sync|Documents and pendrive backups ready"}));
}

TEST(GoldDashboard, LayoutSwitchesAtItsWidths) {
  struct Case {
    // The width given to the whole dashboard, in pixels. The other three members are the
    // arrangement expected at that width.
    int width;
    bool heroRow;
    bool sideBySide;
    int metricColumns;
  };
  // The widths come in pairs on either side of a switch: 899 and 900 for the hero row, 979 and 980
  // for the side by side work grid. The metric tiles stand in one column at 700, in two from 899
  // to 1000 and in four at 1100. Anyone moving a switch has to move its pair here too.
  forEachCase<Case>({{1000, true, true, 2},
                     {899, false, false, 2},
                     {900, true, false, 2},
                     {979, true, false, 2},
                     {980, true, true, 2},
                     {1100, true, true, 4},
                     {700, false, false, 1}},
                    [](const Case& c) {
                      SCOPED_TRACE(c.width);
                      // A new dashboard for each row, so no arrangement is carried over from the
                      // width before. It gets no callbacks, because nothing is clicked here.
                      VelmorantModernCommandCenter center(figuresOf({}, quiet()), {});
                      center.resize(c.width, 1600);
                      // The widget has to be shown and its pending events handled before sizes are
                      // read; until then the layouts have not placed the tiles.
                      center.show();
                      settle();
                      // Qt won't make a widget smaller than its minimum size. If the content
                      // forced the dashboard wider, the row would be testing some other width, and
                      // this check says so first.
                      EXPECT_EQ(center.width(), c.width);
                      EXPECT_EQ(center.heroInOneRow(), c.heroRow);
                      EXPECT_EQ(center.workGridSideBySide(), c.sideBySide);
                      EXPECT_EQ(center.metricGrid()->columns(), c.metricColumns);
                      // Every tile and card stands whole in its grid.
                      for (GoldTileGrid* grid : {center.metricGrid(), center.dailyTradeGrid(),
                                                 center.workAreaGrid()}) {
                        for (QWidget* tile : grid->tiles()) {
                          // A tile with wrapping text needs more height the narrower it is, so its
                          // need is asked for at the width it really got. A tile without that
                          // dependence is measured by its size hint.
                          const int needed = tile->hasHeightForWidth()
                                                 ? tile->heightForWidth(tile->width())
                                                 : tile->sizeHint().height();
                          EXPECT_GE(tile->height(), needed) << tile->objectName().toStdString();
                          // A lower limit that doesn't depend on the tile's own answer: a tile
                          // whose wanted height had shrunk to almost nothing would still pass the
                          // check above.
                          EXPECT_GT(tile->height(), 40) << tile->objectName().toStdString();
                          // `bottom()` is top + height - 1, so a tile ending flush with a grid 300
                          // high has its bottom at 299 and passes, while one cut off by the grid's
                          // edge fails.
                          EXPECT_LE(tile->geometry().bottom(), grid->height());
                        }
                      }
                      if (c.width == 1000) {
                        // Inside the section card's padding the commands take 3
                        // columns; the two daily actions in half the width take 1.
                        EXPECT_EQ(center.workAreaGrid()->columns(), 3)
                            << center.workAreaGrid()->width();
                        EXPECT_EQ(center.dailyTradeGrid()->columns(), 1);
                        // The alerts card and the card around the daily trade grid stand side by
                        // side at this width and must share it equally.
                        EXPECT_EQ(center.alertsCard()->width(),
                                  center.dailyTradeGrid()->parentWidget()->width());
                      }
                    });
  // The column rules are also called directly, at the last width before a switch and the first one
  // after it, without a widget whose padding would shift the numbers: 719 gives 1 column and 720
  // gives 3.
  EXPECT_EQ(goldCommandGridColumns(719, false), 1);
  EXPECT_EQ(goldCommandGridColumns(720, false), 3);
  EXPECT_EQ(goldCommandGridColumns(1040, false), 4);
  // With the second argument true, the same 720 gives 2 columns instead of 3.
  EXPECT_EQ(goldCommandGridColumns(720, true), 2);
  // For the metric tiles 759 is still one column and 1039 still two.
  EXPECT_EQ(goldMetricGridColumns(759), 1);
  EXPECT_EQ(goldMetricGridColumns(1039), 2);
}

TEST(GoldDashboard, EveryCommandCallsItsCallbackByClickOrKey) {
  // Each callback adds its word here, so one list shows which callbacks ran, how often and in what
  // order. It is declared before the dashboard because the callbacks hold a reference to it and
  // must not outlive it.
  QStringList calls;
  VelmorantModernCommandCenter center(
      figuresOf({}, quiet()),
      {.startBuying = [&calls] { calls << "buy"; },
       .startSelling = [&calls] { calls << "sell"; },
       .openProtection = [&calls] { calls << "protection"; },
       .openPriceReference = [&calls] { calls << "prices"; },
       .selectTab = [&calls](int tab) { calls << QStringLiteral("tab %1").arg(tab); }});
  center.resize(1200, 1600);
  center.show();
  settle();
  QTest::mouseClick(center.heroBuyButton(), Qt::LeftButton);
  QTest::mouseClick(center.heroSellButton(), Qt::LeftButton);
  QTest::mouseClick(center.alertsBackupButton(), Qt::LeftButton);
  // The order of these names is the order of the entries expected below, so a command added here
  // needs its entry at the same place there.
  for (const char* name :
       {"dashboardStartBuyingCommand", "dashboardStartSellingCommand",
        "dashboardCustomerDirectoryCommand", "dashboardSupplierDirectoryCommand",
        "dashboardPaymentControlCommand", "dashboardExpenseRegisterCommand",
        "dashboardCapitalControlCommand", "dashboardTransactionHistoryCommand",
        "dashboardReportCenterCommand", "dashboardPriceReferenceCommand",
        "dashboardSyncBackupCommand"}) {
    QPushButton* card = center.command(QString::fromLatin1(name));
    // Stops the test with the missing name in the message; the click on the next line needs a real
    // button.
    ASSERT_NE(card, nullptr) << name;
    QTest::mouseClick(card, Qt::LeftButton);
  }
  // The first three entries come from the two hero buttons and the alerts card, the other eleven
  // from the named commands. Tabs 3 to 9 follow the commands from the customer directory to the
  // report center. Buying, selling and protection appear twice since two controls lead to each.
  EXPECT_EQ(calls, (QStringList{"buy", "sell", "protection", "buy", "sell", "tab 3", "tab 4",
                                "tab 5", "tab 6", "tab 7", "tab 8", "tab 9", "prices",
                                "protection"}));
  // The keyboard reaches a card and runs it with Enter or Space.
  calls.clear();
  QPushButton* customers = center.command(QStringLiteral("dashboardCustomerDirectoryCommand"));
  // Qt gives keyboard focus only within the active window, so the dashboard is activated before
  // the card asks for focus.
  QApplication::setActiveWindow(&center);
  customers->setFocus(Qt::TabFocusReason);
  QTest::keyClick(customers, Qt::Key_Return);
  QTest::keyClick(customers, Qt::Key_Space);
  // Exactly two entries: each key runs the command once, and the press and release of one key
  // don't count as two.
  EXPECT_EQ(calls, (QStringList{"tab 3", "tab 3"}));
}

// ---- The directories' rules --------------------------------------------------------------

TEST(GoldPartyDirectory, CountsBalancesAndContacts) {
  // Builds a party from just the values that the counts read. Phones left out are absent, which is
  // a different input from a phone made of spaces; the rows below cover both.
  const auto party = [](std::optional<double> balance, std::optional<QString> telephone = {},
                        std::optional<QString> mobile = {}, bool active = true) {
    GoldPartyTileValues values;
    values.displayName = QStringLiteral("Ama");
    values.code = QStringLiteral("C-1");
    values.balance = balance;
    values.telephone = std::move(telephone);
    values.mobileNo = std::move(mobile);
    values.isActive = active;
    return values;
  };
  struct Case {
    const char* name;
    std::vector<GoldPartyTileValues> parties;
    QList<GoldPartyBadgeShape> badges;
  };
  // The sum of 0.1, 0.2 and -0.3 in doubles is about 5.6e-17, not zero. It must still read
  // "Balance 0.00" in the neutral tone, so the tone can't rest on a plain comparison of the raw
  // sum with zero. In the last row a phone of spaces counts as no contact, and one inactive party
  // turns the "Inactive" badge from success to warning.
  forEachCase<Case>(
      {{"none",
        {},
        {{"Customers 0", StatusTone::neutral},
         {"Active 0", StatusTone::warning},
         {"Inactive 0", StatusTone::success},
         {"Contacts 0", StatusTone::warning},
         {"Balance 0.00", StatusTone::neutral}}},
       {"balances that cancel",
        {party(100, QStringLiteral("0244")), party(-100)},
        {{"Customers 2", StatusTone::info},
         {"Active 2", StatusTone::info},
         {"Inactive 0", StatusTone::success},
         {"Contacts 1", StatusTone::info},
         {"Balance 0.00", StatusTone::neutral}}},
       {"binary fractions that cancel",
        {party(0.1), party(0.2), party(-0.3)},
        {{"Customers 3", StatusTone::info},
         {"Active 3", StatusTone::info},
         {"Inactive 0", StatusTone::success},
         {"Contacts 0", StatusTone::warning},
         {"Balance 0.00", StatusTone::neutral}}},
       {"one owing, a phone of spaces, inactive",
        {party(-25.5, QStringLiteral("   "), std::nullopt, false)},
        {{"Customers 1", StatusTone::info},
         {"Active 0", StatusTone::warning},
         {"Inactive 1", StatusTone::warning},
         {"Contacts 0", StatusTone::warning},
         {"Balance -25.50", StatusTone::info}}}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // Two steps are checked together: the list is first reduced to counts, then the counts are
        // turned into badges worded for the party kind.
        EXPECT_EQ(goldPartyQuickCounts(GoldPartyKindId::customer, goldPartyCounts(c.parties)),
                  c.badges);
      });
  GoldPartyTileValues spaces = party(0, QStringLiteral("  "), QStringLiteral(" "));
  // Numbers made of spaces are treated as absent, so the line is empty and holds no stray
  // separator.
  EXPECT_EQ(goldPartyContactPlaceLine(spaces), QString());
  spaces.town = QStringLiteral(" Kumasi ");
  spaces.addressLine = QStringLiteral("Adum Road");
  spaces.mobileNo = QStringLiteral("0551");
  // The telephone is still two spaces here and is left out, so the mobile number stands alone
  // before the bullet. The town loses its outer spaces, and town and address are joined with a
  // slash.
  EXPECT_EQ(goldPartyContactPlaceLine(spaces), QStringLiteral("0551 \u2022 Kumasi / Adum Road"));
  // With both counts at zero the text passed in comes back unchanged, with no number added to it.
  EXPECT_EQ(goldPartyCoverageLabel(QStringLiteral("No suppliers yet"), true, false, 0, 0),
            QStringLiteral("No suppliers yet"));
  EXPECT_EQ(goldPartyLastUpdatedText(std::nullopt, QStringLiteral("supplier")),
            QStringLiteral("No supplier has been updated yet."));
}

// ---- The page in the program's window ------------------------------------------------------

GoldCustomerMasterForm customerForm(const QString& name, const QString& code) {
  // Every customer gets a balance of 250, so a total over several of them is easy to foresee: the
  // directory test relies on 25 × 250 = 6250. The last transaction is left unset.
  return {.legacyCustomerCode = code,
          .displayName = name,
          .town = QStringLiteral("Kumasi"),
          .telephone = QStringLiteral("0244 000 111"),
          .legacyBalanceAmount = 250};
}

// A supplier with a mobile number, a remark and a negative balance, so its tile has something to
// show in the locked directory.
GoldSupplierMasterForm supplierForm(const QString& name, const QString& code) {
  return {.legacySupplierCode = code,
          .displayName = name,
          .town = QStringLiteral("Accra"),
          .mobileNo = QStringLiteral("0551 222 333"),
          .remarks = QStringLiteral("Collects on Fridays; call before delivery."),
          .legacyBalanceAmount = -40};
}

// Makes buys that differ by number. The customer code cycles through five values: 1 gives C-001, 5
// gives C-000 and 6 gives C-001 again. The receipt and the weight are different for each number,
// R-0001 with 10.1 g and R-0002 with 10.2 g. The time is passed on as text, exactly as the test
// wrote it.
GoldBuyingTransactionForm buyAt(int number, const QString& when) {
  return {.customerCode = QStringLiteral("C-%1").arg(number % 5, 3, 10, QLatin1Char('0')),
          .customerName = QStringLiteral("Ama Mensah"),
          .receiptReference = QStringLiteral("R-%1").arg(number, 4, 10, QLatin1Char('0')),
          .transactionAtText = when,
          .paymentMode = QStringLiteral("CASH"),
          .grossWeightGrams = 10.0 + number * 0.1,
          .particleCount = 1,
          .waterDeduction = 0.6,
          .buyRate = 5400,
          .transferOrPaymentAmount = 100};
}

// Runs the real page in the program's window. Each test calls `open()` first, then works through
// the helpers, which look up the current page, directory or dialog on every call. That matters
// because a route change destroys the page and puts a new one in its place, leaving older pointers
// to it dangling.
class GoldPartiesTest : public testing::ShellWindowTest {
 protected:
  // The owner's shop in a zone eleven hours behind UTC: the fixed clock's
  // 2026-03-02 09:15 UTC is 2026-03-01 22:15 here.
  void open() {
    // The order counts: the shop has to exist before the window opens on it, and `signIn` reads
    // the window's page to check that the gold screen came up.
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    signIn(kOwnerPin);
  }

  void signIn(const QString& pin) {
    // The PIN goes straight to the controller, not through a sign-in form. An ASSERT in a helper
    // like this one leaves the helper and marks the test as failed, but does not by itself end the
    // test that called it.
    ASSERT_TRUE(controller().authenticateByPin(pin)) << controller().statusMessage().toStdString();
    settle();
    ASSERT_NE(gold(), nullptr) << page->currentScreenKey().toStdString();
  }

  // Null while some other screen is current, for instance after a move to the protection route.
  VelmorantNavigationPage* gold() const {
    return qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  }

  // Goes to the tab by its route. A page pointer, directory or dashboard taken before this call
  // must not be used after it.
  void showTab(int tab) {
    page->selectVelmorantRouteFromTab(tab);
    settle();
    ASSERT_EQ(gold()->tab(), tab);
  }

  template <typename T>
  T* find(const QString& name = {}) const {
    // Searches the whole page, at any depth. An empty name matches any name, so the first child of
    // the type is returned; null if there is none.
    return gold()->findChild<T*>(name);
  }

  GoldPartyDirectoryScreen* directory() const { return find<GoldPartyDirectoryScreen>(); }
  VelmorantModernCommandCenter* dashboard() const { return find<VelmorantModernCommandCenter>(); }
  // Null when no party dialog is open. The tests use this as their sign of the outcome: null after
  // a save means it was accepted, a dialog still there means it was refused.
  GoldPartyDialog* dialog() const { return qobject_cast<GoldPartyDialog*>(gold()->openDialog()); }
  QString bar() const { return testing::shownGoldMessage(gold()); }

  // Takes the picture at three window sizes, then goes back to 1024 by 700 so the steps that
  // follow run at the same size whether or not pictures were taken.
  void shotAtSizes(const QString& stem) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      shot(QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  // Needs an open dialog. Window and dialog are saved in one picture, so the way the dialog fits
  // over the smallest window can be seen.
  void shotDialogAtSizes(const QString& stem) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      // As it opens over a window of this size.
      dialog()->adjustSize();
      settle();
      testing::saveShotWithDialog(
          window.get(), dialog(),
          QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  // The directory's list in view, at each size.
  void shotListAtSizes(const QString& stem) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      // Scrolls only after the resize has settled, since the list's place depends on the new
      // layout.
      gold()->scrollArea()->ensureWidgetVisible(directory()->list(), 0, 0);
      shot(QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  // Goes through focus and key events rather than setting the text, so the field's own handling of
  // typed input runs as it does for a user.
  static void type(QWidget* field, const QString& text) {
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, text);
  }

  // Replaces whatever the field holds. With an empty text no keys follow the Delete, so this is
  // also how a field is cleared.
  static void retype(QLineEdit* field, const QString& text) {
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }

  // Waits for pending events after the click, so that the dialog has closed or the message has
  // appeared before the test looks.
  void clickSave() {
    QTest::mouseClick(dialog()->saveButton(), Qt::LeftButton);
    settle();
  }

  // Returns a copy of the first record with exactly this display name, or nothing. A copy taken
  // before a save keeps the old values; call again to see the new ones.
  std::optional<GoldCustomerLocalRecord> customerNamed(const QString& name) const {
    for (const GoldCustomerLocalRecord& record : controller().goldCustomerMasters()) {
      if (record.customer.displayName() == name) return record;
    }
    return std::nullopt;
  }

  // Opens the edit dialog of the listed party at `row` by the keyboard:
  // the list's row and Enter.
  void editRowByKeys(int row) {
    // Rows count from zero in the order shown. The row is made current first because Enter acts on
    // the current row.
    GoldRecordListView* view = directory()->list()->view();
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(row);
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    ASSERT_NE(dialog(), nullptr);
  }

  // In this POSIX notation the sign runs the other way: 11 means eleven hours behind UTC, and the
  // name stands in angle brackets because it holds a sign and digits. As a member it is in place
  // before the test body opens the shop.
  LocalZone zone{"<-11>11"};
};

TEST_F(GoldPartiesTest, TheDashboardCountsTodaysLocalTradeAndLeadsToTabsAndProtection) {
  open();
  for (int i = 1; i <= 40; ++i) {
    controller().upsertGoldCustomerMaster(
        customerForm(QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("C-%1").arg(i, 3, 10, QLatin1Char('0'))));
  }
  // 40 buys: three today on the local calendar (the evening of 1 March
  // here, the morning of 2 March in UTC), the rest the day before.
  for (int i = 1; i <= 40; ++i) {
    // 20:01 on 1 March here is 07:01 UTC on 2 March, so counting by the UTC date would not find
    // these three on the shop's own day.
    const QString when = i <= 3 ? QStringLiteral("2026-03-01T20:%1:00").arg(i, 2, 10, QChar('0'))
                                : QStringLiteral("2026-02-28T10:00:00");
    controller().recordGoldBuyingTransaction(buyAt(i, when));
  }
  // A payment of today that is not a trade. It must raise the movement count to 1 and leave the
  // trade badge at 3.
  controller().recordGoldAccountMovement({.movementType = GoldAccountMovementType::customerPayment,
                                          .partyCode = QStringLiteral("C-001"),
                                          .partyName = QStringLiteral("Customer 01"),
                                          .movementAtText = QStringLiteral("2026-03-01T21:00:00"),
                                          .movementAmount = 50,
                                          .openingBalance = 250});
  settle();
  // Looked up after the saves have settled, so the figures read below are those shown once all the
  // records are in.
  VelmorantModernCommandCenter* center = dashboard();
  ASSERT_NE(center, nullptr);
  EXPECT_EQ(center->figures().todayTotals.buyingCount(), 3);
  EXPECT_EQ(center->figures().todayTotals.accountMovementCount(), 1);
  EXPECT_EQ(center->heroBadges().at(0)->label(), QStringLiteral("3 trade(s) today"));
  // Reads a command's second line through `center`, so it may be used only while this page lives,
  // that is until the click on the customer directory.
  const auto detail = [center](const char* name) {
    return center->command(QString::fromLatin1(name))
        ->findChild<ElidedLabel*>(QStringLiteral("goldCommandDetail"))
        ->text();
  };
  // 40 customers were saved, but the text says 25: it counts the limited list of customers, the
  // same limit the directory test meets.
  EXPECT_EQ(detail("dashboardCustomerDirectoryCommand"), QStringLiteral("25 saved customer(s)"));
  // 40 buys and the one payment make 41, so account movements count as transactions here, and this
  // number has no limit of 25.
  EXPECT_EQ(detail("dashboardTransactionHistoryCommand"), QStringLiteral("41 transaction(s)"));
  shotAtSizes(QStringLiteral("gold_dashboard_alerting"));

  // "Customer directory" asks for tab 3; the old page goes after the click.
  QPointer<VelmorantNavigationPage> before = gold();
  // `before` turns null by itself when its page is destroyed, so the check after the click proves
  // that the old page is really gone and not merely hidden. `center` belonged to that page and is
  // not used again.
  QTest::mouseClick(center->command(QStringLiteral("dashboardCustomerDirectoryCommand")),
                    Qt::LeftButton);
  settle();
  EXPECT_TRUE(before.isNull());
  EXPECT_EQ(gold()->tab(), 3);
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::goldCustomers);

  // "Backup" in the alerts card selects the protection route.
  showTab(0);
  // Pointed at the new dashboard page; the pointer from the first step is null by now and would
  // prove nothing.
  before = gold();
  QTest::mouseClick(dashboard()->alertsBackupButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(before.isNull());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::syncBackup);
  // So does the "Backup / Sync" command, by the keyboard.
  page->selectVelmorantRouteFromTab(0);
  settle();
  // Taken again for the same reason, after the return from the protection route has built another
  // page.
  before = gold();
  QPushButton* sync = dashboard()->command(QStringLiteral("dashboardSyncBackupCommand"));
  sync->setFocus(Qt::TabFocusReason);
  QTest::keyClick(sync, Qt::Key_Return);
  settle();
  EXPECT_TRUE(before.isNull());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::syncBackup);
}

TEST_F(GoldPartiesTest, TheQuietDashboardOnAFreshShop) {
  open();
  // No party, buy or payment has been saved, so this is the dashboard's state with empty lists.
  VelmorantModernCommandCenter* center = dashboard();
  ASSERT_NE(center, nullptr);
  EXPECT_EQ(center->heroBadges().at(0)->label(), QStringLiteral("No trade recorded today"));
  shotAtSizes(QStringLiteral("gold_dashboard_quiet"));
  // Its lower half: the work grid and the work area commands.
  for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    window->resize(size);
    settle();
    // The scroll range depends on the layout at this size, so the maximum is read after the resize
    // has settled. The local name hides the `bar()` helper inside this loop.
    QScrollBar* bar = gold()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    shot(QStringLiteral("gold_dashboard_quiet_end_%1x%2.png").arg(size.width()).arg(size.height()));
  }
}

TEST_F(GoldPartiesTest, TodaysTotalsReadThroughTheIndexAreThoseOfThePlainPass) {
  open();
  // The shop's clock stands at 22:15 on 1 March, local time. Saved normally, a row belongs to the
  // date written in its text, whatever offset follows it: the first, second and last entries count
  // as today, which makes the 3 expected below.
  const QStringList whens = {
      QStringLiteral("2026-03-01T20:00:00"),        // today, local
      QStringLiteral("2026-03-01T23:30:00+14:00"),  // a date of today, another zone
      QStringLiteral("2026-03-02T08:00:00Z"),       // today local, tomorrow by its date
      QStringLiteral("2026-02-28T22:00:00"),        // yesterday
      QStringLiteral("2026-03-02"),                 // tomorrow
      QStringLiteral("2026-03-01"),                 // today, a date alone
  };
  for (int i = 0; i < whens.size(); ++i) {
    controller().recordGoldBuyingTransaction(buyAt(i + 1, whens.at(i)));
    // Each time is stored as a buy and as a movement, so both tables are covered. The amounts grow
    // in steps of 10.1 so that the update further down can pick out some of the movements by
    // amount.
    controller().recordGoldAccountMovement(
        {.movementType = GoldAccountMovementType::customerDebit,
         .partyCode = QStringLiteral("C-001"),
         .partyName = QStringLiteral("Ama"),
         .movementAtText = whens.at(i),
         .movementAmount = 10.1 * (i + 1),
         .openingBalance = 0});
    // Gives each pair its own moment. The six seconds in all keep the clock on the evening of 1
    // March.
    clock.advanceMicroseconds(1'000'000);
  }
  // Reads the whole lists anew on each call, so the same comparison can be made again after the
  // rows have been changed.
  const auto plain = [this] {
    return VelmorantDashboardTodayTotalsSnapshot::fromLocalReadModels(
        controller().goldAccountMovements(), controller().goldBuyingTransactions(),
        controller().goldSellingTransactions());
  };
  const VelmorantDashboardTodayTotalsSnapshot indexed = controller().goldDashboardTodayTotalsSnapshot();
  EXPECT_EQ(indexed, plain());
  EXPECT_EQ(indexed.buyingCount(), 3);

  // Rows an earlier build stored without a business date: their day is
  // their event time's local day, so the 08:00 UTC buy is today here and
  // the one of 23:30 at +14:00 is yesterday.
  SQLite::Database& db = Access::store(controller()).connection();
  // Changed directly in the database, so the stored rows lose their date while their event times
  // stay as they were.
  db.exec("UPDATE gold_buying_transactions SET business_date = NULL");
  // Takes the date only from amounts above 30, the last four of the six. The movements are then a
  // mix of dated and undated rows, and both ways of finding the day must work together in one
  // total.
  db.exec("UPDATE gold_account_movements SET business_date = NULL WHERE movement_amount > 30");
  const VelmorantDashboardTodayTotalsSnapshot undated = controller().goldDashboardTodayTotalsSnapshot();
  EXPECT_EQ(undated, plain());
  // Again 3, but not the same three. 08:00 UTC on 2 March is 21:00 on 1 March here and comes in;
  // 23:30 at +14:00 is 09:30 UTC, which is 22:30 on 28 February here, and drops out. The buys'
  // weights differ, so comparing with the plain pass catches a wrong choice that the count would
  // miss.
  EXPECT_EQ(undated.buyingCount(), 3);
}

TEST_F(GoldPartiesTest, TheCustomerDialogChecksSavesAndEditsTheRecordItWasOpenedWith) {
  open();
  showTab(3);
  ASSERT_NE(directory(), nullptr);
  QTest::mouseClick(directory()->addButton(), Qt::LeftButton);
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->objectName(), QStringLiteral("gold_customer_master_compact_dialog"));
  EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Add customer"));
  // The balance type starts as unknown. The test never touches it, and later checks that saving
  // and editing don't turn it into something else.
  EXPECT_EQ(dialog()->balanceDropdown()->dropDown()->currentText(),
            QStringLiteral("Unknown / blank"));
  shotDialogAtSizes(QStringLiteral("gold_customer_dialog"));

  // Blank code and name, letters in "Credit limit": two messages and a count.
  type(dialog()->field(10), QStringLiteral("abc"));
  // The fields are addressed by number. In this dialog 1 is the code, 2 the name, 9 the balance,
  // 10 the credit limit, 11 the last transaction and 12 the depot.
  clickSave();
  ASSERT_NE(dialog(), nullptr);
  // There are three problems, but the bar spells out only the first two and counts the rest, here
  // the letters in the credit limit.
  EXPECT_EQ(bar(), QStringLiteral("Fix Velmorant customer validation before saving: Customer code "
                                  "is required before this Velmorant record can be saved. Name is "
                                  "required before this Velmorant record can be saved. +1 more "
                                  "issue(s)."));
  EXPECT_EQ(dialog()->field(10)->text(), QStringLiteral("abc"));
  EXPECT_TRUE(controller().goldCustomerMasters().empty());

  // The party's own checks: each refused, the dialog and its text kept.
  type(dialog()->field(1), QStringLiteral(" c-001 "));
  // With code and name filled in, the one field changed in each row below is the only thing left
  // to refuse.
  type(dialog()->field(2), QStringLiteral("Ama Mensah"));
  // `row` is the dialog's field number, `text` what is typed into it, and `shown` the field name
  // with which the message must begin.
  struct Refusal {
    int row;
    QString text;
    QString shown;
  };
  // A negative limit, a day that February doesn't have, and a valid time whose fraction is far too
  // long. The last one shows that a text can be refused although its date and time are real.
  forEachCase<Refusal>(
      {{10, QStringLiteral("-5"), QStringLiteral("creditLimitAmount")},
       {11, QStringLiteral("2026-02-30"), QStringLiteral("lastTransactionAtText")},
       {11, QStringLiteral("2026-03-01T10:00:00.000000000000000000000000000000"),
        QStringLiteral("lastTransactionAtText")}},
      [&](const Refusal& c) {
        SCOPED_TRACE(c.text.toStdString());
        // Both fields are cleared first, so that the bad text of the row before can't be the cause
        // of this refusal.
        retype(dialog()->field(10), QString());
        retype(dialog()->field(11), QString());
        retype(dialog()->field(c.row), c.text);
        clickSave();
        ASSERT_NE(dialog(), nullptr);
        // Only the start of the message is compared, up to the field name; the wording after it
        // may change without breaking the test.
        EXPECT_TRUE(bar().startsWith(
            QStringLiteral("Fix Velmorant customer validation before saving: ") + c.shown))
            << bar().toStdString();
        EXPECT_EQ(dialog()->field(c.row)->text(), c.text);
        EXPECT_TRUE(controller().goldCustomerMasters().empty());
      });
  // The last row left its bad time in field 11. Without clearing, the save that follows would be
  // refused as well.
  retype(dialog()->field(10), QString());
  retype(dialog()->field(11), QString());

  // Saved: "1,5" reads 15; the status in the bar; the tile shows it.
  type(dialog()->field(9), QStringLiteral("1,5"));
  type(dialog()->field(12), QStringLiteral("Adum"));
  clickSave();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(bar(), QStringLiteral("Velmorant customer created: Ama Mensah"));
  std::optional<GoldCustomerLocalRecord> ama = customerNamed(QStringLiteral("Ama Mensah"));
  ASSERT_TRUE(ama);
  // The spaces typed around the code are gone, but its small letters are kept as typed.
  EXPECT_EQ(ama->customer.legacyCustomerCode(), QStringLiteral("c-001"));
  EXPECT_EQ(ama->customer.legacyBalanceAmount(), 15);
  EXPECT_EQ(ama->customer.depotName(), QStringLiteral("Adum"));
  EXPECT_EQ(ama->customer.legacyBalanceType(), GoldLegacyBalanceType::unknown);
  ASSERT_EQ(directory()->list()->view()->count(), 1);

  // Adding the code again in other letters is refused.
  QTest::mouseClick(directory()->addButton(), Qt::LeftButton);
  settle();
  // Stored as "c-001", so the clash is found only if the comparison ignores case. The message then
  // quotes the code as it was typed this time.
  type(dialog()->field(1), QStringLiteral("C-001"));
  type(dialog()->field(2), QStringLiteral("Kojo"));
  clickSave();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(bar(), QStringLiteral("Fix Velmorant customer validation before saving: Velmorant "
                                  "customer code already exists: C-001"));
  // A refusal leaves the dialog open, so it is cancelled before the next step opens another.
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(controller().goldCustomerMasters().size(), 1u);

  // Edited by the keyboard: it reopens with 15 and "Unknown / blank"; the
  // same code saves; ticking "inactive" is kept.
  editRowByKeys(0);
  EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Edit customer"));
  EXPECT_EQ(dialog()->field(9)->text(), QStringLiteral("15"));
  EXPECT_EQ(dialog()->balanceDropdown()->dropDown()->currentText(),
            QStringLiteral("Unknown / blank"));
  EXPECT_FALSE(dialog()->inactiveBox()->isChecked());
  dialog()->inactiveBox()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(dialog()->inactiveBox(), Qt::Key_Space);
  clickSave();
  EXPECT_EQ(dialog(), nullptr);
  // "updated", where the first save said "created": saving a record under its own code is not
  // taken for a duplicate of itself.
  EXPECT_EQ(bar(), QStringLiteral("Velmorant customer updated: Ama Mensah"));
  ama = customerNamed(QStringLiteral("Ama Mensah"));
  EXPECT_TRUE(ama->customer.isTerminated());
  EXPECT_EQ(ama->customer.legacyBalanceType(), GoldLegacyBalanceType::unknown);

  // Unticked again, the code changed: the same record, a new code.
  const QString id = ama->id;
  editRowByKeys(0);
  EXPECT_TRUE(dialog()->inactiveBox()->isChecked());
  QTest::mouseClick(dialog()->inactiveBox(), Qt::LeftButton);
  retype(dialog()->field(1), QStringLiteral("C-777"));
  clickSave();
  EXPECT_EQ(dialog(), nullptr);
  // Still one record. The edit is tied to the record the dialog was opened with, not to the code,
  // so a new code renames it instead of adding a second customer.
  ASSERT_EQ(controller().goldCustomerMasters().size(), 1u);
  ama = customerNamed(QStringLiteral("Ama Mensah"));
  EXPECT_EQ(ama->id, id);
  EXPECT_EQ(ama->customer.legacyCustomerCode(), QStringLiteral("C-777"));
  EXPECT_FALSE(ama->customer.isTerminated());

  // A stored 20-character code stays whole through an edit; changing the
  // code to another customer's is refused.
  controller().upsertGoldCustomerMaster(
      customerForm(QStringLiteral("Yaw Boateng"), QStringLiteral("CUST-0000000000-0001")));
  settle();
  // Ama Mensah stays at row 0 and the new customer stands at row 1, before and after the change of
  // name.
  editRowByKeys(1);
  EXPECT_EQ(dialog()->field(1)->text(), QStringLiteral("CUST-0000000000-0001"));
  // Only the name is touched, so the long code must come back from the dialog exactly as it went
  // in.
  retype(dialog()->field(2), QStringLiteral("Yaw Boateng Jnr"));
  clickSave();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(customerNamed(QStringLiteral("Yaw Boateng Jnr"))->customer.legacyCustomerCode(),
            QStringLiteral("CUST-0000000000-0001"));
  editRowByKeys(1);
  // This is Ama Mensah's code in small letters. An edit goes through the duplicate check too, and
  // only the record's own code is allowed to match.
  retype(dialog()->field(1), QStringLiteral("c-777"));
  clickSave();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(bar(), QStringLiteral("Fix Velmorant customer validation before saving: Velmorant "
                                  "customer code already exists: c-777"));
  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  settle();
}

TEST_F(GoldPartiesTest, ASupplierMayShareACustomersCodeAndShowsItsRemarks) {
  open();
  // The customer has "P-1" and the supplier will be given "p-1". Two customers could not have
  // these codes together, but a customer and a supplier can, so codes are unique within each
  // directory only.
  controller().upsertGoldCustomerMaster(customerForm(QStringLiteral("Ama"), QStringLiteral("P-1")));
  showTab(4);
  QTest::mouseClick(directory()->addButton(), Qt::LeftButton);
  settle();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->objectName(), QStringLiteral("gold_supplier_master_compact_dialog"));
  // Field 12 holds the remarks here, where the customer dialog has the depot, so the same number
  // means different things in the two dialogs.
  EXPECT_EQ(dialog()->field(12)->typedLengthLimit(), 50);
  EXPECT_EQ(dialog()->inactiveBox()->text(), QStringLiteral("Mark supplier inactive"));
  shotDialogAtSizes(QStringLiteral("gold_supplier_dialog"));
  type(dialog()->field(1), QStringLiteral("p-1"));
  type(dialog()->field(2), QStringLiteral("Kofi Gold Ltd"));
  type(dialog()->field(7), QStringLiteral("0551 222 333"));
  type(dialog()->field(12), QStringLiteral("Collects on Fridays"));
  clickSave();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(bar(), QStringLiteral("Velmorant supplier created: Kofi Gold Ltd"));
  ASSERT_EQ(controller().goldSupplierMasters().size(), 1u);
  QWidget* tile = directory()->list()->view()->tileAt(0);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->findChild<ElidedLabel*>(QStringLiteral("goldPartyRemarks"))->text(),
            QStringLiteral("Collects on Fridays"));
  // No town or address was typed, so the line is the number alone, without the bullet that would
  // otherwise follow it.
  EXPECT_EQ(tile->findChild<ElidedLabel*>(QStringLiteral("goldPartyContactLine"))->text(),
            QStringLiteral("0551 222 333"));
  shotListAtSizes(QStringLiteral("gold_supplier_directory_list"));
}

TEST_F(GoldPartiesTest, TheDirectoriesShowTheirCountsSearchesAndLastUpdate) {
  open();
  showTab(3);
  // No customers at all.
  EXPECT_NE(directory()->emptyState(), nullptr);
  // The order matters to the checks further down, which pick texts by position: 1 says what is
  // shown, 2 gives the count, 4 is the explanation, and the last ends with the latest update.
  EXPECT_EQ(directory()->statusTexts(),
            (QStringList{"Customer list ready", "Showing latest customers", "No customers yet",
                         "Local records",
                         "No customers have been added yet. Add a customer before recording a "
                         "purchase, payment or customer balance update.",
                         "Search checks name, customer code, phone numbers, town, contact person "
                         "and depot. No customer has been updated yet."}));
  shotAtSizes(QStringLiteral("gold_customer_directory_empty"));

  for (int i = 1; i <= 30; ++i) {
    GoldCustomerMasterForm form =
        customerForm(QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("C-%1").arg(i, 3, 10, QLatin1Char('0')));
    // Customers 10, 20 and 30 are inactive. Only the first two are among the 25 shown, which is
    // why the badge below says 2 and not 3.
    if (i % 10 == 0) form.isTerminated = true;
    // Only this customer has a last transaction, and its date is earlier than the day of the save.
    // A "last update" line that read this field would show 27 February.
    if (i == 30) form.lastTransactionAtText = QStringLiteral("2026-02-27");
    controller().upsertGoldCustomerMaster(form);
    // A minute between saves gives each record its own update time, with Customer 30 the latest.
    // Half an hour in all keeps the clock within the same local day, from 22:15 to 22:45.
    clock.advanceMicroseconds(60'000'000);
  }
  settle();
  GoldPartyDirectoryScreen* screen = directory();
  ASSERT_NE(screen->list(), nullptr);
  EXPECT_EQ(screen->list()->view()->count(), 25);
  EXPECT_EQ(screen->quickCounts().at(0)->label(), QStringLiteral("Customers 25"));
  EXPECT_EQ(screen->quickCounts().at(2)->label(), QStringLiteral("Inactive 2"));
  // 25 × 250 = 6250. All thirty would give 7500, so the badge sums just the customers shown.
  EXPECT_EQ(screen->quickCounts().at(4)->label(), QStringLiteral("Balance 6250.00"));
  // "30 available" is the full number saved, next to the 25 that the list and the badges count.
  EXPECT_EQ(screen->statusTexts().mid(1, 2),
            (QStringList{"Showing latest customers", "30 available"}));
  EXPECT_EQ(screen->summaryRows().at(0),
            (QPair<QString, QString>{"Total customers", QStringLiteral("25")}));
  // The last update is Customer 30's, not among those shown, on its local
  // date (eleven hours behind UTC here).
  std::optional<UtcDateTime> latest;
  // Goes through all the saved customers, not the 25 shown, because the line in the directory must
  // do the same.
  for (const GoldCustomerLocalRecord& record : controller().goldCustomerMasters()) {
    if (!latest || record.updatedAt > *latest) latest = record.updatedAt;
  }
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest, customerNamed(QStringLiteral("Customer 30"))->updatedAt);
  const QDate localDay = latest->toQDateTime().toLocalTime().date();
  // Confirms that the test's zone is in force: converting to local time must give the same day as
  // taking off eleven hours by hand. The last save was at 09:44 UTC on 2 March, which is still 1
  // March here, so a line built from the UTC date would fail.
  EXPECT_EQ(localDay, latest->toQDateTime().addSecs(-11 * 3600).date());
  EXPECT_TRUE(screen->statusTexts().last().endsWith(QStringLiteral("Last customer update: ") +
                                                   localDay.toString(Qt::ISODate) +
                                                   QStringLiteral(".")))
      << screen->statusTexts().last().toStdString();
  EXPECT_EQ(screen->addButton()->isEnabled(), true);
  shotAtSizes(QStringLiteral("gold_customer_directory_full"));
  shotListAtSizes(QStringLiteral("gold_customer_directory_list"));

  // A search that matches nothing, typed into the tab's field.
  SearchInput* field = find<SearchInput>(QStringLiteral("gold_customer_search_field"));
  ASSERT_NE(field, nullptr);
  type(field, QStringLiteral("zzz"));
  settle();
  // Looked up again after the search, since the screen held from before the typing may no longer
  // be the one displayed.
  screen = directory();
  EXPECT_NE(screen->emptyState(), nullptr);
  EXPECT_EQ(screen->statusTexts().mid(1, 2), (QStringList{"No customer search matches", "0 shown"}));
  EXPECT_EQ(screen->statusTexts().at(4),
            QStringLiteral("No customer matched the current search. Clear the search or add a new "
                           "customer if this is a new person."));
  EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard stays in the search";
}

TEST_F(GoldPartiesTest, ACashierSeesThePartiesLocked) {
  open();
  // The parties are saved while the owner is signed in, as the cashier has no right to save them.
  controller().upsertGoldCustomerMaster(customerForm(QStringLiteral("Ama"), QStringLiteral("C-1")));
  controller().upsertGoldSupplierMaster(supplierForm(QStringLiteral("Kofi"), QStringLiteral("S-1")));
  controller().logout();
  settle();
  signIn(kCashierPin);
  // Tab 3 is the customers' directory and tab 4 the suppliers'; both must be locked in the same
  // way.
  for (const int tab : {3, 4}) {
    SCOPED_TRACE(tab);
    showTab(tab);
    GoldPartyDirectoryScreen* screen = directory();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->addButton()->isEnabled());
    QWidget* tile = screen->list()->view()->tileAt(0);
    ASSERT_NE(tile, nullptr);
    // The edit button is still on the tile but disabled, so a cashier sees the party without being
    // able to change it.
    EXPECT_FALSE(tile->findChild<QPushButton*>(QStringLiteral("goldPartyEditButton"))->isEnabled());
    const QString word = tab == 3 ? QStringLiteral("Customer") : QStringLiteral("Supplier");
    EXPECT_EQ(screen->safetyTexts().mid(0, 2),
              (QStringList{word + QStringLiteral(" editing locked"),
                           QStringLiteral("Velmorant save buttons disabled")}));
    EXPECT_EQ(screen->summaryRows().last(),
              (QPair<QString, QString>{"Edit workflow", QStringLiteral("Locked")}));
    // Enter on the row does not open the dialog either.
    screen->list()->view()->setFocus(Qt::TabFocusReason);
    // The same key opened the edit dialog for the owner, so the lock has to hold for the keyboard
    // as well as for the button.
    QTest::keyClick(screen->list()->view(), Qt::Key_Return);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    shotAtSizes(QStringLiteral("gold_%1_directory_locked").arg(word.toLower()));
  }
  // A dialog opened for a user without the permission refuses the save.
  openGoldCustomerDialog(*gold());
  // The dialog was opened by calling its function, past the disabled buttons. The save must
  // therefore check the permission itself and not rely on the locked screen.
  settle();
  // Code and name are valid and not in use, so the missing permission is the only reason left for
  // a refusal.
  type(dialog()->field(1), QStringLiteral("C-2"));
  type(dialog()->field(2), QStringLiteral("Esi"));
  clickSave();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(bar(), QStringLiteral("Fix Velmorant customer validation before saving: Velmorant "
                                  "customer save requires Product edit permission"));
  // Only the owner's customer is there: the refused save stored nothing.
  EXPECT_EQ(controller().goldCustomerMasters().size(), 1u);
}

}  // namespace
}  // namespace velmorant
