#pragma once

#include "features/reports/close_shift_dialog.h"
#include "features/reports/owner_report_data.h"
#include "features/reports/owner_report_exports.h"
#include "features/reports/report_range_picker.h"

#include <QAbstractButton>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractScrollArea;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace velmorant {

class BreakpointBox;
class CompactFilterChip;
class CompactMetricTile;
class VelmorantController;

// An action chip of the reports page ("Custom", "Clear filters"): an
// outlined pill with an optional icon; a click, Space or Enter runs it.
class ReportActionChip : public QAbstractButton {
  Q_OBJECT

 public:
  ReportActionChip(const QString& label, const QString& icon = {}, QWidget* parent = nullptr);

  QString icon() const { return m_icon; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_icon;
};

// The owner reports page of the report-center route: the retail sales,
// money received, tax, payment channels, items, customers, cash shifts and
// stock over a chosen range of local calendar days, with payment, customer
// and shift filters, seven report tabs, CSV exports and the action that
// ends the open cash shift.
//
// The page keeps only its own state (range, custom range, filters) and
// reads everything else again from the controller after each of its
// notifications and each change of that state, so the figures always
// reflect what is stored. A build asks for two sales reports: the range's
// with the filters, and today's without. The page's frame (header,
// controls, filters, tab bar) stays and is brought up to date, so the
// keyboard focus and the scrolling stay where they were; the key figures
// and the tab bodies are made again, each tab body when it is first shown.
//
// The figures are the controller's: an operator without "View reports"
// sees the header (and "End cash shift") above the locked state instead,
// and the page asks the controller again only once that changes.
//
// Keys: Tab walks the controls in reading order; Ctrl+1 … Ctrl+5 the range
// chips, Ctrl+D the custom range, Alt+P / Alt+U / Alt+S the payment,
// customer and shift filters, Ctrl+Shift+C clears them, Alt+1 … Alt+7 the
// tabs, Page Up / Page Down scroll the shown tab, Ctrl+E "Export summary",
// Ctrl+Shift+E the export menu, Ctrl+Shift+L "End cash shift".
class ReportsPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kControlsSplitWidth = 1080;
  // From this width the six key figures share one row.
  static constexpr int kMetricRowWidth = 1000;
  // The tab view keeps at least this height; a shorter window scrolls the
  // whole page.
  static constexpr int kTabViewMinimumHeight = 340;
  static constexpr int kFilterEntries = 40;

  // The page opens on `range` (the route opens it on today) and takes its
  // sales reports from `source`, by default the controller's
  // buildSalesReport.
  explicit ReportsPage(VelmorantController& controller,
                       ReportsDateRange range = ReportsDateRange::today,
                       OwnerSalesReportSource source = {}, QWidget* parent = nullptr);
  ~ReportsPage() override;

  // ---- State
  ReportsDateRange range() const { return m_range; }
  const std::optional<ReportsCustomRange>& customRange() const { return m_customRange; }
  const OwnerReportFilters& filters() const { return m_filters; }
  void selectRange(ReportsDateRange range);
  // Stores the picked range and makes it current.
  void setCustomRange(const ReportsCustomRange& range);
  void setPaymentFilter(std::optional<PaymentMethod> method);
  void setCustomerFilter(std::optional<QString> customerId);
  void setShiftFilter(std::optional<QString> sessionId);
  // Clears the three filters; the range stays.
  void clearFilters();

  // ---- Builds
  // The data of the current build (while the reports are not locked).
  const OwnerReportData& data() const { return *m_data; }
  // The controller refused the reports: the locked state shows instead.
  bool reportsLocked() const { return m_reportsLocked; }
  // Builds the page now instead of after the current event.
  void rebuildNow();

  // ---- Actions
  void openCustomRangePicker();
  void openCloseShiftDialog();
  void showExportMenu();
  // Builds the export's CSV from the current data, then asks for the file.
  void startExport(OwnerReportExportKind kind);

  // ---- What the current build shows
  QPushButton* endShiftButton() const { return m_endShift; }
  QList<CompactFilterChip*> rangeChips() const { return m_rangeChips; }
  ReportActionChip* customChip() const { return m_customChip; }
  BreakpointBox* controlsRow() const { return m_controls; }
  QPushButton* exportSummaryButton() const { return m_exportSummary; }
  QToolButton* exportMenuButton() const { return m_exportMenuButton; }
  QWidget* filterBar() const { return m_filterBar; }
  QComboBox* paymentFilter() const { return m_paymentFilter; }
  QComboBox* customerFilter() const { return m_customerFilter; }
  QComboBox* shiftFilter() const { return m_shiftFilter; }
  ReportActionChip* clearFiltersChip() const { return m_clearFilters; }
  // The six key figures, and the box that lays them out.
  QList<CompactMetricTile*> metricTiles() const { return m_metricTiles; }
  BreakpointBox* metricStrip() const { return m_metrics; }
  QTabWidget* tabs() const { return m_tabs; }
  // Everything below the header while the reports show, and the locked
  // state shown in its place.
  QWidget* reportsView() const { return m_reportsView; }
  QWidget* lockedState() const { return m_lockedState; }
  // The export menu while it is open, the dialogs while they are open.
  QMenu* exportMenu() const { return m_exportMenu; }
  ReportRangePickerDialog* rangePicker() const { return m_rangePicker; }
  CloseShiftDialog* closeShiftDialog() const { return m_closeShift; }

 Q_SIGNALS:
  // A build is on screen.
  void rebuilt();

 private:
  void scheduleRebuild();
  // Inside a catch block: one crash-log entry and a message.
  void reportRebuildFailure() noexcept;
  // The products, customers and shifts as stored now.
  void readController();
  OwnerReportInputs inputs() const;
  void buildBody(QWidget* body);
  QWidget* buildHeader(QWidget* parent);
  QWidget* buildControls(QWidget* parent);
  QWidget* buildFilterBar(QWidget* parent);
  QWidget* buildTabs(QWidget* parent);
  void refreshControls();
  void refreshFilters();
  void refreshMetrics();
  void refreshTabs();
  void showTab(int index);
  // The scrolling body of the shown tab, once built.
  QAbstractScrollArea* currentTabBody() const;
  // Shows the locked state in place of the reports (dropping the figures),
  // or the reports again.
  void showLocked(bool locked);
  bool canEndShift() const;
  void installShortcuts();

  VelmorantController& m_controller;
  OwnerSalesReportSource m_source;
  ReportsDateRange m_range = ReportsDateRange::today;
  std::optional<ReportsCustomRange> m_customRange;
  OwnerReportFilters m_filters;
  std::shared_ptr<const OwnerReportData> m_data;
  bool m_reportsLocked = false;
  bool m_rebuildQueued = false;
  // What the last build read of the controller, until its next change.
  bool m_readsStale = true;
  OwnerReportProducts m_products;
  QList<std::pair<QString, QString>> m_customerEntries;  // id, name
  QList<std::pair<QString, QString>> m_shiftEntries;     // id, label

  QWidget* m_body = nullptr;
  QWidget* m_reportsView = nullptr;
  QWidget* m_lockedState = nullptr;
  QPushButton* m_endShift = nullptr;
  QList<CompactFilterChip*> m_rangeChips;
  ReportActionChip* m_customChip = nullptr;
  BreakpointBox* m_controls = nullptr;
  QPushButton* m_exportSummary = nullptr;
  QToolButton* m_exportMenuButton = nullptr;
  QWidget* m_filterBar = nullptr;
  QComboBox* m_paymentFilter = nullptr;
  QComboBox* m_customerFilter = nullptr;
  QComboBox* m_shiftFilter = nullptr;
  ReportActionChip* m_clearFilters = nullptr;
  QWidget* m_metricsHolder = nullptr;
  QHBoxLayout* m_chipsLayout = nullptr;
  BreakpointBox* m_metrics = nullptr;
  QList<CompactMetricTile*> m_metricTiles;
  QScrollArea* m_scroll = nullptr;
  QTabWidget* m_tabs = nullptr;
  QList<QWidget*> m_tabBodies;  // null until shown in this build
  QPointer<QMenu> m_exportMenu;
  QPointer<ReportRangePickerDialog> m_rangePicker;
  QPointer<CloseShiftDialog> m_closeShift;
};

}  // namespace velmorant
