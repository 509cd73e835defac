#pragma once

// The unified gold history: one entry type for the five kinds of saved gold
// work (buys, sales, payments and debits, expenses, capital), the query the
// history tab asks with, the page it gets back, and the choice of the
// receipt and reprint layouts for an entry.

#include "data_local/gold/gold_local_records_fwd.h"
#include "data_local/gold/gold_receipt_report_local_records.h"

#include "core_domain/utc_date_time.h"
#include "gold_domain/payments/gold_account_movement_type.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace velmorant {

enum class GoldTransactionHistoryEntryKind {
  buying,
  selling,
  accountMovement,
  expense,
  capitalMovement,
};

// "buying", "selling", "accountMovement", "expense", "capitalMovement".
QString goldTransactionHistoryEntryKindName(GoldTransactionHistoryEntryKind kind);
// "GoldTransactionHistoryEntryKind.buying".
QString goldTransactionHistoryEntryKindText(GoldTransactionHistoryEntryKind kind);
// What the screens call the kind: "Buying", "Selling", "Payment/debit",
// "Expense", "Capital".
QString goldTransactionHistoryEntryKindDisplayName(GoldTransactionHistoryEntryKind kind);

// One search of the history tab. The controller fills the scope from its
// SyncContext and the search text trimmed (none when blank), and leaves the
// rest at these values.
struct GoldTransactionHistoryQuery {
  QString tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  std::optional<QString> searchText{};
  // Reversed rows stay stored; the history leaves them out unless asked.
  bool includeReversed = false;
  std::int64_t pageSize = 75;
  // Matching entries skipped before the page starts.
  std::int64_t pageOffset = 0;
  // Entries read for the scope above which the tab warns that the search
  // should be narrowed.
  std::int64_t rowBudget = 1000;

  friend bool operator==(const GoldTransactionHistoryQuery&,
                         const GoldTransactionHistoryQuery&) = default;
};

// One row of the history. Every value is copied from the record it was made
// from (amounts from the draft the read prepared); the entry never changes.
struct GoldTransactionHistoryEntry {
  GoldTransactionHistoryEntryKind kind = GoldTransactionHistoryEntryKind::buying;
  // Whose balance the entry moved; none for expenses and capital.
  std::optional<GoldAccountMovementPartyKind> partyKind{};
  QString id{};
  QString tenantId{};
  QString storeId{};
  std::optional<QString> branchId{};
  std::optional<QString> deviceId{};
  QString partyCode{};
  QString displayName{};
  QString workflowName{};
  QString legacyTable{};
  // The date the operator entered, as entered.
  QString eventDateText{};
  double amount = 0;
  double transferOrPaymentAmount = 0;
  double balanceAfter = 0;
  std::optional<QString> businessDate{};
  std::optional<QString> paymentMode{};
  std::optional<QString> reference{};
  std::optional<QString> idempotencyKey{};
  std::optional<QString> auditIntentId{};
  bool isReversed = false;
  UtcDateTime createdAt{};
  UtcDateTime updatedAt{};
  // The texts a search looks in, in the kind's order.
  QStringList searchTokens{};

  // True when `text`, trimmed and lower-cased, is empty or is part of one of
  // the search tokens lower-cased. Words are not split: "ama cash" finds
  // only a token holding that very text.
  bool matchesSearch(const QString& text) const;

  friend bool operator==(const GoldTransactionHistoryEntry&,
                         const GoldTransactionHistoryEntry&) = default;
};

// The entries of the five kinds of record.
GoldTransactionHistoryEntry goldHistoryEntryFromBuying(
    const GoldBuyingTransactionLocalRecord& record);
GoldTransactionHistoryEntry goldHistoryEntryFromSelling(
    const GoldSellingTransactionLocalRecord& record);
GoldTransactionHistoryEntry goldHistoryEntryFromAccountMovement(
    const GoldAccountMovementLocalRecord& record);
GoldTransactionHistoryEntry goldHistoryEntryFromExpense(const GoldExpenseLocalRecord& record);
// A capital state: every capital write (initialisation, addition or
// deduction); state rows carry no keys, business date or reversal.
GoldTransactionHistoryEntry goldHistoryEntryFromCapitalMovement(
    const GoldCapitalMovementLocalRecord& record);

// The search tokens of `values`, in order: absent values and values blank
// after trimming are skipped, the others kept as they are (untrimmed).
QStringList goldHistorySearchTokens(std::initializer_list<std::optional<QString>> values);

// Throws the ArgumentError "Invalid argument (tenantId): is required for
// V4D-02 search scope: <value>" for a blank tenant, else the same for a
// blank store.
void validateGoldHistoryScope(const QString& tenantId, const QString& storeId);

// Whether the query asks for the entry: a reversed entry only when the
// query includes reversed ones; then the entry must match the search text
// when the query has one.
bool goldHistoryEntryMatchesQuery(const GoldTransactionHistoryEntry& entry,
                                  const GoldTransactionHistoryQuery& query);

// Newest first by the entered date (GoldDateText), then by the last update,
// newest first, then by id ascending (UTF-16 code units): negative when `a`
// comes before `b`.
int compareGoldHistoryEntries(const GoldTransactionHistoryEntry& a,
                              const GoldTransactionHistoryEntry& b);

// The scan of one search against its budget: the history tab warns, and
// asks for a narrower search, when more entries were read than the budget.
struct GoldTransactionHistoryPerformanceCheck {
  // Every entry of the scope, reversed ones included, before the search.
  std::int64_t scannedRows = 0;
  std::int64_t rowBudget = 1000;

  bool exceedsBudget() const { return scannedRows > rowBudget; }

  friend bool operator==(const GoldTransactionHistoryPerformanceCheck&,
                         const GoldTransactionHistoryPerformanceCheck&) = default;
};

// One page of a search: the matching entries from the query's offset on, at
// most a page size of them, newest first.
struct GoldTransactionHistoryPage {
  std::vector<GoldTransactionHistoryEntry> rows{};
  // Entries that matched the search.
  std::int64_t totalCount = 0;
  // Matching entries lie beyond this page (offset plus rows below the total).
  bool hasMore = false;
  GoldTransactionHistoryPerformanceCheck performanceCheck{};

  friend bool operator==(const GoldTransactionHistoryPage&,
                         const GoldTransactionHistoryPage&) = default;
};

// The output whose layout a receipt preview of the entry uses: among the
// outputs (in the given order: the controller sorts them by output contract,
// then report group) that are receipt candidates and not audit-only, the
// first whose contract, lower-cased, holds one of the entry kind's fragments
// (buying "customer_buying_receipt" or "ordinary_customer_buying"; selling
// "supplier_selling" or "ordinary_supplier"; payments and debits
// "requested_receipt" or "customer_payment"), else the first candidate.
// Expenses and capital have no receipt: none, as when nothing is a candidate.
std::optional<GoldReceiptReportOutputLocalRecord> selectReceiptDescriptorForEntry(
    const GoldTransactionHistoryEntry& entry,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs);

// The output whose layout a reprint of the entry uses: the receipt choice
// among the reprint candidates, else the first reprint candidate; with no
// reprint candidate at all, the receipt choice among every output.
std::optional<GoldReceiptReportOutputLocalRecord> selectReprintDescriptorForEntry(
    const GoldTransactionHistoryEntry& entry,
    const std::vector<GoldReceiptReportOutputLocalRecord>& outputs);

}  // namespace velmorant
