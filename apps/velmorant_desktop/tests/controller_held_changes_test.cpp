// The changes a dead computer never sent, held on the computer its backup
// was restored on, adopted there by a manager and sent once under that
// computer's device: against the test backend over loopback, with the real
// files of both computers.

#include "dead_computer_fixture.h"

#include "core_domain/json_map.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "sales/receipt_text.h"

#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <functional>

namespace velmorant {
namespace {

using testing::appliedUnder;
using testing::BackendFault;
using testing::ControllerOnboardingTest;
using testing::DeadComputer;
using testing::forEachCase;
using testing::TestBackend;
using testing::waitForTask;

QString heldLine(std::size_t count) {
  return QString::number(count) +
         QStringLiteral(" restored sync task(s) still require manager adoption");
}

class ControllerHeldChanges : public ControllerOnboardingTest {
 protected:
  // "Ama Gold Traders", linked to the cloud, with a cashier, dies holding
  // the changes it never sent (testing::leaveUnsentChanges). With
  // `sendsAfterBackup` the computer reaches the cloud once more and sends
  // them before it dies.
  // `alsoOffline` does more on the shop before its copy is made.
  DeadComputer deadComputer(bool sendsAfterBackup = false,
                            const QString& folder = QStringLiteral("ama"),
                            const std::function<void(VelmorantController&)>& alsoOffline = {}) {
    auto shop = onboardedAndLinked(folder);
    addCashier(*shop);
    DeadComputer dead = testing::leaveUnsentChanges(*shop, backend, alsoOffline);
    if (sendsAfterBackup) {
      waitForTask(shop->runPeriodicSyncProtection(true));
      EXPECT_TRUE(shop->syncTasks().empty()) << shop->statusMessage().toStdString();
    }
    return dead;
  }

  // A new computer that restored the dead one's backup, its owner signed in.
  std::unique_ptr<VelmorantController> restoredOn(const DeadComputer& dead,
                                                  const QString& folder = QStringLiteral("new")) {
    auto computer = start(withProvisioning(), folder);
    const VelmorantController::BackupRestoreQuestion question =
        computer->backupRestoreQuestion(dead.backup);
    EXPECT_EQ(question.refusal, std::nullopt);
    EXPECT_TRUE(waitForTask(computer->restoreAskedBackup()))
        << computer->statusMessage().toStdString();
    EXPECT_TRUE(computer->authenticateByPin(kOwnerPin)) << computer->statusMessage().toStdString();
    return computer;
  }

  // The pushes the backend received since `from`, as their bodies.
  std::vector<JsonMap> pushesSince(std::size_t from) const {
    std::vector<JsonMap> bodies;
    const std::vector<testing::BackendRequest> pushes = backend.requestsTo(TestBackend::kPushPath);
    for (std::size_t i = from; i < pushes.size(); ++i) bodies.push_back(pushes[i].json());
    return bodies;
  }

  // The keys of the pushes the backend received since `from`.
  QSet<QString> pushedKeysSince(std::size_t from) const {
    QSet<QString> keys;
    for (const JsonMap& body : pushesSince(from)) {
      keys.insert(QString::fromStdString(body["idempotencyKey"].get<std::string>()));
    }
    return keys;
  }

  // The held changes of one entity type in the computer's queue.
  static std::vector<SyncTask> heldTasksOf(VelmorantController& computer,
                                           const QString& entityType) {
    std::vector<SyncTask> held;
    for (const SyncTask& task : Access::store(computer).getHeldSyncTasks()) {
      if (task.entityType() == entityType) held.push_back(task);
    }
    return held;
  }

  // The id of the account `username` of the computer's shop.
  static QString accountId(VelmorantController& computer, const QString& username) {
    for (const UserAccount& user : computer.staffUsers()) {
      if (user.username == username) return user.id;
    }
    ADD_FAILURE() << "no account " << username.toStdString();
    return {};
  }

  // The owner changes the account `username` while the computer is offline.
  static void changeAccount(VelmorantController& shop, const QString& username,
                            const QString& displayName, UserRole role,
                            std::optional<QString> pin = std::nullopt) {
    EXPECT_TRUE(waitForTask(shop.saveStaffMember({.userId = accountId(shop, username),
                                                  .username = username,
                                                  .displayName = displayName,
                                                  .role = role,
                                                  .pin = std::move(pin)})))
        << shop.statusMessage().toStdString();
  }

  static const VelmorantController::HeldSyncChange* rowOf(
      const std::vector<VelmorantController::HeldSyncChange>& listed, const QString& kind,
      const QString& record) {
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& change) {
      return change.kind == kind && change.record == record;
    });
    return found == listed.end() ? nullptr : &*found;
  }

  // A dead computer whose owner gave Kwame a new PIN while it was offline,
  // restored here: its one held staff change.
  struct KwamesNewPin {
    DeadComputer dead;
    std::unique_ptr<VelmorantController> computer;
    SyncTask change;
  };
  KwamesNewPin restoredWithKwamesNewPin() {
    DeadComputer dead = deadComputer(false, QStringLiteral("ama"), [](VelmorantController& shop) {
      changeAccount(shop, QStringLiteral("kwame"), QStringLiteral("Kwame Cashier"),
                    UserRole::cashier, QStringLiteral("2468"));
    });
    auto computer = restoredOn(dead);
    std::vector<SyncTask> staffChanges = heldTasksOf(*computer, QStringLiteral("user"));
    EXPECT_EQ(staffChanges.size(), 1u);
    return {std::move(dead), std::move(computer), staffChanges.at(0)};
  }

  static QSet<QString> keysOf(const std::vector<SyncTask>& tasks) {
    QSet<QString> keys;
    for (const SyncTask& task : tasks) keys.insert(*task.idempotencyKey());
    return keys;
  }
};

TEST_F(ControllerHeldChanges, AManagerAdoptsTheHeldChangesAndTheyAreSentOnceUnderThisComputer) {
  const DeadComputer dead = deadComputer();
  auto computer = restoredOn(dead);
  const std::size_t held = static_cast<std::size_t>(dead.unsentKeys.size());

  // Before: the sync line, the dashboard and the review name them.
  EXPECT_EQ(computer->syncOverview().lastSyncText, heldLine(held));
  EXPECT_EQ(computer->heldSyncChangeCount(), static_cast<std::int64_t>(held));
  EXPECT_EQ(computer->goldDashboardProtectionSnapshot().reviewRequiredCount(),
            static_cast<std::int64_t>(held));
  // One row for each thing the shop did: the sale with its receipts, two
  // customers, the opening capital and the purchase, each gold write with
  // its side task.
  const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
  ASSERT_EQ(listed.size(), 5u);
  QStringList kinds;
  QStringList records;
  int tasks = 0;
  for (const VelmorantController::HeldSyncChange& change : listed) {
    kinds << change.kind;
    records << change.record;
    tasks += change.taskCount;
    EXPECT_FALSE(change.record.contains(QLatin1Char('{'))) << change.record.toStdString();
    EXPECT_EQ(change.staysHeld, std::nullopt) << change.record.toStdString();
  }
  EXPECT_EQ(static_cast<std::size_t>(tasks), held);
  EXPECT_TRUE(kinds.contains(QStringLiteral("Sale"))) << kinds.join(", ").toStdString();
  EXPECT_TRUE(kinds.contains(QStringLiteral("Gold customer"))) << kinds.join(", ").toStdString();
  EXPECT_TRUE(records.contains(QStringLiteral("Efua Owusu"))) << records.join(", ").toStdString();
  // A gold purchase by its receipt reference and its customer, as the shop
  // wrote them.
  EXPECT_NE(rowOf(listed, QStringLiteral("Gold purchase"), QStringLiteral("R-1, Yaa Asantewaa")),
            nullptr)
      << records.join(", ").toStdString();
  // The sale by its receipt number, as its receipt reads.
  const std::vector<Sale> sales = computer->salesHistoryLedger();
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_TRUE(records.contains(receiptNumberFor(sales[0]))) << records.join(", ").toStdString();
  EXPECT_TRUE(computer->mayAdoptHeldSyncChanges());

  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();

  // Sent at once, each under this computer's cloud device with its own key,
  // telling the cloud where it came from and who adopted it.
  const QString ownCloudDevice = computer->terminalProfile().cloudDeviceId.value_or(QString());
  ASSERT_FALSE(ownCloudDevice.isEmpty()) << computer->statusMessage().toStdString();
  EXPECT_NE(ownCloudDevice, dead.cloudDeviceId);
  QSet<QString> sentKeys;
  for (const JsonMap& body : pushesSince(pushesBefore)) {
    EXPECT_EQ(body["deviceId"], ownCloudDevice.toStdString()) << body.dump();
    const QString key = QString::fromStdString(body["idempotencyKey"].get<std::string>());
    if (!dead.unsentKeys.contains(key)) continue;
    sentKeys.insert(key);
    const JsonMap& adoption = body["deviceRestoreAdoption"];
    EXPECT_EQ(adoption["restoredFromDeviceId"], dead.deviceId.toStdString()) << body.dump();
    EXPECT_EQ(adoption["reviewAdoptedByUserId"], computer->currentUser()->id.toStdString());
    EXPECT_EQ(adoption["reviewAdoptedByRole"],
              userRoleName(computer->currentUser()->role).toStdString());
    EXPECT_TRUE(adoption.contains("reviewAdoptedAt"));
  }
  EXPECT_EQ(sentKeys, dead.unsentKeys);
  for (const QString& key : dead.unsentKeys) {
    EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  }
  EXPECT_EQ(computer->statusMessage(),
            QString::number(listed.size()) +
                QStringLiteral(" held change(s) adopted and sent from this computer."));

  // The adoption and its audit event.
  const std::vector<AuditEvent> adopted =
      auditEvents(*computer, QStringLiteral("sync_queue.held_changes_adopted"));
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(adopted[0].actorUserId, computer->currentUser()->id);
  const JsonMap details = detailsOf(adopted[0]);
  EXPECT_EQ(details.value("count", 0), static_cast<int>(held));
  EXPECT_EQ(details.at("taskIds").size(), held);
  EXPECT_EQ(details.value("changeCount", 0), static_cast<int>(listed.size()));
  EXPECT_EQ(details.value("keptHeldCount", -1), 0);

  // After: nothing held, the sync line and the dashboard say so.
  EXPECT_EQ(computer->heldSyncChangeCount(), 0);
  EXPECT_NE(computer->syncOverview().lastSyncText, heldLine(held));
  EXPECT_EQ(computer->goldDashboardProtectionSnapshot().reviewRequiredCount(), 0);
  EXPECT_TRUE(computer->syncTasks().empty());

  // The next syncs send nothing more.
  const std::size_t pushesAfter = backend.requestsTo(TestBackend::kPushPath).size();
  waitForTask(computer->retrySync());
  waitForTask(computer->runPeriodicSyncProtection(true));
  EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushesAfter);
  for (const QString& key : dead.unsentKeys) {
    EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  }
}

TEST_F(ControllerHeldChanges, ACashierIsRefusedAndTheRefusalIsAudited) {
  const DeadComputer dead = deadComputer();
  auto computer = restoredOn(dead);
  computer->logout();
  ASSERT_TRUE(computer->authenticateByPin(kCashierPin)) << computer->statusMessage().toStdString();
  const std::vector<SyncTask> before = computer->syncTasks();
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  EXPECT_FALSE(computer->mayAdoptHeldSyncChanges());

  EXPECT_FALSE(waitForTask(computer->adoptHeldSyncChanges()));

  EXPECT_EQ(computer->statusMessage(),
            QStringLiteral("Adopt held changes failed: Only an owner, admin or manager can adopt "
                           "the held changes. Ask one of them to sign in and adopt them."));
  const std::vector<AuditEvent> denied = auditEvents(*computer, QStringLiteral("access.denied"));
  ASSERT_EQ(denied.size(), 1u);
  EXPECT_EQ(denied[0].actorUserId, computer->currentUser()->id);
  EXPECT_EQ(detailsOf(denied[0]).value("action", std::string()), "Adopt held changes");
  EXPECT_EQ(detailsOf(denied[0]).value("operatorRole", std::string()), "cashier");
  EXPECT_TRUE(auditEvents(*computer, QStringLiteral("sync_queue.held_changes_adopted")).empty());
  EXPECT_EQ(computer->syncTasks(), before);
  EXPECT_EQ(computer->heldSyncChangeCount(), static_cast<std::int64_t>(dead.unsentKeys.size()));
  EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushesBefore);

  // A manager may.
  signIn(*computer, UserRole::manager);
  EXPECT_TRUE(computer->mayAdoptHeldSyncChanges());
}

// A restored file may hold any text as a change's entity type and record
// id: the review shows each on one short line, and names a shift only after
// an account of this shop.
TEST_F(ControllerHeldChanges, TheReviewShowsWhatTheFileHeldOnOneLineAndOnlyThisShopsStaff) {
  const DeadComputer dead = deadComputer();
  auto computer = restoredOn(dead);
  SQLite::Database& db = Access::store(*computer).connection();
  // An account of another shop kept in the same file.
  db.exec(
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id, "
      "store_id) VALUES ('elsewhere:u-elsewhere', 'u-elsewhere', 'stranger', 'Another Shop "
      "Person', 'cashier', 'tenant-elsewhere', 'store-elsewhere')");
  QString cashierId;
  for (const UserAccount& user : computer->staffUsers()) {
    if (user.username == QStringLiteral("kwame")) cashierId = user.id;
  }
  ASSERT_FALSE(cashierId.isEmpty());

  struct Case {
    const char* name;
    QString entityType;
    QString entityId;
    QString payload;
    QString kind;
    QString record;
  };
  const QString longType(5000, QLatin1Char('a'));
  const QString longId = QString(5000, QLatin1Char('x')) + QStringLiteral("\n-distinct-end-01");
  const std::vector<Case> cases{
      {"control and format characters",
       QStringLiteral("price_list\n\x01\u202E"
                      "evil"),
       QStringLiteral("r-1\r\n\x07"
                      "end"),
       QStringLiteral("{}"), QStringLiteral("Price list evil"), QStringLiteral("r-1 end")},
      {"a huge entity type", longType, QStringLiteral("r-2"), QStringLiteral("{}"), QString(),
       QStringLiteral("r-2")},
      {"a huge id with a line break near its end", QStringLiteral("sale_note"), longId,
       QStringLiteral("{}"), QStringLiteral("Sale note"),
       QStringLiteral("\u2026x -distinct-end-01")},
      {"a shift of another shop's account", QStringLiteral("session"), QStringLiteral("shift-9"),
       QStringLiteral(R"({"operatorId":"u-elsewhere"})"), QStringLiteral("Shift"),
       QStringLiteral("shift-9")},
      {"a shift of this shop's cashier", QStringLiteral("session"), QStringLiteral("shift-10"),
       QStringLiteral(R"({"operatorId":")") + cashierId + QStringLiteral(R"("})"),
       QStringLiteral("Shift"), QStringLiteral("Kwame Cashier")},
  };
  const std::vector<VelmorantController::HeldSyncChange> before = computer->heldSyncChanges();
  ASSERT_GE(before.size(), cases.size());
  SQLite::Statement edit(
      db,
      "UPDATE sync_tasks SET entity_type = ?1, entity_id = ?2, payload_json = ?3 "
      "WHERE id = ?4");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    edit.bind(1, cases[i].entityType.toStdString());
    edit.bind(2, cases[i].entityId.toStdString());
    edit.bind(3, cases[i].payload.toStdString());
    edit.bind(4, before[i].taskId.toStdString());
    ASSERT_EQ(edit.exec(), 1);
    edit.reset();
  }

  // Each edited change stands on its own row now: it names no record of
  // the shop's.
  const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto change = std::find_if(listed.begin(), listed.end(), [&](const auto& held) {
      return held.taskId == before[i].taskId;
    });
    ASSERT_NE(change, listed.end());
    for (const QString& shown : {change->kind, change->record}) {
      EXPECT_EQ(oneLineTextFault(shown, 60), std::nullopt) << shown.toStdString();
    }
    if (c.kind.isEmpty()) {
      // Cut short, and says so.
      EXPECT_TRUE(change->kind.startsWith(QStringLiteral("Aaaa"))) << change->kind.toStdString();
      EXPECT_TRUE(change->kind.endsWith(QStringLiteral("\u2026"))) << change->kind.toStdString();
    } else {
      EXPECT_EQ(change->kind, c.kind);
    }
    EXPECT_EQ(change->record, c.record);
    // The whole id stays for the tooltip.
    EXPECT_EQ(change->recordId, c.entityId);
  }
}

// A change the cloud already has under its key is not applied a second
// time, whether this computer's own push had got there or the dead
// computer's had.
TEST_F(ControllerHeldChanges, AChangeTheCloudAlreadyHasIsNotAppliedTwice) {
  struct Case {
    const char* name;
    bool deadComputerSentItAfterTheBackup;
    bool firstAnswerLost;
  };
  forEachCase<Case>(
      {{"the answer to this computer's push was lost", false, true},
       {"the dead computer sent it after the backup was made", true, false}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromLatin1(c.name).left(12).replace(' ', '-');
        const DeadComputer dead =
            deadComputer(c.deadComputerSentItAfterTheBackup, QStringLiteral("dead-") + folder);
        auto computer = restoredOn(dead, QStringLiteral("new-") + folder);
        if (c.firstAnswerLost) {
          // The cloud applies the first push; its answer never arrives.
          backend.setFault(TestBackend::kPushPath, BackendFault::dropConnection().times(1));
        }

        ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
            << computer->statusMessage().toStdString();
        backend.clearFaults();
        waitForTask(computer->retrySync());
        waitForTask(computer->runPeriodicSyncProtection(true));

        for (const QString& key : dead.unsentKeys) {
          EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
        }
        EXPECT_TRUE(keysOf(computer->syncTasks()).intersect(dead.unsentKeys).isEmpty())
            << computer->statusMessage().toStdString();
        EXPECT_EQ(computer->heldSyncChangeCount(), 0);
        // This computer's own push is found by its receipt and kept as sent;
        // so is the dead computer's, under its device, though it was made
        // before the backup took the device out of its payload.
        QSet<QString> synced;
        for (const SyncedSyncTaskRecord& record : computer->syncedTasks()) {
          if (record.idempotencyKey) synced.insert(*record.idempotencyKey);
        }
        QSet<QString> refused;
        for (const ResolvedSyncTaskRecord& record : computer->resolvedSyncTasks()) {
          if (!record.idempotencyKey || !dead.unsentKeys.contains(*record.idempotencyKey)) continue;
          refused.insert(*record.idempotencyKey);
          EXPECT_TRUE(record.resolutionReason.contains(QStringLiteral("idempotency_key_reused")))
              << record.resolutionReason.toStdString();
        }
        EXPECT_EQ(synced, dead.unsentKeys);
        EXPECT_TRUE(refused.isEmpty());
      });
}

// A date-time of the shop as the review shows it, in local time.
QString shownLocally(const UtcDateTime& time) {
  return time.toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A computer never linked to the cloud dies holding everything the shop did
// on it. The review shows one row for each thing, named as the shop knows
// it, however many changes its write queued.
TEST_F(ControllerHeldChanges, EachThingTheShopDidIsOneRowNamedAsTheShopKnowsIt) {
  auto shop = onboardedOffline(QStringLiteral("never-linked"));
  // The cloud never answers it.
  Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
  addCashier(*shop);
  shop->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(shop->completeCashSale(PaymentMethod::cash));
  testing::recordYaasPurchaseAndTheCapital(*shop, 1000);
  shop->recordGoldSellingTransaction(
      {.supplierCode = QStringLiteral("S-010"),
       .supplierName = QStringLiteral("Kumasi Refiners"),
       .transactionAtText = QStringLiteral("2026-03-02T11:00:00.000Z"),
       .paymentMode = QStringLiteral("CASH"),
       .grossWeightGrams = 1,
       .waterDeduction = 0.06,
       .sellRate = 5600,
       .transferOrPaymentAmount = 200});
  shop->recordGoldAccountMovement({.movementType = GoldAccountMovementType::customerPayment,
                                   .partyCode = QStringLiteral("C-002"),
                                   .partyName = QStringLiteral("Yaa Asantewaa"),
                                   .movementAtText = QStringLiteral("2026-03-02T12:00:00.000Z"),
                                   .paymentMode = QStringLiteral("CASH"),
                                   .movementAmount = 100,
                                   .openingBalance = 400});
  shop->recordGoldExpense({.categoryName = QStringLiteral("Utilities"),
                           .description = QStringLiteral("Shop lights"),
                           .expenseDateText = QStringLiteral("2026-03-02"),
                           .amount = 12.5});
  shop->recordGoldCapitalMovement({.movementType = GoldCapitalMovementType::addition,
                                   .movementDateText = QStringLiteral("2026-03-02"),
                                   .legacyMonthLabel = QStringLiteral("March"),
                                   .legacyYear = 2026,
                                   .openingCurrentCapital = 20000,
                                   .paymentAmount = 150});
  const std::vector<Sale> sales = shop->salesHistoryLedger();
  ASSERT_EQ(sales.size(), 1u);
  const DeadComputer dead{.backup = testing::backUpNow(*shop)};
  shop->dispose();
  auto computer = restoredOn(dead);

  struct Row {
    const char* thing;
    QString kind;
    QString record;
    QString amount;
    // Empty: the time the change was made.
    QString date;
    int tasks;
  };
  const std::vector<Row> expected{
      {"the shop's set-up", QStringLiteral("Shop set-up"), QStringLiteral("Ama Gold Traders"),
       QString(), QString(), 1},
      {"a new staff account", QStringLiteral("Staff account"), QStringLiteral("Kwame Cashier"),
       QString(), QString(), 1},
      {"a sale with its receipts", QStringLiteral("Sale"), receiptNumberFor(sales[0]),
       QStringLiteral("40.00"), shownLocally(sales[0].createdAt), 3},
      {"a gold customer", QStringLiteral("Gold customer"), QStringLiteral("Yaa Asantewaa"),
       QString(), QString(), 1},
      {"the opening capital with its side task", QStringLiteral("Capital"),
       QStringLiteral("Opening capital"), QStringLiteral("20000.00"), QStringLiteral("2026-03-01"),
       2},
      {"a gold purchase with its side task", QStringLiteral("Gold purchase"),
       QStringLiteral("R-1, Yaa Asantewaa"), QStringLiteral("245.00"),
       shownLocally(UtcDateTime::fromUtcFields(2026, 3, 2, 10, 0, 0, 0)), 2},
      {"a gold sale with its side task", QStringLiteral("Gold sale"),
       QStringLiteral("Kumasi Refiners"), QStringLiteral("570.00"),
       shownLocally(UtcDateTime::fromUtcFields(2026, 3, 2, 11, 0, 0, 0)), 2},
      {"a customer's payment with its side task", QStringLiteral("Customer payment"),
       QStringLiteral("Yaa Asantewaa"), QStringLiteral("100.00"),
       shownLocally(UtcDateTime::fromUtcFields(2026, 3, 2, 12, 0, 0, 0)), 2},
      {"an expense with its side task", QStringLiteral("Expense"),
       QStringLiteral("Utilities: Shop lights"), QStringLiteral("12.50"),
       QStringLiteral("2026-03-02"), 2},
      {"capital added with its side task", QStringLiteral("Capital"),
       QStringLiteral("Capital added"), QStringLiteral("150.00"), QStringLiteral("2026-03-02"), 2},
  };

  const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
  QStringList shown;
  int tasks = 0;
  for (const VelmorantController::HeldSyncChange& change : listed) {
    shown << change.kind + QStringLiteral(" | ") + change.record;
    tasks += change.taskCount;
  }
  SCOPED_TRACE(shown.join(QStringLiteral("\n")).toStdString());
  forEachCase<Row>(expected, [&](const Row& row) {
    SCOPED_TRACE(row.thing);
    const auto matches = std::count_if(listed.begin(), listed.end(), [&](const auto& change) {
      return change.kind == row.kind && change.record == row.record;
    });
    ASSERT_EQ(matches, 1);
    const VelmorantController::HeldSyncChange& change = *rowOf(listed, row.kind, row.record);
    EXPECT_EQ(change.amount, row.amount);
    EXPECT_EQ(change.date, row.date.isEmpty() ? shownLocally(change.madeAt) : row.date);
    EXPECT_EQ(change.taskCount, row.tasks);
    EXPECT_EQ(change.staysHeld, std::nullopt);
  });
  // No side task, receipt or table of a write has a row of its own, and
  // every held change is in a row.
  for (const VelmorantController::HeldSyncChange& change : listed) {
    for (const QString& side :
         {QStringLiteral("Receipt"), QStringLiteral("Gold buying"), QStringLiteral("Gold capital"),
          QStringLiteral("Gold expenses"), QStringLiteral("Gold account")}) {
      EXPECT_FALSE(change.kind.startsWith(side)) << change.kind.toStdString();
    }
    EXPECT_FALSE(change.record.startsWith(QStringLiteral("\u2026"))) << change.record.toStdString();
  }
  EXPECT_EQ(tasks, computer->heldSyncChangeCount());
}

// A staff change the copy holds whose account fields differ from the
// account the copy holds is never sent: the review shows what differs, the
// adoption leaves it held and sends the rest once.
TEST_F(ControllerHeldChanges, AStaffChangeThatDiffersFromItsAccountStaysHeldAndIsNeverSent) {
  KwamesNewPin restored = restoredWithKwamesNewPin();
  const DeadComputer& dead = restored.dead;
  VelmorantController* computer = restored.computer.get();
  const SyncTask& kwames = restored.change;
  SQLite::Database& db = Access::store(*computer).connection();

  // As the file could hold it: the change rewritten, Kwame's own row as the
  // shop made it.
  struct Case {
    const char* name;
    std::string payload;
    QString entityId;
    QString why;
  };
  const QString differs = QStringLiteral("Kwame Cashier's account here differs: ");
  const std::vector<Case> cases{
      {"made an owner", "json_set(payload_json, '$.role', 'owner')", QString(),
       differs + QStringLiteral("role owner (here cashier)")},
      {"switched off", "json_set(payload_json, '$.isActive', json('false'))", QString(),
       differs + QStringLiteral("switched off (here on)")},
      {"with another PIN",
       "json_set(payload_json, '$.pinHash', "
       "'$argon2id$v=19$m=4096,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2g')",
       QString(), differs + QStringLiteral("another PIN")},
      {"given a permission", "json_insert(payload_json, '$.permissions[#]', 'settings')", QString(),
       differs + QStringLiteral("other permissions")},
      {"made an owner with another PIN",
       "json_set(payload_json, '$.role', 'owner', '$.pinHash', 'another-digest')", QString(),
       differs + QStringLiteral("role owner (here cashier), another PIN")},
      {"of an account the shop does not hold", "json_set(payload_json, '$.id', 'user-stranger')",
       QStringLiteral("user-stranger"),
       QStringLiteral("it names an account this shop does not hold")},
      {"naming another account than its record", "json_set(payload_json, '$.id', 'user-stranger')",
       QString(), QStringLiteral("it names another account than the one it changes")},
  };
  const auto rewrite = [&](const std::string& payload, const QString& entityId) {
    SQLite::Statement edit(
        db, "UPDATE sync_tasks SET payload_json = " + payload + ", entity_id = ?1 WHERE id = ?2");
    edit.bind(1, (entityId.isEmpty() ? kwames.entityId() : entityId).toStdString());
    edit.bind(2, kwames.id().toStdString());
    ASSERT_EQ(edit.exec(), 1);
  };
  forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    rewrite(c.payload, c.entityId);
    const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
    const auto row = std::find_if(listed.begin(), listed.end(),
                                  [&](const auto& change) { return change.taskId == kwames.id(); });
    ASSERT_NE(row, listed.end());
    EXPECT_EQ(row->kind, QStringLiteral("Staff account"));
    EXPECT_EQ(row->staysHeld, QStringLiteral("Stays held: ") + c.why + QLatin1Char('.'));
    for (const VelmorantController::HeldSyncChange& other : listed) {
      if (other.taskId == kwames.id()) continue;
      EXPECT_EQ(other.staysHeld, std::nullopt);
    }
    rewrite("'" + kwames.payloadJson().toStdString() + "'", QString());
  });

  // The owner's role written into the change; his row is still a cashier's,
  // so the restore named nobody new. The adoption sends everything else.
  rewrite("json_set(payload_json, '$.role', 'owner')", QString());
  const std::size_t rows = computer->heldSyncChanges().size();
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  const QString why = differs + QStringLiteral("role owner (here cashier)");
  EXPECT_EQ(computer->statusMessage(),
            QString::number(rows - 1) +
                QStringLiteral(" held change(s) adopted and sent from this computer. 1 stays held: "
                               "Staff account Kwame Cashier (") +
                why + QStringLiteral(")."));
  QSet<QString> rest = dead.unsentKeys;
  rest.remove(*kwames.idempotencyKey());
  EXPECT_EQ(pushedKeysSince(pushesBefore), rest);
  for (const QString& key : rest) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  EXPECT_EQ(appliedUnder(backend, *kwames.idempotencyKey()), 0u);

  // Still held, and said why; the adoption's record says so too.
  EXPECT_EQ(computer->heldSyncChangeCount(), 1);
  const std::vector<VelmorantController::HeldSyncChange> left = computer->heldSyncChanges();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].taskId, kwames.id());
  EXPECT_EQ(left[0].staysHeld, QStringLiteral("Stays held: ") + why + QLatin1Char('.'));
  const std::vector<AuditEvent> adopted =
      auditEvents(*computer, QStringLiteral("sync_queue.held_changes_adopted"));
  ASSERT_EQ(adopted.size(), 1u);
  const JsonMap details = detailsOf(adopted[0]);
  EXPECT_EQ(details.value("keptHeldCount", 0), 1);
  EXPECT_EQ(details.at("keptHeldTaskIds"), JsonMap::array({kwames.id().toStdString()}));
  EXPECT_EQ(details.at("keptHeld").at(0).value("reason", std::string()), why.toStdString());
  EXPECT_EQ(details.value("count", 0), static_cast<int>(rest.size()));

  // Later syncs never send it, nor does a second adoption.
  const std::size_t pushesAfter = backend.requestsTo(TestBackend::kPushPath).size();
  waitForTask(computer->retrySync());
  waitForTask(computer->runPeriodicSyncProtection(true));
  EXPECT_FALSE(waitForTask(computer->adoptHeldSyncChanges()));
  EXPECT_EQ(computer->statusMessage(),
            QStringLiteral("Adopt held changes failed: Nothing was adopted: 1 stays held: Staff "
                           "account Kwame Cashier (") +
                why + QStringLiteral(")."));
  EXPECT_FALSE(pushedKeysSince(pushesAfter).contains(*kwames.idempotencyKey()));
  EXPECT_EQ(appliedUnder(backend, *kwames.idempotencyKey()), 0u);
}

// A change the cloud files as a staff account, and a recovery of the shop
// from the cloud would write as one, is checked as that recovery reads it:
// under each entity type and member it reads an account from, against the
// one row of the account. One it cannot read that way stays held too; none
// of them is ever sent, and the rest goes once.
TEST_F(ControllerHeldChanges, AStaffChangeIsCheckedAsARecoveryFromTheCloudWouldReadIt) {
  KwamesNewPin restored = restoredWithKwamesNewPin();
  const DeadComputer& dead = restored.dead;
  VelmorantController* computer = restored.computer.get();
  const SyncTask& kwames = restored.change;
  SQLite::Database& db = Access::store(*computer).connection();
  // The changer's own PIN digest: the admin's, who signs in here.
  const std::string changersDigest =
      "(SELECT pin_hash FROM scoped_users WHERE role = 'admin' AND pin_hash IS NOT NULL)";
  const std::string rights = "json_array('sell', 'backup', 'settings', 'userManagement')";

  // Each a copy of Kwame's change the file could hold beside it, as the
  // changer wrote it.
  struct Case {
    const char* name;
    const char* entityType;
    std::string payload;
    // Kwame's account held in a second row, an owner's.
    bool secondRowOfAnOwner;
    QString why;
  };
  const QString differs = QStringLiteral("Kwame Cashier's account here differs: ");
  const std::vector<Case> cases{
      {"filed as a staff user and made an owner", "staff_user",
       "json_set(payload_json, '$.role', 'owner')", false,
       differs + QStringLiteral("role owner (here cashier)")},
      {"spelled another way and made an admin", " Staff-User ",
       "json_set(payload_json, '$.role', 'admin')", false,
       differs + QStringLiteral("role admin (here cashier)")},
      {"rights named as permissionNames", "user",
       "json_set(json_remove(payload_json, '$.permissions'), '$.permissionNames', " + rights + ")",
       false, differs + QStringLiteral("other permissions")},
      {"rights named as permissionNames beside his own", "staff",
       "json_set(payload_json, '$.permissionNames', " + rights + ")", false,
       differs + QStringLiteral("other permissions")},
      {"the changer's PIN as pin_hash", "user",
       "json_set(json_remove(payload_json, '$.pinHash'), '$.pin_hash', " + changersDigest + ")",
       false, differs + QStringLiteral("another PIN")},
      {"the changer's PIN as pin_hash beside his own", "user",
       "json_set(payload_json, '$.pin_hash', " + changersDigest + ")", false,
       differs + QStringLiteral("another PIN")},
      {"no id: filed under its key, a new account for a recovery", "user",
       "json_remove(payload_json, '$.id')", false,
       QStringLiteral("its account fields cannot be read")},
      {"made an owner as a second row of his says", "user",
       "json_set(payload_json, '$.role', 'owner')", true,
       QStringLiteral("Kwame Cashier's account is held twice here, and the two differ")},
  };
  int copies = 0;
  // A copy of Kwame's change queued, held, after every other change: made
  // under a new id and key, then changed.
  const auto queueCopy = [&](const Case& c) {
    const QString id = QStringLiteral("changed-copy-%1").arg(++copies);
    db.exec("CREATE TEMP TABLE IF NOT EXISTS copied AS SELECT * FROM sync_tasks WHERE 0");
    db.exec("DELETE FROM copied");
    SQLite::Statement take(db, "INSERT INTO copied SELECT * FROM sync_tasks WHERE id = ?1");
    take.bind(1, kwames.id().toStdString());
    EXPECT_EQ(take.exec(), 1);
    SQLite::Statement rename(db,
                             "UPDATE copied SET id = ?1, idempotency_key = ?1, entity_type = ?2,"
                             " payload_json = " +
                                 c.payload);
    rename.bind(1, id.toStdString());
    rename.bind(2, c.entityType);
    EXPECT_EQ(rename.exec(), 1);
    db.exec("INSERT INTO sync_tasks SELECT * FROM copied");
    if (c.secondRowOfAnOwner) {
      SQLite::Statement row(
          db,
          "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id,"
          " store_id, branch_id, device_id, pin, pin_hash, is_active, permissions_json)"
          " SELECT 'second:' || scoped_key, user_id, username, display_name, 'owner', tenant_id,"
          " store_id, branch_id, device_id, pin, pin_hash, is_active, permissions_json"
          " FROM scoped_users WHERE user_id = ?1");
      row.bind(1, kwames.entityId().toStdString());
      EXPECT_EQ(row.exec(), 1);
    }
    return id;
  };
  forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const QString id = queueCopy(c);
    const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
    QStringList held;
    for (const VelmorantController::HeldSyncChange& change : listed) {
      if (change.staysHeld) held << *change.staysHeld;
    }
    EXPECT_EQ(held, QStringList{QStringLiteral("Stays held: ") + c.why + QLatin1Char('.')});
    // The next case reads Kwame's account as the file held it.
    db.exec("DELETE FROM scoped_users WHERE scoped_key LIKE 'second:%'");
    SQLite::Statement drop(db, "DELETE FROM sync_tasks WHERE id = ?1");
    drop.bind(1, id.toStdString());
    EXPECT_EQ(drop.exec(), 1);
  });

  // All of them at once: the adoption sends everything else once and none
  // of them, nor Kwame's own change, held with them as his account's.
  QSet<QString> copyKeys;
  for (const Case& c : cases) copyKeys.insert(queueCopy(c));
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  QSet<QString> rest = dead.unsentKeys;
  rest.remove(*kwames.idempotencyKey());
  EXPECT_EQ(pushedKeysSince(pushesBefore), rest);
  for (const QString& key : rest) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  for (const QString& key : copyKeys + QSet<QString>{*kwames.idempotencyKey()}) {
    EXPECT_EQ(appliedUnder(backend, key), 0u) << key.toStdString();
  }
  EXPECT_EQ(computer->heldSyncChangeCount(), static_cast<std::int64_t>(copyKeys.size() + 1));
  waitForTask(computer->runPeriodicSyncProtection(true));
  for (const QString& key : copyKeys) EXPECT_EQ(appliedUnder(backend, key), 0u);
}

// The changes of one thing the shop did must say what its row shows and
// what the copy's record of it holds: the id, party, reference, amount and
// date. A row one of whose changes says otherwise, or cannot be read,
// stays held, said why, and none of its changes is sent; the rest goes
// once.
TEST_F(ControllerHeldChanges, AThingWhoseChangesDisagreeWithItsRecordStaysHeldWhole) {
  const DeadComputer dead = deadComputer();
  auto computer = restoredOn(dead);
  SQLite::Database& db = Access::store(*computer).connection();
  // Each held change as the restore left it, to be put back.
  std::vector<std::pair<QString, QString>> asHeld;
  for (const SyncTask& task : Access::store(*computer).getHeldSyncTasks()) {
    asHeld.emplace_back(task.id(), task.payloadJson());
  }
  const auto putBack = [&] {
    SQLite::Statement back(db, "UPDATE sync_tasks SET payload_json = ?2 WHERE id = ?1");
    for (const auto& [id, payload] : asHeld) {
      back.bind(1, id.toStdString());
      back.bind(2, payload.toStdString());
      back.exec();
      back.reset();
    }
  };
  const auto rewrite = [&](const std::vector<const char*>& entityTypes,
                           const std::string& payload) {
    for (const char* entityType : entityTypes) {
      SQLite::Statement edit(
          db, "UPDATE sync_tasks SET payload_json = " + payload + " WHERE entity_type = ?1");
      edit.bind(1, entityType);
      EXPECT_GE(edit.exec(), 1) << entityType;
    }
  };
  const std::vector<Sale> sales = computer->salesHistoryLedger();
  ASSERT_EQ(sales.size(), 1u);
  const QString receipt = receiptNumberFor(sales[0]);
  const QString purchase = QStringLiteral("R-1, Yaa Asantewaa");
  const QString bought = shownLocally(UtcDateTime::fromUtcFields(2026, 3, 2, 10, 0, 0, 0));

  struct Case {
    const char* name;
    std::vector<const char*> entityTypes;
    std::string payload;
    // The row as the review names it.
    QString kind;
    QString record;
    QString why;
  };
  const QString differs =
      QStringLiteral("one of its queued changes differs from the shop's record: ");
  const std::vector<Case> cases{
      {"a gold purchase's contract-shaped change says 245,000",
       {"gold_buying_transaction"},
       "json_set(payload_json, '$.transaction.buying_amount', 245000)",
       QStringLiteral("Gold purchase"),
       purchase,
       differs + QStringLiteral("amount 245000.00 (here 245.00)")},
      {"both its changes say 245,000",
       {"gold_buying_transactions", "gold_buying_transaction"},
       "json_set(payload_json, '$.transaction.buying_amount', 245000)",
       QStringLiteral("Gold purchase"),
       purchase,
       differs + QStringLiteral("amount 245000.00 (here 245.00)")},
      {"its table-shaped change names another party",
       {"gold_buying_transactions"},
       "json_set(payload_json, '$.transaction.party_display_name', 'Kofi Boateng')",
       QStringLiteral("Gold purchase"),
       QStringLiteral("R-1, Kofi Boateng"),
       differs + QStringLiteral("party Kofi Boateng (here Yaa Asantewaa)")},
      {"its contract-shaped change another receipt reference and day",
       {"gold_buying_transaction"},
       "json_set(payload_json, '$.transaction.legacy_receipt_ref_no', 'R-9',"
       " '$.transaction.transaction_at', '2026-03-09T10:00:00.000Z')",
       QStringLiteral("Gold purchase"),
       purchase,
       differs + QStringLiteral("reference R-9 (here R-1), date ") +
           shownLocally(UtcDateTime::fromUtcFields(2026, 3, 9, 10, 0, 0, 0)) +
           QStringLiteral(" (here ") + bought + QLatin1Char(')')},
      {"its contract-shaped change is filed under another record",
       {"gold_buying_transaction"},
       "json_set(payload_json, '$.id', 'gold_buying_elsewhere')",
       QStringLiteral("Gold purchase"),
       purchase,
       differs + QStringLiteral("another record")},
      {"its contract-shaped change cannot be read",
       {"gold_buying_transaction"},
       "'{\"transaction\":'",
       QStringLiteral("Gold purchase"),
       purchase,
       QStringLiteral("one of its queued changes cannot be read")},
      {"the opening capital's side change carries more capital",
       {"gold_capital_state"},
       "json_set(payload_json, '$.capitalState.initial_capital', 2000000)",
       QStringLiteral("Capital"),
       QStringLiteral("Opening capital"),
       differs + QStringLiteral("amount 2000000.00 (here 20000.00)")},
      {"a sale's receipts another total",
       {"receipt_event"},
       "json_set(payload_json, '$.totalAmount', 4000)",
       QStringLiteral("Sale"),
       receipt,
       differs + QStringLiteral("amount 4000.00 (here 40.00)")},
  };
  forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    rewrite(c.entityTypes, c.payload);
    const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
    const VelmorantController::HeldSyncChange* row = rowOf(listed, c.kind, c.record);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->staysHeld, QStringLiteral("Stays held: ") + c.why + QLatin1Char('.'));
    for (const VelmorantController::HeldSyncChange& other : listed) {
      if (&other == row) continue;
      EXPECT_EQ(other.staysHeld, std::nullopt) << other.record.toStdString();
    }
    putBack();
  });
  // As the restore left them, none stays held.
  for (const VelmorantController::HeldSyncChange& change : computer->heldSyncChanges()) {
    EXPECT_EQ(change.staysHeld, std::nullopt) << change.record.toStdString();
  }

  // The purchase that says 245,000 and the sale whose receipts say 4,000:
  // the adoption sends neither, none of their changes, and the rest once.
  rewrite(cases[0].entityTypes, cases[0].payload);
  rewrite(cases.back().entityTypes, cases.back().payload);
  QSet<QString> kept;
  for (const char* entityType : {"gold_buying_transactions", "gold_buying_transaction", "sale",
                                 "receipt_event", "stock_movement"}) {
    kept += keysOf(heldTasksOf(*computer, QString::fromLatin1(entityType)));
  }
  const std::size_t rows = computer->heldSyncChanges().size();
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  EXPECT_TRUE(computer->statusMessage().startsWith(
      QString::number(rows - 2) +
      QStringLiteral(" held change(s) adopted and sent from this computer. 2 stay held: ")))
      << computer->statusMessage().toStdString();
  const QSet<QString> rest = dead.unsentKeys - kept;
  EXPECT_EQ(pushedKeysSince(pushesBefore), rest);
  for (const QString& key : rest) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  for (const QString& key : kept) EXPECT_EQ(appliedUnder(backend, key), 0u) << key.toStdString();
  waitForTask(computer->runPeriodicSyncProtection(true));
  for (const QString& key : kept) EXPECT_EQ(appliedUnder(backend, key), 0u) << key.toStdString();
  const std::vector<VelmorantController::HeldSyncChange> left = computer->heldSyncChanges();
  ASSERT_EQ(left.size(), 2u);
  for (const VelmorantController::HeldSyncChange& change : left) {
    EXPECT_TRUE(change.staysHeld.has_value()) << change.record.toStdString();
  }

  // The rows that stay held keep nothing else from the cloud: a sale made
  // here since, its pushes lost, goes with "Sync now", and the line says
  // how many changes stay held.
  backend.setFault(TestBackend::kPushPath,
                   BackendFault::dropConnection().beforeHandling().times(1000));
  computer->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(computer->completeCashSale(PaymentMethod::cash));
  backend.clearFaults();
  QSet<QString> made;
  for (const SyncTask& task : computer->syncTasks()) {
    if (!task.requiresManagerReview()) made.insert(*task.idempotencyKey());
  }
  ASSERT_FALSE(made.empty());
  const std::size_t held = computer->reviewRequiredSyncTasks().size();
  ASSERT_EQ(held, static_cast<std::size_t>(kept.size()));
  waitForTask(computer->retrySync());
  EXPECT_EQ(computer->statusMessage(),
            QStringLiteral("Sync completed for %1 task(s); %2 restored sync task(s) still require "
                           "manager adoption")
                .arg(made.size())
                .arg(held));
  for (const QString& key : made) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  for (const QString& key : kept) EXPECT_EQ(appliedUnder(backend, key), 0u) << key.toStdString();
  EXPECT_EQ(computer->reviewRequiredSyncTasks().size(), held);
  EXPECT_EQ(computer->heldSyncChanges().size(), 2u);
}

// A manager adopting the held changes never sends one that changes an
// account their role cannot change, an admin's or an owner's: it stays held
// for whoever may adopt it, and the rest is sent once.
TEST_F(ControllerHeldChanges, AChangeBeyondTheAdoptersRoleStaysHeldForWhoMayAdoptIt) {
  struct Case {
    const char* name;
    UserRole role;
    // The copy's account and change both say so (a changed copy): the shop's
    // set-up admin cannot make an owner herself.
    bool fileSaysSo;
    QString who;
    bool setUpAdminMayAdopt;
  };
  forEachCase<Case>(
      {{"Kwame made an admin", UserRole::admin, false,
        QStringLiteral("Ama Mensah, who set up the shop, or an owner"), true},
       {"Kwame an owner", UserRole::owner, true, QStringLiteral("an owner"), false}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromLatin1(c.name).left(12).replace(' ', '-');
        const DeadComputer dead =
            deadComputer(false, QStringLiteral("dead-") + folder, [&c](VelmorantController& shop) {
              // Yaw joins as a cashier and Kwame's account is changed.
              EXPECT_TRUE(waitForTask(shop.saveStaffMember({.username = QStringLiteral("yaw"),
                                                            .displayName = QStringLiteral("Yaw"),
                                                            .role = UserRole::cashier,
                                                            .pin = QStringLiteral("3691")})));
              changeAccount(shop, QStringLiteral("kwame"), QStringLiteral("Kwame Cashier"),
                            c.fileSaysSo ? UserRole::cashier : c.role);
            });
        auto computer = restoredOn(dead, QStringLiteral("new-") + folder);
        const QString kwame = accountId(*computer, QStringLiteral("kwame"));
        SyncTask kwames = heldTasksOf(*computer, QStringLiteral("user")).front();
        for (const SyncTask& task : heldTasksOf(*computer, QStringLiteral("user"))) {
          if (task.entityId() == kwame) kwames = task;
        }
        ASSERT_EQ(kwames.entityId(), kwame);
        if (c.fileSaysSo) {
          SQLite::Database& db = Access::store(*computer).connection();
          SQLite::Statement account(db, "UPDATE scoped_users SET role = ?1 WHERE user_id = ?2");
          account.bind(1, userRoleName(c.role).toStdString());
          account.bind(2, kwame.toStdString());
          ASSERT_EQ(account.exec(), 1);
          // Without its permissions, which the role's defaults give.
          SQLite::Statement change(db,
                                   "UPDATE sync_tasks SET payload_json = json_remove(json_set("
                                   "payload_json, '$.role', ?1), '$.permissions') WHERE id = ?2");
          change.bind(1, userRoleName(c.role).toStdString());
          change.bind(2, kwames.id().toStdString());
          ASSERT_EQ(change.exec(), 1);
        }

        // A manager adopts: Kwame's change stays held, said for whom.
        signIn(*computer, UserRole::manager);
        const QString why = QStringLiteral("it changes Kwame Cashier's account (") +
                            userRoleName(c.role) +
                            QStringLiteral("), which a manager cannot change");
        const QString note = QStringLiteral("Stays held for ") + c.who + QStringLiteral(": ") +
                             why + QLatin1Char('.');
        const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
        const VelmorantController::HeldSyncChange* row =
            rowOf(listed, QStringLiteral("Staff account"), QStringLiteral("Kwame Cashier"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->staysHeld, note);
        const VelmorantController::HeldSyncChange* yaw =
            rowOf(listed, QStringLiteral("Staff account"), QStringLiteral("Yaw"));
        ASSERT_NE(yaw, nullptr);
        EXPECT_EQ(yaw->staysHeld, std::nullopt);

        const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
        ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
            << computer->statusMessage().toStdString();
        EXPECT_TRUE(computer->statusMessage().endsWith(
            QStringLiteral("1 stays held: Staff account Kwame Cashier (") + why +
            QStringLiteral("; ") + c.who + QStringLiteral(" may adopt it).")))
            << computer->statusMessage().toStdString();
        QSet<QString> rest = dead.unsentKeys;
        rest.remove(*kwames.idempotencyKey());
        EXPECT_EQ(pushedKeysSince(pushesBefore), rest);
        for (const QString& key : rest) {
          EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
        }
        EXPECT_EQ(appliedUnder(backend, *kwames.idempotencyKey()), 0u);
        EXPECT_EQ(computer->heldSyncChangeCount(), 1);

        // The admin who set up the shop adopts it when her role may.
        computer->logout();
        ASSERT_TRUE(computer->authenticateByPin(kOwnerPin))
            << computer->statusMessage().toStdString();
        EXPECT_EQ(waitForTask(computer->adoptHeldSyncChanges()), c.setUpAdminMayAdopt)
            << computer->statusMessage().toStdString();
        EXPECT_EQ(appliedUnder(backend, *kwames.idempotencyKey()), c.setUpAdminMayAdopt ? 1u : 0u);
        EXPECT_EQ(computer->heldSyncChangeCount(), c.setUpAdminMayAdopt ? 0 : 1);
      });
}

}  // namespace
}  // namespace velmorant
