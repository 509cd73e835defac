/*
 * Builds the staff page's read-only panels: a summary of figures, one tile per role and one tile
 * per permission. StaffPageFigures::from() reduces the accounts to the counts that setFigures()
 * writes out, while the two sections count matching accounts themselves and hand each tile its
 * number. The tiles sit in an AspectTileGrid, which works out columns and heights from its width
 * without a QLayout. Badges are swapped for new ones rather than altered, each inside a slot
 * widget that outlives them, so a constructor makes the slot before it sets the first count or
 * figures.
 */
#include "features/staff/staff_page_panels.h"

#include "design_system/components/info_row.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/staff/rows_by_id.h"
#include "features/staff/staff_permission_labels.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

// Measuring and placing share this gap: tileHeight(), heightForWidth() and place() have to agree
// on it, or the last row would not end where the reported height does.
constexpr int kGridGap = 8;
// A tile keeps its shape only up to this height: a one-column grid on a
// wide page would otherwise draw tiles of a few lines two hundred high.
constexpr int kTallestShapedTile = 150;
constexpr QRgb kAmberFill = 0xFFFFF4DC;
constexpr QRgb kAmberIcon = 0xFF8A5A00;

// Draws the box behind both kinds of tile. It opens a QPainter on the tile, so it is to be called
// only from that tile's paintEvent().
void paintTile(QWidget* tile) {
  QPainter painter(tile);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRoundedBox(painter, QRectF(tile->rect()), 12, argb(AppColors::white), argb(AppColors::line));
}

// Puts a new badge in `slot` in place of `current`.
StatusBadge* replaceBadge(QWidget* slot, StatusBadge* current, const QString& label,
                          StatusTone tone, const QString& icon = {}) {
  // The icon is not compared: a call that differs only in its icon keeps the badge on show, so a
  // new icon has to come with a new label or tone. An unchanged badge is handed back as it is,
  // without touching the layout.
  if (current != nullptr && current->label() == label && current->tone() == tone) return current;
  auto* badge = new StatusBadge(label, tone, icon, slot);
  if (current != nullptr) {
    // replaceWidget() returns the old layout item, which now belongs to the caller, and leaves the
    // old widget alive, so both are deleted. A badge pointer taken earlier, from accessBadge() for
    // instance, is dead once the label or tone changes.
    delete slot->layout()->replaceWidget(current, badge);
    delete current;
  } else {
    slot->layout()->addWidget(badge);
  }
  // Needed when the slot is already on screen: a child created under a visible parent starts
  // hidden.
  badge->show();
  return badge;
}

// A holder with a layout of its own lets replaceBadge() swap the badge without knowing where the
// slot stands in the tile or panel. replaceBadge() relies on that layout being there.
QWidget* badgeSlot(QWidget* parent) {
  auto* slot = new QWidget(parent);
  auto* row = new QHBoxLayout(slot);
  row->setContentsMargins(0, 0, 0, 0);
  return slot;
}

// The tile is made without a parent; it gets one, and so an owner, from the layout it is added to.
IconTile* smallIconTile(const QString& icon, bool amber) {
  return new IconTile(icon, {.size = 34,
                             .radius = 9,
                             .fill = amber ? kAmberFill : AppColors::tintGreen,
                             .border = 0,
                             .iconSize = 19,
                             .iconColor = amber ? kAmberIcon : AppColors::deepGreen});
}

QString permissionIcon(StaffPermission permission) {
  // There is no default case, so a compiler that checks enum switches can point out a permission
  // added later. Until it has a case, such a permission would get the shift icon from the last
  // return.
  switch (permission) {
    case StaffPermission::sell:
      return QStringLiteral("point_of_sale");
    case StaffPermission::refund:
      return QStringLiteral("refresh");
    case StaffPermission::stockAdjust:
      return QStringLiteral("inventory");
    case StaffPermission::productEdit:
      return QStringLiteral("edit");
    case StaffPermission::reports:
      return QStringLiteral("bar_chart");
    case StaffPermission::settings:
      return QStringLiteral("settings");
    case StaffPermission::backup:
      return QStringLiteral("cloud_upload");
    case StaffPermission::userManagement:
      return QStringLiteral("groups");
    case StaffPermission::shiftManagement:
      break;
  }
  return QStringLiteral("lock_clock");
}

QString staffRoleIcon(UserRole role) {
  switch (role) {
    case UserRole::owner:
    case UserRole::admin:
      return QStringLiteral("admin_panel_settings");
    case UserRole::manager:
      return QStringLiteral("verified_user");
    case UserRole::cashier:
      break;
  }
  return QStringLiteral("point_of_sale");
}

}  // namespace

// ---- The page's figures

StaffPageFigures StaffPageFigures::from(const std::vector<UserAccount>& accounts,
                                        const std::optional<UserAccount>& signedInUser,
                                        bool canManageStaff, bool shiftOpen) {
  StaffPageFigures figures;
  for (const UserAccount& user : accounts) {
    ++figures.total;
    if (user.isActive) ++figures.active;
    // Everyone who is not a cashier counts as a manager, owners and admins included, and inactive
    // accounts count in both groups. An active owner, an active cashier and an inactive cashier
    // give total 3, active 2, inactive 1, managers 1 and cashiers 2.
    if (user.role == UserRole::cashier) {
      ++figures.cashiers;
    } else {
      ++figures.managers;
    }
  }
  figures.inactive = figures.total - figures.active;
  figures.signedIn = signedInUser.has_value();
  figures.signedInName =
      signedInUser ? signedInUser->displayName : QStringLiteral("No signed-in user");
  figures.canManageStaff = canManageStaff;
  figures.shiftOpen = shiftOpen;
  return figures;
}

// ---- The tile grid

AspectTileGrid::AspectTileGrid(Columns columns, Ratio ratio, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_ratio(std::move(ratio)) {
  // Both functions are called unchecked, so neither may be empty. The policy flag goes with the
  // heightForWidth() override: the grid's height depends on how many columns its width allows.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The grid becomes the tile's parent and owner. Tiles are to be added before the grid is shown:
// setParent() does not show a tile, and neither does place(), so one added later would need its
// own show().
void AspectTileGrid::addTile(QWidget* tile) {
  tile->setParent(this);
  m_tiles << tile;
  place();
  updateGeometry();
}

// At least one column, whatever the function returns, because the count is used as a divisor.
int AspectTileGrid::columnCount() const { return std::max(1, m_columns(width())); }

// One height serves all tiles: the tallest content at this tile width, or the shape's height if
// that is greater. Two columns in 1000 px give tiles (1000 - 8) / 2 = 496 wide; at ratio 3.1 the
// shape asks for 160 and is cut to 150. The cap binds the shape only, so a tile whose content
// needs 170 makes every tile 170 high.
int AspectTileGrid::tileHeight(int width, int columns) const {
  const int tileWidth = std::max(1, (width - (columns - 1) * kGridGap) / columns);
  int needed = 0;
  for (const QWidget* tile : m_tiles) {
    // A tile with wrapping text needs more height as it narrows, so it is asked at the exact width
    // it will get.
    const int own = tile->hasHeightForWidth() ? tile->heightForWidth(tileWidth)
                                              : tile->minimumSizeHint().height();
    needed = std::max(needed, own);
  }
  const int shaped = static_cast<int>(std::lround(tileWidth / m_ratio(columns)));
  return std::max(needed, std::min(shaped, kTallestShapedTile));
}

bool AspectTileGrid::hasHeightForWidth() const { return true; }

int AspectTileGrid::heightForWidth(int width) const {
  if (m_tiles.isEmpty()) return 0;
  // Works from the width passed in, not from columnCount(), since a layout may ask about widths
  // the grid does not have yet.
  const int columns = std::max(1, m_columns(width));
  // Rounds up so that a part-filled last row counts: five tiles in three columns give (5 + 2) / 3
  // = 2 rows.
  const int rows = (static_cast<int>(m_tiles.size()) + columns - 1) / columns;
  return rows * tileHeight(width, columns) + (rows - 1) * kGridGap;
}

// The height for the width the grid has (once it has one), so a card that
// holds it at its size hint grows with its tiles.
QSize AspectTileGrid::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 400;
  return {400, heightForWidth(width)};
}

// Sets no floor of its own, so the grid can be made narrower than its 400 px hint and drop to
// fewer columns.
QSize AspectTileGrid::minimumSizeHint() const { return {0, 0}; }

void AspectTileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void AspectTileGrid::place() {
  if (m_tiles.isEmpty() || width() <= 0) return;
  const int columns = columnCount();
  const int tileWidth = std::max(1, (width() - (columns - 1) * kGridGap) / columns);
  const int height = tileHeight(width(), columns);
  for (int i = 0; i < m_tiles.size(); ++i) {
    const int row = i / columns;
    const int column = i % columns;
    // With 496 px tiles 150 high in two columns, the fourth tile (i = 3) is in row 1, column 1, at
    // x = 504 and y = 158. Pixels left over by the integer division stay empty at the right edge.
    m_tiles[i]->setGeometry(column * (tileWidth + kGridGap), row * (height + kGridGap), tileWidth,
                            height);
  }
  // A new width can change the rows or the tile height, so the parent layout is told to ask again.
  // The comparison ends the cycle: once the grid has the height it needs, a resize requests
  // nothing more.
  if (heightForWidth(width()) != this->height()) updateGeometry();
}

// ---- The summary

StaffAccessSummaryPanel::StaffAccessSummaryPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StaffAccessSummaryPanel"));
  // The order is shared with the values list in setFigures(), which fills rows and cells by index.
  // A label added or moved here needs the same change there, and the divider's index below moves
  // with it.
  const QStringList labels{QStringLiteral("Total staff"),     QStringLiteral("Active staff"),
                           QStringLiteral("Inactive staff"),  QStringLiteral("Managers/admins"),
                           QStringLiteral("Cashiers"),        QStringLiteral("Signed in"),
                           QStringLiteral("Current shift")};
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  m_badgeSlot = badgeSlot(body);
  m_badgeSlot->layout()->setAlignment(Qt::AlignLeft);
  column->addWidget(m_badgeSlot);

  // One row per figure, as the column beside the tabs shows them.
  m_list = new QWidget(body);
  auto* list = new QVBoxLayout(m_list);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  for (int i = 0; i < labels.size(); ++i) {
    // Index 5 is "Signed in": the divider parts the five staff counts from the two lines about the
    // present session.
    if (i == 5) {
      list->addWidget(new Divider(m_list));
      list->addSpacing(10);
    }
    auto* row = new InfoRow(labels[i], QString(), m_list);
    m_rows << row;
    list->addWidget(row);
  }
  column->addWidget(m_list);

  // The same figures four to a line, above the tabs.
  m_grid = new QWidget(body);
  auto* grid = new QGridLayout(m_grid);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(8);
  for (int i = 0; i < labels.size(); ++i) {
    auto* cell = new QWidget(m_grid);
    auto* pair = new QVBoxLayout(cell);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(1);
    // Four to a line leaves a narrow column: a label or a name goes on to
    // a second line rather than lose its end.
    auto* label = new ElidedLabel(
        labels[i], AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), cell);
    label->setMaxLines(2);
    pair->addWidget(label);
    auto* value = new ElidedLabel(QString(), AppTypography::style(TypeRole::labelLarge), cell);
    value->setMaxLines(2);
    m_gridValues << value;
    pair->addWidget(value);
    // The first cell is the badge's while the panel is compact.
    grid->addWidget(cell, (i + 1) / 4, (i + 1) % 4);
  }
  for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
  column->addWidget(m_grid);

  auto* card = new SectionCard(body, {.title = QStringLiteral("Staff summary"),
                                      .subtitle = {},
                                      .trailing = nullptr,
                                      .padding = 14,
                                      .denseHeader = true});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  keepTallEnough(this);
  // No badge exists yet at this point, which is why setCompact() checks for null. The setFigures()
  // call after it makes the first one, "Restricted access", and fills in zero counts until the
  // page supplies real figures.
  setCompact(false);
  setFigures(StaffPageFigures::from({}, std::nullopt, false, false));
}

void StaffAccessSummaryPanel::setCompact(bool compact) {
  m_compact = compact;
  // The casts rest on the layout types chosen in the constructor. The slot is taken out of both
  // layouts first, so it is never held by two; removing it from the one that does not hold it does
  // nothing.
  auto* column = static_cast<QVBoxLayout*>(m_list->parentWidget()->layout());
  auto* grid = static_cast<QGridLayout*>(m_grid->layout());
  column->removeWidget(m_badgeSlot);
  grid->removeWidget(m_badgeSlot);
  if (compact) {
    m_badgeSlot->setParent(m_grid);
    grid->addWidget(m_badgeSlot, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  } else {
    m_badgeSlot->setParent(m_list->parentWidget());
    column->insertWidget(0, m_badgeSlot);
  }
  // setParent() hides a widget, so the slot has to be shown again after the move.
  m_badgeSlot->show();
  m_list->setVisible(!compact);
  m_grid->setVisible(compact);
  // In the grid the badge's column is as wide as the badge reads whole.
  m_badgeSlot->setMinimumWidth(compact && m_badge != nullptr ? m_badge->sizeHint().width() : 0);
  // Measured after the visibility change, because a layout gives hidden widgets no room and the
  // two forms differ in height. heightForWidth() returns -1 when the layout has no such height,
  // which becomes 0 here.
  if (width() > 0) setMinimumHeight(std::max(0, heightForWidth(width())));
  updateGeometry();
}

void StaffAccessSummaryPanel::setFigures(const StaffPageFigures& figures) {
  m_badge = figures.canManageStaff
                ? replaceBadge(m_badgeSlot, m_badge, QStringLiteral("Management ready"),
                               StatusTone::success, QStringLiteral("verified_user"))
                : replaceBadge(m_badgeSlot, m_badge, QStringLiteral("Restricted access"),
                               StatusTone::warning, QStringLiteral("lock"));
  // The badge may just have been replaced by one with a longer or shorter label, so the width set
  // by setCompact() is worked out afresh.
  m_badgeSlot->setMinimumWidth(m_compact ? m_badge->sizeHint().width() : 0);
  const QStringList values{QString::number(figures.total),
                           QString::number(figures.active),
                           QString::number(figures.inactive),
                           QString::number(figures.managers),
                           QString::number(figures.cashiers),
                           figures.signedInName,
                           figures.shiftOpen ? QStringLiteral("Open") : QStringLiteral("Closed")};
  // Both forms are filled, also the hidden one, so setCompact() can switch between them without
  // new figures. The two lists have equal length, as both were built from the same labels.
  for (int i = 0; i < m_rows.size(); ++i) {
    m_rows[i]->valueText()->setText(values[i]);
    m_gridValues[i]->setText(values[i]);
  }
}

// Reads the list rows, which hold current values even while the panel is compact. The label must
// match exactly; an unknown one gives an empty string.
QString StaffAccessSummaryPanel::valueOf(const QString& label) const {
  for (const InfoRow* row : m_rows) {
    if (row->labelText()->text() == label) return row->valueText()->text();
  }
  return {};
}

// ---- Roles

RoleSummaryTile::RoleSummaryTile(UserRole role, QWidget* parent) : QWidget(parent), m_role(role) {
  setObjectName(QStringLiteral("role_summary_tile_") + userRoleName(role));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(
      smallIconTile(staffRoleIcon(role), role == UserRole::owner || role == UserRole::admin));
  top->addWidget(new ElidedLabel(staffRoleLabel(role),
                                 AppTypography::style(TypeRole::titleSmall).withWeight(700), this),
                 1);
  m_badgeSlot = badgeSlot(this);
  top->addWidget(m_badgeSlot, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addLayout(top);
  // These are the role's defaults, fixed when the tile is made; permissions changed for a single
  // account do not show here.
  m_grants = new ElidedLabel(staffWorkAccessText(defaultPermissions(role)),
                             AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText),
                             this);
  m_grants->setMaxLines(3);
  column->addWidget(m_grants);
  column->addStretch(1);
  setCount(0);
}

void RoleSummaryTile::setCount(int count) {
  m_badge = replaceBadge(m_badgeSlot, m_badge, QString::number(count) + QStringLiteral(" staff"),
                         count > 0 ? StatusTone::info : StatusTone::neutral);
}

QString RoleSummaryTile::grantsText() const { return m_grants->text(); }

void RoleSummaryTile::paintEvent(QPaintEvent*) { paintTile(this); }

RoleOverviewSection::RoleOverviewSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RoleOverviewSection"));
  // The wide layout starts at exactly 1000 px; at 999 there is one column. A single 600 px column
  // gives tiles of 600 / 4.6, about 130 high, unless their content needs more.
  m_grid = new AspectTileGrid(
      [](int width) { return width >= kTwoColumnWidth ? 2 : 1; },
      [](int columns) { return columns == 2 ? 3.1 : 4.6; });
  m_grid->setObjectName(QStringLiteral("role_overview_grid"));
  for (const UserRole role : kAllUserRoles) {
    auto* tile = new RoleSummaryTile(role);
    m_tiles.push_back(tile);
    m_grid->addTile(tile);
  }
  auto* card = new SectionCard(
      m_grid, {.title = QStringLiteral("Work roles"),
               .subtitle = QStringLiteral(
                   "Each role gives a staff member a clear starting set of work rights."),
               .trailing = nullptr,
               .padding = 16});
  // The card takes the height its tiles need at the width it is given.
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
}

void RoleOverviewSection::setAccounts(const std::vector<UserAccount>& accounts) {
  for (RoleSummaryTile* tile : m_tiles) {
    // Counts inactive accounts too, unlike the permission tiles, so the role counts match the
    // summary's totals by role.
    tile->setCount(static_cast<int>(std::count_if(
        accounts.begin(), accounts.end(),
        [tile](const UserAccount& account) { return account.role == tile->role(); })));
  }
}

// ---- Work access

PermissionTile::PermissionTile(StaffPermission permission, QWidget* parent)
    : QWidget(parent), m_permission(permission) {
  setObjectName(QStringLiteral("permission_tile_") + staffPermissionName(permission));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(smallIconTile(permissionIcon(permission), false), 0, Qt::AlignVCenter);
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  // This stretch and the one after the count keep the two lines centred when the grid makes the
  // tile taller than its text.
  text->addStretch(1);
  text->addWidget(new ElidedLabel(goldStaffPermissionOperatorLabel(permission),
                                  AppTypography::style(TypeRole::titleSmall), this));
  m_count = new ElidedLabel(QString(),
                            AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText),
                            this);
  text->addWidget(m_count);
  text->addStretch(1);
  row->addLayout(text, 1);
  m_badgeSlot = badgeSlot(this);
  row->addWidget(m_badgeSlot, 0, Qt::AlignRight | Qt::AlignVCenter);
  setCount(0);
}

void PermissionTile::setCount(int count) {
  m_count->setText(QString::number(count) + QStringLiteral(" active staff"));
  // Only the step between zero and some staff changes the badge; going from 2 to 5 rewrites the
  // count text and keeps the same badge.
  m_badge = count > 0 ? replaceBadge(m_badgeSlot, m_badge, QStringLiteral("Assigned"),
                                     StatusTone::info)
                      : replaceBadge(m_badgeSlot, m_badge, QStringLiteral("No staff"),
                                     StatusTone::warning);
}

QString PermissionTile::countText() const { return m_count->text(); }

void PermissionTile::paintEvent(QPaintEvent*) { paintTile(this); }

PermissionOverviewSection::PermissionOverviewSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PermissionOverviewSection"));
  m_grid = new AspectTileGrid(
      [](int width) {
        // The wider limit is tested first, since a width of 1180 passes both. Two columns at 760
        // px are 376 wide and, at ratio 3.4, 111 high before content is considered.
        if (width >= kThreeColumnWidth) return 3;
        return width >= kTwoColumnWidth ? 2 : 1;
      },
      [](int columns) { return columns == 1 ? 5.2 : 3.4; });
  m_grid->setObjectName(QStringLiteral("permission_overview_grid"));
  for (const StaffPermission permission : kAllStaffPermissions) {
    auto* tile = new PermissionTile(permission);
    m_tiles.push_back(tile);
    m_grid->addTile(tile);
  }
  auto* card = new SectionCard(
      m_grid, {.title = QStringLiteral("Work access summary"),
               .subtitle = QStringLiteral(
                   "Shows how many active staff members can perform each protected shop task."),
               .trailing = nullptr,
               .padding = 16});
  // The card takes the height its tiles need at the width it is given.
  card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
}

void PermissionOverviewSection::setAccounts(const std::vector<UserAccount>& accounts) {
  for (PermissionTile* tile : m_tiles) {
    tile->setCount(static_cast<int>(
        std::count_if(accounts.begin(), accounts.end(), [tile](const UserAccount& account) {
          // Uses the effective permissions rather than the role, so tiles follow what an account
          // can do. An account counts once in each tile whose permission it holds, so the counts
          // can add up to more than the staff.
          return account.isActive && account.effectivePermissions().contains(tile->permission());
        })));
  }
}

// Returns null when no tile stands for the permission, so callers have to check.
PermissionTile* PermissionOverviewSection::tileFor(StaffPermission permission) const {
  for (PermissionTile* tile : m_tiles) {
    if (tile->permission() == permission) return tile;
  }
  return nullptr;
}

}  // namespace velmorant
