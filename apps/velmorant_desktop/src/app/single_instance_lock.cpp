#include "app/single_instance_lock.h"

#include <QHostAddress>

namespace velmorant {

SingleInstanceLock::SingleInstanceLock(quint16 port) : m_port(port) {}

bool SingleInstanceLock::acquire() {
  if (m_server.isListening()) return true;
  // IPv4 loopback only, so the port is not shared with an IPv6 listener and
  // nothing outside this computer can reach it. QTcpServer binds exclusively:
  // a second listener on the same address and port fails while this one
  // stands.
  if (!m_server.listen(QHostAddress::LocalHost, m_port)) return false;
  // Connections wait in the system's queue; none is ever taken.
  m_server.pauseAccepting();
  return true;
}

quint16 SingleInstanceLock::port() const {
  return m_server.isListening() ? m_server.serverPort() : m_port;
}

void SingleInstanceLock::release() { m_server.close(); }

}  // namespace velmorant
