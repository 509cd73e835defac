// The owner's sales report through the controller on a real shop database:
// a sale and its refund made at the counter's checkout, the period read in
// local days with both bounds, and the catalogue, customers, shifts and cash
// movements the report takes from the store, down to its CSV cells.

#include "catalog_test_fixture.h"

#include "data_local/gold/gold_customer_supplier_balances_report.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_stock_capital_reports.h"
#include "sales/cart.h"
#include "sales/checkout_service.h"
#include "support/local_zone.h"

#include <functional>

namespace velmorant {
namespace {

using testing::CatalogControllerTest;
using testing::LocalZone;
using testing::waitForTask;

// The ids come out in the order the report holds its sales, so a test comparing them checks the
// ordering as well as the members: where two ids are expected, the later sale stands first.
QStringList saleIdsOf(const SalesReportSummary& summary) {
  QStringList ids;
  for (const Sale& sale : summary.sales) ids.append(sale.id);
  return ids;
}

// The CSV row that starts with these cells (each written quoted), or empty.
QString rowStartingWith(const QString& csv, const QStringList& firstCells) {
  // A closing quote and a comma follow each cell, so "s1" cannot match a row that begins with
  // "s10", and Tax, Tax becomes "Tax","Tax", at the start of the row. The cells go in as given:
  // one that holds a quote must be passed with it doubled, as the CSV writes it.
  QString start;
  for (const QString& cell : firstCells) start += QLatin1Char('"') + cell + QStringLiteral("\",");
  for (const QString& row : csv.split(QLatin1Char('\n'))) {
    if (row.startsWith(start)) return row;
  }
  // When no row matches, the empty string makes the caller's comparison fail with the expected row
  // printed.
  return {};
}

class ControllerReports : public CatalogControllerTest {
 protected:
  // A sale of the running scope stored as the checkout stores it.
  static Sale storeSale(VelmorantController& controller, Sale sale) {
    // The sale goes straight to the repository, past the cart and the checkout, so a test can
    // choose its time, status, device and session. The parameter is a copy: the caller's sale
    // stays as it was, and the returned one carries the values filled in here.
    const SyncContext& scope = controller.syncContext();
    sale.tenantId = scope.tenantId;
    sale.storeId = scope.storeId;
    sale.branchId = scope.branchId;
    // A device already set is kept. The period test relies on this to store a sale of device_x,
    // which the report then leaves out.
    if (!sale.deviceId) sale.deviceId = scope.deviceId;
    sale.operatorId = QStringLiteral("user_owner");
    if (sale.createdAt == UtcDateTime()) sale.createdAt = Clock::now();
    // paidSale leaves the sale id off its line and its payment, so both are tied to the sale here,
    // just before it is saved.
    for (SaleLine& line : sale.lines) line.saleId = sale.id;
    for (Payment& payment : sale.payments) payment.saleId = sale.id;
    Access::repository(controller).saveSale(sale);
    return sale;
  }

  // With one line, one payment and no tax, the price, subtotal, total and payment are one number.
  // A test that adds tax must lower the price and subtotal itself: for 115 with 15 of tax they
  // become 100, while total and payment stay 115. The id "s1" gives "s1_l1" and "s1_p1".
  static Sale paidSale(const QString& id, double total,
                       PaymentMethod method = PaymentMethod::cash) {
    return Sale{
        .id = id,
        .lines = {SaleLine{.id = id + QStringLiteral("_l1"),
                           .productId = QStringLiteral("lamp"),
                           .productName = QStringLiteral("Lamp"),
                           .quantity = 1,
                           .unitPrice = total}},
        .payments = {Payment{.id = id + QStringLiteral("_p1"), .method = method, .amount = total}},
        .subtotalAmount = total,
        .totalAmount = total,
        .status = SaleStatus::completed};
  }
};

TEST_F(ControllerReports, ASaleAndItsRefundCancelOutAndProfitLeavesTheTaxOut) {
  const auto controller = start();
  const UserAccount owner = signIn(*controller, UserRole::owner);
  Product lamp = storeProduct(*controller, "lamp", "general", 5);
  // Price and cost are replaced and stored before the first sale, so the product put in the cart
  // and the one in the catalogue agree. The figures expected below all come from 100 and 60.
  lamp.unitPrice = 100;
  lamp.costPrice = 60;
  Access::repository(*controller).upsertProduct(lamp);
  // The checkout works over the controller's own repository and sync coordinator, so what it
  // writes is in the database buildSalesReport reads.
  CheckoutService checkout(Access::repository(*controller),
                           Access::state(*controller).syncCoordinator);
  const SyncContext& scope = controller->syncContext();
  const auto sell = [&](const QString& id, double tax) {
    Cart cart;
    cart.addProduct(lamp, 1);
    return checkout.completeSale(cart, SaleCheckoutDetails{.saleId = id,
                                                           .tenantId = scope.tenantId,
                                                           .storeId = scope.storeId,
                                                           .deviceId = scope.deviceId,
                                                           .operatorId = owner.id,
                                                           .subtotalAmount = 100,
                                                           .taxAmount = tax,
                                                           .totalAmount = 100 + tax});
  };

  // 2 March: a sale of 100.00 and its refund.
  const Sale sold = sell(QStringLiteral("sale_1"), 0);
  // Without this minute the sale and its refund would share one time, and the order expected
  // below, refund first, would rest on how a tie is broken.
  clock.advanceSeconds(60);
  checkout.refundSale(owner.id, sold, QStringLiteral("refund_1"), std::nullopt);
  const QDate march2(2026, 3, 2);
  const SalesReportPeriod day1 = localDaysPeriod(march2, march2);
  const SalesReportSummary refunded =
      controller->buildSalesReport({.start = day1.start, .end = day1.end});
  EXPECT_EQ(saleIdsOf(refunded), (QStringList{"refund_1", "sale_1"}));
  // Gross sales and refunds are both given as positive 100, and net is their difference. The
  // refund counts as a transaction of its own, hence 2, while items (1 - 1) and cost (60 - 60)
  // cancel out.
  EXPECT_EQ(refunded.grossSales, 100);
  EXPECT_EQ(refunded.refunds, 100);
  EXPECT_EQ(refunded.netSales, 0);
  EXPECT_EQ(refunded.averageSaleValue(), 0);
  EXPECT_EQ(refunded.transactionCount(), 2);
  EXPECT_EQ(refunded.itemCount, 0);
  EXPECT_EQ(refunded.costOfGoodsSold, 0);
  EXPECT_EQ(refunded.profit, 0);

  // 3 March: 118.00 for goods of 100.00 with 18.00 tax and no tax lines,
  // costing 60.00: the goods earned 40.00; the tax is no part of it.
  clock.set(UtcDateTime::fromUtcFields(2026, 3, 3, 10));
  sell(QStringLiteral("sale_2"), 18);
  const QDate march3(2026, 3, 3);
  const SalesReportPeriod day2 = localDaysPeriod(march3, march3);
  const SalesReportSummary taxed =
      controller->buildSalesReport({.start = day2.start, .end = day2.end});
  EXPECT_EQ(saleIdsOf(taxed), QStringList{"sale_2"});
  // Net sales keep the tax in, profit takes out both tax and cost: 118 - 18 - 60 = 40. Counting
  // the tax as earned would give 58.
  EXPECT_EQ(taxed.netSales, 118);
  EXPECT_EQ(taxed.tax, 18);
  EXPECT_EQ(taxed.costOfGoodsSold, 60);
  EXPECT_EQ(taxed.profit, 40);
  const SalesReportService& csv = controller->salesReportService();
  const QString summary = csv.buildSummaryCsv(taxed);
  EXPECT_EQ(rowStartingWith(summary, {"Tax", "Tax"}), QStringLiteral("\"Tax\",\"Tax\",\"18.00\""));
  EXPECT_EQ(rowStartingWith(summary, {"Sales", "profit"}),
            QStringLiteral("\"Sales\",\"profit\",\"40.00\""));
  // The sale has a tax amount but no tax lines, so the cell says plain "Tax" without a rate, over
  // a base of 118 - 18 = 100.
  EXPECT_TRUE(rowStartingWith(csv.buildDetailedSalesCsv(taxed), {"sale_2"})
                  .endsWith(QStringLiteral("\"Tax on 100.00 = 18.00\",\"118.00\"")));

  // Without bounds both days are counted.
  EXPECT_EQ(controller->buildSalesReport().transactionCount(), 3);
}

TEST_F(ControllerReports, ThePeriodIsLocalDaysWithBothBoundsIncluded) {
  // In this POSIX notation the offset's sign is reversed, so -14 means 14 hours ahead of UTC.
  // Local midnight of 10 March is then 10:00 UTC on 9 March, which the ASSERT below checks before
  // anything is stored.
  const LocalZone zone("<+14>-14");
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  const QDate march10(2026, 3, 10);
  const SalesReportPeriod period = localDaysPeriod(march10, march10);
  ASSERT_EQ(period.start, UtcDateTime::fromUtcFields(2026, 3, 9, 10));
  const auto at = [&](const char* id, UtcDateTime time, SaleStatus status = SaleStatus::completed,
                      std::optional<QString> device = std::nullopt) {
    Sale sale = paidSale(QString::fromLatin1(id), 10);
    sale.createdAt = time;
    sale.status = status;
    sale.deviceId = device;
    storeSale(*controller, sale);
  };
  // One microsecond outside each bound and one sale exactly on each: a bound treated as exclusive,
  // or rounded to a second, would change the list.
  at("before_start", period.start.addMicroseconds(-1));
  at("at_start", period.start);
  at("at_end", period.end);
  at("after_end", period.end.addMicroseconds(1));
  // This sale and the next lie a minute inside the period, so nothing but the status and the
  // device can keep them out.
  at("voided", period.start.addSeconds(60), SaleStatus::voided);
  at("other_till", period.start.addSeconds(60), SaleStatus::completed, QStringLiteral("device_x"));

  const SalesReportSummary report =
      controller->buildSalesReport({.start = period.start, .end = period.end});
  EXPECT_EQ(saleIdsOf(report), (QStringList{"at_end", "at_start"}));
  // With the end alone, before_start, at_start and at_end count; with the start alone, at_start,
  // at_end and after_end do. The voided sale and the other device's stay out both times, so each
  // gives 3.
  EXPECT_EQ(controller->buildSalesReport({.end = period.end}).transactionCount(), 3);
  EXPECT_EQ(controller->buildSalesReport({.start = period.start}).transactionCount(), 3);
}

TEST_F(ControllerReports, CatalogueCustomersShiftsAndCashComeFromTheStore) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  ASSERT_TRUE(waitForTask(controller->openShift(100)));
  const QString shift = controller->activeSession()->id;
  storeProduct(*controller, "lamp");  // cost 6.00 a piece
  const SyncContext& scope = controller->syncContext();
  // The stored name differs from the short one put on the sale, so the customer row shows which of
  // the two the report takes. Its quotes test the CSV escaping.
  Access::repository(*controller)
      .upsertCustomer(Customer{.id = "c1",
                               .tenantId = scope.tenantId,
                               .storeId = scope.storeId,
                               .branchId = scope.branchId,
                               .deviceId = scope.deviceId,
                               .name = "Kofi \"The Gold\" Mensah",
                               .createdAt = clock.now(),
                               .updatedAt = clock.now()});

  Sale vat15 = paidSale("s1", 115);
  vat15.lines[0].unitPrice = 100;
  vat15.subtotalAmount = 100;
  vat15.taxAmount = 15;
  vat15.taxLines = {SaleTaxLine{.code = "VAT", .label = "VAT", .ratePercent = 15, .amount = 15}};
  vat15.customerId = "c1";
  vat15.customerName = "Kofi";
  vat15.sessionId = shift;
  storeSale(*controller, vat15);

  // Paid by card, so it belongs in the shift's sales but not in its expected cash. Its product is
  // not in the catalogue, which leaves the report with the name on the line, no SKU and a cost of
  // 0.00.
  Sale vat16 = paidSale("s2", 116, PaymentMethod::card);
  vat16.lines[0] = SaleLine{.id = "s2_l1",
                            .productId = "gone",
                            .productName = "Old stock",
                            .quantity = 2,
                            .unitPrice = 50};
  vat16.subtotalAmount = 100;
  vat16.taxAmount = 16;
  vat16.taxLines = {SaleTaxLine{.code = "VAT", .label = "VAT", .ratePercent = 16, .amount = 16}};
  vat16.customerName = "Ama Walk";
  vat16.sessionId = shift;
  storeSale(*controller, vat16);

  Sale walkIn = paidSale("s3", 20);
  walkIn.sessionId = shift;
  storeSale(*controller, walkIn);
  Sale blankName = paidSale("s4", 5);
  // A name of blanks counts as no name: this sale joins the one without a customer in the Walk-in
  // row, 20 + 5 = 25 over 2 sales.
  blankName.customerName = "  ";
  blankName.sessionId = shift;
  storeSale(*controller, blankName);
  clock.advanceSeconds(1);
  ASSERT_TRUE(waitForTask(controller->recordCashMovement(CashMovementType::payIn, 10)));

  const SalesReportSummary report = controller->buildSalesReport();
  // Both taxes have the code VAT, yet 15 and 16 percent stay apart. Summing the rates to 31 checks
  // both without relying on their order.
  ASSERT_EQ(report.taxBreakdown.size(), 2u);
  EXPECT_EQ(report.taxBreakdown[0].ratePercent + report.taxBreakdown[1].ratePercent, 31);

  const SalesReportService& csv = controller->salesReportService();
  const QString products = csv.buildProductPerformanceCsv(report);
  EXPECT_EQ(rowStartingWith(products, {"gone"}),
            QStringLiteral("\"gone\",\"\",\"Old stock\",\"2\",\"100.00\",\"0.00\",\"100.00\""));
  // Three lamps were sold, at 100, 20 and 5 without tax: 125.00. They cost 3 x 6.00 = 18.00, which
  // leaves 107.00.
  EXPECT_EQ(rowStartingWith(products, {"lamp"}),
            QStringLiteral("\"lamp\",\"LAMP\",\"Product lamp\",\"3\",\"125.00\",\"18.00\","
                           "\"107.00\""));

  const QString customers = csv.buildCustomerReportCsv(report);
  EXPECT_EQ(rowStartingWith(customers, {"c1"}),
            QStringLiteral("\"c1\",\"Kofi \"\"The Gold\"\" Mensah\",\"115.00\",\"1\""));
  EXPECT_EQ(rowStartingWith(customers, {"Ama Walk"}),
            QStringLiteral("\"Ama Walk\",\"Ama Walk\",\"116.00\",\"1\""));
  EXPECT_EQ(rowStartingWith(customers, {""}), QStringLiteral("\"\",\"Walk-in\",\"25.00\",\"2\""));

  // The open shift: float 100, cash takings 115 + 20 + 5, a pay in of 10.
  const QString shifts = csv.buildShiftReportCsv(report);
  // Expected cash is 100 + 140 + 10 = 250.00, without the card sale. The last cell, 256.00, is 115
  // + 116 + 20 + 5, card included. The closing time and the two cells after the expected cash are
  // blank while the shift is open.
  EXPECT_EQ(rowStartingWith(shifts, {shift}),
            QLatin1Char('"') + shift +
                QStringLiteral("\",\"user_owner\",\"2026-03-02T09:15:00.000Z\",\"\",\"100.00\","
                               "\"250.00\",\"\",\"\",\"10.00\",\"256.00\""));
}

// The owner's and the gold reports are read only for who may view reports;
// every refusal is audited and reads nothing.
TEST_F(ControllerReports, ReportReadsNeedViewReportsAndEachRefusalIsAudited) {
  const auto controller = start();
  struct Read {
    const char* action;
    std::function<void()> read;
  };
  const std::vector<Read> reads = {
      {"Owner reports", [&] { controller->buildSalesReport(); }},
      {"Gold reports", [&] { controller->buildGoldDailyBusinessReport(); }},
      {"Gold reports", [&] { controller->buildGoldTradeDayReports(); }},
      {"Gold reports", [&] { controller->buildGoldStockInventoryProfitReport(); }},
      {"Gold reports", [&] { controller->buildGoldDailyBuyingSellingBusinessReport(); }},
      {"Gold reports", [&] { controller->buildGoldCapitalCashExpenseReport(); }},
      {"Gold reports", [&] { controller->buildGoldCustomerSupplierBalancesReport(); }},
  };
  struct Case {
    const char* name;
    std::optional<UserRole> role;  // none: nobody signed in
    std::optional<StaffPermissionSet> permissions;
    bool active;
    bool allowed;
  };
  using enum StaffPermission;
  testing::forEachCase<Case>(
      {
          {"a cashier (Sell and Run backup)", UserRole::cashier, std::nullopt, true, false},
          {"a manager whose View reports was removed", UserRole::manager,
           StaffPermissionSet{sell, productEdit, settings, backup}, true, false},
          {"an inactive owner", UserRole::owner, std::nullopt, false, false},
          {"nobody signed in", std::nullopt, std::nullopt, true, false},
          {"an owner", UserRole::owner, std::nullopt, true, true},
          {"a cashier given View reports", UserRole::cashier, StaffPermissionSet{sell, reports},
           true, true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // One controller serves all the cases, so the last user is cleared first; otherwise
        // "nobody signed in" would run as the user before it.
        Access::state(*controller).currentUser.reset();
        if (c.role) {
          UserAccount user = signIn(*controller, *c.role, c.active);
          // The case's permissions replace those signIn gave. With none set the role's own apply,
          // as the plain cashier and owner cases expect. The user here is a copy, so it has to be
          // put back into the state.
          user.permissions = c.permissions;
          Access::state(*controller).currentUser = user;
        }
        for (const Read& read : reads) {
          SCOPED_TRACE(read.action);
          // Audit events pile up over the reads and cases on this controller, so each read is
          // measured against the count just before it.
          const std::size_t deniedBefore = auditEvents(*controller, "access.denied").size();
          if (c.allowed) {
            EXPECT_NO_THROW(read.read());
            EXPECT_EQ(auditEvents(*controller, "access.denied").size(), deniedBefore);
            continue;
          }
          try {
            read.read();
            // Reached only if the read did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "read";
          } catch (const AccessDeniedError& refused) {
            EXPECT_EQ(refused.message(), QString::fromLatin1(read.action) +
                                             QStringLiteral(" requires Reports permission"));
          }
          const std::vector<AuditEvent> denied = auditEvents(*controller, "access.denied");
          ASSERT_EQ(denied.size(), deniedBefore + 1);
          // The audited entity is the action in lower case with underscores: "Owner reports"
          // becomes "owner_reports".
          EXPECT_EQ(denied.back().entityId,
                    QString::fromLatin1(read.action).toLower().replace(u' ', u'_'));
          EXPECT_EQ(detailsOf(denied.back())["requiredPermission"], "reports");
        }
      });
}

}  // namespace
}  // namespace velmorant
