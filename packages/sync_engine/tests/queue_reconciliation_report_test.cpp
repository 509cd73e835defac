/*
 * Checks the report that QueueReconciliationService builds from a list of live sync tasks: gaps in
 * their sequence numbers, counts by state, scope ids that differ from the queue context, and
 * records queued more than once. The first group of tests passes hand-built tasks straight to the
 * service, with a plain function standing for the archive lookup. The second group puts tasks and
 * archive records into a real SQLite store, reads the live tasks back through the repository, and
 * passes that same repository as the archive source. Table-driven tests make fresh tasks, and
 * where needed a fresh store, for each row, so rows do not affect one another.
 */
#include "sync_engine/queue_reconciliation_report.h"

#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "queue_support_test_tasks.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>
#include <optional>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kQueueContext;
using testing::queueTask;
using testing::queueTaskFields;

using Numbers = std::vector<std::int64_t>;

// Shared by the tests in both groups; build is called on a const object, and everything that
// varies goes in as an argument.
const QueueReconciliationService kService;

// No archived numbers at all.
std::vector<std::int64_t> noArchive(std::int64_t, std::int64_t) { return {}; }

// Turns a list of numbers into tasks, where nullopt gives a task without a sequence number. The id
// and the third argument follow the position in the list, not the number, so {8, 3, 5} yields
// tasks whose position order disagrees with their number order.
std::vector<SyncTask> numberedTasks(const std::vector<std::optional<std::int64_t>>& numbers) {
  std::vector<SyncTask> tasks;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    tasks.push_back(queueTask(QStringLiteral("task-%1").arg(i), numbers[i], std::int64_t(i)));
  }
  return tasks;
}

// A gap is a number strictly between the lowest and highest live numbers that no live task holds.
// For {3, 5, 8} those are 4, 6 and 7. Input order, duplicates and unnumbered tasks do not change
// the result, and fewer than two distinct numbers leave no room for a gap.
TEST(QueueReconciliation, MissingSequenceNumbersAmongLiveTasks) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::vector<std::optional<std::int64_t>> numbers;
    // Can be far larger than the list of numbers. Between kMin and kMax lie 2^64 - 2 missing
    // values, which do not fit in a signed 64-bit integer, so that row expects the count to stop
    // at kMax instead of wrapping.
    std::int64_t gapCount;
    Numbers listedPrefix;  // the first listed missing numbers
    // Kept apart from gapCount because the list ends at 1000 entries: for {1, 2^62} the count is
    // 2^62 - 2 while the list runs from 2 to 1001.
    std::size_t listedCount;
  };
  forEachCase<Case>(
      {
          {{3, 5, 8}, 3, {4, 6, 7}, 3},
          {{8, 3, 5}, 3, {4, 6, 7}, 3},
          {{3, 3, 5, std::nullopt, 4}, 0, {}, 0},
          {{7}, 0, {}, 0},
          {{7, std::nullopt, std::nullopt}, 0, {}, 0},
          {{}, 0, {}, 0},
          {{-2, 1}, 2, {-1, 0}, 2},
          // Beyond the unnumbered position the numbers still count in order.
          {{(std::int64_t{1} << 30) - 1, std::nullopt, (std::int64_t{1} << 30) + 1},
           1,
           {std::int64_t{1} << 30},
           1},
          // A wild number is counted, but only the first thousand are listed.
          {{1, std::int64_t{1} << 62}, (std::int64_t{1} << 62) - 2, {2, 3, 4}, 1000},
          {{kMin, kMax}, kMax, {kMin + 1, kMin + 2}, 1000},
      },
      [](const Case& c) {
        const QueueReconciliationReport report =
            kService.build(kQueueContext, numberedTasks(c.numbers), noArchive);
        EXPECT_EQ(report.sequenceGapCount, c.gapCount);
        EXPECT_EQ(report.hasIssues(), c.gapCount > 0);
        // Has to be fatal: the std::equal below reads as many elements from the report as
        // listedPrefix holds, so a shorter list would be read past its end. The assertion returns
        // from this lambda only.
        ASSERT_EQ(report.missingSequenceNumbers.size(), c.listedCount);
        EXPECT_TRUE(std::equal(c.listedPrefix.begin(), c.listedPrefix.end(),
                               report.missingSequenceNumbers.begin()));
        EXPECT_TRUE(std::is_sorted(report.missingSequenceNumbers.begin(),
                                   report.missingSequenceNumbers.end()));
      });
}

// The archive reader gets one inclusive range, from the lowest to the highest live number. With 3,
// 5 and 8 live, the candidates are 4, 6 and 7; the reader returns 4 and 6, so 7 is left. The
// returned 1 and 20 lie outside 3 to 8 and must not affect the count.
TEST(QueueReconciliation, ArchivedNumbersAreAskedForTheLiveRangeOnly) {
  std::vector<std::pair<std::int64_t, std::int64_t>> asked;
  const auto reader = [&asked](std::int64_t from, std::int64_t to) {
    asked.emplace_back(from, to);
    // Out of order, repeated and beyond the range: the service copes.
    return Numbers{6, 4, 4, 1, 20};
  };
  const QueueReconciliationReport report =
      kService.build(kQueueContext, numberedTasks({8, std::nullopt, 3, 5}), reader);
  // The extra parentheses keep the commas inside the template arguments from being taken as macro
  // argument separators.
  EXPECT_EQ(asked, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 8}}));
  EXPECT_EQ(report.missingSequenceNumbers, (Numbers{7}));
  EXPECT_EQ(report.sequenceGapCount, 1);

  // The recorder is cleared so that the next check sees only the second build. Two tasks numbered
  // 5 and one without a number span no range, so the reader must not be called.
  asked.clear();
  kService.build(kQueueContext, numberedTasks({5, 5, std::nullopt}), reader);
  EXPECT_TRUE(asked.empty());
}

// Five tasks cover the four states, with failed appearing twice. The conflict task has no counter
// checked here and shows up in the total: 1 pending, 1 syncing and 2 failed make 4 of the 5.
TEST(QueueReconciliation, CountsStatesRetriesAndTheFirstTaskInQueueOrder) {
  const auto task = [](const QString& id, std::optional<std::int64_t> number,
                       std::int64_t secondsAfter, SyncState state, std::int64_t retries) {
    SyncTask::Fields fields = queueTaskFields(id, number, secondsAfter);
    fields.state = state;
    fields.retryCount = retries;
    return SyncTask(fields);
  };
  // The unnumbered task is the oldest but sorts after every numbered one.
  const std::vector<SyncTask> tasks = {
      task("unnumbered", std::nullopt, 0, SyncState::failed, 1),
      task("late", 2, 300, SyncState::pending, 0),
      task("early", 2, 200, SyncState::syncing, 5),
      task("first", 1, 400, SyncState::failed, 2),
      task("odd", 3, 500, SyncState::conflict, 0),
  };
  const QueueReconciliationReport report = kService.build(kQueueContext, tasks, noArchive);
  EXPECT_EQ(report.totalTaskCount, 5);
  EXPECT_EQ(report.pendingCount, 1);
  EXPECT_EQ(report.syncingCount, 1);
  EXPECT_EQ(report.failedCount, 2);
  // The maximum over the tasks, not the sum, which would be 8.
  EXPECT_EQ(report.highestRetryCount, 5);
  // Despite the field's name, this is the creation time of the task that comes first in queue
  // order, not the smallest creation time. Here that is "first", number 1 with offset 400,
  // although "unnumbered" has offset 0.
  EXPECT_EQ(report.oldestTaskCreatedAt, tasks[3].createdAt());
  // Failed or conflicting states, retries and the shared number 2 do not count as issues by
  // themselves.
  EXPECT_FALSE(report.hasIssues());

  std::vector<SyncTask> ordered = tasks;
  // Pins the order the report relies on: by sequence number, then by creation time among equal
  // numbers, so "early" at 200 precedes "late" at 300. Tasks without a number come last.
  std::stable_sort(ordered.begin(), ordered.end(), precedesInQueue);
  QStringList ids;
  for (const SyncTask& t : ordered) ids << t.id();
  EXPECT_EQ(ids, (QStringList{"first", "early", "late", "odd", "unnumbered"}));

  const QueueReconciliationReport empty = kService.build(kQueueContext, {}, noArchive);
  // With no tasks the report equals a default-constructed one, so a new field that build fills
  // even for an empty queue would fail here.
  EXPECT_EQ(empty, QueueReconciliationReport{});
  EXPECT_FALSE(empty.oldestTaskCreatedAt.has_value());
}

// Tenant, store and device are compared with the context, and each one that differs adds its own
// violation, so one task can yield three. Branch is not compared.
TEST(QueueReconciliation, BoundaryViolationsOnePerScopeIdThatDiffers) {
  struct Case {
    // Optional so that rows can tell an absent id (nullopt) from a present but null QString. Both
    // forms are tried for the device, where neither is a violation, and both for the store, where
    // each is one.
    std::optional<QString> tenant;
    std::optional<QString> store;
    std::optional<QString> branch;
    std::optional<QString> device;
    // Expected violation fields in report order: tenant, store, device.
    QStringList fields;
  };
  const QString t = kQueueContext.tenantId;
  const QString s = kQueueContext.storeId;
  const QString b = kQueueContext.branchId;
  const QString d = kQueueContext.deviceId;
  forEachCase<Case>(
      {
          {t, s, b, d, {}},
          {t, s, b, QString("device-2"), {"device"}},
          {QString("tenant-2"),
           QString("store-2"),
           b,
           QString("device-2"),
           {"tenant", "store", "device"}},
          // A task without a device id is not drift; neither is another branch.
          {t, s, b, std::nullopt, {}},
          {t, s, b, QString(), {}},
          {t, s, QString("branch-2"), d, {}},
          {t, s, std::nullopt, d, {}},
          // A missing tenant or store is.
          {std::nullopt, s, b, d, {"tenant"}},
          {t, std::nullopt, b, d, {"store"}},
          {t, QString(), b, d, {"store"}},
      },
      [](const Case& c) {
        // A single numbered task can have no sequence gap, so hasIssues below depends on the
        // boundary violations alone.
        SyncTask::Fields fields = queueTaskFields("task", 1);
        fields.tenantId = c.tenant;
        fields.storeId = c.store;
        fields.branchId = c.branch;
        fields.deviceId = c.device;
        const QueueReconciliationReport report =
            kService.build(kQueueContext, {SyncTask(fields)}, noArchive);
        QStringList found;
        for (const QueueBoundaryViolation& violation : report.boundaryViolations) {
          EXPECT_EQ(violation.taskId, "task");
          found << violation.field;
        }
        EXPECT_EQ(found, c.fields);
        EXPECT_EQ(report.hasIssues(), !c.fields.isEmpty());
      });
}

// Repeats of one record collapse into a single entry with the number of tasks, so three tasks for
// p1 give one conflict of 3, not several pairs. Both entity type and id must match.
TEST(QueueReconciliation, OneSameEntityConflictPerRecordQueuedMoreThanOnce) {
  struct Case {
    std::vector<std::pair<QString, QString>> records;  // entity type and id of each task
    // Order matters in the comparison. The last row expects product before customer, which is the
    // order in which the records first appear in the queue, not alphabetical order.
    std::vector<QueueSameEntityConflict> expected;
  };
  forEachCase<Case>(
      {
          {{{"product", "p1"}, {"product", "p1"}}, {{"product", "p1", 2}}},
          {{{"product", "p1"}, {"product", "p1"}, {"product", "p1"}}, {{"product", "p1", 3}}},
          {{{"product", "p1"}, {"product", "p2"}}, {}},
          {{{"product", "p1"}, {"category", "p1"}}, {}},
          // Records are told apart by type and id, never by a joined text.
          {{{"a::b", "c"}, {"a", "b::c"}}, {}},
          {{{"product", "p1"},
            {"customer", "c1"},
            {"product", "p1"},
            {"customer", "c1"},
            {"product", "p2"}},
           {{"product", "p1", 2}, {"customer", "c1", 2}}},
      },
      [](const Case& c) {
        std::vector<SyncTask> tasks;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
          // Numbers run 1, 2, 3 in row order, so queue order equals the order in which the row
          // lists its records.
          SyncTask::Fields fields =
              queueTaskFields(QStringLiteral("task-%1").arg(i), std::int64_t(i + 1));
          fields.entityType = c.records[i].first;
          fields.entityId = c.records[i].second;
          tasks.emplace_back(fields);
        }
        const QueueReconciliationReport report = kService.build(kQueueContext, tasks, noArchive);
        EXPECT_EQ(report.sameEntityConflicts, c.expected);
      });
}

// A real store file whose archives the reconciliation reads.
struct QueueStore {
  // Writes an archive record for the task without enqueueing it first, so a test can place a
  // synced number without changing the live queue. The designated initializers must stay in the
  // order in which the record declares its members.
  void archiveSynced(const SyncTask& task) {
    store.archiveSyncedSyncTask(SyncedSyncTaskRecord{.syncReceiptId = "receipt-" + task.id(),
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
                                                     .syncedAt = task.createdAt().addSeconds(2)});
  }
  // Builds the record only and leaves storing it to the caller, since one test archives it
  // directly and another finalizes a queued task with it.
  static ResolvedSyncTaskRecord supersededRecord(const SyncTask& task) {
    return ResolvedSyncTaskRecord{.resolutionId = "resolution-" + task.id(),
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
                                  .retryCount = task.retryCount(),
                                  .state = task.state(),
                                  .createdAt = task.createdAt(),
                                  .resolvedAt = task.createdAt().addSeconds(2),
                                  .resolutionReason = "superseded"};
  }
  // Reads live tasks for the same scope that is passed to build, so tasks of other scopes do not
  // reach the report through this list.
  std::vector<SyncTask> liveTasks() {
    return repository.listSyncTasks({.tenantId = kQueueContext.tenantId,
                                     .storeId = kQueueContext.storeId,
                                     .branchId = kQueueContext.branchId,
                                     .deviceId = kQueueContext.deviceId});
  }

  // Declaration order matters: the directory must exist before the store opens its file there, and
  // the repository refers to the store. Destruction runs in reverse, so the store goes away before
  // the directory object.
  testing::TempDataDir dir;
  SqliteLocalStore store{dir.filePath("velmorant.db")};
  PosRepository repository{store};
};

// Live numbers are 3, 5 and 8 in each row, leaving 4, 6 and 7 to be explained by the archives.
// Synced 4 and resolved 6 leave 7, while archived 1, 2, 9 and 10 lie outside the live range and
// explain nothing.
TEST(QueueReconciliationOnStore, NumbersHeldBySyncedOrResolvedWorkAreNotGaps) {
  struct Case {
    Numbers synced;
    Numbers resolved;
    QString otherTenantSynced;  // "" for none
    Numbers expectedMissing;
  };
  forEachCase<Case>(
      {
          {{}, {}, "", {4, 6, 7}},
          {{4}, {6}, "", {7}},
          {{4, 6}, {7}, "", {}},
          {{1, 2, 9, 10}, {}, "", {4, 6, 7}},
          // Numbers are handed out across the whole file, whatever the scope.
          {{4}, {6}, "tenant-2", {}},
      },
      [](const Case& c) {
        QueueStore fixture;
        for (std::int64_t number : {3, 5, 8}) {
          fixture.store.enqueue(queueTask(QStringLiteral("live-%1").arg(number), number));
        }
        for (std::int64_t number : c.synced) {
          fixture.archiveSynced(queueTask(QStringLiteral("synced-%1").arg(number), number));
        }
        for (std::int64_t number : c.resolved) {
          fixture.store.archiveResolvedSyncTask(QueueStore::supersededRecord(
              queueTask(QStringLiteral("resolved-%1").arg(number), number)));
        }
        // The foreign task takes number 7 under another tenant. With 4 synced and 6 resolved, it
        // fills the last gap, which shows that the archive lookup is not limited to the context's
        // tenant.
        if (!c.otherTenantSynced.isEmpty()) {
          SyncTask::Fields fields = queueTaskFields("foreign-7", 7);
          fields.tenantId = c.otherTenantSynced;
          fixture.archiveSynced(SyncTask(fields));
        }
        const std::vector<SyncTask> live = fixture.liveTasks();
        // Archiving must add nothing to the live queue; otherwise a gap could close because the
        // number became live rather than because it was found in an archive.
        ASSERT_EQ(live.size(), 3u);
        const QueueReconciliationReport report =
            kService.build(kQueueContext, live, fixture.repository);
        EXPECT_EQ(report.missingSequenceNumbers, c.expectedMissing);
        EXPECT_EQ(report.sequenceGapCount, std::int64_t(c.expectedMissing.size()));
        EXPECT_EQ(report.hasIssues(), !c.expectedMissing.empty());
      });
}

// Follows one task through the whole path: numbers 1 to 4 are queued, 2 is finalized as
// superseded, and 1, 3 and 4 stay live.
TEST(QueueReconciliationOnStore, SupersededWorkLeavingTheQueueLeavesNoGap) {
  QueueStore fixture;
  SqliteLocalStore& store = fixture.store;
  for (std::int64_t number = 1; number <= 4; ++number) {
    store.enqueue(queueTask(QStringLiteral("task-%1").arg(number), number));
  }
  // Unlike archiveResolvedSyncTask in the test above, this call is used on a task that is in the
  // queue, and it both takes the task out and leaves its number in the archive.
  store.finalizeResolvedSyncTask(QueueStore::supersededRecord(queueTask("task-2", 2)));
  const std::vector<SyncTask> live = fixture.liveTasks();
  ASSERT_EQ(live.size(), 3u);
  // The control half: without an archive, the same live tasks do show 2 as missing. The clean
  // report below therefore comes from the archive lookup and not from the task still being queued.
  EXPECT_EQ(kService.build(kQueueContext, live, noArchive).missingSequenceNumbers, (Numbers{2}));
  const QueueReconciliationReport report = kService.build(kQueueContext, live, fixture.repository);
  EXPECT_EQ(report.sequenceGapCount, 0);
  EXPECT_FALSE(report.hasIssues());
}

}  // namespace
}  // namespace velmorant
