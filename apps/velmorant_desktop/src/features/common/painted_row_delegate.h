#pragma once

#include "features/common/painted_row_list.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QRect>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace velmorant {

// What the delegates of the painted row lists share, over the type of the
// rows' parts: the rows' width, the keyboard focus on one part of the
// current row, the pointer's hovered and pressed parts (editorEvent) and the
// parts' tooltips (helpEvent). A delegate says where its parts lie
// (pointedPart), which of them can be clicked now (isPartActive), what a
// part's tooltip reads (tipFor) and reports a clicked part
// (reportActivated).
template <class Part>
class PaintedRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The width every row card gets (the list's width less its scroll bar).
  int rowWidth() const { return m_rowWidth; }
  void setRowWidth(int width) { m_rowWidth = std::max(1, width); }
  // The height of a row item (its card and the gap under it) at a width.
  virtual int itemHeightFor(int rowWidth) const = 0;

  // The action of the current row that has the keyboard focus (none: the
  // row itself).
  Part focusedPart() const { return m_focusedPart; }
  void setFocusedPart(Part part) { m_focusedPart = part; }

  // Forgets the hovered and pressed parts (the pointer left the list).
  void clearPointer() { m_pointer.clear(); }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {m_rowWidth, itemHeightFor(m_rowWidth)};
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event == nullptr || view == nullptr || !index.isValid()) return false;
    if (event->type() != QEvent::ToolTip) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const auto [tip, rect] = tipFor(option, index, pointedPart(option.rect, event->pos()));
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
      return false;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), rect);
    return true;
  }

 protected:
  // The part under a point of the item rectangle of a row.
  virtual Part pointedPart(const QRect& itemRect, const QPoint& point) const = 0;
  // Whether a part of the row at `index` can be clicked now.
  virtual bool isPartActive(const QModelIndex& index, Part part) const = 0;
  // The tooltip of a part of a row and where the part lies (an empty text:
  // none).
  virtual std::pair<QString, QRect> tipFor(const QStyleOptionViewItem& option,
                                           const QModelIndex& index, Part part) const = 0;
  // A released click on a part that can be clicked.
  virtual void reportActivated(const QModelIndex& index, Part part) = 0;

  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    return m_pointer.handle(
        event, option, index,
        [&](const QPoint& point) { return pointedPart(option.rect, point); },
        [&](Part part) { return isPartActive(index, part); },
        [&](Part part) { reportActivated(index, part); });
  }

  const PaintedRowPointer<Part>& pointer() const { return m_pointer; }

 private:
  int m_rowWidth = 1000;
  Part m_focusedPart = Part::none;
  PaintedRowPointer<Part> m_pointer;
};

}  // namespace velmorant
