#pragma once

#include <QObject>

class QApplication;
class QWidget;

namespace velmorant {

// The mouse wheel over a choice field (a drop-down, a spin box, a date
// field or calendar) that does not have the keyboard focus never changes
// its value: the field lets the wheel go on to what holds it, so the page
// or dialog that scrolls scrolls. With the keyboard focus the field takes
// the wheel as Qt has it. Nor does the wheel give such a field the focus:
// only a click or Tab does. One guard watches the whole program.
class FieldWheelGuard : public QObject {
  Q_OBJECT

 public:
  // Installs the program's guard (once, however often it is called).
  static void install(QApplication& app);

  // The choice field `widget` is or lies inside (in the same window), or
  // null.
  static QWidget* choiceFieldOf(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FieldWheelGuard(QObject* parent) : QObject(parent) {}
};

}  // namespace velmorant
