// The receipts workspace: its filter as a pure rule over sales and the
// local calendar, its rows and detail panel as presenters of real sales,
// and the page in the real shell over a real shop, driven by keys and
// clicks: find a receipt, preview and print it, reverse it, export what is
// shown.

#include "dialog_screenshot.h"
#include "scripted_file_prompts.h"
#include "shell_window_fixture.h"

#include "common/money_formatters.h"
#include "design_system/components/info_row.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/date_picker_dialog.h"
#include "features/common/operations_table_header.h"
#include "features/common/receipt_preview_dialog.h"
#include "features/sales/refund_dialog.h"
#include "features/sales/sales_csv_export.h"
#include "features/sales/sale_detail_panel.h"
#include "features/sales/sale_row.h"
#include "features/sales/sales_filter_bar.h"
#include "features/sales/sales_history_filter.h"
#include "features/sales/sales_list.h"
#include "features/sales/sales_page.h"

#include "support/local_zone.h"
#include "support/network_printer_peers.h"
#include "support/screenshot_dir.h"
#include "widget_probes.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QToolButton>
#include <QtTest/QTest>

#include <map>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;
using testing::settle;
using testing::waitForTask;
using testing::badgeLabels;
using Input = VelmorantController::ProductInput;

// Case times are written as UTC text, while the calendar day a sale falls on depends on the
// process zone. A test that checks days or printed times therefore sets a zone as well, or the
// machine's own zone would decide the result.
UtcDateTime receiptAt(const char* iso) { return UtcDateTime::parse(QString::fromLatin1(iso)); }

// Builds the smallest consistent sale: one line of 1 x 10, a total of 10 and, unless told
// otherwise, one cash payment of 10. The totals are fixed and do not follow the payments passed
// in, so a test that needs other amounts sets those fields on the returned sale. An explicit empty
// list gives a sale without payments.
Sale saleAt(const QString& id, const UtcDateTime& createdAt,
            std::vector<Payment> payments = {{.id = QStringLiteral("p"),
                                              .method = PaymentMethod::cash,
                                              .amount = 10}},
            SaleStatus status = SaleStatus::completed) {
  // The line id is derived from the sale id, as in "sale_3" giving "sale_3_l1", and the detail
  // panel test looks up line tiles by exactly that form. Fields not named here, such as the sync
  // time and the customer, keep their defaults, and the "Pending sync" row check relies on the
  // sync time being unset.
  return Sale{.id = id,
              .operatorId = QStringLiteral("user_owner"),
              .lines = {{.id = id + QStringLiteral("_l1"),
                         .productName = QStringLiteral("Rice 5kg"),
                         .quantity = 1,
                         .unitPrice = 10}},
              .payments = std::move(payments),
              .subtotalAmount = 10,
              .totalAmount = 10,
              .createdAt = createdAt,
              .status = status};
}

// Applies the filter rule sale by sale and keeps the input order, so the expected lists below
// compare order as well as membership. The current day is an argument, which leaves the machine's
// clock out of the filter tests.
QStringList passing(const std::vector<Sale>& sales, const SalesHistoryFilters& filters,
                    QDate today) {
  QStringList ids;
  for (const Sale& sale : sales) {
    if (matchesSalesHistoryFilters(sale, filters, today)) ids << sale.id;
  }
  return ids;
}

// ---- The filter -------------------------------------------------------------

TEST(SalesHistoryFilterTest, TheQueryIsTrimmedLowerCasedAndFindsPaymentsOperatorsAndDates) {
  // With UTC as the local zone the stored 16:40Z is also 16:40 in the searchable text, which the
  // query "11/02/2026 16:40" needs.
  const LocalZone zone("UTC0");
  Sale cash = saleAt(QStringLiteral("sale_cash"), receiptAt("2026-03-04T09:05:00Z"));
  Sale cashier = saleAt(QStringLiteral("sale_till"), receiptAt("2026-03-04T10:00:00Z"),
                        {{.method = PaymentMethod::card, .amount = 10}});
  // The operator id holds the one "cash" in this sale, whose payment is by card and whose id
  // avoids the word. That is why the query " CASH " is expected to return it beside the cash sale:
  // operators are searched too.
  cashier.operatorId = QStringLiteral("cashier_kofi");
  // This sale alone falls in February, so "02/2026" and "11/02/2026 16:40" single it out and show
  // that the slash form puts the day first. Its reference is stored in capitals and found by
  // "mtn-778" in lower case, as a substring.
  Sale momo = saleAt(QStringLiteral("sale_momo"), receiptAt("2026-02-11T16:40:00Z"),
                     {{.method = PaymentMethod::mobileMoney,
                       .amount = 10,
                       .reference = QStringLiteral("MTN-77812")}});
  momo.customerName = QStringLiteral("Ama Owusu");
  const std::vector<Sale> sales = {cash, cashier, momo};
  struct Case {
    QString query;
    QStringList ids;
  };
  // "Mobile money" and "mobilemoney" are both expected to find the same sale, so the label a
  // person sees and the method's unspaced name are both searched. A query of spaces trims down to
  // nothing and lets every sale pass, while text found nowhere returns an empty list.
  forEachCase<Case>(
      {
          {QStringLiteral(" CASH "), {QStringLiteral("sale_cash"), QStringLiteral("sale_till")}},
          {QStringLiteral("mtn-778"), {QStringLiteral("sale_momo")}},
          {QStringLiteral("Mobile money"), {QStringLiteral("sale_momo")}},
          {QStringLiteral("mobilemoney"), {QStringLiteral("sale_momo")}},
          {QStringLiteral("card/pos"), {QStringLiteral("sale_till")}},
          {QStringLiteral("owusu"), {QStringLiteral("sale_momo")}},
          {QStringLiteral("2026-03-04"), {QStringLiteral("sale_cash"), QStringLiteral("sale_till")}},
          {QStringLiteral("11/02/2026 16:40"), {QStringLiteral("sale_momo")}},
          {QStringLiteral("02/2026"), {QStringLiteral("sale_momo")}},
          {QStringLiteral("rice"), {QStringLiteral("sale_cash"), QStringLiteral("sale_till"),
                                    QStringLiteral("sale_momo")}},
          {QStringLiteral("   "), {QStringLiteral("sale_cash"), QStringLiteral("sale_till"),
                                   QStringLiteral("sale_momo")}},
          {QStringLiteral("gold bar"), {}},
      },
      [&](const Case& c) {
        // The date key is left at its default, which does not restrict days. The February sale can
        // therefore still be found although today is given as 4 March.
        EXPECT_EQ(passing(sales, {.query = c.query}, QDate(2026, 3, 4)), c.ids)
            << c.query.toStdString();
      });
  // The text forms write the year as it is, day and month in two digits.
  const QDateTime early(QDate(987, 3, 4), QTime(9, 5), Qt::UTC);
  // A year of three digits shows the missing padding: 987 stays 987 while month 3 becomes 03. Qt's
  // own "yyyy" pattern pads to four digits and would give 0987 here.
  EXPECT_EQ(dateOnlyIso(early), QStringLiteral("987-03-04"));
  EXPECT_EQ(dateOnlySlash(early), QStringLiteral("04/03/987"));
  EXPECT_EQ(dateTimeSlash(early), QStringLiteral("04/03/987 09:05"));
}

// Each case pairs UTC creation times with a zone and a day called today, and the filter has to
// compare local calendar days. Counting back in blocks of 24 hours would pass the plain UTC cases
// and fail around the clock changes.
TEST(SalesHistoryFilterTest, DatesAreLocalCalendarDaysAcrossZonesAndClockChanges) {
  // The expected result is a string of positions: "01" means that the first and second times pass
  // and the others do not. Positions are written as single digits, so a case may hold at most ten
  // times to stay readable.
  struct Case {
    const char* name;
    const char* zone;
    QDate today;
    QString key;
    std::optional<QDate> picked;
    std::vector<const char*> times;  // creation times of the sales, in order
    QString passing;                 // their positions that pass, as digits
  };
  // On 26 October yesterday is the 25th, which runs from 00:00 summer time, 23:00Z on the 24th, to
  // midnight winter time, 00:00Z on the 26th. So 23:30Z on the 24th is 00:30 on the 25th and
  // passes, 23:50Z on the 25th passes, and 22:30Z on the 24th is still 23:30 on the 24th. Going
  // back 24 hours from midnight would lose the first of these. In spring the 29th ends at 23:00Z,
  // so 23:30Z already belongs to the 30th.
  forEachCase<Case>(
      {
          // 2026-03-02 is a Monday: "Week" keeps only that day.
          {"week on a Monday", "UTC0", QDate(2026, 3, 2), QStringLiteral("week"), std::nullopt,
           {"2026-03-02T08:00:00Z", "2026-03-01T20:00:00Z", "2026-03-03T08:00:00Z"}, "0"},
          // On Sunday 2026-03-08 the week runs back to Monday 2026-03-02.
          {"week on a Sunday", "UTC0", QDate(2026, 3, 8), QStringLiteral("week"), std::nullopt,
           {"2026-03-08T08:00:00Z", "2026-03-02T00:10:00Z", "2026-03-01T23:50:00Z"}, "01"},
          {"23:30 UTC is yesterday in UTC", "UTC0", QDate(2026, 3, 3), QStringLiteral("yesterday"),
           std::nullopt, {"2026-03-02T23:30:00Z"}, "0"},
          {"23:30 UTC is today two hours east", "<+02>-2", QDate(2026, 3, 3),
           QStringLiteral("today"), std::nullopt, {"2026-03-02T23:30:00Z"}, "0"},
          {"23:30 UTC is not yesterday two hours east", "<+02>-2", QDate(2026, 3, 3),
           QStringLiteral("yesterday"), std::nullopt, {"2026-03-02T23:30:00Z"}, ""},
          // The clocks go back on Sunday 2026-10-25: that day has 25 hours.
          {"yesterday after the autumn change", "GMT0BST,M3.5.0/1,M10.5.0", QDate(2026, 10, 26),
           QStringLiteral("yesterday"), std::nullopt,
           {"2026-10-24T23:30:00Z", "2026-10-25T23:50:00Z", "2026-10-24T22:30:00Z"}, "01"},
          {"yesterday begins at local midnight", "GMT0BST,M3.5.0/1,M10.5.0", QDate(2026, 10, 26),
           QStringLiteral("yesterday"), std::nullopt, {"2026-10-24T23:00:00Z"}, "0"},
          {"the week after the autumn change", "GMT0BST,M3.5.0/1,M10.5.0", QDate(2026, 11, 1),
           QStringLiteral("week"), std::nullopt,
           {"2026-10-25T23:00:00Z", "2026-10-26T00:00:00Z", "2026-11-01T23:59:00Z"}, "12"},
          // The clocks go forward on Sunday 2026-03-29: that day has 23 hours.
          {"yesterday after the spring change", "GMT0BST,M3.5.0/1,M10.5.0", QDate(2026, 3, 30),
           QStringLiteral("yesterday"), std::nullopt,
           {"2026-03-29T00:30:00Z", "2026-03-29T23:30:00Z", "2026-03-28T23:30:00Z"}, "0"},
          {"month stops at today", "UTC0", QDate(2026, 3, 15), QStringLiteral("month"),
           std::nullopt, {"2026-03-01T00:00:00Z", "2026-03-16T00:00:00Z", "2026-02-28T12:00:00Z"},
           "0"},
          {"a picked day", "UTC0", QDate(2026, 3, 15), QStringLiteral("custom"), QDate(2026, 3, 2),
           {"2026-03-02T12:00:00Z", "2026-03-03T12:00:00Z"}, "0"},
          {"custom without a day passes all", "UTC0", QDate(2026, 3, 15),
           QStringLiteral("custom"), std::nullopt,
           {"2026-03-02T12:00:00Z", "2027-01-01T12:00:00Z"}, "01"},
          {"an unknown key passes all", "UTC0", QDate(2026, 3, 15), QStringLiteral("fortnight"),
           std::nullopt, {"2020-03-02T12:00:00Z", "2027-01-01T12:00:00Z"}, "01"},
          {"a sale after today only under all", "UTC0", QDate(2026, 3, 15),
           QStringLiteral("today"), std::nullopt, {"2026-03-16T00:00:00Z"}, ""},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // The zone is set per case and before the filter runs, since the conversion to local days
        // happens inside the filter. In these zone strings the sign is reversed from everyday use:
        // "<+02>-2" is two hours ahead of UTC, which turns 23:30Z on 2 March into 01:30 on 3
        // March.
        const LocalZone zone(c.zone);
        std::vector<Sale> sales;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
          // The position serves as the sale's id, so the ids that pass can be joined straight into
          // the digit string the case expects.
          sales.push_back(saleAt(QString::number(i), receiptAt(c.times[i])));
        }
        const QStringList ids =
            passing(sales, {.dateKey = c.key, .pickedDay = c.picked}, c.today);
        EXPECT_EQ(ids.join(QString()), c.passing);
      });
}

// The four sales differ in status, payment and sync time but share one creation time, so a
// difference in the results can come only from the keys under test.
TEST(SalesHistoryFilterTest, StatusPaymentAndSyncKeys) {
  const UtcDateTime time = receiptAt("2026-03-04T09:00:00Z");
  Sale completedLocal = saleAt(QStringLiteral("completed_local"), time);
  Sale refundedLocal = saleAt(QStringLiteral("refunded_local"), time,
                              {{.method = PaymentMethod::mobileMoney, .amount = 10}},
                              SaleStatus::refunded);
  Sale refundedSynced = saleAt(QStringLiteral("refunded_synced"), time,
                               {{.method = PaymentMethod::bankTransfer, .amount = 10}},
                               SaleStatus::refunded);
  // A sync time is what separates the two refunded sales: with it the sale counts as "synced",
  // without it as "local".
  refundedSynced.syncedAt = time;
  // No payments and a voided status: this sale matches none of the payment keys tried here, yet it
  // still takes part in the status and sync filters.
  Sale unpaid = saleAt(QStringLiteral("unpaid"), time, {}, SaleStatus::voided);
  const std::vector<Sale> sales = {completedLocal, refundedLocal, refundedSynced, unpaid};
  struct Case {
    SalesHistoryFilters filters;
    QStringList ids;
  };
  // In these cases "failed" picks unsynced sales that are not completed, so it is a part of
  // "local", which takes the unsynced ones whatever their status. Unknown keys differ by filter:
  // the sync key "cloudy" lets all four through, whereas the status key "Completed", with a
  // capital, matches nothing because status keys are compared exactly. Keys that are set together
  // must all hold.
  forEachCase<Case>(
      {
          {{.syncKey = QStringLiteral("failed")},
           {QStringLiteral("refunded_local"), QStringLiteral("unpaid")}},
          {{.syncKey = QStringLiteral("local")},
           {QStringLiteral("completed_local"), QStringLiteral("refunded_local"),
            QStringLiteral("unpaid")}},
          {{.syncKey = QStringLiteral("synced")}, {QStringLiteral("refunded_synced")}},
          {{.syncKey = QStringLiteral("cloudy")},
           {QStringLiteral("completed_local"), QStringLiteral("refunded_local"),
            QStringLiteral("refunded_synced"), QStringLiteral("unpaid")}},
          {{.statusKey = QStringLiteral("refunded")},
           {QStringLiteral("refunded_local"), QStringLiteral("refunded_synced")}},
          {{.statusKey = QStringLiteral("voided")}, {QStringLiteral("unpaid")}},
          {{.statusKey = QStringLiteral("Completed")}, {}},
          {{.paymentKey = QStringLiteral("mobileMoney")}, {QStringLiteral("refunded_local")}},
          {{.paymentKey = QStringLiteral("bankTransfer")}, {QStringLiteral("refunded_synced")}},
          {{.paymentKey = QStringLiteral("card")}, {}},
          {{.statusKey = QStringLiteral("refunded"), .syncKey = QStringLiteral("failed")},
           {QStringLiteral("refunded_local")}},
      },
      [&](const Case& c) { EXPECT_EQ(passing(sales, c.filters, QDate(2026, 3, 4)), c.ids); });
}

// Hyphens stand where the time has colons and the fraction its dot; Windows does not accept a
// colon in a file name.
TEST(SalesHistoryFilterTest, TheExportNameIsTheLocalTimeWithItsFraction) {
  // Two hours ahead of UTC, so 22:59:59Z on the 14th is named as 00-59-59 on the 15th: the date
  // part has to move with the hour.
  const LocalZone zone("<+02>-2");
  EXPECT_EQ(receiptsExportFileName(receiptAt("2026-03-14T07:05:07.123456Z")),
            QStringLiteral("velmorant_receipts_2026-03-14T09-05-07-123456.csv"));
  // The fraction has three digits when whole milliseconds describe it and six otherwise: .120
  // stays 120, .123456 keeps all six, and a time without a fraction gets 000 so that the name
  // keeps its shape.
  EXPECT_EQ(receiptsExportFileName(receiptAt("2026-03-14T22:59:59.120Z")),
            QStringLiteral("velmorant_receipts_2026-03-15T00-59-59-120.csv"));
  EXPECT_EQ(receiptsExportFileName(receiptAt("2026-03-14T07:05:07Z")),
            QStringLiteral("velmorant_receipts_2026-03-14T09-05-07-000.csv"));
}

// ---- Rows and detail ----------------------------------------------------------

std::map<QString, QString> infoRows(const QWidget* panel) {
  // Collects the label and value pairs at any depth below the panel, without asking whether a row
  // is visible. If two rows carried the same label, the one found later would replace the earlier.
  std::map<QString, QString> rows;
  for (const InfoRow* row : panel->findChildren<InfoRow*>()) {
    rows[row->labelText()->text()] = row->valueText()->text();
  }
  return rows;
}

// Gathers the visible label texts, so a heading that exists but is hidden does not count as shown.
QStringList texts(const QWidget* widget) {
  QStringList all;
  for (const ElidedLabel* label : widget->findChildren<ElidedLabel*>()) {
    // Visibility is judged relative to the given widget. A label counts if it would appear once
    // that widget is shown, which lets the empty panel be checked without ever being shown.
    if (label->isVisibleTo(widget)) all << label->text();
  }
  return all;
}

// Keeps one detail panel alive at a time. The tests change a sale first and then hand it to
// show(), because the panel receives its sale when it is built.
class SaleDetailTest : public ::testing::Test {
 protected:
  // The theme belongs to the application and is applied once for the suite, before any panel is
  // measured. The cast gives null when the running application is not a QApplication, and the step
  // is then skipped.
  static void SetUpTestSuite() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      AppTheme::apply(*app);
    }
  }
  // Replaces the fixture's panel, so a pointer returned by an earlier call is dead after the next
  // one. The default width of 330 is narrow enough for the tiles to stack; pass a larger one to
  // see them on one line.
  SaleDetailPanel* show(const Sale& sale, int width = 330) {
    panel = std::make_unique<SaleDetailPanel>(sale);
    // The width is set before the panel is shown and settled, so the tests read the arrangement
    // that belongs to that width.
    panel->resize(width, 900);
    panel->show();
    settle();
    return panel.get();
  }
  std::unique_ptr<SaleDetailPanel> panel;
};

TEST_F(SaleDetailTest, AmountsTaxRowsAndPaymentsFollowTheStoredSale) {
  const LocalZone zone("UTC0");
  // Each case edits a fresh basic sale, then lists rows that must be there with their exact text
  // and rows that must be absent. Rows in neither list are not checked.
  struct Case {
    const char* name;
    std::function<void(Sale&)> change;
    std::map<QString, QString> shown;
    QStringList hidden;
  };
  forEachCase<Case>(
      {
          {"a stored subtotal of 0 shows the line sum",
           [](Sale& s) {
             // With 0 stored, the subtotal has to come from the lines: 1 x 10 + 3 x 2.5 = 17.50.
             // "Items" is expected to be 4 because it adds quantities, 1 + 3, and does not count
             // the two lines.
             s.subtotalAmount = 0;
             s.lines.push_back({.id = QStringLiteral("l2"), .productName = QStringLiteral("Oil"),
                                .quantity = 3, .unitPrice = 2.5});
           },
           {{QStringLiteral("Subtotal"), QStringLiteral("GHS 17.50")},
            {QStringLiteral("Items"), QStringLiteral("4")}},
           {QStringLiteral("Discount")}},
          {"a discount below a cent is not shown", [](Sale& s) { s.discountAmount = 0.004; },
           {{QStringLiteral("Total"), QStringLiteral("GHS 10.00")}}, {QStringLiteral("Discount")}},
          {"a negative discount is shown", [](Sale& s) { s.discountAmount = -0.5; },
           {{QStringLiteral("Discount"), QStringLiteral("GHS -0.50")}}, {}},
          {"a rate of 12.999 reads 13",
           [](Sale& s) {
             // The "Tax" row repeats this stored figure and is not the sum of the tax lines below,
             // which come to more than 1.30.
             s.taxAmount = 1.3;
             // The four lines cover the label rules: 12.999 is rounded to 13, 7.25 keeps its
             // decimals, a rate of 0 shows no percentage, and a line whose amount is below a cent
             // is left out altogether.
             s.taxLines = {{.code = QStringLiteral("VAT"), .label = QStringLiteral("VAT"),
                            .ratePercent = 12.999, .amount = 1.3},
                           {.code = QStringLiteral("LEVY"), .label = QStringLiteral("Levy"),
                            .ratePercent = 7.25, .amount = 0.73},
                           {.code = QStringLiteral("FLAT"), .label = QStringLiteral("Flat levy"),
                            .ratePercent = 0, .amount = 0.2},
                           {.code = QStringLiteral("NIL"), .label = QStringLiteral("Nil"),
                            .ratePercent = 5, .amount = 0.004}};
             // Every taxable base in this case is the subtotal less this discount, 10 - 1 = 9.00.
             // Without it the rows would read "on GHS 10.00", and the test could not tell the
             // subtotal from the discounted base.
             s.discountAmount = 1;
           },
           {{QStringLiteral("VAT (13%)"), QStringLiteral("GHS 1.30 on GHS 9.00")},
            {QStringLiteral("Levy (7.25%)"), QStringLiteral("GHS 0.73 on GHS 9.00")},
            {QStringLiteral("Flat levy"), QStringLiteral("GHS 0.20 on GHS 9.00")},
            {QStringLiteral("Tax"), QStringLiteral("GHS 1.30")}},
           {QStringLiteral("Nil (5%)")}},
          {"blank customer and notes count as missing",
           [](Sale& s) {
             // Text made only of spaces or tabs must not open a row or a heading. The absent
             // "Notes" heading is checked for all cases further down, but this is the case that
             // gives it something to hide.
             s.customerName = QStringLiteral("  ");
             s.notes = QStringLiteral(" \t");
             s.sessionId = QStringLiteral("");
           },
           {{QStringLiteral("Saved by"), QStringLiteral("Operator")}},
           {QStringLiteral("Customer"), QStringLiteral("Register session"),
            QStringLiteral("Original receipt")}},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // A new sale for every case keeps one case's edits out of the next.
        Sale sale = saleAt(QStringLiteral("sale_1"), receiptAt("2026-03-04T09:05:00Z"));
        c.change(sale);
        const std::map<QString, QString> rows = infoRows(show(sale));
        for (const auto& [label, value] : c.shown) {
          // Stops here when the label is missing, because at() on the next line would throw
          // instead of reporting which label was expected.
          ASSERT_TRUE(rows.contains(label)) << label.toStdString();
          EXPECT_EQ(rows.at(label), value) << label.toStdString();
        }
        for (const QString& label : c.hidden) EXPECT_FALSE(rows.contains(label)) << label.toStdString();
        EXPECT_FALSE(texts(panel.get()).contains(QStringLiteral("Notes")));
      });

  // Without payments: "Unspecified" in the row and the badge, no heading.
  Sale unpaid = saleAt(QStringLiteral("sale_2"), receiptAt("2026-03-04T09:05:00Z"), {});
  show(unpaid);
  EXPECT_TRUE(badgeLabels(panel.get()).contains(QStringLiteral("Unspecified")));
  EXPECT_FALSE(texts(panel.get()).contains(QStringLiteral("Payments")));
  // present() computes the row's texts from its inputs without a widget, so the row can be checked
  // beside the panel: both must use the same word for a sale without payments.
  EXPECT_EQ(SaleRow::present({.sale = unpaid}).payment.text, QStringLiteral("Unspecified"));

  // A payment's reference is only mentioned. In a panel of 460 the tiles
  // are wide enough for one line; in one of 330 they stack.
  Sale paid = saleAt(QStringLiteral("sale_3"), receiptAt("2026-03-04T09:05:00Z"),
                     {{.id = QStringLiteral("pay_1"), .method = PaymentMethod::mobileMoney,
                       .amount = 10, .reference = QStringLiteral("MTN-1")},
                      {.id = QStringLiteral("pay_2"), .method = PaymentMethod::cash, .amount = 5}});
  // The same sale is shown at two widths. The keys of its tiles carry the payment or line id
  // together with the arrangement, so finding a split key at 460 and a stack key at 330 proves
  // which layout was built.
  show(paid, 460);
  // The methods are joined in the order of the payments, so mobile money comes before cash here.
  EXPECT_TRUE(badgeLabels(panel.get()).contains(QStringLiteral("Mobile money, Cash")));
  EXPECT_TRUE(texts(panel.get()).contains(QStringLiteral("Reference saved")));
  // All visible texts are joined before the search, so the reference would be noticed even as part
  // of a longer label.
  EXPECT_FALSE(texts(panel.get()).join(QLatin1Char(' ')).contains(QStringLiteral("MTN-1")));
  EXPECT_NE(panel->findChild<QWidget*>(SaleDetailPanelKeys::paymentSplitKeyFor(QStringLiteral("pay_1"))), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>(SaleDetailPanelKeys::lineItemSplitKeyFor(QStringLiteral("sale_3_l1"))), nullptr);
  show(paid, 330);
  EXPECT_NE(panel->findChild<QWidget*>(SaleDetailPanelKeys::paymentStackKeyFor(QStringLiteral("pay_1"))), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>(SaleDetailPanelKeys::lineItemStackKeyFor(QStringLiteral("sale_3_l1"))), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>(SaleDetailPanelKeys::lineItemAmountsKeyFor(QStringLiteral("sale_3_l1"))), nullptr);
  EXPECT_NE(panel->findChild<QWidget*>(SaleDetailPanelKeys::paymentAmountKeyFor(QStringLiteral("pay_2"))), nullptr);

  // Nothing selected.
  panel = std::make_unique<SaleDetailPanel>(std::nullopt);
  EXPECT_TRUE(texts(panel.get()).contains(QStringLiteral("No receipt selected")));
  // Without a sale there is no scrolling content, and content() returns null. Callers may use it
  // only after a receipt is on display.
  EXPECT_EQ(panel->content(), nullptr);
}

// Follows one sale through three states, presented anew after each change: completed and unsynced,
// busy, then refunded and synced.
TEST(SaleRowTest, RowsOfCompletedRefundedAndBusySales) {
  const LocalZone zone("UTC0");
  Sale sale = saleAt(QStringLiteral("sale_1"), receiptAt("2026-03-04T09:05:00Z"));
  sale.taxAmount = 1.5;
  sale.customerName = QStringLiteral(" Ama ");
  sale.sessionId = QStringLiteral("shift_1");
  // The refund action needs the caller's permission as well as a suitable sale, so canRefund is
  // given here to obtain the enabled "Reverse".
  const SaleRowView view = SaleRow::present({.sale = sale, .canRefund = true});
  EXPECT_EQ(view.receiptLabel, QStringLiteral("Receipt 04/03/2026 09:05"));
  EXPECT_EQ(view.itemsAndTime, QStringLiteral("1 item(s) - 04/03/2026 09:05"));
  // The notes are compared in order and with their tones. The customer is stored as " Ama " and
  // expected trimmed.
  EXPECT_EQ(view.notes, (std::vector<SaleStatusText>{
                            {QStringLiteral("Saved by operator"), StatusTone::neutral},
                            {QStringLiteral("Ama"), StatusTone::info},
                            {QStringLiteral("Register session linked"), StatusTone::neutral}}));
  EXPECT_EQ(view.status, (SaleStatusText{QStringLiteral("Completed"), StatusTone::success}));
  EXPECT_EQ(view.sync, (SaleStatusText{QStringLiteral("Pending sync"), StatusTone::warning}));
  EXPECT_EQ(view.amountNote, QStringLiteral("Tax GHS 1.50 included"));
  EXPECT_EQ(view.refund, (SaleRowAction{QStringLiteral("Reverse"), QStringLiteral("replay"),
                                        QStringLiteral("Reverse this receipt"), true}));
  const SaleRowView busy = SaleRow::present({.sale = sale, .isBusy = true, .canRefund = true});
  // Busy overrides canRefund. The three flags are joined with "or", so a single action left
  // enabled fails the check.
  EXPECT_FALSE(busy.open.enabled || busy.reprint.enabled || busy.refund.enabled);
  sale.syncedAt = sale.createdAt;
  sale.status = SaleStatus::refunded;
  const SaleRowView reversed = SaleRow::present({.sale = sale});
  EXPECT_EQ(reversed.status, (SaleStatusText{QStringLiteral("Reversed"), StatusTone::warning}));
  EXPECT_EQ(reversed.sync, (SaleStatusText{QStringLiteral("Synced"), StatusTone::success}));
  // The sale still has its tax of 1.50, but the reversal takes the place of the tax note: there is
  // one note under the amount, and a refunded sale uses it for its state.
  EXPECT_EQ(reversed.amountNote, QStringLiteral("Receipt reversed"));
  EXPECT_EQ(reversed.refund, (SaleRowAction{QStringLiteral("Reversed"), QStringLiteral("replay"),
                                            QStringLiteral("Receipt already reversed"), false}));
  // The id itself contains a hyphen, as the row keys do, so the parser has to cut after the known
  // prefix and not at the last hyphen. A key that belongs to another kind of row gives no id.
  EXPECT_EQ(SaleRow::saleIdOfKey(SaleRow::metadataWrapKeyFor(QStringLiteral("sale-9"))),
            QStringLiteral("sale-9"));
  EXPECT_EQ(SaleRow::saleIdOfKey(QStringLiteral("stock-row-rail-1")), std::nullopt);
}

TEST(RefundDialogTest, TheQuestionNamesTheTotalAndOnlyItsButtonsAnswer) {
  // The default creation time is enough, as the question depends on the total and not on the date.
  EXPECT_EQ(RefundDialog::questionFor(saleAt(QStringLiteral("a"), {})),
            QStringLiteral("Reverse this receipt for GHS 10.00?"));
  Sale zero = saleAt(QStringLiteral("b"), {});
  zero.totalAmount = 0;
  EXPECT_EQ(RefundDialog::questionFor(zero), QStringLiteral("Reverse this receipt for GHS 0.00?"));

  // The dialog is opened over this widget and later looked up among its children, so the host has
  // to outlive every case.
  QWidget host;
  host.resize(800, 600);
  host.show();
  // The answer has three values: true for the confirm button, false for Cancel, and empty when the
  // dialog is left without a choice, by Escape or by closing the window.
  struct Case {
    const char* name;
    std::function<void(RefundDialog*)> close;
    std::optional<bool> answer;
  };
  // The Enter case sends the key to whatever has focus when the dialog opens and expects false.
  // The initial focus must therefore stay on the button that keeps the receipt, so that a hasty
  // Enter reverses nothing.
  forEachCase<Case>(
      {
          {"Reverse receipt", [](RefundDialog* d) { d->confirmButton()->click(); }, true},
          {"Cancel", [](RefundDialog* d) { d->cancelButton()->click(); }, false},
          {"Escape", [](RefundDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt},
          {"Enter right away keeps the receipt",
           [](RefundDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }, false},
          {"the window's close", [](RefundDialog* d) { d->close(); }, std::nullopt},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // A QCoro task starts running when it is called, so the dialog is already open while the
        // task waits for the answer. The test closes the dialog first and collects the result
        // afterwards; waiting here would block for good.
        QCoro::Task<std::optional<bool>> asked = showRefundDialog(&host, zero);
        settle();
        auto* dialog = host.findChild<RefundDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->question()->text(), QStringLiteral("Reverse this receipt for GHS 0.00?"));
        EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("refund-compact-dialog")), nullptr);
        c.close(dialog);
        EXPECT_EQ(waitForTask(std::move(asked)), c.answer);
        // Gives the closed dialog time to go away before the next case searches the host, which
        // should then find the new dialog.
        settle();
      });
}

// ---- The page in the shell -------------------------------------------------------

class ReceiptsWorkspaceTest : public testing::ShellWindowTest {
 protected:
  // The owner's shop with the window over it, the owner signed in and the
  // receipts route open.
  void openReceipts() {
    // The shop has to exist before the window opens over the same terminal, and the owner has to
    // sign in before the receipts route is opened.
    setUpShop(freshTerminal());
    openWindow(freshTerminal(), true, [this](AppUpdaterOptions& options) {
      options.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
    });
    controller().updateStockAlertSettings(false, 30);
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin));
    settle();
    page->openRoute(VelmorantShellRoute::salesRecords);
    settle();
    // The key is checked before the cast, so a wrong route is reported by name and not merely as a
    // null page.
    ASSERT_EQ(page->currentScreenKey(), QStringLiteral("sales_page"));
    // The shell owns this page; the fixture only points to it.
    sales = qobject_cast<SalesPage*>(page->currentScreen());
    ASSERT_NE(sales, nullptr);
  }

  Product saveProduct(Input input) {
    // The trimmed name is read before the input is moved away on the next line, and it is then
    // used to find the stored product. The first product with that name is returned, so names
    // within a test should be unique.
    const QString name = input.name.trimmed();
    EXPECT_TRUE(waitForTask(controller().saveOrUpdateProduct(std::move(input))))
        << controller().statusMessage().toStdString();
    for (const Product& product : controller().products()) {
      if (product.name == name) return product;
    }
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
    // here and an empty product is returned.
    ADD_FAILURE() << "no product " << name.toStdString();
    return {};
  }

  // Sells through the same controller calls in one order: fill the cart, complete the sale, read
  // it back as the latest. The copy returned shows the sale as it stood at that moment.
  Sale sell(const std::vector<std::pair<Product, int>>& lines, PaymentMethod method,
            std::optional<QString> reference = std::nullopt) {
    // A minute between sales gives each its own creation time, which makes the newest-first order
    // of the list definite.
    clock.advanceSeconds(60);
    for (const auto& [product, quantity] : lines) {
      // The cart takes one unit per call, so a quantity of 2 is added in two steps.
      for (int i = 0; i < quantity; ++i) controller().addToCart(product);
    }
    waitForTask(controller().completeCashSale(method, std::move(reference)));
    settle();
    const std::optional<Sale> sale = controller().latestSale();
    EXPECT_TRUE(sale.has_value()) << controller().statusMessage().toStdString();
    return sale.value_or(Sale{});
  }

  // Monday 2 March: rice for cash. Tuesday: oil and rice by mobile money
  // for Ama. Wednesday: oil for cash, then Monday's sale reversed.
  void trade() {
    // The two prices yield the figures used throughout: Monday 2 x 85 = 170, Tuesday 30 + 85 =
    // 115, Wednesday 2 x 30 = 60. The reversal adds a fourth receipt of -170. Changing a price or
    // a quantity here changes the expected totals, tiles and questions in the tests below.
    rice = saveProduct({.name = QStringLiteral("Rice 5kg"), .category = QStringLiteral("General"),
                        .unitPrice = 85, .costPrice = 60, .stockOnHand = 20});
    oil = saveProduct({.name = QStringLiteral("Palm oil 1L"), .category = QStringLiteral("General"),
                       .unitPrice = 30, .costPrice = 20, .stockOnHand = 20});
    monday = sell({{rice, 2}}, PaymentMethod::cash);
    // A whole day passes, so the three sales fall on three calendar days and the date chips can
    // separate them.
    clock.advanceSeconds(24 * 3600);
    // The customer is chosen before the cart is completed, so that the sale is made in her name.
    controller().selectCustomer(controller().upsertCustomer(QStringLiteral("Ama Owusu")));
    tuesday = sell({{oil, 1}, {rice, 1}}, PaymentMethod::mobileMoney, QStringLiteral("MTN-7781"));
    clock.advanceSeconds(24 * 3600);
    wednesday = sell({{oil, 2}}, PaymentMethod::cash);
    // Moves the reversal a minute past Wednesday's sale. It becomes the newest receipt and belongs
    // to Wednesday, not to the day of the sale it reverses.
    clock.advanceSeconds(60);
    waitForTask(controller().refundSale(monday.id));
    settle();
    refund = controller().latestSale().value_or(Sale{});
    // The link to Monday's sale confirms that the latest sale really is the reversal and not
    // Wednesday's sale read once more.
    ASSERT_EQ(refund.originalSaleId, monday.id);
  }

  // The ids come in the order of the page, so comparisons also check the sorting.
  QStringList visibleIds() const {
    QStringList ids;
    for (const Sale& sale : sales->visibleSales()) ids << sale.id;
    return ids;
  }
  // The receipt in the detail panel, which can differ from the selected one: when the filter hides
  // the selection, or nothing is selected yet, the first visible receipt stands in. An empty
  // string means that none is shown.
  QString shownId() const { return sales->shownSale() ? sales->shownSale()->id : QString(); }

  // Clicks the centre of one part of a row. The parts are areas reported by the list and not
  // widgets of their own, so the click goes to the viewport, where an item view receives its mouse
  // events. A disabled action still has an area and can be clicked to show that nothing happens.
  void click(const QString& saleId, SaleRowPart part) {
    SalesList* list = sales->salesList();
    const std::optional<QRect> rect = list->rectForPart(saleId, part);
    ASSERT_TRUE(rect.has_value()) << saleId.toStdString();
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, rect->center());
    settle();
  }
  void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}) {
    // Keys reach the window the person works in.
    if (QApplication::activeWindow() == nullptr) QApplication::setActiveWindow(window.get());
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    settle();
  }
  QListView* listView() const { return sales->salesList()->listView(); }
  // Looks for a dialog that is visible, so one that is closed but not yet deleted counts as gone.
  // Null means that none is open, which several tests use as their check.
  template <typename Dialog>
  Dialog* openDialog() const {
    for (Dialog* dialog : window->findChildren<Dialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
  QString barText() const { return MessageBar::of(window.get())->text(); }
  // The name and the size fill the pattern in turn: "workspace", 800 and 600 give
  // receipts_workspace_800x600.png.
  void shotAt(const QString& name, int width, int height) {
    window->resize(width, height);
    shot(QStringLiteral("receipts_%1_%2x%3.png").arg(name).arg(width).arg(height));
  }

  // Points to the page that the helpers above work on. One test directs it to a page of its own
  // for a while and must set it back before that page is destroyed.
  SalesPage* sales = nullptr;
  Product rice;
  Product oil;
  // These are copies made when each sale was completed. A later reversal changes the stored sale
  // but not the copy, so take the id from here and read the current state from the controller or
  // the list.
  Sale monday;
  Sale tuesday;
  Sale wednesday;
  Sale refund;
};

TEST_F(ReceiptsWorkspaceTest, WithNothingToShowTheTilesAreZeroAndExportRests) {
  openReceipts();
  QStringList values;
  for (const CompactMetricTile* tile : sales->metricTiles()) values << tile->data().value;
  EXPECT_EQ(values, (QStringList{"0", "GHS 0.00", "GHS 0.00", "GHS 0.00", "GHS 0.00", "GHS 0.00",
                                 "0", "0"}));
  // The seventh tile is expected in the success tone when its count is 0, so an empty shop does
  // not look like one that needs attention.
  EXPECT_EQ(sales->metricTiles().at(6)->data().tone, StatusTone::success);
  EXPECT_FALSE(sales->filterBar()->exportButton()->isEnabled());
  EXPECT_TRUE(sales->salesList()->showsEmptyState());
  EXPECT_EQ(sales->salesList()->countBadge()->label(), QStringLiteral("0 shown"));
  EXPECT_EQ(sales->salesList()->countBadge()->tone(), StatusTone::neutral);
  EXPECT_TRUE(texts(sales->detailPanel()).contains(QStringLiteral("No receipt selected")));
  // Ctrl+E with nothing shown asks for no file.
  testing::ScriptedFilePrompts prompts;
  sales->filterBar()->searchField()->setFocus();
  press(sales->filterBar()->searchField(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(prompts.saveRequests().isEmpty());
}

TEST_F(ReceiptsWorkspaceTest, FindsAReceiptBySearchAndDateAndKeepsTheSelectedId) {
  openReceipts();
  trade();
  EXPECT_EQ(visibleIds(), (QStringList{refund.id, wednesday.id, tuesday.id, monday.id}));
  EXPECT_EQ(shownId(), refund.id);
  EXPECT_EQ(sales->selectedSaleId(), std::nullopt);
  QStringList values;
  for (const CompactMetricTile* tile : sales->metricTiles()) values << tile->data().value;
  // Sales come to 170 + 115 + 60 = 345, and the reversal brings that to 175. Spread over four
  // receipts this is 43.75, so the reversal counts as a receipt in the average. Cash is 170 + 60 -
  // 170 = 60, and mobile money is 115.
  EXPECT_EQ(values, (QStringList{"4", "GHS 345.00", "GHS 175.00", "GHS 43.75", "GHS 60.00",
                                 "GHS 115.00", "4", "0"}));

  // A click on Tuesday's row selects it; Down from there selects Monday's.
  click(tuesday.id, SaleRowPart::card);
  EXPECT_EQ(sales->selectedSaleId(), tuesday.id);
  EXPECT_EQ(sales->detailPanel()->sale()->id, tuesday.id);
  EXPECT_TRUE(sales->salesList()->rowView(tuesday.id)->selected);
  // A widget has keyboard focus only while its window is active, so the window comes first and the
  // focus second.
  QApplication::setActiveWindow(window.get());
  listView()->setFocus();
  press(listView(), Qt::Key_Down);
  EXPECT_EQ(sales->selectedSaleId(), monday.id);
  press(listView(), Qt::Key_Up);
  EXPECT_EQ(sales->selectedSaleId(), tuesday.id);

  // Ctrl+F and a reference only the payment holds.
  press(listView(), Qt::Key_F, Qt::ControlModifier);
  CompactFilterSearchField* search = sales->filterBar()->searchField();
  ASSERT_TRUE(search->hasFocus());
  // The leading spaces and the lower case are deliberate: the stored reference is "MTN-7781", and
  // the typed text has to be trimmed and compared without regard to case.
  QTest::keyClicks(search, QStringLiteral("  mtn-7781"));
  settle();
  EXPECT_EQ(visibleIds(), QStringList{tuesday.id});
  EXPECT_EQ(sales->filterBar()->countBadge()->label(), QStringLiteral("1 visible"));
  search->clearButton()->click();
  settle();
  EXPECT_EQ(sales->searchText(), QString());
  EXPECT_EQ(visibleIds().size(), 4);

  // "Today" hides Tuesday: Wednesday's first receipt stands in, and "All"
  // brings Tuesday back.
  QTest::mouseClick(sales->filterBar()->dateChipFor(QStringLiteral("today")), Qt::LeftButton);
  settle();
  EXPECT_EQ(visibleIds(), (QStringList{refund.id, wednesday.id}));
  EXPECT_EQ(shownId(), refund.id);
  EXPECT_TRUE(sales->salesList()->rowView(refund.id)->selected);
  // The selected id survives although its row is filtered out. This is what lets "All" bring
  // Tuesday back below without another click.
  EXPECT_EQ(sales->selectedSaleId(), tuesday.id);
  press(search, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(sales->filters().dateKey, QStringLiteral("all"));
  EXPECT_EQ(shownId(), tuesday.id);
  QTest::mouseClick(sales->filterBar()->dateChipFor(QStringLiteral("yesterday")), Qt::LeftButton);
  settle();
  EXPECT_EQ(visibleIds(), QStringList{tuesday.id});
  QTest::mouseClick(sales->filterBar()->dateChipFor(QStringLiteral("week")), Qt::LeftButton);
  settle();
  EXPECT_EQ(visibleIds().size(), 4);

  // Ctrl+D: Monday picked on the calendar; cancelling changes nothing.
  press(search, Qt::Key_D, Qt::ControlModifier);
  auto* picker = openDialog<DatePickerDialog>();
  ASSERT_NE(picker, nullptr);
  picker->cancelButton()->click();
  settle();
  // Cancelling must leave the earlier key in force; switching to "custom" as soon as the calendar
  // opens would fail here.
  EXPECT_EQ(sales->filters().dateKey, QStringLiteral("week"));
  press(search, Qt::Key_D, Qt::ControlModifier);
  picker = openDialog<DatePickerDialog>();
  ASSERT_NE(picker, nullptr);
  // With no day picked the calendar opens on the shop's current day, taken from the test clock.
  // The limits run from the start of 2021 to the end of 2027, five years before and one year after
  // the clock's 2026.
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 3, 4));
  EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2021, 1, 1));
  EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2027, 12, 31));
  picker->calendar()->setSelectedDate(QDate(2026, 3, 2));
  picker->selectButton()->click();
  settle();
  EXPECT_EQ(sales->filters().dateKey, QStringLiteral("custom"));
  // The reversal of Monday's sale is absent, because a receipt is filtered by its own creation day
  // and that one was made on Wednesday.
  EXPECT_EQ(visibleIds(), QStringList{monday.id});
  EXPECT_EQ(sales->filterBar()->datePickerChip()->text(), QStringLiteral("2026-03-02"));
  EXPECT_TRUE(sales->filterBar()->datePickerChip()->isSelected());
  // "Today" after a picked day drops the day.
  QTest::mouseClick(sales->filterBar()->dateChipFor(QStringLiteral("today")), Qt::LeftButton);
  settle();
  EXPECT_EQ(sales->filters().pickedDay, std::nullopt);
  EXPECT_EQ(sales->filterBar()->datePickerChip()->text(), QStringLiteral("Pick date"));
  // Clearing the picked day while "custom" is active goes back to "All":
  // by the chip's mark, and by Ctrl+Shift+D.
  for (int round = 0; round < 2; ++round) {
    press(search, Qt::Key_D, Qt::ControlModifier);
    picker = openDialog<DatePickerDialog>();
    ASSERT_NE(picker, nullptr);
    picker->calendar()->setSelectedDate(QDate(2026, 3, 3));
    picker->selectButton()->click();
    settle();
    EXPECT_EQ(visibleIds(), QStringList{tuesday.id});
    DatePickerChip* chip = sales->filterBar()->datePickerChip();
    if (round == 0) {
      // Aims at the mark and not at the chip as a whole. The check at the end of the round makes
      // sure that this click clears the day without opening the calendar.
      QTest::mouseClick(chip, Qt::LeftButton, {}, chip->removeMarkRect().center());
    } else {
      press(search, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    }
    settle();
    EXPECT_EQ(sales->filters().dateKey, QStringLiteral("all"));
    EXPECT_EQ(sales->filters().pickedDay, std::nullopt);
    EXPECT_EQ(openDialog<DatePickerDialog>(), nullptr);
  }

  // The drop-downs by keys, and "Clear" keeps the search.
  QTest::keyClicks(search, QStringLiteral("rice"));
  settle();
  CompactFilterDropdown* status = sales->filterBar()->statusDropdown();
  EXPECT_EQ(status->closedText(), QStringLiteral("Status: All status"));
  status->setFocus();
  // End jumps to the last choice, so this step depends on the order of the drop-down: "Reversed"
  // must stay last among the statuses, as "failed" must among the sync choices.
  press(status, Qt::Key_End);
  EXPECT_EQ(sales->filters().statusKey, QStringLiteral("refunded"));
  EXPECT_EQ(status->closedText(), QStringLiteral("Status: Reversed"));
  // Both sides of a reversal carry the refunded status, the new receipt and the original sale, and
  // both contain rice.
  EXPECT_EQ(visibleIds(), (QStringList{refund.id, monday.id}));
  CompactFilterDropdown* sync = sales->filterBar()->syncDropdown();
  sync->setFocus();
  press(sync, Qt::Key_End);
  EXPECT_EQ(sales->filters().syncKey, QStringLiteral("failed"));
  EXPECT_EQ(visibleIds(), (QStringList{refund.id, monday.id}));
  sales->filterBar()->clearButton()->click();
  settle();
  EXPECT_EQ(sales->filters(),
            (SalesHistoryFilters{.query = QStringLiteral("rice")}));
  EXPECT_EQ(search->text(), QStringLiteral("rice"));
  // Wednesday's receipt is missing because that sale was oil only: the status and sync filters are
  // cleared while the search for "rice" still applies.
  EXPECT_EQ(visibleIds(), (QStringList{refund.id, tuesday.id, monday.id}));

  // A filter that matches nothing.
  QTest::keyClicks(search, QStringLiteral(" gold bar"));
  settle();
  EXPECT_TRUE(sales->salesList()->showsEmptyState());
  EXPECT_FALSE(sales->filterBar()->exportButton()->isEnabled());
  EXPECT_EQ(sales->detailPanel()->sale(), std::nullopt);
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{800, 600}}) {
    window->resize(width, height);
    settle();
    QScrollBar* bar = sales->scrollArea()->verticalScrollBar();
    // The maximum is read after the resize has settled, since the scroll range depends on the new
    // size.
    bar->setValue(bar->maximum());
    shot(QStringLiteral("receipts_no_match_%1x%2.png").arg(width).arg(height));
  }
}

TEST_F(ReceiptsWorkspaceTest, OpenPrintsThroughThePreviewAndReverseAsksFirst) {
  openReceipts();
  trade();

  // Open: the preview of the stored sale, printed through PowerShell.
  const std::size_t callsBefore = runner.calls().size();
  click(wednesday.id, SaleRowPart::open);
  EXPECT_EQ(sales->selectedSaleId(), wednesday.id);
  auto* preview = openDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->findChild<QWidget*>(ReceiptPreviewDialogKeys::compactDialog) != nullptr);
  // Holds the next process unfinished. The print file is deleted once printing ends, so this pause
  // is the time in which the test can read it.
  runner.scriptHeld();
  preview->printButton()->click();
  settle();
  ASSERT_TRUE(runner.isHolding());
  ASSERT_EQ(runner.calls().size(), callsBefore + 1);
  EXPECT_EQ(runner.calls().back().program, QStringLiteral("powershell.exe"));
  // The position of the file path within the PowerShell arguments. If arguments are added or
  // reordered in the print command, this index has to follow.
  const QString printFile = runner.calls().back().arguments.value(6);
  EXPECT_EQ(QFileInfo(printFile).absolutePath(),
            QFileInfo(controller().config().resolvedReceiptDirectory()).absoluteFilePath());
  QFile receipt(printFile);
  ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
  // Compares the file byte for byte as text with the controller's own rendering, so the printed
  // receipt is the stored sale and not a separate layout made by the preview.
  EXPECT_EQ(QString::fromUtf8(receipt.readAll()), controller().renderSaleReceipt(wednesday));
  // Closed before the process is released, because Windows does not normally delete a file that is
  // still open.
  receipt.close();
  runner.release();
  settle();
  EXPECT_FALSE(QFileInfo::exists(printFile));  // printed: the print file is gone
  EXPECT_EQ(openDialog<ReceiptPreviewDialog>(), nullptr);
  // Reprint opens the same preview; Escape closes it, nothing printed.
  click(tuesday.id, SaleRowPart::reprint);
  preview = openDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  press(preview, Qt::Key_Escape);
  EXPECT_EQ(openDialog<ReceiptPreviewDialog>(), nullptr);
  EXPECT_EQ(runner.calls().size(), callsBefore + 1);

  // The refund receipt and its original: no active Reverse.
  EXPECT_FALSE(sales->salesList()->rowView(refund.id)->refund.enabled);
  EXPECT_FALSE(sales->salesList()->rowView(monday.id)->refund.enabled);
  // The click lands on the disabled action's area. It must open nothing, which shows that the
  // state is enforced and not only painted.
  click(refund.id, SaleRowPart::refund);
  EXPECT_EQ(openDialog<RefundDialog>(), nullptr);
  click(refund.id, SaleRowPart::card);
  EXPECT_EQ(sales->selectedSaleId(), refund.id);
  const std::map<QString, QString> refundRows = infoRows(sales->detailPanel());
  EXPECT_EQ(refundRows.at(QStringLiteral("Original receipt")), QStringLiteral("Linked"));
  EXPECT_EQ(refundRows.at(QStringLiteral("Total")), QStringLiteral("GHS -170.00"));
  // The count of items stays positive on a reversal whose total is negative.
  EXPECT_EQ(refundRows.at(QStringLiteral("Items")), QStringLiteral("2"));
  EXPECT_TRUE(texts(sales->detailPanel()).contains(QStringLiteral("GHS -170.00")));
  const SaleRowView refundRow = *sales->salesList()->rowView(refund.id);
  EXPECT_EQ(refundRow.status, (SaleStatusText{QStringLiteral("Reversed"), StatusTone::warning}));
  EXPECT_EQ(refundRow.totalText, QStringLiteral("GHS -170.00"));
  EXPECT_EQ(refundRow.refund.tooltip, QStringLiteral("Receipt already reversed"));
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{800, 600}}) {
    window->resize(width, height);
    settle();
    QScrollBar* pageBar = sales->scrollArea()->verticalScrollBar();
    pageBar->setValue(pageBar->maximum());
    // content() can be used here because the refund receipt was selected above; without a sale it
    // would be null.
    QScrollBar* detailBar = sales->detailPanel()->content()->verticalScrollBar();
    detailBar->setValue(detailBar->maximum());
    shot(QStringLiteral("receipts_refund_detail_%1x%2.png").arg(width).arg(height));
  }
  window->resize(1366, 768);
  settle();
  click(monday.id, SaleRowPart::card);
  // The link is shown in one direction: the reversal names its original, while the original sale
  // has no such row.
  EXPECT_FALSE(infoRows(sales->detailPanel()).contains(QStringLiteral("Original receipt")));

  // Reverse on Wednesday's row selects it, cancelled or closed: nothing written.
  const auto stored = rowCounts(controller());
  // The first round leaves by Escape. The value 0 is not a key but marks the round that takes the
  // pictures and then uses the Cancel button.
  for (int key : {int(Qt::Key_Escape), 0}) {
    // Selecting Tuesday first makes the next check meaningful: without it Wednesday might still be
    // selected from the round before.
    click(tuesday.id, SaleRowPart::card);
    click(wednesday.id, SaleRowPart::refund);
    EXPECT_EQ(sales->selectedSaleId(), wednesday.id);
    auto* dialog = openDialog<RefundDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->question()->text(), QStringLiteral("Reverse this receipt for GHS 60.00?"));
    if (key == 0) {
      // The larger size comes last, so the window is back at 1366 x 768 for the clicks that
      // follow.
      for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1366, 768}}) {
        window->resize(width, height);
        settle();
        testing::saveShotWithDialog(
            window.get(), dialog,
            QStringLiteral("receipts_refund_dialog_%1x%2.png").arg(width).arg(height));
      }
      dialog->cancelButton()->click();
    } else {
      press(dialog, key);
    }
    settle();
    EXPECT_EQ(openDialog<RefundDialog>(), nullptr);
    // Row counts taken before the loop are compared after each round, so even a stray record
    // written by a cancelled dialog would be noticed.
    EXPECT_EQ(rowCounts(controller()), stored);
  }
  // Confirmed: the refund receipt joins the top of the list.
  clock.advanceSeconds(60);
  click(wednesday.id, SaleRowPart::refund);
  openDialog<RefundDialog>()->confirmButton()->click();
  settle();
  ASSERT_EQ(visibleIds().size(), 5);
  const Sale second = controller().latestSale().value();
  EXPECT_EQ(second.originalSaleId, wednesday.id);
  EXPECT_EQ(visibleIds().front(), second.id);
  EXPECT_EQ(sales->salesList()->rowView(wednesday.id)->status.text, QStringLiteral("Reversed"));
  // The selection stays on the sale that was reversed and does not jump to the new receipt.
  EXPECT_EQ(sales->selectedSaleId(), wednesday.id);

  // A reversal already made elsewhere while the dialog stood open: the
  // controller skips it and nothing more is written.
  click(tuesday.id, SaleRowPart::refund);
  auto* dialog = openDialog<RefundDialog>();
  ASSERT_NE(dialog, nullptr);
  // Reverses the same sale behind the open dialog. The counts are taken after this, so they
  // include the legitimate reversal and would show a second one.
  waitForTask(controller().refundSale(tuesday.id));
  settle();
  const auto afterElsewhere = rowCounts(controller());
  dialog->confirmButton()->click();
  settle();
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Refund skipped"));
  EXPECT_EQ(rowCounts(controller()), afterElsewhere);
  // Five receipts before, plus the reversal made elsewhere, make six. Confirming the outdated
  // dialog must not add a seventh.
  EXPECT_EQ(visibleIds().size(), 6);

  // While the controller works the row actions rest; a tap still selects.
  testing::TestGate gate;
  // The held operation keeps the controller busy until the gate opens, so the checks in between do
  // not depend on timing.
  QCoro::Task<BusyOperationOutcome> held = testing::holdBusy(controller(), gate);
  settle();
  const SaleRowView busyRow = *sales->salesList()->rowView(monday.id);
  EXPECT_FALSE(busyRow.open.enabled || busyRow.reprint.enabled || busyRow.refund.enabled);
  click(monday.id, SaleRowPart::open);
  EXPECT_EQ(openDialog<ReceiptPreviewDialog>(), nullptr);
  click(monday.id, SaleRowPart::card);
  EXPECT_EQ(sales->selectedSaleId(), monday.id);
  gate.open();
  // The held task is finished before the test ends, so that it does not outlive the gate it waits
  // on.
  waitForTask(std::move(held));
}

TEST_F(ReceiptsWorkspaceTest, EveryRowActionHasAKey) {
  openReceipts();
  trade();
  CompactFilterSearchField* search = sales->filterBar()->searchField();
  QApplication::setActiveWindow(window.get());
  search->setFocus();
  // Ctrl+L: the list, its focus on the receipt shown.
  press(search, Qt::Key_L, Qt::ControlModifier);
  ASSERT_TRUE(listView()->hasFocus());
  // Nothing was selected, so the list takes its current row from the receipt on display, which is
  // the newest one at the top.
  EXPECT_EQ(listView()->currentIndex().row(), 0);
  // Right reaches Open; Enter opens the preview of that receipt.
  press(listView(), Qt::Key_Right);
  EXPECT_EQ(sales->salesList()->rowDelegate().focusedPart(), SaleRowPart::open);
  press(listView(), Qt::Key_Return);
  auto* preview = openDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  press(preview, Qt::Key_Escape);
  ASSERT_EQ(openDialog<ReceiptPreviewDialog>(), nullptr);
  // Down selects Wednesday's receipt; Right three times reaches Reverse,
  // which the refund receipt above did not offer.
  listView()->setFocus();
  press(listView(), Qt::Key_Down);
  EXPECT_EQ(sales->selectedSaleId(), wednesday.id);
  // Counting starts again from the row after Down: one step right is Open, as seen above, and the
  // third is Reverse.
  for (int i = 0; i < 3; ++i) press(listView(), Qt::Key_Right);
  EXPECT_EQ(sales->salesList()->rowDelegate().focusedPart(), SaleRowPart::refund);
  // Space is used here and Enter above, so both keys are shown to trigger the focused action.
  press(listView(), Qt::Key_Space);
  auto* dialog = openDialog<RefundDialog>();
  ASSERT_NE(dialog, nullptr);
  press(dialog, Qt::Key_Escape);
  // Ctrl+O and Ctrl+Shift+R act on the receipt shown.
  listView()->setFocus();
  press(listView(), Qt::Key_O, Qt::ControlModifier);
  preview = openDialog<ReceiptPreviewDialog>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->findChildren<ElidedLabel*>().isEmpty(), false);
  press(preview, Qt::Key_Escape);
  listView()->setFocus();
  press(listView(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  dialog = openDialog<RefundDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->question()->text(), QStringLiteral("Reverse this receipt for GHS 60.00?"));
  press(dialog, Qt::Key_Escape);
  // A reversed receipt offers no reversal by key either.
  listView()->setFocus();
  // One row up from Wednesday is the reversal itself, for which Ctrl+Shift+R must open no
  // question.
  press(listView(), Qt::Key_Up);
  EXPECT_EQ(sales->selectedSaleId(), refund.id);
  press(listView(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(openDialog<RefundDialog>(), nullptr);
}

TEST_F(ReceiptsWorkspaceTest, ASaleSavedWithoutPrintingIsReprintedOnTheNetworkPrinter) {
  openReceipts();
  trade();
  testing::ByteKeepingPrinter printer;
  // Writes the settings straight into the controller's state, without going through the settings
  // screen. The port comes from the listening test printer, so that printer has to be created
  // first.
  SystemSettings& settings = Access::state(controller()).systemSettings;
  settings = settings.copyWith({.receiptPrinterMode = QStringLiteral("escpos_network"),
                                .receiptPrinterHost = QStringLiteral("127.0.0.1"),
                                .receiptPrinterPort = printer.port(),
                                .receiptArchiveFallback = false});
  // A print that ends saved but unprinted: the preview asks the controller
  // to print the sale again, on the shop's own printer.
  SalesPage own(controller(),
                {.print = [](std::optional<QString>, QString, QString id)
                     -> QCoro::Task<ReceiptPrintDialogResult> {
                   co_return ReceiptPrintDialogResult{.status = ReceiptPrintDialogStatus::savedOnly,
                                                      .message = {},
                                                      .receiptPath = id};
                 }});
  own.resize(1200, 800);
  own.show();
  settle();
  // The click helper works on the fixture's page pointer, so the pointer is exchanged for the
  // duration and the shell's page kept aside.
  SalesPage* shellPage = std::exchange(sales, &own);
  click(tuesday.id, SaleRowPart::reprint);
  // Searched below the separate page and not with openDialog(), which looks among the children of
  // the shell window.
  auto* preview = own.findChild<ReceiptPreviewDialog*>();
  ASSERT_NE(preview, nullptr);
  preview->printButton()->click();
  // Waits for a job to arrive over a real connection; the contents and the status message are read
  // after that.
  ASSERT_TRUE(printer.waitForJobs(1));
  settle();
  EXPECT_TRUE(printer.jobs().front().contains(tuesday.id.toUtf8()));
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Receipt reprinted for ") + tuesday.id);
  // Set back while the separate page still exists, since that page is destroyed when the test
  // returns.
  sales = shellPage;
}

TEST_F(ReceiptsWorkspaceTest, ExportWritesTheShownReceiptsInOrder) {
  openReceipts();
  trade();
  testing::ScriptedFilePrompts prompts;
  CompactFilterDropdown* payment = sales->filterBar()->paymentDropdown();
  QApplication::setActiveWindow(window.get());
  payment->setFocus();
  press(payment, Qt::Key_Down);
  EXPECT_EQ(sales->filters().paymentKey, QStringLiteral("cash"));
  // The reversal of a cash sale is itself found under cash. Tuesday's receipt, paid by mobile
  // money, drops out.
  ASSERT_EQ(visibleIds(), (QStringList{refund.id, wednesday.id, monday.id}));

  // Cancelled: nothing written, nothing said.
  MessageBar::of(window.get())->dismiss();
  // No answer has been prepared, so this request counts as cancelled by the person.
  sales->filterBar()->exportButton()->click();
  settle();
  ASSERT_EQ(prompts.saveRequests().size(), 1);
  EXPECT_EQ(prompts.saveRequests().front().title, QStringLiteral("Export receipt records"));
  EXPECT_EQ(prompts.saveRequests().front().extensions, QStringList{QStringLiteral("csv")});
  // The suggested name holds the current time. It can be compared exactly because the test clock
  // moves only when it is told to.
  EXPECT_EQ(prompts.saveRequests().front().suggestedName,
            receiptsExportFileName(clock.now()));
  EXPECT_FALSE(MessageBar::of(window.get())->isShowing());

  const QString path = dir.filePath(QStringLiteral("receipts.csv"));
  prompts.answerSave(path);
  press(payment, Qt::Key_E, Qt::ControlModifier);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString csv = QString::fromUtf8(file.readAll());
  // The sales are read again from the controller. The copies kept by the fixture date from before
  // the reversal, so Monday's copy would still say completed. The order given is the order on
  // screen, newest first.
  EXPECT_EQ(csv, SalesCsvExport::fromSales({controller().saleById(refund.id).value(),
                                            controller().saleById(wednesday.id).value(),
                                            controller().saleById(monday.id).value()}));
  const QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // One header line and three receipts. The reversal is therefore lines[1], where its negative
  // total is expected in quotes.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[1].contains(QStringLiteral("\"-170.00\"")));
  EXPECT_EQ(barText(), QStringLiteral("Exported 3 receipt record(s)."));

  // A folder that is not there: the message says so and no file appears.
  const QString nowhere = dir.filePath(QStringLiteral("missing/receipts.csv"));
  prompts.answerSave(nowhere);
  sales->filterBar()->exportButton()->click();
  settle();
  EXPECT_TRUE(barText().startsWith(QStringLiteral("Export failed: Could not write ")))
      << barText().toStdString();
  EXPECT_FALSE(QFile::exists(nowhere));

  // While the controller works the export asks for nothing.
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> held = testing::holdBusy(controller(), gate);
  settle();
  // Counted afresh because earlier exports in this test already made requests; the point is that
  // the number does not grow while the controller is busy.
  const qsizetype asked = prompts.saveRequests().size();
  press(payment, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(prompts.saveRequests().size(), asked);
  gate.open();
  waitForTask(std::move(held));
}

TEST_F(ReceiptsWorkspaceTest, ArrangementsFollowTheirWidthsAndScreensAreRendered) {
  openReceipts();
  trade();
  struct Width {
    int width;
    QString key;
  };
  // The workspace by its own width.
  QWidget* workspace = sales->workspace();
  forEachCase<Width>({{1039, QStringLiteral("sales_records_compact_workspace")},
                      {1040, QStringLiteral("sales_records_split_workspace")},
                      {1160, QStringLiteral("sales_records_split_workspace")}},
                     [&](const Width& w) {
                       // The name is read straight after the resize, without settling: the
                       // workspace has to change its arrangement as part of the resize itself. The
                       // change comes between 1039 and 1040.
                       workspace->resize(w.width, 600);
                       EXPECT_EQ(workspace->objectName(), w.key);
                     });
  workspace->resize(1159, 600);
  settle();
  // Settling can let the page's layout give the workspace its own width again, so the width is
  // asked for once more just before the panel is measured.
  workspace->resize(1159, 600);
  EXPECT_EQ(workspace->findChild<QWidget*>(QStringLiteral("sales_records_detail_panel"))->width(), 300);
  workspace->resize(1160, 600);
  // The detail panel has a limit of its own inside the split arrangement: 300 wide up to 1159, 330
  // from 1160 on.
  EXPECT_EQ(workspace->findChild<QWidget*>(QStringLiteral("sales_records_detail_panel"))->width(), 330);

  // The filter bar by its width.
  SalesFilterBar bar({.visibleCount = 2});
  bar.show();
  forEachCase<Width>({{559, QStringLiteral("sales-filter-bar-header-stack")},
                      {560, QStringLiteral("sales-filter-bar-header-rail")}},
                     [&](const Width& w) {
                       bar.resize(w.width, 200);
                       settle();
                       EXPECT_EQ(bar.header()->objectName(), w.key);
                     });
  // The header and the controls change independently, at 560 and at 760. Between the two the
  // header is already one line while the controls are still stacked.
  forEachCase<Width>({{759, QStringLiteral("sales-filter-bar-controls-stack")},
                      {760, QStringLiteral("sales-filter-bar-controls-rail")}},
                     [&](const Width& w) {
                       bar.resize(w.width, 200);
                       settle();
                       EXPECT_EQ(bar.controls()->objectName(), w.key);
                     });

  // Rows by their width, and their keys.
  SalesList* list = sales->salesList();
  // The rows are painted by a delegate, so their arrangement is tested by giving it a width and
  // asking which keyed areas exist. At 759 the stack and its wrapped details are there; at 760 the
  // rail takes their place.
  list->rowDelegate().setRowWidth(759);
  EXPECT_FALSE(list->rectForKey(SaleRow::rowRailKeyFor(monday.id)).has_value());
  EXPECT_TRUE(list->rectForKey(SaleRow::rowStackKeyFor(monday.id)).has_value());
  EXPECT_TRUE(list->rectForKey(SaleRow::metadataWrapKeyFor(monday.id)).has_value());
  list->rowDelegate().setRowWidth(760);
  EXPECT_TRUE(list->rectForKey(SaleRow::rowRailKeyFor(monday.id)).has_value());
  EXPECT_FALSE(list->rectForKey(SaleRow::metadataWrapKeyFor(monday.id)).has_value());
  EXPECT_TRUE(list->rectForKey(SaleRow::actionWrapKeyFor(monday.id)).has_value());
  EXPECT_EQ(SalesList(SalesListInputs{}).countBadge()->label(), QStringLiteral("0 shown"));

  click(tuesday.id, SaleRowPart::card);
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{1024, 700}, std::pair{800, 600}}) {
    shotAt(QStringLiteral("workspace"), width, height);
  }
  // The bottom of the stacked page, where the detail sits.
  window->resize(800, 600);
  settle();
  // The maximum is read after the new size has settled, as the stacked page is longer and its
  // range changes with the width.
  sales->scrollArea()->verticalScrollBar()->setValue(sales->scrollArea()->verticalScrollBar()->maximum());
  shot(QStringLiteral("receipts_workspace_scrolled_800x600.png"));
}

}  // namespace
}  // namespace velmorant
