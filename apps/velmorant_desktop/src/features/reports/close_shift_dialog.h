#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ElidedLabel;

// The counted cash of the close shift dialog as a number: the trimmed text
// read as a finite number ("12.5", "-5"); none for anything else ("abc",
// "12,5", "NaN", "Infinity").
std::optional<double> countedCashValue(const QString& text);

// "Close shift": the expected cash, the counted closing cash (filled in with
// the expected cash) and the closing notes. "Close shift" accepts only a
// counted cash that is a number; otherwise the dialog stays, with
// "Counted closing cash must be a number." under the field. The amount's
// sign is the controller's business. Enter in the counted cash moves on to
// the notes, and Enter there closes the shift. "Cancel" and Escape change
// nothing.
// Opened window-modal with open(), never with a loop of its own.
class CloseShiftDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kContentKey = "reports_close_shift_compact_dialog";
  static constexpr const char* kCountedCashKey = "reports_close_shift_counted_cash_field";
  static constexpr const char* kNotesKey = "reports_close_shift_notes_field";
  static constexpr const char* kNotANumber = "Counted closing cash must be a number.";

  CloseShiftDialog(double expectedCash, const std::optional<QString>& notes,
                   QWidget* parent = nullptr);

  // After acceptance: the amount, and the trimmed notes (none when blank).
  double countedCash() const { return m_countedCash; }
  std::optional<QString> notes() const;

  AppTextField* countedCashField() const { return m_counted; }
  AppTextField* notesField() const { return m_notes; }
  // The message under the counted cash field (hidden while there is none).
  ElidedLabel* countedCashError() const { return m_error; }
  QLabel* expectedCashLine() const { return m_expected; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* confirmButton() const { return m_confirm; }
  AppCompactDialogContent* content() const { return m_content; }

 private:
  void confirm();

  double m_countedCash = 0;
  QLabel* m_expected = nullptr;
  AppTextField* m_counted = nullptr;
  AppTextField* m_notes = nullptr;
  ElidedLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_confirm = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

}  // namespace velmorant
