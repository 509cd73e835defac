/*
 * Gives each audit target kind the fixed text used for it in the contract map and in the intent
 * id.
 */
#include "gold_domain/audit/gold_audit_intent_source.h"

namespace velmorant {

// Changing a string here changes the ids of later intents for the same records. With no default
// case, compilers can warn when a new kind lacks a name.
QString goldAuditIntentTargetKindName(GoldAuditIntentTargetKind kind) {
  switch (kind) {
    case GoldAuditIntentTargetKind::buyingTransaction:
      return QStringLiteral("buyingTransaction");
    case GoldAuditIntentTargetKind::sellingTransaction:
      return QStringLiteral("sellingTransaction");
    case GoldAuditIntentTargetKind::accountMovement:
      return QStringLiteral("accountMovement");
    case GoldAuditIntentTargetKind::expense:
      return QStringLiteral("expense");
    case GoldAuditIntentTargetKind::capitalMovement:
      return QStringLiteral("capitalMovement");
    case GoldAuditIntentTargetKind::receiptReprint:
      return QStringLiteral("receiptReprint");
  }
  // A value outside the enum (only reachable through a cast) shows its number.
  return QString::number(static_cast<int>(kind));
}

}  // namespace velmorant
