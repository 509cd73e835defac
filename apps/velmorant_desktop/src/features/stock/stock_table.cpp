/*
 * Shows products as painted rows below a title, an item count and a column header, or an empty
 * state in place of the rows. Construction and each refresh end in the same step, which takes over
 * the callbacks and row flags, then the products, and then brings the count, the visible body and
 * the row width in line with them. The delegate is built on the same model that the list view
 * shows. Clicks and keys meet in one activation path, which queues the callback with its own copy
 * of the product. Questions by product id or row key are resolved to a row through the model
 * first.
 */
#include "features/stock/stock_table.h"

#include "features/common/guarded_action.h"
#include "features/common/operations_table_header.h"
#include "features/common/painted_row_list.h"
#include "features/common/painted_row_table.h"

#include "core_domain/clock.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>

#include <algorithm>
#include <array>

namespace velmorant {
namespace {

// The terminal's local day and hour written into a time value's fields: the
// product rules compare days as each time holds them, and the shop's
// "today" is the local one.
UtcDateTime terminalToday() {
  // The local fields are stored as if they were UTC, so the result names a shop day and not a real
  // instant. In a zone three hours ahead, 22:30 UTC on 4 May becomes 01:30 on 5 May, and expiry
  // dates are measured from 5 May.
  const QDateTime local = Clock::now().toQDateTime().toLocalTime();
  const QDate day = local.date();
  const QTime time = local.time();
  return UtcDateTime::fromUtcFields(day.year(), day.month(), day.day(), time.hour(), time.minute(),
                                    time.second());
}

// The row's actions in the order the keyboard focus moves over them, each
// with whether it can take the focus now.
std::array<std::pair<StockRowPart, bool>, 4> stockActionOrder(const StockRowView& view) {
  // The entry for none is the row itself. It is always allowed, so the focus has a place even when
  // all three actions are disabled.
  return {std::pair{StockRowPart::none, true}, std::pair{StockRowPart::view, view.view.enabled},
          std::pair{StockRowPart::restock, view.restock.enabled},
          std::pair{StockRowPart::edit, view.edit.enabled}};
}

// Only exactly 1 takes the singular, so an empty list reads "0 items".
QString itemCountText(std::size_t count) {
  return QString::number(count) +
         (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

}  // namespace

// ---- Model ----------------------------------------------------------------

StockTableModel::StockTableModel(QObject* parent) : QAbstractListModel(parent) {}

int StockTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is itself a row, and the rows of a flat list have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_products.size());
}

QVariant StockTableModel::data(const QModelIndex& index, int role) const {
  // An index kept from a longer list may lie past the end now. It gets an empty value here, before
  // productAt would assert on it.
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Product& product = productAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return product.name;
    case ProductIdRole:
      return product.id;
    case RowKeysRole: {
      // rectForKey accepts a key only if it is in this list, so a new row key must be added here
      // as well as there.
      QStringList keys = {StockRow::rowRailKeyFor(product.id),
                          StockRow::rowStackKeyFor(product.id),
                          StockRow::statusWrapKeyFor(product.id),
                          StockRow::actionWrapKeyFor(product.id)};
      if (m_canManage) {
        keys << StockRow::viewButtonKeyFor(product.id) << StockRow::restockButtonKeyFor(product.id)
             << StockRow::editButtonKeyFor(product.id);
      }
      return keys;
    }
    default:
      return {};
  }
}

// Starting from the base names keeps Qt's standard roles reachable by name beside the two added
// ones.
QHash<int, QByteArray> StockTableModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(ProductIdRole, "productId");
  names.insert(RowKeysRole, "rowKeys");
  return names;
}

int StockTableModel::rowOfProduct(const QString& productId) const {
  // Right after a change the page asks for its selected product once or
  // twice: reading the ids is cheaper then than hashing every one.
  constexpr int kStockRowScansBeforeHash = 4;
  // The counter moves only while the hash is not valid. Lookups one to four after a reset scan the
  // rows, and the fifth fails this test and builds the hash below.
  if (!m_rowByIdValid && ++m_rowLookupsSinceChange <= kStockRowScansBeforeHash) {
    for (std::size_t row = 0; row < m_products.size(); ++row) {
      if (m_products[row].id == productId) return static_cast<int>(row);
    }
    return -1;
  }
  if (!m_rowByIdValid) {
    // Filled inside a const method, which is why the cache members are mutable. It then serves
    // each lookup until setProducts resets the model.
    fillRowsById(m_rowById, m_products);
    m_rowByIdValid = true;
  }
  return m_rowById.value(productId, -1);
}

StockRowInput StockTableModel::rowInput(int row) const {
  const Product& product = productAt(row);
  // Without a label resolver the raw category id is shown. The flags and the date come from the
  // last setRowContext, so they are the same for each row.
  return StockRowInput{
      .product = product,
      .categoryLabel = m_categoryLabelFor ? m_categoryLabelFor(product) : product.categoryId,
      .canManage = m_canManage,
      .isBusy = m_isBusy,
      .expiryWarningDays = m_expiryWarningDays,
      .today = m_today,
      .imageFile = std::nullopt};
}

void StockTableModel::setRowContext(std::function<QString(const Product&)> categoryLabelFor,
                                    bool canManage, bool isBusy, int expiryWarningDays,
                                    UtcDateTime today) {
  // Compared before the members are overwritten. The label resolver is left out because two
  // std::function objects cannot be compared; applyInputs repaints the viewport to cover a
  // resolver that answers differently.
  const bool changed = canManage != m_canManage || isBusy != m_isBusy ||
                       expiryWarningDays != m_expiryWarningDays || today != m_today;
  m_categoryLabelFor = std::move(categoryLabelFor);
  m_canManage = canManage;
  m_isBusy = isBusy;
  m_expiryWarningDays = expiryWarningDays;
  m_today = today;
  // An empty list has no first or last row to name: rowCount() - 1 would be -1.
  if (changed && !m_products.empty()) {
    Q_EMIT dataChanged(index(0), index(rowCount() - 1));
  }
}

bool StockTableModel::setProducts(SharedProductView products) {
  // The same rows of the same read: nothing in them can have changed.
  if (products.sameAs(m_products)) return false;
  // Another set of ids, or the same ids in another order, takes the reset path, since row numbers
  // held by views no longer point at the same products.
  if (!sameRowIds(products, m_products)) {
    // The swap has to happen between the begin and end calls, so that views drop their indexes and
    // then read the new rows. The id cache is cleared before endResetModel, because a listener may
    // ask for a row as soon as that signal arrives.
    beginResetModel();
    m_products = std::move(products);
    m_rowByIdValid = false;
    m_rowById.clear();
    m_rowLookupsSinceChange = 0;
    endResetModel();
    return true;
  }
  // This must run before the move below, while the old and the new rows can still be compared.
  // Both lists have the same ids row for row here, so the old list can be read at each new row
  // number.
  const auto changed = changedRowSpan(
      products.size(), [&](std::size_t row) { return !(products[row] == m_products[row]); });
  // The ids stand row for row, so the id rows stay right.
  m_products = std::move(products);
  // Sent after the move, so that views reading the rows in response get the new products. One
  // signal names a single unbroken range, and nothing is sent when no product differs.
  if (changed) Q_EMIT dataChanged(index(changed->first), index(changed->second));
  return false;
}

// ---- Empty state ----------------------------------------------------------

CompactEmptyInventory::CompactEmptyInventory(QWidget* parent) : QWidget(parent) {
  layOutPaintedRowEmptyState(
      this, {.objectName = QStringLiteral("stock-table-empty-state"),
             .icon = QStringLiteral("inventory"),
             .iconTileSize = 48,
             .iconTileRadius = 14,
             .iconSize = 24,
             .iconGap = 12,
             .title = QStringLiteral("No stock items match this search"),
             .titleName = QStringLiteral("stockEmptyTitle"),
             .message = QStringLiteral("Clear the search or choose All to see the full stock list."),
             .messageName = QStringLiteral("stockEmptyMessage")});
}

// ---- Table ----------------------------------------------------------------

StockTable::StockTable(StockTableInputs inputs, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stock-table-panel"));
  // The model comes first because the delegate is constructed with a reference to it. Both are
  // children of the table, which deletes them.
  m_model = new StockTableModel(this);
  m_delegate = new StockRowDelegate(*m_model, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(13, 12, 13, 12);
  column->setSpacing(10);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(12);
  auto* title =
      new ElidedLabel(QStringLiteral("Inventory list"), AppTypography::style(TypeRole::titleMedium));
  title->setObjectName(QStringLiteral("stockTableTitle"));
  titleRow->addWidget(title, 1);
  m_count = new ElidedLabel(
      QString(),
      AppTypography::style(TypeRole::labelMedium).withColor(AppColors::strongSecondaryText));
  m_count->setObjectName(QStringLiteral("stockTableCount"));
  m_count->setAlignment(Qt::AlignRight);
  // The count never grows beyond its text, and the title, with stretch 1, takes the remaining
  // width and is the one to be elided.
  m_count->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  titleRow->addWidget(m_count, 0, Qt::AlignVCenter);
  column->addLayout(titleRow);

  m_header = new OperationsTableHeader(OperationsTableHeaderConfig::stockTable(), this);
  // "Actions" has the smallest weight but stands over an action column wider
  // than its share: it is never cut, and the rows know what it keeps.
  ElidedLabel* actionsTitle = m_header->labels().last();
  // The full title's width becomes its minimum, and the delegate gets the same number, so that
  // header and rows reserve the same space.
  actionsTitle->setMinimumWidth(actionsTitle->sizeHint().width());
  m_delegate->setActionsTitleWidth(actionsTitle->minimumWidth());
  addPaintedRowHeader(*column, m_header);

  // The row actions are reached with Left and Right and run with Enter or
  // Space.
  m_view = new PaintedRowListView(
      {.moveFocus = [this](int step) { moveFocusedAction(step); },
       .activate = [this] { activateCurrent(); },
       .rowReached = {},
       // The focus always shows on a row.
       .focusIn =
           [this] {
             // A row that is already current keeps the focus, and an empty list has none to offer.
             if (m_view->currentIndex().isValid() || m_model->rowCount() == 0) return;
             // A point just inside the top left corner finds the topmost row in sight, so focusing
             // a scrolled list does not jump to its start. If no row lies there, the first row is
             // used.
             const QModelIndex top = m_view->indexAt(QPoint(4, 4));
             // NoUpdate makes the row current without selecting it.
             m_view->selectionModel()->setCurrentIndex(top.isValid() ? top : m_model->index(0),
                                                       QItemSelectionModel::NoUpdate);
           }},
      this);
  m_view->setObjectName(QStringLiteral("stockTableList"));
  m_view->setModel(m_model);
  m_view->setItemDelegate(m_delegate);
  setUpPaintedRowList(*m_view, QStringLiteral("Inventory list"));
  // Both objects are watched because Qt delivers keys and focus changes to the view, but mouse
  // events to its viewport.
  m_view->installEventFilter(this);
  m_view->viewport()->installEventFilter(this);
  connect(m_delegate, &StockRowDelegate::partActivated, this,
          [this](const QModelIndex& index, StockRowPart part) { activate(index, part); });
  clearFocusedPartOnRowChange(*m_view, *m_delegate, StockRowPart::none, this);

  m_empty = new CompactEmptyInventory(this);
  m_body = addPaintedRowBody(*column, m_view, m_empty);

  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // Has to stay last: it uses the model, view, count label, body and empty state created above.
  applyInputs(std::move(inputs));
}

StockTable::~StockTable() = default;

void StockTable::refresh(StockTableInputs inputs) { applyInputs(std::move(inputs)); }

void StockTable::applyInputs(StockTableInputs inputs) {
  m_onRestock = std::move(inputs.onRestock);
  m_onEdit = std::move(inputs.onEdit);
  m_onSelect = std::move(inputs.onSelect);
  // Read before setProducts replaces the rows, for the comparison that decides on updateGeometry
  // below.
  const bool wasEmpty = m_model->rowCount() == 0;
  // The flags and the date go in before the products, so that whatever reads rows during a reset
  // already sees the new context.
  m_model->setRowContext(std::move(inputs.categoryLabelFor), inputs.canManage, inputs.isBusy,
                         inputs.expiryWarningDays, terminalToday());
  const bool reset = m_model->setProducts(std::move(inputs.products));
  const bool empty = m_model->rowCount() == 0;
  if (reset) {
    // Another list: it is read from its top, and a focused list shows its
    // focus on the first row.
    m_view->scrollToTop();
    // The reset has dropped the view's current index, so a list that holds the keyboard focus
    // needs a new one to show it on.
    if (m_view->hasFocus() && !empty) {
      m_view->selectionModel()->setCurrentIndex(m_model->index(0), QItemSelectionModel::NoUpdate);
    }
  }
  m_count->setText(countText());
  m_body->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_view);
  // sizeHint differs between the two states, 380 high with products and 240 without, so layouts
  // are told only when the state flips.
  if (empty != wasEmpty) updateGeometry();
  // The height of a row depends on whether it shows actions or the badge.
  updateRowWidth();
  // Category labels come from the page's resolver, which may answer
  // differently now: the rows in sight are drawn again.
  m_view->viewport()->update();
}

QString StockTable::countText() const {
  return itemCountText(m_model->products().size());
}

bool StockTable::showsEmptyState() const { return m_body->currentWidget() == m_empty; }

void StockTable::updateRowWidth() { updatePaintedRowWidth(*m_view, *m_delegate, m_itemHeight); }

std::optional<QRect> StockTable::rectForPart(const QString& productId, StockRowPart part) {
  // An unknown product reaches the helper as row -1. The manage flag is passed on because a row's
  // geometry depends on whether it has actions.
  return paintedRowPartRect(*m_view, m_model->rowOfProduct(productId), showsEmptyState(),
                            [&](const QRect& item) {
                              return m_delegate->geometryFor(item, m_model->canManage())
                                  .rectOf(part);
                            });
}

std::optional<QRect> StockTable::rectForKey(const QString& key) {
  const std::optional<QString> id = StockRow::productIdOfKey(key);
  if (!id) return std::nullopt;
  const int row = m_model->rowOfProduct(*id);
  if (row < 0) return std::nullopt;
  // The row's own key list decides: an action key asked for by a user who may not manage stock
  // ends here.
  const QStringList keys = m_model->data(m_model->index(row), StockTableModel::RowKeysRole)
                               .toStringList();
  if (!keys.contains(key)) return std::nullopt;
  // The rail belongs to the wide form, and the stack, status wrap and action wrap to the narrow
  // one. The button keys serve both forms.
  const bool wide = StockRowDelegate::isWideRow(m_delegate->rowWidth());
  StockRowPart part = StockRowPart::none;
  if (key == StockRow::rowRailKeyFor(*id)) {
    if (wide) part = StockRowPart::card;
  } else if (key == StockRow::rowStackKeyFor(*id)) {
    if (!wide) part = StockRowPart::card;
  } else if (key == StockRow::statusWrapKeyFor(*id)) {
    if (!wide) part = StockRowPart::statusWrap;
  } else if (key == StockRow::actionWrapKeyFor(*id)) {
    if (!wide) part = StockRowPart::actions;
  } else if (key == StockRow::viewButtonKeyFor(*id)) {
    part = StockRowPart::view;
  } else if (key == StockRow::restockButtonKeyFor(*id)) {
    part = StockRowPart::restock;
  } else if (key == StockRow::editButtonKeyFor(*id)) {
    part = StockRowPart::edit;
  }
  // Reached with none when the key belongs to the other form, for example a rail key while the row
  // is narrow.
  if (part == StockRowPart::none) return std::nullopt;
  return rectForPart(*id, part);
}

std::optional<StockRowView> StockTable::rowView(const QString& productId) const {
  const int row = m_model->rowOfProduct(productId);
  if (row < 0) return std::nullopt;
  return m_delegate->viewFor(m_model->index(row));
}

void StockTable::activate(const QModelIndex& index, StockRowPart part) {
  if (!index.isValid() || index.row() >= m_model->rowCount()) return;
  // A copy, because a refresh before the queued call runs may remove the row or put another
  // product in it. With the table as context object, Qt drops the call if the table is destroyed
  // first.
  const Product product = m_model->productAt(index.row());
  // After the click has been handled: what the callbacks change (a
  // refresh of this list, a dialog) never runs inside the list's own
  // event.
  QMetaObject::invokeMethod(
      this,
      [this, product, part] {
        // The callbacks are looked up when the queued call runs, so a refresh in between makes the
        // newer ones count.
        if (part == StockRowPart::restock) {
          if (!m_onRestock) return;
          // The callback is copied into the action, which keeps it alive even if a refresh
          // replaces the member while the task is suspended.
          startGuardedAction(
              this, [action = m_onRestock, product] { return action(product); },
              QStringLiteral("Stock quantity change"));
        } else if (part == StockRowPart::edit) {
          if (!m_onEdit) return;
          startGuardedAction(
              this, [action = m_onEdit, product] { return action(product); },
              QStringLiteral("Product edit"));
        } else if (m_onSelect) {
          // Each part other than restock and edit ends here, so View and a click on the card both
          // select the product.
          m_onSelect(product);
        }
      },
      Qt::QueuedConnection);
}

void StockTable::moveFocusedAction(int step) {
  const QModelIndex current = m_view->currentIndex();
  // Without the right to manage, a row has no actions for the focus to move to.
  if (!current.isValid() || !m_model->canManage()) return;
  moveFocusedRowPart(*m_view, *m_delegate, stockActionOrder(m_delegate->viewFor(current)), step);
}

void StockTable::activateCurrent() {
  // With no action focused, the card part is what gets activated, which leads to the selection
  // callback in activate.
  activateFocusedRowPart(
      *m_view, *m_delegate, StockRowPart::card,
      [this](const QModelIndex& current) { return stockActionOrder(m_delegate->viewFor(current)); },
      [this](const QModelIndex& index, StockRowPart part) { activate(index, part); });
}

QSize StockTable::sizeHint() const {
  return {760, showsEmptyState() ? kEmptyHeight : kProductsHeight};
}

QSize StockTable::minimumSizeHint() const { return {280, 200}; }

void StockTable::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRoundedBox(painter, QRectF(rect()), 14, argb(AppColors::cardSurface), argb(AppColors::line),
                  1.0);
}

bool StockTable::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class returns false, so the view and viewport still
  // handle it themselves.
  watchPaintedRowEvent(*m_view, *m_delegate, watched, event, [this] { updateRowWidth(); });
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmorant
