/*
 * Pins down how loosely typed stored values and JSON entries become numbers, texts, flags, maps,
 * lists and enum types. The table tests send one input through several readers at once, so a row
 * also shows where the readers differ on the same value. The last test checks the counts that a
 * catalogue summary record reads from its JSON map, each with its own default. The cases share no
 * state and can run in any order.
 */
#include "data_local/gold/gold_row_values.h"
#include "data_local/gold/gold_receipt_report_local_records.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace velmorant {
namespace {

namespace values = gold_row_values;
using testing::forEachCase;

// A default-made SqlValue stands for SQL null; the readers must give no number, no text and a
// false flag for it.
const SqlValue kNull;
// The literal becomes a std::string first, so the value is held as text even when it shows digits
// and the readers have to parse it.
SqlValue text(const char* value) { return SqlValue(std::string(value)); }
SqlValue integer(std::int64_t value) { return SqlValue(value); }
SqlValue real(double value) { return SqlValue(value); }

// Numbers are parsed from the trimmed text, but the string comes back untrimmed: " 12 " gives 12
// and 12.0 while its text keeps both blanks. A text of blanks alone counts as no string.
TEST(GoldRowValues, StoredValuesReadLenientlyAsNumbersTextsAndFlags) {
  struct Case {
    SqlValue value;
    std::optional<std::int64_t> asInt;
    std::optional<double> asDouble;
    std::optional<QString> asString;
    bool asBool;
  };
  // A stored real is cut towards zero, so -2.75 gives -2, but the text "12.9" gives no integer.
  // 1e300 does not fit 64 bits and gives none either. A nonzero number is a true flag, whereas a
  // text needs a word such as yes or true in any case, or "1"; " 12 " is therefore false although
  // it reads as 12.
  forEachCase<Case>(
      {
          {kNull, std::nullopt, std::nullopt, std::nullopt, false},
          {integer(7), 7, 7.0, "7", true},
          {integer(0), 0, 0.0, "0", false},
          {real(-2.75), -2, -2.75, "-2.75", true},
          {real(1e300), std::nullopt, 1e300, "1e+300", true},
          {text(" 12 "), 12, 12.0, " 12 ", false},
          {text("12.9"), std::nullopt, 12.9, "12.9", false},
          {text("-3"), -3, -3.0, "-3", false},
          {text("abc"), std::nullopt, std::nullopt, "abc", false},
          {text("   "), std::nullopt, std::nullopt, std::nullopt, false},
          {text(" Yes "), std::nullopt, std::nullopt, " Yes ", true},
          {text("TRUE"), std::nullopt, std::nullopt, "TRUE", true},
          {text("1"), 1, 1.0, "1", true},
          {text("no"), std::nullopt, std::nullopt, "no", false},
          {SqlValue(SqlBlob{"x"}), std::nullopt, std::nullopt, "x", false},
      },
      [](const Case& c) {
        // The optionals are compared whole, which keeps a missing number apart from zero:
        // integer(0) must give 0 and null must give nullopt.
        EXPECT_EQ(values::optionalInt(c.value), c.asInt);
        EXPECT_EQ(values::optionalDouble(c.value), c.asDouble);
        EXPECT_EQ(values::optionalString(c.value), c.asString);
        // The flag has no missing state, so null, a blob and an unknown word all end as false.
        EXPECT_EQ(values::sqlBool(c.value), c.asBool);
      });
}

TEST(GoldRowValues, JsonEntriesReadLikeStoredValues) {
  struct Case {
    JsonMap value;
    std::optional<std::int64_t> asInt;
    std::optional<double> asDouble;
    std::optional<QString> asString;
    bool asBool;
  };
  // JSON numbers follow the stored reals, 12.9 giving 12, and 2.0 keeps its decimal in the text.
  // Booleans give a text and a flag but no number. An empty string reads as missing, while an
  // empty array still gives the text "[]".
  forEachCase<Case>(
      {
          {nullptr, std::nullopt, std::nullopt, std::nullopt, false},
          {3, 3, 3.0, "3", true},
          {12.9, 12, 12.9, "12.9", true},
          {2.0, 2, 2.0, "2.0", true},
          {"4", 4, 4.0, "4", false},
          {" cash ", std::nullopt, std::nullopt, " cash ", false},
          {"", std::nullopt, std::nullopt, std::nullopt, false},
          {true, std::nullopt, std::nullopt, "true", true},
          {false, std::nullopt, std::nullopt, "false", false},
          {JsonMap::array(), std::nullopt, std::nullopt, "[]", false},
      },
      [](const Case& c) {
        EXPECT_EQ(values::optionalInt(c.value), c.asInt);
        EXPECT_EQ(values::optionalDouble(c.value), c.asDouble);
        EXPECT_EQ(values::optionalString(c.value), c.asString);
        EXPECT_EQ(values::sqlBool(c.value), c.asBool);
      });
}

// Null, an unreadable text and a blank text must all end in the same error, so a caller cannot
// tell them apart by the message.
TEST(GoldRowValues, ARequiredNumberThatIsNoNumberFailsWithTheStoreSentence) {
  for (const SqlValue& value : {kNull, text("abc"), text(" ")}) {
    try {
      values::requiredDouble(value);
      // Records the failure without leaving the loop, so the remaining values are still tried.
      ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
      EXPECT_EQ(error.displayText(),
                QStringLiteral("Bad state: Required Velmorant numeric field was null."));
    }
  }
  EXPECT_EQ(values::requiredDouble(text(" 1.5 ")), 1.5);
}

// Missing, blank or wrongly shaped JSON gives an empty result, as "[1]" does where a map is
// wanted; broken syntax throws instead.
TEST(GoldRowValues, JsonTextsGiveMapsAndListsOrFailAsFormatErrors) {
  EXPECT_EQ(values::jsonMap(std::nullopt), JsonMap::object());
  EXPECT_EQ(values::jsonMap(QStringLiteral("  ")), JsonMap::object());
  EXPECT_EQ(values::jsonMap(QStringLiteral("[1]")), JsonMap::object());
  EXPECT_EQ(values::jsonMap(QStringLiteral("{\"a\":1}"))["a"], 1);
  EXPECT_THROW(values::jsonMap(QStringLiteral("{\"a\":")), FormatError);

  const JsonMap map = JsonMap::parse(R"({"input":{"x":1},"other":[1]})");
  // A child that is absent or not an object reads as an empty map, so looking one up needs no
  // check of its shape first.
  EXPECT_EQ(values::jsonChildMap(map, "input"), JsonMap::parse(R"({"x":1})"));
  EXPECT_EQ(values::jsonChildMap(map, "other"), JsonMap::object());
  EXPECT_EQ(values::jsonChildMap(map, "missing"), JsonMap::object());

  // Each element becomes text and null is kept as "null", so five elements give five strings and
  // positions do not shift.
  EXPECT_EQ(values::jsonStringList(QStringLiteral(R"(["a", null, 2, 1.5, true])")),
            (QStringList{"a", "null", "2", "1.5", "true"}));
  EXPECT_EQ(values::jsonStringList(QStringLiteral(R"({"a":1})")), QStringList{});
  EXPECT_EQ(values::jsonStringList(std::nullopt), QStringList{});
  EXPECT_THROW(values::jsonStringList(QStringLiteral("[1,")), FormatError);
}

TEST(GoldRowValues, StoredTypeNamesMatchExactlyElseTheFirstType) {
  struct Case {
    std::optional<QString> name;
    GoldBuyingTransactionType buying;
    GoldSellingTransactionType selling;
    GoldAccountMovementType movement;
    GoldCapitalMovementType capital;
  };
  using B = GoldBuyingTransactionType;
  using S = GoldSellingTransactionType;
  using M = GoldAccountMovementType;
  using C = GoldCapitalMovementType;
  // Each name goes through all four readers, and a name known to one enum falls back in the
  // others: "addition" changes the capital type alone. An unknown name raises no error, so
  // renaming a stored type name would make old rows read silently as the fallback type.
  forEachCase<Case>(
      {
          {std::nullopt, B::customerGold, S::supplierGold, M::customerPayment, C::initialization},
          {"ordinaryCustomerGold", B::ordinaryCustomerGold, S::supplierGold, M::customerPayment,
           C::initialization},
          {"ordinarySupplierGold", B::customerGold, S::ordinarySupplierGold, M::customerPayment,
           C::initialization},
          {"supplierStandaloneDebit", B::customerGold, S::supplierGold, M::supplierStandaloneDebit,
           C::initialization},
          {"addition", B::customerGold, S::supplierGold, M::customerPayment, C::addition},
          // Case, blanks and the value's text form do not count.
          {"OrdinaryCustomerGold", B::customerGold, S::supplierGold, M::customerPayment,
           C::initialization},
          {" addition", B::customerGold, S::supplierGold, M::customerPayment, C::initialization},
          {"GoldCapitalMovementType.deduction", B::customerGold, S::supplierGold,
           M::customerPayment, C::initialization},
      },
      [](const Case& c) {
        EXPECT_EQ(values::buyingTypeFromName(c.name), c.buying);
        EXPECT_EQ(values::sellingTypeFromName(c.name), c.selling);
        EXPECT_EQ(values::accountMovementTypeFromName(c.name), c.movement);
        EXPECT_EQ(values::capitalMovementTypeFromName(c.name), c.capital);
      });

  using L = GoldLegacyBalanceType;
  // Three outcomes: the number 1 in any stored form is legacyTrue, another number is legacyFalse,
  // and a value without a number is unknown. Unlike sqlBool, which takes 7 as true, a 2 here is
  // legacyFalse.
  EXPECT_EQ(values::legacyBalanceTypeFromSql(kNull), L::unknown);
  EXPECT_EQ(values::legacyBalanceTypeFromSql(text("1")), L::legacyTrue);
  EXPECT_EQ(values::legacyBalanceTypeFromSql(real(1.0)), L::legacyTrue);
  EXPECT_EQ(values::legacyBalanceTypeFromSql(integer(0)), L::legacyFalse);
  EXPECT_EQ(values::legacyBalanceTypeFromSql(integer(2)), L::legacyFalse);
  EXPECT_EQ(values::legacyBalanceTypeFromSql(text("x")), L::unknown);
}

TEST(GoldReceiptReportCatalogSummary, CountsComeFromTheSummaryMapWithTheirDefaults) {
  struct Case {
    JsonMap summary;
    std::int64_t outputs, actions, commands, exceptions;
  };
  // " 12 " and 12.9 both give 12, while "twelve", null and an array fall back to the default of
  // their own count. A zero is a real count and stays 0 instead of becoming 81.
  forEachCase<Case>(
      {
          {JsonMap::object(), 81, 423, 14, 6},
          {JsonMap::parse(R"({"artifact_output_rows":" 12 ","action_trace_rows":12.9,)"
                          R"("data_command_rows":"twelve","exception_disposition_rows":null})"),
           12, 12, 14, 6},
          {JsonMap::parse(R"({"artifact_output_rows":0,"action_trace_rows":[1]})"), 0, 423, 14, 6},
      },
      [](const Case& c) {
        // Only the summary map varies, because the four counts are worked out from it by the
        // record's methods and are not fields of their own.
        const GoldReceiptReportCatalogSummaryLocalRecord record{.id = "s",
                                                                .tenantId = "t",
                                                                .storeId = "s",
                                                                .branchId = std::nullopt,
                                                                .deviceId = std::nullopt,
                                                                .summary = c.summary,
                                                                .createdAt = {},
                                                                .updatedAt = {}};
        EXPECT_EQ(record.artifactOutputRows(), c.outputs);
        EXPECT_EQ(record.actionTraceRows(), c.actions);
        EXPECT_EQ(record.dataCommandRows(), c.commands);
        EXPECT_EQ(record.exceptionDispositionRows(), c.exceptions);
      });
}

}  // namespace
}  // namespace velmorant
