#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace velmorant::benchmarks {

// Runs the event loop until a view's viewport has been painted once more.
class ViewportPaintWatch : public QObject {
 public:
  explicit ViewportPaintWatch(QWidget* viewport) : m_viewport(viewport) {
    viewport->installEventFilter(this);
  }
  // False when nothing was painted within five seconds.
  bool waitForPaint() {
    m_painted = false;
    QElapsedTimer waited;
    waited.start();
    while (!m_painted && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return m_painted;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_viewport && event->type() == QEvent::Paint) m_painted = true;
    return false;
  }

 private:
  QWidget* m_viewport;
  bool m_painted = false;
};

}  // namespace velmorant::benchmarks
