#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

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

// One choice of the flow list: a white card with an icon, a title, a second
// line (the subtitle, or in red the reason the choice is closed) and a
// chevron. A closed choice is dimmed and takes no click.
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

 private:
  QString m_subtitle;
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_second = nullptr;
};

// The first-run set-up shown while the shop has no owner. The person picks
// how to set the device up, then fills the flow's steps; "Next" checks a
// step before the next one opens and "Done" hands everything to the
// controller. Nothing is stored by the screen itself: what the controller
// refuses comes back as its status message, shown in red on the step. The
// fields keep their text while the person moves between steps.
class FirstRunOnboardingScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "first_run_onboarding";

  explicit FirstRunOnboardingScreen(VelmorantController& controller, QWidget* parent = nullptr);

  std::optional<OnboardingFlow> chosenFlow() const { return m_flow; }
  int step() const { return m_step; }
  // The red line under the choice or the step, or nothing.
  std::optional<QString> errorText() const { return m_error; }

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
  // The red line of the step shown, or null on the choice.
  QLabel* stepErrorLabel() const { return m_flow ? m_stepErrors[m_step] : nullptr; }
  // The card of the step shown, or null on the choice.
  SectionCard* stepCard() const;
  QString taxProfileCode() const;

 private:
  QWidget* buildHeader();
  QWidget* buildChoice();
  QWidget* buildFlow();
  SectionCard* buildStepCard(int step, QWidget* fields);
  QWidget* storeStep();
  QWidget* ownerStep();
  QWidget* pinStep();
  void setError(std::optional<QString> error);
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
  std::optional<QString> m_error;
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
  QLabel* m_stepErrors[3] = {nullptr, nullptr, nullptr};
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
