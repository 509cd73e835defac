#pragma once

// Narrow passes over the gold tables for the history, the party accounts and
// the summaries: a select of the few columns a figure needs, stepped on a
// kept statement and read column by column without building records. They
// read the values the way the record reads do (gold_row_values), so a figure
// taken from a pass equals the one taken from the records; a value the
// quick readers do not take (a number stored as text, say) goes through the
// same readers as the records' own.

#include "data_local/gold/gold_date_text.h"
#include "data_local/store/sqlite_support.h"
#include "data_local/store/store_scope_filter.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace velmorant {

class SqliteLocalStore;

namespace gold_scan {

// The scoped select of a pass (gold_reads::selectSql), prepared for the
// pass on the store's connection: the scope bound to ?1 to ?4 as the record
// reads bind it. A failing step throws SQLite's error.
class ScanRows {
 public:
  ScanRows(SqliteLocalStore& store, const std::string& sql, const StoreScopeFilter& scope);
  // A select of its own parameters, bound with bindText.
  ScanRows(SqliteLocalStore& store, const std::string& sql);
  ~ScanRows();
  ScanRows(const ScanRows&) = delete;
  ScanRows& operator=(const ScanRows&) = delete;

  void bindText(int index, const QString& text);
  bool step();

  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int type(int column) const;
  // An integer column (a row key, a count).
  std::int64_t integer(int column) const;
  // The UTF-8 bytes of the value's text (SQLite writes a number as text);
  // empty for NULL. Check type() first where the kind matters.
  std::string_view utf8(int column) const;
  // A required text, as the record reads take it: a FormatError naming the
  // column for NULL or a value of another kind.
  QString requiredText(int column, const char* table) const;
  // A stored flag read as the records read is_reversed: set exactly when
  // the number, NULL taken as 0, cut to a whole number, is 1.
  bool flag(int column, const char* table) const;
  // gold_row_values::requiredDouble and optionalDouble of the value.
  double requiredDouble(int column) const;
  std::optional<double> optionalDouble(int column) const;
  // The value as stored.
  SqlValue value(int column) const;

 private:
  sqlite3_stmt* m_raw = nullptr;
};

// Whether a search needle (lower-cased) is part of a stored text token, the
// way GoldTransactionHistoryEntry::matchesSearch would find it, told from
// the stored bytes alone: `yes` or `no` for a token of printable ASCII
// (which the records trim of spaces and lower-case byte by byte), `unsure`
// for any other token, whose record must be read to tell.
enum class TokenMatch { no, yes, unsure };
TokenMatch matchToken(std::string_view token, std::string_view needle);
// Whether the bytes hold the (lower-case) needle, ASCII letters compared
// without regard to case.
bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle);
// The same for a value of the given SQLite kind: NULL is no token; a value
// that is no text is `unsure`.
TokenMatch matchTokenValue(const ScanRows& rows, int column, std::string_view needle);
// The same for a token the records make themselves (a type's name).
TokenMatch matchKnownToken(const QString& token, std::string_view needle);

// Combines the tokens of one row: `yes` as soon as one token is yes, else
// `unsure` when one was unsure, else `no`.
class RowMatch {
 public:
  void add(TokenMatch match) {
    if (match == TokenMatch::yes) m_yes = true;
    if (match == TokenMatch::unsure) m_unsure = true;
  }
  TokenMatch result() const {
    return m_yes ? TokenMatch::yes : (m_unsure ? TokenMatch::unsure : TokenMatch::no);
  }

 private:
  bool m_yes = false;
  bool m_unsure = false;
};

// The order in which the record reads give a table's rows: the date text
// newest first, then the update text newest first, both compared as their
// stored bytes (as SQLite's ORDER BY compares them), then the row key (the
// order SQLite keeps among rows alike in both). A pass that sums in the
// reads' order reads in any order and sorts its rows by these keys.
class ReadOrderKey {
 public:
  ReadOrderKey(std::string_view dateText, std::string_view updatedAtText, std::int64_t rowKey,
               std::string& arena);

  // True when `a` comes before `b` in the reads' order.
  static bool before(const ReadOrderKey& a, const ReadOrderKey& b, const std::string& arena);
  // The update texts of `a` and `b` compared: negative when `a`'s is the
  // older, 0 when they are alike.
  static int compareUpdated(const ReadOrderKey& a, const ReadOrderKey& b, const std::string& arena);

  std::int64_t rowKey() const { return m_rowKey; }

 private:
  // A text as three big-endian words of its first 24 bytes (zero-padded),
  // with the whole text kept in the pass's arena for the rare ties.
  struct Text {
    std::uint64_t words[3];
    std::uint32_t offset;
    std::uint32_t length;
  };
  static Text textOf(std::string_view text, std::string& arena);
  static int compare(const Text& a, const Text& b, const std::string& arena);

  Text m_date;
  Text m_updatedAt;
  std::int64_t m_rowKey;
};

// The newest row of a pass by its date (GoldDateText), the first in the
// reads' order among equally new ones: the one a walk of the read list
// that keeps a row until a strictly newer one comes would keep, found in a
// pass of any order.
class FirstNewest {
 public:
  // Keeps the row when it is the newest so far; true when it was kept.
  bool offer(GoldDateText date, const ReadOrderKey& order, const std::string& arena);

  bool empty() const { return !m_date; }
  const GoldDateText& date() const { return *m_date; }
  std::int64_t rowKey() const { return m_order->rowKey(); }

  // Of a walk over `first`'s list followed by `then`'s: `then` only when it
  // is strictly newer; none when both are empty.
  static const FirstNewest* ofWalk(const FirstNewest& first, const FirstNewest& then);
  // The later recorded of the two: `then` when it is newer, or as new and
  // updated later (its update text the newer); else `first`; none when both
  // are empty. Both keys live in `arena`.
  static const FirstNewest* laterRecorded(const FirstNewest& first, const FirstNewest& then,
                                          const std::string& arena);

 private:
  std::optional<GoldDateText> m_date;
  std::optional<ReadOrderKey> m_order;
};

// A text stored in a column whose record reads trim it (the texts of the
// inputs): the trimmed text, converted once.
QString trimmedText(const ScanRows& rows, int column, const char* table);

}  // namespace gold_scan

}  // namespace velmorant
