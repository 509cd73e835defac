/*
 * Turns one computed OwnerReportData into the widgets of a single report tab. buildOwnerReportTab
 * picks a builder by index; the builder formats the figures already summed in the data, collects
 * rows or charts in ReportCard objects, and puts the finished cards into a CompactTabBody, in some
 * tabs below a strip of metrics. Item performance also ranks the sold products and finds the
 * unsold ones here, through topProducts and unsoldProducts. The data must come from a finished
 * compute, because the report is dereferenced without a check.
 */
#include "features/reports/owner_report_tabs.h"

#include "common/money_formatters.h"
#include "data_local/gold/gold_exact_amount.h"
#include "design_system/components/section_card.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/compact_tab_body.h"
#include "features/common/desktop_date_time_formatters.h"
#include "features/common/empty_state.h"
#include "features/common/friendly_operator_label.h"
#include "features/reports/owner_report_components.h"
#include "features/reports/payment_mix_card.h"
#include "features/reports/sales_trend_card.h"

#include <QBoxLayout>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmorant {
namespace {

// Caps on what a tab shows. They cut the lists at display time and leave the totals in the tiles
// alone, as those were summed beforehand.
constexpr std::size_t kListedSales = 8;
constexpr std::size_t kTrendPoints = 7;
constexpr std::size_t kListedItems = 8;
constexpr std::size_t kListedTotals = 10;
constexpr std::size_t kTaxMetrics = 2;

// True for an empty text too, since all_of holds on an empty range; topProducts relies on this to
// replace an empty name.
bool isAllSpace(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

QString count(std::int64_t value) { return QString::number(value); }

// Stored moments are UTC. Dates shown on the tabs pass through here, so they fall on the same
// local calendar days as the date ranges.
QDateTime localTime(const UtcDateTime& time) { return time.toQDateTime().toLocalTime(); }

// Counts by magnitude, so lines of -2 and 1 make 3 items and do not cancel each other out.
std::int64_t itemCountOf(const Sale& sale) {
  std::int64_t items = 0;
  for (const SaleLine& line : sale.lines) items += std::abs(line.quantity);
  return items;
}

StatusTone warnWhen(bool attention) {
  return attention ? StatusTone::warning : StatusTone::success;
}
StatusTone dangerWhen(bool attention) {
  return attention ? StatusTone::danger : StatusTone::success;
}

// A report card: a section card with a dense header over the rows (thin
// rules between them), or over the empty state when there are none.
class ReportCard {
 public:
  ReportCard(QString title, QString subtitle)
      : m_title(std::move(title)), m_subtitle(std::move(subtitle)) {}

  // Children have no parent widget until build lays them into the card's body. A card that was
  // given children must therefore be built, and built once, as a second call would pull the same
  // widgets out of the first card.
  void add(QWidget* widget) { m_children.append(widget); }
  void addRow(const QString& title, const QString& subtitle, const QString& value,
              StatusTone tone) {
    m_children.append(new PosOwnerReportProductRow(title, subtitle, value, tone));
  }
  bool isEmpty() const { return m_children.isEmpty(); }

  SectionCard* build(const QString& icon, const QString& emptyTitle, const QString& emptyMessage) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The empty state needs a title as well. Callers whose card always has a child pass empty
    // texts and skip it.
    if (m_children.isEmpty() && !emptyTitle.isEmpty()) {
      column->addWidget(new EmptyState(icon, emptyTitle, emptyMessage));
    }
    // A rule goes before a row that is not the card's first child, so three rows get two rules.
    // Charts and tile groups are not PosOwnerReportProductRow, the cast gives null for them, and
    // they get none.
    bool first = true;
    for (QWidget* child : m_children) {
      if (!first && qobject_cast<PosOwnerReportProductRow*>(child) != nullptr) {
        column->addWidget(new Divider);
      }
      first = false;
      column->addWidget(child);
    }
    auto* card = new SectionCard(
        body, {.title = m_title, .subtitle = m_subtitle, .padding = 12, .denseHeader = true});
    // The cards share one object name; the accessible name, taken from the title, tells them
    // apart.
    card->setObjectName(QStringLiteral("ownerReportCard"));
    card->setAccessibleName(m_title);
    return card;
  }

 private:
  QString m_title;
  QString m_subtitle;
  QList<QWidget*> m_children;
};

QString taxLabelWithRate(const TaxBreakdown& row, bool parenthesised) {
  // Written as a negated test so that a rate that is not a number also ends here, together with 0
  // and below; all of these show the bare label.
  if (!(row.ratePercent > 0)) return row.label;
  // With the label "VAT" and the rate text "15" the result is "VAT 15%", or "VAT (15%)" when
  // parenthesised.
  const QString rate = reportRateText(row.ratePercent) + QLatin1Char('%');
  return parenthesised ? row.label + QStringLiteral(" (") + rate + QLatin1Char(')')
                       : row.label + QLatin1Char(' ') + rate;
}

// ---- Summary --------------------------------------------------------------------

QWidget* summaryTab(const OwnerReportData& data, QWidget* parent) {
  const SalesReportSummary& report = *data.report;
  // The first tile reads data.today, which is computed without filters, so it stays on the current
  // day whatever range is chosen. The other tiles follow the range and its filters.
  QList<CompactMetricData> metrics = {
      {QStringLiteral("Today sales"), formatMoney(data.today.netTotal), QStringLiteral("calendar"),
       StatusTone::success},
      {QStringLiteral("Before refund/reversal"), formatMoney(report.grossSales),
       QStringLiteral("trending_up"), StatusTone::info},
      {QStringLiteral("Received money"), formatMoney(report.netSales), QStringLiteral("payments"),
       StatusTone::success},
      {QStringLiteral("Tax total"), formatMoney(report.tax), QStringLiteral("request_quote"),
       StatusTone::neutral}};
  // Adds a tile for up to two tax rows. The smaller of the two sizes keeps the index in bounds:
  // one row gives one tile, none gives none. The tax tab lists all rows.
  for (std::size_t i = 0; i < std::min(kTaxMetrics, report.taxBreakdown.size()); ++i) {
    const TaxBreakdown& row = report.taxBreakdown[i];
    metrics.append({taxLabelWithRate(row, false), formatMoney(row.taxAmount),
                    QStringLiteral("request_quote"), StatusTone::neutral});
  }
  metrics.append({QStringLiteral("Cash total"), formatMoney(data.receipts.cashTotal),
                  QStringLiteral("wallet"), StatusTone::success});
  metrics.append({QStringLiteral("MoMo total"), formatMoney(data.receipts.mobileMoneyTotal),
                  QStringLiteral("point_of_sale"), StatusTone::info});
  metrics.append({QStringLiteral("Item count"), count(data.receipts.itemCount),
                  QStringLiteral("inventory"), StatusTone::neutral});

  QList<TrendDatum> points;
  // The sales come newest first, so the first seven are the latest and the points run from new to
  // old.
  for (std::size_t i = 0; i < std::min(kTrendPoints, data.sales().size()); ++i) {
    const Sale& sale = data.sales()[i];
    // Plotted by magnitude: a receipt of -20 has the same height as one of 20.
    points.append({localTime(sale.createdAt).toString(QStringLiteral("MM/dd")),
                   std::abs(sale.totalAmount), StatusTone::info});
  }
  ReportCard trend(QStringLiteral("Income trend"), QStringLiteral("Recent receipt amounts for ") +
                                                       data.rangeLabel + QLatin1Char('.'));
  // The caption counts the points really taken, so three sales read "Last 3 receipt(s)". The chart
  // is added even without points, which is why this card needs no empty state.
  trend.add(new SalesTrendCard(QStringLiteral("Recent income pattern"),
                               QStringLiteral("Last ") + QString::number(points.size()) +
                                   QStringLiteral(" receipt(s) by amount"),
                               points));

  ReportCard attention(QStringLiteral("Owner attention board"),
                       QStringLiteral("Cash shift and stock attention items."));
  // Both tiles sit in one plain widget, so ReportCard sees a single child and draws no rule; the
  // gap of 8 between them comes from this layout.
  auto* tiles = new QWidget;
  auto* tileColumn = new QVBoxLayout(tiles);
  tileColumn->setContentsMargins(0, 0, 0, 0);
  tileColumn->setSpacing(8);
  // The open shift comes straight from the inputs and does not depend on the chosen range or
  // filters.
  if (data.openSession) {
    tileColumn->addWidget(new PosOwnerAttentionTile(
        QStringLiteral("Cash shift status"),
        QStringLiteral("Open since ") + desktopDateTimeText(localTime(data.openSession->openedAt)),
        QStringLiteral("Open"), StatusTone::success, QStringLiteral("point_of_sale")));
  } else {
    tileColumn->addWidget(new PosOwnerAttentionTile(
        QStringLiteral("Cash shift status"), QStringLiteral("No cash shift is currently open."),
        QStringLiteral("Closed"), StatusTone::neutral, QStringLiteral("point_of_sale")));
  }
  const StockReportSummary& stock = data.stock;
  // The text names four counts, but needsReview looks at all six. A lone product without a photo
  // shows four zeros and still reads "Review".
  tileColumn->addWidget(new PosOwnerAttentionTile(
      QStringLiteral("Stock action board"),
      count(stock.lowStockCount) + QStringLiteral(" low | ") + count(stock.outOfStockCount) +
          QStringLiteral(" out | ") + count(stock.expiringCount) + QStringLiteral(" expiring | ") +
          count(stock.expiredCount) + QStringLiteral(" expired"),
      stock.needsReview() ? QStringLiteral("Review") : QStringLiteral("Clear"),
      warnWhen(stock.needsReview()), QStringLiteral("inventory")));
  attention.add(tiles);

  // Both cards have a child by now, so the empty arguments to build leave out an empty state that
  // could not appear anyway.
  return new CompactTabBody(
      {new MetricWrap(metrics),
       new TwoPaneReportSection(trend.build({}, {}, {}), attention.build({}, {}, {}))},
      parent);
}

// ---- Sales ----------------------------------------------------------------------

QWidget* salesTab(const OwnerReportData& data, QWidget* parent) {
  const SalesReportSummary& report = *data.report;
  const SalesHistorySummary& receipts = data.receipts;
  const QList<CompactMetricData> metrics = {
      {QStringLiteral("Before discount"), formatMoney(report.subtotalSales),
       QStringLiteral("receipt"), StatusTone::info},
      {QStringLiteral("Before reversals"), formatMoney(report.grossSales),
       QStringLiteral("trending_up"), StatusTone::info},
      {QStringLiteral("Net received"), formatMoney(report.netSales), QStringLiteral("payments"),
       StatusTone::success},
      {QStringLiteral("Discount"), formatMoney(report.discounts), QStringLiteral("local_offer"),
       StatusTone::neutral},
      {QStringLiteral("Tax collected"), formatMoney(report.tax), QStringLiteral("request_quote"),
       StatusTone::neutral},
      {QStringLiteral("Refund impact"), formatMoney(report.refunds), QStringLiteral("replay"),
       StatusTone::warning},
      {QStringLiteral("Sold items"), count(receipts.itemCount), QStringLiteral("inventory"),
       StatusTone::info}};

  ReportCard income(QStringLiteral("Income summary for owner"),
                    QStringLiteral("Money received, refund impact, and receipt list for ") +
                        data.rangeLabel + QLatin1Char('.'));
  // The rows are added only when there are sales. Adding them with zeros would give the card
  // children and keep its "No sales in this period" state from showing.
  if (!data.sales().empty()) {
    income.addRow(
        QStringLiteral("Net money kept"),
        count(receipts.receiptCount) + QStringLiteral(" receipt(s) after refunds and reversals"),
        formatMoney(report.netSales), StatusTone::success);
    // The value at the right is the number of receipts, not money. Payments summed under
    // otherTotal are not part of this row; the payment mix tab shows them.
    income.addRow(QStringLiteral("Cash / MoMo / Card"),
                  QStringLiteral("Cash ") + formatMoney(receipts.cashTotal) +
                      QStringLiteral(" - MoMo ") + formatMoney(receipts.mobileMoneyTotal) +
                      QStringLiteral(" - Card ") + formatMoney(receipts.cardTotal),
                  count(receipts.receiptCount), StatusTone::info);
    // Differences below one hundredth count as no refund: 0.004 keeps the calm tone, while 0.01
    // and -5 both warn.
    income.addRow(
        QStringLiteral("Refunds"), QStringLiteral("Money returned to customers in this period"),
        formatMoney(receipts.refundTotal), warnWhen(std::abs(receipts.refundTotal) >= 0.01));
    // The newest eight sales, as the list is ordered newest first.
    for (std::size_t i = 0; i < std::min(kListedSales, data.sales().size()); ++i) {
      const Sale& sale = data.sales()[i];
      // The amount keeps its sign while the item count does not: a sale with one line of -2 and a
      // total of -30 reads "2 item(s)" and takes the warning tone. A total of 0 still counts as
      // success.
      income.addRow(sale.id,
                    count(itemCountOf(sale)) + QStringLiteral(" item(s) | ") +
                        desktopDateTimeText(localTime(sale.createdAt)),
                    formatMoney(sale.totalAmount),
                    sale.totalAmount >= 0 ? StatusTone::success : StatusTone::warning);
    }
  }

  ReportCard tax(
      QStringLiteral("Tax summary"),
      QStringLiteral("Taxable sales and tax amount for ") + data.rangeLabel + QLatin1Char('.'));
  // Not capped, unlike the other lists. Without tax rows the card stays empty and build shows its
  // "No tax recorded" state.
  for (const TaxBreakdown& row : report.taxBreakdown) {
    tax.addRow(taxLabelWithRate(row, true),
               QStringLiteral("Base ") + formatMoney(row.taxableSales) +
                   QStringLiteral(" across ") + count(row.transactionCount()) +
                   QStringLiteral(" receipt(s)"),
               formatMoney(row.taxAmount), StatusTone::neutral);
  }
  return new CompactTabBody(
      {new MetricWrap(metrics),
       income.build(QStringLiteral("receipt"), QStringLiteral("No sales in this period"),
                    QStringLiteral("Change the date filter or save a sale to populate this "
                                   "report.")),
       tax.build(QStringLiteral("request_quote"), QStringLiteral("No tax recorded"),
                 QStringLiteral("Tax lines appear here after taxable sales are saved."))},
      parent);
}

// ---- Payment mix ----------------------------------------------------------------

QWidget* paymentMixTab(const OwnerReportData& data, QWidget* parent) {
  const SalesHistorySummary& receipts = data.receipts;
  // The four channels use the same tones here as in the mix card below, so a colour means the same
  // channel in both; change them together.
  const QList<CompactMetricData> metrics = {
      {QStringLiteral("Cash channel"), formatMoney(receipts.cashTotal), QStringLiteral("wallet"),
       StatusTone::success},
      {QStringLiteral("MoMo channel"), formatMoney(receipts.mobileMoneyTotal),
       QStringLiteral("point_of_sale"), StatusTone::info},
      {QStringLiteral("Card total"), formatMoney(receipts.cardTotal), QStringLiteral("payments"),
       StatusTone::warning},
      {QStringLiteral("Other total"), formatMoney(receipts.otherTotal),
       QStringLiteral("account_balance"), StatusTone::neutral},
      {QStringLiteral("Refund total"), formatMoney(receipts.refundTotal), QStringLiteral("replay"),
       StatusTone::warning},
      {QStringLiteral("Receipts"), count(receipts.receiptCount), QStringLiteral("receipt"),
       StatusTone::info}};
  ReportCard mix(QStringLiteral("Cash movement mix"),
                 QStringLiteral("How customers paid during ") + data.rangeLabel + QLatin1Char('.'));
  // All four channels are passed, also those at 0. The card thus always has a child, and build
  // gets no empty texts.
  mix.add(
      new PaymentMixCard({{QStringLiteral("Cash"), receipts.cashTotal, StatusTone::success},
                          {QStringLiteral("MoMo"), receipts.mobileMoneyTotal, StatusTone::info},
                          {QStringLiteral("Card"), receipts.cardTotal, StatusTone::warning},
                          {QStringLiteral("Other"), receipts.otherTotal, StatusTone::neutral}}));
  return new CompactTabBody({new MetricWrap(metrics), mix.build({}, {}, {})}, parent);
}

// ---- Item performance -----------------------------------------------------------

QWidget* itemPerformanceTab(const OwnerReportData& data, QWidget* parent) {
  ReportCard top(QStringLiteral("Top selling items"),
                 QStringLiteral("Quantity and money received from sold items."));
  const std::vector<TopProductStat> items = topProducts(data.sales());
  // The ranking goes by money, not by quantity: 2 sold at 50 stand above 10 sold at 5. topProducts
  // returns the whole ranking, and the cut to eight happens here.
  for (std::size_t i = 0; i < std::min(kListedItems, items.size()); ++i) {
    const TopProductStat& item = items[i];
    top.addRow(item.productName,
               count(item.quantity) + QStringLiteral(" sold | ") + formatMoney(item.value) +
                   QStringLiteral(" received"),
               count(item.quantity), StatusTone::success);
  }
  ReportCard slow(QStringLiteral("Slow or unsold items"),
                  QStringLiteral("Items not sold in the selected period."));
  // Compared with the sales of the chosen range and filters, so with a payment filter an item sold
  // by other means alone is listed here. The function returns its own vector, which lives until
  // the loop ends.
  for (const Product& product : unsoldProducts(data.sales(), data.products(), kListedItems)) {
    slow.addRow(product.name,
                product.sku + QStringLiteral(" | Stock ") + count(product.stockOnHand) +
                    QStringLiteral(" | ") + formatMoney(product.unitPrice),
                QStringLiteral("No sale"), StatusTone::warning);
  }
  return new CompactTabBody(
      {top.build(QStringLiteral("trending_up"), QStringLiteral("No item sales yet"),
                 QStringLiteral("Item performance appears after sales are saved.")),
       slow.build(QStringLiteral("inventory"), QStringLiteral("All tracked items moved"),
                  QStringLiteral("No slow or unsold items found in this period."))},
      parent);
}

// ---- Customer balances ----------------------------------------------------------

QWidget* customerBalancesTab(const OwnerReportData& data, QWidget* parent) {
  ReportCard customers(
      QStringLiteral("Customer balances"),
      QStringLiteral("Customer sales and balances for ") + data.rangeLabel + QLatin1Char('.'));
  const std::vector<CustomerReportTotal>& totals = data.report->customerTotals;
  // Takes the first ten in the order the report gives them; nothing is sorted here.
  for (std::size_t i = 0; i < std::min(kListedTotals, totals.size()); ++i) {
    const CustomerReportTotal& total = totals[i];
    customers.addRow(total.customerName,
                     count(total.transactionCount()) + QStringLiteral(" receipt(s)"),
                     formatMoney(total.netSales), StatusTone::info);
  }
  return new CompactTabBody(
      {customers.build(QStringLiteral("people"), QStringLiteral("No customer sales yet"),
                       QStringLiteral("Choose customers during sales entry to build this "
                                      "report."))},
      parent);
}

// ---- Shift cash -----------------------------------------------------------------

QWidget* shiftCashTab(const OwnerReportData& data, QWidget* parent) {
  ReportCard shifts(QStringLiteral("Staff shift cash check"),
                    QStringLiteral("Opening cash, expected cash, counted cash, and sales grouped "
                                   "by staff shift."));
  const std::vector<ShiftReportTotal>& totals = data.report->shiftTotals;
  // Capped at ten like the customer list, again in the report's own order.
  for (std::size_t i = 0; i < std::min(kListedTotals, totals.size()); ++i) {
    const ShiftReportTotal& shift = totals[i];
    // Without an operator id the shift is named by its own id, so the title is not left without a
    // name.
    const QString title =
        shift.operatorId.isEmpty()
            ? QStringLiteral("Staff shift ") + shift.shiftId
            : QStringLiteral("Staff shift for ") + friendlyOperatorLabel(shift.operatorId);
    // Counted cash and the difference are optional and hold no value while the shift is open. They
    // are replaced by words then, since reading an empty optional would be undefined.
    const QString subtitle =
        QStringLiteral("Opened ") + desktopDateTimeText(localTime(shift.openedAt)) +
        QStringLiteral(" - Opening ") + formatMoney(shift.openingCash) +
        QStringLiteral(" - Expected ") + formatMoney(shift.expectedCash) +
        QStringLiteral(" - Counted ") +
        (shift.countedCash ? formatMoney(*shift.countedCash) : QStringLiteral("not closed yet")) +
        QStringLiteral(" - Difference ") +
        (shift.difference ? formatMoney(*shift.difference) : QStringLiteral("open"));
    // Balanced when the difference reads as none, also for a shift closed
    // with an expected cash a hair off its decimal.
    const bool balanced = !shift.difference || formatMoney(*shift.difference) == formatMoney(0);
    // An open shift has no difference yet and so takes the success tone; the warning is kept for a
    // counted difference that does not read as zero.
    shifts.addRow(title, subtitle, formatMoney(shift.netSales),
                  balanced ? StatusTone::success : StatusTone::warning);
  }
  return new CompactTabBody(
      {shifts.build(QStringLiteral("point_of_sale"), QStringLiteral("No staff shift totals yet"),
                    QStringLiteral("Open a staff shift and save sales to populate this "
                                   "report."))},
      parent);
}

// ---- Stock checks ---------------------------------------------------------------

QWidget* stockChecksTab(const OwnerReportData& data, QWidget* parent) {
  const StockReportSummary& stock = data.stock;
  // Products that are running out or close to expiry warn, while those already out or expired use
  // the danger tone. At 0 all four fall back to success.
  const QList<CompactMetricData> metrics = {
      {QStringLiteral("Low stock"), count(stock.lowStockCount), QStringLiteral("trending_down"),
       warnWhen(stock.lowStockCount > 0)},
      {QStringLiteral("Out of stock"), count(stock.outOfStockCount), QStringLiteral("block"),
       dangerWhen(stock.outOfStockCount > 0)},
      {QStringLiteral("Expiring"), count(stock.expiringCount), QStringLiteral("hourglass"),
       warnWhen(stock.expiringCount > 0)},
      {QStringLiteral("Expired"), count(stock.expiredCount), QStringLiteral("error"),
       dangerWhen(stock.expiredCount > 0)},
      {QStringLiteral("Buying value"), formatMoney(stock.costValue), QStringLiteral("savings"),
       StatusTone::info},
      {QStringLiteral("Profit value"), formatMoney(stock.profitValue),
       QStringLiteral("trending_up"), StatusTone::success}};
  ReportCard attention(
      QStringLiteral("Stock attention"),
      QStringLiteral("Low, out, expiring, expired, missing photo, and unavailable item checks."));
  // These three rows are added whatever the figures are, so the card is never empty and build is
  // called without empty texts.
  attention.addRow(QStringLiteral("Missing photo"), QStringLiteral("Items without photos"),
                   count(stock.missingPhotoCount), warnWhen(stock.missingPhotoCount > 0));
  attention.addRow(QStringLiteral("Unavailable / not for sale"),
                   QStringLiteral("Items kept in stock but blocked from selling"),
                   count(stock.unavailableCount), warnWhen(stock.unavailableCount > 0));
  // This is the full sale price of the stock; the profit tile above is the same sum less the
  // buying cost.
  attention.addRow(QStringLiteral("Stock value at sale price"),
                   QStringLiteral("Estimated value if sold at current price"),
                   formatMoney(stock.saleValue), StatusTone::info);
  return new CompactTabBody({new MetricWrap(metrics), attention.build({}, {}, {})}, parent);
}

}  // namespace

// Groups sale lines by product name and ranks the groups by money. Lines with the same name share
// a group even when their product ids differ, and a line whose name is blank is grouped by its id.
// The comparison is exact, so "Milk" and "milk" stay apart here, although unsoldProducts treats
// them as one.
std::vector<TopProductStat> topProducts(const std::vector<Sale>& sales) {
  // stats and values run in parallel: the same position belongs to the same product. Both must
  // grow together, and neither may be reordered before the sums are copied over.
  std::vector<TopProductStat> stats;
  std::vector<FigureSum> values;  // each product's line values, summed exactly
  // Maps the grouping key to a position in the two vectors. Positions stay right when push_back
  // moves the elements; pointers would not.
  QHash<QString, std::size_t> index;
  for (const Sale& sale : sales) {
    for (const SaleLine& line : sale.lines) {
      const QString& key = isAllSpace(line.productName) ? line.productId : line.productName;
      auto found = index.constFind(key);
      if (found == index.constEnd()) {
        // The size before the push is the position the new entry is about to take, 0 for the first
        // product.
        found = index.insert(key, stats.size());
        stats.push_back({.productName = key});
        values.emplace_back();
      }
      // Taken after the possible push_back, which could have left an earlier reference dangling.
      TopProductStat& stat = stats[*found];
      // Quantity and value are added by magnitude: lines of 3 and -1 at a price of 10 give a
      // quantity of 4 and a value of 40.
      stat.quantity += std::abs(line.quantity);
      values[*found].add(std::abs(static_cast<double>(line.quantity) * line.unitPrice));
    }
  }
  // Must run before the sort, which reorders stats but not values and so breaks the shared
  // positions.
  for (std::size_t i = 0; i < stats.size(); ++i) stats[i].value = values[i].value();
  // Stable, so products with equal value keep the order in which the sales first named them.
  std::stable_sort(
      stats.begin(), stats.end(),
      [](const TopProductStat& a, const TopProductStat& b) { return a.value > b.value; });
  return stats;
}

// Returns up to limit products that appear in no sale, in the order of the given list. A match on
// either id or name counts as sold, so a product whose id is in no line still drops out when its
// name was sold.
std::vector<Product> unsoldProducts(const std::vector<Sale>& sales,
                                    const std::vector<Product>& products, std::size_t limit) {
  QSet<QString> soldIds;
  QSet<QString> soldNames;
  for (const Sale& sale : sales) {
    for (const SaleLine& line : sale.lines) {
      soldIds.insert(line.productId);
      soldNames.insert(line.productName);
    }
  }
  // Lower-cased once per distinct name rather than once per line.
  QSet<QString> lowerNames;
  lowerNames.reserve(soldNames.size());
  // Names that differ only in case fall together here: "Milk" and "MILK" leave one entry.
  for (const QString& name : soldNames) lowerNames.insert(name.toLower());
  std::vector<Product> unsold;
  for (const Product& product : products) {
    // Tested before adding, so a limit of 0 gives an empty list, and the scan stops as soon as the
    // limit is reached.
    if (unsold.size() >= limit) break;
    if (soldIds.contains(product.id) || lowerNames.contains(product.name.toLower())) continue;
    // Stored as a copy, so the result does not depend on the lifetime of the product list.
    unsold.push_back(product);
  }
  return unsold;
}

// A title's position is the index buildOwnerReportTab expects, so a tab that is moved or added has
// to change in both places.
const QStringList& ownerReportTabTitles() {
  static const QStringList titles = {
      QStringLiteral("Summary"),           QStringLiteral("Sales"),
      QStringLiteral("Payment mix"),       QStringLiteral("Item performance"),
      QStringLiteral("Customer balances"), QStringLiteral("Shift cash"),
      QStringLiteral("Stock checks")};
  return titles;
}

QWidget* buildOwnerReportTab(int index, const OwnerReportData& data, QWidget* parent) {
  switch (index) {
    case 0:
      return summaryTab(data, parent);
    case 1:
      return salesTab(data, parent);
    case 2:
      return paymentMixTab(data, parent);
    case 3:
      return itemPerformanceTab(data, parent);
    case 4:
      return customerBalancesTab(data, parent);
    case 5:
      return shiftCashTab(data, parent);
    // Serves index 6, the stock checks, and also any index out of range, negative ones included.
    // An eighth title without a case of its own would show this tab.
    default:
      return stockChecksTab(data, parent);
  }
}

}  // namespace velmorant
