#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

  // Matching calls met since the last arm(), failed or let through: armed
  // with a `skip` larger than any run, it counts a run's calls.
  int seen() const;

  // Files whose name holds `text`.
  static std::function<bool(const std::string&)> fileNamed(std::string text);

  // Power cuts that drop unsynced writes. From keepSyncedContent() on, each
  // file opened or deleted through the shim has a durable content: what it
  // held when first met, then what it held after each successful sync (a
  // file made since holds nothing durable until synced; a removed one is
  // gone). cutPower() sets every such file back to its durable content, as
  // the disk holds it after the power fails with the kernel's unwritten
  // pages lost, and from then on drops every write, sync, truncation and
  // removal of files opened before the cut, as a machine that is off does;
  // the test then closes those connections (their closing writes are lost)
  // and opens the files again to see what the shop finds after a restart.
  void keepSyncedContent();
  void cutPower();
  // A rename made outside SQLite, once the folder holding both names is
  // synced (as a restore puts its staged file in place): the durable
  // content of `from` is now that of `to`, and `from` is gone.
  void noteRenamed(const std::string& from, const std::string& to);

 private:
  struct Shim;
  friend struct Shim;
  // SQLITE_OK, or the result code of the armed fault when this call meets it.
  int faultFor(Call call, const std::string& fileName, const void* bytes, int size,
               std::optional<sqlite3_int64> offset);
  // The durable-content bookkeeping of the power cuts.
  void noteOpened(const std::string& fileName);
  void noteWritten(const std::string& fileName, const void* bytes, int size, sqlite3_int64 offset);
  void noteTruncated(const std::string& fileName, sqlite3_int64 size);
  void noteSynced(const std::string& fileName);
  void noteRemoved(const std::string& fileName);
  // The generation of the power: files opened under an earlier one are dead.
  int generation() const;

  sqlite3_vfs m_vfs{};
  sqlite3_vfs* m_root = nullptr;
  mutable std::mutex m_mutex;
  Fault m_fault{};
  bool m_armed = false;
  int m_seen = 0;
  int m_failures = 0;
  bool m_keepingSyncedContent = false;
  // Cut and not yet opened again: removals are the dead connections' own.
  bool m_poweredOff = false;
  int m_generation = 0;
  // Each file met: its durable content (none: the file does not exist on
  // the disk) and the writes and truncations made since, in order, which a
  // sync of the file makes durable.
  struct Change {
    sqlite3_int64 offset = 0;
    std::string bytes;
    bool truncation = false;
  };
  struct Tracked {
    std::optional<std::string> durable;
    std::vector<Change> unsynced;
  };
  std::map<std::string, Tracked> m_files;
};

}  // namespace velmorant::testing
