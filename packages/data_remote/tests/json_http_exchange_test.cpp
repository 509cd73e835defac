/*
 * Pushes a product change through the HTTP client to a TestBackend and checks what the caller gets
 * when the answer is late, cut off or unreadable. Faults are set on the push path before the
 * client sends, and failureOf or waitForTask then runs the returned task to its end. The backend's
 * receipts tell whether the change was applied even though the push failed. The last test calls
 * exchangeJson directly, without the push client.
 */
#include "data_remote/http_remote_backend.h"
#include "data_remote/json_http_client.h"
#include "data_remote/remote_errors.h"

#include "data_remote/tests/remote_test_support.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::BackendAnswer;
using testing::BackendFault;
using testing::clientFor;
using testing::failureOf;
using testing::productRequest;
using testing::productTask;
using testing::TestBackend;
using testing::waitForTask;

TEST(JsonHttpExchange, BoundsEachStepOnItsOwn) {
  struct Case {
    BackendFault fault;
    QString step;
  };
  for (const Case& c : {Case{BackendFault::timeOut(), "waiting for the answer"},
                        Case{BackendFault::stallInBody(), "reading the answer"}}) {
    SCOPED_TRACE(c.step.toStdString());
    TestBackend backend;
    backend.setFault(TestBackend::kPushPath, c.fault);
    const auto client = clientFor(backend, {.stepTimeout = 200ms});
    const auto failure = failureOf<RemoteTimeoutError>(client->push(productRequest()));
    ASSERT_TRUE(failure);
    // The limit is given in milliseconds but reported in seconds, so 200ms reads "0.2 s", and the
    // ending names the step that ran out of time.
    EXPECT_EQ(failure->message(), "Remote request timed out after 0.2 s while " + c.step + ".");
    EXPECT_EQ(failure->uri(), client->pushUrl());
    // The backend applied the change; only its answer was lost.
    EXPECT_EQ(backend.sync().receipts().size(), 1u);
  }

  // A slow answer within every step's limit is taken.
  TestBackend backend;
  backend.setFault(TestBackend::kPushPath, BackendFault::delay(50ms));
  EXPECT_EQ(waitForTask(clientFor(backend, {.stepTimeout = 5s})->push(productRequest())).statusCode,
            200);
}

TEST(JsonHttpExchange, ReportsBrokenConnectionsAndUnreadableBodiesAsTransportErrors) {
  {
    TestBackend backend;
    // Dropping the connection before handling is what keeps the receipts empty below; in the
    // timeout cases above the change was applied.
    backend.setFault(TestBackend::kPushPath, BackendFault::dropConnection().beforeHandling());
    const auto failure =
        failureOf<RemoteTransportError>(clientFor(backend)->push(productRequest()));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message().startsWith("Remote request failed: ")) << failure->what();
    EXPECT_TRUE(backend.sync().receipts().empty());
  }
  {
    TestBackend backend;
    backend.setFault(TestBackend::kPushPath,
                     BackendFault::replaceWith(BackendAnswer::nonUtf8Body()));
    const auto failure =
        failureOf<RemoteTransportError>(clientFor(backend)->push(productRequest()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "Remote response body is not valid UTF-8.");
  }
  {
    QUrl closed;
    {
      // The address is read while this backend lives; the end of the scope destroys it, so the
      // push below goes to an address whose backend is gone.
      TestBackend gone;
      closed = gone.baseUrl();
    }
    HttpRemoteBackend client(closed, testing::syncHeaders());
    const auto failure = failureOf<RemoteTransportError>(client.push(productRequest()));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->displayText().contains(remoteUriText(client.pushUrl())))
        << failure->what();
  }
}

TEST(JsonHttpExchange, LetsARequestOutliveItsClient) {
  TestBackend backend;
  backend.setFault(TestBackend::kPushPath, BackendFault::delay(20ms));
  auto client = clientFor(backend);
  // The push has to be started before the reset, and the 20ms delay keeps its answer outstanding
  // while the client is destroyed.
  auto push = client->push(productRequest());
  client.reset();  // the runtime scope was rebuilt while the push was under way
  EXPECT_EQ(waitForTask(std::move(push)).statusCode, 200);
}

TEST(JsonHttpExchange, ServesAnyRouteAndReturnsEveryStatusWithItsBody) {
  TestBackend backend;
  backend.addRoute(
      "GET", "/api/domain/stores/list",
      [](const testing::BackendRequest& request) {
        EXPECT_EQ(request.query, "tenantId=t1");
        return BackendAnswer::json(200, JsonMap::parse(R"([{"id": "s1"}])"), {{"x-page", "1"}});
      },
      TestBackend::Access::open);
  const auto network = std::make_shared<QNetworkAccessManager>();
  QUrl url = apiEndpointUrl(backend.baseUrl(), "domain/stores/list");
  url.setQuery(QStringLiteral("tenantId=t1"));
  const JsonHttpResponse list = waitForTask(
      exchangeJson(network, {.method = "GET", .url = url, .headers = {}}, {.stepTimeout = 5s}));
  EXPECT_TRUE(list.isSuccess());
  EXPECT_EQ(list.json, JsonMap::parse(R"([{"id": "s1"}])"));
  // object() gives a null pointer because this body is an array, although the exchange itself
  // succeeded.
  EXPECT_EQ(list.object(), nullptr);
  // The route sent the name as "x-page", so the lookup must ignore case.
  EXPECT_EQ(list.header("X-Page"), "1");

  // A 404 comes back as an ordinary response instead of an exception, so callers of exchangeJson
  // must look at the status themselves.
  const JsonHttpResponse missing = waitForTask(exchangeJson(
      network, {.url = apiEndpointUrl(backend.baseUrl(), "/nowhere"), .body = "{}"}, {}));
  EXPECT_EQ(missing.statusCode, 404);
  EXPECT_FALSE(missing.json);
  EXPECT_EQ(backend.requests().back().path, "/api/nowhere");
}

}  // namespace
}  // namespace velmorant
