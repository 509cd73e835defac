#pragma once

#include "core_domain/sales/customer.h"

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace velmorant {

class AppCompactDialogContent;
class AppTextField;
class ElidedLabel;

// A new customer as the editor hands it on: the trimmed name (never empty)
// and the other fields trimmed, each none when blank.
struct CustomerDraft {
  QString name{};
  std::optional<QString> phone{};
  std::optional<QString> email{};
  std::optional<QString> address{};
  std::optional<QString> notes{};

  friend bool operator==(const CustomerDraft&, const CustomerDraft&) = default;
};

// What "Save customer" makes of the fields: the draft, or the message that
// keeps the editor open ("Customer name is required." for a blank name;
// "Enter a valid email or leave it blank." for an e-mail without an at
// sign; an e-mail of blanks is no e-mail).
struct CustomerDraftCheck {
  std::optional<CustomerDraft> draft{};
  QString error{};
};
CustomerDraftCheck checkCustomerDraft(const QString& name, const QString& phone,
                                      const QString& email, const QString& address,
                                      const QString& notes);

// "Add customer": name, phone, e-mail, address and notes, all empty at
// every opening. "Save customer" checks the fields and hands the draft to
// the save callback, then closes with the customer it gives back. A refused
// draft, and a save that throws (the controller's own check, a store
// error), keep the editor open with the message (the failure's safe text)
// in the error line at the top; nothing is returned then. "Cancel" and
// Escape close with nothing. Enter in a one-line field moves on to the next
// field and no button answers Enter, so a stray scanner Enter never saves
// or cancels. Window-modal.
class CustomerEditorDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "customer-editor-dialog";
  using SaveCustomer = std::function<Customer(const CustomerDraft&)>;

  explicit CustomerEditorDialog(SaveCustomer save, QWidget* parent = nullptr);

  // Opens the editor over `parent` and gives the saved customer, or nothing
  // when it was cancelled.
  static QCoro::Task<std::optional<Customer>> ask(QWidget* parent, SaveCustomer save);

  std::optional<Customer> savedCustomer() const { return m_saved; }
  QString errorText() const;

  AppTextField* nameField() const { return m_name; }
  AppTextField* phoneField() const { return m_phone; }
  AppTextField* emailField() const { return m_email; }
  AppTextField* addressField() const { return m_address; }
  QPlainTextEdit* notesField() const { return m_notes; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* saveButton() const { return m_saveButton; }
  AppCompactDialogContent* content() const { return m_content; }

  // Runs "Save customer".
  void save();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showError(const QString& text, AppTextField* atFault);

  SaveCustomer m_save;
  AppTextField* m_name = nullptr;
  AppTextField* m_phone = nullptr;
  AppTextField* m_email = nullptr;
  AppTextField* m_address = nullptr;
  QPlainTextEdit* m_notes = nullptr;
  ElidedLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_saveButton = nullptr;
  AppCompactDialogContent* m_content = nullptr;
  std::optional<Customer> m_saved;
};

}  // namespace velmorant
