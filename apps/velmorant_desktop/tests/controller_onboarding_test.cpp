// Owner onboarding through the controller on a real shop database: the
// wizard's checks, the shop it leaves behind, the one transaction of its
// writes, and when the wizard is due.

#include "controller_onboarding_fixture.h"

#include "auth/pin_auth_service.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "providers/onboarding_texts.h"
#include "providers/sample_shop_data.h"

#include <SQLiteCpp/Database.h>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::ControllerOnboardingTest;
using testing::forEachCase;
using testing::waitForTask;
using OnboardingInput = VelmorantController::OwnerOnboardingInput;

// Stands before the reason in the status of a refused or failed set-up.
const QString kSetupFailed = QStringLiteral("Store setup failed: ");

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ControllerOnboarding : public ControllerOnboardingTest {};

// The keys in the order the map holds them. Tests compare the result with a full list, so a key
// added, lost or moved fails.
std::vector<std::string> keysOf(const JsonMap& map) {
  std::vector<std::string> keys;
  for (const auto& item : map.items()) keys.push_back(item.key());
  return keys;
}

// Each row spoils one field of otherwise valid answers, so the message can only come from that
// field's check. Beyond the message, the held state, the stored rows and the signed-in user must
// be as they were.
TEST_F(ControllerOnboarding, TheWizardsChecksRefuseBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    // Applied to fresh answers in each row, so one row's change never reaches the next.
    std::function<void(OnboardingInput&)> change;
    QString message;
  };
  // Shared by three fields. A value of nothing but blanks counts as missing, the same as an empty
  // one.
  const QString required = QStringLiteral("Store name, phone, and owner name are required");
  // Covers an address with text on both sides of the at sign but no dot after it, and one with a
  // blank inside. An address that is blank altogether has its own message.
  const QString badEmail = QStringLiteral("Enter a valid owner/admin email for web portal login");
  // Length and content are one check: 482 is too short, 48261 too long, and 48a6 has the right
  // length but a letter.
  const QString badPin = QStringLiteral("PIN must be exactly 4 digits");
  forEachCase<Case>(
      {
          {"blank shop name", [](OnboardingInput& in) { in.shopName = QStringLiteral("   "); }, required},
          {"blank phone", [](OnboardingInput& in) { in.phone = QString(); }, required},
          {"blank owner", [](OnboardingInput& in) { in.ownerName = QStringLiteral(" "); }, required},
          {"no e-mail", [](OnboardingInput& in) { in.ownerEmail = QStringLiteral("  "); },
           QStringLiteral("Owner/admin email is required for web portal login")},
          {"no dot after the at sign",
           [](OnboardingInput& in) { in.ownerEmail = QStringLiteral("ama@amagold"); }, badEmail},
          {"a blank inside",
           [](OnboardingInput& in) { in.ownerEmail = QStringLiteral("ama mensah@amagold.test"); }, badEmail},
          {"the sample shop's name",
           [](OnboardingInput& in) { in.shopName = QStringLiteral("  Dudev Odirev Odidu "); },
           QStringLiteral("Enter your real shop name (the default shop name is not allowed).")},
          {"three digits", [](OnboardingInput& in) { in.pin = QStringLiteral("482"); }, badPin},
          {"five digits", [](OnboardingInput& in) { in.pin = QStringLiteral("48261"); }, badPin},
          {"a letter", [](OnboardingInput& in) { in.pin = QStringLiteral("48a6"); }, badPin},
          {"a PIN another operator holds", [](OnboardingInput& in) { in.pin = QStringLiteral("7391"); },
           QStringLiteral("PIN is already assigned to another active operator")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Every row starts a shop in a new folder, checks1 onwards, so a cashier saved in one is
        // not there in the next.
        const auto controller =
            start(demoWithSampleData(), QStringLiteral("checks%1").arg(++folder));
        // A real cashier already serves with 7391 (the sample accounts' PINs
        // never count).
        const SyncContext& scope = controller->syncContext();
        // Written straight to the repository with the ids of the running scope, so the account
        // belongs to this shop. It carries only the hash, so the wizard has to find the clash
        // without a plain PIN to compare.
        Access::repository(*controller)
            .saveUser(UserAccount{.id = QStringLiteral("user_kojo"),
                                  .username = QStringLiteral("kojo"),
                                  .displayName = QStringLiteral("Kojo"),
                                  .tenantId = scope.tenantId,
                                  .storeId = scope.storeId,
                                  .deviceId = scope.deviceId,
                                  .pinHash = PinAuthService::hashPin(QStringLiteral("7391"))});
        // Taken after the cashier is saved, so he is part of the state that must stay.
        const auto before = snapshot(*controller);
        OnboardingInput input = wizardAnswers();
        c.change(input);

        EXPECT_FALSE(onboard(*controller, input));

        EXPECT_EQ(controller->statusMessage(), kSetupFailed + c.message);
        // The snapshot includes row counts, so a stray row can fail the test even when the
        // profiles and users still match.
        expectUnchanged(before, snapshot(*controller));
        EXPECT_FALSE(controller->currentUser().has_value());
        EXPECT_TRUE(controller->needsOwnerOnboarding());
        // A refusal must also end the busy state, or the person could not correct the answer and
        // try again.
        EXPECT_FALSE(controller->busy());
      });
}

// Walks through all that one successful set-up leaves behind, with provisioning off: the signed-in
// admin, the retired sample accounts, the two profiles, the offline identity and the audit event.
// The answers are chosen to sit close to what the checks refuse.
TEST_F(ControllerOnboarding, ASetUpShopHasItsAdminSignedInAndTheSampleAccountsRetired) {
  const auto controller = start(demoWithSampleData());
  ASSERT_TRUE(controller->needsOwnerOnboarding());  // only the sample accounts serve
  // A copy, not a reference: the ids are compared after the set-up, which must keep the scope it
  // started in.
  const SyncContext scope = controller->syncContext();
  OnboardingInput input = wizardAnswers();
  // The refused sample name is matched as a whole after trimming, so a longer name that merely
  // contains it is allowed.
  input.shopName = QStringLiteral("  Dudev Odirev Odidu Annex ");  // holds the sample name
  // The outer blanks go, while the run of blanks inside stays in the display name. The username
  // turns that same run into a single underscore, ama_mensah.
  input.ownerName = QStringLiteral("  Ama    Mensah ");
  // An address of nothing but blanks is stored as no address, not as an empty text.
  input.address = QStringLiteral("   ");
  input.pin = QStringLiteral("1357");  // the sample owner's PIN: that account retires

  ASSERT_TRUE(onboard(*controller, input)) << controller->statusMessage().toStdString();

  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Store setup complete. Tenant admin created for Ama    Mensah. Web "
                           "portal login will use ama@amagold.test + the cloud password after "
                           "setup/reset; the 4-digit PIN stays local to this desktop."));
  // The admin, signed in with an open shift of this terminal.
  ASSERT_TRUE(controller->currentUser().has_value());
  // A copy, because the logout further down ends the session it is read from, and the admin is
  // compared again after that.
  const UserAccount admin = *controller->currentUser();
  EXPECT_EQ(admin.username, QStringLiteral("ama_mensah"));
  EXPECT_EQ(admin.displayName, QStringLiteral("Ama    Mensah"));
  EXPECT_EQ(admin.role, UserRole::admin);
  // The write-failure test picks out the admin's row by the start of this id, so the two have to
  // change together.
  EXPECT_TRUE(admin.id.startsWith(QStringLiteral("admin_")));
  EXPECT_EQ(admin.branchId, scope.branchId);
  // The account in memory does not carry the plain PIN either.
  EXPECT_FALSE(admin.pin.has_value());
  ASSERT_TRUE(controller->activeSession().has_value());
  EXPECT_EQ(controller->activeSession()->operatorId, admin.id);
  EXPECT_FALSE(controller->activeSession()->closedAt.has_value());

  // The sample accounts stay stored, inactive; the admin is the one who serves.
  int samples = 0;
  for (const UserAccount& user : controller->staffUsers()) {
    if (user.id == admin.id) continue;
    ++samples;
    EXPECT_FALSE(user.isActive) << user.id.toStdString();
  }
  // Without the count, the loop would pass on a list that holds no sample accounts at all.
  EXPECT_EQ(samples, 4);
  EXPECT_FALSE(controller->needsOwnerOnboarding());
  EXPECT_EQ(controller->createNewShopBlocker(),
            QStringLiteral("This device already has a shop set up. Use PIN login, Join existing "
                           "shop on another device, or Restore from backup."));
  controller->logout();
  // The retired sample owner has this PIN too. The login has to pass over the inactive account and
  // find the admin.
  EXPECT_TRUE(controller->authenticateByPin(QStringLiteral("1357")));
  EXPECT_EQ(controller->currentUser()->id, admin.id);

  // The shop, its terminal and its offline identity, all in the scope it ran in.
  const StoreProfile& store = controller->storeProfile();
  EXPECT_EQ(store.name, QStringLiteral("Dudev Odirev Odidu Annex"));
  EXPECT_EQ(store.email, kOwnerEmail);
  EXPECT_EQ(store.address, std::nullopt);
  // The wizard gave a tax code, and the profile keeps the display name that belongs to it.
  EXPECT_EQ(store.taxDisplayName, QStringLiteral("VAT/NHIL/GETFund"));
  // What the controller holds and what the database stores must be the same profile.
  EXPECT_TRUE(Access::repository(*controller).getStoreProfile() == store);
  const TerminalProfile& terminal = controller->terminalProfile();
  EXPECT_EQ(terminal.deviceLabel, QStringLiteral("Dudev Odirev Odidu Annex Velmorant Terminal"));
  EXPECT_EQ(terminal.cloudProvisioningStatus, CloudProvisioningStatus::pending);
  // The attempt time is set even though provisioning is off and no request goes out.
  EXPECT_EQ(terminal.lastProvisioningAttemptAt, clock.now());
  EXPECT_EQ(controller->cloudProvisioningCustomerLabel(), QStringLiteral("Cloud setup pending"));
  const auto mapping = Access::repository(*controller).getLocalCloudIdentityMapping();
  ASSERT_TRUE(mapping.has_value());
  EXPECT_EQ(mapping->localTenantId, scope.tenantId);
  EXPECT_EQ(mapping->localStoreId, scope.storeId);
  EXPECT_EQ(mapping->localBranchId, scope.branchId);
  EXPECT_EQ(mapping->localDeviceId, scope.deviceId);
  EXPECT_EQ(mapping->localOwnerAdminId, admin.id);
  // The two statuses differ on purpose in this check: the mapping is local only while the terminal
  // profile already says pending.
  EXPECT_EQ(mapping->mappingStatus, LocalCloudMappingStatus::localOnly);
  const auto registration = Access::repository(*controller).getDeviceRegistration();
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->deviceName, QStringLiteral("Dudev Odirev Odidu Annex main device"));
  EXPECT_EQ(registration->setupMode, DeviceSetupMode::createNewShop);

  // Provisioning is off: no tenant request, and nothing was sent.
  EXPECT_TRUE(liveTasks(*controller, QStringLiteral("tenant_onboarding")).empty());
  EXPECT_TRUE(provisioningRequests().empty());
  // The set-up runs a backup as well, so a new shop does not start without a result.
  EXPECT_TRUE(controller->lastBackupResult().has_value());

  const auto events = auditEvents(*controller, QStringLiteral("onboarding.tenant_admin_created"));
  // An ASSERT, since the lines below read the first event.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("staff"));
  EXPECT_EQ(events[0].entityId, admin.id);
  const JsonMap details = detailsOf(events[0]);
  // The full list of keys, in order. Neither the PIN nor its hash is among them, and adding one
  // would fail here.
  EXPECT_EQ(keysOf(details),
            (std::vector<std::string>{"username", "role", "tenantId", "storeId", "branchId",
                                      "tenantMode", "onboardingMode", "cloudProvisioningStatus",
                                      "webMobileVisibility", "permissions"}));
  EXPECT_EQ(details["username"], "ama_mensah");
  EXPECT_EQ(details["role"], "admin");
  EXPECT_EQ(details["tenantMode"], "singleTenant");
  EXPECT_EQ(details["onboardingMode"], "offlineFirstSaas");
  EXPECT_EQ(details["cloudProvisioningStatus"], "pending");
  EXPECT_EQ(details["webMobileVisibility"],
            "Web and mobile will see this store after cloud setup completes.");
  EXPECT_TRUE(details["permissions"].is_array());
  // The permissions are written in sorted order, so the same set gives the same text each time.
  EXPECT_TRUE(std::is_sorted(details["permissions"].begin(), details["permissions"].end()));
}

// Before set-up the profile is the sample's, and the wizard asks for only some of its fields. What
// it does not ask for, or gets left blank, must come out empty and not keep the sample's value, in
// the profile as on the receipt.
TEST_F(ControllerOnboarding, ANewShopKeepsNoContactDetailOfTheSampleProfile) {
  const StoreProfile sample = sampleStoreProfile();
  // If the sample had no number, finding none after the set-up would prove nothing.
  ASSERT_TRUE(sample.mobileMoneyNumber.has_value());
  struct Case {
    const char* name;
    ControllerEnvironment variables;
  };
  forEachCase<Case>(
      {{"a shop of its own", {}}, {"a demonstration shop", demoWithSampleData()}},
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = start(c.variables, QStringLiteral("contacts%1").arg(++folder));
        // Holds for both rows: even a shop started without sample data begins with the sample's
        // profile, so the leftovers are a matter for real shops too.
        ASSERT_EQ(controller->storeProfile().mobileMoneyNumber, sample.mobileMoneyNumber)
            << "the profile before set-up is the sample's";
        OnboardingInput input = wizardAnswers();
        input.address = QStringLiteral("  ");
        ASSERT_TRUE(onboard(*controller, input)) << controller->statusMessage().toStdString();

        // The same checks run on the held and on the stored profile, since clearing only one of
        // them would bring the sample's details back at the next start or show them until then.
        for (const StoreProfile& store :
             {controller->storeProfile(), *Access::repository(*controller).getStoreProfile()}) {
          EXPECT_EQ(store.phone, QStringLiteral("0244 000 111"));
          EXPECT_EQ(store.address, std::nullopt);
          EXPECT_EQ(store.mobileMoneyNumber, std::nullopt);
          EXPECT_EQ(store.receiptFooter, std::nullopt);
        }
        // The receipt carries the wizard's phone and nothing of the sample's.
        const QString receipt = controller->renderSaleReceipt(
            Sale{.id = QStringLiteral("sale_1"), .createdAt = clock.now()});
        EXPECT_TRUE(receipt.contains(QStringLiteral("Tel: 0244 000 111"))) << receipt.toStdString();
        EXPECT_FALSE(receipt.contains(*sample.phone)) << receipt.toStdString();
        EXPECT_FALSE(receipt.contains(*sample.mobileMoneyNumber)) << receipt.toStdString();
        // The address is looked for as a whole line of the receipt, whereas the phone and the
        // mobile money number may not appear anywhere in the text.
        EXPECT_FALSE(receipt.split(u'\n').contains(*sample.address)) << receipt.toStdString();
        // Mobile money is offered for gold payments only with a number to pay from, so clearing
        // the sample's number has to take the option away as well.
        EXPECT_FALSE(controller->goldPaymentModeOptions().contains(QStringLiteral("MOMO")));
      });
}

// With provisioning on, the set-up queues a request for the cloud tenant. The sync run that
// follows links the shop, and the link itself closes the request. The test therefore looks for it
// among the synced tasks and not among the live ones.
TEST_F(ControllerOnboarding, WithProvisioningTheTenantRequestIsQueuedAndClosedByTheCloudLink) {
  const auto controller = start(withProvisioning());

  ASSERT_TRUE(onboard(*controller)) << controller->statusMessage().toStdString();

  // The onboarding's sync run linked the shop at once: the link is the
  // request's receipt, so it was never pushed.
  ASSERT_EQ(provisioningRequests().size(), 1u);
  EXPECT_EQ(controller->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
  EXPECT_TRUE(liveTasks(*controller, QStringLiteral("tenant_onboarding")).empty());
  std::optional<SyncedSyncTaskRecord> closed;
  // The synced list also holds other work, so the request is picked out by its entity type.
  for (const SyncedSyncTaskRecord& record : controller->syncedTasks()) {
    if (record.entityType == QStringLiteral("tenant_onboarding")) closed = record;
  }
  ASSERT_TRUE(closed.has_value());
  // The receipt is made from the task's own id and does not come from a push. It marks the request
  // as closed by the link.
  EXPECT_EQ(closed->syncReceiptId, QStringLiteral("cloud_tenant_linked_") + closed->taskId);
  EXPECT_EQ(closed->entityId, controller->syncContext().tenantId);
  const JsonMap payload = json::decode(closed->payloadJson);
  EXPECT_EQ(
      keysOf(payload),
      (std::vector<std::string>{
          "localTenantId", "localStoreId", "localBranchId", "localDeviceId", "storeName",
          "storePhone", "storeAddress", "ownerAdminId", "ownerAdminUsername",
          "ownerAdminDisplayName", "ownerAdminRole", "ownerAdminEmail", "taxProfileCode",
          "onboardingMode", "requestedAt", "visibility", "id"}));  // the queue's own: the entity id
  EXPECT_EQ(payload["ownerAdminEmail"], kOwnerEmail.toStdString());
  EXPECT_EQ(payload["ownerAdminRole"], "admin");
  EXPECT_EQ(payload["taxProfileCode"], "ghana_vat_2026");
  // The time of the test clock, in UTC with milliseconds. A value taken from the machine's clock
  // would not match.
  EXPECT_EQ(payload["requestedAt"], "2026-03-02T09:15:00.000Z");
  EXPECT_EQ(payload["visibility"], "web_mobile_after_cloud_link");
  // The shift the admin's sign-in opened went out with the new token.
  EXPECT_TRUE(controller->syncTasks().empty());
  EXPECT_FALSE(backend.requestsTo(testing::TestBackend::kPushPath).empty());

  // The set-up's event is written with the set-up, of the shop as it was
  // made; the link that followed has an event of its own.
  const JsonMap details =
      detailsOf(auditEvents(*controller, QStringLiteral("onboarding.tenant_admin_created"))[0]);
  EXPECT_EQ(details["cloudProvisioningStatus"], "pending");
  EXPECT_EQ(details["webMobileVisibility"],
            "Web and mobile will see this store after cloud setup completes.");
  const auto linked = auditEvents(*controller, QStringLiteral("cloud_tenant.linked"));
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(detailsOf(linked[0])["webMobileVisibility"],
            "Web and mobile can see this store after sync.");
}

// One row for each write of the set-up. A trigger makes that write fail, and everything written
// before it must be undone together with what the controller holds in memory. The same set-up is
// then run again without the trigger.
TEST_F(ControllerOnboarding, AFailureAtAnyWriteLeavesTheShopAsItWas) {
  struct Case {
    const char* name;
    // Run before the snapshot: what the store must refuse, and rows taken
    // away so the step has something to write.
    std::vector<std::string> sql;
  };
  // Builds the trigger for one table, with an optional condition. For instance, scoped_users with
  // WHEN NEW.is_active = 0 refuses the retired sample accounts but lets active ones through, which
  // is how two rows can fail at different writes to the same table.
  const auto refuse = [](const std::string& table, const std::string& when = {}) {
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
    // open. The earlier writes of the set-up therefore disappear only if the set-up rolls them
    // back itself.
    return "CREATE TRIGGER refuse_write BEFORE INSERT ON " + table + (when.empty() ? "" : " ") +
           when + " BEGIN SELECT RAISE(ABORT, 'forced write failure'); END";
  };
  forEachCase<Case>(
      {
          {"store profile", {refuse("stores")}},
          {"terminal profile", {refuse("terminal_profile")}},
          {"sample accounts retired", {refuse("scoped_users", "WHEN NEW.is_active = 0")}},
          {"identity mapping", {refuse("local_cloud_identity_mappings")}},
          {"device registration", {refuse("device_registrations")}},
          {"tenant admin", {refuse("scoped_users", "WHEN NEW.user_id LIKE 'admin%'")}},
          {"seeded categories", {"DELETE FROM scoped_categories", refuse("scoped_categories")}},
          {"seeded products", {"DELETE FROM products", refuse("products")}},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller =
            start(demoWithSampleData(), QStringLiteral("failing%1").arg(++folder));
        // The controller's own connection, used again below to drop the trigger, so the controller
        // has to stay alive until then.
        SQLite::Database& db = Access::store(*controller).connection();
        for (const std::string& statement : c.sql) db.exec(statement);
        // Taken after the statements have run, so the emptied tables count as the starting state.
        const auto before = snapshot(*controller);

        EXPECT_FALSE(onboard(*controller));

        EXPECT_TRUE(controller->statusMessage().startsWith(QStringLiteral("Store setup failed: ")));
        // The trigger's text must reach the status. That shows the set-up got as far as the chosen
        // write and was not stopped earlier by one of the wizard's checks.
        EXPECT_TRUE(controller->statusMessage().contains(QStringLiteral("forced write failure")))
            << controller->statusMessage().toStdString();
        // The held profiles are compared as well, which fails if the controller takes over the new
        // shop before its writes are committed.
        expectUnchanged(before, snapshot(*controller));
        EXPECT_FALSE(controller->currentUser().has_value());
        EXPECT_TRUE(controller->needsOwnerOnboarding());

        // Nothing half done stands in the way of the next attempt.
        db.exec("DROP TRIGGER refuse_write");
        // The same answers, PIN included, must now go through. An admin left over from the failed
        // attempt would block them, either as a PIN already assigned or as a shop already set up.
        EXPECT_TRUE(onboard(*controller)) << controller->statusMessage().toStdString();
        EXPECT_FALSE(controller->needsOwnerOnboarding());
      });
}

// Two things decide: who serves and what the shop is called. With only sample accounts the wizard
// is due even under a real name. With no staff at all the name decides, and a blank name counts
// the same as the sample's.
TEST_F(ControllerOnboarding, TheWizardIsDueUntilARealOwnerServesANamedShop) {
  struct Case {
    const char* name;
    ControllerEnvironment variables;
    QString storeName;
    bool due;
  };
  // No variables at all, so no sample accounts are put in.
  const ControllerEnvironment production{};
  forEachCase<Case>(
      {
          {"only sample accounts, a real name", demoWithSampleData(), "Ama Gold", true},
          {"no staff, a real name", production, "Ama Gold", false},
          {"no staff, the sample name", production, "Dudev Odirev Odidu", true},
          {"no staff, a blank name", production, "   ", true},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto controller = start(c.variables, QStringLiteral("due%1").arg(++folder));
        // Changed only in the held state; the answer is worked out from the name the controller
        // holds.
        Access::state(*controller).storeProfile.name = c.storeName;
        // There must be no record of a finished set-up, so that the answer rests on the staff and
        // the name alone.
        EXPECT_FALSE(controller->hasDurableOnboardingRecord());
        EXPECT_EQ(controller->needsOwnerOnboarding(), c.due);
      });
}

// Starts a shop twice in the same folder and damages the stored terminal row in between. At the
// second start the stored identity mapping must win over what the row says about the cloud link,
// and the result must be saved again.
TEST_F(ControllerOnboarding, AtStartTheStoredIdentityIsLaidOverTheTerminalProfile) {
  {
    SCOPED_TRACE("a cloud link the terminal row lost");
    auto controller = onboardedAndLinked(QStringLiteral("linked"));
    // Copies of the profile and the mapping, since the controller they come from is gone before
    // they are compared.
    const TerminalProfile linked = controller->terminalProfile();
    const auto mapping = *Access::repository(*controller).getLocalCloudIdentityMapping();
    // Naming a field with no value clears it, while a field left out keeps what it had. The row
    // thus loses its cloud ids and says failed, but still has its sync token.
    Access::repository(*controller)
        .saveTerminalProfile(
            linked.copyWith({.cloudTenantId = std::nullopt,
                             .cloudDeviceId = std::nullopt,
                             .cloudProvisioningStatus = CloudProvisioningStatus::failed,
                             .cloudProvisioningError = QStringLiteral("old")}));
    // The first controller has to be gone before the second one opens the same shop folder.
    controller.reset();
    // An hour between the two starts tells the times apart: last seen must be the new start, while
    // the time of the link stays the one in the mapping.
    clock.advanceSeconds(3600);

    const auto restarted = start(withProvisioning(), QStringLiteral("linked"));

    const TerminalProfile& terminal = restarted->terminalProfile();
    EXPECT_EQ(terminal.cloudProvisioningStatus, CloudProvisioningStatus::linked);
    EXPECT_EQ(terminal.cloudProvisioningError, std::nullopt);
    EXPECT_EQ(terminal.cloudTenantId, mapping.cloudTenantId);
    EXPECT_EQ(terminal.cloudDeviceId, mapping.cloudDeviceId);
    EXPECT_EQ(terminal.cloudLinkedAt, mapping.linkedAt);
    EXPECT_EQ(terminal.lastSeenAt, clock.now());
    // The token was left in the row and must survive the repair of the fields around it.
    EXPECT_EQ(terminal.deviceSyncToken, linked.deviceSyncToken);
    // The corrected profile is written back, not just held, so the next start does not find the
    // damaged row again.
    EXPECT_TRUE(Access::repository(*restarted).getTerminalProfile() == terminal);
    EXPECT_FALSE(restarted->needsOwnerOnboarding());
  }
  {
    SCOPED_TRACE("an offline shop whose terminal was kept local");
    // No variables, so provisioning is off and the shop has no cloud identity to restore.
    auto controller = start({}, QStringLiteral("offline"));
    ASSERT_TRUE(onboard(*controller));
    Access::repository(*controller)
        .saveTerminalProfile(controller->terminalProfile().copyWith(
            {.cloudProvisioningStatus = CloudProvisioningStatus::localOnly}));
    controller.reset();

    const auto restarted = start({}, QStringLiteral("offline"));

    // A set-up shop without a link waits for one, so the local-only status in the row becomes
    // pending at the start.
    EXPECT_EQ(restarted->terminalProfile().cloudProvisioningStatus,
              CloudProvisioningStatus::pending);
    // Moving to pending must not make up a tenant id.
    EXPECT_EQ(restarted->terminalProfile().cloudTenantId, std::nullopt);
  }
}

// Plain text functions, checked without starting a controller.
TEST_F(ControllerOnboarding, OnboardingTextsAndNames) {
  struct SlugCase {
    QString ownerName;
    QString username;
  };
  // Letters are made lower case, each run of other characters becomes one underscore, and
  // underscores at the ends are dropped: Kofi O'Neil-Boateng gives kofi_o_neil_boateng. If nothing
  // is left, as with the signs of the last row, the name falls back to operator.
  forEachCase<SlugCase>(
      {{"  Ama    Mensah ", "ama_mensah"},
       {"Kofi O'Neil-Boateng", "kofi_o_neil_boateng"},
       {"__Esi__", "esi"},
       {"#!@ ", "operator"}},
      [](const SlugCase& c) { EXPECT_EQ(onboardingSlugFor(c.ownerName), c.username); });

  // The code is worked out backwards from a display name. NHIL or GETFund in the text, in upper or
  // lower case, selects the Ghana profile; VAT by itself is not enough, and no name at all gives
  // the flexible one.
  struct TaxCase {
    std::optional<QString> displayName;
    QString code;
  };
  forEachCase<TaxCase>(
      {{"VAT/NHIL/GETFund", "ghana_vat_2026"},
       {"  nhil levy ", "ghana_vat_2026"},
       {"GetFund", "ghana_vat_2026"},
       {"VAT", "universal_flexible"},
       {std::nullopt, "universal_flexible"}},
      [](const TaxCase& c) { EXPECT_EQ(onboardingTaxProfileCode(c.displayName), c.code); });
  EXPECT_EQ(onboardingTaxDisplayName(QStringLiteral("ghana_vat_2026")),
            QStringLiteral("VAT/NHIL/GETFund"));
  EXPECT_EQ(onboardingTaxDisplayName(QStringLiteral("universal_flexible")), QStringLiteral("Tax"));
  // There and back must give the same code, because the shop's profile keeps the display name and
  // the code has to be found again from it.
  EXPECT_EQ(onboardingTaxProfileCode(onboardingTaxDisplayName(QStringLiteral("ghana_vat_2026"))),
            QStringLiteral("ghana_vat_2026"));
}

// A second run would put a new admin over a working shop, so it is refused as a whole and the
// first set-up stays as it was.
TEST_F(ControllerOnboarding, ASecondSetupOnAShopAlreadySetUpIsRefused) {
  const auto controller = start(demoWithSampleData());
  ASSERT_TRUE(onboard(*controller));
  const auto before = snapshot(*controller);
  OnboardingInput input = wizardAnswers();
  // A PIN nobody holds, so the refusal cannot come from the PIN check.
  input.pin = QStringLiteral("5555");

  EXPECT_FALSE(onboard(*controller, input));

  EXPECT_EQ(controller->statusMessage(),
            kSetupFailed + QStringLiteral("This device already has a shop set up. Use PIN login, "
                                          "Join existing shop on another device, or Restore from "
                                          "backup."));
  expectUnchanged(before, snapshot(*controller));
  // The question asked before the wizard is offered must give the same answer as the refusal.
  EXPECT_FALSE(controller->canCreateNewShopFromOnboarding());
}

// A shop whose owner (or set-up admin) was switched off while a manager
// still signs in, as an earlier version allowed: the wizard names no new
// admin over it, whoever is signed in.
TEST_F(ControllerOnboarding, TheWizardNamesNoFirstOwnerOverAShopSomebodySignsInTo) {
  const auto controller = onboardedOffline(QStringLiteral("managed"));
  const UserAccount admin = *controller->currentUser();
  // The manager has to be added while the admin is still active and signed in.
  ASSERT_TRUE(waitForTask(controller->saveStaffMember({.username = QStringLiteral("abena"),
                                                       .displayName = QStringLiteral("Abena"),
                                                       .role = UserRole::manager,
                                                       .pin = QStringLiteral("5173")})));
  UserAccount retired = admin;
  retired.isActive = false;
  // Written past the controller, because saving the change as a staff member would be refused for
  // the set-up admin.
  Access::repository(*controller).saveUser(retired);
  controller->logout();
  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("5173")));
  // No active owner or admin is left, yet the wizard is not due: an account that can sign in is
  // enough to make this a shop in use.
  ASSERT_FALSE(controller->needsOwnerOnboarding());
  const auto before = snapshot(*controller);
  OnboardingInput input = wizardAnswers();
  // Valid answers with a new name and an unused PIN, so only the state of the shop can be the
  // reason for the refusal.
  input.ownerName = QStringLiteral("Abena Manager");
  input.pin = QStringLiteral("7391");

  EXPECT_FALSE(onboard(*controller, input));

  EXPECT_EQ(controller->statusMessage(),
            kSetupFailed + QStringLiteral("This device already has a shop set up. Use PIN login, "
                                          "Join existing shop on another device, or Restore from "
                                          "backup."));
  expectUnchanged(before, snapshot(*controller));
  EXPECT_EQ(controller->currentUser()->role, UserRole::manager);
  // The PIN from the refused answers opens nothing, so no account was made from them; a wrong PIN
  // also leaves the manager's account as it is.
  EXPECT_FALSE(controller->authenticateByPin(QStringLiteral("7391")));
}

// The shop always keeps an account above manager who can sign in: its
// owner, or in a shop made by set-up its admin. The last one can neither
// switch themselves off nor step down; with a second owner beside them, an
// owner can. The set-up admin keeps her place beside a second admin too:
// she alone changes the other admins, and nobody could name another. The
// refusal says why and changes nothing.
TEST_F(ControllerOnboarding, TheLastOwnerOrSetUpAdminCannotRemoveThemselves) {
  const QString adminPin = QStringLiteral("4826");
  const QString ownerPin = QStringLiteral("9051");
  // Gives the full refusal for a role. With owner and an owner, the text reads last active owner,
  // then active as an owner, then another account owner.
  const auto refusal = [](const char* role, const char* article) {
    return QStringLiteral("Staff save failed: This is the shop's last active ") +
           QString::fromLatin1(role) +
           QStringLiteral(" who can sign in, and without one nobody could manage the staff "
                          "again. Keep this account active as ") +
           QString::fromLatin1(article) + QStringLiteral(", or make another account ") +
           QString::fromLatin1(role) + QStringLiteral(" first.");
  };
  struct Case {
    const char* name;
    // Decides who the keeper is: the owner added below, or the admin made by the set-up.
    bool withOwner;
    bool isActive;
    UserRole role;  // the role the keeper saves themselves with
  };
  forEachCase<Case>(
      {
          {"the set-up admin switches off", false, false, UserRole::admin},
          {"the set-up admin becomes a cashier", false, true, UserRole::cashier},
          {"the set-up admin becomes a manager", false, true, UserRole::manager},
          {"the owner switches off", true, false, UserRole::owner},
          {"the owner becomes a cashier", true, true, UserRole::cashier},
          {"the owner becomes an admin", true, true, UserRole::admin},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto shop = onboardedOffline(QStringLiteral("last%1").arg(++folder));
        // A manager who can sign in is there in every row, to show that such an account does not
        // free the keeper to leave.
        ASSERT_TRUE(waitForTask(shop->saveStaffMember({.username = QStringLiteral("abena"),
                                                       .displayName = QStringLiteral("Abena"),
                                                       .role = UserRole::manager,
                                                       .pin = QStringLiteral("5173")})));
        if (c.withOwner) {
          // The new owner is saved with an owner signed in. The refusal below still calls the new
          // one the last owner, so the account used here must not count as another.
          signIn(*shop, UserRole::owner);
          ASSERT_TRUE(waitForTask(shop->saveStaffMember({.username = QStringLiteral("efua"),
                                                         .displayName = QStringLiteral("Efua"),
                                                         .role = UserRole::owner,
                                                         .pin = ownerPin})));
        }
        const QString keeperPin = c.withOwner ? ownerPin : adminPin;
        shop->logout();
        ASSERT_TRUE(shop->authenticateByPin(keeperPin));
        // The keeper acts on their own account, so the details are copied before any save can
        // change them.
        const UserAccount keeper = *shop->currentUser();
        const auto before = snapshot(*shop);

        // Giving the user id makes this a change to an existing account. The name is passed as it
        // is, so only the role and the active state differ, and no PIN is sent.
        EXPECT_FALSE(waitForTask(shop->saveStaffMember({.userId = keeper.id,
                                                        .username = keeper.username,
                                                        .displayName = keeper.displayName,
                                                        .role = c.role,
                                                        .isActive = c.isActive})));

        const QString amaKeeps = QStringLiteral(
            "Staff save failed: Ama Mensah set up the shop and keeps it: that account stays "
            "active as an admin with the User management and Settings permissions.");
        // The set-up admin Ama is still active in the owner rows, yet the owner is refused. Once a
        // shop has an owner, an admin does not stand in for the last one, which is also why
        // becoming an admin is refused.
        EXPECT_EQ(shop->statusMessage(), c.withOwner ? refusal("owner", "an owner") : amaKeeps);
        expectUnchanged(before, snapshot(*shop));
        shop->logout();
        // Signing in with the old PIN shows that the refused save left the account usable. It also
        // leaves the keeper signed in for the saves that follow.
        EXPECT_TRUE(shop->authenticateByPin(keeperPin));
        EXPECT_EQ(shop->currentUser()->role, keeper.role);

        // With a second account of the keeper's role beside them, an owner
        // may; the set-up admin may not.
        const QString secondPin = QStringLiteral("3917");
        // Of the keeper's own role, since another role would not count as a replacement.
        ASSERT_TRUE(waitForTask(shop->saveStaffMember({.username = QStringLiteral("kojo"),
                                                       .displayName = QStringLiteral("Kojo"),
                                                       .role = keeper.role,
                                                       .pin = secondPin})));
        // The very request refused above. Only the second account is new, so a different outcome
        // can come from nothing else.
        const bool steppedDown =
            waitForTask(shop->saveStaffMember({.userId = keeper.id,
                                               .username = keeper.username,
                                               .displayName = keeper.displayName,
                                               .role = c.role,
                                               .isActive = c.isActive}));
        // For the set-up admin the second account changes nothing, and the message is the same as
        // before. The return ends this row only; the remaining rows still run.
        if (!c.withOwner) {
          EXPECT_FALSE(steppedDown);
          EXPECT_EQ(shop->statusMessage(), amaKeeps);
          return;
        }
        EXPECT_TRUE(steppedDown) << shop->statusMessage().toStdString();
        // The second one is now the last.
        shop->logout();
        ASSERT_TRUE(shop->authenticateByPin(secondPin));
        const UserAccount second = *shop->currentUser();
        // The rule follows the state of the shop and not a certain person: with the first owner
        // stepped down, the second is held by the same refusal.
        EXPECT_FALSE(waitForTask(shop->saveStaffMember({.userId = second.id,
                                                        .username = second.username,
                                                        .displayName = second.displayName,
                                                        .role = UserRole::cashier})));
        EXPECT_EQ(shop->statusMessage(), refusal("owner", "an owner"));
      });
}

}  // namespace
}  // namespace velmorant
