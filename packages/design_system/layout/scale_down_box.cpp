#include "design_system/layout/scale_down_box.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace velmorant {

ScaleDownBox::ScaleDownBox(QWidget* child, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_child(child), m_alignment(alignment) {
  child->setParent(this);
  child->installEventFilter(this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  place();
}

QSize ScaleDownBox::wantedSize() const {
  if (m_child == nullptr) return {1, 1};
  return m_child->sizeHint().expandedTo(m_child->minimumSize()).expandedTo(QSize(1, 1));
}

QSize ScaleDownBox::sizeHint() const { return wantedSize(); }

QSize ScaleDownBox::minimumSizeHint() const { return {0, sizeHint().height()}; }

bool ScaleDownBox::event(QEvent* event) {
  // A child without a layout of its own changed the size it asks for.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
  }
  return QWidget::event(event);
}

bool ScaleDownBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_child && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    place();
    update();
  }
  return QWidget::eventFilter(watched, event);
}

void ScaleDownBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ScaleDownBox::place() {
  if (m_child == nullptr) return;
  const QSize wanted = wantedSize();
  if (width() >= wanted.width() || width() <= 0) {
    m_scale = 1.0;
    m_child->setGeometry(QStyle::alignedRect(layoutDirection(), m_alignment, wanted, rect()));
  } else {
    // Laid out at full size outside the visible area and drawn as a picture.
    m_scale = static_cast<double>(width()) / wanted.width();
    m_child->setGeometry(QRect(QPoint(width() + 16, 0), wanted));
  }
  update();
}

void ScaleDownBox::paintEvent(QPaintEvent*) {
  if (m_child == nullptr || m_scale >= 1.0) return;
  const QSizeF scaled = QSizeF(m_child->size()) * m_scale;
  const QRect target = QStyle::alignedRect(layoutDirection(), m_alignment, scaled.toSize(), rect());
  // Painted again through a scaled painter, not shrunk from a picture: text
  // and shapes are drawn at the size they end up, so they stay sharp.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.translate(target.topLeft());
  painter.scale(m_scale, m_scale);
  m_child->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

}  // namespace velmorant
