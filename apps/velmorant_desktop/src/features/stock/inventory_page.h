#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/utc_date_time.h"
#include "features/common/product_search.h"
#include "features/common/shared_product_view.h"
#include "features/stock/stock_csv_service.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace velmorant {

class ElidedLabel;
class StatusBadge;
class StockDetailPanel;
class StockFilterBar;
class StockSummaryStrip;
class StockTable;
class VelmorantController;

// Whether a product passes the stock filter `key` at `now` (the terminal's
// local day, as VelmorantController::stockRulesNow gives it):
// - "low": some stock, and at or below its restock level;
// - "out": out of stock;
// - "healthy": counted, its restock level below its stock, not expired;
// - "nonStock": not counted (not stock-tracked, or a service);
// - "unavailable": not on sale;
// - "expiring": not expired, and expiring within `expiryWarningDays`;
// - "expired": expired;
// - "missingImage": no image path, or a blank one;
// - "all", and any other key: every product.
bool matchesStockFilter(const Product& product, const QString& key, const UtcDateTime& now,
                        std::int64_t expiryWarningDays);

// The name a unit type created by a stock import gets from its id: a
// built-in unit's own name (unit, kg, liter, meter, service), else the id's
// pieces between "_" with their first letters upper-cased, joined by single
// blanks ("box_of_12" gives "Box Of 12").
QString catalogLabelForCsvUnitType(const QString& unitTypeId);

// "velmorant-stock-list-2026-03-02.csv" for that local day.
QString stockListExportFileName(const QDate& localDay);

// One file action or selection action of the stock action bar: a compact
// tonal button with its icon and label. Disabled, its tooltip says the
// action is not available.
class StockToolButton : public QPushButton {
  Q_OBJECT

 public:
  StockToolButton(QString label, QString icon, QString enabledTip, QWidget* parent = nullptr);

  QString label() const { return m_label; }
  // Enables or disables it, with the tooltip that goes with each state.
  void setAvailable(bool available);
  // "<label> is not available for your role or selected item."
  static QString unavailableTip(const QString& label);

 protected:
  // The keyboard's place is always plain: a ring in the brand green.
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_label;
  QString m_enabledTip;
};

// The stock workspace of the route stockManagement ("inventory_page"):
// the header, the operations panel (counts, the review note and the six
// stock figures), the filter bar, the action bar with the four file
// actions (import template, export all, export shown, import file) and the
// two item actions, and the product table beside (or over, below 1040
// wide) the detail panel of the selected product.
//
// The page keeps the search text, the filter key and the selected product
// id; everything else is read from the controller. Each notification of
// the controller reads products() once (the four stock alerts are counted
// from that same list); a keystroke in the search, a chip or a selection
// only filters the list already read. A stock import holds those reads
// until it ends.
//
// Keys: Ctrl+F the search; Alt+1 … Alt+9 the filter chips; Ctrl+L the
// table; Ctrl+N "Add stock item"; Ctrl+H "Item history"; Ctrl+Shift+A
// "Adjust quantity"; Ctrl+O "Import file"; Ctrl+E "Export shown";
// Ctrl+Shift+E "Export all"; Ctrl+Shift+T "Import template".
class InventoryPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 1040;
  static constexpr int kWideDetailWidth = 1160;
  static constexpr int kWideDetailPanelWidth = 360;
  static constexpr int kDetailPanelWidth = 320;
  static constexpr int kStackedDetailHeight = 160;
  // The correction dialog shows at most this many messages of a file.
  static constexpr int kShownImportMessages = 9;

  explicit InventoryPage(VelmorantController& controller, QWidget* parent = nullptr);
  ~InventoryPage() override;

  // ---- State
  QString searchText() const { return m_searchText; }
  QString filterKey() const { return m_filterKey; }
  const std::optional<QString>& selectedProductId() const { return m_selectedId; }
  void setSearchText(const QString& text);
  void clearSearch();
  void setFilterKey(const QString& key);
  void selectProduct(const Product& product);

  // ---- What the current build shows
  // The products of the scope that match the search and the filter, in the
  // controller's order (the view the table shows, of the list read last).
  const SharedProductView& visibleProducts() const;
  std::size_t productCount() const { return m_products ? m_products->size() : 0; }
  // The selected product when the view holds it, else the view's first.
  std::optional<Product> effectiveProduct() const;
  // What the detail panel shows: none until a product was selected.
  std::optional<Product> detailProduct() const;
  QString categoryLabel(const QString& categoryId) const;
  bool importRunning() const { return m_importRunning; }
  // The search tokens of the products read last are built (after the
  // first paint, or at the first search).
  bool searchIndexReady() const { return !m_indexStale; }
  void rebuildNow();

  // ---- Actions (each awaits its dialogs and the controller)
  QCoro::Task<> showRestockDialog(Product product);
  QCoro::Task<> showProductDialog(std::optional<Product> product);
  // Selects the effective product and says so.
  void showItemHistory();
  QCoro::Task<> exportStockTemplate();
  QCoro::Task<> exportStockCsv(bool filteredOnly);
  QCoro::Task<> importStockCsv();

  // ---- Parts, for the tests
  QScrollArea* scrollArea() const { return m_scroll; }
  QWidget* header() const { return m_header; }
  StatusBadge* headerBadge() const { return m_headerBadge; }
  QWidget* operationsPanel() const { return m_operations; }
  QPushButton* addButton() const { return m_add; }
  StatusBadge* viewOnlyBadge() const { return m_viewOnly; }
  QList<StatusBadge*> countBadges() const { return m_countBadges; }
  StockSummaryStrip* summaryStrip() const { return m_summary; }
  StockFilterBar* filterBar() const { return m_filterBar; }
  QWidget* toolsStrip() const { return m_tools; }
  ElidedLabel* toolsDetail() const { return m_toolsDetail; }
  StockToolButton* importButton() const { return m_import; }
  StockToolButton* exportAllButton() const { return m_exportAll; }
  StockToolButton* exportShownButton() const { return m_exportShown; }
  StockToolButton* templateButton() const { return m_template; }
  StockToolButton* historyButton() const { return m_history; }
  StockToolButton* adjustButton() const { return m_adjust; }
  QWidget* workspace() const;
  StockTable* table() const { return m_table; }
  StockDetailPanel* detailPanel() const { return m_detail; }

 Q_SIGNALS:
  // A build is on screen.
  void rebuilt();

 private:
  void buildHeader(QWidget* body);
  void buildOperationsPanel(QWidget* body);
  void buildToolsStrip(QWidget* body);
  void installShortcuts();
  void scheduleRebuild();
  void readController();
  void ensureSearchIndex();
  SharedProductView filteredView();
  void startAction(std::function<QCoro::Task<>()> action, const QString& context);
  bool pageBusy() const;
  // Holds the rebuilds of controller notifications while an import runs.
  void holdForImport();
  void releaseImportHold();
  QCoro::Task<bool> confirmStockCsvImport(StockCsvImportPreview preview, QString path);

  VelmorantController& m_controller;

  QString m_searchText;
  QString m_filterKey = QStringLiteral("all");
  std::optional<QString> m_selectedId;

  // The list read last, shared with the table's view and the search index.
  SharedProductList m_products;
  std::vector<StockMovement> m_movements;
  CategoryNamesById m_categoryNames;
  ProductSearchIndex m_searchIndex;
  bool m_indexStale = true;
  bool m_dataStale = true;
  bool m_rebuildQueued = false;
  bool m_importRunning = false;

  QScrollArea* m_scroll = nullptr;
  QWidget* m_header = nullptr;
  StatusBadge* m_headerBadge = nullptr;
  QWidget* m_headerBadgeSlot = nullptr;
  QWidget* m_operations = nullptr;
  QPushButton* m_add = nullptr;
  StatusBadge* m_viewOnly = nullptr;
  QWidget* m_countBox = nullptr;
  QList<StatusBadge*> m_countBadges;
  StockSummaryStrip* m_summary = nullptr;
  StockFilterBar* m_filterBar = nullptr;
  QWidget* m_tools = nullptr;
  ElidedLabel* m_toolsDetail = nullptr;
  StockToolButton* m_import = nullptr;
  StockToolButton* m_exportAll = nullptr;
  StockToolButton* m_exportShown = nullptr;
  StockToolButton* m_template = nullptr;
  StockToolButton* m_history = nullptr;
  StockToolButton* m_adjust = nullptr;
  QWidget* m_workspaceBox = nullptr;
  StockTable* m_table = nullptr;
  StockDetailPanel* m_detail = nullptr;
};

}  // namespace velmorant
