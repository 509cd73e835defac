/*
 * Builds the backup and sync page and redraws it whenever the controller signals a change. The
 * constructor makes the lasting frame (slots, grids, panel and summary card), and refresh() takes
 * one ProtectionFigures snapshot and fills that frame from it. The panel and the automatic panel
 * are updated in place, while metrics, badges, cards and summary rows are thrown away and made
 * anew. Pointers to those rebuilt widgets are therefore good only until the next refresh. The card
 * grids choose their column count from their own width, not the window's.
 */
#include "features/protection/protection_page.h"

#include "services/app_config.h"
#include "services/startup_backup_service.h"
#include "core_domain/sync/sync_task.h"
#include "design_system/components/info_row.h"
#include "design_system/components/page_header.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/desktop_date_time_formatters.h"
#include "features/common/empty_state.h"
#include "features/protection/backup_sync_protection_panel.h"
#include "features/protection/held_changes_dialog.h"
#include "features/protection/protection_actions.h"
#include "features/protection/sync_auto_config_panel.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <utility>

namespace velmorant {
namespace {

constexpr int kPreviewLimit = 5;
constexpr int kPreviewRowBreakpoint = 320;

QString countText(std::int64_t value) { return QString::number(value); }

StatusTone successOr(bool ok, StatusTone otherwise) {
  return ok ? StatusTone::success : otherwise;
}

QWidget* iconTileFor(const QString& icon, StatusTone tone) {
  const StatusPalette& palette = StatusPalette::of(tone);
  return new IconTile(icon, {.size = 30,
                             .radius = 8,
                             .fill = palette.background,
                             .border = 0,
                             .iconSize = 17,
                             .iconColor = palette.foreground});
}

// One task of the preview: its readable label and its state's badge, side
// by side from 320 px, the label above the badge when narrower.
QWidget* previewRow(int position, const SyncTask& task) {
  struct Look {
    const char* label;
    StatusTone tone;
  };
  // The starting value stands only if state() returns something outside the five cases below.
  Look look{"Waiting", StatusTone::warning};
  switch (task.state()) {
    case SyncState::pending:
      look = {"Waiting", StatusTone::warning};
      break;
    case SyncState::syncing:
      look = {"Protecting", StatusTone::info};
      break;
    case SyncState::synced:
      look = {"Protected", StatusTone::info};
      break;
    case SyncState::failed:
      look = {"Needs review", StatusTone::danger};
      break;
    // A conflict reads the same as a failure but keeps the info tone; the danger tone marks failed
    // tasks alone.
    case SyncState::conflict:
      look = {"Needs review", StatusTone::info};
      break;
  }
  auto* text = new ElidedLabel(readableSyncTaskLabel(task),
                               AppTypography::style(TypeRole::bodySmall).withWeight(700));
  text->setObjectName(QStringLiteral("syncQueuePreviewText"));
  auto* badge = new StatusBadge(QString::fromLatin1(look.label), look.tone);
  // Position 2 gives "sync_queue_preview_2_split_row" and "sync_queue_preview_2_compact_stack", so
  // the names differ from row to row.
  const QString stem = QStringLiteral("sync_queue_preview_%1").arg(position);
  return new BreakpointBox(kPreviewRowBreakpoint, stem + QStringLiteral("_split_row"),
                           stem + QStringLiteral("_compact_stack"),
                           [text, badge](bool wide) -> QLayout* {
                             // Both branches arrange the same label and badge, captured by
                             // pointer, and create only a layout. Each sets its own line limit, so
                             // either can follow the other without leaving the wrong limit behind.
                             if (wide) {
                               text->setMaxLines(2);
                               auto* row = new QHBoxLayout;
                               row->setContentsMargins(0, 6, 0, 6);
                               row->setSpacing(10);
                               row->addWidget(text, 1);
                               row->addWidget(badge, 0, Qt::AlignVCenter);
                               return row;
                             }
                             text->setMaxLines(4);
                             auto* column = new QVBoxLayout;
                             column->setContentsMargins(0, 6, 0, 6);
                             column->setSpacing(6);
                             column->addWidget(text);
                             column->addWidget(badge, 0, Qt::AlignLeft);
                             return column;
                           });
}

QWidget* previewBody(const std::vector<SyncTask>& tasks) {
  if (tasks.empty()) {
    return new EmptyState(QStringLiteral("check_circle"),
                          QStringLiteral("No work waiting for protection"),
                          QStringLiteral("Everything is clear. New saved work will appear here."));
  }
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("syncQueuePreview"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    column->addWidget(previewRow(static_cast<int>(i), tasks[i]));
    // Dividers go between rows, not after the last: 3 tasks get 2 dividers. The body already owns
    // the layout, so addWidget makes it the parent of rows and dividers built without one.
    if (i + 1 < tasks.size()) column->addWidget(new Divider);
  }
  return body;
}

// Like previewBody, this is a free function because it runs while the card's base class is being
// constructed, before the card's own members exist.
QWidget* rowsBody(const ProtectionToolCard::Rows& rows) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    auto* row = new InfoRow(rows[i].first, rows[i].second, body);
    column->addWidget(row);
    if (i + 1 < rows.size()) column->addWidget(new Divider(body));
  }
  return body;
}

// A summary card of the status grid: title, subtitle, and its body text in
// at most two lines.
QWidget* statusCard(const QString& title, const QString& subtitle, const QString& text) {
  auto* body = new ElidedLabel(text, AppTypography::style(TypeRole::bodyMedium).withWeight(700));
  body->setObjectName(QStringLiteral("protectionStatusText"));
  body->setMaxLines(2);
  auto* card = new SectionCard(body, {.title = title, .subtitle = subtitle, .trailing = nullptr, .padding = 12});
  card->setObjectName(QStringLiteral("protectionStatusCard"));
  card->setAccessibleName(title);
  return card;
}

}  // namespace

// Joins a word for the operation to the entity type with its separators turned into blanks:
// creating "stock_item" reads "New stock item". The entity's own letter case is kept.
QString readableSyncTaskLabel(const SyncTask& task) {
  QString entity = task.entityType();
  entity.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
  entity = entity.trimmed();
  // Tested after the trim, so a type made only of separators counts as empty too: removing "__"
  // reads "Removed shop record".
  if (entity.isEmpty()) entity = QStringLiteral("shop record");
  QString word;
  switch (task.operation()) {
    case SyncOperation::create:
      word = QStringLiteral("New");
      break;
    case SyncOperation::update:
      word = QStringLiteral("Updated");
      break;
    case SyncOperation::delete_:
      word = QStringLiteral("Removed");
      break;
  }
  return word + QLatin1Char(' ') + entity;
}

// Reads the controller in one pass, so that what refresh() draws comes from the same moment. A new
// figure on the page belongs here rather than in a separate controller call during drawing.
ProtectionFigures ProtectionFigures::of(const VelmorantController& controller) {
  ProtectionFigures f;
  f.report = controller.queueReconciliationReport();
  f.overview = controller.syncOverview();
  // The overview's alerts are the scope's failed tasks.
  f.failedTasks = f.overview.alertCount;
  f.heldForAdoption = controller.heldSyncChangeCount();
  std::vector<SyncTask> tasks = controller.syncTasks();
  // Keeps the first five tasks in the controller's order: of 8, those at 0 to 4 stay and 3 go. The
  // size test is needed because begin() + 5 would lie past the end of a shorter list.
  if (tasks.size() > static_cast<std::size_t>(kPreviewLimit)) {
    tasks.erase(tasks.begin() + kPreviewLimit, tasks.end());
  }
  f.preview = std::move(tasks);
  const std::optional<OperationalBackupResult>& last = controller.lastBackupResult();
  // With no run yet, the && stops before the empty optional is read, so both flags are false and
  // the state is "Pending". refresh() compares this text with "Ready" to choose the metric's tone,
  // so the word must be changed in both places.
  f.documentsCreated = last && last->documents.status == BackupDestinationStatus::created;
  const bool documentsFailed = last && last->documents.status == BackupDestinationStatus::failed;
  f.backupState = f.documentsCreated ? QStringLiteral("Ready")
                  : documentsFailed  ? QStringLiteral("Failed")
                                     : QStringLiteral("Pending");
  // The namespace is spelled out because the class has a member of the same name, which would hide
  // the free function here.
  f.localBackupLabel = velmorant::localBackupLabel(last);
  // The flag tells a missing copy from a path, since the path below becomes an empty string when
  // there is none. The "Last backup" row uses the flag.
  f.hasLastBackupPath = controller.lastCopyOfHeldShop().has_value();
  f.lastBackupPath = controller.lastCopyOfHeldShop().value_or(QString());
  f.leftShopCopyPath = controller.copyOfShopThatLeft().value_or(QString());
  f.onlineReadinessLabel = controller.onlineSyncReadinessLabel();
  f.onlineReadinessSummary = controller.onlineSyncReadinessSummary();
  f.onlineReady = controller.onlineSyncReadyOutOfBox();
  f.onlineProtectionLabel = controller.onlineSyncProtectionStatusLabel();
  f.pendriveLabel = controller.pendriveProtectionStatusLabel();
  f.documentsBackupFolder = controller.documentsBackupDirectory();
  f.backupFolder = controller.backupDirectory();
  f.remoteBackupEnabled = controller.systemSettings().remoteBackupEnabled;
  f.terminalRegistrationLabel = controller.terminalRegistrationLabel();
  f.cloudProvisioningLabel = controller.cloudProvisioningCustomerLabel();
  f.backendAddress = controller.config().backendBaseUrl;
  f.deviceLabel = controller.terminalProfile().deviceLabel;
  f.busy = controller.busy();
  f.lastCheckLabel = controller.lastProtectionTimeLabel();
  f.statusMessage = controller.statusMessage();
  return f;
}

// Fills the same fields as backupSyncProtectionInputs(), but from the snapshot instead of the live
// controller, so the panel agrees with the cards around it. A field added to the inputs needs
// setting in both, and the designated initialisers must keep the order of the struct's
// declaration.
BackupSyncProtectionInputs ProtectionFigures::panelInputs() const {
  return {.busy = busy,
          .localBackupLabel = localBackupLabel,
          .pendriveLabel = pendriveLabel,
          .onlineCopyLabel = onlineProtectionLabel,
          .waiting = overview.queuedCount,
          .review = overview.alertCount,
          .synced = overview.syncedCount,
          .lastCheckLabel = lastCheckLabel,
          .backupFolder = documentsBackupFolder,
          .lastCopyPath = lastBackupPath,
          .leftShopCopyPath = leftShopCopyPath,
          .syncMessage = statusMessage,
          .heldForAdoption = heldForAdoption,
          .heldLine = heldForAdoption > 0 ? overview.lastSyncText : QString()};
}

// ---- ProtectionToolCard -------------------------------------------------------

ProtectionToolCard::ProtectionToolCard(const QString& title, const QString& subtitle,
                                       const QString& icon, StatusTone tone, const Rows& rows,
                                       QWidget* parent)
    : SectionCard(rowsBody(rows),
                  {.title = title,
                   .subtitle = subtitle,
                   .trailing = iconTileFor(icon, tone),
                   .padding = 12},
                  parent),
      m_title(title),
      m_tone(tone),
      m_rows(rows) {
  // By now the base class has been built from the parameters: rows body and icon tile are created
  // in its initialiser. The title is kept as well, because toolCard() finds a card by it.
  setObjectName(QStringLiteral("protectionToolCard"));
  setAccessibleName(title);
}

ProtectionToolCard::ProtectionToolCard(const QString& title, const QString& subtitle,
                                       const QString& icon, StatusTone tone,
                                       const std::vector<SyncTask>& tasks, QWidget* parent)
    : SectionCard(previewBody(tasks),
                  {.title = title,
                   .subtitle = subtitle,
                   .trailing = iconTileFor(icon, tone),
                   .padding = 12},
                  parent),
      m_title(title),
      m_tone(tone) {
  // This overload shows tasks instead of label and value pairs, so m_rows is not filled from
  // anything here.
  setObjectName(QStringLiteral("protectionToolCard"));
  setAccessibleName(title);
}

// ---- ProtectionCardGrid ---------------------------------------------------------

ProtectionCardGrid::ProtectionCardGrid(int wideFrom, int mediumFrom, int gap, QWidget* parent)
    : QWidget(parent), m_wideFrom(wideFrom), m_mediumFrom(mediumFrom), m_gap(gap) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without cards this installs an empty grid, so the size functions below have a layout to ask
  // from the start.
  arrange(m_columns);
}

// Both limits are inclusive. With the status grid's 980 and 640, a width of 980 gives 3 columns,
// 979 and 640 give 2, and 639 gives 1. The wide limit is tested first, so it must be the larger
// one or two columns are never reached.
int ProtectionCardGrid::columnsFor(int width, int wideFrom, int mediumFrom) {
  if (width >= wideFrom) return 3;
  if (width >= mediumFrom) return 2;
  return 1;
}

void ProtectionCardGrid::setCards(const QList<QWidget*>& cards) {
  // Deletion waits for the event loop, and until then the old cards are still children of this
  // widget; hiding them keeps them from showing beneath the new ones. The new list must not
  // contain a card already in the grid, as it would be deleted too.
  for (QWidget* old : m_cards) old->deleteLater();
  for (QWidget* old : m_cards) old->hide();
  m_cards = cards;
  for (QWidget* card : m_cards) card->setParent(this);
  arrange(m_columns);
  // setParent() hides a widget, so each card has to be shown again. Doing it after arrange() means
  // it appears in its cell, not at a stale position.
  for (QWidget* card : m_cards) card->show();
}

void ProtectionCardGrid::arrange(int columns) {
  m_columns = columns;
  // setLayout() does not replace a layout that is already installed, so the old one has to go
  // first. Deleting a layout leaves its widgets alone; cards just dropped by setCards() are simply
  // not added to the new grid.
  delete layout();
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(m_gap);
  grid->setVerticalSpacing(m_gap);
  // Keeps the layout from forcing a minimum size on this widget, so the grid can be narrowed past
  // a limit and fall back to fewer columns.
  grid->setSizeConstraint(QLayout::SetNoConstraint);
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
  for (qsizetype i = 0; i < m_cards.size(); ++i) {
    // Fills row by row: with 3 columns, card 4 goes to row 1, column 1. The top alignment leaves a
    // short card at its own height instead of stretching it to the tallest in its row.
    grid->addWidget(m_cards[i], static_cast<int>(i / columns), static_cast<int>(i % columns),
                    Qt::AlignTop);
    // Equal columns whatever each card would like.
    m_cards[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  setLayout(grid);
  // Places the cards now instead of at the next layout request. updateGeometry() then tells the
  // parent's layout that the hints changed: 6 cards going from 3 columns to 2 need 3 rows instead
  // of 2.
  grid->activate();
  updateGeometry();
}

void ProtectionCardGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = columnsFor(event->size().width(), m_wideFrom, m_mediumFrom);
  // The grid is rebuilt only when a limit is crossed. Dragging the status grid from 700 to 900
  // stays at two columns and keeps its layout; passing 980 builds a new one.
  if (columns != m_columns) arrange(columns);
}

QSize ProtectionCardGrid::sizeHint() const {
  const QLayout* current = layout();
  const int height = current != nullptr ? current->totalSizeHint().height() : 0;
  // A width of 0 here and in minimumSizeHint() asks for no room sideways: the parent decides the
  // width and the columns follow from it. Only the height comes from the cards.
  return {0, height};
}

bool ProtectionCardGrid::hasHeightForWidth() const {
  return layout() != nullptr && layout()->hasHeightForWidth();
}

int ProtectionCardGrid::heightForWidth(int width) const {
  // Measures the arrangement installed now, with m_columns columns, not the one the asked width
  // would lead to. Once a resize changes the columns, arrange() calls updateGeometry() so that the
  // parent asks again.
  return layout() != nullptr ? layout()->totalHeightForWidth(width) : 0;
}

QSize ProtectionCardGrid::minimumSizeHint() const {
  const QLayout* current = layout();
  return {0, current != nullptr ? current->totalMinimumSize().height() : 0};
}

// ---- ProtectionPage -------------------------------------------------------------

ProtectionPage::ProtectionPage(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("protection_page"));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("protectionPageContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  column->addWidget(new PageHeader(
      {.eyebrow = QStringLiteral("SHOP PROTECTION"),
       .title = QStringLiteral("Backup / Sync"),
       .subtitle = QStringLiteral("Back up data, check sync work, and confirm this computer is "
                                  "protected before closing."),
       .icon = QStringLiteral("verified_user")},
      content));
  column->addWidget(new SyncBanner(
      {.title = QStringLiteral("Daily protection check"),
       .message = QStringLiteral("Run a backup before closing, review failed sync work, and keep "
                                 "this computer linked before support or restore work."),
       .tone = StatusTone::info,
       .icon = QStringLiteral("verified_user")},
      content));

  // A lasting slot that holds the strip's place in the column: refresh() deletes and recreates the
  // strip inside it, and the widgets around it do not move.
  m_metricSlot = new QWidget(content);
  auto* metricColumn = new QVBoxLayout(m_metricSlot);
  metricColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_metricSlot);

  m_badgeRow = new QWidget(content);
  m_badgeRow->setObjectName(QStringLiteral("protectionBadges"));
  auto* badgeFlow = new FlowLayout(8, 6, m_badgeRow);
  badgeFlow->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_badgeRow);

  // The main column: the panel, the two grids and the automatic panel.
  auto* main = new QWidget;
  main->setObjectName(QStringLiteral("protectionMainColumn"));
  auto* mainColumn = new QVBoxLayout(main);
  mainColumn->setContentsMargins(0, 0, 0, 0);
  mainColumn->setSpacing(12);
  // Supplies the four controller actions but leaves reviewHeldChanges unset, so it must be filled
  // in before the set is moved into the panel.
  BackupSyncProtectionActions actions = backupSyncProtectionActions(this, controller);
  // The page keeps its review, so a second request shows the one open.
  actions.reviewHeldChanges = [this] { openHeldChangesReview(); };
  // The panel starts with default inputs; the refresh() that ends the constructor gives it the
  // real ones before the page can be shown.
  m_panel = new BackupSyncProtectionPanel(BackupSyncProtectionInputs{}, std::move(actions), main);
  mainColumn->addWidget(m_panel);
  m_statusGrid = new ProtectionCardGrid(980, 640, 8, main);
  m_statusGrid->setObjectName(QStringLiteral("protectionStatusGrid"));
  mainColumn->addWidget(m_statusGrid);
  // The limits apply to the grid's own width, which is what remains after the page margins and,
  // when it stands beside, the summary. The six tool cards take 2 rows from 1180, 3 rows from 780
  // and 6 rows below that.
  m_toolGrid = new ProtectionCardGrid(1180, 780, 12, main);
  m_toolGrid->setObjectName(QStringLiteral("protectionToolGrid"));
  mainColumn->addWidget(m_toolGrid);
  m_autoConfig = new SyncAutoConfigPanel(controller, main);
  mainColumn->addWidget(m_autoConfig);

  // Kept for the page's whole life, while fillSummary() empties and refills its layout.
  m_summaryContent = new QWidget;
  m_summaryContent->setObjectName(QStringLiteral("protectionSummaryContent"));
  auto* summaryColumn = new QVBoxLayout(m_summaryContent);
  summaryColumn->setContentsMargins(0, 0, 0, 0);
  summaryColumn->setSpacing(6);
  auto* summary = new SectionCard(
      m_summaryContent, {.title = QStringLiteral("Protection summary"),
                          .subtitle = {},
                          .trailing = nullptr,
                          .padding = 14});
  summary->setObjectName(QStringLiteral("protectionSummaryCard"));

  m_body = new BreakpointBox(
      kSummaryBesideBreakpoint, QStringLiteral("protection_body_side_by_side"),
      QStringLiteral("protection_body_stacked"), [main, summary](bool wide) -> QLayout* {
        if (wide) {
          // Sets the minimum and the maximum width together, which is why the stacked branch has
          // to lift both. With either left in place, the card could not take the full width of the
          // column.
          summary->setFixedWidth(kSummaryWidth);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          row->addWidget(main, 1, Qt::AlignTop);
          row->addWidget(summary, 0, Qt::AlignTop);
          return row;
        }
        summary->setMinimumWidth(0);
        summary->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* stacked = new QVBoxLayout;
        stacked->setContentsMargins(0, 0, 0, 0);
        stacked->setSpacing(12);
        stacked->addWidget(main);
        stacked->addWidget(summary);
        return stacked;
      });
  column->addWidget(m_body);
  column->addStretch(1);

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("protectionPageScroll"));
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // Makes the content follow the viewport's width. As the horizontal bar is off, the breakpoints
  // and grid columns have to absorb a narrow window.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setWidget(content);
  m_scroll->viewport()->setAutoFillBackground(false);
  // Must come after setWidget(), which switches the content's background filling on. With content
  // and viewport both unfilled, the page's own background colour shows through.
  content->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_scroll);

  connect(&controller, &VelmorantController::changed, this, &ProtectionPage::refresh);
  // Comes last because refresh() touches the panel, both grids, the summary and the automatic
  // panel, which must exist by then.
  refresh();
}

QList<StatusBadge*> ProtectionPage::badges() const {
  // Searches direct children only, and refresh() deletes whatever is returned. A badge placed
  // deeper inside the row would be missed and would survive the refresh.
  return m_badgeRow->findChildren<StatusBadge*>(Qt::FindDirectChildrenOnly);
}

ProtectionToolCard* ProtectionPage::toolCard(const QString& title) const {
  // Compares the exact title and returns the first match, or null when no card has it. The next
  // refresh replaces the cards, so the result should not be kept.
  for (QWidget* card : m_toolGrid->cards()) {
    auto* tool = qobject_cast<ProtectionToolCard*>(card);
    if (tool != nullptr && tool->title() == title) return tool;
  }
  return nullptr;
}

bool ProtectionPage::summaryBeside() const { return m_body->isWide(); }

HeldChangesDialog* ProtectionPage::heldChangesDialog() const { return m_heldReview.data(); }

void ProtectionPage::openHeldChangesReview() {
  // The pointer goes null once a closed review has been deleted, which allows a new one. If
  // nothing was opened, because the controller is busy or nothing is held, it stays null and a
  // later request tries again.
  if (m_heldReview) return;
  // The namespace is needed: the unqualified name would find this member function instead of the
  // free one.
  m_heldReview = velmorant::openHeldChangesReview(this, m_controller);
}

void ProtectionPage::refresh() {
  // The snapshot is replaced before anything is drawn, as everything below, fillSummary()
  // included, reads m_figures. This runs at each change signal, so focus or other state in a
  // rebuilt widget is lost.
  m_figures = ProtectionFigures::of(m_controller);
  const ProtectionFigures& f = m_figures;
  const QueueReconciliationReport& r = f.report;
  const bool issues = r.hasIssues();

  m_panel->setInputs(f.panelInputs());

  // Qt takes a deleted widget out of its layout, so the strip added below is alone in the slot.
  delete m_metrics;
  m_metrics = new CompactMetricStrip(
      {{QStringLiteral("Backup"), f.backupState, QStringLiteral("backup"),
        successOr(f.backupState == QStringLiteral("Ready"), StatusTone::warning)},
       {QStringLiteral("Queued"), countText(r.pendingCount), QStringLiteral("cloud_queue"),
        r.pendingCount > 0 ? StatusTone::warning : StatusTone::success},
       {QStringLiteral("Review"), countText(r.failedCount), QStringLiteral("rule_folder"),
        r.failedCount > 0 ? StatusTone::danger : StatusTone::success},
       {QStringLiteral("Online"), f.onlineReadinessLabel, QStringLiteral("cloud"),
        successOr(f.onlineReady, StatusTone::warning)}},
      m_metricSlot);
  m_metrics->setObjectName(QStringLiteral("protectionMetrics"));
  m_metricSlot->layout()->addWidget(m_metrics);

  // Deleted at once rather than later, so badges() finds only the new ones afterwards. The loop
  // walks a list of its own, which the removal of the children does not disturb.
  for (StatusBadge* old : badges()) delete old;
  const QList<StatusBadge*> badgeList{
      new StatusBadge(f.localBackupLabel, successOr(f.documentsCreated, StatusTone::warning),
                      QStringLiteral("folder"), m_badgeRow),
      new StatusBadge(f.onlineProtectionLabel, issues ? StatusTone::warning : StatusTone::success,
                      QStringLiteral("sync"), m_badgeRow),
      issues ? new StatusBadge(QStringLiteral("Review needed"), StatusTone::warning,
                               QStringLiteral("rule_folder"), m_badgeRow)
             : new StatusBadge(QStringLiteral("Protection ready"), StatusTone::success,
                               QStringLiteral("verified_user"), m_badgeRow)};
  for (StatusBadge* badge : badgeList) {
    m_badgeRow->layout()->addWidget(badge);
    // A child created under a parent that is already on screen starts hidden, so it is shown
    // explicitly here.
    badge->show();
  }

  // Reads like "<label> | Waiting 3 | Review 1 | Synced 42", where the label is the online
  // protection status. These counts come from the sync overview; the metric strip above takes its
  // own from the reconciliation report.
  const QString onlineLine = f.onlineProtectionLabel + QStringLiteral(" | Waiting ") +
                             countText(f.overview.queuedCount) + QStringLiteral(" | Review ") +
                             countText(f.overview.alertCount) + QStringLiteral(" | Synced ") +
                             countText(f.overview.syncedCount);
  m_statusGrid->setCards(
      {statusCard(QStringLiteral("Local backup"), f.documentsBackupFolder, f.localBackupLabel),
       statusCard(QStringLiteral("Pendrive copy"),
                  QStringLiteral("Extra copy when USB is plugged in"), f.pendriveLabel),
       statusCard(QStringLiteral("Online protection"), f.onlineReadinessSummary, onlineLine)});

  // Failures outrank waiting work: 1 failed and 10 pending give danger, 0 and 10 give warning, and
  // neither gives success.
  const StatusTone waitingTone = r.failedCount > 0    ? StatusTone::danger
                                 : r.pendingCount > 0 ? StatusTone::warning
                                                      : StatusTone::success;
  const QString oldest = r.oldestTaskCreatedAt ? shortDateTime(*r.oldestTaskCreatedAt)
                                               : QStringLiteral("Nothing waiting");
  // Taken from the overview's alert count, while waitingTone rests on the report's failed count.
  // They are separate figures from separate controller calls.
  const bool anyFailed = f.failedTasks > 0;
  // The titles double as lookup keys for toolCard(), so renaming a card affects whoever looks it
  // up. The last card passes tasks instead of rows and so selects the preview constructor.
  m_toolGrid->setCards({
      new ProtectionToolCard(QStringLiteral("Waiting to sync"),
                             QStringLiteral("Stored safely until online sync completes."),
                             QStringLiteral("cloud_queue"), waitingTone,
                             ProtectionToolCard::Rows{
                                 {QStringLiteral("Waiting"), countText(r.pendingCount)},
                                 {QStringLiteral("In progress"), countText(r.syncingCount)},
                                 {QStringLiteral("Needs review"), countText(r.failedCount)},
                                 {QStringLiteral("Oldest waiting"), oldest}}),
      new ProtectionToolCard(
          QStringLiteral("Recent check"), QStringLiteral("Latest sync activity."),
          QStringLiteral("history"), issues ? StatusTone::warning : StatusTone::info,
          ProtectionToolCard::Rows{
              {QStringLiteral("Total records"), countText(r.totalTaskCount)},
              {QStringLiteral("Last check"), f.overview.lastSyncText},
              {QStringLiteral("Most retries"), countText(r.highestRetryCount)},
              {QStringLiteral("Order warnings"), countText(r.sequenceGapCount)}}),
      new ProtectionToolCard(
          QStringLiteral("Review readiness"), QStringLiteral("Check before restore or support."),
          QStringLiteral("refresh"), anyFailed ? StatusTone::warning : StatusTone::success,
          ProtectionToolCard::Rows{
              {QStringLiteral("Items needing review"), countText(f.failedTasks)},
              {QStringLiteral("Review file"), QStringLiteral("Not exported")},
              {QStringLiteral("Recovery status"),
               issues ? QStringLiteral("Review needed") : QStringLiteral("Ready")},
              {QStringLiteral("Last backup"),
               f.hasLastBackupPath ? QStringLiteral("Available") : QStringLiteral("Pending")}}),
      new ProtectionToolCard(
          QStringLiteral("Backup storage"), QStringLiteral("Where backup copies are saved."),
          QStringLiteral("shield"), successOr(f.documentsCreated, StatusTone::warning),
          ProtectionToolCard::Rows{
              {QStringLiteral("Documents copy"), f.backupState},
              {QStringLiteral("Pendrive"), f.pendriveLabel},
              {QStringLiteral("Backup folder"), f.backupFolder},
              {QStringLiteral("Online copy"),
               f.remoteBackupEnabled ? QStringLiteral("Enabled") : QStringLiteral("Off")}}),
      new ProtectionToolCard(
          QStringLiteral("Online connection"), QStringLiteral("Connection and device link."),
          QStringLiteral("computer"), successOr(f.onlineReady, StatusTone::warning),
          ProtectionToolCard::Rows{{QStringLiteral("Connection"), f.onlineReadinessLabel},
                                   {QStringLiteral("This computer"), f.terminalRegistrationLabel},
                                   {QStringLiteral("Online setup"), f.cloudProvisioningLabel},
                                   {QStringLiteral("Online service"), f.backendAddress}}),
      new ProtectionToolCard(QStringLiteral("Recent sync work"),
                             QStringLiteral("Waiting, review, and synced records."),
                             QStringLiteral("receipt"),
                             anyFailed ? StatusTone::danger : StatusTone::info, f.preview),
  });

  fillSummary();
  m_autoConfig->refresh();
}

void ProtectionPage::fillSummary() {
  QLayout* column = m_summaryContent->layout();
  // takeAt() hands the item over to the caller, so it is deleted here; that does not delete its
  // widget, which is hidden at once and removed when the event loop runs again. The loop ends when
  // the layout is empty and takeAt() returns null.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  const ProtectionFigures& f = m_figures;
  const bool issues = f.report.hasIssues();
  // Replaces the pointer to the old badge, which is about to be deleted along with the line that
  // held it.
  m_summaryBadge =
      issues ? new StatusBadge(QStringLiteral("Review needed"), StatusTone::warning,
                               QStringLiteral("warning"), m_summaryContent)
             : new StatusBadge(QStringLiteral("Protected"), StatusTone::success,
                               QStringLiteral("verified_user"), m_summaryContent);
  m_summaryBadge->setObjectName(QStringLiteral("protectionSummaryBadge"));
  auto* badgeLine = new QWidget(m_summaryContent);
  auto* badgeRow = new QHBoxLayout(badgeLine);
  badgeRow->setContentsMargins(0, 0, 0, 6);
  // Adding the badge to this layout makes badgeLine its parent, so the next fill removes both by
  // removing the line.
  badgeRow->addWidget(m_summaryBadge);
  badgeRow->addStretch(1);
  column->addWidget(badgeLine);
  // The failed count comes from the reconciliation report and the synced count below from the sync
  // overview, both out of the same snapshot.
  column->addWidget(new InfoRow(QStringLiteral("Failed/review"), countText(f.report.failedCount),
                                m_summaryContent));
  column->addWidget(
      new InfoRow(QStringLiteral("Synced"), countText(f.overview.syncedCount), m_summaryContent));
  column->addWidget(new Divider(m_summaryContent));
  column->addWidget(new InfoRow(QStringLiteral("Computer"), f.deviceLabel, m_summaryContent));
  column->addWidget(
      new InfoRow(QStringLiteral("Online link"), f.terminalRegistrationLabel, m_summaryContent));
}

}  // namespace velmorant
