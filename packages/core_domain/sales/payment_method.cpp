/*
 * Turns payment methods into their stored names and reads them back, taking looser spellings as
 * well.
 */
#include "core_domain/sales/payment_method.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString paymentMethodName(PaymentMethod method) {
  switch (method) {
    case PaymentMethod::cash:
      return QStringLiteral("cash");
    case PaymentMethod::mobileMoney:
      return QStringLiteral("mobileMoney");
    case PaymentMethod::card:
      return QStringLiteral("card");
    case PaymentMethod::bankTransfer:
      return QStringLiteral("bankTransfer");
    case PaymentMethod::other:
      return QStringLiteral("other");
  }
  // Reached only by a value outside the enum; it gives the same fallback as the reader below.
  return QStringLiteral("cash");
}

PaymentMethod paymentMethodFromName(const std::optional<QString>& text) {
  const QString trimmed = trimText(text.value_or(QString()));
  // Exact names are tried first, so what paymentMethodName() wrote reads back as the same method.
  for (PaymentMethod method : kAllPaymentMethods) {
    if (trimmed == paymentMethodName(method)) return method;
  }
  // For example "Mobile-Money" becomes "mobilemoney" and gives mobileMoney. "CASH" matches no
  // synonym and reaches cash through the last return.
  const QString word = normalizeEnumWord(trimmed);
  if (word == u"momo" || word == u"mobilemoney") return PaymentMethod::mobileMoney;
  if (word == u"pos" || word == u"cardpos" || word == u"card") return PaymentMethod::card;
  if (word == u"bank" || word == u"banktransfer") return PaymentMethod::bankTransfer;
  if (word == u"other" || word == u"custom") return PaymentMethod::other;
  return PaymentMethod::cash;
}

}  // namespace velmorant
