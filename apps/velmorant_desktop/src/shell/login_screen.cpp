/*
 * Collects a four-digit PIN by keypad or keyboard and has the controller check it, showing locks
 * and refusals meanwhile. Keys from both sources meet in handleKeypad(), which edits m_pin, calls
 * refresh() and, on the last digit, arms a short timer that leads to submit(). submit() does not
 * check the PIN itself: it records the attempt, shows it as running and posts an event, and
 * runCheck() then makes the blocking call. refresh() derives what is displayed from m_pin, the
 * controller and the remembered check results, so a change of state has to be followed by a call
 * to it. While a lock lasts, followLock() keeps a timer going that calls refresh() again about
 * once a second.
 */
#include "shell/login_screen.h"

#include "services/uncaught_error_hook.h"
#include "common/safe_error_message.h"
#include "core_domain/clock.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/foundation/status_palette.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "design_system/widgets/scroll_edge_cue.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmorant {
namespace {

// The check, posted behind the paint that shows "Checking PIN...".
const QEvent::Type kRunCheckEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Texts of a failed check stay a few lines long.
constexpr qsizetype kErrorTextLimit = 240;
// The light diagonal wash behind the card, from its top left to its
// bottom right.
constexpr QRgb kWashStart = 0xFFF4F8F1;
constexpr QRgb kWashEnd = 0xFFE3EFE6;

// This and kBackspaceKey are both the identity of a key and the command handleKeypad() compares
// with; the keyboard handler sends the same strings for Delete, Escape and Backspace.
const QString kClearKey = QStringLiteral("C");
// The status box of a locked screen whose last message is about something
// else (a lock kept from before the program started).
const QString kLockedStatus = QStringLiteral("Too many PIN attempts. PIN locked temporarily.");
const QString kBackspaceKey = QStringLiteral("<");
// The order is the order on screen, three to a row: index 10, the "0", lands in row 10 / 3 = 3 and
// column 10 % 3 = 1, between clear and backspace.
const QStringList kKeys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                           QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                           kClearKey,           QStringLiteral("0"), kBackspaceKey};

constexpr QRgb kLockedRed = AppColors::dangerRed;

// The length is tested first because key events without text, such as a lone Shift, arrive here as
// an empty string, on which at(0) would be out of range.
bool isAsciiDigitKey(const QString& key) {
  return key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9');
}

// "1m 59s": the whole minutes and the whole seconds beyond them.
QString minutesAndSeconds(std::chrono::microseconds remaining) {
  // duration_cast cuts off the fraction, so 119.9 seconds count as 119 and read "1m 59s".
  // followLock() times its ticks to this rounding.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
  return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
}

ElidedLabel* loginText(const TypeStyle& style, QWidget* parent, int maxLines = 1) {
  auto* label = new ElidedLabel({}, style, parent);
  label->setMaxLines(maxLines);
  return label;
}

// A thin rule between the two panels, vertical or horizontal.
class PanelRule : public QWidget {
 public:
  explicit PanelRule(QWidget* parent) : QWidget(parent) {}
  // setFixedWidth() and setFixedHeight() pin both the minimum and the maximum, so the other
  // direction has to be released on each switch. Without that, a rule once laid out horizontally
  // would stay 1 px high when it turns vertical.
  void setVertical(bool vertical) {
    if (vertical) {
      setFixedWidth(1);
      setMinimumHeight(0);
      setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
      setFixedHeight(1);
      setMinimumWidth(0);
      setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), argb(AppColors::line)); }
};

// The box under the keypad that says what is going on: neutral with a green
// icon, or red (box, border, icon and text) while the PIN is locked or when
// it tells why a PIN was refused.
class LoginStatusBox : public QWidget {
 public:
  explicit LoginStatusBox(QWidget* parent) : QWidget(parent) {
    // An empty box keeps its room: the keypad does not jump when it clears.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
  }
  // Changes the colours of the box alone; refresh() sets the matching icon and text colours from
  // the same condition.
  void setAlarm(bool alarm) {
    if (m_alarm == alarm) return;
    m_alarm = alarm;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StatusPalette& palette =
        StatusPalette::of(m_alarm ? StatusTone::danger : StatusTone::neutral);
    QColor border = argb(m_alarm ? kLockedRed : AppColors::line);
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                    argb(palette.background), border, 1.0);
  }

 private:
  bool m_alarm = false;
};

}  // namespace

// ---- PinDot ------------------------------------------------------------------

PinDot::PinDot(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this)) {
  setFixedSize(sizeHint());
  m_animation->setDuration(kAnimationMs);
  m_animation->setEasingCurve(QEasingCurve::OutCubic);
  // m_fill is the single animated quantity, 0 for an empty dot and 1 for a full one, and
  // paintEvent() works out the whole shape from it.
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_fill = value.toDouble();
    update();
  });
}

// refresh() calls this for each dot on each update, so an unchanged state must leave a running
// animation alone. The lock colour switches at once. A change of filling starts from the present
// m_fill, so a digit deleted halfway through the animation shrinks the dot from where it is
// instead of jumping.
void PinDot::setState(bool filled, bool locked) {
  if (m_locked != locked) {
    m_locked = locked;
    update();
  }
  if (m_filled == filled) return;
  m_filled = filled;
  m_animation->stop();
  m_animation->setStartValue(m_fill);
  m_animation->setEndValue(filled ? 1.0 : 0.0);
  m_animation->start();
}

// Jumps to the state last set, for callers that cannot wait for the animation to finish.
void PinDot::completeAnimation() {
  m_animation->stop();
  m_fill = m_filled ? 1.0 : 0.0;
  update();
}

void PinDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = argb(m_locked ? kLockedRed : AppColorScheme::primary);
  // From a 14 px ring of 2 px to an 18 px solid circle.
  const double diameter = 14 + 4 * m_fill;
  const QPointF centre = QRectF(rect()).center();
  // The pen grows inwards until it covers the centre, so no brush is needed. At m_fill 0 the
  // diameter is 14, the ring 2 and r 6, painting from 5 to 7 px out; at 0.5 they are 16, 5 and
  // 5.5, painting from 3 to 8; at 1 they are 18, 9 and 4.5, painting from 0 to 9.
  const double ring = 2 + (diameter / 2 - 2) * m_fill;
  QPen pen(color, ring);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double r = diameter / 2 - ring / 2;
  painter.drawEllipse(centre, r, r);
}

// ---- LoginKeypadButton ---------------------------------------------------------

LoginKeypadButton::LoginKeypadButton(const QString& key, QWidget* parent)
    : QPushButton(parent), m_key(key) {
  setObjectName(QStringLiteral("loginKey_") + (key == kClearKey       ? QStringLiteral("clear")
                                               : key == kBackspaceKey ? QStringLiteral("backspace")
                                                                      : key));
  // A click must not take the focus from m_focusTarget, or the next key typed would miss the PIN
  // listener.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(58);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QString name = key == kClearKey       ? QStringLiteral("Clear")
                       : key == kBackspaceKey ? QStringLiteral("Backspace")
                                              : key;
  // The backspace key carries no text because paintEvent() draws an icon for it; the tooltip and
  // the accessible name still tell what it does.
  setText(key == kBackspaceKey ? QString() : key);
  setToolTip(name);
  setAccessibleName(name);
}

QSize LoginKeypadButton::sizeHint() const { return {72, 58}; }

QSize LoginKeypadButton::minimumSizeHint() const { return {48, 58}; }

void LoginKeypadButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  QRgb fill = AppColors::white;
  // Pressed is tested before hovered, since a key held down with the mouse is usually both. A
  // disabled key shows neither.
  if (enabled && isDown()) {
    fill = AppColorScheme::primaryContainer;
  } else if (enabled && underMouse()) {
    fill = AppColors::tintGreen;
  } else if (!enabled) {
    fill = AppColors::disabledInputFill;
  }
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, argb(fill),
                  argb(AppColors::line), 1.0);
  QColor ink = argb(m_key == kClearKey ? kLockedRed : AppColors::ink);
  if (!enabled) ink.setAlphaF(0.38);
  if (m_key == kBackspaceKey) {
    const QRectF box(QRectF(rect()).center() - QPointF(12, 12), QSizeF(24, 24));
    AppIcons::paint(painter, box, QStringLiteral("backspace"), ink);
    return;
  }
  painter.setFont(AppTypography::style(TypeRole::titleLarge).withWeight(800).font());
  painter.setPen(ink);
  painter.drawText(rect(), Qt::AlignCenter, m_key);
}

// ---- LoginScreen ---------------------------------------------------------------

LoginScreen::LoginScreen(VelmorantController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  m_autoSubmit.setSingleShot(true);
  m_autoSubmit.setInterval(kAutoSubmitMs);
  connect(&m_autoSubmit, &QTimer::timeout, this, &LoginScreen::fireAutoSubmit);
  // Each tick shows the time left as the clock has it now; the last one
  // opens the screen again.
  m_lockCountdown.setSingleShot(true);
  connect(&m_lockCountdown, &QTimer::timeout, this, &LoginScreen::refresh);

  // The key listener: one small focus target that every key goes to.
  m_focusTarget = new QWidget(this);
  m_focusTarget->setObjectName(QString::fromLatin1(kFocusTargetName));
  m_focusTarget->setFocusPolicy(Qt::StrongFocus);
  m_focusTarget->setAccessibleName(QStringLiteral("Operator PIN"));
  // One pixel is enough, as the widget exists to hold the focus and is not meant to be seen. Its
  // key presses reach handleKeyboard() through the event filter installed below.
  m_focusTarget->setGeometry(0, 0, 1, 1);
  m_focusTarget->installEventFilter(this);

  m_cardBody = new QWidget;
  m_cardBody->setObjectName(QStringLiteral("loginCardBody"));
  m_brandPanel = buildBrandPanel();
  m_pinPanel = buildPinPanel();
  m_brandPanel->setParent(m_cardBody);
  m_pinPanel->setParent(m_cardBody);
  m_rule = new PanelRule(m_cardBody);
  m_card = new SectionCard(m_cardBody, {.title = {},
                                        .subtitle = {},
                                        .trailing = nullptr,
                                        .padding = 0,
                                        .highlighted = false,
                                        .denseHeader = false,
                                        .expandChild = false});
  m_card->setObjectName(QStringLiteral("loginCard"));
  m_card->setMaximumWidth(kCardMaxWidth + SectionCard::shadowMargins().left() +
                          SectionCard::shadowMargins().right());

  auto* canvas = new QWidget;
  canvas->setObjectName(QStringLiteral("loginCanvas"));
  auto* column = new QVBoxLayout(canvas);
  column->setContentsMargins(24, 24, 24, 24);
  column->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // With a stretch of 100 against 1 on each side the card takes nearly all the width until it
  // meets its maximum; beyond that the two side stretches share the rest and keep it centred.
  row->addWidget(m_card, 100);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("loginScroll"));
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setWidget(canvas);
  m_scroll->viewport()->setAutoFillBackground(false);
  canvas->setAutoFillBackground(false);
  // On a low window the card goes on beyond the view (below it the keypad's
  // last row, the status and "Unlock Velmorant"): a band at that edge says
  // so, and a click on it scrolls on.
  const ScrollEdgeCueLook cueLook{kWashEnd, AppColorScheme::primary, AppColors::white, false};
  m_moreBelow = new ScrollEdgeCue(m_scroll, Qt::BottomEdge, ScrollEdgeCue::Placement::overView,
                                  cueLook, m_scroll);
  m_moreBelow->setObjectName(QStringLiteral("loginMoreBelow"));
  auto* moreAbove = new ScrollEdgeCue(m_scroll, Qt::TopEdge, ScrollEdgeCue::Placement::overView,
                                      cueLook, m_scroll);
  moreAbove->setObjectName(QStringLiteral("loginMoreAbove"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_scroll);
  // The scroll area was created later and would otherwise lie above the focus target.
  m_focusTarget->raise();

  connect(&controller, &VelmorantController::changed, this, &LoginScreen::refresh);
  // Comes after both panels, the rule and the card body exist, because arrange() lays them out,
  // and before the screen has its final size; resizeEvent() corrects the choice later.
  arrange();
  refresh();
}

LoginScreen::~LoginScreen() {
  m_autoSubmit.stop();
  m_lockCountdown.stop();
}

QWidget* LoginScreen::buildBrandPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("loginBrandPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(10);

  IconTileLook mark;
  mark.size = 64;
  mark.radius = 32;
  mark.fill = AppColorScheme::primary;
  mark.iconSize = 32;
  mark.iconColor = AppColors::white;
  m_brandBadge = new IconTile(QStringLiteral("storefront"), mark, panel);
  m_brandBadge->setObjectName(QStringLiteral("loginBrandBadge"));
  column->addWidget(m_brandBadge, 0, Qt::AlignLeft);
  column->addSpacing(6);

  auto* product = loginText(
      AppTypography::style(TypeRole::labelLarge).withWeight(700).withColor(AppColors::mutedText),
      panel);
  product->setText(QStringLiteral("Velmorant"));
  column->addWidget(product);
  m_storeName = loginText(AppTypography::style(TypeRole::headlineSmall).withWeight(800), panel, 2);
  m_storeName->setObjectName(QStringLiteral("loginStoreName"));
  column->addWidget(m_storeName);
  m_modeBadge = new StatusBadge(m_controller.tenantOperatingModeLabel(), StatusTone::info,
                                QStringLiteral("store"), panel);
  m_modeBadge->setObjectName(QStringLiteral("loginModeBadge"));
  column->addWidget(m_modeBadge, 0, Qt::AlignLeft);

  m_scopeBox = new QWidget(panel);
  m_scopeBox->setObjectName(QStringLiteral("loginScopeBox"));
  m_scopeBox->setAutoFillBackground(true);
  QPalette scopeLook = m_scopeBox->palette();
  scopeLook.setColor(QPalette::Window, argb(AppColors::tintGreen));
  m_scopeBox->setPalette(scopeLook);
  auto* scopeColumn = new QVBoxLayout(m_scopeBox);
  scopeColumn->setContentsMargins(12, 10, 12, 10);
  scopeColumn->setSpacing(4);
  auto* scopeTitle = loginText(
      AppTypography::style(TypeRole::labelMedium).withWeight(800).withColor(AppColors::deepGreen),
      m_scopeBox);
  scopeTitle->setText(QStringLiteral("PIN login scope"));
  scopeColumn->addWidget(scopeTitle);
  m_scopeLabel =
      loginText(AppTypography::style(TypeRole::bodySmall).withColor(AppColors::strongSecondaryText),
                m_scopeBox, 3);
  m_scopeLabel->setObjectName(QStringLiteral("loginScopeLabel"));
  scopeColumn->addWidget(m_scopeLabel);
  column->addSpacing(6);
  column->addWidget(m_scopeBox);

  column->addStretch(1);
  auto* messageRow = new QHBoxLayout;
  messageRow->setSpacing(8);
  m_messageIcon = new QLabel(panel);
  messageRow->addWidget(m_messageIcon, 0, Qt::AlignTop);
  m_message = loginText(AppTypography::style(TypeRole::bodyMedium), panel, 0);
  m_message->setObjectName(QStringLiteral("loginBrandMessage"));
  messageRow->addWidget(m_message, 1);
  column->addLayout(messageRow);
  return panel;
}

QWidget* LoginScreen::buildPinPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("loginPinPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(10);

  auto* title = loginText(AppTypography::style(TypeRole::headlineSmall).withWeight(800), panel);
  title->setText(QStringLiteral("Unlock Velmorant"));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  m_pinLine = loginText(AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::mutedText),
                        panel, 2);
  m_pinLine->setObjectName(QStringLiteral("loginPinLine"));
  m_pinLine->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_pinLine);

  auto* dots = new QHBoxLayout;
  dots->setSpacing(12);
  dots->addStretch(1);
  for (int i = 0; i < kPinLength; ++i) {
    m_dots[i] = new PinDot(panel);
    m_dots[i]->setObjectName(QStringLiteral("loginPinDot%1").arg(i));
    dots->addWidget(m_dots[i]);
  }
  dots->addStretch(1);
  column->addSpacing(4);
  column->addLayout(dots);
  m_digits =
      loginText(AppTypography::style(TypeRole::labelLarge).withColor(AppColors::mutedText), panel);
  m_digits->setObjectName(QStringLiteral("loginDigits"));
  m_digits->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_digits);

  auto* keypad = new QGridLayout;
  keypad->setHorizontalSpacing(10);
  keypad->setVerticalSpacing(10);
  for (int i = 0; i < kKeys.size(); ++i) {
    auto* key = new LoginKeypadButton(kKeys[i], panel);
    // The key's text is copied into the handler, since the loop variable is gone by the time of a
    // click.
    connect(key, &QPushButton::clicked, this, [this, k = kKeys[i]] { handleKeypad(k); });
    keypad->addWidget(key, i / 3, i % 3);
    m_keys << key;
  }
  column->addSpacing(4);
  column->addLayout(keypad);

  m_statusBox = new LoginStatusBox(panel);
  m_statusBox->setObjectName(QStringLiteral("loginStatusBox"));
  auto* statusRow = new QHBoxLayout(m_statusBox);
  statusRow->setContentsMargins(12, 10, 12, 10);
  statusRow->setSpacing(8);
  m_statusIconLabel = new QLabel(m_statusBox);
  statusRow->addWidget(m_statusIconLabel, 0, Qt::AlignTop);
  m_statusLabel = loginText(AppTypography::style(TypeRole::bodySmall), m_statusBox, 0);
  m_statusLabel->setObjectName(QStringLiteral("loginStatusText"));
  statusRow->addWidget(m_statusLabel, 1);
  column->addSpacing(4);
  column->addWidget(m_statusBox);

  m_unlock = makeButton(ButtonVariant::filled, QStringLiteral("Unlock Velmorant"),
                        QStringLiteral("lock_open"), panel);
  m_unlock->setObjectName(QStringLiteral("loginUnlock"));
  // Kept out of the focus order for the same reason as the keypad: Enter must go to the PIN
  // listener, which has its own length check.
  m_unlock->setFocusPolicy(Qt::NoFocus);
  m_unlock->setFixedHeight(56);
  connect(m_unlock, &QPushButton::clicked, this, &LoginScreen::submit);
  column->addWidget(m_unlock);
  return panel;
}

// ---- Layout ----------------------------------------------------------------------

void LoginScreen::arrange() {
  // The card is at most 920 wide, with 24 around it; the wide layout needs
  // 860 of it and a window at least 680 high.
  const int cardWidth = std::min(kCardMaxWidth, width() - 48);
  // Both conditions must hold for two columns. A window 908 wide leaves 908 - 48 = 860 for the
  // card and is just wide enough; at 907, or at a height of 679, the panels are stacked.
  const bool compact = !(cardWidth >= kWideCardWidth && height() >= kWideWindowHeight);
  // Resizing calls this repeatedly, so the layout is rebuilt just when the window crosses a limit.
  // m_arranged lets the first call through whatever m_compact holds.
  if (m_arranged && compact == m_compact) return;
  m_arranged = true;
  m_compact = compact;
  // A widget can have one layout at a time, so the old one has to go before the new one is made.
  // Deleting it leaves the panels and the rule alive as children of m_cardBody; on the first call
  // there is no layout and the delete does nothing.
  delete m_cardBody->layout();
  // The cast holds because the constructor creates m_rule as a PanelRule.
  auto* rule = static_cast<PanelRule*>(m_rule);
  rule->setVertical(!compact);
  if (compact) {
    auto* column = new QVBoxLayout(m_cardBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_brandPanel);
    column->addWidget(m_rule);
    column->addWidget(m_pinPanel);
    m_brandPanel->layout()->setContentsMargins(24, 20, 24, 16);
    m_pinPanel->layout()->setContentsMargins(24, 16, 24, 24);
  } else {
    auto* row = new QHBoxLayout(m_cardBody);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // With the 1 px rule, a body 901 px wide splits into 500 for the brand and 400 for the PIN, as
    // long as the panels' minimum sizes allow it.
    row->addWidget(m_brandPanel, 5);
    row->addWidget(m_rule);
    row->addWidget(m_pinPanel, 4);
    m_brandPanel->layout()->setContentsMargins(32, 32, 32, 32);
    m_pinPanel->layout()->setContentsMargins(28, 28, 28, 28);
  }
  // The compact brand panel has neither the badge nor the scope box.
  m_brandBadge->setVisible(!compact);
  m_scopeBox->setVisible(!compact);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void LoginScreen::paintEvent(QPaintEvent*) {
  // A light diagonal wash behind the card.
  QPainter painter(this);
  QLinearGradient wash(rect().topLeft(), rect().bottomRight());
  wash.setColorAt(0, argb(kWashStart));
  wash.setColorAt(1, argb(kWashEnd));
  painter.fillRect(rect(), wash);
}

void LoginScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_focusTarget->setFocus(Qt::OtherFocusReason);
}

// ---- Input -----------------------------------------------------------------------

bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
  // A handled key is swallowed here; one that handleKeyboard() declines, such as Tab, goes on to
  // the normal Qt handling.
  if (watched == m_focusTarget && event->type() == QEvent::KeyPress) {
    if (handleKeyboard(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Translates a key press into a keypad command or a submit and returns whether it was used. Enter
// counts as used even with a short PIN, when it does nothing.
bool LoginScreen::handleKeyboard(const QKeyEvent& event) {
  // Presses only: a held key repeats nothing.
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (m_pin.size() == kPinLength) submit();
      return true;
    case Qt::Key_Backspace:
      handleKeypad(kBackspaceKey);
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Escape:
      handleKeypad(kClearKey);
      return true;
    default:
      break;
  }
  // Only the ten ASCII digits: "٣" is a digit to Unicode, not to a PIN.
  if (isAsciiDigitKey(event.text())) {
    handleKeypad(event.text());
    return true;
  }
  return false;
}

// The common entry for clicks and typing. Clear and backspace work during a lock as well, so a
// locked PIN can be removed and another one typed; both stop a pending automatic submit, as the
// PIN it was armed for is no longer there. Backspace on an empty PIN changes nothing, and an
// unknown key returns without a refresh.
void LoginScreen::handleKeypad(const QString& key) {
  if (key == kClearKey) {
    cancelPendingAutoSubmit();
    m_pin.clear();
  } else if (key == kBackspaceKey) {
    cancelPendingAutoSubmit();
    m_pin.chop(1);
  } else if (isAsciiDigitKey(key)) {
    // A locked terminal takes no digit, from the keypad or the keyboard.
    if (m_pin.size() >= kPinLength || m_checking || isLocked()) return;
    m_pin.append(key);
  } else {
    return;
  }
  restorePinKeyboardFocus();
  refresh();
  // A fifth digit has already returned above, so it cannot restart the delay of a complete PIN.
  if (isAsciiDigitKey(key)) scheduleAutoSubmit(m_pin);
}

// Remembers which PIN the timer was armed for: "123" just cancels what was pending, while "1234"
// is stored and submitted after the delay unless something changes first.
void LoginScreen::scheduleAutoSubmit(const QString& text) {
  cancelPendingAutoSubmit();
  if (text.size() != kPinLength) return;
  m_scheduledPin = text;
  m_autoSubmit.start();
}

void LoginScreen::cancelPendingAutoSubmit() {
  m_autoSubmit.stop();
  m_scheduledPin.clear();
}

void LoginScreen::fireAutoSubmit() {
  m_autoSubmit.stop();
  // Takes the stored PIN out in one step, so it does not stay in the member after the timer has
  // fired.
  const QString scheduled = std::exchange(m_scheduledPin, QString());
  if (m_checking || scheduled.isEmpty()) return;
  const QString pin = m_pin.trimmed();
  // The field may have changed since the timer was armed; the attempt goes ahead only for the very
  // digits that were scheduled.
  if (pin != scheduled || pin.size() != kPinLength) return;
  // A locked PIN is never tried: the lock texts show instead.
  if (m_controller.authStatusForPin(pin).allowed) {
    submit();
  } else {
    refresh();
    // Called after refresh(), which sets the text and visibility of the box that is scrolled to.
    revealStatus();
  }
}

// The call is queued with this screen as its context, so Qt drops it if the screen is destroyed
// first. Waiting for the event loop lets the click that led here finish its own handling.
void LoginScreen::restorePinKeyboardFocus() {
  // After this frame, and only while the screen is there.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!m_focusTarget->hasFocus()) m_focusTarget->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

// Reached from Enter, the unlock button and the timer, so it tests the length, a running check and
// the lock itself instead of relying on the button's state. A second call during a check returns
// without posting another event.
void LoginScreen::submit() {
  const QString pin = m_pin.trimmed();
  if (m_checking || pin.size() != kPinLength) return;
  cancelPendingAutoSubmit();
  // Enter on a locked PIN tries nothing, as the disabled unlock button.
  if (!m_controller.authStatusForPin(pin).allowed) {
    refresh();
    return;
  }
  // These fields are set before refresh(), which reads m_checking to show the waiting text and to
  // disable the button. The PIN is copied because m_pin can still be cleared or shortened before
  // the posted event arrives.
  m_checking = true;
  m_checkingPin = pin;
  // Forgets the outcome of the last attempt. If m_hiddenMessage stayed, a new refusal with the
  // same wording as an expired one would be left out by statusText().
  m_checkError.reset();
  m_refusal.reset();
  m_hiddenMessage.reset();
  refresh();
  // The check blocks the thread: it runs once "Checking PIN..." is painted.
  // The paint request waits at low priority, so the check posted behind it
  // at the same priority comes after it.
  QCoreApplication::postEvent(this, new QEvent(kRunCheckEvent), Qt::LowEventPriority);
}

bool LoginScreen::event(QEvent* event) {
  // The second half of submit(): its posted event comes back here once the pending paint has been
  // handled.
  if (event->type() == kRunCheckEvent) {
    runCheck();
    return true;
  }
  return QWidget::event(event);
}

void LoginScreen::runCheck() {
  // Without a running attempt there is no PIN to check, so a stray event ends here.
  if (!m_checking) return;
  // Empties the member before the blocking call, leaving the PIN in this local variable for the
  // check.
  const QString pin = std::exchange(m_checkingPin, QString());
  // The controller's signals can lead to this screen being deleted during the call, so self has to
  // be tested before a member is touched again, on the error path too.
  QPointer<LoginScreen> self(this);
  bool signedIn = false;
  try {
    signedIn = m_controller.authenticateByPin(pin);
  } catch (...) {
    // Whatever was thrown is caught here and turned into a log entry and a status text, so it does
    // not travel up through Qt's event delivery.
    const std::exception_ptr error = std::current_exception();
    if (!self) return;
    UncaughtErrorHook log;
    log.setCrashLogPath(m_controller.config().crashLogPath());
    log.report(error, QStringLiteral("in the sign-in: PIN check"));
    m_pin.clear();
    m_checking = false;
    m_checkError = safeErrorMessage(UncaughtErrorHook::errorText(error), kErrorTextLimit, true);
    // The same text goes into both fields: m_checkError makes statusText() show it, and m_refusal
    // makes showsRefusal() colour it red.
    m_refusal = m_checkError;
    refresh();
    revealStatus();
    return;
  }
  // A sign-in makes the shell replace this screen after this call.
  if (!self) return;
  m_checking = false;
  if (!signedIn) {
    m_pin.clear();
    // A copy of the controller's message as it stands right after the refusal. Later comparisons
    // with statusMessage() tell whether that message is still the current one or has been replaced
    // by something unrelated.
    m_refusal = m_controller.statusMessage();
  }
  refresh();
  if (!signedIn) revealStatus();
}

void LoginScreen::revealStatus() {
  // On a low window the card scrolls: the reason must not stay below it.
  m_scroll->ensureWidgetVisible(m_statusBox, 0, 16);
}

// ---- What is shown -----------------------------------------------------------------

std::optional<std::chrono::microseconds> LoginScreen::remainingLock() const {
  if (!isLocked()) return std::nullopt;
  // A lock without a known duration counts as zero and reads "0m 0s", so the lock texts still
  // appear. Reading m_status relies on isLocked() being true only when it is set.
  return m_status->remainingLockDuration(Clock::now()).value_or(std::chrono::microseconds{0});
}

QString LoginScreen::brandMessage() const { return m_message->text(); }

QString LoginScreen::pinPanelLine() const { return m_pinLine->text(); }

// The lock comes first because it stops any sign-in; the note about a restored shop comes next,
// and the plain instruction is the fallback.
QString LoginScreen::composeBrandMessage() const {
  if (const auto remaining = remainingLock()) {
    return QStringLiteral("PIN temporarily locked. Try again in ") + minutesAndSeconds(*remaining) +
           QStringLiteral(".");
  }
  // A restored shop: said at the top, where a short window still shows it.
  if (m_controller.awaitsFirstSignInAfterRestore()) {
    return QStringLiteral("Restored shop: an owner, admin or manager signs in first.");
  }
  return QStringLiteral("Enter your unique 4-digit operator PIN.");
}

QString LoginScreen::composePinPanelLine() const {
  if (const auto remaining = remainingLock()) {
    return QStringLiteral("Too many attempts. Try again in ") + minutesAndSeconds(*remaining) +
           QStringLiteral(".");
  }
  return QStringLiteral("No operator selection needed. Your PIN identifies you.");
}

QString LoginScreen::digitsLine() const {
  if (m_pin.isEmpty()) return QStringLiteral("Enter 4-digit PIN");
  return QStringLiteral("%1/4 digits").arg(m_pin.size());
}

// The first match wins: a running check, then the text of a check that threw, then the lock, then
// the controller's own message. An empty result makes refresh() hide the box.
QString LoginScreen::statusText() const {
  if (m_checking) return QStringLiteral("Checking PIN...");
  if (m_checkError) return *m_checkError;
  const QString message = m_controller.statusMessage();
  // A locked screen's red box with the lock mark says the lock, never an
  // unrelated message such as the start-up backup's.
  if (isLocked() && (!m_refusal || message != *m_refusal)) return kLockedStatus;
  // An unset m_hiddenMessage equals no string, so nothing is suppressed until followLock() has
  // stored an expired refusal. A different message from the controller is shown as usual.
  if (m_hiddenMessage == message) return {};
  return message;
}

// True while the text on show is still the remembered refusal. Once the controller reports
// something else, the comparison fails and the box turns neutral without anyone having to reset
// m_refusal.
bool LoginScreen::showsRefusal() const {
  if (m_checking || !m_refusal) return false;
  const QString shown = statusText();
  return !shown.isEmpty() && shown == *m_refusal;
}

// A running check takes precedence over a lock, in the same order as statusText(), so icon and
// text agree.
QString LoginScreen::statusIcon() const {
  if (m_checking) return QStringLiteral("hourglass");
  if (isLocked()) return QStringLiteral("lock_clock");
  return showsRefusal() ? QStringLiteral("error") : QStringLiteral("verified_user");
}

// Looks the key up by its text, "C" and "<" included; a text that is on no key gives a null
// pointer.
LoginKeypadButton* LoginScreen::keypadButton(const QString& key) const {
  for (LoginKeypadButton* button : m_keys) {
    if (button->key() == key) return button;
  }
  return nullptr;
}

// Keeps the end of the lock in m_lockEnd apart from m_status. After a refusal the PIN is cleared,
// and the status of an empty PIN need not carry the lock of the one that was typed; the remembered
// end still lets the refusal disappear on time. refresh() has to set m_status before calling this.
void LoginScreen::followLock() {
  const UtcDateTime now = Clock::now();
  if (isLocked() && m_status->lockedUntil) m_lockEnd = m_status->lockedUntil;
  if (m_lockEnd && now >= *m_lockEnd) {
    // The lock has run out: the refusal that brought it goes with it.
    m_lockEnd.reset();
    // Hides the message only if it is still the refusal itself; a newer message from the
    // controller stays visible.
    if (m_refusal && m_controller.statusMessage() == *m_refusal) {
      m_hiddenMessage = m_refusal;
      m_refusal.reset();
    }
  }
  if (!m_lockEnd) {
    m_lockCountdown.stop();
    return;
  }
  // The next tick comes just after the shown second has gone by, at most
  // a second from now.
  const std::int64_t left = m_lockEnd->microsecondsSinceEpoch() - now.microsecondsSinceEpoch();
  const std::int64_t beyondWholeSeconds = left % 1'000'000;
  // Rounded up by a millisecond so that the tick falls past the change. With 118.4 seconds left,
  // shown as "1m 58s", the remainder of 400,000 microseconds gives 401 ms; then 117.999 seconds
  // are left and the text reads "1m 57s". With no remainder a full second is waited.
  const int next = beyondWholeSeconds == 0 ? 1000 : static_cast<int>(beyondWholeSeconds / 1000) + 1;
  // The timer fires once and calls refresh(), which comes back here for the next tick. Starting it
  // while it runs replaces the earlier tick, so typing does not pile up timers.
  m_lockCountdown.start(std::clamp(next, 1, 1000));
}

// Works in a fixed order: the status for the present PIN, then followLock(), which may hide an
// expired refusal, and then the texts and colours that depend on both. It can be called at any
// time once the constructor has built the panels, and calling it again is harmless to the typed
// PIN.
void LoginScreen::refresh() {
  // The terminal's lock holds whatever is typed; a PIN's lock belongs to its
  // value, so fewer than 4 digits carry only the terminal's.
  m_status = m_controller.authStatusForPin(m_pin);
  followLock();
  const bool locked = isLocked();

  m_storeName->setText(m_controller.storeProfile().name);
  m_scopeLabel->setText(m_controller.tenantLoginScopeLabel());
  const QRgb messageColor = locked ? kLockedRed : AppColors::mutedText;
  m_messageIcon->setPixmap(AppIcons::pixmap(
      locked ? QStringLiteral("warning") : QStringLiteral("info"), 20, argb(messageColor)));
  m_message->setTypeStyle(AppTypography::style(TypeRole::bodyMedium)
                              .withColor(messageColor)
                              .withWeight(locked ? 700 : 600));
  m_message->setText(composeBrandMessage());

  m_pinLine->setText(composePinPanelLine());
  m_pinLine->setColor(locked ? kLockedRed : AppColors::mutedText);
  // Dot i is filled when more than i digits are typed: with "12" dots 0 and 1 are full and 2 and 3
  // empty. During a lock all of them turn red, filled or not.
  for (int i = 0; i < kPinLength; ++i) m_dots[i]->setState(m_pin.size() > i, locked);
  m_digits->setText(digitsLine());
  for (LoginKeypadButton* key : m_keys) {
    // A lock disables the digits alone, in step with handleKeypad(), so clear and backspace remain
    // usable.
    key->setEnabled(!isAsciiDigitKey(key->key()) || !locked);
  }

  // Computed once so that the box, its icon and its text cannot disagree about the colour.
  const bool alarm = locked || showsRefusal();
  static_cast<LoginStatusBox*>(m_statusBox)->setAlarm(alarm);
  const QRgb statusColor = alarm ? kLockedRed : AppColors::ink;
  m_statusIconLabel->setPixmap(
      AppIcons::pixmap(statusIcon(), 20, argb(alarm ? kLockedRed : AppColorScheme::primary)));
  m_statusLabel->setTypeStyle(AppTypography::style(TypeRole::bodySmall)
                                  .withColor(statusColor)
                                  .withWeight(alarm ? 700 : 600));
  const QString status = statusText();
  m_statusLabel->setText(status);
  m_statusBox->setVisible(!status.isEmpty());
  // Depends on m_checking as well, so the button is grey from the moment submit() refreshes until
  // the check has ended.
  m_unlock->setEnabled(!locked && !m_checking && m_pin.size() == kPinLength);
}

}  // namespace velmorant
