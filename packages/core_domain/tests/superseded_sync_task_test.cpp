/*
 * Checks the record that archives a sync task once a newer local change has replaced it. One
 * builder makes a task in a chosen state whose ids match the shared scope, and the tests vary the
 * state, the scope or the optional arguments. Archiving copies the task's details and adds who
 * resolved it, when and why; a task being sent or of another scope is refused.
 */
#include "core_domain/sync/superseded_sync_task.h"
#include "core_domain/errors.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

const SyncContext kScope{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                         QStringLiteral("branch-1"), QStringLiteral("device-1")};

// Takes its four scope ids from kScope, so it fits that scope unless a test changes the context.
SyncTask masterTask(SyncState state) {
  return SyncTask({.id = QStringLiteral("gold_customer_1:v14af-customer-master-sync"),
                   .entityType = QStringLiteral("gold_customer"),
                   .entityId = QStringLiteral("gold_customer_1"),
                   .operation = SyncOperation::update,
                   .payloadJson = QStringLiteral(R"({"id":"gold_customer_1"})"),
                   .tenantId = kScope.tenantId,
                   .storeId = kScope.storeId,
                   .branchId = kScope.branchId,
                   .deviceId = kScope.deviceId,
                   .idempotencyKey = QStringLiteral("key-1"),
                   .sequenceNumber = 4,
                   .retryCount = 1,
                   .state = state,
                   .createdAt = UtcDateTime::fromUtcFields(2026, 5, 1),
                   .lastError = QStringLiteral("timed out")});
}

TEST(SupersededSyncTask, ArchivesTheReplacedTaskAsResolved) {
  const UtcDateTime at = UtcDateTime::fromUtcFields(2026, 5, 2, 8);
  const SyncTask task = masterTask(SyncState::failed);
  const ResolvedSyncTaskRecord record =
      buildSupersededSyncTaskRecord(task, {.scope = kScope, .resolvedAt = at});
  // Scope and task id are normalised: '-' and ':' become '_', so "tenant-1" appears as tenant_1.
  // The branch does not appear. Just the start is compared, because an ending follows that this
  // test does not fix.
  EXPECT_TRUE(record.resolutionId.startsWith(
      "resolved_tenant_1_store_1_device_1_superseded_gold_customer_1_v14af_customer_master_sync_"));
  EXPECT_EQ(record.resolutionReason, "superseded by newer local mutation before remote replay");
  EXPECT_EQ(record.taskId, task.id());
  EXPECT_EQ(record.resolvedAt, at);
  // The archived record keeps the state the task had, so failed stays visible next to the reason
  // and time of its resolution.
  EXPECT_EQ(record.state, SyncState::failed);
  EXPECT_EQ(record.lastError, "timed out");
  EXPECT_EQ(record.idempotencyKey, "key-1");
  EXPECT_EQ(record.resolvedByUserId, std::nullopt);

  const ResolvedSyncTaskRecord named = buildSupersededSyncTaskRecord(
      masterTask(SyncState::pending), {.scope = kScope,
                                       .resolvedAt = at,
                                       .resolvedByUserId = QStringLiteral("u1"),
                                       .resolvedByRole = QString(),
                                       .reason = QStringLiteral("replaced by a newer save")});
  EXPECT_EQ(named.resolvedByUserId, "u1");
  // An empty role counts as not given and is stored as absent.
  EXPECT_EQ(named.resolvedByRole, std::nullopt);
  EXPECT_EQ(named.resolutionReason, "replaced by a newer save");
  // Task id and time are the same in both records, yet the ids must differ, so an id cannot be
  // rebuilt from those two values.
  EXPECT_NE(named.resolutionId, record.resolutionId);
}

TEST(SupersededSyncTask, RefusesATaskBeingSentOrOfAnotherScope) {
  EXPECT_THROW(buildSupersededSyncTaskRecord(masterTask(SyncState::syncing), {.scope = kScope}),
               StateError);
  // One differing id is enough for a refusal, even though the pending state itself is accepted.
  SyncContext otherStore = kScope;
  otherStore.storeId = QStringLiteral("store-2");
  EXPECT_THROW(buildSupersededSyncTaskRecord(masterTask(SyncState::pending), {.scope = otherStore}),
               StateError);
}

}  // namespace
}  // namespace velmorant
