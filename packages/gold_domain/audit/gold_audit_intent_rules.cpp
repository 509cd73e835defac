#include "gold_domain/audit/gold_audit_intent_rules.h"

#include "core_domain/errors.h"
#include "core_domain/text_utils.h"
#include "gold_domain/corrections/gold_business_date_text.h"

#include <QStringList>

#include <utility>

namespace velmorant {

namespace {

constexpr qsizetype businessDateLength = 10;

void checkPermission(const GoldPermissionDecision& decision,
                     GoldProtectedOperation requiredOperation) {
  if (decision.kind() != GoldPermissionDecisionKind::allowed) {
    throw StateError("V3G-02 cannot emit audit intent for denied permission decision " +
                     goldPermissionDecisionKindName(decision.kind()) + ".");
  }
  const GoldProtectedOperation operation = decision.context().operation;
  if (operation != requiredOperation) {
    throw StateError(
        "V3G-02 expected permission operation " +
        enumValueText(u"GoldProtectedOperation", goldProtectedOperationName(requiredOperation)) +
        " but received " +
        enumValueText(u"GoldProtectedOperation", goldProtectedOperationName(operation)) + ".");
  }
}

void checkSource(const GoldAuditIntentSource& source) {
  const std::pair<const char*, const QString*> requiredTexts[] = {
      {"targetRecordId", &source.targetRecordId},   {"contractTable", &source.contractTable},
      {"legacyTable", &source.legacyTable},         {"sourceForm", &source.sourceForm},
      {"sourceProcedure", &source.sourceProcedure}, {"businessDateText", &source.businessDateText},
      {"requestedAtText", &source.requestedAtText}, {"payloadHashText", &source.payloadHashText},
  };
  for (const auto& [name, value] : requiredTexts) {
    if (isBlank(*value)) {
      throw StateError("V3G-02 audit intent field " + QString::fromUtf8(name) + " is required.");
    }
  }
  if (!isGoldBusinessDateText(source.businessDateText)) {
    throw StateError("V3G-02 businessDateText must be YYYY-MM-DD.");
  }
  if (source.expectedSideEffectSurfaces.isEmpty()) {
    throw StateError("V3G-02 requires at least one expected side-effect surface label.");
  }
}

}  // namespace

QString GoldAuditIntentRules::deriveBusinessDateText(const QString& dateTimeText) {
  const QString trimmed = trimText(dateTimeText);
  if (isGoldBusinessDateText(trimmed)) return trimmed;
  if (trimmed.size() >= businessDateLength) {
    const QString head = trimmed.first(businessDateLength);
    if (isGoldBusinessDateText(head)) return head;
  }
  throw StateError("V3G-02 cannot derive YYYY-MM-DD business date from " + dateTimeText + ".");
}

GoldAuditIntent GoldAuditIntentRules::emitFromSource(
    GoldAuditIntentAction action, GoldProtectedOperation requiredOperation,
    const GoldPermissionDecision& permissionDecision, GoldAuditIntentSource source) {
  checkPermission(permissionDecision, requiredOperation);
  checkSource(source);
  const QString auditIntentId =
      QStringList{
          QStringLiteral("V3G02"),
          goldProtectedOperationName(permissionDecision.context().operation),
          goldAuditIntentActionName(action),
          permissionDecision.subject().actorUserId,
          goldAuditIntentTargetKindName(source.targetKind),
          source.targetRecordId,
          source.payloadHashText,
      }
          .join(u':');
  return GoldAuditIntent(auditIntentId, permissionDecision, action, std::move(source));
}

GoldAuditIntent GoldAuditIntentRules::emitForReceiptReprint(
    const QString& payloadHashText, const GoldPermissionDecision& permissionDecision,
    const QString& requestedAtText, const QString& targetRecordId) {
  QString businessDateText = deriveBusinessDateText(permissionDecision.context().businessDateText);
  return emitFromSource(GoldAuditIntentAction::receiptReprintRequested,
                        GoldProtectedOperation::reprintReceipt, permissionDecision,
                        GoldAuditIntentSource{
                            .targetKind = GoldAuditIntentTargetKind::receiptReprint,
                            .targetRecordId = targetRecordId,
                            .contractTable = QStringLiteral("gold_receipt_reprint_requests"),
                            .legacyTable = QStringLiteral("VB6_report_or_receipt_surface"),
                            .sourceForm = QStringLiteral("Phase3IReportReceiptSurface"),
                            .sourceProcedure = QStringLiteral("Reprint"),
                            .businessDateText = std::move(businessDateText),
                            .requestedAtText = requestedAtText,
                            .payloadHashText = payloadHashText,
                            .expectedSideEffectSurfaces = {QStringLiteral("reprint_audit_only")},
                            .legacySourceCode = std::nullopt,
                            .legacyReferenceNo = std::nullopt,
                        });
}

}  // namespace velmorant
