/*
 * Supplies the fixed contract texts that go with a priced trade and writes the trade out as a map.
 * The kernel has already filled in the figures, and nothing is recalculated here. The procedure
 * and rule lists are a written record: the kernel does not read them, so editing a rule's text
 * does not change a price.
 */
#include "gold_domain/calculation/gold_calculation_result.h"

#include "core_domain/json_map.h"

namespace velmorant {

QString GoldCalculationResult::formulaContractId() {
  return QStringLiteral("V3A-01_VB6_WEIGHT_KARAT_PURITY_RATE_AMOUNT_FORMULA_CONTRACT");
}

// Lists four procedures for each of the four forms, whichever flow the result has. The
// "(commented)" mark belongs to the two forms whose flow evidence also says CalcBal is commented.
const QStringList& GoldCalculationResult::formulaSourceProcedures() {
  static const QStringList procedures = {
      QStringLiteral("frmCustomersGold.frm::CalcWlbs"),
      QStringLiteral("frmCustomersGold.frm::CalcSmall"),
      QStringLiteral("frmCustomersGold.frm::CalcEffective"),
      QStringLiteral("frmCustomersGold.frm::CalcBal(commented)"),
      QStringLiteral("frmOrdinaryCust.frm::CalcWlbs"),
      QStringLiteral("frmOrdinaryCust.frm::CalcSmall"),
      QStringLiteral("frmOrdinaryCust.frm::CalcEffective"),
      QStringLiteral("frmOrdinaryCust.frm::CalcBal"),
      QStringLiteral("frmSuppliersGold.frm::CalcWlbs"),
      QStringLiteral("frmSuppliersGold.frm::CalcSmall"),
      QStringLiteral("frmSuppliersGold.frm::CalcEffective"),
      QStringLiteral("frmSuppliersGold.frm::CalcBal(commented)"),
      QStringLiteral("frmOrdinarySupp.frm::CalcWlbs"),
      QStringLiteral("frmOrdinarySupp.frm::CalcSmall"),
      QStringLiteral("frmOrdinarySupp.frm::CalcEffective"),
      QStringLiteral("frmOrdinarySupp.frm::CalcBal"),
  };
  return procedures;
}

QString GoldCalculationResult::precisionContractId() {
  return QStringLiteral("V3A-02_VB6_ROUNDING_PRECISION_TRUNCATION_CONTRACT");
}

// Describes the rules for all flows at once. Left(...) cuts the text and does not round it. By the
// purity rule for buying, karat 18 gives (18 - 10.51) * 52.838 / 18, shown as 21.986479 and cut to
// five characters, "21.98", where rounding would give 21.99. Adjacent literals inside one
// QStringLiteral join into a single rule.
const QStringList& GoldCalculationResult::precisionSourceRules() {
  static const QStringList rules = {
      QStringLiteral(
          "CalcWlbs: FormatNumber(weight_source / 7.75, 3, vbUseDefault), then Left(..., 4/5/6) "
          "according to formatted-string length bucket."),
      QStringLiteral(
          "CalcSmall buying/customer/supplier: FormatNumber(gross_weight / water_deduction, 6, "
          "vbUseDefault), then Left(..., 5)."),
      QStringLiteral("CalcSmall ordinary supplier: FormatNumber(gross_weight / water_deduction, 3, "
                     "vbUseDefault), "
                     "then Left(..., 4) for short bucket otherwise Left(..., 5)."),
      QStringLiteral("CalcSmall purity buying/customer/supplier: FormatNumber(((karat - 10.51) * "
                     "52.838) / karat, "
                     "6, vbUseDefault), then Left(..., 5)."),
      QStringLiteral(
          "CalcSmall purity ordinary supplier: FormatNumber(((karat - 10.51) * 52.838) / karat, 4, "
          "vbUseDefault), then Left(..., 5)."),
      QStringLiteral("CalcEffective: FormatNumber((pure_carat / 23) * rate_at_23_carat) using the "
                     "VB default 2 "
                     "decimal places."),
      QStringLiteral(
          "CalcEffective amount buying/customer/supplier: FormatCurrency(weight_display * "
          "effective_rate, 0, vbUseDefault)."),
      QStringLiteral(
          "CalcEffective amount ordinary supplier: FormatCurrency(weight_display * effective_rate) "
          "using the VB default 2 decimal places."),
      QStringLiteral("CalcBal active ordinary customer/ordinary supplier: FormatCurrency(amount - "
                     "transfer) using "
                     "the VB default 2 decimal places; commented CalcBal surfaces are recorded but "
                     "not treated as "
                     "active posting logic."),
  };
  return rules;
}

// Both lists are written in full into each map, so two results differ only in their flow details
// and figures.
JsonMap GoldCalculationResult::toMap() const {
  // Form, mapping and evidence are looked up from the stored flow, so they cannot disagree with
  // it.
  const GoldCalculationFlowFields& traits = flowFields(m_flow);
  JsonMap map = JsonMap::object();
  map["flow"] = json::text(name(m_flow));
  map["formulaContractId"] = json::text(formulaContractId());
  map["formulaSourceProcedures"] = json::textList(formulaSourceProcedures());
  map["precisionContractId"] = json::text(precisionContractId());
  map["precisionSourceRules"] = json::textList(precisionSourceRules());
  map["sourceForm"] = json::text(traits.sourceForm);
  map["phase3Mapping"] = json::text(traits.phase3Mapping);
  // The weight before conversion to pounds, with particles added in the buying flows. It is the
  // one figure here without a display text, because the kernel does not format it.
  map["weightSourceForPounds"] = m_weightSourceForPounds;
  map["weightPoundsDisplay"] = json::text(m_weightPoundsDisplay);
  map["karatDisplay"] = json::text(m_karatDisplay);
  map["pureCaratDisplay"] = json::text(m_pureCaratDisplay);
  map["effectiveValueDisplay"] = json::text(m_effectiveValueDisplay);
  map["amountDisplay"] = json::text(m_amountDisplay);
  // These five numbers are the display texts above read back, and each later step worked from
  // them. Recalculating from unrounded values can therefore give a different amount.
  map["weightPounds"] = m_weightPounds;
  map["karat"] = m_karat;
  map["pureCaratValue"] = m_pureCaratValue;
  map["effectiveGoldValue"] = m_effectiveGoldValue;
  map["amount"] = m_amount;
  // What is left of this trade's amount after the transfer or payment. It is not the customer's
  // running balance, which the buying draft carries separately.
  map["remainingCashBalanceDisplay"] = json::text(m_remainingCashBalanceDisplay);
  map["remainingCashBalance"] = m_remainingCashBalance;
  map["sourceEvidence"] = json::text(traits.sourceEvidence);
  return map;
}

}  // namespace velmorant
