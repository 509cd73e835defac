// The stock page's detail panel with its movement history, the quantity
// change dialog and the product editor, in a small host wired as the stock
// page wires them: products, categories and movements made through a real
// controller on a temporary data folder, the dialogs' drafts handed back to
// that controller, real image files, scripted file prompts, and keys and
// clicks by Qt Test, offscreen. Each screen is also rendered to PNG files.

#include "catalog_test_fixture.h"
#include "scripted_file_prompts.h"

#include "design_system/app_theme.h"
#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/tokens/app_colors.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/icon_tile.h"
#include "dialog_screenshot.h"
#include "features/common/date_picker_dialog.h"
#include "features/common/guarded_action.h"
#include "features/common/settings_switch_row.h"
#include "features/stock/product_editor_dialog.h"
#include "features/stock/stock_adjust_dialog.h"
#include "features/stock/stock_detail_panel.h"
#include "features/stock/stock_value_formatters.h"
#include "providers/gold/velmorant_date_text.h"

#include "support/local_zone.h"
#include "support/screenshot_dir.h"
#include "widget_probes.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

namespace velmorant {
namespace {

using testing::CatalogControllerTest;
using testing::forEachCase;
using testing::LocalZone;
using testing::ScriptedFilePrompts;
using testing::waitForTask;
using testing::sizeText;
using testing::wideAndSmallScreenSizes;
using testing::settle;

// Turns the editor's draft into the controller's input field by field, so the host saves just what
// the user left in the dialog. The id travels separately because the draft carries none: with an
// id the controller updates that product, as in the host's edit. addProduct leaves the id out and
// gets a new product.
VelmorantController::ProductInput inputFrom(const ProductEditorDraft& draft,
                                            std::optional<QString> productId) {
  return {.productId = std::move(productId),
          .name = draft.name,
          .sku = draft.sku,
          .category = draft.categoryId,
          .unitType = draft.unitType,
          .unitTypeText = draft.unitTypeName,
          .unitPrice = draft.unitPrice,
          .costPrice = draft.costPrice,
          .stockOnHand = draft.stockOnHand,
          .restockAlertLevel = draft.reorderLevel,
          .barcode = draft.barcode,
          .imageUrl = draft.imageUrl,
          .posColor = draft.posColor,
          .expiryDate = draft.expiryDate,
          .isAvailable = draft.isAvailable,
          .isFavorite = draft.isFavorite,
          .isStockTracked = draft.isStockTracked};
}

// The stock page's right-hand side as the page builds it: the panel takes
// the controller's values on every notification, and its two actions open
// the dialogs and hand their drafts to the controller. The table at the
// left is a placeholder at the width the page gives it.
class StockDetailHost : public QWidget {
 public:
  explicit StockDetailHost(VelmorantController& controller) : m_controller(controller) {
    setObjectName(QStringLiteral("stock-detail-test-host"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, argb(AppColors::pageBackground));
    setPalette(shade);
    panel = new StockDetailPanel(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto* table = new QLabel(QStringLiteral("Stock table"), this);
    table->setAlignment(Qt::AlignCenter);
    table->setStyleSheet(QStringLiteral(
        "QLabel { color: #8a938c; border: 1px dashed #c4d4c8; border-radius: 12px; }"));
    row->addWidget(table, 1);
    row->addWidget(panel);
    // The host is the context object of the connection, so Qt drops it when the host is destroyed.
    // Without that, a controller that outlives the host would call refresh on a dead widget.
    connect(&controller, &VelmorantController::changed, this, [this] { refresh(); });
  }

  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // A host at least 1000 wide gives the panel 400, a narrower one 320: at 1366 the panel is 400,
    // at 800 it is 320. Once a test has set its own width this rule is off, or the next resize
    // would undo the width under test.
    if (!m_fixedPanel) panel->setFixedWidth(width() >= 1000 ? 400 : 320);
  }
  // Pins the panel for the rest of this host's life; nothing resets the flag, so a later resize of
  // the host changes only the table's share.
  void givePanelWidth(int width) {
    m_fixedPanel = true;
    panel->setFixedWidth(width);
  }

  // Passing nullopt clears the selection. The id is kept rather than the product, so every refresh
  // looks up the current values.
  void select(std::optional<QString> productId) {
    m_selected = std::move(productId);
    refresh();
  }

  // Builds the panel's inputs afresh from the controller. It runs on each changed signal and also
  // by hand after a test alters canManage, which sends no signal. If the selected id matches no
  // product, the optional stays empty and the panel gets no product, just as with no selection.
  void refresh() {
    std::optional<Product> product;
    for (const Product& candidate : m_controller.products()) {
      if (m_selected && candidate.id == *m_selected) product = candidate;
    }
    VelmorantController& c = m_controller;
    panel->setInputs({.product = product,
                      .categoryLabelFor =
                          [&c](const Product& p) {
                            // Reads the controller's categories when it is called, not when the
                            // inputs are built, so a renamed category shows its current name; the
                            // controller must therefore still exist at that time. A product whose
                            // category is not in the list is labelled with the raw id.
                            for (const Category& category : c.categories()) {
                              if (category.id == p.categoryId) return category.name;
                            }
                            return p.categoryId;
                          },
                      .movements = c.recentStockMovements(),
                      .canManage = canManage && (c.canManageProducts() || c.canAdjustStock()),
                      .onEdit = [this](Product p) { return edit(std::move(p)); },
                      .onAdjust = [this](Product p) { return adjust(std::move(p)); },
                      .expiryWarningDays = c.expiryWarningDays()});
  }

  StockDetailPanel* panel = nullptr;
  bool canManage = true;
  // Both drafts are empty before any dialog has closed and also after a cancelled one. Tests that
  // expect a cancel therefore check closedDialogs as well, which counts every closing that the
  // host lives to see.
  std::optional<StockAdjustmentDraft> lastAdjustment;
  std::optional<ProductEditorDraft> lastEdit;
  int closedDialogs = 0;

 private:
  // Opens the dialog, suspends until it closes, records the outcome and passes an accepted draft
  // to the controller. The record is written before the controller call, so a test can read the
  // draft whatever the save does.
  QCoro::Task<> adjust(Product product) {
    // The host may be destroyed while the coroutine is suspended on the dialog. The guard lives in
    // the coroutine's own frame, so it can be asked after resuming, and no member may be touched
    // before that check.
    QPointer<QWidget> alive(this);
    // Copied first, because the product is moved into the dialog on the next line and its id could
    // not be relied on afterwards.
    const QString id = product.id;
    const auto draft = co_await showStockAdjustDialog(this, std::move(product));
    if (!alive) co_return;
    ++closedDialogs;
    lastAdjustment = draft;
    if (draft)
      co_await m_controller.adjustProductStock(id, draft->quantityDelta, draft->reason,
                                               draft->note);
  }
  // Follows the same order as adjust: guard, copy of the id, dialog, check, record, save. The
  // saved id is the one the dialog was opened for, so choosing another row in the meantime cannot
  // redirect the change.
  QCoro::Task<> edit(Product product) {
    QPointer<QWidget> alive(this);
    const QString id = product.id;
    const auto draft = co_await showProductEditorDialog(
        this, std::move(product), m_controller.categories(), m_controller.unitTypes());
    if (!alive) co_return;
    ++closedDialogs;
    lastEdit = draft;
    if (draft) co_await m_controller.saveOrUpdateProduct(inputFrom(*draft, id));
  }

  VelmorantController& m_controller;
  // Holds an id and not a pointer or a copy of the product, since the controller's list may change
  // between two refreshes.
  std::optional<QString> m_selected;
  bool m_fixedPanel = false;
};

// Each test makes its products first, then opens a host, selects a product and drives the widgets.
// Widgets are asked for again through panel() and history() instead of being stored, since a
// refresh or a change of width may replace them.
class StockDetailScreens : public CatalogControllerTest {
 protected:
  static void SetUpTestSuite() {
    // The theme is applied once for the whole suite, and only if the running application is a
    // widgets one; the cast gives null otherwise and the step is skipped.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
      AppTheme::apply(*app);
    }
  }

  void SetUp() override {
    controller = startLinked(UserRole::owner);
    // The two categories get the lower-case ids "general" and "drinks", on which addProduct and
    // the editor tests rely. A fatal failure here makes GoogleTest skip the test body, so no test
    // runs against missing categories.
    ASSERT_TRUE(
        waitForTask(controller->saveOrUpdateCategory(std::nullopt, QStringLiteral("General"))));
    ASSERT_TRUE(
        waitForTask(controller->saveOrUpdateCategory(std::nullopt, QStringLiteral("Drinks"))));
  }

  // A product saved through the controller; the clock moves on a minute.
  Product addProduct(const QString& name, std::int64_t stock,
                     const std::function<void(VelmorantController::ProductInput&)>& adjust = {}) {
    VelmorantController::ProductInput input{.name = name,
                                            .category = QStringLiteral("general"),
                                            .unitPrice = 12,
                                            .costPrice = 9,
                                            .stockOnHand = stock,
                                            .restockAlertLevel = 2};
    // The callback runs after the defaults are filled in, so a test names only the fields it cares
    // about. The defaults give a price of 12, a cost of 9 and an alert level of 2, and the
    // expected texts in the tests are worked out from these.
    if (adjust) adjust(input);
    EXPECT_TRUE(waitForTask(controller->saveOrUpdateProduct(input)));
    // A minute between saves gives each record its own time, which makes "newest first" certain
    // and the printed times predictable. The first product is saved at 09:15 UTC, so a change made
    // right after it reads 09:16.
    clock.advanceSeconds(60);
    for (const Product& product : controller->products()) {
      // The saved product is found by name and the first match wins, so names must be unique
      // within a test. The returned value is a snapshot and does not follow later stock changes.
      if (product.name == name) return product;
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty product is returned.
    ADD_FAILURE() << "no product " << name.toStdString();
    return {};
  }

  // The fixed note "Shelf count" becomes the movement's reference and is what the history prints
  // in front of the date. The stock must be able to bear the change, or the expectation fails.
  void change(const Product& product, std::int64_t delta, const QString& reason) {
    EXPECT_TRUE(waitForTask(
        controller->adjustProductStock(product.id, delta, reason, QStringLiteral("Shelf count"))));
    clock.advanceSeconds(60);
  }

  void openHost(const QSize& size = QSize(1366, 768)) {
    host = std::make_unique<StockDetailHost>(*controller);
    host->resize(size);
    host->show();
    // The host has received no changed signal yet, so the panel needs this first refresh to get
    // its inputs, including the canManage flag.
    host->refresh();
    settle(4);
  }

  StockDetailPanel& panel() const { return *host->panel; }
  StockMovementHistory& history() const { return *host->panel->history(); }

  template <typename Dialog>
  Dialog* openDialog() {
    // Opening runs through a coroutine and the event loop, so the dialog is looked up only after
    // the events have been handled. It is found because the dialogs are children of the host. The
    // result may be null, and callers assert on it before use.
    settle(4);
    auto* dialog = host->findChild<Dialog*>();
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr) {
      EXPECT_TRUE(dialog->isVisible());
    }
    return dialog;
  }

  static void press(QDialog* dialog, Qt::Key key) {
    // The key is sent straight to the widget that has the dialog's focus, since keyClick does not
    // look for it. QWidget::focusWidget also works while the window is not active, which matters
    // offscreen. Enter or Escape may close the dialog, so the pointer must not be used after a key
    // that does.
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key);
    settle(4);
  }

  // The click lands on the middle of the button, the default of QTest::mouseClick. The assertion
  // ends only this helper, not the calling test.
  static void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle(4);
  }

  void shot(const QString& name) {
    settle(4);
    // Grabbing the host draws its child widgets but not separate windows, so pictures that need a
    // dialog go through shotWithDialog.
    EXPECT_TRUE(host->grab().save(testing::screenshotPath(name))) << name.toStdString();
  }

  void shotWithDialog(QDialog* dialog, const QString& name) {
    settle(4);
    testing::saveShotWithDialog(host.get(), dialog, name);
  }

  // Widens or narrows the panel until `part` is `width` wide.
  void givePartWidth(QWidget* part, int width) {
    // The part's width differs from the panel's by margins, so the missing difference is added to
    // the panel and the result is measured again. For a part of 310 and a target of 340 the panel
    // grows by 30. Repeating covers a layout that changes form on the way and takes different
    // margins. The same pointer is read after each step, so the part must survive the resizing.
    for (int attempt = 0; attempt < 4 && part->width() != width; ++attempt) {
      host->givePanelWidth(panel().width() + width - part->width());
      settle(4);
    }
    ASSERT_EQ(part->width(), width);
  }

  // A real picture file.
  QString writeImage(const QString& name) {
    const QString path = images.filePath(name);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xB9, 0x3A));
    // QImage::save takes the format from the file name's suffix, so callers must pass a name such
    // as "ring.png". The folder is removed with the fixture.
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // Members are destroyed in reverse order of declaration, so the host goes before the controller
  // it holds by reference. Swapping these two lines would leave the host with a dead controller
  // during its own destruction.
  std::unique_ptr<VelmorantController> controller;
  std::unique_ptr<StockDetailHost> host;
  QTemporaryDir images;
};

// ---- Detail panel

TEST_F(StockDetailScreens, HistoryShowsTheFourNewestAndItsChosenKindOutlivesTheProduct) {
  // Six changes one minute apart, from 09:16 to 09:21, come after the ring's own save at 09:15.
  // The damage is the third, hence 09:18 in its row, and it is the oldest that still fits into the
  // four.
  const Product ring = addProduct(QStringLiteral("Gold-plated ring"), 20);
  change(ring, 5, QStringLiteral("Purchase"));
  change(ring, -1, QStringLiteral("Sale correction"));
  change(ring, -2, QStringLiteral("Damage"));
  change(ring, 1, QStringLiteral("Return"));
  change(ring, 4, QStringLiteral("Restock"));
  change(ring, -1, QStringLiteral("Correction remove"));
  const Product chain = addProduct(QStringLiteral("Chain"), 8);
  change(chain, 3, QStringLiteral("Purchase"));
  // The idle product gets no change at all, which later shows that an opening quantity alone makes
  // no history row.
  const Product idle = addProduct(QStringLiteral("Idle bangle"), 1);

  openHost();
  EXPECT_TRUE(panel().noSelection()->isVisible());
  EXPECT_FALSE(history().isVisible());

  host->select(ring.id);
  settle(4);
  // Of six, the four newest; the kinds come from those four only (the
  // purchase and the sale correction are older).
  ASSERT_EQ(history().rows().size(), 4);
  EXPECT_EQ(history().rowTexts(0).front(), "Correction -1");
  EXPECT_EQ(history().rowTexts(1).front(), "Restock +4");
  EXPECT_EQ(history().rowTexts(2).front(), "Return/refund +1");
  EXPECT_EQ(history().rowTexts(3).front(), "Damage -2");
  EXPECT_EQ(history().rowTexts(3).back(), "Shelf count - 02/03 09:18");
  QStringList offered;
  for (int index = 0; index < history().kindFilter()->count(); ++index) {
    offered << history().kindFilter()->itemText(index);
  }
  // The choices are in alphabetical order after "All reasons", not in the order of the rows. The
  // key presses further down depend on it, with "Damage" at index 2.
  EXPECT_EQ(offered,
            QStringList({"All reasons", "Correction", "Damage", "Restock", "Return/refund"}));
  EXPECT_EQ(history().kindFilter()->objectName(), "stock-detail-movement-type-filter");
  for (const QSize& size : wideAndSmallScreenSizes()) {
    host->resize(size);
    shot(QStringLiteral("stock_detail_panel_%1.png").arg(sizeText(size)));
  }
  // The small sizes above narrowed the panel, so the normal size is restored before the keyboard
  // steps.
  host->resize(1366, 768);
  settle(4);

  // "Damage" by the keyboard: the drop-down takes the focus and the keys.
  history().kindFilter()->setFocus();
  // From index 0, "All reasons", two steps down pass "Correction" and reach "Damage". Each key
  // changes the choice at once, as the list is not opened.
  QTest::keyClick(history().kindFilter(), Qt::Key_Down);
  QTest::keyClick(history().kindFilter(), Qt::Key_Down);
  settle(4);
  EXPECT_EQ(history().chosenKind(), StockMovementType::damage);
  ASSERT_EQ(history().rows().size(), 1);
  EXPECT_EQ(history().rowTexts(0).front(), "Damage -2");

  // Another product without damage: nothing shown, nothing chosen; the
  // kind stays for the next product that has it.
  host->select(chain.id);
  settle(4);
  EXPECT_EQ(history().chosenKind(), StockMovementType::damage);
  EXPECT_TRUE(history().rows().isEmpty());
  EXPECT_TRUE(history().emptyNote()->isVisible());
  EXPECT_TRUE(history().kindFilter()->isVisible());
  // The chain has a purchase but no damage, so the filter stays visible while the chosen kind is
  // not among its items. An index of -1 shows an empty box instead of wrongly naming another kind.
  EXPECT_EQ(history().kindFilter()->currentIndex(), -1);
  host->select(idle.id);
  settle(4);
  // With no movements there is nothing to filter and the drop-down is hidden; the note alone
  // remains. The chosen kind is still kept, as the ring's single damage row proves next.
  EXPECT_FALSE(history().kindFilter()->isVisible());
  EXPECT_TRUE(history().emptyNote()->isVisible());
  host->select(ring.id);
  settle(4);
  EXPECT_EQ(history().rows().size(), 1);

  // "All reasons" shows all four again; no selection drops the kind.
  history().chooseKind(StockMovementType::refund);
  EXPECT_EQ(history().rows().size(), 1);
  history().kindFilter()->setFocus();
  // Home picks the first item of the closed drop-down, "All reasons", which stands for no chosen
  // kind.
  QTest::keyClick(history().kindFilter(), Qt::Key_Home);
  settle(4);
  EXPECT_EQ(history().rows().size(), 4);
  history().chooseKind(StockMovementType::restock);
  // Clearing the selection is the one step here that forgets the kind. Going from product to
  // product keeps it, so the ring must come back with all four rows and no choice.
  host->select(std::nullopt);
  settle(4);
  EXPECT_TRUE(panel().noSelection()->isVisible());
  host->select(ring.id);
  settle(4);
  EXPECT_EQ(history().chosenKind(), std::nullopt);
  EXPECT_EQ(history().rows().size(), 4);
}

TEST_F(StockDetailScreens, HeaderBadgesAndGridFollowTheProduct) {
  // A POSIX zone rule counts hours west of UTC as positive, so "-2" means two hours ahead. A save
  // at 09:15 UTC therefore reads 11:15 and an expiry at 10:00 UTC reads 12:00.
  LocalZone zone("<+02>-2");
  const QString photo = writeImage(QStringLiteral("ring.png"));
  const Product full = addProduct(QStringLiteral("Gold-plated ring"), 20, [&](auto& input) {
    input.barcode = QStringLiteral("600123");
    input.imageUrl = photo;
    input.expiryDate = UtcDateTime::parse(QStringLiteral("2026-03-20T10:00:00Z"));
  });
  // This product takes the opposite branch of nearly each badge: no stock, not available, an image
  // path that leads nowhere and no expiry. Its price of zero also tests the margin without a
  // division by zero.
  const Product bare = addProduct(QStringLiteral("Gift wrap"), 0, [](auto& input) {
    input.unitPrice = 0;
    input.costPrice = 1.5;
    input.isAvailable = false;
    input.imageUrl = QStringLiteral("/no/such/picture.png");
  });
  // A stock of 2 equals the alert level of 2, the edge at which the quantity badge must already
  // warn.
  const Product low = addProduct(QStringLiteral("Chain"), 2);
  openHost();
  host->select(full.id);
  settle(4);
  EXPECT_EQ(panel().headerTexts(),
            QStringList({"Gold-plated ring", "General • " + full.sku, "Scan code 600123"}));
  EXPECT_TRUE(panel().showsImage());
  const auto badgeTexts = [this] {
    QStringList texts;
    QList<StatusTone> tones;
    for (StatusBadge* badge : panel().badges()) {
      texts << badge->label();
      tones << badge->tone();
    }
    return std::pair(texts, tones);
  };
  const auto [fullTexts, fullTones] = badgeTexts();
  // From 2 March to 20 March are 18 days, which is within the controller's warning window, so the
  // badge counts days and has the warning tone.
  EXPECT_EQ(fullTexts, QStringList({"Quantity 20", "Alert level 2", "Available", "Image ready",
                                    "Expiring in 18d"}));
  EXPECT_EQ(fullTones,
            QList<StatusTone>({StatusTone::success, StatusTone::neutral, StatusTone::success,
                               StatusTone::success, StatusTone::warning}));
  // The margin is 12 - 9 = 3, and the percentage is taken of the selling price, 3 / 12 = 25%, not
  // of the cost.
  const QList<std::pair<QString, QString>> grid{{"Selling price", "GHS 12.00"},
                                                {"Cost price", "GHS 9.00"},
                                                {"Profit margin", "GHS 3.00 (25.0%)"},
                                                {"Expiry date", "20/03 12:00"},
                                                {"Last updated", "02/03 11:15"}};
  EXPECT_EQ(panel().gridTexts(), grid);

  host->select(bare.id);
  settle(4);
  EXPECT_EQ(panel().headerTexts().back(), "No scan code recorded");
  EXPECT_FALSE(panel().showsImage());
  const auto [bareTexts, bareTones] = badgeTexts();
  EXPECT_EQ(bareTexts, QStringList({"Quantity 0", "Alert level 2", "Unavailable", "Missing image",
                                    "No expiry date"}));
  EXPECT_EQ(bareTones,
            QList<StatusTone>({StatusTone::danger, StatusTone::neutral, StatusTone::danger,
                               StatusTone::warning, StatusTone::neutral}));
  // The loss is 0 - 1.50 = -1.50. With a selling price of zero there is nothing to take a
  // percentage of, so 0.0% is shown.
  EXPECT_EQ(panel().gridTexts()[2].second, "GHS -1.50 (0.0%)");
  EXPECT_EQ(panel().gridTexts()[3].second, "No expiry date set");
  shot(QStringLiteral("stock_detail_panel_unavailable_1366x768.png"));

  host->select(low.id);
  settle(4);
  EXPECT_EQ(panel().badges().front()->tone(), StatusTone::warning);

  // A notification that changes nothing shown keeps the widgets and the
  // keyboard focus.
  QPushButton* edit = panel().editButton();
  // The button's address is compared before and after the refresh: the same pointer with focus
  // means the panel did not rebuild its actions. Rebuilding on every notification would throw a
  // keyboard user out of the panel.
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  host->refresh();
  settle(4);
  EXPECT_EQ(panel().editButton(), edit);
  EXPECT_TRUE(edit->hasFocus());

  // Without either right: no actions at all.
  ASSERT_NE(panel().adjustButton(), nullptr);
  host->canManage = false;
  host->refresh();
  settle(4);
  EXPECT_EQ(panel().adjustButton(), nullptr);
  EXPECT_EQ(panel().editButton(), nullptr);
  EXPECT_EQ(panel().actionBox(), nullptr);
}

TEST_F(StockDetailScreens, HeaderActionsAndMovementsSwitchFormAtTheirWidths) {
  const Product ring = addProduct(QStringLiteral("Gold-plated ring"), 20);
  change(ring, 2, QStringLiteral("Purchase"));
  openHost();
  host->select(ring.id);
  settle(4);
  // The object names of the movement rows contain the movement's id, so it is read from the
  // controller to form the expected names.
  const QString movementId = controller->recentStockMovements().front().id;
  struct Case {
    int width;
    bool wide;
  };
  // 340 is the first width for the rail form of the header, the actions and the history header; at
  // 339 each is stacked. The width is that of the header box inside the panel, not of the panel
  // itself.
  forEachCase<Case>({{339, false}, {340, true}}, [&](const Case& c) {
    givePartWidth(panel().headerBox(), c.width);
    EXPECT_EQ(panel().headerBox()->objectName(),
              c.wide ? StockDetailPanel::headerRailKeyFor(ring.id)
                     : StockDetailPanel::headerStackKeyFor(ring.id));
    EXPECT_EQ(panel().actionBox()->objectName(),
              c.wide ? StockDetailPanel::actionRailKeyFor(ring.id)
                     : StockDetailPanel::actionStackKeyFor(ring.id));
    EXPECT_EQ(history().header()->objectName(),
              c.wide ? "stock-detail-movement-header-rail" : "stock-detail-movement-header-stack");
    if (c.wide) {
      // In the rail the filter is fixed at 150 and both buttons share the row equally. Stacked,
      // the filter may range from 160 to 220 and a button fills the whole action box.
      EXPECT_EQ(history().kindFilter()->width(), 150);
      EXPECT_EQ(panel().adjustButton()->width(), panel().editButton()->width());
    } else {
      EXPECT_GE(history().kindFilter()->width(), 160);
      EXPECT_LE(history().kindFilter()->width(), 220);
      EXPECT_EQ(panel().editButton()->width(), panel().actionBox()->width());
    }
  });
  // The rows switch at a limit of their own, 300, measured on the row. Their form is thus
  // independent of the header's, which may still be stacked while the rows are already rails.
  forEachCase<Case>({{299, false}, {300, true}}, [&](const Case& c) {
    givePartWidth(history().rows().front(), c.width);
    EXPECT_EQ(history().rows().front()->objectName(),
              c.wide ? StockDetailPanel::movementRailKeyFor(movementId)
                     : StockDetailPanel::movementStackKeyFor(movementId));
  });
  // The panel's width has been fixed by the earlier steps, so the host at 800 does not bring back
  // its 320 and the picture shows 300.
  host->resize(800, 600);
  host->givePanelWidth(300);
  shot(QStringLiteral("stock_detail_panel_narrow_800x600.png"));
}

TEST_F(StockDetailScreens, ReferencesDatesAndExpiryReadAsTheShopExpects) {
  // Blank and absent references count as the same. A reference that speaks of a sale wins over one
  // that speaks of a device, as "pos sale_local 4" shows. A reference of up to 28 characters is
  // shown trimmed; a longer one gives way to a general text.
  forEachCase<std::pair<std::optional<QString>, QString>>(
      {{std::nullopt, "Recorded by Velmorant"},
       {"  ", "Recorded by Velmorant"},
       {"SALE_123", "Sale"},
       {"pos sale_local 4", "Sale"},
       {"auto-sync 5", "Velmorant update"},
       {"Opening balance", "Opening stock"},
       {"local_device_7", "Velmorant device"},
       {"device_2", "Velmorant device"},
       {"Debug run", "Reference saved"},
       {"Support call", "Reference saved"},
       {"testing shelf", "Reference saved"},
       {"rev12", "Reference saved"},
       {"Invoice 4471 from Kumasi Gold", "Reference saved"},              // 29 characters
       {"Invoice 4471 from Kumasi Gol", "Invoice 4471 from Kumasi Gol"},  // 28
       {" Supplier Adoma ", "Supplier Adoma"}},
      [](const auto& c) {
        EXPECT_EQ(StockDetailPanel::movementReferenceLabel(c.first), c.second);
      });

  // Day and month with the time, without a year. The value is built from wall-clock parts, so the
  // result does not depend on the zone.
  EXPECT_EQ(StockDetailPanel::formatDate(QDateTime(QDate(2026, 1, 5), QTime(7, 3))), "05/01 07:03");

  // Today is 2 March in the shop's zone (+14: already 23:15 there); the
  // expiry's own calendar day counts, shown in local time.
  LocalZone zone("<+14>-14");
  const auto at = [](const char* text) { return UtcDateTime::parse(QString::fromLatin1(text)); };
  struct Case {
    std::optional<UtcDateTime> expiry;
    std::int64_t window;
    QString label;
    StatusTone tone;
  };
  // The days are counted from today, 2 March, to the expiry's date. The 3rd gives 1; 1 April gives
  // 29 + 1 = 30, still inside a window of 30; 2 April gives 31 and reads "Expires". A window of 0
  // still warns on the day itself, and only an earlier day is expired.
  forEachCase<Case>({{std::nullopt, 30, "No expiry date", StatusTone::neutral},
                     {at("2026-03-01T00:00:00Z"), 30, "Expired 01/03 14:00", StatusTone::danger},
                     {at("2026-03-02T00:00:00Z"), 0, "Expiring in 0d", StatusTone::warning},
                     {at("2026-03-03T00:00:00Z"), 30, "Expiring in 1d", StatusTone::warning},
                     {at("2026-04-01T00:00:00Z"), 30, "Expiring in 30d", StatusTone::warning},
                     {at("2026-04-02T00:00:00Z"), 30, "Expires 02/04 14:00", StatusTone::success}},
                    [](const Case& c) {
                      EXPECT_EQ(StockDetailPanel::expiryStatusLabel(c.expiry, c.window), c.label);
                      EXPECT_EQ(StockDetailPanel::expiryStatusTone(c.expiry, c.window), c.tone);
                    });

  // An untracked product that expired yesterday still reads Expired; a
  // change of 0 reads "+0" with the plus icon.
  const Product fee = addProduct(QStringLiteral("Polish service"), 0, [&](auto& input) {
    input.isStockTracked = false;
    // At noon UTC on 1 March it is 02:00 on 2 March in this zone, so the badge prints 02/03. It is
    // expired all the same, because the day that counts is the 1st and today is the 2nd.
    input.expiryDate = at("2026-03-01T12:00:00Z");
  });
  openHost();
  host->select(fee.id);
  settle(4);
  EXPECT_EQ(panel().badges().back()->label(), "Expired 02/03 02:00");
  EXPECT_EQ(panel().badges().back()->tone(), StatusTone::danger);
  StockMovement zero{.id = QStringLiteral("m0"),
                     .productId = fee.id,
                     .quantityDelta = 0,
                     .type = StockMovementType::adjustment,
                     .occurredAt = at("2026-03-02T09:00:00Z"),
                     .reference = QStringLiteral("Count")};
  // The row is given to the history directly, past the controller, so the display of a zero change
  // is tested alone. 09:00 UTC plus 14 hours gives the 23:00 in the text.
  history().setMovements({zero});
  ASSERT_EQ(history().rows().size(), 1);
  EXPECT_EQ(history().rowTexts(0), QStringList({"Adjustment +0", "Count - 02/03 23:00"}));
  EXPECT_EQ(history().rows().front()->findChild<IconTile*>()->icon(), "add_circle");
}

// ---- Quantity change dialog

TEST_F(StockDetailScreens, AdjustChecksQuantityAndStockBeforeGivingADraft) {
  struct Case {
    std::int64_t stock;
    QString reason;
    QString quantity;
    QString note;
    std::optional<StockAdjustmentDraft> draft;
    QString error;
  };
  const QString whole =
      QStringLiteral("Enter a whole number greater than zero before saving this stock change.");
  const auto draft = [](std::int64_t delta, const QString& reason, const QString& note) {
    return std::optional<StockAdjustmentDraft>({delta, reason, note});
  };
  // The quantity is read first: trimmed, whole, above zero and within 64 bits, so the twenty nines
  // are refused as text. The reason then gives the sign, and the resulting stock may not be below
  // zero. Stock 3 with damage 3 ends at 0 and passes; damage 4 would end at -1. The draft's note
  // is the reason, followed by a colon and the trimmed note if there is one.
  forEachCase<Case>({{3, "Purchase", "", "x", std::nullopt, whole},
                     {3, "Purchase", "0", "x", std::nullopt, whole},
                     {3, "Purchase", "-3", "x", std::nullopt, whole},
                     {3, "Purchase", "2.5", "x", std::nullopt, whole},
                     {3, "Purchase", "abc", "x", std::nullopt, whole},
                     {3, "Purchase", "99999999999999999999", "x", std::nullopt, whole},
                     {3, "Purchase", " 4 ", "Stock quantity changed",
                      draft(4, "Purchase", "Purchase: Stock quantity changed"), ""},
                     {3, "Damage", "3", "  ", draft(-3, "Damage", "Damage"), ""},
                     {3, "Damage", "4", "x", std::nullopt,
                      "This change would reduce stock below zero. Current quantity is 3."},
                     {0, "Sale correction", "1", "x", std::nullopt,
                      "This change would reduce stock below zero. Current quantity is 0."},
                     {0, "Other remove", "1", "x", std::nullopt,
                      "This change would reduce stock below zero. Current quantity is 0."},
                     {0, "Opening stock", "1", " first count ",
                      draft(1, "Opening stock", "Opening stock: first count"), ""},
                     {-2, "Purchase", "1", "x", std::nullopt,
                      "This change would reduce stock below zero. Current quantity is -2."},
                     {-2, "Restock", "2", "x", draft(2, "Restock", "Restock: x"), ""}},
                    [](const Case& c) {
                      const StockAdjustmentCheck check =
                          checkStockAdjustment(c.stock, c.reason, c.quantity, c.note);
                      EXPECT_EQ(check.draft, c.draft);
                      EXPECT_EQ(check.error, c.error);
                    });
  // Every reason with a sign of -1 is refused at stock 0; every +1 passes.
  for (const StockAdjustmentReason& reason : stockAdjustmentReasons()) {
    SCOPED_TRACE(reason.label.toStdString());
    // With a stock of 0 and a quantity of 1 the sign alone decides, as the result is either 1 or
    // -1. Taking the reasons from the list itself covers a reason added later.
    EXPECT_EQ(checkStockAdjustment(0, reason.label, QStringLiteral("1"), {}).draft.has_value(),
              reason.sign > 0);
  }
}

TEST_F(StockDetailScreens,
       AdjustDialogByKeysKeepsItsMessageUntilTheUserActsAndSavesThroughThePage) {
  const Product ring = addProduct(QStringLiteral("Gold-plated ring"), 3);
  openHost();
  host->select(ring.id);
  settle(4);
  click(panel().adjustButton());
  auto* dialog = openDialog<StockAdjustDialog>();
  ASSERT_NE(dialog, nullptr);
  // The quantity has the focus from the start, so a user can type a number and press Enter without
  // the mouse. "Purchase" is preselected, which is why the text speaks of an increase.
  EXPECT_EQ(dialog->focusWidget(), dialog->quantityField());
  EXPECT_EQ(dialog->currentStockText(),
            "Current quantity: 3. This reason will increase the quantity.");
  EXPECT_EQ(dialog->reasonChips().size(), 10);
  EXPECT_TRUE(dialog->reasonChip(QStringLiteral("Purchase"))->isChecked());

  // Damage 4 on a stock of 3: refused, by Enter, with the focus kept.
  click(dialog->reasonChip(QStringLiteral("Damage")));
  EXPECT_EQ(dialog->currentStockText(),
            "Current quantity: 3. This reason will reduce the quantity.");
  // Picking a chip by mouse can move the focus, so it is put back on the quantity before typing;
  // the keys go to the field, and Enter must leave the focus there.
  dialog->quantityField()->setFocus();
  QTest::keyClicks(dialog->quantityField(), QStringLiteral("4"));
  press(dialog, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->validationText(),
            "This change would reduce stock below zero. Current quantity is 3.");
  EXPECT_EQ(dialog->focusWidget(), dialog->quantityField());
  EXPECT_TRUE(dialog->quantityField()->hasError());
  for (const QSize& size : wideAndSmallScreenSizes()) {
    // Resizing the host while the message stands also checks that a new layout does not wipe it:
    // only an action in the dialog may do that.
    host->resize(size);
    settle(4);
    shotWithDialog(dialog,
                   QStringLiteral("stock_adjust_dialog_message_%1.png").arg(sizeText(size)));
  }
  host->resize(1366, 768);

  // Picking a reason clears it; so does typing.
  click(dialog->reasonChip(QStringLiteral("Sale correction")));
  EXPECT_EQ(dialog->validationText(), "");
  dialog->quantityField()->setFocus();
  // The field still holds 4 and a sale correction also lowers the stock, so Enter brings the
  // refusal back, 3 - 4 = -1. That gives the Backspace a message to clear.
  press(dialog, Qt::Key_Return);
  EXPECT_FALSE(dialog->validationText().isEmpty());
  QTest::keyClick(dialog->quantityField(), Qt::Key_Backspace);
  EXPECT_EQ(dialog->validationText(), "");

  // Escape with a message shown closes with nothing.
  press(dialog, Qt::Key_Return);
  ASSERT_FALSE(dialog->validationText().isEmpty());
  press(dialog, Qt::Key_Escape);
  EXPECT_EQ(host->closedDialogs, 1);
  EXPECT_EQ(host->lastAdjustment, std::nullopt);
  EXPECT_EQ(host->findChild<StockAdjustDialog*>(), nullptr);

  // Damage 3 by keys: the page hands the draft to the controller.
  click(panel().adjustButton());
  dialog = openDialog<StockAdjustDialog>();
  ASSERT_NE(dialog, nullptr);
  click(dialog->reasonChip(QStringLiteral("Damage")));
  dialog->quantityField()->setFocus();
  QTest::keyClicks(dialog->quantityField(), QStringLiteral("3"));
  // Enter is pressed in the untouched note field, so this also shows that saving works from there
  // and that the note has a preset text, "Stock quantity changed".
  dialog->noteField()->setFocus();
  press(dialog, Qt::Key_Return);
  EXPECT_EQ(host->lastAdjustment,
            StockAdjustmentDraft(
                {-3, QStringLiteral("Damage"), QStringLiteral("Damage: Stock quantity changed")}));
  settle(4);
  // The new quantity, 3 - 3 = 0, reaches the panel through the controller's changed signal; the
  // test does not refresh the host itself.
  EXPECT_EQ(panel().badges().front()->label(), "Quantity 0");
  ASSERT_EQ(history().rows().size(), 1);
  EXPECT_EQ(history().rowTexts(0).front(), "Damage -3");
  // The stored reference, "Damage: Stock quantity changed", has 30 characters, over the limit of
  // 28 for showing it, so the row has the general text.
  EXPECT_EQ(history().rowTexts(0).back(), "Reference saved - 02/03 09:16");
}

// ---- Product editor

TEST_F(StockDetailScreens, EditorRulesForCategoriesUnitTypesAndColours) {
  const auto named = [](const char* id, const char* name) {
    return Category{.id = QString::fromLatin1(id), .name = QString::fromLatin1(name)};
  };
  // A new item's category.
  forEachCase<std::pair<std::vector<Category>, QString>>(
      {{{named("drinks", "Drinks"), named("general", "General")}, "general"},
       {{named("tools", "Tools"), named("drinks", "Drinks")}, "tools"},
       {{}, "general"}},
      [](const auto& c) {
        EXPECT_EQ(productEditorInitialValues(std::nullopt, c.first).category, c.second);
      });

  // An unknown category goes first; the others by name, case first.
  const std::vector<Category> categories{named("tools", "Tools"), named("drinks", "drinks"),
                                         named(" ", "Blank"), named("gifts", "Gifts")};
  using Choices = std::vector<std::pair<QString, QString>>;
  // The id is trimmed before the comparison, and a category with a blank id is left out since it
  // could not be chosen. Capitals sort before small letters, so "Tools" comes ahead of "drinks".
  EXPECT_EQ(
      productEditorCategoryChoices(categories, QStringLiteral(" retired ")),
      Choices(
          {{"retired", "retired"}, {"gifts", "Gifts"}, {"tools", "Tools"}, {"drinks", "drinks"}}));
  // A known category keeps its place in the sorted list; being the current one does not move it to
  // the front.
  EXPECT_EQ(productEditorCategoryChoices(categories, QStringLiteral("tools")).front().first,
            "gifts");
  // With no usable category the list stays empty, even though the product names one, so the form
  // can show its empty note.
  EXPECT_TRUE(productEditorCategoryChoices({named(" ", "Blank")}, QStringLiteral("x")).empty());

  // Unit types: an unknown id sorted by name among them; none usable gives
  // the five built-in ones.
  const auto ids = [](const std::vector<UnitType>& types) {
    QStringList list;
    for (const UnitType& type : types) list << type.id;
    return list;
  };
  const std::vector<UnitType> types{{.id = QStringLiteral("pack"), .name = QStringLiteral("pack")},
                                    {.id = QStringLiteral("unit"), .name = QStringLiteral("unit")}};
  // Unlike an unknown category, an unknown unit type is sorted in with the others instead of being
  // put first.
  EXPECT_EQ(ids(productEditorUnitTypeOptions(types, QStringLiteral("box"), ProductUnitType::unit)),
            QStringList({"box", "pack", "unit"}));
  // A unit type with a blank id is not usable, so this list counts as empty and the built-in types
  // step in. Sorted by id, "service" is at index 3 and is the one that is not stock-tracked by
  // default.
  const auto builtIn = productEditorUnitTypeOptions({{.id = QStringLiteral("  ")}},
                                                    QStringLiteral("unit"), ProductUnitType::unit);
  EXPECT_EQ(ids(builtIn), QStringList({"kg", "liter", "meter", "service", "unit"}));
  EXPECT_FALSE(builtIn[3].isStockTrackedByDefault);
  EXPECT_TRUE(builtIn[0].isStockTrackedByDefault);

  forEachCase<std::pair<QString, QString>>(
      {{" e8f5e9 ", "#E8F5E9"}, {"#fce4ec", "#FCE4EC"}, {"", ""}, {"  ", ""}},
      [](const auto& c) { EXPECT_EQ(stockNormalizeHexColor(c.first), c.second); });
  // Exactly six hex digits, with at most one "#" in front and blanks around it allowed.
  forEachCase<std::pair<QString, bool>>(
      {{"e8f5e9", true},
       {" #E8F5E9 ", true},
       {"##E8F5E9", false},
       {"e8f5e", false},
       {"e8f5eg", false},
       {"e8f5e90", false}},
      [](const auto& c) { EXPECT_EQ(stockIsValidHexColor(c.first), c.second); });

  // Five years back and ten years ahead of the given year, both on 1 January: 2026 gives 2021 and
  // 2036. The last year is thus offered with its first day only.
  const auto [first, last] = productEditorExpiryRange(2026);
  EXPECT_EQ(first, QDate(2021, 1, 1));
  EXPECT_EQ(last, QDate(2036, 1, 1));
}

TEST_F(StockDetailScreens, EditorChecksEveryFieldAndListsTheMessagesInOrder) {
  const std::vector<Category> categories{
      {.id = QStringLiteral("general"), .name = QStringLiteral("General")}};
  // Each case changes a copy of these values, so they must pass on their own; otherwise an error
  // from another field would mix with the expected one. The name has blanks around it to show the
  // trimming later.
  const ProductEditorValues valid{.name = QStringLiteral(" Ring "),
                                  .category = QStringLiteral("general"),
                                  .unitPrice = QStringLiteral("12.5"),
                                  .costPrice = QStringLiteral("0"),
                                  .stock = QStringLiteral("3"),
                                  .reorder = QStringLiteral("0"),
                                  .unitTypeName = QStringLiteral("unit")};
  struct Case {
    std::function<void(ProductEditorValues&)> edit;
    ProductEditorErrors errors;
  };
  const auto err = [](const char* key, const char* message) {
    return std::pair(QString::fromLatin1(key), QString::fromLatin1(message));
  };
  forEachCase<Case>(
      {{[](auto& v) { v.unitPrice = ""; },
        {err("unitPrice", "Sale price is required and cannot be blank.")}},
       {[](auto& v) { v.unitPrice = "abc"; }, {err("unitPrice", "Sale price must be a number.")}},
       {[](auto& v) { v.unitPrice = "NaN"; }, {err("unitPrice", "Sale price must be a number.")}},
       {[](auto& v) { v.unitPrice = "Infinity"; },
        {err("unitPrice", "Sale price must be a number.")}},
       {[](auto& v) { v.unitPrice = "1e400"; }, {err("unitPrice", "Sale price must be a number.")}},
       {[](auto& v) { v.unitPrice = "١٢"; }, {err("unitPrice", "Sale price must be a number.")}},
       {[](auto& v) { v.unitPrice = "-1"; }, {err("unitPrice", "Sale price cannot be negative.")}},
       {[](auto& v) { v.costPrice = " "; },
        {err("costPrice", "Cost value is required and cannot be blank.")}},
       {[](auto& v) { v.stock = "2.5"; },
        {err("stock", "Opening quantity must be a whole number.")}},
       {[](auto& v) { v.stock = "2.0"; },
        {err("stock", "Opening quantity must be a whole number.")}},
       {[](auto& v) { v.stock = "-3"; }, {err("stock", "Opening quantity cannot be negative.")}},
       {[](auto& v) { v.reorder = "x"; },
        {err("reorder", "Low stock alert level must be a whole number.")}},
       {[](auto& v) { v.expiryDate = "tomorrow"; },
        {err("expiryDate", "Expiry date must use YYYY-MM-DD or be blank.")}},
       {[](auto& v) { v.expiryDate = "2026-02-30"; },
        {err("expiryDate", "Expiry date must use YYYY-MM-DD or be blank.")}},
       {[](auto& v) { v.posColor = "e8f5e"; },
        {err("posColor", "Use a safe hex color like #E8F5E9 or leave blank.")}},
       {[](auto& v) { v.posColor = "e8f5eg"; },
        {err("posColor", "Use a safe hex color like #E8F5E9 or leave blank.")}},
       {[](auto& v) { v.category = " "; },
        {err("category", "Category is required. Add a category before saving products.")}},
       {[](auto& v) {
          v.name = " ";
          v.unitPrice = "";
        },
        {err("unitPrice", "Sale price is required and cannot be blank."),
         err("name", "Product name is required before a product can be saved.")}}},
      [&](const Case& c) {
        ProductEditorValues values = valid;
        c.edit(values);
        const ProductEditorCheck check = checkProductEditor(values, categories);
        EXPECT_FALSE(check.draft.has_value());
        EXPECT_EQ(check.errors, c.errors);
      });
  EXPECT_EQ(checkProductEditor(valid, {}).errors,
            ProductEditorErrors({err("category",
                                     "No categories are available. Add a category in "
                                     "the Category view first.")}));
  // The first error whose field can take the focus decides. A category error is passed over, and
  // if it is the only one the key is empty and no field is to be focused.
  EXPECT_EQ(productEditorFocusKey({err("unitPrice", "a"), err("name", "b")}), "unitPrice");
  EXPECT_EQ(productEditorFocusKey({err("category", "a"), err("name", "b")}), "name");
  EXPECT_EQ(productEditorFocusKey({err("category", "a")}), "");

  // The draft: trimmed texts, absent blanks, a service never tracked.
  ProductEditorValues service = valid;
  service.sku = "  ";
  service.barcode = " 600 ";
  service.posColor = "e8f5e9";
  service.expiryDate = "2026-05-01";
  service.unitType = ProductUnitType::service;
  service.unitTypeName = "service";
  const ProductEditorCheck check = checkProductEditor(service, categories);
  ASSERT_TRUE(check.draft.has_value());
  // Blank optional texts differ in the draft: the SKU becomes an empty string, whereas a blank
  // image becomes an absent value.
  EXPECT_EQ(check.draft->sku, "");
  EXPECT_EQ(check.draft->name, "Ring");
  EXPECT_EQ(check.draft->barcode, QStringLiteral("600"));
  EXPECT_EQ(check.draft->imageUrl, std::nullopt);
  EXPECT_EQ(check.draft->posColor, QStringLiteral("#E8F5E9"));
  EXPECT_EQ(check.draft->unitPrice, 12.5);
  EXPECT_FALSE(check.draft->isStockTracked);
  EXPECT_EQ(check.draft->expiryDate, UtcDateTime::tryParse(QStringLiteral("2026-05-01")));
}

TEST_F(StockDetailScreens, NewItemByKeysFocusesTheFirstErrorAndSavesOnTheScannersEnter) {
  openHost();
  ScriptedFilePrompts prompts;
  std::optional<ProductEditorDraft> result;
  bool closed = false;
  // The coroutine runs up to the open dialog and suspends there, so the test goes on at once. The
  // result and the flag are locals captured by reference and are written when the dialog closes.
  startGuardedAction(host.get(), [&]() -> QCoro::Task<> {
    result = co_await showProductEditorDialog(host.get(), std::nullopt, controller->categories(),
                                              controller->unitTypes());
    closed = true;
  });
  auto* dialog = openDialog<ProductEditorDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Add stock item");
  EXPECT_EQ(dialog->focusWidget(), dialog->field(QStringLiteral("name")));
  EXPECT_EQ(dialog->categoryField()->currentData().toString(), "general");
  EXPECT_EQ(dialog->unitTypeField()->currentData().toString(), "unit");
  EXPECT_EQ(dialog->content()->objectName(), "stock_product_editor_compact_dialog");
  EXPECT_EQ(dialog->imageCaption(), "No image selected. You can save without an image.");
  // isHidden asks whether this button was hidden itself; isVisible would also be false if just a
  // parent were hidden.
  EXPECT_TRUE(dialog->clearImageButton()->isHidden());
  for (const QSize& size : wideAndSmallScreenSizes()) {
    host->resize(size);
    settle(4);
    shotWithDialog(dialog, QStringLiteral("product_editor_new_%1.png").arg(sizeText(size)));
  }

  // Saving blank: the price message first, the focus on the price.
  press(dialog, Qt::Key_Return);
  EXPECT_FALSE(closed);
  EXPECT_EQ(dialog->focusWidget(), dialog->field(QStringLiteral("unitPrice")));
  EXPECT_EQ(dialog->fieldError(QStringLiteral("unitPrice")),
            "Sale price is required and cannot be blank.");
  EXPECT_EQ(dialog->validationSummaryText(),
            "Sale price is required and cannot be blank.\n"
            "Opening quantity is required and cannot be blank.\n"
            "Product name is required before a product can be saved.");
  for (const QSize& size : wideAndSmallScreenSizes()) {
    host->resize(size);
    settle(4);
    shotWithDialog(dialog, QStringLiteral("product_editor_errors_%1.png").arg(sizeText(size)));
  }
  // The foot of the form: switches, dates and the summary.
  QScrollBar* bar = dialog->content()->scrollArea()->verticalScrollBar();
  // The scroll position is put back after the pictures, so the steps that follow meet the form as
  // the failed save left it.
  const int keptAt = bar->value();
  bar->setValue(bar->maximum() * 2 / 3);
  shotWithDialog(
      dialog, QStringLiteral("product_editor_errors_colours_%1.png").arg(sizeText(host->size())));
  bar->setValue(bar->maximum());
  shotWithDialog(dialog,
                 QStringLiteral("product_editor_errors_foot_%1.png").arg(sizeText(host->size())));
  bar->setValue(keptAt);
  // Typing removes only that field's message.
  QTest::keyClicks(dialog->focusWidget(), QStringLiteral("45"));
  EXPECT_EQ(dialog->fieldError(QStringLiteral("unitPrice")), "");
  EXPECT_EQ(dialog->fieldError(QStringLiteral("name")),
            "Product name is required before a product can be saved.");
  EXPECT_EQ(dialog->errors().size(), 2);

  dialog->field(QStringLiteral("name"))->setFocus();
  QTest::keyClicks(dialog->focusWidget(), QStringLiteral("Bracelet"));
  dialog->field(QStringLiteral("stock"))->setFocus();
  QTest::keyClicks(dialog->focusWidget(), QStringLiteral("7"));
  EXPECT_EQ(dialog->validationSummaryText(), "");
  EXPECT_TRUE(dialog->validationSummary()->isHidden());

  // Enter in the colour field keeps the dialog open; a preset chip fills it.
  dialog->field(QStringLiteral("posColor"))->setFocus();
  QTest::keyClicks(dialog->focusWidget(), QStringLiteral("e8f5e9"));
  // The chip is checked by comparing it with the typed text. Without "#" there is no match; with "
  // #" typed at the start, the text matches after trimming and regardless of case.
  EXPECT_FALSE(dialog->colorChip(QStringLiteral("#E8F5E9"))->isChecked());
  QTest::keyClick(dialog->focusWidget(), Qt::Key_Home);
  QTest::keyClicks(dialog->focusWidget(), QStringLiteral(" #"));
  EXPECT_TRUE(dialog->colorChip(QStringLiteral("#E8F5E9"))->isChecked());
  // Enter in this field must not save, unlike Enter in the name or the scan code.
  press(dialog, Qt::Key_Return);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(dialog->isVisible());

  // Measure type "service": stock tracking off and locked.
  // (kg, liter, meter, service, unit: one up from "unit").
  dialog->unitTypeField()->setFocus();
  // The types are sorted, so "service" is right above "unit". Choosing it switches the tracking
  // off and disables the switch, so the user cannot turn it on for a service.
  QTest::keyClick(dialog->unitTypeField(), Qt::Key_Up);
  settle(4);
  EXPECT_EQ(dialog->unitTypeField()->currentData().toString(), "service");
  EXPECT_FALSE(dialog->stockTrackedSwitch()->isOn());
  EXPECT_FALSE(dialog->stockTrackedSwitch()->isEnabled());
  EXPECT_EQ(dialog->stockTrackedSwitch()->subtitle(), "Services are sold without stock deduction.");

  // A picked image shows; the scan code's Enter saves.
  const QString photo = writeImage(QStringLiteral("bracelet.png"));
  // The answer must be set before the click, because the click asks for a file right away. The
  // blanks around the path check that the dialog trims what it is given.
  prompts.answerOpen(QStringLiteral("  ") + photo + QStringLiteral(" "));
  click(dialog->pickImageButton());
  EXPECT_EQ(dialog->field(QStringLiteral("image"))->text(), photo);
  EXPECT_TRUE(dialog->previewShowsImage());
  EXPECT_EQ(dialog->imageCaption(), "Photo will appear on item cards and stock rows.");
  EXPECT_FALSE(dialog->clearImageButton()->isHidden());
  ASSERT_EQ(prompts.openRequests().size(), 1);
  EXPECT_TRUE(prompts.openRequests().front().extensions.contains(QStringLiteral("png")));

  dialog->field(QStringLiteral("barcode"))->setFocus();
  QTest::keyClicks(dialog->focusWidget(), QStringLiteral("600777"));
  // A scanner types the digits and then sends Enter, which here ends the whole form. The draft may
  // be read only after the closing, hence the two assertions first.
  press(dialog, Qt::Key_Return);
  settle(4);
  ASSERT_TRUE(closed);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->name, "Bracelet");
  EXPECT_EQ(result->categoryId, "general");
  EXPECT_EQ(result->unitPrice, 45);
  EXPECT_EQ(result->stockOnHand, 7);
  // The cost was never typed, so this is the preset value carried through to the draft.
  EXPECT_EQ(result->costPrice, 0);
  EXPECT_EQ(result->barcode, QStringLiteral("600777"));
  EXPECT_EQ(result->imageUrl, photo);
  EXPECT_EQ(result->posColor, QStringLiteral("#E8F5E9"));
  EXPECT_EQ(result->unitType, ProductUnitType::service);
  EXPECT_EQ(result->unitTypeName, "service");
  EXPECT_FALSE(result->isStockTracked);
  EXPECT_TRUE(result->isAvailable);
  EXPECT_FALSE(result->isFavorite);
}

TEST_F(StockDetailScreens, EditingAProductThroughThePanelShowsItsValuesAndSavesTheChange) {
  LocalZone zone("<+02>-2");
  const QString photo = writeImage(QStringLiteral("ring.png"));
  const Product ring = addProduct(QStringLiteral("Gold-plated ring"), 5, [&](auto& input) {
    input.imageUrl = photo;
    input.posColor = QStringLiteral("#FFF8E1");
    input.expiryDate = UtcDateTime::tryParse(QStringLiteral("2026-06-30"));
  });
  // The product keeps its path although the file is gone. The editor must show that path in the
  // field while the preview and the caption act as if there were no image.
  ASSERT_TRUE(QFile::remove(photo));  // the picture went missing since
  openHost();
  host->select(ring.id);
  settle(4);
  // Escape and Cancel give nothing.
  for (const bool byEscape : {true, false}) {
    click(panel().editButton());
    auto* closing = openDialog<ProductEditorDialog>();
    ASSERT_NE(closing, nullptr);
    if (byEscape) {
      press(closing, Qt::Key_Escape);
    } else {
      click(closing->cancelButton());
    }
    settle(4);
    EXPECT_EQ(host->findChild<ProductEditorDialog*>(), nullptr);
  }
  EXPECT_EQ(host->closedDialogs, 2);
  EXPECT_EQ(host->lastEdit, std::nullopt);

  click(panel().editButton());
  auto* dialog = openDialog<ProductEditorDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Edit stock item");
  const ProductEditorValues shown = dialog->values();
  // Prices are shown with at least one decimal, quantities without: 12 becomes "12.0" and 5 stays
  // "5".
  EXPECT_EQ(shown.unitPrice, "12.0");
  EXPECT_EQ(shown.costPrice, "9.0");
  EXPECT_EQ(shown.stock, "5");
  EXPECT_EQ(shown.reorder, "2");
  EXPECT_EQ(shown.expiryDate, "2026-06-30");
  EXPECT_EQ(shown.image, photo);
  EXPECT_FALSE(dialog->previewShowsImage());
  EXPECT_EQ(dialog->imageCaption(), "No image selected. You can save without an image.");
  EXPECT_TRUE(dialog->colorChip(QStringLiteral("#FFF8E1"))->isChecked());

  // The calendar offers 1 January 2021 to 1 January 2036, on the typed day.
  click(dialog->expiryPickerButton());
  auto* picker = host->findChild<DatePickerDialog*>();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2021, 1, 1));
  EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2036, 1, 1));
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 6, 30));
  shotWithDialog(picker, QStringLiteral("date_picker_dialog_1366x768.png"));
  // Right moves the calendar one day on, from 30 June to 1 July, so the text written back also
  // crosses a month's end.
  QTest::keyClick(picker->focusWidget() != nullptr ? picker->focusWidget() : picker->calendar(),
                  Qt::Key_Right);
  click(picker->selectButton());
  EXPECT_EQ(dialog->field(QStringLiteral("expiryDate"))->text(), "2026-07-01");

  // Removing the image, a new name, Enter in the name: the page saves it.
  click(dialog->clearImageButton());
  EXPECT_EQ(dialog->field(QStringLiteral("image"))->text(), "");
  dialog->field(QStringLiteral("name"))->setFocus();
  // Without selecting the old name, the typed letters would be added to it instead of replacing
  // it.
  dialog->field(QStringLiteral("name"))->selectAll();
  QTest::keyClicks(dialog->focusWidget(), QStringLiteral("Gold ring"));
  press(dialog, Qt::Key_Return);
  settle(4);
  ASSERT_TRUE(host->lastEdit.has_value());
  EXPECT_EQ(host->lastEdit->name, "Gold ring");
  EXPECT_EQ(host->lastEdit->imageUrl, std::nullopt);
  EXPECT_EQ(host->lastEdit->unitPrice, 12);
  EXPECT_EQ(panel().headerTexts().front(), "Gold ring");
  // A picked date is stored as the start of that day in local time, so the panel shows 00:00 in
  // the zone set above.
  EXPECT_EQ(panel().gridTexts()[3].second, "01/07 00:00");
}

// Where the clocks jump from 24:00 to 01:00 a day has no local midnight: the
// editor still reads its typed expiry, the calendar opens on it, picking it
// writes it back and the saved product expires on that day.
TEST_F(StockDetailScreens, AnExpiryOnADayWithoutLocalMidnightIsPickedAndSaved) {
  struct Case {
    const char* place;
    // In these rules M11.1.0/0 means the first Sunday of November at 0:00 and M3.5.0/0 the last
    // Sunday of March at 0:00. In 2026 they are 1 November and 29 March, the two days used, on
    // which the clock goes straight to 01:00.
    const char* tz;  // the zone's rule, so no zone database is needed
    QString day;
  };
  const std::vector<Case> cases{
      {"Sao Paulo", "<-03>3<-02>,M11.1.0/0,M2.3.0/0", "2026-11-01"},
      {"Beirut", "EET-2EEST,M3.5.0/0,M10.5.0/0", "2026-03-29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    // The zone lasts for one round of the loop and must be set before the product is saved and the
    // host is opened, as dates are read and printed in local time.
    const LocalZone zone(c.tz);
    const Product tea = addProduct(QStringLiteral("Tea ") + QString::fromLatin1(c.place), 4);
    openHost();
    host->select(tea.id);
    settle(4);
    click(panel().editButton());
    auto* dialog = openDialog<ProductEditorDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field(QStringLiteral("expiryDate"))->setText(c.day);

    click(dialog->expiryPickerButton());
    auto* picker = host->findChild<DatePickerDialog*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate::fromString(c.day, Qt::ISODate));
    // The day is selected as it stands, so the text must come back unchanged. A conversion by way
    // of midnight could slip to the day before.
    click(picker->selectButton());
    EXPECT_EQ(dialog->field(QStringLiteral("expiryDate"))->text(), c.day);

    dialog->field(QStringLiteral("name"))->setFocus();
    press(dialog, Qt::Key_Return);
    settle(4);
    ASSERT_TRUE(host->lastEdit.has_value());
    ASSERT_TRUE(host->lastEdit->expiryDate.has_value());
    // Converting the saved instant back to a local date must give the typed day; the hour is left
    // open, since 00:00 does not exist on it.
    EXPECT_EQ(velmorantLocalDateText(*host->lastEdit->expiryDate), c.day);
    std::optional<UtcDateTime> saved;
    for (const Product& product : controller->products()) {
      if (product.id == tea.id) saved = product.expiryDate;
    }
    EXPECT_EQ(saved, host->lastEdit->expiryDate);
    // A fresh host for each zone also starts with an empty lastEdit, so the second round cannot
    // pass on the first round's draft. It is closed while this round's zone is still set.
    host.reset();
  }
}

TEST_F(StockDetailScreens, EditorKeepsAnUnknownCategoryAndShowsTheEmptyNoteWithoutCategories) {
  // The product is put into the store with a category the controller does not list. The unit name
  // is then changed on the local copy alone, which is enough because the dialog takes the product
  // as an argument.
  Product old = storeProduct(*controller, QStringLiteral("old"), QStringLiteral("retired"));
  old.customUnitTypeName = QStringLiteral("crate");
  ProductEditorDialog edit(old, controller->categories(), controller->unitTypes());
  EXPECT_EQ(edit.categoryField()->itemData(0).toString(), "retired");
  EXPECT_EQ(edit.categoryField()->currentData().toString(), "retired");
  EXPECT_NE(edit.unitTypeField()->findData(QStringLiteral("crate")), -1);
  EXPECT_EQ(edit.unitTypeField()->currentData().toString(), "crate");
  // This dialog is not shown, so save() is called directly. Saving without a change must return
  // the unknown category and the custom unit as they were, or opening an old product would quietly
  // alter it.
  edit.save();
  ASSERT_TRUE(edit.draft().has_value());
  EXPECT_EQ(edit.draft()->categoryId, "retired");
  EXPECT_EQ(edit.draft()->unitTypeName, "crate");

  ProductEditorDialog fresh(std::nullopt, {}, {});
  // The dialog is never shown, so isVisible would be false for every widget in it; isHidden tells
  // that the field itself was hidden.
  EXPECT_TRUE(fresh.categoryField()->isHidden());
  EXPECT_EQ(fresh.emptyCategoryText(),
            "No product categories are saved yet. Add one in the Category view before creating "
            "products.");
  EXPECT_EQ(fresh.unitTypeField()->count(), 5);
  // The other fields are filled in correctly, so the missing category is the sole reason for the
  // refusal. The note then changes from the hint to the error.
  fresh.field(QStringLiteral("name"))->setText(QStringLiteral("Tea"));
  fresh.field(QStringLiteral("unitPrice"))->setText(QStringLiteral("3"));
  fresh.field(QStringLiteral("stock"))->setText(QStringLiteral("1"));
  fresh.save();
  EXPECT_FALSE(fresh.draft().has_value());
  EXPECT_EQ(fresh.emptyCategoryText(),
            "No categories are available. Add a category in the Category view first.");
}

}  // namespace
}  // namespace velmorant
