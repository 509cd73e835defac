#pragma once

#include "services/app_updater_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmorant {

// One GET from the release feed, read step by step with the time limit of
// each step. A step that runs out aborts the request and fails with its own
// message; so does a network or TLS failure.
class UpdateTransfer : public QObject {
 public:
  struct Closer {
    void operator()(UpdateTransfer* transfer) const;
  };
  using Handle = std::unique_ptr<UpdateTransfer, Closer>;

  // Sends the request with the updater's user agent; peers are verified. A
  // redirect is followed only to the same host over HTTPS (same port);
  // any other ends the request with its own message.
  static Handle start(QNetworkAccessManager& network, const QUrl& url, const QSslConfiguration& tls,
                      const UpdateRequestTimeouts& timeouts);

  // Waits for the answer's headers and returns its HTTP status.
  QCoro::Task<int> waitForHeaders();
  // The body's declared length, when the answer declares one.
  std::optional<qint64> declaredLength() const;
  // The next bytes of the body; empty once the body has ended.
  QCoro::Task<QByteArray> nextChunk();
  // Lets an answer that is not wanted (a 404, say) run to its end within its
  // time limits, so its connection closes in order. Never fails.
  QCoro::Task<> discardRest();

 private:
  enum class Step { connecting, opening, waiting, body, done };

  // Suspends the calling coroutine until the reply moves on (headers, body
  // bytes, its end or a time-out).
  struct NextMove {
    UpdateTransfer* transfer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { transfer->m_waiter = waiter; }
    void await_resume() const noexcept {}
  };
  NextMove nextMove() { return NextMove{this}; }
  // Resumes the waiting coroutine on a later turn of the event loop, never
  // inside the reply's own signal.
  void wake();

  UpdateTransfer(QNetworkReply* reply, QUrl origin, const UpdateRequestTimeouts& timeouts);
  static bool isAllowedRedirect(const QUrl& from, const QUrl& to);
  void onRedirected(const QUrl& target);
  void close();
  void advance(Step step);
  void onMetaData();
  void onReadyRead();
  void onFinished();
  void expire(const QString& message);
  [[noreturn]] void fail() const;
  static int statusOf(const QNetworkReply& reply);

  QPointer<QNetworkReply> m_reply;
  QUrl m_origin;
  UpdateRequestTimeouts m_timeouts;
  Step m_step = Step::connecting;
  QTimer m_stepTimer;
  QTimer m_bodyTimer;
  QTimer m_idleTimer;
  // Why the request was ended here (a step's time limit, a redirect
  // elsewhere).
  std::optional<QString> m_failure;
  bool m_headersArrived = false;
  std::coroutine_handle<> m_waiter;
  bool m_wakeQueued = false;
};

}  // namespace velmorant
