#pragma once

#include "core_domain/sales/payment_method.h"
#include "design_system/foundation/status_palette.h"
#include "features/sell/cart_line_tile.h"
#include "features/sell/payment_action_bar.h"
#include "sales/cart.h"
#include "sales/cashier_sell_flow_cue.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmorant {

class BreakpointBox;
class CartEmptyNote;
class CartStatusChip;
class ElidedLabel;
class ScaleDownBox;

// What the current sale panel shows, read by its host from the controller
// on every notification.
struct CurrentSalePanelValues {
  std::vector<CartLine> lines{};                           // Cart::lines, in cart order
  double subtotal = 0;                                     // Cart::subtotal
  double discount = 0;                                     // currentSaleDiscountAmount
  double tax = 0;                                          // currentSaleTaxAmount
  double totalDue = 0;                                     // currentSaleTotalDue
  bool busy = false;                                       // the controller's busy flag
  CashierSellFlowCue cue{};                                // sellFlowCue, for the payment buttons
  QString sessionLabel = QStringLiteral("No open shift");  // or "Session active"
  QString cashierLabel = QStringLiteral("Front Cashier");  // or the operator's name
  PaymentMethodSet enabledPaymentMethods{};
  QString otherMethodLabel{};  // SystemSettings::labelForPaymentMethod(other)
  bool hasLatestSale = false;  // latestSale() exists
};

// What the panel's controls run. Each runs only while its control is
// enabled; an absent clear-cart action keeps "Clear cart" disabled.
struct CurrentSalePanelActions {
  std::function<void()> onClearCart{};
  std::function<void()> onQuickSale{};
  std::function<void(const CartLine&)> onEditQuantity{};
  std::function<void(const CartLine&)> onDecrease{};
  std::function<void(const CartLine&)> onIncrease{};
  std::function<void(const CartLine&)> onRemove{};
  PaymentActionBarActions payments{};  // cash, mobile money, card, bank, other, last receipt
};

// The sum of the lines' quantities (not the number of lines).
std::int64_t cartItemCount(const std::vector<CartLine>& lines);
// "1 item", else the count and " items".
QString cartItemCountText(std::int64_t count);
// "Front Cashier - No open shift".
QString currentSaleOperatorLine(const QString& cashierLabel, const QString& sessionLabel);

// The texts of the totals: "GHS 12.00" for the subtotal; "Disc/tax" with
// "-2.00 +0.50" when the tax is above 0 (a tax that is not a number is
// not), else "Discount" with "GHS 2.00"; and the total due "GHS 10.50".
struct CurrentSaleTotalsTexts {
  QString subtotal{};
  QString adjustmentLabel{};
  QString adjustment{};
  QString totalDue{};
};
CurrentSaleTotalsTexts currentSaleTotalsTexts(double subtotal, double discount, double tax,
                                              double totalDue);

// The right-hand column of the counter: the sale being rung up. From the
// top: a header (the cashier, the shift and the item count), "Quick sale"
// and "Clear cart", the cart lines as tiles (or a note while the cart is
// empty), a chip telling whether payment can start, the totals and the
// payment buttons. It holds no sale of its own: the host gives it the
// controller's values on every notification (setValues) and the actions at
// construction. Tiles are kept by product id across notifications, so a
// changed line updates its own tile only. Its buttons take the focus by
// Tab only, so a click leaves the keyboard focus (the scan field's) alone.
//
// Placed where its height is not bounded (in a vertically scrolling area),
// its body takes a fixed height: the window's height less 208, kept
// between 340 and 560.
class CurrentSalePanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kActionRowWidth = 300;
  static constexpr int kTotalsRowWidth = 360;
  static constexpr int kCompactNoteHeight = 70;

  explicit CurrentSalePanel(CurrentSalePanelActions actions, QWidget* parent = nullptr);
  ~CurrentSalePanel() override;

  void setValues(const CurrentSalePanelValues& values);
  const CurrentSalePanelValues& values() const { return m_values; }

  std::int64_t itemCount() const;
  // Not busy, a line, and a clear-cart action given.
  bool canClearCart() const;
  // Not busy and a line.
  bool canCheckout() const;

  // The tiles in cart order, and one by product id (null without a line).
  std::vector<CartLineTile*> tiles() const;
  CartLineTile* tileFor(const QString& productId) const;

  QString operatorLineText() const;
  QString itemCountLabel() const;
  QString statusChipText() const;
  StatusTone statusChipTone() const;
  QString subtotalText() const;
  QString adjustmentLabelText() const;
  QString adjustmentText() const;
  QString totalDueText() const;

  QPushButton* quickSaleButton() const { return m_quickSale; }
  QPushButton* clearCartButton() const { return m_clearCart; }
  BreakpointBox* actionRow() const { return m_actionRow; }
  BreakpointBox* totalsRow() const { return m_totals; }
  CartEmptyNote* emptyNote() const { return m_emptyNote; }
  QScrollArea* linesArea() const { return m_linesArea; }
  QWidget* body() const { return m_body; }
  PaymentActionBar* paymentBar() const { return m_paymentBar; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncTiles();
  void refresh();
  void fitBody();
  bool heightUnbounded() const;

  CurrentSalePanelActions m_actions;
  CurrentSalePanelValues m_values;
  std::map<QString, CartLineTile*> m_tiles;

  ElidedLabel* m_operatorLine = nullptr;
  QLabel* m_itemCount = nullptr;
  QWidget* m_body = nullptr;
  QPushButton* m_quickSale = nullptr;
  QPushButton* m_clearCart = nullptr;
  BreakpointBox* m_actionRow = nullptr;
  QScrollArea* m_linesArea = nullptr;
  QWidget* m_linesHost = nullptr;
  QVBoxLayout* m_linesLayout = nullptr;
  CartEmptyNote* m_emptyNote = nullptr;
  CartStatusChip* m_statusChip = nullptr;
  BreakpointBox* m_totals = nullptr;
  ElidedLabel* m_subtotal = nullptr;
  ElidedLabel* m_adjustmentLabel = nullptr;
  ElidedLabel* m_adjustment = nullptr;
  ElidedLabel* m_totalDueLabel = nullptr;
  ElidedLabel* m_totalDue = nullptr;
  PaymentActionBar* m_paymentBar = nullptr;
  QPointer<QWidget> m_watchedWindow;
};

// The note shown in place of the lines while the cart is empty: a cart
// icon, "Cart is waiting for the first item" and what to do next. Given
// less than 70 of height it switches to a compact form (smaller icon and
// type) that is scaled down as a whole to fit the width, at the left.
class CartEmptyNote : public QWidget {
  Q_OBJECT

 public:
  explicit CartEmptyNote(QWidget* parent = nullptr);

  bool isCompact() const { return m_compact; }
  QString titleText() const;
  QString messageText() const;
  ScaleDownBox* compactForm() const { return m_compactForm; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* m_full = nullptr;
  ScaleDownBox* m_compactForm = nullptr;
  ElidedLabel* m_title = nullptr;
  ElidedLabel* m_message = nullptr;
  bool m_compact = false;
};

// "Ready for payment" (success, check icon) or "Payment stays disabled
// until an item is in the cart." (neutral, lock icon) on one line.
class CartStatusChip : public QWidget {
  Q_OBJECT

 public:
  explicit CartStatusChip(QWidget* parent = nullptr);

  void setReady(bool ready);
  QString text() const { return m_text; }
  StatusTone tone() const { return m_tone; }
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QString m_icon;
  StatusTone m_tone = StatusTone::neutral;
};

}  // namespace velmorant
