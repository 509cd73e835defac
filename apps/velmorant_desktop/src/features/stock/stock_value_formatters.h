#pragma once

#include <QString>

namespace velmorant {

// A button colour as the counter stores it: trimmed, one leading "#"
// dropped, then "#" and the rest in upper case (" e8f5e9 " gives
// "#E8F5E9"). A blank text gives an empty text. It does not check the
// digits; stockIsValidHexColor does.
QString stockNormalizeHexColor(const QString& text);

// Whether a button colour text is six hex digits of either case after
// trimming and dropping one leading "#".
bool stockIsValidHexColor(const QString& text);

}  // namespace velmorant
