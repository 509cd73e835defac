#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace velmorant {

namespace {

// The numbers of one archive within the range, ascending, through its
// sequence-number index (the index alone answers the query).
std::vector<std::int64_t> archivedNumbers(SQLite::Database& db, const char* table,
                                          std::int64_t from, std::int64_t to) {
  // The table name is one of the two archive names below, never a value.
  SQLite::Statement query(db, std::string("SELECT DISTINCT sequence_number FROM ") + table +
                                  " WHERE sequence_number BETWEEN ?1 AND ?2"
                                  " ORDER BY sequence_number");
  RecordRowBinder(query).integer(from).integer(to);
  RecordRowReader row(query, table);
  std::vector<std::int64_t> numbers;
  while (row.step()) numbers.push_back(row.requiredInteger("sequence_number"));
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
