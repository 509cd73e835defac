#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QPushButton;

namespace velmorant {

class AppCompactDialogContent;

// The product names of each stock risk the counter should know of at
// sign-in, and the expiry window the "expiring" list was drawn with.
struct StockLoginAlertLists {
  QStringList outOfStock;
  QStringList lowStock;
  QStringList expired;
  QStringList expiring;
  int expiryWarningDays = 30;

  bool isEmpty() const {
    return outOfStock.isEmpty() && lowStock.isEmpty() && expired.isEmpty() && expiring.isEmpty();
  }
};

// The names part of one alert line: nothing for no names, else " — " and
// the first three names, with " +N more" when there are more.
QString stockAlertSampleNames(const QStringList& names);

// One line per non-empty list, most urgent first: out of stock, low stock,
// expired, expiring.
QStringList stockLoginAlertLines(const StockLoginAlertLists& lists);

// The window-modal dialog that shows the stock risks once after a sign-in.
// It never runs a loop of its own: the shell opens it with open() and goes
// on. "Continue" closes it; "Open stock" closes it and asks for the stock
// page. A click outside it does nothing.
class StockLoginAlertDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "stock_login_alert_compact_dialog";

  explicit StockLoginAlertDialog(const StockLoginAlertLists& lists, QWidget* parent = nullptr);

  QStringList lines() const { return m_lines; }
  QPushButton* continueButton() const { return m_continue; }
  QPushButton* openStockButton() const { return m_openStock; }
  AppCompactDialogContent* content() const { return m_content; }

 Q_SIGNALS:
  void openStockRequested();

 private:
  QStringList m_lines;
  QPushButton* m_continue = nullptr;
  QPushButton* m_openStock = nullptr;
  AppCompactDialogContent* m_content = nullptr;
};

}  // namespace velmorant
