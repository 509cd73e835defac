/*
 * Keeps the sale column of the sell screen in step with one snapshot of values and one set of
 * callbacks. setValues stores the snapshot in m_values, and refresh pushes it out: syncTiles first
 * matches the line tiles to the cart, then the labels, buttons, status chip and payment bar are
 * set from the same snapshot. Clicks only run host callbacks, so the display moves on when the
 * host calls setValues again. Body height follows a separate path: showing the panel, changing its
 * parent or resizing its window leads to fitBody, which fixes the height or frees it.
 */
#include "features/sell/current_sale_panel.h"

#include "common/money_formatters.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/scale_down_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/app_buttons.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/icon_tile.h"
#include "features/common/style_sheet_color.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <set>

namespace velmorant {
namespace {

constexpr int kPanelPadding = 12;
constexpr int kTileGap = 4;
constexpr double kPanelRadius = 16;
// These three feed fitBody when the height is unbounded. A window 700 high gives 700 - 208 = 492;
// one 500 high gives 292, raised to 340; one 900 high gives 692, cut to 560. The minimum must stay
// at or below the maximum, as std::clamp requires.
constexpr int kFallbackReserve = 208;
constexpr int kFallbackMinHeight = 340;
constexpr int kFallbackMaxHeight = 560;

QPushButton* actionButton(const QString& text, const QString& icon, const QString& key) {
  QPushButton* button = makeButton(ButtonVariant::outlined, text, icon);
  button->setObjectName(key);
  button->setFocusPolicy(Qt::TabFocus);
  // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
  // press it. Turning that off matters if the panel is ever hosted in a dialog.
  button->setAutoDefault(false);
  button->setStyleSheet(QStringLiteral("QPushButton { padding: 7px 12px; min-height: 18px; }"
                                       "QPushButton:focus { border: 2px solid %1; }")
                            .arg(styleSheetColor(AppColors::brandGreen)));
  return button;
}

// One figure of the totals: its label over its value.
QWidget* totalCell(ElidedLabel* label, ElidedLabel* value, const QString& key) {
  // The cell starts without a parent. Its layout adopts both labels here, and the cell itself gets
  // a parent once it is placed in a layout of the totals box.
  auto* cell = new QWidget;
  cell->setObjectName(key);
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(label);
  column->addWidget(value);
  return cell;
}

}  // namespace

// Sums into 64 bits and gives 0 for an empty cart. Two lines with quantities 2 and 3 give 5.
std::int64_t cartItemCount(const std::vector<CartLine>& lines) {
  std::int64_t count = 0;
  for (const CartLine& line : lines) count += line.quantity;
  return count;
}

QString cartItemCountText(std::int64_t count) {
  // Only exactly 1 takes the singular, so an empty cart reads "0 items".
  return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString currentSaleOperatorLine(const QString& cashierLabel, const QString& sessionLabel) {
  return cashierLabel + QStringLiteral(" - ") + sessionLabel;
}

// Formats the four amounts as they are passed and does no arithmetic between them, so the total
// due is not checked against the subtotal, discount and tax.
CurrentSaleTotalsTexts currentSaleTotalsTexts(double subtotal, double discount, double tax,
                                              double totalDue) {
  CurrentSaleTotalsTexts texts;
  texts.subtotal = formatMoney(subtotal);
  // A tax that is not a number is not above 0.
  if (tax > 0) {
    texts.adjustmentLabel = QStringLiteral("Disc/tax");
    // The minus sign is put in front of the discount whatever its value, so the discount is
    // expected as a positive amount to take off. This text uses moneyAmountText for both parts,
    // while the discount-only case below uses formatMoney like the other figures.
    texts.adjustment = QStringLiteral("-") + moneyAmountText(discount) + QStringLiteral(" +") +
                       moneyAmountText(tax);
  } else {
    texts.adjustmentLabel = QStringLiteral("Discount");
    texts.adjustment = formatMoney(discount);
  }
  texts.totalDue = formatMoney(totalDue);
  return texts;
}

// ---- CartEmptyNote

CartEmptyNote::CartEmptyNote(QWidget* parent) : QWidget(parent) {
  // Both forms are built once, here, and resizeEvent decides which of them is visible. They are
  // direct children without a layout on the note itself, so their geometry is set by hand as well.
  setObjectName(QStringLiteral("current-sale-empty-state"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  const QString titleText = QStringLiteral("Cart is waiting for the first item");
  const QString messageText =
      QStringLiteral("Next: scan a barcode or search product to add the first item.");

  m_full = new QWidget(this);
  auto* column = new QVBoxLayout(m_full);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  // This stretch and its twin at the end share the spare height, which keeps the icon and texts
  // centred vertically.
  column->addStretch(1);
  IconTileLook look;
  look.size = 48;
  look.radius = 14;
  look.fill = AppColors::softGreen;
  look.iconSize = 26;
  look.iconColor = AppColors::deepGreen;
  column->addWidget(new IconTile(QStringLiteral("shopping_cart"), look, m_full), 0,
                    Qt::AlignHCenter);
  column->addSpacing(4);
  m_title = new ElidedLabel(titleText, AppTypography::style(TypeRole::titleSmall), m_full);
  m_title->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_title);
  m_message = new ElidedLabel(
      messageText, AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText),
      m_full);
  m_message->setMaxLines(2);
  m_message->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_message);
  column->addStretch(1);

  auto* compact = new QWidget;
  auto* row = new QHBoxLayout(compact);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(8);
  IconTileLook small;
  small.size = 26;
  small.radius = 8;
  small.fill = AppColors::softGreen;
  small.iconSize = 16;
  small.iconColor = AppColors::deepGreen;
  row->addWidget(new IconTile(QStringLiteral("shopping_cart"), small, compact), 0,
                 Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  // These labels are created without a parent; adding this column to the compact form's row below
  // hands them to that widget. No member points to them, as their texts are the same as those of
  // the full form.
  texts->addWidget(new ElidedLabel(titleText, AppTypography::style(TypeRole::labelMedium)));
  texts->addWidget(new ElidedLabel(
      messageText, AppTypography::style(TypeRole::labelSmall).withColor(AppColors::mutedText)));
  row->addLayout(texts);
  m_compactForm = new ScaleDownBox(compact, Qt::AlignLeft | Qt::AlignVCenter, this);
  m_compactForm->setObjectName(QStringLiteral("current-sale-empty-state-compact"));
  // Matches the initial m_compact of false until the first resize event picks a form.
  m_compactForm->hide();
}

QString CartEmptyNote::titleText() const { return m_title->text(); }

QString CartEmptyNote::messageText() const { return m_message->text(); }

// The preferred size comes from the full form even while the compact one is showing. Otherwise the
// note would ask for less room once it had shrunk and have no reason to grow back.
QSize CartEmptyNote::sizeHint() const { return m_full->sizeHint(); }

// Only the compact form's height is demanded and no width at all, so a layout may squeeze the note
// below what the full form needs; that is what makes the switch in resizeEvent reachable.
QSize CartEmptyNote::minimumSizeHint() const { return {0, m_compactForm->sizeHint().height()}; }

void CartEmptyNote::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The limit itself belongs to the full form: a height of 70 shows it, 69 shows the compact one.
  m_compact = height() < CurrentSalePanel::kCompactNoteHeight;
  m_full->setVisible(!m_compact);
  m_compactForm->setVisible(m_compact);
  // Both forms get the whole area, the hidden one too, so whichever is shown next already has the
  // right geometry.
  m_full->setGeometry(rect());
  m_compactForm->setGeometry(rect());
}

// ---- CartStatusChip

CartStatusChip::CartStatusChip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("current-sale-status-chip"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Fills text, icon and tone through the same path as later changes, so the chip never paints
  // with an empty text.
  setReady(false);
}

void CartStatusChip::setReady(bool ready) {
  m_text = ready ? QStringLiteral("Ready for payment")
                 : QStringLiteral("Payment stays disabled until an item is in the cart.");
  m_icon = ready ? QStringLiteral("check_circle") : QStringLiteral("lock");
  m_tone = ready ? StatusTone::success : StatusTone::neutral;
  // The accessible name carries the full sentence, even where shownText has to cut it.
  setAccessibleName(m_text);
  update();
}

QString CartStatusChip::shownText() const {
  const QFontMetrics metrics(AppTypography::font(TypeRole::labelMedium));
  // The subtracted widths are the left padding, the icon, the gap after it and the right padding,
  // 48 in all. A chip 300 wide leaves 252 for the text. Below 48 the result would be negative, so
  // it is held at 0. paintEvent uses the same numbers, and the two must change together.
  return metrics.elidedText(m_text, Qt::ElideRight, std::max(0, width() - 12 - 16 - 8 - 12));
}

QSize CartStatusChip::sizeHint() const { return {300, 30}; }

QSize CartStatusChip::minimumSizeHint() const { return {60, 30}; }

void CartStatusChip::paintEvent(QPaintEvent*) {
  const StatusPalette& palette = StatusPalette::of(m_tone);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = argb(palette.background);
  // The background's own alpha is scaled by 0.82, so a fill that is already translucent gets
  // lighter still, while the border's alpha below is replaced outright.
  fill.setAlphaF(fill.alphaF() * 0.82f);
  QColor border = argb(palette.accent);
  border.setAlphaF(0.22f);
  // Half a pixel is taken off each side so that a border one pixel wide falls on whole pixels and
  // is not cut at the edge. At a height of 30 the box is 29 high, and half of that as radius gives
  // fully round ends.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintRoundedBox(painter, box, box.height() / 2, fill, border, 1.0);
  const QColor ink = argb(palette.foreground);
  AppIcons::paint(painter, QRectF(12, (height() - 16) / 2.0, 16, 16), m_icon, ink);
  painter.setPen(ink);
  painter.setFont(AppTypography::font(TypeRole::labelMedium));
  // The text starts at 36, which is 12 + 16 + 8, and is 48 narrower than the chip, which leaves 12
  // free at the right.
  painter.drawText(QRect(36, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shownText());
}

// ---- CurrentSalePanel

CurrentSalePanel::CurrentSalePanel(CurrentSalePanelActions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("current-sale-panel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
  outer->setSpacing(10);

  // Header: icon, title and operator line, and the item count pill.
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  IconTileLook look;
  look.size = 38;
  look.radius = 11;
  look.fill = AppColors::tintGreen;
  look.iconSize = 22;
  look.iconColor = AppColors::deepGreen;
  header->addWidget(new IconTile(QStringLiteral("point_of_sale"), look, this), 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* title =
      new ElidedLabel(QStringLiteral("Current sale"), AppTypography::style(TypeRole::titleMedium));
  title->setObjectName(QStringLiteral("current-sale-title"));
  titles->addWidget(title);
  m_operatorLine = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText));
  m_operatorLine->setObjectName(QStringLiteral("current-sale-operator-line"));
  // An ignored width keeps a long cashier or session name from widening the panel; the label takes
  // what the header leaves it and shortens the text.
  m_operatorLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  titles->addWidget(m_operatorLine);
  header->addLayout(titles, 1);
  m_itemCount = new QLabel(this);
  m_itemCount->setObjectName(QStringLiteral("current-sale-item-count"));
  m_itemCount->setFont(AppTypography::font(TypeRole::labelMedium));
  m_itemCount->setStyleSheet(
      QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px;"
                     " padding: 0px 10px; }")
          .arg(styleSheetColor(AppColors::softGreen), styleSheetColor(AppColors::deepGreen)));
  m_itemCount->setFixedHeight(24);
  header->addWidget(m_itemCount, 0, Qt::AlignVCenter);
  outer->addLayout(header);

  m_body = new QWidget(this);
  m_body->setObjectName(QStringLiteral("current-sale-body"));
  auto* body = new QVBoxLayout(m_body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  outer->addWidget(m_body, 1);

  // Quick sale and clear cart.
  m_quickSale = actionButton(QStringLiteral("Quick sale"), QStringLiteral("add_box"),
                             QStringLiteral("current-sale-quick-sale-button"));
  m_clearCart = actionButton(QStringLiteral("Clear cart"), QStringLiteral("clear_all"),
                             QStringLiteral("current-sale-clear-cart-button"));
  m_actionRow = new BreakpointBox(
      kActionRowWidth, QStringLiteral("current-sale-action-row"),
      QStringLiteral("current-sale-action-stack"),
      [this](bool wide) -> QLayout* {
        QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                  : static_cast<QBoxLayout*>(new QVBoxLayout);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(m_quickSale, 1);
        layout->addWidget(m_clearCart, 1);
        return layout;
      },
      m_body);
  body->addWidget(m_actionRow);
  connect(m_quickSale, &QPushButton::clicked, this, [this] {
    // Busy is tested again at the moment of the click and not left to the enabled state alone.
    // Without a quick-sale action the click does nothing.
    if (!m_values.busy && m_actions.onQuickSale) m_actions.onQuickSale();
  });
  connect(m_clearCart, &QPushButton::clicked, this, [this] {
    // canClearCart also tests that the callback is set, so the call can't reach an empty
    // std::function, which would throw.
    if (canClearCart()) m_actions.onClearCart();
  });

  // The lines, or the note while there are none.
  m_linesArea = new QScrollArea(m_body);
  m_linesArea->setObjectName(QStringLiteral("current-sale-lines"));
  m_linesArea->setFrameShape(QFrame::NoFrame);
  // Makes the host follow the viewport's width. With the horizontal bar switched off, tiles have
  // to fit that width, as there is no way to scroll sideways.
  m_linesArea->setWidgetResizable(true);
  m_linesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_linesArea->setFocusPolicy(Qt::NoFocus);
  m_linesArea->viewport()->setAutoFillBackground(false);
  m_linesHost = new QWidget;
  m_linesLayout = new QVBoxLayout(m_linesHost);
  m_linesLayout->setContentsMargins(0, 0, 0, 0);
  m_linesLayout->setSpacing(kTileGap);
  // The stretch stays the last item and pushes the tiles to the top when there are few. syncTiles
  // inserts tiles in front of it, which lets a tile's layout index equal its line's index in the
  // cart.
  m_linesLayout->addStretch(1);
  // QScrollArea::setWidget turns on autoFillBackground for the widget it is given, so the call
  // that turns it off has to come after this one.
  m_linesArea->setWidget(m_linesHost);
  // The area fills its content by default; the panel's card shows through.
  m_linesHost->setAutoFillBackground(false);
  body->addWidget(m_linesArea, 1);
  // The note and the lines area both have stretch 1 and refresh shows one of them at a time, so
  // the shown one takes all the height left between the buttons and the chip.
  m_emptyNote = new CartEmptyNote(m_body);
  body->addWidget(m_emptyNote, 1);

  m_statusChip = new CartStatusChip(m_body);
  body->addWidget(m_statusChip);

  // Totals.
  const TypeStyle captionStyle =
      AppTypography::style(TypeRole::labelSmall).withColor(AppColors::mutedText);
  auto* subtotalLabel = new ElidedLabel(QStringLiteral("Subtotal"), captionStyle);
  m_subtotal = new ElidedLabel(QString(), AppTypography::style(TypeRole::titleSmall));
  m_subtotal->setObjectName(QStringLiteral("current-sale-subtotal-value"));
  m_adjustmentLabel = new ElidedLabel(QString(), captionStyle);
  m_adjustmentLabel->setObjectName(QStringLiteral("current-sale-adjustment-label"));
  m_adjustment = new ElidedLabel(QString(), AppTypography::style(TypeRole::titleSmall));
  m_adjustment->setObjectName(QStringLiteral("current-sale-adjustment-value"));
  QWidget* subtotalCell =
      totalCell(subtotalLabel, m_subtotal, QStringLiteral("current-sale-subtotal"));
  QWidget* adjustmentCell =
      totalCell(m_adjustmentLabel, m_adjustment, QStringLiteral("current-sale-adjustment"));
  m_totalDueLabel =
      new ElidedLabel(QStringLiteral("Total due"), AppTypography::style(TypeRole::labelLarge));
  m_totalDueLabel->setObjectName(QStringLiteral("current-sale-total-due-label"));
  m_totalDue = new ElidedLabel(
      QString(), AppTypography::style(TypeRole::headlineSmall).withColor(AppColors::deepGreen));
  m_totalDue->setObjectName(QStringLiteral("current-sale-total-due-value"));
  m_totalDue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QWidget* cell : {subtotalCell, adjustmentCell}) {
    cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    cell->setMinimumWidth(84);
  }
  m_totals = new BreakpointBox(
      kTotalsRowWidth, QStringLiteral("current-sale-totals-row"),
      QStringLiteral("current-sale-totals-stack"),
      [=, this](bool wide) -> QLayout* {
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(12, 8, 12, 8);
          row->setSpacing(14);
          row->addWidget(subtotalCell);
          row->addWidget(adjustmentCell);
          row->addStretch(1);
          row->addWidget(m_totalDueLabel, 0, Qt::AlignVCenter);
          row->addWidget(m_totalDue, 0, Qt::AlignVCenter);
          return row;
        }
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(4);
        auto* figures = new QHBoxLayout;
        figures->setSpacing(14);
        figures->addWidget(subtotalCell);
        figures->addWidget(adjustmentCell);
        figures->addStretch(1);
        auto* due = new QHBoxLayout;
        due->setSpacing(8);
        due->addWidget(m_totalDueLabel, 0, Qt::AlignVCenter);
        due->addStretch(1);
        due->addWidget(m_totalDue, 0, Qt::AlignVCenter);
        column->addLayout(figures);
        column->addLayout(due);
        return column;
      },
      m_body);
  // A plain QWidget subclass does not draw a style sheet background without this attribute.
  m_totals->setAttribute(Qt::WA_StyledBackground, true);
  // Qt style sheets write the namespace separator "::" as "--". Naming the type confines the fill
  // and the rounding to the box, so the cells and labels inside are not styled too.
  m_totals->setStyleSheet(QStringLiteral("velmorant--BreakpointBox { background: %1;"
                                         " border-radius: 12px; }")
                              .arg(styleSheetColor(AppColors::tintGreen)));
  body->addWidget(m_totals);

  // The payment buttons.
  m_paymentBar = new PaymentActionBar(m_actions.payments, m_body);
  body->addWidget(m_paymentBar);

  QWidget::setTabOrder(m_quickSale, m_clearCart);
  // Has to be the last step: refresh and syncTiles use the labels, the chip, the payment bar and
  // the lines layout without null checks.
  refresh();
}

CurrentSalePanel::~CurrentSalePanel() = default;

std::int64_t CurrentSalePanel::itemCount() const { return cartItemCount(m_values.lines); }

bool CurrentSalePanel::canClearCart() const {
  return !m_values.busy && !m_values.lines.empty() && static_cast<bool>(m_actions.onClearCart);
}

bool CurrentSalePanel::canCheckout() const { return !m_values.busy && !m_values.lines.empty(); }

// Reads the layout and not m_tiles, because the map is sorted by product id while the layout holds
// cart order. The closing stretch has no widget, so the cast gives null and it is skipped.
std::vector<CartLineTile*> CurrentSalePanel::tiles() const {
  std::vector<CartLineTile*> ordered;
  for (int index = 0; index < m_linesLayout->count(); ++index) {
    if (auto* tile = qobject_cast<CartLineTile*>(m_linesLayout->itemAt(index)->widget())) {
      ordered.push_back(tile);
    }
  }
  return ordered;
}

CartLineTile* CurrentSalePanel::tileFor(const QString& productId) const {
  // Looks up with find because operator[] would add a null entry for an unknown id, which
  // syncTiles would later treat as a tile to remove.
  const auto found = m_tiles.find(productId);
  return found == m_tiles.end() ? nullptr : found->second;
}

QString CurrentSalePanel::operatorLineText() const { return m_operatorLine->text(); }
QString CurrentSalePanel::itemCountLabel() const { return m_itemCount->text(); }
QString CurrentSalePanel::statusChipText() const { return m_statusChip->text(); }
StatusTone CurrentSalePanel::statusChipTone() const { return m_statusChip->tone(); }
QString CurrentSalePanel::subtotalText() const { return m_subtotal->text(); }
QString CurrentSalePanel::adjustmentLabelText() const { return m_adjustmentLabel->text(); }
QString CurrentSalePanel::adjustmentText() const { return m_adjustment->text(); }
QString CurrentSalePanel::totalDueText() const { return m_totalDue->text(); }

void CurrentSalePanel::setValues(const CurrentSalePanelValues& values) {
  // Takes a whole snapshot with no comparison to the old one, so a field the host leaves at its
  // default is shown as that default and does not keep its earlier value.
  m_values = values;
  refresh();
}

// Brings the tiles in line with m_values.lines in three passes: update or create and position,
// drop what is no longer in the cart, then chain the tab order. At the end it may schedule a
// scroll.
void CurrentSalePanel::syncTiles() {
  const CartLineTileActions tileActions{.onEdit = m_actions.onEditQuantity,
                                        .onDecrease = m_actions.onDecrease,
                                        .onIncrease = m_actions.onIncrease,
                                        .onRemove = m_actions.onRemove};
  std::set<QString> kept;
  CartLineTile* added = nullptr;
  for (std::size_t index = 0; index < m_values.lines.size(); ++index) {
    const CartLine& line = m_values.lines[index];
    kept.insert(line.product.id);
    CartLineTile* tile = tileFor(line.product.id);
    if (tile == nullptr) {
      tile = new CartLineTile(line, m_values.busy, tileActions, m_linesHost);
      m_tiles[line.product.id] = tile;
      added = tile;
    } else {
      tile->setLine(line, m_values.busy);
    }
    const int position = static_cast<int>(index);
    // Stale tiles are still in the layout at this point and get pushed back. With tiles A, B, C
    // and a cart of B, C, tile B moves to 0, giving B, A, C, then C moves to 1, giving B, C, A,
    // and A is dropped below. A new tile has index -1, so it is always inserted.
    if (m_linesLayout->indexOf(tile) != position) {
      m_linesLayout->removeWidget(tile);
      m_linesLayout->insertWidget(position, tile);
    }
  }
  for (auto it = m_tiles.begin(); it != m_tiles.end();) {
    if (kept.contains(it->first)) {
      ++it;
      continue;
    }
    // Its own button may be the one that removed the line: let it finish.
    CartLineTile* gone = it->second;
    // Leaves the layout and the map at once, though the object lives until control returns to the
    // event loop. If the same product comes back before then, it gets a new tile and not the dying
    // one.
    m_linesLayout->removeWidget(gone);
    gone->hide();
    gone->deleteLater();
    it = m_tiles.erase(it);
  }

  // Tab runs down the panel: the cart actions, each line's controls in cart
  // order, then the payment buttons.
  QWidget* previous = m_clearCart;
  // Each control is linked to the one before it, so the chain must be built in order and again
  // after every sync, as tiles may have come, gone or moved. With an empty cart, "Clear cart"
  // leads straight to the cash button.
  for (CartLineTile* tile : tiles()) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{tile->details(), tile->decreaseButton(),
                                         tile->increaseButton(), tile->removeButton()}) {
      QWidget::setTabOrder(previous, control);
      previous = control;
    }
  }
  QWidget::setTabOrder(previous, m_paymentBar->button(PaymentMethod::cash));

  // The line a scan or tap just added or raised comes into view.
  CartLineTile* shown = added;
  if (m_values.cue.type == CashierSellFlowCueType::itemAdded && m_values.cue.productId) {
    // The cue takes precedence over a newly created tile, which covers raising the quantity of a
    // line that already has one. If the cue's product has no tile, the last one created in this
    // pass is kept.
    if (CartLineTile* touched = tileFor(*m_values.cue.productId)) shown = touched;
  }
  if (shown != nullptr) {
    QPointer<CartLineTile> target(shown);
    QPointer<QScrollArea> area(m_linesArea);
    // Waits for the event loop because a tile just inserted has no final geometry yet, and refresh
    // sets the area's visibility only after this method. The tile may be deleted in the meantime,
    // hence the guarded pointers; with this as context the timer does nothing once the panel is
    // gone.
    QTimer::singleShot(0, this, [target, area] {
      if (target && area) area->ensureWidgetVisible(target, 0, 0);
    });
  }
}

void CurrentSalePanel::refresh() {
  // Runs first so that the tiles already match the lines when the area is shown.
  syncTiles();
  const bool empty = m_values.lines.empty();
  m_linesArea->setVisible(!empty);
  m_emptyNote->setVisible(empty);

  m_operatorLine->setText(currentSaleOperatorLine(m_values.cashierLabel, m_values.sessionLabel));
  m_itemCount->setText(cartItemCountText(itemCount()));
  m_quickSale->setEnabled(!m_values.busy);
  m_clearCart->setEnabled(canClearCart());
  // The chip depends only on whether there are lines. While busy with a filled cart it still says
  // ready, though canCheckout is false.
  m_statusChip->setReady(!empty);

  const CurrentSaleTotalsTexts totals =
      currentSaleTotalsTexts(m_values.subtotal, m_values.discount, m_values.tax, m_values.totalDue);
  m_subtotal->setText(totals.subtotal);
  m_adjustmentLabel->setText(totals.adjustmentLabel);
  m_adjustment->setText(totals.adjustment);
  m_totalDue->setText(totals.totalDue);

  m_paymentBar->setState({.canCheckout = canCheckout(),
                          .busy = m_values.busy,
                          .cue = m_values.cue,
                          .enabledMethods = m_values.enabledPaymentMethods,
                          .otherLabel = m_values.otherMethodLabel,
                          .hasLatestSale = m_values.hasLatestSale});
}

// Walks up through all ancestors, not just the parent. A scroll area with its vertical bar
// switched off does not count, and the search goes on above it. The panel's own lines area is a
// descendant and is never met.
bool CurrentSalePanel::heightUnbounded() const {
  for (const QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
    if (const auto* area = qobject_cast<const QScrollArea*>(above)) {
      if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return true;
    }
  }
  return false;
}

void CurrentSalePanel::fitBody() {
  QWidget* top = window();
  if (top != m_watchedWindow) {
    // Moves the filter when the panel ends up in another window, so that resizes of the old one no
    // longer reach it. The pointer is guarded and turns null if that window was destroyed.
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top != nullptr && top != this) top->installEventFilter(this);
  }
  if (heightUnbounded()) {
    const int height =
        std::clamp(top->height() - kFallbackReserve, kFallbackMinHeight, kFallbackMaxHeight);
    m_body->setObjectName(QStringLiteral("current-sale-compact-body-fallback"));
    // Fixing the height sets both the minimum and the maximum, which is why the branch below has
    // to release both.
    m_body->setFixedHeight(height);
  } else if (m_body->objectName() != QLatin1String("current-sale-body")) {
    m_body->setObjectName(QStringLiteral("current-sale-body"));
    m_body->setMinimumHeight(0);
    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

void CurrentSalePanel::showEvent(QShowEvent* event) {
  // Fitted before the base handler, when the panel already sits under its ancestors; at
  // construction it may not have been placed yet.
  fitBody();
  QWidget::showEvent(event);
}

bool CurrentSalePanel::event(QEvent* event) {
  // A hidden panel needs no fitting here, as showEvent does it when the panel appears.
  if (event->type() == QEvent::ParentChange && isVisible()) fitBody();
  return QWidget::event(event);
}

bool CurrentSalePanel::eventFilter(QObject* watched, QEvent* event) {
  // The result goes to the base class and the resize is not consumed, so the window still handles
  // it.
  if (watched == m_watchedWindow && event->type() == QEvent::Resize) fitBody();
  return QWidget::eventFilter(watched, event);
}

void CurrentSalePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Draws the card behind everything else, so the children on top show it only where they leave
  // their own background unfilled.
  paintRoundedBox(painter, QRectF(rect()), kPanelRadius, argb(AppColors::cardSurface),
                  argb(AppColors::line), 1.0);
}

}  // namespace velmorant
