#pragma once

#include "data_local/store/sql_tokens.h"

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
//   not one of the program's own, a table or index the program does not
//   make, or one of the program's names defined otherwise than this
//   version or an earlier one defines it. Definitions are compared by their
//   tokens, as SQLite reads them (see isOwnTableDefinition; a trigger, an
//   index or a virtual table must be the program's token for token).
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

// A stored CREATE TABLE text read as SQLite's tokens (see readSqlTokens)
// and taken apart at the top level: the tokens before its column list
// ("CREATE TABLE name"), the list's items (each column definition and
// table constraint, split at the commas outside brackets) and the tokens
// after the list ("WITHOUT ROWID", or none). None for a text SQLite would
// not read or without a whole column list.
struct TableDefinitionTokens {
  std::vector<SqlToken> head;
  std::vector<std::vector<SqlToken>> items;
  std::vector<SqlToken> tail;
};
std::optional<TableDefinitionTokens> splitTableDefinition(std::string_view sql);

// Whether `sql`, the stored text of the table `table`, is one that this
// version or an earlier one makes, compared by tokens (blanks, comments,
// the case of keywords and names and the quoting of names do not count,
// but the case of the name each column definition begins with, which the
// program looks its columns up by): the table's head and tail as this
// version makes them, every item one of this version's for the table (a
// column as its creation text or the added-column step writes it, or a
// table constraint of its creation text) at most once, and every item of
// the creation text there but the columns that the upgrade adds. An
// earlier version's table lacks some of those, and holds those the
// upgrade added at the end, as ALTER TABLE writes them. False for a name
// the program gives no table.
bool isOwnTableDefinition(const std::string& table, std::string_view sql);

}  // namespace velmorant
