/*
 * Tests how expense categories, expenses and capital movements are checked, computed and written
 * out as maps. The path for expenses and movements is the same: plain fields go into an input,
 * which trims texts and refuses bad values when it is constructed, and the service turns that
 * input into a draft holding the figures at four decimals. The draft keeps its input, so unrounded
 * and rounded amounts can be compared side by side. Expected maps are whole JSON texts, which pins
 * key order and number format as well as values. Tables of cases carry the limits, and their
 * expected error texts fix which check speaks first.
 */
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "gold_domain/expenses/gold_capital_movement_input.h"
#include "gold_domain/expenses/gold_capital_movement_type.h"
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"
#include "gold_domain/expenses/gold_expense_category.h"
#include "gold_domain/expenses/gold_expense_draft.h"
#include "gold_domain/expenses/gold_expense_input.h"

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
using Service = GoldExpenseCapitalDomainService;

// Gives fields that pass the input's checks, so a test has only the amount to vary. The texts are
// padded with spaces on purpose: a map that shows "Fuel" or "kofi" proves that trimming took
// place.
GoldExpenseInput::Fields expenseFields(double amount) {
  GoldExpenseInput::Fields fields;
  fields.amount = amount;
  fields.categoryName = "  Fuel ";
  fields.description = " Generator diesel ";
  fields.expenseDateText = " 2024-03-05 09:15:00 ";
  fields.currentUser = " kofi ";
  fields.legacyMonthLabel = " March ";
  return fields;
}

// Leaves the amounts at their defaults, which the addition test relies on when it expects 0.0 for
// the payment and expense it never sets. A deduction or addition must therefore set a component
// that counts for it, or the input is refused for a zero total.
GoldCapitalMovementInput::Fields capitalFields(GoldCapitalMovementType type) {
  GoldCapitalMovementInput::Fields fields;
  fields.movementType = type;
  fields.movementDateText = " 2024-03-05 ";
  fields.legacyMonthLabel = " March ";
  fields.legacyYear = 2024;
  return fields;
}

TEST(GoldExpenseCategory, TrimsChecksAndWritesItsMaps) {
  const GoldExpenseCategory category("  Fuel ", " EXP-01 ");
  EXPECT_EQ(category.categoryName(), "Fuel");
  EXPECT_EQ(category.legacyCategoryCode(), "EXP-01");
  // Comparing the encoded text rather than single keys means that a reordered, renamed or added
  // key fails here too.
  EXPECT_EQ(
      json::encode(category.toCategoryContractMap()),
      R"({"contractTable":"gold_expense_categories","legacyTable":"Category",)"
      R"("phase3Mapping":"3H","category_name":"Fuel","legacy_category_code":"EXP-01",)"
      R"("source_form":"frmCategory.frm","source_procedure":"cmdAdd_Click/cmdRefresh_Click"})");
  EXPECT_EQ(json::encode(category.toLegacyCategoryMap()),
            R"({"CategoryName":"Fuel","CategoryCode":"EXP-01"})");

  // An empty shown text means that construction must succeed.
  struct Case {
    QString name;
    QString code;
    QString shown;
  };
  // The first row has both values blank and expects the name to be reported, so the name is
  // checked before the code. Blank errors quote the value as given, spaces included, while the
  // length error quotes it trimmed: " ABCDEFGHIJKLM " is 15 characters raw but is refused for the
  // 13 that remain. The limits themselves, 50 for the name and 12 for the code, are accepted.
  forEachCase<Case>(
      {
          {" ", "", R"(Invalid argument (categoryName): must not be blank: " ")"},
          {QString(51, 'c'), "",
           "Invalid argument (categoryName): must be at most 50 legacy characters: \"" +
               QString(51, 'c') + "\""},
          {QString(50, 'c'), "  ",
           R"(Invalid argument (legacyCategoryCode): must not be blank: "  ")"},
          {"Rent", " ABCDEFGHIJKLM ",
           R"(Invalid argument (legacyCategoryCode): must be at most 12 legacy characters: "ABCDEFGHIJKLM")"},
          {"Rent", "ABCDEFGHIJKL", ""},
      },
      [](const Case& c) {
        EXPECT_EQ(argumentError([&] { GoldExpenseCategory(c.name, c.code); }), c.shown);
      });
}

TEST(GoldExpense, PreparesTheAmountAtFourDecimalsAndKeepsTheInputAsEntered) {
  const GoldExpenseDraft draft =
      Service::prepareExpense(GoldExpenseInput(expenseFields(123.456789)));
  // The comparison is exact, so the rounded amount has to be the very double that the literal
  // 123.4568 gives, with no residue from scaling.
  EXPECT_EQ(draft.amount(), 123.4568);
  EXPECT_EQ(draft.amountText(), "123.4568");
  EXPECT_EQ(draft.input().categoryName(), "Fuel");
  EXPECT_EQ(draft.input().expenseDateText(), "2024-03-05 09:15:00");

  // The input's own map still shows 123.456789. Rounding belongs to the draft, and doing it in the
  // input would lose the entered amount.
  EXPECT_EQ(
      json::encode(draft.input().toInputContractMap()),
      R"({"phase3Mapping":"3H","legacyTable":"Expenditure","contractTable":"gold_expenses",)"
      R"("sourceForm":"frmExpenditure.frm","sourceProcedure":"SaveMe","amount":123.456789,)"
      R"("categoryName":"Fuel","description":"Generator diesel",)"
      R"("expenseDateText":"2024-03-05 09:15:00","currentUser":"kofi","legacyMonthLabel":"March"})");
  // From here on the amount is the rounded 123.4568, in the contract map and in the legacy map
  // alike.
  EXPECT_EQ(json::encode(draft.toExpenseContractMap()),
            R"({"contractTable":"gold_expenses","legacyTable":"Expenditure","phase3Mapping":"3H",)"
            R"("amount":123.4568,"category_name":"Fuel","description":"Generator diesel",)"
            R"("expense_date":"2024-03-05 09:15:00","created_by_legacy_user":"kofi",)"
            R"("legacy_month_label":"March","source_form":"frmExpenditure.frm",)"
            R"("source_procedure":"SaveMe","capital_effect":"EXPENSE_CASH_OUTFLOW_CANDIDATE"})");
  EXPECT_EQ(json::encode(draft.toLegacyExpenditureMap()),
            R"({"mAmount":123.4568,"CatName":"Fuel","TransDescript":"Generator diesel",)"
            R"("mDate":"2024-03-05 09:15:00","CurrentUser":"kofi","MyMonth":"March"})");
  // The counts 12 and 6 are the numbers of keys in the two maps checked just above, so a key added
  // to either of them has to be reflected here.
  EXPECT_EQ(
      json::encode(draft.toAuditMap()),
      R"({"sourceEvidence":"Phase 3H expense/capital field map and balance rule )"
      R"(3H-EXPENSE-WRITE; VB6 frmExpenditure.frm SaveMe writes Expenditure fields only.",)"
      R"("contractFields":12,"legacyFields":6,"capitalPostingStatus":"NOT_AUTO_POSTED_IN_4G; )"
      R"(CapitalDetails posting belongs to explicit capital movement contract."})");

  struct Case {
    double amount;
    double rounded;
    QString text;
  };
  // 1.00004999 falls short of the tie and drops to 1.0000. The last row guards large amounts:
  // doubles near 1e15 are 0.125 apart, so the half is held exactly, but multiplying by 10000 gives
  // about 1e19, more than a signed 64-bit integer can hold. Rounding by way of such an integer
  // would break this row.
  forEachCase<Case>(
      {
          {0, 0, "0.0000"},
          {0.00005, 0.0001, "0.0001"},  // the exact binary value lies above the tie
          {2.00005, 2.0, "2.0000"},     // its exact binary value lies just below the tie
          {1.00004999, 1.0, "1.0000"},
          {1e15 + 0.5, 1e15 + 0.5, "1000000000000000.5000"},
      },
      [](const Case& c) {
        const GoldExpenseDraft d =
            Service::prepareExpense(GoldExpenseInput(expenseFields(c.amount)));
        EXPECT_EQ(d.amount(), c.rounded);
        EXPECT_EQ(d.amountText(), c.text);
      });
}

TEST(GoldExpense, ChecksFieldsInOrder) {
  using F = GoldExpenseInput::Fields;
  // Each field starts out wrong, so the error that appears shows which check ran first among those
  // still failing.
  F bad;
  bad.amount = -0.01;
  bad.categoryName = " ";
  bad.description = QString(101, 'd');
  // 2023 is not a leap year, so the text has a valid shape but names no real day. The replacement
  // in the table, 2024-02-29, does exist.
  bad.expenseDateText = "2023-02-29";
  bad.currentUser = "";
  bad.legacyMonthLabel = QString(16, 'm');
  // Each row pairs the expected error with the change that clears it and exposes the next one. The
  // amount is reported last although it is wrong from the start. Its changes first swap one bad
  // value for another, from -0.01 to NaN to infinity, to send three kinds of bad number through
  // the same check before 0 is accepted. The text replacements sit at the limits of 50, 100 and 15
  // characters.
  expectChecksInOrder<GoldExpenseInput>(
      bad,
      {
          {R"(Invalid argument (categoryName): must not be blank: " ")",
           [](F& f) { f.categoryName = QString(50, 'c'); }},
          {"Invalid argument (description): must be at most 100 legacy characters: \"" +
               QString(101, 'd') + "\"",
           [](F& f) { f.description = QString(100, 'd'); }},
          {R"(Invalid argument (expenseDateText): must be a parseable legacy or ISO-8601 date/time text: "2023-02-29")",
           [](F& f) { f.expenseDateText = "2024-02-29"; }},
          {R"(Invalid argument (currentUser): must not be blank: "")",
           [](F& f) { f.currentUser = "admin"; }},
          {"Invalid argument (legacyMonthLabel): must be at most 15 legacy characters: \"" +
               QString(16, 'm') + "\"",
           [](F& f) { f.legacyMonthLabel = QString(15, 'm'); }},
          {"Invalid argument (amount): must be finite and greater than or equal to zero: -0.01",
           [](F& f) { f.amount = kNaN; }},
          {"Invalid argument (amount): must be finite and greater than or equal to zero: NaN",
           [](F& f) { f.amount = kInfinity; }},
          {"Invalid argument (amount): must be finite and greater than or equal to zero: Infinity",
           [](F& f) { f.amount = 0; }},
      });
}

TEST(GoldCapitalMovementType, CarriesItsRuleFields) {
  // The details flag says whether a type also writes a capital details row. The later tests see
  // its effect as movement maps that are present or absent.
  struct Case {
    GoldCapitalMovementType type;
    QString name;
    QString ruleId;
    QString procedure;
    QString table;
    GoldCapitalBalanceOperation operation;
    bool details;
  };
  using T = GoldCapitalMovementType;
  using O = GoldCapitalBalanceOperation;
  // Initialization stands apart: it targets the state table, sets the balance instead of adjusting
  // it, and writes no details. The other two share the movements table and differ in the direction
  // of the balance operation.
  forEachCase<Case>(
      {
          {T::initialization, "initialization", "3H-CAPITAL-INITIAL", "MyCapital",
           "gold_capital_state", O::setInitialCapital, false},
          {T::deduction, "deduction", "3H-CAPITAL-DEDUCTION", "MyDeduction",
           "gold_capital_movements", O::subtractPaymentBuyingExpense, true},
          {T::addition, "addition", "3H-CAPITAL-ADDITION", "MyAddition", "gold_capital_movements",
           O::addPaymentSellingProfit, true},
      },
      [](const Case& c) {
        const GoldCapitalMovementTypeFields& fields = goldCapitalMovementTypeFields(c.type);
        EXPECT_EQ(goldCapitalMovementTypeName(c.type), c.name);
        EXPECT_EQ(goldCapitalMovementTypeText(c.type), "GoldCapitalMovementType." + c.name);
        EXPECT_EQ(fields.ruleId, c.ruleId);
        EXPECT_EQ(fields.sourceForm, "frmCapital.frm");
        EXPECT_EQ(fields.sourceProcedure, c.procedure);
        EXPECT_EQ(fields.contractTable, c.table);
        EXPECT_EQ(fields.balanceOperation, c.operation);
        EXPECT_EQ(fields.writesCapitalDetails, c.details);
        // Reading the name back must give the same type, so names and types have to stay in step
        // when a type is added.
        EXPECT_EQ(goldCapitalMovementTypeFromName(c.name), c.type);
      });
  EXPECT_EQ(goldCapitalBalanceOperationName(O::subtractPaymentBuyingExpense),
            "subtractPaymentBuyingExpense");
  // Stored names are matched exactly; anything else reads as the first value.
  EXPECT_EQ(goldCapitalMovementTypeFromName(QString("Addition")), T::initialization);
  // A leading space is enough to miss the match, since names are not trimmed here as the input
  // texts are. No error is raised for an unknown name.
  EXPECT_EQ(goldCapitalMovementTypeFromName(QString(" addition")), T::initialization);
  EXPECT_EQ(goldCapitalMovementTypeFromName(std::nullopt), T::initialization);
}

TEST(GoldCapitalMovement, ComputesTheCurrentCapitalByTheTypesBalanceOperation) {
  using T = GoldCapitalMovementType;
  // The rows are filled by position, so the order of these members decides which amount each
  // number stands for. Reordering them would silently change the cases, as the seven amounts share
  // one type.
  struct Case {
    T type;
    double initial, opening, payment, buying, expense, selling, profit;
    QString text;
    double after;
  };
  // A deduction takes payment, buying and expense from the opening capital: 10000 - 1000 - 2500.5
  // = 6499.5. An addition adds payment, selling and profit to it: 10000 + 0 + 3000 + 250.25 =
  // 13250.25. Payment thus counts in both, with opposite signs. A deduction may exceed the opening
  // capital, as 100 - 150 = -50 shows. In the last row each 0.00004 becomes 0.0000 before it is
  // subtracted, leaving 1.0000; summing first would take off 0.00012 and give 0.9999.
  forEachCase<Case>(
      {
          // The opening capital plays no part in an initialization.
          {T::initialization, 50000.123456, 777, 5, 5, 5, 5, 5, "50000.1235", 50000.1235},
          {T::deduction, 0, 10000, 1000, 2500.5, 0, 0, 0, "6499.5000", 6499.5},
          // Selling and profit play no part in a deduction.
          {T::deduction, 0, 100, 0, 0, 150, 40, 40, "-50.0000", -50},
          // Buying and expense play no part in an addition.
          {T::addition, 0, 10000, 0, 999, 888, 3000, 250.25, "13250.2500", 13250.25},
          // Exact at 4 decimals: no 0.30000000000000004.
          {T::addition, 0, 0.1, 0.2, 0, 0, 0, 0, "0.3000", 0.3},
          // Each operand is fixed to 4 decimals before it is added: 0.0001 + 0.0001.
          {T::addition, 0, 0.00005, 0.00005, 0, 0, 0, 0, "0.0002", 0.0002},
          {T::deduction, 0, 1, 0.00004, 0.00004, 0.00004, 0, 0, "1.0000", 1},
      },
      [](const Case& c) {
        GoldCapitalMovementInput::Fields fields = capitalFields(c.type);
        fields.initialCapitalAmount = c.initial;
        fields.openingCurrentCapital = c.opening;
        fields.paymentAmount = c.payment;
        fields.buyingAmount = c.buying;
        fields.expenseAmount = c.expense;
        fields.sellingAmount = c.selling;
        fields.profitAmount = c.profit;
        const GoldCapitalMovementDraft draft =
            Service::prepareCapitalMovement(GoldCapitalMovementInput(fields));
        EXPECT_EQ(draft.currentCapitalAfterText(), c.text);
        // Checked without tolerance, so adding the amounts as plain doubles would fail on the 0.1
        // + 0.2 row.
        EXPECT_EQ(draft.currentCapitalAfter(), c.after);
      });
}

TEST(GoldCapitalMovement, InitializationWritesTheCapitalStateOnly) {
  GoldCapitalMovementInput::Fields fields = capitalFields(GoldCapitalMovementType::initialization);
  fields.initialCapitalAmount = 50000.123456;
  // A negative opening capital is allowed. It is set here to show that it is carried into the
  // state map without affecting the result.
  fields.openingCurrentCapital = -20;
  const GoldCapitalMovementDraft draft =
      Service::prepareCapitalMovement(GoldCapitalMovementInput(fields));

  // The initial capital appears unrounded as 50000.123456, while the current capital derived from
  // it is rounded to 50000.1235. The two values may therefore differ even though nothing has moved
  // yet.
  EXPECT_EQ(
      json::encode(draft.toCapitalStateContractMap()),
      R"({"contractTable":"gold_capital_state","legacyTable":"Capital","phase3Mapping":"3H",)"
      R"("rule_id":"3H-CAPITAL-INITIAL","initial_capital":50000.123456,)"
      R"("opening_current_capital":-20.0,"current_capital":50000.1235,)"
      R"("legacy_month_label":"March","source_form":"frmCapital.frm","source_procedure":"MyCapital"})");
  EXPECT_EQ(json::encode(draft.toLegacyCapitalMap()),
            R"({"InitialCapital":50000.123456,"CurrentCapital":50000.1235,"MyMonth":"March"})");
  // No details are written for this type, and the absence is expressed as an empty optional, not
  // as an empty map. Callers have to test it before use.
  EXPECT_EQ(draft.toCapitalMovementContractMap(), std::nullopt);
  EXPECT_EQ(draft.toLegacyCapitalDetailsMap(), std::nullopt);
  // The absent maps count as 0 fields. The 10 and 3 are the key counts of the state map and the
  // legacy capital map above.
  EXPECT_EQ(
      json::encode(draft.toAuditMap()),
      R"({"sourceEvidence":"Phase 3H capital balance rule matrix; VB6 frmCapital.frm MyCapital evidence.",)"
      R"("capitalStateFields":10,"legacyCapitalFields":3,"capitalMovementFields":0,)"
      R"("legacyCapitalDetailsFields":0,)"
      R"("blockedAutoCreateTokens":"ExpCategory;OverTime;CapitalDetails.TithMonth;Expenditure.SRC"})");
}

TEST(GoldCapitalMovement, AdditionWritesTheCapitalStateAndItsDetails) {
  GoldCapitalMovementInput::Fields fields = capitalFields(GoldCapitalMovementType::addition);
  fields.initialCapitalAmount = 9;  // carried in the input map only
  fields.openingCurrentCapital = 10000;
  // Buying does not count in an addition, but it is set so that the maps can show it being
  // recorded all the same. The result stays 10000 + 3000 + 250.25 = 13250.25, with no trace of the
  // 1.5.
  fields.buyingAmount = 1.5;
  fields.sellingAmount = 3000;
  fields.profitAmount = 250.25;
  const GoldCapitalMovementDraft draft =
      Service::prepareCapitalMovement(GoldCapitalMovementInput(fields));

  EXPECT_EQ(
      json::encode(draft.input().toInputContractMap()),
      R"({"phase3Mapping":"3H","movementType":"addition","ruleId":"3H-CAPITAL-ADDITION",)"
      R"("legacyCapitalTable":"Capital","legacyCapitalDetailsTable":"CapitalDetails",)"
      R"("sourceForm":"frmCapital.frm","sourceProcedure":"MyAddition",)"
      R"("initialCapitalAmount":9.0,"openingCurrentCapital":10000.0,"paymentAmount":0.0,)"
      R"("buyingAmount":1.5,"expenseAmount":0.0,"sellingAmount":3000.0,"profitAmount":250.25,)"
      R"("movementDateText":"2024-03-05","legacyMonthLabel":"March","legacyYear":2024})");
  // The initial capital is null here even though the input holds 9: only an initialization passes
  // it on. Null keeps "not set by this movement" distinct from an initial capital of zero.
  EXPECT_EQ(
      json::encode(draft.toCapitalStateContractMap()),
      R"({"contractTable":"gold_capital_state","legacyTable":"Capital","phase3Mapping":"3H",)"
      R"("rule_id":"3H-CAPITAL-ADDITION","initial_capital":null,)"
      R"("opening_current_capital":10000.0,"current_capital":13250.25,)"
      R"("legacy_month_label":"March","source_form":"frmCapital.frm","source_procedure":"MyAddition"})");
  // An assertion that ends the test is needed before the dereference below, because reading an
  // empty optional is undefined behaviour.
  ASSERT_TRUE(draft.toCapitalMovementContractMap().has_value());
  EXPECT_EQ(json::encode(*draft.toCapitalMovementContractMap()),
            R"({"contractTable":"gold_capital_movements","legacyTable":"CapitalDetails",)"
            R"("phase3Mapping":"3H","rule_id":"3H-CAPITAL-ADDITION","movement_type":"addition",)"
            R"("current_capital_after":13250.25,"payment_amount":0.0,"buying_amount":1.5,)"
            R"("expense_amount":0.0,"selling_amount":3000.0,"profit_amount":250.25,)"
            R"("movement_date":"2024-03-05","legacy_month_label":"March","legacy_year":2024,)"
            R"("source_form":"frmCapital.frm","source_procedure":"MyAddition"})");
  EXPECT_EQ(json::encode(draft.toLegacyCapitalMap()),
            R"({"InitialCapital":null,"CurrentCapital":13250.25,"MyMonth":"March"})");
  ASSERT_TRUE(draft.toLegacyCapitalDetailsMap().has_value());
  // The movement's date and year are found in the details maps but not in the capital maps, which
  // carry the month label alone.
  EXPECT_EQ(
      json::encode(*draft.toLegacyCapitalDetailsMap()),
      R"({"CurrentCapital":13250.25,"mPayment":0.0,"mBuying":1.5,"mExpenses":0.0,)"
      R"("mSelling":3000.0,"mProfit":250.25,"mDate":"2024-03-05","MyMonth":"March","MyYear":2024})");
  // With details present, the counts are 16 and 9, again the key counts of the two maps compared
  // above.
  EXPECT_EQ(
      json::encode(draft.toAuditMap()),
      R"({"sourceEvidence":"Phase 3H capital balance rule matrix; VB6 frmCapital.frm MyAddition evidence.",)"
      R"("capitalStateFields":10,"legacyCapitalFields":3,"capitalMovementFields":16,)"
      R"("legacyCapitalDetailsFields":9,)"
      R"("blockedAutoCreateTokens":"ExpCategory;OverTime;CapitalDetails.TithMonth;Expenditure.SRC"})");
}

TEST(GoldCapitalMovement, ChecksFieldsInOrder) {
  using F = GoldCapitalMovementInput::Fields;
  // Starts from a deduction because that type also has a component total to check, which lets the
  // table reach the last check after the single fields are mended.
  F bad = capitalFields(GoldCapitalMovementType::deduction);
  bad.movementDateText = "2024-01-31 24:00";
  bad.legacyMonthLabel = QString(16, 'm');
  bad.initialCapitalAmount = -1;
  bad.openingCurrentCapital = kNaN;
  bad.paymentAmount = -2;
  bad.buyingAmount = kInfinity;
  bad.expenseAmount = -3;
  bad.sellingAmount = -4;
  bad.profitAmount = -5;
  // Too large for a signed 16-bit integer, whose range is -32768 to 32767.
  bad.legacyYear = 40000;
  // Texts are checked first, then the amounts, then the year, and the component total last. The
  // opening capital has a looser rule than the other amounts: it must be finite but may be
  // negative, so -500 clears it. The year is moved from 40000 to -32769 to try both ends before
  // -32768 is accepted. By the time the total is checked, the earlier changes have set the five
  // components to 0, and an expense of 0.01 is enough to pass.
  expectChecksInOrder<GoldCapitalMovementInput>(
      bad,
      {
          {R"(Invalid argument (movementDateText): must be a parseable legacy or ISO-8601 date/time text: "2024-01-31 24:00")",
           [](F& f) { f.movementDateText = "2024-01-31 23:59"; }},
          {"Invalid argument (legacyMonthLabel): must be at most 15 legacy characters: \"" +
               QString(16, 'm') + "\"",
           [](F& f) { f.legacyMonthLabel = "January"; }},
          {"Invalid argument (initialCapitalAmount): must be finite and greater than or equal to "
           "zero: -1.0",
           [](F& f) { f.initialCapitalAmount = 0; }},
          {"Invalid argument (openingCurrentCapital): must be finite: NaN",
           [](F& f) { f.openingCurrentCapital = -kInfinity; }},
          {"Invalid argument (openingCurrentCapital): must be finite: -Infinity",
           [](F& f) { f.openingCurrentCapital = -500; }},
          {"Invalid argument (paymentAmount): must be finite and greater than or equal to zero: "
           "-2.0",
           [](F& f) { f.paymentAmount = 0; }},
          {"Invalid argument (buyingAmount): must be finite and greater than or equal to zero: "
           "Infinity",
           [](F& f) { f.buyingAmount = 0; }},
          {"Invalid argument (expenseAmount): must be finite and greater than or equal to zero: "
           "-3.0",
           [](F& f) { f.expenseAmount = 0; }},
          {"Invalid argument (sellingAmount): must be finite and greater than or equal to zero: "
           "-4.0",
           [](F& f) { f.sellingAmount = 0; }},
          {"Invalid argument (profitAmount): must be finite and greater than or equal to zero: "
           "-5.0",
           [](F& f) { f.profitAmount = 0; }},
          {"Invalid argument (legacyYear): must fit the legacy smallint range: 40000",
           [](F& f) { f.legacyYear = -32769; }},
          {"Invalid argument (legacyYear): must fit the legacy smallint range: -32769",
           [](F& f) { f.legacyYear = -32768; }},
          // Selling and profit do not count toward a deduction.
          {"Invalid argument (deduction component total): must be greater than zero: 0.0",
           [](F& f) { f.expenseAmount = 0.01; }},
      });
}

// The total covers only the amounts that the type's balance operation uses. A deduction with
// selling 5 and profit 5 still totals 0.0, and so does an addition with buying 5 and expense 5.
// Initialization has no such rule and accepts zeros throughout.
TEST(GoldCapitalMovement, NeedsAPositiveComponentTotalByType) {
  using T = GoldCapitalMovementType;
  struct Case {
    T type;
    double payment, buying, expense, selling, profit;
    QString shown;
  };
  forEachCase<Case>(
      {
          {T::initialization, 0, 0, 0, 0, 0, ""},
          {T::deduction, 0, 0, 0, 5, 5,
           "Invalid argument (deduction component total): must be greater than zero: 0.0"},
          {T::deduction, 0, 0.5, 0, 0, 0, ""},
          {T::addition, 0, 5, 5, 0, 0,
           "Invalid argument (addition component total): must be greater than zero: 0.0"},
          {T::addition, 0, 0, 0, 0, 0.25, ""},
          {T::addition, 1, 0, 0, 0, 0, ""},
      },
      [](const Case& c) {
        GoldCapitalMovementInput::Fields fields = capitalFields(c.type);
        fields.paymentAmount = c.payment;
        fields.buyingAmount = c.buying;
        fields.expenseAmount = c.expense;
        fields.sellingAmount = c.selling;
        fields.profitAmount = c.profit;
        // The braces matter: with parentheses this statement would declare a new variable called
        // fields instead of constructing an input from the existing one.
        EXPECT_EQ(argumentError([&] { GoldCapitalMovementInput{fields}; }), c.shown);
      });

  // Initialization is used because it needs no positive component, so the year alone decides
  // whether the input is accepted.
  GoldCapitalMovementInput::Fields year = capitalFields(T::initialization);
  year.legacyYear = 32767;
  EXPECT_EQ(GoldCapitalMovementInput(year).legacyYear(), 32767);
  // One past the upper limit. The error shows 32768 unchanged, so the field itself is wider than
  // the range it is checked against.
  year.legacyYear = 32768;
  EXPECT_EQ(argumentError([&] { GoldCapitalMovementInput{year}; }),
            "Invalid argument (legacyYear): must fit the legacy smallint range: 32768");
}

}  // namespace
}  // namespace velmorant
