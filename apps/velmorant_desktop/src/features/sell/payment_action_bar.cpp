/*
 * Shows the payment buttons of the sell page, a last-receipt button and an optional helper line,
 * all derived from one PaymentActionBarState. setState() is the single entry: it stores the state
 * and asks the free functions for labels, enabled flags and helper text, which depend on nothing
 * but that state. Clicks check the stored state again before they run the caller's actions. The
 * bar places its children itself, so gridHeightFor() and placeButtons() must compute the same
 * grid, and a change of the helper line asks the surrounding layout for a new height.
 */
#include "features/sell/payment_action_bar.h"

#include "core_domain/text_utils.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace velmorant {
namespace {

constexpr int kPaymentColumnGap = 5;
constexpr int kRowGap = 4;
constexpr int kHelperGap = 6;
constexpr int kButtonCount = 6;
constexpr int kLabelPadding = 6;
constexpr int kIconSize = 16;
constexpr int kIconGap = 5;

struct MethodTexts {
  PaymentMethod method;
  const char* key;
  const char* icon;
  const char* completing;
  const char* off;
  const char* take;  // empty for other: the shop's label
  const char* unavailable;
};

// The order matters: the constructor pairs each entry by index with an action and with a slot in
// m_methods, and placeButtons() fills the grid in the same order.
constexpr std::array<MethodTexts, 5> kMethods{{
    {PaymentMethod::cash, "payment-action-cash-button", "payments", "Completing cash...",
     "Cash off", "Take cash", "Cash unavailable"},
    {PaymentMethod::mobileMoney, "payment-action-mobile-money-button", "phone_android",
     "Completing MoMo...", "MoMo off", "Take MoMo", "MoMo unavailable"},
    {PaymentMethod::card, "payment-action-card-button", "credit_card", "Completing Card...",
     "Card off", "Take Card", "Card unavailable"},
    {PaymentMethod::bankTransfer, "payment-action-bank-transfer-button", "account_balance",
     "Completing Bank...", "Bank off", "Bank transfer", "Bank unavailable"},
    {PaymentMethod::other, "payment-action-other-button", "more_horiz", "Completing Other...",
     "Other off", "", "Other unavailable"},
}};

// A method without an entry falls back to the first one, cash, so the caller always gets usable
// texts.
const MethodTexts& methodTextsOf(PaymentMethod method) {
  for (const MethodTexts& texts : kMethods) {
    if (texts.method == method) return texts;
  }
  return kMethods.front();
}

// Decides only the colour of the helper line: these cues turn it red.
bool isFailureCue(CashierSellFlowCueType type) {
  return type == CashierSellFlowCueType::checkoutFailed ||
         type == CashierSellFlowCueType::checkoutOutcomeUnknown ||
         type == CashierSellFlowCueType::receiptPrintFailed ||
         type == CashierSellFlowCueType::receiptReprintFailed;
}

// The buttons' own look inside the bar: tight padding, so a label keeps as
// much of its width as it can, and a visible ring on the focused button
// (the filled one too).
QString barStyleSheet() {
  // Drops the alpha byte and pads to six digits, so 0xFF00A05A becomes "#00a05a"; without the
  // padding its leading zeros would be lost and the colour would be invalid.
  const auto hex = [](QRgb color) {
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
  };
  // The first arg() fills each %1 with the padding, and the second fills %2 to %5 in the order its
  // colours are listed, so the numbering and the argument order must change together.
  return QStringLiteral(
             "QPushButton { padding: 0px %1px; min-height: 0px; border-radius: 10px; }\n"
             "QPushButton:focus { border: 2px solid %2; }\n"
             "QPushButton[variant=\"filled\"] { padding: 0px %1px; }\n"
             "QPushButton[variant=\"filled\"]:focus { border: 2px solid %3; }\n"
             // The method whose checkout runs stands out among the disabled.
             "QPushButton[completing=\"true\"]:disabled { background: %4; color: %5;"
             " border: 1px solid %2; }\n")
      .arg(kLabelPadding)
      .arg(hex(AppColors::brandGreen), hex(AppColors::gold), hex(AppColors::softGreen),
           hex(AppColors::deepGreen));
}

}  // namespace

// Needs the busy flag as well as the cue: a checkoutStarted cue that is still in the state after
// the work has ended no longer marks a button.
bool isCompletingMethod(PaymentMethod method, const PaymentActionBarState& state) {
  return state.busy && state.cue.type == CashierSellFlowCueType::checkoutStarted &&
         state.cue.paymentMethodName == paymentMethodName(method);
}

bool paymentButtonEnabled(PaymentMethod method, const PaymentActionBarState& state) {
  // After a sale the disk may have kept, nothing offers to take it again.
  return state.canCheckout && !state.busy && state.enabledMethods.contains(method) &&
         state.cue.type != CashierSellFlowCueType::checkoutOutcomeUnknown;
}

// The first case that applies wins: running, switched off, ready, unavailable. The label does not
// follow the enabled flag: while a cash checkout runs with canCheckout still true, the card button
// reads "Take Card" although it is disabled. For the other method a blank shop label becomes
// "Other payment".
QString paymentButtonLabel(PaymentMethod method, const PaymentActionBarState& state) {
  const MethodTexts& texts = methodTextsOf(method);
  if (isCompletingMethod(method, state)) return QString::fromLatin1(texts.completing);
  if (!state.enabledMethods.contains(method)) return QString::fromLatin1(texts.off);
  if (state.canCheckout) {
    if (method != PaymentMethod::other) return QString::fromLatin1(texts.take);
    const QString label = trimText(state.otherLabel);
    return label.isEmpty() ? QStringLiteral("Other payment") : label;
  }
  return QString::fromLatin1(texts.unavailable);
}

// A failure cue comes before the general state, so its message stays even when the cart could be
// checked out again. Other cues fall through: busy gives "Payment is busy.", a cart ready for
// checkout gives no line, and what remains is the empty cart.
std::optional<QString> paymentHelperText(const PaymentActionBarState& state) {
  switch (state.cue.type) {
    case CashierSellFlowCueType::checkoutFailed:
      return QStringLiteral("Sale not completed. Retry or ask a manager.");
    case CashierSellFlowCueType::checkoutOutcomeUnknown:
      // Whole, on as many lines as it takes: the cashier must not sell again.
      return state.cue.message;
    case CashierSellFlowCueType::receiptPrintFailed:
    case CashierSellFlowCueType::receiptReprintFailed:
      // The controller's own words: a printer to check, or the disk that
      // refused the receipt's record.
      return state.cue.message;
    default:
      break;
  }
  if (state.busy) return QStringLiteral("Payment is busy.");
  if (state.canCheckout) return std::nullopt;
  return QStringLiteral("Cart is empty. Scan or add an item.");
}

QString lastReceiptLabel(const PaymentActionBarState& state) {
  return state.hasLatestSale ? QStringLiteral("Last receipt") : QStringLiteral("No receipt yet");
}

// ---- PaymentButton

PaymentButton::PaymentButton(const QString& key, const QString& icon, bool primary, QWidget* parent)
    : QPushButton(parent), m_primary(primary) {
  setObjectName(key);
  setButtonVariant(this, primary ? ButtonVariant::filled : ButtonVariant::outlined, icon);
  setIconSize(QSize(kIconSize, kIconSize));
  // Bold 13 px without extra letter spacing: the cells are narrow.
  QFont label = AppTypography::font(TypeRole::labelLarge);
  label.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  setFont(label);
  // The button can be reached with Tab, but a mouse click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setAutoDefault(false);
}

// Width left for the text after padding, border and, if asked for, the icon. At 138 px wide that
// is 138 - 12 - 4 = 122 alone and 21 less, 101, beside an icon. Never negative, however narrow the
// button.
int PaymentButton::labelRoom(bool withIcon) const {
  const int iconSpace = withIcon && !icon().isNull() ? kIconSize + kIconGap : 0;
  // The style's border takes a pixel or two on each side.
  return std::max(0, width() - 2 * kLabelPadding - iconSpace - 4);
}

// With 101 px beside the icon and 122 without, a label of 110 px is drawn whole but alone, and one
// of 130 px loses its icon and is cut as well.
bool PaymentButton::showsIcon() const {
  // The label matters more than the icon: a label that does not fit beside
  // its icon is drawn alone before it is cut.
  return fontMetrics().horizontalAdvance(text()) <= labelRoom(true);
}

QString PaymentButton::shownLabel() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, labelRoom(showsIcon()));
}

// Only the style option gets the shortened label and the missing icon. text() keeps the full
// label, which setState() compares against and showsIcon() measures; writing the cut text back
// would make both wrong.
void PaymentButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  if (!showsIcon()) option.icon = QIcon();
  option.text = shownLabel();
  painter.drawControl(QStyle::CE_PushButton, option);
}

// ---- PaymentActionBar

PaymentActionBar::PaymentActionBar(PaymentActionBarActions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("payment-action-bar"));
  setStyleSheet(barStyleSheet());
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Without this flag layouts would not ask heightForWidth(), and the bar would keep one height at
  // every width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  // The pointers lead into the member m_actions, not into the moved-from parameter, so they hold
  // as long as the bar does. Their order must match kMethods.
  const std::array<std::function<void()>*, 5> runs{&m_actions.onCash, &m_actions.onMobileMoney,
                                                   &m_actions.onCard, &m_actions.onBankTransfer,
                                                   &m_actions.onOther};
  for (std::size_t index = 0; index < kMethods.size(); ++index) {
    const MethodTexts& texts = kMethods[index];
    auto* button =
        new PaymentButton(QString::fromLatin1(texts.key), QString::fromLatin1(texts.icon),
                          texts.method == PaymentMethod::cash, this);
    std::function<void()>* run = runs[index];
    const PaymentMethod method = texts.method;
    connect(button, &QPushButton::clicked, this, [this, run, method] {
      // A click that raced a notification still honours the latest state.
      if (paymentButtonEnabled(method, m_state) && *run) (*run)();
    });
    m_methods[index] = button;
  }
  m_lastReceipt = new PaymentButton(QStringLiteral("payment-action-last-receipt-button"),
                                    QStringLiteral("receipt"), false, this);
  connect(m_lastReceipt, &QPushButton::clicked, this, [this] {
    if (!m_state.busy && m_state.hasLatestSale && m_actions.onLastReceipt)
      m_actions.onLastReceipt();
  });

  m_helper = new QWidget(this);
  m_helper->setObjectName(QStringLiteral("payment-action-helper-text"));
  auto* helperRow = new QHBoxLayout(m_helper);
  helperRow->setContentsMargins(2, 0, 0, 0);
  helperRow->setSpacing(6);
  auto* icon = new QLabel(m_helper);
  icon->setFixedSize(14, 14);
  m_helperIcon = icon;
  helperRow->addWidget(icon, 0, Qt::AlignTop);
  m_helperText = new ElidedLabel(QString(), AppTypography::style(TypeRole::bodySmall), m_helper);
  m_helperText->setObjectName(QStringLiteral("payment-action-helper-label"));
  // A long word to the cashier is read whole, on the lines it takes.
  m_helperText->setMaxLines(0);
  helperRow->addWidget(m_helperText, 1);

  // Gives the buttons their first labels and flags before any state arrives. It must stay last,
  // because setState() uses each child created above.
  setState(m_state);
}

PaymentButton* PaymentActionBar::button(PaymentMethod method) const {
  for (std::size_t index = 0; index < kMethods.size(); ++index) {
    if (kMethods[index].method == method) return m_methods[index];
  }
  return nullptr;
}

// The label keeps its last text when the line is hidden, so visibility is checked first.
QString PaymentActionBar::helperText() const {
  return m_helper->isHidden() ? QString() : m_helperText->text();
}

int PaymentActionBar::columns() const { return width() >= kThreeColumnWidth ? 3 : 2; }

// Cheap to call on every notification: labels and the completing mark are written only when they
// differ, and the layout is redone only when the helper line changes.
void PaymentActionBar::setState(const PaymentActionBarState& state) {
  m_state = state;
  for (std::size_t index = 0; index < kMethods.size(); ++index) {
    PaymentButton* button = m_methods[index];
    const QString label = paymentButtonLabel(kMethods[index].method, state);
    if (button->text() != label) {
      button->setText(label);
      button->setToolTip(label);
    }
    button->setEnabled(paymentButtonEnabled(kMethods[index].method, state));
    const bool completing = isCompletingMethod(kMethods[index].method, state);
    if (button->property("completing").toBool() != completing) {
      button->setProperty("completing", completing);
      // A style sheet does not look again at a changed dynamic property by itself; removing and
      // reapplying the style makes the completing rule take effect or go away.
      button->style()->unpolish(button);
      button->style()->polish(button);
      button->update();
    }
  }
  const QString receiptLabel = lastReceiptLabel(state);
  if (m_lastReceipt->text() != receiptLabel) {
    m_lastReceipt->setText(receiptLabel);
    m_lastReceipt->setToolTip(receiptLabel);
  }
  m_lastReceipt->setEnabled(!state.busy && state.hasLatestSale);

  const std::optional<QString> helper = paymentHelperText(state);
  // Remembered before the update, so the comparison below can tell whether the line appeared,
  // vanished or got another text.
  const bool wasShown = !m_helper->isHidden();
  const QString wasText = m_helperText->text();
  if (helper) {
    const QRgb color =
        isFailureCue(state.cue.type) ? AppColors::dangerRed : AppColors::strongSecondaryText;
    m_helperText->setText(*helper);
    m_helperText->setColor(color);
    // The member is held as a more general type; the constructor put a QLabel there, which makes
    // this cast valid.
    static_cast<QLabel*>(m_helperIcon)
        ->setPixmap(AppIcons::pixmap(QStringLiteral("info"), 14, argb(color)));
  }
  // Must precede the new geometry: heightForWidth() counts the line only when it is not hidden.
  m_helper->setVisible(helper.has_value());
  // Another text may take another number of lines.
  if (wasShown != helper.has_value() || m_helperText->text() != wasText) {
    // Tells the parent layout that the wanted height may have changed. The placing that follows is
    // still needed, because without a new size there is no resize event to do it.
    updateGeometry();
    placeButtons();
  }
}

// Height of the buttons alone. Three columns at 424 px give cells of (424 - 10) / 3 = 138 px, 138
// / 3.25 rounded to 42 px high, and two rows with one gap: 2 * 42 + 4 = 88. Two columns at 200 px
// give cells of 97.5 px, 21 px high, and three rows: 3 * 21 + 8 = 71.
int PaymentActionBar::gridHeightFor(int width) const {
  const int columns = width >= kThreeColumnWidth ? 3 : 2;
  const double ratio = columns == 3 ? 3.25 : 4.7;
  const double cellWidth =
      (width - (columns - 1) * kPaymentColumnGap) / static_cast<double>(columns);
  // The floor of 1 keeps the cells from getting a zero or negative height when the bar is narrower
  // than its gaps.
  const int cellHeight = static_cast<int>(std::lround(std::max(1.0, cellWidth / ratio)));
  // Rounds up, so a last row that is only partly filled would still be counted.
  const int rows = (kButtonCount + columns - 1) / columns;
  return rows * cellHeight + (rows - 1) * kRowGap;
}

// The helper line and the gap above it take space only while the line is shown; without it the bar
// shrinks to the grid.
int PaymentActionBar::heightForWidth(int width) const {
  int height = gridHeightFor(width);
  if (!m_helper->isHidden()) height += kHelperGap + helperHeightFor(width);
  return height;
}

QSize PaymentActionBar::sizeHint() const { return {424, heightForWidth(424)}; }

QSize PaymentActionBar::minimumSizeHint() const { return {200, heightForWidth(200)}; }

void PaymentActionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeButtons();
}

// Column count, ratio and rounding repeat gridHeightFor(); if one changes alone, the helper line
// overlaps the buttons or drifts away from them.
void PaymentActionBar::placeButtons() {
  const int total = width();
  const int columns = total >= kThreeColumnWidth ? 3 : 2;
  const double ratio = columns == 3 ? 3.25 : 4.7;
  const double cellWidth =
      (total - (columns - 1) * kPaymentColumnGap) / static_cast<double>(columns);
  const int cellHeight = static_cast<int>(std::lround(std::max(1.0, cellWidth / ratio)));
  // The receipt button comes last, so it takes the bottom right cell in both arrangements: row 1,
  // column 2 of three, or row 2, column 1 of two.
  std::array<PaymentButton*, kButtonCount> order{m_methods[0], m_methods[1], m_methods[2],
                                                 m_methods[3], m_methods[4], m_lastReceipt};
  for (int index = 0; index < kButtonCount; ++index) {
    const int row = index / columns;
    const int column = index % columns;
    // Both edges are rounded from the exact position and the width is their difference, so
    // rounding errors do not add up. At 401 px in three columns the cells span 0 to 130, 135 to
    // 266 and 271 to 401: one is a pixel wider, the gaps stay 5 and the last ends at the bar's
    // edge.
    const int left = static_cast<int>(std::lround(column * (cellWidth + kPaymentColumnGap)));
    const int right =
        static_cast<int>(std::lround(column * (cellWidth + kPaymentColumnGap) + cellWidth));
    order[static_cast<std::size_t>(index)]->setGeometry(left, row * (cellHeight + kRowGap),
                                                        right - left, cellHeight);
  }
  const int gridHeight = gridHeightFor(total);
  // Set even while the line is hidden, so it is already in place when it is shown.
  m_helper->setGeometry(0, gridHeight + kHelperGap, total, helperHeightFor(total));
}

// heightForWidth() gives -1 when the row's layout has no height that depends on width; the label's
// own size hint is used then.
int PaymentActionBar::helperHeightFor(int width) const {
  const int wrapped = m_helper->heightForWidth(width);
  return wrapped > 0 ? wrapped : m_helperText->sizeHint().height();
}

}  // namespace velmorant
