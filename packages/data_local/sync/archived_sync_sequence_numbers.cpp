#include "data_local/sync/sequence_number_runs.h"
#include "data_local/store/sqlite_support.h"

#include "data_local/sync/archived_sequence_run_table.h"

#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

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
  const RawStatement statement = prepareRawStatement(handle, sql);
  sqlite3_stmt* prepared = statement.get();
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

constexpr const char* kRunsFunction = "velmorant_sequence_runs";

static_assert(std::is_trivially_copyable_v<SequenceNumberRun> &&
              sizeof(SequenceNumberRun) == 2 * sizeof(std::int64_t));

// Whether `number` belongs to the run ending at `last` or directly follows it.
bool extends(std::int64_t last, std::int64_t number) {
  return number <= last || (last < std::numeric_limits<std::int64_t>::max() && number == last + 1);
}

// Appends a run to ascending runs, joining it to the last one when they
// overlap or touch.
void appendRun(std::vector<SequenceNumberRun>& runs, const SequenceNumberRun& run) {
  if (!runs.empty() && extends(runs.back().last, run.first)) {
    runs.back().last = std::max(runs.back().last, run.last);
  } else {
    runs.push_back(run);
  }
}

// The numbers an aggregate is given, as runs in the order given. The index
// hands them over ascending; should a plan ever give them in another order,
// the runs are sorted and joined at the end, so the result never depends on
// the order.
class RunsCollector {
 public:
  void add(std::int64_t number) {
    if (!m_runs.empty()) {
      SequenceNumberRun& run = m_runs.back();
      if (number >= run.first && extends(run.last, number)) {
        run.last = std::max(run.last, number);
        return;
      }
      if (number < run.first) m_ordered = false;
    }
    m_runs.push_back({number, number});
  }

  std::vector<SequenceNumberRun> finish() {
    if (m_ordered) return std::move(m_runs);
    std::sort(
        m_runs.begin(), m_runs.end(),
        [](const SequenceNumberRun& a, const SequenceNumberRun& b) { return a.first < b.first; });
    return mergeSequenceNumberRuns(m_runs, {});
  }

 private:
  std::vector<SequenceNumberRun> m_runs;
  bool m_ordered = true;
};

// SQLite keeps this in the aggregate's own memory, zeroed at the first row.
struct RunsAggregate {
  RunsCollector* collector;
};

void runsStep(sqlite3_context* context, int, sqlite3_value** arguments) {
  auto* state =
      static_cast<RunsAggregate*>(sqlite3_aggregate_context(context, sizeof(RunsAggregate)));
  if (!state) {
    sqlite3_result_error_nomem(context);
    return;
  }
  try {
    if (!state->collector) state->collector = new RunsCollector();
    state->collector->add(sqlite3_value_int64(arguments[0]));
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

// The runs as a blob of (first, last) pairs; SQLite calls this once per
// aggregate, also when the statement stops early, so the collector is always
// freed here.
void runsFinal(sqlite3_context* context) {
  auto* state = static_cast<RunsAggregate*>(sqlite3_aggregate_context(context, 0));
  const std::unique_ptr<RunsCollector> collector(state ? state->collector : nullptr);
  if (!collector) {
    sqlite3_result_zeroblob(context, 0);
    return;
  }
  try {
    const std::vector<SequenceNumberRun> runs = collector->finish();
    sqlite3_result_blob64(context, runs.data(), runs.size() * sizeof(SequenceNumberRun),
                          SQLITE_TRANSIENT);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

// The numbers of one archive within the range as runs, through its
// sequence-number index. The rows are handed to the aggregate inside SQLite
// rather than stepped out one by one: a range may hold a million numbers.
std::vector<SequenceNumberRun> archivedRuns(SQLite::Database& db, const char* table,
                                            std::int64_t from, std::int64_t to) {
  sqlite3* handle = db.getHandle();
  // The table name is one of the two archive names below, never a value.
  const std::string sql = std::string("SELECT ") + kRunsFunction + "(sequence_number) FROM " +
                          table + " WHERE sequence_number BETWEEN ?1 AND ?2";
  const RawStatement statement = prepareRawStatement(handle, sql);
  sqlite3_stmt* prepared = statement.get();
  sqlite3_bind_int64(prepared, 1, from);
  sqlite3_bind_int64(prepared, 2, to);
  const int result = sqlite3_step(prepared);
  if (result != SQLITE_ROW) throw SQLite::Exception(handle, result);
  const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(prepared, 0));
  const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(prepared, 0));
  std::vector<SequenceNumberRun> runs(bytes / sizeof(SequenceNumberRun));
  if (!runs.empty()) std::memcpy(runs.data(), data, runs.size() * sizeof(SequenceNumberRun));
  return runs;
}

}  // namespace

std::vector<SequenceNumberRun> mergeSequenceNumberRuns(
    const std::vector<SequenceNumberRun>& left, const std::vector<SequenceNumberRun>& right) {
  std::vector<SequenceNumberRun> merged;
  merged.reserve(left.size() + right.size());
  auto l = left.begin();
  auto r = right.begin();
  while (l != left.end() || r != right.end()) {
    const bool takeLeft = r == right.end() || (l != left.end() && l->first <= r->first);
    appendRun(merged, takeLeft ? *l++ : *r++);
  }
  return merged;
}

std::vector<SequenceNumberRun> sequenceNumberRunsOf(const std::vector<std::int64_t>& numbers) {
  std::vector<SequenceNumberRun> runs;
  for (std::int64_t number : numbers) appendRun(runs, {number, number});
  return runs;
}

void registerSequenceNumberRunsFunction(sqlite3* connection) {
  const int result = sqlite3_create_function_v2(
      connection, kRunsFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
      nullptr, runsStep, runsFinal, nullptr);
  if (result != SQLITE_OK) throw SQLite::Exception(connection, result);
}

std::vector<SequenceNumberRun> SqliteLocalStore::getArchivedSyncSequenceRuns(std::int64_t from,
                                                                             std::int64_t to) {
  SQLite::Database& db = connection();
  if (from > to) return {};
  // The runs the archives' triggers keep, unless a number stored as a real
  // (or a row replaced behind the triggers) leaves them short.
  if (std::optional<std::vector<SequenceNumberRun>> kept = keptArchivedSequenceRuns(db, from, to)) {
    return std::move(*kept);
  }
  return mergeSequenceNumberRuns(archivedRuns(db, "synced_sync_tasks", from, to),
                                 archivedRuns(db, "resolved_sync_tasks", from, to));
}

std::vector<SequenceNumberRun> PosRepository::listArchivedSyncSequenceRuns(std::int64_t from,
                                                                           std::int64_t to) const {
  return m_store->getArchivedSyncSequenceRuns(from, to);
}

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
