/*
 * Signals that a scroll area has more content beyond one edge and scrolls that way on a click. The
 * area's vertical scroll bar is the single source of state: its range and value changes call
 * place, which shows or hides the cue, and a click only moves the bar, which leads back to place.
 * An event filter on the viewport covers resizes. In its own strip the cue sets just its
 * visibility and leaves its position to the owner's layout.
 */
#include "design_system/widgets/scroll_edge_cue.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace velmorant {
namespace {

constexpr double kPillWidth = 30;
constexpr double kPillHeight = 14;
constexpr double kPillEndSpace = 16;
// A cue narrower than this carries its pill in its middle.
constexpr int kNarrowCue = 116;

}  // namespace

ScrollEdgeCue::ScrollEdgeCue(QScrollArea* area, Qt::Edge edge, Placement placement,
                             const ScrollEdgeCueLook& look, QWidget* parent)
    : QWidget(parent != nullptr ? parent : area),
      m_area(area),
      m_below(edge == Qt::BottomEdge),
      m_placement(placement),
      m_look(look) {
  setCursor(Qt::PointingHandCursor);
  if (placement == Placement::ownStrip) {
    setFixedHeight(kHeight);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Keeps the strip's room in the layout, so the content does not jump, and change the scroll
    // range again, each time the cue comes or goes.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
  }
  // Stays hidden until a scroll bar signal, a viewport resize or a direct call reaches place.
  hide();
  const QScrollBar* bar = area->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, &ScrollEdgeCue::place);
  connect(bar, &QScrollBar::valueChanged, this, &ScrollEdgeCue::place);
  m_viewport = area->viewport();
  m_viewport->installEventFilter(this);
}

ScrollEdgeCue::~ScrollEdgeCue() {
  // The area may have deleted its viewport first; the QPointer is null then.
  if (m_viewport) m_viewport->removeEventFilter(this);
}

void ScrollEdgeCue::place() {
  const QScrollBar* bar = m_area->verticalScrollBar();
  // With a range of 0 to 300, value 0 shows only the bottom cue, 300 only the top one and 150
  // both. Content that fits has equal ends and shows neither.
  const bool more = m_below ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
  if (m_placement == Placement::overView) {
    const QRect viewport = m_area->viewport()->geometry();
    // QRect's bottom is the last row inside, hence the + 1: a view at 0 with a height of 400 has
    // bottom 399, and the cue starts at 372.
    setGeometry(viewport.x(), m_below ? viewport.bottom() + 1 - kHeight : viewport.top(),
                viewport.width(), kHeight);
  }
  setVisible(more);
  if (more) raise();
}

bool ScrollEdgeCue::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_viewport && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void ScrollEdgeCue::mousePressEvent(QMouseEvent* event) {
  QScrollBar* bar = m_area->verticalScrollBar();
  // With a page step of 400 and a single step of 20 a click moves 200. QScrollBar limits the new
  // value to its range.
  const int step = std::max(bar->singleStep(), bar->pageStep() / 2);
  bar->setValue(bar->value() + (m_below ? step : -step));
  event->accept();
}

void ScrollEdgeCue::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (qAlpha(m_look.shade) != 0) {
    // The content fades out towards the edge, so the pill never sits on it.
    QLinearGradient shade(0, 0, 0, height());
    QColor deep = argb(m_look.shade);
    // The same colour with alpha 0, so the fade changes only in opacity and not in hue.
    QColor clear = deep;
    clear.setAlpha(0);
    shade.setColorAt(m_below ? 0.0 : 1.0, clear);
    // Full shade is reached halfway and held up to the edge.
    shade.setColorAt(0.5, deep);
    shade.setColorAt(m_below ? 1.0 : 0.0, deep);
    painter.fillRect(rect(), shade);
  }
  // At a width of 300 a trailing pill starts at 300 - 16 - 30 = 254; at 100 it is centred at 35.
  const double left = m_look.pillAtTrailingEnd && width() > kNarrowCue
                          ? width() - kPillEndSpace - kPillWidth
                          : (width() - kPillWidth) / 2.0;
  // In a height of 28 the pill's top is 7 in a strip, 11 at the bottom edge and 3 at the top edge.
  const double top = m_placement == Placement::ownStrip ? (height() - kPillHeight) / 2.0
                     : m_below                          ? height() - 3 - kPillHeight
                                                        : 3;
  const QRectF pill(left, top, kPillWidth, kPillHeight);
  paintRoundedBox(painter, pill, kPillHeight / 2, argb(m_look.pill));
  const double s = 14;
  const QRectF glyph(pill.center().x() - s / 2, pill.center().y() - s / 2, s, s);
  if (!m_below) {
    // The chevron turned to point up.
    painter.translate(glyph.center());
    // Turning about the glyph's own centre keeps it in place on the pill.
    painter.rotate(180);
    painter.translate(-glyph.center());
  }
  AppIcons::paint(painter, glyph, QStringLiteral("expand_more"), argb(m_look.glyph));
}

}  // namespace velmorant
