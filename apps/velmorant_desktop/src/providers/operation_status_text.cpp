#include "providers/operation_status_text.h"

namespace velmorant {

QString operationFailureText(const QString& label, const QString& errorText) {
  return label + QStringLiteral(" failed: ") + errorText;
}

QString operationFailureText(const QString& label) {
  return label + QStringLiteral(" failed: Unknown error");
}

}  // namespace velmorant
