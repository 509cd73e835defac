#include "shell/first_run_onboarding_screen.h"

#include "auth/pin_auth_service.h"
#include "common/safe_error_message.h"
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
#include "features/common/outlined_drop_down.h"
#include "providers/sample_shop_data.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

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

// The error of a step: the line that names its step and field, small and
// bold, over the red text.
QWidget* errorView(QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("onboardingStepError"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* place = new QLabel(view);
  place->setObjectName(QStringLiteral("onboardingErrorPlace"));
  place->setWordWrap(true);
  place->setFont(AppTypography::style(TypeRole::labelMedium).withWeight(800).font());
  QPalette red = place->palette();
  red.setColor(QPalette::WindowText, argb(AppColors::dangerRed));
  place->setPalette(red);
  column->addWidget(place);
  QLabel* text = redLine(view);
  text->show();
  column->addWidget(text);
  view->hide();
  return view;
}

// "Bad state: " is how a refused state reads to a programmer; the person
// reads only the sentence after it.
QString withoutStatePrefix(QString text) {
  const QString prefix = QStringLiteral("Bad state: ");
  const qsizetype at = text.indexOf(prefix);
  if (at >= 0) text.remove(at, prefix.size());
  return text;
}

// A field a person types one line into: Enter moves on from it.
bool takesEnterAsNext(const QWidget* field) {
  return qobject_cast<const QPlainTextEdit*>(field) == nullptr &&
         qobject_cast<const QTextEdit*>(field) == nullptr;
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
  input->setValidator(new AsciiPinValidator(4, input));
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

// ---- The PIN filter ----------------------------------------------------------------

AsciiPinValidator::AsciiPinValidator(int maxDigits, QObject* parent)
    : QValidator(parent), m_maxDigits(maxDigits) {}

QValidator::State AsciiPinValidator::validate(QString& input, int& position) const {
  QString digits;
  int kept = 0;
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QChar c = input.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9') || digits.size() >= m_maxDigits) continue;
    digits.append(c);
    if (i < position) ++kept;
  }
  input = digits;
  position = kept;
  return Acceptable;
}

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
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintRoundedBox(painter, box, 14, argb(AppColors::white),
                  argb(hasFocus() || underMouse() ? AppColorScheme::primary : AppColors::line),
                  1.0);
  if (hasFocus()) {
    // The keyboard's ring: a second, inner green line.
    paintRoundedBox(painter, box.adjusted(1.5, 1.5, -1.5, -1.5), 12.5, Qt::transparent,
                    argb(AppColorScheme::primary), 2.0);
  }
}

void OnboardingFlowTile::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    if (isEnabled()) click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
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
  m_taxProfile = new OutlinedDropDown(QStringLiteral("Tax profile"), *m_phone, this);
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

  for (QWidget* input : {static_cast<QWidget*>(m_storeName), static_cast<QWidget*>(m_phone),
                         static_cast<QWidget*>(m_taxProfile), static_cast<QWidget*>(m_address),
                         static_cast<QWidget*>(m_ownerName), static_cast<QWidget*>(m_ownerEmail),
                         static_cast<QWidget*>(m_pin), static_cast<QWidget*>(m_pinConfirmation)}) {
    watchField(input);
  }
  connect(&controller, &VelmorantController::changed, this, &FirstRunOnboardingScreen::refresh);
  refresh();
}

// ---- Steps, fields and keys -------------------------------------------------------

std::vector<QWidget*> FirstRunOnboardingScreen::stepFields(OnboardingFlow flow, int step) const {
  switch (flow) {
    case OnboardingFlow::createNewShop:
      if (step == 0) return {m_storeName, m_phone, m_taxProfile, m_address};
      if (step == 1) return {m_ownerName, m_ownerEmail};
      if (step == 2) return {m_pin, m_pinConfirmation};
      return {};
    case OnboardingFlow::joinExistingShop:
    case OnboardingFlow::recoverExistingShop:
    case OnboardingFlow::importSetupPack:
    case OnboardingFlow::restoreFromBackup:
      return {};
  }
  return {};
}

QString FirstRunOnboardingScreen::stepTitle(OnboardingFlow flow, int step) {
  static const char* const newShop[3] = {"Store Information", "Owner Account", "Create PIN"};
  switch (flow) {
    case OnboardingFlow::createNewShop:
    case OnboardingFlow::restoreFromBackup:
      return step >= 0 && step < 3 ? QString::fromLatin1(newShop[step]) : QString();
    case OnboardingFlow::joinExistingShop:
      return QStringLiteral("Join existing shop");
    case OnboardingFlow::recoverExistingShop: {
      static const char* const recover[3] = {"Cloud owner login", "Choose business branch",
                                             "Create local PIN"};
      return step >= 0 && step < 3 ? QString::fromLatin1(recover[step]) : QString();
    }
    case OnboardingFlow::importSetupPack:
      return QStringLiteral("Import setup file");
  }
  return {};
}

QString FirstRunOnboardingScreen::fieldLabel(const QWidget* field) {
  if (const auto* text = qobject_cast<const AppTextField*>(field)) return text->label();
  return field != nullptr ? field->accessibleName() : QString();
}

QWidget* FirstRunOnboardingScreen::fieldToFocus() const {
  if (!m_flow) return nullptr;
  const std::vector<QWidget*> fields = stepFields(*m_flow, m_step);
  if (fields.empty()) return nullptr;
  if (m_error && m_error->step == m_step && m_error->field) return m_error->field;
  for (QWidget* field : fields) {
    const auto* line = qobject_cast<const QLineEdit*>(field);
    if (line != nullptr && line->isEnabled() && !line->isReadOnly() &&
        line->text().trimmed().isEmpty()) {
      return field;
    }
    const auto* lines = qobject_cast<const QPlainTextEdit*>(field);
    if (lines != nullptr && lines->isEnabled() && lines->toPlainText().trimmed().isEmpty()) {
      return field;
    }
  }
  return fields.front();
}

void FirstRunOnboardingScreen::watchField(QWidget* field) {
  field->installEventFilter(this);
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    connect(line, &QLineEdit::textChanged, this, [this, field] { fieldChanged(field); });
  } else if (auto* box = qobject_cast<QComboBox*>(field)) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, field] { fieldChanged(field); });
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) {
    connect(lines, &QPlainTextEdit::textChanged, this, [this, field] { fieldChanged(field); });
  }
}

void FirstRunOnboardingScreen::fieldChanged(QWidget* field) {
  // An error about this field has been answered by changing it.
  if (m_error && m_error->field == field) clearError();
}

bool FirstRunOnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* field = qobject_cast<QWidget*>(watched);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && field != nullptr && takesEnterAsNext(field) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (!key->isAutoRepeat()) advanceFrom(field);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FirstRunOnboardingScreen::advanceFrom(QWidget* field) {
  if (!m_flow) return;
  const std::vector<QWidget*> fields = stepFields(*m_flow, m_step);
  const auto at = std::find(fields.begin(), fields.end(), field);
  if (at == fields.end()) return;
  for (auto next = at + 1; next != fields.end(); ++next) {
    if (!(*next)->isEnabled()) continue;
    (*next)->setFocus(Qt::TabFocusReason);
    return;
  }
  // The step's last field: what the primary button does.
  if (m_primary->isEnabled()) m_primary->click();
}

void FirstRunOnboardingScreen::focusForShownStep() {
  // After this frame, and only while the screen is shown.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!isVisible()) return;
        QWidget* target = nullptr;
        if (!m_flow) {
          if (m_newShopTile->isEnabled()) target = m_newShopTile;
        } else {
          target = fieldToFocus();
          if (target == nullptr) target = m_primary;
        }
        if (target != nullptr && target->isVisible() && target->isEnabled()) {
          target->setFocus(Qt::TabFocusReason);
        }
      },
      Qt::QueuedConnection);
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
  // Enter on a focused button presses it, as Space does.
  m_back->setAutoDefault(true);
  m_primary->setAutoDefault(true);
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
  static const char* const icons[3] = {"storefront", "person", "lock"};
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(fields);
  m_stepErrors[step] = errorView(body);
  column->addWidget(m_stepErrors[step]);
  auto* icon = new QLabel;
  icon->setPixmap(
      AppIcons::pixmap(QString::fromLatin1(icons[step]), 24, argb(AppColorScheme::primary)));
  auto* card = new SectionCard(body, {.title = stepTitle(OnboardingFlow::createNewShop, step),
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

std::optional<QString> FirstRunOnboardingScreen::errorText() const {
  if (!m_error) return std::nullopt;
  return m_error->text;
}

std::optional<int> FirstRunOnboardingScreen::errorStep() const {
  if (!m_error || !m_flow) return std::nullopt;
  return m_error->step;
}

QWidget* FirstRunOnboardingScreen::errorField() const {
  return m_error ? m_error->field.data() : nullptr;
}

QString FirstRunOnboardingScreen::errorPlace() const {
  if (!m_error || !m_flow) return {};
  const QString step = stepTitle(*m_flow, m_error->step);
  const QString field = fieldLabel(m_error->field);
  return field.isEmpty() ? step : step + QStringLiteral(" \u2014 ") + field;
}

QLabel* FirstRunOnboardingScreen::stepErrorPlaceLabel() const {
  QWidget* view = stepErrorLabel();
  return view ? view->findChild<QLabel*>(QStringLiteral("onboardingErrorPlace")) : nullptr;
}

QLabel* FirstRunOnboardingScreen::stepErrorTextLabel() const {
  QWidget* view = stepErrorLabel();
  return view ? view->findChild<QLabel*>(QStringLiteral("onboardingError")) : nullptr;
}

void FirstRunOnboardingScreen::markErrorField(bool marked) {
  if (!m_error) return;
  if (auto* text = qobject_cast<AppTextField*>(m_error->field.data())) text->setError(marked);
}

void FirstRunOnboardingScreen::clearError() {
  if (!m_error) return;
  markErrorField(false);
  m_error.reset();
  refresh();
}

void FirstRunOnboardingScreen::failOn(int step, QWidget* field, const QString& text) {
  markErrorField(false);
  m_error = StepError{text, step, field};
  markErrorField(true);
  refresh();
  // On its own step the person can answer it at once.
  if (field != nullptr && step == m_step && field->isVisible()) {
    field->setFocus(Qt::OtherFocusReason);
  }
}

void FirstRunOnboardingScreen::fail(const QString& text, QWidget* field) {
  failOn(m_step, field, text);
}

void FirstRunOnboardingScreen::showControllerRefusal() {
  const QString text = safeErrorMessage(withoutStatePrefix(m_controller.statusMessage()),
                                        kErrorTextLimit, true);
  if (m_flow != OnboardingFlow::createNewShop) {
    fail(text);
    return;
  }
  // The controller's refusals of a new shop name what they are about.
  const QString lower = text.toLower();
  const auto firstEmpty = [](std::initializer_list<AppTextField*> fields) -> AppTextField* {
    for (AppTextField* field : fields) {
      if (field->text().trimmed().isEmpty()) return field;
    }
    return nullptr;
  };
  if (lower.contains(QStringLiteral("shop name"))) {
    failOn(0, m_storeName, text);
  } else if (lower.contains(QStringLiteral("are required"))) {
    if (AppTextField* empty = firstEmpty({m_storeName, m_phone})) {
      failOn(0, empty, text);
    } else {
      failOn(1, m_ownerName, text);
    }
  } else if (lower.contains(QStringLiteral("email"))) {
    failOn(1, m_ownerEmail, text);
  } else if (lower.contains(QStringLiteral("pin"))) {
    failOn(2, m_pin, text);
  } else {
    fail(text);
  }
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

QCoro::Task<> FirstRunOnboardingScreen::nextOrDone() {
  clearError();
  if (m_flow != OnboardingFlow::createNewShop) co_return;

  // At every step: a device that may not create a shop says why.
  if (const std::optional<QString> blocker = m_controller.createNewShopBlocker()) {
    fail(*blocker);
    co_return;
  }
  if (m_step == 0) {
    if (m_storeName->text().trimmed().isEmpty() || m_phone->text().trimmed().isEmpty()) {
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
  if (m_controller.isPinAlreadyAssigned(pin, std::nullopt, true)) {
    fail(QStringLiteral("This PIN is already used by another operator."), m_pin);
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
  self->showControllerRefusal();
}

void FirstRunOnboardingScreen::refresh() {
  const bool busy = m_controller.busy();
  m_flowLine->setText(flowLine(m_flow));
  m_cloudState->setText(m_controller.cloudProvisioningCustomerLabel());
  m_visibility->setText(m_controller.webMobileVisibilityLabel());
  m_newShopTile->setReason(m_controller.createNewShopBlocker());

  m_choice->setVisible(!m_flow);
  m_flowPanel->setVisible(m_flow.has_value());
  const std::optional<QString> error = errorText();
  m_choiceError->setVisible(!m_flow && error);
  m_choiceError->setText(error.value_or(QString()));
  static_cast<StepIndicator*>(m_indicator)->setStep(m_step);
  const QString place = errorPlace();
  for (int step = 0; step < 3; ++step) {
    const bool current = m_flow && step == m_step;
    m_stepCards[step]->setVisible(current);
    QWidget* view = m_stepErrors[step];
    view->setVisible(current && error);
    auto* placeLabel = view->findChild<QLabel*>(QStringLiteral("onboardingErrorPlace"));
    placeLabel->setText(current ? place : QString());
    placeLabel->setVisible(current && !place.isEmpty());
    view->findChild<QLabel*>(QStringLiteral("onboardingError"))
        ->setText(current ? error.value_or(QString()) : QString());
  }
  m_primary->setText(m_step == 2 ? QStringLiteral("Done") : QStringLiteral("Next"));
  m_back->setEnabled(!busy);
  m_primary->setEnabled(!busy);

  // A new step or a new error on a short window: scroll so the step's
  // buttons and its red line are in view, not below the fold.
  const Shown shown{m_flow, m_step, error};
  if (shown.flow != m_shown.flow || shown.step != m_shown.step) focusForShownStep();
  if (shown != m_shown) {
    m_shown = shown;
    m_keepActionsInView = true;
    QMetaObject::invokeMethod(this, &FirstRunOnboardingScreen::keepActionsInView,
                              Qt::QueuedConnection);
  }
}

void FirstRunOnboardingScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  focusForShownStep();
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
