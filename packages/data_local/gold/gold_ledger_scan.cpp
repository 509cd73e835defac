/*
 * Steps a prepared SQLite select row by row and reads single columns straight from the statement,
 * so that a pass builds no records. Text matching answers from the stored bytes where it can and
 * reports unsure where it can't. Sort keys copy their texts into an arena that the caller passes
 * in again for every comparison, so the keys of one pass must share one arena. Construct, bind,
 * then step: column reads refer to the row of the last successful step.
 */
#include "data_local/gold/gold_ledger_scan.h"

#include "data_local/gold/gold_row_values.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cmath>

namespace velmorant::gold_scan {

namespace {

const char* kindName(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real number";
    case SQLITE_BLOB:
      return "a blob";
    case SQLITE_NULL:
      return "NULL";
    default:
      return "text";
  }
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

ScanRows::ScanRows(SqliteLocalStore& store, const std::string& sql) {
  sqlite3* db = store.connection().getHandle();
  const int prepared =
      sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), 0, &m_raw, nullptr);
  // A failed prepare leaves the handle null, so nothing leaks although the destructor doesn't run
  // for a constructor that throws.
  if (prepared != SQLITE_OK) throw SQLite::Exception(db, prepared);
}

// The delegated constructor has completed the object before any id is bound, so a bind that throws
// still runs the destructor and finalizes the statement.
ScanRows::ScanRows(SqliteLocalStore& store, const std::string& sql, const StoreScopeFilter& scope)
    : ScanRows(store, sql) {
  // The array order is the parameter order: index 0 binds tenantId to ?1 and index 3 binds
  // deviceId to ?4. The SQL has to number its parameters the same way.
  const std::optional<QString>* ids[] = {&scope.tenantId, &scope.storeId, &scope.branchId,
                                         &scope.deviceId};
  for (int i = 0; i < 4; ++i) {
    // An absent id stays NULL and keeps every row.
    if (*ids[i]) bindText(i + 1, **ids[i]);
  }
}

// Call this before the first step(), because SQLite refuses to bind on a statement that is
// running. A null QString is bound as empty text, not as NULL.
void ScanRows::bindText(int index, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which die with the local array when this
  // returns.
  const int bound = sqlite3_bind_text(m_raw, index, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_TRANSIENT);
  if (bound != SQLITE_OK) throw SQLite::Exception(sqlite3_db_handle(m_raw), bound);
}

ScanRows::~ScanRows() { sqlite3_finalize(m_raw); }

bool ScanRows::step() {
  const int stepped = sqlite3_step(m_raw);
  if (stepped == SQLITE_ROW) return true;
  // Stop at the first false: SQLite would start the select over on a further step.
  if (stepped == SQLITE_DONE) return false;
  throw SQLite::Exception(sqlite3_db_handle(m_raw), stepped);
}

int ScanRows::type(int column) const { return sqlite3_column_type(m_raw, column); }

std::int64_t ScanRows::integer(int column) const { return sqlite3_column_int64(m_raw, column); }

// The view points into memory of the statement and ends with the next step(), so copy what must
// last longer.
std::string_view ScanRows::utf8(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_raw, column));
  if (text == nullptr) return {};
  // The length is asked after the text, since sqlite3_column_text may first convert the value and
  // so change its byte count.
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_raw, column))};
}

QString ScanRows::requiredText(int column, const char* table) const {
  // The kind is taken before the text is read, because a conversion by sqlite3_column_text would
  // leave the column's type undefined.
  const int kind = type(column);
  if (kind != SQLITE_TEXT) {
    throw FormatError(
        QStringLiteral("A row of %1 could not be read: column %2 holds %3 where %4 is required.")
            .arg(QLatin1String(table), QLatin1String(sqlite3_column_name(m_raw, column)),
                 QLatin1String(kindName(kind)), QLatin1String("text")));
  }
  const std::string_view text = utf8(column);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool ScanRows::flag(int column, const char* table) const {
  switch (type(column)) {
    case SQLITE_NULL:
      return false;
    case SQLITE_INTEGER:
      return integer(column) == 1;
    case SQLITE_FLOAT:
      // A stored 1.9 is cut to 1 and counts as set, while 0.9 is cut to 0 and doesn't.
      return std::trunc(sqlite3_column_double(m_raw, column)) == 1.0;
    default:
      throw FormatError(
          QStringLiteral("A row of %1 could not be read: column %2 holds %3 where %4 is required.")
              .arg(QLatin1String(table), QLatin1String(sqlite3_column_name(m_raw, column)),
                   QLatin1String(kindName(type(column))), QLatin1String("a number")));
  }
}

double ScanRows::requiredDouble(int column) const {
  const int kind = type(column);
  if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
    return sqlite3_column_double(m_raw, column);
  }
  return gold_row_values::requiredDouble(value(column));
}

std::optional<double> ScanRows::optionalDouble(int column) const {
  const int kind = type(column);
  if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
    return sqlite3_column_double(m_raw, column);
  }
  return gold_row_values::optionalDouble(value(column));
}

SqlValue ScanRows::value(int column) const {
  switch (type(column)) {
    case SQLITE_INTEGER:
      return SqlValue(integer(column));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(m_raw, column));
    case SQLITE_TEXT:
      return SqlValue(std::string(utf8(column)));
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_raw, column));
      return SqlValue(SqlBlob{
          std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_raw, column)))});
    }
    default:
      return SqlValue();
  }
}

// Every byte is checked before trimming, so even a leading tab gives unsure. An empty needle
// matches any printable token that isn't blank.
TokenMatch matchToken(std::string_view token, std::string_view needle) {
  for (const char c : token) {
    // Outside printable ASCII (0x20 to 0x7E) the records trim and lower-case
    // otherwise than byte by byte.
    if (static_cast<unsigned char>(c) - 0x20u > 0x5Eu) return TokenMatch::unsure;
  }
  // The records keep the text trimmed; a blank one is no token.
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  return !token.empty() && containsIgnoringAsciiCase(token, needle) ? TokenMatch::yes
                                                                    : TokenMatch::no;
}

// The needle must already be lower-case, since only the text is folded. For "ab" in "xAB" the last
// start is 1, where 'A' equals the upper-case first letter and 'B' folds to 'b'.
bool containsIgnoringAsciiCase(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > text.size()) return false;
  const char first = needle.front();
  const char firstUpper =
      first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first;
  // The size check above keeps this unsigned subtraction from wrapping.
  const std::size_t lastStart = text.size() - needle.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    const char c = text[start];
    if (c != first && c != firstUpper) continue;
    std::size_t i = 1;
    while (i < needle.size() && lowerAscii(text[start + i]) == needle[i]) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

TokenMatch matchTokenValue(const ScanRows& rows, int column, std::string_view needle) {
  switch (rows.type(column)) {
    case SQLITE_NULL:
      return TokenMatch::no;
    case SQLITE_TEXT:
      return matchToken(rows.utf8(column), needle);
    default:
      return TokenMatch::unsure;
  }
}

TokenMatch matchKnownToken(const QString& token, std::string_view needle) {
  const QByteArray bytes = token.toUtf8();
  return matchToken(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                    needle);
}

ReadOrderKey::ReadOrderKey(std::string_view dateText, std::string_view updatedAtText,
                           std::int64_t rowKey, std::string& arena)
    : m_date(textOf(dateText, arena)),
      m_updatedAt(textOf(updatedAtText, arena)),
      m_rowKey(rowKey) {}

ReadOrderKey::Text ReadOrderKey::textOf(std::string_view text, std::string& arena) {
  // The offset is the arena's size before the append. Offsets stay right when the arena
  // reallocates, where pointers would not.
  Text packed{
      {0, 0, 0}, static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(text.size())};
  for (std::size_t i = 0; i < 24 && i < text.size(); ++i) {
    // The first byte goes to the top of the word, so comparing words as numbers compares bytes in
    // order: "2024" packs to 0x3230323400000000.
    packed.words[i / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i]))
                           << (8 * (7 - i % 8));
  }
  arena.append(text);
  return packed;
}

int ReadOrderKey::compare(const Text& a, const Text& b, const std::string& arena) {
  for (int i = 0; i < 3; ++i) {
    if (a.words[i] != b.words[i]) return a.words[i] < b.words[i] ? -1 : 1;
  }
  // Equal words don't prove equal texts: bytes may differ after the 24th, or a real zero byte may
  // look like padding. The full texts decide.
  const std::string_view first(arena.data() + a.offset, a.length);
  const std::string_view second(arena.data() + b.offset, b.length);
  const int compared = first.compare(second);
  return compared < 0 ? -1 : (compared > 0 ? 1 : 0);
}

bool ReadOrderKey::before(const ReadOrderKey& a, const ReadOrderKey& b, const std::string& arena) {
  const int byDate = compare(a.m_date, b.m_date, arena);
  if (byDate != 0) return byDate > 0;
  const int byUpdate = compare(a.m_updatedAt, b.m_updatedAt, arena);
  if (byUpdate != 0) return byUpdate > 0;
  // Row keys ascend, unlike the two texts, which makes the order total for distinct keys.
  return a.m_rowKey < b.m_rowKey;
}

int ReadOrderKey::compareUpdated(const ReadOrderKey& a, const ReadOrderKey& b,
                                 const std::string& arena) {
  return compare(a.m_updatedAt, b.m_updatedAt, arena);
}

bool FirstNewest::offer(GoldDateText date, const ReadOrderKey& order, const std::string& arena) {
  if (m_date) {
    const int compared = date.compare(*m_date);
    if (compared < 0) return false;
    // With date and both texts alike, row key 3 offered after 7 replaces it, and 7 offered after 3
    // is refused.
    if (compared == 0 && !ReadOrderKey::before(order, *m_order, arena)) return false;
  }
  m_date = std::move(date);
  m_order = order;
  return true;
}

// The result points at one of the arguments and is valid only while that argument lives.
const FirstNewest* FirstNewest::ofWalk(const FirstNewest& first, const FirstNewest& then) {
  if (then.empty()) return first.empty() ? nullptr : &first;
  if (first.empty() || then.date().compare(first.date()) > 0) return &then;
  return &first;
}

const FirstNewest* FirstNewest::laterRecorded(const FirstNewest& first, const FirstNewest& then,
                                              const std::string& arena) {
  if (then.empty()) return first.empty() ? nullptr : &first;
  if (first.empty()) return &then;
  const int byDate = then.date().compare(first.date());
  if (byDate > 0) return &then;
  // Row keys play no part here, so a tie in date and update text stays with `first`.
  if (byDate == 0 && ReadOrderKey::compareUpdated(*then.m_order, *first.m_order, arena) > 0) {
    return &then;
  }
  return &first;
}

QString trimmedText(const ScanRows& rows, int column, const char* table) {
  return trimText(rows.requiredText(column, table));
}

}  // namespace velmorant::gold_scan
