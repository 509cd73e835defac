/*
 * Pins how recovery guidance is derived from a reconciliation report and the queued tasks. The
 * tests freeze the clock at kQueueNow, because the age of a failed task decides between retrying
 * and escalating. The earlier tests fill the report by hand, so it need not agree with the tasks
 * passed beside it; the last one runs the real reconciliation first and feeds its report on. The
 * expected precedence is: no failed task means no action, then drift, gaps or staleness escalate,
 * then three retries without a conflict allow resolving, and whatever is left is retried.
 */
#include "sync_engine/queue_recovery_guidance.h"

#include "queue_support_test_tasks.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace velmorant {
namespace {

using testing::failedTask;
using testing::forEachCase;
using testing::kQueueContext;
using testing::kQueueNow;
using testing::queueTask;

const QueueRecoveryGuidanceService kGuidanceService;
constexpr std::int64_t kHour = 3600;

// These texts are compared by equality, so a change of wording in the service has to be repeated
// here.
const QString kDrift = "Queue boundary drift is present and requires escalation.";
const QString kGaps = "Queue sequence gaps are present and require escalation.";
const QString kConflict =
    "Multiple queued mutations target the same entity and need careful review.";
const QString kStale = "Failed sync work has been stale for at least 24 hours.";
const QString kRetried =
    "Failed tasks have already retried multiple times without structural drift.";
const QString kConsistent = "The queue is structurally consistent and should be retried first.";
const QString kEscalateSummary = "Escalate this sync queue before retrying or resolving tasks.";
const QString kResolveSummary =
    "Manager review can resolve these failed tasks if backend state is already confirmed.";
const QString kRetrySummary = "Retry failed sync work before using queue resolution.";

// Two gaps and a boundary violation would escalate a queue with a failed task. Here both tasks are
// pending, so the report is ignored and the guidance carries neither reasons nor task ids.
TEST(QueueRecoveryGuidance, NoFailedWorkNeedsNoAction) {
  testing::FixedClock clock(kQueueNow);
  QueueReconciliationReport report;
  report.sequenceGapCount = 2;
  report.boundaryViolations.push_back({"pending-1", "device"});
  const QueueRecoveryGuidance guidance =
      kGuidanceService.build(report, {queueTask("pending-1", 1), queueTask("pending-2", 4)});
  EXPECT_EQ(guidance, (QueueRecoveryGuidance{
                          .action = QueueRecoveryAction::none,
                          .summary = "No failed sync work needs recovery action.",
                      }));
}

TEST(QueueRecoveryGuidance, ChoosesEscalateResolveOrRetry) {
  struct Case {
    const char* name;
    // Age of the single failed task, counted back from kQueueNow; a negative value puts its
    // creation after the current time.
    std::int64_t ageSeconds;
    std::int64_t retryCount;
    bool drift;
    bool gaps;
    bool conflict;
    QueueRecoveryAction action;
    // Compared as a list, so the order counts: drift, gaps, conflict, stale, and last the retried
    // or consistent text.
    QStringList reasons;
  };
  using A = QueueRecoveryAction;
  // The rows sit on both sides of each limit. At 24 * 3600 = 86400 seconds the task is stale and
  // escalates, at 86399 it is still retried; two retries mean retry, three mean resolve.
  // Escalation wins over the retry count: 25 hours with 3 retries gives only the stale reason,
  // without kRetried. A conflict does not escalate by itself, but it turns the resolve that 3
  // retries would earn back into a retry.
  forEachCase<Case>(
      {
          {"23 h, 3 retries", 23 * kHour, 3, false, false, false, A::resolve, {kRetried}},
          {"25 h, 3 retries", 25 * kHour, 3, false, false, false, A::escalate, {kStale}},
          {"exactly a day", 24 * kHour, 0, false, false, false, A::escalate, {kStale}},
          {"a day less a second", 24 * kHour - 1, 0, false, false, false, A::retry, {kConsistent}},
          {"2 retries", kHour, 2, false, false, false, A::retry, {kConsistent}},
          {"many retries", kHour, 9, false, false, false, A::resolve, {kRetried}},
          {"conflict blocks resolve",
           kHour,
           3,
           false,
           false,
           true,
           A::retry,
           {kConflict, kConsistent}},
          {"conflict alone", kHour, 0, false, false, true, A::retry, {kConflict, kConsistent}},
          {"drift", kHour, 0, true, false, false, A::escalate, {kDrift}},
          {"gaps", kHour, 3, false, true, false, A::escalate, {kGaps}},
          {"everything",
           30 * kHour,
           5,
           true,
           true,
           true,
           A::escalate,
           {kDrift, kGaps, kConflict, kStale}},
          {"created in the future", -kHour, 1, false, false, false, A::retry, {kConsistent}},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        testing::FixedClock clock(kQueueNow);
        QueueReconciliationReport report;
        // The violation names the same task that is passed to the service below, while the gap
        // count is set freely: a single task with sequence number 7 serves every row.
        if (c.drift) report.boundaryViolations.push_back({"failed-1", "tenant"});
        if (c.gaps) report.sequenceGapCount = 1;
        if (c.conflict) report.sameEntityConflicts.push_back({"product", "p1", 2});
        const QueueRecoveryGuidance guidance =
            kGuidanceService.build(report, {failedTask("failed-1", 7, c.ageSeconds, c.retryCount)});
        EXPECT_EQ(guidance.action, c.action);
        EXPECT_EQ(guidance.reasons, c.reasons);
        EXPECT_EQ(guidance.failedTaskIds, QStringList{"failed-1"});
        EXPECT_EQ(guidance.requiresEscalation, c.action == A::escalate);
        // At most one of the two id lists may be filled. On escalation both must stay empty,
        // although failedTaskIds still names the task.
        const QStringList ids{"failed-1"};
        EXPECT_EQ(guidance.taskIdsToResolve, c.action == A::resolve ? ids : QStringList());
        EXPECT_EQ(guidance.taskIdsToRetry, c.action == A::retry ? ids : QStringList());
        // The table has no row that expects the action none, so three summaries cover it.
        const QString summary = c.action == A::escalate  ? kEscalateSummary
                                : c.action == A::resolve ? kResolveSummary
                                                         : kRetrySummary;
        EXPECT_EQ(guidance.summary, summary);
      });
}

// Failed tasks are listed by sequence number, and a task without one goes last. The highest retry
// count is taken over the failed tasks alone.
TEST(QueueRecoveryGuidance, FailedTasksInQueueOrderWithTheHighestRetryAmongThem) {
  testing::FixedClock clock(kQueueNow);
  // The pending task retried often; only failed tasks count towards resolve.
  SyncTask::Fields busy = testing::queueTaskFields("pending", 1);
  busy.retryCount = 8;
  // The failed tasks are given in reverse of the expected order, so copying the input order would
  // fail. Their ages of one and two hours stay well below the 24-hour limit, which leaves the
  // retry count to decide: the highest among them is 2, hence retry.
  const std::vector<SyncTask> tasks = {
      failedTask("third", std::nullopt, kHour, 1),
      SyncTask(busy),
      failedTask("second", 5, 2 * kHour, 2),
      failedTask("first", 3, kHour, 1),
  };
  const QueueRecoveryGuidance guidance = kGuidanceService.build(QueueReconciliationReport{}, tasks);
  EXPECT_EQ(guidance.failedTaskIds, (QStringList{"first", "second", "third"}));
  EXPECT_EQ(guidance.action, QueueRecoveryAction::retry);
  EXPECT_EQ(guidance.taskIdsToRetry, guidance.failedTaskIds);

  // A third try of any failed task is enough.
  std::vector<SyncTask> retried = tasks;
  retried.push_back(failedTask("fourth", 9, kHour, 3));
  const QueueRecoveryGuidance resolve =
      kGuidanceService.build(QueueReconciliationReport{}, retried);
  EXPECT_EQ(resolve.action, QueueRecoveryAction::resolve);
  // The added task was pushed to the back but has number 9, so it moves between 5 and the
  // unnumbered one: 3, 5, 9, none.
  EXPECT_EQ(resolve.taskIdsToResolve, (QStringList{"first", "second", "fourth", "third"}));
}

// Taking the age from the first task in queue order would give one hour, and with its 3 retries
// the answer would be resolve. The 25 hours of the other task must win instead.
TEST(QueueRecoveryGuidance, StaleFailureCountsFromTheOldestFailedTask) {
  testing::FixedClock clock(kQueueNow);
  // The oldest failure has no sequence number and sorts last in the queue.
  const std::vector<SyncTask> tasks = {
      failedTask("numbered", 4, kHour, 3),
      failedTask("unnumbered", std::nullopt, 25 * kHour, 0),
  };
  const QueueRecoveryGuidance guidance = kGuidanceService.build(QueueReconciliationReport{}, tasks);
  EXPECT_EQ(guidance.action, QueueRecoveryAction::escalate);
  EXPECT_EQ(guidance.reasons, QStringList{kStale});
  EXPECT_EQ(guidance.failedTaskIds, (QStringList{"numbered", "unnumbered"}));
}

TEST(QueueRecoveryGuidance, BuildsOnTheReconciliationOfTheSameTasks) {
  testing::FixedClock clock(kQueueNow);
  const QueueReconciliationService reconciliation;
  // Answers with an empty list whatever it is asked, so archived work contributes nothing to the
  // report.
  const auto noArchive = [](std::int64_t, std::int64_t) { return std::vector<std::int64_t>{}; };
  struct Case {
    std::optional<QString> failedDevice;
    QueueRecoveryAction action;
  };
  // A failed task without a device id is no drift and may be resolved;
  // one of another device escalates.
  forEachCase<Case>(
      {{kQueueContext.deviceId, QueueRecoveryAction::resolve},
       {std::nullopt, QueueRecoveryAction::resolve},
       {QString("device-9"), QueueRecoveryAction::escalate}},
      [&](const Case& c) {
        // One hour old with three retries, this task would be resolved if nothing else interfered.
        // Together with the pending task the sequence is 1, 2 without a gap, so only the device id
        // can change the outcome.
        SyncTask::Fields fields = failedTask("failed", 2, kHour, 3).fields();
        fields.deviceId = c.failedDevice;
        const std::vector<SyncTask> tasks = {queueTask("pending", 1), SyncTask(fields)};
        const QueueReconciliationReport report =
            reconciliation.build(kQueueContext, tasks, noArchive);
        // Report and guidance must be built from the same task list, otherwise violations could
        // name tasks the guidance does not see.
        EXPECT_EQ(kGuidanceService.build(report, tasks).action, c.action);
      });
}

}  // namespace
}  // namespace velmorant
