/*
 * Decides whether one entry of the gold history may be reversed or superseded and, if so, lists
 * the compensating side effects as report rows. The entry and the command are first turned into
 * fixed identifiers and a correction request, which the domain rules judge. Once that decision,
 * the permission and the entry's own state all pass, an audit entry is built, then a reversal plan
 * from it and the entry's side effects, and the plan's lines become the rows. Refusals and
 * standard exceptions from the rules end in the same blocked result. No state is kept between
 * calls.
 */
#include "data_local/gold/gold_correction_reversal_read_model.h"

#include "core_domain/number_text.h"
#include "core_domain/text_utils.h"
#include "gold_domain/corrections/gold_allowed_correction_rules.h"
#include "gold_domain/corrections/gold_original_record_audit_rules.h"
#include "gold_domain/corrections/gold_reversal_idempotency_rules.h"
#include "gold_domain/corrections/gold_side_effect_reversal_rules.h"

#include <exception>

namespace velmorant {

namespace {

// Compares with ASCII ranges rather than asking Qt for letters or digits, so an accented letter or
// a non-Latin digit is unsafe and ends up as a dash in the identifier.
bool isSafeIdCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         u == u'_' || u == u'-';
}

// The identifiers of one planned correction of one entry.
struct CorrectionIds {
  QString safeId;
  QString pathName;

  // Holds no time or counter, so the same entry and path give the same identifiers on every call.
  // For the safe id "B-12" and the path compensatingReversal, the audit id is
  // "v5g03-audit-B-12-compensatingReversal".
  QString withPrefix(const char* prefix) const {
    return QLatin1String(prefix) + safeId + QLatin1Char('-') + pathName;
  }
  QString correctionId() const { return withPrefix("v5g03-correction-"); }
  QString correctionRecordId() const { return withPrefix("v5g03-correction-record-"); }
  QString auditId() const { return withPrefix("v5g03-audit-"); }
  QString reversalId() const { return withPrefix("v5g03-reversal-"); }
  // Joins readable parts and computes no digest. The text goes through goldCorrectionSafeIdPart so
  // that its own colons can't be taken for separators: "2024-05-01T10:00:00" goes in as
  // "2024-05-01T10-00-00".
  QString snapshotHash(const QString& label, const QString& text,
                       GoldTransactionHistoryEntryKind kind) const {
    return QStringLiteral("v5g03-snapshot:") + safeId + QLatin1Char(':') + label +
           QLatin1Char(':') + goldCorrectionSafeIdPart(text) + QLatin1Char(':') +
           goldTransactionHistoryEntryKindName(kind);
  }
};

GoldCorrectionTargetKind targetKindOf(const GoldTransactionHistoryEntry& entry) {
  switch (entry.kind) {
    case GoldTransactionHistoryEntryKind::buying:
      return GoldCorrectionTargetKind::buyingTransaction;
    case GoldTransactionHistoryEntryKind::selling:
      return GoldCorrectionTargetKind::sellingTransaction;
    case GoldTransactionHistoryEntryKind::accountMovement:
      // The party is optional: an account movement without one compares unequal to supplier and so
      // counts as a customer payment.
      return entry.partyKind == GoldAccountMovementPartyKind::supplier
                 ? GoldCorrectionTargetKind::supplierPaymentDebit
                 : GoldCorrectionTargetKind::customerPaymentDebit;
    case GoldTransactionHistoryEntryKind::expense:
      return GoldCorrectionTargetKind::expenseTransaction;
    case GoldTransactionHistoryEntryKind::capitalMovement:
      // Leaves the switch for the shared return below, which also gives a value outside the enum a
      // target kind.
      break;
  }
  return GoldCorrectionTargetKind::capitalMovement;
}

bool isTrade(const GoldTransactionHistoryEntry& entry) {
  return entry.kind == GoldTransactionHistoryEntryKind::buying ||
         entry.kind == GoldTransactionHistoryEntryKind::selling;
}

GoldCorrectionRequest correctionRequestFor(const GoldTransactionCorrectionReversalCommand& command,
                                           const GoldTransactionHistoryEntry& entry,
                                           const CorrectionIds& ids) {
  GoldCorrectionRequest request;
  request.correctionId = ids.correctionId();
  request.targetRecordId = entry.id;
  request.targetKind = targetKindOf(entry);
  request.actionKind = command.path == GoldTransactionCorrectionReversalPath::compensatingReversal
                           ? GoldCorrectionActionKind::compensatingReversal
                           : GoldCorrectionActionKind::supersedingRecord;
  request.reason = command.reason;
  request.requestedByUserId = command.operatorUserId;
  request.approvedByUserId = command.approvingUserId;
  request.businessDateText = command.businessDate;
  request.requestedAtText = command.occurredAtText;
  // A trade changes balances even when it names no party; an expense or capital movement does so
  // only when it has one.
  request.changesBalances = isTrade(entry) || entry.partyKind.has_value();
  request.changesStock = isTrade(entry);
  request.changesCash = true;
  request.changesCapital = entry.kind == GoldTransactionHistoryEntryKind::capitalMovement;
  return request;
}

// The side effects the entry posted, one line per surface it touched. A
// line of zero takes the entry's amount; a line still zero is left out.
QList<GoldOriginalSideEffectLine> originalSideEffectsOf(const GoldTransactionHistoryEntry& entry) {
  QList<GoldOriginalSideEffectLine> lines;
  // Each suffix is used once per entry, which keeps the line ids distinct within a plan. A new
  // surface needs a suffix of its own.
  const auto add = [&](const char* suffix, GoldReversalSideEffectKind kind, double amount,
                       const QString& directionLabel) {
    if (amount == 0) amount = entry.amount;
    if (amount == 0) return;
    lines.append(GoldOriginalSideEffectLine{
        .lineId = entry.id + QStringLiteral("::") + QLatin1String(suffix),
        .kind = kind,
        .originalTable = entry.legacyTable,
        .originalRecordId = entry.id,
        .signedAmountText = figureText(amount, GoldOriginalSideEffectLine::kAmountScale),
        .amountScale = GoldOriginalSideEffectLine::kAmountScale,
        .originalDirectionLabel = directionLabel});
  };
  // The cash lines follow the money paid, the others the entry's full amount. An entry of 1000
  // with 250 paid gives ledger lines of 1000 and cash lines of 250; with nothing paid, the cash
  // lines take 1000 too.
  const double cash =
      entry.transferOrPaymentAmount != 0 ? entry.transferOrPaymentAmount : entry.amount;
  add("global-ledger", GoldReversalSideEffectKind::globalLedger, entry.amount,
      entry.workflowName + QStringLiteral(" global ledger impact"));
  // Tests the party and not the kind, so a trade with a party gets these two lines beside its
  // stock line.
  if (entry.partyKind) {
    const QString party = goldAccountMovementPartyKindName(*entry.partyKind);
    add("party-ledger", GoldReversalSideEffectKind::partyLedger, entry.amount,
        party + QStringLiteral(" party ledger impact"));
    add("party-master-balance", GoldReversalSideEffectKind::partyMasterBalance, entry.amount,
        party + QStringLiteral(" balance delta"));
  }
  if (isTrade(entry)) {
    add("stock-movement", GoldReversalSideEffectKind::stockMovement, entry.amount,
        entry.workflowName + QStringLiteral(" stock exposure marker"));
  }
  add("cash-movement", GoldReversalSideEffectKind::cashMovement, cash,
      entry.workflowName + QStringLiteral(" cash exposure marker"));
  add("daily-cash-exposure", GoldReversalSideEffectKind::dailyCashExposure, cash,
      QStringLiteral("daily cash exposure marker"));
  if (entry.kind == GoldTransactionHistoryEntryKind::capitalMovement) {
    add("capital-movement", GoldReversalSideEffectKind::capitalMovement, entry.amount,
        QStringLiteral("capital state/movement impact"));
  }
  return lines;
}

// Keeps the order of the plan's lines. Each value reads as the original amount, an arrow, the
// compensating amount, then the instruction in brackets.
GoldReportRows compensatingRowsOf(const GoldSideEffectReversalPlan& plan) {
  GoldReportRows rows;
  for (const GoldCompensatingSideEffectLine& line : plan.compensatingLines()) {
    rows.push_back({goldReversalSideEffectKindName(line.originalLine.kind),
                    line.originalLine.signedAmountText + QStringLiteral(" -> ") +
                        line.compensatingAmountText + QStringLiteral(" (") + line.instruction +
                        QLatin1Char(')')});
  }
  return rows;
}

}  // namespace

// These names become part of the correction identifiers, so renaming one changes the identifiers
// of the same entry and path.
QString goldTransactionCorrectionReversalPathName(GoldTransactionCorrectionReversalPath path) {
  switch (path) {
    case GoldTransactionCorrectionReversalPath::compensatingReversal:
      return QStringLiteral("compensatingReversal");
    case GoldTransactionCorrectionReversalPath::supersedingCorrection:
      return QStringLiteral("supersedingCorrection");
  }
  return QString::number(static_cast<int>(path));
}

QString goldTransactionCorrectionReversalPathText(GoldTransactionCorrectionReversalPath path) {
  return enumValueText(u"GoldTransactionCorrectionReversalPath",
                       goldTransactionCorrectionReversalPathName(path));
}

// Each run of unsafe characters and dashes shrinks to one dash, and dashes at either end are
// dropped: "--A/ /B_2-" becomes "A-B_2". A text without a safe character gives an empty result.
QString goldCorrectionSafeIdPart(const QString& text) {
  QString safe;
  for (const QChar c : trimText(text)) {
    if (isSafeIdCharacter(c)) {
      if (c != u'-' || !safe.endsWith(u'-')) safe.append(c);
    } else if (!safe.endsWith(u'-')) {
      safe.append(u'-');
    }
  }
  while (safe.startsWith(u'-')) safe.remove(0, 1);
  while (safe.endsWith(u'-')) safe.chop(1);
  return safe;
}

GoldTransactionCorrectionReversalReadModel GoldTransactionCorrectionReversalReadModel::fromEntry(
    const GoldTransactionCorrectionReversalCommand& command,
    const GoldTransactionHistoryEntry& entry, const GoldPermissionDecision& permissionDecision) {
  const CorrectionIds ids{goldCorrectionSafeIdPart(entry.id),
                          goldTransactionCorrectionReversalPathName(command.path)};
  const GoldCorrectionDecision decision =
      GoldAllowedCorrectionRules::evaluate(correctionRequestFor(command, entry, ids));
  // Shared by every refusal, so the caller can't tell a reversed entry from a denied permission or
  // a failed rule.
  const GoldTransactionCorrectionReversalReadModel blocked;
  if (entry.isReversed || permissionDecision.denied() || !decision.allowed()) return blocked;
  try {
    // The original snapshot is tied to the entry's last update and the corrected one to the
    // command's time, so a later update of the entry changes the original text.
    const GoldOriginalRecordAuditEntry auditEntry =
        GoldOriginalRecordAuditRules::createAuditEntry(GoldOriginalRecordAuditRequest{
            .auditId = ids.auditId(),
            .correctionDecision = decision,
            .originalRecordTable = entry.legacyTable,
            .originalRecordId = entry.id,
            .originalSnapshotHash = ids.snapshotHash(QStringLiteral("original"),
                                                     entry.updatedAt.toIsoString(), entry.kind),
            .correctedSnapshotHash =
                ids.snapshotHash(ids.pathName, command.occurredAtText, entry.kind),
            .correctionRecordId = ids.correctionRecordId()});
    // Takes the audit entry as input and so has to follow it.
    const GoldSideEffectReversalPlan plan = GoldSideEffectReversalRules::createPlan(
        command.approvingUserId, auditEntry, command.businessDate, command.occurredAtText,
        command.operatorUserId, originalSideEffectsOf(entry), command.reason, ids.reversalId());
    // Both outcomes let the plan pass: a first use and a repeat of one.
    GoldReversalIdempotencyRules::evaluate(plan);
    return GoldTransactionCorrectionReversalReadModel{.allowed = true,
                                                      .compensatingRows = compensatingRowsOf(plan)};
  } catch (const std::exception&) {
    // A throw from any step above lands here before an allowed model is returned, so no partial
    // rows get out.
    return blocked;
  }
}

}  // namespace velmorant
