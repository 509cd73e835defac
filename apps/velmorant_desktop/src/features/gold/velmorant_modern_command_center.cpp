/*
 * Turns one set of gold figures into the dashboard of the gold page. buildGoldDashboardBody reads
 * the figures from the controller, plain functions turn them into lists of shapes (texts, tones,
 * icons, targets), and the component builds its widgets from those lists once, in its constructor.
 * Nothing here updates a widget when the figures change, so new figures need a new component. A
 * click travels back the other way: a command card hands its shape to run(), the review chip and
 * some alerts call openProtectionReview(), and these call a callback that leads to the page. The
 * tile grid places its tiles itself, without a layout, and works out its height from its width.
 */
#include "features/gold/velmorant_modern_command_center.h"

#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_history.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "features/gold/gold_record_list.h"
#include "features/gold/gold_trade_openers.h"
#include "features/gold/velmorant_navigation_page.h"
#include "providers/velmorant_controller.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace velmorant {
namespace {

// The gap between tiles in GoldTileGrid and between the alert tiles. The grid takes it out of the
// width before dividing that into columns.
constexpr int kCommandCenterGap = 12;
// The width of a hero button. buildHero also works out the width of the whole button row from it.
constexpr int kHeroButtonWidth = 176;
// Both the width an alert tile asks for and the most it can take, so a tile can become narrower
// than this but not wider.
constexpr int kAlertTileWidth = 360;

// A card holding text that wraps takes the height its width needs (a
// section card alone stops at the height of its size hint).
void followDashboardContentHeight(QWidget* card) {
  // This replaces the card's whole size policy. Preferred in height lets a layout give the card
  // more than its size hint, which wrapped text needs at a narrow width.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  card->setSizePolicy(policy);
}

// The height a tile's layout needs at a width, also when nothing in it
// wraps (the layout then has no height for width of its own).
int layoutHeightForWidth(const QLayout* layout, int width) {
  // A layout without height for width answers -1 when asked for one, and a tile would pass that on
  // as its height. The total size hint stands in for it.
  return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                     : layout->totalSizeHint().height();
}

// Plain digits without grouping, so 1200 reads "1200".
QString number(std::int64_t value) { return QString::number(value); }

// The focus frame of a card the keyboard stands on.
void paintFocusFrame(QPainter& painter, const QRectF& box, double radius) {
  // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the whole stroke
  // inside the box. The painter keeps this pen and the empty brush afterwards, so callers paint
  // the frame last.
  painter.setPen(QPen(argb(AppColors::brandGreen), 2.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
}

// A metric tile: an icon tile, the label, the value in large type, the
// detail in small grey type.
class MetricTile : public QWidget {
 public:
  // The texts are set once from the shape and only the icon name is kept, because paintEvent draws
  // the icon by hand while the labels paint themselves.
  MetricTile(const GoldMetricShape& shape, QWidget* parent = nullptr)
      : QWidget(parent), m_icon(shape.icon) {
    setObjectName(QStringLiteral("goldMetricTile"));
    setAccessibleName(shape.label);
    auto* row = new QHBoxLayout(this);
    // The left margin of 14 is also the x of the painted icon: the icon covers 14 to 54 and the
    // text starts at 14 + 40 + 12 = 66. A change to one of these numbers has to be made in
    // paintEvent too.
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(0);
    // Room for the icon tile painted at the left, and a gap after it.
    row->addSpacing(40 + 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_label = new ElidedLabel(
        shape.label,
        AppTypography::style(TypeRole::labelMedium).withColor(AppColors::strongSecondaryText),
        this);
    m_value = new ElidedLabel(shape.value, AppTypography::style(TypeRole::headlineSmall), this);
    m_value->setObjectName(QStringLiteral("goldMetricValue"));
    m_detail = new ElidedLabel(
        shape.detail, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText),
        this);
    m_detail->setObjectName(QStringLiteral("goldMetricDetail"));
    column->addWidget(m_label);
    column->addWidget(m_value);
    column->addWidget(m_detail);
    row->addLayout(column, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is moved in by half a pixel so that a one-pixel border centred on its edge is not
    // cut off at the widget's rim.
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                    argb(AppColors::white), argb(AppColors::line));
    paintIconTile(painter, QRectF(14, 16, 40, 40), 10, argb(AppColors::tintGreen),
                  argb(AppColors::faintLine), m_icon, 22, argb(AppColors::deepGreen));
  }

 private:
  QString m_icon;
  ElidedLabel* m_label;
  ElidedLabel* m_value;
  ElidedLabel* m_detail;
};

// A button of the dashboard's own look that Enter runs as Space does.
class EnterClickButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // A push button's own answer to Enter depends on it being a default or auto-default button, and
  // the classes below switch auto-default off. Enter is therefore handled here, and other keys,
  // Space among them, go to the base class.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // The event is accepted before the click because a click can lead to a page change that
      // takes this button away. After click() neither the event nor the button is touched.
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// An alert: the tone's background, its icon in the tone's text colour, the
// title above the message.
// An alert that leads somewhere is a button (the keyboard stops on it,
// Enter or Space runs it); the others take neither focus nor clicks.
class AlertTile : public EnterClickButton {
 public:
  // The button's own text and icon stay empty: the labels and paintEvent show the content. The
  // name and description for assistive tools therefore have to be set by hand.
  AlertTile(const GoldAlertShape& shape, bool actionable, QWidget* parent = nullptr)
      : EnterClickButton(parent), m_shape(shape) {
    setObjectName(QStringLiteral("goldAlertTile"));
    setAccessibleName(shape.title);
    setAccessibleDescription(shape.message);
    setMaximumWidth(kAlertTileWidth);
    setFlat(true);
    // In a dialog an auto-default button can become the one that Enter presses from elsewhere.
    // Here Enter should run the tile only while the tile has the focus.
    setAutoDefault(false);
    // A push button normally has a fixed height. The message can wrap, so the tile must be allowed
    // to grow taller.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (actionable) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
    } else {
      setFocusPolicy(Qt::NoFocus);
      // The tile lets the mouse through instead of being disabled, so its labels keep their normal
      // look.
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    // Room for the icon that paintEvent draws from x 12 to 34. With the left margin the text
    // starts at 12 + 32 = 44.
    row->addSpacing(22 + 10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new ElidedLabel(shape.title, AppTypography::style(TypeRole::titleSmall), this);
    title->setMaxLines(2);
    auto* message = new ElidedLabel(
        shape.message,
        AppTypography::style(TypeRole::bodySmall).withColor(AppColors::strongSecondaryText), this);
    message->setMaxLines(0);
    // The labels cover most of the tile. Letting the mouse through them makes a press or hover
    // over the text count for the tile itself.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    message->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    column->addWidget(message);
    row->addLayout(column, 1);
  }

  const GoldAlertShape& shape() const { return m_shape; }
  // The size hints of a push button come from its own text and icon, which are empty here, so this
  // class takes its sizes from the layout.
  QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }

  // The height is measured at the width asked for, so a long message gives a taller hint and not a
  // wider one.
  QSize sizeHint() const override {
    return {kAlertTileWidth, heightForWidth(kAlertTileWidth)};
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layoutHeightForWidth(layout(), width); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StatusPalette& palette = StatusPalette::of(m_shape.tone);
    QColor border = argb(palette.border);
    // Only the border is made translucent. The background and the icon keep the full colours of
    // the palette.
    border.setAlphaF(kBannerBorderOpacity);
    paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                    argb(palette.background), border);
    AppIcons::paint(painter, QRectF(12, 12, 22, 22), m_shape.icon, argb(palette.foreground));
    // Painted last so that it lies on top of the background. Its radius of 12 is the one the box
    // has.
    if (hasFocus()) paintFocusFrame(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
  }

 private:
  GoldAlertShape m_shape;
};

// A status chip that is a button: the badge, and a focus frame round it
// while the keyboard stands on it (Enter or Space runs it).
class StatusChipButton : public EnterClickButton {
 public:
  // The badge moves into this button's layout and becomes its child, so it must not be placed in
  // another row as well. Its label serves as the accessible name because the button has no text of
  // its own.
  explicit StatusChipButton(StatusBadge* badge, QWidget* parent = nullptr)
      : EnterClickButton(parent) {
    setAccessibleName(badge->label());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The margin of 2 is the room for the focus frame, a stroke 2 wide along the rim. With less,
    // the badge would cover part of the frame.
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(badge);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // The policy is fixed in both directions, so these hints decide the chip's real size: the badge
  // plus the margin of 2 on each side.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }

 protected:
  // The base class is not called, so without focus only the badge shows. The radius of half the
  // height gives the frame round ends.
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocusFrame(painter, QRectF(rect()), height() / 2.0);
  }
};

// A command card. Primary: a tinted card with a large icon tile, the title
// in large type, the detail on at most two lines and a full-width raised
// button. Normal: a white tile with the icon, the title, the detail on one
// line and a chevron; the whole tile is the button. Either way the card is
// one stop of the keyboard (Enter or Space runs it).
class CommandCard : public EnterClickButton {
 public:
  // Builds one of two layouts by prominence. Both leave a blank strip on the left for the icon,
  // which paintEvent draws, so the spacings here and the rectangles there have to change together.
  CommandCard(const GoldCommandShape& shape, QWidget* parent = nullptr)
      : EnterClickButton(parent), m_shape(shape) {
    setObjectName(shape.objectName);
    setAccessibleName(shape.title);
    setAccessibleDescription(shape.detail);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setFlat(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const bool primary = shape.prominence == GoldCommandProminence::primary;
    auto* column = new QVBoxLayout(this);
    if (primary) {
      column->setContentsMargins(16, 16, 16, 16);
      column->setSpacing(10);
      auto* heading = new QHBoxLayout;
      heading->setSpacing(0);
      // The large icon covers x 16 to 64. The text starts at 16 + 48 + 14 = 78.
      heading->addSpacing(48 + 14);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      m_title = new ElidedLabel(shape.title, AppTypography::style(TypeRole::titleLarge), this);
      m_detail = new ElidedLabel(
          shape.detail,
          AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText),
          this);
      m_detail->setMaxLines(2);
      texts->addWidget(m_title);
      texts->addWidget(m_detail);
      heading->addLayout(texts, 1);
      column->addLayout(heading);
      // The card is the keyboard's stop; the button shows the action and
      // answers the mouse.
      m_action = makeButton(ButtonVariant::filled, shape.actionLabel, shape.icon, this);
      m_action->setObjectName(shape.objectName + QStringLiteral("Action"));
      // Without this, Tab would stop twice on a primary card, once on the card and once on its
      // button, for the same action.
      m_action->setFocusPolicy(Qt::NoFocus);
      m_action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      // The inner button passes its click on to the card. Mouse and keyboard so end in the card's
      // own clicked signal, which is the one buildCommand connects.
      connect(m_action, &QPushButton::clicked, this, [this] { click(); });
      column->addWidget(m_action);
    } else {
      column->setContentsMargins(14, 12, 14, 12);
      column->setSpacing(0);
      auto* row = new QHBoxLayout;
      row->setSpacing(0);
      // The small icon covers x 14 to 50. The text starts at 14 + 36 + 12 = 62.
      row->addSpacing(36 + 12);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      m_title = new ElidedLabel(shape.title, AppTypography::style(TypeRole::titleSmall), this);
      m_detail = new ElidedLabel(
          shape.detail, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText),
          this);
      m_detail->setMaxLines(1);
      texts->addWidget(m_title);
      texts->addWidget(m_detail);
      row->addLayout(texts, 1);
      // Room for the chevron, painted from width - 34 to width - 14. The text ends at width - 14 -
      // 28 = width - 42, which leaves 8 pixels before the chevron.
      row->addSpacing(28);
      column->addLayout(row);
    }
    m_title->setObjectName(QStringLiteral("goldCommandTitle"));
    m_detail->setObjectName(QStringLiteral("goldCommandDetail"));
    // Presses and hovering over the texts go to the card. The action button of a primary card
    // keeps its own mouse handling and forwards the click instead.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  const GoldCommandShape& shape() const { return m_shape; }
  // Null for a normal card, which has no inner button.
  QPushButton* actionButton() const { return m_action; }

  // GoldTileGrid does not use this hint: it asks heightForWidth at its own tile width. The hint
  // counts only where the card stands in an ordinary layout.
  QSize sizeHint() const override { return {240, heightForWidth(240)}; }
  QSize minimumSizeHint() const override { return {120, heightForWidth(240)}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layoutHeightForWidth(layout(), width); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool primary = m_shape.prominence == GoldCommandProminence::primary;
    // Read by the normal card only. isDown() keeps the tint while Space is held, when the mouse
    // may be elsewhere.
    const bool hovered = underMouse() || isDown();
    if (primary) {
      paintRoundedBox(painter, box, 16, argb(AppColors::tintGreen),
                      argb(AppColors::highlightedCardBorder));
      paintIconTile(painter, QRectF(16, 16, 48, 48), 12, argb(AppColors::softGreen),
                    argb(AppColors::highlightedCardBorder), m_shape.icon, 28,
                    argb(AppColors::deepGreen));
    } else {
      paintRoundedBox(painter, box, 14,
                      hovered ? argb(AppColors::tintGreen) : argb(AppColors::white),
                      argb(AppColors::line));
      // The grid stretches a tile to the height of its row, so the icon and the chevron are
      // centred on the real height and not at a fixed y. A primary card keeps its icon at the top,
      // beside the heading.
      const double middle = height() / 2.0;
      paintIconTile(painter, QRectF(14, middle - 18, 36, 36), 10, argb(AppColors::tintGreen),
                    argb(AppColors::faintLine), m_shape.icon, 20, argb(AppColors::deepGreen));
      AppIcons::paint(painter, QRectF(width() - 34, middle - 10, 20, 20),
                      QStringLiteral("chevron_right"), argb(AppColors::mutedText));
    }
    // The radius has to match the box painted above, 16 or 14, or the frame would leave the card's
    // corners.
    if (hasFocus()) paintFocusFrame(painter, box, primary ? 16 : 14);
  }

 private:
  GoldCommandShape m_shape;
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_detail = nullptr;
  // Stays null on a normal card; the two labels are set in both branches of the constructor.
  QPushButton* m_action = nullptr;
};

}  // namespace

// ---- What the dashboard shows --------------------------------------------------------

GoldDashboardBadgeShape goldDashboardTradeBadge(const VelmorantDashboardTodayTotalsSnapshot& today) {
  // Trades are buys plus sales. Account movements are not counted in the text but are enough for
  // the success tone: 0 buys, 0 sales and 2 movements give "0 trade(s) today" in success.
  const std::int64_t trades = today.buyingCount() + today.sellingCount();
  if (trades > 0 || today.accountMovementCount() > 0) {
    return {number(trades) + QStringLiteral(" trade(s) today"), StatusTone::success,
            QStringLiteral("check_circle")};
  }
  return {QStringLiteral("No trade recorded today"), StatusTone::info, QStringLiteral("info")};
}

// One condition is enough for the warning: a single queued change, alert or review, or a backup
// status other than exactly "OK". An empty status or "ok" in small letters counts as not ready.
GoldDashboardBadgeShape goldDashboardProtectionBadge(
    const VelmorantDashboardProtectionSnapshot& protection) {
  if (protection.queuedCount() > 0 || protection.alertCount() > 0 ||
      protection.reviewRequiredCount() > 0 ||
      protection.documentsBackupStatus() != QStringLiteral("OK")) {
    return {QStringLiteral("Review protection"), StatusTone::warning, QStringLiteral("warning")};
  }
  return {QStringLiteral("Protected"), StatusTone::success, QStringLiteral("verified_user")};
}

// Four badges in a fixed order. The component takes the last one for its review chip, so a new
// badge has to go before "Review", or the chip would open the review from the wrong badge.
QList<GoldDashboardBadgeShape> goldDashboardStatusStrip(const GoldDashboardFigures& figures) {
  const VelmorantDashboardTodayTotalsSnapshot& today = figures.todayTotals;
  const VelmorantDashboardProtectionSnapshot& protection = figures.protection;
  const bool backupOk = protection.documentsBackupStatus() == QStringLiteral("OK");
  // Alerts and required reviews are added up: 2 alerts and 1 review read "Review 3". The alert
  // list treats the two apart and shows only the first kind that is present.
  const std::int64_t review = protection.alertCount() + protection.reviewRequiredCount();
  return {
      {QStringLiteral("Today ") + number(today.buyingCount() + today.sellingCount()) +
           QStringLiteral(" trade(s)"),
       today.hasTodayActivity() ? StatusTone::success : StatusTone::info, QStringLiteral("calendar")},
      {backupOk ? QStringLiteral("Backup ready") : QStringLiteral("Backup review"),
       backupOk ? StatusTone::success : StatusTone::warning, QStringLiteral("backup")},
      {QStringLiteral("Queued ") + number(protection.queuedCount()),
       protection.queuedCount() != 0 ? StatusTone::info : StatusTone::success,
       QStringLiteral("cloud_queue")},
      {QStringLiteral("Review ") + number(review),
       protection.alertCount() != 0 || protection.reviewRequiredCount() != 0 ? StatusTone::warning
                                                                              : StatusTone::success,
       QStringLiteral("rule_folder")},
  };
}

QList<GoldMetricShape> goldDashboardMetrics(const GoldDashboardFigures& figures) {
  const VelmorantDashboardTodayTotalsSnapshot& today = figures.todayTotals;
  const QString dot = QStringLiteral(" \u2022 ");
  const QString grams = QStringLiteral(" g");
  return {
      {QStringLiteral("Bought today"), number(today.buyingCount()),
       today.buyingAmountTotalText() + dot + today.buyingGrossWeightGramsText() + grams,
       QStringLiteral("scale")},
      {QStringLiteral("Sold today"), number(today.sellingCount()),
       today.sellingAmountTotalText() + dot + today.sellingGrossWeightGramsText() + grams,
       QStringLiteral("storefront")},
      {QStringLiteral("Gold balance"), figures.exposure.netGoldWeightGramsText() + grams,
       QStringLiteral("Net gold from recorded trades"), QStringLiteral("inventory")},
      {QStringLiteral("Cash balance"), figures.exposure.cashBalanceText(),
       QStringLiteral("Cash in minus cash out"), QStringLiteral("account_balance_wallet")},
  };
}

// Builds between one and three alerts. The first group gives at most one, then the backup and the
// gold balance are checked on their own, and the "No urgent alerts" entry comes in only when none
// of these applied. The list is therefore not empty for the card that shows it.
QList<GoldAlertShape> goldDashboardAlerts(const GoldDashboardFigures& figures) {
  const VelmorantDashboardProtectionSnapshot& protection = figures.protection;
  QList<GoldAlertShape> alerts;
  // The three online states are tried by rank: alerts, then reviews, then queued work. With 2
  // alerts, 5 reviews and 1 queued change only "2 online item(s)" is shown, while the status strip
  // reads "Review 7". The closing true marks the alert as one that opens the protection review.
  if (protection.alertCount() >= 1) {
    alerts.append({QStringLiteral("Online backup needs attention"),
                   number(protection.alertCount()) +
                       QStringLiteral(" online item(s) need review. Local trading can continue."),
                   StatusTone::warning, QStringLiteral("cloud_off"), true});
  } else if (protection.reviewRequiredCount() >= 1) {
    alerts.append({QStringLiteral("Manager review needed"),
                   number(protection.reviewRequiredCount()) +
                       QStringLiteral(" online item(s) need manager review."),
                   StatusTone::warning, QStringLiteral("rule_folder"), true});
  } else if (protection.queuedCount() >= 1) {
    alerts.append({QStringLiteral("Offline work waiting"),
                   number(protection.queuedCount()) +
                       QStringLiteral(" change(s) are stored safely and waiting online."),
                   StatusTone::info, QStringLiteral("cloud_queue"), true});
  }
  // This alert and the next two leave out the last value of the shape, the flag that would make
  // their tile a button.
  if (protection.documentsBackupStatus() != QStringLiteral("OK")) {
    alerts.append({QStringLiteral("Backup needs review"),
                   QStringLiteral("Documents backup is not marked ready. Review backup before "
                                  "closing the shop day."),
                   StatusTone::warning, QStringLiteral("backup")});
  }
  // Compares the number and not its display text. A balance of exactly 0 raises no alert.
  if (figures.exposure.netGoldWeightGrams() < 0) {
    alerts.append({QStringLiteral("Gold balance is negative"),
                   QStringLiteral("Recorded selling is higher than recorded buying. Review stock "
                                  "and transaction history."),
                   StatusTone::warning, QStringLiteral("trending_down")});
  }
  if (alerts.isEmpty()) {
    alerts.append({QStringLiteral("No urgent alerts"),
                   QStringLiteral("No urgent shop issue is visible."), StatusTone::success,
                   QStringLiteral("check_circle")});
  }
  return alerts;
}

// The tab is -1 because these targets do not use it; run() reads the tab only for the tab target.
// Both commands are primary, which is what makes buildSection choose the two-column rule for this
// grid. The last text is the object name that command() searches for.
QList<GoldCommandShape> goldDailyTradeCommands() {
  return {
      {QStringLiteral("Buy Gold"), QStringLiteral("Record gold received from a customer."),
       QStringLiteral("scale"), QStringLiteral("Start buying"), GoldCommandProminence::primary,
       GoldCommandTarget::startBuying, -1, QStringLiteral("dashboardStartBuyingCommand")},
      {QStringLiteral("Sell Gold"), QStringLiteral("Record gold sold and check stock impact."),
       QStringLiteral("storefront"), QStringLiteral("Start selling"),
       GoldCommandProminence::primary, GoldCommandTarget::startSelling, -1,
       QStringLiteral("dashboardStartSellingCommand")},
  };
}

// The counts come from the figures, so they follow whatever search text those were gathered with.
// The first seven entries select a tab and the last two open something else.
QList<GoldCommandShape> goldWorkAreaCommands(const GoldDashboardFigures& figures) {
  // Fills in what the tab commands share. The action label stays empty because only a primary card
  // has a button to show it.
  const auto toTab = [](const QString& title, const QString& detail, const QString& icon, int tab,
                        const QString& name) {
    return GoldCommandShape{title, detail, icon, {}, GoldCommandProminence::normal,
                           GoldCommandTarget::tab, tab, name};
  };
  // The order is the order on screen, filled row by row. The nine entries make rows of 4, 4 and 1
  // in four columns, and three full rows in three columns.
  return {
      toTab(QStringLiteral("Customer directory"),
            number(figures.customerCount) + QStringLiteral(" saved customer(s)"),
            QStringLiteral("group"), 3, QStringLiteral("dashboardCustomerDirectoryCommand")),
      toTab(QStringLiteral("Supplier directory"),
            number(figures.supplierCount) + QStringLiteral(" saved supplier(s)"),
            QStringLiteral("store_mall_directory"), 4,
            QStringLiteral("dashboardSupplierDirectoryCommand")),
      toTab(QStringLiteral("Payment control"),
            number(figures.moneyMovementCount) + QStringLiteral(" money movement(s)"),
            QStringLiteral("account_balance_wallet"), 5,
            QStringLiteral("dashboardPaymentControlCommand")),
      toTab(QStringLiteral("Expense register"),
            number(figures.expenseCount) + QStringLiteral(" expense(s)"),
            QStringLiteral("request_quote"), 6, QStringLiteral("dashboardExpenseRegisterCommand")),
      toTab(QStringLiteral("Capital control"),
            number(figures.capitalMovementCount) + QStringLiteral(" capital movement(s)"),
            QStringLiteral("savings"), 7, QStringLiteral("dashboardCapitalControlCommand")),
      toTab(QStringLiteral("Transaction history"),
            number(figures.transactionCount) + QStringLiteral(" transaction(s)"),
            QStringLiteral("manage_search"), 8,
            QStringLiteral("dashboardTransactionHistoryCommand")),
      toTab(QStringLiteral("Report center"), QStringLiteral("Open closing reports."),
            QStringLiteral("description"), 9, QStringLiteral("dashboardReportCenterCommand")),
      {QStringLiteral("Price reference"), QStringLiteral("Check gold price reference."),
       QStringLiteral("trending_up"), {}, GoldCommandProminence::normal,
       GoldCommandTarget::openPriceReference, -1, QStringLiteral("dashboardPriceReferenceCommand")},
      {QStringLiteral("Backup / Sync"), figures.protection.backupHeadline(),
       QStringLiteral("cloud_upload"), {}, GoldCommandProminence::normal,
       GoldCommandTarget::openProtection, -1, QStringLiteral("dashboardSyncBackupCommand")},
  };
}

// The width is that of the grid itself, not of the window, and the limits are inclusive: 1040
// gives 4 columns, 1039 gives 2 and 759 gives 1. There is no step with 3, so the four metric tiles
// fill their rows at every width.
int goldMetricGridColumns(int width) {
  if (width >= 1040) return 4;
  if (width >= 760) return 2;
  return 1;
}

// Primary cards stop at two columns however wide the grid is. At 720 a primary grid has 2 columns
// and a grid with a normal card has 3; from 1040 the second has 4.
int goldCommandGridColumns(int width, bool allPrimary) {
  if (allPrimary) return width >= 720 ? 2 : 1;
  if (width >= 1040) return 4;
  if (width >= 720) return 3;
  return 1;
}

// ---- Tile grid -------------------------------------------------------------------------

GoldTileGrid::GoldTileGrid(std::function<int(int)> columnsForWidth, const QList<QWidget*>& tiles,
                           QWidget* parent)
    : QWidget(parent), m_columnsForWidth(std::move(columnsForWidth)), m_tiles(tiles) {
  setObjectName(QStringLiteral("goldTileGrid"));
  // The grid becomes the owner of the tiles, which are made without a parent. This has to happen
  // before the grid is shown, since a child added to a visible parent stays hidden until it is
  // shown itself. The grid keeps plain pointers, so a tile must not be deleted while the grid is
  // in use.
  for (QWidget* tile : m_tiles) tile->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Goes through the rows once and returns the height they need; only with apply does it also move
// the tiles. Measuring and placing share this code so that the two cannot disagree. At width 1000
// in 2 columns a tile is (1000 - 12) / 2 = 494 wide and the second one starts at x 506.
int GoldTileGrid::arrange(int width, bool apply) {
  // At least one column, also when no function was given. Zero would divide by zero on the next
  // line and keep the row loop from moving on.
  const int columns = std::max(1, m_columnsForWidth ? m_columnsForWidth(width) : 1);
  // The division rounds down, so a few pixels can stay free at the right: 1041 in 4 columns gives
  // (1041 - 36) / 4 = 251 and leaves 1. The lower limit of 1 keeps the width positive when the
  // grid is narrower than its gaps.
  const int tileWidth = std::max(1, (width - (columns - 1) * kCommandCenterGap) / columns);
  int y = 0;
  for (int start = 0; start < m_tiles.size(); start += columns) {
    int rowHeight = 0;
    for (int i = start; i < std::min<int>(start + columns, m_tiles.size()); ++i) {
      QWidget* tile = m_tiles.at(i);
      // Tiles with wrapping text have to be measured at the real tile width. For the others the
      // hint is enough, and heightForWidth could answer -1.
      const int height = tile->hasHeightForWidth() ? tile->heightForWidth(tileWidth)
                                                   : tile->sizeHint().height();
      // The tallest tile sets the height of the row. It is known only after the whole row has been
      // measured, which is why placing needs a second loop.
      rowHeight = std::max(rowHeight, height);
    }
    if (apply) {
      for (int i = start; i < std::min<int>(start + columns, m_tiles.size()); ++i) {
        const int column = i - start;
        m_tiles.at(i)->setGeometry(column * (tileWidth + kCommandCenterGap), y, tileWidth,
                                   rowHeight);
      }
    }
    y += rowHeight + kCommandCenterGap;
  }
  // Written only when the tiles are really moved, so a question from a layout about some other
  // width does not change the recorded column count.
  if (apply) m_columns = columns;
  // Takes off the gap added after the last row: two rows of 72 bring y to 168 and the result is
  // 156. An empty grid answers 0 rather than -12.
  return m_tiles.isEmpty() ? 0 : y - kCommandCenterGap;
}

// The cast is allowed because arrange() without apply changes no member and moves no tile. That
// has to stay so, since layouts may call this often and at widths the grid will not get.
int GoldTileGrid::heightForWidth(int width) const {
  return const_cast<GoldTileGrid*>(this)->arrange(width, false);
}

// At 480 both column rules in use here give one column, so the hint is the height of the tiles
// stacked on one another.
QSize GoldTileGrid::sizeHint() const { return {480, heightForWidth(480)}; }

// Lets the surrounding layout make the grid as narrow as it likes, so that it can drop to fewer
// columns. The height is protected by the minimum set in resizeEvent.
QSize GoldTileGrid::minimumSizeHint() const { return {0, 0}; }

// Places the tiles for the new width and then makes the height they need the grid's minimum, so
// that the parent cannot squeeze the rows. The minimum also falls again when a wider grid needs
// fewer rows.
void GoldTileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(width(), true);
  const int height = heightForWidth(width());
  // The needed height depends on the width alone. The resize that a new minimum causes gives the
  // same value again, and nothing more is written.
  if (minimumHeight() != height) setMinimumHeight(height);
}

// ---- The component -------------------------------------------------------------------

VelmorantModernCommandCenter::VelmorantModernCommandCenter(const GoldDashboardFigures& figures,
                                                           GoldDashboardCallbacks callbacks,
                                                           QWidget* parent)
    : QWidget(parent), m_figures(figures), m_callbacks(std::move(callbacks)) {
  // The figures and callbacks are already stored at this point, and the build methods below read
  // them from the members. The order of the addWidget calls is the order on the page: hero, status
  // strip, metrics, alerts with daily trade, other work areas.
  setObjectName(QStringLiteral("velmorantModernCommandCenter"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  column->addWidget(buildHero());

  QList<QWidget*> strip;
  // m_strip keeps the four badges themselves, while the local list holds the widgets that go into
  // the row. The two differ in the last place once the chip is made.
  for (const GoldDashboardBadgeShape& shape : goldDashboardStatusStrip(m_figures)) {
    auto* badge = new StatusBadge(shape.label, shape.tone, shape.icon);
    m_strip << badge;
    strip << badge;
  }
  // The review chip (the last) leads to the review of what it counts.
  m_reviewChip = new StatusChipButton(m_strip.last());
  m_reviewChip->setObjectName(QStringLiteral("goldDashboardReviewChip"));
  // The chip answers at a count of 0 too; only a missing callback makes the click do nothing.
  connect(m_reviewChip, &QPushButton::clicked, this, [this] { openProtectionReview(); });
  // The badge now sits inside the chip, so the chip takes its place in the row. Left in the list,
  // the badge would be pulled out of the chip again when the row is laid out.
  strip.last() = m_reviewChip;
  QWidget* stripRow = goldBadgeRow(strip, this);
  stripRow->setObjectName(QString::fromLatin1(kStatusStripKey));
  column->addWidget(stripRow);

  QList<QWidget*> metrics;
  for (const GoldMetricShape& shape : goldDashboardMetrics(m_figures)) metrics << new MetricTile(shape);
  m_metrics = new GoldTileGrid(goldMetricGridColumns, metrics, this);
  // Replaces the general name that the grid's constructor has set. The other two grids get their
  // own names at the end of this constructor.
  m_metrics->setObjectName(QStringLiteral("goldDashboardMetricGrid"));
  column->addWidget(m_metrics);

  // Both cards are made before the box, because its function only arranges them. It returns a new
  // layout for the arrangement asked for and works with the same two cards in either case.
  QWidget* alerts = buildAlerts();
  QWidget* daily = buildSection(QStringLiteral("Start daily trade"),
                                QStringLiteral("Use these two actions for buying and selling gold."),
                                goldDailyTradeCommands(), &m_dailyGrid);
  m_workGrid = new BreakpointBox(
      kGoldDashboardWorkGridBreakpoint, QStringLiteral("gold_dashboard_work_grid_side_by_side"),
      QStringLiteral("gold_dashboard_work_grid_stacked"),
      [alerts, daily](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(16);
          // Aligned to the top, the cards keep their own heights side by side. Without the
          // alignment the shorter one would be stretched to the height of the other.
          row->addWidget(alerts, 1, Qt::AlignTop);
          row->addWidget(daily, 1, Qt::AlignTop);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        stack->addWidget(alerts);
        stack->addWidget(daily);
        return stack;
      },
      this);
  column->addWidget(m_workGrid);

  column->addWidget(buildSection(
      QStringLiteral("Open another work area"),
      QStringLiteral("Jump to records, people, reports, protection or settings work."),
      goldWorkAreaCommands(m_figures), &m_workAreaGrid));
  // The grids exist only after the two buildSection calls have filled these pointers, so the names
  // cannot be set earlier.
  m_dailyGrid->setObjectName(QStringLiteral("goldDashboardDailyTradeGrid"));
  m_workAreaGrid->setObjectName(QStringLiteral("goldDashboardWorkAreaGrid"));
}

// Makes the text block, the divider and the button strip as children of one content widget and
// leaves their arrangement to the function given to the box. The returned box is also kept in
// m_hero, which heroInOneRow() asks. The order of steps matters: contents, then the box, then
// style sheets and measuring.
QWidget* VelmorantModernCommandCenter::buildHero() {
  // The card takes its content while that is still empty, and no part of
  // the content is styled or measured before the box below has taken the
  // card: every move of a styled widget styles its whole tree again.
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("goldDashboardHeroContent"));
  auto* card = new SectionCard(inner, {.title = {}, .subtitle = {}, .highlighted = true});
  card->setObjectName(QStringLiteral("goldDashboardHero"));
  followDashboardContentHeight(card);

  // The text block: an icon tile, the title, the text, the two badges.
  auto* text = new QWidget(inner);
  auto* textRow = new QHBoxLayout(text);
  textRow->setContentsMargins(0, 0, 0, 0);
  textRow->setSpacing(14);
  auto* tile = new QLabel(text);
  {
    // The picture is made in device pixels so that it stays sharp: at a ratio of 2 it has 104 x
    // 104 pixels and is shown as 52 x 52. The ratio is read once, when the hero is built.
    QPixmap picture(QSize(52, 52) * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIconTile(painter, QRectF(0, 0, 52, 52), 14, argb(AppColors::white),
                  argb(AppColors::highlightedCardBorder), QStringLiteral("calendar"), 28,
                  argb(AppColors::deepGreen));
    // Painting has to be finished before the picture is shared with the label, since a pixmap
    // should not be copied while a painter is still active on it.
    painter.end();
    tile->setPixmap(picture);
  }
  tile->setFixedSize(52, 52);
  textRow->addWidget(tile, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new ElidedLabel(QStringLiteral("Today's gold trading"),
                                AppTypography::style(TypeRole::headlineSmall), text);
  title->setObjectName(QStringLiteral("goldDashboardHeroTitle"));
  auto* message = new ElidedLabel(
      QStringLiteral("Start buying or selling, then review records and reports before closing."),
      AppTypography::style(TypeRole::bodyMedium).withColor(AppColors::strongSecondaryText), text);
  message->setMaxLines(0);
  texts->addWidget(title);
  texts->addWidget(message);
  const GoldDashboardBadgeShape trade = goldDashboardTradeBadge(m_figures.todayTotals);
  const GoldDashboardBadgeShape protection = goldDashboardProtectionBadge(m_figures.protection);
  // The order counts: the names below and the badge row take place 0 as the trade badge and place
  // 1 as the protection badge.
  m_heroBadges << new StatusBadge(trade.label, trade.tone, trade.icon)
               << new StatusBadge(protection.label, protection.tone, protection.icon);
  m_heroBadges.at(0)->setObjectName(QStringLiteral("goldDashboardTradeBadge"));
  m_heroBadges.at(1)->setObjectName(QStringLiteral("goldDashboardProtectionBadge"));
  texts->addSpacing(4);
  texts->addWidget(goldBadgeRow({m_heroBadges.at(0), m_heroBadges.at(1)}, text));
  textRow->addLayout(texts, 1);

  auto* divider = new QFrame(inner);
  divider->setObjectName(QStringLiteral("goldDashboardHeroDivider"));
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedWidth(1);

  // The two buttons, in a row that scrolls sideways when it does not fit.
  auto* slide = new QScrollArea(inner);
  auto* buttons = new QWidget(slide);
  buttons->setObjectName(QStringLiteral("goldDashboardHeroButtons"));
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(10);
  m_heroBuy = makeButton(ButtonVariant::filled, QStringLiteral("Buy Gold"),
                         QStringLiteral("scale"), buttons);
  m_heroBuy->setObjectName(QStringLiteral("dashboardHeroBuyButton"));
  m_heroSell = makeButton(ButtonVariant::outlined, QStringLiteral("Sell Gold"),
                          QStringLiteral("storefront"), buttons);
  m_heroSell->setObjectName(QStringLiteral("dashboardHeroSellButton"));
  // The equal fixed widths are what the row width further down relies on.
  for (QPushButton* button : {m_heroBuy, m_heroSell}) {
    button->setFixedWidth(kHeroButtonWidth);
    button->setAutoDefault(false);
    buttonRow->addWidget(button);
  }
  buttonRow->addStretch(1);
  // A callback may be left unset; the click then does nothing. The same test stands before the
  // other callbacks.
  connect(m_heroBuy, &QPushButton::clicked, this, [this] {
    if (m_callbacks.startBuying) m_callbacks.startBuying();
  });
  connect(m_heroSell, &QPushButton::clicked, this, [this] {
    if (m_callbacks.startSelling) m_callbacks.startSelling();
  });
  slide->setObjectName(QStringLiteral("goldDashboardHeroButtonSlide"));
  slide->setFrameShape(QFrame::NoFrame);
  // The row of buttons grows with the area but not below its minimum width, set further down. When
  // the area is narrower than that, the row scrolls instead of squeezing the buttons.
  slide->setWidgetResizable(true);
  slide->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  slide->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  slide->setFocusPolicy(Qt::NoFocus);
  slide->viewport()->setAutoFillBackground(false);
  slide->setWidget(buttons);
  // Has to come after setWidget(), which turns the background filling of the inner widget on.
  // Together with the line for the viewport it lets the tint of the card show through.
  buttons->setAutoFillBackground(false);
  // Two buttons and the spacing of the row between them: 2 * 176 + 10 = 362. The 10 has to follow
  // buttonRow's spacing.
  const int buttonsWidth = 2 * kHeroButtonWidth + 10;
  buttons->setMinimumWidth(buttonsWidth);

  // The box follows the dashboard's width and arranges the card's inside.
  m_hero = new BreakpointBox(
      kGoldDashboardHeroBreakpoint, QStringLiteral("gold_dashboard_hero_row"),
      QStringLiteral("gold_dashboard_hero_stacked"),
      [card, inner, text, divider, slide, buttonsWidth](bool wide) -> QLayout* {
        // A widget can hold only one layout and would refuse the second. Deleting the old one
        // leaves the text, the divider and the strip alive, as they belong to the content widget.
        // On the first call there is no layout and the delete does nothing.
        delete inner->layout();
        if (wide) {
          auto* row = new QHBoxLayout(inner);
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(20);
          row->addWidget(text, 1, Qt::AlignVCenter);
          row->addWidget(divider);
          // Fixes both the minimum and the maximum width at 362, so in one row the buttons show in
          // full and the text takes the rest.
          slide->setFixedWidth(buttonsWidth);
          row->addWidget(slide, 0, Qt::AlignVCenter);
          divider->show();
        } else {
          auto* stack = new QVBoxLayout(inner);
          stack->setContentsMargins(0, 0, 0, 0);
          stack->setSpacing(14);
          stack->addWidget(text);
          // Undoes both limits that the wide arrangement may have set. Otherwise the strip would
          // stay 362 wide and could not shrink and scroll in a narrow hero.
          slide->setMinimumWidth(0);
          slide->setMaximumWidth(QWIDGETSIZE_MAX);
          stack->addWidget(slide);
          // The divider is not part of the stacked layout, so it would stay where it last stood if
          // it were left visible.
          divider->hide();
        }
        auto* outer = new QVBoxLayout;
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(card);
        return outer;
      },
      this);
  // The style sheets come only now, after the box has taken the card, for the reason given at the
  // top of this method.
  divider->setStyleSheet(QStringLiteral("background: #CBEFDC; border: none;"));
  slide->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  // The size hint of the button is measured this late on purpose, since asking for it also applies
  // its style. The fixed height keeps the scroll area from claiming its own, taller default.
  slide->setFixedHeight(m_heroBuy->sizeHint().height() + 14);
  return m_hero;
}

// Makes one tile for each alert in a flow that wraps. The list holds at least one entry, so the
// card always has something to show.
QWidget* VelmorantModernCommandCenter::buildAlerts() {
  auto* body = new QWidget;
  auto* flow = new FlowLayout(kCommandCenterGap, kCommandCenterGap, body);
  for (const GoldAlertShape& shape : goldDashboardAlerts(m_figures)) {
    auto* tile = new AlertTile(shape, shape.opensProtectionReview, body);
    // The same flag decides both whether the tile can be clicked and whether it is connected, so
    // no tile looks like a button without acting as one.
    if (shape.opensProtectionReview) {
      connect(tile, &QPushButton::clicked, this, [this] { openProtectionReview(); });
    }
    m_alertTiles << tile;
    flow->addWidget(tile);
  }
  m_alertsBackup = makeButton(ButtonVariant::outlined, QStringLiteral("Backup"),
                              QStringLiteral("backup"));
  m_alertsBackup->setObjectName(QStringLiteral("dashboardAlertsBackupButton"));
  m_alertsBackup->setAutoDefault(false);
  // Opens the protection page as a whole, unlike the alert tiles, which lead to the review.
  connect(m_alertsBackup, &QPushButton::clicked, this, [this] {
    if (m_callbacks.openProtection) m_callbacks.openProtection();
  });
  auto* card = new SectionCard(
      body,
      {.title = QStringLiteral("Attention"),
       .subtitle = QStringLiteral("Only business items that need operator action appear here."),
       .trailing = m_alertsBackup});
  card->setObjectName(QStringLiteral("goldDashboardAlerts"));
  followDashboardContentHeight(card);
  m_alerts = card;
  return card;
}

// Builds the cards, their grid and the section card round it. The grid is handed back through the
// last argument, which must not be null, because the caller needs it for its object name while the
// card goes into the layout.
QWidget* VelmorantModernCommandCenter::buildSection(const QString& title, const QString& subtitle,
                                                    const QList<GoldCommandShape>& commands,
                                                    GoldTileGrid** grid) {
  QList<QWidget*> cards;
  bool allPrimary = true;
  for (const GoldCommandShape& shape : commands) {
    cards << buildCommand(shape);
    // One normal command is enough to switch the section to the column rule for small tiles.
    allPrimary = allPrimary && shape.prominence == GoldCommandProminence::primary;
  }
  *grid = new GoldTileGrid(
      [allPrimary](int width) { return goldCommandGridColumns(width, allPrimary); }, cards);
  auto* card = new SectionCard(*grid, {.title = title, .subtitle = subtitle});
  card->setObjectName(QStringLiteral("goldDashboardSection"));
  followDashboardContentHeight(card);
  card->setAccessibleName(title);
  return card;
}

// The card is also added to m_commands, where command() finds it by its object name.
QPushButton* VelmorantModernCommandCenter::buildCommand(const GoldCommandShape& shape) {
  auto* card = new CommandCard(shape);
  m_commands << card;
  // The shape is captured by value. The reference points into a list that is gone once the section
  // has been built, long before the first click.
  connect(card, &QPushButton::clicked, this, [this, shape] { run(shape); });
  return card;
}

// Turns the target of a command into the matching callback. A target without a case here does
// nothing.
void VelmorantModernCommandCenter::run(const GoldCommandShape& shape) const {
  // Nothing of this widget is touched after the call: the page may be on
  // its way out.
  switch (shape.target) {
    // The only target that reads the tab; the other commands carry -1 there.
    case GoldCommandTarget::tab:
      if (m_callbacks.selectTab) m_callbacks.selectTab(shape.tab);
      return;
    case GoldCommandTarget::startBuying:
      if (m_callbacks.startBuying) m_callbacks.startBuying();
      return;
    case GoldCommandTarget::startSelling:
      if (m_callbacks.startSelling) m_callbacks.startSelling();
      return;
    case GoldCommandTarget::openProtection:
      if (m_callbacks.openProtection) m_callbacks.openProtection();
      return;
    case GoldCommandTarget::openPriceReference:
      if (m_callbacks.openPriceReference) m_callbacks.openPriceReference();
      return;
  }
}

// Shared by the review chip and the alert tiles that can be clicked.
void VelmorantModernCommandCenter::openProtectionReview() const {
  // As run(): nothing of this widget is touched after the call.
  if (m_callbacks.openProtectionReview) m_callbacks.openProtectionReview();
}

// Tells which arrangement the box has at the moment, so the answer can change when the dashboard
// is resized.
bool VelmorantModernCommandCenter::heroInOneRow() const { return m_hero->isWide(); }

bool VelmorantModernCommandCenter::workGridSideBySide() const { return m_workGrid->isWide(); }

// Searches the cards of both sections by the object name from their shape and returns null for an
// unknown name, so callers have to check.
QPushButton* VelmorantModernCommandCenter::command(const QString& objectName) const {
  for (QPushButton* card : m_commands) {
    if (card->objectName() == objectName) return card;
  }
  return nullptr;
}

// ---- The dashboard tab ---------------------------------------------------------------

QWidget* buildGoldDashboardBody(GoldTabContext& context) {
  // The figures are read once for this component. The six counts follow the search text of their
  // own areas, so with a customer search open the directory card counts only the customers found.
  // The three snapshots at the end take no search text.
  VelmorantController& controller = context.controller();
  // The callbacks below capture this pointer by value and not the context, whose reference might
  // not last until a click. The page has to outlive the component.
  VelmorantNavigationPage* page = &context.page();
  // Designated initialisers must follow the order in which the struct declares its fields, so a
  // new figure goes in at its declared place.
  GoldDashboardFigures figures{
      .customerCount = static_cast<std::int64_t>(
          controller.findGoldCustomerMasters(context.searchText(GoldSearchArea::customer)).size()),
      .supplierCount = static_cast<std::int64_t>(
          controller.findGoldSupplierMasters(context.searchText(GoldSearchArea::supplier)).size()),
      // The finds' sizes, counted without reading their records.
      .moneyMovementCount =
          controller.countGoldAccountMovementFinds(context.searchText(GoldSearchArea::paymentDebit)),
      .expenseCount = controller.countGoldExpenseFinds(context.searchText(GoldSearchArea::expense)),
      .capitalMovementCount =
          controller.countGoldCapitalMovementFinds(context.searchText(GoldSearchArea::capital)),
      .transactionCount =
          controller
              .buildGoldTransactionHistoryPage(
                  context.searchText(GoldSearchArea::transactionHistory))
              .totalCount,
      .exposure = controller.goldDashboardExposureSnapshot(),
      .protection = controller.goldDashboardProtectionSnapshot(),
      .todayTotals = controller.goldDashboardTodayTotalsSnapshot()};
  // The new component gets the body host as its parent, which then owns it. The number given to
  // selectTab comes unchanged from goldWorkAreaCommands, so the tab numbers there have to match
  // those of the page.
  return new VelmorantModernCommandCenter(
      figures, {.startBuying = [page] { openGoldBuyingDialog(*page); },
                .startSelling = [page] { openGoldSellingDialog(*page); },
                .openProtection = [page] { page->openProtection(); },
                .openProtectionReview = [page] { page->openProtectionReview(); },
                .openPriceReference = [page] { page->openWorldPriceUtilityDialog(); },
                .selectTab = [page](int tab) { page->selectVelmorantTab(tab); }},
      context.bodyHost());
}

}  // namespace velmorant
