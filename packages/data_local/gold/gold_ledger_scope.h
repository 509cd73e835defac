#pragma once

#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <optional>

namespace velmorant {

// The shop scope a gold summary or report is asked for: the four ids of the
// running terminal's SyncContext. The tenant and the store must not be
// blank (each service checks them before it reads); a row without a branch
// or a device is seen by every branch and device of its store.
//
//   service.summarizeGoldStock({.tenantId = context.tenantId, .storeId = context.storeId,
//                               .branchId = context.branchId, .deviceId = context.deviceId});
struct GoldLedgerScope {
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};

  // The read filter of the gold DAOs, the ids as given (untrimmed).
  StoreScopeFilter filter() const { return {tenantId, storeId, branchId, deviceId}; }

  friend bool operator==(const GoldLedgerScope&, const GoldLedgerScope&) = default;
};

}  // namespace velmorant
