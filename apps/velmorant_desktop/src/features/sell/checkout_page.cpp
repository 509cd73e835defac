/*
 * Runs the retail counter: the controller's products become the filtered, sorted list on the grid,
 * and the cashier's clicks, scans and keys become controller calls and dialogs. On the
 * controller's changed signal CheckoutPage::refresh() reads the lists, updates the search index
 * and passes the values to the child widgets, while a new search text or category only goes
 * through refreshShown(). Payments and cart dialogs are coroutines of CartPanel, started by its
 * buttons through run() and awaited by the page's shortcuts. The panel or the controller may be
 * destroyed while such a coroutine is suspended, so code that still needs them after an await
 * checks a QPointer first.
 */
#include "features/sell/checkout_page.h"

#include "design_system/components/barcode_input.h"
#include "design_system/components/search_input.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "features/common/guarded_action.h"
#include "features/common/receipt_preview_dialog.h"
#include "features/sell/barcode_entry_bar.h"
#include "features/sell/cart_line_quantity_dialog.h"
#include "features/sell/cashier_keyboard_shortcuts.h"
#include "features/sell/category_filter_bar.h"
#include "features/sell/clear_cart_confirmation_dialog.h"
#include "features/sell/customer_quick_selector.h"
#include "features/sell/mobile_money_reference_dialog.h"
#include "features/sell/product_grid.h"
#include "features/sell/quick_sale_dialog.h"
#include "features/sell/sale_summary_strip.h"
#include "features/common/select_receipt_printer.h"
#include "providers/velmorant_controller.h"
#include "features/common/counter_scan_field.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QSet>

#include <algorithm>

namespace velmorant {
namespace {

// The id that stands for no category filter. It has to stay equal to the initial m_category in the
// header, or the first refresh would filter by that text as by a real category id.
const QString kAll = QStringLiteral("All");

// Only the id is kept, as the mark to compare with after a checkout.
std::optional<QString> latestSaleId(const VelmorantController& controller) {
  const std::optional<Sale> latest = controller.latestSale();
  return latest ? std::optional(latest->id) : std::nullopt;
}

// The preview's reach back into the controller, each a plain function of
// its values, so nothing dangles while a call is suspended.
QCoro::Task<> reprintSale(QPointer<VelmorantController> controller, QString saleId) {
  if (!controller) co_return;
  co_await controller->reprintSaleReceipt(std::move(saleId));
}

QCoro::Task<std::optional<QString>> choosePrinter(QPointer<VelmorantController> controller) {
  if (!controller) co_return std::nullopt;
  co_return co_await selectReceiptPrinterForPos(*controller);
}

}  // namespace

// The set and the list both start with the "All" id, so it appears once even when a product
// carries the same id. Products filed under "b", "a", "b" give "All", "a", "b"; no products give
// "All" alone.
QStringList counterCategoryIds(const std::vector<Product>& products) {
  QSet<QString> seen{kAll};
  QStringList ids{kAll};
  for (const Product& product : products) {
    if (seen.contains(product.categoryId)) continue;
    seen.insert(product.categoryId);
    ids << product.categoryId;
  }
  // "All" is sorted with the rest and not pinned to the front: the order goes by code units, so an
  // id such as "7" or "ABC" comes before it.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<Product> counterShownProducts(const std::vector<Product>& products,
                                          const ProductSearchIndex& index, const QString& query,
                                          const QString& categoryId) {
  std::vector<Product> shown;
  shown.reserve(products.size());
  for (const Product& product : products) {
    // The plain id comparison runs before the search, so the index is only asked about products of
    // the chosen category.
    if (categoryId != kAll && product.categoryId != categoryId) continue;
    if (!index.matches(product, query)) continue;
    shown.push_back(product);
  }
  // Favourites first, then by name in lower case; each name is lowered once
  // (not twice per comparison), and equal keys keep the catalogue's order.
  struct CounterSortKey {
    bool favorite;
    QString name;
    // The position in `shown`, which leads from a sorted key back to its product.
    std::size_t at;
  };
  std::vector<CounterSortKey> keys;
  keys.reserve(shown.size());
  for (std::size_t at = 0; at < shown.size(); ++at) {
    keys.push_back({shown[at].isFavorite, shown[at].name.toLower(), at});
  }
  // Returning a.favorite when the flags differ puts true before false. With "Tea" as a favourite
  // beside "Bread" and "apple" the order is Tea, apple, Bread; without the lowering, Bread would
  // come before apple, as capital letters have the smaller code units.
  std::stable_sort(keys.begin(), keys.end(), [](const CounterSortKey& a, const CounterSortKey& b) {
    if (a.favorite != b.favorite) return a.favorite;
    return a.name < b.name;
  });
  std::vector<Product> sorted;
  sorted.reserve(shown.size());
  // Each position occurs in one key, so each product is moved out once. `shown` holds moved-from
  // products after this and must not be read again.
  for (const CounterSortKey& key : keys) sorted.push_back(std::move(shown[key.at]));
  return sorted;
}

// ---- Cart panel -------------------------------------------------------------------

CartPanel::CartPanel(VelmorantController& controller, std::function<void()> focusScanInput,
                     QWidget* parent)
    : QWidget(parent), m_controller(controller), m_focusScanInput(std::move(focusScanInput)) {
  setObjectName(QStringLiteral("cart-panel"));
  // Makes the click handler for one payment method. `method` is captured by value, because the
  // handler runs long after this constructor has returned.
  const auto pay = [this](PaymentMethod method) {
    return [this, method] {
      // The captures of a coroutine lambda live in the lambda object, not in the coroutine frame.
      // Here they are read before the first suspension; code added after the co_await would need
      // that object to be still alive.
      run([this, method]() -> QCoro::Task<> { co_await completeSale(method); },
          QStringLiteral("Payment"));
    };
  };
  // Lets the three plain cart edits below capture the controller without `this`. They are
  // synchronous calls, so they need neither a coroutine nor run().
  VelmorantController* shop = &m_controller;
  CurrentSalePanelActions actions{
      .onClearCart =
          [this] { run([this]() -> QCoro::Task<> { co_await clearCart(); },
                   QStringLiteral("Clear cart")); },
      .onQuickSale =
          [this] { run([this]() -> QCoro::Task<> { co_await quickSale(); },
                   QStringLiteral("Quick sale")); },
      .onEditQuantity =
          [this](const CartLine& line) {
            // `line` is copied into the closure, as the reference belongs to the caller and the
            // cart may change while the dialog is open.
            run([this, line]() -> QCoro::Task<> { co_await editQuantity(line); },
                QStringLiteral("Set quantity"));
          },
      .onDecrease = [shop](const CartLine& line) { shop->decrementCartLine(line.product.id); },
      .onIncrease = [shop](const CartLine& line) { shop->incrementCartLine(line.product.id); },
      .onRemove = [shop](const CartLine& line) { shop->removeCartLine(line.product.id); },
      .payments = {.onCash = pay(PaymentMethod::cash),
                   .onMobileMoney = pay(PaymentMethod::mobileMoney),
                   .onCard = pay(PaymentMethod::card),
                   .onBankTransfer = pay(PaymentMethod::bankTransfer),
                   .onOther = pay(PaymentMethod::other),
                   .onLastReceipt =
                       [this] {
                         run([this]() -> QCoro::Task<> { co_await openLastReceipt(); },
                             QStringLiteral("Last receipt"));
                       }},
  };
  m_panel = new CurrentSalePanel(std::move(actions), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_panel);
  // Fills the panel at once, so it shows real values before the first changed signal arrives.
  refresh();
}

// Builds a complete snapshot on each call, so no value has to be kept in step one by one. The
// designated initialisers must follow the order in which the struct declares its fields, or this
// does not compile.
CurrentSalePanelValues CartPanel::valuesFrom(const VelmorantController& c) {
  const SystemSettings& settings = c.systemSettings();
  return {.lines = c.cart().lines(),
          .subtotal = c.cart().subtotal(),
          .discount = c.currentSaleDiscountAmount(),
          .tax = c.currentSaleTaxAmount(),
          .totalDue = c.currentSaleTotalDue(),
          .busy = c.busy(),
          .cue = c.sellFlowCue(),
          .sessionLabel = c.activeSession() ? QStringLiteral("Session active")
                                            : QStringLiteral("No open shift"),
          .cashierLabel =
              c.currentUser() ? c.currentUser()->displayName : QStringLiteral("Front Cashier"),
          .enabledPaymentMethods = PaymentMethodSet::fromRange(c.enabledPaymentMethods()),
          .otherMethodLabel = settings.labelForPaymentMethod(PaymentMethod::other),
          .hasLatestSale = c.latestSale().has_value()};
}

void CartPanel::refresh() { m_panel->setValues(valuesFrom(m_controller)); }

// Takes a plain click handler, which cannot await, into a coroutine. `context` is the short name
// of the action, such as "Payment".
void CartPanel::run(std::function<QCoro::Task<>()> action, const QString& context) {
  startGuardedAction(this, std::move(action), context);
}

void CartPanel::focusScanInput() {
  // The callback may be empty; calling an empty std::function would throw.
  if (m_focusScanInput) m_focusScanInput();
}

QCoro::Task<> CartPanel::completeMobileMoneySale(QWidget* context,
                                                 VelmorantController& controller) {
  // Stands in for the reference parameter, which would dangle if the controller were destroyed
  // while the dialog is open.
  QPointer<VelmorantController> shop(&controller);
  const std::optional<QString> reference =
      co_await MobileMoneyReferenceDialog::ask(context, controller.currentSaleTotalDue());
  // Without a reference the flow ends before any checkout starts, so the cart is left as it was.
  if (!shop || !reference) co_return;
  co_await shop->completeCashSale(PaymentMethod::mobileMoney, *reference);
}

// Shared by the payment buttons and the page's cash and mobile money shortcuts, so both ways end
// in the same preview and return of the focus.
QCoro::Task<> CartPanel::completeSale(PaymentMethod method) {
  QPointer<CartPanel> self(this);
  VelmorantController& shop = m_controller;
  // Must be read before the checkout, because the flow gets no result from it and recognises a new
  // sale by the changed id. If the latest sale is "s7" and the reference dialog is cancelled, it
  // is still "s7" afterwards: no preview opens and only the focus goes back.
  const std::optional<QString> previous = latestSaleId(shop);
  if (method == PaymentMethod::mobileMoney) {
    co_await completeMobileMoneySale(this, shop);
  } else {
    // Despite its name this call takes the payment method, and every method but mobile money goes
    // through here.
    co_await shop.completeCashSale(method);
  }
  // Checked again after each await, since the panel can go away during any of them and the next
  // step reads its members.
  if (!self) co_return;
  co_await showNewReceiptIfCreated(previous);
  if (!self) co_return;
  focusScanInput();
}

QCoro::Task<> CartPanel::showNewReceiptIfCreated(std::optional<QString> previousId) {
  const std::optional<Sale> latest = m_controller.latestSale();
  // An empty previousId equals no id, so the very first sale opens its preview too.
  if (!latest || latest->id == previousId) co_return;
  co_await showReceiptPreview(this, m_controller, *latest);
}

QCoro::Task<> CartPanel::openLastReceipt() {
  // While busy, a running checkout may be about to replace the latest sale, so the click is
  // dropped.
  if (m_controller.busy()) co_return;
  const std::optional<Sale> latest = m_controller.latestSale();
  if (!latest) co_return;
  QPointer<CartPanel> self(this);
  co_await showReceiptPreview(this, m_controller, *latest);
  if (!self) co_return;
  focusScanInput();
}

QCoro::Task<> CartPanel::showReceiptPreview(QWidget* context, VelmorantController& controller,
                                            Sale sale) {
  // The two callbacks below can run at any time while the dialog is open, so they hold this
  // guarded pointer and a copy of the id, and no reference to a parameter.
  const QPointer<VelmorantController> shop(&controller);
  const QString saleId = sale.id;
  // `sale` is copied and not moved, because renderSaleReceipt() a few lines down still reads it.
  // The text and the printer read-outs are taken once, before the dialog opens.
  ReceiptPreviewRequest request{.sale = sale,
                                .onReprint = [shop, saleId] { return reprintSale(shop, saleId); },
                                .onSelectPrinter = [shop] { return choosePrinter(shop); },
                                .receiptText = controller.renderSaleReceipt(sale),
                                .printerLabel = controller.receiptPrinterLabel(),
                                .printerName = controller.receiptPrinterName()};
  // Named first: no closure is made inside the awaited expression.
  ReceiptPrintFunction print = windowsReceiptPrinting(
      controller.processRunner(), controller.config().resolvedReceiptDirectory());
  co_await showReceiptPreviewDialog(context, std::move(request), std::move(print));
}

QCoro::Task<> CartPanel::clearCart() {
  // With an empty cart or a running checkout there is nothing to ask, and the focus stays where it
  // is.
  if (m_controller.busy() || m_controller.cart().isEmpty()) co_return;
  QPointer<CartPanel> self(this);
  const bool confirmed = co_await ClearCartConfirmationDialog::ask(this);
  if (!self) co_return;
  // A checkout may have started while the question was open.
  if (confirmed && !m_controller.busy() && !m_controller.cart().isEmpty()) {
    m_controller.clearCart();
  }
  // Reached after either answer, so scanning can go on when the cart was kept as well.
  focusScanInput();
}

QCoro::Task<> CartPanel::editQuantity(CartLine line) {
  QPointer<CartPanel> self(this);
  const std::optional<std::int64_t> quantity =
      co_await CartLineQuantityDialog::ask(this, line.product.name, line.quantity);
  if (!self) co_return;
  // A cancelled dialog gives nullopt and changes nothing. The line is addressed by its product id
  // and not by its position, as the cart may have changed while the dialog was open.
  if (quantity) m_controller.updateCartLineQuantity(line.product.id, *quantity);
  focusScanInput();
}

QCoro::Task<> CartPanel::quickSale() {
  QPointer<CartPanel> self(this);
  const std::optional<QuickSaleInput> input = co_await QuickSaleDialog::ask(this);
  if (!self) co_return;
  // A cancelled dialog adds nothing, but the focus still goes back to the scan field below.
  if (input) m_controller.addQuickSaleItem(input->name, input->note, input->quantity, input->price);
  focusScanInput();
}

// ---- Counter page -------------------------------------------------------------------

CheckoutPage::CheckoutPage(VelmorantController& controller, CounterScanField& scanField,
                           QWidget* parent)
    : QWidget(parent), m_controller(controller), m_scanField(scanField) {
  setObjectName(QString::fromLatin1(kIdentityKey));
  // Without this a child widget paints no background of its own, and the palette colour set below
  // would not show.
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  setPalette(look);

  m_strip = new SaleSummaryStrip(controller.sellFlowCue(), this);
  m_bar = new BarcodeEntryBar(
      scanField, m_query, !controller.busy(), 0,
      {.scanSubmitted =
           [this](const QString& code) {
             // A scan that fails is told where the cashier looks, as a scan
             // typed with no field focused is; it never leaves the key event.
             guardedCall(this, QStringLiteral("Scan"), [&] { m_controller.handleBarcode(code); });
           },
       .searchChanged = [this](const QString& text) { setSearch(text); },
       .searchCleared = [this] { clearSearch(); }},
      this);
  // The chips and the grid start without data; the refresh() at the end of the constructor fills
  // them.
  m_chips = new CategoryFilterBar({}, {}, m_category,
                                  [this](const QString& id) { selectCategory(id); }, this);
  m_customer = new CustomerQuickSelector(controller, this);
  m_grid = new ProductGrid(
      {}, {}, controller.busy(), controller.expiryWarningDays(),
      {.onCategoryTapped = [this](const QString& id) { selectCategory(id); },
       .onAddProduct = [this](const Product& product) { m_controller.addToCart(product); }},
      this);
  // The panel is given the page's focusScanInput(), so its return of the focus is skipped while
  // the page is hidden.
  m_cart = new CartPanel(controller, [this] { focusScanInput(); }, this);
  m_cart->setFixedWidth(kCartWidth);

  // Must come after m_bar, whose search input is passed in here. The conditions are lambdas and
  // not plain flags, so each is answered from the state at the time it is asked.
  m_keys = new CashierKeyboardShortcuts(
      *this, scanField, m_bar->searchInput(),
      {.searchHasText = [this] { return !m_query.isEmpty(); },
       .checkoutAllowed =
           [this] { return !m_controller.busy() && !m_controller.cart().isEmpty(); },
       .latestReceiptAvailable =
           [this] { return !m_controller.busy() && m_controller.latestSale().has_value(); }},
      {.clearSearch = [this] { clearSearch(); },
       .completeCashSale = [this]() -> QCoro::Task<> {
         co_await m_cart->completeSale(PaymentMethod::cash);
       },
       .completeMobileMoneySale = [this]() -> QCoro::Task<> {
         co_await m_cart->completeSale(PaymentMethod::mobileMoney);
       },
       .recoverLatestReceipt = [this]() -> QCoro::Task<> {
         // Unlike the two sales above, this does not go through the cart panel, so the page has to
         // return the focus itself, if it still exists after the reprint.
         QPointer<CheckoutPage> self(this);
         co_await m_controller.reprintLatestSaleReceipt();
         if (self) self->focusScanInput();
       }});

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(16, 14, 16, 16);
  page->setSpacing(12);
  page->addWidget(m_strip);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(16);

  // The left column scrolls up and down when the window is too low for it,
  // so no part of it is ever squeezed out of sight; the grid keeps a row of
  // cards at least.
  auto* left = new QWidget;
  left->setObjectName(QStringLiteral("checkout-page-left-column"));
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(12);
  leftColumn->addWidget(m_bar);
  // Chips 7 shares and the customer 5 beside them; on a narrow column the
  // customer goes under the chips, where its field has room to show who is
  // selected.
  m_chipRow = new BreakpointBox(
      kChipRowWidth, QStringLiteral("checkout-page-chip-row"),
      QStringLiteral("checkout-page-chip-stack"),
      [this](bool wide) -> QLayout* {
        QBoxLayout* row = wide ? static_cast<QBoxLayout*>(new QHBoxLayout)
                               : static_cast<QBoxLayout*>(new QVBoxLayout);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // Side by side, a row 600 wide leaves 588 after the gap, about 343 for the chips and 245
        // for the customer. Stacked, a stretch of 0 keeps the shares from dividing the height.
        row->addWidget(m_chips, wide ? 7 : 0);
        row->addWidget(m_customer, wide ? 5 : 0);
        return row;
      },
      left);
  leftColumn->addWidget(m_chipRow);
  m_grid->setMinimumHeight(kGridMinimumHeight);
  leftColumn->addWidget(m_grid, 1);
  m_leftScroll = new QScrollArea(this);
  m_leftScroll->setObjectName(QStringLiteral("checkout-page-left-scroll"));
  // A scroll area accepts the focus by default; here a click or Tab would then draw the keys away
  // from the input fields.
  m_leftScroll->setFocusPolicy(Qt::NoFocus);
  m_leftScroll->setFrameShape(QFrame::NoFrame);
  // The column follows the viewport down to its minimum height and scrolls below that. Without
  // this it would keep its own size and the grid could not stretch.
  m_leftScroll->setWidgetResizable(true);
  m_leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_leftScroll->setWidget(left);
  m_leftScroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget(), which turns the background fill on for the widget it takes and
  // would cover the page's colour.
  left->setAutoFillBackground(false);
  columns->addWidget(m_leftScroll, 1);
  columns->addWidget(m_cart);
  page->addLayout(columns, 1);

  // A read that fails while redrawing after a change (a damaged file) keeps
  // what is shown: the action that meets the failure reports it, and an
  // error must not escape through the controller's notification.
  connect(&controller, &VelmorantController::changed, this, [this] {
    try {
      refresh();
    } catch (const std::exception&) {
    }
  });
  // This first call is outside the handler above, so an error in it leaves the constructor and
  // reaches the code creating the page.
  refresh();
}

CheckoutPage::~CheckoutPage() {
  // QObject would drop the connection by itself, but only after the page's members are destroyed.
  // Cutting it here keeps a late changed signal from running refresh() on a half-destroyed page.
  disconnect(&m_controller, nullptr, this, nullptr);
}

// The order matters: the index needs the products and names, the category ids need the products,
// and refreshShown() needs all the lists to be new.
void CheckoutPage::refresh() {
  const VelmorantController& c = m_controller;
  const bool busy = c.busy();
  m_names.clear();
  for (const Category& category : c.categories()) m_names.insert(category.id, category.name);
  m_products = c.products();
  m_index.update(m_products, m_names);
  m_categoryIds = counterCategoryIds(m_products);

  // The disabled scan field would pass the focus on to the next field, where
  // a scanner's keys are lost: the page takes it, so the shell's scan
  // capture hears them.
  QLineEdit* scanInput = m_bar->scanInput();
  // Must run before setScanEnabled(false) below: a disabled field loses the focus, and hasFocus()
  // could no longer tell that it had been there.
  if (busy && scanInput->hasFocus()) {
    m_holdsScanFocus = true;
    setFocus(Qt::OtherFocusReason);
  }
  m_strip->setCue(c.sellFlowCue());
  m_bar->setScanEnabled(!busy);
  // Once free again, the focus the page held goes back to the scan field.
  if (!busy && m_holdsScanFocus) {
    // The flag is dropped even when the focus has left the page meanwhile; it then stays where the
    // cashier put it. The field is already enabled again at this point, as a disabled one cannot
    // take the focus.
    m_holdsScanFocus = false;
    if (hasFocus()) focusScanInput();
  }
  m_chips->setCategories(m_categoryIds, m_names, m_category);
  m_customer->refresh();
  refreshShown();
  m_cart->refresh();
}

// Filters the whole kept catalogue on each call but spares the grid when nothing it shows has
// changed, for instance when one more typed letter leaves the same matches.
void CheckoutPage::refreshShown() {
  m_shown = counterShownProducts(m_products, m_index, m_query, m_category);
  m_bar->setResultCount(static_cast<int>(m_shown.size()));
  const bool busy = m_controller.busy();
  const int expiryDays = m_controller.expiryWarningDays();
  // m_gridProducts is empty until the first hand-over, so the first call reaches the grid even
  // with no products to show; a plain empty vector would already compare equal.
  if (m_gridProducts && *m_gridProducts == m_shown && m_gridNames == m_names &&
      m_gridBusy == busy && m_gridExpiryDays == expiryDays) {
    return;
  }
  m_grid->setProducts(m_shown, m_names, busy, expiryDays);
  // Recorded only after setProducts() has returned: if it throws, the old values stay and the next
  // call tries again.
  m_gridProducts = m_shown;
  m_gridNames = m_names;
  m_gridBusy = busy;
  m_gridExpiryDays = expiryDays;
  ++m_gridUpdates;
}

void CheckoutPage::setSearch(const QString& text) {
  m_query = text;
  refreshShown();
}

void CheckoutPage::clearSearch() {
  m_query.clear();
  // Here the change starts from the page and not from typing, so the text in the field has to be
  // emptied along with m_query.
  m_bar->setSearchText({});
  refreshShown();
}

// Also called for a category tapped in the grid, so the chips must be told the new id or the old
// one would stay marked. The lists kept from the last refresh() are used again.
void CheckoutPage::selectCategory(const QString& categoryId) {
  m_category = categoryId;
  m_chips->setCategories(m_categoryIds, m_names, m_category);
  refreshShown();
}

void CheckoutPage::focusScanInput() {
  // A checkout or dialog can end after the cashier has moved to another page; a hidden counter
  // must not take the focus from it.
  if (isVisible()) m_scanField.requestFocus();
}

void CheckoutPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A page 1699 wide gives the cart 448, one of 1700 gives it 500; the left column, which has the
  // stretch, takes the rest.
  m_cart->setFixedWidth(width() >= kWideCartBreakpoint ? kWideCartWidth : kCartWidth);
}

}  // namespace velmorant
