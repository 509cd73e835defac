/*
 * Turns a sale's tax into display rows and label text, with the row's label calling the rate
 * formatter for its percentage.
 */
#include "features/common/sale_tax_display_helpers.h"

#include "core_domain/number_text.h"

#include <cmath>

namespace velmorant {

namespace {

constexpr double kSmallestShownAmount = 0.01;

}  // namespace

std::vector<SaleTaxLine> saleTaxLinesForDisplay(const Sale& sale) {
  if (!sale.taxLines.empty()) return sale.taxLines;
  const double tax = sale.effectiveTaxAmount();
  // The negated comparison also drops a NaN tax, which a plain less-than test would let through as
  // a row.
  if (tax == 0 || !(std::abs(tax) >= kSmallestShownAmount)) return {};
  return {SaleTaxLine{.code = QStringLiteral("TAX"),
                      .label = QStringLiteral("Tax"),
                      .ratePercent = 0,
                      .amount = tax}};
}

QString taxRateText(double ratePercent) {
  if (std::isfinite(ratePercent) && ratePercent == std::trunc(ratePercent)) {
    return doubleToFixedText(ratePercent, 0);
  }
  QString text = doubleToFixedText(ratePercent, 1);
  // Rounding can land on a whole number, so the trim removes the point too: 12.96 becomes 13.0,
  // then 13.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

QString saleTaxLineLabel(const SaleTaxLine& line) {
  if (!(line.ratePercent > 0)) return line.label;
  return line.label + QStringLiteral(" (") + taxRateText(line.ratePercent) + QStringLiteral("%)");
}

}  // namespace velmorant
