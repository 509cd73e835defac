#pragma once

#include "gold_domain/corrections/gold_original_record_audit_entry.h"
#include "gold_domain/corrections/gold_original_side_effect_line.h"

#include <QList>
#include <QString>

namespace velmorant {

// How a correction's side effects are undone; follows the correction's action.
enum class GoldSideEffectReversalMode {
  compensatingReversal,
  explicitAuditAdjustment,
  supersedingCorrectionRequiresCompensation,
  noSideEffectForMetadata,
};

// The value's name ("compensatingReversal", ...).
QString goldSideEffectReversalModeName(GoldSideEffectReversalMode mode);

// The new line that cancels one original side effect: the opposite amount at
// two places and what is to be appended later. The original line is never
// changed.
struct GoldCompensatingSideEffectLine {
  QString compensatingLineId;
  GoldOriginalSideEffectLine originalLine;
  QString compensatingAmountText;
  QString instruction;

  bool operator==(const GoldCompensatingSideEffectLine&) const = default;
};

// The planned reversal of a corrected record's side effects, one compensating
// line per original line (none for a metadata-only correction). Nothing is
// posted by it. Made by GoldSideEffectReversalRules::createPlan, which checks
// it; texts are kept as given.
class GoldSideEffectReversalPlan {
 public:
  GoldSideEffectReversalPlan(GoldOriginalRecordAuditEntry auditEntry, QString reversalId,
                             GoldSideEffectReversalMode mode, QString reason,
                             QString operatorUserId, QString approvedByUserId,
                             QString businessDateText, QString occurredAtText,
                             QList<GoldOriginalSideEffectLine> originalLines,
                             QList<GoldCompensatingSideEffectLine> compensatingLines);

  const GoldOriginalRecordAuditEntry& auditEntry() const { return m_auditEntry; }
  const QString& reversalId() const { return m_reversalId; }
  GoldSideEffectReversalMode mode() const { return m_mode; }
  const QString& reason() const { return m_reason; }
  const QString& operatorUserId() const { return m_operatorUserId; }
  const QString& approvedByUserId() const { return m_approvedByUserId; }
  const QString& businessDateText() const { return m_businessDateText; }
  const QString& occurredAtText() const { return m_occurredAtText; }
  const QList<GoldOriginalSideEffectLine>& originalLines() const { return m_originalLines; }
  const QList<GoldCompensatingSideEffectLine>& compensatingLines() const {
    return m_compensatingLines;
  }

  bool operator==(const GoldSideEffectReversalPlan&) const = default;

 private:
  GoldOriginalRecordAuditEntry m_auditEntry;
  QString m_reversalId;
  GoldSideEffectReversalMode m_mode;
  QString m_reason;
  QString m_operatorUserId;
  QString m_approvedByUserId;
  QString m_businessDateText;
  QString m_occurredAtText;
  QList<GoldOriginalSideEffectLine> m_originalLines;
  QList<GoldCompensatingSideEffectLine> m_compensatingLines;
};

}  // namespace velmorant
