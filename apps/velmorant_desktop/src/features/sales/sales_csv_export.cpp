/*
 * Turns a list of sales into comma-separated text, one line per sale under a fixed header. Each
 * sale goes through saleLine, which formats its fields, marks each as text or value and sends it
 * through the quoting of posCsvCell. The order of cells in saleLine and of names in the header
 * must change together, because only position ties a cell to its column.
 */
#include "features/sales/sales_csv_export.h"

#include "core_domain/number_text.h"
#include "features/common/friendly_operator_label.h"

#include <QStringList>

#include <cmath>

namespace velmorant {

namespace {

// The smallest effective tax that gets a breakdown line of its own.
constexpr double kSmallestListedTax = 0.01;

QString textCell(const QString& text) { return posCsvCell(text, CsvCellKind::text); }
QString valueCell(const QString& value) { return posCsvCell(value, CsvCellKind::value); }

// A split payment lists its methods in stored order, and a method used twice is named twice.
QString paymentMethodsText(const Sale& sale) {
  if (sale.payments.empty()) return QStringLiteral("unspecified");
  QStringList names;
  for (const Payment& payment : sale.payments) names.append(paymentMethodName(payment.method));
  return names.join(QLatin1Char('|'));
}

QString taxBreakdownText(const Sale& sale) {
  const double effectiveTax = sale.effectiveTaxAmount();
  // Copied because a line may be added while the sale is const. Taking the absolute value lets a
  // refund's tax of -15.00 get its line too; a tax of 0.00 without stored lines leaves the cell
  // empty.
  std::vector<SaleTaxLine> lines = sale.taxLines;
  if (lines.empty() && std::abs(effectiveTax) >= kSmallestListedTax) {
    lines.push_back({.code = QStringLiteral("TAX"),
                     .label = QStringLiteral("Tax"),
                     .ratePercent = 0,
                     .amount = effectiveTax});
  }
  // One base serves every line, the discounted subtotal of the whole sale: 110.00 less 10.00 reads
  // "on 100.00" for each tax.
  const QString base = figureText(sale.effectiveSubtotalAmount() - sale.discountAmount);
  QStringList parts;
  for (const SaleTaxLine& line : lines) {
    QString part = line.label;
    // A zero rate, as in the line added above, is left out: "Tax on 100.00 = 15.00".
    if (line.ratePercent > 0) {
      part += QLatin1Char(' ') + formatReportRate(line.ratePercent) + QLatin1Char('%');
    }
    part += QStringLiteral(" on ") + base + QStringLiteral(" = ") + figureText(line.amount);
    parts.append(part);
  }
  return parts.join(QStringLiteral(" | "));
}

QString saleLine(const Sale& sale) {
  const QStringList cells{
      textCell(sale.id),
      valueCell(sale.createdAt.toIsoString()),
      textCell(sale.customerId.value_or(QString())),
      textCell(sale.customerName.value_or(QString())),
      textCell(paymentMethodsText(sale)),
      valueCell(QString::number(sale.totalItems())),
      valueCell(figureText(sale.effectiveSubtotalAmount())),
      valueCell(figureText(sale.discountAmount)),
      valueCell(figureText(sale.effectiveTaxAmount())),
      textCell(taxBreakdownText(sale)),
      valueCell(figureText(sale.totalAmount)),
      valueCell(saleStatusName(sale.status)),
      valueCell(sale.syncedAt ? QStringLiteral("synced") : QStringLiteral("local")),
      textCell(friendlyOperatorLabel(sale.operatorId)),
  };
  return cells.join(QLatin1Char(',')) + QLatin1Char('\n');
}

}  // namespace

QString SalesCsvExport::fromSales(const std::vector<Sale>& sales) {
  QString text = QStringLiteral(
      "receipt,dateTime,customerId,customerName,paymentMethod,itemCount,subtotalAmount,"
      "discount,tax,taxBreakdown,totalAmount,refundState,syncState,operatorLabel\n");
  for (const Sale& sale : sales) text.append(saleLine(sale));
  return text;
}

QString posCsvCell(const QString& content, CsvCellKind kind) {
  return csvCell(content, kind, CsvQuoting::always);
}

QString formatReportRate(double ratePercent) {
  if (ratePercent == std::round(ratePercent)) return doubleToFixedText(ratePercent, 0);
  // 12.5 goes from "12.50" to "12.5"; 12.999 rounds to "13.00", then loses its zeros and its
  // point.
  QString text = doubleToFixedText(ratePercent, 2);
  // Zeros may be cut only behind a decimal point, or a text like "100" would shrink to "1".
  if (!text.contains(QLatin1Char('.'))) return text;
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

}  // namespace velmorant
