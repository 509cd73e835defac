#pragma once

#include "core_domain/staff/cash_movement.h"

#include <QDialog>
#include <QString>

#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ElidedLabel;
class OutlinedDropDown;

// An amount typed into a shift dialog: the trimmed text as a decimal on
// ASCII digits with an optional sign and point ("12", "-5", "0.5", "12.");
// none for a blank text and for anything else ("1,000", "abc", "1e3").
std::optional<double> shiftAmountValue(const QString& text);

// "Pay in", "Pay out", "Expense", "Drawer correction".
QString cashMovementTypeLabel(CashMovementType type);

// The shift dialogs of the staff page. Each is modal, opened with open()
// (never a loop of its own), and is not closed by a click outside it; Enter
// moves from field to field and confirms from the last (the notes), and
// Escape cancels. An amount that is not a number keeps the
// dialog open with a line under its field; once closed confirmed, the
// dialog's values() are what the card hands to the controller.

// What the shift dialogs share: a notes box, their last field, in which
// Enter confirms (Shift+Enter starts a new line), the error line under the amount, Cancel and the
// confirming button, and the compact body they stand in.
class ShiftFormDialog : public QDialog {
  Q_OBJECT

 public:
  QPlainTextEdit* notesField() const { return m_notes; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* confirmButton() const { return m_confirm; }
  AppCompactDialogContent* content() const { return m_content; }

 protected:
  explicit ShiftFormDialog(QWidget* parent) : QDialog(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

  QPlainTextEdit* m_notes = nullptr;
  ElidedLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_confirm = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

// A shift dialog and the values it was closed confirmed with.
template <class Values>
class ShiftValuesDialog : public ShiftFormDialog {
 public:
  const Values& values() const { return m_values; }

 protected:
  using ShiftFormDialog::ShiftFormDialog;

  Values m_values{};
};

// What "Open shift" hands on.
struct OpenShiftValues {
  double openingCash = 0;
  QString notes;  // as typed
};

// What "Drawer movement" hands on.
struct CashMovementValues {
  CashMovementType type = CashMovementType::payIn;
  double amount = 0;
  QString reason;  // as typed
  QString notes;   // as typed
};

// What "Close shift" hands on.
struct ShiftCloseValues {
  double countedCash = 0;
  std::optional<QString> notes;  // trimmed; none when blank
};

// "Open shift": the opening cash (0 while blank) and the opening notes.
class OpenShiftDialog : public ShiftValuesDialog<OpenShiftValues> {
  Q_OBJECT

 public:
  static constexpr const char* kContentKey = "open_shift_compact_dialog";
  static constexpr const char* kCashKey = "open_shift_cash_field";
  static constexpr const char* kNotesKey = "open_shift_notes_field";
  static constexpr const char* kNotANumber = "Opening cash must be a number.";

  using Values = OpenShiftValues;

  explicit OpenShiftDialog(QWidget* parent = nullptr);

  AppTextField* cashField() const { return m_cash; }
  ElidedLabel* cashError() const { return m_error; }

 private:
  void confirm();

  AppTextField* m_cash = nullptr;
};

// "Drawer movement": the type (Pay in first), the amount (0 while blank,
// which the controller refuses), the reason and the movement notes.
class CashMovementDialog : public ShiftValuesDialog<CashMovementValues> {
  Q_OBJECT

 public:
  static constexpr const char* kContentKey = "cash_movement_compact_dialog";
  static constexpr const char* kTypeKey = "cash_movement_type_dropdown";
  static constexpr const char* kAmountKey = "cash_movement_amount_field";
  static constexpr const char* kReasonKey = "cash_movement_reason_field";
  static constexpr const char* kNotesKey = "cash_movement_notes_field";
  static constexpr const char* kNotANumber = "Amount must be a number.";

  using Values = CashMovementValues;

  explicit CashMovementDialog(QWidget* parent = nullptr);
  // The type chosen now.
  CashMovementType chosenType() const;

  OutlinedDropDown* typeField() const { return m_type; }
  AppTextField* amountField() const { return m_amount; }
  AppTextField* reasonField() const { return m_reason; }
  ElidedLabel* amountError() const { return m_error; }

 private:
  void confirm();

  OutlinedDropDown* m_type = nullptr;
  AppTextField* m_amount = nullptr;
  AppTextField* m_reason = nullptr;
};

// "Close shift": the expected cash, the counted closing cash (filled in
// with the expected cash, two decimals) and the reconciliation notes
// (filled in with the shift's notes). A blank count is not a number here:
// closing a shift counted at nothing is never meant.
class ShiftCloseDialog : public ShiftValuesDialog<ShiftCloseValues> {
  Q_OBJECT

 public:
  static constexpr const char* kContentKey = "close_shift_compact_dialog";
  static constexpr const char* kCountedKey = "close_shift_counted_cash_field";
  static constexpr const char* kNotesKey = "close_shift_notes_field";
  static constexpr const char* kNotANumber = "Counted closing cash must be a number.";

  using Values = ShiftCloseValues;

  ShiftCloseDialog(double expectedCash, const QString& currencyCode,
                   const std::optional<QString>& notes, QWidget* parent = nullptr);

  ElidedLabel* expectedLine() const { return m_expected; }
  AppTextField* countedField() const { return m_counted; }
  ElidedLabel* countedError() const { return m_error; }

 private:
  void confirm();

  ElidedLabel* m_expected = nullptr;
  AppTextField* m_counted = nullptr;
};

}  // namespace velmorant
