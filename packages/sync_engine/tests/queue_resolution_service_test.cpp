/*
 * Checks how a resolution note is stripped of credentials and how archive records are built for
 * tasks that are resolved by hand or superseded by a newer mutation. The note tests call the
 * static sanitizer directly; the record tests see it again through the finished record. Record
 * tests start from one failed task that fits the active context and change only what the case is
 * about. Bad input is refused by exception: ArgumentError for a blank note, StateError for a task
 * in the wrong state or scope.
 */
#include "sync_engine/queue_resolution_service.h"
#include "core_domain/errors.h"
#include "core_domain/sync/superseded_sync_task.h"

#include "queue_support_test_tasks.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::kQueueContext;

// The non-zero last field makes a loss of the finest time digits show up when resolvedAt is
// compared.
const UtcDateTime kResolutionNow = UtcDateTime::fromUtcFields(2026, 4, 2, 10, 0, 0, 0, 250);

// Baseline for the record tests, separate from the helper of the same name in the testing
// namespace. With no changes given the task comes back as built here: failed, in the scope of
// kQueueContext, and without a branch id. A case that sets one field therefore fails for that
// field alone.
SyncTask failedTask(SyncTaskChanges changes = {}) {
  SyncTask task({.id = QStringLiteral("sync_product_p1_1"),
                 .entityType = QStringLiteral("product"),
                 .entityId = QStringLiteral("p1"),
                 .operation = SyncOperation::update,
                 .payloadJson = QStringLiteral(R"({"id":"p1"})"),
                 .tenantId = kQueueContext.tenantId,
                 .storeId = kQueueContext.storeId,
                 .deviceId = kQueueContext.deviceId,
                 .idempotencyKey = QStringLiteral("sync_product_p1_1"),
                 .sequenceNumber = 12,
                 .retryCount = 3,
                 .state = SyncState::failed,
                 .createdAt = UtcDateTime::fromUtcFields(2026, 4, 1),
                 .lastError = QStringLiteral("RemoteSyncRejectedException(statusCode: 422)"),
                 .nextAttemptAt = UtcDateTime::fromUtcFields(2026, 4, 1, 0, 5),
                 .reviewAdoptedByRole = QStringLiteral("manager")});
  return task.copyWith(changes);
}

// A credential is recognised in any letter case, with a space, hyphen or underscore inside its
// name and with '=' or ':' after it, and comes out under one lowercase spelling. For example
// "Access-Token = abc123;x" becomes "access_token:redacted;x": the value ends at the semicolon,
// which is kept.
TEST(QueueResolutionNote, CleansCredentialsAndKeepsTheRest) {
  struct Case {
    QString note;
    QString expected;
  };
  // Whitespace runs, line breaks included, shrink to one space and the ends are trimmed. A value
  // reaches to the next space, comma or semicolon, so the whole database address disappears but
  // "down" stays. Bearer values are also caught without a key before them. The last row guards the
  // word boundary: "retokenize:" contains "token" but is no credential key.
  forEachCase<Case>(
      {{"  rejected\n\tfor good\r\n by backend ", "rejected for good by backend"},
       {"access_token=abc123, retry later", "access_token:redacted, retry later"},
       {"access token: abc123", "access_token:redacted"},
       {"Access-Token = abc123;x", "access_token:redacted;x"},
       {"refresh token=r1 ok", "refresh_token:redacted ok"},
       {"TOKEN: t1", "token:redacted"},
       {"authorization: Bearer eyJhbGci.OiJ-IUz_I1 sent", "authorization:bearer redacted sent"},
       {"sent bearer abc.DEF-123_~+/x== twice", "sent bearer redacted twice"},
       {"database url=postgres://u:p@h/db down", "database_url:redacted down"},
       {"password=hunter2, then more", "password:redacted, then more"},
       {"Secret: s3;tail", "secret:redacted;tail"},
       {"retokenize: keeps words that only contain token",
        "retokenize: keeps words that only contain token"}},
      [](const Case& c) {
        EXPECT_EQ(QueueResolutionService::sanitizeResolutionNote(c.note), c.expected);
      });
}

// The limit counts UTF-16 units, as QString does. 300 are cut to 240, and exactly 240 pass
// unchanged.
TEST(QueueResolutionNote, KeepsAtMost240CharactersAndRefusesBlankNotes) {
  EXPECT_EQ(QueueResolutionService::sanitizeResolutionNote(QString(300, QLatin1Char('x'))),
            QString(240, QLatin1Char('x')));
  EXPECT_EQ(QueueResolutionService::sanitizeResolutionNote(QString(240, QLatin1Char('y'))),
            QString(240, QLatin1Char('y')));
  // A character outside the basic plane is never cut in half.
  const QString note =
      QString(239, QLatin1Char('z')) + QString::fromUtf8("\xF0\x9F\x92\xB0") + "tail";
  // The four UTF-8 bytes become two UTF-16 units, at positions 240 and 241. A plain cut at 240
  // would keep half of the pair, so the whole character is dropped and 239 units remain.
  EXPECT_EQ(QueueResolutionService::sanitizeResolutionNote(note), QString(239, QLatin1Char('z')));
  // Caught by hand because the message is checked too; without the ADD_FAILURE an accepted blank
  // note would pass silently.
  try {
    QueueResolutionService::sanitizeResolutionNote(QStringLiteral(" \n\t "));
    ADD_FAILURE() << "accepted";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.message(), "Queue resolution note is required.");
  }
}

// The arguments are the note, the time of resolution, the active context and the task. No user is
// given, so resolvedByUserId has to stay absent.
TEST(QueueResolutionService, ArchivesARejectedFailedTaskWithACleanNote) {
  const SyncTask task = failedTask();
  const ResolvedSyncTaskRecord record = QueueResolutionService().buildResolutionRecord(
      "backend rejected as non-retryable (E422): bad  payload password=pw", kResolutionNow,
      kQueueContext, task);
  EXPECT_TRUE(
      record.resolutionId.startsWith("resolved_tenant_1_store_1_device_1_sync_product_p1_1_"));
  // The id ends in a number after the last underscore. Only a lower bound is checked, so the
  // suffix may be larger than the resolution time in microseconds. A suffix that is no number
  // converts to 0 and fails here.
  EXPECT_GE(record.resolutionId.section('_', -1).toLongLong(),
            kResolutionNow.microsecondsSinceEpoch());
  EXPECT_EQ(record.resolutionReason,
            "backend rejected as non-retryable (E422): bad payload password:redacted");
  EXPECT_EQ(record.branchId, kQueueContext.branchId);  // the task had none
  EXPECT_EQ(record.resolvedAt, kResolutionNow);
  EXPECT_EQ(record.resolvedByUserId, std::nullopt);
  // From here on the record must repeat what the task held. Archiving does not reset the retry
  // count, the error or the planned next attempt.
  EXPECT_EQ(record.state, SyncState::failed);
  EXPECT_EQ(record.retryCount, 3);
  EXPECT_EQ(record.sequenceNumber, 12);
  EXPECT_EQ(record.lastError, task.lastError());
  EXPECT_EQ(record.nextAttemptAt, task.nextAttemptAt());
  EXPECT_EQ(record.reviewAdoptedByRole, "manager");
  EXPECT_EQ(record.operation, SyncOperation::update);
  EXPECT_EQ(record.payloadJson, task.payloadJson());
}

TEST(QueueResolutionService, ArchivesASupersededTaskWithCleanActors) {
  // Superseding does not require a failed task, so a pending one is used, and its state must reach
  // the record unchanged.
  const SyncTask pending = failedTask({.state = SyncState::pending});
  SyncTask::Fields noDevice = pending.fields();
  noDevice.deviceId.reset();
  const ResolvedSyncTaskRecord record = QueueResolutionService().buildSupersededRecord(
      kResolutionNow, QStringLiteral("  "), QStringLiteral(" user-7 token=abc "), kQueueContext,
      SyncTask(noDevice));
  // The task has no device id, so the device part of the id can only come from the context. The
  // "superseded" part sets these ids apart from those of resolved tasks.
  EXPECT_TRUE(record.resolutionId.startsWith(
      "resolved_tenant_1_store_1_device_1_superseded_sync_product_p1_1_"));
  EXPECT_EQ(record.resolutionReason, "superseded by newer local mutation before remote replay");
  // A role of blanks counts as not given, where a blank note would be refused. The user id goes
  // through the same credential cleaning as notes do.
  EXPECT_EQ(record.resolvedByRole, std::nullopt);
  EXPECT_EQ(record.resolvedByUserId, "user-7 token:redacted");
  // The device stays absent in the record even though the id names one, while the absent branch is
  // filled in from the context.
  EXPECT_EQ(record.deviceId, std::nullopt);
  EXPECT_EQ(record.branchId, "branch-1");
  EXPECT_EQ(record.state, SyncState::pending);
}

// Both ways out of the queue check tenant, store, branch and device, each with its own wording.
// They differ in the states they accept: resolving takes failed tasks only, superseding refuses a
// syncing one.
TEST(QueueResolutionService, RefusesTasksOfAnotherStateOrScope) {
  struct Case {
    SyncTaskChanges changes;
    QString resolveMessage;
    QString supersedeMessage;  // empty: superseding is allowed
  };
  // Each row changes one field of the baseline. The scope rows leave the state failed, so their
  // refusal can only come from the scope check.
  forEachCase<Case>(
      {{{.state = SyncState::pending},
        "Only failed sync tasks can be resolved from the live queue.",
        ""},
       {{.state = SyncState::syncing},
        "Only failed sync tasks can be resolved from the live queue.",
        "A syncing task cannot be superseded while remote replay is in progress."},
       {{.tenantId = QStringLiteral("tenant-2")},
        "Resolved sync task tenant does not match the active sync context.",
        "Superseded sync task tenant does not match the active sync context."},
       {{.storeId = QStringLiteral("store-2")},
        "Resolved sync task store does not match the active sync context.",
        "Superseded sync task store does not match the active sync context."},
       {{.branchId = QStringLiteral("branch-2")},
        "Resolved sync task branch does not match the active sync context.",
        "Superseded sync task branch does not match the active sync context."},
       {{.deviceId = QStringLiteral("device-2")},
        "Resolved sync task device does not match the active sync context.",
        "Superseded sync task device does not match the active sync context."},
       // An empty device id blocks a resolution but not a supersession.
       {{.deviceId = QStringLiteral("")},
        "Resolved sync task device does not match the active sync context.",
        ""}},
      [](const Case& c) {
        // One task goes through both builders, so every row tests the resolution and then the
        // supersession.
        const SyncTask task = failedTask(c.changes);
        try {
          QueueResolutionService().buildResolutionRecord("note", kResolutionNow, kQueueContext,
                                                         task);
          ADD_FAILURE() << "resolution accepted";
        } catch (const StateError& error) {
          EXPECT_EQ(error.message(), c.resolveMessage);
        }
        // With no message expected, superseding has to succeed, and the case must end here or the
        // refusal check below would report it as wrongly accepted.
        if (c.supersedeMessage.isEmpty()) {
          EXPECT_NO_THROW(QueueResolutionService().buildSupersededRecord(kResolutionNow, {}, {},
                                                                         kQueueContext, task));
          return;
        }
        try {
          QueueResolutionService().buildSupersededRecord(kResolutionNow, {}, {}, kQueueContext,
                                                         task);
          ADD_FAILURE() << "supersession accepted";
        } catch (const StateError& error) {
          EXPECT_EQ(error.message(), c.supersedeMessage);
        }
      });
}

}  // namespace
}  // namespace velmorant
