#pragma once

#include <QString>

namespace velmorant {

// Money with exactly two decimals: the amount's exact binary value rounded
// to the hundredth, halves away from zero, no grouping, a minus sign in
// front of negative amounts (also when they round to 0.00). With a currency
// code that is not blank, the trimmed code and one space come first.
// NaN and the infinities read "NaN", "Infinity" and "-Infinity".
QString moneyAmountText(double amount, const QString& currencyCode = {});

// The shop's own currency: "GHS " and the amount with two decimals.
QString formatMoney(double amount);

}  // namespace velmorant
