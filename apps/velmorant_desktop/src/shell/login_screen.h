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
// screen shows a lock as the controller reports it for what is entered: the
// terminal's lock at once, whatever has been typed, and a PIN's lock once
// its four digits are in. While locked the digits and the unlock button are
// off and the time left counts down, once a second, on the process clock;
// when the lock runs out the screen is open again and the refusal that
// locked it is no longer shown. A refused PIN is shown in the refusal tone.
// On a restored shop whose first sign-in is still to come, the brand panel
// says who signs in first (an owner, admin or manager).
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
  // Runs while a lock seen by the screen has time left; each tick reads the
  // process clock again.
  QTimer& lockCountdown() { return m_lockCountdown; }
  QWidget* focusTarget() const { return m_focusTarget; }
  // The status of what is entered: the terminal's alone with fewer than 4
  // digits, the stricter of the terminal's and the PIN's with 4.
  std::optional<PinAuthAttemptStatus> pinStatus() const { return m_status; }
  bool isLocked() const { return m_status && !m_status->allowed; }
  // The status box says why a PIN was refused (red, with an error mark).
  bool showsRefusal() const;
  bool isCompact() const { return m_compact; }

  // ---- What is shown
  // The brand panel's message, the PIN panel's second line (both as on
  // screen now), the count under the dots and the status box's text.
  QString brandMessage() const;
  QString pinPanelLine() const;
  QString digitsLine() const;
  QString statusText() const;
  // "hourglass", "lock_clock", "error" (a refusal) or "verified_user".
  QString statusIcon() const;
  QPushButton* unlockButton() const { return m_unlock; }
  LoginKeypadButton* keypadButton(const QString& key) const;
  PinDot* pinDot(int index) const { return m_dots[index]; }
  QWidget* brandBadge() const { return m_brandBadge; }
  QWidget* scopeBox() const { return m_scopeBox; }
  QWidget* statusBox() const { return m_statusBox; }
  SectionCard* card() const { return m_card; }
  QScrollArea* scrollArea() const { return m_scroll; }
  // The band at the view's foot while the card goes on below it.
  QWidget* moreBelowCue() const { return m_moreBelow; }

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
  QString composeBrandMessage() const;
  QString composePinPanelLine() const;
  // Follows the lock seen last: the next countdown tick, and the end.
  void followLock();

  VelmorantController& m_controller;
  QString m_pin;
  bool m_checking = false;
  QTimer m_autoSubmit;
  QTimer m_lockCountdown;
  // The end of the lock seen last, until it has passed.
  std::optional<UtcDateTime> m_lockEnd;
  // The status text of the last refused check, while it is what is shown.
  std::optional<QString> m_refusal;
  // A controller message no longer shown: the refusal whose lock ran out.
  std::optional<QString> m_hiddenMessage;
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
  QWidget* m_moreBelow = nullptr;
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
