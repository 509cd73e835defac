#pragma once

// The expenses tab (the expense register) and the capital tab (capital
// control) of the gold page: one body in two modes, and a third that shows
// both parts, expenses first. It shows what the page reads for it, the save
// permissions and a side summary, and opens the dialogs of
// gold_money_dialogs.h; it keeps nothing between rebuilds.

#include <QWidget>

namespace velmorant {

class GoldTabContext;

enum class GoldExpenseCapitalViewMode { combined, expenses, capital };

inline bool showsExpensePart(GoldExpenseCapitalViewMode mode) {
  return mode != GoldExpenseCapitalViewMode::capital;
}
inline bool showsCapitalPart(GoldExpenseCapitalViewMode mode) {
  return mode != GoldExpenseCapitalViewMode::expenses;
}

// The body of tab 6 (expenses) or 7 (capital). Each of the controller's
// reads it needs is made once per build; the capital reads only with the
// capital part, the expense reads only with the expense part.
QWidget* buildGoldExpenseCapitalTab(GoldTabContext& context, GoldExpenseCapitalViewMode mode);

}  // namespace velmorant
