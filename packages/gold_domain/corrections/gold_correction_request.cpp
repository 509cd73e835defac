/*
 * Holds the enum names and the basic checks on a correction request that the rules build on. The
 * rules ask first whether the approval is complete, then whether the action is forbidden, and only
 * then look at the target kind. Both name functions return the enumerator's own spelling, so
 * renaming an enumerator means changing its text too.
 */
#include "gold_domain/corrections/gold_correction_request.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString goldCorrectionTargetKindName(GoldCorrectionTargetKind kind) {
  switch (kind) {
    case GoldCorrectionTargetKind::buyingTransaction:
      return QStringLiteral("buyingTransaction");
    case GoldCorrectionTargetKind::sellingTransaction:
      return QStringLiteral("sellingTransaction");
    case GoldCorrectionTargetKind::customerPaymentDebit:
      return QStringLiteral("customerPaymentDebit");
    case GoldCorrectionTargetKind::supplierPaymentDebit:
      return QStringLiteral("supplierPaymentDebit");
    case GoldCorrectionTargetKind::expenseTransaction:
      return QStringLiteral("expenseTransaction");
    case GoldCorrectionTargetKind::capitalMovement:
      return QStringLiteral("capitalMovement");
    case GoldCorrectionTargetKind::inventoryAdjustment:
      return QStringLiteral("inventoryAdjustment");
    case GoldCorrectionTargetKind::cashDailyBalanceExposure:
      return QStringLiteral("cashDailyBalanceExposure");
    case GoldCorrectionTargetKind::partyMasterNonFinancial:
      return QStringLiteral("partyMasterNonFinancial");
  }
  // Reached only by a value outside the enum, made by a cast; it shows as its number instead of
  // passing for a known kind.
  return QString::number(static_cast<int>(kind));
}

QString goldCorrectionActionKindName(GoldCorrectionActionKind kind) {
  switch (kind) {
    case GoldCorrectionActionKind::supersedingRecord:
      return QStringLiteral("supersedingRecord");
    case GoldCorrectionActionKind::compensatingReversal:
      return QStringLiteral("compensatingReversal");
    case GoldCorrectionActionKind::explicitAuditAdjustment:
      return QStringLiteral("explicitAuditAdjustment");
    case GoldCorrectionActionKind::nonFinancialMetadataEdit:
      return QStringLiteral("nonFinancialMetadataEdit");
    case GoldCorrectionActionKind::directOverwriteOriginal:
      return QStringLiteral("directOverwriteOriginal");
    case GoldCorrectionActionKind::physicalDelete:
      return QStringLiteral("physicalDelete");
  }
  return QString::number(static_cast<int>(kind));
}

// Inventory and cash exposure count as not financial although they concern stock and cash, because
// the correction rules give each of them a rule of its own.
bool isFinancialCorrectionTarget(GoldCorrectionTargetKind kind) {
  switch (kind) {
    case GoldCorrectionTargetKind::buyingTransaction:
    case GoldCorrectionTargetKind::sellingTransaction:
    case GoldCorrectionTargetKind::customerPaymentDebit:
    case GoldCorrectionTargetKind::supplierPaymentDebit:
    case GoldCorrectionTargetKind::expenseTransaction:
    case GoldCorrectionTargetKind::capitalMovement:
      return true;
    case GoldCorrectionTargetKind::inventoryAdjustment:
    case GoldCorrectionTargetKind::cashDailyBalanceExposure:
    case GoldCorrectionTargetKind::partyMasterNonFinancial:
      return false;
  }
  return false;
}

// Both the correction rules and the audit rules ask this function, so an action kind added here is
// refused in both places.
bool isUnsafeCorrectionAction(GoldCorrectionActionKind kind) {
  return kind == GoldCorrectionActionKind::directOverwriteOriginal ||
         kind == GoldCorrectionActionKind::physicalDelete;
}

bool GoldCorrectionRequest::isApprovalComplete() const {
  // The blank check has to come before the comparison below: a blank approver differs from a
  // filled requester and would otherwise pass as a second person.
  for (const QString* text : {&correctionId, &targetRecordId, &reason, &requestedByUserId,
                              &approvedByUserId, &businessDateText, &requestedAtText}) {
    if (isBlank(*text)) return false;
  }
  // Trimming keeps "u1" and "u1 " from counting as two people.
  return trimText(requestedByUserId) != trimText(approvedByUserId);
}

}  // namespace velmorant
