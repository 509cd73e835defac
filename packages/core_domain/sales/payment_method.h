#pragma once

#include "core_domain/ordered_set.h"

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// How a retail payment was made; stored by value name.
enum class PaymentMethod { cash, mobileMoney, card, bankTransfer, other };

using PaymentMethodSet = OrderedSet<PaymentMethod>;

// Every method in index order.
inline constexpr std::array<PaymentMethod, 5> kAllPaymentMethods = {
    PaymentMethod::cash, PaymentMethod::mobileMoney, PaymentMethod::card,
    PaymentMethod::bankTransfer, PaymentMethod::other};

// The value name: "cash", "mobileMoney", ...
QString paymentMethodName(PaymentMethod method);

// Lenient reader; never fails. An exact value name (after trimming) wins;
// otherwise the lower-cased letters and digits are matched against the
// synonyms ("momo", "pos", "bank", "custom", ...); anything else, an absent
// or empty text included, is cash.
PaymentMethod paymentMethodFromName(const std::optional<QString>& text);

}  // namespace velmorant
