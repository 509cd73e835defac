#pragma once

#include <QValidator>

namespace velmorant {

// The PIN fields' filter: only the ten ASCII digits get in, as on the sign-in
// keypad, four at most. Anything else typed or pasted is left out ("٣" is
// a digit to Unicode, not to a PIN).
class AsciiPinValidator : public QValidator {
  Q_OBJECT

 public:
  explicit AsciiPinValidator(int maxDigits, QObject* parent = nullptr);
  State validate(QString& input, int& position) const override;

 private:
  int m_maxDigits;
};

}  // namespace velmorant
