/*
 * Turns a stored operator id into display text by testing its lower-case form against known
 * prefixes, and falls back on its length.
 */
#include "features/common/friendly_operator_label.h"

#include "core_domain/text_utils.h"

namespace velmorant {

QString friendlyOperatorLabel(const QString& operatorId) {
  const QString trimmed = trimText(operatorId);
  const QString lower = trimmed.toLower();
  const QString generic = QStringLiteral("Velmorant operator");
  if (lower.isEmpty()) return generic;
  if (lower.startsWith(QStringLiteral("owner_"))) return QStringLiteral("Owner");
  if (lower.startsWith(QStringLiteral("admin_"))) return QStringLiteral("Store admin");
  if (lower.startsWith(QStringLiteral("cashier_"))) return QStringLiteral("Cashier");
  if (lower.startsWith(QStringLiteral("local_device_")) || lower.startsWith(QStringLiteral("device_"))) {
    return QStringLiteral("Velmorant device");
  }
  // Matched anywhere in the id and ahead of the length rule, so a short id holding this marker is
  // not shown raw.
  if (lower.contains(QStringLiteral("offline_first"))) return generic;
  if (trimmed.size() <= 24) return trimmed;
  return generic;
}

}  // namespace velmorant
