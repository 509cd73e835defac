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

// What every gold report says of the scope it was built for.
class GoldLedgerScopedReport {
 public:
  const GoldLedgerScope& scope() const { return m_scope; }
  const QString& tenantId() const { return m_scope.tenantId; }
  const QString& storeId() const { return m_scope.storeId; }
  const std::optional<QString>& branchId() const { return m_scope.branchId; }
  const std::optional<QString>& deviceId() const { return m_scope.deviceId; }

  friend bool operator==(const GoldLedgerScopedReport&, const GoldLedgerScopedReport&) = default;

 protected:
  GoldLedgerScopedReport() = default;

  GoldLedgerScope m_scope;
};

}  // namespace velmorant
