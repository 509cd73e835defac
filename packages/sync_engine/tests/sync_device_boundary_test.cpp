// No queued change goes out under a device other than this terminal's: a
// task another computer queued (a restored backup's, say) is held for a
// manager's review, never pushed, until it is adopted here.

#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "data_local/sync/held_sync_task_adoption.h"
#include "sync_engine/sync_boundary_guard.h"
#include "sync_engine/sync_boundary_violation.h"

#include <SQLiteCpp/Database.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kTerminal;

// Takes a task the shared fixture has queued and rewrites its device and cloud ids, so those ids
// are what separates one case from the next.
class SyncDeviceBoundaryTest : public testing::SyncCoordinatorTest {
 protected:
  // A product change queued with the device ids given (none: absent), not
  // held for review.
  SyncTask queueWithDevice(const QString& productId, const std::optional<QString>& deviceId,
                           const std::optional<QString>& localDeviceId,
                           const std::optional<QString>& cloudDeviceId) {
    // Works on a copy of the stored task's fields. The task id stays as it was, so updateTask at
    // the end replaces the row queueProduct made instead of adding a second one.
    SyncTask::Fields fields = queueProduct(productId).fields();
    fields.deviceId = deviceId;
    fields.localDeviceId = localDeviceId;
    // The creating device follows the local device, absent included. Otherwise a case with no
    // local device would still carry whatever creator queueProduct had set.
    fields.createdByDeviceId = localDeviceId;
    if (cloudDeviceId) {
      fields.cloudTenantId = QStringLiteral("cloud-tenant");
      fields.cloudStoreId = QStringLiteral("cloud-store");
      fields.cloudBranchId = QStringLiteral("cloud-branch");
    }
    // Set outside the condition, so an absent cloud device also clears any id the task already
    // had.
    fields.cloudDeviceId = cloudDeviceId;
    const SyncTask task(std::move(fields));
    store->updateTask(task);
    return task;
  }
};

// Each case queues one task, flushes twice and empties the tables. The first flush must hold the
// task with one audit event, and the second must leave it alone.
TEST_F(SyncDeviceBoundaryTest, AnotherComputersTaskIsHeldForReviewAndNeverPushed) {
  struct Case {
    const char* name;
    bool linked;
    std::optional<QString> deviceId;
    std::optional<QString> localDeviceId;
    std::optional<QString> cloudDeviceId;
  };
  // The second case names this terminal as local device, yet cloud-device-9 is enough to hold it,
  // even with no link to compare against. In the third the cloud device is the sole id given, and
  // it differs from this terminal's cloud-device. The last two have no cloud device, so device-9
  // decides, linked or not.
  forEachCase<Case>(
      {{"restored from a linked computer", true, std::nullopt, QStringLiteral("device-9"),
        QStringLiteral("cloud-device-9")},
       {"another computer's cloud device before this one is linked", false, std::nullopt,
        kTerminal.deviceId, QStringLiteral("cloud-device-9")},
       {"another computer's cloud device on this device's task", true, std::nullopt,
        std::nullopt, QStringLiteral("cloud-device-9")},
       {"restored from a computer never linked", false, std::nullopt,
        QStringLiteral("device-9"), std::nullopt},
       {"restored from a computer never linked, here linked", true, std::nullopt,
        QStringLiteral("device-9"), std::nullopt}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // Linked before the flush, since the run compares the task with the cloud device the
        // terminal has at that time.
        if (c.linked) linkTerminalToTheCloud();
        const SyncTask foreign =
            queueWithDevice(QStringLiteral("p1"), c.deviceId, c.localDeviceId, c.cloudDeviceId);

        EXPECT_EQ(flush(), 0);

        EXPECT_EQ(pushCount(), 0u);
        EXPECT_TRUE(backend.sync().receipts().empty());
        const SyncTask held = liveTask(foreign.id());
        EXPECT_TRUE(held.requiresManagerReview());
        // A task waiting for a retry is failed too. What sets a held one apart is the manager flag
        // checked above.
        EXPECT_EQ(held.state(), SyncState::failed);
        // The foreign cloud device must survive the hold. If the run wrote cloud-device over it,
        // the task would pass as this terminal's own the next time.
        EXPECT_EQ(held.cloudDeviceId(), foreign.cloudDeviceId());
        const auto events = auditEvents(QStringLiteral("sync_queue.boundary_violation"));
        // Must stop the case when it fails, because events[0] is read next.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].entityId, QStringLiteral("p1"));

        // Held: later runs leave it to the manager.
        EXPECT_EQ(flush(), 0);
        EXPECT_EQ(pushCount(), 0u);

        // The cases share one store and the same product id. A leftover task or event would upset
        // the next case's counts, and a leftover mapping would make an unlinked case a linked one.
        store->connection().exec(
            "DELETE FROM sync_tasks; DELETE FROM audit_events; "
            "DELETE FROM local_cloud_identity_mappings;");
      });
}

TEST_F(SyncDeviceBoundaryTest, ThisTerminalsOwnTasksAreSentUnderItsCloudDevice) {
  linkTerminalToTheCloud();
  // Given its cloud ids already, given them by this run's backfill, and
  // queued by this device with no plain device id.
  queueWithDevice(QStringLiteral("p1"), kTerminal.deviceId, kTerminal.deviceId,
                  QStringLiteral("cloud-device"));
  // Has no cloud device when queued, yet its receipt must name cloud-device, so the run has to
  // fill the id in before the push.
  queueWithDevice(QStringLiteral("p2"), kTerminal.deviceId, kTerminal.deviceId, std::nullopt);
  queueWithDevice(QStringLiteral("p3"), std::nullopt, kTerminal.deviceId, std::nullopt);

  EXPECT_EQ(flush(), 3);

  ASSERT_EQ(backend.sync().receipts().size(), 3u);
  // Reads the device from the backend's receipts, so the check covers what the backend took and
  // not just what the queue says.
  for (const JsonMap& receipt : backend.sync().receipts()) {
    EXPECT_EQ(receipt["deviceId"], "cloud-device") << receipt.dump();
  }
  EXPECT_TRUE(auditEvents(QStringLiteral("sync_queue.boundary_violation")).empty());
}

// A restored change, once a manager adopted it here, goes out under this
// terminal's cloud device with its key, telling where it came from.
TEST_F(SyncDeviceBoundaryTest, AnAdoptedRestoredTaskIsSentOnceUnderThisTerminal) {
  linkTerminalToTheCloud();
  // The fields are copied out because the returned task is a temporary that ends with this
  // statement.
  SyncTask::Fields fields =
      queueWithDevice(QStringLiteral("p1"), std::nullopt, QStringLiteral("device-9"),
                      QStringLiteral("cloud-device-9"))
          .fields();
  // The payload and the local device id both say device-9, the origin that the push must report
  // after the adoption.
  fields.payloadJson = QStringLiteral(
      R"({"id":"p1","name":"Ring p1","price":12.5,"restoredFromDeviceId":"device-9"})");
  fields.requiresManagerReview = true;
  // Passes a copy, as the idempotency key in fields is compared with the pushed body at the end.
  store->updateTask(SyncTask(fields));
  EXPECT_EQ(flush(), 0);
  EXPECT_EQ(pushCount(), 0u);

  // Read once, so the instant given to the adoption is the same one expected in the pushed body.
  const UtcDateTime adoptedAt = clock.now();
  // The first argument is the scope whose held tasks are adopted, the second the evidence of who
  // adopted them, when and for which device. One entry comes back for the one held task.
  ASSERT_EQ(store
                ->adoptHeldSyncTasks({.tenantId = kTerminal.tenantId,
                                      .storeId = kTerminal.storeId,
                                      .branchId = kTerminal.branchId,
                                      .deviceId = kTerminal.deviceId},
                                     {.adoptedAt = adoptedAt,
                                      .userId = QStringLiteral("user-1"),
                                      .role = QStringLiteral("manager"),
                                      .deviceId = kTerminal.deviceId,
                                      .cloudDeviceId = QStringLiteral("cloud-device")})
                .size(),
            1u);

  // The adoption makes the task eligible again: this run sends and finishes it, and the next finds
  // nothing to do.
  EXPECT_EQ(flush(), 1);
  EXPECT_EQ(flush(), 0);
  ASSERT_EQ(pushCount(), 1u);
  const JsonMap body = backend.requestsTo(testing::TestBackend::kPushPath).at(0).json();
  EXPECT_EQ(body["deviceId"], "cloud-device");
  // The key is the one from before the adoption, so the backend can still recognise the change as
  // the same request.
  EXPECT_EQ(body["idempotencyKey"], fields.idempotencyKey->toStdString());
  EXPECT_EQ(body["deviceRestoreAdoption"]["restoredFromDeviceId"], "device-9");
  EXPECT_EQ(body["deviceRestoreAdoption"]["reviewAdoptedByRole"], "manager");
  EXPECT_EQ(body["deviceRestoreAdoption"]["reviewAdoptedAt"],
            adoptedAt.toIsoString().toStdString());
  EXPECT_TRUE(liveTasks().empty());
}

// An adopted change that breaks the boundary again is held for a new
// adoption: listed for review again, not kept out of sight as adopted.
TEST_F(SyncDeviceBoundaryTest, AnAdoptedTaskHeldAgainWaitsForANewAdoption) {
  SyncTask::Fields fields =
      queueWithDevice(QStringLiteral("p1"), std::nullopt, QStringLiteral("device-9"), std::nullopt)
          .fields();
  // The adoption marks are written by hand while the local device still says device-9. The device
  // check therefore refuses a task that looks adopted, which is the state this test needs.
  fields.reviewAdoptedAt = clock.now();
  fields.reviewAdoptedByUserId = QStringLiteral("user-1");
  fields.reviewAdoptedByRole = QStringLiteral("manager");
  store->updateTask(SyncTask(fields));

  EXPECT_EQ(flush(), 0);

  EXPECT_EQ(pushCount(), 0u);
  const SyncTask held = liveTask(fields.id);
  EXPECT_TRUE(held.requiresManagerReview());
  // The three marks have to go together with the new hold. The count at the end shows why: the
  // task must be among those awaiting adoption, not among those already adopted.
  EXPECT_FALSE(held.reviewAdoptedAt());
  EXPECT_FALSE(held.reviewAdoptedByUserId());
  EXPECT_FALSE(held.reviewAdoptedByRole());
  const SyncScopeFilter scope{.tenantId = kTerminal.tenantId,
                              .storeId = kTerminal.storeId,
                              .branchId = kTerminal.branchId};
  EXPECT_EQ(store->countSyncTaskStates(scope).awaitingAdoption, 1);
}

// Calls the guard directly, with no queue or backend. A cloud device on the task has to match the
// terminal's, and a matching plain device does not make up for a wrong one; without a cloud
// device, the plain and local ids are compared.
TEST(SyncBoundaryGuardDevice, ATaskIsThisTerminalsByItsCloudDeviceElseItsDevice) {
  const SyncBoundaryGuard guard;
  const auto task = [](std::optional<QString> device, std::optional<QString> local,
                       std::optional<QString> cloud) {
    // Gives the guard a plain product task in which nothing but the three device ids varies.
    return SyncTask(SyncTask::Fields{.id = QStringLiteral("t"),
                                     .entityType = QStringLiteral("product"),
                                     .entityId = QStringLiteral("p1"),
                                     .payloadJson = QStringLiteral("{}"),
                                     .deviceId = std::move(device),
                                     .localDeviceId = std::move(local),
                                     .cloudDeviceId = std::move(cloud)});
  };
  const std::optional<QString> none;
  const std::optional<QString> ours = QStringLiteral("cloud-device");
  struct Case {
    const char* name;
    SyncTask task;
    std::optional<QString> cloudDevice;
    bool refused;
  };
  // A task with no ids at all passes. Spaces around the id do not count, so " cloud-device "
  // equals cloud-device. With no cloud device on the terminal, a task that names one is refused,
  // since there is nothing it could match.
  forEachCase<Case>(
      {
          {"a task of no device", task(none, none, none), ours, false},
          {"a task of this device, not yet linked", task(kTerminal.deviceId, none, none), none,
           false},
          {"a task of this cloud device", task(none, none, ours), ours, false},
          {"a task of this cloud device, spaced",
           task(none, none, QStringLiteral(" cloud-device ")), ours, false},
          {"a cloud device's task on a terminal not linked", task(none, none, ours), none, true},
          {"this device's task of another cloud device",
           task(kTerminal.deviceId, none, QStringLiteral("x")), ours, true},
          {"a task of another local device", task(none, QStringLiteral("device-9"), none), ours,
           true},
          {"a task of another device", task(QStringLiteral("device-9"), none, none), ours, true},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
          EXPECT_THROW(guard.checkTaskDevice(kTerminal, c.task, c.cloudDevice),
                       SyncBoundaryViolation);
        } else {
          EXPECT_NO_THROW(guard.checkTaskDevice(kTerminal, c.task, c.cloudDevice));
        }
      });
}

}  // namespace
}  // namespace velmorant
