/*
 * Paints a rounded white card over two shadows; room() and the painting use the same shadow pair,
 * so the margins match what is drawn.
 */
#include "shell/start_card.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"

#include <QPainter>

namespace velmorant {
namespace {

constexpr double kStartCardRadius = 18;
constexpr BoxShadow kWideShadow{AppColors::dialogShadowWide, {0, 12}, 24};
constexpr BoxShadow kNearShadow{AppColors::dialogShadowNear, {0, 3}, 8};

}  // namespace

QMargins StartCard::room() { return shadowRoom({kWideShadow, kNearShadow}); }

void StartCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Painting is clipped to the widget, so the card is inset by the shadow room.
  const QRectF box = QRectF(rect()).marginsRemoved(room());
  paintBoxShadows(painter, box, kStartCardRadius, {kWideShadow, kNearShadow});
  paintRoundedBox(painter, box, kStartCardRadius, argb(AppColors::white), argb(AppColors::line),
                  1.0);
}

}  // namespace velmorant
