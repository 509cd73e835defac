#pragma once

#include "gold_domain/buying/gold_buying_input.h"
#include "gold_domain/buying/gold_buying_transaction_draft.h"

namespace velmorant {

// Prepares a gold buy: prices the input with the calculation kernel and works
// out the customer balance after. The same input always gives the same draft,
// which is how a stored buy is rebuilt when it is read back.
class GoldBuyingDomainService {
 public:
  // The balance after is the opening customer balance plus the kernel's
  // remaining cash balance, each first fixed to the flow's amount digits (0
  // for both buying flows), then added exactly. Fails only with the kernel's
  // errors or the drift guard's.
  static GoldBuyingTransactionDraft prepare(const GoldBuyingInput& input);
};

}  // namespace velmorant
