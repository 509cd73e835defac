// The stock workspace in the real shell, reached from the stock alert's
// "Open stock", over a real shop database: its filters, counts and
// selection, the action bar by permission, the workspace by width, and the
// four file flows with real CSV files and scripted file dialogs.
#include "dialog_screenshot.h"
#include "scripted_file_prompts.h"
#include "shell_window_fixture.h"

#include "common/csv_text.h"
#include "core_domain/catalog/unit_type.h"
#include "design_system/components/status_badge.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_filter_controls.h"
#include "features/stock/inventory_page.h"
#include "features/stock/product_editor_dialog.h"
#include "features/stock/stock_adjust_dialog.h"
#include "features/stock/stock_csv_service.h"
#include "features/stock/stock_detail_panel.h"
#include "features/stock/stock_filter_bar.h"
#include "features/stock/stock_import_dialogs.h"
#include "features/stock/stock_summary_strip.h"
#include "features/stock/stock_table.h"
#include "shell/stock_login_alert_dialog.h"

#include "support/table_cases.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::settle;
using testing::waitForTask;
using InventoryProductInput = VelmorantController::ProductInput;

// ---- The filter keys ------------------------------------------------------------

TEST(InventoryStockFilterTest, EachKeyLetsThroughTheProductsItNames) {
  // The clock is a fixed argument, as is the warning window further down, so the expected lists
  // hold on whatever day the test runs. The expiry dates below are chosen around this moment: 12
  // March is ahead of it and 1 March is behind it.
  const UtcDateTime now = UtcDateTime::fromUtcFields(2026, 3, 2, 9, 15);
  // One word serves as id, name and, in capitals, SKU, so a failed comparison reads as a list of
  // case names. The picture is filled in by default; without it every product here would also pass
  // "missingImage".
  const auto made = [](const QString& name, std::int64_t stock, std::int64_t reorder) {
    return Product{.id = name, .sku = name.toUpper(), .name = name, .categoryId = "general",
                   .stockOnHand = stock, .imageUrl = QStringLiteral("/pictures/item.png"),
                   .reorderLevel = reorder};
  };
  Product service = made("service", 0, 0);
  // Stock 0 with restock level 0 would read as sold out if the count alone decided. The unit type
  // has to win, so this product is expected under "nonStock" and not under "out" or "low". The
  // untracked product below makes the same point through its flag.
  service.unitType = ProductUnitType::service;
  Product untracked = made("untracked", 0, 0);
  untracked.isStockTracked = false;
  Product offSale = made("offsale", 30, 5);
  // Being off sale says nothing about quantity: with 30 in stock against a level of 5 this product
  // is expected under "healthy" as well as under "unavailable".
  offSale.isAvailable = false;
  Product expiring = made("expiring", 30, 5);
  expiring.expiryDate = UtcDateTime::fromUtcFields(2026, 3, 12);
  Product expired = made("expired", 30, 5);
  // Past its date, the product leaves "healthy" although 30 are in stock, and it does not count as
  // "expiring" either. The product dated 12 March still has time left and is expected under both
  // of those keys.
  expired.expiryDate = UtcDateTime::fromUtcFields(2026, 3, 1);
  Product blankImage = made("blankimage", 30, 5);
  // Two spaces stand for a picture path that is present but blank. It has to count as no picture,
  // just like the unset value of the next product.
  blankImage.imageUrl = QStringLiteral("  ");
  Product noImage = made("noimage", 30, 5);
  noImage.imageUrl.reset();
  // The order here matters: each case collects names by walking this list, and the comparison is
  // between ordered lists. A product added here must go into `every` at the same place.
  const std::vector<Product> products = {made("low", 2, 5),     made("atlevel", 5, 5),
                                         made("zero", 0, 5),    made("negative", -3, 5),
                                         made("healthy", 20, 5), service,
                                         untracked,             offSale,
                                         expiring,              expired,
                                         blankImage,            noImage};
  // One key with the names it should let through, written in the order of `products`.
  struct FilterCase {
    QString key;
    QStringList shown;
  };
  const QStringList every = {"low",      "atlevel",  "zero",    "negative",
                             "healthy",  "service",  "untracked", "offsale",
                             "expiring", "expired",  "blankimage", "noimage"};
  // "whatever" stands for a key the filter does not know, which lets everything through instead of
  // hiding the list. The stock keys split on the count: 2 and 5 against a level of 5 are low, 0
  // and -3 are out, and 20 is healthy.
  forEachCase<FilterCase>(
      {{"all", every},
       {"whatever", every},
       // Stock at or under the restock level, but only while some is left.
       {"low", {"low", "atlevel"}},
       {"out", {"zero", "negative"}},
       {"healthy", {"healthy", "offsale", "expiring", "blankimage", "noimage"}},
       {"nonStock", {"service", "untracked"}},
       {"unavailable", {"offsale"}},
       {"expiring", {"expiring"}},
       {"expired", {"expired"}},
       {"missingImage", {"blankimage", "noimage"}}},
      [&](const FilterCase& c) {
        QStringList shown;
        for (const Product& product : products) {
          // The last argument is the warning window in days. From 2 March, 30 days reach past 12
          // March, so the product called expiring is let through here and is left out by the 9-day
          // check after the table.
          if (matchesStockFilter(product, c.key, now, 30)) shown << product.name;
        }
        EXPECT_EQ(shown, c.shown) << c.key.toStdString();
      });
  // The warning window is the controller's: 9 days leaves the product out.
  EXPECT_FALSE(matchesStockFilter(expiring, "expiring", now, 9));
}

// Two small text rules that need no window: how a unit type id turns into a label, and how the
// date goes into the export's file name.
TEST(InventoryStockFilterTest, CreatedUnitTypesAndExportsAreNamedAsTheShopReadsThem) {
  struct LabelCase {
    QString id;
    QString label;
  };
  // Underscores become spaces, those at the ends and the doubled one disappear, and each word gets
  // a capital, so "_pack__of_6_" reads "Pack Of 6". A digit inside a word starts no new word,
  // hence "Bag2go". The ids "kg" and "service" come back untouched, without a capital.
  forEachCase<LabelCase>({{"box_of_12", "Box Of 12"},
                          {"crate", "Crate"},
                          {"kg", "kg"},
                          {"service", "service"},
                          {"_pack__of_6_", "Pack Of 6"},
                          {"bag2go", "Bag2go"}},
                         [](const LabelCase& c) {
                           EXPECT_EQ(catalogLabelForCsvUnitType(c.id), c.label);
                         });
  // Month and day are padded to two digits, 3 and 2 becoming 03 and 02, which keeps files sorted
  // by name in date order.
  EXPECT_EQ(stockListExportFileName(QDate(2026, 3, 2)),
            QStringLiteral("velmorant-stock-list-2026-03-02.csv"));
}

// ---- The page in the shell ------------------------------------------------------------

class InventoryPageTest : public testing::ShellWindowTest {
 protected:
  // The owner's shop with four products (one of them out of stock), the
  // window over it, the owner signed in and the stock page opened from the
  // stock alert, as the shop's manager reaches it.
  void openStock() {
    // The owner signs in twice in this function. The first session puts the four products into the
    // shop; the second one starts with them already there, which is what brings up the stock alert
    // used to reach the page.
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin));
    settle();
    // The healthy item, 40 against a level of 5, and the only one of the four with a barcode. The
    // import tests use that barcode to tell a column left out from a cell left empty.
    rice = saveProduct({.name = "Basmati Rice 5kg", .sku = "RICE-5", .category = "general",
                        .unitPrice = 85, .costPrice = 60, .stockOnHand = 40,
                        .restockAlertLevel = 5, .barcode = QStringLiteral("6034000000011")});
    // Low but not sold out: 3 is under the level of 5 and above zero, so this is the one product
    // under the "low" chip.
    oil = saveProduct({.name = "Cooking Oil 1L", .sku = "OIL-1", .category = "general",
                       .unitPrice = 30, .costPrice = 20, .stockOnHand = 3,
                       .restockAlertLevel = 5});
    // The one product with nothing left. It gives the header badge its "1 out of stock" and is the
    // sole row under the "out" chip.
    soap = saveProduct({.name = "Dish Soap", .sku = "SOAP-1", .category = "general",
                        .unitPrice = 12, .costPrice = 8, .stockOnHand = 0,
                        .restockAlertLevel = 2});
    // Well stocked at 12 against 2, but dated eight days after the shop's day of 2 March 2026, so
    // it is the single product in the expiring figure.
    milk = saveProduct({.name = "Fresh Milk", .sku = "MILK-1", .category = "general",
                        .unitPrice = 9.5, .costPrice = 6, .stockOnHand = 12,
                        .restockAlertLevel = 2,
                        .expiryDate = UtcDateTime::fromUtcFields(2026, 3, 10)});
    // The alert looks at the stock when someone signs in, so the session that saved the products
    // has to end and a new one has to begin before the dialog can be asked for.
    controller().logout();
    settle();
    ASSERT_TRUE(controller().authenticateByPin(kOwnerPin));
    settle();
    StockLoginAlertDialog* alert = page->stockAlertDialog();
    ASSERT_NE(alert, nullptr);
    QTest::mouseClick(alert->openStockButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(page->currentScreenKey(), QStringLiteral("inventory_page"));
    // The cast yields null if the current screen is some other type, so the check after it guards
    // every later use of the pointer.
    stock = qobject_cast<InventoryPage*>(page->currentScreen());
    ASSERT_NE(stock, nullptr);
    // Clears whatever message the set-up left, so that a test which expects no message, or a
    // particular one, sees the result of its own steps.
    MessageBar::of(window.get())->dismiss();
  }

  Product saveProduct(InventoryProductInput input) {
    // The SKU is copied out first because the input is moved into the save on the next line. The
    // product is then read back from the controller, since the tests need the id it was stored
    // under. If the save fails, the expectation reports it and an empty product is returned.
    const QString sku = input.sku;
    EXPECT_TRUE(waitForTask(controller().saveOrUpdateProduct(std::move(input))))
        << controller().statusMessage().toStdString();
    return productWithSku(sku).value_or(Product{});
  }

  std::optional<Product> productWithSku(const QString& sku) const {
    // Upper and lower case count as equal here, so "rice-5" would find RICE-5. The result is a
    // copy taken at the time of the call; a test that changes a product has to call this again to
    // see the new values.
    for (const Product& product : controller().products()) {
      if (product.sku.compare(sku, Qt::CaseInsensitive) == 0) return product;
    }
    return std::nullopt;
  }

  QStringList visibleNames() const {
    // The names come in the order the page shows them, so comparing the list checks the order of
    // the rows as well as their presence.
    QStringList names;
    for (const Product& product : stock->visibleProducts()) names << product.name;
    return names;
  }
  QStringList countLabels() const {
    QStringList labels;
    for (const StatusBadge* badge : stock->countBadges()) labels << badge->label();
    return labels;
  }
  QString barText() const { return MessageBar::of(window.get())->text(); }

  void click(QWidget* target) {
    // The click goes to the middle of the widget, so the widget has to be laid out and visible at
    // that point. Events are then processed before returning, which lets a test check the outcome
    // on its very next line.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    settle();
  }
  void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}) {
    // Key events and shortcuts depend on an active window. The shell window is activated only when
    // none is, so a dialog that is already active stays so, as when Escape is sent to an import
    // dialog.
    if (QApplication::activeWindow() == nullptr) QApplication::setActiveWindow(window.get());
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    settle();
  }
  // A page key pressed with the focus in the product list (a text field
  // keeps some Ctrl keys for its own editing).
  void pageKey(int key, Qt::KeyboardModifiers modifiers = {}) {
    // Unlike `press`, this makes the shell window active in every case, because the key is meant
    // for the page and not for a dialog. The focus is then taken away from the search field before
    // the key is sent.
    QApplication::setActiveWindow(window.get());
    QListView* list = stock->table()->listView();
    list->setFocus(Qt::OtherFocusReason);
    press(list, key, modifiers);
  }
  template <typename Dialog>
  Dialog* openDialog() const {
    // Dialogs are looked up among the shell window's children. One that has been closed can still
    // be a child for a while, so visibility decides, and null means no dialog of this type is
    // showing.
    for (Dialog* dialog : window->findChildren<Dialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
  void shotAt(const QString& name, int width, int height) {
    window->resize(width, height);
    // A new width re-arranges the strips, which lays the page out again.
    settle();
    // The size is part of the name, as in inventory_view_only_1024x700.png, so shots of one state
    // at several sizes do not overwrite each other.
    shot(QStringLiteral("inventory_%1_%2x%3.png").arg(name).arg(width).arg(height));
  }

  QString writeFile(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.filePath(name);
    // Opening for writing empties a file of the same name, so a test may write "bad.csv" twice.
    // The file object is closed as the function returns, so the bytes are on disk before the
    // caller hands the path to an import.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing export shows up as a failed
    // comparison with the expected text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Picks `path` in the open dialog and presses "Import file".
  void startImport(testing::ScriptedFilePrompts& prompts, const QString& path) {
    // The answer has to be in place before the click, because the click also processes events and
    // the page asks for a file during it. A request with no answer waiting counts as cancelled.
    prompts.answerOpen(path);
    click(stock->importButton());
  }
  // The confirmation's lines, then its "Import stock list".
  QStringList confirmImport() {
    // The dialog must already be open, which `startImport` sees to when the file has no problems.
    // The check is an EXPECT with an early return because ASSERT can be used only in functions
    // that return void.
    auto* dialog = openDialog<StockImportConfirmDialog>();
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return {};
    // The lines are taken before the click, since the click closes the dialog and its contents
    // should not be relied on afterwards.
    const QStringList lines = dialog->lines();
    click(dialog->importButton());
    return lines;
  }
  // The correction dialog's lines, after closing it.
  QStringList closeCorrection() {
    auto* dialog = openDialog<StockImportNoticeDialog>();
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return {};
    // The title tells this notice apart from the one for an import that stopped midway, which uses
    // the same dialog type with another title.
    EXPECT_EQ(dialog->title(), QStringLiteral("Stock import needs correction"));
    const QStringList lines = dialog->lines();
    click(dialog->closeButton());
    return lines;
  }

  // Products without their save time: what an import that changes nothing
  // must leave as it was.
  std::vector<Product> productsAtRest() const {
    // Works on a copy, so clearing the times leaves the controller's own products alone.
    // Everything except the save time still takes part when two such lists are compared.
    std::vector<Product> products = controller().products();
    for (Product& product : products) product.updatedAt.reset();
    return products;
  }

  // Set by `openStock` once the page is showing; null before that. It points to the shell's
  // current screen and is not owned by the test.
  InventoryPage* stock = nullptr;
  // These four are copies from the moment they were saved. Their ids stay good for the whole test,
  // but price and stock do not follow later changes, so tests read those through `productWithSku`.
  Product rice;
  Product oil;
  Product soap;
  Product milk;
};

// Walks one session from the first look to a row click, keeping apart two ideas: the selected
// product, which may be none or hidden, and the product the bar acts on, which falls back to the
// first one shown.
TEST_F(InventoryPageTest, FromTheAlertItCountsFiltersSearchesAndSelects) {
  openStock();
  EXPECT_EQ(stock->headerBadge()->label(), QStringLiteral("1 out of stock"));
  EXPECT_EQ(stock->headerBadge()->tone(), StatusTone::warning);
  EXPECT_EQ(countLabels(), (QStringList{"4 stock items", "4 shown", "Local records",
                                        "Manager protected"}));
  // Compared as text because this is what the strip displays. The last figure is 0 although four
  // products were saved with stock: the opening stock of a new item is not recorded as a movement.
  QStringList figures;
  for (const CompactStockMetric* metric : stock->summaryStrip()->metrics()) {
    figures << metric->data().value;
  }
  // Products, low, out, expiring, expired, movements.
  EXPECT_EQ(figures, (QStringList{"4", "1", "1", "1", "0", "0"}));
  EXPECT_TRUE(stock->addButton()->isVisible());
  EXPECT_FALSE(stock->viewOnlyBadge()->isVisible());

  // Nothing selected: the bar names the first product, the panel its hint.
  EXPECT_EQ(stock->toolsDetail()->text(), QStringLiteral("4 / 4 - Selected: Basmati Rice 5kg"));
  // The bar already names the rice, yet nothing is selected. The fallback is for the actions only
  // and does not fill the panel until one of them is used.
  EXPECT_FALSE(stock->detailProduct().has_value());
  EXPECT_TRUE(stock->detailPanel()->noSelection()->isVisibleTo(stock->detailPanel()));
  EXPECT_EQ(stock->historyButton()->toolTip(), QStringLiteral("Show selected item history"));
  // The action runs on the fallback product and turns it into a real selection, which is why the
  // panel has a product from here on.
  click(stock->historyButton());
  EXPECT_EQ(barText(), QStringLiteral("Showing details for Basmati Rice 5kg."));
  ASSERT_TRUE(stock->detailProduct().has_value());
  EXPECT_EQ(stock->detailProduct()->id, rice.id);
  EXPECT_EQ(stock->detailPanel()->headerTexts().front(), rice.name);

  // A chip, then a search typed into the field: the view narrows, the
  // selection stays on its id while hidden, and the first shown stands in.
  QTest::mouseClick(stock->filterBar()->chipFor("low"), Qt::LeftButton);
  settle();
  EXPECT_EQ(stock->filterKey(), QStringLiteral("low"));
  EXPECT_EQ(visibleNames(), QStringList{"Cooking Oil 1L"});
  // The rice, 40 against a level of 5, is hidden by the "low" filter, so the bar names the oil
  // while the selected id stays with the rice.
  EXPECT_EQ(stock->toolsDetail()->text(), QStringLiteral("1 / 4 - Selected: Cooking Oil 1L"));
  EXPECT_EQ(stock->selectedProductId(), rice.id);
  pageKey(Qt::Key_1, Qt::AltModifier);  // "All"
  EXPECT_EQ(stock->filterKey(), QStringLiteral("all"));
  pageKey(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), stock->filterBar()->searchField());
  QTest::keyClicks(stock->filterBar()->searchField(), QStringLiteral("soap"));
  settle();
  // The field was given "soap" in small letters, so the search does not depend on case.
  EXPECT_EQ(visibleNames(), QStringList{"Dish Soap"});
  EXPECT_EQ(countLabels().at(1), QStringLiteral("1 shown"));
  QTest::mouseClick(stock->filterBar()->chipFor("out"), Qt::LeftButton);
  settle();
  // Search and filter apply together. The soap is the only sold-out item and also the only match,
  // so the view is the same before and after the search is cleared.
  EXPECT_EQ(visibleNames(), QStringList{"Dish Soap"});
  // "Clear search" keeps the filter and the selection.
  click(stock->filterBar()->searchField()->clearButton());
  EXPECT_EQ(stock->searchText(), QString());
  EXPECT_EQ(stock->filterBar()->searchField()->text(), QString());
  EXPECT_EQ(stock->filterKey(), QStringLiteral("out"));
  EXPECT_EQ(stock->selectedProductId(), rice.id);
  EXPECT_EQ(visibleNames(), QStringList{"Dish Soap"});
  // Back to the whole list, because the milk has stock and so has no row under "out" whose place
  // could be asked for.
  pageKey(Qt::Key_1, Qt::AltModifier);

  // A click on a row selects it.
  const std::optional<QRect> row = stock->table()->rectForPart(milk.id, StockRowPart::card);
  ASSERT_TRUE(row.has_value());
  // The click goes to the list's viewport, not the list widget, because that is the part which
  // receives the mouse in a Qt item view, and the row's rectangle is measured in it.
  QTest::mouseClick(stock->table()->listView()->viewport(), Qt::LeftButton, {}, row->center());
  settle();
  EXPECT_EQ(stock->selectedProductId(), milk.id);
  EXPECT_EQ(stock->detailProduct()->id, milk.id);
}

// Guards against a reload that resets the view: the products are read again while a search and a
// selection are both active, and neither may be lost.
TEST_F(InventoryPageTest, ASearchKeepsItsRowsAndSelectionWhenTheListIsReadAgain) {
  openStock();
  // The two letters are chosen to hit exactly two names, Cooking "Oil" and Fresh "Milk", so the
  // view is narrowed but the selected row is not the first one. A selection that fell back to the
  // first row would show as the oil.
  QTest::keyClicks(stock->filterBar()->searchField(), QStringLiteral("il"));
  settle();
  EXPECT_EQ(visibleNames(), (QStringList{"Cooking Oil 1L", "Fresh Milk"}));
  const std::optional<QRect> row = stock->table()->rectForPart(milk.id, StockRowPart::card);
  ASSERT_TRUE(row.has_value());
  QTest::mouseClick(stock->table()->listView()->viewport(), Qt::LeftButton, {}, row->center());
  settle();
  ASSERT_EQ(stock->selectedProductId(), milk.id);

  // Another read of the products (a stock change of the selected one): the
  // same search shows the same rows, the changed one drawn anew, and the
  // selection stays where it was.
  ASSERT_TRUE(waitForTask(controller().adjustProductStock(milk.id, 5, "Purchase", "PO-7")));
  settle();
  EXPECT_EQ(stock->searchText(), QStringLiteral("il"));
  EXPECT_EQ(visibleNames(), (QStringList{"Cooking Oil 1L", "Fresh Milk"}));
  EXPECT_EQ(stock->table()->rowView(milk.id)->quantity.text, QStringLiteral("Quantity 17"));
  ASSERT_TRUE(stock->detailProduct().has_value());
  EXPECT_EQ(stock->detailProduct()->stockOnHand, 17);
  EXPECT_EQ(stock->toolsDetail()->text(), QStringLiteral("2 / 4 - Selected: Fresh Milk"));

  // Narrowing to it and widening to the whole list keep it selected.
  QTest::keyClicks(stock->filterBar()->searchField(), QStringLiteral("k"));
  settle();
  EXPECT_EQ(visibleNames(), QStringList{"Fresh Milk"});
  click(stock->filterBar()->searchField()->clearButton());
  EXPECT_EQ(visibleNames().size(), 4);
  EXPECT_EQ(stock->effectiveProduct()->id, milk.id);
  EXPECT_EQ(stock->toolsDetail()->text(), QStringLiteral("4 / 4 - Selected: Fresh Milk"));
}

// Follows three page actions through their dialogs and checks each at both ends: the product the
// controller now holds, and the figure or message the page shows.
TEST_F(InventoryPageTest, AdjustingAndEditingGoThroughTheControllerAndShowOnThePage) {
  openStock();
  stock->selectProduct(oil);
  settle();
  // "Adjust quantity" by its key opens the change for the selected item.
  pageKey(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  auto* adjust = openDialog<StockAdjustDialog>();
  ASSERT_NE(adjust, nullptr);
  // The reason comes from the shop's own list, not from a text written here, and the expected
  // stock uses that reason's sign. With a sign of +1, quantity 7 takes the oil from 3 to 10.
  adjust->pickReason(stockAdjustmentReasons().front().label);
  adjust->quantityField()->setText(QStringLiteral("7"));
  click(adjust->saveButton());
  settle();
  EXPECT_EQ(productWithSku("OIL-1")->stockOnHand, 3 + 7 * stockAdjustmentReasons().front().sign);
  // The last metric counts movements. It was 0 after the set-up, so the 1 shows that the
  // adjustment was recorded and not just written into the product.
  EXPECT_EQ(stock->summaryStrip()->metrics().back()->data().value, QStringLiteral("1"));

  // "Edit" on a row: a new price is saved and the bar says so.
  const std::optional<QRect> edit = stock->table()->rectForPart(rice.id, StockRowPart::edit);
  ASSERT_TRUE(edit.has_value());
  QTest::mouseClick(stock->table()->listView()->viewport(), Qt::LeftButton, {}, edit->center());
  settle();
  auto* editor = openDialog<ProductEditorDialog>();
  ASSERT_NE(editor, nullptr);
  editor->field(QStringLiteral("unitPrice"))->setText(QStringLiteral("90"));
  click(editor->saveButton());
  settle();
  EXPECT_EQ(productWithSku("RICE-5")->unitPrice, 90);
  EXPECT_EQ(barText(), QStringLiteral("Product updated: Basmati Rice 5kg"));

  // "Add stock item" by its key.
  pageKey(Qt::Key_N, Qt::ControlModifier);
  auto* adding = openDialog<ProductEditorDialog>();
  ASSERT_NE(adding, nullptr);
  EXPECT_EQ(adding->windowTitle(), QStringLiteral("Add stock item"));
  click(adding->cancelButton());
  // Cancelling the editor leaves the four products as they were.
  EXPECT_EQ(controller().products().size(), 4u);
}

// Checks that permissions are judged per action: someone who may adjust stock but not manage
// products keeps the adjust and history buttons, while the four file buttons rest.
TEST_F(InventoryPageTest, AStockAdjusterSeesViewOnlyAndTheFileActionsRest) {
  openStock();
  UserAccount adjuster = signIn(controller(), UserRole::cashier);
  adjuster.permissions = StaffPermissionSet{StaffPermission::sell, StaffPermission::stockAdjust};
  // The narrowed account is written straight into the controller's state, without a sign-in of its
  // own. Nothing announces such a write, so the changed signal has to be sent by hand for the page
  // to update its buttons.
  Access::state(controller()).currentUser = adjuster;
  Q_EMIT controller().changed();
  settle();
  // Confirms the permission set does what the rest of the test assumes; if this user could manage
  // products, the checks below would fail for the wrong reason.
  ASSERT_FALSE(controller().canManageProducts());
  EXPECT_FALSE(stock->addButton()->isVisible());
  EXPECT_TRUE(stock->viewOnlyBadge()->isVisible());
  EXPECT_EQ(stock->viewOnlyBadge()->label(), QStringLiteral("View only"));
  for (StockToolButton* button : {stock->importButton(), stock->exportAllButton(),
                                  stock->exportShownButton(), stock->templateButton()}) {
    EXPECT_FALSE(button->isEnabled()) << button->label().toStdString();
    EXPECT_EQ(button->toolTip(),
              button->label() + " is not available for your role or selected item.");
  }
  EXPECT_TRUE(stock->adjustButton()->isEnabled());
  EXPECT_EQ(stock->adjustButton()->toolTip(), QStringLiteral("Adjust selected item quantity"));
  EXPECT_TRUE(stock->historyButton()->isEnabled());
  // The row actions stay too.
  EXPECT_TRUE(stock->table()->model().canManage());
  // Keys of the file actions do nothing either.
  testing::ScriptedFilePrompts prompts;
  pageKey(Qt::Key_O, Qt::ControlModifier);
  pageKey(Qt::Key_E, Qt::ControlModifier);
  // The scripted prompts record each request for a file, so two empty lists prove that the keys
  // did not open a dialog, not merely that no file was written.
  EXPECT_TRUE(prompts.openRequests().isEmpty());
  EXPECT_TRUE(prompts.saveRequests().isEmpty());
  shotAt(QStringLiteral("view_only"), 1024, 700);
}

// Takes the shop from two products to one to none, first for the wording of the count and then for
// the state of the buttons when the list is empty.
TEST_F(InventoryPageTest, CountsSayItemOrItemsAndNothingToActOnRests) {
  openStock();
  struct CountCase {
    int keep;
    QString label;
  };
  // Kept as a copy, since each case deletes the table and puts back the first few products from
  // here.
  const std::vector<Product> all = controller().products();
  // The order of the cases matters: zero comes last and leaves the shop empty, which the checks
  // after the table depend on.
  forEachCase<CountCase>(
      {{2, "2 stock items"}, {1, "1 stock item"}, {0, "0 stock items"}},
      [&](const CountCase& c) {
        SQLite::Database& db = Access::store(controller()).connection();
        // The rows are changed in the store directly, past the controller, so the signal below is
        // needed for the page to notice.
        db.exec("DELETE FROM products");
        for (int i = 0; i < c.keep; ++i) Access::repository(controller()).upsertProduct(all[i]);
        Q_EMIT controller().changed();
        settle();
        EXPECT_EQ(countLabels().front(), c.label);
      });
  // No products: nothing to export, select or adjust.
  EXPECT_EQ(stock->toolsDetail()->text(), QStringLiteral("0 / 0 - No row selected"));
  EXPECT_EQ(stock->headerBadge()->label(), QStringLiteral("Ready for stock work"));
  for (StockToolButton* button : {stock->exportAllButton(), stock->exportShownButton(),
                                  stock->historyButton(), stock->adjustButton()}) {
    EXPECT_FALSE(button->isEnabled()) << button->label().toStdString();
  }
  // Importing and saving the template do not need an existing product; an empty shop is where they
  // are most useful.
  EXPECT_TRUE(stock->importButton()->isEnabled());
  EXPECT_TRUE(stock->templateButton()->isEnabled());
  EXPECT_FALSE(stock->detailProduct().has_value());
}

// Covers the switch between the stacked and the side-by-side layout, then renders the page at
// three window sizes and checks that the buttons still fit.
TEST_F(InventoryPageTest, TheWorkspaceSplitsByWidthAndTheScreensAreRendered) {
  openStock();
  struct WidthCase {
    int width;
    QString key;
    int detailWidth;  // 0: stacked
  };
  QWidget* workspace = stock->workspace();
  QWidget* detailPart =
      workspace->findChild<QWidget*>(QStringLiteral("stock_management_detail_panel"));
  ASSERT_NE(detailPart, nullptr);
  // The widths sit on both sides of each limit. At 1039 the panel is stacked, at 1040 it stands
  // beside the table with 320, and the extra room comes in one step, 320 at 1159 and 360 at 1160.
  forEachCase<WidthCase>({{1039, "stock_management_compact_workspace", 0},
                          {1040, "stock_management_split_workspace", 320},
                          {1159, "stock_management_split_workspace", 320},
                          {1160, "stock_management_split_workspace", 360}},
                         [&](const WidthCase& c) {
                           // The workspace by its own width, before the page
                           // lays it out again.
                           workspace->resize(c.width, 600);
                           // Applies the new width at once. Waiting for events instead would let
                           // the page give the workspace its own size back before the checks are
                           // made.
                           workspace->layout()->activate();
                           EXPECT_EQ(workspace->objectName(), c.key);
                           if (c.detailWidth > 0) {
                             EXPECT_EQ(detailPart->width(), c.detailWidth);
                           } else {
                             EXPECT_EQ(detailPart->height(), InventoryPage::kStackedDetailHeight);
                           }
                         });

  // Gives the panel a product to show in the pictures; the message this action leaves is dismissed
  // right after it.
  click(stock->historyButton());
  MessageBar::of(window.get())->dismiss();
  // The keyboard's place shows: the focus on "Export all".
  stock->exportAllButton()->setFocus(Qt::TabFocusReason);
  for (const auto& [width, height] :
       {std::pair{1366, 768}, std::pair{1024, 700}, std::pair{800, 600}}) {
    shotAt(QStringLiteral("workspace"), width, height);
    // Every action of the bar can be reached: none is clipped away.
    for (QPushButton* button : stock->toolsStrip()->findChildren<QPushButton*>()) {
      // A button narrower than its minimum hint would cut off its text. One pixel of tolerance is
      // allowed.
      EXPECT_GE(button->width(), button->minimumSizeHint().width() - 1)
          << button->text().toStdString() << " at " << width;
    }
  }
  // The bottom of the page at the smallest size: the table and the panel.
  window->resize(800, 600);
  settle();
  // The maximum is read after the resize has settled, because the length of the scroll bar's range
  // depends on the new layout.
  stock->scrollArea()->verticalScrollBar()->setValue(
      stock->scrollArea()->verticalScrollBar()->maximum());
  shot(QStringLiteral("inventory_workspace_scrolled_800x600.png"));
  window->resize(1366, 768);
  settle();
  stock->scrollArea()->verticalScrollBar()->setValue(
      stock->scrollArea()->verticalScrollBar()->maximum());
  shot(QStringLiteral("inventory_workspace_scrolled_1366x768.png"));
}

// ---- Files --------------------------------------------------------------------------

TEST_F(InventoryPageTest, TemplateAndExportsWriteTheirFilesAndSaySo) {
  openStock();
  testing::ScriptedFilePrompts prompts;

  // Cancelled dialogs write nothing and say nothing.
  for (StockToolButton* button : {stock->templateButton(), stock->exportAllButton(),
                                  stock->exportShownButton(), stock->importButton()}) {
    // No answers have been scripted yet, so each of the four clicks meets a cancelled dialog. The
    // requests are still recorded in the order of the clicks: three saves and one open, which the
    // indexes below rely on.
    click(button);
  }
  EXPECT_FALSE(MessageBar::of(window.get())->isShowing());
  ASSERT_EQ(prompts.saveRequests().size(), 3);
  EXPECT_EQ(prompts.saveRequests()[0].title, QStringLiteral("Save stock import template"));
  EXPECT_EQ(prompts.saveRequests()[0].suggestedName,
            QStringLiteral("velmorant-stock-import-template.csv"));
  EXPECT_EQ(prompts.saveRequests()[1].title, QStringLiteral("Save full stock list"));
  EXPECT_EQ(prompts.saveRequests()[1].suggestedName,
            QStringLiteral("velmorant-stock-list-2026-03-02.csv"));
  EXPECT_EQ(prompts.saveRequests()[2].title, QStringLiteral("Save visible stock list"));
  ASSERT_EQ(prompts.openRequests().size(), 1);
  EXPECT_EQ(prompts.openRequests()[0].title, QStringLiteral("Import stock list"));
  for (const FilePromptRequest& request : prompts.saveRequests() + prompts.openRequests()) {
    EXPECT_EQ(request.extensions, QStringList{QStringLiteral("csv")});
  }

  const QString templatePath = dir.filePath(QStringLiteral("template.csv"));
  prompts.answerSave(templatePath);
  pageKey(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QString::fromUtf8(readFile(templatePath)), StockCsvService::stockTemplateCsv());
  EXPECT_EQ(barText(), QStringLiteral("Stock import template saved to ") + templatePath);

  const QString allPath = dir.filePath(QStringLiteral("all.csv"));
  prompts.answerSave(allPath);
  click(stock->exportAllButton());
  // The file is compared with what the CSV service produces for the controller's products, so this
  // checks what the page passes on and writes. The CSV format itself is not judged here.
  EXPECT_EQ(QString::fromUtf8(readFile(allPath)),
            StockCsvService::exportProducts(controller().products()));
  EXPECT_EQ(barText(), QStringLiteral("Saved 4 stock item(s) to: ") + allPath);

  // "Export shown" under a search writes and counts only the view.
  QTest::keyClicks(stock->filterBar()->searchField(), QStringLiteral("oil"));
  settle();
  ASSERT_EQ(visibleNames(), QStringList{"Cooking Oil 1L"});
  const QString shownPath = dir.filePath(QStringLiteral("shown.csv"));
  prompts.answerSave(shownPath);
  pageKey(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(QString::fromUtf8(readFile(shownPath)),
            StockCsvService::exportProducts({productWithSku("OIL-1").value()}));
  EXPECT_EQ(barText(), QStringLiteral("Saved 1 stock item(s) to: ") + shownPath);

  // A folder that is not there: the failure is named and no file appears.
  const QString nowhere = dir.filePath(QStringLiteral("missing/stock.csv"));
  // The prompt hands back a path in a folder that does not exist. The export must not create that
  // folder or claim success, and the bar has to turn to the danger tone.
  prompts.answerSave(nowhere);
  click(stock->exportShownButton());
  EXPECT_TRUE(barText().startsWith(QStringLiteral("Export failed: ")));
  EXPECT_TRUE(barText().contains(QStringLiteral("Could not write"))) << barText().toStdString();
  EXPECT_EQ(MessageBar::of(window.get())->tone(), StatusTone::danger);
  EXPECT_FALSE(QFile::exists(nowhere));

  // While the controller works the file actions rest and their keys ask nothing.
  testing::TestGate gate;
  // Keeps the controller busy until the gate opens. History stays usable meanwhile because it
  // shows details and runs no file work.
  QCoro::Task<BusyOperationOutcome> held = testing::holdBusy(controller(), gate);
  settle();
  EXPECT_FALSE(stock->exportAllButton()->isEnabled());
  EXPECT_FALSE(stock->importButton()->isEnabled());
  EXPECT_TRUE(stock->historyButton()->isEnabled());
  // Earlier steps have already recorded requests, so the check compares with the number at this
  // point instead of with zero.
  const qsizetype asked = prompts.saveRequests().size();
  pageKey(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(prompts.saveRequests().size(), asked);
  // The gate has to open before the wait, since the held run finishes only afterwards; waiting for
  // it also keeps the run from outliving the test.
  gate.open();
  waitForTask(std::move(held));
}

// Bad rows and files that cannot be read take the same way out: a correction dialog, no
// confirmation and nothing stored.
TEST_F(InventoryPageTest, AFileWithProblemsOrUnreadableSavesNothingAndShowsTheFirstNine) {
  openStock();
  testing::ScriptedFilePrompts prompts;
  // Counts of rows taken before the first attempt. Comparing them at the end shows that none of
  // the four refused files left anything behind.
  const auto before = rowCounts(controller());

  // Twelve lines, each with a negative price: nine messages shown.
  QByteArray bad = "sku,name,unitPrice,stockOnHand\n";
  for (int i = 1; i <= 12; ++i) bad += "BAD-" + QByteArray::number(i) + ",Item,-1,1\n";
  startImport(prompts, writeFile(QStringLiteral("bad.csv"), bad));
  const QStringList shown = closeCorrection();
  ASSERT_EQ(shown.size(), 9);
  EXPECT_EQ(shown.front(), QStringLiteral("Line 2: unitPrice must be a non-negative number."));
  EXPECT_EQ(shown.back(), QStringLiteral("Line 10: unitPrice must be a non-negative number."));

  struct UnreadableCase {
    QString path;
    QString message;  // empty: starts with "Could not read"
  };
  // A file larger than an import reads is refused by its size, unread.
  const QString huge = writeFile(QStringLiteral("huge.csv"), "sku,name,unitPrice,stockOnHand\n");
  {
    QFile grow(huge);
    // 64 MiB plus 1 MiB, the 65.0 MiB quoted in the expected message. Growing the file by its size
    // avoids building that much data in memory, and the size alone is enough to have it refused.
    ASSERT_TRUE(grow.resize((qint64{64} << 20) + (qint64{1} << 20)));
  }
  // Three ways a file fails before its rows are looked at: a single byte E9 followed by a comma,
  // which is not valid UTF-8; a path where no file was written; and a file over the size limit.
  forEachCase<UnreadableCase>(
      {{writeFile(QStringLiteral("latin1.csv"), "sku,name,unitPrice,stockOnHand\nA,Caf\xe9,1,1\n"),
        notUtf8FileMessage()},
       {dir.filePath(QStringLiteral("gone.csv")), {}},
       {huge,
        QStringLiteral("The file is 65.0 MiB. A stock list to import can be at most 64 MiB.")}},
      [&](const UnreadableCase& c) {
        startImport(prompts, c.path);
        const QStringList lines = closeCorrection();
        ASSERT_EQ(lines.size(), 1);
        if (c.message.isEmpty()) {
          EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Could not read "))) << lines.front().toStdString();
        } else {
          EXPECT_EQ(lines.front(), c.message);
        }
      });
  EXPECT_EQ(rowCounts(controller()), before);
  EXPECT_FALSE(MessageBar::of(window.get())->isShowing());

  // The correction dialog as the shop sees it.
  startImport(prompts, writeFile(QStringLiteral("bad.csv"), bad));
  auto* dialog = openDialog<StockImportNoticeDialog>();
  ASSERT_NE(dialog, nullptr);
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{800, 600}}) {
    window->resize(width, height);
    settle();
    testing::saveShotWithDialog(window.get(), dialog,
                                QStringLiteral("inventory_import_correction_%1x%2.png")
                                    .arg(width)
                                    .arg(height));
  }
  press(dialog, Qt::Key_Escape);
  EXPECT_EQ(openDialog<StockImportNoticeDialog>(), nullptr);
}

// Follows one mixed file from the confirmation to the saved products, to show how rows are matched
// with existing items and how unit types are matched with each other.
TEST_F(InventoryPageTest, ASkuInAnotherCaseUpdatesAndOnlyNewUnitTypesAreCreated) {
  openStock();
  testing::ScriptedFilePrompts prompts;
  // A BOM, CRLF line ends, a quoted name with a comma, a SKU stored as
  // RICE-5 written in lower case, and "Crate" twice.
  const QByteArray file =
      "\xEF\xBB\xBFsku,name,categoryId,unitPrice,stockOnHand,unitType\r\n"
      "rice-5,Basmati Rice 5kg,general,88,50,unit\r\n"
      "EGG-30,\"Eggs, tray of 30\",general,45,10,Crate\r\n"
      "WATER-12,Water 12 pack,general,20,30, crate \r\n";
  // The lower-case rice-5 finds the stored RICE-5 and counts as the one update; the eggs and the
  // water are new. That gives the 3 ready, 2 new and 1 updated expected below.
  startImport(prompts, writeFile(QStringLiteral("mixed.csv"), file));
  auto* confirm = openDialog<StockImportConfirmDialog>();
  ASSERT_NE(confirm, nullptr);
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{800, 600}}) {
    window->resize(width, height);
    settle();
    testing::saveShotWithDialog(window.get(), confirm,
                                QStringLiteral("inventory_import_confirm_%1x%2.png")
                                    .arg(width)
                                    .arg(height));
  }
  const QStringList lines = confirmImport();
  // Seven lines are expected, and the first six are compared word for word.
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines.mid(0, 6),
            (QStringList{"Existing item codes update. New codes create items.", "Items ready: 3",
                         "New items: 2", "Existing items updated: 1", "Rows to fix: 0",
                         "Repeated item codes: 0"}));
  // The import carries on after the dialog has closed, so its remaining steps need to run before
  // the products are read.
  settle();

  EXPECT_EQ(controller().products().size(), 6u);
  const Product updated = productWithSku("RICE-5").value();
  // The same id proves the row changed the stored product and did not create a second one beside
  // it.
  EXPECT_EQ(updated.id, rice.id);
  EXPECT_EQ(updated.unitPrice, 88);
  EXPECT_EQ(updated.stockOnHand, 50);
  // "Crate" and " crate " differ in case and surrounding spaces, yet both must lead to the single
  // id "crate". A second entry here would mean the file's spellings were taken literally.
  int crates = 0;
  for (const UnitType& unitType : controller().unitTypes()) {
    if (unitType.id == QLatin1String("crate")) {
      ++crates;
      EXPECT_EQ(unitType.name, QStringLiteral("Crate"));
    }
  }
  EXPECT_EQ(crates, 1);
  EXPECT_EQ(productWithSku("EGG-30")->name, QStringLiteral("Eggs, tray of 30"));
  EXPECT_EQ(productWithSku("WATER-12")->unitTypeName(), QStringLiteral("crate"));
  EXPECT_EQ(barText(),
            QStringLiteral("Imported 3 product(s): 2 new, 1 updated, 1 unit type(s) added."));
  // The file's first row is selected.
  EXPECT_EQ(stock->selectedProductId(), rice.id);
  EXPECT_EQ(stock->detailProduct()->id, rice.id);

  // Built-in units only: no unit type part; Cancel imports nothing.
  const QString builtIn = writeFile(QStringLiteral("builtin.csv"),
                                    "sku,name,unitPrice,stockOnHand,unitType\nSUGAR-1,Sugar,7,9,kg\n");
  startImport(prompts, builtIn);
  auto* cancelling = openDialog<StockImportConfirmDialog>();
  ASSERT_NE(cancelling, nullptr);
  // Escape counts as Cancel. The same file is imported again right after, so the missing product
  // is down to the cancelling and not to the file.
  press(cancelling, Qt::Key_Escape);
  EXPECT_FALSE(productWithSku("SUGAR-1").has_value());
  startImport(prompts, builtIn);
  confirmImport();
  settle();
  // The part about unit types is left out when none was added, unlike in the message for the mixed
  // file.
  EXPECT_EQ(barText(), QStringLiteral("Imported 1 product(s): 1 new, 0 updated."));
  EXPECT_EQ(productWithSku("SUGAR-1")->unitType, ProductUnitType::kg);
}

// Contrasts two kinds of failure: a product row that cannot be saved costs just that row, while a
// unit type that cannot be created ends the import before the products.
TEST_F(InventoryPageTest, AFailedRowIsNamedAndAFailedUnitTypeStopsBeforeAnyProduct) {
  openStock();
  testing::ScriptedFilePrompts prompts;
  // A category the shop does not have: the other rows are saved.
  startImport(prompts, writeFile(QStringLiteral("category.csv"),
                                 "sku,name,categoryId,unitPrice,stockOnHand\n"
                                 "TEA-1,Tea,general,5,10\n"
                                 "JAM-1,Jam,preserves,9,4\n"
                                 "SALT-1,Salt,general,2,40\n"));
  confirmImport();
  settle();
  EXPECT_TRUE(productWithSku("TEA-1").has_value());
  // The salt comes after the failing row in the file, so its presence shows that the import went
  // on past the failure.
  EXPECT_TRUE(productWithSku("SALT-1").has_value());
  EXPECT_FALSE(productWithSku("JAM-1").has_value());
  EXPECT_TRUE(barText().startsWith(QStringLiteral(
      "Imported 2 product(s): 2 new, 0 updated; 1 row(s) not saved, first at line 3: "
      "Product save failed: ")))
      << barText().toStdString();
  EXPECT_TRUE(barText().contains(QStringLiteral("preserves"))) << barText().toStdString();
  // A warning and not a danger tone: two of the three rows were saved.
  EXPECT_EQ(MessageBar::of(window.get())->tone(), StatusTone::warning);

  // The store refuses new unit types: the import stops, no product saved.
  for (const char* table : {"unit_types", "scoped_unit_types"}) {
    // Each trigger makes SQLite abort an insert into its table with this text, so the failure
    // comes from the store itself. The triggers stay in place for the rest of the test.
    Access::store(controller()).connection().exec(
        std::string("CREATE TRIGGER refuse_") + table + " BEFORE INSERT ON " + table +
        " BEGIN SELECT RAISE(ABORT, 'unit types are locked'); END");
  }
  const auto before = rowCounts(controller());
  startImport(prompts, writeFile(QStringLiteral("units.csv"),
                                 "sku,name,unitPrice,stockOnHand,unitType\n"
                                 "NAIL-1,Nails,3,100,unit\n"
                                 "BOLT-1,Bolts,4,50,Box of 12\n"));
  confirmImport();
  settle();
  auto* stopped = openDialog<StockImportNoticeDialog>();
  ASSERT_NE(stopped, nullptr);
  EXPECT_EQ(stopped->title(), QStringLiteral("Stock import stopped"));
  ASSERT_EQ(stopped->lines().size(), 1);
  EXPECT_TRUE(stopped->lines().front().startsWith(QStringLiteral(
      "Line 3: could not create unit type \"box_of_12\". Unit type save failed: ")))
      << stopped->lines().front().toStdString();
  click(stopped->closeButton());
  EXPECT_FALSE(productWithSku("NAIL-1").has_value());
  auto after = rowCounts(controller());
  // Audit rows are left out on both sides, so the attempt may be logged. The counts of the other
  // tables have to match exactly.
  after.erase("audit_events");
  auto expected = before;
  expected.erase("audit_events");
  EXPECT_EQ(after, expected);
}

// Checks that an import changes what the file states and nothing else, first with files that lack
// columns and then with an export read back in.
TEST_F(InventoryPageTest, AnUpdateKeepsWhatTheFileLeavesOutAndARoundTripChangesNothing) {
  openStock();
  testing::ScriptedFilePrompts prompts;
  const Product before = productWithSku("RICE-5").value();
  ASSERT_EQ(before.barcode, QStringLiteral("6034000000011"));
  startImport(prompts, writeFile(QStringLiteral("required.csv"),
                                 "sku,name,unitPrice,stockOnHand\nRICE-5,Basmati Rice 5kg,86,41\n"));
  confirmImport();
  settle();
  const Product after = productWithSku("RICE-5").value();
  EXPECT_EQ(after.unitPrice, 86);
  EXPECT_EQ(after.stockOnHand, 41);
  // The file has no column for cost, barcode, restock level or category, so the stored values have
  // to survive. Treating a missing column as an empty one would wipe them.
  EXPECT_EQ(after.costPrice, before.costPrice);
  EXPECT_EQ(after.barcode, before.barcode);
  EXPECT_EQ(after.reorderLevel, before.reorderLevel);
  EXPECT_EQ(after.categoryId, before.categoryId);
  // A present empty cell still clears.
  startImport(prompts, writeFile(QStringLiteral("blank_barcode.csv"),
                                 "sku,name,unitPrice,stockOnHand,barcode\nRICE-5,Basmati Rice 5kg,86,41,\n"));
  confirmImport();
  settle();
  // Here the barcode column exists and its cell is empty, which is a statement to clear it. The
  // cost, still without a column, stays.
  EXPECT_EQ(productWithSku("RICE-5")->barcode, std::nullopt);
  EXPECT_EQ(productWithSku("RICE-5")->costPrice, before.costPrice);
  // The expiry date survives a file without its column.
  startImport(prompts, writeFile(QStringLiteral("milk.csv"),
                                 "sku,name,unitPrice,stockOnHand\nMILK-1,Fresh Milk,9.5,20\n"));
  confirmImport();
  settle();
  EXPECT_EQ(productWithSku("MILK-1")->expiryDate, milk.expiryDate);

  // A name a spreadsheet would run, exported and imported back: every
  // product as it was.
  saveProduct({.name = "=SUM(A1:A3) promo", .sku = "PROMO-1", .category = "general",
               .unitPrice = 1, .stockOnHand = 1, .posColor = QStringLiteral("#E6F4EA")});
  // Taken after the promo item is saved, so it holds five products, and it serves as the base for
  // both comparisons below.
  const std::vector<Product> resting = productsAtRest();
  const QString exported = dir.filePath(QStringLiteral("round.csv"));
  prompts.answerSave(exported);
  click(stock->exportAllButton());
  ASSERT_TRUE(QFile::exists(exported));
  startImport(prompts, exported);
  const QStringList lines = confirmImport();
  settle();
  EXPECT_EQ(lines.at(1), QStringLiteral("Items ready: 5"));
  EXPECT_EQ(lines.at(3), QStringLiteral("Existing items updated: 5"));
  // Compared without save times, because saving a row again may give it a new time even when
  // nothing in it differs. The promo name has to come back exactly, with its leading equals sign.
  EXPECT_EQ(productsAtRest(), resting);
  EXPECT_EQ(barText(), QStringLiteral("Imported 5 product(s): 0 new, 5 updated."));

  // Changed in a spreadsheet (a price and a quantity) and imported back:
  // only that changes.
  QByteArray edited = readFile(exported);
  // Makes sure the text is really in the export. Without a match the replacement below would do
  // nothing, and the file would be imported unchanged.
  ASSERT_TRUE(edited.contains("OIL-1,Cooking Oil 1L,general,,,30.00,20.00,3,5,"));
  edited.replace("OIL-1,Cooking Oil 1L,general,,,30.00,20.00,3,5,",
                 "OIL-1,Cooking Oil 1L,general,,,32.00,20.00,24,5,");
  startImport(prompts, writeFile(QStringLiteral("edited.csv"), edited));
  confirmImport();
  settle();
  std::vector<Product> expected = resting;
  // The expected list is the earlier one with the two edits applied to the oil, so an unwanted
  // change in any other product or field fails the comparison.
  for (Product& product : expected) {
    if (product.sku == QLatin1String("OIL-1")) {
      product.unitPrice = 32;
      product.stockOnHand = 24;
    }
  }
  EXPECT_EQ(productsAtRest(), expected);
  // The import selects the product of the file's first row, which in this export is the promo
  // item, not the row that was edited.
  EXPECT_EQ(stock->selectedProductId(), productWithSku("PROMO-1")->id);
}

// A row's quantity is a stock change: an item editor without Stock adjust
// imports the rest of the row and keeps the stock; the owner's import of
// the same file changes it with a movement, as an adjustment would.
TEST_F(InventoryPageTest, AnImportedQuantityChangesStockOnlyForAStockChangerAndWithAMovement) {
  openStock();
  testing::ScriptedFilePrompts prompts;
  UserAccount itemEditor = signIn(controller(), UserRole::cashier);
  // May edit items but has no Stock adjust permission, so a quantity from this user has to be
  // dropped for stored items while the other fields are saved.
  itemEditor.permissions = StaffPermissionSet{StaffPermission::sell, StaffPermission::productEdit};
  Access::state(controller()).currentUser = itemEditor;
  Q_EMIT controller().changed();
  settle();
  // The editor's "Opening stock" of a stored item: the rest is saved, and
  // the bar says why the stock is not.
  const std::optional<QRect> edit = stock->table()->rectForPart(rice.id, StockRowPart::edit);
  ASSERT_TRUE(edit.has_value());
  QTest::mouseClick(stock->table()->listView()->viewport(), Qt::LeftButton, {}, edit->center());
  settle();
  auto* editor = openDialog<ProductEditorDialog>();
  ASSERT_NE(editor, nullptr);
  editor->field(QStringLiteral("unitPrice"))->setText(QStringLiteral("87"));
  editor->field(QStringLiteral("stock"))->setText(QStringLiteral("70"));
  click(editor->saveButton());
  settle();
  EXPECT_EQ(productWithSku("RICE-5")->unitPrice, 87);
  // The price went to 87 in the same save, so this shows that the quantity alone was held back: 40
  // stays although 70 was entered.
  EXPECT_EQ(productWithSku("RICE-5")->stockOnHand, 40);
  EXPECT_EQ(barText(),
            QStringLiteral("Product updated: Basmati Rice 5kg. Stock on hand stays at 40: changing "
                           "stock requires Stock adjust permission."));
  for (const auto& [width, height] :
       {std::pair{1366, 768}, std::pair{1024, 700}, std::pair{800, 600}}) {
    shotAt(QStringLiteral("stock_kept"), width, height);
  }

  const QString path = writeFile(QStringLiteral("counted.csv"),
                                 "sku,name,unitPrice,stockOnHand\n"
                                 "RICE-5,Basmati Rice 5kg,86,55\n"
                                 "TEA-1,Tea,5,7\n");
  startImport(prompts, path);
  confirmImport();
  settle();
  EXPECT_EQ(barText(), QStringLiteral("Imported 2 product(s): 1 new, 1 updated."));
  EXPECT_EQ(productWithSku("RICE-5")->unitPrice, 86);
  // The file says 55 and the price from the same row was taken, yet the stock remains 40. A new
  // item is different: its first quantity is accepted, as the next check shows.
  EXPECT_EQ(productWithSku("RICE-5")->stockOnHand, 40);
  EXPECT_EQ(productWithSku("TEA-1")->stockOnHand, 7);  // a new item's opening stock
  EXPECT_TRUE(controller().recentStockMovements().empty());
  // No movement was recorded, so none may be waiting to be synced either.
  EXPECT_TRUE(liveTasks(controller(), "stock_movement").empty());

  signIn(controller(), UserRole::owner);
  Q_EMIT controller().changed();
  settle();
  // The same file again, now by the owner. The rice moves from 40 to 55; the tea already has its
  // 7, so its row updates the product without a stock change.
  startImport(prompts, path);
  confirmImport();
  settle();
  EXPECT_EQ(barText(), QStringLiteral("Imported 2 product(s): 0 new, 2 updated."));
  EXPECT_EQ(productWithSku("RICE-5")->stockOnHand, 55);
  const std::vector<StockMovement> movements = controller().recentStockMovements();
  ASSERT_EQ(movements.size(), 1u);  // TEA-1 kept its 7
  EXPECT_EQ(movements[0].productId, rice.id);
  // The movement holds the difference and not the new total: 55 - 40 = 15.
  EXPECT_EQ(movements[0].quantityDelta, 15);
  EXPECT_EQ(movements[0].type, StockMovementType::correction);
  EXPECT_EQ(movements[0].reference, QStringLiteral("Product save"));
  const std::vector<SyncTask> queued = liveTasks(controller(), "stock_movement");
  ASSERT_EQ(queued.size(), 1u);
  // The queued task carries the id of the recorded movement, which ties what will be synced to
  // this one change.
  EXPECT_EQ(queued[0].entityId(), movements[0].id);
}

// Covers the case where the controller becomes busy between opening the confirmation and accepting
// it. The import has to wait for its turn and then handle the whole file.
TEST_F(InventoryPageTest, AnImportWaitsOutAControllerRunInsteadOfSkippingRows) {
  openStock();
  testing::ScriptedFilePrompts prompts;
  startImport(prompts, writeFile(QStringLiteral("wait.csv"),
                                 "sku,name,unitPrice,stockOnHand,unitType\n"
                                 "TEA-1,Tea,5,10,Sachet\n"
                                 "COFFEE-1,Coffee,15,10,unit\n"));
  auto* confirm = openDialog<StockImportConfirmDialog>();
  ASSERT_NE(confirm, nullptr);
  // A timer's sync run starts while the confirmation is open.
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> held =
      testing::holdBusy(controller(), gate, QStringLiteral("Sync"));
  // Accepted while the sync run still holds the controller, so the import starts but cannot save
  // yet. The checks below see it running, with no product stored and its button resting.
  click(confirm->importButton());
  settle();
  EXPECT_FALSE(productWithSku("TEA-1").has_value());
  EXPECT_TRUE(stock->importRunning());
  EXPECT_FALSE(stock->importButton()->isEnabled());
  // Lets the sync run end. Waiting for it and then settling gives the delayed import time to
  // create the unit type and both products.
  gate.open();
  waitForTask(std::move(held));
  settle();
  EXPECT_TRUE(productWithSku("TEA-1").has_value());
  EXPECT_TRUE(productWithSku("COFFEE-1").has_value());
  EXPECT_FALSE(stock->importRunning());
  EXPECT_TRUE(stock->importButton()->isEnabled());
  EXPECT_EQ(barText(),
            QStringLiteral("Imported 2 product(s): 2 new, 0 updated, 1 unit type(s) added."));
  // The four products from the set-up plus the two imported ones, as counted by the page itself.
  EXPECT_EQ(stock->productCount(), 6u);
}

}  // namespace
}  // namespace velmorant
