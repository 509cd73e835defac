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
};

struct Totals {
  std::map<std::pair<std::string, QString>, std::pair<Ids, DayFigures>> days;
  std::map<std::tuple<std::string, int, std::string>, std::pair<Ids, PartyFigures>> parties;
};

void add(Totals& totals, const RowFigures& figures) {
  const Ids ids{figures.tenantId, figures.storeId, figures.branchId, figures.deviceId};
  const std::string scope =
      scopeKey(figures.tenantId, figures.storeId, figures.branchId, figures.deviceId);
  auto& day = totals.days[{scope, figures.businessDay}];
  day.first = ids;
  day.second += figures.day;
  if (figures.partySide) {
    auto& party = totals.parties[{scope, static_cast<int>(*figures.partySide), figures.partyKey}];
    party.first = ids;
    party.second += figures.party;
  }
}

// The stored texts of a batch of rows, from the row key after `after` on.
struct Stored {
  StoredRow row;
  QString id;
  QString tenantId;
  QString storeId;
};

QString columnText(SQLite::Statement& statement, int column) {
  const SQLite::Column value = statement.getColumn(column);
  return QString::fromUtf8(value.getText(), value.getBytes());
}

std::vector<Stored> storedRows(SqliteLocalStore& store, const KindTable& table,
                               std::int64_t after) {
  const std::string sql = std::string("SELECT rowid, ") + table.dateColumn + ", updated_at, " +
                          (table.codeColumn != nullptr ? table.codeColumn : "NULL") +
                          ", id, tenant_id, store_id FROM " + table.table +
                          " WHERE rowid > ?1 ORDER BY rowid LIMIT " + std::to_string(kBatchRows);
  SQLite::Statement& read = store.cachedStatement(sql);
  read.bind(1, static_cast<std::int64_t>(after));
  std::vector<Stored> rows;
  while (read.executeStep()) {
    rows.push_back(Stored{.row = StoredRow{.rowKey = read.getColumn(0).getInt64(),
                                           .dateText = columnText(read, 1),
                                           .updatedAtText = columnText(read, 2),
                                           .partyCode = columnText(read, 3)},
                          .id = columnText(read, 4),
                          .tenantId = columnText(read, 5),
                          .storeId = columnText(read, 6)});
  }
  read.reset();
  read.clearBindings();
  return rows;
}

// The records of the given row keys, by key; a batch the records refuse
// is read row by row, and the rows they refuse are left out.
template <typename Read>
auto recordsOf(const std::vector<std::int64_t>& keys, Read read) {
  using Pairs = decltype(read(keys));
  std::map<std::int64_t, typename Pairs::value_type::second_type> records;
  try {
    for (auto& [key, record] : read(keys)) records.emplace(key, std::move(record));
  } catch (const std::exception&) {
    for (const std::int64_t key : keys) {
      try {
        for (auto& [one, record] : read({key})) records.emplace(one, std::move(record));
      } catch (const std::exception&) {
        // Unreadable: the kind is marked below.
      }
    }
  }
  return records;
}

// The figures of one batch of a kind, by row key.
std::map<std::int64_t, RowFigures> batchFigures(SqliteLocalStore& store, Kind kind,
                                                const std::vector<Stored>& rows) {
  std::vector<std::int64_t> keys;
  std::map<std::int64_t, const StoredRow*> stored;
  for (const Stored& row : rows) {
    keys.push_back(row.row.rowKey);
    stored.emplace(row.row.rowKey, &row.row);
  }
  const StoreScopeFilter all{};
  std::map<std::int64_t, RowFigures> figures;
  const auto make = [&](const auto& records, auto figuresOfRecord) {
    for (const auto& [key, record] : records) {
      figures.emplace(key, figuresOfRecord(record, *stored.at(key)));
    }
  };
  switch (kind) {
    case Kind::buying:
      make(recordsOf(keys,
                     [&](const std::vector<std::int64_t>& k) {
                       return store.getGoldBuyingTransactionsByRowKeys(k, all);
                     }),
           [](const auto& r, const StoredRow& s) { return figuresOf(r, s); });
      break;
    case Kind::selling:
      make(recordsOf(keys,
                     [&](const std::vector<std::int64_t>& k) {
                       return store.getGoldSellingTransactionsByRowKeys(k, all);
                     }),
           [](const auto& r, const StoredRow& s) { return figuresOf(r, s); });
      break;
    case Kind::accountMovement:
      make(recordsOf(keys,
                     [&](const std::vector<std::int64_t>& k) {
                       return store.getGoldAccountMovementsByRowKeys(k, all);
                     }),
           [](const auto& r, const StoredRow& s) { return figuresOf(r, s); });
      break;
    case Kind::expense:
      make(recordsOf(keys,
                     [&](const std::vector<std::int64_t>& k) {
                       return store.getGoldExpensesByRowKeys(k, all);
                     }),
           [](const auto& r, const StoredRow& s) { return figuresOf(r, s); });
      break;
    case Kind::capitalState:
      make(recordsOf(keys,
                     [&](const std::vector<std::int64_t>& k) {
                       return store.getGoldCapitalStatesByRowKeys(k, all);
                     }),
           [](const auto& r, const StoredRow& s) { return capitalStateFiguresOf(r, s); });
      break;
    case Kind::capitalDetails:
      make(recordsOf(keys,
                     [&](const std::vector<std::int64_t>& k) {
                       return store.getGoldCapitalMovementsByRowKeys(k, all);
                     }),
           [](const auto& r, const StoredRow& s) { return capitalDetailsFiguresOf(r, s); });
      break;
  }
  return figures;
}

std::int64_t rowCount(SqliteLocalStore& store, const KindTable& table) {
  SQLite::Statement count(store.connection(), std::string("SELECT count(*) FROM ") + table.table);
  return count.executeStep() ? count.getColumn(0).getInt64() : 0;
}

// The entry's own indexes are made once, after the entries are in.
constexpr const char* kEntryIndexes[] = {"idx_gold_ledger_entries_order",
                                         "idx_gold_ledger_entries_undated"};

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

    Totals totals;
    std::int64_t unreadableKinds = 0;
    for (const KindTable& table : kindTables()) {
      std::int64_t after = 0;
      for (std::vector<Stored> rows = storedRows(store, table, after); !rows.empty();
           rows = storedRows(store, table, after)) {
        const std::map<std::int64_t, RowFigures> figures = batchFigures(store, table.kind, rows);
        for (const Stored& row : rows) {
          const auto found = figures.find(row.row.rowKey);
          if (found != figures.end()) {
            writeEntry(store, found->second);
            add(totals, found->second);
            continue;
          }
          // A row its record read refuses keeps its place in the entries
          // (so the figures still follow the table) but counts nowhere;
          // its kind is left to the plain reads.
          unreadableKinds |= std::int64_t{1} << static_cast<int>(table.kind);
          RowFigures placeholder;
          placeholder.kind = table.kind;
          placeholder.stored = row.row;
          placeholder.recordId = row.id;
          placeholder.tenantId = row.tenantId;
          placeholder.storeId = row.storeId;
          writeEntry(store, placeholder);
        }
        after = rows.back().row.rowKey;
        done += static_cast<std::int64_t>(rows.size());
        if (progress) progress(done, total);
      }
    }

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
