/*
 * Places layout items in wrapping rows. One routine, arrange(), both measures and places:
 * heightForWidth() runs it without touching the items and setGeometry() runs it for real, so the
 * height a parent reserves matches the rows that are drawn. The layout owns the items in m_items
 * and deletes them with itself.
 */
#include "design_system/layout/flow_layout.h"

#include <QWidget>

namespace velmorant {

FlowLayout::FlowLayout(int horizontalGap, int verticalGap, QWidget* parent)
    : QLayout(parent), m_horizontalGap(horizontalGap), m_verticalGap(verticalGap) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

int FlowLayout::count() const { return static_cast<int>(m_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  // The largest single item is enough, since rows can wrap down to one item each.
  for (const QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One row of everything: the width the items would like side by side.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    // The gap is added only once something precedes the item, so widths 50 and 30 with gap 8 give
    // 88.
    if (width > 0) width += m_horizontalGap;
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QMargins margins = contentsMargins();
  const QRect area = rect.marginsRemoved(margins);
  const int rowWidth = std::max(1, area.width());
  struct Placed {
    QLayoutItem* item;
    QRect geometry;
  };
  // A row is collected first and placed by finishRow(), because the height that items are aligned
  // in is known only when the row is complete.
  QList<Placed> row;
  int y = area.y();
  int rowHeight = 0;
  const auto finishRow = [&] {
    for (const Placed& placed : row) {
      QRect geometry = placed.geometry;
      if (m_rowAlignment & Qt::AlignVCenter) {
        geometry.moveTop(y + (rowHeight - geometry.height()) / 2);
      } else if (m_rowAlignment & Qt::AlignBottom) {
        geometry.moveTop(y + rowHeight - geometry.height());
      }
      if (apply) placed.item->setGeometry(geometry);
    }
    row.clear();
  };
  int x = area.x();
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    QSize size = item->sizeHint().boundedTo(item->maximumSize());
    size.setWidth(std::min(size.width(), rowWidth));
    // Asked after the width was limited to the row, since a narrower item may need more height.
    if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(size.width()));
    // The first item of a row never wraps, so no empty row arises. With width 100, gap 8 and two
    // items of 60 x 20, the second would end at 128 and starts a new row.
    if (!row.isEmpty() && x + m_horizontalGap + size.width() > area.x() + rowWidth) {
      finishRow();
      x = area.x();
      y += rowHeight + m_verticalGap;
      rowHeight = 0;
    }
    if (!row.isEmpty()) x += m_horizontalGap;
    row.append({item, QRect(QPoint(x, y), size)});
    x += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
  finishRow();
  // The y of the rectangle is taken off again, which leaves a height that includes both margins.
  // Two rows of 20 with gap 4 and no margins give 44; without items only the margins remain.
  return y + rowHeight - rect.y() + margins.bottom();
}

}  // namespace velmorant
