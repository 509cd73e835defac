/*
 * Puts an optional currency code before an amount's digits; a blank code leaves the digits alone,
 * and formatMoney(12.5) gives "GHS 12.50".
 */
#include "common/money_formatters.h"

#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"

namespace velmorant {

QString moneyAmountText(double amount, const QString& currencyCode) {
  const QString digits = figureText(amount);
  const QString code = trimText(currencyCode);
  if (code.isEmpty()) return digits;
  return code + QLatin1Char(' ') + digits;
}

QString formatMoney(double amount) { return moneyAmountText(amount, QStringLiteral("GHS")); }

}  // namespace velmorant
