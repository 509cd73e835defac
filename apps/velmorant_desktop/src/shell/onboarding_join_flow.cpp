// The set-up's join by shop link code (or the link file's path), and the
// account step of both join flows.

#include "shell/first_run_onboarding_screen.h"

#include "auth/pin_auth_service.h"
#include "common/safe_error_message.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

namespace velmorant {

namespace {

// The link in the join's code box: the file the folder button put there is
// read as chosen while the box holds its path; anything else as given (a
// typed path only when it is one of this computer).
VelmorantController::ShopLink linkInCodeBox(const QString& text,
                                            const std::optional<QString>& chosenFile) {
  if (chosenFile && *chosenFile == text) return {.text = {}, .filePath = chosenFile};
  return {.text = text, .filePath = std::nullopt};
}

}  // namespace

QWidget* FirstRunOnboardingScreen::joinStep() {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(onboarding::withNote(
      m_joinLink,
      onboarding::note(QStringLiteral("Get this from the main device or invite."), nullptr)));
  column->addWidget(onboarding::withNote(
      m_joinTerminal,
      onboarding::note(QStringLiteral("Example: Cashier 2 or stock-room terminal"), nullptr)));
  // Ctrl+O chooses the shop link file from anywhere in the step.
  auto* pick = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), box);
  pick->setContext(Qt::WidgetWithChildrenShortcut);
  connect(pick, &QShortcut::activated, this, [this] {
    if (m_joinPickFile->isEnabled()) m_joinPickFile->click();
  });
  return box;
}

QWidget* FirstRunOnboardingScreen::keeperStep(AppTextField* name, AppTextField* pin,
                                              AppTextField* confirmation) {
  auto* box = new QWidget;
  QVBoxLayout* column = onboarding::stepColumn(box);
  column->addWidget(onboarding::lead(QStringLiteral(
      "You become this computer's admin: you sign in with this PIN and add its cashiers.")));
  column->addWidget(name);
  column->addWidget(
      onboarding::pinPair(pin, confirmation, QStringLiteral("Used on this computer only.")));
  return box;
}

std::optional<VelmorantController::JoiningKeeperInput> FirstRunOnboardingScreen::checkedKeeper(
    AppTextField* name, AppTextField* pin, AppTextField* confirmation) {
  const QString displayName = name->text().trimmed();
  const QString digits = pin->text().trimmed();
  if (displayName.isEmpty()) {
    fail(QStringLiteral("Enter the name of the person joining this computer."), name);
  } else if (!PinAuthService::isFourDigitPin(digits)) {
    fail(QStringLiteral("PIN must be exactly 4 digits."), pin);
  } else if (digits != confirmation->text().trimmed()) {
    fail(QStringLiteral("PIN and confirmation do not match."), confirmation);
  } else if (m_controller.isPinAlreadyAssigned(digits, std::nullopt, true)) {
    fail(QStringLiteral("This PIN is already used by another operator."), pin);
  } else {
    return VelmorantController::JoiningKeeperInput{.displayName = displayName, .pin = digits};
  }
  return std::nullopt;
}

bool FirstRunOnboardingScreen::checkedShopLink(const VelmorantController::ShopLink& link,
                                               bool allowReplacingActiveLocalData, QWidget* field) {
  VelmorantController::ShopLinkCheck check =
      m_controller.checkShopLink(link, allowReplacingActiveLocalData);
  m_checkedLink = std::move(check.link);
  const std::optional<VelmorantController::ShopLinkRefusal>& refusal = check.refusal;
  if (!refusal) return true;
  QString text = safeErrorMessage(refusal->text, kErrorTextLimit, true);
  if (field == m_joinLink) text = onboarding::joinLinkRefusalText(text);
  // Named on the step the link was given on, wherever the person stands.
  failOn(0, refusal->aboutTheLink ? field : nullptr, text);
  return false;
}

QCoro::Task<> FirstRunOnboardingScreen::joinShop() {
  if (m_joinLink->text().trimmed().isEmpty()) {
    failOn(0, m_joinLink, QStringLiteral("Shop link code is required to join an existing shop."));
    co_return;
  }
  if (m_step == 0) {
    // The code or file is read and checked here, where it was given; a
    // code join never replaces a shop this computer holds.
    if (!checkedShopLink(linkInCodeBox(m_joinLink->text(), m_joinChosenFile), false, m_joinLink)) {
      co_return;
    }
    m_step = 1;
    refresh();
    co_return;
  }
  std::optional<VelmorantController::JoiningKeeperInput> keeper =
      checkedKeeper(m_joinKeeperName, m_joinKeeperPin, m_joinKeeperPinConfirmation);
  if (!keeper) co_return;
  // A link changed since the first step is checked again, as given now.
  if (!m_checkedLink &&
      !checkedShopLink(linkInCodeBox(m_joinLink->text(), m_joinChosenFile), false, m_joinLink)) {
    co_return;
  }
  QPointer<FirstRunOnboardingScreen> self(this);
  const QString terminal = m_joinTerminal->text();
  // What the check read: the join reads nothing again.
  const VelmorantController::ReadShopLink link = *m_checkedLink;
  const bool joined =
      co_await m_controller.joinExistingShopWithSetupCode(terminal, link, std::move(keeper));
  if (self) self->handOverEnded(joined);
}

QCoro::Task<> FirstRunOnboardingScreen::pickJoinLinkFile() {
  QPointer<FirstRunOnboardingScreen> self(this);
  const std::optional<QString> chosen = co_await askForSetupFile();
  if (!self || !chosen || chosen->trimmed().isEmpty()) co_return;
  // Read and checked with "Next", as a typed code is, but as the file
  // chosen while the box still holds its path.
  m_joinChosenFile = *chosen;
  m_joinLink->setText(*chosen);
  clearError();
  if (m_flow == OnboardingFlow::joinExistingShop && m_step == 0 && m_joinLink->isVisible()) {
    m_joinLink->setFocus(Qt::OtherFocusReason);
  }
}

}  // namespace velmorant
