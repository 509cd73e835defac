#include "data_local/sync/archived_sequence_run_table.h"
#include "data_local/store/sqlite_support.h"

#include "data_local/store/immediate_transaction.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>

namespace velmorant {

namespace {

constexpr std::string_view kRunTable = "archived_sync_sequence_runs";
constexpr std::string_view kRunStateTable = "archived_sync_sequence_run_state";

// An archive, with the key whose repeat may replace a row behind the
// triggers' back.
struct SequenceArchive {
  std::string_view table;
  std::string_view key;
};
constexpr std::array<SequenceArchive, 2> kSequenceArchives{{
    {"synced_sync_tasks", "sync_receipt_id"},
    {"resolved_sync_tasks", "resolution_id"},
}};

constexpr std::array<std::string_view, 4> kRunTriggerKinds{"before_insert", "after_insert",
                                                           "after_delete", "after_update"};

std::string runTriggerName(const SequenceArchive& archive, std::string_view kind) {
  return std::string(archive.table) + "_sequence_runs_" + std::string(kind);
}

std::string sequenceRunText(std::string_view value) { return std::string(value); }

// `first` and `last` of the run holding the greatest first number at most
// (or, with `below`, under) `number`: the only run that can hold it.
std::string runBeforeSql(std::string_view column, const std::string& number, bool below) {
  return "(SELECT p." + sequenceRunText(column) + " FROM " + sequenceRunText(kRunTable) + " AS p WHERE p.first_number " +
         (below ? "< " : "<= ") + number + " ORDER BY p.first_number DESC LIMIT 1)";
}

// Adds the number `n` (a trigger's NEW value) to the runs: joins the run
// ending just below it and the one starting just above it, extends one of
// them, or starts a run of its own; a number already held changes nothing.
// A real is only counted. Adding or subtracting one at either end of the
// 64-bit range gives a real that equals no stored number, so no run is
// joined across it.
std::string addNumberSql(const std::string& n) {
  const std::string whole = "typeof(" + n + ") = 'integer'";
  const std::string runs = sequenceRunText(kRunTable);
  return "UPDATE " + sequenceRunText(kRunStateTable) + " SET real_numbers = real_numbers + 1 WHERE id = 1 AND typeof(" +
         n + ") = 'real';\n" +
         // The run ending just below: up to the number, or on to the end of
         // the run starting just above.
         "UPDATE " + runs + " SET last_number = coalesce((SELECT r.last_number FROM " + runs +
         " AS r WHERE r.first_number = " + n + " + 1), " + n + ") WHERE " + whole +
         " AND first_number = " + runBeforeSql("first_number", n, true) + " AND last_number = " +
         n + " - 1;\n" +
         // The run starting just above, when the one below took it over.
         "DELETE FROM " + runs + " WHERE " + whole + " AND first_number = " + n + " + 1 AND " +
         runBeforeSql("last_number", n, false) + " > " + n + ";\n" +
         // Otherwise it starts at the number.
         "UPDATE " + runs + " SET first_number = " + n + " WHERE " + whole + " AND first_number = " +
         n + " + 1;\n" +
         // A number next to no run.
         "INSERT INTO " + runs + " (first_number, last_number) SELECT " + n + ", " + n + " WHERE " +
         whole + " AND NOT coalesce(" + runBeforeSql("last_number", n, false) + " >= " + n +
         ", 0);\n";
}

// Takes the number `n` (a trigger's OLD value) out of the runs once no row
// of either archive holds it any more: the run holding it loses an end, goes,
// or splits in two.
std::string removeNumberSql(const std::string& n) {
  std::string gone = "typeof(" + n + ") = 'integer'";
  for (const SequenceArchive& archive : kSequenceArchives) {
    gone += " AND NOT EXISTS (SELECT 1 FROM " + sequenceRunText(archive.table) + " WHERE sequence_number = " +
            n + ")";
  }
  const std::string runs = sequenceRunText(kRunTable);
  const std::string holder = "first_number = " + runBeforeSql("first_number", n, true);
  return "UPDATE " + sequenceRunText(kRunStateTable) +
         " SET real_numbers = real_numbers - 1 WHERE id = 1 AND typeof(" + n + ") = 'real';\n" +
         // The part above the number of a run holding numbers on both sides.
         "INSERT INTO " + runs + " (first_number, last_number) SELECT " + n +
         " + 1, last_number FROM " + runs + " WHERE " + gone + " AND " + holder +
         " AND last_number > " + n + ";\n" +
         // A run starting below the number now ends below it.
         "UPDATE " + runs + " SET last_number = " + n + " - 1 WHERE " + gone + " AND " + holder +
         " AND last_number >= " + n + ";\n" +
         // A run starting at the number goes, or starts above it.
         "DELETE FROM " + runs + " WHERE " + gone + " AND first_number = " + n +
         " AND last_number = " + n + ";\n" + "UPDATE " + runs + " SET first_number = " + n +
         " + 1 WHERE " + gone + " AND first_number = " + n + ";\n";
}

std::vector<std::string> buildSequenceRunSchemaStatements() {
  std::vector<std::string> statements{
      "CREATE TABLE IF NOT EXISTS " + sequenceRunText(kRunTable) +
          " (\n  first_number INTEGER PRIMARY KEY,\n  last_number INTEGER NOT NULL\n);",
      // is_current: the runs hold the archives' numbers (cleared when a row
      // may have been replaced behind the triggers' back); real_numbers:
      // archived numbers stored as reals.
      "CREATE TABLE IF NOT EXISTS " + sequenceRunText(kRunStateTable) +
          " (\n  id INTEGER PRIMARY KEY CHECK (id = 1),\n  is_current INTEGER NOT NULL,\n"
          "  real_numbers INTEGER NOT NULL\n);",
  };
  for (const SequenceArchive& archive : kSequenceArchives) {
    const std::string table = sequenceRunText(archive.table);
    // An insert repeating a key is refused, skipped, or (OR REPLACE) deletes
    // the old row without its delete trigger: the runs are then no longer
    // trusted and are made anew at the next start.
    statements.push_back("CREATE TRIGGER IF NOT EXISTS " + runTriggerName(archive, "before_insert") +
                         " BEFORE INSERT ON " + table + " WHEN EXISTS (SELECT 1 FROM " + table +
                         " WHERE " + sequenceRunText(archive.key) + " = NEW." + sequenceRunText(archive.key) +
                         ") BEGIN\nUPDATE " + sequenceRunText(kRunStateTable) +
                         " SET is_current = 0 WHERE id = 1;\nEND;");
    statements.push_back("CREATE TRIGGER IF NOT EXISTS " + runTriggerName(archive, "after_insert") +
                         " AFTER INSERT ON " + table + " BEGIN\n" +
                         addNumberSql("NEW.sequence_number") + "END;");
    statements.push_back("CREATE TRIGGER IF NOT EXISTS " + runTriggerName(archive, "after_delete") +
                         " AFTER DELETE ON " + table + " BEGIN\n" +
                         removeNumberSql("OLD.sequence_number") + "END;");
    statements.push_back("CREATE TRIGGER IF NOT EXISTS " + runTriggerName(archive, "after_update") +
                         " AFTER UPDATE OF sequence_number ON " + table +
                         " WHEN OLD.sequence_number IS NOT NEW.sequence_number BEGIN\n" +
                         removeNumberSql("OLD.sequence_number") +
                         addNumberSql("NEW.sequence_number") + "END;");
  }
  return statements;
}

// The whole numbers of one archive as runs, ascending, through its
// sequence-number index; reals are counted, texts and blobs are never
// numbers.
std::vector<SequenceNumberRun> archiveRunsOf(SQLite::Database& db, std::string_view table,
                                             std::int64_t& realNumbers) {
  SQLite::Statement read(db, "SELECT sequence_number FROM " + sequenceRunText(table) +
                                 " WHERE sequence_number IS NOT NULL ORDER BY sequence_number");
  std::vector<std::int64_t> numbers;
  while (read.executeStep()) {
    const SQLite::Column number = read.getColumn(0);
    switch (number.getType()) {
      case SQLITE_INTEGER:
        numbers.push_back(number.getInt64());
        break;
      case SQLITE_FLOAT:
        ++realNumbers;
        break;
      default:
        break;
    }
  }
  // The index gives them ascending; sorted again should a plan not use it.
  if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return sequenceNumberRunsOf(numbers);
}

void makeArchivedSequenceRuns(SQLite::Database& db) {
  for (const SequenceArchive& archive : kSequenceArchives) {
    for (std::string_view kind : kRunTriggerKinds) {
      db.exec("DROP TRIGGER IF EXISTS " + runTriggerName(archive, kind));
    }
  }
  db.exec("DROP TABLE IF EXISTS " + sequenceRunText(kRunTable));
  db.exec("DROP TABLE IF EXISTS " + sequenceRunText(kRunStateTable));
  for (const std::string& statement : archivedSequenceRunSchemaStatements()) db.exec(statement);

  std::int64_t realNumbers = 0;
  std::vector<SequenceNumberRun> runs;
  for (const SequenceArchive& archive : kSequenceArchives) {
    runs = mergeSequenceNumberRuns(runs, archiveRunsOf(db, archive.table, realNumbers));
  }
  SQLite::Statement insert(
      db, "INSERT INTO " + sequenceRunText(kRunTable) + " (first_number, last_number) VALUES (?1, ?2)");
  for (const SequenceNumberRun& run : runs) {
    insert.reset();
    insert.bind(1, run.first);
    insert.bind(2, run.last);
    insert.exec();
  }
  SQLite::Statement state(db, "INSERT INTO " + sequenceRunText(kRunStateTable) +
                                  " (id, is_current, real_numbers) VALUES (1, 1, ?1)");
  state.bind(1, realNumbers);
  state.exec();
}

}  // namespace

const std::vector<std::string>& archivedSequenceRunSchemaStatements() {
  static const std::vector<std::string> statements = buildSequenceRunSchemaStatements();
  return statements;
}

const std::vector<std::string>& archivedSequenceRunObjectNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all{sequenceRunText(kRunTable), sequenceRunText(kRunStateTable)};
    for (const SequenceArchive& archive : kSequenceArchives) {
      for (std::string_view kind : kRunTriggerKinds) all.push_back(runTriggerName(archive, kind));
    }
    return all;
  }();
  return names;
}

bool archivedSequenceRunsAreKept(SQLite::Database& db) {
  static const std::string sql = [] {
    std::string names;
    for (const std::string& name : archivedSequenceRunObjectNames()) {
      names += (names.empty() ? "'" : ", '") + name + "'";
    }
    return "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('table', 'trigger') AND name IN (" +
           names + ")";
  }();
  SQLite::Statement objects(db, sql);
  if (!objects.executeStep() ||
      objects.getColumn(0).getInt64() !=
          static_cast<std::int64_t>(archivedSequenceRunObjectNames().size())) {
    return false;
  }
  return archivedSequenceRunStateIsCurrent(db);
}

bool archivedSequenceRunStateIsCurrent(SQLite::Database& db) {
  SQLite::Statement state(db,
                          "SELECT is_current FROM " + sequenceRunText(kRunStateTable) + " WHERE id = 1");
  return state.executeStep() && state.getColumn(0).getInt64() == 1;
}

void ensureArchivedSequenceRuns(SQLite::Database& db) {
  if (archivedSequenceRunsAreKept(db)) return;
  runInImmediateTransactionOrJoinOn(db, [&] { makeArchivedSequenceRuns(db); });
}

std::optional<std::vector<SequenceNumberRun>> keptArchivedSequenceRuns(SQLite::Database& db,
                                                                       std::int64_t from,
                                                                       std::int64_t to) {
  SQLite::Statement state(db, "SELECT is_current = 1 AND real_numbers = 0 FROM " +
                                  sequenceRunText(kRunStateTable) + " WHERE id = 1");
  if (!state.executeStep() || state.getColumn(0).getInt() == 0) return std::nullopt;
  std::vector<SequenceNumberRun> runs;
  if (from > to) return runs;
  // From the run that may hold `from` on, in key order. A range may meet
  // thousands of runs, so they are stepped through SQLite's own calls rather
  // than a column object per value.
  const std::string sql = "SELECT first_number, last_number FROM " + sequenceRunText(kRunTable) +
                          " WHERE first_number >= coalesce(" +
                          runBeforeSql("first_number", "?1", false) +
                          ", ?1) AND first_number <= ?2 ORDER BY first_number";
  sqlite3* handle = db.getHandle();
  const RawStatement statement = prepareRawStatement(handle, sql);
  sqlite3_stmt* prepared = statement.get();
  sqlite3_bind_int64(prepared, 1, from);
  sqlite3_bind_int64(prepared, 2, to);
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
    const std::int64_t first = sqlite3_column_int64(prepared, 0);
    const std::int64_t last = sqlite3_column_int64(prepared, 1);
    if (last < from) continue;
    runs.push_back({std::max(first, from), std::min(last, to)});
  }
  if (result != SQLITE_DONE) throw SQLite::Exception(handle, result);
  return runs;
}

}  // namespace velmorant
