#pragma once

#include "core_domain/sales/sale.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmorant {

struct StoreProfile;
struct SystemSettings;

// The shop's current settings that price a retail sale: the default
// discount and tax rates (percent) of the system settings, and the store
// profile's country and tax name, which choose between one tax line and the
// three-component breakdown.
struct SaleAmountRules {
  double discountRatePercent = 0;
  double taxRatePercent = 0;
  QString countryCode{};
  std::optional<QString> taxDisplayName{};

  static SaleAmountRules from(const SystemSettings& settings, const StoreProfile& profile);
};

// What the counter charges for a cart subtotal.
struct SaleAmounts {
  double subtotal = 0;
  double discount = 0;  // not rounded
  double tax = 0;       // rounded to 2 decimals
  std::vector<SaleTaxLine> taxLines{};
  double totalDue = 0;  // rounded to 2 decimals
  std::optional<QString> notes{};
};

// Rounds money to 2 decimals, ties away from zero (x × 100 rounded, / 100).
double roundMoney(double amount);

// The discount rate's share of a positive subtotal, held within 0 and the
// subtotal, unrounded; 0 for a subtotal or rate not above 0.
double discountForSubtotal(double subtotal, const SaleAmountRules& rules);
// The tax rate's share of the taxable amount (subtotal − discount), rounded;
// 0 for an amount or rate not above 0.
double taxForSubtotal(double taxable, const SaleAmountRules& rules);
// Subtotal − discount + tax, at least 0, rounded.
double totalDueFor(double subtotal, double discount, double tax);
// Whether taxes are shown as VAT, NHIL and GETFund: a "GH" store at a 20 %
// rate (within 0.001) whose tax name is blank or names one of those taxes.
bool usesGhanaTaxBreakdown(const SaleAmountRules& rules);
// The tax of `taxable` split into VAT 15 %, NHIL 2.5 % and GETFund 2.5 %; the
// last takes what the first two leave, so the three add up to the tax.
std::vector<SaleTaxLine> splitTaxComponents(double taxable, const SaleAmountRules& rules);
// The tax lines of `taxable`: none without tax; the breakdown where it
// applies; else one "TAX" line under the shop's tax name ("Tax" when blank).
std::vector<SaleTaxLine> taxLinesForSubtotal(double taxable, const SaleAmountRules& rules);
// Tax lines for a stored sale that has none of its own, from the current
// rules: none when its effective tax is not above 0; the breakdown of its
// effective subtotal less the discount where the breakdown applies; else one
// "TAX" line at the current rate holding the sale's effective tax.
std::vector<SaleTaxLine> fallbackTaxLinesForSale(const Sale& sale, const SaleAmountRules& rules);
// "Discount GHS 10.00; VAT/NHIL/GETFund GHS 18.00": the parts that are above
// 0, or none.
std::optional<QString> checkoutNotes(double discount, double tax, const SaleAmountRules& rules);
// Discount, tax, tax lines, total and notes of a cart subtotal.
SaleAmounts saleAmountsForSubtotal(double subtotal, const SaleAmountRules& rules);

}  // namespace velmorant
