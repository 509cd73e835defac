/*
 * Binds the cashier's function keys to focus moves and sale actions. The constructor makes one
 * shortcut per key on the page body and routes it to a handler; the sale handlers first ask a
 * condition and then go through start(), which hands the coroutine to the guarded runner. The page
 * supplies conditions and actions as callbacks, so this code holds no sale state of its own.
 */
#include "features/sell/cashier_keyboard_shortcuts.h"

#include "features/common/guarded_action.h"
#include "features/common/counter_scan_field.h"

#include <QShortcut>

namespace velmorant {
namespace {

// An unset condition counts as false, so its key stays inert instead of throwing on an empty
// std::function.
bool holds(const std::function<bool()>& condition) { return condition && condition(); }

}  // namespace

// Being a child of the body, the object is destroyed along with it. The order of the bind() calls
// is the order shortcuts() returns.
CashierKeyboardShortcuts::CashierKeyboardShortcuts(QWidget& body, CounterScanField& scanField,
                                                   QWidget* searchField, Conditions conditions,
                                                   Actions actions)
    : QObject(&body),
      m_body(body),
      m_scanField(scanField),
      m_searchField(searchField),
      m_conditions(std::move(conditions)),
      m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("cashier-keyboard-shortcuts"));
  bind(focusBarcodeKey(), &CashierKeyboardShortcuts::focusBarcode);
  bind(focusProductSearchKey(), &CashierKeyboardShortcuts::focusProductSearch);
  bind(cashPaymentKey(), &CashierKeyboardShortcuts::handleCashPayment);
  bind(mobileMoneyPaymentKey(), &CashierKeyboardShortcuts::handleMobileMoneyPayment);
  bind(recoverLatestReceiptKey(), &CashierKeyboardShortcuts::handleRecoverLatestReceipt);
  bind(escapeKey(), &CashierKeyboardShortcuts::handleEscape);
}

QShortcut* CashierKeyboardShortcuts::bind(const QKeySequence& key,
                                          void (CashierKeyboardShortcuts::*handler)()) {
  // A sequence of one key with its modifiers matches only those modifiers:
  // Shift+F4 is not F4, Ctrl+Shift+F is not Ctrl+F.
  auto* shortcut = new QShortcut(key, &m_body);
  // Limits the key to focus inside the body. Keep the sequences distinct: two active shortcuts on
  // the same key are ambiguous to Qt, and neither emits activated.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  shortcut->setAutoRepeat(true);
  connect(shortcut, &QShortcut::activated, this, handler);
  m_shortcuts << shortcut;
  return shortcut;
}

void CashierKeyboardShortcuts::focusBarcode() {
  m_scanField.clear();
  m_scanField.requestFocus();
}

// The QPointer turns null once the field is deleted, so a stale field is skipped, as is a hidden
// one; the focus then stays put.
void CashierKeyboardShortcuts::focusProductSearch() {
  if (m_searchField && m_searchField->isVisible()) m_searchField->setFocus(Qt::ShortcutFocusReason);
}

void CashierKeyboardShortcuts::handleCashPayment() {
  if (!holds(m_conditions.checkoutAllowed)) return;
  start(m_actions.completeCashSale, QStringLiteral("Cash sale key"));
}

void CashierKeyboardShortcuts::handleMobileMoneyPayment() {
  if (!holds(m_conditions.checkoutAllowed)) return;
  start(m_actions.completeMobileMoneySale, QStringLiteral("Mobile money key"));
}

void CashierKeyboardShortcuts::handleRecoverLatestReceipt() {
  if (!holds(m_conditions.latestReceiptAvailable)) return;
  start(m_actions.recoverLatestReceipt, QStringLiteral("Reprint key"));
}

// The focus moves to the scan field whether or not there was a search to clear.
void CashierKeyboardShortcuts::handleEscape() {
  if (holds(m_conditions.searchHasText) && m_actions.clearSearch) m_actions.clearSearch();
  m_scanField.requestFocus();
}

// Drops an unset action before it reaches the runner. The context text names the key that started
// the action.
void CashierKeyboardShortcuts::start(const std::function<QCoro::Task<>()>& action,
                                     const QString& context) {
  if (!action) return;
  startGuardedAction(&m_body, action, context);
}

}  // namespace velmorant
