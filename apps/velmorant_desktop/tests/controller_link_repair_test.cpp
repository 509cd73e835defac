// The manager's cloud link repair through the controller: who may run it,
// the verified backup that comes before any request, a terminal whose token
// cannot be refreshed, and the push with what it leaves for review. Shops
// are onboarded and linked on the test backend's cloud routes.

#include "controller_onboarding_fixture.h"

#include "core_domain/staff/staff_permission.h"

#include <QFileInfo>

namespace velmorant {
namespace {

using testing::BackendAnswer;
using testing::BackendFault;
using testing::ControllerEnvironment;
using testing::ControllerOnboardingTest;
using testing::forEachCase;
using testing::TestBackend;
using testing::TestCloudRoutes;
using testing::waitForTask;

// The whole status of a repair that left nothing failing. A repair that had to fetch a new token
// ends with the same words, so the tests tell the two apart by the provisioning requests and not
// by this text.
const QString kRepaired =
    QStringLiteral("Cloud link repaired. Backup saved, token checked, and online sync is ready.");

// Each test brings a shop to some state, notes how many requests the backend has already had, runs
// repair() and compares. The counts are taken as differences because onboarding provisions and
// pushes by itself.
class ControllerLinkRepair : public ControllerOnboardingTest {
 protected:
  // The Documents backup folder of a production terminal whose Documents
  // folder is the test's folder.
  QString documentsFolder() const {
    return dir.filePath(QStringLiteral("Velmorant/production/backups"));
  }

  // The repair a minute after the onboarding, whose own backup took the
  // onboarding's time as its name.
  void repair(VelmorantController& controller) {
    // The clock moves before the repair starts, not after it, so times the repair stores can be
    // compared with clock.now() once it is done.
    clock.advanceSeconds(60);
    waitForTask(controller.repairCloudLinkFromBackupSync());
  }

  // A change of a customer queued in the running scope.
  static void queueChange(VelmorantController& controller, const QString& id) {
    // The coordinator is taken from the controller's state at the call, so one must be running.
    // The commit goes through the repository, which is how the repair comes to count the change as
    // pending.
    JsonMap payload = JsonMap::object();
    payload["id"] = id.toStdString();
    payload["name"] = "Ama";
    const SyncTask task = Access::state(controller)
                              .syncCoordinator->preparePendingTask(id, QStringLiteral("customer"),
                                                                   SyncOperation::create, payload);
    Access::repository(controller).commitScopedMutationBatch({task});
  }

  // Returns the details of the one event of this type. The checks are EXPECTs because the function
  // returns a value. With no event it gives back an empty object, so the callers' lookups fall to
  // their defaults and fail there instead of reading events[0] of an empty list.
  static JsonMap onlyAuditDetails(VelmorantController& controller, const QString& eventType) {
    const auto events = auditEvents(controller, eventType);
    EXPECT_EQ(events.size(), 1u) << eventType.toStdString();
    if (events.empty()) return JsonMap::object();
    EXPECT_EQ(events[0].entityType, QStringLiteral("terminalProfile"));
    EXPECT_EQ(events[0].entityId, controller.terminalProfile().deviceId);
    return detailsOf(events[0]);
  }
};

// Role and permission are both needed, and each row lacks one of them: the cashier holds every
// permission asked for but not the role, the manager has the role but not the settings permission.
TEST_F(ControllerLinkRepair, OnlyAManagerOrAboveMayRepairAndEveryRefusalIsAudited) {
  struct Case {
    const char* name;
    UserRole role;
    std::optional<StaffPermissionSet> permissions;
    // Only the start of the status; the second row stops before the name of what is required.
    QString status;
  };
  forEachCase<Case>(
      {
          {"a cashier holding both permissions", UserRole::cashier,
           StaffPermissionSet{StaffPermission::backup, StaffPermission::settings},
           QStringLiteral("Cloud link repair failed: Cloud link repair requires manager access.")},
          {"a manager without the settings permission", UserRole::manager,
           StaffPermissionSet{StaffPermission::backup},
           QStringLiteral("Cloud link repair failed: Cloud link repair requires ")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The counter lives in the lambda across the rows, so they use shop1 and shop2. With a
        // shop of its own, each row can expect exactly one refusal in the audit.
        const auto controller = onboardedAndLinked(QStringLiteral("shop%1").arg(++folder));
        UserAccount user = signIn(*controller, c.role);
        user.permissions = c.permissions;
        // The account was changed as a copy. The permissions count only once it is put back as the
        // current user.
        Access::state(*controller).currentUser = user;
        const std::size_t provisionings = provisioningRequests().size();
        // Onboarding leaves a backup result behind, so a repair that backs nothing up shows as an
        // unchanged result and not as an empty one.
        const auto backup = controller->lastBackupResult();

        repair(*controller);

        EXPECT_TRUE(controller->statusMessage().startsWith(c.status))
            << controller->statusMessage().toStdString();
        EXPECT_FALSE(controller->busy());
        EXPECT_EQ(controller->lastBackupResult(), backup);  // nothing backed up
        EXPECT_EQ(provisioningRequests().size(), provisionings);
        const JsonMap details =
            onlyAuditDetails(*controller, QStringLiteral("cloud_link.repair_failed"));
        // The event holds the reason without the prefix, so the prefix and the stored message
        // together must give the status word for word. A missing message would leave the bare
        // prefix and fail.
        EXPECT_EQ(QStringLiteral("Cloud link repair failed: ") +
                      QString::fromStdString(details.value("message", "")),
                  controller->statusMessage());
      });
}

// The plain case: a linked terminal with nothing queued. What must change is the backup and its
// time; the token and the number of provisioning requests must not.
TEST_F(ControllerLinkRepair, ALinkedTerminalWithoutADriveIsBackedUpAndRepaired) {
  const auto controller = onboardedAndLinked(QStringLiteral("shop"));
  const std::size_t provisionings = provisioningRequests().size();
  // Copied before the repair so that it can be compared afterwards. An empty token would make the
  // header check below compare nothing but the word Bearer.
  const QString token = controller->terminalProfile().deviceSyncToken.value_or(QString());
  ASSERT_FALSE(token.isEmpty());
  // Nothing may be waiting here, or the zero counts in the audit event would not hold.
  ASSERT_TRUE(controller->syncTasks().empty());

  repair(*controller);

  EXPECT_EQ(controller->statusMessage(), kRepaired);
  // The Documents copy is the backup, verified; the drive was not there.
  ASSERT_TRUE(controller->lastBackupResult().has_value());
  EXPECT_FALSE(controller->lastBackupResult()->removableReady());
  ASSERT_TRUE(controller->lastBackupPath().has_value());
  // Both sides go through QFileInfo so that they are compared in the same absolute form.
  EXPECT_EQ(QFileInfo(*controller->lastBackupPath()).absolutePath(),
            QFileInfo(documentsFolder()).absoluteFilePath());
  EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(*controller->lastBackupPath()));
  // The repair began a minute after the onboarding, so this is the time of its own backup and not
  // of the earlier one.
  EXPECT_EQ(controller->lastProtectionAt(), clock.now());
  // The linked terminal's token is checked here and kept: no new one was
  // asked for, and the pushes send it.
  EXPECT_EQ(provisioningRequests().size(), provisionings);
  EXPECT_EQ(controller->terminalProfile().deviceSyncToken, token);
  // Read from the headers of the running coordinator's backend. The profile alone could hold the
  // right token while the pushes still sent another.
  EXPECT_EQ(authorizationOf(*controller), QStringLiteral("Bearer ") + token);

  const JsonMap details = onlyAuditDetails(*controller, QStringLiteral("cloud_link.repaired"));
  EXPECT_EQ(details.value("backupPath", ""), controller->lastBackupPath()->toStdString());
  // No count can be -1, so a key missing from the event fails here instead of passing for a zero.
  EXPECT_EQ(details.value("syncedDuringRepair", -1), 0);
  EXPECT_EQ(details.value("pendingBefore", -1), 0);
  EXPECT_EQ(details.value("failedAfter", -1), 0);
}

// Two changes are queued in each row and none stays pending, so synced and failed add up to two: 2
// + 0 when the push gets through, at once or with a new token, and 0 + 2 when the backend is
// unavailable.
TEST_F(ControllerLinkRepair, WorkPushedAndWorkStillFailingAreCounted) {
  enum class Backend { accepts, refusesTheToken, unavailable };
  struct Case {
    const char* name;
    Backend answer;
    QString status;
    std::int64_t synced;
    std::int64_t failedAfter;
    std::size_t provisionings;  // during the repair
  };
  forEachCase<Case>(
      {
          {"both changes pushed", Backend::accepts, kRepaired, 2, 0, 0},
          // The refused token is dropped, a fresh one fetched and the
          // second push carries both changes.
          {"the token refused", Backend::refusesTheToken, kRepaired, 2, 0, 1},
          {"the backend unavailable", Backend::unavailable,
           QStringLiteral("Cloud link checked and backup saved. 2 item(s) still need review."), 0,
           2, 0},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The rows share one backend, and a fault left from one of them could reach the onboarding
        // of the next.
        backend.clearFaults();
        const auto controller = onboardedAndLinked(QStringLiteral("push%1").arg(++folder));
        queueChange(*controller, QStringLiteral("cust-a%1").arg(folder));
        queueChange(*controller, QStringLiteral("cust-b%1").arg(folder));
        if (c.answer == Backend::unavailable) {
          // Set only after onboarding, whose own sync run must still get through for the shop to
          // be linked.
          backend.setFault(TestBackend::kPushPath, BackendFault::replaceWith(BackendAnswer::error(
                                                       503, QStringLiteral("unavailable"),
                                                       QStringLiteral("Try later"), true)));
        } else if (c.answer == Backend::refusesTheToken) {
          // The terminal still holds its token and does not know that the backend has stopped
          // accepting it; the repair finds out from the refused push.
          backend.revokeTokens();
        }
        const std::size_t provisionings = provisioningRequests().size();

        repair(*controller);

        EXPECT_EQ(provisioningRequests().size() - provisionings, c.provisionings);

        EXPECT_EQ(controller->statusMessage(), c.status);
        EXPECT_EQ(static_cast<std::int64_t>(controller->failedSyncTasks().size()), c.failedAfter);
        // Items that fail to push do not make the repair a failed one. The same event type is
        // written in all three rows, and only its counts differ.
        const JsonMap details =
            onlyAuditDetails(*controller, QStringLiteral("cloud_link.repaired"));
        EXPECT_EQ(details.value("pendingBefore", -1), 2);
        EXPECT_EQ(details.value("failedBefore", -1), 0);
        EXPECT_EQ(details.value("syncedDuringRepair", -1), c.synced);
        EXPECT_EQ(details.value("failedAfter", -1), c.failedAfter);
        EXPECT_EQ(details.value("pendingAfter", -1), 0);
      });
}

// The backup is a condition of the repair and not a side task: when the Documents copy fails,
// neither the provisioning route nor the push route may see a request.
TEST_F(ControllerLinkRepair, AFailedDocumentsCopyStopsTheRepairBeforeAnyRequest) {
  // A folder cannot be made beneath a plain file, so the backup fails whatever rights the test
  // runs with.
  const QString plainFile = dir.writeFile(QStringLiteral("plain-file"), "x");
  const auto controller =
      start(withProvisioning({{QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"),
                               plainFile + QStringLiteral("/docs")}}),
            QStringLiteral("shop"));
  // The onboarding runs with the same unusable folder and must succeed all the same; only the
  // repair is stopped by it.
  ASSERT_TRUE(onboard(*controller)) << controller->statusMessage().toStdString();
  const std::size_t provisionings = provisioningRequests().size();
  const std::size_t pushes = backend.requestsTo(TestBackend::kPushPath).size();

  repair(*controller);

  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Cloud link repair failed: Documents backup did not "
                           "complete, so cloud link repair was stopped."));
  ASSERT_TRUE(controller->lastBackupResult().has_value());
  // The failed attempt is still recorded as the last result, with its Documents part not ready.
  EXPECT_FALSE(controller->lastBackupResult()->documentsReady());
  EXPECT_EQ(provisioningRequests().size(), provisionings);
  EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushes);
  // Called for its own checks: one event, naming this terminal.
  onlyAuditDetails(*controller, QStringLiteral("cloud_link.repair_failed"));
}

// Both rows end in the blocked event, but with different words: a linked terminal has lost its
// token, the other never had a link. In both the backup is already made when the refusal comes,
// and nothing is pushed.
TEST_F(ControllerLinkRepair, ATokenThatCannotBeRefreshedEndsTheRepairBlockedAfterTheBackup) {
  struct Case {
    const char* name;
    bool linked;
    QString status;
  };
  forEachCase<Case>(
      {
          {"a linked terminal", true,
           QStringLiteral("Cloud link repair saved a backup, but the terminal token could not be "
                          "refreshed. Local work remains saved here.")},
          {"a terminal never linked", false,
           QStringLiteral(
               "Cloud link repair saved a backup, but this terminal is not linked to the cloud "
               "yet.")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        backend.clearFaults();
        const QString name = QStringLiteral("blocked%1").arg(++folder);
        const auto controller = c.linked ? onboardedAndLinked(name) : onboardedOffline(name);
        if (c.linked) {
          // The linked terminal lost its token: only a new one would do.
          VelmorantControllerState& state = Access::state(*controller);
          // The token has to go from the held profile, the stored row and the running scope. The
          // scope is rebuilt last, when neither profile has the token any more.
          state.terminalProfile = state.terminalProfile.copyWith({.deviceSyncToken = std::nullopt});
          Access::repository(*controller).saveTerminalProfile(state.terminalProfile);
          Access::rebuildRuntimeScope(*controller, controller->syncContext());
        }
        const std::size_t provisionings = provisioningRequests().size();
        // Set after the shop is ready, because the linked row needs this route for its onboarding.
        backend.setFault(TestCloudRoutes::kProvisionPath,
                         BackendFault::replaceWith(BackendAnswer::json(
                             401, json::decode(QStringLiteral(R"({"message": "Key refused"})")))));
        const std::size_t pushes = backend.requestsTo(TestBackend::kPushPath).size();

        repair(*controller);

        EXPECT_EQ(controller->statusMessage(), c.status);
        // One request and no more: the refused provisioning is not tried again within the same
        // repair.
        EXPECT_EQ(provisioningRequests().size(), provisionings + 1);
        ASSERT_TRUE(controller->lastBackupPath().has_value());
        EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushes);
        const JsonMap details =
            onlyAuditDetails(*controller, QStringLiteral("cloud_link.repair_blocked"));
        // The default is the opposite of what the row expects, so a missing key fails in both
        // rows.
        EXPECT_EQ(details.value("cloudLinked", !c.linked), c.linked);
        EXPECT_EQ(details.value("backupPath", ""), controller->lastBackupPath()->toStdString());
        // A blocked repair must not be written down as a finished one as well.
        EXPECT_TRUE(auditEvents(*controller, QStringLiteral("cloud_link.repaired")).empty());
      });
}

}  // namespace
}  // namespace velmorant
