/*
 * Answers the shell's questions about its routes: sidebar order and positions, page keys and who
 * may open what. Titles, groups, icons, tabs and permissions come from the constexpr table, while
 * route names and the keys of pages without a tab are spelled out here. The sidebar functions all
 * build on velmorantSidebarRoutes(), so a position means the same in each. A permission check goes
 * from the table row through requiredStaffPermission() to the set the caller passes in; no state
 * is kept here.
 */
#include "shell/velmorant_shell_route.h"

namespace velmorant {
namespace {

// A string_view need not end in a null character, so its size is passed along. Latin-1 is enough
// because the table's texts are ASCII.
QString latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Without a default case the compiler can warn about a route that has no name; the return after
// the switch serves only values outside the enum.
QString velmorantShellRouteName(VelmorantShellRoute route) {
  switch (route) {
    case VelmorantShellRoute::dashboard:
      return QStringLiteral("dashboard");
    case VelmorantShellRoute::buyGold:
      return QStringLiteral("buyGold");
    case VelmorantShellRoute::sellGold:
      return QStringLiteral("sellGold");
    case VelmorantShellRoute::goldCustomers:
      return QStringLiteral("goldCustomers");
    case VelmorantShellRoute::goldSuppliers:
      return QStringLiteral("goldSuppliers");
    case VelmorantShellRoute::paymentsDebits:
      return QStringLiteral("paymentsDebits");
    case VelmorantShellRoute::expenses:
      return QStringLiteral("expenses");
    case VelmorantShellRoute::capital:
      return QStringLiteral("capital");
    case VelmorantShellRoute::transactionHistory:
      return QStringLiteral("transactionHistory");
    case VelmorantShellRoute::goldReports:
      return QStringLiteral("goldReports");
    case VelmorantShellRoute::stockManagement:
      return QStringLiteral("stockManagement");
    case VelmorantShellRoute::salesRecords:
      return QStringLiteral("salesRecords");
    case VelmorantShellRoute::customerRecords:
      return QStringLiteral("customerRecords");
    case VelmorantShellRoute::reportCenter:
      return QStringLiteral("reportCenter");
    case VelmorantShellRoute::syncBackup:
      return QStringLiteral("syncBackup");
    case VelmorantShellRoute::users:
      return QStringLiteral("users");
    case VelmorantShellRoute::setup:
      return QStringLiteral("setup");
    case VelmorantShellRoute::hiddenCounterUtility:
      return QStringLiteral("hiddenCounterUtility");
    case VelmorantShellRoute::hiddenCatalogUtility:
      return QStringLiteral("hiddenCatalogUtility");
  }
  return QStringLiteral("dashboard");
}

QString velmorantShellRouteTitle(VelmorantShellRoute route) {
  return latin1(velmorantShellMetadataFor(route).title);
}

std::optional<QString> velmorantShellRouteGroup(VelmorantShellRoute route) {
  const std::string_view group = velmorantShellMetadataFor(route).group;
  // The table writes "no section" as an empty string, which becomes nullopt here so callers need
  // not know that convention.
  if (group.empty()) return std::nullopt;
  return latin1(group);
}

std::vector<VelmorantShellRoute> velmorantSidebarRoutes() {
  std::vector<VelmorantShellRoute> routes;
  for (VelmorantShellRoute route : shell_route_detail::kSidebarCandidates) {
    // An entry needs both a place in kSidebarCandidates and the showInSidebar flag; setting the
    // flag alone adds nothing. All thirteen candidates have the flag, so positions run from 0 to
    // 12.
    if (velmorantShellMetadataFor(route).showInSidebar) routes.push_back(route);
  }
  return routes;
}

std::vector<SidebarNavDestination> velmorantSidebarDestinations() {
  std::vector<SidebarNavDestination> destinations;
  for (VelmorantShellRoute route : velmorantSidebarRoutes()) {
    const VelmorantShellRouteMetadata& metadata = velmorantShellMetadataFor(route);
    destinations.push_back({latin1(metadata.icon), latin1(metadata.selectedIcon),
                            latin1(metadata.title), velmorantShellRouteGroup(route)});
  }
  return destinations;
}

VelmorantShellRoute routeForVisibleSidebarIndex(int index) {
  const std::vector<VelmorantShellRoute> routes = velmorantSidebarRoutes();
  // Negative positions are caught before the cast to an unsigned type. Position 10 is syncBackup;
  // 13 and -1 both give the dashboard.
  if (index < 0 || index >= static_cast<int>(routes.size())) return VelmorantShellRoute::dashboard;
  return routes[static_cast<std::size_t>(index)];
}

// A position is not the enum value: syncBackup has the value 14 but stands at position 10, because
// the four routes before it have no entry.
int highlightedSidebarIndexForRoute(VelmorantShellRoute route) {
  const std::vector<VelmorantShellRoute> routes = velmorantSidebarRoutes();
  for (std::size_t i = 0; i < routes.size(); ++i) {
    if (routes[i] == route) return static_cast<int>(i);
  }
  return -1;
}

int visibleSidebarIndexForRoute(VelmorantShellRoute route) {
  const int index = highlightedSidebarIndexForRoute(route);
  // For stockManagement the first search gives -1, so the dashboard's position 0 is returned.
  return index >= 0 ? index : highlightedSidebarIndexForRoute(VelmorantShellRoute::dashboard);
}

std::optional<VelmorantShellRoute> routeForVelmorantTabIndex(int tabIndex) {
  for (VelmorantShellRoute route : velmorantSidebarRoutes()) {
    // An empty optional never equals a number, so routes without a tab cannot match, whatever
    // index is passed. Tab 3 gives goldCustomers; tab 10 gives nothing.
    if (velmorantShellMetadataFor(route).goldTabIndex == tabIndex) return route;
  }
  return std::nullopt;
}

// An empty result means that no permission is needed, and canOpenRoute() reads it that way.
std::optional<StaffPermission> requiredStaffPermission(VelmorantShellRoutePermission permission) {
  switch (permission) {
    case VelmorantShellRoutePermission::everyone:
      return std::nullopt;
    case VelmorantShellRoutePermission::manageUsers:
      return StaffPermission::userManagement;
    case VelmorantShellRoutePermission::manageSettings:
      return StaffPermission::settings;
  }
  return std::nullopt;
}

bool canOpenRoute(VelmorantShellRoute route, const StaffPermissionSet& heldPermissions) {
  const std::optional<StaffPermission> needed =
      requiredStaffPermission(velmorantShellMetadataFor(route).permission);
  // The empty case is tested first, since an empty optional must not be dereferenced. With no
  // permissions held, dashboard opens and setup does not.
  return !needed || heldPermissions.contains(*needed);
}

VelmorantShellRoute visibleSelectedRoute(VelmorantShellRoute selected,
                                         const StaffPermissionSet& heldPermissions) {
  // The fallback relies on the dashboard's row staying open to everyone; it is not checked again
  // here.
  return canOpenRoute(selected, heldPermissions) ? selected : VelmorantShellRoute::dashboard;
}

std::optional<QString> routePermissionMessage(VelmorantShellRoute route) {
  // These cases have to match requiredStaffPermission(), so that a route which can be refused also
  // has a message.
  switch (velmorantShellMetadataFor(route).permission) {
    case VelmorantShellRoutePermission::everyone:
      return std::nullopt;
    case VelmorantShellRoutePermission::manageUsers:
      return QStringLiteral("Ask an owner or admin to manage staff.");
    case VelmorantShellRoutePermission::manageSettings:
      return QStringLiteral("Ask an owner or manager to change settings.");
  }
  return std::nullopt;
}

QString velmorantShellPageKey(VelmorantShellRoute route) {
  // The test asks whether there is a tab, not whether it is nonzero, so the dashboard's tab 0
  // gives "velmorant_navigation_page_0".
  if (const std::optional<int> tab = velmorantShellMetadataFor(route).goldTabIndex) {
    return QStringLiteral("velmorant_navigation_page_") + QString::number(*tab);
  }
  switch (route) {
    case VelmorantShellRoute::stockManagement:
      return QStringLiteral("inventory_page");
    case VelmorantShellRoute::salesRecords:
      return QStringLiteral("sales_page");
    case VelmorantShellRoute::customerRecords:
      return QStringLiteral("customers_page");
    case VelmorantShellRoute::reportCenter:
      return QStringLiteral("reports_page");
    case VelmorantShellRoute::syncBackup:
      return QStringLiteral("protection_page");
    case VelmorantShellRoute::users:
      return QStringLiteral("users_page");
    case VelmorantShellRoute::setup:
      return QStringLiteral("settings_page");
    case VelmorantShellRoute::hiddenCounterUtility:
      return QStringLiteral("checkout_page");
    case VelmorantShellRoute::hiddenCatalogUtility:
      return QStringLiteral("categories_page");
    // The ten gold routes have returned above. The default also silences the compiler for a new
    // route without a tab, which needs its own case or it would share the dashboard's key.
    default:
      break;
  }
  return QStringLiteral("velmorant_navigation_page_0");
}

}  // namespace velmorant
