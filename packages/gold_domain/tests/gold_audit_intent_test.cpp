/*
 * Exercises the rules that turn a permission decision and the facts of a gold write or receipt
 * reprint into an audit intent, which carries a derived id, a source record and a JSON contract
 * map. The helpers build a context, have the permission rules evaluate it, and pass the decision
 * to an emitter together with a payload hash and a target record id. The draft helpers go through
 * the domain services, so the emitters receive drafts as those services prepare them. The first
 * suite covers the reprint and the general emitFromSource, the second the emitters that take a
 * draft. Refusals are compared by their full message, and inputs with several faults at once pin
 * down the order of the checks.
 */
#include "gold_domain/audit/gold_audit_intent_rules.h"
#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"
#include "gold_domain/payments/gold_payment_debit_domain_service.h"
#include "gold_domain/permissions/gold_permission_rules.h"
#include "gold_domain/selling/gold_selling_domain_service.h"

#include "core_domain/errors.h"
#include "gold_trade_test_support.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace velmorant {
namespace {

using testing::buyFields;
using testing::forEachCase;
using testing::sellFields;
using testing::stateErrorOf;
using Op = GoldProtectedOperation;
using IntentAction = GoldAuditIntentAction;
using IntentTarget = GoldAuditIntentTargetKind;

// The reason and the approver are filled in whatever the operation is, so one context serves
// operations that demand them as well as those that do not. Tenant and branch have to stay equal
// to those of the subject in decisionFor, or the decision comes out denied.
GoldPermissionContext auditContextFor(Op operation) {
  return GoldPermissionContext{
      .operation = operation,
      .tenantId = "t1",
      .branchId = "b1",
      .reason = QString("customer lost the receipt"),
      .approvedByUserId = QString("manager-2"),
      .targetRecordId = "buy-7",
      .businessDateText = "2024-03-05T14:20:00Z",
      .requestedAtText = "2024-03-05T14:20:00.000Z",
  };
}

// The subject is given exactly the permission codes that the requirement lists for this operation.
// With an unchanged context the decision is therefore expected to be allowed, and a test gets a
// denial by spoiling one thing in `change`, such as a blank reason or a foreign branch.
GoldPermissionDecision decisionFor(Op operation,
                                   const std::function<void(GoldPermissionContext&)>& change = {}) {
  GoldPermissionContext context = auditContextFor(operation);
  // The default argument is an empty std::function, and calling an empty one throws
  // std::bad_function_call, so it has to be tested first.
  if (change) change(context);
  const GoldPermissionRequirement requirement = GoldPermissionRules::requirementFor(operation);
  // Tenant and branch are fixed here and not copied from the context. A `change` that sets the
  // context's branch to "elsewhere" thus really parts it from the subject's "b1"; copying the
  // values would make that denial vanish.
  const GoldPermissionSubject subject{
      .actorUserId = "cashier-1",
      .roleCode = "store_manager",
      .permissionCodes =
          QSet<QString>(requirement.permissionCodes.begin(), requirement.permissionCodes.end()),
      .tenantId = "t1",
      .branchId = "b1",
      .isActive = true,
  };
  return GoldPermissionRules::evaluate(context, subject);
}

// The defaults describe a valid reprint, so a test names just the argument it varies. The default
// request time is one day after the context's business date, 2024-03-06 against 2024-03-05, which
// lets a test see which of the two ended up in which field. Note that the decision comes first
// here, while the emitter takes the payload hash first.
GoldAuditIntent reprint(const GoldPermissionDecision& decision, const QString& payloadHash = "h-1",
                        const QString& requestedAt = "2024-03-06T09:00:00.000Z",
                        const QString& target = "buy-7") {
  return GoldAuditIntentRules::emitForReceiptReprint(payloadHash, decision, requestedAt, target);
}

// Pins one complete intent, field by field and then as encoded text, so that a change in the
// emitted contract shows up here even when the narrower tests still pass.
TEST(GoldAuditIntentRules, ReceiptReprintIntentAndItsContractMap) {
  const GoldPermissionDecision decision = decisionFor(Op::reprintReceipt);
  // An assertion that stops the test, because the emitter throws on a denied decision and the
  // checks below would have no intent to look at.
  ASSERT_FALSE(decision.denied());
  const GoldAuditIntent intent = reprint(decision);

  // The id joins its parts with colons: prefix, operation, action, actor, target kind, target
  // record and payload hash. The actor is the subject's user id "cashier-1", neither the role nor
  // the approver "manager-2".
  EXPECT_EQ(intent.auditIntentId(),
            "V3G02:reprintReceipt:receiptReprintRequested:cashier-1:receiptReprint:buy-7:h-1");
  EXPECT_EQ(intent.action(), GoldAuditIntentAction::receiptReprintRequested);
  // Compared by value: the intent carries the whole decision with its context and subject, which
  // is where the tenant, branch, role and reason in the contract map come from.
  EXPECT_EQ(intent.permissionDecision(), decision);
  EXPECT_TRUE(intent.allowedPermissionDecision());
  EXPECT_TRUE(intent.permissionRequiresAuditIntent());
  // The business date comes from the decision's context; the requested-at
  // text is the reprint's own.
  EXPECT_EQ(intent.source(), (GoldAuditIntentSource{
                                 .targetKind = GoldAuditIntentTargetKind::receiptReprint,
                                 .targetRecordId = "buy-7",
                                 .contractTable = "gold_receipt_reprint_requests",
                                 .legacyTable = "VB6_report_or_receipt_surface",
                                 .sourceForm = "Phase3IReportReceiptSurface",
                                 .sourceProcedure = "Reprint",
                                 .businessDateText = "2024-03-05",
                                 .requestedAtText = "2024-03-06T09:00:00.000Z",
                                 .payloadHashText = "h-1",
                                 .expectedSideEffectSurfaces = {"reprint_audit_only"},
                             }));

  // Comparing the encoded text also fixes the order of the keys and the difference between null
  // and a missing key. The two legacy fields were not set on the reprint's source, so they appear
  // as null. The business date "2024-03-05" is cut from the context's "2024-03-05T14:20:00Z",
  // while the flags about live effects are plain false values.
  EXPECT_EQ(
      json::encode(intent.toContractMap()),
      "{\"contract_id\":\"V3G-02_AUDIT_INTENT_RULES_CONTRACT\","
      "\"policy\":\"EMIT_AUDIT_INTENT_BEFORE_VELMORANT_DOMAIN_MATERIALIZATION\","
      "\"intent_id\":\"V3G02:reprintReceipt:receiptReprintRequested:cashier-1:receiptReprint:"
      "buy-7:h-1\","
      "\"operation\":\"reprintReceipt\",\"action\":\"receiptReprintRequested\","
      "\"target_kind\":\"receiptReprint\",\"target_record_id\":\"buy-7\","
      "\"tenant_id\":\"t1\",\"branch_id\":\"b1\",\"actor_user_id\":\"cashier-1\","
      "\"role_code\":\"store_manager\",\"reason\":\"customer lost the receipt\","
      "\"approved_by_user_id\":\"manager-2\",\"business_date_text\":\"2024-03-05\","
      "\"requested_at_text\":\"2024-03-06T09:00:00.000Z\","
      "\"source_form\":\"Phase3IReportReceiptSurface\",\"source_procedure\":\"Reprint\","
      "\"contract_table\":\"gold_receipt_reprint_requests\","
      "\"legacy_table\":\"VB6_report_or_receipt_surface\",\"legacy_source_code\":null,"
      "\"legacy_reference_no\":null,\"payload_hash_text\":\"h-1\","
      "\"expected_side_effect_surfaces\":[\"reprint_audit_only\"],"
      "\"permission_decision_kind\":\"allowed\",\"permission_requires_audit_intent\":true,"
      "\"allowed_permission_decision\":true,\"creates_live_audit_row\":false,"
      "\"creates_live_posting\":false,\"mutates_domain_state\":false,"
      "\"mutates_users_or_roles\":false,\"changes_schema\":false,"
      "\"production_release_authorized\":false,"
      "\"runtime_scope\":\"pure domain audit-intent contract only; no audit persistence, schema "
      "migration, RBAC mutation, repository write, ledger posting, stock posting, cash "
      "drawer/session mutation, sync, UI, receipt/report rendering, printer, installer, "
      "deployment or production release\","
      "\"next_required_contract\":\"V3G-03_PERMISSION_BOUNDARY_TESTS_REQUIRED\"}");
}

// Covers the opposite mix to the reprint above: here the context values are absent and the legacy
// fields are present.
TEST(GoldAuditIntentRules, ContractMapWritesAbsentContextValuesAndLegacyFieldsAsNullOrGiven) {
  // A buy needs no reason or approver; a source with legacy fields.
  const GoldPermissionDecision decision = decisionFor(Op::buyGold, [](GoldPermissionContext& c) {
    // Reset, not blanked, so that the optional is truly empty; the map is then expected to hold
    // JSON null and not an empty string.
    c.reason.reset();
    c.approvedByUserId.reset();
  });
  ASSERT_FALSE(decision.denied());
  // emitFromSource takes a finished source, so the business date has to be supplied as YYYY-MM-DD
  // already. The draft and reprint emitters derive it from a longer text before they get this far.
  const GoldAuditIntent intent = GoldAuditIntentRules::emitFromSource(
      GoldAuditIntentAction::buyGoldPrepared, Op::buyGold, decision,
      GoldAuditIntentSource{
          .targetKind = GoldAuditIntentTargetKind::buyingTransaction,
          .targetRecordId = "buy-7",
          .contractTable = "gold_buying_transactions",
          .legacyTable = "CustomerGold",
          .sourceForm = "frmCustomersGold.frm",
          .sourceProcedure = "SaveMe",
          .businessDateText = "2024-03-05",
          .requestedAtText = "2024-03-05 10:00",
          .payloadHashText = "h-9",
          .expectedSideEffectSurfaces = {"buying_transaction_contract", "cash_out_candidate"},
          .legacySourceCode = 3,
          .legacyReferenceNo = QString("R-100"),
      });
  const JsonMap map = intent.toContractMap();
  EXPECT_TRUE(map["reason"].is_null());
  EXPECT_TRUE(map["approved_by_user_id"].is_null());
  // The legacy code is compared as a number and the reference below as a string, so turning the
  // code into the text "3" would fail.
  EXPECT_EQ(map["legacy_source_code"], 3);
  EXPECT_EQ(map["legacy_reference_no"], "R-100");
  // The labels must keep the order in which the source lists them, since the list is compared as
  // encoded text.
  EXPECT_EQ(json::encode(map["expected_side_effect_surfaces"]),
            "[\"buying_transaction_contract\",\"cash_out_candidate\"]");
  EXPECT_EQ(map["operation"], "buyGold");
  EXPECT_EQ(map["action"], "buyGoldPrepared");
  EXPECT_EQ(map["target_kind"], "buyingTransaction");
  // The same 34 keys as in the full text of the test above: an absent value keeps its key. A key
  // added to the contract map has to be counted here and spelled out there.
  EXPECT_EQ(map.size(), 34u);
}

// The text is trimmed, and its first ten characters must then have the shape of four digits, two
// digits and two digits with hyphens between. Thus " 2024-03-05 10:00:00" gives "2024-03-05",
// whereas "2024-3-5 10:00" is refused and not padded with zeros.
TEST(GoldAuditIntentRules, BusinessDateDerivation) {
  struct Case {
    QString text;
    // Empty means that the text must be refused with an error.
    std::optional<QString> date;
  };
  forEachCase<Case>(
      {
          {"2024-03-05T14:20:00Z", "2024-03-05"},
          {"2024-03-05", "2024-03-05"},
          {"  2024-03-05\t", "2024-03-05"},
          {" 2024-03-05 10:00:00", "2024-03-05"},
          {"2024-13-45", "2024-13-45"},  // the shape only, not the calendar
          {"05/03/2024", std::nullopt},
          {"2024-3-5 10:00", std::nullopt},
          {"2024-03-5", std::nullopt},
          {"", std::nullopt},
          {"   ", std::nullopt},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.date) {
          EXPECT_EQ(GoldAuditIntentRules::deriveBusinessDateText(c.text), *c.date);
        } else {
          // The message repeats the text as it was passed in, without trimming, so for the case of
          // three blanks there are four spaces between "from" and the full stop.
          EXPECT_EQ(stateErrorOf([&] { GoldAuditIntentRules::deriveBusinessDateText(c.text); }),
                    "V3G-02 cannot derive YYYY-MM-DD business date from " + c.text + ".");
        }
      });
}

// Most rows carry further faults behind the one they are named for. The first three leave hash,
// time and target blank, so getting the message of the named fault proves that its check comes
// before those of the fields.
TEST(GoldAuditIntentRules, ReprintRefusalsInOrder) {
  struct Case {
    QString name;
    GoldPermissionDecision decision;
    QString payloadHash;
    QString requestedAt;
    QString target;
    QString message;
  };
  const GoldPermissionDecision allowed = decisionFor(Op::reprintReceipt);
  // A reason made of one blank counts as no reason: the decision is denied as
  // deniedReasonRequired, just as if the field were empty.
  const GoldPermissionDecision noReason =
      decisionFor(Op::reprintReceipt, [](GoldPermissionContext& c) { c.reason = " "; });
  // Two faults at once: the missing reason denies the decision and the date has the wrong shape.
  // The date message has to win. Its leading blank is kept, which is why the expected message
  // shows two spaces after "from".
  const GoldPermissionDecision deniedBadDate = decisionFor(Op::reprintReceipt, [](auto& c) {
    c.reason.reset();
    c.businessDateText = " 05/03/2024";
  });
  // This decision is granted, but for another operation. Its row expects the mismatch message,
  // while the denied decision with the same blank fields is stopped earlier by its denial.
  const GoldPermissionDecision exportDecision = decisionFor(Op::exportReports);
  forEachCase<Case>(
      {
          {"the date is derived before anything else", deniedBadDate, "", "", "",
           "V3G-02 cannot derive YYYY-MM-DD business date from  05/03/2024."},
          {"denied decision", noReason, "", "", "",
           "V3G-02 cannot emit audit intent for denied permission decision "
           "deniedReasonRequired."},
          {"decision for another operation", exportDecision, "", "", "",
           "V3G-02 expected permission operation GoldProtectedOperation.reprintReceipt but "
           "received GoldProtectedOperation.exportReports."},
          {"blank target", allowed, "", "", "  ",
           "V3G-02 audit intent field targetRecordId is required."},
          {"blank requested-at", allowed, "", "\t", "buy-7",
           "V3G-02 audit intent field requestedAtText is required."},
          {"blank payload hash", allowed, " ", "2024-03-06T09:00:00.000Z", "buy-7",
           "V3G-02 audit intent field payloadHashText is required."},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        // The row's fields are handed to `reprint` by name because its parameter order differs
        // from that of the emitter.
        EXPECT_EQ(
            stateErrorOf([&] { reprint(c.decision, c.payloadHash, c.requestedAt, c.target); }),
            c.message);
      });
}

// Shows the order of ten checks with one source object that gets worse step by step, in place of
// one hand-made source per check.
TEST(GoldAuditIntentRules, SourceChecksRefuseInOrder) {
  // Each fault is added on top of all the later ones.
  struct Fault {
    QString message;
    // Changes the source in place; nothing undoes it, and the loop below relies on that.
    std::function<void(GoldAuditIntentSource&)> apply;
  };
  const auto field = [](const char* name) {
    return "V3G-02 audit intent field " + QString::fromUtf8(name) + " is required.";
  };
  // Listed in the order in which the rules check them, so a new check belongs at its own place in
  // the list and not at the end. The business date occurs twice, once for being blank and once for
  // its shape. In a ready-made source it is not trimmed: " 2024-03-05" is refused here, though
  // deriveBusinessDateText accepts surrounding blanks.
  const std::vector<Fault> faults{
      {field("targetRecordId"), [](auto& s) { s.targetRecordId = "   "; }},
      {field("contractTable"), [](auto& s) { s.contractTable = ""; }},
      {field("legacyTable"), [](auto& s) { s.legacyTable = " "; }},
      {field("sourceForm"), [](auto& s) { s.sourceForm = ""; }},
      {field("sourceProcedure"), [](auto& s) { s.sourceProcedure = "\n"; }},
      {field("businessDateText"), [](auto& s) { s.businessDateText = " "; }},
      {field("requestedAtText"), [](auto& s) { s.requestedAtText = ""; }},
      {field("payloadHashText"), [](auto& s) { s.payloadHashText = " "; }},
      {"V3G-02 businessDateText must be YYYY-MM-DD.",
       [](auto& s) { s.businessDateText = " 2024-03-05"; }},
      {"V3G-02 requires at least one expected side-effect surface label.",
       [](auto& s) { s.expectedSideEffectSurfaces.clear(); }},
  };
  const GoldPermissionDecision decision = decisionFor(Op::reprintReceipt);
  // The source of a valid reprint serves as the starting point, so there is no second list of
  // valid values to keep up to date.
  GoldAuditIntentSource source = reprint(decision).source();
  // The untouched source has to pass first; otherwise a fault already in it could be mistaken for
  // one the loop adds.
  ASSERT_NO_THROW(GoldAuditIntentRules::emitFromSource(
      GoldAuditIntentAction::receiptReprintRequested, Op::reprintReceipt, decision, source));
  // Goes from the last check to the first. The surface labels are emptied first, then the date
  // gets a leading blank, then the hash goes blank, and so on up to the target. Each new fault
  // must hide those already there, which holds only if its check runs before theirs. Going
  // forwards, the first fault would hide all the others.
  for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
    SCOPED_TRACE(fault->message.toStdString());
    fault->apply(source);
    // The lambda is what lets stateErrorOf run the emitter and hand back the message of the error
    // it raises.
    EXPECT_EQ(stateErrorOf([&] {
                GoldAuditIntentRules::emitFromSource(GoldAuditIntentAction::receiptReprintRequested,
                                                     Op::reprintReceipt, decision, source);
              }),
              fault->message);
  }
}

// Both names matter in the message: the first is the operation the caller asks for, the second the
// one the decision was made for.
TEST(GoldAuditIntentRules, PaymentDecisionForAnotherOperationNamesBoth) {
  const GoldPermissionDecision sellDecision = decisionFor(Op::sellGold);
  ASSERT_FALSE(sellDecision.denied());
  // Borrowed from a valid reprint so that the required fields are filled and the operation is the
  // one thing left that does not fit.
  GoldAuditIntentSource source = reprint(decisionFor(Op::reprintReceipt)).source();
  source.targetKind = GoldAuditIntentTargetKind::accountMovement;
  EXPECT_EQ(stateErrorOf([&] {
              GoldAuditIntentRules::emitFromSource(GoldAuditIntentAction::accountMovementPrepared,
                                                   Op::editFinancialRecord, sellDecision, source);
            }),
            "V3G-02 expected permission operation GoldProtectedOperation.editFinancialRecord but "
            "received GoldProtectedOperation.sellGold.");
}

// The id depends on what is requested and not on when, so asking again for the same thing yields
// the same id.
TEST(GoldAuditIntentRules, IntentIdIsStableAndFollowsThePayloadHash) {
  const GoldPermissionDecision decision = decisionFor(Op::reprintReceipt);
  const GoldAuditIntent first = reprint(decision, "h-1");
  // Compares whole intents and not just their ids, so equal input must give equal content
  // throughout.
  EXPECT_EQ(reprint(decision, "h-1"), first);
  // Another request time leaves the id as it is; another payload does not.
  EXPECT_EQ(reprint(decision, "h-1", "2024-03-07T10:00:00.000Z").auditIntentId(),
            first.auditIntentId());
  // Only the last part of the id moves from h-1 to h-2; the parts before it stay as they were.
  EXPECT_EQ(reprint(decision, "h-2").auditIntentId(),
            "V3G02:reprintReceipt:receiptReprintRequested:cashier-1:receiptReprint:buy-7:h-2");
}

// These names go into the intent id and the contract map, as in
// "receiptReprintRequested:cashier-1:receiptReprint". Renaming one therefore changes the ids of
// the intents that use it.
TEST(GoldAuditIntentRules, EnumNames) {
  using IntentAction = GoldAuditIntentAction;
  using IntentTarget = GoldAuditIntentTargetKind;
  // Written out by hand: an enumerator added later is not checked until it gets a row here, and
  // the same goes for the targets below.
  const std::vector<std::pair<IntentAction, QString>> actions{
      {IntentAction::buyGoldPrepared, "buyGoldPrepared"},
      {IntentAction::sellGoldPrepared, "sellGoldPrepared"},
      {IntentAction::accountMovementPrepared, "accountMovementPrepared"},
      {IntentAction::expensePrepared, "expensePrepared"},
      {IntentAction::capitalMovementPrepared, "capitalMovementPrepared"},
      {IntentAction::receiptReprintRequested, "receiptReprintRequested"},
  };
  for (const auto& [action, name] : actions) EXPECT_EQ(goldAuditIntentActionName(action), name);
  const std::vector<std::pair<IntentTarget, QString>> targets{
      {IntentTarget::buyingTransaction, "buyingTransaction"},
      {IntentTarget::sellingTransaction, "sellingTransaction"},
      {IntentTarget::accountMovement, "accountMovement"},
      {IntentTarget::expense, "expense"},
      {IntentTarget::capitalMovement, "capitalMovement"},
      {IntentTarget::receiptReprint, "receiptReprint"},
  };
  for (const auto& [target, name] : targets) EXPECT_EQ(goldAuditIntentTargetKindName(target), name);
}

// The drafts of the five gold writes, each dated on its own day so that the
// business date is seen to come from the draft, never from the decision.

GoldBuyingTransactionDraft buyDraft(
    GoldBuyingTransactionType type = GoldBuyingTransactionType::customerGold,
    const QString& at = "2024-03-05T10:15:00.000Z") {
  GoldBuyingInput::Fields fields = buyFields(type, 100, 5.5, 1000, 0, 500, 0);
  // This text reaches the intent twice, whole as the requested-at text and cut to its day as the
  // business date. Replacing it is enough to steer both.
  fields.transactionAtText = at;
  return GoldBuyingDomainService::prepare(GoldBuyingInput(fields));
}

// Sets no time of its own. The selling test expects the one that sellFields supplies, "2024-03-06
// 09:00:00", so changing that helper's default changes the expectations there.
GoldSellingTransactionDraft sellDraft(GoldSellingTransactionType type) {
  return GoldSellingDomainService::prepare(
      GoldSellingInput(sellFields(type, 100, 5.5, 1000, 0, 0)));
}

// Hands back the fields and not a finished draft, so that a test can still alter them, for example
// the source code override, before movementDraft prepares the draft.
GoldAccountMovementInput::Fields auditMovementFields(GoldAccountMovementType type) {
  GoldAccountMovementInput::Fields fields;
  fields.movementType = type;
  fields.legacyPartyCode = "C001";
  fields.partyDisplayName = "Ama Mensah";
  // The blanks around the time are deliberate input: the intent is expected to hold
  // "2024-03-09T16:45:00Z" without them.
  fields.movementAtText = " 2024-03-09T16:45:00Z ";
  fields.paymentMode = "Cash";
  fields.legacyReferenceNo = QString("R-77");
  fields.movementAmount = 40;
  fields.explicitBalanceAfter = 10;
  return fields;
}

GoldAccountMovementDraft movementDraft(const GoldAccountMovementInput::Fields& fields) {
  return GoldPaymentDebitDomainService::prepare(GoldAccountMovementInput(fields));
}

GoldExpenseDraft expenseDraft() {
  GoldExpenseInput::Fields fields;
  fields.amount = 12.5;
  fields.categoryName = "Fuel";
  fields.description = "Generator diesel";
  fields.expenseDateText = "2024-03-07 08:30:00";
  // Not the actor of the intent. The id in the expense test names "cashier-1", taken from the
  // permission decision, whoever is entered on the expense itself.
  fields.currentUser = "kofi";
  fields.legacyMonthLabel = "March";
  return GoldExpenseCapitalDomainService::prepareExpense(GoldExpenseInput(fields));
}

// One set of fields serves all three movement types, so the differences the test sees between
// their intents come from the type alone.
GoldCapitalMovementDraft capitalDraft(GoldCapitalMovementType type) {
  GoldCapitalMovementInput::Fields fields;
  fields.movementType = type;
  fields.initialCapitalAmount = 5000;
  fields.openingCurrentCapital = 5000;
  fields.paymentAmount = 100;
  // A day without a time is accepted, and the business date and the requested-at text then both
  // read "2024-03-08".
  fields.movementDateText = "2024-03-08";
  fields.legacyMonthLabel = "March";
  fields.legacyYear = 2024;
  return GoldExpenseCapitalDomainService::prepareCapitalMovement(GoldCapitalMovementInput(fields));
}

// The two buying types differ in the legacy table and form they name; the contract table,
// procedure and surface labels are shared.
TEST(GoldAuditIntentDraftEmitters, BuyingDraftOfEitherType) {
  using Type = GoldBuyingTransactionType;
  struct Case {
    Type type;
    QString legacyTable, form;
  };
  const GoldPermissionDecision decision = decisionFor(Op::buyGold);
  ASSERT_FALSE(decision.denied());
  forEachCase<Case>(
      {
          {Type::customerGold, "CustomerGold", "frmCustomersGold.frm"},
          {Type::ordinaryCustomerGold, "OrdinaryCustomerGold", "frmOrdinaryCust.frm"},
      },
      [&decision](const Case& c) {
        const GoldAuditIntent intent =
            GoldAuditIntentRules::emitForBuyingDraft(buyDraft(c.type), "h-1", decision, "buy-7");
        // The id holds nothing of the buying type, so both rows expect the same one.
        EXPECT_EQ(intent.auditIntentId(),
                  "V3G02:buyGold:buyGoldPrepared:cashier-1:buyingTransaction:buy-7:h-1");
        EXPECT_EQ(intent.action(), IntentAction::buyGoldPrepared);
        EXPECT_EQ(intent.permissionDecision(), decision);
        // The time 10:15 is the draft's; the decision's context says 14:20. The reference "R-1001"
        // likewise has to come from the draft, as the call itself passes just a hash, a decision
        // and a record id.
        EXPECT_EQ(intent.source(),
                  (GoldAuditIntentSource{
                      .targetKind = IntentTarget::buyingTransaction,
                      .targetRecordId = "buy-7",
                      .contractTable = "gold_buying_transactions",
                      .legacyTable = c.legacyTable,
                      .sourceForm = c.form,
                      .sourceProcedure = "SaveMe",
                      .businessDateText = "2024-03-05",
                      .requestedAtText = "2024-03-05T10:15:00.000Z",
                      .payloadHashText = "h-1",
                      .expectedSideEffectSurfaces = {"buying_transaction_contract",
                                                     "customer_ledger_contract",
                                                     "customer_balance_after", "buy_lot_candidate",
                                                     "cash_out_candidate", "profit_entry_contract"},
                      .legacySourceCode = 3,
                      .legacyReferenceNo = QString("R-1001"),
                  }));
      });
}

// Unlike the buying types, the two selling types also differ in the source procedure, SaveMe
// against CalcBal.
TEST(GoldAuditIntentDraftEmitters, SellingDraftOfEitherType) {
  using Type = GoldSellingTransactionType;
  struct Case {
    Type type;
    QString legacyTable, form, procedure;
  };
  const GoldPermissionDecision decision = decisionFor(Op::sellGold);
  ASSERT_FALSE(decision.denied());
  forEachCase<Case>(
      {
          {Type::supplierGold, "SupplierGold", "frmSuppliersGold.frm", "SaveMe"},
          {Type::ordinarySupplierGold, "OrdinarySupplierGold", "frmOrdinarySupp.frm", "CalcBal"},
      },
      [&decision](const Case& c) {
        const GoldAuditIntent intent =
            GoldAuditIntentRules::emitForSellingDraft(sellDraft(c.type), "h-2", decision, "sell-3");
        EXPECT_EQ(intent.auditIntentId(),
                  "V3G02:sellGold:sellGoldPrepared:cashier-1:sellingTransaction:sell-3:h-2");
        EXPECT_EQ(intent.action(), IntentAction::sellGoldPrepared);
        // The draft is dated 2024-03-06 and the decision's context 2024-03-05, so this comparison
        // fails if the emitter takes the day from the decision.
        EXPECT_EQ(
            intent.source(),
            (GoldAuditIntentSource{
                .targetKind = IntentTarget::sellingTransaction,
                .targetRecordId = "sell-3",
                .contractTable = "gold_selling_transactions",
                .legacyTable = c.legacyTable,
                .sourceForm = c.form,
                .sourceProcedure = c.procedure,
                .businessDateText = "2024-03-06",
                .requestedAtText = "2024-03-06 09:00:00",
                .payloadHashText = "h-2",
                .expectedSideEffectSurfaces = {"selling_transaction_contract",
                                               "supplier_ledger_contract_when_vb6_writes_it",
                                               "supplier_balance_after", "sell_depletion_candidate",
                                               "cash_in_candidate", "profit_entry_contract"},
                .legacySourceCode = 4,
                .legacyReferenceNo = std::nullopt,
            }));
        // The draft has no reference, and the map must say so with a null and not leave the key
        // out.
        EXPECT_TRUE(intent.toContractMap()["legacy_reference_no"].is_null());
      });
}

TEST(GoldAuditIntentDraftEmitters, PaymentOrDebitNamesThePartyLedgerOnlyWhenItWritesOne) {
  using T = GoldAccountMovementType;
  // The two lists differ by "party_ledger_candidate" alone, and the other three labels keep their
  // order, since the lists are compared item by item.
  const QStringList withLedger{"global_masterfile_candidate", "party_ledger_candidate",
                               "party_master_balance_after", "cash_or_balance_only_classification"};
  const QStringList withoutLedger{"global_masterfile_candidate", "party_master_balance_after",
                                  "cash_or_balance_only_classification"};
  struct Case {
    T type;
    QString table, form, procedure;
    int code;
    QStringList surfaces;
  };
  // Payments and debits, expenses and capital movements are all decided under editFinancialRecord.
  // What keeps their ids apart is the action and the target kind.
  const GoldPermissionDecision decision = decisionFor(Op::editFinancialRecord);
  ASSERT_FALSE(decision.denied());
  // The two rows without the ledger label are customerCreditEditOrDebitEdit and
  // supplierStandaloneDebit. The first of these also names two forms, joined by a semicolon into a
  // single text. Within the rows the customer codes are 1 and 3, the supplier codes 2 and 4.
  forEachCase<Case>(
      {
          {T::customerPayment, "gold_customer_account_movements", "frmDebitCustAcc.frm", "MyPmt", 1,
           withLedger},
          {T::customerDebit, "gold_customer_account_movements", "frmDebitCustAcc.frm", "MyDebit", 3,
           withLedger},
          {T::customerCreditEditOrDebitEdit, "gold_customer_account_movements",
           "frmCreditCustomer.frm;frmEditDebit.frm", "SaveMe", 3, withoutLedger},
          {T::supplierPaymentReceived, "gold_supplier_account_movements", "frmSupplierPmt.frm",
           "MyPmt", 2, withLedger},
          {T::supplierDebit, "gold_supplier_account_movements", "frmSupplierPmt.frm", "MyDebit", 4,
           withLedger},
          {T::supplierStandaloneDebit, "gold_supplier_account_movements", "frmDebitSupplier.frm",
           "SaveMe", 4, withoutLedger},
      },
      [&](const Case& c) {
        // Names the movement type in a failure, because the rows share the same ids and would
        // otherwise look alike.
        SCOPED_TRACE(goldAccountMovementTypeName(c.type).toStdString());
        const GoldAuditIntent intent = GoldAuditIntentRules::emitForAccountMovementDraft(
            movementDraft(auditMovementFields(c.type)), "h-3", decision, "mov-1");
        EXPECT_EQ(intent.auditIntentId(),
                  "V3G02:editFinancialRecord:accountMovementPrepared:cashier-1:accountMovement:"
                  "mov-1:h-3");
        EXPECT_EQ(intent.action(), IntentAction::accountMovementPrepared);
        // The legacy table is MasterFile for customers and suppliers alike, whereas the contract
        // table depends on the party.
        EXPECT_EQ(intent.source(), (GoldAuditIntentSource{
                                       .targetKind = IntentTarget::accountMovement,
                                       .targetRecordId = "mov-1",
                                       .contractTable = c.table,
                                       .legacyTable = "MasterFile",
                                       .sourceForm = c.form,
                                       .sourceProcedure = c.procedure,
                                       .businessDateText = "2024-03-09",
                                       .requestedAtText = "2024-03-09T16:45:00Z",
                                       .payloadHashText = "h-3",
                                       .expectedSideEffectSurfaces = c.surfaces,
                                       .legacySourceCode = c.code,
                                       .legacyReferenceNo = QString("R-77"),
                                   }));
      });

  // An override of the source code is what the intent records; an absent
  // reference is null.
  GoldAccountMovementInput::Fields fields = auditMovementFields(T::supplierDebit);
  // Without the override a supplier debit records code 4, as in the table above, so finding -7
  // shows that the override replaces it. The negative sign has to survive as well.
  fields.legacySourceCodeOverride = -7;
  fields.legacyReferenceNo.reset();
  const JsonMap map = GoldAuditIntentRules::emitForAccountMovementDraft(movementDraft(fields),
                                                                        "h-3", decision, "mov-1")
                          .toContractMap();
  EXPECT_EQ(map["legacy_source_code"], -7);
  EXPECT_TRUE(map["legacy_reference_no"].is_null());
}

TEST(GoldAuditIntentDraftEmitters, ExpenseDraft) {
  const GoldPermissionDecision decision = decisionFor(Op::editFinancialRecord);
  const GoldAuditIntent intent =
      GoldAuditIntentRules::emitForExpenseDraft(expenseDraft(), "h-4", decision, "exp-2");
  EXPECT_EQ(intent.auditIntentId(),
            "V3G02:editFinancialRecord:expensePrepared:cashier-1:expense:exp-2:h-4");
  EXPECT_EQ(intent.action(), IntentAction::expensePrepared);
  // The expected source leaves the legacy code and reference unset, so an expense intent that
  // filled in either of them would fail the comparison. Both time fields come from the one text
  // "2024-03-07 08:30:00".
  EXPECT_EQ(intent.source(),
            (GoldAuditIntentSource{
                .targetKind = IntentTarget::expense,
                .targetRecordId = "exp-2",
                .contractTable = "gold_expenses",
                .legacyTable = "Expenditure",
                .sourceForm = "frmExpenditure.frm",
                .sourceProcedure = "SaveMe",
                .businessDateText = "2024-03-07",
                .requestedAtText = "2024-03-07 08:30:00",
                .payloadHashText = "h-4",
                .expectedSideEffectSurfaces = {"expense_contract", "cash_out_candidate"},
            }));
}

TEST(GoldAuditIntentDraftEmitters, CapitalMovementNamesCapitalDetailsOnlyWhenItWritesThem) {
  using T = GoldCapitalMovementType;
  struct Case {
    T type;
    QString table, legacyTable, procedure;
    QStringList surfaces;
  };
  const QStringList detailed{"capital_state_contract", "capital_details_candidate",
                             "cash_capital_candidate"};
  const GoldPermissionDecision decision = decisionFor(Op::editFinancialRecord);
  // An initialization goes to the state table and has one surface label. Deduction and addition
  // share a table and three labels, and just their procedure tells the two apart.
  forEachCase<Case>(
      {
          {T::initialization,
           "gold_capital_state",
           "Capital",
           "MyCapital",
           {"capital_state_contract"}},
          {T::deduction, "gold_capital_movements", "CapitalDetails", "MyDeduction", detailed},
          {T::addition, "gold_capital_movements", "CapitalDetails", "MyAddition", detailed},
      },
      [&decision](const Case& c) {
        const GoldAuditIntent intent = GoldAuditIntentRules::emitForCapitalMovementDraft(
            capitalDraft(c.type), "h-5", decision, "cap-1");
        // The movement type is not part of the id, so the three rows expect the same one; the
        // source is where they differ.
        EXPECT_EQ(intent.auditIntentId(),
                  "V3G02:editFinancialRecord:capitalMovementPrepared:cashier-1:capitalMovement:"
                  "cap-1:h-5");
        EXPECT_EQ(intent.action(), IntentAction::capitalMovementPrepared);
        EXPECT_EQ(intent.source(), (GoldAuditIntentSource{
                                       .targetKind = IntentTarget::capitalMovement,
                                       .targetRecordId = "cap-1",
                                       .contractTable = c.table,
                                       .legacyTable = c.legacyTable,
                                       .sourceForm = "frmCapital.frm",
                                       .sourceProcedure = c.procedure,
                                       .businessDateText = "2024-03-08",
                                       .requestedAtText = "2024-03-08",
                                       .payloadHashText = "h-5",
                                       .expectedSideEffectSurfaces = c.surfaces,
                                   }));
      });
}

// One emitter call: payload hash, decision, target record id.
using Emit =
    std::function<GoldAuditIntent(const QString&, const GoldPermissionDecision&, const QString&)>;

// Gives the draft emitters one common call shape, so that a single test can run the same refusals
// against each of them.
struct Emitter {
  const char* name;
  // The operation a decision must have been made for; the test derives both the fitting and the
  // unfitting decision from it.
  Op operation;
  Emit emit;
};

// Each draft is prepared while this list is being built and is then kept in its lambda. An error
// in preparing a draft therefore surfaces here and cannot be taken for a refusal by the emitter. A
// new draft emitter needs an entry here to be covered by the refusal test.
std::vector<Emitter> draftEmitters() {
  return {
      {"buying", Op::buyGold,
       [draft = buyDraft()](const QString& h, const GoldPermissionDecision& d, const QString& t) {
         return GoldAuditIntentRules::emitForBuyingDraft(draft, h, d, t);
       }},
      {"selling", Op::sellGold,
       [draft = sellDraft(GoldSellingTransactionType::supplierGold)](
           const QString& h, const GoldPermissionDecision& d, const QString& t) {
         return GoldAuditIntentRules::emitForSellingDraft(draft, h, d, t);
       }},
      {"payment/debit", Op::editFinancialRecord,
       [draft = movementDraft(auditMovementFields(GoldAccountMovementType::customerPayment))](
           const QString& h, const GoldPermissionDecision& d, const QString& t) {
         return GoldAuditIntentRules::emitForAccountMovementDraft(draft, h, d, t);
       }},
      {"expense", Op::editFinancialRecord,
       [draft = expenseDraft()](const QString& h, const GoldPermissionDecision& d,
                                const QString& t) {
         return GoldAuditIntentRules::emitForExpenseDraft(draft, h, d, t);
       }},
      {"capital movement", Op::editFinancialRecord,
       [draft = capitalDraft(GoldCapitalMovementType::addition)](
           const QString& h, const GoldPermissionDecision& d, const QString& t) {
         return GoldAuditIntentRules::emitForCapitalMovementDraft(draft, h, d, t);
       }},
  };
}

TEST(GoldAuditIntentDraftEmitters, EveryDraftEmitterRefusesInOrder) {
  for (const Emitter& emitter : draftEmitters()) {
    SCOPED_TRACE(emitter.name);
    const GoldPermissionDecision allowed = decisionFor(emitter.operation);
    ASSERT_FALSE(allowed.denied());
    // Missing permission codes deny every operation.
    GoldPermissionDecision denied = GoldPermissionRules::evaluate(allowed.context(), [&] {
      GoldPermissionSubject subject = allowed.subject();
      subject.permissionCodes.clear();
      return subject;
    }());
    ASSERT_EQ(denied.kind(), GoldPermissionDecisionKind::deniedMissingPermission);
    // Has to differ from the emitter's own operation: the selling emitter gets a buyGold decision,
    // the others get one for sellGold.
    const Op other = emitter.operation == Op::sellGold ? Op::buyGold : Op::sellGold;
    const GoldPermissionDecision otherOperation = decisionFor(other);
    ASSERT_FALSE(otherOperation.denied());

    // From here on one fault is removed per step. The denied decision comes with a blank hash and
    // a blank target, and the denial must be the one reported.
    EXPECT_EQ(stateErrorOf([&] { emitter.emit("", denied, ""); }),
              "V3G-02 cannot emit audit intent for denied permission decision "
              "deniedMissingPermission.");
    // The decision is now an allowed one but for the wrong operation, and hash and target are
    // still blank, so the mismatch is reported ahead of both.
    EXPECT_EQ(stateErrorOf([&] { emitter.emit("", otherOperation, ""); }),
              "V3G-02 expected permission operation GoldProtectedOperation." +
                  goldProtectedOperationName(emitter.operation) +
                  " but received GoldProtectedOperation." + goldProtectedOperationName(other) +
                  ".");
    // Hash and target are both blank here, and the target is named because it is checked first.
    EXPECT_EQ(stateErrorOf([&] { emitter.emit("", allowed, "   "); }),
              "V3G-02 audit intent field targetRecordId is required.");
    EXPECT_EQ(stateErrorOf([&] { emitter.emit(" ", allowed, "rec-1"); }),
              "V3G-02 audit intent field payloadHashText is required.");
    // With every fault gone the same draft is accepted, which shows that the refusals above were
    // not caused by the draft.
    EXPECT_NO_THROW(emitter.emit("h", allowed, "rec-1"));
  }
}

TEST(GoldAuditIntentDraftEmitters, BusinessDateIsDerivedBeforeThePermissionIsLookedAt) {
  // A basic-format ISO text passes the input's date check but names no
  // YYYY-MM-DD day.
  const GoldBuyingTransactionDraft draft =
      buyDraft(GoldBuyingTransactionType::customerGold, "20240305T101500Z");
  // The subject belongs to branch "b1", so this context is denied. Together with the draft's date
  // that makes two faults, and the message tells which of them is looked at first.
  const GoldPermissionDecision denied =
      decisionFor(Op::buyGold, [](GoldPermissionContext& c) { c.branchId = "elsewhere"; });
  ASSERT_TRUE(denied.denied());
  // The text starts with eight digits and no hyphens, so it has no YYYY-MM-DD prefix. Were the
  // permission checked first, the message would speak of a denied decision.
  EXPECT_EQ(stateErrorOf(
                [&] { GoldAuditIntentRules::emitForBuyingDraft(draft, "h-1", denied, "buy-7"); }),
            "V3G-02 cannot derive YYYY-MM-DD business date from 20240305T101500Z.");
}

// The counterpart for the draft emitter of the emitFromSource test above. Here the caller does not
// pass an operation: the emitter itself must ask for editFinancialRecord.
TEST(GoldAuditIntentDraftEmitters, PaymentDecidedForSellGoldNamesBothOperations) {
  const GoldPermissionDecision sellDecision = decisionFor(Op::sellGold);
  ASSERT_FALSE(sellDecision.denied());
  EXPECT_EQ(stateErrorOf([&] {
              GoldAuditIntentRules::emitForAccountMovementDraft(
                  movementDraft(auditMovementFields(GoldAccountMovementType::customerPayment)),
                  "h-3", sellDecision, "mov-1");
            }),
            "V3G-02 expected permission operation GoldProtectedOperation.editFinancialRecord but "
            "received GoldProtectedOperation.sellGold.");
}

TEST(GoldAuditIntentDraftEmitters, SameRequestSameIdAnotherPayloadAnotherId) {
  const GoldPermissionDecision decision = decisionFor(Op::buyGold);
  const GoldAuditIntent first =
      GoldAuditIntentRules::emitForBuyingDraft(buyDraft(), "h-1", decision, "buy-7");
  // buyDraft() is called anew for each intent, so the equality rests on the content of the drafts
  // and not on one shared object.
  EXPECT_EQ(GoldAuditIntentRules::emitForBuyingDraft(buyDraft(), "h-1", decision, "buy-7"), first);
  // Draft, decision and record are the same as before, so the differing ids can come from the
  // payload hash alone.
  EXPECT_NE(GoldAuditIntentRules::emitForBuyingDraft(buyDraft(), "h-2", decision, "buy-7")
                .auditIntentId(),
            first.auditIntentId());
}

}  // namespace
}  // namespace velmorant
