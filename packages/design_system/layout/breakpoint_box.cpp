#include "design_system/layout/breakpoint_box.h"

#include <QLayout>
#include <QResizeEvent>

namespace velmorant {

BreakpointBox::BreakpointBox(int threshold, QString wideKey, QString narrowKey, Arrange arrange,
                             QWidget* parent)
    : QWidget(parent),
      m_threshold(threshold),
      m_wideKey(std::move(wideKey)),
      m_narrowKey(std::move(narrowKey)),
      m_arrange(std::move(arrange)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  applyArrangement(true);
}

void BreakpointBox::applyArrangement(bool wide) {
  m_wide = wide;
  setObjectName(wide ? m_wideKey : m_narrowKey);
  delete layout();
  QLayout* built = m_arrange(wide);
  built->setSizeConstraint(QLayout::SetNoConstraint);
  setLayout(built);
  if (wide) m_wideHintWidth = built->sizeHint().width();
  // Place the children at once: a layout set on a widget that already has
  // its size waits for a resize that may never come.
  built->activate();
  updateGeometry();
  Q_EMIT arrangementChanged(wide);
}

void BreakpointBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = event->size().width() >= m_threshold;
  if (wide != m_wide) applyArrangement(wide);
}

// The height of a wrapping arrangement follows the width through the
// layout's own height-for-width, which parent layouts ask directly.
QSize BreakpointBox::sizeHint() const {
  const QLayout* current = layout();
  if (current == nullptr) return {m_wideHintWidth, 0};
  const int height = current->hasHeightForWidth() ? current->totalHeightForWidth(m_wideHintWidth)
                                                  : current->totalSizeHint().height();
  return {m_wideHintWidth, height};
}

QSize BreakpointBox::minimumSizeHint() const {
  const int height = layout() != nullptr ? layout()->totalMinimumSize().height() : 0;
  return {0, height};
}

}  // namespace velmorant
