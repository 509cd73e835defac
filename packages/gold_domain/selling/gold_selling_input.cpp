/*
 * Builds the input of a gold sale in two stages and converts it for the calculation and for a JSON
 * map. The constructor first stores the fields returned by checked(), then validates the
 * calculation input made from them. That order is required, because toCalculationInput() reads the
 * stored fields. The transaction type's fields supply the calculation flow and the ledger
 * settings, so callers do not pass these separately.
 */
#include "gold_domain/selling/gold_selling_input.h"

#include "core_domain/json_map.h"
#include "gold_domain/party/gold_input_amount_validation.h"
#include "gold_domain/party/gold_party_validation.h"

namespace velmorant {

namespace {

// Covers the fields that the calculation input does not carry. Text results are assigned back
// because the helpers may return a changed string, while amounts and codes are only tested and
// keep the values given.
GoldSellingInput::Fields checked(const GoldSellingInput::Fields& in) {
  using V = GoldPartyValidation;
  using A = GoldInputAmountValidation;
  GoldSellingInput::Fields out = in;
  out.legacySupplierCode =
      V::requiredText(QStringLiteral("legacySupplierCode"), in.legacySupplierCode, 20);
  out.partyDisplayName =
      V::requiredText(QStringLiteral("partyDisplayName"), in.partyDisplayName, 50);
  out.transactionAtText =
      V::requiredDateTimeText(QStringLiteral("transactionAtText"), in.transactionAtText);
  out.paymentMode = V::requiredText(QStringLiteral("paymentMode"), in.paymentMode, 30);
  out.chequeNo = V::optionalText(QStringLiteral("chequeNo"), in.chequeNo, 80);
  out.recipient = V::optionalText(QStringLiteral("recipient"), in.recipient, 50);
  out.description = V::optionalText(QStringLiteral("description"), in.description, 80);
  A::finiteAmount(QStringLiteral("openingSupplierBalance"), in.openingSupplierBalance);
  // An absent amount skips the check and stays absent, which keeps it distinct from a given 0.
  if (in.amountBoughtForProfit) {
    A::nonNegativeAmount(QStringLiteral("amountBoughtForProfit"), *in.amountBoughtForProfit);
  }
  A::legacySmallint(QStringLiteral("legacySourceCode"), in.legacySourceCode);
  A::legacySmallint(QStringLiteral("legacyProfitSourceCode"), in.legacyProfitSourceCode);
  return out;
}

}  // namespace

GoldSellingInput::GoldSellingInput(const Fields& fields) : m_fields(checked(fields)) {
  // The temporary is dropped after the check. An exception here ends construction, so no
  // half-checked input can be used.
  toCalculationInput().validate();
}

GoldCalculationInput GoldSellingInput::toCalculationInput() const {
  // Designated initializers must follow the member order of GoldCalculationInput. The sell rate is
  // passed as the 23 carat rate, and the particle count is fixed at 0 because a sale's fields hold
  // none. GoldSellingDomainService::prepare uses this same conversion, so the figures validated at
  // construction are the ones calculated.
  return GoldCalculationInput{.flow = typeFields().calculationFlow,
                              .grossWeightGrams = m_fields.grossWeightGrams,
                              .waterDeduction = m_fields.waterDeduction,
                              .rateAt23Carat = m_fields.sellRate,
                              .particleCount = 0,
                              .transferOrPaymentAmount = m_fields.transferOrPaymentAmount};
}

JsonMap GoldSellingInput::toInputContractMap() const {
  // Held by reference and read for several entries below, so the type's settings in the map cannot
  // disagree with transactionType.
  const GoldSellingTransactionTypeFields& type = typeFields();
  JsonMap map = JsonMap::object();
  map["phase3Mapping"] = "3E";
  map["transactionType"] = json::text(goldSellingTransactionTypeName(m_fields.transactionType));
  map["legacyTransactionTable"] = json::text(type.legacyTransactionTable);
  map["sourceForm"] = json::text(type.sourceForm);
  map["workflowName"] = json::text(type.workflowName);
  map["writesSupplierLedger"] = type.writesSupplierLedger;
  map["mutatesSupplierMasterBalance"] = type.mutatesSupplierMasterBalance;
  map["persistsTransferAndBalanceOnTransaction"] = type.persistsTransferAndBalanceOnTransaction;
  map["legacySupplierCode"] = json::text(m_fields.legacySupplierCode);
  map["partyDisplayName"] = json::text(m_fields.partyDisplayName);
  map["grossWeightGrams"] = m_fields.grossWeightGrams;
  map["waterDeduction"] = m_fields.waterDeduction;
  map["sellRate"] = m_fields.sellRate;
  map["transferOrPaymentAmount"] = m_fields.transferOrPaymentAmount;
  map["transactionAtText"] = json::text(m_fields.transactionAtText);
  map["openingSupplierBalance"] = m_fields.openingSupplierBalance;
  map["paymentMode"] = json::text(m_fields.paymentMode);
  map["chequeNo"] = json::text(m_fields.chequeNo);
  map["recipient"] = json::text(m_fields.recipient);
  map["description"] = json::text(m_fields.description);
  // This field is optional, so it goes through json::number instead of being assigned directly
  // like the plain amounts.
  map["amountBoughtForProfit"] = json::number(m_fields.amountBoughtForProfit);
  map["legacySourceCode"] = m_fields.legacySourceCode;
  map["legacyProfitSourceCode"] = m_fields.legacyProfitSourceCode;
  return map;
}

}  // namespace velmorant
