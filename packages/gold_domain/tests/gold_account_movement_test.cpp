/*
 * Tests customer and supplier account movements from the raw fields to the plan for applying them.
 * Most tests take a valid set of fields from one helper, change a few of them, and pass them
 * through the input's checks and the service's preparation to get a draft. They then compare the
 * draft's balance, its JSON rows and its application plan with exact expected values. The type
 * table, the order of the input checks and the rules that compare rows with the balance have tests
 * of their own. Whole rows are compared as encoded text, so key order, nulls and number format
 * count as part of the expected result.
 */
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "gold_domain/payments/gold_account_movement_input.h"
#include "gold_domain/payments/gold_account_movement_type.h"
#include "gold_domain/payments/gold_payment_debit_application_plan.h"
#include "gold_domain/payments/gold_payment_debit_application_rules.h"
#include "gold_domain/payments/gold_payment_debit_domain_service.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"

#include "support/table_cases.h"

#include "gold_domain/tests/gold_trade_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kInfinity;
using testing::kNaN;
using T = GoldAccountMovementType;

// The shown text of the error of kind E that `action` raises ("" when none).
template <typename E>
QString errorText(const std::function<void()>& action) {
  // Only errors of kind E are turned into text. An error of an unrelated kind leaves the helper
  // and fails the test, so a wrong error class is not mistaken for a wrong message.
  try {
    action();
  } catch (const E& error) {
    return error.displayText();
  }
  return {};
}

// A valid set of fields for the given type, except that customerCreditEditOrDebitEdit still needs
// explicitBalanceAfter. Several texts carry outer blanks and the cheque number is blank
// throughout, so each test that uses them also sees trimming and blank-to-none at work. With the
// opening balance of 100 and the amount of 150, a subtracting type ends at -50 and an adding one
// at 250.
GoldAccountMovementInput::Fields movementFields(T type) {
  GoldAccountMovementInput::Fields fields;
  fields.movementType = type;
  fields.legacyPartyCode = " C001 ";
  fields.partyDisplayName = " Ama Mensah ";
  fields.movementAtText = " 2024-03-05T10:00:00 ";
  fields.paymentMode = " Cash ";
  fields.chequeNo = QString("   ");
  fields.recipient = QString(" Yaw ");
  fields.description = QString("Part payment");
  fields.legacyReferenceNo = QString("R-77");
  fields.movementAmount = 150;
  fields.transferAmount = 20;
  fields.openingBalance = 100;
  fields.goldGramsSnapshot = 12.5;
  fields.goldVolumeSnapshot = 0.75;
  return fields;
}

// Runs the input checks first and the preparation second. An error from either step passes
// straight to the caller.
GoldAccountMovementDraft prepared(const GoldAccountMovementInput::Fields& fields) {
  return GoldPaymentDebitDomainService::prepare(GoldAccountMovementInput(fields));
}

// Pins the constant attributes of each movement type, because source codes, table names and form
// names end up in the rows. It also takes each name there and back between type and text.
TEST(GoldAccountMovementType, CarriesItsLegacyAttributes) {
  using K = GoldAccountMovementPartyKind;
  using O = GoldAccountBalanceOperation;
  struct Case {
    T type;
    QString name, phase, form, procedure, workflow;
    // None for a type that has no party ledger table. That is a separate fact from
    // writesPartyLedger: the customer edit names a table and yet does not write to it.
    std::optional<QString> ledgerTable;
    K kind;
    int code;
    O operation;
    bool writesPartyLedger, requiresExplicit;
  };
  forEachCase<Case>(
      {
          {T::customerPayment, "customerPayment", "3F", "frmDebitCustAcc.frm", "MyPmt",
           "Customer payment workflow", QString("MasterFileCustomer"), K::customer, 1,
           O::subtractAmount, true, false},
          {T::customerDebit, "customerDebit", "3F", "frmDebitCustAcc.frm", "MyDebit",
           "Customer debit workflow", QString("MasterFileCustomer"), K::customer, 3, O::addAmount,
           true, false},
          {T::customerCreditEditOrDebitEdit, "customerCreditEditOrDebitEdit", "3F",
           "frmCreditCustomer.frm;frmEditDebit.frm", "SaveMe",
           "Customer credit/debit edit workflow", QString("MasterFileCustomer"), K::customer, 3,
           O::explicitBalanceAfter, false, true},
          {T::supplierPaymentReceived, "supplierPaymentReceived", "3G", "frmSupplierPmt.frm",
           "MyPmt", "Supplier payment received workflow", QString("MasterFileSupplier"),
           K::supplier, 2, O::subtractAmount, true, false},
          {T::supplierDebit, "supplierDebit", "3G", "frmSupplierPmt.frm", "MyDebit",
           "Supplier debit workflow", QString("MasterFileSupplier"), K::supplier, 4, O::addAmount,
           true, false},
          {T::supplierStandaloneDebit, "supplierStandaloneDebit", "3G", "frmDebitSupplier.frm",
           "SaveMe", "Standalone supplier debit workflow", std::nullopt, K::supplier, 4,
           O::addAmount, false, false},
      },
      [](const Case& c) {
        const GoldAccountMovementTypeFields& f = goldAccountMovementTypeFields(c.type);
        // The contract table, the master table and the two party field names depend on the party
        // kind alone, so they are derived here rather than repeated in each case.
        const bool customer = c.kind == K::customer;
        EXPECT_EQ(goldAccountMovementTypeName(c.type), c.name);
        EXPECT_EQ(goldAccountMovementTypeText(c.type), "GoldAccountMovementType." + c.name);
        // An exact name must give back its own type. This matters because a failed lookup also
        // returns a type, as the checks after the table show.
        EXPECT_EQ(goldAccountMovementTypeFromName(c.name), c.type);
        EXPECT_EQ(f.phase3Mapping, c.phase);
        EXPECT_EQ(f.sourceForm, c.form);
        EXPECT_EQ(f.sourceProcedure, c.procedure);
        EXPECT_EQ(f.workflowName, c.workflow);
        EXPECT_EQ(f.contractTable,
                  customer ? "gold_customer_account_movements" : "gold_supplier_account_movements");
        EXPECT_EQ(f.legacyPartyLedgerTable, c.ledgerTable);
        EXPECT_EQ(f.partyKind, c.kind);
        EXPECT_EQ(f.legacySourceCode, c.code);
        EXPECT_EQ(f.balanceOperation, c.operation);
        EXPECT_EQ(f.writesPartyLedger, c.writesPartyLedger);
        EXPECT_EQ(f.requiresExplicitBalanceAfter, c.requiresExplicit);
        EXPECT_EQ(f.legacyPartyMasterTable(), customer ? "Customers" : "Suppliers");
        EXPECT_EQ(f.partyCodeContractField(),
                  customer ? "legacy_customer_code" : "legacy_supplier_code");
        EXPECT_EQ(f.partyDisplayNameContractField(),
                  customer ? "customer_display_name" : "supplier_display_name");
      });
  // The lookup is case-sensitive and has a fallback: "supplierdebit" lacks the capital D, so it
  // gives customerPayment and not supplierDebit. An absent name gives the same fallback, so a
  // caller cannot tell it from a real customerPayment.
  EXPECT_EQ(goldAccountMovementTypeFromName(QString("supplierdebit")), T::customerPayment);
  EXPECT_EQ(goldAccountMovementTypeFromName(std::nullopt), T::customerPayment);
}

// Proves the order of the checks by starting with a set of fields that is wrong in many places at
// once. Each step expects the first remaining error and then repairs that field alone, so the next
// message shows which check follows. Swapping two checks in the input would break the steps
// concerned.
TEST(GoldAccountMovementInput, ChecksFieldsInOrder) {
  using F = GoldAccountMovementInput::Fields;
  // This type is chosen because it requires a stated balance. The field is left unset here, which
  // lets the steps meet the "is required" error before the one for a value that is not finite.
  F fields = movementFields(T::customerCreditEditOrDebitEdit);
  fields.legacyPartyCode = "  ";
  // The text lengths here are one above their limits: 51 against 50, 31 against 30, 81 against 80
  // and 21 against 20. The repairs below use exactly the limit, so both sides of each bound are
  // covered.
  fields.partyDisplayName = QString(51, 'n');
  // 2024 is a leap year, so 30 February does not exist while the 29th used in the repair does. The
  // check must know the calendar and not just the pattern of digits.
  fields.movementAtText = "2024-02-30";
  fields.paymentMode = QString(31, 'p');
  fields.chequeNo = QString(81, 'c');
  fields.recipient = QString(51, 'r');
  fields.description = QString(81, 'd');
  fields.legacyReferenceNo = QString(21, 'x');
  fields.movementAmount = -0.01;
  fields.transferAmount = kNaN;
  fields.openingBalance = kInfinity;
  fields.goldGramsSnapshot = -kInfinity;
  fields.goldVolumeSnapshot = kNaN;
  // Above 32767, the upper end of a smallint. Its first repair sets -32769, one below the lower
  // end, so the same check is met twice before the override is removed.
  fields.legacySourceCodeOverride = 40000;
  // Builds the quoted form in which an error message shows the refused text.
  const auto longText = [](QChar c, int n) { return "\"" + QString(n, c) + "\""; };
  // The repairs also mark out what is allowed. A movement amount may be 0 but not negative, while
  // the transfer amount, the opening balance, the stated balance and the gold grams accept
  // negative values such as -5, -100 and -1.
  const std::vector<std::pair<QString, std::function<void(F&)>>> steps{
      {R"(Invalid argument (legacyPartyCode): must not be blank: "  ")",
       [](F& f) { f.legacyPartyCode = QString(20, 'c'); }},
      {"Invalid argument (partyDisplayName): must be at most 50 legacy characters: " +
           longText('n', 51),
       [](F& f) { f.partyDisplayName = QString(50, 'n'); }},
      {R"(Invalid argument (movementAtText): must be a parseable legacy or ISO-8601 date/time text: "2024-02-30")",
       [](F& f) { f.movementAtText = "2024-02-29 23:59:59"; }},
      {"Invalid argument (paymentMode): must be at most 30 legacy characters: " + longText('p', 31),
       [](F& f) { f.paymentMode = QString(30, 'p'); }},
      {"Invalid argument (chequeNo): must be at most 80 legacy characters: " + longText('c', 81),
       [](F& f) { f.chequeNo = QString(80, 'c'); }},
      {"Invalid argument (recipient): must be at most 50 legacy characters: " + longText('r', 51),
       [](F& f) { f.recipient = QString(50, 'r'); }},
      {"Invalid argument (description): must be at most 80 legacy characters: " + longText('d', 81),
       [](F& f) { f.description = QString(80, 'd'); }},
      {"Invalid argument (legacyReferenceNo): must be at most 20 legacy characters: " +
           longText('x', 21),
       [](F& f) { f.legacyReferenceNo = QString(20, 'x'); }},
      {"Invalid argument (movementAmount): must be finite and greater than or equal to zero: "
       "-0.01",
       [](F& f) { f.movementAmount = 0; }},
      {"Invalid argument (transferAmount): must be finite: NaN",
       [](F& f) { f.transferAmount = -5; }},
      {"Invalid argument (openingBalance): must be finite: Infinity",
       [](F& f) { f.openingBalance = -100; }},
      {"Invalid argument (explicitBalanceAfter): is required for "
       "customerCreditEditOrDebitEdit: null",
       [](F& f) { f.explicitBalanceAfter = kNaN; }},
      {"Invalid argument (explicitBalanceAfter): must be finite when provided: NaN",
       [](F& f) { f.explicitBalanceAfter = -1; }},
      {"Invalid argument (goldGramsSnapshot): must be finite when provided: -Infinity",
       [](F& f) { f.goldGramsSnapshot = -1; }},
      {"Invalid argument (goldVolumeSnapshot): must be finite when provided: NaN",
       [](F& f) { f.goldVolumeSnapshot = std::nullopt; }},
      {"Invalid argument (legacySourceCodeOverride): must fit the legacy smallint range: 40000",
       [](F& f) { f.legacySourceCodeOverride = -32769; }},
      {"Invalid argument (legacySourceCodeOverride): must fit the legacy smallint range: -32769",
       [](F& f) { f.legacySourceCodeOverride = std::nullopt; }},
  };
  for (const auto& [shown, repair] : steps) {
    // Adds the expected message to any failure inside the loop, which tells the steps apart.
    SCOPED_TRACE(shown.toStdString());
    EXPECT_EQ(errorText<ArgumentError>([&] { GoldAccountMovementInput{fields}; }), shown);
    // Must come after the check, since the step expects the field to be still wrong. The repair
    // also runs when the comparison failed, so one wrong message does not upset the steps after
    // it.
    repair(fields);
  }
  // Constructing the input without an error shows that no unlisted check is left. The code of 20
  // characters must come through uncut.
  const GoldAccountMovementInput input(fields);
  EXPECT_EQ(input.legacyPartyCode(), QString(20, 'c'));
  EXPECT_EQ(input.explicitBalanceAfter(), -1.0);
  // A type that states no balance after does not need one.
  EXPECT_EQ(GoldAccountMovementInput(movementFields(T::customerDebit)).explicitBalanceAfter(),
            std::nullopt);
}

// Follows one movement through all of its output. An opening balance of 100 less 150 gives -50,
// and that figure must be the same in the movement, party ledger, master balance and legacy rows
// and in the plan.
TEST(GoldPaymentDebit, CustomerPaymentWritesItsRowsAndPlan) {
  const GoldAccountMovementDraft draft = prepared(movementFields(T::customerPayment));
  // The balance may go below zero; the transfer amount never enters it.
  EXPECT_EQ(draft.balanceAfterText(), "-50.0000");
  EXPECT_EQ(draft.balanceAfter(), -50.0);
  // The helper passes three blanks as the cheque number. They must become none here and null in
  // the rows, not an empty string.
  EXPECT_EQ(draft.input().chequeNo(), std::nullopt);
  EXPECT_EQ(draft.input().recipient(), QString("Yaw"));

  // Amounts are encoded with a decimal point, as in 150.0, while the source code is the integer 1.
  // A change of number type would therefore show in the text.
  EXPECT_EQ(
      json::encode(draft.input().toInputContractMap()),
      R"({"phase3Mapping":"3F","movementType":"customerPayment","partyKind":"customer",)"
      R"("legacyGlobalLedgerTable":"MasterFile","legacyPartyLedgerTable":"MasterFileCustomer",)"
      R"("sourceForm":"frmDebitCustAcc.frm","sourceProcedure":"MyPmt",)"
      R"("workflowName":"Customer payment workflow","legacyPartyCode":"C001",)"
      R"("partyDisplayName":"Ama Mensah","movementAmount":150.0,"transferAmount":20.0,)"
      R"("openingBalance":100.0,"explicitBalanceAfter":null,"movementAtText":"2024-03-05T10:00:00",)"
      R"("legacySourceCode":1,"paymentMode":"Cash","chequeNo":null,"recipient":"Yaw",)"
      R"("description":"Part payment","legacyReferenceNo":"R-77","goldGramsSnapshot":12.5,)"
      R"("goldVolumeSnapshot":0.75})");
  // 24 entries, the figure that the audit map below reports for this row. The party's code and
  // name sit under keys that depend on the party kind, here legacy_customer_code and
  // customer_display_name.
  EXPECT_EQ(
      json::encode(draft.toMovementContractMap()),
      R"({"contractTable":"gold_customer_account_movements",)"
      R"("globalContractTable":"gold_global_account_movements","legacyGlobalTable":"MasterFile",)"
      R"("legacyPartyLedgerTable":"MasterFileCustomer","phase3Mapping":"3F",)"
      R"("movement_type":"customerPayment","party_kind":"customer","legacy_customer_code":"C001",)"
      R"("customer_display_name":"Ama Mensah","movement_amount":150.0,"transfer_amount":20.0,)"
      R"("movement_at":"2024-03-05T10:00:00","balance_after":-50.0,"legacy_source_code":1,)"
      R"("payment_mode":"Cash","cheque_no":null,"recipient":"Yaw","description":"Part payment",)"
      R"("legacy_reference_no":"R-77","gold_grams_snapshot":12.5,"gold_volume_snapshot":0.75,)"
      R"("source_form":"frmDebitCustAcc.frm","source_procedure":"MyPmt","writes_party_ledger":true})");
  // Stops the test when the row is absent, because the next statement dereferences the optional.
  ASSERT_TRUE(draft.toPartyLedgerContractMap().has_value());
  EXPECT_EQ(
      json::encode(*draft.toPartyLedgerContractMap()),
      R"({"contractTable":"gold_customer_account_movements","legacyTable":"MasterFileCustomer",)"
      R"("phase3Mapping":"3F","legacy_customer_code":"C001","customer_display_name":"Ama Mensah",)"
      R"("movement_amount":150.0,"transfer_amount":20.0,"movement_at":"2024-03-05T10:00:00",)"
      R"("balance_after":-50.0,"legacy_source_code":1,"payment_mode":"Cash","cheque_no":null,)"
      R"("recipient":"Yaw","description":"Part payment","legacy_reference_no":"R-77",)"
      R"("gold_grams_snapshot":12.5,"gold_volume_snapshot":0.75})");
  // The master balance row shows how the balance came about: opening balance, amount, operation
  // and result. It has no transfer amount, in line with the rule that the transfer plays no part
  // in the balance.
  EXPECT_EQ(
      json::encode(draft.toMasterBalanceContractMap()),
      R"({"legacyMasterTable":"Customers","phase3Mapping":"3F","legacy_customer_code":"C001",)"
      R"("customer_display_name":"Ama Mensah","opening_balance":100.0,"movement_amount":150.0,)"
      R"("balance_after":-50.0,"legacy_source_code":1,"balance_operation":"subtractAmount",)"
      R"("last_transaction_at":"2024-03-05T10:00:00"})");
  // Left without its closing brace on purpose of reuse: the global row closes it at once, and the
  // customer ledger row first appends GGrams and GVolume. That makes 12 and 14 columns with the
  // same beginning.
  const QString globalRow =
      R"({"CustomerCode":"C001","CustomerName":"Ama Mensah","mAmount":150.0,"mTransfer":20.0,)"
      R"("mDate":"2024-03-05T10:00:00","mBalance":-50.0,"SRC":1,"ModeOfPayment":"Cash",)"
      R"("ChequeNo":null,"Recipient":"Yaw","Descript":"Part payment","RefNo":"R-77")";
  EXPECT_EQ(json::encode(draft.toLegacyGlobalLedgerMap()), globalRow + "}");
  ASSERT_TRUE(draft.toLegacyPartyLedgerMap().has_value());
  EXPECT_EQ(json::encode(*draft.toLegacyPartyLedgerMap()),
            globalRow + R"(,"GGrams":12.5,"GVolume":0.75})");

  // The plan gathers the rows into three targets in a fixed order: global ledger, party ledger,
  // party master balance.
  const GoldPaymentDebitApplicationPlan plan = draft.toApplicationPlan();
  EXPECT_EQ(plan.ruleId, GoldPaymentDebitApplicationRuleId::customerPaymentSrc1);
  // The rows inside the targets are spliced in from the draft's own maps, whose content is checked
  // above. This part thus checks that the plan carries those rows unchanged, next to its own
  // fields, reasons and order.
  EXPECT_EQ(
      json::encode(plan.toContractMap()),
      R"({"contract_id":"V3C-03_PAYMENT_DEBIT_APPLICATION_RULES_CONTRACT",)"
      R"("movement_type":"customerPayment","rule_id":"customerPaymentSrc1","phase3_mapping":"3F",)"
      R"("party_kind":"customer","legacy_source_code":1,)"
      R"("balance_rule_contract_id":"V3C-01_CUSTOMER_BALANCE_RULES_CONTRACT",)"
      R"("balance_after":-50.0,"balance_after_display":"-50.0000","writes_global_ledger":true,)"
      R"("writes_party_ledger":true,"updates_party_master_balance":true,)"
      R"("legacy_global_ledger_table":"MasterFile","legacy_party_ledger_table":"MasterFileCustomer",)"
      R"("legacy_party_master_table":"Customers","targets":[)"
      R"({"target":"globalLedger","legacy_table":"MasterFile","should_apply":true,)"
      R"("reason":"Phase 3F Customer payment workflow writes the global MasterFile-compatible )"
      R"(movement row.","row":)" +
          json::encode(draft.toLegacyGlobalLedgerMap()) +
          R"(},{"target":"partyLedger","legacy_table":"MasterFileCustomer","should_apply":true,)"
          R"("reason":"VB6 source path writes the party ledger row for Customer payment workflow.",)"
          R"("row":)" +
          json::encode(*draft.toLegacyPartyLedgerMap()) +
          R"(},{"target":"partyMasterBalance","legacy_table":"Customers","should_apply":true,)"
          R"("reason":"Apply the already-proved V3C balance-after value to Customers.mBalance in )"
          R"(a later persistence microchunk.","row":)" +
          json::encode(draft.toMasterBalanceContractMap()) +
          R"(}],"runtime_scope":"pure payment/debit application planning only; no persistence, )"
          R"(sync, UI, receipt/report rendering, printer, schema migration, installer, )"
          R"(deployment, release authorization, or formula/precision/golden-output change"})");
  // The counts are entries per map: 24, 12, 17, 14 and 10, then 3 targets. A field added to a row
  // must be matched here and in the table test that follows.
  EXPECT_EQ(
      json::encode(draft.toAuditMap()),
      R"({"sourceEvidence":"Phase 3F customer payment/debit balance rule matrix; VB6 )"
      R"(frmDebitCustAcc.MyPmt/MyDebit and frmCreditCustomer/frmEditDebit SaveMe traces",)"
      R"("movementContractRows":24,"legacyGlobalLedgerRows":12,"partyLedgerContractRows":17,)"
      R"("legacyPartyLedgerRows":14,"masterBalanceContractRows":10,"applicationPlanTargets":3,)"
      R"("applicationPlanContractId":"V3C-03_PAYMENT_DEBIT_APPLICATION_RULES_CONTRACT"})");
}

// Runs each movement type through its balance operation: subtract, add, or take the stated value.
// Zero amounts, negative openings and values with more than 4 decimals cover the edges.
TEST(GoldPaymentDebit, EachTypeAppliesItsBalanceOperationAndLedgerRows) {
  struct Case {
    T type;
    double opening, amount;
    // Set only for the customer edit, the type that requires a stated balance.
    std::optional<double> stated;
    QString text;
    double after;
    // Entries in the party ledger maps, 0 when the type writes none. Customers have 14 legacy
    // columns and suppliers 11, because the supplier ledger lacks RefNo, GGrams and GVolume.
    int partyContractRows, partyLegacyRows;
  };
  // A stated 777.777777 is rounded to 777.7778, so stated balances get 4 decimals like computed
  // ones. A stated -0.00004 rounds to zero and must be shown as "0.0000", without a minus sign.
  forEachCase<Case>(
      {
          {T::customerPayment, 100, 150, std::nullopt, "-50.0000", -50, 17, 14},
          // An amount of 0 leaves the balance as it was, at 4 decimals.
          {T::customerPayment, 12.34567, 0, std::nullopt, "12.3457", 12.3457, 17, 14},
          // Each operand is fixed to 4 decimals first: 100 - 12.3457.
          {T::customerPayment, 100, 12.34567, std::nullopt, "87.6543", 87.6543, 17, 14},
          {T::customerDebit, 100, 12.34567, std::nullopt, "112.3457", 112.3457, 17, 14},
          // The stated balance wins whatever the opening and the amount.
          {T::customerCreditEditOrDebitEdit, 100, 50, 777.777777, "777.7778", 777.7778, 0, 0},
          {T::customerCreditEditOrDebitEdit, 100, 0, -0.00004, "0.0000", 0, 0, 0},
          {T::supplierPaymentReceived, 500, 120.5, std::nullopt, "379.5000", 379.5, 17, 11},
          {T::supplierDebit, -20, 0, std::nullopt, "-20.0000", -20, 17, 11},
          {T::supplierStandaloneDebit, 0.1, 0.2, std::nullopt, "0.3000", 0.3, 0, 0},
      },
      [](const Case& c) {
        GoldAccountMovementInput::Fields fields = movementFields(c.type);
        fields.openingBalance = c.opening;
        fields.movementAmount = c.amount;
        // A transfer far from the other figures: if it entered the balance in any operation, the
        // expected text would no longer match.
        fields.transferAmount = 999;
        fields.explicitBalanceAfter = c.stated;
        const GoldAccountMovementDraft draft = prepared(fields);
        EXPECT_EQ(draft.balanceAfterText(), c.text);
        // An exact comparison of doubles is intended. Adding 0.1 and 0.2 as doubles gives slightly
        // more than 0.3, so the last case passes only when the result is the double nearest to the
        // 4-decimal text.
        EXPECT_EQ(draft.balanceAfter(), c.after);
        const JsonMap audit = draft.toAuditMap();
        EXPECT_EQ(audit["movementContractRows"], 24);
        EXPECT_EQ(audit["legacyGlobalLedgerRows"], 12);
        // An absent map is reported as 0, which is how the audit shows that no party ledger row
        // exists.
        EXPECT_EQ(audit["partyLedgerContractRows"], c.partyContractRows);
        EXPECT_EQ(audit["legacyPartyLedgerRows"], c.partyLegacyRows);
        EXPECT_EQ(audit["masterBalanceContractRows"], 10);
        EXPECT_EQ(audit["applicationPlanTargets"], 3);
        const GoldPaymentDebitApplicationPlan plan = draft.toApplicationPlan();
        // The plan must repeat the draft's text, not format the number in a way of its own.
        EXPECT_EQ(plan.balanceAfterDisplay, c.text);
        EXPECT_EQ(plan.legacySourceCode, goldAccountMovementTypeFields(c.type).legacySourceCode);
      });
}

// Covers the two types that write no party ledger. They differ in one point: the customer edit
// still names its ledger table, and the standalone supplier debit has none to name.
TEST(GoldPaymentDebit, TypesWithoutAPartyLedgerNeverFabricateOne) {
  GoldAccountMovementInput::Fields edit = movementFields(T::customerCreditEditOrDebitEdit);
  // Needed because the helper leaves it unset and the input refuses this type without it.
  edit.explicitBalanceAfter = 250;
  const GoldAccountMovementDraft editDraft = prepared(edit);
  EXPECT_EQ(editDraft.toPartyLedgerContractMap(), std::nullopt);
  EXPECT_EQ(editDraft.toLegacyPartyLedgerMap(), std::nullopt);
  EXPECT_EQ(editDraft.input().toInputContractMap()["explicitBalanceAfter"], 250.0);
  const GoldPaymentDebitApplicationPlan editPlan = editDraft.toApplicationPlan();
  EXPECT_EQ(editPlan.ruleId, GoldPaymentDebitApplicationRuleId::customerExplicitEditBalanceAfter);
  // Stops here on a wrong size, since the lines below index the target at position 1.
  ASSERT_EQ(editPlan.targets.size(), 3u);
  // The edit names the customer ledger table but does not write to it.
  EXPECT_EQ(editPlan.targets[1].legacyTable, QString("MasterFileCustomer"));
  // The party ledger target stays in the plan even when there is nothing to write: it is marked as
  // not to be applied, has no row and gives the reason. Code that walks the targets must look at
  // shouldApply.
  EXPECT_FALSE(editPlan.targets[1].shouldApply);
  EXPECT_EQ(editPlan.targets[1].row, std::nullopt);
  EXPECT_EQ(editPlan.targets[1].reason,
            "VB6 source path is global-ledger-only or explicit-balance-only for this workflow; do "
            "not fabricate a party ledger row.");
  EXPECT_EQ(json::encode(editDraft.toMasterBalanceContractMap()["balance_operation"]),
            R"("explicitBalanceAfter")");

  GoldAccountMovementInput::Fields standalone = movementFields(T::supplierStandaloneDebit);
  standalone.legacyPartyCode = "S009";
  const GoldAccountMovementDraft draft = prepared(standalone);
  const GoldPaymentDebitApplicationPlan plan = draft.toApplicationPlan();
  // Nothing to name and nothing to write, so both legacy_table and row are null in the encoded
  // target below.
  EXPECT_EQ(plan.legacyPartyLedgerTable, std::nullopt);
  EXPECT_FALSE(plan.writesPartyLedger);
  EXPECT_EQ(json::encode(plan.targets[1].toContractMap()),
            R"({"target":"partyLedger","legacy_table":null,"should_apply":false,)"
            R"("reason":"VB6 source path is global-ledger-only or explicit-balance-only for this )"
            R"(workflow; do not fabricate a party ledger row.","row":null})");
  // The rule contract follows the party kind: V3C-02 for suppliers, against V3C-01 in the customer
  // payment test.
  EXPECT_EQ(plan.balanceRuleContractId, "V3C-02_SUPPLIER_BALANCE_RULES_CONTRACT");
  EXPECT_EQ(plan.legacyPartyMasterTable, "Suppliers");
  const JsonMap movement = draft.toMovementContractMap();
  EXPECT_EQ(movement["legacyPartyLedgerTable"], nullptr);
  EXPECT_EQ(movement["legacy_supplier_code"], "S009");
  EXPECT_EQ(movement["supplier_display_name"], "Ama Mensah");
  // The supplier keys replace the customer keys and are not added to them, so the row keeps its 24
  // entries. The map is const, and reading a missing key with [] is not allowed there, hence
  // contains().
  EXPECT_FALSE(movement.contains("legacy_customer_code"));
  EXPECT_EQ(movement["writes_party_ledger"], false);
  // The evidence text also depends on the party kind. Both party ledger counts are 0, while the
  // global ledger, the master balance and the three targets remain.
  EXPECT_EQ(
      json::encode(draft.toAuditMap()),
      R"({"sourceEvidence":"Phase 3G supplier payment/debit balance rule matrix; VB6 )"
      R"(frmSupplierPmt.MyPmt/MyDebit and frmDebitSupplier SaveMe traces",)"
      R"("movementContractRows":24,"legacyGlobalLedgerRows":12,"partyLedgerContractRows":0,)"
      R"("legacyPartyLedgerRows":0,"masterBalanceContractRows":10,"applicationPlanTargets":3,)"
      R"("applicationPlanContractId":"V3C-03_PAYMENT_DEBIT_APPLICATION_RULES_CONTRACT"})");
}

// Supplier movements are stored under the column names CustomerCode and CustomerName, in the
// global ledger as well as in the supplier ledger. Renaming them would change the stored row
// format.
TEST(GoldPaymentDebit, SupplierRowsKeepTheLegacyCustomerColumnNames) {
  GoldAccountMovementInput::Fields fields = movementFields(T::supplierPaymentReceived);
  fields.legacyPartyCode = "S001";
  fields.partyDisplayName = "Gold Traders Ltd";
  // Removed so that the contract row can be checked for a null; the volume keeps the helper's
  // 0.75.
  fields.goldGramsSnapshot = std::nullopt;
  const GoldAccountMovementDraft draft = prepared(fields);
  // The 11 columns that both ledgers share, left open so that the global row can append RefNo. The
  // source code is 2 for a supplier payment, and 100 less 150 again gives -50.
  const QString columns =
      R"({"CustomerCode":"S001","CustomerName":"Gold Traders Ltd","mAmount":150.0,)"
      R"("mTransfer":20.0,"mDate":"2024-03-05T10:00:00","mBalance":-50.0,"SRC":2,)"
      R"("ModeOfPayment":"Cash","ChequeNo":null,"Recipient":"Yaw","Descript":"Part payment")";
  EXPECT_EQ(json::encode(draft.toLegacyGlobalLedgerMap()), columns + R"(,"RefNo":"R-77"})");
  // The supplier ledger has no RefNo column and no gold snapshots.
  ASSERT_TRUE(draft.toLegacyPartyLedgerMap().has_value());
  EXPECT_EQ(json::encode(*draft.toLegacyPartyLedgerMap()), columns + "}");
  const JsonMap ledger = *draft.toPartyLedgerContractMap();
  EXPECT_EQ(ledger["legacyTable"], "MasterFileSupplier");
  EXPECT_EQ(ledger["contractTable"], "gold_supplier_account_movements");
  // The contract row keeps the key and writes null, although the legacy supplier row has no such
  // column. Absent values and absent columns are thus told apart.
  EXPECT_EQ(ledger["gold_grams_snapshot"], nullptr);
}

// An override is checked in two places. The input looks only at the smallint range, and the
// application plan then demands the code that belongs to the type.
TEST(GoldPaymentDebit, ASourceCodeOverrideMustRepeatTheTypesCode) {
  GoldAccountMovementInput::Fields fields = movementFields(T::customerPayment);
  fields.legacySourceCodeOverride = 2;
  // Accepted by the input and the preparation; refused by the plan.
  const GoldAccountMovementDraft draft = prepared(fields);
  // The override replaces the type's code 1 as the effective code and reaches the SRC column of
  // the row. A draft can therefore hold a row that its plan will refuse.
  EXPECT_EQ(draft.input().effectiveLegacySourceCode(), 2);
  EXPECT_EQ(draft.toLegacyGlobalLedgerMap()["SRC"], 2);
  const QString refused =
      "Bad state: legacySourceCodeOverride is not allowed for "
      "GoldAccountMovementType.customerPayment; expected 1 but got 2";
  EXPECT_EQ(errorText<StateError>([&] { draft.toApplicationPlan(); }), refused);
  // The audit map raises the same error because it reports on the plan. Even a caller that wants
  // just the entry counts has to expect it.
  EXPECT_EQ(errorText<StateError>([&] { draft.toAuditMap(); }), refused);

  // Repeating the type's own code is accepted, so it is a differing value that is refused and not
  // the presence of an override.
  fields.legacySourceCodeOverride = 1;
  EXPECT_EQ(prepared(fields).toApplicationPlan().legacySourceCode, 1);
  // Out of range, so this fails earlier and as an ArgumentError: the input is never built and no
  // plan is reached.
  fields.legacySourceCodeOverride = 40000;
  EXPECT_EQ(
      errorText<ArgumentError>([&] { GoldAccountMovementInput{fields}; }),
      "Invalid argument (legacySourceCodeOverride): must fit the legacy smallint range: 40000");
}

// Hands altered rows to the rules directly, which a draft would not produce by itself. The balance
// text and number stay those of the untouched draft, so each error comes from a row that no longer
// agrees with them.
TEST(GoldPaymentDebitApplicationRules, RefuseRowsThatDisagreeWithTheProtectedBalance) {
  // One type that must have a party ledger row and one that must not, so the rules can be broken
  // in both directions.
  const GoldAccountMovementDraft payment = prepared(movementFields(T::customerPayment));
  const GoldAccountMovementDraft standalone = prepared(movementFields(T::supplierStandaloneDebit));
  using Rows =
      std::function<void(JsonMap & global, std::optional<JsonMap> & party, JsonMap & master)>;
  struct Case {
    // Points to one of the two drafts above, which outlive the run over the cases.
    const GoldAccountMovementDraft* draft;
    Rows tamper;
    QString shown;
  };
  // An empty expected text means that the rows are accepted. A removed SRC gives the same message
  // as a wrong one, and the text "1" does not pass for the number 1. The balance -49.9999 is off
  // by a single unit in the fourth decimal and is still refused.
  forEachCase<Case>(
      {
          {&payment, [](JsonMap&, std::optional<JsonMap>&, JsonMap&) {}, ""},
          // 1 and 1.0 are the same SRC.
          {&payment, [](JsonMap& g, std::optional<JsonMap>&, JsonMap&) { g["SRC"] = 1.0; }, ""},
          {&payment, [](JsonMap& g, std::optional<JsonMap>&, JsonMap&) { g["SRC"] = 3; },
           "Bad state: global MasterFile SRC does not match "
           "GoldAccountMovementType.customerPayment"},
          {&payment, [](JsonMap& g, std::optional<JsonMap>&, JsonMap&) { g.erase("SRC"); },
           "Bad state: global MasterFile SRC does not match "
           "GoldAccountMovementType.customerPayment"},
          {&payment,
           [](JsonMap& g, std::optional<JsonMap>&, JsonMap&) { g["mBalance"] = -49.9999; },
           "Bad state: global MasterFile mBalance does not match protected balanceAfter"},
          {&payment, [](JsonMap&, std::optional<JsonMap>& p, JsonMap&) { p.reset(); },
           "Bad state: GoldAccountMovementType.customerPayment must expose a party ledger row"},
          {&payment, [](JsonMap&, std::optional<JsonMap>& p, JsonMap&) { (*p)["SRC"] = "1"; },
           "Bad state: party ledger SRC does not match GoldAccountMovementType.customerPayment"},
          {&payment, [](JsonMap&, std::optional<JsonMap>& p, JsonMap&) { (*p)["mBalance"] = 0.0; },
           "Bad state: party ledger mBalance does not match protected balanceAfter"},
          {&payment,
           [](JsonMap&, std::optional<JsonMap>&, JsonMap& m) { m["balance_after"] = 50.0; },
           "Bad state: party master balance target does not match protected balanceAfter"},
          {&payment,
           [](JsonMap&, std::optional<JsonMap>&, JsonMap& m) { m["legacy_source_code"] = 3; },
           "Bad state: party master balance source code does not match "
           "GoldAccountMovementType.customerPayment"},
          // The first failure wins: the global row before the master map.
          {&payment,
           [](JsonMap& g, std::optional<JsonMap>&, JsonMap& m) {
             // Both rows are wrong, but a single message is expected, so this case fails if the
             // master map is checked first.
             g["mBalance"] = 0.0;
             m["balance_after"] = 0.0;
           },
           "Bad state: global MasterFile mBalance does not match protected balanceAfter"},
          {&standalone, [](JsonMap& g, std::optional<JsonMap>& p, JsonMap&) { p = g; },
           "Bad state: GoldAccountMovementType.supplierStandaloneDebit must not fabricate a party "
           "ledger row"},
      },
      [](const Case& c) {
        // New copies are taken for each case, so a change made in one cannot carry over to the
        // next or reach the draft.
        JsonMap global = c.draft->toLegacyGlobalLedgerMap();
        std::optional<JsonMap> party = c.draft->toLegacyPartyLedgerMap();
        JsonMap master = c.draft->toMasterBalanceContractMap();
        c.tamper(global, party, master);
        // The call is made inside the helper so that a refusal comes back as text. When the rows
        // are accepted, the plan it returns is ignored and the text stays empty.
        EXPECT_EQ(errorText<StateError>([&] {
                    GoldPaymentDebitApplicationRules::apply(c.draft->balanceAfterText(), global,
                                                            c.draft->input(), party, master,
                                                            c.draft->balanceAfter());
                  }),
                  c.shown);
      });
}

}  // namespace
}  // namespace velmorant
