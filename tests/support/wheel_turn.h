#pragma once

// The mouse wheel as a person turns it, for widget tests.

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace velmorant::testing {

// Turns the wheel by `notches` (below 0 towards the person, down the page)
// with the pointer over the middle of `widget`, delivered as the system
// delivers it: to the window, which hands it to the widget under the
// pointer, and on up to the widgets around it while none takes it.
inline void turnWheelOver(QWidget* widget, int notches) {
  QWidget* window = widget->window();
  const QPoint at = widget->mapTo(window, widget->rect().center());
  QWheelEvent wheel(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(),
                    QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  // Sent through notify, as QtTest sends its keys and clicks: sendEvent
  // would make it the program's own event, which goes no further than the
  // widget under the pointer.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(window->windowHandle(), &wheel);
}

}  // namespace velmorant::testing
