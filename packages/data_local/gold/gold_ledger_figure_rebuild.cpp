// Making the figures of every gold row again: a file whose figures are
// missing, of another version or behind its tables (gold_ledger_figures.h).
// Every row is read as its record read gives it back, in batches by row
// key, and its figures are made exactly as its write makes them.

#include "data_local/gold/gold_ledger_figure_schema.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/local_schema.h"
#include "data_local/store/record_rows.h"

#include "core_domain/clock.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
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
std::vector<std::int64_t> rowKeysAfter(SqliteLocalStore& store, const KindTable& table,
                                       std::int64_t after, int limit) {
  SQLite::Statement keys(store.connection(), std::string("SELECT rowid FROM ") + table.table +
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

// Makes the entries of one kind's rows, batch by batch, adding their day
// and party figures to `totals`; true when a row could not be read.
template <typename Record, typename FiguresOf>
bool rebuildKind(SqliteLocalStore& store, const KindTable& table,
                 RecordsWithStoredTexts<Record> (*read)(SqliteLocalStore&, std::int64_t, int),
                 FiguresOf figuresOfRecord, Totals& totals,
                 const std::function<void(std::int64_t)>& advanced) {
  bool unreadable = false;
  std::int64_t after = 0;
  while (true) {
    RecordsWithStoredTexts<Record> rows;
    std::vector<std::int64_t> refused;
    std::int64_t last = after;
    try {
      rows = read(store, after, kBatchRows);
      if (!rows.empty()) last = rows.back().second.rowKey;
    } catch (const std::exception&) {
      // A batch the records refuse is read row by row.
      for (const std::int64_t key : rowKeysAfter(store, table, after, kBatchRows)) {
        try {
          for (auto& one : read(store, key - 1, 1)) rows.push_back(std::move(one));
        } catch (const std::exception&) {
          refused.push_back(key);
        }
        last = key;
      }
    }
    if (last == after) return unreadable;
    for (const auto& [record, stored] : rows) {
      const RowFigures figures = figuresOfRecord(record, stored);
      writeEntry(store, figures, false);
      totals.add(figures);
    }
    for (const std::int64_t key : refused) {
      writeEntry(store, placeholderOf(store, table, key), false);
      unreadable = true;
    }
    after = last;
    advanced(static_cast<std::int64_t>(rows.size() + refused.size()));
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
    std::int64_t unreadableKinds = 0;
    const auto mark = [&](Kind kind, bool unreadable) {
      if (unreadable) unreadableKinds |= std::int64_t{1} << static_cast<int>(kind);
    };
    const auto rowFigures = [](const auto& record, const StoredRow& stored) {
      return figuresOf(record, stored);
    };
    mark(Kind::buying,
         rebuildKind(store, tableOf(Kind::buying), &buyingRowsAfter, rowFigures, totals, advanced));
    mark(Kind::selling, rebuildKind(store, tableOf(Kind::selling), &sellingRowsAfter, rowFigures,
                                    totals, advanced));
    mark(Kind::accountMovement, rebuildKind(store, tableOf(Kind::accountMovement),
                                            &movementRowsAfter, rowFigures, totals, advanced));
    mark(Kind::expense, rebuildKind(store, tableOf(Kind::expense), &expenseRowsAfter, rowFigures,
                                    totals, advanced));
    mark(Kind::capitalState, rebuildKind(store, tableOf(Kind::capitalState), &capitalStateRowsAfter,
                                         &capitalStateFiguresOf, totals, advanced));
    mark(Kind::capitalDetails,
         rebuildKind(store, tableOf(Kind::capitalDetails), &capitalDetailsRowsAfter,
                     &capitalDetailsFiguresOf, totals, advanced));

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
    db.exec(
        "INSERT INTO gold_ledger_entry_search (rowid, search_text) SELECT entry_id, search_text "
        "FROM gold_ledger_entries WHERE kind <> 5");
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
