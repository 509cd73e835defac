#pragma once

#include <QString>

namespace velmorant {

// The part an output of the earlier system plays.
enum class GoldReceiptReportOutputRole {
  report,
  receipt,
  reprint,
  sharedLayout,
  navigation,
  auditOnly
};

// "report", "receipt", "reprint", "sharedLayout", "navigation", "auditOnly".
QString goldReceiptReportOutputRoleName(GoldReceiptReportOutputRole role);

// The role of a legacy catalogue token, trimmed and upper-cased: "REPORT",
// "RECEIPT", "REPRINT", "SHARED_LAYOUT", "NAVIGATION"; anything else, the
// empty text included, is `auditOnly`.
GoldReceiptReportOutputRole goldReceiptReportOutputRoleFromLegacyToken(const QString& token);

}  // namespace velmorant
