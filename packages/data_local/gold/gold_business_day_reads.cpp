// The store's reads of one business day of the gold ledger, for the dated
// gold reports: the latest business date of a scope and the records of one
// date, without reading the rest of a long ledger.
//
// A row's business date is gold_summary::recordBusinessDate of its stored
// business date and its entered date text. Every row a gold write stores
// carries the date the write derived, and the start-up migration gives one
// to every older row whose text starts with a date, so the rows with a
// stored date are found through each table's index on it; the few without
// one through the partial index of those rows, their dates told here from
// their texts. Capital state rows store no business date: theirs always
// comes from the movement date, and the rows that may hold a date are found
// through ranges of the movement date index:
//
// - a text that does not start with a character the date rule trims holds
//   its business date as a prefix (the rule keeps a prefix of the trimmed
//   text), so a date D can come only from texts in [D, D + 0xFF), and a
//   date greater than D only from texts from D on;
// - a text that starts with such a character starts with ASCII white space
//   (below "0") or with a character beyond ASCII (from U+0080 on): those two
//   ranges are always read too.

#include "data_local/gold/gold_business_day_reads.h"
#include "data_local/gold/gold_ledger_scan.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_report_summary_helpers.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/statement_cache.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace velmorant {

namespace {

using gold_reads::selectSql;

// How one table of the ledger keeps its business days.
struct DayTable {
  const char* table;
  const char* dateColumn;
  // The index of the rows with a stored business date and the partial index
  // of those without; none for the capital state, which stores none.
  const char* storedDateIndex;
  const char* missingDateIndex;
};

const DayTable kBuys{"gold_buying_transactions", "transaction_at",
                     "idx_gold_buying_transactions_business_date",
                     "idx_gold_buying_transactions_business_date_missing"};
const DayTable kSales{"gold_selling_transactions", "transaction_at",
                      "idx_gold_selling_transactions_business_date",
                      "idx_gold_selling_transactions_business_date_missing"};
const DayTable kAccountMovements{"gold_account_movements", "movement_at",
                                 "idx_gold_account_movements_business_date",
                                 "idx_gold_account_movements_business_date_missing"};
const DayTable kExpenses{"gold_expenses", "expense_date", "idx_gold_expenses_business_date",
                         "idx_gold_expenses_business_date_missing"};
const DayTable kCapitalMovements{"gold_capital_movements", "movement_date",
                                 "idx_gold_capital_movements_business_date",
                                 "idx_gold_capital_movements_business_date_missing"};
const DayTable kCapitalStates{"gold_capital_state", "movement_date", nullptr, nullptr};

// The first text of the characters the date rule may trim at the start
// beyond ASCII: U+0080.
const std::string kBeyondAscii = "\xC2\x80";

std::string utf8(const QString& text) { return text.toStdString(); }

// The lower bound of the texts that may hold a business date from `date` on.
std::string lowerBoundOf(const QString& date) {
  const std::string bytes = utf8(date);
  return !bytes.empty() && static_cast<unsigned char>(bytes.front()) >= 0x80 ? kBeyondAscii : bytes;
}

// The greater of two dates by UTF-16 code units.
void keepGreatest(std::optional<QString>& greatest, const QString& date) {
  if (!greatest || QString::compare(date, *greatest, Qt::CaseSensitive) > 0) greatest = date;
}

// A row of a business day: its key and its place in the table's full read
// (the entered date text, then the update text, both newest first as
// stored, then the key).
struct DayRow {
  std::int64_t rowKey;
  gold_scan::ReadOrderKey order;
};

class BusinessDayReads {
 public:
  BusinessDayReads(SqliteLocalStore& store, const StoreScopeFilter& scope)
      : m_store(store), m_scope(scope) {}

  // The greatest business date of the table's rows that are not reversed.
  std::optional<QString> latest(const DayTable& table) {
    std::optional<QString> greatest;
    if (table.storedDateIndex != nullptr) {
      {
        const std::string from = indexed(table.table, table.storedDateIndex);
        const std::string sql = selectSql("business_date", from.c_str(), m_scope,
                                          "business_date IS NOT NULL AND is_reversed IS NOT 1",
                                          "business_date DESC", true);
        StatementUse query(m_store.connection(), &m_store.statementCache(), sql);
        RecordRowBinder(*query).scope(m_scope);
        RecordRowReader row(*query, table.table);
        // A stored business date is a date ("YYYY-MM-DD"): the table checks it.
        if (row.step()) keepGreatest(greatest, trimText(row.requiredText("business_date")));
      }
      for (const Dated& dated : withoutStoredDate(table)) keepGreatest(greatest, dated.date);
      return greatest;
    }
    // The capital state: the greatest text's date is a date of the table;
    // a greater one can only come from the texts from it on.
    std::optional<QString> greatestText;
    {
      const std::string sql = selectSql(table.dateColumn, table.table, m_scope, nullptr,
                                        (std::string(table.dateColumn) + " DESC").c_str(), true);
      StatementUse query(m_store.connection(), &m_store.statementCache(), sql);
      RecordRowBinder(*query).scope(m_scope);
      RecordRowReader row(*query, table.table);
      if (row.step()) greatestText = row.requiredText(table.dateColumn);
    }
    if (!greatestText) return std::nullopt;
    const QString candidate = dateOfText(*greatestText);
    for (const Dated& dated : ofRanges(
             table, {{lowerBoundOf(candidate), std::nullopt}, {std::nullopt, std::string("0")}})) {
      keepGreatest(greatest, dated.date);
    }
    return greatest;
  }

  // The keys of the table's rows of `date` that are not reversed, in the
  // order of the table's full read.
  std::vector<std::int64_t> rowKeysOf(const DayTable& table, const QString& date) {
    std::vector<DayRow> rows;
    if (table.storedDateIndex != nullptr) {
      const std::string from = indexed(table.table, table.storedDateIndex);
      const std::string sql = selectSql(
          std::string("rowid AS row_key, ") + table.dateColumn + ", updated_at", from.c_str(),
          m_scope, "business_date IS NOT NULL AND business_date = ?5 AND is_reversed IS NOT 1",
          "rowid");
      StatementUse query(m_store.connection(), &m_store.statementCache(), sql);
      RecordRowBinder(*query).scope(m_scope).text(date);
      RecordRowReader row(*query, table.table);
      while (row.step()) rows.push_back(dayRow(row, table));
      for (Dated& dated : withoutStoredDate(table)) {
        if (dated.date == date) rows.push_back(std::move(dated.row));
      }
    } else {
      const std::string from = utf8(date);
      for (Dated& dated : ofRanges(table, {{from, from + "\xFF"},
                                           {std::nullopt, std::string("0")},
                                           {kBeyondAscii, std::nullopt}})) {
        if (dated.date == date) rows.push_back(std::move(dated.row));
      }
    }
    return sortedKeys(rows);
  }

  // The keys of the table's rows that are not reversed and whose stored
  // business date is one of `dates`, and of those that store none, in the
  // order of the table's full read.
  std::vector<std::int64_t> rowKeysOfDatesOrUndated(const DayTable& table,
                                                    const QStringList& dates) {
    std::vector<DayRow> rows;
    QStringList distinct;
    for (const QString& date : dates) {
      if (!distinct.contains(date)) distinct << date;
    }
    const std::string from = indexed(table.table, table.storedDateIndex);
    const std::string sql = selectSql(
        std::string("rowid AS row_key, ") + table.dateColumn + ", updated_at", from.c_str(),
        m_scope, "business_date IS NOT NULL AND business_date = ?5 AND is_reversed IS NOT 1",
        "rowid");
    for (const QString& date : distinct) {
      StatementUse query(m_store.connection(), &m_store.statementCache(), sql);
      RecordRowBinder(*query).scope(m_scope).text(date);
      RecordRowReader row(*query, table.table);
      while (row.step()) rows.push_back(dayRow(row, table));
    }
    for (Dated& dated : withoutStoredDate(table)) rows.push_back(std::move(dated.row));
    return sortedKeys(rows);
  }

 private:
  std::vector<std::int64_t> sortedKeys(std::vector<DayRow>& rows) {
    std::sort(rows.begin(), rows.end(), [&](const DayRow& a, const DayRow& b) {
      return gold_scan::ReadOrderKey::before(a.order, b.order, m_arena);
    });
    std::vector<std::int64_t> keys;
    keys.reserve(rows.size());
    for (const DayRow& row : rows) keys.push_back(row.rowKey);
    return keys;
  }

  struct Dated {
    DayRow row;
    QString date;
  };

  static std::string indexed(const char* table, const char* index) {
    return std::string(table) + " INDEXED BY " + index;
  }

  // The business date of a row without a stored one: the date its text
  // gives, as the record's input holds the text (trimmed).
  static QString dateOfText(const QString& storedText) {
    return gold_summary::recordBusinessDate(std::nullopt, trimText(storedText));
  }

  DayRow dayRow(const RecordRowReader& row, const DayTable& table) {
    const std::string date = sqlValueText(row.value(table.dateColumn));
    const std::string updatedAt = sqlValueText(row.value("updated_at"));
    const std::int64_t rowKey = row.requiredInteger("row_key");
    return DayRow{rowKey, gold_scan::ReadOrderKey(date, updatedAt, rowKey, m_arena)};
  }

  Dated dated(const RecordRowReader& row, const DayTable& table) {
    // Read as the record reads it: a date that is no text fails the read.
    const QString text = row.requiredText(table.dateColumn);
    return Dated{dayRow(row, table), dateOfText(text)};
  }

  // The rows without a stored business date that are not reversed.
  std::vector<Dated> withoutStoredDate(const DayTable& table) {
    const std::string from = indexed(table.table, table.missingDateIndex);
    const std::string sql =
        selectSql(std::string("rowid AS row_key, ") + table.dateColumn + ", updated_at",
                  from.c_str(), m_scope, "business_date IS NULL AND is_reversed IS NOT 1", "rowid");
    StatementUse query(m_store.connection(), &m_store.statementCache(), sql);
    RecordRowBinder(*query).scope(m_scope);
    RecordRowReader row(*query, table.table);
    std::vector<Dated> rows;
    while (row.step()) rows.push_back(dated(row, table));
    return rows;
  }

  // A range of stored date texts: from `lower` (inclusive) up to `upper`
  // (exclusive), either open when absent.
  struct TextRange {
    std::optional<std::string> lower;
    std::optional<std::string> upper;
  };

  // The rows whose stored date text lies in one of the ranges, each once.
  // A range is a read of its own, so that each seeks the date index.
  std::vector<Dated> ofRanges(const DayTable& table, const std::vector<TextRange>& ranges) {
    const std::string column(table.dateColumn);
    std::vector<Dated> rows;
    std::unordered_set<std::int64_t> seen;
    for (const TextRange& range : ranges) {
      std::string condition;
      std::vector<std::string> bounds;
      if (range.lower) {
        condition = column + " >= ?5";
        bounds.push_back(*range.lower);
      }
      if (range.upper) {
        if (!condition.empty()) condition += " AND ";
        condition += column + (range.lower ? " < ?6" : " < ?5");
        bounds.push_back(*range.upper);
      }
      // In the date index's order, so that the range is read through it.
      const std::string order = column + " DESC";
      const std::string sql =
          selectSql(std::string("rowid AS row_key, ") + table.dateColumn + ", updated_at",
                    table.table, m_scope, condition.c_str(), order.c_str());
      StatementUse query(m_store.connection(), &m_store.statementCache(), sql);
      RecordRowBinder binder(*query);
      binder.scope(m_scope);
      for (const std::string& bound : bounds) binder.value(SqlValue(bound));
      RecordRowReader row(*query, table.table);
      while (row.step()) {
        if (seen.insert(row.requiredInteger("row_key")).second) rows.push_back(dated(row, table));
      }
    }
    return rows;
  }

  SqliteLocalStore& m_store;
  const StoreScopeFilter& m_scope;
  std::string m_arena;
};

std::optional<QString> latestOf(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                std::initializer_list<const DayTable*> tables) {
  BusinessDayReads reads(store, scope);
  std::optional<QString> greatest;
  for (const DayTable* table : tables) {
    if (const std::optional<QString> latest = reads.latest(*table)) keepGreatest(greatest, *latest);
  }
  return greatest;
}

// The records of `keys` read whole, in the order of the keys.
template <typename Record, typename ReadByRowKeys>
std::vector<Record> inKeyOrder(const std::vector<std::int64_t>& keys, ReadByRowKeys readByRowKeys) {
  if (keys.empty()) return {};
  auto read = readByRowKeys(keys);
  std::unordered_map<std::int64_t, Record*> byKey;
  for (auto& [key, record] : read) byKey.emplace(key, &record);
  std::vector<Record> records;
  records.reserve(keys.size());
  for (const std::int64_t key : keys) {
    const auto found = byKey.find(key);
    if (found == byKey.end()) {
      throw StateError(QStringLiteral("A gold row changed while the business day was read."));
    }
    records.push_back(std::move(*found->second));
  }
  return records;
}

}  // namespace

std::optional<QString> SqliteLocalStore::getLatestGoldTradeBusinessDate(
    const StoreScopeFilter& scope) {
  return latestOf(*this, scope, {&kBuys, &kSales});
}

std::optional<QString> SqliteLocalStore::getLatestGoldCapitalCashExpenseBusinessDate(
    const StoreScopeFilter& scope) {
  return latestOf(*this, scope,
                  {&kCapitalStates, &kCapitalMovements, &kExpenses, &kAccountMovements});
}

std::vector<GoldBuyingTransactionLocalRecord>
SqliteLocalStore::getGoldBuyingTransactionsOfBusinessDate(const QString& businessDate,
                                                          const StoreScopeFilter& scope) {
  return inKeyOrder<GoldBuyingTransactionLocalRecord>(
      BusinessDayReads(*this, scope).rowKeysOf(kBuys, businessDate),
      [&](const auto& keys) { return getGoldBuyingTransactionsByRowKeys(keys, scope); });
}

std::vector<GoldSellingTransactionLocalRecord>
SqliteLocalStore::getGoldSellingTransactionsOfBusinessDate(const QString& businessDate,
                                                           const StoreScopeFilter& scope) {
  return inKeyOrder<GoldSellingTransactionLocalRecord>(
      BusinessDayReads(*this, scope).rowKeysOf(kSales, businessDate),
      [&](const auto& keys) { return getGoldSellingTransactionsByRowKeys(keys, scope); });
}

std::vector<GoldAccountMovementLocalRecord> SqliteLocalStore::getGoldAccountMovementsOfBusinessDate(
    const QString& businessDate, const StoreScopeFilter& scope) {
  return inKeyOrder<GoldAccountMovementLocalRecord>(
      BusinessDayReads(*this, scope).rowKeysOf(kAccountMovements, businessDate),
      [&](const auto& keys) { return getGoldAccountMovementsByRowKeys(keys, scope); });
}

std::vector<GoldExpenseLocalRecord> SqliteLocalStore::getGoldExpensesOfBusinessDate(
    const QString& businessDate, const StoreScopeFilter& scope) {
  return inKeyOrder<GoldExpenseLocalRecord>(
      BusinessDayReads(*this, scope).rowKeysOf(kExpenses, businessDate),
      [&](const auto& keys) { return getGoldExpensesByRowKeys(keys, scope); });
}

std::vector<GoldCapitalMovementLocalRecord> SqliteLocalStore::getGoldCapitalMovementsOfBusinessDate(
    const QString& businessDate, const StoreScopeFilter& scope) {
  return inKeyOrder<GoldCapitalMovementLocalRecord>(
      BusinessDayReads(*this, scope).rowKeysOf(kCapitalMovements, businessDate),
      [&](const auto& keys) { return getGoldCapitalMovementsByRowKeys(keys, scope); });
}

std::vector<GoldBuyingTransactionLocalRecord> goldBuyingTransactionsOfBusinessDatesOrUndated(
    SqliteLocalStore& store, const QStringList& businessDates, const StoreScopeFilter& scope) {
  return inKeyOrder<GoldBuyingTransactionLocalRecord>(
      BusinessDayReads(store, scope).rowKeysOfDatesOrUndated(kBuys, businessDates),
      [&](const auto& keys) { return store.getGoldBuyingTransactionsByRowKeys(keys, scope); });
}

std::vector<GoldSellingTransactionLocalRecord> goldSellingTransactionsOfBusinessDatesOrUndated(
    SqliteLocalStore& store, const QStringList& businessDates, const StoreScopeFilter& scope) {
  return inKeyOrder<GoldSellingTransactionLocalRecord>(
      BusinessDayReads(store, scope).rowKeysOfDatesOrUndated(kSales, businessDates),
      [&](const auto& keys) { return store.getGoldSellingTransactionsByRowKeys(keys, scope); });
}

std::vector<GoldAccountMovementLocalRecord> goldAccountMovementsOfBusinessDatesOrUndated(
    SqliteLocalStore& store, const QStringList& businessDates, const StoreScopeFilter& scope) {
  return inKeyOrder<GoldAccountMovementLocalRecord>(
      BusinessDayReads(store, scope).rowKeysOfDatesOrUndated(kAccountMovements, businessDates),
      [&](const auto& keys) { return store.getGoldAccountMovementsByRowKeys(keys, scope); });
}

std::vector<GoldCapitalMovementLocalRecord> SqliteLocalStore::getGoldCapitalStatesOfBusinessDate(
    const QString& businessDate, const StoreScopeFilter& scope) {
  return inKeyOrder<GoldCapitalMovementLocalRecord>(
      BusinessDayReads(*this, scope).rowKeysOf(kCapitalStates, businessDate),
      [&](const auto& keys) { return getGoldCapitalStatesByRowKeys(keys, scope); });
}

}  // namespace velmorant
