// Linking an onboarded terminal to its cloud shop through the test backend's
// provisioning route: the link itself, token refreshes, when no attempt is
// made, and how each kind of failure reaches the shop.

#include "changed_backup_fixture.h"
#include "controller_onboarding_fixture.h"

#include "core_domain/sync/synced_sync_task_record.h"
#include "data_remote/http_tenant_provisioning_backend.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>

namespace velmorant {
namespace {

using namespace std::chrono_literals;
using testing::BackendAnswer;
using testing::BackendFault;
using testing::ControllerOnboardingTest;
using testing::forEachCase;
using testing::TestBackend;
using testing::TestCloudRoutes;
using testing::waitForTask;

// The constants below are the whole sentences a shop reads after a failed attempt. The tests
// compare them exactly, so rewording one in the controller breaks its cases here. This one covers
// both a backend that stays silent and a connection that drops.
const QString kUnreachable = QStringLiteral("Internet or cloud server is not reachable.");
const QString kNotAuthorised = QStringLiteral("Cloud setup is not authorised for this terminal.");
const QString kDuplicate =
    QStringLiteral("Online setup found a duplicate shop or terminal record.");
const QString kGeneric =
    QStringLiteral("Cloud setup could not complete. Retry when internet is available.");
// Expected when the backend answers the request but its mapping carries no deviceSyncToken. Such
// an answer counts as a failed attempt, not as a link without a token.
const QString kNoToken =
    QStringLiteral("Cloud did not return a terminal sync token for this linked terminal.");
// Expected when a terminal that is already linked gets a 500 while fetching a new token. The same
// status on a shop's first link gives kGeneric instead.
const QString kTokenRefresh = QStringLiteral(
    "Terminal sync token refresh could not complete. Local work remains saved and will retry "
    "automatically.");

// Scenes shared by the tests below. A test onboards a shop, bends its terminal profile or the
// backend's answer, runs one attempt through provision, and then compares the controller's state,
// its repository and the requests the backend received.
class ControllerCloudProvisioning : public ControllerOnboardingTest {
 protected:
  // Waits for the attempt to finish and returns its result. True does not prove that a request
  // went out: a linked terminal with a fresh token also gets true. With force an attempt is made
  // even on a terminal kept local only, but not where provisioning is switched off.
  static bool provision(VelmorantController& controller, bool force) {
    return waitForTask(Access::provisionCloudTenantNow(controller, force));
  }

  // The terminal profile as a test sets it, held and stored.
  static void setTerminal(VelmorantController& controller,
                          const TerminalProfile::Changes& changes) {
    // Held state and stored profile are changed together. expectFailure requires the two to be
    // equal, so a test that set only one of them could fail there for a reason of its own making.
    VelmorantControllerState& state = Access::state(controller);
    state.terminalProfile = state.terminalProfile.copyWith(changes);
    Access::repository(controller).saveTerminalProfile(state.terminalProfile);
  }

  // Provisioning that gives up on a silent backend after 200 ms.
  static void impatientProvisioning(VelmorantController& controller) {
    // Replaces the port of a controller that already exists, so it is called after onboarding and
    // before the attempt. The backend address stays the one from the controller's config; only the
    // wait per step is shortened.
    Access::state(controller).tenantProvisioningPort =
        std::make_unique<BackendTenantProvisioningPort>(
            std::make_unique<HttpTenantProvisioningBackend>(
                QUrl(controller.config().backendBaseUrl), QString(),
                JsonHttpExchangeOptions{.stepTimeout = 200ms}));
  }

  // A fault that answers with the given status and a JSON body holding only a message. Status and
  // message are chosen separately, so a case can pair a status with a misleading text.
  static BackendFault refusal(int status, const QString& message) {
    JsonMap body = JsonMap::object();
    body["message"] = message.toStdString();
    return BackendFault::replaceWith(BackendAnswer::json(status, body));
  }

  static JsonMap bodyOf(const testing::BackendRequest& request) { return request.json(); }

  // The failure as the shop sees it: on the terminal, in the status message
  // and in the audit.
  static void expectFailure(VelmorantController& controller, const QString& text,
                            CloudProvisioningStatus status) {
    // The status is a parameter because a failure does not mean the same for every terminal: a new
    // shop ends as failed, while a linked terminal keeps linked and only gains the error text.
    const TerminalProfile& terminal = controller.terminalProfile();
    EXPECT_EQ(terminal.cloudProvisioningStatus, status);
    EXPECT_EQ(terminal.cloudProvisioningError, text);
    // The stored profile must equal the held one, so the failure is still there when the profile
    // is next read from the repository.
    EXPECT_TRUE(Access::repository(controller).getTerminalProfile() == terminal);
    EXPECT_EQ(controller.statusMessage(), text);
    const auto events = auditEvents(controller, QStringLiteral("cloud_tenant.provisioning_failed"));
    // Guards the back() below, which is undefined on an empty list. An ASSERT in a helper leaves
    // only the helper, so the calling test goes on with its own checks.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(detailsOf(events.back())["message"], text.toStdString());
  }
};

// The successful first link, followed from the request through every local record it changes:
// terminal, store, identity mapping, device registration, onboarding task, status message and
// audit.
TEST_F(ControllerCloudProvisioning, ANewShopIsLinkedAndItsTenantRequestClosedByTheLink) {
  const auto controller = onboardedOffline(QStringLiteral("shop"));
  ASSERT_EQ(liveTasks(*controller, QStringLiteral("tenant_onboarding")).size(), 1u);
  // The id is kept now because the link takes the task out of the live list. It is needed later to
  // find the same task among the synced ones.
  const QString taskId = liveTasks(*controller, QStringLiteral("tenant_onboarding"))[0].id();
  EXPECT_EQ(controller->webMobileVisibilityLabel(),
            QStringLiteral("Web and mobile will see this store after cloud setup completes."));

  ASSERT_TRUE(provision(*controller, false)) << controller->statusMessage().toStdString();

  ASSERT_EQ(provisioningRequests().size(), 1u);
  // A first link asks for a new shop and sends the owner along, with the email and the local user
  // id. Later requests from a linked terminal carry no ownerAdmin.
  const JsonMap body = bodyOf(provisioningRequests()[0]);
  EXPECT_EQ(body["setupMode"], "createNewShop");
  EXPECT_EQ(body["localTenantId"], controller->syncContext().tenantId.toStdString());
  EXPECT_EQ(body["ownerAdmin"]["email"], kOwnerEmail.toStdString());
  EXPECT_EQ(body["ownerAdmin"]["id"], controller->currentUser()->id.toStdString());

  // The ids are compared with what the test cloud itself recorded, so a terminal that made up or
  // mixed up an id would be noticed.
  const TestCloudRoutes::Device& device = cloud.devices().back();
  const TerminalProfile& terminal = controller->terminalProfile();
  EXPECT_EQ(terminal.cloudProvisioningStatus, CloudProvisioningStatus::linked);
  EXPECT_EQ(terminal.cloudProvisioningError, std::nullopt);
  EXPECT_EQ(terminal.cloudTenantId, device.tenantId);
  EXPECT_EQ(terminal.cloudStoreId, device.storeId);
  EXPECT_EQ(terminal.cloudBranchId, device.branchId);
  EXPECT_EQ(terminal.cloudDeviceId, device.id);
  // Exact equality works because the test's clock stands still unless a test advances it. The same
  // holds for the expiry below, exactly 30 days after that moment.
  EXPECT_EQ(terminal.cloudLinkedAt, clock.now());
  EXPECT_EQ(terminal.deviceSyncToken, cloud.tokens().back().token);
  EXPECT_EQ(terminal.deviceSyncTokenExpiresAt, clock.now().addDays(30));
  EXPECT_TRUE(Access::repository(*controller).getTerminalProfile() == terminal);
  EXPECT_EQ(controller->storeProfile().cloudTenantId, device.tenantId);
  EXPECT_EQ(Access::repository(*controller).getStoreProfile()->cloudStoreId, device.storeId);
  // The mapping and the device registration are records of their own beside the terminal profile.
  // All of them must say linked after one attempt, or parts of the controller would disagree about
  // the link.
  const auto mapping = Access::repository(*controller).getLocalCloudIdentityMapping();
  EXPECT_EQ(mapping->mappingStatus, LocalCloudMappingStatus::cloudLinked);
  EXPECT_EQ(mapping->cloudDeviceId, device.id);
  EXPECT_EQ(Access::repository(*controller).getDeviceRegistration()->registrationState,
            DeviceRegistrationState::cloudLinked);
  // The runtime scope was rebuilt with the new token.
  EXPECT_EQ(authorizationOf(*controller), QStringLiteral("Bearer ") + *terminal.deviceSyncToken);
  EXPECT_TRUE(controller->onlineSyncConfigured());

  EXPECT_TRUE(liveTasks(*controller, QStringLiteral("tenant_onboarding")).empty());
  // The expectations inside the loop run only for a matching record. Without this flag the test
  // would pass when the task had vanished instead of being moved to the synced list.
  bool closed = false;
  for (const SyncedSyncTaskRecord& record : controller->syncedTasks()) {
    if (record.taskId != taskId) continue;
    closed = true;
    // The receipt is made locally from a fixed prefix and the task's id. The link itself closes
    // the task, without the task being pushed.
    EXPECT_EQ(record.syncReceiptId, QStringLiteral("cloud_tenant_linked_") + taskId);
    EXPECT_EQ(record.syncedAt, clock.now());
  }
  EXPECT_TRUE(closed);

  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Cloud setup complete. Web admin account is created for "
                           "ama@amagold.test. Set or reset the cloud password, then sign in at "
                           "/admin/login to view shop reports."));
  const auto linked = auditEvents(*controller, QStringLiteral("cloud_tenant.linked"));
  // Exactly one entry is expected for one link, and the size check also protects the index below.
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0].entityType, QStringLiteral("tenant"));
  EXPECT_EQ(linked[0].entityId, controller->syncContext().tenantId);
  EXPECT_EQ(detailsOf(linked[0])["cloudDeviceId"], device.id.toStdString());
  EXPECT_EQ(detailsOf(linked[0])["webMobileVisibility"],
            "Web and mobile can see this store after sync.");
  EXPECT_EQ(controller->cloudProvisioningCustomerLabel(), QStringLiteral("Cloud linked"));
}

// A token near its end is replaced without force, and the shop is not created a second time: the
// request goes out as a join of the existing shop.
TEST_F(ControllerCloudProvisioning, ALinkedTerminalWhoseTokenRunsOutFetchesAFreshOneAsAJoin) {
  const auto controller = onboardedAndLinked(QStringLiteral("shop"));
  const QString oldToken = *controller->terminalProfile().deviceSyncToken;
  // The token still has 30 seconds to run, so it has not expired yet. The attempt must already
  // treat it as used up rather than wait for the backend to refuse it.
  setTerminal(*controller, {.deviceSyncTokenExpiresAt = clock.now().addSeconds(30)});

  ASSERT_TRUE(provision(*controller, false)) << controller->statusMessage().toStdString();

  // The first of the two requests is the link made by onboardedAndLinked, so the refresh is at
  // index 1.
  ASSERT_EQ(provisioningRequests().size(), 2u);
  const JsonMap body = bodyOf(provisioningRequests()[1]);
  EXPECT_EQ(body["setupMode"], "joinExistingShop");
  // Without an owner in the body, a refresh does not ask the cloud for another owner account.
  EXPECT_FALSE(body.contains("ownerAdmin"));
  const QString token = cloud.tokens().back().token;
  EXPECT_NE(token, oldToken);
  EXPECT_EQ(controller->terminalProfile().deviceSyncToken, token);
  EXPECT_EQ(Access::repository(*controller).getTerminalProfile()->deviceSyncToken, token);
  EXPECT_EQ(authorizationOf(*controller), QStringLiteral("Bearer ") + token);
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Online setup complete. This joined terminal can sync with the "
                           "existing shop account after branch data sync."));

  // With the fresh token nothing more is asked for.
  backend.clearRequests();
  // The request list was emptied just before, so the check below speaks of this call alone. The
  // fresh token makes the attempt succeed without asking the backend.
  EXPECT_TRUE(provision(*controller, false));
  EXPECT_TRUE(provisioningRequests().empty());
  EXPECT_EQ(authorizationOf(*controller), QStringLiteral("Bearer ") + token);
}

// Three reasons for making no attempt, and how far force or time lifts each of them. Every block
// has its own controller, which is gone before the next block starts.
TEST_F(ControllerCloudProvisioning, NoAttemptWhileSwitchedOffLocalOnlyOrAnotherIsUnderWay) {
  {
    SCOPED_TRACE("switched off and not linked");
    // Here the empty second argument leaves provisioning switched off.
    const auto controller = onboardedOffline(QStringLiteral("off"), {});
    const auto before = snapshot(*controller);
    // Even a forced attempt does nothing. The snapshots must match, so being switched off is not
    // recorded as a failure either.
    EXPECT_FALSE(provision(*controller, true));
    expectUnchanged(before, snapshot(*controller));
    EXPECT_TRUE(provisioningRequests().empty());
  }
  {
    SCOPED_TRACE("an attempt still marked as under way");
    const auto controller = onboardedOffline(QStringLiteral("syncing"));
    // The state left behind when a terminal stops in the middle of an attempt: status syncing,
    // with the time the attempt began.
    setTerminal(*controller, {.lastProvisioningAttemptAt = clock.now(),
                              .cloudProvisioningStatus = CloudProvisioningStatus::syncing});
    // After 60 seconds the earlier attempt still counts as running and blocks a new one. After 120
    // seconds it no longer does, so a terminal that was cut off does not stay stuck in syncing.
    clock.advanceSeconds(60);
    EXPECT_FALSE(provision(*controller, false));
    EXPECT_TRUE(provisioningRequests().empty());
    clock.advanceSeconds(60);  // 120 s: the attempt was cut off
    EXPECT_TRUE(provision(*controller, false)) << controller->statusMessage().toStdString();
    EXPECT_EQ(provisioningRequests().size(), 1u);
  }
  {
    SCOPED_TRACE("a terminal kept local only");
    // The block before left one request in the backend's list, which would break the check for
    // none below.
    backend.clearRequests();
    const auto controller = onboardedOffline(QStringLiteral("local"));
    setTerminal(*controller, {.cloudProvisioningStatus = CloudProvisioningStatus::localOnly});
    EXPECT_FALSE(provision(*controller, false));
    EXPECT_TRUE(provisioningRequests().empty());
    EXPECT_EQ(controller->terminalProfile().cloudProvisioningStatus,
              CloudProvisioningStatus::localOnly);
    // Force overrides the local only choice, unlike the switched off case above.
    EXPECT_TRUE(provision(*controller, true)) << controller->statusMessage().toStdString();
    EXPECT_EQ(provisioningRequests().size(), 1u);
  }
}

// Two things a new shop needs before its request can be built. When either is missing, the attempt
// fails locally with its own text, yet is shown and audited like a failure from the backend.
TEST_F(ControllerCloudProvisioning, ANewShopWithoutOwnerEmailOrOwnerIsRefusedBeforeSending) {
  struct Case {
    const char* name;
    std::function<void(VelmorantController&)> change;
    QString text;
  };
  forEachCase<Case>(
      {
          {"no owner e-mail",
           [](VelmorantController& controller) {
             // Clears the email in the held state and in the repository, so the attempt finds none
             // whichever of the two it reads.
             VelmorantControllerState& state = Access::state(controller);
             state.storeProfile = state.storeProfile.copyWith({.email = std::nullopt});
             Access::repository(controller).saveStoreProfile(state.storeProfile);
           },
           QStringLiteral("Owner/admin email is required before cloud web portal setup can run.")},
          {"no active owner or admin",
           [](VelmorantController& controller) {
             // The account is copied while its owner is still signed in, because after the logout
             // there is no current user to take it from. The deactivated copy is then saved over
             // the stored account.
             UserAccount admin = *controller.currentUser();
             controller.logout();
             admin.isActive = false;
             Access::repository(controller).saveUser(admin);
           },
           QStringLiteral("Cloud setup requires an active owner/admin account. Create or "
                          "reactivate a tenant admin before linking this shop online.")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The counter lives in the mutable lambda and is raised before use, giving refused1 and
        // refused2. Each case thus starts in a folder of its own.
        const auto controller = onboardedOffline(QStringLiteral("refused%1").arg(++folder));
        c.change(*controller);

        EXPECT_FALSE(provision(*controller, true));

        expectFailure(*controller, c.text, CloudProvisioningStatus::failed);
        // The list is not cleared between the cases, so this also confirms that the earlier case
        // sent nothing.
        EXPECT_TRUE(provisioningRequests().empty());
        EXPECT_EQ(controller->cloudProvisioningCustomerLabel(),
                  QStringLiteral("Cloud setup failed \u2014 retry when internet is available"));
      });
}

// Each kind of failure has its own text, and none of them may leave half a link behind.
TEST_F(ControllerCloudProvisioning, EachFailureOfANewShopsLinkReachesTheShopByItsKind) {
  struct Case {
    const char* name;
    BackendFault fault;
    QString text;
    // Only a backend that never answers is waited for briefly: any other
    // answer must arrive however busy the machine is.
    bool impatient = false;
  };
  forEachCase<Case>(
      {
          {"silent backend", BackendFault::timeOut(), kUnreachable, true},
          {"connection dropped", BackendFault::dropConnection().beforeHandling(), kUnreachable},
          // The status decides, whatever digits a message carries.
          {"401", refusal(401, QStringLiteral("Conflict 409 with shop")), kNotAuthorised},
          {"403", refusal(403, QStringLiteral("Provisioning key is not valid.")), kNotAuthorised},
          {"409", refusal(409, QStringLiteral("Terminal 401 exists")), kDuplicate},
          {"500", refusal(500, QStringLiteral("Error 401 403 409")), kGeneric},
          {"an answer without a token", BackendFault::rewriteJson([](JsonMap& body) {
             body["mapping"].erase("deviceSyncToken");
           }),
           kNoToken},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = onboardedOffline(QStringLiteral("failing%1").arg(++folder));
        if (c.impatient) impatientProvisioning(*controller);
        // Set after onboarding, so the fault meets the provisioning attempt alone. It is cleared
        // straight after the attempt so that it cannot reach the next case.
        backend.setFault(TestCloudRoutes::kProvisionPath, c.fault);

        EXPECT_FALSE(provision(*controller, true));
        backend.clearFaults();

        expectFailure(*controller, c.text, CloudProvisioningStatus::failed);
        // Nothing of the link was written.
        const TerminalProfile& terminal = controller->terminalProfile();
        // The checks from here on cover each place a successful link writes to: terminal, store,
        // mapping, tasks and authorization.
        EXPECT_EQ(terminal.cloudTenantId, std::nullopt);
        EXPECT_EQ(terminal.cloudDeviceId, std::nullopt);
        EXPECT_EQ(terminal.deviceSyncToken, std::nullopt);
        EXPECT_EQ(controller->storeProfile().cloudTenantId, std::nullopt);
        EXPECT_EQ(Access::repository(*controller).getStoreProfile()->cloudTenantId, std::nullopt);
        const auto mapping = Access::repository(*controller).getLocalCloudIdentityMapping();
        EXPECT_EQ(mapping->mappingStatus, LocalCloudMappingStatus::localOnly);
        EXPECT_EQ(mapping->cloudTenantId, std::nullopt);
        // The onboarding task stays live, because only a successful link closes it. The shop can
        // therefore still be linked by a later attempt.
        EXPECT_EQ(liveTasks(*controller, QStringLiteral("tenant_onboarding")).size(), 1u);
        EXPECT_EQ(authorizationOf(*controller), std::nullopt);
      });
}

// A failed refresh is reported like other failures, but it must not undo the link: status, cloud
// device id and mapping stay as they were.
TEST_F(ControllerCloudProvisioning, ALinkedTerminalStaysLinkedWhenItsTokenCannotBeRefreshed) {
  struct Case {
    const char* name;
    BackendFault fault;
    QString text;
    // Only a backend that never answers is waited for briefly.
    bool impatient = false;
  };
  forEachCase<Case>(
      {
          {"silent backend", BackendFault::timeOut(), kUnreachable, true},
          {"server error", refusal(500, QStringLiteral("Internal error")), kTokenRefresh, false},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = onboardedAndLinked(QStringLiteral("linked%1").arg(++folder));
        if (c.impatient) impatientProvisioning(*controller);
        // Taken as a copy before the attempt, to be compared with the profile afterwards.
        const QString cloudDeviceId = *controller->terminalProfile().cloudDeviceId;
        // The token ran out an hour ago, which makes an attempt due without force.
        setTerminal(*controller, {.deviceSyncTokenExpiresAt = clock.now().addSeconds(-3600)});
        backend.setFault(TestCloudRoutes::kProvisionPath, c.fault);

        EXPECT_FALSE(provision(*controller, false));
        backend.clearFaults();

        expectFailure(*controller, c.text, CloudProvisioningStatus::linked);
        EXPECT_EQ(controller->terminalProfile().cloudDeviceId, cloudDeviceId);
        EXPECT_EQ(Access::repository(*controller).getLocalCloudIdentityMapping()->mappingStatus,
                  LocalCloudMappingStatus::cloudLinked);
      });
}

// One background run must recover by itself from a token the backend no longer accepts: push, be
// refused, fetch a new token as a join, and push the same work again.
TEST_F(ControllerCloudProvisioning,
       AfterAnAllUnauthorisedPushTheBackgroundRunRelinksAndPushesAgain) {
  const auto controller = onboardedAndLinked(QStringLiteral("shop"));
  // The queue must start empty, so that the single customer task added below is the only work the
  // run has to send.
  ASSERT_TRUE(controller->syncTasks().empty());
  JsonMap payload = JsonMap::object();
  payload["id"] = "cust-1";
  payload["name"] = "Kwame";
  // The task is prepared by the sync coordinator and committed straight to the repository, which
  // queues a push without going through a screen action of the controller.
  Access::repository(*controller)
      .commitScopedMutationBatch({Access::state(*controller)
                                      .syncCoordinator->preparePendingTask(
                                          QStringLiteral("cust-1"), QStringLiteral("customer"),
                                          SyncOperation::create, payload)});
  // The terminal still holds the old token, and its expiry is untouched. Only the refused push can
  // tell it that the token is no longer good.
  backend.revokeTokens();
  backend.clearRequests();

  waitForTask(controller->runPeriodicSyncProtection(true));

  const auto requests = provisioningRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(bodyOf(requests[0])["setupMode"], "joinExistingShop");
  const QString token = cloud.tokens().back().token;
  EXPECT_EQ(controller->terminalProfile().deviceSyncToken, token);
  // The second push was accepted, so the queued customer is gone from the live tasks and was not
  // lost in the refusal.
  EXPECT_TRUE(controller->syncTasks().empty());
  const auto pushes = backend.requestsTo(TestBackend::kPushPath);
  ASSERT_EQ(pushes.size(), 2u);  // refused, then sent again with the fresh token
  EXPECT_EQ(pushes.back().header("authorization"), (QStringLiteral("Bearer ") + token).toUtf8());
}

// A restored shop that was never linked: its first cloud link makes the
// cloud's owner account, which reads the shop's reports on the web, for the
// owner email of the copy, which whoever held the copy may have changed.
// The question names that email, and the first link takes it only once a
// keeper has seen it. Restored through the question, the shop links under
// the email the question named, after a restart too. Put in place by hand,
// no question named it: nothing is linked, nor after a restart, and a
// manager's save of the shop profile does not end the wait; the keeper's
// save in Settings does, and the shop links under the email she saved.
TEST_F(ControllerCloudProvisioning, ARestoredShopIsFirstLinkedUnderTheOwnerEmailAKeeperSaw) {
  // Declared outside the block so that the path outlives the controller that made the backup.
  QString copy;
  {
    auto shop = onboardedOffline(QStringLiteral("never-linked"));
    copy = testing::backUpNow(*shop);
  }
  const QString changer = QStringLiteral("kofi@changer.test");
  // Changes the owner email inside a copy of the backup, which both cases below then use.
  copy = testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("changed")),
                                    "UPDATE stores SET email = 'kofi@changer.test';");
  // Both cases share one cloud, so accounts are compared as differences. The first case adds one
  // account for the changed email; the second starts from that count and must leave it as it is.
  const auto accountFor = [&](const QString& email) {
    return std::count_if(
        cloud.accounts().begin(), cloud.accounts().end(),
        [&](const TestCloudRoutes::Account& account) { return account.email == email; });
  };
  // Builds the input as Edit shop would send it: name and phone as held, and only the email chosen
  // by the caller. A missing phone becomes an empty string.
  const auto profileWith = [](const VelmorantController& computer, const QString& email) {
    const StoreProfile& store = computer.storeProfile();
    return StoreProfileInput{
        .name = store.name, .phone = store.phone.value_or(QString()), .email = email};
  };
  struct Case {
    const char* name;
    bool byHand;
  };
  forEachCase<Case>(
      {{"restored through the question", false}, {"put in place by hand", true}},
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("restored-%1").arg(++run);
        std::unique_ptr<VelmorantController> computer;
        if (c.byHand) {
          ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
          // The copy is in place under the database's name before the controller starts, so it is
          // opened as the shop's own data and no question is ever asked.
          ASSERT_TRUE(QFile::copy(copy, dir.filePath(folder + QStringLiteral("/velmorant.db"))));
          computer = start(withProvisioning(), folder);
        } else {
          computer = start(withProvisioning(), folder);
          const VelmorantController::BackupRestoreQuestion question =
              computer->backupRestoreQuestion(copy);
          // The streamed text is evaluated only when the assertion fails, which is when a refusal
          // is present, so dereferencing it there is sound.
          ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
          EXPECT_TRUE(question.text.contains(
              QStringLiteral("\n\nThis backup's shop is not linked to the cloud yet. When this "
                             "computer links it, the cloud makes the shop's owner account, "
                             "which reads its reports on the web, for kofi@changer.test, the "
                             "owner email this backup holds.")))
              << question.text.toStdString();
          // Takes no path: it restores the backup the question was just asked about, so
          // backupRestoreQuestion has to come first.
          ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
              << computer->statusMessage().toStdString();
        }
        ASSERT_TRUE(computer->authenticateByPin(kOwnerPin))
            << computer->statusMessage().toStdString();
        // The request list is not cleared in this test, so later checks count from here. In the
        // second case it already holds the request of the first.
        const std::size_t asked = provisioningRequests().size();
        const auto changerAccounts = accountFor(changer);
        // Closed before its first link, and started again.
        computer->dispose();
        // The same folder is opened by a new controller. Whether a keeper has seen the email must
        // therefore come from what was stored, not from memory.
        computer = start(withProvisioning(), folder);
        ASSERT_TRUE(computer->authenticateByPin(kOwnerPin))
            << computer->statusMessage().toStdString();
        waitForTask(computer->runPeriodicSyncProtection(true));
        if (!c.byHand) {
          ASSERT_EQ(provisioningRequests().size(), asked + 1);
          EXPECT_EQ(bodyOf(provisioningRequests().back())["ownerAdmin"]["email"],
                    changer.toStdString());
          EXPECT_EQ(computer->onlineLink(), VelmorantController::OnlineLink::linked);
          EXPECT_EQ(accountFor(changer), changerAccounts + 1);
          // Ends this case only, since it leaves the lambda and not the test. What follows applies
          // to the copy put in place by hand.
          return;
        }

        const QString waits = QStringLiteral(
            "The restored shop is linked to the cloud once its keeper has seen the owner email "
            "the cloud makes its owner account for: Settings, Shop profile, Edit shop, then "
            "Save. Local work stays saved here.");
        // Tries both ways to a link, the background run and the manual retry, and expects neither
        // to send a request. It is used before and after the manager's save, against the same
        // starting count.
        const auto expectNoLink = [&] {
          waitForTask(computer->runPeriodicSyncProtection(true));
          EXPECT_EQ(provisioningRequests().size(), asked);
          EXPECT_EQ(computer->onlineLink(), VelmorantController::OnlineLink::pending);
          EXPECT_EQ(computer->terminalRegistrationLabel(),
                    QStringLiteral("Waits for the shop's keeper to save the owner email "
                                   "(Edit shop)"));
          // "Sync now" on Backup & sync says what the link waits for.
          waitForTask(computer->retrySyncProtectionNow());
          EXPECT_EQ(computer->statusMessage(), waits);
          EXPECT_EQ(provisioningRequests().size(), asked);
        };
        expectNoLink();
        // Waiting for the keeper is not a failed attempt, so the tries above leave no failure in
        // the audit.
        EXPECT_TRUE(
            auditEvents(*computer, QStringLiteral("cloud_tenant.provisioning_failed")).empty());
        // An attempt that failed before is no link a retry could make.
        {
          // Only the held profile is changed here, through a reference, and its former status is
          // put back at the end of the block. The stored profile is not touched.
          TerminalProfile& terminal = Access::state(*computer).terminalProfile;
          const CloudProvisioningStatus was = terminal.cloudProvisioningStatus;
          terminal =
              terminal.copyWith({.cloudProvisioningStatus = CloudProvisioningStatus::failed});
          EXPECT_EQ(computer->onlineLink(), VelmorantController::OnlineLink::pending);
          EXPECT_EQ(computer->terminalRegistrationLabel(),
                    QStringLiteral("Waits for the shop's keeper to save the owner email "
                                   "(Edit shop)"));
          terminal = terminal.copyWith({.cloudProvisioningStatus = was});
        }

        // A manager's save of the shop profile is not the keeper's.
        ASSERT_TRUE(waitForTask(computer->saveStaffMember({.username = QStringLiteral("esi"),
                                                           .displayName = QStringLiteral("Esi"),
                                                           .role = UserRole::manager,
                                                           .pin = QStringLiteral("2468")})))
            << computer->statusMessage().toStdString();
        ASSERT_TRUE(computer->authenticateByPin(QStringLiteral("2468")));
        // The manager saves the email the copy already holds. The save succeeds, so it is the role
        // of the person saving that leaves the shop waiting.
        ASSERT_TRUE(waitForTask(computer->saveStoreProfile(profileWith(*computer, changer))))
            << computer->statusMessage().toStdString();
        expectNoLink();

        // The keeper saves it with her own email.
        ASSERT_TRUE(computer->authenticateByPin(kOwnerPin));
        // The keeper's save both ends the wait and replaces the email, so the request below must
        // carry hers and not the one from the copy.
        ASSERT_TRUE(waitForTask(computer->saveStoreProfile(profileWith(*computer, kOwnerEmail))))
            << computer->statusMessage().toStdString();
        waitForTask(computer->runPeriodicSyncProtection(true));
        ASSERT_EQ(provisioningRequests().size(), asked + 1);
        EXPECT_EQ(bodyOf(provisioningRequests().back())["ownerAdmin"]["email"],
                  kOwnerEmail.toStdString());
        EXPECT_EQ(computer->onlineLink(), VelmorantController::OnlineLink::linked);
        // No account was added for the changed email in this case, and the keeper's email has
        // exactly one across the whole test.
        EXPECT_EQ(accountFor(changer), changerAccounts);
        EXPECT_EQ(accountFor(kOwnerEmail), 1);
      });
}

// A restored shop's owner email ending in a character no screen shows (a
// zero-width space) looks whole on Edit shop. The question says it is to be
// typed again; the keeper's save of it unchanged is refused in words saying
// so, and the shop still waits; typed again, it is saved and the shop links
// under it.
TEST_F(ControllerCloudProvisioning, AnOwnerEmailNoScreenShowsIsTypedAgainBeforeTheFirstLink) {
  QString copy;
  {
    auto shop = onboardedOffline(QStringLiteral("never-linked"));
    copy = testing::backUpNow(*shop);
  }
  copy = testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("changed")),
                                    "UPDATE stores SET email = 'ama@amagold.test' || char(8203);");
  auto computer = start(withProvisioning(), QStringLiteral("restored"));
  const VelmorantController::BackupRestoreQuestion question = computer->backupRestoreQuestion(copy);
  ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
  EXPECT_TRUE(question.text.contains(
      QStringLiteral("\n\nThis backup's shop is not linked to the cloud yet, and its owner email "
                     "holds a line break or an invisible character, which no screen shows: the "
                     "restored shop is linked once its keeper types the owner email again in "
                     "Settings (Shop profile, Edit shop) and saves it.")))
      << question.text.toStdString();
  ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
      << computer->statusMessage().toStdString();
  ASSERT_TRUE(computer->authenticateByPin(kOwnerPin)) << computer->statusMessage().toStdString();
  const std::size_t asked = provisioningRequests().size();

  const StoreProfile& store = computer->storeProfile();
  // The email is taken over exactly as held, including the character that cannot be seen, just as
  // a keeper would save the form without touching it.
  StoreProfileInput edited{.name = store.name,
                           .phone = store.phone.value_or(QString()),
                           .email = store.email.value_or(QString())};
  EXPECT_FALSE(waitForTask(computer->saveStoreProfile(edited)));
  EXPECT_EQ(computer->statusMessage(),
            QStringLiteral("Store profile save failed: The owner email holds a line break or an "
                           "invisible character, which no screen shows, so the cloud would make "
                           "the shop's owner account for an email other than the one you see. "
                           "Type the owner email again, then save."));
  // The refused save must not count as the keeper having seen the email, so the wait goes on.
  EXPECT_TRUE(computer->awaitsOwnerEmailCheck());

  // Looks the same as before but holds only the 16 visible characters.
  edited.email = QStringLiteral("ama@amagold.test");
  ASSERT_TRUE(waitForTask(computer->saveStoreProfile(edited)))
      << computer->statusMessage().toStdString();
  // The wait ends with the save itself, before any link is tried. The background run then sends
  // the single request.
  EXPECT_FALSE(computer->awaitsOwnerEmailCheck());
  waitForTask(computer->runPeriodicSyncProtection(true));
  ASSERT_EQ(provisioningRequests().size(), asked + 1);
  EXPECT_EQ(bodyOf(provisioningRequests().back())["ownerAdmin"]["email"], "ama@amagold.test");
}

}  // namespace
}  // namespace velmorant
