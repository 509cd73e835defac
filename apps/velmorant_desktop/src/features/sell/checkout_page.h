#pragma once

#include "core_domain/catalog/product.h"
#include "core_domain/sales/payment_method.h"
#include "core_domain/sales/sale.h"
#include "features/common/product_search.h"
#include "features/sell/current_sale_panel.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace velmorant {

class BarcodeEntryBar;
class BreakpointBox;
class CashierKeyboardShortcuts;
class CategoryFilterBar;
class CounterScanField;
class CustomerQuickSelector;
class ProductGrid;
class SaleSummaryStrip;
class VelmorantController;

// The counter's category chips: "All" and every distinct category id of the
// products (also one without a stored category), in plain text order.
QStringList counterCategoryIds(const std::vector<Product>& products);

// The products the counter shows: those matching the search (as the index
// finds them) and, unless `categoryId` is "All", filed under that category;
// favourites first, each group by name compared in lower case.
std::vector<Product> counterShownProducts(const std::vector<Product>& products,
                                          const ProductSearchIndex& index, const QString& query,
                                          const QString& categoryId);

// The current sale panel of the counter, kept filled from the controller,
// and what its controls do: the payment flow, the dialogs of the cart and
// the receipt preview. It keeps nothing of the sale itself. After each
// action it hands the keyboard focus back to the scan field through
// `focusScanInput`.
class CartPanel : public QWidget {
  Q_OBJECT

 public:
  CartPanel(VelmorantController& controller, std::function<void()> focusScanInput,
            QWidget* parent = nullptr);

  // Reads the controller's cart, totals, settings and flags again.
  void refresh();
  static CurrentSalePanelValues valuesFrom(const VelmorantController& controller);

  // The payment flow: note the latest sale, take the mobile money reference
  // first when `method` is mobile money, await the checkout, show the
  // preview when a new sale is the latest now, then focus the scan field.
  QCoro::Task<> completeSale(PaymentMethod method);
  // Asks for the mobile money reference over `context` (showing the current
  // total due) and, when one is given, completes the sale with it.
  static QCoro::Task<> completeMobileMoneySale(QWidget* context, VelmorantController& controller);
  // The preview of the latest sale, when it is another than `previousId`.
  QCoro::Task<> showNewReceiptIfCreated(std::optional<QString> previousId);
  // The preview of the latest sale (not while busy), then the focus.
  QCoro::Task<> openLastReceipt();
  QCoro::Task<> clearCart();
  QCoro::Task<> editQuantity(CartLine line);
  QCoro::Task<> quickSale();

  // Opens the preview of `sale` over `context` with the controller's
  // receipt text, reprint, printer choice and printer read-outs; its print
  // files go to the controller's receipts folder.
  static QCoro::Task<> showReceiptPreview(QWidget* context, VelmorantController& controller,
                                          Sale sale);

  CurrentSalePanel* salePanel() const { return m_panel; }

 private:
  void run(std::function<QCoro::Task<>()> action, const QString& context);
  void focusScanInput();

  VelmorantController& m_controller;
  std::function<void()> m_focusScanInput;
  CurrentSalePanel* m_panel = nullptr;
};

// The retail counter ("checkout_page"): the sale summary strip on top; on
// the left the scan bar, the category chips beside the customer selector
// (7 and 5 shares; on a column narrower than 560 the selector goes under the
// chips), and the product grid; on the right the cart panel, 500 wide from
// 1700 of page width, else 448. The left column scrolls vertically when the
// window is too low for it, the grid keeping at least one row of cards. The cashier keys (F2, Ctrl+F, F4, F5, F8, Escape)
// work anywhere inside it. It keeps only the search text and the chosen
// category; every controller notification refreshes the rest, reading each
// list once and handing the grid its products only when they changed.
//
// While the controller is busy the scan field is disabled; the focus then
// moves to the page itself, so a scanner's keys reach the shell's scan
// capture and the scanned item still lands in the cart; once the controller
// is free the focus goes back to the scan field.
class CheckoutPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kIdentityKey = "checkout_page";
  static constexpr int kWideCartBreakpoint = 1700;
  static constexpr int kWideCartWidth = 500;
  static constexpr int kCartWidth = 448;
  static constexpr int kChipRowWidth = 560;
  static constexpr int kGridMinimumHeight = 220;

  CheckoutPage(VelmorantController& controller, CounterScanField& scanField,
               QWidget* parent = nullptr);
  ~CheckoutPage() override;

  void refresh();

  QString searchQuery() const { return m_query; }
  QString selectedCategory() const { return m_category; }
  const std::vector<Product>& shownProducts() const { return m_shown; }
  QStringList categoryIds() const { return m_categoryIds; }
  // How many times the grid was handed products.
  int gridUpdates() const { return m_gridUpdates; }

  SaleSummaryStrip* summaryStrip() const { return m_strip; }
  BarcodeEntryBar* barcodeBar() const { return m_bar; }
  CategoryFilterBar* categoryBar() const { return m_chips; }
  CustomerQuickSelector* customerSelector() const { return m_customer; }
  ProductGrid* productGrid() const { return m_grid; }
  CartPanel* cartPanel() const { return m_cart; }
  CashierKeyboardShortcuts* cashierKeys() const { return m_keys; }
  BreakpointBox* chipRow() const { return m_chipRow; }
  QScrollArea* leftScroll() const { return m_leftScroll; }

  // Focuses the scan field while the page is shown.
  void focusScanInput();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setSearch(const QString& text);
  void clearSearch();
  void selectCategory(const QString& categoryId);
  // Works the shown products out again from the kept lists.
  void refreshShown();

  VelmorantController& m_controller;
  CounterScanField& m_scanField;
  QString m_query;
  QString m_category = QStringLiteral("All");

  std::vector<Product> m_products;
  CategoryNamesById m_names;
  ProductSearchIndex m_index;
  QStringList m_categoryIds;
  std::vector<Product> m_shown;
  // What the grid was last handed.
  std::optional<std::vector<Product>> m_gridProducts;
  CategoryNamesById m_gridNames;
  bool m_gridBusy = false;
  int m_gridExpiryDays = 0;
  int m_gridUpdates = 0;
  // The page took the focus from the scan field while busy.
  bool m_holdsScanFocus = false;

  SaleSummaryStrip* m_strip = nullptr;
  BarcodeEntryBar* m_bar = nullptr;
  CategoryFilterBar* m_chips = nullptr;
  CustomerQuickSelector* m_customer = nullptr;
  ProductGrid* m_grid = nullptr;
  CartPanel* m_cart = nullptr;
  CashierKeyboardShortcuts* m_keys = nullptr;
  BreakpointBox* m_chipRow = nullptr;
  QScrollArea* m_leftScroll = nullptr;
};

}  // namespace velmorant
