// What becomes of a restored shop's held changes once a manager adopts
// them, against the test backend over loopback with the real files of
// each computer: a change the cloud already has (the dead computer sent it
// after its last backup) is done by its receipt, whichever computer sent
// it, and the shop reads "Synced"; one the cloud refuses stays with the
// cloud's reason; a kill between the adoption and its sync leaves them to
// the next start; and the unsent sales of a copy whose queue was emptied
// are held like the rest, while a sale made here after the restore is sent
// at once.

#include "changed_backup_fixture.h"
#include "dead_computer_fixture.h"

#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/sync_task.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_remote/remote_sync_messages.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"
#include "sales/receipt_text.h"
#include "shell/shell_status_bar.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <optional>

namespace velmorant {
namespace {

using testing::appliedUnder;
using testing::BackendAnswer;
using testing::BackendFault;
using testing::BackendRequest;
using testing::ControllerOnboardingTest;
using testing::DeadComputer;
using testing::forEachCase;
using testing::TestBackend;
using testing::TestCloudRoutes;
using testing::waitForTask;

class HeldChangesDelivery : public ControllerOnboardingTest {
 protected:
  // "Ama Gold Traders", linked to the cloud, with a cashier, dies holding
  // the changes it never sent (testing::leaveUnsentChanges); before it dies
  // it reaches the cloud once more and sends the first `sentAfterBackup`
  // of them (the rest never get there). The keys it sent so are returned
  // in `sent`.
  DeadComputer deadComputer(const QString& folder, int sentAfterBackup = 0,
                            QSet<QString>* sent = nullptr) {
    auto shop = onboardedAndLinked(folder);
    addCashier(*shop);
    DeadComputer dead = testing::leaveUnsentChanges(*shop, backend);
    if (sentAfterBackup > 0) {
      backend.setFaultSource(
          TestBackend::kPushPath,
          [left = sentAfterBackup](const BackendRequest&) mutable -> std::optional<BackendFault> {
            if (left-- > 0) return std::nullopt;
            return BackendFault::dropConnection().beforeHandling();
          });
      waitForTask(shop->runPeriodicSyncProtection(true));
      backend.setFaultSource(TestBackend::kPushPath, {});
      for (const QString& key : dead.unsentKeys) {
        if (appliedUnder(backend, key) == 1 && sent) sent->insert(key);
      }
      EXPECT_FALSE(shop->syncTasks().empty()) << "every change reached the cloud";
    }
    return dead;
  }

  // `computer` restores `backup` and its owner signs in.
  void restore(VelmorantController& computer, const QString& backup) {
    const VelmorantController::BackupRestoreQuestion question =
        computer.backupRestoreQuestion(backup);
    ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
    ASSERT_TRUE(waitForTask(computer.restoreAskedBackup()))
        << computer.statusMessage().toStdString();
    ASSERT_TRUE(computer.authenticateByPin(kOwnerPin)) << computer.statusMessage().toStdString();
  }

  // A new computer that restored `backup`, its owner signed in.
  std::unique_ptr<VelmorantController> restoredOn(const QString& backup, const QString& folder) {
    auto computer = start(withProvisioning(), folder);
    restore(*computer, backup);
    return computer;
  }

  // The pushes the backend received since `from` under `key`.
  std::size_t pushesOf(const QString& key, std::size_t from = 0) const {
    const std::vector<BackendRequest> pushes = backend.requestsTo(TestBackend::kPushPath);
    return static_cast<std::size_t>(
        std::count_if(pushes.begin() + static_cast<std::ptrdiff_t>(from), pushes.end(),
                      [&](const BackendRequest& push) {
                        return push.json()["idempotencyKey"] == key.toStdString();
                      }));
  }

  static QSet<QString> syncedKeys(const VelmorantController& computer) {
    QSet<QString> keys;
    for (const SyncedSyncTaskRecord& record : computer.syncedTasks()) {
      if (record.idempotencyKey) keys.insert(*record.idempotencyKey);
    }
    return keys;
  }

  static QSet<QString> queuedKeys(const VelmorantController& computer) {
    QSet<QString> keys;
    for (const SyncTask& task : computer.syncTasks()) keys.insert(*task.idempotencyKey());
    return keys;
  }

  // Each of `keys` applied once by the cloud and kept here as sent; nothing
  // left in the queue, held or failed: the top bar reads "Synced" and
  // "Ready", the online copy "Protected", the dashboard asks no review.
  void expectDelivered(const VelmorantController& computer, const QSet<QString>& keys) const {
    for (const QString& key : keys) {
      EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
    }
    EXPECT_TRUE(syncedKeys(computer).contains(keys));
    for (const ResolvedSyncTaskRecord& record : computer.resolvedSyncTasks()) {
      EXPECT_FALSE(record.idempotencyKey && keys.contains(*record.idempotencyKey))
          << record.resolutionReason.toStdString();
    }
    EXPECT_TRUE(computer.syncTasks().empty()) << computer.statusMessage().toStdString();
    EXPECT_EQ(computer.heldSyncChangeCount(), 0);
    const SyncOverview overview = computer.syncOverview();
    EXPECT_EQ(overview.queuedCount, 0);
    EXPECT_EQ(overview.alertCount, 0);
    EXPECT_EQ(shortSyncLabel(overview).text, QStringLiteral("Synced"));
    EXPECT_EQ(shortNetworkLabel(overview).text, QStringLiteral("Ready"));
    EXPECT_EQ(computer.onlineSyncProtectionStatusLabel(), QStringLiteral("Protected"));
    EXPECT_EQ(computer.goldDashboardProtectionSnapshot().reviewRequiredCount(), 0);
  }
};

// The dead computer sent part of its held changes after its last backup:
// those are done by the cloud's receipts under its device, the rest are
// sent once from here. Restoring the same backup again holds all of them
// once more, each already in the cloud (under the dead computer's device or
// this one's first): none is sent again.
TEST_F(HeldChangesDelivery, ChangesTheCloudAlreadyHasAreDoneByItsReceiptsAndTheShopReadsSynced) {
  QSet<QString> sentByTheDead;
  const DeadComputer dead = deadComputer(QStringLiteral("ama"), 2, &sentByTheDead);
  ASSERT_EQ(sentByTheDead.size(), 2);
  auto computer = restoredOn(dead.backup, QStringLiteral("new"));
  const qsizetype held = dead.unsentKeys.size();
  ASSERT_EQ(computer->heldSyncChangeCount(), held);

  struct Round {
    const char* name;
    QSet<QString> alreadyInTheCloud;
  };
  const std::vector<Round> rounds{{"the first restore", sentByTheDead},
                                  {"the same backup restored again", dead.unsentKeys}};
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    if (&round != &rounds.front()) {
      restore(*computer, dead.backup);
      ASSERT_EQ(computer->heldSyncChangeCount(), held);
    }
    const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
    // The message counts the things the shop did, as the list shows them.
    const std::size_t listed = computer->heldSyncChanges().size();

    ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
        << computer->statusMessage().toStdString();

    // It tells what was in the cloud already from what it sent.
    const qsizetype sentHere = held - round.alreadyInTheCloud.size();
    EXPECT_EQ(computer->statusMessage(),
              QString::number(listed) + QStringLiteral(" held change(s) adopted. ") +
                  QString::number(round.alreadyInTheCloud.size()) +
                  QStringLiteral(" of their queued changes were already in the cloud, so they "
                                 "were not sent again") +
                  (sentHere > 0 ? QStringLiteral("; this computer sent ") +
                                      QString::number(sentHere) + QLatin1Char('.')
                                : QStringLiteral(".")));
    for (const QString& key : dead.unsentKeys) {
      EXPECT_EQ(pushesOf(key, pushesBefore), round.alreadyInTheCloud.contains(key) ? 0u : 1u)
          << key.toStdString();
    }
    expectDelivered(*computer, dead.unsentKeys);

    // Later syncs have nothing more to send.
    const std::size_t pushesAfter = backend.requestsTo(TestBackend::kPushPath).size();
    waitForTask(computer->retrySync());
    waitForTask(computer->runPeriodicSyncProtection(true));
    EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushesAfter);
    expectDelivered(*computer, dead.unsentKeys);
  }
}

// Only what the cloud truly refuses stays, with the cloud's reason: a
// receipt of its key in conflict keeps it in the queue, failed, never
// pushed; a push refused for good is archived with the refusal. Everything
// else is delivered once.
TEST_F(HeldChangesDelivery, AChangeTheCloudRefusesStaysWithTheCloudsReason) {
  struct Case {
    const char* name;
    bool conflictReceipt;  // else the cloud refuses its push for good
  };
  forEachCase<Case>(
      {{"its receipt under the dead computer is in conflict", true},
       {"the cloud refuses its push for good", false}},
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++run;
        const DeadComputer dead = deadComputer(QStringLiteral("dead-%1").arg(run));
        auto computer = restoredOn(dead.backup, QStringLiteral("new-%1").arg(run));
        // The held sale is the one refused.
        const std::vector<SyncTask> queued = computer->syncTasks();
        const auto sale = std::find_if(queued.begin(), queued.end(), [](const SyncTask& task) {
          return task.entityType() == QStringLiteral("sale");
        });
        ASSERT_NE(sale, queued.end());
        const SyncTask refused = *sale;
        const QString refusedKey = *refused.idempotencyKey();
        if (c.conflictReceipt) {
          // In the dead computer's cloud scope, as one of its own receipts.
          const std::vector<JsonMap>& receipts = backend.sync().receipts();
          const auto own = std::find_if(receipts.begin(), receipts.end(), [&](const JsonMap& r) {
            return r.value("deviceId", std::string()) == dead.cloudDeviceId.toStdString();
          });
          ASSERT_NE(own, receipts.end());
          JsonMap conflict = *own;
          conflict.erase("receiptId");
          conflict.erase("revision");
          // Made for the sale's own record and operation, with the payload
          // as the dead computer sent it.
          const RemoteSyncRequest request = RemoteSyncRequest::fromTask(refused);
          conflict["idempotencyKey"] = refusedKey.toStdString();
          conflict["requestFingerprint"] =
              QStringList{request.entityType, request.entityIdForContract(),
                          request.wireOperation(), QStringLiteral(R"({"sentBy":"the dead"})")}
                  .join(QLatin1Char('|'))
                  .toStdString();
          conflict["entityType"] = refused.entityType().toStdString();
          conflict["entityId"] = request.entityIdForContract().toStdString();
          conflict["status"] = "CONFLICT";
          backend.sync().addReceipt(std::move(conflict));
        } else {
          // The computer's clock steps back while the adoption's sync runs:
          // the message counts the adopted changes by their ids all the same.
          backend.setFaultSource(
              TestBackend::kPushPath,
              [this, refusedKey](const BackendRequest& push) -> std::optional<BackendFault> {
                if (push.json()["idempotencyKey"] != refusedKey.toStdString()) return std::nullopt;
                clock.advanceSeconds(-120);
                return BackendFault::replaceWith(
                    BackendAnswer::error(422, QStringLiteral("weight_not_valid"),
                                         QStringLiteral("The weight is not valid."), false));
              });
        }
        const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
        const std::size_t listed = computer->heldSyncChanges().size();

        ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
            << computer->statusMessage().toStdString();
        backend.setFaultSource(TestBackend::kPushPath, {});

        EXPECT_EQ(appliedUnder(backend, refusedKey), 0u);
        QSet<QString> others = dead.unsentKeys;
        others.remove(refusedKey);
        for (const QString& key : others) {
          EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
        }
        EXPECT_TRUE(syncedKeys(*computer).contains(others));
        EXPECT_FALSE(syncedKeys(*computer).contains(refusedKey));
        if (c.conflictReceipt) {
          EXPECT_EQ(pushesOf(refusedKey, pushesBefore), 0u);
          EXPECT_EQ(queuedKeys(*computer), QSet<QString>{refusedKey});
          const std::optional<SyncTask> left =
              Access::store(*computer).getLiveSyncTask(refused.id());
          ASSERT_TRUE(left);
          EXPECT_EQ(left->state(), SyncState::failed);
          EXPECT_EQ(left->lastError(),
                    std::optional(QStringLiteral("Remote receipt lookup found receipt for task "
                                                 "with non-applied status CONFLICT.")));
          EXPECT_EQ(computer->statusMessage(),
                    QString::number(listed) +
                        QStringLiteral(" held change(s) adopted; 1 of their queued changes "
                                       "wait for the next sync from this computer."));
          EXPECT_EQ(shortSyncLabel(computer->syncOverview()).text, QStringLiteral("Fix sync"));
        } else {
          EXPECT_EQ(pushesOf(refusedKey, pushesBefore), 1u);
          EXPECT_TRUE(computer->syncTasks().empty());
          const std::vector<ResolvedSyncTaskRecord> resolved = computer->resolvedSyncTasks();
          const auto record = std::find_if(
              resolved.begin(), resolved.end(),
              [&](const ResolvedSyncTaskRecord& r) { return r.idempotencyKey == refusedKey; });
          ASSERT_NE(record, resolved.end());
          EXPECT_EQ(record->resolutionReason,
                    QStringLiteral("backend rejected as non-retryable (weight_not_valid): The "
                                   "weight is not valid."));
          EXPECT_EQ(auditEvents(*computer, QStringLiteral("sync_queue.remote_rejection")).size(),
                    1u);
          // Refused, not sent: the shop is told so, with the cloud's reason.
          EXPECT_EQ(computer->statusMessage(),
                    QString::number(listed) +
                        QStringLiteral(" held change(s) adopted. The cloud refused 1 of their "
                                       "queued changes for good, so they were not sent: backend "
                                       "rejected as non-retryable (weight_not_valid): The weight "
                                       "is not valid."));
        }
      });
}

// A changed copy gives one customer's change the key of a change the cloud
// took from the dead computer before the backup (two held changes under
// one key the review holds itself). The cloud answers its push with that
// other change's receipt: the key is not the customer's own, so the cloud
// does not hold the customer, and its change is never kept as sent nor
// counted as in the cloud; it waits with the cloud's answer, and each
// change the cloud took it took once.
TEST_F(HeldChangesDelivery, AChangeGivenAnotherRecordsKeyIsNeverTakenAsInTheCloud) {
  const DeadComputer dead = deadComputer(QStringLiteral("ama"));
  // A change the dead computer sent and the cloud took, before the backup.
  std::string takenKey;
  for (const BackendRequest& push : backend.requestsTo(TestBackend::kPushPath)) {
    const std::string key = push.json().value("idempotencyKey", std::string());
    if (appliedUnder(backend, QString::fromStdString(key)) == 1) {
      takenKey = key;
      break;
    }
  }
  ASSERT_FALSE(takenKey.empty());
  const QString swapped = testing::changedBackupCopy(
      dead.backup, dir.filePath(QStringLiteral("swapped")),
      "UPDATE sync_tasks SET idempotency_key = '" + takenKey +
          "' WHERE id = (SELECT id FROM sync_tasks WHERE entity_type = 'gold_customer' ORDER BY "
          "id LIMIT 1);");
  auto computer = restoredOn(swapped, QStringLiteral("new"));
  QString saleKey;
  QSet<QString> customerTasks;
  QSet<QString> refusedCustomers;
  for (const SyncTask& task : computer->syncTasks()) {
    if (task.entityType() == QStringLiteral("sale")) saleKey = *task.idempotencyKey();
    if (task.entityType() == QStringLiteral("gold_customer") &&
        task.idempotencyKey()->toStdString() == takenKey) {
      customerTasks.insert(task.id());
      refusedCustomers.insert(task.entityId());
    }
  }
  ASSERT_FALSE(saleKey.isEmpty());
  ASSERT_FALSE(customerTasks.isEmpty());
  const std::size_t listed = computer->heldSyncChanges().size();

  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();

  EXPECT_EQ(computer->statusMessage(),
            QString::number(listed) + QStringLiteral(" held change(s) adopted; ") +
                QString::number(customerTasks.size()) +
                QStringLiteral(" of their queued changes wait for the next sync from this "
                               "computer."));
  const std::vector<SyncedSyncTaskRecord> synced = computer->syncedTasks();
  EXPECT_TRUE(std::none_of(synced.begin(), synced.end(), [&](const SyncedSyncTaskRecord& r) {
    return customerTasks.contains(r.taskId);
  }));
  QSet<QString> waiting;
  for (const SyncTask& task : computer->syncTasks()) {
    if (customerTasks.contains(task.id())) {
      waiting.insert(task.id());
      EXPECT_TRUE(task.lastError().has_value());
    }
  }
  EXPECT_EQ(waiting, customerTasks);
  EXPECT_TRUE(auditEvents(*computer, QStringLiteral("sync_queue.already_in_cloud")).empty());
  // The sale applied once under its key, and nothing of that customer.
  const std::vector<JsonMap>& applied = backend.sync().appliedMutations();
  EXPECT_EQ(appliedUnder(backend, saleKey), 1u);
  EXPECT_TRUE(std::none_of(applied.begin(), applied.end(), [&](const JsonMap& mutation) {
    return mutation["entityType"] == "gold_customer" &&
           refusedCustomers.contains(
               QString::fromStdString(mutation.value("entityId", std::string())));
  }));
  for (const QString& key : dead.unsentKeys) {
    EXPECT_LE(appliedUnder(backend, key), 1u) << key.toStdString();
  }
}

// The adoption is committed, then the program dies before its sync: the
// next start over the same data folder (the dead program never closed its
// file) sends what the cloud lacks and finds the rest by their receipts,
// each change applied once.
TEST_F(HeldChangesDelivery, AKillBetweenTheAdoptionAndItsSyncLeavesEachChangeToTheNextStart) {
  QSet<QString> sentByTheDead;
  const DeadComputer dead = deadComputer(QStringLiteral("ama"), 2, &sentByTheDead);
  auto killed = restoredOn(dead.backup, QStringLiteral("new"));
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  // A sync run under way: the adoption's own sync waits for it to end,
  // and the program dies while it waits.
  Access::state(*killed).periodicSyncRunning = true;
  QCoro::Task<bool> adoption = killed->adoptHeldSyncChanges();
  ASSERT_EQ(killed->heldSyncChangeCount(), 0);
  ASSERT_EQ(queuedKeys(*killed), dead.unsentKeys);
  ASSERT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushesBefore);

  auto next = start(withProvisioning(), QStringLiteral("new"));
  EXPECT_EQ(next->heldSyncChangeCount(), 0);
  waitForTask(next->runPeriodicSyncProtection(true));

  for (const QString& key : dead.unsentKeys) {
    EXPECT_EQ(pushesOf(key, pushesBefore), sentByTheDead.contains(key) ? 0u : 1u)
        << key.toStdString();
  }
  expectDelivered(*next, dead.unsentKeys);

  // The dead program's frame, let go, finds nothing left to send.
  Access::state(*killed).periodicSyncRunning = false;
  Q_EMIT killed->changed();
  EXPECT_TRUE(waitForTask(std::move(adoption)));
  expectDelivered(*next, dead.unsentKeys);
}

// A copy whose queued changes were emptied (by whoever held it) still holds
// its unsent sale: the restore holds a change for it like the copy's own
// held changes, whether restored through Backup & sync or put in place by
// hand. No sync sends it before a manager adopts it; a sale made here
// after the restore is sent at once; the adoption sends the copy's sale
// once, and once only, however often the copy is restored.
TEST_F(HeldChangesDelivery, TheUnsentSalesOfACopyWithAnEmptiedQueueAreHeldUntilAdopted) {
  struct Case {
    const char* name;
    bool byHand;
  };
  forEachCase<Case>(
      {{"restored through Backup & sync", false}, {"put in place by hand", true}},
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("computer-%1").arg(++run);
        const DeadComputer dead = deadComputer(QStringLiteral("dead-%1").arg(run));
        const QString emptied = testing::changedBackupCopy(
            dead.backup, dir.filePath(QStringLiteral("emptied-%1").arg(run)),
            "DELETE FROM sync_tasks;");
        std::unique_ptr<VelmorantController> computer;
        if (c.byHand) {
          ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
          ASSERT_TRUE(QFile::copy(emptied, dir.filePath(folder + QStringLiteral("/velmorant.db"))));
          computer = start(withProvisioning(), folder);
          ASSERT_TRUE(computer->authenticateByPin(kOwnerPin))
              << computer->statusMessage().toStdString();
        } else {
          computer = restoredOn(emptied, folder);
        }
        const std::vector<Sale> copied = computer->salesHistoryLedger();
        ASSERT_EQ(copied.size(), 1u);
        const QString copiedSale = copied[0].id;
        const auto appliedSale = [&](const QString& saleId) {
          const std::vector<JsonMap>& applied = backend.sync().appliedMutations();
          return std::count_if(applied.begin(), applied.end(), [&](const JsonMap& mutation) {
            return mutation["entityType"] == "sale" && mutation["entityId"] == saleId.toStdString();
          });
        };

        // Held, and named in the review as its receipt reads.
        const std::int64_t held = computer->heldSyncChangeCount();
        EXPECT_GE(held, 1);
        bool listed = false;
        for (const VelmorantController::HeldSyncChange& change : computer->heldSyncChanges()) {
          listed = listed || (change.kind == QStringLiteral("Sale") &&
                              change.record == receiptNumberFor(copied[0]));
        }
        EXPECT_TRUE(listed);
        const std::vector<AuditEvent> placed =
            auditEvents(*computer, QStringLiteral("backup.restore_placed"));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(detailsOf(placed[0]).value("syncTasksHeldNow", -1), held);

        // No sync sends it, and the repair queues nothing more.
        waitForTask(computer->runPeriodicSyncProtection(true));
        waitForTask(computer->retrySync());
        EXPECT_EQ(appliedSale(copiedSale), 0);
        EXPECT_EQ(computer->heldSyncChangeCount(), held);
        EXPECT_EQ(computer->syncTasks().size(), static_cast<std::size_t>(held));

        // A sale of this computer goes at once, without an adoption.
        computer->addQuickSaleItem(QStringLiteral("Chain repair"), std::nullopt, 1, 25);
        waitForTask(computer->completeCashSale(PaymentMethod::cash));
        const std::vector<Sale> sales = computer->salesHistoryLedger();
        ASSERT_EQ(sales.size(), 2u) << computer->statusMessage().toStdString();
        const auto own = std::find_if(sales.begin(), sales.end(),
                                      [&](const Sale& sale) { return sale.id != copiedSale; });
        ASSERT_NE(own, sales.end());
        EXPECT_EQ(appliedSale(own->id), 1);
        EXPECT_EQ(appliedSale(copiedSale), 0);
        EXPECT_EQ(computer->heldSyncChangeCount(), held);

        // Adopted: sent once.
        ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
            << computer->statusMessage().toStdString();
        waitForTask(computer->runPeriodicSyncProtection(true));
        EXPECT_EQ(appliedSale(copiedSale), 1);
        EXPECT_EQ(appliedSale(own->id), 1);
        EXPECT_TRUE(computer->syncTasks().empty()) << computer->statusMessage().toStdString();
        EXPECT_EQ(computer->heldSyncChangeCount(), 0);
        EXPECT_EQ(shortSyncLabel(computer->syncOverview()).text, QStringLiteral("Synced"));

        // The same copy restored again: its sale is held once more, under
        // the same key, and its adoption finds it in the cloud.
        restore(*computer, emptied);
        EXPECT_EQ(computer->heldSyncChangeCount(), held);
        ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
            << computer->statusMessage().toStdString();
        EXPECT_EQ(appliedSale(copiedSale), 1);
        EXPECT_TRUE(computer->syncTasks().empty()) << computer->statusMessage().toStdString();
        EXPECT_EQ(shortSyncLabel(computer->syncOverview()).text, QStringLiteral("Synced"));
      });
}

// How often the cloud applied a change of the sale `saleId`, and of those
// how many with `status`, when given.
std::size_t appliedSaleChanges(const TestBackend& backend, const QString& saleId,
                               const char* status = nullptr) {
  const std::vector<JsonMap>& applied = backend.sync().appliedMutations();
  return static_cast<std::size_t>(
      std::count_if(applied.begin(), applied.end(), [&](const JsonMap& mutation) {
        return mutation["entityType"] == "sale" && mutation["entityId"] == saleId.toStdString() &&
               (status == nullptr || mutation["payload"].value("status", std::string()) == status);
      }));
}

// The queued tasks of `computer` that name the record `entityId`.
std::size_t tasksNaming(const VelmorantController& computer, const QString& entityId) {
  const std::vector<SyncTask> tasks = computer.syncTasks();
  return static_cast<std::size_t>(
      std::count_if(tasks.begin(), tasks.end(),
                    [&](const SyncTask& task) { return task.entityId() == entityId; }));
}

// A sale the dead computer's sync already finished with stays finished on
// the computer that restores its copy: its archive record is still under
// the dead computer's device there. It is neither held again nor sent
// again, by the adoption or any later sync, and restoring the same copy
// once more holds nothing for it either.
TEST_F(HeldChangesDelivery, ASaleTheDeadComputersSyncFinishedIsNeitherHeldNorSentAgain) {
  struct Case {
    const char* name;
    bool refusedForGood;  // else the cloud applied it
    std::size_t applied;  // how often the cloud holds the sale
  };
  forEachCase<Case>(
      {{"the cloud refused the sale for good", true, 0},
       {"the cloud applied it, and the copy's sale reads unsent", false, 1}},
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++run;
        auto shop = onboardedAndLinked(QStringLiteral("dead-%1").arg(run));
        waitForTask(shop->runPeriodicSyncProtection(true));
        if (c.refusedForGood) {
          backend.setFaultSource(TestBackend::kPushPath,
                                 [](const BackendRequest& push) -> std::optional<BackendFault> {
                                   if (push.json()["mutations"][0]["entityType"] == "sale") {
                                     return BackendFault::replaceWith(BackendAnswer::error(
                                         422, QStringLiteral("weight_not_valid"),
                                         QStringLiteral("The weight is not valid."), false));
                                   }
                                   return BackendFault::dropConnection().beforeHandling();
                                 });
        }
        shop->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
        waitForTask(shop->completeCashSale(PaymentMethod::cash));
        waitForTask(shop->runPeriodicSyncProtection(true));
        const std::vector<Sale> sales = shop->salesHistoryLedger();
        ASSERT_EQ(sales.size(), 1u);
        const QString sale = sales[0].id;
        ASSERT_EQ(tasksNaming(*shop, sale), 0u) << shop->statusMessage().toStdString();
        ASSERT_EQ(appliedSaleChanges(backend, sale), c.applied);
        QString copy = testing::backUpNow(*shop);
        backend.setFaultSource(TestBackend::kPushPath, {});
        if (!c.refusedForGood) {
          copy =
              testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("unsent-%1").arg(run)),
                                         "UPDATE sales SET synced_at = NULL;");
        }

        auto computer = restoredOn(copy, QStringLiteral("new-%1").arg(run));
        for (int restored = 1; restored <= 2; ++restored) {
          SCOPED_TRACE(restored == 1 ? "restored once" : "restored again");
          if (restored == 2) restore(*computer, copy);
          EXPECT_EQ(tasksNaming(*computer, sale), 0u);
          if (computer->heldSyncChangeCount() > 0) {
            ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
                << computer->statusMessage().toStdString();
          }
          waitForTask(computer->retrySync());
          waitForTask(computer->runPeriodicSyncProtection(true));
          EXPECT_EQ(tasksNaming(*computer, sale), 0u);
          EXPECT_EQ(appliedSaleChanges(backend, sale), c.applied);
        }
      });
}

// A sale restored from a copy whose queue was emptied and adopted here,
// then refunded on the dead computer in a later copy restored the same
// way: the refunded sale is a change of its own, held under a key of its
// own and sent on adoption, not taken for the sale the cloud already has.
// The same copy restored again keeps its keys.
TEST_F(HeldChangesDelivery, ASaleRefundedInALaterCopyIsSentAsAChangeOfItsOwn) {
  auto shop = onboardedAndLinked(QStringLiteral("dead"));
  waitForTask(shop->runPeriodicSyncProtection(true));
  backend.setFault(TestBackend::kPushPath,
                   BackendFault::dropConnection().beforeHandling().times(1000));
  shop->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(shop->completeCashSale(PaymentMethod::cash));
  const std::vector<Sale> sold = shop->salesHistoryLedger();
  ASSERT_EQ(sold.size(), 1u);
  const QString sale = sold[0].id;
  const QString beforeRefund = testing::backUpNow(*shop);
  waitForTask(shop->refundSale(sale));
  ASSERT_EQ(shop->salesHistoryLedger().size(), 2u) << shop->statusMessage().toStdString();
  const QString afterRefund = testing::backUpNow(*shop);
  backend.clearFaults();
  ASSERT_EQ(appliedSaleChanges(backend, sale), 0u);
  const auto emptied = [&](const QString& copy, const QString& folder) {
    return testing::changedBackupCopy(copy, dir.filePath(folder), "DELETE FROM sync_tasks;");
  };
  const QString sold1 = emptied(beforeRefund, QStringLiteral("sold"));
  const QString refunded = emptied(afterRefund, QStringLiteral("refunded"));
  const auto heldKeyOfSale = [&](const VelmorantController& computer) {
    for (const SyncTask& task : computer.syncTasks()) {
      if (task.entityId() == sale) return *task.idempotencyKey();
    }
    ADD_FAILURE() << "no held change of the sale";
    return QString();
  };

  auto computer = restoredOn(sold1, QStringLiteral("new"));
  const QString soldKey = heldKeyOfSale(*computer);
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  EXPECT_EQ(appliedSaleChanges(backend, sale, "completed"), 1u);

  // The same copy again: the same key, found in the cloud, sent no more.
  restore(*computer, sold1);
  EXPECT_EQ(heldKeyOfSale(*computer), soldKey);
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  EXPECT_EQ(appliedSaleChanges(backend, sale), 1u);

  // The later copy: the refunded sale under a key of its own, sent once.
  restore(*computer, refunded);
  EXPECT_NE(heldKeyOfSale(*computer), soldKey);
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();
  waitForTask(computer->runPeriodicSyncProtection(true));
  EXPECT_EQ(appliedSaleChanges(backend, sale, "refunded"), 1u);
  EXPECT_EQ(appliedSaleChanges(backend, sale), 2u);
  EXPECT_TRUE(computer->syncTasks().empty()) << computer->statusMessage().toStdString();
  EXPECT_EQ(shortSyncLabel(computer->syncOverview()).text, QStringLiteral("Synced"));
}

// A shop set up while its internet was down: every copy made before its
// first link holds its changes without a cloud device to look their
// receipts up under. Restored after the shop linked and sent them all, each
// change's key is one the cloud holds: each is done, held by the cloud once,
// with an audit event naming the cloud's answer, and the message tells them
// already in the cloud, not sent.
TEST_F(HeldChangesDelivery, ACopyMadeBeforeTheFirstLinkRestoredAfterTheShopSentEverything) {
  auto shop = start(withProvisioning(), QStringLiteral("ama"));
  backend.setFault(TestCloudRoutes::kProvisionPath,
                   BackendFault::dropConnection().beforeHandling().times(1000));
  ASSERT_TRUE(onboard(*shop)) << shop->statusMessage().toStdString();
  addCashier(*shop);
  shop->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(shop->completeCashSale(PaymentMethod::cash));
  testing::recordYaasPurchaseAndTheCapital(*shop, 1000);
  const QString copy = testing::backUpNow(*shop);
  const QSet<QString> copied = queuedKeys(*shop);
  backend.clearFaults();
  waitForTask(shop->runPeriodicSyncProtection(true));
  ASSERT_EQ(shop->onlineLink(), VelmorantController::OnlineLink::linked);
  ASSERT_TRUE(shop->syncTasks().empty()) << shop->statusMessage().toStdString();
  QSet<QString> sentByTheShop;
  for (const QString& key : copied) {
    if (appliedUnder(backend, key) == 1) sentByTheShop.insert(key);
  }
  ASSERT_GE(sentByTheShop.size(), 5);

  auto computer = restoredOn(copy, QStringLiteral("new"));
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();
  const std::size_t listed = computer->heldSyncChanges().size();
  ASSERT_TRUE(waitForTask(computer->adoptHeldSyncChanges()))
      << computer->statusMessage().toStdString();

  // The one change the shop never pushed, its set-up, was closed by this
  // computer's own link.
  const QSet<QString> closedByTheLink = QSet<QString>(copied).subtract(sentByTheShop);
  ASSERT_EQ(closedByTheLink.size(), 1);
  EXPECT_EQ(computer->statusMessage(),
            QString::number(listed) + QStringLiteral(" held change(s) adopted. ") +
                QString::number(sentByTheShop.size()) +
                QStringLiteral(" of their queued changes were already in the cloud, so they "
                               "were not sent again; this computer sent 1."));
  expectDelivered(*computer, sentByTheShop);
  const std::vector<SyncedSyncTaskRecord> synced = computer->syncedTasks();
  EXPECT_TRUE(std::any_of(synced.begin(), synced.end(), [&](const SyncedSyncTaskRecord& record) {
    return record.idempotencyKey == *closedByTheLink.begin() &&
           record.entityType == QStringLiteral("tenant_onboarding");
  }));
  for (const QString& key : sentByTheShop) EXPECT_EQ(pushesOf(key, pushesBefore), 1u);
  const std::vector<AuditEvent> done =
      auditEvents(*computer, QStringLiteral("sync_queue.already_in_cloud"));
  EXPECT_EQ(done.size(), static_cast<std::size_t>(sentByTheShop.size()));
  for (const AuditEvent& event : done) {
    EXPECT_EQ(detailsOf(event)["answer"]["code"], "idempotency_key_reused");
  }
}

// Two computers restore one backup in turn: the first adopts the dead
// computer's changes and sends them under its own device; the second never
// knew that device and finds each change already in the cloud (its key
// taken, or its push answered by the first computer's receipt). Each is
// done, none applied twice, and the shop reads "Synced", whether or not the
// second is killed during its adoption and sync; after a kill the sync line
// says what was already in the cloud.
TEST_F(HeldChangesDelivery, TwoComputersRestoringOneBackupInTurnLeaveEachChangeOnceInTheCloud) {
  enum class Kill { none, beforeItsSync, whileTheCloudsAnswersWereOnTheWay };
  struct Case {
    const char* name;
    Kill kill;
  };
  forEachCase<Case>(
      {{"not killed", Kill::none},
       {"killed between the adoption and its sync", Kill::beforeItsSync},
       {"killed while the cloud's answers were on the way",
        Kill::whileTheCloudsAnswersWereOnTheWay}},
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++run;
        const DeadComputer dead = deadComputer(QStringLiteral("dead-%1").arg(run));
        const QSet<QString>& keys = dead.unsentKeys;
        auto first = restoredOn(dead.backup, QStringLiteral("first-%1").arg(run));
        ASSERT_TRUE(waitForTask(first->adoptHeldSyncChanges()))
            << first->statusMessage().toStdString();
        expectDelivered(*first, keys);

        const QString folder = QStringLiteral("second-%1").arg(run);
        auto second = restoredOn(dead.backup, folder);
        const std::size_t listed = second->heldSyncChanges().size();
        const QString count = QString::number(keys.size());
        const QString already =
            count + QStringLiteral(" of their queued changes were already in the cloud");
        if (c.kill == Kill::none) {
          // Its clock steps back at the first push of the adoption's sync:
          // the message counts the adopted changes by their ids all the same.
          backend.setFaultSource(TestBackend::kPushPath,
                                 [this, stepped = false](
                                     const BackendRequest&) mutable -> std::optional<BackendFault> {
                                   if (!stepped) clock.advanceSeconds(-120);
                                   stepped = true;
                                   return std::nullopt;
                                 });
          ASSERT_TRUE(waitForTask(second->adoptHeldSyncChanges()))
              << second->statusMessage().toStdString();
          backend.setFaultSource(TestBackend::kPushPath, {});
          EXPECT_EQ(second->statusMessage(),
                    QString::number(listed) + QStringLiteral(" held change(s) adopted. ") +
                        already + QStringLiteral(", so they were not sent again."));
          expectDelivered(*second, keys);
          EXPECT_EQ(auditEvents(*second, QStringLiteral("sync_queue.already_in_cloud")).size(),
                    static_cast<std::size_t>(keys.size()));
          return;
        }
        std::optional<QCoro::Task<bool>> adoption;
        if (c.kill == Kill::beforeItsSync) {
          // A sync run under way: the adoption's own sync waits for it to
          // end, and the program dies while it waits.
          Access::state(*second).periodicSyncRunning = true;
          adoption = second->adoptHeldSyncChanges();
        } else {
          // The cloud answers each push, and the answer never arrives.
          backend.setFault(TestBackend::kPushPath, BackendFault::dropConnection().times(1000));
          ASSERT_TRUE(waitForTask(second->adoptHeldSyncChanges()))
              << second->statusMessage().toStdString();
          backend.clearFaults();
        }
        ASSERT_EQ(second->heldSyncChangeCount(), 0);
        ASSERT_EQ(queuedKeys(*second), keys);

        auto next = start(withProvisioning(), folder);
        ASSERT_TRUE(next->authenticateByPin(kOwnerPin)) << next->statusMessage().toStdString();
        waitForTask(next->retrySync());
        EXPECT_EQ(next->statusMessage(),
                  QStringLiteral("Sync completed for ") + count + QStringLiteral(" task(s); ") +
                      count +
                      QStringLiteral(" of them were already in the cloud and were not sent again"));
        expectDelivered(*next, keys);

        // The dead program's frame, let go, finds nothing left to send.
        if (adoption) {
          Access::state(*second).periodicSyncRunning = false;
          Q_EMIT second->changed();
          EXPECT_TRUE(waitForTask(std::move(*adoption)));
          expectDelivered(*next, keys);
        }
      });
}

}  // namespace
}  // namespace velmorant
