/*
 * Pushes sync tasks over HTTP to a test backend and compares what the backend recorded with the
 * task that was sent. A task is built, passed through SyncBoundaryGuard with the local context,
 * pushed through a port aimed at that backend, and waited for before anything is read back.
 * Receipts and applied mutations show the scope, key and payload as the backend saw them, while
 * the raw request bodies show the exact bytes. Each test has a backend of its own, so receipts and
 * keys don't carry over between tests.
 */
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/sync_boundary_guard.h"

#include "data_remote/json_answer_fields.h"
#include "support/table_cases.h"
#include "support/test_backend.h"
#include "sync_engine/tests/gold_sync_envelope.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::kCloud;
using testing::kContext;
using testing::TestBackend;
using testing::waitForTask;

// The port owns the HTTP client made here but not the test backend, which must outlive it. The
// tests declare the backend first, so it is destroyed last.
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
  // The cloud ids go on the task alone; its payload is still built from the sample's local ids
  // such as store-1. That is why the cloud-s found in the payload further down shows the effect of
  // normalizeTask.
  const SyncTask queued = testing::goldContractTask(sample, std::nullopt, kCloud);
  const SyncTask ready = SyncBoundaryGuard().normalizeTask(kContext, queued);

  const SyncPushResult result = waitForTask(port.pushTask(ready));

  // A fatal check, because the first receipt is indexed right after it.
  ASSERT_EQ(backend.sync().receipts().size(), 1u);
  const JsonMap& receipt = backend.sync().receipts()[0];
  EXPECT_EQ(result.statusCode, 200);
  EXPECT_EQ(result.syncReceiptId, QString::fromStdString(receipt["receiptId"].get<std::string>()));
  EXPECT_EQ(receipt["tenantId"], "cloud-t");
  EXPECT_EQ(receipt["deviceId"], "cloud-d");
  EXPECT_EQ(receipt["entityType"], "gold_buying_transaction");
  EXPECT_EQ(receipt["entityId"], sample.recordId.toStdString());
  // The task was queued with SyncOperation::create, so the receipt's operation is not simply the
  // queued one spelled out.
  EXPECT_EQ(receipt["operation"], "upsert");
  // The fingerprint is recomputed from the normalised task, not the queued one, since the
  // normalised task is what was pushed.
  EXPECT_EQ(receipt["requestFingerprint"],
            RemoteSyncRequest::fromTask(ready).requestFingerprint().toStdString());

  const JsonMap& payload = backend.sync().appliedMutations()[0]["payload"];
  EXPECT_EQ(payload["storeId"], "cloud-s");
  EXPECT_EQ(payload["velmorantConflictClass"], "financial_ledger");
  EXPECT_EQ(payload["velmorantIdempotencyKey"], sample.idempotencyKey.toStdString());

  // Sent again (the answer was lost), it comes back as the same receipt.
  const SyncPushResult again = waitForTask(port.pushTask(ready));
  EXPECT_EQ(again.syncReceiptId, result.syncReceiptId);
  // A second applied mutation here would mean the resend had changed the data twice.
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
  // No cloud ids and no idempotency key are set, so the checks below show what takes their place:
  // the local tenant-1 for the scope and the task's id, sync_sale_1, for the key.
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
  // Normalising adds storeId and branchId to this payload, but no tenantId or deviceId, and leaves
  // the sale's own entries as they were.
  EXPECT_EQ(backend.sync().appliedMutations()[0]["payload"],
            JsonMap::parse(
                R"({"id":"sale-1","totalAmount":12.5,"storeId":"store-1","branchId":"branch-1"})"));
}

// A payload as the queue writes it goes out as it is stored rather than
// decoded and written again; every payload, written that way or not, must
// reach the backend as the same bytes as the body written from the decoded
// payload.
TEST(BackendSyncPort, SendsEveryPayloadAsTheBodyWrittenFromItsDecodedForm) {
  struct Case {
    const char* payload;
  };
  TestBackend backend;
  BackendSyncPort port = portFor(backend);
  const testing::GoldWriteSample sample;
  const SyncTask gold =
      SyncBoundaryGuard().normalizeTask(kContext, testing::goldContractTask(sample, std::nullopt));
  int pushed = 0;
  // The cases mix compact text with forms that change when decoded and rewritten: 12.50 becomes
  // 12.5, and the spaces around a key go. Escapes, nested empty containers, a repeated key and a
  // payload that isn't an object are covered too.
  testing::forEachCase<Case>(
      {
          {R"({"id":"sale-1","totalAmount":12.5,"lines":[{"qty":2,"price":0.1}],"note":null})"},
          {R"({"id":"s-2","name":"Kofi \"K\" Boat\\n\u001f","city":"Zürich ✓ 𝄞","n":-3,"e":1e+300,"t":true,"x":{"y":[[],{}]}})"},
          {R"({"id":{"nested":"not a text"},"restoredFromDeviceId":"device-0"})"},
          {R"({"totalAmount":12.50,"id":"not-compact"})"},
          {R"({ "id" : "spaced" })"},
          {R"({"id":"twice","id":"again"})"},
          {R"(["not","an","object"])"},
          {"{}"},
      },
      [&](const Case& c) {
        // The counter gives each push a new key, starting at key-1. With one shared key, later
        // cases would look like resends of the first. The copied task isn't normalised again, so
        // the case's text reaches the port untouched.
        const SyncTask task =
            gold.copyWith({.payloadJson = QString::fromUtf8(c.payload),
                           .idempotencyKey = QStringLiteral("key-%1").arg(++pushed)});
        EXPECT_EQ(waitForTask(port.pushTask(task)).statusCode, 200);
        const std::vector<testing::BackendRequest> sent =
            backend.requestsTo(TestBackend::kPushPath);
        // ASSERT leaves just this lambda, not the test, so a failure here doesn't keep the
        // remaining cases from running.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().body,
                  encodeJsonBody(HttpRemoteBackend::pushBody(RemoteSyncRequest::fromTask(task))));
      });

  // The cases above replaced the payload; this push keeps the normalised gold envelope, under a
  // key none of them used.
  const SyncTask queued = gold.copyWith({.idempotencyKey = QStringLiteral("key-gold")});
  EXPECT_EQ(waitForTask(port.pushTask(queued)).statusCode, 200);
  EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).back().body,
            encodeJsonBody(HttpRemoteBackend::pushBody(RemoteSyncRequest::fromTask(queued))));
}

}  // namespace
}  // namespace velmorant
