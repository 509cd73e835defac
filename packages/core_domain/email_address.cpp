#include "core_domain/email_address.h"

#include <QRegularExpression>

namespace velmorant {

bool isWellFormedEmailAddress(const QString& text) {
  static const QRegularExpression shape(
      QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
  return shape.match(text).hasMatch();
}

}  // namespace velmorant
