#pragma once

#include <QString>

#include <cstdint>

namespace SQLite {
class Database;
}

namespace velmorant {

class SqliteLocalStore;

// The checks of a restore's staged copy. A backup is a file anyone can hand
// over: before the store's opening (and its migration) runs on it, it is
// read on a connection that runs nothing of it (defensive mode, no
// triggers, views or extensions), and refused, in plain
// words naming `shownName` (the backup's file name), when:
// - it is no database at all, or no Velmorant shop's (the shop tables and
//   the 15 coverage tables of the backup manifest are missing);
// - SQLite's full integrity check finds it damaged;
// - its schema version is newer than this program's (both are named);
// - it holds anything this program does not make: a view, a trigger that is
//   not exactly one of the program's own, a table or index of a name the
//   program does not make (a virtual table must be exactly the program's).
// The remembered schema check is cleared in it, so the opening reads the
// whole schema. Returns the schema version found. `folderPath` is where the
// staged copy lies (named when the disk there fails).
std::int64_t checkStagedCopy(const QString& stagingPath, const QString& shownName,
                             const QString& folderPath);

// "The file <name> is not a Velmorant backup: <why>. Choose a backup file
// made by ..." (`why` as "it is not a database at all").
QString notAVelmorantBackupSentence(const QString& shownName, const QString& why);

// After the store's opening: the copy holds no object a fresh file of this
// version would not have.
void requireOnlyOwnSchemaObjects(SQLite::Database& db, const QString& shownName);

// Leaves the opened copy as an export leaves its copy (stripTerminalIdentity,
// in one transaction). True when the copy needed it: it was not an export.
bool clearTerminalIdentity(SqliteLocalStore& store);

}  // namespace velmorant
