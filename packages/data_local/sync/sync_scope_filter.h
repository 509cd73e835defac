#pragma once

#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <optional>

namespace velmorant {

// The scope arguments of the sync queue and archive reads. A given value
// filters its column; an absent one filters nothing. Whether a row with a
// NULL branch or device passes a given value is decided by each read.
using SyncScopeFilter = StoreScopeFilter;

// The queued tasks of one record: entity type and id, tenant and store are
// required; branch and device narrow the search when given.
struct SyncEntityFilter {
  QString entityType{};
  QString entityId{};
  QString tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
};

}  // namespace velmorant
