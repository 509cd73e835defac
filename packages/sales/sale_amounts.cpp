/*
 * Prices a retail sale from its subtotal and the shop's rates, and works out tax lines for a
 * stored sale that has none. saleAmountsForSubtotal runs the whole chain: the discount comes off
 * the subtotal, tax is taken on what is left, and the tax lines, total and notes follow from those
 * figures. The functions keep no state between calls, and rates, country and tax name reach them
 * through SaleAmountRules. Tax and total are rounded to two decimals, while the discount is
 * carried unrounded into both.
 */
#include "sales/sale_amounts.h"

#include "core_domain/identity/store_profile.h"
#include "core_domain/number_text.h"
#include "core_domain/settings/system_settings.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace velmorant {
namespace {

// Equals the sum of the kBreakdown rates (15 + 2.5 + 2.5), so the two must change together:
// otherwise the last component's amount would absorb the difference and no longer match its stated
// rate.
constexpr double kBreakdownRatePercent = 20;

struct TaxComponent {
  const char* code;
  const char* label;
  double ratePercent;
};

// Order matters: splitTaxComponents gives the last entry the remainder.
constexpr std::array<TaxComponent, 3> kBreakdown{{
    {"VAT", "VAT", 15},
    {"NHIL", "NHIL", 2.5},
    {"GETFL", "GETFund", 2.5},
}};

// The shop's tax name trimmed, or "Tax" when it has none.
QString taxLineLabel(const SaleAmountRules& rules) {
  const QString trimmed = rules.taxDisplayName.value_or(QString()).trimmed();
  return trimmed.isEmpty() ? QStringLiteral("Tax") : trimmed;
}

SaleTaxLine singleTaxLine(double amount, const SaleAmountRules& rules) {
  return SaleTaxLine{.code = QStringLiteral("TAX"),
                     .label = taxLineLabel(rules),
                     .ratePercent = rules.taxRatePercent,
                     .amount = amount};
}

}  // namespace

SaleAmountRules SaleAmountRules::from(const SystemSettings& settings, const StoreProfile& profile) {
  return SaleAmountRules{.discountRatePercent = settings.defaultDiscountRate,
                         .taxRatePercent = settings.defaultTaxRate,
                         .countryCode = profile.countryCode,
                         .taxDisplayName = profile.taxDisplayName};
}

double roundMoney(double amount) { return std::round(amount * 100) / 100; }

double discountForSubtotal(double subtotal, const SaleAmountRules& rules) {
  // Written as !(x > 0) so that NaN, which fails every comparison, also gives 0.
  if (!(subtotal > 0) || !(rules.discountRatePercent > 0)) return 0;
  // A rate above 100 stops at the subtotal: 150 % of 80 gives 80, not 120.
  return std::clamp(rules.discountRatePercent / 100 * subtotal, 0.0, subtotal);
}

double taxForSubtotal(double taxable, const SaleAmountRules& rules) {
  if (!(taxable > 0) || !(rules.taxRatePercent > 0)) return 0;
  return roundMoney(taxable * (rules.taxRatePercent / 100));
}

double totalDueFor(double subtotal, double discount, double tax) {
  return roundMoney(std::max(subtotal - discount + tax, 0.0));
}

bool usesGhanaTaxBreakdown(const SaleAmountRules& rules) {
  if (rules.countryCode.toUpper() != QStringLiteral("GH")) return false;
  if (std::abs(rules.taxRatePercent - kBreakdownRatePercent) > 0.001) return false;
  const QString name = rules.taxDisplayName.value_or(QString()).toLower();
  if (name.trimmed().isEmpty()) return true;
  static const QStringList kTaxWords{QStringLiteral("ghana"), QStringLiteral("vat"),
                                     QStringLiteral("nhil"), QStringLiteral("getfund"),
                                     QStringLiteral("getfl")};
  return std::any_of(kTaxWords.begin(), kTaxWords.end(),
                     [&name](const QString& word) { return name.contains(word); });
}

// Returns three lines even when there is no tax, each with amount 0, so callers check the tax
// first.
std::vector<SaleTaxLine> splitTaxComponents(double taxable, const SaleAmountRules& rules) {
  double remaining = taxForSubtotal(taxable, rules);
  std::vector<SaleTaxLine> lines;
  lines.reserve(kBreakdown.size());
  for (std::size_t i = 0; i < kBreakdown.size(); ++i) {
    const TaxComponent& component = kBreakdown[i];
    const bool last = i + 1 == kBreakdown.size();
    // With 0.25 taxable the tax is 0.05: VAT 0.0375 rounds to 0.04, NHIL 0.00625 to 0.01, and
    // GETFund gets the remaining 0.00. Rounding it by its own rate would give 0.01 and a sum of
    // 0.06.
    const double amount =
        last ? remaining : std::round(component.ratePercent / 100 * taxable * 100) / 100;
    lines.push_back(SaleTaxLine{.code = QString::fromLatin1(component.code),
                                .label = QString::fromLatin1(component.label),
                                .ratePercent = component.ratePercent,
                                .amount = amount});
    // Rounding again removes the binary residue of the subtraction, which would otherwise end up
    // in the last amount.
    remaining = roundMoney(remaining - amount);
  }
  return lines;
}

std::vector<SaleTaxLine> taxLinesForSubtotal(double taxable, const SaleAmountRules& rules) {
  const double tax = taxForSubtotal(taxable, rules);
  if (!(tax > 0)) return {};
  if (usesGhanaTaxBreakdown(rules)) return splitTaxComponents(taxable, rules);
  return {singleTaxLine(tax, rules)};
}

std::vector<SaleTaxLine> fallbackTaxLinesForSale(const Sale& sale, const SaleAmountRules& rules) {
  const double tax = sale.effectiveTaxAmount();
  if (!(tax > 0)) return {};
  const double subtotal = sale.effectiveSubtotalAmount();
  if (usesGhanaTaxBreakdown(rules) && subtotal > 0) {
    // The absolute value takes off a discount stored with either sign, and a discount above the
    // subtotal leaves 0 to tax.
    return splitTaxComponents(std::max(subtotal - std::abs(sale.discountAmount), 0.0), rules);
  }
  return {singleTaxLine(tax, rules)};
}

std::optional<QString> checkoutNotes(double discount, double tax, const SaleAmountRules& rules) {
  QStringList parts;
  if (discount > 0) parts << QStringLiteral("Discount GHS ") + figureText(discount);
  if (tax > 0) {
    QString label;
    if (usesGhanaTaxBreakdown(rules)) {
      label = QStringLiteral("VAT/NHIL/GETFund");
    } else if (rules.taxDisplayName && !rules.taxDisplayName->trimmed().isEmpty()) {
      label = *rules.taxDisplayName;
    } else {
      label = QStringLiteral("Tax");
    }
    parts << label + QStringLiteral(" GHS ") + figureText(tax);
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral("; "));
}

SaleAmounts saleAmountsForSubtotal(double subtotal, const SaleAmountRules& rules) {
  SaleAmounts amounts{.subtotal = subtotal};
  amounts.discount = discountForSubtotal(subtotal, rules);
  const double taxable = subtotal - amounts.discount;
  amounts.tax = taxForSubtotal(taxable, rules);
  amounts.taxLines = taxLinesForSubtotal(taxable, rules);
  amounts.totalDue = totalDueFor(subtotal, amounts.discount, amounts.tax);
  amounts.notes = checkoutNotes(amounts.discount, amounts.tax, rules);
  return amounts;
}

}  // namespace velmorant
