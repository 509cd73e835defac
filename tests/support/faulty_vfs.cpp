/*
 * Puts a layer between SQLite and its default file system that can make chosen calls fail and can
 * imitate a power cut. Constructing the object registers the layer as the default, and each file
 * opened through it carries a shim in front of the real file. Reads, writes, truncations and syncs
 * first ask faultFor whether to fail; the other file calls, apart from memory mapping, are passed
 * on. Successful changes to named files are noted and become durable content at a sync, and
 * cutPower puts the tracked files back to that content. The bookkeeping is shared by all handles
 * and guarded by m_mutex.
 */
#include "support/faulty_vfs.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace velmorant::testing {

// An open file of the shim: SQLite's file header, then the default file
// system's own file right after it.
struct FaultyVfs::Shim {
  // SQLite allocates this as raw memory and knows it only as a sqlite3_file, so base has to stay
  // the first member for the cast in of() to hold.
  struct File {
    sqlite3_file base;
    FaultyVfs* owner;
    // Borrowed from SQLite, which keeps the string valid until the file is closed. It is null for
    // a temporary file, which is matched under an empty name and never tracked.
    const char* name;
    sqlite3_file* real;
    // The power's generation the file was opened under.
    int generation;
  };

  static File& of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
  static sqlite3_file* real(sqlite3_file* file) { return of(file).real; }
  // SQLITE_OK, or the result code of the fault this call meets.
  static int faultOf(sqlite3_file* file, Call call, const void* bytes = nullptr, int size = 0,
                     std::optional<sqlite3_int64> offset = std::nullopt) {
    const File& shim = of(file);
    return shim.owner->faultFor(call, shim.name != nullptr ? shim.name : "", bytes, size, offset);
  }
  // Opened before the last power cut: what it writes never reaches the disk.
  static bool dead(sqlite3_file* file) {
    const File& shim = of(file);
    // A handle opened at generation 3 is dead once cutPower has moved the owner on to 4, and stays
    // so after the file is opened anew.
    return shim.generation != shim.owner->generation();
  }

  static int close(sqlite3_file* file) {
    sqlite3_file* inner = real(file);
    return inner->pMethods != nullptr ? inner->pMethods->xClose(inner) : SQLITE_OK;
  }
  static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (const int code = faultOf(file, Call::read, nullptr, 0, offset)) {
      // A short read fills the rest of the buffer with zeros, as SQLite asks.
      if (code == SQLITE_IOERR_SHORT_READ) std::memset(buffer, 0, static_cast<size_t>(amount));
      return code;
    }
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
  }
  static int write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    // A dead handle is told that all went well, so its connection can wind down. This comes before
    // the fault check so that it does not use up the fault's skip or count.
    if (dead(file)) return SQLITE_OK;
    // The fault is met before the real call, so a failed write leaves the file untouched.
    if (const int code = faultOf(file, Call::write, buffer, amount, offset)) return code;
    const int result = real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
    // Only what the real file accepted is noted; otherwise a later sync would make durable bytes
    // that the file never held.
    if (result == SQLITE_OK && of(file).name != nullptr) {
      of(file).owner->noteWritten(of(file).name, buffer, amount, offset);
    }
    return result;
  }
  static int truncate(sqlite3_file* file, sqlite3_int64 size) {
    if (dead(file)) return SQLITE_OK;
    if (const int code = faultOf(file, Call::truncate)) return code;
    const int result = real(file)->pMethods->xTruncate(real(file), size);
    if (result == SQLITE_OK && of(file).name != nullptr) {
      of(file).owner->noteTruncated(of(file).name, size);
    }
    return result;
  }
  static int sync(sqlite3_file* file, int flags) {
    if (dead(file)) return SQLITE_OK;
    // After a failed sync the noted changes stay unsynced, and a power cut at this point loses
    // them.
    if (const int code = faultOf(file, Call::sync)) return code;
    const int result = real(file)->pMethods->xSync(real(file), flags);
    if (result == SQLITE_OK && of(file).name != nullptr) {
      of(file).owner->noteSynced(of(file).name);
    }
    return result;
  }
  static int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
  }
  static int lock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xLock(real(file), level);
  }
  static int unlock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xUnlock(real(file), level);
  }
  static int checkReservedLock(sqlite3_file* file, int* out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
  }
  static int fileControl(sqlite3_file* file, int op, void* arg) {
    return real(file)->pMethods->xFileControl(real(file), op, arg);
  }
  static int sectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
  }
  static int deviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
  }
  // Shared memory is written through the mapping itself, so neither the faults nor the tracking
  // see those writes.
  static int shmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return real(file)->pMethods->xShmMap(real(file), page, size, extend, out);
  }
  static int shmLock(sqlite3_file* file, int offset, int n, int flags) {
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
  }
  static void shmBarrier(sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); }
  static int shmUnmap(sqlite3_file* file, int deleteFlag) {
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
  }
  // Memory-mapped reads would pass the fault by: none are offered.
  static int fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    // Success with a null pointer makes SQLite fall back to xRead, where the faults are checked.
    return SQLITE_OK;
  }
  static int unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

  // Version 3 is the one that includes xFetch and xUnfetch. The entries are positional and must
  // keep the order of sqlite3_io_methods.
  static constexpr sqlite3_io_methods kMethods = {3,
                                                  &close,
                                                  &read,
                                                  &write,
                                                  &truncate,
                                                  &sync,
                                                  &fileSize,
                                                  &lock,
                                                  &unlock,
                                                  &checkReservedLock,
                                                  &fileControl,
                                                  &sectorSize,
                                                  &deviceCharacteristics,
                                                  &shmMap,
                                                  &shmLock,
                                                  &shmBarrier,
                                                  &shmUnmap,
                                                  &fetch,
                                                  &unfetch};

  static FaultyVfs& owner(sqlite3_vfs* vfs) { return *static_cast<FaultyVfs*>(vfs->pAppData); }
  // Forwarded calls pass this as their vfs argument instead of the shim's, since the wrapped
  // system may read its own fields through it and the shim's pAppData points to the owner.
  static sqlite3_vfs* root(sqlite3_vfs* vfs) { return owner(vfs).m_root; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                  int* outFlags) {
    File& shim = of(file);
    shim.owner = &owner(vfs);
    shim.name = name;
    // The real file lives in the same allocation, directly behind the shim; szOsFile reserves the
    // room for it.
    shim.real = reinterpret_cast<sqlite3_file*>(&shim + 1);
    shim.base.pMethods = nullptr;
    shim.generation = owner(vfs).generation();
    // Noted before the real open, which may create the file. A new file is thus recorded as absent
    // from the disk, and a cut before its first sync removes it again.
    if (name != nullptr) owner(vfs).noteOpened(name);
    const int result = root(vfs)->xOpen(root(vfs), name, shim.real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the shim offers
    // its table exactly when the real file has one to close.
    if (shim.real->pMethods != nullptr) shim.base.pMethods = &kMethods;
    return result;
  }
  static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
    // Between a cut and the next opening only the dead close files.
    if (owner(vfs).m_poweredOff) return SQLITE_OK;
    // A removal counts as durable at once, whatever syncDir says: a cut does not bring the file
    // back.
    owner(vfs).noteRemoved(name);
    return root(vfs)->xDelete(root(vfs), name, syncDir);
  }
  static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return root(vfs)->xAccess(root(vfs), name, flags, out);
  }
  static int fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return root(vfs)->xFullPathname(root(vfs), name, size, out);
  }
  static void* dlOpen(sqlite3_vfs* vfs, const char* name) {
    return root(vfs)->xDlOpen(root(vfs), name);
  }
  static void dlError(sqlite3_vfs* vfs, int size, char* out) {
    root(vfs)->xDlError(root(vfs), size, out);
  }
  static void (*dlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))() {
    return root(vfs)->xDlSym(root(vfs), handle, symbol);
  }
  static void dlClose(sqlite3_vfs* vfs, void* handle) { root(vfs)->xDlClose(root(vfs), handle); }
  static int randomness(sqlite3_vfs* vfs, int size, char* out) {
    return root(vfs)->xRandomness(root(vfs), size, out);
  }
  static int sleep(sqlite3_vfs* vfs, int micros) { return root(vfs)->xSleep(root(vfs), micros); }
  static int currentTime(sqlite3_vfs* vfs, double* out) {
    return root(vfs)->xCurrentTime(root(vfs), out);
  }
  static int lastError(sqlite3_vfs* vfs, int size, char* out) {
    return root(vfs)->xGetLastError(root(vfs), size, out);
  }
  static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return root(vfs)->xCurrentTimeInt64(root(vfs), out);
  }
};

FaultyVfs::FaultyVfs() {
  // Must run before the registration below, after which the default would be this object itself.
  m_root = sqlite3_vfs_find(nullptr);
  // The shim forwards xCurrentTimeInt64, which a file system has only from version 2 on.
  if (m_root == nullptr || m_root->iVersion < 2) {
    throw std::runtime_error("SQLite has no default file system to wrap");
  }
  m_vfs.iVersion = 2;
  // SQLite allocates this many bytes per file. On a 64-bit platform File takes 40, so a default
  // system that asks for 120 makes it 160.
  m_vfs.szOsFile = static_cast<int>(sizeof(Shim::File)) + m_root->szOsFile;
  m_vfs.mxPathname = m_root->mxPathname;
  m_vfs.zName = "velmorant_faulty";
  // The callbacks find their owner through this pointer, so the object must keep its address while
  // it is registered.
  m_vfs.pAppData = this;
  m_vfs.xOpen = &Shim::open;
  m_vfs.xDelete = &Shim::remove;
  m_vfs.xAccess = &Shim::access;
  m_vfs.xFullPathname = &Shim::fullPathname;
  m_vfs.xDlOpen = &Shim::dlOpen;
  m_vfs.xDlError = &Shim::dlError;
  m_vfs.xDlSym = &Shim::dlSym;
  m_vfs.xDlClose = &Shim::dlClose;
  m_vfs.xRandomness = &Shim::randomness;
  m_vfs.xSleep = &Shim::sleep;
  m_vfs.xCurrentTime = &Shim::currentTime;
  m_vfs.xGetLastError = &Shim::lastError;
  m_vfs.xCurrentTimeInt64 = &Shim::currentTimeInt64;
  // The 1 makes it the default, so connections that name no file system go through the shim.
  sqlite3_vfs_register(&m_vfs, 1);
}

// Connections opened through the shim must be closed before this runs, because their files point
// to this object. The wrapped system then becomes the default again.
FaultyVfs::~FaultyVfs() {
  sqlite3_vfs_unregister(&m_vfs);
  sqlite3_vfs_register(m_root, 1);
}

// Replaces an earlier fault and restarts both counters, so seen() and failures() speak of the
// latest fault. Disarming leaves them readable.
void FaultyVfs::arm(Fault fault) {
  const std::lock_guard lock(m_mutex);
  m_fault = std::move(fault);
  m_armed = true;
  m_seen = 0;
  m_failures = 0;
}

void FaultyVfs::disarm() {
  const std::lock_guard lock(m_mutex);
  m_armed = false;
}

int FaultyVfs::failures() const {
  const std::lock_guard lock(m_mutex);
  return m_failures;
}

// Counts the calls that matched while the fault was armed, skipped ones included. A fault with a
// skip too high to reach therefore counts matching calls without failing one.
int FaultyVfs::seen() const {
  const std::lock_guard lock(m_mutex);
  return m_seen;
}

namespace {

// No value means no such file, which differs from an empty string: a power cut removes the first
// and leaves the second as an empty file.
std::optional<std::string> fileContent(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Call this before the files in question are first opened. A file opened earlier is not tracked by
// its open handle's writes, and whatever it holds at its next opening is taken as durable.
void FaultyVfs::keepSyncedContent() {
  const std::lock_guard lock(m_mutex);
  m_keepingSyncedContent = true;
}

void FaultyVfs::noteOpened(const std::string& fileName) {
  const std::lock_guard lock(m_mutex);
  m_poweredOff = false;
  // A file already tracked keeps its entry when opened again; reading it afresh would count
  // another handle's unsynced writes as durable.
  if (!m_keepingSyncedContent || m_files.contains(fileName)) return;
  // Met for the first time: what it holds now is on the disk already.
  m_files.emplace(fileName, Tracked{.durable = fileContent(fileName), .unsynced = {}});
}

void FaultyVfs::noteWritten(const std::string& fileName, const void* bytes, int size,
                            sqlite3_int64 offset) {
  const std::lock_guard lock(m_mutex);
  const auto found = m_files.find(fileName);
  if (found == m_files.end()) return;
  // The bytes are copied, as the buffer belongs to the caller and is needed until the next sync.
  found->second.unsynced.push_back(
      {.offset = offset,
       .bytes = std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)),
       .truncation = false});
}

void FaultyVfs::noteTruncated(const std::string& fileName, sqlite3_int64 size) {
  const std::lock_guard lock(m_mutex);
  const auto found = m_files.find(fileName);
  if (found == m_files.end()) return;
  // For a truncation, offset holds the new size.
  found->second.unsynced.push_back({.offset = size, .bytes = {}, .truncation = true});
}

void FaultyVfs::noteSynced(const std::string& fileName) {
  const std::lock_guard lock(m_mutex);
  const auto found = m_files.find(fileName);
  if (found == m_files.end()) return;
  // Every handle's writes to the file reach the disk, as the kernel's.
  Tracked& file = found->second;
  // A sync brings a file into being on the disk even when nothing was written to it.
  std::string& content = file.durable ? *file.durable : file.durable.emplace();
  // The changes are replayed in order. From empty content, "abcd" at 0, a truncation to 2 and
  // "xyz" at 4 give "ab", two zero bytes and "xyz", 7 bytes in all.
  for (const Change& change : file.unsynced) {
    const auto offset = static_cast<std::size_t>(change.offset);
    if (change.truncation) {
      content.resize(offset);
      continue;
    }
    // Growing first fills any gap with zeros, as a file does, and keeps replace from throwing on
    // an offset past the end.
    if (content.size() < offset + change.bytes.size()) {
      content.resize(offset + change.bytes.size());
    }
    content.replace(offset, change.bytes.size(), change.bytes);
  }
  file.unsynced.clear();
}

void FaultyVfs::noteRemoved(const std::string& fileName) {
  const std::lock_guard lock(m_mutex);
  if (!m_keepingSyncedContent) return;
  // The empty entry also stands for a file created again under this name: until its first sync, a
  // cut removes it.
  m_files[fileName] = Tracked{};
}

// SQLite's file system interface has no rename, so the shim cannot notice one by itself. Call this
// after the rename: an untracked file's content is read under its new name.
void FaultyVfs::noteRenamed(const std::string& from, const std::string& to) {
  const std::lock_guard lock(m_mutex);
  if (!m_keepingSyncedContent) return;
  const auto found = m_files.find(from);
  Tracked moved = found != m_files.end() ? std::move(found->second)
                                         : Tracked{.durable = fileContent(to), .unsynced = {}};
  // Unsynced changes move along, so a file renamed before its first sync is gone from the new name
  // after a cut.
  m_files[to] = std::move(moved);
  m_files[from] = Tracked{};
}

int FaultyVfs::generation() const {
  const std::lock_guard lock(m_mutex);
  return m_generation;
}

// Makes every open handle dead and restores the tracked files directly, past SQLite. Close the old
// connections before opening a new one: the next opening lets deletions through again, including
// those of a dead connection.
void FaultyVfs::cutPower() {
  const std::lock_guard lock(m_mutex);
  ++m_generation;
  m_poweredOff = true;
  for (auto& [path, file] : m_files) {
    file.unsynced.clear();
    const std::optional<std::string>& content = file.durable;
    std::error_code error;
    if (!content) {
      std::filesystem::remove(path, error);
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content->data(), static_cast<std::streamsize>(content->size()));
  }
}

// Matches any part of the path: "app.db" also meets "app.db-wal", while "-wal" meets only names
// that contain it. An empty text matches every file.
std::function<bool(const std::string&)> FaultyVfs::fileNamed(std::string text) {
  return [text = std::move(text)](const std::string& name) {
    return name.find(text) != std::string::npos;
  };
}

int FaultyVfs::faultFor(Call call, const std::string& fileName, const void* bytes, int size,
                        std::optional<sqlite3_int64> offset) {
  const std::lock_guard lock(m_mutex);
  if (!m_armed || m_fault.call != call) return SQLITE_OK;
  if (m_fault.file && !m_fault.file(fileName)) return SQLITE_OK;
  // Truncations and syncs come without an offset, so a fault that sets one never meets them.
  if (m_fault.offset && m_fault.offset != offset) return SQLITE_OK;
  // Only writes bring bytes along; for other calls the searched text is empty and a fault with
  // bytesHolding passes them by.
  if (!m_fault.bytesHolding.empty() &&
      std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(size))
              .find(m_fault.bytesHolding) == std::string_view::npos) {
    return SQLITE_OK;
  }
  // With skip 2 and count 1, the first two matching calls pass, the third fails and the fault
  // disarms itself.
  if (m_seen++ < m_fault.skip) return SQLITE_OK;
  ++m_failures;
  // Checked after the failure is counted, so a count of 0 still fails one call.
  if (m_failures >= m_fault.count) m_armed = false;
  return m_fault.resultCode;
}

}  // namespace velmorant::testing
