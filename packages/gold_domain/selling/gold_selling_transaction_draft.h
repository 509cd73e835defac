#pragma once

#include "gold_domain/calculation/gold_calculation_result.h"
#include "gold_domain/selling/gold_selling_input.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace velmorant {

class GoldSellingDomainService;

// A prepared gold sale: the validated input, the kernel's pricing and the
// supplier balance after the sale. Only GoldSellingDomainService::prepare
// makes one, so the figures always belong to the input. It speaks to the
// store and the sync payloads through the maps below (JsonMap,
// core_domain/json_map.h), whose keys keep a fixed order; absent values are
// written as null.
class GoldSellingTransactionDraft {
 public:
  const GoldSellingInput& input() const noexcept { return m_input; }
  const GoldCalculationResult& calculation() const noexcept { return m_calculation; }
  // supplierBalanceAfterText read back as a double.
  double supplierBalanceAfter() const noexcept { return m_supplierBalanceAfter; }
  const QString& supplierBalanceAfterText() const noexcept { return m_supplierBalanceAfterText; }

  // The balance and the transfer that the legacy transaction row holds: only
  // a type that keeps them on the transaction has them.
  std::optional<double> legacyTransactionBalanceValue() const;
  std::optional<double> legacyTransactionTransferValue() const;

  // Rows of "gold_selling_transactions" (17 entries).
  nlohmann::ordered_json toTransactionContractMap() const;
  // Rows of "gold_supplier_ledger_entries" (14 entries); none for a type
  // that writes no supplier ledger.
  std::optional<nlohmann::ordered_json> toSupplierLedgerContractMap() const;
  // Rows of "gold_profit_entries" (8 entries).
  nlohmann::ordered_json toSellingProfitContractMap() const;
  // The earlier tables' columns: the selling table (13), "MasterFileSupplier"
  // (11, none without a supplier ledger) and "CalcProfit" (4).
  nlohmann::ordered_json toLegacyTransactionMap() const;
  std::optional<nlohmann::ordered_json> toLegacySupplierLedgerMap() const;
  nlohmann::ordered_json toLegacyProfitMap() const;
  // The evidence, the entry count of every map (0 for an absent one) and the
  // calculation map.
  nlohmann::ordered_json toAuditMap() const;

  friend bool operator==(const GoldSellingTransactionDraft&,
                         const GoldSellingTransactionDraft&) = default;

 private:
  friend class GoldSellingDomainService;
  GoldSellingTransactionDraft(GoldSellingInput input, GoldCalculationResult calculation,
                              double supplierBalanceAfter, QString supplierBalanceAfterText);

  GoldSellingInput m_input;
  GoldCalculationResult m_calculation;
  double m_supplierBalanceAfter;
  QString m_supplierBalanceAfterText;
};

}  // namespace velmorant
