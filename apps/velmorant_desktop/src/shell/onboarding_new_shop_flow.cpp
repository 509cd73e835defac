// The set-up's new shop: the store, its owner and the owner's PIN.

#include "shell/first_run_onboarding_screen.h"

#include "auth/pin_auth_service.h"
#include "core_domain/email_address.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPointer>

namespace velmorant {

// Builds the three pages of the new-shop set-up and runs the checks that lead from one to the
// next. The page builders only lay out input fields held as members of the screen, so
// createNewShop() can read the values of earlier pages at the end. m_step says which page's input
// a call checks: 0 the store, 1 the owner, 2 the PIN. Only after the PIN checks does the
// controller receive the collected input.
QWidget* FirstRunOnboardingScreen::storeStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(m_storeName);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(m_phone, 1);
  row->addWidget(m_taxProfile, 1);
  column->addLayout(row);
  column->addWidget(m_address);
  return box;
}

QWidget* FirstRunOnboardingScreen::ownerStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(m_ownerName);
  column->addWidget(onboarding::withNote(
      m_ownerEmail, onboarding::note(QStringLiteral("Used for web login after cloud "
                                                    "link."),
                                     nullptr)));
  return box;
}

QWidget* FirstRunOnboardingScreen::pinStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box, 8);
  column->addWidget(onboarding::pinBox(m_pin));
  column->addWidget(onboarding::pinBox(m_pinConfirmation));
  return box;
}

// One call handles one step, so a faultless run takes three: 0 to 1, 1 to 2, then the creation. A
// failed check leaves m_step as it was. The last call does not check the store and owner fields
// again.
QCoro::Task<> FirstRunOnboardingScreen::createNewShop() {
  // At every step: a device that may not create a shop says why.
  if (const std::optional<QString> blocker = m_controller.createNewShopBlocker()) {
    fail(*blocker);
    co_return;
  }
  if (m_step == 0) {
    if (m_storeName->text().trimmed().isEmpty() || m_phone->text().trimmed().isEmpty()) {
      // The first blank field is the one named: with a store name and a phone of only spaces, that
      // is m_phone; with both blank, m_storeName.
      fail(QStringLiteral("Store name and phone number are required."),
           m_storeName->text().trimmed().isEmpty() ? m_storeName : m_phone);
      co_return;
    }
    m_step = 1;
    refresh();
    co_return;
  }
  if (m_step == 1) {
    const QString email = m_ownerEmail->text().trimmed();
    if (m_ownerName->text().trimmed().isEmpty()) {
      fail(QStringLiteral("Owner/admin name is required."), m_ownerName);
    } else if (email.isEmpty()) {
      fail(QStringLiteral("Owner/admin email is required for web portal password setup."),
           m_ownerEmail);
    } else if (!isWellFormedEmailAddress(email)) {
      fail(QStringLiteral("Enter a valid owner/admin email for web portal login."), m_ownerEmail);
    } else {
      m_step = 2;
      refresh();
    }
    // Ends the call after a refusal and after the move to step 2 alike, so the PIN is not checked
    // before the next call.
    co_return;
  }

  const QString pin = m_pin->text().trimmed();
  if (!PinAuthService::isFourDigitPin(pin)) {
    fail(QStringLiteral("PIN must be exactly 4 digits."), m_pin);
    co_return;
  }
  if (pin != m_pinConfirmation->text().trimmed()) {
    fail(QStringLiteral("PIN and confirmation do not match."), m_pinConfirmation);
    co_return;
  }
  // Asked last, so the controller is given only a four-digit PIN that matches its confirmation.
  if (m_controller.isPinAlreadyAssigned(pin, std::nullopt, true)) {
    fail(QStringLiteral("This PIN is already used by another operator."), m_pin);
    co_return;
  }

  // The text fields are passed as typed, with any outer spaces; only the PIN is trimmed.
  VelmorantController::OwnerOnboardingInput input{
      .shopName = m_storeName->text(),
      .phone = m_phone->text(),
      .ownerName = m_ownerName->text(),
      .ownerEmail = m_ownerEmail->text(),
      .pin = pin,
      .address = m_address->text(),
      .taxProfileCode = taxProfileCode(),
  };
  // The screen may be destroyed while the coroutine is suspended, so self is tested before any
  // member is used again.
  QPointer<FirstRunOnboardingScreen> self(this);
  VelmorantController& controller = m_controller;
  co_await controller.completeOwnerOnboarding(std::move(input));
  // The shell replaces this screen once the shop has its owner.
  if (!self || !controller.needsOwnerOnboarding()) co_return;
  // Reached only when the screen still exists and the shop still needs its owner after the
  // attempt.
  self->showControllerRefusal();
}

}  // namespace velmorant
