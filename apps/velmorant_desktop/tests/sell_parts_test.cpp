// The counter's selling parts (sale summary strip, scan bar, cashier keys,
// category chips and product grid) in a small window wired to a real
// controller on a temporary shop the way the counter page wires them:
// products saved through the controller, a cashier at the counter, keys and
// clicks by Qt Test. Also the card rules, the colours and the widths at
// which each part changes its arrangement, with screenshots.

#include "features/common/product_search.h"
#include "features/sell/barcode_entry_bar.h"
#include "features/sell/cashier_keyboard_shortcuts.h"
#include "features/sell/category_filter_bar.h"
#include "features/sell/product_card.h"
#include "features/sell/product_grid.h"
#include "features/sell/sale_summary_strip.h"

#include "controller_test_fixture.h"
#include "design_system/app_theme.h"
#include "design_system/components/barcode_input.h"
#include "design_system/components/empty_state_view.h"
#include "design_system/components/search_input.h"
#include "design_system/foundation/box_painter.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "features/common/counter_scan_field.h"

#include "support/local_zone.h"
#include "support/screenshot_dir.h"
#include "widget_probes.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::forEachCase;
using testing::LocalZone;
using testing::TestGate;
using testing::waitForTask;
using testing::settle;

using Input = VelmorantController::ProductInput;

// Makes the titled panel that fills the customer selector's and the cart's place. The parent owns
// it, and the top alignment keeps the title up when the layout stretches the panel.
QWidget* labelled(const QString& text, QWidget* parent) {
  auto* box = new SellPanel(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 12, 16, 12);
  auto* label =
      new ElidedLabel(text, AppTypography::style(TypeRole::labelLarge).withColor(0xFF667067), box);
  column->addWidget(label, 0, Qt::AlignTop);
  return box;
}

// The counter page's arrangement of the parts, as far as they go: the strip
// on top; the scan bar, the chips (7 shares of a row whose other 5 hold the
// customer selector's place) and the grid on the left; the cart's place,
// 448 wide, on the right. It keeps the search text and the category, and
// works the shown products out on every change of the controller.
class CounterHost : public QWidget {
 public:
  // Builds the parts with empty lists and lets the refresh at the end fill them, so the first
  // state and later updates take the same path. The bar has to exist before the keys, which are
  // given its search input. The callbacks write to the fields of this host and then call refresh,
  // and the parts get their new state from there.
  CounterHost(VelmorantController& controller, CounterScanField& scanField)
      : m_controller(controller) {
    setObjectName(QStringLiteral("counter-host"));
    QPalette look = palette();
    look.setColor(QPalette::Window, argb(AppColors::pageBackground));
    setPalette(look);
    setAutoFillBackground(true);

    strip = new SaleSummaryStrip(controller.sellFlowCue(), this);
    bar = new BarcodeEntryBar(
        scanField, query, !controller.busy(), 0,
        {.scanSubmitted = [this](const QString& code) { m_controller.handleBarcode(code); },
         .searchChanged =
             [this](const QString& text) {
               // The text is stored before the refresh, because refresh filters by the stored
               // query and not by what the input shows.
               query = text;
               refresh();
             },
         .searchCleared = [this] { clearSearch(); }},
        this);
    chips = new CategoryFilterBar({}, {}, category,
                                  [this](const QString& id) {
                                    category = id;
                                    refresh();
                                  },
                                  this);
    grid = new ProductGrid(
        {}, {}, controller.busy(), controller.expiryWarningDays(),
        {.onCategoryTapped =
             [this](const QString& id) {
               category = id;
               refresh();
             },
         .onAddProduct = [this](const Product& product) { m_controller.addToCart(product); }},
        this);
    // The conditions are functions, so they read the query, the cart and the busy flag when a key
    // is pressed. Plain values taken here would keep the state of the moment the host was built.
    keys = new CashierKeyboardShortcuts(
        *this, scanField, bar->searchInput(),
        {.searchHasText = [this] { return !query.isEmpty(); },
         .checkoutAllowed = [this] { return !m_controller.busy() && !m_controller.cart().isEmpty(); },
         .latestReceiptAvailable =
             [this] { return !m_controller.busy() && m_controller.latestSale().has_value(); }},
        {.clearSearch = [this] { clearSearch(); },
         .completeCashSale = [this]() -> QCoro::Task<> {
           // Counted before the wait, so a test can see that the key ran the action while the sale
           // itself is still going on.
           ++cashSales;
           co_await m_controller.completeCashSale(PaymentMethod::cash);
         },
         .completeMobileMoneySale = [this]() -> QCoro::Task<> {
           // Only counts the call. The cart stays as it is, so a test can press F5 and still have
           // a line left for F4 to sell.
           ++mobileMoneySales;
           co_return;
         },
         .recoverLatestReceipt = [this]() -> QCoro::Task<> {
           ++reprints;
           co_await m_controller.reprintLatestSaleReceipt();
         }});

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 14, 16, 16);
    page->setSpacing(12);
    page->addWidget(strip);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(bar);
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(12);
    chipRow->addWidget(chips, 7);
    chipRow->addWidget(labelled(QStringLiteral("Walk-in customer"), this), 5);
    left->addLayout(chipRow);
    left->addWidget(grid, 1);
    columns->addLayout(left, 1);
    auto* cart = labelled(QStringLiteral("Current sale"), this);
    cart->setFixedWidth(448);
    columns->addWidget(cart);
    page->addLayout(columns, 1);

    // The host is the context object, so the connection ends with it. That matters because
    // openCounter can replace the host while the controller lives on.
    QObject::connect(&controller, &VelmorantController::changed, this, [this] { refresh(); });
    refresh();
  }

  // Empties the stored query and the input together, since either one left behind would make the
  // shown text disagree with the shown products. The refresh is called directly, so the grid
  // follows whether or not setSearchText reports a change.
  void clearSearch() {
    query.clear();
    bar->setSearchText({});
    refresh();
  }

  // Works out everything shown from the controller, the query and the category, then hands it to
  // the parts. Products pass the search first and the category second, are sorted, and only then
  // counted, so the result label and the grid speak of the same list.
  void refresh() {
    CategoryNamesById names;
    for (const Category& each : m_controller.categories()) names.insert(each.id, each.name);
    // The chips come from the categories that products use, so a category without products gets no
    // chip. The search and the chosen category do not narrow this list, otherwise picking one chip
    // would remove the others.
    const std::vector<Product> all = m_controller.products();
    QStringList ids{QStringLiteral("All")};
    for (const Product& product : all) {
      if (!ids.contains(product.categoryId)) ids << product.categoryId;
    }
    // Plain string order puts capital letters before small ones, so "All" comes ahead of ids such
    // as "drinks" and "groceries".
    std::sort(ids.begin(), ids.end());
    // The index has to be brought up to date before it filters, or a product just saved would be
    // searched by its old data. It takes the category names too.
    m_index.update(all, names);
    std::vector<Product> shown = m_index.filter(all, query);
    std::erase_if(shown, [this](const Product& product) {
      return category != QStringLiteral("All") && product.categoryId != category;
    });
    // Favourites come first and each group runs by name without regard to case. Because the sort
    // is stable, products whose names match keep the order the controller gave them, and the cards
    // do not swap places between refreshes.
    std::stable_sort(shown.begin(), shown.end(), [](const Product& a, const Product& b) {
      if (a.isFavorite != b.isFavorite) return a.isFavorite;
      return a.name.toLower() < b.name.toLower();
    });
    const bool busy = m_controller.busy();
    strip->setCue(m_controller.sellFlowCue());
    bar->setScanEnabled(!busy);
    bar->setResultCount(static_cast<int>(shown.size()));
    chips->setCategories(ids, names, category);
    grid->setProducts(shown, names, busy, m_controller.expiryWarningDays());
  }

  SaleSummaryStrip* strip = nullptr;
  BarcodeEntryBar* bar = nullptr;
  CategoryFilterBar* chips = nullptr;
  ProductGrid* grid = nullptr;
  CashierKeyboardShortcuts* keys = nullptr;
  // Query and category are the only filter state; refresh reads both. Code that changes one has to
  // call refresh afterwards.
  QString query;
  // "All" is compared literally in refresh and means no filter, so it must match the id refresh
  // gives to its first chip.
  QString category = QStringLiteral("All");
  int cashSales = 0;
  int mobileMoneySales = 0;
  int reprints = 0;

 private:
  VelmorantController& m_controller;
  ProductSearchIndex m_index;
};

class SellParts : public ControllerTest {
 protected:
  static void SetUpTestSuite() {
    // The static value makes the theme apply once in the process, even if the suite is set up
    // again, as it is when tests are repeated.
    static const bool themed = [] {
      AppTheme::apply(*qApp);
      return true;
    }();
    (void)themed;
  }

  // The backend on 127.0.0.1: the forced sync after each save sends nothing.
  void startShop() {
    controller = start({{QStringLiteral("VELMORANT_BACKEND"),
                         QStringLiteral("http://127.0.0.1:9/api")}});
    // The shop is stocked by the owner. Tests that sell sign the cashier in afterwards, once the
    // products are saved.
    signIn(*controller, UserRole::owner);
    ASSERT_TRUE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, "Drinks")));
    ASSERT_TRUE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, "Groceries")));
  }

  // Saves through the controller and then looks the product up by name, because the save reports
  // only success or failure. Names therefore have to be unique in a test shop. If the product is
  // not found, the test is marked as failed and goes on with an empty product.
  Product save(Input input) {
    // Copied first, because the input is moved into the save call and its name cannot be relied on
    // afterwards.
    const QString name = input.name;
    EXPECT_TRUE(waitForTask(controller->saveOrUpdateProduct(std::move(input))))
        << controller->statusMessage().toStdString();
    for (const Product& product : controller->products()) {
      if (product.name == name) return product;
    }
    ADD_FAILURE() << "not saved: " << name.toStdString();
    return {};
  }

  // Fills in the fields each product needs: the cost price is half the selling price, and the
  // alert level is 2 unless given, so the stocks of 8, 9 and 12 used below do not count as low.
  static Input item(const QString& name, const QString& category, double price,
                    std::int64_t stock, std::int64_t restock = 2) {
    return Input{.name = name,
                 .category = category,
                 .unitPrice = price,
                 .costPrice = price / 2,
                 .stockOnHand = stock,
                 .restockAlertLevel = restock};
  }

  // The shop of the screenshots: favourites, low, expiring, expired, out of
  // stock, unavailable, non-stock and a picture.
  void stockTheShop() {
    Input cola = item(QStringLiteral("Cola 500ml"), QStringLiteral("Drinks"), 4.5, 24, 5);
    cola.sku = QStringLiteral("COLA-500");
    cola.barcode = QStringLiteral("5000112");
    cola.posColor = QStringLiteral("#1f7a8c");
    cola.isFavorite = true;
    save(cola);
    // Three in stock against an alert level of 5 makes this the low one. It is also the second
    // favourite, so it sorts ahead of the cola by name.
    Input water = item(QStringLiteral("Bottled water 750ml"), QStringLiteral("Drinks"), 2, 3, 5);
    water.isFavorite = true;
    save(water);
    Input rice = item(QStringLiteral("Imported rice 5kg bag"), QStringLiteral("Groceries"), 85, 12);
    rice.unitType = ProductUnitType::kg;
    rice.unitTypeText = QStringLiteral("kg");
    save(rice);
    Input milk = item(QStringLiteral("Fresh milk 1L"), QStringLiteral("Groceries"), 9.75, 8);
    milk.expiryDate = UtcDateTime::parse(QStringLiteral("2026-03-12"));
    save(milk);
    // This one is both low, with 1 in stock against 5, and past its date. The card test expects
    // "Expired", which shows which of the two states wins.
    Input yoghurt = item(QStringLiteral("Yoghurt cup"), QStringLiteral("Groceries"), 3.2, 1, 5);
    yoghurt.expiryDate = UtcDateTime::parse(QStringLiteral("2026-02-27"));
    save(yoghurt);
    save(item(QStringLiteral("Sugar 1kg"), QStringLiteral("Groceries"), 12, 0));
    // No stock and not available at once, so the card has to choose; the test expects
    // "Unavailable" as its label.
    Input tomatoes = item(QStringLiteral("Tin tomatoes"), QStringLiteral("Groceries"), 6.5, 0);
    tomatoes.isAvailable = false;
    save(tomatoes);
    // Stock is 0 here too, but it is not tracked, so the card stays open for sale where the
    // sugar's is blocked.
    Input bread = item(QStringLiteral("Bread loaf"), QStringLiteral("Groceries"), 7, 0);
    bread.isStockTracked = false;
    save(bread);
    const QString picture = dir.filePath(QStringLiteral("shea.png"));
    // A plain fill with a disc from 25 to 95 of the 120 pixels. The fill near the corner is what
    // the image test looks for on the painted card.
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(QColor(0xD9, 0x9A, 0x27));
    QPainter painter(&image);
    painter.setBrush(QColor(0xFF, 0xF4, 0xD6));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(25, 25, 70, 70));
    painter.end();
    EXPECT_TRUE(image.save(picture));
    Input shea = item(QStringLiteral("Shea butter 250g"), QStringLiteral("Groceries"), 18, 9);
    shea.imageUrl = picture;
    save(shea);
  }

  void openCounter(int width = 1366, int height = 768) {
    // On a second call the new host is built before the old one is released, so for that moment
    // both listen to the controller and use the same scan field.
    host = std::make_unique<CounterHost>(*controller, scanField);
    host->resize(width, height);
    host->show();
    // Shortcuts and QApplication::focusWidget depend on an active window, and the key helpers send
    // their events to the focused widget.
    QApplication::setActiveWindow(host.get());
    settle(4);
  }

  // Reads the controller's present list, so the id and the stock are current. A missing name marks
  // the test as failed and returns an empty product instead of stopping the test.
  Product productNamed(const QString& name) const {
    for (const Product& product : controller->products()) {
      if (product.name == name) return product;
    }
    ADD_FAILURE() << "no product " << name.toStdString();
    return {};
  }

  QWidget* focused() const { return QApplication::focusWidget(); }

  // The key goes to whichever widget has the focus, as with a real keyboard, so a test sets the
  // focus first. Settling afterwards lets queued updates reach the parts before anything is
  // checked.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), static_cast<Qt::Key>(key), modifiers);
    settle(4);
  }

  // Works like a hand scanner: the characters arrive as keys and Return submits them. Text already
  // in the field stays in front of the code, so a test that typed something has to clear it first.
  void scan(const QString& text) {
    BarcodeInput* input = host->bar->scanInput();
    input->setFocus();
    QTest::keyClicks(input, text);
    QTest::keyClick(input, Qt::Key_Return);
    settle(4);
  }

  // Clicks a part of a product's card, scrolled into view first.
  void clickCard(ProductCardPart part, const QString& productId) {
    // The order matters: scroll, settle, and only then ask for the rectangle. The rectangle is in
    // viewport coordinates, so one taken before the scroll would point at the old place.
    ProductGridView* view = host->grid->view();
    view->scrollTo(host->grid->indexOf(productId));
    settle(4);
    const QString key = ProductCard::keyFor(part, productId);
    const QRect rect = host->grid->partRect(key);
    // ASSERT leaves this helper only; the calling test goes on without the click.
    ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    settle(4);
  }

  // Waits until the controller is free again (a sale or a reprint started
  // by a key runs on by itself).
  void waitUntilFree() {
    // The wait runs the event loop, which the sale needs to get on. After ten seconds the
    // expectation fails instead of hanging.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->busy(); }, 10000));
    settle(4);
  }

  // Reads what the model says about a card, so the card need not be scrolled into view.
  QVariant cardData(const QString& productId, int role) const {
    return host->grid->indexOf(productId).data(role);
  }

  void shot(const QString& name) {
    settle(4);
    EXPECT_TRUE(host->grab().save(testing::screenshotPath(name))) << name.toStdString();
  }

  // Fourteen hours east: the local day runs ahead of UTC's.
  LocalZone zone{"<+14>-14"};
  // The members below are destroyed in reverse order, so the host goes first, while the controller
  // and the scan field it refers to are still there. Keep the host last.
  std::unique_ptr<VelmorantController> controller;
  CounterScanField scanField;
  std::unique_ptr<CounterHost> host;
};

// ---- Scans, searches and the strip ---------------------------------------------

TEST_F(SellParts, ACashierScansSearchesFiltersAndAddsSeeingEachOutcomeInTheStrip) {
  // One long cashier session: each step starts from the state the one before left, such as the
  // cart's lines, the chosen category and the focus. A step moved or removed changes what later
  // counts mean.
  startShop();
  stockTheShop();
  signIn(*controller, UserRole::cashier);
  openCounter();
  EXPECT_EQ(host->strip->message(), QStringLiteral("Ready"));
  EXPECT_EQ(host->strip->tone(), StatusTone::neutral);
  EXPECT_EQ(host->strip->iconName(), QStringLiteral("point_of_sale"));
  EXPECT_EQ(focused(), host->bar->scanInput());
  shot(QStringLiteral("sell-parts-1366x768-ready.png"));

  // A SKU scan adds one line of one, and the field is ready for the next.
  scan(QStringLiteral("COLA-500"));
  const Product cola = productNamed(QStringLiteral("Cola 500ml"));
  ASSERT_EQ(controller->cart().lines().size(), 1u);
  EXPECT_EQ(controller->cart().quantityOf(cola.id), 1);
  EXPECT_EQ(host->strip->message(), QStringLiteral("Added Cola 500ml"));
  EXPECT_EQ(host->strip->tone(), StatusTone::neutral);
  EXPECT_TRUE(host->bar->scanInput()->text().isEmpty());
  EXPECT_TRUE(scanField.text().isEmpty());
  EXPECT_EQ(focused(), host->bar->scanInput());

  // An unknown code needs attention; the next addition is plain again.
  scan(QStringLiteral("0000999"));
  EXPECT_EQ(host->strip->message(), QStringLiteral("Barcode not found: 0000999"));
  EXPECT_EQ(host->strip->tone(), StatusTone::danger);
  EXPECT_EQ(host->strip->iconName(), QStringLiteral("error"));
  EXPECT_EQ(controller->cart().lines().size(), 1u);
  shot(QStringLiteral("sell-parts-1366x768-attention.png"));
  clickCard(ProductCardPart::addButton, productNamed(QStringLiteral("Bottled water 750ml")).id);
  EXPECT_EQ(host->strip->message(), QStringLiteral("Added Bottled water 750ml"));
  EXPECT_EQ(host->strip->tone(), StatusTone::neutral);
  EXPECT_EQ(controller->cart().lines().size(), 2u);

  // Blanks still empty the field; the controller ignores them.
  scan(QStringLiteral("   "));
  EXPECT_TRUE(host->bar->scanInput()->text().isEmpty());
  EXPECT_EQ(host->strip->message(), QStringLiteral("Empty barcode scan ignored"));
  EXPECT_EQ(host->strip->tone(), StatusTone::danger);

  // Searching counts what the grid shows.
  struct Case {
    QString typed;
    QString results;
    bool empty;
  };
  // "drinks" stands in neither product name, so its two results, the cola and the water, are found
  // through their category. The number in front of the label is compared with the grid's row
  // count: "2 results" gives 2.
  forEachCase<Case>({{QStringLiteral("zzz"), QStringLiteral("0 results"), true},
                     {QStringLiteral("cola"), QStringLiteral("1 result"), false},
                     {QStringLiteral("drinks"), QStringLiteral("2 results"), false}},
                    [&](const Case& c) {
                      SearchInput* search = host->bar->searchInput();
                      search->setFocus();
                      // Selects the text of the row before, so the new word replaces it. Without
                      // this the second search would be for "zzzcola".
                      search->selectAll();
                      QTest::keyClicks(search, c.typed);
                      settle(4);
                      EXPECT_EQ(host->query, c.typed);
                      EXPECT_EQ(host->bar->resultLabel()->text(), c.results);
                      EXPECT_EQ(host->grid->showsEmptyState(), c.empty);
                      EXPECT_EQ(host->grid->model()->rowCount(),
                                c.results.section(QLatin1Char(' '), 0, 0).toInt());
                    });
  // The clear button empties the search and shows every product again.
  QTest::mouseClick(static_cast<QWidget*>(host->bar->searchInput()->clearButton()), Qt::LeftButton);
  settle(4);
  EXPECT_TRUE(host->query.isEmpty());
  EXPECT_TRUE(host->bar->searchInput()->text().isEmpty());
  // All nine products count, including the expired, the unavailable and the sold out one: such
  // cards are blocked, not hidden.
  EXPECT_EQ(host->bar->resultLabel()->text(), QStringLiteral("9 results"));

  // A chip filters by its category; a card's category block does the same.
  host->bar->scanInput()->setFocus();
  QTest::mouseClick(host->chips->chip(QStringLiteral("drinks")), Qt::LeftButton);
  settle(4);
  EXPECT_EQ(host->category, QStringLiteral("drinks"));
  EXPECT_TRUE(host->chips->chip(QStringLiteral("drinks"))->isSelected());
  EXPECT_EQ(host->grid->model()->rowCount(), 2);
  // Favourites first, each group by name.
  EXPECT_EQ(host->grid->model()->cardAt(0).product().name, QStringLiteral("Bottled water 750ml"));
  QTest::mouseClick(host->chips->chip(QStringLiteral("All")), Qt::LeftButton);
  settle(4);
  EXPECT_EQ(host->grid->model()->rowCount(), 9);
  // Kept to show that a click on the category block only filters, where a click elsewhere on a
  // card that may be sold adds to the cart.
  const std::size_t linesBefore = controller->cart().lines().size();
  clickCard(ProductCardPart::metadata, productNamed(QStringLiteral("Bread loaf")).id);
  EXPECT_EQ(host->category, QStringLiteral("groceries"));
  // Seven of the nine products are groceries; the cola and the water are the two drinks.
  EXPECT_EQ(host->grid->model()->rowCount(), 7);
  EXPECT_EQ(controller->cart().lines().size(), linesBefore);
  // Choosing the selected chip again keeps it.
  QTest::mouseClick(host->chips->chip(QStringLiteral("groceries")), Qt::LeftButton);
  settle(4);
  EXPECT_EQ(host->category, QStringLiteral("groceries"));
  // The clicks left the focus in the scan field, so the next scan goes there.
  EXPECT_EQ(focused(), host->bar->scanInput());
  // The keyboard walks the cards; Space adds the one it is on. A scan
  // typed while the grid has the focus ends in Enter, which adds nothing
  // here (the shell hands such a code on), and typed digits move nothing.
  host->grid->view()->setFocus();
  press(Qt::Key_Right);
  // Without favourites among the groceries the order is by name: bread in row 0, fresh milk in row
  // 1. The milk expires soon but may still be sold, so Space can add it.
  const QModelIndex current = host->grid->view()->currentIndex();
  EXPECT_EQ(current.row(), 1);
  const QString onCard = current.data(ProductCardRole::productId).toString();
  const std::int64_t before = controller->cart().quantityOf(onCard);
  press(Qt::Key_Space);
  EXPECT_EQ(controller->cart().quantityOf(onCard), before + 1);
  // Qt's item views look typed text up among their items by default, so digits from a scanner
  // could otherwise move the current card.
  QTest::keyClicks(host->grid->view(), QStringLiteral("600"));
  press(Qt::Key_Return);
  EXPECT_EQ(controller->cart().quantityOf(onCard), before + 1);
  EXPECT_EQ(host->grid->view()->currentIndex().row(), 1);
  shot(QStringLiteral("sell-parts-1366x768-groceries.png"));
}

// ---- Cashier keys -----------------------------------------------------------------

TEST_F(SellParts, CashierKeysActOnlyWhenTheirConditionHoldsAtThatMoment) {
  // One product with plenty of stock is enough here, since the test is about when the keys run.
  // The host's counters tell a key that was refused from one that ran.
  startShop();
  Input cola = item(QStringLiteral("Cola 500ml"), QStringLiteral("Drinks"), 4.5, 24);
  cola.sku = QStringLiteral("COLA-500");
  save(cola);
  signIn(*controller, UserRole::cashier);
  openCounter();
  BarcodeInput* scanInput = host->bar->scanInput();
  SearchInput* searchInput = host->bar->searchInput();

  // F2 throws a partly typed code away, from anywhere in the page.
  QTest::keyClicks(scanInput, QStringLiteral("50001"));
  // Ctrl+F moves the focus off the scan field while the half typed code is still in it, so F2 has
  // to reach it from another widget.
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(focused(), searchInput);
  press(Qt::Key_F2);
  EXPECT_EQ(focused(), scanInput);
  EXPECT_TRUE(scanInput->text().isEmpty());
  EXPECT_TRUE(scanField.text().isEmpty());

  // Escape without search text only moves the focus; with text it clears
  // the search and the filter first.
  searchInput->setFocus();
  press(Qt::Key_Escape);
  EXPECT_EQ(focused(), scanInput);
  searchInput->setFocus();
  QTest::keyClicks(searchInput, QStringLiteral("zzz"));
  settle(4);
  EXPECT_TRUE(host->grid->showsEmptyState());
  press(Qt::Key_Escape);
  EXPECT_EQ(focused(), scanInput);
  EXPECT_TRUE(host->query.isEmpty());
  EXPECT_TRUE(searchInput->text().isEmpty());
  EXPECT_FALSE(host->grid->showsEmptyState());
  // A search of blanks counts as text.
  searchInput->setFocus();
  QTest::keyClicks(searchInput, QStringLiteral("  "));
  // The blanks have to reach the host's query untrimmed: only a query that is not empty makes
  // Escape clear it.
  press(Qt::Key_Escape);
  EXPECT_TRUE(host->query.isEmpty());

  // Wrong modifiers run nothing.
  QTest::keyClicks(scanInput, QStringLiteral("77"));
  press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(scanInput->text(), QStringLiteral("77"));
  press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(focused(), scanInput);
  // Empties the "77" left from the checks above; otherwise the scan would submit "77COLA-500" and
  // the cart would stay empty.
  press(Qt::Key_F2);
  scan(QStringLiteral("COLA-500"));
  // With a line in the cart and the controller free, F4 and F5 would be allowed, so it is only the
  // extra modifier that stops them below.
  ASSERT_FALSE(controller->cart().isEmpty());
  press(Qt::Key_F4, Qt::ShiftModifier);
  press(Qt::Key_F5, Qt::AltModifier);
  press(Qt::Key_F8, Qt::ControlModifier);
  EXPECT_EQ(host->cashSales, 0);
  EXPECT_EQ(host->mobileMoneySales, 0);

  // F8 before the first sale does nothing.
  press(Qt::Key_F8);
  EXPECT_EQ(host->reprints, 0);

  // While a long operation runs, F4, F5 and F8 do nothing.
  TestGate gate;
  // The operation stays busy until the gate is opened. Its task is kept and waited for, so that it
  // has ended before the next step relies on a free controller.
  auto hold = testing::holdBusy(*controller, gate, QStringLiteral("Backup"));
  settle(4);
  ASSERT_TRUE(controller->busy());
  EXPECT_FALSE(scanInput->isEnabled());
  // The scan field is disabled while the controller is busy, so the focus goes to the grid to give
  // the key presses a widget that can take them.
  host->grid->view()->setFocus();
  press(Qt::Key_F4);
  press(Qt::Key_F5);
  EXPECT_EQ(host->cashSales, 0);
  EXPECT_EQ(host->mobileMoneySales, 0);
  gate.open();
  EXPECT_EQ(waitForTask(std::move(hold)), BusyOperationOutcome::succeeded);
  settle(4);
  EXPECT_TRUE(scanInput->isEnabled());

  // With a line in the cart and nothing running: F5 and F4 run, F4's sale
  // empties the cart, and from then on F4 is refused and F8 reprints.
  press(Qt::Key_F5);
  // This callback only counts, so the cola is still in the cart when F4 is pressed next.
  EXPECT_EQ(host->mobileMoneySales, 1);
  press(Qt::Key_F4);
  EXPECT_EQ(host->cashSales, 1);
  // The key press returns while the sale is still running; the receipt and the empty cart can be
  // checked only once it has finished.
  waitUntilFree();
  ASSERT_TRUE(controller->latestSale().has_value()) << controller->statusMessage().toStdString();
  EXPECT_TRUE(controller->cart().isEmpty());
  // The controller is free again, so it is the empty cart alone that refuses both keys and leaves
  // the counters at 1.
  press(Qt::Key_F4);
  press(Qt::Key_F5);
  EXPECT_EQ(host->cashSales, 1);
  EXPECT_EQ(host->mobileMoneySales, 1);
  press(Qt::Key_F8);
  EXPECT_EQ(host->reprints, 1);
  waitUntilFree();
  // F8 while busy does nothing either.
  TestGate second;
  // There is a latest sale by now, so being busy is the one thing that can hold F8 back this time.
  auto holdAgain = testing::holdBusy(*controller, second, QStringLiteral("Backup"));
  settle(4);
  press(Qt::Key_F8);
  EXPECT_EQ(host->reprints, 1);
  second.open();
  waitForTask(std::move(holdAgain));
}

TEST_F(SellParts, AHeldF2RunsOnEveryRepeat) {
  startShop();
  signIn(*controller, UserRole::cashier);
  openCounter();
  BarcodeInput* scanInput = host->bar->scanInput();
  // Sends only the press, with the repeat flag chosen by the caller, the way a held key arrives:
  // one plain press, then repeats without a release between them. The release follows once at the
  // end.
  const auto heldF2 = [&](bool repeat) {
    QTest::simulateEvent(focused(), true, Qt::Key_F2, Qt::NoModifier, QString(), repeat);
    settle(4);
  };
  QTest::keyClicks(scanInput, QStringLiteral("12"));
  heldF2(false);
  EXPECT_TRUE(scanInput->text().isEmpty());
  QTest::keyClicks(scanInput, QStringLiteral("34"));
  // New digits are typed before each repeat, so an ignored repeat would leave them in the field
  // and show up.
  heldF2(true);
  EXPECT_TRUE(scanInput->text().isEmpty());
  QTest::keyClicks(scanInput, QStringLiteral("56"));
  heldF2(true);
  EXPECT_TRUE(scanInput->text().isEmpty());
  QTest::simulateEvent(focused(), false, Qt::Key_F2, Qt::NoModifier, QString(), false);
  for (QShortcut* shortcut : host->keys->shortcuts()) {
    EXPECT_TRUE(shortcut->autoRepeat());
    // This context lets a shortcut run while the focus is on its widget or one of that widget's
    // children, so the keys work across the page and not outside it.
    EXPECT_EQ(shortcut->context(), Qt::WidgetWithChildrenShortcut);
  }
}

// ---- Cards ------------------------------------------------------------------------

TEST_F(SellParts, CardsBlockWhatMayNotBeSoldAndSayWhy) {
  startShop();
  stockTheShop();
  signIn(*controller, UserRole::cashier);
  openCounter();
  struct Case {
    QString name;
    QString status;
    QRgb tone;
    bool blocked;
    QString message;
    QString metadata;
  };
  // Where two states meet, the rows fix which one is named: unavailable before out of stock,
  // expired before low. The unavailable product still gives the out of stock sentence as its
  // reason, so the label and the message can differ.
  forEachCase<Case>(
      {{QStringLiteral("Tin tomatoes"), QStringLiteral("Unavailable"), ProductCard::kDangerRed,
        true, QStringLiteral("Out of stock: this product cannot be added to the sale."),
        QStringLiteral("unit \u2022 Stock 0 \u2022 Unavailable")},
       {QStringLiteral("Yoghurt cup"), QStringLiteral("Expired"), ProductCard::kDangerRed, true,
        QStringLiteral("Expired: this product cannot be added to the sale."),
        QStringLiteral("unit \u2022 Stock 1 \u2022 Expired")},
       {QStringLiteral("Sugar 1kg"), QStringLiteral("Out of stock"), ProductCard::kDangerRed, true,
        QStringLiteral("Out of stock: this product cannot be added to the sale."),
        QStringLiteral("unit \u2022 Stock 0 \u2022 Out of stock")},
       {QStringLiteral("Bread loaf"), QStringLiteral("Non-stock"), ProductCard::kMutedGrey, false,
        QString(), QStringLiteral("unit \u2022 Non-stock")},
       {QStringLiteral("Fresh milk 1L"), QStringLiteral("Expiring soon"),
        ProductCard::kWarningAmber, false, QString(),
        QStringLiteral("unit \u2022 Stock 8 \u2022 Expiring soon")},
       {QStringLiteral("Bottled water 750ml"), QStringLiteral("Low stock"),
        ProductCard::kWarningAmber, false, QString(),
        QStringLiteral("unit \u2022 Stock 3 \u2022 Low stock")},
       {QStringLiteral("Imported rice 5kg bag"), QStringLiteral("Ready"), ProductCard::kMutedGrey,
        false, QString(), QStringLiteral("kg \u2022 Stock 12 \u2022 Ready")}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        const QString id = productNamed(c.name).id;
        EXPECT_EQ(cardData(id, ProductCardRole::statusLabel).toString(), c.status);
        EXPECT_EQ(cardData(id, ProductCardRole::statusColor).toUInt(), c.tone);
        EXPECT_EQ(cardData(id, ProductCardRole::blocked).toBool(), c.blocked);
        EXPECT_EQ(cardData(id, ProductCardRole::blockingMessage).toString(), c.message);
        EXPECT_EQ(cardData(id, ProductCardRole::metadata).toString(), c.metadata);
        EXPECT_EQ(cardData(id, ProductCardRole::addLabel).toString(),
                  c.blocked ? QStringLiteral("Blocked") : QStringLiteral("+ Add"));
        EXPECT_EQ(cardData(id, ProductCardRole::addTooltip).toString(),
                  c.blocked ? c.message : QStringLiteral("Add ") + c.name + " to sale");
        // A click on a blocked card or its button adds nothing; on any
        // other card it adds one.
        const std::int64_t before = controller->cart().quantityOf(id);
        // Clicks the button and then the picture. Both add on a card that may be sold, which gives
        // the 2 expected below; a blocked card must refuse both.
        clickCard(ProductCardPart::addButton, id);
        clickCard(ProductCardPart::image, id);
        EXPECT_EQ(controller->cart().quantityOf(id), before + (c.blocked ? 0 : 2));
      });
  EXPECT_EQ(cardData(productNamed(QStringLiteral("Cola 500ml")).id, ProductCardRole::barcodeTooltip)
                .toString(),
            QStringLiteral("Barcode: 5000112"));

  // The pointer resting on a card shows its tooltip after the short wait:
  // on a blocked card the reason, on the add button of another its text,
  // elsewhere on a card with a barcode the barcode.
  struct Tip {
    QString name;
    ProductCardPart part;
    QString text;
  };
  // Lives outside the rows, because the short delay after a first tooltip carries over from one
  // row to the next.
  bool tipShownBefore = false;
  forEachCase<Tip>(
      {{QStringLiteral("Sugar 1kg"), ProductCardPart::image,
        QStringLiteral("Out of stock: this product cannot be added to the sale.")},
       {QStringLiteral("Cola 500ml"), ProductCardPart::addButton,
        QStringLiteral("Add Cola 500ml to sale")},
       {QStringLiteral("Cola 500ml"), ProductCardPart::image, QStringLiteral("Barcode: 5000112")}},
      [&](const Tip& c) {
        SCOPED_TRACE(c.text.toStdString());
        ProductGridView* view = host->grid->view();
        const QString id = productNamed(c.name).id;
        view->scrollTo(host->grid->indexOf(id));
        settle(4);
        // Visibility alone is not enough: the tooltip of the row before may still be on screen, so
        // the text has to match as well.
        const auto shown = [&] { return QToolTip::isVisible() && QToolTip::text() == c.text; };
        // Started before the pointer moves, so the measured time is never shorter than the time
        // the pointer has rested. If even this is below the delay, the tooltip cannot be due yet.
        QElapsedTimer sinceMove;
        sinceMove.start();
        QTest::mouseMove(view->viewport(),
                         host->grid->partRect(ProductCard::keyFor(c.part, id)).center());
        settle(4);
        // Not at once: only a machine slower than the hover delay gets here
        // after it. Once one tooltip has shown, Qt shows the next after a
        // few milliseconds only, so the wait is checked on the first.
        if (!tipShownBefore &&
            sinceMove.elapsed() < view->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay)) {
          EXPECT_FALSE(shown());
        }
        EXPECT_TRUE(QTest::qWaitFor(shown, 30000)) << QToolTip::text().toStdString();
        tipShownBefore = true;
      });
  // Takes the last tooltip away so that it does not stay on screen into the next test.
  QToolTip::hideText();
}

// Tries the three ways of adding (button, picture and Space) while the controller is busy, then
// Space again once it is free. The second half shows that the card and the key do work, so the
// empty cart before it was due to the busy state.
TEST_F(SellParts, WhileBusyNoCardAddsAndSellableButtonsStillReadAdd) {
  startShop();
  stockTheShop();
  signIn(*controller, UserRole::cashier);
  openCounter();
  const QString cola = productNamed(QStringLiteral("Cola 500ml")).id;
  TestGate gate;
  auto hold = testing::holdBusy(*controller, gate, QStringLiteral("Sync"));
  settle(4);
  ASSERT_TRUE(host->grid->model()->busy());
  clickCard(ProductCardPart::addButton, cola);
  clickCard(ProductCardPart::image, cola);
  host->grid->view()->setFocus();
  host->grid->view()->setCurrentIndex(host->grid->indexOf(cola));
  press(Qt::Key_Space);
  EXPECT_TRUE(controller->cart().isEmpty());
  // The label follows whether the product may be sold, and the enabled flag follows the busy state
  // too. A short operation therefore does not make each card read "Blocked".
  EXPECT_EQ(cardData(cola, ProductCardRole::addLabel).toString(), QStringLiteral("+ Add"));
  EXPECT_FALSE(cardData(cola, ProductCardRole::addEnabled).toBool());
  gate.open();
  waitForTask(std::move(hold));
  settle(4);
  // Space on the current card adds it once the controller is free.
  host->grid->view()->setFocus();
  host->grid->view()->setCurrentIndex(host->grid->indexOf(cola));
  press(Qt::Key_Space);
  EXPECT_EQ(controller->cart().quantityOf(cola), 1);
}

TEST_F(SellParts, ANotificationRepaintsOnlyTheCardsThatChanged) {
  startShop();
  stockTheShop();
  signIn(*controller, UserRole::owner);
  openCounter();
  ProductGridModel* model = host->grid->model();
  // The cart is not part of a card, so although the controller notifies and the host hands the
  // list over again, the model finds no row to change.
  controller->addToCart(productNamed(QStringLiteral("Cola 500ml")));
  settle(4);
  EXPECT_FALSE(model->lastRefreshReset());
  EXPECT_EQ(model->lastChangedRows(), 0);
  // A save notifies three times: busy, stored, free. Only the saved card
  // changes; the busy flag only rests and wakes the add buttons.
  Input rice = item(QStringLiteral("Imported rice 5kg bag"), QStringLiteral("Groceries"), 90, 12);
  // The id turns the save into an update of the stored product. SKU and unit are set as they were,
  // which leaves the price as the change: 85 becomes 90.
  rice.productId = productNamed(rice.name).id;
  rice.sku = productNamed(rice.name).sku;
  rice.unitType = ProductUnitType::kg;
  rice.unitTypeText = QStringLiteral("kg");
  std::vector<int> changedRows;
  int resets = 0;
  // The counters are connected only now, so they see this save and the searches after it, but
  // nothing from the cart step.
  QObject::connect(model, &QAbstractItemModel::modelReset, model, [&] { ++resets; });
  QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                   [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                     // An empty role list means that the whole item may have changed. Signals that
                     // name their roles, such as those for the add buttons when the busy flag
                     // turns, are left out of the count.
                     if (roles.isEmpty()) {
                       for (int row = from.row(); row <= to.row(); ++row) changedRows.push_back(row);
                     }
                   });
  save(rice);
  settle(4);
  EXPECT_EQ(resets, 0);
  // The rows are kept as a list, so a card reported twice fails the check just as a wrong card
  // does.
  EXPECT_EQ(changedRows, (std::vector<int>{model->rowOf(rice.productId.value())}));
  EXPECT_EQ(cardData(rice.productId.value(), ProductCardRole::price).toString(),
            QStringLiteral("GHS 90.00"));
  // Another list (a search) resets the model; typing on while the list
  // stays the same does not.
  host->bar->searchInput()->setFocus();
  QTest::keyClicks(host->bar->searchInput(), QStringLiteral("ric"));
  settle(4);
  // The three letters are typed without settling in between, and together they may cost one reset
  // only.
  EXPECT_EQ(resets, 1);
  QTest::keyClicks(host->bar->searchInput(), QStringLiteral("e"));
  settle(4);
  // "rice" finds the same single product as "ric", so the list is equal and the model keeps its
  // rows.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(SellParts, TheImageTileShowsAPictureOnlyWhenItsFileIsThereAtPaint) {
  startShop();
  stockTheShop();
  Input ghost = item(QStringLiteral("Ghost picture"), QStringLiteral("Drinks"), 1, 5);
  // The path is valid but no file is written there, which separates a product that has an image
  // path from one whose picture can be shown.
  ghost.imageUrl = dir.filePath(QStringLiteral("missing.png"));
  save(ghost);
  signIn(*controller, UserRole::cashier);
  openCounter();
  ProductCardDelegate* delegate = host->grid->view()->cardDelegate();
  const QString shea = productNamed(QStringLiteral("Shea butter 250g")).id;
  const QString missing = productNamed(QStringLiteral("Ghost picture")).id;
  // paintedImageFor tells what the delegate painted, so each card has to be scrolled into view and
  // painted first. repaint() does this at once, where update() would only queue it.
  for (const QString& id : {shea, missing}) {
    host->grid->view()->scrollTo(host->grid->indexOf(id));
    host->grid->view()->viewport()->repaint();
  }
  EXPECT_EQ(delegate->paintedImageFor(shea), dir.filePath(QStringLiteral("shea.png")));
  EXPECT_EQ(delegate->paintedImageFor(missing), std::nullopt);
  // The file read at paint: the tile's centre has the picture's colour.
  const QRect tile = host->grid->partRect(ProductCard::imageKeyFor(shea));
  const QImage painted = host->grid->view()->viewport()->grab().toImage();
  // Eight pixels in from the tile's top left corner the picture shows its plain fill; the disc
  // starts further in, so the expected colour is that of the fill.
  const QColor corner = painted.pixelColor(tile.topLeft() + QPoint(8, 8));
  EXPECT_EQ(corner.rgb(), qRgb(0xD9, 0x9A, 0x27));
  // Once the file is gone, the next paint shows the icon.
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("shea.png"))));
  // The card was painted with the picture just before, so this paint shows that the file is looked
  // for again and the earlier result is not reused.
  host->grid->view()->viewport()->repaint();
  EXPECT_EQ(delegate->paintedImageFor(shea), std::nullopt);
}

TEST(ProductCardRules, PosColoursParseSixDigitsAndOtherwiseTheNameDecides) {
  const QColor teal = QColor::fromRgba(0xFF1F7A8C);
  // The hash is optional, the case of the digits does not matter, and blanks and tabs around them
  // are dropped.
  for (const QString& text :
       {QStringLiteral("#1f7a8c"), QStringLiteral("1F7A8C"), QStringLiteral("  #1F7A8C \t")}) {
    EXPECT_EQ(parsePosColor(text), teal) << text.toStdString();
  }
  const QString name = QStringLiteral("Cola");
  // Each of these misses the form in its own way: five digits, two hashes, a 0x prefix, eight
  // digits, only blanks, nothing. The card then takes its accent from the name, so a bad colour
  // never leaves it without one.
  for (const QString& text : {QStringLiteral("#1F7A8"), QStringLiteral("##1F7A8C"),
                             QStringLiteral("0x1F7A8C"), QStringLiteral("1F7A8CFF"),
                             QStringLiteral("   "), QString()}) {
    EXPECT_EQ(parsePosColor(text), std::nullopt) << text.toStdString();
    const ProductCard card(Product{.id = QStringLiteral("p"), .name = name, .posColor = text},
                           QString(), 30, UtcDateTime::fromUtcFields(2026, 3, 2));
    EXPECT_EQ(card.accent(), fallbackProductAccent(name));
  }
  EXPECT_EQ(parsePosColor(std::nullopt), std::nullopt);
  // "Cola": 67 + 111 + 108 + 97 = 383, 383 mod 6 = 5.
  EXPECT_EQ(fallbackProductAccent(name), QColor::fromRgba(0xFF3B6EA8));
  // An empty name sums to 0, and 0 mod 6 = 0, so it takes the first colour instead of failing.
  EXPECT_EQ(fallbackProductAccent(QString()), QColor::fromRgba(0xFF2E9F68));
  // Softening mixes towards white: half way from 0 to 255 is 127.5, rounded to 128, and the
  // opacity stays full.
  EXPECT_EQ(soften(QColor::fromRgba(0xFF000000), 0.5), QColor(128, 128, 128, 255));
  // The alpha of the colour is kept, so a fully transparent one stays transparent at full
  // strength.
  EXPECT_EQ(soften(QColor::fromRgba(0x00FFFFFF), 1.0).alpha(), 0);
}

TEST(ProductCardRules, ExpiryDaysAreLocalDaysAsTheCartTakesThem) {
  // Thirteen hours east a day's local midnight is the day before in UTC; a
  // product that expires today may still be sold today.
  const LocalZone zone("<+13>-13");
  const UtcDateTime now = UtcDateTime::fromUtcFields(2026, 3, 2, 9, 0);  // 22:00 on the 2nd
  // Nine in stock against a level of 1 keeps the low stock label out of the way, so the date alone
  // decides. The warning period is 3 days.
  const auto cardExpiring = [&](const QString& day) {
    return ProductCard(Product{.id = QStringLiteral("p"),
                               .name = QStringLiteral("Milk"),
                               .stockOnHand = 9,
                               .reorderLevel = 1,
                               .expiryDate = UtcDateTime::parse(day)},
                       QString(), 3, now);
  };
  EXPECT_EQ(cardExpiring(QStringLiteral("2026-03-01")).statusLabel(), QStringLiteral("Expired"));
  EXPECT_EQ(cardExpiring(QStringLiteral("2026-03-02")).statusLabel(),
            QStringLiteral("Expiring soon"));
  // The local day of 2 March began at 11:00 on 1 March in UTC, while the clock stands at 2 March
  // in UTC. Comparing UTC dates would block the product a day too early.
  EXPECT_FALSE(cardExpiring(QStringLiteral("2026-03-02")).isBlocked());
  // From 2 to 5 March is 3 days, which still lies within the warning period; 6 March is 4 days
  // away and reads "Ready".
  EXPECT_EQ(cardExpiring(QStringLiteral("2026-03-05")).statusLabel(),
            QStringLiteral("Expiring soon"));
  EXPECT_EQ(cardExpiring(QStringLiteral("2026-03-06")).statusLabel(), QStringLiteral("Ready"));
}

// ---- Arrangements at their widths ---------------------------------------------------

// Shows `part` alone in a window exactly `width` wide.
void showAlone(QWidget& window, QWidget* part, int width, int height = 300) {
  // The layout is made on the first call and takes the part over, so the window owns it from then
  // on. Later calls with the same window only resize it.
  if (window.layout() == nullptr) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(part);
    column->addStretch(0);
  }
  window.resize(width, height);
  window.show();
  settle(4);
  // A part whose minimum width is larger than asked for would hold the window open, and the test
  // would then measure another width than it names.
  ASSERT_EQ(part->width(), width);
}

TEST_F(SellParts, EachPartChangesArrangementAtItsWidth) {
  CounterScanField field;
  struct Case {
    const char* name;
    std::function<QWidget*()> build;
    std::function<QString(QWidget*)> key;
    // The last width with the narrow arrangement; one pixel more has to give the wide one. With
    // 519, for example, the fields are stacked at 519 and in a row at 520.
    int narrow;
    QString narrowKey;
    QString wideKey;
  };
  const CashierSellFlowCue ready = CashierSellFlowCue::ready();
  forEachCase<Case>(
      {{"scan fields", [&] { return new BarcodeEntryBar(field, {}, true, 3, {}); },
        [](QWidget* w) { return static_cast<BarcodeEntryBar*>(w)->inputs()->objectName(); }, 519,
        QStringLiteral("barcode-entry-input-stack"), QStringLiteral("barcode-entry-input-row")},
       {"scan header", [&] { return new BarcodeEntryBar(field, {}, true, 3, {}); },
        [](QWidget* w) { return static_cast<BarcodeEntryBar*>(w)->header()->objectName(); }, 619,
        QStringLiteral("barcode-entry-header-wrap"), QStringLiteral("barcode-entry-header-row")},
       {"strip", [&] { return new SaleSummaryStrip(ready); },
        [](QWidget* w) { return static_cast<SaleSummaryStrip*>(w)->arrangement()->objectName(); },
        459, QStringLiteral("sale-summary-strip-stack"), QStringLiteral("sale-summary-strip-row")},
       {"chips",
        [&] {
          return new CategoryFilterBar({QStringLiteral("All"), QStringLiteral("drinks")}, {},
                                       QStringLiteral("All"), {});
        },
        [](QWidget* w) { return static_cast<CategoryFilterBar*>(w)->arrangement()->objectName(); },
        359, QStringLiteral("category-filter-bar-stack"),
        QStringLiteral("category-filter-bar-row")},
       {"grid header", [&] { return new ProductGrid({}, {}, false, 30, {}); },
        [](QWidget* w) { return static_cast<ProductGrid*>(w)->header()->objectName(); }, 359,
        QStringLiteral("product-grid-header-wrap"), QStringLiteral("product-grid-header-row")}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // Each row gets a window of its own, which deletes the part with it. The scan field is
        // declared outside and outlives them all.
        QWidget window;
        QWidget* part = c.build();
        showAlone(window, part, c.narrow);
        EXPECT_EQ(c.key(part), c.narrowKey);
        showAlone(window, part, c.narrow + 1);
        EXPECT_EQ(c.key(part), c.wideKey);
        // Going back to the narrow width shows that the arrangement also turns back, and does not
        // switch only while the window grows.
        showAlone(window, part, c.narrow);
        EXPECT_EQ(c.key(part), c.narrowKey);
      });
}

TEST_F(SellParts, TheGridTakesItsColumnsFromItsWidthAndCellsAre136High) {
  startShop();
  // Seven products are enough for the widest case: with 5 columns the second row starts at index
  // 5, the sixth product.
  for (int i = 1; i <= 7; ++i) {
    save(item(QStringLiteral("Item %1").arg(i), QStringLiteral("Groceries"), i, 10));
  }
  // A grid that has no width yet still gets one column, so code that divides by the count or fills
  // rows has something to work with.
  EXPECT_EQ(ProductGrid::columnsForWidth(0), 1);
  const CategoryNamesById names{{QStringLiteral("groceries"), QStringLiteral("Groceries")}};
  struct Case {
    int width;
    int columns;
  };
  forEachCase<Case>({{209, 1}, {420, 2}, {1049, 4}, {2000, 5}}, [&](const Case& c) {
    SCOPED_TRACE(c.width);
    QWidget window;
    auto* grid = new ProductGrid(controller->products(), names, false, 30, {});
    showAlone(window, grid, c.width, 700);
    EXPECT_EQ(grid->columnCount(), c.columns);
    ProductGridView* view = grid->view();
    // Places the cells now; otherwise visualRect could answer from a layout that is still pending
    // after the resize.
    view->doItemsLayout();
    const QRect first = view->visualRect(grid->model()->index(0));
    const QRect second = view->visualRect(grid->model()->index(1));
    // With the cells filled row by row, the index equal to the column count is the first card of
    // the second row.
    const QRect nextRow = view->visualRect(grid->model()->index(c.columns));
    EXPECT_EQ(first.height(), grid->view()->cardDelegate()->cardSize().height());
    if (c.columns > 1) {
      EXPECT_EQ(second.top(), first.top());
      // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1. A card from
      // 0 with width 100 ends at 99; if the next began at 110, the gap would be 110 - 99 - 1 = 10.
      EXPECT_EQ(second.left() - first.right() - 1, ProductGridView::kGap);
    }
    EXPECT_EQ(nextRow.left(), first.left());
    EXPECT_EQ(nextRow.top() - first.bottom() - 1, ProductGridView::kGap);
    // Cards below this content width stack their parts and grow taller, so the fixed height is
    // checked only where the content is wide enough.
    if (grid->view()->cardDelegate()->cardSize().width() - 2 >=
        ProductCardDelegate::kContentBreakpoint) {
      EXPECT_EQ(first.height(), ProductCard::kHeight);
    }
  });
}

TEST(CategoryChips, AllIsDarkGreenAllItemsAndOtherIdsKeepTheirColourWhenRenamed) {
  const CategoryNamesById names{{QStringLiteral("drinks"), QStringLiteral("Cold drinks")}};
  bool selectedAgain = false;
  QString chosen;
  QWidget window;
  // The names map has no entry for "zz_misc", so that chip shows its id as its text. "drinks" is
  // selected from the start.
  auto* bar = new CategoryFilterBar(
      {QStringLiteral("All"), QStringLiteral("drinks"), QStringLiteral("zz_misc")}, names,
      QStringLiteral("drinks"), [&](const QString& id) {
        // Compares with the id reported before it is overwritten, so the flag turns true only when
        // the same id comes again.
        selectedAgain = selectedAgain || id == chosen;
        chosen = id;
      });
  showAlone(window, bar, 700, 120);
  CategoryChip* all = bar->chip(QStringLiteral("All"));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->text(), QStringLiteral("All items"));
  EXPECT_EQ(all->accent(), QColor::fromRgba(0xFF065F2F));
  EXPECT_EQ(all->objectName(), QStringLiteral("category-filter-chip-All"));
  EXPECT_EQ(bar->chip(QStringLiteral("drinks"))->text(), QStringLiteral("Cold drinks"));
  EXPECT_EQ(bar->chip(QStringLiteral("zz_misc"))->text(), QStringLiteral("zz_misc"));
  // "drinks": 100+114+105+110+107+115 = 651, 651 mod 5 = 1.
  EXPECT_EQ(categoryAccent(QStringLiteral("drinks")), QColor::fromRgba(0xFF1F7A8C));
  // Selected: filled with the accent, white label; others: a faint tint.
  CategoryChip* drinks = bar->chip(QStringLiteral("drinks"));
  EXPECT_TRUE(drinks->isSelected());
  EXPECT_EQ(drinks->fillColor(), QColor::fromRgba(0xFF1F7A8C));
  EXPECT_EQ(drinks->labelColor(), QColor(Qt::white));
  EXPECT_FALSE(all->isSelected());
  // Only the colour parts are compared: white with a tenth of the accent mixed in.
  EXPECT_EQ(all->fillColor().rgb(), blend(QColor(Qt::white), QColor::fromRgba(0xFF065F2F), 0.10).rgb());
  // QColor stores the alpha in whole steps, so 0.28 does not come back exactly and the check
  // leaves a little room.
  EXPECT_NEAR(all->borderColor().alphaF(), 0.28, 0.01);
  // Clicking the selected chip reports it again; a rename keeps the colour.
  chosen = QStringLiteral("drinks");
  // The id was set by hand just before, so this one click on the chip already selected is enough
  // to raise the flag.
  QTest::mouseClick(drinks, Qt::LeftButton);
  EXPECT_TRUE(selectedAgain);
  // Renames one category and drops another in the same call, which leaves two chips. The accent is
  // worked out from the id and not from the name, so "Beverages" keeps the colour of "Cold
  // drinks".
  bar->setCategories({QStringLiteral("All"), QStringLiteral("drinks")},
                     {{QStringLiteral("drinks"), QStringLiteral("Beverages")}},
                     QStringLiteral("drinks"));
  settle(4);
  EXPECT_EQ(bar->chip(QStringLiteral("drinks"))->text(), QStringLiteral("Beverages"));
  // The chip is looked up again, as the pointer from before setCategories need not refer to a chip
  // that is still there.
  EXPECT_EQ(bar->chip(QStringLiteral("drinks"))->accent(), QColor::fromRgba(0xFF1F7A8C));
  EXPECT_EQ(bar->chips().size(), 2);
}

// ---- How it looks -------------------------------------------------------------------

TEST_F(SellParts, Screenshots) {
  startShop();
  stockTheShop();
  signIn(*controller, UserRole::cashier);
  openCounter(1024, 700);
  shot(QStringLiteral("sell-parts-1024x700-ready.png"));
  // Replaces the first counter with a smaller one on the same shop; the controller, the products
  // and the signed in cashier stay.
  openCounter(800, 600);
  EXPECT_FALSE(host->bar->inputs()->isWide());
  shot(QStringLiteral("sell-parts-800x600-ready.png"));
  // No product in this shop has that code, so the scan brings the strip into its danger state for
  // the picture.
  scan(QStringLiteral("4006381333931"));
  EXPECT_EQ(host->strip->tone(), StatusTone::danger);
  shot(QStringLiteral("sell-parts-800x600-attention.png"));

  // The parts alone at narrow widths: a long cue in the stacked strip, the
  // stacked scan bar and a grid of one column.
  CounterScanField field;
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette look = window.palette();
  look.setColor(QPalette::Window, argb(AppColors::pageBackground));
  window.setPalette(look);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(12);
  // A message long enough to wrap, so the stacked strip is seen with several lines and the limit
  // of four can be checked.
  auto* strip = new SaleSummaryStrip(
      CashierSellFlowCue{.type = CashierSellFlowCueType::checkoutFailed,
                         .message = QStringLiteral("Sale not completed. Retry or ask a manager. "
                                                   "The receipt printer did not answer and the "
                                                   "cart was kept as it was.")});
  auto* bar = new BarcodeEntryBar(field, QStringLiteral("milk"), true, 1, {});
  column->addWidget(strip);
  column->addWidget(bar);
  column->addStretch(1);
  // With margins of 12 on both sides the parts are 396 wide, below the 460 the strip and the 520
  // the scan fields need for their wide arrangements, so both are stacked.
  window.resize(420, 560);
  window.show();
  settle(4);
  EXPECT_FALSE(strip->arrangement()->isWide());
  EXPECT_LE(strip->messageLabel()->shownLines().size(), 4);
  EXPECT_FALSE(bar->inputs()->isWide());
  EXPECT_EQ(bar->inputs()->height(), BarcodeEntryBar::kStackInputHeight);
  EXPECT_TRUE(window.grab().save(testing::screenshotPath(QStringLiteral("sell-parts-narrow.png"))));

  // Two columns just past their width: the cards stack their parts.
  QWidget gridWindow;
  CategoryNamesById names;
  for (const Category& each : controller->categories()) names.insert(each.id, each.name);
  auto* grid = new ProductGrid(controller->products(), names, false, 30, {});
  auto* gridColumn = new QVBoxLayout(&gridWindow);
  gridColumn->setContentsMargins(0, 0, 0, 0);
  gridColumn->addWidget(grid);
  // A little above the 420 at which the grid shows two columns, so the cards are about as narrow
  // as two columns allow.
  gridWindow.resize(430, 600);
  gridWindow.show();
  settle(4);
  EXPECT_EQ(grid->columnCount(), 2);
  // Cards this narrow put their parts under each other and need more than the usual height.
  EXPECT_GT(grid->view()->cardDelegate()->cardSize().height(), ProductCard::kHeight);
  EXPECT_TRUE(gridWindow.grab().save(
      testing::screenshotPath(QStringLiteral("sell-parts-grid-430.png"))));
}

}  // namespace
}  // namespace velmorant
