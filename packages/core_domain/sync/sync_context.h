#pragma once

#include <QString>

namespace velmorant {

// The scope of the running terminal. Every record read or written is
// filtered by these four values; the controller rebuilds the context whenever
// the terminal's identity changes.
struct SyncContext {
  QString tenantId{};
  QString storeId{};
  QString branchId{};
  QString deviceId{};

  friend bool operator==(const SyncContext&, const SyncContext&) = default;
};

}  // namespace velmorant
