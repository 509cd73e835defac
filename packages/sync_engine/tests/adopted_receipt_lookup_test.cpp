// A change a restored copy held and a manager adopted here may have reached
// the cloud from the computer the copy came from, under that computer's
// device and with its payload as that computer held it: its receipt is
// looked up there too, and completes it when the cloud applied it.

#include "sync_engine/tests/sync_coordinator_fixture.h"

#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/backup/restored_device_rows.h"
#include "data_remote/remote_sync_messages.h"

#include <algorithm>
#include <map>
#include <string>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::BackendRequest;
using testing::forEachCase;
using testing::kTerminal;
using testing::TestBackend;

const QString kDeadDevice = QStringLiteral("device-9");
const QString kDeadCloudDevice = QStringLiteral("cloud-device-9");

class AdoptedReceiptLookupTest : public testing::SyncCoordinatorTest {
 protected:
  AdoptedReceiptLookupTest() { linkTerminalToTheCloud(); }

  // The audit event a restore of a copy from the dead computer recorded.
  // With `replaced`, the restore replaced this computer's file of the
  // same shop, which had been those devices.
  void recordRestoreFrom(const QString& device, const std::optional<QString>& cloudDevice,
                         const QString& tenantId = kTerminal.tenantId,
                         const JsonMap& replaced = JsonMap()) {
    JsonMap details = JsonMap::object();
    details[kRestoredFromDeviceKey] = device.toStdString();
    if (cloudDevice) details[kRestoredFromCloudDeviceKey] = cloudDevice->toStdString();
    if (!replaced.is_null()) details[kReplacedShopDevicesKey] = replaced;
    ++m_events;
    store->recordAuditEvent(AuditEvent{
        .id = QStringLiteral("audit-restore-") + QString::number(m_events),
        .eventType = QString::fromLatin1(kRestorePlacedEventType),
        .occurredAt = clock.now(),
        .tenantId = tenantId,
        .storeId = kTerminal.storeId,
        .deviceId = kTerminal.deviceId,
        .detailJson = json::encode(details),
    });
  }

  // A product change the dead computer queued, as the restored copy holds
  // it (its payload without the device, naming where it came from), and
  // as a manager adopted it here; or, with `adopted` false, this
  // terminal's own change, failed before.
  SyncTask queueRestoredChange(const QString& productId, bool adopted = true) {
    SyncTask::Fields fields = queueProduct(productId).fields();
    if (adopted) {
      fields.payloadJson = QStringLiteral(R"({"id":")") + productId +
                           QStringLiteral(R"(","name":"Ring","price":12.5,)") +
                           QStringLiteral(R"("restoredFromDeviceId":"device-9"})");
      fields.createdByDeviceId = kDeadDevice;
      fields.reviewAdoptedAt = clock.now();
      fields.reviewAdoptedByUserId = QStringLiteral("user-1");
      fields.reviewAdoptedByRole = QStringLiteral("manager");
    } else {
      fields.state = SyncState::failed;
    }
    const SyncTask task(std::move(fields));
    store->updateTask(task);
    return task;
  }

  // A receipt of the cloud shop under `device`, of `key`.
  static JsonMap cloudReceipt(const QString& device, const std::string& key) {
    JsonMap receipt = JsonMap::object();
    receipt["tenantId"] = "cloud-tenant";
    receipt["storeId"] = "cloud-store";
    receipt["branchId"] = "cloud-branch";
    receipt["deviceId"] = device.toStdString();
    receipt["idempotencyKey"] = key;
    receipt["processedAt"] = "2026-05-01T08:00:00.000Z";
    return receipt;
  }

  // The receipt of `task`'s key at the backend, under `device`, as the dead
  // computer's push made it: the payload that computer sent named its
  // device, so the fingerprint is not the adopted change's. It was made
  // for `operation` on the product `entityId`; with `namesRecord` false it
  // carries only what every listed receipt carries (no "entityType" nor
  // "entityId").
  JsonMap addReceiptOf(const SyncTask& task, const QString& device, const std::string& status,
                       const std::string& entityId, const std::string& operation = "upsert",
                       bool namesRecord = true) {
    JsonMap receipt = cloudReceipt(device, task.idempotencyKey()->toStdString());
    receipt["requestFingerprint"] = "product|" + entityId + "|" + operation + "|{\"id\":\"" +
                                    entityId + "\",\"deviceId\":\"device-9\"}";
    if (namesRecord) {
      receipt["entityType"] = "product";
      receipt["entityId"] = entityId;
    }
    receipt["status"] = status;
    return backend.sync().addReceipt(std::move(receipt));
  }

  // Receipts of `count` other changes `device` sent.
  void addReceiptsOfOtherChanges(const QString& device, int count) {
    for (int i = 0; i < count; ++i) {
      const std::string id = device.toStdString() + "-change-" + std::to_string(++m_changes);
      JsonMap receipt = cloudReceipt(device, id);
      receipt["requestFingerprint"] = "product|" + id + "|upsert|{}";
      receipt["status"] = "APPLIED";
      backend.sync().addReceipt(std::move(receipt));
    }
  }

  std::optional<SyncedSyncTaskRecord> syncedRecord(const SyncTask& task) const {
    for (const SyncedSyncTaskRecord& record : store->getSyncedSyncTasks()) {
      if (record.taskId == task.id()) return record;
    }
    return std::nullopt;
  }

  std::optional<SyncTask> live(const SyncTask& task) const {
    return store->getLiveSyncTask(task.id());
  }

 private:
  int m_events = 0;
  int m_changes = 0;
};

// Found under the device the copy came from, by its key, though its
// fingerprint differs: completed with that receipt, never pushed.
TEST_F(AdoptedReceiptLookupTest, AnAdoptedChangeTheOtherComputerSentIsCompletedByItsReceipt) {
  recordRestoreFrom(kDeadDevice, kDeadCloudDevice);
  struct Case {
    const char* name;
    QString receiptDevice;
    std::string status;
    bool namesRecord = true;
  };
  forEachCase<Case>(
      {{"applied under its cloud device", kDeadCloudDevice, "APPLIED"},
       {"a duplicate under its cloud device", kDeadCloudDevice, "DUPLICATE"},
       {"applied under its local device", kDeadDevice, "APPLIED"},
       {"applied under this terminal's device", QStringLiteral("cloud-device"), "APPLIED"},
       // Its request fingerprint names the record and operation.
       {"applied, the receipt naming its record by its fingerprint alone", kDeadCloudDevice,
        "APPLIED", false}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString productId = QString::fromLatin1(c.name);
        const SyncTask adopted = queueRestoredChange(productId);
        const JsonMap receipt = addReceiptOf(adopted, c.receiptDevice, c.status,
                                             productId.toStdString(), "upsert", c.namesRecord);
        const std::size_t pushes = pushCount();

        EXPECT_EQ(flush(), 1);

        EXPECT_EQ(pushCount(), pushes);
        EXPECT_FALSE(live(adopted));
        const std::optional<SyncedSyncTaskRecord> synced = syncedRecord(adopted);
        ASSERT_TRUE(synced);
        EXPECT_EQ(synced->syncReceiptId.toStdString(), receipt["receiptId"].get<std::string>());
        EXPECT_EQ(synced->syncedAt, UtcDateTime::parse(QStringLiteral("2026-05-01T08:00:00.000Z")));
        EXPECT_EQ(json::decode(synced->responseBody.value_or("null"))["receipt"], receipt);
        EXPECT_TRUE(store->hasMatchingSyncAcknowledgement(adopted, synced->syncReceiptId,
                                                          synced->syncedAt));
      });
  EXPECT_TRUE(backend.sync().appliedMutations().empty());
}

// What is not the change's own receipt, or not applied, never completes it.
TEST_F(AdoptedReceiptLookupTest, OnlyAnAppliedReceiptOfTheSameRecordCompletesAnAdoptedChange) {
  recordRestoreFrom(kDeadDevice, kDeadCloudDevice);
  struct Case {
    const char* name;
    bool adopted;
    QString receiptDevice;
    std::string status;
    bool sameRecord;
    QString lastErrorStart;  // empty: pushed, and the backend refuses the key for good
    std::string operation = "upsert";
    bool namesRecord = true;  // the receipt has "entityType" and "entityId"
  };
  const QString notApplied = QStringLiteral(
      "Remote receipt lookup found receipt for task with non-applied status CONFLICT.");
  const QString otherPayload = QStringLiteral(
      "Remote receipt lookup requestFingerprint does not match the local task payload.");
  forEachCase<Case>(
      {
          {"in conflict under the other device", true, kDeadCloudDevice, "CONFLICT", true,
           notApplied},
          {"in conflict under this terminal", true, QStringLiteral("cloud-device"), "CONFLICT",
           true, notApplied},
          {"another record's change under the key", true, kDeadCloudDevice, "APPLIED", false,
           otherPayload},
          // What a receipt does not say is no evidence: its fingerprint
          // names another record.
          {"another record's change under the key, the receipt naming no record", true,
           kDeadCloudDevice, "APPLIED", false, otherPayload, "upsert", false},
          {"the record's delete under the key", true, kDeadCloudDevice, "APPLIED", true,
           otherPayload, "delete"},
          // This terminal's own change keeps the strict check, and its own
          // scope alone.
          {"not adopted, another payload under its own device", false,
           QStringLiteral("cloud-device"), "APPLIED", true, otherPayload},
          {"not adopted, applied under the other device", false, kDeadCloudDevice, "APPLIED", true,
           QString()},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString productId = QString::fromLatin1(c.name);
        const SyncTask task = queueRestoredChange(productId, c.adopted);
        const std::string receiptRecord = c.sameRecord ? productId.toStdString() : "p-other";
        addReceiptOf(task, c.receiptDevice, c.status, receiptRecord, c.operation, c.namesRecord);
        const std::size_t pushes = pushCount();
        const std::size_t resolved = store->getResolvedSyncTasks().size();

        EXPECT_EQ(flush(), 0);

        EXPECT_FALSE(syncedRecord(task));
        EXPECT_TRUE(backend.sync().appliedMutations().empty());
        if (c.lastErrorStart.isEmpty()) {
          // The backend holds another request under the key: refused for
          // good, with its reason.
          EXPECT_EQ(pushCount(), pushes + 1);
          EXPECT_FALSE(live(task));
          ASSERT_EQ(store->getResolvedSyncTasks().size(), resolved + 1);
          EXPECT_TRUE(store->getResolvedSyncTasks().back().resolutionReason.contains(
              QStringLiteral("idempotency_key_reused")));
          return;
        }
        EXPECT_EQ(pushCount(), pushes);
        const std::optional<SyncTask> failed = live(task);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->state(), SyncState::failed);
        EXPECT_EQ(failed->lastError(), std::optional(c.lastErrorStart));
        EXPECT_EQ(failed->nextAttemptAt(), clock.now().addSeconds(15));
        EXPECT_FALSE(failed->requiresManagerReview());
      });
}

// A change of a restored copy that another computer holding a copy of it
// sent (one that restored the same copy, under a device this file never
// knew, or the one the copy came from) is in the cloud already: done, with
// an audit event naming the cloud's answer, and counted apart from what this
// terminal sent. Any other answer is what it was: a refusal for another
// reason stays with the cloud's reason, another record's receipt is retried,
// and this terminal's own change under a key the cloud holds for another
// request is refused for good.
TEST_F(AdoptedReceiptLookupTest, AChangeOfARestoredCopyTheCloudAlreadyHoldsIsDoneWithItsAnswer) {
  recordRestoreFrom(kDeadDevice, kDeadCloudDevice);
  const QString unknown = QStringLiteral("cloud-device-7");
  enum class Ends { alreadyInCloud, sent, refused, retried };
  // The change's key: as prepared for it; one the restore queued for its
  // record or another's; one prepared for another record; one of a shape
  // the program never makes.
  enum class Key { prepared, restoredForIt, restoredForAnother, preparedForAnother, unshaped };
  struct Case {
    const char* name = "";
    Key key = Key::prepared;
    // The change's receipt the cloud holds: under which device, made for
    // which record (its own or "p-other"); no device, none.
    std::optional<QString> receiptDevice{};
    bool sameRecord = true;
    // The push is answered with the change's own request, as a duplicate
    // under `unknown`; or refused for good with "weight_not_valid".
    bool duplicateAnswer = false;
    bool refusedForAnotherReason = false;
    bool ownChange = false;  // made by this terminal, held and adopted here
    Ends ends = Ends::alreadyInCloud;
    JsonMap answer = JsonMap::object();  // what the audit event names
  };
  const auto answer = [](std::initializer_list<std::pair<const char*, JsonMap>> members) {
    JsonMap made = JsonMap::object();
    for (const auto& [key, value] : members) made[key] = value;
    return made;
  };
  const JsonMap keyReused = answer({{"source", "push"},
                                    {"statusCode", 409},
                                    {"code", "idempotency_key_reused"},
                                    {"message",
                                     "This idempotency key was used for another "
                                     "request."}});
  forEachCase<Case>(
      {
          {.name = "its key refused as used for another request",
           .receiptDevice = unknown,
           .answer = keyReused},
          {.name = "its push answered by its receipt under another device",
           .duplicateAnswer = true,
           .answer = answer({{"source", "push"},
                             {"receiptId", "rcpt-duplicate"},
                             {"status", "DUPLICATE"},
                             {"deviceId", unknown.toStdString()},
                             {"processedAt", "2026-05-01T08:00:00.000Z"}})},
          {.name = "its receipt under the computer the copy came from",
           .receiptDevice = kDeadCloudDevice,
           .answer = answer({{"source", "receipt list"}})},
          {.name = "its receipt under this terminal, from an answer it lost",
           .receiptDevice = QStringLiteral("cloud-device"),
           .ends = Ends::sent},
          {.name = "refused for good for another reason",
           .refusedForAnotherReason = true,
           .ends = Ends::refused},
          {.name = "its push answered by another record's receipt under another device",
           .sameRecord = false,
           .duplicateAnswer = true,
           .ends = Ends::retried},
          {.name = "this terminal's own change, held and adopted, its key taken",
           .receiptDevice = unknown,
           .ownChange = true,
           .ends = Ends::refused},
          // Only a key shown to be the change's own record's: a changed
          // copy may give a change the key another record's change took.
          {.name = "its key, one the restore queued for its record, refused",
           .key = Key::restoredForIt,
           .receiptDevice = unknown,
           .answer = keyReused},
          {.name = "its key, one the restore queued for another record, refused",
           .key = Key::restoredForAnother,
           .receiptDevice = unknown,
           .ends = Ends::refused},
          {.name = "its key, another record's prepared key, refused",
           .key = Key::preparedForAnother,
           .receiptDevice = unknown,
           .ends = Ends::refused},
          {.name = "its key, of no shape the program makes, refused",
           .key = Key::unshaped,
           .receiptDevice = unknown,
           .ends = Ends::refused},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString productId = QString::fromLatin1(c.name);
        SyncTask::Fields fields = queueRestoredChange(productId).fields();
        if (c.ownChange) fields.createdByDeviceId = kTerminal.deviceId;
        const QString restored = QLatin1String(kRestoredSyncTaskIdPrefix) + kTerminal.tenantId +
                                 QLatin1Char(':') + kTerminal.storeId + QLatin1Char(':') +
                                 kDeadDevice + QStringLiteral(":product:");
        switch (c.key) {
          case Key::prepared:
            break;
          case Key::restoredForIt:
            fields.idempotencyKey = restored + productId + QStringLiteral(":0123456789abcdef");
            break;
          case Key::restoredForAnother:
            fields.idempotencyKey = restored + QStringLiteral("p-other:0123456789abcdef");
            break;
          case Key::preparedForAnother:
            fields.idempotencyKey =
                QStringLiteral("sync_tenant_store_device_product_p_other_1765652557");
            break;
          case Key::unshaped:
            fields.idempotencyKey = QStringLiteral("key-1");
            break;
        }
        const SyncTask task(std::move(fields));
        store->updateTask(task);
        const std::string recordId = c.sameRecord ? productId.toStdString() : "p-other";
        JsonMap receipt;
        if (c.receiptDevice) receipt = addReceiptOf(task, *c.receiptDevice, "APPLIED", recordId);
        if (c.duplicateAnswer) {
          backend.setFaultSource(
              TestBackend::kPushPath,
              [recordId, unknown](const BackendRequest& push) -> std::optional<BackendFault> {
                const JsonMap request = push.json();
                JsonMap duplicate =
                    cloudReceipt(unknown, request["idempotencyKey"].get<std::string>());
                duplicate["receiptId"] = "rcpt-duplicate";
                // "product|<id>|upsert|<payload>", of the change's record or
                // another's.
                const std::string made = request["requestFingerprint"].get<std::string>();
                duplicate["requestFingerprint"] =
                    "product|" + recordId + made.substr(made.find('|', made.find('|') + 1));
                duplicate["status"] = "DUPLICATE";
                JsonMap body = JsonMap::object();
                body["receipt"] = std::move(duplicate);
                return BackendFault::replaceWith(BackendAnswer::json(200, body));
              });
        } else if (c.refusedForAnotherReason) {
          backend.setFault(TestBackend::kPushPath,
                           BackendFault::replaceWith(BackendAnswer::error(
                               422, "weight_not_valid", "The weight is not valid.", false)));
        }
        const std::size_t applied = backend.sync().appliedMutations().size();
        const std::size_t resolved = store->getResolvedSyncTasks().size();
        const std::size_t audited =
            auditEvents(QStringLiteral("sync_queue.already_in_cloud")).size();

        const SyncFlushOutcome outcome = testing::waitForTask(coordinator->flushCounting());
        backend.clearFaults();
        backend.setFaultSource(TestBackend::kPushPath, {});

        EXPECT_EQ(backend.sync().appliedMutations().size(), applied);
        const std::vector<AuditEvent> events =
            auditEvents(QStringLiteral("sync_queue.already_in_cloud"));
        const bool done = c.ends == Ends::alreadyInCloud || c.ends == Ends::sent;
        EXPECT_EQ(outcome.completed, done ? 1 : 0);
        EXPECT_EQ(outcome.alreadyInCloud, c.ends == Ends::alreadyInCloud ? 1 : 0);
        EXPECT_EQ(events.size(), audited + (c.ends == Ends::alreadyInCloud ? 1 : 0));
        EXPECT_EQ(store->getResolvedSyncTasks().size(),
                  resolved + (c.ends == Ends::refused ? 1 : 0));
        EXPECT_EQ(live(task).has_value(), c.ends == Ends::retried);
        const std::optional<SyncedSyncTaskRecord> synced = syncedRecord(task);
        ASSERT_EQ(synced.has_value(), done);
        if (c.ends != Ends::alreadyInCloud) return;
        // The event names the change and the cloud's answer.
        const auto event = std::find_if(events.begin(), events.end(), [&](const AuditEvent& e) {
          return e.entityType == QStringLiteral("product") && e.entityId == productId;
        });
        ASSERT_NE(event, events.end());
        const JsonMap details = json::decode(event->detailJson.value_or(QString()));
        EXPECT_EQ(details["taskId"], task.id().toStdString());
        JsonMap expected = c.answer;
        if (expected["source"] == "receipt list") {
          expected = answer({{"source", "receipt list"},
                             {"receiptId", receipt["receiptId"]},
                             {"status", "APPLIED"},
                             {"deviceId", kDeadCloudDevice.toStdString()},
                             {"processedAt", "2026-05-01T08:00:00.000Z"}});
        }
        EXPECT_EQ(details["answer"], expected) << details.dump();
        // Kept as the cloud holds it: by its receipt when it gave one,
        // else by its key.
        if (c.answer["source"] == "push" && c.answer.contains("statusCode")) {
          EXPECT_EQ(synced->syncReceiptId, QStringLiteral("held-by-cloud:") + task.id());
          EXPECT_EQ(json::decode(synced->responseBody.value_or("null")), keyReused);
        } else {
          EXPECT_EQ(json::decode(synced->responseBody.value_or("null"))["receipt"]["status"],
                    expected["status"]);
        }
      });
}

// The dead computer's last syncs are the newest receipts of its list, after
// thousands of older ones: each list is read to its end, once a run for
// every adopted change, never page by page for each of them.
TEST_F(AdoptedReceiptLookupTest, TheNewestReceiptsOfALongListCompleteTheAdoptedChangesOfARun) {
  recordRestoreFrom(kDeadDevice, kDeadCloudDevice);
  const SyncTask sent = queueRestoredChange(QStringLiteral("p-sent"));
  const SyncTask unsent = queueRestoredChange(QStringLiteral("p-unsent"));
  addReceiptsOfOtherChanges(kDeadCloudDevice, 4300);
  const JsonMap receipt = addReceiptOf(sent, kDeadCloudDevice, "APPLIED", "p-sent");
  addReceiptsOfOtherChanges(kDeadCloudDevice, 10);
  backend.clearRequests();

  EXPECT_EQ(flush(), 2);

  // The change the cloud has is completed by its receipt; the other is
  // pushed once.
  EXPECT_FALSE(live(sent));
  const std::optional<SyncedSyncTaskRecord> synced = syncedRecord(sent);
  ASSERT_TRUE(synced);
  EXPECT_EQ(synced->syncReceiptId.toStdString(), receipt["receiptId"].get<std::string>());
  EXPECT_EQ(pushCount(), 1u);
  ASSERT_EQ(backend.sync().appliedMutations().size(), 1u);
  EXPECT_EQ(backend.sync().appliedMutations()[0]["mutationId"],
            unsent.idempotencyKey()->toStdString());
  EXPECT_TRUE(syncedRecord(unsent));
  EXPECT_TRUE(store->getResolvedSyncTasks().empty());
  // Read once: this terminal's list (one page), the dead computer's cloud
  // device to its end (4,311 receipts, 22 pages), its local device (one).
  std::map<std::string, int> pages;
  for (const BackendRequest& request : backend.requestsTo(TestBackend::kReceiptListPath)) {
    ++pages[request.json()["deviceId"].get<std::string>()];
  }
  EXPECT_EQ(pages,
            (std::map<std::string, int>{
                {"cloud-device", 1}, {kDeadCloudDevice.toStdString(), 22}, {"device-9", 1}}));
}

// The other computer's receipts the backend will not show this terminal:
// an adopted change it never sent is pushed once; a list this terminal
// cannot read for its own device still backs the change off.
TEST_F(AdoptedReceiptLookupTest, AnotherDevicesListRefusedForGoodIsPassedOver) {
  recordRestoreFrom(kDeadDevice, kDeadCloudDevice);
  backend.setFaultSource(TestBackend::kReceiptListPath,
                         [](const BackendRequest& request) -> std::optional<BackendFault> {
                           if (request.json()["deviceId"] == "cloud-device") return std::nullopt;
                           return BackendFault::replaceWith(
                               BackendAnswer::error(403, "device_scope", "Not yours.", false));
                         });
  const SyncTask adopted = queueRestoredChange(QStringLiteral("p1"));

  EXPECT_EQ(flush(), 1);

  EXPECT_EQ(pushCount(), 1u);
  ASSERT_EQ(backend.sync().appliedMutations().size(), 1u);
  EXPECT_EQ(backend.sync().appliedMutations()[0]["mutationId"],
            adopted.idempotencyKey()->toStdString());
  EXPECT_TRUE(syncedRecord(adopted));
  // Both devices of the copy were asked, after this terminal's.
  QStringList asked;
  for (const BackendRequest& request : backend.requestsTo(TestBackend::kReceiptListPath)) {
    asked << QString::fromStdString(request.json()["deviceId"].get<std::string>());
  }
  EXPECT_EQ(asked, (QStringList{QStringLiteral("cloud-device"), kDeadCloudDevice, kDeadDevice}));

  // Its own device's list refused for good backs the change off.
  backend.setFaultSource(TestBackend::kReceiptListPath, {});
  backend.setFault(
      TestBackend::kReceiptListPath,
      BackendFault::replaceWith(BackendAnswer::error(403, "device_scope", "Not yours.", false))
          .times(1));
  const SyncTask second = queueRestoredChange(QStringLiteral("p2"));
  EXPECT_EQ(flush(), 0);
  EXPECT_EQ(pushCount(), 1u);
  ASSERT_TRUE(live(second));
  EXPECT_TRUE(live(second)->lastError().value_or(QString()).startsWith(
      QStringLiteral("Remote receipt lookup failed before completion: ")));
}

// The devices a file was restored from, as its restores recorded them.
TEST_F(AdoptedReceiptLookupTest, TheDevicesAFileWasRestoredFromAreReadFromItsRestores) {
  const auto devices = [&] {
    return devicesRestoredFrom(*store, kTerminal.tenantId, kTerminal.storeId);
  };
  EXPECT_TRUE(devices().empty());

  recordRestoreFrom(QStringLiteral("device-a"), std::nullopt);
  recordRestoreFrom(QStringLiteral("device-b"), QStringLiteral("cloud-b"));
  recordRestoreFrom(QStringLiteral("device-a"), QStringLiteral(" cloud-a "), kTerminal.tenantId,
                    JsonMap::array({"cloud-r", 5, "device-r", "device-b"}));
  recordRestoreFrom(QStringLiteral("device-x"), QStringLiteral("cloud-x"),
                    QStringLiteral("another-tenant"));
  // Details changed by hand name nothing.
  for (const char* detail : {"not json", "[1]", R"({"restoredFromDeviceId":7})"}) {
    store->recordAuditEvent(AuditEvent{.id = QStringLiteral("audit-") + QLatin1String(detail),
                                       .eventType = QString::fromLatin1(kRestorePlacedEventType),
                                       .occurredAt = clock.now(),
                                       .tenantId = kTerminal.tenantId,
                                       .storeId = kTerminal.storeId,
                                       .detailJson = QString::fromLatin1(detail)});
  }

  // Newest first, cloud before local before the replaced file's, each once,
  // this shop's only.
  const std::vector<QString> restoredFrom{QStringLiteral("cloud-a"),  QStringLiteral("device-a"),
                                          QStringLiteral("cloud-r"),  QStringLiteral("device-r"),
                                          QStringLiteral("device-b"), QStringLiteral("cloud-b")};
  EXPECT_EQ(devices(), restoredFrom);
  // The devices this file has been: its own, cloud first, then those.
  std::vector<QString> own{QStringLiteral("cloud-device"), kTerminal.deviceId};
  own.insert(own.end(), restoredFrom.begin(), restoredFrom.end());
  EXPECT_EQ(devicesOfShopFile(*store, kTerminal.tenantId, kTerminal.storeId, kTerminal.deviceId),
            own);

  // A log that names many gives the newest few.
  for (int i = 0; i < 40; ++i) {
    recordRestoreFrom(QStringLiteral("many-") + QString::number(i), std::nullopt);
  }
  const std::vector<QString> many = devices();
  ASSERT_EQ(many.size(), kRestoredFromDeviceLimit);
  EXPECT_EQ(many.front(), QStringLiteral("many-39"));
}

}  // namespace
}  // namespace velmorant
