/*
 * Checks what gold writes leave in the store and how the party reads find it again. The audit
 * tests write through commit and decode the detail JSON of the resulting event, while the search
 * and lookup tests place rows with ledger.insert and query the party DAO or the store. A master
 * test saves one customer twice through the service to see which times survive. The last test
 * traces the SQL run for the next sequence number and asks SQLite for its plan, so it depends on
 * index names as well as on results.
 */
#include "gold_write_test_support.h"

#include "core_domain/audit/audit_event.h"
#include "support/record_ids.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldRowScope;
using testing::idsOf;
using Op = GoldProtectedOperation;

class GoldStoreWrites : public testing::GoldWriteTest {
 public:
  // Takes the first event whose entity id matches, so a record should be written once per test for
  // the answer to be clear. ADD_FAILURE does not stop the test: the caller goes on with an empty
  // map after the failure is reported.
  JsonMap auditDetailOf(const QString& recordId) {
    for (const AuditEvent& event : store.getAuditEvents()) {
      if (event.entityId == recordId) return json::decode(*event.detailJson);
    }
    ADD_FAILURE() << "no audit event for " << recordId.toStdString();
    return {};
  }

  // Every supplier made here has the same scope and write time. A test that needs another branch
  // or a newer row builds the record itself, as the code lookup test does.
  GoldSupplierLocalRecord supplier(const QString& id, const QString& name, const QString& code,
                                   const std::optional<QString>& remarks = std::nullopt) const {
    GoldSupplier::Fields fields = testing::supplierFields(name, code);
    fields.remarks = remarks;
    return testing::goldSupplierRecord(id, terminal, fields, writeTime());
  }
};

TEST_F(GoldStoreWrites, TheAuditEventNamesTheWriteItsRequestTimeAndItsEnvelope) {
  const GoldSellingTransactionLocalRecord sale = commit(selling("sell-1"));
  const std::vector<AuditEvent> events = store.getAuditEvents();
  ASSERT_EQ(events.size(), 1u);
  const AuditEvent& event = events[0];
  // The intent id is read from the record that commit returns, so this also checks that the write
  // hands back the same id it put into the event.
  EXPECT_EQ(event.id, "V4E01:" + *sale.auditIntentId);
  // The sale's own date text, read as UTC.
  EXPECT_EQ(event.occurredAt, UtcDateTime::fromUtcFields(2024, 3, 6, 9));
  EXPECT_EQ(event.entityType, "gold_selling_transactions");
  EXPECT_EQ(event.branchId, "branch-1");
  EXPECT_EQ(event.deviceId, "device-1");
  EXPECT_EQ(event.actorRole, "owner");

  const JsonMap detail = json::decode(*event.detailJson);
  std::vector<std::string> keys;
  // Comparing a vector checks order as well as presence. The expected list is not alphabetical, so
  // it passes only while the map keeps its keys in the order they were added.
  for (auto it = detail.begin(); it != detail.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "microchunk", "source_microchunk", "policy", "audit_intent", "business_date",
                "idempotency_key", "side_effect_envelope", "v4e03_policy", "v4e03_recorded",
                "protected_change_kinds", "is_correction_record", "is_reversal_record",
                "is_receipt_reprint_request", "correction_id", "original_record_id", "reversal_id",
                "is_reversed_marker", "runtime_scope", "production_release_authorized"}));
  EXPECT_EQ(detail["source_microchunk"], "V4B-02");
  EXPECT_EQ(detail["business_date"], "2024-03-06");
  EXPECT_EQ(detail["side_effect_envelope"]["selling_transaction"]["id"], "sell-1");
  EXPECT_EQ(detail["side_effect_envelope"]["sync_task"]["id"], "sell-1:v4b02-sync");
}

TEST_F(GoldStoreWrites, ARequestTimeTheEventCannotReadTakesTheWritesTime) {
  // The trade's form takes a minute past 59 as the next hour; a stored
  // time cannot be written from it.
  GoldBuyingInput::Fields fields =
      testing::buyFields(GoldBuyingTransactionType::customerGold, 12.5, 0.75, 5400, 2, 100, 50);
  // Read by the trade's rule, 10:75 would be 11:15 on the same day. The business date therefore
  // still comes from this text, while the event time falls back to the write time.
  fields.transactionAtText = QStringLiteral("2024-03-05 10:75");
  commit(testing::goldBuyingRecord("buy-late", terminal, fields, writeTime()));
  const std::vector<AuditEvent> events = store.getAuditEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].occurredAt, writeTime());
  EXPECT_EQ(json::decode(*events[0].detailJson)["business_date"], "2024-03-05");
}

TEST_F(GoldStoreWrites, CorrectionAndReversalDataOfTheRecordReachItsAuditDetail) {
  struct Case {
    std::function<void()> write;
    QString id;
    // Expected values are JSON so that nullptr stands for a JSON null, which differs from an empty
    // string.
    JsonMap kinds;
    JsonMap correctionId;
    JsonMap reversalId;
    bool reversed;
  };
  // Each case uses its own record id, so auditDetailOf finds the right event whatever the other
  // cases have written.
  forEachCase<Case>({{[&] {
                        auto record = movement("mv-c");
                        // The padding is deliberate: the detail must show "corr-1" without the
                        // spaces.
                        record.correctionId = QStringLiteral(" corr-1 ");
                        commit(record);
                      },
                      "mv-c", JsonMap::array({"correction"}), "corr-1", nullptr, false},
                     {[&] {
                        auto record = buying("buy-r");
                        record.reversalId = QStringLiteral("rev-1");
                        // A reversal id and the reversed mark together still give a single
                        // "reversal" kind, not one for each.
                        record.isReversed = true;
                        commit(record);
                      },
                      "buy-r", JsonMap::array({"reversal"}), nullptr, "rev-1", true},
                     {[&] {
                        auto record = capital("cap-o");
                        // An original record id is enough to count as a correction, even though
                        // correction_id then stays null.
                        record.originalRecordId = QStringLiteral("cap-0");
                        commit(record);
                      },
                      "cap-o", JsonMap::array({"correction"}), nullptr, nullptr, false},
                     {[&] { commit(expense("ex-plain")); }, "ex-plain", JsonMap::array(), nullptr,
                      nullptr, false}},
                    [&](const Case& c) {
                      c.write();
                      const JsonMap detail = auditDetailOf(c.id);
                      EXPECT_EQ(detail["protected_change_kinds"], c.kinds);
                      // The recorded flag follows the kinds: true when at least one is listed,
                      // false for the plain expense.
                      EXPECT_EQ(detail["v4e03_recorded"], !c.kinds.empty());
                      EXPECT_EQ(detail["correction_id"], c.correctionId);
                      EXPECT_EQ(detail["reversal_id"], c.reversalId);
                      EXPECT_EQ(detail["is_reversed_marker"], c.reversed);
                      EXPECT_EQ(detail["is_receipt_reprint_request"], false);
                    });
}

TEST_F(GoldStoreWrites, AMasterRewriteKeepsItsFirstCreationTime) {
  // Both saves use the id "cus-1", so the second one rewrites the first row. The lambda returns
  // the record as the service completed it, which the test needs for the update time.
  const auto save = [&](const QString& name, UtcDateTime createdAt) {
    GoldCustomerLocalRecord record = testing::goldCustomerRecord(
        "cus-1", terminal, testing::customerFields(name, "C-001"), createdAt);
    return service().saveCustomerMaster(
        record, testing::goldMasterAuditEvent("cus-1", "gold_customer", terminal));
  };
  save("Ama Mensah", writeTime());
  // This record offers a creation time three days later than the first. The store must ignore that
  // and keep the old one, but take the new name and update time.
  const GoldCustomerLocalRecord second = save("Ama Owusu", writeTime().addDays(3));
  const std::vector<GoldCustomerLocalRecord> stored = store.getGoldCustomers(terminal.filter());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].customer.displayName(), "Ama Owusu");
  EXPECT_EQ(stored[0].createdAt, writeTime());
  EXPECT_EQ(stored[0].updatedAt, second.updatedAt);
}

TEST_F(GoldStoreWrites, PartySearchLooksAtEachKindsOwnTextsWithoutCase) {
  ledger.insert(supplier("sup-1", "Kofi Boateng", "S-010", "Pays by CHEQUE only"));
  ledger.insert(supplier("sup-2", "Esi Ansah", "S-011"));
  GoldCustomer::Fields withAddress = testing::customerFields("Ama Mensah", "C-001");
  withAddress.addressLine = QStringLiteral("Cheque Lane 4");
  ledger.insert(testing::goldCustomerRecord("cus-1", terminal, withAddress, writeTime()));
  GoldCustomer::Fields depot = testing::customerFields("Yaw Darko", "C-002");
  depot.depotName = QStringLiteral("Obuasi depot");
  ledger.insert(testing::goldCustomerRecord("cus-2", terminal, depot, writeTime()));

  struct Case {
    bool suppliers;
    QString query;
    std::vector<QString> ids;
  };
  // Queries are trimmed and results come in name order. "  s-01 " matches both S-010 and S-011,
  // and Esi (sup-2) sorts before Kofi (sup-1). "cheque" finds sup-1 through its remarks, and an
  // empty query finds every customer in scope.
  forEachCase<Case>(
      {{true, "cheque", {"sup-1"}},
       {true, "  s-01 ", {"sup-2", "sup-1"}},
       // Customers are not searched by address.
       {false, "CHEQUE", {}},
       {false, "obuasi", {"cus-2"}},
       {false, "", {"cus-1", "cus-2"}},
       // "_" stands for any one character.
       {false, "c_00", {"cus-1", "cus-2"}}},
      [&](const Case& c) {
        const auto ids =
            c.suppliers
                ? idsOf(repository.goldPartyDao().searchSuppliers(c.query, terminal.filter()))
                : idsOf(repository.goldPartyDao().searchCustomers(c.query, terminal.filter()));
        EXPECT_EQ(ids, c.ids) << c.query.toStdString();
      });
}

TEST_F(GoldStoreWrites, PartySearchGivesTheFirstFiftyByNameWithoutCase) {
  for (int i = 0; i < 60; ++i) {
    // Two padded digits make text order equal number order, so "09" sorts before "10".
    const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    // Upper and lower case names interleave when compared without case.
    const QString name = (i % 2 == 0 ? QStringLiteral("anna ") : QStringLiteral("ANNA ")) + n;
    ledger.insert(testing::goldCustomerRecord(
        "cus-" + n, terminal, testing::customerFields(name, "C-" + n), writeTime()));
  }
  const std::vector<GoldCustomerLocalRecord> found =
      store.searchGoldCustomers(QStringLiteral("ann"), terminal.filter());
  // All sixty names match "ann", and the limit keeps numbers 00 to 49. If case counted in the
  // sort, the thirty "ANNA" names would come first and the front would be cus-01.
  ASSERT_EQ(found.size(), 50u);
  EXPECT_EQ(found.front().id, "cus-00");
  EXPECT_EQ(found[1].id, "cus-01");
  EXPECT_EQ(found.back().id, "cus-49");
}

TEST_F(GoldStoreWrites, ACodeLookupIgnoresCaseAndTakesTheNewestOfTheShop) {
  GoldRowScope otherBranch = terminal;
  otherBranch.branchId = QStringLiteral("branch-2");
  auto older = supplier("sup-1", "Kofi", "ABC-1");
  ledger.insert(older);
  // Same code in another case, another branch, and five seconds newer than sup-1, so branch scope
  // and age each decide one of the lookups below.
  GoldSupplierLocalRecord newer = testing::goldSupplierRecord(
      "sup-2", otherBranch, testing::supplierFields("Kofi B", "abc-1"), writeTime().addSeconds(5));
  ledger.insert(newer);

  const auto lookup = [&](const QString& code, const StoreScopeFilter& scope) {
    const auto found = repository.goldPartyDao().getSupplierByLegacyCode(code, scope);
    return found ? found->id : QStringLiteral("<none>");
  };
  // Without a branch every branch of the shop counts; the newest wins.
  EXPECT_EQ(lookup(" Abc-1 ", {terminal.tenantId, terminal.storeId}), "sup-2");
  // Limited to the terminal's own branch, the newer sup-2 in branch-2 is out of reach and the
  // older row is the answer.
  EXPECT_EQ(lookup("abc-1", terminal.filter()), "sup-1");
  // A filter without a tenant finds nothing; it does not widen the lookup to all tenants.
  EXPECT_EQ(lookup("abc-1", {std::nullopt, terminal.storeId}), "<none>");
  EXPECT_EQ(lookup("abc-2", terminal.filter()), "<none>");

  ledger.insert(testing::goldCustomerRecord("cus-1", terminal,
                                            testing::customerFields("Ama", "C-9"), writeTime()));
  const auto customer = repository.goldPartyDao().getCustomerByLegacyCode("c-9", terminal.filter());
  ASSERT_TRUE(customer);
  EXPECT_EQ(customer->id, "cus-1");
}

TEST_F(GoldStoreWrites, TheNextSequenceNumberSeeksTheEndOfEachSequenceIndex) {
  // The statements the store runs for the number, and how SQLite runs them.
  std::vector<std::string> texts;
  sqlite3* db = store.connection().getHandle();
  // The callback captures nothing because SQLite takes a plain function pointer, so the vector
  // travels through the context argument. It must outlive the trace. Each SQL text is copied,
  // since it belongs to a statement that may be finalized later.
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        static_cast<std::vector<std::string>*>(context)->push_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
      },
      &texts);
  repository.goldTransactionDao().nextSyncSequenceNumber();
  // Tracing must end before the plans are read. Otherwise each EXPLAIN statement would be appended
  // to texts while the loop below walks it, which could invalidate its iterators.
  sqlite3_trace_v2(db, 0, nullptr, nullptr);

  std::vector<std::string> plans;
  for (const std::string& text : texts) {
    SQLite::Statement plan(store.connection(), "EXPLAIN QUERY PLAN " + text);
    while (plan.executeStep()) plans.push_back(plan.getColumn("detail").getString());
  }
  // SEARCH means SQLite seeks into the index, where SCAN would walk it. COVERING means the table
  // itself is not read. Renaming an index or changing the order of the three lookups breaks this
  // comparison.
  EXPECT_EQ(plans,
            (std::vector<std::string>{
                "SEARCH sync_tasks USING COVERING INDEX idx_sync_tasks_sequence",
                "SEARCH synced_sync_tasks USING COVERING INDEX idx_synced_sync_tasks_sequence",
                "SEARCH resolved_sync_tasks USING COVERING INDEX "
                "idx_resolved_sync_tasks_sequence"}));
}

}  // namespace
}  // namespace velmorant
