#include "design_system/components/app_compact_dialog_content.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace velmorant {

AppCompactDialogContent::AppCompactDialogContent(QWidget* child, const CompactDialogLimits& limits,
                                                 QWidget* parent)
    : QWidget(parent), m_child(child), m_limits(limits) {
  setObjectName(QStringLiteral("appCompactDialogContent"));
  // Limits from a caller that crossed them are put right: the maximums are
  // never below the minimums.
  m_limits.maxWidth = std::max(m_limits.maxWidth, CompactDialogLimits::minWidth);
  m_limits.maxHeight = std::max(m_limits.maxHeight, m_limits.minHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setWidget(child);
  m_scroll->viewport()->setAutoFillBackground(false);
  child->setAutoFillBackground(false);
  child->installEventFilter(this);
  layout->addWidget(m_scroll);
  fit();
}

QSize AppCompactDialogContent::boundsFor(const QSize& window, const CompactDialogLimits& limits) {
  const int maxWidth = std::max(limits.maxWidth, CompactDialogLimits::minWidth);
  const int maxHeight = std::max(limits.maxHeight, limits.minHeight);
  const int width = std::clamp(window.width() - CompactDialogLimits::horizontalReserve,
                               CompactDialogLimits::minWidth, maxWidth);
  const int height =
      std::clamp(window.height() - limits.verticalReserve, limits.minHeight, maxHeight);
  return {width, height};
}

void AppCompactDialogContent::setReferenceSize(const QSize& window) {
  m_fixedReference = window;
  fit();
}

void AppCompactDialogContent::setHeightLimit(int limit) {
  if (limit == m_heightLimit) return;
  m_heightLimit = limit;
  fit();
}

QSize AppCompactDialogContent::referenceSize() const {
  if (m_fixedReference.isValid()) return m_fixedReference;
  if (m_watched != nullptr) return m_watched->size();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    return screen->availableGeometry().size();
  }
  return {1366, 768};
}

void AppCompactDialogContent::watchReference() {
  // The window the dialog opens over; the body's own window only when it
  // is not a dialog (its size would otherwise follow the body).
  QWidget* own = window();
  QWidget* reference = nullptr;
  if (qobject_cast<QDialog*>(own) != nullptr) {
    if (own->parentWidget() != nullptr) reference = own->parentWidget()->window();
  } else if (own != this) {
    reference = own;
  }
  if (reference == m_watched) return;
  if (m_watched != nullptr) m_watched->removeEventFilter(this);
  m_watched = reference;
  if (reference != nullptr) reference->installEventFilter(this);
}

void AppCompactDialogContent::fit() {
  const QSize bounds = boundsFor(referenceSize(), m_limits);
  m_greatestHeight = bounds.height();
  if (m_heightLimit > 0) m_greatestHeight = std::min(m_greatestHeight, m_heightLimit);
  int childHeight = m_child->hasHeightForWidth() ? m_child->heightForWidth(bounds.width())
                                                 : m_child->sizeHint().height();
  childHeight = std::max(childHeight, 1);
  childHeight = std::max(childHeight, m_child->minimumHeight());
  // A child that fits at the body's whole width gets that width: a scroll
  // bar left from an earlier, smaller fit would narrow it, and a wrapping
  // child, taller at that narrower width, would keep the bar and scroll
  // away its last lines.
  m_scroll->setVerticalScrollBarPolicy(childHeight > m_greatestHeight ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
  setFixedWidth(bounds.width());
  setFixedHeight(std::min(childHeight, m_greatestHeight));
}

bool AppCompactDialogContent::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == m_watched && event->type() == QEvent::Resize) ||
      (watched == m_child && event->type() == QEvent::LayoutRequest)) {
    fit();
  }
  return QWidget::eventFilter(watched, event);
}

void AppCompactDialogContent::showEvent(QShowEvent* event) {
  watchReference();
  fit();
  QWidget::showEvent(event);
}

}  // namespace velmorant
