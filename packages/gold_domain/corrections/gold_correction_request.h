#pragma once

#include <QString>

namespace velmorant {

// What a correction targets; the first six are financial records.
enum class GoldCorrectionTargetKind {
  buyingTransaction,
  sellingTransaction,
  customerPaymentDebit,
  supplierPaymentDebit,
  expenseTransaction,
  capitalMovement,
  inventoryAdjustment,
  cashDailyBalanceExposure,
  partyMasterNonFinancial,
};

// How a correction would be carried out. The last two are never allowed.
enum class GoldCorrectionActionKind {
  supersedingRecord,
  compensatingReversal,
  explicitAuditAdjustment,
  nonFinancialMetadataEdit,
  directOverwriteOriginal,
  physicalDelete,
};

QString goldCorrectionTargetKindName(GoldCorrectionTargetKind kind);
QString goldCorrectionActionKindName(GoldCorrectionActionKind kind);

// Buying, selling, customer or supplier payment/debit, expense and capital.
bool isFinancialCorrectionTarget(GoldCorrectionTargetKind kind);
// Direct overwrite and physical delete.
bool isUnsafeCorrectionAction(GoldCorrectionActionKind kind);

// A request to fix a saved gold record by a new, audited record. The four
// flags say what the corrected record touches.
struct GoldCorrectionRequest {
  QString correctionId;
  QString targetRecordId;
  GoldCorrectionTargetKind targetKind = GoldCorrectionTargetKind::buyingTransaction;
  GoldCorrectionActionKind actionKind = GoldCorrectionActionKind::supersedingRecord;
  QString reason;
  QString requestedByUserId;
  QString approvedByUserId;
  QString businessDateText;
  QString requestedAtText;
  bool changesBalances = false;
  bool changesStock = false;
  bool changesCash = false;
  bool changesCapital = false;

  // Every id, the reason and both date texts are non-blank, and the trimmed
  // approver is not the trimmed requester.
  bool isApprovalComplete() const;

  bool operator==(const GoldCorrectionRequest&) const = default;
};

}  // namespace velmorant
