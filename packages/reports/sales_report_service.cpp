/*
 * Turns sales, catalogue, customers, shifts and drawer movements into one report summary, and
 * writes parts of that summary as CSV text. Building picks the sales that count, orders them by
 * position, and passes over them once while each sale feeds the totals and the breakdown rows.
 * Amounts are gathered in exact sums and set on the rows only after that pass; then the rows are
 * sorted, the sales are moved into the summary, and the shift totals are worked out from them. The
 * CSV methods only read a finished summary, so one build can serve several exports.
 */
#include "reports/sales_report_service.h"

#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "data_local/gold/gold_exact_amount.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

namespace velmorant {

namespace {

// Key of the row shared by sales that have neither a customer id nor a customer name.
const QString kWalkInKey = QStringLiteral("walk_in");

// Calls `visit` with each tax line the report shows for the sale (see
// reportTaxLinesForSale), without copying the sale's own lines.
template <typename Visit>
void forEachReportTaxLine(const Sale& sale, Visit visit) {
  // Stored lines win whenever there is at least one, whatever their amounts; the single general
  // line below is only for sales without them.
  if (!sale.taxLines.empty()) {
    for (const SaleTaxLine& line : sale.taxLines) visit(line);
    return;
  }
  const double tax = sale.effectiveTaxAmount();
  // Less than a hundredth in either direction gives no line: 0.004 is skipped, while 0.01 and
  // -2.50 are shown. The line passed on is a temporary, so a visitor must copy what it wants to
  // keep.
  if (std::fabs(tax) >= 0.01) {
    visit(SaleTaxLine{.code = QStringLiteral("TAX"),
                      .label = QStringLiteral("Tax"),
                      .ratePercent = 0,
                      .amount = tax});
  }
}

// isBlank, answered without a copy for the usual text that starts with a
// letter or digit.
bool blank(const QString& text) {
  if (text.isEmpty()) return true;
  const QChar first = text.front();
  // QChar does not count U+FEFF as a space, so text starting with it is sent on to isBlank instead
  // of being called non-blank here.
  if (!first.isSpace() && first.unicode() != 0xFEFF) return false;
  return isBlank(text);
}
bool blank(const std::optional<QString>& text) { return !text || blank(*text); }

// Sales in any other status are left out of every figure in the report.
bool isCountedStatus(SaleStatus status) {
  return status == SaleStatus::completed || status == SaleStatus::refunded;
}

// The filter with its blank ids dropped.
struct SaleFilter {
  explicit SaleFilter(const SalesReportFilter& filter)
      : start(filter.start),
        end(filter.end),
        paymentMethod(filter.paymentMethod),
        customerId(blank(filter.customerId) ? std::nullopt : filter.customerId),
        sessionId(blank(filter.sessionId) ? std::nullopt : filter.sessionId) {}

  std::optional<UtcDateTime> start;
  std::optional<UtcDateTime> end;
  std::optional<PaymentMethod> paymentMethod;
  std::optional<QString> customerId;
  std::optional<QString> sessionId;
};

// Every condition that is set must hold. Both time bounds are inclusive, which is why
// localDaysPeriod ends one microsecond before the next day.
bool passesFilter(const Sale& sale, const SaleFilter& filter) {
  if (!isCountedStatus(sale.status)) return false;
  if (filter.start && sale.createdAt < *filter.start) return false;
  if (filter.end && sale.createdAt > *filter.end) return false;
  if (filter.paymentMethod) {
    // One matching payment is enough, so a sale split between cash and another method passes for
    // either, and then counts with its whole amount.
    const bool paidThatWay = std::any_of(
        sale.payments.begin(), sale.payments.end(),
        [&](const Payment& payment) { return payment.method == *filter.paymentMethod; });
    if (!paidThatWay) return false;
  }
  // The optionals are compared as they are, so a sale without a customer never matches a filter
  // that names one.
  if (filter.customerId && sale.customerId != filter.customerId) return false;
  if (filter.sessionId && sale.sessionId != filter.sessionId) return false;
  return true;
}

// The largest std::size_t, which no position in a vector of sales can reach, so a new row never
// takes its first sale for one already counted.
constexpr std::size_t kNoSale = static_cast<std::size_t>(-1);

// A breakdown row being summed: its amounts as exact sums of the figures
// (a payment's amount; a tax's taxable sales and tax; a customer's net
// sales), set on the row once all sales are counted. It remembers the last
// sale it counted, so a sale paying twice by one method, or carrying one tax
// twice, is counted once.
template <typename Row, std::size_t kAmounts = 1>
struct RowSums {
  Row row{};
  std::array<FigureSum, kAmounts> amounts{};
  std::size_t lastSale = kNoSale;

  // Looking at the last sale alone is enough because the report finishes one sale before it starts
  // the next. Two cash payments of 10 and 5 in one sale add 15 to the row's amount but a single id
  // to saleIds.
  void countSale(std::size_t saleIndex, const QString& saleId) {
    if (lastSale == saleIndex) return;
    lastSale = saleIndex;
    row.saleIds.push_back(saleId);
  }
};

// The running sums of one product. They stay beside the row and are copied into it after the last
// sale, just before the rows are sorted by revenue.
struct ProductSums {
  ProductPerformance row{};
  double unitCost = 0;  // the catalogue cost price; 0 once the product is gone
  FigureSum revenue{};
  FigureSum cost{};
};

// Rows of a breakdown in the order their keys were first met, found by key.
template <typename Entry>
class KeyedRows {
 public:
  // Returns the entry of `key`, calling `make` only when the key is new, so the first sale to
  // bring a key settles the row's descriptive fields. The reference holds until the next call that
  // adds an entry.
  template <typename Make>
  Entry& at(const QString& key, Make make) {
    const auto found = m_index.constFind(key);
    if (found != m_index.constEnd()) return m_entries[static_cast<std::size_t>(*found)];
    // The size before the push is the position the new entry is about to take, so this has to come
    // first.
    m_index.insert(key, static_cast<qsizetype>(m_entries.size()));
    m_entries.push_back(make());
    return m_entries.back();
  }
  std::vector<Entry>& entries() { return m_entries; }

 private:
  QHash<QString, qsizetype> m_index;
  std::vector<Entry> m_entries;
};

// The rows of `entries`, stably sorted so that equal keys keep the order in
// which they were first met.
template <typename Row, typename Entry, typename Before>
std::vector<Row> sortedRows(std::vector<Entry>& entries, Before before) {
  // The rows are moved out, which leaves the entries spent. Call this once, and after the sums
  // have been set on the rows, since the comparison may read them.
  std::vector<Row> rows;
  rows.reserve(entries.size());
  for (Entry& entry : entries) rows.push_back(std::move(entry.row));
  std::stable_sort(rows.begin(), rows.end(), before);
  return rows;
}

// Leaves in `sales` only the sales at the positions `order` lists, in that
// order. The sales are moved within the vector they are in: a year of sales
// is tens of megabytes, not worth a second copy.
void keepInOrder(std::vector<Sale>& sales, const std::vector<std::size_t>& order) {
  // source[k]: the position whose sale belongs at position k. The sales left
  // out fill the positions after the kept ones, to be dropped.
  std::vector<std::size_t> source = order;
  source.reserve(sales.size());
  std::vector<bool> kept(sales.size(), false);
  for (std::size_t index : order) kept[index] = true;
  for (std::size_t i = 0; i < sales.size(); ++i) {
    if (!kept[i]) source.push_back(i);
  }
  // Each cycle of the permutation is walked once, one temporary per cycle.
  std::vector<bool> placed(sales.size(), false);
  for (std::size_t start = 0; start < sales.size(); ++start) {
    // A sale already in its place needs no move, and one placed by an earlier cycle must not be
    // moved again.
    if (placed[start] || source[start] == start) continue;
    // The first sale of the cycle is set aside because its slot is overwritten at once; it fills
    // the last slot, the one whose source is the start.
    Sale first = std::move(sales[start]);
    std::size_t at = start;
    while (source[at] != start) {
      sales[at] = std::move(sales[source[at]]);
      placed[at] = true;
      at = source[at];
    }
    sales[at] = std::move(first);
    placed[at] = true;
  }
  sales.erase(sales.begin() + static_cast<std::ptrdiff_t>(order.size()), sales.end());
}

// Decides whether two tax lines share a row. Under plain == a NaN rate would match nothing and
// start a new row each time; here NaN matches NaN. Zero and minus zero are kept apart.
bool sameRate(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// The type decides the direction and the stored sign is ignored: an expense stored as 20 or as -20
// takes 20 out of the drawer.
double signedMovementAmount(const CashMovement& movement) {
  const double amount = std::fabs(movement.amount);
  switch (movement.type) {
    case CashMovementType::payIn:
    case CashMovementType::drawerCorrection:
      return amount;
    case CashMovementType::payOut:
    case CashMovementType::expense:
      return -amount;
  }
  // Reached only by a value outside the listed types.
  return amount;
}

// Gives one row to each shift id found in the shift records, the sales or the drawer movements, so
// takings whose shift record is absent still appear. `sales` should already be narrowed to the
// counted ones, as nothing is filtered by status or time here.
std::vector<ShiftReportTotal> buildShiftTotals(const std::vector<Sale>& sales,
                                               const std::vector<SessionRecord>& shifts,
                                               const std::vector<CashMovement>& cashMovements) {
  // The amounts of each shift, summed exactly (goldExactTotal), so an
  // expected cash of 253.17 is 253.17 and not a hair above it.
  struct ShiftTakings {
    std::vector<double> netSales;
    std::vector<double> cash;  // refund payouts are negative
  };
  // `ids` keeps the order in which shifts are first met and `listed` keeps out repeats; that order
  // decides between rows with equal opening times.
  std::vector<QString> ids;
  QSet<QString> listed;
  const auto list = [&](const QString& id) {
    if (!listed.contains(id)) {
      listed.insert(id);
      ids.push_back(id);
    }
  };
  QHash<QString, const SessionRecord*> shiftById;
  for (const SessionRecord& shift : shifts) {
    // When an id is repeated the first record is used. The pointers lead into `shifts`, which must
    // stay unchanged while they are in use.
    if (!shiftById.contains(shift.id)) shiftById.insert(shift.id, &shift);
    list(shift.id);
  }
  QHash<QString, ShiftTakings> takings;
  // Sales come in time order, so neighbours mostly share their shift.
  const QString* lastShiftId = nullptr;
  // Points into the hash, where an insertion may move the values. It is fetched again on each
  // change of shift, the only place in this loop that can insert.
  ShiftTakings* lastShift = nullptr;
  for (const Sale& sale : sales) {
    // A sale outside any shift adds to no row.
    if (blank(sale.sessionId)) continue;
    if (!lastShiftId || *lastShiftId != *sale.sessionId) {
      lastShiftId = &*sale.sessionId;
      lastShift = &takings[*sale.sessionId];
    }
    ShiftTakings& shift = *lastShift;
    shift.netSales.push_back(sale.totalAmount);
    for (const Payment& payment : sale.payments) {
      // Only cash reaches the drawer, so other methods count towards net sales but not towards the
      // expected cash.
      if (payment.method == PaymentMethod::cash) shift.cash.push_back(payment.amount);
    }
    list(*sale.sessionId);
  }
  QHash<QString, std::vector<double>> movements;
  for (const CashMovement& movement : cashMovements) {
    movements[movement.sessionId].push_back(signedMovementAmount(movement));
    list(movement.sessionId);
  }

  std::vector<ShiftReportTotal> totals;
  totals.reserve(ids.size());
  for (const QString& id : ids) {
    // Null for a shift known only from sales or movements. Its row then has an opening cash of 0
    // and no operator, opening or closing time taken from a record.
    const SessionRecord* record = shiftById.value(id, nullptr);
    const ShiftTakings& shiftTakings = takings[id];
    const std::vector<double>& shiftMovements = movements[id];
    ShiftReportTotal total{.shiftId = id,
                           .cashMovements = goldExactTotal(shiftMovements),
                           .netSales = goldExactTotal(shiftTakings.netSales)};
    total.openingCash = record ? record->openingFloat : 0.0;
    if (record) {
      total.operatorId = record->operatorId;
      total.openedAt = record->openedAt;
      total.closedAt = record->closedAt;
    }
    // A closed shift reports the expected and counted cash stored on its record, so they are not
    // worked out again from the sales given here. Any other shift gets an expected cash computed
    // now, and no counted cash or difference is set.
    if (record && record->closedAt) {
      total.expectedCash = record->expectedCash;
      total.countedCash = record->closingCash;
      total.difference = shiftCashDifference(*record);
    } else {
      // Opening float 50, cash payments 30 and -10, and an expense of 5 make 50 + 30 - 10 - 5 =
      // 65. All terms go into one exact sum, so no partial result is rounded.
      std::vector<double> drawer = {total.openingCash};
      drawer.insert(drawer.end(), shiftTakings.cash.begin(), shiftTakings.cash.end());
      drawer.insert(drawer.end(), shiftMovements.begin(), shiftMovements.end());
      total.expectedCash = goldExactTotal(drawer);
    }
    totals.push_back(std::move(total));
  }
  // Newest opening first. The sort is stable, so shifts opened at the same moment keep the order
  // in which they were listed.
  std::stable_sort(
      totals.begin(), totals.end(),
      [](const ShiftReportTotal& a, const ShiftReportTotal& b) { return a.openedAt > b.openedAt; });
  return totals;
}

// CSV text in the report's one form: every cell quoted.
class CsvText {
 public:
  // Room for `rows` rows of about `rowLength` characters, so a long table is
  // not copied again each time it outgrows its buffer.
  explicit CsvText(std::size_t rows = 0, qsizetype rowLength = 0) {
    m_text.reserve(static_cast<qsizetype>(rows + 1) * rowLength);
  }

  void row(std::initializer_list<QString> cells) {
    // The line break goes before each row but the first, so the text does not end with one.
    if (m_rows++ > 0) m_text += u'\n';
    bool first = true;
    for (const QString& cell : cells) {
      if (!first) m_text += u',';
      first = false;
      m_text += u'"';
      // A quote inside a cell is doubled, as CSV requires: 5" nail becomes "5"" nail". The copy is
      // made only for cells that hold a quote.
      if (cell.contains(u'"')) {
        QString doubled = cell;
        m_text += doubled.replace(u'"', QStringLiteral("\"\""));
      } else {
        m_text += cell;
      }
      m_text += u'"';
    }
  }
  // Moves the text out, so call it once, after the last row.
  QString take() { return std::move(m_text); }

 private:
  QString m_text;
  int m_rows = 0;
};

QString countText(qint64 value) { return QString::number(value); }
// An absent amount becomes an empty cell, which keeps "not counted" apart from a counted zero.
QString optionalAmountText(const std::optional<double>& value) {
  return value ? figureText(*value) : QString();
}

// All tax lines of a sale in one cell, each as label, rate, taxable amount and tax, such as "VAT
// 15% on ... = ...", joined by " | ". Every line shows the same base, the subtotal less the
// discount. A rate of zero, which the general "Tax" line carries, is left out.
QString taxBreakdownText(const Sale& sale) {
  const double taxable = sale.effectiveSubtotalAmount() - sale.discountAmount;
  QStringList parts;
  forEachReportTaxLine(sale, [&](const SaleTaxLine& line) {
    QString part = line.label;
    if (line.ratePercent > 0) part += u' ' + reportRateText(line.ratePercent) + u'%';
    part += QStringLiteral(" on ") + figureText(taxable) + QStringLiteral(" = ") +
            figureText(line.amount);
    parts.push_back(part);
  });
  return parts.join(QStringLiteral(" | "));
}

}  // namespace

// Counted less expected, so a shortage is negative: 248.00 counted against 253.17 expected gives
// -5.17. The exact sum keeps binary rounding out of the result.
double shiftCashDifference(const SessionRecord& shift) {
  return goldExactTotal({shift.closingCash, -shift.expectedCash});
}

// Covers both days whole, in local time. The end is found by stepping to the start of the
// following day and back one microsecond, not by adding 24 hours, so days lengthened or shortened
// by a clock change are still covered. For a single day, pass it as both arguments.
SalesReportPeriod localDaysPeriod(const QDate& first, const QDate& last) {
  return SalesReportPeriod{
      .start = UtcDateTime::fromQDateTime(first.startOfDay()),
      .end = UtcDateTime::fromQDateTime(last.addDays(1).startOfDay()).addMicroseconds(-1)};
}

std::vector<SaleTaxLine> reportTaxLinesForSale(const Sale& sale) {
  std::vector<SaleTaxLine> lines;
  forEachReportTaxLine(sale, [&lines](const SaleTaxLine& line) { lines.push_back(line); });
  return lines;
}

// At most two decimals, without trailing zeros: 15 gives "15", 2.5 goes from "2.50" to "2.5", and
// 20.001 goes from "20.00" to "20".
QString reportRateText(double ratePercent) {
  if (std::isfinite(ratePercent) && ratePercent == std::round(ratePercent)) {
    return doubleToFixedText(ratePercent, 0);
  }
  QString text = doubleToFixedText(ratePercent, 2);
  if (!text.contains(u'.')) return text;  // NaN, the infinities
  while (text.endsWith(u'0')) text.chop(1);
  // The zeros are stripped only as far as the point, so the zero of "20." survives and just the
  // point is removed here.
  if (text.endsWith(u'.')) text.chop(1);
  return text;
}

// Takes `sales` by value because they end up inside the summary; a caller that is done with its
// vector can move it in. The other lists are only read, and the lookups below keep pointers into
// them for the length of the call.
SalesReportSummary SalesReportService::buildSalesReport(
    std::vector<Sale> sales, const std::vector<Product>& products,
    const std::vector<Customer>& customers, const std::vector<SessionRecord>& shifts,
    const std::vector<CashMovement>& cashMovements, const SalesReportFilter& filter) const {
  SalesReportSummary summary;
  // The counted sales, newest first, as positions in `sales` (sorting the
  // positions is cheaper than moving whole sales about).
  const SaleFilter saleFilter(filter);
  // Positions refer to `sales` as it was passed in, so the vector must not be rearranged until
  // keepInOrder runs at the end.
  std::vector<std::size_t> order;
  order.reserve(sales.size());
  for (std::size_t i = 0; i < sales.size(); ++i) {
    if (passesFilter(sales[i], saleFilter)) order.push_back(i);
  }
  const auto newerFirst = [&sales](std::size_t a, std::size_t b) {
    return sales[a].createdAt > sales[b].createdAt;
  };
  // Sales that already arrive newest first skip the sort. Sales made at the same moment keep their
  // incoming order either way.
  if (!std::is_sorted(order.begin(), order.end(), newerFirst)) {
    std::stable_sort(order.begin(), order.end(), newerFirst);
  }

  QHash<QString, const Product*> productById;
  productById.reserve(static_cast<qsizetype>(products.size()));
  for (const Product& product : products) {
    // The first product of a repeated id is the one used; customers below follow the same rule.
    if (!productById.contains(product.id)) productById.insert(product.id, &product);
  }
  QHash<QString, const Customer*> customerById;
  customerById.reserve(static_cast<qsizetype>(customers.size()));
  for (const Customer& customer : customers) {
    if (!customerById.contains(customer.id)) customerById.insert(customer.id, &customer);
  }

  // One slot per payment method, indexed by the enum's value, so those values must run from 0 and
  // stay below the size of kAllPaymentMethods. A slot stays empty until its method is used, and
  // such methods get no row.
  std::array<std::optional<RowSums<PaymentBreakdown>>, kAllPaymentMethods.size()> payments;
  std::vector<RowSums<TaxBreakdown, 2>> taxes;  // few: found by a look along the list
  KeyedRows<RowSums<CustomerReportTotal>> customerTotals;
  KeyedRows<ProductSums> productRows;
  // The totals, each the exact sum of the figures as they read (FigureSum):
  // a month of discounts and taxable amounts on half a pesewa adds up to the
  // decimal they stand for, not to a double sum's drift below it.
  FigureSum grossSales;
  FigureSum refunds;
  FigureSum netSales;
  FigureSum subtotalSales;
  FigureSum discounts;
  FigureSum tax;
  FigureSum costOfGoodsSold;
  FigureSum profit;  // subtotals less discounts less costs

  for (std::size_t n = 0; n < order.size(); ++n) {
    const Sale& sale = sales[order[n]];
    // A negative total is what makes a sale a refund here, not its status.
    const bool refund = sale.totalAmount < 0;
    const double sign = refund ? -1.0 : 1.0;
    const double total = std::fabs(sale.totalAmount);
    const double subtotal = sale.effectiveSubtotalAmount();
    const double discount = sale.discountAmount;
    // Each amount is read once for the sums it goes into.
    const FigureSum::Term totalTerm(total);
    const FigureSum::Term signedTotal = refund ? -totalTerm : totalTerm;
    const FigureSum::Term subtotalTerm(subtotal);
    const FigureSum::Term discountTerm(discount);
    std::optional<FigureSum::Term> taxable;  // read at the sale's first tax line

    // Refunds are summed as positive amounts beside the gross, while net sales take the signed
    // total. Sales of 100 and 40 with a refund of -30 give gross 140, refunds 30 and net 110.
    if (refund) {
      refunds.add(totalTerm);
    } else {
      grossSales.add(totalTerm);
    }
    netSales.add(signedTotal);
    subtotalSales.add(subtotalTerm);
    discounts.add(discountTerm);
    // Profit is built term by term: the subtotal and the discount here, the cost of each line
    // further down. A subtotal of 20 with a discount of 2 and costs of 12 leaves 6; tax plays no
    // part.
    profit.add(subtotalTerm);
    profit.add(-discountTerm);
    tax.add(sale.effectiveTaxAmount());
    for (const SaleLine& line : sale.lines) summary.itemCount += line.quantity;

    forEachReportTaxLine(sale, [&](const SaleTaxLine& line) {
      // Code, label and rate must all agree, so a tax whose rate changed during the period gets
      // one row per rate.
      auto found = std::find_if(taxes.begin(), taxes.end(), [&](const auto& entry) {
        return entry.row.code == line.code && entry.row.label == line.label &&
               sameRate(entry.row.ratePercent, line.ratePercent);
      });
      if (found == taxes.end()) {
        taxes.push_back(RowSums<TaxBreakdown, 2>{
            .row = TaxBreakdown{
                .code = line.code, .label = line.label, .ratePercent = line.ratePercent}});
        // Adding the row may have moved the list and made the old iterator invalid, so it is taken
        // again from the end.
        found = taxes.end() - 1;
      }
      // Each tax is charged on the whole sale: with a subtotal of 100 and a discount of 10, two
      // different taxes both get 90. The taxable sales of the rows therefore do not add up to a
      // total of sales.
      if (!taxable) taxable.emplace(subtotal - discount);
      found->amounts[0].add(*taxable);
      found->amounts[1].add(line.amount);
      found->countSale(n, sale.id);
    });

    for (const Payment& payment : sale.payments) {
      auto& entry = payments[static_cast<std::size_t>(payment.method)];
      // The row is created with only its method; its amount is filled in from the sum after the
      // last sale.
      if (!entry) entry = RowSums<PaymentBreakdown>{.row = {.method = payment.method}};
      entry->amounts[0].add(payment.amount);
      entry->countSale(n, sale.id);
    }

    // Customers are grouped by id, else by the name typed at the counter;
    // sales with neither share the walk-in row.
    const bool hasCustomerId = !blank(sale.customerId);
    const bool hasCustomerName = !blank(sale.customerName);
    // Binds to a string that already exists in the sale or in kWalkInKey, so no text is copied for
    // each sale.
    const QString& customerKey = hasCustomerId     ? *sale.customerId
                                 : hasCustomerName ? *sale.customerName
                                                   : kWalkInKey;
    // The name shown is the customer record's, else the one typed at the counter, else the bare
    // id. It is settled when the key is first met, and as the newest sales come first, a customer
    // without a record shows the name from the latest sale.
    auto& customer = customerTotals.at(customerKey, [&] {
      QString name;
      if (!hasCustomerId) {
        name = hasCustomerName ? *sale.customerName : QStringLiteral("Walk-in");
      } else if (const Customer* known = customerById.value(*sale.customerId, nullptr)) {
        name = known->name;
      } else {
        name = hasCustomerName ? *sale.customerName : *sale.customerId;
      }
      return RowSums<CustomerReportTotal>{.row = {.customerId = hasCustomerId || hasCustomerName
                                                                    ? std::optional(customerKey)
                                                                    : std::nullopt,
                                                  .customerName = name}};
    });
    // Signed, so a refund lowers the customer's net sales while its id still joins the row's
    // sales.
    customer.amounts[0].add(signedTotal);
    customer.countSale(n, sale.id);

    for (const SaleLine& line : sale.lines) {
      // Lines without a product id are grouped by the name they were sold under.
      const QString& key = blank(line.productId) ? line.productName : line.productId;
      // Name, SKU and unit cost come from the catalogue as given to this call, so past sales are
      // costed at the present cost price. A product no longer there keeps the name on its newest
      // line and costs 0.
      ProductSums& product = productRows.at(key, [&] {
        const Product* known = productById.value(line.productId, nullptr);
        return ProductSums{.row = {.productId = line.productId,
                                   .productName = known ? known->name : line.productName,
                                   .sku = known ? std::optional(known->sku) : std::nullopt},
                           .unitCost = known ? known->costPrice : 0.0};
      });
      // In a refund the direction comes from the sale and not from the line's own sign. Returning
      // 2 at 4.50 with a unit cost of 3 gives quantity -2, revenue -9 and cost -6, whether the
      // line holds 2 or -2.
      const std::int64_t quantity = line.quantity < 0 ? -line.quantity : line.quantity;
      const double revenue = std::fabs(static_cast<double>(line.quantity) * line.unitPrice);
      const double cost = product.unitCost * static_cast<double>(quantity);
      product.row.quantity += refund ? -quantity : quantity;
      const FigureSum::Term signedCost(sign * cost);
      product.revenue.add(sign * revenue);
      product.cost.add(signedCost);
      costOfGoodsSold.add(signedCost);
      // For a refund the signed cost is negative, so this adds the cost of the returned goods back
      // to the profit.
      profit.add(-signedCost);
    }
  }

  summary.grossSales = grossSales.value();
  summary.refunds = refunds.value();
  summary.netSales = netSales.value();
  summary.subtotalSales = subtotalSales.value();
  summary.discounts = discounts.value();
  summary.tax = tax.value();
  summary.costOfGoodsSold = costOfGoodsSold.value();
  summary.profit = profit.value();

  // From here on the sums are final. They must be set on the rows before the sorts below, which
  // compare revenue and net sales.
  for (auto& entry : payments) {
    if (!entry) continue;
    entry->row.amount = entry->amounts[0].value();
    // The row is moved out, so the slot is not to be read again.
    summary.paymentBreakdown.push_back(std::move(entry->row));
  }
  for (auto& entry : taxes) {
    entry.row.taxableSales = entry.amounts[0].value();
    entry.row.taxAmount = entry.amounts[1].value();
  }
  for (auto& entry : customerTotals.entries()) entry.row.netSales = entry.amounts[0].value();
  for (ProductSums& entry : productRows.entries()) {
    entry.row.revenue = entry.revenue.value();
    entry.row.cost = entry.cost.value();
  }
  // Ordered by the method's name as text, not by its place in the enum.
  std::stable_sort(summary.paymentBreakdown.begin(), summary.paymentBreakdown.end(),
                   [](const PaymentBreakdown& a, const PaymentBreakdown& b) {
                     return paymentMethodName(a.method) < paymentMethodName(b.method);
                   });
  // Ordered by code alone, so several rates or labels of one code stay in the order they were
  // first met, which is newest sale first.
  summary.taxBreakdown = sortedRows<TaxBreakdown>(
      taxes, [](const TaxBreakdown& a, const TaxBreakdown& b) { return a.code < b.code; });
  summary.productPerformance = sortedRows<ProductPerformance>(
      productRows.entries(), [](const ProductPerformance& a, const ProductPerformance& b) {
        return a.revenue > b.revenue;
      });
  summary.customerTotals = sortedRows<CustomerReportTotal>(
      customerTotals.entries(), [](const CustomerReportTotal& a, const CustomerReportTotal& b) {
        return a.netSales > b.netSales;
      });

  // Must come after the last use of `order`, which is meaningless once the sales have moved.
  keepInOrder(sales, order);
  summary.sales = std::move(sales);
  // Given the sales now in the summary, so the shift takings rest on the same counted sales as the
  // totals above.
  summary.shiftTotals = buildShiftTotals(summary.sales, shifts, cashMovements);
  return summary;
}

// One metric per row under a section name, with a variable number of tax rows between the total
// tax and the net sales. Readers should look metrics up by section and name, not by row number.
QString SalesReportService::buildSummaryCsv(const SalesReportSummary& summary) const {
  const QString sales = QStringLiteral("Sales");
  CsvText csv;
  csv.row({"section", "metric", "value"});
  csv.row({sales, "grossSales", figureText(summary.grossSales)});
  csv.row({sales, "subtotalSales", figureText(summary.subtotalSales)});
  csv.row({sales, "discounts", figureText(summary.discounts)});
  csv.row({sales, "tax", figureText(summary.tax)});
  for (const TaxBreakdown& tax : summary.taxBreakdown) {
    // The rate is part of the metric's name, as in "VAT (15%)", which tells apart rows of one
    // label at different rates. A rate of zero leaves the label alone.
    const QString metric = tax.ratePercent > 0
                               ? tax.label + QStringLiteral(" (") +
                                     reportRateText(tax.ratePercent) + QStringLiteral("%)")
                               : tax.label;
    csv.row({QStringLiteral("Tax"), metric, figureText(tax.taxAmount)});
  }
  csv.row({sales, "netSales", figureText(summary.netSales)});
  csv.row({sales, "refunds", figureText(summary.refunds)});
  csv.row({sales, "costOfGoodsSold", figureText(summary.costOfGoodsSold)});
  csv.row({sales, "profit", figureText(summary.profit)});
  csv.row({sales, "averageSaleValue", figureText(summary.averageSaleValue())});
  csv.row({sales, "itemCount", countText(summary.itemCount)});
  csv.row({sales, "transactionCount", countText(summary.transactionCount())});
  return csv.take();
}

// One row per counted sale, in the summary's newest-first order. Absent customer and session
// fields become empty cells, and no lookup is made for the name: it is the one stored on the sale.
QString SalesReportService::buildDetailedSalesCsv(const SalesReportSummary& summary) const {
  CsvText csv(summary.sales.size(), 200);
  csv.row({"saleId", "createdAt", "customerId", "customerName", "sessionId", "status",
           "paymentMethods", "items", "subtotalAmount", "discountAmount", "taxAmount",
           "taxBreakdown", "totalAmount"});
  for (const Sale& sale : summary.sales) {
    QStringList methods;
    // One entry per payment, so two cash payments list the method twice, unlike the payment
    // breakdown, which counts the sale once.
    for (const Payment& payment : sale.payments)
      methods.push_back(paymentMethodName(payment.method));
    csv.row({sale.id, sale.createdAt.toIsoString(), sale.customerId.value_or(QString()),
             sale.customerName.value_or(QString()), sale.sessionId.value_or(QString()),
             saleStatusName(sale.status), methods.join(u'|'), countText(sale.totalItems()),
             figureText(sale.effectiveSubtotalAmount()), figureText(sale.discountAmount),
             figureText(sale.effectiveTaxAmount()), taxBreakdownText(sale),
             figureText(sale.totalAmount)});
  }
  return csv.take();
}

QString SalesReportService::buildProductPerformanceCsv(const SalesReportSummary& summary) const {
  CsvText csv(summary.productPerformance.size(), 80);
  csv.row({"productId", "sku", "productName", "quantity", "revenue", "cost", "profit"});
  for (const ProductPerformance& product : summary.productPerformance) {
    // A product not found in the catalogue has no SKU and gets an empty cell. Quantity, revenue
    // and cost are net of refunds and can be negative.
    csv.row({product.productId, product.sku.value_or(QString()), product.productName,
             countText(product.quantity), figureText(product.revenue), figureText(product.cost),
             figureText(product.profit())});
  }
  return csv.take();
}

QString SalesReportService::buildPaymentBreakdownCsv(const SalesReportSummary& summary) const {
  CsvText csv;
  csv.row({"method", "amount", "transactionCount"});
  // A sale paid by two methods is counted in both rows, so the counts can add up to more than the
  // number of sales.
  for (const PaymentBreakdown& payment : summary.paymentBreakdown) {
    csv.row({paymentMethodName(payment.method), figureText(payment.amount),
             countText(payment.transactionCount())});
  }
  return csv.take();
}

QString SalesReportService::buildTaxBreakdownCsv(const SalesReportSummary& summary) const {
  CsvText csv;
  csv.row({"code", "label", "ratePercent", "taxableSales", "taxAmount", "transactionCount"});
  for (const TaxBreakdown& tax : summary.taxBreakdown) {
    // The rate is written as a plain figure through figureText, without the percent sign and the
    // shortening used in the summary's metric names.
    csv.row({tax.code, tax.label, figureText(tax.ratePercent), figureText(tax.taxableSales),
             figureText(tax.taxAmount), countText(tax.transactionCount())});
  }
  return csv.take();
}

QString SalesReportService::buildCustomerReportCsv(const SalesReportSummary& summary) const {
  CsvText csv;
  csv.row({"customerId", "customerName", "netSales", "transactionCount"});
  for (const CustomerReportTotal& customer : summary.customerTotals) {
    // For customers known only by a typed name the id cell holds that name, because it was the
    // grouping key; only the walk-in row leaves it empty.
    csv.row({customer.customerId.value_or(QString()), customer.customerName,
             figureText(customer.netSales), countText(customer.transactionCount())});
  }
  return csv.take();
}

QString SalesReportService::buildShiftReportCsv(const SalesReportSummary& summary) const {
  CsvText csv;
  csv.row({"shiftId", "operatorId", "openedAt", "closedAt", "openingCash", "expectedCash",
           "countedCash", "difference", "cashMovements", "netSales"});
  for (const ShiftReportTotal& shift : summary.shiftTotals) {
    // An open shift has empty cells for its closing time, counted cash and difference, while its
    // expected cash is the amount worked out when the report was built.
    csv.row({shift.shiftId, shift.operatorId, shift.openedAt.toIsoString(),
             shift.closedAt ? shift.closedAt->toIsoString() : QString(),
             figureText(shift.openingCash), figureText(shift.expectedCash),
             optionalAmountText(shift.countedCash), optionalAmountText(shift.difference),
             figureText(shift.cashMovements), figureText(shift.netSales)});
  }
  return csv.take();
}

}  // namespace velmorant
