/*
 * Builds the working parts for coordinator tests: a SQLite store in a temporary directory, an HTTP
 * port to the loopback test backend, and a coordinator over both. The queue helpers write tasks
 * into that store in the states earlier runs could have left behind, flush() then runs the
 * coordinator over them, and the readers look at the store afterwards. Store and backend are
 * shared by all helpers within a test, so the order of calls decides what a flush finds.
 */
#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_boundary_guard.h"

#include <string>

namespace velmorant::testing {

// Members are initialised in the order the header declares them. The store needs `dir`, and
// makeCoordinator() reads both `store` and `backend`, so `coordinator` has to stay declared after
// them.
SyncCoordinatorTest::SyncCoordinatorTest()
    : store(std::make_shared<SqliteLocalStore>(dir.filePath(QStringLiteral("velmorant.db")))),
      coordinator(makeCoordinator()) {}

// Each call creates a new HTTP client and port but shares `store`, so a second coordinator works
// on the same queue, much like a restarted program.
std::shared_ptr<SyncCoordinator> SyncCoordinatorTest::makeCoordinator(
    HttpRemoteBackendOptions options) const {
  auto port = std::make_shared<BackendSyncPort>(std::make_unique<HttpRemoteBackend>(
      backend.baseUrl(),
      HttpHeaderList{{QStringLiteral("accept"), QStringLiteral("application/json")},
                     {QStringLiteral("authorization"), backend.bearerHeader()}},
      options));
  return SyncCoordinator::create(store, std::move(port), kTerminal);
}

// Blocks until the flush has ended, so a test can inspect store and backend directly afterwards.
int SyncCoordinatorTest::flush() { return waitForTask(coordinator->flush()); }

JsonMap SyncCoordinatorTest::productPayload(const QString& productId, double price) {
  JsonMap payload = JsonMap::object();
  payload["id"] = productId.toStdString();
  payload["name"] = "Ring " + productId.toStdString();
  payload["price"] = price;
  return payload;
}

// Preparing a task does not queue it; the batch commit does. The returned task is the prepared
// copy, so use liveTask() to see what the store holds.
SyncTask SyncCoordinatorTest::queueProduct(const QString& productId, SyncOperation operation) {
  const SyncTask task = coordinator->preparePendingTask(productId, QStringLiteral("product"),
                                                        operation, productPayload(productId));
  store->commitScopedMutationBatch({task});
  return task;
}

SyncTask SyncCoordinatorTest::queueRetriedProduct(const QString& productId) {
  const SyncTask retried = queueProduct(productId).copyWith(
      {.retryCount = 1,
       .state = SyncState::failed,
       .lastError = std::optional<QString>(QStringLiteral("Remote sync timed out."))});
  // The task was first queued as pending; this update overwrites it in place with the failed
  // state.
  store->updateTask(retried);
  return retried;
}

// Enqueues directly instead of going through preparePendingTask. The task's own ids match
// kTerminal and only the payload says "store-2", so the mismatch shows up only when the payload is
// checked.
SyncTask SyncCoordinatorTest::queueTaskOfAnotherStore() {
  const SyncTask foreign(SyncTask::Fields{
      .id = QStringLiteral("sync_product_p9"),
      .entityType = QStringLiteral("product"),
      .entityId = QStringLiteral("p9"),
      .operation = SyncOperation::update,
      .payloadJson = QStringLiteral(R"({"id":"p9","storeId":"store-2","price":3})"),
      .tenantId = kTerminal.tenantId,
      .storeId = kTerminal.storeId,
      .branchId = kTerminal.branchId,
      .deviceId = kTerminal.deviceId,
      .idempotencyKey = QStringLiteral("sync_product_p9"),
      .sequenceNumber = 1,
      .retryCount = 2,
      .state = SyncState::failed,
      .createdAt = clock.now()});
  store->enqueue(foreign);
  return foreign;
}

SyncTask SyncCoordinatorTest::applyWithoutAnswer(const SyncTask& queued) {
  // Normalised first so that the backend receives the same form a regular run would send.
  const SyncTask ready = SyncBoundaryGuard().normalizeTask(kTerminal, queued);
  // The answer is awaited and dropped: the backend must have handled the change before the task is
  // marked as syncing. This request also counts in pushCount().
  waitForTask(coordinator->port().pushTask(ready));
  const SyncTask interrupted = ready.copyWith({.state = SyncState::syncing});
  store->updateTask(interrupted);
  return interrupted;
}

std::vector<SyncTask> SyncCoordinatorTest::liveTasks() const { return store->getAllSyncTasks(); }

SyncTask SyncCoordinatorTest::liveTask(const QString& id) const {
  for (const SyncTask& task : liveTasks()) {
    if (task.id() == id) return task;
  }
  // Throws instead of returning a placeholder; GoogleTest reports the exception as a failure of
  // the running test.
  throw std::runtime_error("no live task " + id.toStdString());
}

std::vector<AuditEvent> SyncCoordinatorTest::auditEvents(const QString& eventType) const {
  std::vector<AuditEvent> matching;
  for (const AuditEvent& event : store->getAuditEvents()) {
    if (event.eventType == eventType) matching.push_back(event);
  }
  return matching;
}

void SyncCoordinatorTest::linkTerminalToTheCloud() {
  // Read once so that the created, updated and linked times are identical.
  const UtcDateTime now = clock.now();
  store->upsertLocalCloudIdentityMapping(
      LocalCloudIdentityMapping{.id = QStringLiteral("mapping-1"),
                                .localTenantId = kTerminal.tenantId,
                                .localStoreId = kTerminal.storeId,
                                .localBranchId = kTerminal.branchId,
                                .localDeviceId = kTerminal.deviceId,
                                .localOwnerAdminId = QStringLiteral("owner-1"),
                                .cloudTenantId = QStringLiteral("cloud-tenant"),
                                .cloudStoreId = QStringLiteral("cloud-store"),
                                .cloudBranchId = QStringLiteral("cloud-branch"),
                                .cloudDeviceId = QStringLiteral("cloud-device"),
                                .mappingStatus = LocalCloudMappingStatus::cloudLinked,
                                .createdAt = now,
                                .updatedAt = now,
                                .linkedAt = now});
}

// Numbering starts at 0 on each call, so a second call in the same test repeats the keys
// "earlier-change-0" and onwards. A count of zero adds nothing.
void SyncCoordinatorTest::addForeignReceipts(int count) {
  for (int i = 0; i < count; ++i) {
    JsonMap receipt = JsonMap::object();
    receipt["tenantId"] = kTerminal.tenantId.toStdString();
    receipt["storeId"] = kTerminal.storeId.toStdString();
    receipt["branchId"] = kTerminal.branchId.toStdString();
    receipt["deviceId"] = kTerminal.deviceId.toStdString();
    // The scope is this terminal's own, so only the key and fingerprint set these receipts apart
    // from those of the queued products.
    receipt["idempotencyKey"] = "earlier-change-" + std::to_string(i);
    receipt["requestFingerprint"] = "product|earlier-" + std::to_string(i) + "|upsert|{}";
    receipt["status"] = "APPLIED";
    receipt["processedAt"] = "2026-05-01T08:00:00.000Z";
    backend.sync().addReceipt(std::move(receipt));
  }
}

}  // namespace velmorant::testing
