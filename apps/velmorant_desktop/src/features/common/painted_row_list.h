#pragma once

#include <QString>

class QFont;
class QListView;
class QPainter;
class QRect;

namespace velmorant {

// The look and behaviour shared by the lists whose rows a delegate paints
// (stock, receipts): rows of one height, no selection or editing (the
// delegate tracks its own parts), per-pixel scrolling in 32-pixel steps, no
// horizontal scroll bar, keyboard focus, mouse tracking for hovered parts
// and the card surface behind the rows.
void setUpPaintedRowList(QListView& view, const QString& accessibleName);

// The width `text` takes in `font`, rounded up to whole pixels.
int paintedRowTextWidth(const QFont& font, const QString& text);

// The keyboard focus ring of a painted row or of a part of it: a 2-pixel
// brand-green rounded outline just inside `box`.
void drawPaintedRowFocusRing(QPainter& painter, const QRect& box, double radius);

}  // namespace velmorant
