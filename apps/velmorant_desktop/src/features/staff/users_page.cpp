/*
 * Builds the staff page once and afterwards swaps only what changes: the header badges, the figure
 * strip and the place of the summary panel. The controller's change signal runs refresh(), which
 * hands the current accounts to the panels and rebuilds badges and strip only when the computed
 * figures differ from those last drawn. Showing or resizing the page runs placeSummary(), which
 * moves the single summary widget between a slot above the tabs and a column beside them. The
 * controller is held by reference, so it has to stay alive as long as refresh() can run.
 */
#include "features/staff/users_page.h"

#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_account.h"
#include "design_system/components/page_header.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/compact_tab_body.h"
#include "features/common/page_scroll_area.h"
#include "features/staff/operators_card.h"
#include "features/staff/shift_management_card.h"
#include "features/staff/staff_management_card.h"
#include "features/staff/staff_page_panels.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QEvent>
#include <QStackedWidget>
#include <QTabBar>

namespace velmorant {

// Gathers the same four controller readings that refresh() passes to from(), so an input added to
// the figures has to be added in both places.
StaffPageFigures StaffPageFigures::of(const VelmorantController& controller) {
  return from(controller.staffUsers(), controller.currentUser(),
              controller.hasPermission(StaffPermission::userManagement),
              controller.activeSession().has_value());
}

UsersPage::UsersPage(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  // A child widget does not paint its palette's window colour by itself; without this the colour
  // set below would not show.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  // On a short screen the page scrolls, so the tabs keep a usable height
  // below the header, the figures and the summary.
  QScrollArea* scroll = addPageScrollArea(this, QStringLiteral("staffPageScroll"));
  auto* content = new QWidget;
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);

  // Made before the header that carries it. refresh() reaches the flow layout through
  // m_badges->layout(), so the layout has to be in place before the first refresh.
  m_badges = new QWidget;
  m_badges->setObjectName(QStringLiteral("staffHeaderBadges"));
  auto* badgeRow = new FlowLayout(8, 6, m_badges);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->setRowAlignment(Qt::AlignVCenter);
  column->addWidget(new PageHeader(
      {.eyebrow = QStringLiteral("STAFF ACCESS"),
       .title = QStringLiteral("Staff"),
       .subtitle = QStringLiteral(
           "Add operators, assign access, and track who is responsible for each shift."),
       .icon = QStringLiteral("people"),
       .trailing = m_badges},
      content));

  // The slot holds the strip's place in the column, because refresh() deletes the strip and puts a
  // new one in its stead.
  m_metricSlot = new QWidget(content);
  auto* metricColumn = new QVBoxLayout(m_metricSlot);
  metricColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_metricSlot);

  // One panel serves both places and starts without a parent. That missing parent is what lets the
  // first placeSummary() call get past its early return.
  m_summary = new StaffAccessSummaryPanel;
  m_summaryAbove = new QWidget(content);
  m_summaryAbove->setObjectName(QStringLiteral("staffSummaryAbove"));
  auto* aboveColumn = new QVBoxLayout(m_summaryAbove);
  aboveColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_summaryAbove);

  auto* main = new QHBoxLayout;
  main->setSpacing(12);
  auto* tabColumn = new QVBoxLayout;
  tabColumn->setSpacing(8);
  m_tabs = new QTabBar(content);
  m_tabs->setObjectName(QStringLiteral("staffTabBar"));
  m_tabs->setExpanding(false);
  m_tabs->setUsesScrollButtons(true);
  m_tabs->setElideMode(Qt::ElideNone);
  m_tabs->setDrawBase(false);
  m_pages = new QStackedWidget(content);
  m_pages->setObjectName(QStringLiteral("staffTabPages"));
  m_pages->setMinimumHeight(kTabPagesMinimumHeight);

  // "Accounts": the account list and the operator directory, side by side
  // when the tab is wide enough.
  m_staffCard = new StaffManagementCard(controller);
  m_operators = new OperatorsCard;
  m_roles = new RoleOverviewSection;
  m_permissions = new PermissionOverviewSection;
  m_shiftCard = new ShiftManagementCard(controller);
  // The layout lambda below captures these two locals by value, so it does not depend on the page
  // object.
  QWidget* management = m_staffCard;
  QWidget* operators = m_operators;
  m_accountsRow = new BreakpointBox(
      kAccountsSideBySideBreakpoint, QStringLiteral("staff_accounts_side_by_side"),
      QStringLiteral("staff_accounts_stacked"),
      [management, operators](bool wide) -> QLayout* {
        // Both branches are cast to the base class because the conditional operator needs one
        // common type.
        QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                  : static_cast<QBoxLayout*>(new QVBoxLayout);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // Side by side, each card is aligned to the top and keeps its own height; stacked, the
        // empty alignment lets it fill its cell.
        layout->addWidget(management, 1, wide ? Qt::AlignTop : Qt::Alignment());
        layout->addWidget(operators, 1, wide ? Qt::AlignTop : Qt::Alignment());
        return layout;
      });
  // The rows must stand in the order of the Tab enum (accounts, roles, access, shifts): showTab()
  // turns the enum value straight into a tab index.
  const struct {
    QString tab;
    QString title;
    QString text;
    StatusTone tone;
    QList<QWidget*> content;
  } tabs[] = {
      {QStringLiteral("Accounts"), QStringLiteral("Staff accounts"),
       QStringLiteral("Add operators, keep inactive accounts blocked, and confirm who can sign in "
                      "on this computer."),
       StatusTone::info, {m_accountsRow}},
      {QStringLiteral("Roles"), QStringLiteral("Work roles"),
       QStringLiteral("Review each role before giving staff more responsibility than their daily "
                      "work needs."),
       StatusTone::info, {m_roles}},
      {QStringLiteral("Access"), QStringLiteral("Work access"),
       QStringLiteral("Permissions control sensitive work such as refunds, stock changes, reports, "
                      "settings and staff management."),
       StatusTone::warning,
       {m_permissions}},
      {QStringLiteral("Shifts"), QStringLiteral("Shift responsibility"),
       QStringLiteral("Use shifts to know who opened the counter, who handled cash and who closed "
                      "daily work."),
       StatusTone::info,
       {m_shiftCard}},
  };
  // Tab and page are added in the same pass, so the same index means the same entry in the bar and
  // in the stack.
  for (const auto& tab : tabs) {
    m_tabs->addTab(tab.tab);
    m_pages->addWidget(buildTab(tab.title, tab.text, tab.tone, tab.content));
  }
  // Connected after the tabs are added. Nothing is missed, since bar and stack each select their
  // first entry on their own and both already stand at index 0.
  connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
  tabColumn->addWidget(m_tabs);
  tabColumn->addWidget(m_pages, 1);
  main->addLayout(tabColumn, 1);

  m_summaryColumn = new QWidget(content);
  m_summaryColumn->setObjectName(QStringLiteral("staffSummaryBeside"));
  m_summaryColumn->setFixedWidth(kSummaryWidth);
  auto* besideColumn = new QVBoxLayout(m_summaryColumn);
  besideColumn->setContentsMargins(0, 0, 0, 0);
  // The stretch stays last and holds the panel at the top; placeSummary() inserts at index 0 to
  // keep it that way.
  besideColumn->addStretch(1);
  main->addWidget(m_summaryColumn);
  column->addLayout(main, 1);

  // The window may not have its final width yet, so this is a first placing that showEvent() and
  // resizeEvent() correct.
  placeSummary();
  connect(&controller, &VelmorantController::changed, this, &UsersPage::refresh);
  refresh();
}

// Puts the banner first and the tab's cards after it. The icon follows the tone, so of the four
// tabs only "Access", which passes warning, gets the shield.
QWidget* UsersPage::buildTab(const QString& title, const QString& text, StatusTone tone,
                             const QList<QWidget*>& content) {
  QList<QWidget*> children;
  children << new SyncBanner({.title = title,
                              .message = text,
                              .tone = tone,
                              .icon = tone == StatusTone::warning ? QStringLiteral("shield")
                                                                  : QStringLiteral("info"),
                              .compact = false});
  children << content;
  auto* body = new CompactTabBody(children);
  // The tab's banner and cards read as one column; the tab bar takes the keys.
  body->setFocusPolicy(Qt::NoFocus);
  return body;
}

// Reads the badges back from the layout instead of keeping a list. The pointers hold until
// refresh() next finds changed figures and deletes the badges.
QList<StatusBadge*> UsersPage::headerBadges() const {
  QList<StatusBadge*> found;
  QLayout* layout = m_badges->layout();
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* badge = qobject_cast<StatusBadge*>(layout->itemAt(i)->widget())) found << badge;
  }
  return found;
}

void UsersPage::showTab(Tab tab) { m_tabs->setCurrentIndex(static_cast<int>(tab)); }

void UsersPage::refresh() {
  // Read once, so the figures and the three panels below work from the same list.
  const std::vector<UserAccount> accounts = m_controller.staffUsers();
  const std::optional<UserAccount>& user = m_controller.currentUser();
  const StaffPageFigures figures = StaffPageFigures::from(
      accounts, user, m_controller.hasPermission(StaffPermission::userManagement),
      m_controller.activeSession().has_value());
  m_operators->setAccounts(accounts, user ? std::optional(user->id) : std::nullopt);
  m_roles->setAccounts(accounts);
  m_permissions->setAccounts(accounts);
  m_summary->setFigures(figures);
  // The panels are updated before this return because a change can leave the figures equal:
  // renaming a cashier who is not signed in alters no count, yet the lists must show it. m_drawn
  // lets the first call through even if the figures equal the default ones.
  if (m_drawn && figures == m_figures) return;
  m_drawn = true;
  m_figures = figures;

  QLayout* badges = m_badges->layout();
  // takeAt() gives up the item but does not delete its widget, so both are deleted here; it
  // returns null once the layout is empty.
  while (QLayoutItem* item = badges->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto addBadge = [&](const QString& text, StatusTone tone, const QString& icon) {
    auto* badge = new StatusBadge(text, tone, icon, m_badges);
    badges->addWidget(badge);
    // A widget created under a parent that is already visible stays hidden until it is shown.
    badge->show();
  };
  if (figures.canManageStaff) {
    addBadge(QStringLiteral("Can manage staff"), StatusTone::success,
             QStringLiteral("verified_user"));
  } else {
    addBadge(QStringLiteral("Restricted"), StatusTone::warning, QStringLiteral("lock"));
  }
  addBadge(figures.signedInName, figures.signedIn ? StatusTone::success : StatusTone::warning,
           QStringLiteral("person"));

  auto* strip = new CompactMetricStrip(
      {{QStringLiteral("Accounts"), QString::number(figures.total), QStringLiteral("people"),
        StatusTone::info},
       {QStringLiteral("Active"), QString::number(figures.active), QStringLiteral("check_circle"),
        StatusTone::success},
       {QStringLiteral("Managers"), QString::number(figures.managers),
        QStringLiteral("admin_panel_settings"),
        figures.managers > 0 ? StatusTone::info : StatusTone::warning},
       {QStringLiteral("Shift"),
        figures.shiftOpen ? QStringLiteral("Open") : QStringLiteral("Closed"),
        QStringLiteral("schedule"), figures.shiftOpen ? StatusTone::success : StatusTone::neutral}},
      m_metricSlot);
  strip->setObjectName(QStringLiteral("staffMetricStrip"));
  // There is no old strip on the first call. Later the old one is deleted at once, so a pointer
  // taken from metricStrip() must not be kept across a redraw.
  if (m_metrics != nullptr) {
    m_metricSlot->layout()->removeWidget(m_metrics);
    delete m_metrics;
  }
  m_metrics = strip;
  m_metricSlot->layout()->addWidget(strip);
  strip->show();
}

void UsersPage::placeSummary() {
  // By the window's width, as the shop's screen is: the page itself when it
  // stands alone.
  const bool beside = window()->width() >= kSummaryBesideBreakpoint;
  // Resizes come often, so nothing moves while the side stays the same. In a window 1219 wide the
  // first call finds beside equal to the initial false, and only the missing parent makes it go
  // on.
  if (beside == m_summaryBeside && m_summary->parentWidget() != nullptr) return;
  m_summaryBeside = beside;
  auto* above = qobject_cast<QVBoxLayout*>(m_summaryAbove->layout());
  auto* besideColumn = qobject_cast<QVBoxLayout*>(m_summaryColumn->layout());
  // Removing a widget from a layout that does not hold it does nothing, so both are called without
  // asking where the panel is. Adding it to the other layout also gives it its new parent.
  above->removeWidget(m_summary);
  besideColumn->removeWidget(m_summary);
  if (beside) {
    besideColumn->insertWidget(0, m_summary);
  } else {
    above->addWidget(m_summary);
  }
  m_summary->setCompact(!beside);
  m_summary->show();
  m_summaryAbove->setVisible(!beside);
  m_summaryColumn->setVisible(beside);
}

void UsersPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSummary();
}

// The page may have been put into another window since it was built, so the width is read again as
// it appears.
void UsersPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeSummary();
}

}  // namespace velmorant
