/*
 * Checks gold buying from raw fields to the maps a prepared draft gives out. Field sets come from
 * buyFields, GoldBuyingInput trims and validates them in its constructor, and
 * GoldBuyingDomainService::prepare turns a valid input into a draft holding the calculation and
 * the new customer balance. Bad fields therefore surface as an ArgumentError before the service
 * runs, while a failure in the calculation surfaces from prepare as a StateError. The map tests
 * share one fixture draft, so the same amounts can be followed through the transaction, ledger,
 * profit and audit maps.
 */
#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/buying/gold_buying_input.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/buying/gold_buying_transaction_type.h"

#include "gold_domain/tests/gold_trade_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace velmorant {
namespace {

using testing::buyFields;
using testing::expectEntries;
using testing::forEachCase;
using testing::kInfinity;
using testing::kNaN;
using testing::shownError;
using BuyType = GoldBuyingTransactionType;

// Building the input is what validates the fields, so an ArgumentError can leave this helper
// before the service is reached. The service call has to be qualified, because the plain name
// would find this function.
GoldBuyingTransactionDraft prepare(const GoldBuyingInput::Fields& fields) {
  return GoldBuyingDomainService::prepare(GoldBuyingInput(fields));
}

// Pins the fixed strings and the calculation flow tied to both buying types. The name is checked
// in both directions, so a renamed type must still be found again from its own name.
TEST(GoldBuyingTransactionType, CarriesItsLegacyNamesAndFlow) {
  struct Case {
    BuyType type;
    const char* name;
    const char* table;
    const char* form;
    const char* workflow;
    GoldCalculationFlow flow;
  };
  // Case is given explicitly because a braced list has no type from which a template argument
  // could be deduced.
  forEachCase<Case>(
      {
          {BuyType::customerGold, "customerGold", "CustomerGold", "frmCustomersGold.frm",
           "Customer gold buying workflow", GoldCalculationFlow::customerBuyingWithParticles},
          {BuyType::ordinaryCustomerGold, "ordinaryCustomerGold", "OrdinaryCustomerGold",
           "frmOrdinaryCust.frm", "Ordinary customer gold buying workflow",
           GoldCalculationFlow::ordinaryCustomerBuyingWithParticles},
      },
      [](const Case& c) {
        const GoldBuyingTransactionTypeFields& fields = goldBuyingTransactionTypeFields(c.type);
        EXPECT_EQ(goldBuyingTransactionTypeName(c.type), c.name);
        // The text form is the plain name behind a fixed prefix, for example
        // GoldBuyingTransactionType.customerGold.
        EXPECT_EQ(goldBuyingTransactionTypeText(c.type),
                  QStringLiteral("GoldBuyingTransactionType.") + c.name);
        // The lookup returns an optional. Comparing it with a plain type passes only when a type
        // was found and it is the same one.
        EXPECT_EQ(goldBuyingTransactionTypeFromName(c.name), c.type);
        EXPECT_EQ(fields.legacyTransactionTable, c.table);
        EXPECT_EQ(fields.sourceForm, c.form);
        EXPECT_EQ(fields.workflowName, c.workflow);
        EXPECT_EQ(fields.calculationFlow, c.flow);
      });
  // Lookup is an exact match. CustomerGold is the table name of the same type but differs in its
  // first letter, and the second text has a leading space. Both give nullopt, so the lookup does
  // no trimming, unlike the text fields of GoldBuyingInput.
  EXPECT_EQ(goldBuyingTransactionTypeFromName("CustomerGold"), std::nullopt);
  EXPECT_EQ(goldBuyingTransactionTypeFromName(" customerGold"), std::nullopt);
}

// The customer balance after is taken at the amount's digits (0 for both
// buying flows): the opening balance and the remaining cash balance are each
// rounded half away from zero to whole units before they are added.
TEST(GoldBuyingDomainService, WorkedExamplesGiveTheLegacyCustomerBalance) {
  // The numbers stand in the order in which buyFields takes them. As they are all doubles, the
  // compiler would not notice two of them changing places, so keep both orders in step.
  struct Case {
    const char* name;
    BuyType type;
    double gross, water, rate, particles, transfer, opening;
    const char* weightText;
    double amount;
    // The digits depend on the type: the same amount of 12502 with no transfer shows as 12502 for
    // customerGold but as 12502.00 for ordinaryCustomerGold. The balance text below has no
    // decimals for either type.
    const char* remainingText;
    double balanceAfter;
    const char* balanceText;
  };
  // In the second case, 12502 less a transfer of 2000 leaves 10502, and the opening 1000 makes
  // 11502. The case with opening -100.5 is the one that proves the rounding order: -100.5 becomes
  // -101, and 12502 - 101 = 12401. Adding first would give 12401.5 and round to 12402, and so
  // would rounding the half upwards to -100.
  forEachCase<Case>(
      {
          {"customer gold, no transfer", BuyType::customerGold, 100, 5.5, 1000, 0, 0, 0,  //
           "12.90", 12502, "12502", 12502, "12502"},
          {"customer gold, transfer and opening balance", BuyType::customerGold, 100, 5.5, 1000, 0,
           2000, 1000,  //
           "12.90", 12502, "10502", 11502, "11502"},
          {"ordinary: opening 100.25 taken as 100", BuyType::ordinaryCustomerGold, 100, 5.5, 1000,
           2, 500, 100.25,  //
           "13.16", 12754, "12254.00", 12354, "12354"},
          {"ordinary: remaining 12253.50 taken as 12254", BuyType::ordinaryCustomerGold, 100, 5.5,
           1000, 2, 500.5, 0,  //
           "13.16", 12754, "12253.50", 12254, "12254"},
          {"negative opening half rounds away from zero", BuyType::customerGold, 100, 5.5, 1000, 0,
           0,
           -100.5,  //
           "12.90", 12502, "12502", 12401, "12401"},
          {"opening 0.49 drops out", BuyType::ordinaryCustomerGold, 100, 5.5, 1000, 0, 0, 0.49,  //
           "12.90", 12502, "12502.00", 12502, "12502"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        const GoldBuyingTransactionDraft draft = prepare(
            buyFields(c.type, c.gross, c.water, c.rate, c.particles, c.transfer, c.opening));
        // The weight text covers the particles too: 100 with no particles gives 12.90, and 100
        // with 2 particles gives 13.16. The amount rises with it, from 12502 to 12754 at the same
        // rate.
        EXPECT_EQ(draft.calculation().weightPoundsDisplay(), c.weightText);
        // Exact comparison of doubles is sound for the amount and the balance after, because the
        // expected values are whole numbers that a double holds exactly.
        EXPECT_EQ(draft.calculation().amount(), c.amount);
        EXPECT_EQ(draft.calculation().remainingCashBalanceDisplay(), c.remainingText);
        EXPECT_EQ(draft.customerBalanceAfter(), c.balanceAfter);
        EXPECT_EQ(draft.customerBalanceAfterText(), c.balanceText);
      });
}

// Supplies one prepared draft to the map tests. GoogleTest builds a new fixture object for each
// TEST_F, so the draft is prepared afresh every time and no test can pass a changed one on to the
// next.
class GoldBuyingDraftMaps : public ::testing::Test {
 protected:
  // Static, so it can be called while the fixture is still being constructed without relying on
  // any member. The weights, rate, transfer, opening balance and snapshots all differ from one
  // another, so a map that picks up the wrong one of them shows a wrong number.
  static GoldBuyingInput::Fields fields() {
    GoldBuyingInput::Fields f =
        buyFields(BuyType::ordinaryCustomerGold, 100, 5.5, 1000, 2, 500, 100.25);
    // The blanks around this code and the cheque number are there to be trimmed: the maps must
    // show C-001 and CH-77. The recipient is blanks only and must come out as null.
    f.legacyPartyCode = QStringLiteral("  C-001 ");
    f.chequeNo = QStringLiteral(" CH-77 ");
    f.recipient = QStringLiteral("   ");
    f.description = QStringLiteral("Bangle lot");
    f.goldGramsSnapshot = 98.5;
    f.goldVolumeSnapshot = 5.25;
    return f;
  }
  // Const, so a test can read the draft but not alter it. It is initialised with the fixture, so
  // an exception from validation or from the calculation fails the test before its body starts.
  const GoldBuyingTransactionDraft draft = prepare(fields());
};

// The input map reports what was entered, after trimming, with no calculated weight or amount. The
// opening balance stays 100.25 here, although it counts as 100 in the balance after. The absent
// recipient keeps its key with a null value.
TEST_F(GoldBuyingDraftMaps, InputContractMap) {
  expectEntries(draft.input().toInputContractMap(),
                {
                    {"phase3Mapping", "3D"},
                    {"transactionType", "ordinaryCustomerGold"},
                    {"legacyTransactionTable", "OrdinaryCustomerGold"},
                    {"sourceForm", "frmOrdinaryCust.frm"},
                    {"workflowName", "Ordinary customer gold buying workflow"},
                    {"legacyPartyCode", "C-001"},
                    {"partyDisplayName", "Ama Mensah"},
                    {"grossWeightGrams", 100.0},
                    {"particleCount", 2.0},
                    {"waterDeduction", 5.5},
                    {"buyRate", 1000.0},
                    {"transferOrPaymentAmount", 500.0},
                    {"transactionAtText", "2024-03-05T10:15:00.000Z"},
                    {"legacyReceiptRefNo", "R-1001"},
                    {"openingCustomerBalance", 100.25},
                    {"paymentMode", "Cash"},
                    {"chequeNo", "CH-77"},
                    {"recipient", nullptr},
                    {"description", "Bangle lot"},
                    {"goldGramsSnapshot", 98.5},
                    {"goldVolumeSnapshot", 5.25},
                    {"legacySourceCode", 3},
                    {"legacyProfitSourceCode", 3},
                });
}

// Both maps carry the same 15 values under different keys, and the contract map adds three entries
// naming the tables and the mapping. The balance of 12354 is the amount 12754 less the transfer
// 500, which is 12254, plus the opening 100.25 rounded to 100.
TEST_F(GoldBuyingDraftMaps, TransactionAndLegacyTransactionMaps) {
  expectEntries(draft.toTransactionContractMap(),
                {
                    {"contractTable", "gold_buying_transactions"},
                    {"legacyTable", "OrdinaryCustomerGold"},
                    {"phase3Mapping", "3D"},
                    {"legacy_party_code", "C-001"},
                    {"party_display_name", "Ama Mensah"},
                    {"gross_weight_grams", 100.0},
                    {"particle_count", 2.0},
                    {"water_deduction", 5.5},
                    {"weight_lbs", 13.16},
                    {"pure_carat_value", 22.29},
                    {"buy_rate", 1000.0},
                    {"effective_gold_value", 969.13},
                    {"buying_amount", 12754.0},
                    {"transfer_or_payment_amount", 500.0},
                    {"transaction_at", "2024-03-05T10:15:00.000Z"},
                    {"customer_balance_after", 12354.0},
                    {"karat", 18.18},
                    {"legacy_receipt_ref_no", "R-1001"},
                });
  // These keys must stay as spelled, mixed prefixes included. The values repeat those of the
  // contract map, so a change to one map usually needs the same change in the other.
  expectEntries(draft.toLegacyTransactionMap(), {
                                                    {"CustomerCode", "C-001"},
                                                    {"CustomerName", "Ama Mensah"},
                                                    {"WGrms", 100.0},
                                                    {"mParticles", 2.0},
                                                    {"WaterD", 5.5},
                                                    {"Wlbs", 13.16},
                                                    {"Pcarat", 22.29},
                                                    {"mRate", 1000.0},
                                                    {"mEffective", 969.13},
                                                    {"mAmount", 12754.0},
                                                    {"mTransfer", 500.0},
                                                    {"mDate", "2024-03-05T10:15:00.000Z"},
                                                    {"mBalance", 12354.0},
                                                    {"Karat", 18.18},
                                                    {"RefNo", "R-1001"},
                                                });
}

// The snapshots 98.5 and 5.25 differ from the gross weight of 100 and the pound weight of 13.16,
// so a ledger map that worked them out from the calculation would fail here. The contract map
// again has three more entries than the legacy one, 17 against 14.
TEST_F(GoldBuyingDraftMaps, CustomerLedgerMapsCarryTheSnapshotsAsGiven) {
  expectEntries(draft.toCustomerLedgerContractMap(),
                {
                    {"contractTable", "gold_customer_ledger_entries"},
                    {"legacyTable", "MasterFileCustomer"},
                    {"phase3Mapping", "3D"},
                    {"legacy_customer_code", "C-001"},
                    {"customer_display_name", "Ama Mensah"},
                    {"ledger_amount", 12754.0},
                    {"ledger_transfer_amount", 500.0},
                    {"ledger_entry_at", "2024-03-05T10:15:00.000Z"},
                    {"balance_after", 12354.0},
                    {"legacy_source_code", 3},
                    {"payment_mode", "Cash"},
                    {"cheque_no", "CH-77"},
                    {"recipient", nullptr},
                    {"description", "Bangle lot"},
                    {"legacy_receipt_ref_no", "R-1001"},
                    {"gold_grams_snapshot", 98.5},
                    {"gold_volume_snapshot", 5.25},
                });
  expectEntries(draft.toLegacyCustomerLedgerMap(), {
                                                       {"CustomerCode", "C-001"},
                                                       {"CustomerName", "Ama Mensah"},
                                                       {"mAmount", 12754.0},
                                                       {"mTransfer", 500.0},
                                                       {"mDate", "2024-03-05T10:15:00.000Z"},
                                                       {"mBalance", 12354.0},
                                                       {"SRC", 3},
                                                       {"ModeOfPayment", "Cash"},
                                                       {"ChequeNo", "CH-77"},
                                                       {"Recipient", nullptr},
                                                       {"Descript", "Bangle lot"},
                                                       {"RefNo", "R-1001"},
                                                       {"GGrams", 98.5},
                                                       {"GVolume", 5.25},
                                                   });
}

// A buying draft knows only the bought amount, here 12754. The sold amount is null rather than
// zero, so it cannot be mistaken for a sale of nothing, and the contract map adds a status entry
// saying that the value is deferred. The legacy map has no such entry, but it does carry the
// customer code and name.
TEST_F(GoldBuyingDraftMaps, ProfitMapsLeaveTheSoldSideToTheSale) {
  expectEntries(draft.toBuyingProfitContractMap(),
                {
                    {"contractTable", "gold_profit_entries"},
                    {"legacyTable", "CalcProfit"},
                    {"phase3Mapping", "3D"},
                    {"amount_bought", 12754.0},
                    {"amount_sold", nullptr},
                    {"amount_sold_status", "DEFERRED_TO_4E_SELLING_DOMAIN_SERVICE"},
                    {"profit_entry_at", "2024-03-05T10:15:00.000Z"},
                    {"legacy_profit_source_code", 3},
                });
  expectEntries(draft.toLegacyProfitMap(), {
                                               {"CustomerCode", "C-001"},
                                               {"CustomerName", "Ama Mensah"},
                                               {"mAmtBought", 12754.0},
                                               {"mAmtSold", nullptr},
                                               {"mDate", "2024-03-05T10:15:00.000Z"},
                                               {"SRC", 3},
                                           });
}

// The row counts equal the number of entries expected from the six draft maps in the tests above,
// for example 15 + 3 = 18 for the transaction contract. Adding or removing a key in one of those
// maps means changing its count here too. The calculation entry is compared with the draft's own
// calculation map, so this proves that it is embedded, not that its contents are right.
TEST_F(GoldBuyingDraftMaps, AuditMapCountsEveryMap) {
  expectEntries(draft.toAuditMap(),
                {
                    {"sourceEvidence",
                     "Phase 3D buying field map; Phase 3D calculation-balance matrix; 4B "
                     "GoldCalculationKernel"},
                    {"transactionContractRows", 18},
                    {"legacyTransactionRows", 15},
                    {"customerLedgerContractRows", 17},
                    {"legacyCustomerLedgerRows", 14},
                    {"profitContractRows", 8},
                    {"legacyProfitRows", 6},
                    {"calculation", draft.calculation().toMap()},
                });
}

// Trimming covers tabs as well as spaces, and an optional text made only of blanks is stored as
// absent. The date text is kept in its entered form, with a space between date and time, and is
// not rewritten as ISO text.
TEST(GoldBuyingInput, StoresTrimmedTextsAndDefaultsTheSourceCodes) {
  GoldBuyingInput::Fields f = buyFields(BuyType::customerGold, 100, 5.5, 1000, 0, 0, 0);
  f.partyDisplayName = QStringLiteral("\tAma Mensah  ");
  f.transactionAtText = QStringLiteral(" 2024-01-15 10:30:00 ");
  f.paymentMode = QStringLiteral(" Cash ");
  // Twenty characters is the longest cheque number allowed. The rule test below shows 21 being
  // refused.
  f.chequeNo = QString(20, 'c');
  f.description = QStringLiteral("  ");
  const GoldBuyingInput input(f);
  EXPECT_EQ(input.partyDisplayName(), "Ama Mensah");
  EXPECT_EQ(input.transactionAtText(), "2024-01-15 10:30:00");
  EXPECT_EQ(input.paymentMode(), "Cash");
  EXPECT_EQ(input.chequeNo(), QString(20, 'c'));
  EXPECT_EQ(input.description(), std::nullopt);
  EXPECT_EQ(input.recipient(), std::nullopt);
  EXPECT_EQ(input.legacySourceCode(), 3);
  EXPECT_EQ(input.legacyProfitSourceCode(), 3);

  // Both ends of the 16-bit signed range are accepted. The rule test below refuses the next values
  // outside it, 32768 and -32769.
  f.legacySourceCode = -32768;
  f.legacyProfitSourceCode = 32767;
  const GoldBuyingInput edges(f);
  EXPECT_EQ(edges.legacySourceCode(), -32768);
  EXPECT_EQ(edges.legacyProfitSourceCode(), 32767);

  // The transaction type selects the flow, and the buy rate is passed on as rateAt23Carat. That is
  // why a bad buy rate is later reported under that other name.
  const GoldCalculationInput calc =
      GoldBuyingInput(buyFields(BuyType::ordinaryCustomerGold, 100, 5.5, 1000, 2, 500, 0))
          .toCalculationInput();
  // The outer parentheses are required: the preprocessor does not treat braces as grouping, so the
  // commas in the initialiser would otherwise split it into extra macro arguments.
  EXPECT_EQ(calc,
            (GoldCalculationInput{.flow = GoldCalculationFlow::ordinaryCustomerBuyingWithParticles,
                                  .grossWeightGrams = 100,
                                  .waterDeduction = 5.5,
                                  .rateAt23Carat = 1000,
                                  .particleCount = 2,
                                  .transferOrPaymentAmount = 500}));
}

// Compares whole messages, so the field name, the wording and the shown value are all fixed. Texts
// are shown as entered, blanks included, and whole doubles keep a decimal, as in 0.0. The date
// 2023-02-29 has a valid shape but does not exist, so the calendar is checked too. The 41 digits
// get the length message, which means that length is tested before parsing.
TEST(GoldBuyingInput, EachRuleFailsWithItsMessage) {
  struct Case {
    // std::function lets lambdas of different types share one table. Their auto parameter becomes
    // Fields when they are stored here.
    std::function<void(GoldBuyingInput::Fields&)> change;
    QString shown;
  };
  forEachCase<Case>(
      {
          {[](auto& f) { f.legacyPartyCode = QString(21, 'C'); },
           "Invalid argument (legacyPartyCode): must be at most 20 legacy characters: \"" +
               QString(21, 'C') + "\""},
          {[](auto& f) { f.partyDisplayName = QStringLiteral(" "); },
           R"(Invalid argument (partyDisplayName): must not be blank: " ")"},
          {[](auto& f) { f.transactionAtText = QStringLiteral("2023-02-29"); },
           "Invalid argument (transactionAtText): must be a parseable legacy or ISO-8601 "
           "date/time text: \"2023-02-29\""},
          {[](auto& f) { f.transactionAtText = QString(41, '1'); },
           "Invalid argument (transactionAtText): must be at most 40 legacy characters: \"" +
               QString(41, '1') + "\""},
          {[](auto& f) { f.legacyReceiptRefNo = QStringLiteral("   "); },
           R"(Invalid argument (legacyReceiptRefNo): must not be blank: "   ")"},
          {[](auto& f) { f.legacyReceiptRefNo = QString(81, 'R'); },
           "Invalid argument (legacyReceiptRefNo): must be at most 80 legacy characters: \"" +
               QString(81, 'R') + "\""},
          {[](auto& f) { f.paymentMode = QString(31, 'P'); },
           "Invalid argument (paymentMode): must be at most 30 legacy characters: \"" +
               QString(31, 'P') + "\""},
          {[](auto& f) { f.chequeNo = QString(21, 'Q'); },
           "Invalid argument (chequeNo): must be at most 20 legacy characters: \"" +
               QString(21, 'Q') + "\""},
          {[](auto& f) { f.recipient = QString(51, 'r'); },
           "Invalid argument (recipient): must be at most 50 legacy characters: \"" +
               QString(51, 'r') + "\""},
          {[](auto& f) { f.description = QString(81, 'd'); },
           "Invalid argument (description): must be at most 80 legacy characters: \"" +
               QString(81, 'd') + "\""},
          {[](auto& f) { f.openingCustomerBalance = -kInfinity; },
           "Invalid argument (openingCustomerBalance): must be finite: -Infinity"},
          {[](auto& f) { f.goldGramsSnapshot = kNaN; },
           "Invalid argument (goldGramsSnapshot): must be finite: NaN"},
          {[](auto& f) { f.goldVolumeSnapshot = kInfinity; },
           "Invalid argument (goldVolumeSnapshot): must be finite: Infinity"},
          {[](auto& f) { f.legacySourceCode = 32768; },
           "Invalid argument (legacySourceCode): must fit the legacy smallint range: 32768"},
          {[](auto& f) { f.legacyProfitSourceCode = -32769; },
           "Invalid argument (legacyProfitSourceCode): must fit the legacy smallint range: -32769"},
          {[](auto& f) { f.grossWeightGrams = 0; },
           "Invalid argument (grossWeightGrams): must be finite and greater than zero: 0.0"},
          {[](auto& f) { f.waterDeduction = -1; },
           "Invalid argument (waterDeduction): must be finite and greater than or equal to zero: "
           "-1.0"},
          {[](auto& f) { f.buyRate = 0; },
           "Invalid argument (rateAt23Carat): must be finite and greater than zero: 0.0"},
          {[](auto& f) { f.particleCount = -0.5; },
           "Invalid argument (particleCount): must be finite and greater than or equal to zero: "
           "-0.5"},
          {[](auto& f) { f.transferOrPaymentAmount = kNaN; },
           "Invalid argument (transferOrPaymentAmount): must be finite and greater than or equal "
           "to zero: NaN"},
      },
      [](const Case& c) {
        // Every case starts again from valid fields and breaks one of them, so the message can
        // come only from the rule under test.
        GoldBuyingInput::Fields f = buyFields(BuyType::customerGold, 100, 5.5, 1000, 0, 0, 0);
        c.change(f);
        // The braces matter: written with parentheses, the statement would declare a new variable
        // called f instead of building an input from the captured fields.
        EXPECT_EQ(shownError<ArgumentError>([&] { GoldBuyingInput{f}; }), c.shown);
      });
}

// With every field wrong at once, the failures come one by one in the
// validation order as each field is put right.
TEST(GoldBuyingInput, ValidationStopsAtTheFirstFailureInOrder) {
  // Designated initialisers must follow the declaration order of Fields. That is not the
  // validation order, which is given by the steps below: the weights, rate and transfer are
  // declared early but checked last.
  GoldBuyingInput::Fields f{.legacyPartyCode = QString(),
                            .partyDisplayName = QString(),
                            .grossWeightGrams = -1,
                            .particleCount = -1,
                            .waterDeduction = -1,
                            .buyRate = -1,
                            .transferOrPaymentAmount = -1,
                            .transactionAtText = QStringLiteral("not a date"),
                            .legacyReceiptRefNo = QString(),
                            .openingCustomerBalance = kNaN,
                            .paymentMode = QString(),
                            .chequeNo = QString(21, 'q'),
                            .recipient = QString(51, 'r'),
                            .description = QString(81, 'd'),
                            .goldGramsSnapshot = kNaN,
                            .goldVolumeSnapshot = kNaN,
                            .legacySourceCode = 40000,
                            .legacyProfitSourceCode = 40000};
  // The lambdas below hold this by reference, so it must outlive the list of steps.
  const GoldBuyingInput::Fields good = buyFields(BuyType::customerGold, 100, 5.5, 1000, 0, 0, 0);
  struct Step {
    const char* field;
    std::function<void(GoldBuyingInput::Fields&)> fix;
  };
  // The order of this list is the expectation itself. The texts come first, then the opening
  // balance, snapshots and source codes, and last the five values that feed the calculation.
  // Moving a check in the validation, or adding one, means changing the list at the same place.
  const std::vector<Step> steps = {
      {"legacyPartyCode", [&](auto& x) { x.legacyPartyCode = good.legacyPartyCode; }},
      {"partyDisplayName", [&](auto& x) { x.partyDisplayName = good.partyDisplayName; }},
      {"transactionAtText", [&](auto& x) { x.transactionAtText = good.transactionAtText; }},
      {"legacyReceiptRefNo", [&](auto& x) { x.legacyReceiptRefNo = good.legacyReceiptRefNo; }},
      {"paymentMode", [&](auto& x) { x.paymentMode = good.paymentMode; }},
      {"chequeNo", [](auto& x) { x.chequeNo.reset(); }},
      {"recipient", [](auto& x) { x.recipient.reset(); }},
      {"description", [](auto& x) { x.description.reset(); }},
      {"openingCustomerBalance", [](auto& x) { x.openingCustomerBalance = 0; }},
      {"goldGramsSnapshot", [](auto& x) { x.goldGramsSnapshot = 0; }},
      {"goldVolumeSnapshot", [](auto& x) { x.goldVolumeSnapshot = 0; }},
      {"legacySourceCode", [](auto& x) { x.legacySourceCode = 3; }},
      {"legacyProfitSourceCode", [](auto& x) { x.legacyProfitSourceCode = 3; }},
      {"grossWeightGrams", [](auto& x) { x.grossWeightGrams = 100; }},
      {"waterDeduction", [](auto& x) { x.waterDeduction = 5.5; }},
      {"rateAt23Carat", [](auto& x) { x.buyRate = 1000; }},
      {"particleCount", [](auto& x) { x.particleCount = 0; }},
      {"transferOrPaymentAmount", [](auto& x) { x.transferOrPaymentAmount = 0; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.field);
    try {
      // At this point the fields before this step are valid, while this one and those after it are
      // still wrong. The name in the error therefore shows which check runs next.
      GoldBuyingInput{f};
      ADD_FAILURE() << "no failure";
    } catch (const ArgumentError& error) {
      // An exception of another type is not caught here and ends the test as a failure.
      EXPECT_EQ(error.name(), step.field);
    }
    // The repair must follow the check. Done earlier, it would remove the failure that this step
    // expects, and the error would name the next field.
    step.fix(f);
  }
  // With the 18 fields repaired, nothing may be left to refuse. A new rule that the starting
  // values break, but that has no step, would show up here or earlier as a wrong name.
  EXPECT_NO_THROW(GoldBuyingInput{f});
}

// The first half compares two separate drafts by value, so a draft that depended on the time of
// the call or on state kept between calls would differ.
TEST(GoldBuyingDomainService, SameInputGivesTheSameDraftAndKernelFailuresPassThrough) {
  const GoldBuyingInput input(
      buyFields(BuyType::ordinaryCustomerGold, 100, 5.5, 1000, 2, 500.5, 0));
  EXPECT_EQ(GoldBuyingDomainService::prepare(input), GoldBuyingDomainService::prepare(input));

  // Particles push the weight past 999.99 pounds: the kernel refuses it.
  const GoldBuyingInput heavy(buyFields(BuyType::customerGold, 7749, 5.5, 1000, 1, 0, 0));
  // The service must let the StateError through with its text unchanged, neither turning it into
  // an ArgumentError nor returning a draft with a cut-off weight.
  EXPECT_EQ(shownError<StateError>([&] { GoldBuyingDomainService::prepare(heavy); }),
            "Bad state: VB6 CalcWlbs display bucket overflow for value 1000.000; review before "
            "posting this transaction.");
}

}  // namespace
}  // namespace velmorant
