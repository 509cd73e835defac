// The queue's held changes adopted by a manager on this computer: which
// tasks are taken over, and what of them changes and what stays.

#include "data_local/sync/held_sync_task_adoption.h"

#include "core_domain/sync/sync_task.h"
#include "data_local/sqlite_local_store.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::taskFields;

const UtcDateTime kAdoptedAt = UtcDateTime::fromUtcFields(2026, 3, 2, 10, 30, 0, 0);

class HeldSyncTaskAdoptionTest : public testing::SyncStoreFixture {
 protected:
  // This computer: device d-new, linked to the cloud as cd-new.
  static HeldSyncTaskAdoption byManager() {
    return {.adoptedAt = kAdoptedAt,
            .userId = QStringLiteral("user-kofi"),
            .role = QStringLiteral("manager"),
            .deviceId = QStringLiteral("d-new"),
            .cloudDeviceId = QStringLiteral("cd-new")};
  }

  // A change the computer d-old made and never sent, as its restored
  // backup holds it: no device, held, its origin in the payload.
  static SyncTask::Fields restored(const QString& id) {
    SyncTask::Fields fields = taskFields(id);
    fields.deviceId.reset();
    fields.localDeviceId = QStringLiteral("d-old");
    fields.createdByDeviceId = QStringLiteral("d-old");
    fields.cloudTenantId = QStringLiteral("ct1");
    fields.cloudStoreId = QStringLiteral("cs1");
    fields.cloudBranchId = QStringLiteral("cb1");
    fields.cloudDeviceId = QStringLiteral("cd-old");
    fields.payloadJson =
        QStringLiteral("{\"id\":\"rec-%1\",\"name\":\"Ama\",\"restoredFromDeviceId\":\"d-old\"}")
            .arg(id);
    fields.requiresManagerReview = true;
    return fields;
  }

  SyncScopeFilter thisComputer() const {
    return {.tenantId = QStringLiteral("t1"),
            .storeId = QStringLiteral("s1"),
            .branchId = QStringLiteral("b1"),
            .deviceId = QStringLiteral("d-new")};
  }

  SyncTask stored(const QString& id) { return *store.getLiveSyncTask(id); }
};

TEST_F(HeldSyncTaskAdoptionTest, EachHeldTaskBecomesThisComputersWithItsKeyAndSequenceKept) {
  struct Case {
    const char* name;
    SyncTask::Fields task;
    // What the adoption makes of the task's cloud device id.
    std::optional<QString> cloudDeviceAfter;
  };
  SyncTask::Fields failedThere = restored(QStringLiteral("failed-there"));
  failedThere.state = SyncState::failed;
  failedThere.retryCount = 3;
  failedThere.lastError = QStringLiteral("offline");
  failedThere.nextAttemptAt = kAdoptedAt.addSeconds(300);
  failedThere.sequenceNumber = 7;
  SyncTask::Fields sentHalfway = restored(QStringLiteral("sent-halfway"));
  sentHalfway.state = SyncState::syncing;
  sentHalfway.sequenceNumber = 8;
  SyncTask::Fields neverLinked = restored(QStringLiteral("never-linked"));
  neverLinked.cloudTenantId.reset();
  neverLinked.cloudStoreId.reset();
  neverLinked.cloudBranchId.reset();
  neverLinked.cloudDeviceId.reset();
  neverLinked.sequenceNumber = 9;
  // Held here for breaking its scope: its cloud device is already this one.
  SyncTask::Fields heldHere = taskFields(QStringLiteral("held-here"));
  heldHere.deviceId = QStringLiteral("d-new");
  heldHere.cloudDeviceId = QStringLiteral("cd-new");
  heldHere.requiresManagerReview = true;
  heldHere.sequenceNumber = 10;
  forEachCase<Case>({{"failed on the other computer", failedThere, std::nullopt},
                     {"left syncing there", sentHalfway, std::nullopt},
                     {"of a shop never linked", neverLinked, std::nullopt},
                     {"held on this computer", heldHere, QStringLiteral("cd-new")}},
                    [&](const Case& c) {
                      SCOPED_TRACE(c.name);
                      const SyncTask before(c.task);
                      store.enqueue(before);
                      const std::vector<SyncTask> adopted =
                          store.adoptHeldSyncTasks(thisComputer(), byManager());
                      ASSERT_EQ(adopted.size(), 1u);
                      const SyncTask after = stored(before.id());
                      EXPECT_EQ(adopted[0], after);

                      EXPECT_EQ(after.deviceId(), QStringLiteral("d-new"));
                      EXPECT_EQ(after.localDeviceId(), QStringLiteral("d-new"));
                      EXPECT_EQ(after.cloudDeviceId(), c.cloudDeviceAfter);
                      EXPECT_FALSE(after.requiresManagerReview());
                      EXPECT_EQ(after.reviewAdoptedAt(), kAdoptedAt);
                      EXPECT_EQ(after.reviewAdoptedByUserId(), QStringLiteral("user-kofi"));
                      EXPECT_EQ(after.reviewAdoptedByRole(), QStringLiteral("manager"));
                      EXPECT_EQ(after.state(), SyncState::pending);
                      EXPECT_EQ(after.nextAttemptAt(), std::nullopt);
                      // What the change is and who made it stays.
                      EXPECT_EQ(after.idempotencyKey(), before.idempotencyKey());
                      EXPECT_EQ(after.sequenceNumber(), before.sequenceNumber());
                      EXPECT_EQ(after.payloadJson(), before.payloadJson());
                      EXPECT_EQ(after.createdByDeviceId(), before.createdByDeviceId());
                      EXPECT_EQ(after.createdAtLocal(), before.createdAtLocal());
                      EXPECT_EQ(after.retryCount(), before.retryCount());
                      EXPECT_EQ(after.lastError(), before.lastError());
                      EXPECT_EQ(after.cloudTenantId(), before.cloudTenantId());
                      // No longer held: sent by this computer's next run.
                      EXPECT_TRUE(store.getHeldSyncTasks(thisComputer()).empty());
                      const std::vector<SyncTask> due = store.getRetryableTasks(thisComputer());
                      ASSERT_EQ(due.size(), 1u);
                      EXPECT_EQ(due[0].id(), before.id());
                      exec("DELETE FROM sync_tasks");
                    });
}

TEST_F(HeldSyncTaskAdoptionTest, OnlyTheHeldTasksOfTheScopeNotAdoptedYetAreTaken) {
  SyncTask::Fields held = restored(QStringLiteral("held"));
  held.sequenceNumber = 1;
  SyncTask::Fields waiting = taskFields(QStringLiteral("waiting"));
  waiting.deviceId = QStringLiteral("d-new");
  waiting.sequenceNumber = 2;
  SyncTask::Fields adoptedBefore = restored(QStringLiteral("adopted-before"));
  adoptedBefore.reviewAdoptedAt = kAdoptedAt.addSeconds(-3600);
  adoptedBefore.reviewAdoptedByUserId = QStringLiteral("user-ama");
  adoptedBefore.reviewAdoptedByRole = QStringLiteral("owner");
  adoptedBefore.sequenceNumber = 3;
  SyncTask::Fields otherShop = restored(QStringLiteral("other-shop"));
  otherShop.tenantId = QStringLiteral("t2");
  otherShop.sequenceNumber = 4;
  SyncTask::Fields otherComputer = restored(QStringLiteral("other-computer"));
  otherComputer.deviceId = QStringLiteral("d-third");
  otherComputer.sequenceNumber = 5;
  SyncTask::Fields heldToo = restored(QStringLiteral("held-too"));
  heldToo.sequenceNumber = 6;
  for (const SyncTask::Fields& fields :
       {held, waiting, adoptedBefore, otherShop, otherComputer, heldToo}) {
    store.enqueue(SyncTask(fields));
  }
  EXPECT_EQ(idsOf(store.getHeldSyncTasks(thisComputer())), (QStringList{"held", "held-too"}));

  const std::vector<SyncTask> adopted = store.adoptHeldSyncTasks(thisComputer(), byManager());
  EXPECT_EQ(idsOf(adopted), (QStringList{"held", "held-too"}));
  for (const SyncTask::Fields& untouched : {waiting, adoptedBefore, otherShop, otherComputer}) {
    EXPECT_EQ(stored(untouched.id), SyncTask(untouched)) << untouched.id.toStdString();
  }
  // Nothing left to adopt: a second adoption takes nothing.
  EXPECT_TRUE(store.adoptHeldSyncTasks(thisComputer(), byManager()).empty());
}

}  // namespace
}  // namespace velmorant
