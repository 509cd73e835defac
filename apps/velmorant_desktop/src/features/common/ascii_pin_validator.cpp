#include "features/common/ascii_pin_validator.h"

namespace velmorant {

AsciiPinValidator::AsciiPinValidator(int maxDigits, QObject* parent)
    : QValidator(parent), m_maxDigits(maxDigits) {}

// Rewrites the input instead of rejecting it, so even an empty or short PIN is Acceptable. With
// "1a23" and the cursor at 2, the text becomes "123" and the cursor 1.
QValidator::State AsciiPinValidator::validate(QString& input, int& position) const {
  QString digits;
  int kept = 0;
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QChar c = input.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9') || digits.size() >= m_maxDigits) continue;
    digits.append(c);
    if (i < position) ++kept;
  }
  input = digits;
  position = kept;
  return Acceptable;
}

}  // namespace velmorant
