#pragma once

#include "core_domain/sales/sale.h"
#include "features/sales/sale_row.h"
#include "features/sales/sale_row_delegate.h"

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QListView;
class QStackedLayout;

namespace velmorant {

class BreakpointBox;
class OperationsTableHeader;
class StatusBadge;

// What the receipts workspace hands its list on every build.
struct SalesListInputs {
  // The receipts that pass the filters, in the order shown (taken over by
  // the list's model).
  std::vector<Sale> sales{};
  // The highlighted receipt.
  std::optional<QString> selectedId{};
  // A long operation of the controller is running: the row actions rest.
  bool isBusy = false;
  std::function<void(const Sale&)> onSelect{};
  std::function<void(const Sale&)> onOpen{};
  std::function<void(const Sale&)> onReprint{};
  // Offered only on completed receipts.
  std::function<void(const Sale&)> onRefund{};
};

// The receipts of the list as a list model, one row per sale. A refresh
// that shows the same sales in the same order updates the rows whose sale
// or selection changed; any other list resets the model.
class SalesListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    SaleIdRole = Qt::UserRole + 1,
    // The component keys of the row.
    RowKeysRole,
  };

  explicit SalesListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  const std::vector<Sale>& sales() const { return m_sales; }
  const Sale& saleAt(int row) const { return m_sales.at(static_cast<std::size_t>(row)); }
  // The row of a sale id, or -1.
  int rowOfSale(const QString& saleId) const;
  SaleRowInput rowInput(int row) const;

  // True when the list was another one and the model was reset.
  bool setSales(std::vector<Sale> sales, std::optional<QString> selectedId, bool isBusy);

 private:
  std::vector<Sale> m_sales;
  std::optional<QString> m_selectedId;
  bool m_isBusy = false;
  mutable QHash<QString, int> m_rowById;
  mutable bool m_rowByIdValid = false;
};

// The list's empty state: a receipt icon, "No receipts match the current
// filters" and the hint to clear them.
class CompactEmptyLedger : public QWidget {
  Q_OBJECT

 public:
  explicit CompactEmptyLedger(QWidget* parent = nullptr);
};

// The receipts panel of the workspace ("sales-list-panel"): the title
// "Receipts" with the count shown, the column header, and one row per
// receipt (drawn by SaleRowDelegate, only the rows in sight), or the empty
// state. It holds no state of its own beyond what it was last given.
//
// Keys: Up, Down, Page Up/Down, Home and End move between rows and select
// the row reached; Left and Right move the focus over the row's Open,
// Reprint and Reverse; Enter or Space runs the focused action (selects the
// row when none has the focus).
//
// The callbacks run right after the click or key has been handled
// (queued), never inside the list's own event.
class SalesList : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTitleStackWidth = 420;

  explicit SalesList(SalesListInputs inputs, QWidget* parent = nullptr);
  ~SalesList() override;

  void refresh(SalesListInputs inputs);

  SalesListModel& model() const { return *m_model; }
  SaleRowDelegate& rowDelegate() const { return *m_delegate; }
  QListView* listView() const { return m_view; }
  OperationsTableHeader* columnHeader() const { return m_header; }
  BreakpointBox* titleHeader() const { return m_title; }
  StatusBadge* countBadge() const { return m_badge; }
  CompactEmptyLedger* emptyState() const { return m_empty; }
  bool showsEmptyState() const;

  // The rectangle, in the list's viewport, of the part a row key names,
  // after scrolling its row into sight; none when the row or the part is
  // not there in the row's present form.
  std::optional<QRect> rectForKey(const QString& key);
  std::optional<QRect> rectForPart(const QString& saleId, SaleRowPart part);
  std::optional<SaleRowView> rowView(const QString& saleId) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyInputs(SalesListInputs inputs);
  void setCount(int count);
  void updateRowWidth();
  void activate(const QModelIndex& index, SaleRowPart part);
  void moveFocusedAction(int step);
  void activateCurrent();
  void selectCurrent();

  SalesListModel* m_model = nullptr;
  SaleRowDelegate* m_delegate = nullptr;
  QListView* m_view = nullptr;
  BreakpointBox* m_title = nullptr;
  QWidget* m_badgeSlot = nullptr;
  StatusBadge* m_badge = nullptr;
  OperationsTableHeader* m_header = nullptr;
  CompactEmptyLedger* m_empty = nullptr;
  QStackedLayout* m_body = nullptr;
  int m_itemHeight = 0;
  int m_count = -1;
  SalesListInputs m_inputs;
};

}  // namespace velmorant
