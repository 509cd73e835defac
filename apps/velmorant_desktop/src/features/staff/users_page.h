#pragma once

#include "core_domain/staff/user_account.h"
#include "design_system/foundation/status_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace velmorant {

class BreakpointBox;
class CompactMetricStrip;
class OperatorsCard;
class PermissionOverviewSection;
class RoleOverviewSection;
class ShiftManagementCard;
class StaffAccessSummaryPanel;
class StaffManagementCard;
class StatusBadge;
class VelmorantController;

// What the staff page counts, read from the controller at each drawing.
struct StaffPageFigures {
  int total = 0;
  int active = 0;
  int inactive = 0;
  // Owners, admins and managers: every role but cashier, active or not.
  int managers = 0;
  int cashiers = 0;
  // The signed-in user's display name, or "No signed-in user".
  QString signedInName;
  bool signedIn = false;
  // The signed-in user holds the user-management permission.
  bool canManageStaff = false;
  // A cash session (shift) is open.
  bool shiftOpen = false;

  // The figures of these accounts, signed-in user, permission and shift.
  static StaffPageFigures from(const std::vector<UserAccount>& accounts,
                               const std::optional<UserAccount>& signedInUser,
                               bool canManageStaff, bool shiftOpen);
  // The same, read from the controller.
  static StaffPageFigures of(const VelmorantController& controller);

  friend bool operator==(const StaffPageFigures&, const StaffPageFigures&) = default;
};

// The staff page of the shell's staff route: who may work on this
// computer. Its header carries two badges (whether the signed-in user may
// manage staff, and who is signed in), a strip of four figures (accounts,
// active, managers, shift), the staff summary, and four tabs: "Accounts",
// "Roles", "Access" and "Shifts", each a banner over its cards. From a
// window 1220 wide the summary stands in a column 304 wide at the right of
// the tab pages; narrower it stands above the tab bar. The page only counts
// and arranges; it keeps no state but the selected tab and draws its figures
// again on every controller notification.
//
// "Accounts" holds the staff card and the operator directory, "Roles" the
// role overview, "Access" the work-access overview and "Shifts" the shift
// card; the page hands the read-only panels the controller's accounts on
// every notification, and the two working cards follow the controller
// themselves.
class UsersPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "users_page";
  static constexpr int kSummaryBesideBreakpoint = 1220;
  static constexpr int kSummaryWidth = 304;
  // The least height of the tab area; below it the page scrolls.
  static constexpr int kTabPagesMinimumHeight = 320;
  static constexpr int kAccountsSideBySideBreakpoint = 1080;

  enum class Tab { accounts, roles, access, shifts };

  explicit UsersPage(VelmorantController& controller, QWidget* parent = nullptr);

  const StaffPageFigures& figures() const { return m_figures; }
  // "Can manage staff" / "Restricted", then the signed-in name.
  QList<StatusBadge*> headerBadges() const;
  CompactMetricStrip* metricStrip() const { return m_metrics; }
  QTabBar* tabBar() const { return m_tabs; }
  QStackedWidget* tabPages() const { return m_pages; }
  void showTab(Tab tab);
  // The staff summary, and whether it stands beside the tab pages.
  StaffAccessSummaryPanel* summary() const { return m_summary; }
  bool summaryBeside() const { return m_summaryBeside; }
  // The "Accounts" tab's two cards, side by side from 1080 px.
  BreakpointBox* accountsRow() const { return m_accountsRow; }
  StaffManagementCard* staffCard() const { return m_staffCard; }
  OperatorsCard* operatorsCard() const { return m_operators; }
  RoleOverviewSection* roleOverview() const { return m_roles; }
  PermissionOverviewSection* permissionOverview() const { return m_permissions; }
  ShiftManagementCard* shiftCard() const { return m_shiftCard; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildTab(const QString& title, const QString& text, StatusTone tone,
                    const QList<QWidget*>& content);
  void refresh();
  void placeSummary();

  VelmorantController& m_controller;
  StaffPageFigures m_figures;
  bool m_drawn = false;
  QWidget* m_badges = nullptr;
  QWidget* m_metricSlot = nullptr;
  CompactMetricStrip* m_metrics = nullptr;
  StaffAccessSummaryPanel* m_summary = nullptr;
  StaffManagementCard* m_staffCard = nullptr;
  OperatorsCard* m_operators = nullptr;
  RoleOverviewSection* m_roles = nullptr;
  PermissionOverviewSection* m_permissions = nullptr;
  ShiftManagementCard* m_shiftCard = nullptr;
  QWidget* m_summaryAbove = nullptr;
  QWidget* m_summaryColumn = nullptr;
  bool m_summaryBeside = false;
  QTabBar* m_tabs = nullptr;
  QStackedWidget* m_pages = nullptr;
  BreakpointBox* m_accountsRow = nullptr;
};

}  // namespace velmorant
