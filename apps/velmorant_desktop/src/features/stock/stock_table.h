#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/utc_date_time.h"
#include "features/common/shared_product_view.h"
#include "features/stock/stock_row.h"
#include "features/stock/stock_row_delegate.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QStackedLayout;

namespace velmorant {

class ElidedLabel;
class OperationsTableHeader;

// What the stock workspace hands its product list on every refresh.
struct StockTableInputs {
  // The products of the current view, already filtered, in the order shown
  // (a plain list, or a view of the list the page read).
  SharedProductView products{};
  // The label shown for a product's category.
  std::function<QString(const Product&)> categoryLabelFor{};
  // The user holds Product edit or Stock adjust.
  bool canManage = false;
  // A long operation of the controller is running.
  bool isBusy = false;
  // Opens the quantity change for a product.
  std::function<QCoro::Task<>(Product)> onRestock{};
  // Opens the product editor for a product.
  std::function<QCoro::Task<>(Product)> onEdit{};
  // Makes a product the workspace's selected product.
  std::function<void(const Product&)> onSelect{};
  // The days within which an expiry date counts as expiring.
  int expiryWarningDays = 30;
};

// The products of the table as a list model, one row per product. The
// model holds the view it was handed, never a copy of its products. A
// refresh with the same view of the same list read changes nothing; one
// that shows the same products in the same order updates the rows whose
// product changed (dataChanged); any other list resets the model.
class StockTableModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    ProductIdRole = Qt::UserRole + 1,
    // The component keys of the row (the three action keys only for a user
    // who may manage stock).
    RowKeysRole,
  };

  explicit StockTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  const SharedProductView& products() const { return m_products; }
  const Product& productAt(int row) const {
    Q_ASSERT(row >= 0 && static_cast<std::size_t>(row) < m_products.size());
    return m_products[static_cast<std::size_t>(row)];
  }
  // The row of a product id, or -1.
  int rowOfProduct(const QString& productId) const;

  // What the row of `row` is made from, without its image file.
  StockRowInput rowInput(int row) const;
  bool canManage() const { return m_canManage; }

  // The flags every row is drawn with, and "today" for the expiry texts.
  void setRowContext(std::function<QString(const Product&)> categoryLabelFor, bool canManage,
                     bool isBusy, int expiryWarningDays, UtcDateTime today);
  // True when the list was another one and the model was reset.
  bool setProducts(SharedProductView products);

 private:
  SharedProductView m_products;
  std::function<QString(const Product&)> m_categoryLabelFor;
  bool m_canManage = false;
  bool m_isBusy = false;
  int m_expiryWarningDays = 30;
  UtcDateTime m_today;
  // Product id to row, built when asked for more than a few times after a
  // change of the view (a few questions are answered by reading the rows).
  mutable QHash<QString, int> m_rowById;
  mutable bool m_rowByIdValid = false;
  mutable int m_rowLookupsSinceChange = 0;
};

// The empty state of the table: an inventory icon, "No stock items match
// this search" and the hint to clear the search, centred.
class CompactEmptyInventory : public QWidget {
  Q_OBJECT

 public:
  explicit CompactEmptyInventory(QWidget* parent = nullptr);
};

// The product list of the stock workspace: a panel ("stock-table-panel")
// with the title line "Inventory list" and the item count, the column
// header, and the rows in a list view, or the empty state when the view
// holds no product. Rows are drawn by StockRowDelegate; only rows in sight
// are drawn, so only they test their image files. "Today" is read from the
// process clock at each refresh.
//
// Keys: Up and Down move between rows, Left and Right move the focus over
// the row's View, Change and Edit, and Enter or Space runs the focused
// action (the row's selection when none has the focus).
//
// The callbacks run right after the click or key has been handled (queued),
// never inside the list's own event; Change and Edit run as guarded
// actions.
class StockTable : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kProductsHeight = 380;
  static constexpr int kEmptyHeight = 240;

  explicit StockTable(StockTableInputs inputs, QWidget* parent = nullptr);
  ~StockTable() override;

  // Shows new inputs in place: the list keeps its rows, scroll position and
  // focus when the view holds the same products.
  void refresh(StockTableInputs inputs);

  StockTableModel& model() const { return *m_model; }
  StockRowDelegate& rowDelegate() const { return *m_delegate; }
  QListView* listView() const { return m_view; }
  OperationsTableHeader* columnHeader() const { return m_header; }
  CompactEmptyInventory* emptyState() const { return m_empty; }
  QString countText() const;
  bool showsEmptyState() const;

  // The width every row gets.
  int rowWidth() const { return m_delegate->rowWidth(); }

  // The rectangle, in the list's viewport, of the part a row key names
  // ("stock-row-view-<id>" and the others), after scrolling its row into
  // sight; none when the row or the part is not there in the row's present
  // form.
  std::optional<QRect> rectForKey(const QString& key);
  // The rectangle of a row's part, after scrolling its row into sight.
  std::optional<QRect> rectForPart(const QString& productId, StockRowPart part);
  // The row of a product as it is drawn now; none when not in the view.
  std::optional<StockRowView> rowView(const QString& productId) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyInputs(StockTableInputs inputs);
  void updateRowWidth();
  void activate(const QModelIndex& index, StockRowPart part);
  void moveFocusedAction(int step);
  void activateCurrent();

  StockTableModel* m_model = nullptr;
  StockRowDelegate* m_delegate = nullptr;
  QListView* m_view = nullptr;
  OperationsTableHeader* m_header = nullptr;
  CompactEmptyInventory* m_empty = nullptr;
  QStackedLayout* m_body = nullptr;
  ElidedLabel* m_count = nullptr;
  int m_itemHeight = 0;
  std::function<QCoro::Task<>(Product)> m_onRestock;
  std::function<QCoro::Task<>(Product)> m_onEdit;
  std::function<void(const Product&)> m_onSelect;
};

}  // namespace velmorant
