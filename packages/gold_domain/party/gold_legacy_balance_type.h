#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmorant {

// A party's balance direction flag as the legacy tables kept it.
enum class GoldLegacyBalanceType { legacyFalse, legacyTrue, unknown };

inline constexpr std::array<GoldLegacyBalanceType, 3> kGoldLegacyBalanceTypes{
    GoldLegacyBalanceType::legacyFalse, GoldLegacyBalanceType::legacyTrue,
    GoldLegacyBalanceType::unknown};

// "legacyFalse", "legacyTrue", "unknown".
QString goldLegacyBalanceTypeName(GoldLegacyBalanceType type);
// The legacy flag: false, true, or none for `unknown`.
std::optional<bool> goldLegacyBalanceTypeBit(GoldLegacyBalanceType type);
// The legacy text: "LEGACY_FALSE", "LEGACY_TRUE", "UNKNOWN".
QString goldLegacyBalanceTypeText(GoldLegacyBalanceType type);

}  // namespace velmorant
