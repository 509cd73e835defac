#pragma once

// Restoring the shop from a backup file: the file is read once into a
// private staging folder beside the shop's database, checked there (its
// manifest, SQLite's integrity check, that it is this program's database
// and holds nothing the program does not make), opened through the normal
// store opening (an older version upgraded with its safety copy), and, once
// the shop agrees, put in place of the database file whole.
//
// The staged copy is read with its schema trusted (but defensive mode, and
// triggers, views, extensions and the FTS3 tokenizer all off): the
// program's own indexes call SQLite's JSON functions, which the SQLite it is
// built with (3.40) does not mark harmless, so with the schema untrusted
// SQLite would refuse to read any file of the program at all. See
// restore_copy_checks.cpp.

#include "core_domain/utc_date_time.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velmorant {

class SqliteLocalStore;

// What a backup file held, as read into the staged copy.
struct StagedBackupFacts {
  QString sourcePath;  // the file given (absolute)
  QString fileName;    // its base name
  QString sha256;      // 64 lower-case hex digits of the bytes read
  std::int64_t fileSizeBytes = 0;
  bool checkedAgainstManifest = false;    // a manifest lay beside it and the copy matched it
  std::optional<UtcDateTime> exportedAt;  // the manifest's time, when there was one
  std::int64_t schemaVersionFound = 0;    // the copy's schema version as read
  bool upgraded = false;                  // an older version, brought up by the normal opening
  // The copy still carried a terminal's identity (a pre-update backup, or a
  // copy of a database file rather than an export): it was cleared in the
  // staged copy as an export clears it (no terminal profile, no device on
  // the store, every queued task held for a manager's review).
  bool identityCleared = false;
  // A file found with its log: the mark it carries as that log makes it
  // (this computer's live file marks, see live_file_mark.h); none when it
  // carries none.
  std::optional<QString> liveFileMark{};
};

// The free bytes of the disk that holds a folder; none when it cannot be
// learnt (the check is then left to the disk itself).
using FreeSpaceReader = std::function<std::optional<std::int64_t>(const QString& folderPath)>;

class StagedBackupRestore {
 public:
  // Reads `backupPath` once into a private staging folder beside `databasePath` (the live
  // database's path; the staging folder lies in the database's folder, readable by the user
  // only, under a name the store's own leftovers cleanup recognises), and checks that
  // staged copy before anything else is touched. The upgrade of an older copy keeps its
  // safety copy inside the staging folder. Throws StateError with the reason in plain
  // words (never SQLite's or the JSON library's own words) and leaves nothing behind when
  // refused.
  static std::unique_ptr<StagedBackupRestore> stage(const QString& backupPath,
                                                    const QString& databasePath);
  // The same, with the disk's free space read by `freeSpace`.
  static std::unique_ptr<StagedBackupRestore> stage(const QString& backupPath,
                                                    const QString& databasePath,
                                                    const FreeSpaceReader& freeSpace);
  // The file found at `databasePath` itself, put there by hand in place of the database
  // (it has no manifest), staged and checked as a backup is. A refusal leaves it, and
  // whatever lies beside it, exactly as it was. placeAt then puts the checked copy in its
  // place; the -wal, -shm and -journal beside it belong to the file that was there before
  // it and are never replayed onto it: placing removes them, a refusal keeps them.
  static std::unique_ptr<StagedBackupRestore> stageFoundInPlace(const QString& databasePath);
  static std::unique_ptr<StagedBackupRestore> stageFoundInPlace(const QString& databasePath,
                                                                const FreeSpaceReader& freeSpace);
  // The file found at `databasePath` with the log files beside it, read as its log makes it:
  // staged and checked as stageFoundInPlace stages it (the room asked for counts the logs
  // too), for a file taken as this computer's once it passes (one nothing beside vouches
  // for). The file found and its log are left as they are; the staged copy is never placed.
  static std::unique_ptr<StagedBackupRestore> stageFoundWithItsLog(const QString& databasePath);
  static std::unique_ptr<StagedBackupRestore> stageFoundWithItsLog(
      const QString& databasePath, const FreeSpaceReader& freeSpace);
  ~StagedBackupRestore();  // removes the staging folder unless the copy was placed
  StagedBackupRestore(const StagedBackupRestore&) = delete;
  StagedBackupRestore& operator=(const StagedBackupRestore&) = delete;

  const StagedBackupFacts& facts() const;
  // The staged copy opened through the normal store opening (so an older version is
  // upgraded with its pre-migration safety copy), for the caller to read what it holds
  // (shop, staff, records) for its question. Valid until placeAt or destruction.
  SqliteLocalStore& store();
  // Puts the staged copy in place of the database file at `databasePath`, which no store
  // may have open any more (the caller disposes its store first). Marks the staged copy as
  // this computer's live file (live_file_mark.h), closes the staged store, makes the staged
  // file standalone and synced, deals with the old file's -wal and -shm (a WAL that still
  // holds commits must never be replayed onto the restored file; the old file must stay
  // whole until the rename), moves the safety copy the upgrade of an older copy took to the
  // database's own migration_backups folder, where the restored file's migration event
  // names it, then renames the staged file into place and syncs the folder. A power cut,
  // kill or disk fault at any point leaves either the old database whole, as this
  // computer's live file, or the restored one whole, as this computer's live file with its
  // safety copy beside it. Throws StateError in plain words when it cannot.
  void placeAt(const QString& databasePath);
  // Where placeAt kept the log files found beside a file put in place by hand (see
  // replacedLogsFolderFor); none when none lay there.
  const std::optional<QString>& replacedLogsKeptIn() const;

 private:
  struct State;
  explicit StagedBackupRestore(std::unique_ptr<State> state);
  static std::unique_ptr<StagedBackupRestore> stageCopy(const QString& sourcePath,
                                                        const QString& databasePath,
                                                        const FreeSpaceReader& freeSpace,
                                                        bool foundInPlace, bool withItsLog = false);
  std::unique_ptr<State> m_state;
};

// The staging folder of a restore into the database at `databasePath`:
// "<database>.restoring" in its folder, readable by the user only.
QString restoreStagingFolderFor(const QString& databasePath);

// Where the log files left beside a copy put in place by hand are kept
// when the checked copy takes the database's name: "<database>.replaced-logs"
// in its folder, one folder per placing named by its UTC time, each log
// under its own name. Nothing removes them.
QString replacedLogsFolderFor(const QString& databasePath);

// The staging file in it, under the database's own name (with SQLite's
// "-wal", "-shm" and "-journal" beside it while it is open, and the
// migration_backups folder of its upgrade).
QString restoreStagingPathFor(const QString& databasePath);

// At the store's opening: removes what a restore into `databasePath` that
// never ended (the program killed, the machine off) left beside it, the
// staging folder whole. A restore still being prepared in this process
// keeps its folder. Never fails.
void removeInterruptedRestoreLeftovers(const QString& databasePath) noexcept;

}  // namespace velmorant
