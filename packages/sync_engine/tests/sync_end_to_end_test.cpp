// Work queued by the shop's writes reaches the backend through the flush:
// a counter sale with its stock movement and a customer saved twice; the
// two tasks of a gold buying write; a gold buying write and two saves of a
// gold customer made through the local write service.
#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/catalog/product.h"
#include "core_domain/catalog/stock_movement.h"
#include "core_domain/sales/customer.h"
#include "core_domain/sales/sale.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/superseded_sync_task.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/retail/scoped_mutation_batch_options.h"
#include "sync_engine/tests/gold_sync_envelope.h"
#include "sync_engine/tests/gold_written_tasks.h"

#include <algorithm>
#include <map>
#include <string>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::BackendRequest;
using testing::kTerminal;
using testing::TestBackend;

using SyncEndToEndTest = testing::SyncCoordinatorTest;

// The id and creation time are fixed, so two calls give two versions of one customer, c1, that
// differ in name, phone and update time.
Customer customer(const QString& name, const QString& phone, UtcDateTime at) {
  return Customer{.id = QStringLiteral("c1"),
                  .tenantId = kTerminal.tenantId,
                  .storeId = kTerminal.storeId,
                  .branchId = kTerminal.branchId,
                  .deviceId = kTerminal.deviceId,
                  .name = name,
                  .phone = phone,
                  .createdAt = UtcDateTime::fromUtcFields(2026, 5, 1),
                  .updatedAt = at};
}

// Four tasks are queued and three are sent: the sale, its movement and the later customer save.
// The earlier save has to end in the resolved archive without reaching the backend.
TEST_F(SyncEndToEndTest, SaleAndTheLatestCustomerSaveReachTheBackend) {
  const UtcDateTime soldAt = clock.now();
  // The product as it stands after the sale: 4 on hand, equal to the movement's quantityAfter.
  const Product ring{.id = QStringLiteral("p1"),
                     .sku = QStringLiteral("RING-1"),
                     .name = QStringLiteral("Ring"),
                     .categoryId = QStringLiteral("general"),
                     .tenantId = kTerminal.tenantId,
                     .storeId = kTerminal.storeId,
                     .branchId = kTerminal.branchId,
                     .deviceId = kTerminal.deviceId,
                     .unitPrice = 25,
                     .stockOnHand = 4,
                     .updatedAt = soldAt};
  // The amounts agree with each other: one ring at 25 makes the subtotal, the total and the cash
  // payment 25.
  const Sale sale{.id = QStringLiteral("s1"),
                  .tenantId = kTerminal.tenantId,
                  .storeId = kTerminal.storeId,
                  .branchId = kTerminal.branchId,
                  .deviceId = kTerminal.deviceId,
                  .operatorId = QStringLiteral("user-1"),
                  .lines = {SaleLine{.id = QStringLiteral("s1-l1"),
                                     .saleId = QStringLiteral("s1"),
                                     .productId = QStringLiteral("p1"),
                                     .productName = QStringLiteral("Ring"),
                                     .quantity = 1,
                                     .unitPrice = 25}},
                  .payments = {Payment{.id = QStringLiteral("s1-p1"),
                                       .saleId = QStringLiteral("s1"),
                                       .method = PaymentMethod::cash,
                                       .amount = 25}},
                  .subtotalAmount = 25,
                  .totalAmount = 25,
                  .createdAt = soldAt,
                  .status = SaleStatus::completed};
  // Before 5, delta -1, after 4: the movement explains the stock stored with the product.
  const StockMovement movement{.id = QStringLiteral("m1"),
                               .productId = QStringLiteral("p1"),
                               .tenantId = kTerminal.tenantId,
                               .storeId = kTerminal.storeId,
                               .branchId = kTerminal.branchId,
                               .deviceId = kTerminal.deviceId,
                               .quantityDelta = -1,
                               .quantityBefore = 5,
                               .quantityAfter = 4,
                               .type = StockMovementType::sale,
                               .occurredAt = soldAt,
                               .saleId = QStringLiteral("s1")};
  // Asked for once, before either task is stored. The movement takes first + 1, which puts it
  // behind its sale in the queue, and the order of the applied changes below depends on that.
  const std::int64_t first = store->nextSyncSequenceNumber();
  const SyncTask saleTask = coordinator->preparePendingTask(
      sale.id, QStringLiteral("sale"), SyncOperation::create, sale.toMap(), first);
  const SyncTask movementTask =
      coordinator->preparePendingTask(movement.id, QStringLiteral("stock_movement"),
                                      SyncOperation::create, movement.toMap(), first + 1);
  // The product, sale, movement and both tasks go to the store in one batch, so the records and
  // the tasks that report them belong to one write.
  store->commitSaleMutationBatch({ring}, {sale}, {movement}, {saleTask, movementTask});

  // The customer saved twice before the terminal is online.
  const auto save = [&](const Customer& record, SyncOperation operation) {
    // Stores the record, prepares its task, then commits the task along with the records of the
    // queued tasks it replaces. Without those records the commit would not be told which earlier
    // save the new task stands for.
    store->upsertCustomer(record);
    const PreparedMutableSyncMutation prepared = coordinator->prepareMutableMutation(
        record.id, QStringLiteral("customer"), operation, record.toMap(), QStringLiteral("cashier"),
        QStringLiteral("user-1"));
    store->commitScopedMutationBatch({prepared.task},
                                     {.resolvedSyncTaskRecords = prepared.supersededRecords});
    return prepared;
  };
  save(customer(QStringLiteral("Ama Mensah"), QStringLiteral("024 000 1111"), soldAt),
       SyncOperation::create);
  // Moves the clock so the second save has a later update time, and so the flush runs 90 seconds
  // after the sale.
  clock.advanceSeconds(90);
  const PreparedMutableSyncMutation latest = save(
      customer(QStringLiteral("Ama Mensah-Boateng"), QStringLiteral("024 000 2222"), clock.now()),
      SyncOperation::update);
  // An update was asked for, but the first save has not been sent and the backend does not know
  // the customer yet. The replacing task therefore stays a create.
  EXPECT_EQ(latest.task.operation(), SyncOperation::create);
  // Sale, movement and one customer task: the second save took the first one's place instead of
  // adding a fourth.
  ASSERT_EQ(liveTasks().size(), 3u);

  EXPECT_EQ(flush(), 3);

  const std::vector<JsonMap>& applied = backend.sync().appliedMutations();
  ASSERT_EQ(applied.size(), 3u);
  EXPECT_EQ(applied[0]["entityType"], "sale");
  EXPECT_EQ(applied[0]["payload"]["totalAmount"], 25.0);
  EXPECT_EQ(applied[1]["entityType"], "stock_movement");
  EXPECT_EQ(applied[1]["payload"]["saleId"], "s1");
  EXPECT_EQ(applied[2]["entityType"], "customer");
  // The change bears the later task's id, which shows that the first save was not the one sent.
  EXPECT_EQ(applied[2]["mutationId"], latest.task.id().toStdString());
  // The local create travels as an upsert.
  EXPECT_EQ(applied[2]["operation"], "upsert");
  EXPECT_EQ(applied[2]["payload"]["name"], "Ama Mensah-Boateng");
  EXPECT_EQ(applied[2]["payload"]["phone"], "024 000 2222");

  EXPECT_TRUE(liveTasks().empty());
  // Three synced and one resolved account for the four tasks prepared above.
  EXPECT_EQ(store->getSyncedSyncTasks().size(), 3u);
  ASSERT_EQ(store->getResolvedSyncTasks().size(), 1u);
  EXPECT_EQ(store->getResolvedSyncTasks()[0].entityId, QStringLiteral("c1"));
  // The sale carries the time the backend took it.
  EXPECT_EQ(store->getSaleById(QStringLiteral("s1"))->syncedAt, clock.now());

  EXPECT_EQ(flush(), 0);
  EXPECT_EQ(backend.sync().appliedMutations().size(), 3u);
}

// The boundary task and the contract task of one gold write share their
// idempotency key; each is its own change at the backend.
TEST_F(SyncEndToEndTest, BothTasksOfAGoldBuyingWriteReachTheBackend) {
  testing::GoldWriteSample sample;
  // Set before the tasks are built, since both are made from this sample.
  sample.sequenceNumber = store->nextSyncSequenceNumber();
  const testing::GoldFamilyCodes& codes = testing::goldFamilyCodes(sample.family);
  // Built by hand from the same sample as the contract task, so both describe one write and differ
  // in entity type and key.
  const SyncTask boundary = testing::gold_envelope_detail::boundaryTask(
      sample, codes, testing::gold_envelope_detail::recordContractMap(sample, codes));
  const SyncTask contract = testing::goldContractTask(sample);
  store->commitScopedMutationBatch({boundary, contract});

  // The contract task's first push meets a busy backend.
  int pushes = 0;
  // Counts pushes across both runs: the first is the boundary task, the second the contract task,
  // which gets the 503, and the third is the retry, which passes.
  backend.setFaultSource(TestBackend::kPushPath,
                         [&](const BackendRequest&) -> std::optional<BackendFault> {
                           if (++pushes != 2) return std::nullopt;
                           return BackendFault::replaceWith(BackendAnswer::empty(503));
                         });
  // The boundary task counts as done and the contract task does not. One task's failure neither
  // undoes the other nor ends the run with an error.
  EXPECT_EQ(flush(), 1);
  EXPECT_EQ(store->getSyncedSyncTasks().at(0).taskId, boundary.id());
  EXPECT_EQ(liveTask(contract.id()).retryCount(), 1);

  // Retried, it is pushed again and applied once.
  clock.advanceSeconds(15);
  // Fifteen seconds is the first back-off step, so the contract task is due exactly now.
  EXPECT_EQ(flush(), 1);

  EXPECT_TRUE(liveTasks().empty());
  const std::vector<JsonMap>& applied = backend.sync().appliedMutations();
  // Three pushes but two changes: the 503 took the place of the backend's handling, so that push
  // applied nothing.
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0]["entityType"], "gold_buying_transactions");
  EXPECT_EQ(applied[1]["entityType"], "gold_buying_transaction");
  // The boundary task carries the write's key with its suffix; the contract
  // task the write's key itself.
  EXPECT_EQ(applied[0]["mutationId"], boundary.idempotencyKey().value().toStdString());
  EXPECT_EQ(applied[1]["mutationId"], sample.idempotencyKey.toStdString());
  // The backend keeps one request per key. With equal keys the second task would arrive as another
  // request under a key already taken and be refused.
  EXPECT_NE(boundary.idempotencyKey().value(), sample.idempotencyKey);
  EXPECT_EQ(applied[1]["payload"]["velmorantConflictClass"], "financial_ledger");
  EXPECT_EQ(applied[1]["payload"]["velmorantIdempotencyKey"], sample.idempotencyKey.toStdString());
  EXPECT_EQ(store->getSyncedSyncTasks().size(), 2u);
  EXPECT_TRUE(store->getResolvedSyncTasks().empty());
}

// The pushed mutation's entity type, for faults aimed at one kind of task.
std::string pushedEntityType(const BackendRequest& request) {
  // Gives an empty string for a body that is not an object, has no mutations or has no text as
  // entity type. That matches neither type the fault source looks for, so such a request meets no
  // fault. Where a body holds several mutations, the first one decides.
  const JsonMap body = request.json();
  // Points into body, which lives until the function returns; the result is copied out as a
  // string.
  const JsonMap* mutation =
      body.is_object() && body.contains("mutations") && !body["mutations"].empty()
          ? &body["mutations"][0]
          : nullptr;
  return mutation && mutation->contains("entityType") && (*mutation)["entityType"].is_string()
             ? (*mutation)["entityType"].get<std::string>()
             : std::string();
}

// The shop's real gold writes on an unreliable line: the boundary task's
// answer is lost after the backend applied it, and the customer's first
// save meets a busy backend and is then replaced by the second save. The
// runs end with every change applied once and the customer as last saved.
TEST_F(SyncEndToEndTest, GoldWritesOfTheWriteServiceReachTheBackendAsLastSaved) {
  const QString buyId = QStringLiteral("gold-buy-1");
  const QString customerId = QStringLiteral("gold-customer-1");
  // The buying write queues two tasks and the customer save one, which makes the three live tasks
  // expected below.
  const GoldBuyingTransactionLocalRecord bought =
      testing::writeGoldBuying(*store, buyId, clock.now());
  const GoldCustomerLocalRecord firstSave =
      testing::saveGoldCustomer(*store, customerId, QStringLiteral("Ama Mensah"), clock.now());
  // The two entity types differ by one letter: the plural is the boundary task, the singular the
  // contract task.
  const SyncTask boundary =
      testing::queuedTaskOfType(*store, QStringLiteral("gold_buying_transactions"));
  const SyncTask contract =
      testing::queuedTaskOfType(*store, QStringLiteral("gold_buying_transaction"));
  const SyncTask firstMaster = testing::queuedTaskOfType(*store, QStringLiteral("gold_customer"));
  ASSERT_EQ(liveTasks().size(), 3u);
  // Each task of the write is its own change under its own key.
  EXPECT_EQ(contract.idempotencyKey(), bought.idempotencyKey);
  EXPECT_NE(boundary.idempotencyKey(), contract.idempotencyKey());
  // The boundary key begins with the write's key but, by the check above, is not equal to it, so
  // something must follow that prefix.
  EXPECT_TRUE(boundary.idempotencyKey().value().startsWith(*bought.idempotencyKey));

  // Chooses the fault by entity type and not by a count, so it holds in whatever order the tasks
  // are pushed. The contract task is the one that gets through.
  backend.setFaultSource(TestBackend::kPushPath,
                         [](const BackendRequest& request) -> std::optional<BackendFault> {
                           const std::string type = pushedEntityType(request);
                           if (type == "gold_buying_transactions") {
                             return BackendFault::dropConnection();  // applied, answer lost
                           }
                           if (type == "gold_customer") {
                             return BackendFault::replaceWith(BackendAnswer::empty(503));
                           }
                           return std::nullopt;
                         });
  EXPECT_EQ(flush(), 1);
  // Failed here although the backend has applied it. The terminal cannot tell a lost answer from a
  // lost request, so it has to ask again later.
  EXPECT_EQ(liveTask(boundary.id()).state(), SyncState::failed);
  EXPECT_EQ(liveTask(firstMaster.id()).state(), SyncState::failed);
  ASSERT_EQ(store->getSyncedSyncTasks().size(), 1u);
  EXPECT_EQ(store->getSyncedSyncTasks()[0].taskId, contract.id());
  // An empty source ends the faults, so the later runs meet a sound backend.
  backend.setFaultSource(TestBackend::kPushPath, {});

  // The customer saved again while the first save waits for its retry.
  clock.advanceSeconds(40);
  // Forty seconds is past the first back-off of 15, so the boundary task is due in the next run as
  // well as the new customer task.
  const GoldCustomerLocalRecord secondSave = testing::saveGoldCustomer(
      *store, customerId, QStringLiteral("Ama Mensah-Boateng"), clock.now());
  // The boundary task and the second save. The first save's task has left the queue although it
  // had already been tried.
  ASSERT_EQ(liveTasks().size(), 2u);
  const SyncTask secondMaster = testing::queuedTaskOfType(*store, QStringLiteral("gold_customer"));
  EXPECT_NE(secondMaster.id(), firstMaster.id());
  // The payload has changed, and the backend ties a key to one request, so the new save needs a
  // key of its own.
  EXPECT_NE(secondMaster.idempotencyKey(), firstMaster.idempotencyKey());
  // The record keeps its key; each save's task carries its own.
  EXPECT_EQ(secondSave.idempotencyKey, firstSave.idempotencyKey);

  // The boundary task is found applied by its receipt and not pushed again.
  const std::size_t pushesBefore = pushCount();
  // Two tasks are finished with a single push: the customer goes out, while the boundary task is
  // closed by the receipt of its first, unanswered push.
  EXPECT_EQ(flush(), 2);
  EXPECT_EQ(pushCount(), pushesBefore + 1);
  EXPECT_TRUE(liveTasks().empty());
  EXPECT_EQ(flush(), 0);

  const std::vector<JsonMap>& applied = backend.sync().appliedMutations();
  ASSERT_EQ(applied.size(), 3u);
  std::map<std::string, int> appliedPerKey;
  for (const JsonMap& mutation : applied)
    ++appliedPerKey[mutation["mutationId"].get<std::string>()];
  // Comparing the whole map proves two things at once: each expected key was applied once, and no
  // other key was applied, the first customer save's included.
  EXPECT_EQ(appliedPerKey,
            (std::map<std::string, int>{{boundary.idempotencyKey().value().toStdString(), 1},
                                        {contract.idempotencyKey().value().toStdString(), 1},
                                        {secondMaster.idempotencyKey().value().toStdString(), 1}}));
  // The last change is the customer's, as the other two were applied in the first run. Within this
  // test the name hides the customer function above.
  const JsonMap& customer = applied.back();
  EXPECT_EQ(customer["entityType"], "gold_customer");
  EXPECT_EQ(customer["payload"]["customerMaster"]["displayName"], "Ama Mensah-Boateng");
  EXPECT_EQ(customer["payload"]["velmorantIdempotencyKey"],
            secondMaster.idempotencyKey().value().toStdString());

  std::vector<QString> synced;
  for (const SyncedSyncTaskRecord& record : store->getSyncedSyncTasks()) {
    synced.push_back(record.taskId);
  }
  // Both lists are sorted, so the check does not depend on the order in which the archive returns
  // its records.
  std::sort(synced.begin(), synced.end());
  std::vector<QString> expected{boundary.id(), contract.id(), secondMaster.id()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(synced, expected);
  const std::vector<ResolvedSyncTaskRecord> resolved = store->getResolvedSyncTasks();
  ASSERT_EQ(resolved.size(), 1u);
  EXPECT_EQ(resolved[0].taskId, firstMaster.id());
  EXPECT_EQ(resolved[0].resolutionReason, supersededSyncTaskReason());
  // The replaced task is archived as it last stood: failed by the 503, with the first name still
  // in its payload.
  EXPECT_EQ(resolved[0].state, SyncState::failed);
  EXPECT_EQ(json::decode(resolved[0].payloadJson)["customerMaster"]["displayName"], "Ama Mensah");
}

}  // namespace
}  // namespace velmorant
