// What the gold screens read through the controller: the scoped gold
// records and their finds, the view snapshots of the tabs and the
// dashboard, the receipt layouts, the history page, the correction and
// reversal path and the choice lists of the gold forms. Every call reads
// the running scope anew; nothing is kept between calls.

#include "core_domain/clock.h"
#include "core_domain/text_utils.h"
#include "data_local/gold/gold_business_day_reads.h"
#include "data_local/gold/gold_correction_reversal_read_model.h"
#include "data_local/gold/gold_daos.h"
#include "data_local/gold/gold_exact_amount.h"
#include "data_local/gold/gold_find_reads.h"
#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_ledger_scope.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_option_reads.h"
#include "data_local/gold/gold_party_account_summary_service.h"
#include "data_local/gold/gold_receipt_report_local_records.h"
#include "data_local/gold/gold_stock_capital_report_summary_service.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/gold/gold_transaction_history_service.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "gold_domain/permissions/gold_permission_decision.h"
#include "gold_domain/permissions/gold_protected_operation.h"
#include "providers/gold/gold_expense_capital_reads.h"
#include "providers/gold/gold_scope_reads.h"
#include "providers/gold/gold_summary_figures.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "providers/gold/velmorant_date_text.h"
#include "providers/gold/velmorant_selling_constraint_snapshot.h"
#include "providers/gold/velmorant_workflow_snapshots.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace velmorant {

namespace {

// The most records a find gives.
constexpr std::size_t kFindLimit = 25;

// Newest created first; records created at the same time keep the store's order.
template <typename Record>
std::vector<Record> newestCreatedFirst(std::vector<Record> records) {
  // The strict comparison makes equal times count as ties, and the stable sort then leaves those
  // ties in the order the store gave them.
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.createdAt > b.createdAt; });
  return records;
}

// The first 25 records (in their order) any of whose texts contains the
// trimmed query without regard to case; a blank query keeps every record.
template <typename Record, typename Texts>
std::vector<Record> findIn(std::vector<Record> records, const QString& query, Texts textsOf) {
  // The query is folded once here, the texts of each record inside the loop.
  const QString needle = trimText(query).toLower();
  std::vector<Record> found;
  for (Record& record : records) {
    // Stops before the next record is tested, so nothing after the 25th match is looked at.
    if (found.size() == kFindLimit) break;
    bool matches = needle.isEmpty();
    if (!matches) {
      for (const QString& text : textsOf(record)) {
        if (text.toLower().contains(needle)) {
          matches = true;
          break;
        }
      }
    }
    // The record is moved out of the function's own copy of the list, which is why its texts must
    // be read before this line and not after it.
    if (matches) found.push_back(std::move(record));
  }
  return found;
}

// A find's search text: trimmed and lower-cased. A record's text matches
// when, lower-cased, it contains it. Texts of ASCII letters only (most of a
// shop's) are compared byte by byte, which is the same test.
class FindNeedle {
 public:
  // Trims and lower-cases the query once, then keeps it both as a QString and as UTF-8 bytes, one
  // form for each overload of in().
  explicit FindNeedle(const QString& query)
      : m_needle(trimText(query).toLower()), m_utf8(m_needle.toUtf8()) {
    // With every byte below 0x80, one byte is one character, which is what the byte comparison in
    // in() relies on. An empty needle passes too.
    m_ascii = std::all_of(m_utf8.begin(), m_utf8.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }

  // The needle is already trimmed, so a query of spaces is blank as well. The finds leave their
  // filter unset in that case.
  bool isBlank() const { return m_needle.isEmpty(); }

  // The general test, with Qt's Unicode lower-casing; the byte version must give the same answer.
  bool in(const QString& text) const { return text.toLower().contains(m_needle); }

  // Takes one of three ways: a text with non-ASCII bytes is decoded and goes to the QString test,
  // a non-ASCII needle fails at once, and two ASCII texts are compared in place without making a
  // QString.
  bool in(std::string_view text) const {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The text has to be checked even when the needle is ASCII: some other characters lower-case
    // to ASCII ones, such as the Kelvin sign, which becomes a plain k, and bytes alone would miss
    // that match.
    if (!ascii) {
      return in(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    // An ASCII text stays ASCII when lower-cased, so it cannot hold a needle with any other
    // character.
    if (!m_ascii) return false;
    const std::string_view needle(m_utf8.constData(), static_cast<std::size_t>(m_utf8.size()));
    if (needle.size() > text.size()) return false;
    // Folds A to Z alone, which is enough once the text is known to be ASCII. Just the text needs
    // it, since the needle was lower-cased in the constructor.
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // Tries each start at which the needle still fits. For "ash" in "CASH" the starts are 0 and 1:
    // at 0 the c differs from a, at 1 all three letters agree, so i reaches 3 and the text
    // matches. An empty needle matches at start 0.
    for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
      std::size_t i = 0;
      while (i < needle.size() && lower(text[at + i]) == needle[i]) ++i;
      if (i == needle.size()) return true;
    }
    return false;
  }

  // Whether each value of a type's texts matches, worked out once per find.
  template <typename Type, typename Values, typename Texts>
  std::map<Type, bool> table(const Values& values, Texts textsOf) const {
    // The filters look a row's type up with at(), which throws for a missing key, so the values
    // handed in must include every type a row can carry.
    std::map<Type, bool> matches;
    for (const Type value : values) {
      bool found = false;
      // The QStringList conversion lets textsOf return either one text or a list of them. Once one
      // text has matched, the others are no longer compared.
      for (const QString& text : QStringList(textsOf(value))) found = found || in(text);
      matches[value] = found;
    }
    return matches;
  }

 private:
  // Must stay declared before m_utf8: members are initialised in the order of declaration, and
  // m_utf8 is made from this one.
  QString m_needle;
  QByteArray m_utf8;
  bool m_ascii = true;
};

// The filter of a find of payments and debits for `query` (none for a
// blank one), handed to `use`; a find and its count share it.
template <typename Use>
auto withAccountMovementFilter(const QString& query, Use use) {
  // The needle and the type table live in this function and the filter refers to them, so `use`
  // has to finish with the filter before it returns and must not keep it for later.
  const FindNeedle needle(query);
  // A type has the same texts on each row, so they are matched here once and a row costs just a
  // lookup.
  const auto typeMatches =
      needle.table<GoldAccountMovementType>(kGoldAccountMovementTypes, [](auto type) {
        return QStringList{goldAccountMovementTypeName(type),
                           goldAccountMovementTypeFields(type).workflowName};
      });
  // Stays empty for a blank query, so no row is tested against a needle that would match
  // everything.
  GoldFindFilter<GoldAccountMovementFindRow> keep;
  if (!needle.isBlank()) {
    // One matching field is enough, and the tests stop at the first. A new searchable field
    // belongs here, where both the find and its count pick it up.
    keep = [&](const GoldAccountMovementFindRow& row) {
      return needle.in(row.partyCode) || needle.in(row.partyName) || typeMatches.at(row.type) ||
             needle.in(row.paymentMode) || needle.in(row.chequeNo) || needle.in(row.recipient) ||
             needle.in(row.description) || needle.in(row.referenceNo);
    };
  }
  return use(keep);
}

// The same for expenses.
template <typename Use>
auto withExpenseFilter(const QString& query, Use use) {
  // The filter refers to this local needle, so here too it is valid only while `use` runs.
  const FindNeedle needle(query);
  GoldFindFilter<GoldExpenseFindRow> keep;
  if (!needle.isBlank()) {
    // The expense date and month label are matched as stored text, so a query has to be typed the
    // way they are stored; part of one is enough.
    keep = [&](const GoldExpenseFindRow& row) {
      return needle.in(row.categoryName) || needle.in(row.description) ||
             needle.in(row.expenseDate) || needle.in(row.recordedBy) || needle.in(row.monthLabel);
    };
  }
  return use(keep);
}

// The same for capital movements.
template <typename Use>
auto withCapitalMovementFilter(const QString& query, Use use) {
  const FindNeedle needle(query);
  // A movement is found by its type's own name or by the source procedure listed for that type.
  const auto typeMatches =
      needle.table<GoldCapitalMovementType>(kGoldCapitalMovementTypes, [](auto type) {
        return QStringList{goldCapitalMovementTypeName(type),
                           goldCapitalMovementTypeFields(type).sourceProcedure};
      });
  GoldFindFilter<GoldCapitalMovementFindRow> keep;
  if (!needle.isBlank()) {
    // The year is a number and is matched by its digits, so "24" finds 2024 as well as any date or
    // label that contains 24.
    keep = [&](const GoldCapitalMovementFindRow& row) {
      return typeMatches.at(row.type) || needle.in(row.movementDate) || needle.in(row.monthLabel) ||
             needle.in(QString::number(row.year));
    };
  }
  return use(keep);
}

// The stock and capital summaries of the scope, as the snapshots take them.
struct GoldSummaryFigures {
  GoldStockSummaryFigures stock;
  GoldCapitalSummaryFigures capital;
  // The scope's day figures added up, when the figures answered.
  std::optional<gold_figures::DayFigures> totals;
};

// One service call gives the stock summary, the capital summary and, when available, the day
// totals. Callers should pass the result on instead of asking again, as each call reads the ledger
// figures anew.
GoldSummaryFigures summaryFigures(const PosRepository& repository, const GoldLedgerScope& scope) {
  const GoldStockCapitalReportSummaryService summaries(
      repository.goldTransactionDao(), repository.goldAccountMovementDao(),
      repository.goldExpenseCapitalDao(), repository.goldReceiptReportDao());
  GoldStockCapitalSummaries both = summaries.summarizeGoldStockAndCapital(scope);
  const GoldStockSummary& stock = both.stock;
  const GoldCapitalSummary& capital = both.capital;
  // The stock and capital references point into `both`; moving the totals out in the last field
  // leaves the parts they refer to untouched.
  return GoldSummaryFigures{
      .stock = {.buyingTransactionCount = stock.buyingTransactionCount,
                .sellingTransactionCount = stock.sellingTransactionCount,
                .buyGrossWeightGramsTotal = stock.buyGrossWeightGramsTotal,
                .sellGrossWeightGramsTotal = stock.sellGrossWeightGramsTotal,
                .buyTransferOrPaymentTotal = stock.buyTransferOrPaymentTotal,
                .sellTransferOrPaymentTotal = stock.sellTransferOrPaymentTotal},
      .capital = {.capitalStateCount = capital.capitalStateCount,
                  .expenseTotal = capital.expenseTotal,
                  .currentCapital = capital.currentCapital},
      .totals = std::move(both.totals)};
}

// The whole-ledger counts and totals of the scope's rows that are not
// reversed, from the figures the gold writes keep; none while they cannot
// answer (the snapshots then read the records).
std::optional<gold_figures::DayFigures> cashFigures(const PosRepository& repository,
                                                    const StoreScopeFilter& scope) {
  using Kind = gold_figures::Kind;
  SqliteLocalStore& store = repository.goldAccountMovementDao().store();
  // All three kinds have to be usable, because the cash summary takes columns of each of them. If
  // one is not, the caller gets nothing at all and not a partly filled total.
  if (!gold_figures::usable(store, {Kind::accountMovement, Kind::capitalDetails, Kind::expense})) {
    return std::nullopt;
  }
  return gold_figures::scopeTotals(store, scope);
}

// Converts one amount column to the double the snapshots take. The enum value is the index into
// the amounts, so it must match their layout.
double figureTotal(const gold_figures::DayFigures& figures, gold_figures::DayAmount column) {
  return figures.amounts[static_cast<std::size_t>(column)].toDouble();
}

// The scope's day figures added up, when they answer for the expenses and
// the capital movements.
std::optional<gold_figures::DayFigures> expenseCapitalFigures(const PosRepository& repository,
                                                              const StoreScopeFilter& scope) {
  using Kind = gold_figures::Kind;
  // Asks for two kinds where cashFigures asks for three, so the expense and capital counts can
  // still come from the figures when those of the account movements are not usable.
  SqliteLocalStore& store = repository.goldExpenseCapitalDao().store();
  if (!gold_figures::usable(store, {Kind::expense, Kind::capitalDetails})) return std::nullopt;
  return gold_figures::scopeTotals(store, scope);
}

// The counts of every expense and capital movement row, reversed ones too,
// from the scope's day figures.
GoldMoneyRowCounts moneyRowCountsOf(const gold_figures::DayFigures& totals) {
  // The enum value of a column is its index in the counts.
  const auto count = [&](gold_figures::DayCount column) {
    return totals.counts[static_cast<std::size_t>(column)];
  };
  using namespace gold_figures;
  // The plain counts leave reversed rows out, so their reversed counterparts are added back: 12
  // standing and 3 reversed expenses give 15. The other columns are passed on as they are, with
  // nothing added.
  return GoldMoneyRowCounts{
      .expenseCount = count(expenseCount) + count(expenseReversedCount),
      .protectedExpenseCount = count(expenseProtectedCount),
      .auditedExpenseCount = count(expenseAuditedCount),
      .capitalMovementCount = count(capitalMovementCount) + count(capitalMovementReversedCount),
      .protectedCapitalMovementCount = count(capitalProtectedCount),
      .auditedCapitalMovementCount = count(capitalAuditedCount),
      .openingCount = count(capitalOpeningCount),
      .additionCount = count(capitalAdditionCount),
      .withdrawalCount = count(capitalWithdrawalCount)};
}

// The categories whose name or code holds the query (at most 25).
std::vector<GoldExpenseCategoryLocalRecord> categoriesMatching(
    std::vector<GoldExpenseCategoryLocalRecord> categories, const QString& query) {
  // The limit applies in the order of the list handed in. With the controller's sorted categories,
  // that means the first 25 matches by name.
  return findIn(std::move(categories), query, [](const GoldExpenseCategoryLocalRecord& r) {
    return QStringList{r.category.categoryName(), r.category.legacyCategoryCode()};
  });
}

// The cash and capital summary from the stock and capital summaries and,
// when the figures answer, the scope's day figures; otherwise from the
// payments and debits, capital movements and expenses read whole.
VelmorantCashCapitalSummarySnapshot cashCapitalSummaryOf(const PosRepository& repository,
                                                         const StoreScopeFilter& scope,
                                                         const GoldSummaryFigures& figures) {
  // Totals that came with the summaries are used first, which saves a second read of the figures.
  // cashFigures is asked only when there are none, and the records are read whole only when it has
  // none either.
  if (const auto totals = figures.totals ? figures.totals : cashFigures(repository, scope)) {
    using namespace gold_figures;
    // The selling and buying totals and the expense total come from the summaries already at hand;
    // the day totals supply the row counts and the payment, debit, addition and deduction amounts.
    return VelmorantCashCapitalSummarySnapshot(
        {.stockSummary = figures.stock,
         .capitalSummary = figures.capital,
         .accountMovementCount = totals->counts[movementCount],
         .capitalMovementCount = totals->counts[capitalMovementCount],
         .expenseCount = totals->counts[expenseCount],
         .sellingTransferTotal = figures.stock.sellTransferOrPaymentTotal,
         .buyingTransferTotal = figures.stock.buyTransferOrPaymentTotal,
         .paymentTotal = figureTotal(*totals, movementPaymentValue),
         .debitTotal = figureTotal(*totals, movementDebitValue),
         .capitalAdditionTotal = figureTotal(*totals, capitalAdditionTotal),
         .capitalDeductionTotal = figureTotal(*totals, capitalDeductionTotal),
         .expenseTotal = figures.capital.expenseTotal});
  }
  // The slow path: its cost grows with the whole ledger, since three lists are loaded and sorted
  // for one summary.
  return VelmorantCashCapitalSummarySnapshot::fromLocalReadModels(
      newestCreatedFirst(repository.goldAccountMovementDao().listAccountMovements(scope)),
      newestCreatedFirst(repository.goldExpenseCapitalDao().listCapitalMovements(scope)),
      figures.capital, newestCreatedFirst(repository.goldExpenseCapitalDao().listExpenses(scope)),
      figures.stock);
}

// Texts once each: trimmed, blanks skipped, a text equal to an earlier one
// (ignoring case when asked) skipped.
class DistinctTexts {
 public:
  explicit DistinctTexts(Qt::CaseSensitivity sensitivity) : m_sensitivity(sensitivity) {}

  // The key decides what counts as equal, but the text is kept as it was first written. Ignoring
  // case, "Main Desk" followed by "MAIN DESK" leaves just "Main Desk".
  void add(const QString& value) {
    const QString text = trimText(value);
    if (text.isEmpty()) return;
    const QString key = m_sensitivity == Qt::CaseInsensitive ? text.toLower() : text;
    // The set serves for the check alone; the list holds the order of adding, so callers set the
    // order of the choices by the order of their calls.
    if (!m_seen.insert(key).second) return;
    m_texts.append(text);
  }
  const QStringList& texts() const { return m_texts; }

 private:
  Qt::CaseSensitivity m_sensitivity;
  std::set<QString> m_seen;
  QStringList m_texts;
};

// Today on this terminal's local calendar.
}  // namespace

// Only the needsRebuild status gives true; whatever other status the store reports counts as no
// rebuild needed.
bool VelmorantController::goldLedgerFiguresNeedRebuild() const {
  return m_state->store->goldLedgerFiguresStatus() == GoldLedgerFiguresStatus::needsRebuild;
}

void VelmorantController::rebuildGoldLedgerFigures(
    const std::function<void(std::int64_t done, std::int64_t total)>& progress) {
  m_state->store->rebuildGoldLedgerFigures(progress);
}

// Made from the sync context on each call, so a caller that keeps the result does not follow a
// later change of scope.
GoldLedgerScope VelmorantController::goldLedgerScope() const {
  const SyncContext& context = m_state->syncContext;
  return GoldLedgerScope{.tenantId = context.tenantId,
                         .storeId = context.storeId,
                         .branchId = context.branchId,
                         .deviceId = context.deviceId};
}

// ---- Scoped lists

std::vector<GoldBuyingTransactionLocalRecord> VelmorantController::goldBuyingTransactions() const {
  // Loads every buying transaction of the scope and then sorts them. For a short list on a screen,
  // findGoldBuyingTransactions does far less work.
  return newestCreatedFirst(
      m_state->repository->goldTransactionDao().listBuyingTransactions(syncScopeFilter()));
}

std::vector<GoldSellingTransactionLocalRecord> VelmorantController::goldSellingTransactions()
    const {
  return newestCreatedFirst(
      m_state->repository->goldTransactionDao().listSellingTransactions(syncScopeFilter()));
}

// Also the fallback source of goldDashboardExposureSnapshot, when no day figures answer.
std::vector<GoldAccountMovementLocalRecord> VelmorantController::goldAccountMovements() const {
  return newestCreatedFirst(
      m_state->repository->goldAccountMovementDao().listAccountMovements(syncScopeFilter()));
}

std::vector<GoldExpenseLocalRecord> VelmorantController::goldExpenses() const {
  return newestCreatedFirst(
      m_state->repository->goldExpenseCapitalDao().listExpenses(syncScopeFilter()));
}

std::vector<GoldCapitalMovementLocalRecord> VelmorantController::goldCapitalMovements() const {
  return newestCreatedFirst(
      m_state->repository->goldExpenseCapitalDao().listCapitalMovements(syncScopeFilter()));
}

std::vector<GoldExpenseCategoryLocalRecord> VelmorantController::goldExpenseCategories() const {
  std::vector<GoldExpenseCategoryLocalRecord> categories =
      m_state->repository->goldExpenseCapitalDao().listExpenseCategories(syncScopeFilter());
  // Sorted by QString's own order, which is case-sensitive: "Zinc" comes before "apple".
  // Categories of the same name stay in the order of the store.
  std::stable_sort(
      categories.begin(), categories.end(),
      [](const GoldExpenseCategoryLocalRecord& a, const GoldExpenseCategoryLocalRecord& b) {
        return a.category.categoryName() < b.category.categoryName();
      });
  return categories;
}

std::vector<GoldCustomerLocalRecord> VelmorantController::goldCustomerMasters() const {
  return m_state->repository->goldPartyDao().listCustomers(syncScopeFilter());
}

std::vector<GoldSupplierLocalRecord> VelmorantController::goldSupplierMasters() const {
  return m_state->repository->goldPartyDao().listSuppliers(syncScopeFilter());
}

std::optional<GoldCapitalMovementLocalRecord> VelmorantController::latestGoldCapitalState() const {
  return m_state->repository->goldExpenseCapitalDao().getLatestCapitalState(syncScopeFilter());
}

std::optional<GoldCustomerLocalRecord> VelmorantController::goldCustomerMasterById(
    const std::optional<QString>& id) const {
  // A blank id ends here, before the list is read, and so the dereference in the loop has a value.
  if (isBlank(id)) return std::nullopt;
  // Looks through the whole master list of the scope, so a lookup costs a full read; a caller with
  // many ids should read the list once itself.
  for (GoldCustomerLocalRecord& master : goldCustomerMasters()) {
    // The list is a temporary of this call, so the match can be moved out instead of copied.
    if (master.id == *id) return std::move(master);
  }
  return std::nullopt;
}

std::optional<GoldSupplierLocalRecord> VelmorantController::goldSupplierMasterById(
    const std::optional<QString>& id) const {
  // The same steps as for customers: no read for a blank id, then a search through all suppliers
  // of the scope.
  if (isBlank(id)) return std::nullopt;
  for (GoldSupplierLocalRecord& master : goldSupplierMasters()) {
    if (master.id == *id) return std::move(master);
  }
  return std::nullopt;
}

// ---- Finds
//
// The finds of the trades, payments and debits, expenses and capital
// movements keep at most 25 of lists that grow with every day's trading:
// instead of reading a kind whole they walk it newest created first through
// the store's find index and stop at the 25th match (gold/gold_find_reads.h),
// which gives exactly what filtering the full list would.

std::vector<GoldBuyingTransactionLocalRecord> VelmorantController::findGoldBuyingTransactions(
    const QString& query) const {
  const FindNeedle needle(query);
  // A buying type is searched by its transaction table name, here a single text per type and not a
  // list.
  const auto typeMatches = needle.table<GoldBuyingTransactionType>(
      kGoldBuyingTransactionTypes,
      [](auto type) { return goldBuyingTransactionTypeFields(type).legacyTransactionTable; });
  // An unset filter means the newest 25 trades are given as they come.
  GoldFindFilter<GoldBuyingFindRow> keep;
  if (!needle.isBlank()) {
    // The filter refers to the needle and table above, which outlive it because the find has
    // finished when this method returns.
    keep = [&](const GoldBuyingFindRow& row) {
      return needle.in(row.partyCode) || needle.in(row.partyName) ||
             needle.in(row.receiptReference) || typeMatches.at(row.type) ||
             needle.in(row.paymentMode);
    };
  }
  return findNewestGoldBuyingTransactions(*m_state->store, syncScopeFilter(), kFindLimit, keep);
}

std::vector<GoldSellingTransactionLocalRecord> VelmorantController::findGoldSellingTransactions(
    const QString& query) const {
  const FindNeedle needle(query);
  // Selling types are matched by their table name too, each just once per find.
  const auto typeMatches = needle.table<GoldSellingTransactionType>(
      kGoldSellingTransactionTypes,
      [](auto type) { return goldSellingTransactionTypeFields(type).legacyTransactionTable; });
  GoldFindFilter<GoldSellingFindRow> keep;
  if (!needle.isBlank()) {
    // Searches cheque number and recipient, which the buying find does not, and has no receipt
    // reference to search.
    keep = [&](const GoldSellingFindRow& row) {
      return needle.in(row.supplierCode) || needle.in(row.partyName) || typeMatches.at(row.type) ||
             needle.in(row.paymentMode) || needle.in(row.chequeNo) || needle.in(row.recipient);
    };
  }
  return findNewestGoldSellingTransactions(*m_state->store, syncScopeFilter(), kFindLimit, keep);
}

std::vector<GoldAccountMovementLocalRecord> VelmorantController::findGoldAccountMovements(
    const QString& query) const {
  // The filter helper returns whatever the lambda returns, so the find's list passes straight
  // through it.
  return withAccountMovementFilter(query, [&](const auto& keep) {
    return findNewestGoldAccountMovements(*m_state->store, syncScopeFilter(), kFindLimit, keep);
  });
}

// Built on the same filter and given the same limit as findGoldAccountMovements, so the number
// belongs to the rows that find shows and is not a count over the whole ledger. A change to the
// limit or filter of one has to reach both.
std::int64_t VelmorantController::countGoldAccountMovementFinds(const QString& query) const {
  return withAccountMovementFilter(query, [&](const auto& keep) {
    return static_cast<std::int64_t>(
        countNewestGoldAccountMovements(*m_state->store, syncScopeFilter(), kFindLimit, keep));
  });
}

std::vector<GoldExpenseLocalRecord> VelmorantController::findGoldExpenses(
    const QString& query) const {
  // The expense filter is shared with countGoldExpenseFinds below, which keeps the rows and their
  // number in step.
  return withExpenseFilter(query, [&](const auto& keep) {
    return findNewestGoldExpenses(*m_state->store, syncScopeFilter(), kFindLimit, keep);
  });
}

std::int64_t VelmorantController::countGoldExpenseFinds(const QString& query) const {
  return withExpenseFilter(query, [&](const auto& keep) {
    // Same scope, limit and filter as the find; the cast only brings the count to the signed type
    // the controller hands out.
    return static_cast<std::int64_t>(
        countNewestGoldExpenses(*m_state->store, syncScopeFilter(), kFindLimit, keep));
  });
}

std::vector<GoldCapitalMovementLocalRecord> VelmorantController::findGoldCapitalMovements(
    const QString& query) const {
  // Shares its filter with the count below, as the other two pairs do.
  return withCapitalMovementFilter(query, [&](const auto& keep) {
    return findNewestGoldCapitalMovements(*m_state->store, syncScopeFilter(), kFindLimit, keep);
  });
}

std::int64_t VelmorantController::countGoldCapitalMovementFinds(const QString& query) const {
  return withCapitalMovementFilter(query, [&](const auto& keep) {
    return static_cast<std::int64_t>(
        countNewestGoldCapitalMovements(*m_state->store, syncScopeFilter(), kFindLimit, keep));
  });
}

// Reads and sorts all categories and filters them in memory, unlike the finds that walk the
// store's index; the result is therefore in name order and not newest first.
std::vector<GoldExpenseCategoryLocalRecord> VelmorantController::findGoldExpenseCategories(
    const QString& query) const {
  return categoriesMatching(goldExpenseCategories(), query);
}

std::vector<GoldCustomerLocalRecord> VelmorantController::findGoldCustomerMasters(
    const QString& query) const {
  const QString text = trimText(query);
  // A blank query lists customers up to the find limit. A typed one goes to the DAO's search,
  // which is given no limit here, so its length is that search's own matter.
  if (text.isEmpty()) {
    return m_state->repository->goldPartyDao().listCustomers(syncScopeFilter(), kFindLimit);
  }
  return m_state->repository->goldPartyDao().searchCustomers(text, syncScopeFilter());
}

std::vector<GoldSupplierLocalRecord> VelmorantController::findGoldSupplierMasters(
    const QString& query) const {
  const QString text = trimText(query);
  // Suppliers follow the customers' rule: the limit is passed for a blank query and not for a
  // typed one.
  if (text.isEmpty()) {
    return m_state->repository->goldPartyDao().listSuppliers(syncScopeFilter(), kFindLimit);
  }
  return m_state->repository->goldPartyDao().searchSuppliers(text, syncScopeFilter());
}

// ---- View snapshots

VelmorantSellingConstraintSnapshot VelmorantController::goldSellingConstraintSnapshot() const {
  // Both parts come from one summary call; the day totals that may come with it are not needed
  // here.
  const GoldSummaryFigures figures = summaryFigures(*m_state->repository, goldLedgerScope());
  return VelmorantSellingConstraintSnapshot::fromLocalReadModels(figures.capital, figures.stock);
}

namespace {

// The accounts of `records`, in their order. One party is read through its
// own figures; more are read in one pass over the side, since a date typed
// as a day is no key of the figures and each party's own read would go over
// every such row of the scope again. A party the service does not find (gone
// since it was read) keeps its stored balance, with no event.
template <typename Record>
std::vector<GoldPartyAccountSummary> accountsOf(
    const std::vector<Record>& records, const std::function<QString(const Record&)>& codeOf,
    const std::function<std::optional<double>(const Record&)>& storedBalanceOf,
    const std::function<std::optional<GoldPartyAccountSummary>(const QString&)>& one,
    const std::function<std::vector<GoldPartyAccountSummary>()>& all) {
  // Accounts are looked up by party code, so the order in which the service lists them does not
  // matter to the result.
  std::map<QString, GoldPartyAccountSummary> found;
  // With exactly one record the single read is used, and with none neither function is called.
  if (records.size() == 1) {
    const QString code = codeOf(records.front());
    if (std::optional<GoldPartyAccountSummary> account = one(code)) {
      found.emplace(code, std::move(*account));
    }
  } else if (!records.empty()) {
    for (GoldPartyAccountSummary& account : all()) {
      // The code is copied out before the account is moved; taking it from the account in the
      // emplace call itself could read a text already moved away.
      const QString code = account.legacyPartyCode;
      // If two accounts carried the same code, emplace would keep the first and ignore the later
      // one.
      found.emplace(code, std::move(account));
    }
  }
  std::vector<GoldPartyAccountSummary> accounts;
  accounts.reserve(records.size());
  // Adds exactly one account per record, so the result has the length and order of the input and
  // callers may pair the two by position.
  for (const Record& record : records) {
    const QString code = codeOf(record);
    if (const auto account = found.find(code); account != found.end()) {
      // Copied and not moved, because two records may share a code and both then need the account.
      accounts.push_back(account->second);
      continue;
    }
    // Without an account the stored balance serves as both opening and current: a stored 250 gives
    // 250 and 250, and no stored balance gives 0 and 0.
    const double stored = storedBalanceOf(record).value_or(0);
    accounts.push_back(
        {.legacyPartyCode = code, .openingBalance = stored, .currentBalance = stored});
  }
  return accounts;
}

}  // namespace

std::vector<GoldPartyAccountSummary> VelmorantController::goldCustomerAccounts(
    const std::vector<GoldCustomerLocalRecord>& customers) const {
  // The work is in a free function that takes repository and scope, so it can also run where there
  // is no controller at hand.
  return goldCustomerAccountsIn(*m_state->repository, goldLedgerScope(), customers);
}

std::vector<GoldPartyAccountSummary> VelmorantController::goldSupplierAccounts(
    const std::vector<GoldSupplierLocalRecord>& suppliers) const {
  return goldSupplierAccountsIn(*m_state->repository, goldLedgerScope(), suppliers);
}

std::vector<GoldPartyAccountSummary> goldCustomerAccountsIn(
    const PosRepository& repository, const GoldLedgerScope& scope,
    const std::vector<GoldCustomerLocalRecord>& customers) {
  // The service is made for this call from the repository's DAOs. The lambdas below refer to it
  // and to the scope, which is sound as accountsOf calls them before it returns and keeps none.
  const GoldPartyAccountSummaryService service(repository.goldPartyDao(),
                                               repository.goldTransactionDao(),
                                               repository.goldAccountMovementDao());
  // The record type has to be spelled out: a lambda is not a std::function, so the compiler could
  // not deduce the type from these arguments.
  return accountsOf<GoldCustomerLocalRecord>(
      customers,
      [](const GoldCustomerLocalRecord& record) { return record.customer.legacyCustomerCode(); },
      [](const GoldCustomerLocalRecord& record) { return record.customer.legacyBalanceAmount(); },
      [&](const QString& code) { return service.customerAccountSummary(scope, code); },
      [&] { return service.listCustomerAccountSummaries(scope); });
}

std::vector<GoldPartyAccountSummary> goldSupplierAccountsIn(
    const PosRepository& repository, const GoldLedgerScope& scope,
    const std::vector<GoldSupplierLocalRecord>& suppliers) {
  const GoldPartyAccountSummaryService service(repository.goldPartyDao(),
                                               repository.goldTransactionDao(),
                                               repository.goldAccountMovementDao());
  // The same call for the supplier side. The code, the stored balance and both service reads must
  // all belong to one side, since accountsOf matches by code alone and cannot tell a customer's
  // code from a supplier's.
  return accountsOf<GoldSupplierLocalRecord>(
      suppliers,
      [](const GoldSupplierLocalRecord& record) { return record.supplier.legacySupplierCode(); },
      [](const GoldSupplierLocalRecord& record) { return record.supplier.legacyBalanceAmount(); },
      [&](const QString& code) { return service.supplierAccountSummary(scope, code); },
      [&] { return service.listSupplierAccountSummaries(scope); });
}

VelmorantCustomerWorkflowSnapshot VelmorantController::buildGoldCustomerWorkflowSnapshot(
    const QString& query) const {
  // The snapshot gets the found customers and also the full list, so a search costs two reads: the
  // find and the whole master list.
  return VelmorantCustomerWorkflowSnapshot::fromCustomerRecords(findGoldCustomerMasters(query),
                                                                query, goldCustomerMasters());
}

VelmorantSupplierWorkflowSnapshot VelmorantController::buildGoldSupplierWorkflowSnapshot(
    const QString& query) const {
  // Two reads here as well, the supplier find and the full supplier list.
  return VelmorantSupplierWorkflowSnapshot::fromSupplierRecords(findGoldSupplierMasters(query),
                                                                query, goldSupplierMasters());
}

VelmorantCapitalMovementSnapshot VelmorantController::buildGoldCapitalMovementSnapshot() const {
  // Takes the row counts in place of the movements themselves; no list is loaded for it while the
  // day figures answer. The productEdit permission decides whether the user may manage capital.
  return VelmorantCapitalMovementSnapshot::fromCounts(
      latestGoldCapitalState(), goldMoneyRowCounts(), hasPermission(StaffPermission::productEdit));
}

VelmorantExpenseEntryCategorySnapshot VelmorantController::buildGoldExpenseEntryCategorySnapshot(
    const QString& query) const {
  // Read once and used twice, as the full list and as the source of the matches, so both show the
  // same state of the categories.
  const std::vector<GoldExpenseCategoryLocalRecord> categories = goldExpenseCategories();
  // The number of found expenses is the size of the find, hence at most 25, while the counts
  // passed beside it cover all expense rows.
  return VelmorantExpenseEntryCategorySnapshot::fromCounts(
      categories, categoriesMatching(categories, query), goldMoneyRowCounts(),
      static_cast<std::int64_t>(findGoldExpenses(query).size()),
      hasPermission(StaffPermission::productEdit), query);
}

VelmorantExpenseCapitalAuditPermissionSnapshot
VelmorantController::buildGoldExpenseCapitalAuditPermissionSnapshot() const {
  // Reads its own counts and categories for a screen that needs the audit alone;
  // readGoldExpenseCapital passes in the ones it already has.
  return expenseCapitalAuditSnapshot(goldMoneyRowCounts(), goldExpenseCategories(),
                                     hasPermission(StaffPermission::productEdit));
}

VelmorantExpenseCapitalAuditPermissionSnapshot VelmorantController::expenseCapitalAuditSnapshot(
    const GoldMoneyRowCounts& counts,
    const std::vector<GoldExpenseCategoryLocalRecord>& categories, bool canManage) const {
  // One time for both decisions, so they cannot differ because the clock moved between them.
  const UtcDateTime now = Clock::now();
  // Expense and capital ask for the same protected operation and differ in the id and the reason
  // they carry.
  const GoldPermissionDecision expenseDecision = goldServicePermissionDecision(
      GoldProtectedOperation::editFinancialRecord, now,
      QStringLiteral("v5f04-expense-audit-permission"),
      QStringLiteral("Expense audit and permission visibility"));
  const GoldPermissionDecision capitalDecision = goldServicePermissionDecision(
      GoldProtectedOperation::editFinancialRecord, now,
      QStringLiteral("v5f04-capital-audit-permission"),
      QStringLiteral("Capital audit and permission visibility"));
  // Mind the order of the arguments: the capital decision stands before the categories and the
  // expense decision after them. Both have the same type, so the compiler would accept them
  // swapped.
  return VelmorantExpenseCapitalAuditPermissionSnapshot::fromCounts(
      counts, capitalDecision, categories, expenseDecision, canManage);
}

GoldMoneyRowCounts VelmorantController::goldMoneyRowCounts() const {
  const PosRepository& repository = *m_state->repository;
  // The day figures give all counts in one read. When they cannot answer, both lists are loaded
  // and counted, which gives the same kind of result at the cost of reading every row.
  if (const auto totals = expenseCapitalFigures(repository, syncScopeFilter())) {
    return moneyRowCountsOf(*totals);
  }
  const GoldExpenseCapitalDao& dao = repository.goldExpenseCapitalDao();
  return GoldMoneyRowCounts::ofRecords(dao.listExpenses(syncScopeFilter()),
                                       dao.listCapitalMovements(syncScopeFilter()));
}

// Gathers in one pass what the expense and capital screens show, so that counts, categories and
// summaries are read once and shared. An absent query means that part is not wanted and its fields
// stay at their defaults; an empty text means it is wanted without a filter.
GoldExpenseCapitalReads VelmorantController::readGoldExpenseCapital(
    const std::optional<QString>& expenseQuery, const std::optional<QString>& capitalQuery) const {
  const PosRepository& repository = *m_state->repository;
  const bool canManage = hasPermission(StaffPermission::productEdit);
  // The capital part's summaries add up the scope's day figures, which
  // also give the counts; without them the counts are read on their own.
  std::optional<GoldSummaryFigures> summaries;
  // Filled exactly when the capital part is asked for. The dereference of `summaries` further down
  // relies on this and sits under the same condition.
  if (capitalQuery) summaries = summaryFigures(repository, goldLedgerScope());
  // Both tests are needed: the summaries are absent without a capital query, and summaries that
  // are present may still lack day totals. Either way goldMoneyRowCounts takes over.
  const GoldMoneyRowCounts counts = summaries && summaries->totals
                                        ? moneyRowCountsOf(*summaries->totals)
                                        : goldMoneyRowCounts();
  // This one list serves the category matches, the expense entry and the audit.
  const std::vector<GoldExpenseCategoryLocalRecord> categories = goldExpenseCategories();
  GoldExpenseCapitalReads reads;
  if (expenseQuery) {
    reads.categories = categoriesMatching(categories, *expenseQuery);
    // Has to come before the entry snapshot below, which reports the size of this list.
    reads.expenses = findGoldExpenses(*expenseQuery);
    reads.expenseEntry = VelmorantExpenseEntryCategorySnapshot::fromCounts(
        categories, reads.categories, counts, static_cast<std::int64_t>(reads.expenses.size()),
        canManage, *expenseQuery);
  }
  if (capitalQuery) {
    reads.movements = findGoldCapitalMovements(*capitalQuery);
    // Kept in the result and also handed to the movement snapshot, so both show the same capital
    // state.
    reads.latestCapital = latestGoldCapitalState();
    reads.capitalMovement =
        VelmorantCapitalMovementSnapshot::fromCounts(reads.latestCapital, counts, canManage);
    // Reuses the summaries from above. Calling goldCashCapitalSummarySnapshot here would add up
    // the ledger a second time.
    reads.cashCapital = cashCapitalSummaryOf(repository, syncScopeFilter(), *summaries);
  }
  // Filled whichever parts were asked for, even when both queries are absent.
  reads.audit = expenseCapitalAuditSnapshot(counts, categories, canManage);
  return reads;
}

VelmorantPermissionValidationSnapshot VelmorantController::goldPermissionValidationSnapshot()
    const {
  return VelmorantPermissionValidationSnapshot(hasPermission(StaffPermission::productEdit));
}

VelmorantCashCapitalSummarySnapshot VelmorantController::goldCashCapitalSummarySnapshot() const {
  return goldCashCapitalSummaryIn(*m_state->repository, syncScopeFilter(), goldLedgerScope());
}

// Takes the scope in two forms, one for the record lists and one for the summary service. They
// must name the same shop and device, or the summary would mix figures of two scopes; nothing here
// compares them.
VelmorantCashCapitalSummarySnapshot goldCashCapitalSummaryIn(const PosRepository& repository,
                                                             const StoreScopeFilter& filter,
                                                             const GoldLedgerScope& scope) {
  return cashCapitalSummaryOf(repository, filter, summaryFigures(repository, scope));
}

VelmorantDashboardTodayTotalsSnapshot VelmorantController::goldDashboardTodayTotalsSnapshot()
    const {
  // Only today's rows are read. A record's day is its stored business date
  // read on the local calendar (or, without one, its event time's local
  // day), which is that date itself but for a local midnight that a clock
  // change skips: the records of the stored dates around today, with those
  // that store none, hold every record of today, and the snapshot keeps
  // exactly those, in the order and with the sums of the whole lists.
  const UtcDateTime now = Clock::now();
  // The date text and the calendar day below come from the same clock reading, so a call at
  // midnight cannot take them from different days.
  const QString today = velmorantLocalDateText(now);
  const QDate day = now.toQDateTime().toLocalTime().date();
  QStringList dates{today};
  // Adds the day before and the day after: on 1 March of a common year the list holds 1 March, 28
  // February and 2 March.
  for (const int step : {-1, 1}) {
    // Noon is used because a clock change can skip a local midnight, and a time that does not
    // exist could turn into another one.
    dates << velmorantDateText(QDateTime(day.addDays(step), QTime(12, 0)));
  }
  SqliteLocalStore& store = *m_state->store;
  const StoreScopeFilter scope = syncScopeFilter();
  // The lists may hold rows of the neighbouring days and rows without a date. The `today` text
  // passed last is what the snapshot picks its rows by, so it must be made the same way as the
  // stored dates.
  return VelmorantDashboardTodayTotalsSnapshot::fromLocalReadModels(
      newestCreatedFirst(goldAccountMovementsOfBusinessDatesOrUndated(store, dates, scope)),
      newestCreatedFirst(goldBuyingTransactionsOfBusinessDatesOrUndated(store, dates, scope)),
      newestCreatedFirst(goldSellingTransactionsOfBusinessDatesOrUndated(store, dates, scope)),
      today);
}

VelmorantDashboardExposureSnapshot VelmorantController::goldDashboardExposureSnapshot() const {
  // Read before the totals are tested, because both branches need the stock part.
  const GoldSummaryFigures figures = summaryFigures(*m_state->repository, goldLedgerScope());
  // Takes the totals that came with the summaries, or else asks for them once more through
  // cashFigures. With sales of 900 and payments of 100, cash in is 1000; with purchases of 600,
  // expenses of 50 and debits of 30, cash out is 680.
  if (const auto totals =
          figures.totals ? figures.totals : cashFigures(*m_state->repository, syncScopeFilter())) {
    // Cash in: sales money and payments; cash out: purchase money, the
    // expense total and the debits.
    return VelmorantDashboardExposureSnapshot(
        figures.stock,
        goldExactTotal({figures.stock.sellTransferOrPaymentTotal,
                        figureTotal(*totals, gold_figures::movementPaymentValue)}),
        goldExactTotal({figures.stock.buyTransferOrPaymentTotal, figures.capital.expenseTotal,
                        figureTotal(*totals, gold_figures::movementDebitValue)}));
  }
  // Without day figures the payments and debits are read whole and the snapshot works out the cash
  // itself.
  return VelmorantDashboardExposureSnapshot::fromLocalReadModels(goldAccountMovements(),
                                                                 figures.capital, figures.stock);
}

VelmorantDashboardProtectionSnapshot VelmorantController::goldDashboardProtectionSnapshot() const {
  // One count of the queue's states serves both the overview and the
  // review count; no queued task is read whole.
  const SyncQueueStateCounts counts = syncTaskStateCounts();
  // Made from the counts already read, so the overview and the review number describe the same
  // moment of the queue.
  const SyncOverview overview = syncOverviewOf(counts);
  // Stays as it is when there is no backup result, and also when the documents copy has a status
  // other than created or failed.
  QString documentsStatus = QStringLiteral("Not run today");
  if (const std::optional<OperationalBackupResult>& last = m_state->lastBackupResult) {
    if (last->documents.status == BackupDestinationStatus::created) {
      documentsStatus = QStringLiteral("OK");
    } else if (last->documents.status == BackupDestinationStatus::failed) {
      documentsStatus = QStringLiteral("Failed");
    }
  }
  // The review number comes straight from the state counts, the queued and alert numbers from the
  // overview made of them.
  return VelmorantDashboardProtectionSnapshot(
      {.queuedCount = overview.queuedCount,
       .alertCount = overview.alertCount,
       .reviewRequiredCount = counts.reviewRequired,
       .documentsBackupStatus = documentsStatus,
       .removableDriveBackupStatus = pendriveProtectionStatusLabel()});
}

// ---- Receipt layouts, history and the correction path

std::vector<GoldReceiptReportOutputLocalRecord> VelmorantController::goldReceiptReportOutputs()
    const {
  std::vector<GoldReceiptReportOutputLocalRecord> outputs =
      m_state->repository->goldReceiptReportDao().listOutputDescriptors(syncScopeFilter());
  // Orders by output contract and, within one contract, by report group; outputs equal in both
  // keep the order of the store.
  std::stable_sort(
      outputs.begin(), outputs.end(),
      [](const GoldReceiptReportOutputLocalRecord& a, const GoldReceiptReportOutputLocalRecord& b) {
        const int contract = QString::compare(a.descriptor.outputContract(),
                                              b.descriptor.outputContract(), Qt::CaseSensitive);
        // The group is looked at only when the contracts are equal. Comparing it regardless would
        // break the consistent order that a sort needs.
        if (contract != 0) return contract < 0;
        return a.descriptor.reportGroup() < b.descriptor.reportGroup();
      });
  return outputs;
}

GoldTransactionHistoryPage VelmorantController::buildGoldTransactionHistoryPage(
    const QString& searchText) const {
  const PosRepository& repository = *m_state->repository;
  const GoldTransactionHistoryService history(repository.goldTransactionDao(),
                                              repository.goldAccountMovementDao(),
                                              repository.goldExpenseCapitalDao());
  const SyncContext& context = m_state->syncContext;
  // Gives the first page alone: the offset is fixed at 0 and the size at 75, and reversed entries
  // are left out. A blank search text becomes none, so it does not filter by an empty text.
  return history.searchTransactionHistoryPage(
      GoldTransactionHistoryQuery{.tenantId = context.tenantId,
                                  .storeId = context.storeId,
                                  .branchId = context.branchId,
                                  .deviceId = context.deviceId,
                                  .searchText = trimmedOrAbsent(searchText),
                                  .includeReversed = false,
                                  .pageSize = 75,
                                  .pageOffset = 0,
                                  .rowBudget = 1000});
}

GoldTransactionCorrectionReversalReadModel
VelmorantController::buildGoldTransactionCorrectionReversalPath(
    const GoldTransactionCorrectionReversalCommand& command,
    const GoldTransactionHistoryEntry& entry) const {
  // A time that cannot be parsed is replaced by the present one, so a mistyped text does not stop
  // the path; the decision is then made for now.
  const UtcDateTime time = UtcDateTime::tryParse(command.occurredAtText).value_or(Clock::now());
  // Just the compensating reversal asks for the right to reverse. Any other path counts as editing
  // a financial record, and so would a path added later unless it is named here.
  const GoldProtectedOperation operation =
      command.path == GoldTransactionCorrectionReversalPath::compensatingReversal
          ? GoldProtectedOperation::reverseTransaction
          : GoldProtectedOperation::editFinancialRecord;
  // A blank approver counts as none given.
  const std::optional<QString> approver =
      isBlank(command.approvingUserId) ? std::nullopt : std::optional(command.approvingUserId);
  // The decision is tied to the entry's id and carries the reason given in the command, so the
  // model gets command, entry and decision about the same transaction.
  return GoldTransactionCorrectionReversalReadModel::fromEntry(
      command, entry,
      goldServicePermissionDecision(operation, time, entry.id, command.reason, approver));
}

// ---- Form options
//
// The choice lists are made from the texts of the scope's records in the
// order of their full lists, each text once; the first record of each
// distinct stored value gives the same texts in the same order
// (gold/gold_option_reads.h), so only those are read.

QStringList VelmorantController::goldBusinessYearOptions() const {
  const int year = localToday().year();
  // Last year, this year and next year are offered even with no records. The set drops repeats and
  // sorts downwards: in 2025, with a movement of 2019, the choices are 2026, 2025, 2024, 2019.
  std::set<std::int64_t, std::greater<>> years{year - 1, year, year + 1};
  for (const GoldCapitalMovementLocalRecord& movement :
       firstGoldCapitalMovementsByYear(*m_state->store, syncScopeFilter())) {
    // Years already in the set are ignored, so a record of the current year adds no second entry.
    years.insert(movement.draft.input().legacyYear());
  }
  QStringList options;
  for (const std::int64_t value : years) options.append(QString::number(value));
  return options;
}

QStringList VelmorantController::goldBusinessMonthOptions() const {
  // Ignores case, so a label that differs from an earlier one just in capitals is not listed
  // again.
  DistinctTexts months(Qt::CaseInsensitive);
  const QDate today = localToday();
  // Counting back from the first keeps the day valid in every month; from the 31st, addMonths
  // would have to move it.
  const QDate firstOfMonth(today.year(), today.month(), 1);
  // Thirteen steps reach the same month of last year: from March 2025 they run from 2025-03 back
  // to 2024-03.
  for (int i = 0; i < 13; ++i) {
    const QDate month = firstOfMonth.addMonths(-i);
    // Year and month are padded with zeros to four and two digits, giving 2025-03 and not 2025-3.
    months.add(QStringLiteral("%1-%2")
                   .arg(month.year(), 4, 10, QLatin1Char('0'))
                   .arg(month.month(), 2, 10, QLatin1Char('0')));
  }
  const StoreScopeFilter scope = syncScopeFilter();
  // Labels found on records follow the thirteen months. They are compared as text and not as
  // dates, so a label written another way, such as "Mar 2025", stands beside 2025-03 as a choice
  // of its own.
  for (const GoldExpenseLocalRecord& expense :
       firstGoldExpensesByMonthLabel(*m_state->store, scope)) {
    months.add(expense.draft.input().legacyMonthLabel());
  }
  // Capital labels come last, so one that an expense already brought in keeps its earlier place.
  for (const GoldCapitalMovementLocalRecord& movement :
       firstGoldCapitalMovementsByMonthLabel(*m_state->store, scope)) {
    months.add(movement.draft.input().legacyMonthLabel());
  }
  return months.texts();
}

QStringList VelmorantController::goldPaymentModeOptions() const {
  // Case-sensitive comparison is enough here, because the helper below turns each text to capitals
  // before adding it.
  DistinctTexts modes(Qt::CaseSensitive);
  const auto add = [&modes](const QString& text) { modes.add(trimText(text).toUpper()); };
  // The fixed modes come first, then the enabled methods of the shop, then modes found on records.
  // Since repeats are dropped, this order of calls is the order the form shows.
  add(QStringLiteral("CASH"));
  // Offered at this place only when the store profile holds a mobile money number that counts as
  // real; a method label or an old record may still bring the same text in further down.
  if (realContactNumber(m_state->storeProfile.mobileMoneyNumber)) add(QStringLiteral("MOMO"));
  add(QStringLiteral("BANK TRANSFER"));
  add(QStringLiteral("CHEQUE"));
  const SystemSettings& settings = m_state->systemSettings;
  for (const PaymentMethod method : enabledPaymentMethods()) {
    if (method != PaymentMethod::other) {
      // A label that repeats a fixed mode disappears: "Cash" becomes "CASH", which is already in
      // the list.
      add(settings.labelForPaymentMethod(method));
      continue;
    }
    const QString label = QStringLiteral("Other/custom");
    add(label);
    // With a custom label set, the form offers both the general entry and the shop's own. With a
    // blank one the general label is added a second time and dropped as a repeat.
    add(isBlank(settings.customPaymentMethodLabel) ? label : settings.customPaymentMethodLabel);
  }
  SqliteLocalStore& store = *m_state->store;
  const StoreScopeFilter scope = syncScopeFilter();
  // Modes used on stored trades stay selectable even if the shop has since switched the method off
  // or renamed it.
  for (const GoldBuyingTransactionLocalRecord& buy :
       firstGoldBuyingTransactionsByPaymentMode(store, scope)) {
    add(buy.draft.input().paymentMode());
  }
  for (const GoldSellingTransactionLocalRecord& sale :
       firstGoldSellingTransactionsByPaymentMode(store, scope)) {
    add(sale.draft.input().paymentMode());
  }
  // Payments and debits come after the trades, so they add just the modes that no trade used.
  for (const GoldAccountMovementLocalRecord& movement :
       firstGoldAccountMovementsByPaymentMode(store, scope)) {
    add(movement.draft.input().paymentMode());
  }
  return modes.texts();
}

QStringList VelmorantController::goldRecordedByOptions() const {
  DistinctTexts names(Qt::CaseInsensitive);
  // Added first so that the signed-in user heads the list; the same name from the staff list below
  // is then skipped.
  if (const std::optional<UserAccount>& user = m_state->currentUser) names.add(user->displayName);
  // Each user gives a display name and a username. If they differ only in case, such as "Cashier"
  // and "cashier", one entry remains, in the display name's spelling.
  for (const UserAccount& staff : availableUsers()) {
    names.add(staff.displayName);
    names.add(staff.username);
  }
  // Names written on earlier expenses remain choices even when no available user carries them any
  // more.
  for (const GoldExpenseLocalRecord& expense :
       firstGoldExpensesByRecordedBy(*m_state->store, syncScopeFilter())) {
    names.add(expense.draft.input().currentUser());
  }
  return names.texts();
}

}  // namespace velmorant
