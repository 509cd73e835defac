#pragma once

#include <QString>

#include <array>

namespace velmorant {

// The gold operations that need a permission decision before they run.
enum class GoldProtectedOperation {
  buyGold,
  sellGold,
  reverseTransaction,
  editFinancialRecord,
  reprintReceipt,
  exportReports,
};

inline constexpr std::array<GoldProtectedOperation, 6> goldProtectedOperationValues{
    GoldProtectedOperation::buyGold,
    GoldProtectedOperation::sellGold,
    GoldProtectedOperation::reverseTransaction,
    GoldProtectedOperation::editFinancialRecord,
    GoldProtectedOperation::reprintReceipt,
    GoldProtectedOperation::exportReports,
};

// The value's name ("buyGold", ...).
QString goldProtectedOperationName(GoldProtectedOperation operation);

}  // namespace velmorant
