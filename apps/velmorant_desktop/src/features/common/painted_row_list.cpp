/*
 * Sets up list views whose rows a delegate draws, places their header and empty state, and offers
 * two helpers for the drawing itself. The functions keep no state, and switching the stack between
 * list and empty state is left to the caller.
 */
#include "features/common/painted_row_list.h"

#include "design_system/tokens/app_colors.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>

#include <cmath>

namespace velmorant {

void setUpPaintedRowList(QListView& view, const QString& accessibleName) {
  // Lets the view measure one row and use its size for the rest, so the delegate must give rows of
  // equal height.
  view.setUniformItemSizes(true);
  view.setFrameShape(QFrame::NoFrame);
  view.setSelectionMode(QAbstractItemView::NoSelection);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
  view.setMouseTracking(true);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.verticalScrollBar()->setSingleStep(32);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setFocusPolicy(Qt::StrongFocus);
  view.setAccessibleName(accessibleName);
  QPalette palette = view.palette();
  palette.setColor(QPalette::Base, argb(AppColors::cardSurface));
  view.setPalette(palette);
}

void addPaintedRowHeader(QBoxLayout& column, QWidget* header) {
  auto* row = new QHBoxLayout;
  // With a 14 px scroll bar in the current style, the right margin is 16 px.
  row->setContentsMargins(
      0, 0, header->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, header) + 2, 0);
  row->addWidget(header);
  column.addLayout(row);
}

QStackedLayout* addPaintedRowBody(QBoxLayout& column, QWidget* list, QWidget* empty) {
  auto* body = new QStackedLayout;
  body->addWidget(list);
  body->addWidget(empty);
  column.addLayout(body, 1);
  return body;
}

int paintedRowTextWidth(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

void drawPaintedRowFocusRing(QPainter& painter, const QRect& box, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(argb(AppColors::brandGreen), 2));
  // The 2 px pen straddles its path, so insetting by 1 keeps the whole stroke within the box.
  painter.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), radius, radius);
  painter.restore();
}

}  // namespace velmorant
