#pragma once

// The Buy Gold tab (1) and the Sell Gold tab (2) of the gold page: the
// saved purchases or sales the page's search finds (at most 25, newest
// first), a few totals over them, a summary panel, and the button that
// opens the trade dialog. They keep no state: the page builds them again on
// every change of the controller and every search edit.

#include "data_local/gold/gold_transaction_local_record.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace velmorant {

class GoldTabContext;

// What the totals take from one listed record.
struct GoldTradeFigure {
  QString amountDisplay;  // the calculation's amount display text
  double money = 0;       // the amount paid (buys) or received (sales)
};

// Over the listed records only: their count, the sum of their amount
// displays read as numbers (commas dropped; an unreadable text counts 0)
// and the sum of the money paid or received.
struct GoldTradeTotals {
  int count = 0;
  double value = 0;
  double money = 0;

  friend bool operator==(const GoldTradeTotals&, const GoldTradeTotals&) = default;
};
GoldTradeTotals goldTradeTotals(const QList<GoldTradeFigure>& figures);

// The bodies of tabs 1 and 2.
QWidget* buildGoldBuyingTab(GoldTabContext& context);
QWidget* buildGoldSellingTab(GoldTabContext& context);

// One saved purchase: the customer, its receipt number and type, and the
// figures of its draft. No action of its own.
class GoldBuyingTile : public QWidget {
  Q_OBJECT

 public:
  explicit GoldBuyingTile(const GoldBuyingTransactionLocalRecord& record,
                          QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One saved sale: the supplier, its code and type, the figures of its
// draft and the original buying cost.
class GoldSellingTile : public QWidget {
  Q_OBJECT

 public:
  explicit GoldSellingTile(const GoldSellingTransactionLocalRecord& record,
                           QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmorant
