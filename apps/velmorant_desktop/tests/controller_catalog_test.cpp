// Categories and unit types through the controller on a real shop database:
// how typed names become ids, the lists derived while nothing is stored, the
// saves and deletes with their sync tasks, audit events and forced sync run,
// and the refusals that store and send nothing.

#include "catalog_test_fixture.h"

#include "providers/catalog_rules.h"

namespace velmorant {
namespace {

using testing::CatalogControllerTest;
using testing::forEachCase;
using testing::waitForTask;

using Ids = std::vector<QString>;

// Collects the ids in the order of the records, so a comparison with an Ids list checks the order
// as well as the contents. As a template it serves both Category and UnitType, which share an id
// field.
template <typename Record>
Ids catalogIdsOf(const std::vector<Record>& records) {
  Ids ids;
  for (const Record& record : records) ids.push_back(record.id);
  return ids;
}

TEST(CatalogRules, TypedNamesBecomeIdsAndIdsReadableNames) {
  struct Case {
    QString typed;
    QString id;
  };
  // Letters are lowered, a run of other characters becomes one underscore, and underscores at the
  // ends are dropped: "__Dairy--&  Eggs__" gives "dairy_eggs". Accented letters count as
  // separators too, so è, the space, û and é in "Crème Brûlée" leave "cr_me_br_l_e". Text without
  // a usable character gives an empty id, which the saves further down refuse.
  forEachCase<Case>({{"Hot Drinks!", "hot_drinks"},
                     {"  Snacks ", "snacks"},
                     {"!!! ...", ""},
                     {"__Dairy--&  Eggs__", "dairy_eggs"},
                     {"Crème Brûlée", "cr_me_br_l_e"},
                     {"KG", "kg"},
                     {"box 12", "box_12"}},
                    [](const Case& c) { EXPECT_EQ(normalizeCategoryId(c.typed), c.id); });

  struct Named {
    QString id;
    QString name;
  };
  // The way back is not an exact inverse: "Hot Drinks!" becomes "hot_drinks", which reads back as
  // "Hot Drinks" without the mark. Runs of separators collapse here as well, so an untidy id still
  // gives single spaces.
  forEachCase<Named>({{"hot_drinks", "Hot Drinks"},
                      {"snacks", "Snacks"},
                      {"__frozen--food  items_", "Frozen Food Items"},
                      {"box_12", "Box 12"},
                      {"", ""}},
                     [](const Named& c) { EXPECT_EQ(prettyCategoryName(c.id), c.name); });
}

TEST(CatalogRules, SkusAreTheTypedOneOrTheCategoryAndTheTimeInBase36) {
  // The time part is the microseconds since the Unix epoch in base 36. This instant is
  // 1767225600000000, a multiple of 1296 (36 squared), so its last two digits are 00 and the small
  // offsets below are easy to read.
  const UtcDateTime newYear = UtcDateTime::fromUtcFields(2026, 1, 1);
  struct Case {
    QString base;
    UtcDateTime time;
    QString typed;
    QString sku;
  };
  // One microsecond more ends in 01 and 36 more carry into 10, so products made a microsecond
  // apart get different SKUs. The prefix is the first four letters or digits of the category in
  // capitals, skipping the underscore (HOTD), shorter when there are fewer (A1), and SKU when
  // there are none. A typed SKU is trimmed and capitalised and leaves the time out, while one of
  // blanks counts as not typed.
  forEachCase<Case>(
      {{"general", newYear, "", "GENE-HEFG8DTS00"},
       {"general", newYear.addMicroseconds(1), "  ", "GENE-HEFG8DTS01"},
       {"general", newYear.addMicroseconds(36), "", "GENE-HEFG8DTS10"},
       {"hot_drinks", newYear, "", "HOTD-HEFG8DTS00"},
       {"a1", newYear, "", "A1-HEFG8DTS00"},
       {"___", newYear, "", "SKU-HEFG8DTS00"},
       {"general", newYear, " ab-1 ", "AB-1"}},
      [](const Case& c) { EXPECT_EQ(normalizeProductSku(c.base, c.time, c.typed), c.sku); });
}

TEST(CatalogRules, TheFirstReasonWordNamesTheMovement) {
  struct Case {
    QString reason;
    std::int64_t change;
    StockMovementType type;
  };
  // Where two known words occur, the one written first decides: "purchase return to supplier" is a
  // purchase, not a refund. Without a known word the sign of the change decides: "Recount" is a
  // correction at -3 and a purchase at 3, and an empty reason at -1 is a correction. "Stock" by
  // itself is not such a word, so "Stock correction" goes on to its second word.
  forEachCase<Case>({{"Customer return", 2, StockMovementType::refund},
                     {"Opening stock", 5, StockMovementType::openingStock},
                     {"Recount", -3, StockMovementType::correction},
                     {"Recount", 3, StockMovementType::purchase},
                     {"  DAMAGED in transit ", -1, StockMovementType::damage},
                     {"purchase return to supplier", -4, StockMovementType::purchase},
                     {"sale correction", -1, StockMovementType::sale},
                     {"Refund", 1, StockMovementType::refund},
                     {"Transfer to branch", -2, StockMovementType::transfer},
                     {"Stock correction", 2, StockMovementType::correction},
                     {"Weekly restock", 6, StockMovementType::restock},
                     {"", -1, StockMovementType::correction}},
                    [](const Case& c) {
                      EXPECT_EQ(movementTypeForAdjustmentReason(c.reason, c.change), c.type);
                    });
}

class ControllerCatalog : public CatalogControllerTest {};

TEST_F(ControllerCatalog, WithNothingStoredTheListsComeFromTheProductsAndTheBuiltInUnits) {
  const auto controller = start();
  SQLite::Database& db = Access::store(*controller).connection();
  // Both tables are emptied directly in the database, because the derived lists appear only while
  // no row is stored.
  db.exec("DELETE FROM scoped_categories; DELETE FROM scoped_unit_types;");
  storeProduct(*controller, "tea", "hot_drinks");
  storeProduct(*controller, "crisps", "snacks");
  storeProduct(*controller, "cocoa", "hot_drinks");

  const std::vector<Category> categories = controller->categories();
  // Three products give two categories: the shared "hot_drinks" is listed once.
  EXPECT_EQ(catalogIdsOf(categories), (Ids{"hot_drinks", "snacks"}));
  // Stops the test here if the size is wrong, since the lines below index into the vector.
  ASSERT_EQ(categories.size(), 2u);
  EXPECT_EQ(categories[0].name, QStringLiteral("Hot Drinks"));
  EXPECT_EQ(categories[1].name, QStringLiteral("Snacks"));
  // Derived categories belong to no stored row, yet they carry the store and device of the current
  // sync context like saved ones.
  EXPECT_EQ(categories[0].storeId, controller->syncContext().storeId);
  EXPECT_EQ(categories[0].deviceId, controller->syncContext().deviceId);
  EXPECT_EQ(controller->productCountForCategory("hot_drinks"), 2);
  EXPECT_EQ(controller->productCountForCategory("Hot Drinks"), 0);  // ids are exact

  const std::vector<UnitType> units = controller->unitTypes();
  // This is the built-in order, not an alphabetical one; the unit type test below sees the same
  // five sorted once they are stored.
  EXPECT_EQ(catalogIdsOf(units), (Ids{"unit", "kg", "liter", "meter", "service"}));
  for (const UnitType& unit : units) {
    EXPECT_EQ(unit.isStockTrackedByDefault, unit.id != QStringLiteral("service"))
        << unit.id.toStdString();
    EXPECT_EQ(unit.branchId, controller->syncContext().branchId);
  }
  // Unit type ids are compared in their id form.
  EXPECT_EQ(controller->productCountForUnitType(" Unit "), 3);
}

TEST_F(ControllerCatalog, ACategoryIsSavedRenamedAndDeletedWithItsTasksAuditAndSync) {
  const auto controller = startLinked();
  // Later push counts are measured from this number, so they show what the writes sent and not
  // what starting the controller may have sent.
  const std::size_t before = pushes();

  // Without an id the save derives one from the name. The stored name is only trimmed and keeps
  // its "!", while the id becomes "hot_drinks".
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, "  Hot Drinks! ")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Category added: Hot Drinks!"));
  // Read from the repository rather than through categories(), which could also show a category
  // derived from products; this proves a stored row.
  const std::vector<Category> stored =
      Access::repository(*controller)
          .listCategories({.storeId = controller->syncContext().storeId});
  const auto added = std::find_if(stored.begin(), stored.end(),
                                  [](const Category& c) { return c.id == "hot_drinks"; });
  ASSERT_NE(added, stored.end());
  EXPECT_EQ(added->name, QStringLiteral("Hot Drinks!"));
  EXPECT_EQ(added->tenantId, controller->syncContext().tenantId);
  EXPECT_EQ(pushes(), before + 1);  // the forced run sent the create at once
  const JsonMap pushed = backend.requestsTo(testing::TestBackend::kPushPath).back().json();
  EXPECT_NE(pushed.dump().find("\"hot_drinks\""), std::string::npos);
  const auto created = auditEvents(*controller, "category.created");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].entityId, QStringLiteral("hot_drinks"));
  EXPECT_EQ(detailsOf(created[0]), JsonMap({{"name", "Hot Drinks!"}, {"productCount", 0}}));

  // A rename keeps the id; a name that gives an existing id updates it.
  storeProduct(*controller, "tea", "hot_drinks");
  // The id passed in wins over the name: "Warm drinks" by itself would have become "warm_drinks"
  // and left products under "hot_drinks" behind.
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateCategory("hot_drinks", "Warm drinks")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Category updated: Warm drinks"));
  // No id is given, but "HOT drinks" normalises to "hot_drinks", which is stored already, so the
  // status says updated rather than added.
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, "HOT drinks")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Category updated: HOT drinks"));
  const std::vector<Category> renamed = controller->categories();
  EXPECT_EQ(std::count_if(renamed.begin(), renamed.end(),
                          [](const Category& c) { return c.id == "hot_drinks"; }),
            1);
  const auto updated = auditEvents(*controller, "category.updated");
  ASSERT_EQ(updated.size(), 2u);
  // The events come oldest first, so index 1 is the second save. Its count is 1 because tea was
  // stored in the category after the create, whose event recorded 0.
  EXPECT_EQ(detailsOf(updated[1]), JsonMap({{"name", "HOT drinks"}, {"productCount", 1}}));
  // One push for the create and one for each of the two updates.
  EXPECT_EQ(pushes(), before + 3);

  // Deleted once no product uses it.
  Access::store(*controller).connection().exec("DELETE FROM products WHERE id = 'tea'");
  // The record holds just the id and the name; the delete finds the category by the id, and the
  // status shows the name.
  ASSERT_TRUE(
      waitForTask(controller->deleteCategory(Category{.id = "hot_drinks", .name = "HOT drinks"})));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Category deleted: HOT drinks"));
  const Ids left = catalogIdsOf(controller->categories());
  EXPECT_EQ(std::find(left.begin(), left.end(), "hot_drinks"), left.end());
  EXPECT_EQ(auditEvents(*controller, "category.deleted").size(), 1u);
  EXPECT_EQ(pushes(), before + 4);
  EXPECT_TRUE(controller->syncTasks().empty());
  // Each task was sent before the next write of the same category, so no queued task was left for
  // a later one to replace.
  EXPECT_TRUE(auditEvents(*controller, "sync_queue.superseded").empty());
}

TEST_F(ControllerCatalog, UnitTypesServiceIsNeverTrackedAndOnlyCustomUnusedOnesGo) {
  const auto controller = startLinked();
  const std::size_t before = pushes();

  // The built-in service, typed with tracking on: stored untracked, as an update.
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateUnitType(true, "Service")));
  // The typed name normalises to the id of the existing built-in, which makes this an update even
  // though no id was given.
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Unit type updated: Service"));
  const auto service = auditEvents(*controller, "unit_type.updated");
  ASSERT_EQ(service.size(), 1u);
  // The event records the value as stored: tracking was passed as true, but the service unit is
  // written as false.
  EXPECT_EQ(
      detailsOf(service[0]),
      JsonMap({{"name", "Service"}, {"productCount", 0}, {"isStockTrackedByDefault", false}}));
  const std::vector<UnitType> units = controller->unitTypes();
  const auto stored =
      std::find_if(units.begin(), units.end(), [](const UnitType& u) { return u.id == "service"; });
  ASSERT_NE(stored, units.end());
  EXPECT_EQ(stored->name, QStringLiteral("Service"));
  EXPECT_FALSE(stored->isStockTrackedByDefault);
  EXPECT_EQ(std::count_if(units.begin(), units.end(),
                          [](const UnitType& u) { return u.id == "service"; }),
            1);

  // A custom box is added and deleted.
  ASSERT_TRUE(waitForTask(controller->saveOrUpdateUnitType(true, "Box")));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Unit type added: Box"));
  ASSERT_EQ(auditEvents(*controller, "unit_type.created").size(), 1u);
  ASSERT_TRUE(waitForTask(controller->deleteUnitType(UnitType{.id = "box", .name = "Box"})));
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Unit type deleted: Box"));
  const Ids left = catalogIdsOf(controller->unitTypes());
  // Box is gone and the five built-ins remain, now in alphabetical order.
  EXPECT_EQ(left, (Ids{"kg", "liter", "meter", "service", "unit"}));
  // The service update, the box create and the box delete sent one push each.
  EXPECT_EQ(pushes(), before + 3);
  EXPECT_TRUE(controller->syncTasks().empty());
}

// Refused writes: the failure status, no business row changed and nothing
// sent; the product count is reported before the built-in rule.
TEST_F(ControllerCatalog, RefusedWritesStoreAndSendNothing) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>(VelmorantController&)> write;
    QString status;
    QString juiceUnit = QStringLiteral("unit");  // the unit of the one product outside snacks
  };
  // The id "--" is refused although the name "Snacks" is good, since a given id is normalised in
  // place of the name and nothing is left of it.
  forEachCase<Case>(
      {
          {"blank category name",
           [](VelmorantController& c) { return c.saveOrUpdateCategory(std::nullopt, "   "); },
           "Category save failed: Category name is required."},
          {"punctuation only",
           [](VelmorantController& c) { return c.saveOrUpdateCategory(std::nullopt, "?!*"); },
           "Category save failed: Category name must include a letter or number."},
          {"an id of punctuation",
           [](VelmorantController& c) { return c.saveOrUpdateCategory("--", "Snacks"); },
           "Category save failed: Category name must include a letter or number."},
          {"a category still in use",
           [](VelmorantController& c) {
             // The 3 in the message is the number of products the runner below stores in snacks:
             // crisps, nuts and popcorn.
             return c.deleteCategory(Category{.id = "snacks", .name = "Snacks"});
           },
           "Category delete failed: Move 3 product(s) out of Snacks before deleting "
           "it."},
          {"blank unit type name",
           [](VelmorantController& c) { return c.saveOrUpdateUnitType(true, ""); },
           "Unit type save failed: Unit type name is required."},
          {"unit type of punctuation",
           [](VelmorantController& c) { return c.saveOrUpdateUnitType(true, "#"); },
           "Unit type save failed: Unit type name must include a letter or number."},
          {"a built-in unit type",
           [](VelmorantController& c) {
             return c.deleteUnitType(UnitType{.id = "kg", .name = "kg"});
           },
           "Unit type delete failed: Built-in unit types cannot be deleted."},
          {"a built-in unit type in use: its count first",
           [](VelmorantController& c) {
             // The juice has the unit " KG", which matches "kg" in id form, so the count is 1 and
             // is reported before the built-in rule. The message takes its name from the record
             // passed in, hence Kilogram. In the case above nothing uses kg, so the built-in rule
             // answers.
             return c.deleteUnitType(UnitType{.id = "kg", .name = "Kilogram"});
           },
           "Unit type delete failed: Move 1 product(s) out of Kilogram before deleting "
           "it.",
           " KG"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The captured counter gives each case a folder of its own, refused1, refused2 and so on,
        // so rows stored by one case cannot change the counts of the next.
        const auto controller =
            startLinked(UserRole::owner, QStringLiteral("refused%1").arg(++folder));
        for (const char* id : {"crisps", "nuts", "popcorn"})
          storeProduct(*controller, id, "snacks");
        Product juice = storeProduct(*controller, "juice", "drinks");
        juice.customUnitTypeName = c.juiceUnit;
        Access::repository(*controller).upsertProduct(juice);
        // Taken after the products are stored, so that a difference can come only from the refused
        // write.
        const auto rows = businessRowCounts(*controller);
        const std::size_t before = pushes();

        EXPECT_FALSE(waitForTask(c.write(*controller)));
        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_EQ(businessRowCounts(*controller), rows);
        EXPECT_EQ(pushes(), before);
        // A refusal must release the busy state too, or later writes would be turned away.
        EXPECT_FALSE(controller->busy());
      });
}

TEST_F(ControllerCatalog, ACashierMayNotChangeTheCatalogueAndTheRefusalIsAudited) {
  const auto controller = startLinked(UserRole::cashier);
  const auto rows = businessRowCounts(*controller);
  // The name is valid, so the missing permission is the only reason left for the refusal.
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, "Snacks")));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Category save failed: Category save requires Product edit "
                           "permission"));
  EXPECT_FALSE(waitForTask(controller->deleteUnitType(UnitType{.id = "box", .name = "Box"})));
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Unit type delete failed: Unit type delete requires Product "
                           "edit permission"));
  const auto denied = auditEvents(*controller, "access.denied");
  ASSERT_EQ(denied.size(), 2u);
  // For a denied action the entity id names the action, not the category that was typed.
  EXPECT_EQ(denied[0].entityId, QStringLiteral("category_save"));
  // The two denied events were written after this snapshot, so these counts must leave audit
  // events out to stay equal.
  EXPECT_EQ(businessRowCounts(*controller), rows);
  EXPECT_EQ(pushes(), 0u);
}

TEST_F(ControllerCatalog, AWriteWhileBusyDoesNothing) {
  const auto controller = startLinked();
  // Set directly to stand for another operation under way, without having to hold a real one open.
  Access::state(*controller).busy = true;
  const auto rows = rowCounts(*controller);
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateCategory(std::nullopt, "Snacks")));
  EXPECT_FALSE(waitForTask(controller->saveOrUpdateUnitType(true, "Box")));
  EXPECT_EQ(rowCounts(*controller), rows);
  // The status keeps its starting text: a write turned away while busy is told by its false result
  // and does not overwrite the message of the running operation.
  EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready"));
  EXPECT_EQ(pushes(), 0u);
}

}  // namespace
}  // namespace velmorant
