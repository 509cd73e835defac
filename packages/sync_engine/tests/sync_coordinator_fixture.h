#pragma once

// A sync coordinator of one terminal scope over a real store file and the
// test backend on loopback, with the process clock fixed.

#include "core_domain/audit/audit_event.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/sync_context.h"
#include "core_domain/sync/sync_task.h"
#include "data_local/sqlite_local_store.h"
#include "data_remote/http_remote_backend.h"
#include "sync_engine/sync_coordinator.h"

#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/temp_data_dir.h"
#include "support/test_backend.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmorant::testing {

inline const SyncContext kTerminal{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                                   QStringLiteral("branch-1"), QStringLiteral("device-1")};

class SyncCoordinatorTest : public ::testing::Test {
 protected:
  SyncCoordinatorTest();

  // A coordinator of kTerminal whose HTTP client speaks to `backend`.
  std::shared_ptr<SyncCoordinator> makeCoordinator(HttpRemoteBackendOptions options = {}) const;
  // Runs one flush of `coordinator` to its end.
  int flush();

  // {"id": productId, "name": ..., "price": ...}
  static JsonMap productPayload(const QString& productId, double price = 12.5);
  // Prepares a product change and queues it alone.
  SyncTask queueProduct(const QString& productId, SyncOperation operation = SyncOperation::create);
  // Queues the change as if an earlier run had failed it once and its back-off had passed.
  SyncTask queueRetriedProduct(const QString& productId);
  // Queues, as an older program did, a product change failed twice whose
  // payload names another store ("store-2").
  SyncTask queueTaskOfAnotherStore();
  // Sends the task to the backend directly (as an earlier run whose answer
  // was lost did) and leaves it queued in state syncing.
  SyncTask applyWithoutAnswer(const SyncTask& queued);

  std::vector<SyncTask> liveTasks() const;
  SyncTask liveTask(const QString& id) const;
  std::vector<AuditEvent> auditEvents(const QString& eventType) const;
  std::size_t pushCount() const { return backend.requestsTo(TestBackend::kPushPath).size(); }
  std::size_t listCount() const { return backend.requestsTo(TestBackend::kReceiptListPath).size(); }
  // Stores `count` receipts of other changes of this terminal at the backend.
  void addForeignReceipts(int count);
  // Links kTerminal to its cloud shop: "cloud-tenant", "cloud-store",
  // "cloud-branch", this terminal as "cloud-device".
  void linkTerminalToTheCloud();

  TempDataDir dir;
  FixedClock clock{QStringLiteral("2026-05-04T09:00:00.000Z")};
  std::shared_ptr<SqliteLocalStore> store;
  TestBackend backend;
  std::shared_ptr<SyncCoordinator> coordinator;
};

}  // namespace velmorant::testing
