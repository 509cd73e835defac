#pragma once

// The gold page's history tab: the shop's saved gold work of all five kinds
// (buys, sales, payments and debits, expenses, capital) in one searchable
// list of at most 75 rows, newest first, each opening the transaction
// detail dialog (gold_history_dialogs.h). The page reads the history page
// for the tab's search text on every build; the tab keeps nothing.

#include "features/gold/gold_record_list.h"

#include "data_local/gold/gold_transaction_history.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace velmorant {

class GoldTabContext;
class SearchInput;
class StatusBadge;

// The longest search the history tab's field takes (a longer paste is cut).
inline constexpr int kGoldHistorySearchMaxLength = 200;

// Rows per kind among the rows shown (not among all matching entries).
struct GoldHistoryKindCounts {
  int buying = 0;
  int selling = 0;
  int accountMovements = 0;
  int expenses = 0;
  int capital = 0;

  friend bool operator==(const GoldHistoryKindCounts&, const GoldHistoryKindCounts&) = default;
};
GoldHistoryKindCounts goldHistoryKindCounts(const std::vector<GoldTransactionHistoryEntry>& rows);

// The row's glyph ("scale", "storefront", "wallet", "request_quote",
// "savings") and its kind words ("Gold bought", "Gold sold", "Payment",
// "Expense", "Capital movement").
QString goldHistoryKindIcon(GoldTransactionHistoryEntryKind kind);
QString goldHistoryKindWords(GoldTransactionHistoryEntryKind kind);
// "customer", "supplier", or "business" for an entry without a party.
QString goldHistoryPartyKindText(const GoldTransactionHistoryEntry& entry);
// The muted line: the kind words, the entered date and the trimmed payment
// mode when it is not blank, joined by " • ".
QString goldHistoryTileLine(const GoldTransactionHistoryEntry& entry);

// One row of the list. A click anywhere on it, or on its "Open details",
// opens the entry.
class GoldPartyHistoryTile : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 188;

  GoldPartyHistoryTile(const GoldTransactionHistoryEntry& entry,
                       std::function<void()> open, QWidget* parent = nullptr);

  QPushButton* openButton() const { return m_open; }
  // The pills after the title, left to right.
  QList<StatusBadge*> pills() const { return m_pills; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> m_openEntry;
  QPushButton* m_open;
  QList<StatusBadge*> m_pills;
};

// The history tab's body: the main card and the side summary.
class GoldTransactionHistoryScreen : public QWidget {
  Q_OBJECT

 public:
  using OpenEntry = std::function<void(const GoldTransactionHistoryEntry& entry)>;

  // `search` is the page's history search field; `memory` keeps the list's
  // place across rebuilds.
  GoldTransactionHistoryScreen(GoldTransactionHistoryPage page, SearchInput* search,
                               GoldScrollMemory* memory, OpenEntry openEntry,
                               QWidget* parent = nullptr);

  const GoldTransactionHistoryPage& historyPage() const { return m_page; }
  StatusBadge* matchingBadge() const { return m_matching; }
  // The list, or null when there are no rows (the empty state shows).
  GoldBoundedRecordList* list() const { return m_list; }

 private:
  GoldTransactionHistoryPage m_page;
  StatusBadge* m_matching = nullptr;
  GoldBoundedRecordList* m_list = nullptr;
};

// The tab's body for one build of the page.
QWidget* buildGoldTransactionHistoryTab(GoldTabContext& context);

}  // namespace velmorant
