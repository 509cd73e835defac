#pragma once

// Shared helpers of the sales tests.

#include "core_domain/sales/sale.h"

#include <QString>

namespace velmorant::testing {

// A tax line of a sale.
inline SaleTaxLine taxLine(const char* code, const char* label, double rate, double amount) {
  return SaleTaxLine{.code = QString::fromLatin1(code),
                     .label = QString::fromLatin1(label),
                     .ratePercent = rate,
                     .amount = amount};
}

}  // namespace velmorant::testing
