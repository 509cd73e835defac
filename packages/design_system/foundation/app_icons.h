#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace velmorant {

// The program's one icon set: outlined glyphs drawn in code on a 24-unit
// grid, asked for by name ("search", "lock", "cloud_done", ...). A name the
// set does not know draws a question mark in a circle, so a typo shows on
// screen instead of leaving an empty space.
class AppIcons {
 public:
  static bool contains(const QString& name);
  static QStringList names();

  // Draws the glyph scaled into `box` (kept square, centred).
  static void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);
  // A pixmap of `size` logical pixels at the screen's pixel ratio; cached.
  static QPixmap pixmap(const QString& name, int size, const QColor& color);
  // An icon that draws sharp at any size; the disabled form is faded.
  static QIcon icon(const QString& name, const QColor& color);
};

}  // namespace velmorant
