// The reads the queue repair and the sync summary use on a shop with a long
// synced history: each gives what the full list would give, through an index.

#include "core_domain/sales/sale.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "store_test_support.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::preparedSql;
using testing::taskFields;
using Ids = std::vector<QString>;

// Minutes count from 09:00 UTC on one fixed day; lookupAt(20, 500) is 09:20 plus half a
// millisecond, finer than a whole-millisecond time can hold.
UtcDateTime lookupAt(int minute, int micro = 0) {
  return UtcDateTime::fromUtcFields(2026, 4, 2, 9, minute).addMicroseconds(micro);
}

// The amounts agree with each other: 1 piece at 10 gives a subtotal, total and cash payment of 10.
// Line and payment ids are built from the sale id, so many sales can be saved side by side. A
// syncedAt of nullopt makes the sale an unsynced one.
Sale saleOf(const QString& id, UtcDateTime createdAt, std::optional<UtcDateTime> syncedAt,
            std::optional<QString> branch = QStringLiteral("b1"),
            const QString& store = QStringLiteral("s1")) {
  return Sale{.id = id,
              .tenantId = QStringLiteral("t1"),
              .storeId = store,
              .branchId = std::move(branch),
              .deviceId = QStringLiteral("d1"),
              .operatorId = QStringLiteral("u1"),
              .lines = {SaleLine{.id = id + "-l1",
                                 .saleId = id,
                                 .productId = QStringLiteral("p1"),
                                 .productName = QStringLiteral("Ring"),
                                 .quantity = 1,
                                 .unitPrice = 10}},
              .payments = {Payment{
                  .id = id + "-p1", .saleId = id, .method = PaymentMethod::cash, .amount = 10}},
              .subtotalAmount = 10,
              .totalAmount = 10,
              .createdAt = createdAt,
              .status = SaleStatus::completed,
              .syncedAt = syncedAt};
}

Ids saleIds(const std::vector<Sale>& sales) {
  Ids ids;
  for (const Sale& sale : sales) ids.push_back(sale.id);
  return ids;
}

// The plan SQLite chooses for the first statement `action` runs, bound with `scope`.
std::vector<std::string> planOfFirstStatement(SqliteLocalStore& store,
                                              const std::function<void()>& action,
                                              const StoreScopeFilter& scope,
                                              const std::optional<QString>& fifth = {}) {
  // Taking the SQL from the real call keeps the plan check tied to the query the store runs, with
  // no copy of it to maintain here.
  const std::vector<std::string> texts = preparedSql(store.connection(), action);
  // With no statement there is no plan, and the empty list makes a later mentions check fail
  // instead of passing unnoticed.
  if (texts.empty()) return {};
  SQLite::Statement plan(store.connection(), "EXPLAIN QUERY PLAN " + texts.front());
  RecordRowBinder binder(plan);
  // The scope has to be bound before the extra value, so that fifth lands on the parameter after
  // the scope's four.
  binder.scope(scope);
  if (fifth) binder.text(fifth);
  std::vector<std::string> details;
  while (plan.executeStep()) details.push_back(plan.getColumn("detail").getString());
  return details;
}

// Looks for a part of a plan line, since SQLite puts the table name before the index and the
// search terms after it. "USING INDEX x" does not match "USING COVERING INDEX x", so the expected
// text also fixes which kind of access is meant.
bool mentions(const std::vector<std::string>& details, const std::string& text) {
  return std::any_of(details.begin(), details.end(), [&](const std::string& detail) {
    return detail.find(text) != std::string::npos;
  });
}

// Adds helpers that fill the two archives with tasks of tenant t1 and store s1. Branch and device
// are optional, so a test can archive rows that lack one of them and see how a scope treats the
// gap.
class SyncWorkLookups : public testing::SyncStoreFixture {
 protected:
  void archiveSynced(const QString& id, const QString& entityType, const QString& entityId,
                     std::optional<QString> branch, std::optional<QString> device) {
    store.archiveSyncedSyncTask(SyncedSyncTaskRecord{.syncReceiptId = QStringLiteral("rcpt-") + id,
                                                     .taskId = id,
                                                     .entityType = entityType,
                                                     .entityId = entityId,
                                                     .payloadJson = QStringLiteral("{}"),
                                                     .tenantId = QStringLiteral("t1"),
                                                     .storeId = QStringLiteral("s1"),
                                                     .branchId = std::move(branch),
                                                     .deviceId = std::move(device),
                                                     .sequenceNumber = 1,
                                                     .createdAt = lookupAt(0),
                                                     .syncedAt = lookupAt(1)});
  }
  void archiveResolved(const QString& id, const QString& entityType, const QString& entityId,
                       std::optional<QString> branch, std::optional<QString> device) {
    // The fields are changed before the SyncTask is built, and the record is then copied from that
    // task, so both agree.
    SyncTask::Fields fields = taskFields(id);
    fields.entityType = entityType;
    fields.entityId = entityId;
    fields.branchId = std::move(branch);
    fields.deviceId = std::move(device);
    store.archiveResolvedSyncTask(testing::resolvedRecordFromTask(
        SyncTask(fields), QStringLiteral("res-") + id, lookupAt(2), QStringLiteral("refused")));
  }
};

// The expected result is derived from listSales by dropping synced sales, so scope rules and order
// are compared without being restated. The sales are saved out of time order, which keeps
// insertion order from passing as the right one.
TEST_F(SyncWorkLookups, UnsyncedSalesAreTheSaleListWithoutTheSyncedOnesInItsOrder) {
  for (const Sale& sale : {
           saleOf("a-synced", lookupAt(1), lookupAt(30)),
           saleOf("b-open", lookupAt(2), std::nullopt),
           saleOf("c-open-newest", lookupAt(9), std::nullopt),
           saleOf("d-open-oldest", lookupAt(0), std::nullopt),
           saleOf("e-other-branch", lookupAt(3), std::nullopt, QStringLiteral("b2")),
           saleOf("f-no-branch", lookupAt(4), std::nullopt, std::nullopt),
           saleOf("g-other-store", lookupAt(5), std::nullopt, QStringLiteral("b1"),
                  QStringLiteral("s2")),
           saleOf("h-synced-late", lookupAt(8), lookupAt(40)),
       }) {
    repository.saveSale(sale);
  }
  forEachCase<StoreScopeFilter>(
      {
          {.tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"},
          {.tenantId = "t1", .storeId = "s1"},
          {.storeId = "s2"},
          {},
      },
      [&](const StoreScopeFilter& scope) {
        std::vector<Sale> expected = repository.listSales(scope);
        std::erase_if(expected, [](const Sale& sale) { return sale.syncedAt.has_value(); });
        const std::vector<Sale> unsynced = repository.listUnsyncedSales(scope);
        EXPECT_EQ(saleIds(unsynced), saleIds(expected));
        EXPECT_EQ(unsynced, expected);  // lines and payments included
      });
  // Comparing two lists would not notice a mistake they share, so one result is written out:
  // newest first, 09:09, 09:02, 09:00. The sale without a branch is absent, as a scope that names
  // b1 does not take it in.
  EXPECT_EQ(saleIds(repository.listUnsyncedSales(
                {.tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"})),
            (Ids{"c-open-newest", "b-open", "d-open-oldest"}));

  const StoreScopeFilter terminal{
      .tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"};
  const auto plan = planOfFirstStatement(
      store, [&] { store.getUnsyncedSales(terminal); }, terminal);
  EXPECT_TRUE(mentions(plan, "USING INDEX idx_sales_unsynced")) << ::testing::PrintToString(plan);
}

TEST_F(SyncWorkLookups, TheLatestSyncIsTheLatestTimeEvenWhenItsTextSortsFirst) {
  const StoreScopeFilter terminal{
      .tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"};
  EXPECT_EQ(repository.getLatestSaleSyncedAt(terminal), std::nullopt);

  repository.saveSale(saleOf("open", lookupAt(1), std::nullopt));
  // A sale that is still open adds no sync time, so the answer stays empty and does not fall back
  // to createdAt.
  EXPECT_EQ(repository.getLatestSaleSyncedAt(terminal), std::nullopt);

  // "…09:20:00.000500Z" sorts before "…09:20:00.000Z" as text but is later.
  repository.saveSale(saleOf("early", lookupAt(1), lookupAt(10)));
  // Both texts agree up to "20:00.000"; then "5" meets "Z" and sorts first. A plain maximum over
  // the text would therefore pick this sale instead of the one 500 microseconds later.
  repository.saveSale(saleOf("whole-ms", lookupAt(2), lookupAt(20)));
  repository.saveSale(saleOf("half-ms-later", lookupAt(3), lookupAt(20, 500)));
  repository.saveSale(
      saleOf("elsewhere", lookupAt(4), lookupAt(50), QStringLiteral("b1"), QStringLiteral("s2")));
  // The sale of store s2 was synced at 09:50, later than the others, so this result also shows
  // that the scope is applied. Naming s2, or no scope at all, brings 09:50 back.
  EXPECT_EQ(repository.getLatestSaleSyncedAt(terminal), lookupAt(20, 500));
  EXPECT_EQ(repository.getLatestSaleSyncedAt({.storeId = "s2"}), lookupAt(50));
  EXPECT_EQ(repository.getLatestSaleSyncedAt({}), lookupAt(50));

  const auto plan = planOfFirstStatement(
      store, [&] { store.getLatestSaleSyncedAt(terminal); }, terminal);
  EXPECT_TRUE(mentions(plan, "USING INDEX idx_sales_synced_at")) << ::testing::PrintToString(plan);
}

TEST_F(SyncWorkLookups, ArchivedEntityTypesFollowTheArchivesScopeRules) {
  archiveSynced("s-exact", "sale", "sale-1", "b1", "d1");
  // The upper-case type shows that a type comes back as it was stored, without folding its case.
  archiveSynced("s-no-branch", "SALE", "sale-2", std::nullopt, "d1");
  archiveSynced("s-no-device", "sale", "sale-3", "b1", std::nullopt);
  archiveSynced("s-other-branch", "sale", "sale-4", "b2", "d1");
  archiveResolved("r-exact", "sale", "sale-5", "b1", "d1");
  // Shares the entity id sale-1 with a row of the synced archive, so the lookup has to combine
  // both archives to return two types.
  archiveResolved("r-movement", "stock_movement", "sale-1", "b1", "d1");
  archiveResolved("r-other-device", "sale", "sale-6", "b1", "d2");

  const StoreScopeFilter terminal{
      .tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"};
  struct Case {
    const char* entityId;
    StoreScopeFilter scope;
    std::vector<QString> types;
  };
  forEachCase<Case>(
      {
          {"sale-1", terminal, {"sale", "stock_movement"}},
          {"sale-2", terminal, {"SALE"}},  // a row without a branch passes
          {"sale-3", terminal, {}},        // a row without a device does not
          {"sale-3", {.tenantId = "t1", .storeId = "s1"}, {"sale"}},
          {"sale-4", terminal, {}},
          {"sale-5", terminal, {"sale"}},
          {"sale-6", terminal, {}},
          {"sale-7", terminal, {}},
          {"sale-1", {.tenantId = "t9"}, {}},
      },
      [&](const Case& c) {
        // Sorted because the order of the types is not part of the check; the expected lists above
        // must therefore be in sorted order themselves.
        std::vector<QString> types =
            repository.getArchivedSyncEntityTypes(QString::fromLatin1(c.entityId), c.scope);
        std::sort(types.begin(), types.end());
        EXPECT_EQ(types, c.types);
      });

  // The entity id is passed as the value that follows the scope. Both index names must appear in
  // the plan of this one statement, so neither archive may be read without its index.
  const auto plan = planOfFirstStatement(
      store, [&] { store.getArchivedSyncEntityTypes(QStringLiteral("sale-1"), terminal); },
      terminal, QStringLiteral("sale-1"));
  EXPECT_TRUE(mentions(plan, "USING INDEX idx_synced_sync_tasks_entity"))
      << ::testing::PrintToString(plan);
  EXPECT_TRUE(mentions(plan, "USING INDEX idx_resolved_sync_tasks_entity"))
      << ::testing::PrintToString(plan);
}

TEST_F(SyncWorkLookups, TheSyncedCountIsTheLengthOfTheSyncedList) {
  archiveSynced("one", "sale", "sale-1", "b1", "d1");
  archiveSynced("two", "sale", "sale-2", std::nullopt, "d1");
  archiveSynced("three", "sale", "sale-3", "b1", std::nullopt);
  archiveSynced("four", "sale", "sale-4", "b2", "d2");
  forEachCase<StoreScopeFilter>(
      {
          {.tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"},
          {.tenantId = "t1", .storeId = "s1", .branchId = "b2"},
          {.deviceId = "d2"},
          {.tenantId = "t2"},
          {},
      },
      [&](const StoreScopeFilter& scope) {
        // The size is unsigned, so it is cast to compare with the count as a signed number.
        EXPECT_EQ(repository.countSyncedSyncTasks(scope),
                  static_cast<std::int64_t>(repository.listSyncedSyncTasks(scope).size()));
      });
  const StoreScopeFilter terminal{
      .tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"};
  // A fixed number guards against count and list being wrong in the same way. "one" matches
  // exactly and "two" passes without a branch; "three" lacks a device and "four" differs in branch
  // and device.
  EXPECT_EQ(repository.countSyncedSyncTasks(terminal), 2);
  const auto plan = planOfFirstStatement(
      store, [&] { store.countSyncedSyncTasks(terminal); }, terminal);
  // A covering index holds all the columns the query needs, so the count never reads the table
  // rows; a plain "USING INDEX" would fail here.
  EXPECT_TRUE(mentions(plan, "USING COVERING INDEX idx_synced_sync_tasks_scope"))
      << ::testing::PrintToString(plan);
}

}  // namespace
}  // namespace velmorant
