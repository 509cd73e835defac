/*
 * Translates the balance flag into a name, a nullable bit and a legacy text. goldPartyContractMap
 * writes the text and the bit side by side, so their cases must agree: legacyTrue gives
 * "LEGACY_TRUE" and true.
 */
#include "gold_domain/party/gold_legacy_balance_type.h"

namespace velmorant {

QString goldLegacyBalanceTypeName(GoldLegacyBalanceType type) {
  switch (type) {
    case GoldLegacyBalanceType::legacyFalse:
      return QStringLiteral("legacyFalse");
    case GoldLegacyBalanceType::legacyTrue:
      return QStringLiteral("legacyTrue");
    case GoldLegacyBalanceType::unknown:
      return QStringLiteral("unknown");
  }
  // Reached only by a value outside the three enumerators, such as one from a cast; the caller
  // then gets a null QString.
  return {};
}

std::optional<bool> goldLegacyBalanceTypeBit(GoldLegacyBalanceType type) {
  switch (type) {
    case GoldLegacyBalanceType::legacyFalse:
      return false;
    case GoldLegacyBalanceType::legacyTrue:
      return true;
    case GoldLegacyBalanceType::unknown:
      // Becomes null in the contract map, which keeps unknown distinct from false.
      return std::nullopt;
  }
  return std::nullopt;
}

QString goldLegacyBalanceTypeText(GoldLegacyBalanceType type) {
  switch (type) {
    case GoldLegacyBalanceType::legacyFalse:
      return QStringLiteral("LEGACY_FALSE");
    case GoldLegacyBalanceType::legacyTrue:
      return QStringLiteral("LEGACY_TRUE");
    case GoldLegacyBalanceType::unknown:
      return QStringLiteral("UNKNOWN");
  }
  return {};
}

}  // namespace velmorant
