#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QString>
#include <QStyleOptionViewItem>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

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
void clearFocusedPartOnRowChange(QListView& view, Delegate& delegate, Part none, QObject* context) {
  QObject::connect(
      view.selectionModel(), &QItemSelectionModel::currentChanged, context,
      [&view, &delegate, none](const QModelIndex& current, const QModelIndex& previous) {
        delegate.setFocusedPart(none);
        if (previous.isValid()) view.update(previous);
        if (current.isValid()) view.update(current);
      });
}

// The part the keyboard focus moves to from `focused`, `step` places along
// `order` (each part with whether it can take the focus now), skipping the
// parts that cannot; none when no part that can lies that way.
template <class Part, std::size_t N>
std::optional<Part> nextFocusablePart(const std::array<std::pair<Part, bool>, N>& order,
                                      Part focused, int step) {
  int at = 0;
  for (int i = 0; i < static_cast<int>(N); ++i) {
    if (order[static_cast<std::size_t>(i)].first == focused) at = i;
  }
  for (int i = at + step; i >= 0 && i < static_cast<int>(N); i += step) {
    if (order[static_cast<std::size_t>(i)].second) return order[static_cast<std::size_t>(i)].first;
  }
  return std::nullopt;
}

// What the pointer does over the rows a delegate paints: which part of which
// row it is over and which it pressed. The delegate hands it its mouse
// events (handle) and asks it while painting.
template <class Part>
class PaintedRowPointer {
 public:
  bool isOverRow(const QModelIndex& index) const { return m_hoveredIndex == index; }
  bool isOver(const QModelIndex& index, Part part) const {
    return m_hoveredIndex == index && m_hoveredPart == part;
  }
  bool isDown(const QModelIndex& index, Part part) const {
    return m_pressedIndex == index && m_pressedPart == part;
  }
  // Forgets the hovered and pressed parts (the pointer left the list).
  void clear() {
    m_hoveredIndex = QPersistentModelIndex();
    m_hoveredPart = Part::none;
    m_pressedIndex = QPersistentModelIndex();
    m_pressedPart = Part::none;
  }

  // A mouse event of the row at `index`, as the delegate's editorEvent gets
  // it, and what editorEvent returns. `partAt(point)` is the part under a
  // point of the item, `isActive(part)` whether the part can be clicked now
  // and `activate(part)` clicks it: a left press and release over the same
  // part of the same row. A move repaints the rows whose hovered part
  // changed and shows a pointing hand over a part that can be clicked; a
  // double click is taken and does nothing more.
  template <class PartAt, class IsActive, class Activate>
  bool handle(QEvent* event, const QStyleOptionViewItem& option, const QModelIndex& index,
              const PartAt& partAt, const IsActive& isActive, const Activate& activate) {
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    const auto repaintRow = [view](const QModelIndex& row) {
      if (view != nullptr && row.isValid()) view->viewport()->update(view->visualRect(row));
    };
    switch (event->type()) {
      case QEvent::MouseMove: {
        const Part part = partAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (QModelIndex(m_hoveredIndex) != index || m_hoveredPart != part) {
          const QModelIndex previous = m_hoveredIndex;
          m_hoveredIndex = index;
          m_hoveredPart = part;
          repaintRow(previous);
          repaintRow(index);
        }
        if (view != nullptr) {
          const bool clickable = part != Part::none && isActive(part);
          view->viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        return false;
      }
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        m_pressedIndex = index;
        m_pressedPart = partAt(mouse->position().toPoint());
        repaintRow(index);
        return false;
      }
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const Part part = partAt(mouse->position().toPoint());
        const bool same = QModelIndex(m_pressedIndex) == index && m_pressedPart == part;
        m_pressedIndex = QPersistentModelIndex();
        m_pressedPart = Part::none;
        repaintRow(index);
        if (!same || part == Part::none) return false;
        if (isActive(part)) activate(part);
        return true;
      }
      case QEvent::MouseButtonDblClick:
        return true;
      default:
        return false;
    }
  }

 private:
  QPersistentModelIndex m_hoveredIndex;
  Part m_hoveredPart = Part::none;
  QPersistentModelIndex m_pressedIndex;
  Part m_pressedPart = Part::none;
};

// The width `text` takes in `font`, rounded up to whole pixels.
int paintedRowTextWidth(const QFont& font, const QString& text);

// The keyboard focus ring of a painted row or of a part of it: a 2-pixel
// brand-green rounded outline just inside `box`.
void drawPaintedRowFocusRing(QPainter& painter, const QRect& box, double radius);

}  // namespace velmorant
