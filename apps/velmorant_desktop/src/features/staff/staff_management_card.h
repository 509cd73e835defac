#pragma once

#include "features/common/status_badge_wrap.h"
#include "core_domain/staff/user_account.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>


class QPushButton;
class QVBoxLayout;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class IconTile;
class StaffMemberDialog;
class StatusBadge;
class VelmorantController;

// One account of the staff card: a role tile, the name over "Login: <login>
// • <work access>", and the role, state, "Needs new PIN" (a stored digest
// no PIN opens) and signed-in badges with the edit button. From 440 px the
// three stand in one line (the badges right-aligned, at most 220 wide);
// narrower the summary stands above the badges.
class StaffAccountRow : public QWidget {
  Q_OBJECT

 public:
  StaffAccountRow(const QString& accountId, std::function<void()> edit,
                  QWidget* parent = nullptr);

  void setAccount(const UserAccount& account, bool signedIn, bool editable, bool needsNewPin);

  QString nameText() const;
  QString summaryText() const;
  QList<StatusBadge*> badges() const;
  QPushButton* editButton() const { return m_edit; }
  BreakpointBox* box() const { return m_box; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> m_onEdit;
  void showRoleTile();

  IconTile* m_cashierTile = nullptr;
  IconTile* m_adminTile = nullptr;
  UserRole m_tileRole = UserRole::cashier;
  ElidedLabel* m_name = nullptr;
  ElidedLabel* m_summary = nullptr;
  QWidget* m_badgeWrap = nullptr;
  QPushButton* m_edit = nullptr;
  BreakpointBox* m_box = nullptr;
  QWidget* m_summaryBox = nullptr;
  std::vector<ShownBadge> m_shownBadges;
};

// The staff-account workspace of the staff page's "Accounts" tab: every
// account of the shop with its login, work access, role and state, "Add
// operator", and an edit button per row, both opening the staff dialog and
// saving through the controller what it asks to save, while it stays open.
// Without the user-management permission, or while the controller is busy,
// they are disabled (the edit buttons then say "Staff management access
// required"). It reads the controller again on every notification, keeping
// its rows by account id. A save closes the dialog and its status message
// shows at the foot of the window; a refusal shows in the dialog, which
// keeps what was typed.
class StaffManagementCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kCardKey = "staff_accounts_workspace_card";

  explicit StaffManagementCard(VelmorantController& controller, QWidget* parent = nullptr);

  static QString staffRowKeyFor(const QString& id);
  static QString staffRowRailKeyFor(const QString& id);
  static QString staffRowStackKeyFor(const QString& id);
  static QString staffRowBadgeWrapKeyFor(const QString& id);

  // Opens the staff dialog for a new operator (none) or the account, and
  // saves what it asks to save through the controller, until it closes.
  QCoro::Task<> showStaffDialog(std::optional<UserAccount> user);

  QPushButton* addButton() const { return m_add; }
  QList<StatusBadge*> badges() const;
  ElidedLabel* emptyText() const { return m_empty; }
  // In shown order, and one by account id.
  const std::vector<StaffAccountRow*>& rows() const { return m_order; }
  StaffAccountRow* rowFor(const QString& id) const;
  QDialog* openDialog() const { return m_dialog; }

 private:
  void refresh();
  void openFor(const QString& accountId);
  QCoro::Task<> saveFrom(QPointer<StaffMemberDialog> dialog);

  VelmorantController& m_controller;
  std::vector<UserAccount> m_accounts;
  QPointer<QDialog> m_dialog;
  QPushButton* m_add = nullptr;
  QWidget* m_badgeRow = nullptr;
  ElidedLabel* m_empty = nullptr;
  QVBoxLayout* m_rowsLayout = nullptr;
  std::map<QString, StaffAccountRow*> m_rows;
  std::vector<StaffAccountRow*> m_order;
};

}  // namespace velmorant
