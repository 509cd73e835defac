/*
 * Turns each saved gold record into an entry, a share of its day's sums and a share of its party's
 * account, and answers reads from those stored results. A write first asks beginRowWrite whether
 * the figures can still be kept up, then builds a RowFigures and passes it to recordRow, which
 * adds the entry and rewrites the two totals. Reads ask usable or status first, then step day,
 * party or entry rows within a scope. The single state row links both sides: once it is marked not
 * current, writes and reads alike decline the figures.
 */
#include "data_local/gold/gold_ledger_figures.h"

#include "data_local/gold/gold_ledger_figure_schema.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_report_summary_helpers.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>

namespace velmorant::gold_figures {

namespace {

// The position found here is stored as type_index and later used to pick type tokens and to step
// through the types. Reordering one of the type arrays therefore changes what stored numbers mean,
// and calls for a new kGoldLedgerFiguresVersion. A type that is not in the array gets 0.
template <typename Type, std::size_t N>
int indexOf(const std::array<Type, N>& types, Type type) {
  for (std::size_t i = 0; i < N; ++i) {
    if (types[i] == type) return static_cast<int>(i);
  }
  return 0;
}

// searchTextOf compares tokens exactly, so the fixed tokens are made by the history's own token
// function and not put together by hand.
QStringList nonBlank(std::initializer_list<std::optional<QString>> values) {
  return goldHistorySearchTokens(values);
}

// Balances pass through GoldExactAmount so that the entry and the party's latest event store the
// same text for the same number.
std::string balanceTextOf(double value) { return GoldExactAmount::ofDouble(value).toText(); }

// Whether a saved row carries its write's audit data: its idempotency key,
// audit intent, business date and side-effect envelope are set; and whether
// none of the three texts is blank either.
template <typename Record>
bool carriesAuditData(const Record& record) {
  // Only presence counts here. A record whose idempotency key holds nothing but spaces still
  // carries audit data, while carriesFilledAuditData turns it down; a record accepted there is
  // accepted here too.
  return record.idempotencyKey && record.auditIntentId && record.businessDate &&
         record.sideEffectEnvelope;
}

bool isFilledFigureText(const std::optional<QString>& text) {
  return text && !text->trimmed().isEmpty();
}

template <typename Record>
bool carriesFilledAuditData(const Record& record) {
  return isFilledFigureText(record.idempotencyKey) && isFilledFigureText(record.auditIntentId) &&
         isFilledFigureText(record.businessDate) && record.sideEffectEnvelope.has_value();
}

// What every row takes from its record and its stored texts.
template <typename Record>
RowFigures baseOf(Kind kind, const Record& record, const StoredRow& stored) {
  RowFigures figures;
  figures.kind = kind;
  figures.stored = stored;
  figures.recordId = record.id;
  figures.tenantId = record.tenantId;
  figures.storeId = record.storeId;
  figures.branchId = record.branchId;
  figures.deviceId = record.deviceId;
  // The key comes from the text as stored and not from the parsed record, since reads must be able
  // to give back that very text. It stays empty when dateKeyOf cannot promise this, and the entry
  // then counts as undated.
  figures.dateKey = dateKeyOf(stored.dateText);
  figures.updatedKey = record.updatedAt.microsecondsSinceEpoch();
  figures.reversed = record.isReversed;
  return figures;
}

// The history entry's tokens that are not its type's own, lower-cased.
QString searchTextOf(const GoldTransactionHistoryEntry& entry, Kind kind, int typeIndex) {
  // The type's own tokens are left out because type_index already leads to them through
  // typeTokens, and storing them would repeat the same words in every row. The comparison runs
  // before lower-casing, so a token that differs from a fixed one only in case is kept.
  const QStringList& fixed = typeTokens(kind, typeIndex);
  QString text;
  for (const QString& token : entry.searchTokens) {
    if (fixed.contains(token)) continue;
    if (!text.isEmpty()) text += QChar(kSearchTokenSeparator);
    text += token;
  }
  // Lower-casing goes character by character: the joined tokens lower-cased
  // are the tokens lower-cased, joined.
  return text.toLower();
}

// A dated event of the row for its party's account; an undated one counted.
void addPartyEvent(RowFigures& figures, bool trade, double balanceAfter) {
  // Without a date key the event cannot be ranked against others, so its balance is not offered as
  // the latest. The count lets a reader see that the account's latest events do not take such rows
  // into account.
  if (!figures.dateKey) {
    figures.party.undatedEventCount = 1;
    return;
  }
  DatedEvent event{.dateKey = *figures.dateKey,
                   .updatedAtText = figures.stored.updatedAtText,
                   .rowKey = figures.stored.rowKey,
                   .balanceText = balanceTextOf(balanceAfter)};
  (trade ? figures.party.latestTrade : figures.party.latestMovement) = std::move(event);
}

template <typename Record>
RowFigures tradeFiguresOf(Kind kind, const Record& record, const StoredRow& stored, int typeIndex,
                          PartySide side, double balanceAfter,
                          const GoldTransactionHistoryEntry& entry) {
  const auto& input = record.draft.input();
  RowFigures figures = baseOf(kind, record, stored);
  figures.typeIndex = typeIndex;
  // Every buying row is marked as having a snapshot and no selling row is, whatever the record
  // holds. Account movements decide this from their own input.
  figures.hasSnapshot = kind == Kind::buying;
  figures.partySide = side;
  // The key is folded here once, so codes such as "AB1" and "ab1" share one account. A lookup by
  // key has to fold its text in the same way.
  figures.partyKey = asciiLower(stored.partyCode);
  figures.balanceAfter = balanceAfter;
  figures.businessDay =
      gold_summary::recordBusinessDate(record.businessDate, input.transactionAtText());
  figures.searchText = searchTextOf(entry, kind, typeIndex);
  const bool buying = kind == Kind::buying;
  // A reversed trade adds only to the reversed count of its day. Its weight and amounts stay at
  // zero, so the day's sums cover the trades that still stand.
  if (record.isReversed) {
    figures.day.counts[buying ? buyingReversedCount : sellingReversedCount] = 1;
  } else {
    figures.day.counts[buying ? buyingCount : sellingCount] = 1;
    figures.day.amounts[buying ? buyingGrossWeightGrams : sellingGrossWeightGrams] =
        GoldExactAmount::ofDouble(input.grossWeightGrams());
    figures.day.amounts[buying ? buyingAmount : sellingAmount] =
        GoldExactAmount::ofDouble(record.draft.calculation().amount());
    figures.day.amounts[buying ? buyingTransferOrPayment : sellingTransferOrPayment] =
        GoldExactAmount::ofDouble(input.transferOrPaymentAmount());
  }
  // This lies outside the reversal test, unlike the day's sums: a reversed trade counts for the
  // party as well, and its balance is offered as the latest one.
  figures.party.tradeCount = 1;
  addPartyEvent(figures, true, balanceAfter);
  return figures;
}

}  // namespace

// ---- Kinds, types, keys ----

const std::array<KindTable, kKindCount>& kindTables() {
  // The order must follow the numeric values of Kind, because tableOf uses the value as an index
  // and the same number is stored in the entries. A null code column means the kind's rows have no
  // party; storedRowOf then leaves the code empty.
  static const std::array<KindTable, kKindCount> tables = {
      KindTable{Kind::buying, "gold_buying_transactions", "transaction_at", "legacy_party_code"},
      KindTable{Kind::selling, "gold_selling_transactions", "transaction_at",
                "legacy_supplier_code"},
      KindTable{Kind::accountMovement, "gold_account_movements", "movement_at",
                "legacy_party_code"},
      KindTable{Kind::expense, "gold_expenses", "expense_date", nullptr},
      KindTable{Kind::capitalState, "gold_capital_state", "movement_date", nullptr},
      KindTable{Kind::capitalDetails, "gold_capital_movements", "movement_date", nullptr},
  };
  return tables;
}

const KindTable& tableOf(Kind kind) { return kindTables()[static_cast<std::size_t>(kind)]; }

// Bounds the loop over types in newestDatedEntries, so it must agree with the numbers indexOf
// gives out. Expenses have no types but still return 1, which makes that loop run once, with type
// 0.
int typeCount(Kind kind) {
  switch (kind) {
    case Kind::buying:
      return static_cast<int>(kGoldBuyingTransactionTypes.size());
    case Kind::selling:
      return static_cast<int>(kGoldSellingTransactionTypes.size());
    case Kind::accountMovement:
      return static_cast<int>(kGoldAccountMovementTypes.size());
    case Kind::expense:
      return 1;
    case Kind::capitalState:
    case Kind::capitalDetails:
      return static_cast<int>(kGoldCapitalMovementTypes.size());
  }
  return 1;
}

const QStringList& typeTokens(Kind kind, int typeIndex) {
  // The tokens the history entry of each kind takes from its type (and the
  // fixed words of expenses and capital), in the entry's order.
  static const std::array<std::vector<QStringList>, kKindCount> tokens = [] {
    // The positions 0 to 5 are the kinds in the order of kindTables, and within a kind the lists
    // follow the type array that indexOf searches. Both orders must hold, or a row would be
    // stripped of another type's tokens.
    std::array<std::vector<QStringList>, kKindCount> all;
    for (const auto type : kGoldBuyingTransactionTypes) {
      const auto& fields = goldBuyingTransactionTypeFields(type);
      all[0].push_back(nonBlank({goldBuyingTransactionTypeName(type), fields.workflowName,
                                 fields.legacyTransactionTable}));
    }
    for (const auto type : kGoldSellingTransactionTypes) {
      const auto& fields = goldSellingTransactionTypeFields(type);
      all[1].push_back(nonBlank({goldSellingTransactionTypeName(type), fields.workflowName,
                                 fields.legacyTransactionTable}));
    }
    for (const auto type : kGoldAccountMovementTypes) {
      const auto& fields = goldAccountMovementTypeFields(type);
      all[2].push_back(nonBlank({goldAccountMovementTypeName(type), fields.workflowName,
                                 fields.contractTable, fields.legacyPartyLedgerTable}));
    }
    all[3].push_back(nonBlank({QStringLiteral("Expenditure"), QStringLiteral("gold_expenses"),
                               QStringLiteral("frmExpenditure.frm"), QStringLiteral("SaveMe")}));
    for (const auto type : kGoldCapitalMovementTypes) {
      const auto& fields = goldCapitalMovementTypeFields(type);
      all[4].push_back(nonBlank({goldCapitalMovementTypeName(type), fields.ruleId,
                                 fields.sourceForm, fields.sourceProcedure, fields.contractTable,
                                 QStringLiteral("Capital"), QStringLiteral("CapitalDetails")}));
    }
    // Capital detail rows have no search text, so their lists are empty, yet there is one per
    // type. The clamp below needs at least one list: with none its upper bound would be -1, under
    // its lower bound of 0.
    all[5] = std::vector<QStringList>(kGoldCapitalMovementTypes.size());
    return all;
  }();
  // An index outside the list is moved to the nearest end. For expenses, which have a single list,
  // an index of 3 becomes 0.
  const auto& ofKind = tokens[static_cast<std::size_t>(kind)];
  return ofKind[static_cast<std::size_t>(
      std::clamp(typeIndex, 0, static_cast<int>(ofKind.size()) - 1))];
}

// A text gets a key only when writing the parsed instant back gives exactly the same text.
// entryRefOf rebuilds the date text from the key alone, so a date in another spelling, even one
// that parses, must stay without a key and be stored as text.
std::optional<std::int64_t> dateKeyOf(const QString& text) {
  const std::optional<UtcDateTime> instant = UtcDateTime::tryParse(text);
  if (!instant || instant->toIsoString() != text) return std::nullopt;
  return instant->microsecondsSinceEpoch();
}

// Works on UTF-8 bytes and touches only A to Z. The bytes of other characters lie above that range
// and pass through unchanged, so "AbÉ9" becomes "abÉ9", with the accented letter still a capital.
std::string asciiLower(const QString& text) {
  std::string bytes = text.toStdString();
  for (char& c : bytes) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return bytes;
}

std::string scopeKey(const QString& tenantId, const QString& storeId,
                     const std::optional<QString>& branchId,
                     const std::optional<QString>& deviceId) {
  // A JSON array keeps the four parts apart whatever characters they hold: the ids "a" and "b,c"
  // cannot give the same key as "a,b" and "c". Stored rows are found by this exact text, so a
  // change in the order or form of the parts would start new totals beside the old ones.
  JsonMap key = JsonMap::array();
  key.push_back(json::text(tenantId));
  key.push_back(json::text(storeId));
  key.push_back(json::text(branchId));
  key.push_back(json::text(deviceId));
  return key.dump();
}

// ---- Day and party figures ----

DayFigures& DayFigures::operator+=(const DayFigures& other) {
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += other.counts[i];
  for (std::size_t i = 0; i < amounts.size(); ++i) amounts[i] += other.amounts[i];
  return *this;
}

// The order is that of the positions used to index DayFigures::counts, not that of the columns in
// the table. The SQL builders, writeDay and dayFiguresOf all walk it, so a new count needs its
// name at the matching position. Too few names would leave null pointers at the end, which the SQL
// builders would try to read as text.
const std::array<const char*, kDayCountColumns>& dayCountColumnNames() {
  static const std::array<const char*, kDayCountColumns> names = {
      "buying_count",
      "buying_reversed_count",
      "selling_count",
      "selling_reversed_count",
      "movement_count",
      "movement_reversed_count",
      "movement_snapshot_count",
      "expense_count",
      "expense_reversed_count",
      "capital_state_count",
      "capital_movement_count",
      "capital_movement_reversed_count",
      "expense_protected_count",
      "expense_audited_count",
      "capital_opening_count",
      "capital_addition_count",
      "capital_withdrawal_count",
      "capital_protected_count",
      "capital_audited_count"};
  return names;
}

// In every day statement these columns come after all the counts, in the order of the positions in
// DayFigures::amounts.
const std::array<const char*, kDayAmountColumns>& dayAmountColumnNames() {
  static const std::array<const char*, kDayAmountColumns> names = {
      "buying_gross_weight_grams",  "buying_amount",          "buying_transfer_or_payment",
      "selling_gross_weight_grams", "selling_amount",         "selling_transfer_or_payment",
      "movement_payment_value",     "movement_debit_value",   "expense_amount",
      "capital_addition_total",     "capital_deduction_total"};
  return names;
}

// Before means earlier in a newest-first list, so the greater date key wins: an event with key 200
// is before one with key 100. Update texts are compared as UTF-8 bytes and not as times, which
// gives the same order as a plain text sort in SQLite.
bool DatedEvent::isBefore(const DatedEvent& other) const {
  if (dateKey != other.dateKey) return dateKey > other.dateKey;
  // The reads order equal dates by the update text as stored, newest first.
  const QByteArray mine = updatedAtText.toUtf8();
  const QByteArray theirs = other.updatedAtText.toUtf8();
  if (mine != theirs) return mine > theirs;
  // When date and update text are both equal, the lower row key comes first, so row 7 is before
  // row 9. This gives two different rows of one table a fixed order.
  return rowKey < other.rowKey;
}

namespace {

// An absent offer changes nothing, and on a full tie the kept event stays. A party side takes its
// trades from one table and its movements from one table, so row keys do not clash and the result
// is the same in whatever order events are added.
void keepFirstNewest(std::optional<DatedEvent>& kept, const std::optional<DatedEvent>& offered) {
  if (offered && (!kept || offered->isBefore(*kept))) kept = offered;
}

}  // namespace

// Serves two purposes: recordRow adds one row to a stored account, and partyFigures joins the
// accounts that one party has under several scope keys. Totals are summed, while of the latest
// events one of each sort is kept.
PartyFigures& PartyFigures::operator+=(const PartyFigures& other) {
  tradeCount += other.tradeCount;
  paymentTotal += other.paymentTotal;
  debitTotal += other.debitTotal;
  undatedEventCount += other.undatedEventCount;
  keepFirstNewest(latestTrade, other.latestTrade);
  keepFirstNewest(latestMovement, other.latestMovement);
  return *this;
}

// ---- The figures of one row ----

RowFigures figuresOf(const GoldBuyingTransactionLocalRecord& record, const StoredRow& stored) {
  return tradeFiguresOf(
      Kind::buying, record, stored,
      indexOf(kGoldBuyingTransactionTypes, record.draft.input().transactionType()),
      PartySide::customer, record.draft.customerBalanceAfter(), goldHistoryEntryFromBuying(record));
}

RowFigures figuresOf(const GoldSellingTransactionLocalRecord& record, const StoredRow& stored) {
  return tradeFiguresOf(
      Kind::selling, record, stored,
      indexOf(kGoldSellingTransactionTypes, record.draft.input().transactionType()),
      PartySide::supplier, record.draft.supplierBalanceAfter(),
      goldHistoryEntryFromSelling(record));
}

RowFigures figuresOf(const GoldAccountMovementLocalRecord& record, const StoredRow& stored) {
  const GoldAccountMovementInput& input = record.draft.input();
  const GoldAccountMovementTypeFields& type = input.typeFields();
  RowFigures figures = baseOf(Kind::accountMovement, record, stored);
  figures.typeIndex = indexOf(kGoldAccountMovementTypes, input.movementType());
  // Either snapshot, grams or volume, is enough. The flag also decides whether the entry falls
  // under the partial index on movement snapshots.
  figures.hasSnapshot =
      input.goldGramsSnapshot().has_value() || input.goldVolumeSnapshot().has_value();
  // There are two sides to choose from, so a party kind other than customer is put on the
  // supplier's side.
  figures.partySide = type.partyKind == GoldAccountMovementPartyKind::customer
                          ? PartySide::customer
                          : PartySide::supplier;
  figures.partyKey = asciiLower(stored.partyCode);
  figures.balanceAfter = record.draft.balanceAfter();
  figures.businessDay =
      gold_summary::recordBusinessDate(record.businessDate, input.movementAtText());
  figures.searchText = searchTextOf(goldHistoryEntryFromAccountMovement(record),
                                    Kind::accountMovement, figures.typeIndex);
  if (record.isReversed) {
    figures.day.counts[movementReversedCount] = 1;
  } else {
    figures.day.counts[movementCount] = 1;
    if (figures.hasSnapshot) figures.day.counts[movementSnapshotCount] = 1;
    const bool payment = input.movementType() == GoldAccountMovementType::customerPayment ||
                         input.movementType() == GoldAccountMovementType::supplierPaymentReceived;
    // The day's value includes the transfer, while the party totals below take the movement amount
    // alone. A customer payment of 100 with a transfer of 25 adds 125 to the day's payments and
    // leaves the transfer out of the party's total.
    figures.day.amounts[payment ? movementPaymentValue : movementDebitValue] =
        GoldExactAmount::ofDouble(input.movementAmount() + input.transferAmount());
  }
  // The balance operation of the type decides which total grows, and a type with neither operation
  // changes none. This does not look at the reversal, so a reversed movement is included in the
  // party's totals although the day's sums leave it out.
  if (type.balanceOperation == GoldAccountBalanceOperation::subtractAmount) {
    figures.party.paymentTotal = GoldExactAmount::ofDouble(input.movementAmount());
  } else if (type.balanceOperation == GoldAccountBalanceOperation::addAmount) {
    figures.party.debitTotal = GoldExactAmount::ofDouble(input.movementAmount());
  }
  addPartyEvent(figures, false, record.draft.balanceAfter());
  return figures;
}

RowFigures figuresOf(const GoldExpenseLocalRecord& record, const StoredRow& stored) {
  const GoldExpenseInput& input = record.draft.input();
  RowFigures figures = baseOf(Kind::expense, record, stored);
  figures.businessDay =
      gold_summary::recordBusinessDate(record.businessDate, input.expenseDateText());
  figures.searchText = searchTextOf(goldHistoryEntryFromExpense(record), Kind::expense, 0);
  // Both audit counts are taken before the reversal test, so they cover reversed expenses too and
  // can exceed expense_count. A day with one standing and one reversed expense, both with filled
  // audit data, has an expense count of 1 and an audited count of 2.
  if (carriesAuditData(record)) figures.day.counts[expenseProtectedCount] = 1;
  if (carriesFilledAuditData(record)) figures.day.counts[expenseAuditedCount] = 1;
  if (record.isReversed) {
    figures.day.counts[expenseReversedCount] = 1;
  } else {
    figures.day.counts[expenseCount] = 1;
    figures.day.amounts[expenseAmount] = GoldExactAmount::ofDouble(record.draft.amount());
  }
  return figures;
}

RowFigures capitalStateFiguresOf(const GoldCapitalMovementLocalRecord& record,
                                 const StoredRow& stored) {
  // A state row keeps none of the write's metadata: it reads back without
  // keys, business date or reversal.
  GoldCapitalMovementLocalRecord asRead = record;
  // The fields are cleared on a copy because the same record may also be wanted with its metadata.
  // Clearing must come before the figures are built: baseOf takes the reversal from the record,
  // and the history entry is made from all of it.
  asRead.idempotencyKey.reset();
  asRead.auditIntentId.reset();
  asRead.correctionId.reset();
  asRead.originalRecordId.reset();
  asRead.reversalId.reset();
  asRead.isReversed = false;
  asRead.businessDate.reset();
  const GoldCapitalMovementInput& input = asRead.draft.input();
  RowFigures figures = baseOf(Kind::capitalState, asRead, stored);
  figures.typeIndex = indexOf(kGoldCapitalMovementTypes, input.movementType());
  figures.balanceAfter = asRead.draft.currentCapitalAfter();
  figures.businessDay = gold_summary::recordBusinessDate(std::nullopt, input.movementDateText());
  figures.searchText = searchTextOf(goldHistoryEntryFromCapitalMovement(asRead), Kind::capitalState,
                                    figures.typeIndex);
  // A state row adds a count but no amounts. The capital sums come from the detail rows alone, so
  // an addition held in both tables is not summed twice.
  figures.day.counts[capitalStateCount] = 1;
  return figures;
}

RowFigures capitalDetailsFiguresOf(const GoldCapitalMovementLocalRecord& record,
                                   const StoredRow& stored) {
  const GoldCapitalMovementInput& input = record.draft.input();
  // No search text is set for this kind, and writeEntry gives it no row in the search index.
  RowFigures figures = baseOf(Kind::capitalDetails, record, stored);
  figures.typeIndex = indexOf(kGoldCapitalMovementTypes, input.movementType());
  figures.balanceAfter = record.draft.currentCapitalAfter();
  figures.businessDay =
      gold_summary::recordBusinessDate(record.businessDate, input.movementDateText());
  if (carriesAuditData(record)) figures.day.counts[capitalProtectedCount] = 1;
  if (carriesFilledAuditData(record)) figures.day.counts[capitalAuditedCount] = 1;
  // These counts tell how many rows of each type the day has, reversed ones included. The second
  // switch below covers only rows that still stand, so a reversed addition raises the addition
  // count and leaves the addition total alone.
  switch (input.movementType()) {
    case GoldCapitalMovementType::initialization:
      figures.day.counts[capitalOpeningCount] = 1;
      break;
    case GoldCapitalMovementType::addition:
      figures.day.counts[capitalAdditionCount] = 1;
      break;
    case GoldCapitalMovementType::deduction:
      figures.day.counts[capitalWithdrawalCount] = 1;
      break;
  }
  if (record.isReversed) {
    figures.day.counts[capitalMovementReversedCount] = 1;
  } else {
    figures.day.counts[capitalMovementCount] = 1;
    switch (input.movementType()) {
      // Each direction sums its own three inputs: an addition with payment 50, selling 30 and
      // profit 20 adds 100. An initialization sets the opening capital and belongs to neither
      // total.
      case GoldCapitalMovementType::addition:
        figures.day.amounts[capitalAdditionTotal] = GoldExactAmount::ofDouble(
            input.paymentAmount() + input.sellingAmount() + input.profitAmount());
        break;
      case GoldCapitalMovementType::deduction:
        figures.day.amounts[capitalDeductionTotal] = GoldExactAmount::ofDouble(
            input.paymentAmount() + input.buyingAmount() + input.expenseAmount());
        break;
      case GoldCapitalMovementType::initialization:
        break;
    }
  }
  return figures;
}

StoredRow storedRowOf(const RecordRowReader& row, std::int64_t rowKey, const char* dateColumn,
                      const char* codeColumn) {
  // A null column name and a NULL value both give an empty text. The bytes are copied into a
  // QString at once, because the view belongs to the reader's current row while the StoredRow
  // outlives it.
  const auto text = [&](const char* column) {
    if (column == nullptr) return QString();
    const std::optional<std::string_view> bytes = row.textView(column);
    return bytes ? QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()))
                 : QString();
  };
  return StoredRow{.rowKey = rowKey,
                   .dateText = text(dateColumn),
                   .updatedAtText = text("updated_at"),
                   .partyCode = text(codeColumn)};
}

// ---- Writes ----

namespace {

// The state of the figures: present, of this version, current.
struct State {
  // These defaults are what a store without a state row gets: not current, and so neither written
  // to nor read from.
  bool current = false;
  std::int64_t unreadableKinds = 0;
};

State readState(SqliteLocalStore& store) {
  SQLite::Statement& read = store.cachedStatement(
      "SELECT figures_version, is_current, unreadable_kinds FROM gold_ledger_figure_state WHERE "
      "id = 1");
  State state;
  if (read.executeStep()) {
    // Both conditions must hold. Figures marked current but made under another version count as
    // not current, which is how raising the version number retires the stored totals.
    state.current = read.getColumn(0).getInt64() == kGoldLedgerFiguresVersion &&
                    read.getColumn(1).getInt64() == 1;
    state.unreadableKinds = read.getColumn(2).getInt64();
  }
  read.reset();
  return state;
}

// Whether every row of the kind's table has its entry: the last row key of
// the table is the last one the entries know (the tables only grow).
bool follows(SqliteLocalStore& store, Kind kind) {
  // IS is used in place of = because max gives NULL for an empty table: NULL IS NULL is true, so a
  // table without rows and without entries passes. With last keys 41 and 41 the check passes; a
  // row 42 saved without its entry makes it fail.
  const std::string sql = std::string("SELECT (SELECT max(rowid) FROM ") + tableOf(kind).table +
                          ") IS (SELECT max(source_rowid) FROM gold_ledger_entries WHERE kind = " +
                          std::to_string(static_cast<int>(kind)) + ")";
  SQLite::Statement& check = store.cachedStatement(sql);
  const bool same = check.executeStep() && check.getColumn(0).getInt() == 1;
  check.reset();
  return same;
}

// Only the flag changes and the rows stay where they are. From then on readState reports the
// figures as not current.
void markNotCurrent(SqliteLocalStore& store) {
  store.cachedStatement("UPDATE gold_ledger_figure_state SET is_current = 0 WHERE id = 1").exec();
}

// Builds one statement from the name lists: six key and scope columns, then the counts, then the
// amounts. On a conflict each column is replaced, not added to, because the amounts are decimal
// texts that SQL could sum only as inexact numbers. The caller must therefore pass full totals;
// passing one row's share would wipe out the day's earlier sums.
std::string dayUpsertSql() {
  std::string columns = "scope_key, business_day, tenant_id, store_id, branch_id, device_id";
  std::string updates;
  int count = 6;
  const auto add = [&](const char* name) {
    columns += std::string(", ") + name;
    updates += std::string(updates.empty() ? "" : ", ") + name + " = excluded." + name;
    ++count;
  };
  for (const char* name : dayCountColumnNames()) add(name);
  for (const char* name : dayAmountColumnNames()) add(name);
  std::string values;
  for (int i = 0; i < count; ++i) values += i == 0 ? "?" : ", ?";
  return "INSERT INTO gold_ledger_day_figures (" + columns + ") VALUES (" + values +
         ") ON CONFLICT(scope_key, business_day) DO UPDATE SET " + updates;
}

// Counts come first and amounts after them, which is the order dayFiguresOf and scopeTotals read
// by position. The first name takes no comma, and the amounts rely on at least one count standing
// before them.
std::string dayColumnsSql() {
  std::string columns;
  for (const char* name : dayCountColumnNames())
    columns += std::string(columns.empty() ? "" : ", ") + name;
  for (const char* name : dayAmountColumnNames()) columns += std::string(", ") + name;
  return columns;
}

// The columns of a kept statement's current row.
class Row {
 public:
  // Holds only a reference, so one Row made before the stepping starts shows whichever row the
  // statement stands on. It must not outlive the statement.
  explicit Row(SQLite::Statement& statement) : m_statement(statement) {}
  bool isNull(int column) const { return m_statement.getColumn(column).isNull(); }
  std::int64_t integer(int column) const { return m_statement.getColumn(column).getInt64(); }
  // The text is fetched before its length, since fetching may convert the value and change its
  // size. The view points into SQLite's memory and ends with the next step or reset, so a caller
  // that keeps it must copy. A NULL reads as an empty text.
  std::string_view utf8(int column) const {
    const SQLite::Column value = m_statement.getColumn(column);
    const char* text = value.getText();
    return {text, static_cast<std::size_t>(value.getBytes())};
  }
  QString text(int column) const {
    const std::string_view bytes = utf8(column);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  std::optional<QString> optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
  }
  GoldExactAmount amount(int column) const {
    const std::optional<GoldExactAmount> amount = GoldExactAmount::fromText(utf8(column));
    // An unreadable total stops the read with an error. Taking it as zero would give a wrong sum
    // that looks like a right one.
    if (!amount) throw StateError(QStringLiteral("A stored gold total could not be read."));
    return *amount;
  }

 private:
  SQLite::Statement& m_statement;
};

// The day figures of a row whose columns from `first` on are dayColumnsSql's.
DayFigures dayFiguresOf(const Row& row, int first) {
  // The value of first leaves room for leading columns. With the day in column 0 and first at 1,
  // the nineteen counts are columns 1 to 19 and the amounts begin at column 20.
  DayFigures day;
  for (int i = 0; i < kDayCountColumns; ++i) {
    day.counts[static_cast<std::size_t>(i)] = row.integer(first + i);
  }
  for (int i = 0; i < kDayAmountColumns; ++i) {
    day.amounts[static_cast<std::size_t>(i)] = row.amount(first + kDayCountColumns + i);
  }
  return day;
}

// partyFiguresOf reads these twelve columns by position: four totals, then four for the latest
// trade from offset 4 and four for the latest movement from offset 8. writeParty binds them in the
// same order, so the list and both methods must change together.
constexpr const char* kPartyColumns =
    "trade_count, payment_total, debit_total, undated_event_count, latest_trade_date_key, "
    "latest_trade_updated_at, latest_trade_rowid, latest_trade_balance, latest_movement_date_key, "
    "latest_movement_updated_at, latest_movement_rowid, latest_movement_balance";

std::optional<DatedEvent> eventOf(const Row& row, int first) {
  // The date key stands for the whole event. bindEvent writes the four columns either all filled
  // or all NULL, so the other three are not tested.
  if (row.isNull(first)) return std::nullopt;
  return DatedEvent{.dateKey = row.integer(first),
                    .updatedAtText = row.text(first + 1),
                    .rowKey = row.integer(first + 2),
                    .balanceText = std::string(row.utf8(first + 3))};
}

PartyFigures partyFiguresOf(const Row& row, int first) {
  PartyFigures party;
  party.tradeCount = row.integer(first);
  party.paymentTotal = row.amount(first + 1);
  party.debitTotal = row.amount(first + 2);
  party.undatedEventCount = row.integer(first + 3);
  party.latestTrade = eventOf(row, first + 4);
  party.latestMovement = eventOf(row, first + 8);
  return party;
}

void bindEvent(RecordRowBinder& binder, const std::optional<DatedEvent>& event) {
  if (!event) {
    // An absent event still uses up four parameters; with fewer, the values bound after it would
    // land in the wrong columns.
    binder.null().null().null().null();
    return;
  }
  binder.integer(event->dateKey)
      .text(event->updatedAtText)
      .integer(event->rowKey)
      .value(SqlValue(event->balanceText));
}

// The nineteen parameters are seven key and scope values and the twelve of kPartyColumns. A
// conflict replaces the figures and leaves the four ids alone, because an equal scope_key already
// means equal ids.
std::string partyUpsertSql() {
  return "INSERT INTO gold_ledger_party_figures (scope_key, party_side, party_key, tenant_id, "
         "store_id, branch_id, device_id, " +
         std::string(kPartyColumns) +
         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
         "CONFLICT(scope_key, "
         "party_side, party_key) DO UPDATE SET trade_count = excluded.trade_count, payment_total = "
         "excluded.payment_total, debit_total = excluded.debit_total, undated_event_count = "
         "excluded.undated_event_count, latest_trade_date_key = excluded.latest_trade_date_key, "
         "latest_trade_updated_at = excluded.latest_trade_updated_at, latest_trade_rowid = "
         "excluded.latest_trade_rowid, latest_trade_balance = excluded.latest_trade_balance, "
         "latest_movement_date_key = excluded.latest_movement_date_key, "
         "latest_movement_updated_at = excluded.latest_movement_updated_at, "
         "latest_movement_rowid = excluded.latest_movement_rowid, latest_movement_balance = "
         "excluded.latest_movement_balance";
}

}  // namespace

// An entry is inserted and never updated here, so a second call for the same source row fails on
// the unique index. With withSearchText false the entry is stored but cannot be found by search
// until its index row is added.
void writeEntry(SqliteLocalStore& store, const RowFigures& figures, bool withSearchText) {
  SQLite::Statement& insert = store.cachedStatement(
      "INSERT INTO gold_ledger_entries (kind, source_rowid, record_id, tenant_id, store_id, "
      "branch_id, device_id, type_index, date_key, date_text, updated_key, updated_at, "
      "is_reversed, has_snapshot, party_side, party_key, balance_after, search_text) VALUES (?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  RecordRowBinder binder(insert);
  binder.integer(static_cast<std::int64_t>(figures.kind))
      .integer(figures.stored.rowKey)
      .text(figures.recordId)
      .text(figures.tenantId)
      .text(figures.storeId)
      .text(figures.branchId)
      .text(figures.deviceId)
      .integer(figures.typeIndex)
      .integer(figures.dateKey);
  // The raw date text is kept only when there is no key. The table's check demands exactly one of
  // the two, and a dated entry's text can be rebuilt from its key.
  if (figures.dateKey) {
    binder.null();
  } else {
    binder.text(figures.stored.dateText);
  }
  binder.integer(figures.updatedKey)
      .text(figures.stored.updatedAtText)
      .flag(figures.reversed)
      .flag(figures.hasSnapshot);
  // Side and key are bound as a pair, both set or both NULL, to keep the parameters in step with
  // the column list.
  if (figures.partySide) {
    binder.integer(static_cast<std::int64_t>(*figures.partySide)).value(SqlValue(figures.partyKey));
  } else {
    binder.null().null();
  }
  if (figures.balanceAfter) {
    binder.value(SqlValue(balanceTextOf(*figures.balanceAfter)));
  } else {
    binder.null();
  }
  binder.text(figures.searchText);
  insert.exec();
  // The statement is cached and used again, so its bound values are cleared and do not stay behind
  // for the next use.
  insert.clearBindings();
  if (figures.kind == Kind::capitalDetails || !withSearchText) return;
  // entry_id is the table's rowid, so the last inserted rowid is this entry's number. It must be
  // read before the insert below, which changes it, and the search row must carry the same number,
  // since the index looks up its text by entry_id.
  const std::int64_t entryId = sqlite3_last_insert_rowid(store.connection().getHandle());
  SQLite::Statement& search = store.cachedStatement(
      "INSERT INTO gold_ledger_entry_search (rowid, search_text) VALUES (?, ?)");
  RecordRowBinder(search).integer(entryId).text(figures.searchText);
  search.exec();
  search.clearBindings();
}

// Stores what it is given as the whole total of that scope and day. The ids repeat what the scope
// key holds, so that reads can filter by tenant, store, branch or device without taking the key
// apart.
void writeDay(SqliteLocalStore& store, const std::string& scope, const QString& businessDay,
              const QString& tenantId, const QString& storeId,
              const std::optional<QString>& branchId, const std::optional<QString>& deviceId,
              const DayFigures& day) {
  static const std::string upsertSql = dayUpsertSql();
  SQLite::Statement& upsert = store.cachedStatement(upsertSql);
  RecordRowBinder binder(upsert);
  binder.value(SqlValue(scope))
      .text(businessDay)
      .text(tenantId)
      .text(storeId)
      .text(branchId)
      .text(deviceId);
  for (const std::int64_t count : day.counts) binder.integer(count);
  for (const GoldExactAmount& amount : day.amounts) binder.value(SqlValue(amount.toText()));
  upsert.exec();
  upsert.clearBindings();
}

void writeParty(SqliteLocalStore& store, const std::string& scope, PartySide side,
                const std::string& partyKey, const QString& tenantId, const QString& storeId,
                const std::optional<QString>& branchId, const std::optional<QString>& deviceId,
                const PartyFigures& party) {
  static const std::string upsertSql = partyUpsertSql();
  SQLite::Statement& upsert = store.cachedStatement(upsertSql);
  RecordRowBinder binder(upsert);
  // The order of these calls is the column order of partyUpsertSql. The two events follow last,
  // trade before movement, with four parameters each.
  binder.value(SqlValue(scope))
      .integer(static_cast<std::int64_t>(side))
      .value(SqlValue(partyKey))
      .text(tenantId)
      .text(storeId)
      .text(branchId)
      .text(deviceId)
      .integer(party.tradeCount)
      .value(SqlValue(party.paymentTotal.toText()))
      .value(SqlValue(party.debitTotal.toText()))
      .integer(party.undatedEventCount);
  bindEvent(binder, party.latestTrade);
  bindEvent(binder, party.latestMovement);
  upsert.exec();
  upsert.clearBindings();
}

bool beginRowWrite(SqliteLocalStore& store, Kind kind) {
  // To be called before the gold row itself is inserted: follows compares last row keys, and a new
  // row without its entry would already make the two differ. If the table has run ahead, the
  // figures are marked not current, so later writes stop at the first test.
  if (!readState(store).current) return false;
  if (follows(store, kind)) return true;
  markNotCurrent(store);
  return false;
}

void recordRow(SqliteLocalStore& store, const RowFigures& figures) {
  // No transaction is opened here. The entry, the day and the party are separate writes, so they
  // stand or fall together only inside a transaction of the caller. Running the same row twice
  // fails at this first insert, before any total is touched.
  writeEntry(store, figures);
  const std::string scope =
      scopeKey(figures.tenantId, figures.storeId, figures.branchId, figures.deviceId);

  static const std::string dayReadSql =
      "SELECT " + dayColumnsSql() +
      " FROM gold_ledger_day_figures WHERE scope_key = ?1 AND business_day = ?2";
  // Starts from the row's own share and adds the stored day if there is one, so the first row of a
  // day needs no separate case. With 4 buyings stored and one more arriving, the sum written back
  // is 5.
  DayFigures day = figures.day;
  {
    SQLite::Statement& read = store.cachedStatement(dayReadSql);
    RecordRowBinder(read).value(SqlValue(scope)).text(figures.businessDay);
    if (read.executeStep()) day += dayFiguresOf(Row(read), 0);
    // The read ends before the write to the same row begins, and the cached statement is left free
    // of values.
    read.reset();
    read.clearBindings();
  }
  writeDay(store, scope, figures.businessDay, figures.tenantId, figures.storeId, figures.branchId,
           figures.deviceId, day);

  // Expenses and capital rows have no party side and end here, with their entry and day written.
  if (!figures.partySide) return;
  static const std::string partyReadSql = std::string("SELECT ") + kPartyColumns +
                                          " FROM gold_ledger_party_figures WHERE scope_key = ?1 "
                                          "AND party_side = ?2 AND party_key = ?3";
  PartyFigures party;
  {
    SQLite::Statement& read = store.cachedStatement(partyReadSql);
    RecordRowBinder(read)
        .value(SqlValue(scope))
        .integer(static_cast<std::int64_t>(*figures.partySide))
        .value(SqlValue(figures.partyKey));
    if (read.executeStep()) party = partyFiguresOf(Row(read), 0);
    read.reset();
    read.clearBindings();
  }
  // The stored account comes first and the new row is merged into it, so a late entry for an older
  // date adds to the totals without displacing a newer latest event.
  party += figures.party;
  writeParty(store, scope, *figures.partySide, figures.partyKey, figures.tenantId, figures.storeId,
             figures.branchId, figures.deviceId, party);
}

// ---- Reads ----

bool usable(SqliteLocalStore& store, std::initializer_list<Kind> kinds) {
  const State state = readState(store);
  if (!state.current) return false;
  for (const Kind kind : kinds) {
    // Each kind has one bit at the position of its number. A value of 5 is binary 101 and marks
    // kinds 0 and 2, buying and account movements; a read of selling alone can still use the
    // figures.
    if ((state.unreadableKinds & (std::int64_t{1} << static_cast<int>(kind))) != 0) return false;
    if (!follows(store, kind)) return false;
  }
  return true;
}

// Checks all kinds, while usable checks only those a read needs. The unreadable kinds play no part
// in the answer: marking a kind as unreadable does not by itself ask for a rebuild.
GoldLedgerFiguresStatus status(SqliteLocalStore& store) {
  if (!readState(store).current) return GoldLedgerFiguresStatus::needsRebuild;
  for (const KindTable& table : kindTables()) {
    if (!follows(store, table.kind)) return GoldLedgerFiguresStatus::needsRebuild;
  }
  return GoldLedgerFiguresStatus::current;
}

namespace {

// Steps a figures read to its end, or until `each` answers false, and leaves
// the cached statement reset and unbound either way, also when a step throws.
template <typename Each>
void stepFigureRows(SQLite::Statement& read, Each each) {
  try {
    // The callback runs while the statement stands on its row, so whatever it wants to keep must
    // be copied before it returns.
    while (read.executeStep()) {
      if (!each()) break;
    }
  } catch (...) {
    read.reset();
    read.clearBindings();
    throw;
  }
  read.reset();
  read.clearBindings();
}

}  // namespace

std::vector<std::pair<QString, DayFigures>> dayFigures(SqliteLocalStore& store,
                                                       const StoreScopeFilter& scope) {
  // There is one result per stored row, ordered by day. Where the scope takes in several branches
  // or devices, the same day can follow itself, and it is left to the caller to add those up.
  const std::string sql =
      gold_reads::selectSql("business_day, " + dayColumnsSql(), "gold_ledger_day_figures", scope,
                            nullptr, "business_day");
  SQLite::Statement& read = store.cachedStatement(sql);
  RecordRowBinder(read).scope(scope);
  std::vector<std::pair<QString, DayFigures>> days;
  const Row row(read);
  stepFigureRows(read, [&] {
    days.emplace_back(row.text(0), dayFiguresOf(row, 1));
    return true;
  });
  return days;
}

DayFigures scopeTotals(SqliteLocalStore& store, const StoreScopeFilter& scope) {
  // Added up as the days are stepped: a scope of years holds thousands of
  // days, which need not be held at once.
  const std::string sql = gold_reads::selectSql(dayColumnsSql(), "gold_ledger_day_figures", scope,
                                                nullptr, "business_day");
  SQLite::Statement& read = store.cachedStatement(sql);
  RecordRowBinder(read).scope(scope);
  DayFigures total;
  const Row row(read);
  stepFigureRows(read, [&] {
    for (int i = 0; i < kDayCountColumns; ++i) {
      total.counts[static_cast<std::size_t>(i)] += row.integer(i);
    }
    for (int i = 0; i < kDayAmountColumns; ++i) {
      const std::string_view text = row.utf8(kDayCountColumns + i);
      // Most days leave most columns at zero.
      if (text == "0") continue;
      total.amounts[static_cast<std::size_t>(i)] += row.amount(kDayCountColumns + i);
    }
    return true;
  });
  return total;
}

std::vector<std::pair<std::string, PartyFigures>> partyFigures(SqliteLocalStore& store,
                                                               const StoreScopeFilter& scope,
                                                               PartySide side,
                                                               const std::string* onlyKey) {
  const std::string sql = gold_reads::selectSql(
      std::string("party_key, ") + kPartyColumns, "gold_ledger_party_figures", scope,
      onlyKey != nullptr ? "party_side = ?5 AND party_key = ?6" : "party_side = ?5", "party_key");
  SQLite::Statement& read = store.cachedStatement(sql);
  RecordRowBinder binder(read);
  binder.scope(scope).integer(static_cast<std::int64_t>(side));
  if (onlyKey != nullptr) binder.value(SqlValue(*onlyKey));
  std::vector<std::pair<std::string, PartyFigures>> parties;
  const Row row(read);
  stepFigureRows(read, [&] {
    std::string key(row.utf8(0));
    PartyFigures figures = partyFiguresOf(row, 1);
    // Accounts of one party under several scope keys are joined here. Comparing with the last
    // result alone is enough because the rows come ordered by party_key: rows for k1, k1 and k2
    // give two results, the first with both k1 accounts added.
    if (!parties.empty() && parties.back().first == key) {
      parties.back().second += figures;
    } else {
      parties.emplace_back(std::move(key), std::move(figures));
    }
    return true;
  });
  return parties;
}

// entryRefOf reads these fourteen columns by their positions, 0 to 13. A query may select more
// columns after them, but the order of these must stay.
const char* const kEntryRefSelect =
    "entry_id, kind, source_rowid, record_id, type_index, date_key, date_text, updated_key, "
    "updated_at, is_reversed, has_snapshot, party_side, party_key, balance_after";

EntryRef entryRefOf(SQLite::Statement& statement) {
  const Row row(statement);
  EntryRef entry;
  entry.entryId = row.integer(0);
  entry.kind = static_cast<Kind>(row.integer(1));
  entry.rowKey = row.integer(2);
  entry.recordId = row.text(3);
  entry.typeIndex = static_cast<int>(row.integer(4));
  // A dated entry has no stored text, so it is rebuilt from the key. This gives back the original
  // text exactly, because dateKeyOf only accepted dates that survive that round trip.
  if (!row.isNull(5)) {
    entry.dateKey = row.integer(5);
    entry.dateText = UtcDateTime::fromMicrosecondsSinceEpoch(*entry.dateKey).toIsoString();
  } else {
    entry.dateText = row.text(6);
  }
  entry.updatedKey = row.integer(7);
  entry.updatedAtText = row.text(8);
  entry.reversed = row.integer(9) == 1;
  entry.hasSnapshot = row.integer(10) == 1;
  if (!row.isNull(11)) entry.partySide = static_cast<PartySide>(row.integer(11));
  // A row without a party has NULL here, which reads as an empty key. partySide is what tells
  // whether there is a party at all.
  entry.partyKey = std::string(row.utf8(12));
  entry.balanceText = row.optionalText(13);
  return entry;
}

void forEachEntry(SqliteLocalStore& store, const std::string& sql, const StoreScopeFilter& scope,
                  const std::function<void(RecordRowBinder&)>& bindMore,
                  const std::function<bool(EntryRef entry, SQLite::Statement& row)>& keep) {
  SQLite::Statement& read = store.cachedStatement(sql);
  RecordRowBinder binder(read);
  // The scope must be bound first, as it fills the parameters before ?5; bindMore then adds the
  // query's own in order. The callback also receives the statement, so it can read columns
  // selected after those of the entry, and it ends the read by returning false.
  binder.scope(scope);
  bindMore(binder);
  stepFigureRows(read, [&] { return keep(entryRefOf(read), read); });
}

std::vector<EntryRef> undatedEntries(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                     Kind kind) {
  // Reversed entries are included, as the query does not filter them. A caller that wants only
  // standing rows has to drop them, as latestCandidates does.
  const std::string sql = gold_reads::selectSql(kEntryRefSelect, "gold_ledger_entries", scope,
                                                "kind = ?5 AND date_key IS NULL", "entry_id");
  std::vector<EntryRef> entries;
  forEachEntry(
      store, sql, scope,
      [&](RecordRowBinder& binder) { binder.integer(static_cast<std::int64_t>(kind)); },
      [&](EntryRef entry, SQLite::Statement&) {
        entries.push_back(std::move(entry));
        return true;
      });
  return entries;
}

std::vector<EntryRef> newestDatedEntries(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                         Kind kind, bool snapshotsOnly) {
  std::vector<EntryRef> newest;
  const auto keep = [&](EntryRef entry, SQLite::Statement&) {
    // Rows come newest first, so the first older one ends the read. All entries sharing the newest
    // date are kept. If type 0 gives keys 300, 300 and 200, two are kept and the read stops at
    // 200; if type 1 then gives 400, the two are cleared and 400 stands alone. The queries shut
    // out NULL keys, so the key can be read without a test.
    if (!newest.empty() && *entry.dateKey < *newest.front().dateKey) return false;
    if (!newest.empty() && *entry.dateKey > *newest.front().dateKey) newest.clear();
    newest.push_back(std::move(entry));
    return true;
  };
  if (snapshotsOnly && kind == Kind::accountMovement) {
    // The payments and debits that carry a snapshot have an index of their own.
    const std::string sql = gold_reads::selectSql(
        kEntryRefSelect, "gold_ledger_entries", scope,
        "kind = 2 AND has_snapshot = 1 AND is_reversed = 0 AND date_key IS NOT NULL",
        "date_key DESC, updated_key DESC");
    forEachEntry(
        store, sql, scope, [](RecordRowBinder&) {}, keep);
    return newest;
  }
  const std::string sql = gold_reads::selectSql(
      kEntryRefSelect, "gold_ledger_entries", scope,
      snapshotsOnly ? "kind = ?5 AND type_index = ?6 AND is_reversed = 0 AND date_key IS NOT NULL "
                      "AND has_snapshot = 1"
                    : "kind = ?5 AND type_index = ?6 AND is_reversed = 0 AND date_key IS NOT NULL",
      "date_key DESC, updated_key DESC");
  // One query per type fits the order index, where type_index stands before the date: within one
  // type the rows already lie by date, while across types they would need sorting. The result list
  // is shared by the rounds, so each type is measured against the newest date so far.
  for (int type = 0; type < typeCount(kind); ++type) {
    forEachEntry(
        store, sql, scope,
        [&](RecordRowBinder& binder) {
          binder.integer(static_cast<std::int64_t>(kind)).integer(type);
        },
        keep);
  }
  return newest;
}

std::vector<EntryRef> latestCandidates(SqliteLocalStore& store, const StoreScopeFilter& scope,
                                       Kind kind, bool snapshotsOnly) {
  std::vector<EntryRef> candidates = newestDatedEntries(store, scope, kind, snapshotsOnly);
  // Undated entries cannot be ranked by key, so all that qualify join the newest dated ones and
  // the choice is left to a comparison of their texts. The reversal and snapshot filters are
  // repeated here because the undated query has neither.
  for (EntryRef& entry : undatedEntries(store, scope, kind)) {
    if (entry.reversed || (snapshotsOnly && !entry.hasSnapshot)) continue;
    candidates.push_back(std::move(entry));
  }
  return candidates;
}

Newest newestOf(const std::vector<EntryRef>& entries, std::string& arena) {
  Newest newest;
  for (const EntryRef& entry : entries) {
    const QByteArray date = entry.dateText.toUtf8();
    const QByteArray updated = entry.updatedAtText.toUtf8();
    // The order key is made from the texts as stored, while the value offered below uses the
    // trimmed date. The views point into the two byte arrays above, which must stay alive for the
    // whole round.
    const gold_scan::ReadOrderKey order(std::string_view(date.constData(), date.size()),
                                        std::string_view(updated.constData(), updated.size()),
                                        entry.rowKey, arena);
    if (newest.first.offer(GoldDateText(trimText(entry.dateText)), order, arena)) {
      // The entry is copied whenever its offer is accepted, so it stays paired with what
      // newest.first holds. With no entries the result is returned as it was created.
      newest.entry = entry;
    }
  }
  return newest;
}

}  // namespace velmorant::gold_figures
