/*
 * Checks the plain-text receipts that renderSaleReceipt, renderReceipt and receiptNumberFor
 * produce, mostly by exact string comparison, so a changed label, blank or line break fails here.
 * The tests start from the shop of shopContext() and the sale of plainSale(), which are built anew
 * on each call, and change just the fields they are about. refundOf() turns a sale into its mirror
 * image for the refund receipts. The helpers linesBetween(), lineStartingWith(), printedLinesSum()
 * and printedPesewas() read figures back out of the rendered text, so that the sums are checked as
 * a customer would add them up.
 */
#include "sales/receipt_text.h"

#include "core_domain/text_utils.h"
#include "sales/sale_amounts.h"

#include "sales/tests/sales_test_support.h"
#include "support/local_zone.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;
using testing::taxLine;

// Far east of UTC, so a late-evening UTC sale is on the next local day.
constexpr const char* kFarEast = "<+14>-14";
// At UTC+14 this moment reads 2026-03-15 13:30, so a date taken in the wrong zone shows up as the
// 15th instead of the 14th.
const UtcDateTime kLateEvening = UtcDateTime::fromUtcFields(2026, 3, 14, 23, 30);
// The last part is kLateEvening in microseconds since the epoch plus 123456: 1773531000 seconds is
// 2026-03-14 23:30:00 UTC. Its last eleven characters, 31000123456, are the tail of the receipt
// number.
const QString kSaleId = QStringLiteral("sale_tenant_1_store_1_device_1_user_1_1773531000123456");

// The blanks around the footer and the terminal label are deliberate input: the expected texts
// show both trimmed. Changing a value here changes the exact texts expected further down, among
// them the position of the receipt number as the fourth line.
SaleReceiptContext shopContext() {
  SaleReceiptContext context;
  context.storeProfile.id = QStringLiteral("store-1");
  context.storeProfile.name = QStringLiteral("Asante Gold & Retail");
  context.storeProfile.countryCode = QStringLiteral("GH");
  context.storeProfile.phone = QStringLiteral("024 555 0101");
  context.storeProfile.address = QStringLiteral("12 Market Road, Kumasi");
  context.storeProfile.receiptFooter = QStringLiteral("  Thank you for shopping with us!  ");
  context.storeProfile.taxDisplayName = QStringLiteral("VAT");
  context.terminalLabel = QStringLiteral(" Front counter ");
  context.deviceId = QStringLiteral("device-1");
  // Together with the country code GH, a rate of 20 gives three tax components (15, 2.5 and 2.5)
  // when a taxed sale has no tax lines of its own.
  context.settings.defaultTaxRate = 20;
  // The first user is inactive on purpose: plainSale() names user-1 as its operator, and the
  // receipt must still print that name. The second one has the same name as the signed-in user,
  // which is the fallback for an unknown operator.
  context.staff = {
      UserAccount{.id = QStringLiteral("user-1"),
                  .displayName = QStringLiteral("Ama Mensah"),
                  .isActive = false},
      UserAccount{.id = QStringLiteral("user-2"), .displayName = QStringLiteral("Kwame Boateng")}};
  context.signedInDisplayName = QStringLiteral("Kwame Boateng");
  return context;
}

// The lines built here share one id, so they can be told apart by product but not by id. The name
// goes through fromLatin1 without a length and therefore ends at the first NUL; a name with a NUL
// in it has to be set afterwards.
SaleLine line(const char* name, std::int64_t quantity, double unitPrice) {
  return SaleLine{.id = kSaleId + QStringLiteral("_p"),
                  .saleId = kSaleId,
                  .productId = QString::fromLatin1(name).toLower(),
                  .productName = QString::fromLatin1(name),
                  .quantity = quantity,
                  .unitPrice = unitPrice};
}

// 2 × 5.00 and 1 × 2.50 paid cash, untaxed, by the cashier user-1.
Sale plainSale() {
  // The amounts are stored, not computed: 2 × 5.00 + 2.50 = 12.50 stands in the subtotal, the
  // total and the payment. Tests that change one of them must change the others too, or the
  // receipt gets an adjustment line.
  return Sale{.id = kSaleId,
              .storeId = QStringLiteral("store-1"),
              .operatorId = QStringLiteral("user-1"),
              .lines = {line("Item A", 2, 5.00), line("Item B", 1, 2.50)},
              .payments = {Payment{.id = kSaleId + QStringLiteral("_payment"),
                                   .saleId = kSaleId,
                                   .method = PaymentMethod::cash,
                                   .amount = 12.50}},
              .subtotalAmount = 12.50,
              .totalAmount = 12.50,
              .createdAt = kLateEvening,
              .status = SaleStatus::completed};
}

// The lines of `text` from the one starting with `first` up to the one
// starting with `last`, both included.
QString linesBetween(const QString& text, const QString& first, const QString& last) {
  // The line break in front ties the match to the start of a line. A missing `first` gives -1 + 1
  // = 0, so the result then begins at the start of the text rather than being empty.
  const qsizetype from = text.indexOf(QLatin1Char('\n') + first) + 1;
  // The search begins at `from`, so `last` is found on a later line than `first`, even if the same
  // word also starts a line further up.
  const qsizetype lastAt = text.indexOf(QLatin1Char('\n') + last, from) + 1;
  // The + 1 takes in the line break that ends the last line, which is why the expected blocks end
  // with one.
  return text.mid(from, text.indexOf(QLatin1Char('\n'), lastAt) + 1 - from);
}

// Gives the line without its line break, or an empty string if there is none, so comparing with
// QString() asserts that the line is absent. The very first line of a text has no line break
// before it and is not found.
QString lineStartingWith(const QString& text, const QString& start) {
  const qsizetype from = text.indexOf(QLatin1Char('\n') + start);
  if (from < 0) return QString();
  return text.mid(from + 1, text.indexOf(QLatin1Char('\n'), from + 1) - from - 1);
}

TEST(ReceiptTextTest, FullSaleReceipt) {
  // The two dates on the receipt differ because of this zone: the receipt number keeps the UTC
  // day, 14 March, while the Created line shows local time, 13:30 on 15 March.
  const LocalZone zone(kFarEast);
  Sale sale = plainSale();
  sale.lines = {line("Gold chain", 1, 80.00), line("Polish cloth", 2, 10.00)};
  sale.payments.front().method = PaymentMethod::mobileMoney;
  sale.payments.front().amount = 108.00;
  sale.subtotalAmount = 100.00;
  sale.discountAmount = 10.00;
  sale.taxAmount = 18.00;
  sale.taxLines = {taxLine("VAT", "VAT", 15, 13.50), taxLine("NHIL", "NHIL", 2.5, 2.25),
                   taxLine("GETFL", "GETFund", 2.5, 2.25)};
  sale.totalAmount = 108.00;
  // With microseconds set, the Created line prints all six decimals; a sale on the full second
  // prints .000 instead.
  sale.createdAt = kLateEvening.addMicroseconds(123456);
  sale.sessionId = QStringLiteral("session-7");
  sale.customerName = QStringLiteral("Yaw Darko");
  sale.notes = QStringLiteral("Discount GHS 10.00; VAT/NHIL/GETFund GHS 18.00");

  EXPECT_EQ(renderSaleReceipt(sale, std::nullopt, shopContext()),
            QStringLiteral("Asante Gold & Retail\n"
                           "Tel: 024 555 0101\n"
                           "12 Market Road, Kumasi\n"
                           "RCP-20260314-31000123456\n"
                           "Receipt sale_tenant_1_store_1_device_1_user_1_1773531000123456\n"
                           "Cashier: Ama Mensah\n"
                           "Terminal: Front counter\n"
                           "Shift/session: session-7\n"
                           "Customer: Yaw Darko\n"
                           "---\n"
                           "Gold chain  x1  GHS 80.00\n"
                           "Polish cloth  x2  GHS 20.00\n"
                           "---\n"
                           "Subtotal: GHS 100.00\n"
                           "Discount: GHS 10.00\n"
                           "VAT (15%): GHS 13.50\n"
                           "NHIL (2.5%): GHS 2.25\n"
                           "GETFund (2.5%): GHS 2.25\n"
                           "Total: GHS 108.00\n"
                           "Payment: Mobile money\n"
                           "Printer: Receipt archive / PDF fallback / Receipt archive with local "
                           "fallback\n"
                           "Created: 2026-03-15 13:30:00.123456\n"
                           "Notes: Discount GHS 10.00; VAT/NHIL/GETFund GHS 18.00\n"
                           "---\n"
                           "Thank you for shopping with us!\n"));
}

// Stored texts reach the printer only as text: the drawer pulse (ESC p),
// the cut (GS V), NUL, DEL and the C1 controls are dropped; a tab or a line
// break inside a name becomes a blank; a footer keeps its own lines.
TEST(ReceiptTextTest, StoredTextsCarryNoControlCharacters) {
  const LocalZone zone(kFarEast);
  SaleReceiptContext context = shopContext();
  context.storeProfile.name = QStringLiteral("Asante\x1b@ Gold");
  context.storeProfile.address = QStringLiteral("12 Market\u009b Road\r\nKumasi");
  // The letter A is written as \x41 because a plain A after \x56 would be read as one more hex
  // digit of that escape. GS and \x10 vanish but V and A are printable and stay, which gives
  // "youVA!".
  context.storeProfile.receiptFooter =
      QStringLiteral("Thank you\x1d\x56\x41\x10!\r\nCome again\x7f");
  context.staff[0].displayName = QStringLiteral("Ama\tMensah");
  Sale sale = plainSale();
  sale.lines = {line("Ring", 1, 12.50)};
  // The length 9 is needed: without it the conversion would stop at the NUL and lose \x19 and
  // \xfa. ESC, NUL and \x19 are dropped, while p and \xfa, a printable letter in Latin-1, remain.
  sale.lines[0].productName = QString::fromLatin1("Ring\x1bp\x00\x19\xfa", 9);
  sale.customerName = QStringLiteral("Yaw\x07");
  sale.notes = QStringLiteral("Paid\x1b\x70\x01 cash");

  const QString text = renderSaleReceipt(sale, std::nullopt, context);
  // The general rule is checked over the whole text first, with the line feed as the one control
  // character allowed; the checks after it pin down what remains of each altered field.
  for (const QChar c : text) {
    EXPECT_TRUE(c == u'\n' || !isControlCharacter(c))
        << "U+" << QString::number(c.unicode(), 16).toStdString();
  }
  EXPECT_TRUE(text.startsWith(QStringLiteral("Asante@ Gold\n")));
  // The address loses its C1 control without a trace, but the CR LF pair turns into a single
  // blank, not two.
  EXPECT_TRUE(text.contains(QStringLiteral("\n12 Market Road Kumasi\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nCashier: Ama Mensah\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nRingp\u00fa  x1  GHS 12.50\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nCustomer: Yaw\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nNotes: Paidp cash\n")));
  // The footer is the exception to the one-line rule: its CR LF becomes a plain line feed and its
  // second line stays a line of its own.
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n---\nThank youVA!\nCome again\n")));
}

// A blank phone and a missing address leave one empty line between the shop name and the receipt
// number. Without a footer the closing "---" goes too, and without notes so does the Notes line.
// The settings' rate of 20 adds no tax line, since the sale itself carries no tax.
TEST(ReceiptTextTest, ShopWithoutPhoneOrAddressAndAnUntaxedSale) {
  SaleReceiptContext context = shopContext();
  context.storeProfile.phone = QStringLiteral("  ");
  context.storeProfile.address.reset();
  context.storeProfile.receiptFooter.reset();

  EXPECT_EQ(renderSaleReceipt(plainSale(), std::nullopt, context),
            QStringLiteral("Asante Gold & Retail\n"
                           "\n"
                           "RCP-20260314-31000123456\n"
                           "Receipt sale_tenant_1_store_1_device_1_user_1_1773531000123456\n"
                           "Cashier: Ama Mensah\n"
                           "Terminal: Front counter\n"
                           "Shift/session: -\n"
                           "Customer: Walk-in\n"
                           "---\n"
                           "Item A  x2  GHS 10.00\n"
                           "Item B  x1  GHS 2.50\n"
                           "---\n"
                           "Subtotal: GHS 12.50\n"
                           "Total: GHS 12.50\n"
                           "Payment: Cash\n"
                           "Printer: Receipt archive / PDF fallback / Receipt archive with local "
                           "fallback\n"
                           "Created: 2026-03-14 23:30:00.000\n"));
}

// The tail is the last eleven characters in upper case, whatever they are: "x_1a2b3c4d5" is
// exactly eleven long and keeps its underscore, and "abc" is used whole without padding. The date
// stays 14 March at UTC+14 and at UTC-11 alike.
TEST(ReceiptTextTest, ReceiptNumberKeepsTheUtcDateAndTheIdsLastElevenCharacters) {
  struct Case {
    const char* zone;
    QString id;
    QString number;
  };
  forEachCase<Case>(
      {{kFarEast, kSaleId, QStringLiteral("RCP-20260314-31000123456")},
       {"<-11>11", kSaleId, QStringLiteral("RCP-20260314-31000123456")},
       {kFarEast, QStringLiteral("abc"), QStringLiteral("RCP-20260314-ABC")},
       {kFarEast, QStringLiteral("sale_x_1a2b3c4d5e6"), QStringLiteral("RCP-20260314-1A2B3C4D5E6")},
       {kFarEast, QStringLiteral("x_1a2b3c4d5"), QStringLiteral("RCP-20260314-X_1A2B3C4D5")},
       {kFarEast, QStringLiteral("refund_a1b2c3d4e5f"),
        QStringLiteral("RCP-20260314-A1B2C3D4E5F")}},
      [](const Case& c) {
        const LocalZone zone(c.zone);
        Sale sale = plainSale();
        sale.id = c.id;
        EXPECT_EQ(receiptNumberFor(sale), c.number);
        // Section 3 counts from zero, so this is the fourth line, after the name, the phone and
        // the address. It holds only because shopContext() fills in all three.
        EXPECT_EQ(
            renderSaleReceipt(sale, std::nullopt, shopContext()).section(QLatin1Char('\n'), 3, 3),
            c.number);
      });
}

// Six digits of a microsecond stamp repeat every second. Eleven span 100,000 seconds, more than
// the 86,400 of a day, so stamps from different microseconds of one UTC day differ in their tails.
TEST(ReceiptTextTest, TwoSalesOfOneDayHaveDifferentNumbers) {
  // Ten seconds apart: the same last six digits, different last eleven.
  Sale first = plainSale();
  first.id = QStringLiteral("sale_t_u_1773531000123456");
  Sale second = plainSale();
  second.id = QStringLiteral("sale_t_u_1773531010123456");
  EXPECT_EQ(first.id.right(6), second.id.right(6));
  EXPECT_NE(receiptNumberFor(first), receiptNumberFor(second));
}

TEST(ReceiptTextTest, AdjustmentLineShowsWhatTheLinesDoNotExplain) {
  // These lines explain 100.00 - 10.00 + 18.00 = 108.00, which is the total the cases are measured
  // against.
  const QString lines = QStringLiteral(
      "Subtotal: GHS 100.00\nDiscount: GHS 10.00\nVAT (15%): GHS 13.50\n"
      "NHIL (2.5%): GHS 2.25\nGETFund (2.5%): GHS 2.25\n");
  struct Case {
    const char* name;
    double total;
    QString tail;
  };
  forEachCase<Case>(
      {{"total above", 108.05, QStringLiteral("Adjustment: GHS 0.05\nTotal: GHS 108.05\n")},
       {"total below", 107.95,
        QStringLiteral("Adjustment discount: GHS 0.05\nTotal: GHS 107.95\n")},
       {"one pesewa", 108.01, QStringLiteral("Adjustment: GHS 0.01\nTotal: GHS 108.01\n")},
       {"under a pesewa", 108.004, QStringLiteral("Total: GHS 108.00\n")},
       {"under a pesewa below", 107.996, QStringLiteral("Total: GHS 108.00\n")},
       {"exact", 108, QStringLiteral("Total: GHS 108.00\n")}},
      [&lines](const Case& c) {
        SCOPED_TRACE(c.name);
        Sale sale = plainSale();
        // The items of plainSale() still come to 12.50; the receipt prints this stored subtotal
        // and does not add up the items again.
        sale.subtotalAmount = 100;
        sale.discountAmount = 10;
        sale.taxAmount = 18;
        sale.taxLines = {taxLine("VAT", "VAT", 15, 13.50), taxLine("NHIL", "NHIL", 2.5, 2.25),
                         taxLine("GETFL", "GETFund", 2.5, 2.25)};
        // A total of 108.05 leaves 0.05 unexplained and prints "Adjustment"; 107.95 prints the
        // same figure without a sign as "Adjustment discount". 108.004 and 107.996 both print as
        // 108.00, so there is nothing left to explain.
        sale.totalAmount = c.total;
        EXPECT_EQ(linesBetween(renderReceipt(sale, shopContext()), QStringLiteral("Subtotal"),
                               QStringLiteral("Total")),
                  lines + c.tail);
      });
}

TEST(ReceiptTextTest, DiscountTaxAndAdjustmentLinesNeedAFullPesewaAsStated) {
  // The amount itself is compared, not its two-decimal text: half a pesewa
  // prints no line of its own, whichever way its last bits fall. Where it
  // carries the printed total a pesewa up, the adjustment says so, and the
  // lines add up to the total as printed.
  struct Case {
    double amount;
    bool printed;
    // With 0.005 of tax the VAT line is left out, but the total of 10.005 prints as 10.01, so the
    // adjustment carries the 0.01. With 0.01 the VAT line itself explains the pesewa. With -0.005
    // the total prints as 10.00 and no adjustment is due.
    bool taxedTotalRoundsUp;  // 10 + amount prints 10.01, with no tax line
    // Differs from `printed` at half a pesewa: 0.005 is too small for a discount or tax line, yet
    // as a total it prints as 0.01 and therefore needs an adjustment.
    bool totalAloneIsAPesewa;  // the amount alone prints as a pesewa
  };
  const QString receiptCents = QStringLiteral("GHS 0.01");
  forEachCase<Case>(
      {{0.004, false, false, false},
       {0.005, false, true, true},
       {0.0050000000000005596, false, true, true},
       {0.01, true, false, true},
       {-0.004, false, false, false},
       {-0.005, false, false, true},
       {-0.0050000000000005596, false, false, true},
       {-0.01, true, false, true}},
      [&](const Case& c) {
        SCOPED_TRACE(c.amount);
        // Without item lines the stored subtotal is the subtotal; a zero tax
        // line keeps the current settings' tax out of the sums.
        Sale sale = plainSale();
        sale.lines = {};
        sale.subtotalAmount = 10;
        sale.taxLines = {taxLine("VAT", "VAT", 20, 0)};

        Sale discounted = sale;
        discounted.discountAmount = c.amount;
        // The discount counts by its size, whatever its sign: -0.01 also lowers the total to 9.99
        // and prints as "Discount: GHS 0.01". A tax amount, in contrast, keeps its sign in print.
        discounted.totalAmount = 10 - std::abs(c.amount);
        const QString discountText = renderReceipt(discounted, shopContext());
        EXPECT_EQ(lineStartingWith(discountText, QStringLiteral("Discount")),
                  c.printed ? QStringLiteral("Discount: ") + receiptCents : QString());
        // No adjustment is due even at half a pesewa: 10 - 0.005 prints as 10.00, which the
        // subtotal alone explains.
        EXPECT_EQ(lineStartingWith(discountText, QStringLiteral("Adjustment")), QString());

        Sale taxed = sale;
        taxed.taxLines = {taxLine("VAT", "VAT", 20, c.amount)};
        taxed.taxAmount = c.amount;
        taxed.totalAmount = 10 + c.amount;
        const QString taxText = renderReceipt(taxed, shopContext());
        EXPECT_EQ(lineStartingWith(taxText, QStringLiteral("VAT")),
                  c.printed ? QStringLiteral("VAT (20%): ") +
                                  (c.amount < 0 ? QStringLiteral("GHS -0.01") : receiptCents)
                            : QString());
        EXPECT_EQ(lineStartingWith(taxText, QStringLiteral("Adjustment")),
                  c.taxedTotalRoundsUp ? QStringLiteral("Adjustment: ") + receiptCents
                                       : QString());

        // Nothing but the total: the whole total is the difference.
        Sale adjusted = sale;
        adjusted.subtotalAmount = 0;
        adjusted.totalAmount = c.amount;
        const QString adjustedText = renderReceipt(adjusted, shopContext());
        EXPECT_EQ(lineStartingWith(adjustedText, QStringLiteral("Adjustment")),
                  !c.totalAloneIsAPesewa ? QString()
                  : c.amount < 0 ? QStringLiteral("Adjustment discount: ") + receiptCents
                                 : QStringLiteral("Adjustment: ") + receiptCents);
      });
}

// The settings supply the labels and rates, the sale supplies the money. At 12.5 % the tax on
// 90.00 would be 11.25, yet the single line shows the stored 18.00, so the block still adds up to
// 108.00. GH at 15 % also gives a single line; the split appears in the case with 20 %.
TEST(ReceiptTextTest, SaleWithoutTaxLinesShowsThoseOfTheCurrentSettings) {
  struct Case {
    const char* name;
    double taxRate;
    QString countryCode;
    QString block;
  };
  forEachCase<Case>(
      {{"three components", 20, QStringLiteral("GH"),
        QStringLiteral("Subtotal: GHS 100.00\nDiscount: GHS 10.00\nVAT (15%): GHS 13.50\n"
                       "NHIL (2.5%): GHS 2.25\nGETFund (2.5%): GHS 2.25\nTotal: GHS 108.00\n")},
       {"one line at the current rate", 12.5, QStringLiteral("NG"),
        QStringLiteral("Subtotal: GHS 100.00\nDiscount: GHS 10.00\nVAT (12.5%): GHS 18.00\nTotal: "
                       "GHS 108.00\n")},
       // The rate has changed since: the line holds the sale's own tax.
       {"one line after a rate change", 15, QStringLiteral("GH"),
        QStringLiteral("Subtotal: GHS 100.00\nDiscount: GHS 10.00\nVAT (15%): GHS 18.00\nTotal: "
                       "GHS 108.00\n")}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        Sale sale = plainSale();
        sale.subtotalAmount = 100;
        sale.discountAmount = 10;
        sale.taxAmount = 18;
        sale.totalAmount = 108;
        SaleReceiptContext context = shopContext();
        context.settings.defaultTaxRate = c.taxRate;
        context.storeProfile.countryCode = c.countryCode;
        EXPECT_EQ(linesBetween(renderReceipt(sale, context), QStringLiteral("Subtotal"),
                               QStringLiteral("Total")),
                  c.block);
      });
}

// Each case changes a fresh sale and context and then compares a single line. The cashier's name
// is taken from the staff list, then from the signed-in user, then from the fixed text "Store
// Owner". Blank texts count as missing: a terminal label falls back to the device id, a customer
// name to "Walk-in".
TEST(ReceiptTextTest, CashierTerminalPaymentAndPrinterLines) {
  struct Case {
    const char* name;
    std::function<void(Sale&, SaleReceiptContext&)> change;
    QString prefix;
    QString expected;
  };
  forEachCase<Case>(
      {{"a deactivated cashier keeps the name", [](Sale&, SaleReceiptContext&) {},
        QStringLiteral("Cashier: "), QStringLiteral("Cashier: Ama Mensah")},
       {"unknown operator: the signed-in user",
        [](Sale& sale, SaleReceiptContext&) { sale.operatorId = QStringLiteral("user-9"); },
        QStringLiteral("Cashier: "), QStringLiteral("Cashier: Kwame Boateng")},
       {"unknown operator, nobody signed in",
        [](Sale& sale, SaleReceiptContext& context) {
          sale.operatorId = QStringLiteral("user-9");
          context.signedInDisplayName.reset();
        },
        QStringLiteral("Cashier: "), QStringLiteral("Cashier: Store Owner")},
       {"blank terminal label: the device id",
        [](Sale&, SaleReceiptContext& context) { context.terminalLabel = QStringLiteral("  "); },
        QStringLiteral("Terminal: "), QStringLiteral("Terminal: device-1")},
       {"blank customer name",
        [](Sale& sale, SaleReceiptContext&) { sale.customerName = QStringLiteral(" "); },
        QStringLiteral("Customer: "), QStringLiteral("Customer: Walk-in")},
       {"custom payment label",
        [](Sale& sale, SaleReceiptContext& context) {
          sale.payments.front().method = PaymentMethod::other;
          context.settings.customPaymentMethodLabel = QStringLiteral("  Cheque ");
        },
        QStringLiteral("Payment: "), QStringLiteral("Payment: Cheque")},
       {"no payment", [](Sale& sale, SaleReceiptContext&) { sale.payments.clear(); },
        QStringLiteral("Payment: "), QStringLiteral("Payment: -")},
       {"system printer",
        [](Sale&, SaleReceiptContext& context) {
          context.settings.receiptPrinterMode = QStringLiteral("system");
          context.settings.receiptPrinterName = QStringLiteral("POS-80");
        },
        QStringLiteral("Printer: "), QStringLiteral("Printer: Windows/system printer / POS-80")},
       {"network printer",
        [](Sale&, SaleReceiptContext& context) {
          // Just the mode and the host are set here, so the port 9100 and the name "Network
          // receipt printer" in the expected line come from defaults.
          context.settings.receiptPrinterMode = QStringLiteral("escpos_network");
          context.settings.receiptPrinterHost = QStringLiteral("192.168.1.50");
        },
        QStringLiteral("Printer: "),
        QStringLiteral(
            "Printer: ESC/POS network printer / Network receipt printer 192.168.1.50:9100")},
       {"blank notes are left out",
        [](Sale& sale, SaleReceiptContext&) { sale.notes = QStringLiteral("  "); },
        QStringLiteral("Notes: "), QString()}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        Sale sale = plainSale();
        SaleReceiptContext context = shopContext();
        c.change(sale, context);
        EXPECT_EQ(lineStartingWith(renderReceipt(sale, context), c.prefix), c.expected);
      });
}

// Copies the sale and turns the sign of the quantities, the amounts and the tax lines. Unit prices
// stay positive, so quantity times price comes out negative. The payments are left as copied.
// Tests must set up the original completely before calling this, as later changes to it do not
// reach the refund.
Sale refundOf(const Sale& original) {
  Sale refund = original;
  refund.id = QStringLiteral("refund_tenant_1_sale_1_user_2_1773535000654321");
  refund.status = SaleStatus::refunded;
  refund.originalSaleId = original.id;
  for (SaleLine& each : refund.lines) each.quantity = -each.quantity;
  refund.subtotalAmount = -original.subtotalAmount;
  refund.discountAmount = -original.discountAmount;
  refund.taxAmount = -original.taxAmount;
  refund.totalAmount = -original.totalAmount;
  for (SaleTaxLine& each : refund.taxLines) each.amount = -each.amount;
  // Ten minutes later is 23:40 UTC, still 14 March. The receipt number takes its date from here
  // and not from the id, whose own stamp of 1773535000 seconds already falls on 15 March.
  refund.createdAt = kLateEvening.addSeconds(600);
  return refund;
}

// The refund stores negative amounts, but its receipt prints the parts as positive figures
// "refunded" or "reversed" and leaves the minus sign to the final Amount. The tax labels carry no
// rate, unlike those on the sale receipt.
TEST(ReceiptTextTest, RefundReceipts) {
  Sale taxed = plainSale();
  taxed.subtotalAmount = 100;
  taxed.discountAmount = 10;
  taxed.taxAmount = 18;
  taxed.totalAmount = 108;
  taxed.taxLines = {taxLine("VAT", "VAT", 15, 13.50), taxLine("NHIL", "NHIL", 2.5, 2.25),
                    taxLine("GETFL", "GETFund", 2.5, 2.25)};
  // Such a refund prints one "Tax refunded" line with the full 18.00. It is not split by the
  // current settings, although GH at 20 % would give three components on a sale receipt.
  Sale taxedWithoutLines = taxed;
  taxedWithoutLines.taxLines.clear();

  struct Case {
    const char* name;
    Sale original;
    QString text;
  };
  forEachCase<Case>(
      {{"untaxed 12.50 sale", plainSale(),
        QStringLiteral("Asante Gold & Retail\n"
                       "RCP-20260314-35000654321\n"
                       "REFUND refund_tenant_1_sale_1_user_2_1773535000654321\n"
                       "Original: sale_tenant_1_store_1_device_1_user_1_1773531000123456\n"
                       "Subtotal refunded: GHS 12.50\n"
                       "Amount: GHS -12.50\n")},
       {"taxed sale with its lines", taxed,
        QStringLiteral("Asante Gold & Retail\n"
                       "RCP-20260314-35000654321\n"
                       "REFUND refund_tenant_1_sale_1_user_2_1773535000654321\n"
                       "Original: sale_tenant_1_store_1_device_1_user_1_1773531000123456\n"
                       "Subtotal refunded: GHS 100.00\n"
                       "Discount reversed: GHS 10.00\n"
                       "VAT refunded: GHS 13.50\n"
                       "NHIL refunded: GHS 2.25\n"
                       "GETFund refunded: GHS 2.25\n"
                       "Amount: GHS -108.00\n")},
       {"taxed sale stored without lines", taxedWithoutLines,
        QStringLiteral("Asante Gold & Retail\n"
                       "RCP-20260314-35000654321\n"
                       "REFUND refund_tenant_1_sale_1_user_2_1773535000654321\n"
                       "Original: sale_tenant_1_store_1_device_1_user_1_1773531000123456\n"
                       "Subtotal refunded: GHS 100.00\n"
                       "Discount reversed: GHS 10.00\n"
                       "Tax refunded: GHS 18.00\n"
                       "Amount: GHS -108.00\n")}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        const Sale refund = refundOf(c.original);
        EXPECT_EQ(renderSaleReceipt(refund, c.original, shopContext()), c.text);
      });
}

// The figures "GHS x" of a receipt's lines between the one starting with
// `first` and the one starting with `last` (excluded), in pesewas, each
// with the sign it has in the sum: discounts (and a negative adjustment)
// taken off, everything else added.
std::int64_t printedLinesSum(const QString& text, const QString& first, const QString& last) {
  const QString block = linesBetween(text, first, last);
  std::int64_t sum = 0;
  for (const QString& printed : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // linesBetween() includes the closing line, which holds the sum itself and must not be added
    // to it.
    if (printed.startsWith(last)) break;
    const qsizetype at = printed.indexOf(QStringLiteral("GHS "));
    if (at < 0) continue;
    QString figure = printed.mid(at + 4);
    figure.remove(QLatin1Char('.'));
    const std::int64_t pesewas = figure.toLongLong();
    // The missing first letter lets one test match "Discount", "Discount reversed" and "Adjustment
    // discount" alike, without regard to the capital.
    sum += printed.contains(QStringLiteral("iscount")) ? -pesewas : pesewas;
  }
  return sum;
}

// Keeps the printed sign, so "Amount: GHS -8.56" gives -856. A missing line gives 0.
std::int64_t printedPesewas(const QString& text, const QString& label) {
  QString figure = lineStartingWith(text, label).section(QStringLiteral("GHS "), 1);
  figure.remove(QLatin1Char('.'));
  return figure.toLongLong();
}

// A refund gives back what the sale took, and its receipt says so in lines
// that add up to the amount it pays out, as the sale's add up to its total:
// where the sale's printed figures needed an adjustment, the refund gives
// it back on a line of its own. The stored amounts stay as they are.
TEST(ReceiptTextTest, ARefundsPrintedLinesAddUpToItsAmountAsTheSalesDo) {
  SaleAmountRules rules;
  rules.discountRatePercent = 5;
  rules.taxRatePercent = 20;
  rules.countryCode = QStringLiteral("GH");
  // Takes the amounts from saleAmountsForSubtotal() instead of writing them by hand, so the
  // receipts are tested with the fractions the real calculation leaves behind.
  const auto saleOf = [&](double price) {
    const SaleAmounts amounts = saleAmountsForSubtotal(price, rules);
    Sale sale = plainSale();
    sale.lines = {line("Ring", 1, price)};
    sale.subtotalAmount = amounts.subtotal;
    sale.discountAmount = amounts.discount;
    sale.taxAmount = amounts.tax;
    sale.taxLines = amounts.taxLines;
    sale.totalAmount = amounts.totalDue;
    return sale;
  };

  // One item at 7.50, 5 % off, 20 % tax: the sale prints a pesewa of
  // adjustment, and its refund gives that pesewa back.
  const Sale sale = saleOf(7.50);
  const Sale refund = refundOf(sale);
  const QString saleText = renderReceipt(sale, shopContext());
  // In pesewas the printed lines give 750 - 38 + 107 + 18 + 18 = 855, one short of the printed
  // 856; the adjustment line closes that gap.
  EXPECT_EQ(linesBetween(saleText, QStringLiteral("Subtotal"), QStringLiteral("Total")),
            QStringLiteral("Subtotal: GHS 7.50\nDiscount: GHS 0.38\nVAT (15%): GHS 1.07\n"
                           "NHIL (2.5%): GHS 0.18\nGETFund (2.5%): GHS 0.18\n"
                           "Adjustment: GHS 0.01\nTotal: GHS 8.56\n"));
  EXPECT_EQ(linesBetween(renderSaleReceipt(refund, sale, shopContext()),
                         QStringLiteral("Subtotal refunded"), QStringLiteral("Amount")),
            QStringLiteral("Subtotal refunded: GHS 7.50\nDiscount reversed: GHS 0.38\n"
                           "VAT refunded: GHS 1.07\nNHIL refunded: GHS 0.18\n"
                           "GETFund refunded: GHS 0.18\nAdjustment refunded: GHS 0.01\n"
                           "Amount: GHS -8.56\n"));
  EXPECT_EQ(refund.totalAmount, -sale.totalAmount);

  // Every price up to 10.00: both receipts add up, and the refund gives
  // back the sale's adjustment, whichever way it went.
  int adjusted = 0;
  for (int pesewas = 1; pesewas <= 1000; ++pesewas) {
    // The price is divided anew from a whole number each time, so no rounding error builds up over
    // the thousand steps.
    const Sale each = saleOf(pesewas / 100.0);
    const QString sold = renderReceipt(each, shopContext());
    const QString refunded = renderSaleReceipt(refundOf(each), each, shopContext());
    // Puts both receipts into the failure message, as the price alone would not show which line is
    // off.
    SCOPED_TRACE(sold.toStdString() + refunded.toStdString());
    EXPECT_EQ(printedLinesSum(sold, QStringLiteral("Subtotal"), QStringLiteral("Total")),
              printedPesewas(sold, QStringLiteral("Total")));
    // The refund's lines are printed as positive figures and its Amount as a negative one, hence
    // the minus sign.
    EXPECT_EQ(printedLinesSum(refunded, QStringLiteral("Subtotal refunded"),
                              QStringLiteral("Amount")),
              -printedPesewas(refunded, QStringLiteral("Amount")));
    const QString saleAdjustment = lineStartingWith(sold, QStringLiteral("Adjustment"));
    const QString refundAdjustment = lineStartingWith(refunded, QStringLiteral("Adjustment"));
    // Compares the figures without their labels, which differ between the two receipts. If the
    // sale has no adjustment both sides are empty, so a refund that invents one fails here.
    EXPECT_EQ(saleAdjustment.section(QStringLiteral("GHS"), 1),
              refundAdjustment.section(QStringLiteral("GHS"), 1));
    if (!saleAdjustment.isEmpty()) {
      ++adjusted;
      EXPECT_EQ(refundAdjustment.section(QLatin1Char(':'), 0, 0),
                saleAdjustment.startsWith(QStringLiteral("Adjustment discount"))
                    ? QStringLiteral("Adjustment discount reversed")
                    : QStringLiteral("Adjustment refunded"));
    }
  }
  // Makes sure the loop met at least one price with an adjustment; otherwise the label check above
  // would pass without having run.
  EXPECT_GT(adjusted, 0);
}

// The refunded status alone does not select the refund layout; the original sale has to be passed
// in as well. The amounts of plainSale() are still positive here, so the total reads 12.50 without
// a minus sign.
TEST(ReceiptTextTest, RefundedSaleWithoutItsOriginalGetsTheSaleReceipt) {
  Sale refunded = plainSale();
  refunded.status = SaleStatus::refunded;
  const QString text = renderSaleReceipt(refunded, std::nullopt, shopContext());
  EXPECT_EQ(text, renderReceipt(refunded, shopContext()));
  EXPECT_TRUE(text.contains(QStringLiteral("\nTotal: GHS 12.50\n")));
}

}  // namespace
}  // namespace velmorant
