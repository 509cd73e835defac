// Making the figures of every gold row again: a file whose figures are
// missing, of another version or behind its tables (gold_ledger_figures.h).
// Every row is read as its record read gives it back, in batches by row
// key, and its figures are made exactly as its write makes them.
//
// Reading the records (each draft made again from its stored input) is
// most of the work, and each row's figures depend on that row alone: so a
// few threads, each with a reading connection of its own to the file, make
// the figures of consecutive ranges of row keys ahead of the store's
// connection, which writes them in row key order inside its one immediate
// transaction. The readers see the last committed state of the gold tables,
// which is the transaction's own: it writes only the figures, and holds the
// write lock from before the readers start until it ends.

#include "data_local/gold/gold_ledger_figure_schema.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/record_rows.h"

#include "core_domain/clock.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <QScopeGuard>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

namespace velmorant::gold_figures {

namespace {

constexpr int kBatchRows = 2000;

struct Ids {
  QString tenantId;
  QString storeId;
  std::optional<QString> branchId;
  std::optional<QString> deviceId;

  friend bool operator==(const Ids&, const Ids&) = default;
};

// The day and party figures of every row made so far, added up.
class Totals {
 public:
  void add(const RowFigures& figures) {
    const Ids ids{figures.tenantId, figures.storeId, figures.branchId, figures.deviceId};
    // Rows come scope by scope: the key of the last one serves the next.
    if (!(ids == m_lastIds) || m_lastKey.empty()) {
      m_lastKey = scopeKey(ids.tenantId, ids.storeId, ids.branchId, ids.deviceId);
      m_lastIds = ids;
    }
    auto& day = days[{m_lastKey, figures.businessDay}];
    day.first = ids;
    day.second += figures.day;
    if (figures.partySide) {
      auto& party = parties[{m_lastKey, static_cast<int>(*figures.partySide), figures.partyKey}];
      party.first = ids;
      party.second += figures.party;
    }
  }

  std::map<std::pair<std::string, QString>, std::pair<Ids, DayFigures>> days;
  std::map<std::tuple<std::string, int, std::string>, std::pair<Ids, PartyFigures>> parties;

 private:
  Ids m_lastIds;
  std::string m_lastKey;
};

QString columnText(SQLite::Statement& statement, int column) {
  const SQLite::Column value = statement.getColumn(column);
  return QString::fromUtf8(value.getText(), value.getBytes());
}

// The row keys after `after`, at most `limit` of them.
std::vector<std::int64_t> rowKeysAfter(SQLite::Database& db, const KindTable& table,
                                       std::int64_t after, int limit) {
  SQLite::Statement keys(db, std::string("SELECT rowid FROM ") + table.table +
                                 " WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
  keys.bind(1, static_cast<std::int64_t>(after));
  keys.bind(2, limit);
  std::vector<std::int64_t> found;
  while (keys.executeStep()) found.push_back(keys.getColumn(0).getInt64());
  return found;
}

// The entry of a row its record read refuses: it keeps the row's place in
// the entries (so the figures still follow the table) but counts nowhere.
RowFigures placeholderOf(SqliteLocalStore& store, const KindTable& table, std::int64_t rowKey) {
  SQLite::Statement row(store.connection(), std::string("SELECT id, tenant_id, store_id, ") +
                                                table.dateColumn + ", updated_at FROM " +
                                                table.table + " WHERE rowid = ?1");
  row.bind(1, static_cast<std::int64_t>(rowKey));
  RowFigures placeholder;
  placeholder.kind = table.kind;
  placeholder.stored.rowKey = rowKey;
  if (row.executeStep()) {
    placeholder.recordId = columnText(row, 0);
    placeholder.tenantId = columnText(row, 1);
    placeholder.storeId = columnText(row, 2);
    placeholder.stored.dateText = columnText(row, 3);
    placeholder.stored.updatedAtText = columnText(row, 4);
  }
  return placeholder;
}

template <typename Record>
using RebuildRowsAfter = RecordsWithStoredTexts<Record> (*)(SQLite::Database&, std::int64_t, int);

// The figures of the rows of one batch, and the row keys of those the
// records refuse to read.
struct RebuildBatch {
  std::vector<RowFigures> rows;
  std::vector<std::int64_t> refused;
  // The last row key the batch covers (`after` when it found no row).
  std::int64_t last = 0;
};

// The figures of the rows after `after`, at most `limit` of them and none
// from `end` on. A batch the records refuse is read row by row. Only a row
// that was read but cannot be made into its record is refused: a failure of
// SQLite itself (a read the disk refused, a full disk) is no fault of the
// row, and ends the rebuild.
template <typename Record, typename FiguresOf>
RebuildBatch rebuildBatchOf(SQLite::Database& db, const KindTable& table,
                            RebuildRowsAfter<Record> read, FiguresOf figuresOfRecord,
                            std::int64_t after, int limit, std::int64_t end) {
  RebuildBatch batch;
  batch.last = after;
  RecordsWithStoredTexts<Record> rows;
  try {
    rows = read(db, after, limit);
  } catch (const SQLite::Exception&) {
    throw;
  } catch (const std::exception&) {
    rows.clear();
    for (const std::int64_t key : rowKeysAfter(db, table, after, limit)) {
      if (key >= end) break;
      try {
        for (auto& one : read(db, key - 1, 1)) rows.push_back(std::move(one));
      } catch (const SQLite::Exception&) {
        throw;
      } catch (const std::exception&) {
        batch.refused.push_back(key);
      }
      batch.last = key;
    }
  }
  batch.rows.reserve(rows.size());
  for (const auto& [record, stored] : rows) {
    if (stored.rowKey >= end) break;
    batch.rows.push_back(figuresOfRecord(record, stored));
    batch.last = std::max(batch.last, stored.rowKey);
  }
  return batch;
}

// Writes a batch's entries, adds its rows to `totals`; true when a row
// could not be read.
bool writeRebuildBatch(SqliteLocalStore& store, const KindTable& table, const RebuildBatch& batch,
                       Totals& totals, const std::function<void(std::int64_t)>& advanced) {
  for (const RowFigures& figures : batch.rows) {
    writeEntry(store, figures, false);
    totals.add(figures);
  }
  for (const std::int64_t key : batch.refused) {
    writeEntry(store, placeholderOf(store, table, key), false);
  }
  const auto count = static_cast<std::int64_t>(batch.rows.size() + batch.refused.size());
  if (count > 0) advanced(count);
  return !batch.refused.empty();
}

// The reading connections of a rebuild: one per helper thread, to the
// store's file, opened read-only. None for a store that is no file, or
// when the machine has a single core.
std::vector<std::unique_ptr<SQLite::Database>> rebuildReadingConnections(SqliteLocalStore& store) {
  std::vector<std::unique_ptr<SQLite::Database>> connections;
  const int helpers = std::min(QThread::idealThreadCount(), 4);
  if (helpers < 2) return connections;
  const char* file = sqlite3_db_filename(store.connection().getHandle(), "main");
  if (file == nullptr || *file == '\0') return connections;
  try {
    for (int i = 0; i < helpers; ++i) {
      auto db =
          std::make_unique<SQLite::Database>(file, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
      db->exec("PRAGMA busy_timeout = 5000;");
      connections.push_back(std::move(db));
    }
  } catch (const std::exception&) {
    // Without them the store's connection reads every row itself.
    connections.clear();
  }
  return connections;
}

// Rows per batch of the helper threads: small enough that a batch of
// records stays in the processor's caches.
constexpr int kRebuildHelperBatchRows = 500;

// The batches of a kind's row keys, made by the helper threads ahead of the
// writing thread (at most a few batches per helper ahead), written in order.
class RebuildPipeline {
 public:
  RebuildPipeline(std::vector<std::unique_ptr<SQLite::Database>>& connections,
                  std::int64_t batchCount,
                  std::function<RebuildBatch(SQLite::Database&, std::int64_t)> make)
      : m_batches(static_cast<std::size_t>(batchCount)),
        m_batchCount(batchCount),
        m_window(static_cast<std::int64_t>(connections.size()) * 3),
        m_make(std::move(make)) {
    for (auto& connection : connections) {
      m_threads.emplace_back([this, db = connection.get()] { work(*db); });
    }
  }
  ~RebuildPipeline() {
    {
      const std::lock_guard lock(m_mutex);
      m_stopped = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }
  RebuildPipeline(const RebuildPipeline&) = delete;
  RebuildPipeline& operator=(const RebuildPipeline&) = delete;

  // The figures of batch `index` (taken in order, each once); rethrows what
  // a helper thread met making them.
  RebuildBatch take(std::int64_t index) {
    Slot slot;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return m_batches[static_cast<std::size_t>(index)].ready; });
      slot = std::move(m_batches[static_cast<std::size_t>(index)]);
      m_taken = index + 1;
    }
    m_changed.notify_all();
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(slot.figures);
  }

 private:
  struct Slot {
    bool ready = false;
    RebuildBatch figures{};
    std::exception_ptr error{};
  };

  void work(SQLite::Database& db) {
    while (true) {
      std::int64_t index = 0;
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
          return m_stopped || m_next >= m_batchCount || m_next < m_taken + m_window;
        });
        if (m_stopped || m_next >= m_batchCount) return;
        index = m_next++;
      }
      Slot slot;
      try {
        slot.figures = m_make(db, index);
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.ready = true;
      {
        const std::lock_guard lock(m_mutex);
        m_batches[static_cast<std::size_t>(index)] = std::move(slot);
      }
      m_changed.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Slot> m_batches;
  const std::int64_t m_batchCount;
  const std::int64_t m_window;
  std::int64_t m_next = 0;
  std::int64_t m_taken = 0;
  bool m_stopped = false;
  std::function<RebuildBatch(SQLite::Database&, std::int64_t)> m_make;
  std::vector<std::thread> m_threads;
};

// The lowest and highest row keys of a kind's table and its row count.
struct RebuildKeyRange {
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::int64_t rows = 0;
};

RebuildKeyRange rebuildKeyRangeOf(SqliteLocalStore& store, const KindTable& table) {
  SQLite::Statement range(store.connection(), std::string("SELECT min(rowid), max(rowid), "
                                                          "count(*) FROM ") +
                                                  table.table);
  RebuildKeyRange keys;
  if (range.executeStep() && !range.getColumn(0).isNull()) {
    keys = {range.getColumn(0).getInt64(), range.getColumn(1).getInt64(),
            range.getColumn(2).getInt64()};
  }
  return keys;
}

// Makes the entries of one kind's rows, batch by batch in row key order,
// adding their day and party figures to `totals`; true when a row could not
// be read. With reading connections, and row keys without wide gaps (the
// tables only grow), the helper threads make the figures of fixed ranges of
// row keys; otherwise the store's connection reads the rows after the last
// one it read.
template <typename Record, typename FiguresOf>
bool rebuildKind(SqliteLocalStore& store, const KindTable& table, RebuildRowsAfter<Record> read,
                 FiguresOf figuresOfRecord, Totals& totals,
                 std::vector<std::unique_ptr<SQLite::Database>>& connections,
                 const std::function<void(std::int64_t)>& advanced) {
  bool unreadable = false;
  const RebuildKeyRange keys = rebuildKeyRangeOf(store, table);
  if (keys.rows == 0) return false;
  const std::int64_t span = keys.high - keys.low + 1;
  if (!connections.empty() && span <= 2 * keys.rows + kRebuildHelperBatchRows) {
    const std::int64_t batchCount = (span + kRebuildHelperBatchRows - 1) / kRebuildHelperBatchRows;
    RebuildPipeline pipeline(
        connections, batchCount, [&](SQLite::Database& db, std::int64_t index) {
          const std::int64_t first = keys.low + index * kRebuildHelperBatchRows;
          return rebuildBatchOf(db, table, read, figuresOfRecord, first - 1,
                                kRebuildHelperBatchRows, first + kRebuildHelperBatchRows);
        });
    for (std::int64_t index = 0; index < batchCount; ++index) {
      unreadable =
          writeRebuildBatch(store, table, pipeline.take(index), totals, advanced) || unreadable;
    }
    return unreadable;
  }
  std::int64_t after = 0;
  while (true) {
    const RebuildBatch batch =
        rebuildBatchOf(store.connection(), table, read, figuresOfRecord, after, kBatchRows,
                       std::numeric_limits<std::int64_t>::max());
    if (batch.last == after) return unreadable;
    unreadable = writeRebuildBatch(store, table, batch, totals, advanced) || unreadable;
    after = batch.last;
  }
}

std::int64_t rowCount(SqliteLocalStore& store, const KindTable& table) {
  SQLite::Statement count(store.connection(), std::string("SELECT count(*) FROM ") + table.table);
  return count.executeStep() ? count.getColumn(0).getInt64() : 0;
}

// The entries' own indexes and search index are made once, after the
// entries are in.
constexpr const char* kEntryIndexes[] = {
    "ux_gold_ledger_entries_source", "idx_gold_ledger_entries_order",
    "idx_gold_ledger_entries_undated", "idx_gold_ledger_entries_snapshots"};

}  // namespace

void rebuild(SqliteLocalStore& store,
             const std::function<void(std::int64_t done, std::int64_t total)>& progress) {
  // A larger page cache for the rebuild's one transaction: the entries, their
  // indexes and the search index are written and sorted in memory instead of
  // being spilled to the log and read back; the cache goes back after.
  SQLite::Database& connection = store.connection();
  const int cacheSize = connection.execAndGet("PRAGMA cache_size").getInt();
  connection.exec("PRAGMA cache_size = -131072");
  const auto restoreCache =
      qScopeGuard([&] { connection.tryExec("PRAGMA cache_size = " + std::to_string(cacheSize)); });
  store.runInImmediateTransaction([&] {
    SQLite::Database& db = store.connection();
    db.exec("DELETE FROM gold_ledger_entries");
    db.exec(
        "INSERT INTO gold_ledger_entry_search (gold_ledger_entry_search) VALUES ('delete-all')");
    db.exec("DELETE FROM gold_ledger_day_figures");
    db.exec("DELETE FROM gold_ledger_party_figures");
    for (const char* index : kEntryIndexes) db.exec(std::string("DROP INDEX IF EXISTS ") + index);

    std::int64_t total = 0;
    for (const KindTable& table : kindTables()) total += rowCount(store, table);
    std::int64_t done = 0;
    if (progress) progress(done, total);
    const auto advanced = [&](std::int64_t rows) {
      done += rows;
      if (progress) progress(done, total);
    };

    Totals totals;
    std::vector<std::unique_ptr<SQLite::Database>> connections = rebuildReadingConnections(store);
    std::int64_t unreadableKinds = 0;
    const auto mark = [&](Kind kind, bool unreadable) {
      if (unreadable) unreadableKinds |= std::int64_t{1} << static_cast<int>(kind);
    };
    const auto rowFigures = [](const auto& record, const StoredRow& stored) {
      return figuresOf(record, stored);
    };
    mark(Kind::buying, rebuildKind(store, tableOf(Kind::buying), &buyingRowsAfter, rowFigures,
                                   totals, connections, advanced));
    mark(Kind::selling, rebuildKind(store, tableOf(Kind::selling), &sellingRowsAfter, rowFigures,
                                    totals, connections, advanced));
    mark(Kind::accountMovement,
         rebuildKind(store, tableOf(Kind::accountMovement), &movementRowsAfter, rowFigures, totals,
                     connections, advanced));
    mark(Kind::expense, rebuildKind(store, tableOf(Kind::expense), &expenseRowsAfter, rowFigures,
                                    totals, connections, advanced));
    mark(Kind::capitalState, rebuildKind(store, tableOf(Kind::capitalState), &capitalStateRowsAfter,
                                         &capitalStateFiguresOf, totals, connections, advanced));
    mark(Kind::capitalDetails,
         rebuildKind(store, tableOf(Kind::capitalDetails), &capitalDetailsRowsAfter,
                     &capitalDetailsFiguresOf, totals, connections, advanced));

    for (const auto& [key, day] : totals.days) {
      const Ids& ids = day.first;
      writeDay(store, key.first, key.second, ids.tenantId, ids.storeId, ids.branchId, ids.deviceId,
               day.second);
    }
    for (const auto& [key, party] : totals.parties) {
      const Ids& ids = party.first;
      writeParty(store, std::get<0>(key), static_cast<PartySide>(std::get<1>(key)),
                 std::get<2>(key), ids.tenantId, ids.storeId, ids.branchId, ids.deviceId,
                 party.second);
    }
    // The search index takes the entries' texts in one pass, its terms
    // gathered in memory in large runs rather than the small ones a single
    // write's few rows need; the run size goes back after.
    db.exec(
        "INSERT INTO gold_ledger_entry_search (gold_ledger_entry_search, rank) VALUES "
        "('hashsize', 67108864)");
    db.exec(
        "INSERT INTO gold_ledger_entry_search (rowid, search_text) SELECT entry_id, search_text "
        "FROM gold_ledger_entries WHERE kind <> 5");
    db.exec(
        "INSERT INTO gold_ledger_entry_search (gold_ledger_entry_search, rank) VALUES "
        "('hashsize', 1048576)");
    db.exec(std::string(localSchemaCreationStatement("gold_ledger_entries")));

    SQLite::Statement state(
        db,
        "INSERT INTO gold_ledger_figure_state (id, figures_version, is_current, unreadable_kinds, "
        "rebuilt_at) VALUES (1, ?, 1, ?, ?) ON CONFLICT(id) DO UPDATE SET figures_version = "
        "excluded.figures_version, is_current = 1, unreadable_kinds = excluded.unreadable_kinds, "
        "rebuilt_at = excluded.rebuilt_at");
    RecordRowBinder(state)
        .integer(kGoldLedgerFiguresVersion)
        .integer(unreadableKinds)
        .time(Clock::now());
    state.exec();
  });
}

}  // namespace velmorant::gold_figures

namespace velmorant {

GoldLedgerFiguresStatus SqliteLocalStore::goldLedgerFiguresStatus() {
  return gold_figures::status(*this);
}

void SqliteLocalStore::rebuildGoldLedgerFigures(
    const std::function<void(std::int64_t done, std::int64_t total)>& progress) {
  gold_figures::rebuild(*this, progress);
}

}  // namespace velmorant
