#pragma once

#include <QString>

namespace SQLite {
class Database;
}

namespace velmorant {

// Writes a consistent copy of the main database of `source` to
// `destinationPath` through SQLite's online backup, so that what still sits in
// the source's write-ahead log is copied too. The copy is written under
// `destinationPath` + ".partial" and renamed into place only when complete;
// on any failure the partial file is removed, nothing is left at
// `destinationPath`, and the error propagates. An existing file at
// `destinationPath` is never replaced. With `CopyAccess::ownerOnly` the copy
// (and the journal SQLite keeps beside it) is readable by the user only from
// the moment it is created.
enum class CopyAccess { usual, ownerOnly };
void copyDatabaseOnline(SQLite::Database& source, const QString& destinationPath,
                        CopyAccess access = CopyAccess::usual);

// Removes a database file together with its journal, WAL and shared-memory files.
void removeDatabaseFiles(const QString& path);

}  // namespace velmorant
