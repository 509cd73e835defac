/*
 * Tests the checks behind customer and supplier records, the maps those records are written to,
 * and the arithmetic of their balances. GoldPartyValidation is tested first, since the messages
 * and limits pinned there come back when GoldCustomer and GoldSupplier are built from bad fields.
 * The record tests then repair one field at a time to show the order of the checks, and compare
 * the encoded map as text, which also fixes key order. The balance tests work on plain numbers and
 * expect operands to be rounded before they are combined. Bad input raises an argument error in
 * the validators and a StateError in the balance rules.
 */
#include "gold_domain/party/gold_customer.h"
#include "gold_domain/party/gold_customer_balance_rules.h"
#include "gold_domain/party/gold_party_validation.h"
#include "gold_domain/party/gold_supplier.h"
#include "gold_domain/party/gold_supplier_balance_rules.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "gold_trade_test_support.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velmorant {
namespace {

using testing::argumentError;
using testing::expectChecksInOrder;
using testing::forEachCase;
using testing::kInfinity;
using testing::kNaN;
using V = GoldPartyValidation;

// Texts are trimmed before they are measured, so padding does not count towards the width. For an
// optional text, absent and blank both end as std::nullopt, while a required text that is blank
// raises an error.
TEST(GoldPartyValidation, TrimsTextsAndChecksLegacyWidths) {
  EXPECT_EQ(V::requiredText("code", "  C-001 ", 20), "C-001");
  EXPECT_EQ(V::optionalText("town", std::nullopt, 20), std::nullopt);
  EXPECT_EQ(V::optionalText("town", QString("   "), 20), std::nullopt);
  EXPECT_EQ(V::optionalText("town", QString(" Kumasi "), 20), QString("Kumasi"));
  // Exactly 50 characters pass; the table below refuses 51.
  EXPECT_EQ(V::requiredText("name", QString(50, 'x'), 50), QString(50, 'x'));
  // Widths count UTF-16 code units: a character outside the BMP counts twice.
  const QString emoji = QString::fromUtf8("\U0001F600");
  // 25 emoji take 50 code units and just fit.
  EXPECT_EQ(V::requiredText("name", emoji.repeated(25), 50), emoji.repeated(25));

  // The call is wrapped in a function because it throws: called directly while the table is being
  // built, it would end the test before any row was compared.
  struct Case {
    std::function<void()> action;
    QString shown;
  };
  // The two text errors quote different things. A blank text is shown as received, spaces and tab
  // included, while a text that is too long is shown trimmed. In the emoji row 26 characters take
  // 52 code units and exceed the limit of 51. The money rows show that NaN gets the combined
  // finite and non-negative message from optionalNonNegativeMoney, not the shorter one from
  // optionalMoney.
  forEachCase<Case>(
      {
          {[] { V::requiredText("displayName", " \t ", 50); },
           "Invalid argument (displayName): must not be blank: \" \t \""},
          {[] { V::requiredText("displayName", "", 50); },
           R"(Invalid argument (displayName): must not be blank: "")"},
          {[] { V::requiredText("displayName", " " + QString(51, 'x') + " ", 50); },
           "Invalid argument (displayName): must be at most 50 legacy characters: \"" +
               QString(51, 'x') + "\""},
          {[] { V::requiredText("name", QString::fromUtf8("\U0001F600").repeated(26), 51); },
           "Invalid argument (name): must be at most 51 legacy characters: \"" +
               QString::fromUtf8("\U0001F600").repeated(26) + "\""},
          {[] { V::optionalText("town", QString(" abcdefghijklmnopqrstu "), 20); },
           R"(Invalid argument (town): must be at most 20 legacy characters: "abcdefghijklmnopqrstu")"},
          {[] { V::optionalMoney("legacyBalanceAmount", kNaN); },
           "Invalid argument (legacyBalanceAmount): must be finite when provided: NaN"},
          {[] { V::optionalMoney("legacyBalanceAmount", -kInfinity); },
           "Invalid argument (legacyBalanceAmount): must be finite when provided: -Infinity"},
          {[] { V::optionalNonNegativeMoney("creditLimitAmount", -0.01); },
           "Invalid argument (creditLimitAmount): must be finite and greater than or equal to zero "
           "when provided: "
           "-0.01"},
          {[] { V::optionalNonNegativeMoney("creditLimitAmount", kNaN); },
           "Invalid argument (creditLimitAmount): must be finite and greater than or equal to zero "
           "when provided: "
           "NaN"},
          {[] { V::optionalNonNegativeMoney("creditLimitAmount", kInfinity); },
           "Invalid argument (creditLimitAmount): must be finite and greater than or equal to zero "
           "when provided: "
           "Infinity"},
      },
      [](const Case& c) { EXPECT_EQ(argumentError(c.action), c.shown); });

  // A plain money value may be negative, as a balance can be; it just has to be finite.
  EXPECT_EQ(V::optionalMoney("m", -12.5), -12.5);
  EXPECT_EQ(V::optionalMoney("m", std::nullopt), std::nullopt);
  // Zero is the lowest value allowed, and -0.01 fails in the table above.
  EXPECT_EQ(V::optionalNonNegativeMoney("m", 0.0), 0.0);
  EXPECT_EQ(V::optionalNonNegativeMoney("m", std::nullopt), std::nullopt);
}

// Parsing is lenient and lets parts overflow, so a second test compares the day written with the
// day reached. 2023-02-29 parses as 1 March and is refused because 29 is not 1. The comparison
// uses the UTC day: 12:30 at +01:00 is 11:30 UTC on the same date and passes, while 23:30 at
// -01:00 is 00:30 UTC on the next date and fails.
TEST(GoldPartyValidation, DateTimeTextsMustParseAndNameTheDayTheyFallOn) {
  struct Case {
    QString text;
    bool accepted;
  };
  // Rows come in contrasting pairs. Hour 25 is refused in the hyphenated form and accepted in the
  // compact one, since the compact form skips the day comparison. Minute 60 passes even with
  // hyphens, because the overflow stays within the day.
  forEachCase<Case>(
      {
          {"2024-02-29", true},
          {"2023-02-29", false},  // rolls over into March
          {"2024-01-15 10:30:00", true},
          {"2024-01-15T10:30", true},
          {"2024-01-15T10:30:00.123456789Z", true},
          {"2024-01-15T10:30:00,5", true},
          {"2024-01-15 10:30:00 +01:00", true},
          {"20230229", true},  // only hyphenated dates are compared
          {"20241301", true},  // month 13 rolls over, unhyphenated
          {"20240115T250000", true},
          {"2024-01-31 24:00", false},  // 1 February
          {"2024-01-15T25:00", false},
          {"2024-13-01", false},
          {"2024-02-00", false},                 // 31 January
          {"2024-01-01T00:30:00+01:00", false},  // 2023-12-31 in UTC
          {"2024-01-01T12:30:00+01:00", true},
          {"2024-01-01T23:30:00-01:00", false},  // 2 January in UTC
          {"2024-01-01T00:30:00Z", true},
          // the stored form, real and impossible days
          {"2024-02-29T10:15:00.000Z", true},
          {"2024-12-31T23:59:59.999999Z", true},
          {"2023-02-29T10:15:00.000Z", false},
          {"2024-01-31T24:00:00.000Z", false},
          {"2024-01-15T10:60:00.000Z", true},  // 11:00 the same day, read leniently
          {"+002024-01-15", true},
          {"-0001-01-01", true},
          {"999999-01-01", false},  // beyond the representable range
          {"2024-1-5", false},
          {"15/01/2024", false},
          {"2024-01-15Z", false},
          {"2024-01-15T", false},
          {"not a date", false},
          {QString::fromUtf8("\u0662\u0660\u0662\u0664-01-15"), false},  // ASCII digits only
      },
      [](const Case& c) { EXPECT_EQ(V::isParseableDateTimeText(c.text), c.accepted); });

  // The text comes back trimmed but otherwise as written; it is not turned into a standard date
  // format.
  EXPECT_EQ(V::requiredDateTimeText("transactionAtText", " 2024-02-29 "), "2024-02-29");
  // The rejected text is quoted trimmed, as with the width error.
  EXPECT_EQ(
      argumentError([] { V::requiredDateTimeText("transactionAtText", " 2023-02-29 "); }),
      R"(Invalid argument (transactionAtText): must be a parseable legacy or ISO-8601 date/time text: "2023-02-29")");
  // The length is checked before any parsing.
  EXPECT_EQ(
      argumentError([] {
        // A real day and time, made too long by its run of zeros, so the width is the sole reason
        // to refuse it.
        V::requiredDateTimeText("movementAtText", "2024-01-15T10:30:00.000000000000000000000Z");
      }),
      R"(Invalid argument (movementAtText): must be at most 40 legacy characters: "2024-01-15T10:30:00.000000000000000000000Z")");
  // The blank check also comes before parsing, and it quotes the untrimmed spaces.
  EXPECT_EQ(argumentError([] { V::requiredDateTimeText("movementAtText", "  "); }),
            R"(Invalid argument (movementAtText): must not be blank: "  ")");
  // This function takes no field name. Its error names lastTransactionAtText itself, as the next
  // assertion shows.
  EXPECT_EQ(V::optionalDateTimeText(QString("  ")), std::nullopt);
  EXPECT_EQ(
      argumentError([] { V::optionalDateTimeText(QString("yesterday")); }),
      R"(Invalid argument (lastTransactionAtText): must be a parseable legacy or ISO-8601 date/time text: "yesterday")");
}

// Valid fields that mix the cases an optional text can have: padded (town), blank (addressLine),
// empty (mobileNo) and absent (contactPerson). The last three must all be stored as absent. The
// negative balance is allowed, and the credit limit sits on its lower bound of zero.
GoldCustomer::Fields validCustomerFields() {
  GoldCustomer::Fields f;
  f.displayName = "  Ama Mensah ";
  f.legacyCustomerCode = " C001 ";
  f.addressLine = QString("   ");
  f.town = QString(" Kumasi ");
  f.telephone = QString("0244000000");
  f.contactPerson = std::nullopt;
  f.mobileNo = QString("");
  f.officeNo = QString("0322000000");
  f.legacyBalanceAmount = -150.25;
  f.creditLimitAmount = 0.0;
  f.lastTransactionAtText = QString(" 2024-02-29 10:00 ");
  f.legacyBalanceType = GoldLegacyBalanceType::legacyTrue;
  f.isTerminated = false;
  f.depotName = QString("Adum");
  f.legacyDebitAmount = 10.0;
  f.legacyCreditAmount = std::nullopt;
  return f;
}

TEST(GoldCustomer, StoresTrimmedValuesAndWritesItsContractMap) {
  const GoldCustomer customer(validCustomerFields());
  EXPECT_EQ(customer.displayName(), "Ama Mensah");
  EXPECT_EQ(customer.legacyCustomerCode(), "C001");
  EXPECT_EQ(customer.addressLine(), std::nullopt);
  EXPECT_EQ(customer.town(), QString("Kumasi"));
  EXPECT_EQ(customer.mobileNo(), std::nullopt);
  EXPECT_EQ(customer.lastTransactionAtText(), QString("2024-02-29 10:00"));
  EXPECT_TRUE(customer.isActive());
  // Building again from the stored values must change nothing, so values() has to return the
  // normalised fields in a form the constructor accepts.
  EXPECT_EQ(GoldCustomer(customer.values()), customer);

  // The comparison is on the encoded text, so a moved key fails as surely as a changed value.
  // Absent fields are written as null and not left out, and whole amounts keep their decimal part:
  // 0.0 and 10.0. isActive and legacyBalanceTypeBit are derived from isTerminated and
  // legacyBalanceType.
  EXPECT_EQ(
      json::encode(customer.toContractMap()),
      R"({"contractTable":"gold_customers","legacyTable":"Customers","phase3Mapping":"3B",)"
      R"("displayName":"Ama Mensah","legacyCustomerCode":"C001","addressLine":null,"town":"Kumasi",)"
      R"("telephone":"0244000000","contactPerson":null,"mobileNo":null,"officeNo":"0322000000",)"
      R"("legacyBalanceAmount":-150.25,"creditLimitAmount":0.0,"lastTransactionAtText":"2024-02-29 10:00",)"
      R"("legacyBalanceType":"LEGACY_TRUE","legacyBalanceTypeBit":true,"isTerminated":false,"isActive":true,)"
      R"("depotName":"Adum","legacyDebitAmount":10.0,"legacyCreditAmount":null})");

  // The other side of the derived keys: a terminated customer must be written as not active.
  GoldCustomer::Fields terminated = validCustomerFields();
  terminated.isTerminated = true;
  terminated.legacyBalanceType = GoldLegacyBalanceType::unknown;
  const JsonMap map = GoldCustomer(terminated).toContractMap();
  EXPECT_EQ(map["isTerminated"], true);
  EXPECT_EQ(map["isActive"], false);
  EXPECT_EQ(map["legacyBalanceType"], "UNKNOWN");
  // An unknown balance type has no bit, so the key holds null. Writing false would make it look
  // like legacyFalse, which the last assertion covers.
  EXPECT_TRUE(map["legacyBalanceTypeBit"].is_null());
  terminated.legacyBalanceType = GoldLegacyBalanceType::legacyFalse;
  EXPECT_EQ(GoldCustomer(terminated).toContractMap()["legacyBalanceTypeBit"], false);
}

TEST(GoldCustomer, ChecksFieldsInOrderAndStopsAtTheFirstFailure) {
  using F = GoldCustomer::Fields;
  // Each value set here breaks its field's rule, so construction keeps failing until the last row.
  // Just the first failure in line is reported, which is what lets the rows show the order.
  F bad;
  bad.displayName = QString(51, 'n');
  bad.legacyCustomerCode = "  ";
  bad.addressLine = QString(21, 'a');
  bad.town = QString(21, 't');
  bad.telephone = QString(21, '1');
  bad.contactPerson = QString(51, 'p');
  bad.mobileNo = QString(21, '2');
  bad.officeNo = QString(21, '3');
  bad.legacyBalanceAmount = kNaN;
  bad.creditLimitAmount = -0.01;
  bad.lastTransactionAtText = QString("2023-02-29");
  bad.depotName = QString(31, 'd');
  bad.legacyDebitAmount = kInfinity;
  bad.legacyCreditAmount = -kInfinity;
  // Shared wording of the width errors. arg() fills the lowest-numbered place first, so the width
  // must be passed before the text.
  const QString limit = QStringLiteral("must be at most %1 legacy characters: \"%2\"");
  // Several repairs use the widest value allowed, such as 50 characters for displayName or 30 for
  // depotName, so the following row also proves that this width passes. The date is repaired to
  // 20230229, the same impossible day without hyphens, which the day comparison skips. A balance
  // of -5.0 passes, whereas the credit limit has to go up to 0.0.
  expectChecksInOrder<GoldCustomer>(
      bad,
      {
          {"Invalid argument (displayName): " + limit.arg(50).arg(QString(51, 'n')),
           [](F& f) { f.displayName = QString(50, 'n'); }},
          {R"(Invalid argument (legacyCustomerCode): must not be blank: "  ")",
           [](F& f) { f.legacyCustomerCode = "C1"; }},
          {"Invalid argument (addressLine): " + limit.arg(20).arg(QString(21, 'a')),
           [](F& f) { f.addressLine = QString(20, 'a'); }},
          {"Invalid argument (town): " + limit.arg(20).arg(QString(21, 't')),
           [](F& f) { f.town.reset(); }},
          {"Invalid argument (telephone): " + limit.arg(20).arg(QString(21, '1')),
           [](F& f) { f.telephone.reset(); }},
          {"Invalid argument (contactPerson): " + limit.arg(50).arg(QString(51, 'p')),
           [](F& f) { f.contactPerson = QString(50, 'p'); }},
          {"Invalid argument (mobileNo): " + limit.arg(20).arg(QString(21, '2')),
           [](F& f) { f.mobileNo.reset(); }},
          {"Invalid argument (officeNo): " + limit.arg(20).arg(QString(21, '3')),
           [](F& f) { f.officeNo.reset(); }},
          {"Invalid argument (legacyBalanceAmount): must be finite when provided: NaN",
           [](F& f) { f.legacyBalanceAmount = -5.0; }},
          {"Invalid argument (creditLimitAmount): must be finite and greater than or equal to zero "
           "when "
           "provided: -0.01",
           [](F& f) { f.creditLimitAmount = 0.0; }},
          {R"(Invalid argument (lastTransactionAtText): must be a parseable legacy or ISO-8601 date/time text: "2023-02-29")",
           [](F& f) { f.lastTransactionAtText = QString("20230229"); }},
          {"Invalid argument (depotName): " + limit.arg(30).arg(QString(31, 'd')),
           [](F& f) { f.depotName = QString(30, 'd'); }},
          {"Invalid argument (legacyDebitAmount): must be finite when provided: Infinity",
           [](F& f) { f.legacyDebitAmount.reset(); }},
          {"Invalid argument (legacyCreditAmount): must be finite when provided: -Infinity",
           [](F& f) { f.legacyCreditAmount = 1.0; }},
      });
}

TEST(GoldSupplier, ChecksItsOwnCodeLimitAndRemarksAndWritesItsContractMap) {
  using F = GoldSupplier::Fields;
  // displayName is valid from the start, so the first expected error is the supplier code. The
  // checks a supplier shares with a customer are not walked through again.
  F bad;
  bad.displayName = "Bright Gold Ltd";
  bad.legacySupplierCode = QString(21, 's');
  bad.legacyCreditLimit = -1.0;
  bad.remarks = QString(51, 'r');
  const QString limit = QStringLiteral("must be at most %1 legacy characters: \"%2\"");
  // The remarks repair is 52 characters long with its two spaces but 50 once trimmed.
  expectChecksInOrder<GoldSupplier>(
      bad, {
               {"Invalid argument (legacySupplierCode): " + limit.arg(20).arg(QString(21, 's')),
                [](F& f) { f.legacySupplierCode = " S-9 "; }},
               {"Invalid argument (legacyCreditLimit): must be finite and greater than or equal to "
                "zero when "
                "provided: -1.0",
                [](F& f) { f.legacyCreditLimit = 2500.5; }},
               {"Invalid argument (remarks): " + limit.arg(50).arg(QString(51, 'r')),
                [](F& f) { f.remarks = QString(" ") + QString(50, 'r') + " "; }},
           });

  // The repaired values are assigned again by hand, because bad was filled with the failing ones
  // above.
  F good = bad;
  good.legacySupplierCode = " S-9 ";
  good.legacyCreditLimit = 2500.5;
  good.remarks = QString(" pays monthly ");
  good.isTerminated = true;
  const GoldSupplier supplier(good);
  EXPECT_EQ(supplier.legacySupplierCode(), "S-9");
  EXPECT_EQ(supplier.remarks(), QString("pays monthly"));
  EXPECT_FALSE(supplier.isActive());
  // The supplier's map is close to the customer's but not the same: it has legacyCreditLimit where
  // the customer has creditLimitAmount, and remarks in place of depotName. The balance type was
  // left unset, so UNKNOWN with a null bit is the default.
  EXPECT_EQ(
      json::encode(supplier.toContractMap()),
      R"({"contractTable":"gold_suppliers","legacyTable":"Suppliers","phase3Mapping":"3C",)"
      R"("displayName":"Bright Gold Ltd","legacySupplierCode":"S-9","addressLine":null,"town":null,)"
      R"("telephone":null,"contactPerson":null,"mobileNo":null,"officeNo":null,)"
      R"("legacyBalanceAmount":null,"legacyCreditLimit":2500.5,"lastTransactionAtText":null,)"
      R"("legacyBalanceType":"UNKNOWN","legacyBalanceTypeBit":null,"isTerminated":true,"isActive":false,)"
      R"("remarks":"pays monthly","legacyDebitAmount":null,"legacyCreditAmount":null})");
}

// Three views of one value: the enumerator name, the upper-case text written to the map, and the
// optional flag. The flag is empty for unknown, which is why the map has null there.
TEST(GoldLegacyBalanceType, CarriesItsLegacyFlagAndText) {
  EXPECT_EQ(goldLegacyBalanceTypeName(GoldLegacyBalanceType::legacyFalse), "legacyFalse");
  EXPECT_EQ(goldLegacyBalanceTypeText(GoldLegacyBalanceType::legacyTrue), "LEGACY_TRUE");
  EXPECT_EQ(goldLegacyBalanceTypeBit(GoldLegacyBalanceType::unknown), std::nullopt);
  EXPECT_EQ(kGoldLegacyBalanceTypes.back(), GoldLegacyBalanceType::unknown);
}

// Operands are rounded to the scale first and then combined. 12.34567 becomes 12.3457, and 100 -
// 12.3457 gives 87.6543. With applyBuyingBalanceAfter the first argument is the scale: at scale 2,
// 0.125 becomes 0.13 and 10 + 0.13 gives 10.13; at scale 0, 1000.5 becomes 1001 and 1001 + 12502
// gives 13503. A tiny negative such as -0.00001 rounds to a zero printed without a minus sign.
TEST(GoldCustomerBalanceRules, FixEachOperandToTheScaleThenComputeExactly) {
  struct Case {
    GoldCustomerBalanceRuleResult result;
    QString text;
    double value;
    int scale;
  };
  forEachCase<Case>(
      {
          {GoldCustomerBalanceRules::applyPaymentSrc1(100, 12.34567), "87.6543", 87.6543, 4},
          {GoldCustomerBalanceRules::applyPaymentSrc1(0, 0.00005), "-0.0001", -0.0001, 4},
          {GoldCustomerBalanceRules::applyDebitSrc3(0.2, 0.1), "0.3000", 0.3, 4},
          {GoldCustomerBalanceRules::applyEditExplicitBalanceAfter(12.34567, 999), "12.3457",
           12.3457, 4},
          {GoldCustomerBalanceRules::applyEditExplicitBalanceAfter(-0.00001, 5), "0.0000", 0, 4},
          {GoldCustomerBalanceRules::applyBuyingBalanceAfter(2, 10, 0.125), "10.13", 10.13, 2},
          {GoldCustomerBalanceRules::applyBuyingBalanceAfter(0, 1000.5, 12502), "13503", 13503, 0},
      },
      [](const Case& c) {
        EXPECT_EQ(c.result.balanceAfterText, c.text);
        // Compared exactly, with no tolerance. Adding 0.1 and 0.2 as doubles does not give 0.3, so
        // that row would fail if the sum were done in floating point.
        EXPECT_EQ(c.result.balanceAfter, c.value);
        EXPECT_EQ(c.result.scale, c.scale);
      });

  // displayText() puts "Bad state: " in front of the message; the supplier test below reads
  // message(), which lacks it.
  const QString prefix =
      QStringLiteral("Bad state: Gold balance drift guard received a non-finite value for ");
  EXPECT_THROW(GoldCustomerBalanceRules::applyPaymentSrc1(kNaN, 1), StateError);
  // The error is caught by hand because its text is checked too. Without ADD_FAILURE a call that
  // throws nothing would pass unnoticed.
  try {
    GoldCustomerBalanceRules::applyPaymentSrc1(1, kNaN);
    ADD_FAILURE() << "no error";
  } catch (const StateError& error) {
    // The label tells which operand was bad: subtract[0] is the first amount taken off.
    EXPECT_EQ(error.displayText(), prefix + "subtract[0]: NaN");
  }
  try {
    // In the table above an opening of 999 leaves no trace in the result of 12.3457, yet one that
    // is not finite still stops the rule.
    GoldCustomerBalanceRules::applyEditExplicitBalanceAfter(
        1, kInfinity);  // the opening is only checked
    ADD_FAILURE() << "no error";
  } catch (const StateError& error) {
    EXPECT_EQ(error.displayText(), prefix + "explicitBalanceAfter: Infinity");
  }
}

// A supplier has two balances, so the result carries the name of the one it belongs to. The
// ordinary selling rule updates the transaction balance by subtracting, while the other rules
// listed here update the master balance.
TEST(GoldSupplierBalanceRules, LabelTheResultByTheBalanceItUpdates) {
  struct Case {
    GoldSupplierBalanceRuleResult rule;
    QString fieldName;
    QString display;
  };
  // The last row shows why rounding comes first. At scale 0, 10.4 becomes 10 and 10.5 becomes 11,
  // so the result is -1; subtracting first would give -0.1, which rounds to zero. The debit row
  // adds a negative amount: 2.5 + (-10) is -7.5000.
  forEachCase<Case>(
      {
          {GoldSupplierBalanceRules::applyPaymentSrc2(100, 12.34567),
           "gold_supplier_master_balance_after", "87.6543"},
          {GoldSupplierBalanceRules::applyDebitSrc4(2.5, -10), "gold_supplier_master_balance_after",
           "-7.5000"},
          {GoldSupplierBalanceRules::applySupplierSellingMasterBalanceAfter(2, 50, 0.125),
           "gold_supplier_master_balance_after", "50.13"},
          {GoldSupplierBalanceRules::applyOrdinarySupplierSellingTransactionBalanceAfter(2, 1000,
                                                                                         250.5),
           "gold_supplier_transaction_balance_after", "749.50"},
          {GoldSupplierBalanceRules::applyOrdinarySupplierSellingTransactionBalanceAfter(0, 10.4,
                                                                                         10.5),
           "gold_supplier_transaction_balance_after", "-1"},
      },
      [](const Case& c) {
        EXPECT_EQ(c.rule.result.fieldName(), c.fieldName);
        EXPECT_EQ(c.rule.result.display(), c.display);
      });

  try {
    GoldSupplierBalanceRules::applyOrdinarySupplierSellingTransactionBalanceAfter(2, 10,
                                                                                  -kInfinity);
    ADD_FAILURE() << "no error";
  } catch (const StateError& error) {
    // The same guard and label as in the customer rules, read here without the "Bad state: "
    // prefix.
    EXPECT_EQ(error.message(),
              "Gold balance drift guard received a non-finite value for subtract[0]: -Infinity");
  }
}

}  // namespace
}  // namespace velmorant
