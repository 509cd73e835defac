// The controller's sync runs against the test backend: the background run's
// throttle, its token rules and authorisation retry, the queue repairs
// before a push, the manager's sync now, and the sync settings.

#include "controller_test_fixture.h"

#include "core_domain/catalog/stock_movement.h"
#include "core_domain/errors.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_remote/http_remote_backend.h"
#include "sync_engine/backend_sync_port.h"

#include <functional>
#include <set>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::ControllerEnvironment;
using testing::ControllerTest;
using testing::forEachCase;
using testing::TestBackend;
using testing::TestGate;
using testing::waitForTask;

// Expected when a linked terminal cannot push because its token is about to expire, it has no
// token, or its backend is on the local machine.
const QString kLinkedNotRefreshed = QStringLiteral(
    "Online sync is linked. The app could not refresh this terminal yet; local work remains "
    "saved and will retry automatically.");
// The manager's sync reports this when the run itself breaks down; a background run that breaks
// down has a different text.
const QString kSyncFailed = QStringLiteral(
    "Sync failed — will retry. Sales remain saved locally; retry when the network and online "
    "service are available.");

// Helpers that put the controller into a given sync state through Access, without real onboarding.
// Linking rebuilds the runtime scope and queueing uses the coordinator found in the state at that
// moment, so look the coordinator up afresh instead of holding on to it across a call of link.
class ControllerSyncRuns : public ControllerTest {
 protected:
  // The terminal linked to its cloud shop, with this sync token (and
  // expiry); the runtime scope rebuilt to send it.
  static void link(VelmorantController& controller,
                   std::optional<QString> token = TestBackend::kDefaultToken,
                   std::optional<UtcDateTime> expiresAt = std::nullopt) {
    VelmorantControllerState& state = Access::state(controller);
    state.terminalProfile =
        state.terminalProfile.copyWith({.cloudProvisioningStatus = CloudProvisioningStatus::linked,
                                        .deviceSyncToken = std::move(token),
                                        .deviceSyncTokenExpiresAt = expiresAt});
    // Saved as well as set in memory, because a dropped token is later checked in both places.
    Access::repository(controller).saveTerminalProfile(state.terminalProfile);
    // Comes last: the rebuilt scope takes its authorisation from the profile that was just
    // changed.
    Access::rebuildRuntimeScope(controller, controller.syncContext());
  }

  // The sync runs' provisioning requests are recorded here (their force
  // flags); `answer` runs for each, and the request reports whether it left
  // the terminal linked with a usable token (by default it does nothing).
  void standInProvisioning(VelmorantController& controller,
                           std::function<bool(bool force)> answer = {}) {
    // The captures of a coroutine lambda live in the closure and not in the coroutine frame, so
    // the closure has to outlive the running task. Keeping it in the controller's state does that,
    // and `answer` is captured by value because the parameter ends with this function.
    Access::state(controller).cloudProvisioning = [this, answer](bool force) -> QCoro::Task<bool> {
      // Recorded before `answer` runs, so the list shows the request whatever the answer does.
      provisioningRequests.push_back(force);
      co_return answer ? answer(force) : false;
    };
  }

  // A change of a customer queued in the running scope.
  static SyncTask queueChange(VelmorantController& controller, const QString& id) {
    JsonMap payload = JsonMap::object();
    payload["id"] = id.toStdString();
    payload["name"] = "Ama";
    // The task is prepared by the running coordinator, which gives it the scope of the terminal;
    // the test then commits it separately.
    const SyncTask task = Access::state(controller)
                              .syncCoordinator->preparePendingTask(id, QStringLiteral("customer"),
                                                                   SyncOperation::create, payload);
    // The batch holds nothing but the task. No customer row is written, since the queue entry is
    // all that these runs need.
    Access::repository(controller).commitScopedMutationBatch({task});
    return task;
  }

  // Empty once the task has left the live queue, as it does after a successful push.
  static std::optional<SyncTask> storedTask(VelmorantController& controller, const QString& id) {
    return Access::store(controller).getLiveSyncTask(id);
  }

  // Counts the push requests the backend has recorded so far, including those of earlier cases in
  // the same test. Table tests therefore take the number before a run and look at the difference.
  std::size_t pushes() const { return backend.requestsTo(TestBackend::kPushPath).size(); }

  // The authorisation the running scope would send with its next request, read from the port's own
  // headers. None means that the header is missing altogether, which differs from an empty value.
  static std::optional<QString> authorizationOf(VelmorantController& controller) {
    for (const auto& [name, value] :
         Access::state(controller).syncCoordinator->port().backend().headers()) {
      if (name == QStringLiteral("authorization")) return value;
    }
    return std::nullopt;
  }

  // One entry for each request, holding its force flag: {true} is a single forced request and {}
  // is none. Table tests that check it clear it for each case.
  std::vector<bool> provisioningRequests;
};

// At ticks of 60 s and an interval of 5 minutes, ticks 0, 5 and 10 push, as tick 5 comes 300 s
// after the first. With automatic sync off the 5 minutes do not count: at ticks of 3600 s the next
// push is tick 24, 86400 s after the first.
TEST_F(ControllerSyncRuns, TheBackgroundRunPushesOncePerIntervalAndAForcedRunAlways) {
  struct Case {
    const char* name;
    bool autoSync;
    std::int64_t intervalMinutes;
    std::int64_t tickSeconds;
    int ticks;
    // The ticks, counted from zero, at which the run is called with the force flag.
    std::set<int> forcedTicks;
    std::set<int> pushingTicks;
  };
  forEachCase<Case>(
      {
          {"every fifth minute at 60 s ticks", true, 5, 60, 11, {}, {0, 5, 10}},
          {"automatic sync off: once in 24 h", false, 5, 3600, 26, {}, {0, 24}},
          {"automatic sync off: the forced run goes regardless", false, 5, 3600, 3, {1}, {0, 1}},
          {"a forced run does not wait for the interval", true, 5, 60, 3, {1, 2}, {0, 1, 2}},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = start({}, QStringLiteral("tick%1").arg(++folder));
        link(*controller);
        VelmorantControllerState& state = Access::state(*controller);
        // Changed directly in the state, which avoids the permission check and the audit entry
        // that updateSyncSettings brings with it.
        state.systemSettings = state.systemSettings.copyWith(
            {.autoSyncEnabled = c.autoSync, .syncIntervalMinutes = c.intervalMinutes});
        std::set<int> pushing;
        for (int tick = 0; tick < c.ticks; ++tick) {
          // Tick 0 runs at the start time, so the first run has no earlier one to wait for.
          if (tick > 0) clock.advanceSeconds(c.tickSeconds);
          // A fresh change on every tick keeps the queue from being empty, so a tick without a
          // push can be put down to the throttle and not to a lack of work.
          queueChange(*controller, QStringLiteral("cust-%1-%2").arg(folder).arg(tick));
          const std::size_t before = pushes();
          waitForTask(controller->runPeriodicSyncProtection(c.forcedTicks.contains(tick)));
          if (pushes() > before) pushing.insert(tick);
        }
        EXPECT_EQ(pushing, c.pushingTicks);
      });
}

// The two expiry cases enclose the margin: a token valid for another 61 s is used, one valid for
// another 30 s already counts as expired although its time has not come.
TEST_F(ControllerSyncRuns, TheTokenDecidesWhetherTheBackgroundRunPushes) {
  struct Case {
    const char* name;
    QString backendUrl;  // empty: the test backend
    // Seconds from the fixture clock to the token's expiry; none gives a token without an expiry
    // date.
    std::optional<std::int64_t> expiresInSeconds;
    // An expiring token leads to one request without force. The local backends lead to none, since
    // a new token would not bring them online.
    std::vector<bool> provisioning;
    bool pushes;
    QString status;
  };
  forEachCase<Case>(
      {
          {"a token without expiry is used", {}, std::nullopt, {}, true, "Ready"},
          {"a token for another 61 s is used", {}, 61, {}, true, "Ready"},
          {"a token expiring in 30 s counts as expired",
           {},
           30,
           {false},
           false,
           kLinkedNotRefreshed},
          {"a backend on localhost is never online",
           "http://localhost:9/api",
           std::nullopt,
           {},
           false,
           kLinkedNotRefreshed},
          {"a backend on 127.0.0.1 is never online",
           "http://127.0.0.1:9/api",
           std::nullopt,
           {},
           false,
           kLinkedNotRefreshed},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ControllerEnvironment variables;
        // Set just for the cases that name a backend; the others keep the test backend the fixture
        // provides.
        if (!c.backendUrl.isEmpty()) variables.emplace_back("VELMORANT_BACKEND", c.backendUrl);
        const auto controller = start(variables, QStringLiteral("token%1").arg(++folder));
        provisioningRequests.clear();
        standInProvisioning(*controller);
        link(*controller, TestBackend::kDefaultToken,
             c.expiresInSeconds ? std::optional(clock.now().addSeconds(*c.expiresInSeconds))
                                : std::nullopt);
        const SyncTask task = queueChange(*controller, QStringLiteral("cust-%1").arg(folder));
        const std::size_t before = pushes();

        waitForTask(controller->runPeriodicSyncProtection());

        EXPECT_EQ(provisioningRequests, c.provisioning);
        EXPECT_EQ(pushes() > before, c.pushes);
        // A pushed task leaves the live queue and one that was not pushed has to stay there, so no
        // change is lost when the run cannot go online.
        EXPECT_EQ(Access::store(*controller).getLiveSyncTask(task.id()).has_value(), !c.pushes);
        EXPECT_EQ(controller->statusMessage(), c.status);
        // The time is recorded even when nothing could be pushed; a run that breaks down with an
        // error leaves it alone.
        EXPECT_EQ(controller->lastProtectionAt(), clock.now());
        EXPECT_FALSE(Access::state(*controller).periodicSyncRunning);
      });
  // Looks at the last request of all the cases together. The guard is needed because back() must
  // not be called on an empty list.
  if (!backend.requests().empty()) {
    EXPECT_EQ(backend.requests().back().header("authorization"), backend.bearerHeader().toUtf8());
  }
}

// Two changes are pushed so that their failures can differ. If both are refused as unauthorised,
// the token is dropped and a forced request for a new one follows; if one fails for another
// reason, the token stays and nothing is requested.
TEST_F(ControllerSyncRuns, ARejectedTokenIsDroppedAndAFreshOneAskedForOnlyWhenEveryFailureSaysSo) {
  struct Case {
    const char* name;
    bool otherFailureFirst;
    std::vector<bool> provisioning;
    bool tokenKept;
  };
  forEachCase<Case>(
      {
          {"every failed task was unauthorised", false, {true}, false},
          {"one task failed for another reason", true, {}, true},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = start({}, QStringLiteral("auth%1").arg(++folder));
        provisioningRequests.clear();
        standInProvisioning(*controller);
        link(*controller);
        queueChange(*controller, QStringLiteral("cust-a%1").arg(folder));
        queueChange(*controller, QStringLiteral("cust-b%1").arg(folder));
        // From here on the backend refuses the token that the terminal still holds and sends.
        backend.revokeTokens();
        backend.clearFaults();
        if (c.otherFailureFirst) {
          // The fault answers one request and is then used up. The first push gets the 503 and the
          // second meets the revoked token, which makes the mixed outcome.
          backend.setFault(
              TestBackend::kPushPath,
              BackendFault::replaceWith(BackendAnswer::error(503, QStringLiteral("unavailable"),
                                                             QStringLiteral("Try later"), true))
                  .times(1));
        }
        const std::size_t before = pushes();

        waitForTask(controller->runPeriodicSyncProtection(true));

        EXPECT_EQ(pushes() - before, 2u);  // no second flush without a fresh token
        // Failed tasks stay in the queue in both cases, whatever happens to the token.
        EXPECT_EQ(controller->failedSyncTasks().size(), 2u);
        EXPECT_EQ(provisioningRequests, c.provisioning);
        const std::optional<QString> expectedToken =
            c.tokenKept ? std::optional(TestBackend::kDefaultToken) : std::nullopt;
        EXPECT_EQ(controller->terminalProfile().deviceSyncToken, expectedToken);
        // The stored profile must agree with the one in memory, or a restart would bring the
        // refused token back.
        EXPECT_EQ(Access::repository(*controller).getTerminalProfile()->deviceSyncToken,
                  expectedToken);
        // The running scope has to follow as well: a kept token is still sent as a bearer header,
        // while a dropped one leaves no header behind.
        EXPECT_EQ(
            authorizationOf(*controller),
            c.tokenKept ? std::optional(QStringLiteral("Bearer ") + *expectedToken) : std::nullopt);
        if (!c.tokenKept) {
          EXPECT_EQ(controller->terminalProfile().deviceSyncTokenExpiresAt, std::nullopt);
        }
        EXPECT_EQ(controller->lastProtectionAt(), clock.now());
        // The backend is shared by the cases, so the revoked token is accepted again before the
        // next one starts.
        backend.acceptToken(TestBackend::kDefaultToken);
      });
}

TEST_F(ControllerSyncRuns, AFreshTokenFromProvisioningPushesTheRefusedWorkInTheSameRun) {
  const auto controller = start();
  link(*controller);
  queueChange(*controller, QStringLiteral("cust-1"));
  queueChange(*controller, QStringLiteral("cust-2"));
  backend.revokeTokens();
  // Plays a successful provisioning in the middle of the run: the backend learns the new token,
  // link stores it and rebuilds the scope, and true tells the run that it may push again.
  standInProvisioning(*controller, [&](bool) {
    backend.acceptToken(QStringLiteral("fresh"));
    link(*controller, QStringLiteral("fresh"));
    return true;
  });

  waitForTask(controller->runPeriodicSyncProtection(true));

  EXPECT_EQ(provisioningRequests, (std::vector<bool>{true}));
  EXPECT_TRUE(controller->syncTasks().empty());
  // Both refused tasks end up among the synced ones without a second run being started.
  EXPECT_EQ(controller->syncedTasks().size(), 2u);
  const auto requests = backend.requestsTo(TestBackend::kPushPath);
  ASSERT_FALSE(requests.empty());
  // The last push must carry the new token, which shows that the run went on with the rebuilt
  // scope and not with the one it began with.
  EXPECT_EQ(requests.back().header("authorization"), QByteArrayLiteral("Bearer fresh"));
}

// ---- Queue repairs

class ControllerQueueRepair : public ControllerSyncRuns {
 protected:
  Sale saleOf(VelmorantController& controller, const QString& id, std::int64_t minutesAgo,
              std::optional<QString> originalSaleId = std::nullopt) const {
    const SyncContext& scope = controller.syncContext();
    // The amounts agree with each other: one item at 85, paid with 85 in cash. Braced initialisers
    // are evaluated in order, so the status reads originalSaleId before the last member moves it
    // away. With an original sale given, the result is a refund.
    return Sale{.id = id,
                .tenantId = scope.tenantId,
                .storeId = scope.storeId,
                .branchId = scope.branchId,
                .deviceId = scope.deviceId,
                .operatorId = QStringLiteral("user_owner"),
                .lines = {SaleLine{.id = id + "-l1",
                                   .saleId = id,
                                   .productId = QStringLiteral("prod-1"),
                                   .productName = QStringLiteral("Rice 5kg"),
                                   .quantity = 1,
                                   .unitPrice = 85}},
                .payments = {Payment{
                    .id = id + "-p1", .saleId = id, .method = PaymentMethod::cash, .amount = 85}},
                .subtotalAmount = 85,
                .totalAmount = 85,
                .createdAt = clock.now().addSeconds(-60 * minutesAgo),
                .status = originalSaleId ? SaleStatus::refunded : SaleStatus::completed,
                .originalSaleId = std::move(originalSaleId)};
  }

  StockMovement movementOf(VelmorantController& controller, const QString& id,
                           const QString& saleId, std::int64_t minutesAgo) const {
    const SyncContext& scope = controller.syncContext();
    // Takes one piece of the same product out of stock, matching the single line of saleOf, and is
    // tied to the sale by saleId alone.
    return StockMovement{.id = id,
                         .productId = QStringLiteral("prod-1"),
                         .tenantId = scope.tenantId,
                         .storeId = scope.storeId,
                         .branchId = scope.branchId,
                         .deviceId = scope.deviceId,
                         .quantityDelta = -1,
                         .type = StockMovementType::sale,
                         .occurredAt = clock.now().addSeconds(-60 * minutesAgo),
                         .saleId = saleId};
  }

  // Leaves the trace of a sale that has already been pushed. The payload stays empty because the
  // repair is meant to find the sale by entity and scope; the sequence number counts as used.
  static void archiveSynced(VelmorantController& controller, const QString& saleId,
                            std::int64_t sequenceNumber) {
    const SyncContext& scope = controller.syncContext();
    Access::store(controller)
        .archiveSyncedSyncTask(
            SyncedSyncTaskRecord{.syncReceiptId = QStringLiteral("rcpt-") + saleId,
                                 .taskId = QStringLiteral("task-") + saleId,
                                 .entityType = QStringLiteral("sale"),
                                 .entityId = saleId,
                                 .payloadJson = QStringLiteral("{}"),
                                 .tenantId = scope.tenantId,
                                 .storeId = scope.storeId,
                                 .branchId = scope.branchId,
                                 .deviceId = scope.deviceId,
                                 .sequenceNumber = sequenceNumber,
                                 .createdAt = UtcDateTime::now(),
                                 .syncedAt = UtcDateTime::now()});
  }

  // Leaves the trace of a sale whose task was taken out of the queue after a final refusal. The
  // entity type is written "Sale" here and "sale" for synced records, and the repair must
  // recognise both, so the case of the letters must not matter.
  static void archiveResolved(VelmorantController& controller, const QString& saleId,
                              std::int64_t sequenceNumber) {
    const SyncContext& scope = controller.syncContext();
    Access::store(controller)
        .archiveResolvedSyncTask(ResolvedSyncTaskRecord{
            .resolutionId = QStringLiteral("res-") + saleId,
            .taskId = QStringLiteral("task-") + saleId,
            .entityType = QStringLiteral("Sale"),
            .entityId = saleId,
            .payloadJson = QStringLiteral("{}"),
            .tenantId = scope.tenantId,
            .storeId = scope.storeId,
            .branchId = scope.branchId,
            .deviceId = scope.deviceId,
            .sequenceNumber = sequenceNumber,
            .state = SyncState::failed,
            .createdAt = UtcDateTime::now(),
            .resolvedAt = UtcDateTime::now(),
            .resolutionReason = QStringLiteral("backend rejected as non-retryable: bad sale")});
  }
};

// Five sales have a reason to be passed over: one is marked synced, one has a synced record, one a
// resolved record, one a live task, and one belongs to another branch. What remains is one new
// sale with its two movements and one refund.
TEST_F(ControllerQueueRepair,
       SalesWithoutSyncWorkAreQueuedWithTheirMovementsUnderConsecutiveNumbers) {
  const auto controller = start();
  PosRepository& repository = Access::repository(*controller);
  Sale synced = saleOf(*controller, "sale-synced", 50);
  // This sale has no record of a task at all; its own syncedAt is what keeps it out of the repair.
  synced.syncedAt = clock.now();
  repository.saveSale(synced);
  repository.saveSale(saleOf(*controller, "sale-archived", 40));
  archiveSynced(*controller, "sale-archived", 40);
  repository.saveSale(saleOf(*controller, "sale-refused", 30));
  archiveResolved(*controller, "sale-refused", 41);
  repository.saveSale(saleOf(*controller, "sale-live", 20));
  const SyncTask live =
      Access::state(*controller)
          .syncCoordinator->preparePendingTask("sale-live", "sale", SyncOperation::create,
                                               saleOf(*controller, "sale-live", 20).toMap());
  repository.commitScopedMutationBatch({live});
  // This movement has no task either, but it belongs to a sale that is already queued, and the
  // repair is expected to leave it alone.
  repository.recordStockMovement(movementOf(*controller, "move-live", "sale-live", 20));
  Sale elsewhere = saleOf(*controller, "sale-elsewhere", 5);
  // A sale of the same store but another branch is not this terminal's to queue.
  elsewhere.branchId = QStringLiteral("another-branch");
  repository.saveSale(elsewhere);

  repository.saveSale(saleOf(*controller, "sale-new", 3));
  repository.recordStockMovement(movementOf(*controller, "move-new-older", "sale-new", 3));
  repository.recordStockMovement(movementOf(*controller, "move-new-newer", "sale-new", 2));
  repository.saveSale(saleOf(*controller, "refund-new", 1, QStringLiteral("sale-synced")));
  // The archived records used the numbers 40 and 41, so the live task gets 42. Fatal, because the
  // numbers expected below continue from it.
  ASSERT_EQ(live.sequenceNumber(), 42);

  // The four are refund-new, sale-new and the two movements of sale-new.
  EXPECT_EQ(Access::repairMissingLocalSyncTasks(*controller), 4);

  // "<entity type> <id> <operation> #<sequence number>" of the sale and
  // stock movement tasks, in queue order.
  const auto queued = [&] {
    std::vector<QString> lines;
    for (const SyncTask& task : controller->syncTasks()) {
      // Other entity types are skipped, so the expected list does not depend on what else may be
      // queued.
      if (task.entityType() != u"sale" && task.entityType() != u"stock_movement") continue;
      lines.push_back(
          QStringLiteral("%1 %2 %3 #%4")
              .arg(task.entityType(), task.entityId(), syncOperationName(task.operation()))
              .arg(*task.sequenceNumber()));
    }
    return lines;
  };
  // Numbers go to the sales first and then to the movements, the newest first within each group:
  // the refund of 1 minute ago gets 43, the sale of 3 minutes ago 44. The refund is queued as an
  // update, the plain sale as a create.
  EXPECT_EQ(queued(), (std::vector<QString>{
                          "sale sale-live create #42",
                          "sale refund-new update #43",
                          "sale sale-new create #44",
                          "stock_movement move-new-newer create #45",
                          "stock_movement move-new-older create #46",
                      }));
  const std::optional<SyncTask> saleTask =
      Access::store(*controller)
          .getLiveSyncTasksForEntity({.entityType = "sale",
                                      .entityId = "sale-new",
                                      .tenantId = controller->syncContext().tenantId,
                                      .storeId = controller->syncContext().storeId})
          .front();
  // The queued payload must hold the sale with its line, not just a reference to it.
  const JsonMap payload = json::decode(saleTask->payloadJson());
  EXPECT_EQ(payload["id"], "sale-new");
  EXPECT_EQ(payload["lines"].size(), 1u);

  // Everything that needed a task has one now: the next run queues nothing.
  EXPECT_EQ(Access::repairMissingLocalSyncTasks(*controller), 0);
  // The live task from before plus the four that the repair added.
  EXPECT_EQ(queued().size(), 5u);
}

TEST_F(ControllerQueueRepair, ASaleTheBackendRefusedForGoodIsNotQueuedOnEveryRun) {
  const auto controller = start();
  link(*controller);
  PosRepository& repository = Access::repository(*controller);
  repository.saveSale(saleOf(*controller, "sale-1", 5));
  // The backend refuses this sale for good: its task is resolved out of the queue.
  backend.setFault(TestBackend::kPushPath,
                   BackendFault::replaceWith(BackendAnswer::error(
                       422, QStringLiteral("invalid_sale"), QStringLiteral("Bad sale"), false)));

  // The sale has no task yet, so this call first repairs the queue and then pushes the task it has
  // just made.
  waitForTask(controller->retrySync());
  // The message of the repair is still the one shown at the end; the refused push does not replace
  // it.
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Recovered 1 local sync task(s); retrying VPS upload."));
  EXPECT_TRUE(controller->syncTasks().empty());
  ASSERT_EQ(controller->resolvedSyncTasks().size(), 1u);
  EXPECT_EQ(controller->resolvedSyncTasks()[0].entityId, QStringLiteral("sale-1"));
  const std::size_t pushesAfterRefusal = pushes();

  // Tries both ways into a sync twice, an hour apart. The sale is still stored without a syncedAt
  // of its own, so what must keep it from being queued again is the resolved record.
  for (int run = 0; run < 2; ++run) {
    clock.advanceSeconds(3600);
    waitForTask(controller->runPeriodicSyncProtection(true));
    waitForTask(controller->retrySync());
  }
  EXPECT_EQ(pushes(), pushesAfterRefusal);
  EXPECT_TRUE(controller->syncTasks().empty());
  EXPECT_EQ(controller->resolvedSyncTasks().size(), 1u);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("No sync work completed"));
}

TEST_F(ControllerQueueRepair, AFailedTaskWaitingItsTurnIsMadeDueButOneUnderReviewIsNot) {
  const auto controller = start();
  SqliteLocalStore& store = Access::store(*controller);
  const UtcDateTime now = clock.now();
  // Queues a change and then rewrites its stored row as a failed one. It returns the task as
  // written, so the checks below can compare whole tasks.
  const auto failed = [&](const QString& id, std::optional<UtcDateTime> nextAttemptAt,
                          bool review) {
    const SyncTask task =
        queueChange(*controller, id)
            .copyWith({.retryCount = 5,
                       .state = SyncState::failed,
                       .lastError = std::optional(QStringLiteral("RemoteTimeoutError")),
                       .nextAttemptAt = nextAttemptAt,
                       .requiresManagerReview = review});
    store.updateTask(task);
    return task;
  };
  // The first two tasks wait the same 300 s and differ in the review flag alone; the third is due
  // at this very moment.
  const SyncTask waiting = failed("waiting", now.addSeconds(300), false);
  const SyncTask review = failed("review", now.addSeconds(300), true);
  const SyncTask due = failed("due", now, false);
  const SyncTask pending = queueChange(*controller, "pending");

  Access::makeFailedSyncTasksRetryableNow(*controller);

  // An explicitly empty time means that there is nothing left to wait for. Comparing the whole
  // task also shows that the retry count of 5, the failed state and the last error are kept.
  EXPECT_EQ(storedTask(*controller, waiting.id()),
            waiting.copyWith({.nextAttemptAt = std::optional<UtcDateTime>()}));
  // The review flag wins over the waiting time: this task keeps both until a manager has dealt
  // with it.
  EXPECT_EQ(storedTask(*controller, review.id()), review);
  EXPECT_EQ(storedTask(*controller, due.id()), due);
  EXPECT_EQ(storedTask(*controller, pending.id()), pending);

  // The next forced run pushes all but the task under review.
  store.updateTask(waiting);
  link(*controller);
  // The wait of 300 s was put back just before and the clock has not moved, so the waiting task
  // can leave the queue only if the forced run makes it due by itself.
  waitForTask(controller->runPeriodicSyncProtection(true));
  std::vector<QString> left;
  for (const SyncTask& task : controller->syncTasks()) left.push_back(task.id());
  EXPECT_EQ(left, (std::vector<QString>{review.id()}));
}

// ---- The manager's sync now

TEST_F(ControllerSyncRuns, RetrySyncReportsWhatStoppedItOrWhatItPushed) {
  const QString provisioningOn = QStringLiteral("VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING");
  struct Case {
    const char* name;
    ControllerEnvironment variables;
    std::function<void(VelmorantController&)> setUp;
    std::vector<bool> provisioning;
    std::size_t pushes;
    QString status;
  };
  forEachCase<Case>(
      {
          // Held changes keep nothing else from the cloud: the rest is
          // sent, and the line says how many stay held.
          {"tasks held for manager review beside one that is not",
           {},
           [&](VelmorantController& c) {
             link(c);
             queueChange(c, "cust-1");
             // Queued like the first change and then marked as held, so the two differ in the
             // review flag alone.
             Access::store(c).updateTask(
                 queueChange(c, "cust-2").copyWith({.requiresManagerReview = true}));
           },
           {},
           1,
           "Sync completed for 1 task(s); 1 restored sync task(s) still require manager "
           "adoption"},
          {"only tasks held for manager review",
           {},
           [&](VelmorantController& c) {
             link(c);
             Access::store(c).updateTask(
                 queueChange(c, "cust-2").copyWith({.requiresManagerReview = true}));
           },
           {},
           0,
           "1 restored sync task(s) still require manager adoption"},
          {"a shop still waiting for its cloud link",
           {{provisioningOn, "1"}},
           [&](VelmorantController& c) { queueChange(c, "cust-1"); },
           {},
           0,
           "Cloud setup pending; local data is safe and will sync after setup."},
          {"a linked terminal without a token",
           {},
           [&](VelmorantController& c) {
             link(c, std::nullopt);
             queueChange(c, "cust-1");
           },
           {true},
           0,
           kLinkedNotRefreshed},
          {"no link and no token",
           {},
           [&](VelmorantController& c) { queueChange(c, "cust-1"); },
           {},
           0,
           "VPS sync needs a terminal sync token. Local work remains queued safely; do not "
           "create tokens manually."},
          {"an empty queue",
           {},
           [&](VelmorantController& c) { link(c); },
           {},
           0,
           "No sync work completed"},
          {"two queued changes",
           {},
           [&](VelmorantController& c) {
             link(c);
             queueChange(c, "cust-1");
             queueChange(c, "cust-2");
           },
           {},
           2,
           "Sync completed for 2 task(s)"},
          {"the backend failing",
           {},
           [&](VelmorantController& c) {
             link(c);
             queueChange(c, "cust-1");
             // The fault has no limit on its uses, so it is removed again by clearFaults at the
             // start of the next case.
             backend.setFault(TestBackend::kPushPath,
                              BackendFault::replaceWith(BackendAnswer::error(
                                  500, QStringLiteral("server_error"), QStringLiteral("Down"))));
           },
           {},
           1,
           "Sync still has 1 failed task(s). Open Sync & Backup for details."},
          {"a store that cannot be read",
           {},
           [&](VelmorantController& c) {
             link(c);
             queueChange(c, "cust-1");
             // The table with the sales is gone while the change is still queued. No push is
             // expected, so the error has to stop the run before anything is sent.
             Access::store(c).connection().exec("DROP TABLE sales");
           },
           {},
           0,
           kSyncFailed},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        backend.clearFaults();
        provisioningRequests.clear();
        const auto controller = start(c.variables, QStringLiteral("retry%1").arg(++folder));
        standInProvisioning(*controller);
        c.setUp(*controller);
        const std::size_t before = pushes();

        waitForTask(controller->retrySync());

        EXPECT_EQ(controller->statusMessage(), c.status);
        // Counts attempts, not successes: the failing backend still received one request.
        EXPECT_EQ(pushes() - before, c.pushes);
        EXPECT_EQ(provisioningRequests, c.provisioning);
        // The busy flag must be lowered after a failure too, since a controller that stays busy
        // ignores later calls.
        EXPECT_FALSE(controller->busy());
      });
}

// Covers both ways the manager can start a sync. Neither may touch the status, the backend or the
// time of the last run while other work is under way.
TEST_F(ControllerSyncRuns, RetrySyncDoesNothingWhileBusy) {
  const auto controller = start();
  link(*controller);
  queueChange(*controller, "cust-1");
  // Raised by hand, as if another operation were still running.
  Access::state(*controller).busy = true;
  waitForTask(controller->retrySync());
  waitForTask(controller->retrySyncProtectionNow());
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
  EXPECT_EQ(pushes(), 0u);
  EXPECT_EQ(controller->lastProtectionAt(), std::nullopt);
}

TEST_F(ControllerSyncRuns, SyncNowAsksForTheLinkWhenNeededAndSaysWhereTheWorkStays) {
  const QString provisioningOn = QStringLiteral("VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING");
  struct Case {
    const char* name;
    ControllerEnvironment variables;
    // With an outer value, the inner one is the token itself, and an empty inner one links the
    // terminal without a token.
    std::optional<std::optional<QString>> linkWithToken;  // none: not linked
    // Unlike retrySync, this call also asks for the link when the shop is not linked yet but
    // provisioning is enabled. A backend on this computer gives it nothing to ask for.
    std::vector<bool> provisioning;
    QString status;
  };
  forEachCase<Case>(
      {
          {"a terminal on this computer only",
           {{"VELMORANT_BACKEND", "http://127.0.0.1:9/api"}},
           std::nullopt,
           {},
           "Online sync is local-only for this setup. Documents and pendrive backups remain the "
           "local protection layers."},
          {"a shop that may still link",
           {{provisioningOn, "1"}},
           std::nullopt,
           {true},
           "Online sync is ready. Local work remains saved until sync can run."},
          {"a linked terminal without a token",
           {},
           std::optional<QString>(),
           {true},
           kLinkedNotRefreshed},
          {"a linked terminal with its token",
           {},
           TestBackend::kDefaultToken,
           {},
           "Sync completed for 1 task(s)"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        provisioningRequests.clear();
        const auto controller = start(c.variables, QStringLiteral("now%1").arg(++folder));
        standInProvisioning(*controller);
        // Dereferences the outer optional alone, so an empty token reaches link as it is and does
        // not turn into the default token.
        if (c.linkWithToken) link(*controller, *c.linkWithToken);
        queueChange(*controller, "cust-1");
        // Moves the clock away from the start time, so that the check of lastProtectionAt can be
        // met only by a time recorded in this call.
        clock.advanceSeconds(5);

        waitForTask(controller->retrySyncProtectionNow());

        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_EQ(provisioningRequests, c.provisioning);
        EXPECT_EQ(controller->lastProtectionAt(), clock.now());
        EXPECT_FALSE(controller->busy());
      });
}

// ---- Failures, overlap and the forced run after a write

TEST_F(ControllerSyncRuns, ABackgroundRunThatFailsSaysTheSalesStayQueued) {
  const auto controller = start();
  link(*controller);
  queueChange(*controller, "cust-1");
  // Makes the run break down although a linked terminal, a token and queued work are all there.
  Access::store(*controller).connection().exec("DROP TABLE sales");

  waitForTask(controller->runPeriodicSyncProtection(true));

  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Background sync retry failed. Sales remain saved locally and queued "
                           "for later retry."));
  // A run that broke down does not count as one, so no time is recorded for it.
  EXPECT_EQ(controller->lastProtectionAt(), std::nullopt);
  // The flag must fall on this path as well. Left standing, it would make later runs return at
  // once, even forced ones.
  EXPECT_FALSE(Access::state(*controller).periodicSyncRunning);
  EXPECT_EQ(pushes(), 0u);
}

TEST_F(ControllerSyncRuns, ASecondForcedRunReturnsAtOnceWhileTheFirstIsUnderWay) {
  const auto controller = start();
  link(*controller, std::nullopt);  // the first run stops to fetch a token
  // Holds the first run inside its provisioning request, which gives the test a definite moment at
  // which that run is under way.
  TestGate gate;
  Access::state(*controller).cloudProvisioning = [&](bool force) -> QCoro::Task<bool> {
    provisioningRequests.push_back(force);
    co_await gate.passage();
    co_return false;
  };

  // A QCoro task starts running when it is called, so the run has already gone as far as the
  // closed gate when this line returns. That is why the flag can be checked right away.
  QCoro::Task<> first = controller->runPeriodicSyncProtection(true);
  EXPECT_TRUE(Access::state(*controller).periodicSyncRunning);
  waitForTask(controller->runPeriodicSyncProtection(true));
  // Still the single request of the first run: the second one returned before it got as far as
  // provisioning.
  EXPECT_EQ(provisioningRequests, (std::vector<bool>{true}));
  // The second run must not lower a flag that belongs to the first, or a third could slip in
  // beside it.
  EXPECT_TRUE(Access::state(*controller).periodicSyncRunning);

  // The gate has to open before the wait, because the first run cannot finish while it is closed.
  gate.open();
  waitForTask(std::move(first));
  EXPECT_FALSE(Access::state(*controller).periodicSyncRunning);
  EXPECT_EQ(controller->lastProtectionAt(), clock.now());
}

TEST_F(ControllerSyncRuns, TheRunAfterAWritePushesAtOnceWhateverTheInterval) {
  const auto controller = start();
  link(*controller);
  queueChange(*controller, "cust-1");
  waitForTask(controller->runPeriodicSyncProtection());
  ASSERT_EQ(pushes(), 1u);

  // Ten seconds lie well within the interval, so the ordinary run below leaves the new change in
  // the queue.
  clock.advanceSeconds(10);
  queueChange(*controller, "cust-2");
  waitForTask(controller->runPeriodicSyncProtection());
  EXPECT_EQ(pushes(), 1u);  // within the interval
  // The same change at the same moment goes out here, so the difference comes from the way the run
  // was started.
  waitForTask(Access::syncAfterWrite(*controller));
  EXPECT_EQ(pushes(), 2u);
  EXPECT_TRUE(controller->syncTasks().empty());
}

// ---- Settings

TEST_F(ControllerSyncRuns, SyncSettingsNeedTheSettingsPermissionAndAreAudited) {
  const auto controller = start();
  const SystemSettings before = controller->systemSettings();
  // A try block instead of EXPECT_THROW, because the message is checked too. If nothing is thrown,
  // ADD_FAILURE marks the test as failed.
  try {
    controller->updateSyncSettings(false, 15, 60);
    ADD_FAILURE() << "no refusal";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Sync settings requires Settings permission"));
  }
  // The refusal must come before any change: the settings still equal the copy taken at the
  // beginning.
  EXPECT_EQ(controller->systemSettings(), before);

  signIn(*controller, UserRole::owner);
  // The arguments are automatic sync, the sync interval and the backup interval, both in minutes.
  // 15 and 60 differ, so mixing them up would show in the checks below.
  controller->updateSyncSettings(false, 15, 60);
  EXPECT_FALSE(controller->autoSyncEnabled());
  EXPECT_EQ(controller->syncIntervalMinutes(), 15);
  EXPECT_EQ(controller->autoBackupIntervalMinutes(), 60);
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("System settings saved"));
  const auto events = auditEvents(*controller, QStringLiteral("settings.sync.updated"));
  // One event for two calls: the refused attempt leaves no entry under this name.
  ASSERT_EQ(events.size(), 1u);
  // Compared as encoded text, so the order of the keys counts as well as their values.
  EXPECT_EQ(json::encode(detailsOf(events[0])),
            QStringLiteral(R"({"autoSyncEnabled":false,"syncIntervalMinutes":15,)"
                           R"("autoBackupIntervalMinutes":60})"));
  // Reads the settings back under the terminal's full scope, which shows that they were saved for
  // this very device and not just changed in memory.
  const auto stored = Access::repository(*controller)
                          .getSystemSettings({.tenantId = controller->syncContext().tenantId,
                                              .storeId = controller->syncContext().storeId,
                                              .branchId = controller->syncContext().branchId,
                                              .deviceId = controller->syncContext().deviceId});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->syncIntervalMinutes, 15);
}

}  // namespace
}  // namespace velmorant
