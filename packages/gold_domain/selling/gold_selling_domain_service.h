#pragma once

#include "gold_domain/selling/gold_selling_input.h"
#include "gold_domain/selling/gold_selling_transaction_draft.h"

namespace velmorant {

// Prepares a gold sale: prices the input with the calculation kernel and works
// out the supplier balance after. The same input always gives the same draft,
// which is how a stored sale is rebuilt when it is read back.
class GoldSellingDomainService {
 public:
  // The balance after, at the flow's amount digits (0 for a regular
  // supplier, 2 for an ordinary one), each operand first fixed to them:
  // - a type that keeps transfer and balance on the transaction (ordinary
  //   supplier): the sale amount minus the transfer or payment;
  // - otherwise (regular supplier): the opening supplier balance plus the
  //   sale amount; the transfer does not reduce it.
  // Fails only with the kernel's errors or the drift guard's.
  static GoldSellingTransactionDraft prepare(const GoldSellingInput& input);
};

}  // namespace velmorant
