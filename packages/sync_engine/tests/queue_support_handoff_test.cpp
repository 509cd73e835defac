/*
 * Checks the two steps that prepare a support handoff. The checklist service turns the guidance,
 * the reconciliation report and the bundle warnings into an ordered list of notes. The handoff
 * service takes that list, adds notes about the bundle itself and decides whether the packet is
 * ready. The second test passes a checklist written by hand, so the two steps are checked apart.
 */
#include "sync_engine/queue_support_handoff.h"
#include "sync_engine/queue_recovery_checklist.h"

#include "queue_support_test_tasks.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kFreshBundleNote;
using A = QueueRecoveryAction;

const QString kBoundaryNote =
    "Include queue boundary warnings in the support handoff before any retry or resolution "
    "attempt.";
const QString kGapNote =
    "Sequence gaps mean support should review whether queue history is incomplete before "
    "replaying work.";
const QString kBundleNote =
    "Bundle inspection warnings must be included in the escalation package so support does not "
    "trust the bundle blindly.";
const QString kEscalateNote =
    "Attach the newest support bundle and note why local recovery was blocked.";
const QString kResolveNote =
    "Record the backend confirmation reference before removing failed tasks from the live queue.";
const QString kRetryNote =
    "If retry still fails with the same error, capture the latest support bundle before resolving "
    "any task.";
const QString kWarningsHandoffNote =
    "Include every bundle warning in the support handoff so mismatched tenant/store/device "
    "context is explicit.";

// Notes come in a fixed order: boundary, gaps, bundle, then the one for the action. The action
// none adds nothing, so without other findings the list is empty.
TEST(QueueRecoveryChecklist, NotesFollowTheReportTheBundleAndTheAction) {
  struct Case {
    bool drift;
    bool gaps;
    QStringList bundleWarnings;
    A action;
    QStringList notes;
  };
  // A kind of finding gives one note however often it occurs: two bundle warnings in the last row
  // add kBundleNote once, and a gap count of 4 adds kGapNote once.
  forEachCase<Case>(
      {
          {false, false, {}, A::none, {}},
          {false, false, {}, A::retry, {kRetryNote}},
          {false, false, {}, A::resolve, {kResolveNote}},
          {false, true, {}, A::escalate, {kGapNote, kEscalateNote}},
          {false, false, {"Bundle tenant differs."}, A::none, {kBundleNote}},
          {true,
           true,
           {"a", "b"},
           A::escalate,
           {kBoundaryNote, kGapNote, kBundleNote, kEscalateNote}},
      },
      [](const Case& c) {
        QueueReconciliationReport report;
        if (c.drift) report.boundaryViolations.push_back({"task", "store"});
        if (c.gaps) report.sequenceGapCount = 4;
        // Conflicts alone add no note.
        report.sameEntityConflicts.push_back({"product", "p1", 2});
        const QueueRecoveryGuidance guidance{.action = c.action};
        EXPECT_EQ(QueueRecoveryChecklistService().build(guidance, report, c.bundleWarnings),
                  QueueRecoveryChecklist{c.notes});
      });
}

// Boundary warnings only add a note here, so a packet with warnings and no missing file is still
// ready. Stopping on warnings is left to the intake, which follows the handoff.
TEST(QueueSupportHandoff, OnlyMissingFilesBlockTheHandoff) {
  struct Case {
    QStringList missingFiles;
    QStringList boundaryWarnings;
    bool ready;
    QStringList notes;
  };
  // The checklist note stays in front. After it comes the fresh bundle note if files are missing,
  // then the note on warnings; two missing files still add a single note.
  forEachCase<Case>(
      {
          {{}, {}, true, {kRetryNote}},
          {{"queue.json"}, {}, false, {kRetryNote, kFreshBundleNote}},
          {{}, {"Bundle device differs."}, true, {kRetryNote, kWarningsHandoffNote}},
          {{"queue.json", "audit.json"},
           {"Bundle device differs."},
           false,
           {kRetryNote, kFreshBundleNote, kWarningsHandoffNote}},
      },
      [](const Case& c) {
        SupportBundleInspection inspection;
        inspection.requiredFilesMissing = c.missingFiles;
        inspection.boundaryWarnings = c.boundaryWarnings;
        // Action and summary are what the packet takes over from the guidance, so nothing else is
        // set.
        const QueueRecoveryGuidance guidance{
            .action = A::retry, .summary = "Retry failed sync work before using queue resolution."};
        const QueueSupportHandoffPacket packet = QueueSupportHandoffService().build(
            inspection, QueueRecoveryChecklist{{kRetryNote}}, guidance);
        EXPECT_EQ(packet.ready, c.ready);
        EXPECT_EQ(packet.recoveryAction, A::retry);
        EXPECT_EQ(packet.supportNotes, c.notes);
        // The packet's summary is the guidance summary, a space, and one sentence chosen by
        // readiness. The intake shows this text to support, so its wording matters beyond this
        // step.
        EXPECT_EQ(packet.summary,
                  c.ready ? "Retry failed sync work before using queue resolution. Support notes "
                            "are ready for handoff."
                          : "Retry failed sync work before using queue resolution. Support handoff "
                            "is blocked until missing files are recreated.");
      });
}

}  // namespace
}  // namespace velmorant
