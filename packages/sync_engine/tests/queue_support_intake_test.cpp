/*
 * Checks the last step of queue support, where a received bundle is judged and support is told how
 * to go on. Except for the test of the stored map, the tests run the whole chain from tasks to
 * intake, so a change in reconciliation, guidance, checklist or handoff can break them too. Tasks
 * decide the recovery action; the inspection decides whether the intake is ready. The final test
 * fixes the JSON form of the packet, including its key order and enum names.
 */
#include "sync_engine/queue_support_intake.h"

#include "sync_engine/queue_reconciliation_report.h"
#include "sync_engine/queue_recovery_checklist.h"
#include "sync_engine/queue_recovery_guidance.h"
#include "sync_engine/queue_support_handoff.h"

#include "core_domain/json_map.h"
#include "queue_support_test_tasks.h"
#include "support/fixed_clock.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kFreshBundleNote;
using testing::kQueueContext;
using testing::kQueueNow;
using Status = QueueSupportIntakeStatus;
using Intake = QueueSupportIntakeAction;

// Item titles, details and notes are matched by equality, so they must follow the service text to
// the letter.
const QString kVerify = "Verify bundle scope and integrity";
const QString kBlockedDetail = "The received bundle has warnings that block intake.";
const QString kVerifiedDetail =
    "The received bundle matches its manifest and current terminal context.";
const QString kFiles = "Required bundle files";
const QString kWarnings = "Review boundary warnings before intake";
const QString kPath = "Follow the verified recovery path";
const QString kConfirm = "Confirm handoff readiness";
const QString kUntrustedNote =
    "Do not trust or import this support bundle into the current tenant/store/device workflow "
    "until every boundary warning is explained.";
const QString kBlockedSummary =
    "Support intake is blocked until bundle warnings or missing evidence are resolved.";
const QString kVerifiedSummary =
    "Support intake is verified and the recovery recommendation can be used safely.";

// The whole chain over live tasks of the context, as the controller runs it.
struct Chain {
  // The earlier stages are kept beside the intake because tests derive expected values from them,
  // such as the notes the handoff passes on.
  QueueRecoveryGuidance guidance;
  QueueSupportHandoffPacket handoff;
  QueueSupportIntakePacket intake;
};

// The order is forced by the data: guidance needs the report, the checklist needs both, the
// handoff needs checklist and guidance, and the intake needs the handoff. Guidance has to see the
// same tasks the report was built from.
Chain runChain(const std::vector<SyncTask>& tasks, const SupportBundleInspection& inspection) {
  // Held until the chain is finished, so that the age of a failed task is measured from kQueueNow
  // and not from the time of the test run.
  testing::FixedClock clock(kQueueNow);
  const auto noArchive = [](std::int64_t, std::int64_t) { return std::vector<std::int64_t>{}; };
  const QueueReconciliationReport report =
      QueueReconciliationService().build(kQueueContext, tasks, noArchive);
  Chain chain;
  chain.guidance = QueueRecoveryGuidanceService().build(report, tasks);
  // Boundary warnings enter twice: here as plain strings for the checklist, and again inside the
  // inspection for the handoff and the intake.
  const QueueRecoveryChecklist checklist =
      QueueRecoveryChecklistService().build(chain.guidance, report, inspection.boundaryWarnings);
  chain.handoff = QueueSupportHandoffService().build(inspection, checklist, chain.guidance);
  // The intake is not given the guidance itself. It learns the recovery action and the summary
  // only through the handoff packet.
  chain.intake = QueueSupportIntakeService().build(inspection, chain.handoff);
  return chain;
}

// Sets just the two lists that the cases vary; the remaining fields keep their defaults.
SupportBundleInspection inspectionWith(const QStringList& missing, const QStringList& warnings) {
  SupportBundleInspection inspection;
  inspection.requiredFilesMissing = missing;
  inspection.boundaryWarnings = warnings;
  return inspection;
}

// The single task is pending, so the action is none. The path item then shows the guidance summary
// as its detail, and no stage adds a note.
TEST(QueueSupportIntake, CleanBundleWithNothingToRecoverIsReady) {
  const Chain chain = runChain({testing::queueTask("pending", 1)}, inspectionWith({}, {}));
  EXPECT_EQ(chain.guidance.action, QueueRecoveryAction::none);
  EXPECT_EQ(chain.intake,
            (QueueSupportIntakePacket{
                .summary = kVerifiedSummary,
                .intakeReady = true,
                .recommendedAction = Intake::proceedWithVerifiedBundle,
                .actionReason = "The bundle is verified for the current tenant/store/device "
                                "context, so support can use the packaged recovery guidance.",
                .items = {{kVerify, kVerifiedDetail, Status::ready},
                          {kPath, "No failed sync work needs recovery action.", Status::ready}},
                .intakeNotes = {}}));
}

// The verification item comes first. A files item and a warnings item follow when there is
// something to list, and the last item depends on missing files: with any, kConfirm asks for the
// handoff to be settled, otherwise kPath gives the recovery step.
TEST(QueueSupportIntake, BundleProblemsBlockIntakeAndChooseTheAction) {
  struct Case {
    const char* name;
    QStringList missing;
    QStringList warnings;
    // Picks the recovery action: the failed task is one hour old, so 1 retry leads to retry and 3
    // lead to resolve.
    std::int64_t failedRetries;
    std::vector<QueueSupportIntakeItem> items;
    Intake action;
    bool ready;
  };
  const QString retryDetail = "Support can instruct the store to retry failed sync work.";
  const QString resolveDetail =
      "Support can approve queue resolution only after the backend confirmation reference is "
      "captured.";
  // The kConfirm item repeats the handoff summary word for word, so the guidance text and the
  // sentence on missing files both appear in it.
  const QString blockedHandoff =
      "Retry failed sync work before using queue resolution. Support handoff is blocked until "
      "missing files are recreated.";
  // Warnings outweigh missing files: with both present the action is to escalate the mismatch, not
  // to regenerate the bundle. In the row with warnings only the handoff counts as ready, so kPath
  // is still listed, but its status is blocked because the bundle has not passed. Missing files
  // are joined with commas, warnings with a space since they are sentences already.
  forEachCase<Case>(
      {
          {"clean, retry",
           {},
           {},
           1,
           {{kVerify, kVerifiedDetail, Status::ready}, {kPath, retryDetail, Status::ready}},
           Intake::proceedWithVerifiedBundle,
           true},
          {"clean, resolve",
           {},
           {},
           3,
           {{kVerify, kVerifiedDetail, Status::ready}, {kPath, resolveDetail, Status::ready}},
           Intake::proceedWithVerifiedBundle,
           true},
          {"missing files",
           {"queue.json", "audit.json"},
           {},
           1,
           {{kVerify, kBlockedDetail, Status::blocked},
            {kFiles, "Missing files: queue.json, audit.json.", Status::blocked},
            {kConfirm, blockedHandoff, Status::actionRequired}},
           Intake::regenerateBundle,
           false},
          {"missing files and warnings",
           {"queue.json"},
           {"Bundle tenant differs.", "Bundle device differs."},
           1,
           {{kVerify, kBlockedDetail, Status::blocked},
            {kFiles, "Missing files: queue.json.", Status::blocked},
            {kWarnings, "Bundle tenant differs. Bundle device differs.", Status::blocked},
            {kConfirm, blockedHandoff, Status::actionRequired}},
           Intake::escalateBoundaryMismatch,
           false},
          {"warnings only",
           {},
           {"Bundle store differs."},
           1,
           {{kVerify, kBlockedDetail, Status::blocked},
            {kWarnings, "Bundle store differs.", Status::blocked},
            {kPath, retryDetail, Status::blocked}},
           Intake::escalateBoundaryMismatch,
           false},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const Chain chain = runChain({testing::failedTask("failed", 1, 3600, c.failedRetries)},
                                     inspectionWith(c.missing, c.warnings));
        const QueueSupportIntakePacket& packet = chain.intake;
        EXPECT_EQ(packet.items, c.items);
        EXPECT_EQ(packet.recommendedAction, c.action);
        EXPECT_EQ(packet.intakeReady, c.ready);
        EXPECT_EQ(packet.summary, c.ready ? kVerifiedSummary : kBlockedSummary);
        // Compares with the shared lookup rather than a literal, so this only proves that the
        // reason belongs to the chosen action. The literal text for a verified bundle is checked
        // in the test above.
        EXPECT_EQ(packet.actionReason, QueueRecoveryTerms::actionReason(c.action));
        // The handoff's notes come first, then the intake's own.
        QStringList notes = chain.handoff.supportNotes;
        // The handoff adds this note for missing files as well, and the intake does not merge the
        // two, so the expected list holds it twice.
        if (!c.missing.isEmpty()) notes << kFreshBundleNote;
        if (!c.warnings.isEmpty()) notes << kUntrustedNote;
        EXPECT_EQ(packet.intakeNotes, notes);
      });
}

// 30 hours is past the 24-hour limit, so the queue escalates even with no retries. Readiness
// describes the bundle and not the queue, which is why the intake is still ready.
TEST(QueueSupportIntake, EscalatedQueueWithACleanBundleSaysSoToSupport) {
  const Chain chain =
      runChain({testing::failedTask("failed", 1, 30 * 3600, 0)}, inspectionWith({}, {}));
  EXPECT_EQ(chain.handoff.recoveryAction, QueueRecoveryAction::escalate);
  // Must be an ASSERT: with fewer items the index below would read past the end.
  ASSERT_EQ(chain.intake.items.size(), 2u);
  EXPECT_EQ(chain.intake.items[1].detail,
            "Support should escalate this queue instead of directing local replay.");
  EXPECT_TRUE(chain.intake.intakeReady);
}

// The packet is put together by hand and need not be one the service would build. Its three items
// bring one status each, so the stored names of ready, actionRequired and blocked are covered.
TEST(QueueSupportIntake, StoredMapKeepsItsKeyOrderAndValueNames) {
  const QueueSupportIntakePacket packet{
      .summary = kBlockedSummary,
      .intakeReady = false,
      .recommendedAction = Intake::escalateBoundaryMismatch,
      .actionReason = "Reason.",
      .items = {{kVerify, kBlockedDetail, Status::blocked},
                {kConfirm, "Blocked \"handoff\".", Status::actionRequired},
                {kPath, "Fine.", Status::ready}},
      .intakeNotes = {"First.", "Second."}};
  // Comparing the encoded text as a whole makes key order part of the check; renaming an enum
  // value or moving a key changes the stored form and fails here. In the raw strings the
  // backslashes stand for themselves, so they are the JSON escapes of the quotes in the detail.
  EXPECT_EQ(
      json::encode(packet.toMap()),
      QStringLiteral(
          R"({"summary":"Support intake is blocked until bundle warnings or missing evidence are resolved.",)"
          R"("intakeReady":false,"recommendedAction":"escalateBoundaryMismatch","actionReason":"Reason.",)"
          R"("items":[{"title":"Verify bundle scope and integrity","detail":"The received bundle has warnings that block intake.","status":"blocked"},)"
          R"({"title":"Confirm handoff readiness","detail":"Blocked \"handoff\".","status":"actionRequired"},)"
          R"({"title":"Follow the verified recovery path","detail":"Fine.","status":"ready"}],)"
          R"("intakeNotes":["First.","Second."]})"));

  // Empty values are written out and not left away: a reader of the map finds all six keys, with
  // "" for texts and [] for lists.
  const QueueSupportIntakePacket empty{.recommendedAction = Intake::proceedWithVerifiedBundle};
  EXPECT_EQ(json::encode(empty.toMap()),
            QStringLiteral(R"({"summary":"","intakeReady":false,"recommendedAction":)"
                           R"("proceedWithVerifiedBundle","actionReason":"","items":[],)"
                           R"("intakeNotes":[]})"));
}

}  // namespace
}  // namespace velmorant
