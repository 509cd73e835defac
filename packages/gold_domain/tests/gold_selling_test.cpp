/*
 * Follows a gold sale to a supplier from raw entry fields through validation and calculation to
 * the maps that describe each record. Constructing GoldSellingInput validates and normalises the
 * fields, GoldSellingDomainService::prepare turns the input into a draft, and the draft renders
 * contract, legacy, ledger, profit and audit maps. The transaction type decides how the balance is
 * formed, whether ledger maps exist, and whether the legacy transaction row carries transfer and
 * balance. The tests share sellFields as a valid starting point and then change single fields.
 * Validation order and message texts are pinned along with the numbers.
 */
#include "gold_domain/selling/gold_selling_domain_service.h"
#include "gold_domain/selling/gold_selling_input.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"
#include "gold_domain/selling/gold_selling_transaction_type.h"

#include "gold_domain/tests/gold_trade_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace velmorant {
namespace {

using testing::expectEntries;
using testing::forEachCase;
using testing::kInfinity;
using testing::kNaN;
using testing::sellFields;
using testing::shownError;
using SellType = GoldSellingTransactionType;

// Validation happens while the input is constructed, so invalid fields throw ArgumentError before
// the service is reached.
GoldSellingTransactionDraft prepare(const GoldSellingInput::Fields& fields) {
  return GoldSellingDomainService::prepare(GoldSellingInput(fields));
}

TEST(GoldSellingTransactionType, CarriesItsLegacyNamesFlowAndFlags) {
  struct Case {
    SellType type;
    const char* name;
    const char* table;
    const char* form;
    const char* workflow;
    GoldCalculationFlow flow;
    // The flags split the two types: the regular supplier has ledger and master balance effects
    // and nothing kept on the transaction, while the ordinary supplier is the reverse. The map
    // tests below depend on this split.
    bool ledger, master, persists;
  };
  forEachCase<Case>(
      {
          {SellType::supplierGold, "supplierGold", "SupplierGold", "frmSuppliersGold.frm",
           "Supplier gold selling workflow", GoldCalculationFlow::supplierSelling, true, true,
           false},
          {SellType::ordinarySupplierGold, "ordinarySupplierGold", "OrdinarySupplierGold",
           "frmOrdinarySupp.frm", "Ordinary supplier gold selling workflow",
           GoldCalculationFlow::ordinarySupplierSelling, false, false, true},
      },
      [](const Case& c) {
        // Bound by reference, so the field record must outlive this statement block; the lookup is
        // expected to hand out the record for the given type.
        const GoldSellingTransactionTypeFields& fields = goldSellingTransactionTypeFields(c.type);
        EXPECT_EQ(goldSellingTransactionTypeName(c.type), c.name);
        EXPECT_EQ(goldSellingTransactionTypeText(c.type),
                  QStringLiteral("GoldSellingTransactionType.") + c.name);
        // The name must lead back to the same type, because a stored name would otherwise be read
        // as another kind of sale.
        EXPECT_EQ(goldSellingTransactionTypeFromName(c.name), c.type);
        EXPECT_EQ(fields.legacyTransactionTable, c.table);
        EXPECT_EQ(fields.sourceForm, c.form);
        EXPECT_EQ(fields.workflowName, c.workflow);
        EXPECT_EQ(fields.calculationFlow, c.flow);
        EXPECT_EQ(fields.writesSupplierLedger, c.ledger);
        EXPECT_EQ(fields.mutatesSupplierMasterBalance, c.master);
        EXPECT_EQ(fields.persistsTransferAndBalanceOnTransaction, c.persists);
      });
  // Lookup goes by the exact enumerator name. The snake-case spelling is not accepted and yields
  // no value instead of throwing.
  EXPECT_EQ(goldSellingTransactionTypeFromName("supplier_gold"), std::nullopt);
}

// A regular supplier's balance is the opening balance plus the sale at whole
// units, the transfer left out; an ordinary supplier's is the sale minus the
// transfer at two digits, the opening balance ignored.
TEST(GoldSellingDomainService, WorkedExamplesGiveTheLegacySupplierBalance) {
  // The balance is expected both as a double and as text, because the two are exposed separately
  // and the text shows the scale: "10563" for a regular supplier, "12001.78" for an ordinary one.
  struct Case {
    const char* name;
    SellType type;
    double gross, water, rate, transfer, opening;
    const char* amountText;
    double balanceAfter;
    const char* balanceText;
  };
  // The regular rows work out as 8563 + 2000 = 10563, 8563 - 500 = 8063 and 8563 + 2001 = 10564.
  // The ordinary rows are 12501.78 - 500 = 12001.78 and, with 20000.005 first rounded to 20000.01,
  // 12501.78 - 20000.01 = -7498.23. A transfer above the sale is therefore allowed and makes the
  // balance negative.
  forEachCase<Case>(
      {
          {"supplier: the transfer does not reduce the balance", SellType::supplierGold, 55.2, 3.05,
           1250, 100, 2000, "8563", 10563, "10563"},
          {"supplier: negative opening balance", SellType::supplierGold, 55.2, 3.05, 1250, 0, -500,
           "8563", 8063, "8063"},
          {"supplier: opening 2000.5 taken as 2001", SellType::supplierGold, 55.2, 3.05, 1250, 0,
           2000.5, "8563", 10564, "10564"},
          {"ordinary: the opening balance is ignored", SellType::ordinarySupplierGold, 100, 5.5,
           1000, 500, 2000, "12501.78", 12001.78, "12001.78"},
          {"ordinary: transfer above the sale", SellType::ordinarySupplierGold, 100, 5.5, 1000,
           20000.005, 0, "12501.78", -7498.23, "-7498.23"},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // The five numbers are passed by position and are all doubles, so swapping two of them
        // would still compile; the order is gross weight, water, rate, transfer, opening balance.
        const GoldSellingTransactionDraft draft =
            prepare(sellFields(c.type, c.gross, c.water, c.rate, c.transfer, c.opening));
        EXPECT_EQ(draft.calculation().amountDisplay(), c.amountText);
        EXPECT_EQ(draft.supplierBalanceAfter(), c.balanceAfter);
        EXPECT_EQ(draft.supplierBalanceAfterText(), c.balanceText);
      });
}

// Fills the optional fields with values that each prove something in the maps. The padded name
// must come out trimmed, the 80-digit cheque number sits exactly on its length limit, the tab-only
// description must become null, and source code 9 differs from the default 4 so that the two
// source codes cannot be confused.
GoldSellingInput::Fields fullFields(SellType type, double transfer) {
  // Reuses measurements from the worked examples, so the sale amounts are already known: 8563 for
  // the regular supplier and 12501.78 for the ordinary one. The opening balance is 2000 in both,
  // which lets the ordinary case show that it is left out.
  GoldSellingInput::Fields f = type == SellType::supplierGold
                                   ? sellFields(type, 55.2, 3.05, 1250, transfer, 2000)
                                   : sellFields(type, 100, 5.5, 1000, transfer, 2000);
  f.partyDisplayName = QStringLiteral(" Kofi Boateng ");
  f.chequeNo = QString(80, '7');
  f.recipient = QStringLiteral("Front desk");
  f.description = QStringLiteral("\t");
  f.legacySourceCode = 9;
  return f;
}

// One draft feeds every map below, so the same sale can be compared across them: amount 8563,
// transfer 100 and balance 10563, each present or null depending on the record.
TEST(GoldSellingDraftMaps, RegularSupplierWritesBothLedgerMapsAndNoTransferOnTheTransaction) {
  const GoldSellingTransactionDraft draft = prepare(fullFields(SellType::supplierGold, 100));
  const QString cheque(80, '7');
  // This map echoes the entered values after normalising, before any calculation, next to the
  // type's own names and flags. The profit source code was never set and appears as its default 4,
  // while the ordinary source code shows the given 9.
  expectEntries(draft.input().toInputContractMap(),
                {
                    {"phase3Mapping", "3E"},
                    {"transactionType", "supplierGold"},
                    {"legacyTransactionTable", "SupplierGold"},
                    {"sourceForm", "frmSuppliersGold.frm"},
                    {"workflowName", "Supplier gold selling workflow"},
                    {"writesSupplierLedger", true},
                    {"mutatesSupplierMasterBalance", true},
                    {"persistsTransferAndBalanceOnTransaction", false},
                    {"legacySupplierCode", "S-010"},
                    {"partyDisplayName", "Kofi Boateng"},
                    {"grossWeightGrams", 55.2},
                    {"waterDeduction", 3.05},
                    {"sellRate", 1250.0},
                    {"transferOrPaymentAmount", 100.0},
                    {"transactionAtText", "2024-03-06 09:00:00"},
                    {"openingSupplierBalance", 2000.0},
                    {"paymentMode", "Cheque"},
                    {"chequeNo", json::text(cheque)},
                    {"recipient", "Front desk"},
                    {"description", nullptr},
                    {"amountBoughtForProfit", nullptr},
                    {"legacySourceCode", 9},
                    {"legacyProfitSourceCode", 4},
                });
  // The derived values follow from one another: 22.13 carats at 1250 for 23 carats gives 1202.72,
  // and that times 7.12 is about 8563.37, held at whole units as 8563. The contract row keeps the
  // transfer and the balance even though the legacy row leaves them empty; the write status entry
  // records that difference.
  expectEntries(draft.toTransactionContractMap(),
                {
                    {"contractTable", "gold_selling_transactions"},
                    {"legacyTable", "SupplierGold"},
                    {"phase3Mapping", "3E"},
                    {"legacy_supplier_code", "S-010"},
                    {"party_display_name", "Kofi Boateng"},
                    {"gross_weight_grams", 55.2},
                    {"water_deduction", 3.05},
                    {"weight_lbs", 7.12},
                    {"pure_carat_value", 22.13},
                    {"sell_rate", 1250.0},
                    {"effective_gold_value", 1202.72},
                    {"selling_amount", 8563.0},
                    {"transfer_or_payment_amount", 100.0},
                    {"transaction_at", "2024-03-06 09:00:00"},
                    {"supplier_balance_after", 10563.0},
                    {"karat", 18.09},
                    {"legacy_transfer_balance_write_status",
                     "NOT_WRITTEN_BY_FRMSUPPLIERSGOLD_COMMENTED_LINES"},
                });
  // The missing values here are what the legacy transaction map below shows as null under
  // mTransfer and mBalance.
  EXPECT_EQ(draft.legacyTransactionTransferValue(), std::nullopt);
  EXPECT_EQ(draft.legacyTransactionBalanceValue(), std::nullopt);
  // The two unwritten columns stay in the map as null instead of being dropped, so the row has 13
  // entries for either type of supplier.
  expectEntries(draft.toLegacyTransactionMap(), {
                                                    {"CustomerCode", "S-010"},
                                                    {"CustomerName", "Kofi Boateng"},
                                                    {"WGrms", 55.2},
                                                    {"WaterD", 3.05},
                                                    {"Wlbs", 7.12},
                                                    {"Pcarat", 22.13},
                                                    {"mRate", 1250.0},
                                                    {"mEffective", 1202.72},
                                                    {"mAmount", 8563.0},
                                                    {"mTransfer", nullptr},
                                                    {"mDate", "2024-03-06 09:00:00"},
                                                    {"mBalance", nullptr},
                                                    {"Karat", 18.09},
                                                });
  const std::optional<JsonMap> ledger = draft.toSupplierLedgerContractMap();
  // A fatal check is needed because the next statement dereferences the optional; ASSERT_TRUE
  // leaves the test if it is empty.
  ASSERT_TRUE(ledger.has_value());
  // The ledger row is where a regular supplier's transfer of 100 is recorded. The balance beside
  // it is still 2000 + 8563 = 10563, so a reader must not expect the amount, the transfer and the
  // balance in this row to add up.
  expectEntries(*ledger, {
                             {"contractTable", "gold_supplier_ledger_entries"},
                             {"legacyTable", "MasterFileSupplier"},
                             {"phase3Mapping", "3E"},
                             {"legacy_supplier_code", "S-010"},
                             {"supplier_display_name", "Kofi Boateng"},
                             {"ledger_amount", 8563.0},
                             {"ledger_transfer_amount", 100.0},
                             {"ledger_entry_at", "2024-03-06 09:00:00"},
                             {"balance_after", 10563.0},
                             {"legacy_source_code", 9},
                             {"payment_mode", "Cheque"},
                             {"cheque_no", json::text(cheque)},
                             {"recipient", "Front desk"},
                             {"description", nullptr},
                         });
  const std::optional<JsonMap> legacyLedger = draft.toLegacySupplierLedgerMap();
  ASSERT_TRUE(legacyLedger.has_value());
  // Carries the same sale under the legacy column names. The legacy source code lands in SRC as 9,
  // whereas SRC in the profit row below holds the profit code 4.
  expectEntries(*legacyLedger, {
                                   {"CustomerCode", "S-010"},
                                   {"CustomerName", "Kofi Boateng"},
                                   {"mAmount", 8563.0},
                                   {"mTransfer", 100.0},
                                   {"mDate", "2024-03-06 09:00:00"},
                                   {"mBalance", 10563.0},
                                   {"SRC", 9},
                                   {"ModeOfPayment", "Cheque"},
                                   {"ChequeNo", json::text(cheque)},
                                   {"Recipient", "Front desk"},
                                   {"Descript", nullptr},
                               });
  // No purchase amount was supplied, so the amount is null and the status text says where it is to
  // come from. Null is kept apart from zero, which is a valid purchase amount.
  expectEntries(draft.toSellingProfitContractMap(),
                {
                    {"contractTable", "gold_profit_entries"},
                    {"legacyTable", "CalcProfit"},
                    {"phase3Mapping", "3E"},
                    {"amount_bought", nullptr},
                    {"amount_bought_status", "CARRIED_FROM_4D_BUYING_DOMAIN_SERVICE_WHEN_MATCHED"},
                    {"amount_sold", 8563.0},
                    {"profit_entry_at", "2024-03-06 09:00:00"},
                    {"legacy_profit_source_code", 4},
                });
  expectEntries(draft.toLegacyProfitMap(), {
                                               {"mAmtBought", nullptr},
                                               {"mAmtSold", 8563.0},
                                               {"mDate", "2024-03-06 09:00:00"},
                                               {"SRC", 4},
                                           });
  // Each count is the number of entries in the matching map above, with null entries and the
  // table-name entries included. Adding or removing a key in one of those maps therefore changes a
  // number here as well.
  expectEntries(draft.toAuditMap(),
                {
                    {"sourceEvidence",
                     "Phase 3E selling field map; Phase 3E calculation-balance matrix; 4B "
                     "GoldCalculationKernel; VB6 frmSuppliersGold.SaveMe lines 727-783; VB6 "
                     "frmOrdinarySupp.CalcBal lines 771-776"},
                    {"transactionContractRows", 17},
                    {"legacyTransactionRows", 13},
                    {"supplierLedgerContractRows", 14},
                    {"legacySupplierLedgerRows", 11},
                    {"profitContractRows", 8},
                    {"legacyProfitRows", 4},
                    {"calculation", draft.calculation().toMap()},
                });
}

// The sale less the transfer, 12501.78 - 500 = 12001.78, is now written to the transaction itself.
// The opening balance of 2000 set by fullFields has no effect on it.
TEST(GoldSellingDraftMaps, OrdinarySupplierKeepsTransferAndBalanceOnTheTransactionOnly) {
  GoldSellingInput::Fields f = fullFields(SellType::ordinarySupplierGold, 500);
  // Supplying the purchase amount switches the profit maps from null to the amount, and the
  // contract map's status text changes with it.
  f.amountBoughtForProfit = 11000.5;
  const GoldSellingTransactionDraft draft = prepare(f);
  EXPECT_EQ(draft.legacyTransactionTransferValue(), 500.0);
  EXPECT_EQ(draft.legacyTransactionBalanceValue(), 12001.78);

  // Only the entries that depend on the type or on the purchase amount are looked at; the full set
  // of keys is checked in the regular supplier's test.
  const JsonMap input = draft.input().toInputContractMap();
  EXPECT_EQ(input["transactionType"], "ordinarySupplierGold");
  EXPECT_EQ(input["writesSupplierLedger"], false);
  EXPECT_EQ(input["mutatesSupplierMasterBalance"], false);
  EXPECT_EQ(input["persistsTransferAndBalanceOnTransaction"], true);
  EXPECT_EQ(input["amountBoughtForProfit"], 11000.5);

  // The amount again follows from the rows beside it: 22.29 carats at 1000 for 23 carats gives
  // 969.13, and 969.13 * 12.9 is 12501.78 at two digits. This flow keeps two decimals where the
  // regular supplier's keeps none.
  expectEntries(
      draft.toTransactionContractMap(),
      {
          {"contractTable", "gold_selling_transactions"},
          {"legacyTable", "OrdinarySupplierGold"},
          {"phase3Mapping", "3E"},
          {"legacy_supplier_code", "S-010"},
          {"party_display_name", "Kofi Boateng"},
          {"gross_weight_grams", 100.0},
          {"water_deduction", 5.5},
          {"weight_lbs", 12.9},
          {"pure_carat_value", 22.29},
          {"sell_rate", 1000.0},
          {"effective_gold_value", 969.13},
          {"selling_amount", 12501.78},
          {"transfer_or_payment_amount", 500.0},
          {"transaction_at", "2024-03-06 09:00:00"},
          {"supplier_balance_after", 12001.78},
          {"karat", 18.18},
          {"legacy_transfer_balance_write_status", "PERSISTED_BY_ORDINARY_SUPPLIER_CALCBAL"},
      });
  const JsonMap legacy = draft.toLegacyTransactionMap();
  EXPECT_EQ(legacy["mTransfer"], 500.0);
  EXPECT_EQ(legacy["mBalance"], 12001.78);
  // An ordinary supplier has no ledger record at all, which is reported as an absent map and not
  // as an empty one. A caller has to test the optional before using it.
  EXPECT_EQ(draft.toSupplierLedgerContractMap(), std::nullopt);
  EXPECT_EQ(draft.toLegacySupplierLedgerMap(), std::nullopt);

  const JsonMap profit = draft.toSellingProfitContractMap();
  EXPECT_EQ(profit["amount_bought"], 11000.5);
  EXPECT_EQ(profit["amount_bought_status"], "SUPPLIED_BY_MATCHED_BUYING_CONTEXT");
  EXPECT_EQ(profit["amount_sold"], 12501.78);
  EXPECT_EQ(draft.toLegacyProfitMap()["mAmtBought"], 11000.5);

  const JsonMap audit = draft.toAuditMap();
  EXPECT_EQ(audit["transactionContractRows"], 17);
  EXPECT_EQ(audit["legacyTransactionRows"], 13);
  // Absent ledger maps count as 0 rows, while the transaction and profit counts stay the same as
  // for a regular supplier because their keys do not depend on the type.
  EXPECT_EQ(audit["supplierLedgerContractRows"], 0);
  EXPECT_EQ(audit["legacySupplierLedgerRows"], 0);
  EXPECT_EQ(audit["profitContractRows"], 8);
  EXPECT_EQ(audit["legacyProfitRows"], 4);
}

// Normalising happens on construction: required texts lose outer whitespace, and an optional text
// that is blank becomes no value. A negative opening balance is accepted, and a purchase amount of
// exactly 0 is kept as a supplied value. Both source codes fall back to 4.
TEST(GoldSellingInput, StoresTrimmedTextsAndDefaultsTheSourceCodes) {
  GoldSellingInput::Fields f = sellFields(SellType::supplierGold, 55.2, 3.05, 1250, 100, -500);
  f.legacySupplierCode = QStringLiteral(" S-010\t");
  f.chequeNo = QStringLiteral("    ");
  f.amountBoughtForProfit = 0.0;
  const GoldSellingInput input(f);
  EXPECT_EQ(input.legacySupplierCode(), "S-010");
  EXPECT_EQ(input.chequeNo(), std::nullopt);
  EXPECT_EQ(input.openingSupplierBalance(), -500);
  EXPECT_EQ(input.amountBoughtForProfit(), 0.0);
  EXPECT_EQ(input.legacySourceCode(), 4);
  EXPECT_EQ(input.legacyProfitSourceCode(), 4);
  // The entered sell rate becomes rateAt23Carat, and the particle count, which a sale does not
  // enter, is passed as 0. The parentheses around the expected value are required: without them
  // the preprocessor would split the macro's arguments at the commas inside the braces.
  EXPECT_EQ(input.toCalculationInput(),
            (GoldCalculationInput{.flow = GoldCalculationFlow::supplierSelling,
                                  .grossWeightGrams = 55.2,
                                  .waterDeduction = 3.05,
                                  .rateAt23Carat = 1250,
                                  .particleCount = 0,
                                  .transferOrPaymentAmount = 100}));
}

// Starts from valid fields and breaks one at a time, so the message can only come from the rule
// under test.
TEST(GoldSellingInput, EachRuleFailsWithItsMessage) {
  struct Case {
    std::function<void(GoldSellingInput::Fields&)> change;
    QString shown;
  };
  // Length rows sit one character past the limit: 21 for 20, 51 for 50 and 81 for 80. Source codes
  // must lie within -32768 to 32767, which makes 32768 the first value too large. A bad sell rate
  // is reported as rateAt23Carat, its name in the calculation input, and whole doubles are shown
  // with a decimal, as in -1250.0.
  forEachCase<Case>(
      {
          {[](auto& f) { f.legacySupplierCode = QString(21, 'S'); },
           "Invalid argument (legacySupplierCode): must be at most 20 legacy characters: \"" +
               QString(21, 'S') + "\""},
          {[](auto& f) { f.partyDisplayName = QString(51, 'n'); },
           "Invalid argument (partyDisplayName): must be at most 50 legacy characters: \"" +
               QString(51, 'n') + "\""},
          {[](auto& f) { f.transactionAtText = QString(); },
           R"(Invalid argument (transactionAtText): must not be blank: "")"},
          {[](auto& f) { f.transactionAtText = QStringLiteral("06/03/2024"); },
           "Invalid argument (transactionAtText): must be a parseable legacy or ISO-8601 "
           "date/time text: \"06/03/2024\""},
          {[](auto& f) { f.paymentMode = QStringLiteral("\t"); },
           "Invalid argument (paymentMode): must not be blank: \"\t\""},
          {[](auto& f) { f.chequeNo = QString(81, '7'); },
           "Invalid argument (chequeNo): must be at most 80 legacy characters: \"" +
               QString(81, '7') + "\""},
          {[](auto& f) { f.recipient = QString(51, 'r'); },
           "Invalid argument (recipient): must be at most 50 legacy characters: \"" +
               QString(51, 'r') + "\""},
          {[](auto& f) { f.description = QString(81, 'd'); },
           "Invalid argument (description): must be at most 80 legacy characters: \"" +
               QString(81, 'd') + "\""},
          {[](auto& f) { f.openingSupplierBalance = kNaN; },
           "Invalid argument (openingSupplierBalance): must be finite: NaN"},
          {[](auto& f) { f.amountBoughtForProfit = -0.01; },
           "Invalid argument (amountBoughtForProfit): must be finite and greater than or equal to "
           "zero: -0.01"},
          {[](auto& f) { f.amountBoughtForProfit = kInfinity; },
           "Invalid argument (amountBoughtForProfit): must be finite and greater than or equal to "
           "zero: Infinity"},
          {[](auto& f) { f.legacySourceCode = 32768; },
           "Invalid argument (legacySourceCode): must fit the legacy smallint range: 32768"},
          {[](auto& f) { f.legacyProfitSourceCode = -40000; },
           "Invalid argument (legacyProfitSourceCode): must fit the legacy smallint range: -40000"},
          {[](auto& f) { f.grossWeightGrams = kNaN; },
           "Invalid argument (grossWeightGrams): must be finite and greater than zero: NaN"},
          {[](auto& f) { f.sellRate = -1250; },
           "Invalid argument (rateAt23Carat): must be finite and greater than zero: -1250.0"},
          {[](auto& f) { f.transferOrPaymentAmount = -1; },
           "Invalid argument (transferOrPaymentAmount): must be finite and greater than or equal "
           "to zero: -1.0"},
      },
      [](const Case& c) {
        // Built anew for each row, so a change made by one case cannot carry over into the next.
        GoldSellingInput::Fields f = sellFields(SellType::supplierGold, 55.2, 3.05, 1250, 100, 0);
        c.change(f);
        // The braces matter: GoldSellingInput(f); as a statement would declare a new variable
        // named f instead of constructing an input from the captured fields.
        EXPECT_EQ(shownError<ArgumentError>([&] { GoldSellingInput{f}; }), c.shown);
      });
}

TEST(GoldSellingInput, ValidationStopsAtTheFirstFailureInOrder) {
  // Every field named here is invalid at once, so whichever error appears reveals which rule ran
  // first. The date has a readable shape but a month of 13, and the two source codes lie just
  // outside either end of the smallint range.
  GoldSellingInput::Fields f{.legacySupplierCode = QString(),
                             .partyDisplayName = QString(),
                             .grossWeightGrams = 0,
                             .waterDeduction = -1,
                             .sellRate = 0,
                             .transferOrPaymentAmount = -1,
                             .transactionAtText = QStringLiteral("2024-13-01"),
                             .openingSupplierBalance = kInfinity,
                             .paymentMode = QString(),
                             .chequeNo = QString(81, 'q'),
                             .recipient = QString(51, 'r'),
                             .description = QString(81, 'd'),
                             .amountBoughtForProfit = kNaN,
                             .legacySourceCode = -32769,
                             .legacyProfitSourceCode = 32768};
  // Source of valid values for the required texts; the optional fields are repaired by clearing
  // them instead. It is declared before the steps because their lambdas capture it by reference.
  const GoldSellingInput::Fields good = sellFields(SellType::supplierGold, 55.2, 3.05, 1250, 0, 0);
  // Pairs the name that the error must carry with the repair that lets validation move on to the
  // next rule.
  struct Step {
    const char* field;
    std::function<void(GoldSellingInput::Fields&)> fix;
  };
  // The order of this list is the expectation itself: the texts come first, then the opening
  // balance, the purchase amount and the source codes, and last the values that belong to the
  // calculation. Moving a check in the input's validation means moving its step here.
  const std::vector<Step> steps = {
      {"legacySupplierCode", [&](auto& x) { x.legacySupplierCode = good.legacySupplierCode; }},
      {"partyDisplayName", [&](auto& x) { x.partyDisplayName = good.partyDisplayName; }},
      {"transactionAtText", [&](auto& x) { x.transactionAtText = good.transactionAtText; }},
      {"paymentMode", [&](auto& x) { x.paymentMode = good.paymentMode; }},
      {"chequeNo", [](auto& x) { x.chequeNo.reset(); }},
      {"recipient", [](auto& x) { x.recipient.reset(); }},
      {"description", [](auto& x) { x.description.reset(); }},
      {"openingSupplierBalance", [](auto& x) { x.openingSupplierBalance = 0; }},
      {"amountBoughtForProfit", [](auto& x) { x.amountBoughtForProfit.reset(); }},
      {"legacySourceCode", [](auto& x) { x.legacySourceCode = 4; }},
      {"legacyProfitSourceCode", [](auto& x) { x.legacyProfitSourceCode = 4; }},
      {"grossWeightGrams", [](auto& x) { x.grossWeightGrams = 55.2; }},
      {"waterDeduction", [](auto& x) { x.waterDeduction = 3.05; }},
      {"rateAt23Carat", [](auto& x) { x.sellRate = 1250; }},
      {"transferOrPaymentAmount", [](auto& x) { x.transferOrPaymentAmount = 0; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.field);
    // The error is caught by hand because its name is compared, not its full text. If nothing is
    // thrown, ADD_FAILURE records the miss and the loop goes on; an exception of another type
    // leaves the test and fails it.
    try {
      GoldSellingInput{f};
      ADD_FAILURE() << "no failure";
    } catch (const ArgumentError& error) {
      EXPECT_EQ(error.name(), step.field);
    }
    // The repair comes after the check and stays in f for later rounds, so each round has one
    // invalid field fewer than the one before.
    step.fix(f);
  }
  // With every step applied the input must be accepted, which shows that no rule broken by the
  // starting fields is missing from the list.
  EXPECT_NO_THROW(GoldSellingInput{f});
}

// Two separate calls on one input must give equal drafts, so prepare may not let state from an
// earlier call affect the result. The row also shows that validation limits the entries and not
// the computed amount: this light weight produces a negative sale, and a draft is still made.
TEST(GoldSellingDomainService, SameInputGivesTheSameDraft) {
  const GoldSellingInput input(
      sellFields(SellType::ordinarySupplierGold, 9.877, 1, 1000, 10.005, 0));
  const GoldSellingTransactionDraft first = GoldSellingDomainService::prepare(input);
  EXPECT_EQ(first, GoldSellingDomainService::prepare(input));
  // -188.85 - 10.01 (10.005 rounded half away from zero to two digits).
  EXPECT_EQ(first.supplierBalanceAfterText(), "-198.86");
}

}  // namespace
}  // namespace velmorant
