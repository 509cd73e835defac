// The stock list of the stock workspace and the two bands above it: the row
// presenter on its own, the table over products saved through the real
// controller (clicks and keys by Qt Test, real image files, the fixed
// clock), the filter bar and the summary strip at their widths, and how
// they look together at two window sizes.

#include "features/stock/stock_filter_bar.h"
#include "features/stock/stock_row.h"
#include "features/stock/stock_row_delegate.h"
#include "features/stock/stock_summary_strip.h"
#include "features/stock/stock_table.h"

#include "common/money_formatters.h"
#include "controller_test_fixture.h"
#include "features/common/compact_filter_controls.h"
#include "features/common/local_image_file.h"
#include "features/common/operations_table_header.h"

#include "design_system/app_theme.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/elided_label.h"

#include "support/local_zone.h"
#include "support/screenshot_dir.h"
#include "support/table_cases.h"
#include "widget_probes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest/QTest>

#include <array>
#include <map>
#include <memory>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::LocalZone;
using testing::waitForTask;
using testing::settle;
using Input = VelmorantController::ProductInput;

// The static local runs its lambda on the first call and not again, so suites and single tests can
// both call this freely. It yields true even without a QApplication, which means the theme is not
// tried a second time.
void applyTheme() {
  static const bool themed = [] {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      AppTheme::apply(*app);
    }
    return true;
  }();
  (void)themed;
}

// A window holding `content` alone at a size.
class Host {
 public:
  // Adding the content to the layout makes it a child of the window, so the Host owns it from here
  // on. That is why the tests create tables and bars with new and do not delete them, and why the
  // pointers must not be used after the Host is gone.
  Host(QWidget* content, QSize size, bool fill = true) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    // The stretch takes the spare height, so a bar or strip keeps its own height instead of being
    // pulled to the bottom of the window.
    if (!fill) column->addStretch(1);
    window.resize(size);
    window.show();
    // Key handling and setFocus() depend on an active window; without it the keyboard tests could
    // send keys to a widget that has no focus.
    QApplication::setActiveWindow(&window);
    settle(6);
  }
  // The default height applies even if the host was built with another one: a bar hosted at 1200 x
  // 200 becomes 700 high after resize(1366).
  void resize(int width, int height = 700) {
    window.resize(width, height);
    settle(6);
  }
  QWidget window;
};

// What a table reported through its callbacks.
struct Calls {
  // Ids in the order they were reported, with repeats kept, so a test can tell one run of an
  // action from two.
  QStringList selected;
  QStringList restocked;
  QStringList edited;
};

// The callbacks hold a reference to `calls`, so it must outlive the table. The tests declare Calls
// before the Host that owns the table, which gives that order of destruction. The "Cat " label is
// a plain marker that pageInputs() replaces with real category names.
StockTableInputs inputsFor(std::vector<Product> products, Calls& calls, bool canManage = true,
                           bool busy = false, int warningDays = 30) {
  return StockTableInputs{
      .products = std::move(products),
      .categoryLabelFor = [](const Product& p) { return QStringLiteral("Cat ") + p.categoryId; },
      .canManage = canManage,
      .isBusy = busy,
      .onRestock = [&calls](Product p) -> QCoro::Task<> {
        // The co_return below makes this lambda a coroutine. Taking the product by value gives the
        // coroutine its own copy, independent of the caller's list.
        calls.restocked << p.id;
        co_return;
      },
      .onEdit = [&calls](Product p) -> QCoro::Task<> {
        calls.edited << p.id;
        co_return;
      },
      .onSelect = [&calls](const Product& p) { calls.selected << p.id; },
      .expiryWarningDays = warningDays};
}

// Expects a rectangle in viewport coordinates, as visualRect() and the delegate's geometry give
// them, and clicks its centre. The event goes to the viewport because that is the widget through
// which an item view receives its mouse input.
void clickRect(StockTable& table, const QRect& rect) {
  QTest::mouseClick(table.listView()->viewport(), Qt::LeftButton, {}, rect.center());
  settle(6);  // the callbacks run after the click
}

void clickKey(StockTable& table, const QString& key) {
  // A key whose part is not drawn at the moment has no rectangle. The assertion then leaves this
  // helper without clicking, but the calling test goes on, so its later checks may fail as well.
  const std::optional<QRect> rect = table.rectForKey(key);
  ASSERT_TRUE(rect.has_value()) << key.toStdString();
  clickRect(table, *rect);
}

// A product kept in memory, for lists too long to save one by one.
Product memoryProduct(int n, std::optional<QString> image = std::nullopt) {
  // The number goes into the id, the SKU and the name, so a long list has distinct ids, which is
  // what the refresh tests use to tell one view from another.
  return Product{.id = QStringLiteral("mem-%1").arg(n),
                 .sku = QStringLiteral("MEM-%1").arg(n),
                 .name = QStringLiteral("Memory item %1").arg(n),
                 .categoryId = QStringLiteral("general"),
                 .unitPrice = 10,
                 .stockOnHand = 5,
                 .imageUrl = std::move(image)};
}

// Hands the path back so that a test can create the file and name it in one line. A failed save is
// recorded with EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
// returns a value.
QString writeImage(const QString& path, QRgb color) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(color);
  EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
  return path;
}

// ---- The row presenter ----------------------------------------------------

class StockRowPresenter : public ::testing::Test {
 protected:
  // The base row for the presenter tests: well stocked (12 against a level of 4), sold at a profit
  // and with a barcode. Tests change a fresh copy, so one case cannot affect the next.
  static Product tracked() {
    return Product{.id = QStringLiteral("p1"),
                   .sku = QStringLiteral("RICE-5"),
                   .name = QStringLiteral("Rice 5kg"),
                   .categoryId = QStringLiteral("groceries"),
                   .unitPrice = 85,
                   .stockOnHand = 12,
                   .barcode = QStringLiteral("1001001"),
                   .costPrice = 60,
                   .reorderLevel = 4};
  }
  // 2 March 2026, 09:15 on the terminal.
  static UtcDateTime today() { return UtcDateTime::fromUtcFields(2026, 3, 2, 9, 15); }
  // The defaults stand for a manager on an idle page with a 30-day expiry window and no picture.
  // The day is fixed by today(), so the results do not depend on the machine's clock. The image
  // file is passed separately from the product: the presenter gets a path that has already been
  // looked up.
  static StockRowView present(const Product& product, bool canManage = true, bool busy = false,
                              int days = 30, std::optional<QString> image = std::nullopt) {
    return StockRow::present({.product = product,
                              .categoryLabel = QStringLiteral("Groceries"),
                              .canManage = canManage,
                              .isBusy = busy,
                              .expiryWarningDays = days,
                              .today = today(),
                              .imageFile = std::move(image)});
  }
};

TEST_F(StockRowPresenter, StockLineFollowsTheStockOnHandAndTheRestockLevel) {
  struct Case {
    const char* name;
    std::int64_t stock;
    std::int64_t reorder;
    bool tracked;
    ProductUnitType unit;
    StockRowStatus expected;
  };
  // Shared by three cases, because zero stock gives this line whether or not the product is
  // tracked, and for a service too.
  const StockRowStatus out{QStringLiteral("Out of stock - restock before sale"), StatusTone::danger,
                           QStringLiteral("remove_shopping_cart")};
  // The level itself counts as low (4 against 4), so the limit is inclusive. Zero against 4 would
  // also meet that limit, so out of stock has to win over low stock. The last case shows that the
  // low line needs tracking: 2 against 5 stays healthy when the product is untracked.
  forEachCase<Case>(
      {
          {"healthy", 12, 4, true, ProductUnitType::unit,
           {QStringLiteral("Healthy stock"), StatusTone::success, QStringLiteral("check")}},
          {"at the restock level", 4, 4, true, ProductUnitType::unit,
           {QStringLiteral("Low stock - reorder soon"), StatusTone::warning,
            QStringLiteral("warning")}},
          {"none left", 0, 4, true, ProductUnitType::unit, out},
          {"untracked at zero", 0, 0, false, ProductUnitType::unit, out},
          {"a service at zero", 0, 0, true, ProductUnitType::service, out},
          {"untracked below its level", 2, 5, false, ProductUnitType::unit,
           {QStringLiteral("Healthy stock"), StatusTone::success, QStringLiteral("check")}},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        Product product = tracked();
        product.stockOnHand = c.stock;
        product.reorderLevel = c.reorder;
        product.isStockTracked = c.tracked;
        product.unitType = c.unit;
        const StockRowView view = present(product);
        EXPECT_EQ(view.stock, c.expected);
        EXPECT_EQ(view.quantity.text, QStringLiteral("Quantity ") + QString::number(c.stock));
        // The quantity takes its colour from the stock line, so the two cannot disagree within a
        // row.
        EXPECT_EQ(view.quantity.tone, c.expected.tone);
        EXPECT_EQ(view.alertLevelText, QStringLiteral("Alert level ") + QString::number(c.reorder));
      });
}

TEST_F(StockRowPresenter, PricingShowsProfitAndMarginAlsoForAFreeOrLossMakingItem) {
  struct Case {
    double price;
    double cost;
    QString sell;
    QString profit;
  };
  // Margin is profit over price: (85 - 60) / 85 = 29.4%, and (10 - 12.5) / 10 = -25.0%. A price of
  // zero would divide by zero, so it shows 0.0% whatever the cost, while the profit still shows
  // the loss of 3.50. In the last case 0.01 / 8 = 0.125%, shown as 0.1%.
  forEachCase<Case>(
      {
          {85, 60, "Sell GHS 85.00", "Profit/unit GHS 25.00 (29.4%)"},
          {0, 0, "Sell GHS 0.00", "Profit/unit GHS 0.00 (0.0%)"},
          {0, 3.5, "Sell GHS 0.00", "Profit/unit GHS -3.50 (0.0%)"},
          {10, 12.5, "Sell GHS 10.00", "Profit/unit GHS -2.50 (-25.0%)"},
          {8, 7.99, "Sell GHS 8.00", "Profit/unit GHS 0.01 (0.1%)"},
      },
      [](const Case& c) {
        Product product = tracked();
        product.unitPrice = c.price;
        product.costPrice = c.cost;
        const StockRowView view = present(product);
        EXPECT_EQ(view.sellText, c.sell);
        EXPECT_EQ(view.costText, QStringLiteral("Cost ") + formatMoney(c.cost));
        EXPECT_EQ(view.profitText, c.profit);
        EXPECT_EQ(view.pricingTooltip,
                  QStringLiteral("View price, cost, and margin details for Rice 5kg"));
      });
}

TEST_F(StockRowPresenter, IdentityAndImageLines) {
  QTemporaryDir dir;
  const QString kept = writeImage(dir.filePath(QStringLiteral("kept.png")), 0xFFCC2222);
  const QString gone = writeImage(dir.filePath(QStringLiteral("gone.png")), 0xFF2222CC);
  // Written and then deleted, so the path is well formed and only the file is missing. Were the
  // removal to fail, the second case would test nothing, hence the fatal assertion.
  ASSERT_TRUE(QFile::remove(gone));
  struct Case {
    std::optional<QString> barcode;
    std::optional<QString> image;
    QString scanText;
    StockRowStatus imageLine;
  };
  const StockRowStatus none{QStringLiteral("No image"), StatusTone::warning,
                            QStringLiteral("hide_image")};
  // Spaces around a barcode are trimmed, and one made of spaces counts as no code. For the
  // picture, a deleted file, no value, blanks and a relative path all end in the same "No image"
  // line, though the relative path has the name of a file that exists in the folder.
  forEachCase<Case>(
      {
          {QStringLiteral(" 1001001 "), kept, "Scan code 1001001",
           {QStringLiteral("Image"), StatusTone::success, QStringLiteral("image")}},
          {QStringLiteral("   "), gone, "No scan code", none},
          {std::nullopt, std::nullopt, "No scan code", none},
          {QStringLiteral("42"), QStringLiteral("  "), "Scan code 42", none},
          {QStringLiteral("42"), QStringLiteral("relative/kept.png"), "Scan code 42", none},
      },
      [](const Case& c) {
        Product product = tracked();
        product.barcode = c.barcode;
        product.imageUrl = c.image;
        // The lookup from stored text to usable file happens here, outside the presenter. A
        // product with no image is passed as an empty string and must also come back without a
        // file.
        const StockRowView view = present(product, true, false, 30,
                                          localImageFile(c.image.value_or(QString())));
        EXPECT_EQ(view.name, QStringLiteral("Rice 5kg"));
        EXPECT_EQ(view.categoryAndSku, QStringLiteral("Groceries \u2022 RICE-5"));
        EXPECT_EQ(view.scanCodeText, c.scanText);
        EXPECT_EQ(view.image, c.imageLine);
        // Without a file the thumbnail is the placeholder.
        EXPECT_EQ(view.imageFile.has_value(), c.imageLine.tone == StatusTone::success);
      });
}

TEST_F(StockRowPresenter, ExpiryAndUpdateLinesOnTheTerminalsDay) {
  struct Case {
    const char* name;
    std::optional<UtcDateTime> expiry;
    bool tracked;
    int days;
    StockRowStatus expected;
  };
  // Both dates are at midnight, earlier than the 09:15 of today(). A comparison by instant would
  // call the product that expires today expired already; the cases below require a comparison by
  // calendar day.
  const UtcDateTime yesterday = UtcDateTime::fromUtcFields(2026, 3, 1);
  const UtcDateTime day = UtcDateTime::fromUtcFields(2026, 3, 2);
  // The window includes its last day: 2 March + 30 days = 1 April, which is "Expiring", while 2
  // April is only "Expires". A window of 0 still covers today itself. An untracked product gets
  // neither warning nor danger, even with a date in the past.
  forEachCase<Case>(
      {
          {"none", std::nullopt, true, 30, {QStringLiteral("No expiry"), StatusTone::neutral, {}}},
          {"today, no window", day, true, 0,
           {QStringLiteral("Expiring 02/03/2026"), StatusTone::warning, {}}},
          {"yesterday", yesterday, true, 30,
           {QStringLiteral("Expired 01/03/2026"), StatusTone::danger, {}}},
          {"untracked and past", yesterday, false, 30,
           {QStringLiteral("Expires 01/03/2026"), StatusTone::success, {}}},
          {"a day past the window", UtcDateTime::fromUtcFields(2026, 4, 2), true, 30,
           {QStringLiteral("Expires 02/04/2026"), StatusTone::success, {}}},
          {"the window's last day", UtcDateTime::fromUtcFields(2026, 4, 1), true, 30,
           {QStringLiteral("Expiring 01/04/2026"), StatusTone::warning, {}}},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        Product product = tracked();
        product.expiryDate = c.expiry;
        product.isStockTracked = c.tracked;
        EXPECT_EQ(present(product, true, false, c.days).expiry, c.expected);
      });

  Product product = tracked();
  EXPECT_EQ(present(product).update.text, QStringLiteral("No update"));
  // Shown on the local calendar: noon in London is already the next day here.
  const LocalZone zone("<+14>-14");
  // In this zone notation the sign is reversed, so "<+14>-14" is 14 hours ahead of UTC. Noon on 2
  // March becomes 02:00 on 3 March, which is the date expected below.
  product.updatedAt = UtcDateTime::fromUtcFields(2026, 3, 2, 12, 0);
  EXPECT_EQ(present(product).update, (StockRowStatus{QStringLiteral("Updated 03/03/2026"),
                                                     StatusTone::neutral, {}}));
  product.isAvailable = false;
  EXPECT_EQ(present(product).availability,
            (StockRowStatus{QStringLiteral("Unavailable"), StatusTone::danger, {}}));
}

TEST_F(StockRowPresenter, ActionsFollowTheRightAndTheBusyFlag) {
  const StockRowView manager = present(tracked(), true, false);
  EXPECT_TRUE(manager.showsActions);
  // Compares the whole action: label, icon, tooltip, key and enabled flag. The key ends in the
  // product's id, which lets a click or a test find the right row.
  EXPECT_EQ(manager.view, (StockRowAction{QStringLiteral("View"), QStringLiteral("visibility"),
                                          QStringLiteral("Open Rice 5kg"),
                                          QStringLiteral("stock-row-view-p1"), true}));
  EXPECT_EQ(manager.restock.tooltip, QStringLiteral("Change quantity for Rice 5kg"));
  EXPECT_EQ(manager.restock.key, QStringLiteral("stock-row-restock-p1"));
  EXPECT_EQ(manager.edit.tooltip, QStringLiteral("Edit Rice 5kg"));
  EXPECT_EQ(manager.edit.key, QStringLiteral("stock-row-edit-p1"));
  EXPECT_TRUE(manager.restock.enabled && manager.edit.enabled);

  // Busy is not the same as having no rights: View stays enabled and the other two are disabled,
  // whereas the viewer below gets a badge in place of the buttons.
  const StockRowView busy = present(tracked(), true, true);
  EXPECT_TRUE(busy.view.enabled);
  EXPECT_FALSE(busy.restock.enabled);
  EXPECT_FALSE(busy.edit.enabled);

  const StockRowView viewer = present(tracked(), false, false);
  EXPECT_FALSE(viewer.showsActions);
  EXPECT_EQ(viewer.managerBadgeText, QStringLiteral("Manager action"));
  EXPECT_EQ(viewer.managerBadgeTooltip, QStringLiteral("Manager permission required"));
}

TEST_F(StockRowPresenter, KeysAndDates) {
  // The id holds a hyphen on purpose. Cutting "stock-row-view-a-1" at its last hyphen would give
  // "1", so the loop below proves that productIdOfKey() removes the known prefix instead.
  EXPECT_EQ(StockRow::keysFor(QStringLiteral("a-1")),
            (QStringList{"stock-row-rail-a-1", "stock-row-stack-a-1", "stock-row-status-wrap-a-1",
                         "stock-row-actions-wrap-a-1", "stock-row-view-a-1",
                         "stock-row-restock-a-1", "stock-row-edit-a-1"}));
  for (const QString& key : StockRow::keysFor(QStringLiteral("a-1"))) {
    EXPECT_EQ(StockRow::productIdOfKey(key), QStringLiteral("a-1")) << key.toStdString();
  }
  // The panel's own name starts with "stock-" too but belongs to no row, so it must give no id
  // rather than a piece of its text.
  EXPECT_EQ(StockRow::productIdOfKey(QStringLiteral("stock-table-panel")), std::nullopt);
  // A minute before midnight still belongs to the same day, and a year below 1000 is padded to
  // four digits.
  EXPECT_EQ(fullDate(QDateTime(QDate(2026, 3, 2), QTime(23, 59))), QStringLiteral("02/03/2026"));
  EXPECT_EQ(fullDate(QDateTime(QDate(987, 12, 31), QTime(0, 0))), QStringLiteral("31/12/0987"));
}

// ---- The table over the real controller ------------------------------------

class StockTableTest : public testing::ControllerTest {
 protected:
  static void SetUpTestSuite() { applyTheme(); }

  // The order matters: the controller is started, the owner signs in, and the categories are saved
  // before a test saves products under "groceries" or "drinks". If an assertion fails here,
  // GoogleTest skips the test body, so no test runs on a half-built store.
  void SetUp() override {
    controller = start();
    signIn(*controller, UserRole::owner);
    ASSERT_TRUE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, QStringLiteral("Groceries"))));
    ASSERT_TRUE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, QStringLiteral("Drinks"))));
  }

  Product save(Input input) {
    // Copied before the input is moved into the controller, because the name is how the saved
    // product is found again.
    const QString name = input.name;
    EXPECT_TRUE(waitForTask(controller->saveOrUpdateProduct(std::move(input))))
        << controller->statusMessage().toStdString();
    // The first product with the name is returned, so names must be unique within a test. If none
    // matches, the failure is recorded and an empty product goes back; the caller keeps running
    // with an empty id.
    for (const Product& product : controller->products()) {
      if (product.name == name) return product;
    }
    ADD_FAILURE() << "not saved: " << name.toStdString();
    return {};
  }

  // Healthy stock, 12 against an alert level of 4. Tests that save both products expect this one
  // in row 0 and the water in row 1.
  Product rice(std::optional<QString> image = std::nullopt) {
    return save({.name = QStringLiteral("Rice 5kg"),
                 .category = QStringLiteral("groceries"),
                 .unitPrice = 85,
                 .costPrice = 60,
                 .stockOnHand = 12,
                 .restockAlertLevel = 4,
                 .barcode = QStringLiteral("1001001"),
                 .imageUrl = std::move(image)});
  }
  // Starts below its alert level, 2 against 6. The refresh test adds 5 to it and expects a
  // quantity of 7.
  Product water() {
    return save({.name = QStringLiteral("Water 500ml"),
                 .category = QStringLiteral("drinks"),
                 .unitPrice = 3,
                 .costPrice = 2,
                 .stockOnHand = 2,
                 .restockAlertLevel = 6});
  }

  // The page's category label: the category's name, else its id.
  std::function<QString(const Product&)> categoryLabels() const {
    // The names are copied into the returned function, so it does not touch the controller later.
    // A category renamed afterwards shows its new name only once this is called again for new
    // inputs.
    std::map<QString, QString> names;
    for (const Category& category : controller->categories()) names[category.id] = category.name;
    return [names](const Product& product) {
      const auto found = names.find(product.categoryId);
      return found != names.end() ? found->second : product.categoryId;
    };
  }

  // Reads the products, the rights and the expiry window from the controller at the time of the
  // call. A table keeps showing the old values until a test calls this again and passes the result
  // to refresh(). Either of the two rights is enough for the row actions.
  StockTableInputs pageInputs(Calls& calls, bool busy = false) const {
    StockTableInputs inputs = inputsFor(controller->products(), calls,
                                        controller->hasPermission(StaffPermission::productEdit) ||
                                            controller->hasPermission(StaffPermission::stockAdjust),
                                        busy, controller->expiryWarningDays());
    inputs.categoryLabelFor = categoryLabels();
    return inputs;
  }

  std::unique_ptr<VelmorantController> controller;
};

TEST_F(StockTableTest, ShowsTitleCountAndHeaderAndTheEmptyStateForNoProducts) {
  Calls calls;
  auto* table = new StockTable(pageInputs(calls));
  Host host(table, {1100, 600});
  EXPECT_EQ(table->objectName(), QStringLiteral("stock-table-panel"));
  EXPECT_EQ(table->countText(), QStringLiteral("0 items"));
  EXPECT_TRUE(table->showsEmptyState());
  EXPECT_TRUE(table->emptyState()->isVisible());
  EXPECT_FALSE(table->listView()->isVisible());
  // The panel asks for a different height with and without products; the same check after the
  // first save expects the other constant.
  EXPECT_EQ(table->sizeHint().height(), StockTable::kEmptyHeight);
  EXPECT_EQ(table->columnHeader()->labelBox()->objectName(), QStringLiteral("stock-table-header-row"));

  // Saving changes the controller but not the table, which needs the refresh that follows.
  const Product first = rice();
  table->refresh(pageInputs(calls));
  settle(6);
  EXPECT_EQ(table->countText(), QStringLiteral("1 item"));
  EXPECT_FALSE(table->showsEmptyState());
  EXPECT_TRUE(table->listView()->isVisible());
  EXPECT_EQ(table->sizeHint().height(), StockTable::kProductsHeight);
  water();
  table->refresh(pageInputs(calls));
  EXPECT_EQ(table->countText(), QStringLiteral("2 items"));
  // Rows are looked up by product id, not by position, so this check does not depend on the sort
  // order.
  const std::optional<StockRowView> row = table->rowView(first.id);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->categoryAndSku, QStringLiteral("Groceries \u2022 ") + first.sku);
  EXPECT_EQ(table->model().data(table->model().index(0), Qt::DisplayRole).toString(),
            QStringLiteral("Rice 5kg"));

  // Narrow enough for the column titles to leave their single line; the box that holds them
  // changes its object name with the arrangement.
  host.resize(700);
  EXPECT_EQ(table->columnHeader()->labelBox()->objectName(),
            QStringLiteral("stock-table-header-wrap"));
}

TEST_F(StockTableTest, EitherRightGivesTheThreeActionsAndNeitherGivesTheBadgeInEveryRow) {
  const Product first = rice();
  const Product second = water();
  struct Case {
    const char* name;
    StaffPermissionSet permissions;
    bool actions;
  };
  forEachCase<Case>(
      {
          {"product edit", StaffPermissionSet{StaffPermission::productEdit}, true},
          {"stock adjust", StaffPermissionSet{StaffPermission::stockAdjust}, true},
          {"neither", StaffPermissionSet{StaffPermission::sell, StaffPermission::reports}, false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // The role gives a valid account, and the case's rights then replace the role's own. The
        // changed account is written straight into the controller's state, so hasPermission()
        // answers from the case's list when pageInputs() runs.
        UserAccount user = signIn(*controller, UserRole::cashier);
        user.permissions = c.permissions;
        Access::state(*controller).currentUser = user;
        Calls calls;
        auto* table = new StockTable(pageInputs(calls));
        Host host(table, {1200, 700});
        for (const Product& product : {first, second}) {
          for (const QString& key : {StockRow::viewButtonKeyFor(product.id),
                                     StockRow::restockButtonKeyFor(product.id),
                                     StockRow::editButtonKeyFor(product.id)}) {
            // A part that is not drawn has no rectangle, so this checks what is on the row and not
            // just a flag. The buttons and the badge exclude each other.
            EXPECT_EQ(table->rectForKey(key).has_value(), c.actions) << key.toStdString();
          }
          EXPECT_EQ(table->rectForPart(product.id, StockRowPart::managerBadge).has_value(),
                    !c.actions);
          EXPECT_EQ(table->rowView(product.id)->showsActions, c.actions);
        }
        // Without the buttons a click on the row still selects it.
        const std::optional<QRect> card = table->rectForKey(StockRow::rowRailKeyFor(second.id));
        ASSERT_TRUE(card.has_value());
        // Taking 200 from the right side moves the centre 100 to the left, so the click lands on
        // the body of the row.
        clickRect(*table, card->adjusted(0, 0, -200, 0));
        EXPECT_EQ(calls.selected, QStringList{second.id});
      });
}

TEST_F(StockTableTest, ClicksSelectTheRowOrRunOnlyTheirOwnAction) {
  const Product first = rice();
  const Product second = water();
  Calls calls;
  auto* table = new StockTable(pageInputs(calls));
  Host host(table, {1200, 700});

  // The delegate computes the parts from the row's rectangle and the right to manage, the same two
  // things that decide how it is drawn. Passing true matches the owner who is signed in here.
  const StockRowGeometry geometry = table->rowDelegate().geometryFor(
      table->listView()->visualRect(table->model().index(1)), true);
  clickRect(*table, geometry.quantity);  // anywhere on the row
  EXPECT_EQ(calls.selected, QStringList{second.id});
  clickKey(*table, StockRow::restockButtonKeyFor(first.id));
  EXPECT_EQ(calls.restocked, QStringList{first.id});
  EXPECT_EQ(calls.selected, QStringList{second.id});  // Change does not select
  clickKey(*table, StockRow::editButtonKeyFor(second.id));
  EXPECT_EQ(calls.edited, QStringList{second.id});
  // View has no callback of its own: it reports through onSelect, like a click on the row.
  clickKey(*table, StockRow::viewButtonKeyFor(first.id));
  clickRect(*table, *table->rectForPart(first.id, StockRowPart::pricing));
  clickRect(*table, *table->rectForPart(second.id, StockRowPart::health));
  // In order: the quantity of the second row, View on the first, pricing on the first and health
  // on the second. The clicks on Change and Edit in between added nothing here.
  EXPECT_EQ(calls.selected, (QStringList{second.id, first.id, first.id, second.id}));
  EXPECT_EQ(calls.restocked, QStringList{first.id});
  EXPECT_EQ(calls.edited, QStringList{second.id});

  // A press on one part released on another runs nothing.
  const QRect restock = *table->rectForKey(StockRow::restockButtonKeyFor(first.id));
  const QRect edit = *table->rectForKey(StockRow::editButtonKeyFor(first.id));
  // The press and the release fall on different buttons of one row, so neither action may run, and
  // both lists keep the single entry from the clicks above.
  QTest::mousePress(table->listView()->viewport(), Qt::LeftButton, {}, restock.center());
  QTest::mouseRelease(table->listView()->viewport(), Qt::LeftButton, {}, edit.center());
  settle(6);
  EXPECT_EQ(calls.restocked.size(), 1);
  EXPECT_EQ(calls.edited.size(), 1);

  // A double click on an action runs it no more than its first click does.
  QWidget* viewport = table->listView()->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, restock.center());
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, restock.center());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, restock.center());
  settle(6);
  // One run from the earlier click on Change and one from the first click of this pair; the double
  // click adds none.
  EXPECT_EQ(calls.restocked.size(), 2);
}

TEST_F(StockTableTest, WhileBusyChangeAndEditAreDisabledInEveryRowAndViewIsNot) {
  const Product first = rice();
  const Product second = water();
  Calls calls;
  auto* table = new StockTable(pageInputs(calls, true));
  Host host(table, {1200, 700});
  for (const Product& product : {first, second}) {
    // The row values are checked as well as the clicks, so a button that looks usable but does
    // nothing would fail, and so would the reverse.
    const StockRowView row = *table->rowView(product.id);
    EXPECT_TRUE(row.view.enabled);
    EXPECT_FALSE(row.restock.enabled);
    EXPECT_FALSE(row.edit.enabled);
    // The disabled buttons are still drawn, because clickKey() needs a rectangle for each key.
    clickKey(*table, StockRow::restockButtonKeyFor(product.id));
    clickKey(*table, StockRow::editButtonKeyFor(product.id));
    clickKey(*table, StockRow::viewButtonKeyFor(product.id));
  }
  EXPECT_TRUE(calls.restocked.isEmpty());
  EXPECT_TRUE(calls.edited.isEmpty());
  // One entry per row, both from View. A click on a disabled action is therefore swallowed and
  // does not fall through to selecting the row.
  EXPECT_EQ(calls.selected, (QStringList{first.id, second.id}));

  // The pointer shows a hand over an action that can run, not over one
  // that cannot.
  QWidget* viewport = table->listView()->viewport();
  // Sends a move with no button held straight to the viewport, so the result does not depend on
  // where the real pointer is. The shape is read from the viewport, where the table sets it.
  const auto cursorOver = [viewport](const QRect& rect) {
    const QPoint point = rect.center();
    QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    return viewport->cursor().shape();
  };
  EXPECT_EQ(cursorOver(*table->rectForKey(StockRow::viewButtonKeyFor(first.id))),
            Qt::PointingHandCursor);
  EXPECT_EQ(cursorOver(*table->rectForKey(StockRow::editButtonKeyFor(first.id))),
            Qt::ArrowCursor);

  // The operation ends: the same rows come back usable.
  table->refresh(pageInputs(calls, false));
  clickKey(*table, StockRow::editButtonKeyFor(second.id));
  EXPECT_EQ(calls.edited, QStringList{second.id});
}

// The tooltip shown for a point of the list.
QString tooltipAt(StockTable& table, const QRect& rect) {
  // The help event is handled during sendEvent(), so the answer is ready at once with no delay for
  // hovering.
  QWidget* viewport = table.listView()->viewport();
  const QPoint point = rect.center();
  QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
  QApplication::sendEvent(viewport, &help);
  // Both conditions are needed. A tooltip from an earlier call may still be on screen when this
  // event is ignored, and its text would then be returned for the wrong part. An empty string
  // means that the part has no tooltip.
  return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(StockTableTest, TooltipsNameTheProductOfEachPart) {
  const Product first = rice();
  Calls calls;
  // Built busy, so the texts for Change and Edit are read from disabled buttons.
  auto* table = new StockTable(pageInputs(calls, true));
  Host host(table, {1200, 700});
  struct Case {
    StockRowPart part;
    QString tooltip;
  };
  forEachCase<Case>(
      {
          {StockRowPart::view, "Open Rice 5kg"},
          {StockRowPart::restock, "Change quantity for Rice 5kg"},  // also while disabled
          {StockRowPart::edit, "Edit Rice 5kg"},
          {StockRowPart::pricing, "View price, cost, and margin details for Rice 5kg"},
          {StockRowPart::health, "View availability, image, expiry, and update details for "
                                 "Rice 5kg"},
      },
      [&](const Case& c) {
        EXPECT_EQ(tooltipAt(*table, *table->rectForPart(first.id, c.part)), c.tooltip);
      });
  // The quantity has nothing to add in a tooltip; this also shows that the text left from the
  // previous case is not reported again.
  EXPECT_EQ(tooltipAt(*table, *table->rectForPart(first.id, StockRowPart::quantity)), QString());

  // The rights are read when pageInputs() runs, so the badge replaces the buttons at the refresh,
  // not at the sign-in.
  signIn(*controller, UserRole::cashier);
  table->refresh(pageInputs(calls));
  EXPECT_EQ(tooltipAt(*table, *table->rectForPart(first.id, StockRowPart::managerBadge)),
            QStringLiteral("Manager permission required"));
  // The tooltip belongs to the application and not to the table, so it would otherwise stay up
  // after this test.
  QToolTip::hideText();
}

TEST(StockTableLists, AnotherViewStartsAtTheTopAndTheSameViewKeepsItsPlace) {
  applyTheme();
  std::vector<Product> products;
  // Far more rows than fit in a window 700 high, which gives the scroll bar a range to move in.
  for (int n = 0; n < 120; ++n) products.push_back(memoryProduct(n));
  Calls calls;
  auto* table = new StockTable(inputsFor(products, calls));
  Host host(table, {1200, 700});
  QScrollBar* bar = table->listView()->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  const int place = bar->value();
  // At place 0 the check after the first refresh would pass even if the list had jumped to the
  // top.
  ASSERT_GT(place, 0);
  // The ids and their order stay the same, so this is the same view with one changed row.
  products[60].stockOnHand = 0;  // a sale elsewhere
  table->refresh(inputsFor(products, calls));
  settle(6);
  EXPECT_EQ(bar->value(), place);
  // Leaving out the first ten changes the list of ids, which makes it another view: 120 - 10 = 110
  // items, shown from the top.
  std::vector<Product> fewer(products.begin() + 10, products.end());
  table->refresh(inputsFor(fewer, calls));
  settle(6);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(table->countText(), QStringLiteral("110 items"));
}

TEST_F(StockTableTest, KeysMoveOverTheRowsAndTheirActions) {
  const Product first = rice();
  const Product second = water();
  Calls calls;
  auto* table = new StockTable(pageInputs(calls));
  Host host(table, {1200, 700});
  QListView* list = table->listView();
  list->setFocus();
  settle(6);
  ASSERT_TRUE(list->currentIndex().isValid());  // the focus shows on a row at once
  EXPECT_EQ(list->currentIndex().row(), 0);
  // Down goes from row 0 to row 1, and Return on the row itself selects it just as a click would.
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  settle(6);
  EXPECT_EQ(calls.selected, QStringList{second.id});
  // The first Right leaves the row for its View button, the next goes on to Change. Space then
  // runs the focused action and does not select the row.
  QTest::keyClick(list, Qt::Key_Right);  // View
  QTest::keyClick(list, Qt::Key_Right);  // Change
  EXPECT_EQ(table->rowDelegate().focusedPart(), StockRowPart::restock);
  QTest::keyClick(list, Qt::Key_Space);
  settle(6);
  EXPECT_EQ(calls.restocked, QStringList{second.id});
  QTest::keyClick(list, Qt::Key_Up);  // another row: the row itself again
  EXPECT_EQ(table->rowDelegate().focusedPart(), StockRowPart::none);
  // Four steps over three buttons: View, Change, Edit, and Edit again, since the focus does not
  // wrap round. Enter then edits the first row, because Up had moved there.
  QTest::keyClick(list, Qt::Key_Right);
  QTest::keyClick(list, Qt::Key_Right);
  QTest::keyClick(list, Qt::Key_Right);
  QTest::keyClick(list, Qt::Key_Right);  // stays on Edit
  QTest::keyClick(list, Qt::Key_Enter);
  settle(6);
  EXPECT_EQ(calls.edited, QStringList{first.id});

  // While busy the focus passes over Change and Edit.
  table->refresh(pageInputs(calls, true));
  // The focus was on Edit in row 0 when the table became busy. Three steps left are enough to
  // return to the row itself from any button. The first Right reaches View, and the second finds
  // no enabled action after it, so the focus stays there.
  QTest::keyClick(list, Qt::Key_Left);
  QTest::keyClick(list, Qt::Key_Left);
  QTest::keyClick(list, Qt::Key_Left);
  QTest::keyClick(list, Qt::Key_Right);
  QTest::keyClick(list, Qt::Key_Right);
  EXPECT_EQ(table->rowDelegate().focusedPart(), StockRowPart::view);
}

TEST_F(StockTableTest, RowsAreOneLineFrom760AndStackedBelow) {
  const Product first = rice();
  Calls calls;
  auto* table = new StockTable(pageInputs(calls));
  Host host(table, {1000, 700});
  // What the window needs beyond the row: margins, borders and the like. Adding it to a wanted row
  // width gives the window width to ask for, and the assertion in the loop checks that the sum
  // came out right.
  const int frame = host.window.width() - table->rowWidth();
  struct Case {
    int rowWidth;
    bool wide;
  };
  // The cases sit on both sides of the limit and go back to a wide row after a narrow one, so a
  // layout that changed in one direction only would fail.
  forEachCase<Case>({{760, true}, {759, false}, {1200, true}, {950, true}, {420, false}}, [&](const Case& c) {
    host.resize(c.rowWidth + frame);
    ASSERT_EQ(table->rowWidth(), c.rowWidth);
    // The rail exists only in the wide form, and the stack with its two wraps only in the narrow
    // one. The keys thus name the current form, and one from the other form finds nothing.
    EXPECT_EQ(table->rectForKey(StockRow::rowRailKeyFor(first.id)).has_value(), c.wide);
    EXPECT_EQ(table->rectForKey(StockRow::rowStackKeyFor(first.id)).has_value(), !c.wide);
    EXPECT_EQ(table->rectForKey(StockRow::statusWrapKeyFor(first.id)).has_value(), !c.wide);
    EXPECT_EQ(table->rectForKey(StockRow::actionWrapKeyFor(first.id)).has_value(), !c.wide);
    // Worked out again for each width, because the rectangle of the row changes with the resize.
    const StockRowGeometry g = table->rowDelegate().geometryFor(
        table->listView()->visualRect(table->model().index(0)), true);
    EXPECT_EQ(g.wide, c.wide);
    if (c.wide) {
      // Side by side, the actions one under the other in their column.
      EXPECT_EQ(g.quantity.top(), g.identity.top());
      EXPECT_LT(g.identity.right(), g.quantity.left());
      EXPECT_EQ(g.actions.width(), StockRowDelegate::kActionColumnWidth);
      EXPECT_GT(g.restock.top(), g.view.top());
      EXPECT_EQ(g.restock.left(), g.view.left());
      // Each cell starts under its column title (while the titles share one
      // line: the header's own box narrows them a little earlier).
      const QList<ElidedLabel*> titles = table->columnHeader()->labels();
      const QWidget* viewport = table->listView()->viewport();
      // In the order of the first four column titles. The fifth title stands over the actions and
      // is checked on its own below.
      const std::array<QRect, 4> cells = {g.identity, g.quantity, g.pricing, g.health};
      const bool titlesInLine = table->columnHeader()->labelBox()->objectName() ==
                                QStringLiteral("stock-table-header-row");
      // The titles may wrap a little earlier than the rows, but only in the band below 800. Above
      // it, wrapped titles over one-line rows would be an error.
      EXPECT_TRUE(titlesInLine || c.rowWidth < 800);
      EXPECT_GE(titles.last()->width(), titles.last()->sizeHint().width());  // "Actions" whole
      for (std::size_t i = 0; titlesInLine && i < cells.size(); ++i) {
        const QPoint title = titles[static_cast<int>(i)]->mapTo(table, QPoint(0, 0));
        // The title and the cell live in different widgets, so both are mapped to the table before
        // their left edges are compared, with 2 pixels allowed for rounding and inner margins.
        EXPECT_NEAR(viewport->mapTo(table, cells[i].topLeft()).x(), title.x(), 2)
            << c.rowWidth << " column " << i;
      }
    } else {
      // From top to bottom: identity, the wrap with the three status cells, then the actions.
      EXPECT_GT(g.statusWrap.top(), g.identity.bottom());
      EXPECT_GT(g.actions.top(), g.statusWrap.bottom());
      EXPECT_EQ(g.restock.top(), g.view.top());  // side by side in their wrap
      // The three cells share one width, derived from the identity block, which spans the usable
      // width of the stacked row.
      const int cell = StockRowDelegate::stackedCellWidth(g.identity.width());
      EXPECT_EQ(g.quantity.width(), cell);
      EXPECT_EQ(g.pricing.width(), cell);
      EXPECT_EQ(g.health.width(), cell);
      // Every part stays inside the row.
      for (const QRect& part : {g.quantity, g.pricing, g.health, g.view, g.restock, g.edit}) {
        EXPECT_TRUE(g.card.contains(part)) << c.rowWidth;
      }
    }
  });
  struct CellCase {
    int width;
    int cell;
  };
  // Below 430 a cell takes the whole width, even above 360, as 429 and 366 show. From 430 two
  // cells share a line with a gap of 8: (430 - 8) / 2 = 211 and (700 - 8) / 2 = 346. For 751 the
  // half would be 371, which is cut to the limit of 360.
  forEachCase<CellCase>({{300, 300}, {429, 429}, {430, 211}, {360, 360}, {700, 346}, {751, 360},
                         {366, 366}},
                        [](const CellCase& c) {
                          EXPECT_EQ(StockRowDelegate::stackedCellWidth(c.width), c.cell);
                        });
  EXPECT_EQ(StockRowDelegate::stackedCellWidth(430 - 60), 370);
}

TEST_F(StockTableTest, ARefreshUpdatesRowsByIdAndOnlyAChangedViewResets) {
  const Product first = rice();
  const Product second = water();
  Calls calls;
  auto* table = new StockTable(pageInputs(calls));
  Host host(table, {1200, 700});
  // The focus is put on the second row so that a reset, which would lose it, shows up in the check
  // after the refresh.
  table->listView()->setCurrentIndex(table->model().index(1));
  // Attached once the table is filled, so the first load is not counted.
  QSignalSpy resets(&table->model(), &QAbstractItemModel::modelReset);
  QSignalSpy changes(&table->model(), &QAbstractItemModel::dataChanged);

  ASSERT_TRUE(waitForTask(controller->adjustProductStock(second.id, 5, QStringLiteral("restock"),
                                                        QStringLiteral("delivery"))));
  table->refresh(pageInputs(calls));
  EXPECT_EQ(resets.count(), 0);
  // Fatal, because the next lines read the first recorded signal, which would not exist if nothing
  // had been announced.
  ASSERT_EQ(changes.count(), 1);
  // The signal carries the first and the last changed index. Both are row 1, so the untouched row
  // 0 was not announced.
  EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
  EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>().row(), 1);
  EXPECT_EQ(table->rowView(second.id)->quantity.text, QStringLiteral("Quantity 7"));
  EXPECT_EQ(table->listView()->currentIndex().row(), 1);  // the focus stays

  // Nothing changed: nothing is announced.
  table->refresh(pageInputs(calls));
  EXPECT_EQ(changes.count(), 1);
  // The busy flag changes every row's look.
  table->refresh(pageInputs(calls, true));
  ASSERT_EQ(changes.count(), 2);
  // The range ends at the last of the two rows, in a single signal rather than one for each row.
  EXPECT_EQ(changes.at(1).at(1).value<QModelIndex>().row(), 1);
  EXPECT_EQ(resets.count(), 0);

  // Another view (a search that leaves one product) resets.
  StockTableInputs filtered = pageInputs(calls);
  // One product instead of two changes the list of ids, and this alone calls for a reset; changed
  // values and the busy flag above did not.
  filtered.products = {controller->products().front()};
  table->refresh(std::move(filtered));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(table->model().rowCount(), 1);
  EXPECT_EQ(table->countText(), QStringLiteral("1 item"));
}

TEST_F(StockTableTest, TodayComesFromTheClockAtEachRefresh) {
  // The clock reads 2 March 2026; the product expires on the 4th.
  const Product milk = save({.name = QStringLiteral("Milk 1L"),
                             .category = QStringLiteral("drinks"),
                             .unitPrice = 12,
                             .stockOnHand = 3,
                             .expiryDate = UtcDateTime::fromUtcFields(2026, 3, 4)});
  // With a window of one day, 2 March + 1 = 3 March, which does not reach the expiry on the 4th,
  // so the row starts without a warning.
  controller->updateStockAlertSettings(true, 1);
  Calls calls;
  auto* table = new StockTable(pageInputs(calls));
  Host host(table, {1200, 700});
  EXPECT_EQ(table->rowView(milk.id)->expiry,
            (StockRowStatus{QStringLiteral("Expires 04/03/2026"), StatusTone::success, {}}));
  // Now 3 March. The window reaches 3 + 1 = 4 March and the product counts as expiring, but the
  // row is built at a refresh and keeps its old text until then.
  clock.advanceSeconds(24 * 3600);
  // Not before the page refreshes.
  EXPECT_EQ(table->rowView(milk.id)->expiry.tone, StatusTone::success);
  table->refresh(pageInputs(calls));
  EXPECT_EQ(table->rowView(milk.id)->expiry,
            (StockRowStatus{QStringLiteral("Expiring 04/03/2026"), StatusTone::warning, {}}));
  // Now 5 March, one day after the expiry date.
  clock.advanceSeconds(2 * 24 * 3600);
  table->refresh(pageInputs(calls));
  EXPECT_EQ(table->rowView(milk.id)->expiry,
            (StockRowStatus{QStringLiteral("Expired 04/03/2026"), StatusTone::danger, {}}));
}

// The colour drawn near the top of a row's thumbnail.
QColor thumbnailColour(StockTable& table, int row) {
  const QRect item = table.listView()->visualRect(table.model().index(row));
  const QRect thumb = table.rowDelegate().geometryFor(item, true).thumbnail;
  // Grabbing the viewport paints it at once, and that painting makes the delegate test and decode
  // the pictures of the rows in sight. The test below relies on this effect as much as on the
  // colour returned.
  const QImage frame = table.listView()->viewport()->grab().toImage();
  // Taken near the upper edge and not at the centre, where the placeholder could draw its icon
  // over the tint.
  return frame.pixelColor(thumb.center().x(), thumb.top() + 5);
}

TEST_F(StockTableTest, ImagesAreTestedWhenDrawnAndAFileDeletedAfterwardsShowsNoImage) {
  QTemporaryDir images;
  const QString redPath = writeImage(images.filePath(QStringLiteral("rice.png")), 0xFFCC2222);
  const QString bluePath = writeImage(images.filePath(QStringLiteral("water.png")), 0xFF2244CC);
  const Product first = rice(redPath);
  const Product second = save({.name = QStringLiteral("Water 500ml"),
                               .category = QStringLiteral("drinks"),
                               .unitPrice = 3,
                               .stockOnHand = 20,
                               .imageUrl = bluePath});
  Calls calls;
  auto* table = new StockTable(pageInputs(calls));
  Host host(table, {1200, 700});
  EXPECT_EQ(thumbnailColour(*table, 0), QColor(0xCC, 0x22, 0x22));
  EXPECT_EQ(thumbnailColour(*table, 1), QColor(0x22, 0x44, 0xCC));
  EXPECT_EQ(table->rowView(second.id)->image.text, QStringLiteral("Image"));
  // One decoding for each of the two pictures, although the viewport was painted more than once by
  // now.
  const int decoded = table->rowDelegate().images().decodedCount();
  EXPECT_EQ(decoded, 2);

  // Drawn again: the pictures come from the cache.
  thumbnailColour(*table, 0);
  EXPECT_EQ(table->rowDelegate().images().decodedCount(), decoded);

  ASSERT_TRUE(QFile::remove(bluePath));
  // No refresh comes between the deletion and this check: painting the row again is enough to
  // notice that the file is gone. The picture held in the cache must not be shown for a missing
  // file.
  EXPECT_EQ(thumbnailColour(*table, 1), argb(AppColors::tintGreen));  // the placeholder
  EXPECT_EQ(table->rowView(second.id)->image,
            (StockRowStatus{QStringLiteral("No image"), StatusTone::warning,
                            QStringLiteral("hide_image")}));

  // A picture replaced under the same path is read again.
  QImage green(64, 48, QImage::Format_RGB32);
  green.fill(0xFF22AA44);
  ASSERT_TRUE(green.save(redPath, "PNG"));
  QFile touched(redPath);
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  // Both writes may fall within the time resolution of the file system and so carry the same
  // stamp. Moving the time a minute ahead makes the change certain to be seen.
  ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                                  QFileDevice::FileModificationTime));
  touched.close();
  EXPECT_EQ(thumbnailColour(*table, 0), QColor(0x22, 0xAA, 0x44));
  // One more than before: the replaced picture was read again, and the deleted one added nothing.
  EXPECT_EQ(table->rowDelegate().images().decodedCount(), decoded + 1);
  (void)first;
}

TEST(StockTableLists, OnlyRowsInSightTestTheirImagePaths) {
  applyTheme();
  std::vector<Product> products;
  // The folder does not exist, so each path that is looked at fails. What counts here is which
  // paths are looked at, since testing 400 files for a few visible rows would make a long list
  // slow.
  for (int n = 0; n < 400; ++n) {
    products.push_back(memoryProduct(n, QStringLiteral("/no/such/folder/item-%1.png").arg(n)));
  }
  Calls calls;
  auto* table = new StockTable(inputsFor(products, calls));
  Host host(table, {1200, 700});
  QListView* list = table->listView();
  // Works out the visible rows independently of the delegate: a row counts if its rectangle
  // touches the viewport, even if it is cut off at the edge.
  const auto pathsInSight = [&] {
    QSet<QString> paths;
    for (int row = 0; row < table->model().rowCount(); ++row) {
      if (list->visualRect(table->model().index(row)).intersects(list->viewport()->rect())) {
        paths.insert(*table->model().productAt(row).imageUrl);
      }
    }
    return paths;
  };
  list->viewport()->grab();
  const QSet<QString> firstSight = pathsInSight();
  // Needed for the next check, because an empty set is contained in any other and would pass
  // without a single path having been tested.
  EXPECT_FALSE(table->rowDelegate().images().testedPaths().isEmpty());
  // The tested paths must lie within the visible ones, which proves that no row out of sight was
  // touched.
  EXPECT_TRUE(firstSight.contains(table->rowDelegate().images().testedPaths()));
  EXPECT_LT(firstSight.size(), 10);

  list->scrollToBottom();
  list->viewport()->grab();
  const QSet<QString> bottom = pathsInSight();
  EXPECT_TRUE(bottom.contains(QStringLiteral("/no/such/folder/item-399.png")));
  // The other way round from the check above: the tested set has grown over both places, so it
  // holds more than the bottom rows and must include them.
  EXPECT_TRUE(table->rowDelegate().images().testedPaths().contains(bottom));
  // Two screens of fewer than ten rows each at the top and the bottom; the rows skipped by the
  // jump must not have been tested on the way.
  EXPECT_LT(table->rowDelegate().images().testedPaths().size(), 20);
  // Those rows are not in the model's way: no file was found.
  EXPECT_EQ(table->rowDelegate().images().decodedCount(), 0);
}

// ---- Filter bar -----------------------------------------------------------

class StockFilterBarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { applyTheme(); }

  // The page's side of the bar: it keeps the text and the filter and
  // refreshes the bar, as the workspace does.
  StockFilterBarInputs inputs() {
    // Builds new inputs from the fixture's current fields. Each callback records the event,
    // updates the field and refreshes the bar with a new set, so refresh() is called from inside
    // the bar's own callback and has to cope with that. The callbacks use `bar`, so a test must
    // assign it before it sends input.
    return {.searchText = searchText,
            .visibleCount = 12,
            .selectedFilter = filter,
            .onSearchChanged =
                [this](const QString& text) {
                  edits << text;
                  searchText = text;
                  bar->refresh(inputs());
                },
            .onClearSearch =
                [this] {
                  // Clearing is counted apart from the edits, so a test can tell the button from
                  // text deleted by key.
                  ++clears;
                  searchText.clear();
                  bar->refresh(inputs());
                },
            .onFilterSelected =
                [this](const QString& key) {
                  chosen << key;
                  filter = key;
                  bar->refresh(inputs());
                }};
  }

  QString searchText;
  QString filter = QStringLiteral("all");
  QStringList edits;
  QStringList chosen;
  int clears = 0;
  // Null until a test creates the bar, and then owned by the Host that the test puts it in.
  StockFilterBar* bar = nullptr;
};

TEST_F(StockFilterBarTest, ChipsReportTheirKeysAlsoWhenAlreadySelected) {
  bar = new StockFilterBar(inputs());
  Host host(bar, {1200, 200}, false);
  QStringList labels;
  for (const StockFilterChipData& chip : StockFilterBar::chipData()) labels << chip.label;
  // The order is part of the check: it is the order in which the chips stand on the bar.
  EXPECT_EQ(labels, (QStringList{"All", "Low stock", "Out of stock", "Good stock", "Off sale",
                                 "Not counted", "Expiring", "Expired", "No image"}));
  EXPECT_TRUE(bar->chipFor(QStringLiteral("all"))->isSelected());
  // This chip is selected from the start, yet the click must be reported. The same holds for the
  // second click on "nonStock", which gives three entries for three clicks.
  QTest::mouseClick(bar->chipFor(QStringLiteral("all")), Qt::LeftButton);
  QTest::mouseClick(bar->chipFor(QStringLiteral("nonStock")), Qt::LeftButton);
  QTest::mouseClick(bar->chipFor(QStringLiteral("nonStock")), Qt::LeftButton);
  EXPECT_EQ(chosen, (QStringList{"all", "nonStock", "nonStock"}));
  EXPECT_TRUE(bar->chipFor(QStringLiteral("nonStock"))->isSelected());
  EXPECT_FALSE(bar->chipFor(QStringLiteral("all"))->isSelected());
  host.resize(1366);
  settle(6);
  EXPECT_FALSE(bar->chipScroller()->showsMoreBefore());
  EXPECT_FALSE(bar->chipScroller()->showsMoreAfter());
  // A chip out of sight is reached by keyboard and scrolled into view; the
  // edges say which way more chips lie.
  host.resize(700);
  settle(6);
  EXPECT_FALSE(bar->chipScroller()->showsMoreBefore());
  EXPECT_TRUE(bar->chipScroller()->showsMoreAfter());
  CompactFilterChip* last = bar->chipFor(QStringLiteral("missingImage"));
  // Focus alone must bring the chip into view, without any scrolling by the test.
  last->setFocus();
  settle(6);
  // The chip lies inside the scrolled content, so its place has to be mapped to the viewport
  // before it can be compared with the visible area.
  const QRect seen(last->mapTo(bar->chipScroller()->viewport(), QPoint(0, 0)), last->size());
  EXPECT_TRUE(bar->chipScroller()->viewport()->rect().contains(seen));
  // The reverse of the state before the focus moved: this is the last chip, so the hidden ones now
  // lie before it.
  EXPECT_TRUE(bar->chipScroller()->showsMoreBefore());
  EXPECT_FALSE(bar->chipScroller()->showsMoreAfter());
  QTest::keyClick(last, Qt::Key_Space);
  EXPECT_EQ(chosen.last(), QStringLiteral("missingImage"));

  EXPECT_EQ(bar->countBadge()->label(), QStringLiteral("12 shown"));
  EXPECT_EQ(bar->countBadge()->tone(), StatusTone::info);
  EXPECT_EQ(bar->countBadge()->icon(), QStringLiteral("filter_list"));
  EXPECT_LE(bar->countBadge()->width(), StockFilterBar::kCountBadgeMaxWidth);
  EXPECT_EQ(bar->chipScroller()->objectName(), QStringLiteral("stock-filter-chip-scroller"));
}

TEST_F(StockFilterBarTest, ClearButtonShowsFromOneCharacterAndGoesWhenEmpty) {
  bar = new StockFilterBar(inputs());
  Host host(bar, {1200, 200}, false);
  CompactFilterSearchField* field = bar->searchField();
  EXPECT_EQ(field->hint(), QStringLiteral("Search item, code, scan code or category"));
  EXPECT_FALSE(field->clearButton()->isVisible());
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("r"));
  EXPECT_TRUE(field->clearButton()->isVisible());
  // Deleting the last character by key goes through onSearchChanged with an empty text, which is
  // the second entry in `edits`, and not through the clear callback.
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_FALSE(field->clearButton()->isVisible());
  QTest::keyClicks(field, QStringLiteral("ri"));
  EXPECT_EQ(edits, (QStringList{"r", "", "r", "ri"}));
  EXPECT_EQ(searchText, QStringLiteral("ri"));
  QTest::mouseClick(field->clearButton(), Qt::LeftButton);
  EXPECT_EQ(clears, 1);
  // The field is emptied by the refresh in the clear callback, which passes the empty text back.
  // The selected filter must survive this.
  EXPECT_EQ(field->text(), QString());
  EXPECT_FALSE(field->clearButton()->isVisible());
  EXPECT_EQ(filter, QStringLiteral("all"));
}

TEST_F(StockFilterBarTest, ArrangesItselfByItsWidth) {
  bar = new StockFilterBar(inputs());
  Host host(bar, {1200, 200}, false);
  struct Case {
    int width;
    StockFilterBar::Arrangement arrangement;
    QString key;
    bool searchRow;
  };
  using A = StockFilterBar::Arrangement;
  // Limits at 940 and 420, each tested at the value and one below it. The last case returns from
  // the stacked form to one line, so the bar must be able to rebuild itself in both directions.
  forEachCase<Case>(
      {
          {940, A::oneLine, "stock-filter-toolbar-row", false},
          {939, A::searchLineOverChips, "stock-filter-toolbar-row", true},
          {420, A::searchLineOverChips, "stock-filter-toolbar-row", true},
          {419, A::stacked, "stock-filter-toolbar-stack", false},
          {1300, A::oneLine, "stock-filter-toolbar-row", false},
      },
      [&](const Case& c) {
        host.resize(c.width, 220);
        ASSERT_EQ(bar->width(), c.width);
        EXPECT_EQ(bar->objectName(), QStringLiteral("stock-filter-panel"));
        EXPECT_EQ(bar->arrangement(), c.arrangement);
        EXPECT_EQ(bar->toolbar()->objectName(), c.key);
        // The search row exists as a widget only in the middle arrangement, and must be gone after
        // leaving it rather than merely hidden.
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("stock-filter-compact-search-row")) !=
                      nullptr,
                  c.searchRow);
        // The parts sit in different parents depending on the arrangement. Mapping them all to the
        // toolbar makes their rectangles comparable.
        const auto inToolbar = [&](QWidget* part) {
          return QRect(part->mapTo(bar->toolbar(), QPoint(0, 0)), part->size());
        };
        const QRect search = inToolbar(bar->searchField());
        const QRect scroller = inToolbar(bar->chipScroller());
        const QRect badge = inToolbar(bar->countBadge());
        const QRect title = inToolbar(bar->title());
        // From left to right: title, search, count, chips, with the chips centred on the height of
        // the search field.
        if (c.arrangement == A::oneLine) {
          EXPECT_EQ(search.width(), StockFilterBar::kOneLineSearchWidth);
          EXPECT_LT(title.right(), search.left());
          EXPECT_LT(search.right(), badge.left());
          EXPECT_LT(badge.right(), scroller.left());
          EXPECT_NEAR(scroller.center().y(), search.center().y(), 1);
        } else {
          EXPECT_GT(scroller.top(), search.bottom());
          EXPECT_GT(search.width(), 200);
          EXPECT_LT(bar->title()->width(), 48);  // the compact title
        }
        if (c.arrangement == A::searchLineOverChips) {
          EXPECT_LT(title.right(), search.left());
          EXPECT_LT(search.right(), badge.left());
        }
        if (c.arrangement == A::stacked) {
          // The count sits at the right of the title line, above the search.
          EXPECT_LT(badge.bottom(), search.top());
          // In the right half of the toolbar; the search below it takes the full width.
          EXPECT_GT(badge.left(), bar->toolbar()->width() / 2);
          EXPECT_EQ(search.width(), bar->toolbar()->width());
        }
        EXPECT_TRUE(bar->toolbar()->geometry().height() <= bar->height());
      });
}

// ---- Summary strip --------------------------------------------------------

TEST(StockSummaryStripTest, FiguresTakeTheirTonesFromTheirCounts) {
  struct Case {
    StockSummaryCounts counts;
    std::vector<StatusTone> tones;
    QStringList values;
  };
  using T = StatusTone;
  // Products has the same tone at any count. The four stock figures are green at zero and turn to
  // warning or danger above it, and movements goes from neutral to info. The expected values
  // follow the order on the strip, where movements comes last although its count stands fourth in
  // the struct.
  forEachCase<Case>(
      {
          {{}, {T::info, T::success, T::success, T::success, T::success, T::neutral},
           {"0", "0", "0", "0", "0", "0"}},
          {{.productCount = 120,
            .lowStockCount = 3,
            .outOfStockCount = 1,
            .movementCount = 45,
            .expiringCount = 2,
            .expiredCount = 4},
           {T::info, T::warning, T::danger, T::warning, T::danger, T::info},
           {"120", "3", "1", "2", "4", "45"}},
      },
      [](const Case& c) {
        const QList<StockSummaryMetricData> metrics = StockSummaryStrip::metricsFor(c.counts);
        // Fatal, since the loop below reads six entries by index.
        ASSERT_EQ(metrics.size(), 6);
        QStringList labels;
        for (int i = 0; i < 6; ++i) {
          labels << metrics[i].label;
          EXPECT_EQ(metrics[i].tone, c.tones[static_cast<std::size_t>(i)]) << i;
          EXPECT_EQ(metrics[i].value, c.values[i]);
        }
        EXPECT_EQ(labels, (QStringList{"Products", "Low stock", "Out of stock", "Expiring",
                                       "Expired", "Movements"}));
      });
}

TEST(StockSummaryStripTest, OneLineFrom1040ThenThreeAndTwoPerLine) {
  applyTheme();
  auto* strip = new StockSummaryStrip({.productCount = 8, .movementCount = 3});
  Host host(strip, {1200, 400}, false);
  struct Case {
    int width;
    QString key;
    int perLine;
    int gap;
  };
  // Limits at 1040 and 640, again with the width one below each. The gap shrinks from 8 to 4 once
  // the figures wrap.
  forEachCase<Case>(
      {
          {1040, "stock_summary_split_row", 6, 8},
          {1039, "stock_summary_compact_wrap", 3, 4},
          {640, "stock_summary_compact_wrap", 3, 4},
          {639, "stock_summary_compact_wrap", 2, 4},
          {360, "stock_summary_compact_wrap", 2, 4},
      },
      [&](const Case& c) {
        host.resize(c.width, 400);
        ASSERT_EQ(strip->width(), c.width);
        EXPECT_EQ(strip->box()->objectName(), c.key);
        const QList<CompactStockMetric*> metrics = strip->metrics();
        // The width without its gaps, shared evenly: (1040 - 5 * 8) / 6 = 166.7 in one line, (1039
        // - 2 * 4) / 3 = 343.7 with three and (639 - 4) / 2 = 317.5 with two. Boxes have whole
        // pixels, so the check allows a difference of 1.
        const double expected = (c.width - (c.perLine - 1) * c.gap) / static_cast<double>(c.perLine);
        for (int i = 0; i < metrics.size(); ++i) {
          const QRect box = metrics[i]->geometry();
          // The integer division finds the first box of the same line: with three to a line, box 4
          // is compared with (4 / 3) * 3 = 3.
          EXPECT_EQ(box.top(), metrics[(i / c.perLine) * c.perLine]->geometry().top()) << i;
          EXPECT_NEAR(box.width(), expected, 1.0) << i;
          EXPECT_GE(box.height(), CompactStockMetric::kMinHeight);
          EXPECT_LE(box.height(), CompactStockMetric::kMaxHeight);
          if (i % c.perLine != 0) {
            // QRect::right() is the last pixel inside the box, one less than left + width, so one
            // more is taken off to get the real gap. The same applies to bottom() below.
            EXPECT_NEAR(box.left() - metrics[i - 1]->geometry().right() - 1, c.gap, 1) << i;
          }
        }
        // With six to a line there is no second line, and the index would run past the last box.
        if (c.perLine < 6) {
          EXPECT_NEAR(metrics[c.perLine]->geometry().top() - metrics[0]->geometry().bottom() - 1,
                      c.gap, 1);
        }
        EXPECT_GE(strip->height(), metrics.last()->geometry().bottom());
      });
  // The strip is still in its two-column form from the last case, so the new figures must reach
  // the boxes there as well.
  strip->refresh({.productCount = 9, .lowStockCount = 2});
  EXPECT_EQ(strip->metrics()[0]->data().value, QStringLiteral("9"));
  EXPECT_EQ(strip->metrics()[1]->data().tone, StatusTone::warning);
}

// ---- How they look --------------------------------------------------------

class StockListScreenshots : public StockTableTest {};

TEST_F(StockListScreenshots, WorkspaceBandsAndRowsAtTwoWindowSizes) {
  QTemporaryDir images;
  const QString picture = images.filePath(QStringLiteral("sugar.png"));
  {
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(0xFFF2E6C9);
    // A darker block over part of the light ground, so that a wrongly cropped or stretched
    // thumbnail can be recognised in the screenshot.
    for (int y = 30; y < 90; ++y) {
      for (int x = 20; x < 100; ++x) image.setPixel(x, y, 0xFF3A7D44);
    }
    ASSERT_TRUE(image.save(picture, "PNG"));
  }
  // The six products give six different rows: healthy with a picture, low (4 against 12), sold out
  // and sold at a loss, expired with a long name, a free service that is off sale, and one that
  // expires eight days after the clock's 2 March.
  save({.name = QStringLiteral("Granulated Sugar 1kg"), .category = QStringLiteral("groceries"),
        .unitPrice = 18.5, .costPrice = 14.2, .stockOnHand = 48, .restockAlertLevel = 10,
        .barcode = QStringLiteral("6001234500011"), .imageUrl = picture,
        .expiryDate = UtcDateTime::fromUtcFields(2027, 1, 31)});
  save({.name = QStringLiteral("Bottled Water 500ml"), .category = QStringLiteral("drinks"),
        .unitPrice = 3, .costPrice = 2.1, .stockOnHand = 4, .restockAlertLevel = 12});
  save({.name = QStringLiteral("Laundry Soap Bar"), .category = QStringLiteral("groceries"),
        .unitPrice = 6, .costPrice = 6.5, .stockOnHand = 0, .restockAlertLevel = 5,
        .barcode = QStringLiteral("   ")});
  save({.name = QStringLiteral("Vanilla Ice Cream 500ml with a very long description name"),
        .category = QStringLiteral("drinks"), .unitPrice = 35, .costPrice = 22,
        .stockOnHand = 6, .restockAlertLevel = 2,
        .expiryDate = UtcDateTime::fromUtcFields(2026, 2, 20)});
  save({.name = QStringLiteral("Phone Top-up Service"), .category = QStringLiteral("groceries"),
        .unitType = ProductUnitType::service, .unitPrice = 0, .isAvailable = false});
  save({.name = QStringLiteral("Milk 1L"), .category = QStringLiteral("drinks"), .unitPrice = 12,
        .costPrice = 9, .stockOnHand = 15, .restockAlertLevel = 4,
        .expiryDate = UtcDateTime::fromUtcFields(2026, 3, 10)});

  // Builds the three bands in a window of their own and saves a picture. The window is local and
  // owns them, so nothing carries over from one size to the next. The strip's figures are fixed
  // and not counted from the products.
  const auto workspace = [&](bool empty, QSize size, const QString& name) {
    Calls calls;
    StockTableInputs inputs = pageInputs(calls);
    if (empty) inputs.products.clear();
    // Read before the inputs are moved into the table, which is built after the filter bar that
    // shows this number.
    const int shown = static_cast<int>(inputs.products.size());
    QWidget window;
    window.setObjectName(QStringLiteral("stockWorkspacePreview"));
    // Tied to the object name so that the colour applies to this window and is not passed on to
    // the widgets inside it.
    window.setStyleSheet(QStringLiteral("#stockWorkspacePreview { background: #F7F8F3; }"));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(new StockSummaryStrip({.productCount = 6,
                                             .lowStockCount = 1,
                                             .outOfStockCount = 1,
                                             .movementCount = 0,
                                             .expiringCount = 1,
                                             .expiredCount = 1}));
    // No callbacks are given, because this bar is only drawn and receives no input.
    column->addWidget(new StockFilterBar({.searchText = empty ? QStringLiteral("zzz") : QString(),
                                          .visibleCount = shown,
                                          .selectedFilter = QStringLiteral("all")}));
    auto* table = new StockTable(std::move(inputs));
    // The stretch factor gives the table the height that the two bands leave over.
    column->addWidget(table, 1);
    window.resize(size);
    window.show();
    settle(6);
    EXPECT_TRUE(window.grab().save(testing::screenshotPath(name))) << name.toStdString();
    // Nothing of the table runs past its panel.
    EXPECT_LE(table->geometry().bottom(), window.height());
  };
  workspace(false, {1366, 768}, QStringLiteral("stock_table_rows_1366x768.png"));
  workspace(false, {1024, 700}, QStringLiteral("stock_table_rows_1024x700.png"));
  workspace(false, {800, 600}, QStringLiteral("stock_table_rows_800x600.png"));
  workspace(true, {1366, 768}, QStringLiteral("stock_table_empty_1366x768.png"));
  workspace(true, {800, 600}, QStringLiteral("stock_table_empty_800x600.png"));

  // The table alone at each size, for a manager and for a cashier.
  for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
    Calls calls;
    // Needed in each round: the previous one ends with a cashier signed in, and the first picture
    // must show the actions.
    signIn(*controller, UserRole::owner);
    auto* table = new StockTable(pageInputs(calls));
    Host host(table, size);
    const QString name =
        QStringLiteral("stock_table_alone_%1x%2.png").arg(size.width()).arg(size.height());
    EXPECT_TRUE(host.window.grab().save(testing::screenshotPath(name)));
    // The end of the list, where the expired and the off-sale rows are.
    table->listView()->scrollToBottom();
    settle(6);
    EXPECT_TRUE(host.window.grab().save(testing::screenshotPath(
        QStringLiteral("stock_table_end_%1x%2.png").arg(size.width()).arg(size.height()))));
    // Back to the top, so that the view-only picture shows the same rows as the first one and the
    // two can be compared.
    table->listView()->scrollToTop();
    signIn(*controller, UserRole::cashier);
    table->refresh(pageInputs(calls));
    settle(6);
    // Confirms that the change of user reached the model before the picture is saved under the
    // view-only name.
    EXPECT_FALSE(table->model().canManage());
    const QString viewerName =
        QStringLiteral("stock_table_view_only_%1x%2.png").arg(size.width()).arg(size.height());
    EXPECT_TRUE(host.window.grab().save(testing::screenshotPath(viewerName)));
  }

  // The bands in each of their arrangements.
  for (const int width : {1366, 800, 400}) {
    StockFilterBarInputs inputs{.searchText = QStringLiteral("rice"), .visibleCount = 3,
                                .selectedFilter = QStringLiteral("low")};
    auto* bar = new StockFilterBar(std::move(inputs));
    Host host(bar, {width, 180}, false);
    // The host is 180 high and the rest of it is empty stretch, so the picture is cut to the
    // height of the bar.
    EXPECT_TRUE(host.window.grab(QRect(0, 0, width, bar->height())).save(
        testing::screenshotPath(QStringLiteral("stock_filter_bar_%1.png").arg(width))));
  }
  // Six figures in one line at 1366, three to a line at 800 and two at 560. The four-digit counts
  // show whether the values still fit in the narrow boxes.
  for (const int width : {1366, 800, 560}) {
    auto* strip = new StockSummaryStrip({.productCount = 1240, .lowStockCount = 12,
                                         .outOfStockCount = 0, .movementCount = 3805,
                                         .expiringCount = 4, .expiredCount = 0});
    Host host(strip, {width, 200}, false);
    EXPECT_TRUE(host.window.grab(QRect(0, 0, width, strip->height())).save(
        testing::screenshotPath(QStringLiteral("stock_summary_strip_%1.png").arg(width))));
  }
}

}  // namespace
}  // namespace velmorant
