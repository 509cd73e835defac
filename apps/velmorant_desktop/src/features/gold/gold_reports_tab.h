#pragma once

// The gold page's reports tab: a read-only report center over the five
// gold reports of the terminal's scope (the daily business report, the
// daily buying and selling report, the customer and supplier balances, the
// capital, cash and expenses, the gold stock, inventory and profit), with
// how many rows each holds and a dialog for each. Each report object is
// read once per build of the page (GoldTabContext's shared reads); the same
// object feeds its card and the dialog its card opens. Nothing here writes.
//
// The five dialogs differ only in their texts, which stand in one table
// (goldReportTexts); their rows are one lazy view, so a report of thousands
// of rows opens as fast as a short one.

#include "features/gold/gold_form_kit.h"
#include "features/gold/gold_history_dialogs.h"

#include "data_local/gold/gold_report_summary_helpers.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace velmorant {

class GoldDailyBusinessReportReadModel;
class GoldTabContext;
class StatusBadge;
class VelmorantCapitalCashExpenseReport;
class VelmorantCustomerSupplierBalancesReport;
class VelmorantDailyBuyingSellingBusinessReport;
class VelmorantGoldStockInventoryProfitReport;
class VelmorantNavigationPage;

// The five reports, in the tab's order.
enum class GoldReportKind { dailySummary, trading, balances, cashExpenses, stockProfit };
inline constexpr int kGoldReportCount = 5;
inline constexpr GoldReportKind kAllGoldReportKinds[] = {
    GoldReportKind::dailySummary, GoldReportKind::trading, GoldReportKind::balances,
    GoldReportKind::cashExpenses, GoldReportKind::stockProfit};

// ---- The table of texts --------------------------------------------------------------

struct GoldReportSectionTexts {
  const char* heading;
  const char* placeholderLabel;
  const char* placeholderValue;
};

struct GoldReportTexts {
  // The launch card.
  const char* cardKey;
  const char* cardTitle;
  const char* cardDescription;
  const char* cardIcon;
  // The dialog.
  const char* dialogKey;
  int preferredWidth;
  // The dialog's title when fixed; null: the report's own title.
  const char* fixedTitle;
  const char* introHeading;
  const char* readinessItem;
  std::array<const char*, 2> lockItems;
  const char* totalsHeading;
  std::vector<GoldReportSectionTexts> sections;
  // "Report purpose" and "Saved records" under "Review notes"; null: none.
  const char* purpose;
  const char* savedRecords;
  const char* closing;
};

const GoldReportTexts& goldReportTexts(GoldReportKind kind);

// ---- What a dialog shows ----------------------------------------------------------------

// A report as its dialog shows it: read from the report object when the
// dialog opens (the object is kept by the dialog's caller, never copied).
struct GoldReportContent {
  QString title;
  QString description;
  QString readinessMessage;
  bool ready = false;
  const GoldReportRows* totals = nullptr;
  // One per section of the texts, in their order.
  std::vector<const GoldReportRows*> sections;
};

GoldReportContent goldReportContent(const GoldDailyBusinessReportReadModel& report);
GoldReportContent goldReportContent(const VelmorantDailyBuyingSellingBusinessReport& report);
GoldReportContent goldReportContent(const VelmorantCustomerSupplierBalancesReport& report);
GoldReportContent goldReportContent(const VelmorantCapitalCashExpenseReport& report);
GoldReportContent goldReportContent(const VelmorantGoldStockInventoryProfitReport& report);

// The lines under a dialog's intro band: the totals heading and rows; each
// section's heading and rows, or its placeholder row when it has none; then,
// where the texts have them, "Review notes" with "Report purpose" and
// "Saved records".
GoldDetailLines goldReportDialogLines(const GoldReportTexts& texts,
                                      const GoldReportContent& content);

// A report dialog's body for a window of `window` size: as wide as the
// preferred width, the window less 96, but never below 320; at most the
// window's height less 180, kept in 320..700.
QSize goldReportDialogBounds(const QSize& window, int preferredWidth);

// ---- Counts --------------------------------------------------------------------------------

// The five reports of one build of the page.
struct GoldReportSet {
  std::shared_ptr<const GoldDailyBusinessReportReadModel> daily;
  std::shared_ptr<const VelmorantDailyBuyingSellingBusinessReport> trading;
  std::shared_ptr<const VelmorantCustomerSupplierBalancesReport> balances;
  std::shared_ptr<const VelmorantCapitalCashExpenseReport> cash;
  std::shared_ptr<const VelmorantGoldStockInventoryProfitReport> stock;
};

// The section rows each report holds (its totals not counted).
struct GoldReportCounts {
  int daily = 0;
  int trading = 0;
  int balances = 0;
  int cash = 0;
  int stock = 0;

  int total() const { return daily + trading + balances + cash + stock; }
  int of(GoldReportKind kind) const;
  friend bool operator==(const GoldReportCounts&, const GoldReportCounts&) = default;
};
GoldReportCounts goldReportCounts(const GoldReportSet& reports);

// "<count> row(s)", or "Ready" for 0.
QString goldReportCountLabel(int count);

// ---- Widgets --------------------------------------------------------------------------------

// The report dialog: the intro band, the rows (one lazy view) and the
// closing sentence; "Close" only.
class GoldReportDialog : public GoldDialog {
  Q_OBJECT

 public:
  GoldReportDialog(GoldReportKind kind, const GoldReportContent& content,
                   QWidget* parent = nullptr);

  GoldReportKind kind() const { return m_kind; }
  GoldDetailRowsView* rowsView() const { return m_rows; }
  // The body whose size follows goldReportDialogBounds.
  QWidget* content() const { return m_content; }
  QPushButton* closeButton() const { return m_close; }

 private:
  GoldReportKind m_kind;
  GoldDetailRowsView* m_rows = nullptr;
  QWidget* m_content = nullptr;
  QPushButton* m_close = nullptr;
};

// Each opens its report's dialog over the page, showing `report` as it
// was read (the dialog does not follow later changes).
GoldReportDialog* openGoldDailyBusinessReport(
    VelmorantNavigationPage& page, std::shared_ptr<const GoldDailyBusinessReportReadModel> report);
GoldReportDialog* openGoldDailyBuyingSellingBusinessReport(
    VelmorantNavigationPage& page,
    std::shared_ptr<const VelmorantDailyBuyingSellingBusinessReport> report);
GoldReportDialog* openGoldCustomerSupplierBalancesReport(
    VelmorantNavigationPage& page,
    std::shared_ptr<const VelmorantCustomerSupplierBalancesReport> report);
GoldReportDialog* openGoldCapitalCashExpenseReport(
    VelmorantNavigationPage& page, std::shared_ptr<const VelmorantCapitalCashExpenseReport> report);
GoldReportDialog* openGoldStockInventoryProfitReport(
    VelmorantNavigationPage& page,
    std::shared_ptr<const VelmorantGoldStockInventoryProfitReport> report);

// The launch cards, two to a line from 760 wide (each (width - 12) / 2),
// else one, 12 apart both ways.
class GoldReportLaunchGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBreakpoint = 760;
  static constexpr int kGap = 12;

  explicit GoldReportLaunchGrid(const QList<QWidget*>& cards, QWidget* parent = nullptr);

  // Cards per line at `width`.
  static int columnsFor(int width);
  int columns() const { return m_columns; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int arrange(int width, bool apply);

  QList<QWidget*> m_cards;
  int m_columns = 2;
};

// The tab's body: the report center card and the summary panel.
class GoldReportsScreen : public QWidget {
  Q_OBJECT

 public:
  using Openers = std::array<std::function<void()>, kGoldReportCount>;

  GoldReportsScreen(const GoldReportSet& reports, Openers open, QWidget* parent = nullptr);

  const GoldReportCounts& counts() const { return m_counts; }
  QPushButton* openDailySummaryButton() const { return m_openDaily; }
  // The card's "Open report" of a report.
  QPushButton* openButton(GoldReportKind kind) const;
  GoldReportLaunchGrid* grid() const { return m_grid; }

 private:
  GoldReportCounts m_counts;
  QPushButton* m_openDaily = nullptr;
  std::array<QPushButton*, kGoldReportCount> m_open{};
  GoldReportLaunchGrid* m_grid = nullptr;
};

QWidget* buildGoldReportsTab(GoldTabContext& context);

}  // namespace velmorant
