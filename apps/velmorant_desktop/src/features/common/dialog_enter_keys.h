#pragma once

#include <QObject>

#include <functional>

class QDialog;
class QEvent;
class QWidget;

namespace velmorant {

// What Enter does in a dialog, the same in every dialog of the program:
// - in a field (a one-line text, a drop-down, a spin box) it gives the
//   keyboard to the next field in tab order, its text selected, and from
//   the last field it runs the dialog's main action (a check or a save);
//   in a dialog that saves on Enter from any of its fields
//   (setEveryFieldRunsMainAction) it runs the main action at once;
// - on a focused button it presses that button (setFocusedButtonEnter);
// - a multi-line text keeps its own Enter (a new line, or whatever the
//   dialog gives it), and so does a list or a calendar;
// - anywhere else it runs the main action.
// No button answers Enter for having the focus on the way (no auto-default
// button), so Enter never lands on Cancel, and a dialog without a main
// action stays open. The main action is the dialog's default button
// (QPushButton::setDefault), clicked only while it is shown and enabled,
// unless the dialog gives one of its own. Escape is left to the dialog.
class DialogEnterKeys : public QObject {
  Q_OBJECT

 public:
  // The dialog's keys, made on the first call.
  static DialogEnterKeys* of(QDialog* dialog);

  // Runs `action` in place of clicking the default button.
  void setMainAction(std::function<void()> action);
  // What Enter on a focused button does: it presses that button; or
  // nothing (at the counter, where a scanner's Enter must never press one;
  // Space still presses it); or it runs the main action (a dialog that
  // saves on Enter wherever the keyboard is).
  enum class ButtonEnter { presses, ignored, runsMainAction };
  void setFocusedButtonEnter(ButtonEnter what) { m_buttonEnter = what; }
  // Enter in any field runs the main action, not only from the last.
  void setEveryFieldRunsMainAction(bool every) { m_everyField = every; }
  // Enter anywhere runs the main action: in every field and on a focused
  // button, "Cancel" too.
  void setEnterSubmitsAnywhere() {
    m_everyField = true;
    m_buttonEnter = ButtonEnter::runsMainAction;
  }
  // `widget` keeps its own Enter (a field whose Enter does something else).
  static void keepOwnEnter(QWidget* widget);
  // What Enter in the last field does.
  void runMainAction();
  // The fields of the dialog in tab order, those that can take the keyboard
  // now.
  QList<QWidget*> fields() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit DialogEnterKeys(QDialog* dialog);
  // Watches the keys of `widget` when it belongs to the dialog.
  void watch(QWidget* widget);
  void watchAll();
  // Enter in `field`: the next field, or the main action from the last.
  void moveOn(QWidget* field);

  // The dialog owns these keys, which go with it. Events reach them while
  // the dialog is being taken apart: they are told from others by address
  // alone, with no cast of the dialog.
  QDialog* m_dialog;
  const QObject* m_dialogObject;
  const QWidget* m_dialogWidget;
  std::function<void()> m_mainAction;
  ButtonEnter m_buttonEnter = ButtonEnter::presses;
  bool m_everyField = false;
};

}  // namespace velmorant
