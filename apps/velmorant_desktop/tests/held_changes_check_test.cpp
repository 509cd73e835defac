// What the review of a restored copy's held changes checks before "Adopt and
// send" may send them, against copies changed by whoever held the pendrive:
// a change's operation, its entity type as a recovery from the cloud reads
// it, a staff change against the account the sign-in reads, and the key the
// cloud files it under. A change that says otherwise stays held with its
// whole row, said why, and is never sent; the rest goes once to the test
// backend over loopback.

#include "changed_backup_fixture.h"
#include "dead_computer_fixture.h"

#include "core_domain/sync/sync_task.h"
#include "sales/receipt_text.h"

#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::appliedUnder;
using testing::ControllerOnboardingTest;
using testing::DeadComputer;
using testing::forEachCase;
using testing::TestBackend;
using testing::waitForTask;

// A row the review shows held, and why.
struct HeldRowSeen {
  QString kind;
  // Empty: whatever record the row names.
  QString record;
  QString why;
};

class HeldChangesCheck : public ControllerOnboardingTest {
 protected:
  // "Ama Gold Traders", linked to the cloud, with a cashier, dead with the
  // changes it never sent (testing::leaveUnsentChanges); `alsoOffline` does
  // more before its copy is made.
  DeadComputer deadShop(const std::function<void(VelmorantController&)>& alsoOffline = {}) {
    auto shop = onboardedAndLinked(QStringLiteral("ama"));
    addCashier(*shop);
    return testing::leaveUnsentChanges(*shop, backend, alsoOffline);
  }

  // The copy `backup` restored on a new computer, its owner signed in.
  std::unique_ptr<VelmorantController> restoredFrom(const QString& backup) {
    auto computer = start(withProvisioning(), QStringLiteral("new"));
    EXPECT_EQ(computer->backupRestoreQuestion(backup).refusal, std::nullopt);
    EXPECT_TRUE(waitForTask(computer->restoreAskedBackup()))
        << computer->statusMessage().toStdString();
    EXPECT_TRUE(computer->authenticateByPin(kOwnerPin)) << computer->statusMessage().toStdString();
    return computer;
  }

  // The keys the sync sends the held changes of these entity types under.
  static QSet<QString> keysOf(SQLite::Database& db, const std::vector<const char*>& entityTypes) {
    QSet<QString> keys;
    SQLite::Statement query(db,
                            "SELECT COALESCE(idempotency_key, id) FROM sync_tasks"
                            " WHERE entity_type = ?1");
    for (const char* entityType : entityTypes) {
      query.bind(1, entityType);
      while (query.executeStep()) keys.insert(QString::fromStdString(query.getColumn(0)));
      query.reset();
    }
    return keys;
  }

  // The pushes' keys since `from`.
  QSet<QString> pushedSince(std::size_t from) const {
    QSet<QString> keys;
    const std::vector<testing::BackendRequest> pushes = backend.requestsTo(TestBackend::kPushPath);
    for (std::size_t i = from; i < pushes.size(); ++i) {
      keys.insert(QString::fromStdString(pushes[i].json()["idempotencyKey"].get<std::string>()));
    }
    return keys;
  }

  // The rows the review shows held, each as kind, record and why, sorted.
  static QStringList heldRows(VelmorantController& computer) {
    QStringList held;
    for (const VelmorantController::HeldSyncChange& change : computer.heldSyncChanges()) {
      if (change.staysHeld) {
        held << change.kind + QStringLiteral(" | ") + change.record + QStringLiteral(" | ") +
                    *change.staysHeld;
      }
    }
    held.sort();
    return held;
  }
  static QStringList seen(const std::vector<HeldRowSeen>& rows, const QStringList& held) {
    QStringList expected;
    for (const HeldRowSeen& row : rows) {
      QString record = row.record;
      // A row named by what its change holds, as the review names it.
      for (const QString& line : held) {
        if (record.isEmpty() && line.startsWith(row.kind + QStringLiteral(" | "))) {
          record = line.section(QStringLiteral(" | "), 1, 1);
        }
      }
      expected << row.kind + QStringLiteral(" | ") + record + QStringLiteral(" | Stays held: ") +
                      row.why + QLatin1Char('.');
    }
    expected.sort();
    return expected;
  }
};

// Each change of the copy as the changer could make it: the row it belongs
// to stays held, saying why, and no other row does; put back as the
// restore left it, nothing stays held. Some of them at once: "Adopt and
// send" sends none of their rows' changes and the rest once.
TEST_F(HeldChangesCheck, AChangeTheCopyCannotHaveMadeStaysHeldWithItsRow) {
  const DeadComputer dead = deadShop();
  auto computer = restoredFrom(dead.backup);
  SQLite::Database& db = Access::store(*computer).connection();
  db.exec("CREATE TEMP TABLE as_restored AS SELECT * FROM sync_tasks");
  const auto putBack = [&] {
    db.exec(
        "UPDATE sync_tasks SET entity_type = r.entity_type, entity_id = r.entity_id,"
        " operation = r.operation, idempotency_key = r.idempotency_key,"
        " payload_json = r.payload_json FROM as_restored r WHERE r.id = sync_tasks.id");
  };
  const std::vector<Sale> sales = computer->salesHistoryLedger();
  ASSERT_EQ(sales.size(), 1u);
  const QString receipt = receiptNumberFor(sales[0]);
  const QString purchase = QStringLiteral("R-1, Yaa Asantewaa");
  const QString differs =
      QStringLiteral("one of its queued changes differs from the shop's record: ");
  const QString deletes =
      QStringLiteral("one of its queued changes deletes a record the shop keeps");
  const std::string efuasChange =
      " WHERE entity_type = 'gold_customer' AND payload_json LIKE '%Efua Owusu%'";

  struct Case {
    const char* name;
    std::string sql;
    std::vector<HeldRowSeen> held;
  };
  const std::vector<Case> cases{
      {"the sale's own change a deletion",
       "UPDATE sync_tasks SET operation = 'delete' WHERE entity_type = 'sale'",
       {{QStringLiteral("Sale"), receipt, deletes}}},
      {"both changes of the purchase deletions",
       "UPDATE sync_tasks SET operation = 'delete' WHERE entity_type IN"
       " ('gold_buying_transactions', 'gold_buying_transaction')",
       {{QStringLiteral("Gold purchase"), purchase, deletes}}},
      {"a customer's change a deletion",
       "UPDATE sync_tasks SET operation = 'delete'" + efuasChange,
       {{QStringLiteral("Gold customer"), QStringLiteral("Efua Owusu"), deletes}}},
      {"the sale's own change with an operation the program never sends",
       "UPDATE sync_tasks SET operation = 'DELETE' WHERE entity_type = 'sale'",
       {{QStringLiteral("Sale"), QString(),
         QStringLiteral("one of its queued changes has an operation this program never sends "
                        "(DELETE)")}}},
      {"a receipt of the sale with an operation the program never sends",
       "UPDATE sync_tasks SET operation = 'upsert' WHERE entity_type = 'receipt_event'",
       {{QStringLiteral("Sale"), receipt,
         QStringLiteral("one of its queued changes has an operation this program never sends "
                        "(upsert)")}}},
      {"the sale filed as SALE with another total",
       "UPDATE sync_tasks SET entity_type = 'SALE',"
       " payload_json = json_set(payload_json, '$.totalAmount', 4000) WHERE entity_type = 'sale'",
       {{QStringLiteral("Sale"), receipt,
         differs + QStringLiteral("amount 4000.00 (here 40.00)")}}},
      {"the purchase's contract-shaped change filed otherwise with another amount",
       "UPDATE sync_tasks SET entity_type = ' Gold-Buying-Transaction ',"
       " payload_json = json_set(payload_json, '$.transaction.buying_amount', 245000)"
       " WHERE entity_type = 'gold_buying_transaction'",
       {{QStringLiteral("Gold purchase"), purchase,
         differs + QStringLiteral("amount 245000.00 (here 245.00)")}}},
      {"a customer's change of a kind the review cannot place",
       "UPDATE sync_tasks SET entity_type = 'gold_ledger_posting'" + efuasChange,
       {{QStringLiteral("Gold ledger posting"), QString(),
         QStringLiteral("the review does not know its kind of record")}}},
      {"the purchase as the contract-shaped change's side effects copy it with another amount",
       "UPDATE sync_tasks SET payload_json = json_set(payload_json,"
       " '$.sideEffectEnvelope.buying_transaction.buying_amount', 245000)"
       " WHERE entity_type = 'gold_buying_transaction'",
       {{QStringLiteral("Gold purchase"), purchase,
         differs + QStringLiteral("amount 245000.00 (here 245.00)")}}},
      {"the table-shaped change the contract-shaped one holds as a text with another amount",
       "UPDATE sync_tasks SET payload_json = json_set(payload_json,"
       " '$.sideEffectEnvelope.sync_task.payloadJson',"
       " json_set(json_extract(payload_json, '$.sideEffectEnvelope.sync_task.payloadJson'),"
       " '$.transaction.buying_amount', 245000) || '')"
       " WHERE entity_type = 'gold_buying_transaction'",
       {{QStringLiteral("Gold purchase"), purchase,
         differs + QStringLiteral("amount 245000.00 (here 245.00)")}}},
      {"that copy given as an object with another amount",
       "UPDATE sync_tasks SET payload_json = json_set(payload_json,"
       " '$.sideEffectEnvelope.sync_task.payloadJson',"
       " json_set(json_extract(payload_json, '$.sideEffectEnvelope.sync_task.payloadJson'),"
       " '$.transaction.buying_amount', 245000))"
       " WHERE entity_type = 'gold_buying_transaction'",
       {{QStringLiteral("Gold purchase"), purchase,
         differs + QStringLiteral("amount 245000.00 (here 245.00)")}}},
      {"every inventory lot of the purchase with another amount",
       "UPDATE sync_tasks SET payload_json = json_set(payload_json,"
       " '$.side_effects.inventory_buy_lot.amount', 245000,"
       " '$.transaction.v4b01SideEffectEnvelope.inventory_buy_lot.amount', 245000)"
       " WHERE entity_type = 'gold_buying_transactions'",
       {{QStringLiteral("Gold purchase"), purchase,
         differs + QStringLiteral("amount 245000.00 (here 245.00)")}}},
  };
  forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    db.exec(c.sql);
    const QStringList held = heldRows(*computer);
    EXPECT_EQ(held, seen(c.held, held));
    putBack();
  });
  EXPECT_EQ(heldRows(*computer), QStringList());

  // The purchase and the customer deleted, the sale filed as "SALE" with
  // another total: the adoption sends none of their changes.
  QSet<QString> kept = keysOf(db, {"gold_buying_transactions", "gold_buying_transaction"}) + [&] {
    QSet<QString> keys;
    SQLite::Statement efua(db,
                           "SELECT COALESCE(idempotency_key, id) FROM sync_tasks" + efuasChange);
    while (efua.executeStep()) keys.insert(QString::fromStdString(efua.getColumn(0)));
    return keys;
  }();
  ASSERT_EQ(kept.size(), 3);
  db.exec(cases[1].sql);
  db.exec(cases[2].sql);
  // The sale as "SALE", total 4000.
  const QSet<QString> sale = keysOf(db, {"sale", "receipt_event", "stock_movement"});
  db.exec(cases[5].sql);
  kept += sale;
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  const QSet<QString> rest = dead.unsentKeys - kept;
  EXPECT_EQ(pushedSince(pushesBefore), rest);
  for (const QString& key : rest) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  for (const QString& key : kept) EXPECT_EQ(appliedUnder(backend, key), 0u) << key.toStdString();
  EXPECT_EQ(computer->heldSyncChangeCount(), static_cast<std::int64_t>(kept.size()));
}

// A copy whose shop gave Kwame a new PIN, holding beside his account the
// switched-off row of it an identity repair leaves in the branch it moved
// from: the sign-in reads his active row and he signs in with the new PIN,
// so his change agrees with his account and is sent once.
TEST_F(HeldChangesCheck, AStaffChangeIsReadAgainstTheAccountTheSignInReads) {
  const DeadComputer dead = deadShop([&](VelmorantController& shop) {
    QString kwame;
    for (const UserAccount& user : shop.staffUsers()) {
      if (user.username == QStringLiteral("kwame")) kwame = user.id;
    }
    EXPECT_TRUE(waitForTask(shop.saveStaffMember({.userId = kwame,
                                                  .username = QStringLiteral("kwame"),
                                                  .displayName = QStringLiteral("Kwame Cashier"),
                                                  .role = UserRole::cashier,
                                                  .pin = QStringLiteral("2468")})))
        << shop.statusMessage().toStdString();
  });
  const QString copy = testing::changedBackupCopy(
      dead.backup, dir.filePath(QStringLiteral("pendrive")),
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id,"
      " store_id, branch_id, device_id, pin, pin_hash, is_active, permissions_json)"
      " SELECT 'moved::' || scoped_key, user_id, username, display_name, role, tenant_id,"
      " store_id, 'branch-moved-from', device_id, pin, pin_hash, 0, permissions_json"
      " FROM scoped_users WHERE username = 'kwame';");
  auto computer = restoredFrom(copy);
  SQLite::Database& db = Access::store(*computer).connection();
  const QSet<QString> kwames = keysOf(db, {"user"});
  ASSERT_EQ(kwames.size(), 1);
  EXPECT_EQ(heldRows(*computer), QStringList());

  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  EXPECT_EQ(pushedSince(pushesBefore), dead.unsentKeys);
  for (const QString& key : dead.unsentKeys) {
    EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  }
  EXPECT_EQ(computer->heldSyncChangeCount(), 0);
  computer->logout();
  EXPECT_TRUE(computer->authenticateByPin(QStringLiteral("2468")))
      << computer->statusMessage().toStdString();
}

// Two changes of the copy under one key, as the changer can make them: the
// cloud would take the second for the first and it would look sent. Both
// rows stay held, said why, and none of their changes is sent; the rest
// goes once.
TEST_F(HeldChangesCheck, TwoChangesUnderOneKeyStayHeldWithBothTheirRows) {
  const DeadComputer dead = deadShop();
  auto computer = restoredFrom(dead.backup);
  SQLite::Database& db = Access::store(*computer).connection();
  const std::string efuasChange =
      "UPDATE sync_tasks SET idempotency_key = (SELECT idempotency_key FROM sync_tasks"
      " WHERE entity_type = 'sale') WHERE entity_type = 'gold_customer'"
      " AND payload_json LIKE '%Efua Owusu%'";
  const QSet<QString> sale = keysOf(db, {"sale", "receipt_event", "stock_movement"});
  const QSet<QString> customers = keysOf(db, {"gold_customer"});
  db.exec(efuasChange);
  // Efua's own key, gone from the queue.
  const QSet<QString> efuas = customers - keysOf(db, {"gold_customer"});
  ASSERT_EQ(efuas.size(), 1);
  const std::vector<Sale> sales = computer->salesHistoryLedger();
  ASSERT_EQ(sales.size(), 1u);
  const QString why = QStringLiteral(
      "one of its queued changes is sent under the same key as another held change, which "
      "the cloud would take as sent already");
  const QStringList held = heldRows(*computer);
  EXPECT_EQ(held, seen({{QStringLiteral("Sale"), receiptNumberFor(sales[0]), why},
                        {QStringLiteral("Gold customer"), QStringLiteral("Efua Owusu"), why}},
                       held));

  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  const QSet<QString> rest = dead.unsentKeys - sale - efuas;
  EXPECT_EQ(pushedSince(pushesBefore), rest);
  for (const QString& key : rest) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  for (const QString& key : sale) EXPECT_EQ(appliedUnder(backend, key), 0u) << key.toStdString();
  EXPECT_EQ(computer->heldSyncChangeCount(), static_cast<std::int64_t>(sale.size() + 1));
}

}  // namespace
}  // namespace velmorant
