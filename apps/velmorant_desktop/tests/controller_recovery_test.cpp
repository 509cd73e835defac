// Recovering a shop from the cloud through the controller: the owner's cloud
// sign-in, the checks made before any request or write, a download that
// cannot be applied, the shop rebuilt from a baseline on the test backend
// (every item kind, read leniently) and the rollback of a failed rebuild.

#include "controller_onboarding_fixture.h"

#include "auth/pin_auth_service.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/text_utils.h"
#include "data_remote/cloud_shop_recovery.h"
#include "data_remote/http_cloud_shop_recovery_port.h"

#include "support/baseline_fixture_files.h"

#include <QMap>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace velmorant {
namespace {

using testing::BackendFault;
using testing::ControllerOnboardingTest;
using testing::feedBaselineFixture;
using testing::forEachCase;
using testing::TestCloudRoutes;
using testing::waitForTask;

using Shop = testing::RecoverableCloudShop;
// The tests compare the recovered scope with the same values the cloud is seeded from, so changing
// the seeded shop changes both sides together.
const QString kTenant = Shop::kTenant;
const QString kStore = Shop::kStore;
const QString kBranch = Shop::kBranch;
// An option key has the form tenant:store:branch. Tests that add a branch build their own key this
// way, for example t-adum:s-adum:b-order-1.
const QString kOptionKey = Shop::kOptionKey;
const QString kEmail = Shop::kEmail;
const QString kPassword = Shop::kPassword;
// It has to be four digits and differ from 4826, 5730 and 1470, which other operators in these
// tests hold. A shared PIN would be refused, or would leave open whose account a sign-in had
// found.
const QString kPin = QStringLiteral("5931");

// Takes a test through the two steps of a recovery. signInToCloud leaves a session, a password and
// the branch options in the controller's state, and recover then uses them, so it is refused when
// no sign-in came before it. Both return the controller's own verdict, and the reason for a
// refusal is read from statusMessage().
class ControllerRecovery : public ControllerOnboardingTest {
 protected:
  // Only the cloud is seeded here. Each test starts its own controllers, so it can still add
  // branches, accounts and baseline items before it signs in.
  void SetUp() override { Shop::addTo(cloud); }

  // Waits for the coroutine to finish, so the state it leaves can be checked on the next line.
  // False means refused or failed, whichever side decided it.
  static bool signInToCloud(VelmorantController& controller, const QString& email = kEmail,
                            const QString& password = kPassword) {
    return waitForTask(controller.loadRecoverExistingShopOptions(email, password));
  }

  // The default display name and the fixed device label carry blanks at both ends on purpose. The
  // takeover test expects "Kwame Adum" and "Back office PC", so these defaults also prove the
  // trimming.
  static bool recover(VelmorantController& controller, const QString& optionKey = kOptionKey,
                      const QString& pin = kPin,
                      const QString& displayName = QStringLiteral(" Kwame Adum ")) {
    return waitForTask(controller.recoverExistingShopFromCloud(QStringLiteral(" Back office PC "),
                                                               optionKey, displayName, pin));
  }

  // Every recovery download goes through the real port, then `change` may
  // alter what it gave before the controller judges it.
  static void alterDownloads(VelmorantController& controller,
                             std::function<void(CloudShopRecoveryApplyResult&)> change) {
    // The download is swapped inside the controller's state, so the change lasts as long as that
    // controller and a controller started later is not affected.
    VelmorantControllerState& state = Access::state(controller);
    // A plain pointer to the port the state owns. The port must stay in place until the last
    // altered download has ended, so a case that replaces cloudShopRecoveryPort should not also
    // use this helper.
    HttpCloudShopRecoveryPort* port = state.cloudShopRecoveryPort.get();
    // The lambda is a coroutine that reads its captures again after the wait, and captures live in
    // the closure, not in the coroutine's frame. The closure must therefore outlive the download.
    // The arguments are taken by value so that the frame holds its own copies.
    state.cloudRecoveryDownload =
        [port, change](
            QString label, QString deviceId, CloudShopRecoveryOption option, QString password,
            CloudShopRecoverySession session) -> QCoro::Task<CloudShopRecoveryApplyResult> {
      // The real registration and download run first, so the cloud has already answered by the
      // time the result is altered. What the altered cases test is the controller's judgement of a
      // result, not the transport.
      CloudShopRecoveryApplyResult result = co_await port->approveRegisterAndDownloadBaseline(
          label, deviceId, option, password, session);
      change(result);
      co_return result;
    };
  }

  // The count runs from the start of the test, so a test that wants the requests of one step takes
  // the difference between two calls.
  std::size_t requestsTo(const QString& path) const { return backend.requestsTo(path).size(); }
};

// ---- The cloud sign-in

TEST_F(ControllerRecovery, TheCloudSignInChecksItsInputFirstAndForgetsAFailedAccount) {
  // A second shop beside the seeded one, with two branches where the seeded shop offers one. It
  // makes the sign-in answer with two options and ask for a choice instead of a confirmation.
  cloud.addTenant(QStringLiteral("t-kumasi"));
  cloud.addStore(QStringLiteral("t-kumasi"), QStringLiteral("s-k"), QStringLiteral("Kumasi Gold"));
  cloud.addBranch(QStringLiteral("t-kumasi"), QStringLiteral("s-k"), QStringLiteral("b-1"),
                  QStringLiteral("Adum"));
  cloud.addBranch(QStringLiteral("t-kumasi"), QStringLiteral("s-k"), QStringLiteral("b-2"),
                  QStringLiteral("Kejetia"));
  // The blanks around this password belong to it. If the controller trimmed it as it trims the
  // e-mail, the cloud would be sent a different password and the sign-in would be refused.
  cloud.addAccount({.email = QStringLiteral("admin@kumasi.test"),
                    .password = QStringLiteral("  spaced pass "),
                    .tenantId = QStringLiteral("t-kumasi"),
                    .role = QStringLiteral("admin")});
  const QString failed = QStringLiteral("Recover shop login failed: ");
  struct Case {
    const char* name;
    QString email;
    QString password;
    // Besides the result of the call, this says whether a session and a password must be held
    // afterwards. It also decides whether the case signs in with the good account first.
    bool signedIn;
    QString status;
    std::size_t logins;  // sign-in requests the case sends
    std::size_t options;
  };
  const auto controller = start();
  // Cases run in order on one terminal: each failure follows a success, so
  // it must forget the account signed in before it.
  forEachCase<Case>(
      {
          {"one branch; the e-mail trimmed and lower-cased",
           QStringLiteral("  Owner.Adum@ADUM.test "), kPassword, true,
           QStringLiteral(
               "Cloud account found. Confirm the branch and create a local PIN for this PC."),
           1, 1},
          {"no dot after the at sign", QStringLiteral("owner@adum"), kPassword, false,
           failed + QStringLiteral("Enter a valid owner/admin email."), 0, 0},
          {"two branches; the password sent as typed", QStringLiteral("admin@kumasi.test"),
           QStringLiteral("  spaced pass "), true,
           QStringLiteral("Cloud account found. Choose the branch to recover on this PC."), 1, 2},
          {"a 7-character password", kEmail, QStringLiteral("gold123"), false,
           failed + QStringLiteral("Cloud password must be at least 8 characters."), 0, 0},
          {"refused by the cloud", kEmail, QStringLiteral("wrong-password"), false,
           failed + QStringLiteral("Email or password is not correct."), 1, 0},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // Each failing case starts from a signed-in account.
        if (!c.signedIn) {
          // Without this sign-in a failing case could find the state empty from the case before
          // and pass without anything having been forgotten.
          ASSERT_TRUE(signInToCloud(*controller));
        }
        // Taken after the preparing sign-in, so that request is left out. The case without a dot
        // expects 0 although its preparation has just sent one.
        const std::size_t before = requestsTo(TestCloudRoutes::kLoginPath);

        // The e-mail shape and the 8-character minimum are checked before sending, which is why
        // those two cases count no request. The wrong password has 14 characters, passes both
        // checks and is refused by the cloud, so it counts one.
        EXPECT_EQ(signInToCloud(*controller, c.email, c.password), c.signedIn);

        // A refusal's text ends with the address asked.
        EXPECT_TRUE(controller->statusMessage().startsWith(c.status))
            << controller->statusMessage().toStdString();
        // The busy mark must be lifted on the refused paths too, including those that end before
        // any request.
        EXPECT_FALSE(controller->busy());
        const auto logins = backend.requestsTo(TestCloudRoutes::kLoginPath);
        // Stops the case here if the count is wrong, because the body check below reads the last
        // request and must be sure that it belongs to this case.
        ASSERT_EQ(logins.size() - before, c.logins);
        if (c.logins > 0) {
          const JsonMap body = logins.back().json();
          EXPECT_EQ(body.value("email", ""), trimText(c.email).toLower().toStdString());
          // Compared with the text as typed, outer blanks included.
          EXPECT_EQ(body.value("password", ""), c.password.toStdString());
        }
        // A failed sign-in must also take away the branches of the earlier account, or the screen
        // would go on offering a shop whose session is gone.
        EXPECT_EQ(controller->cloudRecoveryOptions().size(), c.options);
        // Session and password must come and go together, since the download is handed both.
        EXPECT_EQ(Access::state(*controller).cloudRecoverySession.has_value(), c.signedIn);
        EXPECT_EQ(Access::state(*controller).cloudRecoveryPassword.has_value(), c.signedIn);
      });
}

// ---- Checks and downloads that change nothing

TEST_F(ControllerRecovery, BadRecoveryInputIsRefusedBeforeAnyRequestOrWrite) {
  const QString failed = QStringLiteral("Recover shop failed: ");
  struct Case {
    const char* name;
    // False in the first case only. The cases share one controller and a refused recovery leaves
    // the sign-in in place, so a case without a sign-in has to stay ahead of the others.
    bool signedIn;
    QString optionKey;
    // "59 1" has four characters but only three digits, so a check of the length alone would let
    // it through. " 4826 " must be trimmed before it is compared, or the clash with the other
    // operator would be missed.
    QString pin;
    QString status;
  };
  const auto controller = start();
  // An active operator of this shop already holds 4826.
  const SyncContext scope = controller->syncContext();
  // Only a digest of the PIN is stored, so the clash has to be found by checking the new PIN
  // against the digest and not by comparing texts.
  Access::repository(*controller)
      .saveUser(UserAccount{.id = QStringLiteral("u-yaw"),
                            .username = QStringLiteral("yaw"),
                            .displayName = QStringLiteral("Yaw"),
                            .role = UserRole::cashier,
                            .tenantId = scope.tenantId,
                            .storeId = scope.storeId,
                            .branchId = scope.branchId,
                            .deviceId = scope.deviceId,
                            .pinHash = PinAuthService::hashPin(QStringLiteral("4826")),
                            .isActive = true});
  // Taken once, after the operator is saved. All cases are compared with it, so a write left by
  // one case also fails the cases after it.
  const ShopSnapshot before = snapshot(*controller);
  forEachCase<Case>(
      {
          {"not signed in", false, kOptionKey, kPin,
           failed + QStringLiteral("Sign in with the owner/admin cloud account first.")},
          {"an unknown branch", true, QStringLiteral("t-adum:s-adum:b-other"), kPin,
           failed + QStringLiteral("Choose a valid business branch.")},
          {"a PIN with an inner blank", true, kOptionKey, QStringLiteral("59 1"),
           failed + QStringLiteral("PIN must be exactly 4 digits.")},
          {"five digits", true, kOptionKey, QStringLiteral("59311"),
           failed + QStringLiteral("PIN must be exactly 4 digits.")},
          {"a PIN another operator holds", true, kOptionKey, QStringLiteral(" 4826 "),
           failed + QStringLiteral("This PIN is already used by another operator.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        if (c.signedIn) {
          ASSERT_TRUE(signInToCloud(*controller));
        }

        // Each case passes one bad value and keeps the others good, so the expected text can come
        // only from the check under test.
        EXPECT_FALSE(recover(*controller, c.optionKey, c.pin));

        EXPECT_EQ(controller->statusMessage(), c.status);
        // Signing in sends requests of its own, so only registrations are counted. The number is a
        // total over the whole test and must stay at 0 through the last case.
        EXPECT_EQ(requestsTo(TestCloudRoutes::kDeviceRegisterPath), 0u);
        expectUnchanged(before, snapshot(*controller));
      });
}

TEST_F(ControllerRecovery, ADownloadThatCannotBeAppliedChangesNothingLocal) {
  // Gives the branch something real to download, so the cases that alter the result start from a
  // download that would otherwise have been applied.
  cloud.addBaselineProducts(kTenant, kStore, kBranch, 3);
  const QString failed = QStringLiteral("Recover shop failed: ");
  struct Case {
    const char* name;
    // Runs after the sign-in and before the recovery. It may set a fault on the backend, change
    // what the cloud lists, or alter the controller, and it gets all three so that one table can
    // hold all the cases.
    std::function<void(testing::TestBackend&, TestCloudRoutes&, VelmorantController&)> arrange;
    QString status;
  };
  forEachCase<Case>(
      {
          {"no page counted",
           [](testing::TestBackend&, TestCloudRoutes&, VelmorantController& controller) {
             // The records are still in the result; only the page count is wrong. The count is
             // judged by itself, before anything is applied.
             alterDownloads(controller, [](auto& result) { result.baselinePages = 0; });
           },
           failed + QStringLiteral("Velmorant cloud recovery preflight failed: "
                                   "cloud_baseline_page_count_invalid")},
          {"101 pages counted",
           [](testing::TestBackend&, TestCloudRoutes&, VelmorantController& controller) {
             // One more than the 100 pages a recovery accepts.
             alterDownloads(controller, [](auto& result) { result.baselinePages = 101; });
           },
           failed + QStringLiteral("Velmorant cloud recovery preflight failed: "
                                   "cloud_baseline_page_count_invalid")},
          {"no cloud device and no pages",
           [](testing::TestBackend&, TestCloudRoutes&, VelmorantController& controller) {
             // Two faults at once: the preflight collects its reasons and lists them in one
             // message, device first and pages second, instead of stopping at the first. The id is
             // made of blanks, so a check for an empty text would not catch it.
             alterDownloads(controller, [](auto& result) {
               result.cloudDeviceId = QStringLiteral("  ");
               result.baselinePages = 0;
             });
           },
           failed + QStringLiteral("Velmorant cloud recovery preflight failed: "
                                   "cloud_device_registration_required, "
                                   "cloud_baseline_page_count_invalid")},
          {"the baseline pull refused",
           [](testing::TestBackend& backend, TestCloudRoutes&, VelmorantController&) {
             // The message in the body of the 401 answer must reach the status line, so the user
             // reads the cloud's own reason.
             backend.setFault(
                 TestCloudRoutes::kBaselinePullPath,
                 BackendFault::replaceWith(testing::BackendAnswer::json(
                     401, json::decode(QStringLiteral(R"({"message": "Device token refused"})")))));
           },
           failed + QStringLiteral("Device token refused")},
          {"the baseline pull timed out",
           [](testing::TestBackend& backend, TestCloudRoutes&, VelmorantController& controller) {
             // The fault is on the baseline pull only. The registration before it still gets its
             // answer, so the recovery fails halfway through its requests.
             backend.setFault(TestCloudRoutes::kBaselinePullPath, BackendFault::timeOut());
             // A port with a limit of 300 ms per step replaces the one the controller started
             // with, so the test does not wait out the usual limit. It must talk to the same
             // backend, or the fault would not be met.
             Access::state(controller).cloudShopRecoveryPort =
                 std::make_unique<HttpCloudShopRecoveryPort>(
                     backend.baseUrl(),
                     JsonHttpExchangeOptions{.stepTimeout = std::chrono::milliseconds(300)});
           },
           failed},
          // Last: it leaves the branch with more items than 100 pages of one.
          {"more than 100 pages on the backend",
           [](testing::TestBackend&, TestCloudRoutes& cloud, VelmorantController&) {
             // One item to a page turns the page limit into an item limit: the 101 products added
             // next are already more than 100 pages can carry.
             cloud.setBaselinePageCap(1);
             cloud.addBaselineProducts(kTenant, kStore, kBranch, 101);
           },
           failed +
               QStringLiteral("Cloud recovery baseline exceeded 100 page(s) before completion.")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Faults live in the backend, which the cases share. Without this the refused or timed-out
        // pull of one case would also decide the next.
        backend.clearFaults();
        // Each case gets a terminal in a folder of its own, shop1, shop2 and so on, so nothing an
        // earlier case stored or altered in its controller is met again.
        const auto controller = start({}, QStringLiteral("shop%1").arg(++folder));
        ASSERT_TRUE(signInToCloud(*controller));
        // Arranged only now, because the sign-in before it has to succeed undisturbed.
        c.arrange(backend, cloud, *controller);
        // Taken after the sign-in and the arranging, so whatever those two change does not count
        // as a change made by the recovery.
        const ShopSnapshot before = snapshot(*controller);
        const SyncContext scope = controller->syncContext();

        EXPECT_FALSE(recover(*controller));

        // Compared by its start: the timeout case gives only the common prefix, since the words
        // after it come from the transport.
        EXPECT_TRUE(controller->statusMessage().startsWith(c.status))
            << controller->statusMessage().toStdString();
        expectUnchanged(before, snapshot(*controller));
        // The scope is held in memory and could have moved although the stored shop is unchanged,
        // so it is checked as well.
        EXPECT_TRUE(controller->syncContext() == scope);
        // A failed recovery keeps the sign-in, so the shop can try again.
        EXPECT_TRUE(Access::state(*controller).cloudRecoverySession.has_value());
      });
}

TEST_F(ControllerRecovery, TheNewAdminsUsernameAndNameComeFromTheCloudEmail) {
  struct Case {
    const char* name;
    QString email;
    QString displayName;
    // Made from the part of the e-mail before the at sign. In "+.-@adum.test" that part has no
    // letter or digit to keep, so the fixed name recovered_admin takes its place.
    QString username;
    // A display name of blanks counts as none, and then the whole e-mail serves as the name.
    QString adminName;
  };
  forEachCase<Case>(
      {
          {"the part before the at sign", QStringLiteral("owner@adum.test"),
           QStringLiteral("Kwame"), QStringLiteral("owner"), QStringLiteral("Kwame")},
          {"punctuation only, no display name", QStringLiteral("+.-@adum.test"),
           QStringLiteral("   "), QStringLiteral("recovered_admin"),
           QStringLiteral("+.-@adum.test")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The account belongs to the seeded tenant, so the sign-in offers the usual branch and
        // kOptionKey stays valid for it.
        cloud.addAccount({.email = c.email, .password = kPassword, .tenantId = kTenant});
        // A recovery replaces the shop a terminal holds, so the second case needs a new folder and
        // not the terminal recovered by the first.
        const auto controller = start({}, QStringLiteral("name%1").arg(++folder));
        ASSERT_TRUE(signInToCloud(*controller, c.email));

        ASSERT_TRUE(recover(*controller, kOptionKey, kPin, c.displayName))
            << controller->statusMessage().toStdString();

        ASSERT_TRUE(controller->currentUser().has_value());
        EXPECT_EQ(controller->currentUser()->username, c.username);
        EXPECT_EQ(controller->currentUser()->displayName, c.adminName);
        // The store takes over the e-mail used for the sign-in, even where it is of no use as a
        // username.
        EXPECT_EQ(controller->storeProfile().email, c.email);
      });
}

// ---- The rebuild

class ControllerRecoveryRebuild : public ControllerRecovery {
 protected:
  // Leaves the terminal in the position a real recovery meets: it already holds a shop with
  // accounts of its own. The cloud is seeded first by the base class, then the controller is
  // started, and the ids are listed last so that they include the operator saved here.
  void SetUp() override {
    ControllerRecovery::SetUp();
    controller = start();
    // An operator of the shop this terminal held before.
    const SyncContext scope = controller->syncContext();
    Access::repository(*controller)
        .saveUser(UserAccount{.id = QStringLiteral("u-yaw"),
                              .username = QStringLiteral("yaw"),
                              .displayName = QStringLiteral("Yaw"),
                              .role = UserRole::manager,
                              .tenantId = scope.tenantId,
                              .storeId = scope.storeId,
                              .branchId = scope.branchId,
                              .deviceId = scope.deviceId,
                              .pinHash = PinAuthService::hashPin(QStringLiteral("4826")),
                              .isActive = true});
    previousUserIds.clear();
    // Ids are kept instead of accounts, because the accounts are about to be changed and must be
    // read again after the recovery.
    for (const UserAccount& user : Access::repository(*controller).listUsers()) {
      previousUserIds.push_back(user.id);
    }
  }

  // Fetched through the controller on each call, so it must not be used once a test has reset the
  // controller.
  const PosRepository& repository() const { return Access::repository(*controller); }
  // Names no branch on purpose. A record stored under the wrong branch still shows up in these
  // lists, where a check can catch it.
  static StoreScopeFilter recoveredShop() { return {.tenantId = kTenant, .storeId = kStore}; }

  // Held by pointer so that a test can close the terminal with reset() and start it again on the
  // same folder.
  std::unique_ptr<VelmorantController> controller;
  std::vector<QString> previousUserIds;
};

TEST_F(ControllerRecoveryRebuild, ARecoveryTakesOverTheCloudShopAndSignsTheNewAdminIn) {
  feedBaselineFixture(cloud, kTenant, kStore, kBranch,
                      QStringLiteral("recovery_baseline_shop.json"));
  ASSERT_TRUE(signInToCloud(*controller));
  // A copy the start made of what the computer held before.
  Access::state(*controller).lastBackupPath = dir.filePath(QStringLiteral("before.db"));

  // The status line goes with the failure, since it is where the controller puts the reason.
  ASSERT_TRUE(recover(*controller)) << controller->statusMessage().toStdString();

  // That copy is not one of the recovered shop: Backup & sync names none
  // until its first backup.
  EXPECT_EQ(controller->lastCopyOfHeldShop(), std::nullopt);

  // Both numbers are needed to understand the text: 22 records came down but only 17 were
  // restored. The audit event checked at the end says where the other 5 went.
  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Recovered Adum Gold Traders / Main counter. Downloaded 22 cloud "
                           "baseline record(s) across 1 page(s), restored 17. You can continue "
                           "offline with the new local PIN."));
  // The terminal is a new device of the cloud branch, linked with its token.
  ASSERT_EQ(cloud.devices().size(), 1u);
  const TestCloudRoutes::Device& device = cloud.devices().front();
  const TerminalProfile& terminal = controller->terminalProfile();
  // Two ids name this terminal. The one it uses itself goes to the cloud as localDeviceId, and the
  // one the cloud gives back is kept as cloudDeviceId. Mixing them up would break the link.
  EXPECT_EQ(device.localDeviceId, terminal.deviceId);
  EXPECT_EQ(device.label, QStringLiteral("Back office PC"));
  EXPECT_TRUE(terminal.deviceId.startsWith(QStringLiteral("local_device_recovered_")));
  EXPECT_EQ(terminal.deviceLabel, QStringLiteral("Back office PC"));
  EXPECT_EQ(terminal.cloudDeviceId, device.id);
  EXPECT_EQ(terminal.cloudProvisioningStatus, CloudProvisioningStatus::linked);
  EXPECT_FALSE(isBlank(terminal.deviceSyncToken));
  // The profile in memory and the stored one must be equal in every field, or the next start would
  // bring up a different terminal.
  EXPECT_EQ(repository().getTerminalProfile(), terminal);
  EXPECT_TRUE(controller->syncContext() == (SyncContext{.tenantId = kTenant,
                                                        .storeId = kStore,
                                                        .branchId = kBranch,
                                                        .deviceId = terminal.deviceId}));
  EXPECT_TRUE(controller->onlineSyncConfigured());
  const auto mapping = repository().getLocalCloudIdentityMapping();
  ASSERT_TRUE(mapping.has_value());
  EXPECT_EQ(mapping->mappingStatus, LocalCloudMappingStatus::cloudLinked);
  EXPECT_EQ(mapping->cloudDeviceId, device.id);
  // The terminal takes the cloud's branch id as its local one, so the same id places its records
  // on both sides.
  EXPECT_EQ(mapping->localBranchId, kBranch);
  const auto registration = repository().getDeviceRegistration();
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->setupMode, DeviceSetupMode::recoverExistingShop);
  EXPECT_EQ(registration->deviceRole, QStringLiteral("admin"));

  // The store item of the baseline laid over the option's store.
  const StoreProfile& store = controller->storeProfile();
  EXPECT_EQ(store.id, kStore);
  EXPECT_EQ(store.name, QStringLiteral("Adum Gold Traders"));
  EXPECT_EQ(store.currencyCode, QStringLiteral("GHS"));
  EXPECT_EQ(store.phone, QStringLiteral("0244 111 222"));
  // The profile carries the e-mail used for the sign-in.
  EXPECT_EQ(store.email, kEmail);
  EXPECT_EQ(store.receiptFooter, QStringLiteral("Thank you for trading with us"));
  EXPECT_EQ(repository().getStoreProfile(), store);

  // Every earlier account is inactive; the new admin is signed in with a shift.
  for (const QString& id : previousUserIds) {
    const auto users = repository().listUsers();
    const auto user = std::find_if(users.begin(), users.end(),
                                   [&](const UserAccount& each) { return each.id == id; });
    // The earlier accounts must still be there. They are switched off, not deleted.
    ASSERT_NE(user, users.end());
    EXPECT_FALSE(user->isActive) << id.toStdString();
  }
  ASSERT_TRUE(controller->currentUser().has_value());
  const UserAccount& admin = *controller->currentUser();
  EXPECT_TRUE(admin.id.startsWith(QStringLiteral("local_owner_admin_recovered_")));
  // The e-mail's first part, owner.adum, becomes owner_adum: the dot turns into an underscore.
  EXPECT_EQ(admin.username, QStringLiteral("owner_adum"));
  EXPECT_EQ(admin.displayName, QStringLiteral("Kwame Adum"));
  EXPECT_EQ(admin.role, UserRole::admin);
  EXPECT_TRUE(admin.isActive);
  ASSERT_TRUE(admin.pinHash.has_value());
  EXPECT_TRUE(PinDigest::isArgon2Digest(*admin.pinHash));
  // A new digest has a random salt, so it cannot be compared with a fixed text. The PIN is
  // verified against it instead.
  EXPECT_TRUE(PinDigest::verify(kPin, *admin.pinHash).matches);
  ASSERT_TRUE(controller->activeSession().has_value());
  // The shift must belong to the new admin and still be open, so that selling can begin without
  // another sign-in.
  EXPECT_EQ(controller->activeSession()->operatorId, admin.id);
  EXPECT_EQ(controller->activeSession()->closedAt, std::nullopt);

  // The sign-in is spent; the branches stay for the screen.
  EXPECT_FALSE(Access::state(*controller).cloudRecoverySession.has_value());
  EXPECT_FALSE(Access::state(*controller).cloudRecoveryPassword.has_value());
  EXPECT_EQ(controller->cloudRecoveryOptions().size(), 1u);
  // The PIN is a valid one that no account holds, so the refusal must come from the spent sign-in
  // and not from the PIN check.
  EXPECT_FALSE(recover(*controller, kOptionKey, QStringLiteral("7777")));

  const auto events = auditEvents(*controller, QStringLiteral("device.recovered_existing_shop"));
  // Exactly one, although recover ran twice: the refused second attempt must not be recorded as a
  // recovery.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityId, terminal.deviceId);
  const JsonMap details = detailsOf(events[0]);
  // The four outcomes add up to the items pulled: 17 applied, 3 skipped, 1 malformed and 1
  // unsupported make 22. An item that goes missing without being counted would upset this sum. The
  // default of -1 makes an absent key fail as well.
  EXPECT_EQ(details.value("pulledItems", -1), 22);
  EXPECT_EQ(details.value("appliedItems", -1), 17);
  EXPECT_EQ(details.value("skippedItems", -1), 3);
  EXPECT_EQ(details.value("malformedItems", -1), 1);
  EXPECT_EQ(details.value("unsupportedItems", -1), 1);
  EXPECT_EQ(details.value("baselinePages", -1), 1);
  // The default is the opposite of the expected value, so an event that lacks the key does not
  // pass.
  EXPECT_EQ(details.value("hasMore", true), false);
  EXPECT_EQ(details.value("cloudDeviceId", ""), device.id.toStdString());
}

TEST_F(ControllerRecoveryRebuild, TheNextStartFindsTheRecoveredShop) {
  feedBaselineFixture(cloud, kTenant, kStore, kBranch,
                      QStringLiteral("recovery_baseline_shop.json"));
  ASSERT_TRUE(signInToCloud(*controller));
  ASSERT_TRUE(recover(*controller)) << controller->statusMessage().toStdString();
  // This and the admin's id are copied before the reset, because the controller they are read from
  // is gone when they are compared.
  const SyncContext recovered = controller->syncContext();
  const QString adminId = controller->currentUser()->id;
  EXPECT_FALSE(controller->needsOwnerOnboarding());
  // The first controller has to close the shop before a second one opens the same folder.
  controller.reset();

  // Everything checked from here on comes from what the recovery stored, not from what it left in
  // memory.
  const auto restarted = start();

  EXPECT_TRUE(restarted->syncContext() == recovered);
  EXPECT_EQ(restarted->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
  EXPECT_EQ(restarted->storeProfile().name, QStringLiteral("Adum Gold Traders"));
  EXPECT_FALSE(restarted->needsOwnerOnboarding());
  // The tax rate came with the baseline's settings, so those settings were stored and not just put
  // to use.
  EXPECT_DOUBLE_EQ(restarted->systemSettings().defaultTaxRate, 15);
  ASSERT_TRUE(restarted->authenticateByPin(kPin)) << restarted->statusMessage().toStdString();
  EXPECT_EQ(restarted->currentUser()->id, adminId);
  // The operator of the shop this terminal held before cannot sign in.
  EXPECT_FALSE(restarted->authenticateByPin(QStringLiteral("4826")));
  // A recovered operator signs in with the cloud's legacy digest, which is
  // then replaced by a new one.
  restarted->logout();
  ASSERT_TRUE(restarted->authenticateByPin(QStringLiteral("5730")));
  EXPECT_EQ(restarted->currentUser()->id, QStringLiteral("u-esi"));
  // Read from the repository again, because the replacement has to be stored. Otherwise the legacy
  // digest would be back at the next start.
  const auto users = Access::repository(*restarted).listUsers();
  const auto esi = std::find_if(users.begin(), users.end(),
                                [](const UserAccount& user) { return user.id == u"u-esi"; });
  ASSERT_NE(esi, users.end());
  EXPECT_TRUE(PinDigest::isArgon2Digest(esi->pinHash.value_or(QString())));
}

// One fixture holds every kind of item, so the checks go through it kind by kind against a single
// recovery.
TEST_F(ControllerRecoveryRebuild, TheBaselineItemsAreReadLenientlyIntoTheRecoveredShop) {
  feedBaselineFixture(cloud, kTenant, kStore, kBranch,
                      QStringLiteral("recovery_baseline_shop.json"));
  ASSERT_TRUE(signInToCloud(*controller));
  ASSERT_TRUE(recover(*controller)) << controller->statusMessage().toStdString();
  // Read after the recovery, which gives the terminal a new id. The records checked below must
  // carry this one.
  const QString deviceId = controller->terminalProfile().deviceId;

  // Deletions, other scopes and unreadable items leave nothing behind.
  std::vector<QString> customerIds;
  for (const Customer& customer : repository().listCustomers(recoveredShop())) {
    customerIds.push_back(customer.id);
  }
  // "deleted": "true" is no deletion; " DELETE " is; the item's own tenant
  // outweighs its payload's; a customer without a name is malformed.
  EXPECT_EQ(customerIds, std::vector<QString>{QStringLiteral("c-ama")});

  QMap<QString, Category> categories;
  for (const Category& category : repository().listCategories(recoveredShop())) {
    categories.insert(category.id, category);
  }
  // Both maps are filled before the products are looked at, because each product is checked
  // together with the category and unit type it points to.
  QMap<QString, UnitType> unitTypes;
  for (const UnitType& unitType : repository().listUnitTypes(recoveredShop())) {
    unitTypes.insert(unitType.id, unitType);
  }
  EXPECT_EQ(categories.value(QStringLiteral("coins")).branchId, kBranch);  // all ids match
  EXPECT_FALSE(categories.contains(QStringLiteral("bars")));               // another branch

  // Each row joins a product with the category and the unit type it must end up with, since the
  // recovery has to create those that the baseline does not bring.
  struct ProductCase {
    QString id;
    double price;
    std::int64_t stock;
    bool available;
    QString categoryId;
    QString categoryName;
    QString unitTypeId;
    QString unitTypeName;
    bool unitTracked;
  };
  QMap<QString, Product> products;
  for (const Product& product : repository().listProducts(recoveredShop())) {
    products.insert(product.id, product);
  }
  forEachCase<ProductCase>(
      {
          {"p-ring", 12.5, 7, false, "jewellery", "Jewellery", "gram_weight", "Gram weight", true},
          {"p-chain", 0, 12, true, "bracelets", "Recovered category", "pack_of_6", "Pack Of 6",
           true},
          {"p-box", 0, 0, true, "recovered_uncategorized", "Recovered uncategorized", "service",
           "Service", false},
      },
      [&](const ProductCase& c) {
        SCOPED_TRACE(c.id.toStdString());
        // Must come before the lookup: operator[] on a QMap adds an empty entry for a missing key,
        // so a lost product would look like one with wrong values.
        ASSERT_TRUE(products.contains(c.id));
        const Product& product = products[c.id];
        EXPECT_DOUBLE_EQ(product.unitPrice, c.price);
        EXPECT_EQ(product.stockOnHand, c.stock);
        EXPECT_EQ(product.isAvailable, c.available);
        EXPECT_EQ(product.categoryId, c.categoryId);
        // Products are stamped with the recovered terminal's id, whichever device wrote them.
        EXPECT_EQ(product.deviceId, deviceId);
        // The field's name speaks of a name, but it holds the id of the unit type.
        EXPECT_EQ(product.customUnitTypeName, c.unitTypeId);
        // No product may point to a category that does not exist. p-chain's bracelets is created
        // under the name "Recovered category", and p-box is placed in recovered_uncategorized.
        ASSERT_TRUE(categories.contains(c.categoryId));
        EXPECT_EQ(categories[c.categoryId].name, c.categoryName);
        ASSERT_TRUE(unitTypes.contains(c.unitTypeId));
        // A unit type created for a product is named from its id, so pack_of_6 reads "Pack Of 6".
        // p-ring's reads "Gram weight" and not the "Gram Weight" its id would give.
        EXPECT_EQ(unitTypes[c.unitTypeId].name, c.unitTypeName);
        EXPECT_EQ(unitTypes[c.unitTypeId].isStockTrackedByDefault, c.unitTracked);
      });

  // Staff: a user without a digest cannot sign in; unknown permissions
  // leave the role's own; the cloud's digest is kept as it came.
  QMap<QString, UserAccount> users;
  for (const UserAccount& user : repository().listUsers()) users.insert(user.id, user);
  ASSERT_TRUE(users.contains(QStringLiteral("u-kofi")));
  EXPECT_FALSE(users[QStringLiteral("u-kofi")].isActive);
  EXPECT_EQ(users[QStringLiteral("u-kofi")].role, UserRole::manager);
  const UserAccount esi = users.value(QStringLiteral("u-esi"));
  EXPECT_TRUE(esi.isActive);
  // Still the legacy digest. It is replaced only when its owner signs in, because a new one can be
  // made only from the PIN itself.
  EXPECT_EQ(esi.pinHash,
            QStringLiteral("521d35aa435e73b520cb979562a2a8fafcd8a0dd7141b7720acfee7aacb042ef"));
  // An unset list means the permissions of the role, while an empty one would have to mean no
  // permissions at all.
  EXPECT_EQ(esi.permissions, std::nullopt);
  EXPECT_TRUE(esi.username.startsWith(QStringLiteral("staff_")));

  // Sales keep their amounts and tax lines; a line without a name is
  // dropped; a sale the cloud did not stamp counts as synced now.
  struct SaleCase {
    QString id;
    double subtotal;
    double discount;
    double tax;
    double total;
    std::vector<SaleTaxLine> taxLines;
    std::size_t lines;
    // The rows that expect clock.now() rely on the test clock standing still between the recovery
    // and the check.
    UtcDateTime syncedAt;
  };
  forEachCase<SaleCase>(
      {
          {"sale-1",
           100,
           0,
           18,
           118,
           {{"VAT", "VAT", 15, 15}, {"NHIL", "NHIL", 3, 3}},
           1,
           clock.now()},
          {"sale-2",
           50,
           5,
           6.75,
           50,
           {{"VAT", "VAT", 15, 6.75}},
           1,
           UtcDateTime::parse(QStringLiteral("2026-02-28T10:05:00.000Z"))},
          {"sale-3", 0, 0, 0, 25, {}, 1, clock.now()},
      },
      [&](const SaleCase& c) {
        // The amounts are taken as they came and not worked out again. sale-2 taxes 45, which is
        // 50 less the discount of 5, at 15 percent and gets 6.75, yet its total stays 50 and does
        // not become 51.75. sale-3 keeps a total of 25 beside a subtotal of 0.
        SCOPED_TRACE(c.id.toStdString());
        const std::optional<Sale> sale = repository().getSaleById(c.id);
        ASSERT_TRUE(sale.has_value());
        EXPECT_DOUBLE_EQ(sale->subtotalAmount, c.subtotal);
        EXPECT_DOUBLE_EQ(sale->discountAmount, c.discount);
        EXPECT_DOUBLE_EQ(sale->taxAmount, c.tax);
        EXPECT_DOUBLE_EQ(sale->totalAmount, c.total);
        // The lines are compared in order. In sale-1 they are 15 and 3, which make up its tax of
        // 18.
        EXPECT_EQ(sale->taxLines, c.taxLines);
        EXPECT_EQ(sale->lines.size(), c.lines);
        EXPECT_EQ(sale->syncedAt, c.syncedAt);
        EXPECT_EQ(sale->status, SaleStatus::completed);
        EXPECT_EQ(sale->deviceId, deviceId);
      });
  const Sale first = *repository().getSaleById(QStringLiteral("sale-1"));
  ASSERT_EQ(first.payments.size(), 1u);
  EXPECT_EQ(first.payments[0].method, PaymentMethod::mobileMoney);
  EXPECT_EQ(first.payments[0].receivedAt, first.createdAt);
  // Recovered sales are not pushed back to the cloud.
  EXPECT_TRUE(liveTasks(*controller, QStringLiteral("sale")).empty());

  // Settings: the default method not enabled gives the first enabled one.
  const SystemSettings& settings = controller->systemSettings();
  EXPECT_FALSE(settings.enabledPaymentMethods.contains(PaymentMethod::cash));
  // Checks the rule and not one fixed method: whatever default is chosen, it must be among the
  // enabled ones.
  EXPECT_TRUE(settings.enabledPaymentMethods.contains(settings.defaultPaymentMethod));
  EXPECT_DOUBLE_EQ(settings.defaultTaxRate, 15);
  EXPECT_EQ(settings.syncIntervalMinutes, 10);
  EXPECT_EQ(settings.lanPort, std::optional<std::int64_t>(9200));
  EXPECT_EQ(settings.discountRules.size(), 1u);
  EXPECT_EQ(settings.receiptPrinterName, QStringLiteral("Counter Epson"));
  // The controller keeps its own copy of the printer name beside the settings, and the recovery
  // has to bring both up to date.
  EXPECT_EQ(Access::state(*controller).receiptPrinterName, QStringLiteral("Counter Epson"));

  // The shift, its cash movement and the stock movement, which leaves the
  // product's stock as the cloud gave it.
  const auto sessions = repository().listSessions();
  // Searched for instead of counted, since the new admin's own shift is in the same list.
  EXPECT_TRUE(std::any_of(sessions.begin(), sessions.end(), [](const SessionRecord& session) {
    return session.id == u"sess-1" && session.openingFloat == 100 && session.closingCash == 450.5;
  }));
  const auto movements = repository().listCashMovements();
  EXPECT_TRUE(std::any_of(movements.begin(), movements.end(), [](const CashMovement& movement) {
    return movement.id == u"cm-1" && movement.type == CashMovementType::payOut &&
           movement.amount == 20;
  }));
  const auto stock = repository().listStockMovements(recoveredShop());
  // Counted exactly, because a recovery must not book movements of its own while it sets a
  // product's stock.
  ASSERT_EQ(stock.size(), 1u);
  EXPECT_EQ(stock[0].quantityDelta, -2);
}

// A digest from the cloud that names more memory or passes than a PIN check
// may take, or that cannot be read, is not stored: the account comes back
// without a PIN, inactive, and signs in once it is given one. Digests within
// the bounds are kept as they came.
TEST_F(ControllerRecoveryRebuild, ACloudDigestThatWouldNeverBeCheckedIsNotStored) {
  // The salt and hash part of an Argon2 text. With it the first two digests are complete in form,
  // so only their costs can be the reason for turning them down.
  const QString tail = QStringLiteral("$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
  // Made with the program's own settings, so it lies within the bounds whatever they are set to.
  const QString within = PinDigest::hash(QStringLiteral("1470"));
  // In an Argon2 text m is the memory in KiB and t the number of passes. The first digest
  // therefore asks for a million passes, and the second for 1048576 KiB, which is 1 GiB, in a
  // single pass. The third has no such fields to read.
  const struct {
    const char* id;
    QString digest;
    bool kept;
  } users[] = {
      {"u-hours", QStringLiteral("$argon2id$v=19$m=4096,t=1000000,p=1") + tail, false},
      {"u-gigabyte", QStringLiteral("$argon2id$v=19$m=1048576,t=1,p=1") + tail, false},
      {"u-unread", QStringLiteral("$argon2id$garbage"), false},
      {"u-within", within, true},
  };
  for (const auto& user : users) {
    // The account's id is given in the payload and serves as its username too, so each row can be
    // found again by its first field.
    cloud.addBaselineItem(kTenant, kStore, kBranch,
                          {{"entityType", "user"},
                           {"payload",
                            {{"id", user.id},
                             {"username", user.id},
                             {"role", "cashier"},
                             {"pinHash", user.digest.toStdString()}}}});
  }
  ASSERT_TRUE(signInToCloud(*controller));
  // A digest that is turned down costs the account its PIN but must not fail the recovery of the
  // shop.
  ASSERT_TRUE(recover(*controller)) << controller->statusMessage().toStdString();

  QMap<QString, UserAccount> stored;
  for (const UserAccount& user : repository().listUsers()) stored.insert(user.id, user);
  for (const auto& user : users) {
    SCOPED_TRACE(user.id);
    ASSERT_TRUE(stored.contains(QString::fromLatin1(user.id)));
    const UserAccount& account = stored[QString::fromLatin1(user.id)];
    // Either the very same text or nothing. A shortened or rebuilt digest would fail here.
    EXPECT_EQ(account.pinHash, user.kept ? std::optional(user.digest) : std::nullopt);
    EXPECT_EQ(account.isActive, user.kept);
    EXPECT_FALSE(controller->needsNewPin(account));
  }
  // The recovery signed the new admin in, so that user has to leave before another PIN is tried.
  controller->logout();
  // Only u-within can match. The search must reach it although three other accounts came down with
  // digests that cannot be used.
  ASSERT_TRUE(controller->authenticateByPin(QStringLiteral("1470")));
  EXPECT_EQ(controller->currentUser()->id, QStringLiteral("u-within"));
}

// Records pushed by another terminal carry that terminal's local branch id
// in their payload; the item itself names the cloud branch. The recovered
// terminal must see every record in its own lists, and each product with the
// stock its latest movement left, whatever order the items came in.
TEST_F(ControllerRecoveryRebuild, RecordsPushedElsewhereShowInTheRecoveredListsWithTheirLastStock) {
  feedBaselineFixture(cloud, kTenant, kStore, kBranch,
                      QStringLiteral("recovery_baseline_pushed_elsewhere.json"));
  ASSERT_TRUE(signInToCloud(*controller));
  ASSERT_TRUE(recover(*controller)) << controller->statusMessage().toStdString();
  // The checks below compare with kBranch, so it must first be certain that the terminal really
  // stands in that branch.
  ASSERT_EQ(controller->syncContext().branchId, kBranch);

  // Sorted, so the expected lists do not depend on the order in which the controller lists its
  // records.
  const auto ids = [](const auto& records) {
    std::vector<QString> found;
    for (const auto& record : records) found.push_back(record.id);
    std::sort(found.begin(), found.end());
    return found;
  };
  // Gathers the distinct branches of a list. Comparing the result with a set of one proves two
  // things: no record has another branch or none, and the list is not empty, since an empty list
  // would give an empty set.
  const auto branches = [](const auto& records) {
    std::set<QString> found;
    for (const auto& record : records) found.insert(record.branchId.value_or(QString()));
    return found;
  };
  const std::set<QString> recoveredBranch{kBranch};
  // Read from the controller's own lists, since those are what the terminal shows. The repository
  // filter used in other tests names no branch and would also return records kept under the wrong
  // one.
  EXPECT_EQ(ids(controller->products()), (std::vector<QString>{"p-chain", "p-ring"}));
  EXPECT_EQ(branches(controller->products()), recoveredBranch);
  EXPECT_EQ(ids(controller->sales()), std::vector<QString>{"sale-1"});
  EXPECT_EQ(branches(controller->sales()), recoveredBranch);
  EXPECT_EQ(ids(controller->customers()), std::vector<QString>{"c-ama"});
  EXPECT_EQ(branches(controller->customers()), recoveredBranch);
  std::vector<QString> categories = ids(controller->categories());
  // Only looked for, not compared as a full list, so other categories may stand beside it.
  EXPECT_TRUE(std::find(categories.begin(), categories.end(), "jewellery") != categories.end());
  EXPECT_EQ(ids(controller->recentStockMovements()),
            (std::vector<QString>{"sm-chain", "sm-late", "sm-mid", "sm-old"}));
  EXPECT_EQ(branches(controller->recentStockMovements()), recoveredBranch);
  EXPECT_EQ(branches(repository().listSessions()), recoveredBranch);
  EXPECT_EQ(branches(repository().listCashMovements()), recoveredBranch);
  for (const UserAccount& user : repository().listUsers()) {
    // Only this account came with the baseline. The terminal's earlier operators are in the same
    // list and belong to the branch it had before.
    if (user.id == u"u-esi") {
      EXPECT_EQ(user.branchId, kBranch);
    }
  }

  // The ring sold 80 pieces after its last edit: the latest movement's stock.
  // The chain's only movement is older than its record: its own stock.
  std::map<QString, std::int64_t> stock;
  for (const Product& product : controller->products()) stock[product.id] = product.stockOnHand;
  EXPECT_EQ(stock, (std::map<QString, std::int64_t>{{"p-chain", 9}, {"p-ring", 20}}));
}

// The counter's sales and refunds carry only their change: a product whose
// record was last written before them is recovered with its record's stock
// plus every change after the record, whatever order the cloud lists them in.
TEST_F(ControllerRecovery, MovementsWithoutTheirStockAfterAddTheirChangeToTheProductsRecord) {
  // Read once and left unchanged. Each case works on an order derived from this one, so the cases
  // differ in nothing but the order.
  const std::vector<JsonMap> pushed =
      testing::readBaselineFixture(QStringLiteral("recovery_baseline_counter_sales.json"));
  // Copies the items before changing them, so a case does not inherit the order of another.
  const auto reordered = [&](const std::function<void(std::vector<JsonMap>&)>& change) {
    std::vector<JsonMap> items = pushed;
    change(items);
    return items;
  };
  const auto isMovement = [](const JsonMap& item) {
    return item.at("entityType") == "stock_movement";
  };
  struct Case {
    const char* name;
    std::vector<JsonMap> items;
  };
  forEachCase<Case>(
      {
          {"as pushed", pushed},
          {"newest first",
           reordered([](auto& items) { std::reverse(items.begin(), items.end()); })},
          {"movements before products", reordered([&](auto& items) {
             // The partition is stable, so within the movements and within the rest the order
             // stays as pushed. Only the two groups change places.
             std::stable_partition(items.begin(), items.end(), isMovement);
           })},
          {"products last, newest first", reordered([&](auto& items) {
             std::reverse(items.begin(), items.end());
             std::stable_partition(items.begin(), items.end(), isMovement);
           })},
          {"shuffled", reordered([](auto& items) {
             // The fixed seed repeats the same order on every run with the same standard library,
             // so a failure can be reproduced.
             std::mt19937 shuffler(20260301);
             std::shuffle(items.begin(), items.end(), shuffler);
           })},
      },
      [&, branch = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Each case gets its own branch. Items added to a branch stay there, so a shared one would
        // hand the later cases the movements of the earlier cases as well.
        const QString branchId = QStringLiteral("b-order-%1").arg(++branch);
        cloud.addBranch(kTenant, kStore, branchId, QStringLiteral("Counter %1").arg(branch));
        for (JsonMap item : c.items) {
          // The fixture names a branch of its own. Left as it is, the item would count as
          // belonging to another branch and would be skipped.
          item["branchId"] = branchId.toStdString();
          cloud.addBaselineItem(kTenant, kStore, branchId, std::move(item));
        }
        const auto controller = start({}, QStringLiteral("order%1").arg(branch));
        ASSERT_TRUE(signInToCloud(*controller));

        // The branch was added by this case, so its key is put together here in the form the
        // sign-in offers.
        ASSERT_TRUE(recover(*controller, kTenant + u':' + kStore + u':' + branchId))
            << controller->statusMessage().toStdString();

        std::map<QString, std::int64_t> stock;
        for (const Product& product : controller->products())
          stock[product.id] = product.stockOnHand;
        // The full map is compared, so a product too many fails as well. The expected numbers are
        // the same for every order.
        EXPECT_EQ(stock, (std::map<QString, std::int64_t>{
                             // 100,000 less 30 and 42 sold after the record; the
                             // restock written with the record is in it already.
                             {"p-bangle", 99928},
                             // Less 78; the sale before the record is in it.
                             {"p-chain", 99922},
                             // Less 50, 20 and 14 sold, plus 4 refunded.
                             {"p-ring", 99920},
                             // The count left 500 after the record; 3 sold since.
                             {"p-coin", 497},
                             // A record without a time keeps its stock.
                             {"p-bar", 40},
                         }));
        // The history must be complete in every order as well: no movement is dropped or stored
        // twice, even where the stock came out right.
        EXPECT_EQ(controller->recentStockMovements().size(), 13u);
      });
}

// Every accepted spelling of a product's fields, taken in its order of
// preference whatever order the record lists its keys in: a null, blank or
// unreadable value gives way to the next spelling; texts are trimmed
// (Unicode blanks too), numbers and truth values read from text, lists and
// numbers read as text. The item's own scope ids, or its payload's when the
// item names fewer, place the record.
TEST_F(ControllerRecovery, EverySpellingOfAProductIsReadInItsOrderOfPreference) {
  const QString branchId = QStringLiteral("b-spellings");
  cloud.addBranch(kTenant, kStore, branchId, QStringLiteral("Spellings"));
  const std::string branch = branchId.toStdString();
  // Adds one item with the payload written as JSON text, so a call can show the exact spellings
  // and types sent. A null entityId leaves that key out, and itemNamesBranch set to false leaves
  // the branch for the payload to name.
  const auto add = [&](const char* entityType, const char* entityId, const char* payload,
                       bool itemNamesBranch = true) {
    JsonMap item = JsonMap::object();
    item["entityType"] = entityType;
    if (entityId) item["entityId"] = entityId;
    item["tenantId"] = kTenant.toStdString();
    item["storeId"] = kStore.toStdString();
    if (itemNamesBranch) item["branchId"] = branch;
    item["payload"] = JsonMap::parse(payload);
    cloud.addBaselineItem(kTenant, kStore, branchId, std::move(item));
  };
  // The plain spellings with mixed types: "12.50" becomes 12.5, "3" becomes 3, "no" becomes false
  // and 1 becomes true. The payload's id, p-camel, wins over the item's entity id.
  add("product", "ignored", R"({"id":"p-camel","sku":"CAM-1","name":"Camel ring",
      "categoryId":"rings","unitType":"gram_weight","unitPrice":"12.50","stockOnHand":5,
      "barcode":"6001","imageUrl":"https://img.test/1.png","costPrice":7.25,"reorderLevel":"3",
      "isAvailable":"no","isFavorite":1,"posColor":"#ff0000","isStockTracked":"yes",
      "expiryDate":"2027-01-01T00:00:00Z","updatedAt":"2026-02-27T10:00:00.000Z"})");
  // Preferred spellings that cannot be used give way. The price skips a blank unitPrice and takes
  // "4.5", not selling_price 9. The stock skips "lots" and cuts "7.9" to 7. The reorder level cuts
  // "-5.7" to -5. "maybe" yields to "active", so is_active "0" is not reached. The blank sku gives
  // way to the number 123. The expiry time 08:00:00.5+02:00 becomes 06:00:00.500Z.
  add("Inventory-Item", "p-snake-entity", R"({"selling_price":9,"price":"4.5","unitPrice":"  ",
      "qty":2,"quantity":null,"stock":"7.9","stockOnHand":"lots","cost_price":"1",
      "cost":" 2.5 ","lowStockLevel":9,"reorder_level":"-5.7","is_active":"0",
      "available":"active","isAvailable":"maybe","is_favorite":true,"favorite":"Y",
      "is_stock_tracked":1,"stockTracked":0,"pos_color":" blue ","posColor":"",
      "expiresAt":"2028-01-01","expiry_date":"2027-06-30T08:00:00.5+02:00",
      "expiryDate":"not a date","updated_at":"2026-02-27 11:00:00Z","image_url":" /img/2.png ",
      "imageUrl":"   ","productName":"  Snake chain ","name":null,"category_id":"Chains",
      "unit":"Pack of-6","unit_type":"  ","code":123,"sku":"","id":" p-snake "})");
  // Letters outside ASCII stay in names and codes but drop out of a unit type id, which becomes
  // kwan_kilo. A stock of 1e20 does not fit the integer, so stock -3 is used. The list given as a
  // colour and the object given as an image address are kept as JSON text, and 10:00+01:00 is
  // stored as 09:00Z.
  add("product", "p-uni",
      "{\"name\":\"\u00a0\u0186d\u0254 ring \u2014 \u20b55\u00a0\","
      "\"sku\":\"\u3000SKU-\u00dc\u3000\",\"categoryId\":\"Gold Coins\","
      "\"unitType\":\"\u0186kwan Kilo\",\"barcode\":600123,\"posColor\":[\"r\",\"g\"],"
      "\"unitPrice\":1e3,\"stockOnHand\":1e20,\"stock\":-3,\"costPrice\":\"-0\","
      "\"reorderLevel\":\"\u00a012\",\"isAvailable\":\"TRUE\",\"isFavorite\":\"n\","
      "\"isStockTracked\":0.0,\"imageUrl\":{\"a\":1},"
      "\"updatedAt\":\"2026-02-27T10:00:00+01:00\"}");
  // The item names no branch, so branch_id in the payload has to place it. "1e2" reads as 100,
  // while "12abc" and "Infinity" are unreadable and leave 0. Without an id in the payload, the
  // trimmed entity id serves as both id and sku.
  add("product", " p-entity ", R"({"name":"Entity only","branch_id":"b-spellings",
      "unitType":"SERVICE","unitPrice":"1e2","stockOnHand":"12abc","costPrice":"Infinity"})",
      /*itemNamesBranch=*/false);
  // The same id twice: the later item replaces the earlier one, so one product named Second with a
  // stock of 2 remains.
  add("product", "p-twice", R"({"name":"First","stockOnHand":1})");
  add("product", "p-twice", R"({"name":"Second","stockOnHand":2,"unit":"kg"})");
  // The record is a day older than its movement, so the change still has to be added: 10 less 2
  // gives 8.
  add("product", "p-moved", R"({"name":"Moved","stockOnHand":10,
      "updatedAt":"2026-02-20T10:00:00.000Z"})");
  add("stock_movement", "m-1", R"({"productId":"p-moved","quantityDelta":-2,
      "occurredAt":"2026-02-21T10:00:00.000Z"})");
  // The record has no time to compare, so the movement's quantityAfter decides. The stock becomes
  // 4, not 10 and not 9.
  add("product", "p-untimed", R"({"name":"Untimed","stockOnHand":10})");
  add("stock_movement", "m-2", R"({"productId":"p-untimed","quantityDelta":-1,
      "quantityAfter":4,"occurredAt":"2026-02-22T10:00:00.000Z"})");
  // Neither spelling gives a name, so no product is stored. It is missing from the expected list
  // below, while the recovery itself goes on.
  add("product", "p-nameless", R"({"name":"  ","productName":null})");

  const auto controller = start({}, QStringLiteral("spellings"));
  ASSERT_TRUE(signInToCloud(*controller));
  ASSERT_TRUE(recover(*controller, kTenant + u':' + kStore + u':' + branchId))
      << controller->statusMessage().toStdString();

  const QString deviceId = controller->terminalProfile().deviceId;
  const StoreScopeFilter shop{.tenantId = kTenant, .storeId = kStore};
  PosRepository& repository = Access::repository(*controller);
  std::vector<std::string> products;
  // Copied, not referenced, because the device id is overwritten for the comparison.
  for (Product product : repository.listProducts(shop)) {
    EXPECT_EQ(product.deviceId, deviceId);
    // The id is made new by each recovery and cannot stand in a fixed text. It is checked first
    // and then masked.
    product.deviceId = QStringLiteral("<device>");
    // The whole record is compared as text, so a change in any field shows, also in those an item
    // did not send.
    products.push_back(json::encode(product.toMap()).toStdString());
  }
  // Every text begins with the id, so this sorts by id. A new product has to be put at the
  // matching place in the expected list.
  std::sort(products.begin(), products.end());
  // Products that sent no time get the time of the recovery, 2026-03-02T09:15, as p-entity shows.
  // p-entity is also stock-tracked although its unit type, service, is not tracked by default, so
  // a product without a flag of its own does not take that of its unit.
  EXPECT_EQ(
      products,
      (std::vector<std::string>{
          R"({"id":"p-camel","sku":"CAM-1","name":"Camel ring","categoryId":"rings",)"
          R"("tenantId":"t-adum","storeId":"s-adum","branchId":"b-spellings",)"
          R"("deviceId":"<device>","unitPrice":12.5,"stockOnHand":5,"barcode":"6001",)"
          R"("imageUrl":"https://img.test/1.png","costPrice":7.25,"reorderLevel":3,)"
          R"("isAvailable":false,"unitType":"gram_weight","isFavorite":true,)"
          R"("posColor":"#ff0000","isStockTracked":true,)"
          R"("expiryDate":"2027-01-01T00:00:00.000Z","updatedAt":"2026-02-27T10:00:00.000Z"})",
          R"({"id":"p-entity","sku":"p-entity","name":"Entity only",)"
          R"("categoryId":"recovered_uncategorized","tenantId":"t-adum","storeId":"s-adum",)"
          R"("branchId":"b-spellings","deviceId":"<device>","unitPrice":100.0,"stockOnHand":0,)"
          R"("barcode":null,"imageUrl":null,"costPrice":0.0,"reorderLevel":0,)"
          R"("isAvailable":true,"unitType":"service","isFavorite":false,"posColor":null,)"
          R"("isStockTracked":true,"expiryDate":null,"updatedAt":"2026-03-02T09:15:00.000Z"})",
          // Its movement after its record takes 2 off.
          R"({"id":"p-moved","sku":"p-moved","name":"Moved",)"
          R"("categoryId":"recovered_uncategorized","tenantId":"t-adum","storeId":"s-adum",)"
          R"("branchId":"b-spellings","deviceId":"<device>","unitPrice":0.0,"stockOnHand":8,)"
          R"("barcode":null,"imageUrl":null,"costPrice":0.0,"reorderLevel":0,)"
          R"("isAvailable":true,"unitType":"unit","isFavorite":false,"posColor":null,)"
          R"("isStockTracked":true,"expiryDate":null,"updatedAt":"2026-02-20T10:00:00.000Z"})",
          R"({"id":"p-snake","sku":"123","name":"Snake chain","categoryId":"Chains",)"
          R"("tenantId":"t-adum","storeId":"s-adum","branchId":"b-spellings",)"
          R"("deviceId":"<device>","unitPrice":4.5,"stockOnHand":7,"barcode":null,)"
          R"("imageUrl":"/img/2.png","costPrice":2.5,"reorderLevel":-5,"isAvailable":true,)"
          R"("unitType":"pack_of_6","isFavorite":true,"posColor":"blue","isStockTracked":false,)"
          R"("expiryDate":"2027-06-30T06:00:00.500Z","updatedAt":"2026-02-27T11:00:00.000Z"})",
          R"({"id":"p-twice","sku":"p-twice","name":"Second",)"
          R"("categoryId":"recovered_uncategorized","tenantId":"t-adum","storeId":"s-adum",)"
          R"("branchId":"b-spellings","deviceId":"<device>","unitPrice":0.0,"stockOnHand":2,)"
          R"("barcode":null,"imageUrl":null,"costPrice":0.0,"reorderLevel":0,)"
          R"("isAvailable":true,"unitType":"kg","isFavorite":false,"posColor":null,)"
          R"("isStockTracked":true,"expiryDate":null,"updatedAt":"2026-03-02T09:15:00.000Z"})",
          "{\"id\":\"p-uni\",\"sku\":\"SKU-\u00dc\",\"name\":\"\u0186d\u0254 ring \u2014 "
          "\u20b55\",\"categoryId\":\"Gold Coins\",\"tenantId\":\"t-adum\",\"storeId\":"
          "\"s-adum\",\"branchId\":\"b-spellings\",\"deviceId\":\"<device>\",\"unitPrice\":"
          "1000.0,\"stockOnHand\":-3,\"barcode\":\"600123\",\"imageUrl\":\"{\\\"a\\\":1}\","
          "\"costPrice\":0.0,\"reorderLevel\":12,\"isAvailable\":true,\"unitType\":"
          "\"kwan_kilo\",\"isFavorite\":false,\"posColor\":\"[\\\"r\\\",\\\"g\\\"]\","
          "\"isStockTracked\":false,\"expiryDate\":null,\"updatedAt\":"
          "\"2026-02-27T09:00:00.000Z\"}",
          // Its movement's stock after settles it: it has no time of its own.
          R"({"id":"p-untimed","sku":"p-untimed","name":"Untimed",)"
          R"("categoryId":"recovered_uncategorized","tenantId":"t-adum","storeId":"s-adum",)"
          R"("branchId":"b-spellings","deviceId":"<device>","unitPrice":0.0,"stockOnHand":4,)"
          R"("barcode":null,"imageUrl":null,"costPrice":0.0,"reorderLevel":0,)"
          R"("isAvailable":true,"unitType":"unit","isFavorite":false,"posColor":null,)"
          R"("isStockTracked":true,"expiryDate":null,"updatedAt":"2026-03-02T09:15:00.000Z"})",
      }));
  // This baseline has no category or unit items, so what is listed here was created for the
  // products. The first word keeps the two kinds apart in one list.
  std::vector<std::string> kept;
  for (const Category& category : repository.listCategories(shop)) {
    kept.push_back("category " + category.id.toStdString() + " " + category.name.toStdString() +
                   " " + category.branchId.value_or(QStringLiteral("-")).toStdString());
  }
  for (const UnitType& unit : repository.listUnitTypes(shop)) {
    kept.push_back("unit " + unit.id.toStdString() + " " + unit.name.toStdString() + " " +
                   unit.branchId.value_or(QStringLiteral("-")).toStdString() +
                   (unit.isStockTrackedByDefault ? " tracked" : " untracked"));
  }
  std::sort(kept.begin(), kept.end());
  // The order is by character value, so capitals come first. Category ids keep their spelling and
  // get a common name, while unit types are named from their ids, kg becoming Kg. The unit type of
  // products that name none is called unit in both places.
  EXPECT_EQ(kept, (std::vector<std::string>{
                      "category Chains Recovered category b-spellings",
                      "category Gold Coins Recovered category b-spellings",
                      "category recovered_uncategorized Recovered uncategorized b-spellings",
                      "category rings Recovered category b-spellings",
                      "unit gram_weight Gram Weight b-spellings tracked",
                      "unit kg Kg b-spellings tracked",
                      "unit kwan_kilo Kwan Kilo b-spellings tracked",
                      "unit pack_of_6 Pack Of 6 b-spellings tracked",
                      "unit service Service b-spellings untracked",
                      "unit unit unit b-spellings tracked",
                  }));
}

// Stock that the movements would carry past what can be kept stops the
// recovery, naming the product as it was recorded.
TEST_F(ControllerRecovery, StockMovedBeyondWhatCanBeKeptStopsTheRecoveryNamingTheProduct) {
  // The branch has no products but the one below, so the closing check for an empty list covers
  // the whole recovered shop.
  const QString branchId = QStringLiteral("b-overflow");
  cloud.addBranch(kTenant, kStore, branchId, QStringLiteral("Overflow"));
  // The largest 64-bit integer is 9223372036854775807, so the recorded stock of
  // 9223372036854775000 has room for only 807 more. The later movement adds 10000.
  for (const char* text :
       {R"({"entityType":"product","payload":{"id":"p-bar","name":"  Kilo bar ",)"
        R"("stockOnHand":9223372036854775000,"updatedAt":"2026-02-20T10:00:00.000Z"}})",
        R"({"entityType":"stock_movement","payload":{"id":"m-1","productId":"p-bar",)"
        R"("quantityDelta":10000,"occurredAt":"2026-02-21T10:00:00.000Z"}})"}) {
    cloud.addBaselineItem(kTenant, kStore, branchId, JsonMap::parse(text));
  }
  const auto controller = start({}, QStringLiteral("overflow"));
  ASSERT_TRUE(signInToCloud(*controller));

  // The addition must be checked before it is made, since signed overflow has no defined result in
  // C++.
  EXPECT_FALSE(recover(*controller, kTenant + u':' + kStore + u':' + branchId));

  // The message gives the name trimmed. It is searched for inside the status text, so words before
  // it do not matter.
  EXPECT_TRUE(controller->statusMessage().contains(QStringLiteral(
      "The recovered stock movements of Kilo bar add up to more stock than can be kept.")))
      << controller->statusMessage().toStdString();
  // The failure comes while the records are being worked through, so nothing may remain from those
  // handled before it.
  EXPECT_TRUE(Access::repository(*controller)
                  .listProducts({.tenantId = kTenant, .storeId = kStore})
                  .empty());
}

TEST_F(ControllerRecoveryRebuild, AnApplierFailureUndoesTheWholeRecovery) {
  feedBaselineFixture(cloud, kTenant, kStore, kBranch,
                      QStringLiteral("recovery_baseline_bad_discount_rule.json"));
  ASSERT_TRUE(signInToCloud(*controller));
  // Taken after the sign-in, so the comparison covers the recovery alone.
  const ShopSnapshot before = snapshot(*controller);
  const SyncContext scope = controller->syncContext();
  // Copies of what the controller holds in memory. Undoing the database changes does not restore
  // these, so the rollback has to put them back separately, and each is compared below.
  const SystemSettings settings = controller->systemSettings();
  const std::optional<QString> printer = Access::state(*controller).receiptPrinterName;
  const auto currentUser = controller->currentUser();

  EXPECT_FALSE(recover(*controller));

  EXPECT_TRUE(controller->statusMessage().startsWith(QStringLiteral("Recover shop failed: ")))
      << controller->statusMessage().toStdString();
  // The stored shop must be as it was, including the accounts that a completed recovery would have
  // switched off.
  expectUnchanged(before, snapshot(*controller));
  EXPECT_TRUE(controller->syncContext() == scope);
  EXPECT_TRUE(controller->systemSettings() == settings);
  EXPECT_EQ(Access::state(*controller).receiptPrinterName, printer);
  EXPECT_EQ(controller->currentUser(), currentUser);
  // Records of the recovered shop carry other tenant and store ids than the shop held before, so
  // they are looked for under their own scope.
  EXPECT_TRUE(repository().listCustomers(recoveredShop()).empty());
  // The cloud keeps the registration; the sign-in stays for another try.
  EXPECT_EQ(cloud.devices().size(), 1u);
  EXPECT_TRUE(Access::state(*controller).cloudRecoverySession.has_value());
}

}  // namespace
}  // namespace velmorant
