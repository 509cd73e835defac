#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace velmorant {

class AppTextField;
class ElidedLabel;
class SectionCard;
class VelmorantController;

// The ways a device can be set up on its first run. This version offers
// the first: a new shop on its main device.
enum class OnboardingFlow {
  createNewShop,
  joinExistingShop,
  recoverExistingShop,
  importSetupPack,
  restoreFromBackup,
};

// The PIN fields' filter: only the ten ASCII digits get in, as on the sign-in
// keypad, four at most. Anything else typed or pasted is left out ("٣" is
// a digit to Unicode, not to a PIN).
class AsciiPinValidator : public QValidator {
  Q_OBJECT

 public:
  explicit AsciiPinValidator(int maxDigits, QObject* parent = nullptr);
  State validate(QString& input, int& position) const override;

 private:
  int m_maxDigits;
};

// One choice of the flow list: a white card with an icon, a title, a second
// line (the subtitle, or in red the reason the choice is closed) and a
// chevron. A closed choice is dimmed and takes no click; Enter or Space
// chooses the focused one, which shows a green ring.
class OnboardingFlowTile : public QAbstractButton {
  Q_OBJECT

 public:
  OnboardingFlowTile(const QString& title, const QString& subtitle, const QString& icon,
                     QWidget* parent = nullptr);

  // Open, with the subtitle; or closed, with the reason in its place.
  void setReason(const std::optional<QString>& reason);
  QString secondLine() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_subtitle;
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_second = nullptr;
};

// The first-run set-up shown while the shop has no owner. The person picks
// how to set the device up, then fills the flow's steps; "Next" checks a
// step before the next one opens and "Done" hands everything to the
// controller. Nothing is stored by the screen itself: what the controller
// refuses comes back as its status message, shown in red on the step
// without the "Bad state: " of a state error. The fields keep their text
// while the person moves between steps.
//
// Every step is an ordered list of fields (stepFields). The keyboard does
// it all: the choice focuses its first open tile; a step that opens focuses
// its first empty field (or the field its error belongs to); Enter in a
// single-line field goes to the next field, and on the step's last field
// does what the primary button does; Enter on a focused button presses it.
//
// An error belongs to a step and, mostly, a field: it names both above its
// text ("Store Information — Store Name"), marks the field red, and goes as
// soon as that field is changed. A refusal of the controller is placed on
// the field it is about, wherever the person stands when it comes back.
class FirstRunOnboardingScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "first_run_onboarding";
  // Controller refusals shown on a step stay a few lines long.
  static constexpr qsizetype kErrorTextLimit = 240;

  // What went wrong, where.
  struct StepError {
    QString text;
    // The step it belongs to (the flow is the chosen one; none on the choice).
    int step = 0;
    // The field it is about, or none (a blocker of the whole flow).
    QPointer<QWidget> field;
  };

  explicit FirstRunOnboardingScreen(VelmorantController& controller, QWidget* parent = nullptr);

  std::optional<OnboardingFlow> chosenFlow() const { return m_flow; }
  int step() const { return m_step; }
  // The red line under the choice or the step, or nothing.
  std::optional<QString> errorText() const;
  // The step and field the error belongs to (null: none).
  std::optional<int> errorStep() const;
  QWidget* errorField() const;
  // The line above the error that names its step and field.
  QString errorPlace() const;

  // The fields of a flow's step, in the order Enter walks them.
  std::vector<QWidget*> stepFields(OnboardingFlow flow, int step) const;
  // The field a step focuses when it opens: its error's field, else its
  // first empty one, else its first one.
  QWidget* fieldToFocus() const;
  // The label a field is named by in an error ("Store Name").
  static QString fieldLabel(const QWidget* field);
  // The title of a step's card ("Owner Account").
  static QString stepTitle(OnboardingFlow flow, int step);

  // A click on a flow's tile.
  void chooseFlow(OnboardingFlow flow);
  // "Back": one step back, or from the first step back to the choice.
  void back();
  // The primary button: checks the step, then moves on or hands over.
  QCoro::Task<> nextOrDone();

  OnboardingFlowTile* createNewShopTile() const { return m_newShopTile; }
  AppTextField* storeNameField() const { return m_storeName; }
  AppTextField* phoneField() const { return m_phone; }
  QComboBox* taxProfileBox() const { return m_taxProfile; }
  AppTextField* addressField() const { return m_address; }
  AppTextField* ownerNameField() const { return m_ownerName; }
  AppTextField* ownerEmailField() const { return m_ownerEmail; }
  AppTextField* pinField() const { return m_pin; }
  AppTextField* pinConfirmationField() const { return m_pinConfirmation; }
  QPushButton* backButton() const { return m_back; }
  QPushButton* primaryButton() const { return m_primary; }
  QScrollArea* scrollArea() const { return m_scroll; }
  // The error of the step shown (its place and text), or null on the choice.
  QWidget* stepErrorLabel() const { return m_flow ? m_stepErrors[m_step] : nullptr; }
  // Its two lines.
  QLabel* stepErrorPlaceLabel() const;
  QLabel* stepErrorTextLabel() const;
  // The card of the step shown, or null on the choice.
  SectionCard* stepCard() const;
  QString taxProfileCode() const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildChoice();
  QWidget* buildFlow();
  SectionCard* buildStepCard(int step, QWidget* fields);
  QWidget* storeStep();
  QWidget* ownerStep();
  QWidget* pinStep();
  // A field of some step: its changes clear its error, Enter moves on.
  void watchField(QWidget* field);
  void fieldChanged(QWidget* field);
  // Enter in `field`: the next field of the step, or the primary button's
  // work on the last one.
  void advanceFrom(QWidget* field);
  // An error of the current step about `field` (or none).
  void fail(const QString& text, QWidget* field = nullptr);
  // An error of another step; `field` is one of its fields.
  void failOn(int step, QWidget* field, const QString& text);
  void clearError();
  // The controller's status message after a refused hand-over, placed on
  // the field it is about.
  void showControllerRefusal();
  void markErrorField(bool marked);
  void focusForShownStep();
  void refresh();
  void keepActionsInView();

  // What refresh() last showed.
  struct Shown {
    std::optional<OnboardingFlow> flow;
    int step = 0;
    std::optional<QString> error;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  VelmorantController& m_controller;
  std::optional<OnboardingFlow> m_flow;
  int m_step = 0;
  std::optional<StepError> m_error;
  Shown m_shown;
  bool m_keepActionsInView = false;

  QScrollArea* m_scroll = nullptr;
  ElidedLabel* m_flowLine = nullptr;
  ElidedLabel* m_cloudState = nullptr;
  ElidedLabel* m_visibility = nullptr;
  QWidget* m_choice = nullptr;
  OnboardingFlowTile* m_newShopTile = nullptr;
  QLabel* m_choiceError = nullptr;
  QWidget* m_flowPanel = nullptr;
  QWidget* m_indicator = nullptr;
  SectionCard* m_stepCards[3] = {nullptr, nullptr, nullptr};
  QWidget* m_stepErrors[3] = {nullptr, nullptr, nullptr};
  QPushButton* m_back = nullptr;
  QPushButton* m_primary = nullptr;

  AppTextField* m_storeName = nullptr;
  AppTextField* m_phone = nullptr;
  QComboBox* m_taxProfile = nullptr;
  AppTextField* m_address = nullptr;
  AppTextField* m_ownerName = nullptr;
  AppTextField* m_ownerEmail = nullptr;
  AppTextField* m_pin = nullptr;
  AppTextField* m_pinConfirmation = nullptr;
};

}  // namespace velmorant
