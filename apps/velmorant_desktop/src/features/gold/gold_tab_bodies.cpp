// The body of each tab of the gold page, one entry per tab. A tab whose
// entry is empty shows that it comes with a later update.

#include "features/gold/velmorant_navigation_page.h"

#include "features/gold/gold_trade_tabs.h"
#include "features/gold/gold_party_directory_tabs.h"
#include "features/gold/velmorant_modern_command_center.h"
#include "features/gold/gold_expense_capital_tab.h"
#include "features/gold/gold_payment_tab.h"
#include "features/gold/gold_history_tab.h"
#include "features/gold/gold_reports_tab.h"

#include <array>

namespace velmorant {
namespace {

// Bodies put in place by GoldTabBodyOverride.
struct Overrides {
  std::array<GoldTabBodyFactory, kGoldTabCount> bodies;
  std::array<bool, kGoldTabCount> present{};
};

Overrides& overrides() {
  static Overrides kept;
  return kept;
}

// One entry per tab, each on its own line between comments, so that the
// tabs can be filled in one at a time.
const std::array<GoldTabBodyFactory, kGoldTabCount>& bodies() {
  static const std::array<GoldTabBodyFactory, kGoldTabCount> table = {
      // 0: the dashboard's command center
      buildGoldDashboardBody,
      // 1: buy gold
      buildGoldBuyingTab,
      // 2: sell gold
      buildGoldSellingTab,
      // 3: the customer directory
      buildGoldCustomerDirectoryBody,
      // 4: the supplier directory
      buildGoldSupplierDirectoryBody,
      // 5: payments and debits
      buildGoldPaymentTab,
      // 6: the expense register
      [](GoldTabContext& context) {
        return buildGoldExpenseCapitalTab(context, GoldExpenseCapitalViewMode::expenses);
      },
      // 7: capital control
      [](GoldTabContext& context) {
        return buildGoldExpenseCapitalTab(context, GoldExpenseCapitalViewMode::capital);
      },
      // 8: the transaction history
      buildGoldTransactionHistoryTab,
      // 9: the report center
      buildGoldReportsTab,
  };
  return table;
}

}  // namespace

GoldTabBodyFactory goldTabBodyFactory(int tab) {
  if (tab < 0 || tab >= kGoldTabCount) return {};
  if (overrides().present[tab]) return overrides().bodies[tab];
  return bodies()[tab];
}

GoldTabBodyOverride::GoldTabBodyOverride(int tab, GoldTabBodyFactory factory)
    : m_tab(tab),
      m_previous(overrides().bodies.at(tab)),
      m_hadPrevious(overrides().present.at(tab)) {
  overrides().bodies[tab] = std::move(factory);
  overrides().present[tab] = true;
}

GoldTabBodyOverride::~GoldTabBodyOverride() {
  overrides().bodies[m_tab] = std::move(m_previous);
  overrides().present[m_tab] = m_hadPrevious;
}

}  // namespace velmorant
