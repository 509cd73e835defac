// Products, stock adjustments and stock alerts through the controller on a
// real shop database: the product save with its SKU rules, movements of the
// right type with their two sync tasks, the refusals that store and send
// nothing, the alert lists on the local calendar day, the sign-in's alert
// clause and the alert settings' file in the receipts folder.

#include "catalog_test_fixture.h"

#include "core_domain/security/pin_digest.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "providers/catalog_rules.h"
#include "support/file_size_limit.h"
#include "support/local_zone.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace velmorant {
namespace {

using testing::CatalogControllerTest;
using testing::forEachCase;
using testing::LocalZone;
using testing::waitForTask;

using Input = VelmorantController::ProductInput;

// The one valid input the product tests start from. The blanks around the name and barcode are
// there on purpose: a save stores "Rice 5kg" and "1001001". An empty SKU asks the controller to
// generate one, so a test that wants a fixed SKU passes its own. A refusal case changes one field
// and leaves the rest valid, which ties the message to that field.
Input rice(const QString& sku = {}) {
  return Input{.name = QStringLiteral(" Rice 5kg "),
               .sku = sku,
               .category = QStringLiteral("General"),
               .unitPrice = 85,
               .costPrice = 60,
               .stockOnHand = 12,
               .restockAlertLevel = 4,
               .barcode = QStringLiteral(" 1001001 ")};
}

class ControllerProducts : public CatalogControllerTest {
 protected:
  // Scans the controller's current list for an exact name, so callers look for the trimmed name
  // and not the one typed. The product comes back as a copy and stays as it was when later saves
  // change the list. An empty result means that no product has the name.
  static std::optional<Product> productNamed(VelmorantController& controller, const QString& name) {
    for (const Product& product : controller.products()) {
      if (product.name == name) return product;
    }
    return std::nullopt;
  }
};

// Walks the generated SKU through its cases on a clock that stands still: free, taken once, taken
// by a value that only matches after normalizing, and taken for the whole range the controller is
// ready to try.
TEST_F(ControllerProducts, ANewProductGetsAGeneratedSkuAndTheNextMicrosecondWhenItIsTaken) {
  // The expected SKUs below are written out in full, so they hold for this exact moment and for
  // the category General. Another start time changes the part after the dash.
  clock.set(UtcDateTime::fromUtcFields(2026, 1, 1));
  // Kept as the base for the SKUs that are filled in by hand further down, which count
  // microseconds from this moment.
  const UtcDateTime newYear = clock.now();
  const auto controller = startLinked();
  // Counted after the shop is linked, so the difference below belongs to the save alone.
  const std::size_t before = pushes();

  ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(rice())));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Product added: Rice 5kg"));
  const std::optional<Product> saved = productNamed(*controller, "Rice 5kg");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->sku, QStringLiteral("GENE-HEFG8DTS00"));
  // Only the start of the id is compared; it carries the category's id, and the rest is left open.
  EXPECT_TRUE(saved->id.startsWith(QStringLiteral("prod_general_")));
  EXPECT_EQ(saved->categoryId, QStringLiteral("general"));
  EXPECT_EQ(saved->barcode, QStringLiteral("1001001"));
  EXPECT_EQ(saved->unitTypeName(), QStringLiteral("unit"));
  EXPECT_EQ(saved->storeId, controller->syncContext().storeId);
  EXPECT_EQ(saved->branchId, controller->syncContext().branchId);
  EXPECT_EQ(saved->updatedAt, clock.now());
  // In a linked shop the save's task is sent straight away: one more push, and nothing left
  // waiting in the queue. Tests that want to look at the tasks start an unlinked shop instead.
  EXPECT_EQ(pushes(), before + 1);
  EXPECT_TRUE(controller->syncTasks().empty());
  const auto created = auditEvents(*controller, "product.created");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].entityId, saved->id);
  // The whole map is compared, so a detail that is added, renamed or dropped in the audit event
  // has to be changed here too.
  EXPECT_EQ(detailsOf(created[0]), JsonMap({{"sku", "GENE-HEFG8DTS00"},
                                            {"stockOnHand", 12},
                                            {"categoryId", "general"},
                                            {"unitType", "unit"},
                                            {"isFavorite", false},
                                            {"isStockTracked", true}}));

  // Saved in the same microsecond, the next product takes the next one; a
  // SKU stored by hand with blanks and in lower case is taken too.
  Input beans = rice();
  beans.name = QStringLiteral("Beans");
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(beans)));
  EXPECT_EQ(productNamed(*controller, "Beans")->sku, QStringLiteral("GENE-HEFG8DTS01"));
  Product byHand = storeProduct(*controller, "by_hand");
  byHand.sku = QStringLiteral(" gene-hefg8dts02 ");
  // Written through the repository because a save through the controller would trim the SKU and
  // put it in upper case. The search for a free SKU has to compare normalized values, or Oil would
  // be given 02 a second time.
  Access::repository(*controller).upsertProduct(byHand);
  Input oil = rice();
  oil.name = QStringLiteral("Oil");
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(oil)));
  // Oil finds 00 with Rice, 01 with Beans and 02 with the product stored by hand, so 03 is the
  // first free one.
  EXPECT_EQ(productNamed(*controller, "Oil")->sku, QStringLiteral("GENE-HEFG8DTS03"));

  // With the time's SKU and the next twenty all taken, the save asks for a
  // manual one.
  for (int i = 4; i <= 20; ++i) {
    Product taken = storeProduct(*controller, QStringLiteral("taken%1").arg(i));
    // An empty typed SKU makes the function build one from the category and the time, as a save
    // does. The earlier part of the test took 00 to 03, so filling 4 to 20 leaves no gap: the
    // moment's own SKU and the twenty after it are 21 values. With one of them free, the save
    // below would succeed.
    taken.sku = normalizeProductSku("general", newYear.addMicroseconds(i), {});
    Access::repository(*controller).upsertProduct(taken);
  }
  const std::size_t afterSaves = pushes();
  // The clock has not moved, so the search starts at the taken 00 again and runs out after the
  // last of the twenty.
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateProduct(rice())));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Product save failed: Could not generate a unique SKU. Enter "
                           "a manual SKU and try again."));
  EXPECT_EQ(pushes(), afterSaves);
}

// Covers both sides of the clash check: the product being edited is left out of it, while another
// product with the same normalized SKU stops the save.
TEST_F(ControllerProducts, ATypedSkuIsStoredUpperCaseAndRefusedWhenAnotherProductHasIt) {
  const auto controller = startLinked();
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(rice(" ab-1 "))));
  // A copy taken before the edit; its id is what turns the next save into an update of this
  // product.
  const Product first = *productNamed(*controller, "Rice 5kg");
  EXPECT_EQ(first.sku, QStringLiteral("AB-1"));

  // Its own SKU is no clash when it is edited; the edit is an update.
  Input edit = rice("ab-1");
  edit.productId = first.id;
  edit.name = QStringLiteral("Rice 10kg");
  edit.isFavorite = true;
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(edit)));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Product updated: Rice 10kg"));
  // Still one product: the product id in the input makes the save change the stored row and not
  // add a second one.
  EXPECT_EQ(controller->products().size(), 1u);
  EXPECT_EQ(auditEvents(*controller, "product.updated").size(), 1u);

  // Taken after the two good saves, so the refusal is measured against a shop that already holds a
  // product.
  const auto rows = businessRowCounts(*controller);
  const std::size_t before = pushes();
  // A third spelling of the same SKU. The message gives the normalized form and the other
  // product's present name, Rice 10kg, not the name it was first saved with.
  Input other = rice("Ab-1");
  other.name = QStringLiteral("Beans");
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateProduct(other)));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Product save failed: SKU \"AB-1\" already exists on Rice "
                           "10kg. Use a different SKU or leave SKU blank to auto-generate one."));
  EXPECT_EQ(businessRowCounts(*controller), rows);
  EXPECT_EQ(pushes(), before);
}

TEST_F(ControllerProducts, ARefusedProductSaveStoresAndSendsNothing) {
  struct Case {
    const char* name;
    // Edits a fresh rice() in place. It should break one rule only, since the full status text is
    // compared and a second broken rule could be the one reported.
    std::function<void(Input&)> change;
    QString reason;
  };
  // Two kinds of bad name are kept apart. "!!" and "--" hold nothing that could name an entry, so
  // the user is told to choose one; "Teas" and "Crate" can be looked up but are not there, so the
  // message says where to add them. NaN needs a check of its own, as a comparison such as NaN < 0
  // is false and a test for negative prices would let it pass. An unknown product id is refused
  // and does not create a product.
  forEachCase<Case>(
      {
          {"blank name", [](Input& in) { in.name = "  "; }, "Product name is required."},
          {"a category of punctuation", [](Input& in) { in.category = "!!"; },
           "Choose a category before saving the product."},
          {"a missing category", [](Input& in) { in.category = "Teas"; },
           "Category \"Teas\" does not exist. Add it in the Category view before saving "
           "products."},
          {"a negative price", [](Input& in) { in.unitPrice = -0.01; },
           "Unit price cannot be negative."},
          {"a price that is no number", [](Input& in) { in.unitPrice = std::nan(""); },
           "Unit price must be a number."},
          {"a unit type of punctuation", [](Input& in) { in.unitTypeText = "--"; },
           "Choose a unit type before saving the product."},
          {"a missing unit type", [](Input& in) { in.unitTypeText = "Crate"; },
           "Unit type \"Crate\" does not exist. Add it in Catalog setup before saving "
           "products."},
          {"a negative cost", [](Input& in) { in.costPrice = -1; },
           "Cost price cannot be negative."},
          {"negative stock", [](Input& in) { in.stockOnHand = -1; },
           "Stock on hand cannot be negative."},
          {"a negative restock level", [](Input& in) { in.restockAlertLevel = -2; },
           "Restock alert level cannot be negative."},
          {"a product that is gone", [](Input& in) { in.productId = "prod_missing"; },
           "Product was not found. Refresh stock and try again."},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The counter lives in the lambda's capture and keeps its value between cases, which is
        // why the lambda is mutable. It gives each case a folder of its own: refused1, refused2
        // and so on.
        const auto controller =
            startLinked(UserRole::owner, QStringLiteral("refused%1").arg(++folder));
        // Read after the sign-in and before the save, so rows that the start itself writes do not
        // count as changes.
        const auto rows = businessRowCounts(*controller);
        Input input = rice();
        c.change(input);
        EXPECT_FALSE(waitForTask(controller->saveOrUpdateProduct(input)));
        EXPECT_EQ(controller->statusMessage(), QStringLiteral("Product save failed: ") + c.reason);
        EXPECT_EQ(businessRowCounts(*controller), rows);
        // Zero, and not a difference, because starting and linking the shop pushes nothing either.
        EXPECT_EQ(pushes(), 0u);
      });
}

// A shop that keeps no categories or unit types of its own checks a save
// against the categories its products use and the built-in unit types.
TEST_F(ControllerProducts, WithoutStoredCategoriesOrUnitTypesASaveChecksTheDerivedOnes) {
  const auto controller = startLinked();
  // The product whose category is used after the stored ones are deleted. Its category id
  // hot_drinks is what the typed name "Hot Drinks" has to match below.
  storeProduct(*controller, "tea-1", "hot_drinks");
  // The rows are removed with plain SQL, past the controller, to bring about a shop with neither
  // list. The product stored above stays.
  Access::repository(*controller)
      .store()
      .connection()
      .exec("DELETE FROM scoped_categories; DELETE FROM scoped_unit_types;");

  Input tea = rice();
  tea.name = QStringLiteral("Green Tea");
  tea.category = QStringLiteral("Hot Drinks");
  // With the unit type table empty, "kg" can only come from the built-in ones.
  tea.unitTypeText = QStringLiteral("kg");
  EXPECT_TRUE(waitForTask(controller->saveOrUpdateProduct(tea)))
      << controller->statusMessage().toStdString();

  const QString refused = QStringLiteral("Product save failed: ");
  // Copied from the accepted input with one field changed, so the category is known to be good and
  // the refusal comes from the unit type.
  Input crate = tea;
  crate.unitTypeText = QStringLiteral("Crate");
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateProduct(crate)));
  EXPECT_EQ(controller->statusMessage(),
            refused +
                "Unit type \"Crate\" does not exist. Add it in Catalog setup before "
                "saving products.");
  // Starts from tea and not from crate, or the unknown unit type would still be in the input and
  // could be reported in place of the category.
  Input teas = tea;
  teas.category = QStringLiteral("Teas");
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateProduct(teas)));
  EXPECT_EQ(controller->statusMessage(),
            refused +
                "Category \"Teas\" does not exist. Add it in the Category view before "
                "saving products.");
}

TEST_F(ControllerProducts, AServiceIsNeverStockTrackedAndItsStockCannotBeAdjusted) {
  const auto controller = startLinked();
  Input engraving = rice();
  engraving.name = QStringLiteral("Engraving");
  engraving.unitTypeText = QStringLiteral("Service");
  // Asked for on purpose: the unit type wins over the box that was ticked, and the product is
  // stored as not tracked.
  engraving.isStockTracked = true;
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(engraving)));
  const Product saved = *productNamed(*controller, "Engraving");
  EXPECT_FALSE(saved.isStockTracked);
  EXPECT_EQ(saved.unitType, ProductUnitType::service);

  const auto rows = businessRowCounts(*controller);
  const std::size_t before = pushes();
  // The reason and quantity would be fine for a tracked product; the refusal rests on the product
  // alone. Nothing is stored or pushed for it.
  EXPECT_FALSE(waitForTask(controller->adjustProductStock(saved.id, 5, "Purchase", "PO-1")));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Stock adjustment failed: Stock adjustment is only "
                           "available for stock-tracked products."));
  EXPECT_EQ(businessRowCounts(*controller), rows);
  EXPECT_EQ(pushes(), before);
}

// Follows one product through two adjustments: its stock goes 2 + 3 = 5, then 5 - 4 = 1. The
// queue, the movements and the audit events are then checked against those two steps.
TEST_F(ControllerProducts, AnAdjustmentStoresTheStockAMovementOfItsReasonAndTwoTasks) {
  const auto controller = start();  // not linked: the tasks stay queued
  const UserAccount owner = signIn(*controller, UserRole::owner);
  // Stored directly, so it puts no task in the queue; the tasks counted below come from the
  // adjustments.
  const Product product = storeProduct(*controller, "rice", "general", 2);

  ASSERT_TRUE(waitForTask(controller->adjustProductStock("rice", 3, "Customer return", "RF-9")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Restocked Product rice by 3"));
  // Gives the two movements different times. The list has the newest first, so the recount is at 0
  // and the return at 1; with equal times that order would not be settled by time.
  clock.advanceSeconds(1);
  ASSERT_TRUE(waitForTask(controller->adjustProductStock("rice", -4, "Recount", "")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Adjusted Product rice by -4"));
  EXPECT_EQ(controller->products().front().stockOnHand, 1);

  const std::vector<StockMovement> movements = controller->recentStockMovements();
  ASSERT_EQ(movements.size(), 2u);
  // The type follows from the reason given: a customer return is stored as a refund and a recount
  // as a correction. The sign of the quantity does not decide it.
  EXPECT_EQ(movements[1].type, StockMovementType::refund);
  EXPECT_EQ(movements[1].quantityDelta, 3);
  EXPECT_EQ(movements[1].reference, QStringLiteral("RF-9"));
  EXPECT_EQ(movements[1].operatorId, owner.id);
  EXPECT_EQ(movements[1].branchId, controller->syncContext().branchId);
  EXPECT_EQ(movements[0].type, StockMovementType::correction);
  EXPECT_EQ(movements[0].quantityDelta, -4);

  // Each adjustment queues the product, then its movement with the next
  // number; the second product change supersedes the first.
  const std::vector<SyncTask> queued = controller->syncTasks();
  // Two adjustments write four tasks: product, movement, product, movement. The first product task
  // gives way to the second, which leaves three. Both movements stay, since each one is a change
  // of its own, while a product task carries the whole product and the latest is enough.
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].entityType(), QStringLiteral("stock_movement"));
  EXPECT_EQ(queued[0].entityId(), movements[1].id);
  EXPECT_EQ(queued[1].entityType(), QStringLiteral("product"));
  EXPECT_EQ(queued[2].entityType(), QStringLiteral("stock_movement"));
  EXPECT_EQ(queued[2].entityId(), movements[0].id);
  EXPECT_EQ(*queued[2].sequenceNumber(), *queued[1].sequenceNumber() + 1);
  // The surviving product task carries the stock after both steps, 1, and not the 5 it had in
  // between.
  EXPECT_EQ(json::decode(queued[1].payloadJson()).at("stockOnHand"), 1);

  const auto restocked = auditEvents(*controller, "product.restocked");
  ASSERT_EQ(restocked.size(), 1u);
  // The stock in the details is the one right after this adjustment, 2 + 3 = 5, although the
  // product has gone down to 1 since.
  EXPECT_EQ(detailsOf(restocked[0]), JsonMap({{"quantityDelta", 3},
                                              {"reason", "Customer return"},
                                              {"reference", "RF-9"},
                                              {"stockOnHand", 5}}));
  EXPECT_EQ(auditEvents(*controller, "product.adjusted").size(), 1u);
  const auto superseded = auditEvents(*controller, "sync_queue.superseded");
  ASSERT_EQ(superseded.size(), 1u);
  // The audit event names the task that took over, so the dropped one can be traced to its
  // successor.
  EXPECT_EQ(detailsOf(superseded[0]).at("replacementTaskId"), queued[1].id().toStdString());
  EXPECT_EQ(product.id, QStringLiteral("rice"));
}

// The movement happened when the product's new stock was written: a shop
// rebuilt from the cloud adds only the changes after the product's record.
TEST_F(ControllerProducts, AnAdjustmentsMovementCarriesItsProductsTime) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  storeProduct(*controller, "rice", "general", 2);
  // The clock now moves on by itself. On a clock that stands still, two separate readings would
  // give the same time and the test would pass even if the movement and the product were stamped
  // apart.
  clock.setTickMicroseconds(1);

  ASSERT_TRUE(waitForTask(controller->adjustProductStock("rice", 3, "Purchase", "PO-7")));

  const std::vector<StockMovement> movements = controller->recentStockMovements();
  ASSERT_EQ(movements.size(), 1u);
  const Product adjusted = controller->products().front();
  ASSERT_TRUE(adjusted.updatedAt.has_value());
  EXPECT_EQ(movements[0].occurredAt, *adjusted.updatedAt);
  const std::vector<SyncTask> queued = controller->syncTasks();
  ASSERT_EQ(queued.size(), 2u);
  // The times that are sent must agree as well, not just the stored ones: the first task is the
  // product with updatedAt, the second the movement with occurredAt.
  EXPECT_EQ(json::decode(queued[0].payloadJson()).at("updatedAt"),
            json::decode(queued[1].payloadJson()).at("occurredAt"));
}

TEST_F(ControllerProducts, ARefusedAdjustmentLeavesTheStockAsItWas) {
  struct Case {
    const char* name;
    QString productId;
    // Applied to a product with 2 in stock. -3 would leave -1, one below the lowest stock allowed.
    // The largest 64-bit value plus 2 does not fit the type, so it has to be refused before the
    // sum is made; signed overflow is undefined in C++.
    std::int64_t change;
    QString reason;
  };
  forEachCase<Case>(
      {
          {"two less three", "rice", -3, "Stock adjustment would reduce Product rice below zero."},
          {"no change", "rice", 0, "Stock adjustment quantity cannot be zero"},
          {"a product that is gone", "prod_gone", 1,
           "Cannot adjust stock. Product not found: prod_gone"},
          {"an untracked product", "loose", 1,
           "Stock adjustment is only available for stock-tracked products."},
          {"a change past the largest count", "rice", std::numeric_limits<std::int64_t>::max(),
           "Stock adjustment quantity is too large."},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller =
            startLinked(UserRole::owner, QStringLiteral("refused%1").arg(++folder));
        storeProduct(*controller, "rice", "general", 2);
        // Stored tracked first and then written again as untracked. Both products are in the shop
        // for each case, so a case picks its product by id.
        Product loose = storeProduct(*controller, "loose");
        loose.isStockTracked = false;
        Access::repository(*controller).upsertProduct(loose);
        const auto rows = businessRowCounts(*controller);

        EXPECT_FALSE(
            waitForTask(controller->adjustProductStock(c.productId, c.change, "Sale", "")));
        EXPECT_EQ(controller->statusMessage(),
                  QStringLiteral("Stock adjustment failed: ") + c.reason);
        EXPECT_EQ(businessRowCounts(*controller), rows);
        // Read from the repository and not from the controller's list, so it is the stored row
        // that is shown to be unchanged.
        EXPECT_EQ(Access::repository(*controller).getProductById("rice")->stockOnHand, 2);
        EXPECT_EQ(pushes(), 0u);
      });
}

// The stock typed into an edit is a stock change: without Stock adjust the
// stored stock stays and the status says so; with it the change is stored
// with the movement and the two tasks a correction adjustment writes.
TEST_F(ControllerProducts, AnEditChangesTheStockOnlyWithTheStockPermissionAndWithItsMovement) {
  // "typed" is what the edit asks for and "stored" what must be found afterwards, starting from
  // 10. Without the permission the two differ unless 10 is typed, and typing the same stock brings
  // neither a warning nor a movement. With it, 25 gives +15 and a restocked event, and 4 gives -6
  // and an adjusted event.
  struct Case {
    const char* name;
    bool mayChangeStock;
    std::int64_t typed;
    std::int64_t stored;
    QString auditEvent;  // of the stock change; empty when there is none
    QString status;
  };
  const QString kept = QStringLiteral(
      "Product updated: Rice. Stock on hand stays at 10: changing stock requires Stock adjust "
      "permission.");
  forEachCase<Case>(
      {
          {"more typed, no permission", false, 25, 10, {}, kept},
          {"less typed, no permission", false, 0, 10, {}, kept},
          {"the same typed, no permission", false, 10, 10, {}, "Product updated: Rice"},
          {"more typed", true, 25, 25, "product.restocked", "Product updated: Rice"},
          {"less typed", true, 4, 4, "product.adjusted", "Product updated: Rice"},
          {"the same typed", true, 10, 10, {}, "Product updated: Rice"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Not linked: the tasks stay queued.
        const auto controller = start({}, QStringLiteral("edit%1").arg(++folder));
        UserAccount editor = signIn(*controller, UserRole::cashier);
        // The permissions are set one by one and not left to the role, so the cases differ in
        // Stock adjust alone. Product edit is in both, as the save is refused without it.
        editor.permissions =
            StaffPermissionSet{StaffPermission::sell, StaffPermission::productEdit};
        if (c.mayChangeStock) editor.permissions->insert(StaffPermission::stockAdjust);
        // signIn gives a copy, so the changed permissions count only once the account is put back
        // as the current user.
        Access::state(*controller).currentUser = editor;
        storeProduct(*controller, "rice", "general", 10);

        Input edit = rice("RICE");
        edit.productId = QStringLiteral("rice");
        edit.name = QStringLiteral("Rice");
        // A change that has nothing to do with stock. It shows that a held-back stock does not
        // hold back the rest of the edit.
        edit.unitPrice = 12;
        edit.stockOnHand = c.typed;
        ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(edit)))
            << controller->statusMessage().toStdString();
        EXPECT_EQ(controller->statusMessage(), c.status);
        const Product saved = *Access::repository(*controller).getProductById("rice");
        EXPECT_EQ(saved.stockOnHand, c.stored);
        EXPECT_EQ(saved.unitPrice, 12);  // the rest of the edit is saved

        const std::vector<SyncTask> products = liveTasks(*controller, "product");
        ASSERT_EQ(products.size(), 1u);
        // The task has to carry the stored stock. If the typed 25 were sent without the
        // permission, the cloud would show a stock that the shop does not have.
        EXPECT_EQ(json::decode(products[0].payloadJson()).at("stockOnHand"), c.stored);
        EXPECT_EQ(detailsOf(auditEvents(*controller, "product.updated").at(0)).at("stockOnHand"),
                  c.stored);
        const std::vector<StockMovement> movements = controller->recentStockMovements();
        const std::vector<SyncTask> movementTasks = liveTasks(*controller, "stock_movement");
        // A stock that stays the same must leave no trace: no movement, no task for one and no
        // restocked or adjusted event. The return ends this case, not the test.
        if (c.auditEvent.isEmpty()) {
          EXPECT_TRUE(movements.empty());
          EXPECT_TRUE(movementTasks.empty());
          EXPECT_TRUE(auditEvents(*controller, "product.restocked").empty());
          EXPECT_TRUE(auditEvents(*controller, "product.adjusted").empty());
          return;
        }
        ASSERT_EQ(movements.size(), 1u);
        const StockMovement& movement = movements[0];
        EXPECT_EQ(movement.productId, QStringLiteral("rice"));
        // The signed difference from the opening 10. The type is a correction in both directions;
        // the sign shows in the audit event's name instead.
        EXPECT_EQ(movement.quantityDelta, c.stored - 10);
        EXPECT_EQ(movement.type, StockMovementType::correction);
        EXPECT_EQ(movement.reference, QStringLiteral("Product save"));
        EXPECT_EQ(movement.operatorId, editor.id);
        EXPECT_EQ(movement.branchId, controller->syncContext().branchId);
        EXPECT_EQ(movement.quantityBefore, std::nullopt);
        EXPECT_EQ(movement.saleId, std::nullopt);
        // Queued as an adjustment's movement: right after the product.
        ASSERT_EQ(movementTasks.size(), 1u);
        EXPECT_EQ(movementTasks[0].entityId(), movement.id);
        EXPECT_EQ(movementTasks[0].operation(), SyncOperation::create);
        EXPECT_EQ(*movementTasks[0].sequenceNumber(), *products[0].sequenceNumber() + 1);
        // The payload is compared with the movement's own map, so what is sent and what is stored
        // cannot drift apart.
        EXPECT_EQ(json::decode(movementTasks[0].payloadJson()), movement.toMap());
        const auto audited = auditEvents(*controller, c.auditEvent);
        ASSERT_EQ(audited.size(), 1u);
        EXPECT_EQ(detailsOf(audited[0]), JsonMap({{"quantityDelta", c.stored - 10},
                                                  {"reason", "Correction"},
                                                  {"reference", "Product save"},
                                                  {"stockOnHand", c.stored}}));
      });
}

TEST_F(ControllerProducts, ANewProductKeepsItsOpeningStockWithoutTheStockPermission) {
  const auto controller = start();
  UserAccount editor = signIn(*controller, UserRole::cashier);
  editor.permissions = StaffPermissionSet{StaffPermission::sell, StaffPermission::productEdit};
  Access::state(*controller).currentUser = editor;
  // rice() opens with 12 in stock. A new product has no earlier stock to change, so its count is
  // part of the record: it needs no Stock adjust permission and writes no movement.
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateProduct(rice())));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Product added: Rice 5kg"));
  EXPECT_EQ(productNamed(*controller, "Rice 5kg")->stockOnHand, 12);
  EXPECT_TRUE(controller->recentStockMovements().empty());
  EXPECT_TRUE(liveTasks(*controller, "stock_movement").empty());
}

// The product and its movement are one write: a movement the store refuses
// leaves the product, its stock and the queue as they were.
TEST_F(ControllerProducts, AStockChangeWhoseMovementCannotBeStoredSavesNothing) {
  const auto controller = start();
  signIn(*controller, UserRole::owner);
  storeProduct(*controller, "rice", "general", 10);
  // The trigger makes SQLite fail the insert of a movement and leaves the products table alone.
  // The product's own write would therefore succeed, and only a rollback of the whole save can
  // bring the old values back.
  Access::store(*controller)
      .connection()
      .exec(
          "CREATE TRIGGER refuse_movements BEFORE INSERT ON stock_movements "
          "BEGIN SELECT RAISE(ABORT, 'movements are locked'); END");
  const auto rows = businessRowCounts(*controller);
  Input edit = rice("RICE");
  edit.productId = QStringLiteral("rice");
  edit.unitPrice = 12;
  // Has to differ from the stored 10, or the save would write no movement and the trigger would
  // not fire.
  edit.stockOnHand = 30;
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateProduct(edit)));
  // The words after the prefix come from the failed write, so just the start of the message is
  // fixed.
  EXPECT_TRUE(controller->statusMessage().startsWith(QStringLiteral("Product save failed: ")))
      << controller->statusMessage().toStdString();
  EXPECT_EQ(businessRowCounts(*controller), rows);
  const Product stored = *Access::repository(*controller).getProductById("rice");
  // An edit changes a row in place and leaves the row counts equal, so the product's fields are
  // read as well: the old stock and the old price.
  EXPECT_EQ(stored.stockOnHand, 10);
  EXPECT_EQ(stored.unitPrice, 10);
}

// What a save asks of SQLite must not grow with the shop, or an import of a
// long stock list slows row by row: the same saves into a shop of 20 or of
// 2,000 products (each with its queued task and audit event) step SQLite
// through the same work, statement by statement.
TEST_F(ControllerProducts, ASaveDoesTheSameDatabaseWorkHoweverLargeTheShop) {
  // The virtual machine steps of each statement the saves ran.
  using Steps = std::map<std::string, std::int64_t>;
  // Handed to the trace callback as its context. "on" keeps the work of filling the shop out of
  // the result.
  struct Recorder {
    Steps steps;
    bool on = false;
  };
  // Builds a shop with the given number of products, measures two saves in it and returns the
  // steps by statement. Sizes must be above 1, because the edit goes to product p1. The size also
  // names the folder, which keeps the two shops apart.
  const auto savesIn = [&](int products) {
    const auto controller = start({}, QStringLiteral("shop%1").arg(products));
    const UserAccount owner = signIn(*controller, UserRole::owner);
    Recorder recorder;
    // The trace has to sit on the store's own connection, since it reports just the statements
    // that run on that handle.
    sqlite3* db = Access::store(*controller).connection().getHandle();
    // Each run's steps are read as it ends and its count started again.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_PROFILE,
        [](unsigned, void* context, void* statement, void*) {
          // For a profile event SQLite passes the statement that has finished. The lambda captures
          // nothing, as it has to become a plain C function pointer; the recorder comes in through
          // the context.
          auto* use = static_cast<sqlite3_stmt*>(statement);
          // Read and set back to zero even while recording is off. A prepared statement that is
          // used again keeps adding to its count, so steps from filling the shop would otherwise
          // land in the first measured save.
          const int steps = sqlite3_stmt_status(use, SQLITE_STMTSTATUS_VM_STEP, 1);
          auto* into = static_cast<Recorder*>(context);
          // The SQL text is the key, with its placeholders and not the bound values, so runs for
          // different products add up under the same statement in both shops.
          if (into->on) into->steps[sqlite3_sql(use)] += steps;
          return 0;
        },
        &recorder);
    const SyncContext& scope = controller->syncContext();
    // One transaction for the whole fill. With a commit for each row, the shop of 2,000 would
    // spend most of its time waiting for the disk.
    Access::store(*controller).runInImmediateTransaction([&] {
      for (int n = 0; n < products; ++n) {
        const Product product = storeProduct(*controller, QStringLiteral("p%1").arg(n));
        // The queue is filled along with the products, because a save also looks for an older task
        // of its product. A scan of the queue would show up in the steps just like a scan of the
        // products.
        Access::store(*controller)
            .enqueue(Access::state(*controller)
                         .syncCoordinator->preparePendingTask(
                             product.id, "product", SyncOperation::create, product.toMap()));
        // The audit log grows at the same rate, so work that depends on its length would show as
        // well.
        Access::store(*controller)
            .recordAuditEvent(AuditEvent{.id = QStringLiteral("audit-p%1").arg(n),
                                         .eventType = QStringLiteral("product.created"),
                                         .occurredAt = clock.now(),
                                         .tenantId = scope.tenantId,
                                         .storeId = scope.storeId,
                                         .branchId = scope.branchId,
                                         .deviceId = scope.deviceId,
                                         .actorUserId = owner.id,
                                         .entityType = QStringLiteral("product"),
                                         .entityId = product.id});
      }
    });
    // One save first, so that the measured ones find the store as a long
    // import does.
    EXPECT_TRUE(waitForTask(controller->saveOrUpdateProduct(rice())));
    recorder.on = true;
    // A new product without an SKU, so the search for a free one is part of what is measured.
    Input added = rice();
    added.name = QStringLiteral("Beans");
    EXPECT_TRUE(waitForTask(controller->saveOrUpdateProduct(added)));
    // An edit of a product from the fill. It changes the stock too, which takes the save through
    // the movement and its extra task.
    Input edit = rice("P1");
    edit.productId = QStringLiteral("p1");
    edit.stockOnHand = 25;
    EXPECT_TRUE(waitForTask(controller->saveOrUpdateProduct(edit)));
    recorder.on = false;
    // The trace is taken off while the recorder still exists. Locals are destroyed in reverse
    // order, so the recorder goes before the controller, and a statement run while the shop closes
    // would otherwise write into a dead object.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    // Proves that the edit did change the stock. Without a movement the longest path would not
    // have been measured at all.
    EXPECT_EQ(controller->recentStockMovements().size(), 1u);
    return recorder.steps;
  };
  const Steps small = savesIn(20);
  // Two empty maps are equal too, so a trace that recorded nothing would pass the comparison
  // below.
  EXPECT_FALSE(small.empty());
  // Equal to the step, with no margin: a lookup through an index takes the same number of steps
  // however large the table is, while a scan adds steps for each row it passes. The comparison
  // covers the statements as well as their counts, so an extra query in one shop fails the test
  // too.
  EXPECT_EQ(savesIn(2000), small);
}

TEST_F(ControllerProducts, ACashierMayNotEditProductsOrAdjustStock) {
  const auto controller = startLinked(UserRole::cashier);
  storeProduct(*controller, "rice");
  const auto rows = businessRowCounts(*controller);
  EXPECT_FALSE(controller->canManageProducts());
  EXPECT_FALSE(controller->canAdjustStock());
  // The input is a valid one, so the missing permission is the only thing that can stop it.
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateProduct(rice())));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Product save failed: Product save requires Product edit "
                           "permission"));
  EXPECT_FALSE(waitForTask(controller->adjustProductStock("rice", 1, "Purchase", "")));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Stock adjustment failed: Stock adjustment requires Stock "
                           "adjust permission"));
  // One event for each refused call. The refusals are put on record, while the business rows and
  // the pushes stay as they were.
  EXPECT_EQ(auditEvents(*controller, "access.denied").size(), 2u);
  EXPECT_EQ(businessRowCounts(*controller), rows);
  EXPECT_EQ(pushes(), 0u);
}

// ---- Stock alerts

class ControllerStockAlerts : public CatalogControllerTest {
 protected:
  // A stock of 10 over an alert level of 2 keeps the product out of the low and out-of-stock
  // lists, so it can be counted for its date alone. The date is added in a second write.
  static void storeExpiring(VelmorantController& controller, const QString& id,
                            UtcDateTime expiry) {
    Product product = storeProduct(controller, id, "general", 10, 2);
    product.expiryDate = expiry;
    Access::repository(controller).upsertProduct(product);
  }

  // Sorts the ids so that a comparison does not depend on the order of the list. Expected lists
  // must be written in sorted order too, such as "five" before "three".
  static QStringList idsOf(const std::vector<Product>& products) {
    QStringList ids;
    for (const Product& product : products) ids.append(product.id);
    ids.sort();
    return ids;
  }
};

TEST_F(ControllerStockAlerts, ListsAndSummaryCountTheLocalCalendarDay) {
  // 12:00 UTC on 2 March is already 02:00 on 3 March in the shop.
  const LocalZone zone("<+14>-14");
  clock.set(UtcDateTime::fromUtcFields(2026, 3, 2, 12));
  const auto controller = start();
  EXPECT_EQ(Access::stockLoginAlertSummary(*controller), QStringLiteral("No stock alerts"));

  storeProduct(*controller, "empty", "general", 0, 5);  // out of stock, not low
  storeProduct(*controller, "three", "general", 3, 5);  // low
  storeProduct(*controller, "five", "general", 5, 5);   // low: at its level
  storeProduct(*controller, "plenty", "general", 6, 5);
  Product untracked = storeProduct(*controller, "untracked", "general", 0, 5);
  untracked.isStockTracked = false;
  Access::repository(*controller).upsertProduct(untracked);
  // The two dates below tell the local day from the UTC day. On 3 March local time, 2 March has
  // passed and 3 March is still good for its last day. Counted by the UTC date, 2 March would be
  // today and not yet expired.
  storeExpiring(*controller, "yesterday", UtcDateTime::fromUtcFields(2026, 3, 2));
  storeExpiring(*controller, "today", UtcDateTime::fromUtcFields(2026, 3, 3));
  // From 3 March it is 28 days to the end of the month and 12 more to this date, so 40 in all:
  // outside the first window of 30 days and inside the 45 set later.
  storeExpiring(*controller, "in40days", UtcDateTime::fromUtcFields(2026, 4, 12));

  EXPECT_EQ(idsOf(controller->outOfStockProducts()), QStringList{"empty"});
  // "three" and "five" are at or under their level of 5, "plenty" is one above it. The untracked
  // product has 0 in stock and appears in neither list.
  EXPECT_EQ(idsOf(controller->lowStockProducts()), (QStringList{"five", "three"}));
  EXPECT_EQ(idsOf(controller->expiredProducts()), QStringList{"yesterday"});
  EXPECT_EQ(idsOf(controller->expiringProducts()), QStringList{"today"});
  EXPECT_EQ(Access::stockLoginAlertSummary(*controller),
            QStringLiteral("2 low stock \u2022 1 out of stock \u2022 1 expiring soon \u2022 1 "
                           "expired"));

  controller->updateStockAlertSettings(false, 45);
  EXPECT_EQ(idsOf(controller->expiringProducts()), (QStringList{"in40days", "today"}));
  // The summary counts whether or not the alerts are shown.
  Access::store(*controller)
      .connection()
      .exec("DELETE FROM products WHERE id IN ('empty', 'today', 'in40days')");
  // The parts whose count is zero are left out and not shown as "0 out of stock". The products
  // were deleted straight from the database, so the summary has to count from there.
  EXPECT_EQ(Access::stockLoginAlertSummary(*controller),
            QStringLiteral("2 low stock \u2022 1 expired"));
}

TEST_F(ControllerStockAlerts, SignInWelcomesWithTheAlertsWhileTheyAreOn) {
  const auto controller = start();
  const SyncContext& scope = controller->syncContext();
  Access::repository(*controller)
      .saveUser(UserAccount{.id = "ama",
                            .username = "ama",
                            .displayName = "Ama",
                            .role = UserRole::cashier,
                            .tenantId = scope.tenantId,
                            .storeId = scope.storeId,
                            .branchId = scope.branchId,
                            .deviceId = scope.deviceId,
                            .pinHash = PinDigest::hash("2468"),
                            .isActive = true});
  // The user was saved through the repository, so sign-in has to be given the new account before
  // the PIN is tried.
  Access::refreshAuthService(*controller);
  storeProduct(*controller, "three", "general", 3, 5);
  storeProduct(*controller, "four", "general", 4, 5);
  // Its stock is well above its level, so it adds to the expired count and not to the low ones.
  storeExpiring(*controller, "old", UtcDateTime::fromUtcFields(2026, 1, 1));

  ASSERT_TRUE(controller->authenticateByPin("2468"));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Welcome Ama. Stock alerts: 2 low stock \u2022 1 expired"));

  controller->logout();
  // Changed while nobody is signed in. The products still have the same alerts, so the plain
  // greeting below comes from the setting.
  controller->updateStockAlertSettings(false, 30);
  ASSERT_TRUE(controller->authenticateByPin("2468"));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ama signed in."));
}

TEST_F(ControllerStockAlerts, SettingsAreKeptInTheReceiptsFolderAndReadBackAtStart) {
  // Lies inside the test's own directory, so the file and its removal touch nothing else.
  const QString receipts = dir.filePath(QStringLiteral("receipts"));
  const testing::ControllerEnvironment environment{{"VELMORANT_RECEIPTS_DIR", receipts}};
  const QString path = receipts + QStringLiteral("/velmorant_stock_alert_settings.json");
  {
    // The first start finds no file, so these are the built-in values: alerts on and 30 days.
    const auto controller = start(environment);
    EXPECT_TRUE(controller->stockAlertsEnabled());
    EXPECT_EQ(controller->expiryWarningDays(), 30);
    QDir(receipts).removeRecursively();  // made again on the first save

    controller->updateStockAlertSettings(true, 500);
    // 500 is cut to the upper limit of 365, and the status and the file both show the cut value.
    // Further down, 0 is raised to the lower limit of 1.
    EXPECT_EQ(controller->expiryWarningDays(), 365);
    EXPECT_EQ(controller->statusMessage(),
              QStringLiteral("Stock login alerts enabled (365 day expiry window)"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: compact, in this key order and with no line end.
    EXPECT_EQ(file.readAll(), QByteArray(R"({"enabled":true,"expiryWarningDays":365})"));

    controller->updateStockAlertSettings(false, 0);
    EXPECT_EQ(controller->expiryWarningDays(), 1);
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Stock login alerts disabled"));
  }
  // The block above has closed the first controller, so the values here come from the file. They
  // differ from the built-in ones, which shows that the file was read.
  const auto restarted = start(environment);
  EXPECT_FALSE(restarted->stockAlertsEnabled());
  EXPECT_EQ(restarted->expiryWarningDays(), 1);

  struct Case {
    const char* name;
    QByteArray content;
    bool enabled;
    int days;
  };
  // Before each read the settings stand at off and 90 days.
  forEachCase<Case>(
      {
          {"both values", R"({"enabled":true,"expiryWarningDays":45,"extra":1})", true, 45},
          {"0 days", R"({"expiryWarningDays":0})", false, 1},
          {"a fraction and too many days", R"({"expiryWarningDays":400.9})", false, 365},
          {"negative days", R"({"expiryWarningDays":-7.5})", false, 1},
          {"values of another type", R"({"enabled":"yes","expiryWarningDays":"12"})", false, 90},
          {"an array", R"([true, 12])", false, 90},
          {"blanks only", " \n ", false, 90},
          {"not JSON", "enabled=true", true, 30},
          {"cut short", R"({"enabled":false,)", true, 30},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        // Neither value is the built-in one, or a kept setting could not be told from one that was
        // reset.
        Access::state(*restarted).stockAlertsEnabled = false;
        Access::state(*restarted).expiryWarningDays = 90;
        Access::restoreStockAlertSettings(*restarted);
        EXPECT_EQ(restarted->stockAlertsEnabled(), c.enabled);
        EXPECT_EQ(restarted->expiryWarningDays(), c.days);
      });
}

// The small files the controller keeps beside the receipts (the stock alert
// settings, the chosen receipt printer), saved where the disk refuses them:
// the failure is told in the status line, and the value shown, the file
// and what the next start reads stay as they were.
TEST_F(ControllerStockAlerts, ASmallFileThatCannotBeSavedKeepsItsValueAndSaysSo) {
  // Wraps one setting so that the same steps can run on both: a way to save two different values,
  // the value as shown and the start of its failure message.
  struct File {
    const char* name;
    QString fileName;
    // Saves the first (false) or the second (true) value.
    std::function<void(VelmorantController&, bool second)> save;
    std::function<QString(VelmorantController&)> shown;
    QString failure;
  };
  const std::vector<File> files{
      {"stock alert settings", QStringLiteral("velmorant_stock_alert_settings.json"),
       [](VelmorantController& controller, bool second) {
         // The two saves differ in both fields, off and 45 against on and 12, so a change that got
         // through in just one of them is noticed.
         controller.updateStockAlertSettings(second, second ? 12 : 45);
       },
       [](VelmorantController& controller) {
         // Both fields go into one string, so a single comparison covers them.
         return QStringLiteral("%1 %2")
             .arg(controller.stockAlertsEnabled())
             .arg(controller.expiryWarningDays());
       },
       QStringLiteral("Stock login alerts were not saved: ")},
      {"receipt printer", QStringLiteral("velmorant_receipt_printer.txt"),
       [](VelmorantController& controller, bool second) {
         controller.setReceiptPrinterName(second ? QStringLiteral("POS-80")
                                                 : QStringLiteral("POS-58"));
       },
       [](VelmorantController& controller) { return controller.receiptPrinterLabel(); },
       QStringLiteral("Receipt printer preference was not saved: ")},
  };
  struct Fault {
    const char* name;
    // Blocks the receipts folder before the start (no first save), or
    // fills the disk during the second save with a file-size limit of
    // these bytes (its reason is "File too large").
    bool folderBlocked;
    rlim_t bytesAllowed;
    QString reason;
  };
  // The limit of two bytes lets a write begin and then fail. A save that wrote straight into the
  // old file would leave it cut short there, which is what the comparison of the bytes looks for.
  const std::vector<Fault> faults{
      {"a folder that cannot be made", true, 0, QStringLiteral("Could not create the folder ")},
      {"a disk full before the first byte", false, 0, QStringLiteral(": File too large")},
      {"a disk full after two bytes", false, 2, QStringLiteral(": File too large")}};
  // Numbers the pairs of file and fault. Each pair has its own receipts folder and shop folder, so
  // a failure in one leaves nothing behind for the next.
  int shop = 0;
  for (const File& file : files) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(file.name) + ", " + fault.name);
      const QString receipts = dir.filePath(QStringLiteral("receipts%1").arg(++shop));
      // A plain file takes the folder's name, so the folder cannot be made, whatever rights the
      // test runs with.
      if (fault.folderBlocked) dir.writeFile(QStringLiteral("receipts%1").arg(shop), "a file");
      const testing::ControllerEnvironment environment{{"VELMORANT_RECEIPTS_DIR", receipts}};
      const QString path = receipts + QLatin1Char('/') + file.fileName;
      const QString folder = QStringLiteral("alerts%1").arg(shop);
      auto controller = start(environment, folder);
      // Puts a good file in place for the disk faults. The save under the fault then has something
      // to lose, in the file and in the value shown.
      if (!fault.folderBlocked) file.save(*controller, false);
      const QString before = file.shown(*controller);
      QFile stored(path);
      // A file that cannot be opened counts as empty, which is what the blocked folder gives.
      const QByteArray storedBefore = stored.open(QIODevice::ReadOnly) ? stored.readAll() : "";
      stored.close();
      // Checks the setup itself: the first save must have written something unless the folder was
      // blocked, or the later comparison would match two empty values.
      EXPECT_EQ(storedBefore.isEmpty(), fault.folderBlocked);
      {
        // The limit holds for this block only and is gone before the files are read and the shop
        // is started again. It is optional because the blocked folder needs no limit.
        std::optional<testing::FullDiskForFiles> full;
        if (!fault.folderBlocked) full.emplace(fault.bytesAllowed);
        file.save(*controller, true);
      }
      EXPECT_TRUE(controller->statusMessage().startsWith(file.failure))
          << controller->statusMessage().toStdString();
      EXPECT_TRUE(controller->statusMessage().contains(fault.reason))
          << controller->statusMessage().toStdString();
      // The second value must not stay on show after its save has failed, or the user would see a
      // setting that is gone at the next start.
      EXPECT_EQ(file.shown(*controller), before);
      QByteArray storedAfter;
      if (stored.open(QIODevice::ReadOnly)) storedAfter = stored.readAll();
      stored.close();
      EXPECT_EQ(storedAfter, storedBefore);
      // The first controller is closed before another one opens the same shop folder. What the new
      // one shows is then read from disk and not left over in memory.
      controller.reset();
      EXPECT_EQ(file.shown(*start(environment, folder)), before);
    }
  }
}

}  // namespace
}  // namespace velmorant
