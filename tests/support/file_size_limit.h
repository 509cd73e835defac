#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace velmorant::testing {

// While it lives, the files this process writes meet a full disk as a
// file-size limit makes one: no file may grow past `bytesAllowed` (none by
// default), and the limit's signal is ignored. A write that would grow a
// file past it writes what fits and reports that much; the next write
// fails with the limit's own reason, "File too large" (EFBIG), where a
// disk that is full says "No space left on device" (ENOSPC). Keep it to the
// save under test: every file of the process meets it.
class FullDiskForFiles {
 public:
  explicit FullDiskForFiles(rlim_t bytesAllowed = 0) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_saved), 0);
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_saved;
    limited.rlim_cur = bytesAllowed;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FullDiskForFiles() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_signal);
  }
  FullDiskForFiles(const FullDiskForFiles&) = delete;
  FullDiskForFiles& operator=(const FullDiskForFiles&) = delete;

 private:
  rlimit m_saved{};
  void (*m_signal)(int) = SIG_DFL;
};

}  // namespace velmorant::testing
