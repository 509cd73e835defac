#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::makeTask;
using testing::resolvedRecordFromTask;
using testing::taskFields;

using Numbers = std::vector<std::int64_t>;

class ArchivedSequenceNumbers : public testing::SyncStoreFixture {
 protected:
  SyncTask numberedTask(const QString& id, std::optional<std::int64_t> number,
                        const QString& tenant = QStringLiteral("t1")) {
    SyncTask::Fields fields = taskFields(id);
    fields.sequenceNumber = number;
    fields.tenantId = tenant;
    return SyncTask(fields);
  }
  void archiveSynced(const QString& id, std::optional<std::int64_t> number,
                     const QString& tenant = QStringLiteral("t1")) {
    const SyncTask task = numberedTask(id, number, tenant);
    store.archiveSyncedSyncTask(SyncedSyncTaskRecord{.syncReceiptId = QStringLiteral("rcpt-") + id,
                                                     .taskId = task.id(),
                                                     .entityType = task.entityType(),
                                                     .entityId = task.entityId(),
                                                     .operation = task.operation(),
                                                     .payloadJson = task.payloadJson(),
                                                     .tenantId = task.tenantId(),
                                                     .storeId = task.storeId(),
                                                     .branchId = task.branchId(),
                                                     .deviceId = task.deviceId(),
                                                     .idempotencyKey = task.idempotencyKey(),
                                                     .sequenceNumber = task.sequenceNumber(),
                                                     .createdAt = task.createdAt(),
                                                     .syncedAt = task.createdAt().addSeconds(5)});
  }
  void archiveResolved(const QString& id, std::optional<std::int64_t> number,
                       const QString& tenant = QStringLiteral("t1")) {
    const SyncTask task = numberedTask(id, number, tenant);
    store.archiveResolvedSyncTask(resolvedRecordFromTask(task, QStringLiteral("res-") + id,
                                                         task.createdAt().addSeconds(5),
                                                         QStringLiteral("superseded")));
  }
};

TEST_F(ArchivedSequenceNumbers, BothArchivesWithinTheRangeAscendingAndDistinct) {
  archiveSynced("a", 2);
  archiveSynced("b", 9);
  archiveSynced("c", 4);
  archiveResolved("d", 6);
  archiveResolved("e", 4);  // the same number in both archives reads once
  archiveResolved("f", std::nullopt);
  // Another shop's rows count too: numbers are handed out per store file.
  archiveSynced("g", 7, QStringLiteral("t-other"));
  // A queued task is not archived.
  store.enqueue(numberedTask("live", 5));

  struct Case {
    std::int64_t from;
    std::int64_t to;
    Numbers expected;
  };
  forEachCase<Case>({{1, 100, {2, 4, 6, 7, 9}},
                     {3, 8, {4, 6, 7}},
                     {4, 4, {4}},
                     {5, 5, {}},
                     {2, 9, {2, 4, 6, 7, 9}},
                     {10, 20, {}},
                     {9, 2, {}},
                     {std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max(),
                      {2, 4, 6, 7, 9}}},
                    [&](const Case& c) {
                      EXPECT_EQ(store.getArchivedSyncSequenceNumbers(c.from, c.to), c.expected);
                      EXPECT_EQ(repository.listArchivedSyncSequenceNumbers(c.from, c.to),
                                c.expected);
                      EXPECT_EQ(repository.listArchivedSyncSequenceRuns(c.from, c.to),
                                sequenceNumberRunsOf(c.expected));
                    });
}

// Runs join consecutive numbers across both archives, whatever order the
// rows come in: without the index the archives are read in the order they
// were written.
TEST_F(ArchivedSequenceNumbers, RunsJoinConsecutiveNumbersOfBothArchivesInAnyOrder) {
  using Runs = std::vector<SequenceNumberRun>;
  for (std::int64_t number : {12, 3, 5, 4, 11, 20, 1, 13}) {
    archiveSynced(QStringLiteral("s%1").arg(number), number);
  }
  for (std::int64_t number : {6, 2, 14, 22, 21}) {
    archiveResolved(QStringLiteral("r%1").arg(number), number);
  }
  archiveSynced("again", 4);
  const Runs all{{1, 6}, {11, 14}, {20, 22}};
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 22), all);
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(4, 21), (Runs{{4, 6}, {11, 14}, {20, 21}}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(7, 10), Runs{});

  exec("DROP INDEX idx_synced_sync_tasks_sequence");
  exec("DROP INDEX idx_resolved_sync_tasks_sequence");
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 22), all);
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(4, 21), (Runs{{4, 6}, {11, 14}, {20, 21}}));
}

TEST_F(ArchivedSequenceNumbers, NumbersStoredAsRealsReadAsWholeNumbersOnce) {
  archiveSynced("a", 6);
  archiveResolved("b", 7);
  // Written by hand: no store operation writes a fraction.
  exec("UPDATE resolved_sync_tasks SET sequence_number = 6.5 WHERE task_id = 'b'");
  EXPECT_EQ(store.getArchivedSyncSequenceNumbers(1, 10), (Numbers{6}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), sequenceNumberRunsOf({6}));
  // A text sorts above every number and is never one.
  archiveSynced("c", 8);
  exec("UPDATE synced_sync_tasks SET sequence_number = '9' || 'x' WHERE task_id = 'c'");
  EXPECT_EQ(store.getArchivedSyncSequenceNumbers(1, 10), (Numbers{6}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), sequenceNumberRunsOf({6}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(6, 6), sequenceNumberRunsOf({6}));
}

TEST_F(ArchivedSequenceNumbers, TasksFinalisedFromTheQueueKeepTheirNumbersInTheArchive) {
  for (int n = 1; n <= 4; ++n) store.enqueue(numberedTask(QStringLiteral("t%1").arg(n), n));
  store.finalizeResolvedSyncTask(resolvedRecordFromTask(
      numberedTask("t2", 2), "res-t2", testing::kTaskCreatedAt, QStringLiteral("superseded")));
  EXPECT_EQ(store.getArchivedSyncSequenceNumbers(1, 4), (Numbers{2}));
}

TEST_F(ArchivedSequenceNumbers, ReadIsRefusedOnceTheStoreIsDisposed) {
  store.dispose();
  EXPECT_THROW(store.getArchivedSyncSequenceNumbers(1, 2), StateError);
}

}  // namespace
}  // namespace velmorant
