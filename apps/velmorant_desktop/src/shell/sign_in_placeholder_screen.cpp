/*
 * Builds the staff sign-in form and hands the typed PIN to the controller. Return in the field and
 * a click on the button both lead to submit(), which leaves the screen alone after a success and
 * shows the controller's status message after a refusal. The controller's changed signal keeps the
 * button's enabled state in step with its busy flag.
 */
#include "shell/sign_in_placeholder_screen.h"

#include "design_system/components/section_card.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace velmorant {

SignInPlaceholderScreen::SignInPlaceholderScreen(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  // Qt fills a child widget's background from its palette only with this flag on; without it the
  // page colour set below would not be drawn.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* prompt = new ElidedLabel(
      QStringLiteral("Enter your 4-digit operator PIN to open the till."),
      AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText), form);
  prompt->setMaxLines(0);
  column->addWidget(prompt);
  m_pin = new AppTextField(form);
  m_pin->setObjectName(QStringLiteral("pin_login"));
  m_pin->setLabel(QStringLiteral("PIN"));
  m_pin->setEchoMode(QLineEdit::Password);
  m_pin->setMaxLength(4);
  // Hints steer an input method such as an on-screen keyboard; they do not filter what a hardware
  // keyboard types.
  m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
  column->addWidget(m_pin);
  m_message = new QLabel(form);
  m_message->setObjectName(QStringLiteral("signInMessage"));
  m_message->setWordWrap(true);
  m_message->setFont(AppTypography::font(TypeRole::bodySmall));
  QPalette red = m_message->palette();
  red.setColor(QPalette::WindowText, argb(AppColors::dangerRed));
  m_message->setPalette(red);
  m_message->hide();
  column->addWidget(m_message);
  m_signIn =
      makeButton(ButtonVariant::filled, QStringLiteral("Sign in"), QStringLiteral("lock"), form);
  column->addWidget(m_signIn);

  auto* card = new SectionCard(form, {.title = controller.storeProfile().name,
                                      .subtitle = QStringLiteral("Staff sign-in"),
                                      .trailing = nullptr,
                                      .padding = 18});
  card->setMaximumWidth(420);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);
  IconTileLook mark;
  mark.size = 64;
  mark.radius = 32;
  mark.fill = AppColorScheme::primary;
  mark.iconSize = 32;
  mark.iconColor = AppColors::white;
  outer->addWidget(new IconTile(QStringLiteral("point_of_sale"), mark, this), 0, Qt::AlignHCenter);
  outer->addSpacing(16);
  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  connect(m_pin, &QLineEdit::returnPressed, this, &SignInPlaceholderScreen::submit);
  connect(m_signIn, &QPushButton::clicked, this, &SignInPlaceholderScreen::submit);
  const auto follow = [this] { m_signIn->setEnabled(!m_controller.busy()); };
  connect(&controller, &VelmorantController::changed, this, follow);
  // The signal reports later changes only, so the state at construction is read here.
  follow();
}

QString SignInPlaceholderScreen::messageText() const {
  // isHidden() is about the label's own hide(), so a shown refusal is returned even while the
  // window around it is not on screen.
  return m_message->isHidden() ? QString() : m_message->text();
}

void SignInPlaceholderScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_pin->setFocus(Qt::OtherFocusReason);
}

void SignInPlaceholderScreen::submit() {
  // Disabling the button does not stop Return in the field, so a second attempt during a running
  // one is turned away here.
  if (m_controller.busy()) return;
  const QString pin = m_pin->text();
  // The controller call can end with this screen deleted. The QPointer turns null then, which the
  // local copy on the stack can still tell.
  QPointer<SignInPlaceholderScreen> self(this);
  // A successful sign-in makes the shell replace this screen.
  const bool signedIn = m_controller.authenticateByPin(pin);
  // self is tested before anything else, as no member may be touched once the screen is gone.
  if (!self || signedIn) return;
  m_pin->clear();
  m_message->setText(m_controller.statusMessage());
  m_message->show();
}

}  // namespace velmorant
