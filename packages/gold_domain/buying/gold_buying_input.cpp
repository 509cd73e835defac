/*
 * Checks the fields of a gold buy once, at construction, and then offers them in two forms.
 * toCalculationInput gives the calculation kernel the figures it prices, and toInputContractMap
 * writes out the whole input with the details of its transaction type. Texts, snapshots and legacy
 * codes are checked field by field, the pricing figures through the calculation input.
 */
#include "gold_domain/buying/gold_buying_input.h"

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_input_amount_validation.h"
#include "gold_domain/party/gold_party_validation.h"

namespace velmorant {

namespace {

// Returns a checked copy and leaves the caller's fields untouched. The weight, water deduction,
// rate, particle count and payment amount are not tested here; the constructor leaves them to the
// calculation input.
GoldBuyingInput::Fields checked(const GoldBuyingInput::Fields& in) {
  using V = GoldPartyValidation;
  using A = GoldInputAmountValidation;
  // Starting from a full copy carries over the fields that have no check below, such as the
  // transaction type.
  GoldBuyingInput::Fields out = in;
  out.legacyPartyCode = V::requiredText(QStringLiteral("legacyPartyCode"), in.legacyPartyCode, 20);
  out.partyDisplayName =
      V::requiredText(QStringLiteral("partyDisplayName"), in.partyDisplayName, 50);
  out.transactionAtText =
      V::requiredDateTimeText(QStringLiteral("transactionAtText"), in.transactionAtText);
  out.legacyReceiptRefNo =
      V::requiredText(QStringLiteral("legacyReceiptRefNo"), in.legacyReceiptRefNo, 80);
  out.paymentMode = V::requiredText(QStringLiteral("paymentMode"), in.paymentMode, 30);
  out.chequeNo = V::optionalText(QStringLiteral("chequeNo"), in.chequeNo, 20);
  out.recipient = V::optionalText(QStringLiteral("recipient"), in.recipient, 50);
  out.description = V::optionalText(QStringLiteral("description"), in.description, 80);
  // From here on the calls serve as checks and their results are not used: the numbers stay as
  // given, whereas the texts above are replaced by what the validators return.
  A::finiteAmount(QStringLiteral("openingCustomerBalance"), in.openingCustomerBalance);
  A::finiteAmount(QStringLiteral("goldGramsSnapshot"), in.goldGramsSnapshot);
  A::finiteAmount(QStringLiteral("goldVolumeSnapshot"), in.goldVolumeSnapshot);
  A::legacySmallint(QStringLiteral("legacySourceCode"), in.legacySourceCode);
  A::legacySmallint(QStringLiteral("legacyProfitSourceCode"), in.legacyProfitSourceCode);
  return out;
}

}  // namespace

// The fields must be stored before the body runs, because toCalculationInput reads them from the
// members.
GoldBuyingInput::GoldBuyingInput(const Fields& fields) : m_fields(checked(fields)) {
  toCalculationInput().validate();
}

// The buy rate is passed on as the rate at 23 carat. The opening customer balance is left out, as
// GoldBuyingDomainService::prepare adds it after pricing.
GoldCalculationInput GoldBuyingInput::toCalculationInput() const {
  return GoldCalculationInput{.flow = typeFields().calculationFlow,
                              .grossWeightGrams = m_fields.grossWeightGrams,
                              .waterDeduction = m_fields.waterDeduction,
                              .rateAt23Carat = m_fields.buyRate,
                              .particleCount = m_fields.particleCount,
                              .transferOrPaymentAmount = m_fields.transferOrPaymentAmount};
}

// Mixes stored fields with values looked up from the transaction type: the legacy table, source
// form and workflow name. It holds inputs alone, with no calculated amounts.
JsonMap GoldBuyingInput::toInputContractMap() const {
  const GoldBuyingTransactionTypeFields& type = typeFields();
  JsonMap map = JsonMap::object();
  map["phase3Mapping"] = "3D";
  map["transactionType"] = json::text(goldBuyingTransactionTypeName(m_fields.transactionType));
  map["legacyTransactionTable"] = json::text(type.legacyTransactionTable);
  map["sourceForm"] = json::text(type.sourceForm);
  map["workflowName"] = json::text(type.workflowName);
  map["legacyPartyCode"] = json::text(m_fields.legacyPartyCode);
  map["partyDisplayName"] = json::text(m_fields.partyDisplayName);
  map["grossWeightGrams"] = m_fields.grossWeightGrams;
  map["particleCount"] = m_fields.particleCount;
  map["waterDeduction"] = m_fields.waterDeduction;
  map["buyRate"] = m_fields.buyRate;
  map["transferOrPaymentAmount"] = m_fields.transferOrPaymentAmount;
  map["transactionAtText"] = json::text(m_fields.transactionAtText);
  map["legacyReceiptRefNo"] = json::text(m_fields.legacyReceiptRefNo);
  map["openingCustomerBalance"] = m_fields.openingCustomerBalance;
  map["paymentMode"] = json::text(m_fields.paymentMode);
  map["chequeNo"] = json::text(m_fields.chequeNo);
  map["recipient"] = json::text(m_fields.recipient);
  map["description"] = json::text(m_fields.description);
  map["goldGramsSnapshot"] = m_fields.goldGramsSnapshot;
  map["goldVolumeSnapshot"] = m_fields.goldVolumeSnapshot;
  map["legacySourceCode"] = m_fields.legacySourceCode;
  map["legacyProfitSourceCode"] = m_fields.legacyProfitSourceCode;
  return map;
}

}  // namespace velmorant
