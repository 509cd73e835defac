#pragma once

#include "core_domain/json_map_fwd.h"
#include "gold_domain/payments/gold_payment_debit_application_plan.h"

#include <QString>

#include <optional>

namespace velmorant {

class GoldAccountMovementInput;

// Checks the legacy rows of a payment or debit against its type and its
// protected balance after, and builds the plan of what the write applies.
// Pure: no storage and no clock.
class GoldPaymentDebitApplicationRules {
 public:
  GoldPaymentDebitApplicationRules() = delete;

  static constexpr const char* kCustomerBalanceRuleContractId =
      "V3C-01_CUSTOMER_BALANCE_RULES_CONTRACT";
  static constexpr const char* kSupplierBalanceRuleContractId =
      "V3C-02_SUPPLIER_BALANCE_RULES_CONTRACT";

  // Raises the first failure as a StateError, in this order: an override of
  // the legacy source code that differs from the type's; the global row's SRC
  // or mBalance; the party ledger row (required with a matching SRC and
  // mBalance when the type writes one, refused when it does not); the master
  // balance map's balance_after and legacy_source_code.
  static GoldPaymentDebitApplicationPlan apply(const QString& balanceAfterText,
                                               const JsonMap& legacyGlobalLedgerRow,
                                               const GoldAccountMovementInput& input,
                                               const std::optional<JsonMap>& legacyPartyLedgerRow,
                                               const JsonMap& masterBalanceMap,
                                               double balanceAfter);
};

}  // namespace velmorant
