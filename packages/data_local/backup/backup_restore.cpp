// Restoring the shop from a backup file. The file is read once into the
// staging folder "<database>.restoring" beside the shop's database
// (readable by the user only), as a file of the database's own name, and
// everything is checked there; the upgrade of an older copy keeps its
// safety copy in the staging folder's own migration_backups, so nothing of
// the copy lies among the live database's safety copies while it is
// staged. The live database is not touched until placeAt, which puts the
// staged file in its place by one rename after every byte of it is on the
// disk:
//
//   1. the staged file gets a mark of its own (see live_file_mark.h) and
//      the staged store is closed (its closing checkpoint leaves the staged
//      file whole, without a -wal beside it);
//   2. the staged file is synced;
//   3. the file beside the database accepts the staged file's mark as well
//      as the one the database in place carries;
//   4. the old database is checkpointed on a connection of its own, so no
//      -wal that still holds its commits is left to be replayed onto the
//      restored file; a -wal that cannot be emptied refuses the restore
//      (a file put in place by hand has no log of its own: the one beside
//      it is the replaced file's, and goes unread, kept in
//      "<database>.replaced-logs/<UTC time>");
//   5. the folders are synced (the old -wal's removal is durable);
//   6. the safety copy moves beside the database, under migration_backups,
//      where the restored file's migration event names it, noted first in
//      the staging folder, and both folders are synced;
//   7. the staged file is renamed over the database, and the folder synced;
//   8. the file beside the database accepts the restored file's mark only,
//      and the staging folder goes.
//
// Up to the rename the old database is whole and in place (its checkpoint
// is SQLite's own, crash-safe) and still this computer's live file; from it
// on the restored one is, whole, with its safety copy beside it. A refusal
// or failure before the rename removes the staging folder, with the safety
// copies its note names; a restore stopped by a power cut or a kill leaves
// it for the next opening of the store (or the next restore) to remove the
// same way: the staged file still in the staging folder says the rename
// never came, and the copies moved for it belong to no file in place.
#include "data_local/backup/backup_restore.h"

#include "data_local/backup/restore_copy_checks.h"
#include "data_local/backup/restore_staging_copy.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/database_access_error.h"
#include "data_local/store/database_file_copy.h"
#include "data_local/store/live_file_mark.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/migration_safety_snapshot.h"
#include "data_local/store/sqlite_support.h"

#include "core_domain/clock.h"
#include "core_domain/errors.h"
#include "core_domain/file_sync.h"
#include "core_domain/regular_file.h"
#include "core_domain/security/owner_only_files.h"
#include "core_domain/whole_file.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace velmorant {

namespace {

// --- Restores being prepared in this process ----------------------------------

std::mutex& stagingRegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<QString>& stagingPathsInUse() {
  static std::set<QString> paths;
  return paths;
}

bool stagingPathInUse(const QString& stagingPath) {
  const std::lock_guard lock(stagingRegistryMutex());
  return stagingPathsInUse().contains(stagingPath);
}

// Holds the staging path for one restore; another restore into the same
// database waits for it to end.
class StagingClaim {
 public:
  explicit StagingClaim(QString stagingPath) : m_path(std::move(stagingPath)) {
    const std::lock_guard lock(stagingRegistryMutex());
    if (!stagingPathsInUse().insert(m_path).second) {
      m_path.clear();
      throw StateError(
          QStringLiteral("A restore of this shop's database is being prepared already. Finish "
                         "or cancel it, then choose the backup again."));
    }
  }
  ~StagingClaim() { release(); }
  StagingClaim(const StagingClaim&) = delete;
  StagingClaim& operator=(const StagingClaim&) = delete;
  void release() {
    if (m_path.isEmpty()) return;
    const std::lock_guard lock(stagingRegistryMutex());
    stagingPathsInUse().erase(m_path);
    m_path.clear();
  }

 private:
  QString m_path;
};

// --- Room on the disk ------------------------------------------------------------

// What the staged work may take beyond the copy itself: a write-ahead log
// as large as the copy (an upgrade may rewrite every page of it) and, for
// an older version, the upgrade's safety copy; with a little for SQLite's
// other side files.
constexpr std::int64_t kRestoreSlackBytes = 1 << 20;

QString dataSizeText(std::int64_t bytes) {
  return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// The schema version in an SQLite file's header (bytes 60 to 63, big-endian);
// none for a file that does not begin as an SQLite database does.
std::optional<std::int64_t> headerSchemaVersion(const QByteArray& header) {
  static const QByteArray magic("SQLite format 3\0", 16);
  if (header.size() < 100 || !header.startsWith(magic)) return std::nullopt;
  std::uint32_t version = 0;
  for (int i = 60; i < 64; ++i) version = (version << 8) | static_cast<unsigned char>(header[i]);
  return static_cast<std::int32_t>(version);
}

// `fileSize`: the bytes staged, a file found in place with its log counting
// both. `foundInPlace`: the file is one found in place of the database at
// the start, which is checked before it is opened, not a backup being
// restored.
void requireRoom(const QString& folderPath, std::int64_t fileSize, std::int64_t headerVersion,
                 const FreeSpaceReader& freeSpace, bool foundInPlace, const QString& fileName) {
  const bool upgrade = headerVersion < kLocalSchemaVersion;
  const std::int64_t needed = fileSize * (upgrade ? 3 : 2) + kRestoreSlackBytes;
  const std::optional<std::int64_t> free = freeSpace ? freeSpace(folderPath) : std::nullopt;
  if (!free || *free >= needed) return;
  const QString room = QStringLiteral(": it needs ") + dataSizeText(needed) +
                       QStringLiteral(" and ") + dataSizeText(std::max<std::int64_t>(*free, 0)) +
                       QStringLiteral(" is free. Free some space on that disk, then ");
  if (foundInPlace) {
    throw StateError(QStringLiteral("There is not enough free space on the disk of ") +
                     QDir::toNativeSeparators(folderPath) + QStringLiteral(" to check the file ") +
                     fileName + room + QStringLiteral("start Velmorant again."));
  }
  throw StateError(QStringLiteral("There is not enough free space on the disk of ") +
                   QDir::toNativeSeparators(folderPath) +
                   QStringLiteral(" to restore this backup") + room +
                   QStringLiteral("restore again. Nothing was changed."));
}

std::optional<std::int64_t> freeBytesOfDisk(const QString& folderPath) {
  const QStorageInfo disk(folderPath);
  if (!disk.isValid() || disk.bytesAvailable() < 0) return std::nullopt;
  return disk.bytesAvailable();
}

// --- The staging folder -----------------------------------------------------------

// The note in a staging folder that names the safety copies its placing
// moved beside the database, one path a line, written before they move.
QString movedSafetyCopiesNoteIn(const QString& stagingFolder) {
  return QDir(stagingFolder).filePath(QStringLiteral("moved_safety_copies"));
}

// The safety copies a placing moved beside the database before a rename
// that never came (its staged file is still there): they belong to no file
// in place, so they go with the staging folder.
void removeSafetyCopiesOfUnplacedCopy(const QString& stagingFolder) {
  const QString note = movedSafetyCopiesNoteIn(stagingFolder);
  const QString database = stagingFolder.chopped(QStringLiteral(".restoring").size());
  if (!QFileInfo::exists(note) || !QFileInfo::exists(restoreStagingPathFor(database))) return;
  QFile file(note);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QString kept = QFileInfo(migrationBackupsFolder(database)).absoluteFilePath();
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QFileInfo copy(QString::fromUtf8(line));
    if (line.isEmpty() || copy.absolutePath() != kept) continue;
    QFile::remove(copy.absoluteFilePath());
  }
  syncFolderEntries(kept);
}

// Removes a restore's staging folder whole (a link in its place is removed,
// never followed), and a staging file of the folder's name with its side
// files, as an earlier version left them; with the safety copies its
// placing moved before a rename that never came. Never fails.
void removeRestoreStaging(const QString& stagingFolder) noexcept {
  try {
    removeSafetyCopiesOfUnplacedCopy(stagingFolder);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(stagingFolder.toStdU16String()), ignored);
    removeDatabaseFiles(stagingFolder);
  } catch (...) {
    // Leftovers only take room; the next restore removes them too.
  }
}

// --- A staged copy the store's opening could not take ---------------------------

enum class StagedOpeningFailure { noRoom, disk, memory, records };

// What stopped the opening of the staged copy (its upgrade among it) or a
// write right after it. The store tells a failure to reach its file as a
// DatabaseAccessError that keeps SQLite's result code, and passes SQLite's
// other failures (a statement the copy's records refuse) as they are.
StagedOpeningFailure stagedOpeningFailureOf(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return StagedOpeningFailure::memory;
  const std::optional<int> resultCode = sqliteResultCodeOf(error);
  if (!resultCode) return StagedOpeningFailure::disk;
  switch (*resultCode & 0xFF) {
    case SQLITE_FULL:
      return StagedOpeningFailure::noRoom;
    case SQLITE_NOMEM:
      return StagedOpeningFailure::memory;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return StagedOpeningFailure::disk;
    default:
      // Only SQLite's own exceptions carry a refusal of the copy's records.
      return dynamic_cast<const SQLite::Exception*>(&error) != nullptr
                 ? StagedOpeningFailure::records
                 : StagedOpeningFailure::disk;
  }
}

[[noreturn]] void refuseStagedOpening(StagedOpeningFailure failure, const QString& shownName,
                                      const QString& folderPath) {
  const QString backup = QStringLiteral("The backup ") + shownName;
  const QString inFolder =
      QStringLiteral(" could not be opened in ") + QDir::toNativeSeparators(folderPath);
  switch (failure) {
    case StagedOpeningFailure::noRoom:
      throw StateError(backup + inFolder +
                       QStringLiteral(": there is no room left on the disk. Free some space on "
                                      "it, then restore again. Nothing was changed."));
    case StagedOpeningFailure::memory:
      throw StateError(backup +
                       QStringLiteral(" could not be opened: the computer ran short of memory. "
                                      "Close other programs, then restore again. Nothing was "
                                      "changed."));
    case StagedOpeningFailure::records:
      throw StateError(backup +
                       QStringLiteral(" could not be opened as the shop's database: its records "
                                      "do not fit this Velmorant's. Choose another backup, such "
                                      "as an earlier one or the copy on the pendrive. Nothing "
                                      "was changed."));
    case StagedOpeningFailure::disk:
      break;
  }
  throw StateError(backup + inFolder +
                   QStringLiteral(": the disk refused to read or write it. Have the disk "
                                  "checked, then restore again. Nothing was changed."));
}

// --- The safety copy of a staged upgrade -----------------------------------------

// A safety copy the staged store's upgrade took, and the path it takes beside
// the database once the copy is placed: its own name in the database's
// migration_backups, or the first free one after it.
struct SafetyCopyMove {
  QString from;
  QString to;
};

std::vector<SafetyCopyMove> safetyCopyMoves(const QString& stagingPath,
                                            const QString& databasePath) {
  std::vector<SafetyCopyMove> moves;
  const QDir staged(migrationBackupsFolder(stagingPath));
  const QDir kept(migrationBackupsFolder(databasePath));
  for (const QString& name : staged.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
    QString target = kept.filePath(name);
    for (int n = 2; QFileInfo::exists(target); ++n) {
      target = kept.filePath(name.chopped(3) + QStringLiteral("_") + QString::number(n) +
                             QStringLiteral(".db"));
    }
    moves.push_back({staged.filePath(name), target});
  }
  return moves;
}

// The staged file's migration events name each copy where it will be.
void nameSafetyCopiesWhereTheyGo(SqliteLocalStore& store,
                                 const std::vector<SafetyCopyMove>& moves) {
  if (moves.empty()) return;
  store.runInImmediateTransaction([&] {
    SQLite::Statement rename(store.connection(),
                             "UPDATE schema_migration_events SET backup_path = ?1 WHERE "
                             "backup_path = ?2");
    for (const SafetyCopyMove& move : moves) {
      rename.reset();
      rename.bind(1, move.to.toStdString());
      rename.bind(2, move.from.toStdString());
      rename.exec();
    }
  });
}

[[noreturn]] void refusePlacing(const QString& reason);

// Before the restored file takes the database's place, the copies go where
// its migration events name them, noted first in the staging folder: until
// the rename they belong to no file in place, and go with the staging
// folder (on a refusal, or at the next opening after a kill or a power
// cut). Everything is on the disk before the rename.
void moveSafetyCopies(const std::vector<SafetyCopyMove>& moves, const QString& stagingFolder,
                      const QString& databasePath) {
  if (moves.empty()) return;
  const QString kept = migrationBackupsFolder(databasePath);
  const QString diskRefused =
      QStringLiteral(
          "the safety copy taken of the backup's earlier version could not be moved to ") +
      QDir::toNativeSeparators(kept) +
      QStringLiteral(". Have the disk checked, then restore again.");
  QByteArray note;
  for (const SafetyCopyMove& move : moves) note += move.to.toUtf8() + '\n';
  if (saveWholeFile(movedSafetyCopiesNoteIn(stagingFolder), note) ||
      !syncFolderEntries(stagingFolder) || !makeOwnerOnlyFolder(kept)) {
    refusePlacing(diskRefused);
  }
  for (const SafetyCopyMove& move : moves) {
    std::error_code moveError;
    std::filesystem::rename(std::filesystem::path(move.from.toStdU16String()),
                            std::filesystem::path(move.to.toStdU16String()), moveError);
    if (moveError) refusePlacing(diskRefused);
  }
  if (!syncFolderEntries(kept) || !syncFolderEntries(QFileInfo(moves.front().from).path())) {
    refusePlacing(diskRefused);
  }
}

[[noreturn]] void refusePlacing(const QString& reason) {
  throw StateError(QStringLiteral("The backup could not be put in place of the shop's database: ") +
                   reason + QStringLiteral(" The shop's database was left as it was."));
}

bool fileHoldsBytes(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && info.size() > 0;
}

// The log files beside a file found in place (its -wal, its -journal),
// opened with it, so that the room they take is counted before anything is
// written, then each read once into a file of its name beside the staged
// copy as the file itself is (a full disk told in the same words), so that
// the checks read it as its log makes it and the file found is left as it
// is. At the start only.
class LogsBesideFound {
 public:
  explicit LogsBesideFound(const QString& sourcePath) {
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
      // A lookup that failed goes on to the opening, which tells why.
      if (lookUpPath(sourcePath + suffix, /*followLink=*/true) == PathLookup::missing) continue;
      m_logs.emplace_back(suffix, std::make_unique<RestoreSourceFile>(sourcePath + suffix));
    }
  }

  std::int64_t bytes() const {
    std::int64_t total = 0;
    for (const auto& log : m_logs) total += log.second->size();
    return total;
  }

  void copyBeside(const QString& stagingPath, const QString& folderPath) {
    for (const auto& [suffix, log] : m_logs) {
      log->copyInto(stagingPath + suffix, folderPath, [](const QByteArray&) {});
    }
  }

 private:
  std::vector<std::pair<QString, std::unique_ptr<RestoreSourceFile>>> m_logs;
};

// The old database emptied of its write-ahead log, on a connection of its
// own: every commit the log holds goes into the file (SQLite's checkpoint,
// which keeps the file whole if it is stopped), and the log is gone. No
// other connection may have the file open.
void emptyOldWriteAheadLog(const QString& databasePath) {
  const QString wal = databasePath + QStringLiteral("-wal");
  const QString journal = databasePath + QStringLiteral("-journal");
  if (!QFileInfo::exists(wal) && !QFileInfo::exists(journal)) {
    QFile::remove(databasePath + QStringLiteral("-shm"));
    return;
  }
  try {
    SQLite::Database old(sqlitePath(databasePath), SQLite::OPEN_READWRITE);
    old.exec("PRAGMA synchronous = FULL;");
    // The first read recovers the file: a hot journal rolled back, a log read.
    old.execAndGet("SELECT count(*) FROM sqlite_schema");
    SQLite::Statement checkpoint(old, "PRAGMA wal_checkpoint(TRUNCATE);");
    if (checkpoint.executeStep() && checkpoint.getColumn(0).getInt() != 0) {
      refusePlacing(QStringLiteral(
          "it is still open in another program. Close every other Velmorant, then restore "
          "again."));
    }
  } catch (const SQLite::Exception&) {
    refusePlacing(
        QStringLiteral("the changes still waiting in its log file could not be saved "
                       "into it. Have the disk checked, then restore again."));
  }
  // The last connection's close removes the log; one left holds a
  // connection elsewhere (or commits that could not be saved).
  if (QFileInfo::exists(wal) || fileHoldsBytes(journal)) {
    refusePlacing(QStringLiteral("its log file ") + QDir::toNativeSeparators(wal) +
                  QStringLiteral(" could not be emptied. Close every other Velmorant, then "
                                 "restore again."));
  }
  QFile::remove(journal);
  QFile::remove(databasePath + QStringLiteral("-shm"));
}

// The log files beside a copy put in place by hand: they belong to the file
// that was there before it, and SQLite would replay them onto whatever file
// bears its name, so they are gone from beside it before the checked copy
// takes the name. They may hold that file's last commits (this computer's
// own file, its mark lost or the file put back by hand), so they are never
// deleted: they move, under their own names, into a folder of their own
// beside the database, "<database>.replaced-logs/<UTC time>", which nothing
// removes. A placing refused after they moved puts them back.
class ReplacedFileLogs {
 public:
  // Moves them, the folders synced; the placing is refused (with whatever
  // moved put back) when the disk refuses.
  void keep(const QString& databasePath) {
    std::vector<QString> found;
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
      const QFileInfo log(databasePath + suffix);
      if (log.exists() || log.isSymLink()) found.push_back(log.absoluteFilePath());
    }
    if (!found.empty()) {
      const QString kept = replacedLogsFolderFor(databasePath);
      const QString stamp = Clock::now().toIsoString().replace(QLatin1Char(':'), QLatin1Char('-'));
      m_folder = QDir(kept).filePath(stamp);
      for (int n = 2; QFileInfo::exists(m_folder) || QFileInfo(m_folder).isSymLink(); ++n) {
        m_folder = QDir(kept).filePath(stamp + QStringLiteral("_") + QString::number(n));
      }
      const QString refused =
          QStringLiteral(
              "the files that the replaced database left beside it could not be "
              "moved into ") +
          QDir::toNativeSeparators(m_folder) +
          QStringLiteral(". Close every other Velmorant, then start again.");
      if (!makeOwnerOnlyFolder(m_folder)) refuseKeeping(refused);
      for (const QString& log : found) {
        const QString to = QDir(m_folder).filePath(QFileInfo(log).fileName());
        std::error_code moveError;
        std::filesystem::rename(std::filesystem::path(log.toStdU16String()),
                                std::filesystem::path(to.toStdU16String()), moveError);
        if (moveError) refuseKeeping(refused);
        m_moved.push_back({log, to});
      }
      if (!syncFolderEntries(m_folder) || !syncFolderEntries(kept)) refuseKeeping(refused);
    }
    // Its shared memory only indexes the log that went: SQLite makes it again.
    const QString shm = databasePath + QStringLiteral("-shm");
    QFile::remove(shm);
    if (QFileInfo(shm).exists() || QFileInfo(shm).isSymLink()) {
      refuseKeeping(QStringLiteral("the file ") + QDir::toNativeSeparators(shm) +
                    QStringLiteral(" that the replaced database left beside it could not be "
                                   "removed. Close every other Velmorant, then start again."));
    }
  }

  // The files moved, back beside the database (a name taken there since
  // keeps its file where it was kept); false when one could not go back.
  bool putBack() noexcept {
    bool back = true;
    for (auto move = m_moved.rbegin(); move != m_moved.rend(); ++move) {
      std::error_code error;
      const std::filesystem::path from(move->from.toStdU16String());
      if (std::filesystem::exists(std::filesystem::symlink_status(from, error))) {
        back = false;
        continue;
      }
      std::filesystem::rename(std::filesystem::path(move->to.toStdU16String()), from, error);
      if (error) back = false;
    }
    if (!m_moved.empty()) {
      syncFolderEntries(QFileInfo(m_moved.front().from).absolutePath());
      if (back) {
        // The folders made for them go, when nothing else is kept there.
        const QString kept = QFileInfo(m_folder).absolutePath();
        QDir().rmdir(m_folder);
        QDir().rmdir(kept);
        syncFolderEntries(QFileInfo(kept).absolutePath());
      }
    }
    m_moved.clear();
    return back;
  }

  // The folder the log files were moved into; none when none lay there.
  std::optional<QString> keptIn() const {
    return m_moved.empty() ? std::nullopt : std::optional(m_folder);
  }

  // The refusal being handled (called inside its handler), true to what
  // lies beside the database.
  [[noreturn]] void rethrow(const StateError& refusal) {
    const QString folder = m_folder;
    if (m_moved.empty() || putBack()) throw;
    throw StateError(refusal.message() +
                     QStringLiteral(" The log files that were beside it are kept in ") +
                     QDir::toNativeSeparators(folder) + QStringLiteral("."));
  }

 private:
  [[noreturn]] void refuseKeeping(const QString& reason) {
    try {
      refusePlacing(reason);
    } catch (const StateError& refusal) {
      rethrow(refusal);
    }
  }

  QString m_folder;
  std::vector<SafetyCopyMove> m_moved;
};

}  // namespace

struct StagedBackupRestore::State {
  StagedBackupFacts facts;
  QString stagingFolder;
  QString stagingPath;
  QString folderPath;
  // The copy is the file found at the database's own path.
  bool foundInPlace = false;
  // Read as the log beside it makes it: checked only, never placed.
  bool withItsLog = false;
  // Where the placing kept the log files found beside the file it replaced.
  std::optional<QString> replacedLogsKeptIn;
  std::unique_ptr<SqliteLocalStore> store;
  bool placed = false;
  bool spent = false;
  std::optional<StagingClaim> claim;

  // Everything the staging left, unless it is in place: the staging folder,
  // with the safety copy its opening took of an older version.
  void discard() noexcept {
    if (store) {
      try {
        store->dispose();
      } catch (...) {
      }
      store.reset();
    }
    spent = true;
    if (placed || stagingFolder.isEmpty()) return;
    removeRestoreStaging(stagingFolder);
    if (claim) claim->release();
  }
};

QString restoreStagingFolderFor(const QString& databasePath) {
  return databasePath + QStringLiteral(".restoring");
}

QString replacedLogsFolderFor(const QString& databasePath) {
  return databasePath + QStringLiteral(".replaced-logs");
}

QString restoreStagingPathFor(const QString& databasePath) {
  return QDir(restoreStagingFolderFor(databasePath)).filePath(QFileInfo(databasePath).fileName());
}

void removeInterruptedRestoreLeftovers(const QString& databasePath) noexcept {
  try {
    const QString database = QFileInfo(databasePath).absoluteFilePath();
    if (stagingPathInUse(restoreStagingPathFor(database))) return;
    removeRestoreStaging(restoreStagingFolderFor(database));
  } catch (...) {
    // Leftovers only take room; the next restore removes them too.
  }
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stage(const QString& backupPath,
                                                                const QString& databasePath) {
  return stage(backupPath, databasePath, &freeBytesOfDisk);
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stage(const QString& backupPath,
                                                                const QString& databasePath,
                                                                const FreeSpaceReader& freeSpace) {
  return stageCopy(backupPath, databasePath, freeSpace, /*foundInPlace=*/false);
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stageFoundInPlace(
    const QString& databasePath) {
  return stageFoundInPlace(databasePath, &freeBytesOfDisk);
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stageFoundInPlace(
    const QString& databasePath, const FreeSpaceReader& freeSpace) {
  return stageCopy(databasePath, databasePath, freeSpace, /*foundInPlace=*/true);
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stageFoundWithItsLog(
    const QString& databasePath) {
  return stageFoundWithItsLog(databasePath, &freeBytesOfDisk);
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stageFoundWithItsLog(
    const QString& databasePath, const FreeSpaceReader& freeSpace) {
  return stageCopy(databasePath, databasePath, freeSpace, /*foundInPlace=*/true,
                   /*withItsLog=*/true);
}

std::unique_ptr<StagedBackupRestore> StagedBackupRestore::stageCopy(
    const QString& sourcePath, const QString& databasePath, const FreeSpaceReader& freeSpace,
    bool foundInPlace, bool withItsLog) {
  auto state = std::make_unique<State>();
  state->foundInPlace = foundInPlace;
  state->withItsLog = withItsLog;
  StagedBackupFacts& facts = state->facts;
  const QFileInfo source(sourcePath);
  facts.sourcePath = source.absoluteFilePath();
  facts.fileName = source.fileName();
  const QFileInfo database(databasePath);
  state->folderPath = database.absolutePath();
  const QString stagingFolder = restoreStagingFolderFor(database.absoluteFilePath());
  const QString stagingPath = restoreStagingPathFor(database.absoluteFilePath());
  state->claim.emplace(stagingPath);
  // What an earlier restore that never ended left.
  removeRestoreStaging(stagingFolder);
  const QString canonical = source.canonicalFilePath();
  if (!foundInPlace && !canonical.isEmpty() && canonical == database.canonicalFilePath()) {
    throw StateError(QStringLiteral("The file ") + facts.fileName +
                     QStringLiteral(" is this computer's own database, not a backup of it. "
                                    "Choose a backup file made by \"Back up now\" (its name "
                                    "begins with velmorant_backup_ and ends with .db)."));
  }

  RestoreSourceFile file(facts.sourcePath);
  std::optional<LogsBesideFound> logs;
  if (withItsLog) logs.emplace(facts.sourcePath);
  const std::optional<BackupManifest> manifest =
      foundInPlace ? std::nullopt : readRestoreManifest(facts.sourcePath, facts.fileName);
  if (!makeOwnerOnlyFolder(state->folderPath)) {
    throw StateError(QStringLiteral("Could not create the folder ") +
                     QDir::toNativeSeparators(state->folderPath) + QStringLiteral("."));
  }
  try {
    state->stagingFolder = stagingFolder;
    state->stagingPath = stagingPath;
    const RestoreSourceFile::Copied copied =
        file.copyInto(stagingPath, state->folderPath, [&](const QByteArray& header) {
          const std::optional<std::int64_t> version = headerSchemaVersion(header);
          if (!version) {
            throw StateError(notAVelmorantBackupSentence(
                facts.fileName, QStringLiteral("it is not a database at all")));
          }
          requireRoom(state->folderPath, file.size() + (logs ? logs->bytes() : 0), *version,
                      freeSpace, foundInPlace, facts.fileName);
          if (QFileInfo::exists(stagingFolder) || !makeOwnerOnlyFolder(stagingFolder)) {
            throw StateError(QStringLiteral("The backup could not be copied into ") +
                             QDir::toNativeSeparators(state->folderPath) +
                             QStringLiteral(": the folder ") +
                             QDir::toNativeSeparators(stagingFolder) +
                             QStringLiteral(" could not be made. Check that Velmorant may write "
                                            "in its data folder, then restore again. Nothing "
                                            "was changed."));
          }
        });
    facts.sha256 = copied.sha256;
    facts.fileSizeBytes = copied.bytes;
    if (manifest) {
      const QString changed = QStringLiteral(
          " The file was changed after the backup was made: choose another backup, such as the "
          "copy on the pendrive.");
      if (manifest->backupFileName != facts.fileName) {
        throw StateError(
            QStringLiteral("Backup manifest file name does not match the backup "
                           "file. The backup was renamed, or the manifest beside it "
                           "belongs to another backup: restore it under its own "
                           "name, with its own manifest."));
      }
      if (manifest->fileSizeBytes != facts.fileSizeBytes) {
        throw StateError(QStringLiteral("Backup file size does not match its manifest.") + changed);
      }
      if (manifest->sha256 != facts.sha256) {
        throw StateError(QStringLiteral("Backup checksum does not match its manifest.") + changed);
      }
      facts.checkedAgainstManifest = true;
      facts.exportedAt = manifest->exportedAt;
    }
    if (logs) logs->copyBeside(stagingPath, state->folderPath);
    facts.schemaVersionFound = checkStagedCopy(stagingPath, facts.fileName, state->folderPath);

    const auto refuseOpening = [&](const std::exception& error) {
      refuseStagedOpening(stagedOpeningFailureOf(error), facts.fileName, state->folderPath);
    };
    try {
      state->store = std::make_unique<SqliteLocalStore>(stagingPath);
    } catch (const std::exception& error) {
      refuseOpening(error);
    }
    try {
      requireOnlyOwnSchemaObjects(state->store->connection(), facts.fileName);
      if (withItsLog) facts.liveFileMark = liveFileMarkIn(state->store->connection());
    } catch (const SQLite::Exception& error) {
      refuseOpening(error);
    }
    try {
      facts.identityCleared = clearTerminalIdentity(*state->store);
    } catch (const std::exception& error) {
      refuseOpening(error);
    }
    if (state->store->diskFailure()) {
      refuseStagedOpening(StagedOpeningFailure::disk, facts.fileName, state->folderPath);
    }
    facts.upgraded = facts.schemaVersionFound < kLocalSchemaVersion;
  } catch (...) {
    state->discard();
    throw;
  }
  return std::unique_ptr<StagedBackupRestore>(new StagedBackupRestore(std::move(state)));
}

StagedBackupRestore::StagedBackupRestore(std::unique_ptr<State> state)
    : m_state(std::move(state)) {}

const std::optional<QString>& StagedBackupRestore::replacedLogsKeptIn() const {
  return m_state->replacedLogsKeptIn;
}

StagedBackupRestore::~StagedBackupRestore() { m_state->discard(); }

const StagedBackupFacts& StagedBackupRestore::facts() const { return m_state->facts; }

SqliteLocalStore& StagedBackupRestore::store() {
  if (!m_state->store) {
    throw StateError(m_state->placed
                         ? QStringLiteral("The restored copy is in place; open the shop's "
                                          "database to read it.")
                         : QStringLiteral("The staged backup was given up; choose the backup "
                                          "again."));
  }
  return *m_state->store;
}

void StagedBackupRestore::placeAt(const QString& databasePath) {
  State& state = *m_state;
  if (state.placed || state.spent || !state.store || state.withItsLog) {
    throw StateError(
        QStringLiteral("The staged backup was put in place or given up already; "
                       "choose the backup again."));
  }
  const QFileInfo database(databasePath);
  const QString target = database.absoluteFilePath();
  if (restoreStagingPathFor(target) != state.stagingPath) {
    throw StateError(QStringLiteral("The staged backup belongs to the database in ") +
                     QDir::toNativeSeparators(state.folderPath) +
                     QStringLiteral(" and can only be put in place there."));
  }
  const QString diskRefused = QStringLiteral(
      "the disk refused to save the restored copy. Have the disk checked, then restore again.");
  std::vector<SafetyCopyMove> safetyCopies;
  ReplacedFileLogs replacedLogs;
  QString mark;
  // The staged store's own failures are told in the restore's words.
  bool storeFailed = false;
  try {
    // The migration event of a staged upgrade names its safety copy where
    // it will lie beside the database.
    safetyCopies = safetyCopyMoves(state.stagingPath, target);
    nameSafetyCopiesWhereTheyGo(*state.store, safetyCopies);
    // The copy becomes the file this computer runs on, by a mark of its own.
    mark = writeFreshLiveFileMark(*state.store);
    // 1. The staged store's closing checkpoint leaves its file whole.
    state.store->dispose();
    storeFailed = state.store->diskFailure().has_value();
  } catch (const std::exception&) {
    storeFailed = true;
  }
  if (storeFailed) {
    state.discard();
    refusePlacing(diskRefused);
  }
  noteLiveFileMarkStep(LiveFileMarkStep::placementCopyMarked);
  try {
    state.store.reset();
    const QString staged = state.stagingPath;
    if (QFileInfo::exists(staged + QStringLiteral("-wal")) ||
        fileHoldsBytes(staged + QStringLiteral("-journal"))) {
      refusePlacing(
          QStringLiteral("the restored copy could not be completed on the disk. Have "
                         "the disk checked, then restore again."));
    }
    QFile::remove(staged + QStringLiteral("-shm"));
    QFile::remove(staged + QStringLiteral("-journal"));
    // 2. Every byte of it on the disk before its name changes.
    if (!syncStagedFile(staged)) {
      refusePlacing(
          QStringLiteral("the disk did not confirm that the restored copy was written. "
                         "Have the disk checked, then restore again."));
    }
    // 3. This computer takes the copy's mark as its own live file's, as
    // well as the one the database in place carries until the rename: only
    // from the file beside read whole, which keeps that one accepted, or,
    // with none there, from the database in place read whole.
    switch (acceptLiveFileMarkAlso(target, mark)) {
      case LiveFileMarkChange::saved:
        break;
      case LiveFileMarkChange::notRead:
        refusePlacing(QStringLiteral("the disk refused to read the file ") +
                      QFileInfo(liveFileMarkPathFor(target)).fileName() +
                      QStringLiteral(" beside it, which tells the database this computer runs "
                                     "on. Have the disk checked, then restore again."));
      case LiveFileMarkChange::inPlaceNotRead:
        refusePlacing(QStringLiteral("the disk refused to read the database ") +
                      QFileInfo(target).fileName() +
                      QStringLiteral(" in its place. Have the disk checked, then restore again."));
      case LiveFileMarkChange::notSaved:
        refusePlacing(diskRefused);
    }
    noteLiveFileMarkStep(LiveFileMarkStep::placementAcceptsBoth);
    // 4. and 5. No log of the old database is left to be replayed onto it.
    if (state.foundInPlace) {
      replacedLogs.keep(target);
    } else {
      emptyOldWriteAheadLog(target);
    }
    for (const QString& folder : {state.stagingFolder, state.folderPath}) {
      if (!syncFolderEntries(folder)) {
        refusePlacing(QStringLiteral("the disk did not confirm the changes in ") +
                      QDir::toNativeSeparators(folder) +
                      QStringLiteral(". Have the disk checked, then restore again."));
      }
    }
    noteLiveFileMarkStep(LiveFileMarkStep::placementLogsRemoved);
    // 6. The safety copy where the restored file's migration event names it.
    moveSafetyCopies(safetyCopies, state.stagingFolder, target);
    noteLiveFileMarkStep(LiveFileMarkStep::placementSafetyCopiesMoved);
    // 7. The one step that replaces the database.
    std::error_code renameError;
    std::filesystem::rename(std::filesystem::path(staged.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), renameError);
    if (renameError) {
      refusePlacing(QStringLiteral("the disk refused to give the restored copy the name ") +
                    QDir::toNativeSeparators(target) + QStringLiteral(" (") +
                    QString::fromStdString(renameError.message()) +
                    QStringLiteral("). Close every other program that may use it, then "
                                   "restore again."));
    }
    state.placed = true;
    state.replacedLogsKeptIn = replacedLogs.keptIn();
  } catch (const StateError& refusal) {
    // What moved beside the database goes with the staging folder; the
    // logs of the file in place go back beside it.
    state.discard();
    replacedLogs.rethrow(refusal);
  } catch (const std::exception&) {
    state.discard();
    try {
      refusePlacing(diskRefused);
    } catch (const StateError& refusal) {
      replacedLogs.rethrow(refusal);
    }
  }
  // The restored database is in place and whole whichever name the disk
  // keeps if the power fails now; the folder's sync makes it the one kept.
  syncFolderEntries(state.folderPath);
  noteLiveFileMarkStep(LiveFileMarkStep::placementRenamed);
  // 8. Only its mark is this computer's live file's now. Should the disk
  // refuse, the old one is still accepted until the next opening renews
  // the mark; the file in place is this computer's either way.
  acceptLiveFileMarkOnly(target, mark);
  noteLiveFileMarkStep(LiveFileMarkStep::placementAcceptsNewOnly);
  // The staging folder goes.
  removeRestoreStaging(state.stagingFolder);
  syncFolderEntries(state.folderPath);
  state.spent = true;
  if (state.claim) state.claim->release();
}

}  // namespace velmorant
