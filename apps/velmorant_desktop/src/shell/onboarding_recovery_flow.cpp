// The set-up's recovery of a shop from its cloud account.

#include "shell/first_run_onboarding_screen.h"

#include "auth/pin_auth_service.h"
#include "data_remote/cloud_shop_recovery.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPointer>

namespace velmorant {

QWidget* FirstRunOnboardingScreen::cloudLoginStep() {
  // The fields are members that are placed here, not created. The step's box becomes their parent,
  // so deleting it while they are still inside would delete them too.
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(onboarding::withNote(
      m_cloudEmail,
      onboarding::note(QStringLiteral("Use the existing /admin/login account."), nullptr)));
  column->addWidget(onboarding::withNote(
      m_cloudPassword,
      onboarding::note(QStringLiteral("This is not the 4-digit desktop PIN."), nullptr)));
  column->addWidget(onboarding::withNote(
      m_recoveryTerminal,
      onboarding::note(QStringLiteral("Example: Gold trading desk new PC"), nullptr)));
  return box;
}

QWidget* FirstRunOnboardingScreen::branchStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(onboarding::lead(QStringLiteral("Choose where this PC should operate.")));
  // The entries and the selection come from fillBranchBox.
  column->addWidget(m_branch);
  return box;
}

QWidget* FirstRunOnboardingScreen::localPinStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(onboarding::withNote(
      m_localAdminName,
      onboarding::note(QStringLiteral("Shown on this PC for manager actions."), nullptr)));
  column->addWidget(onboarding::pinPair(m_localPin, m_localPinConfirmation,
                                        QStringLiteral("Used offline on this PC only.")));
  return box;
}

void FirstRunOnboardingScreen::fillBranchBox() {
  const std::vector<CloudShopRecoveryOption> options = m_controller.cloudRecoveryOptions();
  QStringList keys;
  for (const CloudShopRecoveryOption& option : options) keys << option.key;
  // The list is rebuilt only when the keys or their order differ, so repeated calls leave the box
  // as it is.
  if (keys != m_branchBoxKeys) {
    m_branchBoxKeys = keys;
    // Clearing the box, adding a first entry and setting the index all emit change signals. The
    // flag is up while they do, marking the change as the code's own and not a person's choice.
    m_sharing = true;
    m_branch->clear();
    for (const CloudShopRecoveryOption& option : options) {
      m_branch->addItem(option.storeName + QStringLiteral(" / ") + option.branchName, option.key);
    }
    m_sharing = false;
  }
  // findData gives -1 for a key that is not in the list, the same as for no key at all, and index
  // -1 shows no selection. This also undoes the selection of entry 0 that filling an empty box
  // causes.
  const int chosen = m_branchKey ? m_branch->findData(*m_branchKey) : -1;
  if (m_branch->currentIndex() != chosen) {
    m_sharing = true;
    m_branch->setCurrentIndex(chosen);
    m_sharing = false;
  }
}

// Each call handles the current step only: 0 loads the branches, 1 checks the choice, and any
// later one checks the PIN and recovers the shop. A refused step leaves m_step unchanged, so the
// next call tries it again.
QCoro::Task<> FirstRunOnboardingScreen::recoverShop() {
  QPointer<FirstRunOnboardingScreen> self(this);
  VelmorantController& controller = m_controller;
  if (m_step == 0) {
    co_await controller.loadRecoverExistingShopOptions(m_cloudEmail->text(),
                                                       m_cloudPassword->text());
    // The screen may be destroyed while the request runs, so no member may be touched before this
    // check.
    if (!self) co_return;
    const std::vector<CloudShopRecoveryOption> options = controller.cloudRecoveryOptions();
    if (options.empty()) {
      showControllerRefusal();
      co_return;
    }
    // The first branch is preselected; the next step lets the person change it.
    m_branchKey = options.front().key;
    m_step = 1;
    refresh();
    co_return;
  }
  if (m_step == 1) {
    if (!m_branchKey || m_branchKey->trimmed().isEmpty()) {
      fail(QStringLiteral("Choose the business branch for this PC."), m_branch);
      co_return;
    }
    m_step = 2;
    refresh();
    co_return;
  }
  // Both PIN entries are trimmed before they are compared, and the trimmed one is handed on. The
  // form is checked first, so two equal but malformed entries are refused at the first field.
  const QString pin = m_localPin->text().trimmed();
  if (!PinAuthService::isFourDigitPin(pin)) {
    fail(QStringLiteral("PIN must be exactly 4 digits."), m_localPin);
    co_return;
  }
  if (pin != m_localPinConfirmation->text().trimmed()) {
    fail(QStringLiteral("PIN and confirmation do not match."), m_localPinConfirmation);
    co_return;
  }
  const bool recovered = co_await controller.recoverExistingShopFromCloud(
      m_recoveryTerminal->text(), m_branchKey.value_or(QString()), m_localAdminName->text(), pin);
  // The recovery may end after the screen is gone; its result is then dropped here.
  if (self) self->handOverEnded(recovered);
}

}  // namespace velmorant
