#pragma once

#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace velmorant::testing {

// A shim over SQLite's default file system that fails chosen calls on
// chosen files on command, as a failing disk would. While it lives it is
// SQLite's default, so every connection opened without a file system of its
// own (the store's, its reading threads', its copies') goes through it; it
// is safe to use from several threads.
class FaultyVfs {
 public:
  enum class Call { read, write, sync, truncate };

  struct Fault {
    Call call = Call::read;
    // What the failing calls return: SQLITE_IOERR_READ, SQLITE_FULL, ...
    int resultCode = SQLITE_IOERR;
    // Only calls on files whose name this accepts (all when empty).
    std::function<bool(const std::string& fileName)> file{};
    // Writes only: only a write whose bytes hold this text (any when empty).
    std::string bytesHolding{};
    // Reads and writes only: only those at this offset in the file (a page).
    std::optional<sqlite3_int64> offset{};
    // Matching calls let through before the first failure.
    int skip = 0;
    // Matching calls that fail, one after another; then the fault is spent.
    int count = 1;
  };

  FaultyVfs();
  ~FaultyVfs();
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  // Replaces any fault not yet spent.
  void arm(Fault fault);
  void disarm();
  // Calls failed since the last arm().
  int failures() const;

  // Files whose name holds `text`.
  static std::function<bool(const std::string&)> fileNamed(std::string text);

 private:
  struct Shim;
  friend struct Shim;
  // SQLITE_OK, or the result code of the armed fault when this call meets it.
  int faultFor(Call call, const std::string& fileName, const void* bytes, int size,
               std::optional<sqlite3_int64> offset);

  sqlite3_vfs m_vfs{};
  sqlite3_vfs* m_root = nullptr;
  mutable std::mutex m_mutex;
  Fault m_fault{};
  bool m_armed = false;
  int m_seen = 0;
  int m_failures = 0;
};

}  // namespace velmorant::testing
