/*
 * Turns gold drafts and receipt reprint requests into audit intents. Each emitter fixes the
 * action, the required operation and the target kind of its workflow, fills a
 * GoldAuditIntentSource from the draft's input or its own arguments, and passes it to
 * emitFromSource. That function checks the permission first, then the source, and builds the id
 * last. The emitters derive the business date before that call, so an unusable date is reported
 * ahead of a denied permission. The functions are static and keep nothing between calls.
 */
#include "gold_domain/audit/gold_audit_intent_rules.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"
#include "gold_domain/corrections/gold_business_date_text.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "gold_domain/expenses/gold_expense_draft.h"
#include "gold_domain/payments/gold_account_movement_draft.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

#include <QStringList>

#include <utility>

namespace velmorant {

namespace {

// The length of YYYY-MM-DD: four, two and two digits plus two hyphens.
constexpr qsizetype businessDateLength = 10;

// Refuses a decision that is not allowed, or that was made for another operation. The kind is
// tested first, so a denied decision for the wrong operation is reported as denied.
void checkPermission(const GoldPermissionDecision& decision,
                     GoldProtectedOperation requiredOperation) {
  if (decision.kind() != GoldPermissionDecisionKind::allowed) {
    throw StateError("V3G-02 cannot emit audit intent for denied permission decision " +
                     goldPermissionDecisionKindName(decision.kind()) + ".");
  }
  const GoldProtectedOperation operation = decision.context().operation;
  // An allowed decision is valid for its own operation alone. One granted for sellGold, passed to
  // emitForBuyingDraft, stops here because that emitter requires buyGold.
  if (operation != requiredOperation) {
    throw StateError(
        "V3G-02 expected permission operation " +
        enumValueText(u"GoldProtectedOperation", goldProtectedOperationName(requiredOperation)) +
        " but received " +
        enumValueText(u"GoldProtectedOperation", goldProtectedOperationName(operation)) + ".");
  }
}

// Checks the source in three steps: required texts, date pattern, surfaces. The target kind is not
// tested, and the two legacy optionals are left out because some workflows have no value for them.
void checkSource(const GoldAuditIntentSource& source) {
  // The table holds pointers, so no text is copied, and the names serve the error message. Its
  // order decides which field is reported when several are blank: with both legacyTable and
  // payloadHashText empty, the error names legacyTable.
  const std::pair<const char*, const QString*> requiredTexts[] = {
      {"targetRecordId", &source.targetRecordId},   {"contractTable", &source.contractTable},
      {"legacyTable", &source.legacyTable},         {"sourceForm", &source.sourceForm},
      {"sourceProcedure", &source.sourceProcedure}, {"businessDateText", &source.businessDateText},
      {"requestedAtText", &source.requestedAtText}, {"payloadHashText", &source.payloadHashText},
  };
  for (const auto& [name, value] : requiredTexts) {
    if (isBlank(*value)) {
      throw StateError("V3G-02 audit intent field " + QString::fromUtf8(name) + " is required.");
    }
  }
  // A date from deriveBusinessDateText has already passed this test. It matters for callers that
  // build a source themselves and call emitFromSource directly, for example with a full date-time
  // left in businessDateText.
  if (!isGoldBusinessDateText(source.businessDateText)) {
    throw StateError("V3G-02 businessDateText must be YYYY-MM-DD.");
  }
  // Counts entries and does not look at their text. The emitters here always supply at least one
  // label.
  if (source.expectedSideEffectSurfaces.isEmpty()) {
    throw StateError("V3G-02 requires at least one expected side-effect surface label.");
  }
}

}  // namespace

// Tries the whole trimmed text first, then its first ten characters. " 2024-03-05 " gives
// "2024-03-05" by the first test, and "2024-03-05 14:30:00" gives the same date by the second.
// What follows the tenth character is not examined, and no time zone conversion takes place.
QString GoldAuditIntentRules::deriveBusinessDateText(const QString& dateTimeText) {
  const QString trimmed = trimText(dateTimeText);
  if (isGoldBusinessDateText(trimmed)) return trimmed;
  // QString::first must not be asked for more characters than the string has, so shorter texts
  // skip this step. "2024-3-5" has eight characters and goes straight to the error.
  if (trimmed.size() >= businessDateLength) {
    const QString head = trimmed.first(businessDateLength);
    if (isGoldBusinessDateText(head)) return head;
  }
  // Quotes the text as received, before trimming, so that the message matches what the caller
  // passed in.
  throw StateError("V3G-02 cannot derive YYYY-MM-DD business date from " + dateTimeText + ".");
}

// The common end of all emitters. Both checks run before the id is formed, so a refused request
// never gets an id. The source is taken by value because it is moved into the finished intent.
GoldAuditIntent GoldAuditIntentRules::emitFromSource(
    GoldAuditIntentAction action, GoldProtectedOperation requiredOperation,
    const GoldPermissionDecision& permissionDecision, GoldAuditIntentSource source) {
  checkPermission(permissionDecision, requiredOperation);
  checkSource(source);
  // Seven parts joined by colons. For a buy by actor "u7" on record "B-15" with hash "ab12", the
  // id ends in ":buyGoldPrepared:u7:buyingTransaction:B-15:ab12". The requested-at text, business
  // date and reason are not parts of it, so a repeat that differs in those alone keeps its id.
  // Changing the order or a part gives existing requests new ids.
  const QString auditIntentId =
      QStringList{
          QStringLiteral("V3G02"),
          goldProtectedOperationName(permissionDecision.context().operation),
          goldAuditIntentActionName(action),
          permissionDecision.subject().actorUserId,
          goldAuditIntentTargetKindName(source.targetKind),
          source.targetRecordId,
          source.payloadHashText,
      }
          .join(u':');
  // The source may be moved only now, since the id above reads its target kind, record id and
  // payload hash. The decision is copied, as the caller keeps its own.
  return GoldAuditIntent(auditIntentId, permissionDecision, action, std::move(source));
}

// There is no draft here, so the record id, hash and requested-at text come straight from the
// caller, and the tables, form and procedure are fixed labels.
GoldAuditIntent GoldAuditIntentRules::emitForReceiptReprint(
    const QString& payloadHashText, const GoldPermissionDecision& permissionDecision,
    const QString& requestedAtText, const QString& targetRecordId) {
  QString businessDateText = deriveBusinessDateText(permissionDecision.context().businessDateText);
  // Designated initialisers must follow the order in which GoldAuditIntentSource declares its
  // fields. Reordering that struct means reordering the initialisers in every emitter, or they no
  // longer compile.
  return emitFromSource(GoldAuditIntentAction::receiptReprintRequested,
                        GoldProtectedOperation::reprintReceipt, permissionDecision,
                        GoldAuditIntentSource{
                            .targetKind = GoldAuditIntentTargetKind::receiptReprint,
                            .targetRecordId = targetRecordId,
                            .contractTable = QStringLiteral("gold_receipt_reprint_requests"),
                            .legacyTable = QStringLiteral("VB6_report_or_receipt_surface"),
                            .sourceForm = QStringLiteral("Phase3IReportReceiptSurface"),
                            .sourceProcedure = QStringLiteral("Reprint"),
                            .businessDateText = std::move(businessDateText),
                            .requestedAtText = requestedAtText,
                            .payloadHashText = payloadHashText,
                            .expectedSideEffectSurfaces = {QStringLiteral("reprint_audit_only")},
                            .legacySourceCode = std::nullopt,
                            .legacyReferenceNo = std::nullopt,
                        });
}

// The legacy table and form depend on the transaction type, while the procedure and the six
// surfaces are the same for every buy. The receipt reference of the input becomes the legacy
// reference number.
GoldAuditIntent GoldAuditIntentRules::emitForBuyingDraft(
    const GoldBuyingTransactionDraft& draft, const QString& payloadHashText,
    const GoldPermissionDecision& permissionDecision, const QString& targetRecordId) {
  const GoldBuyingInput& input = draft.input();
  // Just the derived date is normalised. The requested-at text below keeps the input's full text,
  // so the time of day is not lost.
  QString businessDateText = deriveBusinessDateText(input.transactionAtText());
  const GoldBuyingTransactionTypeFields& type = input.typeFields();
  return emitFromSource(
      GoldAuditIntentAction::buyGoldPrepared, GoldProtectedOperation::buyGold, permissionDecision,
      GoldAuditIntentSource{
          .targetKind = GoldAuditIntentTargetKind::buyingTransaction,
          .targetRecordId = targetRecordId,
          .contractTable = QStringLiteral("gold_buying_transactions"),
          .legacyTable = type.legacyTransactionTable,
          .sourceForm = type.sourceForm,
          .sourceProcedure = QStringLiteral("SaveMe"),
          .businessDateText = std::move(businessDateText),
          .requestedAtText = input.transactionAtText(),
          .payloadHashText = payloadHashText,
          .expectedSideEffectSurfaces = {QStringLiteral("buying_transaction_contract"),
                                         QStringLiteral("customer_ledger_contract"),
                                         QStringLiteral("customer_balance_after"),
                                         QStringLiteral("buy_lot_candidate"),
                                         QStringLiteral("cash_out_candidate"),
                                         QStringLiteral("profit_entry_contract")},
          // A smallint, checked when the input was built.
          .legacySourceCode = static_cast<int>(input.legacySourceCode()),
          .legacyReferenceNo = input.legacyReceiptRefNo(),
      });
}

// Works like the buying emitter, but the source procedure also varies with the type, and no legacy
// reference number is recorded.
GoldAuditIntent GoldAuditIntentRules::emitForSellingDraft(
    const GoldSellingTransactionDraft& draft, const QString& payloadHashText,
    const GoldPermissionDecision& permissionDecision, const QString& targetRecordId) {
  const GoldSellingInput& input = draft.input();
  QString businessDateText = deriveBusinessDateText(input.transactionAtText());
  const GoldSellingTransactionTypeFields& type = input.typeFields();
  // Affects the source procedure alone: ordinary supplier gold is recorded under CalcBal, every
  // other selling type under SaveMe. The surface list is the same for both.
  const bool ordinary = input.transactionType() == GoldSellingTransactionType::ordinarySupplierGold;
  return emitFromSource(
      GoldAuditIntentAction::sellGoldPrepared, GoldProtectedOperation::sellGold, permissionDecision,
      GoldAuditIntentSource{
          .targetKind = GoldAuditIntentTargetKind::sellingTransaction,
          .targetRecordId = targetRecordId,
          .contractTable = QStringLiteral("gold_selling_transactions"),
          .legacyTable = type.legacyTransactionTable,
          .sourceForm = type.sourceForm,
          .sourceProcedure = ordinary ? QStringLiteral("CalcBal") : QStringLiteral("SaveMe"),
          .businessDateText = std::move(businessDateText),
          .requestedAtText = input.transactionAtText(),
          .payloadHashText = payloadHashText,
          .expectedSideEffectSurfaces =
              {QStringLiteral("selling_transaction_contract"),
               QStringLiteral("supplier_ledger_contract_when_vb6_writes_it"),
               QStringLiteral("supplier_balance_after"), QStringLiteral("sell_depletion_candidate"),
               QStringLiteral("cash_in_candidate"), QStringLiteral("profit_entry_contract")},
          .legacySourceCode = static_cast<int>(input.legacySourceCode()),
          .legacyReferenceNo = std::nullopt,
      });
}

// Contract table, form and procedure come from the movement type, while the legacy table is always
// MasterFile.
GoldAuditIntent GoldAuditIntentRules::emitForAccountMovementDraft(
    const GoldAccountMovementDraft& draft, const QString& payloadHashText,
    const GoldPermissionDecision& permissionDecision, const QString& targetRecordId) {
  const GoldAccountMovementInput& input = draft.input();
  QString businessDateText = deriveBusinessDateText(input.movementAtText());
  const GoldAccountMovementTypeFields& type = input.typeFields();
  // Builds four labels for a type that writes the party ledger and three for one that does not.
  // The ledger label goes in second place; order counts, because comparing two intents compares
  // these lists element by element.
  QStringList surfaces{QStringLiteral("global_masterfile_candidate")};
  if (type.writesPartyLedger) surfaces << QStringLiteral("party_ledger_candidate");
  surfaces << QStringLiteral("party_master_balance_after")
           << QStringLiteral("cash_or_balance_only_classification");
  return emitFromSource(GoldAuditIntentAction::accountMovementPrepared,
                        GoldProtectedOperation::editFinancialRecord, permissionDecision,
                        GoldAuditIntentSource{
                            .targetKind = GoldAuditIntentTargetKind::accountMovement,
                            .targetRecordId = targetRecordId,
                            .contractTable = type.contractTable,
                            .legacyTable = QStringLiteral("MasterFile"),
                            .sourceForm = type.sourceForm,
                            .sourceProcedure = type.sourceProcedure,
                            .businessDateText = std::move(businessDateText),
                            .requestedAtText = input.movementAtText(),
                            .payloadHashText = payloadHashText,
                            .expectedSideEffectSurfaces = std::move(surfaces),
                            .legacySourceCode = static_cast<int>(input.effectiveLegacySourceCode()),
                            .legacyReferenceNo = input.legacyReferenceNo(),
                        });
}

// The date text serves twice: shortened as the business date and unchanged as the requested-at
// text. An expense carries neither a legacy source code nor a reference number.
GoldAuditIntent GoldAuditIntentRules::emitForExpenseDraft(
    const GoldExpenseDraft& draft, const QString& payloadHashText,
    const GoldPermissionDecision& permissionDecision, const QString& targetRecordId) {
  const GoldExpenseInput& input = draft.input();
  QString businessDateText = deriveBusinessDateText(input.expenseDateText());
  // Account movements, expenses and capital movements all require editFinancialRecord, so the
  // permission does not tell them apart. The action and the target kind do, both in the map and in
  // the id.
  return emitFromSource(GoldAuditIntentAction::expensePrepared,
                        GoldProtectedOperation::editFinancialRecord, permissionDecision,
                        GoldAuditIntentSource{
                            .targetKind = GoldAuditIntentTargetKind::expense,
                            .targetRecordId = targetRecordId,
                            .contractTable = QStringLiteral("gold_expenses"),
                            .legacyTable = QStringLiteral("Expenditure"),
                            .sourceForm = QStringLiteral("frmExpenditure.frm"),
                            .sourceProcedure = QStringLiteral("SaveMe"),
                            .businessDateText = std::move(businessDateText),
                            .requestedAtText = input.expenseDateText(),
                            .payloadHashText = payloadHashText,
                            .expectedSideEffectSurfaces = {QStringLiteral("expense_contract"),
                                                           QStringLiteral("cash_out_candidate")},
                            .legacySourceCode = std::nullopt,
                            .legacyReferenceNo = std::nullopt,
                        });
}

// One type flag, writesCapitalDetails, steers both the legacy table and the surfaces, so the two
// have to change together.
GoldAuditIntent GoldAuditIntentRules::emitForCapitalMovementDraft(
    const GoldCapitalMovementDraft& draft, const QString& payloadHashText,
    const GoldPermissionDecision& permissionDecision, const QString& targetRecordId) {
  const GoldCapitalMovementInput& input = draft.input();
  QString businessDateText = deriveBusinessDateText(input.movementDateText());
  const GoldCapitalMovementTypeFields& type = input.typeFields();
  // The first label is added for every type, which keeps the list from being empty and failing
  // checkSource. With capital details there are three labels, without them one.
  QStringList surfaces{QStringLiteral("capital_state_contract")};
  if (type.writesCapitalDetails) {
    surfaces << QStringLiteral("capital_details_candidate")
             << QStringLiteral("cash_capital_candidate");
  }
  return emitFromSource(
      GoldAuditIntentAction::capitalMovementPrepared, GoldProtectedOperation::editFinancialRecord,
      permissionDecision,
      GoldAuditIntentSource{
          .targetKind = GoldAuditIntentTargetKind::capitalMovement,
          .targetRecordId = targetRecordId,
          .contractTable = type.contractTable,
          .legacyTable = type.writesCapitalDetails ? QStringLiteral("CapitalDetails")
                                                   : QStringLiteral("Capital"),
          .sourceForm = QStringLiteral("frmCapital.frm"),
          .sourceProcedure = type.sourceProcedure,
          .businessDateText = std::move(businessDateText),
          .requestedAtText = input.movementDateText(),
          .payloadHashText = payloadHashText,
          .expectedSideEffectSurfaces = std::move(surfaces),
          .legacySourceCode = std::nullopt,
          .legacyReferenceNo = std::nullopt,
      });
}

}  // namespace velmorant
