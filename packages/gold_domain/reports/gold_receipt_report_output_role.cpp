/*
 * Converts roles to names and legacy tokens to roles. The two spellings differ, so a name does not
 * always read back: "sharedLayout" upper-cases to "SHAREDLAYOUT", lacks the underscore and yields
 * auditOnly.
 */
#include "gold_domain/reports/gold_receipt_report_output_role.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString goldReceiptReportOutputRoleName(GoldReceiptReportOutputRole role) {
  switch (role) {
    case GoldReceiptReportOutputRole::report:
      return QStringLiteral("report");
    case GoldReceiptReportOutputRole::receipt:
      return QStringLiteral("receipt");
    case GoldReceiptReportOutputRole::reprint:
      return QStringLiteral("reprint");
    case GoldReceiptReportOutputRole::sharedLayout:
      return QStringLiteral("sharedLayout");
    case GoldReceiptReportOutputRole::navigation:
      return QStringLiteral("navigation");
    case GoldReceiptReportOutputRole::auditOnly:
      return QStringLiteral("auditOnly");
  }
  // Reached only by a value outside the enum, which gives a null QString.
  return {};
}

GoldReceiptReportOutputRole goldReceiptReportOutputRoleFromLegacyToken(const QString& token) {
  // Normalizing once lets " receipt " match "RECEIPT" below.
  const QString normalized = trimText(token).toUpper();
  if (normalized == QLatin1String("REPORT")) return GoldReceiptReportOutputRole::report;
  if (normalized == QLatin1String("RECEIPT")) return GoldReceiptReportOutputRole::receipt;
  if (normalized == QLatin1String("REPRINT")) return GoldReceiptReportOutputRole::reprint;
  if (normalized == QLatin1String("SHARED_LAYOUT"))
    return GoldReceiptReportOutputRole::sharedLayout;
  if (normalized == QLatin1String("NAVIGATION")) return GoldReceiptReportOutputRole::navigation;
  // No error is raised, so a caller cannot tell an unknown token from one meant as audit only.
  return GoldReceiptReportOutputRole::auditOnly;
}

}  // namespace velmorant
