#include "features/common/dialog_enter_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>

namespace velmorant {
namespace {

bool isEnterKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isMultiLine(const QWidget* widget) {
  return qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr;
}

// The field `widget` is, or null: the text inside a drop-down or a spin box
// stands for its holder.
QWidget* fieldOf(QWidget* widget) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    QWidget* holder = line->parentWidget();
    if (qobject_cast<QComboBox*>(holder) != nullptr ||
        qobject_cast<QAbstractSpinBox*>(holder) != nullptr) {
      return holder;
    }
    return line;
  }
  if (qobject_cast<QComboBox*>(widget) != nullptr ||
      qobject_cast<QAbstractSpinBox*>(widget) != nullptr) {
    return widget;
  }
  return nullptr;
}

// A part of a composite control (the year box of a calendar, an editor in
// a list) whose Enter belongs to that control.
bool insideComposite(const QWidget* widget, const QWidget* dialog) {
  for (const QWidget* up = widget->parentWidget(); up != nullptr && up != dialog;
       up = up->parentWidget()) {
    if (qobject_cast<const QCalendarWidget*>(up) != nullptr ||
        qobject_cast<const QAbstractItemView*>(up) != nullptr) {
      return true;
    }
  }
  return false;
}

bool isButton(const QWidget* widget) {
  return qobject_cast<const QPushButton*>(widget) != nullptr ||
         qobject_cast<const QToolButton*>(widget) != nullptr;
}

constexpr const char* kOwnEnter = "dialogEnterKeysKeepsOwnEnter";

bool isReadOnly(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return line->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->isReadOnly();
  return false;
}

}  // namespace

DialogEnterKeys* DialogEnterKeys::of(QDialog* dialog) {
  if (auto* keys = dialog->findChild<DialogEnterKeys*>(QString(), Qt::FindDirectChildrenOnly)) {
    return keys;
  }
  return new DialogEnterKeys(dialog);
}

DialogEnterKeys::DialogEnterKeys(QDialog* dialog)
    : QObject(dialog), m_dialog(dialog), m_dialogObject(dialog), m_dialogWidget(dialog) {
  dialog->installEventFilter(this);
  // Fields made or shown later are watched once they take the keyboard.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { watch(now); });
}

void DialogEnterKeys::keepOwnEnter(QWidget* widget) { widget->setProperty(kOwnEnter, true); }

void DialogEnterKeys::setMainAction(std::function<void()> action) {
  m_mainAction = std::move(action);
}

void DialogEnterKeys::runMainAction() {
  if (m_mainAction) {
    m_mainAction();
    return;
  }
  for (QPushButton* button : m_dialog->findChildren<QPushButton*>()) {
    if (button->window() != m_dialogWidget || !button->isDefault()) continue;
    if (button->isVisible() && button->isEnabled()) button->click();
    return;
  }
}

QList<QWidget*> DialogEnterKeys::fields() const {
  QList<QWidget*> found;
  for (QWidget* widget = m_dialog->nextInFocusChain();
       widget != nullptr && widget != m_dialogWidget; widget = widget->nextInFocusChain()) {
    if (widget->window() != m_dialogWidget || !(widget->focusPolicy() & Qt::TabFocus)) continue;
    if (!widget->isVisibleTo(m_dialogWidget) || !widget->isEnabled() || isReadOnly(widget))
      continue;
    if (insideComposite(widget, m_dialogWidget)) continue;
    if (fieldOf(widget) == widget || isMultiLine(widget)) found << widget;
  }
  return found;
}

void DialogEnterKeys::watch(QWidget* widget) {
  if (widget == nullptr || widget->window() != m_dialogWidget) return;
  if (fieldOf(widget) == nullptr && !isButton(widget)) return;
  if (insideComposite(widget, m_dialogWidget)) return;
  // Installed again it moves to the front: these keys come before a
  // widget's own.
  widget->installEventFilter(this);
}

void DialogEnterKeys::watchAll() {
  for (QWidget* widget : m_dialog->findChildren<QWidget*>()) watch(widget);
  // Enter belongs to the fields and the focused button: no button becomes
  // the default by taking the focus.
  for (QPushButton* button : m_dialog->findChildren<QPushButton*>()) {
    if (button->window() == m_dialogWidget) button->setAutoDefault(false);
  }
}

void DialogEnterKeys::moveOn(QWidget* field) {
  const QList<QWidget*> open = fields();
  // The chain starts at the dialog: coming back to it is passing the last.
  for (QWidget* widget = field->nextInFocusChain();
       widget != nullptr && widget != m_dialogWidget && widget != field;
       widget = widget->nextInFocusChain()) {
    if (!open.contains(widget)) continue;
    widget->setFocus(Qt::TabFocusReason);
    for (QWidget* up = widget->parentWidget(); up != nullptr && up != m_dialogWidget;
         up = up->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(widget, 0, 16);
    }
    return;
  }
  runMainAction();
}

bool DialogEnterKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_dialogObject) {
    if (event->type() == QEvent::Show) watchAll();
    // Enter that no field or button took: the main action, never a button
    // the dialog picked by itself.
    if (isEnterKey(event)) {
      runMainAction();
      return true;
    }
    return false;
  }
  if (!isEnterKey(event)) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != m_dialogWidget) return false;
  if (widget->property(kOwnEnter).toBool() || insideComposite(widget, m_dialogWidget)) return false;
  if (isButton(widget)) {
    switch (m_buttonEnter) {
      case ButtonEnter::presses:
        if (widget->isEnabled()) static_cast<QAbstractButton*>(widget)->click();
        break;
      case ButtonEnter::runsMainAction:
        runMainAction();
        break;
      case ButtonEnter::ignored:
        break;
    }
    return true;
  }
  QWidget* field = fieldOf(widget);
  if (field == nullptr) return false;
  if (m_everyField) {
    runMainAction();
  } else {
    moveOn(field);
  }
  return true;
}

}  // namespace velmorant
