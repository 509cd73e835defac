#pragma once

#include <QItemSelectionModel>
#include <QListView>
#include <QString>

class QBoxLayout;
class QFont;
class QPainter;
class QRect;
class QStackedLayout;

namespace velmorant {

// The look and behaviour shared by the lists whose rows a delegate paints
// (stock, receipts): rows of one height, no selection or editing (the
// delegate tracks its own parts), per-pixel scrolling in 32-pixel steps, no
// horizontal scroll bar, keyboard focus, mouse tracking for hovered parts
// and the card surface behind the rows.
void setUpPaintedRowList(QListView& view, const QString& accessibleName);

// Adds the column titles of a painted row list to `column`: as wide as the
// rows, which keep room for the list's scroll bar, so each title stands
// over its column.
void addPaintedRowHeader(QBoxLayout& column, QWidget* header);

// Adds a painted row list and its empty state to `column` as one stack
// taking the rest of its height, the list shown first.
QStackedLayout* addPaintedRowBody(QBoxLayout& column, QWidget* list, QWidget* empty);

// A new current row starts with none of its parts focused (`none`); the row
// left and the row reached repaint.
template <class Delegate, class Part>
void clearFocusedPartOnRowChange(QListView& view, Delegate& delegate, Part none,
                                 QObject* context) {
  QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, context,
                   [&view, &delegate, none](const QModelIndex& current,
                                            const QModelIndex& previous) {
                     delegate.setFocusedPart(none);
                     if (previous.isValid()) view.update(previous);
                     if (current.isValid()) view.update(current);
                   });
}

// The width `text` takes in `font`, rounded up to whole pixels.
int paintedRowTextWidth(const QFont& font, const QString& text);

// The keyboard focus ring of a painted row or of a part of it: a 2-pixel
// brand-green rounded outline just inside `box`.
void drawPaintedRowFocusRing(QPainter& painter, const QRect& box, double radius);

}  // namespace velmorant
