#pragma once

#include "core_domain/staff/staff_permission.h"
#include "design_system/navigation/sidebar_nav_destination.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace velmorant {

// The pages the shell can show. The first ten are the tabs of the gold page;
// routes 10 to 13 and the two utilities are built but no sidebar entry
// selects them.
enum class VelmorantShellRoute {
  dashboard,
  buyGold,
  sellGold,
  goldCustomers,
  goldSuppliers,
  paymentsDebits,
  expenses,
  capital,
  transactionHistory,
  goldReports,
  stockManagement,
  salesRecords,
  customerRecords,
  reportCenter,
  syncBackup,
  users,
  setup,
  hiddenCounterUtility,
  hiddenCatalogUtility,
};

inline constexpr int kVelmorantShellRouteCount = 19;

// Who may open a route: everyone signed in, or only a user holding the staff
// management or the settings permission.
enum class VelmorantShellRoutePermission { everyone, manageUsers, manageSettings };

// What the shell knows of one route. Texts are ASCII; an empty group means
// the route has no sidebar section.
struct VelmorantShellRouteMetadata {
  VelmorantShellRoute route;
  std::string_view title;
  std::string_view icon;
  std::string_view selectedIcon;
  std::string_view group;
  std::optional<int> goldTabIndex;
  VelmorantShellRoutePermission permission;
  bool showInSidebar;
  bool hiddenUtility;
};

namespace shell_route_detail {

using R = VelmorantShellRoute;
using P = VelmorantShellRoutePermission;
constexpr std::optional<int> kNoTab;

// One row per route, in enum order. The icon set is outlined only, so an
// entry's selected icon is its own glyph drawn in the selected colours.
inline constexpr std::array<VelmorantShellRouteMetadata, kVelmorantShellRouteCount> kTable = {{
    {R::dashboard, "Dashboard", "dashboard_customize", "dashboard_customize", "Start", 0,
     P::everyone, true, false},
    {R::buyGold, "Buy Gold", "scale", "scale", "Trade", 1, P::everyone, true, false},
    {R::sellGold, "Sell Gold", "store_mall_directory", "store_mall_directory", "Trade", 2,
     P::everyone, true, false},
    {R::goldCustomers, "Customer directory", "people_alt", "people_alt", "People", 3, P::everyone,
     true, false},
    {R::goldSuppliers, "Supplier directory", "storefront", "storefront", "People", 4, P::everyone,
     true, false},
    {R::paymentsDebits, "Payment control", "account_balance_wallet", "account_balance_wallet",
     "Money", 5, P::everyone, true, false},
    {R::expenses, "Expense register", "request_quote", "request_quote", "Money", 6, P::everyone,
     true, false},
    {R::capital, "Capital control", "savings", "savings", "Money", 7, P::everyone, true, false},
    {R::transactionHistory, "Transaction history", "history", "history", "Records", 8, P::everyone,
     true, false},
    {R::goldReports, "Report center", "assessment", "assessment", "Records", 9, P::everyone, true,
     false},
    {R::stockManagement, "Stock", "inventory", "inventory", "", kNoTab, P::everyone, false, false},
    {R::salesRecords, "Receipts", "receipt", "receipt", "", kNoTab, P::everyone, false, false},
    {R::customerRecords, "Customer List", "people", "people", "", kNoTab, P::everyone, false,
     false},
    {R::reportCenter, "Business Reports", "bar_chart", "bar_chart", "", kNoTab, P::everyone, false,
     false},
    {R::syncBackup, "Backup / Sync", "cloud_upload", "cloud_upload", "Management", kNoTab,
     P::everyone, true, false},
    {R::users, "Staff", "badge", "badge", "Management", kNoTab, P::manageUsers, true, false},
    {R::setup, "Settings", "settings", "settings", "Management", kNoTab, P::manageSettings, true,
     false},
    {R::hiddenCounterUtility, "Counter Utility", "point_of_sale", "point_of_sale", "", kNoTab,
     P::everyone, false, true},
    {R::hiddenCatalogUtility, "Catalog Utility", "category", "category", "", kNoTab, P::everyone,
     false, true},
}};

// The routes that may have a sidebar entry, in sidebar order.
inline constexpr std::array<VelmorantShellRoute, 13> kSidebarCandidates = {
    R::dashboard,      R::buyGold,  R::sellGold, R::goldCustomers,      R::goldSuppliers,
    R::paymentsDebits, R::expenses, R::capital,  R::transactionHistory, R::goldReports,
    R::syncBackup,     R::users,    R::setup};

constexpr bool tableIsInEnumOrder() {
  for (int i = 0; i < kVelmorantShellRouteCount; ++i) {
    if (static_cast<int>(kTable[static_cast<std::size_t>(i)].route) != i) return false;
  }
  return true;
}
static_assert(tableIsInEnumOrder(), "every route has its row, in enum order");

}  // namespace shell_route_detail

// Every route in enum order.
inline constexpr std::array<VelmorantShellRoute, kVelmorantShellRouteCount>
    kAllVelmorantShellRoutes = [] {
      std::array<VelmorantShellRoute, kVelmorantShellRouteCount> routes{};
      for (int i = 0; i < kVelmorantShellRouteCount; ++i) {
        routes[static_cast<std::size_t>(i)] = static_cast<VelmorantShellRoute>(i);
      }
      return routes;
    }();

// The route's record; every route has one.
constexpr const VelmorantShellRouteMetadata& velmorantShellMetadataFor(VelmorantShellRoute route) {
  return shell_route_detail::kTable[static_cast<std::size_t>(route)];
}

// The enum value's name ("dashboard", "hiddenCounterUtility", ...).
QString velmorantShellRouteName(VelmorantShellRoute route);
// The route's sidebar label ("Buy Gold").
QString velmorantShellRouteTitle(VelmorantShellRoute route);
// The route's sidebar section ("Trade"), or nothing for a route without one.
std::optional<QString> velmorantShellRouteGroup(VelmorantShellRoute route);

// The sidebar's routes in sidebar order; a new list on each call.
std::vector<VelmorantShellRoute> velmorantSidebarRoutes();

// The side navigation's entries of the sidebar routes, in sidebar order:
// their icons, titles and sections.
std::vector<SidebarNavDestination> velmorantSidebarDestinations();

// The sidebar route at a sidebar position; the dashboard for a position
// outside the sidebar.
VelmorantShellRoute routeForVisibleSidebarIndex(int index);
// A route's sidebar position. A route without an entry highlights the
// dashboard's; -1 only when the dashboard had no entry either.
int visibleSidebarIndexForRoute(VelmorantShellRoute route);
// The entry the sidebar highlights while the route's page is shown: its own,
// or none (-1) for a route without an entry (the stock page), so the
// highlight never names another page than the one on screen.
int highlightedSidebarIndexForRoute(VelmorantShellRoute route);
// The first sidebar route shown on a gold page tab, or nothing.
std::optional<VelmorantShellRoute> routeForVelmorantTabIndex(int tabIndex);

// The staff permission a route needs, or nothing when everyone may open it.
std::optional<StaffPermission> requiredStaffPermission(VelmorantShellRoutePermission permission);
// Whether a user holding `heldPermissions` may open the route. Nobody signed
// in holds no permission (an inactive user holds none either), so only the
// routes for everyone open then.
bool canOpenRoute(VelmorantShellRoute route, const StaffPermissionSet& heldPermissions);
// The route the shell shows for the selected one: the dashboard in place of
// a staff or settings route the user may not open. The selection itself
// stays, so the next user who may open it sees it again.
VelmorantShellRoute visibleSelectedRoute(VelmorantShellRoute selected,
                                         const StaffPermissionSet& heldPermissions);
// The message shown when a user may not open a route, or nothing for a route
// open to everyone.
std::optional<QString> routePermissionMessage(VelmorantShellRoute route);
// How long the refusal message stays on screen.
inline constexpr int kRoutePermissionMessageMs = 3000;

// The identity key of the page a route shows: "velmorant_navigation_page_"
// and the tab for a gold route, else the page's own key ("settings_page").
// A page is built afresh only when this key changes.
QString velmorantShellPageKey(VelmorantShellRoute route);

}  // namespace velmorant
