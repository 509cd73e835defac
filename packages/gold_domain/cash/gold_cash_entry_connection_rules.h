#pragma once

#include "gold_domain/cash/gold_cash_entry_connection.h"
#include "gold_domain/cash/gold_cash_movement_classification.h"

#include <QString>

namespace velmorant {

class GoldBuyingTransactionDraft;
class GoldSellingTransactionDraft;
class GoldAccountMovementDraft;

// Connects a classified gold write to the cash ledger: a cash-in or cash-out
// write becomes a cash ledger entry candidate with its signed effect, a
// balance-only write none. Pure; every refusal is a StateError, except an
// amount text that is no decimal at 4 places (GoldSafeDecimal's FormatError).
class GoldCashEntryConnectionRules {
 public:
  GoldCashEntryConnectionRules() = delete;

  // Source entry kind "buying_transaction_and_customer_ledger_draft", table
  // "gold_buying_transactions; gold_customer_ledger_entries".
  static GoldCashEntryConnection fromBuyingDraft(const GoldBuyingTransactionDraft& draft);
  // Source entry kind "selling_transaction_and_supplier_ledger_draft", table
  // "gold_selling_transactions; gold_supplier_ledger_entries".
  static GoldCashEntryConnection fromSellingDraft(const GoldSellingTransactionDraft& draft);
  // Source entry kind "payment_debit_application_plan"; table the movement
  // type's contract table and "gold_global_account_movements" for a type
  // that writes a party ledger, else "gold_global_account_movements" alone.
  static GoldCashEntryConnection fromAccountMovementDraft(const GoldAccountMovementDraft& draft);

  // Checks that the kind, the table and the classification's source
  // reference are not blank (in this order), that the source amount is not
  // negative, then signs it by the movement type's direction.
  static GoldCashEntryConnection fromClassification(
      const GoldCashMovementClassification& classification, const QString& sourceEntryContractTable,
      const QString& sourceEntryKind);
};

}  // namespace velmorant
