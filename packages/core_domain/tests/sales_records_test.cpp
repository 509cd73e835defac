/*
 * Checks how sales, tax lines, payment methods and customers work out derived values and move to
 * and from JSON maps. Many tests start from one shared sample sale, change the fields under test,
 * and compare the outcome with hand-worked numbers or exact JSON text. Table tests pass their rows
 * to a shared runner together with a lambda that checks one row. The sample is built anew on each
 * call, so a test may alter its copy freely.
 */
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sales/customer.h"
#include "core_domain/sales/payment_method.h"
#include "core_domain/sales/sale.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;

// Whole milliseconds with no microseconds, so the expected JSON shows three fraction digits,
// .123Z.
const UtcDateTime kCreated = UtcDateTime::fromUtcFields(2026, 3, 4, 10, 20, 30, 123);

// Lines share sale s1 and product p1; a second line in the same sale needs its own id to be told
// apart.
SaleLine line(std::int64_t quantity, double unitPrice, QString id = QStringLiteral("l1")) {
  return SaleLine{.id = id,
                  .saleId = "s1",
                  .productId = "p1",
                  .productName = "Rice",
                  .quantity = quantity,
                  .unitPrice = unitPrice};
}

// The stored subtotal and tax are zero although the lines add up to 2 x 50 - 1 x 2.5 = 97.5. This
// lets the map tests show that toMap writes the stored zeros and not the fallback amounts. Some
// optional fields are set and some absent, so both forms reach the JSON.
Sale fullSale() {
  return Sale{
      .id = "s1",
      .tenantId = std::nullopt,
      .storeId = "store-1",
      .branchId = "b1",
      .deviceId = std::nullopt,
      .operatorId = "u1",
      .lines = {line(2, 50), line(-1, 2.5, "l2")},
      .payments = {Payment{.id = "pay1",
                           .saleId = "s1",
                           .method = PaymentMethod::mobileMoney,
                           .amount = 118,
                           .reference = "TX-9",
                           .receivedAt = std::nullopt}},
      .subtotalAmount = 0,
      .discountAmount = 0,
      .taxAmount = 0,
      .taxLines = {SaleTaxLine{"VAT", "VAT 15%", 15, 15}},
      .totalAmount = 118,
      .createdAt = kCreated,
      .status = SaleStatus::completed,
      .sessionId = "sess1",
      .originalSaleId = std::nullopt,
      .customerId = std::nullopt,
      .customerName = "Ama",
      .notes = std::nullopt,
      .syncedAt = std::nullopt,
  };
}

// A zero subtotal is replaced by the sum of the lines, and a zero tax by total + discount -
// effective subtotal. With a discount: 108 + 10 - 100 = 18. With a stored subtotal of 80 the tax
// is 92 - 80 = 12, so the tax builds on the effective subtotal and not on the lines. -0.0 compares
// equal to 0.0 and takes the same path.
TEST(SaleTotals, EffectiveSubtotalAndTaxFallBackOnlyWhenTheStoredValueIsZero) {
  struct Case {
    const char* name;
    double subtotal;
    double tax;
    double total;
    double discount;
    std::vector<SaleLine> lines;
    double expectedSubtotal;
    double expectedTax;
  };
  forEachCase<Case>(
      {
          {"legacy sale without stored subtotal or tax", 0, 0, 118, 0, {line(2, 50)}, 100, 18},
          {"discount is added back", 0, 0, 108, 10, {line(2, 50)}, 100, 18},
          {"no lines keeps the zero subtotal", 0, 0, 118, 0, {}, 0, 118},
          {"stored subtotal wins over the lines", 80, 0, 92, 0, {line(2, 50)}, 80, 12},
          {"stored tax wins", 100, 7, 118, 0, {line(2, 50)}, 100, 7},
          {"negative zero counts as zero", -0.0, -0.0, 118, 0, {line(2, 50)}, 100, 18},
          {"refund sale", 0, 0, -118, 0, {line(-2, 50)}, -100, -18},
      },
      [](const Case& c) {
        // Both checks in this lambda then report the row's name when they fail.
        SCOPED_TRACE(c.name);
        // A fresh sale for each row keeps amounts from leaking into the next one.
        Sale sale = fullSale();
        sale.subtotalAmount = c.subtotal;
        sale.taxAmount = c.tax;
        sale.totalAmount = c.total;
        sale.discountAmount = c.discount;
        sale.lines = c.lines;
        EXPECT_DOUBLE_EQ(sale.effectiveSubtotalAmount(), c.expectedSubtotal);
        EXPECT_DOUBLE_EQ(sale.effectiveTaxAmount(), c.expectedTax);
      });
}

// Refund lines hold negative quantities. The money sum keeps their sign, while the item count adds
// their magnitudes: 2 + 1 = 3.
TEST(SaleTotals, LineSubtotalAndTotalItemsCountRefundLinesPositively) {
  Sale refund = fullSale();
  refund.lines = {line(-2, 50), line(-1, 0.1, "l2")};
  EXPECT_EQ(refund.totalItems(), 3);
  // -2 x 50 + -1 x 0.1 = -100.1. The tolerant comparison is needed because 0.1 has no exact binary
  // form.
  EXPECT_DOUBLE_EQ(refund.lineSubtotal(), -100.1);
  // With no lines there is nothing to round, so the zero subtotal can be compared exactly.
  refund.lines.clear();
  EXPECT_EQ(refund.totalItems(), 0);
  EXPECT_EQ(refund.lineSubtotal(), 0.0);
}

// Surrounding blanks are ignored and spellings such as "MoMo" and "Card/POS" are accepted.
// Unknown, empty or absent text becomes cash without an error, so after reading, "Cheque" cannot
// be told from a real cash payment. "Custom" is a known synonym and gives other.
TEST(PaymentMethodReader, AcceptsNamesAndSynonymsAndFallsBackToCash) {
  struct Case {
    std::optional<QString> text;
    PaymentMethod expected;
  };
  forEachCase<Case>(
      {
          {"mobileMoney", PaymentMethod::mobileMoney},
          {"  bankTransfer ", PaymentMethod::bankTransfer},
          {"Mobile Money", PaymentMethod::mobileMoney},
          {"MoMo", PaymentMethod::mobileMoney},
          {"mobile-money", PaymentMethod::mobileMoney},
          {"Card/POS", PaymentMethod::card},
          {"pos", PaymentMethod::card},
          {"CARD", PaymentMethod::card},
          {"Bank Transfer", PaymentMethod::bankTransfer},
          {"bank", PaymentMethod::bankTransfer},
          {"Custom", PaymentMethod::other},
          {"other", PaymentMethod::other},
          {"Cheque", PaymentMethod::cash},
          {"CASH", PaymentMethod::cash},
          {"", PaymentMethod::cash},
          {std::nullopt, PaymentMethod::cash},
      },
      [](const Case& c) {
        // The marker keeps the row without text readable in a failure message.
        EXPECT_EQ(paymentMethodFromName(c.text), c.expected)
            << c.text.value_or("<absent>").toStdString();
      });
  // Each written name must read back as the same method. A name the reader did not know would
  // otherwise turn into cash on reload without any error.
  for (PaymentMethod method : kAllPaymentMethods)
    EXPECT_EQ(paymentMethodFromName(paymentMethodName(method)), method);
}

// Unlike the payment reader, this one neither trims nor ignores case, and it returns nullopt
// instead of a default. Sale::fromMap likewise refuses "Completed", as the rejection table below
// checks.
TEST(SaleStatusReader, ReadsOnlyExactNames) {
  EXPECT_EQ(saleStatusFromName("refunded"), SaleStatus::refunded);
  EXPECT_EQ(saleStatusFromName("Completed"), std::nullopt);
  EXPECT_EQ(saleStatusFromName(" completed"), std::nullopt);
}

TEST(SaleMap, WritesEveryKeyInOrderWithNullsAndStoredAmounts) {
  // Comparing the full text makes key order, explicit nulls and number form part of the contract:
  // doubles print as 50.0, the integer quantity as 2. A key renamed in both writer and reader
  // would still pass a round trip, but it fails here.
  const QString expected = QStringLiteral(
      R"({"id":"s1","tenantId":null,"storeId":"store-1","branchId":"b1","deviceId":null,"operatorId":"u1",)"
      R"("lines":[{"id":"l1","saleId":"s1","productId":"p1","productName":"Rice","quantity":2,"unitPrice":50.0},)"
      R"({"id":"l2","saleId":"s1","productId":"p1","productName":"Rice","quantity":-1,"unitPrice":2.5}],)"
      R"("payments":[{"id":"pay1","saleId":"s1","method":"mobileMoney","amount":118.0,"reference":"TX-9","receivedAt":null}],)"
      R"("subtotalAmount":0.0,"discountAmount":0.0,"taxAmount":0.0,)"
      R"("taxLines":[{"code":"VAT","label":"VAT 15%","ratePercent":15.0,"amount":15.0}],)"
      R"("totalAmount":118.0,"createdAt":"2026-03-04T10:20:30.123Z","status":"completed","sessionId":"sess1",)"
      R"("originalSaleId":null,"customerId":null,"customerName":"Ama","notes":null,"syncedAt":null})");
  EXPECT_EQ(json::encode(fullSale().toMap()), expected);
}

TEST(SaleMap, RoundTripsEveryField) {
  Sale sale = fullSale();
  // 0.123 s plus 456789 microseconds gives .579789, so losing the digits below a millisecond would
  // show up in the comparison.
  sale.syncedAt = kCreated.addMicroseconds(456789);
  sale.payments.front().receivedAt = kCreated;
  sale.notes = "late entry";
  const JsonMap map = sale.toMap();
  EXPECT_EQ(Sale::fromMap(map), sale);
  // This pass also goes through JSON text, which brings number and string parsing into the check,
  // and then compares the maps.
  EXPECT_EQ(Sale::fromMap(json::decode(json::encode(map))).toMap(), map);
}

TEST(SaleMap, ReaderRejectsUnknownStatusesAndMissingParts) {
  const JsonMap good = fullSale().toMap();
  struct Case {
    const char* key;
    JsonMap value;
  };
  forEachCase<Case>(
      {
          {"status", "Completed"},
          {"status", nullptr},
          {"lines", nullptr},
          {"totalAmount", "118"},
          {"createdAt", "yesterday"},
      },
      [&](const Case& c) {
        // Each row damages one key of a valid map, so the error can be traced to that key.
        JsonMap map = good;
        map[c.key] = c.value;
        EXPECT_THROW(Sale::fromMap(map), FormatError) << c.key;
      });
  // Absence is accepted for some keys: a missing subtotal reads as 0, the value that makes the
  // effective subtotal fall back to the lines, and missing tax lines read as an empty list.
  JsonMap lean = good;
  lean.erase("subtotalAmount");
  lean.erase("taxLines");
  const Sale read = Sale::fromMap(lean);
  EXPECT_EQ(read.subtotalAmount, 0.0);
  EXPECT_TRUE(read.taxLines.empty());
  // An unknown method inside a payment follows the reader's cash default, whereas an unknown
  // status rejects the whole sale.
  JsonMap unknownMethod = good;
  unknownMethod["payments"][0]["method"] = "Cheque";
  EXPECT_EQ(Sale::fromMap(unknownMethod).payments.front().method, PaymentMethod::cash);

  // A line quantity above the signed 64-bit range, read from text, must not wrap.
  for (const char* quantity : {"18446744073709551615", "9223372036854775808"}) {
    // The values are 2^64 - 1 and 2^63, the second being one above the signed maximum. Wrapped to
    // signed 64 bits they would become -1 and the lowest negative number, which would look like
    // refund quantities.
    QString text = json::encode(good);
    // Matches the first line alone, since the second line's quantity is -1.
    text.replace(QStringLiteral("\"quantity\":2"), QStringLiteral("\"quantity\":") + quantity);
    // Stops here if the replacement matched nothing; the sale would then still be valid and the
    // next check would fail for a misleading reason.
    ASSERT_TRUE(text.contains(quantity));
    EXPECT_THROW(Sale::fromMap(json::decode(text)), FormatError) << quantity;
  }
}

TEST(SaleCopy, ReplacesOnlyStatusAndNotes) {
  const Sale sale = fullSale();
  const Sale refunded =
      sale.copyWith({.status = SaleStatus::refunded, .notes = QString("Refunded: r1")});
  // The expected sale is the source with two fields changed, so an accidental change to another
  // compared field fails the test.
  Sale expected = sale;
  expected.status = SaleStatus::refunded;
  expected.notes = "Refunded: r1";
  EXPECT_EQ(refunded, expected);
  EXPECT_EQ(refunded.copyWith({}), refunded);
  // Notes have three cases: left out keeps the text, a string replaces it, and an explicitly empty
  // optional clears it. The argument type must keep "not given" apart from "given as nothing".
  EXPECT_EQ(refunded.copyWith({.notes = std::optional<QString>()}).notes, std::nullopt);
}

TEST(SaleTaxLineReader, TakesIntegersAsDoublesAndRejectsMissingOrMistypedKeys) {
  // The text holds the integers 15 and 3. They are read as doubles and written back as 15.0 and
  // 3.0, so the output text differs from the input although the values agree.
  const SaleTaxLine line = SaleTaxLine::fromMap(
      JsonMap::parse(R"({"code":"VAT","label":"VAT","ratePercent":15,"amount":3})"));
  EXPECT_EQ(line, (SaleTaxLine{"VAT", "VAT", 15.0, 3.0}));
  EXPECT_EQ(json::encode(line.toMap()),
            R"({"code":"VAT","label":"VAT","ratePercent":15.0,"amount":3.0})");
  // Covers a missing key, a number given as a string, and a null number. None of them is replaced
  // by a default.
  for (const char* text : {R"({"code":"VAT","ratePercent":15,"amount":3})",
                           R"({"code":"VAT","label":"VAT","ratePercent":"15","amount":3})",
                           R"({"code":"VAT","label":"VAT","ratePercent":15,"amount":null})"}) {
    EXPECT_THROW(SaleTaxLine::fromMap(JsonMap::parse(text)), FormatError) << text;
  }
}

TEST(CustomerLabel, JoinsTheNonBlankContactsAfterTheName) {
  struct Case {
    std::optional<QString> phone;
    std::optional<QString> email;
    QString expected;
  };
  forEachCase<Case>(
      {
          {"024 000 0000", "  ", "Ama — 024 000 0000"},
          {std::nullopt, std::nullopt, "Ama"},
          {" ", "", "Ama"},
          {"024", "ama@example.com", "Ama — 024 • ama@example.com"},
          {std::nullopt, " ama@example.com ", "Ama —  ama@example.com "},
      },
      [](const Case& c) {
        const Customer customer{
            .id = "c1", .storeId = "s1", .name = "Ama", .phone = c.phone, .email = c.email};
        EXPECT_EQ(customer.displayLabel(), c.expected);
      });
}

TEST(CustomerMap, WritesTwelveKeysInOrderAndRoundTrips) {
  // updatedAt lies 60 seconds after createdAt, so the two dates differ in the text and swapping
  // them would be noticed.
  const Customer customer{.id = "c1",
                          .tenantId = "t1",
                          .storeId = "s1",
                          .branchId = std::nullopt,
                          .deviceId = "d1",
                          .name = "Ama",
                          .phone = "024",
                          .email = std::nullopt,
                          .address = "Accra",
                          .notes = std::nullopt,
                          .createdAt = kCreated,
                          .updatedAt = kCreated.addSeconds(60)};
  EXPECT_EQ(
      json::encode(customer.toMap()),
      R"({"id":"c1","tenantId":"t1","storeId":"s1","branchId":null,"deviceId":"d1","name":"Ama","phone":"024",)"
      R"("email":null,"address":"Accra","notes":null,"createdAt":"2026-03-04T10:20:30.123Z",)"
      R"("updatedAt":"2026-03-04T10:21:30.123Z"})");
  EXPECT_EQ(Customer::fromMap(customer.toMap()), customer);
}

}  // namespace
}  // namespace velmorant
