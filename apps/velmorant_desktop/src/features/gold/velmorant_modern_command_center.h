#pragma once

// The dashboard of the gold page (tab 0): today's trading state, four of
// today's figures, the business alerts that need action, the two daily
// trade actions and the commands that lead to the other work areas, the
// price reference and the Backup / Sync page. It only shows the values the
// page hands it and calls the page's callbacks: it keeps no state and reads
// nothing from the controller.
//
// What it shows is worked out by the pure functions below (texts, tones,
// column counts), so they are tested as tables over snapshot values; the
// widgets only lay them out. Layout switches follow the command center's
// own width: the hero is one row from 900, the work grid side by side from
// 980, the metric grid 4 / 2 / 1 columns from 1040 / 760, the work area
// commands 4 / 3 / 1 columns from 1040 / 720 of their grid's width.
//
// A command that leads elsewhere asks the page (selectTab, openProtection);
// the page or the shell replaces this widget only after the click has been
// handled, and the click's handler touches nothing after the request.

#include "design_system/foundation/status_palette.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPushButton;

namespace velmorant {

class BreakpointBox;
class GoldTabContext;
class StatusBadge;

// ---- What the dashboard shows --------------------------------------------------------

struct GoldDashboardFigures {
  std::int64_t customerCount = 0;
  std::int64_t supplierCount = 0;
  std::int64_t moneyMovementCount = 0;
  std::int64_t expenseCount = 0;
  std::int64_t capitalMovementCount = 0;
  std::int64_t transactionCount = 0;
  VelmorantDashboardExposureSnapshot exposure{GoldStockSummaryFigures{}, 0, 0};
  VelmorantDashboardProtectionSnapshot protection{{}};
  VelmorantDashboardTodayTotalsSnapshot todayTotals{{}};
};

struct GoldDashboardCallbacks {
  std::function<void()> startBuying;
  std::function<void()> startSelling;
  std::function<void()> openProtection;
  // The review chip and the sync alert: Backup / Sync with its review of the
  // held changes open (the page alone when none are held). The dashboard
  // gives the navigation page's openProtectionReview, which falls back to
  // openProtection itself; nothing runs when not given.
  std::function<void()> openProtectionReview{};
  std::function<void()> openPriceReference;
  std::function<void(int tab)> selectTab;
};

// A badge's text and tone.
struct GoldDashboardBadgeShape {
  QString label;
  StatusTone tone = StatusTone::neutral;
  QString icon;
  friend bool operator==(const GoldDashboardBadgeShape&, const GoldDashboardBadgeShape&) = default;
};

struct GoldMetricShape {
  QString label;
  QString value;
  QString detail;
  QString icon;
  friend bool operator==(const GoldMetricShape&, const GoldMetricShape&) = default;
};

struct GoldAlertShape {
  QString title;
  QString message;
  StatusTone tone = StatusTone::neutral;
  QString icon;
  // The sync alert ("Online backup needs attention", "Manager review
  // needed" or "Offline work waiting"): clicked, it opens the protection
  // review.
  bool opensProtectionReview = false;
  friend bool operator==(const GoldAlertShape&, const GoldAlertShape&) = default;
};

enum class GoldCommandProminence { primary, normal };

// Where a command leads: a gold tab, or one of the page's actions.
enum class GoldCommandTarget {
  tab,
  startBuying,
  startSelling,
  openProtection,
  openPriceReference
};

struct GoldCommandShape {
  QString title;
  QString detail;
  QString icon;
  QString actionLabel;  // primary commands only
  GoldCommandProminence prominence = GoldCommandProminence::normal;
  GoldCommandTarget target = GoldCommandTarget::tab;
  int tab = -1;  // for GoldCommandTarget::tab
  QString objectName;
  friend bool operator==(const GoldCommandShape&, const GoldCommandShape&) = default;
};

// The hero's two badges: today's trade and the protection state.
GoldDashboardBadgeShape goldDashboardTradeBadge(const VelmorantDashboardTodayTotalsSnapshot& today);
GoldDashboardBadgeShape goldDashboardProtectionBadge(
    const VelmorantDashboardProtectionSnapshot& protection);
// The daily status strip: today, backup, queue, review.
QList<GoldDashboardBadgeShape> goldDashboardStatusStrip(const GoldDashboardFigures& figures);
// "Bought today", "Sold today", "Gold balance", "Cash balance".
QList<GoldMetricShape> goldDashboardMetrics(const GoldDashboardFigures& figures);
// The business alerts, in order; "No urgent alerts" when none applies.
QList<GoldAlertShape> goldDashboardAlerts(const GoldDashboardFigures& figures);
// "Start daily trade" (two primary commands) and "Open another work area"
// (nine normal ones).
QList<GoldCommandShape> goldDailyTradeCommands();
QList<GoldCommandShape> goldWorkAreaCommands(const GoldDashboardFigures& figures);

// Column counts of the grids at a width of the grid.
int goldMetricGridColumns(int width);
int goldCommandGridColumns(int width, bool allPrimary);

inline constexpr int kGoldDashboardHeroBreakpoint = 900;
inline constexpr int kGoldDashboardWorkGridBreakpoint = 980;

// ---- The component -------------------------------------------------------------------

// Tiles of equal width in columns that follow the grid's own width, 12
// apart both ways; a row is as tall as its tallest tile.
class GoldTileGrid : public QWidget {
  Q_OBJECT

 public:
  GoldTileGrid(std::function<int(int width)> columnsForWidth, const QList<QWidget*>& tiles,
               QWidget* parent = nullptr);

  int columns() const { return m_columns; }
  const QList<QWidget*>& tiles() const { return m_tiles; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int arrange(int width, bool apply);

  std::function<int(int)> m_columnsForWidth;
  QList<QWidget*> m_tiles;
  int m_columns = 1;
};

class VelmorantModernCommandCenter : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kStatusStripKey = "gold_dashboard_daily_status_strip";

  VelmorantModernCommandCenter(const GoldDashboardFigures& figures,
                               GoldDashboardCallbacks callbacks, QWidget* parent = nullptr);

  const GoldDashboardFigures& figures() const { return m_figures; }

  // The parts, for the tests and the screenshots.
  BreakpointBox* hero() const { return m_hero; }
  bool heroInOneRow() const;
  QPushButton* heroBuyButton() const { return m_heroBuy; }
  QPushButton* heroSellButton() const { return m_heroSell; }
  QList<StatusBadge*> heroBadges() const { return m_heroBadges; }
  QList<StatusBadge*> statusStrip() const { return m_strip; }
  // The strip's "Review N" chip as a button: it opens the protection review.
  QPushButton* reviewChip() const { return m_reviewChip; }
  GoldTileGrid* metricGrid() const { return m_metrics; }
  QWidget* alertsCard() const { return m_alerts; }
  // Each alert is a button; only the sync alert does something (it opens
  // the protection review), the others take no focus and no click.
  QList<QWidget*> alertTiles() const { return m_alertTiles; }
  QPushButton* alertsBackupButton() const { return m_alertsBackup; }
  BreakpointBox* workGrid() const { return m_workGrid; }
  bool workGridSideBySide() const;
  GoldTileGrid* dailyTradeGrid() const { return m_dailyGrid; }
  GoldTileGrid* workAreaGrid() const { return m_workAreaGrid; }
  // The command card of that object name ("dashboardCustomerDirectoryCommand").
  QPushButton* command(const QString& objectName) const;

 private:
  QWidget* buildHero();
  QWidget* buildAlerts();
  QWidget* buildSection(const QString& title, const QString& subtitle,
                        const QList<GoldCommandShape>& commands, GoldTileGrid** grid);
  QPushButton* buildCommand(const GoldCommandShape& shape);
  void run(const GoldCommandShape& shape) const;
  void openProtectionReview() const;

  GoldDashboardFigures m_figures;
  GoldDashboardCallbacks m_callbacks;
  BreakpointBox* m_hero = nullptr;
  QPushButton* m_heroBuy = nullptr;
  QPushButton* m_heroSell = nullptr;
  QList<StatusBadge*> m_heroBadges;
  QList<StatusBadge*> m_strip;
  QPushButton* m_reviewChip = nullptr;
  GoldTileGrid* m_metrics = nullptr;
  QWidget* m_alerts = nullptr;
  QList<QWidget*> m_alertTiles;
  QPushButton* m_alertsBackup = nullptr;
  BreakpointBox* m_workGrid = nullptr;
  GoldTileGrid* m_dailyGrid = nullptr;
  GoldTileGrid* m_workAreaGrid = nullptr;
  QList<QPushButton*> m_commands;
};

// The dashboard tab's body: the page's counts and snapshots, each read once.
QWidget* buildGoldDashboardBody(GoldTabContext& context);

}  // namespace velmorant
