#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QValidator>

#include "features/common/dialog_card.h"

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velmorant {

class AppTextField;
class ElidedLabel;

// The parts the counter's small dialogs share.

// Keeps only the digits of whatever is typed or pasted into a field: every
// other character is dropped and the rest kept in order.
class DigitsOnlyValidator : public QValidator {
  Q_OBJECT

 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

// Makes `field` take digits only: a typed character other than a digit is
// dropped without touching the text (a selection stays as it was), and
// pasted or dropped text keeps only its digits.
void makeDigitsOnly(QLineEdit* field);

// A line of danger-coloured text under a field (up to two lines), hidden
// while it has no text.
ElidedLabel* makeDialogErrorLine(const QString& objectName);
// Shows `text` in the line (hides it when empty) and marks the field red
// while there is an error.
void showDialogError(ElidedLabel* line, AppTextField* field, const QString& text);

// A field with its error line under it.
QWidget* withErrorLine(QWidget* field, ElidedLabel* line);

// Opens `dialog` window-modal over its parent and resumes once it has
// closed, giving its result code. The dialog is not deleted; the caller
// reads its value and then lets it go.
QCoro::Task<int> awaitDialogClosed(QDialog* dialog);

}  // namespace velmorant
