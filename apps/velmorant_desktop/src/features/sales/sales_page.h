#pragma once

#include "core_domain/sales/sale.h"
#include "core_domain/utc_date_time.h"
#include "features/common/sales_history_summary.h"
#include "features/common/receipt_preview_dialog.h"
#include "features/sales/sales_history_filter.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

namespace velmorant {

class CompactMetricTile;
class SaleDetailPanel;
class SalesFilterBar;
class SalesList;
class ListDetailWorkspace;
class VelmorantController;

// How the receipts workspace reaches the things outside the controller.
struct SalesPageOptions {
  // How the receipt preview prints; empty: the Windows print bridge over
  // the controller's process runner, with its files in the controller's
  // receipts folder.
  ReceiptPrintFunction print{};
};

// The proposed name of a receipts export at `now`: "velmorant_receipts_",
// the local time as 2026-03-14T09-05-07-123 (six fraction digits when the
// microseconds are not zero), ".csv".
QString receiptsExportFileName(const UtcDateTime& now);

// The receipts workspace of the route salesRecords ("sales_page"): the
// saved retail receipts of the terminal, filtered by a search and by date,
// status, payment and sync; one receipt in detail; its receipt preview
// (print, reprint); its reversal; and a CSV of the receipts shown.
//
// The page keeps only its filters and the id of the selected receipt. The
// ledger is read from the controller once after each of its notifications;
// each change of the page's own state filters it again. The selected id
// survives every filter: while its receipt is hidden the first visible one
// stands in, and it comes back when the filter lets it through.
//
// Keys: Ctrl+F the search; Alt+1 … Alt+5 the date chips, Ctrl+D picks a
// day and Ctrl+Shift+D clears it; Ctrl+Shift+C clears the filters; Ctrl+L
// the list (Up and Down select, Left and Right reach a row's actions,
// Enter runs them); Ctrl+O (or Ctrl+P) opens the selected receipt's
// preview, Ctrl+Shift+R reverses it; Ctrl+E exports the receipts shown.
class SalesPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 1040;
  static constexpr int kWideDetailWidth = 1160;

  explicit SalesPage(VelmorantController& controller, SalesPageOptions options = {},
                     QWidget* parent = nullptr);
  ~SalesPage() override;

  // ---- State
  const SalesHistoryFilters& filters() const { return m_filters; }
  QString searchText() const { return m_searchText; }
  const std::optional<QString>& selectedSaleId() const { return m_selectedId; }

  void setQuery(const QString& text);
  void clearSearch();
  // A date key; any key but "custom" drops the picked day.
  void setDateFilter(const QString& key);
  void setStatusFilter(const QString& key);
  void setPaymentFilter(const QString& key);
  void setSyncFilter(const QString& key);
  void clearFilters();
  void selectSale(const Sale& sale);

  // ---- Actions
  // The date picker; a chosen day becomes the "custom" filter.
  QCoro::Task<> pickSalesDate();
  // Drops the picked day; "custom" falls back to "all".
  void clearPickedSalesDate();
  // Selects the receipt, asks for the reversal and reverses on yes.
  QCoro::Task<> confirmRefund(Sale sale);
  // Selects the receipt and opens its receipt preview.
  QCoro::Task<> showReceiptForSale(Sale sale);
  // Asks for a file and writes `sales` there as the receipts CSV.
  QCoro::Task<> exportVisibleSales(std::vector<Sale> sales);

  // ---- What the current build shows
  const std::vector<Sale>& visibleSales() const { return m_visible; }
  std::optional<Sale> shownSale() const;
  const SalesHistorySummary& summary() const { return m_summary; }
  void rebuildNow();

  SalesFilterBar* filterBar() const { return m_filterBar; }
  SalesList* salesList() const { return m_list; }
  SaleDetailPanel* detailPanel() const { return m_detail; }
  QList<CompactMetricTile*> metricTiles() const { return m_tiles; }
  QWidget* workspace() const;
  QScrollArea* scrollArea() const { return m_scroll; }

 Q_SIGNALS:
  // A build is on screen.
  void rebuilt();

 private:
  void scheduleRebuild();
  void rebuildMetrics();
  void installShortcuts();
  void startAction(std::function<QCoro::Task<>()> action, const QString& context);
  Sale freshCopy(const Sale& sale) const;

  VelmorantController& m_controller;
  SalesPageOptions m_options;

  QString m_searchText;
  SalesHistoryFilters m_filters;
  std::optional<QString> m_selectedId;

  std::vector<Sale> m_ledger;
  bool m_ledgerStale = true;
  std::vector<Sale> m_visible;
  SalesHistorySummary m_summary;
  bool m_rebuildQueued = false;

  QScrollArea* m_scroll = nullptr;
  QWidget* m_metricsHolder = nullptr;
  QWidget* m_metrics = nullptr;
  QList<CompactMetricTile*> m_tiles;
  SalesFilterBar* m_filterBar = nullptr;
  SalesList* m_list = nullptr;
  SaleDetailPanel* m_detail = nullptr;
  ListDetailWorkspace* m_workspace = nullptr;
};

}  // namespace velmorant
