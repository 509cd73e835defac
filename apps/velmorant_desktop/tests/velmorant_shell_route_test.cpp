/*
 * Pins down the route table of the desktop shell and the lookups built on it. The first test
 * compares the metadata of the routes with a handwritten table, and the later ones check what is
 * derived from that metadata: the sidebar list, the conversions between routes, sidebar positions
 * and gold tabs, and the permission guard. The expected values are written out here and not
 * computed from the metadata, so a change to a title, an order or a permission has to be made in
 * both places. The tests share no mutable state and can run in any order.
 */
#include "shell/velmorant_shell_route.h"

#include "design_system/foundation/app_icons.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace velmorant {
namespace {

using R = VelmorantShellRoute;
using P = VelmorantShellRoutePermission;
using testing::forEachCase;

// One expected line of the route table. The group and the tab are optional because a route can
// lack either: syncBackup has a section but no gold tab, and stockManagement has neither.
struct RouteRow {
  R route;
  QString title;
  std::optional<QString> group;
  std::optional<int> tab;
  P permission;
  bool sidebar;
  bool hidden;
  QString pageKey;
};

TEST(VelmorantShellRoute, EveryRouteHasItsTitleSectionTabPermissionAndPageKey) {
  // An empty optional means no section at all, which compares unequal to a section whose name is
  // an empty string.
  const std::optional<QString> none;
  const std::vector<RouteRow> rows = {
      {R::dashboard, "Dashboard", "Start", 0, P::everyone, true, false,
       "velmorant_navigation_page_0"},
      {R::buyGold, "Buy Gold", "Trade", 1, P::everyone, true, false, "velmorant_navigation_page_1"},
      {R::sellGold, "Sell Gold", "Trade", 2, P::everyone, true, false,
       "velmorant_navigation_page_2"},
      {R::goldCustomers, "Customer directory", "People", 3, P::everyone, true, false,
       "velmorant_navigation_page_3"},
      {R::goldSuppliers, "Supplier directory", "People", 4, P::everyone, true, false,
       "velmorant_navigation_page_4"},
      {R::paymentsDebits, "Payment control", "Money", 5, P::everyone, true, false,
       "velmorant_navigation_page_5"},
      {R::expenses, "Expense register", "Money", 6, P::everyone, true, false,
       "velmorant_navigation_page_6"},
      {R::capital, "Capital control", "Money", 7, P::everyone, true, false,
       "velmorant_navigation_page_7"},
      {R::transactionHistory, "Transaction history", "Records", 8, P::everyone, true, false,
       "velmorant_navigation_page_8"},
      {R::goldReports, "Report center", "Records", 9, P::everyone, true, false,
       "velmorant_navigation_page_9"},
      {R::stockManagement, "Stock", none, std::nullopt, P::everyone, false, false,
       "inventory_page"},
      {R::salesRecords, "Receipts", none, std::nullopt, P::everyone, false, false, "sales_page"},
      {R::customerRecords, "Customer List", none, std::nullopt, P::everyone, false, false,
       "customers_page"},
      {R::reportCenter, "Business Reports", none, std::nullopt, P::everyone, false, false,
       "reports_page"},
      {R::syncBackup, "Backup / Sync", "Management", std::nullopt, P::everyone, true, false,
       "protection_page"},
      {R::users, "Staff", "Management", std::nullopt, P::manageUsers, true, false, "users_page"},
      {R::setup, "Settings", "Management", std::nullopt, P::manageSettings, true, false,
       "settings_page"},
      {R::hiddenCounterUtility, "Counter Utility", none, std::nullopt, P::everyone, false, true,
       "checkout_page"},
      {R::hiddenCatalogUtility, "Catalog Utility", none, std::nullopt, P::everyone, false, true,
       "categories_page"},
  };
  // A route added to the shell without a row here changes the count and stops the test before the
  // rows are compared.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kVelmorantShellRouteCount));
  forEachCase(rows, [](const RouteRow& row) {
    // The lambda runs with a different row each time, so the trace adds the route name to a
    // failure that would otherwise show only the two values.
    SCOPED_TRACE(velmorantShellRouteName(row.route).toStdString());
    const VelmorantShellRouteMetadata& metadata = velmorantShellMetadataFor(row.route);
    // Catches a lookup that lands on a neighbour's entry, for example when the order of the
    // metadata and that of the enum drift apart.
    EXPECT_EQ(metadata.route, row.route);
    EXPECT_EQ(velmorantShellRouteTitle(row.route), row.title);
    EXPECT_EQ(velmorantShellRouteGroup(row.route), row.group);
    EXPECT_EQ(metadata.goldTabIndex, row.tab);
    EXPECT_EQ(metadata.permission, row.permission);
    EXPECT_EQ(metadata.showInSidebar, row.sidebar);
    EXPECT_EQ(metadata.hiddenUtility, row.hidden);
    EXPECT_EQ(velmorantShellPageKey(row.route), row.pageKey);
    // A glyph the icon set lacks would draw a question mark in the sidebar.
    EXPECT_TRUE(AppIcons::contains(
        QString::fromLatin1(metadata.icon.data(), static_cast<qsizetype>(metadata.icon.size()))));
    // The selected glyph is a separate name from the plain one, so it can be missing on its own.
    // Length is passed with the pointer, so the text need not end in a null character.
    EXPECT_TRUE(AppIcons::contains(QString::fromLatin1(
        metadata.selectedIcon.data(), static_cast<qsizetype>(metadata.selectedIcon.size()))));
  });
  // Every page key is its route's own: a route change always gives a new page.
  std::map<QString, R> keys;
  for (R route : kAllVelmorantShellRoutes) {
    // The second member of emplace's result is false when the key is already in the map, so a
    // repeated page key fails at the second route that uses it.
    EXPECT_TRUE(keys.emplace(velmorantShellPageKey(route), route).second)
        << velmorantShellPageKey(route).toStdString();
  }
}

TEST(VelmorantShellRoute, TheSidebarListsThirteenRoutesInSixSections) {
  // The comparison covers order as well as content, because a route's place in this list is its
  // sidebar position.
  const std::vector<R> expected = {
      R::dashboard,      R::buyGold,  R::sellGold, R::goldCustomers,      R::goldSuppliers,
      R::paymentsDebits, R::expenses, R::capital,  R::transactionHistory, R::goldReports,
      R::syncBackup,     R::users,    R::setup};
  EXPECT_EQ(velmorantSidebarRoutes(), expected);

  const std::vector<SidebarNavDestination> destinations = velmorantSidebarDestinations();
  // Must stop the test on a mismatch, since entries 1 and 12 are read by index further down.
  ASSERT_EQ(destinations.size(), expected.size());
  QStringList sections;
  std::map<QString, int> perSection;
  for (const SidebarNavDestination& destination : destinations) {
    ASSERT_TRUE(destination.section.has_value());
    // A name is added only when it differs from the one before, so Start, Trade, Trade gives
    // Start, Trade. A section split by another one would appear twice and fail the comparison
    // below.
    if (sections.isEmpty() || sections.back() != *destination.section) {
      sections << *destination.section;
    }
    // A section seen for the first time starts at zero. The expected counts 1, 2, 2, 3, 2 and 3
    // add up to the 13 entries.
    ++perSection[*destination.section];
  }
  EXPECT_EQ(sections, (QStringList{"Start", "Trade", "People", "Money", "Records", "Management"}));
  EXPECT_EQ(perSection, (std::map<QString, int>{{"Start", 1},
                                                {"Trade", 2},
                                                {"People", 2},
                                                {"Money", 3},
                                                {"Records", 2},
                                                {"Management", 3}}));
  EXPECT_EQ(destinations[1].announcedLabel(), QStringLiteral("Trade: Buy Gold"));
  EXPECT_EQ(destinations[12].label, QStringLiteral("Settings"));
}

TEST(VelmorantShellRoute, SidebarPositionsMapToRoutesAndBack) {
  // Positions outside 0 to 12 fall back to the dashboard, with the integer limits included.
  // Positions 0 to 9 equal the gold tab numbers, but 10 to 12 belong to routes without a tab.
  struct PositionCase {
    int position;
    R route;
  };
  forEachCase<PositionCase>({{0, R::dashboard},
                             {1, R::buyGold},
                             {9, R::goldReports},
                             {10, R::syncBackup},
                             {12, R::setup},
                             {-1, R::dashboard},
                             {13, R::dashboard},
                             {INT_MIN, R::dashboard},
                             {INT_MAX, R::dashboard}},
                            [](const PositionCase& c) {
                              EXPECT_EQ(routeForVisibleSidebarIndex(c.position), c.route)
                                  << c.position;
                            });

  struct IndexCase {
    R route;
    int position;
  };
  forEachCase<IndexCase>({{R::dashboard, 0},
                          {R::sellGold, 2},
                          {R::goldReports, 9},
                          {R::users, 11},
                          {R::setup, 12},
                          // Pages without an entry highlight the dashboard's.
                          {R::stockManagement, 0},
                          {R::reportCenter, 0},
                          {R::hiddenCounterUtility, 0},
                          {R::hiddenCatalogUtility, 0}},
                         [](const IndexCase& c) {
                           EXPECT_EQ(visibleSidebarIndexForRoute(c.route), c.position)
                               << velmorantShellRouteName(c.route).toStdString();
                         });
  // The round trip holds only when it starts from a position. Starting from stockManagement gives
  // 0, and 0 leads back to the dashboard.
  for (int position = 0; position < 13; ++position) {
    EXPECT_EQ(visibleSidebarIndexForRoute(routeForVisibleSidebarIndex(position)), position);
  }
}

TEST(VelmorantShellRoute, GoldTabsMapToTheirRoutes) {
  // An unknown tab gives no route, unlike an unknown sidebar position, which gives the dashboard.
  // So 10 is empty here although it is a valid position in the sidebar.
  struct TabCase {
    int tab;
    std::optional<R> route;
  };
  forEachCase<TabCase>(
      {{0, R::dashboard},
       {1, R::buyGold},
       {2, R::sellGold},
       {5, R::paymentsDebits},
       {9, R::goldReports},
       {10, std::nullopt},
       {-1, std::nullopt}},
      [](const TabCase& c) { EXPECT_EQ(routeForVelmorantTabIndex(c.tab), c.route) << c.tab; });
  for (R route : velmorantSidebarRoutes()) {
    // The condition tests whether a tab is present, not its value, so the dashboard's tab 0 is
    // checked too. The Management routes have no tab and are skipped.
    if (const auto tab = velmorantShellMetadataFor(route).goldTabIndex) {
      EXPECT_EQ(routeForVelmorantTabIndex(*tab), route);
    }
  }
}

TEST(VelmorantShellRoute, StaffAndSettingsRoutesOpenOnlyWithTheirPermission) {
  using SP = StaffPermission;
  const StaffPermissionSet nobody;
  const StaffPermissionSet cashier = {SP::sell, SP::refund, SP::shiftManagement};
  const StaffPermissionSet manager = {SP::sell, SP::refund, SP::reports, SP::settings, SP::backup};
  // Manager and admin each hold one of the two guarding permissions and lack the other, which
  // shows that neither permission implies the other.
  const StaffPermissionSet admin = {SP::userManagement, SP::backup};
  // The selected route is the one asked for, and the visible one is what the shell shows for it:
  // the same route when it opens, the dashboard when it does not.
  struct GuardCase {
    const char* who;
    StaffPermissionSet held;
    R selected;
    bool opens;
    R visible;
  };
  // The cashier opens syncBackup without holding the backup permission, because that route is open
  // to everyone. Hidden routes and pages without a sidebar entry open in the same way.
  forEachCase<GuardCase>(
      {
          {"cashier", cashier, R::users, false, R::dashboard},
          {"cashier", cashier, R::setup, false, R::dashboard},
          {"cashier", cashier, R::syncBackup, true, R::syncBackup},
          {"cashier", cashier, R::hiddenCounterUtility, true, R::hiddenCounterUtility},
          {"manager", manager, R::setup, true, R::setup},
          {"manager", manager, R::users, false, R::dashboard},
          {"admin", admin, R::users, true, R::users},
          {"admin", admin, R::setup, false, R::dashboard},
          {"nobody", nobody, R::setup, false, R::dashboard},
          {"nobody", nobody, R::users, false, R::dashboard},
          {"nobody", nobody, R::buyGold, true, R::buyGold},
          {"nobody", nobody, R::stockManagement, true, R::stockManagement},
      },
      [](const GuardCase& c) {
        SCOPED_TRACE(std::string(c.who) + " " + velmorantShellRouteName(c.selected).toStdString());
        // Both calls get the same route and permission set, so a refusal and the fallback to the
        // dashboard are checked together.
        EXPECT_EQ(canOpenRoute(c.selected, c.held), c.opens);
        EXPECT_EQ(visibleSelectedRoute(c.selected, c.held), c.visible);
      });

  EXPECT_EQ(routePermissionMessage(R::users),
            QStringLiteral("Ask an owner or admin to manage staff."));
  EXPECT_EQ(routePermissionMessage(R::setup),
            QStringLiteral("Ask an owner or manager to change settings."));
  for (R route : kAllVelmorantShellRoutes) {
    // The message and the required staff permission must be present exactly for guarded routes.
    // With the table above, those are users and setup, so guarding another route also calls for a
    // message.
    const bool guarded = velmorantShellMetadataFor(route).permission != P::everyone;
    EXPECT_EQ(routePermissionMessage(route).has_value(), guarded);
    EXPECT_EQ(requiredStaffPermission(velmorantShellMetadataFor(route).permission).has_value(),
              guarded);
  }
  EXPECT_EQ(kRoutePermissionMessageMs, 3000);
}

}  // namespace
}  // namespace velmorant
