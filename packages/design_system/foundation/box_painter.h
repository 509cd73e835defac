#pragma once

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QRgb>

#include <initializer_list>

class QPainter;

namespace velmorant {

// A soft shadow under a rounded box: its colour (with alpha), its offset
// and its blur distance.
struct BoxShadow {
  QRgb color;
  QPointF offset;
  double blur;
};

// Room a box leaves around itself for its shadows.
QMargins shadowRoom(std::initializer_list<BoxShadow> shadows);

// Paints the shadows as layers of growing rounded rectangles whose alphas
// add up to the shadow's colour under the box and fade out over its blur.
void paintBoxShadows(QPainter& painter, const QRectF& box, double radius,
                     std::initializer_list<BoxShadow> shadows);

// A rounded box with its fill and a border drawn fully inside the box, so a
// border of 1.7 px covers the outer pixel row completely and 70 % of the
// next one. `border` may be transparent (no border).
void paintRoundedBox(QPainter& painter, const QRectF& box, double radius, const QColor& fill,
                     const QColor& border = Qt::transparent, double borderWidth = 1.0);

// An icon tile: a rounded square of `fill` (with an optional 1 px border)
// holding the named glyph at `iconSize` in `iconColor`.
void paintIconTile(QPainter& painter, const QRectF& tile, double radius, const QColor& fill,
                   const QColor& border, const QString& icon, int iconSize,
                   const QColor& iconColor);

// The colour of `over` drawn at `opacity` on top of `under`.
QColor blend(const QColor& under, const QColor& over, double opacity);

}  // namespace velmorant
