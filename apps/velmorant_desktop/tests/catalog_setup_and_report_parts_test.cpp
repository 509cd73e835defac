// The categories and unit types page on its route of the real shell, over a
// shop set up by its owner, driven by keys and clicks on the real
// controller; and the owner report parts that change with their width.

#include "features/stock/category_management_page.h"

#include "design_system/components/search_input.h"
#include "design_system/components/section_card.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/reports/owner_report_components.h"
#include "dialog_screenshot.h"
#include "shell_window_fixture.h"

#include "support/network_printer_peers.h"
#include "support/screenshot_dir.h"
#include "support/table_cases.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::processEventsUntil;
using testing::settle;
using testing::waitForTask;

// ---- Rules of the catalogue page ---------------------------------------------------

TEST(CatalogSetupRulesTest, KeyPartsAccentsAndTheSearchRule) {
  // The cases pin the key rule: letters go to lower case, a run of other characters becomes one
  // underscore, and none is left at either end. The accented letter counts as a separator, so in
  // the third case it merges with the space after it and gives caf_latte. Text without a usable
  // character falls back to "entry", so a key built from it still has a name part.
  forEachCase<std::pair<QString, QString>>(
      {{"Products using lists", "products_using_lists"},
       {"  Soft -- Drinks! ", "soft_drinks"},
       {QStringLiteral("Caf\u00e9 Latte"), "caf_latte"},
       {"!!", "entry"},
       {"", "entry"}},
      [](const auto& c) { EXPECT_EQ(catalogKeyPart(c.first), c.second); });

  // The position plus every code unit of the id, modulo 6.
  struct AccentCase {
    // The id goes in, not the name shown to the user, so renaming an entry does not by itself
    // change its colour.
    QString id;
    int position;
    QRgb accent;
  };
  // One letter and a position can reach the same colour by different sums: "a" at position 5 gives
  // 97 + 5 = 102, and 102 % 6 = 0, the same slot as the empty id at position 0. "a" at position 1
  // gives 98 % 6 = 2.
  forEachCase<AccentCase>({{"", 0, 0xFF2E9F68},
                           {"a", 0, 0xFF1F7A8C},  // 97 % 6 = 1
                           {"a", 1, 0xFFB7791F},
                           {"a", 5, 0xFF2E9F68},
                           {"ab", 0, 0xFFD1495B}},  // 195 % 6 = 3
                          [](const AccentCase& c) {
                            EXPECT_EQ(catalogAccent(c.id, c.position), c.accent) << c.id.toStdString();
                          });

  // The second entry has an id and a name with no word in common, as after a rename, so a hit on
  // "soft" can only come from the id.
  const std::vector<Category> categories{{.id = "general", .name = "General"},
                                         {.id = "soft_drinks", .name = "Minerals"},
                                         {.id = "bakery", .name = "Bread and cakes"}};
  struct SearchCase {
    QString query;
    QStringList names;
  };
  // The query is trimmed and compared without regard to case, against the id as well as the name.
  // A query of blanks trims to nothing and keeps the whole list, in its given order. "e" shows
  // that a match anywhere in the text is enough: General, Minerals and Bread all contain it.
  forEachCase<SearchCase>({{"soft", {"Minerals"}},
                           {"SOFT", {"Minerals"}},
                           {"  ", {"General", "Minerals", "Bread and cakes"}},
                           {" cakes ", {"Bread and cakes"}},
                           {"e", {"General", "Minerals", "Bread and cakes"}},
                           {"zzz", {}}},
                          [&](const SearchCase& c) {
                            QStringList names;
                            for (const Category& category :
                                 visibleCatalogCategories(categories, c.query)) {
                              names << category.name;
                            }
                            EXPECT_EQ(names, c.names) << c.query.toStdString();
                          });
  // Only the id decides, and its case counts. An entry with the id "crate" is not built in
  // although its name is "kg", and the id "KG" is not the built-in "kg". That is why a built-in
  // unit type can be renamed and remain built in.
  EXPECT_TRUE(isBuiltInCatalogUnitType({.id = "kg", .name = "Kilogram"}));
  EXPECT_FALSE(isBuiltInCatalogUnitType({.id = "crate", .name = "kg"}));
  EXPECT_FALSE(isBuiltInCatalogUnitType({.id = "KG", .name = "KG"}));
}

// Checks both sides of each switch width. The box inside a part carries the key of the form it
// currently shows, so finding the box by that key proves which form is in use.
TEST(CatalogSetupRulesTest, TilesAndPillsSwitchAtTheirWidthsWithTheirKeys) {
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
    // The first width at which the wide form is used; one pixel less still gives the narrow form.
    // For the register tile that means stacked at 419 and in a row at 420.
    int threshold;
    QString wideKey;
    QString narrowKey;
  };
  forEachCase<Case>(
      {{"register tile",
        [] {
          return new RegisterTile({.icon = "category",
                                   .title = "Soft drinks",
                                   .subtitle = "2 product(s) assigned",
                                   .accent = catalogAccent("soft_drinks", 0),
                                   .editEnabled = true,
                                   .deleteEnabled = false,
                                   .deleteTooltip = "Move products before deleting"},
                                  [] {}, [] {});
        },
        420, "catalog_register_tile_soft_drinks_split_row",
        "catalog_register_tile_soft_drinks_compact_stack"},
       {"summary pill",
        [] { return new CatalogSummaryPill("inventory", "Products using lists", 0xFFB7791F); },
        180, "catalog_summary_pill_products_using_lists_split_row",
        "catalog_summary_pill_products_using_lists_compact_stack"}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        // The part has no parent, so the unique_ptr is what destroys it at the end of the case.
        std::unique_ptr<QWidget> part(c.make());
        part->resize(c.threshold - 1, 120);
        part->show();
        // The resize reaches the layout through the event loop. Without this pass the box could
        // still carry the key of an earlier width.
        QApplication::processEvents();
        EXPECT_NE(part->findChild<BreakpointBox*>(c.narrowKey), nullptr);
        part->resize(c.threshold, 120);
        QApplication::processEvents();
        EXPECT_NE(part->findChild<BreakpointBox*>(c.wideKey), nullptr);
      });
  // Leaves out the enabled flags and the id-based fields on purpose of the case: without
  // editEnabled the edit button is disabled, its tooltip is still "Edit", and the delete tooltip
  // is the text passed in. The key part comes from the title, so "Crate" gives crate.
  RegisterTile tile({.title = "Crate", .deleteTooltip = "Delete unit type"}, [] {}, [] {});
  EXPECT_EQ(tile.actions()->objectName(), QStringLiteral("catalog_register_tile_crate_actions_wrap"));
  EXPECT_FALSE(tile.editButton()->isEnabled());
  EXPECT_EQ(tile.editButton()->toolTip(), QStringLiteral("Edit"));
  EXPECT_EQ(tile.deleteButton()->toolTip(), QStringLiteral("Delete unit type"));
}

// ---- The page in the shell ----------------------------------------------------------

class CategoryManagementPageTest : public testing::ShellWindowTest {
 protected:
  // Brings a test to the catalogue page with a signed-in user and the keys on the tab bar. The
  // order matters: the shop must exist before the window opens on it, and the PIN must be accepted
  // before the route is opened. It returns void because the ASSERT macros leave a function without
  // a value. Passing kCashierPin gives the same page for a user who may not manage products.
  void openCatalog(const QString& pin = kOwnerPin) {
    setUpShop(freshTerminal());
    openWindow(freshTerminal());
    controller().updateStockAlertSettings(false, 30);
    ASSERT_TRUE(controller().authenticateByPin(pin)) << controller().statusMessage().toStdString();
    settle();
    page->openRoute(VelmorantShellRoute::hiddenCatalogUtility);
    settle();
    ASSERT_EQ(page->currentScreenKey(), QStringLiteral("categories_page"));
    // The cast gives null if the shell shows some other screen type, so the key check above and
    // the null check below together confirm both the route and the class.
    catalog = qobject_cast<CategoryManagementPage*>(page->currentScreen());
    ASSERT_NE(catalog, nullptr);
    // Qt reports a focus widget only for the active window, so the shell is made active before the
    // tab bar takes the focus. The key shortcuts in the tests are then sent from a widget inside
    // the page.
    QApplication::setActiveWindow(window.get());
    catalog->tabBar()->setFocus();
    settle();
  }

  // Finds a dialog by its type among the children of the shell window and runs the event loop
  // until it is visible. Callers check the result for null before using it. Only one dialog of a
  // given type should be open at a time, as findChild returns a single match.
  template <typename Dialog>
  Dialog* waitForDialog() {
    Dialog* found = nullptr;
    processEventsUntil([&] {
      found = window->findChild<Dialog*>();
      return found != nullptr && found->isVisible();
    });
    if (found != nullptr) {
      // Making the dialog active lets its own choice of first focus take effect, which the tests
      // then read through QApplication::focusWidget().
      QApplication::setActiveWindow(found);
      settle();
    }
    return found;
  }

  // Called after a dialog has closed. The first settle lets the closing finish, then the shell
  // becomes the active window again, and the second settle lets the focus return to the page
  // before a test looks at it.
  void backToWindow() {
    settle();
    QApplication::setActiveWindow(window.get());
    settle();
  }

  // Looked up through the window on each call, so no test holds a pointer to the bar between
  // steps.
  MessageBar* bar() const { return MessageBar::of(window.get()); }

  // Runs the event loop until the page's action has shown its message.
  QString awaitMessage() {
    // Both conditions are needed: a message from an earlier step may still be on the bar while the
    // controller is working on the new one. If no message is showing after the wait, the result is
    // an empty string, which fails the comparison in the calling test.
    processEventsUntil([&] { return bar()->isShowing() && !controller().busy(); });
    settle();
    return bar()->isShowing() ? bar()->text() : QString();
  }

  // Returns the first tile whose title matches exactly, or null. The tests look a tile up again
  // after the catalogue has changed instead of keeping the old pointer, since the page may have
  // built new tiles.
  static RegisterTile* tileTitled(const QList<RegisterTile*>& tiles, const QString& title) {
    for (RegisterTile* tile : tiles) {
      if (tile->data().title == title) return tile;
    }
    return nullptr;
  }

  // Keeps the order on screen, so comparing two results checks the order as well as the content,
  // and indexOf on the result gives the position used for the accent.
  static QStringList titlesOf(const QList<RegisterTile*>& tiles) {
    QStringList titles;
    for (const RegisterTile* tile : tiles) titles << tile->data().title;
    return titles;
  }

  // Reads the controller's list, not the tiles, so it tells what was stored whatever the page
  // shows. The result is a copy and stays valid when the controller's list changes later.
  std::optional<Category> categoryNamed(const QString& name) const {
    for (const Category& category : controller().categories()) {
      if (category.name == name) return category;
    }
    return std::nullopt;
  }

  // Searches by id because the tests rename unit types: "service" is still found after its name
  // has become "Labour".
  std::optional<UnitType> unitTypeWithId(const QString& id) const {
    for (const UnitType& unitType : controller().unitTypes()) {
      if (unitType.id == id) return unitType;
    }
    return std::nullopt;
  }

  // Types `text` into the open name dialog's field and presses Enter.
  void typeName(CatalogNameDialog* dialog, const QString& text) {
    // Selecting and deleting first means the text replaces what the field holds, such as the old
    // name in an edit dialog or the blanks left by a refused save. Deleting by key also sends the
    // field through the same path as a user's typing.
    dialog->field()->selectAll();
    QTest::keyClick(dialog->field(), Qt::Key_Delete);
    QTest::keyClicks(dialog->field(), text);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
  }

  void shotAt(const QString& name, int width, int height) {
    // Settling after the resize lets the layout reach the new size before the picture is taken.
    // The size is part of the file name, for example categories_page_read_only_1024x700.png.
    window->resize(width, height);
    settle();
    shot(QStringLiteral("categories_page_%1_%2x%3.png").arg(name).arg(width).arg(height));
  }

  // A plain pointer to the page the shell is showing; this class does not delete it. openCatalog
  // sets it, and a test that signs out and opens the route again must fetch it anew.
  CategoryManagementPage* catalog = nullptr;
};

// Follows one category through its whole life: added as Snacks, renamed to Snack foods, deleted.
// Between these steps come the ways that must change nothing: a blank name, Cancel, a name the
// controller refuses, and Escape in the delete dialog.
TEST_F(CategoryManagementPageTest, AManagerAddsRenamesAndDeletesACategoryByKeysAndClicks) {
  openCatalog();
  ASSERT_TRUE(catalog->addButton()->isVisible());
  EXPECT_FALSE(catalog->readOnlyBadge()->isVisible());
  EXPECT_EQ(catalog->addButton()->text(), QStringLiteral("Add category"));
  // Taken before anything is added. The last check compares against it, so the test ends only with
  // the same categories in the same order.
  const QStringList before = titlesOf(catalog->categoryTiles());

  // Ctrl+N opens the name dialog; only blanks keep it open with the message.
  QTest::keyClick(catalog->tabBar(), Qt::Key_N, Qt::ControlModifier);
  CatalogNameDialog* dialog = waitForDialog<CatalogNameDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add category"));
  EXPECT_EQ(dialog->field()->label(), QStringLiteral("Category name"));
  EXPECT_EQ(dialog->field()->hint(), QStringLiteral("Groceries, Drinks, Services"));
  // The field has the focus as soon as the dialog opens, so a user who pressed Ctrl+N can type at
  // once.
  EXPECT_EQ(QApplication::focusWidget(), dialog->field());
  // Three blanks are not an empty field, so this shows that the dialog trims before it decides
  // whether a name was given.
  QTest::keyClicks(dialog->field(), QStringLiteral("   "));
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->errorLine()->isVisible());
  EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Category name is required."));
  testing::saveShotWithDialog(window.get(), dialog,
                              QStringLiteral("categories_page_name_dialog_required.png"));

  // A saved name is trimmed; the controller's words come back.
  typeName(dialog, QStringLiteral("  Snacks  "));
  EXPECT_EQ(awaitMessage(), QStringLiteral("Category added: Snacks"));
  backToWindow();
  ASSERT_TRUE(categoryNamed(QStringLiteral("Snacks")).has_value());
  // The id of a new category is derived from its name, here by lowering the case. From then on
  // products refer to this id.
  EXPECT_EQ(categoryNamed(QStringLiteral("Snacks"))->id, QStringLiteral("snacks"));
  RegisterTile* snacks = tileTitled(catalog->categoryTiles(), QStringLiteral("Snacks"));
  ASSERT_NE(snacks, nullptr);
  EXPECT_EQ(snacks->data().subtitle, QStringLiteral("0 product(s) assigned"));
  EXPECT_EQ(snacks->deleteButton()->toolTip(), QStringLiteral("Delete category"));
  // The strip counts all categories, so the one added raises the number seen at the start by
  // exactly one.
  EXPECT_EQ(catalog->summaryStrip()->counts().categories, before.size() + 1);

  // Cancel in the name dialog changes nothing and says nothing.
  bar()->dismiss();
  QTest::mouseClick(snacks->editButton(), Qt::LeftButton);
  dialog = waitForDialog<CatalogNameDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit category"));
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("Snacks"));
  // The extra text makes the field differ from the stored name. Without it, a Cancel that saved
  // anyway would leave the same name and go unnoticed.
  QTest::keyClicks(dialog->field(), QStringLiteral(" and more"));
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  backToWindow();
  EXPECT_FALSE(bar()->isShowing());
  EXPECT_TRUE(categoryNamed(QStringLiteral("Snacks")).has_value());

  // A rename keeps the id.
  snacks = tileTitled(catalog->categoryTiles(), QStringLiteral("Snacks"));
  QTest::mouseClick(snacks->editButton(), Qt::LeftButton);
  dialog = waitForDialog<CatalogNameDialog>();
  ASSERT_NE(dialog, nullptr);
  typeName(dialog, QStringLiteral("Snack foods"));
  EXPECT_EQ(awaitMessage(), QStringLiteral("Category updated: Snack foods"));
  backToWindow();
  ASSERT_TRUE(categoryNamed(QStringLiteral("Snack foods")).has_value());
  EXPECT_EQ(categoryNamed(QStringLiteral("Snack foods"))->id, QStringLiteral("snacks"));
  RegisterTile* renamedTile = tileTitled(catalog->categoryTiles(), QStringLiteral("Snack foods"));
  ASSERT_NE(renamedTile, nullptr);
  // Checked on a tile fetched after the save, so the focus must be on the edit button of the row
  // as it now stands, with its new title, and not merely somewhere on the page.
  EXPECT_EQ(QApplication::focusWidget(), renamedTile->editButton())
      << "the keys are back on the row the dialog was opened from";
  shot(QStringLiteral("categories_page_row_focus_1024x700.png"));

  // A name the controller refuses comes back as its status; nothing is added.
  const std::size_t count = controller().categories().size();
  EXPECT_TRUE(catalog->isAncestorOf(QApplication::focusWidget()))
      << "the keys stay on the page after a save";
  QTest::keyClick(catalog->tabBar(), Qt::Key_N, Qt::ControlModifier);
  dialog = waitForDialog<CatalogNameDialog>();
  ASSERT_NE(dialog, nullptr);
  // "!!!" is not blank, so the dialog lets it through and the refusal comes from the controller,
  // which asks for a letter or a number. The two layers have different rules, and this name falls
  // between them.
  typeName(dialog, QStringLiteral("!!!"));
  const QString refused = awaitMessage();
  // Only the start and the end of the message are compared, which leaves room for other text
  // between the page's prefix and the controller's reason.
  EXPECT_TRUE(refused.startsWith(QStringLiteral("Category save failed: "))) << refused.toStdString();
  EXPECT_TRUE(refused.endsWith(QStringLiteral("Category name must include a letter or number.")))
      << refused.toStdString();
  backToWindow();
  EXPECT_EQ(controller().categories().size(), count);

  // Delete asks first; Cancel keeps the category and says nothing.
  bar()->dismiss();
  RegisterTile* renamed = tileTitled(catalog->categoryTiles(), QStringLiteral("Snack foods"));
  ASSERT_NE(renamed, nullptr);
  QTest::mouseClick(renamed->deleteButton(), Qt::LeftButton);
  CatalogDeleteDialog* confirm = waitForDialog<CatalogDeleteDialog>();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete category"));
  EXPECT_EQ(confirm->message()->text(),
            QStringLiteral("Delete Snack foods? This category has no assigned products."));
  // The focus starts on Cancel, not on the button that deletes. The Escape sent below goes to this
  // button and from there on to the dialog.
  EXPECT_EQ(QApplication::focusWidget(), confirm->cancelButton());
  testing::saveShotWithDialog(window.get(), confirm,
                              QStringLiteral("categories_page_delete_dialog.png"));
  QTest::keyClick(confirm->cancelButton(), Qt::Key_Escape);
  backToWindow();
  EXPECT_FALSE(bar()->isShowing());
  EXPECT_TRUE(categoryNamed(QStringLiteral("Snack foods")).has_value());

  // Fetched again after the cancelled dialog; this second round confirms the delete and so reaches
  // the controller.
  renamed = tileTitled(catalog->categoryTiles(), QStringLiteral("Snack foods"));
  QTest::mouseClick(renamed->deleteButton(), Qt::LeftButton);
  confirm = waitForDialog<CatalogDeleteDialog>();
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(awaitMessage(), QStringLiteral("Category deleted: Snack foods"));
  backToWindow();
  EXPECT_FALSE(categoryNamed(QStringLiteral("Snack foods")).has_value());
  EXPECT_EQ(titlesOf(catalog->categoryTiles()), before);
}

// Covers entries that products refer to: they can be edited but not deleted, and the counts in the
// strip describe the whole catalogue, whatever the search leaves on screen.
TEST_F(CategoryManagementPageTest, EntriesInUseStayAndTheStripCountsThemWhateverTheSearch) {
  openCatalog();
  // Without an id the call adds a category, and the new one gets the id soft_drinks. With an id,
  // as in the next call, it updates the existing one.
  ASSERT_TRUE(waitForTask(controller().saveOrUpdateCategory(std::nullopt, "Soft drinks")));
  // Renamed: the id stays soft_drinks.
  ASSERT_TRUE(waitForTask(controller().saveOrUpdateCategory(QStringLiteral("soft_drinks"),
                                                            QStringLiteral("Minerals"))));
  // The products name the category by its id, though it is already called Minerals. They give no
  // unit type, yet the checks below count one in use, because such a product is stored with the
  // unit type whose id is "unit".
  for (const char* name : {"Water 500ml", "Cola 330ml", "Malt 330ml"}) {
    ASSERT_TRUE(waitForTask(controller().saveOrUpdateProduct(
        {.name = QString::fromLatin1(name), .category = QStringLiteral("soft_drinks"),
         .unitPrice = 5, .costPrice = 3, .stockOnHand = 24})))
        << controller().statusMessage().toStdString();
  }
  // The page learns of the saved products through the event loop, so the tiles are read only after
  // this.
  settle();

  const std::optional<Category> minerals = categoryNamed(QStringLiteral("Minerals"));
  ASSERT_TRUE(minerals.has_value());
  RegisterTile* tile = tileTitled(catalog->categoryTiles(), QStringLiteral("Minerals"));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->data().subtitle, QStringLiteral("3 product(s) assigned"));
  EXPECT_TRUE(tile->editButton()->isEnabled());
  EXPECT_FALSE(tile->deleteButton()->isEnabled());
  EXPECT_EQ(tile->deleteButton()->toolTip(), QStringLiteral("Move products before deleting"));
  // Kept as a value and compared again after each search below, to show that filtering does not
  // touch it.
  const CatalogSummaryCounts counts = catalog->summaryStrip()->counts();
  EXPECT_EQ(counts.categoriesInUse, 1);
  EXPECT_EQ(counts.products, 3);
  EXPECT_EQ(counts.unitTypesInUse, 1);
  const QList<CatalogSummaryPill*> pills = catalog->summaryStrip()->pills();
  ASSERT_EQ(pills.size(), 3);
  EXPECT_EQ(pills[0]->captionText(), QStringLiteral("Categories - 1 in use"));
  EXPECT_EQ(pills[2]->valueText(), QStringLiteral("3"));
  EXPECT_EQ(pills[2]->captionText(), QStringLiteral("Products using lists - edit rows below"));
  // The accent depends on the place in the list, and the test does not assume where Minerals is
  // sorted. It reads the position from the tiles and then computes the expected colour from the id
  // and that position.
  const int position =
      static_cast<int>(titlesOf(catalog->categoryTiles()).indexOf(QStringLiteral("Minerals")));
  EXPECT_EQ(tile->data().accent, catalogAccent(QStringLiteral("soft_drinks"), position));
  for (const QString& label : {QStringLiteral("Categories"), QStringLiteral("Unit types"),
                               QStringLiteral("Products using lists")}) {
    EXPECT_NE(catalog->summaryStrip()->findChild<BreakpointBox*>(
                  CatalogSummaryPill::splitRowKeyFor(label)),
              nullptr)
        << label.toStdString();
  }

  for (int width : {1366, 1024, 800}) {
    shotAt(QStringLiteral("categories"), width, width == 1366 ? 768 : width == 1024 ? 700 : 600);
  }

  // A delete that runs anyway says why without asking and deletes nothing.
  bar()->dismiss();
  // Called directly because the delete button is disabled and a click would do nothing. The method
  // checks the product count itself: with three products it shows the reason and opens no dialog.
  waitForTask(catalog->confirmDeleteCategory(*minerals));
  settle();
  EXPECT_EQ(window->findChild<CatalogDeleteDialog*>(), nullptr);
  EXPECT_EQ(bar()->text(), QStringLiteral("Move 3 product(s) out of Minerals before deleting it."));
  EXPECT_TRUE(categoryNamed(QStringLiteral("Minerals")).has_value());
  const std::optional<UnitType> unit = unitTypeWithId(QStringLiteral("unit"));
  ASSERT_TRUE(unit.has_value());
  // The unit type is refused in the same way, with its current name in the message. The name is
  // taken from the controller, so the check does not depend on how "unit" is labelled.
  waitForTask(catalog->confirmDeleteUnitType(*unit));
  settle();
  EXPECT_EQ(bar()->text(), QStringLiteral("Move 3 product(s) out of ") + unit->name +
                               QStringLiteral(" before deleting it."));

  // Searching: the id matches too, blanks filter nothing, the strip stays.
  struct SearchCase {
    // The raw text. The page keeps it untrimmed in searchQuery() and trims only when it matches.
    QString typed;
    QStringList categories;
    // The clear button goes by whether the field holds text, not by whether the list is filtered,
    // so three blanks show it although all categories remain.
    bool clearShown;
  };
  // Read while the search field is empty, so it is the full list in its normal order.
  const QStringList all = titlesOf(catalog->categoryTiles());
  forEachCase<SearchCase>({{QStringLiteral("soft"), {QStringLiteral("Minerals")}, true},
                           {QStringLiteral("   "), all, true},
                           {QStringLiteral("zzz"), {}, true},
                           {QString(), all, false}},
                          [&](const SearchCase& c) {
                            catalog->searchField()->setFocus();
                            // The field still holds the text of the case before, so it is emptied
                            // by key before the next text is typed.
                            catalog->searchField()->selectAll();
                            QTest::keyClick(catalog->searchField(), Qt::Key_Delete);
                            QTest::keyClicks(catalog->searchField(), c.typed);
                            EXPECT_EQ(catalog->searchQuery(), c.typed);
                            EXPECT_EQ(titlesOf(catalog->categoryTiles()), c.categories);
                            EXPECT_EQ(catalog->searchField()->clearButton()->isVisible(),
                                      c.clearShown);
                            EXPECT_EQ(catalog->summaryStrip()->counts(), counts);
                            // The empty state must exist exactly when the list has no tile:
                            // present for "zzz" and absent in the other cases.
                            EXPECT_EQ(catalog->emptyStateOf(CategoryManagementPage::Tab::categories) !=
                                          nullptr,
                                      c.categories.isEmpty());
                          });
  // The accent follows the position: first in the filtered list.
  QTest::keyClicks(catalog->searchField(), QStringLiteral("soft"));
  // The last case above left the field empty, so "soft" is the whole query. Minerals is now alone
  // in the list, at position 0, and its accent is worked out from there, whatever its place in the
  // full list was.
  ASSERT_EQ(catalog->categoryTiles().size(), 1);
  EXPECT_EQ(catalog->categoryTiles().first()->data().accent,
            catalogAccent(QStringLiteral("soft_drinks"), 0));
  // Nothing matches: both tabs say so; the clear button empties the query.
  catalog->setSearchText(QStringLiteral("zzz"));
  // The unit types tab is not the selected one here, so this shows that one query filters both
  // tabs and that the hidden tab is kept up to date.
  EXPECT_NE(catalog->emptyStateOf(CategoryManagementPage::Tab::unitTypes), nullptr);
  QTest::mouseClick(catalog->searchField()->clearButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(catalog->searchQuery(), QString());
  EXPECT_EQ(catalog->searchField()->text(), QString());
  EXPECT_EQ(titlesOf(catalog->categoryTiles()), all);
}

// Works on the second tab. The built-in unit types are recognised by id, so a rename changes the
// label and leaves the mark, the delete lock and the stock setting as they were. One added by the
// user can be deleted again.
TEST_F(CategoryManagementPageTest, UnitTypesBuiltInOnesAreRenamedButNeverDeleted) {
  openCatalog();
  // Clicks the middle of the second tab, index 1, as a user would, so the tab bar's own signal
  // drives the change of page.
  QTest::mouseClick(catalog->tabBar(), Qt::LeftButton, {},
                    catalog->tabBar()->tabRect(1).center());
  settle();
  EXPECT_EQ(catalog->selectedTab(), CategoryManagementPage::Tab::unitTypes);
  EXPECT_EQ(catalog->addButton()->text(), QStringLiteral("Add unit type"));

  // The five built-in unit types, each marked, none deletable.
  const QList<RegisterTile*> builtIn = catalog->unitTypeTiles();
  // The shop is new and nothing has been added yet, so the list holds only what the shop starts
  // with.
  ASSERT_EQ(builtIn.size(), 5);
  for (RegisterTile* tile : builtIn) {
    EXPECT_TRUE(tile->data().subtitle.endsWith(QStringLiteral(" - built in")))
        << tile->data().title.toStdString();
    EXPECT_TRUE(tile->editButton()->isEnabled());
    EXPECT_FALSE(tile->deleteButton()->isEnabled());
    EXPECT_EQ(tile->deleteButton()->toolTip(),
              QStringLiteral("Built-in unit types cannot be deleted"));
  }
  for (int width : {1366, 1024, 800}) {
    shotAt(QStringLiteral("unit_types"), width, width == 1366 ? 768 : width == 1024 ? 700 : 600);
  }

  // Add through Ctrl+N on this tab: blanks stop in the dialog.
  QTest::keyClick(catalog->tabBar(), Qt::Key_N, Qt::ControlModifier);
  CatalogNameDialog* dialog = waitForDialog<CatalogNameDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add unit type"));
  EXPECT_EQ(dialog->field()->hint(), QStringLiteral("box, crate, pack, bottle, sachet"));
  // Enter is refused in the same way as a click on Save: the dialog stays open, and the next
  // typeName call clears the blanks and goes on in the same dialog.
  typeName(dialog, QStringLiteral("  "));
  settle();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Unit type name is required."));
  typeName(dialog, QStringLiteral("Crate"));
  EXPECT_EQ(awaitMessage(), QStringLiteral("Unit type added: Crate"));
  backToWindow();
  ASSERT_TRUE(unitTypeWithId(QStringLiteral("crate")).has_value());
  // A unit type added here tracks stock. The service type checked further down does not, which
  // makes it the one that would reveal a rename resetting the flag to this value.
  EXPECT_TRUE(unitTypeWithId(QStringLiteral("crate"))->isStockTrackedByDefault);
  RegisterTile* crate = tileTitled(catalog->unitTypeTiles(), QStringLiteral("Crate"));
  ASSERT_NE(crate, nullptr);
  // The subtitle has no " - built in" at the end, unlike those of the five tiles above.
  EXPECT_EQ(crate->data().subtitle, QStringLiteral("0 product(s) assigned"));
  EXPECT_TRUE(crate->deleteButton()->isEnabled());

  // A built-in one is renamed in place and keeps whether it tracks stock.
  const std::optional<UnitType> service = unitTypeWithId(QStringLiteral("service"));
  ASSERT_TRUE(service.has_value());
  // The tile is found through the name the controller holds for this id, so the test does not rely
  // on the starting label of the built-in type.
  RegisterTile* serviceTile = tileTitled(catalog->unitTypeTiles(), service->name);
  ASSERT_NE(serviceTile, nullptr);
  EXPECT_EQ(serviceTile->data().icon, QStringLiteral("room_service"));
  QTest::mouseClick(serviceTile->editButton(), Qt::LeftButton);
  dialog = waitForDialog<CatalogNameDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit unit type"));
  typeName(dialog, QStringLiteral("Labour"));
  EXPECT_EQ(awaitMessage(), QStringLiteral("Unit type updated: Labour"));
  backToWindow();
  ASSERT_TRUE(unitTypeWithId(QStringLiteral("service")).has_value());
  EXPECT_EQ(unitTypeWithId(QStringLiteral("service"))->name, QStringLiteral("Labour"));
  EXPECT_FALSE(unitTypeWithId(QStringLiteral("service"))->isStockTrackedByDefault);
  RegisterTile* labour = tileTitled(catalog->unitTypeTiles(), QStringLiteral("Labour"));
  ASSERT_NE(labour, nullptr);
  // The new name does not appear among the built-in ids. The mark stays because the id is still
  // "service".
  EXPECT_TRUE(labour->data().subtitle.endsWith(QStringLiteral(" - built in")));
  EXPECT_FALSE(labour->deleteButton()->isEnabled());

  // The new one goes after confirming.
  crate = tileTitled(catalog->unitTypeTiles(), QStringLiteral("Crate"));
  QTest::mouseClick(crate->deleteButton(), Qt::LeftButton);
  CatalogDeleteDialog* confirm = waitForDialog<CatalogDeleteDialog>();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete unit type"));
  EXPECT_EQ(confirm->message()->text(),
            QStringLiteral("Delete Crate? This unit type has no assigned products."));
  QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(awaitMessage(), QStringLiteral("Unit type deleted: Crate"));
  backToWindow();
  EXPECT_FALSE(unitTypeWithId(QStringLiteral("crate")).has_value());
  // Crate is gone and the renamed built-in one is still counted, so the number is back at five.
  EXPECT_EQ(catalog->unitTypeTiles().size(), 5);

  // Alt+1 and Alt+2 choose the tab; the add button follows at once.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(catalog->selectedTab(), CategoryManagementPage::Tab::categories);
  EXPECT_EQ(catalog->addButton()->text(), QStringLiteral("Add category"));
  // The key was sent to whichever widget had the focus after the dialog closed. Choosing a tab by
  // key moves the focus to the tab bar, which gives the next shortcut a known place to start from.
  EXPECT_EQ(QApplication::focusWidget(), catalog->tabBar());
  QTest::keyClick(catalog->tabBar(), Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(catalog->selectedTab(), CategoryManagementPage::Tab::unitTypes);
  EXPECT_EQ(catalog->addButton()->text(), QStringLiteral("Add unit type"));
}

// Two different reasons disable the same buttons. For a cashier the add button is hidden and a
// badge is shown; for an owner while the controller is busy it stays visible but disabled, and
// comes back when the work ends.
TEST_F(CategoryManagementPageTest, ReadOnlyAndBusyLeaveEveryButtonDisabled) {
  // Collects the edit and delete buttons of both tabs at the moment of the call. It reads catalog
  // through this, so after the owner signs in it works on the new page without being defined
  // again.
  const auto everyButton = [this] {
    QList<QAbstractButton*> buttons;
    for (const QList<RegisterTile*>& tiles : {catalog->categoryTiles(), catalog->unitTypeTiles()}) {
      for (RegisterTile* tile : tiles) buttons << tile->editButton() << tile->deleteButton();
    }
    return buttons;
  };
  openCatalog(kCashierPin);
  EXPECT_FALSE(controller().canManageProducts());
  EXPECT_TRUE(catalog->readOnlyBadge()->isVisible());
  EXPECT_EQ(catalog->readOnlyBadge()->label(), QStringLiteral("Read only"));
  EXPECT_FALSE(catalog->addButton()->isVisible());
  // Without this, an empty list would let the loop below pass with nothing checked.
  ASSERT_FALSE(everyButton().isEmpty());
  for (QAbstractButton* button : everyButton()) EXPECT_FALSE(button->isEnabled());
  // The shortcut must obey the same permission as the hidden button, so no name dialog may appear
  // for a cashier.
  QTest::keyClick(catalog->tabBar(), Qt::Key_N, Qt::ControlModifier);
  settle();
  EXPECT_EQ(window->findChild<CatalogNameDialog*>(), nullptr);
  shotAt(QStringLiteral("read_only"), 1024, 700);

  // The owner, while the controller is busy.
  controller().logout();
  // The controller accepts the owner's PIN after the logout, but the page on screen belongs to the
  // earlier session. The route is opened again and the pointer fetched again before anything is
  // checked.
  ASSERT_TRUE(controller().authenticateByPin(kOwnerPin));
  settle();
  page->openRoute(VelmorantShellRoute::hiddenCatalogUtility);
  settle();
  catalog = qobject_cast<CategoryManagementPage*>(page->currentScreen());
  ASSERT_NE(catalog, nullptr);
  // The starting point for the busy check: the button is enabled now, so finding it disabled below
  // is due to the busy controller and not to missing rights.
  EXPECT_TRUE(catalog->addButton()->isEnabled());
  testing::TestGate gate;
  // The held task keeps the controller busy until the gate opens. The gate is declared first and
  // so outlives the task variable, which refers to it.
  auto busy = testing::holdBusy(controller(), gate);
  settle();
  ASSERT_TRUE(controller().busy());
  EXPECT_TRUE(catalog->addButton()->isVisible());
  EXPECT_FALSE(catalog->addButton()->isEnabled());
  for (QAbstractButton* button : everyButton()) EXPECT_FALSE(button->isEnabled());
  // The gate must open before the wait below, because the task cannot finish while it is closed.
  gate.open();
  waitForTask(std::move(busy));
  settle();
  EXPECT_TRUE(catalog->addButton()->isEnabled());
  EXPECT_TRUE(tileTitled(catalog->categoryTiles(), QStringLiteral("General"))
                  ->editButton()
                  ->isEnabled());
}

// ---- Owner report parts --------------------------------------------------------------

TEST(OwnerReportPartsWidthTest, KeyPartsAndKeys) {
  // The same key rule as on the catalogue page, with "row" instead of "entry" when no usable
  // character is left. Brackets and the space before them form one run, so "Mobile Money (MoMo)"
  // gets a single underscore there and none at the end.
  forEachCase<std::pair<QString, QString>>(
      {{"Cash", "cash"},
       {"Mobile Money (MoMo)", "mobile_money_momo"},
       {"  --Card!!", "card"},
       {"?!.,", "row"},
       {QStringLiteral("Caf\u00e9 Latte"), "caf_latte"}},
      [](const auto& c) { EXPECT_EQ(reportRowKeyPart(c.first), c.second); });
  EXPECT_EQ(PosOwnerReportProductRow::splitRowKeyFor(QStringLiteral("Rice 5kg")),
            QStringLiteral("report_product_row_rice_5kg_split_row"));
  EXPECT_EQ(PosOwnerReportProductRow::compactStackKeyFor(QStringLiteral("Rice 5kg")),
            QStringLiteral("report_product_row_rice_5kg_compact_stack"));
  EXPECT_EQ(PosOwnerAttentionTile::splitRowKeyFor(QStringLiteral("Cash shift status")),
            QStringLiteral("manager_action_tile_cash_shift_status_split_row"));
  // Shows the fallback inside a full key: "!!" leaves nothing, so the middle part becomes "row".
  EXPECT_EQ(PosOwnerAttentionTile::compactStackKeyFor(QStringLiteral("!!")),
            QStringLiteral("manager_action_tile_row_compact_stack"));
}

// Makes count figures with different labels and amounts, so tiles can be told apart in a picture.
// The index starts at 0 and the label at 1: the third one is "Figure 3" with GHS 240.00.
QList<CompactMetricData> reportPartsMetrics(int count) {
  QList<CompactMetricData> metrics;
  for (int i = 0; i < count; ++i) {
    metrics.append({QStringLiteral("Figure %1").arg(i + 1), QStringLiteral("GHS %1.00").arg(i * 120),
                    QStringLiteral("payments"), StatusTone::info});
  }
  return metrics;
}

// Stacks the rows in a column without margins, since the card adds its own padding of 12. Adding a
// row to the layout makes it a child of the body, so a row can be used in one card only.
QWidget* reportPartsCard(const QString& title, const QList<QWidget*>& rows) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  for (QWidget* row : rows) column->addWidget(row);
  return new SectionCard(body, {.title = title, .subtitle = {}, .trailing = nullptr, .padding = 12, .denseHeader = true});
}

TEST(OwnerReportPartsWidthTest, EachPartSwitchesAtItsWidthWithItsKeys) {
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
    // Each part has its own box() accessor and no common base that offers it, so each case brings
    // the cast for its type. The cast is valid only for a widget made by the same case.
    std::function<BreakpointBox*(QWidget*)> box;
    int threshold;
    QString wideKey;
    QString narrowKey;
  };
  forEachCase<Case>(
      {{"two panes",
        [] { return new TwoPaneReportSection(new QWidget, new QWidget); },
        [](QWidget* w) { return static_cast<TwoPaneReportSection*>(w)->box(); }, 920,
        "two_pane_report_section_split_row", "two_pane_report_section_compact_stack"},
       {"product row",
        [] {
          return new PosOwnerReportProductRow("Rice 5kg", "3 sold", "GHS 255.00",
                                              StatusTone::success);
        },
        [](QWidget* w) { return static_cast<PosOwnerReportProductRow*>(w)->box(); }, 420,
        "report_product_row_rice_5kg_split_row", "report_product_row_rice_5kg_compact_stack"},
       {"attention tile",
        [] {
          return new PosOwnerAttentionTile("Stock action board", "2 low | 1 out", "Review",
                                           StatusTone::warning, "inventory");
        },
        [](QWidget* w) { return static_cast<PosOwnerAttentionTile*>(w)->box(); }, 430,
        "manager_action_tile_stock_action_board_split_row",
        "manager_action_tile_stock_action_board_compact_stack"}},
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> part(c.make());
        part->resize(c.threshold - 1, 200);
        part->show();
        QApplication::processEvents();
        // Compares the name of the part's own box, one pixel below the threshold and then exactly
        // on it. A two pane section is thus stacked at 919 and split at 920.
        EXPECT_EQ(c.box(part.get())->objectName(), c.narrowKey);
        part->resize(c.threshold, 200);
        QApplication::processEvents();
        EXPECT_EQ(c.box(part.get())->objectName(), c.wideKey);
      });

  // The two panes share the width 3 to 2, 8 apart, side by side.
  auto* primary = new QWidget;
  auto* secondary = new QWidget;
  TwoPaneReportSection panes(primary, secondary);
  // The gap of 8 comes off first: 1008 - 8 = 1000, of which three fifths are 600 and two fifths
  // 400. The width is also above 920, which the split form needs.
  panes.resize(1008, 200);
  panes.show();
  QApplication::processEvents();
  EXPECT_EQ(primary->width(), 600);
  EXPECT_EQ(secondary->width(), 400);
  // QRect::right() is the last pixel inside the widget, x + width - 1, so one more is subtracted
  // to get the true gap.
  EXPECT_EQ(secondary->x() - primary->geometry().right() - 1, 8);

  struct WrapCase {
    int width;
    int perLine;
    int tileWidth;
  };
  // The number of tiles per line changes at 760 and at 1200. The gaps of 8 are taken off and the
  // rest is divided, dropping the fraction: at 1000 it is (1000 - 16) / 3 = 328, at 759 it is (759
  // - 8) / 2 = 375, and at 1200 it is (1200 - 24) / 4 = 294.
  forEachCase<WrapCase>({{1000, 3, 328}, {759, 2, 375}, {760, 3, 248}, {1199, 3, 394},
                         {1200, 4, 294}},
                        [](const WrapCase& c) {
                          EXPECT_EQ(MetricWrap::tilesPerLineFor(c.width), c.perLine);
                          EXPECT_EQ(MetricWrap::tileWidthFor(c.width), c.tileWidth);
                        });
  MetricWrap wrap(reportPartsMetrics(5));
  // The height depends on the number of lines, so it is asked for at the same width the widget is
  // given.
  wrap.resize(1000, wrap.heightForWidth(1000));
  wrap.show();
  QApplication::processEvents();
  const QList<CompactMetricTile*> tiles = wrap.tiles();
  ASSERT_EQ(tiles.size(), 5);
  for (const CompactMetricTile* tile : tiles) EXPECT_EQ(tile->width(), 328);
  // Five tiles at three per line make a full line and one of two. The second tile starts after one
  // tile and one gap, at 336, and the fourth starts the second line at the left edge.
  EXPECT_EQ(tiles[1]->x(), 328 + 8);
  EXPECT_EQ(tiles[2]->y(), tiles[0]->y());
  // QRect::bottom() is the last pixel row of the tile, so 1 gives the row below it and 8 is the
  // gap between lines.
  EXPECT_EQ(tiles[3]->y(), tiles[0]->geometry().bottom() + 1 + 8);
  EXPECT_EQ(tiles[3]->x(), 0);
}

// Puts the report parts together in one column at a large and a small window size, checks which
// forms they take, and saves a picture of each.
TEST(OwnerReportPartsWidthTest, BothFormsOnScreen) {
  for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
    QWidget gallery;
    gallery.setObjectName(QStringLiteral("reportPartsGallery"));
    gallery.setAutoFillBackground(true);
    // The gallery is a plain widget without the application's page around it, so it is given the
    // page background itself. The fill set above makes Qt paint this colour.
    QPalette look = gallery.palette();
    look.setColor(QPalette::Window, argb(AppColors::pageBackground));
    gallery.setPalette(look);
    auto* column = new QVBoxLayout(&gallery);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);
    column->addWidget(new MetricWrap(reportPartsMetrics(6)));
    // A function and not a list, because a widget can have only one parent. The wide card and the
    // narrow one each need a fresh set.
    const auto rows = [] {
      return QList<QWidget*>{
          new PosOwnerReportProductRow("Rice 5kg", "3 sold | GHS 255.00 received", "Top seller",
                                       StatusTone::success),
          new PosOwnerReportProductRow("Palm oil 1L", "1 left in stock", "Low stock",
                                       StatusTone::warning)};
    };
    const auto tiles = [] {
      return QList<QWidget*>{
          new PosOwnerAttentionTile("Cash shift status", "Open since 15/12/2026 08:00", "Open",
                                    StatusTone::success, "point_of_sale"),
          new PosOwnerAttentionTile("Stock action board", "2 low | 1 out | 0 expiring", "Review",
                                    StatusTone::warning, "inventory")};
    };
    column->addWidget(new TwoPaneReportSection(reportPartsCard("Top selling items", rows()),
                                               reportPartsCard("Owner attention board", tiles())));
    // A narrow column shows the stacked forms at every window size.
    auto* narrow = new QHBoxLayout;
    narrow->setSpacing(8);
    auto* slim = reportPartsCard("Narrow rows", rows() + tiles());
    // 400 is below both switch widths, 420 for a product row and 430 for an attention tile, and
    // the card's padding narrows them further. Both therefore stack whatever the window size.
    slim->setFixedWidth(400);
    narrow->addWidget(slim, 0, Qt::AlignTop);
    narrow->addStretch(1);
    column->addLayout(narrow);
    column->addStretch(1);
    gallery.resize(size);
    gallery.show();
    QApplication::processEvents();
    const auto* panes = gallery.findChild<TwoPaneReportSection*>();
    // The margins of 18 on both sides leave 1366 - 36 = 1330 for the section, above its switch
    // width of 920, and 800 - 36 = 764, below it. So the first size shows two panes side by side
    // and the second shows them stacked.
    EXPECT_EQ(panes->box()->isWide(), size.width() >= 960) << size.width();
    // The search starts at the slim card because the same product also appears in the section
    // above, where a row in its stacked form would carry the same key.
    EXPECT_NE(slim->findChild<BreakpointBox*>(
                  PosOwnerReportProductRow::compactStackKeyFor(QStringLiteral("Rice 5kg"))),
              nullptr);
    EXPECT_NE(slim->findChild<BreakpointBox*>(
                  PosOwnerAttentionTile::compactStackKeyFor(QStringLiteral("Cash shift status"))),
              nullptr);
    // The whole column at the window's width, however tall it grows.
    EXPECT_TRUE(gallery.grab().save(testing::screenshotPath(
        QStringLiteral("owner_report_parts_column_%1.png").arg(size.width()))));
  }
}

}  // namespace
}  // namespace velmorant
