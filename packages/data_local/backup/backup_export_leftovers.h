#pragma once

#include <QString>

namespace velmorant {

// The working file of a backup being written: "<backup path>.incomplete",
// with what SQLite keeps beside it while it writes ("-journal", "-wal",
// "-shm", and the online copy's ".partial" files).
QString backupWorkingPathFor(const QString& backupPath);

// Removes a working file and everything SQLite keeps beside it.
void removeBackupWorkingFiles(const QString& workingPath);

// Removes the working files of earlier backups into `folderPath` that were
// stopped before they finished (the program killed or the machine off): the
// "velmorant_backup_…" and "pre_update_…" files ending in ".incomplete" and
// their companions. Finished backups are never touched.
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
