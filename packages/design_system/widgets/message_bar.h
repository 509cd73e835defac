#pragma once

#include "design_system/foundation/status_palette.h"

#include <QTimer>
#include <QWidget>

namespace velmorant {

class ElidedLabel;

// The message bar at the bottom of a window: a floating night-green bar
// with one short message in white, and for every tone but neutral the
// tone's icon. It lasts the given time and then leaves; a new message
// replaces the one on screen at once.
//
// There is one bar per window, found from any widget inside it:
//   MessageBar::of(this)->show(QStringLiteral("Business profile saved."));
// A dialog's widgets reach the bar of the window that owns the dialog, so
// a message stays visible beside a dialog that remains open.
class MessageBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultDurationMs = 4000;

  static MessageBar* of(QWidget* widget);

  using QWidget::show;
  void show(const QString& text, int ms = kDefaultDurationMs,
            StatusTone tone = StatusTone::neutral);
  // Removes the message on screen, if any.
  void dismiss();

  bool isShowing() const { return !isHidden(); }
  QString text() const;
  StatusTone tone() const { return m_tone; }
  int durationMs() const { return m_timer->interval(); }

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit MessageBar(QWidget* window);
  void place();
  int barWidth() const;

  ElidedLabel* m_text = nullptr;
  StatusTone m_tone = StatusTone::neutral;
  QTimer* m_timer;
};

}  // namespace velmorant
