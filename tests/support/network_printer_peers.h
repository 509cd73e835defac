#pragma once

// Peers on 127.0.0.1 for receipt printing over the network: a printer that
// keeps every byte, a port that refuses, and a listener that never answers.

#include <QByteArray>
#include <QTcpServer>

#include <cstddef>
#include <functional>
#include <vector>

namespace velmorant::testing {

// Runs the event loop (objects handed to deleteLater included) until `done`
// holds: the way to wait for a timer, a thread or a peer, never a fixed
// time. A generous bound keeps a broken peer from hanging the test run.
// True when `done` held in the end.
bool processEventsUntil(const std::function<bool()>& done);

// A network printer on 127.0.0.1 (port 0: a free one) that keeps every byte
// of every job; a job ends when the sender closes its connection.
class ByteKeepingPrinter {
 public:
  ByteKeepingPrinter();
  ByteKeepingPrinter(const ByteKeepingPrinter&) = delete;
  ByteKeepingPrinter& operator=(const ByteKeepingPrinter&) = delete;

  int port() const { return m_server.serverPort(); }
  // Runs the event loop until this many jobs have ended.
  bool waitForJobs(std::size_t count);
  const std::vector<QByteArray>& jobs() const { return m_jobs; }

 private:
  QTcpServer m_server;
  std::vector<QByteArray> m_jobs;
};

// A port of 127.0.0.1 that was just bound and is now released: connecting
// to it is refused.
int releasedPort();

// A listener whose accept queue is full and never drained: the system drops
// further connection requests, so a new connection is never answered and
// only a time-out ends the wait.
class FullBacklogListener {
 public:
  FullBacklogListener();
  ~FullBacklogListener();
  FullBacklogListener(const FullBacklogListener&) = delete;
  FullBacklogListener& operator=(const FullBacklogListener&) = delete;

  int port() const { return m_port; }

 private:
  int m_listener = -1;
  int m_port = 0;
  std::vector<int> m_fillers;
};

}  // namespace velmorant::testing
