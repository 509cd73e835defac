/*
 * Tests how a new terminal recovers a cloud shop over HTTP, against a test backend that records
 * the requests it receives. The flow under test signs in, lists stores and branches, registers the
 * device, signs in again for that device and then downloads the baseline page by page. The tests
 * swap single answers for faulty ones and check the error type and message, and they read the
 * recorded requests to verify bodies, tokens and queries. A last test covers the check that lists
 * what still blocks a recovery.
 */
#include "data_remote/http_cloud_shop_recovery_port.h"
#include "data_remote/remote_http_error.h"

#include "data_remote/tests/remote_test_support.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "support/test_backend_cloud_routes.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::BackendAnswer;
using testing::BackendFault;
using testing::BackendRequest;
using testing::failureOf;
using testing::FixedClock;
using testing::forEachCase;
using testing::TestBackend;
using testing::TestCloudRoutes;
using testing::waitForTask;

// The expected request bodies below spell this password out inside their JSON text, so a change
// here has to be repeated there.
const QString kPassword = QStringLiteral("gold-shop-2026");

// One cloud shop: tenant "t1" with two stores, three branches and an owner.
struct CloudShop {
  // The order of these members matters: the routes refer to the backend and the port takes its
  // address, so the backend has to be built first and destroyed last.
  TestBackend backend;
  TestCloudRoutes cloud{backend};
  HttpCloudShopRecoveryPort port{backend.baseUrl()};

  CloudShop() {
    // The tenant and its first branch name "org-1", the second store and its branch name "org-2",
    // and branch "b2" names none. The sign-in test uses the difference to see which organization
    // each option gets.
    cloud.addTenant("t1", "org-1");
    cloud.addStore("t1", "s1", "Adum Gold");
    cloud.addStore("t1", "s2", "Kejetia Gold", "org-2");
    cloud.addBranch("t1", "s1", "b1", "Main counter", "org-1");
    cloud.addBranch("t1", "s1", "b2", "Back office");
    cloud.addBranch("t1", "s2", "b3", "Kejetia", "org-2");
    cloud.addAccount({.email = "owner@adum-gold.test",
                      .password = kPassword,
                      .tenantId = "t1",
                      .organizationId = "org-1"});
  }

  CloudShopRecoveryLoginResult signIn() {
    // The blanks and capitals are deliberate: the sign-in must succeed although the account is
    // stored in lower case and without blanks.
    return waitForTask(port.loadRecoveryOptions(" Owner@Adum-Gold.test ", kPassword));
  }
  // Runs the whole flow with a fresh sign-in, for tests that supply their own option and expect
  // the recovery to succeed.
  CloudShopRecoveryApplyResult recover(const CloudShopRecoveryOption& option,
                                       const QString& label = "Counter PC") {
    const CloudShopRecoveryLoginResult login = signIn();
    return waitForTask(port.approveRegisterAndDownloadBaseline(label, "local_device_new", option,
                                                               kPassword, login.session));
  }
};

// Makes an option without asking the backend for lists. The ids double as names, the organization
// keeps its default, and the key has the usual form, for example "t1:s1:b1".
CloudShopRecoveryOption option(const QString& store, const QString& branch) {
  return CloudShopRecoveryOption{.key = "t1:" + store + ":" + branch,
                                 .tenantId = "t1",
                                 .storeId = store,
                                 .branchId = branch,
                                 .storeName = store,
                                 .branchName = branch};
}

// Answers the baseline pull with the given pages in turn (the last one again
// when more are asked for).
void scriptBaseline(TestBackend& backend, std::vector<const char*> pages) {
  // The counter is shared because the handler's captures are const inside the lambda and copies of
  // the handler must go on counting together.
  auto served = std::make_shared<std::size_t>(0);
  backend.addRoute(
      "GET", TestCloudRoutes::kBaselinePullPath,
      [pages, served](const BackendRequest&) {
        // With two pages, the first three requests get pages 0, 1 and 1. The list must not be
        // empty, since size() - 1 would then wrap around to a huge index.
        const char* page = pages[std::min(*served, pages.size() - 1)];
        ++*served;
        return BackendAnswer::raw(200, page);
      },
      TestBackend::Access::open);
}

TEST(HttpCloudShopRecoveryPort, SignsInAndOffersEveryBranchOfTheAccount) {
  CloudShop shop;
  const CloudShopRecoveryLoginResult login = shop.signIn();
  EXPECT_EQ(login.session.email, "owner@adum-gold.test");
  EXPECT_EQ(login.session.tenantId, "t1");
  EXPECT_EQ(login.session.organizationId, "org-1");
  // The account is bound to a tenant but to no store, so the session leaves the store unset and
  // the options cover both stores.
  EXPECT_EQ(login.session.storeId, std::nullopt);
  EXPECT_EQ(login.session.accessToken, shop.cloud.tokens().at(0).token);
  // The values stand for key, tenant, organization, store, branch, store name and branch name.
  // Branch "b2" was added without an organization and is still expected under "org-1".
  EXPECT_EQ(login.options,
            (std::vector<CloudShopRecoveryOption>{
                {"t1:s1:b1", "t1", "org-1", "s1", "b1", "Adum Gold", "Main counter"},
                {"t1:s1:b2", "t1", "org-1", "s1", "b2", "Adum Gold", "Back office"},
                {"t1:s2:b3", "t1", "org-2", "s2", "b3", "Kejetia Gold", "Kejetia"}}));

  const auto sent = shop.backend.requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].path, TestCloudRoutes::kLoginPath);
  // The request carries the trimmed address with its capitals kept; the lower-case form in the
  // session is thus not what the terminal typed.
  EXPECT_EQ(sent[0].json(),
            JsonMap::parse(R"({"email": "Owner@Adum-Gold.test", "password": "gold-shop-2026"})"));
  // No token exists before the sign-in is answered, so this request must go out without the header
  // that both list requests carry.
  EXPECT_EQ(sent[0].header("authorization"), std::nullopt);
  EXPECT_EQ(sent[0].header("accept"), "application/json");
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(sent[i].json(), JsonMap::parse(R"({"tenantId": "t1"})"));
    EXPECT_EQ(sent[i].header("authorization"), "Bearer " + login.session.accessToken.toUtf8());
  }
  EXPECT_EQ(sent[1].path, TestCloudRoutes::kStoreListPath);
  EXPECT_EQ(sent[2].path, TestCloudRoutes::kBranchListPath);
}

// Shows how lenient the reading of the two lists is. A store or branch without a name is shown
// under its id, as with store "s2" and branch "b1" in the first case, and a list that is missing
// or of the wrong type counts as empty.
TEST(HttpCloudShopRecoveryPort, BuildsOptionsFromEveryFormOfTheLists) {
  struct Case {
    const char* context;  // the sign-in's context
    const char* stores;
    const char* branches;
    // These three lists run in parallel: entry i of each belongs to the same expected option.
    std::vector<QString> keys;
    std::vector<QString> storeNames;
    std::vector<QString> branchNames;
  };
  forEachCase<Case>(
      {// Bare arrays; "storeId" and "branchId" stand in for "id"; the later
       // store of an id names it; a branch without its store is skipped.
       {R"({"tenantId": "t1"})",
        R"([{"storeId": "s1", "name": "Old"}, {"id": "s1", "name": "Adum"}, {"name": "no id"}])",
        R"([{"branchId": "b1", "storeId": "s1"}, {"id": "b9"}, {"id": "b2", "storeId": "s2", "name": "Kej"}])",
        {"t1:s1:b1", "t1:s2:b2"},
        {"Adum", "s2"},
        {"b1", "Kej"}},
       // "records" and "data" hold the items when "items" is absent.
       {R"({"tenantId": "t1"})",
        R"({"records": [{"id": "s1", "name": "Adum"}]})",
        R"({"data": [{"id": "b1", "storeId": "s1", "name": " Main "}], "items": null})",
        {"t1:s1:b1"},
        {"Adum"},
        {"Main"}},
       // A session bound to a branch sees that branch alone.
       {R"({"tenantId": "t1", "branchId": "b2"})",
        R"({"items": []})",
        R"({"items": [{"id": "b1", "storeId": "s1"}, {"id": "b2", "storeId": "s1"}]})",
        {"t1:s1:b2"},
        {"s1"},
        {"b2"}},
       // A session bound to a store sees its branches.
       {R"({"tenantId": "t1", "storeId": "s2"})",
        R"({"items": "none"})",
        R"({"items": [{"id": "b1", "storeId": "s1"}, {"id": "b3", "storeId": "s2"}]})",
        {"t1:s2:b3"},
        {"s2"},
        {"b3"}},
       // Empty lists, but a session naming store and branch: one option.
       {R"({"tenantId": "t1", "storeId": "s4", "branchId": "b4", "organizationId": "o"})",
        R"({"items": []})",
        R"({})",
        {"t1:s4:b4"},
        {"s4"},
        {"b4"}}},
      [](const Case& c) {
        // This backend gets no cloud routes; the three faults set below supply the answers to the
        // sign-in and to both lists.
        TestBackend backend;
        // The token only has to be non-blank here. The context varies from case to case, since it
        // can narrow the options to one store or branch.
        JsonMap login = JsonMap::object();
        login["accessToken"] = "tok";
        login["context"] = JsonMap::parse(c.context);
        backend.setFault(TestCloudRoutes::kLoginPath,
                         BackendFault::replaceWith(BackendAnswer::json(200, login)));
        backend.setFault(TestCloudRoutes::kStoreListPath,
                         BackendFault::replaceWith(BackendAnswer::raw(200, c.stores)));
        backend.setFault(TestCloudRoutes::kBranchListPath,
                         BackendFault::replaceWith(BackendAnswer::raw(200, c.branches)));
        HttpCloudShopRecoveryPort port(backend.baseUrl());
        const auto result = waitForTask(port.loadRecoveryOptions("a@b.test", kPassword));
        // Splitting the options into columns lets a failed comparison show whether the key, the
        // store name or the branch name is wrong.
        std::vector<QString> keys, storeNames, branchNames;
        for (const auto& option : result.options) {
          keys.push_back(option.key);
          storeNames.push_back(option.storeName);
          branchNames.push_back(option.branchName);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(storeNames, c.storeNames);
        EXPECT_EQ(branchNames, c.branchNames);
      });
}

// Two kinds of failure are kept apart: a successful status with unusable content ends in a
// FormatError, while a refusing status ends in a RemoteHttpError that keeps the status and
// address.
TEST(HttpCloudShopRecoveryPort, RefusesASignInOrListThatCannotBeUsed) {
  struct Case {
    QString path;
    BackendAnswer answer;
    QString message;
  };
  const auto json = [](const char* text) { return BackendAnswer::raw(200, text); };
  // Item numbers in the messages count from 0, and the text says "items" even when the list came
  // under "data", as in the case with the 7. A blank token is treated like a missing one.
  forEachCase<Case>(
      {{TestCloudRoutes::kLoginPath, json(R"({"context": {"tenantId": "t1"}})"),
        "Cloud recovery response is missing accessToken."},
       {TestCloudRoutes::kLoginPath,
        json(R"({"accessToken": "  ", "context": {"tenantId": "t1"}})"),
        "Cloud recovery response is missing accessToken."},
       {TestCloudRoutes::kLoginPath, json(R"({"accessToken": "tok", "context": "t1"})"),
        "Recovery login did not return context."},
       {TestCloudRoutes::kLoginPath,
        json(R"({"accessToken": "tok", "context": {"storeId": "s1"}})"),
        "Cloud recovery response is missing tenantId."},
       {TestCloudRoutes::kLoginPath, json("[]"), "Cloud recovery response is missing accessToken."},
       {TestCloudRoutes::kStoreListPath, json(R"({"items": [{"id": "s1"}, "s2"]})"),
        "Cloud recovery response items[1] must be an object."},
       {TestCloudRoutes::kBranchListPath, json(R"({"data": [7]})"),
        "Cloud recovery response items[0] must be an object."},
       {TestCloudRoutes::kBranchListPath, json(R"({"items": [{"id": "b1"}]})"),
        "No recoverable store or branch was returned for this account."}},
      [](const Case& c) {
        // Only the path named by the case is replaced; the other requests get the shop's ordinary
        // answers, so the failure stems from that one answer.
        CloudShop shop;
        shop.backend.setFault(c.path, BackendFault::replaceWith(c.answer));
        const auto failure = failureOf<FormatError>(
            shop.port.loadRecoveryOptions("owner@adum-gold.test", kPassword));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
      });

  struct Refusal {
    BackendAnswer answer;
    QString message;
  };
  // Only a "message" member is passed on. The 500 answer has an "error" member instead and the 403
  // answer has no body, so both get the client's own sentence with the status number.
  forEachCase<Refusal>(
      {{BackendAnswer::raw(401, R"({"message": "Email or password is not correct."})"),
        "Email or password is not correct."},
       {BackendAnswer::raw(500, R"({"error": "boom"})"), "Cloud recovery failed (500)."},
       {BackendAnswer::empty(403), "Cloud recovery failed (403)."}},
      [](const Refusal& c) {
        CloudShop shop;
        shop.backend.setFault(TestCloudRoutes::kLoginPath, BackendFault::replaceWith(c.answer));
        const auto failure = failureOf<RemoteHttpError>(
            shop.port.loadRecoveryOptions("owner@adum-gold.test", kPassword));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->uri().path(), TestCloudRoutes::kLoginPath);
      });

  // A wrong password is the backend's refusal, passed on.
  CloudShop shop;
  const auto failure =
      failureOf<RemoteHttpError>(shop.port.loadRecoveryOptions("owner@adum-gold.test", "wrong"));
  ASSERT_TRUE(failure);
  // No fault is set in this part, so the status comes from the backend's own check of the
  // password.
  EXPECT_EQ(failure->statusCode(), 401);
}

TEST(HttpCloudShopRecoveryPort, RegistersTheDeviceAndDownloadsTheWholeBaseline) {
  // Has to exist before the recovery starts, because the registration and download times are
  // compared with its reading for exact equality.
  FixedClock clock(UtcDateTime::fromUtcFields(2026, 5, 2, 9));
  CloudShop shop;
  // Ten records at four to a page arrive as 4, 4 and 2, which gives the three pages expected
  // below, although each request asks for up to 500.
  shop.cloud.setBaselinePageCap(4);
  shop.cloud.addBaselineProducts("t1", "s1", "b1", 10);
  shop.cloud.addBaselineProducts("t1", "s1", "b2", 3);  // another branch's records
  const CloudShopRecoveryOption chosen = shop.signIn().options.at(0);
  // Forgets the sign-in that supplied the option. The sign-in made for the session in the next
  // statement is recorded again.
  shop.backend.clearRequests();

  const CloudShopRecoveryApplyResult result =
      waitForTask(shop.port.approveRegisterAndDownloadBaseline("  ", "local_device_new", chosen,
                                                               kPassword, shop.signIn().session));

  ASSERT_EQ(shop.cloud.devices().size(), 1u);
  const auto& device = shop.cloud.devices()[0];
  // The label passed in was blank, so the default label takes its place both at the backend and in
  // the request.
  EXPECT_EQ(device.label, "Recovered Velmorant terminal");
  EXPECT_EQ(device.localDeviceId, "local_device_new");
  EXPECT_EQ(result.cloudDeviceId, device.id);
  EXPECT_EQ(result.registeredAt, clock.now());
  // The token issued last belongs to the second sign-in, the one made for the registered device,
  // and not to the session passed in.
  EXPECT_EQ(result.deviceAccessToken, shop.cloud.tokens().back().token);
  EXPECT_EQ(shop.cloud.tokens().back().deviceId, device.id);
  ASSERT_EQ(result.baselineItems.size(), 10u);
  // The ids must run from product-1 to product-10, which proves that the pages were joined in
  // order and that no record of branch "b2" slipped in.
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(result.baselineItems[i]["entityId"], "product-" + std::to_string(i + 1));
  }
  EXPECT_EQ(result.nextRevision, "10");
  EXPECT_FALSE(result.hasMore);
  EXPECT_EQ(result.baselinePages, 3);
  EXPECT_EQ(result.downloadedAt, clock.now());

  const auto registration = shop.backend.requestsTo(TestCloudRoutes::kDeviceRegisterPath);
  ASSERT_EQ(registration.size(), 1u);
  EXPECT_EQ(registration[0].json(), JsonMap::parse(R"({"tenantId": "t1", "organizationId": "org-1",
      "storeId": "s1", "branchId": "b1", "deviceId": "local_device_new",
      "label": "Recovered Velmorant terminal"})"));
  // At least two sign-ins are recorded by now. The last one is the device's own: it names the
  // tenant and the id given at registration, and it sends the password again, which is why the
  // call needs the password beside the session.
  const auto logins = shop.backend.requestsTo(TestCloudRoutes::kLoginPath);
  EXPECT_EQ(logins.back().json(), JsonMap::parse(R"({"tenantId": "t1",
      "email": "owner@adum-gold.test", "password": "gold-shop-2026", "deviceId": ")" +
                                                 device.id.toStdString() + R"("})"));
  const auto pages = shop.backend.requestsTo(TestCloudRoutes::kBaselinePullPath);
  ASSERT_EQ(pages.size(), 3u);
  // The first page starts from revision 0. Later pages send the cursor of the page before in place
  // of sinceRevision, here "baseline-4" after four records.
  EXPECT_EQ(pages[0].query, "tenantId=t1&storeId=s1&branchId=b1&deviceId=" + device.id +
                                "&sinceRevision=0&limit=500");
  EXPECT_EQ(pages[1].query, "tenantId=t1&storeId=s1&branchId=b1&deviceId=" + device.id +
                                "&cursor=baseline-4&limit=500");
  // The baseline is fetched with the device's token; the token from the first sign-in would make
  // this comparison fail.
  EXPECT_EQ(pages[2].header("authorization"), "Bearer " + result.deviceAccessToken.toUtf8());
}

TEST(HttpCloudShopRecoveryPort, EncodesIdsAsQueryComponentsAndFallsBackToTheLocalDeviceId) {
  TestBackend backend;
  TestCloudRoutes cloud(backend);
  // Holds characters with a meaning of their own in a query. An unescaped "&" would end the value
  // early, and a bare "+" can be read as a blank.
  const QString tenant = QStringLiteral("t/1 & co+");
  cloud.addTenant(tenant);
  cloud.addStore(tenant, "s=1", "Adum");
  cloud.addBranch(tenant, "s=1", "b?1", "Main");
  cloud.addAccount({.email = "owner@adum-gold.test", .password = kPassword, .tenantId = tenant});
  cloud.addBaselineProducts(tenant, "s=1", "b?1", 2);
  // The registration answer names no id: the device goes on under its local id.
  backend.setFault(TestCloudRoutes::kDeviceRegisterPath, BackendFault::rewriteJson([](JsonMap& a) {
                     a.erase("id");
                     // A time that cannot be parsed does not fail the recovery; the clock's time
                     // is used instead, as checked below.
                     a["registeredAt"] = "not a time";
                   }));
  HttpCloudShopRecoveryPort port(backend.baseUrl());
  const auto login = waitForTask(port.loadRecoveryOptions("owner@adum-gold.test", kPassword));
  ASSERT_EQ(login.options.size(), 1u);
  // The key joins the ids as they are; the percent encoding applies only to the query.
  EXPECT_EQ(login.options[0].key, "t/1 & co+:s=1:b?1");

  FixedClock clock(UtcDateTime::fromUtcFields(2026, 5, 2, 9));
  const auto result = waitForTask(port.approveRegisterAndDownloadBaseline(
      "Till 2", "local device 9", login.options[0], kPassword, login.session));
  EXPECT_EQ(result.cloudDeviceId, "local device 9");
  EXPECT_EQ(result.registeredAt, clock.now());
  EXPECT_EQ(result.baselineItems.size(), 2u);
  const auto page = backend.requestsTo(TestCloudRoutes::kBaselinePullPath).at(0);
  // "t/1 & co+" becomes t%2F1%20%26%20co%2B: the slash, the blanks, the ampersand and the plus are
  // all escaped, and blanks turn into %20 rather than "+".
  EXPECT_EQ(page.query,
            "tenantId=t%2F1%20%26%20co%2B&storeId=s%3D1&branchId=b%3F1&deviceId=local%20device%209"
            "&sinceRevision=0&limit=500");
  // The local id also has to reach the device's sign-in, or the token would be requested for a
  // different device than the one in the baseline query.
  EXPECT_EQ(backend.requestsTo(TestCloudRoutes::kLoginPath).back().json()["deviceId"],
            "local device 9");
}

// The download must stop at the first page that contradicts itself or the page before it, so that
// no incomplete baseline passes for a whole one.
TEST(HttpCloudShopRecoveryPort, BelievesNoBaselinePageWhoseCursorOrRevisionsDoNotHold) {
  struct Case {
    std::vector<const char*> pages;
    QString message;
  };
  // A revision must be a string in plain decimal form: 3 as a number counts as missing, while
  // "07", " 7 " and "+7" are refused as not canonical. In the "did not advance" case the script
  // serves its only page twice, so the second answer repeats revision 3 and still claims more. The
  // case with 12 and 9 needs a comparison by value, because as text "12" sorts before "9".
  forEachCase<Case>(
      {{{R"({"nextRevision": "1", "hasMore": false})"},
        "Cloud recovery baseline response is missing items."},
       {{R"({"items": {"a": 1}, "nextRevision": "1", "hasMore": false})"},
        "Cloud recovery baseline response is missing items."},
       {{R"({"items": [{"revision": "1"}, []], "nextRevision": "1", "hasMore": false})"},
        "Cloud recovery response items[1] must be an object."},
       {{R"({"items": [], "hasMore": false})"}, "Cloud recovery response is missing nextRevision."},
       {{R"({"items": [], "nextRevision": "", "hasMore": false})"},
        "Cloud recovery response is missing nextRevision."},
       {{R"({"items": [], "nextRevision": 3, "hasMore": false})"},
        "Cloud recovery response is missing nextRevision."},
       {{R"({"items": [], "nextRevision": "3", "hasMore": "false"})"},
        "Cloud recovery baseline response is missing hasMore."},
       {{R"({"items": [], "nextRevision": "07", "hasMore": false})"},
        "Cloud recovery baseline response field nextRevision must be a canonical non-negative "
        "revision string."},
       {{R"({"items": [], "nextRevision": " 7 ", "hasMore": false})"},
        "Cloud recovery baseline response field nextRevision must be a canonical non-negative "
        "revision string."},
       {{R"({"items": [], "nextRevision": "3", "hasMore": true, "nextCursor": "  "})"},
        "Cloud recovery baseline response with hasMore is missing nextCursor."},
       {{R"({"items": [], "nextRevision": "3", "hasMore": true, "nextCursor": "c1"})"},
        "Cloud recovery baseline cursor did not advance."},
       {{R"({"items": [], "nextRevision": "5", "hasMore": true, "nextCursor": "c1"})",
         R"({"items": [], "nextRevision": "4", "hasMore": false})"},
        "Cloud recovery baseline cursor moved backwards."},
       {{R"({"items": [{"revision": "2"}, {"revision": "12"}], "nextRevision": "9", "hasMore": false})"},
        "Cloud recovery baseline cursor is behind returned item revisions."},
       {{R"({"items": [{"revision": "2"}, {"id": "x"}], "nextRevision": "9", "hasMore": false})"},
        "Cloud recovery baseline response is missing items[1].revision."},
       {{R"({"items": [], "nextRevision": "5", "hasMore": true, "nextCursor": "c1"})",
         R"({"items": [{"revision": "6"}, {"revision": "+7"}], "nextRevision": "9", "hasMore": false})"},
        "Cloud recovery baseline response field items[1].revision must be a canonical "
        "non-negative revision string."}},
      [](const Case& c) {
        CloudShop shop;
        // Only the baseline answers are scripted. Sign-in and registration work as usual, which is
        // why one device exists after each failure.
        scriptBaseline(shop.backend, c.pages);
        const auto failure = failureOf<FormatError>(shop.port.approveRegisterAndDownloadBaseline(
            "Till", "local_device_new", option("s1", "b1"), kPassword, shop.signIn().session));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        // The device stays registered in the cloud.
        EXPECT_EQ(shop.cloud.devices().size(), 1u);
      });

  // Revisions compare by value at any length, and an empty last page may
  // repeat the revision it was asked with.
  CloudShop shop;
  // Both revisions exceed the range of an unsigned 64-bit integer, and as text the longer one
  // would sort before the shorter. The second page may repeat the revision because it reports that
  // nothing more follows.
  scriptBaseline(
      shop.backend,
      {R"({"items": [{"revision": "99999999999999999999"}], "nextRevision": "100000000000000000000",
                      "hasMore": true, "nextCursor": "c1"})",
       R"({"items": [], "nextRevision": "100000000000000000000", "hasMore": false})"});
  const auto result = shop.recover(option("s1", "b1"));
  EXPECT_EQ(result.nextRevision, "100000000000000000000");
  EXPECT_EQ(result.baselinePages, 2);
}

TEST(HttpCloudShopRecoveryPort, StopsAtOneHundredPages) {
  struct Case {
    int items;
    std::optional<int> pages;  // none: the download fails
  };
  // With one record to a page, the number of records equals the number of pages needed. 100
  // records just fit, while with 101 the hundredth page still reports more and the download fails.
  forEachCase<Case>({{1, 1}, {100, 100}, {101, std::nullopt}}, [](const Case& c) {
    CloudShop shop;
    shop.cloud.setBaselinePageCap(1);
    shop.cloud.addBaselineProducts("t1", "s1", "b1", c.items);
    // The successful cases end inside this block; what follows applies only to the case without a
    // page count.
    if (c.pages) {
      const auto result = shop.recover(option("s1", "b1"));
      EXPECT_EQ(result.baselinePages, *c.pages);
      EXPECT_EQ(result.baselineItems.size(), static_cast<std::size_t>(c.items));
      return;
    }
    const CloudShopRecoveryLoginResult login = shop.signIn();
    const auto failure = failureOf<FormatError>(shop.port.approveRegisterAndDownloadBaseline(
        "Till", "local_device_new", option("s1", "b1"), kPassword, login.session));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(),
              "Cloud recovery baseline exceeded 100 page(s) before completion.");
    // The limit is checked before another page is requested, so the backend sees exactly 100
    // requests and not 101.
    EXPECT_EQ(shop.backend.requestsTo(TestCloudRoutes::kBaselinePullPath).size(), 100u);
  });
}

TEST(HttpCloudShopRecoveryPort, PassesOnTheBackendsFailuresAndRefusesClearTextFarAway) {
  {
    CloudShop shop;
    // The fault affects the baseline alone, so sign-in and registration succeed first and the 503
    // reaches the caller from the last step of the flow.
    shop.backend.setFault(TestCloudRoutes::kBaselinePullPath,
                          BackendFault::replaceWith(BackendAnswer::raw(
                              503, R"({"message": "Baseline is being rebuilt."})")));
    const auto login = shop.signIn();
    const auto failure = failureOf<RemoteHttpError>(shop.port.approveRegisterAndDownloadBaseline(
        "Till", "local_device_new", login.options[0], kPassword, login.session));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Baseline is being rebuilt.");
    EXPECT_EQ(failure->statusCode(), 503);
  }
  {
    CloudShop shop;
    shop.backend.setFault(TestCloudRoutes::kStoreListPath, BackendFault::timeOut());
    // A second port on the same backend, with a limit of 200 milliseconds for each step, so that
    // the unanswered store list fails quickly.
    HttpCloudShopRecoveryPort impatient(shop.backend.baseUrl(), {.stepTimeout = 200ms});
    EXPECT_TRUE(failureOf<RemoteTimeoutError>(
        impatient.loadRecoveryOptions("owner@adum-gold.test", kPassword)));
  }
  // Building the port with a clear-text address is accepted even with httpsOnly set; the refusal
  // comes from the first call, as a StateError and not as a failed request.
  HttpCloudShopRecoveryPort far(QUrl(QStringLiteral("http://cloud.example/")),
                                {.stepTimeout = 12s, .httpsOnly = true});
  const auto refused =
      failureOf<StateError>(far.loadRecoveryOptions("owner@adum-gold.test", kPassword));
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->message().contains("https"));
}

// The reasons come in a fixed order: local id, registration, complete baseline, page count. All
// that apply are listed, not just the first.
TEST(VelmorantCloudRecoveryPreflight, ListsEveryMissingConditionInOrder) {
  struct Case {
    bool complete;
    int pages;
    bool registered;
    bool localId;
    QStringList reasons;
  };
  // Page counts from 1 to 100 are valid, so 0 and 101 test both sides of the range. An incomplete
  // baseline with 3 pages gives no page count reason, because the two conditions are judged
  // separately.
  forEachCase<Case>({{true, 1, true, true, {}},
                     {true, 100, true, true, {}},
                     {true, 0, true, true, {"cloud_baseline_page_count_invalid"}},
                     {true, 101, true, true, {"cloud_baseline_page_count_invalid"}},
                     {false,
                      3,
                      true,
                      false,
                      {"new_local_device_id_required", "complete_cloud_baseline_required"}},
                     {false,
                      -1,
                      false,
                      false,
                      {"new_local_device_id_required", "cloud_device_registration_required",
                       "complete_cloud_baseline_required", "cloud_baseline_page_count_invalid"}}},
                    [](const Case& c) {
                      // The arguments follow the order of the case's fields, which differs from
                      // the order of the reasons; two adjacent flags swapped by mistake would
                      // still compile.
                      const auto preflight = evaluateVelmorantCloudRecoveryPreflight(
                          c.complete, c.pages, c.registered, c.localId);
                      EXPECT_EQ(preflight.blockingReasons, c.reasons);
                      // Being ready means exactly that no reason is left, so the two results can
                      // never disagree in these cases.
                      EXPECT_EQ(preflight.isReady, c.reasons.isEmpty());
                    });
}

}  // namespace
}  // namespace velmorant
