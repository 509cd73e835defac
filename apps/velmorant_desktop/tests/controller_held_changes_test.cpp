// The changes a dead computer never sent, held on the computer its backup
// was restored on, adopted there by a manager and sent once under that
// computer's device: against the test backend over loopback, with the real
// files of both computers.

#include "dead_computer_fixture.h"

#include "core_domain/sync/sync_task.h"
#include "core_domain/text_utils.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "sales/receipt_text.h"

#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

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
  DeadComputer deadComputer(bool sendsAfterBackup = false,
                            const QString& folder = QStringLiteral("ama")) {
    auto shop = onboardedAndLinked(folder);
    addCashier(*shop);
    DeadComputer dead = testing::leaveUnsentChanges(*shop, backend);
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
  const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
  ASSERT_EQ(listed.size(), held);
  QStringList kinds;
  QStringList records;
  for (const VelmorantController::HeldSyncChange& change : listed) {
    kinds << change.kind;
    records << change.record;
    EXPECT_FALSE(change.record.contains(QLatin1Char('{'))) << change.record.toStdString();
  }
  EXPECT_TRUE(kinds.contains(QStringLiteral("Sale"))) << kinds.join(", ").toStdString();
  EXPECT_TRUE(kinds.contains(QStringLiteral("Gold customer"))) << kinds.join(", ").toStdString();
  EXPECT_TRUE(records.contains(QStringLiteral("Efua Owusu"))) << records.join(", ").toStdString();
  // A gold purchase by its receipt reference, as the shop wrote it.
  for (const VelmorantController::HeldSyncChange& change : listed) {
    if (change.kind == QStringLiteral("Gold purchase")) {
      EXPECT_EQ(change.record, QStringLiteral("R-1"));
    }
  }
  EXPECT_TRUE(kinds.contains(QStringLiteral("Gold purchase"))) << kinds.join(", ").toStdString();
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
            QString::number(held) +
                QStringLiteral(" held change(s) adopted and sent from this computer."));

  // The adoption and its audit event.
  const std::vector<AuditEvent> adopted =
      auditEvents(*computer, QStringLiteral("sync_queue.held_changes_adopted"));
  ASSERT_EQ(adopted.size(), 1u);
  EXPECT_EQ(adopted[0].actorUserId, computer->currentUser()->id);
  const JsonMap details = detailsOf(adopted[0]);
  EXPECT_EQ(details.value("count", 0), static_cast<int>(held));
  EXPECT_EQ(details.at("taskIds").size(), held);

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

  const std::vector<VelmorantController::HeldSyncChange> listed = computer->heldSyncChanges();
  ASSERT_EQ(listed.size(), before.size());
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

}  // namespace
}  // namespace velmorant
