/*
 * Performs a shop recovery's cloud exchanges as two coroutines that build on one login session.
 * The first turns a login answer into a session and joins the store and branch lists into options;
 * the second takes such a session and option, registers a device, logs in again for a device token
 * and hands that token to the page loop. Answers pass through decodeSuccessfulResponse first, so a
 * refusal becomes an exception before the helpers look for fields. The page loop carries revision
 * and cursor from page to page and checks each page before asking for the next. Nothing is retried
 * or rolled back: the first exception ends the operation.
 */
#include "data_remote/http_cloud_shop_recovery_port.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "data_remote/canonical_revision.h"
#include "data_remote/json_answer_fields.h"
#include "data_remote/remote_http_error.h"

#include <QNetworkAccessManager>

#include <map>

namespace velmorant {

namespace {

const QString kLoginPath = QStringLiteral("/auth/login");
const QString kStoreListPath = QStringLiteral("/domain/stores/list");
const QString kBranchListPath = QStringLiteral("/domain/branches/list");
const QString kDeviceRegistrationPath = QStringLiteral("/domain/devices/register");
const QString kBaselinePullPath = QStringLiteral("/sync/velmorant/pull");

[[noreturn]] void failFormat(const QString& message) { throw FormatError(message); }

QString missingText(const QString& key) {
  return QStringLiteral("Cloud recovery response is missing %1.").arg(key);
}

QString itemNotObjectText(std::size_t index) {
  return QStringLiteral("Cloud recovery response items[%1] must be an object.").arg(index);
}

// A missing or blank token leaves the authorization header out altogether instead of sending
// "Bearer " with nothing after it. The login requests rely on this, as they have no token yet.
HttpHeaderList headersFor(const std::optional<QString>& token) {
  HttpHeaderList headers{{QStringLiteral("accept"), QStringLiteral("application/json")}};
  if (token && !isBlank(*token)) {
    headers.append({QStringLiteral("authorization"), QStringLiteral("Bearer ") + *token});
  }
  return headers;
}

// The answer of a successful exchange: its object; a list stands for an
// object whose "items" is that list; anything else for an empty object.
// A refusal is a RemoteHttpError.
JsonMap decodeSuccessfulResponse(JsonHttpResponse response) {
  // The status is judged before the JSON is used as an answer, because a refusal can carry an
  // object too; read as an answer it would surface later as a missing field and hide the status.
  if (!response.isSuccess()) {
    const auto message = jsonNonBlankText(jsonMember(response.object(), "message"));
    throw RemoteHttpError(
        message.value_or(QStringLiteral("Cloud recovery failed (%1).").arg(response.statusCode)),
        response.url, response.statusCode);
  }
  // The response is taken by value so that its JSON can be moved out rather than copied, which
  // matters for full baseline pages. The empty object returned for other bodies lets callers
  // report the first field they miss.
  if (response.json && response.json->is_object()) return std::move(*response.json);
  JsonMap answer = JsonMap::object();
  if (response.json && response.json->is_array()) answer["items"] = std::move(*response.json);
  return answer;
}

// Keeps the exchange's pieces alive across each suspension.
struct Exchange {
  // Shared ownership keeps the manager alive for a request in flight even when the port itself has
  // been destroyed.
  std::shared_ptr<QNetworkAccessManager> network;
  QUrl baseUri;
  JsonHttpExchangeOptions options;

  // As a member coroutine this keeps only a pointer to its Exchange, so the caller must hold the
  // Exchange until the task ends; the callers here keep it in their own coroutine frame. The
  // arguments are values, so they survive the suspension.
  QCoro::Task<JsonMap> postJson(QString path, JsonMap body, std::optional<QString> token) const {
    JsonHttpRequest request{.url = apiEndpointUrl(baseUri, path),
                            .headers = headersFor(token),
                            .body = encodeJsonBody(body)};
    co_return decodeSuccessfulResponse(co_await exchangeJson(network, std::move(request), options));
  }

  QCoro::Task<JsonMap> getJson(QString path, QString encodedQuery, QString token) const {
    QUrl url = apiEndpointUrl(baseUri, path);
    // StrictMode takes the query as already encoded and repairs nothing, so each value in it must
    // have gone through queryComponent before.
    url.setQuery(encodedQuery, QUrl::StrictMode);
    JsonHttpRequest request{
        .method = QByteArrayLiteral("GET"), .url = std::move(url), .headers = headersFor(token)};
    co_return decodeSuccessfulResponse(co_await exchangeJson(network, std::move(request), options));
  }

  // Serves both logins: the account login passes neither tenant nor device, the device login
  // passes both. Blank ids are left out of the body rather than sent as empty text.
  QCoro::Task<JsonMap> login(QString email, QString password, std::optional<QString> tenantId,
                             std::optional<QString> deviceId) const {
    JsonMap body = JsonMap::object();
    if (tenantId && !isBlank(*tenantId)) body["tenantId"] = json::text(trimText(*tenantId));
    body["email"] = json::text(trimText(email));
    // Sent exactly as entered, unlike the trimmed email, since spaces at either end may belong to
    // the password.
    body["password"] = json::text(password);
    if (deviceId && !isBlank(*deviceId)) body["deviceId"] = json::text(trimText(*deviceId));
    co_return co_await postJson(kLoginPath, std::move(body), std::nullopt);
  }
};

// Reads the answers of both logins. The device login keeps only the token from the result, yet its
// answer must still hold a context with a tenantId or the recovery stops there.
CloudShopRecoverySession sessionFromLogin(const JsonMap& answer, const QString& email) {
  auto accessToken = jsonTrimmedText(jsonMember(&answer, "accessToken"));
  if (!accessToken) failFormat(missingText(QStringLiteral("accessToken")));
  const JsonMap* context = jsonMember(&answer, "context");
  if (!context || !context->is_object()) {
    failFormat(QStringLiteral("Recovery login did not return context."));
  }
  auto tenantId = jsonTrimmedText(jsonMember(context, "tenantId"));
  if (!tenantId) failFormat(missingText(QStringLiteral("tenantId")));
  // The email is stored trimmed and in lower case, and the device login later sends this stored
  // form. The organization, store and branch ids may be absent; a present store or branch id
  // narrows the choice in buildOptions.
  return CloudShopRecoverySession{
      .email = trimText(email).toLower(),
      .accessToken = std::move(*accessToken),
      .tenantId = std::move(*tenantId),
      .organizationId = jsonTrimmedText(jsonMember(context, "organizationId")),
      .storeId = jsonTrimmedText(jsonMember(context, "storeId")),
      .branchId = jsonTrimmedText(jsonMember(context, "branchId")),
  };
}

// The item list of a list answer: "items", else "records", else "data"
// (the first present); a value that is no list counts as none.
std::vector<JsonMap> readItems(JsonMap answer) {
  JsonMap* list = nullptr;
  // The search stops at the first key that is present and not null, whatever its kind: {"items":
  // {}, "records": [...]} gives no items, while {"items": null, "records": [...]} gives the
  // records.
  for (const char* key : {"items", "records", "data"}) {
    if (auto it = answer.find(key); it != answer.end() && !it->is_null()) {
      list = &*it;
      break;
    }
  }
  std::vector<JsonMap> items;
  if (!list || !list->is_array()) return items;
  items.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    JsonMap& item = (*list)[i];
    // One entry that is not an object fails the whole list, whereas buildOptions merely skips
    // objects that lack their ids.
    if (!item.is_object()) failFormat(itemNotObjectText(i));
    items.push_back(std::move(item));
  }
  return items;
}

// Works in two passes: the stores give a map from id to display name, then each branch that fits
// the session becomes an option that looks its store's name up there.
std::vector<CloudShopRecoveryOption> buildOptions(const CloudShopRecoverySession& session,
                                                  const std::vector<JsonMap>& stores,
                                                  const std::vector<JsonMap>& branches) {
  std::map<QString, QString> storeNames;
  for (const JsonMap& store : stores) {
    auto id = jsonTrimmedText(jsonMember(&store, "id"));
    if (!id) id = jsonTrimmedText(jsonMember(&store, "storeId"));
    if (!id) continue;
    // A store without a name is shown by its id. If an id is listed twice, the later entry's name
    // replaces the earlier one.
    storeNames[*id] = jsonTrimmedText(jsonMember(&store, "name")).value_or(*id);
  }

  std::vector<CloudShopRecoveryOption> options;
  for (const JsonMap& branch : branches) {
    auto branchId = jsonTrimmedText(jsonMember(&branch, "id"));
    if (!branchId) branchId = jsonTrimmedText(jsonMember(&branch, "branchId"));
    const auto storeId = jsonTrimmedText(jsonMember(&branch, "storeId"));
    // Without both ids no key can be formed and no device registered, so the branch is passed over
    // instead of failing the list.
    if (!branchId || !storeId) continue;
    // The two filters add up: a session naming store "s1" and branch "b2" keeps only a branch "b2"
    // that is listed under "s1".
    if (session.storeId && *session.storeId != *storeId) continue;
    if (session.branchId && *session.branchId != *branchId) continue;
    auto organizationId = jsonTrimmedText(jsonMember(&branch, "organizationId"));
    const auto storeName = storeNames.find(*storeId);
    // The key joins the three ids, so tenant "t1", store "s1" and branch "b2" give "t1:s1:b2". A
    // branch's own organization id goes before the session's, and a store absent from the store
    // list is shown by its id.
    options.push_back(CloudShopRecoveryOption{
        .key = session.tenantId + QLatin1Char(':') + *storeId + QLatin1Char(':') + *branchId,
        .tenantId = session.tenantId,
        .organizationId = organizationId ? organizationId : session.organizationId,
        .storeId = *storeId,
        .branchId = *branchId,
        .storeName = storeName != storeNames.end() ? storeName->second : *storeId,
        .branchName = jsonTrimmedText(jsonMember(&branch, "name")).value_or(*branchId),
    });
  }
  // Applies both when the lists are empty and when the filters above dropped every branch. It
  // needs both ids: a session that names only a store cannot name a branch and ends in the error
  // below.
  if (options.empty() && session.storeId && session.branchId) {
    options.push_back(CloudShopRecoveryOption{
        .key = session.tenantId + QLatin1Char(':') + *session.storeId + QLatin1Char(':') +
               *session.branchId,
        .tenantId = session.tenantId,
        .organizationId = session.organizationId,
        .storeId = *session.storeId,
        .branchId = *session.branchId,
        .storeName = *session.storeId,
        .branchName = *session.branchId,
    });
  }
  if (options.empty()) {
    failFormat(QStringLiteral("No recoverable store or branch was returned for this account."));
  }
  return options;
}

// A revision of a baseline page: non-empty text, written canonically.
QString parseRecoveryRevision(const std::optional<QString>& text, const QString& field) {
  // Absent and malformed text get separate messages. The field may be a path such as
  // "items[3].revision", which points to the failing item.
  if (!text || text->isEmpty()) {
    failFormat(QStringLiteral("Cloud recovery baseline response is missing %1.").arg(field));
  }
  if (!isCanonicalRevision(*text)) {
    failFormat(QStringLiteral("Cloud recovery baseline response field %1 must be a canonical "
                              "non-negative revision string.")
                   .arg(field));
  }
  return *text;
}

// Revisions stay text throughout, so they need this numeric order; a plain string comparison would
// put "10" before "9".
bool isBelow(const QString& revision, const QString& other) {
  return compareCanonicalRevisions(revision, other) == std::strong_ordering::less;
}

// One page checked against the revision and cursor it was asked with.
void validateRecoveryCursor(const QString& sentRevision, const std::optional<QString>& sentCursor,
                            const QString& nextRevision, bool hasMore,
                            const std::optional<QString>& nextCursor,
                            const std::vector<JsonMap>& items, std::size_t firstItem) {
  // The revision that was sent is checked as well, so the comparisons below work on canonical text
  // only.
  const QString since = parseRecoveryRevision(sentRevision, QStringLiteral("sinceRevision"));
  const QString next = parseRecoveryRevision(nextRevision, QStringLiteral("nextRevision"));
  if (sentCursor && isBlank(*sentCursor)) {
    failFormat(QStringLiteral("Cloud recovery baseline cursor must be non-blank."));
  }
  // An equal revision passes, so a page that brings nothing new is accepted.
  if (isBelow(next, since))
    failFormat(QStringLiteral("Cloud recovery baseline cursor moved backwards."));
  if (hasMore && !nextCursor) {
    failFormat(
        QStringLiteral("Cloud recovery baseline response with hasMore is missing nextCursor."));
  }
  // Asking again with the same cursor would fetch the same page until the page limit is reached.
  // The first page was asked without a cursor and has nothing to compare.
  if (hasMore && sentCursor && *nextCursor == *sentCursor) {
    failFormat(QStringLiteral("Cloud recovery baseline cursor did not advance."));
  }
  // Items may come in any order, so the maximum is collected first. With since "5" and item
  // revisions "7" and "6", a next revision of "7" passes and "6" fails, as continuing from "6"
  // would misstate what was already received.
  QString highest = since;
  // The vector holds the items of all pages so far, and earlier ones are already checked. The
  // message counts within the page: with firstItem 500, index 503 is reported as items[3].
  for (std::size_t i = firstItem; i < items.size(); ++i) {
    const QString revision =
        parseRecoveryRevision(jsonText(jsonMember(&items[i], "revision")),
                              QStringLiteral("items[%1].revision").arg(i - firstItem));
    if (isBelow(highest, revision)) highest = revision;
  }
  if (isBelow(next, highest)) {
    failFormat(QStringLiteral("Cloud recovery baseline cursor is behind returned item revisions."));
  }
}

// Encodes reserved characters too, so an id such as "a&b" becomes "a%26b" and cannot split the
// query. The encoded bytes are plain ASCII, which makes the Latin-1 conversion lossless.
QString queryComponent(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

struct BaselinePull {
  std::vector<JsonMap> items;
  QString nextRevision;
  int pages = 0;
};

// Returns the complete baseline or throws; a partial one never reaches the caller. The parameters
// are values because the coroutine outlives the call expression that starts it.
QCoro::Task<BaselinePull> pullFullBaseline(Exchange exchange, QString deviceToken, QString deviceId,
                                           QString tenantId, QString storeId, QString branchId) {
  const QString scopeQuery = QStringLiteral("tenantId=") + queryComponent(tenantId) +
                             QStringLiteral("&storeId=") + queryComponent(storeId) +
                             QStringLiteral("&branchId=") + queryComponent(branchId) +
                             QStringLiteral("&deviceId=") + queryComponent(deviceId);
  BaselinePull pull{.items = {}, .nextRevision = QStringLiteral("0"), .pages = 0};
  std::optional<QString> cursor;
  // Starts as true so that the first page is requested, and afterwards repeats the last page's
  // hasMore.
  bool announced = true;
  while (announced && pull.pages < HttpCloudShopRecoveryPort::kMaxBaselinePages) {
    // The cursor replaces sinceRevision instead of joining it. As a page with hasMore must bring a
    // cursor, only the first request carries sinceRevision, with the value 0.
    const QString position =
        cursor ? QStringLiteral("&cursor=") + queryComponent(*cursor)
               : QStringLiteral("&sinceRevision=") + queryComponent(pull.nextRevision);
    JsonMap page = co_await exchange.getJson(
        kBaselinePullPath,
        scopeQuery + position +
            QStringLiteral("&limit=%1").arg(HttpCloudShopRecoveryPort::kBaselinePageSize),
        deviceToken);

    // Only "items" is accepted here, without the other keys of readItems: a page of unknown shape
    // must not pass as an empty one and end the download early.
    auto itemList = page.find("items");
    if (itemList == page.end() || !itemList->is_array()) {
      failFormat(QStringLiteral("Cloud recovery baseline response is missing items."));
    }
    for (std::size_t i = 0; i < itemList->size(); ++i) {
      if (!(*itemList)[i].is_object()) failFormat(itemNotObjectText(i));
    }
    const auto nextRevision = jsonText(jsonMember(&page, "nextRevision"));
    if (!nextRevision || nextRevision->isEmpty()) {
      failFormat(missingText(QStringLiteral("nextRevision")));
    }
    const JsonMap* hasMore = jsonMember(&page, "hasMore");
    // A missing flag is an error, since taking it as false would present an incomplete baseline as
    // finished.
    if (!hasMore || !hasMore->is_boolean()) {
      failFormat(QStringLiteral("Cloud recovery baseline response is missing hasMore."));
    }
    const bool more = hasMore->get<bool>();
    const auto nextCursor = jsonTrimmedText(jsonMember(&page, "nextCursor"));

    // Marks where this page starts before its items are moved in, because the check reads them
    // from the combined vector. If it fails, the exception discards everything gathered.
    const std::size_t firstItem = pull.items.size();
    pull.items.reserve(firstItem + itemList->size());
    for (JsonMap& item : *itemList) pull.items.push_back(std::move(item));
    validateRecoveryCursor(pull.nextRevision, cursor, *nextRevision, more, nextCursor, pull.items,
                           firstItem);

    // Revision and cursor advance only after the check, which compares the page with the values it
    // was asked with.
    pull.nextRevision = *nextRevision;
    cursor = more ? nextCursor : std::nullopt;
    announced = more;
    ++pull.pages;
  }
  // Still true only when the page limit ended the loop. With 100 pages of 500, a baseline of
  // 50,000 items can complete if the hundredth page says hasMore is false; if it says true, this
  // fails.
  if (announced) {
    failFormat(QStringLiteral("Cloud recovery baseline exceeded %1 page(s) before completion.")
                   .arg(HttpCloudShopRecoveryPort::kMaxBaselinePages));
  }
  co_return pull;
}

}  // namespace

struct HttpCloudShopRecoveryPort::State {
  QUrl baseUri;
  JsonHttpExchangeOptions options;
  std::shared_ptr<QNetworkAccessManager> network;

  // Gives each operation its own copy of address and options; only the network manager is shared.
  Exchange exchange() const { return Exchange{network, baseUri, options}; }
};

// The manager belongs to the thread that constructs the port, and Qt requires it to be used from
// that thread.
HttpCloudShopRecoveryPort::HttpCloudShopRecoveryPort(QUrl baseUri, JsonHttpExchangeOptions options)
    : m_state(std::make_shared<State>(
          State{std::move(baseUri), options, std::make_shared<QNetworkAccessManager>()})) {}

HttpCloudShopRecoveryPort::~HttpCloudShopRecoveryPort() = default;

const QUrl& HttpCloudShopRecoveryPort::baseUri() const { return m_state->baseUri; }

const JsonHttpExchangeOptions& HttpCloudShopRecoveryPort::options() const {
  return m_state->options;
}

QCoro::Task<CloudShopRecoveryLoginResult> HttpCloudShopRecoveryPort::loadRecoveryOptions(
    QString email, QString password) {
  // Copied before the first suspension; the port is not touched afterwards, so it may be destroyed
  // while the task waits.
  const Exchange exchange = m_state->exchange();
  const JsonMap login = co_await exchange.login(email, password, std::nullopt, std::nullopt);
  CloudShopRecoverySession session = sessionFromLogin(login, email);

  JsonMap scope = JsonMap::object();
  scope["tenantId"] = json::text(session.tenantId);
  std::vector<JsonMap> stores =
      readItems(co_await exchange.postJson(kStoreListPath, scope, session.accessToken));
  std::vector<JsonMap> branches =
      readItems(co_await exchange.postJson(kBranchListPath, scope, session.accessToken));
  // Must run before the session is moved into the result, because it reads the session's ids.
  std::vector<CloudShopRecoveryOption> options = buildOptions(session, stores, branches);
  co_return CloudShopRecoveryLoginResult{.session = std::move(session),
                                         .options = std::move(options)};
}

QCoro::Task<CloudShopRecoveryApplyResult>
HttpCloudShopRecoveryPort::approveRegisterAndDownloadBaseline(QString deviceLabel,
                                                              QString newLocalDeviceId,
                                                              CloudShopRecoveryOption option,
                                                              QString password,
                                                              CloudShopRecoverySession session) {
  const Exchange exchange = m_state->exchange();
  const QString label =
      isBlank(deviceLabel) ? QStringLiteral("Recovered Velmorant terminal") : trimText(deviceLabel);
  JsonMap registration = JsonMap::object();
  registration["tenantId"] = json::text(option.tenantId);
  if (option.organizationId) registration["organizationId"] = json::text(*option.organizationId);
  registration["storeId"] = json::text(option.storeId);
  registration["branchId"] = json::text(option.branchId);
  registration["deviceId"] = json::text(newLocalDeviceId);
  registration["label"] = json::text(label);
  const JsonMap registered =
      co_await exchange.postJson(kDeviceRegistrationPath, registration, session.accessToken);
  // The backend may assign its own id. Whichever id is chosen here is the one used for the device
  // login, the baseline query and the result.
  const QString cloudDeviceId =
      jsonTrimmedText(jsonMember(&registered, "id")).value_or(newLocalDeviceId);

  // The session's token came from a login without a device, so the password is needed once more to
  // get a token for the new device.
  const JsonMap deviceLogin =
      co_await exchange.login(session.email, password, option.tenantId, cloudDeviceId);
  const QString deviceToken = sessionFromLogin(deviceLogin, session.email).accessToken;

  BaselinePull pull = co_await pullFullBaseline(exchange, deviceToken, cloudDeviceId,
                                                option.tenantId, option.storeId, option.branchId);

  // A missing or unreadable time does not fail the recovery, as the device is registered by now;
  // the local clock fills in.
  std::optional<UtcDateTime> registeredAt;
  if (auto text = jsonText(jsonMember(&registered, "registeredAt"))) {
    registeredAt = UtcDateTime::tryParse(*text);
  }
  // hasMore can be a constant because pullFullBaseline returns only after a page that announced no
  // further one.
  co_return CloudShopRecoveryApplyResult{
      .cloudDeviceId = cloudDeviceId,
      .registeredAt = registeredAt.value_or(UtcDateTime::now()),
      .baselineItems = std::move(pull.items),
      .nextRevision = std::move(pull.nextRevision),
      .hasMore = false,
      .baselinePages = pull.pages,
      .deviceAccessToken = deviceToken,
      .downloadedAt = UtcDateTime::now(),
  };
}

}  // namespace velmorant
