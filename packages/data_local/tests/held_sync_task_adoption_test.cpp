// The queue's held changes adopted by a manager on this computer: which
// tasks are taken over, and what of them changes and what stays.

#include "data_local/sync/held_sync_task_adoption.h"

#include "core_domain/sync/sync_task.h"
#include "data_local/sqlite_local_store.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::makeTask;
using testing::taskFields;

// A fixed moment, so that a retry still to come and an earlier adoption can be set relative to it.
const UtcDateTime kAdoptedAt = UtcDateTime::fromUtcFields(2026, 3, 2, 10, 30, 0, 0);

// Two computers take part: d-old, which made the changes, and d-new, which adopts them. The scope
// filter and the adoption must both name d-new, because the tests look the adopted tasks up again
// through the same filter.
class HeldSyncTaskAdoptionTest : public testing::SyncStoreFixture {
 protected:
  // This computer: device d-new, linked to the cloud as cd-new.
  static HeldSyncTaskAdoption byManager() {
    // The cloud device id given here is not written to the tasks. A task that already carries
    // cd-new keeps it, while one carrying cd-old ends up with none.
    return {.adoptedAt = kAdoptedAt,
            .userId = QStringLiteral("user-kofi"),
            .role = QStringLiteral("manager"),
            .deviceId = QStringLiteral("d-new"),
            .cloudDeviceId = QStringLiteral("cd-new")};
  }

  // A change the computer d-old made and never sent, as its restored
  // backup holds it: no device, held, its origin in the payload.
  static SyncTask::Fields restored(const QString& id) {
    SyncTask::Fields fields = taskFields(id);
    // A held task without a device is found by the filter of d-new; one that names a different
    // computer is not.
    fields.deviceId.reset();
    fields.localDeviceId = QStringLiteral("d-old");
    fields.createdByDeviceId = QStringLiteral("d-old");
    fields.cloudTenantId = QStringLiteral("ct1");
    fields.cloudStoreId = QStringLiteral("cs1");
    fields.cloudBranchId = QStringLiteral("cb1");
    fields.cloudDeviceId = QStringLiteral("cd-old");
    fields.payloadJson =
        QStringLiteral("{\"id\":\"rec-%1\",\"name\":\"Ama\",\"restoredFromDeviceId\":\"d-old\"}")
            .arg(id);
    // This flag is what holds the task back. Adoption clears it, and only then does the task
    // appear among the retryable ones.
    fields.requiresManagerReview = true;
    return fields;
  }

  // Tenant, store and branch have to agree with those of the test tasks, or no held task would be
  // found.
  SyncScopeFilter thisComputer() const {
    return {.tenantId = QStringLiteral("t1"),
            .storeId = QStringLiteral("s1"),
            .branchId = QStringLiteral("b1"),
            .deviceId = QStringLiteral("d-new")};
  }

  // Expects the id to be in the live queue, since the result is dereferenced without a check.
  SyncTask stored(const QString& id) { return *store.getLiveSyncTask(id); }
};

// Each case queues one task, adopts it and compares the stored row with the task as it was before.
// Ownership, review and sending state change; the identity of the change and its history do not.
TEST_F(HeldSyncTaskAdoptionTest, EachHeldTaskBecomesThisComputersWithItsKeyAndSequenceKept) {
  struct Case {
    const char* name;
    SyncTask::Fields task;
    // What the adoption makes of the task's cloud device id.
    std::optional<QString> cloudDeviceAfter;
  };
  SyncTask::Fields failedThere = restored(QStringLiteral("failed-there"));
  failedThere.state = SyncState::failed;
  failedThere.retryCount = 3;
  failedThere.lastError = QStringLiteral("offline");
  // Five minutes after the adoption. The wait belonged to the other computer, so it is cleared and
  // the task is due at once, while the three retries and the last error stay on record.
  failedThere.nextAttemptAt = kAdoptedAt.addSeconds(300);
  failedThere.sequenceNumber = 7;
  SyncTask::Fields sentHalfway = restored(QStringLiteral("sent-halfway"));
  // The sending was cut off on the other computer, so the task must go back to pending to be sent
  // again from here.
  sentHalfway.state = SyncState::syncing;
  sentHalfway.sequenceNumber = 8;
  // With no cloud ids at all, the adoption must leave them empty and not fill in this computer's.
  SyncTask::Fields neverLinked = restored(QStringLiteral("never-linked"));
  neverLinked.cloudTenantId.reset();
  neverLinked.cloudStoreId.reset();
  neverLinked.cloudBranchId.reset();
  neverLinked.cloudDeviceId.reset();
  neverLinked.sequenceNumber = 9;
  // Held here for breaking its scope: its cloud device is already this one.
  SyncTask::Fields heldHere = taskFields(QStringLiteral("held-here"));
  heldHere.deviceId = QStringLiteral("d-new");
  heldHere.cloudDeviceId = QStringLiteral("cd-new");
  heldHere.requiresManagerReview = true;
  heldHere.sequenceNumber = 10;
  forEachCase<Case>({{"failed on the other computer", failedThere, std::nullopt},
                     {"left syncing there", sentHalfway, std::nullopt},
                     {"of a shop never linked", neverLinked, std::nullopt},
                     {"held on this computer", heldHere, QStringLiteral("cd-new")}},
                    [&](const Case& c) {
                      SCOPED_TRACE(c.name);
                      const SyncTask before(c.task);
                      store.enqueue(before);
                      const std::vector<SyncTask> adopted =
                          store.adoptHeldSyncTasks(thisComputer(), byManager());
                      // Guards the element access below. ASSERT leaves only this lambda, not the
                      // whole test.
                      ASSERT_EQ(adopted.size(), 1u);
                      const SyncTask after = stored(before.id());
                      // The returned task must equal the stored row, so a caller can use it
                      // without reading the queue again.
                      EXPECT_EQ(adopted[0], after);

                      EXPECT_EQ(after.deviceId(), QStringLiteral("d-new"));
                      EXPECT_EQ(after.localDeviceId(), QStringLiteral("d-new"));
                      EXPECT_EQ(after.cloudDeviceId(), c.cloudDeviceAfter);
                      EXPECT_FALSE(after.requiresManagerReview());
                      EXPECT_EQ(after.reviewAdoptedAt(), kAdoptedAt);
                      EXPECT_EQ(after.reviewAdoptedByUserId(), QStringLiteral("user-kofi"));
                      EXPECT_EQ(after.reviewAdoptedByRole(), QStringLiteral("manager"));
                      EXPECT_EQ(after.state(), SyncState::pending);
                      EXPECT_EQ(after.nextAttemptAt(), std::nullopt);
                      // What the change is and who made it stays.
                      EXPECT_EQ(after.idempotencyKey(), before.idempotencyKey());
                      // The place in the sequence is kept along with the idempotency key, so the
                      // adopted change is still the same change and not a new one.
                      EXPECT_EQ(after.sequenceNumber(), before.sequenceNumber());
                      EXPECT_EQ(after.payloadJson(), before.payloadJson());
                      EXPECT_EQ(after.createdByDeviceId(), before.createdByDeviceId());
                      EXPECT_EQ(after.createdAtLocal(), before.createdAtLocal());
                      EXPECT_EQ(after.retryCount(), before.retryCount());
                      EXPECT_EQ(after.lastError(), before.lastError());
                      EXPECT_EQ(after.cloudTenantId(), before.cloudTenantId());
                      // No longer held: sent by this computer's next run.
                      EXPECT_TRUE(store.getHeldSyncTasks(thisComputer()).empty());
                      const std::vector<SyncTask> due = store.getRetryableTasks(thisComputer());
                      ASSERT_EQ(due.size(), 1u);
                      EXPECT_EQ(due[0].id(), before.id());
                      // The cases share one store, and each expects to find exactly one held and
                      // one due task.
                      exec("DELETE FROM sync_tasks");
                    });
}

// Of six tasks two qualify. The other four each miss one condition: not held, already adopted, of
// another tenant, or bound to another computer.
TEST_F(HeldSyncTaskAdoptionTest, OnlyTheHeldTasksOfTheScopeNotAdoptedYetAreTaken) {
  SyncTask::Fields held = restored(QStringLiteral("held"));
  held.sequenceNumber = 1;
  SyncTask::Fields waiting = taskFields(QStringLiteral("waiting"));
  waiting.deviceId = QStringLiteral("d-new");
  waiting.sequenceNumber = 2;
  // Still flagged for review, but with an adoption time from an hour before. That time alone keeps
  // it out, so the earlier user and role are not overwritten.
  SyncTask::Fields adoptedBefore = restored(QStringLiteral("adopted-before"));
  adoptedBefore.reviewAdoptedAt = kAdoptedAt.addSeconds(-3600);
  adoptedBefore.reviewAdoptedByUserId = QStringLiteral("user-ama");
  adoptedBefore.reviewAdoptedByRole = QStringLiteral("owner");
  adoptedBefore.sequenceNumber = 3;
  SyncTask::Fields otherShop = restored(QStringLiteral("other-shop"));
  otherShop.tenantId = QStringLiteral("t2");
  otherShop.sequenceNumber = 4;
  SyncTask::Fields otherComputer = restored(QStringLiteral("other-computer"));
  otherComputer.deviceId = QStringLiteral("d-third");
  otherComputer.sequenceNumber = 5;
  SyncTask::Fields heldToo = restored(QStringLiteral("held-too"));
  heldToo.sequenceNumber = 6;
  for (const SyncTask::Fields& fields :
       {held, waiting, adoptedBefore, otherShop, otherComputer, heldToo}) {
    store.enqueue(SyncTask(fields));
  }
  // Reading the held tasks and adopting them must pick the same set, so that what is listed is
  // what gets taken over.
  EXPECT_EQ(idsOf(store.getHeldSyncTasks(thisComputer())), (QStringList{"held", "held-too"}));

  const std::vector<SyncTask> adopted = store.adoptHeldSyncTasks(thisComputer(), byManager());
  EXPECT_EQ(idsOf(adopted), (QStringList{"held", "held-too"}));
  // Comparing whole tasks catches a change to any field, not just to those an adoption sets.
  for (const SyncTask::Fields& untouched : {waiting, adoptedBefore, otherShop, otherComputer}) {
    EXPECT_EQ(stored(untouched.id), SyncTask(untouched)) << untouched.id.toStdString();
  }
  // Nothing left to adopt: a second adoption takes nothing.
  EXPECT_TRUE(store.adoptHeldSyncTasks(thisComputer(), byManager()).empty());
}

// The changes the review leaves held keep everything they had; the others
// are adopted as above, by one statement, their ids given in the order
// they were queued.
TEST_F(HeldSyncTaskAdoptionTest, ChangesKeptHeldAreLeftAsTheyWereAndTheRestAreAdopted) {
  std::vector<SyncTask::Fields> held;
  for (const char* id : {"first", "kept", "last"}) {
    SyncTask::Fields fields = restored(QString::fromLatin1(id));
    // Queued in this order, whatever their sequence numbers say.
    fields.sequenceNumber = 10 - static_cast<std::int64_t>(held.size());
    held.push_back(fields);
    store.enqueue(SyncTask(fields));
  }

  // Given a list of ids to leave held, the call returns the ids of the adopted tasks and not the
  // tasks themselves.
  const std::vector<QString> adopted =
      store.adoptHeldSyncTasks(thisComputer(), byManager(), QStringList{QStringLiteral("kept")});

  EXPECT_EQ(adopted, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("last")}));
  EXPECT_EQ(stored(QStringLiteral("kept")), SyncTask(held[1]));
  for (const QString& id : adopted) {
    const SyncTask after = stored(id);
    EXPECT_FALSE(after.requiresManagerReview()) << id.toStdString();
    EXPECT_EQ(after.reviewAdoptedAt(), kAdoptedAt);
    EXPECT_EQ(after.deviceId(), QStringLiteral("d-new"));
    EXPECT_EQ(after.createdByDeviceId(), QStringLiteral("d-old"));
  }
  EXPECT_EQ(idsOf(store.getHeldSyncTasks(thisComputer())), QStringList{QStringLiteral("kept")});
  // An adopted task still counts as live, and so does the one kept held; the unknown id adds
  // nothing, which makes two of three.
  EXPECT_EQ(store.countLiveSyncTasks(
                {QStringLiteral("first"), QStringLiteral("gone"), QStringLiteral("kept")}),
            2);
}

// What the review reads of each held task before it shows it: its record,
// the sale a receipt names, and the payload only of the types asked for.
TEST_F(HeldSyncTaskAdoptionTest, TheHeadsOfTheHeldTasksNameTheirRecordAndTheirSale) {
  struct Case {
    const char* id;
    const char* entityType;
    QString payload;
    std::optional<QString> saleId;
    bool payloadRead;
  };
  // The last column says whether the payload comes back, which holds for the user type alone. The
  // broken receipt shows that a payload which does not parse gives no sale id and does not make
  // the whole read fail.
  const std::vector<Case> cases{
      {"sale", "sale", QStringLiteral(R"({"id":"sale-1"})"), std::nullopt, false},
      {"receipt", "receipt_event", QStringLiteral(R"({"saleId":"sale-1"})"),
       QStringLiteral("sale-1"), false},
      {"broken-receipt", "receipt_event", QStringLiteral("{not json"), std::nullopt, false},
      {"staff", "user", QStringLiteral(R"({"id":"u-1","role":"cashier"})"), std::nullopt, true},
  };
  for (const Case& c : cases) {
    SyncTask::Fields fields = restored(QString::fromLatin1(c.id));
    fields.entityType = QString::fromLatin1(c.entityType);
    fields.payloadJson = c.payload;
    store.enqueue(SyncTask(fields));
  }
  // Not held: left out.
  store.enqueue(makeTask(QStringLiteral("waiting")));

  // The heads are read in two steps: first the row ids of the held tasks in scope, then the heads
  // for those rows. The waiting task must already be gone after the first.
  const std::vector<std::int64_t> rowIds = store.heldSyncTaskRowIds(thisComputer());
  ASSERT_EQ(rowIds.size(), cases.size());
  // The second argument does not filter the heads; it names the types whose payload is read along
  // with them.
  const std::vector<HeldSyncTaskHead> heads =
      store.heldSyncTaskHeads(rowIds, QStringList{QStringLiteral("user")});
  ASSERT_EQ(heads.size(), cases.size());
  forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.id);
    const auto head = std::find_if(heads.begin(), heads.end(), [&](const HeldSyncTaskHead& h) {
      return h.id == QString::fromLatin1(c.id);
    });
    ASSERT_NE(head, heads.end());
    EXPECT_EQ(head->entityType, QString::fromLatin1(c.entityType));
    // The record id comes from the task itself: the payloads of the sale and the staff change
    // carry other ids, sale-1 and u-1.
    EXPECT_EQ(head->entityId, QStringLiteral("rec-") + QString::fromLatin1(c.id));
    EXPECT_EQ(head->saleId, c.saleId);
    EXPECT_EQ(head->payloadJson,
              c.payloadRead ? std::optional(c.payload.toStdString()) : std::nullopt);
    // The row id in a head must lead back to the same full task, so that its details can be
    // fetched later.
    EXPECT_EQ(store.getSyncTaskAtRow(head->rowId), stored(QString::fromLatin1(c.id)));
  });
  // In the order they were queued.
  EXPECT_EQ(heads.front().id, QStringLiteral("sale"));
  EXPECT_EQ(heads.back().id, QStringLiteral("staff"));
  // Unlike the call above, this one does filter by type: the sale and both receipts are left out,
  // and the one remaining head brings its payload.
  const std::vector<HeldSyncTaskHead> staff =
      store.heldSyncTaskHeadsOfTypes(thisComputer(), QStringList{QStringLiteral("user")});
  ASSERT_EQ(staff.size(), 1u);
  EXPECT_EQ(staff[0].payloadJson, cases[3].payload.toStdString());
}

}  // namespace
}  // namespace velmorant
