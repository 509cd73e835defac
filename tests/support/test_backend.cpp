/*
 * Answers HTTP requests on a free port, from a sync ledger kept in memory and from routes that
 * tests add. Bytes gather in a buffer per connection; complete requests are cut off one at a time,
 * recorded, matched with a fault and a route, and answered. Faults change, delay or withhold the
 * answer, and can do so with or without the route having run. The ledger gives its receipts rising
 * revisions, which its paging builds on. It all runs on signals and timers, so nothing is answered
 * unless the event loop runs.
 */
#include "support/test_backend.h"

#include "core_domain/utc_date_time.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace velmorant::testing {

namespace {

QByteArray encode(const JsonMap& value) {
  const std::string text = value.dump();
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray backendReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Null stands alike for a missing key, a value of another kind and a map that is no object. The
// pointer leads into the map, so it must not be used after the map changes or ends.
const std::string* textEntry(const JsonMap& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// Takes plain decimal text that fits 64 bits, in its one usual spelling: 0 and 12 pass, while 007,
// -1 and an empty text do not. In 12a the parse stops before the a, so the end check refuses it.
std::optional<std::uint64_t> revisionOf(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

BackendAnswer badRequest(const QString& message) {
  return BackendAnswer::error(400, QStringLiteral("invalid_request"), message, false);
}

constexpr std::string_view kCursorPrefix = "cursor-";

// Loopback segments are never full-sized, so the kernel would hold back the
// acknowledgement of a large request's first part for up to 40 ms while the
// client waits for it before sending the rest. Real backends see full-sized
// segments; the test backend acknowledges at once so that it does not add
// that wait to every large request. Linux only; elsewhere nothing changes.
void acknowledgeAtOnce(QTcpSocket* socket) {
#ifdef __linux__
  const int on = 1;
  ::setsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on,
               sizeof on);
#else
  (void)socket;
#endif
}

// Reads a push body as the decoder would, keeping only what the ledger
// checks: the body's top-level texts, its "mutations" list and the texts of
// the list's one entry, and whether that entry's payload is an object. The
// payload itself (the bulk of the body) is passed over without being built.
// A key given twice counts with its last value, as in the decoded map.
class PushBodyReader : public nlohmann::json_sax<JsonMap> {
 public:
  bool isObject() const { return m_isObject; }
  bool hasOneMutationObject() const { return m_mutationCount == 1 && m_firstMutationIsObject; }
  bool hasObjectPayload() const { return m_payloadIsObject; }
  // A top-level entry when it is a text; null otherwise.
  const std::string* text(const char* key) const { return find(m_texts, key); }
  // An entry of the one mutation when it is a text; null otherwise.
  const std::string* mutationText(const char* key) const { return find(m_mutationTexts, key); }

  // Every scalar but a text is noted as null, so a later number under the same key hides an
  // earlier text, as it would in the decoded map.
  bool null() override { return scalar(nullptr); }
  bool boolean(bool) override { return scalar(nullptr); }
  bool number_integer(number_integer_t) override { return scalar(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
  bool binary(binary_t&) override { return scalar(nullptr); }
  bool string(string_t& value) override { return scalar(&value); }

  bool start_object(std::size_t) override {
    beginValue(Kind::object);
    return true;
  }
  bool start_array(std::size_t) override {
    beginValue(Kind::array);
    return true;
  }
  bool key(string_t& value) override {
    m_frames.back().key = std::move(value);
    return true;
  }
  bool end_object() override {
    m_frames.pop_back();
    return true;
  }
  bool end_array() override {
    m_frames.pop_back();
    return true;
  }
  // False stops the parse and makes sax_parse() return false, which push() answers with 400.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Kind { object, array };
  enum class Role { body, mutations, mutation, other };
  struct Frame {
    Role role;
    std::string key;  // of the entry being read, in an object
  };
  using Texts = std::vector<std::pair<std::string, std::optional<std::string>>>;

  static const std::string* find(const Texts& texts, const char* key) {
    // Searched from the back so that the last of several equal keys decides, even when its value
    // is no text and the answer is null.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
      if (it->first == key) return it->second ? &*it->second : nullptr;
    }
    return nullptr;
  }

  // Notes a value (a text, or null for any other kind) where it stands.
  void note(const std::string* value, bool object) {
    if (m_frames.empty()) return;
    Frame& frame = m_frames.back();
    switch (frame.role) {
      case Role::body:
        // A second mutations key replaces the first, so all that was learned from the earlier list
        // is forgotten.
        if (frame.key == "mutations") {
          m_mutationCount = 0;
          m_firstMutationIsObject = false;
          m_mutationTexts.clear();
          m_payloadIsObject = false;
        }
        m_texts.emplace_back(frame.key, value ? std::optional(*value) : std::nullopt);
        break;
      case Role::mutations:
        if (++m_mutationCount == 1) m_firstMutationIsObject = object;
        break;
      case Role::mutation:
        if (frame.key == "payload") m_payloadIsObject = object;
        m_mutationTexts.emplace_back(frame.key, value ? std::optional(*value) : std::nullopt);
        break;
      case Role::other:
        break;
    }
  }

  bool scalar(const std::string* value) {
    // A body that is a bare scalar such as 5 ends here with m_isObject still false, and push()
    // refuses it.
    if (m_frames.empty() && !m_started) m_started = true;
    note(value, false);
    return true;
  }

  // In {"mutations": [{"mutationId": "k", "payload": {"mutationId": "z"}}]} the outer object gets
  // the role body, the list mutations, its first object mutation, and the payload other. So k is
  // kept while z is passed over.
  void beginValue(Kind kind) {
    const bool top = m_frames.empty() && !m_started;
    m_started = true;
    Role role = Role::other;
    if (top) {
      m_isObject = kind == Kind::object;
      role = m_isObject ? Role::body : Role::other;
    } else {
      const Frame& outer = m_frames.back();
      if (outer.role == Role::body && outer.key == "mutations" && kind == Kind::array) {
        role = Role::mutations;
      } else if (outer.role == Role::mutations && kind == Kind::object && m_mutationCount == 0) {
        role = Role::mutation;
      }
      // Noted once the role is chosen, since note() raises m_mutationCount and only the entry that
      // finds it at 0 is the mutation. The new frame is pushed after that, so the note lands in
      // the outer one.
      note(nullptr, kind == Kind::object);
    }
    m_frames.push_back(Frame{role, {}});
  }

  std::vector<Frame> m_frames;
  bool m_started = false;
  bool m_isObject = false;
  Texts m_texts;
  std::size_t m_mutationCount = 0;
  bool m_firstMutationIsObject = false;
  Texts m_mutationTexts;
  bool m_payloadIsObject = false;
};

}  // namespace

// Names are stored in lower case by serveNext(), so the name asked for must be too. With a
// repeated header the first one counts.
std::optional<QByteArray> BackendRequest::header(const QByteArray& lowerCaseName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerCaseName) return value;
  }
  return std::nullopt;
}

// Bad JSON gives a discarded value instead of an exception; is_object() is false on it, which is
// how listReceipts() refuses it.
JsonMap BackendRequest::json() const {
  return JsonMap::parse(body.cbegin(), body.cend(), nullptr, false);
}

BackendAnswer BackendAnswer::json(int status, const JsonMap& body, BackendHeaders headers) {
  headers.prepend({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
  return BackendAnswer{status, encode(body), std::move(headers)};
}

BackendAnswer BackendAnswer::raw(int status, QByteArray body, QByteArray contentType) {
  return BackendAnswer{status, std::move(body), {{QByteArrayLiteral("Content-Type"), contentType}}};
}

BackendAnswer BackendAnswer::empty(int status) { return BackendAnswer{status, {}, {}}; }

BackendAnswer BackendAnswer::error(int status, const QString& code, const QString& message,
                                   std::optional<bool> retryable) {
  JsonMap error = JsonMap::object();
  error["code"] = code.toStdString();
  error["message"] = message.toStdString();
  if (retryable) error["retryable"] = *retryable;
  JsonMap body = JsonMap::object();
  body["error"] = std::move(error);
  return json(status, body);
}

// The text breaks off after a colon, but Content-Length fits what is sent, so the client gets a
// whole HTTP answer with broken JSON in it.
BackendAnswer BackendAnswer::malformedJson(int status) {
  return raw(status, QByteArrayLiteral("{\"receipt\": {\"receiptId\": "));
}

// In UTF-8 the byte 0xE9 opens a character of three bytes, but a closing quote follows it, so the
// body cannot be decoded.
BackendAnswer BackendAnswer::nonUtf8Body(int status) {
  return raw(status, QByteArrayLiteral("{\"receipt\": \"caf\xe9\"}"));
}

BackendFault BackendFault::delay(std::chrono::milliseconds wait) {
  BackendFault fault;
  fault.kind = Kind::delay;
  fault.wait = wait;
  return fault;
}

BackendFault BackendFault::timeOut() {
  BackendFault fault;
  fault.kind = Kind::timeOut;
  return fault;
}

BackendFault BackendFault::stallInBody() {
  BackendFault fault;
  fault.kind = Kind::stallInBody;
  return fault;
}

BackendFault BackendFault::dropConnection() {
  BackendFault fault;
  fault.kind = Kind::dropConnection;
  return fault;
}

BackendFault BackendFault::replaceWith(BackendAnswer answer) {
  BackendFault fault;
  fault.kind = Kind::replaceAnswer;
  fault.answer = std::move(answer);
  // The route is not run, so a replaced push leaves the ledger untouched.
  fault.handleFirst = false;
  return fault;
}

BackendFault BackendFault::rewriteJson(std::function<void(JsonMap&)> rewrite) {
  BackendFault fault;
  fault.kind = Kind::rewriteAnswer;
  fault.rewrite = std::move(rewrite);
  return fault;
}

BackendFault BackendFault::times(int count) const {
  BackendFault copy = *this;
  copy.remaining = count;
  return copy;
}

// With this the route never sees the request. For a dropped push, that is the difference between a
// ledger that has not applied it and one that has while the client does not know.
BackendFault BackendFault::beforeHandling() const {
  BackendFault copy = *this;
  copy.handleFirst = false;
  return copy;
}

// --- sync ledger ----------------------------------------------------------

JsonMap TestSyncLedger::addReceipt(JsonMap receipt) {
  // Raised before use and never lowered, so m_receipts stays in order of revision, as the paging
  // in listReceipts() needs.
  ++m_revision;
  if (!receipt.contains("receiptId")) receipt["receiptId"] = "rcpt-" + std::to_string(m_revision);
  receipt["revision"] = std::to_string(m_revision);
  const std::string* tenant = textEntry(receipt, "tenantId");
  const std::string* key = textEntry(receipt, "idempotencyKey");
  // Holds a position, not a pointer, because m_receipts may move its elements as it grows. The
  // size before the push_back is the new receipt's place. For a known key emplace() keeps the
  // first receipt.
  if (tenant && key) m_byKey.emplace(std::make_pair(*tenant, *key), m_receipts.size());
  m_receipts.push_back(receipt);
  return receipt;
}

const std::vector<JsonMap>& TestSyncLedger::appliedMutations() const {
  // Bodies are decoded here on first demand, not in push(), and m_mutations keeps step with
  // m_appliedBodies by position. With 3 bodies and 1 decoded, those at positions 1 and 2 are read
  // now.
  while (m_mutations.size() < m_appliedBodies.size()) {
    const QByteArray& body = m_appliedBodies[m_mutations.size()];
    JsonMap decoded = JsonMap::parse(body.cbegin(), body.cend());
    m_mutations.push_back(std::move(decoded["mutations"][0]));
  }
  return m_mutations;
}

// Checks the shape first, then the idempotency key, and only then writes, so a refused or repeated
// request changes nothing in the ledger.
BackendAnswer TestSyncLedger::push(const BackendRequest& request) {
  PushBodyReader body;
  if (!JsonMap::sax_parse(request.body.cbegin(), request.body.cend(), &body) || !body.isObject()) {
    return badRequest(QStringLiteral("Push body must be a JSON object."));
  }
  for (const char* key :
       {"tenantId", "storeId", "branchId", "deviceId", "idempotencyKey", "requestFingerprint"}) {
    if (!body.text(key) || body.text(key)->empty()) {
      return badRequest(QStringLiteral("Push body needs %1.").arg(QLatin1String(key)));
    }
  }
  if (!body.hasOneMutationObject()) {
    return badRequest(QStringLiteral("Push body needs exactly one mutation."));
  }
  const std::string& key = *body.text("idempotencyKey");
  const std::string& fingerprint = *body.text("requestFingerprint");
  if (!body.mutationText("mutationId") || *body.mutationText("mutationId") != key) {
    return badRequest(QStringLiteral("The mutation id must be the idempotency key."));
  }
  const std::string* operation = body.mutationText("operation");
  if (!body.mutationText("entityType") || !body.mutationText("entityId") || !operation ||
      (*operation != "upsert" && *operation != "delete") || !body.hasObjectPayload()) {
    return badRequest(
        QStringLiteral("The mutation needs entityType, entityId, operation and "
                       "an object payload."));
  }

  const auto receiptHeader = [](const JsonMap& receipt) {
    return BackendHeaders{{QByteArrayLiteral("x-sync-receipt-id"),
                           QByteArray::fromStdString(receipt["receiptId"].get<std::string>())}};
  };
  // The key counts within its tenant, so two tenants may use the same one without meeting.
  if (auto known = m_byKey.find({*body.text("tenantId"), key}); known != m_byKey.end()) {
    const JsonMap& receipt = m_receipts[known->second];
    if (*textEntry(receipt, "requestFingerprint") != fingerprint) {
      return BackendAnswer::error(409, QStringLiteral("idempotency_key_reused"),
                                  QStringLiteral("This idempotency key was used for another "
                                                 "request."),
                                  false);
    }
    // A copy, so the stored receipt keeps its own status. Id and revision are those of the first
    // push, and no body is added to the applied ones.
    JsonMap duplicate = receipt;
    duplicate["status"] = "DUPLICATE";
    JsonMap answer = JsonMap::object();
    answer["receipt"] = duplicate;
    return BackendAnswer::json(200, answer, receiptHeader(duplicate));
  }

  JsonMap receipt = JsonMap::object();
  for (const char* scopeKey : {"tenantId", "storeId", "branchId", "deviceId"}) {
    receipt[scopeKey] = *body.text(scopeKey);
  }
  receipt["idempotencyKey"] = key;
  receipt["requestFingerprint"] = fingerprint;
  receipt["entityType"] = *body.mutationText("entityType");
  receipt["entityId"] = *body.mutationText("entityId");
  receipt["operation"] = *operation;
  receipt["status"] = "APPLIED";
  receipt["processedAt"] = UtcDateTime::now().toIsoString().toStdString();
  receipt = addReceipt(std::move(receipt));
  m_appliedBodies.push_back(request.body);

  JsonMap answer = JsonMap::object();
  answer["receipt"] = receipt;
  answer["syncedAt"] = receipt["processedAt"];
  return BackendAnswer::json(200, answer, receiptHeader(receipt));
}

BackendAnswer TestSyncLedger::listReceipts(const BackendRequest& request) {
  const JsonMap body = request.json();
  if (!body.is_object()) return badRequest(QStringLiteral("List body must be a JSON object."));
  for (const char* key : {"tenantId", "storeId", "branchId", "deviceId"}) {
    if (!textEntry(body, key)) {
      return badRequest(QStringLiteral("List body needs %1.").arg(QLatin1String(key)));
    }
  }
  std::optional<std::uint64_t> start;
  // A cursor wins over sinceRevision, and a bad one is refused rather than passed over: cursor-12
  // starts after revision 12, while 12 alone gives invalid_cursor.
  if (const std::string* cursor = textEntry(body, "cursor")) {
    if (std::string_view(*cursor).substr(0, kCursorPrefix.size()) == kCursorPrefix) {
      start = revisionOf(std::string_view(*cursor).substr(kCursorPrefix.size()));
    }
    if (!start) {
      return BackendAnswer::error(400, QStringLiteral("invalid_cursor"),
                                  QStringLiteral("Unknown cursor."), false);
    }
  } else if (const std::string* since = textEntry(body, "sinceRevision")) {
    start = revisionOf(*since);
  }
  if (!start) return badRequest(QStringLiteral("List body needs sinceRevision or cursor."));
  std::size_t limit = 200;
  if (auto it = body.find("limit"); it != body.end() && it->is_number_integer()) {
    // Limits out of range are brought in, not refused: 0 becomes 1 and 900 becomes 500. A limit
    // that is no integer leaves 200.
    limit = static_cast<std::size_t>(std::clamp<std::int64_t>(it->get<std::int64_t>(), 1, 500));
  }

  JsonMap page = JsonMap::array();
  // Starts at the caller's own revision, so an empty page sends that back and the client keeps its
  // place.
  std::uint64_t last = *start;
  bool hasMore = false;
  for (const JsonMap& receipt : m_receipts) {
    bool inScope = true;
    for (const char* key : {"tenantId", "storeId", "branchId", "deviceId"}) {
      const std::string* value = textEntry(receipt, key);
      inScope = inScope && value && *value == *textEntry(body, key);
    }
    const std::uint64_t revision = *revisionOf(*textEntry(receipt, "revision"));
    if (!inScope || revision <= *start) continue;
    // Tested only once another matching receipt is at hand, so hasMore promises at least one more.
    // With receipts 1, 2 and 3 in scope, a limit of 2 and start 0, the page is 1 and 2 with
    // cursor-2; the next page is 3 with hasMore false.
    if (page.size() == limit) {
      hasMore = true;
      break;
    }
    page.push_back(receipt);
    last = revision;
  }
  JsonMap answer = JsonMap::object();
  answer["receipts"] = std::move(page);
  answer["hasMore"] = hasMore;
  answer["nextRevision"] = std::to_string(last);
  if (hasMore) answer["nextCursor"] = std::string(kCursorPrefix) + std::to_string(last);
  return BackendAnswer::json(200, answer);
}

// --- server ---------------------------------------------------------------

TestBackend::TestBackend(const QHostAddress& address)
    : m_server(std::make_unique<QTcpServer>()), m_address(address), m_tokens{kDefaultToken} {
  if (!m_server->listen(address, 0)) {
    throw std::runtime_error("test backend could not listen: " +
                             m_server->errorString().toStdString());
  }
  QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
      // The entry must exist before any data is read, since onReadable() ignores sockets it does
      // not find.
      m_connections[socket] = Connection{};
      // Answers leave at once rather than waiting for the client's
      // delayed acknowledgement of the previous segment.
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      acknowledgeAtOnce(socket);
      QObject::connect(socket, &QTcpSocket::readyRead, socket,
                       [this, socket] { onReadable(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket,
                       [this, socket] { forget(socket); });
    }
  });
  addRoute("POST", kPushPath, [this](const BackendRequest& r) { return m_sync.push(r); });
  addRoute("POST", kReceiptListPath,
           [this](const BackendRequest& r) { return m_sync.listReceipts(r); });
}

TestBackend::~TestBackend() {
  for (auto& [socket, connection] : m_connections) {
    // abort() emits disconnected, which would call forget() and erase from the map this loop
    // walks, so the signals are cut first. The sockets themselves are children of the server and
    // go with it.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
  }
  m_connections.clear();
  m_server.reset();
}

QUrl TestBackend::baseUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(m_address.toString());
  url.setPort(port());
  return url;
}

quint16 TestBackend::port() const { return m_server->serverPort(); }

void TestBackend::addRoute(const QByteArray& method, const QString& path, Handler handler,
                           Access access) {
  m_routes[{method, path}] = Route{std::move(handler), access};
}

void TestBackend::setFault(const QString& path, BackendFault fault) {
  m_faults[path] = std::move(fault);
}

void TestBackend::clearFaults() { m_faults.clear(); }

void TestBackend::acceptToken(const QString& token) { m_tokens.insert(token); }

// The default token goes too, so bearerHeader() then earns a 401 until acceptToken() adds it
// again.
void TestBackend::revokeTokens() { m_tokens.clear(); }

QString TestBackend::bearerHeader() const { return QStringLiteral("Bearer ") + kDefaultToken; }

std::vector<BackendRequest> TestBackend::requestsTo(const QString& path) const {
  std::vector<BackendRequest> matching;
  for (const auto& request : m_requests) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

void TestBackend::forget(QTcpSocket* socket) {
  m_connections.erase(socket);
  // Deleted later because this runs inside the socket's own signal.
  socket->deleteLater();
}

void TestBackend::onReadable(QTcpSocket* socket) {
  auto it = m_connections.find(socket);
  if (it == m_connections.end()) return;
  it->second.buffer += socket->readAll();
  // Linux may leave quick acknowledgement by itself, so it is asked for again after each read.
  acknowledgeAtOnce(socket);
  serveNext(socket);
}

// Takes the next complete request from the connection's buffer, if any.
void TestBackend::serveNext(QTcpSocket* socket) {
  auto it = m_connections.find(socket);
  if (it == m_connections.end()) return;
  Connection& connection = it->second;
  // While a delayed answer is due, later requests stay in the buffer so that answers keep their
  // order. A stalled connection is never served again.
  if (connection.answering || connection.stalled) return;

  const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
  if (headerEnd < 0) return;
  const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  BackendRequest request;
  request.method = requestLine.value(0);
  const QByteArray target = requestLine.value(1);
  const qsizetype question = target.indexOf('?');
  request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
  if (question >= 0) request.query = QString::fromUtf8(target.mid(question + 1));
  // Stays 0 without a Content-Length header: such a request is taken to have no body.
  qsizetype contentLength = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = lines[i].left(colon).trimmed().toLower();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    if (name == "content-length") contentLength = value.toLongLong();
    request.headers.append({name, value});
  }
  const qsizetype bodyStart = headerEnd + 4;
  // Nothing has been cut from the buffer yet, so an incomplete body just waits, and the headers
  // are read afresh when more arrives.
  if (connection.buffer.size() < bodyStart + contentLength) return;
  request.body = connection.buffer.mid(bodyStart, contentLength);
  // Just this request goes; bytes of a following one stay for the next serveNext().
  connection.buffer.remove(0, bodyStart + contentLength);
  handle(socket, std::move(request));
}

std::optional<BackendFault> TestBackend::takeFault(const QString& path) {
  auto it = m_faults.find(path);
  if (it == m_faults.end()) return std::nullopt;
  BackendFault fault = it->second;
  // The fault is copied above because erase() ends the stored one. times(2) goes 2, 1, 0 and is
  // removed with its second use; a count that is not above 0 never runs out.
  if (it->second.remaining > 0 && --it->second.remaining == 0) m_faults.erase(it);
  return fault;
}

void TestBackend::setFaultSource(const QString& path, FaultSource source) {
  if (source) {
    m_faultSources[path] = std::move(source);
  } else {
    m_faultSources.erase(path);
  }
}

std::optional<BackendFault> TestBackend::faultFor(const BackendRequest& request) {
  // A fault set by setFault() comes first; the source is not even asked while one is left for the
  // path.
  if (std::optional<BackendFault> fault = takeFault(request.path)) return fault;
  auto source = m_faultSources.find(request.path);
  if (source == m_faultSources.end()) return std::nullopt;
  return source->second(request);
}

BackendAnswer TestBackend::answerFor(const BackendRequest& request) {
  auto route = m_routes.find({request.method, request.path});
  if (route == m_routes.end()) return BackendAnswer::empty(404);
  if (route->second.access == Access::bearer) {
    const auto authorization = request.header(QByteArrayLiteral("authorization"));
    const QString text = authorization ? QString::fromUtf8(*authorization) : QString();
    const bool accepted =
        text.startsWith(QLatin1String("Bearer ")) && m_tokens.count(text.mid(7)) > 0;
    if (!accepted) {
      return BackendAnswer::error(401, QStringLiteral("invalid_access_token"),
                                  QStringLiteral("Access token is missing or invalid."));
    }
  }
  return route->second.handler(request);
}

void TestBackend::handle(QTcpSocket* socket, BackendRequest request) {
  // Kept before faults apply, so requestsTo() also shows requests that were dropped or never
  // answered.
  m_requests.push_back(request);
  const std::optional<BackendFault> fault = faultFor(request);
  using Kind = BackendFault::Kind;

  BackendAnswer answer;
  if (!fault || fault->handleFirst) answer = answerFor(request);
  if (fault && fault->kind == Kind::replaceAnswer) answer = fault->answer;
  if (fault && fault->kind == Kind::rewriteAnswer) {
    JsonMap body = JsonMap::parse(answer.body.cbegin(), answer.body.cend(), nullptr, false);
    // A body that is no JSON, such as an empty one, goes out as it is without calling rewrite.
    if (!body.is_discarded()) {
      fault->rewrite(body);
      answer.body = encode(body);
    }
  }

  Connection& connection = m_connections[socket];
  if (!fault || fault->kind == Kind::replaceAnswer || fault->kind == Kind::rewriteAnswer) {
    write(socket, answer);
    serveNext(socket);
    return;
  }
  switch (fault->kind) {
    case Kind::delay:
      connection.answering = true;
      // With the socket as context, the timer does not fire once the socket is gone. The map is
      // searched again inside because the connection can have been forgotten during the wait, and
      // answering must be false before serveNext() or it would return at once.
      QTimer::singleShot(fault->wait, socket, [this, socket, answer] {
        write(socket, answer);
        if (auto it = m_connections.find(socket); it != m_connections.end()) {
          it->second.answering = false;
        }
        serveNext(socket);
      });
      return;
    case Kind::timeOut:
      // The connection stays open and silent, so only the client's own time-out ends the wait.
      connection.stalled = true;
      return;
    case Kind::stallInBody:
      connection.stalled = true;
      write(socket, answer, /*wholeBody=*/false);  // the headers announce the whole body
      return;
    case Kind::dropConnection:
      // Set before abort(), which emits disconnected and so lets forget() erase the entry that
      // connection refers to.
      connection.stalled = true;
      socket->abort();
      return;
    default:
      return;
  }
}

void TestBackend::write(QTcpSocket* socket, const BackendAnswer& answer, bool wholeBody) {
  QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                     backendReasonPhrase(answer.status) +
                     "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  for (const auto& [name, value] : answer.headers) bytes += name + ": " + value + "\r\n";
  bytes += "\r\n";
  // With a body of 10 bytes, half of it is 5 while Content-Length still says 10, so the client
  // keeps waiting for the rest.
  bytes += wholeBody ? answer.body : answer.body.left(answer.body.size() / 2);
  socket->write(bytes);
}

}  // namespace velmorant::testing
