#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velmorant {

class AppTextField;
class VelmorantController;

// The sign-in screen of this version: the store's name, one PIN field and
// "Sign in". The controller checks the PIN; a refusal shows its reason
// under the field and clears the field.
class SignInPlaceholderScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "login_screen";

  explicit SignInPlaceholderScreen(VelmorantController& controller, QWidget* parent = nullptr);

  AppTextField* pinField() const { return m_pin; }
  QPushButton* signInButton() const { return m_signIn; }
  QString messageText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void submit();

  VelmorantController& m_controller;
  AppTextField* m_pin = nullptr;
  QPushButton* m_signIn = nullptr;
  QLabel* m_message = nullptr;
};

}  // namespace velmorant
