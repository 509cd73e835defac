// The read side of the controller's sync work: queue views, the sync
// summary, the readiness labels, reconciliation and guidance, and the
// support bundles re-inspected when the controller starts.

#include "controller_test_fixture.h"

#include "core_domain/sales/sale.h"
#include "data_local/support/support_bundle_check.h"

#include <QCryptographicHash>
#include <QDir>

#include <functional>
#include <set>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::TestBackend;
using testing::waitForTask;

// The static helpers put a controller into a chosen sync state by editing its profile, queue and
// store through Access. A test can then read labels and counts for that state without having to
// bring about a real link or a real upload failure.
class ControllerQueueViews : public ControllerTest {
 protected:
  // Marks the terminal as linked and gives it a token and an optional expiry. The profile is
  // changed before the runtime scope is rebuilt, so the rebuild runs with the linked profile in
  // place. The controller's existing sync context is passed back in, so the tenant, store, branch
  // and device stay as they were.
  static void link(VelmorantController& controller,
                   std::optional<QString> token = TestBackend::kDefaultToken,
                   std::optional<UtcDateTime> expiresAt = std::nullopt) {
    VelmorantControllerState& state = Access::state(controller);
    state.terminalProfile =
        state.terminalProfile.copyWith({.cloudProvisioningStatus = CloudProvisioningStatus::linked,
                                        .deviceSyncToken = std::move(token),
                                        .deviceSyncTokenExpiresAt = expiresAt});
    Access::rebuildRuntimeScope(controller, controller.syncContext());
  }

  // Preparing a task only yields the object. The batch commit is what puts it in the queue, so
  // both steps are needed. The payload carries just the id, since these tests look at the queue
  // and not at customer data.
  static SyncTask queueChange(VelmorantController& controller, const QString& id) {
    JsonMap payload = JsonMap::object();
    payload["id"] = id.toStdString();
    const SyncTask task = Access::state(controller)
                              .syncCoordinator->preparePendingTask(id, QStringLiteral("customer"),
                                                                   SyncOperation::create, payload);
    Access::repository(controller).commitScopedMutationBatch({task});
    return task;
  }

  // Writes a failed copy of the task straight to the store, with no upload attempt behind it. The
  // task passed in is left as it was, so callers that compare states or build a resolution need
  // the returned copy. With review set, the failure also asks for a manager.
  static SyncTask failTask(VelmorantController& controller, const SyncTask& task,
                           bool review = false) {
    const SyncTask failed =
        task.copyWith({.retryCount = 1,
                       .state = SyncState::failed,
                       .lastError = std::optional(QStringLiteral("RemoteTimeoutError")),
                       .requiresManagerReview = review});
    Access::store(controller).updateTask(failed);
    return failed;
  }

  // Keeps the order of the tasks, so comparing the result with a list checks the order as well as
  // the members.
  static QStringList idsOf(const std::vector<SyncTask>& tasks) {
    QStringList ids;
    for (const SyncTask& task : tasks) ids << task.id();
    return ids;
  }
};

// Walks one queue through three stages. Two waiting and one failed task give "Needs review", two
// waiting tasks give "Waiting", and an uploaded queue gives "Protected". A single failure outranks
// the waiting tasks in the label.
TEST_F(ControllerQueueViews, TheProtectionLabelFollowsTheQueueFromReviewToProtected) {
  const auto controller = start();
  link(*controller);
  const SyncTask first = queueChange(*controller, QStringLiteral("cust-1"));
  const SyncTask second = queueChange(*controller, QStringLiteral("cust-2"));
  const SyncTask broken = failTask(*controller, queueChange(*controller, QStringLiteral("cust-3")));

  EXPECT_EQ(idsOf(controller->syncTasks()), (QStringList{first.id(), second.id(), broken.id()}));
  EXPECT_EQ(idsOf(controller->failedSyncTasks()), QStringList{broken.id()});
  // The failed task was stored without the review flag, so this list stays empty even though the
  // label below reads "Needs review". The label follows the failure, not the flag.
  EXPECT_TRUE(controller->reviewRequiredSyncTasks().empty());
  // The three queued changes split into two waiting and one alert. A failed task counts as an
  // alert and is left out of the queued count.
  EXPECT_EQ(controller->syncOverview(), (SyncOverview{.queuedCount = 2,
                                                      .alertCount = 1,
                                                      .syncedCount = 0,
                                                      .lastSyncText = QStringLiteral("Not yet")}));
  EXPECT_EQ(controller->onlineSyncProtectionStatusLabel(), QStringLiteral("Needs review"));
  const QueueReconciliationReport report = controller->queueReconciliationReport();
  EXPECT_EQ(report.totalTaskCount, 3);
  EXPECT_EQ(report.failedCount, 1);
  EXPECT_EQ(controller->queueRecoveryGuidance().failedTaskIds, QStringList{broken.id()});

  // A manager resolves the failed task: the rest only waits.
  Access::store(*controller)
      .finalizeResolvedSyncTask(ResolvedSyncTaskRecord{
          .resolutionId = QStringLiteral("res-1"),
          .taskId = broken.id(),
          .entityType = broken.entityType(),
          .entityId = broken.entityId(),
          .operation = broken.operation(),
          .payloadJson = broken.payloadJson(),
          .tenantId = broken.tenantId(),
          .storeId = broken.storeId(),
          .branchId = broken.branchId(),
          .deviceId = broken.deviceId(),
          .idempotencyKey = broken.idempotencyKey(),
          .sequenceNumber = broken.sequenceNumber(),
          .retryCount = broken.retryCount(),
          .state = broken.state(),
          .createdAt = broken.createdAt(),
          .lastError = broken.lastError(),
          .resolvedAt = clock.now(),
          .resolutionReason = QStringLiteral("manager resolved"),
      });
  // With the failed task resolved, the two untouched changes are what the label has left to
  // report. The resolved task moves to its own list, where it is found by its original task id.
  EXPECT_EQ(controller->onlineSyncProtectionStatusLabel(), QStringLiteral("Waiting"));
  ASSERT_EQ(controller->resolvedSyncTasks().size(), 1u);
  EXPECT_EQ(controller->resolvedSyncTasks()[0].taskId, broken.id());

  // The retry runs as a task, so it has to finish before the label and counts are read.
  waitForTask(controller->retrySync());
  EXPECT_EQ(controller->onlineSyncProtectionStatusLabel(), QStringLiteral("Protected"));
  // The synced count is 2, not 3, because the task a manager resolved was not uploaded. The text
  // stays at "Not yet" since the uploads were customer changes and no sale has been synced.
  EXPECT_EQ(controller->syncOverview(), (SyncOverview{.queuedCount = 0,
                                                      .alertCount = 0,
                                                      .syncedCount = 2,
                                                      .lastSyncText = QStringLiteral("Not yet")}));
  EXPECT_EQ(controller->syncedTasks().size(), 2u);
}

// Runs the same failed task through six setups and checks four readings in each. The failure shows
// in the protection label only where the readiness label is "Ready". In the other rows both labels
// carry the same connection text, which hides the failure.
TEST_F(ControllerQueueViews, ReadinessDependsOnTheBackendTheLinkAndTheToken) {
  const QString automatic = QStringLiteral(
      "Online protection runs automatically from this terminal. Saved changes remain protected "
      "and upload when the connection check runs.");
  const QString refreshing = QStringLiteral(
      "This terminal is linked online. The app will refresh its connection setup automatically "
      "before protecting saved work online.");
  const QString notConnected = QStringLiteral(
      "Online protection is not connected yet. Selling remains available on this device.");
  struct Case {
    const char* name;
    ControllerEnvironment variables;
    bool linked;
    std::optional<QString> token;
    // Counted from the test clock when the terminal is linked. The value 30 falls inside the 60
    // second window and asks for a refresh, while an empty value links the terminal without an
    // expiry.
    std::optional<std::int64_t> expiresInSeconds;
    // Separate from the label: a linked terminal with a missing or expiring token still counts as
    // ready out of the box while its label says the setup is refreshing.
    bool readyOutOfBox;
    QString label;
    QString protection;
    QString summary;
  };
  forEachCase<Case>(
      {
          {"a linked terminal with its token",
           {},
           true,
           "tok",
           std::nullopt,
           true,
           "Ready",
           "Needs review",
           automatic},
          {"a token expiring within 60 s",
           {},
           true,
           "tok",
           30,
           true,
           "Connection setup refreshing",
           "Connection setup refreshing",
           refreshing},
          {"a linked terminal without a token",
           {},
           true,
           std::nullopt,
           std::nullopt,
           true,
           "Connection setup refreshing",
           "Connection setup refreshing",
           refreshing},
          {"a backend on this computer, whatever the token",
           {{"VELMORANT_BACKEND", "http://localhost:8080/api"}},
           true,
           "tok",
           std::nullopt,
           false,
           "Saved here",
           "Saved here",
           notConnected},
          {"a shop that may still link",
           {{"VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING", "1"}},
           false,
           std::nullopt,
           std::nullopt,
           true,
           "Ready",
           "Needs review",
           automatic},
          {"no link and no way to make one",
           {},
           false,
           std::nullopt,
           std::nullopt,
           false,
           "Saved here",
           "Saved here",
           notConnected},
      },
      [&, folder = 0](const Case& c) mutable {
        // The counter lives in the lambda, which is why it is mutable. Cases get the names ready1
        // to ready6, so the tasks queued in one do not show up in the next.
        SCOPED_TRACE(c.name);
        const auto controller = start(c.variables, QStringLiteral("ready%1").arg(++folder));
        // Rows that are not linked skip this step, so their token and expiry fields have no
        // effect.
        if (c.linked) {
          link(*controller, c.token,
               c.expiresInSeconds ? std::optional(clock.now().addSeconds(*c.expiresInSeconds))
                                  : std::nullopt);
        }
        // A failed task, whatever the labels make of it.
        failTask(*controller, queueChange(*controller, QStringLiteral("cust-1")));

        EXPECT_EQ(controller->onlineSyncReadyOutOfBox(), c.readyOutOfBox);
        EXPECT_EQ(controller->onlineSyncReadinessLabel(), c.label);
        EXPECT_EQ(controller->onlineSyncProtectionStatusLabel(), c.protection);
        EXPECT_EQ(controller->onlineSyncReadinessSummary(), c.summary);
      });
}

// Shows which message wins when several could apply. A task awaiting adoption is reported at the
// start, then the latest synced sale once there is one, and a pending cloud setup takes the place
// of the sale text.
TEST_F(ControllerQueueViews, TheLastSyncTextNamesAdoptionTheLastSaleOrTheMissingLink) {
  const auto controller = start();
  // The review flag is set and no adoption is recorded, which is the combination counted in the
  // message below.
  const SyncTask review =
      failTask(*controller, queueChange(*controller, QStringLiteral("cust-1")), true);
  EXPECT_EQ(controller->syncOverview().lastSyncText,
            QStringLiteral("1 restored sync task(s) still require manager adoption"));

  // Adopted by a manager: no longer counted, still listed for review.
  SyncTask::Fields adopted = review.fields();
  // Only the three adoption fields change. The task stays failed and keeps its review flag, so it
  // remains in the review list after it leaves the count.
  adopted.reviewAdoptedAt = clock.now();
  adopted.reviewAdoptedByUserId = QStringLiteral("user_manager");
  adopted.reviewAdoptedByRole = QStringLiteral("manager");
  Access::store(*controller).updateTask(SyncTask(adopted));
  // Nothing is left to adopt and no sale has been synced yet, so the text falls back to its
  // default.
  EXPECT_EQ(controller->syncOverview().lastSyncText, QStringLiteral("Not yet"));
  EXPECT_EQ(idsOf(controller->reviewRequiredSyncTasks()), QStringList{review.id()});

  const SyncContext& scope = controller->syncContext();
  // Saves a completed sale in the controller's own scope. Sales share a creation time one hour
  // back and differ in when they were synced: 5 minutes ago becomes 300 seconds before the test
  // clock.
  const auto saleSynced = [&](const QString& id, std::int64_t minutesAgo) {
    Access::repository(*controller)
        .saveSale(Sale{.id = id,
                       .tenantId = scope.tenantId,
                       .storeId = scope.storeId,
                       .branchId = scope.branchId,
                       .deviceId = scope.deviceId,
                       .operatorId = QStringLiteral("user_owner"),
                       .totalAmount = 10,
                       .createdAt = clock.now().addSeconds(-3600),
                       .status = SaleStatus::completed,
                       .syncedAt = clock.now().addSeconds(-60 * minutesAgo)});
  };
  saleSynced(QStringLiteral("sale-1"), 50);
  saleSynced(QStringLiteral("sale-2"), 5);
  // Of the sales synced 50 and 5 minutes ago, the more recent one gives the text.
  EXPECT_EQ(controller->syncOverview().lastSyncText, QStringLiteral("Last sale synced 5m ago"));

  // A terminal whose cloud link is still being made.
  Access::state(*controller).terminalProfile.cloudProvisioningStatus =
      CloudProvisioningStatus::pending;
  EXPECT_EQ(controller->syncOverview().lastSyncText,
            QStringLiteral("Cloud setup pending; local data is safe and will sync after setup."));
  // Setting the status back is enough to bring the sale text back. The text is worked out from the
  // current profile at the time of the call, with no rebuild or new sale needed.
  Access::state(*controller).terminalProfile.cloudProvisioningStatus =
      CloudProvisioningStatus::linked;
  EXPECT_EQ(controller->syncOverview().lastSyncText, QStringLiteral("Last sale synced 5m ago"));
}

// ---- Support bundle intake at start

class ControllerSupportIntake : public ControllerTest {
 protected:
  // A support bundle folder of the given terminal scope whose five files
  // match its manifest.
  QString writeBundle(const QString& name, const SyncContext& scope) const {
    const QString folder = dir.makeDir(QStringLiteral("bundles/") + name);
    JsonMap files = JsonMap::array();
    for (const QString& file : supportBundleRequiredFiles()) {
      // The size and hash in the manifest are taken from the same bytes that are written to disk,
      // so a fresh bundle matches its manifest. Here the size is 2.
      const QByteArray content = "{}";
      dir.writeFile(QStringLiteral("bundles/") + name + QLatin1Char('/') + file, content);
      files.push_back(JsonMap{
          {"relativePath", file.toStdString()},
          {"fileSizeBytes", content.size()},
          {"sha256",
           QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString()}});
    }
    // The manifest names the branch too, whereas the intake records made by recordOf leave it out.
    const JsonMap manifest{{"bundleId", name.toStdString()},
                           {"generatedAt", "2026-03-01T10:00:00Z"},
                           {"tenantId", scope.tenantId.toStdString()},
                           {"storeId", scope.storeId.toStdString()},
                           {"branchId", scope.branchId.toStdString()},
                           {"deviceId", scope.deviceId.toStdString()},
                           {"files", files}};
    dir.writeFile(QStringLiteral("bundles/") + name + QStringLiteral("/manifest.json"),
                  QByteArray::fromStdString(manifest.dump()));
    return folder;
  }

  // Builds a record that already claims to be ready and holds empty JSON objects. A record that is
  // dropped later is therefore dropped despite that claim, and any manifest data found in its JSON
  // must come from a new inspection. The branch is left unset.
  static SupportBundleIntakeRecord recordOf(const QString& id, const QString& path,
                                            const SyncContext& scope, UtcDateTime inspectedAt) {
    return SupportBundleIntakeRecord{.recordId = id,
                                     .bundlePath = path,
                                     .inspectedAt = inspectedAt,
                                     .tenantId = scope.tenantId,
                                     .storeId = scope.storeId,
                                     .deviceId = scope.deviceId,
                                     .isReadyForHandoff = true,
                                     .intakeReady = true,
                                     .inspectionJson = QStringLiteral("{}"),
                                     .intakePacketJson = QStringLiteral("{}")};
  }
};

// Five records are taken in during a first run, and a second start has to sort them. Two intact
// ones of this terminal stay, while the changed, the foreign and the branch-bound ones go.
TEST_F(ControllerSupportIntake, StartReInspectsTheTerminalsBundlesAndDropsTheRest) {
  SyncContext scope;
  {
    const auto first = start();
    // Nothing taken in yet: nothing to reconcile, no audit event.
    EXPECT_TRUE(auditEvents(*first, QStringLiteral("support_bundle.intake_reconciled")).empty());
    EXPECT_EQ(Access::state(*first).lastSupportBundleIntakeRecord, std::nullopt);
    scope = first->syncContext();
    SqliteLocalStore& store = Access::store(*first);
    // Read once so the records have fixed distances: two hours, one hour, ten minutes, one minute
    // and thirty seconds. The three that must be dropped are all newer than rec-newer.
    const UtcDateTime now = clock.now();
    store.recordSupportBundleIntake(
        recordOf("rec-older", writeBundle("older", scope), scope, now.addSeconds(-7200)));
    store.recordSupportBundleIntake(
        recordOf("rec-newer", writeBundle("newer", scope), scope, now.addSeconds(-3600)));
    // The newest record's bundle was changed after it was taken in.
    const QString broken = writeBundle("broken", scope);
    // The manifest was written before this change and still holds the size and hash of the
    // two-byte content, while the file is now 12 bytes long.
    dir.writeFile(QStringLiteral("bundles/broken/snapshot.json"), "{\"sales\":[]}");
    store.recordSupportBundleIntake(recordOf("rec-broken", broken, scope, now.addSeconds(-600)));
    // Record and manifest both name the other device, and the bundle's files are intact. The
    // device is the one thing that sets this record apart.
    SyncContext otherDevice = scope;
    otherDevice.deviceId = QStringLiteral("device-elsewhere");
    store.recordSupportBundleIntake(recordOf("rec-foreign", writeBundle("foreign", otherDevice),
                                             otherDevice, now.addSeconds(-60)));
    // The bundle is intact and the branch is the terminal's own. What differs from the kept
    // records is that the record names a branch at all.
    SupportBundleIntakeRecord withBranch =
        recordOf("rec-branch", writeBundle("branch", scope), scope, now.addSeconds(-30));
    withBranch.branchId = scope.branchId;
    store.recordSupportBundleIntake(withBranch);
  }
  // Moves the clock past the recorded inspection times, so a kept record that shows the current
  // time must have been inspected again.
  clock.advanceSeconds(90);

  const auto controller = start();

  const VelmorantControllerState& state = Access::state(*controller);
  ASSERT_TRUE(state.lastSupportBundleIntakeRecord.has_value());
  // The newest record that passed is restored, not the newest one stored: rec-branch, rec-foreign
  // and rec-broken are all more recent.
  EXPECT_EQ(state.lastSupportBundleIntakeRecord->recordId, QStringLiteral("rec-newer"));
  ASSERT_TRUE(state.lastSupportBundleInspection.has_value());
  EXPECT_EQ(state.lastSupportBundleInspection->manifest.bundleId, QStringLiteral("newer"));

  std::set<QString> kept;
  for (const SupportBundleIntakeRecord& record :
       Access::store(*controller).getSupportBundleIntakeRecords()) {
    kept.insert(record.recordId);
    EXPECT_EQ(record.inspectedAt, clock.now());
    EXPECT_EQ(record.branchId, std::nullopt);
    EXPECT_TRUE(record.isReadyForHandoff);
    EXPECT_EQ(record.missingFileCount, 0);
    // Dropping the first four characters turns "rec-newer" into "newer", the id in that bundle's
    // manifest. The stored JSON began as an empty object, so the id shows that the new inspection
    // was saved.
    EXPECT_EQ(json::decode(record.inspectionJson)["manifest"]["bundleId"],
              record.recordId.mid(4).toStdString());
  }
  EXPECT_EQ(kept, (std::set<QString>{"rec-newer", "rec-older"}));
  EXPECT_EQ(controller->supportBundleIntakeRecords().size(), 2u);

  const auto events = auditEvents(*controller, QStringLiteral("support_bundle.intake_reconciled"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("supportBundleIntake"));
  EXPECT_EQ(events[0].entityId, QStringLiteral("rec-newer"));
  // The three scoped records are older, newer and broken. Two are restored and one purged, and the
  // foreign record has its own count. The record with a branch appears in neither total, so four
  // of the five are accounted for. Comparing encoded text also fixes the order of the keys.
  EXPECT_EQ(json::encode(detailsOf(events[0])),
            QStringLiteral(R"({"scopedRecordCount":3,"foreignScopedPurgedCount":1,)"
                           R"("restoredCount":2,"purgedCount":1,"restoredRecordId":"rec-newer"})"));
}

// Covers the case where records exist but none can be restored. The stale record is removed and
// the start completes.
TEST_F(ControllerSupportIntake, WhenEveryBundleIsGoneTheStartStillSucceedsWithNothingRestored) {
  {
    const auto first = start();
    const SyncContext scope = first->syncContext();
    // The path points to a folder that is not created, so there is no manifest to inspect.
    Access::store(*first).recordSupportBundleIntake(recordOf(
        "rec-gone", dir.filePath(QStringLiteral("bundles/never-written")), scope, clock.now()));
  }
  const auto controller = start();
  EXPECT_EQ(Access::state(*controller).lastSupportBundleIntakeRecord, std::nullopt);
  EXPECT_TRUE(controller->supportBundleIntakeRecords().empty());
  const auto events = auditEvents(*controller, QStringLiteral("support_bundle.intake_reconciled"));
  // An event is written even though nothing was restored, because there was one record to
  // reconcile. A start with no records at all writes none.
  ASSERT_EQ(events.size(), 1u);
  // The event names the restored record. With none restored, the entity id is empty and the
  // matching detail is null.
  EXPECT_EQ(events[0].entityId, std::nullopt);
  EXPECT_EQ(json::encode(detailsOf(events[0])),
            QStringLiteral(R"({"scopedRecordCount":1,"foreignScopedPurgedCount":0,)"
                           R"("restoredCount":0,"purgedCount":1,"restoredRecordId":null})"));
}

}  // namespace
}  // namespace velmorant
