#pragma once

#include "data_local/backup/backup_manifest.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velmorant {

// The file steps of a restore: the backup file read once into the staging
// file, its manifest, and the syncs that make the staging file's place
// durable. Every refusal is a StateError in plain words.
//
// The staging file is written and synced through SQLite's own file system
// (the one every connection of the program uses), so it meets the disk as
// the database does, and a disk fault a test injects there meets it too.

// The backup file, opened for reading once it is known to be a regular
// file: a folder, a named pipe, a device or a socket is refused naming its
// kind and never opened in a way that could wait; a file that is missing
// or that this user may not read is told as such.
class RestoreSourceFile {
 public:
  explicit RestoreSourceFile(const QString& path);
  ~RestoreSourceFile();
  RestoreSourceFile(const RestoreSourceFile&) = delete;
  RestoreSourceFile& operator=(const RestoreSourceFile&) = delete;

  // The size the file had when it was opened.
  std::int64_t size() const { return m_size; }

  // What the copy read.
  struct Copied {
    QString sha256;  // 64 lower-case hex digits
    std::int64_t bytes = 0;
  };
  // Reads the file once, from its start to its end, into `stagingPath`
  // (created readable by the user only; no file may be there) and hashes
  // what it reads. Before anything is written, `beforeWriting` is given the
  // file's first bytes (up to its first 100, SQLite's header) to refuse the
  // file or the disk; then no file is made. On a failure the staging file
  // stays for the caller to remove. A refusal names `shownFolder` as where
  // the copy was to be written (the shop's data folder).
  Copied copyInto(const QString& stagingPath, const QString& shownFolder,
                  const std::function<void(const QByteArray& header)>& beforeWriting);

 private:
  QString m_path;
  // Set by the opening of m_file, so declared before it: a member declared
  // after it would be initialised after the opening and lose the size.
  std::int64_t m_size = 0;
  std::unique_ptr<QFile> m_file;
};

// The manifest beside the backup at `backupPath` (`<backup>.manifest.json`),
// read once and only up to 1 MiB; none when there is no file of that name.
// `shownName` names the backup in a refusal.
std::optional<BackupManifest> readRestoreManifest(const QString& backupPath,
                                                  const QString& shownName);

// Flushes the file at `path` to the disk through SQLite's file system.
// False when the disk refuses.
bool syncStagedFile(const QString& path);

// A seam for tests alone: the next opening of a file a restore reads (the
// backup, its manifest, a file found in place of the database) fails with
// the system error `systemError` (EIO, EACCES, ...) whatever the file is;
// 0 for none.
void failRestoreFileOpeningForTests(int systemError);

}  // namespace velmorant
