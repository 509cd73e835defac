/*
 * Posts push bodies to a TestSyncLedger and checks which ones it refuses, with what message, and
 * what it stores of those it accepts. Bodies are raw text put together from the shared scope
 * fields and the mutations, since a parsed JSON value could carry neither malformed text nor a key
 * given twice. Every case goes through `pushed` and then takes either the refusal checks or the
 * ledger and receipt checks, depending on its expected status.
 */
#include "support/table_cases.h"
#include "support/test_backend.h"

#include <gtest/gtest.h>

#include <string>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendRequest;
using testing::forEachCase;
using testing::TestSyncLedger;

// Holds no braces and no trailing comma, so a case adds `{` before it and `,` before its next key.
// The idempotencyKey must stay equal to the mutationId in `mutation`, or the accepted cases would
// be refused.
const std::string kScope =
    R"("tenantId":"t1","storeId":"s1","branchId":"b1","deviceId":"d1","idempotencyKey":"k1",)"
    R"("requestFingerprint":"sale|sale-1|upsert|{}")";

// `fields` follows the fixed keys, so a key repeated there is the one that counts:
// `"operation":"patch"` overrides `upsert`. It must not be empty, because the fixed part ends in a
// comma.
std::string mutation(const std::string& fields) {
  return R"({"mutationId":"k1","entityType":"sale","entityId":"sale-1","operation":"upsert",)" +
         fields + "}";
}

BackendAnswer pushed(TestSyncLedger& ledger, const std::string& body) {
  BackendRequest request;
  request.method = "POST";
  request.path = testing::TestBackend::kPushPath;
  request.body = QByteArray::fromStdString(body);
  return ledger.push(request);
}

// The backend checks a push as it stands in the body, a key given twice
// counting with its last value, and keeps the applied mutation as sent.
TEST(TestBackendPushChecks, RefusesWhatABackendWouldAndKeepsTheMutationAsSent) {
  struct Case {
    std::string body;
    int status;
    std::string message;  // of a refusal
  };
  const std::string good = mutation(R"("payload":{"id":"sale-1","b":[1,{"c":null}],"a":2.5})");
  // Repeated keys are tried both ways: a good `mutations` array followed by `{}` is refused, while
  // a `payload` of `[]` followed by `{"a":1}` is accepted. A body with only a tenantId shows that
  // the message names storeId alone, though other fields are absent too.
  forEachCase<Case>(
      {
          {"not json", 400, "Push body must be a JSON object."},
          {"[]", 400, "Push body must be a JSON object."},
          {"{" + kScope + R"(,"mutations":[)" + good + "]} trailing", 400,
           "Push body must be a JSON object."},
          {R"({"tenantId":"t1"})", 400, "Push body needs storeId."},
          {R"({"tenantId":"","storeId":"s1"})", 400, "Push body needs tenantId."},
          {R"({"tenantId":7,"storeId":"s1"})", 400, "Push body needs tenantId."},
          {R"({"tenantId":{"id":"t1"},"storeId":"s1"})", 400, "Push body needs tenantId."},
          {"{" + kScope + R"(,"idempotencyKey":""})", 400, "Push body needs idempotencyKey."},
          {"{" + kScope + "}", 400, "Push body needs exactly one mutation."},
          {"{" + kScope + R"(,"mutations":[]})", 400, "Push body needs exactly one mutation."},
          {"{" + kScope + R"(,"mutations":[1]})", 400, "Push body needs exactly one mutation."},
          {"{" + kScope + R"(,"mutations":[)" + good + "," + good + "]}", 400,
           "Push body needs exactly one mutation."},
          {"{" + kScope + R"(,"mutations":[)" + good + R"(],"mutations":{}})", 400,
           "Push body needs exactly one mutation."},
          {"{" + kScope + R"(,"mutations":[)" + mutation(R"("payload":{},"mutationId":"k2")") +
               "]}",
           400, "The mutation id must be the idempotency key."},
          {"{" + kScope + R"(,"mutations":[)" + mutation(R"("payload":{},"operation":"patch")") +
               "]}",
           400, "The mutation needs entityType, entityId, operation and an object payload."},
          {"{" + kScope + R"(,"mutations":[)" + mutation(R"("payload":[])") + "]}", 400,
           "The mutation needs entityType, entityId, operation and an object payload."},
          {"{" + kScope + R"(,"mutations":[)" + mutation(R"("payload":{},"entityId":null)") + "]}",
           400, "The mutation needs entityType, entityId, operation and an object payload."},
          {"{" + kScope + R"(,"mutations":[)" + mutation(R"("note":"no payload")") + "]}", 400,
           "The mutation needs entityType, entityId, operation and an object payload."},
          {"{" + kScope + R"(,"mutations":[)" + mutation(R"("payload":[],"payload":{"a":1})") +
               "]}",
           200, ""},
          {"{" + kScope + R"(,"mutations":[)" + good + "]}", 200, ""},
      },
      [](const Case& c) {
        // A new ledger for each case keeps the count of applied mutations to this one push,
        // although the cases share the key `k1`.
        TestSyncLedger ledger;
        const BackendAnswer answer = pushed(ledger, c.body);
        EXPECT_EQ(answer.status, c.status);
        const JsonMap decoded = JsonMap::parse(answer.body.cbegin(), answer.body.cend());
        if (c.status != 200) {
          EXPECT_EQ(decoded["error"]["message"], c.message);
          EXPECT_TRUE(ledger.appliedMutations().empty());
          return;
        }
        // The lines below read element 0, so a wrong count has to end the case here.
        ASSERT_EQ(ledger.appliedMutations().size(), 1u);
        EXPECT_EQ(ledger.appliedMutations()[0], JsonMap::parse(c.body)["mutations"][0]);
        // Comparing the serialised text as well catches differences in form that equality of the
        // values may let through.
        EXPECT_EQ(ledger.appliedMutations()[0].dump(),
                  JsonMap::parse(c.body)["mutations"][0].dump());
        EXPECT_EQ(decoded["receipt"]["entityId"], "sale-1");
        EXPECT_EQ(decoded["receipt"]["tenantId"], "t1");
      });
}

}  // namespace
}  // namespace velmorant
