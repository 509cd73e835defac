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
                    });
}

TEST_F(ArchivedSequenceNumbers, NumbersStoredAsRealsReadAsWholeNumbersOnce) {
  archiveSynced("a", 6);
  archiveResolved("b", 7);
  // Written by hand: no store operation writes a fraction.
  exec("UPDATE resolved_sync_tasks SET sequence_number = 6.5 WHERE task_id = 'b'");
  EXPECT_EQ(store.getArchivedSyncSequenceNumbers(1, 10), (Numbers{6}));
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
