#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/sync/synced_sync_task_record.h"

#include <map>
#include <random>
#include <set>
#include <string>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::BackendRequest;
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

}  // namespace
}  // namespace velmorant
