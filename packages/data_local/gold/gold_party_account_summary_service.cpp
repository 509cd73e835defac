#include "data_local/gold/gold_party_account_summary_service.h"

#include "data_local/gold/gold_date_text.h"
#include "data_local/gold/gold_ledger_scan.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_read_support.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"

#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/text_utils.h"

#include <string>
#include <string_view>
#include <unordered_map>

// The accounts are told in one pass over the trades of the party side and
// one over the payments and debits, their rows grouped by their code
// lower-cased the way SQLite lower-cases it, as a party's own reads compare
// codes. Per party the passes count the trades, total the movement amounts
// in the order of the party's read (newest date text first, then newest
// update) and keep the latest event exactly as walking the party's events
// in that order would; only the rows of the latest events are then read
// whole, for the balance after them.

namespace velmorant {

namespace {

using gold_scan::ScanRows;

// Which side of the shop's accounts a list summarises.
struct Side {
  GoldAccountMovementPartyKind partyKind;
  const char* tradeTable;
  const char* codeColumn;
};

const Side kCustomers{GoldAccountMovementPartyKind::customer, "gold_buying_transactions",
                      "legacy_party_code"};
const Side kSuppliers{GoldAccountMovementPartyKind::supplier, "gold_selling_transactions",
                      "legacy_supplier_code"};

// What a summary takes from its master.
struct Master {
  QString code;
  QString displayName;
  std::optional<double> legacyBalanceAmount;
  double legacyDebitAmount;
  double legacyCreditAmount;
};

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
  double paymentTotal = 0.0;
  double debitTotal = 0.0;
  // The latest trade and the latest payment or debit, each as a walk of
  // the party's read keeps it.
  gold_scan::FirstNewest latestTrade;
  gold_scan::FirstNewest latestMovement;

  // The walk meets the trades first.
  const gold_scan::FirstNewest* latest() const {
    return gold_scan::FirstNewest::ofWalk(latestTrade, latestMovement);
  }
  bool latestIsTrade() const { return latest() == &latestTrade; }
};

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
    JsonMap codes = JsonMap::array();
    for (const Master& master : masters) codes.push_back(json::text(trimText(master.code)));
    ScanRows keys(store, "SELECT lower(value) FROM json_each(?1) ORDER BY key");
    keys.bindText(1, json::encode(codes));
    while (keys.step()) {
      m_ofMaster.push_back(&m_accounts.try_emplace(std::string(keys.utf8(0))).first->second);
    }
    if (m_ofMaster.size() != masters.size()) {
      throw StateError(QStringLiteral("The party codes could not be compared."));
    }
  }

  // The account of a stored code (lower-cased), or none.
  Account* find(std::string_view lowerCode) {
    const auto found = m_accounts.find(lowerCode);
    return found == m_accounts.end() ? nullptr : &found->second;
  }
  const Account& ofMaster(std::size_t index) const { return *m_ofMaster[index]; }
  std::vector<Account*> all() {
    std::vector<Account*> accounts;
    for (auto& [code, account] : m_accounts) accounts.push_back(&account);
    return accounts;
  }

 private:
  std::unordered_map<std::string, Account, TextHash, std::equal_to<>> m_accounts;
  std::vector<Account*> m_ofMaster;
};

// The movement types by stored name, with the first type for a name that
// is none of theirs (as the reads take it).
const GoldAccountMovementTypeFields& movementTypeOf(std::string_view storedName) {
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
    if (account == nullptr) continue;
    ++account->transactionCount;
    const std::int64_t rowKey = rows.integer(0);
    account->latestTrade.offer(GoldDateText(gold_scan::trimmedText(rows, 2, side.tradeTable)),
                               gold_scan::ReadOrderKey(rows.utf8(2), rows.utf8(3), rowKey, arena),
                               arena);
  }
}

// One payment or debit amount of an account, summed in the reads' order.
struct Amount {
  Account* account;
  bool payment;
  double value;
  gold_scan::ReadOrderKey order;
};

void readMovements(SqliteLocalStore& store, const Side& side, const StoreScopeFilter& scope,
                   Accounts& accounts, std::string& arena) {
  constexpr const char* table = "gold_account_movements";
  const std::string sql = gold_reads::selectSql(
      "rowid, lower(legacy_party_code), movement_type, movement_at, movement_amount, updated_at",
      table, scope, nullptr, "rowid");
  std::vector<Amount> amounts;
  ScanRows rows(store, sql, scope);
  while (rows.step()) {
    Account* account = accounts.find(rows.utf8(1));
    if (account == nullptr) continue;
    const GoldAccountMovementTypeFields& type = movementTypeOf(rows.utf8(2));
    if (type.partyKind != side.partyKind) continue;
    const std::int64_t rowKey = rows.integer(0);
    const gold_scan::ReadOrderKey order(rows.utf8(3), rows.utf8(5), rowKey, arena);
    if (type.balanceOperation != GoldAccountBalanceOperation::explicitBalanceAfter) {
      amounts.push_back(Amount{account,
                               type.balanceOperation == GoldAccountBalanceOperation::subtractAmount,
                               rows.requiredDouble(4), order});
    }
    account->latestMovement.offer(GoldDateText(gold_scan::trimmedText(rows, 3, table)), order,
                                  arena);
  }
  std::sort(amounts.begin(), amounts.end(), [&](const Amount& a, const Amount& b) {
    return gold_scan::ReadOrderKey::before(a.order, b.order, arena);
  });
  for (const Amount& amount : amounts) {
    (amount.payment ? amount.account->paymentTotal : amount.account->debitTotal) += amount.value;
  }
}

// The balance after each account's latest event, read from its record.
std::unordered_map<const Account*, double> balancesAfterLatest(SqliteLocalStore& store,
                                                               const Side& side,
                                                               const StoreScopeFilter& scope,
                                                               Accounts& accounts) {
  std::vector<std::int64_t> trades;
  std::vector<std::int64_t> movements;
  for (const Account* account : accounts.all()) {
    if (const gold_scan::FirstNewest* latest = account->latest()) {
      (account->latestIsTrade() ? trades : movements).push_back(latest->rowKey());
    }
  }
  std::unordered_map<std::int64_t, double> tradeBalances;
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
  std::unordered_map<const Account*, double> balances;
  for (const Account* account : accounts.all()) {
    const gold_scan::FirstNewest* latest = account->latest();
    if (latest == nullptr) continue;
    const auto& source = account->latestIsTrade() ? tradeBalances : movementBalances;
    const auto found = source.find(latest->rowKey());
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
  std::string arena;
  readTrades(store, side, scope, accounts, arena);
  readMovements(store, side, scope, accounts, arena);
  const auto balances = balancesAfterLatest(store, side, scope, accounts);

  std::vector<GoldPartyAccountSummary> summaries;
  summaries.reserve(masters.size());
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const Master& master = masters[i];
    const Account& account = accounts.ofMaster(i);
    GoldPartyAccountSummary summary{.legacyPartyCode = master.code,
                                    .displayName = master.displayName,
                                    .openingBalance = master.legacyBalanceAmount.value_or(0),
                                    .currentBalance = master.legacyBalanceAmount.value_or(0),
                                    .legacyDebitAmount = master.legacyDebitAmount,
                                    .legacyCreditAmount = master.legacyCreditAmount,
                                    .transactionCount = account.transactionCount,
                                    .paymentTotal = account.paymentTotal,
                                    .debitTotal = account.debitTotal};
    if (const gold_scan::FirstNewest* latest = account.latest()) {
      summary.currentBalance = balances.at(&account);
      summary.latestEventAt = latest->date().text();
    }
    summaries.push_back(std::move(summary));
  }
  gold_party_summary::sortByName(summaries);
  return summaries;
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
  for (const GoldCustomerLocalRecord& record : m_partyDao.listCustomers(filter)) {
    masters.push_back(masterOf(record.customer.legacyCustomerCode(), record.customer));
  }
  return summarise(m_transactionDao.store(), kCustomers, filter, masters);
}

std::vector<GoldPartyAccountSummary> GoldPartyAccountSummaryService::listSupplierAccountSummaries(
    const GoldLedgerScope& scope) const {
  const StoreScopeFilter filter = scope.filter();
  std::vector<Master> masters;
  for (const GoldSupplierLocalRecord& record : m_partyDao.listSuppliers(filter)) {
    masters.push_back(masterOf(record.supplier.legacySupplierCode(), record.supplier));
  }
  return summarise(m_transactionDao.store(), kSuppliers, filter, masters);
}

}  // namespace velmorant
