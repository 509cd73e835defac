#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ElidedLabel;

// What "Complete payment" makes of the reference field: the trimmed
// reference, or "Enter the mobile money reference before completing
// payment." when nothing but blanks was typed.
struct MobileMoneyReferenceCheck {
  std::optional<QString> reference{};
  QString error{};
};
MobileMoneyReferenceCheck checkMobileMoneyReference(const QString& text);

// "Mobile money payment": the amount to pay ("Total: GHS 12.50") and one
// field, "Reference", for the provider's reference, focused once shown.
// Enter (the field's submit too) and "Complete payment" submit; "Cancel"
// and Escape close with nothing. A blank reference leaves the dialog open
// with its message and the focus back in the field; typing clears the
// message. Window-modal; it never calls the controller.
class MobileMoneyReferenceDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "mobile-money-reference-dialog";

  explicit MobileMoneyReferenceDialog(double amount, QWidget* parent = nullptr);

  // Opens the dialog over `parent` and gives the trimmed reference, or
  // nothing when it was cancelled.
  static QCoro::Task<std::optional<QString>> ask(QWidget* parent, double amount);

  std::optional<QString> reference() const { return m_reference; }
  QString totalText() const;
  QString errorText() const;

  AppTextField* referenceField() const { return m_field; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* submitButton() const { return m_submit; }
  AppCompactDialogContent* content() const { return m_content; }

  // Runs "Complete payment".
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ElidedLabel* m_total = nullptr;
  AppTextField* m_field = nullptr;
  ElidedLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_submit = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  std::optional<QString> m_reference;
};

}  // namespace velmorant
