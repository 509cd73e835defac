#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace velmorant {

namespace {

// The numbers of one archive within the range, ascending, through its
// sequence-number index (the index alone answers the query). A range may
// hold a million numbers, so the rows are stepped through SQLite's own calls
// rather than a column object per row. Only integers and reals (cut to whole
// numbers, as every stored number is read) fall between two integers.
std::vector<std::int64_t> archivedNumbers(SQLite::Database& db, const char* table,
                                          std::int64_t from, std::int64_t to) {
  // The table name is one of the two archive names below, never a value.
  const std::string sql = std::string("SELECT sequence_number FROM ") + table +
                          " WHERE sequence_number BETWEEN ?1 AND ?2 ORDER BY sequence_number";
  sqlite3* handle = db.getHandle();
  sqlite3_stmt* prepared = nullptr;
  const int prepareResult =
      sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &prepared, nullptr);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(prepared, sqlite3_finalize);
  if (prepareResult != SQLITE_OK) throw SQLite::Exception(handle, prepareResult);
  sqlite3_bind_int64(prepared, 1, from);
  sqlite3_bind_int64(prepared, 2, to);
  std::vector<std::int64_t> numbers;
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
    numbers.push_back(sqlite3_column_int64(prepared, 0));
  }
  if (result != SQLITE_DONE) throw SQLite::Exception(handle, result);
  return numbers;
}

}  // namespace

std::vector<std::int64_t> SqliteLocalStore::getArchivedSyncSequenceNumbers(std::int64_t from,
                                                                           std::int64_t to) {
  SQLite::Database& db = connection();
  if (from > to) return {};
  const std::vector<std::int64_t> synced = archivedNumbers(db, "synced_sync_tasks", from, to);
  const std::vector<std::int64_t> resolved = archivedNumbers(db, "resolved_sync_tasks", from, to);
  std::vector<std::int64_t> numbers;
  numbers.reserve(synced.size() + resolved.size());
  std::set_union(synced.begin(), synced.end(), resolved.begin(), resolved.end(),
                 std::back_inserter(numbers));
  // A real number stored by hand reads cut to a whole one and may repeat it.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::vector<std::int64_t> PosRepository::listArchivedSyncSequenceNumbers(std::int64_t from,
                                                                         std::int64_t to) const {
  return m_store->getArchivedSyncSequenceNumbers(from, to);
}

}  // namespace velmorant
