#pragma once

#include "core_domain/sales/sale.h"

#include <QString>

#include <vector>

namespace velmorant {

// The tax rows a sale shows: its own tax lines when it has any; otherwise
// one line (code "TAX", label "Tax", rate 0) for its effective tax, or none
// when that is below 0.01 in absolute value.
std::vector<SaleTaxLine> saleTaxLinesForDisplay(const Sale& sale);

// A tax rate in percent as the screens write it: no decimals for a whole
// number, else one decimal without a trailing zero ("15", "12.5", "7.3").
QString taxRateText(double ratePercent);

// The label of a tax row: the line's label, and " (<rate>%)" when the rate
// is above 0 ("VAT (12.5%)").
QString saleTaxLineLabel(const SaleTaxLine& line);

}  // namespace velmorant
