#include "shell/first_run_onboarding_screen.h"

#include "auth/pin_auth_service.h"
#include "core_domain/email_address.h"
#include "design_system/components/section_card.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/app_style.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "design_system/widgets/outlined_drop_down.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <utility>

namespace velmorant {
namespace {

constexpr QRgb kScreenBackground = 0xFFF4F5F7;
constexpr QRgb kCloudGreen = 0xFF16824C;
constexpr int kContentWidth = 520;

const QString kUniversalTax = QStringLiteral("universal_flexible");
const QString kGhanaTax = QStringLiteral("ghana_vat_2026");

QString flowLine(const std::optional<OnboardingFlow>& flow) {
  if (!flow) {
    return QStringLiteral(
        "Choose whether this device creates a new shop or joins an existing shop.");
  }
  switch (*flow) {
    case OnboardingFlow::createNewShop:
      return QStringLiteral("Set up this shop and create the first owner/admin.");
    case OnboardingFlow::joinExistingShop:
      return QStringLiteral(
          "Use a setup code, QR code, setup file, or cloud login from the main device.");
    case OnboardingFlow::recoverExistingShop:
      return QStringLiteral("Sign in, register this PC, and create a PIN.");
    case OnboardingFlow::importSetupPack:
    case OnboardingFlow::restoreFromBackup:
      return QStringLiteral(
          "This flow is separated so it cannot overwrite active local data by mistake.");
  }
  return {};
}

QLabel* redLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("onboardingError"));
  label->setWordWrap(true);
  label->setFont(AppTypography::font(TypeRole::bodyMedium));
  QPalette red = label->palette();
  red.setColor(QPalette::WindowText, argb(AppColors::dangerRed));
  label->setPalette(red);
  label->hide();
  return label;
}

ElidedLabel* note(const QString& text, QWidget* parent) {
  auto* label = new ElidedLabel(
      text, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), parent);
  label->setMaxLines(0);
  return label;
}

AppTextField* field(const QString& label, QWidget* parent) {
  auto* input = new AppTextField(parent);
  input->setLabel(label);
  return input;
}

// A field with its note under it, 4 apart.
QWidget* withNote(QWidget* input, ElidedLabel* below) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(input);
  column->addWidget(below);
  return box;
}

// A PIN field: hidden characters, four at most, digits expected, with its
// character count under it on the right.
QWidget* pinBox(AppTextField* input) {
  input->setEchoMode(QLineEdit::Password);
  input->setMaxLength(4);
  input->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  auto* counter =
      new ElidedLabel(QStringLiteral("0/4"),
                      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  counter->setObjectName(QStringLiteral("pinCounter"));
  counter->setAlignment(Qt::AlignRight);
  QObject::connect(input, &QLineEdit::textChanged, counter, [counter](const QString& text) {
    counter->setText(QString::number(text.size()) + QStringLiteral("/4"));
  });
  return withNote(input, counter);
}

// Three circles joined by lines: filled up to the current step, with a
// check mark on the steps behind it.
class StepIndicator : public QWidget {
 public:
  static constexpr int kRadius = 15;
  static constexpr int kLine = 42;

  explicit StepIndicator(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingStepIndicator"));
    setFixedSize(3 * 2 * kRadius + 2 * kLine, 2 * kRadius);
  }
  void setStep(int step) {
    m_step = step;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int centerY = kRadius;
    for (int i = 0; i < 2; ++i) {
      const int x = (i + 1) * 2 * kRadius + i * kLine;
      painter.fillRect(QRectF(x, centerY - 1, kLine, 2), argb(AppColors::line));
    }
    for (int i = 0; i < 3; ++i) {
      const QPointF center(kRadius + i * (2 * kRadius + kLine), centerY);
      painter.setPen(Qt::NoPen);
      painter.setBrush(argb(i <= m_step ? AppColorScheme::primary : AppColors::line));
      painter.drawEllipse(center, kRadius, kRadius);
      if (i < m_step) {
        AppIcons::paint(painter, QRectF(center.x() - 7.5, center.y() - 7.5, 15, 15),
                        QStringLiteral("check"), argb(AppColors::white));
      }
    }
  }

 private:
  int m_step = 0;
};

}  // namespace

// ---- The flow tile --------------------------------------------------------------

OnboardingFlowTile::OnboardingFlowTile(const QString& title, const QString& subtitle,
                                       const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_subtitle(subtitle) {
  setCursor(Qt::PointingHandCursor);
  setText(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(15, 15, 15, 15);  // 14 inside the 1 px border
  row->setSpacing(12);
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(AppIcons::pixmap(icon, 24, argb(AppColorScheme::primary)));
  row->addWidget(iconLabel, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(4);
  m_title =
      new ElidedLabel(title, AppTypography::style(TypeRole::titleMedium).withWeight(800), this);
  m_title->setMaxLines(2);
  m_second = new ElidedLabel(subtitle, AppTypography::style(TypeRole::bodySmall), this);
  m_second->setObjectName(QStringLiteral("flowTileSecondLine"));
  m_second->setMaxLines(0);
  text->addWidget(m_title);
  text->addWidget(m_second);
  row->addLayout(text, 1);
  auto* chevron = new QLabel(this);
  chevron->setPixmap(
      AppIcons::pixmap(QStringLiteral("chevron_right"), 22, argb(AppColors::mutedText)));
  row->addWidget(chevron, 0, Qt::AlignTop);
  setReason(std::nullopt);
}

void OnboardingFlowTile::setReason(const std::optional<QString>& reason) {
  const bool open = !reason.has_value();
  setEnabled(open);
  m_second->setText(reason.value_or(m_subtitle));
  m_second->setColor(open ? AppColors::mutedText : AppColors::dangerRed);
  if (open) {
    setGraphicsEffect(nullptr);
  } else {
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.55);
    setGraphicsEffect(dim);
  }
  updateGeometry();
}

QString OnboardingFlowTile::secondLine() const { return m_second->text(); }

QSize OnboardingFlowTile::sizeHint() const { return layout()->sizeHint(); }

QSize OnboardingFlowTile::minimumSizeHint() const { return layout()->minimumSize(); }

int OnboardingFlowTile::heightForWidth(int width) const { return layout()->heightForWidth(width); }

void OnboardingFlowTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintRoundedBox(painter, box, 14, argb(AppColors::white),
                  argb(hasFocus() || underMouse() ? AppColorScheme::primary : AppColors::line),
                  1.0);
}

// ---- The screen -------------------------------------------------------------------

FirstRunOnboardingScreen::FirstRunOnboardingScreen(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(kScreenBackground));
  setPalette(look);

  // The fields, filled once from the stored store profile; the demo shop's
  // name is never offered as the real one.
  // The sample shop's placeholder phone and address are not offered either:
  // passed on unread they would land on the real shop's receipts.
  const StoreProfile& store = controller.storeProfile();
  const bool sampleStore = store.name.trimmed() == QString::fromUtf16(kSampleStoreName).trimmed();
  m_storeName = field(QStringLiteral("Store Name"), this);
  m_storeName->setObjectName(QStringLiteral("storeName"));
  if (!sampleStore) m_storeName->setText(store.name);
  m_phone = field(QStringLiteral("Phone Number"), this);
  m_phone->setObjectName(QStringLiteral("phone"));
  if (!sampleStore) m_phone->setText(store.phone.value_or(QString()));
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_taxProfile = new OutlinedDropDown(QStringLiteral("Tax profile"), m_phone, this);
  m_taxProfile->setObjectName(QStringLiteral("taxProfile"));
  m_taxProfile->addItem(QStringLiteral("General / flexible tax"), kUniversalTax);
  m_taxProfile->addItem(QStringLiteral("Ghana tax"), kGhanaTax);
  m_address = field(QStringLiteral("Address (optional)"), this);
  m_address->setObjectName(QStringLiteral("address"));
  if (!sampleStore) m_address->setText(store.address.value_or(QString()));
  m_ownerName = field(QStringLiteral("Your Name"), this);
  m_ownerName->setObjectName(QStringLiteral("ownerName"));
  m_ownerEmail = field(QStringLiteral("Owner/admin email for web portal"), this);
  m_ownerEmail->setObjectName(QStringLiteral("ownerEmail"));
  m_ownerEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_pin = field(QStringLiteral("Create PIN"), this);
  m_pin->setObjectName(QStringLiteral("pin"));
  m_pinConfirmation = field(QStringLiteral("Confirm PIN"), this);
  m_pinConfirmation->setObjectName(QStringLiteral("pinConfirmation"));

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("onboardingContent"));
  content->setMaximumWidth(kContentWidth + 48);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  column->addSpacing(24);
  m_choice = buildChoice();
  m_flowPanel = buildFlow();
  column->addWidget(m_choice);
  column->addWidget(m_flowPanel);
  column->addStretch(1);

  // Centred, scrolling when the window is too short.
  auto* canvas = new QWidget;
  canvas->setObjectName(QStringLiteral("onboardingCanvas"));
  auto* centre = new QHBoxLayout(canvas);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addStretch(1);
  centre->addWidget(content, 100);
  centre->addStretch(1);
  auto* scroll = new QScrollArea(this);
  m_scroll = scroll;
  scroll->setObjectName(QStringLiteral("onboardingScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(canvas);
  scroll->viewport()->setAutoFillBackground(false);
  connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &FirstRunOnboardingScreen::keepActionsInView);
  connect(scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this] { m_keepActionsInView = false; });
  canvas->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  connect(&controller, &VelmorantController::changed, this, &FirstRunOnboardingScreen::refresh);
  refresh();
}

QWidget* FirstRunOnboardingScreen::buildHeader() {
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  IconTileLook mark;
  mark.size = 72;
  mark.radius = 36;
  mark.fill = AppColorScheme::primary;
  mark.iconSize = 36;
  mark.iconColor = AppColors::white;
  column->addWidget(new IconTile(QStringLiteral("storefront"), mark, header), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* welcome =
      new ElidedLabel(QStringLiteral("Welcome to Velmorant"),
                      AppTypography::style(TypeRole::headlineMedium).withWeight(800), header);
  welcome->setAlignment(Qt::AlignHCenter);
  welcome->setMaxLines(2);
  column->addWidget(welcome);
  m_flowLine = new ElidedLabel({}, AppTypography::style(TypeRole::bodyMedium), header);
  m_flowLine->setObjectName(QStringLiteral("onboardingFlowLine"));
  m_flowLine->setAlignment(Qt::AlignHCenter);
  m_flowLine->setMaxLines(0);
  column->addWidget(m_flowLine);
  m_cloudState = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodyMedium).withColor(kCloudGreen).withWeight(700),
      header);
  m_cloudState->setObjectName(QStringLiteral("onboardingCloudState"));
  m_cloudState->setAlignment(Qt::AlignHCenter);
  m_cloudState->setMaxLines(0);
  column->addWidget(m_cloudState);
  m_visibility = new ElidedLabel(
      {}, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), header);
  m_visibility->setObjectName(QStringLiteral("onboardingVisibility"));
  m_visibility->setAlignment(Qt::AlignHCenter);
  m_visibility->setMaxLines(0);
  column->addWidget(m_visibility);
  return header;
}

QWidget* FirstRunOnboardingScreen::buildChoice() {
  auto* choice = new QWidget;
  auto* column = new QVBoxLayout(choice);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* tiles = new QWidget;
  auto* tileColumn = new QVBoxLayout(tiles);
  tileColumn->setContentsMargins(0, 0, 0, 0);
  tileColumn->setSpacing(10);
  m_newShopTile = new OnboardingFlowTile(
      QStringLiteral("Create a new shop"),
      QStringLiteral("Use this only for the first/main device of a new shop."),
      QStringLiteral("storefront"), tiles);
  m_newShopTile->setObjectName(QStringLiteral("createNewShopTile"));
  connect(m_newShopTile, &QAbstractButton::clicked, this,
          [this] { chooseFlow(OnboardingFlow::createNewShop); });
  tileColumn->addWidget(m_newShopTile);
  column->addWidget(
      new SectionCard(tiles, {.title = QStringLiteral("How do you want to set up this device?"),
                              .subtitle = {},
                              .trailing = nullptr,
                              .padding = 18}));
  m_choiceError = redLine(choice);
  column->addWidget(m_choiceError);
  return choice;
}

QWidget* FirstRunOnboardingScreen::buildFlow() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* indicator = new StepIndicator(panel);
  m_indicator = indicator;
  column->addWidget(indicator, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  QWidget* steps[3] = {storeStep(), ownerStep(), pinStep()};
  for (int step = 0; step < 3; ++step) {
    m_stepCards[step] = buildStepCard(step, steps[step]);
    column->addWidget(m_stepCards[step]);
  }
  column->addSpacing(24);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  // Flush with the card's box, not with the room left for its shadow.
  const QMargins shadow = SectionCard::shadowMargins();
  buttons->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
  m_back = makeButton(ButtonVariant::outlined, QStringLiteral("Back"), {}, panel);
  m_back->setObjectName(QStringLiteral("onboardingBack"));
  m_primary = makeButton(ButtonVariant::filled, QStringLiteral("Next"), {}, panel);
  m_primary->setObjectName(QStringLiteral("onboardingPrimary"));
  buttons->addWidget(m_back, 1);
  buttons->addWidget(m_primary, 1);
  column->addLayout(buttons);
  connect(m_back, &QPushButton::clicked, this, &FirstRunOnboardingScreen::back);
  connect(m_primary, &QPushButton::clicked, this, [this] {
    // Runs on by itself; the screen checks it is still shown after each wait.
    QCoro::Task<> run = nextOrDone();
  });
  return panel;
}

SectionCard* FirstRunOnboardingScreen::buildStepCard(int step, QWidget* fields) {
  static const char* const titles[3] = {"Store Information", "Owner Account", "Create PIN"};
  static const char* const icons[3] = {"storefront", "person", "lock"};
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(fields);
  m_stepErrors[step] = redLine(body);
  column->addWidget(m_stepErrors[step]);
  auto* icon = new QLabel;
  icon->setPixmap(
      AppIcons::pixmap(QString::fromLatin1(icons[step]), 24, argb(AppColorScheme::primary)));
  auto* card = new SectionCard(body, {.title = QString::fromLatin1(titles[step]),
                                      .subtitle = {},
                                      .trailing = icon,
                                      .padding = 18});
  card->setObjectName(QStringLiteral("onboardingStep%1").arg(step));
  return card;
}

QWidget* FirstRunOnboardingScreen::storeStep() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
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
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(m_ownerName);
  column->addWidget(withNote(m_ownerEmail, note(QStringLiteral("Used for web login after cloud "
                                                               "link."),
                                                nullptr)));
  return box;
}

QWidget* FirstRunOnboardingScreen::pinStep() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(pinBox(m_pin));
  column->addWidget(pinBox(m_pinConfirmation));
  return box;
}

SectionCard* FirstRunOnboardingScreen::stepCard() const {
  return m_flow ? m_stepCards[m_step] : nullptr;
}

QString FirstRunOnboardingScreen::taxProfileCode() const {
  const QString code = m_taxProfile->currentData().toString();
  return code.isEmpty() ? kUniversalTax : code;
}

void FirstRunOnboardingScreen::chooseFlow(OnboardingFlow flow) {
  m_flow = flow;
  m_step = 0;
  refresh();
}

void FirstRunOnboardingScreen::back() {
  if (!m_flow) return;
  if (m_step == 0) {
    m_flow.reset();
  } else {
    --m_step;
  }
  refresh();
}

void FirstRunOnboardingScreen::setError(std::optional<QString> error) {
  m_error = std::move(error);
  refresh();
}

QCoro::Task<> FirstRunOnboardingScreen::nextOrDone() {
  setError(std::nullopt);
  if (m_flow != OnboardingFlow::createNewShop) co_return;

  // At every step: a device that may not create a shop says why.
  if (const std::optional<QString> blocker = m_controller.createNewShopBlocker()) {
    setError(*blocker);
    co_return;
  }
  if (m_step == 0) {
    if (m_storeName->text().trimmed().isEmpty() || m_phone->text().trimmed().isEmpty()) {
      setError(QStringLiteral("Store name and phone number are required."));
      co_return;
    }
    m_step = 1;
    refresh();
    co_return;
  }
  if (m_step == 1) {
    const QString email = m_ownerEmail->text().trimmed();
    if (m_ownerName->text().trimmed().isEmpty()) {
      setError(QStringLiteral("Owner/admin name is required."));
    } else if (email.isEmpty()) {
      setError(QStringLiteral("Owner/admin email is required for web portal password setup."));
    } else if (!isWellFormedEmailAddress(email)) {
      setError(QStringLiteral("Enter a valid owner/admin email for web portal login."));
    } else {
      m_step = 2;
      refresh();
    }
    co_return;
  }

  const QString pin = m_pin->text().trimmed();
  if (!PinAuthService::isFourDigitPin(pin)) {
    setError(QStringLiteral("PIN must be exactly 4 digits."));
    co_return;
  }
  if (pin != m_pinConfirmation->text().trimmed()) {
    setError(QStringLiteral("PIN and confirmation do not match."));
    co_return;
  }
  if (m_controller.isPinAlreadyAssigned(pin, std::nullopt, true)) {
    setError(QStringLiteral("This PIN is already used by another operator."));
    co_return;
  }

  VelmorantController::OwnerOnboardingInput input{
      .shopName = m_storeName->text(),
      .phone = m_phone->text(),
      .ownerName = m_ownerName->text(),
      .ownerEmail = m_ownerEmail->text(),
      .pin = pin,
      .address = m_address->text(),
      .taxProfileCode = taxProfileCode(),
  };
  QPointer<FirstRunOnboardingScreen> self(this);
  VelmorantController& controller = m_controller;
  co_await controller.completeOwnerOnboarding(std::move(input));
  // The shell replaces this screen once the shop has its owner.
  if (!self || !controller.needsOwnerOnboarding()) co_return;
  self->setError(controller.statusMessage());
}

void FirstRunOnboardingScreen::refresh() {
  const bool busy = m_controller.busy();
  m_flowLine->setText(flowLine(m_flow));
  m_cloudState->setText(m_controller.cloudProvisioningCustomerLabel());
  m_visibility->setText(m_controller.webMobileVisibilityLabel());
  m_newShopTile->setReason(m_controller.createNewShopBlocker());

  m_choice->setVisible(!m_flow);
  m_flowPanel->setVisible(m_flow.has_value());
  m_choiceError->setVisible(!m_flow && m_error);
  m_choiceError->setText(m_error.value_or(QString()));
  static_cast<StepIndicator*>(m_indicator)->setStep(m_step);
  for (int step = 0; step < 3; ++step) {
    const bool current = m_flow && step == m_step;
    m_stepCards[step]->setVisible(current);
    m_stepErrors[step]->setVisible(current && m_error);
    m_stepErrors[step]->setText(current ? m_error.value_or(QString()) : QString());
  }
  m_primary->setText(m_step == 2 ? QStringLiteral("Done") : QStringLiteral("Next"));
  m_back->setEnabled(!busy);
  m_primary->setEnabled(!busy);

  // A new step or a new error on a short window: scroll so the step's
  // buttons and its red line are in view, not below the fold.
  const Shown shown{m_flow, m_step, m_error};
  if (shown != m_shown) {
    m_shown = shown;
    m_keepActionsInView = true;
    QMetaObject::invokeMethod(this, &FirstRunOnboardingScreen::keepActionsInView,
                              Qt::QueuedConnection);
  }
}

void FirstRunOnboardingScreen::keepActionsInView() {
  // Asked again while the layouts settle and the scroll range grows, until
  // the person scrolls.
  if (!m_keepActionsInView) return;
  if (!m_flow) {
    if (m_error) m_scroll->ensureWidgetVisible(m_choiceError, 0, 24);
    return;
  }
  m_scroll->ensureWidgetVisible(m_primary, 0, 24);
  if (m_error) m_scroll->ensureWidgetVisible(m_stepErrors[m_step], 0, 24);
}

}  // namespace velmorant
