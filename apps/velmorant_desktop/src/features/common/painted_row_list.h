#pragma once

#include <QString>

class QListView;

namespace velmorant {

// The look and behaviour shared by the lists whose rows a delegate paints
// (stock, receipts): rows of one height, no selection or editing (the
// delegate tracks its own parts), per-pixel scrolling in 32-pixel steps, no
// horizontal scroll bar, keyboard focus, mouse tracking for hovered parts
// and the card surface behind the rows.
void setUpPaintedRowList(QListView& view, const QString& accessibleName);

}  // namespace velmorant
