/*
 * Shows a shop's operator accounts as rows and runs the dialog that adds or edits one. Data comes
 * from the controller: its changed signal leads to refresh(), which copies the accounts, matches
 * rows to them by id and pushes the new values down through setAccount(). Clicks travel the other
 * way, from a row's edit function to openFor() and on to showStaffDialog(). The dialog's
 * saveRequested starts saveFrom(), which hands the input to the controller and reports the
 * outcome. The last two are coroutines, so what may be destroyed while they wait is held by
 * QPointer.
 */
#include "features/staff/staff_management_card.h"

#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/counter_dialog_kit.h"
#include "features/common/guarded_action.h"
#include "features/common/status_badge_wrap.h"
#include "features/staff/rows_by_id.h"
#include "features/staff/staff_member_dialog.h"
#include "features/staff/staff_permission_labels.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace velmorant {
namespace {

constexpr int kRowBreakpoint = 440;
constexpr int kRowBadgesWidth = 220;

IconTileLook roleTileLook(UserRole role) {
  const bool cashier = role == UserRole::cashier;
  return {.size = 40,
          .radius = 11,
          .fill = cashier ? AppColors::tintGreen : 0xFFFFF4DCu,
          .border = 0,
          .iconSize = 22,
          .iconColor = cashier ? AppColors::deepGreen : 0xFF8A5A00u};
}

QString roleIcon(UserRole role) {
  return role == UserRole::cashier ? QStringLiteral("point_of_sale")
                                   : QStringLiteral("admin_panel_settings");
}

}  // namespace

// ---- One row

StaffAccountRow::StaffAccountRow(const QString& accountId, std::function<void()> edit,
                                 QWidget* parent)
    : QWidget(parent), m_onEdit(std::move(edit)) {
  setObjectName(StaffManagementCard::staffRowKeyFor(accountId));
  // Both tiles are made up front because a later setAccount() may change the role; showRoleTile()
  // then picks the one to show.
  m_cashierTile = new IconTile(roleIcon(UserRole::cashier), roleTileLook(UserRole::cashier));
  m_adminTile = new IconTile(roleIcon(UserRole::owner), roleTileLook(UserRole::owner));
  m_name = new ElidedLabel(QString(), AppTypography::style(TypeRole::titleSmall));
  m_summary = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  m_summary->setMaxLines(2);
  m_summaryBox = new QWidget;
  auto* summaryColumn = new QVBoxLayout(m_summaryBox);
  summaryColumn->setContentsMargins(0, 0, 0, 0);
  summaryColumn->setSpacing(2);
  summaryColumn->addWidget(m_name);
  summaryColumn->addWidget(m_summary);

  m_badgeWrap = new QWidget;
  m_badgeWrap->setObjectName(StaffManagementCard::staffRowBadgeWrapKeyFor(accountId));
  auto* flow = new FlowLayout(6, 4, m_badgeWrap);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setRowAlignment(Qt::AlignVCenter);
  m_edit = new QPushButton(this);
  m_edit->setProperty("density", QStringLiteral("compact"));
  setButtonVariant(m_edit, ButtonVariant::tonal, QStringLiteral("edit"));
  m_edit->setObjectName(QStringLiteral("staff_operator_edit_") + accountId);
  m_edit->setAccessibleName(QStringLiteral("Edit operator"));
  connect(m_edit, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a row made without an edit function ignores the
    // click.
    if (m_onEdit) m_onEdit();
  });

  // The builder uses the tiles, m_summaryBox and m_badgeWrap, so they are created before the box.
  // It arranges these same widgets for either width instead of making new ones, which keeps their
  // texts and badges when the arrangement changes.
  m_box = new BreakpointBox(
      kRowBreakpoint, StaffManagementCard::staffRowRailKeyFor(accountId),
      StaffManagementCard::staffRowStackKeyFor(accountId),
      [this](bool wide) -> QLayout* {
        if (wide) {
          // The limit sits on the wrap itself, which both arrangements share, so the narrow branch
          // has to lift it again.
          m_badgeWrap->setMaximumWidth(kRowBadgesWidth);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          row->addWidget(m_cashierTile, 0, Qt::AlignVCenter);
          row->addWidget(m_adminTile, 0, Qt::AlignVCenter);
          row->addWidget(m_summaryBox, 1, Qt::AlignVCenter);
          row->addWidget(m_badgeWrap);
          return row;
        }
        m_badgeWrap->setMaximumWidth(QWIDGETSIZE_MAX);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        // The tiles have no place in the column; showRoleTile() hides them both while the row is
        // narrow.
        column->addWidget(m_summaryBox);
        column->addWidget(m_badgeWrap);
        return column;
      },
      this);
  auto* outer = new QVBoxLayout(this);
  // The side margins leave the box 24 px narrower than the row: a row 464 px wide gives it 440,
  // the value of kRowBreakpoint.
  outer->setContentsMargins(12, 10, 12, 10);
  outer->addWidget(m_box);
  // The signal covers later changes of arrangement. The first state is set by the direct call
  // below, which has to come after m_box is assigned because showRoleTile() asks it for the width.
  connect(m_box, &BreakpointBox::arrangementChanged, this, [this] { showRoleTile(); });
  keepTallEnough(this);
  showRoleTile();
}

// The result depends on width and role together, so it is worked out again when either changes. A
// wide row shows one tile, the admin one for a role other than cashier; a narrow row shows
// neither.
void StaffAccountRow::showRoleTile() {
  const bool wide = m_box->isWide();
  m_cashierTile->setVisible(wide && m_tileRole == UserRole::cashier);
  m_adminTile->setVisible(wide && m_tileRole != UserRole::cashier);
}

// Brings the row up to date with its account and can be called repeatedly. The role is stored
// before showRoleTile() reads it, and the texts are set on each call, while the badges are
// replaced just when their list has changed.
void StaffAccountRow::setAccount(const UserAccount& account, bool signedIn, bool editable,
                                 bool needsNewPin) {
  m_tileRole = account.role;
  showRoleTile();
  m_name->setText(account.displayName);
  const QString access = staffWorkAccessText(account.effectivePermissions());
  m_summary->setText(QStringLiteral("Login: ") + account.username + QStringLiteral(" \u2022 ") +
                     (access.isEmpty() ? QStringLiteral("No work access") : access));
  m_edit->setEnabled(editable);
  m_edit->setToolTip(editable ? QStringLiteral("Edit operator")
                              : QStringLiteral("Staff management access required"));

  // Role and state are listed for every account, the other two when they apply. An inactive
  // cashier without a usable PIN gets role, Inactive and Needs new PIN; an active owner who is
  // signed in gets role, Active and Signed in.
  std::vector<ShownBadge> wanted{
      {staffRoleLabel(account.role),
       account.role == UserRole::cashier ? StatusTone::info : StatusTone::warning,
       QStringLiteral("admin_panel_settings")},
      account.isActive
          ? ShownBadge{QStringLiteral("Active"), StatusTone::success, QStringLiteral("check")}
          : ShownBadge{QStringLiteral("Inactive"), StatusTone::neutral, QStringLiteral("pause")}};
  if (needsNewPin) {
    wanted.push_back({QStringLiteral("Needs new PIN"), StatusTone::danger, QStringLiteral("lock")});
  }
  if (signedIn) wanted.push_back({QStringLiteral("Signed in"), StatusTone::success, QStringLiteral("flash")});
  // m_shownBadges starts empty and wanted has at least two entries, so the first call gets past
  // this check and hands the edit button to the wrap. Later calls with an equal list leave the
  // badge widgets alone, which spares rebuilding them on every controller notification.
  if (wanted == m_shownBadges) return;
  m_shownBadges = wanted;
  // The edit button stays last in the wrap.
  replaceStatusBadges(m_badgeWrap, wanted, m_edit);
}

QString StaffAccountRow::nameText() const { return m_name->text(); }
QString StaffAccountRow::summaryText() const { return m_summary->text(); }

QList<StatusBadge*> StaffAccountRow::badges() const { return statusBadgesIn(m_badgeWrap); }

void StaffAccountRow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Qt paints a parent before its child widgets, so the box lies behind the row's contents.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line));
}

// ---- The card

QString StaffManagementCard::staffRowKeyFor(const QString& id) {
  // The account id is appended unchanged: id "a7" gives "staff-management-row-a7" here and
  // "staff-management-row-badges-a7" for the badge wrap. The row's constructor sets its object
  // names from these helpers, so a lookup by name should build the key with them too.
  return QStringLiteral("staff-management-row-") + id;
}
QString StaffManagementCard::staffRowRailKeyFor(const QString& id) {
  return QStringLiteral("staff-management-row-rail-") + id;
}
QString StaffManagementCard::staffRowStackKeyFor(const QString& id) {
  return QStringLiteral("staff-management-row-stack-") + id;
}
QString StaffManagementCard::staffRowBadgeWrapKeyFor(const QString& id) {
  return QStringLiteral("staff-management-row-badges-") + id;
}

// The controller is kept by reference and has to outlive the card.
StaffManagementCard::StaffManagementCard(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("StaffManagementCard"));
  m_add = makeButton(ButtonVariant::tonal, QStringLiteral("Add operator"), QStringLiteral("add"));
  m_add->setObjectName(QStringLiteral("staff_add_operator_button"));

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  m_badgeRow = new QWidget(body);
  m_badgeRow->setObjectName(QStringLiteral("staff_accounts_badges"));
  auto* badges = new FlowLayout(8, 6, m_badgeRow);
  badges->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_badgeRow);
  column->addWidget(new SyncBanner({.title = QStringLiteral("Staff account review flow"),
                                    .message = {},
                                    .tone = StatusTone::info,
                                    .icon = QStringLiteral("info"),
                                    .compact = true},
                                   body));
  m_empty = new ElidedLabel(
      QStringLiteral("No operator records are saved for this shop yet."),
      AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::mutedText), body);
  m_empty->setMaxLines(0);
  column->addWidget(m_empty);
  m_rowsLayout = new QVBoxLayout;
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(8);
  column->addLayout(m_rowsLayout);

  auto* card = new SectionCard(
      body, {.title = QStringLiteral("Staff account workspace"),
             .subtitle = QStringLiteral(
                 "Create operator profiles, reset PINs, and assign clear shop access."),
             .trailing = m_add,
             .padding = 16});
  card->setObjectName(QString::fromLatin1(kCardKey));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);

  connect(m_add, &QPushButton::clicked, this, [this] {
    // m_dialog turns null by itself when the dialog is deleted, so nothing has to reset it. Until
    // then, further clicks are ignored.
    if (m_dialog) return;
    startGuardedAction(this, [this] { return showStaffDialog(std::nullopt); },
                       QStringLiteral("Add operator"));
  });
  // The signal reports later updates; the direct call after it fills the card for the first time.
  // It comes last because refresh() uses the button, badge row, empty text and rows layout made
  // above.
  connect(&controller, &VelmorantController::changed, this, &StaffManagementCard::refresh);
  refresh();
}

// Looks the id up in the latest copy of the accounts, so an id that is no longer there opens
// nothing.
void StaffManagementCard::openFor(const QString& accountId) {
  if (m_dialog) return;
  for (const UserAccount& account : m_accounts) {
    if (account.id != accountId) continue;
    // The account is copied into the lambda and passed on by value, because a refresh() while the
    // dialog is open replaces m_accounts. The loop ends right after the start for the same reason:
    // its reference may no longer hold.
    startGuardedAction(this, [this, account] { return showStaffDialog(account); },
                       QStringLiteral("Edit operator"));
    return;
  }
}

void StaffManagementCard::refresh() {
  m_accounts = m_controller.staffUsers();
  const bool mayManage = m_controller.hasPermission(StaffPermission::userManagement);
  // Both conditions must hold for the add and edit buttons to work. An open dialog is not touched
  // from here.
  const bool editable = mayManage && !m_controller.busy();
  const std::optional<UserAccount>& user = m_controller.currentUser();
  m_add->setEnabled(editable);

  replaceStatusBadges(
      m_badgeRow,
      {{QString::number(m_accounts.size()) + QStringLiteral(" operators"), StatusTone::info,
        QStringLiteral("groups")},
       {mayManage ? QStringLiteral("Can manage operators") : QStringLiteral("Access locked"),
        mayManage ? StatusTone::success : StatusTone::warning, QStringLiteral("shield")}});
  m_empty->setVisible(m_accounts.empty());

  std::vector<QString> ids;
  for (const UserAccount& account : m_accounts) ids.push_back(account.id);
  // A row's edit function captures the id and not the account, so a row kept through several
  // refreshes still opens the newest data.
  keepRowsById(m_rows, m_order, ids, m_rowsLayout, [this](const QString& id) {
    return new StaffAccountRow(id, [this, id] { openFor(id); });
  });
  // Accounts and rows are paired by index, which relies on m_order having the same order as ids.
  for (std::size_t i = 0; i < m_accounts.size(); ++i) {
    // With nobody signed in, user is empty and no row is marked as signed in.
    m_order[i]->setAccount(m_accounts[i], user && user->id == m_accounts[i].id, editable,
                           m_controller.needsNewPin(m_accounts[i]));
  }
}

QList<StatusBadge*> StaffManagementCard::badges() const { return statusBadgesIn(m_badgeRow); }

// Gives null for an id without a row.
StaffAccountRow* StaffManagementCard::rowFor(const QString& id) const {
  const auto found = m_rows.find(id);
  return found == m_rows.end() ? nullptr : found->second;
}

// Callers check m_dialog first, as the add button and openFor() do; this function does not look at
// it.
QCoro::Task<> StaffManagementCard::showStaffDialog(std::optional<UserAccount> user) {
  QPointer<StaffMemberDialog> dialog = new StaffMemberDialog(user, this);
  m_dialog = dialog.data();
  // A save runs as an action of its own while this coroutine goes on waiting for the dialog to
  // close. After a refusal the same dialog can therefore ask to save again.
  connect(dialog, &StaffMemberDialog::saveRequested, this, [this, dialog] {
    startGuardedAction(
        this, [this, dialog] { return saveFrom(dialog); }, QStringLiteral("Staff save"));
  });
  co_await awaitDialogClosed(dialog);
  // The dialog is a child of the card and goes when the card does, so the pointer may be null
  // here. Nothing after the wait touches the card itself.
  if (dialog) dialog->deleteLater();
}

QCoro::Task<> StaffManagementCard::saveFrom(QPointer<StaffMemberDialog> dialog) {
  // A second request that arrives while the first is being saved is dropped.
  if (!dialog || dialog->isSaving()) co_return;
  // The card may be destroyed during the save. The controller's address is copied to a local so
  // that the code after the wait does not reach it through this.
  QPointer<StaffManagementCard> card = this;
  VelmorantController* controller = &m_controller;
  // The values are taken before the wait, so the save works on one fixed copy of the form.
  const VelmorantController::StaffMemberInput input = dialog->input();
  // Refused at once while another task runs: the status is that task's.
  const bool refusedWhileBusy = controller->busy();
  dialog->setSaving(true);
  // The busy flag is read before this call because afterwards it no longer tells whether another
  // task was in the way.
  const bool saved = co_await controller->saveStaffMember(input);
  // With the dialog gone there is nowhere to show a refusal, and a success is not announced
  // either.
  if (!dialog) co_return;
  // The fields are enabled again before showError(), which may focus one of them; Qt gives no
  // focus to a disabled widget.
  dialog->setSaving(false);
  if (!saved) {
    dialog->showError(refusedWhileBusy
                          ? QStringLiteral("Another task is still running. Try again when it "
                                           "finishes.")
                          : controller->statusMessage());
    co_return;
  }
  // The message is read before accept(), so it is still the one for this save whatever closing the
  // dialog sets off.
  const QString status = controller->statusMessage();
  dialog->accept();
  // The message bar is looked up through the card, so the card has to be checked again after the
  // wait.
  if (!card) co_return;
  if (MessageBar* bar = MessageBar::of(card)) {
    bar->show(status, MessageBar::kDefaultDurationMs, StatusTone::success);
  }
}

}  // namespace velmorant
