#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// - it is no database at all, or no Velmorant shop's: a file of this
//   version (or a newer one) lacks the shop tables or the 15 coverage tables
//   of the backup manifest; a file of an earlier version holds no staff
//   table of the program's own (`users` or `scoped_users`);
// - SQLite's full integrity check finds it damaged;
// - its schema version is newer than this program's (both are named);
// - it holds anything this program does not make: a view, a trigger that is
//   not exactly one of the program's own, a table or index the program does
//   not make, or one of the program's names defined otherwise than this
//   version or an earlier one defines it (see isOwnTableDefinition; a
//   virtual table must be exactly the program's, an index's text the
//   program's with its spacing aside).
// The remembered schema check is cleared in it, so the opening reads the
// whole schema (and upgrades an earlier version). Returns the schema
// version found. `folderPath` is where the staged copy lies (named when the
// disk there fails).
std::int64_t checkStagedCopy(const QString& stagingPath, const QString& shownName,
                             const QString& folderPath);

// "The file <name> is not a Velmorant backup: <why>. Choose a backup file
// made by ..." (`why` as "it is not a database at all").
QString notAVelmorantBackupSentence(const QString& shownName, const QString& why);

// After the store's opening (which upgraded an earlier version): the copy
// holds the shop tables and the coverage tables, and no object a file of
// this version would not have, each defined as the program defines it.
void requireOnlyOwnSchemaObjects(SQLite::Database& db, const QString& shownName);

// Leaves the opened copy as an export leaves its copy (stripTerminalIdentity,
// in one transaction). True when the copy needed it: it was not an export
// (it had a terminal, a store tied to a device, or a queued task that is
// not held as an export holds it).
bool clearTerminalIdentity(SqliteLocalStore& store);

// A stored CREATE TABLE text taken apart at the top level: what stands
// before its column list ("CREATE TABLE name"), the list's items (each
// column definition and table constraint, as split at the commas outside
// quotes and brackets) and what follows the list ("WITHOUT ROWID", or
// nothing), each with its runs of blanks outside quotes made one space and
// none at either end. None for a text without a whole column list.
struct TableDefinitionText {
  std::string head;
  std::vector<std::string> items;
  std::string tail;
};
std::optional<TableDefinitionText> splitTableDefinition(std::string_view sql);

// Whether `sql`, the stored text of the table `table`, is one that this
// version or an earlier one makes: the table's head and tail as this
// version stores them, every item one of this version's for the table
// (a column as its creation text or the added-column step writes it, or a
// table constraint of its creation text) at most once, and every item of
// the creation text there but the columns that the upgrade adds. An earlier
// version's table lacks some of those, and holds those the upgrade added
// at the end, as ALTER TABLE writes them. False for a name the program
// gives no table.
bool isOwnTableDefinition(const std::string& table, std::string_view sql);

}  // namespace velmorant
