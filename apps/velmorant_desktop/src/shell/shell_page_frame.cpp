/*
 * Stacks the header bar above a page slot, swaps pages in that slot and covers both with a busy
 * layer on demand. setPage() may take a picture of the outgoing page; one animation then raises
 * the new page's opacity while it lowers the picture's. The natural end, a resize of the slot and
 * the next change of page all finish through completeFade(), which removes the picture and the
 * effect. The busy layer belongs to no layout, so the frame sizes and raises it by hand.
 */
#include "shell/shell_page_frame.h"

#include "design_system/components/app_header_bar.h"
#include "design_system/tokens/app_colors.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace velmorant {

// ---- BusyOverlay ------------------------------------------------------------------

BusyOverlay::BusyOverlay(QWidget* parent) : QWidget(parent), m_spin(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("shellBusyOverlay"));
  setCursor(Qt::BusyCursor);
  m_spin->setStartValue(0.0);
  m_spin->setEndValue(360.0);
  m_spin->setDuration(1000);
  // -1 repeats until stop(). Each run lasts 1000 ms, one turn a second, and 360 degrees looks like
  // 0, so the ring does not jump between runs.
  m_spin->setLoopCount(-1);
  connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_angle = value.toDouble();
    update();
  });
  // Hidden explicitly, so that showing the frame does not show the layer too; ShellPageFrame reads
  // this flag as "not busy".
  hide();
}

void BusyOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0, 0, 0, 20));  // black at 8 %
  const QPointF centre = QRectF(rect()).center();
  // A 36 by 36 box around the centre. The pen is 4 wide and half of it lies outside, so the ring
  // measures 40 across.
  const QRectF ring(centre - QPointF(18, 18), QSizeF(36, 36));
  QPen track(argb(AppColorScheme::primaryContainer), 4);
  painter.setPen(track);
  painter.drawEllipse(ring);
  QPen arc(argb(AppColorScheme::primary), 4, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(arc);
  // drawArc() counts in sixteenths of a degree, counter-clockwise from three o'clock; the minus
  // sign makes the arc turn clockwise. At m_angle 90 it starts at -1440, six o'clock, and spans
  // 1600, which is 100 degrees.
  painter.drawArc(ring, static_cast<int>(-m_angle * 16), 100 * 16);
}

void BusyOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The animation runs between the show and hide events, so a hidden layer causes no repaints.
  m_spin->start();
}

void BusyOverlay::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_spin->stop();
}

// QWidget's own handlers ignore mouse events, and an ignored one goes on to the parent. Accepting
// it ends it at this layer.
void BusyOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void BusyOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void BusyOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void BusyOverlay::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void BusyOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

// ---- ShellPageFrame -------------------------------------------------------------------

ShellPageFrame::ShellPageFrame(QWidget* header, QWidget* statusBar, QWidget* parent)
    : QWidget(parent), m_fade(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("shellPageFrame"));
  m_headerBar = new AppHeaderBar(header, statusBar, this);
  m_slot = new QWidget(this);
  m_slot->setObjectName(QStringLiteral("shellPageSlot"));
  m_slotLayout = new QVBoxLayout(m_slot);
  m_slotLayout->setContentsMargins(0, 0, 0, 0);
  // Watched on the slot, not the frame, because the slot also changes size when the header bar's
  // height does.
  m_slot->installEventFilter(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(m_headerBar);
  column->addWidget(m_slot, 1);

  m_fade->setDuration(kFadeMs);
  m_fade->setStartValue(0.0);
  m_fade->setEndValue(1.0);
  // At value 0.25 the new page has opacity 0.25 and the picture 0.75. Both are looked up at each
  // step, since either may have gone in the meantime.
  connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double shown = value.toDouble();
    if (m_page) {
      if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_page->graphicsEffect())) {
        effect->setOpacity(shown);
      }
    }
    if (m_snapshot) {
      if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_snapshot->graphicsEffect())) {
        effect->setOpacity(1.0 - shown);
      }
    }
  });
  // At the natural end the animation has already stopped, so the stop() in completeFade() does
  // nothing and just the cleanup is left.
  connect(m_fade, &QVariantAnimation::finished, this, &ShellPageFrame::completeFade);

  m_overlay = new BusyOverlay(this);
  m_overlay->setGeometry(rect());
}

void ShellPageFrame::setPage(QWidget* page, int position) {
  // The same page again changes the stored position alone. Going on would delete the very page
  // that is to be shown.
  if (page == m_page) {
    m_position = position;
    return;
  }
  // Ends a running fade before the picture is taken; otherwise the old page would be grabbed half
  // transparent and a second picture would be started over the first.
  completeFade();
  QWidget* previous = m_page;
  // The old page's picture, taken while it is still laid out and shown.
  QPixmap picture;
  // There is no fade for the first page, for the same position, or when the old page is off screen
  // or empty and so has nothing to picture.
  const bool fade = previous != nullptr && position != m_position && previous->isVisible() &&
                    !previous->size().isEmpty();
  if (fade) picture = previous->grab();
  if (previous != nullptr) {
    m_slotLayout->removeWidget(previous);
    previous->hide();
    // The old page lives on until control returns to the event loop, so setPage() may be called
    // from one of its own handlers.
    previous->deleteLater();
  }
  m_page = page;
  m_position = position;
  m_slotLayout->addWidget(page);
  page->show();
  if (fade) startFade(picture);
  m_overlay->raise();
}

void ShellPageFrame::startFade(const QPixmap& previous) {
  auto* snapshot = new QLabel(m_slot);
  snapshot->setObjectName(QStringLiteral("shellPageFadeSnapshot"));
  snapshot->setPixmap(previous);
  // The picture lies over the new page; with this attribute clicks pass through to that page
  // during the fade.
  snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
  snapshot->setGeometry(m_slot->rect());
  auto* fadeOut = new QGraphicsOpacityEffect(snapshot);
  fadeOut->setOpacity(1.0);
  snapshot->setGraphicsEffect(fadeOut);
  snapshot->show();
  snapshot->raise();
  m_snapshot = snapshot;
  auto* fadeIn = new QGraphicsOpacityEffect(m_page);
  // Set before the animation starts, so the new page does not appear whole for a moment.
  fadeIn->setOpacity(0.0);
  m_page->setGraphicsEffect(fadeIn);
  m_fade->start();
}

bool ShellPageFrame::isFading() const { return m_snapshot != nullptr; }

void ShellPageFrame::completeFade() {
  m_fade->stop();
  // Passing null removes and deletes the effect, and the page is painted directly again.
  if (m_page) m_page->setGraphicsEffect(nullptr);
  // m_snapshot is a QPointer and becomes null with the delete. That turns isFading() false and
  // makes a repeated call harmless.
  delete m_snapshot;
}

void ShellPageFrame::setBusy(bool busy) {
  // Asked of the overlay itself: the frame may not be on screen yet.
  if (busy == !m_overlay->isHidden()) return;
  m_overlay->setGeometry(rect());
  m_overlay->setVisible(busy);
  if (busy) m_overlay->raise();
}

bool ShellPageFrame::isBusy() const { return !m_overlay->isHidden(); }

void ShellPageFrame::paintEvent(QPaintEvent*) {
  // A light grey-green wash from top to bottom behind everything.
  QPainter painter(this);
  QLinearGradient wash(0, 0, 0, height());
  wash.setColorAt(0, argb(0xFFF7F8F3));
  wash.setColorAt(1, argb(0xFFEAF0E8));
  painter.fillRect(rect(), wash);
}

void ShellPageFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_overlay->setGeometry(rect());
}

bool ShellPageFrame::eventFilter(QObject* watched, QEvent* event) {
  // The old page's picture has the old size: stretched over a slot of
  // another size it would show a wrong, half-faded page. The fade ends at
  // once and the new page stands alone.
  if (watched == m_slot && event->type() == QEvent::Resize && isFading()) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    // A resize event that leaves the size as it was does not end the fade.
    if (resize->size() != resize->oldSize()) completeFade();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmorant
