#pragma once

#include "core_domain/json_map.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace velmorant::testing {

using BackendHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Runs the test's event loop until `task` ends and returns its result, or
// throws what it threw (QCoro::waitFor alone would wait for ever on a task
// that throws).
template <typename T>
T waitForTask(QCoro::Task<T>&& task) {
  using Outcome =
      std::variant<std::monostate, std::conditional_t<std::is_void_v<T>, std::monostate, T>,
                   std::exception_ptr>;
  Outcome outcome;
  const auto run = [](QCoro::Task<T> inner, Outcome& out) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(inner);
        out.template emplace<1>();
      } else {
        out.template emplace<1>(co_await std::move(inner));
      }
    } catch (...) {
      out.template emplace<2>(std::current_exception());
    }
  };
  QCoro::waitFor(run(std::move(task), outcome));
  if (auto* error = std::get_if<2>(&outcome)) std::rethrow_exception(*error);
  if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(outcome));
}

// One request as the test backend received it.
struct BackendRequest {
  QByteArray method{};
  QString path{};            // without the query
  QString query{};           // without the "?"
  BackendHeaders headers{};  // names in lower case
  QByteArray body{};

  std::optional<QByteArray> header(const QByteArray& lowerCaseName) const;
  // The body decoded; a discarded value when it is not JSON.
  JsonMap json() const;
};

// The bytes of one answer. Content-Length is always added; the other headers
// are written as given.
struct BackendAnswer {
  int status = 200;
  QByteArray body{};
  BackendHeaders headers{};

  static BackendAnswer json(int status, const JsonMap& body, BackendHeaders headers = {});
  static BackendAnswer raw(int status, QByteArray body,
                           QByteArray contentType = QByteArrayLiteral("application/json"));
  static BackendAnswer empty(int status);
  // {"error": {"code", "message", "retryable" (only when given)}}.
  static BackendAnswer error(int status, const QString& code, const QString& message,
                             std::optional<bool> retryable = std::nullopt);
  static BackendAnswer malformedJson(int status = 200);
  static BackendAnswer nonUtf8Body(int status = 200);
};

// A fault of one route. By default the route still handles the request (the
// backend's state changes) and only its answer is delayed, lost or changed;
// beforeHandling() makes the backend fail before it handles anything.
struct BackendFault {
  enum class Kind { delay, timeOut, stallInBody, dropConnection, replaceAnswer, rewriteAnswer };

  Kind kind = Kind::delay;
  std::chrono::milliseconds wait{0};
  BackendAnswer answer{};
  std::function<void(JsonMap&)> rewrite{};
  bool handleFirst = true;
  int remaining = -1;  // requests it still applies to; -1 for every one

  // Answers after `wait`.
  static BackendFault delay(std::chrono::milliseconds wait);
  // Reads the request and never answers.
  static BackendFault timeOut();
  // Sends the status, the headers and half of the body, then nothing more.
  static BackendFault stallInBody();
  // Closes the connection instead of answering.
  static BackendFault dropConnection();
  // Answers this instead; the route does not run.
  static BackendFault replaceWith(BackendAnswer answer);
  // Lets the route answer, then changes its JSON body (non-canonical
  // revisions, cursors that do not advance, foreign receipts...).
  static BackendFault rewriteJson(std::function<void(JsonMap&)> rewrite);

  // Applies only to the next `count` requests of the route.
  BackendFault times(int count) const;
  // The route does not run (for time-outs and dropped connections).
  BackendFault beforeHandling() const;
};

// The sync side of the backend: receipts kept per device scope with a
// revision counter, and pushes deduplicated by idempotency key within the
// tenant (a repeated change gets its first receipt back as DUPLICATE; the
// same key with another request fingerprint is refused for good, whatever
// record it names).
class TestSyncLedger {
 public:
  // Every receipt in the order it was made; "revision" is a text.
  const std::vector<JsonMap>& receipts() const { return m_receipts; }
  // Every applied mutation (the pushed "mutations" entry), in order.
  const std::vector<JsonMap>& appliedMutations() const;
  std::uint64_t revision() const { return m_revision; }

  // Stores a receipt made by the test (of another device, say); it gets the
  // next revision and, when it has none, a receipt id. Returns it as stored.
  JsonMap addReceipt(JsonMap receipt);

  BackendAnswer push(const BackendRequest& request);
  BackendAnswer listReceipts(const BackendRequest& request);

 private:
  std::vector<JsonMap> m_receipts;
  // A push is checked without building its payload; the bodies of the
  // applied ones are decoded when a test asks for the mutations.
  std::vector<QByteArray> m_appliedBodies;
  mutable std::vector<JsonMap> m_mutations;
  // Receipt positions by tenant and idempotency key.
  std::map<std::pair<std::string, std::string>, std::size_t> m_byKey;
  std::uint64_t m_revision = 0;
};

// A cloud backend for tests: one HTTP/1.1 server on a loopback address of the
// test's choosing (127.0.0.1 by default) and a free port, served by the
// test's own event loop (await the client with QCoro::waitFor). It keeps a
// route table; every route can be given faults, and every request is logged.
//
//   TestBackend backend;                       // serves the sync routes
//   backend.setFault(TestBackend::kPushPath, BackendFault::timeOut().times(1));
//   HttpRemoteBackend client(backend.baseUrl(), {{"authorization", backend.bearerHeader()}});
//   ... QCoro::waitFor(client.push(request)) ...
//   EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), 1u);
//
// Further exchanges are added with addRoute; a route that needs the bearer
// token answers 401 with {"error": {"code": "invalid_access_token"}} without it.
class TestBackend {
 public:
  static inline const QString kPushPath = QStringLiteral("/api/sync/velmorant/push");
  static inline const QString kReceiptListPath =
      QStringLiteral("/api/sync/velmorant/receipts/list");
  static inline const QString kDefaultToken = QStringLiteral("test-sync-token");

  enum class Access { open, bearer };
  using Handler = std::function<BackendAnswer(const BackendRequest&)>;

  explicit TestBackend(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
  ~TestBackend();
  TestBackend(const TestBackend&) = delete;
  TestBackend& operator=(const TestBackend&) = delete;

  // "http://<address>:<port>".
  QUrl baseUrl() const;
  quint16 port() const;

  void addRoute(const QByteArray& method, const QString& path, Handler handler,
                Access access = Access::bearer);
  void setFault(const QString& path, BackendFault fault);
  void clearFaults();

  // Bearer tokens the routes accept; kDefaultToken from the start.
  void acceptToken(const QString& token);
  void revokeTokens();
  // "Bearer " and the default token.
  QString bearerHeader() const;

  const std::vector<BackendRequest>& requests() const { return m_requests; }
  std::vector<BackendRequest> requestsTo(const QString& path) const;
  void clearRequests() { m_requests.clear(); }

  TestSyncLedger& sync() { return m_sync; }
  const TestSyncLedger& sync() const { return m_sync; }

  // Faults drawn per request, for long runs through an unreliable backend:
  // the source is asked for every request to `path` that no fault of
  // setFault applies to, and may give that request a fault or none. An
  // empty source removes it.
  using FaultSource = std::function<std::optional<BackendFault>(const BackendRequest&)>;
  void setFaultSource(const QString& path, FaultSource source);

 private:
  struct Route {
    Handler handler;
    Access access;
  };
  struct Connection {
    QByteArray buffer;
    bool answering = false;  // an answer is on its way; later requests wait
    bool stalled = false;    // the backend went silent on this connection
  };

  void onReadable(QTcpSocket* socket);
  void serveNext(QTcpSocket* socket);
  void handle(QTcpSocket* socket, BackendRequest request);
  std::optional<BackendFault> takeFault(const QString& path);
  std::optional<BackendFault> faultFor(const BackendRequest& request);
  BackendAnswer answerFor(const BackendRequest& request);
  void write(QTcpSocket* socket, const BackendAnswer& answer, bool wholeBody = true);
  void forget(QTcpSocket* socket);

  std::unique_ptr<QTcpServer> m_server;
  QHostAddress m_address;
  std::map<std::pair<QByteArray, QString>, Route> m_routes;
  std::map<QString, BackendFault> m_faults;
  std::map<QTcpSocket*, Connection> m_connections;
  std::set<QString> m_tokens;
  std::vector<BackendRequest> m_requests;
  TestSyncLedger m_sync;
  std::map<QString, FaultSource> m_faultSources;
};

}  // namespace velmorant::testing
