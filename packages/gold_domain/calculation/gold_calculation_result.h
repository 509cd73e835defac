#pragma once

#include "gold_domain/calculation/gold_calculation_flow.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

namespace velmorant {

class GoldCalculationKernel;

// A priced gold trade: the display text of every kernel step and the value
// that text reads back as. Only GoldCalculationKernel::calculate makes one,
// so the texts and values always belong together.
class GoldCalculationResult {
 public:
  GoldCalculationFlow flow() const { return m_flow; }
  // "V3A-01_VB6_WEIGHT_KARAT_PURITY_RATE_AMOUNT_FORMULA_CONTRACT"
  static QString formulaContractId();
  // The 16 legacy procedures the steps reproduce.
  static const QStringList& formulaSourceProcedures();
  // "V3A-02_VB6_ROUNDING_PRECISION_TRUNCATION_CONTRACT"
  static QString precisionContractId();
  // The 9 legacy rounding and cutting rules.
  static const QStringList& precisionSourceRules();

  double weightSourceForPounds() const { return m_weightSourceForPounds; }
  const QString& weightPoundsDisplay() const { return m_weightPoundsDisplay; }
  const QString& karatDisplay() const { return m_karatDisplay; }
  const QString& pureCaratDisplay() const { return m_pureCaratDisplay; }
  const QString& effectiveValueDisplay() const { return m_effectiveValueDisplay; }
  const QString& amountDisplay() const { return m_amountDisplay; }
  double weightPounds() const { return m_weightPounds; }
  double karat() const { return m_karat; }
  double pureCaratValue() const { return m_pureCaratValue; }
  double effectiveGoldValue() const { return m_effectiveGoldValue; }
  double amount() const { return m_amount; }
  const QString& remainingCashBalanceDisplay() const { return m_remainingCashBalanceDisplay; }
  double remainingCashBalance() const { return m_remainingCashBalance; }
  const QString& sourceEvidence() const { return flowFields(m_flow).sourceEvidence; }

  // Keys in this order: flow, formulaContractId, formulaSourceProcedures,
  // precisionContractId, precisionSourceRules, sourceForm, phase3Mapping,
  // weightSourceForPounds, the five step displays, the five step values,
  // remainingCashBalanceDisplay, remainingCashBalance, sourceEvidence.
  nlohmann::ordered_json toMap() const;

  bool operator==(const GoldCalculationResult&) const = default;

 private:
  friend class GoldCalculationKernel;
  GoldCalculationResult() = default;

  GoldCalculationFlow m_flow = GoldCalculationFlow::customerBuyingWithParticles;
  double m_weightSourceForPounds = 0;
  QString m_weightPoundsDisplay;
  QString m_karatDisplay;
  QString m_pureCaratDisplay;
  QString m_effectiveValueDisplay;
  QString m_amountDisplay;
  double m_weightPounds = 0;
  double m_karat = 0;
  double m_pureCaratValue = 0;
  double m_effectiveGoldValue = 0;
  double m_amount = 0;
  QString m_remainingCashBalanceDisplay;
  double m_remainingCashBalance = 0;
};

}  // namespace velmorant
