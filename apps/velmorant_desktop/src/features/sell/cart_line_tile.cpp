/*
 * Turns a cart line into the tile the cashier sees and sends presses back to the caller. The free
 * functions derive texts, total and stock limit from the line; the tile stores the line and busy
 * flag, and refresh() is the one place that pushes them into the child widgets. A press runs the
 * matching callback with the stored line, and nothing here changes a quantity: the new value has
 * to come back through setLine(). The breakpoint box picks between two layouts that share the same
 * child widgets, so state survives a change of width.
 */
#include "features/sell/cart_line_tile.h"

#include "common/money_formatters.h"
#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/style_sheet_color.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace velmorant {
namespace {

// Floors for the tile's height in the two arrangements; the box's callback in the constructor
// swaps between them.
constexpr int kRowMinHeight = 52;
constexpr int kStackMinHeight = 74;
constexpr int kIconButton = 28;

// The tooltip doubles as the accessible name because the button shows an icon and no text. The
// parent owns the button.
QPushButton* iconButton(const QString& icon, QRgb color, const QString& tooltip, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setIcon(AppIcons::icon(icon, argb(color)));
  button->setIconSize(QSize(18, 18));
  button->setFixedSize(kIconButton, kIconButton);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  // Tab reaches the button, but a mouse press leaves the focus where it was.
  button->setFocusPolicy(Qt::TabFocus);
  // Inside a dialog a push button is auto-default, so Enter could press it; this turns that off.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

bool isNonStockProduct(const Product& product) { return !product.affectsInventory(); }

// The non-stock test comes first, so a service's stock figure is not looked at. With 3 on hand,
// quantity 2 gives false and quantity 3 gives true; a tracked product with 0 on hand is at its
// limit at quantity 0 already.
bool isAtStockLimit(const CartLine& line) {
  return !isNonStockProduct(line.product) && line.quantity >= line.product.stockOnHand;
}

QString cartLineUnitText(const Product& product) {
  return isNonStockProduct(product) ? QStringLiteral("service / non-stock") : product.unitLabel();
}

// Works in double and does no rounding: 3 at 12.50 gives 37.5, which refresh() hands to
// formatMoney().
double cartLineTotal(const CartLine& line) {
  return line.product.unitPrice * static_cast<double>(line.quantity);
}

QString cartLineQuantityText(const CartLine& line) {
  return QString::number(line.quantity) + QLatin1Char(' ') + cartLineUnitText(line.product) +
         QStringLiteral(" x ") + formatMoney(line.product.unitPrice);
}

// Tests the same limit that refresh() uses to disable the plus button, so text and state agree.
// The number shown is the stock, not the quantity: 5 in the cart with 3 on hand still reads "Only
// 3 in stock".
QString cartLineIncreaseTooltip(const CartLine& line) {
  if (isAtStockLimit(line)) {
    return QStringLiteral("Only ") + QString::number(line.product.stockOnHand) +
           QStringLiteral(" in stock");
  }
  if (isNonStockProduct(line.product)) return QStringLiteral("Increase service/non-stock quantity");
  return QStringLiteral("Increase quantity");
}

// ---- CartLineDetails

CartLineDetails::CartLineDetails(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Set quantity"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 3, 4, 3);
  column->setSpacing(1);
  m_name = new ElidedLabel(QString(), AppTypography::style(TypeRole::titleSmall), this);
  // Tight type: "2 service / non-stock x GHS 5.00" has to fit beside the
  // stepper, the total and the remove button.
  m_quantityLine = new ElidedLabel(QString(),
                                   AppTypography::style(TypeRole::bodySmall)
                                       .withSize(11.5)
                                       .withLetterSpacing(0)
                                       .withColor(AppColors::mutedText),
                                   this);
  // The labels lie on top of the button, so they let the mouse through; otherwise they would take
  // the press and the hover cursor area. The ignored width policy keeps a long product name from
  // widening the tile, and the label elides instead.
  for (ElidedLabel* label : {m_name, m_quantityLine}) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(label);
  }
}

// The button's own text stays unset, so the accessible name is put together here, for example
// "Rice, 2 Kg x GHS 12.50".
void CartLineDetails::setTexts(const QString& name, const QString& quantityLine) {
  m_name->setText(name);
  m_quantityLine->setText(quantityLine);
  setAccessibleName(name + QStringLiteral(", ") + quantityLine);
}

QString CartLineDetails::nameText() const { return m_name->text(); }

QString CartLineDetails::quantityLineText() const { return m_quantityLine->text(); }

// The width is a constant, independent of the texts, so changing a name or quantity does not shift
// the row; the height follows the two labels.
QSize CartLineDetails::sizeHint() const { return {160, layout()->sizeHint().height()}; }

QSize CartLineDetails::minimumSizeHint() const { return {40, layout()->minimumSize().height()}; }

// Hover is drawn by paintEvent(), so a change of the flag needs a repaint.
void CartLineDetails::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CartLineDetails::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Draws just the background, as the labels paint the texts. Focus wins over hover, and with
// neither the tile's own panel shows through. The hover flag can outlast a switch to busy, hence
// the extra isEnabled() test.
void CartLineDetails::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (hasFocus()) {
    paintRoundedBox(painter, box, 8, argb(0x14087A3B), argb(AppColors::brandGreen), 1.7);
  } else if (m_hovered && isEnabled()) {
    paintRoundedBox(painter, box, 8, argb(0x0F087A3B));
  }
}

// ---- CartLineTile

QString CartLineTile::panelKeyFor(const QString& id) {
  // The keys are a fixed prefix plus the product id, so "p7" gives "cart-line-tile-panel-p7". They
  // serve as object names for finding a part of one tile among many.
  return QStringLiteral("cart-line-tile-panel-") + id;
}
QString CartLineTile::rowKeyFor(const QString& id) {
  return QStringLiteral("cart-line-tile-row-") + id;
}
QString CartLineTile::stackKeyFor(const QString& id) {
  return QStringLiteral("cart-line-tile-stack-") + id;
}
QString CartLineTile::actionsKeyFor(const QString& id) {
  return QStringLiteral("cart-line-tile-actions-") + id;
}
QString CartLineTile::detailsKeyFor(const QString& id) {
  return QStringLiteral("cart-line-tile-details-") + id;
}
QString CartLineTile::quantityStepperKeyFor(const QString& id) {
  return QStringLiteral("cart-line-tile-quantity-stepper-") + id;
}
QString CartLineTile::totalKeyFor(const QString& id) {
  return QStringLiteral("cart-line-tile-total-") + id;
}
QString CartLineTile::removeButtonKeyFor(const QString& id) {
  return QStringLiteral("cart-line-tile-remove-") + id;
}

// The object names come from the product id given here and setLine() does not renew them, so a
// tile has to stay with one product.
CartLineTile::CartLineTile(const CartLine& line, bool busy, CartLineTileActions actions,
                           QWidget* parent)
    : QWidget(parent), m_line(line), m_busy(busy), m_actions(std::move(actions)) {
  const QString id = line.product.id;
  setObjectName(panelKeyFor(id));
  setAttribute(Qt::WA_StyledBackground, false);
  // Set on the tile, so it reaches the icon buttons below it. Zero padding and minimum height
  // leave the fixed 28 x 28 size to rule; the details are not a QPushButton and are not matched.
  setStyleSheet(QStringLiteral("QPushButton { padding: 0px; min-height: 0px; border-radius: 8px; }"
                               "QPushButton:focus { border: 2px solid %1; }")
                    .arg(styleSheetColor(AppColors::brandGreen)));

  m_details = new CartLineDetails(this);
  m_details->setObjectName(detailsKeyFor(id));

  m_actionsRow = new QWidget(this);
  auto* actionsLayout = new QHBoxLayout(m_actionsRow);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  actionsLayout->setSpacing(4);

  m_stepper = new QWidget(m_actionsRow);
  m_stepper->setObjectName(quantityStepperKeyFor(id));
  auto* stepperLayout = new QHBoxLayout(m_stepper);
  stepperLayout->setContentsMargins(0, 0, 0, 0);
  stepperLayout->setSpacing(0);
  m_decrease = iconButton(QStringLiteral("remove"), AppColors::ink,
                          QStringLiteral("Decrease quantity"), m_stepper);
  m_decrease->setObjectName(QStringLiteral("cart-line-tile-decrease-") + id);
  m_quantity = new QLabel(m_stepper);
  m_quantity->setObjectName(QStringLiteral("cart-line-tile-quantity-") + id);
  m_quantity->setAlignment(Qt::AlignCenter);
  // As wide as a button, so short numbers keep the stepper at 28 + 28 + 28 = 84 and the plus
  // button does not move when the quantity goes from 1 to 2.
  m_quantity->setMinimumWidth(28);
  m_quantity->setFont(AppTypography::font(TypeRole::titleSmall));
  m_increase = iconButton(QStringLiteral("add"), AppColors::ink,
                          QStringLiteral("Increase quantity"), m_stepper);
  m_increase->setObjectName(QStringLiteral("cart-line-tile-increase-") + id);
  stepperLayout->addWidget(m_decrease);
  stepperLayout->addWidget(m_quantity);
  stepperLayout->addWidget(m_increase);

  m_total = new ElidedLabel(QString(), AppTypography::style(TypeRole::titleSmall), m_actionsRow);
  m_total->setObjectName(totalKeyFor(id));
  m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_remove = iconButton(QStringLiteral("delete"), AppColors::dangerRed,
                        QStringLiteral("Remove item"), m_actionsRow);
  m_remove->setObjectName(removeButtonKeyFor(id));
  actionsLayout->addWidget(m_stepper);
  // The total takes the spare width, which in the stacked form pushes the remove button to the
  // right edge.
  actionsLayout->addWidget(m_total, 1);
  actionsLayout->addWidget(m_remove);

  // The callback uses the details, the actions row and the total, so those are created before the
  // box. The outer layout has no margins, so the box's width is the tile's width and the
  // breakpoint needs no correction.
  m_box = new BreakpointBox(
      kOneRowWidth, rowKeyFor(id), stackKeyFor(id),
      [this, id](bool wide) -> QLayout* {
        setMinimumHeight(wide ? kRowMinHeight : kStackMinHeight);
        // The actions key exists in the stacked form alone; in one row the name is cleared, so a
        // lookup by that key finds nothing.
        m_actionsRow->setObjectName(wide ? QString() : actionsKeyFor(id));
        if (wide) {
          // With short numbers the actions row needs 84 + 4 + 76 + 4 + 28 = 196. At a width of
          // 320, less 12 for margins and 6 for spacing, 106 remain for the details.
          m_total->setFixedWidth(kTotalWidth);
          m_actionsRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(6, 4, 6, 4);
          row->setSpacing(6);
          row->addWidget(m_details, 1);
          row->addWidget(m_actionsRow, 0);
          return row;
        }
        // The one-row form fixes both minimum and maximum width, so the maximum must be lifted
        // again or the total would stay at 76 here.
        m_total->setMinimumWidth(kTotalWidth);
        m_total->setMaximumWidth(QWIDGETSIZE_MAX);
        m_actionsRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(6, 4, 6, 6);
        column->setSpacing(2);
        column->addWidget(m_details);
        column->addWidget(m_actionsRow);
        return column;
      },
      this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_box);

  // The handlers read m_line when pressed, so they pass the line from the latest setLine(). An
  // unset callback is skipped, since calling an empty std::function throws.
  connect(m_details, &QAbstractButton::clicked, this, [this] {
    if (!m_busy && m_actions.onEdit) m_actions.onEdit(m_line);
  });
  connect(m_decrease, &QPushButton::clicked, this, [this] {
    if (!m_busy && m_actions.onDecrease) m_actions.onDecrease(m_line);
  });
  connect(m_increase, &QPushButton::clicked, this, [this] {
    if (!m_busy && !isAtStockLimit(m_line) && m_actions.onIncrease) m_actions.onIncrease(m_line);
  });
  connect(m_remove, &QPushButton::clicked, this, [this] {
    if (!m_busy && m_actions.onRemove) m_actions.onRemove(m_line);
  });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Comes last because it writes to all the controls made above.
  refresh();
}

bool CartLineTile::isOneRow() const { return m_box->isWide(); }

QString CartLineTile::quantityText() const { return m_quantity->text(); }

QString CartLineTile::totalText() const { return m_total->text(); }

void CartLineTile::setLine(const CartLine& line, bool busy) {
  if (line == m_line && busy == m_busy) return;
  m_line = line;
  m_busy = busy;
  refresh();
}

// Rewrites texts, tooltip and enabled states from m_line and m_busy together, so both must be
// stored first. The minus button stays enabled at quantity 1; what happens there is up to
// onDecrease.
void CartLineTile::refresh() {
  m_details->setTexts(m_line.product.name, cartLineQuantityText(m_line));
  m_quantity->setText(QString::number(m_line.quantity));
  m_total->setText(formatMoney(cartLineTotal(m_line)));
  m_increase->setToolTip(cartLineIncreaseTooltip(m_line));
  m_increase->setAccessibleName(cartLineIncreaseTooltip(m_line));
  m_details->setEnabled(!m_busy);
  m_decrease->setEnabled(!m_busy);
  m_increase->setEnabled(!m_busy && !isAtStockLimit(m_line));
  m_remove->setEnabled(!m_busy);
}

void CartLineTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 12, argb(AppColors::white), argb(AppColors::line), 1.0);
}

}  // namespace velmorant
