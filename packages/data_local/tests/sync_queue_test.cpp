/*
 * Tests the queue of sync tasks by driving a store and the repository over it, then checking both
 * the tasks they read back and the raw text in the sync_tasks table. Most rows enter through
 * enqueue; rows that the writer would not produce are put in by plain SQL, so that the reader's
 * defaults and refusals can be seen. The tests go on to cover counts, ordering, scope filters,
 * retry timing, sequence numbers, cloud id backfill and removal. Rows carry ascending sequence
 * numbers where a test compares whole lists, because listings come back in that order.
 */
#include "core_domain/errors.h"
#include "core_domain/identity/local_cloud_identity_mapping.h"
#include "core_domain/sync/resolved_sync_task_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/store/record_rows.h"
#include "store_test_support.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::makeTask;
using testing::stateErrorOf;
using testing::taskFields;
using testing::TextRow;

using Text = std::optional<std::string>;

// Looks at the same queue from two sides: onlyTask goes through the repository and its parsing,
// while rowOf reads the columns as they are stored. Checking only the first would let a writer and
// a reader that make the same mistake cancel each other out.
class SyncQueue : public testing::SyncStoreFixture {
 protected:
  // Returns the named columns as text in the order asked for, with NULL as an absent value, and an
  // empty row when the id is not in the table. The column list becomes part of the SQL, since a
  // placeholder can stand for a value but not for a column name.
  TextRow rowOf(const std::string& id, const std::string& columns) {
    SQLite::Statement query(store.connection(),
                            "SELECT " + columns + " FROM sync_tasks WHERE id = ?1");
    query.bind(1, id);
    TextRow row;
    if (!query.executeStep()) return row;
    for (int i = 0; i < query.getColumnCount(); ++i) {
      const SQLite::Column column = query.getColumn(i);
      row.push_back(column.isNull() ? Text() : Text(column.getString()));
    }
    return row;
  }
  // The size check does not stop the test, so at(0) matters: on an empty queue it throws and ends
  // the test instead of reading past the end. With several tasks the check fails but the first one
  // is still returned.
  SyncTask onlyTask() {
    const auto tasks = repository.listSyncTasks();
    EXPECT_EQ(tasks.size(), 1u);
    return tasks.at(0);
  }
  // A row as an earlier release could leave it: only the columns it had.
  void insertBareRow(const std::string& id) {
    SQLite::Statement insert(
        store.connection(),
        "INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json, tenant_id,"
        " store_id, branch_id, device_id, retry_count, requires_manager_review, state, created_at)"
        " VALUES (?1, 'customer', 'c-9', 'create', '{}', 't1', 's1', 'b1', 'd1', 2, 0,"
        " 'pending', '2026-03-01T09:00:00.000Z')");
    insert.bind(1, id);
    insert.exec();
  }
};

// The fields differ from one another where they could be mixed up, so a column bound in the wrong
// position breaks the round trip. The task is compared first as an object, then as stored text.
TEST_F(SyncQueue, EnqueueWritesEveryColumnAndReadsTheSameTaskBack) {
  SyncTask::Fields fields = taskFields("t-full");
  fields.operation = SyncOperation::delete_;
  fields.cloudRecordId = "cloud-rec";
  fields.cloudTenantId = "ct";
  fields.cloudStoreId = "cs";
  fields.cloudBranchId = "cb";
  fields.cloudDeviceId = "cd";
  // The last two arguments are milliseconds and microseconds. They are stored as the six digits
  // .123456, while an instant on a whole millisecond is stored with three, such as .250 for
  // created_at below.
  fields.createdAtLocal = UtcDateTime::fromUtcFields(2026, 3, 1, 9, 0, 0, 123, 456);
  fields.conflictStatus = SyncConflictStatus::needsReview;
  fields.sequenceNumber = 42;
  fields.retryCount = 3;
  fields.state = SyncState::failed;
  fields.lastError = "HTTP 502";
  fields.nextAttemptAt = UtcDateTime::fromUtcFields(2026, 3, 1, 10, 0, 30);
  fields.requiresManagerReview = true;
  // The time parts left out count as zero, so this is stored as 2026-03-02T00:00:00.000Z.
  fields.reviewAdoptedAt = UtcDateTime::fromUtcFields(2026, 3, 2);
  fields.reviewAdoptedByUserId = "u-7";
  fields.reviewAdoptedByRole = "manager";
  const SyncTask task(fields);
  store.enqueue(task);

  EXPECT_EQ(onlyTask(), task);
  // The raw text is pinned because other rows and queries depend on it: delete_ is stored as
  // "delete", without the underscore its C++ name needs, and the review flag as 1.
  EXPECT_EQ(rowOf("t-full",
                  "operation, local_record_id, local_tenant_id, created_by_device_id,"
                  " created_at_local, conflict_status, requires_manager_review, state, created_at,"
                  " next_attempt_at, review_adopted_at"),
            (TextRow{"delete", "rec-t-full", "t1", "d1", "2026-03-01T09:00:00.123456Z",
                     "needsReview", "1", "failed", "2026-03-01T09:00:00.250Z",
                     "2026-03-01T10:00:30.000Z", "2026-03-02T00:00:00.000Z"}));
}

// The counts must read odd stored values just as the task reader does. Otherwise a total could
// disagree with the list of tasks behind it.
TEST_F(SyncQueue, StateCountsAreWhatTheWholeTasksOfTheScopeCount) {
  // Rows as any release or hand edit may leave them: states in any case or
  // unknown, review flags that are not an integer 1, adopted or not, and
  // rows of other terminals and shops.
  struct Row {
    const char* state;
    // Spliced into the statement rather than bound, so that each row can give the flag as an
    // integer, a real or a text.
    const char* review;  // SQL literal
    const char* adoptedAt;
    const char* tenant;
    const char* branch;  // nullptr: NULL
  };
  const std::vector<Row> rows = {
      {"pending", "0", nullptr, "t1", "b1"},
      {"syncing", "1", nullptr, "t1", "b1"},
      {"failed", "1", "2026-03-02T00:00:00.000Z", "t1", nullptr},
      {"FAILED", "'1'", nullptr, "t1", "b1"},
      {"conflict", "1.0", nullptr, "t1", "b1"},
      {"synced", "'1x'", nullptr, "t1", "b1"},
      {"whatever", "2", nullptr, "t1", "b1"},
      {"failed", "1", nullptr, "t1", "b2"},
      {"pending", "1", nullptr, "t2", "b1"},
  };
  // Numbers the ids from task-0 in the order of the rows, so a failure can be traced back to its
  // row above.
  int n = 0;
  for (const Row& row : rows) {
    SQLite::Statement insert(
        store.connection(),
        std::string("INSERT INTO sync_tasks (id, entity_type, entity_id, operation, payload_json,"
                    " tenant_id, store_id, branch_id, device_id, requires_manager_review,"
                    " review_adopted_at, state, created_at) VALUES (?1, 'customer', 'c-1',"
                    " 'create', '{}', ?2, 's1', ?3, 'd1', ") +
            row.review + ", ?4, ?5, '2026-03-01T09:00:00.000Z')");
    insert.bind(1, "task-" + std::to_string(n++));
    insert.bind(2, row.tenant);
    // The one-argument bind stores NULL. A null char pointer is therefore never handed to the text
    // overload.
    row.branch != nullptr ? insert.bind(3, row.branch) : insert.bind(3);
    row.adoptedAt != nullptr ? insert.bind(4, row.adoptedAt) : insert.bind(4);
    insert.bind(5, row.state);
    insert.exec();
  }
  // The slow reference: it loads the tasks of the scope and counts them one by one. Conflict and
  // synced tasks add to neither queued nor failed, yet can still need review, and awaitingAdoption
  // is the part of reviewRequired without an adoption time.
  const auto counted = [&](const SyncScopeFilter& scope) {
    SyncQueueStateCounts counts;
    for (const SyncTask& task : store.getAllSyncTasks(scope)) {
      if (task.state() == SyncState::pending || task.state() == SyncState::syncing) {
        ++counts.queued;
      }
      if (task.state() == SyncState::failed) ++counts.failed;
      if (task.requiresManagerReview()) {
        ++counts.reviewRequired;
        if (!task.reviewAdoptedAt()) ++counts.awaitingAdoption;
      }
    }
    return counts;
  };
  // Widest scope to narrowest. For tenant t1 the b2 row counts and the t2 row does not: 3 queued,
  // 3 failed, 5 for review, 4 awaiting adoption. The single terminal also drops the b2 row but
  // keeps the one with a NULL branch, giving 3, 2, 4 and 3.
  for (const SyncScopeFilter& scope :
       {SyncScopeFilter{}, SyncScopeFilter{.tenantId = QStringLiteral("t1")},
        SyncScopeFilter{.tenantId = QStringLiteral("t1"), .storeId = QStringLiteral("s1"),
                        .branchId = QStringLiteral("b1"), .deviceId = QStringLiteral("d1")}}) {
    EXPECT_EQ(store.countSyncTaskStates(scope), counted(scope));
  }
  // The whole queue, worked out by hand: "FAILED" is a failure, an unknown
  // state reads as pending; the text '1' and the real 1.0 are stored as the
  // integer 1.
  EXPECT_EQ(store.countSyncTaskStates(),
            (SyncQueueStateCounts{.queued = 4, .failed = 3, .reviewRequired = 6,
                                  .awaitingAdoption = 5}));
}

// Only created_by_device_id falls back to the local device. device_id itself stays NULL, so the
// row still shows that the task came without one.
TEST_F(SyncQueue, WriterTakesTheLocalDeviceAsCreatingDeviceWhenTheTaskHasNoDevice) {
  SyncTask::Fields fields = taskFields("t-local");
  fields.deviceId.reset();
  fields.localDeviceId = "local-dev";
  store.enqueue(SyncTask(fields));
  EXPECT_EQ(rowOf("t-local", "device_id, local_device_id, created_by_device_id"),
            (TextRow{std::nullopt, "local-dev", "local-dev"}));
}

// The first write wins. The second task shares only the id and differs in type, payload, tenant,
// key, sequence number, state and time, so even a partial overwrite would show up in the
// comparison with the first.
TEST_F(SyncQueue, EnqueueOfAnExistingIdLeavesTheRowUnchanged) {
  const SyncTask first = makeTask("t1");
  store.enqueue(first);
  SyncTask::Fields other = taskFields("t1");
  other.entityType = "product";
  other.entityId = "p-2";
  other.operation = SyncOperation::create;
  other.payloadJson = "{}";
  other.tenantId = "t9";
  other.idempotencyKey = "other-key";
  other.sequenceNumber = 99;
  other.state = SyncState::failed;
  other.createdAt = UtcDateTime::fromUtcFields(2030, 1, 1);
  // Also inside the caller's transaction: no error, nothing written.
  store.runInImmediateTransaction([&] { store.enqueue(SyncTask(other)); });
  EXPECT_EQ(count("sync_tasks"), 1);
  EXPECT_EQ(onlyTask(), first);
}

// An update never inserts: for an id that is not queued it neither throws nor adds a row, which
// the count of 1 at the end confirms.
TEST_F(SyncQueue, UpdateTaskRewritesTheRowAndIgnoresAMissingOne) {
  const SyncTask task = makeTask("t1");
  store.enqueue(task);
  const SyncTask failed = task.copyWith({.retryCount = 1,
                                         .state = SyncState::failed,
                                         .lastError = std::optional<QString>("timeout"),
                                         .nextAttemptAt = std::optional<UtcDateTime>(
                                             UtcDateTime::fromUtcFields(2026, 3, 1, 9, 0, 15))});
  store.updateTask(failed);
  EXPECT_EQ(onlyTask(), failed);

  store.updateTask(makeTask("missing"));
  EXPECT_EQ(count("sync_tasks"), 1);
}

// Reading fills the gaps from the older columns, and writing the task back makes those values
// permanent. The local ids come from tenant, store, branch and device, the local record id from
// entity_id, and the local creation time from created_at.
TEST_F(SyncQueue, NullColumnsReadWithTheirDefaultsAndAreWrittenBackFilled) {
  insertBareRow("r1");
  // Three loose spellings at once: the flag 2 reads as false because only 1 means true, "SYNC-ING"
  // reads as syncing, and "needs_review" as needsReview. The write-back below replaces them with 0
  // and the exact names.
  exec(
      "UPDATE sync_tasks SET requires_manager_review = 2, state = 'SYNC-ING',"
      " conflict_status = 'needs_review' WHERE id = 'r1'");
  const SyncTask task = onlyTask();
  EXPECT_EQ(task.localRecordId(), "c-9");
  EXPECT_EQ(task.localTenantId(), "t1");
  EXPECT_EQ(task.localStoreId(), "s1");
  EXPECT_EQ(task.localBranchId(), "b1");
  EXPECT_EQ(task.localDeviceId(), "d1");
  EXPECT_EQ(task.createdByDeviceId(), "d1");
  EXPECT_EQ(task.createdAtLocal(), task.createdAt());
  EXPECT_FALSE(task.requiresManagerReview());
  EXPECT_EQ(task.state(), SyncState::syncing);
  EXPECT_EQ(task.conflictStatus(), SyncConflictStatus::needsReview);
  EXPECT_EQ(task.retryCount(), 2);
  // A missing sequence number has no default. It stays absent when read and NULL when written
  // back, so the task keeps its place before the numbered ones.
  EXPECT_FALSE(task.sequenceNumber().has_value());

  store.updateTask(task);
  EXPECT_EQ(rowOf("r1",
                  "local_record_id, local_tenant_id, local_store_id, local_branch_id,"
                  " local_device_id, created_by_device_id, created_at_local, state,"
                  " conflict_status, requires_manager_review, sequence_number"),
            (TextRow{"c-9", "t1", "s1", "b1", "d1", "d1", "2026-03-01T09:00:00.000Z", "syncing",
                     "needsReview", "0", std::nullopt}));

  // Any stored number is taken as an integer.
  exec("UPDATE sync_tasks SET retry_count = 2.75, sequence_number = 4.5 WHERE id = 'r1'");
  // The fraction is cut off, not rounded: 2.75 gives 2, where rounding would give 3.
  EXPECT_EQ(onlyTask().retryCount(), 2);
  EXPECT_EQ(onlyTask().sequenceNumber(), 4);
}

// A bad row is neither skipped nor repaired: the listing throws, and the good row beside it is not
// returned either. Each case spoils one column. Unlike the state, the operation must match
// exactly, so "Create" with a capital is refused.
TEST_F(SyncQueue, OneUnreadableRowFailsTheWholeListing) {
  struct Case {
    std::string change;
  };
  forEachCase<Case>({{"operation = 'Create'"},
                     {"operation = 'remove'"},
                     {"created_at = 'yesterday'"},
                     {"created_at_local = '2026-13-45'"},
                     {"next_attempt_at = 'soon'"},
                     {"review_adopted_at = 'x'"},
                     {"retry_count = 'many'"},
                     {"sequence_number = 'first'"},
                     {"payload_json = x'7b7d'"},
                     {"tenant_id = x'00'"}},
                    [&](const Case& c) {
                      // The cases share one store, so the rows of the case before must go first;
                      // otherwise its bad row would still be there and could cause the failure on
                      // its own.
                      exec("DELETE FROM sync_tasks");
                      store.enqueue(makeTask("good"));
                      insertBareRow("bad");
                      exec("UPDATE sync_tasks SET " + c.change + " WHERE id = 'bad'");
                      EXPECT_THROW(repository.listSyncTasks(), FormatError);
                      // The bare row is pending and not under review, so it is a candidate for
                      // retry as well, and the retry query has to parse it.
                      EXPECT_THROW(store.getRetryableTasks(), FormatError);
                    });
}

// The times are chosen to contradict the sequence numbers: "none" is created last, at 9:59, yet
// comes first, and "seq2" is created first, at 9:00, yet comes last. Time decides only between the
// two tasks numbered 1.
TEST_F(SyncQueue, QueueOrderIsSequenceNumberWithAbsentFirstThenCreationText) {
  const auto add = [&](const QString& id, std::optional<std::int64_t> sequence, int minute) {
    SyncTask::Fields fields = taskFields(id);
    fields.sequenceNumber = sequence;
    fields.createdAt = UtcDateTime::fromUtcFields(2026, 3, 1, 9, minute);
    store.enqueue(SyncTask(fields));
  };
  add("seq2", 2, 0);
  // Added before the earlier task of the same number, so that insertion order alone would give the
  // wrong result.
  add("seq1-late", 1, 30);
  add("seq1-early", 1, 10);
  add("none", std::nullopt, 59);
  EXPECT_EQ(idsOf(repository.listSyncTasks()),
            (QStringList{"none", "seq1-early", "seq1-late", "seq2"}));
}

// Six tasks for one record that differ only in id, scope and sequence number. With a NULL branch
// in b, a NULL device in c and a NULL tenant in f, each filter shows whether it lets NULL through
// or demands a value.
class SyncQueueScopes : public SyncQueue {
 protected:
  void SetUp() override {
    struct Row {
      QString id;
      std::optional<QString> tenant, branch, device;
    };
    int sequence = 0;
    for (const Row& row : std::vector<Row>{{"a", "t1", "b1", "d1"},
                                           {"b", "t1", std::nullopt, "d1"},
                                           {"c", "t1", "b1", std::nullopt},
                                           {"d", "t1", "b2", "d2"},
                                           {"e", "t2", "b1", "d1"},
                                           {"f", std::nullopt, "b1", "d1"}}) {
      SyncTask::Fields fields = taskFields(row.id);
      fields.entityId = "rec-1";
      fields.tenantId = row.tenant;
      fields.branchId = row.branch;
      fields.deviceId = row.device;
      // Rising numbers fix the listing order as a to f, so the expected lists can be compared in
      // order.
      fields.sequenceNumber = ++sequence;
      store.enqueue(SyncTask(fields));
    }
  }
};

// A NULL branch or device matches whatever the filter asks for: device d2 finds d, but also c,
// which has no device. The tenant gets no such leeway, so f is absent from the lists of both t1
// and t2.
TEST_F(SyncQueueScopes, QueueListingLetsNullBranchAndDevicePass) {
  struct Case {
    SyncScopeFilter filter;
    QStringList expected;
  };
  forEachCase<Case>(
      {{{}, {"a", "b", "c", "d", "e", "f"}},
       {{.tenantId = "t1"}, {"a", "b", "c", "d"}},
       {{.tenantId = "t1", .storeId = "s1", .branchId = "b1"}, {"a", "b", "c"}},
       {{.tenantId = "t1", .storeId = "s1", .branchId = "b1", .deviceId = "d1"}, {"a", "b", "c"}},
       {{.deviceId = "d2"}, {"c", "d"}},
       {{.branchId = "b2"}, {"b", "d"}},
       {{.tenantId = "t2"}, {"e"}},
       {{.storeId = "s2"}, {}}},
      [&](const Case& c) {
        EXPECT_EQ(idsOf(repository.listSyncTasks(c.filter)), c.expected);
        // The tasks are all due, so the retry query must select the same ones as the listing; a
        // difference here would mean that the two treat scope differently.
        EXPECT_EQ(idsOf(store.getRetryableTasks(c.filter)), c.expected);
      });
}

// Stricter than the queue listing about the branch: asking for b1 gives a and c, whereas the queue
// listing for the same scope also gives b, whose branch is NULL. The device stays lenient, so c
// passes a filter for d1.
TEST_F(SyncQueueScopes, EntityListingNeedsTheBranchItselfButLetsNullDevicePass) {
  struct Case {
    SyncEntityFilter filter;
    QStringList expected;
  };
  // A branch or device left out is passed on as absent and puts no condition on that column, so
  // tenant t1 alone finds a to d across both branches.
  const auto entity = [](QString tenant, std::optional<QString> branch = std::nullopt,
                         std::optional<QString> device = std::nullopt) {
    return SyncEntityFilter{.entityType = "customer",
                            .entityId = "rec-1",
                            .tenantId = tenant,
                            .storeId = "s1",
                            .branchId = branch,
                            .deviceId = device};
  };
  SyncEntityFilter otherRecord = entity("t1");
  otherRecord.entityId = "rec-2";
  SyncEntityFilter otherType = entity("t1");
  otherType.entityType = "product";
  forEachCase<Case>({{entity("t1"), {"a", "b", "c", "d"}},
                     {entity("t1", "b1"), {"a", "c"}},
                     {entity("t1", std::nullopt, "d1"), {"a", "b", "c"}},
                     {entity("t1", "b1", "d1"), {"a", "c"}},
                     {entity("t2"), {"e"}},
                     {entity(""), {}},
                     {otherRecord, {}},
                     {otherType, {}}},
                    [&](const Case& c) {
                      EXPECT_EQ(idsOf(store.getLiveSyncTasksForEntity(c.filter)), c.expected);
                    });
}

// Every change of an editable record asks for the record's queued tasks:
// SQLite finds them by the record's id, not by walking every task of the
// scope, which would make each save slower as the queue grows.
TEST_F(SyncQueueScopes, AnEntitysTasksAreSoughtByItsIdHoweverTheScopeIsGiven) {
  // The second filter leaves branch and device unset. Conditions that may be absent must not push
  // SQLite into another plan, so both cases expect the same one.
  forEachCase<SyncEntityFilter>(
      {{.entityType = "customer",
        .entityId = "rec-1",
        .tenantId = "t1",
        .storeId = "s1",
        .branchId = "b1",
        .deviceId = "d1"},
       {.entityType = "customer", .entityId = "rec-1", .tenantId = "t1", .storeId = "s1"}},
      [&](const SyncEntityFilter& filter) {
        // Captures the SQL the store really prepares, so the plan checked is that of the live
        // query and not of a copy kept in the test. Exactly one statement is expected, as only the
        // first text is explained.
        const std::vector<std::string> texts = testing::preparedSql(
            store.connection(), [&] { store.getLiveSyncTasksForEntity(filter); });
        ASSERT_EQ(texts.size(), 1u);
        SQLite::Statement plan(store.connection(), "EXPLAIN QUERY PLAN " + texts.front());
        // The values go in one after another, so this chain has to follow the order of the query's
        // parameters. If the query gains or moves a parameter, change it here too.
        RecordRowBinder(plan)
            .text(filter.entityType)
            .text(filter.entityId)
            .text(filter.tenantId)
            .text(filter.storeId)
            .text(filter.branchId)
            .text(filter.deviceId);
        std::vector<std::string> details;
        while (plan.executeStep()) details.push_back(plan.getColumn("detail").getString());
        ASSERT_FALSE(details.empty());
        // Compares SQLite's own wording and the index name, so renaming the index breaks this
        // test. A walk over the table would be reported as SCAN instead of SEARCH.
        EXPECT_EQ(details.front(),
                  "SEARCH sync_tasks USING INDEX idx_sync_tasks_entity (entity_id=?)");
      });
}

// The retry time holds back only failed tasks, and a task is due once its time is equal to or
// before now. The pending task with a time 60 seconds ahead is therefore returned, while a task
// under review is left out whatever its state.
TEST_F(SyncQueue, RetryableTasksAreJudgedAgainstOneInstant) {
  testing::FixedClock clock(QStringLiteral("2026-03-01T12:00:00.000Z"));
  const UtcDateTime now = clock.now();
  struct Row {
    QString id;
    SyncState state;
    std::optional<UtcDateTime> nextAttemptAt;
    bool review;
  };
  int sequence = 0;
  for (const Row& row :
       std::vector<Row>{{"pending", SyncState::pending, std::nullopt, false},
                        {"syncing", SyncState::syncing, std::nullopt, false},
                        {"failed-no-time", SyncState::failed, std::nullopt, false},
                        {"failed-now", SyncState::failed, now, false},
                        {"failed-past", SyncState::failed, now.addMicroseconds(-1), false},
                        {"failed-1us-later", SyncState::failed, now.addMicroseconds(1), false},
                        {"pending-review", SyncState::pending, std::nullopt, true},
                        {"failed-review", SyncState::failed, std::nullopt, true},
                        {"conflict", SyncState::conflict, std::nullopt, false},
                        {"synced", SyncState::synced, std::nullopt, false},
                        {"pending-future-time", SyncState::pending, now.addSeconds(60), false}}) {
    SyncTask::Fields fields = taskFields(row.id);
    fields.state = row.state;
    fields.nextAttemptAt = row.nextAttemptAt;
    fields.requiresManagerReview = row.review;
    fields.sequenceNumber = ++sequence;
    store.enqueue(SyncTask(fields));
  }
  EXPECT_EQ(idsOf(store.getRetryableTasks({.tenantId = "t1"})),
            (QStringList{"pending", "syncing", "failed-no-time", "failed-now", "failed-past",
                         "pending-future-time"}));
  // Now equals the retry time of failed-1us-later exactly, which shows that the limit is inclusive
  // and that the store asks the clock anew on each call.
  clock.advanceMicroseconds(1);
  EXPECT_TRUE(idsOf(store.getRetryableTasks()).contains("failed-1us-later"));
}

// The next number is one above the highest in use, wherever that task now lives. If finished tasks
// were not counted, their numbers would be given out again and the queue order would no longer be
// reliable.
TEST_F(SyncQueue, SequenceNumbersContinueAcrossTheQueueAndBothArchives) {
  EXPECT_EQ(store.nextSyncSequenceNumber(), 1);

  SyncTask::Fields unnumbered = taskFields("unnumbered");
  unnumbered.sequenceNumber.reset();
  store.enqueue(SyncTask(unnumbered));
  // The task without a number adds nothing to the maximum, so the answer is still 1.
  EXPECT_EQ(store.nextSyncSequenceNumber(), 1);

  SyncTask::Fields seventh = taskFields("seventh");
  seventh.sequenceNumber = 7;
  store.enqueue(SyncTask(seventh));
  // Not reserved: asking twice gives the same number.
  EXPECT_EQ(store.nextSyncSequenceNumber(), 8);
  EXPECT_EQ(store.nextSyncSequenceNumber(), 8);

  // Finalizing takes the task out of the queue, so its 7 is now known only from the resolved
  // record. The next number must stay 8 and not drop back to 1.
  store.finalizeResolvedSyncTask(ResolvedSyncTaskRecord{.resolutionId = "res-7",
                                                        .taskId = "seventh",
                                                        .entityType = "customer",
                                                        .entityId = "rec-seventh",
                                                        .operation = SyncOperation::update,
                                                        .payloadJson = seventh.payloadJson,
                                                        .tenantId = "t1",
                                                        .storeId = "s1",
                                                        .branchId = "b1",
                                                        .deviceId = "d1",
                                                        .idempotencyKey = "idem-seventh",
                                                        .sequenceNumber = 7,
                                                        .createdAt = testing::kTaskCreatedAt,
                                                        .resolvedAt = testing::kTaskCreatedAt,
                                                        .resolutionReason = "superseded"});
  EXPECT_EQ(idsOf(repository.listSyncTasks()), QStringList{"unnumbered"});
  EXPECT_EQ(store.nextSyncSequenceNumber(), 8);

  // Written by SQL straight into the other archive. Its times are not dates, which does no harm
  // here because only the sequence number is looked at: 11 leads to 12.
  exec(
      "INSERT INTO synced_sync_tasks (sync_receipt_id, task_id, entity_type, entity_id,"
      " operation, payload_json, sequence_number, retry_count, created_at, synced_at)"
      " VALUES ('rcpt', 'x', 'sale', 's', 'create', '{}', 11, 0, 'c', 's')");
  EXPECT_EQ(store.nextSyncSequenceNumber(), 12);
}

// Of the six tasks, four change: plain, by-local-id, stale and failed. The linked one already
// holds the right ids and is not counted, and other-device is outside the mapped scope.
TEST_F(SyncQueue, BackfillSetsTheCloudIdsOfTheMappedScopeOnly) {
  const LocalCloudIdentityMapping mapping{.id = "map-1",
                                          .localTenantId = "t1",
                                          .localStoreId = "s1",
                                          .localBranchId = "b1",
                                          .localDeviceId = "d1",
                                          .cloudTenantId = "ct",
                                          .cloudStoreId = "cs",
                                          .cloudBranchId = "cb",
                                          .cloudDeviceId = "cd"};
  const auto withCloud = [](SyncTask::Fields fields, QString branch) {
    fields.cloudTenantId = "ct";
    fields.cloudStoreId = "cs";
    fields.cloudBranchId = branch;
    fields.cloudDeviceId = "cd";
    return fields;
  };
  SyncTask::Fields plain = taskFields("plain");
  SyncTask::Fields byLocalId = taskFields("by-local-id");
  // Its tenant differs from the mapping but its local tenant is t1, so the match has to take the
  // local id into account.
  byLocalId.tenantId = "other-tenant";
  byLocalId.localTenantId = "t1";
  SyncTask::Fields linked = withCloud(taskFields("linked"), "cb");
  SyncTask::Fields stale = withCloud(taskFields("stale"), "old-branch");
  SyncTask::Fields otherDevice = taskFields("other-device");
  otherDevice.deviceId = "d2";
  SyncTask::Fields failed = taskFields("failed");
  failed.state = SyncState::failed;
  failed.retryCount = 3;
  failed.lastError = "HTTP 500";
  failed.nextAttemptAt = UtcDateTime::fromUtcFields(2026, 3, 1, 9, 5);
  failed.cloudRecordId = "cloud-rec";
  failed.sequenceNumber = 5;
  for (const auto& fields : {plain, byLocalId, linked, stale, otherDevice, failed}) {
    store.enqueue(SyncTask(fields));
  }
  const std::vector<SyncTask> before = repository.listSyncTasks();

  // A mapping without every cloud id changes nothing.
  LocalCloudIdentityMapping partial = mapping;
  partial.cloudBranchId.reset();
  EXPECT_EQ(repository.backfillCloudSyncMetadata(partial), 0);
  EXPECT_EQ(repository.listSyncTasks(), before);

  EXPECT_EQ(repository.backfillCloudSyncMetadata(mapping), 4);
  for (const SyncTask& task : before) {
    SCOPED_TRACE(task.id().toStdString());
    const bool mapped = task.id() != "other-device";
    // The expected task is the old one with only four cloud ids replaced, so the comparison also
    // proves that state, retry count, last error, retry time and cloud record id survive the
    // backfill.
    const SyncTask expected = mapped
                                  ? task.copyWith({.cloudTenantId = std::optional<QString>("ct"),
                                                   .cloudStoreId = std::optional<QString>("cs"),
                                                   .cloudBranchId = std::optional<QString>("cb"),
                                                   .cloudDeviceId = std::optional<QString>("cd")})
                                  : task;
    // The lookup uses the task's own tenant, as by-local-id is stored under another one. It yields
    // a single task because each has its own entity id.
    const auto after = store.getLiveSyncTasksForEntity({.entityType = "customer",
                                                        .entityId = task.entityId(),
                                                        .tenantId = *task.tenantId(),
                                                        .storeId = "s1"});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front(), expected);
  }
  // A second run finds nothing left to change, so repeating the backfill is harmless and the
  // result counts real changes only.
  EXPECT_EQ(store.backfillCloudSyncMetadata(mapping), 0);
}

// Deleting a queued task needs the scope opened by runWithGuardedDelete; a transaction alone is
// not enough. The refused attempts leave the row in place, and the depth is back at 0 once the
// scope ends.
TEST_F(SyncQueue, RemovalIsRefusedOutsideTheGuardedDelete) {
  store.enqueue(makeTask("t1"));
  EXPECT_EQ(stateErrorOf([&] { store.removeTask("t1"); }),
            "Bad state: Pending sync task t1 cannot be deleted outside a guarded finalization "
            "delete receipt scope.");
  // Also inside an ordinary transaction.
  EXPECT_THROW(store.runInImmediateTransaction([&] { store.removeTask("t1"); }), StateError);
  EXPECT_EQ(count("sync_tasks"), 1);

  store.runWithGuardedDelete([&] { store.removeTask("t1"); });
  EXPECT_EQ(store.guardedDeleteDepth(), 0);
  EXPECT_EQ(count("sync_tasks"), 0);
}

// The lookup goes by id alone: t2 is found despite its other tenant, missing branch and conflict
// state. An unknown id and a removed task both give an empty result, not an error.
TEST_F(SyncQueue, LiveTaskIsReadByItsIdUntilItLeavesTheQueue) {
  SyncTask::Fields other = taskFields("t2");
  other.tenantId = QStringLiteral("t9");
  other.branchId = std::nullopt;
  other.state = SyncState::conflict;
  store.enqueue(makeTask("t1"));
  store.enqueue(SyncTask(other));

  EXPECT_EQ(store.getLiveSyncTask("t1"), makeTask("t1"));
  EXPECT_EQ(store.getLiveSyncTask("t2"), SyncTask(other));
  EXPECT_EQ(store.getLiveSyncTask("t3"), std::nullopt);
  store.runWithGuardedDelete([&] { store.removeTask("t1"); });
  EXPECT_EQ(store.getLiveSyncTask("t1"), std::nullopt);
}

// After dispose, reads and writes alike throw StateError. The repository call fails in the same
// way because it goes through this store.
TEST_F(SyncQueue, DisposedStoreRefusesQueueOperations) {
  store.dispose();
  EXPECT_THROW(store.enqueue(makeTask("t1")), StateError);
  EXPECT_THROW(repository.listSyncTasks(), StateError);
  EXPECT_THROW(store.nextSyncSequenceNumber(), StateError);
  EXPECT_THROW(store.getLiveSyncTask("t1"), StateError);
}

}  // namespace
}  // namespace velmorant
