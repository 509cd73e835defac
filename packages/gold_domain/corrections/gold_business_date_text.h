#pragma once

#include <QStringView>

namespace velmorant {

// Whether the text is exactly a business date: four digits, "-", two digits,
// "-", two digits (ASCII digits; the calendar is not checked). Callers trim.
bool isGoldBusinessDateText(QStringView text);

}  // namespace velmorant
