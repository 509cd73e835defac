#pragma once

#include "auth/pin_auth_attempt_status.h"

#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace velmorant {

class ElidedLabel;
class SectionCard;
class StatusBadge;
class VelmorantController;

// One dot of the entered PIN: an 18 px solid circle once its digit is in,
// a 14 px ring of 2 px before; red while the PIN is locked, else the brand
// green. Size and fill move over 140 ms.
class PinDot : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kAnimationMs = 140;

  explicit PinDot(QWidget* parent = nullptr);

  bool isFilled() const { return m_filled; }
  bool isLocked() const { return m_locked; }
  void setState(bool filled, bool locked);
  // Jumps to the end of a running change.
  void completeAnimation();

  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_filled = false;
  bool m_locked = false;
  double m_fill = 0;  // 0 ring, 1 solid
  QVariantAnimation* m_animation;
};

// A key of the on-screen keypad: a digit (large, extra bold), "C" (a red C,
// "Clear") or "<" (a backspace glyph, "Backspace"). It never takes the
// keyboard focus away from the PIN.
class LoginKeypadButton : public QPushButton {
  Q_OBJECT

 public:
  explicit LoginKeypadButton(const QString& key, QWidget* parent = nullptr);

  QString key() const { return m_key; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_key;
};

// The PIN sign-in: a staff member unlocks the terminal with a personal
// 4-digit PIN typed on the keyboard or on the on-screen keypad; nobody picks
// an operator, the PIN alone says who it is. Four digits submit by
// themselves 180 ms after the fourth. The controller checks the PIN, counts
// failures and locks a PIN (or the whole terminal) after too many; the
// screen shows a lock only as the controller reports it for the PIN
// entered, with the time left.
//
// Keys reach the screen through one focus target named "pin_login"; the
// keypad and the unlock button never take the focus from it. A check is
// started by a queued call once "Checking PIN..." is on screen. A check
// that fails with an error (a damaged database, say) clears the PIN and the
// checking state, shows the error in the status box and writes it to the
// crash log, so the screen never stays stuck.
class LoginScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "login_screen";
  static constexpr const char* kFocusTargetName = "pin_login";
  static constexpr int kAutoSubmitMs = 180;
  static constexpr int kPinLength = 4;
  // The wide layout needs this much card width and window height.
  static constexpr int kWideCardWidth = 860;
  static constexpr int kWideWindowHeight = 680;
  static constexpr int kCardMaxWidth = 920;

  explicit LoginScreen(VelmorantController& controller, QWidget* parent = nullptr);
  ~LoginScreen() override;

  // ---- Input
  // The common step of the keyboard and the keypad: "0" to "9", "C" or "<".
  void handleKeypad(const QString& key);
  // Checks the 4 digits now (the unlock button, Enter, the automatic submit).
  void submit();
  // What the automatic submit does when its timer fires.
  void fireAutoSubmit();

  // ---- State
  QString pinText() const { return m_pin; }
  bool isChecking() const { return m_checking; }
  QTimer& autoSubmitTimer() { return m_autoSubmit; }
  QWidget* focusTarget() const { return m_focusTarget; }
  // The status of the 4 digits entered, or none with fewer.
  std::optional<PinAuthAttemptStatus> pinStatus() const { return m_status; }
  bool isLocked() const { return m_status && !m_status->allowed; }
  bool isCompact() const { return m_compact; }

  // ---- What is shown
  // The brand panel's message, the PIN panel's second line, the count under
  // the dots and the status box's text.
  QString brandMessage() const;
  QString pinPanelLine() const;
  QString digitsLine() const;
  QString statusText() const;
  // "hourglass", "lock_clock" or "verified_user".
  QString statusIcon() const;
  QPushButton* unlockButton() const { return m_unlock; }
  LoginKeypadButton* keypadButton(const QString& key) const;
  PinDot* pinDot(int index) const { return m_dots[index]; }
  QWidget* brandBadge() const { return m_brandBadge; }
  QWidget* scopeBox() const { return m_scopeBox; }
  QWidget* statusBox() const { return m_statusBox; }
  SectionCard* card() const { return m_card; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The key listener of the focus target; true when the key was used.
  bool handleKeyboard(const QKeyEvent& event);
  void scheduleAutoSubmit(const QString& text);
  void cancelPendingAutoSubmit();
  void restorePinKeyboardFocus();
  // Scrolls the status box into view.
  void revealStatus();
  // The synchronous check, run by the queued call that submit() posts.
  void runCheck();
  // Recomputes the lock and every text, dot and enabled state.
  void refresh();
  void arrange();
  QWidget* buildBrandPanel();
  QWidget* buildPinPanel();
  std::optional<std::chrono::microseconds> remainingLock() const;

  VelmorantController& m_controller;
  QString m_pin;
  bool m_checking = false;
  QTimer m_autoSubmit;
  QString m_scheduledPin;
  // The PIN a posted check is for.
  QString m_checkingPin;
  // The text of a check that failed with an error, until the next submit.
  std::optional<QString> m_checkError;
  std::optional<PinAuthAttemptStatus> m_status;
  bool m_compact = false;
  bool m_arranged = false;

  QWidget* m_focusTarget = nullptr;
  QScrollArea* m_scroll = nullptr;
  SectionCard* m_card = nullptr;
  QWidget* m_cardBody = nullptr;
  QWidget* m_brandPanel = nullptr;
  QWidget* m_pinPanel = nullptr;
  QWidget* m_rule = nullptr;

  QWidget* m_brandBadge = nullptr;
  ElidedLabel* m_storeName = nullptr;
  StatusBadge* m_modeBadge = nullptr;
  QWidget* m_scopeBox = nullptr;
  ElidedLabel* m_scopeLabel = nullptr;
  QLabel* m_messageIcon = nullptr;
  ElidedLabel* m_message = nullptr;

  ElidedLabel* m_pinLine = nullptr;
  PinDot* m_dots[kPinLength] = {};
  ElidedLabel* m_digits = nullptr;
  QList<LoginKeypadButton*> m_keys;
  QWidget* m_statusBox = nullptr;
  QLabel* m_statusIconLabel = nullptr;
  ElidedLabel* m_statusLabel = nullptr;
  QPushButton* m_unlock = nullptr;
};

}  // namespace velmorant
