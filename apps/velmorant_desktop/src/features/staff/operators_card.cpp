/*
 * Shows a list of accounts as rows with badges, under a header that counts them and tells whether
 * someone is signed in. OperatorsCard::setAccounts is the one way data comes in: it replaces the
 * header badges, lets keepRowsById match the row widgets to the ids, then fills the rows by index.
 * Each OperatorRow remembers the badges it last showed, so a refresh that changes nothing leaves
 * its badge widgets alone. Nothing here changes an account.
 */
#include "features/staff/operators_card.h"

#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/status_badge_wrap.h"
#include "features/staff/rows_by_id.h"
#include "features/staff/staff_permission_labels.h"

#include <QBoxLayout>

namespace velmorant {

// Builds an empty row; the texts and badges come with setAccount. The divider belongs to the row
// itself, so it moves and is deleted together with it.
OperatorRow::OperatorRow(QWidget* parent) : QWidget(parent) {
  m_divider = new Divider(this);
  m_name = new ElidedLabel(QString(), AppTypography::style(TypeRole::titleSmall), this);
  m_login = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), this);
  m_badgeWrap = new QWidget(this);
  auto* flow = new FlowLayout(6, 4, m_badgeWrap);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setRowAlignment(Qt::AlignVCenter);

  auto* text = new QVBoxLayout;
  text->setContentsMargins(0, 0, 0, 0);
  text->setSpacing(2);
  text->addWidget(m_name);
  text->addWidget(m_login);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // The stretch gives spare width to the names.
  row->addLayout(text, 1);
  row->addWidget(m_badgeWrap);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(m_divider);
  column->addLayout(row);
  // The badges may wrap to a second line in a narrow card. The filter installed here raises the
  // row's minimum height on a resize, so the second line is not cut off.
  keepTallEnough(this);
}

void OperatorRow::setAccount(const UserAccount& account, bool signedIn) {
  m_name->setText(account.displayName);
  m_login->setText(QStringLiteral("@") + account.username);
  // Only the cashier role is told apart; every other role gets the warning tone and the admin
  // icon.
  const bool cashier = account.role == UserRole::cashier;
  std::vector<ShownBadge> wanted{
      {staffRoleLabel(account.role), cashier ? StatusTone::info : StatusTone::warning,
       cashier ? QStringLiteral("point_of_sale") : QStringLiteral("admin_panel_settings")},
      account.isActive
          ? ShownBadge{QStringLiteral("Active"), StatusTone::success, QStringLiteral("check")}
          : ShownBadge{QStringLiteral("Inactive"), StatusTone::neutral, QStringLiteral("pause")}};
  if (signedIn) {
    wanted.push_back({QStringLiteral("Signed in"), StatusTone::success, QStringLiteral("flash")});
  }
  // Replacing badges destroys and rebuilds widgets, so it is done only when the list differs. A
  // new display name leaves them as they are; a switch from active to inactive changes the second
  // entry and rebuilds them. The first call always builds, because the remembered list is empty
  // and the wanted one has at least two entries.
  if (wanted == m_shownBadges) return;
  m_shownBadges = wanted;
  replaceStatusBadges(m_badgeWrap, wanted);
}

// A hidden divider takes no room in the column, nor does the spacing after it, so the first row
// starts at the top.
void OperatorRow::setDividerShown(bool shown) { m_divider->setVisible(shown); }

QString OperatorRow::nameText() const { return m_name->text(); }
QString OperatorRow::loginText() const { return m_login->text(); }

QList<StatusBadge*> OperatorRow::badges() const { return statusBadgesIn(m_badgeWrap); }

OperatorsCard::OperatorsCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OperatorsCard"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  m_badgeRow = new QWidget(body);
  auto* badges = new FlowLayout(8, 6, m_badgeRow);
  badges->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_badgeRow);
  column->addWidget(new SyncBanner({.title = QStringLiteral("Operator sign-in view"),
                                    .message = {},
                                    .tone = StatusTone::info,
                                    .icon = QStringLiteral("info"),
                                    .compact = true},
                                   body));
  // keepRowsById appends rows at the end of the layout it gets, so the rows have a layout of their
  // own that holds nothing else.
  m_rowsLayout = new QVBoxLayout;
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(8);
  column->addLayout(m_rowsLayout);

  auto* card = new SectionCard(
      body, {.title = QStringLiteral("Operator directory"),
             .subtitle = QStringLiteral(
                 "See who can sign in on this computer and who is currently signed in."),
             .trailing = nullptr,
             .padding = 16});
  card->setObjectName(QString::fromLatin1(kCardKey));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  // Comes last because it needs m_badgeRow and m_rowsLayout. Until the first real data arrives the
  // card reads "0 operators" and "No operator signed in".
  setAccounts({}, std::nullopt);
}

void OperatorsCard::setAccounts(const std::vector<UserAccount>& accounts,
                                const std::optional<QString>& signedInId) {
  replaceStatusBadges(
      m_badgeRow,
      {{QString::number(accounts.size()) + QStringLiteral(" operators"), StatusTone::info,
        QStringLiteral("groups")},
       // Whether an id was given, not whether it is among the accounts.
       signedInId ? ShownBadge{QStringLiteral("Operator signed in"), StatusTone::success,
                               QStringLiteral("badge")}
                  : ShownBadge{QStringLiteral("No operator signed in"), StatusTone::warning,
                               QStringLiteral("badge")}});

  std::vector<QString> ids;
  for (const UserAccount& account : accounts) ids.push_back(account.id);
  // Rows of ids that are gone are deleted at once, so a row pointer kept from before this call may
  // no longer be valid. New rows are made without a parent and get one when they are added to the
  // layout. Afterwards m_order has one entry for each account, in the same order, which the loop
  // below relies on.
  keepRowsById(m_rows, m_order, ids, m_rowsLayout,
               [](const QString&) { return new OperatorRow; });
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    m_order[i]->setAccount(accounts[i], signedInId && *signedInId == accounts[i].id);
    // Set on every row each time, since a kept row may have moved to or from the first place.
    m_order[i]->setDividerShown(i > 0);
  }
}

QList<StatusBadge*> OperatorsCard::badges() const { return statusBadgesIn(m_badgeRow); }

// Gives null for an id that was not in the last list.
OperatorRow* OperatorsCard::rowFor(const QString& id) const {
  const auto found = m_rows.find(id);
  return found == m_rows.end() ? nullptr : found->second;
}

}  // namespace velmorant
