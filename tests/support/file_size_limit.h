#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace velmorant::testing {

// While it lives, the files this process writes meet a full disk: a
// file-size limit of 0, whose signal is ignored, so each write that would
// grow a file fails with "File too large" (EFBIG). Keep it to the save
// under test: every file of the process meets it.
class FullDiskForFiles {
 public:
  FullDiskForFiles() {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_saved), 0);
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = m_saved;
    none.rlim_cur = 0;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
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
