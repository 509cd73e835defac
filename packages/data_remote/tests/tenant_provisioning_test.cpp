/*
 * Runs terminal setup from the local request to the stored result: the request is validated and
 * written as JSON, posted with an optional key header, and the answer is read into cloud ids,
 * times and a sync token. TestCloudRoutes plays a working cloud on top of a TestBackend, while
 * replaced answers and faults on the provisioning path bring in odd or failing ones. Two concerns
 * run through the tests: tokens must stay out of request bodies and stored answers, and a request
 * that breaks a rule must fail before it is sent.
 */
#include "data_remote/http_tenant_provisioning_backend.h"
#include "data_remote/remote_http_error.h"

#include "data_remote/tests/remote_test_support.h"
#include "support/fixed_clock.h"
#include "support/json_keys.h"
#include "support/table_cases.h"
#include "support/test_backend_cloud_routes.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::BackendAnswer;
using testing::BackendFault;
using testing::failureOf;
using testing::FixedClock;
using testing::forEachCase;
using testing::keysOf;
using testing::TestBackend;
using testing::TestCloudRoutes;
using testing::waitForTask;

// Used both in the requests and for the fixed clock, so times the code takes from "now" can be
// compared exactly.
const UtcDateTime kNow = UtcDateTime::fromUtcFields(2026, 3, 9, 10, 30, 0);
// A text that occurs nowhere else, so finding it in a request body means the terminal's own token
// was sent.
const QString kTerminalToken = QStringLiteral("terminal-held-secret-token");

// The shop's e-mail doubles as the owner's: the account below carries none, and the body's
// ownerAdmin takes its "email" from here.
StoreProfile shopProfile(std::optional<QString> email = QStringLiteral("owner@akosua-gold.test")) {
  return StoreProfile{.id = "local_store_1",
                      .tenantId = "local_tenant_1",
                      .branchId = "local_branch_1",
                      .deviceId = "local_device_1",
                      .name = "Akosua Gold",
                      .currencyCode = "GHS",
                      .countryCode = "GH",
                      .timeZone = "Africa/Accra",
                      .phone = "0244000000",
                      .email = std::move(email)};
}

// The PIN hash is there to be left out; a test searches the written body for "argon2id".
UserAccount owner(UserRole role = UserRole::admin) {
  return UserAccount{.id = "admin_akosua",
                     .username = "akosua",
                     .displayName = "Akosua Mensah",
                     .role = role,
                     .tenantId = "local_tenant_1",
                     .storeId = "local_store_1",
                     .branchId = "local_branch_1",
                     .deviceId = "local_device_1",
                     .pinHash = "$argon2id$digest",
                     .isActive = true};
}

// Store, terminal and owner share the same local ids, as parts of one shop. The terminal already
// holds a token so that the tests can see it being withheld.
TenantProvisioningRequest newShopRequest() {
  return TenantProvisioningRequest{
      .setupMode = DeviceSetupMode::createNewShop,
      .localTenantId = "local_tenant_1",
      .localStoreId = "local_store_1",
      .localBranchId = "local_branch_1",
      .localDeviceId = "local_device_1",
      .store = shopProfile(),
      .terminal = TerminalProfile{.deviceId = "local_device_1",
                                  .deviceLabel = "Akosua Gold main device",
                                  .provisionedAt = kNow,
                                  .cloudProvisioningStatus = CloudProvisioningStatus::syncing,
                                  .deviceSyncToken = kTerminalToken,
                                  .deviceSyncTokenIssuedAt = kNow},
      .ownerAdmin = owner(),
  };
}

// The new device id must be set both on the request and on its terminal. Clearing the e-mail and
// the owner leaves a request that would be refused in createNewShop mode.
TenantProvisioningRequest joinRequest() {
  TenantProvisioningRequest request = newShopRequest();
  request.setupMode = DeviceSetupMode::joinExistingShop;
  request.localDeviceId = "local_device_2";
  request.terminal.deviceId = "local_device_2";
  request.store.email = std::nullopt;
  request.ownerAdmin = std::nullopt;
  return request;
}

// The default key is a null string, which sends no key header.
std::unique_ptr<HttpTenantProvisioningBackend> provisioningClient(
    const TestBackend& backend, const QString& key = {},
    JsonHttpExchangeOptions options = {.stepTimeout = 12s}) {
  return std::make_unique<HttpTenantProvisioningBackend>(backend.baseUrl(), key, options);
}

TEST(TenantProvisioningRequest, WritesTheBodyInWireOrderWithoutTheTerminalsToken) {
  const JsonMap body = newShopRequest().toMap();
  EXPECT_EQ(keysOf(body),
            (std::vector<std::string>{"setupMode", "localTenantId", "localStoreId", "localBranchId",
                                      "localDeviceId", "store", "terminal", "ownerAdmin"}));
  EXPECT_EQ(body["setupMode"], "createNewShop");
  EXPECT_EQ(body["store"], shopProfile().toMap());
  // The token's value is null but its member stays: the comparison of keys below expects the same
  // members as the terminal's own map. The time of issue is passed on unchanged.
  EXPECT_EQ(body["terminal"]["deviceSyncToken"], nullptr);
  EXPECT_EQ(body["terminal"]["deviceSyncTokenIssuedAt"], kNow.toIsoString().toStdString());
  EXPECT_EQ(keysOf(body["terminal"]), keysOf(newShopRequest().terminal.toMap()));
  // The owner's id is written twice, as "id" and as "localOwnerAdminId". The PIN hash and the
  // active flag have no member here.
  EXPECT_EQ(body["ownerAdmin"], JsonMap::parse(R"({"id": "admin_akosua",
      "localOwnerAdminId": "admin_akosua", "username": "akosua", "displayName": "Akosua Mensah",
      "role": "admin", "email": "owner@akosua-gold.test", "tenantId": "local_tenant_1",
      "storeId": "local_store_1", "branchId": "local_branch_1", "deviceId": "local_device_1"})"));
  // Searching the dumped text covers each nesting level, so a secret would be found under whatever
  // key it appeared.
  EXPECT_EQ(body.dump().find(kTerminalToken.toStdString()), std::string::npos);
  EXPECT_EQ(body.dump().find("argon2id"), std::string::npos);

  // A joining terminal sends no owner and needs no e-mail.
  const JsonMap join = joinRequest().toMap();
  EXPECT_EQ(join["setupMode"], "joinExistingShop");
  EXPECT_FALSE(join.contains("ownerAdmin"));
}

TEST(TenantProvisioningRequest, RefusesANewShopWithoutAnOwnersEmailOrAnOwner) {
  const QString noEmail =
      QStringLiteral("Owner/admin email is required before cloud web portal setup can run.");
  const QString notOwner = QStringLiteral(
      "Cloud tenant provisioning owner must be an owner/admin user, not a cashier or staff-only "
      "user.");
  struct Case {
    std::optional<QString> email;
    std::optional<UserRole> role;  // none: no owner given
    // None means the request is accepted.
    std::optional<QString> error;
  };
  // An address needs text before the @, a dot in the domain and no blanks inside; blanks around it
  // are tolerated. Where the e-mail is good, the role decides: owner and admin pass, while
  // manager, cashier and a missing owner share one message.
  forEachCase<Case>({{std::nullopt, UserRole::admin, noEmail},
                     {QStringLiteral("   "), UserRole::admin, noEmail},
                     {QStringLiteral("owner@shop"), UserRole::admin, noEmail},
                     {QStringLiteral("owner shop@x.test"), UserRole::owner, noEmail},
                     {QStringLiteral("@x.test"), UserRole::owner, noEmail},
                     {QStringLiteral("owner@shop.test"), std::nullopt, notOwner},
                     {QStringLiteral("owner@shop.test"), UserRole::manager, notOwner},
                     {QStringLiteral("owner@shop.test"), UserRole::cashier, notOwner},
                     {QStringLiteral("  owner@shop.test "), UserRole::owner, std::nullopt},
                     {QStringLiteral("owner@shop.test"), UserRole::admin, std::nullopt}},
                    [&](const Case& c) {
                      TenantProvisioningRequest request = newShopRequest();
                      request.store.email = c.email;
                      request.ownerAdmin =
                          c.role ? std::optional<UserAccount>(owner(*c.role)) : std::nullopt;
                      if (!c.error) {
                        EXPECT_EQ(request.toMap()["ownerAdmin"]["email"], "owner@shop.test");
                        return;
                      }
                      TestBackend backend;
                      TestCloudRoutes cloud(backend);
                      // The refusal must arrive through the returned task. The call is evaluated
                      // before failureOf starts to catch, so an exception thrown straight from it
                      // would escape.
                      const auto failure = failureOf<StateError>(
                          provisioningClient(backend)->createTenantFromLocalOnboarding(request));
                      ASSERT_TRUE(failure);
                      EXPECT_EQ(failure->message(), *c.error);
                      EXPECT_TRUE(backend.requests().empty());  // nothing was sent
                    });
}

TEST(HttpTenantProvisioningBackend, ProvisionsANewShopAndLinksAJoiningTerminalToIt) {
  // Has to stand before the exchange, because linkedAt and the token's times are compared with
  // kNow itself.
  FixedClock clock(kNow);
  TestBackend backend;
  TestCloudRoutes cloud(backend);
  cloud.requireProvisioningKey("shop-key-1");
  // The blanks around the key are deliberate: the cloud expects "shop-key-1", and the header is
  // checked below for the trimmed form.
  const auto client = provisioningClient(backend, "  shop-key-1 ");

  const TenantProvisioningResult created =
      waitForTask(client->createTenantFromLocalOnboarding(newShopRequest()));
  // These two stop the test when the cloud recorded nothing, since the comparisons that follow
  // index the first entries.
  ASSERT_EQ(cloud.tenants().size(), 1u);
  ASSERT_EQ(cloud.devices().size(), 1u);
  EXPECT_EQ(created.cloudTenantId, cloud.tenants()[0].id);
  EXPECT_EQ(created.cloudStoreId, cloud.stores()[0].id);
  EXPECT_EQ(created.cloudBranchId, cloud.branches()[0].id);
  EXPECT_EQ(created.cloudDeviceId, cloud.devices()[0].id);
  EXPECT_EQ(created.cloudOwnerAdminId, cloud.accounts()[0].id);
  EXPECT_EQ(cloud.accounts()[0].email, "owner@akosua-gold.test");
  EXPECT_EQ(created.linkedAt, kNow);
  ASSERT_TRUE(created.deviceSyncToken);
  EXPECT_EQ(*created.deviceSyncToken, cloud.tokens()[0].token);
  EXPECT_EQ(created.deviceSyncTokenIssuedAt, kNow);
  // Thirty days after kNow, which is 2026-04-08 at 10:30 UTC.
  EXPECT_EQ(created.deviceSyncTokenExpiresAt, kNow.addDays(30));

  const auto sent = backend.requestsTo(TestCloudRoutes::kProvisionPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("x-velmorant-provisioning-key"), "shop-key-1");
  EXPECT_EQ(sent[0].header("accept"), "application/json");
  EXPECT_EQ(sent[0].header("content-type"), "application/json; charset=utf-8");
  // Provisioning is where a terminal gets its sync token, so the request carries the provisioning
  // key and no bearer token.
  EXPECT_EQ(sent[0].header("authorization"), std::nullopt);
  EXPECT_EQ(sent[0].json(), newShopRequest().toMap());

  // The joining terminal lands in the same cloud shop as a device of its own.
  const TenantProvisioningResult joined =
      waitForTask(client->createTenantFromLocalOnboarding(joinRequest()));
  EXPECT_EQ(joined.cloudTenantId, created.cloudTenantId);
  EXPECT_EQ(joined.cloudStoreId, created.cloudStoreId);
  EXPECT_EQ(joined.cloudBranchId, created.cloudBranchId);
  // The shop ids match those of the first terminal; the device id is the one that must differ.
  EXPECT_NE(joined.cloudDeviceId, created.cloudDeviceId);
  // No owner was sent, so none comes back, and the cloud still has the single account of the first
  // setup.
  EXPECT_EQ(joined.cloudOwnerAdminId, std::nullopt);
  EXPECT_EQ(cloud.accounts().size(), 1u);

  // No token crossed the wire in a request, and none is kept in the
  // answers' stored text.
  for (const auto& request : backend.requests()) {
    EXPECT_FALSE(request.body.contains(kTerminalToken.toUtf8()));
  }
  for (const auto& result : {created, joined}) {
    // The token is handed over in its own field of the result, while the stored answer text has it
    // replaced, so that text can be kept without the token in it.
    EXPECT_FALSE(result.responseBody.contains(*result.deviceSyncToken));
    EXPECT_EQ(json::decode(result.responseBody)["mapping"]["deviceSyncToken"], "redacted");
  }
}

TEST(HttpTenantProvisioningBackend, SendsTheKeyHeaderOnlyForAKeyThatIsNotBlank) {
  // A null key and a blank one are treated alike: the header is left out, not sent empty.
  forEachCase<QString>({QString(), QStringLiteral("   ")}, [](const QString& key) {
    TestBackend backend;
    TestCloudRoutes cloud(backend);
    waitForTask(
        provisioningClient(backend, key)->createTenantFromLocalOnboarding(newShopRequest()));
    EXPECT_EQ(backend.requests().at(0).header("x-velmorant-provisioning-key"), std::nullopt);
  });

  // A base address with a path of its own still posts to the API root.
  TestBackend backend;
  TestCloudRoutes cloud(backend);
  QUrl base = backend.baseUrl();
  base.setPath(QStringLiteral("/api"));
  HttpTenantProvisioningBackend client(base, QString());
  // The base already ends in /api, and the root must not be doubled to /api/api.
  EXPECT_EQ(client.provisioningUrl().path(), TestCloudRoutes::kProvisionPath);
  waitForTask(client.createTenantFromLocalOnboarding(newShopRequest()));
  EXPECT_EQ(backend.requestsTo(TestCloudRoutes::kProvisionPath).size(), 1u);
}

TEST(HttpTenantProvisioningBackend, ReadsEveryFormOfAnAnswer) {
  FixedClock clock(kNow);
  struct Case {
    const char* answer;
    QString tenant;
    // Optional, so an id of the wrong type, such as the number 5, reads as none. The four other
    // cloud ids are required and make the answer fail instead.
    std::optional<QString> owner;
    // Falls back to the clock's kNow when the answer has no linkedAt or a null one.
    UtcDateTime linkedAt;
    // The search skips unusable values: with a blank deviceSyncToken and the number 7 as
    // syncToken, it goes on to accessToken and finds "acc". A terminalSyncToken comes before the
    // access token.
    std::optional<QString> token;
    // Times are searched more strictly than tokens. A number under syncTokenIssuedAt ends the
    // search with no time although issuedAt holds a good one, whereas a null counts as absent: a
    // null syncTokenExpiresAt lets deviceSyncTokenExpiresAt supply t2.
    std::optional<UtcDateTime> issuedAt;
    std::optional<UtcDateTime> expiresAt;
  };
  // The first answer gives this same instant as 09:00 at +01:00, so offsets have to be converted
  // to UTC before comparing.
  const UtcDateTime t1 = UtcDateTime::fromUtcFields(2026, 3, 1, 8);
  const UtcDateTime t2 = UtcDateTime::fromUtcFields(2026, 4, 1, 8);
  forEachCase<Case>(
      {// Inside "mapping", with everything.
       {R"({"mapping": {"cloudTenantId": " T ", "cloudStoreId": "S", "cloudBranchId": "B",
          "cloudDeviceId": "D", "cloudOwnerAdminId": " A ", "linkedAt": "2026-03-01T09:00:00+01:00",
          "deviceSyncToken": " tok ", "syncTokenIssuedAt": "2026-03-01T08:00:00Z",
          "syncTokenExpiresAt": "2026-04-01T08:00:00Z"}, "cloudTenantId": "top"})",
        "T", "A", t1, "tok", t1, t2},
       // At the top level when "mapping" is absent or no object.
       {R"({"cloudTenantId": "top", "cloudStoreId": "S", "cloudBranchId": "B",
          "cloudDeviceId": "D", "mapping": "linked"})",
        "top", std::nullopt, kNow, std::nullopt, std::nullopt, std::nullopt},
       // Token fallbacks: a blank device token gives way to the access token.
       {R"({"cloudTenantId": "T", "cloudStoreId": "S", "cloudBranchId": "B", "cloudDeviceId": "D",
          "deviceSyncToken": "  ", "syncToken": 7, "accessToken": "acc", "cloudOwnerAdminId": 5})",
        "T", std::nullopt, kNow, "acc", std::nullopt, std::nullopt},
       {R"({"cloudTenantId": "T", "cloudStoreId": "S", "cloudBranchId": "B", "cloudDeviceId": "D",
          "terminalSyncToken": "term", "accessToken": "acc"})",
        "T", std::nullopt, kNow, "term", std::nullopt, std::nullopt},
       // Time fallbacks: the first present key decides, even when it is unusable.
       {R"({"cloudTenantId": "T", "cloudStoreId": "S", "cloudBranchId": "B", "cloudDeviceId": "D",
          "syncTokenIssuedAt": 1741000000, "issuedAt": "2026-03-01T08:00:00Z",
          "syncTokenExpiresAt": null, "deviceSyncTokenExpiresAt": "2026-04-01T08:00:00Z",
          "expiresAt": "2027-01-01T00:00:00Z"})",
        "T", std::nullopt, kNow, std::nullopt, std::nullopt, t2},
       {R"({"cloudTenantId": "T", "cloudStoreId": "S", "cloudBranchId": "B", "cloudDeviceId": "D",
          "issuedAt": "2026-03-01T08:00:00Z", "expiresAt": "not a time", "linkedAt": null})",
        "T", std::nullopt, kNow, std::nullopt, t1, std::nullopt}},
      [&](const Case& c) {
        TestBackend backend;
        // The replaced answer stands in for the cloud routes, which is why no TestCloudRoutes is
        // set up here.
        backend.setFault(TestCloudRoutes::kProvisionPath,
                         BackendFault::replaceWith(BackendAnswer::raw(200, c.answer)));
        const TenantProvisioningResult result = waitForTask(
            provisioningClient(backend)->createTenantFromLocalOnboarding(newShopRequest()));
        // When "mapping" is an object it wins over the top level, so the first case expects "T",
        // trimmed from " T ", and not "top".
        EXPECT_EQ(result.cloudTenantId, c.tenant);
        EXPECT_EQ(result.cloudStoreId, "S");
        EXPECT_EQ(result.cloudBranchId, "B");
        EXPECT_EQ(result.cloudDeviceId, "D");
        EXPECT_EQ(result.cloudOwnerAdminId, c.owner);
        EXPECT_EQ(result.linkedAt, c.linkedAt);
        EXPECT_EQ(result.deviceSyncToken, c.token);
        EXPECT_EQ(result.deviceSyncTokenIssuedAt, c.issuedAt);
        EXPECT_EQ(result.deviceSyncTokenExpiresAt, c.expiresAt);
      });
}

TEST(HttpTenantProvisioningBackend, RedactsEveryTokenOfTheStoredAnswer) {
  TestBackend backend;
  // Tokens are spread over the top level, the mapping and an object inside an array, with
  // different spellings and cases of the key, to show that redaction goes through the whole
  // answer.
  backend.setFault(TestCloudRoutes::kProvisionPath,
                   BackendFault::replaceWith(BackendAnswer::raw(200, R"({"accessToken": "a1",
        "mapping": {"cloudTenantId": "T", "cloudStoreId": "S", "cloudBranchId": "B",
          "cloudDeviceId": "D", "deviceSyncToken": "d1", "syncTokenIssuedAt": "2026-03-01T08:00:00Z",
          "refresh_token": "r1", "idToken": null},
        "sessions": [{"TOKEN": "x1", "label": "till"}]})")));
  const TenantProvisioningResult result =
      waitForTask(provisioningClient(backend)->createTenantFromLocalOnboarding(newShopRequest()));
  // The result still has the real token, taken from the mapping and not from the accessToken at
  // the top level.
  EXPECT_EQ(result.deviceSyncToken, "d1");
  // A key that merely contains the word is not enough: syncTokenIssuedAt keeps its time. A null
  // token stays null, so the text still shows that no token was given.
  EXPECT_EQ(json::decode(result.responseBody), JsonMap::parse(R"({"accessToken": "redacted",
      "mapping": {"cloudTenantId": "T", "cloudStoreId": "S", "cloudBranchId": "B",
        "cloudDeviceId": "D", "deviceSyncToken": "redacted",
        "syncTokenIssuedAt": "2026-03-01T08:00:00Z", "refresh_token": "redacted", "idToken": null},
      "sessions": [{"TOKEN": "redacted", "label": "till"}]})"));
}

TEST(HttpTenantProvisioningBackend, FailsWithTheBackendsTextOrItsOwn) {
  struct Case {
    BackendAnswer answer;
    QString message;
    // Set when the backend answered with an error status. None when the status was a success but
    // the body could not be used.
    std::optional<int> status;
  };
  // The backend's words are used when the top-level "message" is a string; a nested message, a
  // number or an HTML page gives the general text with the status. A success status with an array,
  // an empty body or a missing id fails too, and the error names the id that was blank or of the
  // wrong type.
  forEachCase<Case>(
      {{BackendAnswer::raw(
            409, R"({"message": "This shop is already linked to another cloud account."})"),
        "This shop is already linked to another cloud account.", 409},
       {BackendAnswer::raw(409, R"({"error": {"message": "duplicate"}})"),
        "Cloud tenant provisioning failed (409).", 409},
       {BackendAnswer::raw(401, R"({"message": 42})"), "Cloud tenant provisioning failed (401).",
        401},
       {BackendAnswer::raw(502, "<html>Bad gateway</html>", "text/html"),
        "Cloud tenant provisioning failed (502).", 502},
       {BackendAnswer::raw(200, "[]"), "Cloud tenant provisioning returned an invalid response.",
        std::nullopt},
       {BackendAnswer::empty(200), "Cloud tenant provisioning returned an invalid response.",
        std::nullopt},
       {BackendAnswer::raw(200, R"({"mapping": {"cloudTenantId": "T", "cloudStoreId": " ",
          "cloudBranchId": "B", "cloudDeviceId": "D"}})"),
        "Cloud tenant provisioning response omitted cloudStoreId.", std::nullopt},
       {BackendAnswer::raw(201, R"({"cloudTenantId": "T", "cloudStoreId": "S",
          "cloudBranchId": "B", "cloudDeviceId": 12})"),
        "Cloud tenant provisioning response omitted cloudDeviceId.", std::nullopt}},
      [](const Case& c) {
        TestBackend backend;
        backend.setFault(TestCloudRoutes::kProvisionPath, BackendFault::replaceWith(c.answer));
        const auto client = provisioningClient(backend);
        const auto failure =
            failureOf<RemoteHttpError>(client->createTenantFromLocalOnboarding(newShopRequest()));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->statusCode(), c.status);
        EXPECT_EQ(failure->uri(), client->provisioningUrl());
        // what() adds the address to the message, while message() stays free of it and can be
        // shown by itself.
        EXPECT_EQ(QString::fromUtf8(failure->what()),
                  c.message + " (uri: " + client->provisioningUrl().toDisplayString() + ")");
      });

  // A link time that is no date-time is a format error.
  TestBackend backend;
  // Unlike an unreadable expiry time, which just reads as none, an unreadable link time makes the
  // whole call fail.
  backend.setFault(TestCloudRoutes::kProvisionPath,
                   BackendFault::replaceWith(BackendAnswer::raw(200, R"({"cloudTenantId": "T",
      "cloudStoreId": "S", "cloudBranchId": "B", "cloudDeviceId": "D", "linkedAt": "soon"})")));
  EXPECT_TRUE(failureOf<FormatError>(
      provisioningClient(backend)->createTenantFromLocalOnboarding(newShopRequest())));
}

TEST(HttpTenantProvisioningBackend, GivesUpOnASilentBackendAndRefusesClearTextFarAway) {
  TestBackend backend;
  TestCloudRoutes cloud(backend);
  // The fault takes the place of the cloud's answer on this path, so the 200ms limit is what ends
  // the wait.
  backend.setFault(TestCloudRoutes::kProvisionPath, BackendFault::timeOut());
  const auto failure =
      failureOf<RemoteTimeoutError>(provisioningClient(backend, {}, {.stepTimeout = 200ms})
                                        ->createTenantFromLocalOnboarding(newShopRequest()));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->message().contains("timed out"));

  // The address is refused because httpsOnly is set and the host is not loopback; the error is a
  // StateError, not one of the transport errors.
  HttpTenantProvisioningBackend far(QUrl(QStringLiteral("http://cloud.example/")), "key",
                                    {.stepTimeout = 12s, .httpsOnly = true});
  const auto refused = failureOf<StateError>(far.createTenantFromLocalOnboarding(newShopRequest()));
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->message().contains("https"));

  // Loopback stays reachable in production mode.
  TestBackend local(QHostAddress(QStringLiteral("127.0.0.2")));
  TestCloudRoutes localCloud(local);
  // The options are the same as for the refused client above, and this address is plain http too;
  // the loopback host makes the difference.
  HttpTenantProvisioningBackend near(local.baseUrl(), QString(),
                                     {.stepTimeout = 12s, .httpsOnly = true});
  EXPECT_FALSE(
      waitForTask(near.createTenantFromLocalOnboarding(newShopRequest())).cloudTenantId.isEmpty());
}

}  // namespace
}  // namespace velmorant
