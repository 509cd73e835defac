#pragma once

#include <QString>

namespace velmorant {

// The working file of a backup being written: "<backup path>.incomplete",
// with what SQLite keeps beside it while it writes ("-journal", "-wal",
// "-shm", and the online copy's ".partial" files).
QString backupWorkingPathFor(const QString& backupPath);

// Removes a working file and everything SQLite keeps beside it.
void removeBackupWorkingFiles(const QString& workingPath);

// A file on its way into the backups folder: the hidden
// ".<name>.publishing" beside where it will be renamed to.
QString backupStagingPathFor(const QString& publishedPath);

// Removes what backups that were stopped before they finished (the program
// killed or the machine off) left in `folderPath`, for "velmorant_backup_…"
// and "pre_update_…" files: working files ("….db.incomplete" and their
// companions), staged files never renamed into place (".….publishing") and
// a manifest whose backup never arrived. A published copy is never touched,
// with or without its manifest: it is whole, and may be the only one.
void removeBackupLeftoversIn(const QString& folderPath);

// While an export of the database at `databasePath` writes its working file,
// a note beside the database ("<database>.backup-export") names that file,
// so that the next opening of the store removes it when the export never
// finished. The note goes when the export ends, however it ends.
class BackupExportNote {
 public:
  BackupExportNote(const QString& databasePath, const QString& workingPath);
  ~BackupExportNote();
  BackupExportNote(const BackupExportNote&) = delete;
  BackupExportNote& operator=(const BackupExportNote&) = delete;

 private:
  QString m_notePath;
};

// At opening: removes the working file that an unfinished export's note
// names, then the note. Never fails.
void removeInterruptedExportLeftovers(const QString& databasePath) noexcept;

}  // namespace velmorant
