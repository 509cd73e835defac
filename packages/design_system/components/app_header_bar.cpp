/*
 * Shares one fixed-height bar between a header on the left and a status bar, held in a
 * ScaleDownBox, on the right. `place` sets both geometries by hand, with the split from
 * `headerWidthFor`, and runs again whenever the bar is resized, a child asks for a new layout or
 * the header's full form is set.
 */
#include "design_system/components/app_header_bar.h"

#include "design_system/layout/scale_down_box.h"
#include "design_system/tokens/app_colors.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmorant {

AppHeaderBar::AppHeaderBar(QWidget* header, QWidget* statusBar, QWidget* parent)
    : QWidget(parent), m_header(header) {
  setObjectName(QStringLiteral("appHeaderBar"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  header->setParent(this);
  m_statusBox = new ScaleDownBox(statusBar, Qt::AlignRight | Qt::AlignVCenter, this);
  place();
}

// The header gets half the room or whatever the status bar leaves, if that is more. With room 1000
// and status 600 the split is 500. If the full form wants 700 from a breakpoint of 640 and the
// status bar can shrink to 300, `most` is 700 and the header gets 700.
int AppHeaderBar::headerWidthFor(int width, int statusWidth, HeaderFullForm full) {
  const int room = std::max(0, width - 2 * kSideSpace - kGap);
  const int split = std::max(room / 2, room - statusWidth);
  const int wanted = std::max(full.breakpoint, full.wanted);
  if (full.breakpoint <= 0 || split >= wanted) return split;
  // What the header can have with the status bar at its least scale.
  const int most = room - static_cast<int>(std::ceil(statusWidth * kLeastStatusScale));
  // Even the smallest status bar would leave too little for the full form, so shrinking it would
  // gain nothing.
  if (most < full.breakpoint) return split;
  return std::max(split, std::min(wanted, most));
}

// `wanted` is called again at each placement, so its answer may change over time. A breakpoint of
// 0 or less turns the full form off.
void AppHeaderBar::setHeaderFullForm(int breakpoint, std::function<int()> wanted) {
  m_fullFormBreakpoint = breakpoint;
  m_fullFormWanted = std::move(wanted);
  place();
}

void AppHeaderBar::place() {
  // The bottom rule is the bar's last line.
  const QRect inner(kSideSpace, 0, std::max(0, width() - 2 * kSideSpace), height() - 1);
  const int room = std::max(0, inner.width() - kGap);
  // Calling an empty std::function would throw, so an unset one counts as 0.
  const HeaderFullForm full{m_fullFormBreakpoint, m_fullFormWanted ? m_fullFormWanted() : 0};
  const int headerWidth = headerWidthFor(width(), m_statusBox->sizeHint().width(), full);
  const int statusWidth = room - headerWidth;
  const int headerHeight = std::min(inner.height(), m_header->sizeHint().height());
  m_header->setGeometry(inner.left(), inner.top() + (inner.height() - headerHeight) / 2,
                        headerWidth, headerHeight);
  const int statusHeight = std::min(inner.height(), m_statusBox->sizeHint().height());
  // QRect's `right()` is the last column inside the rectangle, hence the 1 added to reach its
  // edge.
  m_statusBox->setGeometry(inner.right() + 1 - statusWidth,
                           inner.top() + (inner.height() - statusHeight) / 2, statusWidth,
                           statusHeight);
}

bool AppHeaderBar::event(QEvent* event) {
  // A badge or the header changed what it asks for.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

void AppHeaderBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void AppHeaderBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), argb(AppColors::white));
  painter.fillRect(QRect(0, height() - 1, width(), 1), argb(AppColors::faintLine));
}

}  // namespace velmorant
