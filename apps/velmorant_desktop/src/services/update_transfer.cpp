/*
 * Fetches one URL over HTTPS and lets coroutines wait for its headers and read its body in chunks.
 * Signals of the QNetworkReply move the transfer through its steps, each with its own time limit,
 * and wake the waiting coroutine, which then looks at the state afresh. A time limit or a refused
 * redirect stores a message in m_failure and aborts the reply; fail later throws that message in
 * the coroutine. A caller reads the status with waitForHeaders first, then takes chunks until an
 * empty one or discards the rest.
 */
#include "services/update_transfer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>
#include <utility>

namespace velmorant {
namespace {

constexpr char kUserAgent[] = "Velmorant-Desktop/0.0.1 updater/1";
// Caps what Qt holds unread at 1,048,576 bytes, so a slow reader slows the download instead of
// filling memory. A full buffer is four chunks of 262,144 bytes.
constexpr qint64 kReadBufferBytes = 1 << 20;
constexpr qint64 kChunkBytes = 256 * 1024;

bool isFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A limit of zero or less means no limit. Starting a running timer begins its interval anew, which
// the idle limit relies on.
void arm(QTimer& timer, std::chrono::milliseconds limit) {
  if (limit.count() > 0) {
    timer.start(limit);
  } else {
    timer.stop();
  }
}

}  // namespace

// The network work stops at once, but deletion waits for the event loop, because the handle may be
// dropped while one of the transfer's own slots is still on the stack.
void UpdateTransfer::Closer::operator()(UpdateTransfer* transfer) const {
  transfer->close();
  transfer->deleteLater();
}

UpdateTransfer::Handle UpdateTransfer::start(QNetworkAccessManager& network, const QUrl& url,
                                             const QSslConfiguration& tls,
                                             const UpdateRequestTimeouts& timeouts) {
  QNetworkRequest request(url);
  QSslConfiguration verified = tls;
  // Set on a copy, so the server's certificate is checked whatever mode the caller's configuration
  // holds.
  verified.setPeerVerifyMode(QSslSocket::VerifyPeer);
  request.setSslConfiguration(verified);
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // HTTP/1.1 only, so every step below has its own signal to end on.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Each redirect is checked before it is followed (see onRedirected).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  QNetworkReply* reply = network.get(request);
  reply->setReadBufferSize(kReadBufferBytes);
  return Handle(new UpdateTransfer(reply, url, timeouts));
}

bool UpdateTransfer::isAllowedRedirect(const QUrl& from, const QUrl& to) {
  return to.scheme() == u"https" && from.scheme() == u"https" &&
         to.host().compare(from.host(), Qt::CaseInsensitive) == 0 && to.port(443) == from.port(443);
}

UpdateTransfer::UpdateTransfer(QNetworkReply* reply, QUrl origin,
                               const UpdateRequestTimeouts& timeouts)
    : m_reply(reply), m_origin(std::move(origin)), m_timeouts(timeouts) {
  for (QTimer* timer : {&m_stepTimer, &m_bodyTimer, &m_idleTimer}) timer->setSingleShot(true);
  // One timer serves the steps before the body, so the message depends on the step it ran out in.
  connect(&m_stepTimer, &QTimer::timeout, this, [this] {
    switch (m_step) {
      case Step::connecting:
        expire(QStringLiteral("The update server could not be reached in time."));
        break;
      case Step::opening:
        expire(QStringLiteral("The update request could not be sent in time."));
        break;
      default:
        expire(QStringLiteral("The update server did not answer in time."));
        break;
    }
  });
  connect(&m_bodyTimer, &QTimer::timeout, this,
          [this] { expire(QStringLiteral("The update download did not finish in time.")); });
  connect(&m_idleTimer, &QTimer::timeout, this,
          [this] { expire(QStringLiteral("The update download stopped sending data.")); });
  connect(reply, &QNetworkReply::encrypted, this, [this] { advance(Step::opening); });
  connect(reply, &QNetworkReply::requestSent, this, [this] { advance(Step::waiting); });
  connect(reply, &QNetworkReply::redirected, this, &UpdateTransfer::onRedirected);
  connect(reply, &QNetworkReply::metaDataChanged, this, &UpdateTransfer::onMetaData);
  connect(reply, &QNetworkReply::readyRead, this, &UpdateTransfer::onReadyRead);
  connect(reply, &QNetworkReply::finished, this, &UpdateTransfer::onFinished);
  arm(m_stepTimer, m_timeouts.connect);
}

void UpdateTransfer::close() {
  m_stepTimer.stop();
  m_bodyTimer.stop();
  m_idleTimer.stop();
  if (!m_reply) return;
  // Disconnected before the abort, which emits finished and would otherwise call back into a
  // transfer that is closing.
  disconnect(m_reply, nullptr, this, nullptr);
  if (!m_reply->isFinished()) m_reply->abort();
  m_reply->deleteLater();
  m_reply = nullptr;
}

void UpdateTransfer::advance(Step step) {
  // Steps only move forward. A signal repeated after a redirect neither sets the step back nor
  // restarts its time limit.
  if (step <= m_step) return;
  m_step = step;
  switch (step) {
    case Step::opening:
      arm(m_stepTimer, m_timeouts.open);
      break;
    case Step::waiting:
      arm(m_stepTimer, m_timeouts.response);
      break;
    case Step::body:
      m_stepTimer.stop();
      // The body limit covers the whole download and is started once; the idle limit starts again
      // with each arrival of data.
      arm(m_bodyTimer, m_timeouts.body);
      arm(m_idleTimer, m_timeouts.bodyIdle);
      break;
    case Step::done:
      m_stepTimer.stop();
      m_bodyTimer.stop();
      m_idleTimer.stop();
      break;
    case Step::connecting:
      break;
  }
}

int UpdateTransfer::statusOf(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void UpdateTransfer::onMetaData() {
  const int status = statusOf(*m_reply);
  // A status of 0 means no HTTP answer yet, and a redirect's headers are not the final ones, so
  // waiters sleep on.
  if (status == 0 || isFollowedRedirect(status)) return;
  m_headersArrived = true;
  advance(Step::body);
  wake();
}

void UpdateTransfer::onRedirected(const QUrl& target) {
  // Only to the release feed's own host over HTTPS: a package or manifest
  // from anywhere else is never fetched.
  const QUrl resolved = m_reply->url().resolved(target);
  // Compared with the address first asked for, not with the previous hop, so a chain of redirects
  // cannot drift away from it.
  if (isAllowedRedirect(m_origin, resolved)) {
    Q_EMIT m_reply->redirectAllowed();
    return;
  }
  if (m_reply->isFinished()) return;
  // Stored before the abort, because abort emits finished at once and onFinished reads m_failure.
  m_failure = QStringLiteral("The update server redirected to another address.");
  m_reply->abort();
}

void UpdateTransfer::onReadyRead() {
  if (m_step == Step::body) arm(m_idleTimer, m_timeouts.bodyIdle);
  wake();
}

void UpdateTransfer::onFinished() {
  // An answer such as 404 still counts as headers, so its status reaches the caller. After a
  // failure set here the flag is left alone, and a caller still waiting for headers gets the
  // stored message.
  if (statusOf(*m_reply) != 0 && !m_failure) m_headersArrived = true;
  advance(Step::done);
  wake();
}

// The coroutine is resumed from the event loop, not from inside the reply's signal, since it may
// drop the transfer. Several signals before that turn share one queued call.
void UpdateTransfer::wake() {
  if (!m_waiter || m_wakeQueued) return;
  m_wakeQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_wakeQueued = false;
        // The waiter is cleared before it resumes, so a new wait begun during the resumption is
        // not overwritten.
        if (m_waiter) std::exchange(m_waiter, nullptr).resume();
      },
      Qt::QueuedConnection);
}

void UpdateTransfer::expire(const QString& message) {
  if (!m_reply || m_reply->isFinished()) return;
  m_failure = message;
  m_reply->abort();
}

// The transfer's own message comes first; otherwise a timeout would show only Qt's text for an
// aborted request.
void UpdateTransfer::fail() const {
  if (m_failure) throw std::runtime_error(m_failure->toStdString());
  if (!m_reply) throw std::runtime_error("The update request was closed.");
  throw std::runtime_error(m_reply->errorString().toStdString());
}

QCoro::Task<int> UpdateTransfer::waitForHeaders() {
  // Checked in a loop because a wake only says that something changed, not that the headers are
  // there.
  while (!m_headersArrived) {
    if (!m_reply || m_reply->isFinished() || m_failure) fail();
    co_await nextMove();
  }
  co_return statusOf(*m_reply);
}

// Empty when the server sends no Content-Length, so callers cannot count on a size.
std::optional<qint64> UpdateTransfer::declaredLength() const {
  if (!m_reply) return std::nullopt;
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  if (!length.isValid()) return std::nullopt;
  return length.toLongLong();
}

QCoro::Task<QByteArray> UpdateTransfer::nextChunk() {
  for (;;) {
    if (!m_reply || m_failure) fail();
    // Buffered bytes are handed out before the end is looked at, so the tail of a finished reply
    // is not lost. An empty array therefore means the body ended without an error.
    if (m_reply->bytesAvailable() > 0) co_return m_reply->read(kChunkBytes);
    if (m_reply->isFinished()) {
      if (m_reply->error() != QNetworkReply::NoError) fail();
      co_return QByteArray();
    }
    co_await nextMove();
  }
}

QCoro::Task<> UpdateTransfer::discardRest() {
  while (m_reply && !m_reply->isFinished()) {
    // Unread data must be dropped, because a full read buffer would hold up the transfer and the
    // reply would not finish. Errors end the loop without being thrown.
    m_reply->skip(m_reply->bytesAvailable());
    co_await nextMove();
  }
}

}  // namespace velmorant
