/*
 * Runs one HTTP exchange as a coroutine on Qt's event loop. ReplyProgress turns the reply's
 * signals into a phase that only moves forward, and exchangeJson awaits a PhaseWait for each of
 * three phases in turn, every one with a fresh time limit. Once the reply has finished, connection
 * failures and bodies that are not UTF-8 become exceptions, while an HTTP error status is returned
 * as an ordinary response for the caller to judge.
 */
#include "data_remote/json_http_client.h"

#include "core_domain/errors.h"
#include "data_remote/remote_errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <coroutine>

namespace velmorant {

namespace {

// How far a reply has come; each step of an exchange waits for the next one.
enum class ReplyPhase { started, sent, headers, finished };

class ReplyProgress : public QObject {
  Q_OBJECT

 public:
  explicit ReplyProgress(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::requestSent, this, [this] { advance(ReplyPhase::sent); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { advance(ReplyPhase::headers); });
    connect(reply, &QNetworkReply::finished, this, [this] { advance(ReplyPhase::finished); });
    // A reply that finished before the connections were made will not signal again; without this
    // check each wait would run to its time limit.
    if (reply->isFinished()) m_phase = ReplyPhase::finished;
  }

  ReplyPhase phase() const { return m_phase; }

 Q_SIGNALS:
  void advanced();

 private:
  void advance(ReplyPhase phase) {
    // Signals may repeat or skip a phase, so only a step forward counts. A connection refused at
    // once jumps from started to finished, which satisfies all three waits immediately and leaves
    // the failure to the status check.
    if (phase <= m_phase) return;
    m_phase = phase;
    Q_EMIT advanced();
  }

  ReplyPhase m_phase = ReplyPhase::started;
};

// Awaits a phase for at most `limit`; resumes with whether it was reached.
// The coroutine is resumed from the event loop, never from inside a signal of
// the reply or the timer, so it may delete either as it goes on.
class PhaseWait {
 public:
  PhaseWait(ReplyProgress& progress, ReplyPhase target, std::chrono::milliseconds limit)
      : m_progress(progress), m_target(target), m_limit(limit) {}

  bool await_ready() const { return m_progress.phase() >= m_target; }

  void await_suspend(std::coroutine_handle<> handle) {
    m_handle = handle;
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { resumeLater(); });
    // The timer is the context object, so destroying this awaiter also drops the connection and
    // its captured pointer.
    m_connection = QObject::connect(&m_progress, &ReplyProgress::advanced, m_timer.get(), [this] {
      if (m_progress.phase() >= m_target) resumeLater();
    });
    m_timer->start(m_limit);
  }

  // The phase is read again on resuming, so one reached between the timeout and the queued resume
  // still counts as success.
  bool await_resume() const { return m_progress.phase() >= m_target; }

 private:
  void resumeLater() {
    // The handle is given away once: when the timeout and the phase both fire, the second call
    // finds it empty and the coroutine is not resumed twice.
    if (!m_handle) return;
    QObject::disconnect(m_connection);
    m_timer->stop();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle = std::exchange(m_handle, {})] { handle.resume(); },
        Qt::QueuedConnection);
  }

  ReplyProgress& m_progress;
  ReplyPhase m_target;
  std::chrono::milliseconds m_limit;
  std::unique_ptr<QTimer> m_timer;  // set while suspended
  QMetaObject::Connection m_connection;
  std::coroutine_handle<> m_handle;
};

struct DeleteLater {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};

QString secondsText(std::chrono::milliseconds limit) {
  // 8000 ms reads "8" and 1500 ms reads "1.5".
  return QString::number(static_cast<double>(limit.count()) / 1000.0);
}

// Errors of the connection itself, as opposed to an HTTP status that Qt also
// reports as an error.
bool isTransportFailure(QNetworkReply::NetworkError error) {
  // Qt numbers connection and proxy errors below 200 and content errors from 201. A 404 arrives as
  // ContentNotFoundError (203), so it stays an answer and not a transport failure.
  const int code = static_cast<int>(error);
  return (code > 0 && code < 200) || error == QNetworkReply::ProtocolFailure ||
         error == QNetworkReply::ProtocolUnknownError;
}

std::optional<JsonMap> decodeJson(const QByteArray& body) {
  // With exceptions turned off, malformed or empty input gives a discarded value. The text "null"
  // is valid JSON and gives a present null, for which object() still returns null.
  JsonMap value = JsonMap::parse(body.cbegin(), body.cend(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

const JsonMap* JsonHttpResponse::object() const {
  return json && json->is_object() ? &*json : nullptr;
}

std::optional<QString> JsonHttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return QString::fromLatin1(value);
  }
  return std::nullopt;
}

QUrl apiEndpointUrl(const QUrl& baseUri, const QString& path) {
  QUrl url = baseUri;
  QString operation = path;
  if (!operation.startsWith(QLatin1Char('/'))) operation.prepend(QLatin1Char('/'));
  // Any path of the base address is dropped: a base path "/v1" with the operation "push" gives
  // "/api/push".
  url.setPath(QStringLiteral("/api") + operation);
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

void requireSecureBackendAddress(const QUrl& address) {
  if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) return;
  const QString host = address.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return;
  // Only a literal IP address parses here, without a name lookup; any other host name gives a null
  // address and is refused.
  const QHostAddress ip(host);
  if (!ip.isNull() && ip.isLoopback()) return;
  // User info is removed so that a password in the address does not end up in the error text.
  const QUrl base = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::RemoveUserInfo);
  throw StateError(QStringLiteral("The cloud backend address must use https in production; "
                                  "nothing was sent to %1.")
                       .arg(base.toDisplayString()));
}

QCoro::Task<JsonHttpResponse> exchangeJson(std::shared_ptr<QNetworkAccessManager> network,
                                           JsonHttpRequest request,
                                           JsonHttpExchangeOptions options) {
  if (options.httpsOnly) requireSecureBackendAddress(request.url);

  QNetworkRequest networkRequest(request.url);
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [name, value] : request.headers) {
    networkRequest.setRawHeader(name.toUtf8(), value.toUtf8());
  }
  // Set after the caller's headers, so it replaces a content type given among them.
  networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                           QByteArrayLiteral("application/json; charset=utf-8"));

  const bool withBody = request.method != QByteArrayLiteral("GET");
  std::unique_ptr<QNetworkReply, DeleteLater> reply(
      withBody ? network->sendCustomRequest(networkRequest, request.method, request.body)
               : network->sendCustomRequest(networkRequest, request.method));
  // Declared after the reply and so destroyed before it, which ends its connections while the
  // reply still exists.
  ReplyProgress progress(reply.get());

  const auto step = [&](ReplyPhase phase) {
    return PhaseWait(progress, phase, options.stepTimeout);
  };
  const auto timedOut = [&](const char* what) {
    // abort() makes the reply emit finished at once; no wait is pending at this point, so that
    // resumes nothing.
    reply->abort();
    return RemoteTimeoutError(QStringLiteral("Remote request timed out after %1 s while %2.")
                                  .arg(secondsText(options.stepTimeout), QLatin1String(what)),
                              request.url);
  };
  // The limits add up: with 8 s per step, an exchange can take almost 24 s before it fails.
  if (!co_await step(ReplyPhase::sent)) throw timedOut("sending the request");
  if (!co_await step(ReplyPhase::headers)) throw timedOut("waiting for the answer");
  if (!co_await step(ReplyPhase::finished)) throw timedOut("reading the answer");

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means that no HTTP answer came. The error is checked as well because a connection
  // dropped in mid-body leaves a valid status, such as 200, with an incomplete body.
  if (!status.isValid() || isTransportFailure(reply->error())) {
    throw RemoteTransportError(QStringLiteral("Remote request failed: ") + reply->errorString(),
                               request.url);
  }

  const QByteArray body = reply->readAll();
  // Decoding is strict, so bad bytes fail the exchange before any JSON is parsed instead of
  // turning into replacement characters in bodyText.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(body);
  if (utf8.hasError()) {
    throw RemoteTransportError(QStringLiteral("Remote response body is not valid UTF-8."),
                               request.url);
  }

  JsonHttpResponse response;
  response.url = request.url;
  response.statusCode = status.toInt();
  response.bodyText = std::move(text);
  response.json = decodeJson(body);
  const auto rawHeaders = reply->rawHeaderPairs();
  response.headers.reserve(rawHeaders.size());
  for (const auto& pair : rawHeaders) response.headers.append({pair.first, pair.second});
  co_return response;
}

}  // namespace velmorant

#include "json_http_client.moc"
