// The queue's held changes taken over by a manager on this computer.
#include "data_local/sync/held_sync_task_adoption.h"

#include "data_local/sqlite_local_store.h"

#include "core_domain/sync/sync_task.h"

namespace velmorant {

std::vector<SyncTask> SqliteLocalStore::getHeldSyncTasks(const SyncScopeFilter& scope) {
  std::vector<SyncTask> held = getAllSyncTasks(scope);
  std::erase_if(held, [](const SyncTask& task) {
    return !task.requiresManagerReview() || task.reviewAdoptedAt().has_value();
  });
  return held;
}

std::vector<SyncTask> SqliteLocalStore::adoptHeldSyncTasks(const SyncScopeFilter& scope,
                                                           const HeldSyncTaskAdoption& adoption) {
  std::vector<SyncTask> adopted;
  for (const SyncTask& task : getHeldSyncTasks(scope)) {
    SyncTask::Fields fields = task.fields();
    fields.deviceId = adoption.deviceId;
    fields.localDeviceId = adoption.deviceId;
    if (fields.cloudDeviceId && fields.cloudDeviceId != adoption.cloudDeviceId) {
      fields.cloudDeviceId.reset();
    }
    // Sent by the next run, whatever became of it on the other computer;
    // its key, sequence number, payload and history stay.
    fields.state = SyncState::pending;
    fields.nextAttemptAt.reset();
    fields.requiresManagerReview = false;
    fields.reviewAdoptedAt = adoption.adoptedAt;
    fields.reviewAdoptedByUserId = adoption.userId;
    fields.reviewAdoptedByRole = adoption.role;
    SyncTask changed(std::move(fields));
    updateTask(changed);
    adopted.push_back(std::move(changed));
  }
  return adopted;
}

}  // namespace velmorant
