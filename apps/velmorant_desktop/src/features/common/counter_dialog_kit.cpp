/*
 * Holds the shared pieces of small dialogs: digit-only input, error lines and waiting for a dialog
 * to close. Digit-only input has two layers: a key filter stops typed characters early, and the
 * validator cleans text that arrives in other ways, such as by pasting.
 */
#include "features/common/counter_dialog_kit.h"

#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QCoroSignal>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace velmorant {

// Rewrites the input in place and moves the cursor back by the characters dropped before it:
// "12-3a4" with the cursor at 4 becomes "1234" with the cursor at 3.
QValidator::State DigitsOnlyValidator::validate(QString& input, int& position) const {
  QString kept;
  kept.reserve(input.size());
  int keptBeforeCursor = 0;
  for (qsizetype index = 0; index < input.size(); ++index) {
    const QChar c = input.at(index);
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
    kept.append(c);
    if (index < position) ++keptBeforeCursor;
  }
  input = kept;
  position = keptBeforeCursor;
  // Empty is Intermediate, so the field can be cleared but does not count as finished input.
  return input.isEmpty() ? Intermediate : Acceptable;
}

namespace {

// Swallows typed characters that are not digits before the field sees them.
class DigitKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true drops the key. The validator alone would come too late, as a typed letter would
  // already have replaced the selected text.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = key->text();
    if ((key->modifiers() & commands) || text.isEmpty()) return false;
    for (const QChar c : text) {
      if (!c.isPrint()) return false;  // Enter, Backspace and the like
    }
    for (const QChar c : text) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
    }
    return false;
  }
};

}  // namespace

void makeDigitsOnly(QLineEdit* field) {
  field->setValidator(new DigitsOnlyValidator(field));
  field->installEventFilter(new DigitKeyFilter(field));
}

ElidedLabel* makeDialogErrorLine(const QString& objectName) {
  auto* line = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::bodySmall).withColor(AppColors::dangerRed));
  line->setObjectName(objectName);
  line->setMaxLines(2);
  // A long message must not widen the dialog; it wraps and takes more height instead.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  line->setSizePolicy(policy);
  line->hide();
  return line;
}

void showDialogError(ElidedLabel* line, AppTextField* field, const QString& text) {
  line->setText(text);
  line->setVisible(!text.isEmpty());
  if (field != nullptr) field->setError(!text.isEmpty());
}

// The box becomes the parent of both widgets, which matters for a line made without one.
QWidget* withErrorLine(QWidget* field, ElidedLabel* line) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(field);
  column->addWidget(line);
  return box;
}

QCoro::Task<int> awaitDialogClosed(QDialog* dialog) {
  QPointer<QDialog> alive(dialog);
  dialog->open();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  // The dialog may be destroyed during the wait, which then counts as rejected.
  co_return alive ? result : static_cast<int>(QDialog::Rejected);
}

}  // namespace velmorant
