/*
 * Sends sync mutations and receipt queries over HTTP and accepts an answer only when its receipts
 * agree with the request. Both push methods compute a fingerprint of the payload, build the body
 * and pass the two to send, which later compares the fingerprint with the one in the returned
 * receipt. They differ in how the body's bytes arise: one encodes a decoded payload, the other
 * splices in the payload's existing text. An unsuccessful status becomes a rejection that says
 * whether a retry makes sense, while a successful status with unfit contents becomes an evidence
 * error. The coroutines hold the shared State themselves, so a request can outlast the backend
 * object.
 */
#include "data_remote/http_remote_backend.h"

#include "core_domain/text_utils.h"
#include "data_remote/canonical_revision.h"
#include "data_remote/json_answer_fields.h"
#include "data_remote/remote_errors.h"

#include <QNetworkAccessManager>

#include <array>
#include <string_view>

namespace velmorant {

namespace {

const QString kSyncPathPrefix = QStringLiteral("/sync/velmorant");

std::string utf8(const QString& text) { return text.toStdString(); }

// The order is the order of preference. Both lookups below use this one list, so that they choose
// the same member of a receipt.
constexpr std::array<const char*, 3> kReceiptIdKeys{"receiptId", "id", "syncReceiptId"};

// The receipt id: the first of "receiptId", "id" and "syncReceiptId" that is
// a text that is not blank, trimmed. Missing, null and blank members are
// skipped; a member of any other kind is reported through `wrongKind`.
template <typename WrongKind>
std::optional<QString> findReceiptId(const JsonMap& receipt, WrongKind wrongKind) {
  for (const char* key : kReceiptIdKeys) {
    const JsonMap* value = jsonMember(&receipt, key);
    if (!value) continue;
    // The callback must not return, since the next line reads the value as a string; both callers
    // pass a lambda that throws.
    if (!value->is_string()) wrongKind(key);
    const QString text = trimText(QString::fromStdString(value->get_ref<const std::string&>()));
    // A blank id lets the search go on: {"receiptId": " ", "id": "r7"} yields "r7".
    if (!text.isEmpty()) return text;
  }
  return std::nullopt;
}

// The receipt id that the transport layer names, trimmed: the
// "x-sync-receipt-id" header, the answer's "syncReceiptId" or "receiptId", or
// the first receipt id member of the receipt; blank values do not count.
std::optional<QString> transportReceiptId(const JsonHttpResponse& response, const JsonMap* answer) {
  if (auto header = response.header(QByteArrayLiteral("x-sync-receipt-id"));
      header && !isBlank(*header)) {
    return trimText(*header);
  }
  for (const char* key : {"syncReceiptId", "receiptId"}) {
    if (auto text = jsonNonBlankText(jsonMember(answer, key))) return trimText(*text);
  }
  // The receipt itself comes last. If nothing outside it names an id, checkPushReceipt compares
  // the receipt's id with itself and passes; the comparison has force only when the header or the
  // answer's top level names one.
  const JsonMap* receipt = jsonMember(answer, "receipt");
  if (receipt && receipt->is_object()) {
    for (const char* key : kReceiptIdKeys) {
      if (auto text = jsonNonBlankText(jsonMember(receipt, key))) return trimText(*text);
    }
  }
  return std::nullopt;
}

// Prefers the header to the answer's member. A value that cannot be parsed falls through to the
// next source instead of failing, and the local clock is the last resort.
UtcDateTime syncedAtOf(const JsonHttpResponse& response, const JsonMap* answer) {
  if (auto header = response.header(QByteArrayLiteral("x-synced-at"))) {
    if (auto time = UtcDateTime::tryParse(*header)) return *time;
  }
  if (auto text = jsonText(jsonMember(answer, "syncedAt"))) {
    if (auto time = UtcDateTime::tryParse(*text)) return *time;
  }
  return UtcDateTime::now();
}

// Timeout (408), too early (425), too many requests (429) and server errors may pass with time;
// other statuses, such as 400 or 409, are taken as final. Consulted only when a refusal gives a
// code but no boolean retryable flag.
bool isRetryableStatus(int status) {
  return status == 408 || status == 425 || status == 429 || status >= 500;
}

// Checks of one answer; every failure names the request's address.
class Evidence {
 public:
  explicit Evidence(const QUrl& url) : m_url(url) {}
  [[noreturn]] void fail(const QString& message) const {
    throw RemoteReceiptEvidenceError(message, m_url);
  }
  // Hands the receipt over with the message, so that whoever catches the error can see which scope
  // it names.
  [[noreturn]] void failOtherScope(const QString& message, const JsonMap& receipt) const {
    throw RemoteReceiptEvidenceError(message, m_url, receipt);
  }

 private:
  QUrl m_url;
};

// Returns normally only when each check has passed. The first failure throws, so the order of the
// checks decides which problem is reported.
void checkPushReceipt(const Evidence& evidence, const JsonHttpResponse& response,
                      const RemoteSyncRequest& request, const QString& fingerprint) {
  const JsonMap* answer = response.object();

  // Scope comes before shape, so a receipt of another device is reported as such even if it also
  // lacks an id or a status. A receipt that is missing or not an object is left to the checks
  // further down.
  if (const JsonMap* receipt = jsonMember(answer, "receipt"); receipt && receipt->is_object()) {
    const std::array<std::pair<const char*, const QString*>, 5> expected{{
        {"tenantId", &request.tenantId},
        {"storeId", &request.storeId},
        {"branchId", &request.branchId},
        {"deviceId", &request.deviceId},
        {"idempotencyKey", &request.idempotencyKey},
    }};
    for (const auto& [key, value] : expected) {
      // A field that the request leaves empty is not compared. For a filled one, a receipt without
      // the field counts as a mismatch, because an empty optional never equals a text.
      if (value->isEmpty()) continue;
      if (jsonText(jsonMember(receipt, key)) != *value) {
        evidence.failOtherScope(QStringLiteral("Remote sync receipt field \"%1\" does not match "
                                               "request metadata.")
                                    .arg(QLatin1String(key)),
                                *receipt);
      }
    }
  }

  if (!answer)
    evidence.fail(
        QStringLiteral("Remote sync Velmorant push response must include "
                       "receipt evidence."));
  const JsonMap* receipt = jsonMember(answer, "receipt");
  if (!receipt)
    evidence.fail(
        QStringLiteral("Remote sync Velmorant push response is missing "
                       "receipt evidence."));
  if (!receipt->is_object()) {
    evidence.fail(QStringLiteral("Remote sync push receipt must be an object when present."));
  }
  const auto receiptId = findReceiptId(*receipt, [&](const char* key) {
    evidence.fail(QStringLiteral("Remote sync push receipt field %1 must be a string when present.")
                      .arg(QLatin1String(key)));
  });
  if (!receiptId)
    evidence.fail(QStringLiteral("Remote sync push receipt is missing a receipt id."));
  // A transport id is compared only when there is one. A difference means that the header or the
  // answer speaks of another receipt than the one enclosed.
  if (auto transportId = transportReceiptId(response, answer);
      transportId && *transportId != *receiptId) {
    evidence.fail(
        QStringLiteral("Remote sync push receipt id does not match transport receipt id."));
  }

  // The idempotency key alone does not show which payload was taken. The fingerprint ties the
  // receipt to the content sent, so a receipt for other content under the same key fails here.
  const auto receiptFingerprint = jsonNonBlankText(jsonMember(receipt, "requestFingerprint"));
  if (!receiptFingerprint) {
    evidence.fail(
        QStringLiteral("Remote sync push receipt is missing requestFingerprint evidence."));
  }
  if (*receiptFingerprint != fingerprint) {
    evidence.fail(
        QStringLiteral("Remote sync push receipt requestFingerprint does not match "
                       "request metadata."));
  }
  const auto status = jsonNonBlankText(jsonMember(receipt, "status"));
  if (!status)
    evidence.fail(QStringLiteral("Remote sync push receipt is missing status evidence."));
  // Case and outer spaces do not matter, so " applied " passes. DUPLICATE counts as success too,
  // which lets a repeated push of the same mutation finish normally.
  const QString normalized = trimText(*status).toUpper();
  if (normalized != QLatin1String("APPLIED") && normalized != QLatin1String("DUPLICATE")) {
    evidence.fail(QStringLiteral("Remote sync push receipt has non-applied status evidence."));
  }
}

void checkRevision(const Evidence& evidence, const QString& value, const char* field) {
  if (!isCanonicalRevision(value)) {
    evidence.fail(QStringLiteral("Remote sync pull response field %1 must be a canonical "
                                 "non-negative revision string.")
                      .arg(QLatin1String(field)));
  }
}

// Stricter than the push check: all four fields must be present and equal. A request field left
// empty is not skipped and cannot match, because the receipt's text has to be non-blank.
void checkListedReceipt(const Evidence& evidence, const JsonMap& receipt, std::size_t index,
                        const RemotePullRequest& request) {
  const QString prefix = QStringLiteral("Remote sync receipt list receipt[%1] ").arg(index);
  const std::array<std::pair<const char*, const QString*>, 4> scope{{
      {"tenantId", &request.tenantId},
      {"storeId", &request.storeId},
      {"branchId", &request.branchId},
      {"deviceId", &request.deviceId},
  }};
  for (const auto& [key, value] : scope) {
    const auto text = jsonNonBlankText(jsonMember(&receipt, key));
    if (!text)
      evidence.fail(prefix + QStringLiteral("is missing %1 scope.").arg(QLatin1String(key)));
    if (*text != *value) {
      evidence.fail(
          prefix +
          QStringLiteral("%1 is outside the requested sync scope.").arg(QLatin1String(key)));
    }
  }
}

// Requires the key and the fingerprint to be present but compares them with nothing, unlike the
// check of a push, which knows what it sent.
void checkListedReceiptEvidence(const Evidence& evidence, const JsonMap& receipt,
                                std::size_t index) {
  const QString prefix = QStringLiteral("Remote sync receipt list receipt[%1] ").arg(index);
  for (const char* key : {"idempotencyKey", "requestFingerprint"}) {
    if (!jsonNonBlankText(jsonMember(&receipt, key))) {
      evidence.fail(prefix + QStringLiteral("is missing %1 evidence.").arg(QLatin1String(key)));
    }
  }
  const auto receiptId = findReceiptId(receipt, [&](const char* key) {
    evidence.fail(
        prefix + QStringLiteral("field %1 must be a string when present.").arg(QLatin1String(key)));
  });
  if (!receiptId) evidence.fail(prefix + QStringLiteral("is missing a receipt id."));
  const auto status = jsonNonBlankText(jsonMember(&receipt, "status"));
  if (!status) evidence.fail(prefix + QStringLiteral("is missing status evidence."));
  const QString normalized = trimText(*status).toUpper();
  // CONFLICT is allowed here though a push refuses it: a list reports how earlier mutations ended,
  // and that includes conflicts.
  if (normalized != QLatin1String("APPLIED") && normalized != QLatin1String("DUPLICATE") &&
      normalized != QLatin1String("CONFLICT")) {
    evidence.fail(prefix + QStringLiteral("has unsupported status evidence."));
  }
}

// Goes from the answer's shape to its revisions and cursor and then to the single receipts. The
// page is filled only after all of them have passed, so no partly checked page is returned.
RemoteReceiptListResponse checkReceiptList(const Evidence& evidence,
                                           const JsonHttpResponse& response,
                                           const RemotePullRequest& request) {
  const JsonMap* answer = response.object();
  const JsonMap* receipts = jsonMember(answer, "receipts");
  if (!receipts || !receipts->is_array()) {
    evidence.fail(QStringLiteral("Remote sync receipt list response must include receipts."));
  }

  // An absent flag means that this is the last page; a present one of another kind is an error
  // rather than a guess.
  bool hasMore = false;
  if (const JsonMap* value = jsonMember(answer, "hasMore")) {
    if (!value->is_boolean()) {
      evidence.fail(
          QStringLiteral("Remote sync response field hasMore must be a boolean when present."));
    }
    hasMore = value->get<bool>();
  }

  // Without the member the position stays at the request's sinceRevision. A member that is present
  // but gives no text overwrites that default and fails below, so it is not mistaken for an absent
  // one.
  std::optional<QString> nextRevision = request.sinceRevision;
  if (const JsonMap* value = jsonMember(answer, "nextRevision")) nextRevision = jsonText(value);
  if (!nextRevision || nextRevision->isEmpty()) {
    evidence.fail(
        QStringLiteral("Remote sync receipt list response must include nextRevision as "
                       "a revision string when present."));
  }

  std::optional<QString> nextCursor;
  if (auto text = jsonNonBlankText(jsonMember(answer, "nextCursor"))) nextCursor = trimText(*text);

  // Runs over the whole list first, because the later loops read members of each entry.
  for (std::size_t i = 0; i < receipts->size(); ++i) {
    if (!(*receipts)[i].is_object()) {
      evidence.fail(QStringLiteral("Remote sync response receipts[%1] must be an object.").arg(i));
    }
  }

  // Both sides must be canonical before they are compared, so the request's own revision is
  // checked as well as the answer's.
  checkRevision(evidence, request.sinceRevision, "sinceRevision");
  checkRevision(evidence, *nextRevision, "nextRevision");
  if (request.cursor && isBlank(*request.cursor)) {
    evidence.fail(
        QStringLiteral("Remote sync receipt list cursor must be non-blank when supplied."));
  }
  // Equal revisions pass, as a list with nothing new does not move on.
  if (compareCanonicalRevisions(*nextRevision, request.sinceRevision) < 0) {
    evidence.fail(QStringLiteral("Remote sync receipt list nextRevision cannot move backwards."));
  }
  if (hasMore && !nextCursor) {
    evidence.fail(
        QStringLiteral("Remote sync receipt list response with hasMore must include "
                       "nextCursor."));
  }
  // A caller following the cursor would otherwise receive the same page again and again.
  if (hasMore && request.cursor && *nextCursor == *request.cursor) {
    evidence.fail(
        QStringLiteral("Remote sync receipt list cursor did not advance while hasMore is true."));
  }

  // Two separate loops make scope go first for the whole list: a receipt 5 from another branch is
  // reported even when receipt 0 lacks its status.
  for (std::size_t i = 0; i < receipts->size(); ++i) {
    checkListedReceipt(evidence, (*receipts)[i], i, request);
  }
  for (std::size_t i = 0; i < receipts->size(); ++i) {
    checkListedReceiptEvidence(evidence, (*receipts)[i], i);
  }

  RemoteReceiptListResponse page;
  page.receipts.assign(receipts->begin(), receipts->end());
  page.hasMore = hasMore;
  page.nextRevision = *nextRevision;
  page.nextCursor = nextCursor;
  return page;
}

}  // namespace

struct HttpRemoteBackend::State {
  QUrl baseUri;
  HttpHeaderList headers;
  HttpRemoteBackendOptions options;
  std::shared_ptr<QNetworkAccessManager> network;

  // Passes on just the two settings that the exchange layer needs.
  JsonHttpExchangeOptions exchangeOptions() const {
    return {.stepTimeout = options.stepTimeout, .httpsOnly = options.httpsOnly};
  }
};

HttpRemoteBackend::HttpRemoteBackend(QUrl baseUri, HttpHeaderList headers,
                                     HttpRemoteBackendOptions options)
    : m_state(std::make_shared<State>(State{std::move(baseUri), std::move(headers), options,
                                            std::make_shared<QNetworkAccessManager>()})) {}

HttpRemoteBackend::~HttpRemoteBackend() = default;

const QUrl& HttpRemoteBackend::baseUri() const { return m_state->baseUri; }
const HttpHeaderList& HttpRemoteBackend::headers() const { return m_state->headers; }
const HttpRemoteBackendOptions& HttpRemoteBackend::options() const { return m_state->options; }

// Must stay equal to the address that send builds, since the path is written out in both places.
QUrl HttpRemoteBackend::pushUrl() const {
  return apiEndpointUrl(m_state->baseUri, kSyncPathPrefix + QStringLiteral("/push"));
}

// The same holds for the address in listReceipts.
QUrl HttpRemoteBackend::receiptListUrl() const {
  return apiEndpointUrl(m_state->baseUri, kSyncPathPrefix + QStringLiteral("/receipts/list"));
}

JsonMap HttpRemoteBackend::pushBody(const RemoteSyncRequest& request) {
  JsonMap payload = request.decodedPayload();
  // Computed while the payload is still whole; the next line moves it away.
  const QString fingerprint = request.requestFingerprint(payload);
  return pushBody(request, std::move(payload), fingerprint);
}

JsonMap HttpRemoteBackend::pushBody(const RemoteSyncRequest& request, JsonMap payload,
                                    const QString& requestFingerprint) {
  // The entity id is read from the payload before the payload is moved into the body.
  const QString entityId = request.entityIdForContract(payload);
  return pushBodyWith(request, entityId, std::move(payload), requestFingerprint);
}

// Takes the entity id as an argument instead of reading it from the payload, because the compact
// form passes a null payload here.
JsonMap HttpRemoteBackend::pushBodyWith(const RemoteSyncRequest& request, const QString& entityId,
                                        JsonMap payload, const QString& requestFingerprint) {
  JsonMap body = JsonMap::object();
  body["tenantId"] = utf8(request.tenantId);
  body["storeId"] = utf8(request.storeId);
  body["branchId"] = utf8(request.branchId);
  body["deviceId"] = utf8(request.deviceId);
  body["idempotencyKey"] = utf8(request.idempotencyKey);
  body["requestFingerprint"] = utf8(requestFingerprint);
  JsonMap adoption = JsonMap::object();
  const std::array<std::pair<const char*, const QString*>, 4> adoptionFields{{
      {"restoredFromDeviceId", &request.restoredFromDeviceId},
      {"reviewAdoptedAt", &request.reviewAdoptedAt},
      {"reviewAdoptedByUserId", &request.reviewAdoptedByUserId},
      {"reviewAdoptedByRole", &request.reviewAdoptedByRole},
  }};
  for (const auto& [key, value] : adoptionFields) {
    if (!value->isEmpty()) adoption[key] = utf8(*value);
  }
  // The member appears only if at least one of the four fields is filled, so an ordinary push
  // carries no adoption object, not even an empty one.
  if (!adoption.empty()) body["deviceRestoreAdoption"] = std::move(adoption);

  JsonMap mutation = JsonMap::object();
  mutation["tenantId"] = utf8(request.tenantId);
  mutation["storeId"] = utf8(request.storeId);
  mutation["branchId"] = utf8(request.branchId);
  mutation["deviceId"] = utf8(request.deviceId);
  // The mutation's id is the idempotency key, so the body carries the same value in two places and
  // the two must not drift apart.
  mutation["mutationId"] = utf8(request.idempotencyKey);
  mutation["entityType"] = utf8(request.entityType);
  mutation["entityId"] = utf8(entityId);
  mutation["operation"] = utf8(request.wireOperation());
  mutation["createdAtLocal"] = utf8(request.createdAtLocal);
  // The payload has to remain the mutation's last member, and "mutations" the body's last, with a
  // single entry. encodedCompactPushBody cuts a fixed ending off the encoded body, and any member
  // added after these would make it cut the wrong bytes.
  mutation["payload"] = std::move(payload);
  body["mutations"] = JsonMap::array({std::move(mutation)});
  return body;
}

QByteArray HttpRemoteBackend::encodedCompactPushBody(const RemoteSyncRequest& request,
                                                     const JsonMap& payloadTopLevel,
                                                     const QString& requestFingerprint) {
  // The payload is the body's last value: written with a null payload, the
  // body ends in `null}]}`, and the payload's own text takes the null's
  // place, exactly as the dump of the decoded payload would write it there.
  static constexpr std::string_view kNullPayloadEnd = "null}]}";
  // The decoded top level serves only to find the entity id; the null passed as payload marks the
  // place for the text.
  const JsonMap body = pushBodyWith(request, request.entityIdForContract(payloadTopLevel),
                                    JsonMap(), requestFingerprint);
  const QByteArray head = encodeJsonBody(body);
  // Inserted without parsing, so payloadJson must be one complete JSON value in the form that the
  // encoder writes. Otherwise the body would be invalid or differ from the one pushBody gives.
  const QByteArray payload = request.payloadJson.toUtf8();
  QByteArray encoded;
  // Enough without a second allocation: 7 bytes of ending are cut and 3 are put back. A head of
  // 400 and a payload of 1000 bytes give 393 + 1000 + 3 = 1396, within the 1400 reserved.
  encoded.reserve(head.size() + payload.size());
  encoded.append(head.constData(), head.size() - static_cast<qsizetype>(kNullPayloadEnd.size()));
  encoded.append(payload);
  encoded.append("}]}");
  return encoded;
}

JsonMap HttpRemoteBackend::receiptListBody(const RemotePullRequest& request) {
  JsonMap body = JsonMap::object();
  body["tenantId"] = utf8(request.tenantId);
  body["storeId"] = utf8(request.storeId);
  body["branchId"] = utf8(request.branchId);
  body["deviceId"] = utf8(request.deviceId);
  // The cursor takes the place of the revision, so a request states its position in exactly one
  // way.
  if (request.cursor) {
    body["cursor"] = utf8(*request.cursor);
  } else {
    body["sinceRevision"] = utf8(request.sinceRevision);
  }
  body["limit"] = request.limit;
  return body;
}

RemoteSyncRejectedException HttpRemoteBackend::rejectionFor(const JsonHttpResponse& response) {
  const JsonMap* answer = response.object();
  const JsonMap* error = jsonMember(answer, "error");
  // An "error" that is plain text is treated as absent, so that the fields are then looked up at
  // the top level.
  if (error && !error->is_object()) error = nullptr;
  // Decides for each member separately: the code may come from the nested error while the message
  // comes from the top level.
  const auto pick = [&](const char* key) {
    if (const JsonMap* value = jsonMember(error, key)) return value;
    return jsonMember(answer, key);
  };

  const int status = response.statusCode;
  const QString code = trimText(jsonText(pick("code")).value_or(QString()));
  const auto message = jsonNonBlankText(pick("message"));
  const JsonMap* retryableValue = pick("retryable");

  // The first rule that fits wins. Authentication failures stay retryable even against an explicit
  // false flag; then a boolean flag decides; then, given a code, the status. With none of these
  // the default holds: a bare 400 is retryable, a 400 with a non-authentication code is not, and a
  // 503 with such a code is.
  bool retryable = true;
  if (isRemoteAuthOrTokenFailure(status, code)) {
    retryable = true;
  } else if (retryableValue && retryableValue->is_boolean()) {
    retryable = retryableValue->get<bool>();
  } else if (!code.isEmpty()) {
    retryable = isRetryableStatus(status);
  }
  return RemoteSyncRejectedException(
      status, retryable,
      message ? trimText(*message) : QStringLiteral("Remote sync failed with HTTP %1.").arg(status),
      code, response.url);
}

QCoro::Task<RemotePushResponse> HttpRemoteBackend::push(RemoteSyncRequest request,
                                                        std::optional<JsonMap> decodedPayload) {
  // A payload that the caller has already decoded saves parsing the request's text again.
  JsonMap payload = decodedPayload ? std::move(*decodedPayload) : request.decodedPayload();
  // The order matters: the fingerprint needs the payload before pushBody consumes it, and the body
  // needs the request before send takes it over.
  QString fingerprint = request.requestFingerprint(payload);
  QByteArray body = encodeJsonBody(pushBody(request, std::move(payload), fingerprint));
  auto sent = send(m_state, std::move(request), std::move(body), std::move(fingerprint));
  co_return co_await std::move(sent);
}

// The top level is used for the fingerprint and the entity id, while the bytes sent come from
// request.payloadJson. Both must therefore describe the same payload, or the fingerprint would not
// match the content.
QCoro::Task<RemotePushResponse> HttpRemoteBackend::pushCompact(RemoteSyncRequest request,
                                                               JsonMap payloadTopLevel) {
  QString fingerprint = request.requestFingerprint(payloadTopLevel);
  QByteArray body = encodedCompactPushBody(request, payloadTopLevel, fingerprint);
  auto sent = send(m_state, std::move(request), std::move(body), std::move(fingerprint));
  co_return co_await std::move(sent);
}

// Takes the State as a parameter, so the coroutine frame itself keeps the settings and the network
// manager alive. The request and fingerprint stay in the frame too, because the receipt is
// compared with them after the answer arrives.
QCoro::Task<RemotePushResponse> HttpRemoteBackend::send(std::shared_ptr<State> state,
                                                        RemoteSyncRequest request, QByteArray body,
                                                        QString fingerprint) {
  JsonHttpRequest exchange{
      .url = apiEndpointUrl(state->baseUri, kSyncPathPrefix + QStringLiteral("/push")),
      .headers = state->headers,
      .body = std::move(body)};
  const JsonHttpResponse response =
      co_await exchangeJson(state->network, std::move(exchange), state->exchangeOptions());
  // Comes before the receipt check, since a refusal need not carry a receipt and would otherwise
  // be reported as missing evidence.
  if (!response.isSuccess()) throw rejectionFor(response);

  checkPushReceipt(Evidence(response.url), response, request, fingerprint);
  // After the check, syncReceiptId can only be the receipt's own id, wherever it was found,
  // because a differing one has already thrown.
  co_return RemotePushResponse{
      .statusCode = response.statusCode,
      .body = response.bodyText,
      .syncedAt = syncedAtOf(response, response.object()),
      .syncReceiptId = transportReceiptId(response, response.object()),
  };
}

QCoro::Task<RemoteReceiptListResponse> HttpRemoteBackend::listReceipts(RemotePullRequest request) {
  // The local copy keeps the State alive across the suspension, so the task does not use the
  // backend object afterwards. The request is held by value for the same reason: the answer's
  // scope and cursor are checked against it.
  const std::shared_ptr<State> state = m_state;
  JsonHttpRequest exchange{
      .url = apiEndpointUrl(state->baseUri, kSyncPathPrefix + QStringLiteral("/receipts/list")),
      .headers = state->headers,
      .body = encodeJsonBody(receiptListBody(request))};
  const JsonHttpResponse response =
      co_await exchangeJson(state->network, std::move(exchange), state->exchangeOptions());
  if (!response.isSuccess()) throw rejectionFor(response);
  co_return checkReceiptList(Evidence(response.url), response, request);
}

}  // namespace velmorant
