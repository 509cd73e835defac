// The gold writes of the controller: buys, sales, payments and debits,
// expenses, capital movements, the gold customer and supplier masters and
// the expense categories, with the gold permission decision each write
// carries and the stock and capital check of a sale.

#include "core_domain/audit/audit_event.h"
#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/text_utils.h"
#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/gold/velmorant_local_write_service.h"
#include "gold_domain/buying/gold_buying_domain_service.h"
#include "gold_domain/expenses/gold_expense_capital_domain_service.h"
#include "gold_domain/payments/gold_payment_debit_domain_service.h"
#include "gold_domain/permissions/gold_permission_rules.h"
#include "gold_domain/selling/gold_selling_domain_service.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/gold/velmorant_selling_constraint_snapshot.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QSet>

namespace velmorant {

namespace {

// What every master save notes in its audit details.
const QString kMasterWriteScope =
    QStringLiteral("v14ag-service-master-write-with-atomic-audit-and-pending-sync");

// A required form text, trimmed; blank ones are refused with `message`.
QString requiredText(const QString& value, const char* message) {
  // Trimming comes before the test, so a text of spaces is refused like an empty one. Callers use
  // the trimmed text from here on, in lookups, ids and messages, which keeps " B-12 " and "B-12"
  // the same value.
  QString text = trimText(value);
  if (text.isEmpty()) throw StateError(QString::fromUtf8(message));
  return text;
}

// The payment mode as typed, trimmed, or "CASH" when blank.
QString paymentModeOrCash(const QString& paymentMode) {
  const QString mode = trimText(paymentMode);
  // Only a blank mode turns into "CASH". Another text is kept in the case it was typed, so "
  // cheque " comes back as "cheque".
  return mode.isEmpty() ? QStringLiteral("CASH") : mode;
}

// The month label of a save made at `time`: "2026-03" on the UTC calendar.
QString monthLabelOf(UtcDateTime time) { return velmorantUtcDateText(time).left(7); }

// Returns the trimmed value, or the fallback exactly as given when nothing is left after trimming.
// The expense and capital saves use it for fields the user may leave blank, where requiredText
// would refuse.
QString textOr(const QString& value, const QString& fallback) {
  const QString text = trimText(value);
  return text.isEmpty() ? fallback : text;
}

// The wording used in the capital save's closing message. Addition leaves the switch and takes the
// last return, and there is no default label, so a compiler that checks enum switches can point
// out a new movement type.
QString capitalMovementStatusWord(GoldCapitalMovementType type) {
  switch (type) {
    case GoldCapitalMovementType::initialization:
      return QStringLiteral("opening capital");
    case GoldCapitalMovementType::deduction:
      return QStringLiteral("withdrawn capital");
    case GoldCapitalMovementType::addition:
      break;
  }
  return QStringLiteral("added capital");
}

}  // namespace

// ---- Permission decision, codes and payload hash

QString VelmorantController::goldActorUserId() const {
  // With nobody signed in, a fixed local id is used, so decisions and reprint commands still name
  // an actor. The permission decision pairs that id with the role "local_operator".
  const std::optional<UserAccount>& user = m_state->currentUser;
  return user ? user->id : QStringLiteral("local-velmorant-operator");
}

// The list depends on the operation alone; the signed-in user's role is not looked at here.
// exportReports leaves the switch for the last return, so a new operation without its own case
// would get the codes for reading reports and audit.
QStringList VelmorantController::goldServicePermissionCodes(GoldProtectedOperation operation) {
  switch (operation) {
    case GoldProtectedOperation::buyGold:
      return {QStringLiteral("tenant.sales.write"), QStringLiteral("tenant.inventory.adjust"),
              QStringLiteral("tenant.payments.write")};
    case GoldProtectedOperation::sellGold:
      return {QStringLiteral("tenant.sales.write"), QStringLiteral("tenant.inventory.read"),
              QStringLiteral("tenant.payments.write")};
    // Both count as corrections in goldServicePermissionDecision, too. Payments, expenses and
    // capital movements are written as editFinancialRecord and so use this pair of codes.
    case GoldProtectedOperation::reverseTransaction:
    case GoldProtectedOperation::editFinancialRecord:
      return {QStringLiteral("tenant.sales.reverse"), QStringLiteral("tenant.audit.read")};
    case GoldProtectedOperation::reprintReceipt:
      return {QStringLiteral("tenant.reports.read")};
    case GoldProtectedOperation::exportReports:
      break;
  }
  return {QStringLiteral("tenant.reports.read"), QStringLiteral("tenant.audit.read")};
}

GoldPermissionDecision VelmorantController::goldServicePermissionDecision(
    GoldProtectedOperation operation, UtcDateTime time, const QString& targetRecordId,
    const std::optional<QString>& reason, const std::optional<QString>& approvedByUserId) const {
  // Puts together who asks (the subject) and what is asked (the context) and leaves the verdict to
  // GoldPermissionRules. The verdict is returned, not acted on: the gold writes pass it on to the
  // write service, and the reprint request passes it to the history read model. Tenant and branch
  // are the same on both sides because both come from the sync context.
  const std::optional<UserAccount>& user = m_state->currentUser;
  const SyncContext& context = m_state->syncContext;
  const QString actor = goldActorUserId();
  const QStringList codes = goldServicePermissionCodes(operation);
  // Without a signed-in user the subject is an active local operator; otherwise role and active
  // state come from the account. The codes go into a set, so their order in the list above has no
  // meaning.
  const GoldPermissionSubject subject{
      .actorUserId = actor,
      .roleCode = user ? userRoleName(user->role) : QStringLiteral("local_operator"),
      .permissionCodes = QSet<QString>(codes.begin(), codes.end()),
      .tenantId = context.tenantId,
      .branchId = context.branchId,
      .isActive = user ? user->isActive : true};

  // Corrections are the operations that carry an approver as well as a reason. Both flags are
  // worked out from the operation, so callers need not know which fields apply.
  const bool correction = operation == GoldProtectedOperation::reverseTransaction ||
                          operation == GoldProtectedOperation::editFinancialRecord;
  // Buying and selling are the operations left out: a reason passed with them is dropped, not
  // stored in the context.
  const bool keepsReason = correction || operation == GoldProtectedOperation::reprintReceipt ||
                           operation == GoldProtectedOperation::exportReports;
  // Stays empty for operations that are not corrections, even if the caller names an approver. For
  // a correction, the caller's approver is used when given; otherwise the id is derived from the
  // actor, so actor "u7" gives "u7:v4c01-approval".
  std::optional<QString> approver;
  if (correction) approver = approvedByUserId.value_or(actor + QStringLiteral(":v4c01-approval"));
  // The business date is the UTC day of the given time, not the shop's local day: a save at 01:00
  // on 2 March 2026 in a UTC+2 zone is dated 2026-03-01. The request time comes from the same
  // value, so the two cannot disagree.
  const GoldPermissionContext request{.operation = operation,
                                      .tenantId = context.tenantId,
                                      .branchId = context.branchId,
                                      .reason = keepsReason ? reason : std::nullopt,
                                      .approvedByUserId = approver,
                                      .targetRecordId = targetRecordId,
                                      .businessDateText = velmorantUtcDateText(time),
                                      .requestedAtText = time.toIsoString()};
  return GoldPermissionRules::evaluate(request, subject);
}

// Despite the name no digest is computed: the result is readable text, a prefix followed by six
// parts in fixed order. Tenant "t1", store "s1", branch "b1", device "d1" and record "r1" give
// "v4c01:t1:s1:b1:d1:r1:" and then the time. Changing the order or the separator changes the text
// for the same record and time. The same record at another time also gives another text.
QString VelmorantController::goldPayloadHashText(const QString& recordId, UtcDateTime time) const {
  const SyncContext& context = m_state->syncContext;
  return QStringLiteral("v4c01:") + QStringList{context.tenantId, context.storeId,
                                                context.branchId, context.deviceId,
                                                recordId,         time.toIsoString()}
                                        .join(u':');
}

// ---- Trades, payments, expenses and capital
//
// Each gold write below reads the store before its transaction (a receipt
// number taken, the next sequence number): a read the disk refuses there is
// told as the transaction tells one, never in SQLite's bare words.

GoldBuyingTransactionLocalRecord VelmorantController::recordGoldBuyingTransaction(
    const GoldBuyingTransactionForm& form) try {
  // The permission comes before the form checks, so a user without it is told that and not which
  // field is missing. The body is a function try block, so a failure from here down to the return
  // goes through the handler at the end. The other saves follow the same order: permission,
  // required texts, draft, id, record, commit, message.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Velmorant buying save"));
  const QString customerCode =
      requiredText(form.customerCode, "Velmorant buying CustomerCode is required.");
  const QString customerName =
      requiredText(form.customerName, "Velmorant buying CustomerName is required.");
  const QString reference =
      requiredText(form.receiptReference, "Velmorant buying RefNo is required.");
  // Looks for the trimmed reference within the current sync scope, before a draft or id is made. A
  // reference already used there ends the save with nothing written.
  if (m_state->repository->goldTransactionDao().hasBuyingReceiptReference(reference,
                                                                          syncScopeFilter())) {
    throw StateError(QStringLiteral("Velmorant buying RefNo already exists: ") + reference);
  }

  // The one time of this save. It goes into the id, both record stamps, the permission decision,
  // the payload text and the commit call; reading the clock again for one of them would make them
  // differ.
  const UtcDateTime writeTime = Clock::now();
  // The domain service turns the form into a draft, whose calculation supplies the amount shown at
  // the end. Code, name and reference are passed trimmed. The transaction date is trimmed but may
  // be blank here, while a sale insists on one.
  const GoldBuyingTransactionDraft draft = GoldBuyingDomainService::prepare(
      GoldBuyingInput({.transactionType = form.transactionType,
                       .legacyPartyCode = customerCode,
                       .partyDisplayName = customerName,
                       .grossWeightGrams = form.grossWeightGrams,
                       .particleCount = form.particleCount,
                       .waterDeduction = form.waterDeduction,
                       .buyRate = form.buyRate,
                       .transferOrPaymentAmount = form.transferOrPaymentAmount,
                       .transactionAtText = trimText(form.transactionAtText),
                       .legacyReceiptRefNo = reference,
                       .openingCustomerBalance = form.openingCustomerBalance,
                       .paymentMode = paymentModeOrCash(form.paymentMode),
                       .chequeNo = form.chequeNo,
                       .recipient = form.recipient,
                       .description = form.description,
                       .goldGramsSnapshot = form.goldGramsSnapshot,
                       .goldVolumeSnapshot = form.goldVolumeSnapshot}));

  const SyncContext& context = m_state->syncContext;
  // Made before the record because the permission decision and the payload text must both name it.
  // The reference, which the check above found unused in this scope, is the part that tells one
  // buy from another by the same customer.
  const QString id = ScopedIdFactory::create(
      QStringLiteral("gold-buying"),
      {reference, customerCode, goldBuyingTransactionTypeName(form.transactionType)},
      {.tenantId = context.tenantId,
       .storeId = context.storeId,
       .deviceId = context.deviceId,
       .now = writeTime});
  // A new record, so both stamps are the write time. Tenant, store, branch and device come from
  // the sync context, never from the form.
  const GoldBuyingTransactionLocalRecord record{.id = id,
                                                .tenantId = context.tenantId,
                                                .storeId = context.storeId,
                                                .branchId = context.branchId,
                                                .deviceId = context.deviceId,
                                                .draft = draft,
                                                .createdAt = writeTime,
                                                .updatedAt = writeTime};
  // Record, permission decision and payload text go over in one call, tied together by the same id
  // and time. The caller gets the record the service returns, not the one built above.
  GoldBuyingTransactionLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().commitBuyingWriteWithSideEffects(
          record, goldServicePermissionDecision(GoldProtectedOperation::buyGold, writeTime, id),
          goldPayloadHashText(id, writeTime), writeTime);
  // Comes after the commit, so a write that throws leaves no "saved" message behind.
  finishPlainOperation(QStringLiteral("Buying saved: ") + reference + QStringLiteral(" / ") +
                       draft.calculation().amountDisplay() +
                       QStringLiteral(". Receipt options are ready."));
  return stored;
} catch (...) {
  // This call must leave by an exception: running off the end of the handler in a function that
  // returns a value is undefined behaviour. The locals of the body are already destroyed at this
  // point, so only the exception in flight and the function's parameters can be used for the
  // message.
  rethrowStoreFailureTold();
}

GoldSellingTransactionLocalRecord VelmorantController::recordGoldSellingTransaction(
    const GoldSellingTransactionForm& form) try {
  // Unlike a buy, a sale has no receipt reference to require or to check for duplicates. Its date
  // is required instead, as it becomes part of the id.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Velmorant selling save"));
  const QString supplierCode =
      requiredText(form.supplierCode, "Velmorant selling SupplierCode is required.");
  const QString supplierName =
      requiredText(form.supplierName, "Velmorant selling SupplierName is required.");
  const QString dateText =
      requiredText(form.transactionAtText, "Velmorant selling mDate is required.");

  const UtcDateTime writeTime = Clock::now();
  // The draft has to exist before the stock and capital check below, which judges the draft and
  // not the form. That check in turn stands before the id and the record, so a refused sale gets
  // neither.
  const GoldSellingTransactionDraft draft = GoldSellingDomainService::prepare(
      GoldSellingInput({.transactionType = form.transactionType,
                        .legacySupplierCode = supplierCode,
                        .partyDisplayName = supplierName,
                        .grossWeightGrams = form.grossWeightGrams,
                        .waterDeduction = form.waterDeduction,
                        .sellRate = form.sellRate,
                        .transferOrPaymentAmount = form.transferOrPaymentAmount,
                        .transactionAtText = dateText,
                        .openingSupplierBalance = form.openingSupplierBalance,
                        .paymentMode = paymentModeOrCash(form.paymentMode),
                        .chequeNo = form.chequeNo,
                        .recipient = form.recipient,
                        .description = form.description,
                        .amountBoughtForProfit = form.amountBoughtForProfit}));
  // A sale may not take out gold the shop has not bought, nor run on a
  // capital that is not set or is negative.
  goldSellingConstraintSnapshot().requireDraftAllowed(draft);

  const SyncContext& context = m_state->syncContext;
  // Taken once and used twice, in the id and in the closing message, so both show the same amount.
  const QString amountText = draft.calculation().amountDisplay();
  // Built from date, supplier, type and amount, since there is no reference to use. Two sales from
  // one device that agree in all four differ only in the write time passed along with the scope.
  const QString id = ScopedIdFactory::create(
      QStringLiteral("gold-selling"),
      {dateText, supplierCode, goldSellingTransactionTypeName(form.transactionType), amountText},
      {.tenantId = context.tenantId,
       .storeId = context.storeId,
       .deviceId = context.deviceId,
       .now = writeTime});
  const GoldSellingTransactionLocalRecord record{.id = id,
                                                 .tenantId = context.tenantId,
                                                 .storeId = context.storeId,
                                                 .branchId = context.branchId,
                                                 .deviceId = context.deviceId,
                                                 .draft = draft,
                                                 .createdAt = writeTime,
                                                 .updatedAt = writeTime};
  // No reason is passed, because the decision keeps none for sellGold. The decision and the
  // payload text carry the same id and time as the record.
  GoldSellingTransactionLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().commitSellingWriteWithSideEffects(
          record, goldServicePermissionDecision(GoldProtectedOperation::sellGold, writeTime, id),
          goldPayloadHashText(id, writeTime), writeTime);
  // Names the supplier code where the buying message names the receipt reference, which a sale
  // does not have.
  finishPlainOperation(QStringLiteral("Selling saved: ") + supplierCode + QStringLiteral(" / ") +
                       amountText + QStringLiteral(". Receipt options are ready."));
  return stored;
} catch (...) {
  rethrowStoreFailureTold();
}

GoldAccountMovementLocalRecord VelmorantController::recordGoldAccountMovement(
    const GoldAccountMovementForm& form) try {
  // Payments and debits share this method; the form's movement type tells them apart and is passed
  // to the domain service, the id and the closing message.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Velmorant payment/debit save"));
  const QString partyCode =
      requiredText(form.partyCode, "Velmorant payment/debit party code is required.");
  const QString partyName =
      requiredText(form.partyName, "Velmorant payment/debit party name is required.");
  const QString dateText = requiredText(form.movementAtText, "Payment date is required.");

  const UtcDateTime writeTime = Clock::now();
  // The amounts and the opening balance go in as the form has them, and the draft supplies the
  // balance after the movement. The form has no say over the source code: the override is left
  // empty on purpose of this call, so the domain side settles it.
  const GoldAccountMovementDraft draft = GoldPaymentDebitDomainService::prepare(
      GoldAccountMovementInput({.movementType = form.movementType,
                                .legacyPartyCode = partyCode,
                                .partyDisplayName = partyName,
                                .movementAtText = dateText,
                                .paymentMode = paymentModeOrCash(form.paymentMode),
                                .chequeNo = form.chequeNo,
                                .recipient = form.recipient,
                                .description = form.description,
                                .legacyReferenceNo = form.legacyReferenceNo,
                                .movementAmount = form.movementAmount,
                                .transferAmount = form.transferAmount,
                                .openingBalance = form.openingBalance,
                                .explicitBalanceAfter = form.explicitBalanceAfter,
                                .goldGramsSnapshot = form.goldGramsSnapshot,
                                .goldVolumeSnapshot = form.goldVolumeSnapshot,
                                .legacySourceCodeOverride = std::nullopt}));

  const SyncContext& context = m_state->syncContext;
  // The reference number is optional, so a missing one, an empty one and one of spaces all add the
  // same empty part to the id. The resulting balance is included as well, which separates
  // movements of one party on one date when their balances differ.
  const QString id = ScopedIdFactory::create(
      QStringLiteral("gold-account-movement"),
      {goldAccountMovementTypeName(form.movementType), partyCode, dateText,
       trimText(form.legacyReferenceNo.value_or(QString())), draft.balanceAfterText()},
      {.tenantId = context.tenantId,
       .storeId = context.storeId,
       .deviceId = context.deviceId,
       .now = writeTime});
  const GoldAccountMovementLocalRecord record{.id = id,
                                              .tenantId = context.tenantId,
                                              .storeId = context.storeId,
                                              .branchId = context.branchId,
                                              .deviceId = context.deviceId,
                                              .draft = draft,
                                              .createdAt = writeTime,
                                              .updatedAt = writeTime};
  // Written as editFinancialRecord, which makes it a correction in the permission decision. That
  // is why a reason is passed here and not for buys and sales; no approver is given, so the
  // decision derives one from the actor.
  GoldAccountMovementLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().commitPaymentDebitWriteWithSideEffects(
          record,
          goldServicePermissionDecision(
              GoldProtectedOperation::editFinancialRecord, writeTime, id,
              QStringLiteral("V4C-01 payment/debit service-boundary write")),
          goldPayloadHashText(id, writeTime), writeTime);
  // The workflow name is read back from the draft's input, so the message follows the movement
  // type that was prepared.
  finishPlainOperation(QStringLiteral("Payment saved: ") + draft.input().typeFields().workflowName +
                       QStringLiteral(" / ") + draft.balanceAfterText() +
                       QStringLiteral(". Receipt review is ready."));
  return stored;
} catch (...) {
  rethrowStoreFailureTold();
}

GoldExpenseLocalRecord VelmorantController::recordGoldExpense(const GoldExpenseForm& form) try {
  // Category, note and date are all required, and all three go into the id, so they have to be
  // trimmed and present before it is made.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Expense save"));
  const QString categoryName = requiredText(form.categoryName, "Expense category is required.");
  const QString description = requiredText(form.description, "Expense note is required.");
  const QString dateText = requiredText(form.expenseDateText, "Expense date is required.");

  const UtcDateTime writeTime = Clock::now();
  const std::optional<UserAccount>& user = m_state->currentUser;
  // The account's display name, or "LOCAL" when nobody is signed in or that name is blank. It is
  // itself only a fallback: a name typed in the form wins. With the form blank and the account
  // named "Till 2", the expense is entered under "Till 2".
  const QString operatorName =
      textOr(user ? user->displayName : QString(), QStringLiteral("LOCAL"));
  // A blank month label falls back to the month of the save, not of the expense date. An expense
  // dated 2026-02-28 and saved on 2 March 2026 is labelled "2026-03" unless the form gives
  // "2026-02" itself.
  const GoldExpenseDraft draft = GoldExpenseCapitalDomainService::prepareExpense(GoldExpenseInput(
      {.amount = form.amount,
       .categoryName = categoryName,
       .description = description,
       .expenseDateText = dateText,
       .currentUser = textOr(form.currentUser, operatorName),
       .legacyMonthLabel = textOr(form.legacyMonthLabel, monthLabelOf(writeTime))}));

  const SyncContext& context = m_state->syncContext;
  // Category, date, amount and note together identify the expense. The amount is the draft's text
  // and not the form's number, so the id and the closing message show it in the same form.
  const QString id = ScopedIdFactory::create(
      QStringLiteral("gold-expense"), {categoryName, dateText, draft.amountText(), description},
      {.tenantId = context.tenantId,
       .storeId = context.storeId,
       .deviceId = context.deviceId,
       .now = writeTime});
  const GoldExpenseLocalRecord record{.id = id,
                                      .tenantId = context.tenantId,
                                      .storeId = context.storeId,
                                      .branchId = context.branchId,
                                      .deviceId = context.deviceId,
                                      .draft = draft,
                                      .createdAt = writeTime,
                                      .updatedAt = writeTime};
  // Expenses are also written as editFinancialRecord, so the decision needs a reason; the fixed
  // text names the kind of write, while the user's note stays in the draft.
  GoldExpenseLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().commitExpenseWriteWithSideEffects(
          record,
          goldServicePermissionDecision(GoldProtectedOperation::editFinancialRecord, writeTime, id,
                                        QStringLiteral("V4C-01 expense service-boundary write")),
          goldPayloadHashText(id, writeTime), writeTime);
  // Shows the trimmed category and the draft's amount, the same two texts that went into the id.
  finishPlainOperation(QStringLiteral("Expense saved: ") + categoryName + QStringLiteral(" / ") +
                       draft.amountText() +
                       QStringLiteral(". Receipt preview and history are ready."));
  return stored;
} catch (...) {
  rethrowStoreFailureTold();
}

GoldCapitalMovementLocalRecord VelmorantController::recordGoldCapitalMovement(
    const GoldCapitalMovementForm& form) try {
  // The date is the one text required here. The figures go to the domain service as given, with no
  // check of their own in this method.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Capital movement save"));
  const QString dateText =
      requiredText(form.movementDateText, "Capital movement date is required.");

  const UtcDateTime writeTime = Clock::now();
  // The draft derives the capital after the movement from these figures, and that result is what
  // the id and the message show. The month label falls back to the month of the save when blank,
  // but the year is passed as the form has it and does not follow the clock.
  const GoldCapitalMovementDraft draft =
      GoldExpenseCapitalDomainService::prepareCapitalMovement(GoldCapitalMovementInput(
          {.movementType = form.movementType,
           .initialCapitalAmount = form.initialCapitalAmount,
           .openingCurrentCapital = form.openingCurrentCapital,
           .paymentAmount = form.paymentAmount,
           .buyingAmount = form.buyingAmount,
           .expenseAmount = form.expenseAmount,
           .sellingAmount = form.sellingAmount,
           .profitAmount = form.profitAmount,
           .movementDateText = dateText,
           .legacyMonthLabel = textOr(form.legacyMonthLabel, monthLabelOf(writeTime)),
           .legacyYear = form.legacyYear}));

  const SyncContext& context = m_state->syncContext;
  // Uses the capital after the movement, not the amount moved, so two movements of one type on one
  // date differ here as soon as they leave a different capital.
  const QString id = ScopedIdFactory::create(
      QStringLiteral("gold-capital-movement"),
      {goldCapitalMovementTypeName(form.movementType), dateText, draft.currentCapitalAfterText()},
      {.tenantId = context.tenantId,
       .storeId = context.storeId,
       .deviceId = context.deviceId,
       .now = writeTime});
  const GoldCapitalMovementLocalRecord record{.id = id,
                                              .tenantId = context.tenantId,
                                              .storeId = context.storeId,
                                              .branchId = context.branchId,
                                              .deviceId = context.deviceId,
                                              .draft = draft,
                                              .createdAt = writeTime,
                                              .updatedAt = writeTime};
  // Handled as a correction like payments and expenses, with its own fixed reason and an approver
  // derived from the actor.
  GoldCapitalMovementLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().commitCapitalMovementWriteWithSideEffects(
          record,
          goldServicePermissionDecision(GoldProtectedOperation::editFinancialRecord, writeTime, id,
                                        QStringLiteral("Capital movement save")),
          goldPayloadHashText(id, writeTime), writeTime);
  // A deduction reads "withdrawn capital", an initialization "opening capital" and an addition
  // "added capital", each followed by the capital the draft arrived at.
  finishPlainOperation(QStringLiteral("Capital movement saved: ") +
                       capitalMovementStatusWord(form.movementType) +
                       QStringLiteral(" / current capital ") + draft.currentCapitalAfterText() +
                       QStringLiteral(". History, reports, backup and sync are ready."));
  return stored;
} catch (...) {
  rethrowStoreFailureTold();
}

// ---- Masters

GoldCustomerLocalRecord VelmorantController::upsertGoldCustomerMaster(
    const GoldCustomerMasterForm& form) try {
  // Creates or updates a customer in one method. Which of the two it is depends on whether a
  // stored record is found below, and that choice steers the id, the carried-over fields, the
  // audit action and the message.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Velmorant customer save"));
  const QString code =
      requiredText(form.legacyCustomerCode, "Velmorant customer code is required.");
  const QString name = requiredText(form.displayName, "Velmorant customer name is required.");
  const UtcDateTime writeTime = Clock::now();

  // Two separate lookups: the id finds the record being edited, the code finds whoever holds that
  // code in this scope now. Both are needed, because an edit may change the code to one that
  // another customer already has.
  const std::optional<GoldCustomerLocalRecord> byId = goldCustomerMasterById(form.customerId);
  const std::optional<GoldCustomerLocalRecord> byCode =
      m_state->repository->goldPartyDao().getCustomerByLegacyCode(code, syncScopeFilter());
  // Say code "C10" belongs to record "a". A form with id "a" passes, while a form with id "b" or
  // with no id is refused. Entering a known code as a new customer therefore never overwrites the
  // stored one.
  if (byCode && (!form.customerId || byCode->id != *form.customerId)) {
    throw StateError(QStringLiteral("Velmorant customer code already exists: ") + code);
  }
  // After the check above, a record found by code has the form's id, so both lookups can only
  // point to the same customer. The one found by id comes first, which lets a customer change to a
  // code nobody holds. If neither is found, the save creates a customer, even when the form
  // brought an id.
  const std::optional<GoldCustomerLocalRecord>& existing = byId ? byId : byCode;

  const SyncContext& context = m_state->syncContext;
  // An update keeps the stored id even when code or name changes, so whatever refers to the
  // customer by id still finds it. A new id is made from code and name, and an id from the form
  // that matched nothing is not reused.
  const QString id = existing
                         ? existing->id
                         : ScopedIdFactory::create(QStringLiteral("gold-customer"), {code, name},
                                                   {.tenantId = context.tenantId,
                                                    .storeId = context.storeId,
                                                    .deviceId = context.deviceId,
                                                    .now = writeTime});
  // These values come from the form alone; nothing is merged from the stored record. An edit must
  // therefore send the full set, or a field it leaves out replaces the stored value.
  GoldCustomer customer({.displayName = name,
                         .legacyCustomerCode = code,
                         .addressLine = form.addressLine,
                         .town = form.town,
                         .telephone = form.telephone,
                         .contactPerson = form.contactPerson,
                         .mobileNo = form.mobileNo,
                         .officeNo = form.officeNo,
                         .legacyBalanceAmount = form.legacyBalanceAmount,
                         .creditLimitAmount = form.creditLimitAmount,
                         .lastTransactionAtText = form.lastTransactionAtText,
                         .legacyBalanceType = form.legacyBalanceType,
                         .isTerminated = form.isTerminated,
                         .depotName = form.depotName,
                         .legacyDebitAmount = form.legacyDebitAmount,
                         .legacyCreditAmount = form.legacyCreditAmount});
  // The form does not carry the customer link, the source row hash or the creation time, so an
  // update has to bring them over from the stored record or they would be lost. Branch and device
  // are those of the present save, not of the first one.
  const GoldCustomerLocalRecord record{
      .id = id,
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .customer = customer,
      .velmorantCustomerId = existing ? existing->velmorantCustomerId : std::nullopt,
      .legacySourceRowHash = existing ? existing->legacySourceRowHash : std::nullopt,
      .createdAt = existing ? existing->createdAt : writeTime,
      .updatedAt = writeTime};

  // Code, name and terminated flag are read from the domain object and not from the form, so the
  // audit entry tells what the record holds.
  JsonMap details = JsonMap::object();
  details["legacyCustomerCode"] = json::text(customer.legacyCustomerCode());
  details["displayName"] = json::text(customer.values().displayName);
  details["terminated"] = customer.values().isTerminated;
  details["scope"] = json::text(kMasterWriteScope);
  // Built before the save because it is handed over together with the record. It carries the
  // customer's id as settled above, and its action tells an update from a creation.
  const AuditEvent event = buildAuditEvent(details, id, QStringLiteral("gold_customer"),
                                           existing ? QStringLiteral("velmorant.customer.updated")
                                                    : QStringLiteral("velmorant.customer.created"));

  // Record and audit event go over in a single call. Saving them in two steps could leave a
  // changed customer without its audit entry.
  GoldCustomerLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().saveCustomerMaster(record, event);
  finishPlainOperation((existing ? QStringLiteral("Velmorant customer updated: ")
                                 : QStringLiteral("Velmorant customer created: ")) +
                       stored.customer.values().displayName);
  return stored;
} catch (...) {
  rethrowStoreFailureTold();
}

GoldSupplierLocalRecord VelmorantController::upsertGoldSupplierMaster(
    const GoldSupplierMasterForm& form) try {
  // Takes the same path as the customer save, against the supplier tables of the party DAO. A rule
  // changed in one of the two usually has to be changed in the other.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Velmorant supplier save"));
  const QString code =
      requiredText(form.legacySupplierCode, "Velmorant supplier code is required.");
  const QString name = requiredText(form.displayName, "Velmorant supplier name is required.");
  const UtcDateTime writeTime = Clock::now();

  const std::optional<GoldSupplierLocalRecord> byId = goldSupplierMasterById(form.supplierId);
  const std::optional<GoldSupplierLocalRecord> byCode =
      m_state->repository->goldPartyDao().getSupplierByLegacyCode(code, syncScopeFilter());
  // The same ownership test as for customers: the code must be free or already belong to the
  // supplier being edited. Customer codes are not looked at, so a customer and a supplier may
  // share one.
  if (byCode && (!form.supplierId || byCode->id != *form.supplierId)) {
    throw StateError(QStringLiteral("Velmorant supplier code already exists: ") + code);
  }
  // The id match wins over the code match, so a supplier can be given a new free code and stay the
  // same record.
  const std::optional<GoldSupplierLocalRecord>& existing = byId ? byId : byCode;

  const SyncContext& context = m_state->syncContext;
  // Code and name shape the id only at creation. Later edits leave it as it is, even if both have
  // changed by then.
  const QString id = existing
                         ? existing->id
                         : ScopedIdFactory::create(QStringLiteral("gold-supplier"), {code, name},
                                                   {.tenantId = context.tenantId,
                                                    .storeId = context.storeId,
                                                    .deviceId = context.deviceId,
                                                    .now = writeTime});
  // The form's values replace the stored ones as a whole, as with customers. The fields differ a
  // little: suppliers have remarks where customers have a depot name, and their credit limit goes
  // by another name.
  GoldSupplier supplier({.displayName = name,
                         .legacySupplierCode = code,
                         .addressLine = form.addressLine,
                         .town = form.town,
                         .telephone = form.telephone,
                         .contactPerson = form.contactPerson,
                         .mobileNo = form.mobileNo,
                         .officeNo = form.officeNo,
                         .legacyBalanceAmount = form.legacyBalanceAmount,
                         .legacyCreditLimit = form.legacyCreditLimit,
                         .lastTransactionAtText = form.lastTransactionAtText,
                         .legacyBalanceType = form.legacyBalanceType,
                         .isTerminated = form.isTerminated,
                         .remarks = form.remarks,
                         .legacyDebitAmount = form.legacyDebitAmount,
                         .legacyCreditAmount = form.legacyCreditAmount});
  // Besides the bridge id, the source row hash and the creation time, a supplier also carries its
  // sync version over. A new supplier starts with kLocalSyncVersion; an update must not fall back
  // to it, or the stored version would be lost.
  const GoldSupplierLocalRecord record{
      .id = id,
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = context.branchId,
      .deviceId = context.deviceId,
      .supplier = supplier,
      .velmorantPartyBridgeId = existing ? existing->velmorantPartyBridgeId : std::nullopt,
      .legacySourceRowHash = existing ? existing->legacySourceRowHash : std::nullopt,
      .syncVersion = existing ? existing->syncVersion
                              : QString::fromLatin1(GoldSupplierLocalRecord::kLocalSyncVersion),
      .createdAt = existing ? existing->createdAt : writeTime,
      .updatedAt = writeTime};

  JsonMap details = JsonMap::object();
  details["legacySupplierCode"] = json::text(supplier.legacySupplierCode());
  details["displayName"] = json::text(supplier.values().displayName);
  details["terminated"] = supplier.values().isTerminated;
  details["scope"] = json::text(kMasterWriteScope);
  // The entity name and the action differ from the customer's, so audit entries of the two masters
  // can be told apart even when codes and names agree.
  const AuditEvent event = buildAuditEvent(details, id, QStringLiteral("gold_supplier"),
                                           existing ? QStringLiteral("velmorant.supplier.updated")
                                                    : QStringLiteral("velmorant.supplier.created"));

  GoldSupplierLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().saveSupplierMaster(record, event);
  // The name is taken from the record the service returned, while the wording still follows
  // whether a stored supplier was found before the save.
  finishPlainOperation((existing ? QStringLiteral("Velmorant supplier updated: ")
                                 : QStringLiteral("Velmorant supplier created: ")) +
                       stored.supplier.values().displayName);
  return stored;
} catch (...) {
  rethrowStoreFailureTold();
}

GoldExpenseCategoryLocalRecord VelmorantController::upsertGoldExpenseCategory(
    const QString& categoryName, const QString& legacyCategoryCode) try {
  // Only creates: a code already in use is refused below, and there is no branch that updates a
  // stored category. Name and code are both required and both end up in the id.
  requirePermission(StaffPermission::productEdit, QStringLiteral("Expense category save"));
  const QString name = requiredText(categoryName, "Expense category name is required.");
  const QString code = requiredText(legacyCategoryCode, "Expense category code is required.");
  const UtcDateTime writeTime = Clock::now();
  // Goes through the listed categories and compares codes exactly, upper and lower case included,
  // so a stored "FUEL" does not block "fuel". Names are not compared: the same name under a second
  // code is let through.
  for (const GoldExpenseCategoryLocalRecord& stored : goldExpenseCategories()) {
    if (stored.category.legacyCategoryCode() == code) {
      throw StateError(QStringLiteral("Expense category code already exists: ") + code);
    }
  }

  const SyncContext& context = m_state->syncContext;
  // Made after the duplicate check, so a refused code gets no id. The scope and time are passed as
  // in the other saves.
  const QString id = ScopedIdFactory::create(QStringLiteral("gold-expense-category"), {code, name},
                                             {.tenantId = context.tenantId,
                                              .storeId = context.storeId,
                                              .deviceId = context.deviceId,
                                              .now = writeTime});
  // The category is built right inside the record, and the audit details below are read back from
  // it, so the two agree.
  const GoldExpenseCategoryLocalRecord record{.id = id,
                                              .tenantId = context.tenantId,
                                              .storeId = context.storeId,
                                              .branchId = context.branchId,
                                              .deviceId = context.deviceId,
                                              .category = GoldExpenseCategory(name, code),
                                              .createdAt = writeTime,
                                              .updatedAt = writeTime};

  JsonMap details = JsonMap::object();
  details["categoryName"] = json::text(record.category.categoryName());
  details["legacyCategoryCode"] = json::text(record.category.legacyCategoryCode());
  details["scope"] = json::text(kMasterWriteScope);
  // The action is fixed to "created", as this method has no update to report. The id is the new
  // category's own.
  const AuditEvent event = buildAuditEvent(details, id, QStringLiteral("gold_expense_category"),
                                           QStringLiteral("velmorant.expense_category.created"));

  GoldExpenseCategoryLocalRecord stored =
      m_state->repository->velmorantLocalWriteService().saveExpenseCategory(record, event);
  finishPlainOperation(QStringLiteral("Expense category created: ") +
                       stored.category.categoryName());
  return stored;
} catch (...) {
  rethrowStoreFailureTold();
}

// ---- Selling check

VelmorantSellingConstraintCheck VelmorantController::validateGoldSellingConstraintsForDraft(
    const GoldSellingTransactionDraft& draft) {
  // Asks the same kind of snapshot the sale uses, but gets a check back, where
  // recordGoldSellingTransaction calls requireDraftAllowed. A pass here is not remembered: the
  // sale takes its own snapshot when it is saved, so stock or capital that changed in between is
  // judged anew.
  VelmorantSellingConstraintCheck check = goldSellingConstraintSnapshot().evaluateDraft(draft);
  // A blocked draft is reported in the message and in the returned check, not by an exception, so
  // the caller has to ask blocked(). Several messages are joined with a space into one line.
  finishPlainOperation(
      check.blocked() ? QStringLiteral("Velmorant selling stock/capital validation blocked: ") +
                            check.messages().join(u' ')
                      : QStringLiteral("Velmorant selling stock/capital validation passed."));
  return check;
}

}  // namespace velmorant
