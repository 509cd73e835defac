// The customer list and receipts files: every cell quoted, amounts as
// numbers, text that would run as a spreadsheet formula guarded, and the
// receipts' tax breakdown and rate texts.

#include "features/customers/customer_csv_service.h"
#include "features/sales/sales_csv_export.h"

#include "common/csv_text.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmorant {
namespace {

using testing::forEachCase;

// Builds customers and sales in memory, passes them to the two exporters and compares the whole
// returned text, so a change in column order, quoting, number format or line ends fails a test.
// The customer text is also parsed back, which shows that commas, quotes and line breaks inside a
// cell do not split it. Small builders supply times, lines and payments for the sales, and the
// rate and cell helpers are tested alone with bare values. No test shares state with another, so
// they can run in any order.
TEST(CustomerCsvExport, QuotesEveryCellAndGuardsFormulas) {
  const QString header = QStringLiteral("name,phone,email,address,notes\n");
  // With no customers the result is still the header with its line end, and the header names are
  // the one part that is not quoted.
  EXPECT_EQ(CustomerCsvService::exportCustomers({}), header);
  // The three customers cover fields left unset, which must come out as quoted empty cells, then
  // quotes, a comma and a line break inside cells, then texts starting with "=", "+" or "-". The
  // "@" in the e-mail address is not the first character, so that cell gets no apostrophe.
  const std::vector<Customer> customers{
      Customer{.id = "c1", .name = "Ama"},
      Customer{.id = "c2",
               .name = "Kofi \"KB\" Boateng",
               .phone = "+233 20 000 0000",
               .email = "kofi@example.com",
               .address = "12 Ring Road,\nAccra",
               .notes = "Pays on Friday, \"cash only\""},
      Customer{.id = "c3", .name = "=HYPERLINK(\"http://x\",\"Ama\")", .notes = "-"},
  };
  EXPECT_EQ(CustomerCsvService::exportCustomers(customers),
            header + QStringLiteral(
                         "\"Ama\",\"\",\"\",\"\",\"\"\n"
                         "\"Kofi \"\"KB\"\" Boateng\",\"'+233 20 000 0000\",\"kofi@example.com\","
                         "\"12 Ring Road,\nAccra\",\"Pays on Friday, \"\"cash only\"\"\"\n"
                         "\"'=HYPERLINK(\"\"http://x\"\",\"\"Ama\"\")\",\"\",\"\",\"\",\"'-\"\n"));
  // Read back, every cell gives the guarded text in one cell.
  const QList<QStringList> records = readCsvRecords(CustomerCsvService::exportCustomers(customers));
  // Four records are the header and three customers: the line break inside Kofi's address must not
  // start a record, nor the final line end add an empty one. Index 0 is the header, so Kofi is at
  // 2.
  ASSERT_EQ(records.size(), 4);
  EXPECT_EQ(records.at(2),
            (QStringList{"Kofi \"KB\" Boateng", "'+233 20 000 0000", "kofi@example.com",
                         "12 Ring Road,\nAccra", "Pays on Friday, \"cash only\""}));
}

TEST(SalesCsvExport, ReportRatesWithoutNeedlessDecimals) {
  struct Case {
    double rate;
    QString text;
  };
  // The expected texts fit rounding to two decimals and then dropping trailing zeros: 12.999
  // becomes 13.00 and then "13", and 0.001 becomes "0". The zeros of 100 stand before the decimal
  // point and must stay.
  forEachCase<Case>(
      {
          {15, "15"},
          {12.5, "12.5"},
          {7.25, "7.25"},
          {12.999, "13"},
          {12.10, "12.1"},
          {0.5, "0.5"},
          {0.001, "0"},
          {100, "100"},
          {std::nan(""), "NaN"},
      },
      [](const Case& c) { EXPECT_EQ(formatReportRate(c.rate), c.text); });
}

// Milliseconds and microseconds are separate fields: 123 milliseconds are expected as ".123Z", 456
// microseconds as ".000456Z", and a time with neither still shows ".000Z".
UtcDateTime exportedAt(int hour, int minute, int millisecond = 0, int microsecond = 0) {
  return UtcDateTime::fromUtcFields(2026, 3, 2, hour, minute, 0, millisecond, microsecond);
}

// A refund passes a negative quantity here. The product name never reaches the exported text; only
// quantities and prices can affect it.
SaleLine saleLine(std::int64_t quantity, double unitPrice) {
  return {.productName = "Rice", .quantity = quantity, .unitPrice = unitPrice};
}

Payment payment(PaymentMethod method, double amount) {
  return {.method = method, .amount = amount};
}

TEST(SalesCsvExport, WritesOneQuotedLinePerSaleWithItsTaxBreakdown) {
  // The breakdown's base is the subtotal less the discount: 100 - 5 = 95 for sale_1, 30 + 7.5 -
  // 2.5 = 35 for sale_5 and -25 + 2.5 = -22.5 for the refund. The NHIL amount of sale_1 is 4
  // although 2.5% of 95 is 2.375, so a recalculated amount in place of the stored one would fail.
  // In sale_3 the tax comes from the total, 112.5 - 100 = 12.5.
  const std::vector<Sale> sales{
      // Stored tax lines, two payment methods, a synced sale with a customer.
      Sale{.id = "sale_1",
           .operatorId = "owner_main",
           .lines = {saleLine(2, 50)},
           .payments = {payment(PaymentMethod::cash, 70),
                        payment(PaymentMethod::mobileMoney, 43.25)},
           .subtotalAmount = 100,
           .discountAmount = 5,
           .taxAmount = 18.25,
           .taxLines = {{"VAT", "VAT", 15, 14.25}, {"NHIL", "NHIL", 2.5, 4}},
           .totalAmount = 113.25,
           .createdAt = exportedAt(9, 15, 123),
           .status = SaleStatus::completed,
           .customerId = "cust_1",
           .customerName = "Ama \"Q\" Mensah",
           .syncedAt = exportedAt(9, 16)},
      // A stored tax line of 0 is still listed.
      Sale{.id = "sale_2",
           .operatorId = "cashier_1",
           .lines = {saleLine(1, 100)},
           .payments = {payment(PaymentMethod::card, 100)},
           .subtotalAmount = 100,
           .taxLines = {{"VAT", "VAT", 15, 0}},
           .totalAmount = 100,
           .createdAt = exportedAt(9, 20, 0, 456),
           .status = SaleStatus::completed},
      // No stored tax line: the effective tax gets a "Tax" line.
      Sale{.id = "sale_3",
           .operatorId = "device_7",
           .lines = {saleLine(1, 100)},
           .subtotalAmount = 100,
           .totalAmount = 112.5,
           .createdAt = exportedAt(10, 0),
           .status = SaleStatus::completed},
      // No tax at all: an empty breakdown; no payment: "unspecified".
      Sale{.id = "sale_4",
           .operatorId = "",
           .lines = {saleLine(1, 40)},
           .subtotalAmount = 40,
           .discountAmount = 4,
           .totalAmount = 36,
           .createdAt = exportedAt(10, 5),
           .status = SaleStatus::voided},
      // A stored subtotal of 0 with lines: the line sum is the subtotal and
      // the breakdown's base.
      Sale{.id = "sale_5",
           .operatorId = "a_very_long_operator_id_from_elsewhere",
           .lines = {saleLine(3, 10), saleLine(1, 7.5)},
           .payments = {payment(PaymentMethod::cash, 35.88)},
           .subtotalAmount = 0,
           .discountAmount = 2.5,
           .taxAmount = 0.88,
           .taxLines = {{"NHIL", "NHIL", 2.5, 0.88}},
           .totalAmount = 35.88,
           .createdAt = exportedAt(11, 0),
           .status = SaleStatus::completed},
      // A refund: negative amounts stay numbers, the item count is positive,
      // and text that would run as a formula is guarded.
      Sale{.id = "refund_1",
           .operatorId = "=1+1",
           .lines = {saleLine(-2, 12.5)},
           .payments = {payment(PaymentMethod::cash, -25.88)},
           .subtotalAmount = -25,
           .discountAmount = -2.5,
           .taxAmount = -3.38,
           .taxLines = {{"VAT", "VAT", 15, -3.38}},
           .totalAmount = -25.88,
           .createdAt = exportedAt(12, 0),
           .status = SaleStatus::refunded,
           .originalSaleId = "sale_1",
           .customerId = "-cust",
           .customerName = "=HYPERLINK(\"http://x\",\"Refund\")"},
  };
  // The item count adds up quantities, not lines, so sale_5 gives 3 + 1 = 4. A sale without a sync
  // time reads "local". The operator ids cover each kind of label: an empty or very long id falls
  // back to the general one, while "=1+1" is shown itself, guarded.
  EXPECT_EQ(
      SalesCsvExport::fromSales(sales),
      QStringLiteral(
          "receipt,dateTime,customerId,customerName,paymentMethod,itemCount,subtotalAmount,"
          "discount,tax,taxBreakdown,totalAmount,refundState,syncState,operatorLabel\n"
          "\"sale_1\",\"2026-03-02T09:15:00.123Z\",\"cust_1\",\"Ama \"\"Q\"\" Mensah\","
          "\"cash|mobileMoney\",\"2\",\"100.00\",\"5.00\",\"18.25\","
          "\"VAT 15% on 95.00 = 14.25 | NHIL 2.5% on 95.00 = 4.00\",\"113.25\",\"completed\","
          "\"synced\",\"Owner\"\n"
          "\"sale_2\",\"2026-03-02T09:20:00.000456Z\",\"\",\"\",\"card\",\"1\",\"100.00\","
          "\"0.00\",\"0.00\",\"VAT 15% on 100.00 = 0.00\",\"100.00\",\"completed\",\"local\","
          "\"Cashier\"\n"
          "\"sale_3\",\"2026-03-02T10:00:00.000Z\",\"\",\"\",\"unspecified\",\"1\",\"100.00\","
          "\"0.00\",\"12.50\",\"Tax on 100.00 = 12.50\",\"112.50\",\"completed\",\"local\","
          "\"Velmorant device\"\n"
          "\"sale_4\",\"2026-03-02T10:05:00.000Z\",\"\",\"\",\"unspecified\",\"1\",\"40.00\","
          "\"4.00\",\"0.00\",\"\",\"36.00\",\"voided\",\"local\",\"Velmorant operator\"\n"
          "\"sale_5\",\"2026-03-02T11:00:00.000Z\",\"\",\"\",\"cash\",\"4\",\"37.50\",\"2.50\","
          "\"0.88\",\"NHIL 2.5% on 35.00 = 0.88\",\"35.88\",\"completed\",\"local\","
          "\"Velmorant operator\"\n"
          "\"refund_1\",\"2026-03-02T12:00:00.000Z\",\"'-cust\","
          "\"'=HYPERLINK(\"\"http://x\"\",\"\"Refund\"\")\",\"cash\",\"2\",\"-25.00\","
          "\"-2.50\",\"-3.38\",\"VAT 15% on -22.50 = -3.38\",\"-25.88\",\"refunded\",\"local\","
          "\"'=1+1\"\n"));
  EXPECT_EQ(
      SalesCsvExport::fromSales({}),
      QStringLiteral("receipt,dateTime,customerId,customerName,paymentMethod,itemCount,"
                     "subtotalAmount,discount,tax,taxBreakdown,totalAmount,refundState,syncState,"
                     "operatorLabel\n"));
}

TEST(SalesCsvExport, ACellIsQuotedWithInnerQuotesDoubledAndOnlyTextGuarded) {
  EXPECT_EQ(posCsvCell("say \"hi\", then\nleave", CsvCellKind::text),
            "\"say \"\"hi\"\", then\nleave\"");
  EXPECT_EQ(posCsvCell("", CsvCellKind::text), "\"\"");
  // The same characters go in as a value and then as text: only the kind decides on the
  // apostrophe, so negative amounts stay numbers to a spreadsheet while typed text does not run.
  EXPECT_EQ(posCsvCell("-25.00", CsvCellKind::value), "\"-25.00\"");
  EXPECT_EQ(posCsvCell("-25.00", CsvCellKind::text), "\"'-25.00\"");
}

}  // namespace
}  // namespace velmorant
