#pragma once

// The records a shop keeps that a copy of it must bring back: a customer
// with a balance, the opening capital, and a purchase from that customer.

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "providers/gold/gold_operation_forms.h"
#include "providers/velmorant_controller.h"

namespace velmorant::testing {

// Customer "C-002" Yaa Asantewaa with an opening balance of 669, an opening
// capital of 20000 on 2026-03-01, and her purchase "R-1" of 2 g (0.1 water)
// at 900 on 2026-03-02, `paid` paid in cash.
inline void recordYaasPurchaseAndTheCapital(VelmorantController& shop, double paid) {
  shop.upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-002"),
                                 .displayName = QStringLiteral("Yaa Asantewaa"),
                                 .legacyBalanceAmount = 669});
  shop.recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::initialization,
                                  .movementDateText = QStringLiteral("2026-03-01"),
                                  .legacyMonthLabel = QStringLiteral("March"),
                                  .legacyYear = 2026,
                                  .initialCapitalAmount = 20000});
  shop.recordGoldBuyingTransaction({.customerCode = QStringLiteral("C-002"),
                                    .customerName = QStringLiteral("Yaa Asantewaa"),
                                    .receiptReference = QStringLiteral("R-1"),
                                    .transactionAtText = QStringLiteral("2026-03-02T10:00:00.000Z"),
                                    .paymentMode = QStringLiteral("CASH"),
                                    .grossWeightGrams = 2,
                                    .waterDeduction = 0.1,
                                    .buyRate = 900,
                                    .transferOrPaymentAmount = paid});
}

}  // namespace velmorant::testing
