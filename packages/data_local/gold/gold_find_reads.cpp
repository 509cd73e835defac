// The gold finds' reads (gold_find_reads.h): a walk of the scope's rows in
// the full list's order through the kind's newest-created index, the
// searched texts of each row handed to the filter, then the kept rows read
// whole by row key.

#include "data_local/gold/gold_find_reads.h"
#include "data_local/store/sqlite_support.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_row_values.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/json_map.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velmorant {

namespace {

using gold_reads::selectSql;
namespace values = gold_row_values;

// The text of a column as SQLite holds it (a number in its text form); empty
// for NULL.
std::string_view textAt(sqlite3_stmt* statement, int column) {
  // The text is asked for before the byte count, so that the count is that of the UTF-8 form. The
  // view points into SQLite's memory and ends with the next step of the statement.
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Checks ASCII white space byte by byte; an empty text is blank too, which is how a NULL column
// reaches the default in orDefault.
bool isBlankUtf8(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

// A blank text counts as none (as the record's read takes it), so the
// default stands in its place.
std::string_view orDefault(std::string_view text, std::string_view fallback) {
  return isBlankUtf8(text) ? fallback : text;
}

// A stored type name read as the record's read reads it, the last name
// kept, since a kind holds only a few.
template <typename Type, Type (*parse)(const std::optional<QString>&)>
class TypeNames {
 public:
  // Parses again just when the stored text differs from the previous row's, so a run of rows with
  // the same type costs one parse and one comparison each. NULL is held as no value, apart from an
  // empty text, and both are passed to the parser as they are.
  Type of(sqlite3_stmt* statement, int column) {
    const unsigned char* raw = sqlite3_column_text(statement, column);
    const std::optional<std::string> text =
        raw == nullptr ? std::nullopt
                       : std::optional(std::string(
                             reinterpret_cast<const char*>(raw),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    // m_cached is needed because m_text starts as no value: a NULL in the first row would
    // otherwise match it and return a type that was never parsed.
    if (m_cached && text == m_text) return m_type;
    m_cached = true;
    m_text = text;
    m_type = parse(
        text ? std::optional(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())))
             : std::nullopt);
    return m_type;
  }

 private:
  bool m_cached = false;
  std::optional<std::string> m_text;
  Type m_type{};
};

// The values of a JSON array of scalars (what json_extract gives for
// several paths), each as text: a string unescaped, null as empty, any
// other value as written. Three at most are read.
class ExtractedTexts {
 public:
  void read(std::string_view array) {
    // The object is reused from row to row, so the old values go first. Whatever the array does
    // not supply then stays empty, also on the early returns below.
    for (std::string& value : m_values) value.clear();
    if (array.empty()) return;
    // With no backslash in the array there are no escaped quotes, so the scan below may take the
    // next quote as the end of a string. Otherwise a full JSON parse does the unescaping.
    if (array.find('\\') != std::string_view::npos) {
      readEscaped(array);
      return;
    }
    std::size_t at = array.find('[');
    if (at == std::string_view::npos) return;
    ++at;
    // Takes one value per turn: ["CASH",null,12] gives "CASH", an empty text and "12". Separators
    // are skipped at the start of a turn, and a closing bracket there ends the read.
    for (std::size_t index = 0; index < m_values.size() && at < array.size(); ++index) {
      while (at < array.size() && (array[at] == ' ' || array[at] == ',')) ++at;
      if (at >= array.size() || array[at] == ']') return;
      if (array[at] == '"') {
        const std::size_t end = array.find('"', at + 1);
        if (end == std::string_view::npos) return;
        m_values[index] = std::string(array.substr(at + 1, end - at - 1));
        at = end + 1;
      } else {
        std::size_t end = at;
        while (end < array.size() && array[end] != ',' && array[end] != ']') ++end;
        const std::string_view token = array.substr(at, end - at);
        // A null still uses up its place, so the values after it keep the index of their path.
        if (token != "null") m_values[index] = std::string(token);
        at = end;
      }
    }
  }
  // The view refers to this object's own strings, so it holds until the next read. An index past
  // the third throws.
  std::string_view at(std::size_t index) const { return m_values.at(index); }

 private:
  void readEscaped(std::string_view array) {
    // Exceptions are switched off, so a malformed array yields a discarded value, which is not an
    // array, and the values stay empty.
    const JsonMap parsed = JsonMap::parse(array.begin(), array.end(), nullptr, false);
    if (!parsed.is_array()) return;
    for (std::size_t index = 0; index < m_values.size() && index < parsed.size(); ++index) {
      const JsonMap& value = parsed[index];
      if (value.is_null()) continue;
      m_values[index] = value.is_string() ? value.get<std::string>() : value.dump();
    }
  }

  std::array<std::string, 3> m_values;
};

// The stored input's entries behind a guard: a draft SQLite does not take
// as JSON has none (the full read then decodes it itself).
std::string inputEntriesSql(const char* paths) {
  // The CASE has no ELSE, so an invalid draft gives NULL instead of an error from json_extract
  // that would end the walk. One path yields the bare value, which the buying find reads directly;
  // several yield a JSON array, which the selling find hands to ExtractedTexts.
  return std::string(
             "CASE WHEN json_valid(domain_draft_json) THEN json_extract(domain_draft_json, ") +
         paths + ") END";
}

// Walks `table` newest created first and gives the row keys of the first
// `limit` rows that `keep(statement)` accepts; the select list's first
// column is the row key, the searched texts follow from column 1. Without
// searched texts every row is kept: the walk reads the keys alone and stops
// in SQLite.
template <typename Keep>
std::vector<std::int64_t> keptRowKeys(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                      std::size_t limit, const char* table, const char* index,
                                      const char* dateColumn, const std::string& searched,
                                      Keep keep) {
  std::vector<std::int64_t> keys;
  // The walk checks the limit after adding a key, so a limit of 0 would never be met there and
  // every kept row would be returned.
  if (limit == 0) return keys;
  // INDEXED BY makes SQLite refuse the statement if it cannot use this index, rather than fall
  // back to another plan. An index that is renamed or dropped therefore breaks the find at once.
  const std::string source = std::string(table) + " INDEXED BY " + index;
  // The rowid settles ties between rows whose three times are equal, so the same rows come in the
  // same order each time.
  const std::string order =
      std::string("created_at DESC, ") + dateColumn + " DESC, updated_at DESC, rowid ASC";
  // LIMIT is added just when there is nothing to search. With a filter it would count rows before
  // they are judged: for 20 matches where one row in ten matches, about 200 rows have to be
  // stepped through.
  const std::string sql =
      searched.empty()
          ? selectSql(std::string("rowid"), source.c_str(), scope, nullptr, order.c_str()) +
                " LIMIT " + std::to_string(limit)
          : selectSql("rowid, " + searched, source.c_str(), scope, nullptr, order.c_str());
  sqlite3* db = store.connection().getHandle();
  const RawStatement statement = prepareRawStatement(db, sql);
  sqlite3_stmt* raw = statement.get();
  gold_reads::bindScopeIds(raw, scope);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
    if (keep(raw)) {
      keys.push_back(sqlite3_column_int64(raw, 0));
      if (keys.size() == limit) return keys;
    }
  }
  // The loop also ends when a step fails. Throwing keeps a partly read list from passing for the
  // full result.
  if (step != SQLITE_DONE) throw SQLite::Exception(db, step);
  return keys;
}

}  // namespace

std::vector<GoldBuyingTransactionLocalRecord> findNewestGoldBuyingTransactions(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldBuyingFindRow>& keep) {
  // Declared outside the lambda so that the last parsed type carries over from row to row.
  TypeNames<GoldBuyingTransactionType, values::buyingTypeFromName> types;
  const std::vector<std::int64_t> keys = keptRowKeys(
      store, scope, limit, "gold_buying_transactions",
      "idx_gold_buying_transactions_newest_created", "transaction_at",
      keep ? "legacy_party_code, party_display_name, legacy_receipt_ref_no, transaction_type, " +
                 inputEntriesSql("'$.input.paymentMode'")
           : std::string(),
      [&](sqlite3_stmt* row) {
        // Without a filter the statement selects the rowid alone, so columns 1 and up do not exist
        // and must not be read.
        if (!keep) return true;
        // Column numbers follow the select list above, with the rowid at 0: the type is column 4
        // and the payment mode from the draft is column 5. The texts are views into the current
        // row, so a filter that wants one after its call must copy it.
        return keep(GoldBuyingFindRow{.partyCode = textAt(row, 1),
                                      .partyName = textAt(row, 2),
                                      .receiptReference = textAt(row, 3),
                                      .paymentMode = orDefault(textAt(row, 5), "CASH"),
                                      .type = types.of(row, 4)});
      });
  // With no kept rows the second read, by row key, is skipped.
  if (keys.empty()) return {};
  return gold_reads::recordsInKeyOrder(keys, store.getGoldBuyingTransactionsByRowKeys(keys, scope));
}

std::vector<GoldSellingTransactionLocalRecord> findNewestGoldSellingTransactions(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldSellingFindRow>& keep) {
  TypeNames<GoldSellingTransactionType, values::sellingTypeFromName> types;
  // Lives outside the lambda because the find row holds views into its strings while the filter
  // runs.
  ExtractedTexts entries;
  const std::vector<std::int64_t> keys = keptRowKeys(
      store, scope, limit, "gold_selling_transactions",
      "idx_gold_selling_transactions_newest_created", "transaction_at",
      keep ? "legacy_supplier_code, party_display_name, transaction_type, " +
                 inputEntriesSql("'$.input.paymentMode', '$.input.chequeNo', '$.input.recipient'")
           : std::string(),
      [&](sqlite3_stmt* row) {
        if (!keep) return true;
        // Must come before the uses of entries below, which would otherwise show the previous
        // row's values. Column 4 holds mode, cheque number and recipient in the order of the paths
        // above; if the draft is invalid all three are empty and the mode becomes "CASH".
        entries.read(textAt(row, 4));
        return keep(GoldSellingFindRow{.supplierCode = textAt(row, 1),
                                       .partyName = textAt(row, 2),
                                       .paymentMode = orDefault(entries.at(0), "CASH"),
                                       .chequeNo = entries.at(1),
                                       .recipient = entries.at(2),
                                       .type = types.of(row, 3)});
      });
  if (keys.empty()) return {};
  return gold_reads::recordsInKeyOrder(keys, store.getGoldSellingTransactionsByRowKeys(keys, scope));
}

namespace {

// The keys of the rows the find keeps, in its order.
std::vector<std::int64_t> newestGoldAccountMovementKeys(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldAccountMovementFindRow>& keep) {
  // Both the find and the count of account movements go through these keys, so they apply the same
  // filter, order and limit. The searched texts are columns of the table itself, and a blank
  // payment mode is passed on blank, without the "CASH" default of the buying and selling finds.
  TypeNames<GoldAccountMovementType, values::accountMovementTypeFromName> types;
  return keptRowKeys(
      store, scope, limit, "gold_account_movements", "idx_gold_account_movements_newest_created",
      "movement_at",
      keep ? std::string("legacy_party_code, party_display_name, payment_mode, cheque_no, "
                         "recipient, description, legacy_reference_no, movement_type")
           : std::string(),
      [&](sqlite3_stmt* row) {
        if (!keep) return true;
        return keep(GoldAccountMovementFindRow{.partyCode = textAt(row, 1),
                                               .partyName = textAt(row, 2),
                                               .paymentMode = textAt(row, 3),
                                               .chequeNo = textAt(row, 4),
                                               .recipient = textAt(row, 5),
                                               .description = textAt(row, 6),
                                               .referenceNo = textAt(row, 7),
                                               .type = types.of(row, 8)});
      });
}

}  // namespace

std::vector<GoldAccountMovementLocalRecord> findNewestGoldAccountMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldAccountMovementFindRow>& keep) {
  const std::vector<std::int64_t> keys = newestGoldAccountMovementKeys(store, scope, limit, keep);
  if (keys.empty()) return {};
  return gold_reads::recordsInKeyOrder(keys, store.getGoldAccountMovementsByRowKeys(keys, scope));
}

std::size_t countNewestGoldAccountMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldAccountMovementFindRow>& keep) {
  // Counts keys without reading whole records. The count stops at the limit: with a limit of 50, a
  // result of 50 means at least 50 rows match.
  return newestGoldAccountMovementKeys(store, scope, limit, keep).size();
}

namespace {

// The keys of the rows the find keeps, in its order.
std::vector<std::int64_t> newestGoldExpenseKeys(SqliteLocalStore& store,
                                                const StoreScopeFilter& scope, std::size_t limit,
                                                const GoldFindFilter<GoldExpenseFindRow>& keep) {
  // Shared by the expense find and count. Each searched value is handed over as text, the date as
  // it is stored, so no type has to be parsed.
  return keptRowKeys(
      store, scope, limit, "gold_expenses", "idx_gold_expenses_newest_created", "expense_date",
      keep ? std::string("category_name, description, expense_date, created_by_legacy_user, "
                         "legacy_month_label")
           : std::string(),
      [&](sqlite3_stmt* row) {
        if (!keep) return true;
        // The numbers follow the select list above; a column added or moved there has to be
        // matched here.
        return keep(GoldExpenseFindRow{.categoryName = textAt(row, 1),
                                       .description = textAt(row, 2),
                                       .expenseDate = textAt(row, 3),
                                       .recordedBy = textAt(row, 4),
                                       .monthLabel = textAt(row, 5)});
      });
}

}  // namespace

std::vector<GoldExpenseLocalRecord> findNewestGoldExpenses(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldExpenseFindRow>& keep) {
  const std::vector<std::int64_t> keys = newestGoldExpenseKeys(store, scope, limit, keep);
  if (keys.empty()) return {};
  return gold_reads::recordsInKeyOrder(keys, store.getGoldExpensesByRowKeys(keys, scope));
}

std::size_t countNewestGoldExpenses(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                    std::size_t limit,
                                    const GoldFindFilter<GoldExpenseFindRow>& keep) {
  // Capped by the limit, as the walk stops once that many rows are kept.
  return newestGoldExpenseKeys(store, scope, limit, keep).size();
}

namespace {

// The keys of the rows the find keeps, in its order.
std::vector<std::int64_t> newestGoldCapitalMovementKeys(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldCapitalMovementFindRow>& keep) {
  // Shared by the capital movement find and count, with the type cache kept across rows.
  TypeNames<GoldCapitalMovementType, values::capitalMovementTypeFromName> types;
  return keptRowKeys(
      store, scope, limit, "gold_capital_movements", "idx_gold_capital_movements_newest_created",
      "movement_date",
      keep ? std::string("movement_date, legacy_month_label, legacy_year, movement_type")
           : std::string(),
      [&](sqlite3_stmt* row) {
        if (!keep) return true;
        // The year as the record's read reads it (a real or a text too).
        SqlValue stored;
        // The type is asked before the column is read as text, since SQLite leaves the reported
        // type undefined after a conversion. This is also why the year is not taken through textAt
        // first.
        switch (sqlite3_column_type(row, 3)) {
          case SQLITE_INTEGER:
            stored = sqlite3_column_int64(row, 3);
            break;
          case SQLITE_FLOAT:
            stored = sqlite3_column_double(row, 3);
            break;
          case SQLITE_NULL:
            break;
          // Text and blob values land here and are left to optionalInt to read.
          default:
            stored = std::string(textAt(row, 3));
        }
        // A year that yields no integer is given to the filter as 0.
        const std::int64_t year = values::optionalInt(stored).value_or(0);
        return keep(GoldCapitalMovementFindRow{.movementDate = textAt(row, 1),
                                               .monthLabel = textAt(row, 2),
                                               .year = year,
                                               .type = types.of(row, 4)});
      });
}

}  // namespace

std::vector<GoldCapitalMovementLocalRecord> findNewestGoldCapitalMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldCapitalMovementFindRow>& keep) {
  const std::vector<std::int64_t> keys = newestGoldCapitalMovementKeys(store, scope, limit, keep);
  // Nothing kept means nothing to read by key.
  if (keys.empty()) return {};
  return gold_reads::recordsInKeyOrder(keys, store.getGoldCapitalMovementsByRowKeys(keys, scope));
}

std::size_t countNewestGoldCapitalMovements(
    SqliteLocalStore& store, const StoreScopeFilter& scope, std::size_t limit,
    const GoldFindFilter<GoldCapitalMovementFindRow>& keep) {
  // The limit bounds this count too, so it is a total just when it comes out below the limit.
  return newestGoldCapitalMovementKeys(store, scope, limit, keep).size();
}

}  // namespace velmorant
