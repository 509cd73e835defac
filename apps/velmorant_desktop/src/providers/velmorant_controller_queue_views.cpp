// The read side of the sync work: queue views of the running scope, the sync
// summary, the readiness labels, the queue's reconciliation and recovery
// guidance, and the support bundles taken in, re-inspected at start.

#include "core_domain/clock.h"
#include "core_domain/identity/user_facing_status_labels.h"
#include "core_domain/json_map.h"
#include "providers/velmorant_controller.h"
#include "providers/velmorant_controller_state.h"

#include <algorithm>

namespace velmorant {

namespace {

// Keeps the tasks for which keep returns true, in their order. The list comes in by value, so the
// erasing works on this function's own copy, and keep is negated because std::erase_if removes
// what its condition matches.
template <typename Keep>
std::vector<SyncTask> tasksWhere(std::vector<SyncTask> tasks, Keep keep) {
  std::erase_if(tasks, [&](const SyncTask& task) { return !keep(task); });
  return tasks;
}

}  // namespace

// The task lists, the state counts and the sync summary share this filter, so they cover the same
// four ids. It is built from the running sync context on each call, so a changed context takes
// effect at the next read.
StoreScopeFilter VelmorantController::syncScopeFilter() const {
  const SyncContext& context = m_state->syncContext;
  return {.tenantId = context.tenantId,
          .storeId = context.storeId,
          .branchId = context.branchId,
          .deviceId = context.deviceId};
}

// ---- Queue views

std::vector<SyncTask> VelmorantController::syncTasks() const {
  return m_state->repository->listSyncTasks(syncScopeFilter());
}

// Reads the whole queue of the scope and filters it in memory. A caller that needs only the number
// gets it more cheaply from syncTaskStateCounts().
std::vector<SyncTask> VelmorantController::failedSyncTasks() const {
  return tasksWhere(syncTasks(),
                    [](const SyncTask& task) { return task.state() == SyncState::failed; });
}

std::vector<SyncTask> VelmorantController::reviewRequiredSyncTasks() const {
  return tasksWhere(syncTasks(), [](const SyncTask& task) { return task.requiresManagerReview(); });
}

// The number comes from the repository's state count, not from the length of
// reviewRequiredSyncTasks(). A change to what requiresManagerReview() accepts must therefore be
// matched in that count, or the number and the list drift apart.
std::int64_t VelmorantController::reviewRequiredTaskCount() const {
  return syncTaskStateCounts().reviewRequired;
}

std::vector<ResolvedSyncTaskRecord> VelmorantController::resolvedSyncTasks() const {
  return m_state->repository->listResolvedSyncTasks(syncScopeFilter());
}

std::vector<SyncedSyncTaskRecord> VelmorantController::syncedTasks() const {
  return m_state->repository->listSyncedSyncTasks(syncScopeFilter());
}

// The synced history is counted and its latest sale looked up, never listed:
// the status bar reads this on every rebuild.
SyncOverview VelmorantController::syncOverview() const {
  return syncOverviewOf(syncTaskStateCounts());
}

SyncQueueStateCounts VelmorantController::syncTaskStateCounts() const {
  return m_state->repository->countSyncTaskStates(syncScopeFilter());
}

// Takes counts already read, so a caller that holds them does not count the queue a second time.
// The synced count and, where needed, the latest sale are still read from the repository here.
SyncOverview VelmorantController::syncOverviewOf(const SyncQueueStateCounts& counts) const {
  const StoreScopeFilter scope = syncScopeFilter();
  SyncOverview overview;
  overview.queuedCount = counts.queued;
  overview.alertCount = counts.failed;
  overview.syncedCount = m_state->repository->countSyncedSyncTasks(scope);

  // Restored tasks waiting for adoption outrank the other texts. With awaitingAdoption at 3, the
  // text starts with "3 restored sync task(s)" even on a linked terminal, and the latest sale is
  // not looked up.
  if (counts.awaitingAdoption > 0) {
    overview.lastSyncText = QString::number(counts.awaitingAdoption) +
                            QStringLiteral(" restored sync task(s) still require manager adoption");
  } else if (hasCloudIdentityLink() || m_state->terminalProfile.cloudProvisioningStatus ==
                                           CloudProvisioningStatus::localOnly) {
    // Reached with a cloud link, or without one when the terminal's provisioning status is
    // localOnly. No synced sale in the scope gives "Not yet".
    const std::optional<UtcDateTime> latest = m_state->repository->getLatestSaleSyncedAt(scope);
    overview.lastSyncText = latest ? QStringLiteral("Last sale synced ") +
                                         velmorant::lastProtectionTimeLabel(latest, Clock::now())
                                   : QStringLiteral("Not yet");
  } else {
    // What remains is a terminal without a cloud link whose provisioning status is something other
    // than localOnly.
    overview.lastSyncText = UserFacingStatusLabels::labelFor(QStringLiteral("pending-cloud-link")) +
                            QStringLiteral("; local data is safe and will sync after setup.");
  }
  return overview;
}

// ---- Readiness

bool VelmorantController::onlineSyncReadyOutOfBox() const {
  // A local-only backend decides alone: not even an existing cloud link makes the terminal ready.
  // Otherwise one of the three conditions below is enough, so ready means that syncing can be set
  // up or run, not that anything has been uploaded.
  if (backendIsLocalOnly()) return false;
  return onlineSyncConfigured() || m_state->config.cloudTenantProvisioningCanRun() ||
         hasCloudIdentityLink();
}

QString VelmorantController::onlineSyncReadinessSummary() const {
  // Asked before readiness because a cloud link alone can already count as ready, and the general
  // text would then hide that the connection setup is still being refreshed.
  if (linkedCloudTerminalMissingSyncToken()) {
    return QStringLiteral(
        "This terminal is linked online. The app will refresh its connection setup "
        "automatically before protecting saved work online.");
  }
  if (onlineSyncReadyOutOfBox()) {
    return QStringLiteral(
        "Online protection runs automatically from this terminal. Saved changes remain "
        "protected and upload when the connection check runs.");
  }
  return QStringLiteral(
      "Online protection is not connected yet. Selling remains available on this device.");
}

QString VelmorantController::onlineSyncReadinessLabel() const {
  if (linkedCloudTerminalMissingSyncToken()) return QStringLiteral("Connection setup refreshing");
  if (onlineSyncReadyOutOfBox()) return QStringLiteral("Ready");
  return QStringLiteral("Saved here");
}

// Readiness is asked first here, the reverse of onlineSyncReadinessLabel(). The queue is read only
// once both connection checks have passed.
QString VelmorantController::onlineSyncProtectionStatusLabel() const {
  if (!onlineSyncReadyOutOfBox()) return QStringLiteral("Saved here");
  if (linkedCloudTerminalMissingSyncToken()) return QStringLiteral("Connection setup refreshing");
  const SyncOverview overview = syncOverview();
  // Failed tasks outrank waiting ones: 1 failed and 5 queued gives "Needs review". "Protected"
  // needs both counts at zero.
  if (overview.alertCount > 0) return QStringLiteral("Needs review");
  if (overview.queuedCount > 0) return QStringLiteral("Waiting");
  return QStringLiteral("Protected");
}

// ---- Reconciliation and guidance

QueueReconciliationReport VelmorantController::queueReconciliationReport() const {
  return m_state->queueReconciliation.build(m_state->syncContext, syncTasks(),
                                            *m_state->repository);
}

QueueRecoveryGuidance VelmorantController::queueRecoveryGuidance() const {
  // The queue is read twice, once inside the report and once for the second argument. Nothing is
  // cached, so each call reflects the store as it is then.
  return m_state->queueRecoveryGuidance.build(queueReconciliationReport(), syncTasks());
}

// ---- Support bundle intake

std::vector<SupportBundleIntakeRecord> VelmorantController::supportBundleIntakeRecords() const {
  // Matches on tenant, store and device but not on branch, in line with the intake records built
  // below, which carry no branch id.
  const SyncContext& context = m_state->syncContext;
  return m_state->repository->listSupportBundleIntakeRecords(context.tenantId, context.storeId,
                                                             context.deviceId);
}

// The record id comes from the caller, so a renewed record keeps its identity while inspectedAt
// moves to the present. The warnings and missing files are stored as counts, and the full
// inspection and packet beside them as JSON.
SupportBundleIntakeRecord VelmorantController::buildSupportBundleIntakeRecord(
    const SupportBundleInspection& inspection, const QString& bundlePath,
    const QueueSupportIntakePacket& intakePacket, const QString& recordId) const {
  const SyncContext& context = m_state->syncContext;
  return SupportBundleIntakeRecord{
      .recordId = recordId,
      .bundlePath = bundlePath,
      .inspectedAt = Clock::now(),
      .tenantId = context.tenantId,
      .storeId = context.storeId,
      .branchId = std::nullopt,
      .deviceId = context.deviceId,
      .isReadyForHandoff = inspection.isReadyForHandoff(),
      .intakeReady = intakePacket.intakeReady,
      .boundaryWarningCount = static_cast<std::int64_t>(inspection.boundaryWarnings.size()),
      .missingFileCount = static_cast<std::int64_t>(inspection.requiredFilesMissing.size()),
      .inspectionJson = json::encode(inspection.toMap()),
      .intakePacketJson = json::encode(intakePacket.toMap()),
  };
}

// Construction step 21: the bundles taken in for this terminal are inspected
// again; the newest one that still verifies is kept, records of other scopes
// and of bundles that are gone or changed are dropped, in one transaction
// with the audit event of the pass. Never fails the start: a store that
// cannot be read or written here leaves the intake empty.
void VelmorantController::restoreLastSupportBundleIntake() {
  // Both are cleared before the try, so a failure further down leaves no earlier intake behind.
  m_state->lastSupportBundleInspection.reset();
  m_state->lastSupportBundleIntakeRecord.reset();
  try {
    const SyncContext context = m_state->syncContext;
    SqliteLocalStore& store = *m_state->store;
    // The newest bundle that still verifies first.
    std::vector<std::pair<SupportBundleInspection, SupportBundleIntakeRecord>> renewedRecords;
    store.runInImmediateTransaction([&] {
      std::int64_t foreignCount = 0;
      // Counted before the purge below, since these records can no longer be read afterwards and
      // the audit event needs their number.
      for (const SupportBundleIntakeRecord& record : store.getSupportBundleIntakeRecords()) {
        if (record.tenantId != context.tenantId || record.storeId != context.storeId ||
            record.deviceId != context.deviceId) {
          ++foreignCount;
        }
      }
      store.purgeSupportBundleIntakeRecordsOutsideScope(context.tenantId, context.storeId,
                                                        context.deviceId);

      const std::vector<SupportBundleIntakeRecord> scoped = supportBundleIntakeRecords();
      // With no record for this terminal the pass ends here, before the audit event, and the
      // intake stays empty.
      if (scoped.empty()) return;
      const SupportBundleTerminalScope terminal{.tenantId = context.tenantId,
                                                .storeId = context.storeId,
                                                .branchId = context.branchId,
                                                .deviceId = context.deviceId};
      std::vector<QString> goneRecordIds;
      for (const SupportBundleIntakeRecord& record : scoped) {
        // Each record has its own try, so one bundle that throws is marked for removal while the
        // others are still renewed and the transaction goes on.
        try {
          const SupportBundleInspection inspection =
              SqliteLocalStore::inspectSupportBundle(record.bundlePath, terminal);
          // The steps build on each other: the report feeds the checklist, the checklist the
          // handoff, and the handoff the intake packet stored with the record.
          const QueueReconciliationReport report = queueReconciliationReport();
          const QueueRecoveryChecklist checklist = m_state->queueRecoveryChecklist.build(
              queueRecoveryGuidance(), report, inspection.boundaryWarnings);
          const QueueSupportHandoffPacket handoff =
              m_state->queueSupportHandoff.build(inspection, checklist, queueRecoveryGuidance());
          const QueueSupportIntakePacket packet =
              m_state->queueSupportIntake.build(inspection, handoff);
          // Appended in the order of the scoped list. The front() calls below take the first entry
          // as the newest, so this order must be kept.
          renewedRecords.emplace_back(
              inspection, buildSupportBundleIntakeRecord(inspection, record.bundlePath, packet,
                                                         record.recordId));
        } catch (...) {
          goneRecordIds.push_back(record.recordId);
        }
      }
      for (const auto& renewed : renewedRecords) store.recordSupportBundleIntake(renewed.second);
      for (const QString& recordId : goneRecordIds) store.removeSupportBundleIntakeRecord(recordId);

      // Empty when no bundle verified; the audit event is then still written, with no restored id.
      const std::optional<QString> restoredId =
          renewedRecords.empty() ? std::nullopt
                                 : std::optional(renewedRecords.front().second.recordId);
      JsonMap details = JsonMap::object();
      details["scopedRecordCount"] = static_cast<std::int64_t>(scoped.size());
      details["foreignScopedPurgedCount"] = foreignCount;
      // Counts every renewed record, though only the first is held in memory. With 3 scoped
      // records of which 1 threw, the event shows 3 scoped, 2 restored and 1 purged.
      details["restoredCount"] = static_cast<std::int64_t>(renewedRecords.size());
      details["purgedCount"] = static_cast<std::int64_t>(goneRecordIds.size());
      details["restoredRecordId"] = json::text(restoredId);
      recordAuditEvent(details, restoredId, QStringLiteral("supportBundleIntake"),
                       QStringLiteral("support_bundle.intake_reconciled"));
    });
    // Set only after the transaction has returned: if it throws, the outer catch is reached first
    // and the controller holds no intake that the store did not take.
    if (!renewedRecords.empty()) {
      m_state->lastSupportBundleInspection = renewedRecords.front().first;
      m_state->lastSupportBundleIntakeRecord = renewedRecords.front().second;
    }
  } catch (...) {
    // The intake is a support aid; the terminal starts without it.
  }
}

}  // namespace velmorant
