/*
 * Copies a live database through SQLite's backup interface into a partial file, then renames it to
 * its final name. The rename is the last step, so a file under the final name is a finished copy.
 */
#include "data_local/store/database_file_copy.h"

#include "data_local/store/sqlite_support.h"

#include "core_domain/errors.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>

namespace velmorant {

// For "shop.db.partial" this also removes "shop.db.partial-journal", "-wal" and "-shm". Files that
// don't exist are simply passed over.
void removeDatabaseFiles(const QString& path) {
  for (const QString& suffix :
       {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    QFile::remove(path + suffix);
  }
}

void copyDatabaseOnline(SQLite::Database& source, const QString& destinationPath,
                        CopyAccess access) {
  if (QFileInfo::exists(destinationPath)) {
    throw StateError(QStringLiteral("Database copy target already exists: ") + destinationPath);
  }
  const QString partialPath = destinationPath + QStringLiteral(".partial");
  // Leftovers of an interrupted copy must go first, or SQLite would open them as the destination.
  removeDatabaseFiles(partialPath);
  try {
    if (access == CopyAccess::ownerOnly) {
      // Created empty with its final permissions; SQLite gives its journal
      // files the permissions of the database file.
      QFile file(partialPath);
      if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw StateError(QStringLiteral("Could not create ") + partialPath + QStringLiteral(": ") +
                         file.errorString());
      }
    }
    {
      // The inner block closes the backup and then the destination before the journal check and
      // the rename.
      SQLite::Database destination(sqlitePath(partialPath),
                                   SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      SQLite::Backup backup(destination, source);
      // -1 asks for all remaining pages in one step. A busy or locked database comes back as a
      // result code, not an exception, so anything but SQLITE_DONE is raised here.
      const int result = backup.executeStep(-1);
      if (result != SQLITE_DONE) {
        throw SQLite::Exception(
            std::string("database copy did not complete: ") + sqlite3_errstr(result), result);
      }
    }
    if (QFileInfo::exists(partialPath + QStringLiteral("-journal")) ||
        QFileInfo::exists(partialPath + QStringLiteral("-wal"))) {
      throw StateError(QStringLiteral("Database copy left a journal behind: ") + partialPath);
    }
    // QFile::rename refuses an existing target, which also covers a file that appeared after the
    // first check.
    if (!QFile::rename(partialPath, destinationPath)) {
      throw StateError(QStringLiteral("Could not rename ") + partialPath + QStringLiteral(" to ") +
                       destinationPath);
    }
  } catch (...) {
    removeDatabaseFiles(partialPath);
    throw;
  }
}

}  // namespace velmorant
