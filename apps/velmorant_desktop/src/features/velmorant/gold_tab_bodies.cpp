// The body of each tab of the gold page, one entry per tab. A tab whose
// entry is empty shows that it comes with a later update.

#include "features/velmorant/velmorant_navigation_page.h"

#include "features/velmorant/gold_history_tab.h"
#include "features/velmorant/gold_reports_tab.h"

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
      nullptr,
      // 1: buy gold
      nullptr,
      // 2: sell gold
      nullptr,
      // 3: the customer directory
      nullptr,
      // 4: the supplier directory
      nullptr,
      // 5: payments and debits
      nullptr,
      // 6: the expense register
      nullptr,
      // 7: capital control
      nullptr,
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
