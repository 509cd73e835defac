/*
 * Places items in lines of equal width, with the number per line given by the caller's function.
 * One routine, `arrange`, both measures and places, so the height reported to Qt matches the
 * geometry set later. Empty items, such as hidden widgets, take no place there, and the ones after
 * them move up.
 */
#include "features/common/equal_wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace velmorant {
namespace {

// The height an item takes at a width, within its own limits.
int equalWrapItemHeight(QLayoutItem* item, int width) {
  const int wanted =
      item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
  // std::clamp needs a low bound no greater than the high one, so a maximum below the minimum is
  // raised to it.
  return std::clamp(wanted, item->minimumSize().height(),
                    std::max(item->minimumSize().height(), item->maximumSize().height()));
}

}  // namespace

EqualWrapLayout::EqualWrapLayout(PerLine perLine, int gap, QWidget* parent)
    : QLayout(parent), m_perLine(std::move(perLine)), m_gap(gap) {
  setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass has to free its own items; the widgets they hold are not deleted with them.
EqualWrapLayout::~EqualWrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

// At least 1, as `itemWidthFor` divides by this and `arrange` steps by it: 0 would crash the one
// and loop forever in the other.
int EqualWrapLayout::itemsPerLineFor(int width) const { return std::max(1, m_perLine(width)); }

// Width 1000 with 3 per line and a gap of 16 gives (1000 - 32) / 3 = 322; the 2 pixels left over
// stay free at the right.
int EqualWrapLayout::itemWidthFor(int width) const {
  const int perLine = itemsPerLineFor(width);
  return std::max(0, (width - (perLine - 1) * m_gap) / perLine);
}

void EqualWrapLayout::addItem(QLayoutItem* item) { m_items.append(item); }
int EqualWrapLayout::count() const { return static_cast<int>(m_items.size()); }
// Gives null past the end, which is how Qt knows that it has seen the last item.
QLayoutItem* EqualWrapLayout::itemAt(int index) const { return m_items.value(index); }
QLayoutItem* EqualWrapLayout::takeAt(int index) {
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations EqualWrapLayout::expandingDirections() const { return Qt::Horizontal; }
bool EqualWrapLayout::hasHeightForWidth() const { return true; }

int EqualWrapLayout::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() +
         margins.bottom();
}

QSize EqualWrapLayout::minimumSize() const {
  const QMargins margins = contentsMargins();
  return {margins.left() + margins.right(), heightForWidth(0)};
}

QSize EqualWrapLayout::sizeHint() const {
  // Every item at its own width on one line.
  int width = 0;
  for (const QLayoutItem* item : m_items) width += item->sizeHint().width();
  width += std::max<qsizetype>(0, m_items.size() - 1) * m_gap;
  const QMargins margins = contentsMargins();
  width += margins.left() + margins.right();
  return {width, heightForWidth(width)};
}

void EqualWrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect.marginsRemoved(contentsMargins()), true);
}

int EqualWrapLayout::arrange(const QRect& rect, bool apply) const {
  QList<QLayoutItem*> shown;
  for (QLayoutItem* item : m_items) {
    if (!item->isEmpty()) shown.append(item);
  }
  if (shown.isEmpty()) return 0;
  const int perLine = itemsPerLineFor(rect.width());
  const int itemWidth = itemWidthFor(rect.width());
  int top = rect.top();
  // Five items at 2 per line start lines at 0, 2 and 4; the last line's single item keeps the
  // common width.
  for (qsizetype first = 0; first < shown.size(); first += perLine) {
    const qsizetype end = std::min<qsizetype>(first + perLine, shown.size());
    int lineHeight = 0;
    for (qsizetype i = first; i < end; ++i) {
      lineHeight = std::max(lineHeight, equalWrapItemHeight(shown[i], itemWidth));
    }
    if (apply) {
      for (qsizetype i = first; i < end; ++i) {
        const int column = static_cast<int>(i - first);
        shown[i]->setGeometry(
            QRect(rect.left() + column * (itemWidth + m_gap), top, itemWidth, lineHeight));
      }
    }
    // The gap goes between lines only: heights 40 and 60 with a gap of 16 add up to 116.
    top += lineHeight + (end < shown.size() ? m_gap : 0);
  }
  return top - rect.top();
}

}  // namespace velmorant
