#pragma once

#include "core_domain/audit/audit_event.h"
#include "core_domain/catalog/category.h"
#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/catalog/unit_type.h"
#include "core_domain/identity/store_profile.h"
#include "core_domain/settings/system_settings.h"
#include "core_domain/staff/session_record.h"
#include "core_domain/sync/resolved_sync_task_record.h"

#include <optional>
#include <vector>

namespace velmorant {

// What a scoped mutation batch writes besides its sync tasks. Every member
// left out is absent or empty, so a caller names only what its change holds:
//
//   store.commitScopedMutationBatch(tasks, {.categoriesToUpsert = {category},
//                                           .resolvedSyncTaskRecords = superseded});
//
// The batch writes the members in the order they are declared here (see
// SqliteLocalStore::commitScopedMutationBatch), then queues the tasks.
struct ScopedMutationBatchOptions {
  std::optional<StoreProfile> storeProfile{};
  std::optional<SystemSettings> systemSettings{};
  std::vector<Category> categoriesToUpsert{};
  // Each deleted within its own tenant, store, branch and device.
  std::vector<Category> categoriesToDelete{};
  std::vector<UnitType> unitTypesToUpsert{};
  std::vector<UnitType> unitTypesToDelete{};
  std::vector<Product> productsToUpsert{};
  std::vector<SessionRecord> sessionsToUpsert{};
  std::vector<StockMovement> stockMovements{};
  // The older queued tasks that this change supersedes: each must still
  // match its live task, which is archived as resolved and removed.
  std::vector<ResolvedSyncTaskRecord> resolvedSyncTaskRecords{};
  // The audit events that record the change: they stand or fall with it.
  std::vector<AuditEvent> auditEvents{};
};

}  // namespace velmorant
