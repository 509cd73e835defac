/*
 * Two small widgets that hand their painting to shared helpers and keep no state that changes
 * after construction: a square tile with a glyph and a thin rule.
 */
#include "design_system/widgets/icon_tile.h"

#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"

#include <QPainter>

namespace velmorant {

IconTile::IconTile(QString icon, const IconTileLook& look, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_look(look) {
  setFixedSize(look.size, look.size);
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A border value of 0 is turned into a transparent colour here, which is how a look asks for no
  // border.
  paintIconTile(painter, QRectF(rect()), m_look.radius, argb(m_look.fill),
                m_look.border == 0 ? QColor(Qt::transparent) : argb(m_look.border), m_icon,
                m_look.iconSize, argb(m_look.iconColor));
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  // Takes all the width a layout offers while the height stays at one pixel.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), argb(AppColors::line));
}

}  // namespace velmorant
