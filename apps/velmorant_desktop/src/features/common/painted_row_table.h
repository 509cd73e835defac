#pragma once

#include "features/common/painted_row_list.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QWidget;

namespace velmorant {

// ---- Models ---------------------------------------------------------------

// True when `a` and `b` hold records of the same ids in the same order.
template <class A, class B>
bool sameRowIds(const A& a, const B& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](const auto& x, const auto& y) { return x.id == y.id; });
}

// The first and the last of the rows 0 to count - 1 for which `changed(row)`
// holds; none when it holds for none.
template <class Changed>
std::optional<std::pair<int, int>> changedRowSpan(std::size_t count, const Changed& changed) {
  std::optional<std::pair<int, int>> span;
  for (std::size_t row = 0; row < count; ++row) {
    if (!changed(row)) continue;
    if (!span) span = std::pair{static_cast<int>(row), static_cast<int>(row)};
    span->second = static_cast<int>(row);
  }
  return span;
}

// Fills `rowById` with the row of every record of `rows` by its id.
template <class Rows>
void fillRowsById(QHash<QString, int>& rowById, const Rows& rows) {
  rowById.clear();
  rowById.reserve(static_cast<qsizetype>(rows.size()));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rowById.insert(rows[row].id, static_cast<int>(row));
  }
}

// Whether `id` is the selected one.
inline bool isSelectedRowId(const std::optional<QString>& selectedId, const QString& id) {
  return selectedId && *selectedId == id;
}

// ---- List view ------------------------------------------------------------

// What the keys do in a list of painted rows.
struct PaintedRowKeys {
  // Left (-1) and Right (1): the focus moves over the current row's actions.
  // Unset: the list's own handling.
  std::function<void(int step)> moveFocus{};
  // Enter and Space.
  std::function<void()> activate{};
  // Run when Up, Down, Page Up/Down, Home or End reached another row.
  std::function<void()> rowReached{};
  // Run as the list takes the keyboard focus, before it shows it.
  std::function<void()> focusIn{};
};

// The list view of painted rows, its keys handed to `keys`.
class PaintedRowListView : public QListView {
 public:
  PaintedRowListView(PaintedRowKeys keys, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  PaintedRowKeys m_keys;
};

// ---- Rows and their parts -------------------------------------------------

// The width the rows of `view` get.
int paintedRowListWidth(const QListView& view);

// Gives the rows of `view` their width (the list's, less room for the scroll
// bar, always kept so the bar coming and going never changes the rows'
// form) and lays the items out again when it or the rows' height changed.
template <class Delegate>
void updatePaintedRowWidth(QListView& view, Delegate& delegate, int& itemHeight) {
  const int width = paintedRowListWidth(view);
  const int height = delegate.itemHeightFor(width);
  if (width == delegate.rowWidth() && height == itemHeight) return;
  delegate.setRowWidth(width);
  itemHeight = height;
  view.doItemsLayout();
}

// What a table of painted rows watches on its list: a resize of the list
// gives the rows their width again (`resized`); the pointer leaving the
// rows forgets the hovered part.
template <class Delegate, class Resized>
void watchPaintedRowEvent(QListView& view, Delegate& delegate, QObject* watched, QEvent* event,
                          const Resized& resized) {
  if (watched == &view && event->type() == QEvent::Resize) {
    resized();
  } else if (watched == view.viewport() && event->type() == QEvent::Leave) {
    delegate.clearPointer();
    view.viewport()->unsetCursor();
    view.viewport()->update();
  }
}

// Moves the keyboard focus of the current row `step` places along its
// actions (`order`: each with whether it can take the focus now).
template <class Delegate, class Part, std::size_t N>
void moveFocusedRowPart(QListView& view, Delegate& delegate,
                        const std::array<std::pair<Part, bool>, N>& order, int step) {
  const QModelIndex current = view.currentIndex();
  if (const auto next = nextFocusablePart(order, delegate.focusedPart(), step)) {
    delegate.setFocusedPart(*next);
    view.update(current);
  }
}

// Enter or Space on the current row: the focused action when it can be run
// now (`orderOf(current)` tells, asked only then), the row itself (`card`)
// when no action has the focus. `activate(index, part)` runs it.
template <class Delegate, class Part, class OrderOf, class Activate>
void activateFocusedRowPart(QListView& view, const Delegate& delegate, Part card,
                            const OrderOf& orderOf, const Activate& activate) {
  const QModelIndex current = view.currentIndex();
  if (!current.isValid()) return;
  const Part part = delegate.focusedPart();
  if (part == Part::none) {
    activate(current, card);
    return;
  }
  bool enabled = true;
  for (const auto& [candidate, canFocus] : orderOf(current)) {
    if (candidate == part) enabled = canFocus;
  }
  if (enabled) activate(current, part);
}

// The rectangle of a part of the row at `row` in the list's viewport,
// after scrolling the row into sight (`rectIn(itemRect)` finds the part in
// the row's item rectangle); none when the row or the part is not there.
template <class RectIn>
std::optional<QRect> paintedRowPartRect(QListView& view, int row, bool showsEmptyState,
                                        const RectIn& rectIn) {
  if (row < 0 || showsEmptyState) return std::nullopt;
  const QModelIndex index = view.model()->index(row, 0);
  view.scrollTo(index, QAbstractItemView::EnsureVisible);
  const QRect rect = rectIn(view.visualRect(index));
  if (!rect.isValid()) return std::nullopt;
  return rect;
}

// ---- Empty state ----------------------------------------------------------

// How the centred empty state of a painted row list looks.
struct PaintedRowEmptyLook {
  QString objectName;
  QString icon;
  int iconTileSize = 44;
  int iconTileRadius = 12;
  int iconSize = 22;
  int iconGap = 10;
  QString title;
  QString titleName;
  QString message;
  QString messageName;
};

// Lays out `empty` as the empty state of a painted row list: the icon in
// its soft green tile, the title and the hint under it (two lines at
// most), centred.
void layOutPaintedRowEmptyState(QWidget* empty, const PaintedRowEmptyLook& look);

}  // namespace velmorant
