#pragma once

#include "design_system/foundation/status_palette.h"
#include "design_system/components/section_card.h"
#include "features/protection/backup_sync_protection_panel.h"
#include "sync_engine/queue_reconciliation_report.h"
#include "sync_engine/sync_overview.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

namespace velmorant {

class BreakpointBox;
class CompactMetricStrip;
class HeldChangesDialog;
class StatusBadge;
class SyncAutoConfigPanel;
class SyncTask;
class VelmorantController;

// How a queued task reads in the preview: the operation's word ("New",
// "Updated", "Removed") and the entity type with "_" and "-" made blanks,
// trimmed ("shop record" when nothing is left): "New stock movement".
QString readableSyncTaskLabel(const SyncTask& task);

// Everything the protection page shows, read from the controller once per
// drawing.
struct ProtectionFigures {
  QueueReconciliationReport report;
  SyncOverview overview;
  std::int64_t failedTasks = 0;
  // Changes held for a manager's adoption (not failed work).
  std::int64_t heldForAdoption = 0;
  // The first five live tasks in queue order.
  std::vector<SyncTask> preview;
  // "Ready", "Failed" or "Pending" by the Documents copy of the last run.
  QString backupState;
  // "OK", "Failed" or "Not run today".
  QString localBackupLabel;
  bool documentsCreated = false;
  bool hasLastBackupPath = false;
  // The last copy of the shop held (the controller's lastCopyOfHeldShop),
  // or empty.
  QString lastBackupPath;
  // The copy of the shop that left (copyOfShopThatLeft), or empty.
  QString leftShopCopyPath;
  QString onlineReadinessLabel;
  QString onlineReadinessSummary;
  bool onlineReady = false;
  QString onlineProtectionLabel;
  QString pendriveLabel;
  QString documentsBackupFolder;
  QString backupFolder;
  bool remoteBackupEnabled = false;
  QString terminalRegistrationLabel;
  QString cloudProvisioningLabel;
  QString backendAddress;
  QString deviceLabel;
  // What the backup and sync panel shows besides.
  bool busy = false;
  QString lastCheckLabel;
  QString statusMessage;

  // The backup and sync panel's inputs from these figures.
  BackupSyncProtectionInputs panelInputs() const;

  static ProtectionFigures of(const VelmorantController& controller);
};

// A card of the protection page's grids: its title and subtitle, a small
// icon tile in its tone's colours at the right of the header, and either
// label and value rows (a thin divider between two) or the queue preview.
class ProtectionToolCard : public SectionCard {
  Q_OBJECT

 public:
  using Rows = QList<QPair<QString, QString>>;

  ProtectionToolCard(const QString& title, const QString& subtitle, const QString& icon,
                     StatusTone tone, const Rows& rows, QWidget* parent = nullptr);
  // The "Recent sync work" card: the preview of `tasks` in place of rows.
  ProtectionToolCard(const QString& title, const QString& subtitle, const QString& icon,
                     StatusTone tone, const std::vector<SyncTask>& tasks,
                     QWidget* parent = nullptr);

  QString title() const { return m_title; }
  StatusTone tone() const { return m_tone; }
  const Rows& rows() const { return m_rows; }

 private:
  QString m_title;
  StatusTone m_tone;
  Rows m_rows;
};

// Cards in equal columns that wrap into rows, `gap` apart both ways; the
// number of columns follows the width given: `wide` from `wideFrom`,
// `medium` from `mediumFrom`, else one.
class ProtectionCardGrid : public QWidget {
  Q_OBJECT

 public:
  ProtectionCardGrid(int wideFrom, int mediumFrom, int gap, QWidget* parent = nullptr);

  void setCards(const QList<QWidget*>& cards);
  const QList<QWidget*>& cards() const { return m_cards; }
  int columns() const { return m_columns; }
  static int columnsFor(int width, int wideFrom, int mediumFrom);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int columns);

  int m_wideFrom;
  int m_mediumFrom;
  int m_gap;
  int m_columns = 3;
  QList<QWidget*> m_cards;
};

// The page of the shell's "Backup / Sync" route: is this computer's data
// protected before the shop closes? A header, the daily check banner, four
// key figures (backup, queued, review, online), three badges, and the body:
// the backup and sync panel with its three actions, the status summary
// cards, the tool cards and the automatic sync and backup panel, with the
// "Protection summary" card beside them (304 wide) from 1100 px of width,
// below them when narrower. It keeps nothing of its own: every controller
// notification draws it again from the controller; the panels keep their
// focus.
class ProtectionPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSummaryBesideBreakpoint = 1100;
  static constexpr int kSummaryWidth = 304;

  explicit ProtectionPage(VelmorantController& controller, QWidget* parent = nullptr);

  const ProtectionFigures& figures() const { return m_figures; }
  BackupSyncProtectionPanel* panel() const { return m_panel; }
  SyncAutoConfigPanel* autoConfigPanel() const { return m_autoConfig; }
  CompactMetricStrip* metricStrip() const { return m_metrics; }
  QList<StatusBadge*> badges() const;
  ProtectionCardGrid* statusGrid() const { return m_statusGrid; }
  ProtectionCardGrid* toolGrid() const { return m_toolGrid; }
  ProtectionToolCard* toolCard(const QString& title) const;
  // The "Protection summary" card's badge.
  StatusBadge* summaryBadge() const { return m_summaryBadge; }
  BreakpointBox* body() const { return m_body; }
  bool summaryBeside() const;
  QScrollArea* scrollArea() const { return m_scroll; }

  // Opens the review of the changes held for adoption (the panel's "Review
  // held changes"); nothing when none are held. The dashboard's review chip
  // and sync alert come here through the shell.
  void openHeldChangesReview();
  // The review while it is open.
  HeldChangesDialog* heldChangesDialog() const;

 private:
  void refresh();
  void fillSummary();

  VelmorantController& m_controller;
  ProtectionFigures m_figures;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_metricSlot = nullptr;
  CompactMetricStrip* m_metrics = nullptr;
  QWidget* m_badgeRow = nullptr;
  BackupSyncProtectionPanel* m_panel = nullptr;
  ProtectionCardGrid* m_statusGrid = nullptr;
  ProtectionCardGrid* m_toolGrid = nullptr;
  SyncAutoConfigPanel* m_autoConfig = nullptr;
  QWidget* m_summaryContent = nullptr;
  StatusBadge* m_summaryBadge = nullptr;
  BreakpointBox* m_body = nullptr;
  QPointer<HeldChangesDialog> m_heldReview;
};

}  // namespace velmorant
