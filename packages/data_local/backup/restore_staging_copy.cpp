#include "data_local/backup/restore_staging_copy.h"

#include "data_local/store/sqlite_support.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/regular_file.h"
#include "core_domain/security/owner_only_files.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <QDir>

#include <atomic>
#include <cerrno>

#include <algorithm>
#include <array>
#include <vector>

namespace velmorant {

namespace {

constexpr qint64 kRestoreBlockBytes = 1 << 20;
constexpr qint64 kManifestLimitBytes = 1 << 20;
constexpr qint64 kSqliteHeaderBytes = 100;

QString restoreShownPath(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void refuseRestore(const QString& sentence) { throw StateError(sentence); }

// The sentences that refuse a file a restore was to read; `what` names it
// ("The backup file", "The manifest beside the backup").
[[noreturn]] void refuseMissing(const QString& what, const QString& path) {
  refuseRestore(what + QStringLiteral(" ") + restoreShownPath(path) +
                QStringLiteral(" is not there any more. Choose the backup file again."));
}

[[noreturn]] void refuseNotAllowed(const QString& what, const QString& path) {
  refuseRestore(what + QStringLiteral(" ") + restoreShownPath(path) +
                QStringLiteral(" may not be read by this user of the computer. Copy the backup "
                               "to a folder of your own, such as Documents, and choose it there."));
}

// The system's own words for the failure are not the shop's: the disk is
// what to have checked.
[[noreturn]] void refuseUnread(const QString& what, const QString& path) {
  refuseRestore(what + QStringLiteral(" ") + restoreShownPath(path) +
                QStringLiteral(" could not be read. Choose another copy of the backup, or have "
                               "the disk checked."));
}

[[noreturn]] void refuseKind(const QString& what, const QString& path, const QString& kind) {
  refuseRestore(what + QStringLiteral(" ") + restoreShownPath(path) + QStringLiteral(" is ") +
                kind +
                QStringLiteral(", not a file Velmorant can read. Choose the backup file itself "
                               "(its name begins with velmorant_backup_ and ends with .db)."));
}

// The system error the next opening of a file a restore reads meets
// instead of its own (failRestoreFileOpeningForTests); 0 for none.
std::atomic<int>& failingRestoreOpening() {
  static std::atomic<int> systemError{0};
  return systemError;
}

// Opens `path` for reading, once it is known to be a regular file. Nothing
// that is not one is ever opened in a way that waits (a named pipe with no
// writer, a device).
std::unique_ptr<QFile> openRegularFile(const QString& path, const QString& what,
                                       std::int64_t& size) {
  auto file = std::make_unique<QFile>();
  RegularFileOpening opening =
      openRegularFileForReading(path, *file, QIODevice::ReadOnly | QIODevice::Unbuffered);
  if (const int failing = failingRestoreOpening().exchange(0); failing != 0) {
    file->close();
    opening = {.outcome = RegularFileOpening::Outcome::failed, .systemError = failing};
  }
  switch (opening.outcome) {
    case RegularFileOpening::Outcome::opened:
      break;
    case RegularFileOpening::Outcome::notAFile:
      refuseKind(what, path, opening.kind);
    case RegularFileOpening::Outcome::failed:
      if (opening.replaced) {
        refuseRestore(what + QStringLiteral(" ") + restoreShownPath(path) +
                      QStringLiteral(" changed while it was being opened. Choose it again."));
      }
      if (opening.systemError == ENOENT || opening.systemError == ENOTDIR) {
        refuseMissing(what, path);
      }
      if (opening.systemError == EACCES || opening.systemError == EPERM) {
        refuseNotAllowed(what, path);
      }
      refuseUnread(what, path);
  }
  size = opening.size;
  return file;
}

// One file of SQLite's default file system (the one every connection of
// the program opens its files through), for the staging file's own
// writes and syncs.
class SqliteVfsFile {
 public:
  explicit SqliteVfsFile(const QString& path)
      : m_vfs(sqlite3_vfs_find(nullptr)), m_name(sqlitePath(path)) {
    m_storage.assign(static_cast<std::size_t>(m_vfs->szOsFile), '\0');
    int outFlags = 0;
    m_result =
        m_vfs->xOpen(m_vfs, m_name.c_str(), file(),
                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB, &outFlags);
    m_open = file()->pMethods != nullptr;
  }
  ~SqliteVfsFile() { close(); }
  SqliteVfsFile(const SqliteVfsFile&) = delete;
  SqliteVfsFile& operator=(const SqliteVfsFile&) = delete;

  // SQLITE_OK, or the failure of the opening.
  int opened() const {
    return m_open ? m_result : (m_result != SQLITE_OK ? m_result : SQLITE_CANTOPEN);
  }
  // Writes in pieces of at most 64 KiB, the most a database page holds
  // (SQLite's file system takes no larger write in one call).
  int write(const char* bytes, qint64 size, sqlite3_int64 offset) {
    constexpr qint64 kPieceBytes = 1 << 16;
    for (qint64 done = 0; done < size; done += kPieceBytes) {
      const int piece = static_cast<int>(std::min(kPieceBytes, size - done));
      const int result = file()->pMethods->xWrite(file(), bytes + done, piece, offset + done);
      if (result != SQLITE_OK) return result;
    }
    return SQLITE_OK;
  }
  int sync() { return file()->pMethods->xSync(file(), SQLITE_SYNC_FULL); }
  // The system's error number of the last failed call (0 when not known).
  int lastSystemError() {
    int error = 0;
    if (file()->pMethods->xFileControl(file(), SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK) {
      return 0;
    }
    return error;
  }
  int close() {
    if (!m_open) return SQLITE_OK;
    m_open = false;
    return file()->pMethods->xClose(file());
  }

 private:
  sqlite3_file* file() { return reinterpret_cast<sqlite3_file*>(m_storage.data()); }

  sqlite3_vfs* m_vfs;
  std::string m_name;  // SQLite keeps the pointer while the file is open
  std::vector<char> m_storage;
  int m_result = SQLITE_OK;
  bool m_open = false;
};

// The sentence for a write of the staging file that the disk refused.
[[noreturn]] void refuseStagingWrite(const QString& shownFolder, int resultCode, int systemError) {
  const QString folder = restoreShownPath(shownFolder);
#ifndef Q_OS_WIN
  const bool noRoom = (resultCode & 0xFF) == SQLITE_FULL || systemError == ENOSPC ||
                      systemError == EFBIG || systemError == EDQUOT;
#else
  const bool noRoom = (resultCode & 0xFF) == SQLITE_FULL;
#endif
  if (noRoom) {
    refuseRestore(QStringLiteral("The backup could not be copied into ") + folder +
                  QStringLiteral(": there is no room left on the disk. Free some space on it, "
                                 "then restore again. Nothing was changed."));
  }
  refuseRestore(QStringLiteral("The backup could not be copied into ") + folder +
                QStringLiteral(": the disk refused to write it. Have the disk checked, then "
                               "restore again. Nothing was changed."));
}

struct DigestContextRelease {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

RestoreSourceFile::RestoreSourceFile(const QString& path)
    : m_path(path), m_file(openRegularFile(path, QStringLiteral("The backup file"), m_size)) {}

RestoreSourceFile::~RestoreSourceFile() = default;

RestoreSourceFile::Copied RestoreSourceFile::copyInto(
    const QString& stagingPath, const QString& shownFolder,
    const std::function<void(const QByteArray& header)>& beforeWriting) {
  const std::unique_ptr<EVP_MD_CTX, DigestContextRelease> digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    refuseRestore(
        QStringLiteral("The backup could not be checked: its checksum could not be "
                       "started. Restart Velmorant and restore again."));
  }
  std::vector<char> block(static_cast<std::size_t>(kRestoreBlockBytes));
  // One block read, whole or up to the end of the file.
  const auto readBlock = [&]() -> qint64 {
    qint64 filled = 0;
    while (filled < kRestoreBlockBytes) {
      const qint64 read = m_file->read(block.data() + filled, kRestoreBlockBytes - filled);
      if (read < 0) refuseUnread(QStringLiteral("The backup file"), m_path);
      if (read == 0) break;
      filled += read;
    }
    return filled;
  };

  qint64 filled = readBlock();
  beforeWriting(
      QByteArray(block.data(), static_cast<qsizetype>(std::min(filled, kSqliteHeaderBytes))));
  {
    QFile created(stagingPath);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFilePermissions)) {
      refuseRestore(QStringLiteral("The backup could not be copied into ") +
                    restoreShownPath(shownFolder) + QStringLiteral(" (") + created.errorString() +
                    QStringLiteral("). Check that Velmorant may write in its data folder, then "
                                   "restore again. Nothing was changed."));
    }
  }
  SqliteVfsFile staging(stagingPath);
  if (const int failed = staging.opened(); failed != SQLITE_OK) {
    refuseStagingWrite(shownFolder, failed, 0);
  }
  Copied copied;
  while (filled > 0) {
    EVP_DigestUpdate(digest.get(), block.data(), static_cast<std::size_t>(filled));
    const int written = staging.write(block.data(), filled, copied.bytes);
    if (written != SQLITE_OK) refuseStagingWrite(shownFolder, written, staging.lastSystemError());
    copied.bytes += filled;
    if (filled < kRestoreBlockBytes) break;
    filled = readBlock();
  }
  if (const int closed = staging.close(); closed != SQLITE_OK) {
    refuseStagingWrite(shownFolder, closed, 0);
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest.get(), bytes.data(), &length);
  copied.sha256 = QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(length))
          .toHex());
  return copied;
}

std::optional<BackupManifest> readRestoreManifest(const QString& backupPath,
                                                  const QString& shownName) {
  const QString path = backupManifestPathFor(backupPath);
  const QString what = QStringLiteral("The manifest beside the backup");
  // A lookup that failed goes on to the opening, which tells why.
  if (lookUpPath(path, /*followLink=*/true) == PathLookup::missing) return std::nullopt;
  std::int64_t size = 0;
  const std::unique_ptr<QFile> file = openRegularFile(path, what, size);
  const QString damaged =
      QStringLiteral("The manifest beside the backup ") + shownName +
      QStringLiteral(
          " is damaged: it is not a Velmorant backup manifest, so the backup cannot "
          "be checked against it. Choose another backup, or this one with the "
          "manifest that was made with it.");
  if (size > kManifestLimitBytes) refuseRestore(damaged);
  const QByteArray text = file->read(kManifestLimitBytes + 1);
  if (file->error() != QFileDevice::NoError) refuseUnread(what, path);
  if (text.size() > kManifestLimitBytes) refuseRestore(damaged);
  try {
    const JsonMap value = json::decodeUtf8(std::string_view(text.constData(), text.size()));
    if (!value.is_object()) refuseRestore(damaged);
    return BackupManifest::fromMap(value);
  } catch (const StateError&) {
    throw;
  } catch (const std::exception&) {
    refuseRestore(damaged);
  }
}

bool syncStagedFile(const QString& path) {
  SqliteVfsFile file(path);
  if (file.opened() != SQLITE_OK) return false;
  const int synced = file.sync();
  return file.close() == SQLITE_OK && synced == SQLITE_OK;
}

void failRestoreFileOpeningForTests(int systemError) { failingRestoreOpening() = systemError; }

}  // namespace velmorant
