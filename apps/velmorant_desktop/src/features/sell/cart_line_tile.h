#pragma once

#include "sales/cart.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;

// What a line's controls run, each given the line as the tile shows it.
struct CartLineTileActions {
  std::function<void(const CartLine&)> onEdit{};
  std::function<void(const CartLine&)> onDecrease{};
  std::function<void(const CartLine&)> onIncrease{};
  std::function<void(const CartLine&)> onRemove{};
};

// Sold without stock: the product is not stock-tracked, or is a service.
bool isNonStockProduct(const Product& product);
// A stock-tracked line holding at least the product's stock on hand.
bool isAtStockLimit(const CartLine& line);
// "service / non-stock" for a non-stock product, else its unit label.
QString cartLineUnitText(const Product& product);
// The unit price times the quantity.
double cartLineTotal(const CartLine& line);
// "2 Kg x GHS 12.50": the quantity, the unit text and the unit price.
QString cartLineQuantityText(const CartLine& line);
// The plus button's tooltip: "Only 3 in stock" at the stock limit, else
// "Increase service/non-stock quantity" or "Increase quantity".
QString cartLineIncreaseTooltip(const CartLine& line);

// The name and quantity line of a tile, pressed to change the quantity.
// A button of its own, so it takes Tab focus and Space, and shows both.
class CartLineDetails : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CartLineDetails(QWidget* parent = nullptr);

  void setTexts(const QString& name, const QString& quantityLine);
  QString nameText() const;
  QString quantityLineText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ElidedLabel* m_name;
  ElidedLabel* m_quantityLine;
  bool m_hovered = false;
};

// One line of the current sale: the details (name and "2 Kg x GHS 12.50",
// pressed to set the quantity), a stepper (minus, the quantity, plus), the
// line total and a remove button. From 320 wide all in one row (at least
// 52 high); narrower, the details above a row of the rest (at least 74
// high). While busy every control is disabled; the plus button also at the
// stock limit. The counter keeps one tile per product id and updates it in
// place, so a quantity change touches one tile.
class CartLineTile : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOneRowWidth = 320;
  static constexpr int kTotalWidth = 76;

  static QString panelKeyFor(const QString& productId);
  static QString rowKeyFor(const QString& productId);
  static QString stackKeyFor(const QString& productId);
  static QString actionsKeyFor(const QString& productId);
  static QString detailsKeyFor(const QString& productId);
  static QString quantityStepperKeyFor(const QString& productId);
  static QString totalKeyFor(const QString& productId);
  static QString removeButtonKeyFor(const QString& productId);

  CartLineTile(const CartLine& line, bool busy, CartLineTileActions actions,
               QWidget* parent = nullptr);

  // Shows the line and busy flag; nothing is redone when neither changed.
  void setLine(const CartLine& line, bool busy);
  const CartLine& line() const { return m_line; }
  bool isBusy() const { return m_busy; }
  bool isOneRow() const;

  CartLineDetails* details() const { return m_details; }
  QPushButton* decreaseButton() const { return m_decrease; }
  QPushButton* increaseButton() const { return m_increase; }
  QPushButton* removeButton() const { return m_remove; }
  QString quantityText() const;
  QString totalText() const;
  BreakpointBox* arrangement() const { return m_box; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  CartLine m_line;
  bool m_busy;
  CartLineTileActions m_actions;
  BreakpointBox* m_box = nullptr;
  CartLineDetails* m_details = nullptr;
  QWidget* m_actionsRow = nullptr;
  QWidget* m_stepper = nullptr;
  QPushButton* m_decrease = nullptr;
  QLabel* m_quantity = nullptr;
  QPushButton* m_increase = nullptr;
  ElidedLabel* m_total = nullptr;
  QPushButton* m_remove = nullptr;
};

}  // namespace velmorant
