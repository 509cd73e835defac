#pragma once

#include "core_domain/staff/staff_permission.h"
#include "core_domain/staff/user_account.h"
#include "core_domain/staff/user_role.h"
#include "features/staff/users_page.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace velmorant {

class ElidedLabel;
class InfoRow;
class StatusBadge;

// Tiles of one aspect ratio in a grid whose number of columns follows the
// width it is given, 8 apart both ways. A tile is never drawn lower than
// its content needs.
class AspectTileGrid : public QWidget {
  Q_OBJECT

 public:
  // The columns for a width, and the width-to-height ratio of a tile for a
  // number of columns.
  using Columns = std::function<int(int width)>;
  using Ratio = std::function<double(int columns)>;

  AspectTileGrid(Columns columns, Ratio ratio, QWidget* parent = nullptr);
  void addTile(QWidget* tile);

  int columnCount() const;
  const QList<QWidget*>& tiles() const { return m_tiles; }

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int tileHeight(int width, int columns) const;
  void place();

  Columns m_columns;
  Ratio m_ratio;
  QList<QWidget*> m_tiles;
};

// The staff summary beside (or above) the staff page's tabs: "Management
// ready" or "Restricted access", the five staff counts, who is signed in
// and whether a shift is open. Read-only; the page gives it its figures.
class StaffAccessSummaryPanel : public QWidget {
  Q_OBJECT

 public:
  explicit StaffAccessSummaryPanel(QWidget* parent = nullptr);
  void setFigures(const StaffPageFigures& figures);
  // Above the tabs the panel stands compact: its badge and figures in a
  // grid of four columns instead of one row each.
  void setCompact(bool compact);
  bool isCompact() const { return m_compact; }

  StatusBadge* accessBadge() const { return m_badge; }
  // The value shown for a row: "Total staff", "Active staff", "Inactive
  // staff", "Managers/admins", "Cashiers", "Signed in", "Current shift".
  QString valueOf(const QString& label) const;

 private:
  QWidget* m_badgeSlot = nullptr;
  StatusBadge* m_badge = nullptr;
  QWidget* m_list = nullptr;
  QList<InfoRow*> m_rows;
  QWidget* m_grid = nullptr;
  QList<ElidedLabel*> m_gridValues;
  bool m_compact = false;
};

// One role of the "Roles" tab: its label, how many accounts have it, and
// what the role grants by default.
class RoleSummaryTile : public QWidget {
  Q_OBJECT

 public:
  explicit RoleSummaryTile(UserRole role, QWidget* parent = nullptr);
  void setCount(int count);

  UserRole role() const { return m_role; }
  StatusBadge* countBadge() const { return m_badge; }
  QString grantsText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UserRole m_role;
  QWidget* m_badgeSlot = nullptr;
  StatusBadge* m_badge = nullptr;
  ElidedLabel* m_grants = nullptr;
};

// "Work roles": one tile per role (owner, admin, manager, cashier), two
// columns from 1000 px.
class RoleOverviewSection : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTwoColumnWidth = 1000;

  explicit RoleOverviewSection(QWidget* parent = nullptr);
  void setAccounts(const std::vector<UserAccount>& accounts);

  const std::vector<RoleSummaryTile*>& tiles() const { return m_tiles; }
  AspectTileGrid* grid() const { return m_grid; }

 private:
  AspectTileGrid* m_grid = nullptr;
  std::vector<RoleSummaryTile*> m_tiles;
};

// One permission of the "Access" tab: its operator label and how many
// active accounts hold it, "Assigned" or "No staff".
class PermissionTile : public QWidget {
  Q_OBJECT

 public:
  explicit PermissionTile(StaffPermission permission, QWidget* parent = nullptr);
  void setCount(int count);

  StaffPermission permission() const { return m_permission; }
  QString countText() const;
  StatusBadge* stateBadge() const { return m_badge; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StaffPermission m_permission;
  ElidedLabel* m_count = nullptr;
  QWidget* m_badgeSlot = nullptr;
  StatusBadge* m_badge = nullptr;
};

// "Work access summary": one tile per staff permission, three columns from
// 1180 px, two from 760, one below. Inactive accounts never count.
class PermissionOverviewSection : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThreeColumnWidth = 1180;
  static constexpr int kTwoColumnWidth = 760;

  explicit PermissionOverviewSection(QWidget* parent = nullptr);
  void setAccounts(const std::vector<UserAccount>& accounts);

  const std::vector<PermissionTile*>& tiles() const { return m_tiles; }
  PermissionTile* tileFor(StaffPermission permission) const;
  AspectTileGrid* grid() const { return m_grid; }

 private:
  AspectTileGrid* m_grid = nullptr;
  std::vector<PermissionTile*> m_tiles;
};

}  // namespace velmorant
