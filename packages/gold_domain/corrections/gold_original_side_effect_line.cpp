#include "gold_domain/corrections/gold_original_side_effect_line.h"

namespace velmorant {

QString goldReversalSideEffectKindName(GoldReversalSideEffectKind kind) {
  switch (kind) {
    case GoldReversalSideEffectKind::globalLedger:
      return QStringLiteral("globalLedger");
    case GoldReversalSideEffectKind::partyLedger:
      return QStringLiteral("partyLedger");
    case GoldReversalSideEffectKind::partyMasterBalance:
      return QStringLiteral("partyMasterBalance");
    case GoldReversalSideEffectKind::stockMovement:
      return QStringLiteral("stockMovement");
    case GoldReversalSideEffectKind::cashMovement:
      return QStringLiteral("cashMovement");
    case GoldReversalSideEffectKind::capitalMovement:
      return QStringLiteral("capitalMovement");
    case GoldReversalSideEffectKind::dailyCashExposure:
      return QStringLiteral("dailyCashExposure");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(kind));
}

GoldSafeDecimal GoldOriginalSideEffectLine::signedAmount() const {
  // Always money at two places, whatever amountScale says.
  return GoldSafeDecimal::parse(signedAmountText, kAmountScale);
}

}  // namespace velmorant
