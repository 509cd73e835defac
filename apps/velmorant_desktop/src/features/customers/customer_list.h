#pragma once

#include "core_domain/sales/customer.h"

#include <QAbstractListModel>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QListView;
class QStackedLayout;

namespace velmorant {

class EmptyState;

// The part of a component key made from a record id: lower-cased, every run
// of characters other than a to z and 0 to 9 turned into one "_", "_" at
// both ends removed; `fallback` when nothing is left.
QString customerRowKeyPart(const QString& id, const QString& fallback = QStringLiteral("customer"));

// The keys of a customer's list row: "customer_management_" + key part +
// "_split_row" (rows 420 wide and more) or "_compact_stack".
QString customerRowSplitKey(const QString& customerId);
QString customerRowStackKey(const QString& customerId);

// The second line of a customer's row: the non-blank phone and e-mail
// joined by " | "; empty when both are blank.
QString customerContactLine(const Customer& customer);

// The shown customers as a list model, one row per customer.
class CustomerListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    CustomerIdRole = Qt::UserRole + 1,
    // The key of the row in its present form (split or stacked).
    RowKeyRole,
    SelectedRole,
  };

  explicit CustomerListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  const std::vector<Customer>& customers() const { return m_customers; }
  const Customer& customerAt(int row) const {
    return m_customers.at(static_cast<std::size_t>(row));
  }
  // The row of a customer id, or -1.
  int rowOfCustomer(const QString& customerId) const;
  // The width the rows are drawn at: it decides their form and keys.
  void setRowWidth(int width);
  int rowWidth() const { return m_rowWidth; }
  bool wideRows() const;

  // A list of the same ids in the same order only repaints the rows whose
  // customer or selection changed; any other list resets the model.
  // True when the model was reset.
  bool setCustomers(std::vector<Customer> customers, std::optional<QString> selectedId);

 private:
  std::vector<Customer> m_customers;
  std::optional<QString> m_selectedId;
  QHash<QString, int> m_rowById;
  int m_rowWidth = 1000;
};

// Paints the customer rows: a person icon, the name (heavier on the selected
// row) over the contact line, and a chevron; the selected row tinted with
// the primary container colour at 45 %, the others white. From 420 wide the
// parts share one line; narrower the chevron sits below at the end.
class CustomerRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kSplitWidth = 420;
  static constexpr int kRowGap = 6;
  static constexpr int kSplitHeight = 58;
  static constexpr int kStackHeight = 84;

  explicit CustomerRowDelegate(const CustomerListModel& model, QObject* parent = nullptr);

  static int itemHeightFor(int rowWidth) {
    return (rowWidth >= kSplitWidth ? kSplitHeight : kStackHeight) + kRowGap;
  }
  // The chevron's place in a row drawn in `itemRect`, in the given form.
  static QRect chevronRect(const QRect& itemRect, bool wide);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  const CustomerListModel& m_model;
};

// What the page hands its list on every build.
struct CustomerListInputs {
  std::vector<Customer> customers{};
  std::optional<QString> selectedId{};
  std::function<void(const Customer&)> onSelect{};
};

// The list panel ("customers_management_list_panel"): a card holding the
// shown customers as rows, or, when none is shown, "No customers found".
//
// Keys: Up, Down, Page Up/Down, Home and End select the row reached; Enter
// or Space selects the focused row. A click on a row selects it. The
// callback runs right after the click or key has been handled (queued).
class CustomerList : public QWidget {
  Q_OBJECT

 public:
  explicit CustomerList(QWidget* parent = nullptr);

  void refresh(CustomerListInputs inputs);

  CustomerListModel& model() const { return *m_model; }
  QListView* listView() const { return m_view; }
  EmptyState* emptyState() const { return m_empty; }
  bool showsEmptyState() const;
  // The rectangle in the list's viewport of the row a key names, after
  // scrolling it into sight; none when no row has that key in its present
  // form.
  std::optional<QRect> rectForKey(const QString& key);

  QSize sizeHint() const override { return {640, 360}; }
  QSize minimumSizeHint() const override { return {240, 160}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateRowWidth();
  void selectRow(const QModelIndex& index);

  CustomerListModel* m_model = nullptr;
  CustomerRowDelegate* m_delegate = nullptr;
  QListView* m_view = nullptr;
  EmptyState* m_empty = nullptr;
  QStackedLayout* m_body = nullptr;
  CustomerListInputs m_inputs;
};

}  // namespace velmorant
