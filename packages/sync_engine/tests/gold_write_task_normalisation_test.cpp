// The contract tasks the gold write path really queues, through the boundary
// guard that prepares them for the backend; and the hand-built tasks of the
// other sync tests held against them.

#include "sync_engine/sync_boundary_guard.h"

#include "data_local/gold/gold_write_boundaries.h"
#include "data_local/gold/velmorant_pending_sync_task_builders.h"

#include "core_domain/compact_json_object.h"
#include "core_domain/json_map.h"
#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/gold_write_requests.h"
#include "support/table_cases.h"
#include "sync_engine/tests/gold_sync_envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldCloudScope;
using testing::GoldWriteFamily;
using testing::GoldWriteSample;
using testing::kCloud;
using testing::kContext;
using Op = GoldProtectedOperation;

// Each test below runs once per entry of this list, so a family left out of it is never built,
// normalised or compared. A new family needs an entry here as well as a case in builtTask.
const std::vector<GoldWriteFamily> kFamilies = {GoldWriteFamily::buying,
                                                GoldWriteFamily::selling,
                                                GoldWriteFamily::paymentDebit,
                                                GoldWriteFamily::expense,
                                                GoldWriteFamily::capitalInitialisation,
                                                GoldWriteFamily::capitalMovement,
                                                GoldWriteFamily::customerMaster,
                                                GoldWriteFamily::supplierMaster,
                                                GoldWriteFamily::expenseCategoryMaster};

// The record of a sample's write, stamped as the write service stamps it.
template <typename Record>
Record stamped(Record record, const GoldWriteSample& sample) {
  // The key and time put on the record here are the ones builtTask also passes to the boundaries,
  // so record and task agree. The master builders take no key argument, so for them the stamped
  // record is what carries it.
  return record.withV4C02WriteMetadata(sample.idempotencyKey, sample.stampedAt);
}

// The contract task the write path builds for the sample's write.
SyncTask builtTask(const GoldWriteSample& s) {
  // The scope holds the sample's local ids. No cloud id enters here; withCloudScope adds those
  // afterwards, which lets a test compare the same task with and without them.
  const testing::GoldRowScope scope{s.tenantId, s.storeId, s.branchId, s.deviceId};
  const UtcDateTime at = s.stampedAt;
  // The hash text comes from the record id, scope and time, not from the trade's figures. Changing
  // a weight or price below therefore leaves it as it is.
  const QString hash = testing::goldPayloadHashText(s.recordId, scope, at);
  // Only the protected operation differs between families. The id, scope and time are fixed to
  // those of the record, so that the decision handed to a boundary speaks of the same write.
  const auto decision = [&](Op operation) {
    return testing::goldWriteDecision(operation, s.recordId, scope, at);
  };
  // Shared by the two capital families, which differ only in the movement type: the same fixed
  // day, boundary and operation serve an initialisation and an addition.
  const auto capital = [&](GoldCapitalMovementType type) {
    const auto record = stamped(
        testing::goldCapitalRecord(s.recordId, scope,
                                   testing::capitalFields(type, QStringLiteral("2026-03-14")), at),
        s);
    return VelmorantCapitalPendingSyncTaskBuilder::build(
        at,
        GoldExpenseCapitalWriteBoundary::prepareCapitalMovement(record, at, s.idempotencyKey, hash,
                                                                decision(Op::editFinancialRecord)),
        s.sequenceNumber);
  };
  // Trade, payment, expense and capital writes take three steps: stamp the record, let the write
  // boundary prepare it with key, hash and decision, then build the task from the prepared write.
  // The master families have no boundary step, and their builders take the stamped record
  // directly.
  switch (s.family) {
    case GoldWriteFamily::buying: {
      const auto record = stamped(
          testing::goldBuyingRecord(s.recordId, scope,
                                    testing::buyFields(GoldBuyingTransactionType::customerGold,
                                                       25.43, 1.42, 9500, 0, 0, 120),
                                    at),
          s);
      return VelmorantBuyingPendingSyncTaskBuilder::build(
          at,
          GoldBuyingWriteBoundary::prepare(record, at, s.idempotencyKey, hash,
                                           decision(Op::buyGold)),
          s.sequenceNumber);
    }
    case GoldWriteFamily::selling: {
      const auto record = stamped(
          testing::goldSellingRecord(
              s.recordId, scope,
              testing::sellFields(GoldSellingTransactionType::supplierGold, 20, 1.1, 6100, 500, 80),
              at),
          s);
      return VelmorantSellingPendingSyncTaskBuilder::build(
          at,
          GoldSellingWriteBoundary::prepare(record, at, s.idempotencyKey, hash,
                                            decision(Op::sellGold)),
          s.sequenceNumber);
    }
    case GoldWriteFamily::paymentDebit: {
      const auto record = stamped(
          testing::goldAccountMovementRecord(
              s.recordId, scope,
              testing::movementFields(GoldAccountMovementType::customerPayment, "C-0042", 30), at),
          s);
      return VelmorantPaymentDebitPendingSyncTaskBuilder::build(
          at,
          GoldPaymentDebitWriteBoundary::prepare(record, at, s.idempotencyKey, hash,
                                                 decision(Op::editFinancialRecord)),
          s.sequenceNumber);
    }
    case GoldWriteFamily::expense: {
      const auto record = stamped(
          testing::goldExpenseRecord(s.recordId, scope, testing::expenseFields("Fuel", 120), at),
          s);
      return VelmorantExpensePendingSyncTaskBuilder::build(
          at,
          GoldExpenseCapitalWriteBoundary::prepareExpense(record, at, s.idempotencyKey, hash,
                                                          decision(Op::editFinancialRecord)),
          s.sequenceNumber);
    }
    case GoldWriteFamily::capitalInitialisation:
      return capital(GoldCapitalMovementType::initialization);
    case GoldWriteFamily::capitalMovement:
      return capital(GoldCapitalMovementType::addition);
    case GoldWriteFamily::customerMaster:
      return VelmorantMasterPendingSyncTaskBuilder::buildCustomer(
          at,
          stamped(testing::goldCustomerRecord(s.recordId, scope,
                                              testing::customerFields("Ama Mensah", "C-0042"), at),
                  s),
          s.sequenceNumber);
    case GoldWriteFamily::supplierMaster:
      return VelmorantMasterPendingSyncTaskBuilder::buildSupplier(
          at,
          stamped(testing::goldSupplierRecord(
                      s.recordId, scope, testing::supplierFields("Kofi Boateng", "S-0042"), at),
                  s),
          s.sequenceNumber);
    case GoldWriteFamily::expenseCategoryMaster:
      return VelmorantMasterPendingSyncTaskBuilder::buildExpenseCategory(
          at, stamped(testing::goldExpenseCategoryRecord(s.recordId, scope, "Fuel", "FUEL", at), s),
          s.sequenceNumber);
  }
  // Gives the function a result after the switch for a family value without a case. It relies on a
  // default sample's family having one, since that is what ends the call.
  return builtTask(GoldWriteSample{});
}

// Sets the cloud ids on a copy of the fields and builds a new task from it; the task passed in
// stays as it was. The payload text is not touched, so its scope entries still have to be
// rewritten by the guard.
SyncTask withCloudScope(const SyncTask& task) {
  SyncTask::Fields fields = task.fields();
  fields.cloudTenantId = kCloud.tenantId;
  fields.cloudStoreId = kCloud.storeId;
  fields.cloudBranchId = kCloud.branchId;
  fields.cloudDeviceId = kCloud.deviceId;
  return SyncTask(fields);
}

// Returns the keys in the map's own iteration order. Comparing two such lists therefore fails on a
// reordered entry as well as on a missing or added one.
std::vector<std::string> keysOf(const JsonMap& map) {
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Compares the payload before and after the guard. Scope entries must turn into the cloud ids,
// while the key list, the contract entries, the task id and the idempotency key must come through
// unchanged.
TEST(GoldWriteTaskNormalisation, EveryBuiltGoldTaskIsSentUnderItsCloudScopeWithItsContract) {
  const SyncBoundaryGuard guard;
  forEachCase<GoldWriteFamily>(kFamilies, [&](GoldWriteFamily family) {
    GoldWriteSample sample;
    sample.family = family;
    const SyncTask queued = withCloudScope(builtTask(sample));
    // Decoded from the queued task, before the guard runs, to serve as the reference for what the
    // builder wrote.
    const JsonMap built = json::decode(queued.payloadJson());

    const SyncTask sent = guard.normalizeTask(kContext, queued);
    const JsonMap payload = json::decode(sent.payloadJson());
    EXPECT_EQ(keysOf(payload), keysOf(built));
    EXPECT_EQ(payload["tenantId"], "cloud-t");
    EXPECT_EQ(payload["deviceId"], "cloud-d");
    // The contract's values are the builder's own.
    for (const char* key :
         {"velmorantSyncEntityType", "velmorantWriteEventType", "velmorantSyncWriteEventType",
          "velmorantWriteFamily", "velmorantConflictClass", "velmorantMergePolicy",
          "velmorantLocalTable", "velmorantIdempotencyKey", "velmorantRecordVersion",
          "velmorantMutationVersion"}) {
      // The key is streamed into the failure text because one loop covers all these entries, and
      // the values alone would not tell which one differs.
      EXPECT_EQ(payload[key], built[key]) << key;
    }
    EXPECT_EQ(sent.idempotencyKey(), queued.idempotencyKey());
    EXPECT_EQ(sent.id(), queued.id());
    // The task's own tenant is the active context's, although its payload now names the cloud
    // tenant. The two levels are scoped differently and must not be checked against one value.
    EXPECT_EQ(sent.tenantId(), kContext.tenantId);
    // A second pass (prepared, then sent) changes nothing more.
    EXPECT_EQ(guard.normalizeTask(kContext, sent).payloadJson(), sent.payloadJson());
  });
}

// The queue's gold tasks are read at their top level only (their domain
// maps are written back as they came); the result is the whole reading's,
// under the active scope and under the cloud scope, and on a second pass.
TEST(GoldWriteTaskNormalisation, TopLevelReadingGivesTheWholeReadingsTaskForEveryWriteKind) {
  // The default reading is the one under test; the second guard is told to read the whole payload
  // and serves as the yardstick.
  const SyncBoundaryGuard quick;
  const SyncBoundaryGuard whole(SyncBoundaryGuard::PayloadReading::whole);
  forEachCase<GoldWriteFamily>(kFamilies, [&](GoldWriteFamily family) {
    GoldWriteSample sample;
    sample.family = family;
    const SyncTask built = builtTask(sample);
    // The same built task is tried twice, first with no cloud ids set and then with them, so that
    // both ways of choosing the scope are compared.
    for (const SyncTask& queued : {built, withCloudScope(built)}) {
      const QByteArray text = queued.payloadJson().toUtf8();
      // Establishes that the payload can be read as a compact object before the two readings are
      // compared. The view only borrows its bytes, so the byte array has to be a named local that
      // outlives the call.
      ASSERT_TRUE(CompactJsonObject::read(std::string_view(text.data(), text.size())));
      const SyncTask sent = quick.normalizeTask(kContext, queued);
      EXPECT_EQ(sent, whole.normalizeTask(kContext, queued));
      // Both guards get the quick guard's output as input, so this compares how they treat a task
      // that has already been prepared.
      EXPECT_EQ(quick.normalizeTask(kContext, sent), whole.normalizeTask(kContext, sent));
    }
  });
}

// Other sync tests use goldContractTask instead of the real write path. This test ties it to the
// builders: when a builder changes its entries, their order or a plain value, the hand-built task
// has to follow.
TEST(GoldWriteTaskNormalisation, TheHandBuiltTasksAgreeWithTheBuiltOnes) {
  forEachCase<GoldWriteFamily>(kFamilies, [&](GoldWriteFamily family) {
    GoldWriteSample sample;
    sample.family = family;
    const SyncTask built = builtTask(sample);
    const SyncTask made = testing::goldContractTask(sample);
    EXPECT_EQ(made.id(), built.id());
    EXPECT_EQ(made.entityType(), built.entityType());
    EXPECT_EQ(made.operation(), built.operation());
    EXPECT_EQ(made.idempotencyKey(), built.idempotencyKey());
    EXPECT_EQ(made.sequenceNumber(), built.sequenceNumber());
    EXPECT_EQ(made.createdAt(), built.createdAt());

    // The same entries in the same order; every entry but the domain maps
    // holds the same value.
    const JsonMap expected = json::decode(built.payloadJson());
    const JsonMap actual = json::decode(made.payloadJson());
    EXPECT_EQ(keysOf(actual), keysOf(expected));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      // The hand-built task need not repeat the domain maps in full, so object values are skipped
      // here. Their keys were still compared above.
      if (it->is_object()) continue;
      EXPECT_EQ(actual[it.key()], it.value()) << it.key();
    }
    if (!testing::isGoldMasterFamily(family)) {
      // The side effect envelope is itself an object, so the loop skipped it. The identity entries
      // of its inner task are compared here, and only for families that are not masters.
      const JsonMap boundary = expected["sideEffectEnvelope"]["sync_task"];
      const JsonMap madeBoundary = actual["sideEffectEnvelope"]["sync_task"];
      EXPECT_EQ(madeBoundary["id"], boundary["id"]);
      EXPECT_EQ(madeBoundary["entityType"], boundary["entityType"]);
      EXPECT_EQ(madeBoundary["idempotencyKey"], boundary["idempotencyKey"]);
    }
  });
}

}  // namespace
}  // namespace velmorant
