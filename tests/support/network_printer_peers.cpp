/*
 * Plays the far end of a receipt printer over real loopback sockets. The printer lives on the Qt
 * event loop in the test's own thread, so bytes and closes are noticed only while events are being
 * processed. The refused port and the silent listener need no loop, since the system itself
 * handles connection requests to them.
 */
#include "support/network_printer_peers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace velmorant::testing {

using namespace std::chrono_literals;

bool processEventsUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30s);
  while (!done() && !deadline.hasExpired()) {
    // Each pass blocks for at most 50 ms, so the condition is asked again even when no event
    // arrives.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // processEvents() alone leaves deferred deletes waiting, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

ByteKeepingPrinter::ByteKeepingPrinter() {
  EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead,
                       [socket, buffer] { buffer->append(socket->readAll()); });
      QObject::connect(socket, &QTcpSocket::disconnected, [this, socket, buffer] {
        // Bytes still unread when the peer closes are taken in before the job is stored.
        buffer->append(socket->readAll());
        m_jobs.push_back(*buffer);
        socket->deleteLater();
      });
    }
  });
}

bool ByteKeepingPrinter::waitForJobs(std::size_t count) {
  return processEventsUntil([&] { return m_jobs.size() >= count; });
}

int releasedPort() {
  QTcpServer server;
  EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const int port = server.serverPort();
  server.close();
  return port;
}

FullBacklogListener::FullBacklogListener() {
  m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(m_listener, 0), 0);
  socklen_t length = sizeof address;
  EXPECT_EQ(::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  m_port = ntohs(address.sin_port);
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, so a connect() that the full queue leaves unanswered returns at once instead
    // of hanging the constructor.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    m_fillers.push_back(filler);
  }
}

FullBacklogListener::~FullBacklogListener() {
  for (int filler : m_fillers) ::close(filler);
  ::close(m_listener);
}

}  // namespace velmorant::testing
