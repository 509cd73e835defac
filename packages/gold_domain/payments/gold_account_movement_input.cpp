/*
 * Validates the raw values of a payment or debit once, at construction, and then exposes them
 * read-only. The constructor stores what checked returns, so a failing field throws before an
 * object exists. The movement type stays the key to the constants: typeFields looks them up on
 * demand, and both the effective source code and the input map draw on that lookup.
 */
#include "gold_domain/payments/gold_account_movement_input.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "gold_domain/party/gold_input_amount_validation.h"
#include "gold_domain/party/gold_party_validation.h"

namespace velmorant {

namespace {

// Builds a fresh Fields from the validators' return values instead of editing the input, so the
// normalized texts are what gets stored. A field added to Fields must be copied here as well, or
// it silently keeps its default.
GoldAccountMovementInput::Fields checked(const GoldAccountMovementInput::Fields& in) {
  using V = GoldPartyValidation;
  using A = GoldInputAmountValidation;
  GoldAccountMovementInput::Fields out;
  out.movementType = in.movementType;
  out.legacyPartyCode = V::requiredText(QStringLiteral("legacyPartyCode"), in.legacyPartyCode, 20);
  out.partyDisplayName =
      V::requiredText(QStringLiteral("partyDisplayName"), in.partyDisplayName, 50);
  out.movementAtText = V::requiredDateTimeText(QStringLiteral("movementAtText"), in.movementAtText);
  out.paymentMode = V::requiredText(QStringLiteral("paymentMode"), in.paymentMode, 30);
  out.chequeNo = V::optionalText(QStringLiteral("chequeNo"), in.chequeNo, 80);
  out.recipient = V::optionalText(QStringLiteral("recipient"), in.recipient, 50);
  out.description = V::optionalText(QStringLiteral("description"), in.description, 80);
  out.legacyReferenceNo =
      V::optionalText(QStringLiteral("legacyReferenceNo"), in.legacyReferenceNo, 20);
  // The amount carries no sign: whether it raises or lowers the balance follows from the type's
  // balance operation. A payment of 50 is entered as 50, not -50.
  out.movementAmount = A::nonNegativeAmount(QStringLiteral("movementAmount"), in.movementAmount);
  // A negative transfer or opening balance is accepted, since these two need only be finite.
  out.transferAmount = A::finiteAmount(QStringLiteral("transferAmount"), in.transferAmount);
  out.openingBalance = A::finiteAmount(QStringLiteral("openingBalance"), in.openingBalance);
  // Presence is tested before the value, so a missing balance on customerCreditEditOrDebitEdit is
  // reported as required. Other types may still supply one; it is checked and kept.
  if (!in.explicitBalanceAfter &&
      goldAccountMovementTypeFields(in.movementType).requiresExplicitBalanceAfter) {
    throw ArgumentError(
        QStringLiteral("explicitBalanceAfter"),
        QStringLiteral("is required for ") + goldAccountMovementTypeName(in.movementType),
        ErrorValue());
  }
  out.explicitBalanceAfter =
      V::optionalMoney(QStringLiteral("explicitBalanceAfter"), in.explicitBalanceAfter);
  out.goldGramsSnapshot =
      V::optionalMoney(QStringLiteral("goldGramsSnapshot"), in.goldGramsSnapshot);
  out.goldVolumeSnapshot =
      V::optionalMoney(QStringLiteral("goldVolumeSnapshot"), in.goldVolumeSnapshot);
  // The range check runs only on a given override, and an absent one stays empty so that
  // effectiveLegacySourceCode can fall back to the type.
  if (in.legacySourceCodeOverride) {
    out.legacySourceCodeOverride =
        A::legacySmallint(QStringLiteral("legacySourceCodeOverride"), *in.legacySourceCodeOverride);
  }
  return out;
}

}  // namespace

GoldAccountMovementInput::GoldAccountMovementInput(const Fields& fields)
    : m_fields(checked(fields)) {}

// The fallback depends on presence, not on value: an override of 0 is returned as 0, while no
// override on a supplierDebit gives 4.
std::int64_t GoldAccountMovementInput::effectiveLegacySourceCode() const {
  return m_fields.legacySourceCodeOverride.value_or(typeFields().legacySourceCode);
}

JsonMap GoldAccountMovementInput::toInputContractMap() const {
  const GoldAccountMovementTypeFields& type = typeFields();
  JsonMap map = JsonMap::object();
  map["phase3Mapping"] = json::text(type.phase3Mapping);
  map["movementType"] = json::text(goldAccountMovementTypeName(m_fields.movementType));
  map["partyKind"] = json::text(goldAccountMovementPartyKindName(type.partyKind));
  // The global ledger is the same for every type; the party ledger below varies and is null for
  // supplierStandaloneDebit.
  map["legacyGlobalLedgerTable"] = "MasterFile";
  map["legacyPartyLedgerTable"] = json::text(type.legacyPartyLedgerTable);
  map["sourceForm"] = json::text(type.sourceForm);
  map["sourceProcedure"] = json::text(type.sourceProcedure);
  map["workflowName"] = json::text(type.workflowName);
  map["legacyPartyCode"] = json::text(m_fields.legacyPartyCode);
  map["partyDisplayName"] = json::text(m_fields.partyDisplayName);
  map["movementAmount"] = m_fields.movementAmount;
  map["transferAmount"] = m_fields.transferAmount;
  map["openingBalance"] = m_fields.openingBalance;
  // Optional amounts go through json::number so that an absent one appears as null and stays
  // distinct from a given 0.
  map["explicitBalanceAfter"] = json::number(m_fields.explicitBalanceAfter);
  map["movementAtText"] = json::text(m_fields.movementAtText);
  // The map shows only the resulting code, so a reader cannot tell whether it came from an
  // override or from the type.
  map["legacySourceCode"] = effectiveLegacySourceCode();
  map["paymentMode"] = json::text(m_fields.paymentMode);
  map["chequeNo"] = json::text(m_fields.chequeNo);
  map["recipient"] = json::text(m_fields.recipient);
  map["description"] = json::text(m_fields.description);
  map["legacyReferenceNo"] = json::text(m_fields.legacyReferenceNo);
  map["goldGramsSnapshot"] = json::number(m_fields.goldGramsSnapshot);
  map["goldVolumeSnapshot"] = json::number(m_fields.goldVolumeSnapshot);
  return map;
}

}  // namespace velmorant
