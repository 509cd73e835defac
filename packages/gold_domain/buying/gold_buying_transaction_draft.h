#pragma once

#include "gold_domain/buying/gold_buying_input.h"
#include "gold_domain/calculation/gold_calculation_result.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace velmorant {

class GoldBuyingDomainService;

// A prepared gold buy: the validated input, the kernel's pricing and the
// customer balance after the buy. Only GoldBuyingDomainService::prepare makes
// one, so the figures always belong to the input. It speaks to the store and
// the sync payloads through the maps below (JsonMap, core_domain/json_map.h),
// whose keys keep a fixed order; absent values are written as null.
class GoldBuyingTransactionDraft {
 public:
  const GoldBuyingInput& input() const noexcept { return m_input; }
  const GoldCalculationResult& calculation() const noexcept { return m_calculation; }
  // customerBalanceAfterText read back as a double.
  double customerBalanceAfter() const noexcept { return m_customerBalanceAfter; }
  const QString& customerBalanceAfterText() const noexcept { return m_customerBalanceAfterText; }

  // Rows of "gold_buying_transactions" (18 entries).
  nlohmann::ordered_json toTransactionContractMap() const;
  // Rows of "gold_customer_ledger_entries" (17 entries).
  nlohmann::ordered_json toCustomerLedgerContractMap() const;
  // Rows of "gold_profit_entries" (8 entries); the sold side is left to the
  // selling service.
  nlohmann::ordered_json toBuyingProfitContractMap() const;
  // The earlier tables' columns: the buying table (15), "MasterFileCustomer"
  // (14) and "CalcProfit" (6).
  nlohmann::ordered_json toLegacyTransactionMap() const;
  nlohmann::ordered_json toLegacyCustomerLedgerMap() const;
  nlohmann::ordered_json toLegacyProfitMap() const;
  // The evidence, the entry count of every map and the calculation map.
  nlohmann::ordered_json toAuditMap() const;

  friend bool operator==(const GoldBuyingTransactionDraft&,
                         const GoldBuyingTransactionDraft&) = default;

 private:
  friend class GoldBuyingDomainService;
  GoldBuyingTransactionDraft(GoldBuyingInput input, GoldCalculationResult calculation,
                             double customerBalanceAfter, QString customerBalanceAfterText);

  GoldBuyingInput m_input;
  GoldCalculationResult m_calculation;
  double m_customerBalanceAfter;
  QString m_customerBalanceAfterText;
};

}  // namespace velmorant
