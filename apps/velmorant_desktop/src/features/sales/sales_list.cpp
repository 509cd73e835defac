/*
 * Shows the receipts in a bordered panel: a title with a count badge, column headings, and a body
 * that switches between the row list and an empty state. applyInputs hands the sales to the model,
 * then brings the badge, body and row width in line with it. Parts reported by the delegate,
 * keyboard actions and row moves all end in activate, which queues the owner's callback. The panel
 * doesn't change the selected sale itself; that arrives with the next inputs.
 */
#include "features/sales/sales_list.h"

#include "features/common/operations_table_header.h"
#include "features/common/painted_row_list.h"
#include "features/common/painted_row_table.h"

#include "design_system/components/status_badge.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"

#include <QBoxLayout>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>

#include <array>

namespace velmorant {
namespace {

// The panel's inner margin; its title switches on the panel's own width.
constexpr int kSalesListPadding = 12;

// The row's actions in the order the keyboard focus moves over them, each
// with whether it can take the focus now.
std::array<std::pair<SaleRowPart, bool>, 4> saleActionOrder(const SaleRowView& view) {
  // The first stop, none, is the row itself. It is always available, so the focus has a place even
  // when the three actions are disabled.
  return {std::pair{SaleRowPart::none, true}, std::pair{SaleRowPart::open, view.open.enabled},
          std::pair{SaleRowPart::reprint, view.reprint.enabled},
          std::pair{SaleRowPart::refund, view.refund.enabled}};
}

}  // namespace

// ---- Model ----------------------------------------------------------------

SalesListModel::SalesListModel(QObject* parent) : QAbstractListModel(parent) {}

int SalesListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_sales.size());
}

QVariant SalesListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Sale& sale = saleAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      // Built from the same presentation as the row, so the accessible text gives the receipt
      // label, status and total as the view words them.
      const SaleRowView view = SaleRow::present(rowInput(index.row()));
      return view.receiptLabel + QStringLiteral(", ") + view.status.text + QStringLiteral(", ") +
             view.totalText;
    }
    case SaleIdRole:
      return sale.id;
    case RowKeysRole:
      return SaleRow::keysFor(sale.id);
    default:
      return {};
  }
}

QHash<int, QByteArray> SalesListModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(SaleIdRole, "saleId");
  names.insert(RowKeysRole, "rowKeys");
  return names;
}

int SalesListModel::rowOfSale(const QString& saleId) const {
  // The id lookup is filled on the first call after a reset and reused until the next one.
  // In-place updates leave it alone, because setSales takes that path only when the row ids are
  // the same.
  if (!m_rowByIdValid) {
    fillRowsById(m_rowById, m_sales);
    m_rowByIdValid = true;
  }
  return m_rowById.value(saleId, -1);
}

SaleRowInput SalesListModel::rowInput(int row) const {
  const Sale& sale = saleAt(row);
  return SaleRowInput{.sale = sale,
                      .isBusy = m_isBusy,
                      .selected = isSelectedRowId(m_selectedId, sale.id),
                      .canRefund = sale.status == SaleStatus::completed};
}

// Resets the model when the row ids differ, else updates the rows in place, which keeps the view's
// current index. Returns true after a reset, so the caller knows that it has to restore the scroll
// position and current row.
bool SalesListModel::setSales(std::vector<Sale> sales, std::optional<QString> selectedId,
                              bool isBusy) {
  if (!sameRowIds(sales, m_sales)) {
    beginResetModel();
    m_sales = std::move(sales);
    m_selectedId = std::move(selectedId);
    m_isBusy = isBusy;
    // Dropped before endResetModel, because a slot that runs on the reset may already call
    // rowOfSale.
    m_rowByIdValid = false;
    m_rowById.clear();
    endResetModel();
    return true;
  }
  // The busy flag goes into every row's input, so a change of it marks every row as changed.
  const bool allChanged = isBusy != m_isBusy;
  // Compared before the members are overwritten, as it needs both old and new values. If the
  // selection moves from row 1 to row 4, both rows count as changed and one dataChanged covers the
  // span.
  const auto changed = changedRowSpan(sales.size(), [&](std::size_t row) {
    const QString& id = sales[row].id;
    return allChanged || !(sales[row] == m_sales[row]) ||
           isSelectedRowId(m_selectedId, id) != isSelectedRowId(selectedId, id);
  });
  m_sales = std::move(sales);
  m_selectedId = std::move(selectedId);
  m_isBusy = isBusy;
  // Sent only once the new values are stored, since views answer it by reading the model again.
  if (changed) Q_EMIT dataChanged(index(changed->first), index(changed->second));
  return false;
}

// ---- Empty state ----------------------------------------------------------

CompactEmptyLedger::CompactEmptyLedger(QWidget* parent) : QWidget(parent) {
  layOutPaintedRowEmptyState(
      this, {.objectName = QStringLiteral("sales-list-empty-state"),
             .icon = QStringLiteral("receipt"),
             .iconTileSize = 44,
             .iconTileRadius = 12,
             .iconSize = 22,
             .iconGap = 10,
             .title = QStringLiteral("No receipts match the current filters"),
             .titleName = QStringLiteral("salesEmptyTitle"),
             .message = QStringLiteral(
                 "Clear the search or filters, then review the full receipt list."),
             .messageName = QStringLiteral("salesEmptyMessage")});
}

// ---- List -----------------------------------------------------------------

SalesList::SalesList(SalesListInputs inputs, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sales-list-panel"));
  // The delegate is built on the model, so the model has to exist first.
  m_model = new SalesListModel(this);
  m_delegate = new SaleRowDelegate(*m_model, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSalesListPadding, kSalesListPadding, kSalesListPadding,
                             kSalesListPadding);
  column->setSpacing(10);

  auto* title =
      new ElidedLabel(QStringLiteral("Receipts"), AppTypography::style(TypeRole::titleMedium));
  title->setObjectName(QStringLiteral("salesListTitle"));
  // The badge is replaced whenever the count changes. This slot stays, so the title's layouts can
  // hold it without knowing the current badge.
  m_badgeSlot = new QWidget;
  auto* slot = new QHBoxLayout(m_badgeSlot);
  slot->setContentsMargins(0, 0, 0, 0);
  m_badgeSlot->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // The box lies inside the panel's padding and measures its own width. Taking off 2 * 12 = 24
  // makes the title switch when the panel itself is kTitleStackWidth wide.
  m_title = new BreakpointBox(
      kTitleStackWidth - 2 * kSalesListPadding, QStringLiteral("sales-list-title-header-row"),
      QStringLiteral("sales-list-title-header-stack"),
      [title, badge = m_badgeSlot](bool wide) -> QLayout* {
        // Each arrangement is a new layout around the same title and slot widgets, so the badge
        // survives a switch.
        if (wide) {
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(12);
          row->addWidget(title, 1, Qt::AlignVCenter);
          row->addWidget(badge, 0, Qt::AlignVCenter);
          return row;
        }
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        stack->addWidget(title);
        stack->addWidget(badge, 0, Qt::AlignLeft);
        return stack;
      },
      this);
  column->addWidget(m_title);

  m_header = new OperationsTableHeader(OperationsTableHeaderConfig::receiptsList(), this);
  addPaintedRowHeader(*column, m_header);

  m_view = new PaintedRowListView(
      {.moveFocus = [this](int step) { moveFocusedAction(step); },
       .activate = [this] { activateCurrent(); },
       .rowReached = [this] { selectCurrent(); },
       // The focus always shows on a row: the selected one when there is one.
       .focusIn =
           [this] {
             // A current row from earlier is kept, and an empty list has no row to mark.
             if (m_view->currentIndex().isValid() || m_model->rowCount() == 0) return;
             int row = 0;
             // The selected sale may be filtered out; rowOfSale then gives -1, which becomes the
             // first row.
             if (m_inputs.selectedId) row = std::max(0, m_model->rowOfSale(*m_inputs.selectedId));
             // NoUpdate moves only the current index. The selected look comes from the model's
             // selected id, not from the view's selection.
             m_view->selectionModel()->setCurrentIndex(m_model->index(row),
                                                       QItemSelectionModel::NoUpdate);
           }},
      this);
  m_view->setObjectName(QStringLiteral("salesListView"));
  m_view->setModel(m_model);
  m_view->setItemDelegate(m_delegate);
  setUpPaintedRowList(*m_view, QStringLiteral("Receipts"));
  // Both are watched because Qt delivers different events to each; mouse events, for one, go to
  // the viewport.
  m_view->installEventFilter(this);
  m_view->viewport()->installEventFilter(this);
  connect(m_delegate, &SaleRowDelegate::partActivated, this,
          [this](const QModelIndex& index, SaleRowPart part) { activate(index, part); });
  // The focused action belongs to one row. Clearing it on a row change keeps Enter on the new row
  // from running the action that was focused on the old one.
  clearFocusedPartOnRowChange(*m_view, *m_delegate, SaleRowPart::none, this);

  m_empty = new CompactEmptyLedger(this);
  m_body = addPaintedRowBody(*column, m_view, m_empty);

  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // Comes last, as it uses the model, view, empty state, body and badge slot made above.
  applyInputs(std::move(inputs));
}

SalesList::~SalesList() = default;

void SalesList::refresh(SalesListInputs inputs) { applyInputs(std::move(inputs)); }

void SalesList::applyInputs(SalesListInputs inputs) {
  // The sales are taken out first, so the model holds the rows and m_inputs keeps only the
  // remaining inputs and callbacks.
  std::vector<Sale> sales = std::move(inputs.sales);
  m_inputs = std::move(inputs);
  const bool reset = m_model->setSales(std::move(sales), m_inputs.selectedId, m_inputs.isBusy);
  const bool empty = m_model->rowCount() == 0;
  if (reset) {
    m_view->scrollToTop();
    // A reset clears the current index, and a view that already has the focus gets no new focus-in
    // event to set it. Without the focus, the focusIn callback does this later.
    if (m_view->hasFocus() && !empty) {
      int row = 0;
      if (m_inputs.selectedId) row = std::max(0, m_model->rowOfSale(*m_inputs.selectedId));
      m_view->selectionModel()->setCurrentIndex(m_model->index(row),
                                                QItemSelectionModel::NoUpdate);
    }
  }
  setCount(static_cast<int>(m_model->rowCount()));
  // The cast gives both branches one pointer type, which the conditional operator needs.
  m_body->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_view);
  updateRowWidth();
  m_view->viewport()->update();
}

void SalesList::setCount(int count) {
  // The null test makes sure that the first call builds a badge whatever the count is.
  if (count == m_count && m_badge != nullptr) return;
  m_count = count;
  // Deleting a widget also takes it out of its layout, so the slot holds one badge at a time. On
  // the first call the pointer is null and this does nothing.
  delete m_badge;
  m_badge = new StatusBadge(QString::number(count) + QStringLiteral(" shown"),
                            count > 0 ? StatusTone::info : StatusTone::neutral,
                            QStringLiteral("receipt"), m_badgeSlot);
  m_badge->setObjectName(QStringLiteral("sales-list-count"));
  m_badgeSlot->layout()->addWidget(m_badge);
}

bool SalesList::showsEmptyState() const { return m_body->currentWidget() == m_empty; }

void SalesList::updateRowWidth() { updatePaintedRowWidth(*m_view, *m_delegate, m_itemHeight); }

std::optional<QRect> SalesList::rectForPart(const QString& saleId, SaleRowPart part) {
  // The part is located through the delegate's geometry for the item's rectangle, so callers need
  // not know the row layout.
  return paintedRowPartRect(*m_view, m_model->rowOfSale(saleId), showsEmptyState(),
                            [&](const QRect& item) {
                              return m_delegate->geometryFor(item).rectOf(part);
                            });
}

std::optional<QRect> SalesList::rectForKey(const QString& key) {
  const std::optional<QString> id = SaleRow::saleIdOfKey(key);
  if (!id || m_model->rowOfSale(*id) < 0) return std::nullopt;
  // The keys depend on the layout: the rail key has a rectangle only on a wide row, the stack and
  // metadata keys only on a narrow one, and the action key on both.
  const bool wide = SaleRowDelegate::isWideRow(m_delegate->rowWidth());
  SaleRowPart part = SaleRowPart::none;
  if (key == SaleRow::rowRailKeyFor(*id)) {
    if (wide) part = SaleRowPart::card;
  } else if (key == SaleRow::rowStackKeyFor(*id)) {
    if (!wide) part = SaleRowPart::card;
  } else if (key == SaleRow::metadataWrapKeyFor(*id)) {
    if (!wide) part = SaleRowPart::metadataWrap;
  } else if (key == SaleRow::actionWrapKeyFor(*id)) {
    part = SaleRowPart::actions;
  }
  // Here none means that the key names nothing in the current layout.
  if (part == SaleRowPart::none) return std::nullopt;
  return rectForPart(*id, part);
}

std::optional<SaleRowView> SalesList::rowView(const QString& saleId) const {
  const int row = m_model->rowOfSale(saleId);
  if (row < 0) return std::nullopt;
  return m_delegate->viewFor(m_model->index(row));
}

// The one way out to the owner's callbacks, for the mouse and the keyboard alike. An index past
// the last row is ignored.
void SalesList::activate(const QModelIndex& index, SaleRowPart part) {
  if (!index.isValid() || index.row() >= m_model->rowCount()) return;
  // A copy, because the queued call runs later, when the model may hold other sales.
  const Sale sale = m_model->saleAt(index.row());
  // Moved at once, so the keyboard goes on from the row that was just used.
  m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // Queued so that the view finishes its own event first: a callback may lead to refresh, which
  // can reset the model. With this panel as context, Qt drops the call if the panel is destroyed
  // before it runs.
  QMetaObject::invokeMethod(
      this,
      [this, sale, part] {
        // Read when the call runs, so callbacks replaced by a refresh in between are the ones
        // used.
        const SalesListInputs& in = m_inputs;
        if (part == SaleRowPart::open) {
          if (in.onOpen) in.onOpen(sale);
        } else if (part == SaleRowPart::reprint) {
          if (in.onReprint) in.onReprint(sale);
        } else if (part == SaleRowPart::refund) {
          // The status is tested again on the copied sale, apart from whether the row offered the
          // action.
          if (in.onRefund && sale.status == SaleStatus::completed) in.onRefund(sale);
        } else if (in.onSelect) {
          // Any other part, such as the card, selects the sale.
          in.onSelect(sale);
        }
      },
      Qt::QueuedConnection);
}

void SalesList::selectCurrent() {
  const QModelIndex current = m_view->currentIndex();
  // Reaching a row by keyboard counts as a click on its card, so the owner is told of each row
  // reached.
  if (current.isValid()) activate(current, SaleRowPart::card);
}

void SalesList::moveFocusedAction(int step) {
  const QModelIndex current = m_view->currentIndex();
  if (!current.isValid()) return;
  // The order is built anew from the current row's view, because the enabled actions differ
  // between rows and inputs.
  moveFocusedRowPart(*m_view, *m_delegate, saleActionOrder(m_delegate->viewFor(current)), step);
}

void SalesList::activateCurrent() {
  // The card stands for the row itself when no action has the focus. The resulting part goes
  // through activate, as a click does.
  activateFocusedRowPart(
      *m_view, *m_delegate, SaleRowPart::card,
      [this](const QModelIndex& current) { return saleActionOrder(m_delegate->viewFor(current)); },
      [this](const QModelIndex& index, SaleRowPart part) { activate(index, part); });
}

QSize SalesList::sizeHint() const { return {760, 380}; }

QSize SalesList::minimumSizeHint() const { return {280, 200}; }

void SalesList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The half-pixel inset puts the middle of the 1 px border on pixel centres, so it is drawn sharp
  // and not cut off at the widget's edge.
  paintRoundedBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14,
                  argb(AppColors::white), argb(AppColors::line), 1.0);
}

bool SalesList::eventFilter(QObject* watched, QEvent* event) {
  // Only observes: the helper's work doesn't decide the result, and the event goes on to the base
  // class. The callback fits the rows to a new width.
  watchPaintedRowEvent(*m_view, *m_delegate, watched, event, [this] { updateRowWidth(); });
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmorant
