/*
 * Follows a queued SyncTask on its way to the wire: fromTask turns it into a RemoteSyncRequest,
 * whose derived entity id and operation go into the fingerprint, and pushBody writes the request
 * as JSON. Further tests cover the receipt page body, the text form and ordering of revisions, the
 * resolving of endpoint addresses and the https rule. No backend is started; the functions are
 * called directly and their results compared.
 */
#include "core_domain/errors.h"
#include "data_remote/canonical_revision.h"
#include "data_remote/http_remote_backend.h"
#include "data_remote/json_http_client.h"

#include "data_remote/tests/remote_test_support.h"
#include "support/json_keys.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::keysOf;
using testing::productTask;

TEST(RemoteSyncRequest, TakesCloudIdsWhereTheTaskHasThem) {
  SyncTask::Fields fields = productTask().fields();
  fields.cloudTenantId = QStringLiteral("ct");
  fields.cloudBranchId = QStringLiteral("  ");  // blank: the local id stays
  fields.cloudDeviceId = QStringLiteral("cd");
  const RemoteSyncRequest request = RemoteSyncRequest::fromTask(SyncTask(fields));
  EXPECT_EQ(request.tenantId, "ct");
  // No cloud store id was set, so the local one stays, just as it does for the blank branch id.
  EXPECT_EQ(request.storeId, "s1");
  EXPECT_EQ(request.branchId, "b1");
  EXPECT_EQ(request.deviceId, "cd");
  EXPECT_EQ(request.createdAtLocal, "2026-06-01T08:15:30.125Z");
  // The request keeps the task's own operation name; wireOperation() is what turns "update" into
  // "upsert".
  EXPECT_EQ(request.operation, "update");
  EXPECT_EQ(request.idempotencyKey, "sync_t1_s1_d1_product_p1_1");

  // Without an idempotency key the task's id takes its place.
  fields.idempotencyKey.reset();
  EXPECT_EQ(RemoteSyncRequest::fromTask(SyncTask(fields)).idempotencyKey, fields.id);
}

TEST(RemoteSyncRequest, FingerprintsTheStoredPayloadText) {
  struct Case {
    QString payload;
    SyncOperation operation;
    // Expected from the payload's "id", not from the task: productTask sets the entity id p1 in
    // each case, yet a payload without a usable id yields the idempotency key.
    QString entityId;
    // Create and update both become "upsert"; delete keeps a name of its own.
    QString wireOperation;
  };
  // A usable id is a string that is not blank, so a missing id, blanks, the number 7 and an array
  // payload all fall back. The first payload has a space after its comma, which must survive into
  // the fingerprint: the stored text is used as it is, not parsed and written again.
  forEachCase<Case>(
      {{R"({"id":"p1", "name":"Rice"})", SyncOperation::update, "p1", "upsert"},
       {R"({"id":"p1"})", SyncOperation::create, "p1", "upsert"},
       {R"({"id":"p1"})", SyncOperation::delete_, "p1", "delete"},
       // Without a usable id the idempotency key names the record.
       {R"({"name":"Rice"})", SyncOperation::update, "sync_t1_s1_d1_product_p1_1", "upsert"},
       {R"({"id":"  "})", SyncOperation::update, "sync_t1_s1_d1_product_p1_1", "upsert"},
       {R"({"id":7})", SyncOperation::update, "sync_t1_s1_d1_product_p1_1", "upsert"},
       {R"([1,2])", SyncOperation::update, "sync_t1_s1_d1_product_p1_1", "upsert"}},
      [](const Case& c) {
        const RemoteSyncRequest request =
            RemoteSyncRequest::fromTask(productTask(c.payload, c.operation));
        EXPECT_EQ(request.entityIdForContract(), c.entityId);
        EXPECT_EQ(request.wireOperation(), c.wireOperation);
        // Four parts joined by bars, for example product|p1|delete|{"id":"p1"} for the third case.
        EXPECT_EQ(request.requestFingerprint(),
                  "product|" + c.entityId + "|" + c.wireOperation + "|" + c.payload);
      });
  // Both fail in fromTask, before there is a request to send. The second is well-formed JSON, but
  // 1e400 is beyond the range of a double, which ends near 1.8e308.
  for (const char* payload : {"{not json", R"({"id":"p1","price":1e400})"}) {
    EXPECT_THROW(RemoteSyncRequest::fromTask(productTask(QString::fromUtf8(payload))), FormatError)
        << payload;
  }
}

TEST(RemoteSyncRequest, WritesThePushBodyInWireOrder) {
  RemoteSyncRequest request = RemoteSyncRequest::fromTask(
      productTask(QStringLiteral(R"({"id":"p1","restoredFromDeviceId":"old-d"})")));
  JsonMap body = HttpRemoteBackend::pushBody(request);
  // Vectors compare element by element, so this fixes the order of the members as well as their
  // presence.
  EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tenantId", "storeId", "branchId", "deviceId",
                                                    "idempotencyKey", "requestFingerprint",
                                                    "deviceRestoreAdoption", "mutations"}));
  EXPECT_EQ(body["deviceRestoreAdoption"], JsonMap::parse(R"({"restoredFromDeviceId":"old-d"})"));
  ASSERT_EQ(body["mutations"].size(), 1u);
  // This refers into body, which is assigned anew further down, so it must not be used after that
  // point. The size check above guards the index.
  const JsonMap& mutation = body["mutations"][0];
  EXPECT_EQ(keysOf(mutation),
            (std::vector<std::string>{"tenantId", "storeId", "branchId", "deviceId", "mutationId",
                                      "entityType", "entityId", "operation", "createdAtLocal",
                                      "payload"}));
  EXPECT_EQ(mutation["mutationId"], body["idempotencyKey"]);
  EXPECT_EQ(mutation["operation"], "upsert");
  // The payload is sent whole: restoredFromDeviceId stays in it even though it was also lifted
  // into deviceRestoreAdoption.
  EXPECT_EQ(mutation["payload"], JsonMap::parse(request.payloadJson.toStdString()));

  // Review adoption members are sent only when set; none at all, no object.
  request.restoredFromDeviceId.clear();
  request.reviewAdoptedByRole = QStringLiteral("manager");
  // payloadJson still names old-d, yet the new body has no restoredFromDeviceId in its adoption
  // object: pushBody reads the request's fields for it, not the payload.
  body = HttpRemoteBackend::pushBody(request);
  EXPECT_EQ(body["deviceRestoreAdoption"], JsonMap::parse(R"({"reviewAdoptedByRole":"manager"})"));
  request.reviewAdoptedByRole.clear();
  EXPECT_FALSE(HttpRemoteBackend::pushBody(request).contains("deviceRestoreAdoption"));
}

TEST(RemoteSyncRequest, AsksForAReceiptPageBySinceRevisionOrCursor) {
  RemotePullRequest page{.tenantId = "t1",
                         .storeId = "s1",
                         .branchId = "b1",
                         .deviceId = "d1",
                         .sinceRevision = "41",
                         .limit = 200};
  // Comparing the dumped text pins member order and types together: the revision goes out as the
  // string "41", the limit as the number 200.
  EXPECT_EQ(
      HttpRemoteBackend::receiptListBody(page).dump(),
      R"({"tenantId":"t1","storeId":"s1","branchId":"b1","deviceId":"d1","sinceRevision":"41","limit":200})");
  // sinceRevision is still "41" here; once a cursor is set it takes that member's place, and the
  // two are not sent together.
  page.cursor = QStringLiteral("c-9");
  EXPECT_EQ(
      HttpRemoteBackend::receiptListBody(page).dump(),
      R"({"tenantId":"t1","storeId":"s1","branchId":"b1","deviceId":"d1","cursor":"c-9","limit":200})");
}

TEST(CanonicalRevision, AcceptsPlainWholeNumbersAndOrdersThemBySize) {
  struct Case {
    QString text;
    bool canonical;
  };
  // Canonical means "0" by itself, or ASCII digits without a leading zero, sign, blank, point or
  // exponent. Length is no limit, as the 40-digit case shows, so a revision must not be squeezed
  // into a machine integer. The last case is a digit to Unicode but not an ASCII one.
  forEachCase<Case>({{"0", true},
                     {"7", true},
                     {"1234567890123456789012345678901234567890", true},
                     {"", false},
                     {"007", false},
                     {"00", false},
                     {" 7", false},
                     {"7 ", false},
                     {"-1", false},
                     {"+1", false},
                     {"1.0", false},
                     {"1e3", false},
                     {QString::fromUtf8("\xD9\xA3"), false}},  // an Arabic-Indic three
                    [](const Case& c) { EXPECT_EQ(isCanonicalRevision(c.text), c.canonical); });

  struct Order {
    QString left;
    QString right;
    std::strong_ordering expected;
  };
  // Plain text order would put "9" after "10", and the 20-digit and 21-digit values exceed 64
  // bits, so neither a string compare nor an integer conversion gives these results.
  forEachCase<Order>(
      {{"9", "10", std::strong_ordering::less},
       {"99999999999999999999", "100000000000000000000", std::strong_ordering::less},
       {"100000000000000000001", "100000000000000000000", std::strong_ordering::greater},
       {"42", "42", std::strong_ordering::equal},
       {"0", "1", std::strong_ordering::less}},
      [](const Order& c) { EXPECT_EQ(compareCanonicalRevisions(c.left, c.right), c.expected); });
}

TEST(JsonHttpExchange, ResolvesOperationsAgainstTheApiRootOfTheBaseAddress) {
  struct Case {
    QString base;
    QString path;
    QString expected;
  };
  // The API root is /api directly under the host. It is added when the base has no path, not
  // doubled when the base already ends in it, and replaces another path together with its query
  // and fragment: /v2/x?y=1#z leaves no trace. The operation's path may start with a slash or not.
  forEachCase<Case>(
      {{"https://cloud.example:8443", "/sync/velmorant/push",
        "https://cloud.example:8443/api/sync/velmorant/push"},
       {"https://cloud.example/api", "/offline-onboarding/provision",
        "https://cloud.example/api/offline-onboarding/provision"},
       {"https://cloud.example/v2/x?y=1#z", "auth/login", "https://cloud.example/api/auth/login"}},
      [](const Case& c) {
        EXPECT_EQ(apiEndpointUrl(QUrl(c.base), c.path).toString(), c.expected);
      });
}

TEST(JsonHttpExchange, RefusesClearTextAddressesOffThisComputerInProduction) {
  struct Case {
    QString address;
    bool allowed;
  };
  forEachCase<Case>({{"https://cloud.example/api", true},
                     {"HTTPS://cloud.example", true},
                     {"http://127.0.0.1:8080", true},
                     {"http://127.0.0.2:9000", true},
                     {"http://localhost:3000", true},
                     {"http://[::1]:3000", true},
                     {"http://cloud.example", false},
                     {"http://10.0.0.5:8080", false},
                     {"ftp://cloud.example", false}},
                    [](const Case& c) {
                      if (c.allowed) {
                        EXPECT_NO_THROW(requireSecureBackendAddress(QUrl(c.address)));
                        return;
                      }
                      try {
                        requireSecureBackendAddress(QUrl(c.address));
                        ADD_FAILURE() << "allowed";
                      } catch (const StateError& error) {
                        // The refusal has to name the host, so that whoever reads it can tell
                        // which configured address was meant.
                        EXPECT_TRUE(error.message().contains(QUrl(c.address).host()))
                            << error.what();
                      }
                    });
  try {
    requireSecureBackendAddress(QUrl(QStringLiteral("http://user:pw@cloud.example:81/api/x")));
  } catch (const StateError& error) {
    // From the whole address the expected text keeps scheme, host and port; the user name, the
    // password and the path /api/x are left out.
    EXPECT_EQ(error.message(),
              "The cloud backend address must use https in production; nothing "
              "was sent to http://cloud.example:81.");
  }
}

}  // namespace
}  // namespace velmorant
