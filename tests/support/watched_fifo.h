#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <thread>

namespace velmorant::testing {

#ifndef Q_OS_WIN

// A named pipe (FIFO) for a test to give where a file is expected. Nothing
// should ever open it: a reader that does would wait for a writer for good
// and hold the test. A watcher lets any such reader go at once (it opens
// the other end and closes it again, so the reader sees an empty pipe) and
// counts it, so a regression fails its test instead of hanging it.
class WatchedFifo {
 public:
  explicit WatchedFifo(const QString& path);
  ~WatchedFifo();
  WatchedFifo(const WatchedFifo&) = delete;
  WatchedFifo& operator=(const WatchedFifo&) = delete;

  const QString& path() const { return m_path; }
  // How many times a reader had opened the pipe and was let go.
  int readersLetGo() const { return m_readersLetGo.load(); }

 private:
  QString m_path;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_readersLetGo{0};
  std::thread m_watcher;
};

#endif

}  // namespace velmorant::testing
