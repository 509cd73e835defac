/*
 * Shows a sell screen's products as a scrolling grid of cards, with an empty state in their place
 * when there are none. ProductGrid hands each new product list to ProductGridModel, which turns it
 * into ProductCard values and serves them by role to the view and its delegate. ProductGridView
 * sizes the cells for the column count the panel derives from its width, and runs its own tooltip
 * timer. Clicks reported by the delegate and the Space key in the view both end in
 * ProductGrid::add, which checks the busy and blocked states before calling the owner's action.
 * Updates that keep the same ids in the same order change cards in place; others reset the model.
 */
#include "features/sell/product_grid.h"

#include "core_domain/clock.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/layout/flow_layout.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/tokens/app_typography.h"
#include "design_system/widgets/elided_label.h"
#include "features/sell/category_filter_bar.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace velmorant {
namespace {

// Also enters the header's breakpoint, so a change here moves the panel width at which the header
// wraps.
constexpr int kProductGridPadding = 12;
constexpr int kHintMin = 120;
constexpr int kHintMax = 280;

// The order must stay that of the ProductCardPart enumerators: ProductGrid::partRect casts a key's
// position in this list straight back to the enum. Position 3, for example, is read as metadata
// and position 7 as addButton.
QStringList partKeysOf(const QString& id) {
  QStringList keys;
  for (ProductCardPart part :
       {ProductCardPart::image, ProductCardPart::contentRow, ProductCardPart::contentStack,
        ProductCardPart::metadata, ProductCardPart::priceRow, ProductCardPart::priceStack,
        ProductCardPart::priceActions, ProductCardPart::addButton}) {
    keys << ProductCard::keyFor(part, id);
  }
  return keys;
}

}  // namespace

// ---- Model ----------------------------------------------------------------------

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

// Builds the new cards first, then compares them with the current ones. Ids a, b, c followed by a,
// b, c with a new price for b signal row 1 only; a, c, b or a, b resets the model, since rows then
// stand for other products.
void ProductGridModel::setProducts(const std::vector<Product>& products,
                                   const CategoryNamesById& categoryNames, bool busy,
                                   int expiryWarningDays, const UtcDateTime& now) {
  std::vector<ProductCard> cards;
  cards.reserve(products.size());
  for (const Product& product : products) {
    cards.emplace_back(product, categoryChipLabel(product.categoryId, categoryNames),
                       expiryWarningDays, now);
  }
  // The sizes are compared first because this form of std::equal reads as many elements from
  // m_cards as the new list has, and would run past the end of a shorter one.
  const bool sameRows =
      cards.size() == m_cards.size() &&
      std::equal(cards.begin(), cards.end(), m_cards.begin(),
                 [](const ProductCard& a, const ProductCard& b) {
                   return a.product().id == b.product().id;
                 });
  // Must be worked out before m_busy is overwritten. The new flag is in turn stored before any
  // signal goes out, because a view reacting to the signal reads addEnabled through data().
  const bool busyChanged = busy != m_busy;
  m_busy = busy;
  // Counts the rows replaced in place by this call. It stays 0 after a reset and when only the
  // busy flag changed.
  m_lastChangedRows = 0;
  m_lastReset = !sameRows;
  if (!sameRows) {
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
    return;
  }
  for (std::size_t row = 0; row < cards.size(); ++row) {
    // Compares the whole card, so a row also counts as changed when only the clock or the warning
    // window altered its status. An equal row sends no signal and causes no repaint.
    if (cards[row] == m_cards[row]) continue;
    m_cards[row] = std::move(cards[row]);
    ++m_lastChangedRows;
    const QModelIndex at = index(static_cast<int>(row));
    // No roles are named, which tells the view that every role of the row may have changed.
    Q_EMIT dataChanged(at, at);
  }
  // The busy flag rests or wakes every add button at once.
  if (busyChanged && !m_cards.empty()) {
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ProductCardRole::addEnabled});
  }
}

// A flat list: a valid parent is itself a row and has no children.
int ProductGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

// Searches from the top and gives the first row with the id, or -1 when there is none.
int ProductGridModel::rowOf(const QString& productId) const {
  for (std::size_t row = 0; row < m_cards.size(); ++row) {
    if (m_cards[row].product().id == productId) return static_cast<int>(row);
  }
  return -1;
}

// Values are derived from the card at each request, so nothing here needs refreshing when a card
// is replaced. An invalid index, a row past the end or an unknown role gives an empty QVariant.
QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ProductCard& card = cardAt(index.row());
  const Product& product = card.product();
  switch (role) {
    case Qt::DisplayRole:
    case ProductCardRole::name:
      return product.name;
    case Qt::AccessibleTextRole:
      return product.name + QStringLiteral(", ") + card.priceText() + QStringLiteral(", ") +
             card.statusLabel();
    case Qt::ToolTipRole:
      // For a blocked product the reason takes precedence over the barcode.
      return card.isBlocked() ? card.blockingMessage() : card.barcodeTooltip();
    case ProductCardRole::productId:
      return product.id;
    case ProductCardRole::categoryId:
      return product.categoryId;
    case ProductCardRole::categoryLabel:
      return card.categoryLabel();
    case ProductCardRole::metadata:
      return card.metadataLine();
    case ProductCardRole::statusLabel:
      return card.statusLabel();
    case ProductCardRole::statusColor:
      return static_cast<unsigned int>(card.statusColor());
    case ProductCardRole::price:
      return card.priceText();
    case ProductCardRole::addLabel:
      return card.addLabel();
    case ProductCardRole::addTooltip:
      return card.addTooltip();
    case ProductCardRole::blockingMessage:
      return card.blockingMessage();
    case ProductCardRole::barcodeTooltip:
      return card.barcodeTooltip();
    case ProductCardRole::blocked:
      return card.isBlocked();
    case ProductCardRole::addEnabled:
      // The busy flag belongs to the model and not to the cards, so comparing cards cannot detect
      // its change; setProducts signals this role separately for that reason.
      return !card.isBlocked() && !m_busy;
    case ProductCardRole::favorite:
      return product.isFavorite;
    case ProductCardRole::accent:
      return card.accent();
    case ProductCardRole::imagePath:
      return card.imagePath();
    case ProductCardRole::partKeys:
      return partKeysOf(product.id);
    default:
      return {};
  }
}

QHash<int, QByteArray> ProductGridModel::roleNames() const {
  // Starts from the base names so that the standard roles such as display keep theirs.
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(ProductCardRole::productId, "productId");
  names.insert(ProductCardRole::name, "name");
  names.insert(ProductCardRole::categoryId, "categoryId");
  names.insert(ProductCardRole::categoryLabel, "categoryLabel");
  names.insert(ProductCardRole::metadata, "metadata");
  names.insert(ProductCardRole::statusLabel, "statusLabel");
  names.insert(ProductCardRole::statusColor, "statusColor");
  names.insert(ProductCardRole::price, "price");
  names.insert(ProductCardRole::addLabel, "addLabel");
  names.insert(ProductCardRole::addTooltip, "addTooltip");
  names.insert(ProductCardRole::blockingMessage, "blockingMessage");
  names.insert(ProductCardRole::barcodeTooltip, "barcodeTooltip");
  names.insert(ProductCardRole::blocked, "blocked");
  names.insert(ProductCardRole::addEnabled, "addEnabled");
  names.insert(ProductCardRole::favorite, "favorite");
  names.insert(ProductCardRole::accent, "accent");
  names.insert(ProductCardRole::imagePath, "imagePath");
  names.insert(ProductCardRole::partKeys, "partKeys");
  return names;
}

// ---- View -----------------------------------------------------------------------

ProductGridView::ProductGridView(QWidget* parent) : QListView(parent) {
  setObjectName(QString::fromLatin1(ProductGrid::kScrollKey));
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  // Lets the view measure one item for all; this holds because fitCells gives every card the same
  // size.
  setUniformItemSizes(true);
  setSpacing(0);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  // Without tracking, move events arrive only while a button is held, and the tooltip wait in
  // viewportEvent would not start on a plain hover.
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover, true);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // Focus comes by the Tab key and not by a click, so tapping a card leaves the focus where it
  // was.
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(QStringLiteral("Products"));
  // The view is the parent and so the owner; setItemDelegate does not take ownership.
  m_delegate = new ProductCardDelegate(this);
  setItemDelegate(m_delegate);
  verticalScrollBar()->setSingleStep(24);
  m_tooltipWait.setSingleShot(true);
  m_tooltipWait.setInterval(kTooltipWaitMs);
  connect(&m_tooltipWait, &QTimer::timeout, this, &ProductGridView::showTooltip);
}

// Drives the tooltip by hand: each move restarts the timer, so the text appears only once the
// pointer has rested for kTooltipWaitMs. Except for ToolTip, events still go on to QListView,
// which handles hover, clicks and scrolling.
bool ProductGridView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::ToolTip:
      // The view's own wait is replaced by the card's shorter one.
      return true;
    case QEvent::MouseMove: {
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      // Hides the text only when the pointer passes to another card or to empty space; moves
      // within one card leave it up.
      if (indexAt(pos) != indexAt(m_tooltipPos)) QToolTip::hideText();
      m_tooltipPos = pos;
      m_tooltipWait.start();
      break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
      // Stopping the timer as well as hiding the text keeps a pending tooltip from appearing after
      // the pointer has left, pressed or scrolled.
      m_tooltipWait.stop();
      QToolTip::hideText();
      break;
    default:
      break;
  }
  return QListView::viewportEvent(event);
}

// Runs when the wait ends. It calls the delegate directly with a made-up help event, because
// viewportEvent swallows the real ones. The index is looked up again here, as the rows may have
// changed during the wait.
void ProductGridView::showTooltip() {
  const QModelIndex index = indexAt(m_tooltipPos);
  if (!index.isValid()) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // initViewItemOption fills in the view's font, palette and state but does not know the item, so
  // its rectangle has to be set here.
  option.rect = visualRect(index);
  QHelpEvent help(QEvent::ToolTip, m_tooltipPos, viewport()->mapToGlobal(m_tooltipPos));
  m_delegate->helpEvent(&help, this, option, index);
}

// The lower bound of 1 also protects the division in fitCells.
void ProductGridView::setColumnCount(int columns) {
  columns = std::clamp(columns, 1, ProductGrid::kMaxColumns);
  if (columns == m_columns) return;
  m_columns = columns;
  fitCells();
}

// Covers width changes that leave the column count as it is; setColumnCount does nothing in that
// case.
void ProductGridView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  fitCells();
}

// Divides the row into equal cells, each holding a card with kGap free at its right and bottom.
// With a viewport of 800, a scroll bar of 16 and 4 columns, the room is 784 and a cell (784 - 1) /
// 4 = 195, so four cells take 780 and stay on one row; 784 / 4 = 196 would fill it exactly and
// push the fourth card down.
void ProductGridView::fitCells() {
  // The room of the rows whether or not the scroll bar shows, so a bar that
  // comes and goes never pushes a card to the next row.
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int room = std::max(1, maximumViewportSize().width() - scrollBar);
  // A cell ending on the last pixel of the row still fits (the view wraps
  // a cell that reaches past it).
  const int cell = std::max(1, (room - 1) / m_columns);
  const int cardWidth = std::max(1, cell - kGap);
  const QSize card(cardWidth, ProductCardDelegate::cardHeightFor(cardWidth));
  // Both sizes are tested because the delegate starts with a card size of its own: a first fit
  // that happens to give that size must still set the grid size.
  if (card == m_delegate->cardSize() && gridSize() == QSize(cell, card.height() + kGap)) return;
  m_delegate->setCardSize(card);
  setGridSize(QSize(cell, card.height() + kGap));
  scheduleDelayedItemsLayout();
}

// Only a plain Space asks for the current card to be added. With a modifier, or without a current
// card, the key goes to QListView like the others.
void ProductGridView::keyPressEvent(QKeyEvent* event) {
  const bool activate = event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Space;
  if (activate && currentIndex().isValid()) {
    Q_EMIT addRequested(currentIndex());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

// ---- Panel ----------------------------------------------------------------------

int ProductGrid::columnsForWidth(int width) {
  // Whole columns only: a width just under two times kColumnWidth still gives one, and so does a
  // width below a single column.
  return std::clamp(width / kColumnWidth, 1, kMaxColumns);
}

// Everything the first setProducts call touches, from the model to the view, the empty state and
// the stack, has to exist before it, so that call comes last.
ProductGrid::ProductGrid(const std::vector<Product>& products,
                         const CategoryNamesById& categoryNames, bool busy, int expiryWarningDays,
                         Actions actions, QWidget* parent)
    : SellPanel(parent), m_actions(std::move(actions)) {
  setObjectName(QString::fromLatin1(kPanelKey));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

  // Header: title, a small green dot and the hint.
  auto* title = new ElidedLabel(QStringLiteral("Product grid"),
                                AppTypography::style(TypeRole::titleMedium), this);
  title->setObjectName(QStringLiteral("product-grid-title"));
  title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* dot = new SellDot(AppColors::brandGreen, 7, this);
  auto* hint = new ElidedLabel(
      QStringLiteral("Add items by scan, search, or quick tap."),
      AppTypography::style(TypeRole::bodySmall).withColor(AppColors::mutedText), this);
  hint->setObjectName(QStringLiteral("product-grid-hint"));
  m_hint = hint;
  // The breakpoint is meant for the panel's width, but the box lies inside the padding, so 2 * 12
  // = 24 is taken off. The builder arranges the same three widgets either way, in one row or
  // wrapping.
  m_header = new BreakpointBox(
      kHeaderBreakpoint - 2 * kProductGridPadding, QString::fromLatin1(kHeaderRowKey),
      QString::fromLatin1(kHeaderWrapKey),
      [this, title, dot, hint](bool wide) -> QLayout* {
        if (wide) {
          // Undoes the wrapping form: setFixedWidth there sets both the minimum and the maximum,
          // and either one left in place would keep the hint from stretching or shrinking with the
          // row.
          hint->setMaxLines(1);
          hint->setMinimumWidth(0);
          hint->setMaximumWidth(QWIDGETSIZE_MAX);
          auto* row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->setSpacing(8);
          row->addWidget(title, 0, Qt::AlignVCenter);
          row->addWidget(dot, 0, Qt::AlignVCenter);
          row->addWidget(hint, 1, Qt::AlignVCenter);
          return row;
        }
        hint->setMaxLines(2);
        // The width here is the panel's, not the header's: 300 gives 268, 400 gives 280 and 140
        // gives 120. resizeEvent repeats the sum for later resizes that keep the wrapping form.
        hint->setFixedWidth(std::clamp(width() - 32, kHintMin, kHintMax));
        auto* wrap = new FlowLayout(8, 4);
        wrap->setRowAlignment(Qt::AlignVCenter);
        wrap->addWidget(title);
        wrap->addWidget(dot);
        wrap->addWidget(hint);
        return wrap;
      },
      this);

  m_model = new ProductGridModel(this);
  m_view = new ProductGridView(this);
  m_view->setModel(m_model);
  // Card clicks and the view's addRequested lead to the same slot, so mouse and keyboard obey the
  // same checks.
  connect(m_view->cardDelegate(), &ProductCardDelegate::cardClicked, this, &ProductGrid::add);
  connect(m_view->cardDelegate(), &ProductCardDelegate::categoryClicked, this,
          &ProductGrid::tapCategory);
  connect(m_view, &ProductGridView::addRequested, this, &ProductGrid::add);

  m_empty = new EmptyStateView(QStringLiteral("search"),
                               QStringLiteral("No products match this search"),
                               QStringLiteral("Scan a barcode, search by SKU/name, or choose All "
                                              "items to continue."),
                               this);
  m_empty->setObjectName(QStringLiteral("product-grid-empty"));

  m_stack = new QStackedWidget(this);
  m_stack->addWidget(m_view);
  m_stack->addWidget(m_empty);
  // On a short screen the grid shrinks to one row of cards and scrolls.
  m_stack->setMinimumHeight(ProductCard::kHeight + ProductGridView::kGap);

  // The header keeps the panel's padding on both sides; the cards take the
  // right padding for the gap after the last column and the scroll bar.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, kProductGridPadding, 0, 4);
  column->setSpacing(10);
  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(kProductGridPadding, 0, kProductGridPadding, 0);
  headerRow->addWidget(m_header);
  column->addLayout(headerRow);
  auto* cardsRow = new QHBoxLayout;
  cardsRow->setContentsMargins(kProductGridPadding, 0, 4, 0);
  cardsRow->addWidget(m_stack);
  column->addLayout(cardsRow, 1);

  setProducts(products, categoryNames, busy, expiryWarningDays);
}

// The clock is read once per call and shared by all cards. Expiry states therefore move on only
// with the next call, not by themselves as time passes.
void ProductGrid::setProducts(const std::vector<Product>& products,
                              const CategoryNamesById& categoryNames, bool busy,
                              int expiryWarningDays) {
  m_model->setProducts(products, categoryNames, busy, expiryWarningDays, Clock::now());
  refreshShown();
}

// Call after each change of the rows. A reset drops the view's current index, so the first card
// becomes current again; after an update in place the index is still valid and the user's position
// is kept.
void ProductGrid::refreshShown() {
  // The cast gives both branches of the conditional one type, as the two widgets are of different
  // classes.
  m_stack->setCurrentWidget(m_model->rowCount() == 0 ? static_cast<QWidget*>(m_empty) : m_view);
  if (m_view->currentIndex().isValid() || m_model->rowCount() == 0) return;
  // The keyboard starts on the first card.
  m_view->setCurrentIndex(m_model->index(0));
}

bool ProductGrid::showsEmptyState() const { return m_stack->currentWidget() == m_empty; }

int ProductGrid::columnCount() const { return m_view->columnCount(); }

// Columns follow the panel's full width, padding included, and not the width of the view.
void ProductGrid::resizeEvent(QResizeEvent* event) {
  SellPanel::resizeEvent(event);
  m_view->setColumnCount(columnsForWidth(width()));
  // In the wrapping header the hint is the panel less 32 wide, within 120
  // to 280.
  if (!m_header->isWide()) m_hint->setFixedWidth(std::clamp(width() - 32, kHintMin, kHintMax));
}

// An unknown id gives an invalid index, which add and tapCategory ignore.
QModelIndex ProductGrid::indexOf(const QString& productId) const {
  const int row = m_model->rowOf(productId);
  return row < 0 ? QModelIndex() : m_model->index(row);
}

// Finds the card that owns the key by going through the rows, then asks the delegate where that
// part lies. An unknown key gives a null rectangle.
QRect ProductGrid::partRect(const QString& key) const {
  for (int row = 0; row < m_model->rowCount(); ++row) {
    const QModelIndex index = m_model->index(row);
    const QStringList keys = index.data(ProductCardRole::partKeys).toStringList();
    const qsizetype at = keys.indexOf(key);
    if (at < 0) continue;
    // visualRect covers the whole cell including the gap, so only its corner is used and the size
    // comes from the delegate. The result is in the view's viewport coordinates and may lie
    // outside the visible area when the card is scrolled away.
    const QRect card(m_view->visualRect(index).topLeft(), m_view->cardDelegate()->cardSize());
    return ProductCardDelegate::partRect(card, static_cast<ProductCardPart>(at));
  }
  return {};
}

// Does nothing for an invalid index, while busy, for a blocked product or without an action. The
// checks are made here as well as shown through addEnabled because the Space key sends its request
// without looking at that role.
void ProductGrid::add(const QModelIndex& index) {
  if (!index.isValid() || m_model->busy()) return;
  const ProductCard& card = m_model->cardAt(index.row());
  if (card.isBlocked() || !m_actions.onAddProduct) return;
  m_view->setCurrentIndex(index);
  // The card's product as it is now: the call may refresh the model.
  const Product product = card.product();
  m_actions.onAddProduct(product);
}

// Unlike add, this works while busy and for blocked products, since it only reports a category.
void ProductGrid::tapCategory(const QModelIndex& index) {
  if (!index.isValid() || !m_actions.onCategoryTapped) return;
  // Copied rather than referenced, because the action may replace the products and with them the
  // card that holds the id.
  const QString categoryId = m_model->cardAt(index.row()).product().categoryId;
  m_actions.onCategoryTapped(categoryId);
}

}  // namespace velmorant
