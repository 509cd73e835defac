/*
 * Turns the onboarding request of a terminal into a POST and its answer into a
 * TenantProvisioningResult. The coroutine copies the shared state, sends through exchangeJson,
 * throws on a status outside 200 to 299 and hands any other answer to resultFor, which needs no
 * backend object. Reading is strict for four cloud ids and lenient for the tokens and their times.
 * The answer's text is kept in the result only after its token members have been overwritten.
 */
#include "data_remote/http_tenant_provisioning_backend.h"

#include "core_domain/text_utils.h"
#include "data_remote/json_answer_fields.h"
#include "data_remote/remote_http_error.h"

#include <QNetworkAccessManager>

#include <array>

namespace velmorant {

namespace {

const QString kProvisioningPath = QStringLiteral("/offline-onboarding/provision");

// Whether a member holds a credential: its name ends in "token" in any
// letter case ("accessToken", "deviceSyncToken", "refresh_token").
bool isTokenName(const std::string& key) {
  constexpr std::string_view suffix = "token";
  if (key.size() < suffix.size()) return false;
  // For "deviceSyncToken" (15 characters) the comparison starts at index 10, so "Token" matches;
  // "syncTokenIssuedAt" ends in "uedAt" and is not taken for a credential.
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = key[key.size() - suffix.size() + i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != suffix[i]) return false;
  }
  return true;
}

// The answer with every token value, at any depth, replaced by "redacted";
// null tokens stay null.
void redactTokens(JsonMap& value) {
  if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      // A token member is replaced whole, even when it is an object or array, so nothing beneath
      // it survives.
      if (isTokenName(key) && !member.is_null()) {
        member = "redacted";
      } else {
        redactTokens(member);
      }
    }
  } else if (value.is_array()) {
    for (JsonMap& element : value) redactTokens(element);
  }
}

// The first of `keys` present (not null) decides: a non-blank text that
// reads as a date-time gives that time, anything else none.
std::optional<UtcDateTime> firstPresentTime(const JsonMap* source,
                                            std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const JsonMap* value = jsonMember(source, key);
    if (!value) continue;
    const auto text = jsonTrimmedText(value);
    // A present but blank or non-string value ends the search: with an empty "syncTokenIssuedAt",
    // a valid "issuedAt" further on is not used.
    if (!text) return std::nullopt;
    return UtcDateTime::tryParse(*text);
  }
  return std::nullopt;
}

}  // namespace

// Shared between the backend and its running requests, so the network object and the key outlive a
// backend destroyed in mid-exchange.
struct HttpTenantProvisioningBackend::State {
  QUrl baseUri;
  QString provisioningKey;
  JsonHttpExchangeOptions options;
  std::shared_ptr<QNetworkAccessManager> network;
};

HttpTenantProvisioningBackend::HttpTenantProvisioningBackend(QUrl baseUri, QString provisioningKey,
                                                             JsonHttpExchangeOptions options)
    : m_state(std::make_shared<State>(State{std::move(baseUri), trimText(provisioningKey), options,
                                            std::make_shared<QNetworkAccessManager>()})) {}

HttpTenantProvisioningBackend::~HttpTenantProvisioningBackend() = default;

const QUrl& HttpTenantProvisioningBackend::baseUri() const { return m_state->baseUri; }

const JsonHttpExchangeOptions& HttpTenantProvisioningBackend::options() const {
  return m_state->options;
}

QUrl HttpTenantProvisioningBackend::provisioningUrl() const {
  return apiEndpointUrl(m_state->baseUri, kProvisioningPath);
}

TenantProvisioningResult HttpTenantProvisioningBackend::resultFor(
    const JsonHttpResponse& response) {
  const JsonMap* answer = response.object();
  if (!answer) {
    throw RemoteHttpError(QStringLiteral("Cloud tenant provisioning returned an invalid response."),
                          response.url);
  }
  const JsonMap* mapping = jsonMember(answer, "mapping");
  // One object serves all the fields below: when "mapping" is an object, an id found only at the
  // top level counts as omitted. A "mapping" of another kind is ignored.
  const JsonMap* source = mapping && mapping->is_object() ? mapping : answer;

  const auto requiredId = [&](const char* key) {
    auto id = jsonTrimmedText(jsonMember(source, key));
    if (!id) {
      throw RemoteHttpError(
          QStringLiteral("Cloud tenant provisioning response omitted %1.").arg(QLatin1String(key)),
          response.url);
    }
    return *id;
  };

  TenantProvisioningResult result;
  result.cloudTenantId = requiredId("cloudTenantId");
  result.cloudStoreId = requiredId("cloudStoreId");
  result.cloudBranchId = requiredId("cloudBranchId");
  result.cloudDeviceId = requiredId("cloudDeviceId");
  result.cloudOwnerAdminId = jsonTrimmedText(jsonMember(source, "cloudOwnerAdminId"));
  const auto linkedAt = jsonText(jsonMember(source, "linkedAt"));
  // A missing, null or non-string value falls back to the current time; a text must parse, or the
  // call fails.
  result.linkedAt = linkedAt ? UtcDateTime::parse(*linkedAt) : UtcDateTime::now();
  // Names in order of preference. Unlike the times below, a blank or non-string value is passed
  // over and the next name is tried.
  for (const char* key : {"deviceSyncToken", "syncToken", "terminalSyncToken", "accessToken"}) {
    if (auto token = jsonTrimmedText(jsonMember(source, key))) {
      result.deviceSyncToken = std::move(token);
      break;
    }
  }
  result.deviceSyncTokenIssuedAt =
      firstPresentTime(source, {"syncTokenIssuedAt", "deviceSyncTokenIssuedAt", "issuedAt"});
  result.deviceSyncTokenExpiresAt =
      firstPresentTime(source, {"syncTokenExpiresAt", "deviceSyncTokenExpiresAt", "expiresAt"});

  // The whole answer is copied, not just the mapping, so tokens outside the object read above are
  // overwritten too. The result's own token was taken earlier and stays intact.
  JsonMap redacted = *answer;
  redactTokens(redacted);
  result.responseBody = json::encode(redacted);
  return result;
}

QCoro::Task<TenantProvisioningResult>
HttpTenantProvisioningBackend::createTenantFromLocalOnboarding(TenantProvisioningRequest request) {
  // Taken before the first suspension; from here on the coroutine uses this copy and not the
  // backend, which may be gone when it resumes.
  const std::shared_ptr<State> state = m_state;
  JsonHttpRequest exchange{
      .url = apiEndpointUrl(state->baseUri, kProvisioningPath),
      .headers = {{QStringLiteral("accept"), QStringLiteral("application/json")}},
      .body = encodeJsonBody(request.toMap())};
  if (!state->provisioningKey.isEmpty()) {
    exchange.headers.append(
        {QStringLiteral("x-velmorant-provisioning-key"), state->provisioningKey});
  }
  const JsonHttpResponse response =
      co_await exchangeJson(state->network, std::move(exchange), state->options);
  if (!response.isSuccess()) {
    // Works without a JSON object too, since jsonMember accepts null: a 503 with an HTML page
    // gives "Cloud tenant provisioning failed (503).".
    const auto message = jsonNonBlankText(jsonMember(response.object(), "message"));
    throw RemoteHttpError(
        message.value_or(
            QStringLiteral("Cloud tenant provisioning failed (%1).").arg(response.statusCode)),
        response.url, response.statusCode);
  }
  co_return resultFor(response);
}

BackendTenantProvisioningPort::BackendTenantProvisioningPort(
    std::unique_ptr<HttpTenantProvisioningBackend> backend)
    : m_backend(std::move(backend)) {}

QCoro::Task<TenantProvisioningResult>
BackendTenantProvisioningPort::createTenantFromLocalOnboarding(TenantProvisioningRequest request) {
  co_return co_await m_backend->createTenantFromLocalOnboarding(std::move(request));
}

}  // namespace velmorant
