/*
 * Checks `HttpRemoteBackend::listReceipts`: paging through a device's receipts, the sparse pages
 * it accepts and the pages it refuses. One test lets `TestBackend` serve stored receipts and feeds
 * each page's revision and cursor into the next request; the others set a fault on the receipt
 * list path before calling. A page passes when its revisions, its cursor and the evidence in its
 * receipts hold together, otherwise the call fails with `RemoteReceiptEvidenceError`. HTTP
 * refusals surface as `RemoteSyncRejectedException`, as they do for a push.
 */
#include "data_remote/http_remote_backend.h"
#include "data_remote/remote_errors.h"

#include "data_remote/tests/remote_test_support.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::clientFor;
using testing::failureOf;
using testing::forEachCase;
using testing::TestBackend;
using testing::waitForTask;

// Scope t1/s1/b1/d1 from revision "0" and without a cursor. Receipts written in the tests have to
// carry these four values to count as inside the requested scope.
RemotePullRequest firstPage(int limit = 200) {
  return {.tenantId = "t1",
          .storeId = "s1",
          .branchId = "b1",
          .deviceId = "d1",
          .sinceRevision = "0",
          .limit = limit};
}

// `n` goes into both key and fingerprint, so receipts with different numbers are distinct changes.
// No receipt id is set, though the client demands one on a page it accepts.
JsonMap receiptOf(const char* device, int n) {
  JsonMap receipt = JsonMap::object();
  receipt["tenantId"] = "t1";
  receipt["storeId"] = "s1";
  receipt["branchId"] = "b1";
  receipt["deviceId"] = device;
  receipt["idempotencyKey"] = "key-" + std::to_string(n);
  receipt["requestFingerprint"] = "product|p" + std::to_string(n) + "|upsert|{}";
  receipt["status"] = "APPLIED";
  return receipt;
}

JsonMap listAnswer(const char* json) { return JsonMap::parse(json); }

TEST(HttpRemoteBackendReceipts, PagesThroughTheReceiptsOfTheDeviceScope) {
  TestBackend backend;
  for (int n = 1; n <= 5; ++n) {
    // The two devices take turns, so the receipts of d1 land on positions 1, 3, 5, 7 and 9 of the
    // backend's sequence. The gaps make sure that revisions are not mistaken for a count of the
    // receipts returned.
    backend.sync().addReceipt(receiptOf("d1", n));
    backend.sync().addReceipt(receiptOf("d2", n));  // another till of the same branch
  }
  const auto client = clientFor(backend);

  // Five receipts at two a page make pages of 2, 2 and 1, hence the 3 pages expected below.
  RemotePullRequest request = firstPage(2);
  std::vector<std::string> keys;
  int pages = 0;
  for (;;) {
    const RemoteReceiptListResponse page = waitForTask(client->listReceipts(request));
    ++pages;
    for (const JsonMap& receipt : page.receipts) {
      EXPECT_EQ(receipt["deviceId"], "d1");
      keys.push_back(receipt["idempotencyKey"].get<std::string>());
    }
    if (!page.hasMore) {
      // The last page ends at the fifth receipt of d1, position 9, and names no cursor as nothing
      // follows.
      EXPECT_EQ(page.nextRevision, "9");
      EXPECT_EQ(page.nextCursor, std::nullopt);
      break;
    }
    // Without a cursor the next request would ask for the same page again, so the test stops here
    // instead of looping.
    ASSERT_TRUE(page.nextCursor);
    // Both values are carried over, as a caller would do, but the client sends the cursor in place
    // of `sinceRevision`, which the checks on the second request confirm.
    request.sinceRevision = page.nextRevision;
    request.cursor = page.nextCursor;
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(keys, (std::vector<std::string>{"key-1", "key-2", "key-3", "key-4", "key-5"}));

  const auto sent = backend.requestsTo(TestBackend::kReceiptListPath);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].json()["sinceRevision"], "0");
  EXPECT_FALSE(sent[1].json().contains("sinceRevision"));
  // The first page ended with the second receipt of d1, at position 3.
  EXPECT_EQ(sent[1].json()["cursor"], "cursor-3");
  EXPECT_EQ(sent[2].header("authorization"), "Bearer test-sync-token");
}

TEST(HttpRemoteBackendReceipts, AcceptsPagesThatSayLittle) {
  struct Case {
    const char* answer;
    RemotePullRequest request;
    QString nextRevision;
    bool hasMore;
    std::optional<QString> nextCursor;
    std::size_t receipts;
  };
  RemotePullRequest since41 = firstPage();
  since41.sinceRevision = "41";
  // Twenty nines exceed the largest unsigned 64-bit number, 18446744073709551615. The answer's
  // revision is one higher and has 21 digits, so parsing into a machine integer would overflow,
  // and plain text order would put "1..." before "9..." and see a step backwards.
  RemotePullRequest huge = firstPage();
  huge.sinceRevision = "99999999999999999999";
  // Null and blank members count as absent: `hasMore` becomes false, the revision stays at "41"
  // and there is no cursor. A cursor is trimmed, " c2 " to "c2", and an empty page may still
  // announce more. The last row takes its receipt ids from `syncReceiptId` and, past a null
  // `receiptId`, from `id`.
  forEachCase<Case>(
      {// No nextRevision: the page stays at the revision asked for.
       {R"({"receipts": []})", since41, "41", false, std::nullopt, 0},
       {R"({"receipts": [], "hasMore": null, "nextRevision": null, "nextCursor": "  "})", since41,
        "41", false, std::nullopt, 0},
       {R"({"receipts": [], "hasMore": true, "nextRevision": "42", "nextCursor": " c2 "})", since41,
        "42", true, "c2", 0},
       {R"({"receipts": [], "nextRevision": "100000000000000000000"})", huge,
        "100000000000000000000", false, std::nullopt, 0},
       // CONFLICT receipts are listed (the caller decides), lower case statuses too.
       {R"({"receipts": [{"tenantId": "t1", "storeId": "s1", "branchId": "b1", "deviceId": "d1",
            "idempotencyKey": "k", "requestFingerprint": "f", "syncReceiptId": "r1", "status": "CONFLICT"},
           {"tenantId": "t1", "storeId": "s1", "branchId": "b1", "deviceId": "d1",
            "idempotencyKey": "k2", "requestFingerprint": "f2", "id": "r2", "receiptId": null, "status": " applied"}],
           "nextRevision": "2"})",
        firstPage(), "2", false, std::nullopt, 2}},
      [](const Case& c) {
        TestBackend backend;
        backend.setFault(TestBackend::kReceiptListPath,
                         BackendFault::replaceWith(BackendAnswer::json(200, listAnswer(c.answer))));
        const RemoteReceiptListResponse page =
            waitForTask(clientFor(backend)->listReceipts(c.request));
        EXPECT_EQ(page.nextRevision, c.nextRevision);
        EXPECT_EQ(page.hasMore, c.hasMore);
        EXPECT_EQ(page.nextCursor, c.nextCursor);
        EXPECT_EQ(page.receipts.size(), c.receipts);
      });
}

TEST(HttpRemoteBackendReceipts, BelievesNoPageWithoutSoundRevisionsCursorsAndEvidence) {
  struct Case {
    std::string answer;
    QString message;
    // Left out in most rows, which then ask with `firstPage()`; the rows that set it test a rule
    // comparing the answer with the request, or a bad request itself.
    std::optional<RemotePullRequest> request = std::nullopt;
  };
  RemotePullRequest since10 = firstPage();
  since10.sinceRevision = "10";
  RemotePullRequest blankCursor = firstPage();
  blankCursor.cursor = QStringLiteral("  ");
  RemotePullRequest withCursor = firstPage();
  withCursor.cursor = QStringLiteral("c1");
  // A leading zero is not canonical. The row using it has a sound answer, so the failure is about
  // `sinceRevision` alone.
  RemotePullRequest leadingZero = firstPage();
  leadingZero.sinceRevision = "01";
  // Complete except for `status`, which `page` adds for the first receipt.
  const std::string good =
      R"("tenantId": "t1", "storeId": "s1", "branchId": "b1", "deviceId": "d1", "idempotencyKey": "k", "requestFingerprint": "f", "receiptId": "r1")";
  // A page whose second receipt has the given fields.
  const auto page = [&](const std::string& receiptFields) {
    // The first receipt is sound, so the message has to name `receipt[1]`; this pins the
    // zero-based index as well as the rule.
    return R"({"receipts": [{)" + good + R"(, "status": "APPLIED"}, {)" + receiptFields +
           R"(}], "nextRevision": "2"})";
  };
  // Just the scope fields, so that rows can append evidence with one piece missing or wrong.
  const std::string scope =
      R"("tenantId": "t1", "storeId": "s1", "branchId": "b1", "deviceId": "d1")";
  // Revisions compare as numbers: "9" after "10" moves backwards, although as text it would sort
  // later. Cursors compare after trimming, so " c1 " has not advanced from "c1". A blank scope
  // value is reported as missing, a different one as outside the scope. A blank `receiptId` leads
  // on to `id`, where the number 4 fails for its type. REJECTED is refused here, while CONFLICT is
  // an accepted status in a list.
  forEachCase<Case>(
      {{"", "Remote sync receipt list response must include receipts."},
       {R"({"receipts": {}})", "Remote sync receipt list response must include receipts."},
       {R"({"receipts": [], "hasMore": "yes"})",
        "Remote sync response field hasMore must be a boolean when present."},
       {R"({"receipts": [], "nextRevision": 5})",
        "Remote sync receipt list response must include nextRevision as a revision string when "
        "present."},
       {R"({"receipts": [], "nextRevision": ""})",
        "Remote sync receipt list response must include nextRevision as a revision string when "
        "present."},
       {R"({"receipts": [1]})", "Remote sync response receipts[0] must be an object."},
       {R"({"receipts": [], "nextRevision": "007"})",
        "Remote sync pull response field nextRevision must be a canonical non-negative revision "
        "string."},
       {R"({"receipts": [], "nextRevision": " 7"})",
        "Remote sync pull response field nextRevision must be a canonical non-negative revision "
        "string."},
       {R"({"receipts": [], "nextRevision": "7"})",
        "Remote sync pull response field sinceRevision must be a canonical non-negative revision "
        "string.",
        leadingZero},
       {R"({"receipts": [], "nextRevision": "7"})",
        "Remote sync receipt list cursor must be non-blank when supplied.", blankCursor},
       {R"({"receipts": [], "nextRevision": "9"})",
        "Remote sync receipt list nextRevision cannot move backwards.", since10},
       {R"({"receipts": [], "hasMore": true, "nextRevision": "3"})",
        "Remote sync receipt list response with hasMore must include nextCursor."},
       {R"({"receipts": [], "hasMore": true, "nextRevision": "3", "nextCursor": " c1 "})",
        "Remote sync receipt list cursor did not advance while hasMore is true.", withCursor},
       {page(R"("tenantId": "t1", "storeId": "s1", "deviceId": "d1")"),
        "Remote sync receipt list receipt[1] is missing branchId scope."},
       {page(R"("tenantId": "t1", "storeId": "s2", "branchId": "b1", "deviceId": "d1")"),
        "Remote sync receipt list receipt[1] storeId is outside the requested sync scope."},
       {page(R"("tenantId": "t1", "storeId": "s1", "branchId": "b1", "deviceId": " ")"),
        "Remote sync receipt list receipt[1] is missing deviceId scope."},
       {page(scope + R"(, "requestFingerprint": "f", "receiptId": "r", "status": "APPLIED")"),
        "Remote sync receipt list receipt[1] is missing idempotencyKey evidence."},
       {page(
            scope +
            R"(, "idempotencyKey": "k", "requestFingerprint": "", "receiptId": "r", "status": "APPLIED")"),
        "Remote sync receipt list receipt[1] is missing requestFingerprint evidence."},
       {page(
            scope +
            R"(, "idempotencyKey": "k", "requestFingerprint": "f", "receiptId": " ", "id": 4, "status": "APPLIED")"),
        "Remote sync receipt list receipt[1] field id must be a string when present."},
       {page(scope + R"(, "idempotencyKey": "k", "requestFingerprint": "f", "status": "APPLIED")"),
        "Remote sync receipt list receipt[1] is missing a receipt id."},
       {page(scope + R"(, "idempotencyKey": "k", "requestFingerprint": "f", "receiptId": "r")"),
        "Remote sync receipt list receipt[1] is missing status evidence."},
       {page(
            scope +
            R"(, "idempotencyKey": "k", "requestFingerprint": "f", "receiptId": "r", "status": "REJECTED")"),
        "Remote sync receipt list receipt[1] has unsupported status evidence."}},
      [](const Case& c) {
        TestBackend backend;
        // The last argument turns off exceptions, so the empty text of the first row yields a
        // discarded value. That row is then sent as a 200 without a body, the others as JSON.
        const JsonMap answer = JsonMap::parse(c.answer, nullptr, false);
        backend.setFault(
            TestBackend::kReceiptListPath,
            BackendFault::replaceWith(answer.is_discarded() ? BackendAnswer::empty(200)
                                                            : BackendAnswer::json(200, answer)));
        const auto client = clientFor(backend);
        const auto failure = failureOf<RemoteReceiptEvidenceError>(
            client->listReceipts(c.request.value_or(firstPage())));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->uri(), client->receiptListUrl());
      });
}

TEST(HttpRemoteBackendReceipts, RejectsScopeProblemsOnlyAfterTheRevisionChecks) {
  // A page with a foreign receipt and a backward revision fails on the revision.
  TestBackend backend;
  // Rewrites two members of the backend's real answer and leaves the rest as served.
  backend.setFault(TestBackend::kReceiptListPath, BackendFault::rewriteJson([](JsonMap& answer) {
                     // Device d9 lies outside the requested d1, so this receipt would fail by
                     // itself if the receipts were checked first.
                     answer["receipts"] = JsonMap::array({receiptOf("d9", 1)});
                     answer["nextRevision"] = "3";
                   }));
  RemotePullRequest request = firstPage();
  // Asking from "4" and getting "3" is the backward step. As both faults are present, the message
  // tells which check ran first.
  request.sinceRevision = "4";
  const auto failure =
      failureOf<RemoteReceiptEvidenceError>(clientFor(backend)->listReceipts(request));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "Remote sync receipt list nextRevision cannot move backwards.");

  // Refusals of the list are rejections like those of a push.
  backend.setFault(TestBackend::kReceiptListPath,
                   BackendFault::replaceWith(BackendAnswer::error(500, "E500", "boom")));
  // A new client on the same backend, where the second fault now answers in place of the rewritten
  // page.
  const auto refusal =
      failureOf<RemoteSyncRejectedException>(clientFor(backend)->listReceipts(firstPage()));
  ASSERT_TRUE(refusal);
  // The error code E500 does not make a server error final, so the list may be asked for again.
  EXPECT_TRUE(refusal->retryable());
}

}  // namespace
}  // namespace velmorant
