/*
 * Checks the JSON maps and legacy JSON texts that gold transaction and master records build from
 * their own fields and from the draft inside them. The records are built in memory by the fixture
 * helpers with one fixed time, and key lists are compared in order, so a moved key fails just as a
 * missing one does. For a buying record, the side effect envelope decides which phase and scope
 * labels the persisted map carries. Two further tests cover the stamping of write metadata and the
 * conversion of times to UTC.
 */
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"

#include "core_domain/json_map.h"
#include "support/gold_ledger_fixture.h"
#include "support/gold_trade_inputs.h"
#include "support/json_keys.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::GoldRowScope;
using testing::keysOf;

// Fixed so that expected texts can be written as literals: the createdAt check in the first test
// spells out this same instant.
const UtcDateTime kAt = UtcDateTime::parse(QStringLiteral("2024-03-05T10:00:00.000Z"));

// The first `count` keys of a map.
std::vector<std::string> leadingKeys(const JsonMap& map, std::size_t count) {
  std::vector<std::string> keys = keysOf(map);
  // Taking the minimum keeps a short map short. Resizing 9 keys to 16 would pad the list with
  // empty strings and blur the failure output.
  keys.resize(std::min(count, keys.size()));
  return keys;
}

// The keys that open a transaction record's contract map, in order. Only the envelope key varies
// by kind, and it stands fourteenth, between businessDate and createdAt. Callers ask leadingKeys
// for 16, so adding a key here changes that number too.
std::vector<std::string> recordKeys(const char* envelopeKey) {
  return {"id",
          "tenantId",
          "storeId",
          "branchId",
          "deviceId",
          "legacySourceRowHash",
          "idempotencyKey",
          "auditIntentId",
          "correctionId",
          "originalRecordId",
          "reversalId",
          "isReversed",
          "businessDate",
          envelopeKey,
          "createdAt",
          "updatedAt"};
}

// Has no branch, business date or envelope, which is where the null entries in the map tests come
// from. A test that needs one of these sets it on its own copy.
GoldBuyingTransactionLocalRecord buying() {
  return testing::goldBuyingRecord(
      "buy-1", GoldRowScope{.branchId = std::nullopt},
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50),
      kAt);
}

TEST(GoldTransactionRecordMaps, ContractMapLeadsWithTheRecordThenMergesTheDraftRow) {
  GoldBuyingTransactionLocalRecord record = buying();
  record.businessDate = QStringLiteral("2024-03-05");
  const JsonMap map = record.toContractMap();
  const JsonMap row = record.draft.toTransactionContractMap();
  EXPECT_EQ(leadingKeys(map, 16), recordKeys("v4b01SideEffectEnvelope"));
  // The sum holds only if no draft key equals a record key: a shared key would be stored once and
  // leave the map smaller.
  EXPECT_EQ(map.size(), 16 + row.size());
  // With the size check above, this shows that the merge adds the draft row with its values
  // unchanged and adds nothing else.
  for (auto it = row.begin(); it != row.end(); ++it) EXPECT_EQ(map[it.key()], *it) << it.key();
  // Absent values are null entries, never left out.
  EXPECT_TRUE(map["branchId"].is_null());
  EXPECT_TRUE(map["v4b01SideEffectEnvelope"].is_null());
  EXPECT_EQ(map["isReversed"], false);
  EXPECT_EQ(map["businessDate"], "2024-03-05");
  EXPECT_EQ(map["createdAt"], "2024-03-05T10:00:00.000Z");

  // Payments, expenses and capital name their own envelope; capital nests
  // its two row maps instead of merging them.
  const auto movement = testing::goldAccountMovementRecord(
      "mv-1", {}, testing::movementFields(GoldAccountMovementType::customerPayment, "C-1", 30),
      kAt);
  EXPECT_EQ(leadingKeys(movement.toContractMap(), 16), recordKeys("v4b03SideEffectEnvelope"));
  EXPECT_EQ(movement.toContractMap()["movement_type"], "customerPayment");
  const auto capital = testing::goldCapitalRecord(
      "cap-1", {}, testing::capitalFields(GoldCapitalMovementType::initialization, "2024-03-01"),
      kAt);
  std::vector<std::string> capitalKeys = recordKeys("v4b04SideEffectEnvelope");
  capitalKeys.insert(capitalKeys.end(), {"capitalState", "capitalMovement"});
  // Compares the whole list rather than its first 16 keys, so row columns merged into the top
  // level would fail here.
  EXPECT_EQ(keysOf(capital.toContractMap()), capitalKeys);
  EXPECT_EQ(capital.toContractMap()["capitalState"], capital.draft.toCapitalStateContractMap());
  // An initialisation has a state but no movement, so the key stays and its value is null.
  EXPECT_TRUE(capital.toContractMap()["capitalMovement"].is_null());
}

TEST(GoldTransactionRecordMaps, PersistedDraftTellsWhetherTheWriteBoundaryCompletedIt) {
  GoldBuyingTransactionLocalRecord record = buying();
  const JsonMap before = record.toPersistedDomainDraftMap();
  // The record has no envelope yet. The envelope key is present all the same, so both forms of the
  // map can be read with one set of keys.
  EXPECT_EQ(keysOf(before),
            (std::vector<std::string>{"microphase", "persistenceScope", "v4b01SideEffectEnvelope",
                                      "input", "transaction", "legacyTransaction",
                                      "deferredCustomerLedger", "deferredProfit", "audit"}));
  EXPECT_EQ(before["microphase"], "5C");
  EXPECT_EQ(before["persistenceScope"],
            "ADDITIVE_BUYING_TRANSACTION_ONLY_LEDGER_PROFIT_RECEIPT_SYNC_UI_DEFERRED");
  EXPECT_TRUE(before["v4b01SideEffectEnvelope"].is_null());
  EXPECT_EQ(before["input"], record.draft.input().toInputContractMap());

  // This is the only change between the two maps, so the new microphase and persistenceScope below
  // can come from nothing but the presence of an envelope.
  record.sideEffectEnvelope = JsonMap::parse(R"({"contract_id":"E1"})");
  const JsonMap after = record.toPersistedDomainDraftMap();
  EXPECT_EQ(after["microphase"], "V4B-01");
  EXPECT_EQ(after["persistenceScope"],
            "V4B01_ATOMIC_BUYING_WRITE_WITH_LEDGER_STOCK_AUDIT_SYNC_SIDE_EFFECT_PLAN");
  EXPECT_EQ(after["v4b01SideEffectEnvelope"]["contract_id"], "E1");
  // Compact JSON text, keys in order.
  EXPECT_EQ(record.toPersistedDomainDraftJson().left(30),
            QStringLiteral(R"({"microphase":"V4B-01","persis)"));
  // The legacy text is built from the draft alone; the envelope set above does not show up in it.
  EXPECT_EQ(record.toLegacyTransactionJson(), json::encode(record.draft.toLegacyTransactionMap()));
}

TEST(GoldTransactionRecordMaps, RowsAKindDoesNotWriteAreNullNeverMadeUp) {
  // A standalone supplier debit writes no party ledger row.
  const auto movement = testing::goldAccountMovementRecord(
      "mv-1", {},
      testing::movementFields(GoldAccountMovementType::supplierStandaloneDebit, "S-1", 30), kAt);
  const JsonMap persisted = movement.toPersistedDomainDraftMap();
  EXPECT_EQ(persisted["microphase"], "5D");
  EXPECT_EQ(keysOf(persisted),
            (std::vector<std::string>{"microphase", "persistenceScope", "v4b03SideEffectEnvelope",
                                      "input", "movement", "applicationPlan", "legacyGlobalLedger",
                                      "partyLedgerContract", "legacyPartyLedger", "masterBalance",
                                      "audit"}));
  // Both party ledger keys stay in the list above and hold null, so a reader can tell "not
  // written" from a map of another shape.
  EXPECT_TRUE(persisted["partyLedgerContract"].is_null());
  EXPECT_TRUE(persisted["legacyPartyLedger"].is_null());
  // The text form has no value at all here, rather than the JSON text "null".
  EXPECT_EQ(movement.toLegacyPartyLedgerJson(), std::nullopt);
  EXPECT_EQ(movement.movementType(), GoldAccountMovementType::supplierStandaloneDebit);
  const auto paid = testing::goldAccountMovementRecord(
      "mv-2", {}, testing::movementFields(GoldAccountMovementType::customerPayment, "C-1", 30),
      kAt);
  // The same record type with a customer payment does give a text, so the missing one above is due
  // to the movement type.
  EXPECT_NE(paid.toLegacyPartyLedgerJson(), std::nullopt);

  // An initialisation writes no capital details.
  const auto initial = testing::goldCapitalRecord(
      "cap-1", {}, testing::capitalFields(GoldCapitalMovementType::initialization, "2024-03-01"),
      kAt);
  const JsonMap capital = initial.toPersistedDomainDraftMap();
  EXPECT_EQ(keysOf(capital),
            (std::vector<std::string>{"microphase", "persistenceScope", "v4b04SideEffectEnvelope",
                                      "input", "capitalState", "capitalMovement", "legacyCapital",
                                      "legacyCapitalDetails", "audit"}));
  EXPECT_EQ(capital["persistenceScope"],
            "ADDITIVE_CAPITAL_STATE_AND_CAPITALDETAILS_ONLY_REPORT_SYNC_UI_BACKEND_DEFERRED");
  EXPECT_TRUE(capital["legacyCapitalDetails"].is_null());
  // As with the party ledger, the map holds a null entry while the text form is empty. The
  // addition below is the counterpart that does write details.
  EXPECT_EQ(initial.toLegacyCapitalDetailsJson(), std::nullopt);
  EXPECT_EQ(initial.movementType(), GoldCapitalMovementType::initialization);
  const auto addition = testing::goldCapitalRecord(
      "cap-2", {}, testing::capitalFields(GoldCapitalMovementType::addition, "2024-03-02"), kAt);
  EXPECT_NE(addition.toLegacyCapitalDetailsJson(), std::nullopt);

  const auto expense = testing::goldExpenseRecord(
      "ex-1", {}, testing::expenseFields(QStringLiteral("Fuel"), 12.34567), kAt);
  // Only the key list and the microphase are checked for an expense, so the amount passed in plays
  // no part in the result.
  EXPECT_EQ(keysOf(expense.toPersistedDomainDraftMap()),
            (std::vector<std::string>{"microphase", "persistenceScope", "v4b04SideEffectEnvelope",
                                      "input", "expense", "legacyExpenditure", "audit"}));
  EXPECT_EQ(expense.toPersistedDomainDraftMap()["microphase"], "5E");
}

TEST(GoldLocalRecords, WriteMetadataReplacesOnlyTheKeyAndTheUpdateTime) {
  GoldBuyingTransactionLocalRecord record = buying();
  // The envelope and the intent id are filled in so that a stamp which dropped either of them
  // would break the comparison with the expected record.
  record.sideEffectEnvelope = JsonMap::object();
  record.auditIntentId = QStringLiteral("intent-1");
  const UtcDateTime later = kAt.addSeconds(60);
  const GoldBuyingTransactionLocalRecord stamped = record.withV4C02WriteMetadata("key-1", later);
  // The expected record is a copy with just two fields changed. Comparing whole records then
  // catches a change to any field that their equality covers.
  GoldBuyingTransactionLocalRecord expected = record;
  expected.idempotencyKey = QStringLiteral("key-1");
  expected.updatedAt = later;
  EXPECT_EQ(stamped, expected);
  EXPECT_FALSE(stamped.isReversed);
  EXPECT_EQ(stamped.businessDate, std::nullopt);

  GoldSupplierLocalRecord supplier =
      testing::goldSupplierRecord("sup-1", {}, testing::supplierFields("Kofi", "S-1"), kAt);
  supplier.velmorantPartyBridgeId = QStringLiteral("bridge-1");
  // Differs from the "local" that a new supplier record starts with, so a stamp that rebuilt the
  // record with defaults would be noticed.
  supplier.syncVersion = QStringLiteral("7");
  const GoldSupplierLocalRecord stampedSupplier = supplier.withV4C02WriteMetadata("key-2", later);
  EXPECT_EQ(stampedSupplier.velmorantPartyBridgeId, supplier.velmorantPartyBridgeId);
  EXPECT_EQ(stampedSupplier.syncVersion, QStringLiteral("7"));
  // The creation time must survive the stamp; only the update time moves, here by 60 seconds.
  EXPECT_EQ(stampedSupplier.createdAt, kAt);
  EXPECT_EQ(stampedSupplier.updatedAt, later);
}

TEST(GoldLocalRecords, TimesFromAnyZoneAreKeptInUtc) {
  // 20:00 an hour ahead of UTC.
  const QDateTime evening(QDate(2024, 3, 5), QTime(20, 0), QTimeZone(3600));
  GoldBuyingTransactionLocalRecord a = buying();
  GoldBuyingTransactionLocalRecord b = buying();
  a.createdAt = UtcDateTime::fromQDateTime(evening);
  b.createdAt = UtcDateTime::fromQDateTime(evening.toUTC());
  // One record got the zoned time and the other its UTC form. They are equal only because the zone
  // is dropped on conversion and the instant alone is kept.
  EXPECT_EQ(a, b);
  // 20:00 less the offset of 3600 seconds gives 19:00 in UTC.
  EXPECT_EQ(a.toContractMap()["createdAt"], "2024-03-05T19:00:00.000Z");
}

TEST(GoldMasterRecordMaps, OnlyTheSupplierCarriesASyncVersion) {
  const auto customer =
      testing::goldCustomerRecord("cus-1", {}, testing::customerFields("Ama", "C-1"), kAt);
  const auto supplier =
      testing::goldSupplierRecord("sup-1", {}, testing::supplierFields("Kofi", "S-1"), kAt);
  const auto category = testing::goldExpenseCategoryRecord("cat-1", {}, "Fuel", "F1", kAt);
  EXPECT_EQ(supplier.syncVersion, QStringLiteral("local"));
  // Customer and supplier each have one key of their own before legacySourceRowHash, and the
  // supplier adds syncVersion before createdAt. That makes 10 keys here, 11 for the supplier and 9
  // for the category.
  EXPECT_EQ(leadingKeys(customer.toContractMap(), 10),
            (std::vector<std::string>{"id", "tenantId", "storeId", "branchId", "deviceId",
                                      "velmorantCustomerId", "legacySourceRowHash",
                                      "idempotencyKey", "createdAt", "updatedAt"}));
  EXPECT_EQ(leadingKeys(supplier.toContractMap(), 11),
            (std::vector<std::string>{"id", "tenantId", "storeId", "branchId", "deviceId",
                                      "velmorantPartyBridgeId", "legacySourceRowHash",
                                      "idempotencyKey", "syncVersion", "createdAt", "updatedAt"}));
  EXPECT_EQ(leadingKeys(category.toContractMap(), 9),
            (std::vector<std::string>{"id", "tenantId", "storeId", "branchId", "deviceId",
                                      "legacySourceRowHash", "idempotencyKey", "createdAt",
                                      "updatedAt"}));
  // The lists above cover only the leading keys, so these two checks make sure syncVersion does
  // not turn up later among the draft's columns.
  EXPECT_FALSE(customer.toContractMap().contains("syncVersion"));
  EXPECT_FALSE(category.toContractMap().contains("syncVersion"));
  EXPECT_EQ(customer.toContractMap()["legacyCustomerCode"], "C-1");
  EXPECT_EQ(category.toContractMap()["category_name"], "Fuel");

  EXPECT_EQ(
      keysOf(category.toPersistedDomainCategoryMap()),
      (std::vector<std::string>{"microphase", "persistenceScope", "category", "legacyCategory"}));
  EXPECT_EQ(category.toPersistedDomainCategoryMap()["microphase"], "5E");
  // The legacy text is compact and keeps name before code, so it is compared as text and not as a
  // parsed map.
  EXPECT_EQ(category.toLegacyCategoryJson(),
            QStringLiteral(R"({"CategoryName":"Fuel","CategoryCode":"F1"})"));
}

}  // namespace
}  // namespace velmorant
