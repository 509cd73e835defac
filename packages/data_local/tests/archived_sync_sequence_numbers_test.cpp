/*
 * Checks how sequence numbers are read back from the two archives of finished sync tasks, as plain
 * numbers and as runs of consecutive ones. The first fixture archives tasks through the store and
 * compares the reads with expected lists. The second also writes rows by SQL and compares the run
 * table kept by triggers with runs computed from the plain number read, which serves as the
 * reference. Further tests cover rollback, rows changed behind the triggers, and rebuilding the
 * run table when a store file is opened again.
 */
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "data_local/sync/archived_sequence_run_table.h"
#include "store_test_support.h"
#include "support/table_cases.h"
#include "sync_test_support.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::makeTask;
using testing::resolvedRecordFromTask;
using testing::taskFields;

using Numbers = std::vector<std::int64_t>;

// Archives tasks directly, without queueing them first, so a test controls exactly which numbers
// each archive holds.
class ArchivedSequenceNumbers : public testing::SyncStoreFixture {
 protected:
  SyncTask numberedTask(const QString& id, std::optional<std::int64_t> number,
                        const QString& tenant = QStringLiteral("t1")) {
    // Only the number and tenant differ from the default fields, so tests vary nothing else by
    // accident.
    SyncTask::Fields fields = taskFields(id);
    fields.sequenceNumber = number;
    fields.tenantId = tenant;
    return SyncTask(fields);
  }
  // The receipt id is derived from the task id, so each call within a test needs its own id, even
  // when the number repeats.
  void archiveSynced(const QString& id, std::optional<std::int64_t> number,
                     const QString& tenant = QStringLiteral("t1")) {
    const SyncTask task = numberedTask(id, number, tenant);
    store.archiveSyncedSyncTask(SyncedSyncTaskRecord{.syncReceiptId = QStringLiteral("rcpt-") + id,
                                                     .taskId = task.id(),
                                                     .entityType = task.entityType(),
                                                     .entityId = task.entityId(),
                                                     .operation = task.operation(),
                                                     .payloadJson = task.payloadJson(),
                                                     .tenantId = task.tenantId(),
                                                     .storeId = task.storeId(),
                                                     .branchId = task.branchId(),
                                                     .deviceId = task.deviceId(),
                                                     .idempotencyKey = task.idempotencyKey(),
                                                     .sequenceNumber = task.sequenceNumber(),
                                                     .createdAt = task.createdAt(),
                                                     .syncedAt = task.createdAt().addSeconds(5)});
  }
  void archiveResolved(const QString& id, std::optional<std::int64_t> number,
                       const QString& tenant = QStringLiteral("t1")) {
    const SyncTask task = numberedTask(id, number, tenant);
    store.archiveResolvedSyncTask(resolvedRecordFromTask(task, QStringLiteral("res-") + id,
                                                         task.createdAt().addSeconds(5),
                                                         QStringLiteral("superseded")));
  }
};

TEST_F(ArchivedSequenceNumbers, BothArchivesWithinTheRangeAscendingAndDistinct) {
  archiveSynced("a", 2);
  archiveSynced("b", 9);
  archiveSynced("c", 4);
  archiveResolved("d", 6);
  archiveResolved("e", 4);  // the same number in both archives reads once
  archiveResolved("f", std::nullopt);
  // Another shop's rows count too: numbers are handed out per store file.
  archiveSynced("g", 7, QStringLiteral("t-other"));
  // A queued task is not archived.
  store.enqueue(numberedTask("live", 5));

  struct Case {
    std::int64_t from;
    std::int64_t to;
    Numbers expected;
  };
  // Both bounds are inclusive: {4, 4} finds 4. {5, 5} stays empty although a queued task holds 5,
  // and the reversed range {9, 2} gives an empty result instead of an error. The 7 in {3, 8} comes
  // from the other tenant.
  forEachCase<Case>({{1, 100, {2, 4, 6, 7, 9}},
                     {3, 8, {4, 6, 7}},
                     {4, 4, {4}},
                     {5, 5, {}},
                     {2, 9, {2, 4, 6, 7, 9}},
                     {10, 20, {}},
                     {9, 2, {}},
                     {std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max(),
                      {2, 4, 6, 7, 9}}},
                    [&](const Case& c) {
                      EXPECT_EQ(store.getArchivedSyncSequenceNumbers(c.from, c.to), c.expected);
                      EXPECT_EQ(repository.listArchivedSyncSequenceNumbers(c.from, c.to),
                                c.expected);
                      // The expected runs are derived from the expected numbers: 4, 6, 7 becomes
                      // {4, 4}, {6, 7}.
                      EXPECT_EQ(repository.listArchivedSyncSequenceRuns(c.from, c.to),
                                sequenceNumberRunsOf(c.expected));
                    });
}

// Runs join consecutive numbers across both archives, whatever order the
// rows come in: without the index the archives are read in the order they
// were written.
TEST_F(ArchivedSequenceNumbers, RunsJoinConsecutiveNumbersOfBothArchivesInAnyOrder) {
  using Runs = std::vector<SequenceNumberRun>;
  for (std::int64_t number : {12, 3, 5, 4, 11, 20, 1, 13}) {
    archiveSynced(QStringLiteral("s%1").arg(number), number);
  }
  // These fill the gaps left by the first archive: 2 and 6 complete 1 to 6, and 14 extends 11 to
  // 13. Neither archive alone would give the expected runs.
  for (std::int64_t number : {6, 2, 14, 22, 21}) {
    archiveResolved(QStringLiteral("r%1").arg(number), number);
  }
  archiveSynced("again", 4);
  const Runs all{{1, 6}, {11, 14}, {20, 22}};
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 22), all);
  // Runs are clipped to the asked range: {1, 6} starts at 4 and {20, 22} ends at 21.
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(4, 21), (Runs{{4, 6}, {11, 14}, {20, 21}}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(7, 10), Runs{});

  exec("DROP INDEX idx_synced_sync_tasks_sequence");
  exec("DROP INDEX idx_resolved_sync_tasks_sequence");
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 22), all);
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(4, 21), (Runs{{4, 6}, {11, 14}, {20, 21}}));
}

TEST_F(ArchivedSequenceNumbers, NumbersStoredAsRealsReadAsWholeNumbersOnce) {
  archiveSynced("a", 6);
  archiveResolved("b", 7);
  // Written by hand: no store operation writes a fraction.
  exec("UPDATE resolved_sync_tasks SET sequence_number = 6.5 WHERE task_id = 'b'");
  // The 6.5 is cut to 6 and coincides with the whole 6 of the other archive, so one 6 remains. The
  // 7 is gone because the update overwrote it.
  EXPECT_EQ(store.getArchivedSyncSequenceNumbers(1, 10), (Numbers{6}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), sequenceNumberRunsOf({6}));
  // A text sorts above every number and is never one.
  archiveSynced("c", 8);
  // The appended letter keeps this a text: a column with integer affinity would turn a plain '9'
  // into the number 9.
  exec("UPDATE synced_sync_tasks SET sequence_number = '9' || 'x' WHERE task_id = 'c'");
  EXPECT_EQ(store.getArchivedSyncSequenceNumbers(1, 10), (Numbers{6}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), sequenceNumberRunsOf({6}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(6, 6), sequenceNumberRunsOf({6}));
}

TEST_F(ArchivedSequenceNumbers, TasksFinalisedFromTheQueueKeepTheirNumbersInTheArchive) {
  for (int n = 1; n <= 4; ++n) store.enqueue(numberedTask(QStringLiteral("t%1").arg(n), n));
  store.finalizeResolvedSyncTask(resolvedRecordFromTask(
      numberedTask("t2", 2), "res-t2", testing::kTaskCreatedAt, QStringLiteral("superseded")));
  // Only t2 was finalised; 1, 3 and 4 are still queued and must not show up.
  EXPECT_EQ(store.getArchivedSyncSequenceNumbers(1, 4), (Numbers{2}));
}

TEST_F(ArchivedSequenceNumbers, ReadIsRefusedOnceTheStoreIsDisposed) {
  store.dispose();
  EXPECT_THROW(store.getArchivedSyncSequenceNumbers(1, 2), StateError);
}

// The runs the archives' triggers keep, checked against the plain read of
// both archives after every kind of write that puts numbers into them or
// takes numbers out.
class KeptSequenceRuns : public ArchivedSequenceNumbers {
 protected:
  using Runs = std::vector<SequenceNumberRun>;
  // The ends of the 64-bit range matter because looking for a neighbour at number - 1 or number +
  // 1 would overflow there.
  static constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

  // A row of either archive with the given number (none for nullopt).
  void put(bool resolved, const std::string& key, std::optional<std::int64_t> number) {
    // The key serves as row id, task id and entity id at once, so it must be unique within an
    // archive.
    SQLite::Statement insert(
        store.connection(),
        resolved ? "INSERT INTO resolved_sync_tasks (resolution_id, task_id, entity_type, "
                   "entity_id, operation, payload_json, tenant_id, sequence_number, retry_count, "
                   "state, created_at, resolved_at, resolution_reason) VALUES (?1, ?1, 'product', "
                   "?1, 'update', '{}', ?3, ?2, 0, 'pending', 'c', 'r', 'superseded')"
                 : "INSERT INTO synced_sync_tasks (sync_receipt_id, task_id, entity_type, "
                   "entity_id, operation, payload_json, tenant_id, sequence_number, retry_count, "
                   "created_at, synced_at) VALUES (?1, ?1, 'sale', ?1, 'create', '{}', ?3, ?2, 0, "
                   "'c', 's')");
    insert.bind(1, key);
    // A parameter left unbound is NULL in SQLite, which makes the row one without a number.
    if (number) insert.bind(2, *number);
    // The key's length picks the tenant: "k5" goes to t1 and "k12" to t-other. Runs must join
    // across tenants, so the rows are mixed on purpose.
    insert.bind(3, key.size() % 2 == 0 ? "t1" : "t-other");
    insert.exec();
  }
  // Reads the table itself instead of asking the store, whose fallback to the archives could hide
  // wrong rows in it.
  Runs keptTable() {
    Runs runs;
    SQLite::Statement read(
        store.connection(),
        "SELECT first_number, last_number FROM archived_sync_sequence_runs ORDER BY first_number");
    while (read.executeStep()) {
      runs.push_back({read.getColumn(0).getInt64(), read.getColumn(1).getInt64()});
    }
    return runs;
  }
  Runs plainRuns(std::int64_t from, std::int64_t to) {
    return sequenceNumberRunsOf(store.getArchivedSyncSequenceNumbers(from, to));
  }
  // The kept table holds exactly the archived numbers, and the read gives
  // the plain read's runs for ranges around and inside them.
  void expectKeptRunsMatchThePlainRead() {
    // This comes first because a store that does not rely on its kept runs reads the archives, and
    // the comparisons below would then say nothing about the table. A failed ASSERT leaves only
    // this helper, so a looping caller has to check for it.
    ASSERT_TRUE(archivedSequenceRunsAreKept(store.connection()));
    ASSERT_EQ(keptTable(), plainRuns(kMin, kMax));
    // The ranges include a single number, a reversed pair and bounds at both ends of the 64-bit
    // range, where clipping is most easily wrong.
    for (const auto& [from, to] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {kMin, kMax}, {1, 30}, {5, 17}, {12, 12}, {20, 3}, {kMin, 2}, {29, kMax}, {-3, 8}}) {
      EXPECT_EQ(store.getArchivedSyncSequenceRuns(from, to), plainRuns(from, to))
          << from << ".." << to;
    }
  }
};

TEST_F(KeptSequenceRuns, FollowEveryInsertDeleteAndChangeOfBothArchives) {
  // Empty archives must already count as kept, with no runs.
  expectKeptRunsMatchThePlainRead();
  // The fixed seed makes a failing step repeatable in the same build.
  std::mt19937 random(20261215);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The index below is drawn with pick(8), so that number has to follow the size of this list.
  const std::vector<std::int64_t> edges{kMin, kMin + 1, kMin + 2, kMax - 2, kMax - 1, kMax, 0, -1};
  const auto someNumber = [&]() -> std::int64_t {
    // About one draw in eight is an extreme or a number around zero. The rest fall in 1 to 30,
    // dense enough for runs to join, split and hold duplicates often.
    return pick(8) == 0 ? edges[static_cast<std::size_t>(pick(8))] : 1 + pick(30);
  };
  int nextKey = 0;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    // Of twenty kinds, 0 to 9 insert (0 without a number), 10 to 14 delete one row, 15 and 16
    // renumber one, 17 deletes a range, 18 shifts numbers up and 19 clears one. Inserts outnumber
    // deletes so that the archives fill up.
    const int kind = pick(20);
    const bool resolved = pick(2) == 1;
    const char* table = resolved ? "resolved_sync_tasks" : "synced_sync_tasks";
    if (kind < 10) {
      // Numbers repeat, within an archive and across both.
      put(resolved, "k" + std::to_string(nextKey++), kind == 0 ? std::nullopt
                                                                : std::optional(someNumber()));
    } else if (kind < 15) {
      // Picks one of the eight oldest rows. If the offset lies past the last row, the subquery is
      // NULL, nothing matches and the step changes nothing.
      exec(std::string("DELETE FROM ") + table + " WHERE rowid = (SELECT rowid FROM " + table +
           " ORDER BY rowid LIMIT 1 OFFSET " + std::to_string(pick(8)) + ")");
    } else if (kind < 17) {
      // Picks one of the five newest rows; the new number may equal the old one or one held
      // elsewhere.
      exec(std::string("UPDATE ") + table + " SET sequence_number = " +
           std::to_string(someNumber()) + " WHERE rowid = (SELECT rowid FROM " + table +
           " ORDER BY rowid DESC LIMIT 1 OFFSET " + std::to_string(pick(5)) + ")");
    } else if (kind == 17) {
      // Many rows in one statement, each row's triggers in turn.
      const int low = 1 + pick(30);
      exec(std::string("DELETE FROM ") + table + " WHERE sequence_number BETWEEN " +
           std::to_string(low) + " AND " + std::to_string(low + pick(6)));
    } else if (kind == 18) {
      // Rows move one at a time, so states in between matter: with 5 and 6 stored, moving 5 first
      // makes 6 held twice until the other row becomes 7. The upper bound keeps the largest number
      // out, since adding 1 to it would overflow into a real.
      exec(std::string("UPDATE ") + table +
           " SET sequence_number = sequence_number + 1 WHERE sequence_number BETWEEN 1 AND 40");
    } else {
      exec(std::string("UPDATE ") + table + " SET sequence_number = NULL WHERE rowid = (SELECT "
                                            "max(rowid) FROM " + table + ")");
    }
    expectKeptRunsMatchThePlainRead();
    // Stops at the first broken step; later steps would only repeat the same mismatch.
    if (HasFatalFailure()) return;
  }
  // Taking every number out leaves no run.
  exec("DELETE FROM synced_sync_tasks");
  exec("DELETE FROM resolved_sync_tasks");
  EXPECT_EQ(keptTable(), Runs{});
  expectKeptRunsMatchThePlainRead();
}

TEST_F(KeptSequenceRuns, SplitAndJoinAsTasksAreArchivedAndTakenOut) {
  // Multiples of three go to the resolved archive and the rest to the synced one, so the single
  // run 1 to 9 exists only across both.
  for (std::int64_t n = 1; n <= 9; ++n) put(n % 3 == 0, "s" + std::to_string(n), n);
  EXPECT_EQ(keptTable(), (Runs{{1, 9}}));
  // Taking a number from the middle must split one run into two.
  exec("DELETE FROM synced_sync_tasks WHERE sequence_number = 5");
  EXPECT_EQ(keptTable(), (Runs{{1, 4}, {6, 9}}));
  // Removing 1 shortens a run at its start, while removing 8 splits {6, 9} into {6, 7} and {9, 9}.
  // Deleting 9 next takes away a run of a single number.
  exec("DELETE FROM synced_sync_tasks WHERE sequence_number IN (1, 8)");
  exec("DELETE FROM resolved_sync_tasks WHERE sequence_number = 9");
  EXPECT_EQ(keptTable(), (Runs{{2, 4}, {6, 7}}));
  // A number held twice stays while one row holds it.
  put(false, "again-3", 3);
  // The 3 was archived as resolved, and its second holder is a synced row, so the triggers have to
  // look in both archives before they give a number up.
  exec("DELETE FROM resolved_sync_tasks WHERE sequence_number = 3");
  EXPECT_EQ(keptTable(), (Runs{{2, 4}, {6, 7}}));
  // 5 touches {2, 4} and {6, 7} at once, so two rows of the table must become one.
  put(true, "back-5", 5);
  EXPECT_EQ(keptTable(), (Runs{{2, 7}}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(3, 6), (Runs{{3, 6}}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(8, 20), Runs{});
  expectKeptRunsMatchThePlainRead();
}

TEST_F(KeptSequenceRuns, ArchivingThroughTheStoreKeepsThemAndARolledBackWriteLeavesThem) {
  for (int n = 1; n <= 4; ++n) store.enqueue(numberedTask(QStringLiteral("t%1").arg(n), n));
  archiveSynced("a", 6);
  store.finalizeResolvedSyncTask(resolvedRecordFromTask(
      numberedTask("t2", 2), "res-t2", testing::kTaskCreatedAt, QStringLiteral("superseded")));
  // 2 arrives by finalising a queued task and 6 by direct archiving; both paths must reach the
  // triggers.
  EXPECT_EQ(keptTable(), (Runs{{2, 2}, {6, 6}}));
  // Inside the transaction 3 would extend {2, 2}, 5 would add a run and 6 would vanish. The
  // exception has to reach the caller and undo the changes to the runs together with those to the
  // archives.
  EXPECT_THROW(store.runInImmediateTransaction([&] {
    archiveSynced("b", 3);
    archiveResolved("c", 5);
    exec("DELETE FROM synced_sync_tasks WHERE sequence_number = 6");
    throw std::runtime_error("stopped");
  }),
               std::runtime_error);
  EXPECT_EQ(keptTable(), (Runs{{2, 2}, {6, 6}}));
  expectKeptRunsMatchThePlainRead();
}

TEST_F(KeptSequenceRuns, NumbersStoredAsRealsOrRowsReplacedBehindTheTriggersAreReadPlainly) {
  for (std::int64_t n : {1, 2, 3, 6}) put(false, "s" + std::to_string(n), n);
  // Written by hand: a real reads cut to a whole number, which no run holds.
  exec("UPDATE synced_sync_tasks SET sequence_number = 4.5 WHERE sequence_number = 3");
  // The row that held 3 now reads as 4, so 3 disappears and {4, 4} stands alone between the other
  // runs.
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), (Runs{{1, 2}, {4, 4}, {6, 6}}));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), plainRuns(1, 10));
  exec("DELETE FROM synced_sync_tasks WHERE sequence_number = 4.5");
  // With the only real gone, the table by itself must match the plain read again.
  expectKeptRunsMatchThePlainRead();
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), (Runs{{1, 2}, {6, 6}}));

  // A replacing insert deletes the old row without its delete trigger: the
  // runs are no longer trusted, the read goes to the archives, and the next
  // start makes them anew.
  exec("INSERT OR REPLACE INTO synced_sync_tasks (sync_receipt_id, task_id, entity_type, "
       "entity_id, operation, payload_json, sequence_number, retry_count, created_at, synced_at) "
       "VALUES ('s6', 's6', 'sale', 's6', 'create', '{}', 9, 0, 'c', 's')");
  // The kept table could still hold 6, which no archive row has any more, so the runs must report
  // themselves as not kept. The read below shows 9 in its place.
  EXPECT_FALSE(archivedSequenceRunsAreKept(store.connection()));
  EXPECT_EQ(store.getArchivedSyncSequenceRuns(1, 10), (Runs{{1, 2}, {9, 9}}));
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  // The first store lets go of the file before the second one opens it, so the rebuild happens at
  // a real start.
  store.dispose();
  SqliteLocalStore reopened(path);
  ASSERT_TRUE(archivedSequenceRunsAreKept(reopened.connection()));
  // Read from the table directly, to show that the rebuild replaced its rows and that the right
  // answer does not come from the archives.
  EXPECT_EQ(testing::queryRows(reopened.connection(),
                               "SELECT first_number, last_number FROM archived_sync_sequence_runs"),
            (std::vector<testing::TextRow>{{"1", "2"}, {"9", "9"}}));
  EXPECT_EQ(reopened.getArchivedSyncSequenceRuns(1, 10), (Runs{{1, 2}, {9, 9}}));
}

// A file of the previous version has archives but no runs: its next start
// makes them from both archives, with the reals counted.
TEST_F(KeptSequenceRuns, AFileWrittenBeforeTheRunsGetsThemAtItsNextStart) {
  // Even numbers go to the resolved archive and odd ones to the synced one, so 3 to 5 is a run
  // only across both. The largest number checks that a rebuild can end a run there without
  // overflowing.
  for (std::int64_t n : std::vector<std::int64_t>{3, 4, 5, 9, 10, kMax}) put(n % 2 == 0, "s" + std::to_string(n), n);
  put(true, "dup", 4);
  put(false, "none", std::nullopt);
  const QString path = dir.filePath(QStringLiteral("velmorant.db"));
  // Triggers first: each names the tables.
  const std::vector<std::string>& names = archivedSequenceRunObjectNames();
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // Only trigger names contain "runs_": the run table's name ends in "runs" and the state
    // table's has "run_state". A new object whose name breaks this pattern would be dropped with
    // the wrong statement.
    exec((name->find("runs_") == std::string::npos ? "DROP TABLE " : "DROP TRIGGER ") + *name);
  }
  // Written without the triggers: the next start must not trust anything.
  put(false, "late", 11);
  exec("PRAGMA user_version = 23");
  store.dispose();

  SqliteLocalStore reopened(path);
  SQLite::Database& db = reopened.connection();
  // The version is 23 before and after this start, so it cannot show whether the runs were made;
  // the next check does.
  EXPECT_EQ(testing::queryInt(db, "PRAGMA user_version"), 23);
  ASSERT_TRUE(archivedSequenceRunsAreKept(db));
  // The late 11 extends 9 and 10 to {9, 11}, and the second 4 changes nothing.
  EXPECT_EQ(testing::queryRows(
                db, "SELECT first_number, last_number FROM archived_sync_sequence_runs"),
            (std::vector<testing::TextRow>{{"3", "5"}, {"9", "11"}, {std::to_string(kMax),
                                                                     std::to_string(kMax)}}));
  EXPECT_EQ(reopened.getArchivedSyncSequenceRuns(kMin, kMax),
            sequenceNumberRunsOf(reopened.getArchivedSyncSequenceNumbers(kMin, kMax)));
  // The same at a start where only the runs' state was lost.
  db.exec("UPDATE archived_sync_sequence_run_state SET is_current = 0");
  // This turns 11 into a real that reads as 7, so the next rebuild must shorten {9, 11} and also
  // count one real.
  db.exec("UPDATE synced_sync_tasks SET sequence_number = 7.5 WHERE sync_receipt_id = 'late'");
  reopened.dispose();
  SqliteLocalStore again(path);
  // The state row is current again and counts the single real, 7.5.
  EXPECT_EQ(testing::queryRows(again.connection(),
                               "SELECT is_current, real_numbers FROM "
                               "archived_sync_sequence_run_state"),
            (std::vector<testing::TextRow>{{"1", "1"}}));
  // The kept runs alone cannot supply the 7, so this compares the store's answer with the plain
  // read, which includes it.
  EXPECT_EQ(again.getArchivedSyncSequenceRuns(kMin, kMax),
            sequenceNumberRunsOf(again.getArchivedSyncSequenceNumbers(kMin, kMax)));
}

}  // namespace
}  // namespace velmorant
