#pragma once

#include <QString>
#include <QTcpServer>

namespace velmorant {

// The loopback port whose listening socket marks a running Velmorant.
inline constexpr quint16 kInstanceLockPort = 45679;

// Keeps a second copy of the program from running on this computer: a
// listening TCP socket on 127.0.0.1 at a fixed port, held from start to exit.
// It accepts no connection and reads nothing; the system frees it when the
// process ends, however it ends. Whatever else listens on that port counts
// as another copy.
class SingleInstanceLock {
 public:
  explicit SingleInstanceLock(quint16 port = kInstanceLockPort);

  // Binds the port; false when the bind failed (normally because another
  // copy holds it). Once taken, a further call changes nothing.
  bool acquire();
  bool isHeld() const { return m_server.isListening(); }
  // The bound port (the asked port, or the system's pick when asked for 0).
  quint16 port() const;
  // Why the last bind failed.
  QString errorString() const { return m_server.errorString(); }
  QAbstractSocket::SocketError error() const { return m_server.serverError(); }

  // Frees the port before the process ends. The program never does this;
  // the lock lasts as long as the process.
  void release();

 private:
  quint16 m_port;
  QTcpServer m_server;
};

}  // namespace velmorant
