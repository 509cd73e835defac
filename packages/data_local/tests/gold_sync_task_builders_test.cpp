/*
 * Checks how a gold record becomes sync work. A trade, movement, expense or capital record is
 * stamped with its write metadata, then a write boundary's prepare adds side effects, an audit
 * intent and a boundary sync task, and returns them as one envelope. For buying, a builder then
 * wraps that envelope in a pending sync task with a sequence number, while master records go to
 * their builder directly. The tests fix the key order of the payloads, the texts made ahead of
 * time, the ids, and the exact errors for bad keys, scope and dates.
 */
#include "gold_write_test_support.h"

#include "support/json_keys.h"

#include "data_local/gold/gold_write_boundaries.h"
#include "data_local/gold/gold_write_json.h"
#include "data_local/gold/velmorant_pending_sync_task_builders.h"

#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::keysOf;
using testing::payloadOf;
using Op = GoldProtectedOperation;

// Keys 1 to 27 of every gold sync payload envelope.
std::vector<std::string> envelopeHeadKeys() {
  // Order matters here, as the tests compare whole key lists. A key added to the shared head must
  // be placed here at the same position, and both the buying and the supplier test will then
  // expect it.
  return {"microchunk",
          "sourceMicrophase",
          "policy",
          "scope",
          "id",
          "tenantId",
          "storeId",
          "branchId",
          "deviceId",
          "velmorantSyncContractVersion",
          "velmorantSyncNamespace",
          "velmorantSyncEntityType",
          "velmorantSyncWriteEventType",
          "velmorantWriteEventType",
          "velmorantWriteFamily",
          "velmorantConflictClass",
          "velmorantMergePolicy",
          "velmorantLocalTable",
          "velmorantDomainArea",
          "velmorantIdempotencyKey",
          "velmorantIdempotencyKeyVersion",
          "velmorantRecordVersion",
          "velmorantMutationVersion",
          "operation",
          "state",
          "sequenceNumber",
          "occurredAtLocal"};
}

// Takes both lists by value, so appending a builder's own tail keys leaves the caller's list as it
// was.
std::vector<std::string> plus(std::vector<std::string> keys, std::vector<std::string> more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

class GoldSyncTaskBuilders : public testing::GoldWriteTest {
 public:
  // A buy stamped as the write service stamps it, and its envelope.
  GoldBuyingWriteSideEffectEnvelope buyingEnvelope(const QString& key = QStringLiteral("key-1")) {
    // The key and the stamp are each given twice, once to the record's metadata and once to
    // prepare, and must agree as they would in a real write.
    return GoldBuyingWriteBoundary::prepare(
        buying("buy-1").withV4C02WriteMetadata(key, stampTime()), stampTime(), key,
        hashFor("buy-1"), decisionFor(Op::buyGold, "buy-1"));
  }
  // Thirty seconds after the record's own time, so an assertion can tell which of the two a field
  // was filled from: 10:30:00 for the record, 10:30:30 for the stamp.
  static UtcDateTime stampTime() { return writeTime().addSeconds(30); }
};

TEST_F(GoldSyncTaskBuilders, TheBuyingEnvelopeCarriesItsKeysInOrderAndNumbersAsNumbers) {
  const GoldBuyingWriteSideEffectEnvelope envelope = buyingEnvelope();
  const SyncTask task = VelmorantBuyingPendingSyncTaskBuilder::build(stampTime(), envelope, 41);
  const JsonMap payload = payloadOf(task);
  EXPECT_EQ(keysOf(payload),
            plus(envelopeHeadKeys(),
                 {"transaction", "auditIntent", "sideEffectEnvelope", "legacyV4BTaskId",
                  "legacyV4BEntityType", "backendMaterialized", "productionReleaseAuthorized"}));
  // The type is checked apart from the value because a JSON 1.0 also compares equal to 1, and a
  // version written as a decimal would otherwise pass.
  for (const char* key : {"velmorantSyncContractVersion", "velmorantIdempotencyKeyVersion",
                          "velmorantRecordVersion", "velmorantMutationVersion"}) {
    EXPECT_TRUE(payload[key].is_number_integer()) << key;
    EXPECT_EQ(payload[key], 1) << key;
  }
  EXPECT_TRUE(payload["sequenceNumber"].is_number_integer());
  EXPECT_EQ(payload["sequenceNumber"], 41);
  EXPECT_EQ(payload["occurredAtLocal"], "2024-03-05T10:30:30.000Z");
  EXPECT_EQ(payload["legacyV4BEntityType"], "gold_buying_transactions");
  // The payload carries the record twice over: as its own map, and again inside the full envelope
  // map. Both must come from the same prepared envelope.
  EXPECT_EQ(payload["transaction"], envelope.record.toContractMap());
  EXPECT_EQ(payload["sideEffectEnvelope"], envelope.toContractMap());

  EXPECT_EQ(task.id(), "buy-1:v6b01-buying-sync");
  EXPECT_EQ(task.sequenceNumber(), 41);
  // The pending task takes the stamp as its local creation time, unlike the boundary task below,
  // which keeps the record's time.
  EXPECT_EQ(task.createdAtLocal(), stampTime());
  // The boundary task was made when the record was, and queued at the stamp.
  EXPECT_EQ(envelope.syncTask.createdAtLocal(), writeTime());
  EXPECT_EQ(envelope.syncTask.createdAt(), stampTime());
  // The envelope's own map uses snake_case keys, while the payload around it uses camelCase. The
  // order is part of the check here too.
  EXPECT_EQ(keysOf(envelope.toContractMap()),
            (std::vector<std::string>{"microchunk",
                                      "policy",
                                      "transaction_table",
                                      "transaction_id",
                                      "tenant_id",
                                      "store_id",
                                      "branch_id",
                                      "device_id",
                                      "business_date",
                                      "idempotency_key",
                                      "audit_intent_id",
                                      "side_effect_surfaces",
                                      "buying_transaction",
                                      "customer_ledger_contract",
                                      "customer_balance_after",
                                      "inventory_buy_lot",
                                      "inventory_buy_movement",
                                      "cash_connection",
                                      "audit_intent",
                                      "sync_task",
                                      "has_ledger_side_effect",
                                      "has_stock_side_effect",
                                      "has_audit_side_effect",
                                      "has_sync_side_effect",
                                      "runtime_scope",
                                      "production_release_authorized"}));
}

TEST_F(GoldSyncTaskBuilders, TheTextsAWriteMakesOnceAreItsMapsAsJsonWritesThem) {
  // A generic lambda, since the buying and capital envelopes are different types that offer the
  // same text methods. Each ready-made text must equal what the JSON writer gives for the matching
  // map, character for character, so the two ways of producing it cannot drift apart.
  const auto same = [](const auto& envelope, const JsonMap& boundaryPayload) {
    EXPECT_EQ(envelope.contractMapText(), goldWriteJsonText(envelope.toContractMap()));
    EXPECT_EQ(envelope.recordContractMapText(), goldWriteJsonText(envelope.record.toContractMap()));
    EXPECT_EQ(envelope.auditIntentContractMapText(),
              goldWriteJsonText(envelope.auditIntent.toContractMap()));
    EXPECT_EQ(envelope.persistedDomainDraftText(),
              envelope.record.toPersistedDomainDraftJson().toStdString());
    EXPECT_EQ(envelope.syncTask.payloadJson().toStdString(), goldWriteJsonText(boundaryPayload));
  };
  const GoldBuyingWriteSideEffectEnvelope buy = buyingEnvelope();
  // Built by hand in the order the boundary writes it. The comparison is on text, so swapping two
  // of these lines would fail the test even with equal values.
  JsonMap payload = JsonMap::object();
  payload["microchunk"] = "V4B-01";
  payload["entity_type"] = "gold_buying_transactions";
  payload["entity_id"] = "buy-1";
  payload["transaction"] = buy.record.toContractMap();
  // The side effects are read from the prepared record. They are optional on a record and are set
  // here only because prepare has run.
  payload["side_effects"] = *buy.record.sideEffectEnvelope;
  payload["audit_intent"] = buy.auditIntent.toContractMap();
  same(buy, payload);

  // The capital map carries no record map of its own; a name outside ASCII
  // is written as the writer writes it.
  GoldCapitalMovementLocalRecord record = capital("cap-1", GoldCapitalMovementType::initialization);
  // The quotes need escaping and the first letter lies outside ASCII, so this value shows any
  // difference in how the two texts are escaped or encoded.
  record.legacySourceRowHash = QStringLiteral("Ɔdoom \"row\"");
  const GoldCapitalWriteSideEffectEnvelope initialisation =
      GoldExpenseCapitalWriteBoundary::prepareCapitalMovement(
          record.withV4C02WriteMetadata("k", stampTime()), stampTime(), "k", hashFor("cap-1"),
          decisionFor(Op::editFinancialRecord, "cap-1"));
  // Starts from a new object so that no key of the buying payload, such as "transaction", stays
  // behind. A capital payload names its record "capital_movement".
  payload = JsonMap::object();
  payload["microchunk"] = "V4B-04";
  payload["entity_type"] = "gold_capital_movements";
  payload["entity_id"] = "cap-1";
  payload["capital_movement"] = initialisation.record.toContractMap();
  payload["side_effects"] = *initialisation.record.sideEffectEnvelope;
  payload["audit_intent"] = initialisation.auditIntent.toContractMap();
  same(initialisation, payload);
}

TEST_F(GoldSyncTaskBuilders, AMasterEnvelopeEndsWithItsOneMapAndNoBoundaryTask) {
  GoldSupplierLocalRecord record = testing::goldSupplierRecord(
      "sup-1", terminal, testing::supplierFields("Kofi", "S-010"), writeTime());
  // No boundary runs for a master, so nothing else in this test supplies the key that the builder
  // insists on.
  record.idempotencyKey = QStringLiteral("gold-supplier-key");
  const SyncTask task =
      VelmorantMasterPendingSyncTaskBuilder::buildSupplier(stampTime(), record, 3);
  const JsonMap payload = payloadOf(task);
  // The tail has one record map and no legacyV4B keys, as there is no boundary task to refer to.
  // It also ends with liveSyncStarted, which the buying payload lacks.
  EXPECT_EQ(keysOf(payload),
            plus(envelopeHeadKeys(), {"supplierMaster", "backendMaterialized",
                                      "productionReleaseAuthorized", "liveSyncStarted"}));
  EXPECT_EQ(payload["sourceMicrophase"], "14AF");
  EXPECT_EQ(payload["operation"], "update");
  EXPECT_EQ(payload["velmorantWriteFamily"], "party_master");
  EXPECT_EQ(payload["liveSyncStarted"], false);
  EXPECT_EQ(payload["supplierMaster"]["syncVersion"], "local");
  // The stamp in microseconds ends both the task id and the idempotency key, so saves of the same
  // supplier at different times give different tasks. A buying task id has no such ending.
  const QString stamp = QString::number(stampTime().microsecondsSinceEpoch());
  EXPECT_EQ(task.id(), "sup-1:v14af-supplier-master-sync:" + stamp);
  EXPECT_EQ(task.idempotencyKey(), "gold-supplier-key:" + stamp);
  EXPECT_EQ(task.operation(), SyncOperation::update);

  // Built in a lambda called at once, so the record can be filled in and still be const
  // afterwards.
  const GoldExpenseCategoryLocalRecord category = [&] {
    auto r = testing::goldExpenseCategoryRecord("cat-1", terminal, "Fuel", "FUEL", writeTime());
    r.idempotencyKey = QStringLiteral("cat-key");
    return r;
  }();
  const JsonMap categoryPayload = payloadOf(
      VelmorantMasterPendingSyncTaskBuilder::buildExpenseCategory(stampTime(), category, 4));
  // An expense category shares the master builder but not the party_master family, so the family
  // must follow the kind of record and not the builder.
  EXPECT_EQ(categoryPayload["velmorantWriteFamily"], "expense_capital");
  EXPECT_EQ(categoryPayload["velmorantDomainArea"], "expense_category_master");
}

TEST_F(GoldSyncTaskBuilders, BuildersRefuseBlankOrPaddedKeysAndScopeInTheirOrder) {
  struct Case {
    std::function<QString()> build;
    QString error;
  };
  // Returns a function that runs later, inside forEachCase. The change is captured by value
  // because the argument it came from is gone by then.
  const auto buyingWith =
      [this](const std::function<void(GoldBuyingTransactionLocalRecord&)>& change) {
        return [this, change] {
          // The boundary completes the record with the key it is given.
          GoldBuyingTransactionLocalRecord record = buying("buy-1");
          // Every case starts from a valid key, so a change only has to spoil the fields it is
          // about.
          record.idempotencyKey = QStringLiteral("key-1");
          change(record);
          // Prepare runs outside readError, so the expected errors can only come from the builder.
          // The boundary has to accept these spoiled records, and a missing key reaches it as an
          // empty string.
          const GoldBuyingWriteSideEffectEnvelope envelope = GoldBuyingWriteBoundary::prepare(
              record, stampTime(), record.idempotencyKey.value_or(QString()), hashFor("buy-1"),
              decisionFor(Op::buyGold, "buy-1"));
          return testing::readError(
              [&] { VelmorantBuyingPendingSyncTaskBuilder::build(stampTime(), envelope, 1); });
        };
      };
  const auto customerWith = [this](const std::function<void(GoldCustomerLocalRecord&)>& change) {
    return [this, change] {
      GoldCustomerLocalRecord record = testing::goldCustomerRecord(
          "cus-1", terminal, testing::customerFields("Ama", "C-001"), writeTime());
      record.idempotencyKey = QStringLiteral("key");
      change(record);
      return testing::readError(
          [&] { VelmorantMasterPendingSyncTaskBuilder::buildCustomer(stampTime(), record, 1); });
    };
  };
  // A blank or missing field gives a state error that names the field, while a padded one gives an
  // argument error that also quotes the value. Padding is refused, not trimmed.
  forEachCase<Case>(
      {{buyingWith([](auto& r) { r.idempotencyKey = QStringLiteral("key-1 "); }),
        "argument: Invalid argument (idempotencyKey): V6B-01 rejects unnormalized buying sync "
        "enqueue scope/idempotency fields.: \"key-1 \""},
       // The key before the branch.
       {buyingWith([](auto& r) {
          // Two fields are wrong at once, and the expected message names only the key. This is
          // what fixes the order of the checks.
          r.idempotencyKey.reset();
          r.branchId = QStringLiteral(" b");
        }),
        "state: Bad state: V6B-01 cannot enqueue Velmorant buying sync task because "
        "idempotencyKey is empty."},
       {buyingWith([](auto& r) { r.deviceId = QString(); }),
        "state: Bad state: V6B-01 cannot enqueue Velmorant buying sync task because deviceId is "
        "empty."},
       {customerWith([](auto& r) { r.idempotencyKey = QStringLiteral("key "); }),
        "argument: Invalid argument (idempotencyKey): V14AF rejects unnormalized master sync "
        "enqueue scope/idempotency fields.: \"key \""},
       // A master checks its branch before its key.
       {customerWith([](auto& r) {
          // Both fields are missing here, and the branch is the one reported. Reordering the
          // master checks would change the message.
          r.idempotencyKey.reset();
          r.branchId.reset();
        }),
        "state: Bad state: V14AF cannot enqueue Velmorant master sync task because branchId is "
        "empty."}},
      [](const Case& c) { EXPECT_EQ(c.build(), c.error); });
}

TEST_F(GoldSyncTaskBuilders, TheBusinessDateMustReadAsYearMonthDay) {
  struct Case {
    QString date;
    QString error;  // empty when accepted
  };
  const auto record = movement("mv-1");
  // Spaces around a date are tolerated but not removed: " 2024-03-05 " is accepted and stored with
  // them. A one-digit month or a time after the day is refused.
  forEachCase<Case>(
      {{"2024-03-05", ""},
       // Kept as given once its trimmed form reads.
       {" 2024-03-05 ", ""},
       {"2024-3-05", "state: Bad state: Velmorant V4B-03 businessDate must be YYYY-MM-DD."},
       {"2024-03-05T10:00", "state: Bad state: Velmorant V4B-03 businessDate must be YYYY-MM-DD."}},
      [&](const Case& c) {
        // The inner expectation is reached only when the date is accepted. For a refused date the
        // call throws first, and readError turns the exception into the text compared below.
        const QString error = testing::readError([&] {
          const auto done =
              withV4B03SideEffects(record, "intent", c.date, "key", JsonMap::object());
          EXPECT_EQ(done.businessDate, c.date);
        });
        EXPECT_EQ(error, c.error.isEmpty() ? "<no error>" : c.error);
      });
  // The buying rule has its own wording, "V4 business_date", where the other two name their
  // microchunk and businessDate. The messages are compared in full, so they cannot be merged
  // without changing this test.
  EXPECT_EQ(testing::readError([&] {
              withV4B01SideEffects(buying("b"), "intent", "05/03/2024", "key", JsonMap::object());
            }),
            "state: Bad state: Velmorant V4 business_date must be YYYY-MM-DD.");
  // An empty date is refused like a malformed one; it is not treated as a date left out.
  EXPECT_EQ(testing::readError([&] {
              withV4B04SideEffects(expense("e"), "intent", "", "key", JsonMap::object());
            }),
            "state: Bad state: Velmorant V4B-04 businessDate must be YYYY-MM-DD.");
}

TEST_F(GoldSyncTaskBuilders, BoundariesNameTheirEffectsAsTheRulesMakeThem) {
  // A standalone supplier debit writes no party ledger row.
  const auto debit = movement("mv-1", GoldAccountMovementType::supplierStandaloneDebit);
  const GoldPaymentDebitWriteSideEffectEnvelope payment = GoldPaymentDebitWriteBoundary::prepare(
      debit.withV4C02WriteMetadata("k", stampTime()), stampTime(), "k", hashFor("mv-1"),
      decisionFor(Op::editFinancialRecord, "mv-1"));
  // The missing ledger row must show as null in both places: in the side effects kept on the
  // record and in the map made from the envelope.
  EXPECT_EQ((*payment.record.sideEffectEnvelope)["party_ledger_candidate"], nullptr);
  const JsonMap paymentMap = payment.toContractMap();
  EXPECT_EQ(paymentMap["party_ledger_candidate"], nullptr);
  EXPECT_EQ(paymentMap["movement_type"], "supplierStandaloneDebit");
  EXPECT_EQ(paymentMap["has_stock_side_effect"], false);
  EXPECT_EQ(payment.syncTask.id(), "mv-1:v4b03-sync");

  // A sale's depletion request is for the sale itself; its stock movement has a suffix.
  const GoldSellingWriteSideEffectEnvelope sale = GoldSellingWriteBoundary::prepare(
      selling("sell-1").withV4C02WriteMetadata("k", stampTime()), stampTime(), "k",
      hashFor("sell-1"), decisionFor(Op::sellGold, "sell-1"));
  EXPECT_EQ(sale.sellDepletionRequest.sellTransactionId, "sell-1");
  EXPECT_EQ(sale.sellMovement.toContractMap()["movement_id"], "sell-1:inventory-sell-decrease");
  // The date comes from the sale's own time, not from the write: the stamp falls on 2024-03-05, a
  // day earlier.
  EXPECT_EQ(sale.record.businessDate, "2024-03-06");
  // The record and the audit intent are kept apart, and this shared id is what links them, so
  // prepare must put the same value in both.
  EXPECT_EQ(sale.record.auditIntentId, sale.auditIntent.auditIntentId());

  // The boundary task's payload: the record in its table shape with its effects.
  const JsonMap boundary = payloadOf(sale.syncTask);
  // Six keys, against the 34 of a pending buying task (27 in the head and 7 in the tail). The
  // boundary payload has no scope, version or sequence fields at its top level.
  EXPECT_EQ(keysOf(boundary),
            (std::vector<std::string>{"microchunk", "entity_type", "entity_id", "transaction",
                                      "side_effects", "audit_intent"}));
  EXPECT_EQ(boundary["microchunk"], "V4B-02");
  EXPECT_EQ(boundary["transaction"], sale.record.toContractMap());
}

}  // namespace
}  // namespace velmorant
