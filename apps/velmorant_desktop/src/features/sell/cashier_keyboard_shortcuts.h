#pragma once

#include <QCoroTask>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QShortcut;

namespace velmorant {

class CounterScanField;

// The cashier's keys over the whole counter page body, live wherever the
// focus is inside it (the scan and search fields included). Each key is
// one QShortcut with exact modifiers that repeats while held:
//   F2      empty the scan field, then focus it
//   Ctrl+F  focus the product search
//   F4      complete a cash sale           (only when checkout is allowed)
//   F5      complete a mobile-money sale   (only when checkout is allowed)
//   F8      reprint the latest receipt     (only when a receipt is there)
//   Escape  clear the search when it has text; then focus the scan field
// Each handler asks its condition when the key fires, so it always reads
// the page's current state; a key whose condition is false does nothing.
// The three sale actions run as guarded actions of the body.
class CashierKeyboardShortcuts : public QObject {
  Q_OBJECT

 public:
  struct Conditions {
    // The page's stored search query is not empty (blanks count).
    std::function<bool()> searchHasText;
    // The controller is not busy and the cart has a line.
    std::function<bool()> checkoutAllowed;
    // The controller is not busy and a latest sale exists.
    std::function<bool()> latestReceiptAvailable;
  };

  struct Actions {
    std::function<void()> clearSearch;
    std::function<QCoro::Task<>()> completeCashSale;
    std::function<QCoro::Task<>()> completeMobileMoneySale;
    std::function<QCoro::Task<>()> recoverLatestReceipt;
  };

  // `body` is the page body the keys live in; the object is its child.
  CashierKeyboardShortcuts(QWidget& body, CounterScanField& scanField, QWidget* searchField,
                           Conditions conditions, Actions actions);

  // The key sequences, in the order of the handlers.
  static QKeySequence focusBarcodeKey() { return QKeySequence(Qt::Key_F2); }
  static QKeySequence focusProductSearchKey() { return QKeySequence(Qt::CTRL | Qt::Key_F); }
  static QKeySequence cashPaymentKey() { return QKeySequence(Qt::Key_F4); }
  static QKeySequence mobileMoneyPaymentKey() { return QKeySequence(Qt::Key_F5); }
  static QKeySequence recoverLatestReceiptKey() { return QKeySequence(Qt::Key_F8); }
  static QKeySequence escapeKey() { return QKeySequence(Qt::Key_Escape); }

  // The search field to focus (the page may build a new one).
  void setSearchField(QWidget* searchField) { m_searchField = searchField; }

  QList<QShortcut*> shortcuts() const { return m_shortcuts; }

 private:
  QShortcut* bind(const QKeySequence& key, void (CashierKeyboardShortcuts::*handler)());
  void focusBarcode();
  void focusProductSearch();
  void handleCashPayment();
  void handleMobileMoneyPayment();
  void handleRecoverLatestReceipt();
  void handleEscape();
  void start(const std::function<QCoro::Task<>()>& action, const QString& context);

  QWidget& m_body;
  CounterScanField& m_scanField;
  QPointer<QWidget> m_searchField;
  Conditions m_conditions;
  Actions m_actions;
  QList<QShortcut*> m_shortcuts;
};

}  // namespace velmorant
