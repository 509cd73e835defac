#pragma once

#include <QString>

#include <array>

namespace velmorant {

// The four pricing flows of a gold trade. They differ only in their digit
// counts and in whether particles count toward the weight.
enum class GoldCalculationFlow {
  customerBuyingWithParticles,
  ordinaryCustomerBuyingWithParticles,
  supplierSelling,
  ordinarySupplierSelling,
};

// The constant fields of one flow.
struct GoldCalculationFlowFields {
  QString sourceForm;
  QString phase3Mapping;
  bool includesParticles;
  int karatDigits;
  int purityDigits;
  int amountDigits;
  int balanceDigits;
  // The evidence text that the flow's calculation results carry.
  QString sourceEvidence;
};

// Every flow, in declaration order.
inline constexpr std::array<GoldCalculationFlow, 4> kGoldCalculationFlows = {
    GoldCalculationFlow::customerBuyingWithParticles,
    GoldCalculationFlow::ordinaryCustomerBuyingWithParticles,
    GoldCalculationFlow::supplierSelling,
    GoldCalculationFlow::ordinarySupplierSelling,
};

const GoldCalculationFlowFields& flowFields(GoldCalculationFlow flow);

// The value's name, as maps carry it: "supplierSelling".
QString name(GoldCalculationFlow flow);

// The text form: "GoldCalculationFlow.supplierSelling".
QString enumText(GoldCalculationFlow flow);

}  // namespace velmorant
