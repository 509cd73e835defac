#pragma once

#include <QCoroTask>
#include <QDialog>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;

// "Clear cart?" before the current sale is emptied. "Keep cart" is the
// focused default button, so an Enter right after it opens (a scanner's,
// say) keeps the cart; "Clear cart" (filled) confirms; Escape keeps the
// cart. Window-modal; it never calls the controller.
class ClearCartConfirmationDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "clear-cart-confirmation-dialog";

  explicit ClearCartConfirmationDialog(QWidget* parent = nullptr);

  // Opens the dialog over `parent`: true only when "Clear cart" was chosen.
  static QCoro::Task<bool> ask(QWidget* parent);

  QPushButton* keepButton() const { return m_keep; }
  QPushButton* clearButton() const { return m_clear; }
  AppCompactDialogContent* content() const { return m_content; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* m_keep = nullptr;
  QPushButton* m_clear = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

}  // namespace velmorant
