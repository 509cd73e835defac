/*
 * Builds filled-in `Fields` values for the buying, selling, movement, expense, capital, party and
 * report inputs, without running a domain service or a check on them. A caller passes the figures
 * or the key under test, takes the rest as fixed text, and may change any member of the returned
 * copy. No state is shared, so equal arguments give equal values and two calls can't affect each
 * other. Only the movement and capital builders choose which members to fill by type.
 */
#include "support/gold_trade_inputs.h"

namespace velmorant::testing {

// Six doubles in a row mean that swapped arguments still compile. The fifth argument here is the
// particle count, while the fourth double of `sellFields` is already the transfer, so a call
// copied from one to the other needs its figures moved.
GoldBuyingInput::Fields buyFields(GoldBuyingTransactionType type, double gross, double water,
                                  double rate, double particles, double transfer, double opening) {
  // Designated initialisers must follow the order in which the members are declared, so a new
  // member goes in at its declared place. Members not named here keep their defaults.
  return GoldBuyingInput::Fields{.transactionType = type,
                                 .legacyPartyCode = QStringLiteral("C-001"),
                                 .partyDisplayName = QStringLiteral("Ama Mensah"),
                                 .grossWeightGrams = gross,
                                 .particleCount = particles,
                                 .waterDeduction = water,
                                 .buyRate = rate,
                                 .transferOrPaymentAmount = transfer,
                                 .transactionAtText = QStringLiteral("2024-03-05T10:15:00.000Z"),
                                 .legacyReceiptRefNo = QStringLiteral("R-1001"),
                                 .openingCustomerBalance = opening,
                                 .paymentMode = QStringLiteral("Cash")};
}

GoldSellingInput::Fields sellFields(GoldSellingTransactionType type, double gross, double water,
                                    double rate, double transfer, double opening) {
  // The time text has a space, no fraction and no zone, unlike the "T...Z" text of a buy, so a
  // test using both inputs passes two shapes of text on.
  return GoldSellingInput::Fields{.transactionType = type,
                                  .legacySupplierCode = QStringLiteral("S-010"),
                                  .partyDisplayName = QStringLiteral("Kofi Boateng"),
                                  .grossWeightGrams = gross,
                                  .waterDeduction = water,
                                  .sellRate = rate,
                                  .transferOrPaymentAmount = transfer,
                                  .transactionAtText = QStringLiteral("2024-03-06 09:00:00"),
                                  .openingSupplierBalance = opening,
                                  .paymentMode = QStringLiteral("Cheque")};
}

// The display name is derived from the code, so "C-001" gives "Party C-001" and parties with
// different codes also differ by name.
GoldAccountMovementInput::Fields movementFields(GoldAccountMovementType type, const QString& code,
                                                double amount) {
  GoldAccountMovementInput::Fields fields;
  fields.movementType = type;
  fields.legacyPartyCode = code;
  fields.partyDisplayName = QStringLiteral("Party ") + code;
  fields.movementAtText = QStringLiteral("2024-03-07T11:00:00.000Z");
  fields.paymentMode = QStringLiteral("Cash");
  fields.movementAmount = amount;
  fields.openingBalance = 100;
  // The type's own field table decides whether a closing balance is stated; for other types the
  // member is left unset. The 40 is fixed and does not follow `amount`: with 30, plain arithmetic
  // on the opening 100 gives 70 or 130, so a stated balance can be told from a computed one. With
  // 60 it cannot, as 100 - 60 is also 40.
  if (goldAccountMovementTypeFields(type).requiresExplicitBalanceAfter) {
    fields.explicitBalanceAfter = 40;
  }
  return fields;
}

// The month label is plain text that agrees with the fixed date; a test that moves the date to
// another month must change the label too.
GoldExpenseInput::Fields expenseFields(const QString& category, double amount) {
  GoldExpenseInput::Fields fields;
  fields.amount = amount;
  fields.categoryName = category;
  fields.description = QStringLiteral("Generator diesel");
  fields.expenseDateText = QStringLiteral("2024-03-05 09:15:00");
  fields.currentUser = QStringLiteral("kofi");
  fields.legacyMonthLabel = QStringLiteral("March");
  return fields;
}

// Only the date follows the caller. A `date` of "2024-04-02" still comes back with the label
// "March", and one in 2025 with the year 2024, so set those members as well when they matter.
GoldCapitalMovementInput::Fields capitalFields(GoldCapitalMovementType type, const QString& date) {
  GoldCapitalMovementInput::Fields fields;
  fields.movementType = type;
  fields.openingCurrentCapital = 1000;
  fields.movementDateText = date;
  fields.legacyMonthLabel = QStringLiteral("March");
  fields.legacyYear = 2024;
  // Each type fills its own amounts and leaves the others at their defaults. The figures within a
  // case differ, so mixed-up amounts show in a result: a deduction totals 200 + 300 = 500, an
  // addition 150 + 400 + 50 = 600. A new type without a case here would carry only the common
  // members set above.
  switch (type) {
    case GoldCapitalMovementType::initialization:
      fields.initialCapitalAmount = 5000;
      break;
    case GoldCapitalMovementType::deduction:
      fields.paymentAmount = 200;
      fields.buyingAmount = 300;
      break;
    case GoldCapitalMovementType::addition:
      fields.paymentAmount = 150;
      fields.sellingAmount = 400;
      fields.profitAmount = 50;
      break;
  }
  return fields;
}

GoldCustomer::Fields customerFields(const QString& name, const QString& code) {
  GoldCustomer::Fields fields;
  fields.displayName = name;
  fields.legacyCustomerCode = code;
  fields.town = QStringLiteral("Kumasi");
  fields.telephone = QStringLiteral("0244000000");
  fields.legacyBalanceAmount = 250;
  return fields;
}

// The balance is the same 250 as a customer's, so a test that must tell the two parties apart by
// balance has to change one of them.
GoldSupplier::Fields supplierFields(const QString& name, const QString& code) {
  GoldSupplier::Fields fields;
  fields.displayName = name;
  fields.legacySupplierCode = code;
  fields.town = QStringLiteral("Accra");
  fields.telephone = QStringLiteral("0302000000");
  fields.legacyBalanceAmount = 250;
  return fields;
}

// Only the contract varies; family, group and business area keep describing a buying receipt. For
// another kind of output, change these together with `outputRole` and `isReceiptCandidate`, which
// both mark it as a receipt.
GoldReceiptReportOutputDescriptor::Fields outputDescriptorFields(const QString& contract) {
  GoldReceiptReportOutputDescriptor::Fields fields;
  fields.sourceArtifactFile = QStringLiteral("rptReceipt.Dsr");
  fields.artifactType = QStringLiteral("DataReport");
  fields.reportGroup = QStringLiteral("Receipts");
  fields.reportFamily = QStringLiteral("Buying receipt");
  fields.outputContract = contract;
  fields.outputBusinessArea = QStringLiteral("buying");
  fields.ownerMicrophase = QStringLiteral("5F");
  fields.layoutParityStatus = QStringLiteral("matched");
  fields.dataBindingStatus = QStringLiteral("bound");
  fields.reprintStatus = QStringLiteral("reprintable");
  fields.outputMappingDisposition = QStringLiteral("mapped");
  fields.riskLevel = QStringLiteral("low");
  fields.outputRole = GoldReceiptReportOutputRole::receipt;
  fields.isReceiptCandidate = true;
  fields.referencedTables = {QStringLiteral("CustomerGold")};
  return fields;
}

// The target names the same report as the output descriptor's "rptReceipt.Dsr", with the same
// kind. The contract is fixed here, so an output meant to pair with this action must be built with
// that same contract text.
GoldReceiptReportActionDescriptor::Fields actionDescriptorFields(const QString& procedure) {
  GoldReceiptReportActionDescriptor::Fields fields;
  fields.moduleFile = QStringLiteral("frmCustomersGold.frm");
  fields.procedureKey = procedure;
  fields.workflowId = QStringLiteral("buying");
  fields.actionKind = QStringLiteral("print");
  fields.outputMode = QStringLiteral("printer");
  fields.targetObject = QStringLiteral("rptReceipt");
  fields.targetObjectKind = QStringLiteral("DataReport");
  fields.outputContract = QStringLiteral("gold_customer_buying_receipt_output_contract");
  fields.outputBusinessArea = QStringLiteral("buying");
  fields.ownerMicrophase = QStringLiteral("5F");
  fields.traceDisposition = QStringLiteral("traced");
  fields.lineNo = 1;
  return fields;
}

GoldReceiptReportDataCommandDescriptor::Fields dataCommandDescriptorFields(const QString& command) {
  GoldReceiptReportDataCommandDescriptor::Fields fields;
  fields.dataEnvironmentFile = QStringLiteral("DataEnvironment1.Dsr");
  fields.commandName = command;
  fields.commandTextEvidence = QStringLiteral("SELECT * FROM CustomerGold");
  fields.sqlOperations = QStringLiteral("SELECT");
  fields.outputContract = QStringLiteral("gold_customer_buying_receipt_output_contract");
  fields.outputBusinessArea = QStringLiteral("buying");
  fields.ownerMicrophase = QStringLiteral("5F");
  fields.queryReplayRequirement = QStringLiteral("replay");
  // The count is stated apart from the list, so a test that adds or removes a field name must
  // update both to keep them in agreement.
  fields.fieldCount = 2;
  fields.fields = {QStringLiteral("Weight"), QStringLiteral("Rate")};
  return fields;
}

// Only the entity name tells two of these apart; a test that needs distinct types or severities
// sets them afterwards.
GoldReceiptReportExceptionDisposition::Fields exceptionDispositionFields(const QString& entity) {
  GoldReceiptReportExceptionDisposition::Fields fields;
  fields.exceptionType = QStringLiteral("missing_layout");
  fields.entityKind = QStringLiteral("report");
  fields.entityName = entity;
  fields.severity = QStringLiteral("medium");
  fields.disposition = QStringLiteral("deferred");
  fields.carriedToMicrophase = QStringLiteral("5F");
  fields.auditNote = QStringLiteral("kept for review");
  return fields;
}

}  // namespace velmorant::testing
