/*
 * Checks how `HttpRemoteBackend::push` turns HTTP answers into a `RemotePushResponse` or a typed
 * failure. Tests start a `TestBackend`, point a client at it and push one product request; tables
 * of cases first call `setFault` on the push path, so that a chosen answer replaces the backend's
 * own. Success is read through `waitForTask`, failure through `failureOf` with the expected
 * exception type. Refusals arrive as `RemoteSyncRejectedException`, answers with status 200 but
 * unusable receipts as `RemoteReceiptEvidenceError`, and a forbidden clear-text address as
 * `StateError`. Expected receipts are derived from the pushed request, so request and answer have
 * to be built together.
 */
#include "data_remote/http_remote_backend.h"
#include "data_remote/remote_errors.h"

#include "data_remote/tests/remote_test_support.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::clientFor;
using testing::failureOf;
using testing::forEachCase;
using testing::productRequest;
using testing::productTask;
using testing::TestBackend;
using testing::waitForTask;

// A push answer whose receipt the test shapes; no transport receipt id
// unless the receipt or `extra` names one.
BackendAnswer pushAnswer(const JsonMap& receipt, testing::BackendHeaders headers = {}) {
  JsonMap body = JsonMap::object();
  body["receipt"] = receipt;
  return BackendAnswer::json(200, body, std::move(headers));
}

// Builds a receipt that passes the client's checks by copying scope, key and fingerprint from the
// request. Tests then spoil one part of it, which leaves that part as the sole reason for a
// refusal. It carries no time, so a test about `syncedAt` has to supply one or expect the clock's.
JsonMap goodReceipt(const RemoteSyncRequest& request) {
  JsonMap receipt = JsonMap::object();
  receipt["receiptId"] = "r-100";
  receipt["tenantId"] = request.tenantId.toStdString();
  receipt["storeId"] = request.storeId.toStdString();
  receipt["branchId"] = request.branchId.toStdString();
  receipt["deviceId"] = request.deviceId.toStdString();
  receipt["idempotencyKey"] = request.idempotencyKey.toStdString();
  // The fingerprint is computed from the request, so a receipt made for one request does not fit
  // another with a different payload.
  receipt["requestFingerprint"] = request.requestFingerprint().toStdString();
  receipt["status"] = "APPLIED";
  return receipt;
}

TEST(HttpRemoteBackendPush, SendsOneChangeWithItsHeadersAndTakesTheBackendsReceipt) {
  TestBackend backend;
  const auto client = clientFor(backend);
  const RemoteSyncRequest request = productRequest();

  const RemotePushResponse response = waitForTask(client->push(request));

  // A failed ASSERT leaves the test here, before index 0 of an empty list is read.
  ASSERT_EQ(backend.requests().size(), 1u);
  const testing::BackendRequest& sent = backend.requests()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, TestBackend::kPushPath);
  EXPECT_EQ(sent.header("accept"), "application/json");
  EXPECT_EQ(sent.header("authorization"), "Bearer test-sync-token");
  EXPECT_EQ(sent.header("content-type"), "application/json; charset=utf-8");
  // The expected body comes from `pushBody`, so this compares what went over the wire with that
  // builder and does not spell out the field names.
  EXPECT_EQ(sent.json(), HttpRemoteBackend::pushBody(request));

  // The receipt the backend stored is the source of the expected id and time; neither is written
  // into the test.
  const JsonMap& receipt = backend.sync().receipts().at(0);
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.syncReceiptId,
            QString::fromStdString(receipt["receiptId"].get<std::string>()));
  // With no fault set, the time of the sync is the receipt's own `processedAt`.
  EXPECT_EQ(response.syncedAt,
            UtcDateTime::parse(QString::fromStdString(receipt["processedAt"].get<std::string>())));
  EXPECT_EQ(JsonMap::parse(response.body.toStdString())["receipt"], receipt);
  EXPECT_EQ(backend.sync().appliedMutations().size(), 1u);
}

TEST(HttpRemoteBackendPush, GetsTheOriginalReceiptBackForARepeatedChange) {
  TestBackend backend;
  const auto client = clientFor(backend);
  const RemoteSyncRequest request = productRequest();
  const RemotePushResponse first = waitForTask(client->push(request));
  // Pushing the same object again repeats the idempotency key. The backend answers with status
  // DUPLICATE and the first receipt id, which the client accepts as success, and the count of
  // applied mutations stays at 1.
  const RemotePushResponse again = waitForTask(client->push(request));
  EXPECT_EQ(again.syncReceiptId, first.syncReceiptId);
  EXPECT_EQ(JsonMap::parse(again.body.toStdString())["receipt"]["status"], "DUPLICATE");
  EXPECT_EQ(backend.sync().appliedMutations().size(), 1u);

  // The same key with another payload is refused for good.
  RemoteSyncRequest changed = request;
  // The copy keeps the idempotency key and differs in its payload alone, which is what brings the
  // 409.
  changed.payloadJson = QStringLiteral(R"({"id":"p1","name":"Beans"})");
  const auto refusal = failureOf<RemoteSyncRejectedException>(client->push(changed));
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->statusCode(), 409);
  EXPECT_FALSE(refusal->retryable());
  EXPECT_EQ(refusal->code(), "idempotency_key_reused");
}

TEST(HttpRemoteBackendPush, TurnsRefusalsIntoRetryableOrFinalRejections) {
  struct Case {
    BackendAnswer answer;
    bool retryable;
    QString code;
    QString message;
  };
  // Leaving out the last argument gives `nullopt`, an answer without a verdict on retrying; that
  // differs from an explicit `false`, as the two 503 rows with codes show.
  const auto error = [](int status, const char* code, const char* message,
                        std::optional<bool> retryable = std::nullopt) {
    return BackendAnswer::error(status, QString::fromLatin1(code), QString::fromLatin1(message),
                                retryable);
  };
  // Columns are answer, retryable, code and message. A code alone makes 422 final, yet 429 and 503
  // stay retryable until the answer itself says `false`. An expired-token code counts as an
  // authentication failure even under status 400. Codes and messages come back trimmed, so "
  // TOKEN_EXPIRED " becomes "TOKEN_EXPIRED" and "  flat  " becomes "flat". A code may sit inside
  // `error` while the message sits at the top level, and a blank or absent message gives way to
  // the text with the HTTP status.
  forEachCase<Case>(
      {// Authentication failures are always retryable, whatever the answer says.
       {error(401, "E9", "no", false), true, "E9", "no"},
       {error(403, "Access-Token Expired", "expired", false), true, "Access-Token Expired",
        "expired"},
       {error(400, " TOKEN_EXPIRED ", "old", std::nullopt), true, "TOKEN_EXPIRED", "old"},
       // A verdict or a code makes a refusal final.
       {error(422, "E422", "bad payload", false), false, "E422", "bad payload"},
       {error(422, "E422", "bad payload", std::nullopt), false, "E422", "bad payload"},
       {error(422, "E422", "try later", true), true, "E422", "try later"},
       {error(429, "E429", "slow down", std::nullopt), true, "E429", "slow down"},
       {error(503, "E503", "down", std::nullopt), true, "E503", "down"},
       {error(503, "E503", "gone", false), false, "E503", "gone"},
       {BackendAnswer::json(400, JsonMap::parse(R"({"error": {"code": "E1"}, "message": "top"})")),
        false, "E1", "top"},
       {BackendAnswer::json(
            400, JsonMap::parse(R"({"code": "E2", "message": "  flat  ", "retryable": false})")),
        false, "E2", "flat"},
       // Without a verdict or a code the change is kept for another try.
       {BackendAnswer::empty(409), true, "", "Remote sync failed with HTTP 409."},
       {BackendAnswer::empty(404), true, "", "Remote sync failed with HTTP 404."},
       {BackendAnswer::raw(403, "<html>Proxy says no</html>", "text/html"), true, "",
        "Remote sync failed with HTTP 403."},
       {BackendAnswer::json(400, JsonMap::parse(R"({"error": "bad", "message": " "})")), true, "",
        "Remote sync failed with HTTP 400."},
       {BackendAnswer{302, {}, {{"Location", "https://portal.example/login"}}}, true, "",
        "Remote sync failed with HTTP 302."},
       {BackendAnswer::empty(503), true, "", "Remote sync failed with HTTP 503."}},
      [](const Case& c) {
        TestBackend backend;
        // The fault has to be in place before the push. It stands in for the backend's own
        // handling, which is why no receipt is stored at the end of the case.
        backend.setFault(TestBackend::kPushPath, BackendFault::replaceWith(c.answer));
        const auto client = clientFor(backend);
        const auto refusal = failureOf<RemoteSyncRejectedException>(client->push(productRequest()));
        // Leaves this lambda when the push did not fail as expected, so the empty result is not
        // dereferenced below.
        ASSERT_TRUE(refusal);
        // In the 302 row this also shows that the redirect is not followed: the failure carries
        // 302 itself, not the outcome of a request to the login page.
        EXPECT_EQ(refusal->statusCode(), c.answer.status);
        EXPECT_EQ(refusal->retryable(), c.retryable);
        EXPECT_EQ(refusal->code(), c.code);
        EXPECT_EQ(refusal->message(), c.message);
        EXPECT_EQ(refusal->uri(), client->pushUrl());
        EXPECT_TRUE(backend.sync().receipts().empty());
      });
}

TEST(HttpRemoteBackendPush, RejectsAWrongTokenAsAnAuthenticationFailure) {
  TestBackend backend;
  // Here the backend's real token check answers, with no fault involved; the third argument
  // replaces the headers that hold the valid token.
  const auto client = clientFor(backend, {}, testing::syncHeaders(QStringLiteral("stale")));
  const auto refusal = failureOf<RemoteSyncRejectedException>(client->push(productRequest()));
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(refusal->isAuthOrTokenFailure());
  EXPECT_TRUE(refusal->retryable());
  EXPECT_EQ(refusal->displayText(),
            "RemoteSyncRejectedException(statusCode: 401, retryable: true, code: "
            "invalid_access_token, message: Access token is missing or invalid., uri: " +
                remoteUriText(client->pushUrl()) + ")");
  EXPECT_EQ(refusal->resolutionReason(),
            "backend rejected as non-retryable (invalid_access_token): Access token is missing or "
            "invalid.");
  EXPECT_TRUE(backend.sync().receipts().empty());

  // Built directly with the message before the code. The empty code drops out of both texts: no
  // "code:" part in `displayText` and no parentheses in `resolutionReason`.
  const RemoteSyncRejectedException plain(409, false, "no", "", QUrl("http://h/api"));
  EXPECT_EQ(plain.displayText(),
            "RemoteSyncRejectedException(statusCode: 409, retryable: false, message: no, uri: "
            "http://h/api)");
  EXPECT_EQ(plain.resolutionReason(), "backend rejected as non-retryable: no");
}

TEST(HttpRemoteBackendPush, BelievesNoAnswerWithoutMatchingReceiptEvidence) {
  // `answer` is a function because a receipt can only be made to match once the pushed request
  // exists.
  struct Case {
    std::function<BackendAnswer(const RemoteSyncRequest&)> answer;
    QString message;
  };
  // Returns a maker of receipts with one field replaced. It runs later, inside the table's lambda,
  // so the value is captured by copy; the key stays a bare pointer, which is fine for string
  // literals as they live as long as the program.
  const auto with = [](const char* key, JsonMap value) {
    return [key, value](const RemoteSyncRequest& request) {
      JsonMap receipt = goodReceipt(request);
      receipt[key] = value;
      return pushAnswer(receipt);
    };
  };
  // Like `with`, but the field is absent instead of wrong. For `storeId` both count as a mismatch,
  // while a missing fingerprint has a message of its own.
  const auto without = [](const char* key) {
    return [key](const RemoteSyncRequest& request) {
      JsonMap receipt = goodReceipt(request);
      receipt.erase(key);
      return pushAnswer(receipt);
    };
  };
  // The first rows separate three shapes: a body that is no JSON object "must include" evidence,
  // an object with a null receipt "is missing" it, and a receipt of another type "must be an
  // object". Scope fields are compared exactly, so " d1" does not match "d1".
  forEachCase<Case>(
      {{[](const RemoteSyncRequest&) { return BackendAnswer::empty(200); },
        "Remote sync Velmorant push response must include receipt evidence."},
       {[](const RemoteSyncRequest&) { return BackendAnswer::raw(200, "[1]"); },
        "Remote sync Velmorant push response must include receipt evidence."},
       {[](const RemoteSyncRequest&) { return BackendAnswer::malformedJson(); },
        "Remote sync Velmorant push response must include receipt evidence."},
       {[](const RemoteSyncRequest&) {
          return BackendAnswer::json(200, JsonMap::parse(R"({"receipt": null})"));
        },
        "Remote sync Velmorant push response is missing receipt evidence."},
       {[](const RemoteSyncRequest&) {
          return BackendAnswer::json(200, JsonMap::parse(R"({"receipt": "r1"})"));
        },
        "Remote sync push receipt must be an object when present."},
       {with("tenantId", "t2"),
        "Remote sync receipt field \"tenantId\" does not match request metadata."},
       {without("storeId"),
        "Remote sync receipt field \"storeId\" does not match request metadata."},
       {with("deviceId", " d1"),
        "Remote sync receipt field \"deviceId\" does not match request metadata."},
       {with("idempotencyKey", "other"),
        "Remote sync receipt field \"idempotencyKey\" does not match request metadata."},
       {with("receiptId", 7),
        "Remote sync push receipt field receiptId must be a string when present."},
       {[](const RemoteSyncRequest& request) {
          // With `receiptId` gone the lookup moves on to `id`, and a blank value there counts as
          // no id at all.
          JsonMap receipt = goodReceipt(request);
          receipt.erase("receiptId");
          receipt["id"] = "  ";
          return pushAnswer(receipt);
        },
        "Remote sync push receipt is missing a receipt id."},
       {[](const RemoteSyncRequest& request) {
          // The receipt says "r-100" and the header "r-999"; when both name an id they have to
          // agree.
          return pushAnswer(goodReceipt(request), {{"x-sync-receipt-id", "r-999"}});
        },
        "Remote sync push receipt id does not match transport receipt id."},
       {without("requestFingerprint"),
        "Remote sync push receipt is missing requestFingerprint evidence."},
       {with("requestFingerprint", "product|p1|upsert|{}"),
        "Remote sync push receipt requestFingerprint does not match request metadata."},
       {with("status", " "), "Remote sync push receipt is missing status evidence."},
       {with("status", "CONFLICT"), "Remote sync push receipt has non-applied status evidence."}},
      [](const Case& c) {
        TestBackend backend;
        const RemoteSyncRequest request = productRequest();
        // The answer is made from the same request that is pushed below, so the fields a row
        // leaves alone do match.
        backend.setFault(TestBackend::kPushPath, BackendFault::replaceWith(c.answer(request)));
        const auto client = clientFor(backend);
        const auto failure = failureOf<RemoteReceiptEvidenceError>(client->push(request));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->uri(), client->pushUrl());
        EXPECT_TRUE(
            failure->displayText().endsWith("(uri: " + remoteUriText(client->pushUrl()) + ")"));
        // A receipt of another scope comes with the failure, for the caller
        // to tell whose it is.
        const bool otherScope = c.message.startsWith(QStringLiteral("Remote sync receipt field"));
        // The message prefix picks out the rows for `tenantId`, `storeId`, `deviceId` and
        // `idempotencyKey`. The other messages say "push receipt" or "push response" and must come
        // without a receipt attached.
        EXPECT_EQ(failure->otherScopeReceipt().has_value(), otherScope);
        if (otherScope) {
          EXPECT_TRUE(failure->otherScopeReceipt()->contains("receiptId"));
        }
      });
}

TEST(HttpRemoteBackendPush, FindsTheReceiptIdAndTimeWhereverTheBackendPutsThem) {
  struct Case {
    std::function<BackendAnswer(const RemoteSyncRequest&)> answer;
    std::optional<QString> receiptId;
    UtcDateTime syncedAt;
  };
  // The first row names no time in header, body or receipt, so the client falls back to the
  // current time, which is this clock's 09:00:00.
  const testing::FixedClock clock("2026-06-01T09:00:00Z");
  // Header, body and clock times all differ, so a wrong source shows up as a wrong value.
  const UtcDateTime headerTime = UtcDateTime::parse("2026-06-01T08:59:58.5Z");
  const UtcDateTime bodyTime = UtcDateTime::parse("2026-06-01T08:59:57Z");
  forEachCase<Case>(
      {// A blank receipt id is skipped for the next member.
       {[](const RemoteSyncRequest& request) {
          JsonMap receipt = goodReceipt(request);
          receipt["receiptId"] = "   ";
          receipt["id"] = "r7";
          // Lower case and the trailing space are both tolerated in a status.
          receipt["status"] = "applied ";
          return pushAnswer(receipt);
        },
        "r7", clock.now()},
       {[&](const RemoteSyncRequest& request) {
          JsonMap receipt = goodReceipt(request);
          receipt["status"] = "duplicate";
          // The header id matches "r-100" once its spaces are trimmed, and the header's time is
          // used for `syncedAt`.
          return pushAnswer(receipt, {{"x-sync-receipt-id", " r-100 "},
                                      {"x-synced-at", headerTime.toIsoString().toLatin1()}});
        },
        "r-100", headerTime},
       {[&](const RemoteSyncRequest& request) {
          JsonMap body = JsonMap::object();
          body["receipt"] = goodReceipt(request);
          // The unreadable header "yesterday" is passed over for this member, which sits beside
          // the receipt and not inside it. 11:59:57 at +03:00 is 08:59:57 UTC, equal to
          // `bodyTime`.
          body["syncedAt"] = "2026-06-01T11:59:57+03:00";
          return BackendAnswer::json(200, body, {{"x-synced-at", "yesterday"}});
        },
        "r-100", bodyTime}},
      [](const Case& c) {
        TestBackend backend;
        const RemoteSyncRequest request = productRequest();
        backend.setFault(TestBackend::kPushPath, BackendFault::replaceWith(c.answer(request)));
        const RemotePushResponse response = waitForTask(clientFor(backend)->push(request));
        EXPECT_EQ(response.syncReceiptId, c.receiptId);
        EXPECT_EQ(response.syncedAt, c.syncedAt);
      });
}

TEST(HttpRemoteBackendPush, RefusesClearTextToAFarBackendInProduction) {
  // Built without `clientFor`, as there is no test backend behind this address. The refusal is a
  // `StateError`, not a rejection, because no backend has answered.
  HttpRemoteBackend far(QUrl(QStringLiteral("http://cloud.example:8080/")), testing::syncHeaders(),
                        {.httpsOnly = true});
  const auto failure = failureOf<StateError>(far.push(productRequest()));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->message().contains("http://cloud.example:8080"));
  // The message names the address but must not leak the bearer token into logs or dialogs.
  EXPECT_FALSE(failure->message().contains("test-sync-token"));

  // The test backend on a loopback address is still reachable.
  TestBackend backend(QHostAddress(QStringLiteral("127.0.0.2")));
  const RemotePushResponse response =
      waitForTask(clientFor(backend, {.httpsOnly = true})->push(productRequest()));
  EXPECT_EQ(response.statusCode, 200);
}

}  // namespace
}  // namespace velmorant
