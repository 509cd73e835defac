#pragma once

#include "gold_domain/payments/gold_account_movement_type.h"

#include <QString>

namespace velmorant {

// "Customer payment", "Customer debit", "Customer balance correction",
// "Supplier payment", "Supplier debit", "Supplier balance correction".
QString goldAccountMovementTypeLabel(GoldAccountMovementType type);

}  // namespace velmorant
