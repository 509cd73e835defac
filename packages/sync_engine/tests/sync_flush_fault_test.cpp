#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/sync/synced_sync_task_record.h"

#include "support/faulty_vfs.h"

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::BackendRequest;
using testing::FaultyVfs;
using testing::forEachCase;
using testing::TestBackend;
using namespace std::chrono_literals;

using SyncFlushFaultTest = testing::SyncCoordinatorTest;

// Every request to the backend meets, with a fixed seed, one of: no answer
// (before or after the backend applied it), a dropped connection (before or
// after), a 503 before it is applied, a gateway's 502 after it is applied,
// or a plain answer. Runs follow each other, the clock moved past every
// back-off, until the queue is empty.
TEST_F(SyncFlushFaultTest, EveryTaskReachesTheBackendExactlyOnceThroughFaults) {
  constexpr int kTasks = 500;
  coordinator = makeCoordinator({.stepTimeout = 100ms});
  std::vector<SyncTask> queued;
  for (int i = 0; i < kTasks; ++i) {
    const QString id = QStringLiteral("p%1").arg(i);
    queued.push_back(coordinator->preparePendingTask(id, QStringLiteral("product"),
                                                     SyncOperation::create, productPayload(id)));
  }
  store->commitScopedMutationBatch(queued);

  std::mt19937 random(20260504);
  std::map<std::string, int> faultsDrawn;
  const auto drawFault = [&](const BackendRequest&) -> std::optional<BackendFault> {
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    const auto pick = [&](const char* name, BackendFault fault) {
      ++faultsDrawn[name];
      return std::optional<BackendFault>(std::move(fault));
    };
    if (roll < 3) return pick("silent after applying", BackendFault::timeOut());
    if (roll < 5) return pick("silent", BackendFault::timeOut().beforeHandling());
    if (roll < 9) return pick("dropped after applying", BackendFault::dropConnection());
    if (roll < 12) return pick("dropped", BackendFault::dropConnection().beforeHandling());
    if (roll < 17) return pick("503", BackendFault::replaceWith(BackendAnswer::empty(503)));
    if (roll < 21) {
      BackendFault gateway = BackendFault::replaceWith(
          BackendAnswer::raw(502, "<html>Bad gateway</html>", "text/html"));
      gateway.handleFirst = true;
      return pick("502 after applying", gateway);
    }
    return std::nullopt;
  };
  backend.setFaultSource(TestBackend::kPushPath, drawFault);
  backend.setFaultSource(TestBackend::kReceiptListPath, drawFault);

  int completed = 0;
  int runs = 0;
  while (!liveTasks().empty() && runs < 60) {
    completed += flush();
    clock.advanceSeconds(301);
    ++runs;
  }

  EXPECT_TRUE(liveTasks().empty()) << "after " << runs << " runs";
  EXPECT_EQ(completed, kTasks);
  for (const char* kind : {"silent after applying", "dropped after applying", "503"}) {
    EXPECT_GT(faultsDrawn[kind], 0) << kind;
  }

  // Applied once each, every one of them.
  std::map<std::string, int> applied;
  for (const JsonMap& mutation : backend.sync().appliedMutations()) {
    ++applied[mutation["mutationId"].get<std::string>()];
  }
  EXPECT_EQ(applied.size(), static_cast<std::size_t>(kTasks));
  for (const SyncTask& task : queued) {
    EXPECT_EQ(applied[task.id().toStdString()], 1) << task.id().toStdString();
  }

  // Each archived under the receipt the backend made for it.
  std::map<std::string, std::string> receiptByKey;
  for (const JsonMap& receipt : backend.sync().receipts()) {
    receiptByKey[receipt["idempotencyKey"].get<std::string>()] =
        receipt["receiptId"].get<std::string>();
  }
  const std::vector<SyncedSyncTaskRecord> synced = store->getSyncedSyncTasks();
  ASSERT_EQ(synced.size(), static_cast<std::size_t>(kTasks));
  std::set<QString> archived;
  for (const SyncedSyncTaskRecord& record : synced) {
    archived.insert(record.taskId);
    EXPECT_EQ(record.syncReceiptId.toStdString(), receiptByKey[record.taskId.toStdString()]);
  }
  EXPECT_EQ(archived.size(), static_cast<std::size_t>(kTasks));
  EXPECT_TRUE(store->getResolvedSyncTasks().empty());
  EXPECT_TRUE(store->getAuditEvents().empty());
}

// A task held for a manager's review or refused for good by the backend is
// stored so with its audit event, in one transaction: when the disk refuses
// the event, as a full disk does, neither stands after the restart and the
// task waits in the queue for the next run.
TEST_F(SyncFlushFaultTest, AHeldOrRefusedTaskAndItsAuditEventStandOrFallTogether) {
  struct Case {
    const char* name;
    std::string eventType;
    // Queues the task whose run ends in the event.
    std::function<SyncTask()> queue;
  };
  forEachCase<Case>(
      {
          {"held for review: its payload names another store", "sync_queue.boundary_violation",
           [&] { return queueTaskOfAnotherStore(); }},
          {"refused for good by the backend", "sync_queue.remote_rejection",
           [&] {
             backend.setFault(
                 TestBackend::kPushPath,
                 BackendFault::replaceWith(BackendAnswer::error(422, "weight_out_of_range",
                                                                "Weight must be positive.", false))
                     .times(1));
             return queueProduct(QStringLiteral("p1"));
           }},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString path = store->databasePath();
        std::optional<SyncTask> task;
        {
          FaultyVfs disk;
          // The store and its coordinator as a start opens them, through the disk.
          store->dispose();
          store = std::make_shared<SqliteLocalStore>(path);
          coordinator = makeCoordinator();
          task = c.queue();
          disk.arm({.call = FaultyVfs::Call::write,
                    .resultCode = SQLITE_FULL,
                    .bytesHolding = c.eventType});

          EXPECT_ANY_THROW(flush());

          EXPECT_EQ(disk.failures(), 1);
          store->dispose();
        }
        store = std::make_shared<SqliteLocalStore>(path);  // the restart
        const std::optional<SyncTask> queued = store->getLiveSyncTask(task->id());
        ASSERT_TRUE(queued.has_value()) << "the task left the queue";
        EXPECT_FALSE(queued->requiresManagerReview());
        EXPECT_EQ(queued->retryCount(), task->retryCount());
        EXPECT_TRUE(store->getResolvedSyncTasks().empty());
        EXPECT_TRUE(auditEvents(QString::fromStdString(c.eventType)).empty());
      });
}

}  // namespace
}  // namespace velmorant
