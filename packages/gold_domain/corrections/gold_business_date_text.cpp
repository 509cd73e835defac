/*
 * Checks the shape of a date text position by position, so "2024-13-45" passes while "2024-1-05"
 * already fails on its length.
 */
#include "gold_domain/corrections/gold_business_date_text.h"

namespace velmorant {

bool isGoldBusinessDateText(QStringView text) {
  if (text.size() != 10) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (i == 4 || i == 7) {
      if (c != u'-') return false;
    } else if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return true;
}

}  // namespace velmorant
