#pragma once

#include <QString>

namespace velmorant {

// Money as a person reads it, the same text every screen, report, CSV and
// receipt shows for the figure: figureText's two decimals (the amount's
// decimal rounded half away from zero, never "-0.00"). With a currency code
// that is not blank, the trimmed code and one space come first. NaN and the
// infinities read "NaN", "Infinity" and "-Infinity".
QString moneyAmountText(double amount, const QString& currencyCode = {});

// The shop's own currency: "GHS " and the amount with two decimals.
QString formatMoney(double amount);

}  // namespace velmorant
