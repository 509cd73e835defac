/*
 * Checks the ids, enum names and task records used for syncing. The id factory joins normalised
 * segments and ends with a microsecond stamp that must keep increasing across the whole process,
 * so tests either reset it or compare stamps relative to each other. The enum tests set lenient
 * readers with defaults against exact ones without. The task tests follow one sample task through
 * construction, its JSON map, reading back and copying, with attention to which local ids are
 * filled in and when.
 */
#include "core_domain/errors.h"
#include "core_domain/json_map.h"
#include "core_domain/sync/scoped_id_factory.h"
#include "core_domain/sync/sync_enums.h"
#include "core_domain/sync/sync_task.h"

#include "support/fixed_clock.h"
#include "support/json_keys.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>
#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::keysOf;

// The stamp is the text after the last underscore. Text that is not a number converts to 0, so a
// malformed id shows up as a wrong stamp.
std::int64_t stampOf(const QString& id) { return id.section(QLatin1Char('_'), -1).toLongLong(); }

const UtcDateTime kExampleTime = UtcDateTime::fromMicrosecondsSinceEpoch(1765652557123456);

TEST(ScopedIdFactory, BuildsTheWorkedExampleAndStartsFromTheClock) {
  // The factory remembers its last stamp for the whole process. Without a reset, an id made
  // earlier with a later time would push the exact stamp expected here upwards.
  ScopedIdFactory::resetForTesting();
  // The order is prefix, scope ids, parts, stamp, each joined by an underscore. "Tenant-01"
  // becomes tenant_01 and "DEV:A" becomes dev_a.
  EXPECT_EQ(ScopedIdFactory::create("sale", {"abc"},
                                    {.tenantId = "Tenant-01",
                                     .storeId = "store 1",
                                     .deviceId = "DEV:A",
                                     .now = kExampleTime}),
            "sale_tenant_01_store_1_dev_a_abc_1765652557123456");

  // Without `now` the process clock gives the stamp.
  ScopedIdFactory::resetForTesting();
  // Kept in a named local so that it stays alive through the call below, which reads the time
  // without being given it.
  const testing::FixedClock clock("2026-12-13T19:32:37.123456Z");
  EXPECT_EQ(ScopedIdFactory::create("gold-buying"),
            "gold_buying_" + QString::number(clock.now().microsecondsSinceEpoch()));
}

TEST(ScopedIdFactory, StampsStrictlyIncreaseWhateverTheClockSays) {
  const UtcDateTime now = UtcDateTime::fromUtcFields(2031, 5, 1, 12);
  const std::int64_t first = stampOf(ScopedIdFactory::create("sync", {}, {.now = now}));
  // There is no reset in this test, so a later stamp may already have been issued. That is why the
  // first stamp is checked with "at least" and the following ones relative to it.
  EXPECT_GE(first, now.microsecondsSinceEpoch());
  const std::int64_t second = stampOf(ScopedIdFactory::create("sync", {}, {.now = now}));
  EXPECT_EQ(second, first + 1);
  // The given time goes back an hour, but the stamp still moves forward by one.
  const std::int64_t earlier =
      stampOf(ScopedIdFactory::create("sync", {}, {.now = now.addSeconds(-3600)}));
  EXPECT_EQ(earlier, second + 1);
  const std::int64_t later =
      stampOf(ScopedIdFactory::create("sync", {}, {.now = now.addSeconds(60)}));
  // The next stamp is the larger of the given time and the last stamp + 1. When the first stamp
  // equals the given time, 60 seconds ahead means 60000000 microseconds and the time wins; had a
  // much later stamp been issued before, the + 1 would win.
  EXPECT_EQ(later, std::max(now.addSeconds(60).microsecondsSinceEpoch(), earlier + 1));
}

TEST(ScopedIdFactory, GivesDistinctStampsAcrossThreads) {
  // All threads pass the same time, so the clock cannot tell the ids apart; the shared last stamp
  // has to.
  const UtcDateTime now = UtcDateTime::fromUtcFields(2032, 1, 1);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20000;
  // Holds the threads until all four have arrived, so that their loops overlap. Started one by
  // one, an early thread could finish before the next began and hide a race.
  std::latch start(kThreads);
  // Sized before the threads start, and each thread writes to its own element, so the outer vector
  // never reallocates under them and needs no lock.
  std::vector<std::vector<std::int64_t>> stamps(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Reserving before the latch keeps allocations out of the contended loop.
      stamps[t].reserve(kPerThread);
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i) {
        stamps[t].push_back(stampOf(ScopedIdFactory::create("x", {}, {.now = now})));
      }
    });
  }
  // Joining must come before the lists are read; until then the threads may still be writing.
  for (auto& thread : threads) thread.join();
  std::set<std::int64_t> distinct;
  for (const auto& list : stamps) distinct.insert(list.begin(), list.end());
  // A set drops duplicates, so one repeated stamp would leave fewer than 4 x 20000 = 80000
  // entries.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

// Segments are lowercased, each run of characters outside a-z and 0-9 becomes one underscore, and
// underscores at the ends are dropped. "Ünïcode café" turns into "_n_code_caf_" and then
// n_code_caf. Blank parts and scope ids are left out, but a blank prefix or a part such as "---"
// becomes "na".
TEST(ScopedIdFactory, NormalisesSegmentsAndLeavesOutBlankOnes) {
  struct Case {
    QString prefix;
    QStringList parts;
    ScopedIdOptions scope;
    QString expectedWithoutStamp;
  };
  forEachCase<Case>(
      {
          {"", {}, {}, "na"},
          {"  ", {"abc"}, {}, "na_abc"},
          {"sale", {"---", "  ", "Main Store #2", "__A__"}, {}, "sale_na_main_store_2_a"},
          {"sale",
           {},
           {.tenantId = "  ", .storeId = "S1", .branchId = "", .deviceId = "Dev 9"},
           "sale_s1_dev_9"},
          {"gold-expense-category", {"Ünïcode café"}, {}, "gold_expense_category_n_code_caf"},
          // The Kelvin sign lowers to a plain "k".
          {"sale", {QStringLiteral("\u212Aey")}, {}, "sale_key"},
          {" Cash Move ", {"\tx\n"}, {.branchId = "B-2"}, "cash_move_b_2_x"},
      },
      [](const Case& c) {
        const QString id = ScopedIdFactory::create(c.prefix, c.parts, c.scope);
        // Cuts off the last field, the stamp, which depends on earlier calls and is not part of
        // the table.
        EXPECT_EQ(id.section(QLatin1Char('_'), 0, -2), c.expectedWithoutStamp) << id.toStdString();
      });
  // The blank and '#' before the 2 form one run, so they give a single underscore.
  EXPECT_EQ(ScopedIdFactory::normalizeSegment("Main Store #2"), "main_store_2");
  EXPECT_EQ(ScopedIdFactory::normalizeSegment("__A__"), "a");
  EXPECT_EQ(ScopedIdFactory::normalizeSegment("---"), "na");
}

// Case and separators inside a state or conflict name are ignored, so "Fail-ed" reads as failed.
// Blanks at the ends still prevent a match. Unmatched text gives pending for a state and none for
// a conflict, never an error.
TEST(SyncEnums, ReadNamesLenientlyWithTheirDefaults) {
  struct StateCase {
    std::optional<QString> text;
    SyncState expected;
  };
  forEachCase<StateCase>(
      {
          {std::nullopt, SyncState::pending},
          {"", SyncState::pending},
          {"SYNCED", SyncState::synced},
          {"in_progress", SyncState::pending},
          {" synced", SyncState::pending},  // surrounding blanks are not removed
          {"Fail-ed", SyncState::failed},
          {"conflict", SyncState::conflict},
          {"syncing", SyncState::syncing},
      },
      [](const StateCase& c) { EXPECT_EQ(syncStateFromName(c.text), c.expected); });

  // "resolved " with its trailing blank reads as none, so a stray blank loses the status without
  // any sign.
  struct ConflictCase {
    std::optional<QString> text;
    SyncConflictStatus expected;
  };
  forEachCase<ConflictCase>(
      {
          {std::nullopt, SyncConflictStatus::none},
          {"needs_review", SyncConflictStatus::needsReview},
          {"needs-review", SyncConflictStatus::needsReview},
          {"NEEDSREVIEW", SyncConflictStatus::needsReview},
          {"needsReview", SyncConflictStatus::needsReview},
          {"Detected", SyncConflictStatus::detected},
          {"resolved ", SyncConflictStatus::none},
          {"unknown", SyncConflictStatus::none},
      },
      [](const ConflictCase& c) { EXPECT_EQ(syncConflictStatusFromName(c.text), c.expected); });

  // Written names must survive the lenient readers. A value whose name was not recognised would
  // come back as the default and fail here.
  for (SyncState value : kSyncStates) EXPECT_EQ(syncStateFromName(syncStateName(value)), value);
  for (SyncConflictStatus value : kSyncConflictStatuses) {
    EXPECT_EQ(syncConflictStatusFromName(syncConflictStatusName(value)), value);
  }
  // The enumerator ends in an underscore because delete is a C++ keyword; the stored name has
  // none. The operation reader is exact and has no default, so "Delete" gives nullopt.
  EXPECT_EQ(syncOperationName(SyncOperation::delete_), "delete");
  EXPECT_EQ(syncOperationFromExactName("delete"), SyncOperation::delete_);
  EXPECT_EQ(syncOperationFromExactName("update"), SyncOperation::update);
  EXPECT_EQ(syncOperationFromExactName("Delete"), std::nullopt);
  EXPECT_EQ(syncOperationFromExactName(" create"), std::nullopt);
}

// 123 milliseconds and 456 microseconds, so a loss of precision on either level would change the
// text .123456Z.
const UtcDateTime kSyncCreated = UtcDateTime::fromUtcFields(2026, 12, 13, 19, 32, 37, 123, 456);

// Leaves the local ids, retry count and state unset, so tests can see what construction itself
// fills in.
SyncTask scopedTask() {
  return SyncTask({
      .id = "sync_t1_1",
      .entityType = "product",
      .entityId = "p-1",
      .operation = SyncOperation::update,
      .payloadJson = R"({"id":"p-1"})",
      .tenantId = "T1",
      .storeId = "S1",
      .branchId = "B1",
      .deviceId = "D1",
      .idempotencyKey = "sync_t1_1",
      .sequenceNumber = 7,
      .createdAt = kSyncCreated,
      .lastError = "timeout",
  });
}

TEST(SyncTask, FillsLocalIdsWhenBuiltAndWritesTheThirtyFiveKeys) {
  const SyncTask task = scopedTask();
  // Construction copies values that were not given: entityId to the local record id, entityType to
  // the record type, tenant and device to their local counterparts, and createdAt to
  // createdAtLocal.
  EXPECT_EQ(task.localRecordId(), "p-1");
  EXPECT_EQ(task.localTenantId(), "T1");
  EXPECT_EQ(task.localDeviceId(), "D1");
  EXPECT_EQ(task.createdByDeviceId(), "D1");
  EXPECT_EQ(task.createdAtLocal(), kSyncCreated);
  EXPECT_EQ(task.recordType(), "product");

  const JsonMap map = task.toMap();
  // Compares names and order apart from the values, so a moved or renamed key is easier to spot
  // than in the long text below.
  EXPECT_EQ(keysOf(map), (std::vector<std::string>{"id",
                                                   "entityType",
                                                   "entityId",
                                                   "recordType",
                                                   "localRecordId",
                                                   "cloudRecordId",
                                                   "operation",
                                                   "payloadJson",
                                                   "tenantId",
                                                   "storeId",
                                                   "branchId",
                                                   "deviceId",
                                                   "localTenantId",
                                                   "cloudTenantId",
                                                   "localStoreId",
                                                   "cloudStoreId",
                                                   "localBranchId",
                                                   "cloudBranchId",
                                                   "localDeviceId",
                                                   "cloudDeviceId",
                                                   "createdByDeviceId",
                                                   "createdAtLocal",
                                                   "syncStatus",
                                                   "conflictStatus",
                                                   "idempotencyKey",
                                                   "sequenceNumber",
                                                   "retryCount",
                                                   "state",
                                                   "createdAt",
                                                   "lastError",
                                                   "nextAttemptAt",
                                                   "requiresManagerReview",
                                                   "reviewAdoptedAt",
                                                   "reviewAdoptedByUserId",
                                                   "reviewAdoptedByRole"}));
  // The payload is a string that holds JSON, not a nested object, which is why its quotes are
  // escaped. The task's state is written twice, under "syncStatus" and "state".
  EXPECT_EQ(
      json::encode(map),
      R"({"id":"sync_t1_1","entityType":"product","entityId":"p-1","recordType":"product",)"
      R"("localRecordId":"p-1","cloudRecordId":null,"operation":"update","payloadJson":"{\"id\":\"p-1\"}",)"
      R"("tenantId":"T1","storeId":"S1","branchId":"B1","deviceId":"D1","localTenantId":"T1",)"
      R"("cloudTenantId":null,"localStoreId":"S1","cloudStoreId":null,"localBranchId":"B1",)"
      R"("cloudBranchId":null,"localDeviceId":"D1","cloudDeviceId":null,"createdByDeviceId":"D1",)"
      R"("createdAtLocal":"2026-12-13T19:32:37.123456Z","syncStatus":"pending","conflictStatus":"none",)"
      R"("idempotencyKey":"sync_t1_1","sequenceNumber":7,"retryCount":0,"state":"pending",)"
      R"("createdAt":"2026-12-13T19:32:37.123456Z","lastError":"timeout","nextAttemptAt":null,)"
      R"("requiresManagerReview":false,"reviewAdoptedAt":null,"reviewAdoptedByUserId":null,)"
      R"("reviewAdoptedByRole":null})");
}

TEST(SyncTask, MapFallsBackToTheLocalDeviceForTheCreatingDevice) {
  const SyncTask task({.id = "t",
                       .entityType = "sale",
                       .entityId = "s",
                       .payloadJson = "{}",
                       .localDeviceId = "L1",
                       .createdAt = kSyncCreated});
  const JsonMap map = task.toMap();
  // The fallback runs one way: the local device supplies the creating device, but it does not fill
  // deviceId.
  EXPECT_EQ(map["deviceId"], nullptr);
  EXPECT_EQ(map["localDeviceId"], "L1");
  EXPECT_EQ(map["createdByDeviceId"], "L1");
  EXPECT_EQ(map["localTenantId"], nullptr);
  EXPECT_EQ(map["sequenceNumber"], nullptr);
}

TEST(SyncTask, RoundTripsThroughItsMap) {
  // Moves several fields away from their defaults, so a reader that skipped one of them would
  // return a task that is not equal.
  const SyncTask task = scopedTask().copyWith({.cloudTenantId = "cloud-t",
                                               .conflictStatus = SyncConflictStatus::needsReview,
                                               .retryCount = 3,
                                               .state = SyncState::failed,
                                               .nextAttemptAt = kSyncCreated.addSeconds(30),
                                               .requiresManagerReview = true});
  const SyncTask read = SyncTask::fromMap(task.toMap());
  EXPECT_EQ(read, task);
  EXPECT_EQ(json::encode(read.toMap()), json::encode(task.toMap()));

  // The task is failed, not pending, so the result can be told apart from the default that absent
  // text would give.
  JsonMap withoutState = task.toMap();
  withoutState.erase("state");
  EXPECT_EQ(SyncTask::fromMap(withoutState).state(),
            SyncState::failed);  // falls back to "syncStatus"

  JsonMap missingId = task.toMap();
  missingId["id"] = nullptr;
  EXPECT_THROW(SyncTask::fromMap(missingId), FormatError);
  // The operation must match exactly; wrong case is refused here, although state names ignore
  // case.
  JsonMap badOperation = task.toMap();
  badOperation["operation"] = "Update";
  EXPECT_THROW(SyncTask::fromMap(badOperation), FormatError);
  JsonMap badCount = task.toMap();
  badCount["retryCount"] = "3";
  EXPECT_THROW(SyncTask::fromMap(badCount), FormatError);

  // Read from text, integers above the signed 64-bit range must not wrap.
  struct Case {
    const char* key;
    const char* number;
  };
  forEachCase<Case>({{"retryCount", "18446744073709551615"},
                     {"sequenceNumber", "9223372036854775808"},
                     {"retryCount", "1e400"}},
                    [&](const Case& c) {
                      QString text = json::encode(task.toMap());
                      // Includes the quotes and the colon, so the search finds the key itself and
                      // lands right before its number.
                      const QString entry = QStringLiteral("\"%1\":").arg(c.key);
                      const qsizetype at = text.indexOf(entry) + entry.size();
                      // Replaces everything from the colon to the next comma. That works because
                      // both keys are followed by another key. 1e400 lies beyond the range of a
                      // double; the check accepts a FormatError from decoding as well as from
                      // reading the map.
                      text.replace(at, text.indexOf(QLatin1Char(','), at) - at, c.number);
                      EXPECT_THROW(SyncTask::fromMap(json::decode(text)), FormatError) << c.key;
                    });
}

TEST(SyncTask, CopyChangesOnlyTheGivenFieldsAndCanClearTheClearableOnes) {
  // Sets two optional fields first, so that keeping them and clearing them can each be told from
  // never having had them.
  const SyncTask task =
      scopedTask().copyWith({.cloudDeviceId = "cd", .nextAttemptAt = kSyncCreated});

  const SyncTask kept = task.copyWith({.state = SyncState::syncing});
  EXPECT_EQ(kept.state(), SyncState::syncing);
  EXPECT_EQ(kept.lastError(), "timeout");
  EXPECT_EQ(kept.nextAttemptAt(), kSyncCreated);
  EXPECT_EQ(kept.cloudDeviceId(), "cd");

  // An empty optional passed explicitly means "clear", whereas a field left out means "keep", as
  // the copy above shows.
  const std::optional<UtcDateTime> noNextAttempt;
  const SyncTask cleared = task.copyWith({.cloudDeviceId = std::optional<QString>(),
                                          .lastError = std::optional<QString>(),
                                          .nextAttemptAt = noNextAttempt});
  EXPECT_EQ(cleared.lastError(), std::nullopt);
  EXPECT_EQ(cleared.nextAttemptAt(), std::nullopt);
  EXPECT_EQ(cleared.cloudDeviceId(), std::nullopt);
  EXPECT_EQ(cleared.idempotencyKey(), "sync_t1_1");

  // The local ids stay as built, even when the scope changes or was absent.
  const SyncTask moved = task.copyWith({.tenantId = "T2", .deviceId = "D2"});
  // The scope moves to T2, but the local ids still record where the task was built: tenant T1 and
  // device D1.
  EXPECT_EQ(moved.tenantId(), "T2");
  EXPECT_EQ(moved.localTenantId(), "T1");
  EXPECT_EQ(moved.createdByDeviceId(), "D1");
  EXPECT_EQ(moved.sequenceNumber(), 7);
  const SyncTask unscoped(
      {.id = "t", .entityType = "sale", .entityId = "s", .createdAt = kSyncCreated});
  const SyncTask scoped = unscoped.copyWith({.tenantId = "T9"});
  // Copying does not repeat the filling done at construction, so a tenant added later leaves the
  // local tenant empty.
  EXPECT_EQ(scoped.localTenantId(), std::nullopt);
  // toMap closes the gap while writing and uses tenantId, so the map can hold a local tenant that
  // the getter does not report.
  EXPECT_EQ(scoped.toMap()["localTenantId"], "T9");
}

}  // namespace
}  // namespace velmorant
