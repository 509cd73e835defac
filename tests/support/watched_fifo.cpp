#include "support/watched_fifo.h"

#ifndef Q_OS_WIN

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmorant::testing {

WatchedFifo::WatchedFifo(const QString& path) : m_path(path) {
  const QByteArray native = QFile::encodeName(path);
  EXPECT_EQ(::mkfifo(native.constData(), 0600), 0) << path.toStdString();
  m_watcher = std::thread([this, native] {
    while (!m_stop.load()) {
      // Opening the writing end without waiting succeeds only while a
      // reader has the pipe open.
      const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        ++m_readersLetGo;
        ::close(writer);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

WatchedFifo::~WatchedFifo() {
  m_stop = true;
  m_watcher.join();
  QFile::remove(m_path);
}

}  // namespace velmorant::testing

#endif
