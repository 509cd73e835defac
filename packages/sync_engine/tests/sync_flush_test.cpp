/*
 * Runs the coordinator's flush against a test backend and checks where each queued task ends:
 * archived as synced, resolved because it was refused or replaced, waiting for a back-off, or held
 * for a manager. A test queues tasks, arranges faults on the push or the receipt list, flushes,
 * and then reads the requests, the queue, the archives and the audit events. New tasks are pushed
 * at once, while those the backend may already hold are first sought among its receipts. Tests
 * move the clock themselves to make a back-off due. The last group changes the store, the
 * coordinator or the queue while a run waits for an answer.
 */
#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "sync_engine/backend_sync_port.h"
#include "sync_engine/remote_receipt_lookup.h"

#include <functional>
#include <string>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::forEachCase;
using testing::TestBackend;
using testing::waitForTask;
using namespace std::chrono_literals;

using SyncFlushTest = testing::SyncCoordinatorTest;

// An absent text becomes JSON null, so a check on it fails as a plain mismatch instead of reading
// an empty optional.
JsonMap decoded(const std::optional<QString>& text) { return json::decode(text.value_or("null")); }

// Needs a receipt whose receiptId is a string; get throws on any other type.
std::string receiptIdOf(const JsonMap& receipt) { return receipt["receiptId"].get<std::string>(); }

// Follows one task through the plain path: pushed, answered, moved from the queue to the archive,
// with nothing left for a second run.
TEST_F(SyncFlushTest, NewTaskIsPushedAtOnceAndArchivedAsSynced) {
  const SyncTask task = queueProduct(QStringLiteral("p1"));

  EXPECT_EQ(flush(), 1);

  // Never sent before, so it cannot have a receipt: no lookup.
  EXPECT_EQ(listCount(), 0u);
  ASSERT_EQ(pushCount(), 1u);
  EXPECT_TRUE(liveTasks().empty());
  const JsonMap& receipt = backend.sync().receipts().at(0);
  // The task's own id serves as its idempotency key.
  EXPECT_EQ(receipt["idempotencyKey"], task.id().toStdString());
  EXPECT_EQ(receipt["entityId"], "p1");
  const std::vector<SyncedSyncTaskRecord> synced = store->getSyncedSyncTasks();
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_EQ(synced[0].taskId, task.id());
  EXPECT_EQ(synced[0].syncReceiptId.toStdString(), receiptIdOf(receipt));
  EXPECT_EQ(synced[0].syncedAt, clock.now());
  // A push that succeeds at the first attempt is not counted as a retry.
  EXPECT_EQ(synced[0].retryCount, 0);
  // The backend's answer is archived as it came, and its status tells a first application from the
  // DUPLICATE of a repeated request.
  EXPECT_EQ(decoded(synced[0].responseBody)["receipt"]["status"], "APPLIED");
  // The store can later confirm the acknowledgement from the task, the receipt id and the time
  // taken together.
  EXPECT_TRUE(store->hasMatchingSyncAcknowledgement(task, synced[0].syncReceiptId, clock.now()));

  // Nothing is left to do; the second run sends nothing.
  backend.clearRequests();
  // The requests were cleared just before, so the empty list below speaks for this run alone.
  EXPECT_EQ(flush(), 0);
  EXPECT_TRUE(backend.requests().empty());
  EXPECT_FALSE(coordinator->isFlushing());
}

// The number of receipts on the device must not slow a new task down: with 5000 of them there is
// still no list request.
TEST_F(SyncFlushTest, NewTaskIsPushedAtOnceWhileTheDeviceHoldsManyReceipts) {
  addForeignReceipts(5000);
  queueProduct(QStringLiteral("p1"));

  EXPECT_EQ(flush(), 1);

  EXPECT_EQ(listCount(), 0u);
  EXPECT_EQ(pushCount(), 1u);
  EXPECT_EQ(store->getSyncedSyncTasks().size(), 1u);
}

TEST_F(SyncFlushTest, InterruptedRunIsFinishedByItsReceiptWithoutASecondPush) {
  // Leaves the change applied and receipted at the backend while the local task is still open, as
  // when a run ends before it reads the answer.
  const SyncTask interrupted = applyWithoutAnswer(queueProduct(QStringLiteral("p1")));
  // Copied, so the archived record can be compared with the receipt as it was before the run.
  const JsonMap receipt = backend.sync().receipts().at(0);
  backend.clearRequests();
  // An hour passes so that the backend's processing time and the time of this run differ.
  // Otherwise the check on syncedAt below could not tell which of them was stored.
  clock.advanceSeconds(3600);

  EXPECT_EQ(flush(), 1);

  EXPECT_EQ(listCount(), 1u);
  EXPECT_EQ(pushCount(), 0u);
  EXPECT_EQ(backend.sync().appliedMutations().size(), 1u);
  EXPECT_TRUE(liveTasks().empty());
  const std::vector<SyncedSyncTaskRecord> synced = store->getSyncedSyncTasks();
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_EQ(synced[0].taskId, interrupted.id());
  EXPECT_EQ(synced[0].syncReceiptId.toStdString(), receiptIdOf(receipt));
  // The backend's time of the change, not the time it was found.
  EXPECT_EQ(synced[0].syncedAt,
            UtcDateTime::parse(QString::fromStdString(receipt["processedAt"].get<std::string>())));
  // A receipt found by lookup is archived wrapped under "receipt", the shape a push answer has, so
  // readers of the archive need not know which way a task was finished.
  JsonMap expectedBody = JsonMap::object();
  expectedBody["receipt"] = receipt;
  EXPECT_EQ(decoded(synced[0].responseBody), expectedBody);
}

TEST_F(SyncFlushTest, RetriedTaskThatTheBackendNeverSawIsPushedAfterItsLookup) {
  // None of these belongs to the task, so the lookup has to read to the end of the list before it
  // may conclude that the backend never saw the change.
  addForeignReceipts(450);  // three pages
  const SyncTask retried = queueRetriedProduct(QStringLiteral("p1"));

  EXPECT_EQ(flush(), 1);

  EXPECT_EQ(listCount(), 3u);
  EXPECT_EQ(pushCount(), 1u);
  ASSERT_EQ(store->getSyncedSyncTasks().size(), 1u);
  // The earlier failure is kept, and the successful push adds nothing to it.
  EXPECT_EQ(store->getSyncedSyncTasks()[0].retryCount, 1);
  EXPECT_EQ(backend.sync().appliedMutations().back()["mutationId"], retried.id().toStdString());
}

// Past the page limit the lookup stops and the push asks the backend, which
// answers a key and payload it already holds with the first receipt.
TEST_F(SyncFlushTest, ReceiptBeyondThePageLimitComesBackAsADuplicate) {
  // Fills each page the lookup may read with other receipts. The task's own, made afterwards,
  // falls just past the limit.
  addForeignReceipts(kReceiptLookupPageLimit * kReceiptLookupPageSize);
  const SyncTask interrupted = applyWithoutAnswer(queueProduct(QStringLiteral("p1")));
  const JsonMap original = backend.sync().receipts().back();
  backend.clearRequests();

  EXPECT_EQ(flush(), 1);

  // The lookup stops at exactly the limit and does not treat the task as failed; the push that
  // follows settles the question.
  EXPECT_EQ(listCount(), static_cast<std::size_t>(kReceiptLookupPageLimit));
  EXPECT_EQ(pushCount(), 1u);
  // One change despite two pushes: the repeated key and payload were recognised, not applied
  // again.
  EXPECT_EQ(backend.sync().appliedMutations().size(), 1u);
  const std::vector<SyncedSyncTaskRecord> synced = store->getSyncedSyncTasks();
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_EQ(synced[0].taskId, interrupted.id());
  EXPECT_EQ(synced[0].syncReceiptId.toStdString(), receiptIdOf(original));
  EXPECT_EQ(decoded(synced[0].responseBody)["receipt"]["status"], "DUPLICATE");
}

// A refusal marked as not retryable takes the task out of the queue into the resolved archive,
// with a reason and an audit event. The second case shows the reason text when the backend gives
// no code.
TEST_F(SyncFlushTest, FinalRefusalResolvesTheTaskAndAuditsIt) {
  struct Case {
    const char* name;
    BackendAnswer answer;
    QString reason;
    // Held as JSON and not as a string, because the audit details must show null when the refusal
    // had no code.
    JsonMap code;
    std::string message;
  };
  // Built by hand, since this answer must have no code field.
  JsonMap noCodeBody = JsonMap::object();
  noCodeBody["message"] = "Rejected by policy.";
  noCodeBody["retryable"] = false;
  forEachCase<Case>(
      {
          {"coded",
           BackendAnswer::error(422, "weight_out_of_range", "Weight must be positive.", false),
           QStringLiteral("backend rejected as non-retryable (weight_out_of_range): Weight must be "
                          "positive."),
           "weight_out_of_range", "Weight must be positive."},
          {"without a code", BackendAnswer::json(409, noCodeBody),
           QStringLiteral("backend rejected as non-retryable: Rejected by policy."), nullptr,
           "Rejected by policy."},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the product id, which gives each case a task of its own in the
        // shared store.
        const SyncTask task = queueProduct(QString::fromLatin1(c.name));
        // Limited to one request, so the fault is used up by this case's push and does not reach
        // the next case.
        backend.setFault(TestBackend::kPushPath, BackendFault::replaceWith(c.answer).times(1));

        EXPECT_EQ(flush(), 0);

        EXPECT_TRUE(liveTasks().empty());
        const std::vector<ResolvedSyncTaskRecord> resolved = store->getResolvedSyncTasks();
        // Records of earlier cases are still there, so the test asks for at least one and reads
        // the first, which has to be the newest.
        ASSERT_FALSE(resolved.empty());
        EXPECT_EQ(resolved[0].taskId, task.id());
        EXPECT_EQ(resolved[0].resolutionReason, c.reason);
        EXPECT_EQ(resolved[0].state, SyncState::failed);
        // The refused attempt is counted, but no next attempt is set: the task is finished, not
        // waiting.
        EXPECT_EQ(resolved[0].retryCount, 1);
        EXPECT_FALSE(resolved[0].nextAttemptAt.has_value());
        EXPECT_TRUE(resolved[0].lastError.value_or("").startsWith(
            QStringLiteral("RemoteSyncRejectedException(statusCode: %1, retryable: false")
                .arg(c.answer.status)));

        const auto events = auditEvents(QStringLiteral("sync_queue.remote_rejection"));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].entityType, QStringLiteral("product"));
        EXPECT_EQ(events[0].entityId, task.entityId());
        EXPECT_EQ(events[0].occurredAt, clock.now());
        EXPECT_EQ(events[0].branchId, testing::kTerminal.branchId);
        JsonMap details = JsonMap::object();
        details["phase"] = "flush";
        details["taskId"] = task.id().toStdString();
        details["statusCode"] = c.answer.status;
        details["retryable"] = false;
        details["code"] = c.code;
        details["message"] = c.message;
        details["resolutionReason"] = c.reason.toStdString();
        // Compared as complete text, so an extra or absent detail shows up as well as a wrong
        // value.
        EXPECT_EQ(decoded(events[0].detailJson).dump(), details.dump());
      });
}

// The backend keeps one request per idempotency key within the tenant: a
// new change under a key it already holds for another record is refused for
// good, and the backend's first change stays as it was.
TEST_F(SyncFlushTest, ChangeUnderAKeyTheBackendHoldsForAnotherRecordIsRefusedForGood) {
  // The task has not been sent before, so no lookup warns of the clash. The push itself runs into
  // the receipt planted below.
  const SyncTask task = queueProduct(QStringLiteral("p1"));
  JsonMap other = JsonMap::object();
  other["tenantId"] = testing::kTerminal.tenantId.toStdString();
  other["storeId"] = testing::kTerminal.storeId.toStdString();
  other["branchId"] = testing::kTerminal.branchId.toStdString();
  other["deviceId"] = testing::kTerminal.deviceId.toStdString();
  // The key the push will use: the task's own key or, if it has none, its id.
  other["idempotencyKey"] = task.idempotencyKey().value_or(task.id()).toStdString();
  // Any fingerprint other than that of the p1 change will do. The same key with the same
  // fingerprint would count as a repeat and be answered as a duplicate.
  other["requestFingerprint"] = "customer|c1|upsert|{}";
  other["entityType"] = "customer";
  other["status"] = "APPLIED";
  backend.sync().addReceipt(other);

  EXPECT_EQ(flush(), 0);

  EXPECT_EQ(pushCount(), 1u);
  EXPECT_TRUE(backend.sync().appliedMutations().empty());
  // Just the planted receipt: the refused change left none of its own.
  EXPECT_EQ(backend.sync().receipts().size(), 1u);
  EXPECT_TRUE(liveTasks().empty());
  const std::vector<ResolvedSyncTaskRecord> resolved = store->getResolvedSyncTasks();
  ASSERT_EQ(resolved.size(), 1u);
  EXPECT_EQ(resolved[0].taskId, task.id());
  // The backend's code is carried into the stored reason, so the archive tells this refusal from
  // others.
  EXPECT_TRUE(resolved[0].resolutionReason.contains(QStringLiteral("idempotency_key_reused")))
      << resolved[0].resolutionReason.toStdString();
  EXPECT_EQ(auditEvents(QStringLiteral("sync_queue.remote_rejection")).size(), 1u);
}

// These failures can pass with time or a new sign-in, so the task stays in the queue with a
// back-off. That holds for authentication failures even when the backend marks them as not
// retryable.
TEST_F(SyncFlushTest, RetryableRefusalsAndAuthenticationFailuresBackOff) {
  struct Case {
    const char* name;
    // A function and not a fault, because revoking the tokens changes the backend itself instead
    // of replacing one answer.
    std::function<void(TestBackend&)> arrange;
    int status;
  };
  const auto answer = [](BackendAnswer given) {
    // Captures the answer by value, since the function is called long after the parameter of the
    // outer lambda is gone.
    return [given](TestBackend& b) {
      b.setFault(TestBackend::kPushPath, BackendFault::replaceWith(given).times(1));
    };
  };
  forEachCase<Case>(
      {
          {"5xx without a body", answer(BackendAnswer::empty(503)), 503},
          {"too many requests", answer(BackendAnswer::error(429, "rate_limited", "Slow down.")),
           429},
          {"expired token refused for good",
           answer(BackendAnswer::error(422, "Token-Expired", "Sign in again.", false)), 422},
          {"401 refused for good", answer(BackendAnswer::error(401, "E77", "No.", false)), 401},
          {"revoked token", [](TestBackend& b) { b.revokeTokens(); }, 401},
          // Words such as store, tenant or device in a message say nothing
          // about the scope of the task.
          {"message naming the store and device",
           answer(BackendAnswer::error(503, "upstream_down",
                                       "Store tenant gateway for this device is down.", true)),
           503},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const SyncTask task = queueProduct(QString::fromLatin1(c.name));
        c.arrange(backend);

        // The clock stands still through the cases, so the tasks of earlier ones are not due yet
        // and this run sends just the new one.
        EXPECT_EQ(flush(), 0);
        // Undoes the revoked token for whichever case follows; for the others it changes nothing.
        backend.acceptToken(TestBackend::kDefaultToken);

        const SyncTask failed = liveTask(task.id());
        EXPECT_EQ(failed.state(), SyncState::failed);
        EXPECT_EQ(failed.retryCount(), 1);
        EXPECT_EQ(failed.nextAttemptAt(), clock.now().addSeconds(15));
        EXPECT_FALSE(failed.requiresManagerReview());
        // A failed attempt must leave the payload as it was, as the backend compares a repeated
        // key by its request.
        EXPECT_EQ(failed.payloadJson(), task.payloadJson());
        EXPECT_TRUE(failed.lastError().value_or("").contains(
            QStringLiteral("statusCode: %1").arg(c.status)));
      });
  // Checked once after the last case: none of these failures may have resolved a task or written
  // an audit event.
  EXPECT_TRUE(store->getResolvedSyncTasks().empty());
  EXPECT_TRUE(store->getAuditEvents().empty());
}

TEST_F(SyncFlushTest, RepeatedFailuresBackOffUpToFiveMinutes) {
  const SyncTask task = queueProduct(QStringLiteral("p1"));
  // Given no count, so it answers each push until clearFaults below.
  backend.setFault(TestBackend::kPushPath, BackendFault::replaceWith(BackendAnswer::empty(503)));

  std::int64_t retries = 0;
  // The delay doubles from 15 to 120 seconds, then goes straight to 300 and stays there, as the
  // repeated last value shows.
  for (const std::int64_t delay : {15, 30, 60, 120, 300, 300}) {
    SCOPED_TRACE(delay);
    EXPECT_EQ(flush(), 0);
    const SyncTask failed = liveTask(task.id());
    EXPECT_EQ(failed.retryCount(), ++retries);
    EXPECT_EQ(failed.nextAttemptAt(), clock.now().addSeconds(delay));

    // Not retried before its time.
    clock.advanceSeconds(delay - 1);
    backend.clearRequests();
    EXPECT_EQ(flush(), 0);
    EXPECT_TRUE(backend.requests().empty());
    clock.advanceSeconds(1);
  }

  backend.clearFaults();
  EXPECT_EQ(flush(), 1);
  // Six failed rounds, and the final success is not added to them.
  EXPECT_EQ(store->getSyncedSyncTasks().at(0).retryCount, 6);
}

// A task of another store is stopped before any request, lookups included. It stays in the queue
// for a manager with its payload intact, and the audit event records why.
TEST_F(SyncFlushTest, TaskOutsideTheScopeIsHeldForManagerReviewWithAnAudit) {
  const SyncTask foreign = queueTaskOfAnotherStore();

  EXPECT_EQ(flush(), 0);

  EXPECT_TRUE(backend.requests().empty());
  const SyncTask held = liveTask(foreign.id());
  EXPECT_EQ(held.state(), SyncState::failed);
  EXPECT_EQ(held.retryCount(), 3);
  EXPECT_TRUE(held.requiresManagerReview());
  // With no next attempt set, the passing of time cannot make the task due again.
  EXPECT_FALSE(held.nextAttemptAt().has_value());
  EXPECT_EQ(held.payloadJson(), foreign.payloadJson());
  // The same text is expected on the task and in the event's details, so a manager reads one
  // reason in both places.
  const QString error =
      QStringLiteral("Bad state: Sync payload store does not match the active sync context.");
  EXPECT_EQ(held.lastError(), error);

  const auto events = auditEvents(QStringLiteral("sync_queue.boundary_violation"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("product"));
  EXPECT_EQ(events[0].entityId, QStringLiteral("p9"));
  EXPECT_EQ(events[0].tenantId, testing::kTerminal.tenantId);
  // Parsing and dumping the expected text evens out its formatting before the comparison. The
  // error is put into the JSON unescaped, which works because it contains no quotes or
  // backslashes.
  EXPECT_EQ(decoded(events[0].detailJson).dump(),
            JsonMap::parse(R"({"phase":"flush","error":")" + error.toStdString() +
                           R"(","taskId":"sync_product_p9","taskTenantId":"tenant-1",)"
                           R"("taskStoreId":"store-1","taskDeviceId":"device-1",)"
                           R"("retryCountAfterFailure":3,"quarantinedForManagerReview":true})")
                .dump());

  // Later runs leave it to the manager.
  clock.advanceSeconds(3600);
  EXPECT_EQ(flush(), 0);
  // Still 3 after a later run: a held task is skipped, not failed once more.
  EXPECT_EQ(liveTask(foreign.id()).retryCount(), 3);
  EXPECT_EQ(auditEvents(QStringLiteral("sync_queue.boundary_violation")).size(), 1u);
}

// A payload that cannot be read never becomes readable by waiting: instead
// of being retried for ever, the task is held for review like a task that
// breaks the boundary.
TEST_F(SyncFlushTest, ATaskWhosePayloadCannotBeReadIsHeldForManagerReview) {
  struct Case {
    QString payload;
    QString errorStart;
  };
  // Counts the cases. It gives each task its own id and also says how many audit events there
  // should be so far.
  int n = 0;
  // The first payload is well formed, but 1e400 is beyond what a double can hold (about 1.8e308),
  // so reading it overflows. The second breaks off after the colon. The %1 in each text is filled
  // with the case number.
  forEachCase<Case>(
      {
          {R"({"id":"p%1","price":1e400})",
           "Bad state: Sync payload for product:p%1 is not readable JSON: "
           "[json.exception.out_of_range.406] number overflow"},
          {R"({"id":"p%1","price":)",
           "Bad state: Sync payload for product:p%1 is not readable JSON: "
           "[json.exception.parse_error"},
      },
      [&](const Case& c) {
        const QString id = QString::number(++n);
        // Built field by field because the payload has to be broken text, which a task made from a
        // JSON value could not contain.
        const SyncTask unreadable(SyncTask::Fields{.id = QStringLiteral("sync_product_p") + id,
                                                   .entityType = QStringLiteral("product"),
                                                   .entityId = QStringLiteral("p") + id,
                                                   .operation = SyncOperation::update,
                                                   .payloadJson = c.payload.arg(id),
                                                   .tenantId = testing::kTerminal.tenantId,
                                                   .storeId = testing::kTerminal.storeId,
                                                   .branchId = testing::kTerminal.branchId,
                                                   .deviceId = testing::kTerminal.deviceId,
                                                   .sequenceNumber = n,
                                                   .state = SyncState::pending,
                                                   .createdAt = clock.now()});
        store->enqueue(unreadable);

        EXPECT_EQ(flush(), 0);

        EXPECT_TRUE(backend.requests().empty());
        const SyncTask held = liveTask(unreadable.id());
        EXPECT_TRUE(held.requiresManagerReview());
        EXPECT_FALSE(held.nextAttemptAt().has_value());
        // One failed reading is enough for the hold; there is no series of retries first.
        EXPECT_EQ(held.retryCount(), 1);
        EXPECT_TRUE(held.lastError().value_or(QString()).startsWith(c.errorStart.arg(id)))
            << held.lastError().value_or(QString()).toStdString();
        EXPECT_EQ(auditEvents(QStringLiteral("sync_queue.boundary_violation")).size(),
                  static_cast<std::size_t>(n));
        // Later runs leave it to the manager.
        clock.advanceSeconds(3600);
        EXPECT_EQ(flush(), 0);
        EXPECT_EQ(liveTask(unreadable.id()).retryCount(), 1);
      });
}

// A task the backend may hold is looked up first; when the list cannot be
// read or believed, the task waits for its back-off and is not pushed.
TEST_F(SyncFlushTest, FailedLookupBacksTheTaskOffWithoutAPush) {
  // A short step limit, so the case in which the backend stays silent ends after a second.
  coordinator = makeCoordinator({.stepTimeout = 1s});
  // Changes each receipt on the page, so the task's own is hit wherever it stands. The list grows
  // from case to case, as each one leaves a receipt behind.
  const auto rewriteReceipts = [](std::function<void(JsonMap&)> change) {
    return BackendFault::rewriteJson([change](JsonMap& page) {
      for (JsonMap& receipt : page["receipts"]) change(receipt);
    });
  };
  struct Case {
    const char* name;
    BackendFault fault;
    QString lastErrorStart;
    int requests = 1;  // the HTTP client sends once more on a dropped connection
  };
  // The cases fail at different steps: the first makes the page itself unbelievable, the next
  // three give no usable page, and the rest find the task's receipt but cannot accept it. All must
  // end alike, with a back-off and no push.
  forEachCase<Case>(
      {
          {"a receipt of another tenant",
           BackendFault::rewriteJson([](JsonMap& page) { page["receipts"][0]["tenantId"] = "t9"; }),
           QStringLiteral("Remote sync receipt list receipt[0] tenantId is outside the requested "
                          "sync scope.")},
          {"the list refused for good",
           BackendFault::replaceWith(BackendAnswer::error(403, "scope_locked", "Locked.", false)),
           QStringLiteral("Remote receipt lookup failed before completion: "
                          "RemoteSyncRejectedException(statusCode: 403, retryable: false")},
          {"no answer in time", BackendFault::timeOut().beforeHandling(),
           QStringLiteral("Remote receipt lookup failed before completion: ")},
          {"a dropped connection", BackendFault::dropConnection().beforeHandling(),
           QStringLiteral("Remote receipt lookup failed before completion: "), 2},
          {"its receipt in conflict",
           rewriteReceipts([](JsonMap& receipt) { receipt["status"] = "CONFLICT"; }),
           QStringLiteral("Remote receipt lookup found receipt for task with non-applied status "
                          "CONFLICT.")},
          {"a status in lower case",
           rewriteReceipts([](JsonMap& receipt) { receipt["status"] = "applied"; }),
           QStringLiteral("Remote receipt lookup status must be uppercase canonical receipt "
                          "evidence.")},
          {"its receipt made for another payload",
           rewriteReceipts([](JsonMap& receipt) { receipt["requestFingerprint"] = "other"; }),
           QStringLiteral("Remote receipt lookup requestFingerprint does not match the local task "
                          "payload.")},
          // The key is the backend's name of one request within the tenant,
          // whatever record that request changed.
          {"its key used for a change of another record", rewriteReceipts([](JsonMap& receipt) {
             // Both the fingerprint and the entity type are wrong here, and the error names the
             // fingerprint: that comparison settles it.
             receipt["requestFingerprint"] = "customer|c1|upsert|{}";
             receipt["entityType"] = "customer";
           }),
           QStringLiteral("Remote receipt lookup requestFingerprint does not match the local task "
                          "payload.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const SyncTask interrupted = applyWithoutAnswer(queueProduct(QString::fromLatin1(c.name)));
        // Runs as often as the client sends the request. With a count of one, the second sending
        // after a dropped connection would succeed and the lookup would not fail.
        backend.setFault(TestBackend::kReceiptListPath, c.fault.times(c.requests));
        // Taken after the setup, so pushes from there and from earlier cases are left out of the
        // comparison.
        const std::size_t pushes = pushCount();

        EXPECT_EQ(flush(), 0);

        EXPECT_EQ(pushCount(), pushes);
        const SyncTask failed = liveTask(interrupted.id());
        EXPECT_EQ(failed.state(), SyncState::failed);
        EXPECT_EQ(failed.retryCount(), 1);
        EXPECT_EQ(failed.nextAttemptAt(), clock.now().addSeconds(15));
        EXPECT_FALSE(failed.requiresManagerReview());
        EXPECT_TRUE(failed.lastError().value_or("").startsWith(c.lastErrorStart))
            << failed.lastError().value_or("").toStdString();
      });
  EXPECT_TRUE(store->getResolvedSyncTasks().empty());
  EXPECT_TRUE(store->getAuditEvents().empty());

  // Once the backend answers soundly, every one of them is finished by its
  // receipt.
  clock.advanceSeconds(15);
  backend.clearRequests();
  // One for each of the eight cases. Their tasks fell due together after 15 seconds, and the
  // faults are used up by now.
  EXPECT_EQ(flush(), 8);
  EXPECT_EQ(pushCount(), 0u);
}

TEST_F(SyncFlushTest, SecondFlushWhileOneRunsReturnsZero) {
  queueProduct(QStringLiteral("p1"));

  // A QCoro task starts running when it is called and comes back at its first wait, so the run is
  // already under way on the next line.
  QCoro::Task<int> running = coordinator->flush();  // now waiting for the push
  ASSERT_TRUE(coordinator->isFlushing());
  // The second call returns at once; it does not wait for the first run or take over its result.
  EXPECT_EQ(waitForTask(coordinator->flush()), 0);

  EXPECT_EQ(waitForTask(std::move(running)), 1);
  EXPECT_FALSE(coordinator->isFlushing());
  EXPECT_EQ(pushCount(), 1u);
}

// A failing store is not a failed attempt of one task: there is nowhere left to record a back-off,
// so the error has to reach the caller.
TEST_F(SyncFlushTest, StoreFailureEndsTheRunAndIsPassedOn) {
  queueProduct(QStringLiteral("p1"));
  QCoro::Task<int> running = coordinator->flush();  // waiting for the push
  store->dispose();                                 // the controller closes the store meanwhile

  EXPECT_THROW(waitForTask(std::move(running)), StateError);
  // The running flag must be cleared on the way out of an error too, or each later flush would
  // take the ended run for a live one and return 0.
  EXPECT_FALSE(coordinator->isFlushing());
  // A later run fails too instead of returning 0 as if one were running.
  EXPECT_THROW(waitForTask(coordinator->flush()), StateError);
  EXPECT_FALSE(coordinator->isFlushing());
}

TEST_F(SyncFlushTest, RunOutlivesTheRuntimeScopeThatStartedIt) {
  queueProduct(QStringLiteral("p1"));
  QCoro::Task<int> running = coordinator->flush();
  // Watches the first coordinator without keeping it alive, so the checks below can tell who does.
  const std::weak_ptr<SyncCoordinator> previous = coordinator;

  coordinator = makeCoordinator();  // the controller rebuilds its runtime scope
  // The test has let go of its own reference, so the waiting run must be what holds the
  // coordinator. Without that it would resume in a destroyed object.
  ASSERT_FALSE(previous.expired());

  EXPECT_EQ(waitForTask(std::move(running)), 1);
  // Gone as soon as the run is over: the hold lasts for the run and does not leak the old
  // coordinator.
  EXPECT_TRUE(previous.expired());
  EXPECT_TRUE(liveTasks().empty());
  EXPECT_EQ(store->getSyncedSyncTasks().size(), 1u);
}

// The run has to look at each task again just before sending it. The copy of p2 it may have read
// at the start is out of date by the time p1 is answered.
TEST_F(SyncFlushTest, ChangeReplacedWhileAnEarlierOneIsOnTheWireIsNotSent) {
  queueProduct(QStringLiteral("p1"));
  const SyncTask first = queueProduct(QStringLiteral("p2"));
  QCoro::Task<int> running = coordinator->flush();  // p1 is on the wire

  const PreparedMutableSyncMutation edit = coordinator->prepareMutableMutation(
      QStringLiteral("p2"), QStringLiteral("product"), SyncOperation::update,
      productPayload(QStringLiteral("p2"), 15.0), QStringLiteral("manager"),
      QStringLiteral("user-1"));
  // Stores the new task and retires the old one while the run is still waiting for the answer to
  // p1.
  store->commitScopedMutationBatch({edit.task},
                                   {.resolvedSyncTaskRecords = edit.supersededRecords});

  // Just p1 is counted. The old p2 is passed over, and its replacement is left for the next run.
  EXPECT_EQ(waitForTask(std::move(running)), 1);
  ASSERT_EQ(backend.sync().appliedMutations().size(), 1u);
  EXPECT_EQ(backend.sync().appliedMutations()[0]["entityId"], "p1");
  EXPECT_EQ(store->getResolvedSyncTasks().at(0).taskId, first.id());

  EXPECT_EQ(flush(), 1);
  ASSERT_EQ(backend.sync().appliedMutations().size(), 2u);
  const JsonMap& latest = backend.sync().appliedMutations()[1];
  EXPECT_EQ(latest["mutationId"], edit.task.id().toStdString());
  // The price from the edit, so the backend sees p2 for the first time in its latest form.
  EXPECT_EQ(latest["payload"]["price"], 15.0);
}

TEST_F(SyncFlushTest, LinkedTerminalSendsItsQueueUnderTheCloudScope) {
  // Queued before the link, so the task has no cloud ids of its own and the run must supply them
  // when it sends.
  const SyncTask task = queueProduct(QStringLiteral("p1"));
  ASSERT_FALSE(task.cloudTenantId().has_value());
  linkTerminalToTheCloud();

  EXPECT_EQ(flush(), 1);

  const JsonMap& receipt = backend.sync().receipts().at(0);
  // The receipt shows the scope the change was sent under: the cloud ids, not those of the
  // terminal.
  EXPECT_EQ(receipt["tenantId"], "cloud-tenant");
  EXPECT_EQ(receipt["deviceId"], "cloud-device");
  // The archive keeps the terminal's own scope.
  EXPECT_EQ(store->getSyncedSyncTasks().at(0).tenantId, testing::kTerminal.tenantId);
}

}  // namespace
}  // namespace velmorant
