#include "data_local/gold/gold_transaction_history_service.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_ledger_scan.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_row_values.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <string>

// A search answers from the figures every gold write keeps
// (gold_ledger_figures.h): one entry per row, ordered by its date key and
// update time within its kind, type and reversal, with the lower-cased
// texts its search tokens come from in a trigram index. A page is the
// first entries of each such stream merged with the entries whose date
// text is not in the system's form (ordered the plain way); a search finds
// the entries whose texts hold the needle through the trigram index (or,
// for a needle of fewer than three characters, by reading the texts), and
// every entry of a type whose own tokens hold it. Only the page's rows are
// read whole.
//
// While the figures cannot answer, the plain pass reads the scope's rows
// once, narrowly: per row its key, its entered date, its reversal and, with
// a search text, the stored texts its search tokens come from, matched
// against the text without building the record. Only the rows that end up
// on the page (and the few whose texts the bytes alone cannot judge: texts
// beyond printable ASCII, values of an unexpected kind) are read whole and
// mapped to their entries. Either way the page, its total and its scan
// count are those of mapping every record and searching, sorting and
// cutting the entries.

namespace velmorant {

namespace {

using gold_scan::ScanRows;
using gold_scan::TokenMatch;
using HistoryKind = GoldTransactionHistoryEntryKind;

constexpr std::size_t kKinds = 5;

// How the tokens of one kind lie in its table. The select list is the row
// key, the entered date and the reversal, then with a search text the type
// column (when the kind has types), the stored draft (when tokens come from
// its input: the payment mode, the cheque number, the recipient and the
// description of a buy or a sale), a year column (capital) and the stored
// texts that are tokens as they are.
struct KindTable {
  HistoryKind kind;
  const char* table;
  const char* dateColumn;
  // State rows of capital are never reversed and have no such column.
  bool hasReversal;
  const char* typeColumn;
  bool tokensInInput;
  const char* yearColumn;
  std::vector<std::string> textTokens;
};

const std::array<KindTable, kKinds>& kindTables() {
  static const std::array<KindTable, kKinds> tables = {
      KindTable{HistoryKind::buying,
                "gold_buying_transactions",
                "transaction_at",
                true,
                "transaction_type",
                true,
                nullptr,
                {"id", "legacy_party_code", "party_display_name", "legacy_receipt_ref_no",
                 "idempotency_key", "audit_intent_id", "business_date"}},
      KindTable{HistoryKind::selling,
                "gold_selling_transactions",
                "transaction_at",
                true,
                "transaction_type",
                true,
                nullptr,
                {"id", "legacy_supplier_code", "party_display_name", "idempotency_key",
                 "audit_intent_id", "business_date"}},
      KindTable{HistoryKind::accountMovement,
                "gold_account_movements",
                "movement_at",
                true,
                "movement_type",
                false,
                nullptr,
                {"id", "legacy_party_code", "party_display_name", "payment_mode", "cheque_no",
                 "recipient", "description", "legacy_reference_no", "idempotency_key",
                 "audit_intent_id", "business_date"}},
      KindTable{HistoryKind::expense,
                "gold_expenses",
                "expense_date",
                true,
                nullptr,
                false,
                nullptr,
                {"id", "category_name", "description", "created_by_legacy_user",
                 "legacy_month_label", "idempotency_key", "audit_intent_id", "business_date"}},
      KindTable{HistoryKind::capitalMovement,
                "gold_capital_state",
                "movement_date",
                false,
                "movement_type",
                false,
                "legacy_year",
                {"id", "legacy_month_label"}},
  };
  return tables;
}

std::string scanSql(const KindTable& kind, const StoreScopeFilter& scope, bool withTokens) {
  std::string select =
      std::string("rowid, ") + kind.dateColumn + ", " + (kind.hasReversal ? "is_reversed" : "0");
  if (withTokens) {
    select += std::string(", ") + (kind.typeColumn != nullptr ? kind.typeColumn : "NULL");
    // The four entries of the stored input in one JSON array (SQLite reads
    // the draft once); a blob for a draft that is no JSON.
    select += kind.tokensInInput
                  ? ", CASE WHEN json_valid(domain_draft_json) THEN json_extract(domain_draft_json,"
                    " '$.input.paymentMode', '$.input.chequeNo', '$.input.recipient',"
                    " '$.input.description') ELSE x'00' END"
                  : ", NULL";
    select += std::string(", ") + (kind.yearColumn != nullptr ? kind.yearColumn : "NULL");
    for (const std::string& token : kind.textTokens) select += ", " + token;
  }
  return gold_reads::selectSql(select, kind.table, scope, nullptr, "rowid");
}

// Columns of the scan.
constexpr int kRowKey = 0;
constexpr int kDate = 1;
constexpr int kReversed = 2;
constexpr int kType = 3;
constexpr int kDraft = 4;
constexpr int kYear = 5;
constexpr int kFirstTextToken = 6;

TokenMatch matchAll(const QStringList& tokens, std::string_view needle) {
  gold_scan::RowMatch match;
  for (const QString& token : tokens) match.add(gold_scan::matchKnownToken(token, needle));
  return match.result();
}

// Whether the tokens a record takes from its type (and the fixed tokens of
// its kind) hold the needle, for each type the stored name may give: the
// type whose name it is exactly, else the kind's first type.
class TypeTokenMatches {
 public:
  TypeTokenMatches(HistoryKind kind, std::string_view needle) {
    switch (kind) {
      case HistoryKind::buying:
        for (const auto type : kGoldBuyingTransactionTypes) {
          const auto& fields = goldBuyingTransactionTypeFields(type);
          add(goldBuyingTransactionTypeName(type),
              {goldBuyingTransactionTypeName(type), fields.workflowName,
               fields.legacyTransactionTable},
              needle);
        }
        break;
      case HistoryKind::selling:
        for (const auto type : kGoldSellingTransactionTypes) {
          const auto& fields = goldSellingTransactionTypeFields(type);
          add(goldSellingTransactionTypeName(type),
              {goldSellingTransactionTypeName(type), fields.workflowName,
               fields.legacyTransactionTable},
              needle);
        }
        break;
      case HistoryKind::accountMovement:
        for (const auto type : kGoldAccountMovementTypes) {
          const auto& fields = goldAccountMovementTypeFields(type);
          QStringList tokens = {goldAccountMovementTypeName(type), fields.workflowName,
                                fields.contractTable};
          if (fields.legacyPartyLedgerTable) tokens.append(*fields.legacyPartyLedgerTable);
          add(goldAccountMovementTypeName(type), tokens, needle);
        }
        break;
      case HistoryKind::expense:
        m_fixed = matchAll({QStringLiteral("Expenditure"), QStringLiteral("gold_expenses"),
                            QStringLiteral("frmExpenditure.frm"), QStringLiteral("SaveMe")},
                           needle);
        break;
      case HistoryKind::capitalMovement:
        for (const auto type : kGoldCapitalMovementTypes) {
          const auto& fields = goldCapitalMovementTypeFields(type);
          add(goldCapitalMovementTypeName(type),
              {goldCapitalMovementTypeName(type), fields.ruleId, fields.sourceForm,
               fields.sourceProcedure, fields.contractTable},
              needle);
        }
        m_fixed = matchAll({QStringLiteral("Capital"), QStringLiteral("CapitalDetails")}, needle);
        break;
    }
  }

  TokenMatch forStored(const ScanRows& rows) const {
    if (m_types.empty()) return m_fixed;
    gold_scan::RowMatch match;
    match.add(m_fixed);
    if (rows.type(kType) != SQLITE_TEXT) {
      // The records fail to read a type of another kind; reading one tells.
      match.add(TokenMatch::unsure);
      return match.result();
    }
    const std::string_view name = rows.utf8(kType);
    const auto known = std::find_if(m_types.begin(), m_types.end(),
                                    [&](const auto& type) { return type.first == name; });
    match.add(known != m_types.end() ? known->second : m_types.front().second);
    return match.result();
  }

 private:
  void add(const QString& name, const QStringList& tokens, std::string_view needle) {
    m_types.emplace_back(name.toStdString(), matchAll(tokens, needle));
  }

  std::vector<std::pair<std::string, TokenMatch>> m_types;
  TokenMatch m_fixed = TokenMatch::no;
};

// What the input tokens of a buy or a sale need to know of the needle.
struct Needle {
  std::string_view bytes;
  // The needle as the entries search it (trimmed, lower-cased).
  QString text;
  // Printable ASCII without a quote or a backslash: a token holding it
  // holds it as the very bytes of the stored JSON text.
  bool plain = false;
  // Whether "CASH", the payment mode of an input without one, holds it.
  TokenMatch inCash = TokenMatch::no;
};

bool isPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; });
}

// The elements of a JSON array of strings and nulls written without
// escapes or blanks (as SQLite writes a plain array): each a text, or none
// for null. Nothing when the array holds anything else.
std::optional<std::vector<std::optional<std::string_view>>> plainTextArray(std::string_view json) {
  if (json.size() < 2 || json.front() != '[' || json.back() != ']') return std::nullopt;
  std::vector<std::optional<std::string_view>> elements;
  std::size_t at = 1;
  while (at < json.size() - 1) {
    if (json[at] == '"') {
      const std::size_t close = json.find('"', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      elements.emplace_back(json.substr(at + 1, close - at - 1));
      at = close + 1;
    } else if (json.substr(at, 4) == "null") {
      elements.emplace_back(std::nullopt);
      at += 4;
    } else {
      return std::nullopt;
    }
    if (at < json.size() - 1 && json[at++] != ',') return std::nullopt;
  }
  return elements;
}

// The tokens of the stored input: the payment mode ("CASH" when the input
// has none or a blank one), the cheque number, the recipient and the
// description, given as the JSON array of the four entries. An array of
// plain texts is judged from its bytes; any other is decoded and its
// entries read as the record read takes them.
TokenMatch matchInputTokens(const ScanRows& rows, const Needle& needle) {
  if (rows.type(kDraft) != SQLITE_TEXT) return TokenMatch::unsure;
  const std::string_view entries = rows.utf8(kDraft);
  if (needle.plain && isPlainAscii(entries)) {
    if (const auto elements = plainTextArray(entries); elements && elements->size() == 4) {
      const std::optional<std::string_view>& mode = elements->front();
      if (!mode || mode->find_first_not_of(' ') == std::string_view::npos) {
        if (needle.inCash == TokenMatch::yes) return TokenMatch::yes;
      }
      // A needle of plain text inside one entry is inside the array's text;
      // a match across the quotes, or in "null", is sorted out below.
      if (!gold_scan::containsIgnoringAsciiCase(entries, needle.bytes)) return TokenMatch::no;
    }
  }
  const JsonMap decoded = JsonMap::parse(entries, nullptr, false);
  if (decoded.is_discarded() || !decoded.is_array() || decoded.size() != 4) {
    return TokenMatch::unsure;
  }
  const auto holds = [&](const std::optional<QString>& value) {
    return value && trimText(*value).toLower().contains(needle.text);
  };
  const std::optional<QString> paymentMode = gold_row_values::optionalString(decoded[0]);
  const bool found =
      holds(paymentMode ? paymentMode : std::optional<QString>(QStringLiteral("CASH"))) ||
      holds(gold_row_values::optionalString(decoded[1])) ||
      holds(gold_row_values::optionalString(decoded[2])) ||
      holds(gold_row_values::optionalString(decoded[3]));
  return found ? TokenMatch::yes : TokenMatch::no;
}

TokenMatch matchYear(const ScanRows& rows, std::string_view needle) {
  if (rows.type(kYear) != SQLITE_INTEGER) return TokenMatch::unsure;
  return gold_scan::matchToken(std::to_string(rows.integer(kYear)), needle);
}

TokenMatch matchRow(const KindTable& kind, const TypeTokenMatches& types, const ScanRows& rows,
                    const Needle& needle) {
  gold_scan::RowMatch match;
  match.add(types.forStored(rows));
  if (kind.yearColumn != nullptr) match.add(matchYear(rows, needle.bytes));
  // Text columns: a value is NULL or text (the columns' affinity makes
  // text of anything else but a blob, whose bytes are judged as they are).
  for (std::size_t i = 0; i < kind.textTokens.size(); ++i) {
    match.add(
        gold_scan::matchToken(rows.utf8(kFirstTextToken + static_cast<int>(i)), needle.bytes));
  }
  // The stored input is decoded last, and only when the columns left the
  // row open.
  if (kind.tokensInInput && match.result() != TokenMatch::yes) {
    match.add(matchInputTokens(rows, needle));
  }
  return match.result();
}

// One entry the search kept, known by its table and row key until it is
// read whole.
struct Match {
  std::size_t kind;
  std::int64_t rowKey;
  GoldDateText date;
  // Read only for the entries whose place on the page their date leaves open.
  std::optional<UtcDateTime> updatedAt{};
  QString id{};
};

// The newest first order of the history: the date, then the last update,
// then the id; entries alike in all three keep their kinds' order.
bool isBefore(const Match& a, const Match& b) {
  const int byDate = a.date.compare(b.date);
  if (byDate != 0) return byDate > 0;
  if (*a.updatedAt != *b.updatedAt) return *b.updatedAt < *a.updatedAt;
  const int byId = QString::compare(a.id, b.id, Qt::CaseSensitive);
  if (byId != 0) return byId < 0;
  return a.kind < b.kind;
}

void checkPageArguments(const GoldTransactionHistoryQuery& query) {
  if (query.pageSize < 0) {
    throw ArgumentError(QStringLiteral("pageSize"), QStringLiteral("must not be negative"),
                        static_cast<long long>(query.pageSize));
  }
  if (query.pageOffset < 0) {
    throw ArgumentError(QStringLiteral("pageOffset"), QStringLiteral("must not be negative"),
                        static_cast<long long>(query.pageOffset));
  }
}

// The entries of the given rows of one kind, read whole, by row key.
std::map<std::int64_t, GoldTransactionHistoryEntry> readEntries(
    SqliteLocalStore& store, HistoryKind kind, const std::vector<std::int64_t>& rowKeys,
    const StoreScopeFilter& scope) {
  std::map<std::int64_t, GoldTransactionHistoryEntry> entries;
  if (rowKeys.empty()) return entries;
  const auto mapAll = [&](auto records, auto toEntry) {
    for (const auto& [rowKey, record] : records) entries.emplace(rowKey, toEntry(record));
  };
  switch (kind) {
    case HistoryKind::buying:
      mapAll(store.getGoldBuyingTransactionsByRowKeys(rowKeys, scope), goldHistoryEntryFromBuying);
      break;
    case HistoryKind::selling:
      mapAll(store.getGoldSellingTransactionsByRowKeys(rowKeys, scope),
             goldHistoryEntryFromSelling);
      break;
    case HistoryKind::accountMovement:
      mapAll(store.getGoldAccountMovementsByRowKeys(rowKeys, scope),
             goldHistoryEntryFromAccountMovement);
      break;
    case HistoryKind::expense:
      mapAll(store.getGoldExpensesByRowKeys(rowKeys, scope), goldHistoryEntryFromExpense);
      break;
    case HistoryKind::capitalMovement:
      mapAll(store.getGoldCapitalStatesByRowKeys(rowKeys, scope),
             goldHistoryEntryFromCapitalMovement);
      break;
  }
  return entries;
}

// The id and update time of the given rows of one table, read as the
// records read them.
void readOrderKeys(SqliteLocalStore& store, const KindTable& kind, const StoreScopeFilter& scope,
                   std::vector<Match*>& matches) {
  if (matches.empty()) return;
  std::vector<std::int64_t> rowKeys;
  for (const Match* match : matches) rowKeys.push_back(match->rowKey);
  const auto keys = gold_reads::readByRowKeys(store.connection(), "id, updated_at", kind.table,
                                              scope, rowKeys, [](const RecordRowReader& row) {
                                                return std::pair(row.requiredText("id"),
                                                                 row.requiredTime("updated_at"));
                                              });
  std::map<std::int64_t, const std::pair<QString, UtcDateTime>*> byKey;
  for (const auto& [rowKey, key] : keys) byKey.emplace(rowKey, &key);
  for (Match* match : matches) {
    const auto found = byKey.find(match->rowKey);
    if (found == byKey.end()) {
      throw StateError(QStringLiteral("A gold row changed while the history was read."));
    }
    match->id = found->second->first;
    match->updatedAt = found->second->second;
  }
}

}  // namespace

GoldTransactionHistoryService::GoldTransactionHistoryService(
    GoldTransactionDao transactionDao, GoldAccountMovementDao accountMovementDao,
    GoldExpenseCapitalDao expenseCapitalDao)
    : m_transactionDao(transactionDao),
      m_accountMovementDao(accountMovementDao),
      m_expenseCapitalDao(expenseCapitalDao) {}

namespace {

GoldTransactionHistoryPage searchPlainly(SqliteLocalStore& store,
                                         const GoldTransactionHistoryQuery& query,
                                         const StoreScopeFilter& scope) {
  Needle needle;
  needle.text = query.searchText ? trimText(*query.searchText).toLower() : QString();
  const QByteArray needleBytes = needle.text.toUtf8();
  needle.bytes =
      std::string_view(needleBytes.constData(), static_cast<std::size_t>(needleBytes.size()));
  needle.plain = std::all_of(needle.bytes.begin(), needle.bytes.end(), [](char c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
  });
  needle.inCash = gold_scan::matchKnownToken(QStringLiteral("CASH"), needle.bytes);
  const bool searching = !needle.bytes.empty();

  // The scope's rows, kind by kind: every one counts as scanned; the ones
  // the query asks for are kept.
  std::int64_t scanned = 0;
  std::vector<Match> matches;
  std::array<std::map<std::int64_t, GoldTransactionHistoryEntry>, kKinds> readWhole;
  for (std::size_t k = 0; k < kKinds; ++k) {
    const KindTable& kind = kindTables()[k];
    const TypeTokenMatches types(kind.kind, needle.bytes);
    std::vector<std::int64_t> unsure;
    ScanRows rows(store, scanSql(kind, scope, searching), scope);
    while (rows.step()) {
      ++scanned;
      if (!query.includeReversed && rows.flag(kReversed, kind.table)) continue;
      const TokenMatch match = searching ? matchRow(kind, types, rows, needle) : TokenMatch::yes;
      if (match == TokenMatch::unsure) {
        unsure.push_back(rows.integer(kRowKey));
      } else if (match == TokenMatch::yes) {
        matches.push_back(
            Match{.kind = k,
                  .rowKey = rows.integer(kRowKey),
                  .date = GoldDateText(gold_scan::trimmedText(rows, kDate, kind.table))});
      }
    }
    // Rows the stored bytes cannot judge are read whole and searched as entries.
    for (auto& [rowKey, entry] : readEntries(store, kind.kind, unsure, scope)) {
      if (!entry.matchesSearch(*query.searchText)) continue;
      matches.push_back(
          Match{.kind = k, .rowKey = rowKey, .date = GoldDateText(entry.eventDateText)});
      readWhole[k].emplace(rowKey, std::move(entry));
    }
  }

  GoldTransactionHistoryPage page;
  page.totalCount = static_cast<std::int64_t>(matches.size());
  page.performanceCheck = {.scannedRows = scanned, .rowBudget = query.rowBudget};
  const std::int64_t first = std::min(query.pageOffset, page.totalCount);
  const std::int64_t last = first + std::min(query.pageSize, page.totalCount - first);
  page.hasMore = last < page.totalCount;
  if (first == last) return page;

  // The entries up to the end of the page are those newer than the date at
  // its last place, and some of those as new as it: only they need their
  // update time and id to be ordered.
  const auto newerDate = [](const Match& a, const Match& b) { return a.date.compare(b.date) > 0; };
  std::nth_element(matches.begin(), matches.begin() + (last - 1), matches.end(), newerDate);
  const GoldDateText boundary = matches[static_cast<std::size_t>(last - 1)].date;
  const auto candidatesEnd = std::partition(matches.begin(), matches.end(), [&](const Match& m) {
    return m.date.compare(boundary) >= 0;
  });
  std::array<std::vector<Match*>, kKinds> byKind;
  for (auto it = matches.begin(); it != candidatesEnd; ++it) byKind[it->kind].push_back(&*it);
  for (std::size_t k = 0; k < kKinds; ++k) readOrderKeys(store, kindTables()[k], scope, byKind[k]);
  std::sort(matches.begin(), candidatesEnd, isBefore);

  // The page's rows, read whole.
  std::array<std::vector<std::int64_t>, kKinds> pageKeys;
  for (std::int64_t i = first; i < last; ++i) {
    const Match& match = matches[static_cast<std::size_t>(i)];
    if (!readWhole[match.kind].contains(match.rowKey)) pageKeys[match.kind].push_back(match.rowKey);
  }
  for (std::size_t k = 0; k < kKinds; ++k) {
    readWhole[k].merge(readEntries(store, kindTables()[k].kind, pageKeys[k], scope));
  }
  for (std::int64_t i = first; i < last; ++i) {
    const Match& match = matches[static_cast<std::size_t>(i)];
    const auto found = readWhole[match.kind].find(match.rowKey);
    if (found == readWhole[match.kind].end()) {
      throw StateError(QStringLiteral("A gold row changed while the history was read."));
    }
    page.rows.push_back(std::move(found->second));
  }
  return page;
}

// ---- From the figures ----

using gold_figures::EntryRef;
using FigureKind = gold_figures::Kind;

constexpr std::array<FigureKind, kKinds> kHistoryKinds = {
    FigureKind::buying, FigureKind::selling, FigureKind::accountMovement, FigureKind::expense,
    FigureKind::capitalState};

std::size_t indexOfKind(FigureKind kind) { return static_cast<std::size_t>(kind); }

// The dated entries of one kind, type and reversal, newest first: the
// first `limit` and every one as new (date and update) as the last of them.
void readStream(SqliteLocalStore& store, const StoreScopeFilter& scope, FigureKind kind, int type,
                bool reversed, std::int64_t limit, std::vector<EntryRef>& out) {
  if (limit <= 0) return;
  const std::string sql = gold_reads::selectSql(
      gold_figures::kEntryRefSelect, "gold_ledger_entries", scope,
      "kind = ?5 AND type_index = ?6 AND is_reversed = ?7 AND date_key IS NOT NULL",
      "date_key DESC, updated_key DESC");
  std::int64_t read = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> last;
  gold_figures::forEachEntry(
      store, sql, scope,
      [&](RecordRowBinder& binder) {
        binder.integer(static_cast<std::int64_t>(kind)).integer(type).flag(reversed);
      },
      [&](EntryRef entry, SQLite::Statement&) {
        const std::pair<std::int64_t, std::int64_t> key(*entry.dateKey, entry.updatedKey);
        if (read >= limit && key != *last) return false;
        last = key;
        ++read;
        out.push_back(std::move(entry));
        return true;
      });
}

std::int64_t countDated(SqliteLocalStore& store, const StoreScopeFilter& scope, FigureKind kind,
                        int type, bool reversed) {
  const std::string sql = gold_reads::selectSql(
      "count(*)", "gold_ledger_entries", scope,
      "kind = ?5 AND type_index = ?6 AND is_reversed = ?7 AND date_key IS NOT NULL", "1");
  SQLite::Statement& count = store.cachedStatement(sql);
  RecordRowBinder(count)
      .scope(scope)
      .integer(static_cast<std::int64_t>(kind))
      .integer(type)
      .flag(reversed);
  const std::int64_t found = count.executeStep() ? count.getColumn(0).getInt64() : 0;
  count.reset();
  count.clearBindings();
  return found;
}

// The needle's distinct trigrams, each as a quoted term of the index's
// query language.
std::vector<QString> trigramTermsOf(const QString& needle) {
  const QList<uint> points = needle.toUcs4();
  std::vector<QString> terms;
  for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
    QString trigram =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
    QString term = QLatin1Char('"') + trigram.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
    if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(term);
  }
  return terms;
}

// The query of the index: the rarest of the needle's trigrams (each found
// in fewer than a few thousand entries), or all of them when none is rare.
// Every entry holding the needle holds all its trigrams; the entries found
// are checked against the needle itself.
QString trigramQuery(SqliteLocalStore& store, const std::vector<QString>& terms) {
  constexpr std::int64_t kCommon = 4096;
  constexpr std::size_t kTerms = 3;
  SQLite::Statement& probe = store.cachedStatement(
      "SELECT count(*) FROM (SELECT rowid FROM gold_ledger_entry_search WHERE "
      "gold_ledger_entry_search MATCH ?1 LIMIT 4096)");
  std::vector<std::pair<std::int64_t, QString>> counted;
  for (const QString& term : terms) {
    RecordRowBinder(probe).text(term);
    const std::int64_t found = probe.executeStep() ? probe.getColumn(0).getInt64() : 0;
    probe.reset();
    probe.clearBindings();
    counted.emplace_back(found, term);
  }
  std::stable_sort(counted.begin(), counted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList chosen;
  for (const auto& [found, term] : counted) {
    if (found >= kCommon && !chosen.isEmpty()) break;
    if (chosen.size() >= static_cast<qsizetype>(kTerms) && found >= kCommon) break;
    chosen.append(term);
    if (found < kCommon && chosen.size() >= static_cast<qsizetype>(kTerms)) break;
  }
  if (chosen.isEmpty() || counted.front().first >= kCommon) {
    chosen.clear();
    for (const auto& [found, term] : counted) chosen.append(term);
  }
  return chosen.join(QStringLiteral(" AND "));
}

// The history entries (reversed ones only when asked) whose own texts hold
// the needle, of the types whose tokens do not.
std::vector<EntryRef> textMatches(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                  const QString& needle, bool includeReversed,
                                  const std::array<std::vector<bool>, kKinds>& typeMatched) {
  const std::vector<QString> terms = trigramTermsOf(needle);
  const std::string select =
      std::string(gold_figures::kEntryRefSelect) + ", gold_ledger_entries.search_text";
  std::string sql;
  QString query;
  if (!terms.empty()) {
    query = trigramQuery(store, terms);
    sql = gold_reads::selectSql(
        select,
        // The index's matches lead; each is then found by its entry number.
        "gold_ledger_entry_search CROSS JOIN gold_ledger_entries ON entry_id = "
        "gold_ledger_entry_search.rowid",
        scope, "gold_ledger_entry_search MATCH ?5 AND kind < 5 AND (?6 = 1 OR is_reversed = 0)",
        "entry_id");
  } else {
    sql = gold_reads::selectSql(select, "gold_ledger_entries", scope,
                                "?5 IS NULL AND kind < 5 AND (?6 = 1 OR is_reversed = 0)",
                                "entry_id");
  }
  constexpr int kSearchText = 14;
  std::vector<EntryRef> found;
  gold_figures::forEachEntry(
      store, sql, scope,
      [&](RecordRowBinder& binder) {
        if (terms.empty()) {
          binder.null();
        } else {
          binder.text(query);
        }
        binder.flag(includeReversed);
      },
      [&](EntryRef entry, SQLite::Statement& row) {
        const auto& matched = typeMatched[indexOfKind(entry.kind)];
        if (matched[static_cast<std::size_t>(entry.typeIndex)]) return true;
        const SQLite::Column text = row.getColumn(kSearchText);
        if (QString::fromUtf8(text.getText(), text.getBytes()).contains(needle)) {
          found.push_back(std::move(entry));
        }
        return true;
      });
  return found;
}

// One entry of the page's candidates, with its date read when the page
// mixes dated entries with undated ones.
struct Candidate {
  EntryRef entry;
  std::optional<GoldDateText> date{};
};

bool candidateBefore(const Candidate& a, const Candidate& b) {
  int byDate = 0;
  if (a.entry.dateKey && b.entry.dateKey) {
    byDate =
        *a.entry.dateKey < *b.entry.dateKey ? -1 : (*b.entry.dateKey < *a.entry.dateKey ? 1 : 0);
  } else {
    byDate = a.date->compare(*b.date);
  }
  if (byDate != 0) return byDate > 0;
  if (a.entry.updatedKey != b.entry.updatedKey) return a.entry.updatedKey > b.entry.updatedKey;
  const int byId = QString::compare(a.entry.recordId, b.entry.recordId, Qt::CaseSensitive);
  if (byId != 0) return byId < 0;
  return a.entry.kind < b.entry.kind;
}

// The entries of the given rows of one kind, read whole, by record id.
std::map<QString, GoldTransactionHistoryEntry> readEntriesByIds(SqliteLocalStore& store,
                                                                const gold_figures::KindTable& kind,
                                                                const std::vector<QString>& ids,
                                                                const StoreScopeFilter& scope) {
  std::map<QString, GoldTransactionHistoryEntry> entries;
  if (ids.empty()) return entries;
  JsonMap list = JsonMap::array();
  for (const QString& id : ids) list.push_back(json::text(id));
  std::map<std::int64_t, QString> idOfRow;
  {
    ScanRows rows(store, std::string("SELECT rowid, id FROM ") + kind.table +
                             " WHERE id IN (SELECT value FROM json_each(?1))");
    rows.bindText(1, json::encode(list));
    while (rows.step()) idOfRow.emplace(rows.integer(0), rows.requiredText(1, kind.table));
  }
  std::vector<std::int64_t> rowKeys;
  for (const auto& [rowKey, id] : idOfRow) rowKeys.push_back(rowKey);
  const auto historyKind = static_cast<GoldTransactionHistoryEntryKind>(kind.kind);
  for (auto& [rowKey, entry] : readEntries(store, historyKind, rowKeys, scope)) {
    entries.emplace(idOfRow.at(rowKey), std::move(entry));
  }
  return entries;
}

GoldTransactionHistoryPage searchFromFigures(SqliteLocalStore& store,
                                             const GoldTransactionHistoryQuery& query,
                                             const StoreScopeFilter& scope, const QString& needle) {
  using gold_figures::DayCount;
  using gold_figures::DayFigures;
  const DayFigures totals = gold_figures::scopeTotals(store, scope);
  const auto count = [&](DayCount column) {
    return totals.counts[static_cast<std::size_t>(column)];
  };
  GoldTransactionHistoryPage page;
  page.performanceCheck = {
      .scannedRows = count(gold_figures::buyingCount) + count(gold_figures::buyingReversedCount) +
                     count(gold_figures::sellingCount) + count(gold_figures::sellingReversedCount) +
                     count(gold_figures::movementCount) +
                     count(gold_figures::movementReversedCount) +
                     count(gold_figures::expenseCount) + count(gold_figures::expenseReversedCount) +
                     count(gold_figures::capitalStateCount),
      .rowBudget = query.rowBudget};
  const std::int64_t limit =
      query.pageSize > std::numeric_limits<std::int64_t>::max() - query.pageOffset
          ? std::numeric_limits<std::int64_t>::max()
          : query.pageOffset + query.pageSize;
  std::vector<bool> reversals = {false};
  if (query.includeReversed) reversals.push_back(true);
  const auto wanted = [&](const EntryRef& entry) {
    return query.includeReversed || !entry.reversed;
  };

  std::vector<EntryRef> candidates;
  std::int64_t total = 0;
  std::array<std::vector<EntryRef>, kKinds> undated;
  for (std::size_t k = 0; k < kKinds; ++k) {
    for (EntryRef& entry : gold_figures::undatedEntries(store, scope, kHistoryKinds[k])) {
      if (wanted(entry)) undated[k].push_back(std::move(entry));
    }
  }
  if (needle.isEmpty()) {
    total = count(gold_figures::buyingCount) + count(gold_figures::sellingCount) +
            count(gold_figures::movementCount) + count(gold_figures::expenseCount) +
            count(gold_figures::capitalStateCount);
    if (query.includeReversed) {
      total +=
          count(gold_figures::buyingReversedCount) + count(gold_figures::sellingReversedCount) +
          count(gold_figures::movementReversedCount) + count(gold_figures::expenseReversedCount);
    }
    for (std::size_t k = 0; k < kKinds; ++k) {
      for (int type = 0; type < gold_figures::typeCount(kHistoryKinds[k]); ++type) {
        for (const bool reversed : reversals) {
          readStream(store, scope, kHistoryKinds[k], type, reversed, limit, candidates);
        }
      }
      candidates.insert(candidates.end(), undated[k].begin(), undated[k].end());
    }
  } else {
    std::array<std::vector<bool>, kKinds> typeMatched;
    for (std::size_t k = 0; k < kKinds; ++k) {
      for (int type = 0; type < gold_figures::typeCount(kHistoryKinds[k]); ++type) {
        bool matched = false;
        for (const QString& token : gold_figures::typeTokens(kHistoryKinds[k], type)) {
          matched = matched || token.toLower().contains(needle);
        }
        typeMatched[k].push_back(matched);
        if (!matched) continue;
        for (const bool reversed : reversals) {
          total += countDated(store, scope, kHistoryKinds[k], type, reversed);
          readStream(store, scope, kHistoryKinds[k], type, reversed, limit, candidates);
        }
        for (const EntryRef& entry : undated[k]) {
          if (entry.typeIndex != type) continue;
          ++total;
          candidates.push_back(entry);
        }
      }
    }
    std::vector<EntryRef> texts =
        textMatches(store, scope, needle, query.includeReversed, typeMatched);
    total += static_cast<std::int64_t>(texts.size());
    candidates.insert(candidates.end(), std::make_move_iterator(texts.begin()),
                      std::make_move_iterator(texts.end()));
  }

  page.totalCount = total;
  const std::int64_t first = std::min(query.pageOffset, total);
  const std::int64_t last = first + std::min(query.pageSize, total - first);
  page.hasMore = last < total;
  if (first == last) return page;

  std::vector<Candidate> ordered;
  ordered.reserve(candidates.size());
  const bool mixed = std::any_of(candidates.begin(), candidates.end(),
                                 [](const EntryRef& entry) { return !entry.dateKey; });
  for (EntryRef& entry : candidates) {
    Candidate candidate{.entry = std::move(entry)};
    if (mixed) candidate.date = GoldDateText(trimText(candidate.entry.dateText));
    ordered.push_back(std::move(candidate));
  }
  const auto end =
      ordered.begin() + std::min<std::int64_t>(last, static_cast<std::int64_t>(ordered.size()));
  std::partial_sort(ordered.begin(), end, ordered.end(), candidateBefore);
  if (end - ordered.begin() < last) {
    throw StateError(QStringLiteral("A gold row changed while the history was read."));
  }

  std::array<std::vector<QString>, kKinds> pageIds;
  for (std::int64_t i = first; i < last; ++i) {
    const EntryRef& entry = ordered[static_cast<std::size_t>(i)].entry;
    pageIds[indexOfKind(entry.kind)].push_back(entry.recordId);
  }
  std::array<std::map<QString, GoldTransactionHistoryEntry>, kKinds> read;
  for (std::size_t k = 0; k < kKinds; ++k) {
    read[k] = readEntriesByIds(store, gold_figures::kindTables()[k], pageIds[k], scope);
  }
  for (std::int64_t i = first; i < last; ++i) {
    const EntryRef& entry = ordered[static_cast<std::size_t>(i)].entry;
    auto& ofKind = read[indexOfKind(entry.kind)];
    const auto found = ofKind.find(entry.recordId);
    if (found == ofKind.end()) {
      throw StateError(QStringLiteral("A gold row changed while the history was read."));
    }
    page.rows.push_back(found->second);
  }
  return page;
}

}  // namespace

GoldTransactionHistoryPage GoldTransactionHistoryService::searchTransactionHistoryPage(
    const GoldTransactionHistoryQuery& query) const {
  validateGoldHistoryScope(query.tenantId, query.storeId);
  checkPageArguments(query);
  const StoreScopeFilter scope{query.tenantId, query.storeId, query.branchId, query.deviceId};
  SqliteLocalStore& store = m_transactionDao.store();
  const QString needle = query.searchText ? trimText(*query.searchText).toLower() : QString();
  // A needle holding the texts' own separator (or a NUL) is left to the
  // plain pass, which looks in each text apart.
  const bool plainNeedle = !needle.contains(QChar(gold_figures::kSearchTokenSeparator)) &&
                           !needle.contains(QChar(u'\0'));
  if (plainNeedle &&
      gold_figures::usable(store, {gold_figures::Kind::buying, gold_figures::Kind::selling,
                                   gold_figures::Kind::accountMovement, gold_figures::Kind::expense,
                                   gold_figures::Kind::capitalState})) {
    return searchFromFigures(store, query, scope, needle);
  }
  return searchPlainly(store, query, scope);
}

GoldReceiptReprintFromHistoryReadModel
GoldTransactionHistoryService::buildReceiptReprintFromHistory(
    const GoldReceiptReprintFromHistoryCommand& command, const GoldTransactionHistoryEntry& entry,
    const GoldPermissionDecision& permissionDecision,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputDescriptors,
    const std::optional<AuditEvent>& auditEvent) const {
  return GoldReceiptReprintFromHistoryReadModel::fromEntry(command, entry, permissionDecision,
                                                           outputDescriptors, auditEvent);
}

}  // namespace velmorant
