/*
 * Draws icons as vector paths that are looked up by name. A name leads through the glyph table, or
 * the alias table and then the glyph table, to a maker that builds strokes and fills on a 24-unit
 * grid; the built glyph is cached and AppIcons::paint scales it into the wanted box. The pixmap
 * and QIcon routes end in that same paint, so a change there shows in both. An unknown name is
 * drawn as the help icon. The glyph cache is plain static data without a lock, so drawing belongs
 * on one thread.
 */
#include "design_system/foundation/app_icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <numbers>

namespace velmorant {
namespace {

// One glyph on the 24-unit grid: strokes drawn 2 units wide with round ends,
// and filled shapes for dots and solid marks.
struct Glyph {
  QPainterPath stroke;
  QPainterPath fill;

  // The helpers add to one of the two paths and return the glyph itself, so calls can be chained.
  // The temporary at the head of a chain lives until the return statement has copied it.
  Glyph& line(qreal x1, qreal y1, qreal x2, qreal y2) {
    stroke.moveTo(x1, y1);
    stroke.lineTo(x2, y2);
    return *this;
  }
  Glyph& poly(std::initializer_list<QPointF> points, bool closed = false) {
    // The first point is read without a test, so the list needs at least one.
    auto it = points.begin();
    stroke.moveTo(*it);
    for (++it; it != points.end(); ++it) stroke.lineTo(*it);
    // Closing gives the corner at the first point a round join like the others, where an open path
    // would have two line ends.
    if (closed) stroke.closeSubpath();
    return *this;
  }
  Glyph& rect(qreal x, qreal y, qreal w, qreal h, qreal radius = 0) {
    stroke.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return *this;
  }
  Glyph& circle(qreal cx, qreal cy, qreal r) {
    stroke.addEllipse(QPointF(cx, cy), r, r);
    return *this;
  }
  // Angles in degrees, 0 at three o'clock, positive turning anticlockwise.
  Glyph& arc(qreal cx, qreal cy, qreal r, qreal start, qreal sweep) {
    // The sine is subtracted because y grows downwards on the grid while the angles turn
    // anticlockwise. Moving to the arc's first point matters: arcTo would otherwise draw a line to
    // it from wherever the previous part ended. With centre (12, 21), radius 16 and start 55, that
    // point is about (21.2, 7.9).
    const qreal a = start * std::numbers::pi / 180.0;
    stroke.moveTo(cx + r * std::cos(a), cy - r * std::sin(a));
    stroke.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), start, sweep);
    return *this;
  }
  // A dot is filled without an outline, so it is exactly 2r across; a stroked circle of the same r
  // reaches 1 further out, half the line's width.
  Glyph& dot(qreal cx, qreal cy, qreal r) {
    fill.addEllipse(QPointF(cx, cy), r, r);
    return *this;
  }
  Glyph& solid(std::initializer_list<QPointF> points) {
    QPolygonF polygon;
    for (const QPointF& p : points) polygon << p;
    fill.addPolygon(polygon);
    fill.closeSubpath();
    return *this;
  }
  // For curves the other helpers cannot make; the path joins the strokes, so it is outlined and
  // not filled.
  Glyph& path(const QPainterPath& extra) {
    stroke.addPath(extra);
    return *this;
  }
};

// Runs from the bottom left along the base and back over the right, top and left lobes. Where an
// arc does not start at the current point, arcTo bridges the gap with a short line, as from (18,
// 11) to (17.5, 10.5). The last arc ends at 270 degrees on (6.5, 19), the starting point, so
// closing adds no visible edge.
QPainterPath cloudOutline() {
  QPainterPath p;
  p.moveTo(6.5, 19);
  p.lineTo(18, 19);
  p.arcTo(QRectF(14, 11, 8, 8), -90, 180);
  p.arcTo(QRectF(6.5, 5, 11, 11), 0, 165);
  p.arcTo(QRectF(2, 10, 9, 9), 100, 170);
  p.closeSubpath();
  return p;
}

QPainterPath shieldOutline() {
  QPainterPath p;
  p.moveTo(12, 3);
  p.lineTo(19.5, 6);
  p.lineTo(19.5, 11);
  p.cubicTo(19.5, 15.5, 16.3, 19.3, 12, 21);
  p.cubicTo(7.7, 19.3, 4.5, 15.5, 4.5, 11);
  p.lineTo(4.5, 6);
  p.closeSubpath();
  return p;
}

QPainterPath documentOutline() {
  QPainterPath p;
  p.moveTo(6, 3);
  p.lineTo(14, 3);
  p.lineTo(19, 8);
  p.lineTo(19, 21);
  p.lineTo(6, 21);
  p.closeSubpath();
  // The folded corner is a second subpath. It stays open because the outline already draws its
  // slanted side from (14, 3) to (19, 8).
  p.moveTo(14, 3);
  p.lineTo(14, 8);
  p.lineTo(19, 8);
  return p;
}

QPainterPath folderOutline() {
  QPainterPath p;
  p.moveTo(3, 5.5);
  p.lineTo(9.5, 5.5);
  p.lineTo(11.5, 8);
  p.lineTo(21, 8);
  p.lineTo(21, 19);
  p.lineTo(3, 19);
  p.closeSubpath();
  return p;
}

// Goes round eight teeth, 45 degrees apart, with four points for each: up from radius 7.2 to 9.5,
// across the tip, and down again. The first tooth ends at 15 degrees and the next begins at 45 -
// 15 = 30, so the line between those two points is the floor of the gap.
QPainterPath gearOutline() {
  QPainterPath p;
  for (int tooth = 0; tooth < 8; ++tooth) {
    const qreal centre = tooth * 45.0;
    const qreal offsets[] = {-15, -8, 8, 15};
    const qreal radii[] = {7.2, 9.5, 9.5, 7.2};
    for (int i = 0; i < 4; ++i) {
      const qreal a = (centre + offsets[i]) * std::numbers::pi / 180.0;
      const QPointF point(12 + radii[i] * std::cos(a), 12 - radii[i] * std::sin(a));
      // Just the very first point starts a subpath; a new one for each tooth would leave the teeth
      // unconnected.
      if (tooth == 0 && i == 0) {
        p.moveTo(point);
      } else {
        p.lineTo(point);
      }
    }
  }
  p.closeSubpath();
  return p;
}

// Sixteen points, 22.5 degrees apart, alternate between radius 9.3 and 7.6, which gives eight
// tips. The first is (21.3, 12), the next about (19.0, 9.1). The edges are straight; the round
// joins of the pen soften the corners.
QPainterPath scallopedBadge() {
  QPainterPath p;
  for (int i = 0; i < 16; ++i) {
    const qreal a = i * 22.5 * std::numbers::pi / 180.0;
    const qreal r = i % 2 == 0 ? 9.3 : 7.6;
    const QPointF point(12 + r * std::cos(a), 12 - r * std::sin(a));
    if (i == 0) {
      p.moveTo(point);
    } else {
      p.lineTo(point);
    }
  }
  p.closeSubpath();
  return p;
}

// Head and shoulders centred on cx and hung from top, with all distances multiplied by scale. For
// person(12, 4, 1) the head is centred on (12, 8) and the shoulders rise from (4.8, 20) to (12,
// 14) and fall to (19.2, 20). The scale changes the shape but not the line width, so small figures
// look heavier.
Glyph person(qreal cx, qreal top, qreal scale) {
  Glyph g;
  g.circle(cx, top + 4 * scale, 3.6 * scale);
  QPainterPath body;
  body.moveTo(cx - 7.2 * scale, top + 16 * scale);
  body.quadTo(cx - 7.2 * scale, top + 10 * scale, cx, top + 10 * scale);
  body.quadTo(cx + 7.2 * scale, top + 10 * scale, cx + 7.2 * scale, top + 16 * scale);
  g.path(body);
  return g;
}

// The first glyph is taken by value, so the additions go to a copy and the result can be merged
// again.
Glyph merge(Glyph a, const Glyph& b) {
  a.stroke.addPath(b.stroke);
  a.fill.addPath(b.fill);
  return a;
}

using GlyphMaker = std::function<Glyph()>;

// The table is filled on the first call and not changed afterwards, so pointers into it stay
// valid. It holds makers rather than finished glyphs, which means that looking up one icon does
// not build the paths of the others. Because emplace keeps an existing entry, a second add under
// the same name would have no effect.
const std::map<QString, GlyphMaker>& glyphs() {
  static const std::map<QString, GlyphMaker> table = [] {
    std::map<QString, GlyphMaker> t;
    const auto add = [&t](const char* name, GlyphMaker maker) {
      t.emplace(QString::fromLatin1(name), std::move(maker));
    };
    add("search", [] { return Glyph().circle(10, 10, 6).line(14.5, 14.5, 20, 20); });
    add("close", [] { return Glyph().line(6, 6, 18, 18).line(18, 6, 6, 18); });
    add("menu", [] { return Glyph().line(4, 7, 20, 7).line(4, 12, 20, 12).line(4, 17, 20, 17); });
    add("double_arrow_left", [] {
      return Glyph().poly({{12, 6}, {6, 12}, {12, 18}}).poly({{18, 6}, {12, 12}, {18, 18}});
    });
    add("chevron_left", [] { return Glyph().poly({{15, 6}, {9, 12}, {15, 18}}); });
    add("chevron_right", [] { return Glyph().poly({{9, 6}, {15, 12}, {9, 18}}); });
    add("expand_more", [] { return Glyph().poly({{6, 9}, {12, 15}, {18, 9}}); });
    add("arrow_drop_down", [] { return Glyph().solid({{7, 10}, {17, 10}, {12, 15}}); });
    add("arrow_back", [] {
      return Glyph().line(20, 12, 5, 12).poly({{11, 6}, {5, 12}, {11, 18}});
    });
    add("arrow_forward", [] {
      return Glyph().line(4, 12, 19, 12).poly({{13, 6}, {19, 12}, {13, 18}});
    });
    // The shackle goes up from the body's top edge at x = 8, clockwise over the top (hence the
    // negative sweep) to (16, 7.5), and down to the body again.
    add("lock", [] {
      Glyph g;
      g.rect(5, 10, 14, 10.5, 2).dot(12, 15.2, 1.6);
      QPainterPath shackle;
      shackle.moveTo(8, 10);
      shackle.lineTo(8, 7.5);
      shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
      shackle.lineTo(16, 10);
      return g.path(shackle);
    });
    // Four open corners frame four upright bars; the uneven distances of 3.5, 2.5 and 3 are
    // between the bars' centre lines.
    add("barcode_scanner", [] {
      return Glyph()
          .poly({{3, 8}, {3, 4}, {7, 4}})
          .poly({{17, 4}, {21, 4}, {21, 8}})
          .poly({{21, 16}, {21, 20}, {17, 20}})
          .poly({{7, 20}, {3, 20}, {3, 16}})
          .line(7.5, 8, 7.5, 16)
          .line(11, 8, 11, 16)
          .line(13.5, 8, 13.5, 16)
          .line(16.5, 8, 16.5, 16);
    });
    add("award", [] {
      return Glyph()
          .circle(12, 9, 5.5)
          .circle(12, 9, 2)
          .poly({{8.6, 13.4}, {7.2, 21}, {12, 18.6}, {16.8, 21}, {15.4, 13.4}});
    });
    add("info", [] { return Glyph().circle(12, 12, 9).line(12, 11, 12, 16.5).dot(12, 7.8, 1.3); });
    add("check", [] { return Glyph().poly({{5, 12.5}, {10, 17.5}, {19, 7.5}}); });
    add("check_circle", [] {
      return Glyph().circle(12, 12, 9).poly({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
    });
    add("warning", [] {
      return Glyph()
          .poly({{12, 3.5}, {21.5, 20}, {2.5, 20}}, true)
          .line(12, 9.5, 12, 14)
          .dot(12, 17, 1.3);
    });
    add("error", [] { return Glyph().circle(12, 12, 9).line(12, 7, 12, 13).dot(12, 16.5, 1.3); });
    // Keep this entry under this name: glyphFor falls back to it for unknown names and calls its
    // maker without a null check.
    add("help", [] {
      QPainterPath mark;
      mark.moveTo(9.3, 9.5);
      mark.cubicTo(9.3, 6.3, 14.7, 6.3, 14.7, 9.5);
      mark.cubicTo(14.7, 11.6, 12, 11.8, 12, 14);
      return Glyph().circle(12, 12, 9).path(mark).dot(12, 17, 1.3);
    });
    // The bar's ends lie on the ring: 6.4 across and 6.4 down from the centre is about 9.05,
    // against a radius of 9.
    add("block", [] { return Glyph().circle(12, 12, 9).line(5.6, 5.6, 18.4, 18.4); });
    add("verified", [] {
      return Glyph().path(scallopedBadge()).poly({{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
    });
    add("shield", [] { return Glyph().path(shieldOutline()); });
    add("verified_user", [] {
      return Glyph().path(shieldOutline()).poly({{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
    });
    add("admin_panel_settings", [] {
      QPainterPath body;
      body.moveTo(8.5, 16.5);
      body.quadTo(12, 12.5, 15.5, 16.5);
      return Glyph().path(shieldOutline()).circle(12, 10, 2.2).path(body);
    });
    add("cloud", [] { return Glyph().path(cloudOutline()); });
    // Draws the same outline as the entry above; the two names differ in nothing but the key.
    add("cloud_queue", [] { return Glyph().path(cloudOutline()); });
    add("cloud_off", [] { return Glyph().path(cloudOutline()).line(3, 3, 21, 21); });
    add("cloud_done", [] {
      return Glyph().path(cloudOutline()).poly({{8.5, 14}, {11, 16.5}, {15.5, 12}});
    });
    add("cloud_upload", [] {
      return Glyph()
          .path(cloudOutline())
          .line(12, 17, 12, 11.5)
          .poly({{9.5, 14}, {12, 11.5}, {14.5, 14}});
    });
    // The three arcs share the centre (12, 21) and run from 55 to 125 degrees, evenly about the
    // vertical. Their tops are at y = 5, 10 and 15, above the dot at 19.5.
    add("wifi_off", [] {
      return Glyph()
          .arc(12, 21, 16, 55, 70)
          .arc(12, 21, 11, 55, 70)
          .arc(12, 21, 6, 55, 70)
          .dot(12, 19.5, 1.5)
          .line(3, 3, 21, 21);
    });
    add("wifi", [] {
      return Glyph()
          .arc(12, 21, 16, 55, 70)
          .arc(12, 21, 11, 55, 70)
          .arc(12, 21, 6, 55, 70)
          .dot(12, 19.5, 1.5);
    });
    // The arcs come in pairs about the dot: -45 to 45 degrees on the right and 135 to 225 on the
    // left, leaving the top and bottom open.
    add("wifi_tethering", [] {
      return Glyph()
          .dot(12, 12, 2)
          .arc(12, 12, 5, -45, 90)
          .arc(12, 12, 5, 135, 90)
          .arc(12, 12, 9, -45, 90)
          .arc(12, 12, 9, 135, 90);
    });
    add("print", [] {
      return Glyph()
          .rect(3, 8, 18, 9, 2)
          .poly({{7, 8}, {7, 3}, {17, 3}, {17, 8}})
          .poly({{7, 14}, {7, 21}, {17, 21}, {17, 14}}, true)
          .dot(17.5, 11, 1.1);
    });
    // The lower edge zigzags between y = 21 and y = 19.5, and closing the path draws the left
    // side.
    add("receipt", [] {
      return Glyph()
          .poly({{5, 3},
                 {19, 3},
                 {19, 21},
                 {16.7, 19.5},
                 {14.3, 21},
                 {12, 19.5},
                 {9.7, 21},
                 {7.3, 19.5},
                 {5, 21}},
                true)
          .line(8.5, 8, 15.5, 8)
          .line(8.5, 11.5, 15.5, 11.5)
          .line(8.5, 15, 13, 15);
    });
    add("computer",
        [] { return Glyph().rect(3, 4, 18, 12, 1.5).line(8, 20, 16, 20).line(12, 16, 12, 20); });
    add("download", [] {
      return Glyph()
          .line(12, 4, 12, 15)
          .poly({{7, 10.5}, {12, 15.5}, {17, 10.5}})
          .line(5, 20, 19, 20);
    });
    add("upload", [] {
      return Glyph().line(12, 16, 12, 5).poly({{7, 9.5}, {12, 4.5}, {17, 9.5}}).line(5, 20, 19, 20);
    });
    // The arc runs from 30 to 330 degrees and leaves a gap of 60 on the right. It starts at about
    // (18.5, 8.25), where the corner of the arrowhead sits; move one and the other must follow.
    add("refresh", [] {
      return Glyph().arc(12, 12, 7.5, 30, 300).poly({{14.3, 8}, {18.6, 8.3}, {19, 4}});
    });
    // Starts at nine o'clock and sweeps 320 degrees clockwise, so the ring is open at the lower
    // left, just below the arrowhead.
    add("history", [] {
      return Glyph()
          .arc(12, 12, 8.5, 180, -320)
          .poly({{1.2, 9.6}, {3.5, 12.6}, {6.3, 10}})
          .poly({{12, 7.5}, {12, 12}, {15, 14}});
    });
    add("schedule", [] { return Glyph().circle(12, 12, 9).poly({{12, 7}, {12, 12}, {15.5, 14}}); });
    // The second arc and arrowhead are the first pair turned by 180 degrees about (12, 12): (2.5,
    // 9) becomes (21.5, 15). Each arc covers 150 degrees, which leaves two gaps of 30.
    add("sync", [] {
      return Glyph()
          .arc(12, 12, 7.5, 20, 150)
          .poly({{2.5, 9}, {4.7, 12.6}, {7.8, 10}})
          .arc(12, 12, 7.5, 200, 150)
          .poly({{21.5, 15}, {19.3, 11.4}, {16.2, 14}});
    });
    add("save", [] {
      return Glyph()
          .poly({{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}}, true)
          .poly({{8, 4}, {8, 9}, {15, 9}, {15, 4}})
          .circle(12, 14.5, 2.5);
    });
    add("edit", [] {
      return Glyph()
          .poly({{4, 20}, {4.5, 16}, {15.5, 5}, {19, 8.5}, {8, 19.5}}, true)
          .line(13.5, 7, 17, 10.5);
    });
    add("delete", [] {
      return Glyph()
          .poly({{6, 7}, {7, 21}, {17, 21}, {18, 7}})
          .line(4, 7, 20, 7)
          .poly({{9, 7}, {9.5, 4}, {14.5, 4}, {15, 7}})
          .line(10, 11, 10, 17)
          .line(14, 11, 14, 17);
    });
    add("add", [] { return Glyph().line(12, 5, 12, 19).line(5, 12, 19, 12); });
    add("remove", [] { return Glyph().line(5, 12, 19, 12); });
    add("calculate", [] {
      return Glyph()
          .rect(4, 3, 16, 18, 2)
          .rect(7, 6, 10, 3.2, 0.5)
          .dot(8.5, 13, 1.2)
          .dot(12, 13, 1.2)
          .dot(15.5, 13, 1.2)
          .dot(8.5, 17, 1.2)
          .dot(12, 17, 1.2)
          .dot(15.5, 17, 1.2);
    });
    add("calendar", [] {
      return Glyph().rect(4, 5, 16, 15, 2).line(4, 10, 20, 10).line(8, 3, 8, 7).line(16, 3, 16, 7);
    });
    add("inbox", [] {
      return Glyph()
          .rect(4, 4, 16, 16, 2)
          .poly({{4, 13}, {8.5, 13}, {9.5, 15.5}, {14.5, 15.5}, {15.5, 13}, {20, 13}});
    });
    // A radius of 4 on a height of 8 makes the ends of both links full half circles.
    add("link", [] {
      return Glyph().rect(2.5, 8, 9, 8, 4).rect(12.5, 8, 9, 8, 4).line(8.5, 12, 15.5, 12);
    });
    // The control points lie well outside the drawn lids. A quadratic curve gets half way to its
    // control point, so the lids turn at y = 7.25 and 16.75, which still clears the ring in the
    // middle with its outer radius of 4.2.
    add("visibility", [] {
      QPainterPath eye;
      eye.moveTo(2, 12);
      eye.quadTo(12, 2.5, 22, 12);
      eye.quadTo(12, 21.5, 2, 12);
      return Glyph().path(eye).circle(12, 12, 3.2);
    });
    add("more_vert", [] { return Glyph().dot(12, 5.5, 1.8).dot(12, 12, 1.8).dot(12, 18.5, 1.8); });
    add("more_horiz", [] { return Glyph().dot(5.5, 12, 1.8).dot(12, 12, 1.8).dot(18.5, 12, 1.8); });
    add("category", [] {
      return Glyph()
          .poly({{12, 3}, {17, 10}, {7, 10}}, true)
          .circle(17, 17, 3.5)
          .rect(4, 13.5, 7, 7, 0.5);
    });
    add("tag", [] {
      return Glyph().poly({{3, 3}, {11, 3}, {21, 13}, {13, 21}, {3, 11}}, true).dot(7.5, 7.5, 1.6);
    });
    add("point_of_sale", [] {
      return Glyph()
          .rect(5, 3, 14, 6, 1)
          .line(12, 9, 12, 12)
          .rect(3, 12, 18, 9, 1.5)
          .dot(8, 16.5, 1.2)
          .dot(12, 16.5, 1.2)
          .dot(16, 16.5, 1.2);
    });
    add("pending",
        [] { return Glyph().circle(12, 12, 9).dot(8, 12, 1.3).dot(12, 12, 1.3).dot(16, 12, 1.3); });
    add("trending_up", [] {
      return Glyph()
          .poly({{3, 17}, {9.5, 10.5}, {13.5, 14.5}, {21, 7}})
          .poly({{15, 7}, {21, 7}, {21, 13}});
    });
    // The rising icon above with y replaced by 24 - y; a change to one needs the same change in
    // the other.
    add("trending_down", [] {
      return Glyph()
          .poly({{3, 7}, {9.5, 13.5}, {13.5, 9.5}, {21, 17}})
          .poly({{15, 17}, {21, 17}, {21, 11}});
    });
    add("bar_chart",
        [] { return Glyph().line(6, 20, 6, 12).line(12, 20, 12, 5).line(18, 20, 18, 9); });
    add("manage_search", [] {
      return Glyph()
          .line(3, 6, 9, 6)
          .line(3, 11, 7, 11)
          .line(3, 16, 9, 16)
          .circle(15, 11, 4.5)
          .line(18.3, 14.3, 21, 17);
    });
    add("folder", [] { return Glyph().path(folderOutline()); });
    add("rule_folder", [] {
      return Glyph().path(folderOutline()).poly({{8.5, 13.5}, {10.8, 15.8}, {15, 11.5}});
    });
    add("pause", [] { return Glyph().line(9, 6, 9, 18).line(15, 6, 15, 18); });
    // A gauge with its needle leaning right.
    add("speed", [] {
      // The negative sweep takes the arc over the top from (3.5, 14) to (20.5, 14), where the two
      // short lines carry it down to y = 17.
      return Glyph()
          .arc(12, 14, 8.5, 180, -180)
          .line(3.5, 14, 3.5, 17)
          .line(20.5, 14, 20.5, 17)
          .line(12, 14, 16.5, 8.5)
          .dot(12, 14, 1.6);
    });
    add("flash", [] {
      return Glyph().poly({{13, 2.5}, {5, 13.5}, {11, 13.5}, {10, 21.5}, {19, 10}, {13, 10}}, true);
    });
    add("system_update", [] {
      return Glyph()
          .rect(6, 2.5, 12, 19, 2)
          .line(12, 7, 12, 14)
          .poly({{9, 11.5}, {12, 14.5}, {15, 11.5}});
    });
    add("payments", [] {
      return Glyph()
          .rect(2, 5, 16.5, 11, 1.5)
          .circle(10.25, 10.5, 2.5)
          .poly({{5.5, 19.5}, {22, 19.5}, {22, 8.5}});
    });
    add("wallet", [] {
      return Glyph().rect(3, 5, 18, 15, 2.5).rect(12.5, 9.5, 8.5, 6, 2).dot(15.8, 12.5, 1.2);
    });
    add("request_quote", [] {
      QPainterPath s;
      s.moveTo(15, 12);
      s.cubicTo(14, 10.6, 10, 10.6, 10, 12.8);
      s.cubicTo(10, 15, 15, 14, 15, 16.4);
      s.cubicTo(15, 18.6, 11, 18.6, 10, 17.2);
      return Glyph().path(documentOutline()).line(12.5, 9.8, 12.5, 19.4).path(s);
    });
    add("description", [] {
      return Glyph().path(documentOutline()).line(9, 12.5, 16, 12.5).line(9, 16.5, 16, 16.5);
    });
    add("savings", [] {
      QPainterPath body;
      body.addEllipse(QRectF(3.5, 7, 15.5, 11.5));
      return Glyph()
          .path(body)
          .line(8, 18, 8, 21)
          .line(14.5, 18, 14.5, 21)
          .rect(18.8, 10.5, 2.7, 3.6, 1)
          .line(9.5, 9.8, 13.5, 9.8)
          .poly({{7, 8}, {6.5, 4.2}, {10.2, 7.1}});
    });
    add("dashboard", [] {
      return Glyph()
          .rect(4, 4, 7, 9, 1)
          .rect(13, 4, 7, 5, 1)
          .rect(13, 11, 7, 9, 1)
          .rect(4, 15, 7, 5, 1);
    });
    add("dashboard_customize", [] {
      return Glyph()
          .rect(4, 4, 7, 7, 1)
          .rect(13, 4, 7, 7, 1)
          .rect(4, 13, 7, 7, 1)
          .line(16.5, 13, 16.5, 20)
          .line(13, 16.5, 20, 16.5);
    });
    // Each pan is a curve from rim to rim, and closing it draws the flat rim. With the control
    // point at y = 18 the pan itself reaches down to y = 16.
    add("scale", [] {
      QPainterPath pans;
      pans.moveTo(2.5, 14);
      pans.quadTo(5, 18, 7.5, 14);
      pans.closeSubpath();
      pans.moveTo(16.5, 14);
      pans.quadTo(19, 18, 21.5, 14);
      pans.closeSubpath();
      return Glyph()
          .line(12, 5, 12, 20)
          .line(7, 20, 17, 20)
          .line(5, 7, 19, 7)
          .poly({{2.5, 14}, {5, 7.5}, {7.5, 14}})
          .poly({{16.5, 14}, {19, 7.5}, {21.5, 14}})
          .path(pans)
          .dot(12, 4.5, 1.4);
    });
    add("store", [] {
      return Glyph()
          .poly({{4, 4}, {20, 4}, {21, 9}, {3, 9}}, true)
          .poly({{5, 9}, {5, 20}, {19, 20}, {19, 9}})
          .poly({{10, 20}, {10, 14}, {14, 14}, {14, 20}});
    });
    add("storefront", [] {
      QPainterPath awning;
      awning.moveTo(3.5, 9);
      awning.quadTo(5.6, 12, 7.75, 9);
      awning.quadTo(9.9, 12, 12, 9);
      awning.quadTo(14.1, 12, 16.25, 9);
      awning.quadTo(18.4, 12, 20.5, 9);
      return Glyph()
          .poly({{3.5, 9}, {5, 4}, {19, 4}, {20.5, 9}})
          .path(awning)
          .poly({{5, 11}, {5, 20}, {19, 20}, {19, 11}})
          .rect(9.5, 14.5, 5, 5.5);
    });
    add("person", [] { return person(12, 4, 1.0); });
    // The second figure is partial. Its head is an arc from 120 degrees clockwise to -120, open on
    // the left towards the front figure, and just the right shoulder is drawn.
    add("people", [] {
      Glyph g = person(9, 4.5, 0.95);
      QPainterPath second;
      second.moveTo(14.5, 5.2);
      second.arcTo(QRectF(13.2, 5.3, 6.6, 6.6), 120, -240);
      second.moveTo(17, 14);
      second.quadTo(21.5, 14.5, 21.5, 19.7);
      return g.path(second);
    });
    // The middle figure is larger and reaches down to y = 18; the two beside it, at scale 0.55,
    // end at y = 12.8.
    add("groups",
        [] { return merge(merge(person(12, 6, 0.75), person(5, 4, 0.55)), person(19, 4, 0.55)); });
    add("badge", [] {
      return Glyph()
          .rect(3, 7, 18, 13, 2)
          .rect(9.5, 3.5, 5, 5.5, 1)
          .circle(8.5, 13, 1.8)
          .line(13, 12, 17.5, 12)
          .line(13, 15.5, 17.5, 15.5);
    });
    add("settings", [] { return Glyph().path(gearOutline()).circle(12, 12, 3); });
    // A ruler: what a product is counted or measured in.
    add("straighten", [] {
      return Glyph()
          .rect(2.5, 8, 19, 8, 1.5)
          .line(6.5, 8, 6.5, 11.5)
          .line(10.5, 8, 10.5, 13)
          .line(14.5, 8, 14.5, 11.5)
          .line(18.5, 8, 18.5, 13);
    });
    // A service bell: work sold without stock.
    add("room_service", [] {
      // The half circle spans (20, 16) to (4, 16) and peaks at y = 8, which is where the stem of
      // the knob ends.
      return Glyph()
          .arc(12, 16, 8, 0, 180)
          .line(3, 16, 21, 16)
          .line(2.5, 19.5, 21.5, 19.5)
          .line(12, 5.5, 12, 8)
          .line(10, 5, 14, 5);
    });
    add("inventory", [] {
      return Glyph()
          .rect(3, 4, 18, 5, 1)
          .poly({{4.5, 9}, {4.5, 20}, {19.5, 20}, {19.5, 9}})
          .line(10, 13, 14, 13);
    });
    // The cart's points are written out again in the next two entries, so a new cart shape has to
    // go into all three.
    add("shopping_cart", [] {
      return Glyph()
          .poly({{2.5, 4}, {5.5, 4}, {8, 15.5}, {18, 15.5}, {20.5, 7.5}, {6.5, 7.5}})
          .dot(9, 19.5, 1.6)
          .dot(17, 19.5, 1.6);
    });
    add("add_shopping_cart", [] {
      return Glyph()
          .poly({{2.5, 4}, {5.5, 4}, {8, 15.5}, {18, 15.5}, {20.5, 7.5}, {6.5, 7.5}})
          .dot(9, 19.5, 1.6)
          .dot(17, 19.5, 1.6)
          .line(13.5, 9.3, 13.5, 13.7)
          .line(11.3, 11.5, 15.7, 11.5);
    });
    add("remove_shopping_cart", [] {
      return Glyph()
          .poly({{2.5, 4}, {5.5, 4}, {8, 15.5}, {18, 15.5}, {20.5, 7.5}, {6.5, 7.5}})
          .dot(9, 19.5, 1.6)
          .dot(17, 19.5, 1.6)
          .line(3, 3, 21, 21);
    });
    // A picture, and a picture struck through (no picture on file).
    add("image", [] {
      return Glyph()
          .rect(3.5, 4.5, 17, 15, 2)
          .poly({{3.5, 17}, {9, 11.5}, {13, 15.5}, {15.5, 13}, {20.5, 18}})
          .dot(15.5, 9, 1.6);
    });
    // Drops the dot and the right-hand slope of the picture, so the strike crosses less detail.
    add("hide_image", [] {
      return Glyph()
          .rect(3.5, 4.5, 17, 15, 2)
          .poly({{3.5, 17}, {9, 11.5}, {13, 15.5}})
          .line(2.5, 2.5, 21.5, 21.5);
    });
    // The counter's sale panel and payment buttons.
    add("add_box",
        [] { return Glyph().rect(4, 4, 16, 16, 2.5).line(12, 8, 12, 16).line(8, 12, 16, 12); });
    add("clear_all",
        [] { return Glyph().line(5, 7, 19, 7).line(7, 12, 21, 12).line(3, 17, 17, 17); });
    add("phone_android",
        [] { return Glyph().rect(6.5, 2.5, 11, 19, 2).line(10.5, 18.2, 13.5, 18.2); });
    add("credit_card",
        [] { return Glyph().rect(2.5, 5, 19, 14, 2).line(2.5, 10, 21.5, 10).line(6, 15, 10, 15); });
    add("backspace", [] {
      return Glyph()
          .poly({{8, 5}, {21, 5}, {21, 19}, {8, 19}, {2.5, 12}}, true)
          .line(11.5, 9, 16.5, 14)
          .line(16.5, 9, 11.5, 14);
    });
    add("filter_list",
        [] { return Glyph().line(4, 7, 20, 7).line(7, 12, 17, 12).line(10, 17, 14, 17); });
    add("content_copy", [] {
      return Glyph().rect(8, 7, 12, 14, 2).poly({{4, 16.5}, {4, 3}, {15.5, 3}});
    });
    add("swap_horiz", [] {
      return Glyph()
          .line(4, 8, 18, 8)
          .poly({{14, 4}, {18, 8}, {14, 12}})
          .line(20, 16, 6, 16)
          .poly({{10, 12}, {6, 16}, {10, 20}});
    });
    add("account_balance", [] {
      return Glyph()
          .poly({{3, 9}, {12, 4}, {21, 9}}, true)
          .line(6, 11.5, 6, 17)
          .line(10, 11.5, 10, 17)
          .line(14, 11.5, 14, 17)
          .line(18, 11.5, 18, 17)
          .line(3, 20, 21, 20);
    });
    add("logout", [] {
      return Glyph()
          .poly({{10, 4}, {4, 4}, {4, 20}, {10, 20}})
          .line(9, 12, 20, 12)
          .poly({{16, 8}, {20, 12}, {16, 16}});
    });

    // The sign-in screen and the update banner.
    add("hourglass", [] {
      // The two glass sides meet at (12, 12). The sand is the one filled part, so it does not grow
      // by half a line width.
      return Glyph()
          .line(6, 3, 18, 3)
          .line(6, 21, 18, 21)
          .poly({{7.5, 3}, {7.5, 7}, {12, 12}, {7.5, 17}, {7.5, 21}})
          .poly({{16.5, 3}, {16.5, 7}, {12, 12}, {16.5, 17}, {16.5, 21}})
          .solid({{9, 19.5}, {15, 19.5}, {12, 16.5}});
    });
    // Unlike in the closed lock, the shackle sits 1 higher and stops at (16, 6.5); without its
    // right leg it reads as open.
    add("lock_open", [] {
      Glyph g;
      g.rect(5, 10, 14, 10.5, 2).dot(12, 15.2, 1.6);
      QPainterPath shackle;
      shackle.moveTo(8, 10);
      shackle.lineTo(8, 6.5);
      shackle.arcTo(QRectF(8, 2.5, 8, 8), 180, -180);
      return g.path(shackle);
    });
    // The body is left open at its lower right, where the clock's ring stands, so no lock line
    // runs through the clock face.
    add("lock_clock", [] {
      Glyph g;
      g.poly({{12, 20}, {3.5, 20}, {3.5, 10}, {15, 10}}).circle(17.5, 16.5, 4.5);
      g.poly({{17.5, 14}, {17.5, 16.5}, {19.3, 17.6}});
      QPainterPath shackle;
      shackle.moveTo(6, 10);
      shackle.lineTo(6, 7.5);
      shackle.arcTo(QRectF(6, 3.5, 7, 8), 180, -180);
      shackle.lineTo(13, 10);
      return g.path(shackle);
    });
    // The ring starts at 60 degrees and sweeps 300 to three o'clock, leaving the upper right open.
    add("downloading", [] {
      return Glyph()
          .arc(12, 12, 9, 60, 300)
          .line(12, 7, 12, 15.5)
          .poly({{8.5, 12.5}, {12, 16}, {15.5, 12.5}});
    });
    add("system_update_alt", [] {
      return Glyph()
          .poly({{8, 7}, {4, 7}, {4, 20}, {20, 20}, {20, 7}, {16, 7}})
          .line(12, 3, 12, 14.5)
          .poly({{8.5, 11}, {12, 14.5}, {15.5, 11}});
    });
    // The stock detail panel and the stock dialogs.
    add("add_circle",
        [] { return Glyph().circle(12, 12, 9).line(12, 7.5, 12, 16.5).line(7.5, 12, 16.5, 12); });
    add("remove_circle", [] { return Glyph().circle(12, 12, 9).line(7.5, 12, 16.5, 12); });
    add("flag", [] {
      return Glyph()
          .line(5.5, 21, 5.5, 3.5)
          .poly({{5.5, 4}, {18.5, 4}, {15.5, 8.5}, {18.5, 13}, {5.5, 13}});
    });
    // The knobs are stroked rings, not filled, so the tracks show through them.
    add("tune", [] {
      return Glyph().line(4, 7, 20, 7).line(4, 17, 20, 17).circle(9, 7, 2.2).circle(15, 17, 2.2);
    });
    add("touch_app", [] {
      return Glyph().poly({{9.5, 13},
                           {9.5, 5.5},
                           {10.2, 4.5},
                           {11.3, 4.5},
                           {12, 5.5},
                           {12, 11.5},
                           {17, 12.5},
                           {18.2, 14},
                           {17.2, 20.5},
                           {10.5, 20.5},
                           {6.5, 16},
                           {7.5, 14.5},
                           {9.5, 15.5}});
    });
    return t;
  }();
  return table;
}

// Further names for glyphs in the main table. A value must be a name of that table and not another
// alias, because findGlyph follows a single step.
const std::map<QString, QString>& aliases() {
  static const std::map<QString, QString> table = {
      {QStringLiteral("store_mall_directory"), QStringLiteral("store")},
      {QStringLiteral("people_alt"), QStringLiteral("people")},
      {QStringLiteral("group"), QStringLiteral("groups")},
      {QStringLiteral("account_balance_wallet"), QStringLiteral("wallet")},
      {QStringLiteral("sell"), QStringLiteral("tag")},
      {QStringLiteral("local_offer"), QStringLiteral("tag")},
      {QStringLiteral("replay"), QStringLiteral("refresh")},
      {QStringLiteral("restart"), QStringLiteral("refresh")},
      {QStringLiteral("backup"), QStringLiteral("cloud_upload")},
      {QStringLiteral("assessment"), QStringLiteral("bar_chart")},
      {QStringLiteral("workspace_premium"), QStringLiteral("award")},
      {QStringLiteral("qr_code_scanner"), QStringLiteral("barcode_scanner")},
      {QStringLiteral("event"), QStringLiteral("calendar")},
  };
  return table;
}

// Tries the glyph table first, so a glyph would win over an alias of the same name. Returns null
// for an unknown name; otherwise the pointer refers to the static table and stays valid.
const GlyphMaker* findGlyph(const QString& name) {
  const auto& table = glyphs();
  auto it = table.find(name);
  if (it == table.end()) {
    const auto alias = aliases().find(name);
    if (alias == aliases().end()) return nullptr;
    it = table.find(alias->second);
    if (it == table.end()) return nullptr;
  }
  return &it->second;
}

// Glyphs are built once per name; the paths are shared, so a copy is cheap.
Glyph glyphFor(const QString& name) {
  // Keyed by the name asked for, so an alias and its target get an entry each, and so does an
  // unknown name, with the help glyph. Entries are not removed; the cache grows with the number of
  // different names.
  static QHash<QString, Glyph> built;
  const auto cached = built.constFind(name);
  if (cached != built.constEnd()) return *cached;
  const GlyphMaker* maker = findGlyph(name);
  if (maker == nullptr) maker = findGlyph(QStringLiteral("help"));
  const Glyph glyph = (*maker)();
  built.insert(name, glyph);
  return glyph;
}

// Lets a QIcon draw from the paths. It stores the name and colour instead of pixels, so the icon
// is drawn afresh for the size Qt asks for and stays sharp.
class GlyphIconEngine final : public QIconEngine {
 public:
  GlyphIconEngine(QString name, QColor color) : m_name(std::move(name)), m_color(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QColor color = m_color;
    // A disabled icon keeps its colour and fades: opaque becomes 0.38, half transparent 0.19. The
    // other modes, and both on and off states, look alike.
    if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.38);
    AppIcons::paint(*painter, rect, m_name, color);
  }
  // Qt asks for a copy when an icon that shares this engine has to be changed on its own; the
  // caller owns the result.
  QIconEngine* clone() const override { return new GlyphIconEngine(m_name, m_color); }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap result(size);
    // A new pixmap has undefined contents, so it must be cleared before the strokes go on.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return result;
  }

 private:
  QString m_name;
  QColor m_color;
};

}  // namespace

// True for aliases as well. Since paint accepts any name, this is the way to tell a real icon from
// the help fallback.
bool AppIcons::contains(const QString& name) { return findGlyph(name) != nullptr; }

// Lists the table's own names in the map's sorted order; aliases are left out although contains
// accepts them.
QStringList AppIcons::names() {
  QStringList list;
  for (const auto& entry : glyphs()) list << entry.first;
  return list;
}

// Fits the 24-unit grid into the largest centred square of the box. A box 30 wide and 20 high
// gives a side of 20, a scale of about 0.83 and an offset of 5 from the left; the 2-unit strokes
// come out about 1.7 wide.
void AppIcons::paint(QPainter& painter, const QRectF& box, const QString& name,
                     const QColor& color) {
  const Glyph glyph = glyphFor(name);
  const qreal side = std::min(box.width(), box.height());
  const qreal scale = side / 24.0;
  // Saved here and restored at the end, so the caller's pen, brush, hints and transform are
  // untouched.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Moves before scaling, because the offset is in the box's units and not in grid units.
  painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  painter.scale(scale, scale);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(glyph.stroke);
  // Without this the pen would also outline the filled shapes and make every dot 2 units wider.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(glyph.fill);
  painter.restore();
}

QPixmap AppIcons::pixmap(const QString& name, int size, const QColor& color) {
  const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  // The key names everything that affects the pixels, with the colour's alpha included. Whatever
  // else comes to influence the drawing must be added, or a stale picture would be found.
  const QString key = QStringLiteral("velmorant-icon:%1:%2:%3:%4")
                          .arg(name)
                          .arg(size)
                          .arg(color.rgba(), 8, 16)
                          .arg(ratio);
  QPixmap result;
  if (QPixmapCache::find(key, &result)) return result;
  const int side = static_cast<int>(std::ceil(size * ratio));
  result = QPixmap(side, side);
  result.fill(Qt::transparent);
  {
    // The block ends the painting before the pixmap is given its ratio and copied into the cache.
    // As the ratio is still 1 while drawing, the box is given in real pixels.
    QPainter painter(&result);
    paint(painter, QRectF(0, 0, side, side), name, color);
  }
  result.setDevicePixelRatio(ratio);
  QPixmapCache::insert(key, result);
  return result;
}

QIcon AppIcons::icon(const QString& name, const QColor& color) {
  // The QIcon takes ownership of the engine and deletes it.
  return QIcon(new GlyphIconEngine(name, color));
}

}  // namespace velmorant
