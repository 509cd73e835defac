#pragma once

#include "features/common/product_search.h"
#include "features/sell/product_card.h"
#include "features/sell/sell_panel.h"

#include <QAbstractListModel>
#include <QListView>
#include <QTimer>

#include <functional>
#include <vector>

class QStackedWidget;

namespace velmorant {

class BreakpointBox;
class ElidedLabel;
class EmptyStateView;

// The cards of the grid, one row per product in display order. Each row
// gives its card's texts, tones, blocked flag and keys through the roles of
// ProductCardRole; its key (ProductCardRole::productId) is the product id.
// A refresh with the same products in the same order changes only the rows
// whose card changed (and, when the busy flag turns, the add buttons of
// all); another list resets the model.
class ProductGridModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit ProductGridModel(QObject* parent = nullptr);

  // Works the cards out again at `now`.
  void setProducts(const std::vector<Product>& products, const CategoryNamesById& categoryNames,
                   bool busy, int expiryWarningDays, const UtcDateTime& now);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const ProductCard& cardAt(int row) const { return m_cards.at(static_cast<std::size_t>(row)); }
  // The row of a product id, or -1.
  int rowOf(const QString& productId) const;
  bool busy() const { return m_busy; }
  // How many cards the last refresh found changed, and whether it reset
  // the model.
  int lastChangedRows() const { return m_lastChangedRows; }
  bool lastRefreshReset() const { return m_lastReset; }

 private:
  std::vector<ProductCard> m_cards;
  bool m_busy = false;
  int m_lastChangedRows = 0;
  bool m_lastReset = false;
};

// The grid's list view: cards in cells of the delegate's card size, 8
// apart, as many columns as its grid panel gives it. The keyboard reaches
// it by Tab (a click leaves the focus where it is, so the scan field keeps
// it); the arrow keys move between cards and Space adds the current card's
// product, as Space presses a button. Enter adds nothing: a scan typed
// while the grid has the focus ends in Enter, and the shell already hands
// that code on. Typed letters do not jump between cards.
//
// A card's tooltip (the blocking message, the add button's text, the
// barcode) shows once the pointer has rested on it for 180 ms.
class ProductGridView : public QListView {
  Q_OBJECT

 public:
  static constexpr int kGap = 8;
  static constexpr int kTooltipWaitMs = 180;

  explicit ProductGridView(QWidget* parent = nullptr);

  void setColumnCount(int columns);
  int columnCount() const { return m_columns; }
  ProductCardDelegate* cardDelegate() const { return m_delegate; }

 Q_SIGNALS:
  void addRequested(const QModelIndex& index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString&) override {}
  bool viewportEvent(QEvent* event) override;

 private:
  void fitCells();
  void showTooltip();

  ProductCardDelegate* m_delegate = nullptr;
  int m_columns = 1;
  QTimer m_tooltipWait;
  QPoint m_tooltipPos;
};

// The counter's products as cards under a small header ("Product grid",
// "Add items by scan, search, or quick tap."), or, with nothing to show,
// "No products match this search". The columns are the panel's width over
// 210, kept within 1 to 5. A click on a card or its add button hands the
// product to `onAddProduct` unless the card is blocked or the controller is
// busy; a click on its category block hands the category id to
// `onCategoryTapped`.
class ProductGrid : public SellPanel {
  Q_OBJECT

 public:
  static constexpr int kColumnWidth = 210;
  static constexpr int kMaxColumns = 5;
  static constexpr int kHeaderBreakpoint = 360;
  static constexpr const char* kPanelKey = "product-grid-panel";
  static constexpr const char* kHeaderRowKey = "product-grid-header-row";
  static constexpr const char* kHeaderWrapKey = "product-grid-header-wrap";
  static constexpr const char* kScrollKey = "product-grid-scroll";

  struct Actions {
    std::function<void(const QString& categoryId)> onCategoryTapped;
    std::function<void(const Product& product)> onAddProduct;
  };

  ProductGrid(const std::vector<Product>& products, const CategoryNamesById& categoryNames,
              bool busy, int expiryWarningDays, Actions actions, QWidget* parent = nullptr);

  // The page's values after a change (cards are worked out at the process
  // clock's time).
  void setProducts(const std::vector<Product>& products, const CategoryNamesById& categoryNames,
                   bool busy, int expiryWarningDays);

  static int columnsForWidth(int width);
  int columnCount() const;

  ProductGridModel* model() const { return m_model; }
  ProductGridView* view() const { return m_view; }
  EmptyStateView* emptyState() const { return m_empty; }
  BreakpointBox* header() const { return m_header; }
  bool showsEmptyState() const;

  // The rectangle of a card part by its key ("product-card-add-button-" and
  // the product id), in the view's viewport; empty when no card has it.
  QRect partRect(const QString& key) const;
  QModelIndex indexOf(const QString& productId) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void add(const QModelIndex& index);
  void tapCategory(const QModelIndex& index);
  void refreshShown();

  Actions m_actions;
  ProductGridModel* m_model = nullptr;
  ProductGridView* m_view = nullptr;
  EmptyStateView* m_empty = nullptr;
  QStackedWidget* m_stack = nullptr;
  BreakpointBox* m_header = nullptr;
  ElidedLabel* m_hint = nullptr;
};

}  // namespace velmorant
