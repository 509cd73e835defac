#pragma once

#include <QRgb>
#include <QString>

namespace velmorant {

// A colour as a style sheet writes it: "#" and six lower-case hexadecimal
// digits for red, green and blue (the alpha is left out).
inline QString styleSheetColor(QRgb color) {
  return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

}  // namespace velmorant
