/*
 * Paints rounded boxes, their soft shadows and icon tiles with a painter the caller supplies, and
 * mixes colours. shadowRoom() and paintBoxShadows() derive their reach from the same half blur, so
 * a widget that keeps that room does not cut its shadows off. The shadow and box painters save and
 * restore the painter, so the caller's pen, brush and hints survive the call.
 */
#include "design_system/foundation/box_painter.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/tokens/app_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmorant {

QMargins shadowRoom(std::initializer_list<BoxShadow> shadows) {
  QMargins room;
  for (const BoxShadow& shadow : shadows) {
    // The blur is centred on the box's edge, so half of it falls outside. With blur 20 and offset
    // (0, 8) the spread is 10, giving 10 left and right, 2 on top and 18 below. Starting from zero
    // margins, no side goes negative.
    const int spread = static_cast<int>(std::ceil(shadow.blur / 2.0));
    room.setLeft(std::max(room.left(), spread - static_cast<int>(shadow.offset.x())));
    room.setRight(std::max(room.right(), spread + static_cast<int>(shadow.offset.x())));
    room.setTop(std::max(room.top(), spread - static_cast<int>(shadow.offset.y())));
    room.setBottom(std::max(room.bottom(), spread + static_cast<int>(shadow.offset.y())));
  }
  return room;
}

void paintBoxShadows(QPainter& painter, const QRectF& box, double radius,
                     std::initializer_list<BoxShadow> shadows) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (const BoxShadow& shadow : shadows) {
    const QColor base = argb(shadow.color);
    // At least two layers, so a blur of 0 still paints: both then have the box's own size and half
    // the alpha each.
    const int layers = std::max(2, static_cast<int>(std::ceil(shadow.blur / 2.0)));
    QColor layer = base;
    layer.setAlphaF(base.alphaF() / layers);
    painter.setBrush(layer);
    for (int i = 0; i < layers; ++i) {
      // Runs evenly from just above -blur/2 to just below +blur/2: with blur 20 and 10 layers,
      // from -9 to 9 in steps of 2.
      const double grow = shadow.blur * ((i + 0.5) / layers - 0.5);
      const QRectF rect = box.translated(shadow.offset).adjusted(-grow, -grow, grow, grow);
      const double r = std::max(0.0, radius + grow);
      painter.drawRoundedRect(rect, r, r);
    }
  }
  painter.restore();
}

void paintRoundedBox(QPainter& painter, const QRectF& box, double radius, const QColor& fill,
                     const QColor& border, double borderWidth) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);
  if (border.alpha() > 0 && borderWidth > 0) {
    // The ring between the outer edge and the edge inset by the width.
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(box, radius, radius);
    // Taking the width off the radius keeps the ring equally thick round the corners: radius 11
    // and width 1 give 10 inside. A border wider than the radius gets square inner corners.
    const double inner = std::max(0.0, radius - borderWidth);
    ring.addRoundedRect(box.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth), inner,
                        inner);
    painter.setBrush(border);
    painter.drawPath(ring);
  }
  painter.restore();
}

void paintIconTile(QPainter& painter, const QRectF& tile, double radius, const QColor& fill,
                   const QColor& border, const QString& icon, int iconSize,
                   const QColor& iconColor) {
  paintRoundedBox(painter, tile, radius, fill, border, 1.0);
  if (icon.isEmpty()) return;
  const QRectF iconBox(tile.center().x() - iconSize / 2.0, tile.center().y() - iconSize / 2.0,
                       iconSize, iconSize);
  AppIcons::paint(painter, iconBox, icon, iconColor);
}

QColor blend(const QColor& under, const QColor& over, double opacity) {
  // The alpha of the upper colour counts together with the opacity: alpha 0.5 at opacity 0.5 moves
  // the result a quarter of the way from under to over. The alpha of the lower colour is ignored
  // and the result is opaque.
  const double a = over.alphaF() * opacity;
  const auto mix = [a](double u, double o) { return u * (1 - a) + o * a; };
  return QColor::fromRgbF(static_cast<float>(mix(under.redF(), over.redF())),
                          static_cast<float>(mix(under.greenF(), over.greenF())),
                          static_cast<float>(mix(under.blueF(), over.blueF())), 1.0f);
}

}  // namespace velmorant
