#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_boundary_guard.h"

#include "support/test_backend.h"
#include "sync_engine/tests/gold_sync_envelope.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::TestBackend;
using testing::waitForTask;

const SyncContext kContext{QStringLiteral("tenant-1"), QStringLiteral("store-1"),
                           QStringLiteral("branch-1"), QStringLiteral("device-1")};
const testing::GoldCloudScope kCloud{QStringLiteral("cloud-t"), QStringLiteral("cloud-s"),
                                     QStringLiteral("cloud-b"), QStringLiteral("cloud-d")};

BackendSyncPort portFor(const TestBackend& backend) {
  return BackendSyncPort(std::make_unique<HttpRemoteBackend>(
      backend.baseUrl(),
      HttpHeaderList{{QStringLiteral("accept"), QStringLiteral("application/json")},
                     {QStringLiteral("authorization"), backend.bearerHeader()}}));
}

TEST(BackendSyncPort, PushesANormalisedGoldTaskUnderItsCloudScope) {
  TestBackend backend(QHostAddress(QStringLiteral("127.0.0.2")));
  BackendSyncPort port = portFor(backend);
  const testing::GoldWriteSample sample;
  const SyncTask queued = testing::goldContractTask(sample, std::nullopt, kCloud);
  const SyncTask ready = SyncBoundaryGuard().normalizeTask(kContext, queued);

  const SyncPushResult result = waitForTask(port.pushTask(ready));

  ASSERT_EQ(backend.sync().receipts().size(), 1u);
  const JsonMap& receipt = backend.sync().receipts()[0];
  EXPECT_EQ(result.statusCode, 200);
  EXPECT_EQ(result.syncReceiptId, QString::fromStdString(receipt["receiptId"].get<std::string>()));
  EXPECT_EQ(receipt["tenantId"], "cloud-t");
  EXPECT_EQ(receipt["deviceId"], "cloud-d");
  EXPECT_EQ(receipt["entityType"], "gold_buying_transaction");
  EXPECT_EQ(receipt["entityId"], sample.recordId.toStdString());
  EXPECT_EQ(receipt["operation"], "upsert");
  EXPECT_EQ(receipt["requestFingerprint"],
            RemoteSyncRequest::fromTask(ready).requestFingerprint().toStdString());

  const JsonMap& payload = backend.sync().appliedMutations()[0]["payload"];
  EXPECT_EQ(payload["storeId"], "cloud-s");
  EXPECT_EQ(payload["velmorantConflictClass"], "financial_ledger");
  EXPECT_EQ(payload["velmorantIdempotencyKey"], sample.idempotencyKey.toStdString());

  // Sent again (the answer was lost), it comes back as the same receipt.
  const SyncPushResult again = waitForTask(port.pushTask(ready));
  EXPECT_EQ(again.syncReceiptId, result.syncReceiptId);
  EXPECT_EQ(backend.sync().appliedMutations().size(), 1u);

  // The receipt list of the cloud scope shows it.
  const RemoteReceiptListResponse page = waitForTask(port.backend().listReceipts(
      {.tenantId = "cloud-t", .storeId = "cloud-s", .branchId = "cloud-b", .deviceId = "cloud-d"}));
  ASSERT_EQ(page.receipts.size(), 1u);
  EXPECT_EQ(page.receipts[0]["idempotencyKey"], sample.idempotencyKey.toStdString());
}

TEST(BackendSyncPort, PushesAnUnlinkedTaskUnderItsLocalScope) {
  TestBackend backend;
  BackendSyncPort port = portFor(backend);
  const SyncTask task({.id = QStringLiteral("sync_sale_1"),
                       .entityType = QStringLiteral("sale"),
                       .entityId = QStringLiteral("sale-1"),
                       .payloadJson = QStringLiteral(R"({"id":"sale-1","totalAmount":12.5})"),
                       .tenantId = kContext.tenantId,
                       .storeId = kContext.storeId,
                       .branchId = kContext.branchId,
                       .deviceId = kContext.deviceId,
                       .createdAt = UtcDateTime::fromUtcFields(2026, 6, 2)});
  const SyncTask ready = SyncBoundaryGuard().normalizeTask(kContext, task);
  EXPECT_EQ(waitForTask(port.pushTask(ready)).statusCode, 200);
  const JsonMap& receipt = backend.sync().receipts().at(0);
  EXPECT_EQ(receipt["tenantId"], "tenant-1");
  EXPECT_EQ(receipt["idempotencyKey"], "sync_sale_1");
  EXPECT_EQ(backend.sync().appliedMutations()[0]["payload"],
            JsonMap::parse(
                R"({"id":"sale-1","totalAmount":12.5,"storeId":"store-1","branchId":"branch-1"})"));
}

}  // namespace
}  // namespace velmorant
