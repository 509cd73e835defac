#pragma once

// The figures every gold write keeps beside its row, in the same immediate
// transaction as the row, its audit event and its sync tasks, so that the
// history, the party accounts and the whole-ledger summaries answer from
// them instead of reading the whole ledger on every call:
//
// - one entry per gold row (gold_ledger_entries): its kind and type, the
//   date it was entered for as a key in microseconds when the text is in
//   the system's own date-time form, its update time, reversal, party, the
//   balance after it and the lower-cased texts a history search looks in
//   (found through the trigram index gold_ledger_entry_search);
// - per scope and business day, the counts and exact sums of the rows of
//   that day (gold_ledger_day_figures);
// - per scope, party side and party code, the party's trade count, its
//   payment and debit totals and its latest dated events
//   (gold_ledger_party_figures).
//
// A date text in another form (typed by hand, without a zone, ...) is not
// ordered by the figures: the reads judge the rows that carry one the plain
// way, as they come, and merge them with what the figures give.
//
// The figures are trusted only while they are known to be complete: their
// state row says they were built by this version, and every gold table's
// last row has its entry. A row written any other way (an earlier build, a
// repair by hand) is seen at the next write or read, which stops trusting
// them; the reads then take the plain pass, and the next start makes the
// figures again (SqliteLocalStore::rebuildGoldLedgerFigures).

#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_ledger_scan.h"
#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/store/store_scope_filter.h"

#include "core_domain/utc_date_time.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace velmorant {

class RecordRowBinder;
class RecordRowReader;
class SqliteLocalStore;

// Whether a file's figures can serve the reads as they are.
enum class GoldLedgerFiguresStatus : int { current, needsRebuild };

namespace gold_figures {

// The kinds of gold row, by table. The first five are the history's kinds,
// in its order; capital details rows are counted but are no history entry
// (a capital write's entry is its state row).
enum class Kind : int {
  buying = 0,
  selling = 1,
  accountMovement = 2,
  expense = 3,
  capitalState = 4,
  capitalDetails = 5,
};
inline constexpr int kKindCount = 6;
inline constexpr int kHistoryKindCount = 5;

struct KindTable {
  Kind kind;
  const char* table;
  // The date text the row was entered for, its update time and its party
  // code (none for kinds without a party).
  const char* dateColumn;
  const char* codeColumn;
};
const std::array<KindTable, kKindCount>& kindTables();
const KindTable& tableOf(Kind kind);

// The number of types of a kind (expenses have one).
int typeCount(Kind kind);
// The texts every history entry of this kind and type carries as search
// tokens, whatever the record (its type's names and tables, the kind's
// fixed words); the entries' own texts leave them out.
const QStringList& typeTokens(Kind kind, int typeIndex);

enum class PartySide : int { customer = 0, supplier = 1 };

// The microseconds of a date text in the system's own written form (what
// UtcDateTime::toIsoString writes); none for any other text, which only the
// plain comparison of GoldDateText may order.
std::optional<std::int64_t> dateKeyOf(const QString& text);

// Lower-cased as SQLite's lower() does it (ASCII letters only): the party
// codes of the accounts, as the per-party reads compare them.
std::string asciiLower(const QString& text);

// The four ids of a scope as one key.
std::string scopeKey(const QString& tenantId, const QString& storeId,
                     const std::optional<QString>& branchId,
                     const std::optional<QString>& deviceId);

// ---- The figures of a business day (and, added up, of a scope) ----

enum DayCount : int {
  buyingCount,
  buyingReversedCount,
  sellingCount,
  sellingReversedCount,
  movementCount,
  movementReversedCount,
  movementSnapshotCount,
  expenseCount,
  expenseReversedCount,
  capitalStateCount,
  capitalMovementCount,
  capitalMovementReversedCount,
  // Of every expense and capital details row, reversed ones too: those that
  // carry their write's audit data (idempotency key, audit intent, business
  // date and side-effect envelope set), those whose three texts are also
  // not blank, and the capital rows by type. The expense and capital tabs
  // count them over every row they list.
  expenseProtectedCount,
  expenseAuditedCount,
  capitalOpeningCount,
  capitalAdditionCount,
  capitalWithdrawalCount,
  capitalProtectedCount,
  capitalAuditedCount,
  kDayCountColumns
};
enum DayAmount : int {
  buyingGrossWeightGrams,
  buyingAmount,
  buyingTransferOrPayment,
  sellingGrossWeightGrams,
  sellingAmount,
  sellingTransferOrPayment,
  movementPaymentValue,
  movementDebitValue,
  expenseAmount,
  capitalAdditionTotal,
  capitalDeductionTotal,
  kDayAmountColumns
};

// Counts and exact sums of rows that are not reversed, and the counts of
// the reversed ones; one business day's, or a scope's added up.
struct DayFigures {
  std::array<std::int64_t, kDayCountColumns> counts{};
  std::array<GoldExactAmount, kDayAmountColumns> amounts{};

  DayFigures& operator+=(const DayFigures& other);
  friend bool operator==(const DayFigures&, const DayFigures&) = default;
};
const std::array<const char*, kDayCountColumns>& dayCountColumnNames();
const std::array<const char*, kDayAmountColumns>& dayAmountColumnNames();

// ---- The figures of one row ----

// A row's latest-event key: the newest by its date key, and among equally
// new ones the first in the read order of its table (newest update text
// first, then the lower row key).
struct DatedEvent {
  std::int64_t dateKey = 0;
  QString updatedAtText{};
  std::int64_t rowKey = 0;
  // The exact text of the balance after the event.
  std::string balanceText{};

  // True when this event comes before `other` in a walk that keeps the
  // first newest.
  bool isBefore(const DatedEvent& other) const;
  friend bool operator==(const DatedEvent&, const DatedEvent&) = default;
};

// The account of one party side and code.
struct PartyFigures {
  std::int64_t tradeCount = 0;
  GoldExactAmount paymentTotal{};
  GoldExactAmount debitTotal{};
  // Events whose date text is not in the system's form.
  std::int64_t undatedEventCount = 0;
  std::optional<DatedEvent> latestTrade{};
  std::optional<DatedEvent> latestMovement{};

  PartyFigures& operator+=(const PartyFigures& other);
  friend bool operator==(const PartyFigures&, const PartyFigures&) = default;
};

// The stored columns of a row that its figures take as they are stored.
struct StoredRow {
  std::int64_t rowKey = 0;
  QString dateText{};
  QString updatedAtText{};
  QString partyCode{};
};

struct RowFigures {
  Kind kind = Kind::buying;
  StoredRow stored{};
  QString recordId{};
  QString tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  int typeIndex = 0;
  std::optional<std::int64_t> dateKey{};
  std::int64_t updatedKey = 0;
  bool reversed = false;
  bool hasSnapshot = false;
  std::optional<PartySide> partySide{};
  std::string partyKey{};
  std::optional<double> balanceAfter{};
  QString businessDay{};
  // The history entry's own search tokens, lower-cased, joined by U+001F.
  QString searchText{};
  DayFigures day{};
  // What the row adds to its party's account (trade count, totals).
  PartyFigures party{};
};

// The figures of a row as it is stored: the record as its read gives it
// back, and the stored texts of its date, update time and party code.
RowFigures figuresOf(const GoldBuyingTransactionLocalRecord& record, const StoredRow& stored);
RowFigures figuresOf(const GoldSellingTransactionLocalRecord& record, const StoredRow& stored);
RowFigures figuresOf(const GoldAccountMovementLocalRecord& record, const StoredRow& stored);
RowFigures figuresOf(const GoldExpenseLocalRecord& record, const StoredRow& stored);
// A capital write's state row (read back without write metadata) or its
// capital details row.
RowFigures capitalStateFiguresOf(const GoldCapitalMovementLocalRecord& record,
                                 const StoredRow& stored);
RowFigures capitalDetailsFiguresOf(const GoldCapitalMovementLocalRecord& record,
                                   const StoredRow& stored);

// The rows of a gold table after the row key `after` (at most `limit`, by
// row key, of every scope), each read as its record read gives it back,
// with its stored texts: what a rebuild reads, on the store's connection or
// on a reading connection of its own to the same file. A row the records
// refuse to read fails the whole call, as the record reads do.
template <typename Record>
using RecordsWithStoredTexts = std::vector<std::pair<Record, StoredRow>>;
RecordsWithStoredTexts<GoldBuyingTransactionLocalRecord> buyingRowsAfter(SQLite::Database& db,
                                                                         std::int64_t after,
                                                                         int limit);
RecordsWithStoredTexts<GoldSellingTransactionLocalRecord> sellingRowsAfter(SQLite::Database& db,
                                                                           std::int64_t after,
                                                                           int limit);
RecordsWithStoredTexts<GoldAccountMovementLocalRecord> movementRowsAfter(SQLite::Database& db,
                                                                         std::int64_t after,
                                                                         int limit);
RecordsWithStoredTexts<GoldExpenseLocalRecord> expenseRowsAfter(SQLite::Database& db,
                                                                std::int64_t after, int limit);
RecordsWithStoredTexts<GoldCapitalMovementLocalRecord> capitalStateRowsAfter(SQLite::Database& db,
                                                                             std::int64_t after,
                                                                             int limit);
RecordsWithStoredTexts<GoldCapitalMovementLocalRecord> capitalDetailsRowsAfter(SQLite::Database& db,
                                                                               std::int64_t after,
                                                                               int limit);
// The stored texts of a row a read has at hand.
StoredRow storedRowOf(const RecordRowReader& row, std::int64_t rowKey, const char* dateColumn,
                      const char* codeColumn);

// The separator of the search tokens in RowFigures::searchText.
inline constexpr char16_t kSearchTokenSeparator = u'\x1f';

// ---- Writes (inside the write's transaction) ----

// Called before a row of `kind` is inserted: true when the figures are
// current and follow the table, so the row's figures are to be recorded
// after it; otherwise the figures are marked as needing a rebuild (when
// they were current) and false.
bool beginRowWrite(SqliteLocalStore& store, Kind kind);
// Records the figures of the row just inserted.
void recordRow(SqliteLocalStore& store, const RowFigures& figures);

// ---- Reads ----

// Whether the figures answer for rows of these kinds: current, following
// every gold table, and none of the kinds holding a row the rebuild could
// not read.
bool usable(SqliteLocalStore& store, std::initializer_list<Kind> kinds);

// The day figures of the scope (the rows whose ids the filter keeps), by
// business day.
std::vector<std::pair<QString, DayFigures>> dayFigures(SqliteLocalStore& store,
                                                       const StoreScopeFilter& scope);
// Those of every day added up.
DayFigures scopeTotals(SqliteLocalStore& store, const StoreScopeFilter& scope);

// The accounts of one side of the scope, by party key (the scope's rows of
// each key added up).
std::vector<std::pair<std::string, PartyFigures>> partyFigures(
    SqliteLocalStore& store, const StoreScopeFilter& scope, PartySide side,
    const std::string* onlyKey = nullptr);

// One entry as the reads order it.
struct EntryRef {
  std::int64_t entryId = 0;
  Kind kind = Kind::buying;
  std::int64_t rowKey = 0;
  QString recordId{};
  int typeIndex = 0;
  // The date text as stored: the system's form of the key, or the text.
  QString dateText{};
  std::optional<std::int64_t> dateKey{};
  std::int64_t updatedKey = 0;
  QString updatedAtText{};
  bool reversed = false;
  bool hasSnapshot = false;
  std::optional<PartySide> partySide{};
  std::string partyKey{};
  std::optional<QString> balanceText{};
};

// The entries of a kind whose date text is not in the system's form, of the
// scope (reversed ones included).
std::vector<EntryRef> undatedEntries(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                     Kind kind);
// The newest dated entries of a kind (of every type) that are not reversed
// (and carry a gold snapshot, when asked): those with the greatest date key,
// in no particular order.
std::vector<EntryRef> newestDatedEntries(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                         Kind kind, bool snapshotsOnly = false);

// The entries of a kind whose date could be the newest of the scope's rows
// that are not reversed (and carry a gold snapshot, when asked): the newest
// dated ones and every undated one.
std::vector<EntryRef> latestCandidates(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                       Kind kind, bool snapshotsOnly = false);

// The first newest of `entries` by their date texts (GoldDateText), and
// among equally new ones the first in their table's read order (date text,
// then update text, newest first, then the lower row key): what a walk
// over every row of the table keeps, when the entries are its
// latestCandidates. The keys live in `arena`.
struct Newest {
  gold_scan::FirstNewest first{};
  std::optional<EntryRef> entry{};
};
Newest newestOf(const std::vector<EntryRef>& entries, std::string& arena);

// The select list of an EntryRef (columns of gold_ledger_entries), and the
// EntryRef of a statement's row whose columns begin with it.
extern const char* const kEntryRefSelect;
EntryRef entryRefOf(SQLite::Statement& row);
// Runs a kept select whose columns begin with kEntryRefSelect: the scope
// bound to ?1 to ?4, `bindMore` from ?5 on; `keep(entry, row)` for each row
// until it gives false.
void forEachEntry(SqliteLocalStore& store, const std::string& sql, const StoreScopeFilter& scope,
                  const std::function<void(RecordRowBinder&)>& bindMore,
                  const std::function<bool(EntryRef entry, SQLite::Statement& row)>& keep);

// The rows of the figures tables, as recordRow and the rebuild write them:
// an entry (and, unless a rebuild fills the search index at its end, its
// search text); a day's and a party's figures as they now stand.
void writeEntry(SqliteLocalStore& store, const RowFigures& figures, bool withSearchText = true);
void writeDay(SqliteLocalStore& store, const std::string& scope, const QString& businessDay,
              const QString& tenantId, const QString& storeId,
              const std::optional<QString>& branchId, const std::optional<QString>& deviceId,
              const DayFigures& day);
void writeParty(SqliteLocalStore& store, const std::string& scope, PartySide side,
                const std::string& partyKey, const QString& tenantId, const QString& storeId,
                const std::optional<QString>& branchId, const std::optional<QString>& deviceId,
                const PartyFigures& party);

// ---- Status and rebuild ----

GoldLedgerFiguresStatus status(SqliteLocalStore& store);

// Makes the figures of every gold row again, in one immediate transaction,
// reporting (rows done, rows in all) as it goes. A row the records refuse
// to read is left out and its kind marked, so that the reads of that kind
// keep taking the plain pass (which fails on it as it always did). An error
// of SQLite itself (a read or write the disk refused) ends the rebuild: it
// is rolled back, the figures stay as they were, and the next start makes
// them again.
void rebuild(SqliteLocalStore& store,
             const std::function<void(std::int64_t done, std::int64_t total)>& progress);

}  // namespace gold_figures

}  // namespace velmorant
