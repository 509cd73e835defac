#pragma once

#include <QString>

namespace velmorant::settings_text {

// Replaces every run of characters other than "a" to "z" and "0" to "9" (and
// "A" to "Z" when `keepUpperCase`) by one "_"; nothing else changes, so a
// leading or trailing run leaves a "_".
inline QString replaceRuns(const QString& text, bool keepUpperCase) {
  QString result;
  result.reserve(text.size());
  bool inRun = false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool kept = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                      (keepUpperCase && u >= u'A' && u <= u'Z');
    if (kept) {
      result.append(c);
      inRun = false;
    } else if (!inRun) {
      result.append(QLatin1Char('_'));
      inRun = true;
    }
  }
  return result;
}

}  // namespace velmorant::settings_text
