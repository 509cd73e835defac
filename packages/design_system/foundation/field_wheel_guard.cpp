#include "design_system/foundation/field_wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace velmorant {
namespace {

bool isChoiceField(const QWidget* widget) {
  return qobject_cast<const QComboBox*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<const QCalendarWidget*>(widget) != nullptr;
}

bool holdsFocus(const QWidget* field) {
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == field || field->isAncestorOf(focus));
}

}  // namespace

void FieldWheelGuard::install(QApplication& app) {
  if (app.findChild<FieldWheelGuard*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  app.installEventFilter(new FieldWheelGuard(&app));
}

QWidget* FieldWheelGuard::choiceFieldOf(QWidget* widget) {
  // The outermost one: a calendar's year box is the calendar's.
  QWidget* found = nullptr;
  for (QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
    if (isChoiceField(up)) found = up;
    // A drop-down's open list is a window of its own, the drop-down its
    // parent: the wheel scrolls that list.
    if (up->isWindow()) break;
  }
  return found;
}

bool FieldWheelGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Polish: {
      // Before the field is first shown: a wheel turned over it must not
      // give it the keyboard (Qt gives it before the field sees the turn).
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && widget->focusPolicy() == Qt::WheelFocus &&
          choiceFieldOf(widget) != nullptr) {
        widget->setFocusPolicy(Qt::StrongFocus);
      }
      break;
    }
    case QEvent::Wheel: {
      if (!watched->isWidgetType()) break;
      QWidget* field = choiceFieldOf(static_cast<QWidget*>(watched));
      if (field == nullptr || holdsFocus(field)) break;
      // Left unaccepted, the turn goes on to the widgets around the field,
      // up to the scroll area that holds it.
      event->ignore();
      return true;
    }
    default:
      break;
  }
  return false;
}

}  // namespace velmorant
