/*
 * Exercises how a sync task leaves the local queue, against a real SQLite store. On the successful
 * path a task is enqueued, a remote acknowledgement is recorded for it, and finalisation then
 * archives it, stamps its sale if it has one, and deletes the queue row in one transaction. The
 * resolved path needs no acknowledgement and archives a separate record built from the task. The
 * refusal tests bend one step with a changed row or a trigger, then check the exact error text and
 * that queue, archives, sale, delete guard and transaction depth are as before. Table cases share
 * one database, so they must be reset between runs.
 */
#include "core_domain/errors.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/sync/sync_finalisation_store.h"
#include "store_test_support.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <functional>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::makeTask;
using testing::stateErrorOf;
using testing::taskFields;
using testing::TextRow;

// The remote sync time has a half-second part and lies 1.5 seconds before the fixture clock, so
// lost milliseconds or a mix-up of remote and local time would show in the comparisons.
const UtcDateTime kSyncedAt = UtcDateTime::fromUtcFields(2026, 3, 2, 7, 59, 58, 500);
const QString kSyncedAtText = QStringLiteral("2026-03-02T07:59:58.500Z");
const QString kResponse = QStringLiteral("{\"receipt\":{\"id\":\"rcpt-1\"}}");

// Hashes the UTF-8 bytes and gives lower-case hex. The tests use it to build the expected payload
// digest and acknowledgement id without calling the store's own hashing.
QString sha256Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Triggers that make one step of a finalisation misbehave.
const std::string kBlockQueueDelete =
    "CREATE TRIGGER block_delete BEFORE DELETE ON sync_tasks BEGIN SELECT RAISE(IGNORE); END";
// RAISE(IGNORE) in a BEFORE trigger skips the row without raising an error, so the INSERT appears
// to succeed. Only reading the archive back can show that the row is absent.
const std::string kDropSyncedArchiveInsert =
    "CREATE TRIGGER drop_synced BEFORE INSERT ON synced_sync_tasks BEGIN SELECT RAISE(IGNORE); "
    "END";
const std::string kDropResolvedArchiveInsert =
    "CREATE TRIGGER drop_resolved BEFORE INSERT ON resolved_sync_tasks BEGIN SELECT "
    "RAISE(IGNORE); END";
// Unlike the other triggers, this one lets the statement change the row and then clears the value.
// The sale is found, but its stamp reads back as null.
const std::string kUndoSaleStamp =
    "CREATE TRIGGER undo_stamp AFTER UPDATE OF synced_at ON sales BEGIN UPDATE sales SET "
    "synced_at = NULL WHERE id = NEW.id; END";

class SyncFinalisation : public testing::SyncStoreFixture {
 protected:
  // The queue state of a task whose upload is under way; successful finalisation accepts it as
  // well as pending.
  static SyncTask::Fields syncingFields(const QString& id) {
    SyncTask::Fields fields = taskFields(id);
    fields.state = SyncState::syncing;
    return fields;
  }
  // The entity id must stay sale-1, because insertSale is called with that id and saleSyncedAt
  // reads only that row.
  static SyncTask::Fields saleFields(const QString& id) {
    SyncTask::Fields fields = syncingFields(id);
    fields.entityType = "sale";
    fields.entityId = "sale-1";
    return fields;
  }
  // Returns the caller's copy of the task, not a fresh read. Finalisation compares this copy with
  // the live row, so a test can change the row afterwards to create a mismatch.
  SyncTask queued(const SyncTask::Fields& fields) {
    const SyncTask task(fields);
    store.enqueue(task);
    return task;
  }
  // Uses the same default receipt, time and response as finalize, so the two match unless a test
  // changes one of them on purpose.
  void acknowledge(const SyncTask& task, const QString& receiptId = "rcpt-1") {
    store.recordSyncAcknowledgement(task, receiptId, kSyncedAt, kResponse, 200);
  }
  void finalize(const SyncTask& task, const QString& receiptId = "rcpt-1") {
    store.finalizeSuccessfulSyncTask(task, receiptId, kSyncedAt, kResponse);
  }
  // Tenant, store and device are fixed to the values the test tasks carry, which leaves the branch
  // to decide whether the sale is in a task's scope: b1 fits, b2 does not. The insert leaves
  // synced_at out, so a later value can only come from a stamp.
  void insertSale(const QString& id, const QString& branch) {
    SQLite::Statement insert(
        store.connection(),
        "INSERT INTO sales (id, tenant_id, store_id, branch_id, device_id, operator_id,"
        " total_amount, status, created_at)"
        " VALUES (?1, 't1', 's1', ?2, 'd1', 'op-1', 10, 'completed', '2026-03-01T09:00:00.000Z')");
    insert.bind(1, id.toStdString());
    insert.bind(2, branch.toStdString());
    insert.exec();
  }
  // The result is expected to be nullopt both for an unstamped sale and when there is no sale row,
  // which lets the shared refusal check run for cases that insert no sale.
  std::optional<std::string> saleSyncedAt() {
    return testing::queryText(store.connection(),
                              "SELECT synced_at FROM sales WHERE id = 'sale-1'");
  }
  TextRow acknowledgementRow() {
    const auto rows = testing::queryRows(
        store.connection(),
        "SELECT acknowledgement_id, task_id, remote_receipt_id, remote_synced_at,"
        " transport_status, payload_sha256, response_body, created_at FROM sync_acknowledgements");
    // EXPECT is used because a fatal ASSERT cannot return from a function with a result. The empty
    // row returned below then fails the caller's comparison instead of reading front() of an empty
    // vector.
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? TextRow{} : rows.front();
  }
  // The triggers must go before the rows: with block_delete still in place, the DELETE on
  // sync_tasks would skip every row without an error and leak the queue into the next case.
  void reset() {
    for (const char* sql :
         {"DROP TRIGGER IF EXISTS block_delete", "DROP TRIGGER IF EXISTS drop_synced",
          "DROP TRIGGER IF EXISTS drop_resolved", "DROP TRIGGER IF EXISTS undo_stamp",
          "DELETE FROM sync_tasks", "DELETE FROM synced_sync_tasks",
          "DELETE FROM resolved_sync_tasks", "DELETE FROM sync_acknowledgements",
          "DELETE FROM sales"}) {
      exec(sql);
    }
  }
  // After a refused finalisation: the queue as it was, no archive row, the
  // sale unstamped, the guard closed again.
  void expectNothingFinalized(const std::vector<SyncTask>& queueBefore, long long syncedBefore,
                              long long resolvedBefore) {
    EXPECT_EQ(repository.listSyncTasks(), queueBefore);
    EXPECT_EQ(count("synced_sync_tasks"), syncedBefore);
    EXPECT_EQ(count("resolved_sync_tasks"), resolvedBefore);
    EXPECT_EQ(saleSyncedAt(), std::nullopt);
    EXPECT_EQ(store.guardedDeleteDepth(), 0);
    // A transaction left open would also make the next finalisation fail, since it begins its own.
    EXPECT_EQ(store.transactionDepth(), 0);
    // Beyond reading the depth counter, this attempts a real delete, which must be refused while
    // the guard is closed. It needs the id of a queued row, so it is skipped for an empty queue.
    if (!queueBefore.empty()) {
      EXPECT_THROW(store.removeTask(queueBefore.front().id()), StateError);
    }
  }

  // Local time, seen in created_at of an acknowledgement. Tests move it by hand, so that column
  // has an exact expected value.
  testing::FixedClock clock{QStringLiteral("2026-03-02T08:00:00.000Z")};
};

// The resolution time, reason and resolver are constant, so two records differ only by task and
// resolution id.
ResolvedSyncTaskRecord resolvedRecordOf(const SyncTask& task, const QString& resolutionId) {
  return testing::resolvedRecordFromTask(task, resolutionId,
                                         UtcDateTime::fromUtcFields(2026, 3, 2, 8),
                                         "rejected_by_backend", "u-1", "manager");
}

// The id is the SHA-256 of task id, trimmed receipt and payload digest joined with bars, here
// "t1|rcpt-1|" plus the digest. It is fixed at the first insert; a repeat for the same task and
// receipt updates the other columns but not the id.
TEST_F(SyncFinalisation, AcknowledgementIsKeyedByTaskAndReceiptAndKeepsItsFirstId) {
  // A literal digest pins the payload hash itself, independent of the helper above.
  EXPECT_EQ(syncPayloadSha256("{}"),
            "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  const SyncTask task = makeTask("t1");
  store.recordSyncAcknowledgement(task, "  rcpt-1\t", kSyncedAt, QStringLiteral("first"), 201);
  const QString payloadDigest = sha256Hex(task.payloadJson());
  const QString firstId = sha256Hex("t1|rcpt-1|" + payloadDigest);
  EXPECT_EQ(acknowledgementRow(),
            (TextRow{firstId.toStdString(), "t1", "rcpt-1", kSyncedAtText.toStdString(), "201",
                     payloadDigest.toStdString(), "first", "2026-03-02T08:00:00.000Z"}));

  // The same task and receipt again: one row with the new values, first id kept.
  clock.advanceSeconds(5);
  // A new payload would give a different id if it were recomputed, so the unchanged firstId below
  // shows that the row was updated and not replaced. The missing response body must also clear the
  // earlier text "first".
  const SyncTask changed = task.copyWith({.payloadJson = QStringLiteral("{\"v\":2}")});
  const UtcDateTime later = kSyncedAt.addSeconds(1);
  store.recordSyncAcknowledgement(changed, "rcpt-1", later, std::nullopt, 204);
  EXPECT_EQ(
      acknowledgementRow(),
      (TextRow{firstId.toStdString(), "t1", "rcpt-1", later.toIsoString().toStdString(), "204",
               sha256Hex("{\"v\":2}").toStdString(), std::nullopt, "2026-03-02T08:00:05.000Z"}));
}

// Each refused row breaks one rule while its other values are valid, so the message identifies
// that rule. The statuses probe both edges of the accepted range: 199 and 300 are refused, 200 and
// 299 pass.
TEST_F(SyncFinalisation, AcknowledgementRefusalsWriteNothing) {
  struct Case {
    QString receiptId;
    std::optional<QString> idempotencyKey;
    int status;
    QString expected;  // empty: accepted
  };
  const QString prefix = QStringLiteral("Bad state: Sync acknowledgement for task t1");
  forEachCase<Case>(
      {{" \t", "idem", 200, prefix + " requires a non-empty remote receipt id."},
       {"rcpt", std::nullopt, 200, prefix + " requires an idempotency key."},
       {"rcpt", "  ", 200, prefix + " requires an idempotency key."},
       {"rcpt", "idem", 199, prefix + " requires a successful transport status."},
       {"rcpt", "idem", 300, prefix + " requires a successful transport status."},
       {"rcpt-200", "idem", 200, {}},
       {"rcpt-204", "idem", 204, {}},
       {"rcpt-299", "idem", 299, {}}},
      [&](const Case& c) {
        SyncTask::Fields fields = taskFields("t1");
        fields.idempotencyKey = c.idempotencyKey;
        // Accepted cases leave their rows behind, so the count is compared with its value just
        // before the call. Their receipts differ, which makes each of them add a row instead of
        // updating an earlier one.
        const long long before = count("sync_acknowledgements");
        EXPECT_EQ(stateErrorOf([&] {
                    store.recordSyncAcknowledgement(SyncTask(fields), c.receiptId, kSyncedAt,
                                                    std::nullopt, c.status);
                  }),
                  c.expected);
        EXPECT_EQ(count("sync_acknowledgements"), before + (c.expected.isEmpty() ? 1 : 0));
      });
}

TEST_F(SyncFinalisation, SuccessArchivesTheTaskStampsItsSaleAndEmptiesTheQueue) {
  insertSale("sale-1", "b1");
  SyncTask::Fields fields = saleFields("t1");
  // These values go beyond the default task so that the comparison shows they are carried into the
  // archive. cloudTenantId is set too, but the expected record names no such value.
  fields.retryCount = 2;
  fields.cloudTenantId = "ct";
  fields.reviewAdoptedAt = UtcDateTime::fromUtcFields(2026, 3, 1, 20);
  fields.reviewAdoptedByUserId = "u-9";
  fields.reviewAdoptedByRole = "owner";
  const SyncTask task = queued(fields);
  // The receipt is padded differently here and in finalize below, yet both must meet as rcpt-1, so
  // the two calls have to trim it alike.
  acknowledge(task, " rcpt-1 ");
  ASSERT_TRUE(store.hasMatchingSyncAcknowledgement(task, "rcpt-1", kSyncedAt));
  finalize(task, "rcpt-1  ");

  const SyncedSyncTaskRecord expected{.syncReceiptId = "rcpt-1",
                                      .taskId = "t1",
                                      .entityType = "sale",
                                      .entityId = "sale-1",
                                      .operation = SyncOperation::update,
                                      .payloadJson = task.payloadJson(),
                                      .tenantId = "t1",
                                      .storeId = "s1",
                                      .branchId = "b1",
                                      .deviceId = "d1",
                                      .idempotencyKey = "idem-t1",
                                      .sequenceNumber = 1,
                                      .retryCount = 2,
                                      .createdAt = testing::kTaskCreatedAt,
                                      .syncedAt = kSyncedAt,
                                      .responseBody = kResponse,
                                      .reviewAdoptedAt = fields.reviewAdoptedAt,
                                      .reviewAdoptedByUserId = "u-9",
                                      .reviewAdoptedByRole = "owner"};
  EXPECT_EQ(repository.listSyncedSyncTasks(), std::vector<SyncedSyncTaskRecord>{expected});
  EXPECT_EQ(saleSyncedAt(), kSyncedAtText.toStdString());
  EXPECT_EQ(count("sync_tasks"), 0);
  // Finalisation reads the acknowledgement but does not consume it; the row outlives the queue
  // entry.
  EXPECT_EQ(count("sync_acknowledgements"), 1);
  EXPECT_EQ(store.guardedDeleteDepth(), 0);

  // A second attempt still finds its acknowledgement, but the queue row is gone. It is refused for
  // that reason and adds no second archive row.
  EXPECT_EQ(stateErrorOf([&] { finalize(task); }),
            "Bad state: Live pending sync task t1 was not found for synced finalization; pending "
            "delete was blocked.");
  EXPECT_EQ(count("synced_sync_tasks"), 1);
}

// The entity type is matched by case. A task of type "Sale" still finalises and leaves the queue,
// but the matching sale stays unstamped and no error is raised.
TEST_F(SyncFinalisation, OnlyTheExactEntityTypeSaleStampsASale) {
  insertSale("sale-1", "b1");
  SyncTask::Fields fields = saleFields("t1");
  fields.entityType = "Sale";
  const SyncTask task = queued(fields);
  acknowledge(task);
  finalize(task);
  EXPECT_EQ(saleSyncedAt(), std::nullopt);
  EXPECT_EQ(count("sync_tasks"), 0);
}

TEST_F(SyncFinalisation, EveryRefusedSuccessfulFinalisationLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    std::function<SyncTask()> arrange;  // returns the task handed to the finalisation
    QString expected;
    // Matches the receipt used by acknowledge. The blank and rcpt-2 cases override it so that only
    // the finalisation call differs from the acknowledged one.
    QString receiptId = "rcpt-1";
  };
  const auto queuedAndAcknowledged = [&](const SyncTask::Fields& fields) {
    const SyncTask task = queued(fields);
    acknowledge(task);
    return task;
  };
  const QString pending = QStringLiteral("Bad state: Pending sync task t1");
  const QString live = QStringLiteral("Bad state: Live pending sync task t1");
  // Shared by the failed, conflict and review cases. The message names the state even when a
  // conflict or review flag is the cause, which is why two of them report syncing and pending.
  const QString wrongState =
      "; successful finalization only accepts pending/syncing non-review rows.";
  const QString noAcknowledgement =
      pending +
      " cannot be finalized as synced before a matching persisted remote "
      "acknowledgement exists.";
  const std::vector<Case> cases = {
      {"blank receipt", [&] { return queuedAndAcknowledged(syncingFields("t1")); },
       pending + " cannot be finalized as synced with a blank sync receipt id; archive/delete was "
                 "blocked.",
       " \t "},
      {"not queued", [&] { return SyncTask(syncingFields("t1")); },
       live + " was not found for synced finalization; pending delete was blocked."},
      {"retry count raised since read",
       [&] {
         const SyncTask task = queuedAndAcknowledged(syncingFields("t1"));
         // Changes the row behind the returned copy, as a concurrent writer would, so the copy's
         // retry count is one behind the live row.
         exec("UPDATE sync_tasks SET retry_count = retry_count + 1");
         return task;
       },
       live + " changed before synced finalization; mismatched fields: retry_count. Pending row "
              "was retained."},
      {"several fields changed, named in column order",
       [&] {
         const SyncTask task = queuedAndAcknowledged(syncingFields("t1"));
         // The SET list starts with state, but the error names it last: the mismatches follow a
         // fixed column order, not the order of change. The live state is now failed, yet the
         // difference is what gets reported.
         exec("UPDATE sync_tasks SET state = 'failed', payload_json = '{}', cloud_store_id = 'x'");
         return task;
       },
       live + " changed before synced finalization; mismatched fields: payload_json, "
              "cloud_store_id, state. Pending row was retained."},
      {"failed task",
       [&] {
         // The queued row and the copy passed in agree, so the comparison has nothing to report
         // and the state rule alone refuses the task.
         SyncTask::Fields fields = syncingFields("t1");
         fields.state = SyncState::failed;
         return queuedAndAcknowledged(fields);
       },
       pending + " cannot be finalized as synced from state failed" + wrongState},
      {"conflict detected",
       [&] {
         SyncTask::Fields fields = syncingFields("t1");
         fields.conflictStatus = SyncConflictStatus::detected;
         return queuedAndAcknowledged(fields);
       },
       pending + " cannot be finalized as synced from state syncing" + wrongState},
      {"under manager review",
       [&] {
         SyncTask::Fields fields = taskFields("t1");
         fields.requiresManagerReview = true;
         return queuedAndAcknowledged(fields);
       },
       pending + " cannot be finalized as synced from state pending" + wrongState},
      {"no acknowledgement", [&] { return queued(syncingFields("t1")); }, noAcknowledgement},
      {"acknowledged under another receipt",
       [&] { return queuedAndAcknowledged(syncingFields("t1")); }, noAcknowledgement, "rcpt-2"},
      {"payload changed after the acknowledgement",
       [&] {
         // updateTask brings the queue row in line with the changed copy, so the live comparison
         // passes. The acknowledgement still holds the digest of the old payload and therefore no
         // longer matches.
         const SyncTask task = queuedAndAcknowledged(syncingFields("t1"));
         const SyncTask changed = task.copyWith({.payloadJson = QStringLiteral("{\"v\":2}")});
         store.updateTask(changed);
         return changed;
       },
       noAcknowledgement},
      {"same instant in another zone form",
       [&] {
         const SyncTask task = queuedAndAcknowledged(syncingFields("t1"));
         // 10:59:58.500 at +03:00 is 07:59:58.500Z, the same instant as kSyncedAt. It is still
         // refused, so a match depends on the stored text form and not on the moment it denotes.
         exec(
             "UPDATE sync_acknowledgements SET remote_synced_at = '2026-03-02T10:59:58.500+03:00'");
         return task;
       },
       noAcknowledgement},
      {"acknowledged with a failing status",
       [&] {
         const SyncTask task = queuedAndAcknowledged(syncingFields("t1"));
         // Written with direct SQL because recordSyncAcknowledgement refuses a status outside 200
         // to 299. Finalisation must check the stored status again.
         exec("UPDATE sync_acknowledgements SET transport_status = 500");
         return task;
       },
       noAcknowledgement},
      {"archive row not stored",
       [&] {
         exec(kDropSyncedArchiveInsert);
         return queuedAndAcknowledged(syncingFields("t1"));
       },
       "Bad state: Synced archive receipt rcpt-1 was not persisted; pending sync task t1 was "
       "retained."},
      {"receipt already archived for another task",
       [&] {
         const SyncTask first = queuedAndAcknowledged(syncingFields("t0"));
         finalize(first);
         // Copying all fields of t0, its idempotency key included, leaves the task id as the only
         // difference from the archived row. A task built from taskFields("t1") would also differ
         // in its key.
         SyncTask::Fields fields = first.fields();
         fields.id = "t1";
         return queuedAndAcknowledged(fields);
       },
       "Bad state: Synced archive receipt rcpt-1 does not match pending task t1; mismatched "
       "fields: task_id. Pending row was retained."},
      {"sale not in the task's scope",
       [&] {
         // The sale exists with the right id but in branch b2, while the task belongs to b1. The
         // stamp must respect the scope and treat it as not found, and the archive row must be
         // rolled back.
         insertSale("sale-1", "b2");
         return queuedAndAcknowledged(saleFields("t1"));
       },
       "Bad state: Sale sale-1 was not found after markSaleSynced; pending sync finalization was "
       "rolled back."},
      {"sale stamp undone",
       [&] {
         insertSale("sale-1", "b1");
         exec(kUndoSaleStamp);
         return queuedAndAcknowledged(saleFields("t1"));
       },
       "Bad state: Sale sale-1 synced_at was not accepted after markSaleSynced; expected " +
           kSyncedAtText + " but found null. Pending sync finalization was rolled back."},
      {"queue row survives its delete",
       [&] {
         // A matching sale lets the archive insert and the stamp succeed first, so this late
         // failure has to undo both of them.
         insertSale("sale-1", "b1");
         exec(kBlockQueueDelete);
         return queuedAndAcknowledged(saleFields("t1"));
       },
       pending + " remained after synced finalization delete; finalization was rolled back."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const SyncTask task = c.arrange();
    // The snapshots are taken after arrange, because a case may itself archive a task; the receipt
    // reuse case starts with one archived row.
    const auto queueBefore = repository.listSyncTasks();
    const long long syncedBefore = count("synced_sync_tasks");
    const long long acknowledgementsBefore = count("sync_acknowledgements");
    EXPECT_EQ(stateErrorOf([&] { finalize(task, c.receiptId); }), c.expected);
    expectNothingFinalized(queueBefore, syncedBefore, 0);
    EXPECT_EQ(count("sync_acknowledgements"), acknowledgementsBefore);
  }
}

// The receipt identifies an archive row. Storing an identical record again is accepted without a
// duplicate, while a different record under the same receipt is refused and the stored one stays.
TEST_F(SyncFinalisation, ArchiveKeepsTheFirstTaskOfAReceiptButAcceptsTheSameRecordAgain) {
  const SyncTask first = queued(syncingFields("t0"));
  acknowledge(first);
  finalize(first);
  const auto archived = repository.listSyncedSyncTasks();
  ASSERT_EQ(archived.size(), 1u);
  store.archiveSyncedSyncTask(archived.front());
  EXPECT_EQ(repository.listSyncedSyncTasks(), archived);

  SyncedSyncTaskRecord other = archived.front();
  other.taskId = "t9";
  other.retryCount = 5;
  // A missing response against a stored one counts as a mismatch, so response_body appears in the
  // list of fields.
  other.responseBody.reset();
  EXPECT_EQ(stateErrorOf([&] { store.archiveSyncedSyncTask(other); }),
            "Bad state: Synced archive receipt rcpt-1 does not match pending task t9; mismatched "
            "fields: task_id, retry_count, response_body. Pending row was retained.");
  EXPECT_EQ(repository.listSyncedSyncTasks(), archived);
}

// Both methods begin their own transaction, and SQLite does not allow a BEGIN inside another. The
// failure surfaces as the library's exception, not as a StateError, and the task stays queued.
TEST_F(SyncFinalisation, OwnTransactionFinalisationsCannotRunInsideAnotherTransaction) {
  const SyncTask task = queued(syncingFields("t1"));
  acknowledge(task);
  EXPECT_THROW(store.runInImmediateTransaction([&] { finalize(task); }), SQLite::Exception);
  EXPECT_THROW(store.runInImmediateTransaction(
                   [&] { store.finalizeResolvedSyncTask(resolvedRecordOf(task, "res-1")); }),
               SQLite::Exception);
  EXPECT_EQ(count("sync_tasks"), 1);
  EXPECT_EQ(count("synced_sync_tasks") + count("resolved_sync_tasks"), 0);
}

// Failed state, a detected conflict and a review flag would each stop a successful finalisation,
// and no acknowledgement is recorded here either. The resolved path accepts them all and must keep
// the values in the archive.
TEST_F(SyncFinalisation, ResolvedFinalisationTakesATaskOfAnyState) {
  SyncTask::Fields fields = taskFields("t1");
  fields.state = SyncState::failed;
  fields.conflictStatus = SyncConflictStatus::detected;
  fields.requiresManagerReview = true;
  fields.retryCount = 4;
  fields.lastError = "HTTP 422";
  fields.nextAttemptAt = UtcDateTime::fromUtcFields(2026, 3, 2, 9);
  // An empty sequence number must compare equal to the null column and come back empty from the
  // archive.
  fields.sequenceNumber.reset();
  const SyncTask task = queued(fields);
  const ResolvedSyncTaskRecord record = resolvedRecordOf(task, "res-1");
  store.finalizeResolvedSyncTask(record);
  EXPECT_EQ(repository.listResolvedSyncTasks(), std::vector<ResolvedSyncTaskRecord>{record});
  EXPECT_EQ(count("sync_tasks"), 0);
  EXPECT_EQ(store.guardedDeleteDepth(), 0);
}

TEST_F(SyncFinalisation, EveryRefusedResolvedFinalisationLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    std::function<ResolvedSyncTaskRecord()> arrange;
    QString expected;
  };
  const QString live = QStringLiteral("Bad state: Live pending sync task t1");
  const std::vector<Case> cases = {
      {"not queued", [&] { return resolvedRecordOf(makeTask("t1"), "res-1"); },
       live + " was not found for resolved finalization; pending delete was blocked."},
      {"record carries another state",
       [&] {
         SyncTask::Fields fields = taskFields("t1");
         fields.state = SyncState::failed;
         ResolvedSyncTaskRecord record = resolvedRecordOf(queued(fields), "res-1");
         // The record is built from the queued task and then altered, which shows that the
         // record's own fields are checked against the live row.
         record.state = SyncState::pending;
         return record;
       },
       live + " changed before resolved finalization; mismatched fields: state. Pending row was "
              "retained."},
      {"queue row moved on since the record was built",
       [&] {
         const ResolvedSyncTaskRecord record = resolvedRecordOf(queued(taskFields("t1")), "res-1");
         // Three columns change but only two are reported: cloud_device_id takes no part in the
         // resolved comparison.
         exec("UPDATE sync_tasks SET retry_count = 9, last_error = 'late', cloud_device_id = 'x'");
         return record;
       },
       live + " changed before resolved finalization; mismatched fields: retry_count, "
              "last_error. Pending row was retained."},
      {"archive row not stored",
       [&] {
         exec(kDropResolvedArchiveInsert);
         return resolvedRecordOf(queued(taskFields("t1")), "res-1");
       },
       "Bad state: Resolved archive receipt res-1 was not persisted; pending sync task t1 was "
       "retained."},
      {"resolution id already archived for another task",
       [&] {
         // The same fields are queued again under id t1, keeping the idempotency key of t0, so
         // task_id is the only mismatch with the archived record.
         SyncTask::Fields fields = taskFields("t0");
         store.finalizeResolvedSyncTask(resolvedRecordOf(queued(fields), "res-1"));
         fields.id = "t1";
         return resolvedRecordOf(queued(fields), "res-1");
       },
       "Bad state: Resolved archive receipt res-1 does not match pending task t1; mismatched "
       "fields: task_id. Pending row was retained."},
      {"queue row survives its delete",
       [&] {
         exec(kBlockQueueDelete);
         return resolvedRecordOf(queued(taskFields("t1")), "res-1");
       },
       "Bad state: Pending sync task t1 remained after resolved finalization delete; "
       "finalization was rolled back."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const ResolvedSyncTaskRecord record = c.arrange();
    const auto queueBefore = repository.listSyncTasks();
    const long long resolvedBefore = count("resolved_sync_tasks");
    EXPECT_EQ(stateErrorOf([&] { store.finalizeResolvedSyncTask(record); }), c.expected);
    // No case here archives a success, so that count must be zero. The resolved count is taken
    // after arrange because one case leaves a row behind.
    expectNothingFinalized(queueBefore, 0, resolvedBefore);
  }
}

TEST_F(SyncFinalisation, InTransactionResolutionNeedsAndFollowsTheCallersTransaction) {
  const SyncTask task = queued(taskFields("t1"));
  const ResolvedSyncTaskRecord record = resolvedRecordOf(task, "res-1");
  const std::vector<SyncTask> queue = repository.listSyncTasks();

  // Unlike finalizeResolvedSyncTask, this variant opens no transaction and refuses to run without
  // one, since a partial failure could not be rolled back.
  EXPECT_EQ(stateErrorOf([&] { store.finalizeResolvedSyncTaskInCurrentTransaction(record); }),
            "Bad state: Resolved sync task t1 requires an active transaction before "
            "in-transaction finalization.");
  expectNothingFinalized(queue, 0, 0);

  // The caller's later failure takes the resolution back with it.
  EXPECT_THROW(store.runInImmediateTransaction([&] {
    store.finalizeResolvedSyncTaskInCurrentTransaction(record);
    // Inside the transaction the queue row is already gone, so the unchanged queue checked
    // afterwards proves a rollback and not a step that did nothing.
    EXPECT_EQ(count("sync_tasks"), 0);
    throw StateError("customer write failed");
  }),
               StateError);
  expectNothingFinalized(queue, 0, 0);

  // A refused step inside: the caller's transaction ends with the error.
  exec(kBlockQueueDelete);
  // The trigger was created outside these transactions, so their rollbacks leave it in place for
  // both attempts below. The error text names the operation that was running.
  EXPECT_EQ(stateErrorOf([&] {
              store.runInImmediateTransaction(
                  [&] { store.finalizeResolvedSyncTaskInCurrentTransaction(record); });
            }),
            "Bad state: Pending sync task t1 remained after mutable supersession finalization "
            "delete; finalization was rolled back.");
  EXPECT_EQ(stateErrorOf([&] {
              // This variant takes the operation's name from its caller, and that text reappears
              // in the error. The transaction again comes from outside.
              store.runInOwnImmediateTransaction([&] {
                store.finalizeResolvedSyncTaskWithoutOpeningTransaction(
                    "scoped batch resolved finalization", record);
              });
            }),
            "Bad state: Pending sync task t1 remained after scoped batch resolved finalization "
            "delete; finalization was rolled back.");
  expectNothingFinalized(queue, 0, 0);
  exec("DROP TRIGGER block_delete");

  // The same record succeeds once the trigger is gone, so the earlier refusals and rollbacks left
  // nothing that blocks a retry.
  store.runInImmediateTransaction(
      [&] { store.finalizeResolvedSyncTaskInCurrentTransaction(record); });
  EXPECT_EQ(repository.listResolvedSyncTasks(), std::vector<ResolvedSyncTaskRecord>{record});
  EXPECT_EQ(count("sync_tasks"), 0);
}

TEST_F(SyncFinalisation, ArchiveListingsFilterTheScopeAndPutTheNewestFirst) {
  struct Row {
    QString id;
    std::optional<QString> tenant, branch, device;
    int hour;
  };
  // The null columns are the point of these rows. A task without a branch, r2, is listed under any
  // branch filter, but r3 without a device and r6 without a tenant drop out when those are
  // filtered. r1 and r3 share hour 10 to test a tie, where r3 comes first.
  const std::vector<Row> rows = {
      {"r1", "t1", "b1", "d1", 10},         {"r2", "t1", std::nullopt, "d1", 11},
      {"r3", "t1", "b1", std::nullopt, 10}, {"r4", "t1", "b2", "d2", 9},
      {"r5", "t2", "b1", "d1", 8},          {"r6", std::nullopt, "b1", "d1", 7}};
  for (const Row& row : rows) {
    SyncTask::Fields fields = taskFields("task-" + row.id);
    fields.tenantId = row.tenant;
    fields.branchId = row.branch;
    fields.deviceId = row.device;
    const SyncTask task(fields);
    const UtcDateTime at = UtcDateTime::fromUtcFields(2026, 3, 2, row.hour);
    // Archives directly, without a queue row or acknowledgement, since only the listings matter
    // here.
    store.archiveSyncedSyncTask({.syncReceiptId = row.id,
                                 .taskId = task.id(),
                                 .entityType = task.entityType(),
                                 .entityId = task.entityId(),
                                 .payloadJson = task.payloadJson(),
                                 .tenantId = row.tenant,
                                 .storeId = "s1",
                                 .branchId = row.branch,
                                 .deviceId = row.device,
                                 .createdAt = task.createdAt(),
                                 .syncedAt = at});
    ResolvedSyncTaskRecord resolved = resolvedRecordOf(task, row.id);
    // Replaces the constant resolution time of the helper, so both archives sort alike and one
    // expected list serves both listings.
    resolved.resolvedAt = at;
    store.archiveResolvedSyncTask(resolved);
  }
  struct Case {
    SyncScopeFilter filter;
    QStringList expected;
  };
  forEachCase<Case>(
      {{{}, {"r2", "r3", "r1", "r4", "r5", "r6"}},
       {{.tenantId = "t1"}, {"r2", "r3", "r1", "r4"}},
       {{.tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"}, {"r2", "r1"}},
       {{.branchId = "b2"}, {"r2", "r4"}},
       {{.deviceId = "d2"}, {"r4"}},
       {{.storeId = "s2"}, {}}},
      [&](const Case& c) {
        QStringList synced;
        for (const auto& record : repository.listSyncedSyncTasks(c.filter)) {
          synced << record.syncReceiptId;
        }
        QStringList resolved;
        for (const auto& record : repository.listResolvedSyncTasks(c.filter)) {
          resolved << record.resolutionId;
        }
        EXPECT_EQ(synced, c.expected);
        EXPECT_EQ(resolved, c.expected);
      });
}

TEST_F(SyncFinalisation, OneUnreadableArchiveRowFailsTheWholeListing) {
  const SyncTask task = makeTask("t1");
  store.archiveSyncedSyncTask({.syncReceiptId = "rcpt-1",
                               .taskId = "t1",
                               .entityType = "customer",
                               .entityId = "c-1",
                               .payloadJson = "{}",
                               .createdAt = task.createdAt(),
                               .syncedAt = kSyncedAt});
  store.archiveResolvedSyncTask(resolvedRecordOf(task, "res-1"));
  struct Case {
    std::string table;
    std::string change;
  };
  // The values are well-formed SQL that cannot be read back: names in the wrong case or unknown,
  // dates that do not parse and text in number columns. Enum names are therefore matched by exact
  // case.
  forEachCase<Case>({{"synced_sync_tasks", "operation = 'Update'"},
                     {"synced_sync_tasks", "synced_at = 'later'"},
                     {"synced_sync_tasks", "sequence_number = 'first'"},
                     {"synced_sync_tasks", "review_adopted_at = 'x'"},
                     {"resolved_sync_tasks", "state = 'Failed'"},
                     {"resolved_sync_tasks", "state = 'unknown'"},
                     {"resolved_sync_tasks", "resolved_at = 'x'"},
                     {"resolved_sync_tasks", "next_attempt_at = 'x'"},
                     {"resolved_sync_tasks", "retry_count = 'x'"}},
                    [&](const Case& c) {
                      // Each change is undone with the transaction it was made in.
                      EXPECT_THROW(store.runInImmediateTransaction([&] {
                        exec("UPDATE " + c.table + " SET " + c.change);
                        if (c.table == "synced_sync_tasks") {
                          // The inner check absorbs the FormatError, so the outer one sees only
                          // the StateError thrown on purpose below. If the listing did not throw,
                          // the inner check would record the failure and the change would still be
                          // rolled back.
                          EXPECT_THROW(repository.listSyncedSyncTasks(), FormatError);
                        } else {
                          EXPECT_THROW(repository.listResolvedSyncTasks(), FormatError);
                        }
                        throw StateError("undo the change");
                      }),
                                   StateError);
                    });
}

}  // namespace
}  // namespace velmorant
