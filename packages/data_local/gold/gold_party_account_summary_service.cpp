/*
 * Turns customer or supplier masters into account summaries in name order. Each public method
 * reads its masters through the party DAO, reduces them to plain Master values and picks the
 * matching Side; summariseSide or summariseOne then chooses between the kept figures and the row
 * pass. In the row pass the accounts must be built from the masters first, then trades and
 * movements read into them with one shared arena, and the balances fetched last, since they need
 * the final latest events. The figures path starts from per-party totals and adds undated entries
 * only where a party has some.
 */
#include "data_local/gold/gold_party_account_summary_service.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_ledger_scan.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

// The accounts answer from the figures every gold write keeps per party
// (gold_ledger_figures.h): the trade count, the exact payment and debit
// totals and the latest dated trade and payment or debit of each party
// code. A party with an event whose date text is not in the system's form
// has that event judged the plain way and merged with the dated ones.
//
// While the figures cannot answer, the plain pass tells the accounts: one
// pass over the trades of the party side and one over the payments and
// debits, their rows grouped by their code lower-cased the way SQLite
// lower-cases it, as a party's own reads compare codes; the latest event is
// kept exactly as walking the party's events in the order of its reads
// would, and only the rows of the latest events are read whole, for the
// balance after them. Either way a total is the exact sum of the amounts.

namespace velmorant {

namespace {

using gold_scan::ScanRows;

// Which side of the shop's accounts a list summarises.
struct Side {
  // Tells which movement rows belong to the side and which trade records are read for the
  // balances.
  GoldAccountMovementPartyKind partyKind;
  const char* tradeTable;
  // The party code's column in tradeTable. Both names are pasted into the SQL rather than bound,
  // so they have to be constants like the two below.
  const char* codeColumn;
};

const Side kCustomers{GoldAccountMovementPartyKind::customer, "gold_buying_transactions",
                      "legacy_party_code"};
const Side kSuppliers{GoldAccountMovementPartyKind::supplier, "gold_selling_transactions",
                      "legacy_supplier_code"};

// What a summary takes from its master.
struct Master {
  // Kept as the master gives it; it is trimmed and lower-cased only to make a lookup key, so the
  // summary shows the master's own spelling.
  QString code;
  QString displayName;
  // Left empty when the master has none; the summaries then use 0 as the opening balance, and as
  // the current one if there is no event.
  std::optional<double> legacyBalanceAmount;
  double legacyDebitAmount;
  double legacyCreditAmount;
};

// The code comes in separately because customers and suppliers name its getter differently, while
// the other getters are the same on both.
template <typename Party>
Master masterOf(const QString& code, const Party& party) {
  return Master{.code = code,
                .displayName = party.displayName(),
                .legacyBalanceAmount = party.legacyBalanceAmount(),
                .legacyDebitAmount = party.legacyDebitAmount().value_or(0),
                .legacyCreditAmount = party.legacyCreditAmount().value_or(0)};
}

struct Account {
  std::int64_t transactionCount = 0;
  // Kept exact while rows are added and rounded to a double only in the summary, so the order of
  // the rows cannot change a total.
  GoldExactAmount paymentTotal;
  GoldExactAmount debitTotal;
  // The latest trade and the latest payment or debit, each as a walk of
  // the party's read keeps it.
  gold_scan::FirstNewest latestTrade;
  gold_scan::FirstNewest latestMovement;

  // The later recorded of the two; a trade and a payment or debit of the
  // same date and update time give the trade.
  const gold_scan::FirstNewest* latest(const std::string& arena) const {
    // Points at one of this object's own members, or is null without an event. The arena has to be
    // the one the events were offered with.
    return gold_scan::FirstNewest::laterRecorded(latestTrade, latestMovement, arena);
  }
  // Compares addresses, which works because latest gives a pointer to the member and not a copy.
  // Without an event it is false, so callers test latest for null first.
  bool latestIsTrade(const std::string& arena) const { return latest(arena) == &latestTrade; }
};

// Together with std::equal_to<> this lets the map look up a string_view taken straight from a row,
// without building a std::string per row. Stored keys go through the same string_view hash, so
// equal texts hash alike.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// Accounts by code, lower-cased the way the store's per-party reads compare
// codes (SQLite's lower()); parties sharing a code share one account.
class Accounts {
 public:
  Accounts(SqliteLocalStore& store, const std::vector<Master>& masters) {
    // All codes go to SQLite in one JSON array, so that its own lower() makes the keys and they
    // match what the row queries compute.
    JsonMap codes = JsonMap::array();
    for (const Master& master : masters) codes.push_back(json::text(trimText(master.code)));
    // For an array, key is the element's index; ordering by it keeps row i with master i.
    ScanRows keys(store, "SELECT lower(value) FROM json_each(?1) ORDER BY key");
    keys.bindText(1, json::encode(codes));
    while (keys.step()) {
      // Elements of an unordered_map stay in place when it grows, so these pointers hold while
      // later codes are added. Codes "A1", "a1" and "B2" make two accounts, and the first two
      // masters point at the same one and both show its full figures.
      m_ofMaster.push_back(&m_accounts.try_emplace(std::string(keys.utf8(0))).first->second);
    }
    // With a different number of rows, ofMaster would pair a master with another's account or read
    // past the end.
    if (m_ofMaster.size() != masters.size()) {
      throw StateError(QStringLiteral("The party codes could not be compared."));
    }
  }

  // The account of a stored code (lower-cased), or none.
  Account* find(std::string_view lowerCode) {
    // The text is compared as it is: both row passes already lower-case the code in their SQL.
    const auto found = m_accounts.find(lowerCode);
    return found == m_accounts.end() ? nullptr : &found->second;
  }
  // The index is the master's place in the list given to the constructor and has to be below its
  // size.
  const Account& ofMaster(std::size_t index) const { return *m_ofMaster[index]; }
  // An account shared by several masters comes once, so its balance is fetched once; the order is
  // not fixed.
  std::vector<Account*> all() {
    std::vector<Account*> accounts;
    for (auto& [code, account] : m_accounts) accounts.push_back(&account);
    return accounts;
  }

 private:
  // Owns the accounts that m_ofMaster points into, so nothing may be erased from it. A copied
  // Accounts would still point into the first one's map, which is why it is handed on by
  // reference.
  std::unordered_map<std::string, Account, TextHash, std::equal_to<>> m_accounts;
  std::vector<Account*> m_ofMaster;
};

// The movement types by stored name, with the first type for a name that
// is none of theirs (as the reads take it).
const GoldAccountMovementTypeFields& movementTypeOf(std::string_view storedName) {
  // Built on the first call and kept, so the names are not converted again for each movement row.
  static const std::vector<std::pair<std::string, GoldAccountMovementType>> names = [] {
    std::vector<std::pair<std::string, GoldAccountMovementType>> list;
    for (const auto type : kGoldAccountMovementTypes) {
      list.emplace_back(goldAccountMovementTypeName(type).toStdString(), type);
    }
    return list;
  }();
  for (const auto& [name, type] : names) {
    if (name == storedName) return goldAccountMovementTypeFields(type);
  }
  // A row with an unknown name is therefore not dropped: this type's party side and balance
  // operation decide where it counts.
  return goldAccountMovementTypeFields(kGoldAccountMovementTypes.front());
}

void readTrades(SqliteLocalStore& store, const Side& side, const StoreScopeFilter& scope,
                Accounts& accounts, std::string& arena) {
  const std::string sql = gold_reads::selectSql(
      std::string("rowid, lower(") + side.codeColumn + "), transaction_at, updated_at",
      side.tradeTable, scope, nullptr, "rowid");
  ScanRows rows(store, sql, scope);
  while (rows.step()) {
    Account* account = accounts.find(rows.utf8(1));
    // A code that no master of this side has gets no account, and its trades count nowhere.
    if (account == nullptr) continue;
    ++account->transactionCount;
    // Carried along in the order key, this later finds the winning row when its record is read
    // whole.
    const std::int64_t rowKey = rows.integer(0);
    // The trimmed date text gives the event's date, while the order key takes the texts as stored,
    // so that ties fall as they do in the party's own read.
    account->latestTrade.offer(GoldDateText(gold_scan::trimmedText(rows, 2, side.tradeTable)),
                               gold_scan::ReadOrderKey(rows.utf8(2), rows.utf8(3), rowKey, arena),
                               arena);
  }
}

void readMovements(SqliteLocalStore& store, const Side& side, const StoreScopeFilter& scope,
                   Accounts& accounts, std::string& arena) {
  constexpr const char* table = "gold_account_movements";
  const std::string sql = gold_reads::selectSql(
      "rowid, lower(legacy_party_code), movement_type, movement_at, movement_amount, updated_at",
      table, scope, nullptr, "rowid");
  ScanRows rows(store, sql, scope);
  while (rows.step()) {
    Account* account = accounts.find(rows.utf8(1));
    if (account == nullptr) continue;
    const GoldAccountMovementTypeFields& type = movementTypeOf(rows.utf8(2));
    // One table holds the movements of customers and suppliers, and the code alone does not tell
    // the side; the type does.
    if (type.partyKind != side.partyKind) continue;
    const std::int64_t rowKey = rows.integer(0);
    const gold_scan::ReadOrderKey order(rows.utf8(3), rows.utf8(5), rowKey, arena);
    // The amount is added as stored: a payment of 300 raises paymentTotal by 300 although it
    // lowers the balance. Types with another operation add to neither total but still compete for
    // the latest event below.
    if (type.balanceOperation == GoldAccountBalanceOperation::subtractAmount) {
      account->paymentTotal += GoldExactAmount::ofDouble(rows.requiredDouble(4));
    } else if (type.balanceOperation == GoldAccountBalanceOperation::addAmount) {
      account->debitTotal += GoldExactAmount::ofDouble(rows.requiredDouble(4));
    }
    account->latestMovement.offer(GoldDateText(gold_scan::trimmedText(rows, 3, table)), order,
                                  arena);
  }
}

// The balance after each account's latest event, read from its record.
std::unordered_map<const Account*, double> balancesAfterLatest(SqliteLocalStore& store,
                                                               const Side& side,
                                                               const StoreScopeFilter& scope,
                                                               Accounts& accounts,
                                                               const std::string& arena) {
  // Row keys are unique only within a table: 12 can be both a trade and a payment. Hence separate
  // lists here and separate balance maps below.
  std::vector<std::int64_t> trades;
  std::vector<std::int64_t> movements;
  for (const Account* account : accounts.all()) {
    // At most one row per account is asked for, so the number of whole records read grows with the
    // parties and not with their events.
    if (const gold_scan::FirstNewest* latest = account->latest(arena)) {
      (account->latestIsTrade(arena) ? trades : movements).push_back(latest->rowKey());
    }
  }
  std::unordered_map<std::int64_t, double> tradeBalances;
  // The two sides keep their trades in different record types, each with its own getter for the
  // party's balance after the trade.
  if (side.partyKind == GoldAccountMovementPartyKind::customer) {
    for (const auto& [rowKey, buy] : store.getGoldBuyingTransactionsByRowKeys(trades, scope)) {
      tradeBalances.emplace(rowKey, buy.draft.customerBalanceAfter());
    }
  } else {
    for (const auto& [rowKey, sale] : store.getGoldSellingTransactionsByRowKeys(trades, scope)) {
      tradeBalances.emplace(rowKey, sale.draft.supplierBalanceAfter());
    }
  }
  std::unordered_map<std::int64_t, double> movementBalances;
  for (const auto& [rowKey, movement] : store.getGoldAccountMovementsByRowKeys(movements, scope)) {
    movementBalances.emplace(rowKey, movement.draft.balanceAfter());
  }
  // Keyed by the account's address, so masters that share an account find the same balance.
  std::unordered_map<const Account*, double> balances;
  for (const Account* account : accounts.all()) {
    const gold_scan::FirstNewest* latest = account->latest(arena);
    if (latest == nullptr) continue;
    const auto& source = account->latestIsTrade(arena) ? tradeBalances : movementBalances;
    const auto found = source.find(latest->rowKey());
    // The row won in an earlier pass but is no longer returned. Failing here keeps the legacy
    // balance from being shown as if it were the current one.
    if (found == source.end()) {
      throw StateError(QStringLiteral("A gold row changed while the accounts were read."));
    }
    balances.emplace(account, found->second);
  }
  return balances;
}

std::vector<GoldPartyAccountSummary> summarise(SqliteLocalStore& store, const Side& side,
                                               const StoreScopeFilter& scope,
                                               const std::vector<Master>& masters) {
  Accounts accounts(store, masters);
  // Shared by both passes, because the latest trade and the latest movement are compared with each
  // other. It has to live until the last call of latest below.
  std::string arena;
  readTrades(store, side, scope, accounts, arena);
  readMovements(store, side, scope, accounts, arena);
  const auto balances = balancesAfterLatest(store, side, scope, accounts, arena);

  std::vector<GoldPartyAccountSummary> summaries;
  summaries.reserve(masters.size());
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const Master& master = masters[i];
    const Account& account = accounts.ofMaster(i);
    // The legacy balance stands as the current one until an event replaces it: a master with 150
    // whose last payment left 90 shows 150 as opening and 90 as current.
    GoldPartyAccountSummary summary{.legacyPartyCode = master.code,
                                    .displayName = master.displayName,
                                    .openingBalance = master.legacyBalanceAmount.value_or(0),
                                    .currentBalance = master.legacyBalanceAmount.value_or(0),
                                    .legacyDebitAmount = master.legacyDebitAmount,
                                    .legacyCreditAmount = master.legacyCreditAmount,
                                    .transactionCount = account.transactionCount,
                                    .paymentTotal = account.paymentTotal.toDouble(),
                                    .debitTotal = account.debitTotal.toDouble()};
    if (const gold_scan::FirstNewest* latest = account.latest(arena)) {
      // Each account with a latest event was given an entry above, so at finds it.
      summary.currentBalance = balances.at(&account);
      summary.latestEventAt = latest->date().text();
    }
    summaries.push_back(std::move(summary));
  }
  // Sorted only now, because up to here place i ties a summary to master i and its account.
  gold_party_summary::sortByName(summaries);
  return summaries;
}

using gold_figures::Kind;
using gold_figures::PartySide;

Kind tradeKindOf(const Side& side) {
  return side.partyKind == GoldAccountMovementPartyKind::customer ? Kind::buying : Kind::selling;
}

PartySide partySideOf(const Side& side) {
  return side.partyKind == GoldAccountMovementPartyKind::customer ? PartySide::customer
                                                                  : PartySide::supplier;
}

// Both kinds are asked for together: a summary needs trades and movements alike, and figures for
// one of them could not settle the latest event.
bool figuresServe(SqliteLocalStore& store, const Side& side) {
  return gold_figures::usable(store, {tradeKindOf(side), Kind::accountMovement});
}

// Gives a kept dated event the same form as an undated one, so that newestOf can judge both
// together. The date text is written from the key, which counts microseconds since the epoch in
// UTC: 1000000 is one second into 1970. Party key and side stay unset, as the caller has already
// chosen the party.
gold_figures::EntryRef entryOf(const gold_figures::DatedEvent& event) {
  gold_figures::EntryRef entry;
  entry.dateKey = event.dateKey;
  entry.dateText = UtcDateTime::fromMicrosecondsSinceEpoch(event.dateKey).toIsoString();
  entry.updatedAtText = event.updatedAtText;
  entry.rowKey = event.rowKey;
  entry.balanceText = QString::fromStdString(event.balanceText);
  return entry;
}

// A party's undated trades and payments or debits, by party key.
struct UndatedEvents {
  std::map<std::string, std::vector<gold_figures::EntryRef>> trades;
  std::map<std::string, std::vector<gold_figures::EntryRef>> movements;
};

// Reads the undated entries of the whole scope in two calls and groups them by party, so that a
// list of many parties does not query once per party.
UndatedEvents undatedEventsOf(SqliteLocalStore& store, const Side& side,
                              const StoreScopeFilter& scope) {
  UndatedEvents events;
  for (gold_figures::EntryRef& entry :
       gold_figures::undatedEntries(store, scope, tradeKindOf(side))) {
    // The entry is emptied only inside push_back, after its partyKey has picked the list.
    events.trades[entry.partyKey].push_back(std::move(entry));
  }
  for (gold_figures::EntryRef& entry :
       gold_figures::undatedEntries(store, scope, Kind::accountMovement)) {
    // Movements of both sides come back mixed, and a customer and a supplier with the same key
    // would otherwise share a list.
    if (entry.partySide != partySideOf(side)) continue;
    events.movements[entry.partyKey].push_back(std::move(entry));
  }
  return events;
}

// The balance after and date text of the party's latest event: its latest
// trade, unless its latest payment or debit is newer, or of the same date
// and recorded later.
std::optional<std::pair<double, QString>> latestEventOf(const gold_figures::PartyFigures& account,
                                                        const std::string& key,
                                                        const UndatedEvents* undated) {
  std::vector<gold_figures::EntryRef> trades;
  std::vector<gold_figures::EntryRef> movements;
  // Of the dated events only the newest of each sort is needed, since an older one could not win.
  if (account.latestTrade) trades.push_back(entryOf(*account.latestTrade));
  if (account.latestMovement) movements.push_back(entryOf(*account.latestMovement));
  // Undated entries join the dated one as candidates instead of replacing it, so either can turn
  // out the latest. A party without undated events skips the lookups.
  if (undated != nullptr && account.undatedEventCount > 0) {
    if (const auto found = undated->trades.find(key); found != undated->trades.end()) {
      trades.insert(trades.end(), found->second.begin(), found->second.end());
    }
    if (const auto found = undated->movements.find(key); found != undated->movements.end()) {
      movements.insert(movements.end(), found->second.begin(), found->second.end());
    }
  }
  // One arena for both calls, as the two winners are compared with each other next.
  std::string arena;
  const gold_figures::Newest trade = gold_figures::newestOf(trades, arena);
  const gold_figures::Newest movement = gold_figures::newestOf(movements, arena);
  // Points into trade or movement, so its address tells below which of them won and which entry
  // holds the balance.
  const gold_scan::FirstNewest* latest =
      gold_scan::FirstNewest::laterRecorded(trade.first, movement.first, arena);
  if (latest == nullptr) return std::nullopt;
  const gold_figures::EntryRef& entry = latest == &trade.first ? *trade.entry : *movement.entry;
  const std::optional<GoldExactAmount> balance =
      GoldExactAmount::fromText(entry.balanceText.value_or(QString()).toStdString());
  // An unreadable balance stops the whole list rather than leaving the party with its legacy
  // balance as the current one.
  if (!balance) throw StateError(QStringLiteral("A stored gold balance could not be read."));
  return std::pair(balance->toDouble(), latest->date().text());
}

// With onlyKey the figures of that party alone are read; null reads those of all parties on the
// side. The key has to be made the same way as the one in the loop below, or the master finds no
// figures and shows its legacy balance.
std::vector<GoldPartyAccountSummary> summariseFromFigures(SqliteLocalStore& store, const Side& side,
                                                          const StoreScopeFilter& scope,
                                                          const std::vector<Master>& masters,
                                                          const std::string* onlyKey = nullptr) {
  std::map<std::string, gold_figures::PartyFigures> accounts;
  bool anyUndated = false;
  for (auto& [key, figures] :
       gold_figures::partyFigures(store, scope, partySideOf(side), onlyKey)) {
    // One party with an undated event is enough to have the undated entries read, once for the
    // whole list; otherwise that read is spared.
    anyUndated = anyUndated || figures.undatedEventCount > 0;
    accounts.emplace(key, std::move(figures));
  }
  std::optional<UndatedEvents> undated;
  if (anyUndated) undated = undatedEventsOf(store, side, scope);
  // A master without kept figures takes this empty entry and goes through the same steps as the
  // others. It is static so that the reference below has something lasting to refer to.
  static const gold_figures::PartyFigures none;
  std::vector<GoldPartyAccountSummary> summaries;
  summaries.reserve(masters.size());
  for (const Master& master : masters) {
    // Trimmed and lower-cased like the keys of the figures, so " AB1" looks up "ab1". Masters with
    // the same key each show the same account, as they do in the row pass.
    const std::string key = gold_figures::asciiLower(trimText(master.code));
    const auto found = accounts.find(key);
    const gold_figures::PartyFigures& account = found != accounts.end() ? found->second : none;
    GoldPartyAccountSummary summary{.legacyPartyCode = master.code,
                                    .displayName = master.displayName,
                                    .openingBalance = master.legacyBalanceAmount.value_or(0),
                                    .currentBalance = master.legacyBalanceAmount.value_or(0),
                                    .legacyDebitAmount = master.legacyDebitAmount,
                                    .legacyCreditAmount = master.legacyCreditAmount,
                                    .transactionCount = account.tradeCount,
                                    .paymentTotal = account.paymentTotal.toDouble(),
                                    .debitTotal = account.debitTotal.toDouble()};
    // The summary already holds the legacy balance, so a party without events needs nothing more.
    if (const auto latest = latestEventOf(account, key, undated ? &*undated : nullptr)) {
      summary.currentBalance = latest->first;
      summary.latestEventAt = latest->second;
    }
    summaries.push_back(std::move(summary));
  }
  // The same order as the row pass, so a caller cannot tell from the list which way it was made.
  gold_party_summary::sortByName(summaries);
  return summaries;
}

std::vector<GoldPartyAccountSummary> summariseSide(SqliteLocalStore& store, const Side& side,
                                                   const StoreScopeFilter& scope,
                                                   const std::vector<Master>& masters) {
  // Asked anew on each call, so one list may come from the figures and the next from the rows.
  if (figuresServe(store, side)) return summariseFromFigures(store, side, scope, masters);
  return summarise(store, side, scope, masters);
}

// The summary of one master alone.
std::optional<GoldPartyAccountSummary> summariseOne(SqliteLocalStore& store, const Side& side,
                                                    const StoreScopeFilter& scope,
                                                    const std::optional<Master>& master) {
  // Without a master there is no summary, even if rows carry the code, and the ledger is not read
  // at all.
  if (!master) return std::nullopt;
  const std::string key = gold_figures::asciiLower(trimText(master->code));
  // The figures are narrowed to this one key. The row pass still walks the scope's rows and drops
  // those of other parties when their code finds no account.
  const std::vector<GoldPartyAccountSummary> summaries =
      figuresServe(store, side) ? summariseFromFigures(store, side, scope, {*master}, &key)
                                : summarise(store, side, scope, {*master});
  // Both ways give one summary per master and exactly one was passed in, so the list is not empty.
  return summaries.front();
}

}  // namespace

GoldPartyAccountSummaryService::GoldPartyAccountSummaryService(
    GoldPartyDao partyDao, GoldTransactionDao transactionDao,
    GoldAccountMovementDao accountMovementDao)
    : m_partyDao(partyDao),
      m_transactionDao(transactionDao),
      m_accountMovementDao(accountMovementDao) {}

std::vector<GoldPartyAccountSummary> GoldPartyAccountSummaryService::listCustomerAccountSummaries(
    const GoldLedgerScope& scope) const {
  const StoreScopeFilter filter = scope.filter();
  std::vector<Master> masters;
  // The order of this list shows only between parties equal in name and code, because the final
  // sort is stable.
  for (const GoldCustomerLocalRecord& record : m_partyDao.listCustomers(filter)) {
    masters.push_back(masterOf(record.customer.legacyCustomerCode(), record.customer));
  }
  // Trades, movements and figures come from the transaction DAO's store, which has to be the one
  // the party DAO reads; otherwise masters would be matched with another store's accounts.
  return summariseSide(m_transactionDao.store(), kCustomers, filter, masters);
}

std::vector<GoldPartyAccountSummary> GoldPartyAccountSummaryService::listSupplierAccountSummaries(
    const GoldLedgerScope& scope) const {
  const StoreScopeFilter filter = scope.filter();
  std::vector<Master> masters;
  for (const GoldSupplierLocalRecord& record : m_partyDao.listSuppliers(filter)) {
    masters.push_back(masterOf(record.supplier.legacySupplierCode(), record.supplier));
  }
  // kSuppliers makes sales the trades and leaves customer movements out.
  return summariseSide(m_transactionDao.store(), kSuppliers, filter, masters);
}

std::optional<GoldPartyAccountSummary> GoldPartyAccountSummaryService::customerAccountSummary(
    const GoldLedgerScope& scope, const QString& legacyCustomerCode) const {
  const StoreScopeFilter filter = scope.filter();
  std::optional<Master> master;
  if (const auto record = m_partyDao.getCustomerByLegacyCode(legacyCustomerCode, filter)) {
    // The code is taken from the record found and not from the argument, so both the key and the
    // shown code are the master's own.
    master = masterOf(record->customer.legacyCustomerCode(), record->customer);
  }
  return summariseOne(m_transactionDao.store(), kCustomers, filter, master);
}

std::optional<GoldPartyAccountSummary> GoldPartyAccountSummaryService::supplierAccountSummary(
    const GoldLedgerScope& scope, const QString& legacySupplierCode) const {
  const StoreScopeFilter filter = scope.filter();
  // Stays empty when no supplier has the code, and the caller then gets no summary rather than one
  // full of zeros.
  std::optional<Master> master;
  if (const auto record = m_partyDao.getSupplierByLegacyCode(legacySupplierCode, filter)) {
    master = masterOf(record->supplier.legacySupplierCode(), record->supplier);
  }
  return summariseOne(m_transactionDao.store(), kSuppliers, filter, master);
}

}  // namespace velmorant
