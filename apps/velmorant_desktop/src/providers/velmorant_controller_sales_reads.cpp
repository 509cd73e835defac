// The sale read-outs that the shift's expected cash, the customer history,
// the receipts and the reports start from. Read afresh on every call.

#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <algorithm>

namespace velmorant {

// Reads sales straight from the repository and holds nothing between calls. The ledger narrows the
// device's sales to completed and refunded ones and puts the newest first; the latest sale is
// simply the front of that ledger, or absent when it is empty. Callers that need sales in other
// states therefore have to start from the unfiltered list.
std::vector<Sale> VelmorantController::sales() const {
  const SyncContext& context = m_state->syncContext;
  return m_state->repository->listSales({.tenantId = context.tenantId,
                                         .storeId = context.storeId,
                                         .branchId = context.branchId,
                                         .deviceId = context.deviceId});
}

std::vector<Sale> VelmorantController::salesHistoryLedger() const {
  std::vector<Sale> ledger = sales();
  std::erase_if(ledger, [](const Sale& sale) {
    return sale.status != SaleStatus::completed && sale.status != SaleStatus::refunded;
  });
  std::stable_sort(ledger.begin(), ledger.end(),
                   [](const Sale& a, const Sale& b) { return a.createdAt > b.createdAt; });
  return ledger;
}

std::optional<Sale> VelmorantController::latestSale() const {
  std::vector<Sale> ledger = salesHistoryLedger();
  if (ledger.empty()) return std::nullopt;
  return std::move(ledger.front());
}

// Unlike the list above, this lookup passes no branch, so the branch the device works in now does
// not narrow it.
std::optional<Sale> VelmorantController::saleById(const QString& id) const {
  const SyncContext& context = m_state->syncContext;
  return m_state->repository->getSaleById(
      id, {.tenantId = context.tenantId, .storeId = context.storeId, .deviceId = context.deviceId});
}

}  // namespace velmorant
