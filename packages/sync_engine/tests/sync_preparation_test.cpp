/*
 * Tests the step that turns a local change into a sync task before the change is stored. Preparing
 * a task fills in ids, scope and a sequence number but queues nothing; the caller then commits the
 * task, together with the records of the tasks it replaces, in one batch. The tests run on the
 * fixture's coordinator, store and clock, so a task committed or updated in the store affects what
 * the next preparation returns. Onboarding is the exception, as its task is queued by the call
 * itself.
 */
#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "sync_engine/sync_boundary_violation.h"

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kTerminal;

using SyncPreparationTest = testing::SyncCoordinatorTest;

const QString kProduct = QStringLiteral("product");

TEST_F(SyncPreparationTest, PendingTaskIsReadyToBeStoredWithItsRecord) {
  // No sequence number is passed, so the coordinator picks one. The store is still empty, which is
  // why 1 is expected below.
  const SyncTask task = coordinator->preparePendingTask(
      QStringLiteral("p1"), kProduct, SyncOperation::update, productPayload(QStringLiteral("p1")));

  EXPECT_TRUE(task.id().startsWith(QStringLiteral("sync_")));
  EXPECT_TRUE(task.id().contains(QStringLiteral("product_p1")));
  // The key equals the task id, so it stays the same for as long as the task keeps its id.
  EXPECT_EQ(task.idempotencyKey(), task.id());
  EXPECT_EQ(task.entityType(), kProduct);
  EXPECT_EQ(task.entityId(), QStringLiteral("p1"));
  EXPECT_EQ(task.localRecordId(), QStringLiteral("p1"));
  EXPECT_FALSE(task.cloudRecordId().has_value());
  EXPECT_EQ(task.operation(), SyncOperation::update);
  EXPECT_EQ(task.state(), SyncState::pending);
  EXPECT_EQ(task.conflictStatus(), SyncConflictStatus::none);
  EXPECT_EQ(task.retryCount(), 0);
  EXPECT_EQ(task.sequenceNumber(), 1);
  EXPECT_EQ(task.createdAt(), clock.now());
  EXPECT_EQ(task.createdAtLocal(), clock.now());
  EXPECT_FALSE(task.requiresManagerReview());
  EXPECT_FALSE(task.lastError().has_value());
  EXPECT_FALSE(task.nextAttemptAt().has_value());
  // Without an identity mapping: the context's ids, no cloud ids.
  EXPECT_EQ(task.tenantId(), kTerminal.tenantId);
  EXPECT_EQ(task.localBranchId(), kTerminal.branchId);
  EXPECT_EQ(task.deviceId(), kTerminal.deviceId);
  EXPECT_EQ(task.createdByDeviceId(), kTerminal.deviceId);
  EXPECT_FALSE(task.cloudTenantId().has_value());
  EXPECT_FALSE(task.cloudDeviceId().has_value());
  EXPECT_EQ(json::decode(task.payloadJson()), productPayload(QStringLiteral("p1")));
  // Nothing is stored.
  EXPECT_TRUE(liveTasks().empty());

  // The payload is normalised: a missing id is the record's.
  const SyncTask unnamed = coordinator->preparePendingTask(
      QStringLiteral("p2"), kProduct, SyncOperation::create, JsonMap::object());
  // An empty payload object comes back as {"id":"p2"}: the id is copied from the record id
  // argument.
  EXPECT_EQ(json::decode(unnamed.payloadJson()), JsonMap::parse(R"({"id":"p2"})"));
  EXPECT_NE(unnamed.id(), task.id());
}

TEST_F(SyncPreparationTest, GivenSequenceNumberIsKept) {
  // Committing a task numbered 90 puts the stored sequence well above 41, so the next steps can
  // tell a given number from a chosen one.
  store->commitScopedMutationBatch({coordinator->preparePendingTask(
      QStringLiteral("p1"), kProduct, SyncOperation::create, JsonMap::object(), 90)});

  const SyncTask sale = coordinator->preparePendingTask(
      QStringLiteral("sale-1"), QStringLiteral("sale"), SyncOperation::create,
      JsonMap::parse(R"({"id":"sale-1","totalAmount":10})"), 41);
  // 41 is kept although 90 is already stored; a number given by the caller is not raised to the
  // end of the queue.
  EXPECT_EQ(sale.sequenceNumber(), 41);
  // A sale payload also gains the store and branch of the context, while the product payloads in
  // these tests gain at most an id.
  EXPECT_EQ(json::decode(sale.payloadJson()),
            JsonMap::parse(
                R"({"id":"sale-1","totalAmount":10,"storeId":"store-1","branchId":"branch-1"})"));
  // Without a given number the task goes after the highest stored one: 90 + 1 = 91. The sale's 41
  // was only prepared, so it plays no part.
  EXPECT_EQ(coordinator
                ->preparePendingTask(QStringLiteral("p2"), kProduct, SyncOperation::create,
                                     JsonMap::object())
                .sequenceNumber(),
            91);
}

TEST_F(SyncPreparationTest, LinkedTerminalPreparesTasksWithItsCloudIds) {
  const UtcDateTime now = clock.now();
  // The mapping is still pendingCloudLink, yet its cloud ids are already used. The local ids match
  // the terminal's own, which ties the mapping to this context.
  store->upsertLocalCloudIdentityMapping(
      LocalCloudIdentityMapping{.id = QStringLiteral("mapping-1"),
                                .localTenantId = kTerminal.tenantId,
                                .localStoreId = kTerminal.storeId,
                                .localBranchId = kTerminal.branchId,
                                .localDeviceId = kTerminal.deviceId,
                                .localOwnerAdminId = QStringLiteral("owner-1"),
                                .cloudTenantId = QStringLiteral("cloud-tenant"),
                                .cloudStoreId = QStringLiteral("cloud-store"),
                                .cloudBranchId = std::nullopt,
                                .cloudDeviceId = QStringLiteral("cloud-device"),
                                .mappingStatus = LocalCloudMappingStatus::pendingCloudLink,
                                .createdAt = now,
                                .updatedAt = now});

  const SyncTask task = coordinator->preparePendingTask(QStringLiteral("p1"), kProduct,
                                                        SyncOperation::create, JsonMap::object());
  EXPECT_EQ(task.tenantId(), kTerminal.tenantId);
  EXPECT_EQ(task.cloudTenantId(), QStringLiteral("cloud-tenant"));
  EXPECT_EQ(task.cloudStoreId(), QStringLiteral("cloud-store"));
  // The mapping has no cloud branch, and the task leaves it empty instead of falling back to the
  // local branch id.
  EXPECT_FALSE(task.cloudBranchId().has_value());
  EXPECT_EQ(task.cloudDeviceId(), QStringLiteral("cloud-device"));
}

TEST_F(SyncPreparationTest, NewerChangeSupersedesTheQueuedChangesOfItsRecord) {
  // Each row queues one change, puts it in queuedState, then prepares a second change of the same
  // record. The expected operation is that of the new task, which may differ from the change asked
  // for: a pending create followed by an update gives a create.
  struct Case {
    const char* record;
    SyncOperation queued;
    SyncState queuedState;
    SyncOperation change;
    SyncOperation expected;
    bool supersedes;
  };
  using Op = SyncOperation;
  forEachCase<Case>(
      {
          // A create that never reached the backend keeps the record a create.
          {"created-then-edited", Op::create, SyncState::pending, Op::update, Op::create, true},
          {"created-then-deleted", Op::create, SyncState::pending, Op::delete_, Op::delete_, true},
          {"failed-edit", Op::update, SyncState::failed, Op::update, Op::update, true},
          {"created-failed-edited", Op::create, SyncState::failed, Op::update, Op::create, true},
          // A conflict waits for its own review and is not replaced.
          {"in-conflict", Op::create, SyncState::conflict, Op::update, Op::update, false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.record);
        // The row's name doubles as the entity id. The rows share one store, so distinct ids keep
        // an earlier row's tasks from being superseded by a later one.
        const QString id = QString::fromLatin1(c.record);
        SyncTask queued = queueProduct(id, c.queued);
        // The task is queued first and then moved to the row's state through the store, so failed
        // and conflict are reached without a real sync run.
        queued = queued.copyWith({.state = c.queuedState});
        store->updateTask(queued);

        // The role is passed with spaces around it; the resolved record below must hold the
        // trimmed "manager".
        const PreparedMutableSyncMutation prepared = coordinator->prepareMutableMutation(
            id, kProduct, c.change, productPayload(id, 20.0), QStringLiteral(" manager "),
            QStringLiteral("user-7"));

        EXPECT_EQ(prepared.task.operation(), c.expected);
        // The new task gets a later number and does not inherit the place of the one it replaces.
        EXPECT_GT(prepared.task.sequenceNumber(), queued.sequenceNumber());
        EXPECT_EQ(prepared.task.state(), SyncState::pending);
        // This must be a fatal assertion: on a wrong count it leaves the lambda before element 0
        // is read from a list that may be empty.
        ASSERT_EQ(prepared.supersededRecords.size(), c.supersedes ? 1u : 0u);
        if (c.supersedes) {
          const ResolvedSyncTaskRecord& record = prepared.supersededRecords[0];
          EXPECT_EQ(record.taskId, queued.id());
          // The record keeps the state the old task was in, pending or failed, so the history
          // still shows whether it had failed before it was replaced.
          EXPECT_EQ(record.state, c.queuedState);
          EXPECT_EQ(record.resolvedAt, clock.now());
          EXPECT_EQ(record.resolutionReason,
                    QStringLiteral("superseded by newer local mutation before remote replay"));
          EXPECT_EQ(record.resolvedByRole, QStringLiteral("manager"));
          EXPECT_EQ(record.resolvedByUserId, QStringLiteral("user-7"));
        }

        // Stored with the record, the new task takes the old one's place.
        store->commitScopedMutationBatch({prepared.task},
                                         {.resolvedSyncTaskRecords = prepared.supersededRecords});
        // Tasks of earlier rows are still live in the shared store, so only those of this row's
        // record are collected.
        std::vector<QString> live;
        for (const SyncTask& task : liveTasks()) {
          if (task.entityId() == id) live.push_back(task.id());
        }
        // In the conflict row both tasks stay live, with the older one first. In the other rows
        // only the new one is left.
        const std::vector<QString> expected =
            c.supersedes ? std::vector<QString>{prepared.task.id()}
                         : std::vector<QString>{queued.id(), prepared.task.id()};
        EXPECT_EQ(live, expected);
      });
  // Four of the five rows supersede a task; the conflict row adds no resolved record.
  EXPECT_EQ(store->getResolvedSyncTasks().size(), 4u);
}

TEST_F(SyncPreparationTest, ChangeOfARecordBeingSentIsRefused) {
  const SyncTask queued = queueProduct(QStringLiteral("p1"));
  store->updateTask(queued.copyWith({.state = SyncState::syncing}));
  // Taken before the attempt, to show afterwards that a refused change uses up no sequence number.
  const std::int64_t next = store->nextSyncSequenceNumber();

  try {
    coordinator->prepareMutableMutation(QStringLiteral("p1"), kProduct, SyncOperation::update,
                                        productPayload(QStringLiteral("p1")), std::nullopt,
                                        std::nullopt);
    // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW because
    // the message is compared too.
    ADD_FAILURE() << "a change of a record being sent was prepared";
  } catch (const StateError& error) {
    EXPECT_EQ(error.message(),
              QStringLiteral("Cannot replace a sync task while remote replay is already in "
                             "progress for the same entity."));
  }
  EXPECT_EQ(liveTasks().size(), 1u);
  EXPECT_EQ(store->nextSyncSequenceNumber(), next);
}

TEST_F(SyncPreparationTest, PayloadOutsideTheScopeIsRefusedAndAudited) {
  // The payload names tenant-9, which is not the tenant of the terminal's context; that mismatch
  // alone causes the refusal.
  const JsonMap payload = JsonMap::parse(R"({"id":"p1","tenantId":"tenant-9","price":4})");

  EXPECT_THROW(
      coordinator->prepareMutableMutation(QStringLiteral("p1"), kProduct, SyncOperation::update,
                                          payload, std::nullopt, std::nullopt),
      SyncBoundaryViolation);

  // The refusal leaves an audit event but no task, so the two must not depend on the same commit.
  EXPECT_TRUE(liveTasks().empty());
  const auto events = auditEvents(QStringLiteral("sync_queue.boundary_violation"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, kProduct);
  EXPECT_EQ(events[0].entityId, QStringLiteral("p1"));
  EXPECT_EQ(events[0].deviceId, kTerminal.deviceId);
  EXPECT_EQ(events[0].occurredAt, clock.now());
  // No user id was passed, and the event leaves the actor empty rather than filling in a default.
  EXPECT_FALSE(events[0].actorUserId.has_value());
  JsonMap details = JsonMap::object();
  details["phase"] = "enqueue";
  details["error"] = "Bad state: Sync payload tenant does not match the active sync context.";
  details["operation"] = "update";
  // The event holds the rejected payload with the foreign tenant id still in it, so the mismatch
  // can be read from the audit trail.
  details["payload"] = payload;
  EXPECT_EQ(json::decode(events[0].detailJson.value_or("")).dump(), details.dump());

  // A malformed gold payload is refused too, but it is no scope breach.
  EXPECT_THROW(coordinator->preparePendingTask(
                   QStringLiteral("g1"), QStringLiteral("gold_bullion"), SyncOperation::create,
                   JsonMap::parse(R"({"velmorantSyncEntityType":"gold_bullion"})")),
               ArgumentError);
  // Counts events of every kind. It is still the one from the tenant mismatch, so the
  // ArgumentError path wrote nothing.
  EXPECT_EQ(store->getAuditEvents().size(), 1u);
}

TEST_F(SyncPreparationTest, OnboardingIsQueuedAtOnce) {
  // Only an id and a payload are passed; the entity type and the create operation are set by the
  // coordinator.
  const SyncTask task = coordinator->enqueueMutation(
      QStringLiteral("onboarding-1"), JsonMap::parse(R"({"shopName":"Golden Scale"})"));

  EXPECT_EQ(task.entityType(), QStringLiteral("tenant_onboarding"));
  EXPECT_EQ(task.operation(), SyncOperation::create);
  EXPECT_EQ(task.state(), SyncState::pending);
  // Compares whole tasks, so the returned task must equal the stored one in full and be the only
  // one in the queue.
  EXPECT_EQ(liveTasks(), std::vector<SyncTask>{task});
}

}  // namespace
}  // namespace velmorant
