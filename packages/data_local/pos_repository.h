#pragma once

#include "data_local/sync_scope_filter.h"

#include <cstdint>
#include <functional>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmorant {

class SqliteLocalStore;
struct SupportBundleIntakeRecord;

// Sync queue records
class SyncTask;
struct LocalCloudIdentityMapping;
struct ResolvedSyncTaskRecord;
struct SyncedSyncTaskRecord;

// The facade through which the controller and the services reach the store.
// It holds no state of its own: every operation forwards to the store
// operation of the same meaning and returns its result unchanged. The store
// is shared with (and owned by) the controller.
class PosRepository {
 public:
  explicit PosRepository(SqliteLocalStore& store) : m_store(&store) {}

  SqliteLocalStore& store() const { return *m_store; }

  void runInImmediateTransaction(const std::function<void()>& action) const;

  // Sync queue and archives (sync_queue_store.cpp, sync_finalisation_store.cpp)
  std::vector<SyncTask> listSyncTasks(const SyncScopeFilter& scope = {}) const;
  std::int64_t backfillCloudSyncMetadata(const LocalCloudIdentityMapping& mapping) const;
  std::vector<SyncedSyncTaskRecord> listSyncedSyncTasks(const SyncScopeFilter& scope = {}) const;
  std::vector<ResolvedSyncTaskRecord> listResolvedSyncTasks(
      const SyncScopeFilter& scope = {}) const;
  // Support bundles
  std::vector<SupportBundleIntakeRecord> listSupportBundleIntakeRecords(
      const std::optional<QString>& tenantId = std::nullopt,
      const std::optional<QString>& storeId = std::nullopt,
      const std::optional<QString>& deviceId = std::nullopt) const;
  void purgeSupportBundleIntakeRecordsOutsideScope(const std::optional<QString>& tenantId,
                                                   const std::optional<QString>& storeId,
                                                   const std::optional<QString>& deviceId) const;

 private:
  SqliteLocalStore* m_store;
};

}  // namespace velmorant
