// The shop's keeper through the controller: in a shop made by set-up the
// admin the set-up made stands above the admins she adds, the keeper keeps
// the rights that keeping the shop takes, and only the keeper names the
// owner/admin e-mail the cloud makes the shop's web admin login for.

#include "controller_onboarding_fixture.h"

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerOnboardingTest;
using testing::forEachCase;
using testing::waitForTask;

using StaffInput = VelmorantController::StaffMemberInput;

const QString kAmaPin = QStringLiteral("4826");  // the set-up admin's (wizardAnswers)
const QString kKojoPin = QStringLiteral("3917");
const QString kManagerPin = QStringLiteral("5173");
const QString kShopCashierPin = QStringLiteral("6284");
const QString kAmaKeeps = QStringLiteral(
    "Ama Mensah set up the shop and keeps it: that account stays active as an admin with the "
    "User management and Settings permissions.");

class ControllerShopKeeper : public ControllerOnboardingTest {
 protected:
  // The stored account of `username` in the terminal's scope.
  static UserAccount stored(VelmorantController& controller, const QString& username) {
    for (const UserAccount& user : controller.staffUsers()) {
      if (user.username == username) return user;
    }
    ADD_FAILURE() << "no account " << username.toStdString();
    return {};
  }

  // The account as the staff dialog opens it, to be changed and saved.
  static StaffInput edit(VelmorantController& controller, const QString& username) {
    const UserAccount user = stored(controller, username);
    return {.userId = user.id,
            .username = user.username,
            .displayName = user.displayName,
            .role = user.role,
            .isActive = user.isActive,
            .permissions = user.effectivePermissions()};
  }

  static bool save(VelmorantController& controller, const StaffInput& input) {
    return waitForTask(controller.saveStaffMember(input));
  }

  static void add(VelmorantController& controller, const QString& name, UserRole role,
                  const QString& pin, std::optional<StaffPermissionSet> permissions = {}) {
    ASSERT_TRUE(save(controller, {.username = name.toLower(),
                                  .displayName = name,
                                  .role = role,
                                  .permissions = std::move(permissions),
                                  .pin = pin}))
        << controller.statusMessage().toStdString();
  }

  static void signInWithPin(VelmorantController& controller, const QString& pin) {
    controller.logout();
    ASSERT_TRUE(controller.authenticateByPin(pin)) << controller.statusMessage().toStdString();
  }

  // A refused save: its sentence, its audited refusal, and nothing else
  // changed.
  static void expectRefused(VelmorantController& controller, const std::function<bool()>& save,
                            const QString& failure, const char* reason) {
    const auto rowsBefore = rowCounts(controller);
    const std::vector<UserAccount> usersBefore = Access::repository(controller).listUsers();
    const StoreProfile storeBefore = controller.storeProfile();
    EXPECT_FALSE(save());
    EXPECT_EQ(controller.statusMessage(), failure);
    auto rowsAfter = rowCounts(controller);
    if (reason != nullptr) {
      rowsAfter["audit_events"] -= 1;
      const auto denied = auditEvents(controller, QStringLiteral("access.denied"));
      ASSERT_FALSE(denied.empty());
      EXPECT_EQ(detailsOf(denied.back())["reason"], reason);
      EXPECT_EQ(detailsOf(denied.back())["operatorRole"],
                userRoleName(controller.currentUser()->role).toStdString());
    }
    EXPECT_EQ(rowsAfter, rowsBefore);
    EXPECT_TRUE(Access::repository(controller).listUsers() == usersBefore);
    EXPECT_TRUE(controller.storeProfile() == storeBefore);
  }
};

// She adds an admin and may switch him off, lower his role or give him a
// new PIN, as an owner may; he may do none of it to her, nor to another
// admin, and is told why.
TEST_F(ControllerShopKeeper, TheSetUpAdminChangesTheAdminsSheAddsAndTheyCannotChangeHer) {
  const auto shop = onboardedOffline(QStringLiteral("shop"));
  const UserAccount ama = *shop->currentUser();
  add(*shop, QStringLiteral("Kojo"), UserRole::admin, kKojoPin);
  signInWithPin(*shop, kKojoPin);
  add(*shop, QStringLiteral("Kwame"), UserRole::admin, kShopCashierPin);

  const auto amaWith = [&](const std::function<void(StaffInput&)>& change) {
    StaffInput input = edit(*shop, ama.username);
    change(input);
    return input;
  };
  StaffInput kwameOff = edit(*shop, QStringLiteral("kwame"));
  kwameOff.isActive = false;
  const QString amaSetUp =
      QStringLiteral("Ama Mensah set up the shop, so no other admin can change that account.");
  struct Case {
    const char* name;
    StaffInput input;
    QString refusal;
  };
  forEachCase<Case>(
      {
          {"he switches her off", amaWith([](StaffInput& i) { i.isActive = false; }), amaSetUp},
          {"he makes her a manager", amaWith([](StaffInput& i) {
             i.role = UserRole::manager;
             i.permissions.reset();
           }),
           amaSetUp},
          {"he gives her a new PIN", amaWith([](StaffInput& i) { i.pin = QStringLiteral("8642"); }),
           amaSetUp},
          {"he switches another admin off", kwameOff,
           QStringLiteral("The account of Kwame (admin) has your own role: only Ama Mensah, who "
                          "set up the shop, can change it.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        expectRefused(
            *shop, [&] { return save(*shop, c.input); },
            QStringLiteral("Staff save failed: ") + c.refusal, "account_role_same_as_operator");
      });

  signInWithPin(*shop, kAmaPin);
  StaffInput kojo = edit(*shop, QStringLiteral("kojo"));
  kojo.pin = QStringLiteral("7531");
  ASSERT_TRUE(save(*shop, kojo)) << shop->statusMessage().toStdString();
  StaffInput kwame = edit(*shop, QStringLiteral("kwame"));
  kwame.role = UserRole::manager;
  kwame.permissions.reset();
  ASSERT_TRUE(save(*shop, kwame)) << shop->statusMessage().toStdString();
  kojo = edit(*shop, QStringLiteral("kojo"));
  kojo.isActive = false;
  ASSERT_TRUE(save(*shop, kojo)) << shop->statusMessage().toStdString();
  EXPECT_EQ(stored(*shop, QStringLiteral("kwame")).role, UserRole::manager);

  // Switched off, neither his old PIN nor the one she gave him opens the
  // terminal; hers does.
  shop->logout();
  EXPECT_FALSE(shop->authenticateByPin(kKojoPin));
  EXPECT_FALSE(shop->authenticateByPin(QStringLiteral("7531")));
  ASSERT_TRUE(shop->authenticateByPin(kAmaPin));
  EXPECT_EQ(shop->currentUser()->id, ama.id);
}

// The shop keeps an active keeper who can sign in and holds "User
// management" and "Settings": the last one cannot give either up, the
// set-up admin keeps her place beside the admins she added, and an account
// whose PIN digest the sign-in cannot check keeps nobody's shop.
TEST_F(ControllerShopKeeper, ASaveThatLeavesNoKeeperWhoCanManageTheShopIsRefused) {
  const StaffPermissionSet adminRights = defaultPermissions(UserRole::admin);
  const auto without = [](StaffPermissionSet set, StaffPermission dropped) {
    StaffPermissionSet kept;
    for (const StaffPermission permission : set) {
      if (permission != dropped) kept.insert(permission);
    }
    return kept;
  };
  const auto ownerSaves = [](const char* part) {
    return QStringLiteral("This is the shop's last active owner who can sign in") +
           QString::fromLatin1(part);
  };
  struct Case {
    const char* name;
    bool withKojo;   // an admin she added
    bool withOwner;  // an owner Efua (and Esi, whose digest cannot be checked)
    QString saverPin;
    QString saver;  // the username of the account saved
    std::function<void(StaffInput&)> change;
    QString refusal;  // empty: saved
  };
  forEachCase<Case>(
      {
          {"she drops User management", false, false, kAmaPin, "ama_mensah",
           [&](StaffInput& i) {
             i.permissions = without(adminRights, StaffPermission::userManagement);
           },
           kAmaKeeps},
          {"she drops Settings", false, false, kAmaPin, "ama_mensah",
           [&](StaffInput& i) { i.permissions = without(adminRights, StaffPermission::settings); },
           kAmaKeeps},
          {"she keeps only Sell", false, false, kAmaPin, "ama_mensah",
           [](StaffInput& i) { i.permissions = StaffPermissionSet{StaffPermission::sell}; },
           kAmaKeeps},
          {"she switches off beside an admin she added", true, false, kAmaPin, "ama_mensah",
           [](StaffInput& i) { i.isActive = false; }, kAmaKeeps},
          {"she drops User management beside an admin she added", true, false, kAmaPin,
           "ama_mensah",
           [&](StaffInput& i) {
             i.permissions = without(adminRights, StaffPermission::userManagement);
           },
           kAmaKeeps},
          {"the admin she added drops his own rights",
           true,
           false,
           kKojoPin,
           "kojo",
           [](StaffInput& i) { i.permissions = StaffPermissionSet{StaffPermission::sell}; },
           {}},
          {"the only owner drops User management", false, true, QStringLiteral("9051"), "efua",
           [&](StaffInput& i) {
             i.permissions =
                 without(defaultPermissions(UserRole::owner), StaffPermission::userManagement);
           },
           ownerSaves(" with the User management and Settings permissions, and without them "
                      "nobody could manage the staff or the settings again. Keep both "
                      "permissions on this account, or give them to another owner first.")},
          {"the only owner who can sign in switches off", false, true, QStringLiteral("9051"),
           "efua", [](StaffInput& i) { i.isActive = false; },
           ownerSaves(", and without one nobody could manage the staff again. Keep this account "
                      "active as an owner, or make another account owner first.")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto shop = onboardedOffline(QStringLiteral("keeper%1").arg(++folder));
        if (c.withKojo) add(*shop, QStringLiteral("Kojo"), UserRole::admin, kKojoPin);
        if (c.withOwner) {
          signIn(*shop, UserRole::owner);
          add(*shop, QStringLiteral("Efua"), UserRole::owner, QStringLiteral("9051"));
          add(*shop, QStringLiteral("Esi"), UserRole::owner, QStringLiteral("2957"));
          // A digest naming costs beyond what the sign-in computes: Esi can
          // never sign in, so she keeps nothing.
          UserAccount esi = stored(*shop, QStringLiteral("esi"));
          esi.pinHash = QStringLiteral("$argon2id$v=19$m=4194304,t=64,p=1$c2FsdHNhbHQ$aGFzaGhhc2g");
          Access::repository(*shop).saveUser(esi);
          Access::refreshAuthService(*shop);
        }
        signInWithPin(*shop, c.saverPin);
        StaffInput input = edit(*shop, c.saver);
        c.change(input);
        if (c.refusal.isEmpty()) {
          EXPECT_TRUE(save(*shop, input)) << shop->statusMessage().toStdString();
          return;
        }
        expectRefused(
            *shop, [&] { return save(*shop, input); },
            QStringLiteral("Staff save failed: ") + c.refusal, nullptr);
        signInWithPin(*shop, c.saverPin);
      });
}

// The cloud makes the shop's web admin for the owner/admin e-mail: a manager,
// a cashier given Settings or an admin the set-up admin added is refused
// (and audited) when changing it, while other fields save; the set-up
// admin's change is the one the next sync run sends, with her as the web
// admin whoever is signed in.
TEST_F(ControllerShopKeeper, OnlyTheKeeperNamesTheEmailTheCloudAdminIsMadeFor) {
  const auto shop = onboardedOffline(QStringLiteral("shop"));
  const UserAccount ama = *shop->currentUser();
  add(*shop, QStringLiteral("Kojo"), UserRole::admin, kKojoPin);
  add(*shop, QStringLiteral("Mona"), UserRole::manager, kManagerPin);
  add(*shop, QStringLiteral("Yaw"), UserRole::cashier, kShopCashierPin,
      StaffPermissionSet{StaffPermission::sell, StaffPermission::settings});
  const auto profileWith = [&](const QString& email, const QString& name) {
    const StoreProfile& store = shop->storeProfile();
    return StoreProfileInput{.name = name,
                             .phone = store.phone.value_or(QString()),
                             .email = email,
                             .address = store.address.value_or(QString())};
  };
  const QString mona = QStringLiteral("mona@elsewhere.test");
  for (const QString& pin : {kManagerPin, kShopCashierPin, kKojoPin}) {
    SCOPED_TRACE(pin.toStdString());
    signInWithPin(*shop, pin);
    expectRefused(
        *shop,
        [&] { return waitForTask(shop->saveStoreProfile(profileWith(mona, "Ama Gold Traders"))); },
        QStringLiteral("Store profile save failed: Only Ama Mensah, who set up the shop, can "
                       "change the owner/admin email: it is the shop's web admin login."),
        "shop_keeper_required");
    // The same save without a new e-mail goes through.
    EXPECT_TRUE(waitForTask(
        shop->saveStoreProfile(profileWith(kOwnerEmail, QStringLiteral("Ama Gold ") + pin))))
        << shop->statusMessage().toStdString();
  }
  const auto denied = auditEvents(*shop, QStringLiteral("access.denied"));
  ASSERT_EQ(denied.size(), 3u);
  EXPECT_EQ(detailsOf(denied[0])["action"], "Store profile update");
  EXPECT_EQ(detailsOf(denied[0])["requiredPermission"], "settings");
  EXPECT_EQ(shop->storeProfile().email, kOwnerEmail);

  signInWithPin(*shop, kAmaPin);
  const QString renamed = QStringLiteral("ama.mensah@amagold.test");
  ASSERT_TRUE(waitForTask(shop->saveStoreProfile(profileWith(renamed, "Ama Gold Traders"))))
      << shop->statusMessage().toStdString();

  // The next sync run reaches the cloud while Kojo is at the counter.
  signInWithPin(*shop, kKojoPin);
  waitForTask(shop->retrySync());
  ASSERT_EQ(provisioningRequests().size(), 1u);
  const JsonMap body = provisioningRequests()[0].json();
  EXPECT_EQ(body["ownerAdmin"]["email"], renamed.toStdString());
  EXPECT_EQ(body["ownerAdmin"]["id"], ama.id.toStdString());
  EXPECT_EQ(body["ownerAdmin"]["displayName"], "Ama Mensah");
  EXPECT_EQ(shop->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
}

// In a shop with an owner, the owner names the e-mail and its admins do not.
TEST_F(ControllerShopKeeper, InAShopWithAnOwnerOnlyAnOwnerChangesTheEmail) {
  const auto shop = onboardedOffline(QStringLiteral("shop"));
  signIn(*shop, UserRole::owner);
  add(*shop, QStringLiteral("Efua"), UserRole::owner, QStringLiteral("9051"));
  signInWithPin(*shop, kAmaPin);
  const StoreProfileInput changed{.name = QStringLiteral("Ama Gold Traders"),
                                  .phone = QStringLiteral("0244 000 111"),
                                  .email = QStringLiteral("efua@amagold.test")};
  expectRefused(
      *shop, [&] { return waitForTask(shop->saveStoreProfile(changed)); },
      QStringLiteral("Store profile save failed: Only an owner of the shop can change the "
                     "owner/admin email: it is the shop's web admin login."),
      "shop_keeper_required");
  signInWithPin(*shop, QStringLiteral("9051"));
  EXPECT_TRUE(waitForTask(shop->saveStoreProfile(changed))) << shop->statusMessage().toStdString();
  EXPECT_EQ(shop->storeProfile().email, QStringLiteral("efua@amagold.test"));
}

}  // namespace
}  // namespace velmorant
