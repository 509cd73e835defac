/*
 * Delivers a print job over a fresh TCP connection in a coroutine that connects, writes and closes
 * in that order. The waits leave the event loop running; connecting has one deadline, while each
 * later wait gets the full time-out anew. A failure after the connection attempt begins aborts the
 * socket and throws.
 */
#include "hardware/receipt/network_receipt_transport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorosignal.h>

namespace velmorant {

NetworkReceiptTransport::NetworkReceiptTransport(QString host, int port,
                                                 std::chrono::milliseconds connectTimeout)
    : m_host(std::move(host)), m_port(port), m_connectTimeout(connectTimeout) {}

QCoro::Task<ReceiptDelivery> NetworkReceiptTransport::send(QByteArray bytes, QString jobName) {
  Q_UNUSED(jobName);
  // Copies the members into the coroutine, so nothing after a wait reads this object.
  const QString host = m_host;
  const int port = m_port;
  const auto timeout = m_connectTimeout;
  const QString endpoint = QStringLiteral("%1:%2").arg(host).arg(port);
  // Must come before the cast to quint16, which would turn 65537 into port 1.
  if (port < 1 || port > 65535) {
    throw ReceiptTransportError(QStringLiteral("Printer port %1 is outside 1 to 65535").arg(port));
  }

  QTcpSocket socket;
  // Waits on the socket's own state changes, so a refusal is reported as soon
  // as the system gives it, and only silence runs into the time-out.
  socket.connectToHost(host, static_cast<quint16>(port));
  const QDeadlineTimer deadline(timeout);
  // Connecting passes through several states, such as host lookup, so each change only leads to
  // another test with the time that is left.
  while (socket.state() != QAbstractSocket::ConnectedState &&
         socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
    co_await qCoro(&socket, &QAbstractSocket::stateChanged,
                   std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
  }
  if (socket.state() != QAbstractSocket::ConnectedState) {
    const bool timedOut = socket.state() != QAbstractSocket::UnconnectedState;
    const QString reason = socket.errorString();
    socket.abort();
    if (timedOut) {
      throw ReceiptTransportError(QStringLiteral("Printer connection to %1 timed out after %2 ms")
                                      .arg(endpoint)
                                      .arg(timeout.count()));
    }
    throw ReceiptTransportError(
        QStringLiteral("Printer connection to %1 failed: %2").arg(endpoint, reason));
  }

  const auto stopped = [&socket, &endpoint, timeout](const char* stage) {
    // The state must be read before abort(), which leaves the socket unconnected and would make a
    // time-out look like a lost connection.
    const QString reason = socket.state() == QAbstractSocket::ConnectedState
                               ? QStringLiteral("timed out after %1 ms").arg(timeout.count())
                               : socket.errorString();
    socket.abort();
    return ReceiptTransportError(QStringLiteral("Printer at %1 failed while %2: %3")
                                     .arg(endpoint, QLatin1String(stage), reason));
  };

  if (socket.write(bytes) != bytes.size()) throw stopped("writing");
  // write() may only have buffered the bytes, so this waits until the socket has passed all of
  // them to the system.
  while (socket.bytesToWrite() > 0) {
    const auto written = co_await qCoro(socket).waitForBytesWritten(timeout);
    if (!written) throw stopped("writing");
  }
  socket.disconnectFromHost();
  if (socket.state() != QAbstractSocket::UnconnectedState) {
    if (!co_await qCoro(socket).waitForDisconnected(timeout)) {
      // A failed wait still counts as success if the socket has closed in the meantime.
      if (socket.state() != QAbstractSocket::UnconnectedState) throw stopped("closing");
    }
  }
  co_return ReceiptDelivery::printed;
}

}  // namespace velmorant
