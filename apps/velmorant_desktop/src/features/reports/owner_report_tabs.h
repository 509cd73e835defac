#pragma once

// The seven bodies of the owner reports page's tab view, in tab order:
// Summary, Sales, Payment mix, Item performance, Customer balances, Shift
// cash and Stock checks. Each is a scrolling column of metric groups and
// report cards built from one build's report data; nothing in them can be
// edited.

#include "features/reports/owner_report_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

namespace velmorant {

// One item of the top selling list: its name (the key it was grouped by),
// the quantity sold and the money received.
struct TopProductStat {
  QString productName;
  std::int64_t quantity = 0;
  double value = 0;

  friend bool operator==(const TopProductStat&, const TopProductStat&) = default;
};

// The items of the sales' lines grouped by the line's product name, or by
// its product id when the name is blank; quantities and values add up as
// sizes, so refund lines add to their item too. Highest value first.
std::vector<TopProductStat> topProducts(const std::vector<Sale>& sales);

// At most `limit` products, in the given order, that no line of the sales
// names: neither by id nor by name (compared ignoring case).
std::vector<Product> unsoldProducts(const std::vector<Sale>& sales,
                                    const std::vector<Product>& products, std::size_t limit = 8);

// "Summary", "Sales", "Payment mix", "Item performance", "Customer
// balances", "Shift cash", "Stock checks".
const QStringList& ownerReportTabTitles();

// The body of tab `index` (0 to 6) for one build's data, made in `parent`
// (the tab's holder) so its widgets are styled once, where they stay.
QWidget* buildOwnerReportTab(int index, const OwnerReportData& data, QWidget* parent = nullptr);

}  // namespace velmorant
