/*
 * Replaces the default look of a plain widget with an antialiased rounded box, radius 12, redrawn
 * over its whole rectangle at each paint.
 */
#include "features/setup/bordered_tile.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"

#include <QPainter>

namespace velmorant {

void BorderedTile::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line));
}

}  // namespace velmorant
