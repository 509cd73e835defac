/*
 * Holds the constants that set the four pricing flows apart. The kernel reads the particle flag
 * from here, and the result map takes its form, mapping and evidence.
 */
#include "gold_domain/calculation/gold_calculation_flow.h"

#include "core_domain/text_utils.h"

namespace velmorant {

namespace {

// Ends each evidence text with the formula contract id. GoldCalculationResult::formulaContractId
// spells out the same id separately, so change both together.
QString evidence(const char* procedures) {
  return QString::fromLatin1(procedures) +
         QStringLiteral("; V3A-01_VB6_WEIGHT_KARAT_PURITY_RATE_AMOUNT_FORMULA_CONTRACT");
}

}  // namespace

const GoldCalculationFlowFields& flowFields(GoldCalculationFlow flow) {
  // Rows follow the enum order, since the value is the index. The four numbers are karat, purity,
  // amount and balance digits: ordinary supplier sales use 3, 4, 2 and 2.
  static const std::array<GoldCalculationFlowFields, 4> table = {{
      {QStringLiteral("frmCustomersGold.frm"), QStringLiteral("3D"), true, 6, 6, 0, 0,
       evidence("VB6 frmCustomersGold.frm CalcWlbs/CalcSmall/CalcEffective; CalcBal commented")},
      {QStringLiteral("frmOrdinaryCust.frm"), QStringLiteral("3D"), true, 6, 6, 0, 2,
       evidence("VB6 frmOrdinaryCust.frm CalcWlbs/CalcSmall/CalcEffective/CalcBal")},
      {QStringLiteral("frmSuppliersGold.frm"), QStringLiteral("3E"), false, 6, 6, 0, 0,
       evidence("VB6 frmSuppliersGold.frm CalcWlbs/CalcSmall/CalcEffective; CalcBal commented")},
      {QStringLiteral("frmOrdinarySupp.frm"), QStringLiteral("3E"), false, 3, 4, 2, 2,
       evidence("VB6 frmOrdinarySupp.frm CalcWlbs/CalcSmall/CalcEffective/CalcBal")},
  }};
  return table[static_cast<std::size_t>(flow)];
}

QString name(GoldCalculationFlow flow) {
  switch (flow) {
    case GoldCalculationFlow::customerBuyingWithParticles:
      return QStringLiteral("customerBuyingWithParticles");
    case GoldCalculationFlow::ordinaryCustomerBuyingWithParticles:
      return QStringLiteral("ordinaryCustomerBuyingWithParticles");
    case GoldCalculationFlow::supplierSelling:
      return QStringLiteral("supplierSelling");
    case GoldCalculationFlow::ordinarySupplierSelling:
      return QStringLiteral("ordinarySupplierSelling");
  }
  // A value outside the enum gives an empty name, unlike the buying type's name, which falls back
  // to the number.
  return {};
}

QString enumText(GoldCalculationFlow flow) {
  return enumValueText(u"GoldCalculationFlow", name(flow));
}

}  // namespace velmorant
