#pragma once

#include "core_domain/sales/payment_method.h"
#include "sales/cashier_sell_flow_cue.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace velmorant {

class ElidedLabel;

// What the payment buttons show, as the counter gives it on every
// notification.
struct PaymentActionBarState {
  bool canCheckout = false;  // not busy and the cart has a line
  bool busy = false;         // the controller's busy flag
  CashierSellFlowCue cue{};  // the controller's sell-flow cue
  PaymentMethodSet enabledMethods{};
  QString otherLabel{};  // SystemSettings::labelForPaymentMethod(other)
  bool hasLatestSale = false;
};

// What the buttons run (each only while enabled); an absent action does
// nothing.
struct PaymentActionBarActions {
  std::function<void()> onCash{};
  std::function<void()> onMobileMoney{};
  std::function<void()> onCard{};
  std::function<void()> onBankTransfer{};
  std::function<void()> onOther{};
  std::function<void()> onLastReceipt{};
};

// The method's own checkout is running: busy, with a started checkout of it.
bool isCompletingMethod(PaymentMethod method, const PaymentActionBarState& state);
// A payment method's button may start a checkout: the cart can be checked
// out, nothing runs, and the settings enable the method.
bool paymentButtonEnabled(PaymentMethod method, const PaymentActionBarState& state);
// The button's label, by the first rule that holds: its own checkout runs
// ("Completing Card..."), the method is off ("Card off"), the cart can be
// checked out ("Take Card"), else "Card unavailable". The other method
// takes the shop's label trimmed ("Other payment" when blank).
QString paymentButtonLabel(PaymentMethod method, const PaymentActionBarState& state);
// The line under the buttons: a failed sale, print or reprint; then "Payment
// is busy."; nothing while the cart can be checked out; else "Cart is
// empty. Scan or add an item.".
std::optional<QString> paymentHelperText(const PaymentActionBarState& state);
// "Last receipt" with a latest sale, else "No receipt yet".
QString lastReceiptLabel(const PaymentActionBarState& state);

// A button whose label is cut with an ellipsis to the width it gets; the
// whole label stays its text and tooltip.
class PaymentButton : public QPushButton {
  Q_OBJECT

 public:
  PaymentButton(const QString& key, const QString& icon, bool primary, QWidget* parent = nullptr);

  bool isPrimary() const { return m_primary; }
  // The label as drawn at the current width, and whether the icon is
  // drawn beside it (not when the label would not fit beside it).
  QString shownLabel() const;
  bool showsIcon() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int labelRoom(bool withIcon) const;

  bool m_primary;
};

// The six buttons at the foot of the current sale panel (cash, mobile
// money, card, bank transfer, other, last receipt) and the helper line
// under them. It keeps no state of its own: the counter gives it the state
// on every notification. The buttons stand in three columns from 360 wide
// (each cell 3.25 times as wide as high), else in two (4.7 times), 5 apart
// side by side and 4 apart in height. They take the focus by Tab only, so a
// click leaves the keyboard focus (the scan field's) where it was.
class PaymentActionBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kThreeColumnWidth = 360;

  explicit PaymentActionBar(PaymentActionBarActions actions, QWidget* parent = nullptr);

  void setState(const PaymentActionBarState& state);
  const PaymentActionBarState& state() const { return m_state; }

  PaymentButton* button(PaymentMethod method) const;
  PaymentButton* lastReceiptButton() const { return m_lastReceipt; }
  // The helper line (hidden when there is no helper text).
  QWidget* helperLine() const { return m_helper; }
  QString helperText() const;
  int columns() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int gridHeightFor(int width) const;
  // The helper line's height at `width`: its text wraps.
  int helperHeightFor(int width) const;
  void placeButtons();

  PaymentActionBarActions m_actions;
  PaymentActionBarState m_state;
  std::array<PaymentButton*, 5> m_methods{};
  PaymentButton* m_lastReceipt = nullptr;
  QWidget* m_helper = nullptr;
  ElidedLabel* m_helperText = nullptr;
  QWidget* m_helperIcon = nullptr;
};

}  // namespace velmorant
