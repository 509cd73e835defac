#include "providers/operation_status_text.h"

#include "core_domain/errors.h"

namespace velmorant {

QString operationFailureText(const QString& label, const std::exception& error) {
  return label + QStringLiteral(" failed: ") + errorPlainText(error);
}

QString operationFailureText(const QString& label) {
  return label + QStringLiteral(" failed: Unknown error");
}

}  // namespace velmorant
