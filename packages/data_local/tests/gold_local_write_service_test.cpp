/*
 * Tests the service that commits gold trades and master records to the local SQLite store. A
 * transaction write passes the role gate and the scope checks, and then stores its row, one audit
 * event and two sync tasks, or nothing at all. Most refusal tests therefore take the written
 * counts, attempt the write, and compare the error text and the counts afterwards. The cases of
 * one test share a store, so ids differ from case to case and counts are compared with those read
 * just before. Master saves take an audit event instead of a permission decision, and queue one
 * task that replaces an earlier unsent one.
 */
#include "gold_write_test_support.h"

#include "data_local/gold/gold_ledger_figures.h"
#include "data_local/gold/gold_write_boundaries.h"
#include "data_local/gold/velmorant_pending_sync_task_builders.h"

#include "core_domain/audit/audit_event.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/superseded_sync_task.h"
#include "gold_domain/permissions/gold_permission_rules.h"

#include <functional>
#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::GoldWriteTest;
using testing::payloadOf;
using Op = GoldProtectedOperation;

// What a test learns of one committed write.
struct Written {
  QString id;
  QString idempotencyKey;
  QString auditIntentId;
  bool readsBack = false;  // the store's read gives the returned record back
};

// Takes the record that a commit returned and a function that reads its table. The commit runs
// first, as the argument, and the read runs inside, so the read sees the new row. Both optional
// fields are dereferenced, so the service must have filled in the key and the audit intent id.
template <typename Record, typename Read>
Written written(const Record& stored, Read read) {
  bool found = false;
  // Compares whole records, so a column that is lost or altered between writing and reading leaves
  // readsBack false.
  for (const Record& row : read()) found = found || row == stored;
  return Written{stored.id, *stored.idempotencyKey, *stored.auditIntentId, found};
}

// One transaction kind, committed through the service by `write`.
struct Family {
  const char* name;
  // The table whose row count must grow by exactly one with each write.
  const char* rowTable;
  const char* eventType;
  // Added to the record id for the boundary task's id, and to the idempotency key for that task's
  // key.
  const char* boundarySuffix;
  // Added to the record id only. The contract task uses the idempotency key as it is, which keeps
  // the two tasks' keys apart.
  const char* contractSuffix;
  const char* contractEntityType;
  std::function<Written(const QString& id)> write;
};

class GoldLocalWriteService : public GoldWriteTest {
 public:
  std::vector<Family> families() {
    // Copied into each lambda below, because the lambdas run after this method has returned and
    // its local variables are gone.
    const auto filter = terminal.filter();
    return {
        {"buying", "gold_buying_transactions", "velmorant.buyGoldPrepared", ":v4b01-sync",
         ":v6b01-buying-sync", "gold_buying_transaction",
         [this, filter](const QString& id) {
           auto& self = *this;
           return written(self.commit(self.buying(id)),
                          [&] { return self.store.getGoldBuyingTransactions(filter); });
         }},
        {"selling", "gold_selling_transactions", "velmorant.sellGoldPrepared", ":v4b02-sync",
         ":v6b02-selling-sync", "gold_selling_transaction",
         [this, filter](const QString& id) {
           auto& self = *this;
           return written(self.commit(self.selling(id)),
                          [&] { return self.store.getGoldSellingTransactions(filter); });
         }},
        {"payment", "gold_account_movements", "velmorant.accountMovementPrepared", ":v4b03-sync",
         ":v6b03-payment-debit-sync", "gold_account_movement",
         [this, filter](const QString& id) {
           auto& self = *this;
           return written(self.commit(self.movement(id)),
                          [&] { return self.store.getGoldAccountMovements(filter); });
         }},
        {"expense", "gold_expenses", "velmorant.expensePrepared", ":v4b04-expense-sync",
         ":v6b04-expense-sync", "gold_expense",
         [this, filter](const QString& id) {
           auto& self = *this;
           return written(self.commit(self.expense(id)),
                          [&] { return self.store.getGoldExpenses(filter); });
         }},
        {"capital", "gold_capital_movements", "velmorant.capitalMovementPrepared",
         ":v4b04-capital-sync", ":v6b04-capital-sync", "gold_capital_movement",
         [this, filter](const QString& id) {
           // With no type given, the capital record is one that writes a movement row as well as a
           // state row. An initialisation would leave the gold_capital_movements count unchanged
           // and fail the table check.
           auto& self = *this;
           return written(self.commit(self.capital(id)),
                          [&] { return self.store.getGoldCapitalMovements(filter); });
         }},
    };
  }

  // Searches all stored events and gives nullopt when none has the id, so callers assert on the
  // result before they use it.
  std::optional<AuditEvent> auditEvent(const QString& id) {
    for (const AuditEvent& event : store.getAuditEvents()) {
      if (event.id == id) return event;
    }
    return std::nullopt;
  }

  // The error `action` raises: its kind, then for an argument error its name.
  static QString errorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ArgumentError& error) {
      return "argument " + error.name() + ": " + error.message();
    } catch (const StateError& error) {
      return "state: " + error.message();
    }
    return QStringLiteral("<no error>");
  }
};

TEST_F(GoldLocalWriteService,
       EveryTransactionWriteStoresItsRowOneAuditEventAndTwoTasksBoundaryFirst) {
  forEachCase<Family>(families(), [&](const Family& family) {
    SCOPED_TRACE(family.name);
    const QString id = QStringLiteral("w-") + QLatin1String(family.name);
    const long long rowsBefore = count(family.rowTable);
    const long long eventsBefore = count("audit_events");
    // Reading the number does not use it up: the contract task of the write below must carry this
    // very value.
    const std::int64_t sequence = store.nextSyncSequenceNumber();

    const Written write = family.write(id);

    EXPECT_TRUE(write.readsBack);
    EXPECT_EQ(count(family.rowTable), rowsBefore + 1);
    EXPECT_EQ(count("audit_events"), eventsBefore + 1);
    // The event's id is derived from the audit intent id on the stored record, so the row leads to
    // its event without a search by entity.
    const std::optional<AuditEvent> event = auditEvent("V4E01:" + write.auditIntentId);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventType, QLatin1String(family.eventType));
    EXPECT_EQ(event->entityId, id);
    EXPECT_EQ(event->tenantId, terminal.tenantId);
    EXPECT_EQ(event->actorUserId, testing::kGoldWriteActor);

    // The queue still holds the tasks of the kinds written before, so only those of this record
    // are kept, in queue order.
    std::vector<SyncTask> tasks;
    for (const SyncTask& task : queuedInOrder()) {
      if (task.entityId() == id) tasks.push_back(task);
    }
    ASSERT_EQ(tasks.size(), 2u);
    // For buying, the id "w-buying" gives "w-buying:v4b01-sync" here and
    // "w-buying:v6b01-buying-sync" for the second task.
    EXPECT_EQ(tasks[0].id(), id + QLatin1String(family.boundarySuffix));
    // The boundary task has no sequence number and must still come before the numbered contract
    // task in the queue.
    EXPECT_EQ(tasks[0].sequenceNumber(), std::nullopt);
    EXPECT_EQ(tasks[0].idempotencyKey(),
              write.idempotencyKey + QLatin1String(family.boundarySuffix));
    EXPECT_EQ(tasks[1].id(), id + QLatin1String(family.contractSuffix));
    EXPECT_EQ(tasks[1].entityType(), QLatin1String(family.contractEntityType));
    EXPECT_EQ(tasks[1].sequenceNumber(), sequence);
    EXPECT_EQ(tasks[1].idempotencyKey(), write.idempotencyKey);
    // The number stands both on the task and inside its payload, and the two have to agree.
    EXPECT_EQ(payloadOf(tasks[1])["sequenceNumber"], sequence);
    for (const SyncTask& task : tasks) {
      EXPECT_EQ(task.state(), SyncState::pending);
      EXPECT_EQ(task.createdAt(), writeTime());
    }
  });
}

TEST_F(GoldLocalWriteService, AnyRefusedInsertLeavesNothingOfTheWrite) {
  struct Case {
    const char* family;  // "buying" or "capital"
    std::string table;
    std::string when;  // condition of the refusing trigger
  };
  // The condition "1" refuses the first insert into a table. The LIKE conditions pick out one of
  // the two tasks by its id suffix, so a refusal can also come after other parts of the write have
  // gone in, and those must then disappear as well.
  forEachCase<Case>(
      {{"buying", "gold_buying_transactions", "1"},
       {"buying", "audit_events", "1"},
       {"buying", "sync_tasks", "NEW.id LIKE '%:v4b01-sync'"},
       {"buying", "sync_tasks", "NEW.id LIKE '%:v6b01-buying-sync'"},
       {"capital", "gold_capital_state", "1"},
       {"capital", "gold_capital_movements", "1"},
       {"capital", "sync_tasks", "NEW.id LIKE '%:v6b04-capital-sync'"},
       // The figures the write keeps beside its row share its transaction.
       {"buying", "gold_ledger_entries", "1"},
       {"buying", "gold_ledger_day_figures", "1"},
       {"buying", "gold_ledger_party_figures", "1"},
       {"capital", "gold_ledger_entries", "NEW.kind = 5"}},
      [&](const Case& c) {
        SCOPED_TRACE(c.table + " " + c.when);
        SQLite::Database& db = store.connection();
        // A temporary trigger exists only on the connection that created it, so it has to be made
        // on the store's own. RAISE(ABORT) undoes the failing statement but leaves the transaction
        // open; taking back the earlier inserts is up to the write itself.
        db.exec("CREATE TEMP TRIGGER refuse_write BEFORE INSERT ON " + c.table + " WHEN " + c.when +
                " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
        // Reads the three figure tables in full. The fixed sort orders make two readings
        // comparable row by row, so a changed figure is noticed even when the number of rows is
        // the same.
        const auto figures = [&] {
          std::vector<testing::TextRow> rows;
          for (const char* sql :
               {"SELECT * FROM gold_ledger_entries ORDER BY entry_id",
                "SELECT * FROM gold_ledger_day_figures ORDER BY scope_key, business_day",
                "SELECT * FROM gold_ledger_party_figures ORDER BY scope_key, party_side, "
                "party_key"}) {
            for (auto& row : testing::queryRows(db, sql)) rows.push_back(std::move(row));
          }
          return rows;
        };
        const auto figuresBefore = figures();
        const std::vector<long long> before = writtenCounts();
        const std::int64_t sequence = store.nextSyncSequenceNumber();
        // Each case ends by storing its record, and a repeated id would be refused, so the id is
        // built from figures that move on as writes succeed.
        const QString id = QStringLiteral("refused-") + QString::number(before.back() + sequence);
        const auto write = [&] {
          if (std::string(c.family) == "buying") {
            commit(buying(id));
          } else {
            commit(capital(id));
          }
        };
        // The database error reaches the caller as it is, not wrapped in a state or argument
        // error.
        EXPECT_THROW(write(), SQLite::Exception);
        EXPECT_EQ(writtenCounts(), before);
        EXPECT_EQ(figures(), figuresBefore);
        // Undoing the write must also leave the figures marked as current, since they still match
        // the rows.
        EXPECT_EQ(store.goldLedgerFiguresStatus(), GoldLedgerFiguresStatus::current);
        // The refused write must not use up a sequence number, or the numbering would have a gap.
        EXPECT_EQ(store.nextSyncSequenceNumber(), sequence);
        // A depth above zero would mean the failed write left a transaction open, and later writes
        // would run inside it.
        EXPECT_EQ(store.transactionDepth(), 0);

        // The trigger has to go before the next case creates one of the same name. Writing the
        // same id again then succeeds, which shows that the refused attempt left no row behind
        // that would count as already stored.
        db.exec("DROP TRIGGER refuse_write");
        EXPECT_NO_THROW(write());
      });
}

TEST_F(GoldLocalWriteService, TheRoleGateChecksInItsOrderAndRefusesBeforeAnythingIsStored) {
  using Change = std::function<void(GoldPermissionContext&, GoldPermissionSubject&)>;
  struct Case {
    Op operation;   // of the decision
    Change change;  // to its context and subject before the rules run
    QString error;
    // A hand-made decision: the rules' decision with this requirement and kind.
    std::optional<Op> requirementOf{};
    bool forceAllowed = false;
  };
  const QString gate = QStringLiteral(
      "state: V4E-02 rejects Velmorant gold-buying write gate-1 before persistence "
      "because ");
  // The cases follow the order of the checks: blank role code, unnormalized role code, operation,
  // denial, requirement, and a fresh run of the rules. Several break two rules at once to show
  // which one speaks first. A sellGold decision with the role " owner", for example, reports the
  // role code and not the wrong operation.
  forEachCase<Case>(
      {{Op::buyGold, [](auto&, auto& s) { s.roleCode = QStringLiteral("  "); },
        gate + "local role code is empty."},
       // The role's blanks come before the operation.
       {Op::sellGold, [](auto&, auto& s) { s.roleCode = QStringLiteral(" owner"); },
        "argument permissionDecision.subject.roleCode: V4E-02 rejects unnormalized Velmorant "
        "local role codes before writes."},
       // The operation comes before the denial.
       {Op::sellGold, [](auto&, auto& s) { s.isActive = false; },
        gate + "operation sellGold does not match required buyGold."},
       {Op::buyGold, [](auto&, auto& s) { s.isActive = false; },
        gate + "supplied local role decision is denied: deniedInactiveUser."},
       {Op::buyGold, {}, gate + "permission requirement does not match buyGold.", Op::sellGold},
       // An allowed decision the rules would not give again.
       {Op::buyGold, [](auto&, auto& s) { s.permissionCodes.clear(); },
        gate + "local role re-evaluation returned deniedMissingPermission: V3G-01 required "
               "Velmorant tenant permission codes are missing.",
        std::nullopt, true},
       {Op::buyGold, [](auto& c, auto&) { c.branchId = QStringLiteral("branch-2"); },
        gate + "local role re-evaluation returned deniedScopeMismatch: V3G-01 denies "
               "cross-branch Velmorant operation attempts.",
        std::nullopt, true}},
      [&](const Case& c) {
        // The change is applied before the rules run, so an inactive user, for example, gives a
        // decision that is already denied.
        GoldPermissionDecision decision =
            testing::goldWriteDecision(c.operation, "gate-1", terminal, writeTime(), c.change);
        // Builds a decision that claims to be allowed over the same subject and context, whatever
        // the rules said. The gate cannot rely on that claim and has to evaluate the rules again,
        // which is what the last two cases show.
        if (c.requirementOf || c.forceAllowed) {
          decision = GoldPermissionDecision(
              GoldPermissionDecisionKind::allowed, decision.subject(), decision.context(),
              GoldPermissionRules::requirementFor(c.requirementOf.value_or(c.operation)), {},
              decision.message());
        }
        const std::vector<long long> before = writtenCounts();
        EXPECT_EQ(errorOf([&] {
                    service().commitBuyingWriteWithSideEffects(buying("gate-1"), decision,
                                                               hashFor("gate-1"), writeTime());
                  }),
                  c.error);
        EXPECT_EQ(writtenCounts(), before);
      });

  // A buying decision handed to a payment is refused for its operation.
  EXPECT_EQ(errorOf([&] {
              // A payment needs editFinancialRecord. The decision is otherwise valid for this
              // record id, so the operation is the only mismatch.
              service().commitPaymentDebitWriteWithSideEffects(
                  movement("gate-2"), decisionFor(Op::buyGold, "gate-2"), hashFor("gate-2"));
            }),
            "state: V4E-02 rejects Velmorant gold-account-movement write gate-2 before "
            "persistence because operation buyGold does not match required editFinancialRecord.");
}

TEST_F(GoldLocalWriteService, TheScopeIsCheckedPartByPartAndNeverTrimmed) {
  struct Case {
    std::function<void(GoldBuyingTransactionLocalRecord&)> change;
    QString error;
  };
  const QString blank = QStringLiteral(
      ": V4C-03 requires non-empty tenant/store/branch/device scope for Velmorant gold-buying "
      "writes.");
  const QString unnormalized = QStringLiteral(
      ": V4C-03 rejects unnormalized scope values with leading or trailing whitespace.");
  // A value that is missing or only whitespace, such as a single tab, counts as empty. A value
  // with text and an outer blank, such as "tenant-1 ", gets a different error and is refused
  // rather than trimmed. Each error names the first field at fault.
  forEachCase<Case>(
      {{[](auto& r) { r.id = QString(); }, "argument recordId" + blank},
       // The record id comes before the tenant.
       {[](auto& r) {
          r.id = QStringLiteral(" ");
          r.tenantId = QString();
        },
        "argument recordId" + blank},
       {[](auto& r) { r.tenantId = QStringLiteral("tenant-1 "); },
        "argument tenantId" + unnormalized},
       {[](auto& r) { r.storeId = QStringLiteral("\t"); }, "argument storeId" + blank},
       {[](auto& r) { r.branchId = QStringLiteral(" branch-1"); },
        "argument branchId" + unnormalized},
       {[](auto& r) { r.deviceId.reset(); }, "argument deviceId" + blank}},
      [&](const Case& c) {
        // The decision is made for the unchanged scope in each case, so the error can only come
        // from the field that the case alters.
        GoldBuyingTransactionLocalRecord record = buying("scope-1");
        c.change(record);
        const std::vector<long long> before = writtenCounts();
        EXPECT_EQ(errorOf([&] {
                    service().commitBuyingWriteWithSideEffects(
                        record, decisionFor(Op::buyGold, "scope-1"), hashFor("scope-1"));
                  }),
                  c.error);
        EXPECT_EQ(writtenCounts(), before);
      });
}

TEST_F(GoldLocalWriteService, TheDecisionMustNameTheRecordsTenantAndBranch) {
  // Context and subject of another branch pass the gate, not the scope check.
  const GoldPermissionDecision otherBranch =
      testing::goldWriteDecision(Op::buyGold, "d-1", terminal, writeTime(), [](auto& c, auto& s) {
        // Both sides have to change. With only the context moved to branch-2, the gate would
        // refuse first with deniedScopeMismatch, and the scope comparison would not be reached.
        c.branchId = QStringLiteral("branch-2");
        s.branchId = QStringLiteral("branch-2");
      });
  const std::vector<long long> before = writtenCounts();
  EXPECT_EQ(errorOf([&] {
              service().commitBuyingWriteWithSideEffects(buying("d-1"), otherBranch,
                                                         hashFor("d-1"));
            }),
            "argument permissionDecision.context: V4C-03 rejects Velmorant writes whose permission "
            "decision tenant/branch scope does not match the record scope.");
  EXPECT_EQ(writtenCounts(), before);

  // A context tenant with a trailing blank is the record's tenant; the audit
  // event names the record's own tenant text.
  const GoldPermissionDecision padded =
      testing::goldWriteDecision(Op::buyGold, "d-2", terminal, writeTime(),
                                 [](auto& c, auto&) { c.tenantId = QStringLiteral("tenant-1 "); });
  // The decision's tenant is compared without its outer blanks, unlike the record's own scope
  // values, which are refused when they have any.
  const GoldBuyingTransactionLocalRecord stored =
      service().commitBuyingWriteWithSideEffects(buying("d-2"), padded, hashFor("d-2"));
  const std::optional<AuditEvent> event = auditEvent("V4E01:" + *stored.auditIntentId);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->tenantId, QStringLiteral("tenant-1"));
}

TEST_F(GoldLocalWriteService, TradesPricedAtNothingAreRefusedWithTheirFigure) {
  struct Case {
    double gross;
    double water;
    double rate;
    QString error;
  };
  // Gross over water is 5 in the first case, below the limit of 10.51, and exactly 10.51 in the
  // second, which gives 0.0. The third is just above the limit, but at a rate of 1 its value is
  // still 0.0. The fourth has a ratio of 20 and fails on its tiny weight alone.
  forEachCase<Case>(
      {// A reading under 10.51 karat prices the gold below nothing.
       {10, 2, 5400, "Invalid argument (pureCaratValue): must be above zero: -58.2"},
       {10.51, 1, 5400, "Invalid argument (pureCaratValue): must be above zero: 0.0"},
       {10.52, 1, 1, "Invalid argument (effectiveGoldValue): must be above zero: 0.0"},
       // Too light to weigh a hundredth of a pound.
       {0.001, 0.00005, 5400, "Invalid argument (amount): must be above zero: 0.0"}},
      [&](const Case& c) {
        GoldBuyingInput::Fields buy = testing::buyFields(GoldBuyingTransactionType::customerGold,
                                                         c.gross, c.water, c.rate, 0, 0, 0);
        // Building the record succeeds even with such figures. The refusal comes only at the
        // commit, which is why just the commits are wrapped below.
        const auto record = testing::goldBuyingRecord("free-1", terminal, buy, writeTime());
        GoldSellingInput::Fields sell = testing::sellFields(
            GoldSellingTransactionType::supplierGold, c.gross, c.water, c.rate, 0, 0);
        const auto sale = testing::goldSellingRecord("free-2", terminal, sell, writeTime());
        const std::vector<long long> before = writtenCounts();
        EXPECT_EQ(testing::readError([&] { commit(record); }), "argument: " + c.error);
        // The sale uses the same weights and rate as the purchase and must be refused with the
        // same figure, so both sides follow one pricing rule.
        EXPECT_EQ(testing::readError([&] { commit(sale); }), "argument: " + c.error);
        EXPECT_EQ(writtenCounts(), before);
      });
}

TEST_F(GoldLocalWriteService, ARepeatedIdIsRefusedAndTheStoredRowStaysAsItWas) {
  struct Case {
    const char* table;
    std::function<void(const QString&, int)> write;  // 0 first, 1 second
  };
  const auto writeBuying = [this](const QString& id, int n) {
    auto& self = *this;
    auto record = self.buying(id);
    // The second write has another idempotency key, so it is the id alone that makes it a repeat.
    if (n == 1) record.idempotencyKey = QStringLiteral("another-key");
    self.commit(record);
  };
  forEachCase<Case>(
      {{"gold_buying_transactions", writeBuying},
       {"gold_selling_transactions", [this](const QString& id, int) { commit(selling(id)); }},
       {"gold_account_movements",
        [this](const QString& id, int n) {
          auto& self = *this;
          // The second write has the same id but another movement type, which would change the
          // stored row if the write were let through.
          self.commit(self.movement(id, n == 0 ? GoldAccountMovementType::customerPayment
                                               : GoldAccountMovementType::customerDebit));
        }},
       {"gold_expenses",
        [this](const QString& id, int) {
          auto& self = *this;
          self.commit(self.expense(id));
        }},
       {"gold_capital_state",
        [this](const QString& id, int n) {
          auto& self = *this;
          self.commit(self.capital(
              id, n == 0 ? GoldCapitalMovementType::addition : GoldCapitalMovementType::deduction));
        }}},
      [&](const Case& c) {
        SCOPED_TRACE(c.table);
        const QString id = QStringLiteral("dup-") + QLatin1String(c.table);
        c.write(id, 0);
        // Takes the stored row as text before the second attempt. Equal counts alone would not
        // show that a row had been overwritten in place.
        const auto rowBefore =
            testing::queryRows(store.connection(), std::string("SELECT * FROM ") + c.table +
                                                       " WHERE id = '" + id.toStdString() + "'");
        const std::vector<long long> before = writtenCounts();
        // The error names the table that already holds the id, so each case expects its own table
        // name in the text.
        EXPECT_EQ(errorOf([&] { c.write(id, 1); }),
                  "state: Velmorant " + QLatin1String(c.table) + " row " + id +
                      " is already stored; a saved gold row is never rewritten.");
        EXPECT_EQ(writtenCounts(), before);
        EXPECT_EQ(
            testing::queryRows(store.connection(), std::string("SELECT * FROM ") + c.table +
                                                       " WHERE id = '" + id.toStdString() + "'"),
            rowBefore);
      });

  // A movement row under the id of an initialisation counts as stored too.
  commit(capital("cap-9"));
  // Leaves a movement row without its state row. An initialisation writes only a state row, so
  // this shows that the movements table is checked as well before such a write.
  store.connection().exec("DELETE FROM gold_capital_state WHERE id = 'cap-9'");
  EXPECT_EQ(errorOf([&] { commit(capital("cap-9", GoldCapitalMovementType::initialization)); }),
            "state: Velmorant gold_capital_movements row cap-9 is already stored; a saved gold "
            "row is never rewritten.");
  // The state row of cap-9 was deleted above and the refused initialisation added none.
  EXPECT_EQ(count("gold_capital_state"), 1);  // the one of "dup-gold_capital_state"
}

TEST_F(GoldLocalWriteService, ACapitalInitialisationStoresOnlyItsStateUnderTheMovementNames) {
  // The store is new for this test, so the counts below are totals and not differences.
  commit(capital("cap-init", GoldCapitalMovementType::initialization));
  EXPECT_EQ(count("gold_capital_state"), 1);
  EXPECT_EQ(count("gold_capital_movements"), 0);
  EXPECT_EQ(
      testing::queryText(store.connection(), "SELECT initial_capital FROM gold_capital_state"),
      "5000");

  const std::vector<SyncTask> tasks = queuedInOrder();
  ASSERT_EQ(tasks.size(), 2u);
  // The boundary task names the movements table although no movement row was written, and the
  // audit event below does the same. Only the contract task names the table that really holds the
  // row.
  EXPECT_EQ(tasks[0].entityType(), "gold_capital_movements");
  // Comparing with nullptr checks for a JSON null: the entry is there, but has no details to
  // carry.
  EXPECT_EQ(payloadOf(tasks[0])["side_effects"]["legacy_capitaldetails_candidate"], nullptr);
  const JsonMap envelope = payloadOf(tasks[1]);
  EXPECT_EQ(tasks[1].entityType(), "gold_capital_state");
  EXPECT_EQ(envelope["velmorantLocalTable"], "gold_capital_state");
  EXPECT_EQ(envelope["velmorantWriteEventType"], "gold_capital_state_written");
  EXPECT_EQ(envelope["velmorantConflictClass"], "capital_snapshot");
  EXPECT_EQ(envelope["sideEffectEnvelope"]["transaction_table"], "gold_capital_state");
  EXPECT_EQ(envelope["sideEffectEnvelope"]["legacy_capitaldetails_candidate"], nullptr);
  EXPECT_EQ(testing::queryText(store.connection(), "SELECT entity_type FROM audit_events"),
            "gold_capital_movements");

  // An addition writes both rows under its id, without an initial capital.
  commit(capital("cap-add"));
  // The join counts a pair only when both tables hold the id, and the last condition checks that
  // an addition leaves the initial capital empty.
  EXPECT_EQ(testing::queryInt(store.connection(),
                              "SELECT COUNT(*) FROM gold_capital_state s JOIN "
                              "gold_capital_movements m ON m.id = s.id WHERE s.id = 'cap-add' "
                              "AND s.initial_capital IS NULL"),
            1);
  // The last task in the queue is the contract task of the addition. Its conflict class differs
  // from the capital_snapshot of the initialisation, because an addition is a ledger movement.
  EXPECT_EQ(payloadOf(queuedInOrder().back())["velmorantConflictClass"], "financial_ledger");
}

TEST_F(GoldLocalWriteService, TheTwoTasksOfAWriteCarryTwoKeysThatEveryPreparationRepeats) {
  GoldBuyingTransactionLocalRecord record = buying("keys-1");
  // Outer blanks are trimmed from a key, whereas the scope fields are refused for them.
  record.idempotencyKey = QStringLiteral("  counter-key-7 ");
  const GoldBuyingTransactionLocalRecord stored = commit(record);
  EXPECT_EQ(stored.idempotencyKey, "counter-key-7");

  const std::vector<SyncTask> tasks = queuedInOrder();
  ASSERT_EQ(tasks.size(), 2u);
  // The two tasks need different keys: the boundary task gets the suffix, and the contract task
  // keeps the record's own key.
  EXPECT_EQ(tasks[0].idempotencyKey(), "counter-key-7:v4b01-sync");
  EXPECT_EQ(tasks[1].idempotencyKey(), "counter-key-7");
  const JsonMap envelope = payloadOf(tasks[1]);
  EXPECT_EQ(envelope["velmorantIdempotencyKey"], "counter-key-7");
  EXPECT_EQ(envelope["sideEffectEnvelope"]["idempotency_key"], "counter-key-7");
  // The contract payload contains the boundary's envelope, which in turn holds the boundary task.
  // That inner task must show the suffixed key and not the plain one.
  EXPECT_EQ(envelope["sideEffectEnvelope"]["sync_task"]["idempotencyKey"],
            "counter-key-7:v4b01-sync");
  EXPECT_EQ(envelope["legacyV4BTaskId"], "keys-1:v4b01-sync");

  // Preparing the same write again gives the same two tasks.
  const GoldPermissionDecision decision = decisionFor(Op::buyGold, "keys-1");
  // Repeats by hand the two steps of a write: the boundary prepares an envelope with its task, and
  // the builder makes the contract task from that envelope. Time, key, hash and decision are the
  // same in each call, so the results may not differ.
  const auto prepare = [&] {
    const auto envelope = GoldBuyingWriteBoundary::prepare(
        record.withV4C02WriteMetadata(QStringLiteral("counter-key-7"), writeTime()), writeTime(),
        QStringLiteral("counter-key-7"), hashFor("keys-1"), decision);
    return std::pair(envelope.syncTask,
                     VelmorantBuyingPendingSyncTaskBuilder::build(writeTime(), envelope, 1));
  };
  const auto first = prepare();
  EXPECT_EQ(prepare(), first);
  // Only the boundary task is compared with the stored one; the contract task here was given the
  // sequence number 1 by hand.
  EXPECT_EQ(first.first, tasks[0]);
}

TEST_F(GoldLocalWriteService, AWriteIsStampedWithItsTrimmedOrDefaultKeyAndTheTimeGiven) {
  // No key: the record type, the scope and the id; no time: the clock's.
  clock.set(writeTime().addSeconds(90));
  const GoldSellingTransactionLocalRecord sale = service().commitSellingWriteWithSideEffects(
      selling("sell-1"), decisionFor(Op::sellGold, "sell-1"), hashFor("sell-1"));
  // The default key is made only from values that stay the same for a record, so writing it again
  // would give the same key.
  EXPECT_EQ(sale.idempotencyKey, "gold-selling:tenant-1:store-1:branch-1:device-1:sell-1");
  EXPECT_EQ(sale.updatedAt, writeTime().addSeconds(90));
  EXPECT_EQ(sale.createdAt, writeTime());
  EXPECT_EQ(sale.businessDate, "2024-03-06");
  EXPECT_EQ(queuedInOrder().back().createdAt(), writeTime().addSeconds(90));

  // A time from another zone is the same instant in UTC.
  const UtcDateTime accra = UtcDateTime::parse(QStringLiteral("2024-03-05T12:00:00+02:00"));
  // The time passed in takes precedence over the clock set above. 12:00 at two hours ahead of UTC
  // is stored as 10:00.
  const GoldExpenseLocalRecord spent = service().commitExpenseWriteWithSideEffects(
      expense("ex-1"), decisionFor(Op::editFinancialRecord, "ex-1"), hashFor("ex-1"), accra);
  EXPECT_EQ(spent.updatedAt.toIsoString(), "2024-03-05T10:00:00.000Z");
}

TEST_F(GoldLocalWriteService, MastersAreSavedWithoutADecisionUnderTheirDefaultKey) {
  // The caller hands over the audit event itself, and no decision or source hash is needed as for
  // a transaction.
  const GoldCustomerLocalRecord customer = service().saveCustomerMaster(
      testing::goldCustomerRecord("cus-1", terminal, testing::customerFields("Ama", "C-001"),
                                  writeTime()),
      testing::goldMasterAuditEvent("cus-1", "gold_customer", terminal));
  EXPECT_EQ(customer.idempotencyKey, "gold-customer:tenant-1:store-1:branch-1:device-1:cus-1");
  const GoldSupplierLocalRecord supplier = service().saveSupplierMaster(
      testing::goldSupplierRecord("sup-1", terminal, testing::supplierFields("Kofi", "S-010"),
                                  writeTime()),
      testing::goldMasterAuditEvent("sup-1", "gold_supplier", terminal));
  const GoldExpenseCategoryLocalRecord category = service().saveExpenseCategory(
      testing::goldExpenseCategoryRecord("cat-1", terminal, "Fuel", "FUEL", writeTime()),
      testing::goldMasterAuditEvent("cat-1", "gold_expense_category", terminal));

  // The returned record, with its default key and update time, must equal the stored one in full,
  // and the table must hold nothing else.
  EXPECT_EQ(store.getGoldCustomers(terminal.filter()), std::vector{customer});
  EXPECT_EQ(store.getGoldSuppliers(terminal.filter()), std::vector{supplier});
  EXPECT_EQ(store.getGoldExpenseCategories(terminal.filter()), std::vector{category});
  EXPECT_EQ(count("audit_events"), 3);

  const std::vector<SyncTask> tasks = queuedInOrder();
  ASSERT_EQ(tasks.size(), 3u);
  // A master can be saved many times under one id, so its task id and task key end in the update
  // time in microseconds. The key on the record itself stays without it.
  const QString stamp = QString::number(customer.updatedAt.microsecondsSinceEpoch());
  EXPECT_EQ(tasks[0].id(), "cus-1:v14af-customer-master-sync:" + stamp);
  EXPECT_EQ(tasks[0].idempotencyKey(), *customer.idempotencyKey + ":" + stamp);
  // Even the first save of a master is queued as an update.
  EXPECT_EQ(tasks[0].operation(), SyncOperation::update);
  EXPECT_EQ(payloadOf(tasks[0])["velmorantIdempotencyKey"],
            (*customer.idempotencyKey + ":" + stamp).toStdString());
  EXPECT_TRUE(tasks[1].id().startsWith("sup-1:v14af-supplier-master-sync:"));
  EXPECT_TRUE(tasks[2].id().startsWith("cat-1:v14af-expense-category-master-sync:"));
  EXPECT_LT(tasks[0].sequenceNumber(), tasks[1].sequenceNumber());
}

TEST_F(GoldLocalWriteService, ASecondSaveOfAMasterSupersedesItsQueuedTask) {
  const auto save = [&](const QString& name) {
    // Each call passes the same id, code and creation time and changes only the name, so it acts
    // as an edit of one customer.
    return service().saveCustomerMaster(
        testing::goldCustomerRecord("cus-1", terminal, testing::customerFields(name, "C-001"),
                                    writeTime()),
        testing::goldMasterAuditEvent("cus-1", "gold_customer", terminal));
  };
  const GoldCustomerLocalRecord first = save("Ama Mensah");
  const SyncTask firstTask = queuedInOrder().front();
  const GoldCustomerLocalRecord second = save("Ama Owusu");

  // Same clock, yet a later stamp: a new id and key for the second save.
  EXPECT_GT(second.updatedAt, first.updatedAt);
  EXPECT_EQ(second.idempotencyKey, first.idempotencyKey);
  const std::vector<SyncTask> queued = queuedInOrder();
  // Only the newest state of the customer stays queued, since its payload carries the whole master
  // and makes the older task needless.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_NE(queued[0].id(), firstTask.id());
  EXPECT_NE(queued[0].idempotencyKey(), firstTask.idempotencyKey());
  EXPECT_EQ(payloadOf(queued[0])["customerMaster"]["displayName"], "Ama Owusu");

  // The replaced task is not simply deleted. It is kept as a resolved record with its payload, the
  // reason and the user, so the change can still be traced.
  const std::vector<ResolvedSyncTaskRecord> resolved = store.getResolvedSyncTasks();
  ASSERT_EQ(resolved.size(), 1u);
  EXPECT_EQ(resolved[0].taskId, firstTask.id());
  EXPECT_EQ(resolved[0].resolutionReason, supersededSyncTaskReason());
  EXPECT_EQ(resolved[0].payloadJson, firstTask.payloadJson());
  EXPECT_EQ(resolved[0].resolvedByUserId, testing::kGoldWriteActor);

  // A failed task is superseded too; a task being sent finishes.
  store.updateTask(queued[0].copyWith({.state = SyncState::failed}));
  save("Ama Boateng");
  // The second resolved record is the failed task, replaced by the save just above.
  ASSERT_EQ(store.getResolvedSyncTasks().size(), 2u);
  const SyncTask third = queuedInOrder().front();
  store.updateTask(third.copyWith({.state = SyncState::syncing}));
  save("Ama Darko");
  // A task that is being sent cannot be withdrawn, so it stays beside the new one: two tasks in
  // the queue, and still two resolved records.
  EXPECT_EQ(queuedInOrder().size(), 2u);
  EXPECT_EQ(store.getResolvedSyncTasks().size(), 2u);
}

}  // namespace
}  // namespace velmorant
