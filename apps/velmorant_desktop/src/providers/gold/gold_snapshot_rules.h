#pragma once

#include "data_local/gold/gold_local_records_fwd.h"

#include <QString>

#include <optional>

namespace velmorant {

// Rules the gold view snapshots share.

// "Current capital " and the value with two decimals, or "Current capital
// not set" without one.
QString goldCurrentCapitalLabel(const std::optional<double>& currentCapital);

// Customer payments and supplier payments received bring cash in; every
// other payment or debit takes it out.
bool isGoldPaymentMovement(const GoldAccountMovementLocalRecord& record);

// What a payment or debit moved: its movement amount plus its transfer
// amount, summed exactly (goldExactTotal).
double goldMovementValue(const GoldAccountMovementLocalRecord& record);

}  // namespace velmorant
