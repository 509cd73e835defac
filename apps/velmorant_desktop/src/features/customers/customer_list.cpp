/*
 * Shows customers as painted rows and reports the one the user picks. refresh hands the customers
 * and the selected id to the model, which either resets or announces the changed rows, and then
 * brings up the list or the empty state. The delegate paints from the model, and both take the row
 * width stored there, so a resize of the viewport has to pass through updateRowWidth before rows
 * are laid out again. Picking a row changes nothing in the model: it calls onSelect, and the row
 * looks selected once a refresh brings its id.
 */
#include "features/customers/customer_list.h"

#include "features/common/empty_state.h"
#include "features/common/painted_row_list.h"
#include "features/common/painted_row_table.h"

#include "design_system/foundation/app_icons.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyle>
#include <QToolTip>

namespace velmorant {
namespace {

// Pixel sizes that chevronRect and paint share, so that the text ends clear of the chevron.
constexpr int kCustomerRowPadding = 12;
constexpr int kCustomerRowIcon = 34;
constexpr int kCustomerRowChevron = 20;

bool customerTextIsBlank(const std::optional<QString>& text) {
  return !text || text->trimmed().isEmpty();
}

// One text for both the chevron's tip and the row's accessible description.
QString customerChevronLabel() { return QStringLiteral("Open customer details"); }

}  // namespace

// Lowercases the id, keeps a to z and 0 to 9, and turns each run of other characters into one
// underscore, with none left at the ends: "Cust--42!" becomes "cust_42". Accented and non-Latin
// letters count as other characters. The result is not unique, since "A-1" and "a 1" both give
// "a_1". The fallback is returned as given when nothing is left.
QString customerRowKeyPart(const QString& id, const QString& fallback) {
  QString part;
  for (const QChar c : id.toLower()) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      part += c;
    } else if (!part.endsWith(u'_')) {
      part += u'_';
    }
  }
  while (part.startsWith(u'_')) part.remove(0, 1);
  while (part.endsWith(u'_')) part.chop(1);
  return part.isEmpty() ? fallback : part;
}

QString customerRowSplitKey(const QString& customerId) {
  return QStringLiteral("customer_management_") + customerRowKeyPart(customerId) +
         QStringLiteral("_split_row");
}

QString customerRowStackKey(const QString& customerId) {
  return QStringLiteral("customer_management_") + customerRowKeyPart(customerId) +
         QStringLiteral("_compact_stack");
}

// Phone, then email, with " | " only between two present values. Blank ones are skipped, so the
// result is empty when neither is there, and callers use that to leave the line out.
QString customerContactLine(const Customer& customer) {
  QStringList parts;
  if (!customerTextIsBlank(customer.phone)) parts << *customer.phone;
  if (!customerTextIsBlank(customer.email)) parts << *customer.email;
  return parts.join(QStringLiteral(" | "));
}

// ---- Model ----------------------------------------------------------------

CustomerListModel::CustomerListModel(QObject* parent) : QAbstractListModel(parent) {}

// A flat list: rows themselves have no children, so a valid parent gives 0.
int CustomerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_customers.size());
}

// The range test must precede customerAt, which is given the bare row number. An unknown role
// gives an empty value.
QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Customer& customer = customerAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return customer.name;
    case Qt::AccessibleTextRole: {
      const QString contact = customerContactLine(customer);
      return contact.isEmpty() ? customer.name : customer.name + QStringLiteral(", ") + contact;
    }
    case Qt::AccessibleDescriptionRole:
      return customerChevronLabel();
    case CustomerIdRole:
      return customer.id;
    case RowKeyRole:
      // The key names the form the row has at the present width, so it changes when the width
      // crosses the split.
      return wideRows() ? customerRowSplitKey(customer.id) : customerRowStackKey(customer.id);
    case SelectedRole:
      return isSelectedRowId(m_selectedId, customer.id);
    default:
      return {};
  }
}

// Gives -1 for an id that is not in the list; callers clamp that to the first row.
int CustomerListModel::rowOfCustomer(const QString& customerId) const {
  return m_rowById.value(customerId, -1);
}

// Of the roles in data, only the row key depends on the width, and only on which side of
// kSplitWidth it lies, so other width changes announce nothing. An empty list has no index to
// announce. Laying the rows out again is left to the caller.
void CustomerListModel::setRowWidth(int width) {
  const bool wasWide = wideRows();
  m_rowWidth = width;
  if (wasWide != wideRows() && !m_customers.empty()) {
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {RowKeyRole});
  }
}

bool CustomerListModel::wideRows() const { return m_rowWidth >= CustomerRowDelegate::kSplitWidth; }

// Returns true when the model was reset, which tells the list to scroll to the top and restore its
// current row. When the rows are still the same customers, only changed rows are announced, so the
// scroll position and the current row survive.
bool CustomerListModel::setCustomers(std::vector<Customer> customers,
                                     std::optional<QString> selectedId) {
  if (!sameRowIds(customers, m_customers)) {
    beginResetModel();
    m_customers = std::move(customers);
    m_selectedId = std::move(selectedId);
    // Filled inside the reset, so a view reacting to its end finds ids and rows in step. The other
    // path can keep the map, as its row ids are unchanged.
    fillRowsById(m_rowById, m_customers);
    endResetModel();
    return true;
  }
  // Must run before the moves below, since it compares new values with old ones. A row also counts
  // as changed when it gains or loses the selection: moving it from row 2 to row 5 marks both
  // rows.
  const auto changed = changedRowSpan(customers.size(), [&](std::size_t row) {
    const QString& id = customers[row].id;
    return !(customers[row] == m_customers[row]) ||
           isSelectedRowId(m_selectedId, id) != isSelectedRowId(selectedId, id);
  });
  m_customers = std::move(customers);
  m_selectedId = std::move(selectedId);
  if (changed) Q_EMIT dataChanged(index(changed->first), index(changed->second));
  return false;
}

// ---- Rows -----------------------------------------------------------------

CustomerRowDelegate::CustomerRowDelegate(const CustomerListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

// Used for painting and for the tip, so the pointer is tested against the place where the chevron
// is drawn. QRect::right() is the last pixel inside, hence the + 1: an item 400 wide from 0 has
// its card end at 397 and the chevron at 366 to 385, which leaves 12 px of padding.
QRect CustomerRowDelegate::chevronRect(const QRect& itemRect, bool wide) {
  const QRect card = itemRect.adjusted(0, 0, -2, -kRowGap);
  const int x = card.right() - kCustomerRowPadding - kCustomerRowChevron + 1;
  if (wide) {
    return {x, card.center().y() - kCustomerRowChevron / 2 + 1, kCustomerRowChevron,
            kCustomerRowChevron};
  }
  // In the narrow form the chevron sits 8 px above the bottom edge of the card, below the band
  // that holds the icon and the text.
  return {x, card.bottom() - 8 - kCustomerRowChevron + 1, kCustomerRowChevron,
          kCustomerRowChevron};
}

void CustomerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (!index.isValid() || index.row() >= m_model.rowCount()) return;
  // 2 px at the end keep the border clear of the list's scroll bar.
  const QRect card = option.rect.adjusted(0, 0, -2, -kRowGap);
  const bool wide = m_model.wideRows();
  const bool selected = index.data(CustomerListModel::SelectedRole).toBool();
  const bool focused = (option.state & QStyle::State_HasFocus) != 0;
  const QColor fill = selected ? blend(argb(AppColors::white), argb(AppColorScheme::primaryContainer), 0.45)
                               : argb(AppColors::white);
  // Focus outranks selection for the border, while the fill still shows the selection, so a row
  // that has both remains recognisable as both.
  const QColor border = focused    ? argb(AppColors::brandGreen)
                        : selected ? argb(AppColors::highlightedCardBorder)
                                   : argb(AppColors::line);
  // The half-pixel inset puts the middle of a 1 px line on pixel centres, which keeps the border
  // sharp under antialiasing.
  paintRoundedBox(*painter, QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, fill, border,
                  focused ? 2.0 : 1.0);

  // Icon and text are centred in a band of the wide form's height in both forms, so they keep
  // their place when a row becomes taller for the narrow form.
  const int topBandHeight = kSplitHeight;
  const QRect iconBox(card.left() + kCustomerRowPadding,
                      card.top() + (topBandHeight - kCustomerRowIcon) / 2, kCustomerRowIcon,
                      kCustomerRowIcon);
  paintIconTile(*painter, iconBox, 9, argb(AppColors::tintGreen), argb(AppColors::faintLine),
                QStringLiteral("person"), 18, argb(AppColors::deepGreen));

  const QRect chevron = chevronRect(option.rect, wide);
  // The text starts 12 px after the icon: with the card at 0 the icon covers 12 to 45 and the text
  // begins at 58.
  const int textLeft = iconBox.right() + 1 + 12;
  // Only the wide form has the chevron beside the text; in the narrow one the text may run to the
  // card's padding. The width is held at 0 or more for very narrow lists.
  const int textRight = wide ? chevron.left() - 12 : card.right() - kCustomerRowPadding;
  const int textWidth = std::max(0, textRight - textLeft);

  const QString contact = customerContactLine(m_model.customerAt(index.row()));
  const TypeStyle nameStyle =
      AppTypography::style(TypeRole::titleSmall).withWeight(selected ? 800 : 600);
  const TypeStyle contactStyle =
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText);
  const QFont nameFont = nameStyle.font();
  const QFont contactFont = contactStyle.font();
  const QFontMetrics nameMetrics(nameFont);
  const QFontMetrics contactMetrics(contactFont);
  // Name and contact are centred as one block: heights of 16 and 14 with the 2 px gap make 32.
  // Without a contact the name is centred alone.
  const int block = nameMetrics.height() + (contact.isEmpty() ? 0 : 2 + contactMetrics.height());
  int y = card.top() + (topBandHeight - block) / 2;
  painter->setFont(nameFont);
  painter->setPen(QColor::fromRgba(nameStyle.color));
  painter->drawText(QRect(textLeft, y, textWidth, nameMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                           Qt::ElideRight, textWidth));
  if (!contact.isEmpty()) {
    y += nameMetrics.height() + 2;
    painter->setFont(contactFont);
    painter->setPen(QColor::fromRgba(contactStyle.color));
    painter->drawText(QRect(textLeft, y, textWidth, contactMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      contactMetrics.elidedText(contact, Qt::ElideRight, textWidth));
  }
  AppIcons::paint(*painter, QRectF(chevron), QStringLiteral("chevron_right"),
                  argb(selected ? AppColors::deepGreen : AppColors::mutedText));
  painter->restore();
}

// The size comes from the width stored in the model and not from the option, so it is current only
// after setRowWidth.
QSize CustomerRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {m_model.rowWidth(), itemHeightFor(m_model.rowWidth())};
}

// Only the chevron has a tip; elsewhere one still showing is hidden. The base class is not called
// in either case.
bool CustomerRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex&) {
  if (event->type() == QEvent::ToolTip && chevronRect(option.rect, m_model.wideRows()).contains(event->pos())) {
    QToolTip::showText(event->globalPos(), customerChevronLabel(), view);
    return true;
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

// ---- List -----------------------------------------------------------------

CustomerList::CustomerList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("customers_management_list_panel"));
  m_model = new CustomerListModel(this);
  // The delegate keeps a reference to the model, so the model has to exist first.
  m_delegate = new CustomerRowDelegate(*m_model, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The callbacks look up m_view when they run, since it is not yet assigned while they are being
  // made. Activating or reaching a row reports it just as a click does.
  m_view = new PaintedRowListView(
      {.moveFocus = {},
       .activate = [this] { selectRow(m_view->currentIndex()); },
       .rowReached = [this] { selectRow(m_view->currentIndex()); },
       // The focus shows on a row: the selected one.
       .focusIn =
           [this] {
             if (m_model->rowCount() == 0) return;
             int row = 0;
             if (m_inputs.selectedId) {
               // An id no longer in the list gives -1, which becomes the first row. NoUpdate moves
               // the current row without touching the view's own selection, as the selected look
               // comes from the model's id.
               row = std::max(0, m_model->rowOfCustomer(*m_inputs.selectedId));
             }
             m_view->selectionModel()->setCurrentIndex(m_model->index(row),
                                                       QItemSelectionModel::NoUpdate);
           }},
      this);
  m_view->setObjectName(QStringLiteral("customersListView"));
  m_view->setModel(m_model);
  m_view->setItemDelegate(m_delegate);
  setUpPaintedRowList(*m_view, QStringLiteral("Customers"));
  QPalette look = m_view->palette();
  look.setColor(QPalette::Base, argb(AppColors::white));
  m_view->setPalette(look);
  m_view->viewport()->installEventFilter(this);
  connect(m_view, &QListView::clicked, this, [this](const QModelIndex& index) {
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectRow(index);
  });

  m_empty = new EmptyState(QStringLiteral("people"), QStringLiteral("No customers found"),
                           QStringLiteral("Clear the search or add customer records from the "
                                          "Customers view."),
                           this);
  m_empty->setObjectName(QStringLiteral("customersListEmptyState"));
  m_body = addPaintedRowBody(*column, m_view, m_empty);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void CustomerList::refresh(CustomerListInputs inputs) {
  // The customers are taken out before the rest is stored, so the model is their only holder. The
  // selected id is kept in both places, because the focus handling reads it from m_inputs.
  std::vector<Customer> customers = std::move(inputs.customers);
  m_inputs = std::move(inputs);
  const bool reset = m_model->setCustomers(std::move(customers), m_inputs.selectedId);
  const bool empty = m_model->rowCount() == 0;
  // A model reset clears the current index, so a focused list needs it set again or no row would
  // show the focus.
  if (reset) {
    m_view->scrollToTop();
    if (m_view->hasFocus() && !empty) {
      int row = 0;
      if (m_inputs.selectedId) row = std::max(0, m_model->rowOfCustomer(*m_inputs.selectedId));
      m_view->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
    }
  }
  m_body->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_view);
  // Comes after the page switch, so the width is read with the right page in front.
  updateRowWidth();
  m_view->viewport()->update();
}

bool CustomerList::showsEmptyState() const { return m_body->currentWidget() == m_empty; }

// Finds the row whose key for its present form matches, so a split key finds nothing while rows
// are narrow. It scrolls the row into view first, because the rectangle is in viewport
// coordinates, and leaves out the gap under the card. If two ids share a key, the first row wins.
std::optional<QRect> CustomerList::rectForKey(const QString& key) {
  if (showsEmptyState()) return std::nullopt;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    const QModelIndex index = m_model->index(row);
    if (index.data(CustomerListModel::RowKeyRole).toString() != key) continue;
    m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
    return m_view->visualRect(index).adjusted(0, 0, 0, -CustomerRowDelegate::kRowGap);
  }
  return std::nullopt;
}

// The new width must reach the model before the layout runs, because sizeHint reads it there. The
// early return spares a layout when the width is unchanged, and also ends the round if the layout
// itself makes the viewport resize.
void CustomerList::updateRowWidth() {
  const int width = std::max(1, m_view->viewport()->width());
  if (width == m_model->rowWidth()) return;
  m_model->setRowWidth(width);
  m_view->doItemsLayout();
}

// Reports the customer from the event loop, after the present mouse, key or focus event is
// finished. The customer is copied because a refresh may replace the model's rows before then;
// onSelect is looked up at that later time. Having this object as the context drops the call if
// the list is destroyed first.
void CustomerList::selectRow(const QModelIndex& index) {
  if (!index.isValid() || index.row() >= m_model->rowCount()) return;
  const Customer customer = m_model->customerAt(index.row());
  QMetaObject::invokeMethod(
      this,
      [this, customer] {
        if (m_inputs.onSelect) m_inputs.onSelect(customer);
      },
      Qt::QueuedConnection);
}

// Watches the viewport and not the list, since a scroll bar that comes or goes changes the row
// width without resizing the list. The event is passed on, so the viewport still handles its
// resize.
bool CustomerList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view->viewport() && event->type() == QEvent::Resize) updateRowWidth();
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmorant
