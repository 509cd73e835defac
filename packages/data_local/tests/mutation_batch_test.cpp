/*
 * Checks that a sale batch or a scoped batch is written to the local store as one unit: in a fixed
 * order, or not at all. The builders make records that share one scope, the fixture fills a shop
 * with them, and each test commits a batch through the repository or straight through the store.
 * Results are judged in two ways: through the store's getters, and by reading the tables
 * themselves, either as full copies taken before and after or as a log that triggers keep. A test
 * that needs both the seeded shop and the log must seed first, or the seeding is logged too.
 */
#include "core_domain/errors.h"
#include "core_domain/sales/sale.h"
#include "data_local/pos_repository.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "data_local/sqlite_local_store.h"
#include "store_test_support.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::makeTask;
using testing::queryRows;
using testing::stateErrorOf;
using testing::taskFields;
using testing::TextRow;

// The builders stamp their rows with this one scope, so rewriting the profile or the settings
// meets the seeded row instead of adding a second. The store id is optional here and several
// builders dereference it, so it must stay set.
const StoreScopeFilter kScope{.tenantId = QStringLiteral("T1"),
                              .storeId = QStringLiteral("S1"),
                              .branchId = QStringLiteral("B1"),
                              .deviceId = QStringLiteral("D1")};

// A UTC time in May 2026. Tests that check the order of sales or movements give them different
// days, since the expected lists have the newest first.
UtcDateTime batchAt(int day, int hour = 0) {
  return UtcDateTime::fromUtcFields(2026, 5, day, hour);
}

// The stock is a plain field of the product. A batch stores the figure it is given, so a test that
// sells 2 of 10 must pass 8 itself.
Product batchProduct(const QString& id, std::int64_t stockOnHand = 10) {
  return Product{.id = id,
                 .sku = QStringLiteral("sku-") + id,
                 .name = QStringLiteral("Product ") + id,
                 .categoryId = QStringLiteral("general"),
                 .tenantId = kScope.tenantId,
                 .storeId = kScope.storeId,
                 .branchId = kScope.branchId,
                 .deviceId = kScope.deviceId,
                 .unitPrice = 12.5,
                 .stockOnHand = stockOnHand,
                 .customUnitTypeName = QStringLiteral("unit"),
                 .updatedAt = batchAt(1)};
}

// The type follows from the sign alone: a delta of -2 makes a sale movement, while 2, and also 0,
// make a refund movement. The opening stock of 10 used further down is therefore typed as a refund
// too.
StockMovement movement(const QString& id, const QString& productId, std::int64_t delta,
                       std::optional<QString> saleId = std::nullopt) {
  return StockMovement{.id = id,
                       .productId = productId,
                       .tenantId = kScope.tenantId,
                       .storeId = kScope.storeId,
                       .branchId = kScope.branchId,
                       .deviceId = kScope.deviceId,
                       .quantityDelta = delta,
                       .type = delta < 0 ? StockMovementType::sale : StockMovementType::refund,
                       .occurredAt = batchAt(2),
                       .saleId = std::move(saleId)};
}

// A completed sale of two lines (ids "<id>-l1", "<id>-l2"), paid in two
// parts, with one tax line.
Sale batchSale(const QString& id) {
  // The suffix keeps line ids apart within a sale and, through the sale's id, between sales. The
  // failure cases break this on purpose by reusing an id.
  const auto line = [&](const char* suffix, const QString& productId, std::int64_t quantity) {
    return SaleLine{.id = id + suffix,
                    .saleId = id,
                    .productId = productId,
                    .productName = QStringLiteral("Product ") + productId,
                    .quantity = quantity,
                    .unitPrice = 12.5};
  };
  // The figures agree with each other: 2 and 1 units at 12.5 make 37.5, 15 percent of that is
  // 5.625, rounded to 5.63, and the total of 43.13 is paid as 30 plus 13.13. The first payment
  // leaves its reference and receipt time unset and the second fills both, so reading a sale back
  // covers both forms.
  return Sale{
      .id = id,
      .tenantId = kScope.tenantId,
      .storeId = *kScope.storeId,
      .branchId = kScope.branchId,
      .deviceId = kScope.deviceId,
      .operatorId = QStringLiteral("u1"),
      .lines = {line("-l1", "p1", 2), line("-l2", "p2", 1)},
      .payments = {Payment{
                       .id = id + "-p1", .saleId = id, .method = PaymentMethod::cash, .amount = 30},
                   Payment{.id = id + "-p2",
                           .saleId = id,
                           .method = PaymentMethod::mobileMoney,
                           .amount = 13.13,
                           .reference = QStringLiteral("MM-1"),
                           .receivedAt = batchAt(2)}},
      .subtotalAmount = 37.5,
      .taxAmount = 5.63,
      .taxLines = {SaleTaxLine{.code = "VAT", .label = "VAT", .ratePercent = 15, .amount = 5.63}},
      .totalAmount = 43.13,
      .createdAt = batchAt(2, 9),
      .status = SaleStatus::completed};
}

// Starts from the shared test fields and replaces what ties the task to its entity. The sequence
// number is 1 unless given, so tests that queue several tasks and compare the whole queue in order
// pass rising numbers.
SyncTask taskFor(const QString& id, const QString& entityType, const QString& entityId,
                 std::int64_t sequenceNumber = 1) {
  SyncTask::Fields fields = taskFields(id);
  fields.entityType = entityType;
  fields.entityId = entityId;
  fields.operation = SyncOperation::create;
  fields.sequenceNumber = sequenceNumber;
  return SyncTask(fields);
}

Category batchCategory(const QString& id) {
  return Category{.id = id,
                  .name = QStringLiteral("Category ") + id,
                  .tenantId = kScope.tenantId,
                  .storeId = kScope.storeId,
                  .branchId = kScope.branchId,
                  .deviceId = kScope.deviceId};
}

UnitType batchUnitType(const QString& id) {
  return UnitType{.id = id,
                  .name = QStringLiteral("Unit ") + id,
                  .tenantId = kScope.tenantId,
                  .storeId = kScope.storeId,
                  .branchId = kScope.branchId,
                  .deviceId = kScope.deviceId};
}

// Its id is the scope's store id, the same one the seeded profile has. A changed copy of it
// therefore updates that row in place.
StoreProfile storeProfile() {
  return StoreProfile{.id = *kScope.storeId,
                      .tenantId = kScope.tenantId,
                      .name = QStringLiteral("Golden Counter"),
                      .currencyCode = QStringLiteral("GHS"),
                      .countryCode = QStringLiteral("GH"),
                      .timeZone = QStringLiteral("Africa/Accra")};
}

// Differs from the defaults that seedShop() stores in its tax rate and update time, so a batch
// that skipped the settings would be noticed when they are read back.
SystemSettings settings() {
  SystemSettings s =
      SystemSettings::defaults(kScope.tenantId, *kScope.storeId, kScope.branchId, kScope.deviceId);
  s.defaultTaxRate = 15;
  s.updatedAt = batchAt(3);
  return s;
}

SessionRecord session(const QString& id) {
  return SessionRecord{.id = id,
                       .operatorId = QStringLiteral("u1"),
                       .tenantId = kScope.tenantId,
                       .storeId = kScope.storeId,
                       .branchId = kScope.branchId,
                       .deviceId = kScope.deviceId,
                       .openedAt = batchAt(3, 8),
                       .openingFloat = 100};
}

// The archive entry of a queued task that a newer change supersedes.
ResolvedSyncTaskRecord supersededRecordOf(const SyncTask& task) {
  // Built from the task itself, so its fields match the live row. The store compares the two
  // before it takes the task off the queue, and a record that differs, even in the retry count
  // alone, makes the batch fail.
  return testing::resolvedRecordFromTask(task, QStringLiteral("res-") + task.id(), batchAt(4),
                                         QStringLiteral("superseded"));
}

// The audit event a change's batch writes beside it.
AuditEvent batchAudit(const QString& id, const QString& entityId) {
  return AuditEvent{.id = id,
                    .eventType = QStringLiteral("product.updated"),
                    .occurredAt = batchAt(4),
                    .tenantId = kScope.tenantId,
                    .storeId = kScope.storeId,
                    .entityType = QStringLiteral("product"),
                    .entityId = entityId,
                    .detailJson = QStringLiteral("{}")};
}

// Every table a batch writes, in full.
const std::vector<std::string> kBatchTables{
    "stores",      "system_settings", "scoped_categories", "scoped_unit_types",
    "products",    "sessions",        "stock_movements",   "sales",
    "sale_lines",  "payments",        "sync_tasks",        "resolved_sync_tasks",
    "audit_events"};

// The tests work on the store and repository of the base fixture. The seeding and the write log
// are opt-in: a test that calls neither starts from empty batch tables and no triggers.
class MutationBatchTest : public testing::SyncStoreFixture {
 protected:
  // What the shop holds before each batch: two products, an earlier sale
  // with its stock movement, a category, a unit type, a store profile, the
  // settings and one queued task.
  void seedShop() {
    // The ids matter to the tests. The sale "old" owns the lines old-l1 and old-l2 and the
    // payments old-p1 and old-p2, which the failure cases collide with, and "c-old" and "u-old"
    // are there to be deleted.
    store.upsertProduct(batchProduct("p1"));
    store.upsertProduct(batchProduct("p2"));
    store.recordStockMovement(movement("m-old", "p1", -1, "old"));
    store.saveSale(batchSale("old"));
    store.upsertCategory(batchCategory("c-old"));
    store.upsertUnitType(batchUnitType("u-old"));
    store.upsertStoreProfile(storeProfile());
    store.upsertSystemSettings(SystemSettings::defaults(kScope.tenantId, *kScope.storeId,
                                                        kScope.branchId, kScope.deviceId));
    store.enqueue(queuedTask);
  }

  using Snapshot = std::map<std::string, std::vector<TextRow>>;
  // Reads each column of each row, so a changed value shows as well as an added or missing row.
  // Ordering by rowid makes two copies comparable, and a row deleted and inserted again behind
  // others would show as moved. A table added to the batches must be added to kBatchTables, or a
  // leftover in it goes unseen.
  Snapshot snapshot() {
    Snapshot tables;
    for (const std::string& table : kBatchTables) {
      tables[table] = queryRows(store.connection(), "SELECT * FROM " + table + " ORDER BY rowid");
    }
    return tables;
  }

  // Logs every row inserted into, updated in or deleted from the batch
  // tables, in order.
  void logWrites() {
    // The rising seq keeps the order of writes across tables. The log lives in the same database
    // and is filled inside the batch's own transaction, so a batch rolled back takes its entries
    // with it; only batches that commit can be judged by it.
    exec("CREATE TABLE write_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, entry TEXT NOT NULL)");
    for (const std::string& table : kBatchTables) {
      for (const std::string op : {"INSERT", "UPDATE", "DELETE"}) {
        // SQLite runs such a trigger once per row, so a sale with two lines leaves two entries. An
        // upsert that updates the row in place logs UPDATE, while one that replaced the row would
        // log an INSERT, which is how the tests tell the two apart.
        exec("CREATE TRIGGER log_" + op + "_" + table + " AFTER " + op + " ON " + table +
             " BEGIN INSERT INTO write_log (entry) VALUES ('" + op + " " + table + "'); END");
      }
    }
  }
  std::vector<std::string> writeLog() {
    std::vector<std::string> entries;
    for (const TextRow& row :
         queryRows(store.connection(), "SELECT entry FROM write_log ORDER BY seq")) {
      // The column is declared NOT NULL, so the value is present and can be dereferenced.
      entries.push_back(*row.front());
    }
    return entries;
  }

  // The connection is back in autocommit mode: a new transaction can begin.
  void expectNoTransactionLeftOpen() {
    // The depth is the store's own count, so the database is asked as well: SQLite refuses to
    // begin a transaction inside another, and the empty one would throw if the batch had left its
    // own open.
    EXPECT_EQ(store.transactionDepth(), 0);
    EXPECT_NO_THROW(store.runInImmediateTransaction([] {}));
  }

  const SyncTask queuedTask = taskFor("t-old", "product", "p1");
};

TEST_F(MutationBatchTest, SaleBatchWritesProductsMovementsSalesAndTasksInThatOrder) {
  logWrites();
  // The stock is what remains after the sale: 10 less 2 is 8, and 10 less 1 is 9. The products are
  // read back with exactly these figures, so the batch must not apply the movements to them again,
  // which would give 6 and 8.
  const std::vector<Product> products{batchProduct("p1", 8), batchProduct("p2", 9)};
  const Sale completed = batchSale("s1");
  const std::vector<StockMovement> movements{movement("m1", "p1", -2, "s1"),
                                             movement("m2", "p2", -1, "s1")};
  const std::vector<SyncTask> tasks{taskFor("t-sale", "sale", "s1", 1),
                                    taskFor("t-m1", "stock_movement", "m1", 2)};
  const std::vector<AuditEvent> events{batchAudit("a-sale", "s1")};

  repository.commitSaleMutationBatch(products, {completed}, movements, tasks, events);

  EXPECT_EQ(store.getAllProducts(), products);
  EXPECT_EQ(store.getStockMovements(), movements);
  EXPECT_EQ(store.getAllSales(), std::vector<Sale>{completed});
  EXPECT_EQ(store.getAllSyncTasks(), tasks);
  EXPECT_EQ(store.getAuditEvents(), events);
  // The audit events come before the sync tasks, and the tasks come last. Each sale is followed by
  // its own lines and then its payments.
  EXPECT_EQ(writeLog(), (std::vector<std::string>{
                            "INSERT products", "INSERT products", "INSERT stock_movements",
                            "INSERT stock_movements", "INSERT sales", "INSERT sale_lines",
                            "INSERT sale_lines", "INSERT payments", "INSERT payments",
                            "INSERT audit_events", "INSERT sync_tasks", "INSERT sync_tasks"}));
  expectNoTransactionLeftOpen();
}

TEST_F(MutationBatchTest, RefundBatchRewritesTheOriginalSaleBesideTheRefund) {
  seedShop();
  // The copy keeps the line and payment ids already stored for this sale. Writing it again
  // succeeds only because the batch replaces a sale's old lines and payments instead of adding to
  // them.
  Sale original = batchSale("old").copyWith(
      {.status = SaleStatus::refunded, .notes = QStringLiteral("Refunded")});
  Sale refund = batchSale("r1");
  refund.originalSaleId = QStringLiteral("old");
  refund.lines = {SaleLine{.id = "r1-l1",
                           .saleId = "r1",
                           .productId = "p1",
                           .productName = "Product p1",
                           .quantity = -2,
                           .unitPrice = 12.5}};
  refund.payments = {Payment{.id = "r1-p1", .saleId = "r1", .amount = -25}};
  refund.taxLines.clear();
  refund.status = SaleStatus::refunded;
  // A day later than the original sale, which puts the refund first in the list read back.
  refund.createdAt = batchAt(3);

  store.commitSaleMutationBatch({batchProduct("p1", 12)}, {original, refund},
                                {movement("m-r1", "p1", 2, "r1")},
                                {taskFor("t-orig", "sale", "old"), taskFor("t-r1", "sale", "r1")});

  // The stock of 12 is the given figure, 10 plus the 2 returned. The two movements are the seeded
  // one and the refund's, and the three tasks are the seeded one and the two of this batch.
  EXPECT_EQ(store.getAllSales(), (std::vector<Sale>{refund, original}));  // newest first
  EXPECT_EQ(store.getProductById("p1")->stockOnHand, 12);
  EXPECT_EQ(store.getStockMovements().size(), 2u);
  EXPECT_EQ(count("sync_tasks"), 3);
}

TEST_F(MutationBatchTest, FailedSaleBatchLeavesNothingOfItself) {
  seedShop();
  // A task refused by the database the way a NULL in a NOT NULL column is.
  exec(
      "CREATE TRIGGER poison_task BEFORE INSERT ON sync_tasks WHEN NEW.id = 't-poison' BEGIN "
      "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, state, "
      "created_at) VALUES ('shadow', NULL, 'x', 'create', '{}', 'pending', 'now'); END");

  // Each case spoils a batch that would otherwise commit. Whatever was written before the bad row
  // must be undone: the products, the movement and the rewritten earlier sale in each case, and in
  // the last case the audit event and a good task too.
  struct Case {
    const char* name;
    std::function<void(std::vector<Sale>&, std::vector<SyncTask>&)> spoil;
    std::string expectedError;
  };
  // The spoiled sale is the last of the two, so the earlier one is already rewritten when its line
  // or payment id is met again. Lines and payments must be plain inserts: an upsert would silently
  // move old-l2 from the earlier sale to the new one.
  forEachCase<Case>(
      {
          {"two lines of the sale share an id",
           [](auto& sales, auto&) { sales.back().lines[1].id = sales.back().lines[0].id; },
           "UNIQUE constraint failed: sale_lines.id"},
          {"a line id stored for another sale",
           [](auto& sales, auto&) { sales.back().lines[1].id = QStringLiteral("old-l2"); },
           "UNIQUE constraint failed: sale_lines.id"},
          {"a payment id stored for another sale",
           [](auto& sales, auto&) { sales.back().payments[1].id = QStringLiteral("old-p1"); },
           "UNIQUE constraint failed: payments.id"},
          {"the last sync task breaks a NOT NULL constraint",
           [](auto&, auto& tasks) { tasks.push_back(taskFor("t-poison", "stock_movement", "m1")); },
           "NOT NULL constraint failed: sync_tasks.entity_type"},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since the cases share one database. A case that left something
        // behind fails its own comparison.
        const auto before = snapshot();
        // A refund: the earlier sale rewritten (its lines replaced), then the refund.
        std::vector<Sale> sales{batchSale("old").copyWith({.status = SaleStatus::refunded}),
                                batchSale("s1")};
        std::vector<SyncTask> tasks{taskFor("t-sale", "sale", "s1")};
        c.spoil(sales, tasks);
        try {
          repository.commitSaleMutationBatch({batchProduct("p1", 8), batchProduct("p3")}, sales,
                                             {movement("m1", "p1", -2, "s1")}, tasks,
                                             {batchAudit("a-s1", "s1")});
          ADD_FAILURE() << "the batch committed";
        } catch (const SQLite::Exception& error) {
          // The message is matched as well as the type, so a batch that failed at some other row
          // does not pass for the case under test.
          EXPECT_NE(std::string(error.what()).find(c.expectedError), std::string::npos)
              << error.what();
        }
        EXPECT_EQ(snapshot(), before);
        expectNoTransactionLeftOpen();
      });
}

TEST_F(MutationBatchTest, QueuedTaskIdsKeepTheirOldContentInBothBatches) {
  seedShop();
  // Same id, other content. A task whose id is already queued is neither an error nor an update:
  // the sale beside it is committed and the queued row keeps its payload and retry count.
  SyncTask::Fields changed = queuedTask.fields();
  changed.payloadJson = QStringLiteral("{\"changed\":true}");
  changed.retryCount = 4;

  store.commitSaleMutationBatch({}, {batchSale("s1")}, {}, {SyncTask(changed)});
  EXPECT_TRUE(store.getSaleById("s1").has_value());
  EXPECT_EQ(store.getAllSyncTasks(), std::vector<SyncTask>{queuedTask});

  // With nothing else given, the scoped batch only queues its tasks, in order.
  const auto before = snapshot();
  const SyncTask fresh = taskFor("t-new", "category", "c-new", 2);
  repository.commitScopedMutationBatch({SyncTask(changed), fresh});
  EXPECT_EQ(store.getAllSyncTasks(), (std::vector<SyncTask>{queuedTask, fresh}));
  auto after = snapshot();
  // The queue was just checked and is meant to differ, so its old rows are put back into the copy;
  // the comparison then covers the other tables.
  after["sync_tasks"] = before.at("sync_tasks");
  EXPECT_EQ(after, before);
}

TEST_F(MutationBatchTest, ScopedBatchWritesEveryKindInOrderAndRetiresSupersededTasks) {
  seedShop();
  logWrites();
  const SyncTask next = taskFor("t-new", "product", "p1");
  StockMovement opening = movement("m-open", "p3", 10);
  // Later than the seeded movement of day 2, so it is listed first.
  opening.occurredAt = batchAt(4);
  const ScopedMutationBatchOptions options{
      .storeProfile = storeProfile().copyWith({.name = QStringLiteral("Golden Counter II")}),
      .systemSettings = settings(),
      .categoriesToUpsert = {batchCategory("c-new")},
      .categoriesToDelete = {batchCategory("c-old")},
      .unitTypesToUpsert = {batchUnitType("u-new")},
      .unitTypesToDelete = {batchUnitType("u-old")},
      .productsToUpsert = {batchProduct("p3")},
      .sessionsToUpsert = {session("shift-1")},
      .stockMovements = {opening},
      .resolvedSyncTaskRecords = {supersededRecordOf(queuedTask)},
      .auditEvents = {batchAudit("a-p3", "p3")},
  };

  store.commitScopedMutationBatch({next}, options);

  // The lists hold only the new category and unit type, so the old ones are really gone. Product
  // p3 is read back with a stock of 10, not 20: here too the movement is recorded without being
  // added to the product.
  EXPECT_EQ(store.getStoreProfile(), options.storeProfile);
  EXPECT_EQ(store.getSystemSettings(), options.systemSettings);
  EXPECT_EQ(store.getAllCategories(), options.categoriesToUpsert);
  EXPECT_EQ(store.getAllUnitTypes(), options.unitTypesToUpsert);
  EXPECT_EQ(store.getProductById("p3"), batchProduct("p3"));
  EXPECT_EQ(store.getAllSessions(), options.sessionsToUpsert);
  EXPECT_EQ(store.getStockMovements(),
            (std::vector<StockMovement>{opening, movement("m-old", "p1", -1, "old")}));
  EXPECT_EQ(store.getResolvedSyncTasks(), options.resolvedSyncTaskRecords);
  EXPECT_EQ(store.getAllSyncTasks(), std::vector<SyncTask>{next});
  EXPECT_EQ(store.getAuditEvents(), options.auditEvents);
  // The store profile and the settings of the scope are rewritten in place.
  EXPECT_EQ(writeLog(), (std::vector<std::string>{
                            "UPDATE stores", "UPDATE system_settings", "INSERT scoped_categories",
                            "DELETE scoped_categories", "INSERT scoped_unit_types",
                            "DELETE scoped_unit_types", "INSERT products", "INSERT sessions",
                            "INSERT stock_movements", "INSERT resolved_sync_tasks",
                            "DELETE sync_tasks", "INSERT audit_events", "INSERT sync_tasks"}));
  expectNoTransactionLeftOpen();
}

TEST_F(MutationBatchTest, ScopedBatchOrderDecidesOverlappingRecords) {
  seedShop();
  // Deletes follow upserts, and a superseded task leaves the queue before a
  // new task of the same id is queued.
  SyncTask::Fields replacement = queuedTask.fields();
  replacement.payloadJson = QStringLiteral("{\"id\":\"p1\",\"stockOnHand\":7}");
  // With the order reversed, the new task would meet its own id still queued and be passed over,
  // and the retirement would then remove the old row, leaving the queue empty. In the same way, a
  // delete before the upsert would leave c-new and u-new in the shop.
  repository.commitScopedMutationBatch(
      {SyncTask(replacement)}, {.categoriesToUpsert = {batchCategory("c-new")},
                                .categoriesToDelete = {batchCategory("c-new")},
                                .unitTypesToUpsert = {batchUnitType("u-new")},
                                .unitTypesToDelete = {batchUnitType("u-new")},
                                .resolvedSyncTaskRecords = {supersededRecordOf(queuedTask)}});

  EXPECT_EQ(store.getAllCategories(), std::vector<Category>{batchCategory("c-old")});
  EXPECT_EQ(store.getAllUnitTypes(), std::vector<UnitType>{batchUnitType("u-old")});
  EXPECT_EQ(store.getAllSyncTasks(), std::vector<SyncTask>{SyncTask(replacement)});
  EXPECT_EQ(store.getResolvedSyncTasks().size(), 1u);
}

TEST_F(MutationBatchTest, FailedScopedBatchLeavesNothingOfItself) {
  seedShop();
  // ABORT undoes only the statement that raised it and leaves the transaction open. The rows
  // written earlier in the batch disappear only if the batch rolls back itself.
  exec(
      "CREATE TRIGGER refuse_task BEFORE INSERT ON sync_tasks WHEN NEW.id = 't-refused' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");

  struct Case {
    const char* name;
    std::function<void(std::vector<SyncTask>&, ScopedMutationBatchOptions&)> spoil;
    QString expectedStateError;  // empty: the database's own error
  };
  forEachCase<Case>(
      {
          {"the resolution record no longer matches its live task",
           [](auto&, auto& options) { options.resolvedSyncTaskRecords.front().retryCount = 3; },
           "Bad state: Live pending sync task t-old changed before resolved finalization; "
           "mismatched fields: retry_count. Pending row was retained."},
          {"the same task resolved twice",
           [](auto&, auto& options) {
             // The first record takes the live task off the queue, so the second finds none. A
             // missing live task is an error, not something to skip, and the whole batch goes with
             // it.
             options.resolvedSyncTaskRecords.push_back(options.resolvedSyncTaskRecords.front());
           },
           "Bad state: Live pending sync task t-old was not found for resolved finalization; "
           "pending delete was blocked."},
          {"the last new task is refused",
           [](auto& tasks, auto&) { tasks.push_back(taskFor("t-refused", "product", "p3")); },
           {}},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const auto before = snapshot();
        std::vector<SyncTask> tasks{taskFor("t-new", "product", "p3")};
        // Besides new rows, the batch changes stored ones, such as p1 from a stock of 10 to 3, and
        // deletes others. The rollback must bring back old values and deleted rows, not just
        // remove additions.
        ScopedMutationBatchOptions options{
            .storeProfile = storeProfile().copyWith({.name = QStringLiteral("Renamed")}),
            .systemSettings = settings(),
            .categoriesToUpsert = {batchCategory("c-new")},
            .categoriesToDelete = {batchCategory("c-old")},
            .unitTypesToUpsert = {batchUnitType("u-new")},
            .unitTypesToDelete = {batchUnitType("u-old")},
            .productsToUpsert = {batchProduct("p1", 3), batchProduct("p3")},
            .sessionsToUpsert = {session("shift-1")},
            .stockMovements = {movement("m-open", "p3", 10)},
            .resolvedSyncTaskRecords = {supersededRecordOf(queuedTask)},
            .auditEvents = {batchAudit("a-p3", "p3")},
        };
        c.spoil(tasks, options);
        if (c.expectedStateError.isEmpty()) {
          EXPECT_THROW(repository.commitScopedMutationBatch(tasks, options), SQLite::Exception);
        } else {
          EXPECT_EQ(stateErrorOf([&] { repository.commitScopedMutationBatch(tasks, options); }),
                    c.expectedStateError);
        }
        EXPECT_EQ(snapshot(), before);
        // A depth the store reports about itself, which snapshot() does not cover. It must be back
        // at 0 even when the batch throws while retiring a task.
        EXPECT_EQ(store.guardedDeleteDepth(), 0);
        expectNoTransactionLeftOpen();
      });
}

TEST_F(MutationBatchTest, BatchInsideAnOpenTransactionFailsAtItsBeginAndLeavesItAlone) {
  seedShop();
  const auto before = snapshot();
  const std::vector<std::function<void()>> batches{
      [&] { store.commitSaleMutationBatch({batchProduct("p3")}, {batchSale("s1")}, {}, {}); },
      [&] {
        store.commitScopedMutationBatch(
            {taskFor("t-new", "product", "p3")},
            {.storeProfile = storeProfile().copyWith({.name = QStringLiteral("Renamed")})});
      },
  };
  // The batch's own begin is what fails, as SQLite does not nest transactions. The exception is
  // caught inside the callback, so the outer transaction goes on to commit, and a depth of 1 shows
  // that the failed batch did not count itself in or end its caller's transaction.
  for (const auto& batch : batches) {
    store.runInImmediateTransaction([&] {
      EXPECT_THROW(batch(), SQLite::Exception);
      EXPECT_EQ(store.transactionDepth(), 1);
      // The caller's transaction is still open and can still write.
      store.upsertCategory(batchCategory("c-outer"));
    });
  }
  auto after = snapshot();
  // Both rounds write c-outer, the second over the first, so one row is expected. Its presence
  // proves the outer transactions committed; with that table set aside, nothing of p3, s1, t-new
  // or the renamed profile may show.
  EXPECT_EQ(store.getAllCategories(),
            (std::vector<Category>{batchCategory("c-old"), batchCategory("c-outer")}));
  after["scoped_categories"] = before.at("scoped_categories");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace velmorant
